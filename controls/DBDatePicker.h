#pragma once
// The data-aware date field: the date picker's edit, button and calendar bound to a field of
// the dataset behind a data source. It can also show a date with time, or a time alone.

#include <QFrame>

#include "controls/DatePicker.h"
#include "controls/EventosControles.h"
#include "controls/FieldDataLink.h"

class QLineEdit;
class QToolButton;
class TDataSource;
class TDropDown;

enum TDisplayKind { dtkDate, dtkDateTime, dtkTime };
enum TTimeFormat { hhmmss, hhmm };

class TDBDatePicker : public QFrame {
  Q_OBJECT
 public:
  explicit TDBDatePicker(QWidget* parent = nullptr);
  ~TDBDatePicker() override;

  const QString& DataField() const { return FDataLink.FieldName(); }
  void SetDataField(const QString& name) { FDataLink.SetFieldName(name); }
  TDataSource* DataSource() const { return FDataLink.DataSource(); }
  void SetDataSource(TDataSource* source) { FDataLink.SetDataSource(source); }
  TField* Field() const { return FDataLink.Field(); }

  // The value (not truncated); 0 means none. Writing it shows it and writes the field.
  TDateTime Date() const { return FDate; }
  void SetDate(TDateTime value);
  TDisplayKind Kind() const { return FKind; }
  void SetKind(TDisplayKind k);
  TTimeFormat TimeFormat() const { return FTimeFormat; }
  void SetTimeFormat(TTimeFormat f);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool value);
  bool IsDroppedDown() const { return FDroppedDown; }

  // The edit's text with blanks where nothing is typed ("  /  /    ").
  QString EditText() const;
  void SetEditText(const QString& texto);
  // The edit mask of the kind ("00/00/0000 00:00:00" for a date with time and seconds).
  QString Mascara() const;
  // The text the control writes for a value ("dd/mm/yyyy hh:nn:ss" for a date with time and
  // seconds) and the text it shows for a value read from the field (the date-time text, where
  // a value at midnight is the date alone).
  QString TextoEscrito(TDateTime valor) const;
  QString TextoDoCampo(TDateTime valor) const;
  // Length of the process's date and time formats the kind shows.
  int TamanhoMaximo() const;
  // An empty text or one of the blank forms of the masks.
  bool TextoEmBranco(const QString& texto) const;

  // Clears the bound field (nothing without one).
  void Clear();
  void FechaPopup(QObject* Sender, TDateTime Data);
  // The check run on leaving and on Enter: a blank text clears the value, a valid one sets it;
  // anything else raises EConvertError unless OnDateConvertError keeps a value.
  void VerificaData();

  // Appearance settings kept for the form files.
  QColor HeaderColor() const { return FHeaderColor; }
  void SetHeaderColor(const QColor& c) { FHeaderColor = c; }
  QColor CalendarColor() const { return FCalendarColor; }
  void SetCalendarColor(const QColor& c) { FCalendarColor = c; }
  QColor FooterColor() const { return FFooterColor; }
  void SetFooterColor(const QColor& c) { FFooterColor = c; }
  QColor TodayColor() const { return FTodayColor; }
  void SetTodayColor(const QColor& c) { FTodayColor = c; }
  const TFonteCalendario& DayNameFont() const { return FDayNameFont; }
  void SetDayNameFont(const TFonteCalendario& f) { FDayNameFont = f; }
  const TFonteCalendario& GrayDateFont() const { return FGrayDateFont; }
  void SetGrayDateFont(const TFonteCalendario& f) { FGrayDateFont = f; }
  const TFonteCalendario& NormalDateFont() const { return FNormalDateFont; }
  void SetNormalDateFont(const TFonteCalendario& f) { FNormalDateFont = f; }
  const TFonteCalendario& SelectedDateFont() const { return FSelectedDateFont; }
  void SetSelectedDateFont(const TFonteCalendario& f) { FSelectedDateFont = f; }
  const QString& TodayCaption() const { return FTodayCaption; }
  void SetTodayCaption(const QString& s) { FTodayCaption = s; }

  QLineEdit* Edit() const { return FEdit; }
  QToolButton* Button() const { return FButton; }
  TDropDown* Calendario() const { return FCalendario; }

  TNotifyEvent OnChange;
  TOnDateConvertError OnDateConvertError;
  TNotifyEvent OnClick;
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyUp;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

 protected:
  virtual void Change();
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void DataChange();
  void UpdateData();
  void AtualizaEdit();
  void AplicaMascara();
  static QString ZeraHorasEmBranco(QString texto);
  bool Converte(const QString& texto, TDateTime& valor) const;
  void ButtonClick();
  void FocoMudou(QWidget* antigo, QWidget* novo);

  QLineEdit* FEdit;
  QToolButton* FButton;
  TDropDown* FCalendario = nullptr;
  TFieldDataLink FDataLink;
  TDisplayKind FKind = dtkDate;
  TTimeFormat FTimeFormat = hhmmss;
  bool FTextLocked = false;
  bool FDatasetLocked = false;
  bool FEnabled = true;
  bool FTabStop = true;
  bool FDroppedDown = false;
  TDateTime FDate = 0;
  QColor FHeaderColor;
  QColor FCalendarColor;
  QColor FFooterColor;
  QColor FTodayColor;
  TFonteCalendario FDayNameFont;
  TFonteCalendario FGrayDateFont;
  TFonteCalendario FNormalDateFont;
  TFonteCalendario FSelectedDateFont;
  QString FTodayCaption;
  bool m_dentro = false;
};
