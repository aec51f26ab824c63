// The fiscal printer's control file: the check before a sale, the repair from the last Z
// reduction, the rewrite and the last reduction's data, on embedded Firebird and real files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "FuncoesGeraisTeste.h"
#include "util/QelUtils.h"

namespace impressora_fiscal_test {

// Tests the control file that accompanies a fiscal printer against the printer's database rows.
// The fixture seeds a till, its printer, two Z reductions and a matching file of three lines:
// serial number and grand total, both ciphered, then the identity code. Each parameterised case
// disturbs part of that state, asks ImpressoraFiscalOK for till 3 or, in one case, 9, and checks
// the answer, the warning and the file afterwards. The last two tests call the reduction reader,
// the rebuild decision and the file rewrite directly.
const char* const kSerieEcf = "BE0512345678";

// A struct, so that its helpers are public and the case functions, which are not members, can use
// them.
struct ImpressoraFiscalTest : FuncoesGeraisTeste {
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(pasta.isValid());
    apl->SetEmpresa(1);
    apl->SetRevenda(2);
    // One day after the newest seeded reduction, so the starting state has none for the current
    // day.
    apl->SetDataProcessamento(EncodeDate(2026, 12, 17));
    db->Exec("INSERT INTO GER_DADOS_PAF_ECF (UF, CODIGO_MD5) VALUES ('SP', 'MD5-PAF-0001')");
    db->Exec("INSERT INTO FIN_CAIXA (EMPRESA, REVENDA, CAIXA, IMPRESSORA, PASTA_ARQ_CRIPTOGRF_ECF) VALUES (1, 2, 3, "
             "'ECF1', ?)",
             {pasta.path() + "/"});
    // The counters 40 and 3 and the sale of 1500.00 equal those of the newest reduction below, and
    // the repair depends on that match. The total 12345.67 appears in the file as cents in 18
    // digits, 000000000001234567.
    db->Exec("INSERT INTO FAT_IMPRESSORA_FISCAL (EMPRESA, REVENDA, IMPRESSORA, NUMERO_SERIE, VAL_GRANDE_TOTAL_ECF, "
             "CREDUCOES_Z, NUM_CRO, VENDA_BRUTA) VALUES (1, 2, 'ECF1', ?, 12345.67, 40, 3, 1500.00)",
             {QString(kSerieEcf)});
    // An older reduction, there so that reading the wrong row would give 39 and 850 and not 40 and
    // 900.
    db->Exec("INSERT INTO FAT_IMP_FISCAL_REDUCAOZ (EMPRESA, REVENDA, IMPRESSORA, DTA_REDUCAO, NUM_COO, CREDUCOES_Z, "
             "NUM_CRO, VENDA_BRUTA) VALUES (1, 2, 'ECF1', '2026-12-15 18:00:00', 850, 39, 3, 1200.00)");
    db->Exec("INSERT INTO FAT_IMP_FISCAL_REDUCAOZ (EMPRESA, REVENDA, IMPRESSORA, DTA_REDUCAO, NUM_COO, CREDUCOES_Z, "
             "NUM_CRO, VENDA_BRUTA) VALUES (1, 2, 'ECF1', '2026-12-16 18:00:00', 900, 40, 3, 1500.00)");
    GravaArquivo({Criptografa(kSerieEcf), Criptografa("000000000001234567"), "MD5-PAF-0001"});
  }
  void Sql(const QString& sql) { db->Exec(sql); }
  void UsaPaf() { apl->SetUsaPAFECF(true); }
  // The name uses the last four digits of the serial number: BE0512345678 gives Imp_5678.txt.
  QString Arquivo() const { return QDir(pasta.path()).filePath("Imp_5678.txt"); }
  void GravaArquivo(const QStringList& linhas) {
    QFile f(Arquivo());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write((linhas.join("\r\n") + "\r\n").toUtf8());
  }
  // A missing file gives an empty list. Empty lines are dropped, so a count of three means three
  // lines with content.
  QStringList LeArquivo() const {
    QFile f(Arquivo());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
  }
  QTemporaryDir pasta;
};

struct TCasoEcf {
  const char* Nome;
  // Runs after SetUp and before the check; null leaves the seeded state as it is.
  std::function<void(ImpressoraFiscalTest&)> Prepara;
  bool Esperado;
  const char* Mensagem;  // start of the warning; empty: no message
  const char* GrandeTotalGravado;  // the control file's GT afterwards (deciphered)
};

class ImpressoraFiscalCasoTest : public ImpressoraFiscalTest, public ::testing::WithParamInterface<TCasoEcf> {};

