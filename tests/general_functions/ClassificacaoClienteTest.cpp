// Special-customer classification: the list routines, the revisions due and done of a vehicle,
// the three rules of the CRM parameters on a small fleet, the credit check that comes first, and
// the server methods and client forwards that publish them.
#include <QDate>

#include "general/functions/dmIntegracaoQuarnKovoFuncoesGerais.h"
#include "general/dmIntegracaoQuarnKovoGeral.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

using TRegras = TdmIntegracaoQuarnKovoFuncoesGerais;

TEST(ListasClassificacaoTest, AjustaListaAspas) {
  const std::pair<const char*, const char*> casos[] = {{"'VW','FI", "'VW'"}, {"'VW','FI'", "'VW','FI'"}, {"", ""},
                                                       {"VW", ""},           {"'VW',", "'VW'"},          {"'V", ""}};
  for (const auto& [entrada, saida] : casos) EXPECT_EQ(TRegras::AjustaListaAspas(entrada), saida) << entrada;
  EXPECT_EQ(TRegras::ItensListaAspas("'VW','FI"), QStringList({"VW"}));
  EXPECT_EQ(TRegras::ItensListaAspas("'VW','F''I'"), QStringList({"VW", "F", "I"}))
      << "a quote never leaves its item: each piece is a bound value";
}

TEST(ListasClassificacaoTest, MontaCondicaoPares) {
  QVariantList v;
  EXPECT_EQ(TRegras::MontaCondicaoPares("1.2,3.4", "E", "R", 0, ",", "L", v),
            "(E = :L1 and R = :L2) or (E = :L3 and R = :L4)");
  EXPECT_EQ(v, QVariantList({1, 2, 3, 4}));
  v.clear();
  EXPECT_EQ(TRegras::MontaCondicaoPares("1.2,3.4", "E", "R", 1, ",", "L", v), "E in (:L1,:L2)");
  EXPECT_EQ(v, QVariantList({1, 3}));
  v.clear();
  EXPECT_THROW(TRegras::MontaCondicaoPares("1.2) or (1=1", "E", "R", 0, ",", "L", v), EConvertError);
  EXPECT_TRUE(TRegras::MontaCondicaoPares("", "E", "R", 0, ",", "L", v).isEmpty());
}

