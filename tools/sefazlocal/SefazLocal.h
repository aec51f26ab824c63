#pragma once
// A local stand-in for the state tax authority (SEFAZ): the NF-e 4.00 web services over HTTPS
// with client certificates, on 127.0.0.1. Each request is validated against the official
// schemas, its signature verified against the test authority and its access key checked.
//
// Services (path, then the SVC contingency twin under /svc/): /ws/NFeStatusServico4,
// /ws/NFeAutorizacao4, /ws/NFeRetAutorizacao4, /ws/NFeConsultaProtocolo4,
// /ws/NFeRecepcaoEvento4, /ws/NFeInutilizacao4, /ws/SCERecepcaoRFB (DPEC),
// /ws/NFeDistribuicaoDFe, /ws/CTeDistribuicaoDFe (the CT-e request has no stored schema: its
// layout is checked element by element, as the detail of the events without a schema of their own).
//
// POST /controle with lines "chave=valor" sets the behaviour (an empty value clears it):
//   modo=normal | rejeita | denega | fora | lento
//   cStat=<code>, xMotivo=<text>   the rejection or denial (defaults 539 / 110)
//   alvo=sincrono | recibo         where a denial or rejection shows (default both)
//   atraso=<ms>                    the delay of the slow mode (default 3000)
//   svc=fora                       the SVC twin is down as well
//   autoriza=150                   notes are authorised with 150 (late authorisation) instead of 100
//   derruba=<service>[,<service>]  those services (e.g. NFeAutorizacao4) drop the connection
//                                  without an answer, while the others answer as usual
//   chaveResposta=<text>           the authorisation's protocols name this key instead of the
//                                  note's own (a faulty answer, for the sender's checks)
//   recusaEvento=<n>               the next n events are refused (each one counts), then
//   cStatEvento=<code>             they are treated as usual; the refusal's status (default 580)
//   consulta=<cStat>               the status query answers this status for every known key that
//                                  is not cancelled (e.g. 888), with the note's protocol
//   distribuicao=limpa             empties the DF-e distribution queues (NF-e and CT-e), their
//                                  first NSU back to 1
//   documento=<schema> <file>      queues the file's document under that schema with the next
//                                  NSU: procNFe and resNFe in the NF-e queue, procCTe in the CT-e one
//   docZip=<schema> <file>         queues the file's text as the docZip itself, sent as it is (a
//                                  hostile or broken one: not Base64, not gzip, inflating to
//                                  gigabytes), with the next NSU
//   lote=<n>                       documents per distribution batch (default 50)
//   nsuInicial=<n>                 the first document of each distribution queue has NSU n (the
//                                  queued ones are renumbered from there; default 1): the national
//                                  NSUs run to 15 digits
// "fora" makes the normal services answer the status query with 108 and drop every other
// request without an answer; the SVC twin stays up.
//
// As the real service, it answers only the homologation environment (tpAmb 1: 252), checks the
// signer certificate against the test authority's chain (290, 293) and its CNPJ base against the
// emitter's (213), the access key against every field it is made of, cNF and the year and month
// of dhEmi included (502), the moment of issue against its receipt (703 more than 5 minutes
// ahead, 228 older than 30 days), the same number under another key (539), a CST group from an
// issuer of the Simples Nacional (590), the note's total against the sum of its parts (610), and
// keeps the voided number ranges (256 voided twice, 241 a range holding a used number, 206 a
// voided number sent; 224 a range whose start is above its end, 453 a future year).
// Events: the author's CNPJ base against the signer's (213), the issuer's events against the
// note's issuer (574), dhEvento against the receipt (578 beyond 5 minutes ahead) and the note's
// issue (577), a correction letter of a cancelled or denied note (580), the cancellation of a
// denied one (205). The DF-e distribution answers only the company of the client certificate
// (593), by the batch after ultNSU, one document by its NSU (consNSU) or one note by its key
// (consChNFe).
// The events without a stored schema of their own pass the generic event envelope and then
// their detail element by element (SefazLocalLeiautes.h: 225 off the layout or of an unknown
// kind); the recipient's manifestations go to the national environment only (cOrgao 91, else
// 490) and are answered for any valid key.

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <memory>

struct _xmlSchema;
struct _xmlNode;
class QSslServer;
class QSslSocket;
class QFile;

class TSefazLocal : public QObject {
  Q_OBJECT
 public:
  TSefazLocal(QString PastaXsd, QString CaPem, QSslConfiguration Tls, QString Log);
  ~TSefazLocal() override;

