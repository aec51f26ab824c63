// The ";" text export of a report: field choice, master and detail lines, file names and the
// prorated values of a part under two regimes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "controls/BuscaUmRegistro.h"
#include "controls/cxGridDBTableView.h"
#include "controls/frmBuscaDiretorioExportacao.h"
#include "core/Aplicacao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace texto_relatorio_test {

[[maybe_unused]] void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Master and detail rows are linked by CODIGO: part 1 owns items 10 and 11, part 2 owns item 20.
// Both datasets live in memory, so these tests need no table rows of their own.
class TextoRelatorioTest : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // checked here before the rest runs.
    if (IsSkipped() || HasFatalFailure()) return;
    master.FieldDefs().Add("CODIGO", ftInteger);
    master.FieldDefs().Add("NOME", ftString, 30);
    master.FieldDefs().Add("QUEBRA1", ftString, 5);
    master.FieldDefs().Add("CUSTO", ftFloat);
    master.CreateDataSet();
    // The constraint message serves as a marker: a column that carries this text is left out of
    // the field choice.
    master.FieldByName("CUSTO")->SetConstraintErrorMessage("NAO MOSTRA");
    // The first name holds a ";", which is also the export's separator, and a non-ASCII letter;
    // the export test shows what becomes of both.
    for (const auto& [c, n] : {std::pair{1, "Peça 12;5"}, std::pair{2, "Filtro"}}) {
      master.Append();
      master.FieldByName("CODIGO")->SetAsInteger(c);
      master.FieldByName("NOME")->SetAsString(QString::fromUtf8(n));
      master.FieldByName("QUEBRA1")->SetAsString("q");
      master.Post();
    }
    detalhe.FieldDefs().Add("CODIGO", ftInteger);
    detalhe.FieldDefs().Add("ITEM", ftInteger);
    detalhe.FieldDefs().Add("QTD", ftInteger);
    detalhe.CreateDataSet();
    for (const auto& [c, i, q] : {std::tuple{1, 10, 3}, std::tuple{1, 11, 4}, std::tuple{2, 20, 5}}) {
      detalhe.Append();
      detalhe.FieldByName("CODIGO")->SetAsInteger(c);
      detalhe.FieldByName("ITEM")->SetAsInteger(i);
      detalhe.FieldByName("QTD")->SetAsInteger(q);
      detalhe.Post();
    }
  }
  // A file that cannot be opened reads as empty, and since every expected content below is
  // non-empty, a missing file fails the comparison.
  QByteArray Le(const QString& arquivo) {
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  TClientDataSet master, detalhe;
  // The folder and the files exported into it are deleted when the fixture is destroyed, so no
  // test sees another's files.
  QTemporaryDir pasta;
};

TEST_F(TextoRelatorioTest, TheUserChoosesTheFieldsOrCancels) {
  funcoes->CriaDatasetCamposArquivo();
  // A list set beforehand comes back as the preselection: NOME opens ticked while CODIGO does not.
  funcoes->CamposTabelaMaster = "'NOME'";
  // The handler has to be in place before the call that opens the dialog, because that call
  // returns only once the dialog is closed.
  AoAbrirModal<TfrmBuscaUmRegistro>([](TfrmBuscaUmRegistro* d) {
    EXPECT_EQ(d->windowTitle(), "Selecione os Campos Peças");
    TClientDataSet& c = *d->cdsConsRegistro;
    ASSERT_EQ(c.RecordCount(), 2) << "the break field and the field marked \"NAO MOSTRA\" are not offered";
    c.First();
    EXPECT_FALSE(c.FieldByName("Sel")->AsBoolean());
    c.Edit();
    c.FieldByName("Sel")->SetAsBoolean(true);
    c.Post();
    c.Next();
    EXPECT_EQ(c.FieldByName("Campo")->AsString(), "NOME");
    EXPECT_TRUE(c.FieldByName("Sel")->AsBoolean());
    QTest::mouseClick(d->btnOk, Qt::LeftButton);
  });
  funcoes->SelecionaCamposArquivo(master, true, "Peças");
  // The result follows the order of the dataset's fields, not the order of ticking: CODIGO was
  // added last but comes first. The flag true stores it in the master list, false in the detail
  // list.
  EXPECT_EQ(funcoes->CamposTabelaMaster, "'CODIGO','NOME'");
  funcoes->CriaDatasetCamposArquivo();
  AoAbrirModal<TfrmBuscaUmRegistro>([](TfrmBuscaUmRegistro* d) { QTest::mouseClick(d->btnCancelar, Qt::LeftButton); });
  funcoes->SelecionaCamposArquivo(detalhe, false, "Itens");
  EXPECT_EQ(funcoes->CamposTabelaDetalhe, "Cancelou");
}

