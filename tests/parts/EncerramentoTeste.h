/*
 * Seeds an in-month stock history and then gives derived tests a way to run the close and read
 * back what it wrote. SetUp builds on the base fixture's database, fixes the processing date,
 * creates the server and inserts the rows, with Nota writing the invoices. Encerra runs the close
 * for a list of dealerships and passes it the shared callback. Rev and Inicial then read single
 * figures, while Tabelas takes a text snapshot that can be compared before and after a run.
 */
#pragma once
// Fixture of the month-close tests: dealership 1.2 (and 1.3) with its parts at 30/11/2026, the
// opening stock of November, the month's invoices and the workshop, counter, boutique,
// warehouse and future-stock figures the stock conference rebuilds from, and a callback that
// records every message and answers as the test chooses.
#include <gtest/gtest.h>

#include <QDate>
#include <functional>

#include "general/dmGeralServer.h"
#include "platform/data/SQLConnection.h"
#include "platform/rtl/DBXCallback.h"
#include "tests/parts/PecaTeste.h"

namespace encerramento_test {

// Google Test builds a new fixture object for each test, so SetUp runs every time and a row added
// here reaches every derived test. Item 20 opens with a negative quantity but a positive value,
// and item 40 with a quantity but no value; keep both as edge cases.
class EncerramentoTeste : public PecaTeste {
 protected:
  void SetUp() override {
    PecaTeste::SetUp();
    // A skip or a failed ASSERT in the base SetUp returns from that method alone, so it has to be
    // checked here before apl and db are used.
    if (IsSkipped() || HasFatalFailure()) return;
    // The date is set before the server is created, and it matches the DTA_PROCESSAMENTO stored
    // for both dealerships below.
    apl->SetDataProcessamento(DateTimeFromQDate(QDate(2026, 11, 30)));
    geral = std::make_unique<TdmGeralServer>();
    QString versao;
    // A failure here leaves SetUp at once with nothing seeded; the text in versao goes into the
    // test output.
    ASSERT_TRUE(geral->CriadmServer(versao)) << versao.toStdString();
    db->Exec("insert into GER_EMPRESA (EMPRESA, CODIGO_QEL) values (1, 'Q123')");
    // Dealership 3 gets its own record and a calendar but no parts, invoices or parameters here,
    // which gives a list of several dealerships a member without stock data.
    for (int revenda : {2, 3})
      db->Exec(
          "insert into GER_REVENDA (EMPRESA, REVENDA, CNPJ, RAZAO_SOCIAL, EH_ENCERRAMES_CONVERSAO, DTA_PROCESSAMENTO, "
          "READTIMEOUT) values (1, ?, '12345678000195', 'Revenda Teste', 'N', '2026-11-30 00:00:00', 0)",
          {revenda});
    db->Exec("insert into MBB_PARAMETRO (EMPRESA, REVENDA, CONTADOR_ARQUIVO_VEGA) values (1, 2, 7)");
    // The calendar of the month the items are classified in after the close.
    for (int revenda : {2, 3}) CalendarioMes(1, revenda, 2026, 12);
    // The leading, doubled and trailing spaces are deliberate data: whoever splits this list meets
    // empty pieces. X01 is used by invoice 8, while X02 has no transaction type row here.
    db->Exec("insert into PEC_PARAMETRO (EMPRESA, REVENDA, TRANSACOES_NAO_MOVIMENTA) values (1, 2, ' X01  X02 ')");
    // Each tuple is type, direction (E in, S out) and subtype. The first letter of a type is not
    // its direction: D01, Z01 and P01 come in, and X01 goes out.
    for (const auto& [tipo, direcao, subtipo] :
         {std::tuple{"E01", "E", "N"}, std::tuple{"S01", "S", "N"}, std::tuple{"D01", "E", "D"},
          std::tuple{"S02", "S", "S"}, std::tuple{"X01", "S", "N"}, std::tuple{"Z01", "E", "Z"},
          std::tuple{"P01", "E", "P"}})
      db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values (?, ?, ?)",
               {QString::fromLatin1(tipo), QString::fromLatin1(direcao), QString::fromLatin1(subtipo)});
    // 5102 is the default operation code in Nota, so an invoice counts as an ordinary one unless
    // it passes 5949, as invoice 12 does.
    db->Exec(
        "insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, SIMPLES_REMESSA_FCA) values "
        "(1, 2, 5102, 'N')");
    db->Exec(
        "insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, SIMPLES_REMESSA_FCA) values "
        "(1, 2, 5949, 'S')");
    // Items: public code P<item>, cost 9.9; at the dealership with demand counters, classes and
    // stock figures the conference throws away (99 worth 999).
    for (int item : {10, 20, 30, 40, 50, 60, 70}) {
      db->Exec(
          "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, PRECO_CUSTO, "
          "PRECO_PUBLICO_ATUAL) values (1, ?, ?, 9.9, 19.9)",
          {item, QStringLiteral("P%1").arg(item)});
      // The ordered quantity and counter demand vary with the item, so a figure taken from the
      // wrong row shows up: item 30 gets 3.0 and 31, item 40 gets 4.0 and 41.
      db->Exec(
          "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE, "
          "VAL_ESTOQUE_SEM_ICMSRET, QTD_PEDIDA, DEMANDA_BALCAO, DEMANDA_OFICINA, DEMANDA_TELEMARK, OCORRENCIA_VENDAS, "
          "DEMANDA_MES, CLASS_ABC, CLASS_XYZ, QTD_BOUTIQUE, QTD_ORCADA, QTD_ALOCADA, QTD_NEGOCIACAO, "
          "QTD_NEGOCIACAO_BOUTIQUE) values (1, 2, ?, 99, 999, 999, ?, ?, 2, 3, 4, 5, 'B', '2', 9, 9, 9, 9, 9)",
          {item, item / 10.0, item + 1});
    }
    db->Exec("update PEC_ITEM_REVENDA set CUSTO_REPOSICAO = 21.5 where ITEM_ESTOQUE = 10");
    // November's opening stock (the item 50 and 60 have none).
    for (const auto& [item, qtd, valor] :
         {std::tuple{10, 5.0, 100.0}, std::tuple{20, -2.0, 50.0}, std::tuple{30, 10.0, 200.0}, std::tuple{40, 3.0, 0.0},
          std::tuple{70, 10.0, 100.0}})
      db->Exec(
          "insert into PEC_ESTOQUEINICIAL (EMPRESA, REVENDA, ANO, MES, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE, "
          "QTD_BOUTIQUE, QTD_ENTREGA_FUTURA, QTD_VENDA_FUTURA) values (1, 2, 2026, 11, ?, ?, ?, 0, 0, 0)",
          {item, qtd, valor});
    // The filter names the item alone, which is enough because item 70 has a single opening row at
    // this point. The 0.005 lies right on the edge of rounding to two decimals.
    db->Exec(
        "update PEC_ESTOQUEINICIAL set QTD_BOUTIQUE = 1, QTD_ENTREGA_FUTURA = 2, QTD_VENDA_FUTURA = 0.005 where "
        "ITEM_ESTOQUE = 70");

