/*
 * Holds event details and CT-e distribution requests against layouts kept as data: trees of items
 * with a name, a text pattern and child items. The two entry functions check the version attribute
 * first, then hand the node to a sequence check, which walks its child elements in order and calls
 * an element check that goes back to the sequence check for groups. An empty string means success;
 * the first mismatch stops the walk and comes back as a path with a short Portuguese reason. The
 * event layouts sit in one table by event code, built on first use and shared by the lookup
 * functions.
 */
#include "SefazLocalLeiautes.h"

#include <libxml/tree.h>

#include <QHash>
#include <QRegularExpression>
#include <vector>

namespace {

// One element of a layout: its name (and an alternative name, as CNPJ or CPF), the pattern of its
// text (none for a group, whose children follow Filhos), whether it is required, whether it may
// repeat, and an attribute it must carry (a number, as nItem).
struct TItemLeiauteSefazLocal {
  // The tables fill these fields by position, so a new field belongs at the end. The pointers are
  // not owned and must outlive the table; string literals do.
  const char* Nome;
  const char* Padrao;
  // Defaults to true, so a short entry such as {"vPag", kDec2Leiaute} is a required element.
  bool Obrigatorio = true;
  std::vector<TItemLeiauteSefazLocal> Filhos = {};
  const char* Alternativa = nullptr;
  // Must be set together with Alternativa: with a null pattern the alternative would be checked as
  // a group, against the same Filhos.
  const char* PadraoAlternativa = nullptr;
  // Covers consecutive elements only. Together with Obrigatorio it means one or more.
  bool Repete = false;
  const char* Atributo = nullptr;
};
using TLeiauteSefazLocal = std::vector<TItemLeiauteSefazLocal>;

// The two decimals are mandatory: "10.50" passes, "10" and "10.5" do not.
const char* const kDec2Leiaute = "^\\d{1,13}\\.\\d{2}$";
const char* const kDec4Leiaute = "^\\d{1,11}\\.\\d{4}$";
const char* const kDataLeiaute = "^\\d{4}-\\d{2}-\\d{2}$";
// A non-blank character and up to five more, so 1 to 6 in all. The (?s) lets the dot match line
// breaks too, here and in the patterns below.
const char* const kUnidadeLeiaute = "^\\S(?s).{0,5}$";
const char* const kJustLeiaute = "^(?s).{15,255}$";
const char* const kProtLeiaute = "^\\d{15}$";
const char* const kVerAplicLeiaute = "^(?s).{1,20}$";

QString NomeElementoLeiaute(xmlNodePtr n) { return QString::fromUtf8(reinterpret_cast<const char*>(n->name)); }

// libxml2 returns an allocated copy, which has to be released with xmlFree after the conversion.
// The content includes the text of nested elements.
QString TextoElementoLeiaute(xmlNodePtr n) {
  xmlChar* c = xmlNodeGetContent(n);
  QString r = QString::fromUtf8(reinterpret_cast<const char*>(c));
  xmlFree(c);
  return r;
}

// Compiles a pattern once and keeps it by the address of the pattern, not by its characters.
// Padrao must therefore be a string that stays in place unchanged, as a literal does; a reused
// buffer would find the expression compiled for its earlier content.
bool CasaLeiaute(const char* Padrao, const QString& Texto) {
  static QHash<const char*, QRegularExpression> cache;
  auto it = cache.find(Padrao);
  if (it == cache.end()) it = cache.insert(Padrao, QRegularExpression(QString::fromUtf8(Padrao)));
  return it->match(Texto).hasMatch();
}

// Declared ahead because the element check and the sequence check call each other, one level of
// the tree per round.
QString ConfereSequenciaLeiaute(xmlNodePtr Pai, const TLeiauteSefazLocal& Itens, const QString& Caminho);

// One element against its item: empty when it follows it.
QString ConfereElementoLeiaute(xmlNodePtr n, const TItemLeiauteSefazLocal& Item, const char* Padrao,
                               const QString& Caminho) {
  const QString caminho = Caminho + u'/' + NomeElementoLeiaute(n);
  if (Item.Atributo) {
    // A missing attribute gives null, which becomes an empty string and fails the one to three
    // digits asked for below.
    xmlChar* a = xmlGetProp(n, BAD_CAST Item.Atributo);
    const QString valor = QString::fromUtf8(reinterpret_cast<const char*>(a));
    xmlFree(a);
    if (!CasaLeiaute("^\\d{1,3}$", valor)) return caminho + QStringLiteral(" sem o atributo ") + QLatin1String(Item.Atributo);
  }
  // Padrao is the pattern the caller chose for the name it found, the main or the alternative one.
  // Null marks a group, whose children are checked under the extended path.
  if (!Padrao) return ConfereSequenciaLeiaute(n, Item.Filhos, caminho);
  // A value element may not hold elements: their text would be merged into its own, so a vIBS
  // wrapping another element with 1.00 would otherwise match as "1.00".
  for (xmlNodePtr f = n->children; f; f = f->next)
    if (f->type == XML_ELEMENT_NODE) return caminho + QStringLiteral(" não é um grupo");
  if (!CasaLeiaute(Padrao, TextoElementoLeiaute(n)))
    return caminho + QStringLiteral(" com valor fora do leiaute");
  return {};
}

// Walks the items and the child elements together with one index that never goes back, which is
// what enforces the order. With xJust placed before descEvento in a 210220, descEvento matches
// nothing and the result is "detEvento/descEvento ausente".
QString ConfereSequenciaLeiaute(xmlNodePtr Pai, const TLeiauteSefazLocal& Itens, const QString& Caminho) {
  std::vector<xmlNodePtr> filhos;
  // Blank text and comments between the elements are skipped, so indentation does not count as
  // content.
  for (xmlNodePtr f = Pai->children; f; f = f->next)
    if (f->type == XML_ELEMENT_NODE) filhos.push_back(f);
  size_t i = 0;
  for (const TItemLeiauteSefazLocal& item : Itens) {
    int vistos = 0;
    // Names are compared without their namespace. A name that is neither the item's nor its
    // alternative leaves the index in place, and the next item tries the same element.
    while (i < filhos.size()) {
      const char* padrao = nullptr;
      if (xmlStrEqual(filhos[i]->name, BAD_CAST item.Nome))
        padrao = item.Padrao;
      else if (item.Alternativa && xmlStrEqual(filhos[i]->name, BAD_CAST item.Alternativa))
        padrao = item.PadraoAlternativa;
      else
        break;
      const QString falha = ConfereElementoLeiaute(filhos[i], item, padrao, Caminho);
      if (!falha.isEmpty()) return falha;
      ++i;
      ++vistos;
      // A non-repeating item takes one element, so a duplicate stays at the index. The same holds
      // for a choice: CNPJ followed by CPF in autXML takes the first and ends in
      // "detEvento/autXML/CPF inesperado".
      if (!item.Repete) break;
    }
    if (vistos == 0 && item.Obrigatorio)
      return Caminho + u'/' + QLatin1String(item.Nome) +
             (item.Alternativa ? u'|' + QLatin1String(item.Alternativa) : QString()) + QStringLiteral(" ausente");
  }
  // Whatever no item took is a fault: an unknown name, a duplicate or an element out of its place.
  if (i < filhos.size()) return Caminho + u'/' + NomeElementoLeiaute(filhos[i]) + QStringLiteral(" inesperado");
  return {};
}

// The head of the CBS/IBS events: the description, the author's body and kind, the application.
TLeiauteSefazLocal CabecalhoCbsIbsLeiaute(TLeiauteSefazLocal Resto) {
  // These four come before Resto, in this order. The description is held to its length alone,
  // while the manifestations in the table below require an exact text.
  TLeiauteSefazLocal r = {{"descEvento", "^(?s).{5,255}$"},
                          {"cOrgaoAutor", "^\\d{2}$"},
                          {"tpAutor", "^\\d$"},
                          {"verAplic", kVerAplicLeiaute}};
  r.insert(r.end(), Resto.begin(), Resto.end());
  return r;
}

// The element names of quantity and unit change with the event, so the caller gives them. Creditos
// appends optional vIBS and vCBS after the unit, where the sequence check expects them.
TItemLeiauteSefazLocal ControleEstoqueLeiaute(const char* Quantidade, const char* Unidade, bool Creditos = false) {
  TItemLeiauteSefazLocal g{"gControleEstoque", nullptr, true, {{Quantidade, kDec4Leiaute}, {Unidade, kUnidadeLeiaute}}};
  if (Creditos) {
    g.Filhos.push_back({"vIBS", kDec2Leiaute, false});
    g.Filhos.push_back({"vCBS", kDec2Leiaute, false});
  }
  return g;
}

// Repete stays false, so a second group of the same name in one event is reported as unexpected.
TItemLeiauteSefazLocal GrupoItemLeiaute(const char* Nome, TLeiauteSefazLocal Filhos) {
  TItemLeiauteSefazLocal g{Nome, nullptr, true, std::move(Filhos)};
  g.Atributo = "nItem";
  return g;
}

// The lambda runs once, on the first call; later calls get a reference to the same table, which
// lives until the program ends.
const QHash<QString, TLeiauteSefazLocal>& LeiautesEventoSefazLocal() {
  static const QHash<QString, TLeiauteSefazLocal> leiautes = [] {
    QHash<QString, TLeiauteSefazLocal> l;
    l.insert(QStringLiteral("210200"), {{"descEvento", "^Confirmacao da Operacao$"}});
    l.insert(QStringLiteral("210210"), {{"descEvento", "^Ciencia da Operacao$"}});
    // The justification is optional here but required for 210240 below; when present it needs 15
    // to 255 characters in both.
    l.insert(QStringLiteral("210220"), {{"descEvento", "^Desconhecimento da Operacao$"}, {"xJust", kJustLeiaute, false}});
    l.insert(QStringLiteral("210240"), {{"descEvento", "^Operacao nao Realizada$"}, {"xJust", kJustLeiaute}});
    l.insert(QStringLiteral("110001"), {{"descEvento", "^Cancelamento de Evento$"},
                                        {"cOrgaoAutor", "^\\d{2}$"},
                                        {"verAplic", kVerAplicLeiaute},
                                        {"tpEventoAut", "^\\d{6}$"},
                                        {"nProtEvento", kProtLeiaute}});
    // The pattern goes with the name: 14 digits under CNPJ or 11 under CPF, and 11 digits under
    // CNPJ fail.
    TItemLeiauteSefazLocal autXml{"autXML", nullptr, true, {{"CNPJ", "^\\d{14}$", true, {}, "CPF", "^\\d{11}$"}}};
    l.insert(QStringLiteral("110150"), {{"descEvento", "^Ator interessado na NF-e$"},
                                        {"cOrgaoAutor", "^\\d{2}$"},
                                        {"tpAutor", "^[123]$"},
                                        {"verAplic", kVerAplicLeiaute},
                                        autXml,
                                        {"tpAutorizacao", "^[01]$"},
                                        {"xCondUso", "^(?s).+$", false}});
    TItemLeiauteSefazLocal detPag{"detPag",
                                  nullptr,
                                  true,
                                  {{"indPag", "^[01]$", false},
                                   {"tPag", "^\\d{2}$"},
                                   {"xPag", "^(?s).{2,60}$", false},
                                   {"vPag", kDec2Leiaute},
                                   {"dPag", kDataLeiaute},
                                   {"CNPJPag", "^\\d{14}$", false},
                                   {"UFPag", "^[A-Z]{2}$", false},
                                   {"CNPJIF", "^\\d{14}$", false},
                                   {"tBand", "^\\d{2}$", false},
                                   {"cAut", "^(?s).{1,128}$", false},
                                   {"CNPJReceb", "^\\d{14}$", false},
                                   {"UFReceb", "^[A-Z]{2}$", false}}};
    // Being required as well, detPag must appear at least once, and its occurrences must follow
    // one another.
    detPag.Repete = true;
    l.insert(QStringLiteral("110750"), {{"descEvento", "^ECONF$"}, {"verAplic", kVerAplicLeiaute}, detPag});
    // The accents are part of the exact text. CasaLeiaute decodes patterns as UTF-8, so this
    // literal has to be encoded that way.
    l.insert(QStringLiteral("110751"), {{"descEvento", "^Cancelamento Concilia\u00e7\u00e3o Financeira$"},
                                        {"verAplic", kVerAplicLeiaute},
                                        {"nProtEvento", kProtLeiaute}});
    // The extension of the ICMS suspension: the items as the dealership's request writes them.
    const TLeiauteSefazLocal prorrogacao = {{"descEvento", "^(?s).{5,255}$"},
                                            {"nProt", kProtLeiaute},
                                            {"itemPedido", "^\\d{1,3}$"},
                                            {"numItem", "^\\d{1,3}$"},
                                            {"qtdeItem", "^\\d{1,11}(\\.\\d{1,4})?$"}};
    // Both kinds share one layout. Its qtdeItem takes "5" as well as "5.25", unlike kDec4Leiaute,
    // which insists on four decimals.
    l.insert(QStringLiteral("111500"), prorrogacao);
    l.insert(QStringLiteral("111501"), prorrogacao);
    l.insert(QStringLiteral("112110"), CabecalhoCbsIbsLeiaute({{"indQuitacao", "^1$"}}));
    for (const char* tp : {"112130", "211124"})
      l.insert(QLatin1String(tp),
               CabecalhoCbsIbsLeiaute({GrupoItemLeiaute(
                   "gPerecimento", {{"vIBS", kDec2Leiaute},
                                    {"vCBS", kDec2Leiaute},
                                    ControleEstoqueLeiaute("qPerecimento", "uPerecimento", true)})}));
    l.insert(QStringLiteral("112140"),
             CabecalhoCbsIbsLeiaute({GrupoItemLeiaute(
                 "gItemNaoFornecido", {{"vIBS", kDec2Leiaute},
                                       {"vCBS", kDec2Leiaute},
                                       ControleEstoqueLeiaute("qNaoFornecida", "uNaoFornecida")})}));
    l.insert(QStringLiteral("112150"), CabecalhoCbsIbsLeiaute({{"dPrevEntrega", kDataLeiaute}}));
    // Used for both gIBS and gCBS, so a change here affects the two groups. The percentage needs
    // four decimals, as in "8.5000", and the value two.
    const TLeiauteSefazLocal credPres = {
        {"cCredPres", "^\\d{2}$"}, {"pCredPres", kDec4Leiaute}, {"vCredPres", kDec2Leiaute}};
    l.insert(QStringLiteral("211110"),
             CabecalhoCbsIbsLeiaute({GrupoItemLeiaute("gCredPres", {{"vBC", kDec2Leiaute},
                                                                    {"gIBS", nullptr, true, credPres},
                                                                    {"gCBS", nullptr, true, credPres}})}));
    // The referenced document of a consumption goes out empty when the item names none.
    l.insert(QStringLiteral("211120"),
             CabecalhoCbsIbsLeiaute({GrupoItemLeiaute(
                 "gConsumo",
                 {{"vIBS", kDec2Leiaute},
                  {"vCBS", kDec2Leiaute},
                  ControleEstoqueLeiaute("qConsumo", "uConsumo"),
                  {"DFeReferenciado", nullptr, false, {{"chaveAcesso", "^(\\d{44})?$"}, {"nItem", "^(\\d{1,3})?$"}}}})}));
    for (const char* tp : {"211128", "212110", "212120"})
      l.insert(QLatin1String(tp), CabecalhoCbsIbsLeiaute({{"indAceitacao", "^[01]$"}}));
    l.insert(QStringLiteral("211130"),
             CabecalhoCbsIbsLeiaute({GrupoItemLeiaute(
                 "gImobilizacao", {{"vIBS", kDec2Leiaute},
                                   {"vCBS", kDec2Leiaute},
                                   ControleEstoqueLeiaute("qImobilizado", "uImobilizado")})}));
    l.insert(QStringLiteral("211150"), CabecalhoCbsIbsLeiaute({GrupoItemLeiaute(
                                           "gCredito", {{"vCredIBS", kDec2Leiaute}, {"vCredCBS", kDec2Leiaute}})}));
    return l;
  }();
  return leiautes;
}

}  // namespace

