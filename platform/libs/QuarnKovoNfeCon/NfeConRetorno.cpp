/*
 * Holds the connector's reply as an ordered list of named values, writes it out as XML, and reads
 * the tax authority's SOAP answers into TRespostaSefaz. The reader finds the first element whose
 * name starts with "ret", takes the outer status, then lets the part about the single document
 * override it. The libxml2 helpers accept a null node and return null or empty, so lookups can be
 * chained without tests.
 */
#include "NfeConRetorno.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

namespace nfecon {

namespace {

// A CDATA section cannot contain its own terminator, so each one in the value is split across two
// sections; a parser joins them back to the original text.
QString Cdata(const QString& v) {
  QString t = v;
  t.replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>"));
  return QStringLiteral("<![CDATA[") + t + QStringLiteral("]]>");
}

// The ampersand goes first; otherwise the ones introduced by the other two replacements would be
// escaped again.
QString Escapa(const QString& v) {
  QString t = v;
  t.replace(u'&', QStringLiteral("&amp;"));
  t.replace(u'<', QStringLiteral("&lt;"));
  t.replace(u'>', QStringLiteral("&gt;"));
  return t;
}

// Compares the local name only, so any namespace prefix matches.
bool Nome(xmlNodePtr n, const char* nome) {
  return n && n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST nome);
}

xmlNodePtr Filho(xmlNodePtr pai, const char* nome) {
  if (!pai) return nullptr;
  for (xmlNodePtr n = pai->children; n; n = n->next)
    if (Nome(n, nome)) return n;
  return nullptr;
}

// Searches depth first in document order; the starting node itself is not a candidate.
xmlNodePtr Descendente(xmlNodePtr no, const char* nome) {
  if (!no) return nullptr;
  for (xmlNodePtr n = no->children; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (Nome(n, nome)) return n;
    if (xmlNodePtr d = Descendente(n, nome)) return d;
  }
  return nullptr;
}

// Unlike Descendente, tests the given node and its following siblings too. A parent is tested
// before its children, so the outermost "ret" element wins, past any SOAP envelope.
xmlNodePtr PrimeiroRet(xmlNodePtr no) {
  for (xmlNodePtr n = no; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (xmlStrncmp(n->name, BAD_CAST "ret", 3) == 0) return n;
    if (xmlNodePtr d = PrimeiroRet(n->children)) return d;
  }
  return nullptr;
}

// libxml2 returns an allocated copy, which has to be released with xmlFree.
QString Texto(xmlNodePtr n) {
  if (!n) return {};
  xmlChar* c = xmlNodeGetContent(n);
  const QString r = QString::fromUtf8(reinterpret_cast<const char*>(c));
  xmlFree(c);
  return r;
}

QString Dump(xmlDocPtr doc, xmlNodePtr n) {
  xmlBufferPtr buf = xmlBufferCreate();
  // Level and format 0 add no indentation to the content.
  xmlNodeDump(buf, doc, n, 0, 0);
  const QString r = QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
  xmlBufferFree(buf);
  return r;
}

}  // namespace

// Redefining a name replaces its value in place, so the output order is that of the first
// definitions.
void TRetorno::Define(const QString& Nome, const QString& Valor) {
  for (auto& p : FValores)
    if (p.first == Nome) {
      p.second = Valor;
      return;
    }
  FValores.append({Nome, Valor});
}

// An absent name and an empty value look the same to the caller.
QString TRetorno::Valor(const QString& Nome) const {
  for (const auto& p : FValores)
    if (p.first == Nome) return p.second;
  return {};
}

QString TRetorno::Texto() const {
  // Values that may hold XML or long payloads go out as CDATA, the others escaped. Names are
  // written as they are, so they must be valid element names.
  static const QStringList kXml = {QStringLiteral("NfeXml"),     QStringLiteral("NfeEnv"),
                                   QStringLiteral("NfeDetalhe"), QStringLiteral("NfceXmlComp"),
                                   QStringLiteral("NfceDanfe"),  QStringLiteral("NfceRetornoSAT")};
  QString t = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><QuarnDmNfeRet>");
  for (const auto& [nome, valor] : FValores) {
    t += u'<' + nome + u'>';
    t += kXml.contains(nome) ? Cdata(valor) : Escapa(valor);
    t += QStringLiteral("</") + nome + u'>';
  }
  t += QStringLiteral("</QuarnDmNfeRet>");
  return t;
}

TRetorno TRetorno::Falha(const QString& Status, const QString& Motivo, const QString& Detalhe) {
  TRetorno r;
  r.Define(QStringLiteral("NfeStatus"), Status);
  r.Define(QStringLiteral("NfeMotivo"), Motivo);
  r.Define(QStringLiteral("NfeDetalhe"), Detalhe);
  return r;
}

