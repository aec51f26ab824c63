#pragma once
// The mapping component of a form: copies the columns of a row object (TTabela) into the edit
// controls bound to it (Abrir) and back (Salvar). Bound controls are TQuarnEditORM,
// TDatePicker, TEditNumero and TcxMoedaEdit whose TabelaORM is this component; each names the
// property it shows in NomeCampo (compared ignoring case). A form may hold several components;
// each touches only its own controls.

#include <QString>

#include "platform/rtl/Component.h"

class QWidget;
class TTabela;

class TQuarnTabelaORM : public TComponent {
 public:
  explicit TQuarnTabelaORM(TComponent* AOwner = nullptr);

  // Kept for the form; the mapping does not read it.
  const QString& NomeVariavel() const { return FNomeVariavel; }
  void SetNomeVariavel(const QString& v) { FNomeVariavel = v; }

  // Object -> controls, in the form's child order. A NomeCampo that names no property shows
  // "Campo <NomeCampo> da integração ORM inválido." (error, OK) and the next control follows.
  // Edits, date pickers and number edits receive the value as text (numbers with the
  // program's decimal separator, QDate properties as the short date); the currency edit
  // receives it as a number.
  void Abrir(QWidget& FormAtivo, TTabela& Tabela);
  // Controls -> object: each property receives the control's text (the currency edit's without
  // its thousands separators). A property that is not a text receives the text converted: a
  // number (empty: 0), a date (empty: none) or what Qt converts; a text that does not convert
  // raises EConvertError naming the field, and then no property has been changed.
  void Salvar(QWidget& FormAtivo, TTabela& Tabela);

 private:
  QString FNomeVariavel;
};
