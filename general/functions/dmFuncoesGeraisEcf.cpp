// Forwards of the general-functions client for the fiscal printer's control file.
#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "util/MessageCallback.h"

// Passes the calls on the fiscal printer's control file to FServidor with their arguments in the
// same order, and hands its results straight back. FServidor is used without a test, so it has to
// be set before any of these methods is called. ImpressoraFiscalOK alone adds something, the
// callback from CallbackMensagem().
bool TdmFuncoesGerais::ImpressoraFiscalOK(const QString& PCaixa) {
  return FServidor->ImpressoraFiscalOK(PCaixa, CallbackMensagem());
}

void TdmFuncoesGerais::AtualizaVendaBrutaEcf(const QString& PPastaArqCriptECF, const QString& PSerieECF,
                                             double PGrandeTotal) {
  FServidor->AtualizaVendaBrutaEcf(PPastaArqCriptECF, PSerieECF, PGrandeTotal);
}

void TdmFuncoesGerais::RetornaDadosUltimaRedZSavrel(const QString& Pimpressora, QString& PDataReducao,
                                                    QString& PUltimaContadorReducaoZ, QString& PUltimaContadorCOO,
                                                    QString& PUltimaContadorCRO, QString& PUltimaVendaBruta) {
  // Nothing is returned: the five text parameters are references passed straight through, so the
  // caller sees whatever the server method writes there.
  FServidor->RetornaDadosUltimaRedZSavrel(Pimpressora, PDataReducao, PUltimaContadorReducaoZ, PUltimaContadorCOO,
                                          PUltimaContadorCRO, PUltimaVendaBruta);
}

bool TdmFuncoesGerais::PodeRecomporArquivoEcfSC(int PContadorReducaoZ, int PContadorCRO, double PVendaBruta,
                                                const QString& PConteudo, const QString& PSerieOuValor,
                                                const QString& PImpressora) {
  return FServidor->PodeRecomporArquivoEcfSC(PContadorReducaoZ, PContadorCRO, PVendaBruta, PConteudo, PSerieOuValor,
                                             PImpressora);
}
