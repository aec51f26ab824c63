// The relieved ICMS of a part, a vehicle and a free-description line through the client's
// forwards, on a fresh embedded database holding the dealership, states, customers, tax codes,
// CFOP references and rates the formulas read. Every expected value is worked out by hand.
#include <gtest/gtest.h>

#include <functional>

#include "core/Aplicacao.h"
#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace icms_desonerado_test {

class ICMSDesoneradoTest : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetUFRevenda("SC");
    apl->SetCodigo_do_Cliente(500);
    db->Exec(
        "insert into GER_REVENDA (EMPRESA, REVENDA, UF, PCT_PIS, PCT_COFINS, UTILIZA_SUFRAMA_NORDESTE, "
        "EXCL_PIS_COFINS_SUFRAMA_NORDT) values (1, 2, 'SC', 1.65, 7.6, 'N', 'N')");
    // The formula by state: SC proportional, PR gross-up, RS none, MG not set; AM has no row.
    db->Exec("insert into GER_ESTADO (UF, ICMSDESONERADO_NOVAFORMULA) values ('SC', 'S')");
    db->Exec("insert into GER_ESTADO (UF, ICMSDESONERADO_NOVAFORMULA) values ('PR', 'D')");
    db->Exec("insert into GER_ESTADO (UF, ICMSDESONERADO_NOVAFORMULA) values ('RS', 'N')");
    db->Exec("insert into GER_ESTADO (UF, ICMSDESONERADO_NOVAFORMULA) values ('MG', null)");
    // Customers: 500 SC, 501 PR, 502 RS, 503 MG, 504 AM (by billing address).
    const std::pair<int, const char*> clientes[] = {{500, "SC"}, {501, "PR"}, {502, "RS"}, {503, "MG"}, {504, "AM"}};
    for (const auto& [cliente, uf] : clientes)
      db->Exec(
          "insert into FAT_CLIENTE (CLIENTE, NOME, ENDERECO_MALA, UF_ENTREGA, UF_COBRANCA, "
          "EH_ZONA_FRANCA_MANAUS) values (?, 'CLIENTE', 2, 'XX', ?, 'N')",
          {cliente, QString::fromLatin1(uf)});
    db->Exec(
        "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO, CALCULA_PIS_COFINS, "
        "ISENTO_CALCULA_PIS_COFINS_ZFM) values ('S01', 'S', 'N', 'S', 'S')");
    // Tax codes: 10 exempt CST 40 on the whole value, 20 reduced base CST 20 (base 40), 21 the same
    // with a reduction percentage of 30, 30 taxed with substitution, 31 an exempt operation kind,
    // 70 vehicle with a 30 % base (CST 70), 80 CST 40 with a zero base, 99 fully taxed CST 00.
    struct Codigo {
      int codigo;
      const char* operacao;
      double base, reducao;
      const char *substituicao, *cst;
    };
    const Codigo codigos[] = {{10, "1", 100, 0, "N", "40"},   {20, "1", 40, 0, "N", "20"},
                              {21, "1", 40, 30, "N", " 20 "}, {30, "1", 100, 0, "S", "10"},
                              {31, "2", 100, 0, "N", "40"},   {70, "1", 30, 0, "N", "070"},
                              {80, "1", 0, 0, "N", "040"},    {99, "1", 100, 0, "N", "00"}};
    int ref = 0;
    for (const Codigo& c : codigos) {
      db->Exec(
          "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL, BASE_ICM, "
          "PERC_RED_BASE_ICM, SUBSTITUICAO, CODIGO_CST) values (1, ?, ?, ?, ?, ?, ?)",
          {c.codigo, QString::fromLatin1(c.operacao), c.base, c.reducao, QString::fromLatin1(c.substituicao),
           QString::fromLatin1(c.cst)});
      db->Exec(
          "insert into FAT_TRANSACAO_TRIBUTACAO (ID_REF, EMPRESA, REVENDA, TIPO_TRANSACAO, CODIGO_TRIBUTACAO_ORI, "
          "CODIGO_TRIBUTACAO) values (?, 1, 2, 'S01', ?, ?)",
          {++ref, c.codigo, c.codigo});
    }
    // Every in-state line of S01 goes to CFOP 5102 (rate set by each case).
    db->Exec(
        "insert into FAT_TRANSACAO_CFOP (ID_REF, EMPRESA, REVENDA, TIPO_TRANSACAO, ABRANGENCIA, TIPO_ITEM, "
        "CODIGO_TRIBUTACAO, CODFISCAL_OPERACAO) values (1, 1, 2, 'S01', 'D', null, null, 5102)");
    db->Exec(
        "insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, ALIQUOTA_ICMS, ANTECIPACAO, "
        "ICMS_RETIDO_SUBST) values (1, 2, 5102, 12, 'N', 'N')");
    db->Exec(
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, CODIGO_TRIBUTACAO_S, BASE_PIS, BASE_COFINS, "
        "POSICAO_FISCAL) values (1, 7, 10, 100, 100, '87089990')");
    db->Exec(
        "insert into VEI_VEICULO (EMPRESA, VEICULO, TRIBUTA_VEICULO, PCT_BASE_PIS, PCT_BASE_COFINS) "
        "values (1, 77, 70, 100, 100)");
    dialogos->Clear();
  }
  void Aliquota(double a, const char* antecipacao = "N", const char* retido = "N") {
    db->Exec("update FAT_CODFISCAL_OPERACAO set ALIQUOTA_ICMS = ?, ANTECIPACAO = ?, ICMS_RETIDO_SUBST = ?",
             {a, QString::fromLatin1(antecipacao), QString::fromLatin1(retido)});
  }
  void SuframaNordeste(const char* utiliza, const char* exclui) {
    db->Exec("update GER_REVENDA set UTILIZA_SUFRAMA_NORDESTE = ?, EXCL_PIS_COFINS_SUFRAMA_NORDT = ?",
             {QString::fromLatin1(utiliza), QString::fromLatin1(exclui)});
  }
  double DescLivre(int cliente, int codigo, double valor, double pisCofins = 0, int cfop = 5102) {
    return funcoes->CalculaICMSDesoneradoDescLivre(cliente, "S01", codigo, cfop, valor, -1, -1, 0, pisCofins);
  }
  double Item(int cliente, double valor, bool consumidorFinal = false) {
    return funcoes->CalculaICMSItem(7, cliente, "S01", valor, -1, -1, 1, consumidorFinal);
  }
  double Veiculo(int cliente, int codigo, double valor, bool consumidorFinal = false) {
    return funcoes->CalculaICMSDesoneradoVeiculo("77", cliente, "S01", codigo, valor, 1, 2, 1, consumidorFinal);
  }
};

