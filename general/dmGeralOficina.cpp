// Forwarders of the general client module to the workshop part lines, the dual-taxation balances
// and the workshop checks of the server module.
#include "general/dmGeral.h"
#include "general/dmGeralServer.h"

// Passes workshop and dual-taxation calls on to the server module through FServidor, with no
// calculation, check or state of its own. FServidor is dereferenced directly, so the server module
// must be in place before these methods are called. Results come back unchanged, and so do the
// texts the server writes into reference parameters. Exceptions are not caught here and reach the
// caller. The long runs of int arguments are matched by position, so a swapped pair would still
// compile; keep both signatures in step when one changes.
void TdmGeral::SomaQuantidadePecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                                    const QString& SerieNotaFiscal, const QString& TipoTransacao,
                                                    int Contador, int ItemEstoque, int OrdemItemNf,
                                                    double quantidadeDevolvida) {
  FServidor->SomaQuantidadePecPecaDuasTributacoes(Empresa, Revenda, NumeroNotaFiscal, SerieNotaFiscal, TipoTransacao,
                                                  Contador, ItemEstoque, OrdemItemNf, quantidadeDevolvida);
}

// The quantity goes on with the sign it came with: the direction lies in the method called, not in
// a negated value, so a caller passes the used quantity just as it would pass a returned one to
// the adding method.
void TdmGeral::SubtraiQuantidadePecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                                       const QString& SerieNotaFiscal, const QString& TipoTransacao,
                                                       int Contador, int ItemEstoque, int OrdemItemNf,
                                                       double quantidadeUtilizada) {
  FServidor->SubtraiQuantidadePecPecaDuasTributacoes(Empresa, Revenda, NumeroNotaFiscal, SerieNotaFiscal,
                                                     TipoTransacao, Contador, ItemEstoque, OrdemItemNf,
                                                     quantidadeUtilizada);
}

// Takes the same arguments as the plain subtraction but hands back the server's bool, which the
// caller has to look at; the plain one returns nothing.
bool TdmGeral::SubtraiQuantidadeComSaldoPecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                                               const QString& SerieNotaFiscal,
                                                               const QString& TipoTransacao, int Contador,
                                                               int ItemEstoque, int OrdemItemNf,
                                                               double quantidadeUtilizada) {
  return FServidor->SubtraiQuantidadeComSaldoPecPecaDuasTributacoes(Empresa, Revenda, NumeroNotaFiscal,
                                                                    SerieNotaFiscal, TipoTransacao, Contador,
                                                                    ItemEstoque, OrdemItemNf, quantidadeUtilizada);
}

bool TdmGeral::DevolveItemOS(int Empresa, int Revenda, int Contato, int NroSolicitacao, int NroLancamento,
                             double Quantidade) {
  return FServidor->DevolveItemOS(Empresa, Revenda, Contato, NroSolicitacao, NroLancamento, Quantidade);
}

bool TdmGeral::ExclusaoItemOS(int Empresa, int Revenda, int Contato, int NroSolicitacao, int NroLancamento) {
  return FServidor->ExclusaoItemOS(Empresa, Revenda, Contato, NroSolicitacao, NroLancamento);
}

// Seven int keys stand in a row before TipoOperacao, which is passed on as received, without
// trimming or a check of its value.
bool TdmGeral::Orcamento_OperacoesNaPecPecaDuasTrib(int Empresa, int Revenda, int Contato, int NroOrcamento,
                                                    int NroSolicitacao, int NroLancamento, int ItemEstoque,
                                                    const QString& TipoOperacao) {
  return FServidor->Orcamento_OperacoesNaPecPecaDuasTrib(Empresa, Revenda, Contato, NroOrcamento, NroSolicitacao,
                                                         NroLancamento, ItemEstoque, TipoOperacao);
}

// Unlike its neighbours this one adds an argument: the module's own CallbackRelatorioErro() goes
// along as the last parameter, so callers need not supply it.
bool TdmGeral::GravaPecaPendenteOS(int Empresa, int Revenda, int Contato, int Nro_Solicitacao, int Nro_Lancamento,
                                   int Nro_OS) {
  return FServidor->GravaPecaPendenteOS(Empresa, Revenda, Contato, Nro_Solicitacao, Nro_Lancamento, Nro_OS,
                                        CallbackRelatorioErro());
}

// contatos is an output handed through by reference, so what the server puts there lands directly
// in the caller's string. Note that it stands before Cliente in the list.
bool TdmGeral::PossuiAtendimentoAberto(int Empresa, int Revenda, int Vendedor, const QString& Tipo,
                                       QString& contatos, int Cliente) {
  return FServidor->PossuiAtendimentoAberto(Empresa, Revenda, Vendedor, Tipo, contatos, Cliente);
}

// sPfMsge is passed by reference in the same way and carries the server's text back next to the
// bool.
bool TdmGeral::VeiculoPossuiOSInternaAberta(const QString& psTipoTransacao, const QString& psChassi,
                                            QString& sPfMsge) {
  return FServidor->VeiculoPossuiOSInternaAberta(psTipoTransacao, psChassi, sPfMsge);
}

bool TdmGeral::EncerrarOSPorSolicitacaoScania() { return FServidor->EncerrarOSPorSolicitacaoScania(); }
