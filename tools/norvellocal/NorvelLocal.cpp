/*
 * Stands in, on the loopback address, for an HTTP service that takes fiscal documents and answers
 * in JSON. Escuta opens the port, NovaConexao hooks up each socket, and Le gathers the bytes until
 * a request is whole, passes it to Atende and writes the answer. Documents, payments, recorded
 * requests and the distribution queue live in memory, so later calls answer from earlier ones: a
 * sale must be started before the document that cites it is authorised, and only then does the
 * reconciliation find it. The /controle route changes the answers or clears that state while the
 * server runs.
 */
#include "NorvelLocal.h"

#include <zlib.h>

#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <algorithm>

namespace {

const QString kNsNfe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

// gzip of the bytes, in Base64: the middleware's compressed documents.
QString CompactaBase64(const QByteArray& dados) {
  // The window bits 15 + 16 ask zlib for a gzip header and trailer instead of its own wrapper.
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return QString();
  // deflateBound gives the worst-case size for this stream, so the single Z_FINISH call below has
  // room to end; with a smaller buffer it would stop short and the result would be null.
  QByteArray saida(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(dados.size()))) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.constData()));
  z.avail_in = static_cast<uInt>(dados.size());
  z.next_out = reinterpret_cast<Bytef*>(saida.data());
  z.avail_out = static_cast<uInt>(saida.size());
  const int rc = deflate(&z, Z_FINISH);
  // Cuts the buffer down to the bytes really written; the zero padding left over would otherwise
  // be encoded too.
  saida.resize(static_cast<qsizetype>(z.total_out));
  deflateEnd(&z);
  return rc == Z_STREAM_END ? QString::fromLatin1(saida.toBase64()) : QString();
}

// The text is compressed as UTF-8, so whoever unpacks it gets XML bytes in that encoding.
QString CompactaBase64(const QString& Texto) { return CompactaBase64(Texto.toUtf8()); }

// Text of the first element with this name, with or without a namespace prefix, or empty when
// there is none. The content may hold no '<', so it serves leaf elements only. The name must be
// followed by a space or '>': asking for "mod" does not match <modFrete>. Nome goes into the
// pattern unescaped, and entities in the text are not decoded.
QString Tag(const QString& Xml, const QString& Nome) {
  const QRegularExpression re(QStringLiteral("<(?:\\w+:)?%1(?:\\s[^>]*)?>([^<]*)</").arg(Nome));
  return re.match(Xml).captured(1).trimmed();
}

// The access key of a document (the Id of its infNFe / infCFe).
QString ChaveDe(const QString& Xml) {
  // Exactly 44 digits must stand between the prefix and the closing quote. Any other Id gives an
  // empty key, which Autoriza turns into a rejection.
  static const QRegularExpression re(QStringLiteral("Id=\"(?:NFe|CFe)(\\d{44})\""));
  return re.match(Xml).captured(1);
}

// Text that goes with a status code. The codes set through /controle are free, so one that is not
// in the table still gets a generic text and xMotivo is not left empty.
QString Motivo(const QString& cStat) {
  static const QHash<QString, QString> textos{
      {QStringLiteral("06000"), QStringLiteral("Documento autorizado pelo integrador.")},
      {QStringLiteral("100"), QStringLiteral("Autorizado o uso da NF-e")},
      {QStringLiteral("102"), QStringLiteral("Inutilização de número homologado")},
      {QStringLiteral("107"), QStringLiteral("Serviço em Operação")},
      {QStringLiteral("135"), QStringLiteral("Evento registrado e vinculado a NF-e")},
      {QStringLiteral("217"), QStringLiteral("Rejeição: NF-e não consta na base de dados da SEFAZ")},
      {QStringLiteral("M0020"), QStringLiteral("Documento recebido; aguardando o retorno da SEFAZ.")},
      {QStringLiteral("MC020"), QStringLiteral("Documento recebido; aguardando o retorno da SEFAZ.")},
      {QStringLiteral("M0015"), QStringLiteral("Documento emitido em contingência off-line.")},
      {QStringLiteral("MC015"), QStringLiteral("Documento emitido em contingência off-line.")},
      {QStringLiteral("M0034"), QStringLiteral("Documento emitido em contingência; SEFAZ fora do ar.")},
      {QStringLiteral("MC034"), QStringLiteral("Documento emitido em contingência; SEFAZ fora do ar.")},
      {QStringLiteral("MC042"), QStringLiteral("Documento já enviado; em processamento.")},
      {QStringLiteral("MC009"), QStringLiteral("Equipamento SAT não responde.")},
      {QStringLiteral("M9999"), QStringLiteral("Integrador sem comunicação com a SEFAZ.")},
  };
  return textos.value(cStat, QStringLiteral("Resposta definida pelo controle do integrador local."));
}

