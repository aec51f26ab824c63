/*
 * Plays the tax authority's SOAP services over TLS on the loopback address. Le gathers a
 * connection's bytes until one HTTP request is whole, Atende sends it to Controle or to Servico,
 * and Servico unwraps the payload, calls the handler of the named service and wraps the XML it
 * returns. The handlers share state in memory: notes by access key, batches by receipt number,
 * voided number ranges, and the FControle settings that POST /controle writes to force outcomes.
 * Checks report a refusal as "code|reason" text, and an empty string means accepted.
 */
#include "SefazLocal.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QSslServer>
#include <QSslSocket>
#include <QTimeZone>
#include <QTimer>
#include <cmath>

#include "NfeConAssinatura.h"
#include "SefazLocalLeiautes.h"
#include "SefazLocalXml.h"

using namespace sefazlocal;

namespace {

// The CNPJ an ICP-Brasil certificate names (its common name).
QString CnpjDoCertificadoSefazLocal(X509* Cert) {
  // OpenSSL truncates the name to the buffer and ends it with a NUL. A subject without a common
  // name gives -1, and so an empty CNPJ.
  char cn[512] = {};
  if (X509_NAME_get_text_by_NID(X509_get_subject_name(Cert), NID_commonName, cn, sizeof cn) < 0) return {};
  return CnpjDoNomeSefazLocal(QString::fromUtf8(cn));
}

// The payload of a SOAP request: the first element inside nfeDadosMsg, as its own document text.
QByteArray Payload(const QByteArray& Corpo) {
  TXml soap(Corpo);
  // The NF-e wrapper is tried first, then the CT-e one; a body with neither gives an empty
  // payload.
  xmlNodePtr dados = TXml::Busca(soap.Raiz(), "nfeDadosMsg");
  if (!dados) dados = TXml::Busca(soap.Raiz(), "cteDadosMsg");
  if (!dados) return {};
  // Line breaks or indentation inside the wrapper are text nodes of their own, so they are skipped
  // to reach the payload's root element.
  xmlNodePtr el = dados->children;
  while (el && el->type != XML_ELEMENT_NODE) el = el->next;
  if (!el) return {};
  // The element's own text: it declares its namespace itself, and copying it into another
  // document would rename the namespaces it uses (and break its signature).
  xmlBufferPtr buf = xmlBufferCreate();
  // Level 0 and format 0 write the element without added indentation. New whitespace inside a
  // signed element would change its digest, and the signature check would fail.
  xmlNodeDump(buf, soap.Doc, el, 0, 0);
  // The bytes are copied out because the buffer's content goes away with xmlBufferFree.
  QByteArray r(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
  xmlBufferFree(buf);
  return r;
}

}  // namespace

// An empty Log leaves FLog null, which turns Registra into a no-op. The xmlsec start-up belongs
// here because Valida verifies signatures with it later.
TSefazLocal::TSefazLocal(QString PastaXsd, QString CaPem, QSslConfiguration Tls, QString Log)
    : FPastaXsd(std::move(PastaXsd)), FCaPem(std::move(CaPem)), FTls(std::move(Tls)) {
  if (!Log.isEmpty()) {
    FLog = std::make_unique<QFile>(Log);
    FLog->open(QIODevice::Append | QIODevice::Text);
  }
  nfecon::IniciaXmlSec();
}

// Valida parses each schema once and keeps the raw pointer in FSchemas, so they are released here.
// A slot left null by a failed parse is harmless, as xmlSchemaFree accepts null.
TSefazLocal::~TSefazLocal() {
  for (auto* s : std::as_const(FSchemas)) xmlSchemaFree(s);
}

// Port 0 lets the system choose a free port, which is why the port really in use is returned; 0
// means that listening failed. The TLS settings and the handlers are in place before listen, so
// they apply to the first client too.
quint16 TSefazLocal::Escuta(quint16 Porta) {
  FServidor = new QSslServer(this);
  FServidor->setSslConfiguration(FTls);
  FServidor->setHandshakeTimeout(10000);
  connect(FServidor, &QSslServer::pendingConnectionAvailable, this, &TSefazLocal::NovaConexao);
  connect(FServidor, &QSslServer::errorOccurred, this, [this](QSslSocket*, QAbstractSocket::SocketError e) {
    Registra(QStringLiteral("erro de conexão %1").arg(e));
  });
  connect(FServidor, &QSslServer::peerVerifyError, this,
          [this](QSslSocket*, const QSslError& e) { Registra(QStringLiteral("TLS: ") + e.errorString()); });
  if (!FServidor->listen(QHostAddress::LocalHost, Porta)) return 0;
  return FServidor->serverPort();
}

void TSefazLocal::NovaConexao() {
  while (FServidor->hasPendingConnections()) {
    auto* s = qobject_cast<QSslSocket*>(FServidor->nextPendingConnection());
    if (!s) continue;
    connect(s, &QSslSocket::readyRead, this, [this, s] { Le(s); });
    connect(s, &QSslSocket::disconnected, this, [this, s] {
      // Buffers are keyed by the socket's address. Without this removal, a later socket allocated
      // at the same address would start with the old one's leftover bytes. The socket is deleted
      // later because it is still emitting the signal handled here.
      FBuffers.remove(s);
      s->deleteLater();
    });
    // Data that arrived before readyRead was connected raises no signal for this slot, so it is
    // read at once; otherwise a request already complete would wait forever.
    if (s->bytesAvailable()) Le(s);
  }
}

// Runs once for each chunk that arrives, and returns without answering until the headers and the
// whole body are in the buffer.
void TSefazLocal::Le(QSslSocket* s) {
  QByteArray& b = FBuffers[s];
  b += s->readAll();
  const qsizetype fimCab = b.indexOf("\r\n\r\n");
  if (fimCab < 0) return;
  const QList<QByteArray> linhas = b.left(fimCab).split('\n');
  const QList<QByteArray> primeira = linhas.value(0).trimmed().split(' ');
  qsizetype tamanho = 0;
  // The names are compared in lower case because HTTP header names ignore case; 15 is the length
  // of "content-length:". Without that header the size stays 0 and the request is complete at the
  // blank line.
  for (const QByteArray& l : linhas)
    if (l.toLower().startsWith("content-length:")) tamanho = l.mid(15).trimmed().toLongLong();
  // The 4 is the blank line's "\r\n\r\n". With the headers ending at 120 and a length of 500, the
  // request is whole once 624 bytes are buffered.
  if (b.size() - fimCab - 4 < tamanho) return;
  const QByteArray corpo = b.mid(fimCab + 4, tamanho);
  // The body is already copied, and b is not used after this point: answering closes the
  // connection, and the disconnected handler then removes the very entry b refers to.
  b.clear();
  if (primeira.value(0) != "POST") {
    Responde(s, 405, "use POST", "text/plain");
    return;
  }
  Atende(s, primeira.value(1), corpo);
}

// Each answer closes its connection, so a client opens a new one for every request.
// disconnectFromHost sends what is still queued before it closes, so the answer is not cut short.
void TSefazLocal::Responde(QSslSocket* s, int Codigo, const QByteArray& Corpo, const QByteArray& Tipo) {
  QByteArray r = "HTTP/1.1 " + QByteArray::number(Codigo) + (Codigo == 200 ? " OK" : " Erro") +
                 "\r\nContent-Type: " + Tipo + "\r\nContent-Length: " + QByteArray::number(Corpo.size()) +
                 "\r\nConnection: close\r\n\r\n" + Corpo;
  s->write(r);
  s->disconnectFromHost();
}

void TSefazLocal::Atende(QSslSocket* s, const QByteArray& Caminho, const QByteArray& Corpo) {
  if (Caminho == "/controle") {
    Responde(s, 200, Controle(Corpo), "text/plain; charset=utf-8");
    return;
  }
  // Paths under /svc/ have an outage switch of their own ("svc=fora") and are exempt from
  // "derruba" and "modo=lento", so a client can be tested moving to them while the main services
  // fail.
  const bool svc = Caminho.startsWith("/svc/");
  // Who asks: the CNPJ of the client certificate of the TLS session (the distribution answers
  // only about that company).
  const QStringList cn = s->peerCertificate().subjectInfo(QSslCertificate::CommonName);
  FCnpjCliente = cn.isEmpty() ? QString() : CnpjDoNomeSefazLocal(cn.constFirst());
  // The service is the last path segment: "/svc/NFeAutorizacao4" gives "NFeAutorizacao4". The rest
  // of the path is not checked.
  const QString servico = QString::fromLatin1(Caminho.mid(Caminho.lastIndexOf('/') + 1));
  bool semResposta = false;
  const QByteArray resposta = Servico(servico, svc, Corpo, semResposta);
  if (semResposta) {
    Registra(QStringLiteral("%1 fora do ar: sem resposta").arg(servico));
    // abort drops the connection with no HTTP answer at all, so the client meets a transport
    // failure and not a status code.
    s->abort();
    return;
  }
  // With semResposta false, an empty answer can only mean that Servico did not recognise the name.
  if (resposta.isEmpty()) {
    Responde(s, 404, "servico desconhecido", "text/plain");
    return;
  }
  // The delay is in milliseconds, 3000 unless "atraso" is set; text that is not a number counts as
  // 0 and answers at once. The service has already run by now, so a note stays authorised even
  // when the client gives up waiting.
  const int atraso = FControle.value(QStringLiteral("modo")) == u"lento" && !svc
                         ? FControle.value(QStringLiteral("atraso"), QStringLiteral("3000")).toInt()
                         : 0;
  if (atraso > 0) {
    // The client may leave during the delay and its socket be deleted. The QPointer then turns
    // null and the answer is dropped.
    QPointer<QSslSocket> p(s);
    QTimer::singleShot(atraso, this, [this, p, resposta] {
      if (p) Responde(p, 200, resposta, "application/soap+xml; charset=utf-8");
    });
  } else {
    Responde(s, 200, resposta, "application/soap+xml; charset=utf-8");
  }
}

// Takes one "key=value" per line, applied in order. Lines without "=" or with nothing before it
// are skipped. Plain settings stay in FControle across requests until they are replaced or
// cleared.
QByteArray TSefazLocal::Controle(const QByteArray& Corpo) {
  for (const QByteArray& l : Corpo.split('\n')) {
    const qsizetype igual = l.indexOf('=');
    if (igual <= 0) continue;
    const QString chave = QString::fromUtf8(l.left(igual)).trimmed();
    const QString valor = QString::fromUtf8(l.mid(igual + 1)).trimmed();
    // The DF-e distribution queue: "distribuicao=limpa" empties it, "documento=<schema> <file>"
    // adds the file's document (its bytes) with the next NSU.
    if (chave == u"distribuicao") {
      // Emptying the queue also puts the first NSU back to 1, so a test that wants another start
      // sends "nsuInicial" after this line, not before it.
      if (valor == u"limpa") {
        FDistribuicao.clear();
        FDistribuicaoCTe.clear();
        FNsuInicial = 1;
      }
      continue;
    }
    if (chave == u"nsuInicial") {
      bool ok = false;
      const qint64 n = valor.toLongLong(&ok);
      // Accepts 1 to 999999999999998; other numbers, and text that is not a number, fall back to
      // 1.
      FNsuInicial = ok && n >= 1 && n < 999999999999999LL ? n : 1;
      continue;
    }
    if (chave == u"documento" || chave == u"docZip") {
      // Only the first space separates the two parts, so the file's path may itself contain
      // spaces. A missing schema or a file that cannot be opened adds nothing to the queue.
      const QString schema = valor.section(u' ', 0, 0), arquivo = valor.section(u' ', 1);
      QFile f(arquivo);
      if (!schema.isEmpty() && f.open(QIODevice::ReadOnly))
        AdicionaDocumentoDistribuicao(f.readAll(), schema, chave == u"docZip");
      continue;
    }
    // An empty value removes the key, so the value() defaults apply again: "modo=" ends an outage
    // or a forced rejection.
    if (valor.isEmpty())
      FControle.remove(chave);
    else
      FControle.insert(chave, valor);
  }
  Registra(QStringLiteral("controle: modo=%1").arg(FControle.value(QStringLiteral("modo"))));
  return "ok\n";
}

// There are two results without a SOAP answer: SemResposta set to true asks the caller to drop the
// connection, while an empty return with it false means an unknown service.
QByteArray TSefazLocal::Servico(const QString& Servico, bool Svc, const QByteArray& Corpo, bool& SemResposta) {
  const QString modo = FControle.value(QStringLiteral("modo"));
  // Each side has its own outage: "svc=fora" stops only the /svc/ paths, "modo=fora" only the
  // others.
  const bool fora = Svc ? FControle.value(QStringLiteral("svc")) == u"fora" : modo == u"fora";
  const QByteArray payload = Payload(Corpo);
  // A transport failure of chosen services only: the connection drops without an answer.
  const QStringList derrubados = FControle.value(QStringLiteral("derruba")).split(u',', Qt::SkipEmptyParts);
  // "derruba" is a comma-separated list compared by exact name, so "derruba=NFeAutorizacao4" lets
  // the receipt query and the status service go on answering.
  if (!Svc && derrubados.contains(Servico)) {
    SemResposta = true;
    return {};
  }
  QString ret;
  if (Servico == u"NFeStatusServico4") {
    ret = fora ? QString() : StatusServico(QString::fromUtf8(payload));
    // During an outage the status service alone still replies, with 108, so that a client can tell
    // a paused authority from a network fault. The other known services drop the connection.
    if (fora) {
      ret = QStringLiteral(
                "<retConsStatServ xmlns=\"%1\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>%2</verAplic>"
                "<cStat>108</cStat><xMotivo>Servico Paralisado Momentaneamente (curto prazo)</xMotivo>"
                "<cUF>42</cUF><dhRecbto>%3</dhRecbto></retConsStatServ>")
                .arg(kNs, kVerAplic, Agora());
    }
  } else if (fora && (Servico.startsWith(u"NFe") || Servico.startsWith(u"CTe") || Servico == u"SCERecepcaoRFB")) {
    // This branch stands before the dispatch below, so no handler runs during an outage and
    // nothing is stored.
    SemResposta = true;
    return {};
  } else if (Servico == u"NFeAutorizacao4") {
    ret = Autorizacao(QString::fromUtf8(payload), Svc);
  } else if (Servico == u"NFeRetAutorizacao4") {
    ret = RetAutorizacao(QString::fromUtf8(payload));
  } else if (Servico == u"NFeConsultaProtocolo4") {
    ret = ConsultaProtocolo(QString::fromUtf8(payload));
  } else if (Servico == u"NFeRecepcaoEvento4") {
    ret = Evento(QString::fromUtf8(payload), Svc);
  } else if (Servico == u"NFeInutilizacao4") {
    ret = Inutilizacao(QString::fromUtf8(payload));
  } else if (Servico == u"SCERecepcaoRFB") {
    ret = Dpec(QString::fromUtf8(payload));
  } else if (Servico == u"NFeDistribuicaoDFe" || Servico == u"CTeDistribuicaoDFe") {
    ret = Distribuicao(QString::fromUtf8(payload), Servico == u"CTeDistribuicaoDFe");
  } else {
    return {};
  }
  const bool cte = Servico.startsWith(u"CTe");
  // The answer's namespace ends in the service's name, as in ".../nfe/wsdl/NFeAutorizacao4".
  const QString ns = (cte ? QStringLiteral("http://www.portalfiscal.inf.br/cte/wsdl/")
                          : QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/")) +
                     Servico;
  // The distribution services answer in a Response and a Result element whose names start with
  // "nfe" or "cte", the others in nfeResultMsg. The values go in through a single arg call, so a
  // "%1" that happens to be inside ret is not taken for a placeholder.
  const QString corpo = Servico.endsWith(u"DistribuicaoDFe")
                            ? QStringLiteral(
                                  "<%3DistDFeInteresseResponse xmlns=\"%1\"><%3DistDFeInteresseResult>%2"
                                  "</%3DistDFeInteresseResult></%3DistDFeInteresseResponse>")
                                  .arg(ns, ret, cte ? QStringLiteral("cte") : QStringLiteral("nfe"))
                            : QStringLiteral("<nfeResultMsg xmlns=\"%1\">%2</nfeResultMsg>").arg(ns, ret);
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
             "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>%1</soap:Body></soap:Envelope>")
      .arg(corpo)
      .toUtf8();
}

// Checks in three stages and stops at the first refusal: well-formed XML, then the schema (skipped
// when Xsd is empty), then, with Assinado, the certificate and the signature. Callers split the
// result at the "|". With Assinado it also sets FCnpjAssinante, which Autorizacao compares with
// the issuer.
QString TSefazLocal::Valida(const QByteArray& Payload, const QString& Xsd, bool Assinado) {
  TXml doc(Payload);
  if (!doc.Doc) return QStringLiteral("215|Rejeição: Falha no schema XML");
  if (!Xsd.isEmpty()) {
    // The reference points into the cache, so the parsed schema is stored there for later
    // requests. A failed parse leaves the slot null: this request gets 999 and the next one tries
    // the file again.
    _xmlSchema*& schema = FSchemas[Xsd];
    if (!schema) {
      const QByteArray caminho = QFile::encodeName(FPastaXsd + u'/' + Xsd);
      xmlSchemaParserCtxtPtr pc = xmlSchemaNewParserCtxt(caminho.constData());
      schema = xmlSchemaParse(pc);
      xmlSchemaFreeParserCtxt(pc);
    }
    if (!schema) return QStringLiteral("999|Rejeição: Erro não catalogado (schema %1 indisponível)").arg(Xsd);
    xmlSchemaValidCtxtPtr vc = xmlSchemaNewValidCtxt(schema);
    QString primeiroErro;
    xmlSchemaSetValidStructuredErrors(
        vc,
        [](void* ctx, xmlErrorPtr e) {
          auto* t = static_cast<QString*>(ctx);
          // Only the first message is kept, since one error often brings others after it.
          if (t->isEmpty() && e && e->message) *t = QString::fromUtf8(e->message).trimmed();
        },
        &primeiroErro);
    // 0 means valid. Both a positive result (schema errors) and a negative one (an internal
    // failure) are answered as 225.
    const int r = xmlSchemaValidateDoc(vc, doc.Doc);
    xmlSchemaFreeValidCtxt(vc);
    if (r != 0) {
      Registra(QStringLiteral("schema %1: %2").arg(Xsd, primeiroErro));
      return QStringLiteral("225|Rejeição: Falha no Schema XML [%1]").arg(primeiroErro.left(200));
    }
  }
  if (Assinado) {
    // The certificate is judged before the signature, so one from another authority gets 290 or
    // 293 and not the less telling 297.
    const QString cadeia = ValidaCertificadoAssinante(doc.Raiz());
    if (!cadeia.isEmpty()) return cadeia;
    QString erro;
    if (!nfecon::VerificaAssinaturas(doc.Doc, FCaPem, erro)) {
      Registra(QStringLiteral("assinatura: %1").arg(erro));
      return QStringLiteral("297|Rejeição: Assinatura difere do calculado");
    }
  }
  return {};
}

// Checks every X509Certificate in the document against the authority in FCaPem. FCnpjAssinante is
// cleared at the start and again on any error, so the signer of an earlier request is never left
// in it. With several certificates, the last one supplies the CNPJ.
QString TSefazLocal::ValidaCertificadoAssinante(xmlNodePtr Raiz) {
  FCnpjAssinante.clear();
  const QList<xmlNodePtr> certificados = TXml::Todos(Raiz, "X509Certificate");
  if (certificados.isEmpty()) return QStringLiteral("290|Rejeição: Certificado Assinatura inválido");
  X509_STORE* loja = X509_STORE_new();
  const QByteArray ca = QFile::encodeName(FCaPem);
  if (!loja || X509_STORE_load_file(loja, ca.constData()) != 1) {
    X509_STORE_free(loja);
    return QStringLiteral("999|Rejeição: Erro não catalogado (cadeia de certificação indisponível)");
  }
  QString erro;
  for (xmlNodePtr no : certificados) {
    // The Base64 text may be wrapped over several lines; all whitespace is taken out before
    // decoding.
    const QByteArray der = QByteArray::fromBase64(TXml::Texto(no).toLatin1().simplified().replace(' ', ""));
    // d2i_X509 moves the pointer it is given, so it gets this separate one. der must stay alive
    // and unchanged during the call.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    if (!cert) {
      erro = QStringLiteral("290|Rejeição: Certificado Assinatura inválido");
      break;
    }
    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    // The null last argument means that no intermediate certificates are offered: the chain has to
    // be built from those in FCaPem alone.
    const bool ok = ctx && X509_STORE_CTX_init(ctx, loja, cert, nullptr) == 1 && X509_verify_cert(ctx) == 1;
    if (!ok)
      Registra(QStringLiteral("certificado do assinante: %1")
                   .arg(QString::fromUtf8(X509_verify_cert_error_string(ctx ? X509_STORE_CTX_get_error(ctx) : 0))));
    X509_STORE_CTX_free(ctx);
    if (ok) FCnpjAssinante = CnpjDoCertificadoSefazLocal(cert);
    X509_free(cert);
    if (!ok) {
      erro = QStringLiteral("293|Rejeição: Certificado Assinatura com erro na cadeia de certificação");
      break;
    }
  }
  X509_STORE_free(loja);
  if (!erro.isEmpty()) FCnpjAssinante.clear();
  return erro;
}

