/*
 * Runs a remote call through the connection, preparing it on first use and clearing old answers
 * before each run. Objects left with FreeOnExecute last until the next ExecuteUpdate, which drops
 * them first, even if the call then raises.
 */
#include "core/DBXCommand.h"

#include "core/DBXConnection.h"
#include "platform/rtl/SysUtils.h"

TDBXCommand::~TDBXCommand() = default;

TDBXParameter& TDBXCommand::Parameter(int Index) {
  if (Index < 0 || Index >= static_cast<int>(FParameters.size()))
    throw EDatabaseError(QStringLiteral("O comando [%1] não tem o parâmetro %2.").arg(FText).arg(Index));
  return FParameters[static_cast<size_t>(Index)];
}

void TDBXCommand::Prepare() {
  FConnection.PrepareCommand(*this);
  // Set only after PrepareCommand has returned, so a refused command is prepared again next time.
  FPrepared = true;
}

void TDBXCommand::ExecuteUpdate() {
  FObjetos.clear();
  if (!FPrepared) Prepare();
  // What the previous execution handed back must not pass for this one's answer.
  for (TDBXParameter& p : FParameters)
    if (p.Direction() == pdOut || p.Direction() == pdReturn) p.SetNull();
  FConnection.ExecuteCommand(*this);
}

void TDBXCommand::FreeOnExecute(std::unique_ptr<TComponent> Objeto) {
  if (Objeto) FObjetos.push_back(std::move(Objeto));
}
