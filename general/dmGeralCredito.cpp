// Forwarders of the general client module to the customer credit services and the title change
// permission of the server module.
#include "general/dmGeral.h"
#include "general/dmGeralServer.h"
#include "platform/data/ClientDataSet.h"

// Puts the customer credit questions to FServidor, the server half this module holds, and returns
// its answers unchanged. FServidor is used without a test, so it has to be set before the first
// call. The two VerificaCreditoCliente overloads turn the processing date into text on the way.
// Reference parameters are handed on as the caller's own variables, so a second answer can come
// back beside the return value. ValorTitulosAbertoMensal alone does work of its own: it turns the
// packet it receives into a dataset for the caller.
int TdmGeral::VerificaCreditoCliente(int Empresa, int Revenda, int Contato, int Contador, int Nro_OS, int Cliente,
                                     int Status, const QString& Tipo_Servico_OS, TDateTime DataProcessamento,
                                     const QString& BancoDados, const QString& pParcelas) {
  return FServidor->VerificaCreditoClienteA(Empresa, Revenda, Contato, Contador, Nro_OS, Cliente, Status,
                                            Tipo_Servico_OS, DateTimeToStr(DataProcessamento), BancoDados, pParcelas);
}

// Chosen when the caller gives two double variables after BancoDados. They travel on to
// VerificaCreditoClienteB, so totals can come back beside the int result; the shorter overload
// goes to VerificaCreditoClienteA and has no such outputs.
int TdmGeral::VerificaCreditoCliente(int Empresa, int Revenda, int Contato, int Contador, int Nro_OS, int Cliente,
                                     int Status, const QString& Tipo_Servico_OS, TDateTime DataProcessamento,
                                     const QString& BancoDados, double& dPfTotPrazo, double& dPfTotVencido,
                                     const QString& pParcelas, bool pConsideraContatoAtual) {
  return FServidor->VerificaCreditoClienteB(Empresa, Revenda, Contato, Contador, Nro_OS, Cliente, Status,
                                            Tipo_Servico_OS, DateTimeToStr(DataProcessamento), BancoDados,
                                            dPfTotPrazo, dPfTotVencido, pParcelas, pConsideraContatoAtual);
}

double TdmGeral::BuscaValoresNaoFaturados(int pCliente, int pGrupo, int pcontato, bool pConsideraContatoAtual) {
  return FServidor->BuscaValoresNaoFaturados(pCliente, pGrupo, pcontato, pConsideraContatoAtual);
}

int TdmGeral::ValidaClienteFaturamento(int Empresa, int Revenda, int Contato, int Nro_os, int ClienteFat,
                                       const QString& Tipo_Servico_os) {
  return FServidor->ValidaClienteFaturamento(Empresa, Revenda, Contato, Nro_os, ClienteFat, Tipo_Servico_os);
}

int TdmGeral::BuscaSituacaoAprovacao(int Empresa, int Revenda, int Contato, int Funcao, int& Aprovacao, int Condicao,
                                     double Valor_aprovacao) {
  return FServidor->BuscaSituacaoAprovacao(Empresa, Revenda, Contato, Funcao, Aprovacao, Condicao, Valor_aprovacao);
}

bool TdmGeral::ConsultarAnaliseCreditoDeps(int piEmpresa, int piRevenda, int piCliente, double pdLimiteRequisitado,
                                           QString& psRetorno, bool pbVerificarUtilizaIntegracao) {
  return FServidor->ConsultarAnaliseCreditoDeps(piEmpresa, piRevenda, piCliente, pdLimiteRequisitado, psRetorno,
                                                pbVerificarUtilizaIntegracao);
}

void TdmGeral::GravaLimiteCredito(int piEmpresa, int piRevenda, int piCliente, bool pbVerificaUtilizaIntegracao) {
  FServidor->GravaLimiteCredito(piEmpresa, piRevenda, piCliente, pbVerificaUtilizaIntegracao);
}

// The bool result and the two last parameters belong together: pbExistemFuncoesComplementares and
// psMsge are the caller's variables, so read them after the call and not before.
bool TdmGeral::PermiteAlterarPorTipoDocumento(const QString& psTipoDocumento, const QString& psPagarReceber,
                                              bool pbBotaoHabilitado, bool pbManutencaoTitulo, bool pbManutencaoOutra,
                                              int piUsuario, bool& pbExistemFuncoesComplementares, QString& psMsge) {
  return FServidor->PermiteAlterarPorTipoDocumento(psTipoDocumento, psPagarReceber, pbBotaoHabilitado,
                                                   pbManutencaoTitulo, pbManutencaoOutra, piUsuario,
                                                   pbExistemFuncoesComplementares, psMsge);
}

bool TdmGeral::BloqueiaCondicaoZerada(int pContato) { return FServidor->BloqueiaCondicaoZerada(pContato); }

bool TdmGeral::ValorTitulosAbertoMensal(TClientDataSet*& pDatset, int pCliente, int pGrupo) {
  // A new dataset replaces whatever pointer the caller had in pDatset, on failure too. It is
  // created with this module as its owner.
  pDatset = new TClientDataSet(this);
  TDataPacket pacote;
  const bool r = FServidor->ValorTitulosAbertoMensal(pacote, pCliente, pGrupo);
  // An empty packet leaves the dataset created but closed. The caller gets a non-null pointer
  // either way, so the pointer alone does not tell whether there are rows.
  if (!pacote.IsEmpty()) {
    pDatset->SetData(pacote);
    pDatset->Open();
  }
  return r;
}
