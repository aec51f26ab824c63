/*
 * Posts nothing itself: it gives a question a random id, turns it into JSON and polls the
 * application object until a confirmation with that id appears or the time runs out. WebRespondeu
 * ends the polling loop, and FTempoEsgotado tells a time-out apart from an answer whose value is
 * also 0.
 */
#include "core/MensagemWebPergunta.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QThread>

#include "core/Aplicacao.h"
#include "core/MensagemWebConfirmacao.h"
#include "platform/ui/Dialogs.h"

Q_LOGGING_CATEGORY(lcPerguntaWeb, "quarn.core.perguntaweb")

TMensagemWebPergunta::TMensagemWebPergunta(int pTempoMilissegundo, TTiposMensagemPerguntas ptipo)
    : id(QRandomGenerator::global()->bounded(99999)), tipo(ptipo), FTempoMilissegundo(pTempoMilissegundo) {}

void TMensagemWebPergunta::VerificaResposta() { WebRespondeu = false; }

int TMensagemWebPergunta::Resposta() {
  int resposta = 1;
  FTempoEsgotado = false;
  int limite = FTempoMilissegundo;
  if (Aplicacao && Aplicacao->TempoMaximoRespostaWeb() > 0)
    limite = std::min(limite, Aplicacao->TempoMaximoRespostaWeb());
  // A negative limit becomes 0, which still allows one check, because the deadline is tested after
  // the look for an answer.
  QDeadlineTimer prazo(std::max(0, limite));
  while (!WebRespondeu) {
    try {
      if (Aplicacao) {
        const auto confirmacao = Aplicacao->MensagemWebConfirmacao();
        if (confirmacao && confirmacao->id == id) {
          WebRespondeu = true;
          resposta = confirmacao->Resposta;
          // The confirmation is removed once consumed, except for a record selection, where it
          // stays in the application object with its ResultadoSelRegistro.
          if (confirmacao->Tipo != ttSelecionaRegistro) Aplicacao->SetMensagemWebConfirmacao(nullptr);
          break;
        }
      }
    } catch (...) {
      // An answer that cannot be read is not an answer: keep waiting.
    }
    if (prazo.hasExpired()) {
      FTempoEsgotado = true;
      qCWarning(lcPerguntaWeb) << "no answer from the web front end within" << limite << "ms";
      return RespostaSemResposta;
    }
    // Events are processed on each round so the window keeps responding; the 20 ms pause keeps the
    // loop from occupying the processor.
    ProcessMessages();
    QThread::msleep(20);
  }
  return resposta;
}

QJsonObject TMensagemWebPergunta::ToJson(bool /*SomenteLinhaDataSet*/) const {
  return QJsonObject{{QStringLiteral("id"), id},
                     {QStringLiteral("tipo"), static_cast<int>(tipo)},
                     {QStringLiteral("mensagem"), mensagem},
                     {QStringLiteral("nomeComponente"), nomeComponente},
                     {QStringLiteral("tempoEmSegundo"), tempoEmSegundo},
                     {QStringLiteral("dadosSelRegistro"), dadosSelRegistro}};
}

QString TMensagemWebPergunta::ToJsonString() const {
  return QString::fromUtf8(QJsonDocument(ToJson()).toJson(QJsonDocument::Compact));
}
