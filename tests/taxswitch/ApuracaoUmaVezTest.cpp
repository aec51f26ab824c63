// A switch is done once and alone for a dealership: a second definitive run leaves out what an
// earlier run's invoices hold, a run stopped after a cut resumes where it stopped, a definitive
// run of the dealership going elsewhere refuses the next at once, and the stock order the
// invoice line carries is the one written in the database. On the Firebird server, two
// connections.
#include <gtest/gtest.h>

#include "platform/data/ClientDataSet.h"
#include "platform/data/SQLConnection.h"
#include "taxswitch/ApuracaoPecas.h"
#include "taxswitch/ArquivosApuracao.h"
#include "taxswitch/ConsultaApuracao.h"
#include "taxswitch/ExecucaoApuracao.h"
#include "taxswitch/GuardaApuracao.h"
#include "tests/taxswitch/ApuracaoTeste.h"

namespace {

class ApuracaoUmaVezTest : public ApuracaoTeste {
 protected:
  std::unique_ptr<TestDatabase> CriaBanco() override { return TestDatabase::CreateOnServer(); }

  TParametrosApuracao Definitiva() const {
    auto p = Parametros();
    p.BasePecasOriginais = TBasePecasOriginais::CustoMedio;
    p.GeraDefinitiva = true;
    return p;
  }

  static QString Textos(const TResultadoApuracao& r) {
    QStringList t;
    for (const auto& m : r.Mensagens) t << m.Texto;
    return t.join(" | ");
  }
};

}  // namespace

TEST_F(ApuracaoUmaVezTest, SegundaDefinitivaDeixaDeForaOQueJaFoiApurado) {
  Peca(1, "A1", "87089990", 2, 200);
  Peca(2, "A2", "87089990", 1, 100);
  TEmissorNotaAjusteTeste emissor(*con);
  {
    TApuracaoPecas run(*con, Definitiva(), &emissor);
    const auto r = run.Executa();
    ASSERT_FALSE(r.Erro) << Textos(r).toStdString();
    EXPECT_DOUBLE_EQ(r.TotalICMS, 51.0);
  }
  ASSERT_EQ(db->Count("GER_APURACAO_NOTA", "TIPO = 'P'"), 1);
  // Another transaction and another execution day: still the same stock, nothing to do again.
  for (bool definitiva : {true, false}) {
    auto p = Definitiva();
    p.GeraDefinitiva = definitiva;
    p.TransacaoAjuste = "S91";
    TEmissorNotaAjusteTeste outro(*con);
    TApuracaoPecas run(*con, p, &outro);
    const auto r = run.Executa();
    EXPECT_TRUE(r.Abandonada);
    EXPECT_TRUE(Textos(r).contains("já constam em N.F. de Ajuste")) << Textos(r).toStdString();
    EXPECT_TRUE(Textos(r).contains("1/AJST")) << Textos(r).toStdString();
    EXPECT_EQ(outro.LinhasTotais, 0);
  }
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA", "SERIE_NOTA_FISCAL = 'AJST'"), 1);
  EXPECT_DOUBLE_EQ(Valor("SELECT SUM(VAL_ESTOQUE) FROM PEC_ESTOQUEINICIAL"), 249.0);
  // A cancelled invoice gives its parts back to the switch.
  db->Exec("UPDATE FAT_MOVIMENTO_CAPA SET STATUS = 'C'");
  const int antes = emissor.LinhasTotais;
  TApuracaoPecas run(*con, Definitiva(), &emissor);
  const auto r = run.Executa();
  EXPECT_FALSE(r.Abandonada) << Textos(r).toStdString();
  EXPECT_EQ(emissor.LinhasTotais - antes, 2);
}

