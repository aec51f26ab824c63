// The special-customer classification published by the general-functions server: each call
// runs on a rule module of its own, created for the call.
#include "core/Aplicacao.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "general/functions/dmIntegracaoQuarnKovoFuncoesGerais.h"

// Passes the classification questions on to the method of the same name in a local
// TdmIntegracaoQuarnKovoFuncoesGerais object. The object is destroyed on return, so nothing set on
// it reaches a later call. The caller supplies the connection, and exceptions pass through to it
// unchanged.
int TdmFuncoesGeraisServer::ClassificaCliente(TSQLConnection* Conexao, int Empresa, int Revenda, int Cliente,
                                              const QString& BancoDados, const QString& DataProcessamento, int Opcao) {
  TdmIntegracaoQuarnKovoFuncoesGerais regras;
  return regras.ClassificaCliente(Conexao, Empresa, Revenda, Cliente, BancoDados, DataProcessamento, Opcao);
}

bool TdmFuncoesGeraisServer::TestaParametroClassificacao(TSQLConnection* Conexao, int Empresa, int Cliente,
                                                         int NroVeiculos, int Aquisicao, int Condicao,
                                                         const QString& Marca, const QString& Modelo,
                                                         const QString& Local, const QString& NovoUsado,
                                                         const QString& BancoDados, const QString& DataProcessamento) {
  TdmIntegracaoQuarnKovoFuncoesGerais regras;
  // Set before the call because it is a member of the module and not an argument; the same name is
  // also passed as BancoDados below.
  regras.sPbBanco = BancoDados;
  return regras.TestaParametroClassificacao(Conexao, Empresa, Cliente, NroVeiculos, Aquisicao, Condicao, Marca, Modelo,
                                            Local, NovoUsado, BancoDados, DataProcessamento);
}

int TdmFuncoesGeraisServer::BuscaNroRevisoes(TSQLConnection* Conexao, const QString& Chassi, int Empresa,
                                             const QString& DataProcessamento, int& TotalRevisoes) {
  TdmIntegracaoQuarnKovoFuncoesGerais regras;
  // The database name is taken from the session here, empty without one, since this method has no
  // parameter for it. TotalRevisoes is handed on by reference.
  return regras.BuscaNroRevisoes(Conexao, Chassi, Aplicacao ? Aplicacao->BancoDados() : QString(), Empresa,
                                 DataProcessamento, TotalRevisoes);
}
