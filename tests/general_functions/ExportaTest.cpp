// The filter description of a form, the Excel export of a grid (read back with openpyxl) and the
// spreadsheet-cells list.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "controls/DataSource.h"
#include "controls/DatePicker.h"
#include "controls/cxDBGridQel.h"
#include "controls/cxGridDBTableView.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/ui/ProgramaExternoGravador.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace exporta_test {

// Tests three services of the general-functions module: listing a panel's controls as name and
// value rows, writing a grid to a workbook, and keeping a list of worksheet cells. The panel tests
// build widgets, call ExportaFiltro and compare what Parametros reads from the module's parameter
// dataset. The workbook test builds its own dataset and grid, exports them and reads the file back
// through a separate Python process; it is skipped where openpyxl cannot be imported. Its calls
// run in a fixed order, because the right to open the file is granted halfway through.
[[maybe_unused]] void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

class ExportaTest : public FuncoesGeraisTeste {
 protected:
  // Rows come in the dataset's own order, which is part of what the tests compare. First() is
  // needed because each walk leaves the cursor at the end, so a second call would otherwise read
  // nothing.
  QList<QPair<QString, QString>> Parametros() {
    QList<QPair<QString, QString>> r;
    TClientDataSet& p = *funcoes->cdsParametrosRel;
    p.First();
    while (!p.Eof()) {
      r << qMakePair(p.FieldByName("NOME_CAMPO")->AsString(), p.FieldByName("VALOR_CAMPO")->AsString());
      p.Next();
    }
    return r;
  }
  // The label goes into a dynamic property, "HelpKeyword", and comes back as the row's name in the
  // expected lists. The parent owns the new control, so nobody deletes it by hand.
  template <class T>
  T* Controle(QWidget* pai, const char* rotulo) {
    auto* c = new T(pai);
    c->setProperty("HelpKeyword", QString::fromUtf8(rotulo));
    return c;
  }
  // The cells of the first sheet as text (None as ""), through openpyxl.
  static QList<QStringList> LePlanilha(const QString& arquivo) {
    QProcess p;
    // The path travels as sys.argv[1] and not inside the script, so it needs no quoting. Every
    // cell becomes text: a date goes through isoformat, as in 2024-03-05T00:00:00, and the number
    // 1 becomes "1". json.dumps escapes accented letters, so they survive whatever encoding the
    // output has.
    p.start(Python(), {"-c",
                        "import sys, json, openpyxl\n"
                        "wb = openpyxl.load_workbook(sys.argv[1])\n"
                        "ws = wb.worksheets[0]\n"
                        "out = [[('' if c is None else (c.isoformat() if hasattr(c, 'isoformat') else str(c))) "
                        "for c in row] for row in ws.iter_rows(values_only=True)]\n"
                        "print(json.dumps(out))\n",
                        arquivo});
    // The exit code means something only once the process has finished, hence the order of the two
    // tests. ADD_FAILURE is used because ASSERT macros need a void function; the caller then gets
    // an empty list and stops at its own size check.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
      ADD_FAILURE() << p.readAllStandardError().toStdString();
      return {};
    }
    QList<QStringList> linhas;
    for (const QJsonValue& l : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
      QStringList cels;
      for (const QJsonValue& c : l.toArray()) cels << c.toString();
      linhas << cels;
    }
    return linhas;
  }
  // Asks the same interpreter that LePlanilha uses, so a yes here holds for the later read. A
  // Python that cannot be started counts as a no.
  static bool OpenpyxlDisponivel() {
    QProcess p;
    p.start(Python(), {"-c", "import openpyxl"});
    return p.waitForFinished(30000) && p.exitCode() == 0;
  }
  // The system's Python, where the Debian python3-openpyxl lives.
  static QString Python() { return QFile::exists("/usr/bin/python3") ? QString("/usr/bin/python3") : QString("python3"); }
  // Its call count shows whether an export asked for the written file to be opened.
  TProgramaExternoGravadorScope programas;
};

