#pragma once
// Messages from server code to the user. Server code never opens a window: it hands the
// callback it received one JSON string of the form kind + "#$#" + message and waits for the
// answer. The general receiver shows a dialog of that kind and answers:
//   "mtInformation", "mtError", "mtCustom", "mtWarning" and anything else: OK, answers false;
//   "mtConfirmation": Yes/No, answers true after Yes;
//   "mtConfirmationDLL": Yes/No, answers the string "SIM" after Yes, "NAO" otherwise;
//   "InputBox#$#caption#$#prompt#$#default": answers the string in the box (the default after Cancel);
//   a text without "#$#": shown whole as a warning, answers false.

#include <QString>

#include "platform/rtl/DBXCallback.h"

inline const QString SeparadorMensagemServidor = QStringLiteral("#$#");

class TMessageCallback : public TDBXCallback {
 public:
  explicit TMessageCallback(TDSCallbackMethod CallBackMethod);
  // The handler's answer; JSON false when there is no handler.
  TJSONValue Execute(const TJSONValue& Arg) override;

  // Creates the general receiver (ProcessaMensagemServidor) and keeps it in CallbackMensagem.
  // Called once after connecting; a later call keeps the object already made, so every module
  // holds the same one.
  static void CreateCallback();

 private:
  TDSCallbackMethod FCallBackMethod;
};

// The general receiver: shows the message through the dialog service and answers.
TJSONValue ProcessaMensagemServidor(const TJSONValue& Arg);

// The one general callback of the process; null until CreateCallback ran.
TMessageCallback* CallbackMensagem();

// ---- The sender's side ----

// kind + "#$#" + message.
QString MontaMensagemServidor(const QString& Tipo, const QString& Mensagem);
// "InputBox#$#" + caption + "#$#" + prompt + "#$#" + default.
QString MontaMensagemInputBox(const QString& Titulo, const QString& Prompt, const QString& Padrao);
// Sends the text as a JSON string and returns the answer. Without a callback nothing can be
// asked: the text goes to the log and the answer is JSON false.
TJSONValue EnviaMensagemServidor(TDBXCallback* cbPfMensagem, const QString& Tipo, const QString& Mensagem);
// How server code reads an answer: JSON false is the order to stop, anything else lets it go on.
bool RespostaPermiteContinuar(const TJSONValue& Resposta);

// What the server modules hand to the maker's libraries across their C interface: texts as
// UTF-16, the program's message callback as the libraries' C callback, and the session key
// (0 while the server modules run in the program's own process).
namespace BibliotecaC {
inline int ChaveSessao() { return 0; }
inline const char16_t* U16(const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); }
inline QString DeU16(const char16_t* t) { return t ? QString::fromUtf16(t) : QString(); }
inline bool ExecutaCallback(void* contexto, const char16_t* mensagem) {
  auto* cb = static_cast<TDBXCallback*>(contexto);
  if (!cb) return false;
  return RespostaPermiteContinuar(cb->Execute(TJSONValue(DeU16(mensagem))));
}
}  // namespace BibliotecaC
