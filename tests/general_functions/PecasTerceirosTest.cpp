// Parts held by or for third parties: the three query texts run on hand-made invoices, workshop
// and warehouse rows; the quantities per part, and the cached list of transactions that do not
// move stock.
#include <gtest/gtest.h>

#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace pecas_terceiros_test {

// Checks three SQL builders of the general-functions module by running their texts against
// invoices, workshop rows and warehouse rows inserted for each case. SetUp lays down the customer,
// two parts and the transaction types, and Nota adds an invoice whose operation number and contact
// other rows can refer to. The built text then goes through Quantidades, or a loop of the test's
// own where the key has two columns, and the sums per part are compared with a map. Result columns
// are read by position, so a change to a builder's select list must be matched here.
class PecasTerceirosTest : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so without this
    // check the inserts below would still run on a fixture that is not ready.
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME) values (50, 'TERCEIRO')");
    db->Exec("insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO) values (1, 10)");
    // Both parts belong to group 1, so the group filter "2" used later matches neither of them.
    db->Exec("insert into PEC_GRUPO (EMPRESA, MARCA, GRUPO) values (1, 'VW', 1)");
    // The public code is the letter P and the item number, so item 100 becomes P100, the code the
    // counter sale refers to.
    for (int item : {100, 200})
      db->Exec("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, MARCA, GRUPO, "
               "CODIGO_TRIBUTACAO_S) values (1, ?, ?, 'VW', 1, 10)",
               {item, QStringLiteral("P%1").arg(item)});
    db->Exec("insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, SIMPLES_REMESSA_FCA) "
             "values (1, 2, 5949, 'N')");
    // Consignment entry and return, a stock-neutral exit, a transfer, fulfilment.
    for (const char* t : {"insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('E1', 'E', 'P')",
                          "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('S1', 'S', 'P')",
                          "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('N1', 'S', 'N')",
                          "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('T1', 'S', 'S')",
                          "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('F1', 'S', 'F')",
                          "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('F2', 'S', 'N')"})
      db->Exec(t);
  }
  // One finalized invoice of one item.
  void Nota(int numero, const char* tipo, int item, double qtd, int fatoperacao, QVariant original_pt = {},
            const char* data = "2026-11-10") {
    // The contact is 9000 plus the invoice number, so workshop rows can name note 30 as 9030.
    // FATOPERACAO identifies the operation, and original_pt ties a return to the entry it gives
    // back. The default date falls inside the November window that the tests ask for.
    db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
             "CONTADOR, STATUS, CLIENTE, DTA_ENTRADA_SAIDA, INTEGRACAO_LIVRO_FISCAL, FATOPERACAO, "
             "FATOPERACAO_ORIGINAL_PT, CONTATO) values (1, 2, ?, '1', ?, 1, 'F', 50, ?, 'S', ?, ?, ?)",
             {numero, QString::fromLatin1(tipo), QString::fromLatin1(data), fatoperacao, original_pt, 9000 + numero});
    // The item row repeats the header's key (number, series, type and counter 1), which is what
    // joins the two.
    db->Exec("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
             "CONTADOR, ORDEM_TRANSACAO, ITEM_ESTOQUE, ORDEM, QUANTIDADE, CODFISCAL_OPERACAO, VAL_TOTAL_NOTA_ITEM) "
             "values (1, 2, ?, '1', ?, 1, 1, ?, 1, ?, 5949, 10)",
             {numero, QString::fromLatin1(tipo), item, qtd});
  }
  // Runs a built text: the quantities summed per part (columns by position).
  QMap<int, double> Quantidades(const QString& sql, int colItem, int colQtd) {
    QSqlDatabase c = db->OpenConnection();
    QSqlQuery q(c);
    QMap<int, double> r;
    // The failure is recorded but does not stop the test. It is needed because the empty map
    // returned here would otherwise satisfy a case that expects no parts.
    if (!q.exec(sql)) {
      ADD_FAILURE() << q.lastError().text().toStdString() << "\n" << sql.left(300).toStdString();
      return r;
    }
    while (q.next()) r[q.value(colItem).toInt()] += q.value(colQtd).toDouble();
    return r;
  }
};

