// The NF-e transmission (EnviaNfeServer) against the local tax authority on 127.0.0.1, on a
// fresh Firebird database per test: the outcomes of the state machine, what each records and
// commits, the files it writes, and the stored XML checked against the schema and its signature.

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

const QString kCnpj = QStringLiteral("11222333000181");
const QString kNs = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
int gNumero = 7000;

class TCallbackEnvio : public TDBXCallback {
 public:
  TJSONValue Execute(const TJSONValue& Arg) override {
    Mensagens << Arg.toString();
    return TJSONValue(true);
  }
  QStringList Mensagens;
};

struct TResultadoEnvio {
  bool Ok = false;
  QString Status, Descricao, Situacao, Email, Chave;
  QByteArray Xml;
};

bool Ferramenta(const QString& Programa, const QStringList& Argumentos, QString* Saida) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(Programa, Argumentos);
  p.waitForFinished(60000);
  if (Saida) *Saida = QString::fromUtf8(p.readAll());
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class EnvioNfeTest : public ConexaoTeste {
 protected:
  static void SetUpTestSuite() { Sefaz = new TSefazLocalTeste(); }
  static void TearDownTestSuite() {
    delete Sefaz;
    Sefaz = nullptr;
  }

  void SetUp() override {
    ConexaoTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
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
    db->Exec(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO) values ('P21', 'S')"));
    db->Exec(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, E_MAIL_TRABALHO) values (10, 'Cliente', "
                            "'compras@cliente.com.br')"));
    srv = std::make_unique<TdmNotaFiscalEletronicaServer>();
    srv->AtribuiConexao(con->SQLConnection);
    srv->Espera = [this](int ms) { Esperas << ms; };
    Emitidas = pasta.filePath(QStringLiteral("emitidas"));
    TRecepcaoDpec::PastaRetornos() = pasta.path();
    ArquivoLogBrivoNfe() = pasta.filePath(QStringLiteral("LogEnvioNfeBrivo.txt"));
  }

  void TearDown() override {
    // The process-wide modules the real reversals created go with the test's database.
    delete dmPecaServer;
    contabil.reset();
    delete dmIntegracaoContabilServer;
    fat.reset();
    srv.reset();
    ConexaoTeste::TearDown();
  }

  // A note of number Numero recorded by the generation: header, key and unsigned XML, and a
  // contingency document with its own key.
  int Nota(QString* Chave = nullptr, QString* ChaveDpec = nullptr) {
    const int numero = ++gNumero;
    QString chave, chaveDpec;
    const QString xml = NotaAmostra(numero, &chave);
    QString dpec = NotaAmostra(numero + 100000, &chaveDpec);
    dpec.replace(QStringLiteral("<infCpl>"), QStringLiteral("<infCpl>@REG_DPEC@ "));
    db->Exec(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                            "TIPO_TRANSACAO, CONTADOR, CLIENTE, CONTATO, NFE_CHAVE_ACESSO, DPEC_CHAVE_NFE, "
                            "COD_MODELO_NF_USOFISCAL, NFE_SITUACAO) values (1, 2, ?, '1', 'P21', 0, 10, 5, ?, ?, '55', "
                            "'P')"),
             {numero, chave, chaveDpec});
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
    QString nova = Chave.left(20) + Modelo + Chave.mid(22, 21);
    nova += CalculaDigitoModulo11(nova, 9, false);
    QString xml = QString::fromUtf8(XmlGravado(Numero));
    xml.replace(Chave, nova).replace(QStringLiteral("<mod>55</mod>"), QStringLiteral("<mod>%1</mod>").arg(Modelo));
    db->Exec(QStringLiteral("update FAT_MOVIMENTO_CAPA set COD_MODELO_NF_USOFISCAL = ?, NFE_CHAVE_ACESSO = ? where "
                            "NUMERO_NOTA_FISCAL = ?"),
             {Modelo, nova, Numero});
    db->Exec(QStringLiteral("update FAT_MOVIMENTO_NFE set XML_NFE = ? where NUMERO_NOTA_FISCAL = ?"),
             {xml.toUtf8(), Numero});
    return nova;
  }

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
    return db->Scalar(QStringLiteral("select %1 from %2 where EMPRESA = 1 and REVENDA = 2 and NUMERO_NOTA_FISCAL = ? "
                                     "and SERIE_NOTA_FISCAL = '1' and TIPO_TRANSACAO = 'P21' and CONTADOR = 0")
                          .arg(Coluna, Tabela),
                      {Numero});
  }
  QByteArray XmlGravado(int Numero) { return Coluna(Numero, QStringLiteral("XML_NFE"), QStringLiteral("FAT_MOVIMENTO_NFE")).toByteArray(); }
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

  static bool ValidaEsquema(const QByteArray& Xml, QString* Saida) {
    QTemporaryDir dir;
    const QString arq = dir.filePath(QStringLiteral("proc.xml"));
    QFile f(arq);
    f.open(QIODevice::WriteOnly);
    f.write(Xml);
    f.close();
    return Ferramenta(QStringLiteral("xmllint"),
                      {QStringLiteral("--noout"), QStringLiteral("--schema"),
                       QStringLiteral(QUARN_REFDATA "/xsd/nfe-4.00/procNFe_v4.00.xsd"), arq},
                      Saida);
  }
  static bool VerificaAssinatura(const QByteArray& Xml, QString* Saida) {
    QTemporaryDir dir;
    const QString arq = dir.filePath(QStringLiteral("proc.xml"));
    QFile f(arq);
    f.open(QIODevice::WriteOnly);
    f.write(Xml);
    f.close();
    return Ferramenta(QStringLiteral("xmlsec1"),
                      {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), Sefaz->Ca(),
                       QStringLiteral("--id-attr:Id"), kNs + QStringLiteral(":infNFe"), arq},
                      Saida);
  }
  // The stored processed XML: a valid nfeProc whose signature verifies, and the file of the key
  // with the same bytes.
  void VerificaAutorizada(int Numero, const TResultadoEnvio& r) {
    const QByteArray xml = XmlGravado(Numero);
    EXPECT_TRUE(xml.contains("</protNFe></nfeProc>"));
    EXPECT_EQ(xml, r.Xml);
    QString saida;
    EXPECT_TRUE(ValidaEsquema(xml, &saida)) << saida.toStdString();
    EXPECT_TRUE(VerificaAssinatura(xml, &saida)) << saida.toStdString();
    QFile f(QDir(Emitidas).filePath(r.Chave + QStringLiteral("-nfe.xml")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    EXPECT_EQ(f.readAll(), xml);
  }

  // The dealership's NF-e settings in the database, as the automatic cancellation loads them
  // (its service check reads them again), and the reversals it runs recorded in Estornos: the
  // stock reversal marks the note "C" on the connection it is given, inside the open transaction.
  void ConfiguraCancelamento() {
    ConfiguraAutoridadeCancelamento();
    auto& s = srv->ServicosCancelamento;
    s.EstornaEstoque = [this](TSQLConnection* c, int e, int r, double nota, const QString& serie, const QString& t,
                              TDBXCallback*) {
      Estornos << QStringLiteral("estoque %1").arg(c->InTransaction() ? "em transação" : "sem transação");
      TSQLDataSet d;
      d.SetSQLConnection(c);
      d.SetCommandText(QStringLiteral("update FAT_MOVIMENTO_CAPA set STATUS = 'C' where EMPRESA = :E and REVENDA = "
                                      ":R and NUMERO_NOTA_FISCAL = :N and SERIE_NOTA_FISCAL = :S and "
                                      "TIPO_TRANSACAO = :T and CONTADOR = 0"));
      d.ParamByName(QStringLiteral("E")).SetAsInteger(e);
      d.ParamByName(QStringLiteral("R")).SetAsInteger(r);
      d.ParamByName(QStringLiteral("N")).SetAsInteger(int(nota));
      d.ParamByName(QStringLiteral("S")).SetAsString(serie);
      d.ParamByName(QStringLiteral("T")).SetAsString(t);
      d.ExecSQL();
      return 0;
    };
    s.EstornaFinanceiro = [this](TSQLConnection*, int, int, int, const QString& fatura, TDBXCallback*) {
      Estornos << QStringLiteral("financeiro ") + fatura;
      return FinanceiroResponde;
    };
    s.EstornaContabilidade = [this](TSQLConnection*, int, int, int, int nota, TDBXCallback*) {
      Estornos << QStringLiteral("contabil %1").arg(nota);
      return true;
    };
  }
  void ConfiguraAutoridadeCancelamento() {
    apl->SetCNPJ(kCnpj);
    db->Exec(QStringLiteral("UPDATE OR INSERT INTO GER_ESTADO (UF, COD_UF) VALUES ('SC', 42) MATCHING (UF)"));
    db->Exec(QStringLiteral("update GER_REVENDA set CNPJ = '11.222.333/0001-81', UF = 'SC', TIPO_UTILIZACAO_NFE = "
                            "'LN', NFE_AMBIENTE = 2, PATH_CERTIFICADO = ?, PASSWORD_CERTIFICADO = ?, "
                            "NFE_CERTIFICADO = '1', PASTA_NFE_EMITIDA = ?"),
             {Sefaz->Certificado(), Criptografa(Sefaz->Senha()), Emitidas});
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
    for (const auto& [duplicata, valor] : {std::pair{"01", 60.00}, std::pair{"02", 40.00}})
      db->Exec(QStringLiteral("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, "
                              "VAL_TITULO, STATUS, OPERACAO, FATOPERACAO, CONDICAO, PAGAR_RECEBER, DTA_VENCIMENTO) "
                              "values (1, 2, ?, ?, 'CR', 10, ?, 'EM', ?, ?, 5, 'R', CURRENT_DATE + 30)"),
               {Numero, QString::fromLatin1(duplicata), valor, Numero, Numero});
    if (!Contabilizada) return;
    db->Exec(QStringLiteral("update or insert into CTB_CONTA_INTEGRACAO (EMPRESA, REVENDA, EVENTO, CONTA_DEBITO, "
                            "CONTA_CREDITO) values (1, 0, 'NOTA', '1.1.04.001', '3.1.01.001') matching (EMPRESA, "
                            "REVENDA, EVENTO)"));
    contabil = std::make_unique<TdmIntegracaoContabilServer>();
    QString versao;
    ASSERT_TRUE(contabil->CriadmServer(versao)) << versao.toStdString();
    ASSERT_TRUE(contabil->IntegraContabilidade(QStringLiteral("A"), con->SQLConnection, 7, 1, 2, Numero, &Callback, 0,
                                               0, false, false, false))
        << contabil->UltimoErro().toStdString();
  }
  // Every row the reversals and the marks may touch, as one text.
  QString EstadoCancelamento(int Numero) {
    QStringList t;
    t << db->Scalar(QStringLiteral("select STATUS || '|' || coalesce(DTA_CANCELAMENTO_NOTA, '-') || '|' || CSTAT || "
                                   "'|' || coalesce(NFE_PROTOCOLO_CANCEL, '-') || '|' || NFE_XMOTIVO from "
                                   "FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = ?"),
                    {Numero})
             .toString();
    for (const char* tabela : {"FIN_TITULO", "FIN_TITULO_PAGAMENTO", "CTB_LANCAMENTO_INTEGRACAO", "GER_MENSAGEM",
                               "GER_OPERACAO"})
      t << QStringLiteral("%1:%2").arg(QLatin1String(tabela)).arg(db->Count(QLatin1String(tabela), QStringLiteral("1 = 1")));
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
    db->Exec(QStringLiteral("update FAT_MOVIMENTO_CAPA set NFE_SITUACAO = 'E', CSTAT = null where "
                            "NUMERO_NOTA_FISCAL = ?"),
             {Numero});
  }
  // The cancellation events the authority received for the key.
  int EventosCancelamento(const QString& Chave) {
    QFile f(Sefaz->Pasta() + QStringLiteral("/sefazlocal.log"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    return QString::fromUtf8(f.readAll()).count(QStringLiteral("evento 110111 ") + Chave);
  }
  QStringList Mensagens() {
    QStringList m;
    const int n = db->Count(QStringLiteral("GER_MENSAGEM"), QStringLiteral("1 = 1"));
    for (int i = 0; i < n; ++i)
      m << db->Scalar(QStringLiteral("select MENSAGEM from GER_MENSAGEM order by DTA_MENSAGEM rows ? to ?"),
                      {i + 1, i + 1})
               .toString();
    return m;
  }
  int Esperas4s() const { return int(Esperas.count(4000)); }

  QStringList Estornos;
  bool FinanceiroResponde = true;
  std::unique_ptr<TdmFaturamentoServer> fat;
  std::unique_ptr<TdmIntegracaoContabilServer> contabil;

  static TSefazLocalTeste* Sefaz;
  std::unique_ptr<TdmNotaFiscalEletronicaServer> srv;
  TCallbackEnvio Callback;
  QList<int> Esperas;
  QString Emitidas;
};

TSefazLocalTeste* EnvioNfeTest::Sefaz = nullptr;

// ---- Authorisation ----

TEST_F(EnvioNfeTest, SynchronousSendingIsAuthorisedRecordedAndCommitted) {
  struct TCaso {
    const char* Controle;
    const char* Status;
  };
  for (const TCaso& caso : {TCaso{"", "100"}, TCaso{"autoriza=150", "150"}}) {
    SCOPED_TRACE(caso.Status);
    Sefaz->Normal();
    if (*caso.Controle) Sefaz->Controle(QString::fromLatin1(caso.Controle));
    QString chave;
    const int n = Nota(&chave);
    const TResultadoEnvio r = Envia(n);
    EXPECT_TRUE(r.Ok) << r.Descricao.toStdString();
    EXPECT_EQ(r.Status, QString::fromLatin1(caso.Status));
    EXPECT_EQ(r.Situacao, QStringLiteral("A"));
    EXPECT_EQ(r.Chave, chave);
    EXPECT_EQ(r.Email, QStringLiteral("compras@cliente.com.br"));
    EXPECT_FALSE(con->SQLConnection->InTransaction());
    // Seen from another connection: committed.
    EXPECT_EQ(Coluna(n, QStringLiteral("NFE_SITUACAO")).toString(), QStringLiteral("A"));
    EXPECT_EQ(Coluna(n, QStringLiteral("CSTAT")).toInt(), QString::fromLatin1(caso.Status).toInt());
    EXPECT_TRUE(Coluna(n, QStringLiteral("NFE_PROTOCOLO_EMISSAO")).toString().startsWith(QStringLiteral("142")));
    EXPECT_EQ(Coluna(n, QStringLiteral("NFE_LOTE_ENVIO")).toInt(), n + 1);
    EXPECT_EQ(Coluna(n, QStringLiteral("INTEGRACAO_LIVRO_FISCAL")).toString(), QStringLiteral("S"));
    VerificaAutorizada(n, r);
    const QStringList h = Historico(n);
    ASSERT_GE(h.size(), 3);
    EXPECT_TRUE(h.first().contains(QStringLiteral("NF-e consultando situação da NF-e antes do envio.")));
    EXPECT_TRUE(h.last().contains(QStringLiteral("Protocolo: [")));
    EXPECT_TRUE(Esperas.isEmpty());
  }
}

TEST_F(EnvioNfeTest, ANoteOfAnotherCounterIsRecordedOnItsOwnRows) {
  const int n = Nota();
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
  EXPECT_EQ(db->Count(QStringLiteral("FAT_MOVIMENTO_NFE"), QStringLiteral("NUMERO_NOTA_FISCAL = ?"), {n}), 1);
  EXPECT_EQ(db->Count(QStringLiteral("FAT_MOVIMENTO_NFE_HISTORICO"),
                      QStringLiteral("NUMERO_NOTA_FISCAL = ? and CONTADOR <> 1"), {n}),
            0);
}

TEST_F(EnvioNfeTest, AsynchronousSendingWaitsForTheReceiptWithoutSleeping) {
  apl->SetSincroniaNfeOrigem(QStringLiteral("0"));
  // TEMPO_MAX_RETORNO_SEFAZ 3 waits 7,000 ms before the receipt query, 2 waits 2 ms; the batch
  // answers 105 once, then the protocol after one poll of 5,000 ms.
  for (const auto& [tempo, espera] : {std::pair{3, 7000}, std::pair{2, 2}, std::pair{6, 15000}}) {
    SCOPED_TRACE(tempo);
    db->Exec(QStringLiteral("update GER_NFE_WEBSERVICE set TEMPO_MAX_RETORNO_SEFAZ = ?"), {tempo});
    Esperas.clear();
    const int n = Nota();
    const TResultadoEnvio r = Envia(n);
    EXPECT_TRUE(r.Ok) << r.Descricao.toStdString();
    EXPECT_EQ(r.Status, QStringLiteral("100"));
    EXPECT_EQ(r.Situacao, QStringLiteral("A"));
    EXPECT_EQ(Esperas, (QList<int>{espera, 5000}));
    EXPECT_TRUE(Coluna(n, QStringLiteral("NFE_RECIBO_SEFAZ")).toString().startsWith(QStringLiteral("421")));
    EXPECT_FALSE(Coluna(n, QStringLiteral("NFE_DATA_HORA_RECIBO")).isNull());
    VerificaAutorizada(n, r);
  }
}

TEST_F(EnvioNfeTest, AnAlreadyAuthorisedNoteReturnsAtOnce) {
  const int n = Nota();
  db->Exec(QStringLiteral("update FAT_MOVIMENTO_CAPA set CSTAT = 100, NFE_SITUACAO = 'A', NFE_XMOTIVO = 'Autorizado' "
                          "where NUMERO_NOTA_FISCAL = ?"),
           {n});
  const int antes = Historico(n).size();
  const TResultadoEnvio r = Envia(n);
  EXPECT_TRUE(r.Ok);
  EXPECT_EQ(r.Status, QStringLiteral("100"));
  EXPECT_EQ(r.Descricao, QStringLiteral("Autorizado"));
  EXPECT_EQ(r.Xml, XmlGravado(n));
  EXPECT_EQ(Historico(n).size(), antes);
}

TEST_F(EnvioNfeTest, ACallerThatHoldsATransactionKeepsItAndCommitsItself) {
  const int n = Nota();
  con->SQLConnection->StartTransaction();
  const TResultadoEnvio r = Envia(n);
  EXPECT_TRUE(r.Ok);
  ASSERT_TRUE(con->SQLConnection->InTransaction());
  EXPECT_EQ(Coluna(n, QStringLiteral("NFE_SITUACAO")).toString(), QStringLiteral("P"));
  con->SQLConnection->Commit();
  EXPECT_EQ(Coluna(n, QStringLiteral("NFE_SITUACAO")).toString(), QStringLiteral("A"));
}

// ---- Outcomes that are not an authorisation ----

TEST_F(EnvioNfeTest, RejectionDenialAndTransportFailureEachRecordTheirSituation) {
  struct TCaso {
    const char* Nome;
    const char* Controle;
    const char* Sincronia;
    const char* Situacao;
    const char* Status;
    const char* Integra;
  };
  const TCaso casos[] = {
      {"rejection", "modo=rejeita", "1", "V", "539", "N"},
      {"denial on the receipt query", "modo=denega\nalvo=recibo", "0", "D", "110", "S"},
      {"denial on the synchronous answer", "modo=denega", "1", "D", "110", "S"},
      {"transport failure of the sending", "derruba=NFeAutorizacao4", "1", "E", "9100", "N"},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.Nome);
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
    EXPECT_TRUE(r.Xml.isEmpty());
    EXPECT_EQ(Coluna(n, QStringLiteral("NFE_SITUACAO")).toString(), QString::fromLatin1(c.Situacao));
    EXPECT_EQ(Coluna(n, QStringLiteral("INTEGRACAO_LIVRO_FISCAL")).toString(), QString::fromLatin1(c.Integra));
    EXPECT_FALSE(QFile::exists(QDir(Emitidas).filePath(chave + QStringLiteral("-nfe.xml"))));
    EXPECT_FALSE(con->SQLConnection->InTransaction());
  }
}

TEST_F(EnvioNfeTest, AReplyNamingAnotherKeyIsRefusedAndNamesNoFile) {
  struct TCaso {
    const char* Nome;
    QString Chave;
  };
  QString outra;
  NotaAmostra(++gNumero, &outra);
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
    for (const QFileInfo& f : QDir(pasta.path()).entryInfoList({QStringLiteral("*-nfe.xml")}, QDir::Files))
      arquivos << f.absoluteFilePath();
    for (const QFileInfo& f : QDir(Emitidas).entryInfoList(QDir::Files | QDir::NoDotAndDotDot))
      arquivos << f.absoluteFilePath();
    EXPECT_TRUE(arquivos.isEmpty()) << arquivos.join(u' ').toStdString();
    EXPECT_FALSE(QFile::exists(QDir(Emitidas).filePath(c.Chave + QStringLiteral("-nfe.xml"))));
    EXPECT_FALSE(con->SQLConnection->InTransaction());

    SCOPED_TRACE("the next sending queries first and records the authorisation under the note's own key");
    Sefaz->Normal();
    const TResultadoEnvio de = Envia(n);
    EXPECT_TRUE(de.Ok) << de.Descricao.toStdString();
    EXPECT_EQ(de.Situacao, QStringLiteral("A"));
    EXPECT_EQ(de.Chave, chave);
    VerificaAutorizada(n, de);
    QFile::remove(QDir(Emitidas).filePath(chave + QStringLiteral("-nfe.xml")));
  }
}

TEST_F(EnvioNfeTest, TransportFailureKeepsTheSignedXmlAndResendInModeEKeepsIt) {
  Sefaz->Controle(QStringLiteral("derruba=NFeAutorizacao4"));
  QString chave;
  const int n = Nota(&chave);
  const TResultadoEnvio falha = Envia(n);
  ASSERT_EQ(falha.Situacao, QStringLiteral("E"));
  EXPECT_TRUE(falha.Descricao.contains(QStringLiteral(" - [")));
  // One wait of 3,000 ms before the query of the key, which answers 217: the note stays "E".
  EXPECT_EQ(Esperas, (QList<int>{3000}));
  const QByteArray assinado = XmlGravado(n);
  ASSERT_TRUE(assinado.contains("<X509Data>"));
  EXPECT_TRUE(Historico(n).last().contains(QStringLiteral("NF-e não pode ser enviada/consultada por problema técnico.")));

  // The note reached the authority after all (the answer was lost): resending in mode "E" finds
  // it authorised and keeps the very document that was signed and sent.
  Sefaz->Normal();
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
  const qsizetype ini = assinado.indexOf("<NFe");
  EXPECT_TRUE(proc.contains(assinado.mid(ini)));
  VerificaAutorizada(n, r);
}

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

TEST_F(EnvioNfeTest, ResendInModeEOfADeniedNoteGivesUpAfterSevenRefusalsAndReversesNothing) {
  ConfiguraCancelamento();
  Sefaz->Controle(QStringLiteral("modo=denega"));
  QString chave;
  const int n = Nota(&chave);
  ASSERT_EQ(Envia(n).Situacao, QStringLiteral("D"));
  Sefaz->Normal();
  Sefaz->Controle(QStringLiteral("recusaEvento=20\ncStatEvento=580"));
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
  EXPECT_FALSE(con->SQLConnection->InTransaction());
}

TEST_F(EnvioNfeTest, ResendInModeEWith888CancelsAfterSixRefusalsAndReversesTheNote) {
  ConfiguraCancelamento();
  QString chave;
  const int n = Nota(&chave);
  ASSERT_EQ(Envia(n).Situacao, QStringLiteral("A"));
  PerdeResposta(n);
  const QString emissao = Coluna(n, QStringLiteral("NFE_PROTOCOLO_EMISSAO")).toString().trimmed();
  Sefaz->Controle(QStringLiteral("consulta=888\nrecusaEvento=6\ncStatEvento=580"));
  Esperas.clear();
  const TResultadoEnvio r = Envia(n, QStringLiteral("E"));
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.Status, QStringLiteral("888"));
  EXPECT_EQ(EventosCancelamento(chave), 7);
  EXPECT_EQ(Esperas4s(), 7);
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
  const QByteArray xml = XmlGravado(n);
  EXPECT_TRUE(xml.startsWith("<?xml") || xml.startsWith("<nfeProc")) << xml.left(80).toStdString();
  EXPECT_TRUE(xml.contains("</protNFe></nfeProc>"));
  EXPECT_TRUE(xml.contains("<tpEvento>110111</tpEvento>"));
  EXPECT_TRUE(xml.trimmed().endsWith("</retEnvEvento>")) << xml.right(80).toStdString();
  EXPECT_TRUE(QFile::exists(QDir(Emitidas).filePath(chave + QStringLiteral("-can.xml"))));
  EXPECT_FALSE(con->SQLConnection->InTransaction());
}

