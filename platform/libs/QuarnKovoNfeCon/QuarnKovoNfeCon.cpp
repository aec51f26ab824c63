// The exports of libQuarnKovoNfeCon.so (call interface in QuarnKovoNfeCon.h). Every export
// catches everything: a failure becomes a reply whose status begins with "9".

#include "QuarnKovoNfeCon.h"
#include "platform/libs/VersaoModulo.h"

#include <QLoggingCategory>
#include <QString>
#include <cstdlib>
#include <cstring>

#include "NfeConAssinatura.h"
#include "NfeConConciliacao.h"
#include "NfeConMiddleware.h"
#include "NfeConRetorno.h"
#include "NfeConTransporte.h"

// The same category name as in the transport, so one logging rule governs both.
Q_LOGGING_CATEGORY(lcNfeCon, "quarn.nfe.conector")

using namespace nfecon;

namespace {

const QString kNsNfe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
const QString kNsCte = QStringLiteral("http://www.portalfiscal.inf.br/cte");
// Only a prefix: Envelope and Envia append the service name to get the WSDL namespace.
const QString kWsdl = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/");

// A null pointer and an empty text become the same empty string, so the code below tests only for
// empty.
QString T(NfeTextoIn p) { return p ? QString::fromUtf16(p) : QString(); }

// Copies the text into a malloc block with a closing zero, to be released with free: "abc" takes 4
// units, 8 bytes. An empty text still gives a one-unit block; null comes back only when memory
// runs out.
char16_t* Novo(const QString& s) {
  const size_t n = static_cast<size_t>(s.size());
  auto* p = static_cast<char16_t*>(std::malloc((n + 1) * sizeof(char16_t)));
  if (!p) return nullptr;
  std::memcpy(p, s.utf16(), n * sizeof(char16_t));
  p[n] = 0;
  return p;
}

// Overwrites the pointer without freeing the old one, so it suits only the first write to an
// output. A later write to the same output goes through Substitui.
void Responde(NfeTexto* Destino, const QString& Texto) {
  if (Destino) *Destino = Novo(Texto);
}

// Frees what the pointer held before writing, so on entry it must be null or a block from malloc.
// An uninitialised pointer here would be passed to free.
void Substitui(NfeTexto* Destino, const QString& Texto) {
  if (!Destino) return;
  std::free(*Destino);
  *Destino = Novo(Texto);
}

// The arguments shared by the exports, already turned into QString. Path and Senha open the
// certificate file, both for signing and for the TLS connection.
struct TChamada {
  QString Versao, TipoServico, UrlWebService;
  int Ambiente = 2, CodigoUF = 0;
  QString Path, Senha;
};

TChamada Chamada(NfeTextoIn Versao, NfeTextoIn TipoServico, NfeTextoIn UrlWebService, int32_t Ambiente,
                 int32_t CodigoUF, NfeTextoIn Path, NfeTextoIn Senha) {
  TChamada c;
  // A null or empty version becomes "4.00"; any other text goes into the requests as given.
  c.Versao = T(Versao).isEmpty() ? QStringLiteral("4.00") : T(Versao);
  c.TipoServico = T(TipoServico);
  c.UrlWebService = T(UrlWebService);
  c.Ambiente = Ambiente;
  c.CodigoUF = CodigoUF;
  c.Path = T(Path);
  c.Senha = T(Senha);
  return c;
}

// The match is exact and case-sensitive: "MI" goes to the middleware, while "mi", an empty text or
// any other kind goes straight to the authority. Distribuicao does not use this test, as it sends
// only "MI" there.
bool ViaMiddleware(const QString& TipoServico) {
  return TipoServico == u"MI" || TipoServico == u"SS" || TipoServico == u"MD";
}

// The answer of RetRecepcaoNfe and RecepcaoDpec for the middleware kinds. They return it before
// building any request, so nothing goes to the authority in its place.
TRetorno NaoDisponivel(const QString& Servico) {
  return ForaDoMiddleware(Servico, QStringLiteral("O integrador fiscal atende ao conector no status do serviço, na "
                                                  "consulta, na autorização, nos eventos, na inutilização, na "
                                                  "distribuição de NF-e e no início de venda do POS."));
}

// Passes on everything but Path and Senha, so the middleware route gets neither the certificate's
// path nor its password from here.
TChamadaMiddleware Middleware(const TChamada& c) {
  TChamadaMiddleware m;
  m.TipoServico = c.TipoServico;
  m.UrlWebService = c.UrlWebService;
  m.Versao = c.Versao;
  m.Ambiente = c.Ambiente;
  m.CodigoUF = c.CodigoUF;
  return m;
}

// Dados goes in as markup, without escaping, so it must be well-formed and carry no XML
// declaration of its own. With Distribuicao the nfeDadosMsg element sits inside one more element
// named after the operation, and that outer element carries the namespace.
QString Envelope(const QString& Servico, const QString& Dados, bool Distribuicao = false,
                 const QString& NsWsdl = QString()) {
  const QString ns = NsWsdl.isEmpty() ? kWsdl + Servico : NsWsdl;
  QString corpo;
  if (Distribuicao)
    corpo = QStringLiteral("<%1 xmlns=\"%2\"><nfeDadosMsg>%3</nfeDadosMsg></%1>")
                .arg(Servico == u"CTeDistribuicaoDFe" ? QStringLiteral("cteDistDFeInteresse")
                                                      : QStringLiteral("nfeDistDFeInteresse"),
                     ns, Dados);
  else
    corpo = QStringLiteral("<nfeDadosMsg xmlns=\"%1\">%2</nfeDadosMsg>").arg(ns, Dados);
  // The body is the only and last argument filled in, so a text like "%1" inside the document is
  // left alone and not taken for a marker.
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope "
             "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
             "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>%1</soap12:Body></soap12:Envelope>")
      .arg(corpo);
}

