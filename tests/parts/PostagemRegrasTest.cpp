// The posting of a parts invoice, the rules of particular notes: the Renault warranty lines (their
// quantity forms, the availability check and the order types never refused), a stock left below
// zero, a return exit of goods sent under a remittance CFOP, the sellers of a return without a
// contact and the Cummins order of a note whose flag is on another series of its number.
#include <gtest/gtest.h>

#include "core/Aplicacao.h"
#include "tests/parts/PostagemTeste.h"

namespace {

class PostagemRegras : public PostagemTeste {
 protected:
  // The Renault new warranty process at dealership 2: the warranty order PEDR of item 10 for the
  // workshop contact 950 (service order 31), of the order type given, with or without stock.
  void Renault() {
    apl->SetMarca("RENA");
    db->Exec("insert into REN_PARAMETRO (EMPRESA, REVENDA, NOVA_GARANTIA) values (1, 2, 'S')");
    db->Exec("insert into PEC_PEDIDO (EMPRESA, REVENDA, PEDIDO, TIPO) values (1, 2, 'PEDR', 'G')");
  }
  void PedidoRenault(int tipo, const char* semEstoque) {
    db->Exec("delete from PEC_ITEM_PEDIDO where PEDIDO = 'PEDR'");
    db->Exec("delete from OFI_PECA_SOLICITADA");
    db->Exec("delete from OFI_PECA_OS");
    db->Exec(
        "insert into PEC_ITEM_PEDIDO (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE, QTDE_PEDIDA, QTDE_BAIXADA, SITUACAO, "
        "CONTATO, NRO_OS, TIPO_PEDIDO_RENAULT) values (1, 2, 'PEDR', 10, 10, 0, '0', 950, 31, ?)",
        {tipo});
    db->Exec(
        "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, ITEM_ESTOQUE, "
        "QUANTIDADE, QTD_ALOCADA, SITUACAO, SEM_ESTOQUE) values (1, 2, 950, 1, 1, 10, 2, 0, 4, ?)",
        {QString::fromLatin1(semEstoque)});
  }
  // Item 10 back at 5 units worth 100 (90 without retained ICMS, retained base 50 and value 9).
  void Item10(double orcada, double fabricacao, double negociacao) {
    db->Exec(
        "update PEC_ITEM_REVENDA set QTD_CONTABIL = 5, VAL_ESTOQUE = 100, VAL_ESTOQUE_SEM_ICMSRET = 90, "
        "BASE_ICMS_RETIDO = 50, VAL_ICMS_RETIDO = 9, QTD_ORCADA = ?, QTD_FABRICACAO = ?, QTD_NEGOCIACAO = ?, "
        "QTD_ALOCADA = 0 where REVENDA = 2 and ITEM_ESTOQUE = 10",
        {orcada, fabricacao, negociacao});
  }
  void SemNotas() {
    for (const char* t : {"FAT_MOVIMENTO_ITEM", "FAT_MOVIMENTO_CAPA", "FAT_NOTAS_VENDEDOR", "PEC_PECA_BALCAO"})
      db->Exec(QStringLiteral("delete from %1").arg(QLatin1String(t)));
  }
  // Stock held for third parties on (the warranty and recall project and the workshop flag).
  void GarantiaTerceiros() {
    apl->SetMarca("FIAT");
    db->Exec("insert into GER_PROJETOS (PROJETO, ATIVO, TIPO, SITUACAO, MARCA) values ('P639', 'S', 'P', 'L', 'FIAT')");
    db->Exec("insert into OFI_PARAMETRO (EMPRESA, REVENDA, UTILIZA_GAR_RECALL) values (1, 2, 'S')");
    TAplicacao::RelerParametros_GERProjeto();
    ASSERT_TRUE(apl->UtilizaGarantiaRemessaPertencenteTerceiro());
  }
  // The operation 555: the note 8000 that sent 2 of item 10 under the CFOP 5949.
  void OperacaoReferenciada(const char* tipo, int fatOperacao) {
    Capa(8000, tipo);
    Linha(8000, tipo, 1, 10, 2, 40, 36);
    db->Exec(
        "update FAT_MOVIMENTO_CAPA set FATOPERACAO = ?, STATUS = 'F', TOT_MERCADORIA = 80 where "
        "NUMERO_NOTA_FISCAL = 8000",
        {fatOperacao});
    db->Exec("update FAT_MOVIMENTO_ITEM set CODFISCAL_OPERACAO = 5949 where NUMERO_NOTA_FISCAL = 8000");
  }
};

}  // namespace

