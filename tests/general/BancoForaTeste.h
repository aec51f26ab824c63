#pragma once
// The connected general client module with a database that can go away in the middle of a test:
// SemBanco closes the connection and makes every new opening fail, ComBanco brings it back.
#include "platform/data/SQLConnection.h"
#include "platform/rtl/SysUtils.h"
#include "tests/general/GeralClienteTeste.h"

class BancoForaTeste : public GeralClienteTeste {
 protected:
  void TearDown() override {
    if (con) con->SQLConnection->BeforeConnect = nullptr;
    GeralClienteTeste::TearDown();
  }
  // The database goes away: the connection is closed and cannot be opened again.
  void SemBanco() {
    con->SQLConnection->Close();
    con->SQLConnection->BeforeConnect = [](TSQLConnection&) { throw EDatabaseError("banco fora do ar"); };
  }
  void ComBanco() {
    con->SQLConnection->BeforeConnect = nullptr;
    con->SQLConnection->Open();
  }
};