// The XML without its declaration (and anything before the root).
QString SemDeclaracao(const QString& Xml) {
  // The declaration has to go because the text is placed inside another document, where a second
  // one is not allowed. For example, "<?xml version="1.0"?> <NFe/>" becomes "<NFe/>". Without a
  // closing "?>" the text is returned only trimmed.
  QString t = Xml.trimmed();
  if (t.startsWith(QStringLiteral("<?xml"))) {
    const qsizetype fim = t.indexOf(QStringLiteral("?>"));
    if (fim >= 0) t = t.mid(fim + 2).trimmed();
  }
  return t;
}

// Elemento names the element to sign, such as "infNFe" or "infEvento". An EAssinatura thrown on
// the way is not caught here; it travels up to Protegido, which answers with 9200.
QString Assina(const QString& Xml, const char* Elemento, const TChamada& c) {
  return QString::fromUtf8(AssinaXml(Xml.toUtf8(), Elemento, c.Path, c.Senha, true));
}

// Sends Dados to the service and fills the reply from the authority's answer.
TRetorno Envia(const QString& Url, const QString& Servico, const QString& Operacao, const QString& Dados,
               const TChamada& c, TRespostaSefaz* Saida = nullptr, bool Distribuicao = false,
               const QString& NsWsdl = QString()) {
  // Checked first, so a missing address is told as a configuration failure (9400) and not as a
  // communication one (9100).
  if (Url.isEmpty())
    return TRetorno::Falha(QStringLiteral("9400"),
                           QStringLiteral("Endereço do serviço %1 não configurado.").arg(Servico), QString());
  // The same namespace goes into the envelope and the action, and the two have to agree. For the
  // status service the action ends in "NFeStatusServico4/nfeStatusServicoNF".
  const QString ns = NsWsdl.isEmpty() ? kWsdl + Servico : NsWsdl;
  const QString env = Envelope(Servico, Dados, Distribuicao, ns);
  const TResultadoHttp http = PostSoap(Url, ns + u'/' + Operacao, env.toUtf8(), c.Path, c.Senha);
  // Must come before the Conectou test: a reply over the limit leaves Conectou false as well and
  // would otherwise be told as 9100.
  if (http.Excedeu)
    return TRetorno::Falha(QStringLiteral("9300"),
                           QStringLiteral("Resposta do serviço %1 da SEFAZ acima do limite e recusada.").arg(Servico),
                           http.Erro);
  if (!http.Conectou)
    return TRetorno::Falha(QStringLiteral("9100"),
                           QStringLiteral("Não foi possível comunicar com o serviço %1 da SEFAZ.").arg(Servico),
                           http.Erro);
  TRespostaSefaz r;
  QString erro;
  // The HTTP code alone decides nothing. A body that can be read is used whatever the code, and an
  // HTML error page ends here as 9300 with its code in the reason.
  if (!LeRespostaSefaz(http.Corpo, r, erro))
    return TRetorno::Falha(
        QStringLiteral("9300"),
        QStringLiteral("Resposta inválida do serviço %1 da SEFAZ (HTTP %2).").arg(Servico).arg(http.CodigoHttp), erro);
  TRetorno ret;
  // "0000" says only that the exchange worked. The authority's own verdict, a rejection included,
  // is in NfeCStat and NfeXMotivo, so callers must read both.
  ret.Define(QStringLiteral("NfeStatus"), QStringLiteral("0000"));
  ret.Define(QStringLiteral("NfeMotivo"), QStringLiteral("Serviço executado."));
  ret.Define(QStringLiteral("NfeCStat"), r.cStat);
  ret.Define(QStringLiteral("NfeXMotivo"), r.xMotivo);
  ret.Define(QStringLiteral("NfeChave"), r.chNFe);
  ret.Define(QStringLiteral("NfeProtocolo"), r.nProt);
  ret.Define(QStringLiteral("NfeRecibo"), r.nRec);
  ret.Define(QStringLiteral("NfeDtHrProcessamento"), DataHoraRetorno(r.dhRecbto));
  ret.Define(QStringLiteral("NfeXml"), r.Xml);
  // The request as sent, signature included, but without the SOAP envelope around it.
  ret.Define(QStringLiteral("NfeEnv"), Dados);
  qCInfo(lcNfeCon) << Servico << "cStat" << r.cStat << r.xMotivo;
  // Filled only on success. After any failure above, the caller's TRespostaSefaz keeps its initial
  // values, with TemProtocolo false, and RecepcaoNfe relies on that.
  if (Saida) *Saida = r;
  return ret;
}

