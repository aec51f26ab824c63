/*
 * Binds the text of a masked date edit to a dataset field, for a date, a date with time or a time
 * alone. Typing reaches Change, which puts the dataset in edit and marks the link as modified; the
 * text is converted later by VerificaData and written by UpdateData. DataChange shows the field's
 * value in the edit. Two flags keep these directions apart: FTextLocked marks text set by the
 * code, so that it does not count as typing, and FDatasetLocked makes DataChange stand still while
 * the control itself is editing or writing the field.
 */
#include "controls/DBDatePicker.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QToolButton>

#include "controls/DataSource.h"
#include "controls/ExecutaEvento.h"

TDBDatePicker::TDBDatePicker(QWidget* parent) : TDatePicker(parent) {
  FDataLink.OnDataChange = [this] { DataChange(); };
  FDataLink.OnUpdateData = [this] { UpdateData(); };

  // The mask goes in before the first text. Today's date is then shown under FTextLocked, so that
  // it does not pass for something the user typed.
  AplicaMascara();
  FTextLocked = true;
  FDate = ::Date();
  AtualizaEdit();
  FTextLocked = false;
}

TDBDatePicker::~TDBDatePicker() {
  // Connections from the application object end first, so that no application signal reaches a
  // control that is half destroyed.
  disconnect(qApp, nullptr, this, nullptr);
  FDataLink.OnDataChange = nullptr;
  FDataLink.OnUpdateData = nullptr;
}

// ---- Formats of the kind ----

QString TDBDatePicker::Mascara() const {
  switch (FKind) {
    // The empty positions show "_"; the text read back has blanks there (EditText).
    case dtkDate:
      return QStringLiteral("00/00/0000;_");
    case dtkDateTime:
      return FTimeFormat == hhmmss ? QStringLiteral("00/00/0000 00:00:00;_") : QStringLiteral("00/00/0000 00:00;_");
    case dtkTime:
      return FTimeFormat == hhmmss ? QStringLiteral("00:00:00;_") : QStringLiteral("00:00;_");
  }
  return QString();
}

QString TDBDatePicker::TextoEscrito(TDateTime valor) const {
  switch (FKind) {
    case dtkDate:
      return FormatDateTime(QStringLiteral("dd/mm/yyyy"), valor);
    case dtkDateTime:
      return FormatDateTime(
          FTimeFormat == hhmmss ? QStringLiteral("dd/mm/yyyy hh:nn:ss") : QStringLiteral("dd/mm/yyyy hh:nn"), valor);
    // Without seconds the first five characters remain: "14:30:00" gives "14:30".
    case dtkTime:
      return FTimeFormat == hhmmss ? TimeToStr(valor) : TimeToStr(valor).left(5);
  }
  return QString();
}

QString TDBDatePicker::TextoDoCampo(TDateTime valor) const {
  switch (FKind) {
    case dtkDate:
      return DateToStr(valor);
    case dtkDateTime:
      // Sixteen characters are the ten of dd/mm/yyyy, a blank and the five of hh:nn. A midnight
      // value, whose text is the date alone, is shorter and passes uncut.
      return FTimeFormat == hhmmss ? DateTimeToStr(valor) : DateTimeToStr(valor).left(16);
    case dtkTime:
      return FTimeFormat == hhmmss ? TimeToStr(valor) : TimeToStr(valor).left(5);
  }
  return QString();
}

// With "dd/mm/yyyy" and "hh:nn:ss" a date with time gives 10 + 1 + 8 = 19.
int TDBDatePicker::TamanhoMaximo() const {
  const TFormatSettings& fs = FormatSettings();
  const int hora = static_cast<int>(FTimeFormat == hhmmss ? fs.LongTimeFormat.size() : fs.ShortTimeFormat.size());
  switch (FKind) {
    case dtkDate:
      return static_cast<int>(fs.ShortDateFormat.size());
    case dtkDateTime:
      return static_cast<int>(fs.ShortDateFormat.size()) + 1 + hora;
    case dtkTime:
      return hora;
  }
  return 0;
}

