// The NF-e transmission (EnviaNfeServer) against the local tax authority on 127.0.0.1, on a
// fresh Firebird database per test: the outcomes of the state machine, what each records and
// commits, the files it writes, and the stored XML checked against the schema and its signature.

#include "general/functions/dmFuncoesGerais.h"
#include "nfe/LigacaoFuncoesGerais.h"
#include "tests/nfe_envio/EnvioNfeTeste.h"

namespace nfe_envio_test {

// ---- Authorisation ----

TEST_F(EnvioNfeTest, SynchronousSendingIsAuthorisedRecordedAndCommitted) {
  // Controle is the text handed to the test authority before the sending, and Status the code
  // expected back, both in the result and in CSTAT. Codes 100 and 150 must lead to the same end:
  // situation "A", Ok true, and the same records.
  struct TCaso {
    const char* Controle;
    const char* Status;
  };
  for (const TCaso& caso : {TCaso{"", "100"}, TCaso{"autoriza=150", "150"}}) {
    SCOPED_TRACE(caso.Status);
    Sefaz->Normal();
    // An empty string starts with its terminator, which tests false, so the first case sends no
    // control text and keeps the behaviour set by Normal().
    if (*caso.Controle) Sefaz->Controle(QString::fromLatin1(caso.Controle));
    QString chave;
    const int n = Nota(&chave);
    const TResultadoEnvio r = Envia(n);
    EXPECT_TRUE(r.Ok) << r.Descricao.toStdString();
    EXPECT_EQ(r.Status, QString::fromLatin1(caso.Status));
    EXPECT_EQ(r.Situacao, QStringLiteral("A"));
    EXPECT_EQ(r.Chave, chave);
    EXPECT_EQ(r.Email, QStringLiteral("compras@cliente.com.br"));
    // The test opened no transaction, so any the sending opened must be closed when it returns.
    // Were one left open, later work on this connection would join it and the record would stay
    // unseen by others.
    EXPECT_FALSE(con->SQLConnection->InTransaction());
    // Seen from another connection: committed.
    EXPECT_EQ(Coluna(n, QStringLiteral("NFE_SITUACAO")).toString(), QStringLiteral("A"));
    EXPECT_EQ(Coluna(n, QStringLiteral("CSTAT")).toInt(), QString::fromLatin1(caso.Status).toInt());
    EXPECT_TRUE(Coluna(n, QStringLiteral("NFE_PROTOCOLO_EMISSAO")).toString().startsWith(QStringLiteral("142")));
    // The batch number follows from the note number: note 10 would go out in batch 11.
    EXPECT_EQ(Coluna(n, QStringLiteral("NFE_LOTE_ENVIO")).toInt(), n + 1);
    EXPECT_EQ(Coluna(n, QStringLiteral("INTEGRACAO_LIVRO_FISCAL")).toString(), QStringLiteral("S"));
    VerificaAutorizada(n, r);
    const QStringList h = Historico(n);
    // ASSERT stops the test here on a short history, because first() and last() below may not be
    // called on an empty list.
    ASSERT_GE(h.size(), 3);
    EXPECT_TRUE(h.first().contains(QStringLiteral("NF-e consultando situação da NF-e antes do envio.")));
    EXPECT_TRUE(h.last().contains(QStringLiteral("Protocolo: [")));
    // Esperas holds the waits, in milliseconds, that the sending asked for. On the synchronous
    // path the answer comes with the sending itself, so no wait is expected.
    EXPECT_TRUE(Esperas.isEmpty());
  }
}

// Envia gets only the note number, so the sending has to find the note's counter by itself. The
// test moves the note to counter 1 and then checks that the result, the XML and the history all
// land on rows of that counter.
TEST_F(EnvioNfeTest, ANoteOfAnotherCounterIsRecordedOnItsOwnRows) {
  const int n = Nota();
  // Both tables move to counter 1 together, so that the note's header and its XML row still match.
  // The table name is put into the text with arg() because SQL takes no parameter in that place;
  // the note number is bound.
  for (const char* tabela : {"FAT_MOVIMENTO_CAPA", "FAT_MOVIMENTO_NFE"})
    db->Exec(QStringLiteral("update %1 set CONTADOR = 1 where NUMERO_NOTA_FISCAL = ?").arg(QString::fromLatin1(tabela)),
             {n});
  const TResultadoEnvio r = Envia(n);
  EXPECT_TRUE(r.Ok) << r.Descricao.toStdString();
  EXPECT_EQ(db->Scalar(QStringLiteral("select NFE_SITUACAO from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = ? and "
                                      "CONTADOR = 1"),
                       {n})
                .toString(),
            QStringLiteral("A"));
  EXPECT_EQ(db->Scalar(QStringLiteral("select XML_NFE from FAT_MOVIMENTO_NFE where NUMERO_NOTA_FISCAL = ? and "
                                      "CONTADOR = 1"),
                       {n})
                .toByteArray(),
            r.Xml);
  // A count of one shows that the sending updated the moved row and did not insert another under a
  // different counter.
  EXPECT_EQ(db->Count(QStringLiteral("FAT_MOVIMENTO_NFE"), QStringLiteral("NUMERO_NOTA_FISCAL = ?"), {n}), 1);
  EXPECT_EQ(db->Count(QStringLiteral("FAT_MOVIMENTO_NFE_HISTORICO"),
                      QStringLiteral("NUMERO_NOTA_FISCAL = ? and CONTADOR <> 1"), {n}),
            0);
}

// Covers sending with a receipt: the batch is delivered, a receipt number comes back, and the
// result is fetched by querying that receipt. The waits are collected in Esperas instead of being
// slept through, so their lengths and order can be compared exactly.
TEST_F(EnvioNfeTest, AsynchronousSendingWaitsForTheReceiptWithoutSleeping) {
  apl->SetSincroniaNfeOrigem(QStringLiteral("0"));
  // TEMPO_MAX_RETORNO_SEFAZ 3 waits 7,000 ms before the receipt query, 2 waits 2 ms; the batch
  // answers 105 once, then the protocol after one poll of 5,000 ms.
  for (const auto& [tempo, espera] : {std::pair{3, 7000}, std::pair{2, 2}, std::pair{6, 15000}}) {
    SCOPED_TRACE(tempo);
    db->Exec(QStringLiteral("update GER_NFE_WEBSERVICE set TEMPO_MAX_RETORNO_SEFAZ = ?"), {tempo});
    // The list grows from one sending to the next. Without this line the second case would compare
    // 7000, 5000, 2, 5000 with the expected 2, 5000.
    Esperas.clear();
    const int n = Nota();
    const TResultadoEnvio r = Envia(n);
    EXPECT_TRUE(r.Ok) << r.Descricao.toStdString();
    EXPECT_EQ(r.Status, QStringLiteral("100"));
    EXPECT_EQ(r.Situacao, QStringLiteral("A"));
    // Order counts as well as length: first the wait set by TEMPO_MAX_RETORNO_SEFAZ, then the poll
    // after the 105 answer. For the value 6 that makes 15000 followed by 5000.
    EXPECT_EQ(Esperas, (QList<int>{espera, 5000}));
    EXPECT_TRUE(Coluna(n, QStringLiteral("NFE_RECIBO_SEFAZ")).toString().startsWith(QStringLiteral("421")));
    EXPECT_FALSE(Coluna(n, QStringLiteral("NFE_DATA_HORA_RECIBO")).isNull());
    VerificaAutorizada(n, r);
  }
}

// The row is marked as authorised by hand, without contacting the authority. The sending must then
// answer from what is stored: status, reason and XML come from the database, and the unchanged
// history size shows that no step was logged.
TEST_F(EnvioNfeTest, AnAlreadyAuthorisedNoteReturnsAtOnce) {
  const int n = Nota();
  db->Exec(QStringLiteral("update FAT_MOVIMENTO_CAPA set CSTAT = 100, NFE_SITUACAO = 'A', NFE_XMOTIVO = 'Autorizado' "
                          "where NUMERO_NOTA_FISCAL = ?"),
           {n});
  // Taken before the call, since creating the note may already have written history; only the
  // difference matters.
  const int antes = Historico(n).size();
  const TResultadoEnvio r = Envia(n);
  EXPECT_TRUE(r.Ok);
  EXPECT_EQ(r.Status, QStringLiteral("100"));
  EXPECT_EQ(r.Descricao, QStringLiteral("Autorizado"));
  EXPECT_EQ(r.Xml, XmlGravado(n));
  EXPECT_EQ(Historico(n).size(), antes);
}

// Shows who owns the transaction. When the caller has one open, the sending works inside it and
// leaves it open, so nothing is visible outside until the caller commits.
TEST_F(EnvioNfeTest, ACallerThatHoldsATransactionKeepsItAndCommitsItself) {
  const int n = Nota();
  con->SQLConnection->StartTransaction();
  const TResultadoEnvio r = Envia(n);
  EXPECT_TRUE(r.Ok);
  // ASSERT, because the Commit below needs the transaction to be still open.
  ASSERT_TRUE(con->SQLConnection->InTransaction());
  // Coluna reads through another connection and so still sees the committed "P". The same read
  // after Commit sees "A", which proves that the sending wrote the change but did not commit it.
  EXPECT_EQ(Coluna(n, QStringLiteral("NFE_SITUACAO")).toString(), QStringLiteral("P"));
  con->SQLConnection->Commit();
  EXPECT_EQ(Coluna(n, QStringLiteral("NFE_SITUACAO")).toString(), QStringLiteral("A"));
}

// ---- Outcomes that are not an authorisation ----

TEST_F(EnvioNfeTest, RejectionDenialAndTransportFailureEachRecordTheirSituation) {
  // Sincronia is "1" for the synchronous answer and "0" for the receipt route. Integra is the
  // value expected in INTEGRACAO_LIVRO_FISCAL after the sending.
  struct TCaso {
    const char* Nome;
    const char* Controle;
    const char* Sincronia;
    const char* Situacao;
    const char* Status;
    const char* Integra;
  };
  // A rejection and a transport failure leave the fiscal book flag at "N", while a denial sets it
  // to "S" just as an authorisation does. The denial appears twice because it can arrive by two
  // routes, the receipt query and the direct answer, and both must record the same. Control texts
  // take one setting per line, hence the line break in the second case.
  const TCaso casos[] = {
      {"rejection", "modo=rejeita", "1", "V", "539", "N"},
      {"denial on the receipt query", "modo=denega\nalvo=recibo", "0", "D", "110", "S"},
      {"denial on the synchronous answer", "modo=denega", "1", "D", "110", "S"},
      {"transport failure of the sending", "derruba=NFeAutorizacao4", "1", "E", "9100", "N"},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.Nome);
    // Normal() comes before the new control so that a setting from the previous case does not act
    // on this one.
    Sefaz->Normal();
    Sefaz->Controle(QString::fromLatin1(c.Controle));
    apl->SetSincroniaNfeOrigem(QString::fromLatin1(c.Sincronia));
    Esperas.clear();
    QString chave;
    const int n = Nota(&chave);
    const TResultadoEnvio r = Envia(n);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Situacao, QString::fromLatin1(c.Situacao));
    EXPECT_EQ(r.Status, QString::fromLatin1(c.Status)) << r.Descricao.toStdString();
    // No XML is returned for a note that was not authorised, and below no "-nfe.xml" file may
    // exist for its key either.
    EXPECT_TRUE(r.Xml.isEmpty());
    EXPECT_EQ(Coluna(n, QStringLiteral("NFE_SITUACAO")).toString(), QString::fromLatin1(c.Situacao));
    EXPECT_EQ(Coluna(n, QStringLiteral("INTEGRACAO_LIVRO_FISCAL")).toString(), QString::fromLatin1(c.Integra));
    EXPECT_FALSE(QFile::exists(QDir(Emitidas).filePath(chave + QStringLiteral("-nfe.xml"))));
    EXPECT_FALSE(con->SQLConnection->InTransaction());
  }
}