// Runs the body of an export and writes its TRetorno as text to Retorno. No exception may cross
// the C interface, so each kind becomes a reply: 9200 for signing, 9400 for the rest. Texto() is
// called inside the try too, so a failure while writing out the values is also caught. Conversions
// with T belong inside the body for the same reason.
template <class F>
void Protegido(NfeTexto* Retorno, F&& Corpo) {
  QString texto;
  try {
    texto = Corpo().Texto();
  } catch (const EAssinatura& e) {
    texto = TRetorno::Falha(QStringLiteral("9200"), QStringLiteral("Falha na assinatura digital."), e.Mensagem).Texto();
  } catch (const std::exception& e) {
    texto = TRetorno::Falha(QStringLiteral("9400"), QStringLiteral("Falha ao montar a requisição."),
                            QString::fromUtf8(e.what()))
                .Texto();
  } catch (...) {
    texto = TRetorno::Falha(QStringLiteral("9400"), QStringLiteral("Falha ao montar a requisição."), QString()).Texto();
  }
  // Reached after success and after each handler, so Retorno is written once per call. It does not
  // free an earlier value.
  Responde(Retorno, texto);
}

// Pads with zeros on the left and does not cut: 7 with n = 2 gives "07", 123 with n = 2 stays
// "123", and 1234 with n = 15 gives "000000000001234".
QString Digitos(long long v, int n) { return QString::number(v).rightJustified(n, u'0'); }

// "1", "S" and "s" mean synchronous; anything else, an empty text included, means asynchronous.
bool Sincrono(const QString& Sincronia) {
  return Sincronia == u"1" || Sincronia.compare(QStringLiteral("S"), Qt::CaseInsensitive) == 0;
}

// The statuses for which RecepcaoNfe puts the document and its protocol together. With any other,
// the reply goes back without NfceXmlComp.
bool Processada(const QString& cStat) {
  return cStat == u"100" || cStat == u"150" || cStat == u"110" || cStat == u"205" || cStat == u"301" || cStat == u"302";
}

}  // namespace

