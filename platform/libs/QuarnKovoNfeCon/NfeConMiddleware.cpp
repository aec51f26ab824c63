/*
 * Turns fiscal operations into blocking JSON POSTs and maps the answers to TRetorno fields. A
 * public function starts from the common fields, adds its own and picks the address; Chama then
 * goes through Posta and PostaTexto, and Retorno translates the answer. The two distribution calls
 * bypass Chama, because their status comes from an XML document inside the answer. Failures travel
 * back as a ready TRetorno: 9400 before anything is sent, 9100 for a missing or unsuccessful HTTP
 * status, 9300 for an answer that cannot be read. No state is kept between calls, as each POST
 * creates its own network manager.
 */
#include "NfeConMiddleware.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>
#include <QXmlStreamReader>

#include "NfeConTransporte.h"
#include "platform/net/RespostaHttpLimitada.h"

Q_DECLARE_LOGGING_CATEGORY(lcNfeCon)

namespace nfecon {

namespace {

// In seconds; callers multiply by 1000 for Qt. Unset, non-numeric, zero or negative values give
// 60.
int TempoLimite() {
  bool ok = false;
  const int v = qEnvironmentVariable("QUARN_NFE_TIMEOUT").toInt(&ok);
  return ok && v > 0 ? v : 60;
}

QString Junta(const QString& Base, const QString& Caminho) {
  const QString b = Base.trimmed();
  if (b.isEmpty()) return QString();
  return b.endsWith(u'/') ? b + Caminho : b + u'/' + Caminho;
}

// The service's own address counts only for "MI" and is used whole, without Caminho. For the other
// kinds DoServico is ignored even when filled, and the base address with the path is used.
QString Endereco(const TChamadaMiddleware& c, const QString& DoServico, const QString& Caminho) {
  if (c.TipoServico == u"MI" && !DoServico.trimmed().isEmpty()) return DoServico.trimmed();
  return Junta(c.UrlWebService, Caminho);
}

// Accepts a field sent either as text or as a number: 100 and "100" both give "100". The number
// branch is needed because toString() on a JSON number returns an empty string; it also drops
// fractions, so 100.9 gives "100". A missing field, null, boolean, object or array gives an empty
// string.
QString Texto(const QJsonObject& o, const char* Nome) {
  const QJsonValue v = o.value(QLatin1String(Nome));
  if (v.isDouble()) return QString::number(static_cast<qint64>(v.toDouble()));
  return v.toString();
}

// One POST of the JSON text Pedido; on an HTTP success the answer's body in Resposta.
bool PostaTexto(const QString& Url, const QByteArray& Pedido, const QString& Servico, QByteArray& Resposta,
                TRetorno& Falha) {
  // The scheme and host tests matter because QUrl accepts relative text as valid: "NFe/Consulta"
  // alone is a valid QUrl but has no host to post to.
  const QUrl url(Url);
  const QString esquema = url.scheme().toLower();
  if (Url.isEmpty() || !url.isValid() || url.host().isEmpty() || (esquema != u"https" && esquema != u"http")) {
    Falha = TRetorno::Falha(QStringLiteral("9400"),
                            QStringLiteral("Endereço do integrador fiscal inválido para %1.").arg(Servico), Url);
    return false;
  }
  // The reply is awaited through Qt events, which need an application object in the process.
  if (!QCoreApplication::instance()) {
    Falha = TRetorno::Falha(QStringLiteral("9400"), QStringLiteral("Falha ao montar a requisição."),
                            QStringLiteral("Sem laço de eventos no processo."));
    return false;
  }
  QNetworkRequest req(url);
  req.setTransferTimeout(TempoLimite() * 1000);
  req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=utf-8"));
  req.setRawHeader("Accept", "application/json");
  const QString ca = qEnvironmentVariable("QUARN_NFE_CAINFO");
  // The extra authorities are added to a copy of the default configuration, so other requests in
  // the process keep theirs.
  if (esquema == u"https" && !ca.isEmpty()) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(ca, QSsl::Pem);
    req.setSslConfiguration(tls);
  }
  // Must come before post(), which takes the request as it stands at that moment.
  RedirecionaSoNaOrigem(req);
  QNetworkAccessManager rede;
  QNetworkReply* resp = rede.post(req, Pedido);
  QByteArray corpo;
  QUrl desvio;
  const TLeituraHttp leitura =
      LeRespostaHttpLimitada(resp, TamanhoMaximoResposta, corpo, TempoLimite() * 1000, &desvio);
  // When the reading time ran out the transfer may still be running, so it is stopped before the
  // reply is deleted.
  if (leitura == TLeituraHttp::Esgotou) resp->abort();
  // Read before the delete, since the reply owns both values. They are taken even after an
  // incomplete read, but used only below.
  const int http = resp->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QString erro = resp->errorString();
  delete resp;
  // Tested before the HTTP status: a body that was cut short is refused even when the status was
  // 200.
  if (leitura != TLeituraHttp::Completa) {
    Falha = FalhaDaLeitura(leitura, QStringLiteral("integrador fiscal (%1)").arg(Servico), url, desvio,
                           TempoLimite() * 1000);
    return false;
  }
  // No status attribute converts to 0, meaning the failure happened before any HTTP answer, for
  // example a refused connection. The Qt error text then becomes the detail.
  if (http == 0) {
    Falha =
        TRetorno::Falha(QStringLiteral("9100"),
                        QStringLiteral("Não foi possível comunicar com o integrador fiscal (%1).").arg(Servico), erro);
    return false;
  }
  if (http < 200 || http >= 300) {
    // The start of the error body, at most 2000 bytes, goes into the detail so that the
    // middleware's own explanation reaches the user.
    Falha = TRetorno::Falha(QStringLiteral("9100"),
                            QStringLiteral("O integrador fiscal respondeu HTTP %1 (%2).").arg(http).arg(Servico),
                            QString::fromUtf8(corpo.left(2000)));
    return false;
  }
  // Assigned only here, so a false return leaves the caller's Resposta as it was.
  Resposta = corpo;
  return true;
}

// One POST of the JSON object; on success the answer's object in Resposta.
bool Posta(const QString& Url, const QJsonObject& Pedido, const QString& Servico, QJsonObject& Resposta,
           TRetorno& Falha) {
  QByteArray corpo;
  // Falha is already filled by PostaTexto when it returns false, so it is passed up unchanged.
  if (!PostaTexto(Url, QJsonDocument(Pedido).toJson(QJsonDocument::Compact), Servico, corpo, Falha)) return false;
  QJsonParseError pe{};
  const QJsonDocument doc = QJsonDocument::fromJson(corpo, &pe);
  // The top level must be an object; an array or a bare null is refused with 9300 although the
  // HTTP call succeeded.
  if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
    Falha = TRetorno::Falha(QStringLiteral("9300"),
                            QStringLiteral("Resposta inválida do integrador fiscal (%1).").arg(Servico),
                            QString::fromUtf8(corpo.left(2000)));
    return false;
  }
  Resposta = doc.object();
  qCInfo(lcNfeCon) << "integrador" << Servico << "cStat" << Texto(Resposta, "cStat");
  return true;
}

