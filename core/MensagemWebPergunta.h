#pragma once
// A question the application object posts for the web front end (a form to show, a record
// selection, a message), and the wait for its answer. The front end reads the question's JSON
// from TAplicacao::RetornoCallback and delivers a TMensagemWebConfirmacao with the same id.
//
// The wait keeps the window alive (pending events are processed between checks) and ends at the
// question's time limit, or sooner when the application object caps it (TempoMaximoRespostaWeb).
// A question that nobody answered gives RespostaSemResposta, never an OK.
#include <QJsonObject>
#include <QString>

// Kinds of question (ordinals 0 to 9).
enum TTiposMensagemPerguntas {
  ttPergunta,
  ttInformacao,
  ttAlerta,
  ttErro,
  ttInputBox,
  ttSelecionaRegistro,
  ttPanelForm,
  ttRelatorio,
  ttForm,
  ttDocumentoWord
};

class TMensagemWebPergunta {
 public:
  // The answer of a question that timed out: no answer (mrNone).
  static constexpr int RespostaSemResposta = 0;

  TMensagemWebPergunta(int pTempoMilissegundo, TTiposMensagemPerguntas ptipo);

  double id = 0;  // a random whole number from 0 to 99998
  TTiposMensagemPerguntas tipo = ttPergunta;
  QString mensagem;
  QString nomeComponente;
  int tempoEmSegundo = 0;
  QJsonObject dadosSelRegistro;  // the record-selection parameters, in their JSON form

  // Waits for the answer to this question (see above).
  int Resposta();
  // Timer handler kept for the answer time-out: clears the answered mark.
  void VerificaResposta();
  bool Respondeu() const { return WebRespondeu; }
  bool TempoEsgotado() const { return FTempoEsgotado; }
  int TempoLimite() const { return FTempoMilissegundo; }

  QJsonObject ToJson(bool SomenteLinhaDataSet = false) const;
  QString ToJsonString() const;

 private:
  bool WebRespondeu = false;
  bool FTempoEsgotado = false;
  int FTempoMilissegundo = 0;
};