extern "C" {

// Answers with a bare "S" or "N" and not with a reply of named values, so it has its own try
// instead of Protegido; an exception counts as "N".
void AcessoInternet(NfeTexto* Retorno, NfeTextoIn TipoUtilizacao, NfeTextoIn UrlIntegracao) {
  Q_UNUSED(TipoUtilizacao);
  try {
    const QString url = T(UrlIntegracao);
    // An empty address gives "S" with no connection tried, since || is evaluated before the ?:
    // choice.
    Responde(Retorno, url.isEmpty() || AlcancaEndereco(url) ? QStringLiteral("S") : QStringLiteral("N"));
  } catch (...) {
    Responde(Retorno, QStringLiteral("N"));
  }
}

void AssinaNfe(NfeTexto* Retorno, NfeTextoIn TipoServico, NfeTextoIn UrlWebService, NfeTextoIn SerialCertificado,
               NfeTextoIn PathCertificado, NfeTextoIn PasswordCertificado, NfeTextoIn TipoAssinatura,
               NfeTextoIn XmlNfe) {
  // The certificate is taken from the file at PathCertificado; the serial number is accepted by
  // the exports but not read.
  Q_UNUSED(SerialCertificado);
  Q_UNUSED(TipoAssinatura);
  Protegido(Retorno, [&] {
    // Signing needs only the certificate's path and password, so version, environment and state
    // are filled with nulls and zeros. Nothing is sent to the authority.
    const TChamada c = Chamada(nullptr, TipoServico, UrlWebService, 0, 0, PathCertificado, PasswordCertificado);
    const QString assinado =
        QString::fromUtf8(AssinaXml(SemDeclaracao(T(XmlNfe)).toUtf8(), "infNFe", c.Path, c.Senha, true));
    TRetorno r;
    r.Define(QStringLiteral("NfeStatus"), QStringLiteral("0000"));
    r.Define(QStringLiteral("NfeMotivo"), QStringLiteral("NF-e assinada."));
    r.Define(QStringLiteral("NfeXml"), assinado);
    return r;
  });
}

// Like most exports below, it gathers the arguments, hands the middleware kinds to their own
// function, and otherwise builds the request and lets Envia send it. The address argument is used
// on both routes.
void ConsultaStatus(NfeTexto* Retorno, NfeTextoIn Versao, NfeTextoIn TipoServico, NfeTextoIn UrlWebService,
                    int32_t Ambiente, int32_t CodigoUF, NfeTextoIn UrlConsultaServico, NfeTextoIn SerialCertificado,
                    NfeTextoIn PathCertificado, NfeTextoIn PasswordCertificado) {
  Q_UNUSED(SerialCertificado);
  Protegido(Retorno, [&] {
    const TChamada c =
        Chamada(Versao, TipoServico, UrlWebService, Ambiente, CodigoUF, PathCertificado, PasswordCertificado);
    if (ViaMiddleware(c.TipoServico)) return StatusMiddleware(Middleware(c), T(UrlConsultaServico));
    // The first arg call fills %1 and %2 in one pass, and each later one takes the lowest marker
    // left. The order of the calls must therefore follow the numbers. The state code always has at
    // least two digits.
    const QString dados = QStringLiteral(
                              "<consStatServ xmlns=\"%1\" versao=\"%2\"><tpAmb>%3</tpAmb><cUF>%4</cUF>"
                              "<xServ>STATUS</xServ></consStatServ>")
                              .arg(kNsNfe, c.Versao)
                              .arg(c.Ambiente)
                              .arg(Digitos(c.CodigoUF, 2));
    return Envia(T(UrlConsultaServico), QStringLiteral("NFeStatusServico4"), QStringLiteral("nfeStatusServicoNF"),
                 dados, c);
  });
}

void ConsultaNfe(NfeTexto* Retorno, NfeTextoIn Versao, NfeTextoIn TipoServico, NfeTextoIn UrlWebService,
                 int32_t Ambiente, int32_t CodigoUF, NfeTextoIn UrlConsultaNfe, NfeTextoIn SerialCertificado,
                 NfeTextoIn PathCertificado, NfeTextoIn PasswordCertificado, NfeTextoIn ChaveNfe) {
  Q_UNUSED(SerialCertificado);
  Protegido(Retorno, [&] {
    const TChamada c =
        Chamada(Versao, TipoServico, UrlWebService, Ambiente, CodigoUF, PathCertificado, PasswordCertificado);
    if (ViaMiddleware(c.TipoServico)) return ConsultaMiddleware(Middleware(c), T(UrlConsultaNfe), T(ChaveNfe));
    // The key is text from the caller placed inside an element, so it is escaped: an "&" goes out
    // as "&amp;". Its length and digits are not checked here.
    const QString dados = QStringLiteral(
                              "<consSitNFe xmlns=\"%1\" versao=\"%2\"><tpAmb>%3</tpAmb><xServ>CONSULTAR</xServ>"
                              "<chNFe>%4</chNFe></consSitNFe>")
                              .arg(kNsNfe, c.Versao)
                              .arg(c.Ambiente)
                              .arg(T(ChaveNfe).toHtmlEscaped());
    return Envia(T(UrlConsultaNfe), QStringLiteral("NFeConsultaProtocolo4"), QStringLiteral("nfeConsultaNF"), dados, c);
  });
}

// Sends one NF-e for authorization. The direct route signs it when needed, wraps it in a batch
// and, once it is processed, adds the document with its protocol to the reply. RetornoSAT must be
// null or a block from malloc on entry, as it is freed and written again.
void RecepcaoNfe(NfeTexto* Retorno, NfeTextoIn Versao, NfeTextoIn Sincronia, NfeTextoIn TipoServico,
                 NfeTextoIn UrlWebService, int32_t Ambiente, int32_t CodigoUF, int32_t Lote, NfeTextoIn urlRecepcao,
                 NfeTextoIn SerialCertificado, NfeTextoIn PathCertificado, NfeTextoIn PasswordCertificado,
                 NfeTextoIn XmlNfe, uint8_t EmiteNFCeContingencia, NfeTexto* RetornoSAT, NfeTextoIn PagamentosTEF,
                 NfeTextoIn PagamentosPOS, NfeTextoIn PagamentosDigitado) {
  Q_UNUSED(SerialCertificado);
  // Cleared before anything can fail, so on the direct route or after an exception the caller
  // finds an empty text and not the answer of an earlier sale.
  Substitui(RetornoSAT, QString());
  Protegido(Retorno, [&] {
    const TChamada c =
        Chamada(Versao, TipoServico, UrlWebService, Ambiente, CodigoUF, PathCertificado, PasswordCertificado);
    if (ViaMiddleware(c.TipoServico)) {
      // The middleware signs and answers at once; its card-payment answers come back beside.
      QString sat;
      TRetorno r = AutorizaMiddleware(Middleware(c), T(urlRecepcao), SemDeclaracao(T(XmlNfe)), Lote,
                                      Sincrono(T(Sincronia)), EmiteNFCeContingencia != 0, T(PagamentosTEF),
                                      T(PagamentosPOS), T(PagamentosDigitado), sat);
      // Reached only when AutorizaMiddleware returns. If it throws, RetornoSAT keeps the empty
      // text set at the start.
      Substitui(RetornoSAT, sat);
      return r;
    }
    QString nfe = SemDeclaracao(T(XmlNfe));
    // A document that already holds a signature goes out untouched, so one signed earlier by
    // AssinaNfe is not signed twice. The test looks for the literal text "<Signature".
    if (!nfe.contains(QStringLiteral("<Signature"))) nfe = Assina(nfe, "infNFe", c);
    const bool sinc = Sincrono(T(Sincronia));
    // The document is joined after the last arg call, so a text such as "%4" in a product
    // description cannot be taken for a marker, and the signed content stays as it is.
    const QString dados = QStringLiteral("<enviNFe xmlns=\"%1\" versao=\"%2\"><idLote>%3</idLote><indSinc>%4</indSinc>")
                              .arg(kNsNfe, c.Versao)
                              .arg(Lote)
                              .arg(sinc ? 1 : 0) +
                          nfe + QStringLiteral("</enviNFe>");
    TRespostaSefaz r;
    TRetorno ret =
        Envia(T(urlRecepcao), QStringLiteral("NFeAutorizacao4"), QStringLiteral("nfeAutorizacaoLote"), dados, c, &r);
    // Needs a protocol for a document, a processed status and the protocol's text, all three. A
    // batch that was only received, with a receipt to ask about later, does not pass.
    if (r.TemProtocolo && Processada(r.cStat) && !r.ProtNFe.isEmpty()) {
      // The processed document: the NF-e exactly as signed and sent, with its protocol.
      const qsizetype ini = nfe.indexOf(QStringLiteral("<NFe"));
      // The two parts are joined as text, with no parsing and writing again, because a change
      // inside the signed element would break its signature. The cut at "<NFe" drops whatever
      // stands before the document.
      const QString proc =
          QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"%1\" xmlns=\"%2\">")
              .arg(c.Versao, kNsNfe) +
          nfe.mid(ini) + r.ProtNFe + QStringLiteral("</nfeProc>");
      ret.Define(QStringLiteral("NfceXmlComp"), proc);
    }
    return ret;
  });
}

