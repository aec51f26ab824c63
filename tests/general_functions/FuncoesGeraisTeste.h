#pragma once
// Fixture of the general-functions tests: the general client module of its own tests (a fresh
// embedded database, the connection check passed, scripted dialogs) and the general-functions
// module pair on it.
#include <memory>

#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "tests/general/GeralClienteTeste.h"

class FuncoesGeraisTeste : public GeralClienteTeste {
 protected:
  void SetUp() override {
    GeralClienteTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    funcoes = std::make_unique<TdmFuncoesGerais>();
    ASSERT_EQ(dmFuncoesGerais, funcoes.get());
    dialogos->Clear();
  }
  void TearDown() override {
    funcoes.reset();
    GeralClienteTeste::TearDown();
  }
  TdmFuncoesGeraisServer& Servidor() { return *funcoes->Servidor(); }
  std::unique_ptr<TdmFuncoesGerais> funcoes;
};