TEST_F(PostagemRegras, RenaultWarrantyLinesByFormAndOrderType) {
  Renault();
  db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ORIGEM) values (1, 2, 960, 'B')");
  // Lines of item 10 on PEDR at a cost of 40 (36 without retained ICMS), the note's contact 960.
  // A cancellation (C) of an entry takes the quantity out; the check that refuses it counts the
  // free quantity 5 - QTD_ORCADA - QTD_NEGOCIACAO, plus the line quantity only when the note's
  // contact has counter lines (the line carries the warranty contact 950).
  const struct {
    const char* Nome;
    const char* Operacao;
    int TipoPedido;
    const char* SemEstoque;
    double Qtd, Orcada, Fabricacao, Negociacao;
    bool Balcao;  // a counter line of the note's contact
    int Resultado;
    double Contabil, OrcadaFim, FabricacaoFim;  // -1: not checked
  } casos[] = {
      // Without stock: the stock and the budgeted quantity, 5 + 2 and 0 + 2.
      {"an entry without stock", "N", 100, "S", 2, 0, 0, 0, false, 0, 7, 2, 0},
      // Type 480: only the manufacturing quantity; 0 + 2 while nothing is in manufacturing.
      {"a 480 entry", "N", 480, "N", 2, 0, 0, 0, false, 0, 5, -1, 2},
      // ... and 3 - 2 when something is.
      {"a 480 entry with manufacturing under way", "N", 480, "N", 2, 0, 3, 0, false, 0, 5, -1, 1},
      // Its cancellation adds the quantity: 1 + 2; never refused.
      {"a 480 cancellation", "C", 480, "N", 2, 0, 1, 0, false, 0, 5, -1, 3},
      // Free 5 - 4 = 1 against 2, the line quantity not counted: refused.
      {"a warranty line whose note contact has no counter lines", "C", 100, "N", 2, 4, 0, 0, false, 1, 5, -1, -1},
      // The same with a counter line: 1 + 2 covers 2; 5 - 2.
      {"a warranty line whose note contact has counter lines", "C", 100, "N", 2, 4, 0, 0, true, 0, 3, -1, -1},
      // Types 450 and 490 are never refused for lack of quantity.
      {"a 490 line", "C", 490, "N", 2, 4, 0, 0, false, 0, 3, -1, -1},
      // 8 out of 5 leaves -3, cleared to 0 at the end of the line.
      {"a 450 line beyond the stock", "C", 450, "N", 8, 0, 0, 0, false, 0, 0, -1, -1},
      // The negative-quantity check still applies to them.
      {"a 450 line of an item with a negative quantity", "C", 450, "N", 2, 0, 0, -1, false, 2, 5, -1, -1},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.Nome);
    SemNotas();
    PedidoRenault(k.TipoPedido, k.SemEstoque);
    Item10(k.Orcada, k.Fabricacao, k.Negociacao);
    if (k.Balcao)
      db->Exec(
          "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ORDEM, ITEM_ESTOQUE, QUANTIDADE, "
          "COMPROMETIDO) values (1, 2, 960, 1, 10, 2, 'N')");
    Capa(9000, "E01", 0, 960);
    Linha(9000, "E01", 1, 10, k.Qtd, 40, 36, 0, 0, "PEDR");
    ASSERT_EQ(Posta(9000, "E01", k.Operacao), k.Resultado) << Servidor().getsPbMensagemTran().toStdString();
    if (k.Resultado == 1) {
      EXPECT_EQ(Servidor().getsPbMensagemTran(),
                "Quantidade em Estoque do Item [P10] não permite Cancelamento/Exclusão.");
    }
    if (k.Resultado == 2) {
      EXPECT_EQ(Servidor().getsPbMensagemTran(), "Item [P10] possui quantidade negativa. Verificar!");
    }
    EXPECT_NEAR(Rev("QTD_CONTABIL", 10), k.Contabil, 1e-9);
    if (k.OrcadaFim >= 0) {
      EXPECT_NEAR(Rev("QTD_ORCADA", 10), k.OrcadaFim, 1e-9);
    }
    if (k.FabricacaoFim >= 0) {
      EXPECT_NEAR(Rev("QTD_FABRICACAO", 10), k.FabricacaoFim, 1e-9);
    }
  }
  // The entry without stock moved the value as any entry: 100 + 40.
  SemNotas();
  PedidoRenault(100, "S");
  Item10(0, 0, 0);
  Capa(9001, "E01", 0, 960);
  Linha(9001, "E01", 1, 10, 2, 40, 36, 0, 0, "PEDR");
  ASSERT_EQ(Posta(9001, "E01", "N"), 0) << Servidor().getsPbMensagemTran().toStdString();
  EXPECT_NEAR(Rev("VAL_ESTOQUE", 10), 140, 1e-9);
  EXPECT_NEAR(Rev("VAL_ESTOQUE_SEM_ICMSRET", 10), 126, 1e-9);
}

