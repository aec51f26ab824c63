// Counter attendances: cancelling one, keeping its items' shipping history, and the cancellation
// of its auto-turnover note by brand.
#include <gtest/gtest.h>

#include <QDate>

#include "platform/data/SQLConnection.h"
#include "platform/rtl/SysUtils.h"
#include "tests/parts/PecaTeste.h"
#include "util/QelUtils.h"

namespace {

// Seeds attendances, notes and counter lines, runs the cancelling and copying routines of the
// parts module, and checks the tables they leave. The cancellations and the invoiced copy receive
// the connection, so the helpers open a transaction around the call and commit before anything is
// read. GuardaItensBalcao is called with no transaction opened here and must leave none open.
// Expected values are worked out from the seeded numbers, so changing a seed means recalculating
// the assertions.
class BalcaoTeste : public PecaTeste {
 protected:
  QVariant Valor(const QString& sql, const QVariantList& v = {}) { return db->Scalar(sql, v); }
  // The routine works inside the transaction opened here. The commit follows whatever the answer,
  // so a refused call shows in the tables exactly what it wrote.
  bool Cancela(int contato) {
    con->SQLConnection->StartTransaction();
    const bool r = peca->Cancela_Atendimento_Balcao(con->SQLConnection, 1, 2, contato);
    con->SQLConnection->Commit();
    return r;
  }
  // The operation date comes as the database's date literal of 17/12/2026, as the program's date
  // formatter writes it.
  bool AutoGiro(const char* marca,
                const QString& data = FormataDataSQL(QStringLiteral("INTERBASE"), EncodeDate(2026, 12, 17))) {
    // Commits on false as well, which lets the tests check that a refused date left the operation
    // in place. The call is fixed to note 900 of transaction V01 and origin P, matching what
    // NotaAutoGiro inserts.
    con->SQLConnection->StartTransaction();
    const bool r = peca->Cancela_Auto_Giro(con->SQLConnection, 1, 2, 900, "V01", "P", data, QString::fromLatin1(marca));
    con->SQLConnection->Commit();
    return r;
  }
  // The auto-turnover note 900/R of the counter attendance 900: 3 of item 10 (cost 60, retained
  // base 30 and value 5.4), operation 77 of 17/12/2026, its cashier entry and counter lines.
  void NotaAutoGiro(const char* processo = "") {
    db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('V01', 'S', 'N')");
    db->Exec(
        "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, STATUS, FATOPERACAO, PROCESSO_CUMMINS) values (1, 2, 900, 'R', 'V01', 0, 'F', 77, ?)",
        {QString::fromLatin1(processo)});
    // The note line holds 2.6 while the counter lines hold 3. This keeps the two quantities apart
    // in the results and gives the Cummins case a fraction to round.
    db->Exec(
        "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, ORDEM_TRANSACAO, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO, VAL_BASE_ICM_RETIDO, "
        "VAL_ICMS_RETIDO) values (1, 2, 900, 'R', 'V01', 0, 1, 1, 10, 2.6, 60, 30, 5.4)");
    db->Exec("insert into FAT_OPERACAO (EMPRESA, REVENDA, OPERACAO, DTA_OPERACAO) values (1, 2, 77, '2026-12-17')");
    // Two cashier entries that differ only in origin. AutoGiro passes P, so the O entry shows
    // whether the origin is part of the condition.
    db->Exec("insert into FAT_FRENTE_CAIXA (EMPRESA, REVENDA, CONTATO, ORIGEM) values (1, 2, 900, 'P')");
    db->Exec("insert into FAT_FRENTE_CAIXA (EMPRESA, REVENDA, CONTATO, ORIGEM) values (1, 2, 900, 'O')");
    // Stock before the cancellation. The note's cost, base and retained value are added to these,
    // which gives the round totals 200, 100 and 18.
    db->Exec(
        "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, QTD_CONFERENCIA, VAL_ESTOQUE, "
        "BASE_ICMS_RETIDO, VAL_ICMS_RETIDO, QTD_NEGOCIACAO, QTD_NEGOCIACAO_BOUTIQUE) values (1, 2, 10, 7, 0, 140, "
        "70, 12.6, 2, 5)");
    // One ordinary and one boutique line of the same item, so both negotiated quantities come into
    // play.
    for (const auto& [ordem, boutique] : {std::pair{1, "N"}, std::pair{2, "S"}})
      db->Exec(
          "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ORDEM, ITEM_ESTOQUE, QUANTIDADE, "
          "COMPROMETIDO, CONTATO_BOUTIQUE) values (1, 2, 900, ?, 10, 3, 'S', ?)",
          {ordem, QString::fromLatin1(boutique)});
  }
  // The column name is put into the text because a column cannot be a bound parameter. Filtering
  // by item alone is enough, as the fixture inserts a single row for item 10.
  double Rev(const char* coluna) {
    return Valor(QStringLiteral("select %1 from PEC_ITEM_REVENDA where ITEM_ESTOQUE = 10").arg(QLatin1String(coluna)))
        .toDouble();
  }
};

}  // namespace

