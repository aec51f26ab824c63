#include "controls/ValoresTela.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <functional>
#include <typeinfo>

#include "controls/CheckListBox.h"
#include "controls/CustomMesAnoEdit.h"
#include "controls/DBLookupComboBox.h"
#include "controls/DatePicker.h"
#include "controls/EditSelRegistro.h"
#include "controls/RadioGroup.h"
#include "platform/rtl/SysUtils.h"

namespace {

const QString kSeparadorValor = QStringLiteral("||");
const QString kFimEntrada = QStringLiteral(";;");

QString Entrada(const QString& nome, const QString& valor) { return nome + kSeparadorValor + valor + kFimEntrada; }

bool EhPainel(const QWidget* w) { return typeid(*w) == typeid(QWidget) || typeid(*w) == typeid(QFrame); }

// The controls that take part, in the container's order: named direct children; the pages of a
// tab widget stand for its children.
QList<QWidget*> Filhos(QWidget* PForm, QWidget* PPai) {
  QList<QWidget*> lista;
  if (!PPai) return lista;
  if (auto* tab = dynamic_cast<QTabWidget*>(PPai)) {
    for (int i = 0; i < tab->count(); ++i)
      if (QWidget* p = tab->widget(i); p && !p->objectName().isEmpty()) lista << p;
    return lista;
  }
  // A scroll box holds its controls in the widget it scrolls.
  if (auto* rolagem = dynamic_cast<QScrollArea*>(PPai)) {
    if (QWidget* w = rolagem->widget(); w && !w->objectName().isEmpty()) lista << w;
    return lista;
  }
  for (QObject* o : PPai->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->objectName().isEmpty()) continue;
    if (w != PForm && !PForm->isAncestorOf(w)) continue;
    lista << w;
  }
  return lista;
}

bool EhConteiner(QWidget* w, QWidget* pai) {
  if (dynamic_cast<TRadioGroup*>(w) || dynamic_cast<TDatePicker*>(w) || dynamic_cast<TEditSelRegistro*>(w))
    return false;
  if (dynamic_cast<QTabWidget*>(w)) return true;
  if (dynamic_cast<QTabWidget*>(pai)) return true;  // a page
  if (dynamic_cast<QGroupBox*>(w)) return true;
  if (dynamic_cast<QScrollArea*>(w)) return true;
  return EhPainel(w);
}

void Percorre(QWidget* PForm, QWidget* PPai, const std::function<void(QWidget*)>& Visita) {
  for (QWidget* w : Filhos(PForm, PPai)) {
    Visita(w);
    if (EhConteiner(w, PPai)) Percorre(PForm, w, Visita);
  }
}

QString TextoData(TDateTime d) {
  QString t = FormatDateTime(QStringLiteral("dd/mm/yyyy"), d);
  if (Frac(d) != 0) t += QStringLiteral(" ") + FormatDateTime(QStringLiteral("hh:nn:ss"), d);
  return t;
}

// The control's own visibility (its parents aside): false only when it was hidden.
bool VisivelProprio(const QWidget* w) { return !(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)); }

// The name part of a check-list item's entry: the index in the screen defaults, the item's text
// in an agenda.
QString NomeItem(const TCheckListBox* cl, int i, TFormaTela forma) {
  return cl->objectName() + QStringLiteral("[") +
         (forma == TFormaTela::Agenda ? cl->item(i)->text() : QString::number(i)) + QStringLiteral("]");
}

