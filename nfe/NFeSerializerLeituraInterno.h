#pragma once
// What the sources of the NF-e XML reader share: their includes, the conversions, the code tables,
// the generic node and the reading state, and the group readers one source calls in another.
// Private to nfe/NFeSerializerLeitura*.cpp, which each also open the 4.00 binding's namespace.

#include <libxml/tree.h>

#include <QLoggingCategory>
#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <cstring>

#include "nfe/NFeSerializer.h"
#include "nfe/NFeSerializerGrupos.h"
#include "nfe/bindings/procNFe_v200/procNFe_v200.h"
#include "nfe/bindings/procNFe_v310/procNFe_v310.h"
#include "nfe/bindings/procNFe_v400/procNFe_v400.h"
#include "util/QelTexto.h"
#include "util/QelUtils.h"

namespace NFeLeitura {

using namespace procNFe_v400;

// ---- Conversions (none of them raises) ----------------------------------------------------

inline const TFormatSettings& FormatoLeitura() {
  static const TFormatSettings fs = [] {
    TFormatSettings f;
    f.DecimalSeparator = u'.';
    f.ThousandSeparator = u',';
    f.DateSeparator = u'-';
    f.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
    return f;
  }();
  return fs;
}

// A decimal number with "." as separator (blanks around it allowed); 0 when empty or malformed.
inline double Numero(const QString& Texto) {
  double v = 0;
  return TryStrToFloat(Texto, v, FormatoLeitura()) ? v : 0;
}

// Up to nine ASCII digits and nothing else (the usual whole number of a document): true with
// their value.
template <class C>
inline bool SoDigitos(const C* Texto, qsizetype Tamanho, int& Valor) {
  if (Tamanho <= 0 || Tamanho > 9) return false;
  int v = 0;
  for (qsizetype i = 0; i < Tamanho; ++i) {
    const unsigned c = unsigned(Texto[i]);
    if (c < '0' || c > '9') return false;
    v = v * 10 + int(c - '0');
  }
  Valor = v;
  return true;
}

// A decimal whole number; Padrao when empty or malformed.
inline int Inteiro(const QString& Texto, int Padrao = 0) {
  int v = 0;
  if (SoDigitos(reinterpret_cast<const char16_t*>(Texto.constData()), Texto.size(), v)) return v;
  return TryStrToInt(Texto, v) ? v : Padrao;
}

// Leading and trailing characters of codes 0 to 32 removed.
inline QString Aparado(const QString& Texto) {
  qsizetype i = 0, f = Texto.size();
  while (i < f && Texto.at(i).unicode() <= 32) ++i;
  while (f > i && Texto.at(f - 1).unicode() <= 32) --f;
  return Texto.mid(i, f - i);
}

inline bool Presente(const QString& Codigo) { return !Aparado(Codigo).isEmpty(); }

// Digits only, from Inicio, at least Min and at most Max of them; the value, or -1.
inline int Digitos(const QString& Texto, qsizetype& Pos, int Min, int Max) {
  int valor = 0, n = 0;
  while (Pos < Texto.size() && n < Max && Texto.at(Pos).unicode() >= '0' && Texto.at(Pos).unicode() <= '9') {
    valor = valor * 10 + (Texto.at(Pos).unicode() - '0');
    ++Pos;
    ++n;
  }
  return n >= Min ? valor : -1;
}

inline bool Separador(const QString& Texto, qsizetype& Pos, QChar c) {
  if (Pos < Texto.size() && Texto.at(Pos) == c) {
    ++Pos;
    return true;
  }
  return false;
}

// Year-month-day from Pos; false when the text does not hold a valid date there.
inline bool LeAnoMesDia(const QString& Texto, qsizetype& Pos, TDateTime& Data) {
  const int a = Digitos(Texto, Pos, 1, 4);
  if (a < 0 || !Separador(Texto, Pos, u'-')) return false;
  const int m = Digitos(Texto, Pos, 1, 2);
  if (m < 0 || !Separador(Texto, Pos, u'-')) return false;
  const int d = Digitos(Texto, Pos, 1, 2);
  if (d < 0) return false;
  return TryEncodeDate(a, m, d, Data);
}

// A date: year, month and day separated by "-" and nothing after the day; 0 otherwise.
inline TDateTime Data(const QString& Texto) {
  const QString t = Texto.trimmed();
  qsizetype p = 0;
  TDateTime d = 0;
  if (!LeAnoMesDia(t, p, d) || p != t.size()) return 0;
  return d;
}

// A date-time: the date, then (after "T" or a blank) hours:minutes[:seconds]; anything after
// the seconds (the UTC offset, a fraction) is ignored. 0 when empty or malformed.
inline TDateTime DataHora(const QString& Texto) {
  const QString t = Texto.trimmed();
  qsizetype p = 0;
  TDateTime d = 0;
  if (!LeAnoMesDia(t, p, d)) return 0;
  if (p == t.size()) return d;
  if (t.at(p) != u'T' && t.at(p) != u' ') return 0;
  ++p;
  const int h = Digitos(t, p, 1, 2);
  if (h < 0 || !Separador(t, p, u':')) return 0;
  const int n = Digitos(t, p, 1, 2);
  if (n < 0) return 0;
  int s = 0;
  if (Separador(t, p, u':')) {
    s = Digitos(t, p, 1, 2);
    if (s < 0) return 0;
  }
  TDateTime hora = 0;
  if (!TryEncodeTime(h, n, s, 0, hora)) return 0;
  return d + hora;
}

// The protocol's dhRecbto: day, month and year and the clock time taken from their places in
// "yyyy-mm-ddThh:nn:ss..." (the offset dropped). Zero when they do not make a valid moment: an
// absent or broken receipt time never stands for an authorisation.
inline TDateTime DataHoraRecebimento(const QString& Texto) {
  if (Texto.size() < 19) return 0;
  bool ok[6] = {};
  const int a = Texto.mid(0, 4).toInt(&ok[0]);
  const int m = Texto.mid(5, 2).toInt(&ok[1]);
  const int d = Texto.mid(8, 2).toInt(&ok[2]);
  const int h = Texto.mid(11, 2).toInt(&ok[3]);
  const int n = Texto.mid(14, 2).toInt(&ok[4]);
  const int s = Texto.mid(17, 2).toInt(&ok[5]);
  for (bool b : ok)
    if (!b) return 0;
  if (Texto.at(4) != u'-' || Texto.at(7) != u'-' || Texto.at(13) != u':' || Texto.at(16) != u':') return 0;
  TDateTime data = 0, hora = 0;
  if (!TryEncodeDate(a, m, d, data) || !TryEncodeTime(h, n, s, 0, hora)) return 0;
  return data + hora;
}

// ---- Code tables --------------------------------------------------------------------------

inline TModDetBaseCalculoICMS ModBC(const QString& c) {
  if (c == u"0") return miMargemValorAgregado;
  if (c == u"1") return miPauta;
  if (c == u"2") return miPrecoTabelado;
  return miValorOperacao;
}

// The first Codigos codes of the ST base mode ("0" to "6" from layout 4.00 on, "0" to "5" before);
// any other text gives Outro.
inline TModDetBaseCalculoICMSST ModBCST(const QString& c, TModDetBaseCalculoICMSST Outro, int Codigos) {
  static const char* const codigos[] = {"0", "1", "2", "3", "4", "5", "6"};
  for (int i = 0; i < Codigos && i < 7; ++i)
    if (c == QLatin1String(codigos[i])) return static_cast<TModDetBaseCalculoICMSST>(i);
  return Outro;
}

// ---- The generic node ----------------------------------------------------------------------
//
// The group readers reach the document by element name over the generic node of the bindings, so
// that one routine reads a rule for every layout that shares it (the 3.10 binding spells its
// accessors apart from the 2.00 and 4.00 ones). Nothing here creates an element.

using NFeGrupos::lt200;
using NFeGrupos::lt310;
using NFeGrupos::lt400;
using NFeGrupos::TLeiaute;

// The group readers walk libxml2's own nodes: an element only read gets no node object of the
// binding. A node object is made only where a typed accessor of the 4.00 binding reads a group.
using TNo = xmlNode*;

inline TNo No(const IXMLNode& n) { return n ? n->DOMNode() : nullptr; }

// The child element of that name, or null (also for a null parent): the binding's lookup (the
// first child element of that name in the parent's namespace). Within a reading (see
// TEscopoLeitura) the child elements of the groups last looked into are kept in a table each,
// made in one pass over the group, so a group's fields are found without walking its children
// again.
TNo Filho(TNo Pai, const char* Tag);
inline TNo Sub(TNo Pai, const char* Tag) { return Filho(Pai, Tag); }
inline TNo Sub(TNo Pai, std::initializer_list<const char*> Caminho) {
  for (const char* tag : Caminho)
    if (!(Pai = Filho(Pai, tag))) break;
  return Pai;
}

// The span of one reading on its thread: the tables of Filho hold only elements of the document
// being read (read-only while it is read) and last no longer than the reading. Outside of it,
// Filho is the binding's lookup itself.
class TEscopoLeitura {
 public:
  TEscopoLeitura();
  ~TEscopoLeitura();
  TEscopoLeitura(const TEscopoLeitura&) = delete;
  TEscopoLeitura& operator=(const TEscopoLeitura&) = delete;

