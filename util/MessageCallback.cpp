/*
 * Carries messages from server code to dialogs as a single string of kind, separator and message,
 * and brings the answer back. EnviaMensagemServidor builds the string and calls Execute on the
 * callback; a TMessageCallback passes it to its stored handler, and ProcessaMensagemServidor
 * splits it, shows the dialog and returns the answer. CallbackMensagem gives null until
 * CreateCallback has run.
 */
#include "util/MessageCallback.h"

#include <QLoggingCategory>
#include <memory>

#include "platform/ui/Dialogs.h"

Q_LOGGING_CATEGORY(lcMessageCallback, "quarn.util.messagecallback")

namespace {

// The process-wide object is owned here; CallbackMensagem hands out a plain pointer that its
// callers must not delete.
std::unique_ptr<TMessageCallback>& GlobalCallback() {
  static std::unique_ptr<TMessageCallback> callback;
  return callback;
}

QString TextOf(const TJSONValue& v) {
  switch (v.type()) {
    case QJsonValue::String:
      return v.toString();
    case QJsonValue::Double:
      // 17 significant digits identify a double exactly: 1 gives "1", 0.1 gives
      // "0.10000000000000001".
      return QString::number(v.toDouble(), 'g', 17);
    case QJsonValue::Bool:
      return v.toBool() ? "true" : "false";
    default:
      return QString();
  }
}

}  // namespace

TMessageCallback::TMessageCallback(TDSCallbackMethod CallBackMethod) : FCallBackMethod(std::move(CallBackMethod)) {}

TJSONValue TMessageCallback::Execute(const TJSONValue& Arg) {
  if (!FCallBackMethod) return TJSONValue(false);
  return FCallBackMethod(Arg);
}

void TMessageCallback::CreateCallback() {
  if (!GlobalCallback()) GlobalCallback() = std::make_unique<TMessageCallback>(&ProcessaMensagemServidor);
}

TMessageCallback* CallbackMensagem() { return GlobalCallback().get(); }

TJSONValue ProcessaMensagemServidor(const TJSONValue& Arg) {
  ProcessMessages();
  const QString T = TextOf(Arg);
  // Only the first separator splits kind from message; later ones stay in the message, where the
  // input box needs them.
  const int sep = static_cast<int>(T.indexOf(SeparadorMensagemServidor));
  if (sep < 0) {
    MessageDlg(T, mtWarning, mbOKOnly);
    return TJSONValue(false);
  }
  // This kind also contains "mtConfirmation", so it takes that branch below; the flag changes only
  // the form of the answer.
  const bool DLL = T.contains("mtConfirmationDLL");
  const QString M = T.mid(sep + SeparadorMensagemServidor.size());
  bool resposta = false;
  if (T.contains("mtInformation")) {
    MessageDlg(M, mtInformation, mbOKOnly);
  } else if (T.contains("mtError")) {
    MessageDlg(M, mtError, mbOKOnly);
  } else if (T.contains("mtConfirmation")) {
    resposta = MessageDlg(M, mtConfirmation, mbYesNo) == mrYes;
  } else if (T.contains("mtCustom")) {
    MessageDlg(M, mtCustom, mbOKOnly);
  } else if (T.contains("InputBox")) {
    // caption #$# prompt #$# default; missing parts are empty.
    const QStringList partes = M.split(SeparadorMensagemServidor);
    const QString titulo = partes.value(0);
    const QString prompt = partes.value(1);
    // The default may itself hold the separator: "T#$#P#$#a#$#b" gives the default "a#$#b".
    const QString padrao = partes.size() > 2 ? partes.mid(2).join(SeparadorMensagemServidor) : QString();
    return TJSONValue(InputBox(titulo, prompt, padrao));
  } else {
    MessageDlg(M, mtWarning, mbOKOnly);
  }
  if (DLL) return TJSONValue(resposta ? "SIM" : "NAO");
  return TJSONValue(resposta);
}

QString MontaMensagemServidor(const QString& Tipo, const QString& Mensagem) {
  return Tipo + SeparadorMensagemServidor + Mensagem;
}

QString MontaMensagemInputBox(const QString& Titulo, const QString& Prompt, const QString& Padrao) {
  return MontaMensagemServidor("InputBox",
                               Titulo + SeparadorMensagemServidor + Prompt + SeparadorMensagemServidor + Padrao);
}

TJSONValue EnviaMensagemServidor(TDBXCallback* cbPfMensagem, const QString& Tipo, const QString& Mensagem) {
  const QString texto = MontaMensagemServidor(Tipo, Mensagem);
  if (!cbPfMensagem) {
    qCWarning(lcMessageCallback).noquote() << "no message callback; not shown:" << texto;
    return TJSONValue(false);
  }
  return cbPfMensagem->Execute(TJSONValue(texto));
}

// Only a boolean false stops: a string answer, "NAO" or an empty one included, lets the caller go
// on.
bool RespostaPermiteContinuar(const TJSONValue& Resposta) { return !(Resposta.isBool() && !Resposta.toBool()); }