// The reply of an answered call; Enviado is the document sent (NfeEnv).
TRetorno Retorno(const QJsonObject& r, const QString& Enviado) {
  // NfeStatus "0000" says only that the middleware answered. A document it rejected also gets
  // "0000", with the outcome in NfeCStat and NfeXMotivo, so callers must look at both. Fields
  // absent from the answer are still defined, as empty strings.
  TRetorno ret;
  ret.Define(QStringLiteral("NfeStatus"), QStringLiteral("0000"));
  ret.Define(QStringLiteral("NfeMotivo"), QStringLiteral("Serviço executado pelo integrador fiscal."));
  ret.Define(QStringLiteral("NfeCStat"), Texto(r, "cStat"));
  ret.Define(QStringLiteral("NfeXMotivo"), Texto(r, "xMotivo"));
  ret.Define(QStringLiteral("NfeChave"), Texto(r, "chNFe"));
  ret.Define(QStringLiteral("NfeProtocolo"), Texto(r, "nProt"));
  ret.Define(QStringLiteral("NfeRecibo"), Texto(r, "nRec"));
  const QString dh = Texto(r, "dhRecbto");
  ret.Define(QStringLiteral("NfeDtHrProcessamento"), dh.isEmpty() ? QString() : DataHoraRetorno(dh));
  ret.Define(QStringLiteral("NfeXml"), Texto(r, "xml"));
  ret.Define(QStringLiteral("NfeEnv"), Enviado);
  ret.Define(QStringLiteral("NfceXmlComp"), Texto(r, "xmlCompactado"));
  ret.Define(QStringLiteral("NfceDanfe"), Texto(r, "danfe"));
  ret.Define(QStringLiteral("NfceUrl"), Texto(r, "urlDanfe"));
  ret.Define(QStringLiteral("NfcenCFe"), Texto(r, "nCFe"));
  ret.Define(QStringLiteral("NfcenSerieSAT"), Texto(r, "nSerieSAT"));
  ret.Define(QStringLiteral("NfceRetornoSAT"), Texto(r, "retornoSat"));
  return ret;
}

