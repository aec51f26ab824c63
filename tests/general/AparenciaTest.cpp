// The per-user look: the skin chosen in GER_USUARIO.SKIN and the saved column layout of data
// grids in GER_USUARIO_GRID, on a real database.
#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include "controls/DBGridQel.h"
#include "tests/general/GeralClienteTeste.h"

class AparenciaTest : public GeralClienteTeste {
 protected:
  void SetUp() override {
    GeralClienteTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    estiloInicial = QApplication::style()->name();
    db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, NOME) values (7, 'DEMO', 'Demo')");
    grade = std::make_unique<TDBGridQel>();
    grade->setObjectName("grdItens");
    grade->AddColumn("EMPRESA", "Empresa", 40);
    grade->AddColumn("REVENDA", "Revenda", 50);
    grade->AddColumn("ITEM", "Item", 60);
    grade->AddColumn("DESCRICAO", "Descrição", 200);
    grade->GravarEstado = false;  // only the module's calls touch the table here
  }
  void TearDown() override {
    grade.reset();
    if (!estiloInicial.isEmpty() && QApplication::style()->name() != estiloInicial)
      QApplication::setStyle(QStyleFactory::create(estiloInicial));
    GeralClienteTeste::TearDown();
  }
  int Linhas() { return db->Scalar("select count(*) from GER_USUARIO_GRID where USUARIO = 7").toInt(); }
  QString Campo(int i) { return grade->Columns(i)->FieldName; }

  QString estiloInicial;
  std::unique_ptr<TDBGridQel> grade;
};

TEST_F(AparenciaTest, SkinDoUsuarioPadraoEDesconhecido) {
  const QStringList estilos = QStyleFactory::keys();
  ASSERT_FALSE(estilos.isEmpty());
  // Empty column: the program's own look.
  geral->VerificaSkin();
  EXPECT_FALSE(geral->SkinsAtivos());
  EXPECT_TRUE(geral->NomeSkin().isEmpty());
  ASSERT_FALSE(geral->RetornaListaSkins()->isEmpty());
  EXPECT_EQ(geral->RetornaListaSkins()->first(), estilos.first() + "=" + estilos.first());

  // The user's skin is applied by name.
  db->Exec("update GER_USUARIO set SKIN = ? where USUARIO = 7", {estilos.last()});
  geral->VerificaSkin();
  EXPECT_TRUE(geral->SkinsAtivos());
  EXPECT_EQ(geral->NomeSkin(), "UserSkin");
  EXPECT_EQ(geral->SkinCarregado(), estilos.last());
  EXPECT_EQ(QApplication::style()->name().toLower(), estilos.last().toLower());

  // "Padrão" turns skins off even while a user skin is active, and puts the first look back.
  geral->TrocaSkin("Padrão");
  EXPECT_FALSE(geral->SkinsAtivos());
  EXPECT_TRUE(geral->NomeSkin().isEmpty());
  EXPECT_EQ(QApplication::style()->name(), estiloInicial);

  // A stored name the list does not have: skins on, nothing loaded.
  db->Exec("update GER_USUARIO set SKIN = 'Inexistente' where USUARIO = 7");
  geral->VerificaSkin();
  EXPECT_TRUE(geral->SkinsAtivos());
  EXPECT_EQ(geral->NomeSkin(), "UserSkin");
  EXPECT_TRUE(geral->SkinCarregado().isEmpty());
  EXPECT_EQ(dialogos->CallCount(), 0);
  // A matching name is exact: another case is not the same skin.
  geral->TrocaSkin(estilos.last().toUpper() == estilos.last() ? estilos.last().toLower() : estilos.last().toUpper());
  EXPECT_TRUE(geral->SkinCarregado().isEmpty());
}

