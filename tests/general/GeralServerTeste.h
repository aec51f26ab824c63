#pragma once
// Fixture of the general server module tests: the connected modules of the connection tests and
// one TdmGeralServer on them, with the service libraries initialised.
#include <QDate>
#include <QJsonValue>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "general/dmGeralServer.h"
#include "platform/rtl/DBXCallback.h"
#include "tests/core/ConexaoTeste.h"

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
  // One GER_CALENDARIO day.
  void Dia(int empresa, int revenda, const QDate& data, const QString& tipo, const QVariant& feriado = {}) {
    db->Exec(
        "insert into GER_CALENDARIO (EMPRESA, REVENDA, DTA_CALENDARIO, TIPO_DA_DATA, TIPO_FERIADO) values "
        "(?, ?, ?, ?, ?)",
        {empresa, revenda, data, tipo, feriado.isValid() ? feriado : QVariant(QMetaType(QMetaType::QString))});
  }
  std::unique_ptr<TdmGeralServer> dm;
  TCallbackGravador cb;
};
