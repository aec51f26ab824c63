/*
 * Prepares a known database state for posting tests and gives them the means to write a note, post
 * it and see what changed. A test writes a header and its lines, takes a snapshot of the tables,
 * posts the note, then takes a second snapshot and compares the two. The snapshots cover the fixed
 * table list below, each read in a stated order so that equal contents give equal text. A posting
 * that returns nonzero is rolled back, but its state inside the transaction is kept first, so a
 * test can look at both.
 */
#pragma once
// Fixture of the posting tests: dealership 2 of company 1 with items 10 and 20 (their balances and
// orders), the transaction types of a purchase, a sale and a transfer, helpers that write a note's
// header and lines, post it in a transaction of the test's own and read the tables a posting may
// touch.
#include <gtest/gtest.h>

#include <QDate>

#include "general/dmGeralServer.h"
#include "platform/data/SQLConnection.h"
#include "tests/parts/PecaTeste.h"

// The tables a posting may touch, each with its order.
const QList<QPair<QString, QString>> kTabelas = {
    {"PEC_ITEM_REVENDA", "EMPRESA, REVENDA, ITEM_ESTOQUE"},
    {"PEC_ITEM_ESTOQUE", "EMPRESA, ITEM_ESTOQUE"},
    {"PEC_ITEM_PEDIDO", "EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE"},
    {"PEC_ITEM_REVENDA_FCI", "EMPRESA, REVENDA, ITEM_ESTOQUE, DTA_ENTRADA, CODIGO_FCI"},
    {"PEC_TABELA_PRECO_ITEM", "EMPRESA, TABELA, ITEM_ESTOQUE"},
    {"FAT_MOVIMENTO_CAPA", "EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR"},
    {"FAT_MOVIMENTO_ITEM", "EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM"},
    {"FAT_NOTAS_VENDEDOR", "EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, VENDEDOR"},
    {"FAT_MOVIMENTO_SERVICO", "EMPRESA, REVENDA, NUMERO_NOTA_FISCAL"},
    {"OFI_FICHA_MOVIMENTO", "CHASSI, NUMERO_NOTA_FISCAL"},
    {"PEC_PECA_BALCAO", "EMPRESA, REVENDA, ATENDE_BALCAO, ORDEM"},
    {"CAC_CONTATO", "EMPRESA, REVENDA, CONTATO"},
    {"PEC_BOUTIQUE_CAPA", "EMPRESA, REVENDA, DOCUMENTO"},
    {"PEC_BOUTIQUE_ITEM", "EMPRESA, REVENDA, DOCUMENTO, SEQUENCIA"},
    {"OFI_PECA_SOLICITADA", "EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO"},
    {"OFI_PECA_OS", "EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO"},
    {"GER_MENSAGEM", "DTA_MENSAGEM"},
};

