/*
 * Checks the grid control in two settings: alone or over data in memory, for styles, texts and row
 * colours, and with a database, for layouts kept per user. A saved layout is the view's stream,
 * which may be followed by a CONFIGURACAO block with colours and the chart caption setting, and it
 * goes into GER_GRID_USUARIO under user, form name, view name and counter. GravaPadraoGrid writes
 * that row, and RestauraPadraoGrid reads it back and passes its values to view, styles and chart.
 * The first paint also triggers a restore, so tests that count commands or compare layouts depend
 * on when a window is painted.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QBarSeries>
#include <QChart>
#include <QTableView>

#include "BancoControlesTeste.h"
#include "controls/DataSetModel.h"
#include "controls/DataSource.h"
#include "controls/TextosComponentes.h"
#include "controls/cxDBGridQel.h"
#include "controls/cxGridDBChartView.h"
#include "platform/data/ClientDataSet.h"

namespace {

using namespace ControlesTeste;

// Follows the colours from the style objects into the text block and back to their defaults. It
// needs neither data nor a connection, because the block is built from the grid's own members.
TEST(cxDBGridQel, StylesAndTheConfigurationBlock) {
  TcxDBGridQel g;
  g.CreateView("tvConsulta");
  // 15918295 is F2E4D7 in hexadecimal: 242 * 65536 + 228 * 256 + 215. The same colour appears
  // further down in its text form $00F2E4D7.
  EXPECT_EQ(g.cxEstiloZebrado.Color, 15918295);
  EXPECT_EQ(g.cxEstiloNormal.Color, clWhite);
  // Addresses are compared and not colours: the view points to the style objects of the grid. A
  // colour assigned to the grid's style is thus seen by the view without being copied, and the
  // styles have to live as long as the view uses them.
  EXPECT_EQ(g.ActiveView()->StyleHeader, &g.cxEstiloTitulo);
  EXPECT_EQ(g.ActiveView()->StyleContent, &g.cxEstiloLinha);
  EXPECT_EQ(g.ActiveView()->StyleFooter, &g.cxEstiloTotalTitulo);
  EXPECT_EQ(g.ActiveView()->StyleGroup, &g.cxEstiloGrupo);
  // Two of the four stored colours are changed and two are left alone, so the block shows all the
  // forms: a named colour as clSilver, a colour without a name as $ with eight hexadecimal digits,
  // and an untouched one as clDefault. The chart setting travels in the Tag of the legend style.
  g.cxEstiloTitulo.Color = clSilver;
  g.cxEstiloLinha.Color = 15918295;
  g.cxEstiloGraficoLegenda.Tag = 3;
  EXPECT_EQ(
      g.StringConfigAuxiliar(),
      "<CONFIGURACAO>\r\n<COR-BKG-TITULO>clSilver</COR-BKG-TITULO>\r\n<COR-BKG-GRUPO>clDefault</COR-BKG-GRUPO>\r\n"
      "<COR-BKG-LINHA>$00F2E4D7</COR-BKG-LINHA>\r\n<COR-BKG-TOTTITULO>clDefault</COR-BKG-TOTTITULO>\r\n"
      "<LEG-BKG-VALOR>3</LEG-BKG-VALOR>\r\n</CONFIGURACAO>\r\n");
  // The text "x" holds no tags, so these calls show the fallbacks: "0" for the chart setting and
  // "clDefault" for a colour. A row saved without the block can therefore be read like any other.
  EXPECT_EQ(TcxDBGridQel::ObtemTagConfiguracao("x", "LEG-BKG-VALOR"), "0");
  EXPECT_EQ(TcxDBGridQel::ObtemTagConfiguracao("x", "COR-BKG-LINHA"), "clDefault");
  g.SetarVariaveisPadrao();
  EXPECT_EQ(g.cxEstiloTitulo.Color, clDefault);
  EXPECT_EQ(g.cxEstiloGraficoLegenda.Tag, 0);
  EXPECT_EQ(StringToColor("$00F2E4D7"), 15918295);
  // A word that is neither a known colour name nor a number is refused instead of being replaced
  // by a default. The restore depends on this to report a malformed block.
  EXPECT_THROW(StringToColor("azul"), EConvertError);
}

// Shows the texts in a working grid, first with no records and then with two. This test has no
// fixture to clear the text table, so it registers the Portuguese texts and removes them itself.
TEST(cxDBGridQel, EmptyViewAndYesNoValuesSpeakPortuguese) {
  TextosComponentes::RegistraTextosPortugues();
  // The data set, the source and the grid are declared in this order so that they are destroyed in
  // reverse: the grid goes first, while the source and the records it refers to still exist.
  TClientDataSet cds;
  cds.FieldDefs().Add("NOME", ftString, 20);
  cds.FieldDefs().Add("ATIVO", ftBoolean);
  cds.CreateDataSet();
  TDataSource ds;
  ds.SetDataSet(&cds);
  TcxDBGridQel g;
  g.resize(400, 200);
  TcxGridDBTableView* v = g.CreateView("tvConsulta");
  v->SetDataSource(&ds);
  for (const char* campo : {"NOME", "ATIVO"}) {
    TcxGridDBColumn* c = v->CreateColumn();
    c->Name = QStringLiteral("col") + campo;
    c->FieldName = campo;
    c->Caption = campo;
  }
  // A label counts as visible only when its window has been shown, so show() has to come before
  // the check on the empty-grid label.
  g.show();
  Processa();
  auto* vazio = g.findChild<QLabel*>("lblSemDados");
  // Fatal on purpose, because the pointer is used in the lines that follow.
  ASSERT_NE(vazio, nullptr);
  EXPECT_TRUE(vazio->isVisible());
  EXPECT_EQ(vazio->text(), QString::fromUtf8("<Não existem dados para visualizar>"));

  // The first pass stores Ana with true and the second Rui with false, so rows 0 and 1 cover both
  // boolean texts. Having records must also hide the label that was visible before.
  for (bool ativo : {true, false}) {
    cds.Append();
    cds.FieldByName("NOME")->SetAsString(ativo ? "Ana" : "Rui");
    cds.FieldByName("ATIVO")->SetAsBoolean(ativo);
    cds.Post();
  }
  Processa();
  EXPECT_FALSE(vazio->isVisible());
  EXPECT_EQ(g.Model()->Texto(0, "ATIVO"), "Sim");
  EXPECT_EQ(g.Model()->Texto(1, "ATIVO"), QString::fromUtf8("Não"));
  // The replacements would otherwise outlast this test and change the texts that later tests in
  // the same process see.
  TextosComponentes::RemoveSubstitutos();
}

// Reads the background role straight from the model, so nothing has to be painted. Rows count from
// 0, which makes row 1, the second record, the first one to be coloured.
TEST(cxDBGridQel, ZebraPaintsTheOddRows) {
  TClientDataSet cds;
  cds.FieldDefs().Add("A", ftInteger);
  cds.CreateDataSet();
  for (int i = 1; i <= 3; ++i) {
    cds.Append();
    cds.FieldByName("A")->SetAsInteger(i);
    cds.Post();
  }
  TDataSource ds;
  ds.SetDataSet(&cds);
  TcxDBGridQel g;
  TcxGridDBTableView* v = g.CreateView("tv");
  v->SetDataSource(&ds);
  v->CreateColumn()->FieldName = "A";
  TDataSetModel* m = g.Model();
  // Before zebra painting has been set at all, the model gives no background, and the table view
  // falls back to its own.
  EXPECT_FALSE(m->data(m->index(1, 0), Qt::BackgroundRole).isValid());
  g.SetZebrar(true);
  EXPECT_EQ(m->data(m->index(1, 0), Qt::BackgroundRole).value<QBrush>().color(), CorQt(15918295));
  EXPECT_FALSE(m->data(m->index(0, 0), Qt::BackgroundRole).isValid());
  g.SetZebrar(false);
  // Switching the stripes off does not lead back to the starting state: row 1 now answers with
  // white, where it had no background before the first SetZebrar call.
  EXPECT_EQ(m->data(m->index(1, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::white));
}

// Gives the tests three records in memory and windows that hold a grid over them. Only the layouts
// go to the database; the records shown stay in cds.
class cxDBGridQelBanco : public BancoControles {
 protected:
  void SetUp() override {
    BancoControles::SetUp();
    cds.FieldDefs().Add("CODIGO", ftInteger);
    cds.FieldDefs().Add("NOME", ftString, 40);
    cds.FieldDefs().Add("GRUPO", ftInteger);
    cds.CreateDataSet();
    // The names are deliberately out of order. Unsorted, Carla is in row 0; sorted by name, Ana is
    // in row 0 and Carla in row 2, so one look at row 0 tells whether a sort is active.
    const QStringList nomes{"Carla", "Ana", "Bruno"};
    for (int i = 0; i < nomes.size(); ++i) {
      cds.Append();
      cds.FieldByName("CODIGO")->SetAsInteger(i + 1);
      cds.FieldByName("NOME")->SetAsString(nomes[i]);
      cds.FieldByName("GRUPO")->SetAsInteger(10);
      cds.Post();
    }
    ds.SetDataSet(&cds);
  }

  // A window named like a form holding the grid of a user, with the view as designed.
  struct TJanela {
    // The window is held by value and the grid is its child, so destroying the structure also
    // destroys the grid. The two pointers must not be used after that.
    QWidget janela;
    TcxDBGridQel* grade;
    TcxGridDBTableView* view;
  };
  // Builds a new window with the designed layout on each call: CODIGO 60, NOME 150 and GRUPO 50
  // wide, in this order. Tests compare against this design to see whether a stored layout was
  // applied. The window is not shown here, so a test decides itself when the first paint happens.
  std::unique_ptr<TJanela> Janela(int usuario) {
    auto j = std::make_unique<TJanela>();
    j->janela.setObjectName("frmPedidos");
    j->janela.resize(500, 300);
    j->grade = new TcxDBGridQel(&j->janela);
    j->grade->resize(500, 300);
    j->view = j->grade->CreateView("tvConsulta");
    j->view->SetDataSource(&ds);
    const std::vector<std::tuple<const char*, const char*, int>> colunas{
        {"colCodigo", "CODIGO", 60}, {"colNome", "NOME", 150}, {"colGrupo", "GRUPO", 50}};
    for (const auto& [nome, campo, largura] : colunas) {
      TcxGridDBColumn* c = j->view->CreateColumn();
      c->Name = nome;
      c->FieldName = campo;
      c->Caption = campo;
      c->Width = largura;
    }
    j->grade->SetSQLConnection(Conexao());
    j->grade->SetUsuario(usuario);
    return j;
  }

  // Gives the visible columns by field name in their display order, so a single comparison covers
  // both what is hidden and what was moved.
  static QStringList Mostradas(TcxGridDBTableView* v) {
    QStringList r;
    for (TcxGridDBColumn* c : v->VisibleColumns()) r << c->FieldName;
    return r;
  }

  // Reads the stored bytes of one layout. Form and view names are looked up in capitals because
  // the grid stores them that way: frmPedidos becomes FRMPEDIDOS and tvConsulta becomes
  // TVCONSULTA.
  QByteArray Conteudo(int usuario, int contador = 0) {
    return db
        ->Scalar(
            "select CONFIGURACAO from GER_GRID_USUARIO where USUARIO = ? and NOME_UNIT = 'FRMPEDIDOS' and "
            "NOME_GRID = 'TVCONSULTA' and CONTADOR = ?",
            {usuario, contador})
        .toByteArray();
  }

  // Declared before the source that refers to it, so it is destroyed after it. The windows are
  // local to each test and are gone before either of them.
  TClientDataSet cds;
  TDataSource ds;
};

// Changes a layout as a user would, saves it, and opens new windows for the same user and for
// another one. The first window is destroyed at the end of its block, so what the second one shows
// can only come from the stored row.
TEST_F(cxDBGridQelBanco, ALayoutSavedForOneUserIsRestoredForThatUserOnly) {
  {
    auto j = Janela(1);
    ASSERT_TRUE(Ativa(j->janela));
    j->grade->TableView()->viewport()->repaint();
    EXPECT_EQ(ComandosCom("from GER_GRID_USUARIO"), 1);  // layout 0 looked for at the first paint
    j->grade->TableView()->viewport()->repaint();
    EXPECT_EQ(ComandosCom("from GER_GRID_USUARIO"), 1);  // and only then

    // The user widens Nome, drags it to the front, hides Grupo and sorts by Nome.
    QHeaderView* cab = j->grade->TableView()->horizontalHeader();
    // resizeSection takes a logical index and moveSection takes visual positions. Both are 1 for
    // NOME at this point, because no section has been moved yet.
    cab->resizeSection(1, 220);
    cab->moveSection(1, 0);
    Processa();
    EXPECT_EQ(Mostradas(j->view), (QStringList{"NOME", "CODIGO", "GRUPO"}));
    // This column is hidden through the view and not through the header, so Changed() has to
    // follow for the grid on screen to take it over before the click.
    j->view->GetColumnByFieldName("GRUPO")->Visible = false;
    j->view->Changed();
    // sectionViewportPosition takes a logical index, so index 0 reaches NOME only once the grid
    // has arranged its columns in the new view order. Twenty pixels into the section keep the
    // click away from its border, where a press would start a resize. A click on CODIGO instead
    // would leave Carla in row 0.
    QTest::mouseClick(cab->viewport(), Qt::LeftButton, {}, QPoint(cab->sectionViewportPosition(0) + 20, 5));
    Processa();
    EXPECT_EQ(j->grade->Model()->Texto(0, "NOME"), "Ana");
    ASSERT_TRUE(j->grade->GravaPadraoGrid(false));
  }
  EXPECT_EQ(db->Scalar("select DES_CONFIGURACAO from GER_GRID_USUARIO where USUARIO = 1").toString(),
            QString::fromUtf8("CONFIGURAÇÃO PADRÃO"));

  auto mesmo = Janela(1);
  ASSERT_TRUE(Ativa(mesmo->janela));
  mesmo->grade->TableView()->viewport()->repaint();
  EXPECT_EQ(Mostradas(mesmo->view), (QStringList{"NOME", "CODIGO"}));
  EXPECT_EQ(mesmo->view->GetColumnByFieldName("NOME")->Width, 220);
  // Checked in the header as well as in the view: the restored width must reach the widget, and
  // section 0 must now be NOME.
  EXPECT_EQ(mesmo->grade->TableView()->horizontalHeader()->sectionSize(0), 220);
  EXPECT_EQ(mesmo->grade->Model()->Texto(0, "NOME"), "Ana");
  EXPECT_EQ(mesmo->grade->Model()->Texto(2, "NOME"), "Carla");

  // User 2 has no row and gets the design. The window of user 1 is still open and sorted over the
  // same data set, so Carla in row 0 also shows that sorting belongs to the grid and leaves the
  // shared records in place.
  auto outro = Janela(2);
  ASSERT_TRUE(Ativa(outro->janela));
  outro->grade->TableView()->viewport()->repaint();
  EXPECT_EQ(Mostradas(outro->view), (QStringList{"CODIGO", "NOME", "GRUPO"}));
  EXPECT_EQ(outro->grade->Model()->Texto(0, "NOME"), "Carla");

  // Back to the layout as designed (the database is not touched).
  const int antes = ComandosCom("GER_GRID_USUARIO");
  // The design is taken from what the grid kept in memory before it applied the stored layout. The
  // unchanged command count shows that nothing was read or deleted, so the stored row remains for
  // the next window.
  mesmo->grade->LimpaConfiguracao();
  EXPECT_EQ(Mostradas(mesmo->view), (QStringList{"CODIGO", "NOME", "GRUPO"}));
  EXPECT_EQ(mesmo->view->GetColumnByFieldName("NOME")->Width, 150);
  EXPECT_EQ(ComandosCom("GER_GRID_USUARIO"), antes);
}

// Inside an MDI area the top-level window is the main window, the same for each form. If layouts
// were saved under its name, the grids of two forms with equal view names would share one row.
TEST_F(cxDBGridQelBanco, LayoutsAreKeyedByTheMdiFormNotTheMainWindow) {
  QMainWindow principal;
  principal.setObjectName("frmMenu");
  auto* area = new QMdiArea(&principal);
  principal.setCentralWidget(area);
  // Builds a form with a one-column grid and puts it into the area, which then owns the form and,
  // through it, the grid. The width given is the designed one, so each call can use a value that
  // differs from the stored one.
  auto grade = [&](const char* form, int largura) {
    auto* f = new QWidget;
    f->setObjectName(form);
    auto* g = new TcxDBGridQel(f);
    auto* v = g->CreateView("tvConsulta");
    v->SetDataSource(&ds);
    TcxGridDBColumn* c = v->CreateColumn();
    c->Name = "colNome";
    c->FieldName = "NOME";
    c->Caption = "NOME";
    c->Width = largura;
    g->SetSQLConnection(Conexao());
    g->SetUsuario(1);
    area->addSubWindow(f);
    return g;
  };
  TcxDBGridQel* a = grade("frmPedidos", 111);
  TcxDBGridQel* b = grade("frmClientes", 222);
  ASSERT_TRUE(a->GravaPadraoGrid(false));
  ASSERT_TRUE(b->GravaPadraoGrid(false));
  // The test never sets this name, so it shows what the grid found for itself: the form's object
  // name and not the main window's.
  EXPECT_EQ(a->NomeFormPai, "frmPedidos");
  EXPECT_EQ(b->NomeFormPai, "frmClientes");
  EXPECT_EQ(db->Count("GER_GRID_USUARIO", "NOME_UNIT = 'FRMPEDIDOS'"), 1);
  EXPECT_EQ(db->Count("GER_GRID_USUARIO", "NOME_UNIT = 'FRMCLIENTES'"), 1);
  EXPECT_EQ(db->Count("GER_GRID_USUARIO", "NOME_UNIT = 'FRMMENU'"), 0);

  // A second form with the same name but a design width of 50. Getting 111 back proves that the
  // width came from the row of the first form.
  TcxDBGridQel* a2 = grade("frmPedidos", 50);
  ASSERT_TRUE(a2->RestauraPadraoGrid());
  EXPECT_EQ(a2->ActiveView()->GetColumnByFieldName("NOME")->Width, 111);
  TcxDBGridQel* b2 = grade("frmClientes", 50);
  ASSERT_TRUE(b2->RestauraPadraoGrid());
  EXPECT_EQ(b2->ActiveView()->GetColumnByFieldName("NOME")->Width, 222);

  // A layout stored under the main window's name belongs to no form: a form without a layout of
  // its own keeps its design, and so does the form whose layout that row once was.
  db->Exec("update GER_GRID_USUARIO set NOME_UNIT = 'FRMMENU' where NOME_UNIT = 'FRMCLIENTES'");
  // No row has this form's name, yet the restore returns true: having nothing stored counts as
  // success and leaves the design width of 50.
  TcxDBGridQel* c2 = grade("frmOutro", 50);
  ASSERT_TRUE(c2->RestauraPadraoGrid());
  EXPECT_EQ(c2->ActiveView()->GetColumnByFieldName("NOME")->Width, 50);
  TcxDBGridQel* b3 = grade("frmClientes", 60);
  ASSERT_TRUE(b3->RestauraPadraoGrid());
  EXPECT_EQ(b3->ActiveView()->GetColumnByFieldName("NOME")->Width, 60);
}

// Makes the database refuse the new row in the middle of a save and checks that the earlier layout
// survives byte for byte, with no transaction left open.
TEST_F(cxDBGridQelBanco, AFailedSaveKeepsTheOldLayoutWhole) {
  auto j = Janela(1);
  j->grade->NomeFormPai = "frmPedidos";
  ASSERT_TRUE(j->grade->GravaPadraoGrid(false));
  const QByteArray antes = Conteudo(1);
  ASSERT_FALSE(antes.isEmpty());

  // The trigger fires only on an insert and only for user 1, so other commands of the save still
  // go through. That is the case in which changes made before the insert have to be undone.
  db->Exec("CREATE EXCEPTION E_TESTE_GRADE 'gravação recusada'");
  db->Exec(
      "CREATE TRIGGER T_TESTE_GRADE FOR GER_GRID_USUARIO BEFORE INSERT AS BEGIN "
      "IF (NEW.USUARIO = 1) THEN EXCEPTION E_TESTE_GRADE; END");
  // The layout must differ from the stored one; otherwise the bytes would be equal after a
  // successful save too, and the comparison below would prove nothing.
  j->view->GetColumnByFieldName("NOME")->Width = 333;
  try {
    j->grade->GravaPadraoGrid(false);
    ADD_FAILURE() << "the save should fail";
  } catch (const Exception& e) {
    // Only the beginning of the message is compared, up to the line break that ends the grid's own
    // sentence, so the test does not depend on the wording of what follows.
    EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8("Erro ao gravar as configurações da grade!\n"))) << e.what();
  }
  EXPECT_EQ(db->Count("GER_GRID_USUARIO"), 1);
  EXPECT_EQ(Conteudo(1), antes);
  // The failed save has to end its transaction itself, or the connection would stay in it for
  // whatever uses it next.
  EXPECT_FALSE(Conexao()->InTransaction());

  // Language 2 gives the same failure with a Spanish sentence. The trigger is still in place, so
  // the second attempt fails in the same way.
  j->grade->SetIdioma(2);
  try {
    j->grade->GravaPadraoGrid(false);
    ADD_FAILURE() << "the save should fail";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8("¡Error al grabar las configuraciones de la grada!\n")));
  }
}

// One case of the description test: the layout counter and the language go in, and the expected
// description comes out.
struct TCasoDescricao {
  int Contador;
  int Idioma;
  const char* Descricao;
};

class cxDBGridQelDescricao : public cxDBGridQelBanco, public ::testing::WithParamInterface<TCasoDescricao> {};

// Counter 0 is the default layout, and its description depends on the language. With another
// counter the view name in capitals is used, as the case with counter 3 shows. NOME_GRID holds the
// view name in each case.
TEST_P(cxDBGridQelDescricao, TheDescriptionNamesTheDefaultLayoutOrTheView) {
  auto j = Janela(4);
  j->grade->NomeFormPai = "frmPedidos";
  j->grade->SetContador(GetParam().Contador);
  j->grade->SetIdioma(GetParam().Idioma);
  ASSERT_TRUE(j->grade->GravaPadraoGrid(false));
  EXPECT_EQ(db->Scalar("select DES_CONFIGURACAO from GER_GRID_USUARIO where USUARIO = 4 and CONTADOR = ?",
                       {GetParam().Contador})
                .toString(),
            QString::fromUtf8(GetParam().Descricao));
  EXPECT_EQ(db->Scalar("select NOME_GRID from GER_GRID_USUARIO where USUARIO = 4").toString(), "TVCONSULTA");
}

INSTANTIATE_TEST_SUITE_P(Casos, cxDBGridQelDescricao,
                         ::testing::Values(TCasoDescricao{0, 1, "CONFIGURAÇÃO PADRÃO"},
                                           TCasoDescricao{0, 2, "CONFIGURACIÓN PATRÓN"},
                                           TCasoDescricao{3, 1, "TVCONSULTA"}));

// Stores rows directly instead of saving them through the grid, so that the restore meets contents
// of different kinds: a layout without a block, one with a block, one with a bad colour, and no
// row at all.
TEST_F(cxDBGridQelBanco, RowsWrittenByOthersAndTheirBlocks) {
  auto j = Janela(1);
  j->grade->NomeFormPai = "frmPedidos";
  // The stream is taken while GRUPO is hidden, and the column is shown again afterwards. A restore
  // that works must hide it once more, which could not be seen if the view already matched the
  // stream.
  j->view->GetColumnByFieldName("GRUPO")->Visible = false;
  const QByteArray layout = j->view->StoreToStream();
  j->view->GetColumnByFieldName("GRUPO")->Visible = true;
  auto grava = [&](const QByteArray& conteudo) {
    db->Exec("delete from GER_GRID_USUARIO");
    db->Exec(
        "insert into GER_GRID_USUARIO (USUARIO, NOME_UNIT, NOME_GRID, CONTADOR, CONFIGURACAO) values (1, "
        "'FRMPEDIDOS', 'TVCONSULTA', 0, ?)",
        {conteudo});
  };

  // The layout alone: colours back to the defaults, chart setting 0.
  grava(layout);
  // Both values are moved away from their defaults first, so that the checks after the restore
  // show a real reset and not values that were never touched.
  j->grade->cxEstiloLinha.Color = clRed;
  j->grade->cxEstiloGraficoLegenda.Tag = 2;
  int restaurados = 0;
  j->grade->AfterRestore = [&](QObject*) { ++restaurados; };
  ASSERT_TRUE(j->grade->RestauraPadraoGrid());
  EXPECT_EQ(Mostradas(j->view), (QStringList{"CODIGO", "NOME"}));
  EXPECT_EQ(j->grade->cxEstiloLinha.Color, clDefault);
  EXPECT_EQ(j->grade->cxEstiloGraficoLegenda.Tag, 0);
  EXPECT_EQ(restaurados, 1);

  // A block with colours and a chart value the charts do not know.
  QByteArray bloco = layout;
  bloco +=
      "<CONFIGURACAO>\r\n<COR-BKG-TITULO>clSilver</COR-BKG-TITULO>\r\n<COR-BKG-GRUPO>clDefault</COR-BKG-GRUPO>\r\n"
      "<COR-BKG-LINHA>$00F2E4D7</COR-BKG-LINHA>\r\n<COR-BKG-TOTTITULO>clWhite</COR-BKG-TOTTITULO>\r\n"
      "<LEG-BKG-VALOR>7</LEG-BKG-VALOR>\r\n</CONFIGURACAO>\r\n";
  grava(bloco);
  ASSERT_TRUE(j->grade->RestauraPadraoGrid());
  EXPECT_EQ(j->grade->cxEstiloTitulo.Color, clSilver);
  EXPECT_EQ(j->grade->cxEstiloLinha.Color, 15918295);
  EXPECT_EQ(j->grade->cxEstiloTotalTitulo.Color, clWhite);
  EXPECT_EQ(j->grade->cxEstiloGraficoLegenda.Tag, 7);

  // A malformed colour fails with the grid's message.
  QByteArray ruim = layout + "<CONFIGURACAO>\r\n<COR-BKG-TITULO>azulado</COR-BKG-TITULO>\r\n</CONFIGURACAO>\r\n";
  grava(ruim);
  try {
    j->grade->RestauraPadraoGrid();
    ADD_FAILURE() << "the restore should fail";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8("Erro ao restaurar as configurações da grade!\n")));
  }
  // AfterRestore ran for the two successful restores only. The third one threw before reaching it,
  // so code attached there can rely on a completed restore.
  EXPECT_EQ(restaurados, 2);

  // No row: true, nothing changes.
  db->Exec("delete from GER_GRID_USUARIO");
  EXPECT_TRUE(j->grade->RestauraPadraoGrid());
}

// With true, the save may only update: it reports success even without a row and creates none.
// With false, it creates the row.
TEST_F(cxDBGridQelBanco, UpdateOnlyChangesAnExistingRowAndNoConnectionDoesNothing) {
  auto j = Janela(1);
  j->grade->NomeFormPai = "frmPedidos";
  EXPECT_TRUE(j->grade->GravaPadraoGrid(true));
  EXPECT_EQ(db->Count("GER_GRID_USUARIO"), 0);
  ASSERT_TRUE(j->grade->GravaPadraoGrid(false));
  j->view->GetColumnByFieldName("NOME")->Width = 99;
  EXPECT_TRUE(j->grade->GravaPadraoGrid(true));
  // The stream is readable text in which a column width follows the key "Largura", without a blank
  // after the colon. A change to that format would have to be followed here.
  EXPECT_TRUE(Conteudo(1).contains("\"Largura\":99"));
  EXPECT_EQ(db->Count("GER_GRID_USUARIO"), 1);

  // Without a connection both calls return false, which differs from a missing row, where the
  // restore returns true.
  j->grade->SetSQLConnection(nullptr);
  EXPECT_FALSE(j->grade->GravaPadraoGrid(false));
  EXPECT_FALSE(j->grade->RestauraPadraoGrid());
  // A view never painted has nothing to go back to.
  j->view->GetColumnByFieldName("GRUPO")->Visible = false;
  j->grade->LimpaConfiguracao();
  EXPECT_EQ(Mostradas(j->view), (QStringList{"CODIGO", "NOME"}));
}

// The chart caption setting stored with a layout reaches the chart the grid shows: each stored
// value gives the diagrams their caption positions, and the columns drawn carry the captions.
TEST_F(cxDBGridQelBanco, AStoredChartSettingPlacesTheChartCaptions) {
  // The window is declared before the level further down, so the level is destroyed first, while
  // the grid it was given still exists.
  auto j = Janela(1);
  j->grade->NomeFormPai = "frmPedidos";
  auto* grafico = new TcxGridDBChartView("cxgrdbchrtvwPedidos", j->grade);
  grafico->DataSource = &ds;
  grafico->CategoryFieldName = "NOME";
  grafico->CreateSeries("serGrupo", "GRUPO");
  TcxGridLevel nivel(j->grade, "cxgrdlvlGrafico");
  // The link is made in both directions: the level knows its chart and the chart knows its level.
  // Both are in place before MakeVisible brings the chart to the front.
  nivel.ChartView = grafico;
  grafico->Level = &nivel;
  j->janela.show();
  nivel.MakeVisible();
  const QByteArray layout = j->view->StoreToStream();
  // One stored value with the caption position expected for each kind of diagram, followed by what
  // the drawn columns should show.
  struct Caso {
    int Valor;
    TcxGridChartColumnDiagramValueCaptionPosition Coluna, Barra;
    TcxGridChartPieDiagramValueCaptionPosition Pizza;
    TcxGridChartLineDiagramValueCaptionPosition Linha;
    bool Legendas;
    QAbstractBarSeries::LabelsPosition Posicao;
  };
  // The order of the rows matters. Value 3 comes first so that 0 has captions to remove, and 7
  // follows 4 so that captions left over from the previous pass would be noticed. Value 2 is the
  // one that differs most between diagrams: columns at the inside base, bars centred, pies at the
  // outside end and lines below.
  const Caso casos[] = {
      {3, cdvcpInsideEnd, cdvcpInsideEnd, pdvcpInsideEnd, ldvcpAbove, true, QAbstractBarSeries::LabelsInsideEnd},
      {0, cdvcpNone, cdvcpNone, pdvcpNone, ldvcpNone, false, QAbstractBarSeries::LabelsCenter},
      {1, cdvcpCenter, cdvcpCenter, pdvcpCenter, ldvcpCenter, true, QAbstractBarSeries::LabelsCenter},
      {2, cdvcpInsideBase, cdvcpCenter, pdvcpOutsideEnd, ldvcpBelow, true, QAbstractBarSeries::LabelsInsideBase},
      {4, cdvcpOutsideEnd, cdvcpOutsideEnd, pdvcpOutsideEndWithLeaderLines, ldvcpLeft, true,
       QAbstractBarSeries::LabelsOutsideEnd},
      // An unknown value changes no caption: they stay as the restore's defaults (setting 0) left them.
      {7, cdvcpNone, cdvcpNone, pdvcpNone, ldvcpNone, false, QAbstractBarSeries::LabelsCenter},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Valor);
    // Each pass starts from an empty table, so the row inserted next is the only one the restore
    // can find.
    db->Exec("delete from GER_GRID_USUARIO");
    db->Exec(
        "insert into GER_GRID_USUARIO (USUARIO, NOME_UNIT, NOME_GRID, CONTADOR, CONFIGURACAO) values (1, "
        "'FRMPEDIDOS', 'TVCONSULTA', 0, ?)",
        {layout + QStringLiteral("<CONFIGURACAO>\r\n<LEG-BKG-VALOR>%1</LEG-BKG-VALOR>\r\n</CONFIGURACAO>\r\n")
                      .arg(c.Valor)
                      .toLatin1()});
    ASSERT_TRUE(j->grade->RestauraPadraoGrid());
    // Pending events are handled before the drawn series is looked at, so that updates the chart
    // has put off are included.
    QCoreApplication::processEvents();
    EXPECT_EQ(grafico->DiagramColumn.Values.CaptionPosition, c.Coluna);
    EXPECT_EQ(grafico->DiagramBar.Values.CaptionPosition, c.Barra);
    EXPECT_EQ(grafico->DiagramPie.Values.CaptionPosition, c.Pizza);
    EXPECT_EQ(grafico->DiagramLine.Values.CaptionPosition, c.Linha);
    // The area diagram has no column in the table because it follows the line diagram for each
    // stored value.
    EXPECT_EQ(grafico->DiagramArea.Values.CaptionPosition, c.Linha);
    // value(0) gives a null pointer for an empty list, and the cast gives one for another kind of
    // series, so both cases end at the assertion below. The series is fetched anew in each pass
    // instead of keeping a pointer from before the restore.
    auto* colunas = qobject_cast<QBarSeries*>(grafico->chart()->series().value(0));
    ASSERT_NE(colunas, nullptr);
    EXPECT_EQ(colunas->isLabelsVisible(), c.Legendas);
    // The position matters only while captions are drawn. For the values 0 and 7 the LabelsCenter
    // in the table is just a filler and is not compared.
    if (c.Legendas) {
      EXPECT_EQ(colunas->labelsPosition(), c.Posicao);
    }
  }
}

}  // namespace
