#pragma once
// Fixture of the general server module tests: the connected modules of the connection tests and
// one TdmGeralServer on them, with the service libraries initialised.
#include "general/dmGeralServer.h"
#include "tests/core/ConexaoTeste.h"

#include <QJsonValue>
#include <QStringList>
#include <memory>

#include "platform/rtl/DBXCallback.h"

// Records the texts sent through the message callback and answers false.
class TCallbackGravador : public TDBXCallback {
 public:
  TJSONValue Execute(const TJSONValue& Arg) override {
    Valores << Arg;
    if (Arg.isString()) Mensagens << Arg.toString();
    return TJSONValue(false);
  }
  QStringList Mensagens;
  QList<QJsonValue> Valores;
};

class GeralServerTeste : public ConexaoTeste {
 protected:
  void SetUp() override {
    ConexaoTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetVersaoBD(QStringLiteral("1"));
    dm = std::make_unique<TdmGeralServer>();
    QString versao;
    ASSERT_TRUE(dm->CriadmServer(versao)) << versao.toStdString();
  }
  void TearDown() override {
    dm.reset();
    ConexaoTeste::TearDown();
  }
  std::unique_ptr<TdmGeralServer> dm;
  TCallbackGravador cb;
};
