// The public-price history of stock items (PEC_PRECO_HISTORICO), one price per company, item and
// processing date, with bound values on the shared connection.
#include <QSqlError>
#include <QSqlQuery>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeralCallback.h"
#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "platform/data/SQLConnection.h"
#include "platform/rtl/DBXCallback.h"
#include "platform/rtl/SysUtils.h"

bool TdmFuncoesGeraisServer::GravaPrecoHistorico(int pEmpresa, int pItemEstoque, double pPreco,
                                                 TDBXCallback* cbPfMensagem, bool bPfAgenda) {
  try {
    if (!dmConexao || !dmConexao->SQLConnection) throw Exception(QStringLiteral("Sem conexão com o banco de dados."));
    const QDate data = DateTimeToQDate(Aplicacao ? Aplicacao->DataProcessamento() : Date());
    QSqlQuery q(dmConexao->SQLConnection->Database());
    auto executa = [&q](const QString& sql, const QVariantList& valores) {
      if (!q.prepare(sql)) throw Exception(q.lastError().text());
      for (const QVariant& v : valores) q.addBindValue(v);
      if (!q.exec()) throw Exception(q.lastError().text());
    };
    executa(
        QStringLiteral("select 1 from PEC_PRECO_HISTORICO where EMPRESA = ? and ITEM_ESTOQUE = ? and DTA_PRECO = ?"),
        {pEmpresa, pItemEstoque, data});
    const bool existe = q.next();
    q.finish();
    if (existe)
      executa(QStringLiteral("update PEC_PRECO_HISTORICO set PRECO_PUBLICO = ? where EMPRESA = ? and ITEM_ESTOQUE = ? "
                             "and DTA_PRECO = ?"),
              {pPreco, pEmpresa, pItemEstoque, data});
    else
      executa(QStringLiteral("insert into PEC_PRECO_HISTORICO (EMPRESA, ITEM_ESTOQUE, DTA_PRECO, PRECO_PUBLICO) values "
                             "(?, ?, ?, ?)"),
              {pEmpresa, pItemEstoque, data, pPreco});
    return true;
  } catch (const std::exception& e) {
    if (!bPfAgenda && cbPfMensagem)
      cbPfMensagem->Execute(TJSONValue(QStringLiteral("mtError#$#") + QString::fromUtf8(e.what())));
    return false;
  }
}

bool TdmFuncoesGerais::GravaPrecoHistorico(int pEmpresa, int pItemEstoque, double pPreco, bool bPfAgenda) {
  return FServidor->GravaPrecoHistorico(pEmpresa, pItemEstoque, pPreco, CallbackRelatorioErro(), bPfAgenda);
}