// A one-page PDF standing for the DANFE the middleware hands back.
QString DanfePdf(const QString& Chave) {
  const QByteArray pdf =
      "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
      "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
      "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 226 320]>>endobj\n"
      "% DANFE NFC-e " +
      Chave.toLatin1() + "\ntrailer<</Root 1 0 R>>\n%%EOF\n";
  // Base64 lets the PDF travel inside a JSON string.
  return QString::fromLatin1(pdf.toBase64());
}

// Statuses that count as an authorisation: the service's own 06000 and the 100 and 150 of the tax
// authority. Autoriza uses it to decide whether a document is kept.
bool Autorizado(const QString& cStat) { return cStat == u"06000" || cStat == u"100" || cStat == u"150"; }

}  // namespace

// An empty ArquivoLog turns the request log off.
TNorvelLocal::TNorvelLocal(const QString& ArquivoLog, QObject* Pai) : QObject(Pai), FLog(ArquivoLog) {}

// Listens on the loopback address only and returns the port in use, or 0 when it can't listen.
// With Porta 0 the system picks a free one, which is why FPorta is read back from the server and
// not taken from the argument; DoDocumento needs the real number for urlDanfe.
quint16 TNorvelLocal::Escuta(quint16 Porta) {
  FServidor = new QTcpServer(this);
  if (!FServidor->listen(QHostAddress::LocalHost, Porta)) return 0;
  connect(FServidor, &QTcpServer::pendingConnectionAvailable, this, &TNorvelLocal::NovaConexao);
  FPorta = FServidor->serverPort();
  return FPorta;
}

void TNorvelLocal::NovaConexao() {
  // One signal may stand for several waiting connections, so the queue is drained until it gives
  // null.
  while (QTcpSocket* s = FServidor->nextPendingConnection()) {
    connect(s, &QTcpSocket::readyRead, this, [this, s] { Le(s); });
    // The buffer is keyed by the socket's address, so it has to go with the socket: a later socket
    // at the same address would inherit a half-read request. deleteLater is used because the
    // socket is still emitting this signal.
    connect(s, &QTcpSocket::disconnected, this, [this, s] {
      FBuffers.erase(s);
      s->deleteLater();
    });
    // Bytes that came in before readyRead was connected have already had their signal; without
    // this read a short request could wait forever.
    if (s->bytesAvailable() > 0) Le(s);
  }
}

// Runs at each arrival of bytes and returns early until the request is complete, since TCP may
// split it anywhere. Only then is it answered and the connection closed: one request per
// connection.
void TNorvelLocal::Le(QTcpSocket* s) {
  QByteArray& b = FBuffers[s];
  b += s->readAll();
  const qsizetype fim = b.indexOf("\r\n\r\n");
  if (fim < 0) return;
  const QList<QByteArray> linhas = b.left(fim).split('\n');
  const QList<QByteArray> primeira = linhas.value(0).trimmed().split(' ');
  // Stays 0 without a Content-Length header, so a GET is complete at its blank line.
  qsizetype tamanho = 0;
  for (qsizetype i = 1; i < linhas.size(); ++i) {
    const QByteArray l = linhas[i].trimmed();
    const qsizetype p = l.indexOf(':');
    // Header names are compared without regard to case, as HTTP requires.
    if (p > 0 && l.left(p).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
      tamanho = l.mid(p + 1).trimmed().toLongLong();
  }
  // The 4 is the blank line's "\r\n\r\n". With the headers ending at byte 120 and a length of 30,
  // nothing is answered before 154 bytes are there.
  if (b.size() < fim + 4 + tamanho) return;
  const QByteArray corpo = b.mid(fim + 4, tamanho);
  const QByteArray metodo = primeira.value(0);
  const QString caminho = QString::fromUtf8(primeira.value(1));
  // b refers to this very entry and is dead after the erase, so the method, path and body were
  // copied out above.
  FBuffers.erase(s);
  const TResposta r = Atende(metodo, caminho, corpo);
  const QByteArray json = QJsonDocument(r.Corpo).toJson(QJsonDocument::Compact);
  // Answers without a cStat, such as the list of recorded requests, leave the end of the log line
  // blank.
  Registra(QStringLiteral("%1 %2 -> %3 %4")
               .arg(QString::fromLatin1(metodo), caminho)
               .arg(r.Http)
               .arg(r.Corpo.value(QLatin1String("cStat")).toString()));
  s->write("HTTP/1.1 " + QByteArray::number(r.Http) + (r.Http < 400 ? " OK" : " Erro") +
           "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " + QByteArray::number(json.size()) +
           "\r\nConnection: close\r\n\r\n" + json);
  // Qt sends what is still waiting to be written before it closes, so the answer is not cut off.
  s->disconnectFromHost();
}

// Opens and closes the file for each line, so the log can be read while the server runs. A file
// that can't be opened loses the line without disturbing the answer.
void TNorvelLocal::Registra(const QString& Linha) const {
  if (FLog.isEmpty()) return;
  QFile f(FLog);
  if (f.open(QIODevice::Append | QIODevice::Text))
    f.write((QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + u' ' + Linha + u'\n').toUtf8());
}

// The offset is fixed at -03:00 whatever the machine's time zone: 15:00 UTC comes out as
// 12:00:00-03:00.
QString TNorvelLocal::DataHora() const {
  return QDateTime::currentDateTime().toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate);
}

