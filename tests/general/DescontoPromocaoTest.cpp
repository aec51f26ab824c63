// The discount check of a part at the counter and the promotions of a dealership.
#include "tests/general/GeralServerTeste.h"

class DescontoPromocaoTest : public GeralServerTeste {
 protected:
  void SetUp() override {
    GeralServerTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetPct_Usuario(10);
    apl->SetDepartamentoUsuario(10);
    apl->SetDataProcessamento(DateTimeFromQDate(QDate(2026, 12, 16)));
    db->Exec("insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO) values (1, 2, 10)");
    db->Exec("insert into PEC_GRUPO_DESCONTO (EMPRESA, GRUPO_DESCONTO, PCT_DESCONTO_VENDA) values (1, 1, 5)");
    db->Exec("insert into PEC_GRUPO_DESCONTO (EMPRESA, GRUPO_DESCONTO, PCT_DESCONTO_VENDA) values (1, 2, 0.009)");
    db->Exec("insert into PEC_LOTE_ECONOMICO (EMPRESA, COD_LOTE, DESCONTO_MAXIMO) values (1, 1, 3)");
    // 500: public 100, average cost 60; 501: public 50 below its average cost 80; 502: group
    // without a limit; 503 no dealership row.
    Item(500, 100, 120, 1, 1, nullptr);
    Item(501, 50, 0, 1, 1, nullptr);
    Item(502, 100, 0, 2, 1, nullptr);
    Item(503, 100, 0, 1, 1, nullptr);
    Estoque(500, 600, 10);
    Estoque(501, 800, 10);
    Estoque(502, 10, 1);
  }
  void Item(int item, double publico, double markup, int grupo, int lote, const char* regra) {
    db->Exec("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, PRECO_PUBLICO_ATUAL, PRECO_MARKUP, "
             "GRUPO_DESCONTO, LOTE_ECONOMICO, ACRESCIMO_DESCONTO) values (1, ?, ?, ?, ?, ?, ?)",
             {item, publico, markup, grupo, lote, regra ? QVariant(regra) : QVariant(QMetaType(QMetaType::QString))});
  }
  void Estoque(int item, double valor, double qtd) {
    db->Exec("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, VAL_ESTOQUE, QTD_CONTABIL) values "
             "(1, 2, ?, ?, ?)",
             {item, valor, qtd});
  }
  void Parametro(const char* lote, const char* markup, const char* deptos) {
    db->Exec("insert into PEC_PARAMETRO (EMPRESA, REVENDA, CONSISTE_DESC_LOTE, USA_PRECO_MARKUP, "
             "DEPTOS_USAM_PRECO_MARCKUP) values (1, 2, ?, ?, ?)",
             {lote, markup, deptos ? QVariant(deptos) : QVariant(QMetaType(QMetaType::QString))});
  }
  void Promocao(int promocao, const QDate& ini, const QDate& fim, const char* deptos, int item, double preco) {
    db->Exec("insert into PEC_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, DTA_INICIO, DTA_FIM, DEPARTAMENTOS_VALIDADE) "
             "values (1, 2, ?, ?, ?, ?)",
             {promocao, ini, fim, deptos ? QVariant(deptos) : QVariant(QMetaType(QMetaType::QString))});
    db->Exec("insert into PEC_ITEM_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, ITEM_ESTOQUE, PRECO_PROMOCAO) values "
             "(1, 2, ?, ?, ?)",
             {promocao, item, preco});
  }
  int Desconto(int item, double pct, double valor = 0, bool verifica = false, int cliente = 0, int politica = 0,
               const char* origem = "") {
    return dm->Desconto_Individual(item, pct, valor, verifica, cliente, politica, origem);
  }
};

TEST_F(DescontoPromocaoTest, CodigosSemConsistenciaDeLote) {
  Parametro("N", "N", nullptr);
  struct Caso {
    int Item;
    double Pct, Valor;
    int Codigo;
  };
  const Caso casos[] = {
      {0, 1, 0, 4},      // not an item
      {500, 4, 0, 0},    // within group (5) and user (10)
      {500, 6, 0, 1},    // above the group maximum
      {502, 8, 0, 0},    // a maximum of 0.009 is no limit
      {502, 12, 0, 2},   // above the user's percentage
      {501, 0, 0, 3},    // public price 50 below the average cost 80
      {500, 0, 50, 3},   // the given price after the discount below the cost
      {500, 120, 0, 4},  // a surcharge without the item check
      {503, 2, 0, 0},    // no dealership row: prices from the part, no cost
  };
  for (const Caso& c : casos) EXPECT_EQ(Desconto(c.Item, c.Pct, c.Valor), c.Codigo) << c.Item << " " << c.Pct;
}

TEST_F(DescontoPromocaoTest, ConsistenciaDeLoteIgnoraCusto) {
  Parametro("S", "N", nullptr);
  EXPECT_EQ(Desconto(501, 0), 0) << "with the batch check the average cost is 0";
  EXPECT_EQ(Desconto(500, 4), 1) << "the batch maximum (3) applies";
  EXPECT_EQ(Desconto(500, 2), 0);
}

