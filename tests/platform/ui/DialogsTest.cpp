/*
 * Covers the dialog functions twice: against the Qt service, where real modal windows are answered
 * by a callback, and against a scripted service that answers from queues and records the calls.
 * Whichever service is installed is shared by the whole process, so the fixture and the scope
 * objects put the previous one back. A modal call blocks until it is answered, so WhenModal has to
 * be called before it. The wait window and the cursor guard are tested separately at the end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "platform/ui/Dialogs.h"
#include "platform/ui/QtDialogService.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/WaitWindow.h"
#include "tests/platform/QtPrinters.h"

namespace {

// Runs `act` on the modal window as soon as the event loop shows it; a window `act` leaves
// open is rejected, so a failing check cannot leave the test waiting.
void WhenModal(std::function<void(QWidget*)> act) {
  // The timer fires once an event loop runs, normally the one the dialog starts for itself. If no
  // modal window is active by then, the function queues itself again.
  QTimer::singleShot(0, qApp, [act] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      act(w);
      // Rejection waits for another turn of the loop, after the callback has finished. With `w` as
      // context, the timer is dropped if the window has been destroyed meanwhile.
      QTimer::singleShot(0, w, [w] {
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
      });
    } else {
      WhenModal(act);
    }
  });
}

QStringList ButtonTexts(QMessageBox* box) {
  QStringList r;
  // Qt keeps the shortcut mark inside the button text, as in "&Não", so it is removed before
  // comparing.
  for (QAbstractButton* b : box->buttons()) r << b->text().remove('&');
  return r;
}

TEST(DialogButtonsTest, CaptionsAndResults) {
  // Help is the one button here that maps to mrNone.
  const struct {
    TMsgDlgBtn button;
    const char* caption;
    int result;
  } cases[] = {
      {mbYes, "Sim", mrYes},
      {mbNo, "Não", mrNo},
      {mbOK, "OK", mrOk},
      {mbCancel, "Cancelar", mrCancel},
      {mbAbort, "Abortar", mrAbort},
      {mbRetry, "Repetir", mrRetry},
      {mbIgnore, "Ignorar", mrIgnore},
      {mbAll, "Todos", mrAll},
      {mbNoToAll, "Não para todos", mrNoToAll},
      {mbYesToAll, "Sim para todos", mrYesToAll},
      {mbHelp, "Ajuda", mrNone},
      {mbClose, "Fechar", mrClose},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(ButtonCaption(c.button), QString::fromUtf8(c.caption));
    EXPECT_EQ(ModalResultOf(c.button), c.result);
  }
  EXPECT_EQ(DefaultAnswer(mbYesNo), mrYes);
  EXPECT_EQ(DefaultAnswer(mbOKCancel), mrOk);
  // OK wins although Cancel is listed first. Without Yes or OK, as in the next case, No is chosen
  // over Cancel, and an empty set still answers OK.
  EXPECT_EQ(DefaultAnswer(MsgButtons({mbCancel, mbOK})), mrOk);
  EXPECT_EQ(DefaultAnswer(MsgButtons({mbNo, mbCancel})), mrNo);
  EXPECT_EQ(DefaultAnswer(0), mrOk);
}

TEST(DialogButtonsTest, CaptionsByType) {
  EXPECT_EQ(DefaultCaption(mtWarning), "Aviso");
  EXPECT_EQ(DefaultCaption(mtError), "Erro");
  EXPECT_EQ(DefaultCaption(mtInformation), "Informação");
  EXPECT_EQ(DefaultCaption(mtConfirmation), "Confirmação");
  EXPECT_EQ(DefaultCaption(mtCustom), "Quarn");
}

// Installs the Qt service for each test and keeps the one it replaces, which SetDialogService
// returns. TearDown must hand it back, or the tests that follow would open real windows or talk to
// the wrong service.
class QtDialogServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { m_previous = SetDialogService(std::make_shared<TQtDialogService>()); }
  void TearDown() override { SetDialogService(m_previous); }
  std::shared_ptr<IDialogService> m_previous;
};

TEST_F(QtDialogServiceTest, MessageBoxShowsPortugueseButtonsInOrder) {
  QString title, text;
  QStringList buttons;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // The window can be reached only while MessageDlg is running, so the callback copies out what
  // the checks below need.
  WhenModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    // A failed ASSERT leaves just this callback, not the test; WhenModal then rejects the open
    // box, so MessageDlg still returns.
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    buttons = ButtonTexts(box);
    for (QAbstractButton* b : box->buttons())
      if (b->text() == "&Não") b->click();
  });
  const int r = MessageDlg("Confirma a troca?", mtConfirmation, mbYesNoCancel);
  EXPECT_EQ(r, mrNo);
  EXPECT_EQ(title, "Confirmação");
  EXPECT_EQ(text, "Confirma a troca?");
  EXPECT_EQ(icon, QMessageBox::Question);
  EXPECT_EQ(buttons.size(), 3);
  EXPECT_TRUE(buttons.contains("Sim") && buttons.contains("Não") && buttons.contains("Cancelar"));
}

TEST_F(QtDialogServiceTest, DefaultAndEscapeButtons) {
  // Enter goes to the affirmative button. Escape goes to Cancel if there is one, otherwise to No,
  // and a lone OK serves both.
  const struct {
    TMsgDlgButtons buttons;
    const char* defaultText;
    int escapeResult;
  } cases[] = {
      {mbYesNo, "Sim", mrNo},
      {mbOKCancel, "OK", mrCancel},
      {mbYesNoCancel, "Sim", mrCancel},
      {mbOKOnly, "OK", mrOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.defaultText);
    QString def;
    // Capturing `def` by reference is sound because MessageDlgCaption does not return before the
    // box is answered, within the same pass of the loop.
    WhenModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      def = box->defaultButton() ? box->defaultButton()->text().remove('&') : QString();
      ASSERT_NE(box->escapeButton(), nullptr);
      box->escapeButton()->click();
    });
    EXPECT_EQ(MessageDlgCaption("Título", "x", mtWarning, c.buttons), c.escapeResult);
    EXPECT_EQ(def, QString::fromUtf8(c.defaultText));
  }
}

// A box that names its default button: Enter answers with it.
TEST_F(QtDialogServiceTest, ABoxWithItsOwnDefaultButton) {
  QString def;
  WhenModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    def = box->defaultButton() ? box->defaultButton()->text().remove('&') : QString();
    box->defaultButton()->click();
  });
  // With mbYesNo alone the default would be "Sim", as the table above shows; the last argument
  // overrides it.
  EXPECT_EQ(MessageDlgPadrao("x", mtConfirmation, mbYesNo, mbNo), mrNo);
  EXPECT_EQ(def, QString::fromUtf8("Não"));
}

TEST_F(QtDialogServiceTest, TimedMessageAnswersBeforeTheTimer) {
  QString title;
  WhenModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    for (QAbstractButton* b : box->buttons())
      if (b->text() == "OK") b->click();
  });
  // The limit is in seconds and far longer than the test, so the answer can come only from the
  // click.
  EXPECT_EQ(TimedMessage("Processo concluído", mtInformation, mbOKOnly, 600), mrOk);
  EXPECT_EQ(title, "Informação");
}

TEST_F(QtDialogServiceTest, InputQueryConfirmedAndCancelled) {
  QString label;
  WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<QInputDialog*>(w);
    ASSERT_NE(dlg, nullptr);
    label = dlg->labelText();
    EXPECT_EQ(dlg->textValue(), "10");
    EXPECT_EQ(dlg->okButtonText(), "OK");
    EXPECT_EQ(dlg->cancelButtonText(), "Cancelar");
    dlg->setTextValue("25");
    dlg->accept();
  });
  // The variable is both the initial text and the result: the dialog opens with "10" and accepting
  // it stores "25".
  QString value = "10";
  EXPECT_TRUE(InputQuery("Quantidade", "Informe a quantidade:", value));
  EXPECT_EQ(value, "25");
  EXPECT_EQ(label, "Informe a quantidade:");

  WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<QInputDialog*>(w);
    ASSERT_NE(dlg, nullptr);
    dlg->setTextValue("99");
    dlg->reject();
  });
  // Cancelling discards the typed "99" and returns the default passed in.
  EXPECT_EQ(InputBox("Quantidade", "Informe:", "7"), "7");
}

TEST(ScriptedDialogsTest, RecordsCallsAndAnswersFromTheQueue) {
  TScriptedDialogsScope scope;
  // Answers and inputs wait in separate queues: the single mrNo goes to the first message, while
  // the text and the cancellation go to the input calls in the order pushed.
  scope->PushAnswer(mrNo);
  scope->PushInput("novo");
  scope->PushInputCancel();

  EXPECT_EQ(MessageDlg("Deseja continuar?", mtConfirmation, mbYesNo), mrNo);
  EXPECT_EQ(MessageDlg("Falhou", mtError, mbOKCancel), mrOk);                            // queue empty: OK
  EXPECT_EQ(MessageDlg("Escolha", mtWarning, MsgButtons({mbAbort, mbRetry})), mrAbort);  // first button
  ShowMessage("Olá");
  EXPECT_EQ(InputBox("Nome", "Digite:", "velho"), "novo");
  QString v = "manter";
  EXPECT_FALSE(InputQuery("Nome", "Digite:", v));
  // A cancelled input must leave the caller's variable as it was.
  EXPECT_EQ(v, "manter");
  EXPECT_FALSE(InputQuery("Nome", "Outra vez:", v));  // queue empty: cancelled
  EXPECT_EQ(TimedMessage("Fechando", mtInformation, mbOKOnly, 5), mrOk);

  const auto& calls = scope->Calls;
  // Stops the test here if a call is missing, since the lines below index the list up to 7.
  ASSERT_EQ(calls.size(), 8u);
  EXPECT_EQ(calls[0].Type, mtConfirmation);
  EXPECT_EQ(calls[0].Caption, "Confirmação");
  EXPECT_EQ(calls[0].Buttons, mbYesNo);
  EXPECT_EQ(calls[0].Answer, mrNo);
  EXPECT_FALSE(calls[0].Defaulted);
  EXPECT_TRUE(calls[1].Defaulted);
  EXPECT_EQ(calls[1].Caption, "Erro");
  EXPECT_EQ(calls[2].Answer, mrAbort);
  // ShowMessage is recorded as a custom message with a lone OK button.
  EXPECT_EQ(calls[3].Type, mtCustom);
  EXPECT_EQ(calls[3].Caption, "Quarn");
  EXPECT_EQ(calls[3].Buttons, mbOKOnly);
  EXPECT_EQ(calls[4].Kind, TDialogCall::dkInput);
  EXPECT_EQ(calls[4].Value, "velho");
  EXPECT_TRUE(calls[4].Accepted);
  EXPECT_FALSE(calls[5].Accepted);
  // Both this call and the next returned false. Defaulted tells them apart: this one took the
  // pushed cancellation, the next found the queue empty.
  EXPECT_FALSE(calls[5].Defaulted);
  EXPECT_TRUE(calls[6].Defaulted);
  EXPECT_EQ(calls[6].Text, "Outra vez:");
  EXPECT_EQ(calls[7].Kind, TDialogCall::dkTimed);
  EXPECT_EQ(calls[7].Seconds, 5);
  EXPECT_EQ(scope->LastCall().Text, "Fechando");
  EXPECT_EQ(scope->Texts().first(), "Deseja continuar?");
  // Zero shows that the script was used up, so no expected dialog failed to appear.
  EXPECT_EQ(scope->PendingAnswers(), 0);
}

TEST(ScriptedDialogsTest, ScopeRestoresThePreviousService) {
  // Addresses are compared because the very same object must come back, not merely another of its
  // kind. Scopes nest and unwind in reverse order, and a call reaches the innermost one alone, so
  // the outer count stays 0.
  IDialogService* before = &DialogService();
  {
    TScriptedDialogsScope outer;
    EXPECT_EQ(&DialogService(), &outer.Dialogs());
    {
      TScriptedDialogsScope inner;
      MessageDlg("dentro", mtWarning, mbOKOnly);
      EXPECT_EQ(inner->CallCount(), 1);
    }
    EXPECT_EQ(&DialogService(), &outer.Dialogs());
    EXPECT_EQ(outer->CallCount(), 0);
  }
  EXPECT_EQ(&DialogService(), before);
  EXPECT_THROW(TScriptedDialogs().LastCall(), std::exception);
}

TEST(CursorGuardTest, OverridesWhileAlive) {
  // An override left behind by an earlier test would make the checks below meaningless, so the
  // test stops here in that case.
  ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
  {
    TCursorGuard g;
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    {
      // Qt stacks override cursors, so the end of the inner guard must remove its own entry and
      // leave the outer wait cursor in place.
      TCursorGuard nested;
      ProcessMessages();
    }
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
  }
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(WaitWindowTest, ShowsTextAndCloses) {
  TWaitWindow w;
  EXPECT_FALSE(w.Visible());
  w.Show("Aguarde, processando...");
  ASSERT_NE(w.Widget(), nullptr);
  EXPECT_TRUE(w.Visible());
  EXPECT_EQ(w.Widget()->objectName(), "frmAguarde");
  // The label is found by object name, so renaming it in the window breaks this test. The same
  // pointer is read again after SetText, which therefore has to update this label and not build
  // another.
  auto* label = w.Widget()->findChild<QLabel*>("lblMensagem");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "Aguarde, processando...");
  w.SetText("Peça 10 de 20");
  EXPECT_EQ(label->text(), "Peça 10 de 20");
  EXPECT_EQ(w.Text(), "Peça 10 de 20");
  EXPECT_TRUE(w.Widget()->windowFlags().testFlag(Qt::FramelessWindowHint));
  w.Close();
  EXPECT_FALSE(w.Visible());
  w.Close();  // twice is harmless
}

}  // namespace
