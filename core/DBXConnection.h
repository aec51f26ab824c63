#pragma once
// The remote-call connection of the remote edition: the road from a client to the server
// methods of an application server. It creates the commands; a command of type
// "DataSnap.ServerMethod" names "Class.Method" and carries its parameters by position (the
// arguments in call order, then the result). The transport is the implementer's: this program
// runs its server modules in its own process and has none; tests stand a server of their own
// behind it.

#include <memory>

class TDBXCommand;

class TDBXConnection {
 public:
  virtual ~TDBXConnection() = default;

  std::unique_ptr<TDBXCommand> CreateCommand();

  // Called by TDBXCommand::Prepare: may refuse (raise) a method the server does not have.
  virtual void PrepareCommand(TDBXCommand& /*Command*/) {}
  // Runs the command: reads its input parameters and fills its output, in-out and return
  // parameters. Errors of the call raise to the caller.
  virtual void ExecuteCommand(TDBXCommand& Command) = 0;
};
