#pragma once
// Message dialogs behind one injectable service. The default service shows Qt
// dialogs; tests install a scripted responder (ScriptedDialogs.h) that records
// every message and answers what the test chose.

#include <QString>
#include <QStringList>
#include <memory>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose };
using TMsgDlgButtons = unsigned;  // bit set of (1u << TMsgDlgBtn)
constexpr TMsgDlgButtons MsgButtons(std::initializer_list<TMsgDlgBtn> b) {
  TMsgDlgButtons r = 0;
  for (auto x : b) r |= (1u << x);
  return r;
}
inline const TMsgDlgButtons mbYesNo = MsgButtons({mbYes, mbNo});
inline const TMsgDlgButtons mbYesNoCancel = MsgButtons({mbYes, mbNo, mbCancel});
inline const TMsgDlgButtons mbOKCancel = MsgButtons({mbOK, mbCancel});
inline const TMsgDlgButtons mbOKOnly = MsgButtons({mbOK});

// Modal results, as the system compares them.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10, mrClose = 11 };

class IDialogService {
 public:
  virtual ~IDialogService() = default;
  virtual int MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, const QString& caption) = 0;
  // The same box with Padrao as its default button (Enter, and a box nobody answers, give its
  // result). A service without its own form shows the plain box.
  virtual int MessageDlgPadrao(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, const QString& caption,
                               TMsgDlgBtn /*Padrao*/) {
    return MessageDlg(msg, type, buttons, caption);
  }
  // Returns true and fills value when the user confirmed; false keeps value unchanged.
  virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value) = 0;
  // A box that closes by itself after seconds.
  virtual int TimedMessage(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int seconds) = 0;
};

// The Portuguese caption of a button, the modal result it gives, and the answer a box gives when
// nobody answers it (mrOk when OK is offered, otherwise the first button's).
QString ButtonCaption(TMsgDlgBtn button);
int ModalResultOf(TMsgDlgBtn button);
int DefaultAnswer(TMsgDlgButtons buttons);
// The caption a box of that type carries ("Aviso", "Erro", ...; mtCustom: the application name).
QString DefaultCaption(TMsgDlgType type);

IDialogService& DialogService();
// Installs a service (the previous one is returned so a test can put it back).
std::shared_ptr<IDialogService> SetDialogService(std::shared_ptr<IDialogService> service);

int MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx = 0);
int MessageDlgCaption(const QString& caption, const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons);
// A box of the type's caption whose default button is Padrao.
int MessageDlgPadrao(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgBtn Padrao);
void ShowMessage(const QString& msg);
QString InputBox(const QString& caption, const QString& prompt, const QString& def);
bool InputQuery(const QString& caption, const QString& prompt, QString& value);
int TimedMessage(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int seconds);

// Lets queued events run (timers, repaints) while long work runs on the main thread.
void ProcessMessages();

// The hourglass while the guard lives.
class TCursorGuard {
 public:
  TCursorGuard();
  ~TCursorGuard();
  TCursorGuard(const TCursorGuard&) = delete;
  TCursorGuard& operator=(const TCursorGuard&) = delete;

 private:
  bool m_active = false;  // set only when a GUI application showed the cursor
};
