/*
 * Tests a record-selection component from its text format up to its dialog on a real database. The
 * first tests turn lists of keys into the selection text and back without any database. The others
 * configure a component, register a callback that works the modal dialog, call Execute, and then
 * read the selected keys and their description. They also cover the cases that bypass or alter the
 * dialog: a refused permission, a silent lookup, the filter on inactive rows, and the remote and
 * web paths. Settings stay on the component between calls, so several tests run Execute again on
 * the same object.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "BancoControlesTeste.h"
#include "controls/DataSetModel.h"
#include "controls/FindRegistro.h"
#include "controls/SelRegistro.h"
#include "controls/cxDBGridQel.h"
#include "controls/uUtilComponentes.h"
#include "core/dmConexaoServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SQLDataSet.h"

namespace {

using namespace ControlesTeste;

QTableView* Tabela(TfrmFindRegistro* d) { return d->cxdbgrdqelConsulta->TableView(); }
TDataSetModel* Modelo(TfrmFindRegistro* d) { return d->cxdbgrdqelConsulta->Model(); }

// Column 0 holds the check box in multiple choice. In single choice there is no such column and
// column 0 is data, so this helper fits multiple choice only.
bool Marcado(TfrmFindRegistro* d, int linha) {
  TDataSetModel* m = Modelo(d);
  return m->data(m->index(linha, 0), Qt::CheckStateRole).toInt() == Qt::Checked;
}

// The column counts the check box: in multiple choice the first data column is 1, in single choice
// it is 0.
QString Celula(TfrmFindRegistro* d, int linha, int coluna) {
  TDataSetModel* m = Modelo(d);
  return m->data(m->index(linha, coluna), Qt::DisplayRole).toString();
}

// A real mouse click followed by event processing, so the button's effect is complete when this
// returns.
void Clica(QAbstractButton* b) {
  QTest::mouseClick(b, Qt::LeftButton);
  Processa();
}

// ---------------------------------------------------------------------------------------------
// Result text

struct TCasoTexto {
  const char* Nome;
  // One entry per record; the parts of a composite key are joined by "<|>", whatever separator the
  // result text uses.
  QStringList Chaves;
  const char* SepRegistros;
  bool ChaveTexto;
  const char* SepCampos;
  const char* Texto;
};

class SelRegistroTexto : public ::testing::TestWithParam<TCasoTexto> {};

TEST_P(SelRegistroTexto, BuildsTheResultAndReadsItBack) {
  const TCasoTexto& c = GetParam();
  const QString texto = TSelRegistro::MontaSelecionados(c.Chaves, c.SepRegistros, c.ChaveTexto, c.SepCampos);
  EXPECT_EQ(texto, QString::fromUtf8(c.Texto));
  // An empty list has nothing to read back; blank text is covered by the next test.
  if (!c.Chaves.isEmpty()) {
    EXPECT_EQ(TSelRegistro::DesmontaSelecionados(texto, c.SepRegistros, c.ChaveTexto, c.SepCampos), c.Chaves);
  }
}

// With text keys the quotes enclose the whole record, so A and 1 become 'A;1', and an apostrophe
// inside is doubled as in SQL. A separator inside quotes does not split: 'A,B','C' reads back as
// two keys, not three. The last argument names each case after its Nome field, which googletest
// requires to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Casos, SelRegistroTexto,
    ::testing::Values(TCasoTexto{"Simples", {"1", "2", "3"}, ",", false, ";", "1,2,3"},
                      TCasoTexto{"Composta", {"1<|>10", "1<|>20"}, ", ", false, ".", "1.10, 1.20"},
                      TCasoTexto{"Texto", {"A", "B"}, ",", true, ";", "'A','B'"},
                      TCasoTexto{"TextoComposto", {"A<|>1", "B<|>2"}, ",", true, ";", "'A;1','B;2'"},
                      TCasoTexto{"Apostrofo", {"D'AVILA", "O'NEIL"}, ",", true, ";", "'D''AVILA','O''NEIL'"},
                      TCasoTexto{"SeparadorDentroDaAspa", {"A,B", "C"}, ",", true, ";", "'A,B','C'"},
                      TCasoTexto{"VazioTexto", {}, ",", true, ";", ""}),
    [](const ::testing::TestParamInfo<TCasoTexto>& i) { return std::string(i.param.Nome); });

// Blanks around the text are dropped and blank text gives an empty list, not a list with one empty
// key.
TEST(SelRegistro, ReadingKeysBackTrimsAndSplitsAtSemicolons) {
  EXPECT_TRUE(TSelRegistro::DesmontaSelecionados("   ", ",", false, ";").isEmpty());
  EXPECT_EQ(TSelRegistro::DesmontaSelecionados(" 5 ", ",", false, ";"), QStringList{"5"});
  EXPECT_EQ(TSelRegistro::SeparaCampos(" Emp.;Rev. "), (QStringList{"Emp.", "Rev."}));
  EXPECT_TRUE(TSelRegistro::SeparaCampos("  ").isEmpty());
}

TEST(SelRegistro, StartsWithTheDocumentedValuesAndFoldsAccentsOfTitles) {
  TSelRegistro s;
  EXPECT_EQ(s.Caption(), "Selecione um Registro");
  EXPECT_TRUE(s.MultiplaEscolha());
  EXPECT_FALSE(s.ChaveTipoString());
  EXPECT_EQ(s.SeparadorCampos(), ";");
  EXPECT_EQ(s.SeparadorRegistros(), ",");
  EXPECT_EQ(s.Largura(), 411);
  EXPECT_EQ(s.Idioma(), 1);
  EXPECT_EQ(s.Columns().GetOwner(), &s);
  // The accents are lost on storing, so a key title can be given with or without them and still
  // match its column.
  s.SetCampoChave("Cód.;Descrição");
  EXPECT_EQ(s.CampoChave(), "Cod.;Descricao");
}

// ---------------------------------------------------------------------------------------------
// On the database

class SelRegistroBanco : public BancoControles {
 protected:
  // The base set-up comes first because it provides the database. REVENDA 10 exists under both
  // companies, so a row is identified only by EMPRESA and REVENDA together.
  void SetUp() override {
    BancoControles::SetUp();
    db->Exec("insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Matriz')");
    db->Exec("insert into GER_EMPRESA (EMPRESA, NOME) values (2, 'Filial')");
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME) values (1, 10, 'Centro')");
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME) values (1, 20, 'Norte')");
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME) values (1, 30, 'Sul')");
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME) values (2, 10, 'Outra')");
    InsereClientes();
  }

  // Columns are titled by position in the select list, and the key is then given by those titles,
  // not by database names. The columns are cleared first so that a second call on the same
  // component does not add them twice.
  void Revendas(TSelRegistro& s) {
    s.SetConnection(Conexao());
    s.SetCommandText("select EMPRESA, REVENDA, NOME from GER_REVENDA");
    s.Columns().Clear();
    s.Columns().Add("Emp.", 5, "");
    s.Columns().Add("Rev.", 5, "");
    s.Columns().Add("Nome", 30, "");
    s.SetCampoChave("Emp.;Rev.");
    s.SetSeparadorCampos(".");
    s.SetSeparadorRegistros(", ");
  }

  // Sets only the connection, statement, columns and key. Selection, permission, language and
  // choice mode survive a second call, and several tests depend on that.
  void Clientes(TSelRegistro& s) {
    s.SetConnection(Conexao());
    s.SetCommandText("select CODIGO, NOME from CLI_TESTE");
    s.Columns().Clear();
    s.Columns().Add("Cód.", 6, "");
    s.Columns().Add("Descrição", 30, "");
    s.SetCampoChave("Cód.");
  }
};

TEST_F(SelRegistroBanco, CompositeKeysArePreCheckedAndReturnedWithTheSeparators) {
  TSelRegistro s;
  Revendas(s);
  s.SetSelecionados("1.10");
  AoAbrir<TfrmFindRegistro>([](TfrmFindRegistro* d) {
    // The rows come in key order: 1.10, 1.20, 1.30, 2.10. Row 0 is therefore the one named by the
    // selection text.
    EXPECT_EQ(Modelo(d)->rowCount(), 4);
    EXPECT_TRUE(Marcado(d, 0));
    EXPECT_FALSE(Marcado(d, 1));
    // The user goes down one row and checks it with the space bar.
    QTableView* t = Tabela(d);
    // The table needs the focus for the keys to reach it. Row 0 is current at first, so one Down
    // leads to row 1.
    t->setFocus();
    Tecla(t, Qt::Key_Down);
    Tecla(t, Qt::Key_Space);
    EXPECT_TRUE(Marcado(d, 1));
    Clica(d->btnOk);
  });
  ASSERT_TRUE(s.Execute(true));
  // The key 1<|>10 becomes "1.10" with the field separator, and the record separator ", " joins it
  // to "1.20".
  EXPECT_EQ(s.Selecionados(), "1.10, 1.20");
  EXPECT_EQ(s.ListaSelecionados().List(), (QStringList{"1<|>10", "1<|>20"}));
  // No description field was set, so the description stays empty.
  EXPECT_EQ(s.DescSelecionados(), "");

  // Fed back, the text pre-checks the same rows; cancelling changes nothing.
  Revendas(s);
  AoAbrir<TfrmFindRegistro>([](TfrmFindRegistro* d) {
    EXPECT_TRUE(Marcado(d, 0));
    EXPECT_TRUE(Marcado(d, 1));
    EXPECT_FALSE(Marcado(d, 2));
    EXPECT_FALSE(Marcado(d, 3));
    Clica(d->btnCancelar);
  });
  EXPECT_FALSE(s.Execute(true));
  EXPECT_EQ(s.Selecionados(), "1.10, 1.20");
}

TEST_F(SelRegistroBanco, SingleChoiceReturnsTheCurrentRowAndItsDescription) {
  TSelRegistro s;
  Clientes(s);
  s.SetMultiplaEscolha(false);
  s.SetCampoDescricao("Descrição");
  s.SetCaption("Clientes");
  AoAbrir<TfrmFindRegistro>([](TfrmFindRegistro* d) {
    EXPECT_EQ(d->windowTitle(), "Clientes");
    EXPECT_FALSE(d->btnMarcaTodos->isVisible());
    EXPECT_FALSE(d->btnNenhum->isVisible());
    EXPECT_FALSE(d->columnCheck->Visible);
    // Only CODIGO and NOME: in single choice the check column is gone from the model, not just
    // hidden.
    EXPECT_EQ(Modelo(d)->columnCount(), 2);
    EXPECT_EQ(Celula(d, 0, 1), "Alfa");
    QTableView* t = Tabela(d);
    t->setFocus();
    Tecla(t, Qt::Key_Down);
    Tecla(t, Qt::Key_Return);  // the default button
  });
  ASSERT_TRUE(s.Execute(true));
  // One Down from Alfa leads to the second row, code 2. In single choice the current row is the
  // answer and nothing has to be checked.
  EXPECT_EQ(s.Selecionados(), "2");
  EXPECT_EQ(s.DescSelecionados(), "Beta");
}

TEST_F(SelRegistroBanco, APermissionIsCheckedWhenFunctionAndUserAreGiven) {
  TSelRegistro s;
  Clientes(s);
  // The check needs both a function and a user. The number is padded to four digits in the
  // message, so 77 appears as [0077].
  s.SetFuncaoPermissao(77);
  s.SetUsuario(3);
  {
    // Counts the modal dialogs that open. Its block ends before the later part of the test, which
    // opens a dialog on purpose.
    TVigiaModal vigia;
    EXPECT_FALSE(s.Execute(true));
    EXPECT_EQ(vigia.Abertas, 0);
  }
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Type, mtError);
  EXPECT_EQ(dialogos->LastCall().Buttons, mbOKOnly);
  EXPECT_EQ(dialogos->LastCall().Text,
            QString::fromUtf8("Usuário não possui permissão na Função [0077]\nnecessária para alteração deste campo."));

  // Language 2 gives the Spanish message; the default, 1, gives the Portuguese one.
  s.SetIdioma(2);
  EXPECT_FALSE(s.Execute(true));
  EXPECT_EQ(dialogos->LastCall().Text,
            QString::fromUtf8(
                "Usuario no tiene permiso en la Función [0077]\nnecesaria para la modificación de este campo."));

  // Holding the function (or without a user) the dialog opens.
  db->Exec("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (3, 77)");
  dialogos->Clear();
  // The function and user set above are still in force, so the dialog now opens because of the
  // inserted row.
  Clientes(s);
  bool aberto = false;
  AoAbrir<TfrmFindRegistro>([&](TfrmFindRegistro* d) {
    aberto = true;
    Clica(d->btnCancelar);
  });
  // False here means cancelled, but a refusal returns false too; the aberto flag and the empty
  // dialog log tell the two apart.
  EXPECT_FALSE(s.Execute(true));
  EXPECT_TRUE(aberto);
  EXPECT_EQ(dialogos->CallCount(), 0);
}

TEST_F(SelRegistroBanco, Function284WithNothingCheckedReturnsEveryRow) {
  TSelRegistro s;
  Clientes(s);
  // Function 284 turns "nothing checked" into "everything". The user is 0, so no permission is
  // looked up even though a function is set.
  s.SetFuncaoPermissao(284);
  s.SetUsuario(0);
  AoAbrir<TfrmFindRegistro>([](TfrmFindRegistro* d) { Clica(d->btnOk); });
  ASSERT_TRUE(s.Execute(true));
  EXPECT_EQ(s.Selecionados(), "1,2,3,4");

  // Without that function nothing checked gives nothing.
  Clientes(s);
  s.SetFuncaoPermissao(0);
  // The selection still holds "1,2,3,4" from the first run and would check every row again, so it
  // is emptied.
  s.SetSelecionados("");
  AoAbrir<TfrmFindRegistro>([](TfrmFindRegistro* d) { Clica(d->btnOk); });
  ASSERT_TRUE(s.Execute(true));
  EXPECT_EQ(s.Selecionados(), "");
}

TEST_F(SelRegistroBanco, SilentLookupShowsNoDialog) {
  TSelRegistro s;
  Clientes(s);
  s.SetMultiplaEscolha(false);
  s.SetSoPesquisa(true);
  s.SetCampoDescricao("Descrição");
  {
    TVigiaModal vigia;
    s.SetSelecionados("3");
    EXPECT_TRUE(s.Execute(true));
    EXPECT_EQ(s.Selecionados(), "3");
    EXPECT_EQ(s.DescSelecionados(), "Gama");

    Clientes(s);
    s.SetSelecionados("99");
    // A key that is not found still returns true, but selection and description come back empty. A
    // caller has to look at the selection to know whether the record exists.
    EXPECT_TRUE(s.Execute(true));
    EXPECT_EQ(s.Selecionados(), "");
    EXPECT_EQ(s.DescSelecionados(), "");
    EXPECT_EQ(vigia.Abertas, 0);
  }
  // An empty result shows the dialog.
  Clientes(s);
  // With no rows at all the silent mode gives way: the dialog opens even though SoPesquisa is
  // still set, and Execute returns false.
  s.SetCommandText("select CODIGO, NOME from CLI_TESTE where CODIGO < 0");
  TVigiaModal vigia;
  EXPECT_FALSE(s.Execute(true));
  EXPECT_EQ(vigia.Abertas, 1);
}

TEST_F(SelRegistroBanco, OnAMaintenanceScreenInactiveRowsAreLeftOutAndTheStatementKeepsItsCase) {
  TelaManutencao();
  TSelRegistro s;
  Clientes(s);
  // The existing condition is put in parentheses before the filter is added, so an OR inside it
  // could not let inactive rows through. The filter uses the table's alias and goes in ahead of
  // the order by.
  s.SetCommandText("select C.CODIGO, C.NOME from CLI_TESTE C where C.NOME <> 'zzz' order by C.CODIGO");
  AoAbrir<TfrmFindRegistro>([](TfrmFindRegistro* d) {
    ASSERT_EQ(Modelo(d)->rowCount(), 3);  // Beta is inactive for look-ups
    EXPECT_EQ(Celula(d, 1, 2), "Gama");   // a null flag counts as active
    Clica(d->btnMarcaTodos);
    Clica(d->btnOk);
  });
  ASSERT_TRUE(s.Execute(true));
  // Code 2, Beta, is missing although every row was checked, because it never reached the grid.
  EXPECT_EQ(s.Selecionados(), "1,3,4");
  EXPECT_EQ(s.CommandText(),
            "select C.CODIGO, C.NOME from CLI_TESTE C where (C.NOME <> 'zzz') AND ( "
            "coalesce(C.INATIVO_CONSULTAS,'N') <> 'S') order by C.CODIGO");
}

// Calls the rewriting method directly, without showing the dialog. The statement comes back
// unchanged unless the menu entry in use is a maintenance screen.
TEST_F(SelRegistroBanco, TheInactiveRowsFilterLooksAtTheMenuEntryAndTheCatalog) {
  TfrmFindRegistro d;
  // The dialog is not opened by the component here, so its lookup query has to be given a
  // connection by hand.
  d.sdsBuscaInativo->SetSQLConnection(Conexao());
  const QString sql = "select T.NOME, G.DESCRICAO from CLI_TESTE T, CLI_GRUPO G where T.GRUPO = G.GRUPO";
  EXPECT_EQ(d.VerificaColunaInativo(sql), sql);  // no menu entry in use

  TelaManutencao(8, "C");
  EXPECT_EQ(d.VerificaColunaInativo(sql), sql);  // not a maintenance screen

  TelaManutencao(9, "M");
  // Two tables are joined, yet only T gets the condition. Without an order by the added text ends
  // the statement, closing blank included.
  EXPECT_EQ(d.VerificaColunaInativo(sql),
            "select T.NOME, G.DESCRICAO from CLI_TESTE T, CLI_GRUPO G where (T.GRUPO = G.GRUPO) AND ( "
            "coalesce(T.INATIVO_CONSULTAS,'N') <> 'S') ");
  EXPECT_EQ(d.BancoDados, "Firebird");  // taken from the connection's driver

  // The maintenance entry is still in use, so it is this setting alone that turns the filter off.
  d.Tecnologia = "MOBILE";
  EXPECT_EQ(d.VerificaColunaInativo(sql), sql);
}

TEST_F(SelRegistroBanco, AFailingFilterLeavesTheStatementAsGiven) {
  TelaManutencao();
  // Makes the filter's lookup fail on purpose. The selection must still work, just unfiltered: all
  // four rows appear, Beta included, and no error reaches the caller.
  db->Exec("drop table GER_MENU");
  TSelRegistro s;
  Clientes(s);
  AoAbrir<TfrmFindRegistro>([](TfrmFindRegistro* d) {
    EXPECT_EQ(Modelo(d)->rowCount(), 4);
    Clica(d->btnCancelar);
  });
  EXPECT_FALSE(s.Execute(true));
  EXPECT_EQ(s.CommandText(), "select CODIGO, NOME from CLI_TESTE");
}

TEST_F(SelRegistroBanco, FindPanelNarrowsWhatTodosChecks) {
  TSelRegistro s;
  Clientes(s);
  AoAbrir<TfrmFindRegistro>([](TfrmFindRegistro* d) {
    QLineEdit* busca = d->cxdbgrdqelConsulta->FindPanel();
    ASSERT_TRUE(busca->isVisible());
    busca->setFocus();
    // The search ignores case: "alf" finds Alfa and Alfabeto, codes 1 and 4.
    Digita(busca, "alf");
    Tecla(busca, Qt::Key_Return);
    EXPECT_EQ(Modelo(d)->rowCount(), 2);
    EXPECT_TRUE(d->isVisible());  // Enter in the find panel does not close the dialog
    // Checks only the rows the find text left in the grid, so the result is "1,4" and not all four
    // codes.
    Clica(d->btnMarcaTodos);
    Clica(d->btnOk);
  });
  ASSERT_TRUE(s.Execute(true));
  EXPECT_EQ(s.Selecionados(), "1,4");

  // Without a find text "&Nenhum" clears every row.
  Clientes(s);
  s.SetSelecionados("1,2,3");
  AoAbrir<TfrmFindRegistro>([](TfrmFindRegistro* d) {
    EXPECT_TRUE(Marcado(d, 0));
    Clica(d->btnNenhum);
    // Rows 0 to 2 were checked by the selection text and row 3 was not; all four must end up
    // unchecked.
    for (int l = 0; l < 4; ++l) EXPECT_FALSE(Marcado(d, l));
    Clica(d->btnOk);
  });
  ASSERT_TRUE(s.Execute(true));
  EXPECT_EQ(s.Selecionados(), "");
}

TEST_F(SelRegistroBanco, OrderAndColumnsNotListed) {
  TSelRegistro s;
  s.SetConnection(Conexao());
  s.SetCommandText("select CODIGO, NOME from CLI_TESTE");
  s.Columns().Add("Cód.", 6, "");  // NOME has no entry: titled by its display name
  s.SetCampoChave("Cód.");
  // Order titles may differ from the order of the columns. By name first, Alfa comes before
  // Alfabeto and Beta, whereas by code Beta would be second.
  s.SetCamposOrdenacao("NOME;Cód.");
  AoAbrir<TfrmFindRegistro>([](TfrmFindRegistro* d) {
    TDataSetModel* m = Modelo(d);
    EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), "NOME");
    EXPECT_EQ(Celula(d, 0, 2), "Alfa");
    EXPECT_EQ(Celula(d, 1, 2), "Alfabeto");
    EXPECT_EQ(Celula(d, 2, 2), "Beta");
    Clica(d->btnCancelar);
  });
  s.Execute(true);

  // The statement's own order is replaced: by name descending, Gama would come first, but the rows
  // run from code 1 to 4. One unknown title at the start is enough to fall back to the key, even
  // though NOME is a valid title.
  s.SetCommandText("select CODIGO, NOME from CLI_TESTE order by NOME desc");
  s.SetCamposOrdenacao("Inexistente;NOME");  // first title unknown: ordered by the key
  AoAbrir<TfrmFindRegistro>([](TfrmFindRegistro* d) {
    EXPECT_EQ(Celula(d, 0, 1), "1");
    EXPECT_EQ(Celula(d, 3, 1), "4");
    Clica(d->btnCancelar);
  });
  s.Execute(true);
}

TEST_F(SelRegistroBanco, TextKeysComeQuotedAndGoStraightIntoAnInList) {
  TSelRegistro s;
  s.SetConnection(Conexao());
  s.SetCommandText("select SIGLA, NOME from CLI_TESTE");
  s.Columns().Add("Sigla", 4, "");
  s.Columns().Add("Nome", 20, "");
  s.SetCampoChave("Sigla");
  s.SetChaveTipoString(true);
  // The selection is given in the same quoted form that comes out, with the apostrophe doubled; it
  // must match the plain value D'AV in the grid.
  s.SetSelecionados("'D''AV'");
  AoAbrir<TfrmFindRegistro>([](TfrmFindRegistro* d) {
    // Ordered by Sigla: AB, AL, D'AV, GA.
    EXPECT_EQ(Celula(d, 2, 1), "D'AV");
    EXPECT_TRUE(Marcado(d, 2));
    QTableView* t = Tabela(d);
    t->setFocus();
    Tecla(t, Qt::Key_Space);  // the first row, AB
    Clica(d->btnOk);
  });
  ASSERT_TRUE(s.Execute(true));
  // The result follows the order of the rows, not of the checking: AB was checked last but comes
  // first.
  EXPECT_EQ(s.Selecionados(), "'AB','D''AV'");
  // Runs the text as part of a statement, which proves the quoting: a count of 2 means both keys
  // were found, the one with the apostrophe too.
  EXPECT_EQ(db->Scalar("select count(*) from CLI_TESTE where SIGLA in (" + s.Selecionados() + ")").toInt(), 2);
}

TEST_F(SelRegistroBanco, MasksMakeFloatFieldsWithTheirDisplayFormat) {
  TSelRegistro s;
  s.SetConnection(Conexao());
  s.SetCommandText("select CODIGO, CAST(CODIGO * 1000.5 AS NUMERIC(15,2)) as VALOR from CLI_TESTE");
  s.Columns().Add("Cód.", 6, "");
  s.Columns().Add("Valor", 12, "#,##0.00");
  s.SetCampoChave("Cód.");
  AoAbrir<TfrmFindRegistro>([](TfrmFindRegistro* d) {
    EXPECT_EQ(d->cdsConsRegistro->FieldByName("Valor")->DataType(), ftFloat);
    // Row 1 has code 2: 2 * 1000.5 = 2001, shown by the mask with grouping and two decimals.
    EXPECT_EQ(Celula(d, 1, 2), "2.001,00");
    // The column was titled "Cód.", but its field is found under the unaccented name.
    EXPECT_EQ(d->cdsConsRegistro->FieldByName("Cod.")->DisplayWidth(), 6);
    Clica(d->btnCancelar);
  });
  s.Execute(true);
}

TEST_F(SelRegistroBanco, TheRemotePathReadsThroughTheServerModulesProvider) {
  // The global settings choose the path; Execute carries the technology over to the component, as
  // checked at the end.
  UVariaveis::Tecnologia = "DATASNAP";
  UVariaveis::RemoteServer = con->Servidor();
  TSelRegistro s;
  Clientes(s);
  // Clientes has just set a connection, so it is taken away again. Rows can then only come through
  // the remote server.
  s.SetConnection(nullptr);  // nothing runs on a connection of its own
  s.SetSelecionados("2");
  AoAbrir<TfrmFindRegistro>([](TfrmFindRegistro* d) {
    EXPECT_EQ(Modelo(d)->rowCount(), 4);
    EXPECT_TRUE(Marcado(d, 1));
    Clica(d->btnOk);
  });
  ASSERT_TRUE(s.Execute(true));
  EXPECT_EQ(s.Tecnologia(), "DATASNAP");
  EXPECT_EQ(s.Selecionados(), "2");
}

TEST_F(SelRegistroBanco, ASqlServerDriverGetsTheAdaptedStatementTrimmed) {
  UVariaveis::Tecnologia = "DATASNAP";
  UVariaveis::RemoteServer = con->Servidor();
  UVariaveis::BancoDados = "MSSQL";
  TSelRegistro s;
  // The blanks at both ends and between sum and its parenthesis are deliberate: the statement that
  // runs must have lost them.
  s.SetCommandText("  select GRUPO, sum  (CODIGO) as TOTAL from CLI_TESTE group by GRUPO  ");
  s.Columns().Add("Grupo", 4, "");
  s.Columns().Add("Total", 6, "");
  s.SetCampoChave("Grupo");
  AoAbrir<TfrmFindRegistro>([](TfrmFindRegistro* d) {
    EXPECT_EQ(Modelo(d)->rowCount(), 2);
    Clica(d->btnCancelar);
  });
  s.Execute(true);
  // The expected text comes from the adapting function itself, so this comparison shows that
  // Execute applied it and trimmed the result. The check for SUM(CODIGO) is the one that does not
  // depend on that function.
  const QString adaptado =
      AdaptaSQLBancoComponentes("  select GRUPO, sum  (CODIGO) as TOTAL from CLI_TESTE group by GRUPO  ", "SQLSERVER",
                                1, false)
          .trimmed();
  EXPECT_EQ(s.CommandText(), adaptado);
  EXPECT_TRUE(adaptado.contains("SUM(CODIGO)"));
  // The adapted statement reached the database exactly once, so opening the dialog does not repeat
  // the query.
  EXPECT_EQ(Comandos.count(adaptado), 1);
}

TEST_F(SelRegistroBanco, BuscaRegistroHandsTheOpenResultToAWebHost) {
  TSelRegistro s;
  Clientes(s);
  s.SetMultiplaEscolha(false);
  s.SetSelecionados("1");
  // The search runs without a dialog and the returned object gives access to the open result,
  // which can then be written as JSON.
  auto p = s.BuscaRegistro();
  ASSERT_TRUE(p->ListaSelecao);
  EXPECT_EQ(p->ListaSelecao->RecordCount(), 4);
  const QJsonObject j = p->ToJson(false);
  EXPECT_EQ(j["CampoChave"].toString(), "Cod.");
  EXPECT_EQ(j["ListaSelecao"].toArray().size(), 4);
  // True narrows the list to one row, while false gave all four.
  EXPECT_EQ(p->ToJson(true)["ListaSelecao"].toArray().size(), 1);
  // The web flow then reuses the open result.
  AoAbrir<TfrmFindRegistro>([](TfrmFindRegistro* d) {
    EXPECT_EQ(Modelo(d)->rowCount(), 4);
    Clica(d->btnOk);
  });
  // False means the rows are not searched for again, so BuscaRegistro must have run before.
  ASSERT_TRUE(s.Execute(false));
  EXPECT_EQ(s.Selecionados(), "1");
}

}  // namespace
