// The automatic cancellation of a note refused again in resend mode "E" (CancelaNFeErroNFSe)
// against the local tax authority: the attempts, the reversals of the note's effects, the marks
// and the messages to the fiscal user.

#include <QCursor>
#include <QGuiApplication>

#include "tests/nfe_envio/EnvioNfeTeste.h"

namespace nfe_envio_test {

// A denied note still goes through the cancellation when resent in mode "E", but with every
// request refused it must end as it began: situation "D", status 110, no cancellation protocol and
// no reversal.
TEST_F(EnvioNfeTest, ResendInModeEOfADeniedNoteGivesUpAfterSevenRefusalsAndReversesNothing) {
  ConfiguraCancelamento();
  Sefaz->Controle(QStringLiteral("modo=denega"));
  QString chave;
  const int n = Nota(&chave);
  ASSERT_EQ(Envia(n).Situacao, QStringLiteral("D"));
  Sefaz->Normal();
  // Twenty refusals are more than will be asked for, so the stop at seven comes from the sender
  // and not from the authority running out of refusals.
  Sefaz->Controle(QStringLiteral("recusaEvento=20\ncStatEvento=580"));
  // Forgets the pauses of the first transmission, so that the count below belongs to the
  // cancellation alone.
  Esperas.clear();
  const TResultadoEnvio r = Envia(n, QStringLiteral("E"));
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.Status, QStringLiteral("110"));
  EXPECT_EQ(r.Situacao, QStringLiteral("D"));
  EXPECT_EQ(Coluna(n, QStringLiteral("NFE_SITUACAO")).toString(), QStringLiteral("D"));
  EXPECT_TRUE(XmlGravado(n).contains("</protNFe></nfeProc>"));
  // Seven refusals: seven requests 4 s apart, no eighth, the message for the fiscal user.
  EXPECT_EQ(EventosCancelamento(chave), 7);
  EXPECT_EQ(Esperas4s(), 7);
  EXPECT_EQ(Mensagens(), QStringList{QStringLiteral("Não foi possivel cancelar a NF-e: %1 série: 1").arg(n)});
  EXPECT_EQ(db->Scalar(QStringLiteral("select USUARIO_DESTINO from GER_MENSAGEM")).toInt(), 31);
  EXPECT_TRUE(Estornos.isEmpty()) << Estornos.join(u';').toStdString();
  EXPECT_TRUE(Coluna(n, QStringLiteral("NFE_PROTOCOLO_CANCEL")).isNull());
  EXPECT_EQ(Coluna(n, QStringLiteral("CSTAT")).toInt(), 110);
  EXPECT_FALSE(Historico(n).join(u' ').contains(QStringLiteral("não disponível")));
  // Giving up must not leave a transaction open on the shared connection.
  EXPECT_FALSE(con->SQLConnection->InTransaction());
}

