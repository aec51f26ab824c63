/*
 * Binds a numeric line edit to a dataset field and holds typed text within the mask StMascara.
 * keyPressEvent refuses characters the field cannot take and puts the dataset in edit; the
 * resulting text change runs Change, which undoes excess input by queueing Backspace keys.
 * DataChange shows the field, and leaving the control has the link write the text through
 * UpdateData. sem_eventos mutes Change while the code sets the text itself, and limpar tells
 * Change to empty the old value once.
 */
#include "controls/DBEditNumero.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

#include "controls/DataSource.h"
#include "controls/ExecutaEvento.h"
#include "controls/MascaraNumero.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"

// The line edit's own alignment, not the numeric edit's.
TDBEditNumero::TDBEditNumero(QWidget* parent) : TEditNumero(parent, Qt::AlignLeading | Qt::AlignVCenter) {
  FDataLink.OnDataChange = [this] { DataChange(); };
  FDataLink.OnUpdateData = [this] { UpdateData(); };
}

TDBEditNumero::~TDBEditNumero() {
  FDataLink.OnDataChange = nullptr;
  FDataLink.OnUpdateData = nullptr;
}

bool TDBEditNumero::EstadoEditando() const {
  if (!FDataLink.DataSource()) return false;
  const TDataSetState s = FDataLink.DataSource()->State();
  return s == dsEdit || s == dsInsert;
}

void TDBEditNumero::PoeTexto(const QString& texto) {
  // The former state is restored instead of false, so a call made from within Change leaves it
  // muted.
  const bool antes = sem_eventos;
  sem_eventos = true;
  setText(texto);
  sem_eventos = antes;
}

// ---- The field ----

void TDBEditNumero::DataChange() {
  TField* f = FDataLink.Field();
  QString texto;
  // While focused on a field that can be modified the raw value is shown, otherwise the formatted
  // one; without a field the edit is emptied.
  if (f) texto = m_foco.Dentro() && FDataLink.CanModify() ? f->AsString() : f->DisplayText();
  // Change is deliberately not muted here: out of focus it hands StMascara to the field as display
  // format.
  setText(texto);
  if (m_foco.Dentro()) selectAll();
}

void TDBEditNumero::UpdateData() {
  TField* f = FDataLink.Field();
  if (!f) return;
  if (text().isEmpty())
    f->Clear();
  else
    f->SetAsString(text());
}

bool TDBEditNumero::CaractereValido(QChar c) const {
  TField* f = FDataLink.Field();
  if (!f) return true;
  // The test sees one character at a time, so a second sign passes here and is dealt with in
  // Change. Fields that are neither integer nor float accept any character.
  if (IsIntegerFieldType(f->DataType())) return QStringLiteral("+-0123456789").contains(c);
  if (IsFloatFieldType(f->DataType()))
    return QStringLiteral("+-0123456789Ee").contains(c) || c == FormatSettings().DecimalSeparator;
  return true;
}

// ---- Typing ----

void TDBEditNumero::InjetaTecla(int key, Qt::KeyboardModifiers mods, const QString& texto) {
  // Posted events are delivered after the current handler returns, so a queued Backspace finds the
  // excess character already in the text. Qt takes ownership of the posted events.
  QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, key, mods, texto));
  QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyRelease, key, mods, texto));
}

