// Presence indicator, final consumer and free-trade zone of a contact; the ICMS shares of a value
// by tax code; the rounding of the service tax.
#include "tests/general/GeralServerTeste.h"

class PerfilFiscalContatoTest : public GeralServerTeste {
 protected:
  void SetUp() override {
    GeralServerTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Session dealership 1/2; its parts department 10 and vehicles department 20.
    db->Exec("insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Empresa')");
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME, USAR_PER_ACRESCIMO_PARTILHA) values (1, 2, 'R', 'N')");
    db->Exec("insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, IDENTIFICACAO) values (1, 2, 10, 'P')");
    db->Exec("insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, IDENTIFICACAO) values (1, 2, 20, 'V')");
    db->Exec("insert into CAC_FORMA_CONTATO (EMPRESA, FORMA_CONTATO, INDICADOR_PRESENCA) values (1, 1, 1)");
    db->Exec("insert into CAC_FORMA_CONTATO (EMPRESA, FORMA_CONTATO, INDICADOR_PRESENCA) values (1, 2, 4)");
    db->Exec("insert into CAC_FORMA_CONTATO (EMPRESA, FORMA_CONTATO, INDICADOR_PRESENCA) values (1, 9, 9)");
    db->Exec("insert into VEI_PARAMETRO (EMPRESA, REVENDA, FORMA_CONTATO) values (1, 2, 9)");
    db->Exec("insert into FAT_CATEGORIA_CLIENTE (CATEGORIA, CONSUMIDOR_FINAL) values (1, 'S')");
    db->Exec("insert into FAT_CATEGORIA_CLIENTE (CATEGORIA, CONSUMIDOR_FINAL) values (2, null)");
    // 100 a person in the final-consumer category delivering in SP; 101 a company in the same
    // category in the free-trade zone, delivering in AM.
    db->Exec("insert into FAT_CLIENTE (CLIENTE, FISJUR, UF_ENTREGA, CATEGORIA, EH_ZONA_FRANCA_MANAUS) values "
             "(100, 'F', 'SP', 1, 'N')");
    db->Exec("insert into FAT_CLIENTE (CLIENTE, FISJUR, UF_ENTREGA, CATEGORIA, EH_ZONA_FRANCA_MANAUS) values "
             "(101, 'J', 'AM', 1, 'S')");
    db->Exec("insert into FAT_CLIENTE (CLIENTE, FISJUR, UF_ENTREGA, CATEGORIA) values (102, 'F', 'AM', 2)");
  }
  void Contato(int contato, int departamento, int cliente, const QVariant& forma = {}) {
    db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DEPARTAMENTO, CLIENTE, FORMA_CONTATO) values "
             "(1, 2, ?, ?, ?, ?)",
             {contato, departamento, cliente, forma.isValid() ? forma : QVariant(QMetaType(QMetaType::Int))});
  }
  void Partilha(bool ligada) {
    db->Exec("update GER_REVENDA set USAR_PER_ACRESCIMO_PARTILHA = ? where EMPRESA = 1 and REVENDA = 2",
             {ligada ? "S" : "N"});
  }
  void ParametroPecas(int forma) {
    db->Exec("insert into PEC_PARAMETRO (EMPRESA, REVENDA, FORMA_CONTATO) values (1, 2, ?)", {forma});
  }
  struct Resultado {
    int IndPres;
    QString ConsFinal;
    bool Zona;
  };
  Resultado Perfil(int contato, const QString& ufRevenda = QStringLiteral("SP")) {
    Resultado r{-7, QStringLiteral("?"), false};
    dm->RetornaIndPresEConsFinal(1, 2, contato, r.IndPres, r.ConsFinal, ufRevenda, r.Zona);
    return r;
  }
};

TEST_F(PerfilFiscalContatoTest, SemContatoNadaMuda) {
  auto r = Perfil(0);
  EXPECT_EQ(r.IndPres, -7);
  EXPECT_EQ(r.ConsFinal, "?");
  // A contact that exists nowhere keeps the caller's values, except the department default
  // presence when partilha is off.
  r = Perfil(555);
  EXPECT_EQ(r.IndPres, -7);
  ParametroPecas(2);
  r = Perfil(555);
  EXPECT_EQ(r.IndPres, 4);
  EXPECT_EQ(r.ConsFinal, "?");
  EXPECT_FALSE(r.Zona);
  Partilha(true);
  r = Perfil(556);
  EXPECT_EQ(r.IndPres, -7);
}

TEST_F(PerfilFiscalContatoTest, DadoAdicionalDecide) {
  Contato(1, 10, 100);
  db->Exec("insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, INDICADOR_PRESENCA, CONSUMIDOR_FINAL) "
           "values (1, 2, 1, 2, 'N')");
  auto r = Perfil(1);
  EXPECT_EQ(r.IndPres, 2);
  EXPECT_EQ(r.ConsFinal, "S") << "a person in a final-consumer category is a final consumer";
  EXPECT_TRUE(dm->ExisteIndicadorPresenca(1, 2, 1));

  // A company stays "N" even in a final-consumer category; the zone flag comes from the customer.
  Contato(2, 10, 101);
  db->Exec("insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, CONSUMIDOR_FINAL) values (1, 2, 2, 'N')");
  r = Perfil(2);
  EXPECT_EQ(r.ConsFinal, "N");
  EXPECT_TRUE(r.Zona);
  EXPECT_EQ(r.IndPres, 1);
  EXPECT_FALSE(dm->ExisteIndicadorPresenca(1, 2, 2));
  EXPECT_FALSE(dm->ExisteIndicadorPresenca(1, 2, 3));
}