TEST_F(BalcaoTeste, CancellingAnAttendanceByItsKind) {
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO) values ('R01', 'S')");
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO) values ('R02', 'E')");
  // Attendances 501 (workshop shipping, cashier of kind S), 502 (workshop, kind E), 503 (no
  // cashier entry), 504 (another kind of attendance); each has a workshop part with both contacts.
  const struct {
    // Only kind R attendances lose a contact, and the cashier's transaction decides which one.
    // Type S clears the shipping contact (501). Type E clears the return contact (502), and so
    // does having no cashier entry (503). 504 is of kind B and keeps both.
    int Contato;
    const char* Tipo;
    const char* Transacao;
    const char* Remessa;
    const char* Retorno;
  } casos[] = {{501, "R", "R01", "-", "501"},
               {502, "R", "R02", "502", "-"},
               {503, "R", nullptr, "503", "-"},
               {504, "B", "R01", "504", "504"}};
  for (const auto& k : casos) {
    db->Exec("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, TIPO_ATENDIMENTO) values (1, 2, ?, ?)",
             {k.Contato, QString::fromLatin1(k.Tipo)});
    // 503 has no transaction and so gets no cashier entry, which makes it the case where the kind
    // cannot be looked up.
    if (k.Transacao)
      db->Exec("insert into FAT_FRENTE_CAIXA (EMPRESA, REVENDA, CONTATO, ORIGEM, TIPO_TRANSACAO) values (1, 2, ?, "
               "'P', ?)",
               {k.Contato, QString::fromLatin1(k.Transacao)});
    // Both contact columns start with the attendance's own number, so whichever comes back null is
    // the one the cancellation cleared.
    db->Exec(
        "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO_NF_REMESSA, CONTATO_NF_RETORNO) "
        "values (1, 2, ?, 1, ?, ?)",
        {k.Contato, k.Contato, k.Contato});
    db->Exec(
        "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ORDEM, ITEM_ESTOQUE, SITUACAO) values (1, 2, "
        "?, 1, 10, 'A')",
        {k.Contato});
  }
  // The provisional document of 501 gives its discount back; 502's has no discount and keeps its total.
  db->Exec(
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, TOT_NOTA_FISCAL, VALDESCONTO) values (1, 2, 501, 'EP', 'R01', 0, 100, 15)");
  db->Exec(
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, TOT_NOTA_FISCAL) values (1, 2, 502, 'EP', 'R01', 0, 100)");
  for (const auto& k : casos) {
    EXPECT_TRUE(Cancela(k.Contato)) << k.Contato;
    // Reads one contact column of the workshop part and turns null into a dash, to compare with
    // the table above. The order number equals the contact because the seed uses one number for
    // both.
    auto contato = [&](const char* coluna) {
      const QVariant v = Valor(QStringLiteral("select %1 from OFI_PECA_OS where NRO_OS = ?").arg(QLatin1String(coluna)),
                               {k.Contato});
      return v.isNull() ? QStringLiteral("-") : v.toString();
    };
    EXPECT_EQ(contato("CONTATO_NF_REMESSA"), k.Remessa) << k.Contato;
    EXPECT_EQ(contato("CONTATO_NF_RETORNO"), k.Retorno) << k.Contato;
    // The counter line moves from A to N in all four cases, including the attendance of kind B.
    EXPECT_EQ(Valor("select SITUACAO from PEC_PECA_BALCAO where ATENDE_BALCAO = ?", {k.Contato}).toString(), "N");
  }
  // The cashier entries are gone at the end, yet their transaction decided which contact to clear,
  // so it has to be read before they are deleted.
  EXPECT_EQ(db->Count("FAT_FRENTE_CAIXA"), 0);
  // The total drops by the discount: 100 - 15 = 85.
  EXPECT_DOUBLE_EQ(Valor("select TOT_NOTA_FISCAL from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 501").toDouble(),
                   85);
  // The discount of 502 is null, not zero. A plain subtraction in SQL would make the total null,
  // which would read as 0 here.
  EXPECT_DOUBLE_EQ(Valor("select TOT_NOTA_FISCAL from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 502").toDouble(),
                   100);
  // An attendance with nothing of its own still answers true.
  EXPECT_TRUE(Cancela(599));
}

