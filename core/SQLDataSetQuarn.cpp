/*
 * Runs a client dataset's command text as a statement, either through the server module's proxy or
 * through a temporary dataset on the assigned connection. Both roads end in true or in an
 * exception, and the same setting decides how Refresh gets new rows.
 */
#include "core/SQLDataSetQuarn.h"

#include <memory>

#include "core/SQLConnectionDataSnap.h"
#include "core/dmConexaoServerClient.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"

TSQLDataSetQuarn::TSQLDataSetQuarn(TComponent* AOwner) : TClientDataSet(AOwner) { FTecnologia = tClientServer; }

TSQLDataSetQuarn::~TSQLDataSetQuarn() = default;

bool TSQLDataSetQuarn::ExecSQL(bool ExecDirect) {
  if (FTecnologia == tDataSnap) {
    // The remote edition: the statement goes to the server module through its proxy. This
    // program's connections have no remote-call connection, so here the proxy refuses at once.
    QString erro;
    {
      TdmConexaoServerClient xPbConexaoSC(DBXConnectionDe(FSQLConnection));
      if (!xPbConexaoSC.ExecutaDML(CommandText(), false)) {
        erro = xPbConexaoSC.GetMensagemErro();
        // A refusal without a text must still fill erro, since the test below takes an empty one
        // for success.
        if (erro.isEmpty()) erro = QStringLiteral("O servidor recusou o comando sem informar o motivo.");
      }
    }
    // Raised outside the inner block, so the proxy is already destroyed by then.
    if (!erro.isEmpty()) throw EDatabaseError(erro);
    return true;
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
