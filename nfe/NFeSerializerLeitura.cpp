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

using namespace NFeLeitura;

namespace {

const QString ErroMontarNota = QStringLiteral("Erro ao montar Nota");

// ---- Locating the document -----------------------------------------------------------------

bool ElementoNFe(const IXMLNode& No, const char* Nome) {
  return No && No->GetNodeType() == TNodeType::ntElement && No->GetLocalName() == QLatin1String(Nome);
}

// The first element of that local name, the given one included, in document order.
IXMLNode Procura(const IXMLNode& No, const char* Nome) {
  if (!No || No->GetNodeType() != TNodeType::ntElement) return nullptr;
  if (No->GetLocalName() == QLatin1String(Nome)) return No;
  for (IXMLNode c = No->GetHasChildNodes() ? No->GetChildNodes()->Get(0) : nullptr; c; c = c->NextSibling())
    if (IXMLNode achado = Procura(c, Nome)) return achado;
  return nullptr;
}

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
bool EhEnvelope(const IXMLNode& No, const char* Versao) {
  return ElementoNFe(No, "nfeProc") && No->GetNamespaceURI() == QLatin1String(TargetNamespace) &&
         (!Versao || No->GetAttribute(QStringLiteral("versao")) == QLatin1String(Versao));
}

// Binds the parsed document read-only through the layout's binding: an nfeProc envelope (the
// root, or the first one inside another envelope such as XmlB2B) with its protocol; otherwise
// the first NFe, wrapped in an nfeProc of its own (so without protocol). Returns the nfeProc.
IXMLNode Vincula(const IXMLDocument& doc, const TLigacao& Ligacao, const char* VersaoEnvelope) {
  IXMLNode raiz = doc->GetDocumentElement();
  if (EhEnvelope(raiz, Ligacao.Versao)) {
    doc->SetOptions(OpcoesLeitura);
    return Ligacao.Documento(doc);
  }
  IXMLNode envelope = Procura(raiz, "nfeProc");
  if (EhEnvelope(envelope, Ligacao.Versao)) return Ligacao.Texto(envelope->GetXML());
  IXMLNode nfe = Procura(raiz, "NFe");
  if (!nfe) throw EXMLDocError(QStringLiteral("The document holds no NFe element"));
  const QByteArray envolto = QByteArrayLiteral("<nfeProc versao=\"") + VersaoEnvelope +
                             QByteArrayLiteral("\" xmlns=\"") + TargetNamespace + QByteArrayLiteral("\">") +
                             nfe->GetXML() + QByteArrayLiteral("</nfeProc>");
  return Ligacao.Texto(envolto);
}

// The first child element of that local name.
IXMLNode FilhoNFe(const IXMLNode& No, const char* Nome) {
  for (IXMLNode c = No && No->GetHasChildNodes() ? No->GetChildNodes()->Get(0) : nullptr; c; c = c->NextSibling())
    if (ElementoNFe(c, Nome)) return c;
  return nullptr;
}

// The layout of a parsed document: the versao attribute of the infNFe of the NFe the readers
// read (the envelope's, else the first NFe of the document); empty without one.
QString VersaoDoDocumento(const IXMLDocument& doc) {
  IXMLNode raiz = doc->GetDocumentElement();
  IXMLNode envelope = Procura(raiz, "nfeProc");
  IXMLNode nfe = envelope ? FilhoNFe(envelope, "NFe") : nullptr;
  if (!nfe) nfe = Procura(raiz, "NFe");
  IXMLNode inf = FilhoNFe(nfe, "infNFe");
  return inf ? inf->GetAttribute(QStringLiteral("versao")) : QString();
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
// The B2B wrapper is renamed so that its name is not taken for the nfeProc inside it. One pass
// over the text finds whether there is anything to clean; a text without either (the usual
// document) is taken as it is. The renaming looks for the name in any case of its ASCII letters.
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

QByteArray Preparado(const QString& Xml) {
  const char16_t* t = reinterpret_cast<const char16_t*>(Xml.constData());
  const qsizetype n = Xml.size();
  bool quebras = false, b2b = false;
  for (qsizetype i = 0; i < n && !(quebras && b2b); ++i) {
    if (t[i] == u'\r' && QuebraComRecuo(t, i, n)) quebras = true;
    if ((t[i] == u'n' || t[i] == u'N') && NomeB2B(t, i, n)) b2b = true;
  }
  if (!quebras && !b2b) return Xml.toUtf8();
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
  if (copiado == 0) return Texto.toUtf8();
  Saida.append(QStringView(s + copiado, m - copiado));
  return Saida.toUtf8();
}

// The whole reading of one layout: the envelope and its protocol, the key, then the groups.
void Le(TNotaFiscalEletronica& Nota, const IXMLDocument& Documento, TLeiaute Leiaute) {
  if (!Documento) throw EXMLDocError(QStringLiteral("The text is not a well-formed XML document"));
  const TLigacao& ligacao = Leiaute == lt400 ? Ligacao400 : Leiaute == lt310 ? Ligacao310 : Ligacao200;
  const char* versao = Leiaute == lt400 ? "4.00" : Leiaute == lt310 ? "3.10" : "2.00";
  TLeitura L{Nota, Leiaute, Vincula(Documento, ligacao, versao), nullptr};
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
      documento = LoadXMLData(Preparado(Xml));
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
