#pragma once
// Saved screen values: the values typed into the controls of a form (filters, options, dates)
// kept per company, dealership, form and user in GER_DEFAULT and put back the next time the form
// opens. The main window owns one instance and offers its four operations to the forms.
//
// The text (Config, the CONFIGURACAO column) and the walk of the controls are those of
// TValoresTela (controls/ValoresTela.h), in the screen defaults' form.
#include <QString>

#include "controls/ValoresTela.h"

class QWidget;
class TSQLConnection;

class TDefaultTela {
 public:
  // Conexao: the connection GER_DEFAULT is read from (nullptr: the shared connection of dmConexao).
  explicit TDefaultTela(TSQLConnection* Conexao = nullptr);

  // PGravar true stores the values of the controls under PPai (one row per company, dealership,
  // form name, user and CONTADOR 0, replaced when present); false deletes the row.
  void GravaDefault(QWidget* PForm, QWidget* PPai, bool PGravar);
  // Puts the stored values back into the controls under PPai; nothing when no row is stored.
  void RestauraDefault(QWidget* PForm, QWidget* PPai);
  // Appends the entries of the controls under PPai to Config.
  void ObjetoToDefault(QWidget* PForm, QWidget* PPai);
  // Sets the controls under PPai from Config.
  void DefaultToObjeto(QWidget* PForm, QWidget* PPai);

  QString Config;

 private:
  TSQLConnection* Conexao() const;
  TSQLConnection* FConexao;
};