// The codes are listed here apart from the layout table, so a new manifestation needs an entry in
// both.
bool ManifestacaoSefazLocal(const QString& Tipo) {
  return Tipo == u"210200" || Tipo == u"210210" || Tipo == u"210220" || Tipo == u"210240";
}

bool EventoConhecidoSefazLocal(const QString& Tipo) { return LeiautesEventoSefazLocal().contains(Tipo); }

// Det must be the detEvento node itself: its name is not compared, and the paths in the messages
// start from a fixed "detEvento".
QString ConfereDetEventoSefazLocal(const QString& Tipo, xmlNodePtr Det) {
  const auto& leiautes = LeiautesEventoSefazLocal();
  const auto it = leiautes.find(Tipo);
  if (it == leiautes.end()) return QStringLiteral("tipo de evento %1 desconhecido").arg(Tipo);
  if (!Det) return QStringLiteral("detEvento ausente");
  xmlChar* v = xmlGetProp(Det, BAD_CAST "versao");
  const QString versao = QString::fromUtf8(reinterpret_cast<const char*>(v));
  xmlFree(v);
  // Compared as text, so "1.0" fails, and so does a missing attribute, which reads as empty.
  if (versao != u"1.00") return QStringLiteral("detEvento sem versao 1.00");
  return ConfereSequenciaLeiaute(Det, *it, QStringLiteral("detEvento"));
}