TEST_F(BalcaoTeste, TheShippingHistoryIsReplacedWhole) {
  // Two lines, item 10 as order 1 and item 20 as order 2, both on shipping list 33.
  for (int ordem = 1; ordem <= 2; ++ordem)
    db->Exec(
        "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ORDEM, ITEM_ESTOQUE, NRO_ROMANEIO, USUARIO) "
        "values (1, 2, 700, ?, ?, 33, 4)",
        {ordem, 10 * ordem});
  peca->GuardaItensBalcao(1, 2, 700);
  // Dropping a line between the two saves tells replacing from the alternatives. Appending would
  // leave 2 + 1 = 3 history rows, and updating by key would leave the stale second line, so 2.
  // Only a full replacement leaves 1.
  db->Exec("delete from PEC_PECA_BALCAO where ORDEM = 2");
  peca->GuardaItensBalcao(1, 2, 700);
  EXPECT_EQ(db->Count("PEC_PECA_BALCAO_HISTORICO"), 1);
  EXPECT_EQ(Valor("select CONTATO || '/' || ITEM_ESTOQUE || '/' || ORDEM || '/' || NRO_ROMANEIO || '/' || USUARIO "
                  "from PEC_PECA_BALCAO_HISTORICO")
                .toString(),
            "700/10/1/33/4");
  // No transaction was opened here, so the routine has to finish whichever one it uses. One left
  // open would hold up later work on the connection.
  EXPECT_FALSE(con->SQLConnection->InTransaction());
}

