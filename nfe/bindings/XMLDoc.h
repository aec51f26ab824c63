#pragma once
// The XML document layer under the document bindings (NF-e 4.00, 3.10, 2.00, CT-e 3.00, the DF-e
// distribution replies): a document, one node object per element reached, child classes
// registered by tag, lists attached to an element, typed casts. Built over libxml2.
//
// Handles. IXMLNode, IXMLDocument and every IXML<Name> of a binding are shared handles. Every
// handle, to a node or to a list, shares the ownership of the whole document: the document and
// all its node objects live while any handle to any of them is held. Node objects are made once
// per element and kept by the document; removing an element from the tree never frees its node
// object, so a handle kept to it stays valid: it reads the detached element, and a write to it
// fails (it would be lost).
//
// Interfaces. The interface IXML<Name> of a binding class TXML<Name> is its handle type
// (std::shared_ptr<TXML<Name>>); its operations are the class's public methods, declared in slot
// order (the reads of all properties, then the writes). A node object is of the class its parent
// registered for its tag; XMLCast<TXML<Name>> casts a handle and fails with "Interface not
// supported" when the node is of another class.
//
// Lookup and automatic creation. With doNodeAutoCreate on, reading an absent child element or
// attribute adds it empty and returns it (the documents of the bindings always have it on). With
// it off, that read fails with "Node \"%s\" not found". With doReadOnly on, reads never change the
// document: an absent element or attribute reads as empty text, an absent group reads as an empty
// group that is not part of the document, and every write fails. TXMLNodeList::FindNode looks a
// child up without ever creating it.
//
// Node operations. A node has the operations of the platform's XML node but four: TransformNode
// (both forms) needs an XSLT processor, which no document of the program is ever run through;
// Resync has nothing to do, as a node object is made on first reach from libxml2's own tree and
// the lists read that tree at every call, so they never fall out of step with it; and
// GetReadOnly/SetReadOnly, for reading only is a property of the whole document here (the option
// doReadOnly, set when the document is loaded), not of one node.
//
// Outside text. LoadXMLData parses without DTD loading, entity substitution or network access and
// refuses any document that carries a DOCTYPE, is larger than XMLMaxTextSize or has an element
// of more than XMLMaxAttributes attributes; libxml2's own size and depth limits stay on.

#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"

struct _xmlNode;
struct _xmlDoc;
struct _xmlNs;

// Every failure of the layer and of the bindings over it.
class EXMLDocError : public Exception {
 public:
  using Exception::Exception;
};

class TXMLNode;
class TXMLNodeCollection;
class TXMLNodeList;
class TXMLDocument;
using IXMLNode = std::shared_ptr<TXMLNode>;
using IXMLNodeCollection = std::shared_ptr<TXMLNodeCollection>;
using IXMLNodeList = std::shared_ptr<TXMLNodeList>;
using IXMLDocument = std::shared_ptr<TXMLDocument>;

// Makes the node object of an element (each binding class has one, its static Create).
using TXMLNodeFactory = TXMLNode* (*)();
// Tells whether a node object is of a list's item class.
using TXMLItemTest = bool (*)(const TXMLNode*);

enum TXMLDocOption : unsigned {
  doNodeAutoCreate = 1u << 0,
  doNodeAutoIndent = 1u << 1,
  doAttrNull = 1u << 2,
  doAutoPrefix = 1u << 3,
  doNamespaceDecl = 1u << 4,
  doAutoSave = 1u << 5,
  doReadOnly = 1u << 6,
};
using TXMLDocOptions = unsigned;

enum class TNodeType {
  ntReserved,
  ntElement,
  ntAttribute,
  ntText,
  ntCData,
  ntEntityRef,
  ntEntity,
  ntProcessingInstr,
  ntComment,
  ntDocument,
  ntDocType,
  ntDocFragment,
  ntNotation
};

// The largest outside text accepted (an authorised NF-e with its protocol stays far below it).
constexpr qsizetype XMLMaxTextSize = 16 * 1024 * 1024;
// The most attributes accepted on one element of outside text (namespace declarations included).
// No element of the NF-e, CT-e and event schemas has more than a handful; libxml2 checks the
// attributes of an element against each other, so a flood of them would hold the parse for
// minutes: such a text is refused before it is parsed.
constexpr int XMLMaxAttributes = 64;

// The options of every document that a binding makes or binds.
constexpr TXMLDocOptions XMLBindingOptions = doNodeAutoCreate | doAttrNull | doAutoPrefix | doNamespaceDecl;