TEST_F(ICMSDesoneradoTest, FormulaOfTheCustomersState) {
  db->Exec(
      "insert into FAT_CLIENTE (CLIENTE, NOME, ENDERECO_MALA, UF_ENTREGA, UF_COBRANCA) values "
      "(600, 'ENTREGA', 1, 'PR', 'RS')");
  db->Exec(
      "insert into FAT_CLIENTE (CLIENTE, NOME, ENDERECO_MALA, UF_ENTREGA, UF_COBRANCA) values "
      "(601, 'SEM UF', 2, 'RS', null)");
  db->Exec(
      "insert into FAT_CLIENTE (CLIENTE, NOME, ENDERECO_MALA, UF_ENTREGA, UF_COBRANCA) values "
      "(602, 'MALA NULA', null, 'RS', 'PR')");
  const std::pair<int, const char*> casos[] = {{500, "S"},  {501, "D"}, {502, "N"}, {503, "S"},  // MG: null reads "S"
                                               {504, "AM"},  // no state row: the state itself
                                               {600, "D"},   // delivery address
                                               {601, "S"},   // empty state: the dealership's (SC)
                                               {602, "D"},   // no address kind: billing
                                               {999, ""}};   // no customer
  for (const auto& [cliente, formula] : casos)
    EXPECT_EQ(funcoes->RetornaICMSDESONERADO_NOVAFORMULA(cliente), QString::fromLatin1(formula)) << cliente;
}