TEST_F(EnvioNfeTest, ASilentEventServiceStopsTheCancellationAfterFifteenAttempts) {
  ConfiguraCancelamento();
  QString chave;
  const int n = Nota(&chave);
  ASSERT_EQ(Envia(n).Situacao, QStringLiteral("A"));
  PerdeResposta(n);
  Sefaz->Controle(QStringLiteral("consulta=888\nderruba=NFeRecepcaoEvento4"));
  Esperas.clear();
  Envia(n, QStringLiteral("E"));
  EXPECT_EQ(Esperas4s(), 15);
  EXPECT_EQ(Mensagens(), QStringList{QStringLiteral("Não foi possivel cancelar a NF-e: %1 série: 1").arg(n)});
  EXPECT_TRUE(Estornos.isEmpty());
  EXPECT_NE(Coluna(n, QStringLiteral("STATUS")).toString(), QStringLiteral("C"));
}

TEST_F(EnvioNfeTest, AFailedReversalAfter135KeepsTheCancellation) {
  ConfiguraAutoridadeCancelamento();
  QString chave;
  const int n = Nota(&chave);
  ASSERT_EQ(Envia(n).Situacao, QStringLiteral("A"));
  FinanceiroDaNota(n, true);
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
  db->Exec(QStringLiteral("delete from FIN_TITULO_PAGAMENTO"));
  const QVariant dataEstoque = Coluna(n, QStringLiteral("DTA_CANCELAMENTO_NOTA"));
  QString parametro;
  srv->CancelaNFeErroNFSe(1, 2, n, 5, 0, QStringLiteral("1"), QStringLiteral("P21"), QStringLiteral("S"), QString(),
                          parametro, &Callback, 0);
  EXPECT_EQ(srv->sPvStatusNFe, QStringLiteral("101"));
  EXPECT_EQ(db->Scalar(QStringLiteral("select list(DUPLICATA || ' ' || STATUS, ', ') from (select DUPLICATA, STATUS "
                                      "from FIN_TITULO order by DUPLICATA)"))
                .toString(),
            QStringLiteral("01 CA, 02 CA"));
  EXPECT_EQ(db->Count(QStringLiteral("CTB_LANCAMENTO_INTEGRACAO"), QStringLiteral("1 = 1")), 4);
  EXPECT_EQ(Coluna(n, QStringLiteral("CSTAT")).toInt(), 135) << "the marks stay as the cancellation wrote them";
  EXPECT_EQ(Coluna(n, QStringLiteral("DTA_CANCELAMENTO_NOTA")), dataEstoque);
  EXPECT_EQ(Mensagens().size(), 1);
  EXPECT_FALSE(con->SQLConnection->InTransaction());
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
  FinanceiroDaNota(n, false);
  PerdeResposta(n);
  Sefaz->Controle(QStringLiteral("consulta=888"));
  Callback.Mensagens.clear();
  Envia(n, QStringLiteral("E"));
  // Nothing posted to accounting is nothing to reverse: the note is cancelled whole.
  EXPECT_EQ(Coluna(n, QStringLiteral("STATUS")).toString(), QStringLiteral("C"));
  EXPECT_EQ(Coluna(n, QStringLiteral("CSTAT")).toInt(), 135);
  EXPECT_EQ(db->Scalar(QStringLiteral("select list(DUPLICATA || ' ' || STATUS || ' ' || VAL_TITULO, ', ') from "
                                      "(select DUPLICATA, STATUS, VAL_TITULO from FIN_TITULO order by DUPLICATA)"))
                .toString(),
            QStringLiteral("01 CA 60.00, 02 CA 40.00"));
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
  db->Exec(QStringLiteral("insert into CTB_REF_CRUZADA (EMPRESA, REVENDA, SEQUENCIA, TIPO, OPERACAO, REF_CRUZADA, "
                          "CONTA_DEBITO, CONTA_CREDITO) values (1, 0, 1, 'CR', 'LC', 41, '1.1.03', '3.1.02')"));
  for (const bool moduloVivo : {true, false}) {
    SCOPED_TRACE(moduloVivo ? "accounting module alive" : "no accounting module alive");
    contabil.reset();
    delete dmIntegracaoContabilServer;
    apl->SetDataProcessamento(Date());
    QString chave;
    const int n = Nota(&chave);
    ASSERT_EQ(Envia(n).Situacao, QStringLiteral("A"));
    FinanceiroDaNota(n, true, QDate(2026, 12, 1));
    if (HasFatalFailure()) return;
    db->Exec(QStringLiteral("update FIN_TITULO set REFCRUZADA = 41, DTA_CONTABIL = '2026-12-01' where TITULO = ?"), {n});
    ASSERT_TRUE(contabil->LancaContabilidade(QStringLiteral("L"), con->SQLConnection, 1, 2, n, n, 7, &Callback,
                                             QStringLiteral("null"), QStringLiteral("0"), 0, QString(), 0, QString()))
        << contabil->UltimoErro().toStdString();
    const auto lancamentos = [&] {
      return db->Scalar(QStringLiteral("select list(TIPO || ' ' || CONTA || ' ' || NATUREZA || ' ' || VALOR || ' ' || "
                                       "DTA_LANCAMENTO || ' ' || ESTORNADO, ', ') from (select * from "
                                       "CTB_LANCAMENTO_INTEGRACAO where OPERACAO = ? order by LANCAMENTO)"),
                        {n})
          .toString();
    };
    ASSERT_EQ(lancamentos().toStdString(),
              "A 1.1.04.001 D 100.00 2026-12-01 N, A 3.1.01.001 C 100.00 2026-12-01 N, T 1.1.03 D 60.00 2026-12-01 N, "
              "T 3.1.02 C 60.00 2026-12-01 N, T 1.1.03 D 40.00 2026-12-01 N, T 3.1.02 C 40.00 2026-12-01 N");
    if (!moduloVivo) contabil.reset();
    ASSERT_EQ(dmIntegracaoContabilServer != nullptr, moduloVivo);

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
    EXPECT_EQ(lancamentos().toStdString(),
              "A 1.1.04.001 D 100.00 2026-12-01 S, A 3.1.01.001 C 100.00 2026-12-01 S, T 1.1.03 D 60.00 2026-12-01 S, "
              "T 3.1.02 C 60.00 2026-12-01 S, T 1.1.03 D 40.00 2026-12-01 S, T 3.1.02 C 40.00 2026-12-01 S, "
              "C 1.1.03 C 60.00 2026-12-03 N, C 3.1.02 D 60.00 2026-12-03 N, C 1.1.03 C 40.00 2026-12-03 N, "
              "C 3.1.02 D 40.00 2026-12-03 N, C 1.1.04.001 C 100.00 2026-12-03 N, C 3.1.01.001 D 100.00 2026-12-03 N");
    EXPECT_EQ(db->Scalar(QStringLiteral("select count(*) from (select CONTA from CTB_LANCAMENTO_INTEGRACAO where "
                                        "OPERACAO = ? group by CONTA having sum(case NATUREZA when 'D' then VALOR else "
                                        "-VALOR end) <> 0)"),
                         {n})
                  .toInt(),
              0);
    EXPECT_FALSE(con->SQLConnection->InTransaction());
  }
}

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
    EXPECT_EQ(m.first().startsWith(QStringLiteral("Esta N.F. não possui as informações necessárias")), c.Mensagem);
    EXPECT_EQ(Esperas4s(), c.Mensagem ? 0 : 7);
    EXPECT_TRUE(Estornos.isEmpty());
  }
}

