// The DANFE of a note as a Base64 PDF, for storage with the note.
#include "core/Aplicacao.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "nfe/ImprimeDanfe.h"
#include "nfe/dmNotaFiscalEletronicaServer.h"
#include "platform/rtl/SysUtils.h"

void TdmNotaFiscalEletronicaServer::GeraDanfeBase64(int Empresa, int Revenda, QString& Danfe, const QString& Chave,
                                                    const QString& Xml) {
  Danfe.clear();
  // The dealership's logo, as the print context of the general functions gives it (its other
  // outputs are not used here).
  if (!dmFuncoesGeraisServer)
    throw Exception(QStringLiteral("DANFE da NF-e [%1] não gerado: módulo de funções gerais não criado.").arg(Chave));
  int tipoIntegracao = 0;
  QString logo, marcaDagua;
  dmFuncoesGeraisServer->CriaImprimeDanfe(Empresa, Revenda, Chave, tipoIntegracao, logo, marcaDagua, false);
  QString erro;
  if (!GeraDanfeBase64Pdf(Xml, Chave, logo, Aplicacao ? Aplicacao->ModuloDanfe() : QString(), Danfe, erro,
                          Aplicacao ? Aplicacao->PastaPrograma() : QString()))
    throw EInOutError(QStringLiteral("DANFE da NF-e [%1] não gerado: %2").arg(Chave, erro));
}