TEST_F(TextoRelatorioTest, MasterAndDetailLines) {
  apl->SetDirArquivosExportacao(pasta.path() + "/");
  apl->SetDataProcessamento(EncodeDate(2026, 12, 14));
  funcoes->CamposTabelaMaster = "'CODIGO','NOME'";
  funcoes->CamposTabelaDetalhe = "'ITEM','QTD'";
  // Runs for each master row and narrows the detail to that row's CODIGO, leaving the cursor on
  // its first item.
  const auto carrega = [this] {
    detalhe.SetFilter("CODIGO = " + master.FieldByName("CODIGO")->AsString());
    detalhe.SetFiltered(true);
    detalhe.First();
  };
  funcoes->GeraTextoRelatorios(master, true, &detalhe, carrega);
  // The default name is the processing date as ddmmyyyy followed by the user number.
  const QString arquivo = pasta.path() + "/14122026" + QString::number(apl->Usuario()) + ".txt";
  // A master line ends with the separator, a detail line starts with it. The ";" inside the name
  // is dropped, so "12;5" becomes "125", and "ç" is the single byte E7. The literal is split after
  // \xe7 because the following "a" would be read as another hex digit.
  EXPECT_EQ(Le(arquivo), QByteArray("CODIGO;NOME;\r\n;ITEM;QTD\r\n1;Pe\xe7" "a 125;\r\n;10;3\r\n;11;4\r\n2;Filtro;\r\n;20;5\r\n"));
  EXPECT_EQ(dialogos->LastCall().Text, "Arquivo Texto [" + arquivo + "] gerado.");
  EXPECT_TRUE(static_cast<bool>(funcoes->vGetFuncaoCarregaTabelaDetalhe));
  // A cancelled choice matches no field: an empty header and one empty line per row.
  funcoes->CamposTabelaMaster = "Cancelou";
  // A name set here is used as it stands, in place of the export folder and the dated name.
  funcoes->CaminhoeNomeArquivo = pasta.filePath("dado.txt");
  funcoes->GeraTextoRelatorios(master, false);
  EXPECT_EQ(Le(pasta.filePath("dado.txt")), QByteArray("\r\n\r\n\r\n"));
}

TEST_F(TextoRelatorioTest, FileNameAskedOrRefused) {
  apl->SetDirArquivosExportacao("");
  funcoes->CamposTabelaMaster = "'CODIGO'";
  AoAbrirModal<TfrmBuscaDiretorioExportacao>([](TfrmBuscaDiretorioExportacao* d) { d->reject(); });
  funcoes->GeraTextoRelatorios(master, false, true);
  EXPECT_EQ(dialogos->LastCall().Text, QString::fromUtf8("Campo requerido não informado. [Diretorio/Nome do arquivo de exportação]"));
  const QString arquivo = pasta.filePath("pedido.txt");
  AoAbrirModal<TfrmBuscaDiretorioExportacao>([arquivo](TfrmBuscaDiretorioExportacao* d) {
    d->edtArquivo->setText(arquivo);
    d->accept();
  });
  funcoes->GeraTextoRelatorios(master, false, true);
  EXPECT_EQ(Le(arquivo), QByteArray("CODIGO;\r\n1;\r\n2;\r\n"));
  // A folder that cannot be written: the permission error, nothing raised.
  funcoes->CaminhoeNomeArquivo = "/proc/nao/existe.txt";
  // Forgets the earlier messages, so the count of one below covers this call alone.
  dialogos->Clear();
  funcoes->GeraTextoRelatorios(master, false);
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_TRUE(dialogos->LastCall().Text.startsWith("[Erro 2633]"));
}

// The share is 4 of 10, so 100 becomes 40.00 and 1.01 becomes 0.404, written 0.40. A negative base
// gives 0.00 instead of -2.00, and the rate of 17 is not prorated.
TEST_F(TextoRelatorioTest, ProratedValuesOfAPartUnderTwoRegimes) {
  TdmFuncoesGerais::TValoresDuasTributacoes e;
  e.QuantidadeMovto = 10;
  e.QtdPecPecaDuasTributacoes = 4;
  e.ValorICMS = 100;
  e.BaseICMS = -5;
  e.AliqICMS = 17;
  e.ValorPis = 1.01;
  TdmFuncoesGerais::TTextosDuasTributacoes s;
  TdmFuncoesGerais::GeraCamposParaTabelaDetalhe(e, s);
  EXPECT_EQ(s.ValorICMS, "40.00");
  EXPECT_EQ(s.BaseICMS, "0.00");
  EXPECT_EQ(s.AliqICMS, "17.00");
  EXPECT_EQ(s.ValorPis, "0.40");
  EXPECT_EQ(s.Outros, "0.00");
}

}  // namespace texto_relatorio_test
