// The DF-e distribution of the local authority: the NF-e queue (/ws/NFeDistribuicaoDFe: procNFe,
// resNFe and the other documents queued) and the CT-e queue (/ws/CTeDistribuicaoDFe: procCTe),
// each numbered by its own NSU and handed in batches after the ultNSU asked.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zlib.h>

#include <algorithm>

#include "SefazLocal.h"
#include "SefazLocalLeiautes.h"

namespace {

// Compresses the whole input in one deflate call: the output buffer is sized for the worst case
// beforehand, so Z_FINISH can end the stream without a loop.
QByteArray GzipDistribuicaoSefazLocal(const QByteArray& dados) {
  z_stream z{};
  // 15 is the largest window; adding 16 makes zlib write a gzip header and trailer instead of its
  // own.
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  QByteArray saida(static_cast<qsizetype>(deflateBound(&z, dados.size()) + 32), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.constData()));
  z.avail_in = static_cast<uInt>(dados.size());
  z.next_out = reinterpret_cast<Bytef*>(saida.data());
  z.avail_out = static_cast<uInt>(saida.size());
  deflate(&z, Z_FINISH);
  // The buffer was allocated larger than needed; total_out is the length really written, and the
  // rest must go before the Base64 step.
  saida.resize(static_cast<qsizetype>(z.total_out));
  deflateEnd(&z);
  return saida;
}

// The text of the first element named Nome under Raiz (any depth, any namespace).
QString ValorDistribuicaoSefazLocal(xmlNodePtr Raiz, const char* Nome) {
  // Raiz itself is not compared, only what is below it, in document order. A null Raiz gives an
  // empty text, so the caller can read fields from a request that did not parse.
  for (xmlNodePtr n = Raiz ? Raiz->children : nullptr; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (xmlStrEqual(n->name, BAD_CAST Nome)) {
      xmlChar* c = xmlNodeGetContent(n);
      QString r = QString::fromUtf8(reinterpret_cast<const char*>(c));
      xmlFree(c);
      return r;
    }
    const QString r = ValorDistribuicaoSefazLocal(n, Nome);
    // An empty text from a branch counts as not found there, and the search goes on with the next
    // sibling.
    if (!r.isEmpty()) return r;
  }
  return {};
}

}  // namespace

bool TSefazLocal::SchemaDeCTe(const QString& Schema) { return Schema.startsWith(u"procCTe") || Schema.contains(u"CTe_"); }

void TSefazLocal::AdicionaDocumentoDistribuicao(const QByteArray& Xml, const QString& Schema, bool Bruto) {
  // The queue position is the only numbering: no NSU is stored with the document. With FNsuInicial
  // 1 the third document appended has NSU 3, and changing FNsuInicial renumbers them all.
  QList<TDocDist>& fila = SchemaDeCTe(Schema) ? FDistribuicaoCTe : FDistribuicao;
  TDocDist d;
  d.Schema = Schema;
  d.Xml = Xml;
  d.Bruto = Bruto;
  fila.append(d);
}

