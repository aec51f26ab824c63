#pragma once
// The error-report callback of the general client module. Besides the message texts of the
// general callback (kind + "#$#" + text), it accepts an error report: a JSON object with the
// members "PForm", "PMens", "PSQL", "PEmesage", "PUsuario", "PEmpresa" and "PRevenda". The
// report is kept in dmGeral and shown (error form and GER_LOG_ERRO row) by its timer once the
// running server call has returned.

#include <QString>

#include "platform/rtl/DBXCallback.h"

namespace udmGeral {

class TMessageCallback : public TDBXCallback {
 public:
  explicit TMessageCallback(TDSCallbackMethod CallBackMethod);
  // The handler's answer; JSON false when there is no handler.
  TJSONValue Execute(const TJSONValue& Arg) override;

  // Creates a new handler (TrataMensagemServidor) and a new callback object around it, which
  // becomes CallbackRelatorioErro. Objects made by earlier calls stay alive until the end of the
  // program, so a server method still holding one keeps a valid object.
  static void CreateCallback();

 private:
  TDSCallbackMethod FCallBackMethod;
};

// The handler: a JSON string is a message (shown by its kind, see the header comment of
// util/MessageCallback.h; "mtConfirmationDLL" is answered as "mtConfirmation", true or false);
// a JSON object is an error report (kept in dmGeral, its timer started; answers false); any
// other value answers false. A numeric member that is not a whole number raises EConvertError.
TJSONValue TrataMensagemServidor(const TJSONValue& Arg);

}  // namespace udmGeral

// The current error-report callback; null until the connection check created it.
udmGeral::TMessageCallback* CallbackRelatorioErro();