// The fields the TChamadaMiddleware requests share; callers insert their own into the returned
// object. Ambiente and CodigoUF go as JSON numbers, the others as text.
QJsonObject Comum(const TChamadaMiddleware& c) {
  return QJsonObject{{QStringLiteral("TipoServico"), c.TipoServico},
                     {QStringLiteral("Versao"), c.Versao},
                     {QStringLiteral("Ambiente"), c.Ambiente},
                     {QStringLiteral("CodigoUF"), c.CodigoUF}};
}

// Posts and translates in one step. Resposta is for callers that need a raw field as well; it is
// written only on success, so on a failure it keeps what the caller put there.
TRetorno Chama(const QString& Url, const QJsonObject& Pedido, const QString& Servico, const QString& Enviado,
               QJsonObject* Resposta = nullptr) {
  QJsonObject r;
  TRetorno falha;
  if (!Posta(Url, Pedido, Servico, r, falha)) return falha;
  if (Resposta) *Resposta = r;
  return Retorno(r, Enviado);
}

// The distribution reply document (retDistDFeInt, NF-e namespace) an answer carries in "xml": its
// own cStat and xMotivo. False when the text is not such a well-formed document.
bool LeRetornoDistribuicao(const QString& Xml, QString& cStat, QString& xMotivo) {
  QXmlStreamReader r(Xml);
  // Both name and namespace must match, so a document of the same name without the NF-e namespace
  // is refused.
  if (!r.readNextStartElement() || r.name() != u"retDistDFeInt" ||
      r.namespaceUri() != u"http://www.portalfiscal.inf.br/nfe")
    return false;
  // Visits the direct children of the root only. skipCurrentElement() steps over a whole subtree,
  // so a cStat nested deeper is not mistaken for the document's own.
  while (r.readNextStartElement()) {
    if (r.name() == u"cStat")
      cStat = r.readElementText().trimmed();
    else if (r.name() == u"xMotivo")
      xMotivo = r.readElementText().trimmed();
    else
      r.skipCurrentElement();
  }
  // A parse error also ends the loop, looking just like the normal end, so it has to be asked for
  // here.
  return !r.hasError();
}

// The reply of an answered distribution: the status is the reply document's when there is one
// (the download reads its batch from that document); an answer whose "xml" is no such document
// is refused.
TRetorno RetornoDistribuicao(const QJsonObject& r, const QString& Enviado, const QString& Servico) {
  // Starts from the middleware's own status and overrides it with the document's. If the answer
  // says cStat "1" and the document "138", NfeCStat ends as "138"; a value the document leaves
  // empty keeps the middleware's.
  TRetorno ret = Retorno(r, Enviado);
  const QString xml = Texto(r, "xml").trimmed();
  // An answer without a document is accepted, with the middleware's own cStat and xMotivo.
  if (xml.isEmpty()) return ret;
  QString cStat, xMotivo;
  if (!LeRetornoDistribuicao(xml, cStat, xMotivo))
    return TRetorno::Falha(QStringLiteral("9300"),
                           QStringLiteral("Resposta inválida do integrador fiscal (%1).").arg(Servico),
                           QStringLiteral("O documento da resposta não é um retDistDFeInt: ") + xml.left(2000));
  if (!cStat.isEmpty()) ret.Define(QStringLiteral("NfeCStat"), cStat);
  if (!xMotivo.isEmpty()) ret.Define(QStringLiteral("NfeXMotivo"), xMotivo);
  return ret;
}

// Chooses the path from the first event type in the text, so in a request with several events the
// first decides. The opening tag searched for is 10 characters long and the code after it 6, hence
// mid(i + 10, 6). Type 110111 goes to the cancel path, 110110 to the correction letter, and 2102
// followed by two more digits, such as 210200, to the recipient's manifestation. Other types, or
// no tag written exactly this way, take the general event path.
QString CaminhoEvento(const QString& Xml) {
  const qsizetype i = Xml.indexOf(QStringLiteral("<tpEvento>"));
  const QString tipo = i < 0 ? QString() : Xml.mid(i + 10, 6);
  if (tipo == u"110111") return QStringLiteral("NFe/CancelaXML");
  if (tipo == u"110110") return QStringLiteral("NFe/CartaCorrecaoXML");
  if (tipo.startsWith(QStringLiteral("2102"))) return QStringLiteral("NFEntrada/ManifestaXml");
  return QStringLiteral("NFe/Evento");
}

}  // namespace

