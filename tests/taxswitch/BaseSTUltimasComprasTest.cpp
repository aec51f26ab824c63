// The newest entry note of a part and the walk back through its last purchases, on a real
// embedded database.
#include <gtest/gtest.h>

#include "taxswitch/BaseSTUltimasCompras.h"
#include "taxswitch/ConsultaApuracao.h"
#include "tests/taxswitch/ApuracaoTeste.h"

namespace {

class BaseSTUltimasComprasTest : public ApuracaoTeste {
 protected:
  void SetUp() override {
    ApuracaoTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    p = Parametros();
    consulta = std::make_unique<TConsultaApuracao>(*con->SQLConnection);
  }
  void TearDown() override {
    consulta.reset();
    ApuracaoTeste::TearDown();
  }
  TBaseSTUltimasCompras Busca() { return TBaseSTUltimasCompras(*consulta, p); }

  // The part's base as the run computes it from its newest note.
  double Base(const TPecaApuracao& peca, TBaseSTUltimasCompras& b, TCVSItem& item) {
    TEntradaMaisRecente e;
    if (!b.BuscaEntradaMaisRecente(peca.ItemEstoque, QDate(2021, 6, 30), e)) {
      ADD_FAILURE() << "no newest entry for " << peca.ItemEstoque;
      return -1;
    }
    return b.CalculaBase(peca, e, item);
  }
  static TPecaApuracao PecaDe(int item, double qtd, double val) {
    TPecaApuracao x;
    x.ItemEstoque = item;
    x.QtdContabil = qtd;
    x.ValEstoque = val;
    return x;
  }