TEST_F(PostagemRegras, AStockTakenBelowZeroEndsTheLineAtZeroWithItsValues) {
  // A sale of 8 against a stock of 5 (value 100, retained base 50 and value 9) at any dealership:
  // -3 is cleared to 0 with every value, not kept below zero.
  Capa(9100, "S01", 50);
  Linha(9100, "S01", 1, 10, 8, 40, 36);
  ASSERT_EQ(Posta(9100, "S01", "N"), 0) << Servidor().getsPbMensagemTran().toStdString();
  for (const char* coluna : {"QTD_CONTABIL", "VAL_ESTOQUE", "VAL_ESTOQUE_SEM_ICMSRET", "BASE_ICMS_RETIDO",
                             "VAL_ICMS_RETIDO", "QTD_BOUTIQUE"})
    EXPECT_NEAR(Rev(coluna, 10), 0, 1e-9) << coluna;
}

TEST_F(PostagemRegras, AReturnExitOfGoodsSentUnderARemittanceCFOPIsStockHeldForThirdParties) {
  GarantiaTerceiros();
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('R01', 'E', 'N')");
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('D02', 'S', 'D')");
  OperacaoReferenciada("R01", 555);
  // Item 10 holds 3 units of third parties besides its own 5.
  db->Exec("update PEC_ITEM_REVENDA set QTD_PERTENCE_TERCEIROS = 3 where REVENDA = 2 and ITEM_ESTOQUE = 10");
  const struct {
    const char* Remessa;
    double Contabil, Terceiros, CustoLinha;
  } casos[] = {
      // Under a remittance CFOP the 2 leave the third parties' 3 and the line's cost is reset.
      {"S", 5, 1, 0},
      // Under another CFOP they leave the own stock and the line keeps its cost.
      {"N", 3, 3, 40},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.Remessa);
    db->Exec("delete from FAT_CODFISCAL_OPERACAO");
    db->Exec(
        "insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, SIMPLES_REMESSA_FCA) values "
        "(1, 2, 5949, ?)",
        {QString::fromLatin1(k.Remessa)});
    db->Exec("delete from FAT_MOVIMENTO_ITEM where NUMERO_NOTA_FISCAL = 8100");
    db->Exec("delete from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 8100");
    db->Exec(
        "update PEC_ITEM_REVENDA set QTD_CONTABIL = 5, QTD_PERTENCE_TERCEIROS = 3 where REVENDA = 2 and "
        "ITEM_ESTOQUE = 10");
    Capa(8100, "D02", 50);
    db->Exec("update FAT_MOVIMENTO_CAPA set FATOPERACAO_ORIGINAL = 555 where NUMERO_NOTA_FISCAL = 8100");
    Linha(8100, "D02", 1, 10, 2, 40, 36);
    ASSERT_EQ(Posta(8100, "D02", "N"), 0) << Servidor().getsPbMensagemTran().toStdString();
    EXPECT_NEAR(Rev("QTD_CONTABIL", 10), k.Contabil, 1e-9);
    EXPECT_NEAR(Rev("QTD_PERTENCE_TERCEIROS", 10), k.Terceiros, 1e-9);
    EXPECT_NEAR(Valor("select VAL_CUSTO_MEDIO from FAT_MOVIMENTO_ITEM where NUMERO_NOTA_FISCAL = 8100").toDouble(),
                k.CustoLinha, 1e-9);
  }
}