class ClassificacaoClienteTest : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("insert into VEI_FAMILIA (EMPRESA, FAMILIA, MARCA) values (1, 'GOL', 'VW')");
    db->Exec("insert into VEI_FAMILIA (EMPRESA, FAMILIA, MARCA) values (1, 'UNO', 'FI')");
    db->Exec("insert into VEI_MODELO (EMPRESA, MODELO, FAMILIA) values (1, 'GOL1', 'GOL')");
    db->Exec("insert into VEI_MODELO (EMPRESA, MODELO, FAMILIA) values (1, 'UNO1', 'UNO')");
    // One cycle per brand: revision 1 at 5000 km or 6 months, revision 2 at 20000 km or 12 months.
    int id = 0;
    for (const char* m : {"VW", "FI"}) {
      ++id;
      db->Exec("insert into OFI_CICLO_MODELO (ID, MARCA, MODELO) values (?, ?, ?)", {id, m, id == 1 ? "GOL1" : "UNO1"});
      db->Exec(
          "insert into OFI_CICLO_MODELO_ANO (ID_CICLO_MODELO, ID_PERIODICO, ANO_INI, ANO_FIM) values (?, 7, "
          "2000, 2030)",
          {id});
    }
    db->Exec(
        "insert into OFI_CICLO_TAB_PERIODICOS_ITENS (ID_CICLO_TAB_PERIODICO, GRUPO_MANUTENCAO, "
        "TIPO_REVISAO_SERVICO, KM, QTD_MESES, MAODEOBRA) values (7, 2, 1, 5000, 6, 501)");
    db->Exec(
        "insert into OFI_CICLO_TAB_PERIODICOS_ITENS (ID_CICLO_TAB_PERIODICO, GRUPO_MANUTENCAO, "
        "TIPO_REVISAO_SERVICO, KM, QTD_MESES, MAODEOBRA) values (7, 2, 2, 20000, 12, 502)");
    db->Exec("insert into OFI_SERVICO (EMPRESA, SERVICO, MAODEOBRA) values (1, 90, 501)");

    Cliente(10);
    Veiculo(10, "A1", "GOL1", "N", QDate(2026, 1, 1), 1);
    Veiculo(10, "A2", "GOL1", "N", QDate(2026, 3, 1), 2);
    Cliente(20);
    Veiculo(20, "B1", "GOL1", "N", QDate(2025, 8, 15), 3);
    Revisao("B1", 1, 100);
    Cliente(30);
    Veiculo(30, "C1", "UNO1", "U", QDate(2025, 8, 15), 4);
    Cliente(40, 5);
    Veiculo(40, "D1", "GOL1", "N", QDate(2026, 1, 1), 5);
    Veiculo(40, "D2", "GOL1", "N", QDate(2026, 2, 1), 6);
    Cliente(50);

    db->Exec(
        "insert into CAC_PARAMETRO (EMPRESA, REVENDA, CLASSIFICA_CLIENTE_ESPECIAL, NRO_VEICULO_C1, REVISAO_C1, "
        "NRO_VEICULO_C2, CONDICAO_C2, MARCA_C2, TIPO_VEICULO_C2, PERIODO_AQUISICAO_C2, LOCAL_COMPRA_C2, "
        "NRO_VEICULO_C3, REVISAO_C3, CONDICAO_C3) values (1, 2, 'S', 0, 'N', 2, 2, '''VW'',''FI', 'N', 12, "
        "'1.2,1.3', 0, 'S', 1)");
  }
  void Cliente(int c, int bloqueio = 0) {
    db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, TIPOCLI, BLOQUEIO_CREDITO) values (?, 'X', '1', ?)",
             {c, bloqueio});
  }
  // A vehicle owned now by the customer, sold by dealership 1.2, 1000 km a month.
  void Veiculo(int cliente, const QString& chassi, const QString& modelo, const QString& novoUsado, const QDate& venda,
               int veiculo) {
    db->Exec(
        "insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, REVENDA, MODELO, ANO_MODELO, DTA_VENDA, KM_MEDIA) "
        "values (1, ?, 2, ?, 2025, ?, 1000)",
        {chassi, modelo, venda});
    db->Exec("insert into OFI_FICHA_PROPRIETARIO (CHASSI, CLIENTE, PROPRIETARIO_ATUAL) values (?, ?, 'S')",
             {chassi, cliente});
    db->Exec(
        "insert into VEI_VEICULO (EMPRESA, VEICULO, CHASSI, MODELO, NOVO_USADO, DTA_VENDA) values (1, ?, ?, ?, "
        "?, ?)",
        {veiculo, chassi, modelo, novoUsado, venda});
  }
  // A revision contact of the vehicle with its service line of the cycle item's labour.
  void Revisao(const QString& chassi, int tipo, int contato) {
    db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CHASSI, TIPO_REVISAO_SERVICO) values (1, 2, ?, ?, ?)",
             {contato, chassi, tipo});
    db->Exec(
        "insert into OFI_SERVICO_OS (EMPRESA, REVENDA, NRO_OS, ORDEM, CONTATO, SERVICO, SITUACAO) values (1, 2, "
        "?, 1, ?, 90, 'N')",
        {contato, contato});
  }
  QString Tipo(int c) { return db->Scalar("select TIPOCLI from FAT_CLIENTE where CLIENTE = ?", {c}).toString(); }
  QVariant Inclusao(int c) {
    return db->Scalar("select DTA_INCLUSAO_ESPECIAL from FAT_CLIENTE where CLIENTE = ?", {c});
  }
  TSQLConnection* Con() { return con->SQLConnection; }
  const QString data = DateTimeToStr(EncodeDate(2026, 6, 15));
};

TEST_F(ClassificacaoClienteTest, RevisoesDevidasERealizadas) {
  TRegras r;
  struct Caso {
    const char* Chassi;
    int Feitas, Devidas;
  };
  // B1 and C1: sold ten months before, 10000 km expected: revision 1 is due, revision 2 is not.
  const Caso casos[] = {{"B1", 1, 1}, {"C1", 0, 1}, {"A2", 0, 0}, {"XX", 0, 0}};
  for (const Caso& c : casos) {
    int devidas = -1;
    EXPECT_EQ(r.BuscaNroRevisoes(Con(), c.Chassi, "INTERBASE", 1, data, devidas), c.Feitas) << c.Chassi;
    EXPECT_EQ(devidas, c.Devidas) << c.Chassi;
  }
  // A second contact of the same revision counts twice: more done than due.
  Revisao("B1", 1, 101);
  int devidas = 0;
  EXPECT_EQ(r.BuscaNroRevisoes(Con(), "B1", "INTERBASE", 1, data, devidas), 2);
  EXPECT_EQ(devidas, 1);
}