  TParametrosApuracao p;
  std::unique_ptr<TConsultaApuracao> consulta;
};

TEST_F(BaseSTUltimasComprasTest, NotaMaisRecenteVencePelaDataHoraENumero) {
  // Same day: note 10 processed at 09:00, note 9 at 15:30 -> note 9 is the newest.
  Nota n9;
  n9.numero = 9;
  n9.entrada = QDate(2021, 6, 20);
  n9.processamento = QDateTime(n9.entrada, QTime(15, 30, 0));
  n9.operacao = 20;
  Nota n10 = n9;
  n10.numero = 10;
  n10.processamento = QDateTime(n10.entrada, QTime(9, 0, 0));
  n10.operacao = 21;
  Linha l;
  l.item = 1;
  l.quantidade = 1;
  GravaNota(n9, {l});
  GravaNota(n10, {l});
  // Same day and same time: the higher number wins (10 after 9 as numbers, not as text).
  Nota a9 = n9, a10 = n10;
  a9.processamento = a10.processamento = QDateTime(QDate(2021, 6, 21), QTime(8, 0, 0));
  a9.entrada = a10.entrada = QDate(2021, 6, 21);
  a9.serie = a10.serie = "2";
  l.item = 2;
  GravaNota(a9, {l});
  GravaNota(a10, {l});
  // A later entry date wins over a later processing time; notes after the base date, of other
  // dealerships, cancelled, "EP" series or exit transactions do not count.
  Compra(5, 30, QDate(2021, 6, 25), 3, 1, 10);
  Nota tarde;
  tarde.numero = 99;
  tarde.entrada = QDate(2021, 6, 24);
  tarde.processamento = QDateTime(QDate(2021, 6, 29), QTime(23, 0));
  l.item = 3;
  GravaNota(tarde, {l});
  Compra(6, 31, QDate(2021, 7, 1), 3, 1, 10);  // after the base date (30/06)
  Nota outra;
  outra.numero = 7;
  outra.revenda = 1;
  outra.entrada = QDate(2021, 6, 29);
  GravaNota(outra, {l});
  Nota cancelada;
  cancelada.numero = 8;
  cancelada.status = "C";
  cancelada.entrada = QDate(2021, 6, 29);
  GravaNota(cancelada, {l});
  Nota ep;
  ep.numero = 11;
  ep.serie = "EP";
  ep.entrada = QDate(2021, 6, 29);
  GravaNota(ep, {l});
  Nota devolucao;
  devolucao.numero = 12;
  devolucao.transacao = "D01";
  devolucao.entrada = QDate(2021, 6, 29);
  GravaNota(devolucao, {l});

  auto b = Busca();
  TEntradaMaisRecente e;
  ASSERT_TRUE(b.BuscaEntradaMaisRecente(1, QDate(2021, 6, 30), e));
  EXPECT_EQ(e.Numero, "9");
  EXPECT_EQ(e.Transacao, "P01");
  EXPECT_EQ(e.Data, QDate(2021, 6, 20));
  ASSERT_TRUE(b.BuscaEntradaMaisRecente(2, QDate(2021, 6, 30), e));
  EXPECT_EQ(e.Numero, "10");
  ASSERT_TRUE(b.BuscaEntradaMaisRecente(3, QDate(2021, 6, 30), e));
  EXPECT_EQ(e.Numero, "5");
  EXPECT_EQ(e.Data, QDate(2021, 6, 25));
  EXPECT_FALSE(b.BuscaEntradaMaisRecente(4, QDate(2021, 6, 30), e));

  // Entry transactions chosen on the form restrict the search.
  p.TransacoesEntrada = "'P60'";
  auto soP60 = Busca();
  EXPECT_FALSE(soP60.BuscaEntradaMaisRecente(1, QDate(2021, 6, 30), e));
  p.TransacoesEntrada = "'P60', 'P01'";
  p.Fornecedores = "200";
  auto soFornecedor200 = Busca();
  EXPECT_FALSE(soFornecedor200.BuscaEntradaMaisRecente(1, QDate(2021, 6, 30), e));
}

TEST_F(BaseSTUltimasComprasTest, ChaveDaNotaPorTipoDeBanco) {
  struct Caso {
    const char* banco;
    const char* dados;
    QDate data;
    const char* numero;
    const char* transacao;
  };
  const Caso casos[] = {
      {"INTERBASE",
       "2021-06-20"
       "2021-06-20 15:30:00.0000"
       "E"
       "000000000009"
       "P01",
       QDate(2021, 6, 20), "9", "P01"},
      {"INTERBASE",
       "2021-06-21"
       "2021-06-21 08:00:00.0000"
       "E"
       "000000004512"
       "T01",
       QDate(2021, 6, 21), "4512", "T01"},
      {"ORACLE",
       "2021/05/03"
       "20210503101112"
       "E"
       "000000000123"
       "P60",
       QDate(2021, 5, 3), "123", "P60"},
      {"SQLSERVER",
       "Jun 30 2021 "
       "Jun 30 2021 10:0"
       "E"
       "77"
       "P01",
       QDate(2021, 6, 30), "77", "P01"},
      {"SQLSERVER",
       "Dec  5 2020 "
       "Dec  5 2020 10:0"
       "E"
       "8"
       "P01",
       QDate(2020, 12, 5), "8", "P01"},
  };
  for (const Caso& c : casos) {
    TEntradaMaisRecente e;
    ASSERT_TRUE(TBaseSTUltimasCompras::LeChaveEntrada(c.banco, c.dados, e)) << c.dados;
    EXPECT_EQ(e.Data, c.data) << c.dados;
    EXPECT_EQ(e.Numero, c.numero) << c.dados;
    EXPECT_EQ(e.Transacao, c.transacao) << c.dados;
  }
  TEntradaMaisRecente e;
  EXPECT_FALSE(TBaseSTUltimasCompras::LeChaveEntrada("INTERBASE", "sem tipo", e));
}

TEST_F(BaseSTUltimasComprasTest, NotasQueCobremOEstoque) {
  // Stock 10: newest note 6 units with 120.00, an older one 8 units with 200.00 -> 220.00.
  Compra(2, 2, QDate(2021, 6, 10), 1, 6, 120);
  Compra(1, 1, QDate(2021, 5, 10), 1, 8, 200);
  // Stock 5, newest note 8 units with 160.00: 5 x 20.00 = 100.00.
  Compra(3, 3, QDate(2021, 6, 11), 2, 8, 160);
  auto b = Busca();
  TCVSItem item;
  EXPECT_DOUBLE_EQ(Base(PecaDe(1, 10, 500), b, item), 220.0);
  EXPECT_DOUBLE_EQ(b.dPvBaseICMSUnit, 25.0);
  EXPECT_DOUBLE_EQ(b.dPvValICMSUit, 4.25);
  EXPECT_EQ(b.sPvDadosNotaUltimaCompra,
            " N.F. Última Compra : 2 Data Última N.F. : 10/06/2021 Tipo de Transação : P01 Base do ICMS Retido: 20,00"
            " Quantidade: 6,00 N.F. Última Compra : 1 Data Última N.F. : 10/05/2021 Tipo de Transação : P01 Base do "
            "ICMS Retido: 25,00 Quantidade: 8,00");
  EXPECT_EQ(item.sefCodForn, "100");
  EXPECT_EQ(item.sefNomeForn, "AUTOPECAS SUL LTDA");
  EXPECT_EQ(item.sefCNPJForn, "12345678000195");
  EXPECT_EQ(item.arqNFUtCompra, "1");
  EXPECT_DOUBLE_EQ(item.fQuantidade, 8);
  EXPECT_DOUBLE_EQ(item.fBaseIcmsRetido, 200);

  TCVSItem item2;
  auto b2 = Busca();
  EXPECT_DOUBLE_EQ(Base(PecaDe(2, 5, 300), b2, item2), 100.0);
  EXPECT_EQ(b2.ConsultasNotas(), 1);
}

TEST_F(BaseSTUltimasComprasTest, FornecedoresDeVariasNotasJuntados) {
  Compra(2, 2, QDate(2021, 6, 10), 1, 2, 40, 200);
  Compra(1, 1, QDate(2021, 5, 10), 1, 8, 200, 100);
  auto b = Busca();
  TCVSItem item;
  EXPECT_DOUBLE_EQ(Base(PecaDe(1, 10, 500), b, item), 2 * 20.0 + 8 * 25.0);
  EXPECT_EQ(item.sefCodForn, "200 / 100");
  EXPECT_EQ(item.sefNomeForn, "DISTRIBUIDORA NORTE / AUTOPECAS SUL LTDA");
  EXPECT_EQ(item.sefCNPJForn, "98765432000110 / 12345678000195");
}

TEST_F(BaseSTUltimasComprasTest, CustoMedioQuandoANotaMaisRecenteNaoTemBase) {
  Compra(2, 2, QDate(2021, 6, 10), 1, 6, 0);
  Compra(1, 1, QDate(2021, 5, 10), 1, 8, 200);
  p.CasoSemBase = TCasoSemBaseRetido::ConsiderarCustoMedio;
  auto b = Busca();
  TCVSItem item;
  EXPECT_DOUBLE_EQ(Base(PecaDe(1, 10, 431.7), b, item), 431.7);
  EXPECT_TRUE(b.sPvDadosNotaUltimaCompra.endsWith(
      " PEÇA não encontrou Base do ICMS Retido na sua última nota de compra - considera o custo médio Valor Custo "
      "médio : 431,70"));

  // The discard choice walks on to the older note.
  p.CasoSemBase = TCasoSemBaseRetido::Desconsiderar;
  auto d = Busca();
  TCVSItem item2;
  EXPECT_DOUBLE_EQ(Base(PecaDe(1, 10, 431.7), d, item2), 4 * 25.0);
}

TEST_F(BaseSTUltimasComprasTest, NotaSemBaseNoMeioNaoSomaEOCaminhoContinua) {
  // Stock 10: 4 units at 20.00, then 3 units without base, then 10 units at 25.00 -> 80 + 75.
  Compra(3, 3, QDate(2021, 6, 10), 1, 4, 80);
  Compra(2, 2, QDate(2021, 5, 10), 1, 3, 0);
  Compra(1, 1, QDate(2021, 4, 10), 1, 10, 250);
  auto b = Busca();
  TCVSItem item;
  EXPECT_DOUBLE_EQ(Base(PecaDe(1, 10, 999), b, item), 155.0);
  EXPECT_EQ(b.ConsultasNotas(), 3);
  EXPECT_TRUE(b.sPvDadosNotaUltimaCompra.contains(
      " PEÇA não encontrou Base do ICMS Retido na sua última nota de compra anterior - Usa o valor da nota "
      "encontrada  Base ICMS Retido da NF anterior : 20,00"));
}

TEST_F(BaseSTUltimasComprasTest, SemNotasAnterioresSuficientes) {
  // Stock 10, one note of 4 units at 20.00 and nothing older: the 6 units no note covers take
  // the last unit base found, as the text says (4 x 20.00 + 6 x 20.00).
  Compra(1, 1, QDate(2021, 6, 10), 1, 4, 80);
  auto b = Busca();
  TCVSItem item;
  EXPECT_DOUBLE_EQ(Base(PecaDe(1, 10, 999), b, item), 200.0);
  EXPECT_TRUE(b.sPvDadosNotaUltimaCompra.endsWith(
      " PEÇA não tem nota da última compra suficientes com BASE de ICMS Retido - Repete o valor da nota encontrada "
      " base ICMS Retido da NF anterior : 20,00"));
  EXPECT_EQ(b.ConsultasNotas(), 2);
}

TEST_F(BaseSTUltimasComprasTest, BaseARecolherNaoArredondadaEOutrasColunas) {
  struct Caso {
    double vbir, arecolher, ultcompra;
    double unitaria;
    const char* rotulo;
  };
  const Caso casos[] = {
      {0, 100, 0, 100.0 / 3, " Base ICMS Retido a Recolher: "},
      {100, 0, 0, 33.33, " Base do ICMS Retido: "},
      {0, 0, 100.01, 33.34, " Base ICMS Retido aba última compra "},
  };
  int item = 0;
  for (const Caso& c : casos) {
    ++item;
    Nota n;
    n.numero = item;
    n.operacao = item;
    Linha l;
    l.item = item;
    l.quantidade = 3;
    l.valBaseIcmRetido = c.vbir;
    l.baseIcmsRetARecolher = c.arecolher;
    l.baseIcmsRetUltCompra = c.ultcompra;
    GravaNota(n, {l});
    auto b = Busca();
    TCVSItem csv;
    Base(PecaDe(item, 3, 999), b, csv);
    EXPECT_DOUBLE_EQ(b.dPvBaseICMSUnit, c.unitaria) << c.rotulo;
    EXPECT_TRUE(b.sPvDadosNotaUltimaCompra.contains(c.rotulo)) << b.sPvDadosNotaUltimaCompra.toStdString();
  }
}

TEST_F(BaseSTUltimasComprasTest, TransferenciaDeRevendaNaoCadastrada) {
  // Newest note: a transfer without base from customer 300, who is no dealership of the company.
  db->Exec("INSERT INTO FAT_CLIENTE (CLIENTE, NOME) VALUES (300, 'REVENDA DESCONHECIDA')");
  Compra(2, 2, QDate(2021, 6, 10), 1, 4, 0, 300, "T01");
  Compra(1, 1, QDate(2021, 5, 10), 1, 10, 250);
  p.CasoSemBase = TCasoSemBaseRetido::Desconsiderar;
  auto b = Busca();
  TCVSItem item;
  // The walk goes on to the older purchase, which covers the whole stock: 10 x 25.00.
  EXPECT_DOUBLE_EQ(Base(PecaDe(1, 10, 999), b, item), 10 * 25.0);
  EXPECT_TRUE(b.sPvDadosNotaUltimaCompra.startsWith(" N.F. Última Transfeência : 2 Data Última N.F. : 10/06/2021"));

  // With the consider choice the part takes its average cost.
  p.CasoSemBase = TCasoSemBaseRetido::ConsiderarCustoMedio;
  auto c = Busca();
  TCVSItem item2;
  EXPECT_DOUBLE_EQ(Base(PecaDe(1, 10, 999), c, item2), 999);
  EXPECT_TRUE(c.sPvDadosNotaUltimaCompra.contains("considera o custo médio Valor Custo médio : 999"));

  // A transfer from a registered dealership is read as any other note.
  db->Exec("INSERT INTO GER_REVENDA (EMPRESA, REVENDA, NOME, CLIENTE) VALUES (1, 9, 'FILIAL', 300)");
  auto d = Busca();
  TCVSItem item3;
  EXPECT_DOUBLE_EQ(Base(PecaDe(1, 10, 999), d, item3), 999);  // no base in it: average cost
  EXPECT_TRUE(d.sPvDadosNotaUltimaCompra.contains(" N.F. Última Compra : 2"));
}

TEST_F(BaseSTUltimasComprasTest, NotaCanceladaNaoEscondeAsComprasAnteriores) {
  Compra(3, 3, QDate(2021, 6, 10), 1, 4, 80);
  Nota cancelada;
  cancelada.numero = 2;
  cancelada.operacao = 2;
  cancelada.status = "C";
  cancelada.entrada = QDate(2021, 5, 20);
  Linha l;
  l.item = 1;
  l.quantidade = 5;
  l.valBaseIcmRetido = 500;
  GravaNota(cancelada, {l});
  Compra(1, 1, QDate(2021, 5, 10), 1, 10, 250);
  auto b = Busca();
  TCVSItem item;
  EXPECT_DOUBLE_EQ(Base(PecaDe(1, 10, 999), b, item), 4 * 20.0 + 6 * 25.0);
}

}  // namespace
