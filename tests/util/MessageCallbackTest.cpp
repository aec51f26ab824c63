#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <optional>

#include "platform/ui/ScriptedDialogs.h"
#include "util/MensagemDlg.h"
#include "util/MessageCallback.h"

namespace {

std::string Show(const TJSONValue& v) {
  QJsonArray a;
  a.append(v);
  return QJsonDocument(a).toJson(QJsonDocument::Compact).toStdString();
}

struct KindCase {
  const char* text;
  std::optional<int> answer;  // pushed for the box; none: the queue stays empty
  TMsgDlgType type;
  const char* shown;
  TMsgDlgButtons buttons;
  TJSONValue expected;
};

TEST(MessageCallbackTest, EachKindShowsItsDialogAndAnswers) {
  const KindCase cases[] = {
      {"mtInformation#$#Processo concluído", mrOk, mtInformation, "Processo concluído", mbOKOnly, false},
      {"mtError#$#[Erro 1501] Falha ao gravar.\r\nVerifique.", mrOk, mtError,
       "[Erro 1501] Falha ao gravar.\r\nVerifique.", mbOKOnly, false},
      {"mtConfirmation#$#Continuar?", mrYes, mtConfirmation, "Continuar?", mbYesNo, true},
      {"mtConfirmation#$#Continuar?", mrNo, mtConfirmation, "Continuar?", mbYesNo, false},
      {"mtConfirmationDLL#$#Confirma?", mrYes, mtConfirmation, "Confirma?", mbYesNo, "SIM"},
      {"mtConfirmationDLL#$#Confirma?", mrNo, mtConfirmation, "Confirma?", mbYesNo, "NAO"},
      {"mtConfirmationDLL#$#Confirma?", std::nullopt, mtConfirmation, "Confirma?", mbYesNo, "SIM"},
      {"mtCustom#$#Mensagem livre", mrOk, mtCustom, "Mensagem livre", mbOKOnly, false},
      {"mtWarning#$#Atenção", mrOk, mtWarning, "Atenção", mbOKOnly, false},
      {"pgbClassifica#$#100", mrOk, mtWarning, "100", mbOKOnly, false},
      {"lblInfo.Caption#$#Classificando", mrOk, mtWarning, "Classificando", mbOKOnly, false},
      {"Sem separador algum", mrOk, mtWarning, "Sem separador algum", mbOKOnly, false},
      {"", mrOk, mtWarning, "", mbOKOnly, false},
      // The body decides when it holds a kind word: the first kind matched wins.
      {"mtWarning#$#veja mtError no log", mrOk, mtError, "veja mtError no log", mbOKOnly, false},
      {"mtError#$#a#$#b", mrOk, mtError, "a#$#b", mbOKOnly, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TScriptedDialogsScope dialogs;
    if (c.answer) dialogs->PushAnswer(*c.answer);
    const TJSONValue r = ProcessaMensagemServidor(TJSONValue(QString::fromUtf8(c.text)));
    EXPECT_EQ(r, c.expected) << Show(r);
    ASSERT_EQ(dialogs->CallCount(), 1);
    const TDialogCall& call = dialogs->LastCall();
    EXPECT_EQ(call.Kind, TDialogCall::dkMessage);
    EXPECT_EQ(call.Type, c.type);
    EXPECT_EQ(call.Text, QString::fromUtf8(c.shown));
    EXPECT_EQ(call.Buttons, c.buttons);
    EXPECT_EQ(call.Caption, DefaultCaption(c.type));
  }
}

TEST(MessageCallbackTest, InputBoxAnswersTheTextInTheBox) {
  {
    TScriptedDialogsScope dialogs;
    dialogs->PushInput("25");
    const TJSONValue r = ProcessaMensagemServidor(TJSONValue(MontaMensagemInputBox("Quantidade", "Informe:", "10")));
    EXPECT_EQ(r, TJSONValue("25"));
    ASSERT_EQ(dialogs->CallCount(), 1);
    const TDialogCall& call = dialogs->LastCall();
    EXPECT_EQ(call.Kind, TDialogCall::dkInput);
    EXPECT_EQ(call.Caption, "Quantidade");
    EXPECT_EQ(call.Text, "Informe:");
    EXPECT_EQ(call.Value, "10");
  }
  {
    TScriptedDialogsScope dialogs;
    dialogs->PushInputCancel();
    EXPECT_EQ(ProcessaMensagemServidor(TJSONValue("InputBox#$#Título#$#Prompt#$#10")), TJSONValue("10"));
  }
  {
    // Missing parts are empty, not a failure.
    TScriptedDialogsScope dialogs;
    dialogs->PushInputCancel();
    EXPECT_EQ(ProcessaMensagemServidor(TJSONValue("InputBox#$#Só título")), TJSONValue(""));
    EXPECT_EQ(dialogs->LastCall().Caption, "Só título");
    EXPECT_EQ(dialogs->LastCall().Text, "");
  }
}

TEST(MessageCallbackTest, GeneralCallbackIsMadeOnceAndRunsTheReceiver) {
  TMessageCallback::CreateCallback();
  TMessageCallback* cb = CallbackMensagem();
  ASSERT_NE(cb, nullptr);
  TMessageCallback::CreateCallback();
  EXPECT_EQ(CallbackMensagem(), cb);

  TScriptedDialogsScope dialogs;
  dialogs->PushAnswer(mrNo);
  const TJSONValue r = EnviaMensagemServidor(cb, "mtConfirmation", "Gerar a nota?");
  EXPECT_EQ(r, TJSONValue(false));
  EXPECT_FALSE(RespostaPermiteContinuar(r));
  EXPECT_EQ(dialogs->LastCall().Text, "Gerar a nota?");
}

TEST(MessageCallbackTest, ExecuteCallsTheHandler) {
  TJSONValue recebido;
  TMessageCallback cb([&](const TJSONValue& v) {
    recebido = v;
    return TJSONValue("ok");
  });
  EXPECT_EQ(cb.Execute(TJSONValue("x")), TJSONValue("ok"));
  EXPECT_EQ(recebido, TJSONValue("x"));
  TMessageCallback vazio{TDSCallbackMethod()};
  EXPECT_EQ(vazio.Execute(TJSONValue("x")), TJSONValue(false));
}

TEST(MessageCallbackTest, SenderSide) {
  EXPECT_EQ(MontaMensagemServidor("mtError", "x"), "mtError#$#x");
  EXPECT_EQ(MontaMensagemInputBox("a", "b", "c"), "InputBox#$#a#$#b#$#c");
  EXPECT_TRUE(RespostaPermiteContinuar(TJSONValue(true)));
  EXPECT_TRUE(RespostaPermiteContinuar(TJSONValue("NAO")));  // only JSON false stops
  EXPECT_FALSE(RespostaPermiteContinuar(TJSONValue(false)));
  // Without a callback nothing is shown and the server is told to stop.
  TScriptedDialogsScope dialogs;
  EXPECT_EQ(EnviaMensagemServidor(nullptr, "mtConfirmation", "x"), TJSONValue(false));
  EXPECT_EQ(dialogs->CallCount(), 0);
}

TEST(MensagemDlgTest, CaptionByTypeAndAnswer) {
  const struct {
    TMsgDlgType type;
    const char* caption;
  } cases[] = {
      {mtConfirmation, "Confirmação"}, {mtWarning, "Aviso"}, {mtError, "Erro"},
      {mtInformation, "Informação"},   {mtCustom, "Quarn"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    TScriptedDialogsScope dialogs;
    dialogs->PushAnswer(mrNo);
    EXPECT_EQ(ExibeMensagemDlg("Texto", c.type, mbYesNo, 0), mrNo);
    ASSERT_EQ(dialogs->CallCount(), 1);
    EXPECT_EQ(dialogs->LastCall().Caption, QString::fromUtf8(c.caption));
    EXPECT_EQ(dialogs->LastCall().Buttons, mbYesNo);
    EXPECT_EQ(dialogs->LastCall().Type, c.type);
  }
}

}  // namespace
