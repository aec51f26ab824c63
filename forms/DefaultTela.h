#pragma once
// Saved screen values: the values typed into the controls of a form (filters, options, dates)
// kept per company, dealership, form and user in GER_DEFAULT and put back the next time the form
// opens. The main window owns one instance and offers its four operations to the forms.
//
// The text (Config, the CONFIGURACAO column) is made of entries "name||value;;" one after
// another, with no escaping, in the order the walk meets the controls. Values by class (a
// derived class counts as its base; the tests run in this order):
//   QLineEdit (TEditNumero)   the text
//   QPlainTextEdit, QTextEdit the text (lines joined by line breaks)
//   TRadioGroup               the item index (-1: none)
//   TDBLookupComboBox         the key as text (empty: null key)
//   QComboBox                 the item index (-1: none)
//   QCheckBox                 "True" / "False"
//   QSpinBox                  the value
//   TCheckListBox             one entry per item, named name[i], "True" / "False"
//   TDatePicker               "dd/mm/yyyy", plus " HH:mm:ss" when the value has a time of day
//   QListWidget               every line followed by a line break
//   TEditSelRegistro          its Text
// A report agenda (GER_AGENDAMENTO.CONFIGURACAO) writes the same entries with its own classes
// (TFormaTela::Agenda): a check-list item is named name[item text], so it comes back to the
// same item whatever the list's order; a radio button gives "True" / "False"; a month-year
// field (TCustomMesAnoEdit) its text, only when it has one and is not hidden. The screen
// defaults skip both of these classes.
// Containers walked into, at their place in the walk: QGroupBox (not a TRadioGroup), a plain
// QWidget or QFrame (panel), QTabWidget and its pages. Only named widgets that are direct
// children of the container take part; other classes are skipped.
//
// Reading a value: the first entry "name||" of the text (at its start or right after a ";;";
// case-sensitive), the value running to the first ";;" after it; without one the control keeps its value
// (a list box is still emptied). A radio group, combo box or spin edit whose value is not an
// integer raises EConvertError and ends the restore there; a date that does not convert is
// ignored.
#include <QList>
#include <QString>

class QWidget;
class TSQLConnection;

// Which classes a text holds and how: the screen defaults' (and the period export settings'),
// or a report agenda's.
enum class TFormaTela { Padrao, Agenda };

class TDefaultTela {
 public:
  // Conexao: the connection GER_DEFAULT is read from (nullptr: the shared connection of dmConexao).
  explicit TDefaultTela(TSQLConnection* Conexao = nullptr, TFormaTela Forma = TFormaTela::Padrao);

  // PGravar true stores the values of the controls under PPai (one row per company, dealership,
  // form name, user and CONTADOR 0, replaced when present); false deletes the row.
  void GravaDefault(QWidget* PForm, QWidget* PPai, bool PGravar);
  // Puts the stored values back into the controls under PPai; nothing when no row is stored.
  void RestauraDefault(QWidget* PForm, QWidget* PPai);
  // Appends the entries of the controls under PPai to Config.
  void ObjetoToDefault(QWidget* PForm, QWidget* PPai);
  // Sets the controls under PPai from Config.
  void DefaultToObjeto(QWidget* PForm, QWidget* PPai);

  // The value of the entry named Nome in Texto; Achou false when there is none.
  static QString ValorEntrada(const QString& Texto, const QString& Nome, bool& Achou);
  // The controls of the walk directly under PPai, in order, and whether one is walked into.
  static QList<QWidget*> Controles(QWidget* PForm, QWidget* PPai);
  static bool EhConteiner(QWidget* Controle, QWidget* PPai);
  // The controls with a saved value under PPai, in the order of the walk (check-list boxes
  // included), containers walked into.
  static QList<QWidget*> ControlesComValor(QWidget* PForm, QWidget* PPai, TFormaTela Forma = TFormaTela::Padrao);
  // The entries one control adds to the text (a check-list box one per item).
  static QString EntradasDe(QWidget* Controle, TFormaTela Forma = TFormaTela::Padrao);
  // Sets one control from the entries of Config (a control without an entry keeps its value; a
  // list box is emptied). Raises EConvertError as DefaultToObjeto does.
  static void DefineValorControle(QWidget* Controle, const QString& Config, TFormaTela Forma = TFormaTela::Padrao);

  TFormaTela Forma;
  QString Config;

 private:
  TSQLConnection* Conexao() const;
  TSQLConnection* FConexao;
};
