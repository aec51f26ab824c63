/*
 * Gathers log entries and turns them into nested JSON. Sent-data records go into an item, an item
 * and a header into an entry, and entries into Filtro; each step moves the unique_ptr, so the
 * caller's pointer is empty afterwards. The list overloads feed the single-element ones, which
 * drop nulls. QJsonObject keeps its keys sorted, so members come out by name and not in the order
 * listed here.
 */
#include "general/GerLogLgpdClasses.h"

#include <QJsonArray>
#include <QJsonDocument>

QJsonObject TGerLogLgpdDadosEnviadosModel::ToJson() const {
  return QJsonObject{{QStringLiteral("Nome"), Nome},   {QStringLiteral("Endereco"), Endereco},
                     {QStringLiteral("Cidade"), Cidade}, {QStringLiteral("Bairro"), Bairro},
                     {QStringLiteral("UF"), UF},         {QStringLiteral("Cep"), Cep},
                     {QStringLiteral("Telefone"), Telefone}};
}

// A parsed object replaces every field: an absent or null member leaves its field empty, not at
// its former value. Going through QVariant lets numbers in as text, so "Cep": 80010 reads as
// "80010".
bool TGerLogLgpdDadosEnviadosModel::FromJson(const QString& Json) {
  QJsonParseError erro{};
  const QJsonDocument d = QJsonDocument::fromJson(Json.toUtf8(), &erro);
  if (erro.error != QJsonParseError::NoError || !d.isObject()) return false;
  const QJsonObject o = d.object();
  const auto t = [&o](const char* n) { return o.value(QLatin1String(n)).toVariant().toString(); };
  Nome = t("Nome");
  Endereco = t("Endereco");
  Cidade = t("Cidade");
  Bairro = t("Bairro");
  UF = t("UF");
  Cep = t("Cep");
  Telefone = t("Telefone");
  return true;
}

QJsonObject TGerLogLgpdCapaModel::ToJson() const {
  return QJsonObject{{QStringLiteral("Sequencia"), Sequencia}, {QStringLiteral("Empresa"), Empresa},
                     {QStringLiteral("Revenda"), Revenda},     {QStringLiteral("Usuario"), Usuario},
                     {QStringLiteral("DataEnvio"), DataEnvio}, {QStringLiteral("Cliente"), Cliente},
                     {QStringLiteral("Processo"), Processo}};
}

void TGerLogInformacaoModel::AdicionaDadosEnviados(std::unique_ptr<TGerLogLgpdDadosEnviadosModel> Dado) {
  if (Dado) DadosEnviados.push_back(std::move(Dado));
}

void TGerLogInformacaoModel::AdicionaDadosEnviados(std::vector<std::unique_ptr<TGerLogLgpdDadosEnviadosModel>> Lista) {
  for (auto& d : Lista) AdicionaDadosEnviados(std::move(d));
}

QJsonObject TGerLogInformacaoModel::ToJson() const {
  QJsonArray dados;
  for (const auto& d : DadosEnviados) dados.append(d->ToJson());
  return QJsonObject{{QStringLiteral("DadosEnviados"), dados},
                     {QStringLiteral("Instituicao"), Instituicao},
                     {QStringLiteral("Cnpj"), Cnpj},
                     {QStringLiteral("TipoDeInformacao"), TipoDeInformacao}};
}

TGerLogLgpd::TGerLogLgpd()
    : Capa(std::make_unique<TGerLogLgpdCapaModel>()), Item(std::make_unique<TGerLogInformacaoModel>()) {}

QJsonObject TGerLogLgpd::ToJson() const {
  return QJsonObject{{QStringLiteral("Capa"), Capa ? Capa->ToJson() : QJsonObject()},
                     {QStringLiteral("Item"), Item ? Item->ToJson() : QJsonObject()}};
}

// A null half keeps the default made by TGerLogLgpd's constructor: a null Capa yields a header of
// zeros and empty texts, not an empty object.
void TGerLogLgpdContainer::AdicionaLog(std::unique_ptr<TGerLogLgpdCapaModel> Capa,
                                       std::unique_ptr<TGerLogInformacaoModel> Info) {
  auto e = std::make_unique<TGerLogLgpd>();
  if (Capa) e->Capa = std::move(Capa);
  if (Info) e->Item = std::move(Info);
  Filtro.push_back(std::move(e));
}

// Only the two halves move on, into a new entry; the emptied Info is then destroyed.
void TGerLogLgpdContainer::AdicionaLog(std::unique_ptr<TGerLogLgpd> Info) {
  if (Info) AdicionaLog(std::move(Info->Capa), std::move(Info->Item));
}

void TGerLogLgpdContainer::AdicionaLog(std::vector<std::unique_ptr<TGerLogLgpd>> Lista) {
  for (auto& e : Lista) AdicionaLog(std::move(e));
}

QJsonObject TGerLogLgpdContainer::ToJson() const {
  QJsonArray filtro;
  // Entries are dereferenced untested. AdicionaLog never stores a null one, and code that fills
  // Filtro directly must keep to that.
  for (const auto& e : Filtro) filtro.append(e->ToJson());
  return QJsonObject{{QStringLiteral("Filtro"), filtro}};
}
