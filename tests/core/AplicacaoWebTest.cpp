// The application object's questions to the web front end (the wait for an answer, form
// requests, record selections), its message dialog and its memory report.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTimer>

#include "core/Aplicacao.h"
#include "core/MensagemWebConfirmacao.h"
#include "core/MensagemWebPergunta.h"
#include "platform/ui/ScriptedDialogs.h"

namespace {

// Stands in for the parameters of a record-selection component.
struct TParametrosTeste {
  // The bool argument is ignored. The fixed CampoChave value is what the record-selection test
  // later looks for in the posted question.
  QJsonObject ToJson(bool) const { return QJsonObject{{"CampoChave", "EMPRESA"}, {"MultiplaEscolha", true}}; }
};

// Gives each test a fresh application object, published through the global Aplicacao for code that
// reaches it there. Tests post a question, schedule an answer with RespondeDepois, then make the
// blocking call that waits for it.
class AplicacaoWebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    anterior = Aplicacao;
    apl = std::make_unique<TAplicacao>();
    Aplicacao = apl.get();
    // An upper bound, not a delay: scheduled answers arrive after about 30 ms, and tests of the
    // time-out lower it themselves.
    apl->SetTempoMaximoRespostaWeb(5000);
  }
  void TearDown() override {
    // The object is destroyed before the global is put back, so code run by its destructor can
    // still find it there.
    apl.reset();
    Aplicacao = anterior;
  }
  // Delivers an answer to the posted question from the event loop, as the front end's link does.
  void RespondeDepois(int resposta, int tipo, bool mesmoId = true) {
    // The timer fires only while events are processed, that is inside the blocking wait, so this
    // must be scheduled before that call. The question is looked up when the timer fires, which
    // lets tests schedule the answer before the question exists.
    QTimer::singleShot(30, [this, resposta, tipo, mesmoId] {
      auto c = std::make_shared<TMensagemWebConfirmacao>();
      const auto pergunta = apl->MensagemPergunta();
      // Adding 100000 leaves the 0 to 99998 range of question ids, so such an answer matches no
      // question: id 42 would be answered as 100042. With no question posted the id is -1.
      c->id = pergunta ? pergunta->id + (mesmoId ? 0 : 100000) : -1;
      c->Tipo = tipo;
      c->Resposta = resposta;
      c->ResultadoSelRegistro.retorno = true;
      c->ResultadoSelRegistro.selecionados = QStringLiteral("1,2");
      apl->SetMensagemWebConfirmacao(c);
    });
  }
  TAplicacao* anterior = nullptr;
  std::unique_ptr<TAplicacao> apl;
};

TEST_F(AplicacaoWebTest, AnswerDeliveredWhileWaitingIsTakenAndCleared) {
  auto pergunta = std::make_shared<TMensagemWebPergunta>(60000, ttPergunta);
  apl->SetMensagemPergunta(pergunta);
  EXPECT_GE(pergunta->id, 0);
  EXPECT_LE(pergunta->id, 99998);
  RespondeDepois(mrYes, ttPergunta);
  EXPECT_EQ(pergunta->Resposta(), mrYes);
  EXPECT_TRUE(pergunta->Respondeu());
  EXPECT_FALSE(pergunta->TempoEsgotado());
  EXPECT_EQ(apl->MensagemWebConfirmacao(), nullptr) << "any answer but a record selection is cleared";
}

TEST_F(AplicacaoWebTest, RecordSelectionAnswerStaysForItsCaller) {
  auto pergunta = std::make_shared<TMensagemWebPergunta>(60000, ttSelecionaRegistro);
  apl->SetMensagemPergunta(pergunta);
  RespondeDepois(mrOk, ttSelecionaRegistro);
  EXPECT_EQ(pergunta->Resposta(), mrOk);
  // The wait leaves this kind of answer in place because the caller still has to read the selected
  // records from it.
  ASSERT_NE(apl->MensagemWebConfirmacao(), nullptr);
}

TEST_F(AplicacaoWebTest, UnansweredQuestionIsNoAnswerNeverOk) {
  // The limit is kept above the 30 ms and 60 ms timers below, so both fire before the wait gives
  // up.
  apl->SetTempoMaximoRespostaWeb(150);
  auto pergunta = std::make_shared<TMensagemWebPergunta>(900000, ttPergunta);
  apl->SetMensagemPergunta(pergunta);
  RespondeDepois(mrOk, ttPergunta, false);  // an answer to another question
  bool janelaViva = false;
  QTimer::singleShot(60, [&janelaViva] { janelaViva = true; });
  EXPECT_EQ(pergunta->Resposta(), TMensagemWebPergunta::RespostaSemResposta);
  // If the two values were equal, a time-out would read as the user's consent.
  EXPECT_NE(TMensagemWebPergunta::RespostaSemResposta, mrOk);
  EXPECT_TRUE(pergunta->TempoEsgotado());
  EXPECT_FALSE(pergunta->Respondeu());
  EXPECT_TRUE(janelaViva) << "events keep running while the question waits";
  ASSERT_NE(apl->MensagemWebConfirmacao(), nullptr) << "the other question's answer is left alone";
}