class TXMLDocument : public std::enable_shared_from_this<TXMLDocument> {
 public:
  ~TXMLDocument();
  TXMLDocument(const TXMLDocument&) = delete;
  TXMLDocument& operator=(const TXMLDocument&) = delete;

  TXMLDocOptions GetOptions() const { return m_options; }
  void SetOptions(TXMLDocOptions options) { m_options = options; }
  bool GetActive() const { return m_doc != nullptr; }
  QString GetVersion() const;

  // The root element, or null when the document has none.
  IXMLNode GetDocumentElement();
  // Records that a root element named tag in namespace ns is of the class that factory makes,
  // drops the tree of node objects, adds the root when the document has none, and returns the
  // root element (of the recorded class only when its name and namespace match).
  IXMLNode GetDocBinding(const char* tag, TXMLNodeFactory factory, const char* ns);

  // The whole document as text (UTF-8, with the XML declaration).
  QByteArray SaveToXML() const;
  // The text that LoadXMLData parsed, byte for byte as received (empty for a document made by
  // NewXMLDocument). Whatever is read or written afterwards, this text stays as it came: a caller
  // that stores a received signed document stores this, never a serialisation of the tree.
  const QByteArray& GetLoadedXML() const { return m_loadedXml; }
  // The same, written whole or not at all.
  void SaveToFile(const QString& fileName) const;

  _xmlDoc* DOMDocument() const { return m_doc; }

  // Internal to the layer.
  TXMLNode* Wrap(_xmlNode* node, const TXMLNode* parent);
  TXMLNode* ObjectOf(_xmlNode* node);  // the node object of a node, made when absent
  void Adopt(TXMLNode* object);
  void Detach(_xmlNode* node);
  unsigned Generation() const { return m_generation; }
  void Changed() { ++m_generation; }
  [[noreturn]] void FailReadOnly() const;

 private:
  friend IXMLDocument NewXMLDocument(const QString& version);
  friend IXMLDocument LoadXMLData(const QByteArray& xml, bool readOnly);
  friend IXMLDocument LoadXMLDocument(const QString& fileName);
  explicit TXMLDocument(_xmlDoc* doc);
  void DropNodeObjects(_xmlNode* node);

  struct TRootBinding {
    std::string tag;
    std::string ns;
    TXMLNodeFactory factory;
  };
  _xmlDoc* m_doc = nullptr;
  QByteArray m_loadedXml;
  TXMLDocOptions m_options = XMLBindingOptions;
  std::vector<TRootBinding> m_rootBindings;
  std::vector<std::unique_ptr<TXMLNode>> m_objects;
  std::vector<_xmlNode*> m_detached;
  unsigned m_generation = 0;
};

// A new, empty, active document with the binding options; version "1.0" gives the declaration.
IXMLDocument NewXMLDocument(const QString& version = QStringLiteral("1.0"));
// Parses outside text (see the top of this file); fails with a clear EXMLDocError. A document
// loaded readOnly has doReadOnly among its options and is kept by libxml2 in its compact form
// (the short texts inside their nodes: fewer allocations to make and free), a tree that is
// never to be changed: its options are not to drop doReadOnly.
IXMLDocument LoadXMLData(const QByteArray& xml, bool readOnly = false);
IXMLDocument LoadXMLDocument(const QString& fileName);

// The child nodes of an element, in document order; or, made by GetAttributeNodes, its attribute
// nodes in document order (the namespace declarations are not among them: FindNamespaceDecl).
class TXMLNodeList {
 public:
  explicit TXMLNodeList(IXMLNode owner, bool attributes = false)
      : m_handle(std::move(owner)), m_owner(m_handle.get()), m_attributes(attributes) {}
  int GetCount() const;
  IXMLNode Get(int index) const;  // "List index out of bounds (%d)" outside 0..count-1
  IXMLNode operator[](int index) const { return Get(index); }
  // The first child element of that name in the owner's namespace (the attribute of that name);
  // null when there is none. Never creates anything.
  IXMLNode FindNode(const QString& name) const;
  IXMLNode FindNode(const QString& name, const QString& namespaceURI) const;
  int IndexOf(const IXMLNode& node) const;

 private:
  IXMLNode m_handle;
  TXMLNode* m_owner;
  bool m_attributes;
};

class TXMLNode {
 public:
  TXMLNode() = default;
  virtual ~TXMLNode() = default;
  TXMLNode(const TXMLNode&) = delete;
  TXMLNode& operator=(const TXMLNode&) = delete;

