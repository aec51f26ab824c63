#pragma once
// Result base of the form-logic modules: each handler of a logic module returns an object of a
// class derived from TResposta (named "TResultado..." after the handler) that adds the values the
// form needs. The caller tests Status: any code other than "00000" is a failure, whose message
// for the user is MensagemErro (shown in a warning dialog); otherwise it takes the values.
// Acao says what the caller should do next (arRetry: let the user correct the input and try
// again).

#include <QJsonObject>
#include <QString>

enum TAcaoResposta { arNone, arStop, arRetry, arWait };

class TResposta {
 public:
  TResposta() = default;
  virtual ~TResposta() = default;

  // Five digits: "00000" when the handler succeeded; a failing handler sets its own code
  // ("00001", "00002", ..., numbered per handler).
  QString Status = QStringLiteral("00000");
  TAcaoResposta Acao = arNone;
  QString MensagemErro;

  // The handler succeeded (Status "00000"), whatever MensagemErro holds.
  bool Sucesso() const { return Status == QLatin1String("00000"); }

  // The object's fields as a JSON object, under their own names (Acao as its ordinal); derived
  // results add their own. SomenteLinhaDataSet is for results that carry a dataset: only its
  // current row is written.
  virtual QJsonObject ToJson(bool SomenteLinhaDataSet = false) const;
};

// What the caller of a logic handler does with its result: on a failure shows MensagemErro in a
// warning dialog and answers false (stop); on success answers true, message or not.
bool RespostaOk(const TResposta& Resposta);
