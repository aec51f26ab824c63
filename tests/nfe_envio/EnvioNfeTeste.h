/*
 * SetUp fills the settings and base rows and builds the server module on the connection of the
 * test, while one local authority is shared by the whole suite and put back to normal before each
 * test. A test first records a note with Nota, may alter it with MudaModelo or FinanceiroDaNota,
 * transmits it with Envia, and then reads the outcome through db, which is a different connection
 * and so sees committed data. Cancellation tests also call ConfiguraCancelamento, which swaps the
 * reversals for recording ones, or ConfiguraAutoridadeCancelamento alone to keep the real ones.
 * The helpers that read or change a note find it by the number Nota returned, so Nota has to come
 * first.
 */
#pragma once
// The fixture of the NF-e transmission tests: the local tax authority on 127.0.0.1, a fresh
// Firebird database per test, the server module on the test's connection, the note and settings
// builders, and the readers of what a transmission or a cancellation recorded.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "billing/dmFaturamentoServer.h"
#include "finance/dmIntegracaoContabilServer.h"
#include "nfe/EnvioNfe.h"
#include "nfe/NfeKovoServer.h"
#include "nfe/dmNotaFiscalEletronicaServer.h"
#include "parts/dmPecaServer.h"
#include "platform/data/SQLDataSet.h"
#include "platform/rtl/DBXCallback.h"
#include "tests/core/ConexaoTeste.h"
#include "tests/nfe_model/NorvelLocalTeste.h"
#include "tests/nfe_model/SefazLocalTeste.h"
#include "util/DigitoModulo11.h"
#include "util/QelUtils.h"

namespace nfe_envio_test {

// Digits only. GER_REVENDA receives the same number with its punctuation in
// ConfiguraAutoridadeCancelamento.
const QString kCnpj = QStringLiteral("11222333000181");
const QString kNs = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
// Nota increments this before using it, so the first note is 7001. The database is new for each
// test but the authority is not, so a number must not come back within one run; inline keeps a
// single counter for all sources that include the header.
inline int gNumero = 7000;

// Keeps the text of each message the module passes and answers true to each one.
class TCallbackEnvio : public TDBXCallback {
 public:
  TJSONValue Execute(const TJSONValue& Arg) override {
    Mensagens << Arg.toString();
    return TJSONValue(true);
  }
  QStringList Mensagens;
};

// Receives what EnviaNfeServer returns (Ok) and what it writes through its reference parameters
// (the rest).
struct TResultadoEnvio {
  bool Ok = false;
  QString Status, Descricao, Situacao, Email, Chave;
  QByteArray Xml;
};

// Runs an external program and takes a zero exit code as success; a crash or another code gives
// false. The channels are merged because the tools explain a failure on standard error, and that
// text is what the tests print. Saida may be null when the text is not wanted.
inline bool Ferramenta(const QString& Programa, const QStringList& Argumentos, QString* Saida) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(Programa, Argumentos);
  p.waitForFinished(60000);
  if (Saida) *Saida = QString::fromUtf8(p.readAll());
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Member functions create notes, send them and read them back; the protected members at the end
// are the hooks a test adjusts or inspects.
class EnvioNfeTest : public ConexaoTeste {
 protected:
  // Starting the authority once per suite means its records outlive a test, which is why SetUp
  // resets its behaviour and the note numbers keep growing.
  static void SetUpTestSuite() { Sefaz = new TSefazLocalTeste(); }
  static void TearDownTestSuite() {
    delete Sefaz;
    Sefaz = nullptr;
  }