// Asks for the result of a batch by its receipt number, for batches that RecepcaoNfe sent without
// an immediate answer. It does not build the processed document; the authority's answer is in
// NfeXml.
void RetRecepcaoNfe(NfeTexto* Retorno, NfeTextoIn Versao, NfeTextoIn TipoServico, NfeTextoIn UrlWebService,
                    int32_t Ambiente, int32_t CodigoUF, NfeTextoIn urlRetRecepcao, NfeTextoIn SerialCertificado,
                    NfeTextoIn PathCertificado, NfeTextoIn PasswordCertificado, NfeTextoIn NroRecibo) {
  Q_UNUSED(SerialCertificado);
  Protegido(Retorno, [&] {
    const TChamada c =
        Chamada(Versao, TipoServico, UrlWebService, Ambiente, CodigoUF, PathCertificado, PasswordCertificado);
    if (ViaMiddleware(c.TipoServico)) return NaoDisponivel(QStringLiteral("consulta de recibo pelo integrador fiscal"));
    const QString dados =
        QStringLiteral("<consReciNFe xmlns=\"%1\" versao=\"%2\"><tpAmb>%3</tpAmb><nRec>%4</nRec></consReciNFe>")
            .arg(kNsNfe, c.Versao)
            .arg(c.Ambiente)
            .arg(T(NroRecibo).toHtmlEscaped());
    TRetorno ret = Envia(T(urlRetRecepcao), QStringLiteral("NFeRetAutorizacao4"),
                         QStringLiteral("nfeRetAutorizacaoLote"), dados, c);
    // When the answer carries no receipt, the number asked for is put back, so the caller can
    // still match reply and batch. The test also runs on the failure replies of Envia.
    if (ret.Valor(QStringLiteral("NfeRecibo")).isEmpty()) ret.Define(QStringLiteral("NfeRecibo"), T(NroRecibo));
    return ret;
  });
}