TEST_F(ClassificacaoClienteTest, RegrasDaRevenda) {
  TRegras r;
  struct Caso {
    int Cliente, Classe;
    const char* Tipo;
    bool Inclusao;
  };
  const Caso casos[] = {
      {10, 2, "2", true},   // rule 1 skipped (0 vehicles, no revision switch); two new VW within 12 months
      {20, 3, "3", true},   // one vehicle only; rule 3 (revisions) holds: the due revision was done
      {30, 0, "N", false},  // a used FI: rule 2 fails, its due revision was not done
      {40, 0, "1", false},  // credit block "5": the class stored before stays
      {50, 3, "3", true},   // no vehicle at all: rule 3 holds with none to check
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Cliente);
    EXPECT_EQ(r.ClassificaCliente(Con(), 1, 2, c.Cliente, "INTERBASE", data, 1), c.Classe);
    EXPECT_EQ(Tipo(c.Cliente), c.Tipo);
    if (c.Inclusao)
      EXPECT_EQ(Inclusao(c.Cliente).toDate(), QDate(2026, 6, 15));
    else
      EXPECT_TRUE(Inclusao(c.Cliente).isNull());
  }
  // A sale place outside the rule's list, or a vehicle bought before the period, does not count.
  db->Exec("update CAC_PARAMETRO set LOCAL_COMPRA_C2 = '1.3'");
  EXPECT_EQ(r.ClassificaCliente(Con(), 1, 2, 10, "INTERBASE", data, 1), 0);
  db->Exec("update CAC_PARAMETRO set LOCAL_COMPRA_C2 = null, PERIODO_AQUISICAO_C2 = 4");
  EXPECT_EQ(r.ClassificaCliente(Con(), 1, 2, 10, "INTERBASE", data, 1), 0) << "A1 was sold five months before";
  // Classification switched off: nothing is stored.
  db->Exec("update FAT_CLIENTE set TIPOCLI = '2' where CLIENTE = 30");
  db->Exec("update CAC_PARAMETRO set CLASSIFICA_CLIENTE_ESPECIAL = 'N'");
  EXPECT_EQ(r.ClassificaCliente(Con(), 1, 2, 30, "INTERBASE", data, 1), 0);
  EXPECT_EQ(Tipo(30), "2");
}

TEST_F(ClassificacaoClienteTest, CondicaoDaRegra) {
  TRegras r;
  struct Caso {
    int Cliente, NroVeiculos, Condicao;
    bool Esperado;
  };
  const Caso casos[] = {
      {30, 1, 1, false},  // the count holds, the revision is missing
      {30, 1, 2, true},   // either: the count alone decides
      {30, 2, 2, false},  // neither
      {20, 1, 1, true},   // count and revisions
      {20, 1, 3, false},  // no such condition
  };
  for (const Caso& c : casos)
    EXPECT_EQ(r.TestaParametroClassificacao(Con(), 1, c.Cliente, c.NroVeiculos, 0, c.Condicao, "", "", "", "",
                                            "INTERBASE", data),
              c.Esperado)
        << c.Cliente << " " << c.NroVeiculos << " " << c.Condicao;
}

TEST_F(ClassificacaoClienteTest, PublicadasPeloServidorEPeloCliente) {
  EXPECT_EQ(Servidor().ClassificaCliente(Con(), 1, 2, 10, "INTERBASE", data, 1), 2);
  EXPECT_EQ(funcoes->ClassificaCliente(Con(), 1, 2, 20, "INTERBASE", EncodeDate(2026, 6, 15), 1), 3);
  EXPECT_TRUE(funcoes->TestaParametroClassificacao(Con(), 1, 10, 2, 12, 2, "'VW'", "'GOL1'", "1.2", "N", "INTERBASE",
                                                   EncodeDate(2026, 6, 15)));
  int devidas = 0;
  EXPECT_EQ(funcoes->BuscaNroRevisoes(Con(), "B1", 1, EncodeDate(2026, 6, 15), devidas), 1);
  EXPECT_EQ(devidas, 1);
}

// ---- The credit check ahead of the classification ----

