#pragma once
// The data-aware date field: the date picker's edit, button and calendar bound to a field of
// the dataset behind a data source. It can also show a date with time, or a time alone.

#include "controls/DatePicker.h"
#include "controls/FieldDataLink.h"

class TDataSource;

enum TDisplayKind { dtkDate, dtkDateTime, dtkTime };
enum TTimeFormat { hhmmss, hhmm };

class TDBDatePicker : public TDatePicker {
  Q_OBJECT
 public:
  explicit TDBDatePicker(QWidget* parent = nullptr);
  ~TDBDatePicker() override;

  const QString& DataField() const { return FDataLink.FieldName(); }
  void SetDataField(const QString& name) { FDataLink.SetFieldName(name); }
  TDataSource* DataSource() const { return FDataLink.DataSource(); }
  void SetDataSource(TDataSource* source) { FDataLink.SetDataSource(source); }
  TField* Field() const { return FDataLink.Field(); }

  // The value (Date, not truncated); 0 means none. Writing it shows it and writes the field.
  void SetDate(TDateTime value) override;
  TDisplayKind Kind() const { return FKind; }
  void SetKind(TDisplayKind k);
  TTimeFormat TimeFormat() const { return FTimeFormat; }
  void SetTimeFormat(TTimeFormat f);
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool value);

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
  void Clear() override;
  // The calendar's day with the time typed in the edit.
  void FechaPopup(QObject* Sender, TDateTime Data) override;
  // The check run on leaving and on Enter: a blank text clears the value, a valid one sets it;
  // anything else raises EConvertError unless OnDateConvertError keeps a value.
  void VerificaData() override;

 protected:
  // OnChange, then the data link learns of the change (unless the text is being set).
  void Change() override;
  // A key released in the edit puts the dataset in edit mode; a double click does nothing.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void DataChange();
  void UpdateData();
  void AtualizaEdit();
  void AplicaMascara();
  static QString ZeraHorasEmBranco(QString texto);
  bool Converte(const QString& texto, TDateTime& valor) const;

  TFieldDataLink FDataLink;
  TDisplayKind FKind = dtkDate;
  TTimeFormat FTimeFormat = hhmmss;
  bool FTextLocked = false;
  bool FDatasetLocked = false;
  bool FTabStop = true;
};