TEST_F(PecasTerceirosTest, ThirdPartiesPartsInStock) {
  Nota(1, "E1", 100, 5, 77);
  Nota(2, "S1", 100, 2, 78, 77);  // returns 2 of the entry's 5
  Nota(3, "E1", 200, 4, 79);
  Nota(4, "S1", 200, 4, 80, 79);  // fully returned
  struct Caso {
    const char* mostrar;
    int item;
    QString pecas, grupos, dataFinal;
    QMap<int, double> esperado;
  };
  // The apostrophes belong to the value, because dates and brands are handed over as ready SQL
  // literals.
  const QString mes = QStringLiteral("'2026-11-30'");
  for (const Caso& c : {Caso{"P", 0, {}, {}, mes, {{100, 3}}},
                        Caso{"P", 200, {}, {}, mes, {}},
                        Caso{"P", 0, {}, "2", mes, {}},  // other group
                        Caso{"P", 0, {}, {}, "'2026-11-01'", {}},
                        Caso{"T", 0, {}, "2", mes, {{100, 3}, {200, 0}}},  // signed, no group filter
                        Caso{"T", 0, "200", {}, mes, {{200, 0}}}}) {
    SCOPED_TRACE(std::string(c.mostrar) + " " + c.grupos.toStdString() + " " + c.dataFinal.toStdString());
    const QString sql = funcoes->MontaSQLQtdPecasPertenceTerceiros(1, "2", c.item, "'2026-11-01'", c.dataFinal,
                                                                   c.mostrar, c.grupos, "'VW'", 0, 0, {}, {}, c.pecas,
                                                                   false);
    // Part 100 gives 5 - 2 = 3. Part 200 gives 4 - 4: "P" leaves it out, while "T" returns the
    // signed rows, which sum to 0.
    EXPECT_EQ(Quantidades(sql, 9, 13), c.esperado);
  }
  // Counter sales: exits written as free-description items, matched by the public part code.
  db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
           "CONTADOR, STATUS, CLIENTE, DTA_ENTRADA_SAIDA) values (1, 2, 5, '1', 'S1', 1, 'F', 50, '2026-11-12')");
  // This line has no item number, only the code P100, and its header has no FAT_MOVIMENTO_ITEM
  // row. It can be counted only through the public code.
  db->Exec("insert into FAT_MOVIMENTO_DESC_LIVRE (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
           "TIPO_TRANSACAO, CONTADOR, ORDEM, CODIGO_ITEM, QUANTIDADE) values (1, 2, 5, '1', 'S1', 1, 1, 'P100', 1)");
  const auto balcao = [&](bool comBalcao) {
    return Quantidades(funcoes->MontaSQLQtdPecasPertenceTerceiros(1, "2", 0, "'2026-11-01'", "'2026-11-30'", "T", {},
                                                                  {}, 0, 0, {}, {}, {}, comBalcao),
                       9, 13);
  };
  EXPECT_EQ(balcao(false), (QMap<int, double>{{100, 3}, {200, 0}}));
  // The counter sale takes 1 from the 3 that remained of part 100.
  EXPECT_EQ(balcao(true), (QMap<int, double>{{100, 2}, {200, 0}}));
}

TEST_F(PecasTerceirosTest, OwnPartsWithThirdPartiesAndTheCachedList) {
  db->Exec("insert into PEC_PARAMETRO (EMPRESA, REVENDA, TRANSACOES_NAO_MOVIMENTA) values (1, 2, 'N1')");
  db->Exec("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, VAL_ESTOQUE) values (1, 2, 200, 50)");
  // Year and month must equal the 2026 and 11 passed by monta for these 7 pieces to be found.
  db->Exec("insert into PEC_ITEM_ARMAZEM (EMPRESA, REVENDA, ITEM_ESTOQUE, CLIENTE_ARMAZEM, ANO, MES, QUANTIDADE) "
           "values (1, 2, 200, 50, 2026, 11, 7)");
  Nota(10, "N1", 100, 3, 90);
  Nota(11, "T1", 100, 1, 91);
  Nota(12, "N1", 200, 2, 92);
  // Note 11 now names operation 92 as its original, so the 2 pieces of note 12 drop out and part
  // 200 shows 7 instead of 9. Note 11 itself still counts when transfers are asked for.
  db->Exec("update FAT_MOVIMENTO_CAPA set FATOPERACAO_ORIGINAL = 92 where NUMERO_NOTA_FISCAL = 11");  // 12 reversed
  auto monta = [&](bool transf, int item) {
    return funcoes->MontaSQLQtdPecasTerceiros(1, "2", item, "'2026-11-01'", "'2026-11-30'", {}, {}, {}, {}, 2026, 11,
                                              transf, 0, 0, {});
  };
  EXPECT_EQ(Quantidades(monta(false, 0), 0, 3), (QMap<int, double>{{100, 3}, {200, 7}}));
  // With transfers included, note 11 adds its 1 piece to the 3 of note 10.
  EXPECT_EQ(Quantidades(monta(true, 0), 0, 3), (QMap<int, double>{{100, 4}, {200, 7}}));
  // The warehouse ignores the part asked for.
  EXPECT_EQ(Quantidades(monta(false, 100), 0, 3), (QMap<int, double>{{100, 3}, {200, 7}}));
  // A changed parameter is not seen while the arguments stay the same; other arguments reload it.
  db->Exec("update PEC_PARAMETRO set TRANSACOES_NAO_MOVIMENTA = '' where EMPRESA = 1");
  // The call before the update asked for part 100 and this one for all parts, yet the old list is
  // still used, so a different part does not reload it.
  EXPECT_EQ(Quantidades(monta(false, 0), 0, 3), (QMap<int, double>{{100, 3}, {200, 7}}));
  // The text is thrown away, as the call only serves to replace the cached list. The next call
  // goes back to dealership "2", reads the emptied parameter and loses note 10, while the
  // warehouse quantity stays.
  funcoes->MontaSQLQtdPecasTerceiros(1, "2,3", 0, {}, {}, {}, {}, {}, {}, 2026, 11, false, 0, 0, {});
  EXPECT_EQ(Quantidades(monta(false, 0), 0, 3), (QMap<int, double>{{200, 7}}));
}

