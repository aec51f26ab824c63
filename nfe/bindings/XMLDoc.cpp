#include "nfe/bindings/XMLDoc.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <QFile>
#include <QSaveFile>
#include <cstring>

namespace {

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
const char* C(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

QString FromXml(const xmlChar* s) { return s ? QString::fromUtf8(C(s)) : QString(); }

bool SameNamespace(const char* a, const char* b) { return strcasecmp(a ? a : "", b ? b : "") == 0; }

const char* NamespaceOf(const xmlNode* node) { return (node && node->ns && node->ns->href) ? C(node->ns->href) : ""; }

// The element's name as written: prefix:local, or local.
std::string QualifiedName(const xmlNode* node) {
  if (node->ns && node->ns->prefix) return std::string(C(node->ns->prefix)) + ":" + C(node->name);
  return C(node->name);
}

bool NameMatches(const xmlNode* node, const char* tag) {
  if (std::strcmp(C(node->name), tag) == 0) return true;
  return node->ns && node->ns->prefix && QualifiedName(node) == tag;
}

bool IsElement(const xmlNode* n) { return n->type == XML_ELEMENT_NODE; }

xmlAttr* FindAttribute(const xmlNode* node, const char* name) {
  if (node->type != XML_ELEMENT_NODE) return nullptr;  // only an element has attributes
  for (xmlAttr* a = node->properties; a; a = a->next) {
    if (std::strcmp(C(a->name), name) == 0) return a;
    if (a->ns && a->ns->prefix && std::string(C(a->ns->prefix)) + ":" + C(a->name) == name) return a;
  }
  return nullptr;
}

QString AttributeValue(const xmlAttr* a) {
  xmlChar* v = xmlNodeListGetString(a->doc, a->children, 1);
  QString s = FromXml(v);
  xmlFree(v);
  return s;
}

// A copied tree has no node objects yet (nor any mark of the original's).
void SemObjetos(xmlNode* node) {
  node->_private = nullptr;
  if (node->type != XML_ELEMENT_NODE) return;
  for (xmlAttr* a = node->properties; a; a = a->next) a->_private = nullptr;
  for (xmlNode* c = node->children; c; c = c->next) SemObjetos(c);
}

int ChildCount(const xmlNode* node) {
  int n = 0;
  for (xmlNode* c = node->children; c; c = c->next) ++n;
  return n;
}

xmlNode* ChildAt(const xmlNode* node, int index) {
  xmlNode* c = node->children;
  for (int i = 0; c && i < index; ++i) c = c->next;
  return c;
}

// libxml2 is set up once, before the first document of any thread.
void InitLibxml2() {
  static const bool pronto = (xmlInitParser(), true);
  (void)pronto;
}

[[noreturn]] void ListIndexError(int index) {
  throw EXMLDocError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// Refuses any DOCTYPE the moment the parser meets it: nothing of it is read or expanded.
struct TParseState {
  bool doctype = false;
};

void RefuseDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  static_cast<TParseState*>(ctxt->_private)->doctype = true;
  xmlStopParser(ctxt);
}

// Whether some element of the text has more than Limite attributes, found in one pass without
// parsing: in a start tag every "=" outside a quoted value begins an attribute's value; comments,
// CDATA sections, processing instructions, declarations and end tags are skipped whole. A text
// that is not well-formed may be counted wrongly; the parse refuses it anyway.
bool ExcessoDeAtributos(const QByteArray& xml, int Limite) {
  const char* t = xml.constData();
  const qsizetype n = xml.size();
  // Every "=" counted is one of the text's: a text with no more than Limite of them (a note of
  // some dozens of items) needs no pass over its tags.
  {
    int iguais = 0;
    for (const char* p = t; (p = static_cast<const char*>(std::memchr(p, '=', static_cast<size_t>(t + n - p)))); ++p)
      if (++iguais > Limite) break;
    if (iguais <= Limite) return false;
  }
  auto pula = [&](qsizetype de, const char* fim) {
    const size_t tam = std::strlen(fim);
    const void* p = tam == 1 ? std::memchr(t + de, fim[0], static_cast<size_t>(n - de))
                             : memmem(t + de, static_cast<size_t>(n - de), fim, tam);
    return p ? static_cast<const char*>(p) - t + static_cast<qsizetype>(tam) : n;
  };
  qsizetype i = 0;
  while (i < n) {
    const void* lt = std::memchr(t + i, '<', static_cast<size_t>(n - i));
    if (!lt) break;
    i = static_cast<const char*>(lt) - t;
    // The text ends in a NUL (QByteArray): looking a byte past a mismatch never reads beyond it.
    if (t[i + 1] == '!' && t[i + 2] == '-' && t[i + 3] == '-') {
      i = pula(i + 4, "-->");
    } else if (t[i + 1] == '!' && std::strncmp(t + i, "<![CDATA[", 9) == 0) {
      i = pula(i + 9, "]]>");
    } else if (i + 1 < n && t[i + 1] == '?') {
      i = pula(i + 2, "?>");
    } else if (i + 1 < n && (t[i + 1] == '!' || t[i + 1] == '/')) {
      i = pula(i + 2, ">");
    } else {
      int atributos = 0;
      char aspa = 0;
      for (++i; i < n; ++i) {
        const char c = t[i];
        if (aspa) {
          if (c == aspa) aspa = 0;
        } else if (c == '"' || c == '\'') {
          aspa = c;
        } else if (c == '=') {
          if (++atributos > Limite) return true;
        } else if (c == '>') {
          ++i;
          break;
        }
      }
    }
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Document

TXMLDocument::TXMLDocument(xmlDoc* doc) : m_doc(doc) {}

TXMLDocument::~TXMLDocument() {
  m_objects.clear();
  for (xmlNode* n : m_detached) xmlFreeNode(n);
  if (m_doc) xmlFreeDoc(m_doc);
}

QString TXMLDocument::GetVersion() const { return m_doc ? FromXml(m_doc->version) : QString(); }

void TXMLDocument::FailReadOnly() const { throw EXMLDocError(QStringLiteral("The document is open for reading only")); }

IXMLDocument NewXMLDocument(const QString& version) {
  InitLibxml2();
  QByteArray v = version.toUtf8();
  xmlDoc* doc = xmlNewDoc(X(v.isEmpty() ? "1.0" : v.constData()));
  IXMLDocument d(new TXMLDocument(doc));
  d->m_options = XMLBindingOptions;
  return d;
}

IXMLDocument LoadXMLData(const QByteArray& xml, bool readOnly) {
  if (xml.size() > XMLMaxTextSize)
    throw EXMLDocError(QStringLiteral("Invalid XML document: %1 bytes, more than the %2 accepted")
                           .arg(xml.size())
                           .arg(XMLMaxTextSize));
  if (ExcessoDeAtributos(xml, XMLMaxAttributes))
    throw EXMLDocError(QStringLiteral("Invalid XML document: an element has more than the %1 attributes accepted")
                           .arg(XMLMaxAttributes));
  InitLibxml2();
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) throw EXMLDocError(QStringLiteral("Invalid XML document: out of memory"));
  TParseState state;
  ctxt->_private = &state;
  ctxt->sax->internalSubset = &RefuseDoctype;
  ctxt->sax->externalSubset = &RefuseDoctype;
  // No DTD loading, no entity substitution, no network; the size limits of libxml2 stay on.
  xmlDoc* doc =
      xmlCtxtReadMemory(ctxt, xml.constData(), static_cast<int>(xml.size()), nullptr, nullptr,
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | (readOnly ? XML_PARSE_COMPACT : 0));
  QString error;
  if (state.doctype) {
    error = QStringLiteral("Invalid XML document: a DOCTYPE declaration is not accepted");
  } else if (!doc || !ctxt->wellFormed) {
    const xmlError* e = xmlCtxtGetLastError(ctxt);
    QString msg = e && e->message ? QString::fromUtf8(e->message).trimmed() : QStringLiteral("not well-formed");
    error = QStringLiteral("Invalid XML document: %1 (line %2)").arg(msg).arg(e ? e->line : 0);
  } else if (!xmlDocGetRootElement(doc)) {
    error = QStringLiteral("Invalid XML document: no root element");
  }
  xmlFreeParserCtxt(ctxt);
  if (!error.isEmpty()) {
    if (doc) xmlFreeDoc(doc);
    throw EXMLDocError(error);
  }
  IXMLDocument d(new TXMLDocument(doc));
  d->m_options = readOnly ? XMLBindingOptions | doReadOnly : XMLBindingOptions;
  d->m_loadedXml = xml;
  return d;
}

IXMLDocument LoadXMLDocument(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly))
    throw EXMLDocError(QStringLiteral("Cannot open the file \"%1\": %2").arg(fileName, f.errorString()));
  return LoadXMLData(f.readAll());
}

IXMLNode TXMLDocument::GetDocumentElement() {
  xmlNode* root = xmlDocGetRootElement(m_doc);
  if (!root) return nullptr;
  return IXMLNode(shared_from_this(), Wrap(root, nullptr));
}

void TXMLDocument::DropNodeObjects(xmlNode* node) {
  for (xmlNode* n = node; n; n = n->next) {
    n->_private = nullptr;
    if (n->type == XML_ELEMENT_NODE) DropNodeObjects(n->children);
  }
}

IXMLNode TXMLDocument::GetDocBinding(const char* tag, TXMLNodeFactory factory, const char* ns) {
  bool replaced = false;
  for (auto& b : m_rootBindings)
    if (b.tag == tag && SameNamespace(b.ns.c_str(), ns)) {
      b.factory = factory;
      replaced = true;
    }
  if (!replaced) m_rootBindings.push_back({tag, ns ? ns : "", factory});
  // The tree of node objects is made anew under the recorded binding; objects already handed
  // out stay alive with the document. Without any node object made yet, there is none to drop.
  if (!m_objects.empty()) DropNodeObjects(m_doc->children);
  Changed();
  // The root is the last element among the document's children.
  xmlNode* root = nullptr;
  for (xmlNode* n = m_doc->children; n; n = n->next)
    if (IsElement(n)) root = n;
  if (!root) {
    if (m_options & doReadOnly) FailReadOnly();
    root = xmlNewDocNode(m_doc, nullptr, X(tag), nullptr);
    if (ns && *ns) {
      xmlNs* decl = xmlNewNs(root, X(ns), nullptr);
      xmlSetNs(root, decl);
    }
    xmlAddChild(reinterpret_cast<xmlNode*>(m_doc), root);
  }
  return IXMLNode(shared_from_this(), Wrap(root, nullptr));
}

TXMLNode* TXMLDocument::Wrap(xmlNode* node, const TXMLNode* parent) {
  if (!node) return nullptr;
  if (node->_private) return static_cast<TXMLNode*>(node->_private);
  TXMLNodeFactory factory = &TXMLNode::Create;
  if (node->type == XML_ELEMENT_NODE) {
    if (parent) {
      if (const auto* r = parent->RegistrationFor(C(node->name), NamespaceOf(node)))
        factory = r->factory;
      else if (node->ns && node->ns->prefix) {
        if (const auto* q = parent->RegistrationFor(QualifiedName(node).c_str(), NamespaceOf(node)))
          factory = q->factory;
      }
    } else if (!node->parent || node->parent->type == XML_DOCUMENT_NODE) {
      for (const auto& b : m_rootBindings)
        if (NameMatches(node, b.tag.c_str()) && SameNamespace(b.ns.c_str(), NamespaceOf(node))) factory = b.factory;
    }
  }
  TXMLNode* object = factory();
  object->Bind(this, node);
  node->_private = object;
  Adopt(object);
  object->AfterConstruction();
  return object;
}

TXMLNode* TXMLDocument::ObjectOf(xmlNode* node) {
  if (node->_private) return static_cast<TXMLNode*>(node->_private);
  xmlNode* p = node->parent;
  return Wrap(node, (p && p->type == XML_ELEMENT_NODE) ? ObjectOf(p) : nullptr);
}

void TXMLDocument::Adopt(TXMLNode* object) { m_objects.emplace_back(object); }

void TXMLDocument::Detach(xmlNode* node) {
  xmlUnlinkNode(node);
  m_detached.push_back(node);
  Changed();
}

QByteArray TXMLDocument::SaveToXML() const {
  xmlChar* mem = nullptr;
  int size = 0;
  xmlDocDumpMemoryEnc(m_doc, &mem, &size, "UTF-8");
  QByteArray out(C(mem), size);
  xmlFree(mem);
  return out;
}

void TXMLDocument::SaveToFile(const QString& fileName) const {
  QSaveFile f(fileName);
  if (!f.open(QIODevice::WriteOnly))
    throw EXMLDocError(QStringLiteral("Cannot write the file \"%1\": %2").arg(fileName, f.errorString()));
  QByteArray data = SaveToXML();
  if (f.write(data) != data.size() || !f.commit())
    throw EXMLDocError(QStringLiteral("Cannot write the file \"%1\": %2").arg(fileName, f.errorString()));
}

// ---------------------------------------------------------------------------------------------
// Node list

namespace {

// The attributes of an element as nodes (an attribute begins as a node does).
xmlNode* FirstAttribute(const xmlNode* owner) {
  return owner->type == XML_ELEMENT_NODE ? reinterpret_cast<xmlNode*>(owner->properties) : nullptr;
}

}  // namespace

int TXMLNodeList::GetCount() const {
  if (!m_attributes) return ChildCount(m_owner->m_node);
  int n = 0;
  for (xmlNode* a = FirstAttribute(m_owner->m_node); a; a = a->next) ++n;
  return n;
}

IXMLNode TXMLNodeList::Get(int index) const {
  xmlNode* c = nullptr;
  if (index >= 0) {
    c = m_attributes ? FirstAttribute(m_owner->m_node) : m_owner->m_node->children;
    for (int i = 0; c && i < index; ++i) c = c->next;
  }
  if (!c) ListIndexError(index);
  return m_owner->Handle(m_owner->m_doc->Wrap(c, m_owner->m_doc->ObjectOf(m_owner->m_node)));
}

IXMLNode TXMLNodeList::FindNode(const QString& name) const {
  if (!m_attributes) return m_owner->FindChild(name.toUtf8().constData());
  QByteArray n = name.toUtf8();
  xmlAttr* a = FindAttribute(m_owner->m_node, n.constData());
  if (!a) return nullptr;
  return m_owner->Handle(
      m_owner->m_doc->Wrap(reinterpret_cast<xmlNode*>(a), m_owner->m_doc->ObjectOf(m_owner->m_node)));
}

IXMLNode TXMLNodeList::FindNode(const QString& name, const QString& namespaceURI) const {
  QByteArray n = name.toUtf8(), ns = namespaceURI.toUtf8();
  xmlNode* c = nullptr;
  if (!m_attributes) {
    c = m_owner->FindChildElement(n.constData(), ns.constData());
  } else if (m_owner->m_node->type == XML_ELEMENT_NODE) {
    xmlAttr* a = xmlHasNsProp(m_owner->m_node, X(n.constData()), ns.isEmpty() ? nullptr : X(ns.constData()));
    if (a && a->type == XML_ATTRIBUTE_NODE) c = reinterpret_cast<xmlNode*>(a);
  }
  if (!c) return nullptr;
  return m_owner->Handle(m_owner->m_doc->Wrap(c, m_owner->m_doc->ObjectOf(m_owner->m_node)));
}

int TXMLNodeList::IndexOf(const IXMLNode& node) const {
  int i = 0;
  for (xmlNode* c = m_attributes ? FirstAttribute(m_owner->m_node) : m_owner->m_node->children; c; c = c->next, ++i)
    if (node && c == node->DOMNode()) return i;
  return -1;
}

// ---------------------------------------------------------------------------------------------
// Node

const char* TXMLNode::ElementNamespace() const { return NamespaceOf(m_node); }

void TXMLNode::RegisterChildNode(const char* tag, TXMLNodeFactory factory, const char* ns) {
  m_registrations.push_back({tag, (ns && *ns) ? ns : nullptr, factory});
}

const TXMLNode::TRegistration* TXMLNode::RegistrationFor(const char* name, const char* ns) const {
  for (const auto& r : m_registrations)
    if (std::strcmp(r.tag, name) == 0) {
      const char* own = r.ns ? r.ns : ElementNamespace();
      if (!ns || !*own || SameNamespace(own, ns)) return &r;
    }
  return nullptr;
}

IXMLNode TXMLNode::FindChild(const char* tag) const {
  xmlNode* c = ChildElementOf(m_node, tag);
  if (!c) return nullptr;
  return Handle(m_doc->Wrap(c, m_doc->ObjectOf(m_node)));
}

xmlNode* TXMLNode::ChildElementOf(xmlNode* parent, const char* tag) {
  if (!parent) return nullptr;
  const char* ns = NamespaceOf(parent);
  const bool anyNs = !*ns;
  // A name without prefix is only ever the local name: its first letter rules most children out.
  const bool local = !std::strchr(tag, ':');
  for (xmlNode* c = parent->children; c; c = c->next) {
    if (!IsElement(c)) continue;
    if (local ? (c->name[0] != static_cast<unsigned char>(tag[0]) || std::strcmp(C(c->name), tag) != 0)
              : !NameMatches(c, tag))
      continue;
    if (anyNs || SameNamespace(NamespaceOf(c), ns)) return c;
  }
  return nullptr;
}

xmlNode* TXMLNode::FindChildElement(const char* tag, const char* ns) const {
  const bool anyNs = !ns || !*ns;
  for (xmlNode* c = m_node->children; c; c = c->next) {
    if (!IsElement(c) || !NameMatches(c, tag)) continue;
    if (anyNs || SameNamespace(NamespaceOf(c), ns)) return c;
  }
  return nullptr;
}

xmlNode* TXMLNode::CreateChildElement(const char* tag, const char* ns, xmlNode* before) {
  xmlNode* child;
  if (SameNamespace(ns, ElementNamespace())) {
    // In the parent's namespace, with the parent's prefix, without a declaration of its own.
    child = xmlNewDocNode(m_doc->DOMDocument(), m_node->ns, X(tag), nullptr);
  } else {
    child = xmlNewDocNode(m_doc->DOMDocument(), nullptr, X(tag), nullptr);
    if (ns && *ns) xmlSetNs(child, xmlNewNs(child, X(ns), nullptr));
  }
  if (before)
    xmlAddPrevSibling(before, child);
  else
    xmlAddChild(m_node, child);
  m_doc->Changed();
  return child;
}

void TXMLNode::CheckWritable() const {
  if (m_doc->GetOptions() & doReadOnly) m_doc->FailReadOnly();
  // A write to an element taken out of the tree would be lost without a word.
  for (const xmlNode* n = m_node; n; n = n->parent)
    if (n->type == XML_DOCUMENT_NODE) return;
  throw EXMLDocError(QStringLiteral("The node \"%1\" is no longer part of the document")
                         .arg(QString::fromStdString(QualifiedName(m_node))));
}

void TXMLNode::CheckElement() const {
  if (m_node->type != XML_ELEMENT_NODE)
    throw EXMLDocError(QStringLiteral("The node \"%1\" is not an element").arg(GetNodeName()));
}

TXMLNode* TXMLNode::Phantom(const char* tag, const char* ns) {
  for (auto& p : m_phantoms)
    if (p.first == tag) return p.second;
  // An empty element outside the tree: reads on it give empty text and create nothing.
  xmlNode* node = xmlNewDocNode(m_doc->DOMDocument(), nullptr, X(tag), nullptr);
  if (ns && *ns) xmlSetNs(node, xmlNewNs(node, X(ns), nullptr));
  m_doc->Detach(node);
  TXMLNode* object = m_doc->Wrap(node, this);
  m_phantoms.emplace_back(tag, object);
  return object;
}

TXMLNode* TXMLNode::ChildNode(const char* tag) {
  const TRegistration* r = RegistrationFor(tag, nullptr);
  const char* ns = (r && r->ns) ? r->ns : ElementNamespace();
  if (xmlNode* c = FindChildElement(tag, ns)) return m_doc->Wrap(c, this);
  const TXMLDocOptions opt = m_doc->GetOptions();
  if (opt & doReadOnly) return Phantom(tag, ns);
  if (!(opt & doNodeAutoCreate)) throw EXMLDocError(QStringLiteral("Node \"%1\" not found").arg(tag));
  return m_doc->Wrap(CreateChildElement(tag, ns, nullptr), this);
}

// The single text or CDATA node of this element: an element without children first receives an
// empty text node (unless the document is open for reading only; then null stands for it).
xmlNode* TXMLNode::TextHolder(bool forWrite) {
  if (!m_node->children) {
    if (m_doc->GetOptions() & doReadOnly) {
      if (forWrite) m_doc->FailReadOnly();
      return nullptr;
    }
    xmlAddChild(m_node, xmlNewDocText(m_doc->DOMDocument(), X("")));
    m_doc->Changed();
  }
  xmlNode* c = m_node->children;
  if (c->next || (c->type != XML_TEXT_NODE && c->type != XML_CDATA_SECTION_NODE))
    throw EXMLDocError(QStringLiteral("Element \"%1\" does not contain a single text node")
                           .arg(QString::fromStdString(QualifiedName(m_node))));
  return c;
}

QString TXMLNode::ChildText(const char* tag) { return ChildNode(tag)->GetText(); }

void TXMLNode::SetChildText(const char* tag, const QString& value) {
  CheckWritable();
  ChildNode(tag)->SetText(value);
}

QString TXMLNode::AttributeText(const char* tag) {
  if (xmlAttr* a = FindAttribute(m_node, tag)) return AttributeValue(a);
  const TXMLDocOptions opt = m_doc->GetOptions();
  if (opt & doReadOnly) return QString();
  if (!(opt & doNodeAutoCreate)) throw EXMLDocError(QStringLiteral("Node \"%1\" not found").arg(tag));
  xmlSetProp(m_node, X(tag), X(""));
  return QString();
}

void TXMLNode::SetAttributeText(const char* tag, const QString& value) {
  CheckWritable();
  QByteArray v = value.toUtf8();
  if (xmlAttr* a = FindAttribute(m_node, tag)) {
    xmlNodeSetContent(reinterpret_cast<xmlNode*>(a), nullptr);
    xmlAddChild(reinterpret_cast<xmlNode*>(a), xmlNewDocText(m_doc->DOMDocument(), X(v.constData())));
  } else {
    xmlSetProp(m_node, X(tag), X(v.constData()));
  }
}

bool TXMLNode::IsBlank(const QString& value) {
  for (QChar ch : value)
    if (ch.unicode() > 0x20) return false;
  return true;
}

QString TXMLNode::GetAttribute(const QString& name) { return AttributeOf(m_node, name.toUtf8().constData()); }

QString TXMLNode::AttributeOf(xmlNode* element, const char* name) {
  xmlAttr* a = FindAttribute(element, name);
  return a ? AttributeValue(a) : QString();
}

IXMLNodeList TXMLNode::GetAttributeNodes() { return std::make_shared<TXMLNodeList>(Self(), true); }

IXMLNodeList TXMLNode::GetChildNodes() { return std::make_shared<TXMLNodeList>(Self()); }

QString TXMLNode::GetChildValue(const QString& name) {
  CheckElement();
  QByteArray n = name.toUtf8();
  return ChildText(n.constData());
}

IXMLNodeCollection TXMLNode::GetCollection() const {
  xmlNode* p = m_node->parent;
  if (m_node->type != XML_ELEMENT_NODE || !p || p->type != XML_ELEMENT_NODE) return nullptr;
  TXMLNode* dono = m_doc->ObjectOf(p);
  if (auto* c = dynamic_cast<TXMLNodeCollection*>(dono); c && c->HoldsItem(this)) return Handle(c);
  for (TXMLNodeCollection* c : dono->m_collections)
    if (c->HoldsItem(this)) return Handle(c);
  return nullptr;
}

bool TXMLNode::GetHasChildNodes() const { return m_node->children != nullptr; }

bool TXMLNode::GetIsTextElement() const {
  if (m_node->type != XML_ELEMENT_NODE) return false;
  xmlNode* c = m_node->children;
  return c && !c->next && (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE);
}

QString TXMLNode::GetLocalName() const { return FromXml(m_node->name); }
QString TXMLNode::GetNamespaceURI() const { return QString::fromUtf8(ElementNamespace()); }
QString TXMLNode::GetNodeName() const {
  if (m_node->type == XML_TEXT_NODE) return QStringLiteral("#text");
  if (m_node->type == XML_CDATA_SECTION_NODE) return QStringLiteral("#cdata-section");
  if (m_node->type == XML_COMMENT_NODE) return QStringLiteral("#comment");
  return QString::fromStdString(QualifiedName(m_node));
}

TNodeType TXMLNode::GetNodeType() const {
  switch (m_node->type) {
    case XML_ELEMENT_NODE:
      return TNodeType::ntElement;
    case XML_ATTRIBUTE_NODE:
      return TNodeType::ntAttribute;
    case XML_TEXT_NODE:
      return TNodeType::ntText;
    case XML_CDATA_SECTION_NODE:
      return TNodeType::ntCData;
    case XML_ENTITY_REF_NODE:
      return TNodeType::ntEntityRef;
    case XML_PI_NODE:
      return TNodeType::ntProcessingInstr;
    case XML_COMMENT_NODE:
      return TNodeType::ntComment;
    default:
      return TNodeType::ntReserved;
  }
}

std::optional<QString> TXMLNode::GetNodeValue() const {
  if (m_node->type == XML_ATTRIBUTE_NODE) return AttributeValue(reinterpret_cast<xmlAttr*>(m_node));
  if (m_node->type == XML_ELEMENT_NODE) {
    if (!GetIsTextElement()) return std::nullopt;
    QString v = FromXml(m_node->children->content);
    if (v.isEmpty()) return std::nullopt;
    return v;
  }
  return FromXml(m_node->content);
}

IXMLDocument TXMLNode::GetOwnerDocument() const { return m_doc->shared_from_this(); }

IXMLNode TXMLNode::GetParentNode() const {
  xmlNode* p = m_node->parent;
  if (!p || p->type != XML_ELEMENT_NODE) return nullptr;
  return Handle(m_doc->ObjectOf(p));
}

QString TXMLNode::GetPrefix() const {
  return (m_node->ns && m_node->ns->prefix) ? FromXml(m_node->ns->prefix) : QString();
}

QString TXMLNode::GetText() {
  if (m_node->type == XML_ATTRIBUTE_NODE) return AttributeValue(reinterpret_cast<xmlAttr*>(m_node));
  if (m_node->type != XML_ELEMENT_NODE) return FromXml(m_node->content);
  xmlNode* t = TextHolder(false);
  return t ? FromXml(t->content) : QString();
}

void TXMLNode::SetText(const QString& value) {
  CheckWritable();
  QByteArray v = value.toUtf8();
  if (m_node->type == XML_ATTRIBUTE_NODE) {
    // The value as it is, never read for entity references; a single text keeps its node.
    xmlNode* t = m_node->children;
    if (t && !t->next && t->type == XML_TEXT_NODE) {
      xmlNodeSetContent(t, X(v.constData()));
    } else {
      xmlNodeSetContent(m_node, nullptr);
      xmlAddChild(m_node, xmlNewDocText(m_doc->DOMDocument(), X(v.constData())));
    }
    m_doc->Changed();
    return;
  }
  if (m_node->type != XML_ELEMENT_NODE) {
    xmlNodeSetContent(m_node, X(v.constData()));
    return;
  }
  xmlNode* t = TextHolder(true);
  xmlNodeSetContent(t, X(v.constData()));  // a text node takes the value as it is, unescaped
}

void TXMLNode::SetNodeValue(const QString& value) { SetText(value); }

QByteArray TXMLNode::GetXML() const {
  xmlBuffer* buf = xmlBufferCreate();
  xmlNodeDump(buf, m_doc->DOMDocument(), m_node, 0, 0);
  QByteArray out(C(xmlBufferContent(buf)), xmlBufferLength(buf));
  xmlBufferFree(buf);
  if (m_node->type != XML_ELEMENT_NODE || !m_node->parent || m_node->parent->type != XML_ELEMENT_NODE) return out;
  // The element is taken out of its ancestors: it declares the namespaces it inherits from them.
  QByteArray decls;
  xmlNs** scope = xmlGetNsList(m_doc->DOMDocument(), m_node);
  for (xmlNs** ns = scope; ns && *ns; ++ns) {
    bool own = false;
    for (xmlNs* d = m_node->nsDef; d && !own; d = d->next)
      own = (d->prefix == nullptr && (*ns)->prefix == nullptr) ||
            (d->prefix && (*ns)->prefix && std::strcmp(C(d->prefix), C((*ns)->prefix)) == 0);
    if (own) continue;
    xmlChar* href = xmlEncodeSpecialChars(m_doc->DOMDocument(), (*ns)->href);
    decls += (*ns)->prefix ? QByteArray(" xmlns:") + C((*ns)->prefix) + "=\"" : QByteArray(" xmlns=\"");
    decls += C(href);
    decls += '"';
    xmlFree(href);
  }
  if (scope) xmlFree(scope);
  out.insert(1 + static_cast<qsizetype>(QualifiedName(m_node).size()), decls);
  return out;
}

void TXMLNode::SetAttribute(const QString& name, const QString& value) {
  CheckElement();
  QByteArray n = name.toUtf8();
  SetAttributeText(n.constData(), value);
}

void TXMLNode::SetChildValue(const QString& name, const QString& value) {
  CheckElement();
  QByteArray n = name.toUtf8();
  SetChildText(n.constData(), value);
}

IXMLNode TXMLNode::AddChild(const QString& tagName, int index) {
  return AddChild(tagName, QString::fromUtf8(ElementNamespace()), false, index);
}

IXMLNode TXMLNode::AddChild(const QString& tagName, const QString& namespaceURI, bool, int index) {
  CheckWritable();
  CheckElement();
  QByteArray t = tagName.toUtf8(), ns = namespaceURI.toUtf8();
  xmlNode* before = nullptr;
  if (index >= 0) {
    if (index > ChildCount(m_node)) throw EXMLDocError(QStringLiteral("Argument out of range"));
    before = ChildAt(m_node, index);
  }
  return Handle(m_doc->Wrap(CreateChildElement(t.constData(), ns.constData(), before), this));
}

IXMLNode TXMLNode::CloneNode(bool deep) const {
  xmlNode* copia = m_node->type == XML_ATTRIBUTE_NODE
                       ? reinterpret_cast<xmlNode*>(xmlCopyProp(nullptr, reinterpret_cast<xmlAttr*>(m_node)))
                       : xmlDocCopyNode(m_node, m_doc->DOMDocument(), deep ? 1 : 2);
  if (!copia) throw EXMLDocError(QStringLiteral("The node \"%1\" could not be copied").arg(GetNodeName()));
  SemObjetos(copia);
  // Kept with the document's detached nodes: it lives, and is freed, with the document.
  m_doc->Detach(copia);
  // Of the class the original's parent (or, for the root, the document) gives its tag.
  xmlNode* p = m_node->parent;
  return Handle(m_doc->Wrap(copia, p && p->type == XML_ELEMENT_NODE ? m_doc->ObjectOf(p) : nullptr));
}

void TXMLNode::DeclareNamespace(const QString& prefix, const QString& namespaceURI) {
  CheckWritable();
  CheckElement();
  if (namespaceURI.isEmpty()) throw EXMLDocError(QStringLiteral("A namespace declaration needs its URI"));
  QByteArray p = prefix.toUtf8(), u = namespaceURI.toUtf8();
  const xmlChar* pre = p.isEmpty() ? nullptr : X(p.constData());
  for (xmlNs* d = m_node->nsDef; d; d = d->next)
    if (xmlStrEqual(d->prefix, pre)) {
      if (xmlStrEqual(d->href, X(u.constData()))) return;
      throw EXMLDocError(QStringLiteral("The prefix \"%1\" is already declared on \"%2\" with another namespace")
                             .arg(prefix, GetNodeName()));
    }
  if (!xmlNewNs(m_node, X(u.constData()), pre))
    throw EXMLDocError(QStringLiteral("The prefix \"%1\" cannot be declared").arg(prefix));
  m_doc->Changed();
}

IXMLNode TXMLNode::FindNamespaceDecl(const QString& namespaceURI) const {
  QByteArray u = namespaceURI.toUtf8();
  for (xmlNode* n = m_node; n && n->type == XML_ELEMENT_NODE; n = n->parent)
    for (xmlNs* d = n->nsDef; d; d = d->next)
      if (xmlStrEqual(d->href, X(u.constData()))) return Handle(m_doc->ObjectOf(n));
  return nullptr;
}

QString TXMLNode::FindNamespaceURI(const QString& prefix) const {
  QByteArray p = prefix.toUtf8();
  xmlNs* ns = xmlSearchNs(m_doc->DOMDocument(), m_node, p.isEmpty() ? nullptr : X(p.constData()));
  return ns ? FromXml(ns->href) : QString();
}

QString TXMLNode::GetAttributeNS(const QString& name, const QString& namespaceURI) const {
  QByteArray n = name.toUtf8(), ns = namespaceURI.toUtf8();
  xmlChar* v = ns.isEmpty() ? xmlGetNoNsProp(m_node, X(n.constData()))
                            : xmlGetNsProp(m_node, X(n.constData()), X(ns.constData()));
  QString s = FromXml(v);
  xmlFree(v);
  return s;
}

bool TXMLNode::HasAttribute(const QString& name) const {
  QByteArray n = name.toUtf8();
  return FindAttribute(m_node, n.constData()) != nullptr;
}

bool TXMLNode::HasAttribute(const QString& name, const QString& namespaceURI) const {
  QByteArray n = name.toUtf8(), ns = namespaceURI.toUtf8();
  return xmlHasNsProp(m_node, X(n.constData()), ns.isEmpty() ? nullptr : X(ns.constData())) != nullptr;
}

IXMLNode TXMLNode::NextSibling() const {
  xmlNode* s = m_node->next;
  if (!s) return nullptr;
  return Handle(m_doc->ObjectOf(s));
}

void TXMLNode::Normalize() {
  CheckWritable();
  NormalizeChildren(m_node);
}

void TXMLNode::NormalizeChildren(xmlNode* node) {
  for (xmlNode* c = node->children; c;) {
    xmlNode* proximo = c->next;
    if (c->type == XML_TEXT_NODE) {
      // The texts that follow are added to this one and taken out (their node objects, if any,
      // stay valid on the detached nodes).
      while (proximo && proximo->type == XML_TEXT_NODE) {
        xmlNode* depois = proximo->next;
        if (proximo->content && *proximo->content) xmlNodeAddContent(c, proximo->content);
        m_doc->Detach(proximo);
        proximo = depois;
      }
      if (!c->content || !*c->content) m_doc->Detach(c);
    } else if (c->type == XML_ELEMENT_NODE) {
      NormalizeChildren(c);
    }
    c = proximo;
  }
  m_doc->Changed();
}

IXMLNode TXMLNode::PreviousSibling() const {
  xmlNode* s = m_node->prev;
  if (!s) return nullptr;
  return Handle(m_doc->ObjectOf(s));
}

void TXMLNode::SetAttributeNS(const QString& qualifiedName, const QString& namespaceURI, const QString& value) {
  CheckWritable();
  CheckElement();
  QByteArray q = qualifiedName.toUtf8(), ns = namespaceURI.toUtf8(), v = value.toUtf8();
  if (ns.isEmpty()) {
    xmlSetProp(m_node, X(q.constData()), X(v.constData()));
    return;
  }
  QByteArray prefix, local = q;
  if (int colon = q.indexOf(':'); colon >= 0) {
    prefix = q.left(colon);
    local = q.mid(colon + 1);
  }
  xmlNs* decl = xmlSearchNsByHref(m_doc->DOMDocument(), m_node, X(ns.constData()));
  if (!decl) decl = xmlNewNs(m_node, X(ns.constData()), prefix.isEmpty() ? X("ns") : X(prefix.constData()));
  xmlSetNsProp(m_node, decl, X(local.constData()), X(v.constData()));
}

// ---------------------------------------------------------------------------------------------
// Collection

const std::vector<TXMLNode*>& TXMLNodeCollection::Items() const {
  if (m_cacheGeneration == m_doc->Generation()) return m_cache;
  m_cache.clear();
  TXMLNode* owner = m_doc->ObjectOf(m_node);
  for (xmlNode* c = m_node->children; c; c = c->next) {
    if (!IsElement(c) || m_itemTag != C(c->name)) continue;
    TXMLNode* object = m_doc->Wrap(c, owner);
    if (!m_itemTest || m_itemTest(object)) m_cache.push_back(object);
  }
  m_cacheGeneration = m_doc->Generation();
  return m_cache;
}

int TXMLNodeCollection::GetCount() const { return static_cast<int>(Items().size()); }

bool TXMLNodeCollection::HoldsItem(const TXMLNode* node) const {
  const xmlNode* n = node ? node->DOMNode() : nullptr;
  return n && n->type == XML_ELEMENT_NODE && n->parent == m_node && !m_itemTag.empty() && m_itemTag == C(n->name) &&
         (!m_itemTest || m_itemTest(node));
}

TXMLNode* TXMLNodeCollection::ItemNode(int index) const {
  const auto& items = Items();
  if (index < 0 || index >= static_cast<int>(items.size())) ListIndexError(index);
  return items[static_cast<size_t>(index)];
}

IXMLNode TXMLNodeCollection::GetNode(int index) const { return Handle(ItemNode(index)); }

void TXMLNodeCollection::Clear() {
  CheckWritable();
  std::vector<TXMLNode*> items = Items();
  for (TXMLNode* n : items) m_doc->Detach(n->DOMNode());
}

void TXMLNodeCollection::Delete(int index) {
  CheckWritable();
  m_doc->Detach(ItemNode(index)->DOMNode());
}

int TXMLNodeCollection::Remove(const IXMLNode& node) {
  CheckWritable();
  const auto& items = Items();
  for (size_t i = 0; i < items.size(); ++i)
    if (node && items[i] == node.get()) {
      m_doc->Detach(items[i]->DOMNode());
      return static_cast<int>(i);
    }
  return -1;
}

TXMLNode* TXMLNodeCollection::AddItem(int index) {
  CheckWritable();
  if (m_itemTag.empty()) throw EXMLDocError(QStringLiteral("ItemTag property is not initialized"));
  xmlNode* before = nullptr;
  if (index != -1) {
    const int count = ChildCount(m_node);
    if (index < -1 || index > count) throw EXMLDocError(QStringLiteral("Argument out of range"));
    before = ChildAt(m_node, index);
  }
  TXMLNode* owner = m_doc->ObjectOf(m_node);
  xmlNode* child = owner->CreateChildElement(m_itemTag.c_str(), ElementNamespace(), before);
  return m_doc->Wrap(child, owner);
}

QString TXMLNodeCollection::ItemText(int index) const { return ItemNode(index)->GetText(); }

QString TXMLNodeCollection::ItemNodeValueText(int index) const {
  std::optional<QString> v = ItemNode(index)->GetNodeValue();
  if (!v) throw EXMLDocError(QStringLiteral("Could not convert variant of type (Null) into type (OleStr)"));
  return *v;
}

IXMLNode TXMLNodeCollection::AddTextItem(int index, const QString& value) {
  TXMLNode* item = AddItem(index);
  item->SetText(value);
  return Handle(item);
}

IXMLNode XMLFindPath(const IXMLNode& from, std::initializer_list<const char*> path) {
  IXMLNode node = from;
  for (const char* name : path) {
    if (!node) break;
    node = node->FindChild(name);
  }
  return node;
}
