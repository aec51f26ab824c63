/*
 * Gives the remote connection its driver name and finds the remote-call connection behind a
 * general connection pointer.
 */
#include "core/SQLConnectionDataSnap.h"

TSQLConnectionDataSnap::TSQLConnectionDataSnap(TDBXConnection* ADBXConnection, TComponent* AOwner)
    : TSQLConnection(AOwner), FDBXConnection(ADBXConnection) {
  SetDriverName(QStringLiteral("DataSnap"));
}

TDBXConnection* DBXConnectionDe(const TSQLConnection* Conexao) {
  // Casting a null pointer gives null too, so null needs no test of its own.
  auto* remota = dynamic_cast<const TSQLConnectionDataSnap*>(Conexao);
  return remota ? remota->DBXConnection() : nullptr;
}