TEST_F(ClassificacaoClienteTest, VereditosDoCredito) {
  db->Exec(
      "insert into FIN_PARAMETRO (EMPRESA, REVENDA, DIAS_BLOQUEIO_CREDITO, DIAS_BLOQUEIO_CREDITO_BALCAO, "
      "CONS_LIMITECRED_CTARECEBER) values (1, 2, 0, 'S', 'S')");
  TdmIntegracaoQuarnKovoGeral credito;
  auto veredito = [&](int cliente) {
    return credito.VerificaCreditoClienteA(Con(), 1, 2, 0, 0, 0, cliente, 1, QString(), data, "INTERBASE", QString());
  };
  struct Caso {
    int Bloqueio, Veredito;
  };
  for (const Caso& c : {Caso{0, 0}, Caso{1, 0}, Caso{2, 10}, Caso{3, 11}, Caso{4, 12}, Caso{5, 13}}) {
    db->Exec("update FAT_CLIENTE set BLOQUEIO_CREDITO = ? where CLIENTE = 50", {c.Bloqueio});
    EXPECT_EQ(veredito(50), c.Veredito) << c.Bloqueio;
  }
  // A receivable title due before the processing date with 0 allowed days gives 4; a title in
  // "CD" alone gives 8. Block code "0" skips both tests.
  db->Exec("update FAT_CLIENTE set BLOQUEIO_CREDITO = 1 where CLIENTE = 50");
  db->Exec(
      "insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, STATUS, DTA_VENCIMENTO, "
      "VAL_TITULO) values (1, 2, 1, '1', 'CR', 50, 'CD', ?, 100)",
      {QDate(2026, 7, 1)});
  EXPECT_EQ(veredito(50), 8);
  db->Exec(
      "insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, STATUS, DTA_VENCIMENTO, "
      "VAL_TITULO) values (1, 2, 2, '1', 'CR', 50, 'EM', ?, 100)",
      {QDate(2026, 6, 10)});
  EXPECT_EQ(veredito(50), 4);
  db->Exec("update FAT_CLIENTE set BLOQUEIO_CREDITO = 0 where CLIENTE = 50");
  EXPECT_EQ(veredito(50), 0);
  // The classification stops at a verdict above 0 and keeps the stored class.
  db->Exec("update FAT_CLIENTE set BLOQUEIO_CREDITO = 1, TIPOCLI = '2' where CLIENTE = 50");
  TRegras r;
  EXPECT_EQ(r.ClassificaCliente(Con(), 1, 2, 50, "INTERBASE", data, 1), 0);
  EXPECT_EQ(Tipo(50), "2");
}

TEST_F(ClassificacaoClienteTest, CreditoDaVendaNoBalcao) {
  // A counter sale (contact 500, counter 1) paid 300 in a credit-bearing condition.
  db->Exec("insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, DES_CONDICAO, TIPO_PAGTO) values (1, 3, 'P', 'P')");
  db->Exec(
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, SEQUENCIA, CONDICAO, VALOR, ORIGEM) "
      "values (1, 2, 500, 1, 1, 3, 300, 'P')");
  TdmIntegracaoQuarnKovoGeral credito;
  struct Caso {
    int Bloqueio;
    const char* Situacao;
    double Limite;
    int Status, Veredito;
  };
  const Caso casos[] = {
      {1, "0", 1000, 2, 1},  // situation "0" with a credit-bearing form
      {1, "1", 1000, 2, 0},  // situation "1" with block code "1": no restriction
      {3, "1", 1000, 2, 2},  // situation "1" with another block code
      {1, "0", 200, 2, 3},   // the 300 granted now exceed the limit
      {5, "0", 1000, 3, 1},  // status 3 without an approval
  };
  for (const Caso& c : casos) {
    db->Exec("update FAT_CLIENTE set BLOQUEIO_CREDITO = ?, SITUACAO_CREDITO = ?, LIMITE_CREDITO = ? where CLIENTE = 50",
             {c.Bloqueio, c.Situacao, c.Limite});
    EXPECT_EQ(
        credito.VerificaCreditoClienteA(Con(), 1, 2, 500, 1, 0, 50, c.Status, QString(), data, "INTERBASE", QString()),
        c.Veredito)
        << c.Bloqueio << c.Situacao << c.Limite;
  }
  // The last approval of the contact, granted, lets the sale through whatever the record says.
  db->Exec("insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, CONTATO, APROVADO) values (1, 2, 1, 500, 'N')");
  db->Exec("insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, CONTATO, APROVADO) values (1, 2, 2, 500, 'S')");
  EXPECT_EQ(credito.VerificaCreditoClienteA(Con(), 1, 2, 500, 1, 0, 50, 3, QString(), data, "INTERBASE", QString()), 0);
  // Monthly limits: an installment line that is not "days||value" is refused.
  db->Exec("insert into FIN_PARAMETRO (EMPRESA, REVENDA, LIMITE_CREDITO_MENSAL) values (1, 2, 'S')");
  EXPECT_THROW(credito.VerificaCreditoClienteA(Con(), 1, 2, 500, 1, 0, 50, 2, QString(), data, "INTERBASE", "x||10"),
               EConvertError);
  EXPECT_EQ(credito.VerificaCreditoClienteA(Con(), 1, 2, 500, 1, 0, 50, 2, QString(), data, "INTERBASE", "30||10"), 1);
}