// There is no document to send, so NfeEnv comes back empty.
TRetorno StatusMiddleware(const TChamadaMiddleware& c, const QString& DoServico) {
  return Chama(Endereco(c, DoServico, QStringLiteral("Norvel/Consulta_Status")), Comum(c),
               QStringLiteral("status do serviço"), QString());
}

TRetorno ConsultaMiddleware(const TChamadaMiddleware& c, const QString& DoServico, const QString& Chave) {
  QJsonObject p = Comum(c);
  p.insert(QStringLiteral("ChaveAcesso"), Chave.trimmed());
  TRetorno r = Chama(Endereco(c, DoServico, QStringLiteral("NFe/Consulta")), p, QStringLiteral("consulta"), QString());
  // The answer may omit chNFe; the key asked for then fills the gap. A failed call is left alone,
  // so its reply carries no key.
  if (r.Valor(QStringLiteral("NfeStatus")) == u"0000" && r.Valor(QStringLiteral("NfeChave")).isEmpty())
    r.Define(QStringLiteral("NfeChave"), Chave.trimmed());
  return r;
}

TRetorno AutorizaMiddleware(const TChamadaMiddleware& c, const QString& DoServico, const QString& Xml, int Lote,
                            bool Sincrono, bool Contingencia, const QString& PagamentosTEF,
                            const QString& PagamentosPOS, const QString& PagamentosDigitado, QString& RetornoSAT) {
  // Cleared before the call; on a failure resp stays an empty object, so the assignment after
  // Chama yields an empty string too.
  RetornoSAT.clear();
  QJsonObject p = Comum(c);
  p.insert(QStringLiteral("Lote"), Lote);
  p.insert(QStringLiteral("Sincrono"), Sincrono);
  p.insert(QStringLiteral("EmiteContingencia"), Contingencia);
  p.insert(QStringLiteral("Xml"), Xml);
  p.insert(QStringLiteral("PagamentosTEF"), PagamentosTEF);
  p.insert(QStringLiteral("PagamentosPOS"), PagamentosPOS);
  p.insert(QStringLiteral("PagamentosDigitado"), PagamentosDigitado);
  QJsonObject resp;
  // Xml is passed twice on purpose: inside the request, and as the sent document that returns in
  // NfeEnv.
  TRetorno r =
      Chama(Endereco(c, DoServico, QStringLiteral("NFe/Autoriza")), p, QStringLiteral("autorização"), Xml, &resp);
  RetornoSAT = Texto(resp, "retornoSat");
  return r;
}

// The path depends on the content of XmlEvento, except for "MI" with an address of its own, which
// is used for any event type.
TRetorno EventoMiddleware(const TChamadaMiddleware& c, const QString& DoServico, const QString& XmlEvento) {
  QJsonObject p = Comum(c);
  p.insert(QStringLiteral("Xml"), XmlEvento);
  return Chama(Endereco(c, DoServico, CaminhoEvento(XmlEvento)), p, QStringLiteral("evento"), XmlEvento);
}

// The same exchange as an event, but with a fixed path, as no type has to be read from the XML.
TRetorno InutilizaMiddleware(const TChamadaMiddleware& c, const QString& DoServico, const QString& XmlInutilizacao) {
  QJsonObject p = Comum(c);
  p.insert(QStringLiteral("Xml"), XmlInutilizacao);
  return Chama(Endereco(c, DoServico, QStringLiteral("NFe/Inutiliza")), p, QStringLiteral("inutilização"),
               XmlInutilizacao);
}

TRetorno DistribuicaoMiddleware(const TChamadaMiddleware& c, const QString& DoServico, qint64 ultNSU,
                                const QString& Cnpj) {
  QJsonObject p = Comum(c);
  // Sent as text because a JSON number would lose the leading zeros: 1234 becomes
  // "000000000001234".
  p.insert(QStringLiteral("ultNSU"), QString::number(ultNSU).rightJustified(15, u'0'));
  p.insert(QStringLiteral("Cnpj"), Cnpj.trimmed());
  const QString servico = QStringLiteral("distribuição de DF-e");
  QJsonObject r;
  TRetorno falha;
  // Posta is used directly because Chama would finish with Retorno and never look into the
  // distribution document.
  if (!Posta(Endereco(c, DoServico, QStringLiteral("NFe/GetChaves_Destinacao")), p, servico, r, falha)) return falha;
  // Serialises the same object the same way Posta did, so NfeEnv shows the text that was posted.
  return RetornoDistribuicao(r, QString::fromUtf8(QJsonDocument(p).toJson(QJsonDocument::Compact)), servico);
}

