// The NF-e XML reader: the reading entry of the serializer, which picks the reader by the layout
// of the document's NFe element, and the readers of layouts 4.00, 3.10 and 2.00 with their group
// readers. The layouts share one routine per rule; where a layout reads otherwise (an element it
// names apart, a group it lacks, a code table of its own) the routine is told the layout.
//
// The text is parsed with the binding layer's safe parse of outside text (no DTD, no entities,
// no network) and bound read-only through the layout's binding: looking an element up never adds
// it, and an absent element, attribute or group reads as the empty text. Numbers and dates are
// converted with a format set of the reader's own ("." as decimal separator, year-month-day
// dates), so a reading never touches the process-wide format settings nor disturbs other threads
// that use them.
//
// Sources: this one (the reading entry: locating the document, the layout's binding and the order
// of the groups), NFeSerializerLeituraIdentificacao.cpp, ...Impostos.cpp, ...Itens.cpp, ...Totais.cpp
// and ...InfAdic.cpp (the group readers); what they share in NFeSerializerLeituraInterno.h.

#include <QLoggingCategory>

#include "nfe/NFeSerializerLeituraInterno.h"

Q_LOGGING_CATEGORY(lcLeituraNFe, "quarn.nfe.leitura")

using namespace procNFe_v400;

namespace NFeLeitura {

namespace {

// The element children of one group (those the lookup may return: of the group's namespace, or
// any when the group has none), in document order, with a mark of the names present.
struct TFilhos {
  static constexpr int Max = 64;  // a group with more is looked into child by child
  struct TFilho {
    const char* Nome;
    TNo No;
    bool Primeiro;  // the first child of its name
  };
  TNo Pai = nullptr;
  unsigned Leitura = 0;
  bool Excede = false;
  int N = 0;
  int Dica = 0;  // where the next field is looked for first: after the last one found
  quint64 Marcas = 0;
  TFilho F[Max]{};
};

constexpr int Grupos = 8;

struct TTabelas {
  bool Ativo = false;
  unsigned Leitura = 0;
  int Proxima = 0, Ultima = 0;
  TFilhos G[Grupos]{};
};

constinit thread_local TTabelas Tabelas;

inline int Marca(unsigned char Primeira, unsigned char Ultima, size_t Tamanho) {
  return int((Primeira + 3u * Ultima + 7u * unsigned(Tamanho)) & 63u);
}

const char* Espaco(const xmlNode* n) {
  return (n->ns && n->ns->href) ? reinterpret_cast<const char*>(n->ns->href) : "";
}

void Monta(TFilhos& t, TNo Pai, unsigned Leitura) {
  t.Pai = Pai;
  t.Leitura = Leitura;
  t.Excede = false;
  t.N = 0;
  t.Dica = 0;
  t.Marcas = 0;
  const char* ns = Espaco(Pai);
  const bool qualquer = !*ns;
  for (TNo c = Pai->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (!qualquer && c->ns != Pai->ns && strcasecmp(Espaco(c), ns) != 0) continue;
    if (t.N == TFilhos::Max) {
      t.Excede = true;
      return;
    }
    const char* nome = reinterpret_cast<const char*>(c->name);
    const size_t tam = std::strlen(nome);
    const quint64 marca = tam ? quint64(1) << Marca(nome[0], nome[tam - 1], tam) : 0;
    bool primeiro = true;
    if (t.Marcas & marca)
      for (int k = 0; k < t.N && primeiro; ++k) primeiro = std::strcmp(t.F[k].Nome, nome) != 0;
    t.F[t.N++] = {nome, c, primeiro};
    t.Marcas |= marca;
  }
}

TFilhos& TabelaDe(TTabelas& ts, TNo Pai) {
  TFilhos& u = ts.G[ts.Ultima];
  if (u.Pai == Pai && u.Leitura == ts.Leitura) return u;
  for (int i = 0; i < Grupos; ++i)
    if (ts.G[i].Pai == Pai && ts.G[i].Leitura == ts.Leitura) {
      ts.Ultima = i;
      return ts.G[i];
    }
  const int i = ts.Proxima;
  ts.Proxima = (i + 1) % Grupos;
  ts.Ultima = i;
  Monta(ts.G[i], Pai, ts.Leitura);
  return ts.G[i];
}

}  // namespace

TNo Filho(TNo Pai, const char* Tag) {
  TTabelas& ts = Tabelas;
  if (!Pai || !ts.Ativo) return TXMLNode::ChildElementOf(Pai, Tag);
  // A prefixed name is the binding's own business.
  size_t tam = 0;
  for (; Tag[tam]; ++tam)
    if (Tag[tam] == ':') return TXMLNode::ChildElementOf(Pai, Tag);
  TFilhos& t = TabelaDe(ts, Pai);
  if (t.Excede) return TXMLNode::ChildElementOf(Pai, Tag);
  if (!tam || !(t.Marcas & (quint64(1) << Marca(Tag[0], Tag[tam - 1], tam)))) return nullptr;
  // From the hint on, then from the start: a name found after the hint that is not the first of
  // its name has its first one before the hint.
  for (int k = t.Dica; k < t.N; ++k)
    if (t.F[k].Nome[0] == Tag[0] && std::strcmp(t.F[k].Nome, Tag) == 0) {
      if (!t.F[k].Primeiro) break;
      t.Dica = k + 1;
      return t.F[k].No;
    }
  for (int k = 0; k < t.N; ++k)
    if (t.F[k].Nome[0] == Tag[0] && std::strcmp(t.F[k].Nome, Tag) == 0) {
      t.Dica = k + 1;
      return t.F[k].No;
    }
  return nullptr;
}

TEscopoLeitura::TEscopoLeitura() : FAnterior(Tabelas.Ativo) {
  Tabelas.Ativo = true;
  ++Tabelas.Leitura;
}

TEscopoLeitura::~TEscopoLeitura() {
  Tabelas.Ativo = FAnterior;
  // A document read in an outer span may have changed meanwhile: its tables are made anew.
  ++Tabelas.Leitura;
}

}  // namespace NFeLeitura