// The other side of the limit of seven: six refusals are followed by an accepted seventh request,
// the last one allowed, and the cancellation takes full effect.
TEST_F(EnvioNfeTest, ResendInModeEWith888CancelsAfterSixRefusalsAndReversesTheNote) {
  ConfiguraCancelamento();
  QString chave;
  const int n = Nota(&chave);
  ASSERT_EQ(Envia(n).Situacao, QStringLiteral("A"));
  PerdeResposta(n);
  // Kept to prove below that the cancellation stores the protocol of its own event and not a copy
  // of the one that authorised the note.
  const QString emissao = Coluna(n, QStringLiteral("NFE_PROTOCOLO_EMISSAO")).toString().trimmed();
  Sefaz->Controle(QStringLiteral("consulta=888\nrecusaEvento=6\ncStatEvento=580"));
  Esperas.clear();
  const TResultadoEnvio r = Envia(n, QStringLiteral("E"));
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.Status, QStringLiteral("888"));
  EXPECT_EQ(EventosCancelamento(chave), 7);
  // One pause for each of the seven requests, the accepted one included.
  EXPECT_EQ(Esperas4s(), 7);
  // The order is part of the expectation: stock first, inside a transaction, then the financial
  // part, then accounting.
  EXPECT_EQ(Estornos, (QStringList{QStringLiteral("estoque em transação"), QStringLiteral("financeiro N"),
                                   QStringLiteral("contabil %1").arg(n)}));
  EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join(u';').toStdString();
  // Committed with the transmission: the marks, the event's own protocol, both XMLs.
  EXPECT_EQ(Coluna(n, QStringLiteral("STATUS")).toString(), QStringLiteral("C"));
  EXPECT_EQ(Coluna(n, QStringLiteral("CSTAT")).toInt(), 135);
  EXPECT_EQ(Coluna(n, QStringLiteral("NFE_JUSTIFICA_CANCEL")).toString(),
            QStringLiteral("Erro na emissao de nota de servico"));
  const QString protocolo = Coluna(n, QStringLiteral("NFE_PROTOCOLO_CANCEL")).toString().trimmed();
  EXPECT_TRUE(protocolo.startsWith(QStringLiteral("142")));
  EXPECT_NE(protocolo, emissao);
  EXPECT_EQ(Coluna(n, QStringLiteral("INTEGRACAO_LIVRO_FISCAL")).toString(), QStringLiteral("S"));
  EXPECT_EQ(Coluna(n, QStringLiteral("INTEGRA_SPED_PIS_COFINS")).toString(), QStringLiteral("S"));
  // The stored XML holds two documents, one after the other: the authorised note with its
  // protocol, then the exchange of the cancellation event. Both must survive, so the end of the
  // first and the end of the second are checked.
  const QByteArray xml = XmlGravado(n);
  EXPECT_TRUE(xml.startsWith("<?xml") || xml.startsWith("<nfeProc")) << xml.left(80).toStdString();
  EXPECT_TRUE(xml.contains("</protNFe></nfeProc>"));
  EXPECT_TRUE(xml.contains("<tpEvento>110111</tpEvento>"));
  EXPECT_TRUE(xml.trimmed().endsWith("</retEnvEvento>")) << xml.right(80).toStdString();
  // The event is also written to disk, under the access key followed by -can.xml.
  EXPECT_TRUE(QFile::exists(QDir(Emitidas).filePath(chave + QStringLiteral("-can.xml"))));
  EXPECT_FALSE(con->SQLConnection->InTransaction());
}

// Requests without an answer are not counted as refusals: they go past seven and stop at their own
// limit of fifteen. The outcome is the same as for a refused cancellation, with one message to the
// fiscal user and nothing reversed.
TEST_F(EnvioNfeTest, ASilentEventServiceStopsTheCancellationAfterFifteenAttempts) {
  ConfiguraCancelamento();
  QString chave;
  const int n = Nota(&chave);
  ASSERT_EQ(Envia(n).Situacao, QStringLiteral("A"));
  PerdeResposta(n);
  // Only the event service is cut off; the status query still answers 888, so the cancellation
  // does get started.
  Sefaz->Controle(QStringLiteral("consulta=888\nderruba=NFeRecepcaoEvento4"));
  Esperas.clear();
  Envia(n, QStringLiteral("E"));
  EXPECT_EQ(Esperas4s(), 15);
  EXPECT_EQ(Mensagens(), QStringList{QStringLiteral("Não foi possivel cancelar a NF-e: %1 série: 1").arg(n)});
  EXPECT_TRUE(Estornos.isEmpty());
  EXPECT_NE(Coluna(n, QStringLiteral("STATUS")).toString(), QStringLiteral("C"));
}