// Fifteen digits: a 1, ten for the local date and time down to the minute, and the running counter
// padded to four (7 becomes 0007). The counter keeps two protocols of the same minute apart.
QString TNorvelLocal::Protocolo() {
  return QStringLiteral("1") + QDateTime::currentDateTime().toString(QStringLiteral("yyMMddHHmm")) +
         QString::number(++FSequencia).rightJustified(4, u'0');
}

// Chooses the handler by the route. The control routes must match exactly, while the service
// routes match by their ending and without regard to case, so a client may put any base path
// before them.
TNorvelLocal::TResposta TNorvelLocal::Atende(const QByteArray& Metodo, const QString& Caminho,
                                             const QByteArray& Corpo) {
  // The host is only there to make a full URL, from which QUrl can separate path and query.
  const QUrl url(QStringLiteral("http://127.0.0.1") + Caminho);
  const QString rota = url.path();
  auto termina = [&](const char* r) { return rota.endsWith(QLatin1String(r), Qt::CaseInsensitive); };
  TResposta resp;
  if (rota == u"/controle") {
    // A GET here changes nothing and gets an empty object, enough to see that the server is up.
    if (Metodo == "GET") return resp;
    resp.Corpo = Controle(Corpo);
    return resp;
  }
  // Gives back the requests recorded so far, in order of arrival; reading them does not add to the
  // list.
  if (rota == u"/controle/pedidos") {
    QJsonArray lista;
    for (const QJsonObject& p : FPedidos) lista.append(p);
    resp.Corpo.insert(QStringLiteral("Pedidos"), lista);
    return resp;
  }
  // Has to come before the JSON check below, which refuses whatever is not a POST with an object
  // as its body.
  if (Metodo == "GET" && termina("Integrador/GetRetornoConciliacaoByChaveNota")) {
    const QString chave = QUrlQuery(url).queryItemValue(QStringLiteral("chaveAcesso"), QUrl::FullyDecoded);
    FPedidos.append(QJsonObject{{QStringLiteral("Rota"), rota}, {QStringLiteral("ChaveAcesso"), chave}});
    resp.Corpo = Conciliacao(chave);
    return resp;
  }
  QJsonParseError erro{};
  const QJsonDocument doc = QJsonDocument::fromJson(Corpo, &erro);
  if (Metodo != "POST" || erro.error != QJsonParseError::NoError || !doc.isObject()) {
    resp.Http = 400;
    resp.Corpo = QJsonObject{{QStringLiteral("cStat"), QStringLiteral("M0400")},
                             {QStringLiteral("xMotivo"), QStringLiteral("Pedido inválido: esperado um objeto JSON.")}};
    return resp;
  }
  QJsonObject pedido = doc.object();
  // Recorded before the dispatch, so a request to an unknown route is in the list too; one with a
  // malformed body was refused above and is not.
  FPedidos.append(QJsonObject{{QStringLiteral("Rota"), rota}, {QStringLiteral("Corpo"), pedido}});
  if (termina("Norvel/Consulta_Status"))
    resp.Corpo = Status(pedido);
  else if (termina("NFe/Consulta"))
    resp.Corpo = Consulta(pedido);
  else if (termina("NFe/Autoriza"))
    resp.Corpo = Autoriza(pedido);
  else if (termina("NFe/CancelaXML") || termina("NFe/CartaCorrecaoXML") || termina("NFEntrada/ManifestaXml") ||
           termina("NFe/Evento"))
    resp.Corpo = Evento(pedido);
  else if (termina("NFe/Inutiliza"))
    resp.Corpo = Inutiliza(pedido);
  else if (termina("Integrador/IniciaVenda"))
    resp.Corpo = IniciaVenda(pedido);
  else if (termina("NFe/GetChaves_Destinacao"))
    resp.Corpo = Distribuicao(pedido);
  else {
    resp.Http = 404;
    resp.Corpo = QJsonObject{{QStringLiteral("cStat"), QStringLiteral("M0404")},
                             {QStringLiteral("xMotivo"), QStringLiteral("Serviço desconhecido: ") + rota}};
  }
  return resp;
}

