#pragma once
// Fixture of the general client module tests: the connected modules of the connection tests
// (a fresh embedded database), the general client module dmGeral on them (with its server half
// and the service libraries initialised) after a successful connection check, and scripted
// dialogs for every box it shows.
#include <QApplication>
#include <QPointer>
#include <QJsonValue>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>

#include "general/dmGeral.h"
#include "general/dmGeralServer.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/core/ConexaoTeste.h"
#include "util/UVariaveis.h"

// Runs acao on the modal window of type T once the code under test has opened it, looking again
// every few milliseconds while events are processed. Any other modal window found meanwhile is
// closed (and reported) and the look-out goes on, so a modal window never stays open and a test
// never hangs. The look-out belongs to vigia (the running test): it ends with it and so never
// acts on a window of a later test, nor on the variables of a finished one.
template <class T>
void AoAbrirModal(QObject* vigia, std::function<void(T*)> acao) {
  QTimer::singleShot(5, vigia, [vigia, acao] {
    QWidget* aberta = QApplication::activeModalWidget();
    if (auto* w = qobject_cast<T*>(aberta)) {
      QPointer<QWidget> janela(w);
      acao(w);
      // An action that stopped half-way (a failed assertion) must not leave the window open.
      if (janela && janela->isVisible()) janela->close();
      return;
    }
    if (aberta) {
      ADD_FAILURE() << "unexpected modal window " << aberta->metaObject()->className();
      aberta->close();
    }
    AoAbrirModal<T>(vigia, acao);
  });
}

class GeralClienteTeste : public ConexaoTeste {
 protected:
  void SetUp() override {
    vigia = std::make_unique<QObject>();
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
    vigia.reset();  // ends this test's look-outs for modal windows
    geral.reset();
    ConexaoTeste::TearDown();
    UVariaveis::Reinicia();
  }
  TdmGeralServer& ServidorGeral() { return *geral->Servidor(); }
  // Runs acao on the modal window of type T this test opens next (see the free function).
  template <class T>
  void AoAbrirModal(std::function<void(T*)> acao) {
    ::AoAbrirModal<T>(vigia.get(), std::move(acao));
  }

  std::unique_ptr<QObject> vigia;
  TScriptedDialogsScope dialogos;
  std::unique_ptr<TdmGeral> geral;
};
