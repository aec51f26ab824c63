// The counter-sale routines of the parts client module: scanned codes read against a parts
// dataset (part and box barcodes, Mercedes-Benz labels), the lines of a counter service and the
// consignment stock a customer keeps, moved by the consignment invoices of a service.
#include <gtest/gtest.h>

#include <QDateTime>

#include "parts/dmPecaTipos.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "tests/parts/PecaTeste.h"

namespace {

// Exercises the counter routines of peca in three groups: reading a scanned code against a
// dataset, writing counter lines, and moving a customer's consignment balance. The first group
// works on an in-memory dataset, while the other two call the routine and then read the tables
// back with scalar queries. The consignment tests extend this fixture with a SetUp that seeds
// configuration, services, invoices and balances, and they depend on those exact numbers. Within a
// test the calls build on each other, since line numbers and balances carry over from one call to
// the next.
class BalcaoRotinasTeste : public PecaTeste {
 protected:
  QVariant Valor(const QString& sql, const QVariantList& v = {}) { return db->Scalar(sql, v); }
};

TEST_F(BalcaoRotinasTeste, ScannedCodes) {
  // The dataset lives in memory and needs no table behind it. Its field definitions must be
  // complete before CreateDataSet builds the structure from them.
  TClientDataSet pecas;
  pecas.FieldDefs().Add("ITEM_ESTOQUE_PUB", ftString, 30);
  pecas.FieldDefs().Add("COD_BARRA", ftString, 20);
  pecas.FieldDefs().Add("COD_BARRA_CAIXA", ftString, 20);
  pecas.FieldDefs().Add("QTD_EMBALAGEM", ftFloat);
  pecas.CreateDataSet();
  const struct {
    const char *pub, *barra, *caixa;
    double embalagem;
  } linhas[] = {{"A0005420418", "7891111111111", "17891111111118", 10},
                {"0009876543", "4444444444", "", 4},
                {"1234567890C45", "7893333333333", "27893333333333", 6}};
  // The rows differ on purpose: the first code carries its letter A, the second is stored without
  // a letter, and the third ends in the colour C45. The second also has a barcode of only 10
  // characters.
  for (const auto& l : linhas) {
    pecas.Append();
    pecas.FieldByName("ITEM_ESTOQUE_PUB")->SetAsString(l.pub);
    pecas.FieldByName("COD_BARRA")->SetAsString(l.barra);
    pecas.FieldByName("COD_BARRA_CAIXA")->SetAsString(l.caixa);
    pecas.FieldByName("QTD_EMBALAGEM")->SetAsFloat(l.embalagem);
    pecas.Post();
  }
  // A part barcode counts as 1 and a box barcode as the package, so 17891111111118 gives 10 even
  // with blanks around it. On a label the quantity follows the code and may use a decimal comma:
  // 0000,500 is 0.5. A label quantity of zero falls back to 10 or 1, depending on qtdEmbalagem.
  // The letter is always split off into LETRA, but comLetra is true only where the stored code has
  // it too: A0005420418 is stored with its A, 0009876543 is not.
  const struct {
    const char* marca;
    QString codigo;
    int qtdEmbalagem;  // 1: the default quantity of a label is the current record's package
    const char *letra, *item, *cor;
    double quantidade;
    bool comLetra;
    const char* localizado;  // the record the dataset ends on ("" when not moved)
  } casos[] = {
      {"VW", "7891111111111", 0, "", "A0005420418", "", 1, false, "A0005420418"},
      {"VW", " 17891111111118 ", 0, "", "A0005420418", "", 10, false, "A0005420418"},
      {"VW", "27893333333333", 0, "", "1234567890C45", "", 6, false, "1234567890C45"},
      {"VW", "789", 0, "", "", "", 0, false, ""},
      {"VW", "   ", 0, "", "", "", 0, false, ""},
      {"VW", "A0005420418 00000002", 0, "", "", "", 0, false, ""},  // a label elsewhere is no code
      {"MBB", "A0005420418 00000002", 0, "A", "0005420418", "", 2, true, "A0005420418"},
      {"MBB", "A0009876543 00000003", 0, "A", "0009876543", "", 3, false, "0009876543"},
      {"MBB", "B1234567890 C45 00000001", 0, "B", "1234567890", "C45", 1, false, "1234567890C45"},
      {"MBB", "A0005420418 0000,500", 0, "A", "0005420418", "", 0.5, true, "A0005420418"},
      {"MBB", "A0005420418 00000000", 1, "A", "0005420418", "", 10, true, "A0005420418"},
      {"MBB", "A0005420418 00000000", 0, "A", "0005420418", "", 1, true, "A0005420418"},
      {"MBB", "A0005420418 SEMQTD", 0, "A", "", "", 1, false, ""},
      {"MBB", "7891111111111", 0, "", "A0005420418", "", 1, false, "A0005420418"},  // a barcode read as label first
      {"MBB", "4444444444", 0, "", "0009876543", "", 1, false, "0009876543"},        // 10 characters: a barcode
      {"MBB", "a0005420418 00000002", 0, "", "", "", 2, false, ""},                    // prefixes are capitals
  };
  for (const auto& k : casos) {
    SCOPED_TRACE((QString::fromLatin1(k.marca) + " [" + k.codigo + "]").toStdString());
    apl->SetMarca(QString::fromLatin1(k.marca));
    // Each case starts from the first record, so a match left by the previous case cannot pass for
    // a new one. It also makes 10 the current package for the label without a quantity.
    pecas.First();
    const TItemEstoque r = peca->GetItemEstoque(k.codigo, &pecas, k.qtdEmbalagem);
    EXPECT_EQ(r.LETRA, k.letra);
    EXPECT_EQ(r.COD_ITEM, k.item);
    EXPECT_EQ(r.COD_COR, k.cor);
    EXPECT_DOUBLE_EQ(r.QUANTIDADE, k.quantidade);
    EXPECT_EQ(r.COM_LETRA, k.comLetra);
    // Where no record is expected, the dataset's final position is left unchecked.
    if (*k.localizado) {
      EXPECT_EQ(pecas.FieldByName("ITEM_ESTOQUE_PUB")->AsString(), k.localizado);
    }
  }
  // The stock code is rebuilt from its parts: item and colour are always joined, and the letter
  // goes in front only when COM_LETRA is set. The same LETRA therefore gives 123X first and A123X
  // afterwards.
  TItemEstoque i;
  i.LETRA = "A";
  i.COD_ITEM = "123";
  i.COD_COR = "X";
  EXPECT_EQ(i.ITEM_ESTOQUE_PUB(), "123X");
  i.COM_LETRA = true;
  EXPECT_EQ(i.ITEM_ESTOQUE_PUB(), "A123X");
}

TEST_F(BalcaoRotinasTeste, CounterLines) {
  // Line numbers run per contact: 900 receives 1, 2 and 3, and 901 starts again at 1. Committing
  // reserves what is available, so 5 available gives 5 even though the line asks for 3. With
  // nothing available the flag stays null instead of becoming N or S.
  const struct {
    int contato;
    double disponivel;
    bool compromete;
    int ordem;
    QVariant comprometida, comprometido;
  } casos[] = {{900, 5, false, 1, 0.0, "N"},
               {900, 5, true, 2, 5.0, "S"},
               {900, 0, true, 3, 0.0, QVariant()},
               {901, 2, true, 1, 2.0, "S"}};
  for (const auto& k : casos) {
    SCOPED_TRACE(k.ordem);
    // The amounts agree with each other: 3 at 12.25 is 36.75, less the discount of 1.5 gives
    // 35.25. A failure stops the test here, because the queries below need the row.
    ASSERT_TRUE(peca->GravaItemBalcao(1, 2, 7, k.contato, 10, 3, k.disponivel, 1.5, 12.25, 35.25, k.compromete));
    const QString onde = QStringLiteral(" from PEC_PECA_BALCAO where ATENDE_BALCAO = %1 and ORDEM = %2")
                             .arg(k.contato)
                             .arg(k.ordem);
    EXPECT_EQ(Valor("select USUARIO" + onde).toInt(), 7);
    EXPECT_EQ(Valor("select ITEM_ESTOQUE" + onde).toInt(), 10);
    EXPECT_DOUBLE_EQ(Valor("select QUANTIDADE" + onde).toDouble(), 3);
    EXPECT_DOUBLE_EQ(Valor("select VAL_DESCONTO" + onde).toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(Valor("select VAL_UNITARIO" + onde).toDouble(), 12.25);
    EXPECT_DOUBLE_EQ(Valor("select VAL_TOTAL" + onde).toDouble(), 35.25);
    EXPECT_DOUBLE_EQ(Valor("select QTDE_DISPONIVEL" + onde).toDouble(), k.disponivel);
    EXPECT_DOUBLE_EQ(Valor("select QTDE_COMPROMETIDA" + onde).toDouble(), k.comprometida.toDouble());
    const QVariant c = Valor("select COMPROMETIDO" + onde);
    EXPECT_EQ(c.isNull(), k.comprometido.isNull());
    if (!k.comprometido.isNull()) {
      EXPECT_EQ(c.toString(), k.comprometido.toString());
    }
  }
  // A line the database refuses: False, nothing written.
  EXPECT_FALSE(peca->GravaItemBalcao(1, 2, 7, 900, 10, 3, 5, 0, 1e20, 1e20, false));
  // The four accepted cases are the only rows, so the refused line left nothing behind.
  EXPECT_EQ(Valor("select count(*) from PEC_PECA_BALCAO").toInt(), 4);
}

// Adds a customer's consignment stock to the fixture: one location that says which transaction
// types send and return, five services, four invoices and the balances they act on.
class ConsignacaoTeste : public BalcaoRotinasTeste {
 protected:
  void SetUp() override {
    BalcaoRotinasTeste::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // checked again here before the database is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // Location 5 ties CE1 to sending and CR1 to return. A service reaches these types through its
    // ID_LOCAL_OPERACAO_CWS.
    db->Exec("insert into SCA_LOCAL_OPERACAO_CWS (EMPRESA, REVENDA, ID_LOCAL_OPERACAO, TIPO_TRANSACAO_ENVIO, "
             "TIPO_TRANSACAO_RETORNO) values (1, 2, 5, 'CE1', 'CR1')");
    // Services 900 (sending) and 901 (return) of customer 77; 902 without configuration; 903
    // configured without invoices; 904 of a customer without consignment rows.
    for (const auto& [contato, local, cliente] : {std::tuple{900, QVariant(5), QVariant(77)},
                                                  std::tuple{901, QVariant(5), QVariant(77)},
                                                  std::tuple{902, QVariant(), QVariant(77)},
                                                  std::tuple{903, QVariant(5), QVariant(77)},
                                                  std::tuple{904, QVariant(5), QVariant(79)}})
      db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ID_LOCAL_OPERACAO_CWS, ID_CLIENTE_CWS) values (1, "
               "2, ?, ?, ?)",
               {contato, local, cliente});
    // For customer 77, item 10 has exactly one consignment row, item 20 has two and item 30 has
    // none, so note 100 meets all three situations.
    Nota(100, "CE1", 900, {{10, 3}, {20, 2}, {30, 1}});
    Nota(101, "CR1", 901, {{10, 2}});
    Nota(102, "V01", 901, {{10, 50}});  // another transaction of the same service
    Nota(103, "CE1", 904, {{10, 1}});
    for (const auto& [cliente, item, qtd] :
         {std::tuple{77, 10, 5}, std::tuple{77, 20, 1}, std::tuple{77, 20, 1}, std::tuple{78, 10, 9}})
      db->Exec("insert into SCA_CLIENTE_ITENS_CWS (EMPRESA, REVENDA, ID_CLIENTE_CWS, ITEM_ESTOQUE, QTD_CLIENTE) values "
               "(1, 2, ?, ?, ?)",
               {cliente, item, qtd});
  }
  // Writes a note header and its lines. Lines are numbered from 1 in the order given, and the same
  // number fills both ORDEM_TRANSACAO and ORDEM.
  void Nota(int numero, const char* transacao, int contato, std::initializer_list<std::pair<int, double>> linhas) {
    db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
             "CONTADOR, CONTATO) values (1, 2, ?, '1', ?, 0, ?)",
             {numero, QString::fromLatin1(transacao), contato});
    int ordem = 0;
    for (const auto& [item, qtd] : linhas) {
      ++ordem;
      db->Exec("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
               "CONTADOR, ORDEM_TRANSACAO, ORDEM, ITEM_ESTOQUE, QUANTIDADE) values (1, 2, ?, '1', ?, 0, ?, ?, ?, ?)",
               {numero, QString::fromLatin1(transacao), ordem, ordem, item, qtd});
    }
  }
  // Taken before and after a group of calls and compared whole, so a change to another customer's
  // row shows as well.
  QStringList Saldos() {
    return Linhas("SCA_CLIENTE_ITENS_CWS", "ID_CLIENTE_CWS, ITEM_ESTOQUE, QTD_CLIENTE", {"DTA_ENTRADA_SAIDA"});
  }
  // Sums over the rows, so the two rows of item 20 read as 1 + 1 = 2 and a movement on either
  // would show. Without rows the sum is null and reads as 0.
  int Saldo(int cliente, int item) {
    return Valor("select sum(QTD_CLIENTE) from SCA_CLIENTE_ITENS_CWS where ID_CLIENTE_CWS = ? and ITEM_ESTOQUE = ?",
                 {cliente, item})
        .toInt();
  }
};