TEST_F(DescontoPromocaoTest, RegraDoItemClienteESegmento) {
  Parametro("N", "N", nullptr);
  db->Exec("update PEC_ITEM_ESTOQUE set ACRESCIMO_DESCONTO = 'N' where ITEM_ESTOQUE = 502");
  Item(510, 100, 0, 2, 1, "D");
  Item(511, 100, 0, 2, 1, "A");
  EXPECT_EQ(Desconto(500, 120, 0, true), 0) << "an empty rule turns code 4 into 0";
  EXPECT_EQ(Desconto(502, 1, 0, true), 5);
  EXPECT_EQ(Desconto(510, 120, 0, true), 6);
  EXPECT_EQ(Desconto(510, 5, 0, true), 0);
  EXPECT_EQ(Desconto(511, 5, 0, true), 7);
  EXPECT_EQ(Desconto(511, 120, 0, true), 0);
  // A promotion price is the reference of a discount-only item.
  Promocao(1, QDate(2026, 12, 1), QDate(2026, 12, 31), nullptr, 510, 90);
  apl->SetDataProcessamento(DateTimeFromQDate(QDate(2026, 12, 17)));  // a new key rebuilds the list
  EXPECT_EQ(Desconto(510, 5, 0, true), 6) << "95 is above the promotion price 90";

  db->Exec("insert into FAT_SEGMENTO (SEGMENTO, PCTO_DESC_PERMITIDO) values (1, 2)");
  db->Exec("insert into FAT_CLIENTE (CLIENTE, PCT_DESCONTO, SEGMENTO_PADRAO) values (9, 3, 1)");
  db->Exec("insert into FAT_CLIENTE (CLIENTE, PCT_DESCONTO, SEGMENTO_PADRAO) values (8, 0, 1)");
  EXPECT_EQ(Desconto(500, 4, 0, true, 9), 8);
  EXPECT_EQ(Desconto(500, 4, 0, false, 9), 0) << "the customer limit belongs to the item check";
  EXPECT_EQ(Desconto(500, 4, 0, true, 8), 0) << "a limit of 0 is no limit";
  EXPECT_EQ(Desconto(500, 4, 0, true, 8, 0, "P"), 9);
  EXPECT_EQ(Desconto(500, 4, 0, true, 9, 0, "P"), 8) << "the customer's own limit wins";
}

TEST_F(DescontoPromocaoTest, PrecoMarkup) {
  Parametro("N", "S", "5, 10");
  dm->DefinirUtilizaPrecoMarkup(10);
  EXPECT_TRUE(dm->UsaPrecoMarkup());
  dm->DefinirUtilizaPrecoMarkup(5);
  EXPECT_FALSE(dm->UsaPrecoMarkup()) << "department 5 is listed but does not exist";
  dm->DefinirUtilizaPrecoMarkup(11);
  EXPECT_FALSE(dm->UsaPrecoMarkup());
  // With the markup price (120) as the base, 45 % off is still above the cost 60.
  apl->SetPct_Usuario(50);
  db->Exec("update PEC_GRUPO_DESCONTO set PCT_DESCONTO_VENDA = 0");
  EXPECT_EQ(Desconto(500, 45), 0);
  apl->SetDepartamentoUsuario(11);
  EXPECT_EQ(Desconto(500, 45), 3) << "from the public price 100, 55 is below the cost";
}

TEST_F(DescontoPromocaoTest, PromocaoPorDataEDepartamentoComCache) {
  Promocao(3, QDate(2026, 12, 1), QDate(2026, 12, 10), nullptr, 500, 80);
  Promocao(4, QDate(2026, 12, 5), QDate(2026, 12, 31), "10, 20", 500, 70);
  double preco = -1;
  EXPECT_EQ(dm->ItemEmPromocao(1, 2, 500, preco, "04/12/2026 10:00:00"), 3);
  EXPECT_DOUBLE_EQ(preco, 80);
  EXPECT_EQ(dm->ItemEmPromocao(1, 2, 500, preco, "20/12/2026"), 4);
  EXPECT_DOUBLE_EQ(preco, 70);
  preco = -1;
  EXPECT_EQ(dm->ItemEmPromocao(1, 2, 501, preco, "20/12/2026"), 0);
  EXPECT_DOUBLE_EQ(preco, -1);
  dm->SetsPbDepartamentoPromocao("30");
  EXPECT_EQ(dm->ItemEmPromocao(1, 2, 500, preco, "20/12/2026"), 0) << "department 30 is not listed";
  dm->SetsPbDepartamentoPromocao("20");
  EXPECT_EQ(dm->ItemEmPromocao(1, 2, 500, preco, "20/12/2026"), 4);
  // The list is kept while the keys stay: a promotion created meanwhile shows after a key changes.
  Promocao(2, QDate(2026, 12, 1), QDate(2026, 12, 31), "20", 500, 60);
  EXPECT_EQ(dm->ItemEmPromocao(1, 2, 500, preco, "20/12/2026"), 4);
  EXPECT_EQ(dm->ItemEmPromocao(1, 2, 500, preco, "21/12/2026"), 2);
  EXPECT_DOUBLE_EQ(preco, 60);
}

TEST_F(DescontoPromocaoTest, ListaDePromocoesQueFalhaNaoViraSemPromocao) {
  Promocao(3, QDate(2026, 12, 1), QDate(2026, 12, 31), nullptr, 500, 80);
  double preco = 0;
  // The promotions cannot be read: an error, not "no promotion", and the list is read again
  // once the table is right.
  db->Exec("alter table PEC_PROMOCAO alter column DEPARTAMENTOS_VALIDADE to DEPTOS_FORA");
  EXPECT_ANY_THROW(dm->ItemEmPromocao(1, 2, 500, preco, "20/12/2026"));
  EXPECT_ANY_THROW(dm->ItemEmPromocao(1, 2, 500, preco, "20/12/2026"));
  db->Exec("alter table PEC_PROMOCAO alter column DEPTOS_FORA to DEPARTAMENTOS_VALIDADE");
  EXPECT_EQ(dm->ItemEmPromocao(1, 2, 500, preco, "20/12/2026"), 3);
  EXPECT_DOUBLE_EQ(preco, 80);
}