// Both ends of a range count: voiding 10 to 12 covers 10, 11 and 12, for that CNPJ, model and
// series only.
bool TSefazLocal::Inutilizado(const QString& Cnpj, const QString& Modelo, int Serie, qint64 Numero) const {
  for (const TFaixa& f : FInutilizadas)
    if (f.Cnpj == Cnpj && f.Modelo == Modelo && f.Serie == Serie && Numero >= f.Inicio && Numero <= f.Fim) return true;
  return false;
}

// Pads to 15 characters in all: prefix "142" with the counter at 7 gives "142000000000007".
// Protocols and receipts share the one counter, so the same sequence value is not used for both.
QString TSefazLocal::NovoNumero(const QString& Prefixo) {
  return Prefixo + QString::number(++FSequencia).rightJustified(15 - Prefixo.size(), u'0');
}

// Uses a fixed offset of -03:00 whatever the machine's time zone: 15:00 UTC is written as
// 12:00:00-03:00.
QString TSefazLocal::Agora() const {
  return QDateTime::currentDateTimeUtc().toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate);
}

void TSefazLocal::Registra(const QString& Linha) {
  if (!FLog) return;
  FLog->write((QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + u' ' + Linha + u'\n').toUtf8());
  // Flushed after each line, so a test can read the log while the server is still running.
  FLog->flush();
}