  static TXMLNode* Create() { return new TXMLNode; }

  // The layer's node operations (of IXMLNode). The node of an attribute (GetAttributeNodes) has
  // a name, a namespace, a value (GetText, GetNodeValue, SetText) and its text; the operations
  // of an element's content fail on it with "The node \"%s\" is not an element".
  QString GetAttribute(const QString& name);
  IXMLNodeList GetAttributeNodes();
  IXMLNodeList GetChildNodes();
  QString GetChildValue(const QString& name);
  // The list of which this element is an item: the item list of its parent's class, or the
  // parent itself when that is an element-is-collection; null for any other node.
  IXMLNodeCollection GetCollection() const;
  _xmlNode* GetDOMNode() const { return m_node; }
  bool GetHasChildNodes() const;
  bool GetIsTextElement() const;
  QString GetLocalName() const;
  QString GetNamespaceURI() const;
  QString GetNodeName() const;
  TNodeType GetNodeType() const;
  // An element's text, or no value when the element is no text element or its text is empty;
  // an attribute's or a text node's value.
  std::optional<QString> GetNodeValue() const;
  IXMLDocument GetOwnerDocument() const;
  IXMLNode GetParentNode() const;
  QString GetPrefix() const;
  QString GetText();
  // The element and its descendants as text, carrying the namespace declarations it needs.
  QByteArray GetXML() const;
  void SetAttribute(const QString& name, const QString& value);
  void SetChildValue(const QString& name, const QString& value);
  void SetNodeValue(const QString& value);
  void SetText(const QString& value);
  IXMLNode AddChild(const QString& tagName, int index = -1);
  IXMLNode AddChild(const QString& tagName, const QString& namespaceURI, bool generatePrefix = false, int index = -1);
  // A copy of the node, of its class, outside the tree: deep with all its descendants, else the
  // element with its attributes alone. It reads as the original did; being in no tree, it takes
  // no write.
  IXMLNode CloneNode(bool deep) const;
  // Declares the namespace on this element (an empty prefix: the default namespace). The same
  // declaration again does nothing; the prefix declared here with another URI fails.
  void DeclareNamespace(const QString& prefix, const QString& namespaceURI);
  QString FindNamespaceURI(const QString& prefix) const;
  // The element that declares that namespace URI: this one or the nearest ancestor; null when no
  // declaration in scope has it. A declaration is no attribute node here: its element stands
  // for it.
  IXMLNode FindNamespaceDecl(const QString& namespaceURI) const;
  QString GetAttributeNS(const QString& name, const QString& namespaceURI) const;
  bool HasAttribute(const QString& name) const;
  bool HasAttribute(const QString& name, const QString& namespaceURI) const;
  IXMLNode NextSibling() const;
  // Joins adjacent text nodes and drops empty ones, in the whole subtree.
  void Normalize();
  IXMLNode PreviousSibling() const;
  void SetAttributeNS(const QString& qualifiedName, const QString& namespaceURI, const QString& value);
  // The first child element of that name in this element's namespace (in any when the element has
  // none), as TXMLNodeList::FindNode finds it; null when there is none. Never creates anything.
  IXMLNode FindChild(const char* tag) const;
  // The same lookup on libxml2's own nodes, for a reader that only reads the element's text: no
  // node object is made for the element found.
  _xmlNode* ChildElement(const char* tag) const { return ChildElementOf(m_node, tag); }
  static _xmlNode* ChildElementOf(_xmlNode* parent, const char* tag);
  // GetAttribute on libxml2's node of an element.
  static QString AttributeOf(_xmlNode* element, const char* name);

  // Registration of the class of child elements of a tag; an empty namespace stands for this
  // element's own. Tag and namespace are static strings (the generated classes pass literals).
  void RegisterChildNode(const char* tag, TXMLNodeFactory factory, const char* ns = nullptr);

  _xmlNode* DOMNode() const { return m_node; }
  TXMLDocument* Document() const { return m_doc; }

  // Internal to the layer: set by the document before AfterConstruction.
  void Bind(TXMLDocument* doc, _xmlNode* node) {
    m_doc = doc;
    m_node = node;
  }
  virtual void AfterConstruction() {}
  const char* ElementNamespace() const;  // "" for none

  // A handle to this node (or to a node object of this document), sharing the document.
  template <class T>
  std::shared_ptr<T> Handle(T* object) const {
    return object ? std::shared_ptr<T>(m_doc->shared_from_this(), object) : nullptr;
  }
  IXMLNode Self() const { return Handle(const_cast<TXMLNode*>(this)); }