// Reads one "key=value" per line, splitting at the first '=' so the value may hold others. Lines
// are applied in order, and unknown keys or lines without a key are skipped. An empty value for
// status, autoriza or consulta brings the default answer back.
QJsonObject TNorvelLocal::Controle(const QByteArray& Corpo) {
  for (const QByteArray& l : Corpo.split('\n')) {
    const qsizetype p = l.indexOf('=');
    if (p <= 0) continue;
    const QString chave = QString::fromUtf8(l.left(p).trimmed());
    const QString valor = QString::fromUtf8(l.mid(p + 1).trimmed());
    if (chave == u"status")
      FStatusServico = valor;
    else if (chave == u"autoriza")
      FAutoriza = valor;
    else if (chave == u"consulta")
      FConsulta = valor;
    else if (chave == u"recusaVenda")
      FRecusaVenda = valor == u"S";
    else if (chave == u"documento") {
      // "<schema> <file>": the file's document queued for the DF-e distribution.
      QFile f(valor.section(u' ', 1));
      // The schema ends at the first space and the rest is the path, which may have spaces of its
      // own. The content is read now, so later changes to the file don't show; a file that can't
      // be opened queues nothing.
      if (f.open(QIODevice::ReadOnly)) FDistribuicao.append({valor.section(u' ', 0, 0), f.readAll()});
    } else if (chave == u"nsuInicial")
      FNsuInicial = std::max<qint64>(1, valor.toLongLong());
    else if (chave == u"limpa" && valor == u"S") {
      // Drops what was recorded but not the forced answers, which are undone by their own keys. In
      // one body this line goes before the documento lines, or it would empty the queue they had
      // just filled.
      FDocumentos.clear();
      FPagamentos.clear();
      FPedidos.clear();
      FDistribuicao.clear();
      FNsuInicial = 1;
    }
  }
  return QJsonObject{{QStringLiteral("cStat"), QStringLiteral("0")}};
}

// The forced status lasts until it is changed, unlike that of Autoriza, which serves once.
QJsonObject TNorvelLocal::Status(const QJsonObject&) const {
  const QString c = FStatusServico.isEmpty() ? QStringLiteral("107") : FStatusServico;
  return QJsonObject{
      {QStringLiteral("cStat"), c}, {QStringLiteral("xMotivo"), Motivo(c)}, {QStringLiteral("dhRecbto"), DataHora()}};
}

// The common answer for a stored document, shared by Autoriza and Consulta so that both describe
// it alike.
QJsonObject TNorvelLocal::DoDocumento(const TDocumento& d) const {
  QJsonObject r{{QStringLiteral("cStat"), d.cStat},       {QStringLiteral("xMotivo"), d.xMotivo},
                {QStringLiteral("chNFe"), d.Chave},       {QStringLiteral("nProt"), d.nProt},
                {QStringLiteral("dhRecbto"), d.dhRecbto}, {QStringLiteral("xml"), d.Proc}};
  // The processed document: compressed for the NFC-e, as it is for the other models.
  r.insert(QStringLiteral("xmlCompactado"), d.Modelo == u"65" ? CompactaBase64(d.Proc) : d.Proc);
  // The PDF goes with models 65 and 59 only; a model 55 answer has none.
  if (d.Modelo == u"65" || d.Modelo == u"59") r.insert(QStringLiteral("danfe"), DanfePdf(d.Chave));
  if (d.Modelo == u"65")
    r.insert(QStringLiteral("urlDanfe"), QStringLiteral("http://127.0.0.1:%1/Danfe/%2").arg(FPorta).arg(d.Chave));
  // Only model 59 documents get these numbers, in Autoriza; for the others the fields are left
  // out.
  if (!d.nCFe.isEmpty()) {
    r.insert(QStringLiteral("nCFe"), d.nCFe);
    r.insert(QStringLiteral("nSerieSAT"), d.nSerieSAT);
  }
  return r;
}

