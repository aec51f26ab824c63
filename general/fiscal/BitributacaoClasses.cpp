/*
 * Converts the Bitributacao requests, filters, items and replies to and from JSON. Each plain type
 * has a table that pairs a JSON key with a member pointer, and its ToJson and FromJson hand that
 * same table to CamposJSON, so both directions agree on the keys. TRetornoBitributacao adds four
 * nested lists through two templates that call the elements' own conversions. TBitributacaoError
 * uses no table and relies on the error model helpers in ApoioAPIFiscal.
 */
#include "general/fiscal/BitributacaoClasses.h"

#include <QJsonArray>

#include "general/fiscal/ApoioAPIFiscal.h"

namespace {

using CamposJSON::TCampo;

// The table is built on the first call and kept for the life of the program, so returning a
// reference is valid. The other table functions work the same way.
const std::vector<TCampo<TNFRequest_bitributacao>>& CamposNFRequestBitributacao() {
  using T = TNFRequest_bitributacao;
  // A member left out of this table is neither written nor read, so a new field needs its entry
  // here. The key is a separate literal: renaming a member does not change the JSON, editing the
  // text does. The order of the entries does not show in the output, because QJsonObject keeps its
  // keys sorted.
  static const std::vector<TCampo<T>> c{{"Empresa", &T::Empresa},
                                        {"Revenda", &T::Revenda},
                                        {"NumeroNotaFiscal", &T::NumeroNotaFiscal},
                                        {"SerieNotaFiscal", &T::SerieNotaFiscal},
                                        {"TipoTransacao", &T::TipoTransacao},
                                        {"Contador", &T::Contador},
                                        {"TipoAtendimento", &T::TipoAtendimento},
                                        {"StatusBitributacao", &T::StatusBitributacao},
                                        {"DataEmissaoInicio", &T::DataEmissaoInicio},
                                        {"DataEmissaoFim", &T::DataEmissaoFim}};
  return c;
}

// This request is identified by contact, document, request and entry numbers, with none of the
// invoice number and series keys of the table above.
const std::vector<TCampo<TNFRequest_Bitrib_Oficina>>& CamposNFRequestBitribOficina() {
  using T = TNFRequest_Bitrib_Oficina;
  static const std::vector<TCampo<T>> c{{"Empresa", &T::Empresa},
                                        {"Revenda", &T::Revenda},
                                        {"Contato", &T::Contato},
                                        {"NroDocumento", &T::NroDocumento},
                                        {"NroSolicitacao", &T::NroSolicitacao},
                                        {"NroLancamento", &T::NroLancamento},
                                        {"TipoAtendimento", &T::TipoAtendimento},
                                        {"AtendimentoVemDaOS", &T::AtendimentoVemDaOS}};
  return c;
}

const std::vector<TCampo<TPecPecaDuasTributacoes>>& CamposPecPecaDuasTributacoes() {
  using T = TPecPecaDuasTributacoes;
  static const std::vector<TCampo<T>> c{{"Empresa", &T::Empresa},
                                        {"Revenda", &T::Revenda},
                                        {"ItemEstoque", &T::ItemEstoque},
                                        {"ItemEstoquePublico", &T::ItemEstoquePublico},
                                        {"DataHoraEntradaSaida", &T::DataHoraEntradaSaida},
                                        {"OperacaoEntradaSaida", &T::OperacaoEntradaSaida},
                                        {"TipoOperacao", &T::TipoOperacao},
                                        {"DataHoraDocumento", &T::DataHoraDocumento},
                                        {"NumeroNotaFiscal", &T::NumeroNotaFiscal},
                                        {"SerieNotaFiscal", &T::SerieNotaFiscal},
                                        {"TipoTransacao", &T::TipoTransacao},
                                        {"Contador", &T::Contador},
                                        {"OrdemItemNf", &T::OrdemItemNf},
                                        {"CodigoFci", &T::CodigoFci},
                                        {"NfeChaveAcesso", &T::NfeChaveAcesso},
                                        {"AliquotaIcms", &T::AliquotaIcms},
                                        {"AliquotaIcmsRetido", &T::AliquotaIcmsRetido},
                                        {"CodigoTributacaoItem", &T::CodigoTributacaoItem},
                                        {"CodigoFiscalOperacao", &T::CodigoFiscalOperacao},
                                        {"QuantidadeNota", &T::QuantidadeNota},
                                        {"QuantidadeSaldo", &T::QuantidadeSaldo},
                                        {"Status", &T::Status}};
  return c;
}

// The first six keys equal those of TNFRequest_bitributacao, but each table holds its own copies,
// so a key changed in one must be changed in the others by hand.
const std::vector<TCampo<TNotasPendentes>>& CamposNotasPendentes() {
  using T = TNotasPendentes;
  static const std::vector<TCampo<T>> c{{"Empresa", &T::Empresa},
                                        {"Revenda", &T::Revenda},
                                        {"NumeroNotaFiscal", &T::NumeroNotaFiscal},
                                        {"SerieNotaFiscal", &T::SerieNotaFiscal},
                                        {"TipoTransacao", &T::TipoTransacao},
                                        {"Contador", &T::Contador},
                                        {"DataEntradaSaida", &T::DataEntradaSaida},
                                        {"TipoAtendimento", &T::TipoAtendimento},
                                        {"TipoNota", &T::TipoNota},
                                        {"SubTipoTransacao", &T::SubTipoTransacao},
                                        {"StatusBitributacao", &T::StatusBitributacao}};
  return c;
}

// Holds only the simple fields. The four lists of the reply are missing here on purpose of
// structure: ToJson and FromJson of the type add them separately.
const std::vector<TCampo<TRetornoBitributacao>>& CamposRetornoBitributacao() {
  using T = TRetornoBitributacao;
  static const std::vector<TCampo<T>> c{{"Codigo", &T::Codigo},
                                        {"Mensagem", &T::Mensagem},
                                        {"PermiteCancelarExcluirNota", &T::PermiteCancelarExcluirNota}};
  return c;
}

const std::vector<TCampo<TFiltrosConsultaMovimentoBiTributacao>>& CamposFiltrosBitributacao() {
  using T = TFiltrosConsultaMovimentoBiTributacao;
  static const std::vector<TCampo<T>> c{{"Empresa", &T::Empresa},
                                        {"Revenda", &T::Revenda},
                                        {"NumeroNotaFiscal", &T::NumeroNotaFiscal},
                                        {"SerieNotaFiscal", &T::SerieNotaFiscal},
                                        {"TipoTransacao", &T::TipoTransacao},
                                        {"Contador", &T::Contador},
                                        {"ItemEstoque", &T::ItemEstoque},
                                        {"ItemEstoquePublico", &T::ItemEstoquePublico},
                                        {"ItemDescricao", &T::ItemDescricao},
                                        {"DataInicial", &T::DataInicial},
                                        {"DataFinal", &T::DataFinal}};
  return c;
}

// An empty vector gives an empty array, so the key is still written. UniversalTime is passed to
// each element, which keeps nested dates in the same mode as the outer object.
template <class T>
QJsonArray ListaBitributacaoParaJson(const std::vector<T>& itens, bool UniversalTime) {
  QJsonArray a;
  for (const T& i : itens) a.append(i.ToJson(UniversalTime));
  return a;
}

// Fills a list from the array stored under nome. The element type needs a default constructor and
// a FromJson.
template <class T>
void ListaBitributacaoDeJson(std::vector<T>& itens, const QJsonObject& o, const char* nome) {
  const auto it = o.constFind(QLatin1String(nome));
  // A missing key or a value that is not an array leaves the list as it was, while an empty array
  // empties it. With two items already held, null keeps both and [] leaves none.
  if (it == o.constEnd() || !it->isArray()) return;
  itens.clear();
  for (const QJsonValue& v : it->toArray()) {
    // A fresh item for each element keeps values of one element from carrying over into the next.
    T item;
    // An element that is not an object is read as an empty object and still adds an item, so the
    // list ends up as long as the array.
    item.FromJson(v.toObject());
    itens.push_back(std::move(item));
  }
}

}  // namespace

