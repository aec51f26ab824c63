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

#include "NfeConAssinatura.h"
#include "SefazLocalLeiautes.h"

namespace {

const QString kNs = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
const QString kVerAplic = QStringLiteral("SEFAZLOCAL_1.0");

// A parsed request payload with small readers by element name (any namespace).
class TXml {
 public:
  explicit TXml(const QByteArray& Texto) {
    Doc = xmlReadMemory(Texto.constData(), static_cast<int>(Texto.size()), nullptr, "UTF-8",
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  }
  ~TXml() {
    if (Doc) xmlFreeDoc(Doc);
  }
  TXml(const TXml&) = delete;
  TXml& operator=(const TXml&) = delete;
  xmlNodePtr Raiz() const { return Doc ? xmlDocGetRootElement(Doc) : nullptr; }
  static xmlNodePtr Busca(xmlNodePtr no, const char* nome) {
    if (!no) return nullptr;
    for (xmlNodePtr n = no->children; n; n = n->next) {
      if (n->type != XML_ELEMENT_NODE) continue;
      if (xmlStrEqual(n->name, BAD_CAST nome)) return n;
      if (xmlNodePtr d = Busca(n, nome)) return d;
    }
    return nullptr;
  }
  static QList<xmlNodePtr> Todos(xmlNodePtr no, const char* nome) {
    QList<xmlNodePtr> r;
    if (!no) return r;
    for (xmlNodePtr n = no->children; n; n = n->next) {
      if (n->type != XML_ELEMENT_NODE) continue;
      if (xmlStrEqual(n->name, BAD_CAST nome))
        r.append(n);
      else
        r.append(Todos(n, nome));
    }
    return r;
  }
  static QString Texto(xmlNodePtr n) {
    if (!n) return {};
    xmlChar* c = xmlNodeGetContent(n);
    QString r = QString::fromUtf8(reinterpret_cast<const char*>(c));
    xmlFree(c);
    return r;
  }
  static QString Atributo(xmlNodePtr n, const char* nome) {
    if (!n) return {};
    xmlChar* c = xmlGetProp(n, BAD_CAST nome);
    QString r = QString::fromUtf8(reinterpret_cast<const char*>(c));
    xmlFree(c);
    return r;
  }
  QString Valor(const char* nome) const { return Texto(Busca(Raiz(), nome)); }
  xmlDocPtr Doc = nullptr;
};

QString DigitoChave(const QString& corpo) {
  int soma = 0, peso = 2;
  for (qsizetype i = corpo.size() - 1; i >= 0; --i) {
    soma += (corpo.at(i).unicode() - u'0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int resto = soma % 11;
  return QString::number(resto < 2 ? 0 : 11 - resto);
}

bool ChaveValida(const QString& chave) {
  static const QRegularExpression re(QStringLiteral("^\\d{44}$"));
  return re.match(chave).hasMatch() && DigitoChave(chave.left(43)) == chave.right(1);
}

QString Escapa(const QString& t) { return t.toHtmlEscaped(); }

const QString kAmbienteDiverge = QStringLiteral("252|Rejeição: Ambiente informado diverge do Ambiente de recebimento");

// Only the homologation environment is answered here.
bool AmbienteProducao(const QString& tpAmb) { return tpAmb == u"1"; }

// The CNPJ an ICP-Brasil certificate names: the 14 digits after the last ':' of its common name.
QString CnpjDoCertificadoSefazLocal(X509* Cert) {
  char cn[512] = {};
  if (X509_NAME_get_text_by_NID(X509_get_subject_name(Cert), NID_commonName, cn, sizeof cn) < 0) return {};
  const QString nome = QString::fromUtf8(cn);
  const QString cnpj = nome.mid(nome.lastIndexOf(u':') + 1);
  static const QRegularExpression re(QStringLiteral("^\\d{14}$"));
  return re.match(cnpj).hasMatch() ? cnpj : QString();
}

// The parts of an access key: cUF, CNPJ, model, series, number, emission form.
struct TPartesChave {
  QString cUF, Cnpj, Modelo;
  int Serie = 0;
  qint64 Numero = 0;
  QString tpEmis;
};
TPartesChave PartesDaChave(const QString& Chave) {
  TPartesChave p;
  p.cUF = Chave.left(2);
  p.Cnpj = Chave.mid(6, 14);
  p.Modelo = Chave.mid(20, 2);
  p.Serie = Chave.mid(22, 3).toInt();
  p.Numero = Chave.mid(25, 9).toLongLong();
  p.tpEmis = Chave.mid(34, 1);
  return p;
}

// The payload of a SOAP request: the first element inside nfeDadosMsg, as its own document text.
QByteArray Payload(const QByteArray& Corpo) {
  TXml soap(Corpo);
  xmlNodePtr dados = TXml::Busca(soap.Raiz(), "nfeDadosMsg");
  if (!dados) dados = TXml::Busca(soap.Raiz(), "cteDadosMsg");
  if (!dados) return {};
  xmlNodePtr el = dados->children;
  while (el && el->type != XML_ELEMENT_NODE) el = el->next;
  if (!el) return {};
  // The element's own text: it declares its namespace itself, and copying it into another
  // document would rename the namespaces it uses (and break its signature).
  xmlBufferPtr buf = xmlBufferCreate();
  xmlNodeDump(buf, soap.Doc, el, 0, 0);
  QByteArray r(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
  xmlBufferFree(buf);
  return r;
}

}  // namespace

TSefazLocal::TSefazLocal(QString PastaXsd, QString CaPem, QSslConfiguration Tls, QString Log)
    : FPastaXsd(std::move(PastaXsd)), FCaPem(std::move(CaPem)), FTls(std::move(Tls)) {
  if (!Log.isEmpty()) {
    FLog = std::make_unique<QFile>(Log);
    FLog->open(QIODevice::Append | QIODevice::Text);
  }
  nfecon::IniciaXmlSec();
}

TSefazLocal::~TSefazLocal() {
  for (auto* s : std::as_const(FSchemas)) xmlSchemaFree(s);
}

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
      FBuffers.remove(s);
      s->deleteLater();
    });
    if (s->bytesAvailable()) Le(s);
  }
}