    const QDate nov(2026, 11, 10);
    // Item 30: 10 worth 200 at the start.
    Nota(1, "E01", nov, "F", 30, 4, 80);                                         // purchase: +4, +80
    Nota(2, "S01", nov, "F", 30, 3, 60);                                         // sale: -3, -60
    Nota(3, "S02", nov, "F", 30, 1, 20);                                         // exit of subtype S: skipped
    // Operation number 900 is what invoice 6 names as its original. The two cancel out, one piece
    // worth 20 leaving and coming back.
    Nota(4, "S01", nov, "F", 30, 1, 20, 0, 900);                                 // the sale returned below (normal)
    Nota(5, "S02", nov, "F", 30, 1, 20, 0, 901);                                 // the exit of subtype S returned below
    // Both returns have type D01, so the type cannot separate them. The original operation does:
    // 900 leads to an S01 sale, 901 to an S02 exit.
    Nota(6, "D01", nov, "F", 30, 1, 20, 0, 902, 900);                            // return of the normal sale: +1, +20
    Nota(7, "D01", nov, "F", 30, 2, 40, 0, 903, 901);                            // return of a subtype S exit: skipped
    Nota(8, "X01", nov, "F", 30, 5, 50);                                         // a type that does not move stock
    // This and the next invoice fall one day outside November; invoices 15 and 16 sit on its last
    // and first day, so both ends of the period are covered from each side.
    Nota(9, "S01", QDate(2026, 12, 1), "F", 30, 1, 10);                          // next month
    Nota(10, "S01", QDate(2026, 10, 31), "F", 30, 1, 10);                        // last month
    Nota(11, "S01", nov, "C", 30, 1, 10);                                        // cancelled
    Nota(12, "S01", nov, "F", 30, 1, 10, 0, 0, 0, 5949);                         // simple-remittance CFOP
    Nota(13, "P01", nov, "F", 30, 7, 70);                                        // subtype P
    // Invoices 14 and 15 share order 480 and differ in the without-stock flag. Their quantities, 2
    // and 1, reveal which of them was counted.
    Nota(14, "S01", nov, "F", 30, 2, 20, 480);                                   // Renault order 480 with stock
    Nota(15, "S01", QDate(2026, 11, 30), "F", 30, 1, 10, 480, 0, 0, 5102, "S");  // 480 without stock: -1, -10
    // Item 50: no opening row, a purchase of 2 worth 30.
    Nota(16, "E01", QDate(2026, 11, 1), "F", 50, 2, 30);
    // Item 60: warehouse goods (subtype Z stays out of the stock) and a sale naming the customer.
    Nota(17, "Z01", nov, "F", 60, 2, 0, 0, 0, 0, 5102, "N", 500);
    // The customer is in the line's CLIENTE_ARMAZEM here, whereas invoice 17 has it in the
    // header's CLIENTE.
    Nota(18, "S01", nov, "F", 60, 1, 5, 0, 0, 0, 5102, "N", 0, 500);
    // Customer 500 has both a balance and movements in the month; 501 and 502 have a balance
    // alone, and the 0.004 of 502 becomes zero when rounded to two decimals.
    db->Exec(
        "insert into PEC_ITEM_ARMAZEM (EMPRESA, REVENDA, ITEM_ESTOQUE, CLIENTE_ARMAZEM, ANO, MES, QUANTIDADE) "
        "values (1, 2, 60, 500, 2026, 11, 4)");
    db->Exec(
        "insert into PEC_ITEM_ARMAZEM (EMPRESA, REVENDA, ITEM_ESTOQUE, CLIENTE_ARMAZEM, ANO, MES, QUANTIDADE) "
        "values (1, 2, 60, 501, 2026, 11, 7)");
    db->Exec(
        "insert into PEC_ITEM_ARMAZEM (EMPRESA, REVENDA, ITEM_ESTOQUE, CLIENTE_ARMAZEM, ANO, MES, QUANTIDADE) "
        "values (1, 2, 60, 502, 2026, 11, 0.004)");
    // Item 70: future delivery. A simple-billing invoice of 3 (free-description line) and its
    // delivery invoice of 4 (which also leaves the stock: -4, -40).
    db->Exec(
        "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, STATUS, DTA_ENTRADA_SAIDA, NF_SIMPLES_FATURA) values (1, 2, 30, '1', 'S01', 0, 'F', ?, 'S')",
        {nov});
    // The line identifies the part by its public code P70, not by number 70, and invoice 30 has no
    // row in FAT_MOVIMENTO_ITEM, so a search by ITEM_ESTOQUE does not find it.
    db->Exec(
        "insert into FAT_MOVIMENTO_DESC_LIVRE (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, CONTADOR, ORDEM, CODIGO_ITEM, QUANTIDADE) values (1, 2, 30, '1', 'S01', 0, 1, 'P70', 3)");
    Nota(31, "S01", nov, "F", 70, 4, 40);
    // Nota does not fill these two columns, so they are set afterwards; filtering by number is
    // enough while no other invoice uses 31.
    db->Exec("update FAT_MOVIMENTO_CAPA set ENCOMENDA_ENTREGA_FUTURA = 'S' where NUMERO_NOTA_FISCAL = 31");
    db->Exec("update FAT_MOVIMENTO_ITEM set CALCULADO = 'F' where NUMERO_NOTA_FISCAL = 31");