TEST_F(ICMSDesoneradoTest, FreeDescriptionLinesByFormulaAndTaxCode) {
  struct Caso {
    const char* descricao;
    int cliente, codigo;
    double aliquota, valor, esperado;
  };
  const Caso casos[] = {
      // Gross-up (PR): 1000 / 0.82 x 0.18 = 219.512... ; CST 20 with base 40: R = 40,
      // 1000 x (1 - 0.6 x 0.12) / 0.88 - 1000 = 54.545... ; with reduction 30 (CST " 20 " trimmed):
      // 1000 x (1 - 0.7 x 0.12) / 0.88 - 1000 = 40.909...
      {"D CST 40", 501, 10, 18, 1000, 219.51},
      {"D CST 20 base", 501, 20, 12, 1000, 54.55},
      {"D CST 20 reduction", 501, 21, 12, 1000, 40.91},
      {"D CST 00", 501, 99, 12, 1000, 0},
      {"D zero value", 501, 10, 18, 0, 0},
      // Proportional (SC, MG null, AM without a row): 1000 x 100 / 100 x 0.12 = 120; base 40 gives 48.
      {"S base 100", 500, 10, 12, 1000, 120},
      {"S base 40", 500, 20, 12, 1000, 48},
      {"S zero base", 500, 80, 12, 1000, 0},
      {"S cents", 500, 10, 17, 333.33, 56.67},  // 333.33 x 0.17 = 56.6661
      {"null formula", 503, 10, 12, 1000, 120},
      {"state without row", 504, 10, 12, 1000, 120},
      // No relief: the state (RS), substitution, an exempt operation kind, a CFOP without rate.
      {"N state", 502, 10, 12, 1000, 0},
      {"substitution", 500, 30, 12, 1000, 0},
      {"exempt operation", 500, 31, 12, 1000, 0},
      {"no rate", 501, 10, 0, 1000, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.descricao);
    Aliquota(c.aliquota);
    EXPECT_NEAR(DescLivre(c.cliente, c.codigo, c.valor), c.esperado, 1e-9);
  }
  EXPECT_EQ(dialogos->CallCount(), 0);
}

TEST_F(ICMSDesoneradoTest, AnticipatedOrRetainedIcmsNeedsTheNortheastSuframaRules) {
  for (const auto& [antecipacao, retido] : {std::pair{"S", "N"}, std::pair{"N", "S"}}) {
    SCOPED_TRACE(antecipacao);
    Aliquota(12, antecipacao, retido);
    SuframaNordeste("N", "N");
    EXPECT_DOUBLE_EQ(DescLivre(500, 10, 1000), 0);
    SuframaNordeste("S", "N");
    EXPECT_DOUBLE_EQ(DescLivre(500, 10, 1000), 120);
  }
  // Substitution is relieved too under those rules.
  Aliquota(12);
  EXPECT_DOUBLE_EQ(DescLivre(500, 30, 1000), 120);
  SuframaNordeste("N", "N");
  EXPECT_DOUBLE_EQ(DescLivre(500, 30, 1000), 0);
}

TEST_F(ICMSDesoneradoTest, ExcludedPisAndCofinsAreAddedToTheProportionalFormulaOnly) {
  SuframaNordeste("S", "S");
  Aliquota(12);
  // Free description: the caller's PIS + COFINS.
  EXPECT_DOUBLE_EQ(DescLivre(500, 10, 1000, 9.25), 129.25);
  EXPECT_DOUBLE_EQ(DescLivre(501, 10, 1000, 9.25), 136.36);  // gross-up: 1000 / 0.88 x 0.12 = 136.3636
  // Part: PIS 1000 x 100 / 100 x 1.65 % = 16.50, COFINS 1000 x 7.6 % = 76.00.
  EXPECT_DOUBLE_EQ(Item(500, 1000), 212.5);
  // A final consumer in the free-trade zone on a transaction exempt there pays no PIS/COFINS.
  db->Exec("update FAT_CLIENTE set EH_ZONA_FRANCA_MANAUS = 'S' where CLIENTE = 500");
  EXPECT_DOUBLE_EQ(Item(500, 1000, true), 120);
  EXPECT_DOUBLE_EQ(Item(500, 1000, false), 212.5);
  // Without the exclusion nothing is added.
  SuframaNordeste("S", "N");
  EXPECT_DOUBLE_EQ(Item(500, 1000), 120);
  EXPECT_DOUBLE_EQ(DescLivre(500, 10, 1000, 9.25), 120);
}

