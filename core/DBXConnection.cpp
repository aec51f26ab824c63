/*
 * Hands out commands that keep a reference to this connection, which must outlive them.
 */
#include "core/DBXConnection.h"

#include "core/DBXCommand.h"

std::unique_ptr<TDBXCommand> TDBXConnection::CreateCommand() { return std::make_unique<TDBXCommand>(*this); }