    // Workshop, counter and boutique figures of item 50.
    db->Exec(
        "insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, GAR_RECALL_FCA) values (1, 2, "
        "800, 1, null)");
    db->Exec(
        "insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, GAR_RECALL_FCA) values (1, 2, "
        "800, 2, 'S')");
    // The tuple holds the situation before the allocated quantity, but the binds go in the
    // opposite order. QUANTIDADE stays at 9 so that it cannot be mistaken for the allocated
    // amount.
    for (const auto& [sol, lanc, situacao, alocada] :
         {std::tuple{1, 1, 2, 1.5}, std::tuple{1, 2, 4, 0.5}, std::tuple{1, 3, 1, 7.0}, std::tuple{2, 1, 2, 8.0}})
      db->Exec(
          "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, "
          "ITEM_ESTOQUE, QUANTIDADE, QTD_ALOCADA, SITUACAO) values (1, 2, 800, ?, ?, 50, 9, ?, ?)",
          {sol, lanc, alocada, situacao});
    for (const auto& [lanc, sol, situacao, tipo, qtd] :
         {std::tuple{1, 1, "R", 1, 2.0}, std::tuple{2, 1, "R", 2, 1.0}, std::tuple{3, 1, "R", 3, 5.0},
          std::tuple{4, 1, "A", 1, 5.0}, std::tuple{5, 2, "R", 1, 5.0}})
      db->Exec(
          "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
          "ITEM_ESTOQUE, QUANTIDADE, TIPO_LANCAMENTO, SITUACAO) values (1, 2, 70, ?, 800, ?, 50, ?, ?, ?)",
          {lanc, sol, qtd, tipo, QString::fromLatin1(situacao)});
    // The same number goes into both quantity columns, so row 2 carries a committed quantity of 4
    // although its flag is N. The committed boutique rows add up to 0.5 + 0.25 = 0.75.
    for (const auto& [ordem, boutique, comprometido, qtd] :
         {std::tuple{1, "N", "S", 1.0}, std::tuple{2, "N", "N", 4.0}, std::tuple{3, "S", "S", 0.5},
          std::tuple{4, "S", "S", 0.25}})
      db->Exec(
          "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ORDEM, ITEM_ESTOQUE, QUANTIDADE, "
          "QTDE_COMPROMETIDA, COMPROMETIDO, CONTATO_BOUTIQUE) values (1, 2, 600, ?, 50, ?, ?, ?, ?)",
          {ordem, qtd, qtd, QString::fromLatin1(comprometido), QString::fromLatin1(boutique)});
    db->Exec("insert into PEC_BOUTIQUE_CAPA (EMPRESA, REVENDA, DOCUMENTO, DATA_EMISSAO) values (1, 2, 1, ?)", {nov});
    // Document 2 is dated the day after the month ends; its 6 pieces against the 3 of document 1
    // show whether the date was respected.
    db->Exec("insert into PEC_BOUTIQUE_CAPA (EMPRESA, REVENDA, DOCUMENTO, DATA_EMISSAO) values (1, 2, 2, ?)",
             {QDate(2026, 12, 1)});
    db->Exec(
        "insert into PEC_BOUTIQUE_ITEM (EMPRESA, REVENDA, DOCUMENTO, SEQUENCIA, ITEM_ESTOQUE, QUANTIDADE) values "
        "(1, 2, 1, 1, 50, 3)");
    db->Exec(
        "insert into PEC_BOUTIQUE_ITEM (EMPRESA, REVENDA, DOCUMENTO, SEQUENCIA, ITEM_ESTOQUE, QUANTIDADE) values "
        "(1, 2, 2, 1, 50, 6)");
  }
  // Google Test calls this even when SetUp failed, and resetting an empty pointer does nothing.
  // The server goes first, while what the base fixture set up still exists.
  void TearDown() override {
    geral.reset();
    PecaTeste::TearDown();
  }