TEST_P(ImpressoraFiscalCasoTest, TheCheckBeforeASale) {
  const TCasoEcf& c = GetParam();
  if (c.Prepara) c.Prepara(*this);
  // Only the case with this name asks for till 9, which has no row; the others use till 3.
  EXPECT_EQ(funcoes->ImpressoraFiscalOK(c.Nome == std::string("CaixaInexistente") ? "9" : "3"), c.Esperado);
  const QStringList textos = dialogos->Texts();
  if (*c.Mensagem == 0) {
    EXPECT_TRUE(textos.isEmpty()) << textos.join(" | ").toStdString();
  } else {
    ASSERT_EQ(textos.size(), 1);
    EXPECT_TRUE(textos[0].startsWith(QString::fromUtf8(c.Mensagem))) << textos[0].toStdString();
  }
  const QStringList linhas = LeArquivo();
  // An empty expected total skips the look at the file. Otherwise all three lines are compared, so
  // a repair has to restore the serial number and the identity code as well.
  if (*c.GrandeTotalGravado) {
    ASSERT_EQ(linhas.size(), 3);
    EXPECT_EQ(linhas[0], Criptografa(kSerieEcf));
    EXPECT_EQ(Descriptografa(linhas[1]), QString::fromUtf8(c.GrandeTotalGravado));
    EXPECT_EQ(linhas[2], "MD5-PAF-0001");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ImpressoraFiscalCasoTest,
    ::testing::Values(
        TCasoEcf{"ArquivoConfere", nullptr, true, "", "000000000001234567"},
        TCasoEcf{"CaixaInexistente", nullptr, false, "", "000000000001234567"},
        TCasoEcf{"GrandeTotalZero",
                 [](ImpressoraFiscalTest& t) { t.Sql("UPDATE FAT_IMPRESSORA_FISCAL SET VAL_GRANDE_TOTAL_ECF = NULL"); },
                 false, "Verifique se os seguintes campos estão preenchidos no cadastro da sua impressora fiscal:",
                 ""},
        TCasoEcf{"SemArquivo", [](ImpressoraFiscalTest& t) { QFile::remove(t.Arquivo()); }, false,
                 "[Erro 2417] Arquivo de controle com o nro. de série da impressora criptografado: [", ""},
        TCasoEcf{"SerieVaziaContadoresDaUltimaReducao",
                 [](ImpressoraFiscalTest& t) { t.GravaArquivo({"", "x", "y"}); }, true, "", "000000000001234567"},
        TCasoEcf{"SerieVaziaContadoresDiferentes",
                 [](ImpressoraFiscalTest& t) {
                   // The serial line is empty, which can be repaired while the counters match the
                   // last reduction. The next statement makes the sale differ by one cent, 1500.01
                   // against 1500.00, and that is enough to refuse.
                   t.GravaArquivo({"", "x", "y"});
                   t.Sql("UPDATE FAT_IMPRESSORA_FISCAL SET VENDA_BRUTA = 1500.01");
                 },
                 false, "[Erro 2526] Série criptografada, lida do arquivo [", ""},
        TCasoEcf{"OutraSerie",
                 [](ImpressoraFiscalTest& t) {
                   // This serial ends in the same four digits, so the file name still fits and
                   // only the content gives the difference away.
                   t.GravaArquivo({Criptografa("ZZ0000005678"), Criptografa("000000000001234567"), "MD5-PAF-0001"});
                 },
                 false, "[Erro 2526]", ""},
        TCasoEcf{"GrandeTotalDiferenteImpressoraReiniciada",
                 [](ImpressoraFiscalTest& t) {
                   // The file says 1.00 while the database says 12345.67. Since NUM_CRO becomes 4
                   // against 3 in the last reduction, the printer counts as restarted and the file
                   // is rewritten with the database total.
                   t.GravaArquivo({Criptografa(kSerieEcf), Criptografa("000000000000000100"), "MD5-PAF-0001"});
                   t.Sql("UPDATE FAT_IMPRESSORA_FISCAL SET NUM_CRO = 4");
                 },
                 true, "", "000000000001234567"},
        TCasoEcf{"GrandeTotalDiferente",
                 [](ImpressoraFiscalTest& t) {
                   // The same wrong total without a restart: the check refuses, and the file keeps
                   // the total it had.
                   t.GravaArquivo({Criptografa(kSerieEcf), Criptografa("000000000000000100"), "MD5-PAF-0001"});
                 },
                 false, "[Erro 2420] Valor da Grande Total (GT) criptografado, lido do arquivo [", "000000000000000100"},
        TCasoEcf{"ReducaoZDeHoje",
                 [](ImpressoraFiscalTest& t) {
                   // Dated on the processing day itself, which blocks the sale although the file
                   // still matches.
                   t.Sql("INSERT INTO FAT_IMP_FISCAL_REDUCAOZ (EMPRESA, REVENDA, IMPRESSORA, DTA_REDUCAO, "
                              "NUM_COO, CREDUCOES_Z, NUM_CRO, VENDA_BRUTA) VALUES (1, 2, 'ECF1', '2026-12-17 08:00:00', "
                              "950, 41, 3, 0)");
                 },
                 false, "Redução Z já foi emitida para o dia de hoje!", "000000000001234567"},
        TCasoEcf{"AplicativoFiscalDiferente",
                 [](ImpressoraFiscalTest& t) {
                   t.UsaPaf();
                   t.GravaArquivo({Criptografa(kSerieEcf), Criptografa("000000000001234567"), "OUTRO"});
                 },
                 false, "O código de identificação do aplicativo fiscal", ""}),
    [](const ::testing::TestParamInfo<TCasoEcf>& i) { return std::string(i.param.Nome); });

TEST_F(ImpressoraFiscalTest, TheLastZReductionAndWhenTheFileMayBeRebuilt) {
  QString data, z, coo, cro, venda;
  funcoes->RetornaDadosUltimaRedZSavrel("ECF1", data, z, coo, cro, venda);
  EXPECT_EQ(data, DateTimeToStr(EncodeDate(2026, 12, 16) + EncodeTime(18, 0, 0, 0)));
  EXPECT_EQ(z, "40");
  EXPECT_EQ(coo, "900");
  EXPECT_EQ(cro, "3");
  EXPECT_EQ(StrToFloat(venda), 1500.0);
  // A printer without reductions gives "0" for the numbers and the zero date as text, not empty
  // strings.
  funcoes->RetornaDadosUltimaRedZSavrel("OUTRA", data, z, coo, cro, venda);
  EXPECT_EQ(z, "0");
  EXPECT_EQ(coo, "0");
  EXPECT_EQ(cro, "0");
  EXPECT_EQ(venda, "0");
  EXPECT_EQ(data, DateTimeToStr(0));

  EXPECT_TRUE(funcoes->PodeRecomporArquivoEcfSC(40, 4, 0, "qualquer", "V", "ECF1"));   // restarted printer
  EXPECT_FALSE(funcoes->PodeRecomporArquivoEcfSC(40, 4, 1500, "qualquer", "S", "ECF1"));
  EXPECT_FALSE(funcoes->PodeRecomporArquivoEcfSC(40, 3, 1500, "qualquer", "V", "ECF1"));
  // With "S" and an empty fourth argument, all three counters must equal the last reduction: 40, 3
  // and 1500. The next two calls change one each, the count to 41 and the sale by a cent, and both
  // are refused.
  EXPECT_TRUE(funcoes->PodeRecomporArquivoEcfSC(40, 3, 1500, "", "S", "ECF1"));
  EXPECT_FALSE(funcoes->PodeRecomporArquivoEcfSC(41, 3, 1500, "", "S", "ECF1"));
  EXPECT_FALSE(funcoes->PodeRecomporArquivoEcfSC(40, 3, 1500.01, "", "S", "ECF1"));
}

TEST_F(ImpressoraFiscalTest, TheRewriteKeepsTheSerialLineAndWritesTheGrandTotalAndTheIdentityCode) {
  // The first line is not a ciphered serial, which proves that the rewrite keeps it as found. The
  // fourth line must disappear.
  GravaArquivo({"SERIE-GUARDADA", "antigo", "antigo", "sobra"});
  funcoes->AtualizaVendaBrutaEcf(pasta.path() + "/", kSerieEcf, 82.3);
  const QStringList linhas = LeArquivo();
  ASSERT_EQ(linhas.size(), 3);
  EXPECT_EQ(linhas[0], "SERIE-GUARDADA");
  EXPECT_EQ(Descriptografa(linhas[1]), "000000000000008230");
  EXPECT_EQ(linhas[2], "MD5-PAF-0001");

  // With no file to keep a serial line from, the rewrite has to cipher the serial number it is
  // given.
  QFile::remove(Arquivo());
  // The sum is slightly more than 0.3 in binary, yet it must be written as exactly 30 cents.
  funcoes->AtualizaVendaBrutaEcf(pasta.path(), kSerieEcf, 0.1 + 0.2);  // folder without its separator
  const QStringList novas = LeArquivo();
  ASSERT_EQ(novas.size(), 3);
  EXPECT_EQ(novas[0], Criptografa(kSerieEcf));
  EXPECT_EQ(Descriptografa(novas[1]), "000000000000000030");
}

}  // namespace impressora_fiscal_test
