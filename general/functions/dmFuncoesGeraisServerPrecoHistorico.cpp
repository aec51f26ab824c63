// The public-price history of stock items (PEC_PRECO_HISTORICO), one price per company, item and
// processing date, with bound values on the shared connection.
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeralCallback.h"
#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "platform/data/SQLConnection.h"
#include "platform/numeracao/Numeracao.h"
#include "platform/rtl/DBXCallback.h"
#include "platform/rtl/SysUtils.h"

bool TdmFuncoesGeraisServer::GravaPrecoHistorico(int pEmpresa, int pItemEstoque, double pPreco,
                                                 TDBXCallback* cbPfMensagem, bool bPfAgenda) {
  try {
    if (!dmConexao || !dmConexao->SQLConnection) throw Exception(QStringLiteral("Sem conexão com o banco de dados."));
    const QDate data = DateTimeToQDate(Aplicacao ? Aplicacao->DataProcessamento() : Date());
    TSQLConnection& c = *dmConexao->SQLConnection;
    if (!c.Connected()) c.Open();
    // Two workstations writing the price of one item and day at once: the second one's insert is
    // refused by the key once the first commits, and it changes that row instead.
    Numeracao::AtualizaOuInclui(
        c.Database(),
        QStringLiteral("update PEC_PRECO_HISTORICO set PRECO_PUBLICO = ? where EMPRESA = ? and ITEM_ESTOQUE = ? and "
                       "DTA_PRECO = ?"),
        {pPreco, pEmpresa, pItemEstoque, data},
        QStringLiteral("insert into PEC_PRECO_HISTORICO (EMPRESA, ITEM_ESTOQUE, DTA_PRECO, PRECO_PUBLICO) values (?, ?, "
                       "?, ?)"),
        {pEmpresa, pItemEstoque, data, pPreco}, QStringLiteral("o preço histórico do item %1").arg(pItemEstoque));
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