void TSefazLocal::Le(QSslSocket* s) {
  QByteArray& b = FBuffers[s];
  b += s->readAll();
  const qsizetype fimCab = b.indexOf("\r\n\r\n");
  if (fimCab < 0) return;
  const QList<QByteArray> linhas = b.left(fimCab).split('\n');
  const QList<QByteArray> primeira = linhas.value(0).trimmed().split(' ');
  qsizetype tamanho = 0;
  for (const QByteArray& l : linhas)
    if (l.toLower().startsWith("content-length:")) tamanho = l.mid(15).trimmed().toLongLong();
  if (b.size() - fimCab - 4 < tamanho) return;
  const QByteArray corpo = b.mid(fimCab + 4, tamanho);
  b.clear();
  if (primeira.value(0) != "POST") {
    Responde(s, 405, "use POST", "text/plain");
    return;
  }
  Atende(s, primeira.value(1), corpo);
}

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
  const bool svc = Caminho.startsWith("/svc/");
  const QString servico = QString::fromLatin1(Caminho.mid(Caminho.lastIndexOf('/') + 1));
  bool semResposta = false;
  const QByteArray resposta = Servico(servico, svc, Corpo, semResposta);
  if (semResposta) {
    Registra(QStringLiteral("%1 fora do ar: sem resposta").arg(servico));
    s->abort();
    return;
  }
  if (resposta.isEmpty()) {
    Responde(s, 404, "servico desconhecido", "text/plain");
    return;
  }
  const int atraso = FControle.value(QStringLiteral("modo")) == u"lento" && !svc
                         ? FControle.value(QStringLiteral("atraso"), QStringLiteral("3000")).toInt()
                         : 0;
  if (atraso > 0) {
    QPointer<QSslSocket> p(s);
    QTimer::singleShot(atraso, this, [this, p, resposta] {
      if (p) Responde(p, 200, resposta, "application/soap+xml; charset=utf-8");
    });
  } else {
    Responde(s, 200, resposta, "application/soap+xml; charset=utf-8");
  }
}

