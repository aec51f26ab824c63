/*
 * Moves values between a row object's Qt properties and the edits of a form, with no list of
 * controls kept between calls. Abrir and Salvar both search the form through ControlesDe, which
 * uses Identifica to classify each widget, and then look up the property with Propriedade. Abrir
 * formats through ComoTexto and writes to the controls one by one. Salvar reads through
 * TextoDoControle, converts with Converte and writes to the row only after the whole form has been
 * converted.
 */
#include "controls/QuarnTabelaORM.h"

#include <QMetaProperty>
#include <QWidget>
#include <vector>

#include "controls/DatePicker.h"
#include "controls/EditNumero.h"
#include "controls/QuarnEditORM.h"
#include "controls/QuarnORMBase.h"
#include "controls/cxMoedaEdit.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"

namespace {

// The kind decides which static_cast is applied to the widget later, so a new control class needs
// a value here and a case in Identifica, TextoDoControle and Abrir.
enum TTipoControle { tcNenhum, tcEdit, tcData, tcNumero, tcMoeda };

// A control of the form bound to the mapping: its kind, its component and its field.
struct TControleORM {
  QWidget* Controle = nullptr;
  TTipoControle Tipo = tcNenhum;
  TQuarnTabelaORM* Tabela = nullptr;
  QString NomeCampo;
};

// A widget of no supported class keeps tcNenhum and a null Tabela, which ControlesDe filters out.
TControleORM Identifica(QWidget* w) {
  TControleORM c;
  c.Controle = w;
  if (auto* e = dynamic_cast<TQuarnEditORM*>(w)) {
    c = {w, tcEdit, e->TabelaORM(), e->NomeCampo()};
  } else if (auto* d = dynamic_cast<TDatePicker*>(w)) {
    c = {w, tcData, d->TabelaORM(), d->NomeCampo()};
  } else if (auto* n = dynamic_cast<TEditNumero*>(w)) {
    c = {w, tcNumero, n->TabelaORM(), n->NomeCampo()};
  } else if (auto* m = dynamic_cast<TcxMoedaEdit*>(w)) {
    c = {w, tcMoeda, m->TabelaORM(), m->NomeCampo()};
  }
  return c;
}

// The controls of the form bound to this component, in the form's child order.
std::vector<TControleORM> ControlesDe(QWidget& form, const TQuarnTabelaORM* tabela) {
  std::vector<TControleORM> lista;
  const QList<QWidget*> filhos = form.findChildren<QWidget*>();
  for (QWidget* w : filhos) {
    const TControleORM c = Identifica(w);
    // An edit whose TabelaORM was never set holds null and so matches no component.
    if (c.Tipo != tcNenhum && c.Tabela == tabela) lista.push_back(c);
  }
  return lista;
}

// The property of the row named by a control (names compared ignoring case); invalid when none.
QMetaProperty Propriedade(const TTabela& tabela, const QString& nome) {
  // Searches the whole meta-object, inherited properties included, and not just the columns listed
  // by TTabela::Fields; the first match wins when names differ only in case.
  const QMetaObject* mo = tabela.metaObject();
  for (int i = 0; i < mo->propertyCount(); ++i) {
    const QMetaProperty p = mo->property(i);
    if (nome.compare(QLatin1String(p.name()), Qt::CaseInsensitive) == 0) return p;
  }
  return QMetaProperty();
}

// Tells the user about the wrong name and returns false, so the caller skips that control and goes
// on with the rest.
bool Existe(const QMetaProperty& p, const TControleORM& c) {
  if (p.isValid()) return true;
  MessageDlg(QStringLiteral("Campo ") + c.NomeCampo + QStringLiteral(" da integração ORM inválido."), mtError,
             mbOKOnly);
  return false;
}

bool Numero(int tipo) {
  switch (tipo) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
      return true;
    default:
      return false;
  }
}

// A property's value as the text a control shows.
QString ComoTexto(const QVariant& v) {
  // Without a value the control is emptied instead of showing a formatted zero or date.
  if (!v.isValid() || v.isNull()) return QString();
  switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
      return FloatToStr(v.toDouble());
    case QMetaType::QDate:
      return DateToStr(DateTimeFromQDate(v.toDate()));
    case QMetaType::QDateTime:
      return DateTimeToStr(DateTimeFromQDateTime(v.toDateTime()));
    default:
      return v.toString();
  }
}