QString ConfereDistDFeCTeSefazLocal(xmlNodePtr Raiz) {
  // The null tests come first because the later ones read through those pointers; an element in no
  // namespace has a null ns. The namespace is checked on the root alone.
  if (!Raiz || !xmlStrEqual(Raiz->name, BAD_CAST "distDFeInt") || !Raiz->ns ||
      !xmlStrEqual(Raiz->ns->href, BAD_CAST "http://www.portalfiscal.inf.br/cte"))
    return QStringLiteral("distDFeInt do CT-e ausente");
  xmlChar* v = xmlGetProp(Raiz, BAD_CAST "versao");
  const QString versao = QString::fromUtf8(reinterpret_cast<const char*>(v));
  xmlFree(v);
  if (versao != u"1.00") return QStringLiteral("distDFeInt sem versao 1.00");
  // Both query groups are optional here, since an item can offer alternative names but not two
  // groups with different children. The count below settles the choice.
  static const TLeiauteSefazLocal leiaute = {
      {"tpAmb", "^[12]$"},
      {"cUFAutor", "^\\d{2}$"},
      {"CNPJ", "^\\d{14}$", true, {}, "CPF", "^\\d{11}$"},
      {"distNSU", nullptr, false, {{"ultNSU", "^\\d{15}$"}}},
      {"consNSU", nullptr, false, {{"NSU", "^\\d{15}$"}}}};
  QString falha = ConfereSequenciaLeiaute(Raiz, leiaute, QStringLiteral("distDFeInt"));
  // The sequence check accepts neither group, or distNSU followed by consNSU. Counting gives 0 or
  // 2 in those cases, and anything but 1 is refused. It runs only after a clean walk, so an
  // earlier fault keeps its own message.
  if (falha.isEmpty()) {
    int grupos = 0;
    for (xmlNodePtr f = Raiz->children; f; f = f->next)
      if (f->type == XML_ELEMENT_NODE && (xmlStrEqual(f->name, BAD_CAST "distNSU") || xmlStrEqual(f->name, BAD_CAST "consNSU")))
        ++grupos;
    if (grupos != 1) falha = QStringLiteral("distDFeInt/distNSU|consNSU: exatamente um");
  }
  return falha;
}