QByteArray TSefazLocal::Controle(const QByteArray& Corpo) {
  for (const QByteArray& l : Corpo.split('\n')) {
    const qsizetype igual = l.indexOf('=');
    if (igual <= 0) continue;
    const QString chave = QString::fromUtf8(l.left(igual)).trimmed();
    const QString valor = QString::fromUtf8(l.mid(igual + 1)).trimmed();
    // The DF-e distribution queue: "distribuicao=limpa" empties it, "documento=<schema> <file>"
    // adds the file's document (its bytes) with the next NSU.
    if (chave == u"distribuicao") {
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
      FNsuInicial = ok && n >= 1 && n < 999999999999999LL ? n : 1;
      continue;
    }
    if (chave == u"documento" || chave == u"docZip") {
      const QString schema = valor.section(u' ', 0, 0), arquivo = valor.section(u' ', 1);
      QFile f(arquivo);
      if (!schema.isEmpty() && f.open(QIODevice::ReadOnly))
        AdicionaDocumentoDistribuicao(f.readAll(), schema, chave == u"docZip");
      continue;
    }
    if (valor.isEmpty())
      FControle.remove(chave);
    else
      FControle.insert(chave, valor);
  }
  Registra(QStringLiteral("controle: modo=%1").arg(FControle.value(QStringLiteral("modo"))));
  return "ok\n";
}

QByteArray TSefazLocal::Servico(const QString& Servico, bool Svc, const QByteArray& Corpo, bool& SemResposta) {
  const QString modo = FControle.value(QStringLiteral("modo"));
  const bool fora = Svc ? FControle.value(QStringLiteral("svc")) == u"fora" : modo == u"fora";
  const QByteArray payload = Payload(Corpo);
  // A transport failure of chosen services only: the connection drops without an answer.
  const QStringList derrubados = FControle.value(QStringLiteral("derruba")).split(u',', Qt::SkipEmptyParts);
  if (!Svc && derrubados.contains(Servico)) {
    SemResposta = true;
    return {};
  }
  QString ret;
  if (Servico == u"NFeStatusServico4") {
    ret = fora ? QString() : StatusServico(QString::fromUtf8(payload));
    if (fora) {
      ret = QStringLiteral(
                "<retConsStatServ xmlns=\"%1\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>%2</verAplic>"
                "<cStat>108</cStat><xMotivo>Servico Paralisado Momentaneamente (curto prazo)</xMotivo>"
                "<cUF>42</cUF><dhRecbto>%3</dhRecbto></retConsStatServ>")
                .arg(kNs, kVerAplic, Agora());
    }
  } else if (fora && (Servico.startsWith(u"NFe") || Servico.startsWith(u"CTe") || Servico == u"SCERecepcaoRFB")) {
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
  const QString ns = (cte ? QStringLiteral("http://www.portalfiscal.inf.br/cte/wsdl/")
                          : QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/")) +
                     Servico;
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

QString TSefazLocal::Valida(const QByteArray& Payload, const QString& Xsd, bool Assinado) {
  TXml doc(Payload);
  if (!doc.Doc) return QStringLiteral("215|Rejeição: Falha no schema XML");
  if (!Xsd.isEmpty()) {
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
          if (t->isEmpty() && e && e->message) *t = QString::fromUtf8(e->message).trimmed();
        },
        &primeiroErro);
    const int r = xmlSchemaValidateDoc(vc, doc.Doc);
    xmlSchemaFreeValidCtxt(vc);
    if (r != 0) {
      Registra(QStringLiteral("schema %1: %2").arg(Xsd, primeiroErro));
      return QStringLiteral("225|Rejeição: Falha no Schema XML [%1]").arg(primeiroErro.left(200));
    }
  }
  if (Assinado) {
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
    const QByteArray der = QByteArray::fromBase64(TXml::Texto(no).toLatin1().simplified().replace(' ', ""));
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    if (!cert) {
      erro = QStringLiteral("290|Rejeição: Certificado Assinatura inválido");
      break;
    }
    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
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

bool TSefazLocal::Inutilizado(const QString& Cnpj, const QString& Modelo, int Serie, qint64 Numero) const {
  for (const TFaixa& f : FInutilizadas)
    if (f.Cnpj == Cnpj && f.Modelo == Modelo && f.Serie == Serie && Numero >= f.Inicio && Numero <= f.Fim) return true;
  return false;
}

QString TSefazLocal::NovoNumero(const QString& Prefixo) {
  return Prefixo + QString::number(++FSequencia).rightJustified(15 - Prefixo.size(), u'0');
}

QString TSefazLocal::Agora() const {
  return QDateTime::currentDateTimeUtc().toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate);
}

void TSefazLocal::Registra(const QString& Linha) {
  if (!FLog) return;
  FLog->write((QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + u' ' + Linha + u'\n').toUtf8());
  FLog->flush();
}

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
    n.ProtXml = t;
  }
  return t;
}

