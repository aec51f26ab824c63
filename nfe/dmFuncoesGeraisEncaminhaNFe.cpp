// Forwards of the general-functions client to the server's NF-e number voiding and DF-e / CT-e
// distribution downloads (their server methods live in this library).
#include "general/dmGeralCallback.h"
#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/dmFuncoesGeraisServer.h"

// Hands every request to FServidor in a single call and returns its bool unchanged, with no check
// or conversion of the arguments on the way. Results travel back through the non-const QString
// parameters, which are passed on as the caller's own variables. FServidor must therefore be set
// before any of these methods runs. Only the two distribution methods add something of their own,
// the value of CallbackRelatorioErro().
bool TdmFuncoesGerais::InutilizaNFE(int pAno, int pModelo, int pSerie, const QString& pJustificativa,
                                    double pNroInicial, double pNroFinal, QString& pStatus, QString& pMotivo,
                                    QString& pProtocolo, QString& pXmlInutilizacao) {
  return FServidor->InutilizaNFE(pAno, pModelo, pSerie, pJustificativa, pNroInicial, pNroFinal, pStatus, pMotivo,
                                 pProtocolo, pXmlInutilizacao);
}

// Unlike InutilizaNFE, the caller supplies the state code, environment, service, CNPJ and
// certificate settings itself.
bool TdmFuncoesGerais::InutilizaNFEServer(int pAno, int pModelo, int pSerie, const QString& pJustificativa,
                                          double pNroInicial, double pNroFinal, int pNfeCodigoUf, int pNfeAmbiente,
                                          const QString& pWsNfeInutilizacao, const QString& pNfeTipoUtilizacao,
                                          const QString& pWsIntegracaoNfe, const QString& pCNPJ,
                                          const QString& pNfeCertificado, const QString& pPathCertificado,
                                          const QString& pPasswordCertificado, QString& pStatus, QString& pMotivo,
                                          QString& pProtocolo, QString& pXmlInutilizacao) {
  // Long runs of neighbouring arguments share the type QString, so two swapped names would still
  // compile; keep this order equal to the server method's.
  return FServidor->InutilizaNFEServer(pAno, pModelo, pSerie, pJustificativa, pNroInicial, pNroFinal, pNfeCodigoUf,
                                       pNfeAmbiente, pWsNfeInutilizacao, pNfeTipoUtilizacao, pWsIntegracaoNfe, pCNPJ,
                                       pNfeCertificado, pPathCertificado, pPasswordCertificado, pStatus, pMotivo,
                                       pProtocolo, pXmlInutilizacao);
}

bool TdmFuncoesGerais::DistribuicaoCTe(int pEmpresa, int pRevenda, qint64 pNSU, QString& pStatus, QString& pMotivo,
                                       const QString& pCNPJ) {
  // The callback goes between pNSU and pStatus, while pCNPJ stays last.
  return FServidor->DistribuicaoCTe(pEmpresa, pRevenda, pNSU, CallbackRelatorioErro(), pStatus, pMotivo, pCNPJ);
}

bool TdmFuncoesGerais::DistribuicaoDFe(int pEmpresa, int pRevenda, qint64 pNSU, QString& pStatus, QString& pMotivo,
                                       const QString& pCNPJ) {
  // Same argument order as DistribuicaoCTe; only the server method called differs.
  return FServidor->DistribuicaoDFe(pEmpresa, pRevenda, pNSU, CallbackRelatorioErro(), pStatus, pMotivo, pCNPJ);
}