  // Listens on 127.0.0.1; returns the port (0 when it cannot listen).
  quint16 Escuta(quint16 Porta);
  // Adds a document to the DF-e distribution, numbered by NSU: a CT-e schema (procCTe) to the
  // CT-e queue, any other (procNFe, resNFe) to the NF-e one.
  // Bruto: Xml is the docZip text itself, sent as it is (no gzip, no Base64).
  void AdicionaDocumentoDistribuicao(const QByteArray& Xml, const QString& Schema, bool Bruto = false);
  static bool SchemaDeCTe(const QString& Schema);

 private:
  struct TNota {
    QString Chave, nProt, dhRecbto, cStat, xMotivo, Digest;
    bool Cancelada = false;
    QString ProtXml;
    QDateTime DhEmi;  // the note's moment of issue
    // Denied (110, 301, 302 and their kin): never authorised, so neither cancelled nor corrected.
    bool Denegada() const { return cStat.startsWith(u"11") || cStat.startsWith(u"30"); }
  };
  struct TLote {
    QList<QString> Protocolos;  // protNFe texts
    int Consultas = 0;
    QString cStatLote = QStringLiteral("104");
    QString xMotivoLote = QStringLiteral("Lote processado");
  };
  struct TFaixa {
    QString Cnpj, Modelo;
    int Serie = 0;
    qint64 Inicio = 0, Fim = 0;
  };
  struct TDocDist {
    QString Schema;
    QByteArray Xml;
    bool Bruto = false;  // Xml is the docZip text as sent
  };

  void NovaConexao();
  void Le(QSslSocket* s);
  void Atende(QSslSocket* s, const QByteArray& Caminho, const QByteArray& Corpo);
  void Responde(QSslSocket* s, int Codigo, const QByteArray& Corpo, const QByteArray& Tipo);
  QByteArray Controle(const QByteArray& Corpo);
  QByteArray Servico(const QString& Servico, bool Svc, const QByteArray& Corpo, bool& SemResposta);

  QString StatusServico(const QString& Payload);
  QString Autorizacao(const QString& Payload, bool Svc);
  QString RetAutorizacao(const QString& Payload);
  QString ConsultaProtocolo(const QString& Payload);
  QString Evento(const QString& Payload, bool Svc);
  QString Inutilizacao(const QString& Payload);
  QString Dpec(const QString& Payload);
  QString Distribuicao(const QString& Payload, bool Cte);

  // Schema and signature of a request; empty when both are right, else the rejection "cStat|xMotivo".
  QString Valida(const QByteArray& Payload, const QString& Xsd, bool Assinado);
  // The chain of each signer certificate of a signed request: empty when every one is of the test
  // authority, else the rejection "cStat|xMotivo". Keeps the CNPJ of the signer in FCnpjAssinante.
  QString ValidaCertificadoAssinante(_xmlNode* Raiz);
  // The rules of the note's content (infNFe): empty when it keeps them, else "cStat|xMotivo" —
  // 590 a CST group from an issuer of the Simples Nacional (CRT 1), 610 a total that is not the
  // sum of its parts.
  static QString ConfereRegrasNota(_xmlNode* InfNFe);
  // Whether number Numero of model and series of the CNPJ is voided.
  bool Inutilizado(const QString& Cnpj, const QString& Modelo, int Serie, qint64 Numero) const;
  QString Protocolo(const QString& Chave, const QString& cStat, const QString& xMotivo, const QString& Digest);
  QString NovoNumero(const QString& Prefixo);
  QString Agora() const;
  void Registra(const QString& Linha);

  QString FPastaXsd, FCaPem;
  QSslConfiguration FTls;
  std::unique_ptr<QFile> FLog;
  QSslServer* FServidor = nullptr;
  QHash<QString, _xmlSchema*> FSchemas;
  QHash<QSslSocket*, QByteArray> FBuffers;
  QMap<QString, QString> FControle;
  QHash<QString, TNota> FNotas;
  QHash<QString, TLote> FLotes;
  QList<TDocDist> FDistribuicao, FDistribuicaoCTe;
  qint64 FNsuInicial = 1;  // the NSU of each queue's first document
  QHash<QString, QString> FEventos;  // key + event type + sequence -> protocol
  QList<TFaixa> FInutilizadas;
  QString FCnpjAssinante;
  QString FCnpjCliente;  // the CNPJ of the TLS client certificate of the request being served
  qint64 FSequencia = 0;
};