using namespace NFeLeitura;

namespace {

const QString ErroMontarNota = QStringLiteral("Erro ao montar Nota");

// ---- Locating the document -----------------------------------------------------------------

// The document is located on libxml2's own nodes: the probe makes no node object, so binding
// the document afterwards has no tree of node objects to drop.
bool ElementoNFe(TNo No, const char* Nome) {
  return No && No->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(No->name), Nome) == 0;
}

// The first element of that local name, the given one included, in document order.
TNo Procura(TNo No, const char* Nome) {
  if (!No || No->type != XML_ELEMENT_NODE) return nullptr;
  if (std::strcmp(reinterpret_cast<const char*>(No->name), Nome) == 0) return No;
  for (TNo c = No->children; c; c = c->next)
    if (TNo achado = Procura(c, Nome)) return achado;
  return nullptr;
}

TNo Raiz(const IXMLDocument& doc) { return xmlDocGetRootElement(doc->DOMDocument()); }

// The element and its descendants as text, with the namespaces it inherits.
QByteArray TextoDe(const IXMLDocument& doc, TNo No) { return doc->ObjectOf(No)->GetXML(); }

constexpr TXMLDocOptions OpcoesLeitura = XMLBindingOptions | doReadOnly;

// How a layout's binding binds an nfeProc: a parsed document, or a text.
struct TLigacao {
  const char* Versao;  // the envelope version the layout takes; null: any
  IXMLNode (*Documento)(const IXMLDocument&);
  IXMLNode (*Texto)(const QByteArray&);
};

const TLigacao Ligacao400{"4.00", [](const IXMLDocument& d) -> IXMLNode { return GetnfeProc(d); },
                          [](const QByteArray& t) -> IXMLNode { return GetnfeProcData(t, OpcoesLeitura); }};