// Capa, Linha and Posta must agree on the note's key: company 1, dealership 2, series '1' and
// counter 0 are fixed in all three, so the number and the transaction type are what tie lines and
// posting to a header.
class PostagemTeste : public PecaTeste {
 protected:
  void SetUp() override {
    PecaTeste::SetUp();
    // A skip or fatal failure in the base SetUp leaves only that function, so without this test
    // the code would go on to use a fixture that was not set up.
    if (IsSkipped() || HasFatalFailure()) return;
    hoje = QDate::currentDate();
    apl->SetDataProcessamento(DateTimeFromQDate(hoje));
    apl->SetClienteRevenda(88);
    geral = std::make_unique<TdmGeralServer>();
    QString versao;
    ASSERT_TRUE(geral->CriadmServer(versao)) << versao.toStdString();
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, UF, CLIENTE) values (1, 2, 'SC', 88)");
    // Dealership 3 is the other side of a transfer; its customer number 77 differs from the 88 of
    // dealership 2, so a note's customer can tell them apart.
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, UF, CLIENTE) values (1, 3, 'SC', 77)");
    db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('E01', 'E', 'N')");
    // S01 is the one type that sets ATUALIZA_DEMANDA on the type itself; the inserts of the other
    // types leave the column out.
    db->Exec(
        "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO, ATUALIZA_DEMANDA) values "
        "('S01', 'S', 'N', 'S')");
    db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('T01', 'S', 'T')");
    db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('T02', 'E', 'T')");
    // Group M/1 prices automatically: unit cost plus 25 %.
    db->Exec(
        "insert into PEC_GRUPO (EMPRESA, MARCA, GRUPO, PRECO_AUTOMATICO, CALCULO_PRECO_AUTOMATICO, PCT_LUCRO) "
        "values (1, 'M', 1, 'S', 'C', 25)");
    // Item 10 belongs to X/9, for which no group row is added here, while item 20 belongs to M/1,
    // the group with automatic pricing.
    db->Exec(
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, MARCA, GRUPO, "
        "PRECO_PUBLICO_ATUAL) values (1, 10, 'P10', 'X', 9, 30)");
    db->Exec(
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, MARCA, GRUPO, "
        "PRECO_PUBLICO_ATUAL) values (1, 20, 'P20', 'M', 1, 11)");
    // Item 10: 5 units worth 100 (90 without retained ICMS, retained base 50 and value 9), 10 on order.
    db->Exec(
        "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE, "
        "VAL_ESTOQUE_SEM_ICMSRET, BASE_ICMS_RETIDO, VAL_ICMS_RETIDO, QTD_PEDIDA, ORDEM_TRANSACAO) values "
        "(1, 2, 10, 5, 100, 90, 50, 9, 10, 3)");
    // Item 20 starts with no stock and no value, so no earlier cost mixes with that of its first
    // entry.
    db->Exec(
        "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE, "
        "VAL_ESTOQUE_SEM_ICMSRET, BASE_ICMS_RETIDO, VAL_ICMS_RETIDO, QTD_PEDIDA, ORDEM_TRANSACAO) values "
        "(1, 2, 20, 0, 0, 0, 0, 0, 10, 0)");
    db->Exec(
        "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE) values "
        "(1, 3, 10, 0, 0)");
    // PED1 covers 4 of the 10 units that item 10 has on order; for item 20, PED2 covers all 10.
    db->Exec(
        "insert into PEC_ITEM_PEDIDO (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE, QTDE_PEDIDA, QTDE_BAIXADA, "
        "SITUACAO) values (1, 2, 'PED1', 10, 4, 0, '0')");
    db->Exec(
        "insert into PEC_ITEM_PEDIDO (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE, QTDE_PEDIDA, QTDE_BAIXADA, "
        "SITUACAO) values (1, 2, 'PED2', 20, 10, 0, '0')");
  }
  // The server module is released before the base fixture is torn down, the reverse of the order
  // in which they were set up. The reset does nothing if SetUp returned before creating it.
  void TearDown() override {
    geral.reset();
    PecaTeste::TearDown();
  }

  // The document date and the entry date are both hoje. A customer or contact left out is written
  // as 0, not as null.
  void Capa(int nota, const char* tipo, int cliente = 0, int contato = 0) {
    db->Exec(
        "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, CONTADOR, STATUS, DTA_DOCUMENTO, DTA_ENTRADA_SAIDA, USUARIO, CLIENTE, CONTATO) values "
        "(1, 2, ?, '1', ?, 0, 'A', ?, ?, 7, ?, ?)",
        {nota, QString::fromLatin1(tipo), hoje, hoje, cliente, contato});
  }
  // The order and the FCI code each bring a companion column: an order sets REVENDA_PEDIDO to 2,
  // and an FCI code sets PRC_IMPORTACAO_CI to the text "10,5". Without them both columns of the
  // pair are null. The line number also serves as ORDEM_TRANSACAO.
  void Linha(int nota, const char* tipo, int ordem, int item, double qtd, double custo, double custoSemST,
             double total = 0, double desconto = 0, const QVariant& pedido = {}, const QVariant& fci = {},
             double baseRet = 0, double valRet = 0) {
    db->Exec(
        "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO, VAL_CUSTO_MEDIO_SEM_ICMSRET, "
        "VAL_TOTAL_NOTA_ITEM, VAL_DESCONTO, PEDIDO, REVENDA_PEDIDO, CODIGO_FCI, PRC_IMPORTACAO_CI, "
        "VAL_BASE_ICM_RETIDO, VAL_ICMS_RETIDO, CONFERENCIA, ATUALIZA_DEMANDA, ORDEM_TRANSACAO) values "
        "(1, 2, ?, '1', ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'N', 'S', ?)",
        {nota, QString::fromLatin1(tipo), ordem, item, qtd, custo, custoSemST, total, desconto,
         pedido.isValid() ? pedido : QVariant(QMetaType(QMetaType::QString)),
         pedido.isValid() ? QVariant(2) : QVariant(QMetaType(QMetaType::Int)),
         fci.isValid() ? fci : QVariant(QMetaType(QMetaType::QString)),
         fci.isValid() ? QVariant("10,5") : QVariant(QMetaType(QMetaType::QString)), baseRet, valRet, ordem});
  }
  // The purchase note 1000: 4 of item 10 for a cost of 88 (80 without retained ICMS, retained base
  // 40 and value 7.2, total 100 less 10 discount, order PED1, FCI code FCI-A) and 3 of item 20 for 30
  // (order PED2 of 10).
  void NotaCompra() {
    Capa(1000, "E01");
    // Taking 4 units fills PED1 exactly, while the 3 units of the next line leave 7 of PED2 open.
    // The unit costs are 88 / 4 = 22 and 30 / 3 = 10.
    Linha(1000, "E01", 1, 10, 4, 88, 80, 100, 10, "PED1", "FCI-A", 40, 7.2);
    Linha(1000, "E01", 2, 20, 3, 30, 30, 30, 0, "PED2");
  }

  // Returns the posting's own result, where 0 means success and leads to the commit. The default
  // tipoPeca is the word "null" as text, not an empty string.
  int Posta(int nota, const char* tipo, const char* operacao, const QString& tipoPeca = "null") {
    con->SQLConnection->StartTransaction();
    const int r =
        peca->Transaciona_Nota_Fiscal(con->SQLConnection, 1, 2, nota, "1", QString::fromLatin1(tipo), 0, "INTERBASE",
                                      QString::fromLatin1(operacao), DateTimeFromQDate(hoje), tipoPeca, true);
    // The snapshot has to come before the rollback below, which would undo what the failed posting
    // had written.
    if (r == 0)
      con->SQLConnection->Commit();
    else
      ultimoEstadoNaTransacao = Estado();
    if (con->SQLConnection->InTransaction()) con->SQLConnection->Rollback();
    return r;
  }

  // The argument maps a table to a column list that is handed on to Linhas; a table not named
  // there gets an empty list.
  QMap<QString, QStringList> Estado(const QMap<QString, QStringList>& semColunas = {}) {
    QMap<QString, QStringList> e;
    for (const auto& [tabela, ordem] : kTabelas) e.insert(tabela, Linhas(tabela, ordem, semColunas.value(tabela)));
    return e;
  }
  void ComparaTabelas(const QMap<QString, QStringList>& antes, const QMap<QString, QStringList>& depois) {
    // The loop follows the tables of the first snapshot, and one absent from the second compares
    // as empty. EXPECT rather than ASSERT lets one run report each table that differs.
    for (auto it = antes.begin(); it != antes.end(); ++it)
      EXPECT_EQ(it.value().join("\n").toStdString(), depois.value(it.key()).join("\n").toStdString())
          << it.key().toStdString();
  }
  QVariant Valor(const QString& sql, const QVariantList& v = {}) { return db->Scalar(sql, v); }
  // State and received quantity of an order line, as "3/4".
  QString Pedido(const char* pedido) {
    // The order number alone selects the row, which works while each order has a single line.
    // Right after SetUp, PED1 gives "0/0".
    return Valor("select SITUACAO from PEC_ITEM_PEDIDO where PEDIDO = ?", {QString::fromLatin1(pedido)})
               .toString()
               .trimmed() +
           u'/' +
           QString::number(
               Valor("select QTDE_BAIXADA from PEC_ITEM_PEDIDO where PEDIDO = ?", {QString::fromLatin1(pedido)})
                   .toDouble());
  }
  // A column name can't be a bound parameter, so it is put into the SQL text and must be a plain
  // column name. A null value reads as 0.
  double Rev(const char* coluna, int item, int revenda = 2) {
    return Valor(
               QStringLiteral("select %1 from PEC_ITEM_REVENDA where EMPRESA = 1 and REVENDA = ? and ITEM_ESTOQUE = ?")
                   .arg(QLatin1String(coluna)),
               {revenda, item})
        .toDouble();
  }

  // Taken once in SetUp, so the processing date, the note's dates and the posting date agree even
  // if midnight passes during the test.
  QDate hoje;
  std::unique_ptr<TdmGeralServer> geral;
  // Written only when a posting returns nonzero; a later success leaves the earlier snapshot in
  // place.
  QMap<QString, QStringList> ultimoEstadoNaTransacao;
};