TEST_F(PerfilFiscalContatoTest, PresencaPorPartilhaEUFDeEntrega) {
  // Customer 101 delivers in AM; the dealership is in SP.
  Contato(3, 10, 101);
  db->Exec("insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO) values (1, 2, 3)");
  Partilha(true);
  EXPECT_EQ(Perfil(3).IndPres, 3);
  EXPECT_EQ(Perfil(3, "AM").IndPres, 1);
  Partilha(false);
  EXPECT_EQ(Perfil(3).IndPres, 1);
  ParametroPecas(2);
  EXPECT_EQ(Perfil(3).IndPres, 4) << "the parts department's default contact form";
}

TEST_F(PerfilFiscalContatoTest, ContatoSemDadoAdicionalUsaFormaDeContato) {
  // Vehicles department: its parameter table's contact form (9) is the default; the contact's own
  // form (1) wins when it has an indicator.
  Contato(4, 20, 100, 1);
  auto r = Perfil(4);
  EXPECT_EQ(r.IndPres, 1);
  EXPECT_EQ(r.ConsFinal, "S");
  Contato(5, 20, 102);
  r = Perfil(5);
  EXPECT_EQ(r.IndPres, 9);
  EXPECT_EQ(r.ConsFinal, "?") << "a category without the flag keeps the caller's value";
}

TEST_F(PerfilFiscalContatoTest, ICMSPorCodigoDeTributacao) {
  db->Exec("insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL, BASE_ICM, SUBSTITUICAO, "
           "BCRED_ISEN_OUT) values (1, 1, '1', 100, 'N', null)");
  db->Exec("insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL, BASE_ICM, SUBSTITUICAO, "
           "BCRED_ISEN_OUT) values (1, 2, '1', 61.11, 'S', 'O')");
  db->Exec("insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL) values (1, 3, '3')");
  db->Exec("insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL) values (1, 4, '2')");
  struct Caso {
    const char* Arredonda;
    const char* Reduz;
    double Valor, Aliq;
    int Codigo;
    double Icms, Isento, Outros, Base;
    bool St;
  };
  const Caso casos[] = {
      {"S", "N", 82.30, 15, 1, 12.34, 0, 0, 82.30, false},   // 12.345 rounds half to even
      {"N", "N", 82.30, 15, 1, 12.34, 0, 0, 82.30, false},   // truncation
      {"S", "N", 100, 18, 2, 11.0, 38.89, 0, 61.11, true},   // reduced base, remainder exempt
      {"S", "S", 100, 18, 2, 11.0, 0, 0, 100, true},         // reduced base kept whole: nothing left over
      {"S", "N", 50, 18, 3, 0, 0, 50, 0, false},             // "other"
      {"S", "N", 50, 18, 4, 0, 50, 0, 0, false},             // exempt
      {"S", "N", 50, 18, 99, 0, 0, 0, 0, false},             // no such tax code
  };
  for (const Caso& c : casos) {
    double isento = -1, outros = -1, base = -1, reduzido = -1;
    bool st = !c.St;
    const double icms = dm->CalculaICMSFSEE(c.Arredonda, c.Reduz, c.Valor, c.Aliq, c.Codigo, isento, outros, base,
                                            reduzido, st);
    SCOPED_TRACE(c.Codigo);
    EXPECT_NEAR(icms, c.Icms, 1e-9);
    EXPECT_NEAR(isento, c.Isento, 1e-9);
    EXPECT_NEAR(outros, c.Outros, 1e-9);
    EXPECT_NEAR(base, c.Base, 1e-9);
    EXPECT_EQ(st, c.St);
  }
}

TEST_F(PerfilFiscalContatoTest, ArredondamentoDoISSQN) {
  // 2.5 % of 100.5 = 2.5125; 5 % of 10.25 = 0.5125; 5 % of 10.3 = 0.515 (an exact half cent in
  // decimal, not in binary).
  EXPECT_DOUBLE_EQ(dm->ArredondamentoISSQN("S", 100.5, 2.5), 2.51);
  EXPECT_DOUBLE_EQ(dm->ArredondamentoISSQN("N", 100.5, 2.5), 2.51);
  EXPECT_DOUBLE_EQ(dm->ArredondamentoISSQN("C", 10.3, 5), 0.52);
  EXPECT_DOUBLE_EQ(dm->ArredondamentoISSQN("C", 10.5, 5), 0.52);  // 0.525: half to the even cent
  EXPECT_DOUBLE_EQ(dm->ArredondamentoISSQN("X", 10.59, 5), 0.52);  // 0.5295 truncated
}
