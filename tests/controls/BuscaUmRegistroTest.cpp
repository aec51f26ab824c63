/*
 * Runs the search form against a real Firebird table and checks its ways of choosing: a typed
 * search, a list of selected rows, a detail grid and check boxes. Apart from the cascading test,
 * each one declares the columns, fills in the SQL parts and flags, calls CriaDataSet and then
 * CriaIndice, and only then runs exec(). The user's part is queued with AoAbrir before exec() and
 * must end by pressing a button that closes the form, or exec() would not return. Messages go to
 * the scripted dialogs of the base fixture, where their count and text are checked.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>

#include "BancoControlesTeste.h"
#include "controls/BuscaUmRegistro.h"
#include "controls/DataSetModel.h"
#include "controls/cxDBGridQel.h"
#include "platform/data/ClientDataSet.h"

namespace {

using namespace ControlesTeste;

// Adds a fifth client to the four of the base fixture. Its name, D'Avila, holds a quote, as does
// the SIGLA of client 2 (D'AV), so both a search text and a detail key can be tried with one. The
// base SetUp has to run first, since it creates the database and the tables.
class BuscaUmRegistroBanco : public BancoControles {
 protected:
  void SetUp() override {
    BancoControles::SetUp();
    InsereClientes();
    db->Exec("insert into CLI_TESTE (CODIGO, NOME, GRUPO, SIGLA) values (5, 'D''Avila', 2, 'DA')");
  }
  // Clients 10 and up, so the table holds 5 + ate - 10 + 1 rows.
  void MaisClientes(int ate) {
    // One EXECUTE BLOCK inserts the rows in a loop on the server instead of one statement for
    // each. Codes start at 10 to stay clear of the primary keys 1 to 5 already in use.
    db->Exec(QStringLiteral("execute block as declare i int = 10; begin while (i <= %1) do begin "
                            "insert into CLI_TESTE (CODIGO, NOME, GRUPO) values (:i, 'Cliente ' || :i, 1); "
                            "i = i + 1; end end")
                 .arg(ate));
  }
  static int Linhas(TcxDBGridQel* g) { return g->Model()->rowCount(); }
  static QString Celula(TcxDBGridQel* g, int linha, const QString& campo) { return g->Model()->Texto(linha, campo); }
};

// Each search form created moves the top of the next cascading window 30 pixels down.
TEST_F(BuscaUmRegistroBanco, EachFormCreatedMovesTheCascadingPositionDown) {
  // Creation alone moves the position, without showing the form: 30 becomes 60, then 90, and 120
  // for the third form even though the first two are gone by then.
  apl->SetPosicaoForm(30);
  {
    TfrmBuscaUmRegistro primeiro;
    EXPECT_EQ(apl->PosicaoForm(), 60);
    TfrmBuscaUmRegistro segundo;
    EXPECT_EQ(apl->PosicaoForm(), 90);
  }
  EXPECT_EQ(apl->PosicaoForm(), 90) << "freeing a form gives nothing back";
  TfrmBuscaUmRegistro terceiro;
  EXPECT_EQ(apl->PosicaoForm(), 120);
}

// Covers the search typed by the user. CriaDataSet joins the SELECT, a LIKE condition on
// CampoBUSCA and the ORDER BY into SQL_Busca; the text travels in the BUSCA parameter, so a quote
// in it cannot break the statement. The match is by prefix: "Alf" finds Alfa and Alfabeto.
TEST_F(BuscaUmRegistroBanco, ATypedSearchRunsOnEnterWithTheTextAsABoundPrefix) {
  TfrmBuscaUmRegistro f;
  f.SelecaoMultipla = true;  // a search field makes it a single choice
  f.CriaCampos("CODIGO", ftInteger, 0, "CODIGO");
  f.CriaCampos("NOME", ftString, 60, "NOME");
  f.LinhaSELECT = "select CODIGO, NOME from CLI_TESTE";
  f.CampoBUSCA = "NOME";
  f.LinhaORDEM = "order by NOME";
  f.CriaDataSet();
  f.CriaIndice("CODIGO");
  EXPECT_EQ(f.SQL_Busca, "select CODIGO, NOME from CLI_TESTE WHERE NOME LIKE :BUSCA order by NOME");
  AoAbrir<TfrmBuscaUmRegistro>([this](TfrmBuscaUmRegistro* d) {
    EXPECT_TRUE(d->pnlSELECAO->isVisible());
    EXPECT_FALSE(d->SelecaoMultipla);
    EXPECT_FALSE(d->columnCheck->Visible);
    EXPECT_FALSE(d->btnMarcaTodos->isVisible());
    EXPECT_TRUE(d->PanelBotoes->isVisible());
    EXPECT_EQ(d->focusWidget(), d->edtSeleciona);
    EXPECT_FALSE(d->SpdBuscaCli->isEnabled());
    EXPECT_EQ(Linhas(d->cxdbgrdqelConsulta), 0);  // nothing until the user types

    Digita(d->edtSeleciona, "Alf");
    EXPECT_TRUE(d->SpdBuscaCli->isEnabled());
    Tecla(d->edtSeleciona, Qt::Key_Return);
    EXPECT_TRUE(d->isVisible());
    ASSERT_EQ(Linhas(d->cxdbgrdqelConsulta), 2);
    EXPECT_EQ(Celula(d->cxdbgrdqelConsulta, 0, "NOME"), "Alfa");
    EXPECT_EQ(Celula(d->cxdbgrdqelConsulta, 1, "NOME"), "Alfabeto");
    EXPECT_TRUE(d->btnSelecionar->isEnabled());

    // A quote is an ordinary character; a percent sign is the wildcard.
    d->edtSeleciona->clear();
    Digita(d->edtSeleciona, "D'");
    Tecla(d->edtSeleciona, Qt::Key_Return);
    ASSERT_EQ(Linhas(d->cxdbgrdqelConsulta), 1);
    EXPECT_EQ(Celula(d->cxdbgrdqelConsulta, 0, "NOME"), "D'Avila");
    d->edtSeleciona->clear();
    // The leading wildcard turns the prefix search into a search inside the name, so "%eta"
    // reaches Beta. Beta is found although its INATIVO_CONSULTAS is 'S'; this test does not call
    // TelaManutencao.
    Digita(d->edtSeleciona, "%eta");
    Tecla(d->edtSeleciona, Qt::Key_Return);
    ASSERT_EQ(Linhas(d->cxdbgrdqelConsulta), 1);
    EXPECT_EQ(Celula(d->cxdbgrdqelConsulta, 0, "NOME"), "Beta");

    d->edtSeleciona->clear();
    Digita(d->edtSeleciona, "zz");
    Tecla(d->edtSeleciona, Qt::Key_Return);
    EXPECT_EQ(Linhas(d->cxdbgrdqelConsulta), 0);
    // A count of exactly one also proves that the three earlier searches, which found rows, showed
    // no message.
    ASSERT_EQ(dialogos->CallCount(), 1);
    EXPECT_EQ(dialogos->LastCall().Type, mtWarning);
    EXPECT_EQ(dialogos->LastCall().Text, "Nenhum registro foi encontrado para as opções informadas.");
    QTest::mouseClick(d->btnCancelar, Qt::LeftButton);
  });
  EXPECT_EQ(f.exec(), QDialog::Rejected);
  f.FinalizaSelecao();
}

// Follows the list of chosen rows through adding, removing, emptying and taking all. It uses 99
// rows, the largest count that is taken without a question; the next test covers 100.
TEST_F(BuscaUmRegistroBanco, TheSelectedListTakesEachRowOnce) {
  MaisClientes(103);  // 99 rows
  TfrmBuscaUmRegistro f;
  f.EscolhaSelecao = true;
  f.PermiteSelTodos = true;
  f.CriaCampos("CODIGO", ftInteger, 0, "CODIGO");
  f.CriaCampos("NOME", ftString, 60, "NOME");
  f.LinhaSELECT = "select CODIGO, NOME from CLI_TESTE";
  f.CriaDataSet();
  f.CriaIndice("CODIGO");
  AoAbrir<TfrmBuscaUmRegistro>([this](TfrmBuscaUmRegistro* d) {
    EXPECT_TRUE(d->pnlSelecionado->isVisible());
    EXPECT_FALSE(d->pnlDetalhe->isVisible());
    EXPECT_EQ(d->pnlButtons->width(), 441);
    EXPECT_EQ(Linhas(d->cxdbgrdqelConsulta), 99);
    QTest::mouseClick(d->btnSelecionar, Qt::LeftButton);
    // The second click acts on the same current row, so the count stays at 1. Only after the Down
    // key is there a new row to add, which makes it 2.
    QTest::mouseClick(d->btnSelecionar, Qt::LeftButton);
    EXPECT_EQ(d->cdsSelecionado->RecordCount(), 1);
    QTableView* t = d->cxdbgrdqelConsulta->TableView();
    t->setFocus();
    Tecla(t, Qt::Key_Down);
    QTest::mouseClick(d->btnSelecionar, Qt::LeftButton);
    EXPECT_EQ(d->cdsSelecionado->RecordCount(), 2);
    EXPECT_EQ(Linhas(d->cxgrdSelecionado), 2);
    QTest::mouseClick(d->btnRemover, Qt::LeftButton);
    EXPECT_EQ(d->cdsSelecionado->RecordCount(), 1);
    // This button empties the whole list, while btnRemover above took out a single row. Starting
    // again from zero makes the 99 below come from btnSelTodos alone.
    QTest::mouseClick(d->BitBtn2, Qt::LeftButton);
    EXPECT_EQ(d->cdsSelecionado->RecordCount(), 0);
    // 99 rows: no question.
    QTest::mouseClick(d->btnSelTodos, Qt::LeftButton);
    EXPECT_EQ(dialogos->CallCount(), 0);
    EXPECT_EQ(d->cdsSelecionado->RecordCount(), 99);
    QTest::mouseClick(d->btnOk, Qt::LeftButton);
  });
  EXPECT_EQ(f.exec(), QDialog::Accepted);
}

// At 100 rows (5 + 104 - 10 + 1) the form asks before taking them all. No leaves the list empty,
// and Yes on a second click adds the 100.
TEST_F(BuscaUmRegistroBanco, SelectingAHundredRowsAsksFirst) {
  MaisClientes(104);  // 100 rows
  TfrmBuscaUmRegistro f;
  f.EscolhaSelecao = true;
  f.PermiteSelTodos = true;
  f.CriaCampos("CODIGO", ftInteger, 0, "CODIGO");
  f.LinhaSELECT = "select CODIGO from CLI_TESTE";
  f.CriaDataSet();
  f.CriaIndice("CODIGO");
  AoAbrir<TfrmBuscaUmRegistro>([this](TfrmBuscaUmRegistro* d) {
    // The answer must be queued before the click, because the question is asked and answered while
    // the click is being handled.
    dialogos->PushAnswer(mrNo);
    QTest::mouseClick(d->btnSelTodos, Qt::LeftButton);
    ASSERT_EQ(dialogos->CallCount(), 1);
    EXPECT_EQ(dialogos->LastCall().Buttons, mbYesNo);
    EXPECT_EQ(dialogos->LastCall().Text,
              QString::fromUtf8("A Consulta atual tem 100 registros. Selecionar todos eles é uma operação que pode ser "
                                "demorada.\r\nContinuar mesmo assim?"));
    EXPECT_EQ(d->cdsSelecionado->RecordCount(), 0);
    dialogos->PushAnswer(mrYes);
    QTest::mouseClick(d->btnSelTodos, Qt::LeftButton);
    EXPECT_EQ(d->cdsSelecionado->RecordCount(), 100);
    QTest::mouseClick(d->btnCancelar, Qt::LeftButton);
  });
  f.exec();
}

// The detail grid shows the rows whose SIGLA equals that of the current main row. FiltroDetalhe
// builds this condition as text, so a quote in the key has to be doubled: D'AV becomes 'D''AV'.
// Without that the literal would end after the D.
TEST_F(BuscaUmRegistroBanco, DetailRowsFollowTheCurrentRowAlsoForKeysWithQuotes) {
  TfrmBuscaUmRegistro f;
  f.TemDetalhes = true;
  f.CamposChave = "SIGLA";
  f.CriaCampos("SIGLA", ftString, 10, "SIGLA");
  f.CriaCamposDetalhe("SIGLA", ftString, 10, "SIGLA");
  f.CriaCamposDetalhe("NOME", ftString, 60, "NOME");
  f.LinhaSELECT = "select distinct SIGLA from CLI_TESTE";
  // The condition goes in through LinhaJOIN, the part that follows LinhaSELECT.
  f.LinhaJOIN = "where SIGLA is not null";
  f.LinhaSELECT_Detalhe = "select SIGLA, NOME from CLI_TESTE";
  f.CriaDataSet();
  f.CriaIndice("SIGLA");
  AoAbrir<TfrmBuscaUmRegistro>([](TfrmBuscaUmRegistro* d) {
    EXPECT_TRUE(d->pnlDetalhe->isVisible());
    EXPECT_FALSE(d->pnlSelecionado->isVisible());
    TcxDBGridQel* g = d->cxdbgrdqelConsulta;
    ASSERT_EQ(Linhas(g), 5);  // AB, AL, D'AV, DA, GA
    EXPECT_EQ(Linhas(d->cxgrdDetalhe), 1);
    EXPECT_EQ(Celula(d->cxgrdDetalhe, 0, "NOME"), "Alfabeto");
    QTableView* t = g->TableView();
    t->setFocus();
    // The quote sorts before the letters, which puts D'AV ahead of DA; two steps down from AB
    // therefore reach it at row 2, and a third reaches DA.
    Tecla(t, Qt::Key_Down);
    Tecla(t, Qt::Key_Down);
    EXPECT_EQ(Celula(g, 2, "SIGLA"), "D'AV");
    EXPECT_EQ(d->FiltroDetalhe(), "SIGLA = 'D''AV'");
    ASSERT_EQ(Linhas(d->cxgrdDetalhe), 1);
    EXPECT_EQ(Celula(d->cxgrdDetalhe, 0, "NOME"), "Beta");
    Tecla(t, Qt::Key_Down);
    EXPECT_EQ(Celula(d->cxgrdDetalhe, 0, "NOME"), "D'Avila");
    QTest::mouseClick(d->btnOk, Qt::LeftButton);
  });
  EXPECT_EQ(f.exec(), QDialog::Accepted);
  // The dataset stays on the row that was current when OK was pressed, and this is how a caller
  // reads the choice.
  EXPECT_EQ(f.cdsConsRegistro->FieldByName("SIGLA")->AsString(), "DA");
}

// CamposSelecionados is a comma-separated list of values of the field named in
// NomeCampoSelecionados. With codes 1 to 5 in order, row l holds code l + 1, so "3,5" checks rows
// 2 and 4 before the user does anything.
TEST_F(BuscaUmRegistroBanco, MultipleChoiceChecksRowsNamedInTheSelectionText) {
  TfrmBuscaUmRegistro f;
  f.SelecaoMultipla = true;
  f.CriaCampos("CODIGO", ftInteger, 0, "CODIGO");
  f.CriaCampos("NOME", ftString, 60, "NOME");
  f.LinhaSELECT = "select CODIGO, NOME from CLI_TESTE";
  f.NomeCampoSelecionados = "CODIGO";
  f.CamposSelecionados = "3,5";
  f.CriaDataSet();
  f.CriaIndice("CODIGO");
  AoAbrir<TfrmBuscaUmRegistro>([](TfrmBuscaUmRegistro* d) {
    EXPECT_TRUE(d->btnMarcaTodos->isVisible());
    EXPECT_FALSE(d->PanelBotoes->isVisible());
    TDataSetModel* m = d->cxdbgrdqelConsulta->Model();
    // The check box lives in column 0 of the model. Comparing with Qt::Checked, instead of testing
    // for nonzero, keeps a partial check from passing as a full one.
    auto marcado = [m](int l) { return m->data(m->index(l, 0), Qt::CheckStateRole).toInt() == Qt::Checked; };
    EXPECT_FALSE(marcado(0));
    EXPECT_TRUE(marcado(2));
    EXPECT_TRUE(marcado(4));
    QTest::mouseClick(d->btnMarcaTodos, Qt::LeftButton);
    for (int l = 0; l < 5; ++l) EXPECT_TRUE(marcado(l));
    QTest::mouseClick(d->btnNenhum, Qt::LeftButton);
    for (int l = 0; l < 5; ++l) EXPECT_FALSE(marcado(l));
    QTest::mouseClick(d->btnOk, Qt::LeftButton);
  });
  EXPECT_EQ(f.exec(), QDialog::Accepted);
}

}  // namespace
