// A definitive parts run with the real adjustment invoice (TNotaAjuste through
// TEmissorNotaAjustePadrao) on a real database: stock revalued, invoice lines and header
// committed together; a part without CFOP stops the run before anything is written.
#include <QDir>

#include "platform/ui/ScriptedDialogs.h"
#include "taxswitch/ApuracaoPecas.h"
#include "taxswitch/ArquivosApuracao.h"
#include "taxswitch/EmissorNotaAjustePadrao.h"
#include "tests/general/GeralServerTeste.h"

namespace {

// Runs the definitive switch of parts against a real database and checks what it leaves in the
// tables. SetUp seeds the dealership, the transaction and its tax codes, Peca adds stock,
// Parametros gives the run's settings, and Roda joins the run to the real invoice issuer and
// returns its result. The tests then read the invoice, stock and log back. The seeded keys
// (company 1, dealership 2, transaction AJI, July 2021) must agree with those in Parametros, or
// the run would not find its rows.
class ApuracaoNotaAjusteTest : public GeralServerTeste {
 protected:
  void SetUp() override {
    GeralServerTeste::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so without this
    // check the inserts below would still run.
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, UF, CLIENTE) values (1, 2, 'SC', 900)");
    db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, UF) values (900, 'REVENDA', 'J', 'SC')");
    db->Exec(
        "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO)"
        " values ('AJI', 'AJUSTE', 'S', 'A')");
    // The CFOP row exists for exit code 60 only. The insert names no columns, so its values depend
    // on the table's column order.
    db->Exec("insert into FAT_TRANSACAO_CFOP values (1, 1, 2, 'AJI', 'D', 'P', 60, 5949)");
    db->Exec("insert into FAT_TRANSACAO_TRIBUTACAO values (1, 1, 2, 'AJI', 60, 41, null)");
    db->Exec(
        "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, DES_CODIGO_TRIBUTACAO) values (1, 60, 'ST')");
    // Code 70 is registered as a tax code but gets no CFOP row, which lets a test reach the
    // missing CFOP with an otherwise complete part.
    db->Exec(
        "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, DES_CODIGO_TRIBUTACAO) values (1, 70, 'X')");
    db->Exec("insert into PEC_GRUPO (EMPRESA, MARCA, GRUPO, DES_GRUPO) values (1, 'VW', 1, 'MOTOR')");
    apl->SetUFRevenda("SC");
    apl->SetClienteRevenda(900);
  }
  // Writes the part, its current stock and its opening stock with the same quantity and value, so
  // a test can see both stock rows change. val is the value of the whole quantity, not of one
  // unit.
  void Peca(int item, int codSaida, double qtd, double val) {
    db->Exec(
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, POSICAO_FISCAL, GRUPO, MARCA,"
        " CODIGO_TRIBUTACAO_E, CODIGO_TRIBUTACAO_S) values (1, ?, ?, '87089990', 1, 'VW', 10, ?)",
        {item, QStringLiteral("P%1").arg(item), codSaida});
    // The transaction order starts at 4, so the adjustment is expected to take 5.
    db->Exec(
        "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, VAL_ESTOQUE, QTD_CONTABIL, ORDEM_TRANSACAO)"
        " values (1, 2, ?, ?, ?, 4)",
        {item, val, qtd});
    // Year and month must match DataCorte, 01/07/2021.
    db->Exec(
        "insert into PEC_ESTOQUEINICIAL (EMPRESA, REVENDA, ANO, MES, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE)"
        " values (1, 2, 2021, 7, ?, ?, ?)",
        {item, qtd, val});
  }
  TParametrosApuracao Parametros() {
    TParametrosApuracao p;
    p.Empresa = 1;
    p.Revenda = 2;
    p.UFRevenda = "SC";
    p.ClienteRevenda = 900;
    p.DataCorte = EncodeDate(2021, 7, 1);
    p.DataNotaAjuste = EncodeDate(2021, 6, 30);
    // Today and the start time are fixed, so the outcome does not depend on the day the test runs.
    p.Hoje = EncodeDate(2021, 7, 2);
    p.InicioExecucao = EncodeDateTime(2021, 7, 2, 9, 0, 0, 0);
    p.AliquotaTexto = "17,00";
    p.Aliquota = 17;
    p.BasePecasOriginais = TBasePecasOriginais::CustoMedio;
    p.GeraDefinitiva = true;
    p.TransacaoAjuste = "AJI";
    p.Departamento = 4;
    p.ViaTransporte = 1;
    p.PastaTrabalho = pasta.path();
    return p;
  }
  // The run is created first because the issuer needs the error log path from the run's files. The
  // issuer is handed over by pointer and must live until Executa returns.
  TResultadoApuracao Roda(const TParametrosApuracao& p) {
    TApuracaoPecas run(*con, p);
    TEmissorNotaAjustePadrao emissor(*con, *dm,
                                     DadosNotaAjuste(p, run.Arquivos().Caminho(run.Arquivos().NomeLogErro())));
    run.SetEmissor(&emissor);
    return run.Executa();
  }
  static QString Textos(const TResultadoApuracao& r) {
    QStringList t;
    for (const auto& m : r.Mensagens) t << m.Texto;
    return t.join(" | ");
  }
  TScriptedDialogsScope dialogos;
};