// The first rejection found stays in erro, as later checks run only while it is empty. The fields
// are read in any case, and the answer is chosen at the end: rejection, single document, nothing
// new, or batch.
QString TSefazLocal::Distribuicao(const QString& Payload, bool Cte) {
  const QByteArray texto = Payload.toUtf8();
  QString erro;
  xmlDocPtr doc = xmlReadMemory(texto.constData(), static_cast<int>(texto.size()), nullptr, "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  xmlNodePtr raiz = doc ? xmlDocGetRootElement(doc) : nullptr;
  if (!Cte) {
    erro = Valida(texto, QStringLiteral("nfe-distdfe/distDFeInt_v1.01.xsd"), false);
  } else if (!raiz) {
    erro = QStringLiteral("215|Rejeição: Falha no schema XML");
  } else {
    // No stored schema of the CT-e request: its layout element by element.
    const QString falha = ConfereDistDFeCTeSefazLocal(raiz);
    if (!falha.isEmpty()) {
      Registra(QStringLiteral("distribuição CT-e: %1").arg(falha));
      erro = QStringLiteral("225|Rejeição: Falha no Schema XML [%1]").arg(falha);
    }
  }
  const QString tpAmb = ValorDistribuicaoSefazLocal(raiz, "tpAmb");
  const qint64 ult = ValorDistribuicaoSefazLocal(raiz, "ultNSU").toLongLong();
  const QString interessado =
      ValorDistribuicaoSefazLocal(raiz, "CNPJ") + ValorDistribuicaoSefazLocal(raiz, "CPF");
  // The three kinds of request: the batch after ultNSU (distNSU), one document by its NSU
  // (consNSU), one note by its key (consChNFe).
  const QString consNSU = ValorDistribuicaoSefazLocal(raiz, "consNSU").trimmed();
  const QString consChave = ValorDistribuicaoSefazLocal(raiz, "consChNFe").trimmed();
  // The fields wanted are QString copies by now; raiz points into the freed tree and must not be
  // used below.
  if (doc) xmlFreeDoc(doc);
  const QList<TDocDist>& fila = Cte ? FDistribuicaoCTe : FDistribuicao;
  // Document i of the queue has NSU FNsuInicial + i; the last one is the queue's maxNSU.
  auto nsu = [](qint64 v) { return QString::number(v).rightJustified(15, u'0'); };
  // With FNsuInicial 100 and 3 documents the last NSU is 102. An empty queue would give 99, so
  // maxNSU is set to 0 for it.
  const qint64 ultimo = FNsuInicial + fila.size() - 1;
  const QString maxNSU = nsu(fila.isEmpty() ? 0 : ultimo);
  QString cStat, xMotivo, lote, ultNSU = nsu(ult);
  const int tamanhoLote = FControle.value(QStringLiteral("lote"), QStringLiteral("50")).toInt();
  // Besides building the element, this moves ultNSU to the document's NSU, so the answer carries
  // the NSU of the last document handed out. Call it in ascending order.
  auto docZip = [&](qint64 i) {
    const TDocDist& d = fila.at(i);
    ultNSU = nsu(FNsuInicial + i);
    return QStringLiteral("<docZip NSU=\"%1\" schema=\"%2\">%3</docZip>")
        .arg(ultNSU, d.Schema.toHtmlEscaped(),
             d.Bruto ? QString::fromUtf8(d.Xml).toHtmlEscaped()
                     : QString::fromLatin1(GzipDistribuicaoSefazLocal(d.Xml).toBase64()));
  };
  if (erro.isEmpty() && tpAmb == u"1")
    erro = QStringLiteral("252|Rejeição: Ambiente informado diverge do Ambiente de recebimento");
  // Only the company of the client certificate is answered about (the CT-e service apart).
  if (erro.isEmpty() && !Cte && !FCnpjCliente.isEmpty() && interessado.left(8) != FCnpjCliente.left(8))
    erro = QStringLiteral("593|Rejeição: CNPJ-Base consultado difere do CNPJ-Base do Certificado Digital");
  qint64 achado = -1;
  if (!consNSU.isEmpty()) {
    // Turns the NSU into a queue index: with FNsuInicial 100, NSU 102 is index 2. A number outside
    // the queue leaves achado at -1.
    const qint64 i = consNSU.toLongLong() - FNsuInicial;
    if (i >= 0 && i < fila.size()) achado = i;
  } else if (!consChave.isEmpty()) {
    // The key is found by its exact element text in the stored bytes, without parsing; raw docZip
    // entries are skipped because their bytes are not the document.
    const QByteArray marca = "<chNFe>" + consChave.toLatin1() + "</chNFe>";
    for (qint64 i = 0; i < fila.size() && achado < 0; ++i)
      if (!fila.at(i).Bruto && fila.at(i).Xml.contains(marca)) achado = i;
  }
  if (!erro.isEmpty()) {
    cStat = erro.section(u'|', 0, 0);
    xMotivo = erro.section(u'|', 1);
  } else if (!consNSU.isEmpty() || !consChave.isEmpty()) {
    if (achado < 0) {
      cStat = QStringLiteral("137");
      xMotivo = QStringLiteral("Nenhum documento localizado");
      // A search by key has no NSU to echo, so it reports the end of the queue; a search by NSU
      // gets its own number back.
      ultNSU = consNSU.isEmpty() ? maxNSU : nsu(consNSU.toLongLong());
    } else {
      cStat = QStringLiteral("138");
      xMotivo = QStringLiteral("Documento localizado");
      lote = QStringLiteral("<loteDistDFeInt>") + docZip(achado) + QStringLiteral("</loteDistDFeInt>");
    }
  } else if (fila.isEmpty() || ult >= ultimo) {
    cStat = QStringLiteral("137");
    xMotivo = QStringLiteral("Nenhum documento localizado");
    // Also covers an ultNSU beyond the queue: with documents 1 to 3 and 9 asked, the answer brings
    // the caller back to 3.
    ultNSU = maxNSU;
  } else {
    cStat = QStringLiteral("138");
    xMotivo = QStringLiteral("Documento localizado");
    // Starts at the document after ultNSU. With FNsuInicial 1, 120 documents, batches of 50 and
    // ultNSU 50, it sends indexes 50 to 99, NSUs 51 to 100, and the caller sees maxNSU 120 and
    // asks again. An ultNSU below the first document would give a negative index, hence the lower
    // bound of 0.
    for (qint64 i = std::max<qint64>(0, ult + 1 - FNsuInicial), n = 0; i < fila.size() && n < tamanhoLote; ++i, ++n)
      lote += docZip(i);
    lote = QStringLiteral("<loteDistDFeInt>") + lote + QStringLiteral("</loteDistDFeInt>");
  }
  Registra(QStringLiteral("distribuição%1 %2 %3").arg(Cte ? QStringLiteral(" CT-e") : QString()).arg(ult).arg(cStat));
  const QString ns = Cte ? QStringLiteral("http://www.portalfiscal.inf.br/cte")
                         : QStringLiteral("http://www.portalfiscal.inf.br/nfe");
  // All the values go in through one arg call, which replaces the markers in a single pass; a "%1"
  // inside a queued document's text is therefore not taken for a marker.
  return QStringLiteral(
             "<retDistDFeInt xmlns=\"%1\" versao=\"%2\"><tpAmb>2</tpAmb><verAplic>SEFAZLOCAL_1.0</verAplic>"
             "<cStat>%3</cStat><xMotivo>%4</xMotivo><dhResp>%5</dhResp><ultNSU>%6</ultNSU><maxNSU>%7</maxNSU>%8"
             "</retDistDFeInt>")
      .arg(ns, Cte ? QStringLiteral("1.00") : QStringLiteral("1.01"), cStat, xMotivo.toHtmlEscaped(), Agora(), ultNSU,
           maxNSU, lote);
}