// ---- Contingency ----

TEST_F(EnvioNfeTest, ContingencyRegistersInDpecOrEpec) {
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
    const int n = Nota(&chave, &chaveDpec);
    const TResultadoEnvio r = Envia(n, QStringLiteral("P"), QString::fromLatin1(c.Servico));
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
    EXPECT_FALSE(xml.contains("@REG_DPEC@"));
    EXPECT_EQ(xml, r.Xml);
    const QString resposta = Coluna(n, QStringLiteral("XML_NFE_DPEC"), QStringLiteral("FAT_MOVIMENTO_NFE")).toString();
    EXPECT_TRUE(resposta.contains(QString::fromLatin1(c.Nome) == u"DPEC" ? QStringLiteral("retDPEC")
                                                                        : QStringLiteral("retEnvEvento")));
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
  db->Exec(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN, GRUPO) values (1, 'ADM', 0)"));
  db->Exec(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN, GRUPO) values (3, 'FISCAL', 5)"));
  db->Exec(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN, GRUPO) values (4, 'OUTRO', 5)"));
  db->Exec(QStringLiteral("insert into GER_USUARIO_MENU (USUARIO, MENU, EMPRESA, REVENDA) values (3, 15195, 1, 2)"));
  db->Exec(QStringLiteral("insert into GER_USUARIO_MENU (USUARIO, MENU, EMPRESA, REVENDA) values (1, 15195, 1, 2)"));
  Sefaz->Controle(QStringLiteral("derruba=NFeStatusServico4"));
  const int n = Nota();
  const TResultadoEnvio r = Envia(n);
  EXPECT_EQ(r.Situacao, QStringLiteral("C")) << r.Descricao.toStdString();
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
  apl->SetWsNfeStatusServicoSVC(Sefaz->Url(QStringLiteral("NFeStatusServico4"), true));
  apl->SetWsNfeRecepcaoSVC(Sefaz->Url(QStringLiteral("NFeAutorizacao4"), true));
  apl->SetWsNfeRetRecepcaoSVC(Sefaz->Url(QStringLiteral("NFeRetAutorizacao4"), true));
  apl->SetWsNfeConsultaProtocoloSVC(Sefaz->Url(QStringLiteral("NFeConsultaProtocolo4"), true));
  Sefaz->Controle(QStringLiteral("derruba=NFeStatusServico4"));
  QString chaveDpec;
  const int n = Nota(nullptr, &chaveDpec);
  const TResultadoEnvio r = Envia(n);
  EXPECT_TRUE(r.Ok) << r.Descricao.toStdString();
  EXPECT_EQ(r.Situacao, QStringLiteral("A"));
  EXPECT_EQ(r.Chave, chaveDpec);
  EXPECT_EQ(Coluna(n, QStringLiteral("NFE_CHAVE_ACESSO")).toString(), chaveDpec);
  QString saida;
  EXPECT_TRUE(VerificaAssinatura(XmlGravado(n), &saida)) << saida.toStdString();

  // Both authorities down: the note stays "E".
  Sefaz->Normal();
  Sefaz->Controle(QStringLiteral("modo=fora\nsvc=fora"));
  const int outra = Nota();
  const TResultadoEnvio e = Envia(outra);
  EXPECT_FALSE(e.Ok);
  EXPECT_EQ(e.Situacao, QStringLiteral("E"));
  const QStringList h = Historico(outra);
  EXPECT_TRUE(h.last().contains(QStringLiteral("Sefaz de Origem e Sefaz Virtual de Contingência"))) << h.last().toStdString();
}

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
  ASSERT_EQ(pedidos.size(), 2);
  EXPECT_EQ(pedidos[0].toObject().value("Rota").toString(), QStringLiteral("/NFe/Consulta"));
  EXPECT_EQ(pedidos[1].toObject().value("Rota").toString(), QStringLiteral("/NFe/Autoriza"));

  SCOPED_TRACE("sent again (stored as 06000, not 100), the middleware's answer to the query decides");
  const TResultadoEnvio again = Envia(n);
  EXPECT_TRUE(again.Ok);
  EXPECT_EQ(again.Situacao, QStringLiteral("A"));
  const QJsonArray depois = norvel.Pedidos();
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
  venda.UrlServico = norvel.Base();
  venda.ChaveRequisicao = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
  venda.SerialPos = QStringLiteral("POS-1");
  venda.ValorTotalVenda = 50;
  ASSERT_TRUE(venda.Executa()) << venda.XmlRetorno().toStdString();
  QString chave;
  const int n = Nota(&chave);
  MudaModelo(n, chave, QStringLiteral("59"));
  db->Exec(QStringLiteral("update FAT_MOVIMENTO_CAPA set FATOPERACAO = 88 where NUMERO_NOTA_FISCAL = ?"), {n});
  db->Exec(QStringLiteral("insert into FAT_OPERACAO_CONDICAO (EMPRESA, REVENDA, OPERACAO, CONDICAO, CONTADOR, "
                          "ID_REFERENCIA_CLIENT_SAT, ID_PAGAMENTO_SEFAZ_SAT) values (1, 2, 88, 1, 1, ?, ?)"),
           {venda.IdReferenciaClient, venda.IdPagamento.toInt()});
  const TResultadoEnvio r = Envia(n, QStringLiteral("P"), QStringLiteral("SCERecepcaoRFB"),
                                  QStringLiteral(",03;50,00;") + venda.IdReferenciaClient + QStringLiteral(","));
  EXPECT_TRUE(r.Ok) << r.Descricao.toStdString();
  EXPECT_EQ(r.Situacao, QStringLiteral("A"));
  EXPECT_FALSE(Coluna(n, QStringLiteral("NUMERO_CFE_SAT")).toString().isEmpty()) << "the coupon's number";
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
  EXPECT_TRUE(r.Ok) << r.Descricao.toStdString();
  EXPECT_EQ(r.Status, QStringLiteral("124"));
  EXPECT_EQ(r.Situacao, QStringLiteral("C"));
  EXPECT_TRUE(r.Descricao.startsWith(QStringLiteral("[MC015] "))) << r.Descricao.toStdString();
}