// Sends an event already wrapped by the caller. On the direct route it is signed each time,
// without the check for an existing signature that RecepcaoNfe makes, so the XML should come
// unsigned.
void EventoNfe(NfeTexto* Retorno, NfeTextoIn Versao, NfeTextoIn TipoServico, NfeTextoIn UrlWebService, int32_t Ambiente,
               int32_t CodigoUF, NfeTextoIn UrlEvento, NfeTextoIn SerialCertificado, NfeTextoIn PathCertificado,
               NfeTextoIn PasswordCertificado, NfeTextoIn XmlEnvioEvento) {
  Q_UNUSED(SerialCertificado);
  Protegido(Retorno, [&] {
    const TChamada c =
        Chamada(Versao, TipoServico, UrlWebService, Ambiente, CodigoUF, PathCertificado, PasswordCertificado);
    if (ViaMiddleware(c.TipoServico)) {
      // The middleware receives the event with its version filled in but without a signature from
      // here.
      QString xml = SemDeclaracao(T(XmlEnvioEvento));
      xml.replace(QStringLiteral("@Versao@"), QStringLiteral("1.00"), Qt::CaseInsensitive);
      return EventoMiddleware(Middleware(c), T(UrlEvento), xml);
    }
    QString xml = SemDeclaracao(T(XmlEnvioEvento));
    // The marker is filled before signing, since a change afterwards would break the signature if
    // it fell inside infEvento. Upper and lower case are the same here: versao="@versao@" becomes
    // versao="1.00".
    xml.replace(QStringLiteral("@Versao@"), QStringLiteral("1.00"), Qt::CaseInsensitive);
    const QString dados = Assina(xml, "infEvento", c);
    return Envia(T(UrlEvento), QStringLiteral("NFeRecepcaoEvento4"), QStringLiteral("nfeRecepcaoEvento"), dados, c);
  });
}

// The caller gives only the inner infInut element; the inutNFe around it, with namespace and
// version, is added here for both routes. Only the direct route signs it.
void InutilizaNfe(NfeTexto* Retorno, NfeTextoIn Versao, NfeTextoIn TipoServico, NfeTextoIn UrlWebService,
                  int32_t Ambiente, int32_t CodigoUF, NfeTextoIn urlInutilizacao, NfeTextoIn SerialCertificado,
                  NfeTextoIn PathCertificado, NfeTextoIn PasswordCertificado, NfeTextoIn infInut) {
  Q_UNUSED(SerialCertificado);
  Protegido(Retorno, [&] {
    const TChamada c =
        Chamada(Versao, TipoServico, UrlWebService, Ambiente, CodigoUF, PathCertificado, PasswordCertificado);
    if (ViaMiddleware(c.TipoServico))
      return InutilizaMiddleware(Middleware(c), T(urlInutilizacao),
                                 QStringLiteral("<inutNFe xmlns=\"%1\" versao=\"%2\">").arg(kNsNfe, c.Versao) +
                                     T(infInut) + QStringLiteral("</inutNFe>"));
    // infInut is markup and so goes in unescaped. SemDeclaracao is not applied, so it must come
    // without an XML declaration.
    const QString pedido = QStringLiteral("<inutNFe xmlns=\"%1\" versao=\"%2\">").arg(kNsNfe, c.Versao) + T(infInut) +
                           QStringLiteral("</inutNFe>");
    // Signed after wrapping, because infInut inherits its namespace from inutNFe and the
    // signature's digest covers that namespace.
    const QString dados = Assina(pedido, "infInut", c);
    return Envia(T(urlInutilizacao), QStringLiteral("NFeInutilizacao4"), QStringLiteral("nfeInutilizacaoNF"), dados, c);
  });
}