QString ValorDe(QWidget* w, TFormaTela forma) {
  if (auto* m = dynamic_cast<TCustomMesAnoEdit*>(w)) return forma == TFormaTela::Agenda ? m->Text() : QString();
  if (auto* b = dynamic_cast<QRadioButton*>(w)) return b->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
  if (auto* e = dynamic_cast<QLineEdit*>(w)) return e->text();
  if (auto* m = dynamic_cast<QPlainTextEdit*>(w)) return m->toPlainText();
  if (auto* m = dynamic_cast<QTextEdit*>(w)) return m->toPlainText();
  if (auto* r = dynamic_cast<TRadioGroup*>(w)) return QString::number(r->ItemIndex());
  if (auto* l = dynamic_cast<TDBLookupComboBox*>(w)) {
    const QVariant k = l->KeyValue();
    return k.isNull() || !k.isValid() ? QString() : k.toString();
  }
  if (auto* c = dynamic_cast<QComboBox*>(w)) return QString::number(c->currentIndex());
  if (auto* c = dynamic_cast<QCheckBox*>(w)) return c->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
  if (auto* s = dynamic_cast<QSpinBox*>(w)) return QString::number(s->value());
  if (auto* d = dynamic_cast<TDatePicker*>(w)) return TextoData(d->Date());
  if (auto* l = dynamic_cast<QListWidget*>(w)) {
    QString t;
    for (int i = 0; i < l->count(); ++i) t += l->item(i)->text() + QStringLiteral("\r\n");
    return t;
  }
  if (auto* s = dynamic_cast<TEditSelRegistro*>(w)) return s->Text();
  return QString();
}

// Whether the control's class holds a value in texts of this form. The month-year field and the
// radio button belong to an agenda's classes only (the month-year field is no combo box of the
// screen defaults).
bool TemValor(QWidget* w, TFormaTela forma) {
  if (dynamic_cast<TCustomMesAnoEdit*>(w) || dynamic_cast<QRadioButton*>(w)) return forma == TFormaTela::Agenda;
  return dynamic_cast<QLineEdit*>(w) || dynamic_cast<QPlainTextEdit*>(w) || dynamic_cast<QTextEdit*>(w) ||
         dynamic_cast<TRadioGroup*>(w) || dynamic_cast<QComboBox*>(w) || dynamic_cast<QCheckBox*>(w) ||
         dynamic_cast<QSpinBox*>(w) || dynamic_cast<TDatePicker*>(w) || dynamic_cast<QListWidget*>(w) ||
         dynamic_cast<TEditSelRegistro*>(w);
}

void DefineValor(QWidget* w, const QString& Texto, TFormaTela forma) {
  const QString nome = w->objectName();
  if (auto* cl = dynamic_cast<TCheckListBox*>(w)) {
    for (int i = 0; i < cl->count(); ++i) {
      bool achou = false;
      const QString v = TValoresTela::ValorEntrada(Texto, NomeItem(cl, i, forma), achou);
      if (achou) cl->SetChecked(i, v == QLatin1String("True"));
    }
    return;
  }
  if (!TemValor(w, forma)) return;
  bool achou = false;
  const QString v = TValoresTela::ValorEntrada(Texto, nome, achou);
  if (auto* l = dynamic_cast<QListWidget*>(w)) {
    // The screen defaults empty a list box before looking for its entry; an agenda leaves a list
    // without an entry as it is.
    if (!achou && forma == TFormaTela::Agenda) return;
    l->clear();
    if (achou) {
      QStringList linhas = v.split(QStringLiteral("\r\n"));
      if (!linhas.isEmpty() && linhas.last().isEmpty()) linhas.removeLast();
      l->addItems(linhas);
    }
    return;
  }
  if (!achou) return;
  if (auto* m = dynamic_cast<TCustomMesAnoEdit*>(w)) {
    m->SetText(v);
  } else if (auto* b = dynamic_cast<QRadioButton*>(w)) {
    b->setChecked(v == QLatin1String("True"));
  } else if (auto* e = dynamic_cast<QLineEdit*>(w)) {
    e->setText(v);
  } else if (auto* m = dynamic_cast<QPlainTextEdit*>(w)) {
    m->setPlainText(v);
  } else if (auto* m = dynamic_cast<QTextEdit*>(w)) {
    m->setPlainText(v);
  } else if (auto* r = dynamic_cast<TRadioGroup*>(w)) {
    r->SetItemIndex(StrToInt(v));
  } else if (auto* lk = dynamic_cast<TDBLookupComboBox*>(w)) {
    lk->SetKeyValue(v.isEmpty() ? QVariant() : QVariant(v));
  } else if (auto* c = dynamic_cast<QComboBox*>(w)) {
    c->setCurrentIndex(StrToInt(v));
  } else if (auto* c = dynamic_cast<QCheckBox*>(w)) {
    c->setChecked(v == QLatin1String("True"));
  } else if (auto* s = dynamic_cast<QSpinBox*>(w)) {
    s->setValue(StrToInt(v));
  } else if (auto* d = dynamic_cast<TDatePicker*>(w)) {
    TDateTime dt = 0;
    if (TryStrToDateTime(v, dt) || TryStrToDate(v, dt))
      d->SetDate(dt);
    else if (forma == TFormaTela::Agenda)
      d->SetDate(StrToDateTime(v));  // raises the conversion error
  } else if (auto* s = dynamic_cast<TEditSelRegistro*>(w)) {
    s->SetText(v);
  }
}

}  // namespace