// ---- After the record ----

TEST_F(EnvioNfeTest, TheDanfeOfARentalNoteIsRenderedAfterTheRecordAndBestEffort) {
  db->Exec(QStringLiteral("update GER_REVENDA set INTEGRACAO_MOVIDA = 'S'"));
  db->Exec(QStringLiteral("insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, MOVIDA_CONTRATO) values "
                          "(1, 2, 5, 'CT-1')"));
  const int n = Nota();
  const TResultadoEnvio r = Envia(n);
  ASSERT_TRUE(r.Ok);
  EXPECT_FALSE(Coluna(n, QStringLiteral("NFCE_DANFE"), QStringLiteral("FAT_MOVIMENTO_NFE")).toString().isEmpty());

  // Without a DANFE module the note is still recorded, and the failure reported.
  apl->SetModuloDanfe(QStringLiteral("ModuloDanfeInexistente"));
  Callback.Mensagens.clear();
  const int outra = Nota();
  const TResultadoEnvio s = Envia(outra);
  EXPECT_TRUE(s.Ok);
  EXPECT_EQ(Coluna(outra, QStringLiteral("NFE_SITUACAO")).toString(), QStringLiteral("A"));
  EXPECT_TRUE(Coluna(outra, QStringLiteral("NFCE_DANFE"), QStringLiteral("FAT_MOVIMENTO_NFE")).isNull());
  ASSERT_FALSE(Callback.Mensagens.isEmpty());
  EXPECT_TRUE(Callback.Mensagens.first().contains(QStringLiteral("DANFE"))) << Callback.Mensagens.first().toStdString();
}

