#include "platform/libs/ZbPecas02/ZbPecas02.h"

#include <QSet>

#include "platform/libs/ZbGeral01/ZbComum.h"

namespace {

QSet<int32_t>& Sessoes() {
  static QSet<int32_t> s;
  return s;
}

// The consistent form of one balance row, or of every row of the dealership (item < 0).
void Normaliza(const QSqlDatabase& db, int32_t empresa, int32_t revenda, int32_t item) {
  QString onde = QStringLiteral(" where EMPRESA = ? and REVENDA = ?");
  QVariantList chave{empresa, revenda};
  if (item >= 0) {
    onde += QStringLiteral(" and ITEM_ESTOQUE = ?");
    chave << item;
  }
  ZbExecuta(db,
            QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 0, VAL_ESTOQUE = 0, "
                           "VAL_ESTOQUE_SEM_ICMSRET = 0, BASE_ICMS_RETIDO = 0, VAL_ICMS_RETIDO = 0") +
                onde +
                QStringLiteral(" and coalesce(QTD_CONTABIL, 0) >= 0 and coalesce(QTD_CONTABIL, 0) < 0.01 and "
                               "(coalesce(QTD_CONTABIL, 0) <> 0 or coalesce(VAL_ESTOQUE, 0) <> 0 or "
                               "coalesce(VAL_ESTOQUE_SEM_ICMSRET, 0) <> 0 or coalesce(BASE_ICMS_RETIDO, 0) <> 0 "
                               "or coalesce(VAL_ICMS_RETIDO, 0) <> 0)"),
            chave);
  ZbExecuta(db,
            QStringLiteral("update PEC_ITEM_REVENDA set VAL_ESTOQUE = QTD_CONTABIL * 0.01, "
                           "VAL_ESTOQUE_SEM_ICMSRET = QTD_CONTABIL * 0.01") +
                onde + QStringLiteral(" and QTD_CONTABIL >= 0.01 and coalesce(VAL_ESTOQUE, 0) < 0.01"),
            chave);
}

}  // namespace

extern "C" {

bool DLL_InicializaPecas02(const char16_t* VersaoBD, int32_t ChaveSessao) {
  QString v = ZbTexto(VersaoBD).trimmed();
  v.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double n = v.toDouble(&ok);
  Sessoes().insert(ChaveSessao);
  return ok && n >= ZBPECAS02_VERSAO_BD_MINIMA - 1e-9;
}

void DLL_AtualizaTAplicacaoPecas02(const ZbAplicacao* Aplicacao, const char16_t* Conexao, int32_t ChaveSessao) {
  ZbAtualizaContexto(Aplicacao, Conexao, ChaveSessao);
}

bool DLL_AcertaEstoque(int32_t pEmpresa, int32_t pRevenda, int32_t pItemEstoque, ZbDateTime /*pDataReferencia*/,
                       bool /*AProcessaEstoqueTerceiros*/, int32_t /*ChaveSessao*/) {
  return ZbChamada<bool>(false, [&]() -> bool {
    if (pItemEstoque < 0) throw ZbFalha(QStringLiteral("Item [%1] inválido.").arg(pItemEstoque));
    Normaliza(ZbConexaoSessao(), pEmpresa, pRevenda, pItemEstoque);
    return true;
  });
}

bool DLL_AcertaEstoqueCompleto(int32_t pEmpresa, int32_t pRevenda, ZbDateTime /*pDataInicial*/,
                               ZbDateTime /*pDataFinal*/, bool pMostraNegativo, bool /*pComprometido*/,
                               bool /*pAtualizaSaldos*/, bool /*pAtualizaDemandas*/,
                               const char16_t* /*pTransacoesDesconsiderar*/, bool /*pCombinadoComPisCofins*/,
                               bool /*pVendaFutura*/, bool /*pEntregaFutura*/, bool /*pArmazem*/,
                               const ZbCallback* /*cbPfMensagem*/, int32_t pItemEstoque, bool pTodoEstoque,
                               const char16_t** plog, int32_t /*pSessao*/, bool /*pAtualizaEstPertenceTerceiros*/) {
  if (plog) *plog = ZbDevolveTexto(QString());
  return ZbChamada<bool>(false, [&]() -> bool {
    QSqlDatabase db = ZbConexaoSessao();
    const int32_t item = pTodoEstoque ? -1 : pItemEstoque;
    Normaliza(db, pEmpresa, pRevenda, item);
    if (pMostraNegativo && plog) {
      QString onde = QStringLiteral(" where EMPRESA = ? and REVENDA = ? and QTD_CONTABIL < 0");
      QVariantList chave{pEmpresa, pRevenda};
      if (item >= 0) {
        onde += QStringLiteral(" and ITEM_ESTOQUE = ?");
        chave << item;
      }
      QSqlQuery q = ZbExecuta(
          db, QStringLiteral("select ITEM_ESTOQUE, QTD_CONTABIL from PEC_ITEM_REVENDA") + onde + " order by 1", chave);
      QString log;
      while (q.next()) log += q.value(0).toString() + u';' + q.value(1).toString() + u'\n';
      *plog = ZbDevolveTexto(log);
    }
    return true;
  });
}

void DLL_FinalizaPecas02(int32_t ChaveSessao) {
  Sessoes().remove(ChaveSessao);
  ZbSessao() = ZbContexto();
}

const char16_t* DLL_UltimoErroPecas02(void) { return ZbDevolveTexto(ZbErro()); }

int32_t DLL_SessoesPecas02(void) { return static_cast<int32_t>(Sessoes().size()); }

}  // extern "C"
