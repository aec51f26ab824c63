#pragma once
// The CF-e/MFE reconciliation at the fiscal middleware: one GET of the address followed by the
// key (URL-encoded), over Qt Network (https: the peer's certificate and host name verified
// against the process's default authorities plus QUARN_NFE_CAINFO; http on the shop's own
// network as the middleware is installed). The answer must be a JSON object holding the list
// "RetornoIntegradorList".

#include <QString>

#include "NfeConRetorno.h"

namespace nfecon {

// The reply (status "0000" when the middleware answered the list) and, in Corpo, the JSON text
// as received (empty on a failure).
TRetorno ConsultaConciliacao(const QString& UrlGetConciliacao, const QString& Chave, QString& Corpo);

}  // namespace nfecon