  // One invoice with one line of the item.
  void Nota(int numero, const char* tipo, QDate data, const char* status, int item, double qtd, double custo,
            int renault = 0, int fatoperacao = 0, int original = 0, int cfop = 5102, const char* semEstoque = "N",
            int cliente = 0, int clienteArmazem = 0) {
    // Zero in an optional argument means "not given" and is stored as a null typed as integer, so
    // a real 0 cannot be written to those columns through Nota.
    const QVariant nulo(QMetaType(QMetaType::Int));
    db->Exec(
        "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, STATUS, DTA_DOCUMENTO, DTA_ENTRADA_SAIDA, FATOPERACAO, FATOPERACAO_ORIGINAL, CLIENTE) values "
        "(1, 2, ?, '1', ?, 0, ?, ?, ?, ?, ?, ?)",
        {numero, QString::fromLatin1(tipo), QString::fromLatin1(status), data, data,
         fatoperacao ? QVariant(fatoperacao) : nulo, original ? QVariant(original) : nulo,
         cliente ? QVariant(cliente) : nulo});
    // The cost is the total of the line, not a unit cost: invoice 1 brings in 4 pieces for 80
    // altogether. Number, series, type and counter repeat the header's values and tie the two rows
    // together.
    db->Exec(
        "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, ORDEM, ORDEM_TRANSACAO, ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO, CODFISCAL_OPERACAO, "
        "TIPO_PEDIDO_RENAULT, SEM_ESTOQUE, CLIENTE_ARMAZEM) values (1, 2, ?, '1', ?, 0, 1, 1, ?, ?, ?, ?, ?, ?, ?)",
        {numero, QString::fromLatin1(tipo), item, qtd, custo, cfop, renault ? QVariant(renault) : nulo,
         QString::fromLatin1(semEstoque), clienteArmazem ? QVariant(clienteArmazem) : nulo});
  }