QList<QWidget*> TValoresTela::Controles(QWidget* PForm, QWidget* PPai) { return Filhos(PForm, PPai); }

bool TValoresTela::EhConteiner(QWidget* Controle, QWidget* PPai) { return ::EhConteiner(Controle, PPai); }

QString TValoresTela::ValorEntrada(const QString& Texto, const QString& Nome, bool& Achou) {
  // An entry starts the text or follows the end of another: "Data||" inside "edtData||" is
  // not the entry of Data.
  const QString procura = Nome + kSeparadorValor;
  int pos = Texto.indexOf(procura);
  while (pos > 0 && !QStringView(Texto).left(pos).endsWith(kFimEntrada)) pos = Texto.indexOf(procura, pos + 1);
  Achou = pos >= 0;
  if (!Achou) return QString();
  const int inicio = pos + Nome.size() + kSeparadorValor.size();
  const int fim = Texto.indexOf(kFimEntrada, pos);
  // The first ";;" after the occurrence; one that falls inside the name part leaves the value empty.
  if (fim < 0) return Texto.mid(inicio);
  return fim < inicio ? QString() : Texto.mid(inicio, fim - inicio);
}

QString TValoresTela::EntradasDe(QWidget* w, TFormaTela Forma) {
  if (auto* cl = dynamic_cast<TCheckListBox*>(w)) {
    QString t;
    for (int i = 0; i < cl->count(); ++i)
      t += Entrada(NomeItem(cl, i, Forma), cl->Checked(i) ? QStringLiteral("True") : QStringLiteral("False"));
    return t;
  }
  if (!TemValor(w, Forma)) return QString();
  // An agenda keeps a month-year field or a date field only when it holds a text and is shown.
  if (Forma == TFormaTela::Agenda) {
    if (auto* m = dynamic_cast<TCustomMesAnoEdit*>(w); m && (m->Text().isEmpty() || !VisivelProprio(m)))
      return QString();
    if (auto* d = dynamic_cast<TDatePicker*>(w); d && (d->Date() == 0 || !VisivelProprio(d))) return QString();
  }
  return Entrada(w->objectName(), ValorDe(w, Forma));
}

QList<QWidget*> TValoresTela::ControlesComValor(QWidget* PForm, QWidget* PPai, TFormaTela Forma) {
  QList<QWidget*> lista;
  Percorre(PForm, PPai, [&lista, Forma](QWidget* w) {
    if (TemValor(w, Forma)) lista << w;
  });
  return lista;
}

void TValoresTela::DefineValorControle(QWidget* Controle, const QString& Texto, TFormaTela Forma) {
  DefineValor(Controle, Texto, Forma);
}

QString TValoresTela::Grava(QWidget* PForm, QWidget* PPai, TFormaTela Forma) {
  QString texto;
  Percorre(PForm, PPai, [&texto, Forma](QWidget* w) { texto += EntradasDe(w, Forma); });
  return texto;
}

void TValoresTela::Restaura(QWidget* PForm, QWidget* PPai, const QString& Texto, TFormaTela Forma) {
  Percorre(PForm, PPai, [&Texto, Forma](QWidget* w) {
    if (TemValor(w, Forma)) DefineValor(w, Texto, Forma);
  });
}
