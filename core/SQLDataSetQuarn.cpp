#include "core/SQLDataSetQuarn.h"

#include <memory>

#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"

TSQLDataSetQuarn::TSQLDataSetQuarn(TComponent* AOwner) : TClientDataSet(AOwner) { FTecnologia = tClientServer; }

TSQLDataSetQuarn::~TSQLDataSetQuarn() = default;

bool TSQLDataSetQuarn::ExecSQL(bool ExecDirect) {
  if (FTecnologia == tDataSnap) {
    // The remote edition's proxy is not part of the in-process program.
    throw EDatabaseError(QStringLiteral(
        "Execução remota (DataSnap) indisponível: o proxy de chamadas remotas do servidor não está configurado."));
  }
  if (!FSQLConnection) throw EDatabaseError(QStringLiteral("Nenhuma conexão atribuída ao comando [%1].").arg(Name()));
  auto sdsExecutaDML = std::make_unique<TSQLDataSet>(nullptr);
  sdsExecutaDML->SetSQLConnection(FSQLConnection);
  sdsExecutaDML->SetNoMetadata(true);
  sdsExecutaDML->SetCommandText(CommandText());
  sdsExecutaDML->ExecSQL(ExecDirect);
  return true;
}

void TSQLDataSetQuarn::Refresh() {
  if (FTecnologia == tDataSnap) {
    Close();
    Open();
  } else {
    TClientDataSet::Refresh();
  }
}
