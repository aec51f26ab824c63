#pragma once
// A client dataset that can also execute its command text as a statement. Tecnologia chooses the
// road of the execution: directly on SQLConnection (tClientServer, the in-process road this
// program uses), or through the remote-call proxy of the server module (tDataSnap).

#include "platform/data/ClientDataSet.h"

class TSQLConnection;

enum TTecnologia { tDataSnap, tClientServer };

class TSQLDataSetQuarn : public TClientDataSet {
 public:
  explicit TSQLDataSetQuarn(TComponent* AOwner = nullptr);
  ~TSQLDataSetQuarn() override;

  TTecnologia Tecnologia() const { return FTecnologia; }
  void SetTecnologia(TTecnologia v) { FTecnologia = v; }
  TSQLConnection* SQLConnection() const { return FSQLConnection; }
  void SetSQLConnection(TSQLConnection* v) { FSQLConnection = v; }

  // Executes the command text (ExecDirect: unprepared). The parameters of this dataset are not
  // sent: the text must be complete. Never returns false: every failure raises, with the
  // database's (or the server's) text.
  bool ExecSQL(bool ExecDirect);

  // tDataSnap: close and open again; tClientServer: as a client dataset.
  void Refresh() override;

 private:
  TTecnologia FTecnologia = tClientServer;
  TSQLConnection* FSQLConnection = nullptr;
};