// Answers with the stored document, or 217 for a key that was never kept.
QJsonObject TNorvelLocal::Consulta(const QJsonObject& Pedido) const {
  const QString chave = Pedido.value(QLatin1String("ChaveAcesso")).toString().trimmed();
  const auto it = FDocumentos.constFind(chave);
  QJsonObject r;
  if (it == FDocumentos.cend()) {
    r = QJsonObject{{QStringLiteral("cStat"), QStringLiteral("217")},
                    {QStringLiteral("xMotivo"), Motivo(QStringLiteral("217"))},
                    {QStringLiteral("chNFe"), chave}};
  } else {
    r = DoDocumento(*it);
  }
  // A forced status replaces the code and its text only. The protocol and XML of a known document
  // stay in the answer, and the stored document is untouched.
  if (!FConsulta.isEmpty()) {
    r.insert(QStringLiteral("cStat"), FConsulta);
    r.insert(QStringLiteral("xMotivo"), Motivo(FConsulta));
  }
  // Replaces the authorisation time that DoDocumento put there with the time of this query.
  r.insert(QStringLiteral("dhRecbto"), DataHora());
  return r;
}

// Answers for a sent document and, unless it is refused, stores it under its key for the later
// queries, events and reconciliation.
QJsonObject TNorvelLocal::Autoriza(const QJsonObject& Pedido) {
  const QString xml = Pedido.value(QLatin1String("Xml")).toString();
  const QString chave = ChaveDe(xml);
  if (chave.isEmpty())
    return QJsonObject{{QStringLiteral("cStat"), QStringLiteral("225")},
                       {QStringLiteral("xMotivo"), QStringLiteral("Rejeição: documento sem chave de acesso")}};
  TDocumento d;
  d.Chave = chave;
  // In the 44-digit key the model follows the state (2 digits), year and month (4) and CNPJ (14),
  // so it starts at position 20.
  d.Modelo = chave.mid(20, 2);
  d.cStat = FAutoriza.isEmpty() ? (d.Modelo == u"55" ? QStringLiteral("100") : QStringLiteral("06000")) : FAutoriza;
  FAutoriza.clear();  // one answer only
  d.xMotivo = Motivo(d.cStat);
  d.dhRecbto = DataHora();
  // Besides the authorised ones, the M codes (received and waiting, or issued in contingency) are
  // kept, so a later Consulta finds the document. Any other code is a refusal: nothing is stored
  // and no protocol number is used.
  const bool guarda = Autorizado(d.cStat) || d.cStat.startsWith(u'M') || d.cStat == u"102";
  if (!guarda)
    return QJsonObject{{QStringLiteral("cStat"), d.cStat},
                       {QStringLiteral("xMotivo"), d.xMotivo},
                       {QStringLiteral("chNFe"), chave},
                       {QStringLiteral("dhRecbto"), d.dhRecbto}};
  d.nProt = Protocolo();
  // 06000 belongs to the service's own answer; inside the protNFe the authority's 100 takes its
  // place. Other codes go in unchanged.
  const QString protocolo = d.cStat == u"06000" ? QStringLiteral("100") : d.cStat;
  QString nfe = xml;
  // An XML declaration can't stand inside nfeProc, so whatever precedes <NFe is dropped. Text that
  // starts with it, or has no such tag, is left whole.
  const qsizetype ini = nfe.indexOf(QStringLiteral("<NFe"));
  if (ini > 0) nfe = nfe.mid(ini);
  // The document is joined by '+' and never passes through arg, so a "%1" in its own text is not
  // taken for a placeholder.
  d.Proc = QStringLiteral("<nfeProc versao=\"4.00\" xmlns=\"%1\">").arg(kNsNfe) + nfe +
           QStringLiteral(
               "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>NORVEL-LOCAL</verAplic>"
               "<chNFe>%1</chNFe><dhRecbto>%2</dhRecbto><nProt>%3</nProt><cStat>%4</cStat>"
               "<xMotivo>%5</xMotivo></infProt></protNFe></nfeProc>")
               .arg(chave, d.dhRecbto, d.nProt, protocolo, Motivo(protocolo));
  if (d.Modelo == u"59") {
    d.nCFe = chave.mid(25, 9).right(6);
    d.nSerieSAT = QStringLiteral("900004321");
  }
  // Payments are linked by looking for each known reference as plain text in the two fields,
  // whatever their format. The '|' stops a match from running across the end of one and the start
  // of the other.
  const QString pagamentos = Pedido.value(QLatin1String("PagamentosTEF")).toString() + u'|' +
                             Pedido.value(QLatin1String("PagamentosPOS")).toString();
  for (const TPagamento& p : FPagamentos)
    if (pagamentos.contains(p.IdReferenciaClient)) d.Referencias << p.IdReferenciaClient;
  // A document sent again with the same key replaces the earlier one, a cancelled status included.
  FDocumentos.insert(chave, d);
  QJsonObject r = DoDocumento(d);
  // The list goes as JSON text inside a string field, not as a nested object.
  if (!d.Referencias.isEmpty())
    r.insert(QStringLiteral("retornoSat"),
             QString::fromUtf8(QJsonDocument(ListaPagamentos(d.Referencias)).toJson(QJsonDocument::Compact)));
  return r;
}

