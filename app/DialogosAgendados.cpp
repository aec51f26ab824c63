/*
 * Answers dialog requests without showing them and logs their text. Both constructors end up with
 * a function that yields the log's name, so Registra has one path for a fixed name and a looked-up
 * one. TimedMessage goes through MessageDlg, and the scope class swaps the service in and out.
 */
#include "app/DialogosAgendados.h"

#include <QLoggingCategory>

#include "util/Log.h"

Q_LOGGING_CATEGORY(lcAgenda, "quarn.app.agenda")

namespace {
QString Tipo(TMsgDlgType t) {
  switch (t) {
    case mtWarning:
      return QStringLiteral("Aviso");
    case mtError:
      return QStringLiteral("Erro");
    case mtInformation:
      return QStringLiteral("Informação");
    case mtConfirmation:
      return QStringLiteral("Confirmação");
    // Shares the general label after the switch with a value outside the enumeration.
    case mtCustom:
      break;
  }
  return QStringLiteral("Mensagem");
}
}  // namespace

TDialogosAgendados::TDialogosAgendados(QString ArquivoLog)
    : FArquivoLog([Arquivo = std::move(ArquivoLog)] { return Arquivo; }) {}

TDialogosAgendados::TDialogosAgendados(std::function<QString()> ArquivoLog) : FArquivoLog(std::move(ArquivoLog)) {}

void TDialogosAgendados::Registra(const QString& Texto) {
  // The name is asked for inside the try, so a std::exception raised there is also only traced and
  // the box still gets its answer.
  try {
    GravaLog(FArquivoLog(), Texto);
  } catch (const std::exception& e) {
    qCWarning(lcAgenda) << "unattended log not written:" << e.what();
  }
}

int TDialogosAgendados::MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                                   const QString& /*caption*/) {
  const int resposta = DefaultAnswer(buttons);
  // One line per box.
  QString texto = msg;
  // CR LF goes first, or its carriage return would stay behind: "A\r\nB" becomes "A B".
  texto.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
  Registra(Tipo(type) + QStringLiteral(": ") + texto.trimmed());
  return resposta;
}

bool TDialogosAgendados::InputQuery(const QString& caption, const QString& prompt, QString& /*value*/) {
  Registra(QStringLiteral("Pergunta sem resposta: ") + caption + QStringLiteral(" - ") + prompt);
  return false;
}

int TDialogosAgendados::TimedMessage(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int /*seconds*/) {
  return MessageDlg(msg, type, buttons, QString());
}

TDialogosAgendadosScope::TDialogosAgendadosScope(const QString& ArquivoLog)
    : FDialogos(std::make_shared<TDialogosAgendados>(ArquivoLog)) {
  FAnterior = SetDialogService(FDialogos);
}

TDialogosAgendadosScope::TDialogosAgendadosScope(std::function<QString()> ArquivoLog)
    : FDialogos(std::make_shared<TDialogosAgendados>(std::move(ArquivoLog))) {
  FAnterior = SetDialogService(FDialogos);
}

// Nested scopes must end in reverse order, since each puts back the service it replaced.
TDialogosAgendadosScope::~TDialogosAgendadosScope() { SetDialogService(FAnterior); }
