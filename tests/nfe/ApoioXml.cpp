/*
 * Puts libxml2 and Qt file access behind four helpers that report trouble through their return
 * value: an error list, or an empty path or text. The canonical form and the schema check each
 * hand libxml2 a callback, one choosing the nodes to write and one filling the list of errors.
 */
#include "tests/nfe/ApoioXml.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

int InSubtree(void* target, xmlNodePtr node, xmlNodePtr parent) {
  // A namespace declaration is an xmlNs, which has no parent link of a node, so the climb starts
  // at the element that carries it.
  xmlNodePtr n = (node && node->type == XML_NAMESPACE_DECL) ? parent : node;
  for (; n; n = n->parent)
    if (n == target) return 1;
  return 0;
}

void CollectError(void* list, const xmlError* e) {
  static_cast<QStringList*>(list)->append(
      QStringLiteral("line %1: %2").arg(e->line).arg(QString::fromUtf8(e->message).trimmed()));
}

}  // namespace

QByteArray CanonicalForm(const IXMLNode& element) {
  xmlOutputBufferPtr out = xmlAllocOutputBuffer(nullptr);
  xmlC14NExecute(element->Document()->DOMDocument(), &InSubtree, element->DOMNode(), XML_C14N_1_0, nullptr, 0, out);
  QByteArray result(reinterpret_cast<const char*>(xmlOutputBufferGetContent(out)),
                    static_cast<qsizetype>(xmlOutputBufferGetSize(out)));
  xmlOutputBufferClose(out);
  return result;
}

QStringList SchemaErrors(const QByteArray& xml, const QString& schemaFile) {
  QStringList errors;
  QByteArray path = QFile::encodeName(schemaFile);
  xmlSchemaParserCtxtPtr pctxt = xmlSchemaNewParserCtxt(path.constData());
  // The cast is there because the constness of the callback's error parameter differs between
  // libxml2 releases.
  xmlSchemaSetParserStructuredErrors(pctxt, reinterpret_cast<xmlStructuredErrorFunc>(&CollectError), &errors);
  xmlSchemaPtr schema = xmlSchemaParse(pctxt);
  xmlSchemaFreeParserCtxt(pctxt);
  // A schema that fails without a message still gives one entry, since an empty list means valid.
  if (!schema) return errors.isEmpty() ? QStringList{"cannot load " + schemaFile} : errors;
  // NONET keeps the parser from fetching anything over the network.
  xmlDocPtr doc = xmlReadMemory(xml.constData(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
  if (!doc) {
    xmlSchemaFree(schema);
    return {"not well-formed"};
  }
  xmlSchemaValidCtxtPtr vctxt = xmlSchemaNewValidCtxt(schema);
  xmlSchemaSetValidStructuredErrors(vctxt, reinterpret_cast<xmlStructuredErrorFunc>(&CollectError), &errors);
  int rc = xmlSchemaValidateDoc(vctxt, doc);
  // Covers a non-zero result that reported nothing, which would otherwise read as valid.
  if (rc != 0 && errors.isEmpty()) errors << QStringLiteral("invalid (%1)").arg(rc);
  xmlSchemaFreeValidCtxt(vctxt);
  xmlFreeDoc(doc);
  xmlSchemaFree(schema);
  return errors;
}

QString Refdata(const QString& relative) {
  const QString base = QStringLiteral(QUARN_REFDATA_DIR);
  if (base.isEmpty()) return QString();
  const QString caminho = QDir(base).filePath(relative);
  return QFileInfo::exists(caminho) ? caminho : QString();
}

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  // An unreadable file and an empty one give the same result.
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  return f.readAll();
}
