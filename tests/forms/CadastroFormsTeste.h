#pragma once
// Fixture of the register forms: the customer fixture plus the general client module (after a
// successful connection check) and the general functions, scripted dialogs, and a look-out for
// the modal windows the code under test opens.
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "general/dmGeral.h"
#include "general/functions/dmFuncoesGerais.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/forms/ClienteTeste.h"
#include "util/UVariaveis.h"

// Runs acao on the next modal window of type T (looked for every few milliseconds while events
// are processed); any other modal window met meanwhile is closed and reported. The look-out ends
// with vigia.
template <class T>
void AoAbrirModalCadastro(QObject* vigia, std::function<void(T*)> acao) {
  QTimer::singleShot(5, vigia, [vigia, acao] {
    QWidget* aberta = QApplication::activeModalWidget();
    if (auto* w = dynamic_cast<T*>(aberta)) {
      QPointer<QWidget> janela(w);
      acao(w);
      if (janela && janela->isVisible()) janela->close();
      return;
    }
    if (aberta) {
      ADD_FAILURE() << "unexpected modal window " << aberta->objectName().toStdString();
      aberta->close();
    }
    AoAbrirModalCadastro<T>(vigia, acao);
  });
}

class CadastroFormsTeste : public ClienteTeste {
 protected:
  void SetUp() override {
    vigia = std::make_unique<QObject>();
    ClienteTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    UVariaveis::Reinicia();
    geral = std::make_unique<TdmGeral>();
    ASSERT_TRUE(geral->ConexaoOK()) << dialogos->Texts().join(" | ").toStdString();
    funcoes = std::make_unique<TdmFuncoesGerais>();
    dialogos->Clear();
  }
  void TearDown() override {
    vigia.reset();
    funcoes.reset();
    geral.reset();
    ClienteTeste::TearDown();
    UVariaveis::Reinicia();
  }
  int Conta(const QString& sql, const QVariantList& v = {}) { return db->Scalar(sql, v).toInt(); }

  std::unique_ptr<QObject> vigia;
  TScriptedDialogsScope dialogos;
  std::unique_ptr<TdmGeral> geral;
  std::unique_ptr<TdmFuncoesGerais> funcoes;
};