// On false, only Erro is set. TemProtocolo and ProtNFe are written only when found, so R should
// come in fresh.
bool LeRespostaSefaz(const QByteArray& Corpo, TRespostaSefaz& R, QString& Erro) {
  xmlDocPtr doc = xmlReadMemory(Corpo.constData(), static_cast<int>(Corpo.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
  if (!doc) {
    Erro = QStringLiteral("A resposta do serviço não é um XML válido.");
    return false;
  }
  xmlNodePtr ret = PrimeiroRet(xmlDocGetRootElement(doc));
  if (!ret) {
    // Without a "ret" element, a SOAP fault's Reason gives the more useful message.
    xmlNodePtr falha = Descendente(xmlDocGetRootElement(doc), "Reason");
    Erro = falha ? QStringLiteral("Falha SOAP: ") + Texto(falha).trimmed()
                 : QStringLiteral("A resposta do serviço não traz o retorno esperado.");
    xmlFreeDoc(doc);
    return false;
  }
  R.Xml = Dump(doc, ret);
  R.cStat = Texto(Filho(ret, "cStat"));
  R.xMotivo = Texto(Filho(ret, "xMotivo"));
  R.dhRecbto = Texto(Filho(ret, "dhRecbto"));
  if (R.dhRecbto.isEmpty()) R.dhRecbto = Texto(Filho(ret, "dhResp"));
  R.chNFe = Texto(Filho(ret, "chNFe"));
  R.nRec = Texto(Filho(Filho(ret, "infRec"), "nRec"));
  if (R.nRec.isEmpty()) R.nRec = Texto(Filho(ret, "nRec"));
  // The answer for one document: protNFe/infProt, retEvento/infEvento, infInut, infDPECReg.
  xmlNodePtr inf = nullptr;
  // The order matters: an answer holding both protNFe and retEvento is read by its protNFe.
  if (xmlNodePtr prot = Descendente(ret, "protNFe")) {
    inf = Filho(prot, "infProt");
    R.ProtNFe = Dump(doc, prot);
  } else if (xmlNodePtr ev = Descendente(ret, "retEvento")) {
    inf = Filho(ev, "infEvento");
  } else if (Nome(ret, "retInutNFe")) {
    inf = Filho(ret, "infInut");
  } else if (Nome(ret, "retDPEC")) {
    inf = Filho(ret, "infDPECReg");
  } else if (!Filho(ret, "cStat")) {
    inf = Filho(ret, "infCons");
  }
  if (inf) {
    // Set even when the document was refused and nProt is empty.
    R.TemProtocolo = true;
    // A protocol query answers with the note's situation (101 cancelled, 100, 110) on top.
    if (!Nome(ret, "retConsSitNFe")) {
      // For a batch with outer cStat 104 and infProt cStat 100, the result is 100.
      R.cStat = Texto(Filho(inf, "cStat"));
      R.xMotivo = Texto(Filho(inf, "xMotivo"));
    }
    if (!Texto(Filho(inf, "chNFe")).isEmpty()) R.chNFe = Texto(Filho(inf, "chNFe"));
    R.nProt = Texto(Filho(inf, "nProt"));
    if (R.nProt.isEmpty()) R.nProt = Texto(Filho(inf, "nRegDPEC"));
    QString dh = Texto(Filho(inf, "dhRecbto"));
    if (dh.isEmpty()) dh = Texto(Filho(inf, "dhRegEvento"));
    if (dh.isEmpty()) dh = Texto(Filho(inf, "dhRegDPEC"));
    // Without a date in the inner part, the outer one read above stays.
    if (!dh.isEmpty()) R.dhRecbto = dh;
  }
  // Last resort for a query: the first nProt at any depth.
  if (R.nProt.isEmpty() && Nome(ret, "retConsSitNFe")) R.nProt = Texto(Descendente(ret, "nProt"));
  xmlFreeDoc(doc);
  return true;
}

QString DataHoraRetorno(const QString& DataHoraSefaz) {
  // Shorter text is returned unchanged, which also keeps the fixed positions below within range.
  if (DataHoraSefaz.size() < 19) return DataHoraSefaz;
  // "yyyy-mm-ddThh:nn:ss-03:00" as the reply's "yyyy/mm/dd hh:nn:ss" (the offset dropped).
  QString t = DataHoraSefaz.left(19);
  if (t[4] == u'-' && t[7] == u'-') t[4] = t[7] = u'/';
  t[10] = u' ';
  return t;
}

}  // namespace nfecon