TEST_F(PecasTerceirosTest, WorkshopRemittancesNotReturned) {
  db->Exec("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO) values (1, 2, 555, 70)");
  db->Exec("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO) values (1, 2, 70)");
  // Contact 70 links the order to customer 50, the third party holding the parts. It is unrelated
  // to the 9000 range of the invoices' contacts.
  db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE) values (1, 2, 70, 50)");
  Nota(30, "N1", 100, 2, 98);  // the remittance note (CONTATO 9030)
  Nota(31, "E1", 100, 2, 99, {}, "2026-12-03");  // its return, after the final date
  // Two rows of one order remitted; one returned after the final date, one never returned.
  db->Exec("insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, ITEM_ESTOQUE, QUANTIDADE, "
           "VAL_UNITARIO, SITUACAO, CONTATO_NF_REMESSA, CONTATO_NF_RETORNO) values (1, 2, 555, 1, 70, 100, 2, 5, 'T', "
           "9030, 9031)");
  // Without a return contact this piece stays out whatever the final date, so it is the 1 left
  // when the window reaches December 31.
  db->Exec("insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, ITEM_ESTOQUE, QUANTIDADE, "
           "VAL_UNITARIO, SITUACAO, CONTATO_NF_REMESSA) values (1, 2, 555, 2, 70, 100, 1, 5, 'T', 9030)");
  const QString comDatas = funcoes->MontaSQLQtdPecasTerceiros(1, "2", 0, "'2026-11-01'", "'2026-11-30'", {}, {}, {}, {},
                                                              2026, 11, false, 0, 0, {});
  // The return of December 3 is after the window, so both rows count, 2 + 1 = 3. The remittance
  // note's own 2 pieces are not added on top.
  EXPECT_EQ(Quantidades(comDatas, 0, 3), (QMap<int, double>{{100, 3}}));
  const QString semDatas =
      funcoes->MontaSQLQtdPecasTerceiros(1, "2", 0, {}, {}, {}, {}, {}, {}, 2026, 11, false, 0, 0, {});
  // Without dates the recorded return does not lower the quantity either.
  EXPECT_EQ(Quantidades(semDatas, 0, 3), (QMap<int, double>{{100, 3}}));
  // Returned by the final date: no longer with the third party.
  EXPECT_EQ(Quantidades(funcoes->MontaSQLQtdPecasTerceiros(1, "2", 0, "'2026-11-01'", "'2026-12-31'", {}, {}, {}, {},
                                                           2026, 11, false, 0, 0, {}),
                        0, 3),
            (QMap<int, double>{{100, 1}}));
}

TEST_F(PecasTerceirosTest, FulfilmentParts) {
  // F2 has subtype N, like N1, so its subtype does not mark it as fulfilment; this parameter names
  // it.
  db->Exec("insert into PEC_PARAMETRO (EMPRESA, REVENDA, TIPO_TRANSACAO_NFFULFILL) values (1, 2, 'F2')");
  Nota(20, "F1", 100, 6, 95);
  Nota(21, "F2", 200, 2, 96);
  Nota(22, "F1", 200, 1, 97, {}, "2026-12-05");  // after the final date
  const QString sql = funcoes->MontaSQLQtdFulfillment(1, "2", 0, "'2026-11-01'", "'2026-11-30'", "F", {}, {}, {}, 0, 0,
                                                      0, 0);
  QSqlDatabase c = db->OpenConnection();
  QSqlQuery q(c);
  ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
  QMap<QString, double> r;
  while (q.next()) r[q.value(1).toString() + q.value(10).toString()] += q.value(14).toDouble();
  // The key joins column 1 to the part number: X for the F1 note, S for the type named in the
  // parameter. Note 22 would have added X200 with 1 had it been inside the window.
  EXPECT_EQ(r, (QMap<QString, double>{{"X100", 6}, {"S200", 2}}));
}

}  // namespace pecas_terceiros_test
