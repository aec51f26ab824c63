// Parts price-policy switches of a dealership, the ISS of a tax code and the promotion copy.
#include <QLoggingCategory>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "parts/ComandosNota.h"
#include "parts/dmPecaServer.h"
#include "platform/data/SQLConnection.h"

// Reads price-policy settings from PEC_PARAMETRO through one shared helper, works out the ISS rate
// and tax defaults of a tax code, and copies a promotion to other dealerships. The readers open no
// transaction and let database exceptions reach the caller. The copy runs in its own transaction
// and turns a failure into false.
Q_DECLARE_LOGGING_CATEGORY(lcPecaServer)

namespace {
// A column name cannot be bound as a value, so it is placed in the SQL text; only the keys are
// bound.
QString Coluna(int empresa, int revenda, const char* coluna) {
  TComandosNota c(dmConexao ? dmConexao->SQLConnection : nullptr);
  // The column is one of the fixed names of the callers below.
  const QVariant v = c.Escalar(
      QStringLiteral("select %1 from PEC_PARAMETRO where EMPRESA = ? and REVENDA = ?").arg(QString::fromLatin1(coluna)),
      {empresa, revenda});
  // A null setting becomes an empty string, which the switches below read as off. Trimming lets a
  // padded "S" still match.
  return v.isValid() && !v.isNull() ? v.toString().trimmed() : QString();
}
}  // namespace

bool TdmPecaServer::UtilizaPoliticaAbc(int pEmpresa, int pRevenda) {
  return Coluna(pEmpresa, pRevenda, "UTILIZA_POLT_DEPTO_ABC") == QLatin1String("S");
}

// This is also the gate of UtilizaPoliticaOrigemPercentual, which reads a percentage only when it
// returns true.
bool TdmPecaServer::UtilizaPoliticaOrigem(int pEmpresa, int pRevenda) {
  return Coluna(pEmpresa, pRevenda, "UTILIZA_POLITICA_ORIGEM_PC_IT") == QLatin1String("S");
}

bool TdmPecaServer::UtilizaPoliticaOrigemPercentual(int pEmpresa, int pRevenda, const QString& pOrigemPeca,
                                                    double& pPercent) {
  // Cleared first, so the caller gets 0 rather than an old value when the policy is off.
  pPercent = 0;
  if (!UtilizaPoliticaOrigem(pEmpresa, pRevenda)) return false;
  // Only origin "I" picks the imported percentage; any other, even an empty one, takes the
  // national. Text that is no number converts to 0, so true with 0 percent is possible.
  pPercent = Coluna(pEmpresa, pRevenda,
                    pOrigemPeca == QLatin1String("I") ? "PER_ORIGEM_IMPORTADO_PC_IT" : "PER_ORIGEM_NACIONAL_PC_IT")
                 .toDouble();
  return true;
}

void TdmPecaServer::BuscaAliquotaISS(int PCodTributacao, double& PAliquota_iss, double& PBase_ICMS,
                                     int& POperacao_fiscal, QString& PIsento_Outro) {
  // These defaults stand when the tax code is not found. PAliquota_iss has no default: without a
  // rate from either query, the caller's own value remains.
  POperacao_fiscal = 1;
  PBase_ICMS = 100;
  PIsento_Outro = QStringLiteral("O");
  TComandosNota c(dmConexao ? dmConexao->SQLConnection : nullptr);
  const int empresa = Aplicacao ? Aplicacao->Empresa() : 0, revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  QSqlQuery& r = c.Consulta(QStringLiteral("select PCT_ISSQN from GER_REVENDA where EMPRESA = ? and REVENDA = ?"),
                            {empresa, revenda});
  if (r.next()) PAliquota_iss = Num(r.value(0));
  r.finish();
  QSqlQuery& t = c.Consulta(QStringLiteral("select OPERACAO_FISCAL, ALIQUOTA_ISSQN, BASE_ICM, BCRED_ISEN_OUT from "
                                           "GER_CODIGO_TRIBUTACAO where EMPRESA = ? and CODIGO_TRIBUTACAO = ?"),
                            {empresa, PCodTributacao});
  if (t.next()) {
    // The tax code's rate replaces the dealership's only for operation 5 and when it is filled in.
    // With 5 at the dealership and 2 on the code, operation 5 gives 2 and operation 1 keeps 5.
    if (Txt(t.value(0)) == QLatin1String("5") && !t.value(1).isNull()) PAliquota_iss = Num(t.value(1));
    POperacao_fiscal = Txt(t.value(0)).toInt();
    PBase_ICMS = Num(t.value(2));
    PIsento_Outro = Txt(t.value(3));
  }
  t.finish();
}