const TLigacao Ligacao310{
    nullptr, [](const IXMLDocument& d) -> IXMLNode { return procNFe_v310::GetnfeProc(d); },
    [](const QByteArray& t) -> IXMLNode { return procNFe_v310::GetnfeProcData(t, OpcoesLeitura); }};
const TLigacao Ligacao200{
    nullptr, [](const IXMLDocument& d) -> IXMLNode { return procNFe_v200::GetnfeProc(d); },
    [](const QByteArray& t) -> IXMLNode { return procNFe_v200::GetnfeProcData(t, OpcoesLeitura); }};

// An envelope of the published namespace (of the layout's version when it asks for one), whatever
// the order or quoting of its attributes.
bool EhEnvelope(TNo No, const char* Versao) {
  return ElementoNFe(No, "nfeProc") && No->ns && No->ns->href &&
         std::strcmp(reinterpret_cast<const char*>(No->ns->href), TargetNamespace) == 0 &&
         (!Versao || TXMLNode::AttributeOf(No, "versao") == QLatin1String(Versao));
}

// Binds the parsed document (the element chosen from the text) read-only through the layout's
// binding: an nfeProc envelope with its protocol; otherwise the first NFe, wrapped in an nfeProc
// of its own (so without protocol). Returns the nfeProc.
IXMLNode Vincula(const IXMLDocument& doc, const TLigacao& Ligacao, const char* VersaoEnvelope) {
  TNo raiz = Raiz(doc);
  if (EhEnvelope(raiz, Ligacao.Versao)) {
    doc->SetOptions(OpcoesLeitura);
    return Ligacao.Documento(doc);
  }
  TNo nfe = Procura(raiz, "NFe");
  if (!nfe) throw EXMLDocError(QStringLiteral("The document holds no NFe element"));
  const QByteArray envolto = QByteArrayLiteral("<nfeProc versao=\"") + VersaoEnvelope +
                             QByteArrayLiteral("\" xmlns=\"") + TargetNamespace + QByteArrayLiteral("\">") +
                             TextoDe(doc, nfe) + QByteArrayLiteral("</nfeProc>");
  return Ligacao.Texto(envolto);
}

// The first child element of that local name.
TNo FilhoNFe(TNo No, const char* Nome) {
  for (TNo c = No ? No->children : nullptr; c; c = c->next)
    if (ElementoNFe(c, Nome)) return c;
  return nullptr;
}

// The layout of a parsed document: the versao attribute of the infNFe of the NFe the readers
// read (the envelope's, else the first NFe of the document); empty without one.
QString VersaoDoDocumento(const IXMLDocument& doc) {
  TNo raiz = Raiz(doc);
  TNo envelope = Procura(raiz, "nfeProc");
  TNo nfe = envelope ? FilhoNFe(envelope, "NFe") : nullptr;
  if (!nfe) nfe = Procura(raiz, "NFe");
  TNo inf = FilhoNFe(nfe, "infNFe");
  return inf ? TXMLNode::AttributeOf(inf, "versao") : QString();
}

// A text that does not parse is read by nobody; the note's version is then the one named by the
// start tag of the infNFe inside its first whole NFe element, if any.
QString VersaoDoTextoMalformado(const QString& Xml) {
  static const QRegularExpression inicio(QStringLiteral("<(?:[A-Za-z_][\\w.-]*:)?infNFe[\\s/>][^>]*"));
  static const QRegularExpression versao(QStringLiteral("\\sversao\\s*=\\s*[\"']([^\"']*)[\"']"));
  const QRegularExpressionMatch tag = inicio.match(ExtraiTagXML(Xml, QStringLiteral("NFe"), true));
  if (!tag.hasMatch()) return QString();
  const QRegularExpressionMatch v = versao.match(tag.captured(0));
  return v.hasMatch() ? v.captured(1) : QString();
}

// Only the line breaks with the blank of indentation after them go: blanks inside values stay.
// The B2B wrapper is renamed so that its name is not taken for the nfeProc inside it. The
// renaming looks for the name in any case of its ASCII letters.
bool QuebraComRecuo(const char16_t* t, qsizetype i, qsizetype n) {
  return i + 2 < n && t[i] == u'\r' && t[i + 1] == u'\n' && t[i + 2] == u' ';
}