// Builds the protocol of one note and, when the status gives it a number, records the note.
// Numbers go to 100, 150 and the codes starting with 11 or 30. Any other status is a rejection
// that leaves nothing in FNotas, so the same key can be corrected and sent again.
QString TSefazLocal::Protocolo(const QString& Chave, const QString& cStat, const QString& xMotivo,
                               const QString& Digest) {
  const QString nProt = cStat == u"100" || cStat == u"150" || cStat.startsWith(u"11") || cStat.startsWith(u"30")
                            ? NovoNumero(QStringLiteral("142"))
                            : QString();
  QString t = QStringLiteral(
                  "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>%1</verAplic>"
                  "<chNFe>%2</chNFe><dhRecbto>%3</dhRecbto>")
                  .arg(kVerAplic, Chave, Agora());
  if (!nProt.isEmpty()) t += QStringLiteral("<nProt>%1</nProt>").arg(nProt);
  if (!Digest.isEmpty()) t += QStringLiteral("<digVal>%1</digVal>").arg(Digest);
  t += QStringLiteral("<cStat>%1</cStat><xMotivo>%2</xMotivo></infProt></protNFe>").arg(cStat, Escapa(xMotivo));
  if (!nProt.isEmpty()) {
    TNota& n = FNotas[Chave];
    n.Chave = Chave;
    n.nProt = nProt;
    n.cStat = cStat;
    n.xMotivo = xMotivo;
    n.dhRecbto = Agora();
    n.Digest = Digest;
    // The XML is kept as it was issued, so ConsultaProtocolo later repeats the same number, time
    // and digest.
    n.ProtXml = t;
  }
  return t;
}