TEST_F(BalcaoTeste, AutoTurnoverNoteOfABuyBackBrand) {
  NotaAutoGiro();
  db->Exec(
      "insert into GMC_RECOMPRA (EMPRESA, REVENDA, RECOMPRA, ITEM_ESTOQUE, SITUACAO_ITEM, NUMERO_NOTA_SAIDA, "
      "SERIE_NOTA_SAIDA, TIPO_TRANSACAO_SAIDA, CONTADOR_SAIDA, ORDEM_NOTA_SAIDA) values (1, 2, 1, 10, 'E', 900, 'R', "
      "'V01', 0, 1)");
  EXPECT_TRUE(AutoGiro("GM"));
  // Stock returns by the note's quantity, 7 + 2.6 = 9.6, and the conference quantity rises by the
  // same 2.6. The value grows by the line's 60 as it stands, 140 + 60 = 200, without multiplying
  // by the quantity. The tolerance absorbs binary rounding of 2.6.
  EXPECT_NEAR(Rev("QTD_CONTABIL"), 9.6, 1e-9);
  EXPECT_NEAR(Rev("QTD_CONFERENCIA"), 2.6, 1e-9);
  EXPECT_NEAR(Rev("VAL_ESTOQUE"), 200, 1e-9);
  // The retained tax follows the same pattern: 70 + 30 = 100 for the base and 12.6 + 5.4 = 18 for
  // the value.
  EXPECT_NEAR(Rev("BASE_ICMS_RETIDO"), 100, 1e-9);
  EXPECT_NEAR(Rev("VAL_ICMS_RETIDO"), 18, 1e-9);
  // Negotiated 2 is at most the note's 2.6: released; the boutique's 5 is more: kept.
  EXPECT_NEAR(Rev("QTD_NEGOCIACAO"), 0, 1e-9);
  EXPECT_NEAR(Rev("QTD_NEGOCIACAO_BOUTIQUE"), 5, 1e-9);
  // Only the cashier entry of the given origin goes.
  EXPECT_EQ(db->Count("FAT_FRENTE_CAIXA"), 1);
  // Trimming keeps the comparison independent of blank padding in the column.
  EXPECT_EQ(Valor("select ORIGEM from FAT_FRENTE_CAIXA").toString().trimmed(), "O");
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA"), 0);
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_ITEM"), 0);
  EXPECT_EQ(db->Count("FAT_OPERACAO"), 0);
  // The item is back at C and its link is cleared. The -1 stands for null in number and counter.
  // The series has no such replacement, and a null there would make the whole concatenation null,
  // so this result also shows that it is not null.
  EXPECT_EQ(Valor("select SITUACAO_ITEM || '/' || coalesce(NUMERO_NOTA_SAIDA, -1) || '/' || SERIE_NOTA_SAIDA || '/' "
                  "|| coalesce(CONTADOR_SAIDA, -1) from GMC_RECOMPRA")
                .toString(),
            "C/-1//-1");
}