bool NomeB2B(const char16_t* t, qsizetype i, qsizetype n) {
  static const char nome[] = "nfeprocb2b";
  if (i + 10 > n) return false;
  for (int k = 0; k < 10; ++k) {
    char16_t c = t[i + k];
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    if (c != char16_t(nome[k])) return false;
  }
  return true;
}

// The text cleaned: the text itself (no copy) when it holds neither sequence, the usual document.
QString Limpo(const QString& Xml) {
  const char16_t* t = reinterpret_cast<const char16_t*>(Xml.constData());
  const qsizetype n = Xml.size();
  bool quebras = false, b2b = false;
  for (qsizetype i = 0; i < n && !(quebras && b2b); ++i) {
    if (t[i] == u'\r' && QuebraComRecuo(t, i, n)) quebras = true;
    if ((t[i] == u'n' || t[i] == u'N') && NomeB2B(t, i, n)) b2b = true;
  }
  if (!quebras && !b2b) return Xml;
  QString Texto = Xml;
  if (quebras) {
    // Left to right, a removed sequence never rescanned.
    Texto.detach();
    char16_t* d = reinterpret_cast<char16_t*>(Texto.data());
    qsizetype o = 0;
    for (qsizetype i = 0; i < n;) {
      if (QuebraComRecuo(d, i, n)) {
        i += 3;
      } else {
        d[o++] = d[i++];
      }
    }
    Texto.truncate(o);
  }
  // Removing the breaks may join the name: it is looked for in the text without them.
  QString Saida;
  const char16_t* s = reinterpret_cast<const char16_t*>(Texto.constData());
  const qsizetype m = Texto.size();
  qsizetype copiado = 0;
  for (qsizetype i = 0; i + 10 <= m;) {
    if ((s[i] == u'n' || s[i] == u'N') && NomeB2B(s, i, m)) {
      Saida.append(QStringView(s + copiado, i - copiado)).append(u"XmlB2B");
      i += 10;
      copiado = i;
    } else {
      ++i;
    }
  }
  if (copiado == 0) return Texto;
  Saida.append(QStringView(s + copiado, m - copiado));
  return Saida;
}

// Whether the text holds the start tag of an nfeProc ("<nfeProc" and then ">", "/" or a blank).
bool TemEnvelope(const QString& Texto) {
  static const QLatin1StringView abertura("<nfeProc");
  for (qsizetype p = Texto.indexOf(abertura); p >= 0; p = Texto.indexOf(abertura, p + 1)) {
    const qsizetype depois = p + abertura.size();
    if (depois < Texto.size() && (Texto[depois] == u'>' || Texto[depois] == u'/' || Texto[depois].isSpace()))
      return true;
  }
  return false;
}

// The text that is parsed, as UTF-8: of the cleaned text only the chosen element, the whole first
// nfeProc when the text has one, else the whole first NFe. Nothing outside it is read: neither the
// XML declaration (whose encoding would name the bytes of a text that is already decoded) nor
// a wrapper, a line of text or a second document after it. An nfeProc without its end gives the
// empty text, which does not parse.
QByteArray Preparado(const QString& Xml) {
  const QString Texto = Limpo(Xml);
  const bool envelope = TemEnvelope(Texto);
  return ExtraiTagXML(Texto, envelope ? QStringLiteral("nfeProc") : QStringLiteral("NFe"), true).toUtf8();
}