// The whole text must equal one of the forms, so a single typed digit makes it not blank. Forms
// with zeros for the time are listed because AtualizaEdit fills an empty time in. No time-only
// form is listed: an empty time counts as 00:00 once ZeraHorasEmBranco has run.
bool TDBDatePicker::TextoEmBranco(const QString& texto) const {
  static const QStringList brancos = {QStringLiteral("  /  /  "),
                                      QStringLiteral("  /  /     :  :  "),
                                      QStringLiteral("  /  /     :  "),
                                      QStringLiteral("  /  /   00:00:00"),
                                      QStringLiteral("  /  /   00:00"),
                                      QStringLiteral("  /  /    "),
                                      QStringLiteral("  /  /       :  :  "),
                                      QStringLiteral("  /  /       :  "),
                                      QStringLiteral("  /  /     00:00:00"),
                                      QStringLiteral("  /  /     00:00"),
                                      QStringLiteral("__/__/____")};
  return texto.isEmpty() || brancos.contains(texto);
}

QString TDBDatePicker::ZeraHorasEmBranco(QString texto) {
  // The order matters: the empty hour and minute pair goes first, then a lone empty part. "  :  :
  // " becomes "00:00:  " and then "00:00:00", while "14:  " becomes "14:00". With the steps
  // swapped the pair would no longer match and the hour would stay blank.
  texto.replace(QStringLiteral("  :  "), QStringLiteral("00:00"));
  texto.replace(QStringLiteral(":  "), QStringLiteral(":00"));
  return texto;
}

bool TDBDatePicker::Converte(const QString& texto, TDateTime& valor) const {
  switch (FKind) {
    case dtkDate:
      return TryStrToDate(texto, valor);
    case dtkDateTime:
      return TryStrToDateTime(texto, valor);
    case dtkTime:
      return TryStrToTime(texto, valor);
  }
  return false;
}

void TDBDatePicker::AplicaMascara() {
  // Setting a mask changes the edit's text. The earlier lock state is put back at the end, so a
  // caller that already holds the lock keeps it.
  const bool travado = FTextLocked;
  FTextLocked = true;
  FEdit->setInputMask(Mascara());
  FButton->setVisible(FKind != dtkTime);
  FTextLocked = travado;
}

// ---- Properties ----

void TDBDatePicker::AtualizaEdit() {
  if (FDate == 0) {
    FEdit->clear();
  } else if (EditText() != TextoEscrito(FDate)) {
    FEdit->setText(TextoEscrito(FDate));
  }
  // A cleared date with time ends as an empty date followed by 00:00:00, which TextoEmBranco still
  // takes as blank.
  const QString zerado = ZeraHorasEmBranco(EditText());
  if (zerado != EditText()) FEdit->setText(zerado);
}

void TDBDatePicker::SetDate(TDateTime value) {
  FDate = value;
  AtualizaEdit();
  // UpdateData writes the text of the edit, not FDate, so the edit must be refreshed first. The
  // field gets just what the mask shows: with hhmm the seconds are lost.
  UpdateData();
}

void TDBDatePicker::SetKind(TDisplayKind k) {
  FKind = k;
  AplicaMascara();
  AtualizaEdit();
}

void TDBDatePicker::SetTimeFormat(TTimeFormat f) {
  FTimeFormat = f;
  AplicaMascara();
  AtualizaEdit();
}

void TDBDatePicker::SetTabStop(bool value) {
  FTabStop = value;
  // Without a tab stop the control is skipped by the Tab key but can still be entered with a
  // click.
  FEdit->setFocusPolicy(value ? Qt::StrongFocus : Qt::ClickFocus);
  setFocusPolicy(value ? Qt::StrongFocus : Qt::ClickFocus);
}

// ---- The field ----

void TDBDatePicker::DataChange() {
  if (FDatasetLocked) return;
  TField* f = FDataLink.Field();
  if (!f) return;
  FTextLocked = true;
  // Null and a stored 0 are treated alike: both show an empty edit.
  const TDateTime valor = f->IsNull() ? 0 : f->AsDateTime();
  const QString doCampo = valor == 0 ? QString() : TextoDoCampo(valor);
  const QString atual = TextoEmBranco(EditText()) ? QString() : EditText();
  // The comparison is by text, with a blank mask counted as empty. When nothing visible changes,
  // FDate and the edit are left as they are.
  if (atual != doCampo) {
    FDate = valor;
    if (valor == 0)
      FEdit->clear();
    else
      FEdit->setText(doCampo);
  }
  FEdit->setModified(false);
  FTextLocked = false;
}

