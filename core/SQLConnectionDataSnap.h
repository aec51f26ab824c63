#pragma once
// The connection of the remote edition: a dbExpress connection whose driver reaches an
// application server, with the remote-call connection the proxies of its server methods use.
// This program never creates one (its server modules run in its own process); a connection of
// any other kind has no remote-call connection.

#include "platform/data/SQLConnection.h"

class TDBXConnection;

class TSQLConnectionDataSnap : public TSQLConnection {
 public:
  // The remote-call connection is the caller's; it must outlive this connection's use.
  explicit TSQLConnectionDataSnap(TDBXConnection* ADBXConnection, TComponent* AOwner = nullptr);

  TDBXConnection* DBXConnection() const { return FDBXConnection; }
  void SetDBXConnection(TDBXConnection* v) { FDBXConnection = v; }

 private:
  TDBXConnection* FDBXConnection;
};

// The remote-call connection of a connection: nullptr for none, or for a connection that is not
// of the remote edition.
TDBXConnection* DBXConnectionDe(const TSQLConnection* Conexao);