// The reply's key is compared with the key that was sent before anything is recorded or saved
// under it. This matters twice: a wrong key would tie the protocol to another note, and since the
// key forms part of a file name, it could also choose where the file goes.
TEST_F(EnvioNfeTest, AReplyNamingAnotherKeyIsRefusedAndNamesNoFile) {
  struct TCaso {
    const char* Nome;
    QString Chave;
  };
  QString outra;
  // Only the key is wanted here; the sample document that the call returns is dropped.
  NotaAmostra(++gNumero, &outra);
  // The first key is well formed but belongs to another note. The other two contain path
  // separators: joined to the folder of issued notes, "../../fora" would lead two levels up and
  // "sub/" into a subfolder.
  const TCaso casos[] = {{"another note's key", outra},
                         {"a key that climbs out of the folder", QStringLiteral("../../fora")},
                         {"a key with a folder", QStringLiteral("sub/") + outra}};
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.Nome);
    Sefaz->Normal();
    Sefaz->Controle(QStringLiteral("chaveResposta=") + c.Chave);
    QString chave;
    const int n = Nota(&chave);
    const TResultadoEnvio r = Envia(n);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Situacao, QStringLiteral("E")) << "the note's fate is unknown until it is queried";
    EXPECT_EQ(r.Chave, chave);
    EXPECT_TRUE(r.Descricao.contains(QStringLiteral("que não é a da NF-e enviada"))) << r.Descricao.toStdString();
    EXPECT_TRUE(r.Descricao.contains(chave));
    EXPECT_EQ(Coluna(n, QStringLiteral("NFE_CHAVE_ACESSO")).toString().trimmed(), chave);
    EXPECT_EQ(Coluna(n, QStringLiteral("NFE_SITUACAO")).toString(), QStringLiteral("E"));
    EXPECT_TRUE(Coluna(n, QStringLiteral("NFE_PROTOCOLO_EMISSAO")).toString().isEmpty());
    // No file at all: neither in the NF-e folder nor where the reply's name points.
    QStringList arquivos;
    // In the test's top folder only names ending in "-nfe.xml" count, since other files may be
    // there. In the folder of issued notes any file at all is a failure.
    for (const QFileInfo& f : QDir(pasta.path()).entryInfoList({QStringLiteral("*-nfe.xml")}, QDir::Files))
      arquivos << f.absoluteFilePath();
    for (const QFileInfo& f : QDir(Emitidas).entryInfoList(QDir::Files | QDir::NoDotAndDotDot))
      arquivos << f.absoluteFilePath();
    EXPECT_TRUE(arquivos.isEmpty()) << arquivos.join(u' ').toStdString();
    // The two listings do not descend into subfolders, nor do they look above the test folder. The
    // path built from the reply's key is therefore checked directly.
    EXPECT_FALSE(QFile::exists(QDir(Emitidas).filePath(c.Chave + QStringLiteral("-nfe.xml"))));
    EXPECT_FALSE(con->SQLConnection->InTransaction());

    SCOPED_TRACE("the next sending queries first and records the authorisation under the note's own key");
    // With normal replies restored, the same note is sent again. Situation "E" must not be a dead
    // end: the second sending has to settle it as "A" under the note's own key.
    Sefaz->Normal();
    const TResultadoEnvio de = Envia(n);
    EXPECT_TRUE(de.Ok) << de.Descricao.toStdString();
    EXPECT_EQ(de.Situacao, QStringLiteral("A"));
    EXPECT_EQ(de.Chave, chave);
    VerificaAutorizada(n, de);
    // The authorised file is removed so that the next case again starts with an empty folder;
    // otherwise its check for no files would fail.
    QFile::remove(QDir(Emitidas).filePath(chave + QStringLiteral("-nfe.xml")));
  }
}

