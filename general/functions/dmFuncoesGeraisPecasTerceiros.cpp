// Parts held by or for third parties: the dealership's list of transactions that do not move
// stock (PEC_PARAMETRO.TRANSACOES_NAO_MOVIMENTA) as a quoted SQL value list.
#include "core/Aplicacao.h"
#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/dmFuncoesGeraisServerSQL.h"
#include "platform/rtl/SysUtils.h"
#include "util/QelUtils.h"

QString TdmFuncoesGerais::ObtemTransacoesNaoConsiderar() {
  const QVariantList r = FuncoesGeraisSQL::PrimeiraLinha(
      QStringLiteral("select TRANSACOES_NAO_MOVIMENTA from PEC_PARAMETRO where EMPRESA = ? and REVENDA = ?"),
      {Aplicacao->Empresa(), Aplicacao->Revenda()});
  const QString texto = r.isEmpty() ? QString() : r[0].toString();
  // The blank-separated items up to the first empty one, each quoted (a quote inside is doubled).
  QStringList itens;
  for (int i = 1;; ++i) {
    const QString item = ExtraiCampo(texto, i, QLatin1Char(' '));
    if (item.isEmpty()) break;
    itens << QuotedStr(item);
  }
  return itens.join(QLatin1Char(','));
}