// Registers an event on a document and builds the authority's return XML for it. The batch always
// reports 128, processed; whether the event itself was accepted is told by the inner cStat, 135 or
// 217.
QJsonObject TNorvelLocal::Evento(const QJsonObject& Pedido) {
  const QString xml = Pedido.value(QLatin1String("Xml")).toString();
  const QString chave = Tag(xml, QStringLiteral("chNFe"));
  const QString tipo = Tag(xml, QStringLiteral("tpEvento"));
  const QString seq = Tag(xml, QStringLiteral("nSeqEvento"));
  const QString orgao = Tag(xml, QStringLiteral("cOrgao"));
  // Types beginning with 2102 are the recipient's manifestations, about documents issued by
  // others, so their key need not be known here.
  const bool conhecida = FDocumentos.contains(chave) || tipo.startsWith(QStringLiteral("2102"));
  const QString c = conhecida ? QStringLiteral("135") : QStringLiteral("217");
  const QString prot = conhecida ? Protocolo() : QString();
  const QString dh = DataHora();
  // A cancellation passes conhecida only if the key is stored, so the operator[] below finds an
  // entry and never creates one. A later Consulta then answers 101.
  if (conhecida && tipo == u"110111") {
    TDocumento& d = FDocumentos[chave];
    d.cStat = QStringLiteral("101");
    d.xMotivo = QStringLiteral("Cancelamento de NF-e homologado");
  }
  // The nProt element is added apart so that a refused event leaves it out entirely instead of
  // carrying it empty.
  const QString ret = QStringLiteral(
                          "<retEnvEvento versao=\"1.00\" xmlns=\"%1\"><idLote>%2</idLote><tpAmb>2</tpAmb>"
                          "<verAplic>NORVEL-LOCAL</verAplic><cOrgao>%3</cOrgao><cStat>128</cStat>"
                          "<xMotivo>Lote de Evento Processado</xMotivo><retEvento versao=\"1.00\"><infEvento>"
                          "<tpAmb>2</tpAmb><verAplic>NORVEL-LOCAL</verAplic><cOrgao>%3</cOrgao><cStat>%4</cStat>"
                          "<xMotivo>%5</xMotivo><chNFe>%6</chNFe><tpEvento>%7</tpEvento><nSeqEvento>%8</nSeqEvento>"
                          "<dhRegEvento>%9</dhRegEvento>")
                          .arg(kNsNfe, Tag(xml, QStringLiteral("idLote")), orgao, c, Motivo(c), chave, tipo, seq, dh) +
                      (prot.isEmpty() ? QString() : QStringLiteral("<nProt>%1</nProt>").arg(prot)) +
                      QStringLiteral("</infEvento></retEvento></retEnvEvento>");
  return QJsonObject{{QStringLiteral("cStat"), c},     {QStringLiteral("xMotivo"), Motivo(c)},
                     {QStringLiteral("chNFe"), chave}, {QStringLiteral("nProt"), prot},
                     {QStringLiteral("dhRecbto"), dh}, {QStringLiteral("xml"), ret}};
}

