/*
 * Turns two records into JSON text or a QJsonObject and fills them back from either form. Writing
 * text first builds an object, then prints its members in a fixed list's order; reading text first
 * parses it to an object and hands that to the object overload. TRequestNovoItem takes names,
 * order and reading from one table of member pointers. TPecPedidoModel spells its names out in
 * NomesPedido, ObjetoPedido and AssignFromJSON, so a new field has to be added to all three.
 */
#include "parts/dmPecaTipos.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// A JSON object's text with its members in the given order (QJsonObject keeps them by name).
QString TextoNaOrdem(const QJsonObject& o, const QStringList& ordem, bool Ident) {
  if (Ident) {
    // The indented form keeps one member per line, in the same order.
    QString r = QStringLiteral("{\n");
    for (int i = 0; i < ordem.size(); ++i) {
      // QJsonDocument holds only an object or an array, so the value is wrapped in an array and
      // the brackets are cut off again: 5 becomes [5], and mid(1, 1) leaves 5. Qt thereby does the
      // quoting and escaping of strings.
      const QByteArray v = QJsonDocument(QJsonArray{o.value(ordem[i])}).toJson(QJsonDocument::Compact);
      // The name goes in unescaped, so it must hold no quote or backslash. The last member gets no
      // comma.
      r += QStringLiteral("    \"") + ordem[i] + QStringLiteral("\": ") + QString::fromUtf8(v.mid(1, v.size() - 2)) +
           (i + 1 < ordem.size() ? QStringLiteral(",\n") : QStringLiteral("\n"));
    }
    return r + QLatin1Char('}');
  }
  QString r = QStringLiteral("{");
  for (int i = 0; i < ordem.size(); ++i) {
    const QByteArray v = QJsonDocument(QJsonArray{o.value(ordem[i])}).toJson(QJsonDocument::Compact);
    // The comma goes before each member but the first, so an empty list gives {}.
    if (i) r += QLatin1Char(',');
    r += QLatin1Char('"') + ordem[i] + QStringLiteral("\":") + QString::fromUtf8(v.mid(1, v.size() - 2));
  }
  return r + QLatin1Char('}');
}

// Keeps the table's order, which thus becomes the order of the members in the text.
template <class T>
QStringList Nomes(const std::vector<CamposJSON::TCampo<T>>& campos) {
  QStringList r;
  for (const auto& c : campos) r << QString::fromLatin1(c.Nome);
  return r;
}

}  // namespace

// ---- TRequestNovoItem ----

const std::vector<CamposJSON::TCampo<TRequestNovoItem>>& TRequestNovoItem::Campos() {
  using T = TRequestNovoItem;
  // Built once, on the first call, and shared by reference afterwards. Moving a line here changes
  // the order of AsJSON's text, and a field left out is neither written nor read.
  static const std::vector<CamposJSON::TCampo<T>> c = {
      {"NumeroCliente", &T::NumeroCliente},
      {"Nome", &T::Nome},
      {"CodigoProduto", &T::CodigoProduto},
      {"DescricaoProduto", &T::DescricaoProduto},
      {"EstoqueSeguranca", &T::EstoqueSeguranca},
      {"Lote", &T::Lote},
      {"EntradaEstoque", &T::EntradaEstoque},
      {"UnidadeMedida", &T::UnidadeMedida},
      {"NumeroCasasDecimais", &T::NumeroCasasDecimais},
      {"Etiqueta", &T::Etiqueta},
      {"Zona", &T::Zona},
      {"Altura", &T::Altura},
      {"Largura", &T::Largura},
      {"Profundidade", &T::Profundidade},
      {"Peso", &T::Peso},
      {"Volume", &T::Volume},
      {"Marca", &T::Marca},
  };
  return c;
}

QString TRequestNovoItem::AsJSON(bool Ident, bool UniversalTime) const {
  return TextoNaOrdem(CamposJSON::Escreve(*this, Campos(), UniversalTime), Nomes(Campos()), Ident);
}
// The order of Campos() does not survive here; a caller that needs it must use AsJSON.
QJsonObject TRequestNovoItem::AsJSONObject() const { return CamposJSON::Escreve(*this, Campos()); }
void TRequestNovoItem::AssignFromJSON(const QString& JSON) { AssignFromJSON(CamposJSON::Objeto(JSON)); }
void TRequestNovoItem::AssignFromJSON(const QJsonObject& JSON) { CamposJSON::Le(*this, Campos(), JSON); }

// ---- TPecPedidoModel ----

namespace {
// Decides both order and content of the text: a member that ObjetoPedido sets but this list lacks
// would be dropped from AsJSON while still showing in AsJSONObject.
const QStringList& NomesPedido() {
  static const QStringList n = {QStringLiteral("Empresa"), QStringLiteral("Revenda"), QStringLiteral("Pedido"),
                                QStringLiteral("Situacao"), QStringLiteral("DtaEmissao")};
  return n;
}
QJsonObject ObjetoPedido(const TPecPedidoModel& m, bool UniversalTime) {
  return QJsonObject{{QStringLiteral("Empresa"), m.Empresa},
                     {QStringLiteral("Revenda"), m.Revenda},
                     {QStringLiteral("Pedido"), m.Pedido},
                     {QStringLiteral("Situacao"), m.Situacao},
                     {QStringLiteral("DtaEmissao"), CamposJSON::DataHoraParaTexto(m.DtaEmissao, UniversalTime)}};
}
}  // namespace

QString TPecPedidoModel::AsJSON(bool Ident, bool UniversalTime) const {
  return TextoNaOrdem(ObjetoPedido(*this, UniversalTime), NomesPedido(), Ident);
}
// Always passes false for UniversalTime; only AsJSON lets the caller choose.
QJsonObject TPecPedidoModel::AsJSONObject() const { return ObjetoPedido(*this, false); }
void TPecPedidoModel::AssignFromJSON(const QString& JSON) { AssignFromJSON(CamposJSON::Objeto(JSON)); }
void TPecPedidoModel::AssignFromJSON(const QJsonObject& JSON) {
  Empresa = CamposJSON::LeInteiro(JSON.value(QStringLiteral("Empresa")), Empresa);
  Revenda = CamposJSON::LeInteiro(JSON.value(QStringLiteral("Revenda")), Revenda);
  Pedido = CamposJSON::LeTexto(JSON.value(QStringLiteral("Pedido")), Pedido);
  Situacao = CamposJSON::LeTexto(JSON.value(QStringLiteral("Situacao")), Situacao);
  const QJsonValue d = JSON.value(QStringLiteral("DtaEmissao"));
  // The date is parsed into a local, so DtaEmissao keeps its old value when the member is missing,
  // null, not a string or not a readable date.
  TDateTime v = 0;
  if (d.isString() && CamposJSON::TextoParaDataHora(d.toString(), v)) DtaEmissao = v;
}