TEST_F(PostagemRegras, AReturnWithoutAContactTakesTheSellersOfTheOperationItReturns) {
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('D03', 'E', 'D')");
  // The sale 8000 (operation 556) had the sellers 31 and 32; the return 8200 has no contact and a
  // seller row left from before.
  OperacaoReferenciada("S01", 556);
  for (const auto& [vendedor, tipo] : {std::pair{31, "B"}, std::pair{32, "O"}})
    db->Exec(
        "insert into FAT_NOTAS_VENDEDOR (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, VENDEDOR, TIPO_VENDEDOR) values (1, 2, 8000, '1', 'S01', 0, ?, ?)",
        {vendedor, QString::fromLatin1(tipo)});
  Capa(8200, "D03", 50, 0);
  db->Exec("update FAT_MOVIMENTO_CAPA set FATOPERACAO_ORIGINAL = 556 where NUMERO_NOTA_FISCAL = 8200");
  Linha(8200, "D03", 1, 10, 2, 40, 36);
  db->Exec(
      "insert into FAT_NOTAS_VENDEDOR (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, VENDEDOR, TIPO_VENDEDOR) values (1, 2, 8200, '1', 'D03', 0, 99, 'B')");
  auto vendedores = [this] {
    return Linhas("FAT_NOTAS_VENDEDOR", "VENDEDOR").filter("NUMERO_NOTA_FISCAL=8200").join(" | ");
  };
  ASSERT_EQ(Posta(8200, "D03", "N"), 0) << Servidor().getsPbMensagemTran().toStdString();
  EXPECT_EQ(db->Count("FAT_NOTAS_VENDEDOR", "NUMERO_NOTA_FISCAL = 8200"), 2) << vendedores().toStdString();
  EXPECT_EQ(db->Count("FAT_NOTAS_VENDEDOR", "NUMERO_NOTA_FISCAL = 8200 and VENDEDOR = 31 and TIPO_VENDEDOR = 'B'"), 1);
  EXPECT_EQ(db->Count("FAT_NOTAS_VENDEDOR", "NUMERO_NOTA_FISCAL = 8200 and VENDEDOR = 32 and TIPO_VENDEDOR = 'O'"), 1);
  EXPECT_NEAR(Rev("QTD_CONTABIL", 10), 7, 1e-9);
}

