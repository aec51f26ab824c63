#pragma once
// The "Key=Value" settings list of a connection (DataBase, User_Name, Password, HostName, ...):
// the platform's string list (names compared ignoring case).

#include "platform/rtl/StringList.h"

class TSQLConnectionParams : public TStringList {
 public:
  const QStringList& Lines() const { return List(); }
};
