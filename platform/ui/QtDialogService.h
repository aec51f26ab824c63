#pragma once
// The dialog service the program runs with: Qt message boxes with Portuguese buttons.
// Without a QApplication (server code, tools) nothing is shown: the message goes to the log
// and the box's default answer is returned.

#include "platform/ui/Dialogs.h"

class TQtDialogService : public IDialogService {
 public:
  int MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, const QString& caption) override;
  int MessageDlgPadrao(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, const QString& caption,
                       TMsgDlgBtn Padrao) override;
  bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
  int TimedMessage(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int seconds) override;
};