// The document that was signed and sent must survive a lost answer. If the resend signed a new
// one, the stored XML could differ from the one the authority authorised, and the protocol would
// no longer match it.
TEST_F(EnvioNfeTest, TransportFailureKeepsTheSignedXmlAndResendInModeEKeepsIt) {
  Sefaz->Controle(QStringLiteral("derruba=NFeAutorizacao4"));
  QString chave;
  const int n = Nota(&chave);
  const TResultadoEnvio falha = Envia(n);
  ASSERT_EQ(falha.Situacao, QStringLiteral("E"));
  EXPECT_TRUE(falha.Descricao.contains(QStringLiteral(" - [")));
  // One wait of 3,000 ms before the query of the key, which answers 217: the note stays "E".
  EXPECT_EQ(Esperas, (QList<int>{3000}));
  // The signed document is copied now because the resend will replace the stored XML with the
  // processed one, which adds the protocol.
  const QByteArray assinado = XmlGravado(n);
  ASSERT_TRUE(assinado.contains("<X509Data>"));
  EXPECT_TRUE(Historico(n).last().contains(QStringLiteral("NF-e não pode ser enviada/consultada por problema técnico.")));

  // The note reached the authority after all (the answer was lost): resending in mode "E" finds
  // it authorised and keeps the very document that was signed and sent.
  Sefaz->Normal();
  // This sends the stored XML straight to the authority, bypassing the server class. Afterwards
  // the authority has authorised the note while the database still says "E", the same state as
  // when an answer is lost on the way back.
  TRecepcaoNFe direto;
  direto.PathCertificado = Sefaz->Certificado();
  direto.PasswordCertificado = Sefaz->Senha();
  direto.Ambiente = 2;
  direto.CodigoUF = 42;
  direto.Versao = QStringLiteral("4.00");
  direto.SetCnpj(kCnpj);
  direto.urlRecepcao = Sefaz->Url(QStringLiteral("NFeAutorizacao4"));
  direto.Sincronia = QStringLiteral("1");
  direto.Lote = n;
  direto.XmlNfe = QString::fromUtf8(assinado);
  ASSERT_TRUE(direto.Executa());
  ASSERT_EQ(direto.Status(), QStringLiteral("100"));

  const TResultadoEnvio r = Envia(n, QStringLiteral("E"));
  EXPECT_TRUE(r.Ok);
  EXPECT_EQ(r.Situacao, QStringLiteral("A"));
  const QByteArray proc = XmlGravado(n);
  // The comparison starts at the NFe element, because whatever precedes it, such as an XML
  // declaration, is not carried inside the processed document. From there on the signed text must
  // appear unchanged, byte for byte.
  const qsizetype ini = assinado.indexOf("<NFe");
  EXPECT_TRUE(proc.contains(assinado.mid(ini)));
  VerificaAutorizada(n, r);
}