TEST_F(BalcaoTeste, AutoTurnoverNoteOfACumminsDealershipGivesBackOnlyItsBackOrders) {
  NotaAutoGiro("C");
  // The order starts without DTA_ATUALIZACAO_ERP, so finding a date there at the end shows that
  // the cancellation wrote it.
  db->Exec("insert into CUM_CUMPAS_ORDER (EMPRESA, REVENDA, ID) values (1, 2, 'ORD9')");
  // Served 3 with the note's 2.6 (3 when rounded): 0 served; a row with a back-order of 2 goes
  // back to back-order and its selection takes what it had served.
  db->Exec(
      "insert into CUM_CUMPAS_PEDIDO_ITENS (EMPRESA, REVENDA, PEDIDO, SEQUENCIA, ITEM_ESTOQUE_CUMMINS, QUANTIDADE_BO, "
      "QTD_ATENDIDA, QTD_SELECAO, SITUACAO_ITEM, NUMERO_NOTA_SAIDA, SERIE_NOTA_SAIDA, TIPO_TRANSACAO_SAIDA, "
      "CONTADOR_SAIDA, ORDEM_NOTA_SAIDA) values (1, 2, 'ORD9', 1, 10, 0, 3, 0, 'F', 900, 'R', 'V01', 0, 1)");
  db->Exec(
      "insert into CUM_CUMPAS_PEDIDO_ITENS (EMPRESA, REVENDA, PEDIDO, SEQUENCIA, ITEM_ESTOQUE_CUMMINS, QUANTIDADE_BO, "
      "QTD_ATENDIDA, QTD_SELECAO, SITUACAO_ITEM, NUMERO_NOTA_SAIDA, SERIE_NOTA_SAIDA, TIPO_TRANSACAO_SAIDA, "
      "CONTADOR_SAIDA, ORDEM_NOTA_SAIDA) values (1, 2, 'ORD9', 2, 11, 2, 4, 1, 'N', 900, 'R', 'V01', 0, 2)");
  db->Exec("update FAT_MOVIMENTO_ITEM set ITEM_ESTOQUE = 10");
  // The second note line, 1 of item 11, is the one the order row with ORDEM_NOTA_SAIDA 2 refers
  // to.
  db->Exec(
      "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, ORDEM_TRANSACAO, ORDEM, ITEM_ESTOQUE, QUANTIDADE) values (1, 2, 900, 'R', 'V01', 0, 2, 2, 11, 1)");
  EXPECT_TRUE(AutoGiro("CUMI"));
  EXPECT_NEAR(Rev("QTD_CONTABIL"), 7, 1e-9);  // no stock back
  // Condenses an order row to situation/served/selection/note, with a dash once the note number is
  // null. A single string lets one assertion cover the whole row.
  auto linha = [this](int sequencia) {
    auto campo = [&](const char* c) {
      return Valor(QStringLiteral("select %1 from CUM_CUMPAS_PEDIDO_ITENS where SEQUENCIA = ?").arg(QLatin1String(c)),
                   {sequencia});
    };
    return campo("SITUACAO_ITEM").toString().trimmed() + u'/' + QString::number(campo("QTD_ATENDIDA").toDouble()) +
           u'/' + QString::number(campo("QTD_SELECAO").toDouble()) + u'/' +
           (campo("NUMERO_NOTA_SAIDA").isNull() ? QStringLiteral("-") : QStringLiteral("nota"));
  };
  // Without a back-order the row returns to S. The 2.6 rounds to 3, so served is 3 - 3 = 0 and the
  // selection stays at 0.
  EXPECT_EQ(linha(1), "S/0/0/-");
  // Served falls by the note's quantity, 4 - 1 = 3, and the selection grows by what was served
  // before that, 1 + 4 = 5. Taking the reduced figure instead would give 4, so the order of the
  // two updates matters.
  EXPECT_EQ(linha(2), "B/3/5/-");
  EXPECT_FALSE(Valor("select DTA_ATUALIZACAO_ERP from CUM_CUMPAS_ORDER").isNull());
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA"), 0);
}

TEST_F(BalcaoTeste, TheOperationDateIsReadOutOfTheDatabaseLiteralAndAnythingElseIsRefused) {
  NotaAutoGiro();
  const TDateTime dia = EncodeDate(2026, 12, 17);
  // A date that is well formed but matches no operation still answers true and leaves the row.
  // Refusal is about form alone, and the whole string has to match: a correct literal followed by
  // further text is turned down, and so is a TO_DATE whose mask does not fit its date.
  const struct {
    QString Data;
    bool Resultado;
    int Operacoes;  // FAT_OPERACAO rows left
  } casos[] = {
      // The literal of each database kind the formatter writes.
      {FormataDataSQL("INTERBASE", dia), true, 0},
      {FormataDataSQL("ORACLE", dia), true, 0},
      {FormataDataSQL("SQLSERVER", dia), true, 0},
      {FormataDataSQL("DB2", dia), true, 0},
      // Another day's literal deletes nothing.
      {FormataDataSQL("INTERBASE", EncodeDate(2026, 12, 18)), true, 1},
      // No literal of the formatter: refused, nothing of it reaches a statement.
      {DateToStr(dia), false, 1},
      {"'2026-12-17' or 1 = 1", false, 1},
      {FormataDataSQL("INTERBASE", dia) + " or OPERACAO > 0", false, 1},
      {"CAST('2026-12-17' AS DATE) or 1 = 1 --", false, 1},
      {"TO_DATE('2026-12-17','DD/MM/YYYY')", false, 1},
      {"", false, 1},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.Data.toStdString());
    // Each case needs one operation of 17/12/2026 to start from, whether the previous case deleted
    // it or not.
    db->Exec("delete from FAT_OPERACAO");
    db->Exec("insert into FAT_OPERACAO (EMPRESA, REVENDA, OPERACAO, DTA_OPERACAO) values (1, 2, 77, '2026-12-17')");
    // An accepted case removes the header and a refused one leaves it, so this has to work both
    // ways. The note's lines are not put back.
    db->Exec(
        "update or insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, CONTADOR, STATUS, FATOPERACAO) values (1, 2, 900, 'R', 'V01', 0, 'F', 77)");
    EXPECT_EQ(AutoGiro("GM", k.Data), k.Resultado);
    EXPECT_EQ(db->Count("FAT_OPERACAO"), k.Operacoes);
    if (!k.Resultado) {
      // Besides answering false, a refusal leaves its reason in the server's message, which is
      // checked by its opening words only.
      EXPECT_TRUE(Servidor().getsPbMensagemTran().startsWith("Data da operação inválida"))
          << Servidor().getsPbMensagemTran().toStdString();
    }
  }
}