TEST_F(ExportaTest, FiltersOfAPanelInTheirRowOrder) {
  QWidget form;
  auto* painel = new QWidget(&form);
  Controle<QLineEdit>(painel, "Vazio");  // empty: nothing
  Controle<QLineEdit>(painel, "Cliente")->setText("JOAO");
  Controle<QLineEdit>(painel, "")->setText("sem rótulo");
  Controle<TDatePicker>(painel, "Data")->setVisible(false);  // invisible: nothing
  // Neither radio button of this group is checked, so its row carries the text for no selection
  // and not a caption.
  auto* grupo = Controle<QGroupBox>(painel, "Situação");
  (new QRadioButton("Aberta", grupo))->setChecked(false);
  new QRadioButton("Fechada", grupo);
  auto* lista = Controle<QListWidget>(painel, "Marcas");
  // A and C are checked and B is not. The list gives one row per checked item: the first under the
  // keyword, "Marcas", and the next under a single space.
  for (const char* m : {"A", "B", "C"}) {
    auto* it = new QListWidgetItem(m, lista);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(QString(m) == "B" ? Qt::Unchecked : Qt::Checked);
  }
  Controle<QCheckBox>(painel, "Inativos")->setChecked(true);
  Controle<QSpinBox>(painel, "Dias")->setValue(30);
  auto* sub = new QGroupBox(painel);  // a container without radio buttons: walked into
  Controle<QLineEdit>(sub, "Cidade")->setText("Curitiba");
  auto* combo = Controle<QComboBox>(painel, "Tipo");  // no text shown: nothing
  combo->addItems({"Novo", "Usado"});
  // Adding items to an empty combo box selects the first one, so the index has to be cleared
  // afterwards.
  combo->setCurrentIndex(-1);
  auto* digitado = Controle<QComboBox>(painel, "Cor");  // a text that is no item
  digitado->setEditable(true);
  digitado->addItems({"Azul", "Preto"});
  // The index is cleared before the text is typed, since changing it also replaces the edit text.
  // "Verde" then stands in the box with no item selected, and the row reports no selection.
  digitado->setCurrentIndex(-1);
  digitado->setEditText("Verde");
  auto* escolhido = Controle<QComboBox>(painel, "Ano");
  escolhido->addItems({"2024", "2025"});
  escolhido->setCurrentIndex(1);
  funcoes->ExportaFiltro(&form, painel);
  // The rows run against the order of creation: "Ano", made last, comes first and "Cliente" comes
  // last. The items of one list keep their own order, and "Cidade" takes the place of its group
  // box, between "Dias" and "Cor".
  const QList<QPair<QString, QString>> esperado{{"Ano", "2025"},
                                                {"Cor", ": Nenhum item selecionado"},
                                                {"Cidade", "Curitiba"},
                                                {"Dias", "30"},
                                                {"Inativos", "True"},
                                                {"Marcas", "A"},
                                                {" ", "C"},
                                                {"Situação", ": Nenhum item selecionado"},
                                                {"Cliente", "JOAO"}};
  EXPECT_EQ(Parametros(), esperado);
  // A second call starts again.
  funcoes->ExportaFiltro(&form, sub);
  // Only the inner group was walked this time, so a row left from the first call would show up
  // here.
  EXPECT_EQ(Parametros(), (QList<QPair<QString, QString>>{{"Cidade", "Curitiba"}}));
}

// A control without a help keyword adds nothing, a check-list box's checked items included.
TEST_F(ExportaTest, ControlsWithoutAKeywordAddNothing) {
  QWidget form;
  auto* painel = new QWidget(&form);
  // All three items are checked, so without the keyword rule this list alone would add three rows.
  auto* lista = Controle<QListWidget>(painel, "");
  for (const char* m : {"A", "B", "C"}) {
    auto* it = new QListWidgetItem(m, lista);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(Qt::Checked);
  }
  Controle<QCheckBox>(painel, "")->setChecked(true);
  Controle<QSpinBox>(painel, "")->setValue(3);
  // The one control with a keyword shows that the panel was still walked to its end.
  Controle<QLineEdit>(painel, "Cliente")->setText("JOAO");
  funcoes->ExportaFiltro(&form, painel);
  EXPECT_EQ(Parametros(), (QList<QPair<QString, QString>>{{"Cliente", "JOAO"}}));
}

// A spin edit gives its value as a decimal number in the program's format.
TEST_F(ExportaTest, SpinEditValueAsADecimalNumber) {
  QWidget form;
  auto* painel = new QWidget(&form);
  auto* pct = Controle<QDoubleSpinBox>(painel, "Percentual");
  pct->setDecimals(2);
  // With two decimals the box displays a trailing zero, but the row holds "12,5": the number is
  // formatted, not the displayed text copied.
  pct->setValue(12.5);
  Controle<QDoubleSpinBox>(painel, "Inteiro")->setValue(3);
  funcoes->ExportaFiltro(&form, painel);
  EXPECT_EQ(Parametros(), (QList<QPair<QString, QString>>{{"Inteiro", "3"}, {"Percentual", "12,5"}}));
}