QString TSefazLocal::StatusServico(const QString& Payload) {
  QString erro = Valida(Payload.toUtf8(), QStringLiteral("nfe-4.00/consStatServ_v4.00.xsd"), false);
  TXml d(Payload.toUtf8());
  if (erro.isEmpty() && AmbienteProducao(d.Valor("tpAmb"))) erro = kAmbienteDiverge;
  const QString cStat = erro.isEmpty() ? QStringLiteral("107") : erro.section(u'|', 0, 0);
  const QString xMotivo = erro.isEmpty() ? QStringLiteral("Servico em Operacao") : erro.section(u'|', 1);
  Registra(QStringLiteral("status %1").arg(cStat));
  return QStringLiteral(
             "<retConsStatServ xmlns=\"%1\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>%2</verAplic><cStat>%3</cStat>"
             "<xMotivo>%4</xMotivo><cUF>%5</cUF><dhRecbto>%6</dhRecbto><tMed>1</tMed></retConsStatServ>")
      .arg(kNs, kVerAplic, cStat, Escapa(xMotivo), d.Valor("cUF").isEmpty() ? QStringLiteral("42") : d.Valor("cUF"),
           Agora());
}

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
  if (!erro.isEmpty()) {
    Registra(QStringLiteral("autorização rejeitada %1").arg(erro));
    return retorno(erro.section(u'|', 0, 0), erro.section(u'|', 1), {});
  }
  const QString modo = FControle.value(QStringLiteral("modo"));
  const QString alvo = FControle.value(QStringLiteral("alvo"));
  QList<QString> protocolos;
  for (xmlNodePtr inf : TXml::Todos(d.Raiz(), "infNFe")) {
    const QString id = TXml::Atributo(inf, "Id");
    const QString chave = id.mid(3);
    const QString digest = TXml::Texto(TXml::Busca(inf->parent, "DigestValue"));
    QString cStat = QStringLiteral("100"), xMotivo = QStringLiteral("Autorizado o uso da NF-e");
    if (FControle.value(QStringLiteral("autoriza")) == u"150") {
      cStat = QStringLiteral("150");
      xMotivo = QStringLiteral("Autorizado o uso da NF-e, autorizacao fora de prazo");
    }
    xmlNodePtr ide = TXml::Busca(inf, "ide");
    const QString cnpjEmit = TXml::Texto(TXml::Busca(TXml::Busca(inf, "emit"), "CNPJ"));
    const TPartesChave partes = PartesDaChave(chave);
    const QDateTime dhEmi = QDateTime::fromString(TXml::Texto(TXml::Busca(ide, "dhEmi")), Qt::ISODate);
    const QDateTime recebimento = QDateTime::currentDateTimeUtc();
    const bool chaveConfere =
        partes.cUF == TXml::Texto(TXml::Busca(ide, "cUF")) && partes.Modelo == TXml::Texto(TXml::Busca(ide, "mod")) &&
        partes.Serie == TXml::Texto(TXml::Busca(ide, "serie")).toInt() &&
        partes.Numero == TXml::Texto(TXml::Busca(ide, "nNF")).toLongLong() &&
        partes.tpEmis == TXml::Texto(TXml::Busca(ide, "tpEmis")) && (cnpjEmit.isEmpty() || partes.Cnpj == cnpjEmit);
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
      cStat = QStringLiteral("213");
      xMotivo = QStringLiteral("Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital");
    } else if (Inutilizado(partes.Cnpj, partes.Modelo, partes.Serie, partes.Numero)) {
      cStat = QStringLiteral("206");
      xMotivo = QStringLiteral("Rejeição: NF-e já está inutilizada na Base de dados da SEFAZ");
    } else if (!dhEmi.isValid() || dhEmi > recebimento.addSecs(300)) {
      cStat = QStringLiteral("703");
      xMotivo = QStringLiteral("Rejeição: Data-Hora de Emissão posterior ao horário de recebimento");
    } else if (dhEmi < recebimento.addDays(-30)) {
      cStat = QStringLiteral("228");
      xMotivo = QStringLiteral("Rejeição: Data de Emissão muito atrasada");
    } else if (FNotas.contains(chave)) {
      cStat = QStringLiteral("204");
      xMotivo = QStringLiteral("Rejeição: Duplicidade de NF-e [nProt:%1]").arg(FNotas.value(chave).nProt);
    } else if ((modo == u"rejeita" || modo == u"denega") &&
               (alvo.isEmpty() || alvo == (sinc ? u"sincrono" : u"recibo"))) {
      const bool denega = modo == u"denega";
      cStat = FControle.value(QStringLiteral("cStat"), denega ? QStringLiteral("110") : QStringLiteral("539"));
      xMotivo =
          FControle.value(QStringLiteral("xMotivo"),
                          denega ? QStringLiteral("Uso Denegado")
                                 : QStringLiteral("Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso"));
    }
    QString protocolo = Protocolo(chave, cStat, xMotivo, digest);
    const QString chaveResposta = FControle.value(QStringLiteral("chaveResposta"));
    if (!chaveResposta.isEmpty())
      protocolo.replace(QStringLiteral("<chNFe>%1</chNFe>").arg(chave),
                        QStringLiteral("<chNFe>%1</chNFe>").arg(Escapa(chaveResposta)));
    protocolos.append(protocolo);
    Registra(QStringLiteral("autorização %1 %2").arg(chave, cStat));
  }
  if (sinc) return retorno(QStringLiteral("104"), QStringLiteral("Lote processado"), protocolos.join(QString()));
  const QString nRec = NovoNumero(QStringLiteral("421"));
  TLote lote;
  lote.Protocolos = protocolos;
  FLotes.insert(nRec, lote);
  return retorno(QStringLiteral("103"), QStringLiteral("Lote recebido com sucesso"),
                 QStringLiteral("<infRec><nRec>%1</nRec><tMed>1</tMed></infRec>").arg(nRec));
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
    TLote& lote = FLotes[nRec];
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
  return QStringLiteral(
             "<retConsReciNFe xmlns=\"%1\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>%2</verAplic><nRec>%3</nRec>"
             "<cStat>%4</cStat><xMotivo>%5</xMotivo><cUF>42</cUF><dhRecbto>%6</dhRecbto>%7</retConsReciNFe>")
      .arg(kNs, kVerAplic, Escapa(nRec), cStat, Escapa(xMotivo), Agora(), protocolos);
}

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
    cStat = n.Cancelada ? QStringLiteral("101") : n.cStat;
    xMotivo = n.Cancelada ? QStringLiteral("Cancelamento de NF-e homologado") : n.xMotivo;
    resto = n.ProtXml;
    // A status chosen by the control for every known key that is not cancelled.
    const QString forcado = FControle.value(QStringLiteral("consulta"));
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