TEST_F(ApuracaoUmaVezTest, ExecucaoInterrompidaAposOCorteContinuaDeOndeParou) {
  MuitasPecas(1000);
  auto p = Definitiva();
  p.ImprimeNFAjusteInv = true;
  TEmissorNotaAjusteTeste emissor(*con);
  emissor.FalhaNaLinha = 995;  // after the first invoice of 990 lines was committed
  {
    TApuracaoPecas run(*con, p, &emissor);
    const auto r = run.Executa();
    ASSERT_TRUE(r.Erro);
  }
  ASSERT_EQ(db->Count("FAT_MOVIMENTO_ITEM", "SERIE_NOTA_FISCAL = 'AJST'"), 990);
  // The record tells the stop after the cut, with the invoice it committed.
  TExecucaoArquivos e;
  ASSERT_TRUE(TArquivosApuracao::LeExecucao(p.PastaTrabalho, TArquivosApuracao::NomeDatasetPecas, e));
  EXPECT_EQ(e.Situacao, TExecucaoArquivos::Parcial);
  EXPECT_EQ(e.Notas, QStringList{"1/AJST"});
  QString recusa;
  EXPECT_FALSE(TArquivosApuracao::ConfereExecucao(p.PastaTrabalho, TArquivosApuracao::NomeDatasetPecas, 1, 2, "", recusa));
  EXPECT_TRUE(recusa.contains("N.F. de Ajuste nro./série: 1/AJST")) << recusa.toStdString();
  emissor.FalhaNaLinha = 0;
  const int antes = emissor.LinhasTotais;
  TApuracaoPecas run(*con, p, &emissor);
  const auto r = run.Executa();
  ASSERT_FALSE(r.Erro) << Textos(r).toStdString();
  EXPECT_EQ(emissor.LinhasTotais - antes, 10);
  // The credits of both runs make one switch.
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_ITEM", "SERIE_NOTA_FISCAL = 'AJST'"), 1000);
  EXPECT_DOUBLE_EQ(Valor("SELECT SUM(VAL_TOTAL_NOTA_ITEM) FROM FAT_MOVIMENTO_ITEM WHERE SERIE_NOTA_FISCAL = 'AJST'"),
                   17000.0);
  EXPECT_EQ(db->Count("PEC_ESTOQUEINICIAL", "VAL_ESTOQUE = 83"), 1000);
  ASSERT_TRUE(TArquivosApuracao::LeExecucao(p.PastaTrabalho, TArquivosApuracao::NomeDatasetPecas, e));
  EXPECT_EQ(e.Situacao, TExecucaoArquivos::Concluida);
  // A switch finished in two runs gives one book of all its parts: the kept set holds the first
  // run's parts and the resumed run's, its group totals those of all of them.
  TConsultaApuracao consulta(*con->SQLConnection);
  TBancoApuracao banco(consulta, kApuracaoPecas);
  const QString guardado = TGuardaApuracao::LivroDaTroca(p.PastaTrabalho, false, 1, 2, e.DataBase, banco, recusa);
  ASSERT_EQ(guardado, TGuardaApuracao::NomeGuardado(TArquivosApuracao::NomeDatasetPecas, 1, 2, e.DataBase))
      << recusa.toStdString();
  TExecucaoArquivos eg;
  ASSERT_TRUE(TArquivosApuracao::LeExecucao(p.PastaTrabalho, guardado, eg));
  // The first run's invoice and the resumed run's (the number the rolled-back invoice drew is not reused).
  const int segunda = static_cast<int>(Valor("SELECT MAX(NUMERO_NOTA_FISCAL) FROM FAT_MOVIMENTO_CAPA WHERE SERIE_NOTA_FISCAL = 'AJST'"));
  EXPECT_EQ(eg.Notas, (QStringList{"1/AJST", QString::number(segunda) + "/AJST"}));
  const QDir pasta(p.PastaTrabalho);
  TClientDataSet trabalho, livro, grupos;
  trabalho.LoadFromFile(pasta.filePath(TArquivosApuracao::NomeDatasetPecas));
  // The book as the reports read it: the rows of both invoices, each kept in a part of its own.
  TGuardaApuracao::CarregaLivro(pasta.filePath(guardado), livro, &grupos);
  EXPECT_LT(trabalho.RecordCount(), 1000);
  EXPECT_EQ(livro.RecordCount(), 1000);
  QSet<int> pecas;
  double quantidade = 0, custo = 0;
  for (livro.First(); !livro.Eof(); livro.Next()) {
    pecas.insert(livro.FieldByName("ITEM_ESTOQUE")->AsInteger());
    quantidade += livro.FieldByName("QTD_CONTABIL")->AsFloat();
    custo += livro.FieldByName("NOVO_CUSTO_MEDIO_TOTAL")->AsFloat();
  }
  EXPECT_EQ(pecas.size(), 1000);
  double quantidadeGrupos = 0, custoGrupos = 0;
  for (grupos.First(); !grupos.Eof(); grupos.Next()) {
    quantidadeGrupos += grupos.FieldByName("QTD_CONTABIL")->AsFloat();
    custoGrupos += grupos.FieldByName("VAL_CUSTO_MEDIO")->AsFloat();
  }
  EXPECT_NEAR(quantidadeGrupos, quantidade, 1e-6);
  EXPECT_NEAR(custoGrupos, custo, 1e-6);
}

