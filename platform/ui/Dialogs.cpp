/*
 * Routes message boxes, text prompts and timed messages to one process-wide dialog service, and
 * holds the captions, modal results and fallback answer that the service draws on. The free
 * functions look the service up on each call, so a swap through SetDialogService takes effect from
 * the next dialog. Separate from that, ProcessMessages and TCursorGuard help long work on a thread
 * that also serves the screen, and do nothing without a suitable application object.
 */
#include "platform/ui/Dialogs.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

#include "platform/ui/QtDialogService.h"

namespace {

// Returns the static pointer by reference so that SetDialogService can assign through it. The null
// test creates the Qt service on first use.
std::shared_ptr<IDialogService>& CurrentService() {
  static std::shared_ptr<IDialogService> service;
  if (!service) service = std::make_shared<TQtDialogService>();
  return service;
}

}  // namespace

QString ButtonCaption(TMsgDlgBtn button) {
  switch (button) {
    case mbYes:
      return "Sim";
    case mbNo:
      return "Não";
    case mbOK:
      return "OK";
    case mbCancel:
      return "Cancelar";
    case mbAbort:
      return "Abortar";
    case mbRetry:
      return "Repetir";
    case mbIgnore:
      return "Ignorar";
    case mbAll:
      return "Todos";
    case mbNoToAll:
      return "Não para todos";
    case mbYesToAll:
      return "Sim para todos";
    case mbHelp:
      return "Ajuda";
    case mbClose:
      return "Fechar";
  }
  return QString();
}

int ModalResultOf(TMsgDlgBtn button) {
  switch (button) {
    case mbYes:
      return mrYes;
    case mbNo:
      return mrNo;
    case mbOK:
      return mrOk;
    case mbCancel:
      return mrCancel;
    case mbAbort:
      return mrAbort;
    case mbRetry:
      return mrRetry;
    case mbIgnore:
      return mrIgnore;
    case mbAll:
      return mrAll;
    case mbNoToAll:
      return mrNoToAll;
    case mbYesToAll:
      return mrYesToAll;
    case mbHelp:
      return mrNone;
    case mbClose:
      return mrClose;
  }
  return mrNone;
}

int DefaultAnswer(TMsgDlgButtons buttons) {
  // An empty set counts as OK alone, matching the box TBox builds for it.
  if (buttons == 0 || (buttons & (1u << mbOK))) return mrOk;
  // Goes through the bits in enum order, so the lowest one wins: mbRetry and mbIgnore are bits 5
  // and 6, and the mask 96 answers mrRetry (4).
  for (int b = mbYes; b <= mbClose; ++b)
    if (buttons & (1u << b)) return ModalResultOf(static_cast<TMsgDlgBtn>(b));
  return mrOk;
}

QString DefaultCaption(TMsgDlgType type) {
  switch (type) {
    case mtWarning:
      return "Aviso";
    case mtError:
      return "Erro";
    case mtInformation:
      return "Informação";
    case mtConfirmation:
      return "Confirmação";
    case mtCustom:
      break;
  }
  return QCoreApplication::applicationName();
}

IDialogService& DialogService() { return *CurrentService(); }

std::shared_ptr<IDialogService> SetDialogService(std::shared_ptr<IDialogService> service) {
  // Taken before the assignment: this copy keeps the old service alive for the caller to
  // reinstall.
  std::shared_ptr<IDialogService> previous = CurrentService();
  // Null installs a new Qt service, so DialogService() has an object to dereference.
  CurrentService() = service ? std::move(service) : std::make_shared<TQtDialogService>();
  return previous;
}

int MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int /*helpCtx*/) {
  return DialogService().MessageDlg(msg, type, buttons, DefaultCaption(type));
}

int MessageDlgCaption(const QString& caption, const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons) {
  return DialogService().MessageDlg(msg, type, buttons, caption);
}

int MessageDlgPadrao(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgBtn Padrao) {
  return DialogService().MessageDlgPadrao(msg, type, buttons, DefaultCaption(type), Padrao);
}

void ShowMessage(const QString& msg) { DialogService().MessageDlg(msg, mtCustom, mbOKOnly, DefaultCaption(mtCustom)); }

QString InputBox(const QString& caption, const QString& prompt, const QString& def) {
  QString value = def;
  // A cancelled prompt gives def back, whatever the service left in value.
  return DialogService().InputQuery(caption, prompt, value) ? value : def;
}

bool InputQuery(const QString& caption, const QString& prompt, QString& value) {
  return DialogService().InputQuery(caption, prompt, value);
}

int TimedMessage(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int seconds) {
  return DialogService().TimedMessage(msg, type, buttons, seconds);
}

void ProcessMessages() {
  // Handlers run inside this call, so the caller's state must be consistent before it.
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

TCursorGuard::TCursorGuard() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    // Override cursors form a stack; nested guards push and pop one entry apiece.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_active = true;
  }
}

TCursorGuard::~TCursorGuard() {
  // Asks again for the application, which may have been destroyed during the guard's life.
  if (m_active && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    QGuiApplication::restoreOverrideCursor();
}