TEST_F(PostagemRegras, ACumminsNoteFlaggedOnAnotherSeriesOfItsNumberGoesByTheCumpasOrder) {
  apl->SetMarca("CUMI");
  db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ORIGEM) values (1, 2, 903, 'S')");
  db->Exec("update PEC_ITEM_REVENDA set QTD_CONFERENCIA = 5 where REVENDA = 2 and ITEM_ESTOQUE = 10");
  // The sale 7000/1 of 2 of item 10 serves the Cumpas order ORD1; the flag of the Cummins process
  // is on the series 2 of the same number.
  Capa(7000, "S01", 50, 903);
  Linha(7000, "S01", 1, 10, 2, 40, 36);
  db->Exec(
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, STATUS, PROCESSO_CUMMINS) values (1, 2, 7000, '2', 'S01', 0, 'F', 'C')");
  db->Exec("insert into CUM_CUMPAS_ORDER (EMPRESA, REVENDA, ID) values (1, 2, 'ORD1')");
  db->Exec(
      "insert into CUM_CUMPAS_PEDIDO_ITENS (EMPRESA, REVENDA, PEDIDO, SEQUENCIA, ITEM_ESTOQUE_CUMMINS, QUANTIDADE_BO, "
      "QTD_ATENDIDA, QTD_SELECAO, SITUACAO_ITEM, NUMERO_NOTA_SAIDA, SERIE_NOTA_SAIDA, TIPO_TRANSACAO_SAIDA, "
      "CONTADOR_SAIDA, ORDEM_NOTA_SAIDA) values (1, 2, 'ORD1', 1, 10, 0, 2, 0, 'F', 7000, '1', 'S01', 0, 1)");
  // The sale waits in the conference column: 5 - 2.
  ASSERT_EQ(Posta(7000, "S01", "N"), 0) << Servidor().getsPbMensagemTran().toStdString();
  EXPECT_NEAR(Rev("QTD_CONFERENCIA", 10), 3, 1e-9);
  // Its cancellation gives it back and releases the Cumpas line: served 2 - 2.
  ASSERT_EQ(Posta(7000, "S01", "C"), 0) << Servidor().getsPbMensagemTran().toStdString();
  EXPECT_NEAR(Rev("QTD_CONFERENCIA", 10), 5, 1e-9);
  EXPECT_EQ(
      Valor(
          "select SITUACAO_ITEM || '/' || cast(QTD_ATENDIDA as integer) || '/' || coalesce(NUMERO_NOTA_SAIDA, -1) from "
          "CUM_CUMPAS_PEDIDO_ITENS")
          .toString(),
      "S/0/-1");
  EXPECT_FALSE(Valor("select DTA_ATUALIZACAO_ERP from CUM_CUMPAS_ORDER").isNull());
}

// A Renault warranty part ordered without stock is re-linked to its service order by the entry
// that moves the stock; a return of goods sent to third parties moves no stock (only the quantity
// held by third parties) and re-links nothing.
TEST_F(PostagemRegras, ARenaultWarrantyPartIsReLinkedOnlyByAnEntryThatMovesTheStock) {
  Renault();
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('R05', 'S', 'S')");
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('V05', 'S', 'N')");
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('D05', 'E', 'D')");
  db->Exec("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, VENDEDOR) values (1, 2, 950, 4)");
  const struct {
    const char* Nome;
    const char* Referida;  // the transaction of the operation the return refers to
    int OS;                // service-order lines of the request afterwards
    int Situacao;          // the request line's state afterwards
    double Contabil, Terceiros;
  } casos[] = {
      {"a return of goods sent to third parties", "R05", 0, 4, 5, -2},
      {"a return of a sale", "V05", 1, 2, 7, 0},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.Nome);
    SemNotas();
    PedidoRenault(100, "S");
    Item10(0, 0, 0);
    db->Exec("update PEC_ITEM_REVENDA set QTD_TERCEIROS = 0 where REVENDA = 2 and ITEM_ESTOQUE = 10");
    Capa(8300, k.Referida);
    db->Exec("update FAT_MOVIMENTO_CAPA set FATOPERACAO = 777, STATUS = 'F' where NUMERO_NOTA_FISCAL = 8300");
    Capa(8301, "D05", 0, 960);
    db->Exec("update FAT_MOVIMENTO_CAPA set FATOPERACAO_ORIGINAL = 777 where NUMERO_NOTA_FISCAL = 8301");
    Linha(8301, "D05", 1, 10, 2, 40, 36, 0, 0, "PEDR");
    ASSERT_EQ(Posta(8301, "D05", "N"), 0) << Servidor().getsPbMensagemTran().toStdString();
    EXPECT_EQ(db->Count("OFI_PECA_OS"), k.OS);
    EXPECT_EQ(Valor("select SITUACAO from OFI_PECA_SOLICITADA").toInt(), k.Situacao);
    EXPECT_NEAR(Rev("QTD_CONTABIL", 10), k.Contabil, 1e-9);
    EXPECT_NEAR(Rev("QTD_TERCEIROS", 10), k.Terceiros, 1e-9);
  }
}