// The counterpart of the previous test: here the failed sending never reached the authority, so
// the query in mode "E" finds nothing and the note must be sent, not left in "E".
TEST_F(EnvioNfeTest, ResendInModeEOfANoteUnknownToTheAuthoritySendsIt) {
  Sefaz->Controle(QStringLiteral("derruba=NFeAutorizacao4"));
  const int n = Nota();
  ASSERT_EQ(Envia(n).Situacao, QStringLiteral("E"));
  Sefaz->Normal();
  const TResultadoEnvio r = Envia(n, QStringLiteral("E"));
  EXPECT_TRUE(r.Ok) << r.Descricao.toStdString();
  EXPECT_EQ(r.Status, QStringLiteral("100"));
  VerificaAutorizada(n, r);
}

// ---- Contingency ----

TEST_F(EnvioNfeTest, ContingencyRegistersInDpecOrEpec) {
  // Servico is passed to Envia and selects the kind of contingency: one service registers a DPEC,
  // the other an EPEC event. What is recorded is nearly the same, and the differences are tested
  // through Nome further down.
  struct TCaso {
    const char* Nome;
    const char* Servico;
  };
  for (const TCaso& c : {TCaso{"DPEC", "SCERecepcaoRFB"}, TCaso{"EPEC", "NFeRecepcaoEvento4"}}) {
    SCOPED_TRACE(c.Nome);
    // The web service's automatic DPEC is on and the web service was switched off: the note
    // goes to contingency although the status service answers 107.
    db->Exec(QStringLiteral("update GER_REVENDA set ATIVA_DPEC_AUTOMATICO = 'S'"));
    db->Exec(QStringLiteral("update GER_NFE_WEBSERVICE set ATIVO = 'N'"));
    QString chave, chaveDpec;
    // The sample note has two keys, a normal one and one for contingency. A note sent in
    // contingency must be returned and stored under the second.
    const int n = Nota(&chave, &chaveDpec);
    const TResultadoEnvio r = Envia(n, QStringLiteral("P"), QString::fromLatin1(c.Servico));
    // Ok stays false even though the registration worked with 124: being registered in contingency
    // is not yet an authorisation.
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Situacao, QStringLiteral("C"));
    EXPECT_EQ(r.Status, QStringLiteral("124")) << r.Descricao.toStdString();
    EXPECT_EQ(r.Chave, chaveDpec);
    EXPECT_EQ(Coluna(n, QStringLiteral("NFE_SITUACAO")).toString(), QStringLiteral("C"));
    EXPECT_EQ(Coluna(n, QStringLiteral("NFE_FORMA_ENVIO")).toString(), QStringLiteral("D"));
    EXPECT_EQ(Coluna(n, QStringLiteral("NFE_CHAVE_ACESSO")).toString(), chaveDpec);
    const QString registro = Coluna(n, QStringLiteral("DPEC_NRO_REGISTRO")).toString();
    EXPECT_FALSE(registro.isEmpty());
    EXPECT_FALSE(Coluna(n, QStringLiteral("DPEC_DTHR_REGISTRO")).isNull());
    const QByteArray xml = XmlGravado(n);
    EXPECT_TRUE(xml.contains(registro.toUtf8())) << xml.left(300).toStdString();
    // The stored XML carries the marker @REG_DPEC@ until the registration number is known. The
    // number must have taken its place, both in the database and in the returned XML.
    EXPECT_FALSE(xml.contains("@REG_DPEC@"));
    EXPECT_EQ(xml, r.Xml);
    const QString resposta = Coluna(n, QStringLiteral("XML_NFE_DPEC"), QStringLiteral("FAT_MOVIMENTO_NFE")).toString();
    EXPECT_TRUE(resposta.contains(QString::fromLatin1(c.Nome) == u"DPEC" ? QStringLiteral("retDPEC")
                                                                        : QStringLiteral("retEnvEvento")));
    // Comparing two truth values checks both directions at once: the event file must exist for
    // EPEC and must not exist for DPEC.
    EXPECT_EQ(QFile::exists(QDir(Emitidas).filePath(chaveDpec + QStringLiteral("01-eve.xml"))),
              QString::fromLatin1(c.Nome) == u"EPEC");
    EXPECT_TRUE(Historico(n).last().contains(QStringLiteral("NF-e foi enviada em contingência DPEC.")));

    // Sent again: the note is not registered a second time.
    const TResultadoEnvio outra = Envia(n, QStringLiteral("C"), QString::fromLatin1(c.Servico));
    EXPECT_EQ(outra.Status, QStringLiteral("99"));
    EXPECT_EQ(outra.Descricao, QStringLiteral("NF-e Já enviada em DPEC"));
    EXPECT_EQ(outra.Situacao, QStringLiteral("C"));
  }
}