QString TextoDoControle(const TControleORM& c) {
  switch (c.Tipo) {
    case tcEdit:
      return static_cast<TQuarnEditORM*>(c.Controle)->text();
    case tcData:
      return static_cast<TDatePicker*>(c.Controle)->Text();
    case tcNumero:
      return static_cast<TEditNumero*>(c.Controle)->Text();
    case tcMoeda:
      // The dots are removed here because a text property receives this string as it is:
      // "1.234,56" is stored as "1234,56".
      return static_cast<TcxMoedaEdit*>(c.Controle)->text().remove(u'.');
    case tcNenhum:
      break;
  }
  return QString();
}

// The control's text as the value of a property of another type than text.
QVariant Converte(const QString& texto, const QMetaProperty& p, const QString& campo) {
  const int tipo = p.metaType().id();
  const QString t = texto.trimmed();
  // Only builds the exception; each caller throws it. The message quotes the text as typed, before
  // trimming.
  const auto falha = [&]() {
    return EConvertError(QStringLiteral("Valor '%1' inválido para o campo %2 da integração ORM.").arg(texto, campo));
  };
  if (Numero(tipo)) {
    // Integer properties also get a double from this branch; QMetaProperty::write converts it to
    // the property's own type.
    if (t.isEmpty()) return QVariant(0.0);
    QString n = t;
    // Grouping is removed before parsing: with "." as the thousands separator, "1.234,5" is parsed
    // as "1234,5".
    n.remove(FormatSettings().ThousandSeparator);
    double valor = 0;
    if (!TryStrToFloat(n, valor)) throw falha();
    return valor;
  }
  if (tipo == QMetaType::QDate || tipo == QMetaType::QDateTime) {
    // An empty text gives a null value of the property's own type, so clearing the control clears
    // the date in the row.
    if (t.isEmpty()) return tipo == QMetaType::QDate ? QVariant(QDate()) : QVariant(QDateTime());
    TDateTime d = 0;
    if (tipo == QMetaType::QDate) {
      if (!TryStrToDate(t, d)) throw falha();
      return DateTimeToQDate(d);
    }
    if (!TryStrToDateTime(t, d)) throw falha();
    return DateTimeToQDateTime(d);
  }
  // Types such as bool arrive here and are left to Qt's own conversion, which gets the untrimmed
  // text.
  QVariant v(texto);
  if (!v.convert(p.metaType())) throw falha();
  return v;
}

}  // namespace

TQuarnTabelaORM::TQuarnTabelaORM(TComponent* AOwner) : TComponent(AOwner) {}

void TQuarnTabelaORM::Abrir(QWidget& FormAtivo, TTabela& Tabela) {
  for (const TControleORM& c : ControlesDe(FormAtivo, this)) {
    const QMetaProperty p = Propriedade(Tabela, c.NomeCampo);
    if (!Existe(p, c)) continue;
    const QVariant valor = p.read(&Tabela);
    switch (c.Tipo) {
      case tcEdit:
        static_cast<TQuarnEditORM*>(c.Controle)->setText(ComoTexto(valor));
        break;
      case tcData:
        static_cast<TDatePicker*>(c.Controle)->SetText(ComoTexto(valor));
        break;
      case tcNumero:
        static_cast<TEditNumero*>(c.Controle)->SetText(ComoTexto(valor));
        break;
      case tcMoeda:
        // The currency edit takes the number itself, so no text formatting is involved; a value
        // that is not numeric arrives as 0.
        static_cast<TcxMoedaEdit*>(c.Controle)->SetValue(valor.toDouble());
        break;
      case tcNenhum:
        break;
    }
  }
}

void TQuarnTabelaORM::Salvar(QWidget& FormAtivo, TTabela& Tabela) {
  // Every value is converted first, so that a text that does not convert changes nothing.
  std::vector<std::pair<QMetaProperty, QVariant>> valores;
  for (const TControleORM& c : ControlesDe(FormAtivo, this)) {
    const QMetaProperty p = Propriedade(Tabela, c.NomeCampo);
    // An unknown name drops only this control and the others are still saved, whereas a failed
    // conversion below leaves the loop by exception before any write.
    if (!Existe(p, c)) continue;
    const QString texto = TextoDoControle(c);
    const int tipo = p.metaType().id();
    // The property's type decides, not the kind of control: a date picker bound to a QString
    // property stores its text unchecked and untrimmed.
    valores.emplace_back(p, tipo == QMetaType::QString ? QVariant(texto) : Converte(texto, p, c.NomeCampo));
  }
  // Writes follow the form's child order, so when two controls name the same property the later
  // one's value remains.
  for (const auto& [p, v] : valores) p.write(&Tabela, v);
}
