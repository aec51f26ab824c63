#pragma once
// Fixture of the general client module tests: the connected modules of the connection tests
// (a fresh embedded database), the general client module dmGeral on them (with its server half
// and the service libraries initialised) after a successful connection check, and scripted
// dialogs for every box it shows.
#include <QApplication>
#include <QJsonValue>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "general/dmGeral.h"
#include "general/dmGeralServer.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/core/ConexaoTeste.h"
#include "util/UVariaveis.h"

// Runs acao on the modal window of type T once the code under test has opened it.
// Any other modal window found meanwhile is closed (and reported), so a test never hangs.
template <class T>
void AoAbrirModal(std::function<void(T*)> acao, int tentativas = 500) {
  QTimer::singleShot(5, [acao, tentativas] {
    QWidget* aberta = QApplication::activeModalWidget();
    if (auto* w = qobject_cast<T*>(aberta)) {
      acao(w);
    } else if (aberta) {
      ADD_FAILURE() << "unexpected modal window " << aberta->metaObject()->className();
      aberta->close();
    } else if (tentativas > 0) {
      AoAbrirModal<T>(acao, tentativas - 1);
    } else {
      ADD_FAILURE() << "the modal window did not open";
    }
  });
}

class GeralClienteTeste : public ConexaoTeste {
 protected:
  void SetUp() override {
    ConexaoTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    UVariaveis::Reinicia();
    apl->SetVersaoBD(QStringLiteral("1"));
    geral = std::make_unique<TdmGeral>();
    ASSERT_EQ(dmGeral, geral.get());
    ASSERT_TRUE(geral->ConexaoOK()) << dialogos->Texts().join(" | ").toStdString();
    dialogos->Clear();
  }
  void TearDown() override {
    geral.reset();
    ConexaoTeste::TearDown();
    UVariaveis::Reinicia();
  }
  TdmGeralServer& ServidorGeral() { return *geral->Servidor(); }

  TScriptedDialogsScope dialogos;
  std::unique_ptr<TdmGeral> geral;
};
