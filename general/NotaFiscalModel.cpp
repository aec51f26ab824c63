/*
 * Writes the invoice's fields as a JSON object, numbers as numbers and texts as strings. All eight
 * members are present even when a field still holds its default of 0 or an empty text.
 */
#include "general/NotaFiscalModel.h"

QJsonObject NotaFiscalModel::ToJson(bool /*SomenteLinhaDataSet*/) const {
  return QJsonObject{{QStringLiteral("Empresa"), Empresa},
                     {QStringLiteral("Revenda"), Revenda},
                     {QStringLiteral("NumeroNotaFiscal"), NumeroNotaFiscal},
                     {QStringLiteral("SerieNotaFiscal"), SerieNotaFiscal},
                     {QStringLiteral("TipoTransacao"), TipoTransacao},
                     {QStringLiteral("Contador"), Contador},
                     {QStringLiteral("ChaveAcessoNfe"), ChaveAcessoNfe},
                     {QStringLiteral("UsuarioCancelamento"), UsuarioCancelamento}};
}