QString TSefazLocal::StatusServico(const QString& Payload) {
  QString erro = Valida(Payload.toUtf8(), QStringLiteral("nfe-4.00/consStatServ_v4.00.xsd"), false);
  TXml d(Payload.toUtf8());
  // The environment is checked only when the schema accepted the request, so a schema error is the
  // one reported.
  if (erro.isEmpty() && AmbienteProducao(d.Valor("tpAmb"))) erro = kAmbienteDiverge;
  const QString cStat = erro.isEmpty() ? QStringLiteral("107") : erro.section(u'|', 0, 0);
  const QString xMotivo = erro.isEmpty() ? QStringLiteral("Servico em Operacao") : erro.section(u'|', 1);
  Registra(QStringLiteral("status %1").arg(cStat));
  // The answer has the same shape for success and refusal. The state code is the one asked for, or
  // 42 when the request has none.
  return QStringLiteral(
             "<retConsStatServ xmlns=\"%1\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>%2</verAplic><cStat>%3</cStat>"
             "<xMotivo>%4</xMotivo><cUF>%5</cUF><dhRecbto>%6</dhRecbto><tMed>1</tMed></retConsStatServ>")
      .arg(kNs, kVerAplic, cStat, Escapa(xMotivo), d.Valor("cUF").isEmpty() ? QStringLiteral("42") : d.Valor("cUF"),
           Agora());
}