bool TdmPecaServer::DuplicaPromocao(int iPfEmpresa, int iPfRevenda, int iPfPromocao, const QString& sPfSelecionados) {
  TSQLConnection* con = dmConexao ? dmConexao->SQLConnection : nullptr;
  if (!con) return false;
  bool iniciada = false;
  try {
    TComandosNota c(con);
    con->StartTransaction();
    iniciada = true;
    for (const QString& bruto : sPfSelecionados.split(u';')) {
      const QString peca = bruto.trimmed();
      // The first empty piece ends the list: "3;4;" copies to 3 and 4, while "3;;4" stops after 3.
      // An empty selection therefore copies nothing and still returns true.
      if (peca.isEmpty()) break;
      bool ok = false;
      const int destino = peca.toInt(&ok);
      if (!ok) throw Exception(QStringLiteral("Revenda inválida [%1].").arg(peca));
      // The search restarts from the source number for each destination: if promotion 7 is copied
      // where 7 and 8 exist, it becomes 9. Copies at different dealerships may thus carry
      // different numbers.
      int numero = iPfPromocao;
      while (c.Existe(QStringLiteral("select 1 from PEC_PROMOCAO where EMPRESA = ? and REVENDA = ? and PROMOCAO = ?"),
                      {iPfEmpresa, destino, numero}))
        ++numero;
      c.Executa(QStringLiteral("insert into PEC_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, DES_PROMOCAO, COND_PAGAMENTO, "
                               "DTA_INICIO, DTA_FIM, DEPARTAMENTOS_VALIDADE, ATUALIZA_DEMANDA) select EMPRESA, ?, ?, "
                               "DES_PROMOCAO, COND_PAGAMENTO, DTA_INICIO, DTA_FIM, DEPARTAMENTOS_VALIDADE, "
                               "ATUALIZA_DEMANDA from PEC_PROMOCAO where EMPRESA = ? and REVENDA = ? and PROMOCAO = ?"),
                {destino, numero, iPfEmpresa, iPfRevenda, iPfPromocao});
      // Only parts registered at the destination are copied. The destination is bound twice, first
      // as the new REVENDA and last for the exists test.
      c.Executa(QStringLiteral("insert into PEC_ITEM_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, ITEM_ESTOQUE, PCT_PROMOCAO, "
                               "PRECO_PROMOCAO, QTD_VENDIDA) select P.EMPRESA, ?, ?, P.ITEM_ESTOQUE, P.PCT_PROMOCAO, "
                               "P.PRECO_PROMOCAO, P.QTD_VENDIDA from PEC_ITEM_PROMOCAO P where P.EMPRESA = ? and "
                               "P.REVENDA = ? and P.PROMOCAO = ? and exists (select 1 from PEC_ITEM_REVENDA R where "
                               "R.EMPRESA = P.EMPRESA and R.REVENDA = ? and R.ITEM_ESTOQUE = P.ITEM_ESTOQUE)"),
                {destino, numero, iPfEmpresa, iPfRevenda, iPfPromocao, destino});
    }
    con->Commit();
    return true;
  } catch (const std::exception& e) {
    qCWarning(lcPecaServer) << "promotion copy rolled back:" << e.what();
    // Rolls back only a transaction this method started and that is still open.
    if (iniciada && con->InTransaction()) con->Rollback();
    return false;
  }
}
