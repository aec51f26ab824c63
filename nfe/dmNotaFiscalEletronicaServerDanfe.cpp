// The DANFE of a note as a Base64 PDF, for storage with the note.
#include "core/Aplicacao.h"
#include "nfe/ImprimeDanfe.h"
#include "nfe/dmNotaFiscalEletronicaServer.h"
#include "platform/data/Field.h"
#include "platform/data/SQLDataSet.h"
#include "platform/rtl/SysUtils.h"

void TdmNotaFiscalEletronicaServer::GeraDanfeBase64(int Empresa, int Revenda, QString& Danfe, const QString& Chave,
                                                    const QString& Xml) {
  Danfe.clear();
  // The dealership's logo.
  sdsAux->Close();
  sdsAux->SetCommandText(
      QStringLiteral("select LOGOMARCA from GER_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA"));
  sdsAux->ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(Empresa);
  sdsAux->ParamByName(QStringLiteral("REVENDA")).SetAsInteger(Revenda);
  sdsAux->Open();
  const QString logo = sdsAux->IsEmpty() ? QString() : sdsAux->FieldByName(QStringLiteral("LOGOMARCA"))->AsString();
  sdsAux->Close();
  QString erro;
  if (!GeraDanfeBase64Pdf(Xml, Chave, logo, Aplicacao ? Aplicacao->ModuloDanfe() : QString(), Danfe, erro))
    throw EInOutError(QStringLiteral("DANFE da NF-e [%1] não gerado: %2").arg(Chave, erro));
}