// There are two levels of result. A fault of the batch itself is answered in cStat with no
// protocol; otherwise each note gets its own protocol, authorised or rejected, while the batch
// says 104 or 103.
QString TSefazLocal::Autorizacao(const QString& Payload, bool Svc) {
  Q_UNUSED(Svc);
  const QString erro = Valida(Payload.toUtf8(), QStringLiteral("nfe-4.00/enviNFe_v4.00.xsd"), true);
  TXml d(Payload.toUtf8());
  const bool sinc = d.Valor("indSinc") == u"1";
  auto retorno = [&](const QString& cStat, const QString& xMotivo, const QString& resto) {
    return QStringLiteral(
               "<retEnviNFe xmlns=\"%1\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>%2</verAplic><cStat>%3</cStat>"
               "<xMotivo>%4</xMotivo><cUF>42</cUF><dhRecbto>%5</dhRecbto>%6</retEnviNFe>")
        .arg(kNs, kVerAplic, cStat, Escapa(xMotivo), Agora(), resto);
  };
  // Schema and signature are checked for the batch as a whole, so one bad signature refuses all
  // its notes and none is stored.
  if (!erro.isEmpty()) {
    Registra(QStringLiteral("autorização rejeitada %1").arg(erro));
    return retorno(erro.section(u'|', 0, 0), erro.section(u'|', 1), {});
  }
  // A synchronous answer holds one protocol: a batch of more notes asks for the receipt.
  if (sinc && TXml::Todos(d.Raiz(), "NFe").size() > 1) {
    Registra(QStringLiteral("autorização rejeitada 452"));
    return retorno(QStringLiteral("452"),
                   QStringLiteral("Rejeição: Solicitada resposta síncrona para Lote com mais de uma NF-e (indSinc=1)"), {});
  }
  const QString modo = FControle.value(QStringLiteral("modo"));
  const QString alvo = FControle.value(QStringLiteral("alvo"));
  QList<QString> protocolos;
  // Notes are judged one by one and in order. A note stored earlier in the same batch already
  // counts as a duplicate for the ones after it.
  for (xmlNodePtr inf : TXml::Todos(d.Raiz(), "infNFe")) {
    const QString id = TXml::Atributo(inf, "Id");
    // The Id is "NFe" followed by the access key; the prefix itself is tested further down.
    const QString chave = id.mid(3);
    // The signature lies beside infNFe and not inside it, so the search starts at the parent. The
    // digest is returned as digVal, which ties the protocol to the exact content signed.
    const QString digest = TXml::Texto(TXml::Busca(inf->parent, "DigestValue"));
    QString cStat = QStringLiteral("100"), xMotivo = QStringLiteral("Autorizado o uso da NF-e");
    if (FControle.value(QStringLiteral("autoriza")) == u"150") {
      cStat = QStringLiteral("150");
      xMotivo = QStringLiteral("Autorizado o uso da NF-e, autorizacao fora de prazo");
    }
    xmlNodePtr ide = TXml::Busca(inf, "ide");
    // Stays empty when the issuer has no CNPJ element, and the two comparisons with the issuer's
    // CNPJ are then skipped.
    const QString cnpjEmit = TXml::Texto(TXml::Busca(TXml::Busca(inf, "emit"), "CNPJ"));
    const TPartesChave partes = PartesDaChave(chave);
    // The text is kept beside the parsed date because the key check cuts the year and month from
    // it: "2025-03-14T10:00:00-03:00" gives "25" and "03", so "2503", in the issuer's own offset.
    const QString dhEmiTexto = TXml::Texto(TXml::Busca(ide, "dhEmi"));
    const QDateTime dhEmi = QDateTime::fromString(dhEmiTexto, Qt::ISODate);
    const QDateTime recebimento = QDateTime::currentDateTimeUtc();
    // Every field the key is made of: state, year and month of issue, CNPJ, model, series,
    // number, emission form and numeric code.
    const bool chaveConfere =
        partes.cUF == TXml::Texto(TXml::Busca(ide, "cUF")) && partes.Modelo == TXml::Texto(TXml::Busca(ide, "mod")) &&
        partes.AAMM == dhEmiTexto.mid(2, 2) + dhEmiTexto.mid(5, 2) &&
        partes.Serie == TXml::Texto(TXml::Busca(ide, "serie")).toInt() &&
        partes.Numero == TXml::Texto(TXml::Busca(ide, "nNF")).toLongLong() &&
        partes.tpEmis == TXml::Texto(TXml::Busca(ide, "tpEmis")) &&
        partes.cNF == TXml::Texto(TXml::Busca(ide, "cNF")) && (cnpjEmit.isEmpty() || partes.Cnpj == cnpjEmit);
    // The same number of the same issuer, model and series under another key.
    QString outraChave;
    // The note's own key is left out of the match, because sending it again is the other kind of
    // duplicate, answered with 204 and not 539.
    for (const TNota& n : std::as_const(FNotas)) {
      const TPartesChave p = PartesDaChave(n.Chave);
      if (n.Chave != chave && p.Cnpj == partes.Cnpj && p.Modelo == partes.Modelo && p.Serie == partes.Serie &&
          p.Numero == partes.Numero)
        outraChave = n.Chave;
    }
    // The first branch that matches decides the code, so the order is part of the behaviour. The
    // key is checked before the rules that use its parts, and the outcome forced by the control
    // comes last, touching only notes that would otherwise be authorised.
    if (!id.startsWith(u"NFe") || !ChaveValida(chave)) {
      cStat = QStringLiteral("253");
      xMotivo = QStringLiteral("Rejeição: Digito Verificador da chave de acesso composta invalida");
    } else if (AmbienteProducao(TXml::Texto(TXml::Busca(ide, "tpAmb")))) {
      cStat = kAmbienteDiverge.section(u'|', 0, 0);
      xMotivo = kAmbienteDiverge.section(u'|', 1);
    } else if (!chaveConfere) {
      cStat = QStringLiteral("502");
      xMotivo = QStringLiteral(
          "Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos campos correspondentes");
    } else if (!cnpjEmit.isEmpty() && FCnpjAssinante.left(8) != cnpjEmit.left(8)) {
      // Only the first 8 digits, the company's base, have to agree, so a branch may sign with the
      // certificate of another establishment of the same company.
      cStat = QStringLiteral("213");
      xMotivo = QStringLiteral("Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital");
    } else if (Inutilizado(partes.Cnpj, partes.Modelo, partes.Serie, partes.Numero)) {
      cStat = QStringLiteral("206");
      xMotivo = QStringLiteral("Rejeição: NF-e já está inutilizada na Base de dados da SEFAZ");
    } else if (!dhEmi.isValid() || dhEmi > recebimento.addSecs(300)) {
      // Clocks may differ by up to 300 seconds: a note issued 4 minutes ahead passes, one 6
      // minutes ahead does not. A date that cannot be parsed is refused here as well.
      cStat = QStringLiteral("703");
      xMotivo = QStringLiteral("Rejeição: Data-Hora de Emissão posterior ao horário de recebimento");
    } else if (dhEmi < recebimento.addDays(-30)) {
      cStat = QStringLiteral("228");
      xMotivo = QStringLiteral("Rejeição: Data de Emissão muito atrasada");
    } else if (FNotas.contains(chave)) {
      cStat = QStringLiteral("204");
      xMotivo = QStringLiteral("Rejeição: Duplicidade de NF-e [nProt:%1]").arg(FNotas.value(chave).nProt);
    } else if (!outraChave.isEmpty()) {
      cStat = QStringLiteral("539");
      xMotivo = QStringLiteral("Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso [chNFe:%1]").arg(outraChave);
    } else if (const QString regra = ConfereRegrasNota(inf); !regra.isEmpty()) {
      cStat = regra.section(u'|', 0, 0);
      xMotivo = regra.section(u'|', 1);
    } else if ((modo == u"rejeita" || modo == u"denega") &&
               (alvo.isEmpty() || alvo == (sinc ? u"sincrono" : u"recibo"))) {
      const bool denega = modo == u"denega";
      // "alvo" limits the forced outcome to synchronous batches ("sincrono") or to those with a
      // receipt ("recibo"); empty means both. The default denial, 110, gets a protocol number and
      // is stored, while the default rejection, 539, is not.
      cStat = FControle.value(QStringLiteral("cStat"), denega ? QStringLiteral("110") : QStringLiteral("539"));
      xMotivo =
          FControle.value(QStringLiteral("xMotivo"),
                          denega ? QStringLiteral("Uso Denegado")
                                 : QStringLiteral("Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso"));
    }
    QString protocolo = Protocolo(chave, cStat, xMotivo, digest);
    // Protocolo does not know the issue date, so it is filled in here, once, and only for notes
    // that were stored.
    if (FNotas.contains(chave) && !FNotas[chave].DhEmi.isValid()) FNotas[chave].DhEmi = dhEmi;
    const QString chaveResposta = FControle.value(QStringLiteral("chaveResposta"));
    // Changes the key in this answer only. FNotas keeps the real key and the unchanged protocol,
    // so a later query by key still finds the note.
    if (!chaveResposta.isEmpty())
      protocolo.replace(QStringLiteral("<chNFe>%1</chNFe>").arg(chave),
                        QStringLiteral("<chNFe>%1</chNFe>").arg(Escapa(chaveResposta)));
    protocolos.append(protocolo);
    Registra(QStringLiteral("autorização %1 %2").arg(chave, cStat));
  }
  if (sinc) return retorno(QStringLiteral("104"), QStringLiteral("Lote processado"), protocolos.join(QString()));
  // Without indSinc=1 the protocols wait under a receipt number. The notes are in FNotas already,
  // so a query by key finds them even before the client asks for the receipt.
  const QString nRec = NovoNumero(QStringLiteral("421"));
  TLote lote;
  lote.Protocolos = protocolos;
  FLotes.insert(nRec, lote);
  return retorno(QStringLiteral("103"), QStringLiteral("Lote recebido com sucesso"),
                 QStringLiteral("<infRec><nRec>%1</nRec><tMed>1</tMed></infRec>").arg(nRec));
}