// The whole reading of one layout: the envelope and its protocol, the key, then the groups.
void Le(TNotaFiscalEletronica& Nota, const IXMLDocument& Documento, TLeiaute Leiaute) {
  if (!Documento) throw EXMLDocError(QStringLiteral("The text is not a well-formed XML document"));
  const TLigacao& ligacao = Leiaute == lt400 ? Ligacao400 : Leiaute == lt310 ? Ligacao310 : Ligacao200;
  const char* versao = Leiaute == lt400 ? "4.00" : Leiaute == lt310 ? "3.10" : "2.00";
  TLeitura L{Nota, Leiaute, Vincula(Documento, ligacao, versao), nullptr};
  const TEscopoLeitura escopo;
  L.Inf = Sub(L.Proc, {"NFe", "infNFe"});
  if (!L.Inf) throw EXMLDocError(QStringLiteral("The NFe element holds no infNFe"));
  LeProtNFe(L);
  Nota.SetChaveDeAcesso(Atributo(L.Inf, "Id").mid(3, 44));
  LeIde(L);
  LeEmit(L);
  LeDest(L);
  LeDet(L);
  LeTotal(L);
  if (L.Atual()) LeTotaisReforma(L);
  LeTransp(L);
  LeCobr(L);
  LeInfAdic(L);
  if (L.Atual()) {
    LeCompra(L);
    LeRetiradaEntrega(L);
  }
}

}  // namespace

bool TNFeSerializer::XMLToNota(const QString& Xml, TNotaFiscalEletronica*& Nota, QString& Erro) {
  FNota = Nota;
  FErroXML.clear();
  if (!Nota) {
    FErroXML = QStringLiteral("Nenhuma nota informada para a leitura do XML.");
    Erro = FErroXML;
    return true;
  }
  try {
    // The text is parsed once; the layout is the versao of its infNFe (none: layout 2.00).
    IXMLDocument documento;
    QString Versao;
    try {
      documento = LoadXMLData(Preparado(Xml), true);
      Versao = VersaoDoDocumento(documento);
    } catch (const EXMLDocError& e) {
      qCInfo(lcLeituraNFe) << "NF-e text not parsed:" << e.what();
      documento.reset();
      Versao = VersaoDoTextoMalformado(Xml);
    }
    if (Versao == u"3.10")
      LeXmlV310(documento);
    else if (Versao == u"4.00")
      LeXmlV400(documento);
    else
      LeXmlV200(documento);
    if (Versao == u"1.10") FNota->Versao = tv110;
  } catch (...) {
    // Nothing of a reading leaves it: whatever went wrong is its error text.
    if (FErroXML.isEmpty()) FErroXML = ErroMontarNota;
  }
  // A key is only made up from the document's data when the reading succeeded and the document
  // gave none; a key that cannot be made stays empty.
  if (FErroXML.isEmpty()) {
    try {
      FNota->GeraChave();
    } catch (const std::exception& e) {
      qCInfo(lcLeituraNFe) << "No access key for the note read:" << e.what();
    }
  }
  Erro = FErroXML;
  return !Erro.isEmpty();
}

// Each layout reader sets the note's version first (it survives a failed reading) and turns any
// failure into the one error text.
void TNFeSerializer::LeXmlV400(const std::shared_ptr<TXMLDocument>& Documento) {
  FNota->Versao = tv400;
  try {
    Le(*FNota, Documento, lt400);
  } catch (const std::exception& e) {
    qCInfo(lcLeituraNFe) << "NF-e 4.00 reading failed:" << e.what();
    FErroXML = ErroMontarNota;
  }
}

void TNFeSerializer::LeXmlV310(const std::shared_ptr<TXMLDocument>& Documento) {
  FNota->Versao = tv310;
  try {
    Le(*FNota, Documento, lt310);
  } catch (const std::exception& e) {
    qCInfo(lcLeituraNFe) << "NF-e 3.10 reading failed:" << e.what();
    FErroXML = ErroMontarNota;
  }
}

// Layout 2.00 also takes what no other reader claims (1.10 and unknown versions).
void TNFeSerializer::LeXmlV200(const std::shared_ptr<TXMLDocument>& Documento) {
  FNota->Versao = tv200;
  try {
    Le(*FNota, Documento, lt200);
  } catch (const std::exception& e) {
    qCInfo(lcLeituraNFe) << "NF-e 2.00 reading failed:" << e.what();
    FErroXML = ErroMontarNota;
  }
}
