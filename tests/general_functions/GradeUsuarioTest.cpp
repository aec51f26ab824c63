// A user's stored grid layouts through the general-functions client: a save replaces the row of
// its key (unit and view in upper case), a restore puts its columns back, a key without a row
// changes nothing.
#include <gtest/gtest.h>

#include "controls/DataSource.h"
#include "controls/cxDBGridQel.h"
#include "controls/cxGridDBTableView.h"
#include "platform/data/ClientDataSet.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace grade_usuario_test {

class GradeUsuarioTest : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    view = grade.CreateView("tvNotas");
    for (const char* campo : {"NUMERO", "CLIENTE", "VALOR"}) {
      TcxGridDBColumn* c = view->CreateColumn();
      c->Name = QString("col") + campo;
      c->FieldName = campo;
    }
  }
  QStringList Colunas() const {
    QStringList r;
    for (int i = 0; i < view->ColumnCount(); ++i) {
      TcxGridDBColumn* c = view->Columns(i);
      r << QString("%1:%2:%3").arg(c->FieldName).arg(c->Width).arg(c->Visible ? "v" : "-");
    }
    return r;
  }
  TcxDBGridQel grade;
  TcxGridDBTableView* view = nullptr;
};

TEST_F(GradeUsuarioTest, OLayoutGravadoVoltaParaAVisao) {
  view->Columns(1)->Width = 200;
  view->Columns(2)->Visible = false;
  const QStringList gravado = Colunas();
  funcoes->GravaPadraoGrid(7, "frmNotas", view, 0, "");
  EXPECT_EQ(db->Scalar("select DES_CONFIGURACAO from GER_GRID_USUARIO where USUARIO = 7 and NOME_UNIT = 'FRMNOTAS' and "
                       "NOME_GRID = 'TVNOTAS' and CONTADOR = 0")
                .toString(),
            QString::fromUtf8("CONFIGURAÇÃO PADRÃO"));
  // Upper case changes a to z only: accented letters are stored as given.
  funcoes->GravaPadraoGrid(7, "frmNotas", view, 1, "minha visão");
  EXPECT_EQ(db->Scalar("select DES_CONFIGURACAO from GER_GRID_USUARIO where CONTADOR = 1").toString(),
            QString::fromUtf8("MINHA VISãO"));
  // A second save of the same key replaces its row.
  funcoes->GravaPadraoGrid(7, "FRMNOTAS", view, 0, "");
  EXPECT_EQ(db->Count("GER_GRID_USUARIO"), 2);

  view->Columns(1)->Width = 64;
  view->Columns(2)->Visible = true;
  funcoes->RestauraPadraoGrid(8, "frmNotas", view, 0);  // another user: no row, nothing changes
  EXPECT_NE(Colunas(), gravado);
  funcoes->RestauraPadraoGrid(7, "frmNotas", view, 0);
  EXPECT_EQ(Colunas(), gravado);
}

// A restore gives the view the stored columns: those it lacks are created, those the stored
// layout lacks are removed.
TEST_F(GradeUsuarioTest, ARestauracaoDeixaAsColunasDoLayout) {
  funcoes->GravaPadraoGrid(7, "frmNotas", view, 0, "");
  TcxGridDBColumn* extra = view->CreateColumn();
  extra->Name = "colDESCONTO";
  extra->FieldName = "DESCONTO";
  view->DeleteColumn(view->Columns(1));  // CLIENTE
  ASSERT_EQ(Colunas(), (QStringList{"NUMERO:64:v", "VALOR:64:v", "DESCONTO:64:v"}));
  funcoes->RestauraPadraoGrid(7, "frmNotas", view, 0);
  EXPECT_EQ(Colunas(), (QStringList{"NUMERO:64:v", "CLIENTE:64:v", "VALOR:64:v"}));
  EXPECT_EQ(view->FindColumnByName("colDESCONTO"), nullptr);
  EXPECT_NE(view->FindColumnByName("colCLIENTE"), nullptr);
}

// The unit and the grid are keyed in upper case of a to z only: a name with an accented letter
// finds its layout again under the same spelling, not under the one upper-cased in full.
TEST_F(GradeUsuarioTest, ChaveComAcentoFicaComoEscrita) {
  view->Columns(0)->Width = 150;
  funcoes->GravaPadraoGrid(7, QString::fromUtf8("frmCotação"), view, 0, "");
  EXPECT_EQ(db->Count("GER_GRID_USUARIO", "NOME_UNIT = ?", {QString::fromUtf8("FRMCOTAçãO")}), 1);
  view->Columns(0)->Width = 64;
  funcoes->RestauraPadraoGrid(7, QString::fromUtf8("FRMCOTAÇÃO"), view, 0);
  EXPECT_EQ(view->Columns(0)->Width, 64) << "another key: nothing restored";
  funcoes->RestauraPadraoGrid(7, QString::fromUtf8("FrmCotação"), view, 0);
  EXPECT_EQ(view->Columns(0)->Width, 150);
}

}  // namespace grade_usuario_test