TEST_F(AparenciaTest, ColunasFixasTituloEPosicaoIdaEVolta) {
  grade->SetFixedCols(3);  // the indicator and two columns
  grade->Columns(1)->Titulo = "Revenda [*]";
  grade->Columns(3)->Width = 321;
  geral->SalvaGrid("frmTeste", *grade);
  ASSERT_EQ(Linhas(), 4);
  QString fixos;
  for (int i = 0; i < 4; ++i)
    fixos += db->Scalar("select FIXO from GER_USUARIO_GRID where NOME_UNIT = 'FRMTESTE' and NOME_GRID = 'GRDITENS' "
                        "and POSICAO = ?",
                        {i})
                 .toString();
  EXPECT_EQ(fixos, "SSNN");
  EXPECT_EQ(db->Scalar("select TITULO_CAMPO from GER_USUARIO_GRID where NOME_CAMPO = 'REVENDA'").toString(), "Revenda ");

  // Back in a fresh grid in another order.
  TDBGridQel outra;
  outra.setObjectName("GRDITENS");
  outra.GravarEstado = false;
  outra.AddColumn("DESCRICAO", "Descrição", 10);
  outra.AddColumn("ITEM", "Item", 10);
  outra.AddColumn("REVENDA", "Rev", 10);
  outra.AddColumn("EMPRESA", "Emp", 10);
  geral->LeGrid("FrmTeste", outra);
  EXPECT_EQ(outra.FixedCols(), 3);
  ASSERT_EQ(outra.ColumnCount(), 4);
  EXPECT_EQ(outra.Columns(0)->FieldName, "EMPRESA");
  EXPECT_EQ(outra.Columns(1)->FieldName, "REVENDA");
  EXPECT_EQ(outra.Columns(1)->Titulo, "Revenda ");
  EXPECT_EQ(outra.Columns(3)->FieldName, "DESCRICAO");
  EXPECT_EQ(outra.Columns(3)->Width, 321);

  // Removing the layout deletes this grid's rows only.
  db->Exec("insert into GER_USUARIO_GRID (USUARIO, NOME_UNIT, NOME_GRID, NOME_CAMPO, POSICAO, LARGURA, FIXO) "
           "values (7, 'FRMTESTE', 'OUTRAGRADE', 'ITEM', 0, 10, 'N')");
  geral->RemoveGrid("frmteste", *grade);
  EXPECT_EQ(Linhas(), 1);
}

TEST_F(AparenciaTest, LinhasDaUnidadeFicamAteGravarOuOutraUnidade) {
  db->Exec("insert into GER_USUARIO_GRID (USUARIO, NOME_UNIT, NOME_GRID, NOME_CAMPO, POSICAO, LARGURA, FIXO, "
           "TITULO_CAMPO) values (7, 'FRMA', 'GRDITENS', 'ITEM', 0, 99, 'N', ' ')");
  geral->LeGrid("frmA", *grade);
  EXPECT_EQ(Campo(0), "ITEM");
  EXPECT_EQ(grade->Columns(0)->Width, 99);
  EXPECT_EQ(grade->Columns(0)->Titulo, "Item");  // a blank title keeps the column's own
  EXPECT_EQ(grade->FixedCols(), 1);              // no fixed row: the grid keeps its count
  // Rows changed behind the module are not seen while the unit's rows are held ...
  db->Exec("update GER_USUARIO_GRID set LARGURA = 77");
  geral->LeGrid("FRMA", *grade);
  EXPECT_EQ(grade->Columns(0)->Width, 99);
  // ... and are read again for another unit and after a save.
  geral->LeGrid("frmB", *grade);
  geral->LeGrid("frmA", *grade);
  EXPECT_EQ(grade->Columns(0)->Width, 77);
}

// Saved positions at or beyond the column count leave the column where it is; the demand
// columns of GRIDDEMANDA keep their titles.
struct CasoPosicao {
  const char* grade;
  const char* campo;
  int posicao;
  const char* titulo;
  int indiceEsperado;
  const char* tituloEsperado;
};

class AparenciaPosicaoTest : public AparenciaTest, public ::testing::WithParamInterface<CasoPosicao> {};

TEST_P(AparenciaPosicaoTest, Caso) {
  const CasoPosicao c = GetParam();
  TDBGridQel g;
  g.setObjectName(c.grade);
  g.GravarEstado = false;
  g.AddColumn("EMPRESA", "Empresa");
  g.AddColumn("DEMANDA_1", "Jan");
  g.AddColumn("ITEM", "Item");
  db->Exec("insert into GER_USUARIO_GRID (USUARIO, NOME_UNIT, NOME_GRID, NOME_CAMPO, POSICAO, LARGURA, FIXO, "
           "TITULO_CAMPO) values (7, 'FRMP', ?, ?, ?, 50, 'N', ?)",
           {QString(c.grade).toUpper(), c.campo, c.posicao, c.titulo});
  geral->LeGrid("frmP", g);
  TColumn* col = g.ColumnByFieldName(c.campo);
  ASSERT_NE(col, nullptr);
  int indice = -1;
  for (int i = 0; i < g.ColumnCount(); ++i)
    if (g.Columns(i) == col) indice = i;
  EXPECT_EQ(indice, c.indiceEsperado);
  EXPECT_EQ(col->Titulo, c.tituloEsperado);
}

INSTANTIATE_TEST_SUITE_P(Casos, AparenciaPosicaoTest,
                         ::testing::Values(CasoPosicao{"grdA", "ITEM", 0, "Peça", 0, "Peça"},
                                           CasoPosicao{"grdA", "ITEM", 3, "Peça", 2, "Peça"},  // = count
                                           CasoPosicao{"grdA", "EMPRESA", 9, "", 0, "Empresa"},
                                           CasoPosicao{"gridDemanda", "DEMANDA_1", 1, "Fev", 1, "Jan"},
                                           CasoPosicao{"grdA", "DEMANDA_1", 1, "Fev", 1, "Fev"}));