QString TSefazLocal::Evento(const QString& Payload, bool Svc) {
  Q_UNUSED(Svc);
  TXml d(Payload.toUtf8());
  const QString tipo = d.Valor("tpEvento");
  QString xsd = QStringLiteral("nfe-event/envEvento_v1.00.xsd");
  if (tipo == u"110111")
    xsd = QStringLiteral("nfe-event-canc/envEventoCancNFe_v1.00.xsd");
  else if (tipo == u"110110")
    xsd = QStringLiteral("nfe-event-cce/envCCe_v1.00.xsd");
  else if (tipo == u"110140")
    xsd = QStringLiteral("nfe-event-epec/envEPEC_v1.00.xsd");
  const QString erro = Valida(Payload.toUtf8(), xsd, true);
  auto retorno = [&](const QString& cStat, const QString& xMotivo, const QString& eventos) {
    return QStringLiteral(
               "<retEnvEvento xmlns=\"%1\" versao=\"1.00\"><idLote>%2</idLote><tpAmb>2</tpAmb><verAplic>%3</verAplic>"
               "<cOrgao>42</cOrgao><cStat>%4</cStat><xMotivo>%5</xMotivo>%6</retEnvEvento>")
        .arg(kNs, d.Valor("idLote"), kVerAplic, cStat, Escapa(xMotivo), eventos);
  };
  QString falha = erro;
  // The events without a stored schema of their own passed the generic envelope only: their
  // detail is checked element by element.
  if (falha.isEmpty())
    for (xmlNodePtr inf : TXml::Todos(d.Raiz(), "infEvento")) {
      const QString tp = TXml::Texto(TXml::Busca(inf, "tpEvento"));
      if (tp == u"110111" || tp == u"110110" || tp == u"110140") continue;
      const QString det = ConfereDetEventoSefazLocal(tp, TXml::Busca(inf, "detEvento"));
      if (!det.isEmpty()) {
        falha = QStringLiteral("225|Rejeição: Falha no Schema XML [%1]").arg(det);
        break;
      }
    }
  if (!falha.isEmpty()) {
    Registra(QStringLiteral("evento %1 rejeitado %2").arg(tipo, falha));
    return retorno(falha.section(u'|', 0, 0), falha.section(u'|', 1), {});
  }
  QString eventos;
  for (xmlNodePtr inf : TXml::Todos(d.Raiz(), "infEvento")) {
    const QString chave = TXml::Texto(TXml::Busca(inf, "chNFe"));
    const QString tp = TXml::Texto(TXml::Busca(inf, "tpEvento"));
    const QString seq = TXml::Texto(TXml::Busca(inf, "nSeqEvento"));
    QString cStat = QStringLiteral("135"), xMotivo = QStringLiteral("Evento registrado e vinculado a NF-e");
    QString nProt;
    const QString idEvento = chave + tp + seq;
    const int recusas = FControle.value(QStringLiteral("recusaEvento")).toInt();
    if (AmbienteProducao(TXml::Texto(TXml::Busca(inf, "tpAmb")))) {
      cStat = kAmbienteDiverge.section(u'|', 0, 0);
      xMotivo = kAmbienteDiverge.section(u'|', 1);
    } else if (!ChaveValida(chave)) {
      cStat = QStringLiteral("236");
      xMotivo = QStringLiteral("Rejeição: Chave de Acesso com dígito verificador inválido");
    } else if (ManifestacaoSefazLocal(tp) && TXml::Texto(TXml::Busca(inf, "cOrgao")) != u"91") {
      // The recipient's manifestations are registered by the national environment only.
      cStat = QStringLiteral("490");
      xMotivo = QStringLiteral("Rejeição: Código do Órgão diverge do órgão autorizador do evento (91)");
    } else if (recusas > 0) {
      // The next events are refused with the chosen status, then they are treated as usual.
      if (recusas == 1)
        FControle.remove(QStringLiteral("recusaEvento"));
      else
        FControle.insert(QStringLiteral("recusaEvento"), QString::number(recusas - 1));
      cStat = FControle.value(QStringLiteral("cStatEvento"), QStringLiteral("580"));
      xMotivo = QStringLiteral("Rejeição: evento recusado pelo controle");
    } else if (FEventos.contains(idEvento)) {
      cStat = QStringLiteral("573");
      xMotivo = QStringLiteral("Rejeição: Duplicidade de Evento");
    } else if (tp == u"110140") {
      if (FNotas.contains(chave)) {
        cStat = QStringLiteral("204");  // an EPEC for a key already authorised
        xMotivo = QStringLiteral("Rejeição: Duplicidade de NF-e");
      } else {
        cStat = QStringLiteral("136");
        xMotivo = QStringLiteral("Evento registrado, mas não vinculado a NF-e");
      }
    } else if (!FNotas.contains(chave) && !ManifestacaoSefazLocal(tp)) {
      // A manifestation names a note of another issuer, which this authority does not hold.
      cStat = QStringLiteral("217");
      xMotivo = QStringLiteral("Rejeição: NF-e não consta na base de dados da SEFAZ");
    } else if (tp == u"110111") {
      TNota& n = FNotas[chave];
      if (n.Cancelada) {
        cStat = QStringLiteral("218");
        xMotivo = QStringLiteral("Rejeição: NF-e já está cancelada na base de dados da SEFAZ");
      } else if (TXml::Texto(TXml::Busca(inf, "nProt")) != n.nProt) {
        cStat = QStringLiteral("222");
        xMotivo = QStringLiteral("Rejeição: Protocolo de Autorização de Uso difere do cadastrado");
      } else {
        n.Cancelada = true;
      }
    }
    if (cStat == u"135" || cStat == u"136") {
      nProt = NovoNumero(QStringLiteral("142"));
      FEventos.insert(idEvento, nProt);
    }
    Registra(QStringLiteral("evento %1 %2 %3").arg(tp, chave, cStat));
    // The EPEC answer names the author's body before the registration instant.
    QString autor = TXml::Texto(TXml::Busca(inf, "cOrgaoAutor"));
    if (autor.isEmpty()) autor = chave.left(2);
    const QString orgaoAutor =
        tp == u"110140" ? QStringLiteral("<cOrgaoAutor>%1</cOrgaoAutor>").arg(Escapa(autor)) : QString();
    eventos += QStringLiteral(
                   "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>%1</verAplic><cOrgao>%2</cOrgao>"
                   "<cStat>%3</cStat><xMotivo>%4</xMotivo><chNFe>%5</chNFe><tpEvento>%6</tpEvento>"
                   "<nSeqEvento>%7</nSeqEvento>%8<dhRegEvento>%9</dhRegEvento>")
                   .arg(kVerAplic, TXml::Texto(TXml::Busca(inf, "cOrgao")), cStat, Escapa(xMotivo), chave, tp, seq,
                        orgaoAutor, Agora()) +
               (nProt.isEmpty() ? QString() : QStringLiteral("<nProt>%1</nProt>").arg(nProt)) +
               QStringLiteral("</infEvento></retEvento>");
  }
  return retorno(QStringLiteral("128"), QStringLiteral("Lote de Evento Processado"), eventos);
}