TEST_F(ApuracaoUmaVezTest, OutraDefinitivaDaRevendaEmAndamentoRecusaNaHora) {
  Peca(1, "A1", "87089990", 2, 200);
  auto outraEstacao = AbreConexao();
  TTravaApuracao outra(*outraEstacao);
  ASSERT_TRUE(outra.Adquire(1, 2)) << outra.MensagemErro().toStdString();
  TEmissorNotaAjusteTeste emissor(*con);
  {
    TApuracaoPecas run(*con, Definitiva(), &emissor);
    const auto r = run.Executa();
    EXPECT_TRUE(r.Erro);
    EXPECT_TRUE(Textos(r).contains("Outra geração definitiva da Empresa 1 / Revenda 2")) << Textos(r).toStdString();
    EXPECT_EQ(emissor.LinhasTotais, 0);
    EXPECT_FALSE(con->EmTransacao());
  }
  // A trial run and another dealership are not held.
  {
    auto p = Definitiva();
    p.GeraDefinitiva = false;
    TApuracaoPecas run(*con, p);
    EXPECT_FALSE(run.Executa().Erro);
    TTravaApuracao revenda3(*con);
    EXPECT_TRUE(revenda3.Adquire(1, 3));
  }
  // Two at once: one holds, the other is refused.
  TTravaApuracao segunda(*con);
  EXPECT_FALSE(segunda.Adquire(1, 2));
  EXPECT_TRUE(segunda.Ocupada());
  outra.Libera();
  TApuracaoPecas run(*con, Definitiva(), &emissor);
  const auto r = run.Executa();
  EXPECT_FALSE(r.Erro) << Textos(r).toStdString();
  EXPECT_EQ(emissor.LinhasTotais, 1);
}

TEST_F(ApuracaoUmaVezTest, OrdemDaTransacaoIncrementadaNoBancoEALinhaLevaAMesma) {
  Peca(1, "A1", "87089990", 2, 200, 5);
  auto outroUsuario = AbreConexao();
  TEmissorNotaAjusteTeste emissor(*con);
  TApuracaoPecas run(*con, Definitiva(), &emissor);
  bool moveu = false;
  run.AoProcessarItem = [&] {
    // Another user's movement of the part, committed after the selection read order 5.
    if (moveu) return;
    moveu = true;
    outroUsuario->ExecutaDML(
        "UPDATE PEC_ITEM_REVENDA SET ORDEM_TRANSACAO = 7 WHERE EMPRESA = 1 AND REVENDA = 2 AND ITEM_ESTOQUE = 1");
  };
  const auto r = run.Executa();
  ASSERT_FALSE(r.Erro) << Textos(r).toStdString();
  EXPECT_EQ(Valor("SELECT ORDEM_TRANSACAO FROM PEC_ITEM_REVENDA WHERE ITEM_ESTOQUE = 1"), 8.0);
  EXPECT_EQ(Valor("SELECT ORDEM_TRANSACAO FROM FAT_MOVIMENTO_ITEM WHERE SERIE_NOTA_FISCAL = 'AJST'"), 8.0);
}

TEST_F(ApuracaoUmaVezTest, DefinitivaNaoMexeEmTransacaoQueNaoAbriu) {
  Peca(1, "A1", "87089990", 2, 200);
  ASSERT_TRUE(con->IniciaTransacao());
  con->ExecutaDML("UPDATE PEC_ITEM_REVENDA SET QTD_CONTABIL = 3 WHERE ITEM_ESTOQUE = 1");
  TEmissorNotaAjusteTeste emissor(*con);
  TApuracaoPecas run(*con, Definitiva(), &emissor);
  const auto r = run.Executa();
  EXPECT_TRUE(r.Erro);
  ASSERT_TRUE(con->EmTransacao());  // the caller's transaction is still open, with its change
  ASSERT_TRUE(con->ComitaTransacao());
  EXPECT_EQ(Valor("SELECT QTD_CONTABIL FROM PEC_ITEM_REVENDA WHERE ITEM_ESTOQUE = 1"), 3.0);
  EXPECT_EQ(emissor.LinhasTotais, 0);
}