void RecepcaoDpec(NfeTexto* Retorno, NfeTextoIn Versao, NfeTextoIn TipoServico, NfeTextoIn UrlWebService,
                  int32_t Ambiente, int32_t CodigoUF, NfeTextoIn urlRecepcaoDpec, NfeTextoIn SerialCertificado,
                  NfeTextoIn PathCertificado, NfeTextoIn PasswordCertificado, NfeTextoIn infDPEC) {
  Q_UNUSED(SerialCertificado);
  Protegido(Retorno, [&] {
    const TChamada c =
        Chamada(Versao, TipoServico, UrlWebService, Ambiente, CodigoUF, PathCertificado, PasswordCertificado);
    if (ViaMiddleware(c.TipoServico)) return NaoDisponivel(QStringLiteral("DPEC pelo integrador fiscal"));
    // The version is fixed at 1.01, so the Versao argument does not reach this request. As with
    // infInut, the caller's element goes in as markup.
    const QString pedido = QStringLiteral("<envDPEC xmlns=\"%1\" versao=\"1.01\">").arg(kNsNfe) + T(infDPEC) +
                           QStringLiteral("</envDPEC>");
    const QString dados = Assina(pedido, "infDPEC", c);
    return Envia(T(urlRecepcaoDpec), QStringLiteral("SCERecepcaoRFB"), QStringLiteral("sceRecepcaoDPEC"), dados, c);
  });
}

// The common body of DistribuicaoNFe and DistribuicaoCTe; Cte chooses the namespace, layout
// version and service. It is static, so it is not exported from the library. ultNSU is the last
// number the caller already has.
static void Distribuicao(NfeTexto* Retorno, bool Cte, NfeTextoIn Versao, NfeTextoIn TipoServico,
                         NfeTextoIn UrlWebService, int32_t Ambiente, int32_t CodigoUF, int64_t ultNSU, NfeTextoIn Cnpj,
                         NfeTextoIn Url, NfeTextoIn PathCertificado, NfeTextoIn PasswordCertificado) {
  Protegido(Retorno, [&] {
    const TChamada c =
        Chamada(Versao, TipoServico, UrlWebService, Ambiente, CodigoUF, PathCertificado, PasswordCertificado);
    // Only the NF-e distribution has a middleware route ("MI"); the CT-e one, and both with the
    // kinds "SS" and "MD", whose settings keep the authority's addresses, go to the authority.
    if (!Cte && c.TipoServico == u"MI") return DistribuicaoMiddleware(Middleware(c), T(Url), ultNSU, T(Cnpj));
    // The layout versions are fixed per document kind, and Versao serves only the middleware
    // route. State and NSU are padded to 2 and 15 digits: 1234 goes out as "000000000001234".
    const QString dados = QStringLiteral(
                              "<distDFeInt xmlns=\"%1\" versao=\"%2\"><tpAmb>%3</tpAmb><cUFAutor>%4</cUFAutor>"
                              "<CNPJ>%5</CNPJ><distNSU><ultNSU>%6</ultNSU></distNSU></distDFeInt>")
                              .arg(Cte ? kNsCte : kNsNfe, Cte ? QStringLiteral("1.00") : QStringLiteral("1.01"))
                              .arg(c.Ambiente)
                              .arg(Digitos(c.CodigoUF, 2), T(Cnpj).toHtmlEscaped(), Digitos(ultNSU, 15));
    // The CT-e service has its own WSDL namespace, so it is passed explicitly; without it Envia
    // would build one under the NF-e prefix. The true asks for the extra operation element in the
    // envelope.
    if (Cte)
      return Envia(T(Url), QStringLiteral("CTeDistribuicaoDFe"), QStringLiteral("cteDistDFeInteresse"), dados, c,
                   nullptr, true, QStringLiteral("http://www.portalfiscal.inf.br/cte/wsdl/CTeDistribuicaoDFe"));
    return Envia(T(Url), QStringLiteral("NFeDistribuicaoDFe"), QStringLiteral("nfeDistDFeInteresse"), dados, c, nullptr,
                 true);
  });
}

// Fixes the document kind to NF-e and passes the rest on; the CT-e export does the same with true.
void DistribuicaoNFe(NfeTexto* Retorno, NfeTextoIn Versao, NfeTextoIn TipoServico, NfeTextoIn UrlWebService,
                     int32_t Ambiente, int32_t CodigoUF, int64_t ultNSU, NfeTextoIn Cnpj, NfeTextoIn urlDistribuicaoDFe,
                     NfeTextoIn SerialCertificado, NfeTextoIn PathCertificado, NfeTextoIn PasswordCertificado) {
  Q_UNUSED(SerialCertificado);
  Distribuicao(Retorno, false, Versao, TipoServico, UrlWebService, Ambiente, CodigoUF, ultNSU, Cnpj, urlDistribuicaoDFe,
               PathCertificado, PasswordCertificado);
}