QString TSefazLocal::Inutilizacao(const QString& Payload) {
  const QString erro = Valida(Payload.toUtf8(), QStringLiteral("nfe-4.00/inutNFe_v4.00.xsd"), true);
  TXml d(Payload.toUtf8());
  QString cStat = QStringLiteral("102"), xMotivo = QStringLiteral("Inutilizacao de numero homologado"), nProt;
  TFaixa faixa;
  faixa.Cnpj = d.Valor("CNPJ");
  faixa.Modelo = d.Valor("mod");
  faixa.Serie = d.Valor("serie").toInt();
  faixa.Inicio = d.Valor("nNFIni").toLongLong();
  faixa.Fim = d.Valor("nNFFin").toLongLong();
  bool jaInutilizada = false, usada = false;
  for (const TFaixa& f : std::as_const(FInutilizadas))
    jaInutilizada = jaInutilizada || (f.Cnpj == faixa.Cnpj && f.Modelo == faixa.Modelo && f.Serie == faixa.Serie &&
                                      f.Inicio <= faixa.Fim && faixa.Inicio <= f.Fim);
  for (const TNota& n : std::as_const(FNotas)) {
    const TPartesChave p = PartesDaChave(n.Chave);
    usada = usada || (p.Cnpj == faixa.Cnpj && p.Modelo == faixa.Modelo && p.Serie == faixa.Serie &&
                      p.Numero >= faixa.Inicio && p.Numero <= faixa.Fim);
  }
  if (!erro.isEmpty()) {
    cStat = erro.section(u'|', 0, 0);
    xMotivo = erro.section(u'|', 1);
  } else if (AmbienteProducao(d.Valor("tpAmb"))) {
    cStat = kAmbienteDiverge.section(u'|', 0, 0);
    xMotivo = kAmbienteDiverge.section(u'|', 1);
  } else if (FCnpjAssinante.left(8) != faixa.Cnpj.left(8)) {
    cStat = QStringLiteral("213");
    xMotivo = QStringLiteral("Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital");
  } else if (jaInutilizada) {
    cStat = QStringLiteral("256");
    xMotivo = QStringLiteral("Rejeição: Uma NF-e da faixa já está inutilizada na Base de dados da SEFAZ");
  } else if (usada) {
    cStat = QStringLiteral("241");
    xMotivo = QStringLiteral("Rejeição: Um número da faixa já foi utilizado");
  } else {
    nProt = NovoNumero(QStringLiteral("142"));
    FInutilizadas.append(faixa);
  }
  Registra(QStringLiteral("inutilização %1").arg(cStat));
  QString t = QStringLiteral(
                  "<retInutNFe xmlns=\"%1\" versao=\"4.00\"><infInut><tpAmb>2</tpAmb><verAplic>%2</verAplic>"
                  "<cStat>%3</cStat><xMotivo>%4</xMotivo><cUF>%5</cUF>")
                  .arg(kNs, kVerAplic, cStat, Escapa(xMotivo), d.Valor("cUF"));
  // The range as asked and the receipt instant on every answer of a readable request, the
  // protocol only on the voiding.
  if (erro.isEmpty())
    t += QStringLiteral(
             "<ano>%1</ano><CNPJ>%2</CNPJ><mod>%3</mod><serie>%4</serie><nNFIni>%5</nNFIni><nNFFin>%6</nNFFin>")
             .arg(Escapa(d.Valor("ano")), Escapa(d.Valor("CNPJ")), Escapa(d.Valor("mod")), Escapa(d.Valor("serie")),
                  Escapa(d.Valor("nNFIni")), Escapa(d.Valor("nNFFin")));
  t += QStringLiteral("<dhRecbto>%1</dhRecbto>").arg(Agora());
  if (!nProt.isEmpty()) t += QStringLiteral("<nProt>%1</nProt>").arg(nProt);
  return t + QStringLiteral("</infInut></retInutNFe>");
}

