/*
 * Exercises a column grid over a three-row client dataset: following its source, ordering by
 * title, renaming and freezing columns, ticking the check column, exporting to text and keeping
 * the column layout per user in GER_USUARIO_GRID. DBGridQelDados supplies the records, and
 * DBGridQelBanco adds the database and a window whose object names become part of the layout's
 * key. Mouse and key events go in through the helpers, and results are read from the grid, the
 * dataset, the table or the scripted dialogs. The layout is loaded at the first paint and saved on
 * mouse-up, so tests about other things turn GravarEstado off before they click.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <tuple>

#include "BancoControlesTeste.h"
#include "controls/BuscaDirExp.h"
#include "controls/DBGridQel.h"
#include "controls/DataSetModel.h"
#include "controls/DataSource.h"
#include "controls/ImageList.h"
#include "controls/OrdenaGridPorTitulo.h"
#include "platform/data/ClientDataSet.h"

namespace {

using namespace ControlesTeste;

// The grid's own coordinates of the middle of a title cell (shown column i, from 0).
QPoint Titulo(TDBGridQel& g, int i) {
  QHeaderView* h = g.horizontalHeader();
  // The section position is relative to the header's viewport, so it is mapped to the grid, whose
  // coordinates OrdenaGridPorTitulo takes.
  return h->viewport()->mapTo(&g, QPoint(h->sectionViewportPosition(i) + h->sectionSize(i) / 2, h->height() / 2));
}

// Clicks the middle of a title on the header's own viewport, so no mapping to the grid is needed.
// The section position already includes sideways scrolling, so the column has to be in view.
void ClicaTitulo(TDBGridQel& g, int i, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {}) {
  QHeaderView* h = g.horizontalHeader();
  QTest::mouseClick(h->viewport(), b, m,
                    QPoint(h->sectionViewportPosition(i) + h->sectionSize(i) / 2, h->height() / 2));
  Processa();
}

// Both indexes count from 0 in the model, so linha follows the dataset's present order and not
// CODIGO.
void ClicaCelula(TDBGridQel& g, int linha, int coluna) {
  QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(g.model()->index(linha, coluna)).center());
  Processa();
}

// Records shared by tests with and without the database, which is why it has no test base class.
// The rows carry the edge cases: a name with a semicolon for the export, a VALOR without a value,
// and NOME_ORD keys that put Ana first, Bruno second and Carla last while the records stand as
// Carla, Ana, Bruno.
class DBGridQelDados {
 public:
  DBGridQelDados() {
    cds.FieldDefs().Add("SEL", ftBoolean);
    cds.FieldDefs().Add("CODIGO", ftInteger);
    cds.FieldDefs().Add("NOME", ftString, 40);
    cds.FieldDefs().Add("NOME_ORD", ftString, 40);
    cds.FieldDefs().Add("VALOR", ftFloat);
    cds.CreateDataSet();
    const std::vector<std::tuple<int, QString, QString, QVariant>> linhas{
        {1, "Carla", "3", 10.5}, {2, "Ana; Maria", "1", QVariant()}, {3, "Bruno", "2", 7.0}};
    for (const auto& [codigo, nome, ordem, valor] : linhas) {
      cds.Append();
      cds.FieldByName("SEL")->SetAsBoolean(false);
      cds.FieldByName("CODIGO")->SetAsInteger(codigo);
      cds.FieldByName("NOME")->SetAsString(nome);
      cds.FieldByName("NOME_ORD")->SetAsString(ordem);
      // SetValue takes the QVariant as it is, so the invalid one of the second row leaves the
      // field without a value, which SetAsFloat could not express.
      cds.FieldByName("VALOR")->SetValue(valor);
      cds.Post();
    }
    cds.MergeChangeLog();
    cds.First();
    ds.SetDataSet(&cds);
    QPixmap vazio(12, 12), cheio(12, 12);
    vazio.fill(Qt::white);
    cheio.fill(Qt::black);
    imagens.Add(vazio);
    imagens.Add(cheio);
  }

  TClientDataSet cds;
  TDataSource ds;
  TImageList imagens;
};

// A grid bound to a source shows the dataset that source holds at the time: one given to the
// source later, another one after it, none once the source is gone.
TEST(DBGridQelFonte, TheGridFollowsTheDatasetOfItsSource) {
  DBGridQelDados dados;
  TClientDataSet outro;
  outro.FieldDefs().Add("CODIGO", ftInteger);
  outro.CreateDataSet();
  outro.Append();
  outro.FieldByName("CODIGO")->SetAsInteger(9);
  outro.Post();
  auto fonte = std::make_unique<TDataSource>();
  TDBGridQel g;
  g.AddColumn("CODIGO", QString::fromUtf8("Código"), 50);
  // The source has no dataset yet, so the grid starts with no rows and has to learn of each later
  // SetDataSet through the source.
  g.SetDataSource(fonte.get());
  EXPECT_EQ(g.model()->rowCount(), 0);
  fonte->SetDataSet(&dados.cds);
  EXPECT_EQ(g.DataSet(), &dados.cds);
  EXPECT_EQ(g.model()->rowCount(), 3);
  EXPECT_EQ(g.model()->index(0, 0).data().toString(), "1");
  fonte->SetDataSet(&outro);
  EXPECT_EQ(g.model()->rowCount(), 1);
  EXPECT_EQ(g.model()->index(0, 0).data().toString(), "9");
  // Destroys the source while the grid is still bound to it. The grid has to drop its pointer and
  // its rows, though the dataset outro lives on.
  fonte.reset();
  EXPECT_EQ(g.DataSource(), nullptr);
  EXPECT_EQ(g.model()->rowCount(), 0);
  outro.Append();  // the grid no longer listens to it
  outro.FieldByName("CODIGO")->SetAsInteger(10);
  outro.Post();
  EXPECT_EQ(g.model()->rowCount(), 0);
}

// Runs the grid against the table that stores the layouts, one row per column, told apart by user,
// form name, grid name and field name.
class DBGridQelBanco : public BancoControles, public DBGridQelDados {
 protected:
  // The grid is a child of janela and is destroyed with it, so grade must not be deleted or used
  // after the struct is gone.
  struct TJanela {
    QWidget janela;
    TDBGridQel* grade;
  };
  // Builds a window whose layout is stored under FRMCRM and GRIDCONTATOS, the two object names in
  // upper case. GravarEstado keeps its default here, which saves on mouse-up. The semicolon in one
  // title and the [*] in another feed the checks on saving and export.
  std::unique_ptr<TJanela> Janela(int usuario) {
    auto j = std::make_unique<TJanela>();
    j->janela.setObjectName("frmCRM");
    j->janela.resize(600, 300);
    j->grade = new TDBGridQel(&j->janela);
    j->grade->setObjectName("gridContatos");
    j->grade->resize(600, 300);
    j->grade->SQLConnection = Conexao();
    j->grade->Usuario = usuario;
    j->grade->GridSelecao = true;
    j->grade->ImageListSelecao = &imagens;
    j->grade->AddColumn("SEL", "Sel", 24);
    j->grade->AddColumn("CODIGO", QString::fromUtf8("Código"), 50);
    j->grade->AddColumn("NOME", "Nome;Completo", 120);
    j->grade->AddColumn("VALOR", "Valor [*]", 80);
    j->grade->SetDataSource(&ds);
    return j;
  }
  QStringList Titulos(TDBGridQel& g) {
    QStringList r;
    for (int i = 0; i < g.ColumnCount(); ++i) r << g.Columns(i)->Titulo;
    return r;
  }
  // A complete save of the grid made by Janela gives 4, one row for each column.
  int Linhas(int usuario) { return db->Count("GER_USUARIO_GRID", "USUARIO = ?", {usuario}); }
};

TEST_F(DBGridQelBanco, TheColumnStateIsSavedAtEveryClickAndLoadedAtTheFirstPaintForThatUserOnly) {
  {
    auto j = Janela(1);
    ASSERT_TRUE(Ativa(j->janela));
    j->grade->viewport()->repaint();
    EXPECT_TRUE(j->grade->EstadoGravado());  // loaded (nothing saved yet for the user)
    // Sel, Código, Nome, Valor becomes Sel, Valor, Código, Nome, so the indexes used from here on
    // are the new ones and Columns(2) is Código.
    j->grade->MoveColumn(3, 1);              // Valor next to Sel
    j->grade->Columns(2)->Width = 70;        // Código
    // The count includes the indicator, so 3 freezes two data columns: positions 0 and 1 are
    // stored with FIXO S and position 2 with N.
    j->grade->SetFixedCols(3);
    ClicaCelula(*j->grade, 1, 2);  // the mouse-up saves
  }
  ASSERT_EQ(Linhas(1), 4);
  EXPECT_EQ(db->Scalar("select FIXO from GER_USUARIO_GRID where USUARIO = 1 and POSICAO = 0").toString().trimmed(),
            "S");
  EXPECT_EQ(db->Scalar("select FIXO from GER_USUARIO_GRID where USUARIO = 1 and POSICAO = 1").toString().trimmed(),
            "S");
  EXPECT_EQ(db->Scalar("select FIXO from GER_USUARIO_GRID where USUARIO = 1 and POSICAO = 2").toString().trimmed(),
            "N");
  // The order mark is cut from the title before it is stored, but the blank in front of it stays:
  // "Valor [*]" becomes "Valor ".
  EXPECT_EQ(
      db->Scalar("select TITULO_CAMPO from GER_USUARIO_GRID where USUARIO = 1 and NOME_CAMPO = 'VALOR'").toString(),
      "Valor ");
  EXPECT_EQ(db->Scalar("select NOME_UNIT from GER_USUARIO_GRID where USUARIO = 1 and POSICAO = 0").toString().trimmed(),
            "FRMCRM");
  EXPECT_EQ(db->Scalar("select NOME_GRID from GER_USUARIO_GRID where USUARIO = 1 and POSICAO = 0").toString(),
            "GRIDCONTATOS");

  // A new window with the same names and user has to come up with the saved layout after its first
  // paint. FixedCols is rebuilt from the two S rows plus the indicator, giving 3.
  auto mesmo = Janela(1);
  ASSERT_TRUE(Ativa(mesmo->janela));
  mesmo->grade->viewport()->repaint();
  EXPECT_TRUE(mesmo->grade->EstadoGravado());
  EXPECT_EQ(Titulos(*mesmo->grade), (QStringList{"Sel", "Valor ", QString::fromUtf8("Código"), "Nome;Completo"}));
  EXPECT_EQ(mesmo->grade->Columns(2)->Width, 70);
  EXPECT_EQ(mesmo->grade->FixedCols(), 3);

  // User 2 has no rows, so the design stays as built, including the [*] in the title, and only the
  // indicator is fixed.
  auto outro = Janela(2);
  ASSERT_TRUE(Ativa(outro->janela));
  outro->grade->viewport()->repaint();
  EXPECT_EQ(Titulos(*outro->grade), (QStringList{"Sel", QString::fromUtf8("Código"), "Nome;Completo", "Valor [*]"}));
  EXPECT_EQ(outro->grade->FixedCols(), 1);
}

// The grids all carry the name gridContatos, so the form name alone separates their layouts. It
// has to be the name of the form inside the MDI area, because the top-level window, frmMenu, is
// the same for all of them.
TEST_F(DBGridQelBanco, GridsInDifferentMdiFormsKeepTheirOwnStateAndNeverReadTheMainWindowKey) {
  QMainWindow principal;
  principal.setObjectName("frmMenu");
  auto* area = new QMdiArea(&principal);
  principal.setCentralWidget(area);
  principal.resize(900, 600);
  auto grade = [&](const char* form) {
    auto* f = new QWidget;
    f->setObjectName(form);
    auto* g = new TDBGridQel(f);
    g->setObjectName("gridContatos");
    g->resize(500, 200);
    g->SQLConnection = Conexao();
    g->Usuario = 1;
    g->AddColumn("CODIGO", QString::fromUtf8("Código"), 50);
    g->AddColumn("NOME", "Nome", 120);
    g->AddColumn("VALOR", "Valor", 80);
    g->SetDataSource(&ds);
    // This puts the form inside a sub-window of the area, so its top-level window is now
    // principal, which also destroys it at the end. From here on, looking up the owner by
    // top-level window would give frmMenu.
    area->addSubWindow(f)->resize(520, 240);
    return g;
  };
  TDBGridQel* crm = grade("frmCRM");
  TDBGridQel* pedidos = grade("frmPedidos");
  EXPECT_EQ(crm->NomeDono(), "frmCRM");
  EXPECT_EQ(pedidos->NomeDono(), "frmPedidos");

  // The two grids get different changes, VALOR moved to the front in one and a width of 77 in the
  // other, so a mix-up of their keys would show when the layouts are read back.
  crm->MoveColumn(2, 0);
  ASSERT_TRUE(crm->GravaEstado());
  pedidos->Columns(0)->Width = 77;
  ASSERT_TRUE(pedidos->GravaEstado());
  EXPECT_EQ(db->Count("GER_USUARIO_GRID", "NOME_UNIT = 'FRMCRM'"), 3);
  EXPECT_EQ(db->Count("GER_USUARIO_GRID", "NOME_UNIT = 'FRMPEDIDOS'"), 3);
  EXPECT_EQ(db->Count("GER_USUARIO_GRID", "NOME_UNIT = 'FRMMENU'"), 0);

  // Each form's grid reads its own state back.
  TDBGridQel* crm2 = grade("frmCRM");
  crm2->LeEstado();
  EXPECT_EQ(crm2->Columns(0)->FieldName, "VALOR");
  TDBGridQel* pedidos2 = grade("frmPedidos");
  pedidos2->LeEstado();
  EXPECT_EQ(pedidos2->Columns(0)->FieldName, "CODIGO");
  EXPECT_EQ(pedidos2->Columns(0)->Width, 77);

  // A state stored under the main window's name belongs to no form: a form without a state of
  // its own keeps its design.
  db->Exec(
      "insert into GER_USUARIO_GRID (USUARIO, NOME_UNIT, NOME_GRID, NOME_CAMPO, POSICAO, LARGURA, FIXO, "
      "TITULO_CAMPO) values (1, 'FRMMENU', 'GRIDCONTATOS', 'NOME', 0, 140, 'S', 'Nome antigo')");
  TDBGridQel* outro = grade("frmOutro");
  outro->LeEstado();
  // True although no row was found for frmOutro: it tells that the load has run, not that a layout
  // exists.
  EXPECT_TRUE(outro->EstadoGravado());
  EXPECT_EQ(outro->Columns(0)->FieldName, "CODIGO");
  EXPECT_EQ(outro->ColumnByFieldName("NOME")->Width, 120);
  EXPECT_EQ(outro->ColumnByFieldName("NOME")->Titulo, "Nome");
  EXPECT_EQ(outro->FixedCols(), 1);
  TDBGridQel* crm3 = grade("frmCRM");
  crm3->LeEstado();
  EXPECT_EQ(crm3->Columns(0)->FieldName, "VALOR");
}

// A save has to replace the rows of a layout as a whole. When one column is refused, the changes
// to the others must be undone as well.
TEST_F(DBGridQelBanco, AFailedSaveKeepsTheSavedStateWhole) {
  auto j = Janela(1);
  j->grade->NomeFormPai = "frmCRM";
  ASSERT_TRUE(j->grade->GravaEstado());
  ASSERT_EQ(Linhas(1), 4);
  // The trigger refuses only VALOR at width 99 and lets CODIGO at 55 through, so part of the save
  // can succeed before it fails.
  db->Exec("CREATE EXCEPTION E_TESTE_ESTADO 'gravação recusada'");
  db->Exec(
      "CREATE TRIGGER T_TESTE_ESTADO FOR GER_USUARIO_GRID BEFORE INSERT AS BEGIN "
      "IF (NEW.NOME_CAMPO = 'VALOR' AND NEW.LARGURA = 99) THEN EXCEPTION E_TESTE_ESTADO; END");
  j->grade->Columns(1)->Width = 55;
  j->grade->ColumnByFieldName("VALOR")->Width = 99;  // refused by the database
  // The failure is reported by the return value alone. CODIGO still at 50, and not 55, shows that
  // an accepted change was rolled back, and the transaction has to be closed for later work on the
  // same connection.
  EXPECT_FALSE(j->grade->GravaEstado());
  EXPECT_EQ(Linhas(1), 4);
  EXPECT_EQ(db->Scalar("select LARGURA from GER_USUARIO_GRID where USUARIO = 1 and NOME_CAMPO = 'CODIGO'").toInt(), 50);
  EXPECT_EQ(db->Scalar("select LARGURA from GER_USUARIO_GRID where USUARIO = 1 and NOME_CAMPO = 'VALOR'").toInt(), 80);
  EXPECT_FALSE(Conexao()->InTransaction());
  EXPECT_EQ(dialogos->CallCount(), 0);  // no message
}

TEST_F(DBGridQelBanco, LoadingIgnoresPositionsOutsideTheGridAndShiftRForgets) {
  // Two stored rows with unusual values: a position of 12 in a grid of four columns, and a title
  // made of one blank. Each value is judged by itself, so NOME still takes its stored title and
  // width although its position is passed over.
  db->Exec(
      "insert into GER_USUARIO_GRID (USUARIO, NOME_UNIT, NOME_GRID, NOME_CAMPO, POSICAO, LARGURA, FIXO, TITULO_CAMPO) "
      "values (1, 'FRMCRM', 'GRIDCONTATOS', 'NOME', 12, 200, 'N', 'Cliente')");
  db->Exec(
      "insert into GER_USUARIO_GRID (USUARIO, NOME_UNIT, NOME_GRID, NOME_CAMPO, POSICAO, LARGURA, FIXO, TITULO_CAMPO) "
      "values (1, 'FRMCRM', 'GRIDCONTATOS', 'CODIGO', 1, 40, 'N', ' ')");
  auto j = Janela(1);
  ASSERT_TRUE(Ativa(j->janela));
  j->grade->viewport()->repaint();
  TColumn* nome = j->grade->ColumnByFieldName("NOME");
  EXPECT_EQ(nome->Titulo, "Cliente");
  EXPECT_EQ(nome->Width, 200);
  EXPECT_EQ(j->grade->Columns(2), nome);                                                  // position 12 ignored
  EXPECT_EQ(j->grade->ColumnByFieldName("CODIGO")->Titulo, QString::fromUtf8("Código"));  // blank title kept
  EXPECT_EQ(j->grade->FixedCols(), 1);

  j->grade->GravarEstado = false;  // so the key presses below save nothing
  j->grade->setFocus();
  // Shift+R deletes the user's stored rows only, so the columns on screen keep the layout already
  // loaded.
  Tecla(j->grade, Qt::Key_R, Qt::ShiftModifier);
  EXPECT_EQ(Linhas(1), 0);
  EXPECT_EQ(nome->Titulo, "Cliente");  // the grid itself is not changed
}

TEST_F(DBGridQelBanco, TitleClicksOrderTheClientDataSet) {
  auto j = Janela(1);
  j->grade->GravarEstado = false;
  // The columns are rebuilt with VALOR at index 2 and NOME at 3, and with no [*] in the titles, so
  // a mark seen later comes from a click.
  j->grade->ClearColumns();
  j->grade->AddColumn("SEL", "Sel", 24);
  j->grade->AddColumn("CODIGO", "Código", 50);
  j->grade->AddColumn("VALOR", "Valor", 80);
  j->grade->AddColumn("NOME", "Nome", 120);
  ASSERT_TRUE(Ativa(j->janela));
  // A click orders the dataset by the column's field and appends [*] to its title. Only one title
  // carries the mark, so the next ordering removes it here.
  ClicaTitulo(*j->grade, 2);  // Valor
  EXPECT_EQ(cds.IndexFieldNames(), "VALOR");
  EXPECT_EQ(j->grade->Columns(2)->Titulo, "Valor[*]");
  // A field named like the column's with _ORD at the end takes its place as the key. Key 1 belongs
  // to "Ana; Maria", which therefore becomes row 0.
  ClicaTitulo(*j->grade, 3);  // Nome has a NOME_ORD field
  EXPECT_EQ(cds.IndexFieldNames(), "NOME_ORD");
  EXPECT_EQ(j->grade->Columns(2)->Titulo, "Valor");
  EXPECT_EQ(j->grade->Columns(3)->Titulo, "Nome[*]");
  EXPECT_EQ(j->grade->Model()->Texto(0, "NOME"), "Ana; Maria");
  ClicaTitulo(*j->grade, 0);  // SEL never orders
  EXPECT_EQ(cds.IndexFieldNames(), "NOME_ORD");
  // The fixed fields go in front of the clicked one, so a click on Valor gives CODIGO;VALOR.
  j->grade->CamposOrdenacaoFixa = "CODIGO";
  ClicaTitulo(*j->grade, 2);
  EXPECT_EQ(cds.IndexFieldNames(), "CODIGO;VALOR");
  // With Ordenar off the click on Código changes nothing, and the earlier index stays.
  j->grade->Ordenar = false;
  ClicaTitulo(*j->grade, 1);
  EXPECT_EQ(cds.IndexFieldNames(), "CODIGO;VALOR");
}

// A plain right click asks for a new title and offers the present one as the starting value. With
// Ctrl it freezes the columns up to the clicked one instead, without a dialog.
TEST_F(DBGridQelBanco, RightClicksRenameTitlesAndFreezeColumns) {
  auto j = Janela(1);
  j->grade->GravarEstado = false;
  ASSERT_TRUE(Ativa(j->janela));
  // The answer is queued before the click, since the input dialog is answered while the click is
  // still being handled.
  dialogos->PushInput("Cliente");
  ClicaTitulo(*j->grade, 2, Qt::RightButton);
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Kind, TDialogCall::dkInput);
  EXPECT_EQ(dialogos->LastCall().Caption, QString::fromUtf8("Rótulo da Coluna"));
  EXPECT_EQ(dialogos->LastCall().Text, QString::fromUtf8("Informe o Rótulo da Coluna"));
  EXPECT_EQ(dialogos->LastCall().Value, "Nome;Completo");
  EXPECT_EQ(j->grade->Columns(2)->Titulo, "Cliente");
  EXPECT_EQ(j->grade->model()->headerData(2, Qt::Horizontal).toString(), "Cliente");
  dialogos->PushInputCancel();
  ClicaTitulo(*j->grade, 2, Qt::RightButton);
  EXPECT_EQ(j->grade->Columns(2)->Titulo, "Cliente");

  // Title index 1 gives 3: columns 0 and 1 plus the indicator. The call count stays at the two
  // earlier inputs.
  ClicaTitulo(*j->grade, 1, Qt::RightButton, Qt::ControlModifier);
  EXPECT_EQ(j->grade->FixedCols(), 3);
  EXPECT_EQ(dialogos->CallCount(), 2);
}

// The frozen columns (FixedCols less the indicator) stay at the left with their titles while the
// grid scrolls sideways, which it then does by whole columns; they are frozen as soon as the
// Ctrl+right-click or the loaded state sets FixedCols.
TEST_F(DBGridQelBanco, FrozenColumnsStayInPlaceWithTheirTitlesWhileTheGridScrollsSideways) {
  // Holds the checks shared by both ways of freezing, with quando naming the way in a failure
  // message. An ASSERT in here leaves only the lambda, and the test goes on after the call.
  auto confere = [&](TDBGridQel& g, const char* quando) {
    QHeaderView* h = g.horizontalHeader();
    QScrollBar* barra = g.horizontalScrollBar();
    ASSERT_EQ(g.FixedCols(), 3) << quando;
    barra->triggerAction(QAbstractSlider::SliderToMaximum);
    Processa();
    EXPECT_GT(barra->value(), 0) << quando;
    // Sel and Código where they were, the title row showing their titles over them.
    const int sel = h->sectionSize(0);
    // With widths of 24 and 50 the frozen part ends at 74, so fixas + 10 always falls in the first
    // column that scrolls: Valor at the far right, Nome at the start.
    const int fixas = sel + h->sectionSize(1);
    EXPECT_EQ(h->sectionViewportPosition(0), 0) << quando;
    EXPECT_EQ(h->sectionViewportPosition(1), sel) << quando;
    EXPECT_EQ(h->logicalIndexAt(sel + 5), 1) << quando;
    EXPECT_EQ(g.model()->headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("Código")) << quando;
    EXPECT_EQ(g.columnAt(sel + 5), 1) << quando;
    // Nome scrolled out of view, Valor right after the frozen columns, title and cells alike.
    EXPECT_EQ(g.columnAt(fixas + 10), 3) << quando;
    EXPECT_EQ(h->logicalIndexAt(fixas + 10), 3) << quando;
    EXPECT_EQ(h->sectionViewportPosition(3), fixas) << quando;
    // A click on a title in view orders by that column; one on a frozen cell still checks it.
    ClicaTitulo(g, 3);
    EXPECT_EQ(cds.IndexFieldNames(), "VALOR") << quando;
    EXPECT_EQ(g.horizontalHeader()->sectionViewportPosition(0), 0) << quando;
    ClicaCelula(g, 0, 0);
    EXPECT_TRUE(g.Model()->Valor(0, "SEL").toBool()) << quando;
    // The second click unticks the row again, so the next run of confere finds SEL false and its
    // first click ticks it.
    ClicaCelula(g, 0, 0);
    // Back to the start: every column in its place.
    barra->triggerAction(QAbstractSlider::SliderToMinimum);
    Processa();
    EXPECT_EQ(h->sectionViewportPosition(2), fixas) << quando;
    EXPECT_EQ(g.columnAt(fixas + 10), 2) << quando;
  };
  {
    auto j = Janela(1);
    j->grade->GravarEstado = false;
    // The columns need 24 + 50 + 120 + 80 = 274 pixels, more than the 220 given here, so there is
    // something to scroll.
    j->janela.resize(220, 200);
    j->grade->resize(220, 200);
    ASSERT_TRUE(Ativa(j->janela));
    ClicaTitulo(*j->grade, 1, Qt::RightButton, Qt::ControlModifier);  // Código
    confere(*j->grade, "click");
    // Clears the order left by confere, so that the second run sees VALOR only because of its own
    // title click.
    cds.SetIndexFieldNames("");
    // A column out of view is saved with its own width.
    j->grade->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    Processa();
    // Saving was off during the clicks, so the rows checked below come from the explicit
    // GravaEstado call.
    j->grade->GravarEstado = true;
    ASSERT_TRUE(j->grade->GravaEstado());
    EXPECT_EQ(db->Scalar("select LARGURA from GER_USUARIO_GRID where NOME_CAMPO = 'NOME'").toInt(), 120);
    EXPECT_EQ(db->Scalar("select FIXO from GER_USUARIO_GRID where NOME_CAMPO = 'CODIGO'").toString().trimmed(), "S");
    // Empties the table, leaving the rows inserted next as the only layout the second grid can
    // load.
    db->Exec("delete from GER_USUARIO_GRID");
  }
  // The same order and widths as the design, with S on the first two columns, which the load has
  // to turn into FixedCols 3. The titles are stored empty, so the design's titles stay, and
  // confere still finds Código.
  for (const auto& [posicao, campo, largura, fixo] :
       {std::tuple{0, "SEL", 24, "S"}, std::tuple{1, "CODIGO", 50, "S"}, std::tuple{2, "NOME", 120, "N"},
        std::tuple{3, "VALOR", 80, "N"}})
    db->Exec(
        "insert into GER_USUARIO_GRID (USUARIO, NOME_UNIT, NOME_GRID, NOME_CAMPO, POSICAO, LARGURA, FIXO, "
        "TITULO_CAMPO) values (1, 'FRMCRM', 'GRIDCONTATOS', ?, ?, ?, ?, '')",
        {QString(campo), posicao, largura, QString(fixo)});
  auto j = Janela(1);
  j->janela.resize(220, 200);
  j->grade->resize(220, 200);
  ASSERT_TRUE(Ativa(j->janela));
  Processa();
  // Confirms that the first paint has loaded the layout before confere relies on it; otherwise the
  // fixed columns would be missing for another reason.
  ASSERT_TRUE(j->grade->EstadoGravado());
  j->grade->GravarEstado = false;
  confere(*j->grade, "loaded state");
}

TEST_F(DBGridQelBanco, TheCheckColumnIsToggledByAClickAndByMarcarTodos) {
  auto j = Janela(1);
  j->grade->GravarEstado = false;
  ASSERT_TRUE(Ativa(j->janela));
  TDataSetModel* m = j->grade->Model();
  EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "");  // the check column has no title
  EXPECT_EQ(m->data(m->index(0, 0)).toString(), "");
  // Row 1 holds CODIGO 2. The click makes that record current, flips SEL and posts at once, so the
  // dataset is back in dsBrowse with nothing pending.
  ClicaCelula(*j->grade, 1, 0);
  EXPECT_EQ(cds.State(), dsBrowse);
  EXPECT_TRUE(cds.FieldByName("SEL")->AsBoolean());
  EXPECT_EQ(cds.FieldByName("CODIGO")->AsInteger(), 2);
  ClicaCelula(*j->grade, 1, 0);
  EXPECT_FALSE(cds.FieldByName("SEL")->AsBoolean());
  ClicaCelula(*j->grade, 2, 1);  // another column does not toggle
  EXPECT_FALSE(cds.FieldByName("SEL")->AsBoolean());

  // Marking goes through all the records but has to end on the one that was current, here record 3
  // from the last click.
  j->grade->MarcarTodos();
  EXPECT_EQ(cds.RecNo(), 3);
  for (int l = 0; l < 3; ++l) EXPECT_TRUE(m->Valor(l, "SEL").toBool());
  j->grade->DesMarcarTodos();
  for (int l = 0; l < 3; ++l) EXPECT_FALSE(m->Valor(l, "SEL").toBool());
}

// The semicolon is the separator, so it is taken out of titles and values: "Nome;Completo" becomes
// NomeCompleto and "Ana; Maria" becomes Ana Maria. A ticked SEL is written as X, while an unticked
// one and a missing VALOR give an empty column. Unlike a save, the export leaves the [*] in the
// title.
TEST_F(DBGridQelBanco, ShiftEExportsEveryRowAsSemicolonSeparatedText) {
  QTemporaryDir pasta;
  const QString arquivo = pasta.filePath("contatos.csv");
  auto j = Janela(1);
  j->grade->GravarEstado = false;
  ASSERT_TRUE(Ativa(j->janela));
  ClicaCelula(*j->grade, 0, 0);  // Carla checked
  // Parks the dataset on the middle record, so that the RecNo check further down shows whether the
  // export put the position back.
  cds.SetRecNo(2);
  // Registered before Shift+E, because the chooser is filled in and confirmed while that key press
  // is still being handled.
  AoAbrir<TBuscaDirExp>([&](TBuscaDirExp* d) {
    EXPECT_TRUE(d->bPbForcarCSV);
    d->edtArquivo->setText(arquivo);
    QTest::mouseClick(d->btnOk, Qt::LeftButton);
  });
  j->grade->setFocus();
  Tecla(j->grade, Qt::Key_E, Qt::ShiftModifier);
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  QStringDecoder ansi("windows-1252");
  EXPECT_EQ(QString(ansi.decode(bytes)), QString::fromUtf8("Sel;Código;NomeCompleto;Valor [*]\r\n"
                                                           "X;1;Carla;10,5\r\n"
                                                           ";2;Ana Maria;\r\n"
                                                           ";3;Bruno;7\r\n"));
  // In windows-1252 the ó is the single byte F3, whereas UTF-8 would write C3 B3. The literal is
  // split because d is a hexadecimal digit and would otherwise be read as part of the escape.
  EXPECT_TRUE(
      bytes.contains("C\xF3"
                     "digo"));  // written in the ANSI code page
  EXPECT_EQ(cds.RecNo(), 2);
  EXPECT_EQ(dialogos->LastCall().Type, mtInformation);
  EXPECT_EQ(dialogos->LastCall().Text, "Arquivo Texto [" + arquivo + "] gerado.");

  // OK with no file name: the field is required.
  AoAbrir<TBuscaDirExp>([&](TBuscaDirExp* d) { QTest::mouseClick(d->btnOk, Qt::LeftButton); });
  Tecla(j->grade, Qt::Key_E, Qt::ShiftModifier);
  EXPECT_EQ(dialogos->LastCall().Type, mtWarning);
  EXPECT_EQ(dialogos->LastCall().Text,
            QString::fromUtf8("Campo requerido não informado: [Diretorio/Nome do arquivo de exportação]"));

  // A file that cannot be written.
  AoAbrir<TBuscaDirExp>([&](TBuscaDirExp* d) {
    // The folders nao/existe were never created under the temporary one, so the file cannot be
    // opened for writing.
    d->edtArquivo->setText(pasta.filePath("nao/existe/contatos.csv"));
    QTest::mouseClick(d->btnOk, Qt::LeftButton);
  });
  // Idioma selects the language of the message: 2 gives Spanish, while the default used so far
  // gave Portuguese.
  j->grade->Idioma = 2;
  Tecla(j->grade, Qt::Key_E, Qt::ShiftModifier);
  EXPECT_EQ(dialogos->LastCall().Type, mtError);
  EXPECT_EQ(dialogos->LastCall().Text, QString::fromUtf8("¡No fue posible generar el archivo de exportación!"));

  // Cancel: nothing more happens.
  const int chamadas = dialogos->CallCount();
  AoAbrir<TBuscaDirExp>([&](TBuscaDirExp* d) { QTest::mouseClick(d->btnCancelar, Qt::LeftButton); });
  Tecla(j->grade, Qt::Key_E, Qt::ShiftModifier);
  EXPECT_EQ(dialogos->CallCount(), chamadas);
}

// An empty dataset still asks for the file and writes the title line; a closed one reports the
// failure and leaves no file.
TEST_F(DBGridQelBanco, ShiftEOnAnEmptyOrAClosedDataset) {
  QTemporaryDir pasta;
  auto j = Janela(1);
  j->grade->GravarEstado = false;
  ASSERT_TRUE(Ativa(j->janela));
  j->grade->setFocus();
  // Both are raised inside the chooser's handler: one for each chooser opened, the other only when
  // the wait cursor was set at that moment.
  int escolhas = 0;
  int comAmpulheta = 0;
  // Shift+E, the file chosen being arquivo (none: the chooser cancelled).
  auto exporta = [&](const QString& arquivo) {
    AoAbrir<TBuscaDirExp>([&](TBuscaDirExp* d) {
      ++escolhas;
      const QCursor* c = QGuiApplication::overrideCursor();
      if (c && c->shape() == Qt::WaitCursor) ++comAmpulheta;
      // Tests for null and not for empty: only a default QString stands for cancelling, while an
      // empty but non-null name would be entered and confirmed.
      if (arquivo.isNull()) {
        d->reject();
        return;
      }
      d->edtArquivo->setText(arquivo);
      QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    Tecla(j->grade, Qt::Key_E, Qt::ShiftModifier);
    // The hourglass is given back whatever the end.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  };
  // The dataset stays open with its fields and no records, unlike after the Close further down, so
  // the export succeeds and writes the titles alone.
  cds.EmptyDataSet();
  const QString vazio = pasta.filePath("vazio.csv");
  exporta(vazio);
  EXPECT_EQ(escolhas, 1);
  QFile f(vazio);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString(QStringDecoder("windows-1252").decode(f.readAll())),
            QString::fromUtf8("Sel;Código;NomeCompleto;Valor [*]\r\n"));
  EXPECT_EQ(dialogos->LastCall().Type, mtInformation);
  EXPECT_EQ(dialogos->LastCall().Text, "Arquivo Texto [" + vazio + "] gerado.");

  cds.Close();
  const QString fechado = pasta.filePath("fechado.csv");
  exporta(fechado);
  // The count rises for the closed dataset too: the chooser comes first, and the failure is
  // reported only after a file was chosen.
  EXPECT_EQ(escolhas, 2);
  EXPECT_EQ(dialogos->LastCall().Type, mtError);
  EXPECT_EQ(dialogos->LastCall().Text, QString::fromUtf8("Não foi possível gerar o arquivo de exportação!"));
  EXPECT_FALSE(QFile::exists(fechado));
  EXPECT_TRUE(j->grade->isVisible());

  // A cancelled chooser: nothing more.
  const int caixas = dialogos->CallCount();
  exporta(QString());
  EXPECT_EQ(escolhas, 3);
  EXPECT_EQ(dialogos->CallCount(), caixas);
  // The chooser was shown under the hourglass every time.
  EXPECT_EQ(comAmpulheta, 3);
}

// Needs the records but no database, since OrdenaGridPorTitulo is called directly with a grid and
// a point.
class OrdenaGridPorTituloTeste : public ::testing::Test, public DBGridQelDados {};

TEST_F(OrdenaGridPorTituloTeste, OrdersByTheClickedTitleAndMarksIt) {
  QWidget janela;
  janela.resize(500, 200);
  auto* g = new TDBGridQel(&janela);
  g->resize(500, 200);
  g->GravarEstado = false;
  // The design title already holds a mark. Ordering by another column removes it but keeps the
  // blank before it, hence "Código " below.
  g->AddColumn("CODIGO", "Código [*]", 50);
  g->AddColumn("NOME", "Nome", 100);
  g->AddColumn("VALOR", "Valor", 60);
  g->SetDataSource(&ds);
  ASSERT_TRUE(Ativa(janela));
  const QPoint valor = Titulo(*g, 2);
  OrdenaGridPorTitulo(*g, valor.x(), valor.y());
  EXPECT_EQ(cds.IndexFieldNames(), "VALOR");
  EXPECT_EQ(g->Columns(0)->Titulo, QString::fromUtf8("Código "));
  EXPECT_EQ(g->Columns(2)->Titulo, "Valor[*]");
  const QPoint nome = Titulo(*g, 1);
  OrdenaGridPorTitulo(*g, nome.x(), nome.y());
  EXPECT_EQ(cds.IndexFieldNames(), "NOME_ORD");
  // A click below the titles changes nothing.
  const QPoint celula = g->viewport()->mapTo(g, g->visualRect(g->model()->index(0, 2)).center());
  OrdenaGridPorTitulo(*g, celula.x(), celula.y());
  EXPECT_EQ(cds.IndexFieldNames(), "NOME_ORD");
  EXPECT_EQ(g->Columns(1)->Titulo, "Nome[*]");
}

// When the dataset has a _ORDEMLINHA field, it goes in front of the clicked field, so Nome gives
// _ORDEMLINHA;NOME. A calculated field does not become a key, and a click on its title leaves the
// index as it was.
TEST(OrdenaGridPorTituloLinha, UsesTheLineOrderFieldAndSkipsCalculatedFields) {
  TClientDataSet cds;
  cds.FieldDefs().Add("_ORDEMLINHA", ftInteger);
  cds.FieldDefs().Add("NOME", ftString, 20);
  cds.CreateCalcField("CALCULADO", ftString, 20);
  cds.CreateDataSet();
  TDataSource ds;
  ds.SetDataSet(&cds);
  QWidget janela;
  janela.resize(400, 200);
  auto* g = new TDBGridQel(&janela);
  g->resize(400, 200);
  g->GravarEstado = false;
  g->AddColumn("NOME", "Nome", 100);
  g->AddColumn("CALCULADO", "Calculado", 100);
  g->SetDataSource(&ds);
  ASSERT_TRUE(Ativa(janela));
  QPoint p = Titulo(*g, 0);
  OrdenaGridPorTitulo(*g, p.x(), p.y());
  EXPECT_EQ(cds.IndexFieldNames(), "_ORDEMLINHA;NOME");
  p = Titulo(*g, 1);
  OrdenaGridPorTitulo(*g, p.x(), p.y());
  EXPECT_EQ(cds.IndexFieldNames(), "_ORDEMLINHA;NOME");
  // After the click on the calculated column neither title carries the mark, although the index
  // still ends in NOME.
  EXPECT_EQ(g->Columns(1)->Titulo, "Calculado");
  EXPECT_EQ(g->Columns(0)->Titulo, "Nome");
}

}  // namespace