void DistribuicaoCTe(NfeTexto* Retorno, NfeTextoIn Versao, NfeTextoIn TipoServico, NfeTextoIn UrlWebService,
                     int32_t Ambiente, int32_t CodigoUF, int64_t ultNSU, NfeTextoIn Cnpj, NfeTextoIn urlDistribuicaoCTe,
                     NfeTextoIn SerialCertificado, NfeTextoIn PathCertificado, NfeTextoIn PasswordCertificado) {
  Q_UNUSED(SerialCertificado);
  Distribuicao(Retorno, true, Versao, TipoServico, UrlWebService, Ambiente, CodigoUF, ultNSU, Cnpj, urlDistribuicaoCTe,
               PathCertificado, PasswordCertificado);
}

void DistribuicaoBrivo(NfeTexto* Retorno, int32_t empresa, int32_t revenda, NfeTextoIn UrlWebService,
                       NfeTextoIn TipoServico, NfeTextoIn Cnpj, NfeTextoIn corpoJson) {
  // The body names what is asked; the company, dealership, kind and CNPJ only mark the log line.
  qCInfo(lcNfeCon) << "distribuição BRIVO" << empresa << revenda << T(TipoServico) << T(Cnpj);
  // Lives outside the lambda because it is read after Protegido has written the reply.
  bool nulo = false;
  Protegido(Retorno, [&] { return DistribuicaoServicoDFe(T(UrlWebService), T(corpoJson), nulo); });
  // Must follow Protegido: it frees the reply just written and puts the four-character text "null"
  // in its place, not a null pointer.
  if (nulo) Substitui(Retorno, QStringLiteral("null"));
}

// Starts a sale on the POS terminal. It uses neither a certificate nor a TChamada, and the two
// identifiers come back in their own outputs beside the reply.
void IniciaVendaNorvelSat(NfeTexto* Retorno, NfeTextoIn UrlServico, NfeTextoIn ChaveRequisicao,
                          NfeTextoIn Estabelecimento, NfeTextoIn SerialPos, NfeTextoIn Cnpj, double IcmsBase,
                          double ValorTotalVenda, NfeTextoIn HabilitarMultiplosPagamentos,
                          NfeTextoIn HabilitarControleAntiFraude, NfeTextoIn CodigoMoeda, NfeTextoIn EmitirCupomNFCE,
                          NfeTextoIn OrigemPagamento, NfeTexto* IdPagamento, NfeTexto* IdReferenciaClient) {
  // Declared out here so they outlive the lambda and are still there, possibly empty, when
  // Protegido has turned an exception into a reply.
  QString pagamento, referencia;
  Protegido(Retorno, [&] {
    TVendaPos v;
    v.UrlServico = T(UrlServico);
    v.ChaveRequisicao = T(ChaveRequisicao);
    v.Estabelecimento = T(Estabelecimento);
    v.SerialPos = T(SerialPos);
    v.Cnpj = T(Cnpj);
    v.IcmsBase = IcmsBase;
    v.ValorTotalVenda = ValorTotalVenda;
    v.HabilitarMultiplosPagamentos = T(HabilitarMultiplosPagamentos);
    v.HabilitarControleAntiFraude = T(HabilitarControleAntiFraude);
    v.CodigoMoeda = T(CodigoMoeda);
    v.EmitirCupomNFCE = T(EmitirCupomNFCE);
    v.OrigemPagamento = T(OrigemPagamento);
    return IniciaVendaPos(v, pagamento, referencia);
  });
  // Both outputs are replaced on failure too, so no identifier from an earlier sale stays behind.
  // On entry each must be null or a block from malloc.
  Substitui(IdPagamento, pagamento);
  Substitui(IdReferenciaClient, referencia);
}

// Gives two results: the reply with its status in Retorno, and the text that ConsultaConciliacao
// left in corpo in RetornoTexto.
void ConciliarCFeMFE(NfeTexto* Retorno, NfeTextoIn UrlGetConciliacao, NfeTextoIn Chave, NfeTexto* RetornoTexto) {
  QString corpo;
  Protegido(Retorno, [&] { return ConsultaConciliacao(T(UrlGetConciliacao), T(Chave), corpo); });
  // Runs after a failure as well, with whatever corpo holds by then, so RetornoTexto does not keep
  // the text of an earlier call.
  Substitui(RetornoTexto, corpo);
}
}

// The module's version, shown by the about box.
QUARN_EXPORTA_VERSAO_MODULO
