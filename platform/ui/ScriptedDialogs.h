#pragma once
// A dialog service for tests: records every box and input request, and answers from queues the
// test fills. With an empty queue a box gets its default answer (mrOk when OK is offered,
// otherwise the first button's) and an input request is cancelled; both are recorded.

#include <QString>
#include <deque>
#include <memory>
#include <vector>

#include "platform/ui/Dialogs.h"

struct TDialogCall {
  enum TKind { dkMessage, dkInput, dkTimed };
  TKind Kind = dkMessage;
  TMsgDlgType Type = mtCustom;
  QString Text;  // the message, or the prompt of an input request
  QString Caption;
  TMsgDlgButtons Buttons = 0;
  int Seconds = 0;
  QString Value;  // input: the value offered
  int Answer = mrNone;
  bool Accepted = false;   // input: confirmed
  QString Input;           // input: the value given back when confirmed
  bool Defaulted = false;  // answered by the default because the queue was empty
  int DefaultButton = -1;  // the box's own default button (a TMsgDlgBtn), -1 when it names none
};

class TScriptedDialogs : public IDialogService {
 public:
  int MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, const QString& caption) override;
  int MessageDlgPadrao(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, const QString& caption,
                       TMsgDlgBtn Padrao) override;
  bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
  int TimedMessage(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int seconds) override;

  void PushAnswer(int modalResult) { m_answers.push_back(modalResult); }
  void PushInput(const QString& text) { m_inputs.push_back({true, text}); }
  void PushInputCancel() { m_inputs.push_back({false, QString()}); }
  int PendingAnswers() const { return static_cast<int>(m_answers.size()); }
  int PendingInputs() const { return static_cast<int>(m_inputs.size()); }

  int CallCount() const { return static_cast<int>(Calls.size()); }
  const TDialogCall& LastCall() const;  // EListError when nothing was asked
  QStringList Texts() const;            // the texts of every call, in order
  void Clear();                         // forgets the calls and the queued answers

  std::vector<TDialogCall> Calls;

 private:
  int NextAnswer(TDialogCall& call);
  // A box recorded and answered; padrao is its default button, -1 for none.
  int Caixa(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, const QString& caption, int padrao);
  struct TInput {
    bool accepted;
    QString text;
  };
  std::deque<int> m_answers;
  std::deque<TInput> m_inputs;
};

// Installs a scripted service for the scope's lifetime and puts the previous one back.
class TScriptedDialogsScope {
 public:
  TScriptedDialogsScope();
  ~TScriptedDialogsScope();
  TScriptedDialogsScope(const TScriptedDialogsScope&) = delete;
  TScriptedDialogsScope& operator=(const TScriptedDialogsScope&) = delete;

  TScriptedDialogs& Dialogs() { return *m_dialogs; }
  TScriptedDialogs* operator->() { return m_dialogs.get(); }

 private:
  std::shared_ptr<TScriptedDialogs> m_dialogs;
  std::shared_ptr<IDialogService> m_previous;
};