// Returns "code|reason" for the first rule broken, or an empty string when the note's tax regime
// and totals are consistent.
QString TSefazLocal::ConfereRegrasNota(xmlNodePtr Inf) {
  // An issuer of the Simples Nacional (CRT 1) writes CSOSN groups (ICMSSN*), never a CST one; an
  // issuer of another regime (CRT 2 or 3) the CST groups, never a CSOSN one.
  const QString crt = TXml::Texto(TXml::Busca(TXml::Busca(Inf, "emit"), "CRT"));
  for (xmlNodePtr icms : TXml::Todos(Inf, "ICMS"))
    for (xmlNodePtr g = icms->children; g; g = g->next) {
      if (g->type != XML_ELEMENT_NODE) continue;
      // Compares the first 6 characters: ICMSSN102 is a CSOSN group, ICMS00 is not.
      const bool csosn = xmlStrncmp(g->name, BAD_CAST "ICMSSN", 6) == 0;
      if (crt == u"1" && !csosn)
        return QStringLiteral("590|Rejeição: Informado CST para emissor do Simples Nacional (CRT=1)");
      if ((crt == u"2" || crt == u"3") && csosn)
        return QStringLiteral(
            "591|Rejeição: Informado CSOSN para emissor que não é do Simples Nacional (CRT diferente de 1)");
    }
  xmlNodePtr total = TXml::Busca(Inf, "total");
  xmlNodePtr tot = TXml::Busca(total, "ICMSTot");
  // Without an ICMSTot group there is nothing to compare, and the note passes.
  if (!tot) return {};
  // The ICMS totals are the sums of the items', to the cent: the base and the tax of the groups
  // that carry them, and the value of the goods that make up the note's total (indTot 1).
  auto centavos = [](xmlNodePtr no) { return qRound64(TXml::Texto(no).toDouble() * 100); };
  // Looks at direct children only, so a field of the same name deeper down is not picked up. A
  // null parent gives null, which lets the calls below be nested without a test between them.
  auto filho = [](xmlNodePtr pai, const char* nome) -> xmlNodePtr {
    for (xmlNodePtr n = pai ? pai->children : nullptr; n; n = n->next)
      if (n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST nome) == 0) return n;
    return nullptr;
  };
  // The sums are in whole cents, 19.99 being 1999, so fractions that binary numbers cannot hold do
  // not build up over many items and the totals can be compared exactly.
  qint64 somaBC = 0, somaICMS = 0, somaProd = 0;
  for (xmlNodePtr det : TXml::Todos(Inf, "det")) {
    xmlNodePtr prod = filho(det, "prod");
    if (TXml::Texto(filho(prod, "indTot")) == u"1") somaProd += centavos(filho(prod, "vProd"));
    xmlNodePtr icms = filho(filho(det, "imposto"), "ICMS");
    for (xmlNodePtr g = icms ? icms->children : nullptr; g; g = g->next) {
      if (g->type != XML_ELEMENT_NODE) continue;
      somaBC += centavos(filho(g, "vBC"));
      somaICMS += centavos(filho(g, "vICMS"));
    }
  }
  if (centavos(filho(tot, "vBC")) != somaBC)
    return QStringLiteral("531|Rejeição: Total da BC ICMS difere do somatório dos itens");
  if (centavos(filho(tot, "vICMS")) != somaICMS)
    return QStringLiteral("532|Rejeição: Total do ICMS difere do somatório dos itens");
  if (centavos(filho(tot, "vProd")) != somaProd)
    return QStringLiteral("564|Rejeição: Total do Produto / Serviço difere do somatório dos itens");
  // The note's total is the sum of its parts: the goods less the discount, plus the ST, the FCP
  // of the ST, freight, insurance, other charges, the import tax, the IPI (and the IPI returned)
  // and the services. The relieved ICMS may be taken off and the import tax left in the goods'
  // value, as the published notes do.
  auto v = [](xmlNodePtr pai, const char* nome) { return TXml::Texto(TXml::Busca(pai, nome)).toDouble(); };
  // Goods of 100.00 less a discount of 10.00, plus freight of 5.00, give a base of 95.00.
  const double base = v(tot, "vProd") - v(tot, "vDesc") + v(tot, "vST") + v(tot, "vFCPST") + v(tot, "vFrete") +
                      v(tot, "vSeg") + v(tot, "vOutro") + v(tot, "vIPI") + v(tot, "vIPIDevol") +
                      v(TXml::Busca(total, "ISSQNtot"), "vServ");
  const double vNF = v(tot, "vNF"), vII = v(tot, "vII"), deson = v(tot, "vICMSDeson");
  // Any of the four sums will do. With a base of 100, import tax of 8 and relieved ICMS of 5, a
  // total of 108, 100, 103 or 95 is accepted. The limit lies just above 0.01 so that a difference
  // of one cent passes in spite of binary rounding, while two cents fail.
  for (const double soma : {base + vII, base, base + vII - deson, base - deson})
    if (std::abs(vNF - soma) < 0.0101) return {};  // a cent of rounding
  return QStringLiteral(
      "610|Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF.");
}