// The balance of item 10 runs through the whole test: 5, then 8, 5, 3 and 5 again. Each
// expectation relies on the call before it.
TEST_F(ConsignacaoTeste, IssueAndCancellationMoveTheCustomersBalance) {
  // One second of slack keeps the later comparison from failing when the stored timestamp is less
  // precise than the clock.
  const QDateTime antes = QDateTime::currentDateTime().addSecs(-1);
  EXPECT_TRUE(peca->MovimentaItensCws("1", "2", "900", "100", "1", false));
  EXPECT_EQ(Saldo(77, 10), 8);
  EXPECT_EQ(Saldo(77, 20), 2) << "a part with two consignment rows is skipped";
  EXPECT_EQ(Saldo(78, 10), 9) << "another customer's balance stays";
  // The moved row also records which note moved it, as number and series.
  EXPECT_EQ(Valor("select NUMERO_NOTA_FISCAL || '/' || SERIE_NOTA_FISCAL from SCA_CLIENTE_ITENS_CWS where "
                  "ID_CLIENTE_CWS = 77 and ITEM_ESTOQUE = 10")
                .toString(),
            "100/1");
  EXPECT_GE(Valor("select DTA_ENTRADA_SAIDA from SCA_CLIENTE_ITENS_CWS where ID_CLIENTE_CWS = 77 and ITEM_ESTOQUE = "
                  "10")
                .toDateTime(),
            antes);
  // Item 20 has two rows, so the query is cut to one. Its empty date shows that a skipped part is
  // not stamped either.
  EXPECT_TRUE(Valor("select DTA_ENTRADA_SAIDA from SCA_CLIENTE_ITENS_CWS where ID_CLIENTE_CWS = 77 and ITEM_ESTOQUE = "
                    "20 rows 1")
                  .isNull());
  // Cancelling the sending of 3 lowers the balance by 3.
  EXPECT_TRUE(peca->MovimentaItensCws("1", "2", "900", "100", "1", true));
  EXPECT_EQ(Saldo(77, 10), 5);
  // A return lowers it when issued and raises it when cancelled; other transactions do not count.
  EXPECT_TRUE(peca->MovimentaItensCws("1", "2", "901", "101", "1", false));
  // 5 less the 2 of note 101. Had note 102 of the same service counted as well, the result would
  // be 5 - 2 - 50 = -47.
  EXPECT_EQ(Saldo(77, 10), 3);
  EXPECT_TRUE(peca->MovimentaItensCws("1", "2", "901", "101", "1", true));
  EXPECT_EQ(Saldo(77, 10), 5);
}

TEST_F(ConsignacaoTeste, NothingToMoveAnswersFalse) {
  const QStringList antes = Saldos();
  // Each contact stops for a different reason: 902 has no location, 903 no invoices, 904 a
  // customer without balances, and 999 has no service row at all.
  for (const char* contato : {"902", "903", "904", "999"}) {
    SCOPED_TRACE(contato);
    EXPECT_FALSE(peca->MovimentaItensCws("1", "2", contato, "100", "1", false));
  }
  // A value the database cannot read as a number fails without moving anything.
  EXPECT_FALSE(peca->MovimentaItensCws("1", "2", "9x0", "100", "1", false));
  EXPECT_EQ(Saldos(), antes);
}

}  // namespace