// Accepts any range and echoes its fields from the request; one missing there comes back empty.
// The range is not remembered, so it has no effect on a later Autoriza.
QJsonObject TNorvelLocal::Inutiliza(const QJsonObject& Pedido) {
  const QString xml = Pedido.value(QLatin1String("Xml")).toString();
  const QString dh = DataHora();
  const QString prot = Protocolo();
  const QString ret =
      QStringLiteral(
          "<retInutNFe versao=\"4.00\" xmlns=\"%1\"><infInut><tpAmb>2</tpAmb>"
          "<verAplic>NORVEL-LOCAL</verAplic><cStat>102</cStat><xMotivo>%2</xMotivo><cUF>%3</cUF>"
          "<ano>%4</ano><CNPJ>%5</CNPJ><mod>%6</mod><serie>%7</serie><nNFIni>%8</nNFIni>"
          "<nNFFin>%9</nNFFin>")
          .arg(kNsNfe, Motivo(QStringLiteral("102")), Tag(xml, QStringLiteral("cUF")), Tag(xml, QStringLiteral("ano")),
               Tag(xml, QStringLiteral("CNPJ")), Tag(xml, QStringLiteral("mod")), Tag(xml, QStringLiteral("serie")),
               Tag(xml, QStringLiteral("nNFIni")), Tag(xml, QStringLiteral("nNFFin"))) +
      QStringLiteral("<dhRecbto>%1</dhRecbto><nProt>%2</nProt></infInut></retInutNFe>").arg(dh, prot);
  return QJsonObject{{QStringLiteral("cStat"), QStringLiteral("102")},
                     {QStringLiteral("xMotivo"), Motivo(QStringLiteral("102"))},
                     {QStringLiteral("nProt"), prot},
                     {QStringLiteral("dhRecbto"), dh},
                     {QStringLiteral("xml"), ret}};
}

// Starts a payment on a POS. The checks run in order and the first to fail gives the reason; a
// refused sale is not stored and uses up no payment number.
QJsonObject TNorvelLocal::IniciaVenda(const QJsonObject& Pedido) {
  TPagamento p;
  p.ChaveRequisicao = Pedido.value(QLatin1String("ChaveRequisicao")).toString().trimmed();
  p.SerialPos = Pedido.value(QLatin1String("SerialPos")).toString().trimmed();
  p.Valor = Pedido.value(QLatin1String("ValorTotalVenda")).toDouble();
  QString recusa;
  if (FRecusaVenda)
    recusa = QStringLiteral("Venda recusada pelo integrador.");
  else if (QUuid::fromString(p.ChaveRequisicao).isNull())
    recusa = QStringLiteral("Chave de requisição inválida.");
  else if (p.SerialPos.isEmpty())
    recusa = QStringLiteral("POS não informado.");
  else if (!(p.Valor > 0))
    recusa = QStringLiteral("Valor da venda inválido.");
  if (!recusa.isEmpty())
    return QJsonObject{{QStringLiteral("cStat"), QStringLiteral("M0001")}, {QStringLiteral("xMotivo"), recusa}};
  p.IdPagamento = FProximoPagamento++;
  // This reference is what the client must send back in Autoriza for the payment to be tied to the
  // document.
  p.IdReferenciaClient = QUuid::createUuid().toString(QUuid::WithoutBraces);
  // The queue number is the last three digits of the payment's: 1234 gives 234 and 2000 gives 0.
  p.IdFila = static_cast<int>(p.IdPagamento % 1000);
  FPagamentos.append(p);
  return QJsonObject{{QStringLiteral("cStat"), QStringLiteral("06000")},
                     {QStringLiteral("xMotivo"), QStringLiteral("Pagamento iniciado no POS.")},
                     {QStringLiteral("IdPagamento"), p.IdPagamento},
                     {QStringLiteral("IdReferenciaClient"), p.IdReferenciaClient}};
}

// Lists the stored payments among these references, in the order they were started. Unknown
// references are passed over, and an empty list still answers 06000.
QJsonObject TNorvelLocal::ListaPagamentos(const QStringList& Referencias) const {
  QJsonArray lista;
  for (const TPagamento& p : FPagamentos)
    if (Referencias.contains(p.IdReferenciaClient))
      lista.append(QJsonObject{{QStringLiteral("IdReferenciaClient"), p.IdReferenciaClient},
                               {QStringLiteral("IdPagamento"), p.IdPagamento},
                               {QStringLiteral("IdFila"), p.IdFila},
                               {QStringLiteral("Retorno"), QStringLiteral("0")}});
  return QJsonObject{{QStringLiteral("cStat"), QStringLiteral("06000")},
                     {QStringLiteral("RetornoIntegradorList"), lista}};
}