 protected:
  // What the generated accessors call.
  QString ChildText(const char* tag);
  void SetChildText(const char* tag, const QString& value);
  QString AttributeText(const char* tag);
  void SetAttributeText(const char* tag, const QString& value);
  TXMLNode* ChildNode(const char* tag);
  template <class T>
  std::shared_ptr<T> ChildGroup(const char* tag) {
    return Handle(Cast<T>(ChildNode(tag)));
  }
  template <class T>
  T* CreateCollection(const char* itemTag, TXMLItemTest itemTest);
  static bool IsBlank(const QString& value);

 public:
  template <class T>
  static T* Cast(TXMLNode* node) {
    if (!node) return nullptr;
    T* typed = dynamic_cast<T*>(node);
    if (!typed) throw EXMLDocError(QStringLiteral("Interface not supported"));
    return typed;
  }

 private:
  friend class TXMLNodeList;
  friend class TXMLNodeCollection;
  friend class TXMLDocument;
  struct TRegistration {
    const char* tag;  // static strings: the generated classes pass literals
    const char* ns;   // null: this element's own namespace
    TXMLNodeFactory factory;
  };
  const TRegistration* RegistrationFor(const char* name, const char* ns) const;
  _xmlNode* FindChildElement(const char* tag, const char* ns) const;
  _xmlNode* CreateChildElement(const char* tag, const char* ns, _xmlNode* before);
  _xmlNode* TextHolder(bool forWrite);
  TXMLNode* Phantom(const char* tag, const char* ns);
  void CheckWritable() const;
  void CheckElement() const;
  void NormalizeChildren(_xmlNode* node);

  TXMLDocument* m_doc = nullptr;
  _xmlNode* m_node = nullptr;
  std::vector<TRegistration> m_registrations;
  std::vector<std::pair<std::string, TXMLNode*>> m_phantoms;
  std::vector<TXMLNodeCollection*> m_collections;  // the item lists made on this element
};

// A list of repeated child elements. Either attached to its owner's element (a list class: its
// items stand among the owner's other children) or the node of an element whose own children
// are the items (an element-is-collection class).
class TXMLNodeCollection : public TXMLNode {
 public:
  int GetCount() const;
  IXMLNode GetNode(int index) const;
  void Clear();
  void Delete(int index);
  int Remove(const IXMLNode& node);

  void SetItemTag(const char* tag) { m_itemTag = tag; }
  void SetItemTest(TXMLItemTest test) { m_itemTest = test; }
  // Whether the node, a child element of this list's element, is one of its items.
  bool HoldsItem(const TXMLNode* node) const;

 protected:
  TXMLNode* ItemNode(int index) const;
  TXMLNode* AddItem(int index);
  QString ItemText(int index) const;           // the item's text; empty text for an empty item
  QString ItemNodeValueText(int index) const;  // fails on an empty item (no value)
  IXMLNode AddTextItem(int index, const QString& value);

 private:
  const std::vector<TXMLNode*>& Items() const;
  std::string m_itemTag;
  TXMLItemTest m_itemTest = nullptr;
  mutable std::vector<TXMLNode*> m_cache;
  mutable unsigned m_cacheGeneration = ~0u;
};

template <class T>
T* TXMLNode::CreateCollection(const char* itemTag, TXMLItemTest itemTest) {
  auto* list = new T;
  list->Bind(m_doc, m_node);
  list->SetItemTag(itemTag);
  list->SetItemTest(itemTest);
  m_doc->Adopt(list);
  m_collections.push_back(list);
  return list;
}

// Item tests for list classes.
template <class T>
bool XMLItemIs(const TXMLNode* node) {
  return dynamic_cast<const T*>(node) != nullptr;
}
inline bool XMLItemIsNode(const TXMLNode*) { return true; }

// The element that the path of child names reaches from the element, each step in its parent's
// namespace, or null when a step is absent. Never creates anything, whatever the document's
// options: the probe of a received document before it is stored.
IXMLNode XMLFindPath(const IXMLNode& from, std::initializer_list<const char*> path);

// The typed cast of a handle; fails with "Interface not supported".
template <class T>
std::shared_ptr<T> XMLCast(const IXMLNode& node) {
  if (!node) return nullptr;
  T* typed = TXMLNode::Cast<T>(node.get());
  return std::shared_ptr<T>(node, typed);
}
