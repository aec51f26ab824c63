#pragma once
// A command on a remote-call connection: type, text (for a server method "Class.Method") and
// the parameters by position. Objects handed back by a call may be left with the command, which
// frees them on its next execution or when it goes.

#include <QString>
#include <memory>
#include <vector>

#include "core/DBXParameter.h"
#include "platform/rtl/Component.h"

class TDBXConnection;

class TDBXCommand {
 public:
  explicit TDBXCommand(TDBXConnection& Connection) : FConnection(Connection) {}
  ~TDBXCommand();
  TDBXCommand(const TDBXCommand&) = delete;
  TDBXCommand& operator=(const TDBXCommand&) = delete;

  const QString& CommandType() const { return FCommandType; }
  void SetCommandType(const QString& v) { FCommandType = v; }
  const QString& Text() const { return FText; }
  void SetText(const QString& v) { FText = v; }

  std::vector<TDBXParameter>& Parameters() { return FParameters; }
  const std::vector<TDBXParameter>& Parameters() const { return FParameters; }
  // The parameter at a position; EDatabaseError when there is none.
  TDBXParameter& Parameter(int Index);

  void Prepare();
  bool Prepared() const { return FPrepared; }
  // Frees the objects left by the previous execution, prepares when not yet prepared, empties the
  // out and return parameters, runs.
  void ExecuteUpdate();

  // Keeps an object handed back by this command until its next execution or its end.
  void FreeOnExecute(std::unique_ptr<TComponent> Objeto);
  int ObjetosGuardados() const { return static_cast<int>(FObjetos.size()); }

  TDBXConnection& Connection() const { return FConnection; }

 private:
  TDBXConnection& FConnection;
  QString FCommandType;
  QString FText;
  std::vector<TDBXParameter> FParameters;
  std::vector<std::unique_ptr<TComponent>> FObjetos;
  bool FPrepared = false;
};
