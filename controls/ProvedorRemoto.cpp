/*
 * Finds the provider by name among the server module's components and links the dataset to it;
 * both checks run before the first setter, so a failed call leaves cds unchanged.
 */
#include "controls/ProvedorRemoto.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"

void LigaProvedorRemoto(TClientDataSet& cds, TComponent* Servidor, const QString& Provedor) {
  if (!Servidor) throw EDatabaseError(QStringLiteral("Servidor remoto não informado."));
  auto* dsp = Servidor->FindComponentAs<TDataSetProvider>(Provedor);
  if (!dsp) throw EDatabaseError(QStringLiteral("Provedor remoto não encontrado: [%1]").arg(Provedor));
  cds.SetRemoteServer(Servidor);
  cds.SetProviderName(Provedor);
  cds.SetProvider(dsp);
}