// Once the authority has accepted the cancellation it cannot be taken back, so a failure in one
// local reversal must not undo the rest. The results are read from the tables of receivables and
// postings, and a later call must complete just the part that is still owed.
TEST_F(EnvioNfeTest, AFailedReversalAfter135KeepsTheCancellation) {
  ConfiguraAutoridadeCancelamento();
  QString chave;
  const int n = Nota(&chave);
  ASSERT_EQ(Envia(n).Situacao, QStringLiteral("A"));
  FinanceiroDaNota(n, true);
  // A fatal assertion inside the helper returns from the helper alone; without this test the body
  // would go on with half of its data.
  if (HasFatalFailure()) return;
  // 0.50 of the first receivable was paid at the cashier: the financial reversal must stop.
  db->Exec(QStringLiteral("insert into FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, "
                          "SEQUENCIA, NRO_PAGAMENTO, VAL_PAGAMENTO) values (1, 2, ?, '01', 'CR', 10, 1, 1, 0.50)"),
           {n});
  PerdeResposta(n);
  Sefaz->Controle(QStringLiteral("consulta=888"));
  Envia(n, QStringLiteral("E"));
  // Cancelled at the authority: the marks, the stock and the accounting reversals stand; the
  // financial one went back alone and the fiscal user is told why.
  EXPECT_EQ(Coluna(n, QStringLiteral("STATUS")).toString(), QStringLiteral("C"));
  EXPECT_EQ(Coluna(n, QStringLiteral("CSTAT")).toInt(), 135);
  EXPECT_EQ(Coluna(n, QStringLiteral("NFE_JUSTIFICA_CANCEL")).toString(),
            QStringLiteral("Erro na emissao de nota de servico"));
  EXPECT_TRUE(Coluna(n, QStringLiteral("NFE_PROTOCOLO_CANCEL")).toString().startsWith(QStringLiteral("142")));
  EXPECT_TRUE(XmlGravado(n).contains("<tpEvento>110111</tpEvento>"));
  // Both receivables stay open, including the second, which has no payment: the financial reversal
  // is undone as a whole and not title by title.
  EXPECT_EQ(db->Scalar(QStringLiteral("select list(DUPLICATA || ' ' || STATUS, ', ') from (select DUPLICATA, STATUS "
                                      "from FIN_TITULO order by DUPLICATA)"))
                .toString(),
            QStringLiteral("01 EM, 02 EM"));
  // The note's posting of 100.00 reversed: each account back to 0.00.
  EXPECT_EQ(db->Scalar(QStringLiteral("select list(TIPO || NATUREZA || ESTORNADO || ' ' || CONTA || ' ' || VALOR, "
                                      "', ') from (select * from CTB_LANCAMENTO_INTEGRACAO order by LANCAMENTO)"))
                .toString(),
            QStringLiteral("ADS 1.1.04.001 100.00, ACS 3.1.01.001 100.00, CCN 1.1.04.001 100.00, CDN 3.1.01.001 "
                           "100.00"));
  EXPECT_EQ(db->Scalar(QStringLiteral("select count(*) from (select CONTA from CTB_LANCAMENTO_INTEGRACAO group by "
                                      "CONTA having sum(case NATUREZA when 'D' then VALOR else -VALOR end) <> 0)"))
                .toInt(),
            0);
  const QStringList m = Mensagens();
  ASSERT_EQ(m.size(), 1) << m.join(u';').toStdString();
  EXPECT_EQ(m.first(), QStringLiteral("A NF-e %1 série: 1 foi cancelada na Receita, mas o estorno financeiro falhou: "
                                      "O título CR %1-01 da nota %1 possui pagamentos: o financeiro da nota não foi "
                                      "estornado.")
                           .arg(n));
  EXPECT_FALSE(con->SQLConnection->InTransaction());

  SCOPED_TRACE("already cancelled at the authority: the owed reversal runs once");
  // Removes the payment that blocked the reversal, so the next call can finish it.
  db->Exec(QStringLiteral("delete from FIN_TITULO_PAGAMENTO"));
  // Read before the second call to show that the stored cancellation date is not written again.
  const QVariant dataEstoque = Coluna(n, QStringLiteral("DTA_CANCELAMENTO_NOTA"));
  QString parametro;
  srv->CancelaNFeErroNFSe(1, 2, n, 5, 0, QStringLiteral("1"), QStringLiteral("P21"), QStringLiteral("S"), QString(),
                          parametro, &Callback, 0);
  // 101 is the authority's status for a note already cancelled, so this call has nothing to
  // request there and goes on to the reversal still missing.
  EXPECT_EQ(srv->sPvStatusNFe, QStringLiteral("101"));
  EXPECT_EQ(db->Scalar(QStringLiteral("select list(DUPLICATA || ' ' || STATUS, ', ') from (select DUPLICATA, STATUS "
                                      "from FIN_TITULO order by DUPLICATA)"))
                .toString(),
            QStringLiteral("01 CA, 02 CA"));
  // Still the two original rows and their two reversals: accounting is not reversed a second time.
  EXPECT_EQ(db->Count(QStringLiteral("CTB_LANCAMENTO_INTEGRACAO"), QStringLiteral("1 = 1")), 4);
  EXPECT_EQ(Coluna(n, QStringLiteral("CSTAT")).toInt(), 135) << "the marks stay as the cancellation wrote them";
  EXPECT_EQ(Coluna(n, QStringLiteral("DTA_CANCELAMENTO_NOTA")), dataEstoque);
  // The one message is that of the first call; the successful second call adds none.
  EXPECT_EQ(Mensagens().size(), 1);
  EXPECT_FALSE(con->SQLConnection->InTransaction());
  // With nothing owed any more, a third call must leave the whole recorded state as it is.
  const QString antes = EstadoCancelamento(n);
  srv->CancelaNFeErroNFSe(1, 2, n, 5, 0, QStringLiteral("1"), QStringLiteral("P21"), QStringLiteral("S"), QString(),
                          parametro, &Callback, 0);
  EXPECT_EQ(EstadoCancelamento(n), antes);
}

