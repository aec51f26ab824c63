// The release of wholesale conference lines: one wholesale-utilities object per call, on the
// module's connection, with the session's processing date and database kind.
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "parts/FuncoesAtacado.h"
#include "parts/dmPecaServer.h"

void TdmPecaServer::LiberaItensConferencia(int Empresa, int Revenda, const QString& Conteudo,
                                           const QString& NumeroCaixa) {
  TAtacadoUtils atacado;
  atacado.DataProcessamento = Aplicacao ? Aplicacao->DataProcessamento() : 0;
  atacado.BancoDados = Aplicacao ? Aplicacao->BancoDados() : QString();
  atacado.LiberaItensConferencia(dmConexao ? dmConexao->SQLConnection : nullptr, Empresa, Revenda, Conteudo,
                                 NumeroCaixa);
}