// The empty list has two meanings told apart by cStat: 06000 for a known document without linked
// payments, 217 for an unknown key.
QJsonObject TNorvelLocal::Conciliacao(const QString& Chave) const {
  const auto it = FDocumentos.constFind(Chave.trimmed());
  QJsonObject r = ListaPagamentos(it == FDocumentos.cend() ? QStringList() : it->Referencias);
  if (it == FDocumentos.cend()) r.insert(QStringLiteral("cStat"), QStringLiteral("217"));
  return r;
}

// Hands out the queued documents that come after the NSU the client already has. The CNPJ is only
// checked for its form; it does not filter the queue.
QJsonObject TNorvelLocal::Distribuicao(const QJsonObject& Pedido) const {
  static const QRegularExpression cnpj(QStringLiteral("^\\d{14}$"));
  static const QRegularExpression nsu(QStringLiteral("^\\d{1,15}$"));
  const QString interessado = Pedido.value(QLatin1String("Cnpj")).toString().trimmed();
  const QString ultPedido = Pedido.value(QLatin1String("ultNSU")).toString().trimmed();
  // At most 15 digits are let through, so the conversion below can't overflow a qint64.
  if (!cnpj.match(interessado).hasMatch() || !nsu.match(ultPedido).hasMatch())
    return QJsonObject{{QStringLiteral("cStat"), QStringLiteral("M0001")},
                       {QStringLiteral("xMotivo"), QStringLiteral("CNPJ do interessado ou NSU inválido.")}};
  const qint64 ult = ultPedido.toLongLong();
  auto texto = [](qint64 v) { return QString::number(v).rightJustified(15, u'0'); };
  // The document at index i has the NSU FNsuInicial + i: starting at 100 with 120 documents, the
  // last is 219.
  const qint64 ultimo = FNsuInicial + FDistribuicao.size() - 1;
  const QString maxNSU = texto(FDistribuicao.isEmpty() ? 0 : ultimo);
  QString cStat = QStringLiteral("137"), xMotivo = QStringLiteral("Nenhum documento localizado"), ultNSU = maxNSU,
          lote;
  // With that queue and ult 149, the loop starts at index 149 + 1 - 100 = 50 and sends NSUs 150 to
  // 199. An ult below the first NSU would give a negative index, so it is held at 0.
  if (!FDistribuicao.isEmpty() && ult < ultimo) {
    cStat = QStringLiteral("138");
    xMotivo = QStringLiteral("Documento localizado");
    // Batches of 50, as the national service hands them.
    for (qint64 i = std::max<qint64>(0, ult + 1 - FNsuInicial), n = 0; i < FDistribuicao.size() && n < 50; ++i, ++n) {
      // Ends as the last NSU sent, 199 in the example, still below the maxNSU of 219: the client
      // sees that there is more and asks again from there.
      ultNSU = texto(FNsuInicial + i);
      lote += QStringLiteral("<docZip NSU=\"%1\" schema=\"%2\">%3</docZip>")
                  .arg(ultNSU, FDistribuicao.at(i).first.toHtmlEscaped(),
                       CompactaBase64(FDistribuicao.at(i).second));
    }
    // The wrapper is added only when there are documents; with status 137 the element is absent.
    lote = QStringLiteral("<loteDistDFeInt>") + lote + QStringLiteral("</loteDistDFeInt>");
  }
  // Taken once, so the XML and the JSON around it carry the same time.
  const QString dh = DataHora();
  const QString xml = QStringLiteral(
                          "<retDistDFeInt xmlns=\"%1\" versao=\"1.01\"><tpAmb>2</tpAmb><verAplic>NORVEL-LOCAL"
                          "</verAplic><cStat>%2</cStat><xMotivo>%3</xMotivo><dhResp>%4</dhResp><ultNSU>%5</ultNSU>"
                          "<maxNSU>%6</maxNSU>%7</retDistDFeInt>")
                          .arg(kNsNfe, cStat, xMotivo, dh, ultNSU, maxNSU, lote);
  return QJsonObject{{QStringLiteral("cStat"), cStat},
                     {QStringLiteral("xMotivo"), xMotivo},
                     {QStringLiteral("dhRecbto"), dh},
                     {QStringLiteral("xml"), xml}};
}