// Takes a body built by the caller, so it is checked as JSON first and a malformed one fails with
// 9400 without touching the network. PostaTexto is used instead of Posta because Posta would
// refuse the legitimate answer "null" as not being an object.
TRetorno DistribuicaoServicoDFe(const QString& Url, const QString& CorpoJson, bool& Nulo) {
  Nulo = false;
  const QString servico = QStringLiteral("distribuição BRIVO");
  const QByteArray pedido = CorpoJson.toUtf8();
  QJsonParseError pe{};
  QJsonDocument::fromJson(pedido, &pe);
  if (pe.error != QJsonParseError::NoError)
    return TRetorno::Falha(QStringLiteral("9400"),
                           QStringLiteral("Falha ao montar a requisição da %1: o corpo não é um JSON válido.").arg(servico),
                           pe.errorString());
  QByteArray corpo;
  TRetorno falha;
  if (!PostaTexto(Url.trimmed(), pedido, servico, corpo, falha)) return falha;
  // Tested before parsing; surrounding white space is tolerated. The TRetorno returned here has no
  // fields, not even NfeStatus, so the caller must look at Nulo before reading it.
  if (corpo.trimmed() == "null") {
    Nulo = true;
    return TRetorno();
  }
  const QJsonDocument doc = QJsonDocument::fromJson(corpo, &pe);
  if (pe.error != QJsonParseError::NoError || !doc.isObject())
    return TRetorno::Falha(QStringLiteral("9300"),
                           QStringLiteral("Resposta inválida do integrador fiscal (%1).").arg(servico),
                           QString::fromUtf8(corpo.left(2000)));
  return RetornoDistribuicao(doc.object(), CorpoJson, servico);
}

// Builds the refusal locally, with no network call.
TRetorno ForaDoMiddleware(const QString& Servico, const QString& Motivo) {
  return TRetorno::Falha(QStringLiteral("9500"),
                         QStringLiteral("Serviço não disponível nesta instalação: %1.").arg(Servico), Motivo);
}

// Uses v.UrlServico as base address and has no common fields, unlike the document services.
// NfeStatus is "0000" whenever the middleware answered, even if no sale began; NfeMotivo tells the
// two apart by whether IdReferenciaClient came back, and callers should test that identifier as
// well.
TRetorno IniciaVendaPos(const TVendaPos& v, QString& IdPagamento, QString& IdReferenciaClient) {
  IdPagamento.clear();
  IdReferenciaClient.clear();
  const QJsonObject p{{QStringLiteral("ChaveRequisicao"), v.ChaveRequisicao},
                      {QStringLiteral("Estabelecimento"), v.Estabelecimento},
                      {QStringLiteral("SerialPos"), v.SerialPos},
                      {QStringLiteral("Cnpj"), v.Cnpj},
                      {QStringLiteral("IcmsBase"), v.IcmsBase},
                      {QStringLiteral("ValorTotalVenda"), v.ValorTotalVenda},
                      {QStringLiteral("HabilitarMultiplosPagamentos"), v.HabilitarMultiplosPagamentos},
                      {QStringLiteral("HabilitarControleAntiFraude"), v.HabilitarControleAntiFraude},
                      {QStringLiteral("CodigoMoeda"), v.CodigoMoeda},
                      {QStringLiteral("EmitirCupomNFCE"), v.EmitirCupomNFCE},
                      {QStringLiteral("OrigemPagamento"), v.OrigemPagamento}};
  QJsonObject r;
  TRetorno falha;
  if (!Posta(Junta(v.UrlServico, QStringLiteral("Integrador/IniciaVenda")), p, QStringLiteral("início de venda"), r,
             falha))
    return falha;
  // Read through Texto, so identifiers sent as JSON numbers arrive as integer text.
  IdPagamento = Texto(r, "IdPagamento");
  IdReferenciaClient = Texto(r, "IdReferenciaClient");
  TRetorno ret;
  ret.Define(QStringLiteral("NfeStatus"), QStringLiteral("0000"));
  ret.Define(QStringLiteral("NfeMotivo"), IdReferenciaClient.isEmpty()
                                              ? QStringLiteral("O integrador fiscal não iniciou a venda.")
                                              : QStringLiteral("Venda iniciada no integrador fiscal."));
  ret.Define(QStringLiteral("NfeCStat"), Texto(r, "cStat"));
  ret.Define(QStringLiteral("NfeXMotivo"), Texto(r, "xMotivo"));
  ret.Define(QStringLiteral("NfeEnv"), QString::fromUtf8(QJsonDocument(p).toJson(QJsonDocument::Compact)));
  return ret;
}

}  // namespace nfecon