 private:
  bool FAnterior;
};
inline TNo Sub(const IXMLNode& Pai, const char* Tag) { return Sub(No(Pai), Tag); }
inline TNo Sub(const IXMLNode& Pai, std::initializer_list<const char*> Caminho) { return Sub(No(Pai), Caminho); }

// An attribute of an element, the empty text when it or the element is absent.
inline QString Atributo(TNo No, const char* Nome) { return No ? TXMLNode::AttributeOf(No, Nome) : QString(); }

// The text of an element: its text and CDATA parts joined (a CDATA section is literal text, so
// brackets inside it stay brackets); the empty text for a null element. An element holding
// elements where a value belongs makes the reading fail.
inline QString ConteudoDe(const xmlNode* No) {
  if (!No) return {};
  const xmlNode* c = No->children;
  // The usual value: one text part.
  if (c && !c->next && (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE))
    return c->content ? QString::fromUtf8(reinterpret_cast<const char*>(c->content)) : QString();
  QString s;
  for (; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE)
      throw EXMLDocError(QStringLiteral("Element \"%1\" holds elements where a value belongs")
                             .arg(QString::fromUtf8(reinterpret_cast<const char*>(No->name))));
    if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content)
      s += QString::fromUtf8(reinterpret_cast<const char*>(c->content));
  }
  return s;
}

