// The result object of the form-logic modules: its initial state, its JSON form (with the values
// a derived result adds) and what its caller does with it.

#include <gtest/gtest.h>

#include <QJsonArray>

#include "core/Resposta.h"
#include "platform/ui/ScriptedDialogs.h"

namespace {

// A handler's result as the logic modules declare them.
class TResultadoTrocaSenha : public TResposta {
 public:
  QString NovaSenhaValida;
  QJsonObject ToJson(bool SomenteLinhaDataSet = false) const override {
    QJsonObject o = TResposta::ToJson(SomenteLinhaDataSet);
    o.insert("NovaSenhaValida", NovaSenhaValida);
    return o;
  }
};

TEST(Resposta, AResultReturnedUntouchedIsASuccessWithoutMessage) {
  TResposta r;
  EXPECT_EQ(r.Status, QString("00000"));
  EXPECT_EQ(r.Acao, arNone);
  EXPECT_TRUE(r.MensagemErro.isEmpty());
  EXPECT_TRUE(r.Sucesso());
  EXPECT_EQ(r.ToJson(), QJsonObject({{"Status", "00000"}, {"Acao", 0}, {"MensagemErro", ""}}));

  TScriptedDialogsScope dialogos;
  EXPECT_TRUE(RespostaOk(r));
  EXPECT_EQ(dialogos->CallCount(), 0);
}

TEST(Resposta, TheCallerShowsTheMessageOfAFailureAndStops) {
  TResultadoTrocaSenha r;
  r.Status = "00002";
  r.Acao = arRetry;
  r.MensagemErro = "A senha atual não confere.";
  EXPECT_EQ(
      r.ToJson(),
      QJsonObject(
          {{"Status", "00002"}, {"Acao", 2}, {"MensagemErro", "A senha atual não confere."}, {"NovaSenhaValida", ""}}));

  TScriptedDialogsScope dialogos;
  EXPECT_FALSE(RespostaOk(r));
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Text, QString("A senha atual não confere."));
  EXPECT_EQ(dialogos->LastCall().Type, mtWarning);
  EXPECT_EQ(dialogos->LastCall().Buttons, mbOKOnly);
}

TEST(Resposta, AMessageWithStatusZeroIsStillASuccess) {
  TResposta r;
  r.MensagemErro = "aviso esquecido";
  TScriptedDialogsScope dialogos;
  EXPECT_TRUE(RespostaOk(r));
  EXPECT_EQ(dialogos->CallCount(), 0);
}

}  // namespace