QString TSefazLocal::RetAutorizacao(const QString& Payload) {
  const QString erro = Valida(Payload.toUtf8(), QStringLiteral("nfe-4.00/consReciNFe_v4.00.xsd"), false);
  TXml d(Payload.toUtf8());
  const QString nRec = d.Valor("nRec");
  QString cStat, xMotivo, protocolos;
  if (!erro.isEmpty()) {
    cStat = erro.section(u'|', 0, 0);
    xMotivo = erro.section(u'|', 1);
  } else if (AmbienteProducao(d.Valor("tpAmb"))) {
    cStat = kAmbienteDiverge.section(u'|', 0, 0);
    xMotivo = kAmbienteDiverge.section(u'|', 1);
  } else if (!FLotes.contains(nRec)) {
    cStat = QStringLiteral("106");
    xMotivo = QStringLiteral("Lote não localizado");
  } else {
    // The receipt is known to exist here, so operator[] adds nothing. A reference is needed for
    // the query count to persist between requests.
    TLote& lote = FLotes[nRec];
    // The test sees the count before it is raised: at 0 the client gets 105 and has to ask again,
    // and from the next query on it gets 104 with the protocols. The batch is kept, so the answer
    // can be repeated.
    if (lote.Consultas++ == 0) {
      cStat = QStringLiteral("105");
      xMotivo = QStringLiteral("Lote em processamento");
    } else {
      cStat = QStringLiteral("104");
      xMotivo = QStringLiteral("Lote processado");
      protocolos = lote.Protocolos.join(QString());
    }
  }
  Registra(QStringLiteral("recibo %1 %2").arg(nRec, cStat));
  // nRec comes from the request and is echoed even after a refusal, so it is escaped to keep the
  // answer well-formed.
  return QStringLiteral(
             "<retConsReciNFe xmlns=\"%1\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>%2</verAplic><nRec>%3</nRec>"
             "<cStat>%4</cStat><xMotivo>%5</xMotivo><cUF>42</cUF><dhRecbto>%6</dhRecbto>%7</retConsReciNFe>")
      .arg(kNs, kVerAplic, Escapa(nRec), cStat, Escapa(xMotivo), Agora(), protocolos);
}

