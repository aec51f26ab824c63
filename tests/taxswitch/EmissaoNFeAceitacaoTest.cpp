// The definitive run of a dealership that prints its adjustment invoice, end to end through the
// program's own modules: the work form, the parts run, the accounting posting, the NF-e
// generation through the NF-e database library, the transmission to the local tax authority,
// the recording, the "<key>-nfe.xml" file, the DANFE and the e-mail to a local SMTP server. Every
// outcome the authority can give shows its message and keeps what it must.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <cstdlib>

#include "core/dmConexao.h"
#include "db/DbCreate.h"
#include "general/dmGeralServer.h"
#include "taxswitch/ServicosNFeAjusteQuarn.h"
#include "tests/taxswitch/EmissaoNFeAceitacao.h"

namespace emissao_nfe_aceitacao_test {

const QString kConcluido = QStringLiteral("Processo Concluído!");

// The attachments of a received message: "name type" per line; each saved into Pasta.
QStringList Anexos(const QString& Eml, const QString& Pasta) {
  QProcess p;
  p.start(PythonServidorSMTP(),
          {QStringLiteral("-c"),
           QStringLiteral("import sys, email, email.policy, pathlib\n"
                          "m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)\n"
                          "for a in m.iter_attachments():\n"
                          "  c = a.get_content()\n"
                          "  pathlib.Path(sys.argv[2], a.get_filename()).write_bytes(c if isinstance(c, bytes) else "
                          "c.encode())\n"
                          "  print(a.get_filename(), a.get_content_type())\n"),
           Eml, Pasta});
  p.waitForFinished(20000);
  return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

class EmissaoNFeAceitacaoTest : public EmissaoNFeAceitacaoTeste {
 protected:
  // Everything an authorised invoice leaves: the record, the file, the DANFE printed to PDF,
  // the posting, and (Email >= 1) the message number Email with the XML and the PDF.
  void VerificaAutorizada(const TNotaEmitida& n, int Email) {
    SCOPED_TRACE(n.Numero);
    EXPECT_EQ(n.Situacao, "A");
    EXPECT_EQ(n.Cstat, 100);
    EXPECT_FALSE(n.Protocolo.isEmpty());
    EXPECT_EQ(n.Serie, "3");
    ASSERT_EQ(n.Chave.size(), 44) << n.Chave.toStdString();
    EXPECT_EQ(n.Chave.mid(25, 9).toInt(), n.Numero);
    EXPECT_TRUE(n.Xml.startsWith("<?xml") || n.Xml.startsWith("<nfeProc")) << n.Xml.left(80).toStdString();
    EXPECT_TRUE(n.Xml.contains("<nProt>" + n.Protocolo.toUtf8() + "</nProt>"));
    // The file of the authorised note holds the stored bytes; schema and signature hold.
    const QString arquivo = QDir(PastaNfe()).filePath(n.Chave + QStringLiteral("-nfe.xml"));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo.toStdString();
    EXPECT_EQ(f.readAll(), n.Xml);
    f.close();
    VerificaXml(arquivo);
    // Posted to accounting in its own invoice's transaction.
    EXPECT_GT(db->Count(QStringLiteral("CTB_LANCAMENTO_INTEGRACAO"), QStringLiteral("NUMERO_NOTA_FISCAL = ?"),
                        {n.Numero}),
              0);
    // The DANFE printed (no printer: to a PDF file): key, total, every line, the barcode.
    const QString pdf = QDir(PastaDanfe()).filePath(n.Chave + QStringLiteral("-nfe.pdf"));
    ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
    VerificaDanfe(pdf, n);
    if (Email < 1) return;
    const QString eml = pasta.filePath(QStringLiteral("smtp/%1.eml").arg(Email));
    const QString anexos = pasta.filePath(QStringLiteral("anexos%1").arg(Email));
    ASSERT_TRUE(QDir().mkpath(anexos));
    EXPECT_EQ(Anexos(eml, anexos), QStringList({n.Chave + QStringLiteral("-nfe.xml application/xml"),
                                                n.Chave + QStringLiteral("-nfe.pdf application/pdf")}));
    QFile x(QDir(anexos).filePath(n.Chave + QStringLiteral("-nfe.xml")));
    ASSERT_TRUE(x.open(QIODevice::ReadOnly));
    EXPECT_EQ(x.readAll(), n.Xml) << "the mailed XML is the stored one";
    // The mailed DANFE is the note's.
    const QString anexado = QDir(anexos).filePath(n.Chave + QStringLiteral("-nfe.pdf"));
    const QString texto = TextoPdf(anexado);
    EXPECT_TRUE(texto.contains(ChaveFormatada(n.Chave))) << anexado.toStdString();
    EXPECT_EQ(texto.count(QRegularExpression(QStringLiteral("PECA \\d+\\b"))), n.Linhas);
    const QStringList env = QString::fromUtf8(smtp->Arquivo(QStringLiteral("%1.env").arg(Email))).split(u'\n');
    EXPECT_EQ(env.value(1), "fiscal@revenda.com.br");
    EXPECT_EQ(env.value(env.size() - 2), "tls");
    EXPECT_EQ(env.last(), "usuario");
  }
  void VerificaDanfe(const QString& Pdf, const TNotaEmitida& n) {
    const QString texto = TextoPdf(Pdf);
    EXPECT_TRUE(texto.contains(ChaveFormatada(n.Chave))) << Pdf.toStdString();
    // The session's brand is not a "P" one: the DANFE's values go without thousands separator.
    EXPECT_TRUE(texto.contains(FormatFloat(QStringLiteral("0.00"), n.Total))) << n.Total;
    EXPECT_EQ(texto.count(QRegularExpression(QStringLiteral("PECA \\d+\\b"))), n.Linhas);
    EXPECT_EQ(CodigoBarrasPdf(Pdf), n.Chave);
  }
};

TEST_F(EmissaoNFeAceitacaoTest, ExecucaoDefinitivaImprimivelEmiteAutorizaGravaImprimeEEnvia) {
  auto f = AbreDefinitiva();
  const QStringList textos = Executa(*f);
  EXPECT_FALSE(f->Erro) << textos.join(" | ").toStdString();
  EXPECT_TRUE(textos.join(u'|').contains(kConcluido)) << textos.join(" | ").toStdString();
  EXPECT_FALSE(con->EmTransacao());
  const QList<TNotaEmitida> notas = Notas();
  ASSERT_EQ(notas.size(), 1);
  EXPECT_EQ(notas[0].Numero, primeiroNumero);
  EXPECT_EQ(notas[0].Linhas, 3);
  EXPECT_GT(notas[0].Total, 0);
  EXPECT_EQ(smtp->Mensagens(), 1);
  VerificaAutorizada(notas[0], 1);
  // The history of the note says it was authorised; the mail went to the dealership's addresses.
  EXPECT_GT(db->Count(QStringLiteral("FAT_MOVIMENTO_NFE_HISTORICO"), QStringLiteral("NUMERO_NOTA_FISCAL = ?"),
                      {notas[0].Numero}),
            0);
  EXPECT_EQ(db->Scalar(QStringLiteral("select OCORRENCIA_ENVIO from GER_LOG_ENVIO_XML")).toString(),
            "E-mail enviado.");
}

// A part whose NCM is not 8 digits would go out as "00000000", which the authority refuses: the
// run stops at the selection naming the part, and no invoice, NF-e or number is written.
TEST_F(EmissaoNFeAceitacaoTest, PecaComNCMForaDoPadraoRecusaAExecucaoSemGravarNota) {
  const int item = db->Scalar(QStringLiteral("select min(ITEM_ESTOQUE) from PEC_ITEM_ESTOQUE")).toInt();
  const QString pub =
      db->Scalar(QStringLiteral("select ITEM_ESTOQUE_PUB from PEC_ITEM_ESTOQUE where ITEM_ESTOQUE = ?"), {item})
          .toString()
          .trimmed();
  db->Exec(QStringLiteral("update PEC_ITEM_ESTOQUE set POSICAO_FISCAL = '8708999' where ITEM_ESTOQUE = ?"), {item});
  const int nfeAntes = db->Count(QStringLiteral("FAT_MOVIMENTO_NFE"));
  auto f = AbreDefinitiva();
  f->edtClassFiscais->setText(f->edtClassFiscais->text() + QStringLiteral(",8708999"));
  const QString textos = Executa(*f).join(u'|');
  EXPECT_TRUE(f->Erro);
  EXPECT_FALSE(textos.contains(kConcluido)) << textos.toStdString();
  EXPECT_TRUE(textos.contains(QStringLiteral("Peça %1 (%2): NCM \"8708999\" não tem 8 dígitos.").arg(item).arg(pub)))
      << textos.toStdString();
  EXPECT_FALSE(con->EmTransacao());
  EXPECT_TRUE(Notas().isEmpty());
  EXPECT_EQ(db->Count(QStringLiteral("FAT_MOVIMENTO_NFE")), nfeAntes);
  EXPECT_EQ(smtp->Mensagens(), 0);
}

class EmissaoNFeCorteTest : public EmissaoNFeAceitacaoTest {
 protected:
  int Pecas() const override { return 1981; }
};

TEST_F(EmissaoNFeCorteTest, MilNovecentasEOitentaEUmaPecasDaoTresNFeDe990990E1) {
  auto f = AbreDefinitiva();
  const QStringList textos = Executa(*f);
  EXPECT_FALSE(f->Erro) << textos.join(" | ").toStdString();
  EXPECT_TRUE(textos.join(u'|').contains(kConcluido)) << textos.join(" | ").toStdString();
  const QList<TNotaEmitida> notas = Notas();
  ASSERT_EQ(notas.size(), 3);
  EXPECT_EQ(notas[0].Linhas, 990);
  EXPECT_EQ(notas[1].Linhas, 990);
  EXPECT_EQ(notas[2].Linhas, 1);
  EXPECT_EQ(smtp->Mensagens(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(notas[i].Numero, primeiroNumero + i);
    VerificaAutorizada(notas[i], i + 1);
  }
  // Every part's stock was revalued once, by the invoice that carries its line.
  EXPECT_EQ(db->Count(QStringLiteral("FAT_MOVIMENTO_ITEM"), QStringLiteral("TIPO_TRANSACAO = 'A90'")), 1981);
}

}  // namespace emissao_nfe_aceitacao_test

namespace emissao_nfe_aceitacao_test {

// ---- The outcomes of the transmission, each as the local authority plays it ----

struct TCasoRamo {
  const char* Nome;
  const char* Controle;  // lines for sefazlocal's control
  bool Sincrono;
  const char* Preparo;   // SQL run on the dealership before the run (%1: the authority's base address)
  const char* Situacao;  // the recorded situation
  int Cstat;
  bool Danfe;          // the DANFE is printed
  int Emails;          // messages mailed
  const char* Mensagem;  // start of the message shown (%1 number, %2 series); "" none
};

const TCasoRamo kRamos[] = {
    {"AutorizadaCom150", "autoriza=150", true, "", "A", 150, true, 0, ""},
    {"EpecRespondeu136",
     "", true,
     "UPDATE GER_REVENDA SET ATIVA_DPEC_AUTOMATICO = 'S', WS_RECEPCAO_DPEC_HOM = '%1/ws/NFeRecepcaoEvento4'; "
     "UPDATE GER_NFE_WEBSERVICE SET ATIVO = 'N'",
     "C", 124, true, 0, "NF-e emitida em contingência DPEC e será transmitida posteriormente automaticamente."},
    {"DpecRespondeu124",
     "", true,
     "UPDATE GER_REVENDA SET ATIVA_DPEC_AUTOMATICO = 'S', WS_RECEPCAO_DPEC_HOM = '%1/ws/SCERecepcaoRFB'; "
     "UPDATE GER_NFE_WEBSERVICE SET ATIVO = 'N'",
     "C", 124, true, 0, "NF-e emitida em contingência DPEC e será transmitida posteriormente automaticamente."},
    {"FalhaDeTransporte", "derruba=NFeAutorizacao4", true, "", "E", -1, false, 0,
     "NF-e [%1]-[%2] não foi transmitida para a SEFAZ por problemas técnicos no envio.\r\nSerá transmitida "
     "automaticamente, caso o Gerenciador de NF-e estiver ativo.\r\nSomente poderá ser impresso o DANFE após o envio "
     "e autorização."},
    {"Rejeitada", "modo=rejeita\nalvo=sincrono", true, "", "V", 539, false, 0,
     "NF-e com problema de validação nos dados: [539]-["},
    {"DenegadaNoReciboAssincrono", "modo=denega\nalvo=recibo", false, "", "D", 110, false, 0,
     "NF-e com problema de validação na SEFAZ: [110]-["},
};

class EmissaoNFeRamoTest : public EmissaoNFeAceitacaoTest, public ::testing::WithParamInterface<TCasoRamo> {
 protected:
  int Pecas() const override { return 2; }
  bool Sincrono() const override { return GetParam().Sincrono; }
};

TEST_P(EmissaoNFeRamoTest, CadaRetornoMostraSuaMensagemEMantemANotaComitada) {
  const TCasoRamo& c = GetParam();
  const QString base = QStringLiteral("https://127.0.0.1:%1").arg(Sefaz().Porta());
  for (const QString& sql : QString::fromUtf8(c.Preparo).split(u';', Qt::SkipEmptyParts))
    db->Exec(QString(sql).replace(QStringLiteral("%1"), base));
  if (*c.Controle) Sefaz().Controle(QString::fromUtf8(c.Controle));
  auto f = AbreDefinitiva();
  const QStringList textos = Executa(*f);
  Sefaz().Normal();
  const QList<TNotaEmitida> notas = Notas();
  ASSERT_EQ(notas.size(), 1) << textos.join(" | ").toStdString();
  const TNotaEmitida& n = notas[0];
  // The invoice is committed whatever the authority said, and what it said is recorded.
  EXPECT_EQ(n.Linhas, 2);
  EXPECT_EQ(n.Situacao, c.Situacao) << textos.join(" | ").toStdString();
  if (c.Cstat >= 0) {
    EXPECT_EQ(n.Cstat, c.Cstat);
  }
  EXPECT_FALSE(con->EmTransacao());
  EXPECT_TRUE(textos.join(u'|').contains(kConcluido)) << textos.join(" | ").toStdString();
  const QString pdf = QDir(PastaDanfe()).filePath(n.Chave + QStringLiteral("-nfe.pdf"));
  EXPECT_EQ(QFile::exists(pdf), c.Danfe) << pdf.toStdString();
  if (c.Danfe && QFile::exists(pdf)) {
    const QString texto = TextoPdf(pdf);
    EXPECT_TRUE(texto.contains(ChaveFormatada(n.Chave)));
    EXPECT_EQ(CodigoBarrasPdf(pdf), n.Chave);
  }
  EXPECT_EQ(smtp->Mensagens(), c.Emails);
  const QString esperada =
      QString::fromUtf8(c.Mensagem).replace(QStringLiteral("%1"), QString::number(n.Numero)).replace(QStringLiteral("%2"), n.Serie);
  QStringList doEnvio;
  for (const QString& t : textos)
    if (t.startsWith(QStringLiteral("NF-e")) || t.startsWith(QStringLiteral("SEFAZ"))) doEnvio << t;
  if (esperada.isEmpty()) {
    EXPECT_TRUE(doEnvio.isEmpty()) << doEnvio.join(" | ").toStdString();
  } else {
    ASSERT_EQ(doEnvio.size(), 1) << textos.join(" | ").toStdString();
    EXPECT_TRUE(doEnvio[0].startsWith(esperada)) << doEnvio[0].toStdString();
  }
  if (QString::fromUtf8(c.Situacao) == u"D") {
    EXPECT_TRUE(doEnvio.value(0).endsWith(QStringLiteral("Será cancelada no sistema")));
    EXPECT_FALSE(Esperas.isEmpty()) << "the receipt was waited for (through the module's wait)";
  }
  if (QString::fromUtf8(c.Situacao) == u"A" || QString::fromUtf8(c.Situacao) == u"C") {
    EXPECT_FALSE(n.Xml.isEmpty());
    EXPECT_TRUE(QFile::exists(QDir(PastaNfe()).filePath(n.Chave + QStringLiteral("-nfe.xml"))) ||
                QString::fromUtf8(c.Situacao) == u"C");
  }
}

INSTANTIATE_TEST_SUITE_P(Ramos, EmissaoNFeRamoTest, ::testing::ValuesIn(kRamos),
                         [](const ::testing::TestParamInfo<TCasoRamo>& i) { return std::string(i.param.Nome); });

// ---- A generation the schema refuses ----

class EmissaoNFeGeracaoTest : public EmissaoNFeAceitacaoTest {
 protected:
  int Pecas() const override { return 2; }
};

TEST_F(EmissaoNFeGeracaoTest, GeracaoRecusadaDesfazTudoMenosOContadorDeRequisicoes) {
  // A tax regime code the schema does not know: the NF-e cannot be generated.
  db->Exec(QStringLiteral("UPDATE GER_REVENDA SET CRT = '9' WHERE EMPRESA = 1 AND REVENDA = 1"));
  const QStringList antes = Foto();
  auto f = AbreDefinitiva();
  const QStringList textos = Executa(*f);
  EXPECT_TRUE(f->Erro);
  QStringList geracao;
  for (const QString& t : textos)
    if (t.startsWith(QStringLiteral("Nota Fiscal Eletrônica não pôde ser gerada!"))) geracao << t;
  EXPECT_EQ(geracao.size(), 1) << textos.join(" | ").toStdString();
  EXPECT_TRUE(textos.contains(QStringLiteral("As alterações deste processo foram desfeitas (rollback).")))
      << textos.join(" | ").toStdString();
  EXPECT_FALSE(con->EmTransacao());
  const QStringList depois = Foto();
  QStringList so_antes, so_depois;
  for (const QString& l : antes)
    if (!depois.contains(l)) so_antes << l;
  for (const QString& l : depois)
    if (!antes.contains(l)) so_depois << l;
  // Only the request counter moved (drawn on its own, before the invoice was posted).
  ASSERT_EQ(so_depois.size(), 1) << so_depois.join("\n").toStdString();
  EXPECT_TRUE(so_depois[0].startsWith(QStringLiteral("GER_NUMERADOR: 1|1|"))) << so_depois[0].toStdString();
  EXPECT_TRUE(so_depois[0].contains(QStringLiteral("FAT_REQUISICAO_NFE"))) << so_depois[0].toStdString();
  EXPECT_LE(so_antes.size(), 1) << so_antes.join("\n").toStdString();
  EXPECT_TRUE(QDir(PastaDanfe()).isEmpty());
  EXPECT_EQ(smtp->Mensagens(), 0);
}

// ---- A run that dies between two invoices ----

struct TMorteSimulada {};

// The program's services, with a hook that ends the run (as a killed process would: nothing
// after it runs) when the second invoice asks for its NF-e request.
class TServicosMorrem : public TServicosNFeAjusteQuarn {
 public:
  using TServicosNFeAjusteQuarn::TServicosNFeAjusteQuarn;
  int ProximaRequisicaoNFe() override {
    if (++Pedidos == 2) throw TMorteSimulada{};
    return TServicosNFeAjusteQuarn::ProximaRequisicaoNFe();
  }
  int Pedidos = 0;
};

class EmissaoNFeInterrompidaTest : public EmissaoNFeAceitacaoTest {
 protected:
  int Pecas() const override { return 995; }
  // Stock rows of the parts, by part.
  QMap<int, QString> Estoques() {
    QMap<int, QString> r;
    QSqlDatabase c = db->OpenConnection();
    QSqlQuery q(c);
    EXPECT_TRUE(q.exec(QStringLiteral(
        "select R.ITEM_ESTOQUE, R.VAL_ESTOQUE, R.QTD_CONTABIL, R.ORDEM_TRANSACAO, I.VAL_ESTOQUE, I.QTD_CONTABIL from "
        "PEC_ITEM_REVENDA R join PEC_ESTOQUEINICIAL I on I.EMPRESA = R.EMPRESA and I.REVENDA = R.REVENDA and "
        "I.ITEM_ESTOQUE = R.ITEM_ESTOQUE where R.EMPRESA = 1 and R.REVENDA = 1")));
    while (q.next()) {
      QStringList v;
      for (int i = 1; i < 6; ++i) v << q.value(i).toString();
      r.insert(q.value(0).toInt(), v.join(u'|'));
    }
    return r;
  }
};

TEST_F(EmissaoNFeInterrompidaTest, MorteEntreDuasNotasMantemAPrimeiraAutorizadaEONadaDaSegunda) {
  const QMap<int, QString> antes = Estoques();
  auto f = AbreDefinitiva();
  f->CriaServicosNFe = [](const TParametrosApuracao&) -> std::unique_ptr<TServicosNFeAjuste> {
    return std::make_unique<TServicosMorrem>(*dmConexao, *dmGeralServer);
  };
  EXPECT_THROW(f->btnGerarClick(), TMorteSimulada);
  QApplication::restoreOverrideCursor();
  f.reset();
  // What the dead process left: the first invoice, authorised and recorded with its file; not a
  // line or a stock change of the second.
  const QList<TNotaEmitida> notas = Notas();
  ASSERT_EQ(notas.size(), 1);
  EXPECT_EQ(notas[0].Linhas, 990);
  EXPECT_EQ(notas[0].Situacao, "A");
  EXPECT_EQ(notas[0].Cstat, 100);
  EXPECT_TRUE(QFile::exists(QDir(PastaNfe()).filePath(notas[0].Chave + QStringLiteral("-nfe.xml"))));
  EXPECT_EQ(db->Count(QStringLiteral("FAT_MOVIMENTO_ITEM"), QStringLiteral("TIPO_TRANSACAO = 'A90'")), 990);
  QSet<int> daPrimeira;
  {
    QSqlDatabase c = db->OpenConnection();
    QSqlQuery q(c);
    EXPECT_TRUE(q.exec(QStringLiteral("select ITEM_ESTOQUE from FAT_MOVIMENTO_ITEM where TIPO_TRANSACAO = 'A90'")));
    while (q.next()) daPrimeira.insert(q.value(0).toInt());
  }
  ASSERT_EQ(daPrimeira.size(), 990);
  const QMap<int, QString> depois = Estoques();
  int mudaram = 0, intactas = 0;
  for (auto i = antes.constBegin(); i != antes.constEnd(); ++i) {
    if (daPrimeira.contains(i.key())) {
      mudaram += depois.value(i.key()) != i.value();
    } else {
      EXPECT_EQ(depois.value(i.key()), i.value()) << "part " << i.key();
      ++intactas;
    }
  }
  EXPECT_EQ(mudaram, 990);
  EXPECT_EQ(intactas, 5);
  EXPECT_EQ(db->Count(QStringLiteral("FAT_MOVIMENTO_CAPA"), QStringLiteral("TIPO_TRANSACAO = 'A90'")), 1);
}

}  // namespace emissao_nfe_aceitacao_test

namespace emissao_nfe_aceitacao_test {

// ---- The demo: the branch issues its adjustment invoice as NF-e, the head office does not ----

class EmissaoNFeDemoTest : public EmissaoNFeAceitacaoTest {
 protected:
  std::unique_ptr<TestDatabase> CriaBanco() override {
    auto banco = TestDatabase::Create();
    QSqlDatabase c = banco->OpenConnection();
    QString erro;
    if (!TDbCreate::RunScriptDir(c, TDbCreate::DefaultDemoDir(), &erro)) throw std::runtime_error(erro.toStdString());
    return banco;
  }
  // The demo's NF-e settings as db/demo/pec_nfe.sql writes them, pointed at this suite's authority
  // (tools/dev.sh run starts its own on port 18443 with the password "demo") and folders.
  void PreparaBanco() override {
    const QString base = QStringLiteral("https://127.0.0.1:%1").arg(Sefaz().Porta());
    QStringList colunas;
    for (const char* c : {"HOM_NFERECEPCAO", "HOM_NFERETRECEPCAO", "HOM_NFECANCELAMENTO", "HOM_NFEINUTILIZACAO",
                          "HOM_NFECONSULTAPROTOCOLO", "HOM_NFESTATUSSERVICO", "HOM_NFEEVENTO", "HOM_CARTA_CORRECAO"})
      colunas << QStringLiteral("%1 = replace(%1, 'https://127.0.0.1:18443', ?)").arg(QLatin1String(c));
    QVariantList bases;
    for (int i = 0; i < colunas.size(); ++i) bases << base;
    db->Exec(QStringLiteral("update GER_NFE_WEBSERVICE set ") + colunas.join(QStringLiteral(", ")) +
                 QStringLiteral(" where WS_UF = 'PR'"),
             bases);
    db->Exec(QStringLiteral("update GER_REVENDA set WS_RECEPCAO_DPEC_HOM = replace(WS_RECEPCAO_DPEC_HOM, "
                            "'https://127.0.0.1:18443', ?), PATH_CERTIFICADO = ?, PASSWORD_CERTIFICADO = ?, "
                            "PATH_SCHEMA_NFE = ?, PASTA_NFE_EMITIDA = ? where EMPRESA = 1 and REVENDA = 2"),
             {base, Sefaz().Certificado(), Criptografa(Sefaz().Senha()), QStringLiteral(QUARN_REFDATA_DIR "/xsd"),
              PastaNfe()});
    db->Exec(QStringLiteral("insert into GER_NUMERADOR (EMPRESA, REVENDA, NUMERADOR, TABELA, PROXIMO_NUMERO) values "
                            "(1, 2, 'NUMERO_NOTA_20', 'FAT_MOVIMENTO_CAPA', ?)"),
             {primeiroNumero});
    apl->SetRevenda(2);
    apl->SetUsuario(1);
    apl->SetCNPJ(QStringLiteral("11222333000262"));
  }
};

TEST_F(EmissaoNFeDemoTest, FilialEmiteNFeAutorizadaEmHomologacao) {
  // The demo keeps the certificate password as the users': "demo", enciphered.
  EXPECT_EQ(Descriptografa(QStringLiteral("/KkJcBKLfmvDDYCl")), "demo");
  auto f = std::make_unique<TForm1>(nullptr, con.get());
  f->show();
  ASSERT_EQ(f->edtCodRevenda->text(), "2");
  f->edtAliquota->setText(QStringLiteral("18,00"));
  f->chkGeraDefinitiva->setChecked(true);
  f->chkGeraDefinitivaClick();
  f->edtCodTransacao->setText(QStringLiteral("A90"));
  f->edtCodTransacaoChange();
  f->dblckDepartamento->SetKeyValue(20);
  f->dblckViaTransporte->SetKeyValue(1);
  dialogos->Clear();
  dialogos->PushAnswer(mrYes);  // every NCM
  QTest::mouseClick(f->btnGerar, Qt::LeftButton);
  const QStringList textos = dialogos->Texts();
  EXPECT_FALSE(f->Erro) << textos.join(" | ").toStdString();
  // The README's step: the branch's total, and the invoice of its NF-e form.
  EXPECT_TRUE(textos.contains(QStringLiteral(" Valor Total do ICMS Calculado = 4.684,68")))
      << textos.join(" | ").toStdString();
  EXPECT_TRUE(textos.join(u'|').contains(QStringLiteral("Processo Concluído! \n Foi gerada a N.F. de Ajuste nro.: %1\n "
                                                        "Série: 1\n Tipo Transação: A90")
                                             .arg(primeiroNumero)))
      << textos.join(" | ").toStdString();
  QSqlDatabase c = db->OpenConnection();
  QSqlQuery q(c);
  ASSERT_TRUE(q.exec(QStringLiteral("select NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, NFE_SITUACAO, CSTAT, "
                                    "NFE_CHAVE_ACESSO from FAT_MOVIMENTO_CAPA where EMPRESA = 1 and REVENDA = 2 and "
                                    "TIPO_TRANSACAO = 'A90'")));
  ASSERT_TRUE(q.next()) << textos.join(" | ").toStdString();
  EXPECT_EQ(q.value(1).toString().trimmed(), "1");
  EXPECT_EQ(q.value(2).toString().trimmed(), "A") << textos.join(" | ").toStdString();
  EXPECT_EQ(q.value(3).toInt(), 100);
  const QString chave = q.value(4).toString().trimmed();
  EXPECT_EQ(chave.left(2), "41");
  EXPECT_EQ(chave.mid(6, 14), "11222333000262");
  EXPECT_FALSE(q.next());
  EXPECT_EQ(db->Count(QStringLiteral("FAT_MOVIMENTO_ITEM"), QStringLiteral("REVENDA = 2 and TIPO_TRANSACAO = 'A90'")),
            40);
  const QString xml = QDir(PastaNfe()).filePath(chave + QStringLiteral("-nfe.xml"));
  ASSERT_TRUE(QFile::exists(xml));
  VerificaXml(xml);
  QFile fx(xml);
  ASSERT_TRUE(fx.open(QIODevice::ReadOnly));
  const QString texto = QString::fromUtf8(fx.readAll());
  EXPECT_TRUE(texto.contains("<tpAmb>2</tpAmb>"));
  // The demo dealership is three hours west of UTC: the moment of issue is now, in its offset,
  // the same instant as the authority's receipt.
  const QString dhEmi =
      QRegularExpression(QStringLiteral("<dhEmi>([^<]*)</dhEmi>")).match(texto).captured(1);
  const QString dhRecbto =
      QRegularExpression(QStringLiteral("<dhRecbto>([^<]*)</dhRecbto>")).match(texto).captured(1);
  EXPECT_TRUE(dhEmi.endsWith(QStringLiteral("-03:00"))) << dhEmi.toStdString();
  EXPECT_LT(std::abs(QDateTime::fromString(dhEmi, Qt::ISODate).secsTo(QDateTime::fromString(dhRecbto, Qt::ISODate))),
            300)
      << dhEmi.toStdString() << " " << dhRecbto.toStdString();
  const QString pdf = QDir(PastaDanfe()).filePath(chave + QStringLiteral("-nfe.pdf"));
  ASSERT_TRUE(QFile::exists(pdf));
  EXPECT_EQ(CodigoBarrasPdf(pdf), chave);
}

}  // namespace emissao_nfe_aceitacao_test