TEST_F(EnvioNfeTest, ServiceDownSwitchesOnAutomaticDpecAndTellsTheUsers) {
  db->Exec(QStringLiteral("update GER_REVENDA set ATIVA_DPEC_AUTOMATICO = 'S'"));
  // Three users separate who is told. User 3 has the menu entry, user 4 is in the same group
  // without it, and user 1 has the menu entry as well as group 0. Two messages are expected in
  // all, none of them for user 4, so belonging to group 0 and also holding the menu does not give
  // user 1 a second message.
  db->Exec(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN, GRUPO) values (1, 'ADM', 0)"));
  db->Exec(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN, GRUPO) values (3, 'FISCAL', 5)"));
  db->Exec(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN, GRUPO) values (4, 'OUTRO', 5)"));
  db->Exec(QStringLiteral("insert into GER_USUARIO_MENU (USUARIO, MENU, EMPRESA, REVENDA) values (3, 15195, 1, 2)"));
  db->Exec(QStringLiteral("insert into GER_USUARIO_MENU (USUARIO, MENU, EMPRESA, REVENDA) values (1, 15195, 1, 2)"));
  Sefaz->Controle(QStringLiteral("derruba=NFeStatusServico4"));
  const int n = Nota();
  const TResultadoEnvio r = Envia(n);
  EXPECT_EQ(r.Situacao, QStringLiteral("C")) << r.Descricao.toStdString();
  // The failed status check must also switch the web service off in its table, the same state that
  // the previous test sets by hand.
  EXPECT_EQ(db->Scalar(QStringLiteral("select ATIVO from GER_NFE_WEBSERVICE where WS_UF = 'SC'")).toString(),
            QStringLiteral("N"));
  EXPECT_EQ(db->Count(QStringLiteral("GER_MENSAGEM"), QStringLiteral("ASSUNTO = 'Ativação de DPEC' and SITUACAO = 'N'")), 2);
  EXPECT_EQ(db->Count(QStringLiteral("GER_MENSAGEM"), QStringLiteral("USUARIO_DESTINO = 4")), 0);
  const QString texto = db->Scalar(QStringLiteral("select first 1 MENSAGEM from GER_MENSAGEM")).toString();
  EXPECT_TRUE(texto.startsWith(QStringLiteral("O WebService: [SC] entrou em DPEC automatico às ["))) << texto.toStdString();
}

TEST_F(EnvioNfeTest, ServiceDownSendsThroughTheVirtualContingencyAuthority) {
  apl->SetTipoContingenciaNFe(QStringLiteral("S"));
  apl->SetVersaoNfeSVC(QStringLiteral("4.00"));
  apl->SetSincroniaNfeSVC(QStringLiteral("1"));
  // The four SVC addresses use the same service names as the normal ones, with true as the second
  // argument to select the contingency side of the test server. That lets one side fail while the
  // other answers.
  apl->SetWsNfeStatusServicoSVC(Sefaz->Url(QStringLiteral("NFeStatusServico4"), true));
  apl->SetWsNfeRecepcaoSVC(Sefaz->Url(QStringLiteral("NFeAutorizacao4"), true));
  apl->SetWsNfeRetRecepcaoSVC(Sefaz->Url(QStringLiteral("NFeRetAutorizacao4"), true));
  apl->SetWsNfeConsultaProtocoloSVC(Sefaz->Url(QStringLiteral("NFeConsultaProtocolo4"), true));
  // Only the normal side's status service drops here. The contingency side still answers, so the
  // note ends as authorised and not as "E".
  Sefaz->Controle(QStringLiteral("derruba=NFeStatusServico4"));
  QString chaveDpec;
  const int n = Nota(nullptr, &chaveDpec);
  const TResultadoEnvio r = Envia(n);
  EXPECT_TRUE(r.Ok) << r.Descricao.toStdString();
  EXPECT_EQ(r.Situacao, QStringLiteral("A"));
  // Sending through the contingency authority uses the contingency key, so the result and the
  // stored row must both carry it. The signature is checked afterwards because it has to cover the
  // document with that key.
  EXPECT_EQ(r.Chave, chaveDpec);
  EXPECT_EQ(Coluna(n, QStringLiteral("NFE_CHAVE_ACESSO")).toString(), chaveDpec);
  QString saida;
  EXPECT_TRUE(VerificaAssinatura(XmlGravado(n), &saida)) << saida.toStdString();

  // Both authorities down: the note stays "E".
  Sefaz->Normal();
  // Two settings on separate lines take both sides out of service, leaving no route for the note.
  Sefaz->Controle(QStringLiteral("modo=fora\nsvc=fora"));
  const int outra = Nota();
  const TResultadoEnvio e = Envia(outra);
  EXPECT_FALSE(e.Ok);
  EXPECT_EQ(e.Situacao, QStringLiteral("E"));
  const QStringList h = Historico(outra);
  EXPECT_TRUE(h.last().contains(QStringLiteral("Sefaz de Origem e Sefaz Virtual de Contingência"))) << h.last().toStdString();
}

// No local middleware is started in this test, unlike the ones below. The note is model 65 and
// NFC-e use is on, so it takes the middleware route, fails there, and must be recorded as "E" with
// a status beginning with 9.
TEST_F(EnvioNfeTest, MiddlewareNoteThatCannotBeSentIsRecordedE) {
  apl->SetUsaNFCe(true);
  const int n = Nota();
  db->Exec(QStringLiteral("update FAT_MOVIMENTO_CAPA set COD_MODELO_NF_USOFISCAL = '65' where NUMERO_NOTA_FISCAL = ?"),
           {n});
  const TResultadoEnvio r = Envia(n);
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.Situacao, QStringLiteral("E"));
  EXPECT_TRUE(r.Status.startsWith(u'9')) << r.Status.toStdString();
  EXPECT_TRUE(Historico(n).last().contains(
      QStringLiteral("NFC-e com retorno do Quarn NORVEL-e Client. Saída por Erro de envio!")));
}