TEST_F(EnvioNfeTest, AFileThatCannotBeSavedIsReportedApartAndTheRecordStays) {
  // The folder of the issued notes is a file: nothing can be written there.
  QFile bloqueio(Emitidas);
  ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
  bloqueio.close();
  const int n = Nota();
  const TResultadoEnvio r = Envia(n);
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
  EXPECT_ANY_THROW(Envia(negada));
  EXPECT_FALSE(con->SQLConnection->InTransaction());
  EXPECT_EQ(Coluna(negada, QStringLiteral("NFE_SITUACAO")).toString(), QStringLiteral("D"));
  EXPECT_EQ(Coluna(negada, QStringLiteral("CSTAT")).toInt(), 110);
}

// ---- Recording rules ----

TEST_F(EnvioNfeTest, RecordingRules) {
  const int n = Nota();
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
  EXPECT_EQ(db->Count(QStringLiteral("FAT_INUTILIZA_NUMEROS_NFE"), QStringLiteral("NRO_INICIAL = ?"), {n}), 1);
  EXPECT_EQ(Coluna(n, QStringLiteral("NFE_PROTOCOLO_CANCEL")).toString(), QStringLiteral("142000000000001"));

  // The SAT payment identifiers of the note's operation.
  db->Exec(QStringLiteral("update FAT_MOVIMENTO_CAPA set FATOPERACAO = 77 where NUMERO_NOTA_FISCAL = ?"), {n});
  db->Exec(QStringLiteral("insert into FAT_OPERACAO_CONDICAO (EMPRESA, REVENDA, OPERACAO, CONDICAO, CONTADOR, "
                          "ID_PAGAMENTO_SEFAZ_SAT) values (1, 2, 77, 1, 1, 555)"));
  db->Exec(QStringLiteral("insert into FAT_OPERACAO_CONDICAO (EMPRESA, REVENDA, OPERACAO, CONDICAO, CONTADOR, "
                          "ID_PAGAMENTO_SEFAZ_SAT) values (1, 2, 77, 2, 1, 556)"));
  srv->AtualizaPagamentosSat(QStringLiteral(
      "{\"cStat\":\"06000\",\"RetornoIntegradorList\":[{\"IdPagamento\":555,\"IdFila\":12,\"Retorno\":\"34\"}]}"));
  EXPECT_EQ(db->Scalar(QStringLiteral("select ID_FILA_SEFAZ_SAT from FAT_OPERACAO_CONDICAO where CONDICAO = 1")).toInt(), 12);
  EXPECT_EQ(db->Scalar(QStringLiteral("select ID_RETORNO_SEFAZ_SAT from FAT_OPERACAO_CONDICAO where CONDICAO = 1")).toInt(),
            34);
  EXPECT_TRUE(db->Scalar(QStringLiteral("select ID_FILA_SEFAZ_SAT from FAT_OPERACAO_CONDICAO where CONDICAO = 2")).isNull());

  // The DF-e log is moved aside once it passes 500,000 bytes.
  const QString log = ArquivoLogBrivoNfe();
  srv->GravaLogBrivo(QString(500001, u'a'));
  EXPECT_FALSE(QFile::exists(log));
  EXPECT_EQ(QDir(pasta.path()).entryList({QStringLiteral("Log*.txt")}).size(), 1);
  srv->GravaLogBrivo(QStringLiteral("linha"));
  EXPECT_LT(QFileInfo(log).size(), 100);
}

TEST(EnvioNfeStatusTest, KnownStatuses) {
  for (const char* s : {"100", "103", "104", "105", "107", "110", "124", "150", "217", "9101"})
    EXPECT_TRUE(StatusConhecidoEnvioNfe(QString::fromLatin1(s))) << s;
  for (const char* s : {"", "0", "10", "204", "539", "9100"})
    EXPECT_FALSE(StatusConhecidoEnvioNfe(QString::fromLatin1(s))) << s;
}

}  // namespace nfe_envio_test