void TDBDatePicker::UpdateData() {
  TField* f = FDataLink.Field();
  if (!f) return;
  // Edit and the assignment below can notify DataChange, which would put the field's old value
  // over the typed text. The lock is released on an exception too, or the edit would stop
  // following the field.
  FDatasetLocked = true;
  try {
    if (!FDataLink.Editing()) FDataLink.DataSource()->Edit();
    if (TextoEmBranco(EditText()))
      f->Clear();
    else
      f->SetAsString(ZeraHorasEmBranco(EditText()));
  } catch (...) {
    FDatasetLocked = false;
    throw;
  }
  FEdit->setModified(true);
  FDatasetLocked = false;
}

void TDBDatePicker::Clear() {
  TField* f = FDataLink.Field();
  if (!f) return;
  // FDatasetLocked is not set here, so a notification from the field may empty the edit through
  // DataChange.
  if (!FDataLink.Editing()) FDataLink.DataSource()->Edit();
  f->Clear();
}

void TDBDatePicker::Change() {
  TDatePicker::Change();
  if (FTextLocked) return;
  // Entering edit mode can notify DataChange; without the lock the text just typed would be
  // replaced by the field's value.
  FDatasetLocked = true;
  try {
    FDataLink.Edit();
    FDataLink.Modified();
  } catch (...) {
    FDatasetLocked = false;
    throw;
  }
  FDatasetLocked = false;
}

void TDBDatePicker::VerificaData() {
  if (TextoEmBranco(EditText())) {
    FDate = 0;
    UpdateData();
    return;
  }
  // Characters 10 to 15 are the blank after the date plus an empty hh:nn. A date typed without a
  // time is thus completed to midnight before the conversion.
  if (FKind == dtkDateTime && EditText().mid(10, 6) == QLatin1String("   :  ")) {
    FEdit->setText(ZeraHorasEmBranco(EditText()));
  }
  TDateTime valor = 0;
  if (Converte(EditText(), valor)) {
    FDate = valor;
    UpdateData();
    return;
  }
  const QString texto = EditText();
  TDateTime anterior = FDate;
  // Without a handler levanta stays true and the error is raised, with FDate already set to 0. If
  // levanta comes back false, the value in anterior becomes the date.
  bool levanta = true;
  if (OnDateConvertError) OnDateConvertError(this, texto, anterior, levanta);
  if (levanta) {
    FDate = 0;
    switch (FKind) {
      case dtkDate:
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(texto));
      case dtkDateTime:
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(texto));
      case dtkTime:
        throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(texto));
    }
  }
  FDate = anterior;
  if (FDate == 0)
    FEdit->clear();
  else
    FEdit->setText(TextoEscrito(FDate));
}

// ---- Pop-up and keys ----

void TDBDatePicker::FechaPopup(QObject*, TDateTime Data) {
  TDateTime digitado = 0;
  // The time must be read before SetDate rewrites the edit. With 14:30 typed, Frac gives about
  // 0.604, which is added to the whole day picked; text that does not convert gives midnight.
  const TDateTime hora = Converte(ZeraHorasEmBranco(EditText()), digitado) ? Frac(digitado) : 0;
  FDroppedDown = false;
  ExecutaEvento([&] { SetDate(Int(Data) + hora); });
  FEdit->setFocus();
}

bool TDBDatePicker::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FEdit && event->type() == QEvent::KeyRelease && FDataLink.DataSource()) {
    const TDataSetState estado = FDataLink.DataSource()->State();
    // The call goes through ExecutaEvento because the dataset may refuse the edit, and this code
    // runs inside Qt's event delivery.
    if (estado != dsEdit && estado != dsInsert) ExecutaEvento([this] { FDataLink.Edit(); });
  }
  // Returning false here passes over the base class filter and lets the edit handle the double
  // click itself.
  if (watched == FEdit && event->type() == QEvent::MouseButtonDblClick) return false;
  return TDatePicker::eventFilter(watched, event);
}