TEST_F(EnvioNfeTest, AnNfceIsAuthorisedAtTheMiddlewareWithItsDanfe) {
  TNorvelLocalTeste norvel;
  apl->SetUsaNFCe(true);
  apl->SetUrlNorvelClient(norvel.Base());
  // The note as an NFC-e: model 65 in its key and its document.
  QString chave;
  const int n = Nota(&chave);
  // MudaModelo returns the note's new key. The result and the file name are checked against that
  // one, not against the key from Nota.
  const QString nfce = MudaModelo(n, chave, QStringLiteral("65"));
  const TResultadoEnvio r = Envia(n);
  EXPECT_TRUE(r.Ok) << r.Descricao.toStdString();
  EXPECT_EQ(r.Status, QStringLiteral("06000")) << r.Descricao.toStdString();
  EXPECT_EQ(r.Situacao, QStringLiteral("A"));
  EXPECT_EQ(r.Chave, nfce);
  EXPECT_TRUE(r.Xml.startsWith("<nfeProc")) << r.Xml.left(200).toStdString();
  EXPECT_EQ(Coluna(n, QStringLiteral("NFE_SITUACAO")).toString(), QStringLiteral("A"));
  EXPECT_FALSE(Coluna(n, QStringLiteral("NFCE_DANFE"), QStringLiteral("FAT_MOVIMENTO_NFE")).toString().isEmpty());
  EXPECT_TRUE(QFile::exists(QDir(Emitidas).filePath(nfce + QStringLiteral("-nfe.xml"))));
  // Queried first (unknown there), then sent once: nothing went to the tax authority.
  const QJsonArray pedidos = norvel.Pedidos();
  // The size is asserted first because the next lines index the array.
  ASSERT_EQ(pedidos.size(), 2);
  EXPECT_EQ(pedidos[0].toObject().value("Rota").toString(), QStringLiteral("/NFe/Consulta"));
  EXPECT_EQ(pedidos[1].toObject().value("Rota").toString(), QStringLiteral("/NFe/Autoriza"));

  SCOPED_TRACE("sent again (stored as 06000, not 100), the middleware's answer to the query decides");
  const TResultadoEnvio again = Envia(n);
  EXPECT_TRUE(again.Ok);
  EXPECT_EQ(again.Situacao, QStringLiteral("A"));
  const QJsonArray depois = norvel.Pedidos();
  // Had the note been sent again after the query, there would be four requests here instead of
  // three.
  ASSERT_EQ(depois.size(), 3);
  EXPECT_EQ(depois[2].toObject().value("Rota").toString(), QStringLiteral("/NFe/Consulta")) << "queried, not sent";
}

TEST_F(EnvioNfeTest, ASatCouponPaidOnThePosGetsTheMiddlewaresPaymentAnswers) {
  TNorvelLocalTeste norvel;
  apl->SetUsaNFCe(true);
  apl->SetSistemaSAT(1);
  apl->SetUrlNorvelClient(norvel.Base());
  // The card payment started on the POS first, its identifier on the sale's payment line.
  TIniciaVendaNorvelSat venda;
  // The sale is opened first because its two identifiers are needed below: both go on the payment
  // line, and IdReferenciaClient also goes into the payment text.
  venda.UrlServico = norvel.Base();
  venda.ChaveRequisicao = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
  venda.SerialPos = QStringLiteral("POS-1");
  venda.ValorTotalVenda = 50;
  ASSERT_TRUE(venda.Executa()) << venda.XmlRetorno().toStdString();
  QString chave;
  const int n = Nota(&chave);
  MudaModelo(n, chave, QStringLiteral("59"));
  // Operation 88 is the link between the note and its payment line. The insert below uses the same
  // number, and the middleware's answer must find its way back to that line through it.
  db->Exec(QStringLiteral("update FAT_MOVIMENTO_CAPA set FATOPERACAO = 88 where NUMERO_NOTA_FISCAL = ?"), {n});
  db->Exec(QStringLiteral("insert into FAT_OPERACAO_CONDICAO (EMPRESA, REVENDA, OPERACAO, CONDICAO, CONTADOR, "
                          "ID_REFERENCIA_CLIENT_SAT, ID_PAGAMENTO_SEFAZ_SAT) values (1, 2, 88, 1, 1, ?, ?)"),
           {venda.IdReferenciaClient, venda.IdPagamento.toInt()});
  // The payment text has a comma at each end. Only those may be removed: the comma inside "50,00"
  // is part of the amount and must reach the middleware.
  const TResultadoEnvio r = Envia(n, QStringLiteral("P"), QStringLiteral("SCERecepcaoRFB"),
                                  QStringLiteral(",03;50,00;") + venda.IdReferenciaClient + QStringLiteral(","));
  EXPECT_TRUE(r.Ok) << r.Descricao.toStdString();
  EXPECT_EQ(r.Situacao, QStringLiteral("A"));
  EXPECT_FALSE(Coluna(n, QStringLiteral("NUMERO_CFE_SAT")).toString().isEmpty()) << "the coupon's number";
  // The sending must be the last request, since the sale opened above also went to the same
  // middleware.
  const QJsonObject pedido = norvel.Pedidos().last().toObject().value("Corpo").toObject();
  EXPECT_EQ(pedido.value("TipoServico").toString(), QStringLiteral("SS"));
  EXPECT_EQ(pedido.value("PagamentosPOS").toString(), QStringLiteral("03;50,00;") + venda.IdReferenciaClient)
      << "the payment text without its outer commas";
  EXPECT_FALSE(
      db->Scalar(QStringLiteral("select ID_FILA_SEFAZ_SAT from FAT_OPERACAO_CONDICAO where OPERACAO = 88")).isNull())
      << "the middleware's queue id on the payment line";
}

TEST_F(EnvioNfeTest, AnNfceInContingencyAtTheMiddlewareIsRecordedC) {
  TNorvelLocalTeste norvel;
  norvel.Controle(QStringLiteral("autoriza=MC015"));
  apl->SetUsaNFCe(true);
  apl->SetUrlNorvelClient(norvel.Base());
  const int n = Nota();
  db->Exec(QStringLiteral("update FAT_MOVIMENTO_CAPA set COD_MODELO_NF_USOFISCAL = '65' where NUMERO_NOTA_FISCAL = ?"),
           {n});
  const TResultadoEnvio r = Envia(n);
  // Unlike the DPEC and EPEC contingency above, an NFC-e that the middleware took in contingency
  // counts as Ok, while the situation is still "C". The description begins with the middleware's
  // own code in brackets.
  EXPECT_TRUE(r.Ok) << r.Descricao.toStdString();
  EXPECT_EQ(r.Status, QStringLiteral("124"));
  EXPECT_EQ(r.Situacao, QStringLiteral("C"));
  EXPECT_TRUE(r.Descricao.startsWith(QStringLiteral("[MC015] "))) << r.Descricao.toStdString();
}

