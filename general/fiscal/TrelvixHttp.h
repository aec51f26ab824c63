#pragma once
// The payment hub's shared client pieces (dmFuncoesGeraisServerTrelvix*.cpp): the HTTPS client
// settings of every hub call, the error text of a refused call, the masks of the hub log and the
// ordered JSON the hub reads.
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QStringList>

#include "util/CustomIdHTTP.h"

namespace trelvix {

// The hub is reached over HTTPS only (its calls carry the user, the password and the token): for
// an address that is not https with a host, the refusal text naming it (no user, password or
// query); empty for a good one.
QString EnderecoRecusado(const QString& url);
// Time-outs, redirects, the fixed headers and, when token is not null, "Authorization: Bearer".
void PreparaCliente(TCustomIdHTTP& http, const QString& accept, const QString& token);
// The body for 400, 401, 403, 404 and 422; for other statuses the body, else the status message.
QString TextoErro(const EIdHTTPProtocolException& e);
// The mask a secret is logged as.
QString Mascara(const QString& segredo);
// The text with credentials (JSON and form members, bearer tokens) and the given secrets masked.
QString SemSegredos(const QString& texto, const QStringList& segredos);

// A JSON string value, escaped.
inline QString JsonTexto(const QString& t) {
  const QByteArray a = QJsonDocument(QJsonArray{t}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(a.mid(1, a.size() - 2));
}
// A JSON number with two decimals and a point.
inline QString JsonValor(double v) { return QString::number(v, 'f', 2); }

}  // namespace trelvix