  // A null converts to 0, so an expected 0 does not prove that a value was stored.
  double Valor(const QString& sql, const QVariantList& binds = {}) { return db->Scalar(sql, binds).toDouble(); }
  // A column name cannot be bound as a parameter, so it is placed in the SQL text; the values are
  // bound.
  double Rev(const char* coluna, int item, int revenda = 2) {
    return Valor(
        QStringLiteral("select %1 from PEC_ITEM_REVENDA where EMPRESA = 1 and REVENDA = ? and ITEM_ESTOQUE = ?")
            .arg(QLatin1String(coluna)),
        {revenda, item});
  }
  // The default month is December, the opening stock that follows November's close; pass 11 to
  // read the seeded rows.
  double Inicial(const char* coluna, int item, int ano = 2026, int mes = 12) {
    return Valor(QStringLiteral("select %1 from PEC_ESTOQUEINICIAL where EMPRESA = 1 and REVENDA = 2 and ANO = ? and "
                                "MES = ? and ITEM_ESTOQUE = ?")
                     .arg(QLatin1String(coluna)),
                 {ano, mes, item});
  }

  // Every table the month close writes, whole.
  QStringList Tabelas() {
    // Rows are sorted by fixed columns and prefixed with their table, so two snapshots of the same
    // data give equal lists and a difference names its table.
    QStringList r;
    for (const auto& [tabela, ordem] :
         {std::pair{"PEC_ITEM_REVENDA", "EMPRESA, REVENDA, ITEM_ESTOQUE"},
          std::pair{"PEC_ESTOQUEINICIAL", "EMPRESA, REVENDA, ANO, MES, ITEM_ESTOQUE"},
          std::pair{"PEC_ITEM_ARMAZEM", "EMPRESA, REVENDA, ITEM_ESTOQUE, CLIENTE_ARMAZEM, ANO, MES"},
          std::pair{"PEC_DEMANDA_HISTORICA", "EMPRESA, REVENDA, ITEM_ESTOQUE, ANO, MES"},
          std::pair{"GER_REVENDA", "EMPRESA, REVENDA"}, std::pair{"MBB_PARAMETRO", "EMPRESA, REVENDA"}})
      for (const QString& l : Linhas(QString::fromLatin1(tabela), QString::fromLatin1(ordem)))
        r << QString::fromLatin1(tabela) + u':' + l;
    return r;
  }

  // The list holds company.dealership pairs, and the text returned is whatever EncerraMes answers.
  // Prepare cb before the call, since it is passed by address and used as it stands.
  QString Encerra(const QString& lista = QStringLiteral("1.2")) { return Servidor().EncerraMes(lista, &cb); }

  std::unique_ptr<TdmGeralServer> geral;
  TCallbackPecas cb;
};

}  // namespace encerramento_test
