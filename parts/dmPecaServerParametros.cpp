// Parts price-policy switches of a dealership.
#include "core/dmConexao.h"
#include "parts/ComandosNota.h"
#include "parts/dmPecaServer.h"

namespace {
QString Coluna(int empresa, int revenda, const char* coluna) {
  TComandosNota c(dmConexao ? dmConexao->SQLConnection : nullptr);
  // The column is one of the fixed names of the callers below.
  const QVariant v = c.Escalar(
      QStringLiteral("select %1 from PEC_PARAMETRO where EMPRESA = ? and REVENDA = ?").arg(QString::fromLatin1(coluna)),
      {empresa, revenda});
  return v.isValid() && !v.isNull() ? v.toString().trimmed() : QString();
}
}  // namespace

bool TdmPecaServer::UtilizaPoliticaAbc(int pEmpresa, int pRevenda) {
  return Coluna(pEmpresa, pRevenda, "UTILIZA_POLT_DEPTO_ABC") == QLatin1String("S");
}

bool TdmPecaServer::UtilizaPoliticaOrigem(int pEmpresa, int pRevenda) {
  return Coluna(pEmpresa, pRevenda, "UTILIZA_POLITICA_ORIGEM_PC_IT") == QLatin1String("S");
}

bool TdmPecaServer::UtilizaPoliticaOrigemPercentual(int pEmpresa, int pRevenda, const QString& pOrigemPeca,
                                                    double& pPercent) {
  pPercent = 0;
  if (!UtilizaPoliticaOrigem(pEmpresa, pRevenda)) return false;
  pPercent = Coluna(pEmpresa, pRevenda,
                    pOrigemPeca == QLatin1String("I") ? "PER_ORIGEM_IMPORTADO_PC_IT" : "PER_ORIGEM_NACIONAL_PC_IT")
                 .toDouble();
  return true;
}
