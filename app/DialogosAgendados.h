#pragma once
// The message boxes of a scheduled run (/PRO=): nobody is there to answer them, so while an
// instance lives every box is written to the unattended log ("logsavrel.txt", the login's) and
// answered as its default button would be. The previous dialog service comes back at the end.
#include <QString>
#include <functional>
#include <memory>

#include "platform/ui/Dialogs.h"

class TDialogosAgendados : public IDialogService {
 public:
  explicit TDialogosAgendados(QString ArquivoLog);
  // The log's name asked at each line (an unattended start knows its folder only once its
  // configuration is read).
  explicit TDialogosAgendados(std::function<QString()> ArquivoLog);
  int MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, const QString& caption) override;
  bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
  int TimedMessage(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int seconds) override;
  // Writes one line to the unattended log (failures to write are only traced).
  void Registra(const QString& Texto);

 private:
  std::function<QString()> FArquivoLog;
};

// Installs TDialogosAgendados for its lifetime.
class TDialogosAgendadosScope {
 public:
  explicit TDialogosAgendadosScope(const QString& ArquivoLog);
  explicit TDialogosAgendadosScope(std::function<QString()> ArquivoLog);
  ~TDialogosAgendadosScope();
  TDialogosAgendados& Dialogos() { return *FDialogos; }

 private:
  std::shared_ptr<TDialogosAgendados> FDialogos;
  std::shared_ptr<IDialogService> FAnterior;
};