void TDBEditNumero::Change() {
  if (sem_eventos || !FDataLink.DataSource()) return;
  if (EstadoEditando() && text().contains(QLatin1Char('.'))) {
    // Set before setText so that the nested change returns at once. Each exit further down clears
    // it again.
    sem_eventos = true;
    QString t = text();
    setText(t.remove(QLatin1Char('.')));
  }
  if (limpar) {
    // The flag is consumed on the first change, so that the characters typed next are kept.
    limpar = false;
    if (!text().isEmpty()) PoeTexto(QString());
  }
  QString semPontos = StMascara;
  // L is the length of the mask without its points: "0.00" gives 3.
  const int L = static_cast<int>(semPontos.remove(QLatin1Char('.')).size());

  if (!m_foco.Dentro()) {
    // The text came from the dataset.
    if (TField* f = FDataLink.Field(); f && (IsFloatFieldType(f->DataType()) || IsIntegerFieldType(f->DataType())))
      f->SetDisplayFormat(StMascara);
    sem_eventos = false;
    return;
  }

  FDataLink.Modified();
  if (OnChange) OnChange(this);
  sem_eventos = true;
  QString permitidos = QStringLiteral("0123456789");
  if (StMascara.contains(QLatin1Char('.'))) permitidos += QLatin1Char(',');

  const QString t = text();
  // A minus anywhere but in front is undone. "12-" contains digits, so a Backspace is queued; "--"
  // contains none and is cut to "-" directly.
  if (t.indexOf(QLatin1Char('-'), 1) > 0) {
    bool algumPermitido = false;
    for (QChar c : t)
      if (permitidos.contains(c)) algumPermitido = true;
    if (algumPermitido) {
      InjetaTecla(Qt::Key_Backspace, Qt::NoModifier, QString());
      sem_eventos = false;
      return;
    }
    setText(t.startsWith(QLatin1Char('-')) ? QStringLiteral("-") : QString());
  }
  if (L > 0) {
    const MascaraNumero::TLimites lim = MascaraNumero::Limites(StMascara);
    const QString atual = text();
    const qsizetype decimal = atual.indexOf(FormatSettings().DecimalSeparator);
    if (decimal >= 0) {
      // With two decimals allowed, "1,234" has three characters after the separator, and one
      // Backspace brings it back to "1,23".
      if (atual.mid(decimal + 1, 20).size() > lim.Decimais) InjetaTecla(Qt::Key_Backspace, Qt::NoModifier, QString());
      const qsizetype virgula = atual.indexOf(QLatin1Char(','));
      // With three whole digits allowed, "1234,5" has its comma at index 4, and 5 > 4 queues a
      // Backspace.
      if (virgula >= 0 && virgula + 1 > lim.Inteiros + 1) InjetaTecla(Qt::Key_Backspace, Qt::NoModifier, QString());
    } else {
      if (atual.size() > lim.Inteiros) InjetaTecla(Qt::Key_Backspace, Qt::NoModifier, QString());
      // Text longer than the whole mask falls back to the last text that Change let through.
      if (atual.size() > L) setText(ult_texto);
    }
  }
  sem_eventos = false;
  ult_texto = text();
}

void TDBEditNumero::keyPressEvent(QKeyEvent* event) {
  ContaCtrl(event);

  int key = event->key();
  // A key typed over the whole value of a browsing dataset replaces the value.
  if (FDataLink.DataSource() && !EstadoEditando() && !isReadOnly() && !text().isEmpty() && selectedText() == text()) {
    const bool teclado = event->modifiers() & Qt::KeypadModifier;
    // Backspace over a fully selected value acts as Delete. Only the local key changes, so the
    // event still says Backspace, which the code near the end relies on.
    if (key == Qt::Key_Backspace) key = Qt::Key_Delete;
    if (key == Qt::Key_Delete) {
      limpar = true;
      setModified(true);
    } else if ((key >= Qt::Key_0 && key <= Qt::Key_9 && !teclado) || key == Qt::Key_Minus ||
               (teclado && (key == Qt::Key_Period || key == Qt::Key_Comma)) || key == Qt::Key_Comma) {
      limpar = true;
      PoeTexto(QString());
      setModified(true);
      // Reset brings the field's text back into the edit; as limpar is set, Change empties it
      // again.
      FDataLink.Reset();
      // The Backspace meets an empty text, so all it does is put the dataset in edit. The original
      // key is queued behind it and then types into an empty edit.
      InjetaTecla(Qt::Key_Backspace, Qt::NoModifier, QString());
      InjetaTecla(event->key(), event->modifiers(), event->text());
      return;
    }
  }

  // The data-aware edit's own keys: Escape brings the field back; editing keys start editing
  // the dataset (and are refused when it cannot be edited); characters the field cannot hold
  // are refused.
  if (key == Qt::Key_Escape) {
    FDataLink.Reset();
    selectAll();
    return;
  }
  const QString texto = event->text();
  const bool imprimivel = !texto.isEmpty() && texto[0].isPrint();
  const bool edita = imprimivel || key == Qt::Key_Backspace || key == Qt::Key_Delete ||
                     event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut);
  // Refused before Edit is called, so an invalid character does not put a browsing dataset in edit
  // mode.
  if (imprimivel && !CaractereValido(texto[0])) return;
  if (edita && FDataLink.DataSource()) {
    // Starts as false so that an Edit that fails also refuses the key.
    bool editando = false;
    ExecutaEvento([&] { editando = FDataLink.Edit(); });
    if (!editando) return;
  }
  // The line edit's own handling (the numeric edit's is the Ctrl count above).
  if (key == Qt::Key_Delete && event->key() == Qt::Key_Backspace) {
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, event->modifiers());
    QLineEdit::keyPressEvent(&del);
    return;
  }
  QLineEdit::keyPressEvent(event);
}