// UniversalTime is only handed on to CamposJSON here; the plain types below follow the same
// pattern, each with its own table.
QJsonObject TNFRequest_bitributacao::ToJson(bool UniversalTime) const {
  return CamposJSON::Escreve(*this, CamposNFRequestBitributacao(), UniversalTime);
}
void TNFRequest_bitributacao::FromJson(const QJsonObject& o) { CamposJSON::Le(*this, CamposNFRequestBitributacao(), o); }

QJsonObject TNFRequest_Bitrib_Oficina::ToJson(bool UniversalTime) const {
  return CamposJSON::Escreve(*this, CamposNFRequestBitribOficina(), UniversalTime);
}
void TNFRequest_Bitrib_Oficina::FromJson(const QJsonObject& o) {
  CamposJSON::Le(*this, CamposNFRequestBitribOficina(), o);
}

QJsonObject TPecPecaDuasTributacoes::ToJson(bool UniversalTime) const {
  return CamposJSON::Escreve(*this, CamposPecPecaDuasTributacoes(), UniversalTime);
}
void TPecPecaDuasTributacoes::FromJson(const QJsonObject& o) {
  CamposJSON::Le(*this, CamposPecPecaDuasTributacoes(), o);
}

QJsonObject TNotasPendentes::ToJson(bool UniversalTime) const {
  return CamposJSON::Escreve(*this, CamposNotasPendentes(), UniversalTime);
}
void TNotasPendentes::FromJson(const QJsonObject& o) { CamposJSON::Le(*this, CamposNotasPendentes(), o); }