TEST_F(EnvioNfeTest, ANeverPostedNoteIsCancelledWhole) {
  ConfiguraAutoridadeCancelamento();
  QString chave;
  const int n = Nota(&chave);
  ASSERT_EQ(Envia(n).Situacao, QStringLiteral("A"));
  // The false leaves the receivables of 60.00 and 40.00 without any accounting posting, the
  // opposite of the test before.
  FinanceiroDaNota(n, false);
  PerdeResposta(n);
  Sefaz->Controle(QStringLiteral("consulta=888"));
  // Drops what the first transmission reported, so an mtError found below can come only from the
  // cancellation.
  Callback.Mensagens.clear();
  Envia(n, QStringLiteral("E"));
  // Nothing posted to accounting is nothing to reverse: the note is cancelled whole.
  EXPECT_EQ(Coluna(n, QStringLiteral("STATUS")).toString(), QStringLiteral("C"));
  EXPECT_EQ(Coluna(n, QStringLiteral("CSTAT")).toInt(), 135);
  EXPECT_EQ(db->Scalar(QStringLiteral("select list(DUPLICATA || ' ' || STATUS || ' ' || VAL_TITULO, ', ') from "
                                      "(select DUPLICATA, STATUS, VAL_TITULO from FIN_TITULO order by DUPLICATA)"))
                .toString(),
            QStringLiteral("01 CA 60.00, 02 CA 40.00"));
  // No reversal rows may be made up for a note that had no original ones.
  EXPECT_EQ(db->Count(QStringLiteral("CTB_LANCAMENTO_INTEGRACAO"), QStringLiteral("1 = 1")), 0);
  EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join(u';').toStdString();
  EXPECT_FALSE(Callback.Mensagens.join(u' ').contains(QStringLiteral("mtError")))
      << Callback.Mensagens.join(u' ').toStdString();
  EXPECT_TRUE(XmlGravado(n).contains("<tpEvento>110111</tpEvento>"));
  EXPECT_FALSE(con->SQLConnection->InTransaction());
}

