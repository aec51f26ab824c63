// The error-report callback of the general client module, its timer and the error form.
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTimer>
#include <memory>
#include <vector>

#include "core/Aplicacao.h"
#include "general/MsgErro.h"
#include "general/dmGeral.h"
#include "platform/ui/Dialogs.h"
#include "util/MensagemDlg.h"
#include "util/MessageCallback.h"

// Receives what the server sends during a call and turns it into dialogs or an error report. A
// text is shown at once by TrataTexto and its answer returned to the server. An object is copied
// into fields of dmGeral and starts a timer; when it fires, the error form logs the report and
// opens. CreateCallback must run once before CallbackRelatorioErro has a callback to give.
Q_LOGGING_CATEGORY(lcGeralErro, "quarn.general.errorreport")

namespace {

// Every callback object made; the last one is the current.
std::vector<std::unique_ptr<udmGeral::TMessageCallback>>& Callbacks() {
  // The list only grows, so a pointer given out earlier stays valid after a newer callback is
  // added: growth moves the owning pointers, not the objects.
  static std::vector<std::unique_ptr<udmGeral::TMessageCallback>> lista;
  return lista;
}

// The text of a member's value as the report gives it, double quotes removed.
QString TextoMembro(const QJsonValue& v) {
  QString t;
  switch (v.type()) {
    case QJsonValue::String:
      t = v.toString();
      break;
    case QJsonValue::Double: {
      // A whole number is written without a decimal part, so 12.0 gives "12" and InteiroMembro can
      // read it. A fraction such as 0.5 keeps up to 17 significant digits.
      const double d = v.toDouble();
      t = d == static_cast<double>(static_cast<long long>(d)) ? QString::number(static_cast<long long>(d))
                                                              : QString::number(d, 'g', 17);
      break;
    }
    case QJsonValue::Bool:
      t = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
      break;
    case QJsonValue::Null:
      t = QStringLiteral("null");
      break;
    // Arrays and objects give an empty text.
    default:
      break;
  }
  t.remove(QLatin1Char('"'));
  return t;
}

int InteiroMembro(const QString& t) {
  bool ok = false;
  const int n = t.toInt(&ok);
  // Empty text, "null" and "1.5" all end here. The exception leaves TrataMensagemServidor before
  // the timer starts, so no error form opens for that report.
  if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(t));
  return n;
}

TJSONValue TrataTexto(const QString& T) {
  ProcessMessages();
  const int sep = static_cast<int>(T.indexOf(SeparadorMensagemServidor));
  // Without a separator there is no kind to read, so the whole text is shown as a warning.
  if (sep < 0) {
    ExibeMensagemDlg(T, mtWarning, mbOKOnly);
    return TJSONValue(false);
  }
  const QString M = T.mid(sep + SeparadorMensagemServidor.size());
  // The first kind found decides, and a text with a separator but no known kind falls through to
  // the warning at the end.
  if (T.contains(QLatin1String("mtInformation"))) {
    ExibeMensagemDlg(M, mtInformation, mbOKOnly);
  } else if (T.contains(QLatin1String("mtError"))) {
    ExibeMensagemDlg(M, mtError, mbOKOnly);
  } else if (T.contains(QLatin1String("mtConfirmation"))) {
    // The one dialog whose button matters to the server: Yes gives true, any other way of closing
    // gives false.
    return TJSONValue(ExibeMensagemDlg(M, mtConfirmation, mbYesNo) == mrYes);
  } else if (T.contains(QLatin1String("mtCustom"))) {
    ExibeMensagemDlg(M, mtCustom, mbOKOnly);
  } else if (T.contains(QLatin1String("InputBox"))) {
    // The parts are title, prompt and default. Later parts are joined again, so a default that
    // itself contains the separator arrives whole; a missing part becomes an empty text.
    const QStringList partes = M.split(SeparadorMensagemServidor);
    const QString padrao = partes.size() > 2 ? partes.mid(2).join(SeparadorMensagemServidor) : QString();
    return TJSONValue(InputBox(partes.value(0), partes.value(1), padrao));
  } else {
    ExibeMensagemDlg(M, mtWarning, mbOKOnly);
  }
  return TJSONValue(false);
}

}  // namespace

namespace udmGeral {

TMessageCallback::TMessageCallback(TDSCallbackMethod CallBackMethod) : FCallBackMethod(std::move(CallBackMethod)) {}

TJSONValue TMessageCallback::Execute(const TJSONValue& Arg) {
  if (!FCallBackMethod) return TJSONValue(false);
  return FCallBackMethod(Arg);
}

void TMessageCallback::CreateCallback() {
  Callbacks().push_back(std::make_unique<TMessageCallback>(&TrataMensagemServidor));
}

TJSONValue TrataMensagemServidor(const TJSONValue& Arg) {
  if (Arg.isString()) return TrataTexto(Arg.toString());
  if (!Arg.isObject()) return TJSONValue(false);
  const QJsonObject relatorio = Arg.toObject();
  TdmGeral* dm = dmGeral;
  if (!dm) {
    qCWarning(lcGeralErro) << "error report without the general module:" << relatorio;
    return TJSONValue(false);
  }
  // Names not listed are passed over, and a field whose member is absent keeps its value.
  for (auto it = relatorio.begin(); it != relatorio.end(); ++it) {
    const QString nome = it.key();
    const QString valor = TextoMembro(it.value());
    if (nome == QLatin1String("PForm"))
      dm->sPtForm = valor;
    else if (nome == QLatin1String("PMens"))
      dm->sPtMens = valor;
    else if (nome == QLatin1String("PSQL"))
      dm->sPtSQL = valor;
    else if (nome == QLatin1String("PEmesage"))
      dm->sPtEmesage = valor;
    else if (nome == QLatin1String("PUsuario"))
      dm->iPtUsuario = InteiroMembro(valor);
    else if (nome == QLatin1String("PEmpresa"))
      dm->iPtEmpresa = InteiroMembro(valor);
    else if (nome == QLatin1String("PRevenda"))
      dm->iPtRevenda = InteiroMembro(valor);
  }
  // The form is opened from the timer and not here, so the server gets its answer without waiting
  // for the user to close a window. A second report before the timer fires restarts it and
  // overwrites the fields.
  dm->tmrMensagemErro->start();
  return TJSONValue(false);
}

}  // namespace udmGeral

udmGeral::TMessageCallback* CallbackRelatorioErro() { return Callbacks().empty() ? nullptr : Callbacks().back().get(); }

void TdmGeral::tmrMensagemErroTimer() {
  // Stopped first because the form runs its own event loop, in which a repeating timer would fire
  // again.
  tmrMensagemErro->stop();
  const TDateTime quando = Aplicacao ? Aplicacao->DataHora(false, true) : Now();
  MensagemErro(sPtForm, sPtMens, sPtSQL, sPtEmesage, iPtUsuario, iPtEmpresa, iPtRevenda, quando);
}

void TdmGeral::MensagemErro(const QString& PForm, const QString& PMens, const QString& PSQL, const QString& PEmesage,
                            int PUsuario, int PEmpresa, int PRevenda, TDateTime PDataHora) {
  auto form = std::make_unique<TfrmMsgErro>();
  // The log is written before the form opens, so the record does not depend on how the user closes
  // it.
  form->GravaLogErro(PForm, PMens, PSQL, PEmesage, PUsuario, PEmpresa, PRevenda, PDataHora);
  form->exec();
}