// Writes the simple fields first and then inserts the four lists into the same object. The list
// keys are literals repeated in FromJson, so a change to one has to be made in both places.
QJsonObject TRetornoBitributacao::ToJson(bool UniversalTime) const {
  QJsonObject o = CamposJSON::Escreve(*this, CamposRetornoBitributacao(), UniversalTime);
  o.insert(QStringLiteral("ItensNota"), ListaBitributacaoParaJson(ItensNota, UniversalTime));
  o.insert(QStringLiteral("ItensNotaEntradaReferenciada"),
           ListaBitributacaoParaJson(ItensNotaEntradaReferenciada, UniversalTime));
  o.insert(QStringLiteral("ItensComMovimentacao"), ListaBitributacaoParaJson(ItensComMovimentacao, UniversalTime));
  o.insert(QStringLiteral("NotasPendentes"), ListaBitributacaoParaJson(NotasPendentes, UniversalTime));
  return o;
}
// Each list is handled on its own: a reply that carries only ItensNota replaces that list and
// leaves the other three unchanged. Reading into an object already in use can therefore mix old
// and new lists.
void TRetornoBitributacao::FromJson(const QJsonObject& o) {
  CamposJSON::Le(*this, CamposRetornoBitributacao(), o);
  ListaBitributacaoDeJson(ItensNota, o, "ItensNota");
  ListaBitributacaoDeJson(ItensNotaEntradaReferenciada, o, "ItensNotaEntradaReferenciada");
  ListaBitributacaoDeJson(ItensComMovimentacao, o, "ItensComMovimentacao");
  ListaBitributacaoDeJson(NotasPendentes, o, "NotasPendentes");
}

QJsonObject TFiltrosConsultaMovimentoBiTributacao::ToJson(bool UniversalTime) const {
  return CamposJSON::Escreve(*this, CamposFiltrosBitributacao(), UniversalTime);
}
void TFiltrosConsultaMovimentoBiTributacao::FromJson(const QJsonObject& o) {
  CamposJSON::Le(*this, CamposFiltrosBitributacao(), o);
}

// error must point to a model before any of these three methods is called, since each dereferences
// it directly.
QString TBitributacaoError::RetornaMensagemErro() const { return ApoioAPIFiscal::MensagemErroPtBr(*error); }
// The time mode has no effect, because the model's JSON consists of code, _message, _type and the
// languages, with no date among them.
QJsonObject TBitributacaoError::ToJson(bool /*UniversalTime*/) const {
  return QJsonObject{{QStringLiteral("error"), ApoioAPIFiscal::ModeloErroParaJson(*error)}};
}
void TBitributacaoError::FromJson(const QJsonObject& o) {
  // Without an "error" object the helper receives an empty one. It uses the current values as
  // defaults and replaces the languages only when their key is present, so the model then stays
  // unchanged.
  ApoioAPIFiscal::ModeloErroDeJson(*error, o.value(QLatin1String("error")).toObject());
}