TEST_F(AplicacaoWebTest, FormRequestPostsTheQuestionAndRestoresTheCallbackStack) {
  // A depth other than zero shows that the old value is restored and not merely reset.
  apl->SetPilhaCallback(3);
  RespondeDepois(mrOk, ttForm);
  EXPECT_EQ(apl->SolicitaFormularioWeb(*apl), mrOk);
  EXPECT_EQ(apl->PilhaCallback(), 3);
  const QJsonObject q = QJsonDocument::fromJson(apl->RetornoCallback().toUtf8()).object();
  EXPECT_EQ(q.value("tipo").toInt(), 8);
  EXPECT_EQ(q.value("nomeComponente").toString(), QStringLiteral("TAplicacao"));
  ASSERT_NE(apl->MensagemPergunta(), nullptr) << "the question stays until the next one";

  // No answer is scheduled this time, so the request runs into its time-out, which a form request
  // reports as mrNone.
  apl->SetTempoMaximoRespostaWeb(50);
  EXPECT_EQ(apl->SolicitaFormularioWeb(*apl), mrNone);
}

TEST_F(AplicacaoWebTest, RecordSelectionReturnsTheResultAndForgetsTheExchange) {
  TParametrosTeste p;
  RespondeDepois(mrOk, ttSelecionaRegistro);
  const QString r = apl->ExecutaSelRegistro(&p);
  const QJsonObject o = QJsonDocument::fromJson(r.toUtf8()).object();
  EXPECT_TRUE(o.value("retorno").toBool());
  EXPECT_EQ(o.value("selecionados").toString(), QStringLiteral("1,2"));
  // Both halves of the exchange are dropped here, whereas a form request leaves its question
  // posted.
  EXPECT_EQ(apl->MensagemPergunta(), nullptr);
  EXPECT_EQ(apl->MensagemWebConfirmacao(), nullptr);
  // Matched as raw text, so this also relies on compact JSON with no blank after the colon.
  EXPECT_TRUE(apl->RetornoCallback().contains("\"CampoChave\":\"EMPRESA\""));

  apl->SetTempoMaximoRespostaWeb(50);
  // A time-out still yields a parsable object, with retorno false and an empty selection.
  const QJsonObject nada = QJsonDocument::fromJson(apl->ExecutaSelRegistro(&p).toUtf8()).object();
  EXPECT_FALSE(nada.value("retorno").toBool());
  EXPECT_TRUE(nada.value("selecionados").toString().isEmpty());
}

TEST_F(AplicacaoWebTest, MessageDialogCaptionsByKind) {
  TScriptedDialogsScope dialogos;
  const struct {
    TMsgDlgType tipo;
    const char* titulo;
  } casos[] = {{mtConfirmation, "Confirmação"}, {mtWarning, "Aviso"}, {mtError, "Erro"}, {mtInformation, "Informação"}};
  for (const auto& caso : casos) {
    // The answer must be queued before the dialog call that consumes it.
    dialogos->PushAnswer(mrNo);
    EXPECT_EQ(apl->ExibeMensagemDlgAplicacao(QStringLiteral("Texto ") + caso.titulo, caso.tipo, mbYesNo), mrNo);
    EXPECT_EQ(dialogos->LastCall().Caption, QString::fromUtf8(caso.titulo));
    EXPECT_EQ(dialogos->LastCall().Buttons, mbYesNo);
    EXPECT_EQ(apl->MensagemWebService(), QStringLiteral("Texto ") + caso.titulo);
  }
  EXPECT_EQ(apl->ExibeMensagemDlgAplicacao(QStringLiteral("Só OK"), mtInformation, mbOKOnly), mrOk);
}

TEST_F(AplicacaoWebTest, MemoryReport) {
  // Emptying the name first makes the last check prove that the report fills in its default log
  // file.
  apl->SetNomeArquivoLog(QString());
  apl->AtualizaMemoriaUsada(false);
  const QStringList linhas = apl->StrMensagem().split('\n');
  // Exactly seven parts also means no trailing line break, which would add an empty eighth.
  ASSERT_EQ(linhas.size(), 7);
  const char* prefixos[] = {"Current memory load: ",
                            "Total physical memory: ",
                            "Total available physical memory: ",
                            "Total paging file size: ",
                            "Total available paging file memory: ",
                            "Total virtual memory: ",
                            "Total available virtual memory: "};
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(linhas[i].startsWith(prefixos[i])) << linhas[i].toStdString();
  EXPECT_TRUE(linhas[0].endsWith('%'));
  for (int i = 1; i < 7; ++i) EXPECT_TRUE(linhas[i].endsWith(" bytes"));
  EXPECT_TRUE(linhas[1].contains('.')) << "thousands separator of the session's format";
  EXPECT_GE(apl->PctMemoriaUsada(), 0);
  EXPECT_LE(apl->PctMemoriaUsada(), 100);
  EXPECT_TRUE(apl->NomeArquivoLog().endsWith("/logmemo.txt"));
}

}  // namespace