// A note of 01/12 (receivables 60.00 and 40.00 posted through themselves on cross reference 41:
// 1.1.03 D / 3.1.02 C; the note posted 100.00: 1.1.04.001 D / 3.1.01.001 C) cancelled after 888
// with the session's processing date 03/12: the titles' reversal rows and the note's own "C" rows
// are all dated 03/12 (before: the note's rows the machine's date), nothing is left open and every
// account is back at 0.00. The same when no accounting module is alive when the cancellation
// starts (the main window makes one at start-up; here none): the road makes it before the
// financial step, so the titles' postings are reversed too (before: left open, the reversal
// answering True).
TEST_F(EnvioNfeTest, TheCancellationReversesEveryPostingOnItsProcessingDate) {
  ConfiguraAutoridadeCancelamento();
  // Cross reference 41 gives the receivables a pair of accounts of their own, apart from those of
  // the note, so the two groups of postings can be told apart in the lists below.
  db->Exec(QStringLiteral("insert into CTB_REF_CRUZADA (EMPRESA, REVENDA, SEQUENCIA, TIPO, OPERACAO, REF_CRUZADA, "
                          "CONTA_DEBITO, CONTA_CREDITO) values (1, 0, 1, 'CR', 'LC', 41, '1.1.03', '3.1.02')"));
  for (const bool moduloVivo : {true, false}) {
    SCOPED_TRACE(moduloVivo ? "accounting module alive" : "no accounting module alive");
    // Each pass starts with no accounting module. The owner is released first, which leaves the
    // global pointer null if it was his; the delete then removes a module made by someone else, or
    // does nothing on null.
    contabil.reset();
    delete dmIntegracaoContabilServer;
    // The second pass would otherwise issue its note on the 03/12/2026 left by the first.
    apl->SetDataProcessamento(Date());
    QString chave;
    const int n = Nota(&chave);
    ASSERT_EQ(Envia(n).Situacao, QStringLiteral("A"));
    FinanceiroDaNota(n, true, QDate(2026, 12, 1));
    if (HasFatalFailure()) return;
    // Ties both receivables to the accounts of reference 41 and dates their postings 01/12, two
    // days before the cancellation.
    db->Exec(QStringLiteral("update FIN_TITULO set REFCRUZADA = 41, DTA_CONTABIL = '2026-12-01' where TITULO = ?"), {n});
    ASSERT_TRUE(contabil->LancaContabilidade(QStringLiteral("L"), con->SQLConnection, 1, 2, n, n, 7, &Callback,
                                             QStringLiteral("null"), QStringLiteral("0"), 0, QString(), 0, QString()))
        << contabil->UltimoErro().toStdString();
    // Runs the query again at each call, so one lambda serves before and after. The filter by the
    // note's number keeps out the rows that the previous pass left in the same database.
    const auto lancamentos = [&] {
      return db->Scalar(QStringLiteral("select list(TIPO || ' ' || CONTA || ' ' || NATUREZA || ' ' || VALOR || ' ' || "
                                       "DTA_LANCAMENTO || ' ' || ESTORNADO, ', ') from (select * from "
                                       "CTB_LANCAMENTO_INTEGRACAO where OPERACAO = ? order by LANCAMENTO)"),
                        {n})
          .toString();
    };
    // The starting point, checked so that a wrong posting is not taken for a wrong reversal: one
    // pair of 100.00 for the note (A) and pairs of 60.00 and 40.00 for the receivables (T), none
    // reversed.
    ASSERT_EQ(lancamentos().toStdString(),
              "A 1.1.04.001 D 100.00 2026-12-01 N, A 3.1.01.001 C 100.00 2026-12-01 N, T 1.1.03 D 60.00 2026-12-01 N, "
              "T 3.1.02 C 60.00 2026-12-01 N, T 1.1.03 D 40.00 2026-12-01 N, T 3.1.02 C 40.00 2026-12-01 N");
    // Released only now, because the postings above needed the module.
    if (!moduloVivo) contabil.reset();
    // Makes sure each pass really runs under its condition; a module left alive would turn the
    // second pass into a copy of the first.
    ASSERT_EQ(dmIntegracaoContabilServer != nullptr, moduloVivo);

    // Moved after the postings, so originals and reversals carry different dates and a reversal
    // dated otherwise would show.
    apl->SetDataProcessamento(EncodeDate(2026, 12, 3));
    PerdeResposta(n);
    Sefaz->Controle(QStringLiteral("consulta=888"));
    Envia(n, QStringLiteral("E"));
    EXPECT_EQ(Coluna(n, QStringLiteral("STATUS")).toString(), QStringLiteral("C"));
    EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join(u';').toStdString();
    EXPECT_EQ(db->Scalar(QStringLiteral("select list(DUPLICATA || ' ' || STATUS || ' ' || DTA_CANCELAMENTO, ', ') from "
                                        "(select DUPLICATA, STATUS, DTA_CANCELAMENTO from FIN_TITULO where TITULO = ? "
                                        "order by DUPLICATA)"),
                         {n})
                  .toString()
                  .toStdString(),
              "01 CA 2026-12-03, 02 CA 2026-12-03");
    // The six originals keep their date and change only their mark from N to S. Each gets a "C"
    // row with debit and credit exchanged: 1.1.03 D 60.00 is answered by 1.1.03 C 60.00. The
    // receivables' rows come before the note's, since the financial step runs before the
    // accounting one.
    EXPECT_EQ(lancamentos().toStdString(),
              "A 1.1.04.001 D 100.00 2026-12-01 S, A 3.1.01.001 C 100.00 2026-12-01 S, T 1.1.03 D 60.00 2026-12-01 S, "
              "T 3.1.02 C 60.00 2026-12-01 S, T 1.1.03 D 40.00 2026-12-01 S, T 3.1.02 C 40.00 2026-12-01 S, "
              "C 1.1.03 C 60.00 2026-12-03 N, C 3.1.02 D 60.00 2026-12-03 N, C 1.1.03 C 40.00 2026-12-03 N, "
              "C 3.1.02 D 40.00 2026-12-03 N, C 1.1.04.001 C 100.00 2026-12-03 N, C 3.1.01.001 D 100.00 2026-12-03 N");
    // Account 1.1.03 adds 60.00 and 40.00 and then takes both away. One receivable left unreversed
    // would leave its value here and make the count differ from zero.
    EXPECT_EQ(db->Scalar(QStringLiteral("select count(*) from (select CONTA from CTB_LANCAMENTO_INTEGRACAO where "
                                        "OPERACAO = ? group by CONTA having sum(case NATUREZA when 'D' then VALOR else "
                                        "-VALOR end) <> 0)"),
                         {n})
                  .toInt(),
              0);
    EXPECT_FALSE(con->SQLConnection->InTransaction());
  }
}