TEST_F(ApuracaoNotaAjusteTest, DefinitivaGravaNotaEReavaliaEstoqueJuntos) {
  Peca(100, 60, 10, 1000);
  Peca(200, 60, 2, 72.65);  // 17% of 72.65 = 12.3505 -> 12.35
  const auto r = Roda(Parametros());
  ASSERT_FALSE(r.Erro) << Textos(r).toStdString();
  // An open transaction here would mean the run ended without committing or rolling back.
  EXPECT_FALSE(con->EmTransacao());
  EXPECT_EQ(r.NotasEmitidas, 1);
  EXPECT_EQ(r.SerieNota, "AJST");
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA", "SERIE_NOTA_FISCAL = 'AJST' AND TIPO_TRANSACAO = 'AJI'"), 1);
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_ITEM", "SERIE_NOTA_FISCAL = 'AJST'"), 2);
  EXPECT_DOUBLE_EQ(db->Scalar("select VAL_OUTROS from FAT_MOVIMENTO_ITEM where ITEM_ESTOQUE = 200").toDouble(), 12.35);
  EXPECT_EQ(db->Scalar("select ORDEM_TRANSACAO from FAT_MOVIMENTO_ITEM where ITEM_ESTOQUE = 200").toInt(), 5);
  // 17% of 1000 is 170, leaving 830 in the opening stock.
  EXPECT_DOUBLE_EQ(db->Scalar("select VAL_ESTOQUE from PEC_ESTOQUEINICIAL where ITEM_ESTOQUE = 100").toDouble(), 830);
  // The current stock falls by the amount on the invoice line: 72.65 - 12.35 = 60.30.
  EXPECT_DOUBLE_EQ(db->Scalar("select VAL_ESTOQUE from PEC_ITEM_REVENDA where ITEM_ESTOQUE = 200").toDouble(), 60.30);
  EXPECT_EQ(db->Scalar("select ORDEM_TRANSACAO from PEC_ITEM_REVENDA where ITEM_ESTOQUE = 100").toInt(), 5);
}

TEST_F(ApuracaoNotaAjusteTest, PecaSemCFOPInterrompeAntesDeGravar) {
  Peca(100, 60, 10, 1000);
  Peca(300, 70, 1, 50);  // exit code 70 has no CFOP for AJI
  const auto r = Roda(Parametros());
  EXPECT_TRUE(r.Erro);
  EXPECT_EQ(r.CodigoErro, "e1");
  EXPECT_FALSE(con->EmTransacao());
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA"), 0);
  // Part 100 has a valid CFOP, yet its value stays at 1000: one bad part holds back the whole run.
  EXPECT_DOUBLE_EQ(db->Scalar("select VAL_ESTOQUE from PEC_ESTOQUEINICIAL where ITEM_ESTOQUE = 100").toDouble(), 1000);
  QFile log(QDir(pasta.path()).filePath(TArquivosApuracao::NomeLogCFOP));
  EXPECT_TRUE(log.exists());
}

// A transaction code longer than its column (from a caller other than the form's lookup) is
// refused by the database inside the CFOP check: the check reports it for the part and the run
// ends with "e1", instead of the error escaping the run.
TEST_F(ApuracaoNotaAjusteTest, TransacaoMaiorQueAColunaFalhaNaVerificacaoDoCFOP) {
  Peca(100, 60, 10, 1000);
  TParametrosApuracao p = Parametros();
  p.TransacaoAjuste = "AJIXX";
  TResultadoApuracao r;
  ASSERT_NO_THROW(r = Roda(p));
  EXPECT_TRUE(r.Erro);
  EXPECT_EQ(r.CodigoErro, "e1");
  EXPECT_FALSE(con->EmTransacao());
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA"), 0);
  QFile log(QDir(pasta.path()).filePath(TArquivosApuracao::NomeLogCFOP));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString texto = QString::fromUtf8(log.readAll());
  // The log must name the part by public and internal code, along with the rejected transaction.
  EXPECT_TRUE(texto.contains("[P100 Cód Interno: 100] e Transacao [AJIXX]")) << texto.toStdString();
}

// A definitive run whose only part is dropped (no retained base, "Desconsiderar") has no line to
// put on an invoice: none is written, no number is used.
TEST_F(ApuracaoNotaAjusteTest, NotaSemLinhasNaoEGravada) {
  Peca(100, 60, 10, 1000);
  TParametrosApuracao p = Parametros();
  // Peca records no purchase, so a base taken from the last purchase finds nothing and the part is
  // dropped.
  p.BasePecasOriginais = TBasePecasOriginais::UltimaCompra;
  p.CasoSemBase = TCasoSemBaseRetido::Desconsiderar;
  const auto r = Roda(p);
  ASSERT_FALSE(r.Erro) << Textos(r).toStdString();
  EXPECT_EQ(r.NotasEmitidas, 0);
  for (const char* t : {"FAT_MOVIMENTO_CAPA", "FAT_MOVIMENTO_ITEM", "GER_APURACAO_NOTA", "CAC_CONTATO"})
    EXPECT_EQ(db->Count(t), 0) << t;
  EXPECT_TRUE(Textos(r).contains("a N.F. de Ajuste não foi gerada e nada foi alterado.")) << Textos(r).toStdString();
  // The number was not used: the next run, whose part earns credit, issues invoice 1.
  p.CasoSemBase = TCasoSemBaseRetido::ConsiderarCustoMedio;
  // Average cost uses the seeded stock value, so the same part now has a base.
  p.BasePecasOriginais = TBasePecasOriginais::CustoMedio;
  p.InicioExecucao = EncodeDateTime(2021, 7, 2, 10, 0, 0, 0);
  const auto r2 = Roda(p);
  ASSERT_FALSE(r2.Erro) << Textos(r2).toStdString();
  EXPECT_EQ(r2.NotasEmitidas, 1);
  // Number 1 shows that the empty run consumed none; otherwise this invoice would be 2.
  EXPECT_EQ(db->Scalar("select NUMERO_NOTA_FISCAL from FAT_MOVIMENTO_CAPA where SERIE_NOTA_FISCAL = 'AJST'").toInt(), 1);
}

}  // namespace
