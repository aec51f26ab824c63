/*
 * Answers dialogs from queued replies and keeps a record of each request in Calls, so a caller can
 * check afterwards what was asked. Message and timed boxes take their result from m_answers
 * through NextAnswer, while input requests use the separate m_inputs queue. Replies must be queued
 * before the code that opens the dialogs runs. TScriptedDialogsScope swaps the service in and
 * later restores the one before it.
 */
#include "platform/ui/ScriptedDialogs.h"

#include "platform/rtl/SysUtils.h"

// The test for a negative DefaultButton must come first, because shifting by -1 is undefined. A
// default button that is not among the offered buttons is ignored, and DefaultAnswer picks from
// the set instead.
int TScriptedDialogs::NextAnswer(TDialogCall& call) {
  if (m_answers.empty()) {
    call.Defaulted = true;
    const bool temPadrao = call.DefaultButton >= 0 && (call.Buttons & (1u << call.DefaultButton));
    call.Answer = temPadrao ? ModalResultOf(static_cast<TMsgDlgBtn>(call.DefaultButton)) : DefaultAnswer(call.Buttons);
  } else {
    call.Answer = m_answers.front();
    m_answers.pop_front();
  }
  return call.Answer;
}

int TScriptedDialogs::Caixa(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, const QString& caption,
                            int padrao) {
  TDialogCall call;
  call.Kind = TDialogCall::dkMessage;
  call.Type = type;
  call.Text = msg;
  call.Caption = caption;
  call.Buttons = buttons;
  call.DefaultButton = padrao;
  const int answer = NextAnswer(call);
  // Recorded after NextAnswer, so the stored copy already holds Answer and Defaulted.
  Calls.push_back(call);
  return answer;
}

int TScriptedDialogs::MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, const QString& caption) {
  return Caixa(msg, type, buttons, caption, -1);
}

int TScriptedDialogs::MessageDlgPadrao(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                                       const QString& caption, TMsgDlgBtn Padrao) {
  return Caixa(msg, type, buttons, caption, Padrao);
}

int TScriptedDialogs::TimedMessage(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int seconds) {
  TDialogCall call;
  call.Kind = TDialogCall::dkTimed;
  call.Type = type;
  call.Text = msg;
  call.Caption = DefaultCaption(type);
  call.Buttons = buttons;
  call.Seconds = seconds;
  const int answer = NextAnswer(call);
  Calls.push_back(call);
  return answer;
}

bool TScriptedDialogs::InputQuery(const QString& caption, const QString& prompt, QString& value) {
  TDialogCall call;
  call.Kind = TDialogCall::dkInput;
  call.Caption = caption;
  call.Text = prompt;
  call.Value = value;
  call.Buttons = mbOKCancel;
  if (m_inputs.empty()) {
    call.Defaulted = true;
    call.Accepted = false;
  } else {
    call.Accepted = m_inputs.front().accepted;
    call.Input = m_inputs.front().text;
    m_inputs.pop_front();
  }
  call.Answer = call.Accepted ? mrOk : mrCancel;
  // The caller's value is overwritten only on acceptance; a cancelled request leaves it untouched.
  if (call.Accepted) value = call.Input;
  Calls.push_back(call);
  return call.Accepted;
}

// The reference points into Calls, so the next dialog or Clear can invalidate it.
const TDialogCall& TScriptedDialogs::LastCall() const {
  if (Calls.empty()) throw EListError("No dialog was shown");
  return Calls.back();
}

QStringList TScriptedDialogs::Texts() const {
  QStringList r;
  for (const TDialogCall& c : Calls) r << c.Text;
  return r;
}

void TScriptedDialogs::Clear() {
  Calls.clear();
  m_answers.clear();
  m_inputs.clear();
}

// m_dialogs is declared before m_previous and so is built first, which the SetDialogService call
// relies on. Nested scopes must end in reverse order to restore the right service.
TScriptedDialogsScope::TScriptedDialogsScope()
    : m_dialogs(std::make_shared<TScriptedDialogs>()), m_previous(SetDialogService(m_dialogs)) {}

TScriptedDialogsScope::~TScriptedDialogsScope() { SetDialogService(m_previous); }
