/*
 * Shows the dialogs as modal Qt widgets, or, without a QApplication, logs the text and answers at
 * once. The message methods build a TBox, which creates the buttons, picks the default and escape
 * ones, and turns the clicked button into a modal result. The answers without a window follow the
 * same order of preference as the box's default button, so unattended runs and timed-out boxes
 * agree. InputQuery uses its own dialog and counts as cancelled when there is no window.
 */
#include "platform/ui/QtDialogService.h"

#include <QApplication>
#include <QInputDialog>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <map>

Q_LOGGING_CATEGORY(lcDialogs, "quarn.ui.dialogs")

namespace {

// Asks for QApplication, not merely QGuiApplication, because message boxes are widgets.
bool HasWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

QMessageBox::Icon IconOf(TMsgDlgType type) {
  switch (type) {
    case mtWarning:
      return QMessageBox::Warning;
    case mtError:
      return QMessageBox::Critical;
    case mtInformation:
      return QMessageBox::Information;
    case mtConfirmation:
      return QMessageBox::Question;
    case mtCustom:
      break;
  }
  return QMessageBox::NoIcon;
}

// The button texts with their keyboard accelerators.
QString MnemonicCaption(TMsgDlgBtn b) {
  switch (b) {
    case mbYes:
      return "&Sim";
    case mbNo:
      return "&Não";
    case mbCancel:
      return "&Cancelar";
    case mbAbort:
      return "&Abortar";
    case mbRetry:
      return "&Repetir";
    case mbIgnore:
      return "&Ignorar";
    case mbAll:
      return "&Todos";
    case mbHelp:
      return "A&juda";
    // OK, Close and the two "to all" buttons have no accelerator and keep their plain caption.
    default:
      return ButtonCaption(b);
  }
}

// The role steers where QMessageBox places the button; the result comes from ModalResultOf, not
// from the role.
QMessageBox::ButtonRole RoleOf(TMsgDlgBtn b) {
  switch (b) {
    case mbYes:
    case mbYesToAll:
      return QMessageBox::YesRole;
    case mbNo:
    case mbNoToAll:
      return QMessageBox::NoRole;
    case mbOK:
    case mbAll:
      return QMessageBox::AcceptRole;
    case mbCancel:
    case mbAbort:
    case mbClose:
      return QMessageBox::RejectRole;
    case mbRetry:
    case mbIgnore:
      return QMessageBox::ActionRole;
    case mbHelp:
      return QMessageBox::HelpRole;
  }
  return QMessageBox::ActionRole;
}

// A message box with the buttons in the platform's order; answers map back to modal results.
class TBox {
 public:
  // A padrao of -1 means no button was asked for; 0 is already mbYes.
  TBox(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, const QString& caption, int padrao = -1) {
    if (buttons == 0) buttons = mbOKOnly;
    m_box.setObjectName("MessageDlg");
    m_box.setIcon(IconOf(type));
    m_box.setWindowTitle(caption);
    m_box.setText(msg);
    QPushButton* def = nullptr;
    QPushButton* esc = nullptr;
    std::map<TMsgDlgBtn, QPushButton*> made;
    for (int b = mbYes; b <= mbClose; ++b) {
      if (!(buttons & (1u << b))) continue;
      const auto btn = static_cast<TMsgDlgBtn>(b);
      QPushButton* p = m_box.addButton(MnemonicCaption(btn), RoleOf(btn));
      // Names the button by its enum number, so mbYes is "btn0" and mbOK is "btn2"; reordering
      // TMsgDlgBtn would change these names.
      p->setObjectName(QString("btn%1").arg(b));
      m_results[p] = ModalResultOf(btn);
      made[btn] = p;
    }
    // A requested button that is not in the set is passed over, and the usual order applies.
    if (padrao >= 0 && made.count(static_cast<TMsgDlgBtn>(padrao))) def = made[static_cast<TMsgDlgBtn>(padrao)];
    for (TMsgDlgBtn b : {mbOK, mbYes})
      if (!def && made.count(b)) def = made[b];
    // The map is sorted by enum value, so this is the first offered button, as in DefaultAnswer:
    // Retry with Ignore gives Retry.
    if (!def) def = made.begin()->second;
    // Esc takes the most cautious answer offered: in a Yes/No box it gives mrNo.
    for (TMsgDlgBtn b : {mbCancel, mbNo, mbOK})
      if (!esc && made.count(b)) esc = made[b];
    m_box.setDefaultButton(def);
    // With none of the three present, the choice stays with QMessageBox's own rule.
    if (esc) m_box.setEscapeButton(esc);
    m_default = m_results[def];
  }

  int Exec(int seconds = 0) {
    bool timedOut = false;
    if (seconds > 0) {
      // The box is the timer's context object, so destroying it first also drops the callback.
      QTimer::singleShot(seconds * 1000, &m_box, [&] {
        timedOut = true;
        m_box.close();
      });
    }
    m_box.exec();
    // Must come before the button lookup: a close from the timer would otherwise read as Esc. A
    // Yes/No box that times out gives mrYes (6), while Esc gives mrNo (7).
    if (timedOut) return m_default;
    auto it = m_results.find(m_box.clickedButton());
    return it != m_results.end() ? it->second : static_cast<int>(mrCancel);
  }

 private:
  QMessageBox m_box;
  // The keys are buttons owned by m_box, valid as long as the box lives.
  std::map<QAbstractButton*, int> m_results;
  int m_default = mrOk;
};

}  // namespace

int TQtDialogService::MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, const QString& caption) {
  if (!HasWidgets()) {
    qCInfo(lcDialogs).noquote() << caption << ":" << msg;
    return DefaultAnswer(buttons);
  }
  TBox box(msg, type, buttons, caption);
  return box.Exec();
}

int TQtDialogService::MessageDlgPadrao(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                                       const QString& caption, TMsgDlgBtn Padrao) {
  if (!HasWidgets()) {
    qCInfo(lcDialogs).noquote() << caption << ":" << msg;
    // Mirrors the box: Padrao counts only when it is among the buttons.
    return buttons & (1u << Padrao) ? ModalResultOf(Padrao) : DefaultAnswer(buttons);
  }
  TBox box(msg, type, buttons, caption, Padrao);
  return box.Exec();
}

bool TQtDialogService::InputQuery(const QString& caption, const QString& prompt, QString& value) {
  if (!HasWidgets()) {
    qCInfo(lcDialogs).noquote() << caption << ":" << prompt << "(no window: cancelled)";
    return false;
  }
  QInputDialog dlg;
  dlg.setObjectName("InputQuery");
  dlg.setWindowTitle(caption);
  dlg.setLabelText(prompt);
  dlg.setTextValue(value);
  dlg.setOkButtonText("OK");
  dlg.setCancelButtonText("Cancelar");
  if (dlg.exec() != QDialog::Accepted) return false;
  // Written only after acceptance, so a cancelled dialog leaves the caller's text as it was.
  value = dlg.textValue();
  return true;
}

int TQtDialogService::TimedMessage(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int seconds) {
  if (!HasWidgets()) {
    qCInfo(lcDialogs).noquote() << DefaultCaption(type) << ":" << msg;
    // Without a window the seconds are not waited out.
    return DefaultAnswer(buttons);
  }
  TBox box(msg, type, buttons, DefaultCaption(type));
  // Zero or negative seconds set no timer, and the box waits for the user.
  return box.Exec(seconds);
}
