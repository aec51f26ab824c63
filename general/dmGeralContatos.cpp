// Forwarders of the general client module to the CRM contact distribution and campaign contacts
// of the server module.
#include "general/dmGeral.h"
#include "general/dmGeralServer.h"

// Both methods here hand their work to FServidor, which must be set, and add the current
// error-report callback, so callers never pass one. In this one a pDataInicialContato of 0 or less
// becomes empty text, while 45000.75 becomes the text of day 45000 without its time. The two enums
// travel as plain numbers, so reordering their enumerators would change what the server receives.
void TdmGeral::DistribuiContatos(const TDataPacket& pClientes, const TDataPacket& pcdsVenCliente,
                                 const TDataPacket& pVeiculos, const QString& psLcOrigem, const QString& psLcChassi,
                                 const QString& pedtSelCampanha, const QString& plstVendedorCampanha,
                                 const QString& psLcDescricao, const QString& pDestino,
                                 const QString& pedtSelVendedorCampanha, const QString& pedtDescricaoContatoGerado,
                                 int piLcTipoRevisaoServico, int piLcTipoContato, int piLcSubTipoContato,
                                 int piLcFormaContato, int piLcOrigemTrafego, int piLcAno, int piLcMes, int pCampanha,
                                 bool pckbVerificarContatoAberto, bool pckbEncaminharUltimoUsuario,
                                 TDateTime pDataInicialContato, TTipoEncaminhamento TipoEncaminhamento,
                                 TPrioridadeEncaminhamento PrioridadeEncaminhamento,
                                 const QString& ListaDepartamentos) {
  // The server takes the day as text in the short date format (empty for no day) and the two
  // choices as their ordinal numbers.
  const QString dataInicial = pDataInicialContato > 0 ? DateToStr(pDataInicialContato) : QString();
  // The callback is fetched at each call because every connection check replaces it; it is null
  // before the first one. Error reports that arrive through it are kept in dmGeral and shown after
  // this call has returned. The long runs of int and string arguments are matched by position
  // alone, so two swapped ones would still compile.
  FServidor->DistribuiContatos(pClientes, pcdsVenCliente, pVeiculos, psLcOrigem, psLcChassi, pedtSelCampanha,
                               plstVendedorCampanha, psLcDescricao, pDestino, pedtSelVendedorCampanha,
                               pedtDescricaoContatoGerado, piLcTipoRevisaoServico, piLcTipoContato, piLcSubTipoContato,
                               piLcFormaContato, piLcOrigemTrafego, piLcAno, piLcMes, pCampanha,
                               pckbVerificarContatoAberto, pckbEncaminharUltimoUsuario, dataInicial,
                               static_cast<int>(TipoEncaminhamento), static_cast<int>(PrioridadeEncaminhamento),
                               ListaDepartamentos,
                               CallbackRelatorioErro());
}

// Returns the server's number unchanged. Here pDataInicialContato is already text and is passed on
// as it is, so the caller must do the formatting that DistribuiContatos does itself.
int TdmGeral::GravaContatoCampanha(int Empresa, int Revenda, int Cliente, int Campanha, int Vendedor,
                                   const QString& Descricao, const QString& Origem, int pTipoRevisaoServico,
                                   const QString& pChassi, int pTipoContato, int pSubTipoContato, int Ano_Agenda,
                                   int Mes_Agenda, int pFormaContato, int pOrigemTrafego, int pPeriodoRespostaQues,
                                   const QString& pQuestionarioResp, const QString& pDataInicialContato,
                                   int pContatoReparoPendente, int pEmpresaReparoPendente,
                                   int pRevendaReparoPendente) {
  // The callback goes in sixth place, between Vendedor and Descricao, not last as in
  // DistribuiContatos; from there on each argument sits one position later than in this method's
  // own list.
  return FServidor->GravaContatoCampanha(Empresa, Revenda, Cliente, Campanha, Vendedor, CallbackRelatorioErro(),
                                         Descricao, Origem, pTipoRevisaoServico, pChassi, pTipoContato,
                                         pSubTipoContato, Ano_Agenda, Mes_Agenda, pFormaContato, pOrigemTrafego,
                                         pPeriodoRespostaQues, pQuestionarioResp, pDataInicialContato,
                                         pContatoReparoPendente, pEmpresaReparoPendente, pRevendaReparoPendente);
}