TEST_F(ICMSDesoneradoTest, PartsAndVehicles) {
  Aliquota(12);
  struct Caso {
    const char* descricao;
    std::function<double()> calcula;
    double esperado;
  };
  const Caso casos[] = {
      {"part, session's customer", [&] { return Item(0, 1000); }, 120},
      {"part, gross-up", [&] { return Item(501, 1000); }, 136.36},
      {"part, state without relief", [&] { return Item(502, 1000); }, 0},
      // The vehicle's own code 70 (base 30): the relieved base is 70 %: 1000 x 70 / 100 x 0.12 = 84.
      {"vehicle, own code", [&] { return Veiculo(500, 0, 1000); }, 84},
      {"vehicle, code given", [&] { return Veiculo(500, 10, 1000); }, 120},
      // Gross-up CST 070 with R = 30: 1000 x (1 - 0.7 x 0.12) / 0.88 - 1000 = 40.909...
      {"vehicle, gross-up", [&] { return Veiculo(501, 0, 1000); }, 40.91},
      {"vehicle unknown",
       [&] { return funcoes->CalculaICMSDesoneradoVeiculo("X9", 500, "S01", 0, 1000, 1, 2, 1, false); }, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.descricao);
    EXPECT_NEAR(c.calcula(), c.esperado, 1e-9);
  }
}

TEST_F(ICMSDesoneradoTest, PovertyFundOfRioDeJaneiroOnlyInTheGrossUp) {
  apl->SetUFRevenda("RJ");
  db->Exec("update GER_REVENDA set UF = 'RJ'");
  db->Exec(
      "insert into FAT_CFOP_UF (EMPRESA, REVENDA, CODFISCAL_OPERACAO, UF, ALIQ_ICMS_COMB_POBRE) "
      "values (1, 2, 5102, 'RJ', 2)");
  Aliquota(18);
  EXPECT_DOUBLE_EQ(DescLivre(501, 10, 1000), 250);  // 1000 / 0.8 x 0.2
  EXPECT_DOUBLE_EQ(Item(501, 1000), 250);
  EXPECT_DOUBLE_EQ(DescLivre(500, 10, 1000), 180);  // proportional: the CFOP rate alone
  apl->SetUFRevenda("SC");
  db->Exec("update GER_REVENDA set UF = 'SC'");
  EXPECT_DOUBLE_EQ(DescLivre(501, 10, 1000), 219.51) << "outside RJ there is no fund";
}

TEST_F(ICMSDesoneradoTest, RateOfAHundredPercentHasNoGrossUp) {
  for (double a : {100.0, 120.0}) {
    SCOPED_TRACE(a);
    dialogos->Clear();
    Aliquota(a);
    EXPECT_DOUBLE_EQ(DescLivre(501, 10, 1000), 0);
    ASSERT_EQ(dialogos->CallCount(), 1);
    EXPECT_TRUE(dialogos->LastCall().Text.contains("ICMS desonerado")) << dialogos->LastCall().Text.toStdString();
    EXPECT_EQ(dialogos->LastCall().Type, mtWarning);
  }
  // The proportional formula has no division: the whole value at 100 %.
  dialogos->Clear();
  Aliquota(100);
  EXPECT_DOUBLE_EQ(DescLivre(500, 10, 1000), 1000);
  EXPECT_EQ(dialogos->CallCount(), 0);
}

TEST_F(ICMSDesoneradoTest, NoCfopForTheSituationWarnsAndGivesZero) {
  db->Exec("delete from FAT_TRANSACAO_CFOP");
  const QString aviso = QString::fromUtf8(
      "[Erro 2081] Não foram encontradas operações fiscais para esta situação. \r\n\r\nA referência deve ser "
      "cadastrada em [Faturamento - Cadastros - Referência Código Fiscal Operação] ou [Faturamento - Cadastros - Ref. "
      "NCM x Cód. Trib x CFOP].Não irá calcular o valor do ICMS!");
  for (const auto& calcula : std::initializer_list<std::function<double()>>{
           [&] { return Item(500, 1000); }, [&] { return Veiculo(500, 0, 1000); },
           [&] { return DescLivre(500, 10, 1000, 0, -1); }}) {
    dialogos->Clear();
    EXPECT_DOUBLE_EQ(calcula(), 0);
    ASSERT_EQ(dialogos->CallCount(), 1);
    EXPECT_EQ(dialogos->LastCall().Text, aviso);
    EXPECT_EQ(dialogos->LastCall().Type, mtWarning);
  }
  // A line that stops at an earlier gate asks nothing.
  dialogos->Clear();
  EXPECT_DOUBLE_EQ(Item(502, 1000), 0);
  EXPECT_EQ(dialogos->CallCount(), 0);
}

}  // namespace icms_desonerado_test