// Without a protocol the situation decides. In "A" the step stops at once and reports the missing
// information; in "E" it goes on to the authority, is refused seven times and reports the failed
// cancellation.
TEST_F(EnvioNfeTest, ANoteWithoutProtocolStopsOnlyWhenItStood) {
  ConfiguraCancelamento();
  struct TCaso {
    const char* Situacao;
    bool Mensagem;
  };
  for (const TCaso& c : {TCaso{"A", true}, TCaso{"E", false}}) {
    SCOPED_TRACE(c.Situacao);
    QString chave;
    const int n = Nota(&chave);
    // Changes the stored note directly to get each combination of situation and missing protocol,
    // with no transmission beforehand.
    db->Exec(QStringLiteral("update FAT_MOVIMENTO_CAPA set NFE_SITUACAO = ?, NFE_PROTOCOLO_EMISSAO = null where "
                            "NUMERO_NOTA_FISCAL = ?"),
             {QString::fromLatin1(c.Situacao), n});
    db->Exec(QStringLiteral("delete from GER_MENSAGEM"));
    Esperas.clear();
    // The authority refuses the unknown key each time: seven refusals in situation "E".
    QString parametro;
    srv->CancelaNFeErroNFSe(1, 2, n, 5, 0, QStringLiteral("1"), QStringLiteral("P21"), QStringLiteral("S"),
                            QString(), parametro, &Callback, 0);
    const QStringList m = Mensagens();
    ASSERT_EQ(m.size(), 1);
    // Both cases leave exactly one message, so the flag tells which text it is and not whether
    // there is one.
    EXPECT_EQ(m.first().startsWith(QStringLiteral("Esta N.F. não possui as informações necessárias")), c.Mensagem);
    // No pause at all shows that in "A" no cancellation request was attempted.
    EXPECT_EQ(Esperas4s(), c.Mensagem ? 0 : 7);
    EXPECT_TRUE(Estornos.isEmpty());
  }
}