// ---- After the record ----

TEST_F(EnvioNfeTest, TheDanfeOfARentalNoteIsRenderedAfterTheRecordAndBestEffort) {
  // The session's general functions, with the NF-e services the shell connects to them (the
  // DANFE's print context gives the logo).
  TdmFuncoesGerais funcoes;
  LigaNFeAsFuncoesGerais(funcoes);
  db->Exec(QStringLiteral("update GER_REVENDA set INTEGRACAO_MOVIDA = 'S'"));
  // The contract row is what makes this a rental note; together with the setting above it leads to
  // the DANFE being produced and stored.
  db->Exec(QStringLiteral("insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, MOVIDA_CONTRATO) values "
                          "(1, 2, 5, 'CT-1')"));
  const int n = Nota();
  const TResultadoEnvio r = Envia(n);
  ASSERT_TRUE(r.Ok);
  EXPECT_FALSE(Coluna(n, QStringLiteral("NFCE_DANFE"), QStringLiteral("FAT_MOVIMENTO_NFE")).toString().isEmpty());

  // Without a DANFE module the note is still recorded, and the failure reported.
  apl->SetModuloDanfe(QStringLiteral("ModuloDanfeInexistente"));
  // Cleared so that first() below is a message from the second sending and not one left from the
  // first.
  Callback.Mensagens.clear();
  const int outra = Nota();
  const TResultadoEnvio s = Envia(outra);
  EXPECT_TRUE(s.Ok);
  EXPECT_EQ(Coluna(outra, QStringLiteral("NFE_SITUACAO")).toString(), QStringLiteral("A"));
  // The column stays null, showing that the failed rendering wrote nothing, while the note itself
  // is already recorded as "A".
  EXPECT_TRUE(Coluna(outra, QStringLiteral("NFCE_DANFE"), QStringLiteral("FAT_MOVIMENTO_NFE")).isNull());
  ASSERT_FALSE(Callback.Mensagens.isEmpty());
  EXPECT_TRUE(Callback.Mensagens.first().contains(QStringLiteral("DANFE"))) << Callback.Mensagens.first().toStdString();
}

TEST_F(EnvioNfeTest, AFileThatCannotBeSavedIsReportedApartAndTheRecordStays) {
  // The folder of the issued notes is a file: nothing can be written there.
  QFile bloqueio(Emitidas);
  // Opening for writing creates an empty file at the folder's path, so no folder of that name can
  // be made and no file can be placed under it.
  ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
  bloqueio.close();
  const int n = Nota();
  const TResultadoEnvio r = Envia(n);
  // By the time the file is saved the authorisation is already recorded, so a failed save may only
  // produce a warning. Turning it into an error would make an authorised note look unsent.
  EXPECT_TRUE(r.Ok);
  EXPECT_EQ(r.Situacao, QStringLiteral("A"));
  EXPECT_EQ(Coluna(n, QStringLiteral("NFE_SITUACAO")).toString(), QStringLiteral("A"));
  ASSERT_FALSE(Callback.Mensagens.isEmpty());
  EXPECT_TRUE(Callback.Mensagens.last().startsWith(QStringLiteral("mtWarning#$#A NF-e ")));
  EXPECT_TRUE(Callback.Mensagens.last().contains(QStringLiteral("-nfe.xml")));
}

TEST_F(EnvioNfeTest, ALaterDatabaseErrorStillCommitsWhatWasRecorded) {
  // The DF-e flag cannot be written: the authorised note is kept and the error reported apart;
  // for a denied note the error reaches the caller, with the denial committed.
  db->Exec(QStringLiteral("update GER_REVENDA set ATIVO_BRIVO = 'S'"));
  // The trigger refuses only an update that sets TIPO_PROCESSO_BRIVO to 'E'. The earlier updates
  // that record the authority's answer pass, so the error strikes after the note's situation has
  // been written.
  db->Exec(QStringLiteral("create exception E_BRIVO_TESTE 'marca recusada'"));
  db->Exec(QStringLiteral("create trigger T_BRIVO_TESTE for FAT_MOVIMENTO_CAPA before update as begin if "
                          "(new.TIPO_PROCESSO_BRIVO = 'E') then exception E_BRIVO_TESTE; end"));
  const int autorizada = Nota();
  const TResultadoEnvio r = Envia(autorizada);
  EXPECT_TRUE(r.Ok);
  EXPECT_EQ(Coluna(autorizada, QStringLiteral("NFE_SITUACAO")).toString(), QStringLiteral("A"));
  ASSERT_FALSE(Callback.Mensagens.isEmpty());
  EXPECT_TRUE(Callback.Mensagens.last().contains(QStringLiteral("marca recusada")));

  Sefaz->Controle(QStringLiteral("modo=denega"));
  const int negada = Nota();
  // For a denied note the exception leaves Envia, so the checks that follow matter most: no
  // transaction may stay open, and the denial with its 110 must be visible from the other
  // connection.
  EXPECT_ANY_THROW(Envia(negada));
  EXPECT_FALSE(con->SQLConnection->InTransaction());
  EXPECT_EQ(Coluna(negada, QStringLiteral("NFE_SITUACAO")).toString(), QStringLiteral("D"));
  EXPECT_EQ(Coluna(negada, QStringLiteral("CSTAT")).toInt(), 110);
}

// ---- Recording rules ----

