// Forwards of the general-functions client to the server method of the same name.
#include <QCoreApplication>
#include <QFileInfo>

#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/dmFuncoesGeraisServer.h"

void TdmFuncoesGerais::PovoaUsa4CasasDecimais() { FServidor->PovoaUsa4CasasDecimais(); }

void TdmFuncoesGerais::VerificaVersao(const QString& pVersao, const QString& pAplicacao) {
  QString programa = pAplicacao;
  if (programa.isEmpty()) programa = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUpper();
  FServidor->VerificaVersao(programa, pVersao);
}

QString TdmFuncoesGerais::RetornaCodPropriedadeVeiculoInventario(int pEmpresa, int pRevenda, const QString& Veiculo,
                                                                 const QString& DataLimite, int& pCliente,
                                                                 QString& pFisJur) {
  return FServidor->RetornaCodPropriedadeVeiculoInventario(pEmpresa, pRevenda, Veiculo, DataLimite, pCliente, pFisJur);
}

int TdmFuncoesGerais::BuscaFrequenciaSMS(int iPfEmpresa, int iPfRevenda) {
  return FServidor->BuscaFrequenciaSMS(iPfEmpresa, iPfRevenda);
}

void TdmFuncoesGerais::VerificaCertificados() { FServidor->VerificaCertificados(); }
