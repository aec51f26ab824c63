#pragma once
// The date field of the forms: a masked edit for "dd/mm/yyyy", a button that drops a month
// calendar below the control, and the rules that turn the typed text into a date, no date
// (0) or an error when the user leaves the field.

#include <QColor>
#include <QFont>
#include <QFrame>

#include "controls/EventosControles.h"
#include "platform/rtl/SysUtils.h"

class QLineEdit;
class QToolButton;
class TDropDown;

// Raised when the typed text is not a date: the handler may give the date to keep (Date)
// or ask for the conversion failure to be raised (RaiseException).
using TOnDateConvertError =
    std::function<void(QObject* Sender, const QString& DateString, TDateTime& Date, bool& RaiseException)>;

// A calendar font setting, kept with the form files (the pop-up does not use it).
struct TFonteCalendario {
  QFont Fonte;
  QColor Cor;
};

class TDatePicker : public QFrame {
  Q_OBJECT
 public:
  explicit TDatePicker(QWidget* parent = nullptr);
  ~TDatePicker() override;

  // The date, always a whole day; 0 means no date.
  TDateTime Date() const { return FDate; }
  virtual void SetDate(TDateTime value);
  // "dd/mm/yyyy" of Date, empty for 0. Writing a date text sets Date; any text is shown as given.
  QString Text() const;
  void SetText(const QString& value);
  // The edit's raw text with its literals ("  /  /    " when nothing is typed).
  QString EditText() const;
  void SetEditText(const QString& value);

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  bool IsDroppedDown() const { return FDroppedDown; }

  virtual void Clear() { SetDate(0); }
  // Focuses the control and, when enabled, its edit.
  virtual void SetFocus();
  // The pop-up's closing: takes the calendar's date and gives the focus back to the edit.
  virtual void FechaPopup(QObject* Sender, TDateTime Data);

  // The check run when the focus leaves the control or Enter is pressed: a blank text gives no
  // date, a date text gives that date, anything else brings back the previous date (or, when
  // the OnDateConvertError handler asks for it, raises EConvertError with no date left).
  virtual void VerificaData();

  TQuarnTabelaORM* TabelaORM() const { return FTabelaORM; }
  void SetTabelaORM(TQuarnTabelaORM* value) { FTabelaORM = value; }
  const QString& NomeCampo() const { return FNomeCampo; }
  void SetNomeCampo(const QString& value) { FNomeCampo = value; }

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
  bool Checked() const { return FChecked; }
  void SetChecked(bool b) { FChecked = b; }
  bool AllowNoDate() const { return FAllowNoDate; }
  void SetAllowNoDate(bool b) { FAllowNoDate = b; }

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
  // Hold the picker's own entry and exit handlers until a form assigns its own.
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

 protected:
  // Raises OnChange; called on every change of the edit text.
  virtual void Change();
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  QLineEdit* FEdit;
  QToolButton* FButton;
  bool FDroppedDown = false;
  TDateTime FDate = 0;

 private:
  void ButtonClick();
  void FocoMudou(QWidget* antigo, QWidget* novo);
  void EntradaPadrao();
  void SaidaPadrao();
  void MostraData(TDateTime d);

  TDropDown* FCalendario = nullptr;
  bool FEnabled = true;
  TQuarnTabelaORM* FTabelaORM = nullptr;
  QString FNomeCampo;
  QColor FHeaderColor;
  QColor FCalendarColor;
  QColor FFooterColor;
  QColor FTodayColor;
  TFonteCalendario FDayNameFont;
  TFonteCalendario FGrayDateFont;
  TFonteCalendario FNormalDateFont;
  TFonteCalendario FSelectedDateFont;
  QString FTodayCaption;
  bool FChecked = false;
  bool FAllowNoDate = false;
  bool m_dentro = false;  // the focus is inside the control
};