  void SetUp() override {
    ConexaoTeste::SetUp();
    // A skip or fatal failure in the base only leaves the base's own function, so without this
    // return the lines below would run on a connection and application object that may not be
    // ready.
    if (IsSkipped() || HasFatalFailure()) return;
    // A previous test may have told the shared authority to refuse or to answer oddly.
    Sefaz->Normal();
    apl->SetVersaoBD(QStringLiteral("1"));
    apl->SetVersaoNfeOrigem(QStringLiteral("4.00"));
    apl->SetSincroniaNfeOrigem(QStringLiteral("1"));
    apl->SetTipoContingenciaNFe(QStringLiteral("D"));
    apl->SetDataProcessamento(Date());
    // A dealership three hours west of UTC (the events' date-times carry it).
    db->Exec(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, NFE_UF_NORMAL, ATIVA_DPEC_AUTOMATICO, "
                            "ATIVO_BRIVO, FUSO_HORARIO) values (1, 2, 'SC', 'N', 'N', 180)"));
    db->Exec(QStringLiteral("insert into GER_NFE_WEBSERVICE (WS_UF, VERSAO, ATIVO, TEMPO_MAX_RETORNO_SEFAZ) values "
                            "('SC', '4.00', 'S', 3)"));
    // Nota records its notes under this transaction type and Envia asks for the same one, so the
    // three must agree.
    db->Exec(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO) values ('P21', 'S')"));
    // Client 10 is the one Nota writes in the note's header, and this is the e-mail address
    // recorded for it.
    db->Exec(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, E_MAIL_TRABALHO) values (10, 'Cliente', "
                            "'compras@cliente.com.br')"));
    srv = std::make_unique<TdmNotaFiscalEletronicaServer>();
    srv->AtribuiConexao(con->SQLConnection);
    // Replaces the pause between attempts: the requested milliseconds are noted and the call
    // returns at once, so tests stay fast and can still check how long the module meant to wait.
    srv->Espera = [this](int ms) { Esperas << ms; };
    Emitidas = pasta.filePath(QStringLiteral("emitidas"));
    // This setting and the next are assigned through returned references and outlive the fixture
    // object, so each SetUp points them at the folder of its own test.
    TRecepcaoDpec::PastaRetornos() = pasta.path();
    ArquivoLogBrivoNfe() = pasta.filePath(QStringLiteral("LogEnvioNfeBrivo.txt"));
  }

  void TearDown() override {
    // The process-wide modules the real reversals created go with the test's database.
    delete dmPecaServer;
    // The modules are released here by hand because the fixture's members are destroyed only after
    // TearDown, when the base has already finished with the database.
    contabil.reset();
    delete dmIntegracaoContabilServer;
    fat.reset();
    srv.reset();
    // Last, since srv was given con->SQLConnection and has to be gone while that connection still
    // exists.
    ConexaoTeste::TearDown();
  }

  // A note of number Numero recorded by the generation: header, key and unsigned XML, and a
  // contingency document with its own key.
  int Nota(QString* Chave = nullptr, QString* ChaveDpec = nullptr) {
    const int numero = ++gNumero;
    QString chave, chaveDpec;
    const QString xml = NotaAmostra(numero, &chave);
    // The offset gives the contingency document another number and therefore another key: note
    // 7001 has a contingency document numbered 107001.
    QString dpec = NotaAmostra(numero + 100000, &chaveDpec);
    // Puts the marker at the start of the additional information of the contingency document; the
    // normal XML does not get it.
    dpec.replace(QStringLiteral("<infCpl>"), QStringLiteral("<infCpl>@REG_DPEC@ "));
    // Series '1', type 'P21' and CONTADOR 0 complete the key of the row, and Coluna searches with
    // these same values. A change here has to be made there too.
    db->Exec(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                            "TIPO_TRANSACAO, CONTADOR, CLIENTE, CONTATO, NFE_CHAVE_ACESSO, DPEC_CHAVE_NFE, "
                            "COD_MODELO_NF_USOFISCAL, NFE_SITUACAO) values (1, 2, ?, '1', 'P21', 0, 10, 5, ?, ?, '55', "
                            "'P')"),
             {numero, chave, chaveDpec});
    // Both documents are stored as UTF-8 bytes, so XmlGravado can be compared byte for byte.
    db->Exec(QStringLiteral("insert into FAT_MOVIMENTO_NFE (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                            "TIPO_TRANSACAO, CONTADOR, XML_NFE, XML_NFE_DPEC) values (1, 2, ?, '1', 'P21', 0, ?, ?)"),
             {numero, xml.toUtf8(), dpec.toUtf8()});
    if (Chave) *Chave = chave;
    if (ChaveDpec) *ChaveDpec = chaveDpec;
    return numero;
  }

  // The note as a document of another model (65 NFC-e, 59 CF-e SAT): its key, its XML and its
  // header; returns the new key.
  QString MudaModelo(int Numero, const QString& Chave, const QString& Modelo) {
    // An access key is state (2), year and month (4), CNPJ (14), model (2), then 21 digits up to
    // the check digit. Taking 20, putting in the new model and skipping the old one gives 20 + 2 +
    // 21 = 43 digits.
    QString nova = Chave.left(20) + Modelo + Chave.mid(22, 21);
    // The model takes part in the check digit, so the old one cannot be kept; the new one is
    // computed over the 43 digits and completes the 44.
    nova += CalculaDigitoModulo11(nova, 9, false);
    QString xml = QString::fromUtf8(XmlGravado(Numero));
    // The key is replaced wherever it occurs in the text, which includes its use inside the Id
    // attribute, so header and document keep naming the same key.
    xml.replace(Chave, nova).replace(QStringLiteral("<mod>55</mod>"), QStringLiteral("<mod>%1</mod>").arg(Modelo));
    db->Exec(QStringLiteral("update FAT_MOVIMENTO_CAPA set COD_MODELO_NF_USOFISCAL = ?, NFE_CHAVE_ACESSO = ? where "
                            "NUMERO_NOTA_FISCAL = ?"),
             {Modelo, nova, Numero});
    db->Exec(QStringLiteral("update FAT_MOVIMENTO_NFE set XML_NFE = ? where NUMERO_NOTA_FISCAL = ?"),
             {xml.toUtf8(), Numero});
    return nova;
  }

  // Sends one note with the settings of the local authority. Modo is handed on as given, and Dpec
  // is the name of the contingency service, turned into an address by Sefaz->Url. For note 7001
  // the first argument is "1;2;7002;7001". The outputs go straight into the returned structure.
  TResultadoEnvio Envia(int Numero, const QString& Modo = QStringLiteral("P"),
                        const QString& Dpec = QStringLiteral("SCERecepcaoRFB"),
                        const QString& PagamentosPOS = QString()) {
    TResultadoEnvio r;
    r.Ok = srv->EnviaNfeServer(
        QStringLiteral("1;2;%1;%2").arg(Numero + 1).arg(Numero), QStringLiteral("P21"), QStringLiteral("1"), Modo,
        kCnpj, QString(), QString(), QString(), 2, 42, QStringLiteral("1"), Sefaz->Certificado(), Sefaz->Senha(),
        Sefaz->Url(Dpec), Sefaz->Url(QStringLiteral("NFeAutorizacao4")),
        Sefaz->Url(QStringLiteral("NFeRetAutorizacao4")), Sefaz->Url(QStringLiteral("NFeRecepcaoEvento4")),
        Sefaz->Url(QStringLiteral("NFeInutilizacao4")), Sefaz->Url(QStringLiteral("NFeConsultaProtocolo4")),
        Sefaz->Url(QStringLiteral("NFeStatusServico4")), Sefaz->Url(QStringLiteral("NFeRecepcaoEvento4")),
        Sefaz->Url(QStringLiteral("NFeRecepcaoEvento4")), Emitidas, r.Status, r.Descricao, r.Situacao, r.Email, r.Chave,
        r.Xml, &Callback, 0, QString(), PagamentosPOS, QString(), QString(), QString(), QString(), QString());
    return r;
  }

  // A column of the note, read on another connection (so only what was committed).
  QVariant Coluna(int Numero, const QString& Coluna, const QString& Tabela = QStringLiteral("FAT_MOVIMENTO_CAPA")) {
    // Column and table names are put into the text because SQL parameters can stand only for
    // values; the number is bound. Both names come from the tests themselves.
    return db->Scalar(QStringLiteral("select %1 from %2 where EMPRESA = 1 and REVENDA = 2 and NUMERO_NOTA_FISCAL = ? "
                                     "and SERIE_NOTA_FISCAL = '1' and TIPO_TRANSACAO = 'P21' and CONTADOR = 0")
                          .arg(Coluna, Tabela),
                      {Numero});
  }
  // Returned as bytes, without a text conversion that could hide a difference.
  QByteArray XmlGravado(int Numero) { return Coluna(Numero, QStringLiteral("XML_NFE"), QStringLiteral("FAT_MOVIMENTO_NFE")).toByteArray(); }
  // Counts the rows of the note and then reads SEQUENCIA 1 to n, so the list follows the order of
  // the history and relies on numbering that starts at 1 without gaps.
  QStringList Historico(int Numero) {
    QStringList linhas;
    const int n = db->Count(QStringLiteral("FAT_MOVIMENTO_NFE_HISTORICO"), QStringLiteral("NUMERO_NOTA_FISCAL = ?"),
                            {Numero});
    for (int i = 1; i <= n; ++i)
      linhas << db->Scalar(QStringLiteral("select OBSERVACAO from FAT_MOVIMENTO_NFE_HISTORICO where "
                                          "NUMERO_NOTA_FISCAL = ? and SEQUENCIA = ?"),
                           {Numero, i})
                    .toString();
    return linhas;
  }

  // Checks a processed note against the schema with xmllint. QUARN_REFDATA is a string literal set
  // by the build, joined to the path at compile time.
  static bool ValidaEsquema(const QByteArray& Xml, QString* Saida) {
    QTemporaryDir dir;
    const QString arq = dir.filePath(QStringLiteral("proc.xml"));
    QFile f(arq);
    f.open(QIODevice::WriteOnly);
    f.write(Xml);
    // Closing writes out the buffered bytes before the other program opens the file.
    f.close();
    return Ferramenta(QStringLiteral("xmllint"),
                      {QStringLiteral("--noout"), QStringLiteral("--schema"),
                       QStringLiteral(QUARN_REFDATA "/xsd/nfe-4.00/procNFe_v4.00.xsd"), arq},
                      Saida);
  }
  // Verifies the signature with xmlsec1, accepting the local authority's certificate as the root.
  static bool VerificaAssinatura(const QByteArray& Xml, QString* Saida) {
    QTemporaryDir dir;
    const QString arq = dir.filePath(QStringLiteral("proc.xml"));
    QFile f(arq);
    f.open(QIODevice::WriteOnly);
    f.write(Xml);
    f.close();
    // The signature refers to the note by its Id. Without a DTD xmlsec1 does not know which
    // attribute is an identifier, so --id-attr names it and the element that carries it.
    return Ferramenta(QStringLiteral("xmlsec1"),
                      {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), Sefaz->Ca(),
                       QStringLiteral("--id-attr:Id"), kNs + QStringLiteral(":infNFe"), arq},
                      Saida);
  }
  // The stored processed XML: a valid nfeProc whose signature verifies, and the file of the key
  // with the same bytes.
  void VerificaAutorizada(int Numero, const TResultadoEnvio& r) {
    // The stored XML is the reference here: the returned XML and the file on disk are both
    // compared with it.
    const QByteArray xml = XmlGravado(Numero);
    // The protocol has to be the last element inside the envelope, as the authorised form of the
    // note requires.
    EXPECT_TRUE(xml.contains("</protNFe></nfeProc>"));
    EXPECT_EQ(xml, r.Xml);
    QString saida;
    EXPECT_TRUE(ValidaEsquema(xml, &saida)) << saida.toStdString();
    EXPECT_TRUE(VerificaAssinatura(xml, &saida)) << saida.toStdString();
    QFile f(QDir(Emitidas).filePath(r.Chave + QStringLiteral("-nfe.xml")));
    // An assertion, since comparing the contents of a file that did not open would add only noise.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    EXPECT_EQ(f.readAll(), xml);
  }

  // The dealership's NF-e settings in the database, as the automatic cancellation loads them
  // (its service check reads them again), and the reversals it runs recorded in Estornos: the
  // stock reversal marks the note "C" on the connection it is given, inside the open transaction.
  void ConfiguraCancelamento() {
    // The authority's settings come first; the replacements below then cover the three reversals
    // and leave the rest of the cancellation real.
    ConfiguraAutoridadeCancelamento();
    auto& s = srv->ServicosCancelamento;
    // The closures keep a pointer to the fixture, which is fine because TearDown destroys srv
    // before the fixture goes.
    s.EstornaEstoque = [this](TSQLConnection* c, int e, int r, double nota, const QString& serie, const QString& t,
                              TDBXCallback*) {
      // The transaction state is noted at the moment of the call, so a test can tell whether the
      // reversal ran inside the open transaction.
      Estornos << QStringLiteral("estoque %1").arg(c->InTransaction() ? "em transação" : "sem transação");
      TSQLDataSet d;
      d.SetSQLConnection(c);
      d.SetCommandText(QStringLiteral("update FAT_MOVIMENTO_CAPA set STATUS = 'C' where EMPRESA = :E and REVENDA = "
                                      ":R and NUMERO_NOTA_FISCAL = :N and SERIE_NOTA_FISCAL = :S and "
                                      "TIPO_TRANSACAO = :T and CONTADOR = 0"));
      d.ParamByName(QStringLiteral("E")).SetAsInteger(e);
      d.ParamByName(QStringLiteral("R")).SetAsInteger(r);
      // The note number arrives as a double and is bound as an integer, like the column it is
      // compared with in the other queries.
      d.ParamByName(QStringLiteral("N")).SetAsInteger(int(nota));
      d.ParamByName(QStringLiteral("S")).SetAsString(serie);
      d.ParamByName(QStringLiteral("T")).SetAsString(t);
      d.ExecSQL();
      return 0;
    };
    // FinanceiroResponde is read when the reversal runs, so a test may set it to false after this
    // configuration to have the financial step refuse.
    s.EstornaFinanceiro = [this](TSQLConnection*, int, int, int, const QString& fatura, TDBXCallback*) {
      Estornos << QStringLiteral("financeiro ") + fatura;
      return FinanceiroResponde;
    };
    s.EstornaContabilidade = [this](TSQLConnection*, int, int, int, int nota, TDBXCallback*) {
      Estornos << QStringLiteral("contabil %1").arg(nota);
      return true;
    };
  }
  // Called alone, this prepares a cancellation that runs the module's real reversals.
  void ConfiguraAutoridadeCancelamento() {
    apl->SetCNPJ(kCnpj);
    db->Exec(QStringLiteral("UPDATE OR INSERT INTO GER_ESTADO (UF, COD_UF) VALUES ('SC', 42) MATCHING (UF)"));
    // The statement has no where clause and sets each dealership row. The certificate's password
    // is stored through Criptografa, whereas Envia hands the plain one to the server directly.
    db->Exec(QStringLiteral("update GER_REVENDA set CNPJ = '11.222.333/0001-81', UF = 'SC', TIPO_UTILIZACAO_NFE = "
                            "'LN', NFE_AMBIENTE = 2, PATH_CERTIFICADO = ?, PASSWORD_CERTIFICADO = ?, "
                            "NFE_CERTIFICADO = '1', PASTA_NFE_EMITIDA = ?"),
             {Sefaz->Certificado(), Criptografa(Sefaz->Senha()), Emitidas});
    // The HOM_ columns are the addresses of the test environment, matching NFE_AMBIENTE = 2 above.
    db->Exec(QStringLiteral("update GER_NFE_WEBSERVICE set TIPO_SINCRONIA = '1', HOM_NFESTATUSSERVICO = ?, "
                            "HOM_NFECONSULTAPROTOCOLO = ?, HOM_NFEEVENTO = ?"),
             {Sefaz->Url(QStringLiteral("NFeStatusServico4")), Sefaz->Url(QStringLiteral("NFeConsultaProtocolo4")),
              Sefaz->Url(QStringLiteral("NFeRecepcaoEvento4"))});
    db->Exec(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN, GRUPO) values (31, 'fiscal', 0)"));
    // The billing module that stores the XMLs (the program creates it at start).
    fat = std::make_unique<TdmFaturamentoServer>();
  }
  // The note's financial and accounting side, for the real reversals: operation Numero, a term
  // condition of 100.00 with its two receivables of 60.00 and 40.00, and, when Contabilizada, the
  // note's posting of 100.00 (one debit and one credit row).
  // The note is of Data (empty: today).
  void FinanceiroDaNota(int Numero, bool Contabilizada, const QDate& Data = {}) {
    // The note must already exist, as this is an update. An invalid Data becomes a typed null,
    // which coalesce turns into the current date.
    db->Exec(QStringLiteral("update FAT_MOVIMENTO_CAPA set FATOPERACAO = ?, OPERACAO = ?, DEPARTAMENTO = 10, "
                            "USUARIO = 7, TOT_NOTA_FISCAL = 100.00, DTA_ENTRADA_SAIDA = coalesce(cast(? as date), "
                            "CURRENT_DATE) where NUMERO_NOTA_FISCAL = ?"),
             {Numero, Numero, Data.isValid() ? QVariant(Data) : QVariant(QMetaType::fromType<QDate>()), Numero});
    db->Exec(QStringLiteral("UPDATE OR INSERT INTO GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, "
                            "DES_DEPARTAMENTO, IDENTIFICACAO) VALUES (1, 2, 10, 'Oficina', 'S') MATCHING (EMPRESA, "
                            "REVENDA, DEPARTAMENTO)"));
    db->Exec(QStringLiteral("UPDATE OR INSERT INTO FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, DES_CONDICAO, "
                            "TIPO_PAGTO) VALUES (1, 5, 'A prazo', 'F') MATCHING (EMPRESA, CONDICAO)"));
    db->Exec(QStringLiteral("insert into FAT_OPERACAO_CONDICAO (EMPRESA, REVENDA, OPERACAO, CONDICAO, CONTADOR, "
                            "VAL_OPERACAO_CONDICAO) values (1, 2, ?, 5, 1, 100.00)"),
             {Numero});
    // The two values add up to the 100.00 of the note and of its term condition. OPERACAO and
    // FATOPERACAO repeat the note's number, tying the receivables to the operation set above.
    for (const auto& [duplicata, valor] : {std::pair{"01", 60.00}, std::pair{"02", 40.00}})
      db->Exec(QStringLiteral("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, "
                              "VAL_TITULO, STATUS, OPERACAO, FATOPERACAO, CONDICAO, PAGAR_RECEBER, DTA_VENCIMENTO) "
                              "values (1, 2, ?, ?, 'CR', 10, ?, 'EM', ?, ?, 5, 'R', CURRENT_DATE + 30)"),
               {Numero, QString::fromLatin1(duplicata), valor, Numero, Numero});
    // Without posting, the accounts and the accounting module are not created, so contabil stays
    // null.
    if (!Contabilizada) return;
    // The accounts for the 'NOTA' event have to be in place before the integration below runs.
    db->Exec(QStringLiteral("update or insert into CTB_CONTA_INTEGRACAO (EMPRESA, REVENDA, EVENTO, CONTA_DEBITO, "
                            "CONTA_CREDITO) values (1, 0, 'NOTA', '1.1.04.001', '3.1.01.001') matching (EMPRESA, "
                            "REVENDA, EVENTO)"));
    contabil = std::make_unique<TdmIntegracaoContabilServer>();
    QString versao;
    // An assertion leaves only this function, so the test that called it goes on unless it checks
    // HasFatalFailure.
    ASSERT_TRUE(contabil->CriadmServer(versao)) << versao.toStdString();
    ASSERT_TRUE(contabil->IntegraContabilidade(QStringLiteral("A"), con->SQLConnection, 7, 1, 2, Numero, &Callback, 0,
                                               0, false, false, false))
        << contabil->UltimoErro().toStdString();
  }
  // Every row the reversals and the marks may touch, as one text.
  QString EstadoCancelamento(int Numero) {
    // Taken before and after a cancellation, two equal texts show that nothing recorded here
    // changed. The coalesce calls matter because one null would make the whole SQL concatenation
    // null.
    QStringList t;
    t << db->Scalar(QStringLiteral("select STATUS || '|' || coalesce(DTA_CANCELAMENTO_NOTA, '-') || '|' || CSTAT || "
                                   "'|' || coalesce(NFE_PROTOCOLO_CANCEL, '-') || '|' || NFE_XMOTIVO from "
                                   "FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = ?"),
                    {Numero})
             .toString();
    // Row counts reveal rows added or removed in tables whose contents are not spelled out in
    // full.
    for (const char* tabela : {"FIN_TITULO", "FIN_TITULO_PAGAMENTO", "CTB_LANCAMENTO_INTEGRACAO", "GER_MENSAGEM",
                               "GER_OPERACAO"})
      t << QStringLiteral("%1:%2").arg(QLatin1String(tabela)).arg(db->Count(QLatin1String(tabela), QStringLiteral("1 = 1")));
    // The inner query sorts the rows so that list joins them in a steady order and the texts can
    // be compared.
    t << db->Scalar(QStringLiteral("select list(DUPLICATA || ' ' || STATUS || ' ' || coalesce(DTA_CANCELAMENTO, '-'), "
                                   "', ') from (select DUPLICATA, STATUS, DTA_CANCELAMENTO from FIN_TITULO order by "
                                   "DUPLICATA)"))
             .toString();
    t << db->Scalar(QStringLiteral("select list(TIPO || NATUREZA || ESTORNADO, ',') from (select TIPO, NATUREZA, "
                                   "ESTORNADO from CTB_LANCAMENTO_INTEGRACAO order by LANCAMENTO)"))
             .toString();
    return t.join(u';');
  }
  // The note was authorised but its answer was lost: the record shows a technical error.
  void PerdeResposta(int Numero) {
    // The stored XML is left as it is; just the situation and the status in the header change.
    db->Exec(QStringLiteral("update FAT_MOVIMENTO_CAPA set NFE_SITUACAO = 'E', CSTAT = null where "
                            "NUMERO_NOTA_FISCAL = ?"),
             {Numero});
  }
  // The cancellation events the authority received for the key.
  int EventosCancelamento(const QString& Chave) {
    // Counts in the authority's own log, so the figure does not depend on what the database says.
    // A log that cannot be opened gives -1, distinct from 0 events.
    QFile f(Sefaz->Pasta() + QStringLiteral("/sefazlocal.log"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    return QString::fromUtf8(f.readAll()).count(QStringLiteral("evento 110111 ") + Chave);
  }
  // Reads one message per query: "rows 1 to 1" is the first, as the positions start at 1 and
  // include both ends.
  QStringList Mensagens() {
    QStringList m;
    const int n = db->Count(QStringLiteral("GER_MENSAGEM"), QStringLiteral("1 = 1"));
    for (int i = 0; i < n; ++i)
      m << db->Scalar(QStringLiteral("select MENSAGEM from GER_MENSAGEM order by DTA_MENSAGEM rows ? to ?"),
                      {i + 1, i + 1})
               .toString();
    return m;
  }
  // Waits of exactly 4000 ms among those the Espera hook noted; other durations are not counted.
  int Esperas4s() const { return int(Esperas.count(4000)); }

  // Reversals in the order they ran, as noted by the replacements of ConfiguraCancelamento.
  QStringList Estornos;
  // What the replaced financial reversal answers.
  bool FinanceiroResponde = true;
  std::unique_ptr<TdmFaturamentoServer> fat;
  std::unique_ptr<TdmIntegracaoContabilServer> contabil;

  // Null outside the suite's lifetime. An inline static needs no separate definition in the
  // sources that include this header.
  inline static TSefazLocalTeste* Sefaz = nullptr;
  std::unique_ptr<TdmNotaFiscalEletronicaServer> srv;
  TCallbackEnvio Callback;
  // Milliseconds requested from the Espera hook, in order.
  QList<int> Esperas;
  QString Emitidas;
};

}  // namespace nfe_envio_test