// Reports the stored state of one key without changing it. A malformed key gets 236 and a
// well-formed but unknown one 217, so a client can tell a typing error from a note that never
// arrived.
QString TSefazLocal::ConsultaProtocolo(const QString& Payload) {
  const QString erro = Valida(Payload.toUtf8(), QStringLiteral("nfe-4.00/consSitNFe_v4.00.xsd"), false);
  TXml d(Payload.toUtf8());
  const QString chave = d.Valor("chNFe");
  QString cStat, xMotivo, resto;
  if (!erro.isEmpty()) {
    cStat = erro.section(u'|', 0, 0);
    xMotivo = erro.section(u'|', 1);
  } else if (AmbienteProducao(d.Valor("tpAmb"))) {
    cStat = kAmbienteDiverge.section(u'|', 0, 0);
    xMotivo = kAmbienteDiverge.section(u'|', 1);
  } else if (!ChaveValida(chave)) {
    cStat = QStringLiteral("236");
    xMotivo = QStringLiteral("Rejeição: Chave de Acesso com dígito verificador inválido");
  } else if (!FNotas.contains(chave)) {
    cStat = QStringLiteral("217");
    xMotivo = QStringLiteral("Rejeição: NF-e não consta na base de dados da SEFAZ");
  } else {
    const TNota& n = FNotas[chave];
    // A cancelled note reports 101, while the protocol returned with it is still the one stored in
    // ProtXml.
    cStat = n.Cancelada ? QStringLiteral("101") : n.cStat;
    xMotivo = n.Cancelada ? QStringLiteral("Cancelamento de NF-e homologado") : n.xMotivo;
    resto = n.ProtXml;
    // A status chosen by the control for every known key that is not cancelled.
    const QString forcado = FControle.value(QStringLiteral("consulta"));
    // Only the outer status and reason are replaced. The stored protocol still goes along with its
    // own cStat, and FNotas is not changed.
    if (!forcado.isEmpty() && !n.Cancelada) {
      cStat = forcado;
      xMotivo = QStringLiteral("Situação da NF-e definida pelo controle");
    }
  }
  Registra(QStringLiteral("consulta %1 %2").arg(chave, cStat));
  return QStringLiteral(
             "<retConsSitNFe xmlns=\"%1\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>%2</verAplic><cStat>%3</cStat>"
             "<xMotivo>%4</xMotivo><cUF>42</cUF><dhRecbto>%5</dhRecbto><chNFe>%6</chNFe>%7</retConsSitNFe>")
      .arg(kNs, kVerAplic, cStat, Escapa(xMotivo), Agora(), Escapa(chave), resto);
}