TEST_F(EnvioNfeTest, RecordingRules) {
  const int n = Nota();
  // The recording methods are called directly here, without a sending to prepare them. The request
  // is therefore cleared and filled by hand, as it tells them which note's rows to change.
  srv->Requisicao = TRequisicaoEnvioNfe{};
  srv->Requisicao.Empresa = 1;
  srv->Requisicao.Revenda = 2;
  srv->Requisicao.NroNota = n;
  srv->Requisicao.Serie = QStringLiteral("1");
  srv->Requisicao.TipoTransacao = QStringLiteral("P21");
  const QByteArray antes = XmlGravado(n);
  // "M0020" is not a number of at least 1: CSTAT stays; the reason is cut at 255 characters; an
  // empty XML leaves the XML row alone.
  srv->AtualizaMovimentoNfe(QString(), QString(), QString(), QStringLiteral("E"), QStringLiteral("M0020"),
                            QString(300, u'x'), QString(), 0, 9, QByteArray(), QString(), QByteArray(), QString(),
                            QString(), QString(), QString());
  EXPECT_TRUE(Coluna(n, QStringLiteral("CSTAT")).isNull());
  // 300 characters were passed as the reason and 255 must be stored, so a long reason is shortened
  // rather than making the update fail.
  EXPECT_EQ(Coluna(n, QStringLiteral("NFE_XMOTIVO")).toString().size(), 255);
  EXPECT_EQ(Coluna(n, QStringLiteral("NFE_COD_MUMERICO")).toInt(), 9);
  EXPECT_EQ(Coluna(n, QStringLiteral("INTEGRA_SPED_PIS_COFINS")).toString(), QStringLiteral("N"));
  EXPECT_EQ(XmlGravado(n), antes);

  // A reply that is already an nfeProc is the processed XML as it is.
  const QByteArray proc = "<nfeProc><NFe/><protNFe/></protNFe></nfeProc>";
  QByteArray saida;
  srv->MontaNfeProcComAssinatura(antes, proc, saida);
  EXPECT_EQ(saida, proc);

  // A voiding of a number already recorded inserts no second row.
  for (int i = 0; i < 2; ++i)
    srv->RegistraInutilizacao(QStringLiteral("INUTILIZACÃO RETORNO NORVEL"), QStringLiteral("102"),
                              QStringLiteral("Inutilizado"), QStringLiteral("65"), QStringLiteral("142000000000001"));
  // Both calls voided the same number, yet one row is expected. A repeated answer from the
  // middleware must therefore do no harm.
  EXPECT_EQ(db->Count(QStringLiteral("FAT_INUTILIZA_NUMEROS_NFE"), QStringLiteral("NRO_INICIAL = ?"), {n}), 1);
  EXPECT_EQ(Coluna(n, QStringLiteral("NFE_PROTOCOLO_CANCEL")).toString(), QStringLiteral("142000000000001"));

  // The SAT payment identifiers of the note's operation.
  db->Exec(QStringLiteral("update FAT_MOVIMENTO_CAPA set FATOPERACAO = 77 where NUMERO_NOTA_FISCAL = ?"), {n});
  db->Exec(QStringLiteral("insert into FAT_OPERACAO_CONDICAO (EMPRESA, REVENDA, OPERACAO, CONDICAO, CONTADOR, "
                          "ID_PAGAMENTO_SEFAZ_SAT) values (1, 2, 77, 1, 1, 555)"));
  db->Exec(QStringLiteral("insert into FAT_OPERACAO_CONDICAO (EMPRESA, REVENDA, OPERACAO, CONDICAO, CONTADOR, "
                          "ID_PAGAMENTO_SEFAZ_SAT) values (1, 2, 77, 2, 1, 556)"));
  // The reply names payment 555 alone. Its line gets queue 12 and return 34, the latter sent as
  // JSON text but stored as a number. The line with payment 556 belongs to the same operation and
  // must stay untouched.
  srv->AtualizaPagamentosSat(QStringLiteral(
      "{\"cStat\":\"06000\",\"RetornoIntegradorList\":[{\"IdPagamento\":555,\"IdFila\":12,\"Retorno\":\"34\"}]}"));
  EXPECT_EQ(db->Scalar(QStringLiteral("select ID_FILA_SEFAZ_SAT from FAT_OPERACAO_CONDICAO where CONDICAO = 1")).toInt(), 12);
  EXPECT_EQ(db->Scalar(QStringLiteral("select ID_RETORNO_SEFAZ_SAT from FAT_OPERACAO_CONDICAO where CONDICAO = 1")).toInt(),
            34);
  EXPECT_TRUE(db->Scalar(QStringLiteral("select ID_FILA_SEFAZ_SAT from FAT_OPERACAO_CONDICAO where CONDICAO = 2")).isNull());

  // The DF-e log is moved aside once it passes 500,000 bytes.
  const QString log = ArquivoLogBrivoNfe();
  // Each "a" takes one byte, so this single call passes the limit. The log must be gone right
  // after it, which means the size is tested after writing and not only before the next entry.
  srv->GravaLogBrivo(QString(500001, u'a'));
  EXPECT_FALSE(QFile::exists(log));
  // Exactly one file matches, the one moved aside, so the old content is kept under another name.
  // The next entry then starts a new log, which is why its size stays below 100 bytes.
  EXPECT_EQ(QDir(pasta.path()).entryList({QStringLiteral("Log*.txt")}).size(), 1);
  srv->GravaLogBrivo(QStringLiteral("linha"));
  EXPECT_LT(QFileInfo(log).size(), 100);
}

TEST(EnvioNfeStatusTest, KnownStatuses) {
  // The two lists fix the border of what counts as a known status. 9101 is in and 9100, the code
  // of a failed sending in the table above, is out. 539, the rejection code used there, is out
  // too, as are empty text and numbers such as 0 and 10.
  for (const char* s : {"100", "103", "104", "105", "107", "110", "124", "150", "217", "9101"})
    EXPECT_TRUE(StatusConhecidoEnvioNfe(QString::fromLatin1(s))) << s;
  for (const char* s : {"", "0", "10", "204", "539", "9100"})
    EXPECT_FALSE(StatusConhecidoEnvioNfe(QString::fromLatin1(s))) << s;
}

}  // namespace nfe_envio_test