QString TSefazLocal::Dpec(const QString& Payload) {
  // No stored schema: the layout of the DPEC summary is checked element by element.
  TXml d(Payload.toUtf8());
  QString cStat = QStringLiteral("124"),
          xMotivo = QStringLiteral("DPEC recebido pelo Sistema de Contingência Eletrônica");
  xmlNodePtr raiz = d.Raiz();
  xmlNodePtr inf = TXml::Busca(raiz, "infDPEC");
  static const QRegularExpression cnpj(QStringLiteral("^\\d{14}$")), cpf(QStringLiteral("^\\d{11}$")),
      valor(QStringLiteral("^\\d{1,13}\\.\\d{2}$")), uf(QStringLiteral("^[A-Z]{2}$"));
  const QString chave = TXml::Texto(TXml::Busca(inf, "chNFe"));
  QString falha;
  if (!raiz || !xmlStrEqual(raiz->name, BAD_CAST "envDPEC") || TXml::Atributo(raiz, "versao") != u"1.01" || !inf)
    falha = QStringLiteral("envDPEC versao 1.01 com infDPEC");
  else if (TXml::Atributo(inf, "Id") !=
           QStringLiteral("DPEC") + TXml::Texto(TXml::Busca(TXml::Busca(inf, "ideDec"), "CNPJ")))
    falha = QStringLiteral("Id DPEC + CNPJ");
  else if (!TXml::Busca(inf, "ideDec") || TXml::Texto(TXml::Busca(inf, "cUF")).size() != 2 ||
           TXml::Texto(TXml::Busca(inf, "tpAmb")).size() != 1 || TXml::Texto(TXml::Busca(inf, "verProc")).isEmpty() ||
           !cnpj.match(TXml::Texto(TXml::Busca(TXml::Busca(inf, "ideDec"), "CNPJ"))).hasMatch() ||
           TXml::Texto(TXml::Busca(inf, "IE")).isEmpty())
    falha = QStringLiteral("ideDec (cUF, tpAmb, verProc, CNPJ, IE)");
  else {
    xmlNodePtr res = TXml::Busca(inf, "resNFe");
    const QString doc = TXml::Texto(TXml::Busca(res, "CNPJ")) + TXml::Texto(TXml::Busca(res, "CPF"));
    if (!res || !(cnpj.match(doc).hasMatch() || cpf.match(doc).hasMatch()) ||
        !uf.match(TXml::Texto(TXml::Busca(res, "UF"))).hasMatch() ||
        !valor.match(TXml::Texto(TXml::Busca(res, "vNF"))).hasMatch() ||
        !valor.match(TXml::Texto(TXml::Busca(res, "vICMS"))).hasMatch() ||
        !valor.match(TXml::Texto(TXml::Busca(res, "vST"))).hasMatch())
      falha = QStringLiteral("resNFe (chNFe, CNPJ ou CPF, UF, vNF, vICMS, vST)");
  }
  QString erroAss;
  if (!falha.isEmpty()) {
    cStat = QStringLiteral("225");
    xMotivo = QStringLiteral("Rejeição: Falha no Schema XML do DPEC [%1]").arg(falha);
  } else if (!nfecon::VerificaAssinaturas(d.Doc, FCaPem, erroAss)) {
    cStat = QStringLiteral("297");
    xMotivo = QStringLiteral("Rejeição: Assinatura difere do calculado");
  } else if (!ChaveValida(chave)) {
    cStat = QStringLiteral("236");
    xMotivo = QStringLiteral("Rejeição: Chave de Acesso com dígito verificador inválido");
  }
  Registra(QStringLiteral("dpec %1 %2").arg(chave, cStat));
  QString t = QStringLiteral(
                  "<retDPEC xmlns=\"%1\" versao=\"1.01\"><infDPECReg><tpAmb>2</tpAmb><verAplic>%2</verAplic>"
                  "<cStat>%3</cStat><xMotivo>%4</xMotivo>")
                  .arg(kNs, kVerAplic, cStat, Escapa(xMotivo));
  if (cStat == u"124")
    t += QStringLiteral("<dhRegDPEC>%1</dhRegDPEC><nRegDPEC>%2</nRegDPEC><chNFe>%3</chNFe>")
             .arg(Agora().left(19), NovoNumero(QStringLiteral("9")), chave);
  return t + QStringLiteral("</infDPECReg></retDPEC>");
}
