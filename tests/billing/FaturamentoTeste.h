#pragma once
// Fixture of the billing tests: the connected modules of the connection tests and the billing
// client module on them (which creates its server module and initialises the billing library).
#include <memory>

#include "billing/dmFaturamento.h"
#include "billing/dmFaturamentoServer.h"
#include "tests/core/ConexaoTeste.h"

class FaturamentoTeste : public ConexaoTeste {
 protected:
  void SetUp() override {
    ConexaoTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetVersaoBD(QStringLiteral("1"));
    fat = std::make_unique<TdmFaturamento>();
  }
  void TearDown() override {
    fat.reset();
    ConexaoTeste::TearDown();
  }
  TdmFaturamentoServer& Servidor() { return *fat->Servidor(); }

  std::unique_ptr<TdmFaturamento> fat;
};
