// The interstate ICMS sharing through the general-functions client module: the outputs of one
// line, the module fields that steer it (origin of the operation's lookups, year of the invoice
// being returned) and the facts of a separate delivery place.
#include <gtest/gtest.h>

#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace {

class PartilhaICMSTeste : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetUFRevenda("SC");
    // Customer 60: exempt, in SP (method "U"); customer 70: the delivery place of contact 5 in PR.
    db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, UF, UF_ENTREGA, ENDERECO_MALA) values (60, 'C', 'J', "
             "'SP', 'SP', 1)");
    db->Exec("insert into FAT_PESSOA_JURIDICA (CLIENTE, INSCRICAO_ESTADUAL) values (60, 'ISENTO')");
    db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, UF, UF_ENTREGA) values (70, 'L', 'J', 'PR', 'PR')");
    db->Exec("insert into FAT_PESSOA_JURIDICA (CLIENTE, INSCRICAO_ESTADUAL) values (70, 'ISENTO')");
    db->Exec("insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM, COD_LOCAL_ENTREGA, UF_ENTREGA, "
             "CONSUMIDOR_FINAL, INDICADOR_PRESENCA) values (1, 2, 5, 'OS', 70, 'PR', 'S', 9)");
    db->Exec("insert into GER_ESTADO (UF, FORMA_CALC_IMPOSTOS_NT2015_03) values ('SP', 'U')");
    db->Exec("update or insert into GER_REVENDA (EMPRESA, REVENDA, UF, PCT_PARTILHA_ICMS_INTER) values (1, 2, 'SC', 100) "
             "matching (EMPRESA, REVENDA)");
    for (const auto& [uf, destino] : {std::pair{"SP", 18}, std::pair{"PR", 19}})
      db->Exec("insert into FAT_CFOP_UF (EMPRESA, REVENDA, CODFISCAL_OPERACAO, UF, ALIQ_ICMS_UF_DESTINO, "
               "ALIQ_ICMS_UF_ENVOLVI, ALIQ_ICMS_COMB_POBRE) values (1, 2, 6108, ?, ?, 12, 0)",
               {QString::fromLatin1(uf), destino});
  }
  struct Saida {
    QString UF;
    bool Calcula = false;
    double Partilha = 0, AliqDest = 0, AliqInter = 0, AliqFCP = 0, Rem = 0, Dest = 0, FCP = 0, Base = 0, BCFCP = 0,
           PctDif = 0, Diferido = 0, Efetivo = 0, Normal = 0;
  };
  Saida Calcula(const char* origem, int contato) {
    Saida s;
    funcoes->VeSeCalcICMSOperInter("60", "6108", QLatin1String(origem), contato, 1000, 0, s.UF, s.Calcula, s.Partilha,
                                   s.AliqDest, s.AliqInter, s.AliqFCP, s.Rem, s.Dest, s.FCP, s.Base, s.BCFCP,
                                   s.PctDif, s.Diferido, s.Efetivo, s.Normal);
    return s;
  }
};

}  // namespace

TEST_F(PartilhaICMSTeste, TheModuleFieldsSteerTheSharingOfALine) {
  // The customer's own state: base R2(1000 / 0.82), DIF 219.51 - 146.34, all of it to SP.
  Saida s = Calcula("P", 5);
  EXPECT_TRUE(s.Calcula);
  EXPECT_EQ(s.UF, "SP");
  EXPECT_NEAR(s.Base, 1219.51, 1e-9);
  EXPECT_NEAR(s.Dest, 73.17, 1e-9);
  EXPECT_NEAR(s.Rem, 0, 1e-9);
  EXPECT_EQ(s.AliqDest, 18);

  // A return of a 2017 invoice shares 60 %: 43.90 to the destination, 29.27 to the origin.
  funcoes->iPvAnoDevolucao = 2017;
  s = Calcula("P", 5);
  EXPECT_EQ(s.Partilha, 60);
  EXPECT_NEAR(s.Dest, 43.90, 1e-9);
  EXPECT_NEAR(s.Rem, 29.27, 1e-9);
  funcoes->iPvAnoDevolucao = 0;

  // The service-order origin finds the operation of contact 5, whose delivery place in PR (an
  // exempt final consumer, not present) takes PR's rates: base R2(1000 / 0.81), DIF 234.57 - 148.15.
  funcoes->sPvTipoOS = QStringLiteral("OS");
  s = Calcula("P", 5);
  EXPECT_TRUE(s.Calcula);
  EXPECT_EQ(s.UF, "PR");
  EXPECT_EQ(s.AliqDest, 19);
  EXPECT_NEAR(s.Base, 1234.57, 1e-9);
  EXPECT_NEAR(s.Dest, 86.42, 1e-9);
  EXPECT_TRUE(funcoes->sPvFormaCalcImpostosNT201503.isEmpty());
}

TEST_F(PartilhaICMSTeste, TheDeliveryPlaceFactsOrNothing) {
  QString uf = "x", consumidor = "x", ie = "x", presenca = "x";
  funcoes->ConfereEnderecoEntrega("71", "OS", 5, uf, consumidor, ie, presenca);
  EXPECT_EQ(QStringList({uf, consumidor, ie, presenca}), QStringList({"x", "x", "x", "x"}));
  funcoes->ConfereEnderecoEntrega("70", "OS", 5, uf, consumidor, ie, presenca);
  EXPECT_EQ(QStringList({uf, consumidor, ie, presenca}), QStringList({"PR", "S", "ISENTO", "9"}));
}

// A customer code without a row resets every output but hands the caller's poverty-fund base back
// as it came.
TEST_F(PartilhaICMSTeste, AnUnknownCustomerKeepsTheCallersPovertyFundBase) {
  Saida s;
  s.UF = "SP";
  s.Calcula = true;
  s.Partilha = s.AliqDest = s.AliqInter = s.AliqFCP = s.Rem = s.Dest = s.FCP = s.Base = 9;
  s.PctDif = s.Diferido = s.Efetivo = s.Normal = 9;
  s.BCFCP = 250.75;
  funcoes->VeSeCalcICMSOperInter("999", "6108", "P", 5, 1000, 0, s.UF, s.Calcula, s.Partilha, s.AliqDest, s.AliqInter,
                                 s.AliqFCP, s.Rem, s.Dest, s.FCP, s.Base, s.BCFCP, s.PctDif, s.Diferido, s.Efetivo,
                                 s.Normal);
  EXPECT_DOUBLE_EQ(s.BCFCP, 250.75);
  EXPECT_FALSE(s.Calcula);
  EXPECT_EQ(s.UF, "");
  for (double v : {s.Partilha, s.AliqDest, s.AliqInter, s.AliqFCP, s.Rem, s.Dest, s.FCP, s.Base, s.PctDif, s.Diferido,
                   s.Efetivo, s.Normal})
    EXPECT_EQ(v, 0);
}