inline QString Conteudo(const IXMLNode& No) { return No ? ConteudoDe(No->DOMNode()) : QString(); }

// The text of a child element, the empty text when it or the group is absent.
inline QString Tx(TNo Grupo, const char* Tag) { return ConteudoDe(Sub(Grupo, Tag)); }
inline QString Tx(TNo Grupo, std::initializer_list<const char*> Caminho) { return ConteudoDe(Sub(Grupo, Caminho)); }

// Numero of a text given as UTF-8 bytes. A text of nothing but ASCII digits, signs, "." and
// exponent letters (every number of a document) is parsed from the bytes by the same rule as
// Numero; any other text goes through Numero itself.
inline double NumeroDeBytes(const char* Texto, size_t Tamanho) {
  if (Tamanho == 0 || Tamanho > 64) return Tamanho == 0 ? 0 : Numero(QString::fromUtf8(Texto, qsizetype(Tamanho)));
  char limpo[64];
  size_t n = 0, i = 0;
  for (size_t k = 0; k < Tamanho; ++k) {
    const char c = Texto[k];
    if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E'))
      return Numero(QString::fromUtf8(Texto, qsizetype(Tamanho)));
  }
  if (Texto[i] == '+' || Texto[i] == '-') {
    if (Texto[i] == '-') limpo[n++] = '-';
    ++i;
  }
  int digitos = 0;
  for (; i < Tamanho && Texto[i] >= '0' && Texto[i] <= '9'; ++i, ++digitos) limpo[n++] = Texto[i];
  if (i < Tamanho && Texto[i] == '.') {
    limpo[n++] = '.';
    for (++i; i < Tamanho && Texto[i] >= '0' && Texto[i] <= '9'; ++i, ++digitos) limpo[n++] = Texto[i];
  }
  if (digitos == 0) return 0;
  if (i < Tamanho && (Texto[i] == 'e' || Texto[i] == 'E')) {
    limpo[n++] = 'e';
    ++i;
    if (i < Tamanho && (Texto[i] == '+' || Texto[i] == '-')) limpo[n++] = Texto[i++];
    int expoente = 0;
    for (; i < Tamanho && Texto[i] >= '0' && Texto[i] <= '9'; ++i, ++expoente) limpo[n++] = Texto[i];
    if (expoente == 0) return 0;
  }
  if (i != Tamanho) return 0;
  double v = 0;
  const auto r = std::from_chars(limpo, limpo + n, v);
  if (r.ec != std::errc() || r.ptr != limpo + n || !std::isfinite(v)) return 0;
  return v;
}