// The copy of the counter lines kept at invoicing: only where the dealership keeps it, every column
// of the line, one item or the whole contact, and the purge of contacts invoiced over 1440 days ago.
TEST_F(BalcaoTeste, TheInvoicedCopyTakesEveryColumnAndPurgesOldContacts) {
  const QDate hoje(2026, 12, 17);
  // The purge counts its days from the processing date. Fixing it keeps the limit of 1440 and 1441
  // days exact whatever day the test runs.
  apl->SetDataProcessamento(DateTimeFromQDate(hoje));
  db->Exec("insert into PEC_PARAMETRO (EMPRESA, REVENDA, CANCEL_NF_RET_PECAS_E_CONTATO) values (1, 2, 'N')");
  // Order 1 is item 11 and order 2 is item 12. The values cover decimals, a timestamp and accented
  // text, which a column-by-column copy could easily alter.
  for (int ordem : {1, 2})
    db->Exec(
        "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ORDEM, ITEM_ESTOQUE, QUANTIDADE, USUARIO, "
        "VAL_UNITARIO, VAL_DESCONTO, NFE_CHAVE_ACESSO, DTA_EXPEDICAO, MOTIVO_BLOQUEIO, CONTATO_BOUTIQUE) values "
        "(1, 2, 700, ?, ?, 2.5, 9, 12.34, 1.05, '41261211222333000181550010000001231000001234', "
        "'2026-12-16 10:30:00', 'preço', 'N')",
        {ordem, 10 + ordem});
  // Rows as sorted "COLUMN=value" lists: the two tables do not list their columns in one order.
  auto linhas = [&](const char* tabela) {
    QStringList r;
    for (const QString& l : Linhas(QLatin1String(tabela), QStringLiteral("ATENDE_BALCAO, ORDEM"))) {
      // Fields are separated by semicolons, so a seeded value must not contain one.
      QStringList campos = l.split(u';');
      campos.sort();
      r << campos.join(u';');
    }
    return r;
  };
  auto copias = [&] { return linhas("PEC_PECA_BALCAO_NFEMITIDA"); };
  // An item of -1 takes every line of the contact, and any other value only the lines of that
  // item. The contact goes in as text, which is why something that is not a number can be tried.
  auto copia = [&](int item, const QString& contato) {
    con->SQLConnection->StartTransaction();
    peca->Servidor()->CopiaItensBalcaoNFEmitida(con->SQLConnection, 1, item, contato, 2);
    con->SQLConnection->Commit();
  };

  // Not kept by the dealership, or a contact without counter lines: nothing copied, nothing purged.
  db->Exec("insert into PEC_PECA_BALCAO_NFEMITIDA (EMPRESA, REVENDA, ATENDE_BALCAO, ORDEM) values (1, 2, 600, 1)");
  // At 1441 days contact 600 is already old enough to be purged. Its row surviving the next three
  // calls shows that the purge is skipped together with the copy.
  db->Exec(
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, CONTATO, STATUS, DTA_DOCUMENTO) values (1, 2, 1, '1', 'V01', 0, 600, 'F', ?)",
      {hoje.addDays(-1441)});
  copia(-1, QStringLiteral("700"));
  EXPECT_EQ(copias().size(), 1);
  // Switching the parameter on leaves the contact as the only reason for the next two calls to do
  // nothing.
  db->Exec("update PEC_PARAMETRO set CANCEL_NF_RET_PECAS_E_CONTATO = 'S'");
  copia(-1, QStringLiteral("701"));
  copia(-1, QStringLiteral("não é número"));
  EXPECT_EQ(copias().size(), 1);

  // One item (the pending-items path): that line alone, column for column; the old contact purged.
  copia(12, QStringLiteral("700"));
  // The count stays at 1, but it is a different row: 600 is purged and item 12 of contact 700
  // comes in.
  const QStringList umItem = copias();
  ASSERT_EQ(umItem.size(), 1);
  const QStringList origem = linhas("PEC_PECA_BALCAO");
  ASSERT_EQ(origem.size(), 2);
  // The source is sorted by order, so position 1 is order 2, the line of item 12.
  EXPECT_EQ(umItem.at(0).toStdString(), origem.at(1).toStdString());
  // Each field has one equals sign and no seeded value contains another, so this counts fields. A
  // change in the table's columns means changing the number too.
  EXPECT_EQ(umItem.at(0).count(u'='), 152);
  EXPECT_TRUE(umItem.at(0).contains(QStringLiteral("MOTIVO_BLOQUEIO=preço"))) << umItem.at(0).toStdString();
  EXPECT_TRUE(umItem.at(0).contains(QStringLiteral("VAL_UNITARIO=12.34"))) << umItem.at(0).toStdString();

  // The whole contact: every line. A contact invoiced exactly 1440 days ago, or on a cancelled note,
  // keeps its copy; one of 1441 days goes.
  for (const auto& [contato, dias, status] :
       {std::tuple{601, 1440, "F"}, std::tuple{602, 2000, "C"}, std::tuple{603, 1441, "F"}}) {
    // Contact 602 is far past the limit at 2000 days, so only its status C can keep it, while 601
    // and 603 sit on either side of the boundary. The contact doubles as the note number to keep
    // the three notes distinct.
    db->Exec("insert into PEC_PECA_BALCAO_NFEMITIDA (EMPRESA, REVENDA, ATENDE_BALCAO, ORDEM) values (1, 2, ?, 1)",
             {contato});
    db->Exec(
        "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, CONTATO, STATUS, DTA_DOCUMENTO) values (1, 2, ?, '1', 'V01', 0, ?, ?, ?)",
        {contato, contato, QString::fromLatin1(status), hoje.addDays(-dias)});
  }
  // Removes the single line copied earlier, so the two rows of 700 expected below both come from
  // the next call.
  db->Exec("delete from PEC_PECA_BALCAO_NFEMITIDA where ATENDE_BALCAO = 700");
  copia(-1, QStringLiteral("700"));
  QStringList contatos;
  // The fields were sorted by name, so the contact is found by its prefix and not by position.
  for (const QString& l : copias())
    for (const QString& campo : l.split(u';'))
      if (campo.startsWith(QLatin1String("ATENDE_BALCAO="))) contatos << campo;
  // 603 is the one missing, and 700 appears twice, once for each of its counter lines.
  EXPECT_EQ(contatos, (QStringList{"ATENDE_BALCAO=601", "ATENDE_BALCAO=602", "ATENDE_BALCAO=700",
                                   "ATENDE_BALCAO=700"}));
  const QStringList todas = copias();
  // Rows are ordered by contact, so skipping 601 and 602 leaves the two of 700, which must equal
  // the source lines in the same order.
  EXPECT_EQ(todas.mid(2).join(u'\n').toStdString(), origem.join(u'\n').toStdString());
}