// ---- Focus ----

void TDBEditNumero::DoEnter() {
  // The length limit is taken from the mask before it is normalized; 32767 is QLineEdit's own
  // default and means no mask limit.
  setMaxLength(StMascara.isEmpty() ? 32767 : static_cast<int>(StMascara.size()));
  val_entrada = text();
  limpar = false;
  StMascara = MascaraNumero::Normaliza(StMascara);
  if (OnEnter) OnEnter(this);
  if (!text().isEmpty()) {
    QString t = text();
    // Points are dropped for typing, so "1.234,5" becomes "1234,5". PoeTexto keeps this from
    // marking the record as modified.
    PoeTexto(t.remove(QLatin1Char('.')));
  }
  ult_texto = text();
}

void TDBEditNumero::DoExit() {
  if (EstadoEditando()) {
    QString t = text();
    PoeTexto(t.remove(QLatin1Char('.')));
  }
  if (OnExit) OnExit(this);
  if (!StMascara.isEmpty() && !text().isEmpty()) {
    QString t = text();
    // StrToFloat does not take thousand points, so they are removed first. Text that is not a
    // number raises an exception here.
    const double n = StrToFloat(t.remove(QLatin1Char('.')));
    QString formatado = FormatFloat(StMascara, n);
    setText(formatado);
    setText(formatado.remove(QLatin1Char('.')));
  }
}

void TDBEditNumero::EntraNoControle(Qt::FocusReason motivo) {
  const bool peloMouse = motivo == Qt::MouseFocusReason;
  ExecutaEvento([this, peloMouse] {
    // Reset comes first so that DoEnter strips the points from the field's current text, not from
    // the one left in the edit.
    FDataLink.Reset();
    DoEnter();
    // Entered from the keyboard, the whole text is selected.
    if (!peloMouse) selectAll();
  });
}

void TDBEditNumero::SaiDoControle() {
  try {
    // The write must come before the Reset below, which would replace the typed text with the
    // field's value.
    FDataLink.UpdateRecord();
  } catch (const Exception& e) {
    // The field did not take the text: the user stays in the edit to correct it.
    MessageDlg(e.Message(), mtError, mbOKOnly);
    selectAll();
    // The focus is taken back from the event loop, once the current focus change is over. With
    // this as context the call is dropped if the control is destroyed first.
    QTimer::singleShot(0, this, [this] { setFocus(); });
    return;
  }
  ExecutaEvento([this] {
    FDataLink.Reset();
    DoExit();
  });
}

// ---- Calculator ----

void TDBEditNumero::AntesDoResultado() {
  TDataSet* ds = FDataLink.DataSet();
  // A closed dataset, or one already in edit or insert, is left as it is.
  if (ds && ds->Active() && ds->State() != dsEdit && ds->State() != dsInsert) ds->Edit();
}

void TDBEditNumero::EscreveResultado(const QString& texto) {
  // The text is set without muting Change, so the result passes the same mask checks as typing.
  if (texto.isEmpty())
    clear();
  else
    setText(texto);
}