// The number of a child element (0 when it or the group is absent, empty or malformed), parsed
// from libxml2's text without making a text of it first.
inline double Nr(TNo Grupo, const char* Tag) {
  const xmlNode* no = Sub(Grupo, Tag);
  if (!no) return 0;
  const xmlNode* c = no->children;
  if (c && !c->next && (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE)) {
    const char* t = c->content ? reinterpret_cast<const char*>(c->content) : "";
    return NumeroDeBytes(t, std::strlen(t));
  }
  return Numero(ConteudoDe(no));
}

// Inteiro of the text of a child element (Padrao when it or the group is absent), read from
// libxml2's text when it is nothing but digits.
inline int Int(TNo Grupo, const char* Tag, int Padrao = 0) {
  const xmlNode* no = Sub(Grupo, Tag);
  if (!no) return Padrao;
  const xmlNode* c = no->children;
  if (c && !c->next && (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content) {
    const char* t = reinterpret_cast<const char*>(c->content);
    int v = 0;
    if (SoDigitos(reinterpret_cast<const unsigned char*>(t), qsizetype(std::strlen(t)), v)) return v;
  }
  return Inteiro(ConteudoDe(no), Padrao);
}

// Every child element of that name, in document order: the first one in the parent's namespace
// and the siblings after it of that local name.
inline std::vector<TNo> Todos(TNo Pai, const char* Tag) {
  std::vector<TNo> r;
  for (TNo c = Sub(Pai, Tag); c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(c->name), Tag) == 0) r.push_back(c);
  return r;
}

// ---- The reading state ---------------------------------------------------------------------

struct TLeitura {
  TNotaFiscalEletronica& Nota;
  TLeiaute Leiaute;
  IXMLNode Proc;  // the nfeProc
  TNo Inf;        // its NFe/infNFe
  bool Atual() const { return Leiaute == lt400; }
  // The binding's node object of an element of the document (null for null).
  IXMLNode Objeto(TNo n) const { return n ? Proc->Handle(Proc->Document()->ObjectOf(n)) : nullptr; }
};

// ---- The group readers, by source -----------------------------------------------------------

// NFeSerializerLeituraIdentificacao.cpp: protocol, identification, parties and places.
void LeProtNFe(TLeitura& L);
void LeIde(TLeitura& L);
void LeEmit(TLeitura& L);
void LeDest(TLeitura& L);
void LeRetiradaEntrega(TLeitura& L);

// NFeSerializerLeituraImpostos.cpp: the items' ICMS, their other taxes and the consumption-tax
// reform groups of layout 4.00 (items and totals).
void LeICMS(TNo x, TIcms* icms, TLeiaute Leiaute);
void LeOutrosImpostos(TNo det, TProduto* p, TLeiaute Leiaute);
void LeReforma(const IXMLDet& det, TProduto* p);
void LeTotaisReforma(TLeitura& L);

// NFeSerializerLeituraItens.cpp: the items.
void LeDet(TLeitura& L);

// NFeSerializerLeituraTotais.cpp: totals, transport and billing.
void LeTotal(TLeitura& L);
void LeTransp(TLeitura& L);
void LeCobr(TLeitura& L);

// NFeSerializerLeituraInfAdic.cpp: additional information and purchase.
void LeInfAdic(TLeitura& L);
void LeCompra(TLeitura& L);

}  // namespace NFeLeitura