// The query of the note's status before the first attempt runs under the hourglass; the cursor is
// back as it was once the step ends. The connector logs its answer while the query runs: the
// cursor is read then.
QList<int>* gCursoresConsultaCancelamento = nullptr;
// The handler in place before the test, kept both to pass messages on to it and to put it back at
// the end.
QtMessageHandler gAnteriorConsultaCancelamento = nullptr;
// Picks out the log lines that name the query service and notes the shape of the cursor at that
// moment. A null list means nobody is recording, and the message is just passed on.
void VeCursorConsultaCancelamento(QtMsgType Tipo, const QMessageLogContext& Contexto, const QString& Mensagem) {
  if (gCursoresConsultaCancelamento && Mensagem.contains(QLatin1String("NFeConsultaProtocolo4"))) {
    // Qt returns null when no override cursor is set. That is stored as -1, so a query made
    // without the hourglass still leaves an entry and fails the comparison.
    const QCursor* c = QGuiApplication::overrideCursor();
    gCursoresConsultaCancelamento->append(c ? int(c->shape()) : -1);
  }
  // Every message goes on to the earlier handler, so the log loses nothing while the test listens.
  if (gAnteriorConsultaCancelamento) gAnteriorConsultaCancelamento(Tipo, Contexto, Mensagem);
}

TEST_F(EnvioNfeTest, TheStatusQueryBeforeTheCancellationRunsUnderTheHourglass) {
  ConfiguraCancelamento();
  QString chave;
  const int n = Nota(&chave);
  // Situation "E" without a protocol is the state that leads to the status query instead of
  // stopping at once.
  db->Exec(QStringLiteral("update FAT_MOVIMENTO_CAPA set NFE_SITUACAO = 'E', NFE_PROTOCOLO_EMISSAO = null where "
                          "NUMERO_NOTA_FISCAL = ?"),
           {n});
  QList<int> cursores;
  // The list is set before the handler is installed, so the first message already finds it.
  gCursoresConsultaCancelamento = &cursores;
  gAnteriorConsultaCancelamento = qInstallMessageHandler(VeCursorConsultaCancelamento);
  QString parametro;
  srv->CancelaNFeErroNFSe(1, 2, n, 5, 0, QStringLiteral("1"), QStringLiteral("P21"), QStringLiteral("S"), QString(),
                          parametro, &Callback, 0);
  // Both globals are restored before the assertions: a failed ASSERT leaves the test here, and the
  // pointer would then refer to a local list that no longer exists.
  qInstallMessageHandler(gAnteriorConsultaCancelamento);
  gCursoresConsultaCancelamento = nullptr;
  ASSERT_FALSE(cursores.isEmpty()) << "the authority was asked for the note's status";
  // The first entry is the query made before any cancellation attempt.
  EXPECT_EQ(cursores.first(), int(Qt::WaitCursor));
  // Null means that each override cursor set during the step was also removed.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(Esperas4s(), 7) << "the unknown key is then refused seven times, as before";
}

}  // namespace nfe_envio_test