TEST_F(ExportaTest, GridToAWorkbookWithTheCellsOfTheGrid) {
  if (!OpenpyxlDisponivel()) GTEST_SKIP() << "python3-openpyxl not installed";
  TClientDataSet cds;
  cds.FieldDefs().Add("CODIGO", ftInteger);
  cds.FieldDefs().Add("NOME", ftString, 40);
  cds.FieldDefs().Add("VALOR", ftFloat);
  cds.FieldDefs().Add("DATA", ftDate);
  cds.FieldDefs().Add("OCULTO", ftString, 10);
  cds.CreateDataSet();
  const struct {
    int codigo;
    const char* nome;
    double valor;
    QDate data;
  } linhas[] = {{1, "Peça Ação", 82.3, QDate(2024, 3, 5)}, {2, "", 0.15, QDate()}};
  for (const auto& l : linhas) {
    cds.Append();
    cds.FieldByName("CODIGO")->SetAsInteger(l.codigo);
    // Empty name and invalid date are skipped and not stored, so the second record keeps nulls in
    // both fields; they must come back as empty cells.
    if (*l.nome) cds.FieldByName("NOME")->SetAsString(QString::fromUtf8(l.nome));
    cds.FieldByName("VALOR")->SetAsFloat(l.valor);
    if (l.data.isValid()) cds.FieldByName("DATA")->SetValue(l.data);
    cds.FieldByName("OCULTO")->SetAsString("x");
    cds.Post();
  }
  TDataSource fonte;
  fonte.SetDataSet(&cds);
  TcxDBGridQel grade;
  TcxGridDBTableView* v = grade.CreateView("cxgrdtvTeste");
  for (const char* campo : {"CODIGO", "NOME", "VALOR", "DATA", "OCULTO"}) {
    TcxGridDBColumn* c = v->CreateColumn();
    c->FieldName = campo;
    c->Caption = QString("Col ") + campo;
    // OCULTO stays a column of the view and has data in both records, yet neither its heading nor
    // its values may reach the sheet.
    c->Visible = QString(campo) != "OCULTO";
  }
  v->SetDataSource(&fonte);
  grade.SetActiveView(v);
  QTemporaryDir pasta;
  // Nothing here creates the "sub" folder, so the export has to make it.
  const QString arquivo = pasta.filePath("sub/grade.xls");  // the name given is kept
  funcoes->ExportaGridExcel(arquivo, &grade, true);
  ASSERT_TRUE(QFile::exists(arquivo));
  // Hidden files are listed too, so a temporary file left beside the workbook would fail the test.
  EXPECT_EQ(QDir(pasta.filePath("sub")).entryList(QDir::Files | QDir::Hidden), QStringList{"grade.xls"});
  // The reader goes by the extension: a copy named as a workbook.
  const QString copia = pasta.filePath("copia.xlsx");
  ASSERT_TRUE(QFile::copy(arquivo, copia));
  const QList<QStringList> lidas = LePlanilha(copia);
  ASSERT_EQ(lidas.size(), 3);
  EXPECT_EQ(lidas[0], (QStringList{"Col CODIGO", "Col NOME", "Col VALOR", "Col DATA"}));
  EXPECT_EQ(lidas[1], (QStringList{"1", "Peça Ação", "82.3", "2024-03-05T00:00:00"}));
  EXPECT_EQ(lidas[2], (QStringList{"2", "", "0.15", ""}));
  // The session user (the fixture's) lacks function 269: written, not opened.
  EXPECT_EQ(programas->CallCount(), 0);
  // Works whether or not the user already has a row for the function, because the statement
  // updates on a match and inserts otherwise.
  db->Exec("update or insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (?, 269) matching (USUARIO, FUNCAO)",
           {apl->Usuario()});
  funcoes->ExportaGridExcel(arquivo, &grade, false);
  EXPECT_EQ(programas->CallCount(), 0) << "not asked to open";
  funcoes->ExportaGridExcel(arquivo, &grade, true);
  ASSERT_EQ(programas->CallCount(), 1);
  EXPECT_EQ(programas->UltimaChamada().Endereco, arquivo);
  // Detaches the view while the data source and dataset still exist.
  v->SetDataSource(nullptr);
}

TEST_F(ExportaTest, SpreadsheetCellsAreUniquePerSheetAndCell) {
  TClientDataSet& cds = *funcoes->cdsPlanilhaExcel;
  funcoes->CriaDatasetPlanilhaExcel();
  EXPECT_EQ(cds.FieldCount(), 12);
  EXPECT_EQ(cds.Fields().Fields(0)->FieldName(), "WORKSHEET");
  EXPECT_EQ(cds.Fields().Fields(11)->FieldName(), "VERSAO_PLANILHA");
  // B2 is written before A1, yet the first record read below is A1: the list is ordered by its key
  // and not by arrival.
  funcoes->GravaDatasetPlanilhaExcel("Plan1", "B2", "10", "D", 0, true, "Arial", 10, 0, false, false, "2007");
  funcoes->GravaDatasetPlanilhaExcel("Plan1", "A1", "Título", "E", 0, true, "Arial", 12, 0, true, true, "2007");
  // Sheet and cell together form the key, so a second Plan1 A1 raises an error. The count of 2 and
  // the MERGE value, true only in the first A1, show that the earlier record was kept.
  EXPECT_ANY_THROW(
      funcoes->GravaDatasetPlanilhaExcel("Plan1", "A1", "outra", "E", 0, false, "Arial", 10, 0, false, false, "2007"));
  ASSERT_EQ(cds.RecordCount(), 2);
  cds.First();
  EXPECT_EQ(cds.FieldByName("CELULA")->AsString(), "A1");
  EXPECT_TRUE(cds.FieldByName("MERGE")->AsBoolean());
  // Creating the list again empties it.
  funcoes->CriaDatasetPlanilhaExcel();
  EXPECT_EQ(cds.RecordCount(), 0);
}

}  // namespace exporta_test
