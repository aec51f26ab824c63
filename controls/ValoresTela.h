#pragma once
// The values typed into the controls of a form as one text: the walk of the controls under a
// container, the entries each one gives and how an entry is put back. The saved screen values
// (TDefaultTela, GER_DEFAULT), the period settings of the export screens and a report agenda
// (GER_AGENDAMENTO.CONFIGURACAO) all keep their controls this way.
//
// The text is made of entries "name||value;;" one after another, with no escaping, in the order
// the walk meets the controls. Values by class (a derived class counts as its base; the
// tests run in this order):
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
// An agenda (TFormaTela::Agenda) writes the same entries with its own classes: a check-list item
// is named name[item text], so it comes back to the same item whatever the list's order; a
// radio button gives "True" / "False"; a month-year field (TCustomMesAnoEdit) and a date field
// give their text only when they have one and are not hidden. The screen defaults skip the
// month-year field and the radio button.
// Containers walked into, at their place in the walk: QGroupBox (not a TRadioGroup), a plain
// QWidget or QFrame (panel), QTabWidget and its pages, a scroll box. Only named widgets that are
// direct children of the container take part; other classes are skipped.
//
// Reading a value: the first entry "name||" of the text (at its start or right after a
// ";;"; case-sensitive), the value running to the first ";;" after it; without one the control
// keeps its value (in the screen defaults a list box is still emptied). A radio group, combo box
// or spin edit whose value is not an integer raises EConvertError and ends the restore there; a
// date that does not convert is ignored by the screen defaults and raises EConvertError in an
// agenda.
#include <QList>
#include <QString>

class QWidget;

// Which classes a text holds and how: the screen defaults' (and the period export settings'),
// or a report agenda's.
enum class TFormaTela { Padrao, Agenda };

class TValoresTela {
 public:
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
  // Sets one control from the entries of Texto. Raises EConvertError as Restaura does.
  static void DefineValorControle(QWidget* Controle, const QString& Texto, TFormaTela Forma = TFormaTela::Padrao);
  // The entries of the controls under PPai, containers walked into.
  static QString Grava(QWidget* PForm, QWidget* PPai, TFormaTela Forma = TFormaTela::Padrao);
  // Sets the controls under PPai from Texto.
  static void Restaura(QWidget* PForm, QWidget* PPai, const QString& Texto, TFormaTela Forma = TFormaTela::Padrao);
};
