/*
 * Lets the user write a message, checks its recipients against the user list and stores one row
 * for each of them. Recipients travel as comma-separated logins in edtPara, filled by typing, by
 * the picker or by the caller, and btnEnviarClick turns them into user codes. The user list and
 * the sent list are datasets of shared data modules, so moving their cursor or leaving pending
 * rows in them affects other code that uses them. Most buttons run their handler inside
 * ExecutaEvento, which receives the exceptions that sending throws again.
 */
#include "app/frmNovaMensagem.h"

#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include "app/DialogoModal.h"
#include "app/frmCorreio.h"
#include "app/frmSelUsuario.h"
#include "controls/ExecutaEvento.h"
#include "core/Aplicacao.h"
#include "general/dmGeral.h"
#include "general/dmGeralBD.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/ui/Dialogs.h"
#include "util/StringLista.h"

namespace {

// Turns off the auto-default that buttons in a QDialog have, so Enter in the recipient or subject
// field does not press one of them.
QPushButton* NovaMensagemBotao(QWidget* pai, const char* nome, const QString& texto) {
  auto* b = new QPushButton(texto, pai);
  b->setObjectName(QLatin1String(nome));
  b->setAutoDefault(false);
  return b;
}

// Opens the user list of the compose window (code and login of users 0 and up).
TClientDataSet* NovaMensagemUsuarios() {
  if (!dmGeral || !dmGeral->cdsUsuarioConUsuLog) return nullptr;
  TClientDataSet* cds = dmGeral->cdsUsuarioConUsuLog;
  // Opens the list when it is closed and otherwise refreshes it, so new users are found. An open
  // but empty list is returned without a refresh.
  if (!cds->Active())
    cds->Open();
  else if (!cds->IsEmpty())
    cds->Refresh();
  return cds;
}

}  // namespace

TfrmNovaMensagem::TfrmNovaMensagem(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmNovaMensagem"));
  setWindowTitle(QStringLiteral("Nova Mensagem"));
  resize(520, 400);
  auto* layout = new QVBoxLayout(this);
  auto* campos = new QGridLayout;
  btnPara = NovaMensagemBotao(this, "btnPara", QStringLiteral("&Para"));
  edtPara = new QLineEdit(this);
  edtPara->setObjectName(QStringLiteral("edtPara"));
  // textEdited fires for user input only, so the setText inside does not call this slot again.
  // setText also moves the cursor to the end, hence the saved position. Text set by code, such as
  // the picker's result, is not changed to capitals.
  connect(edtPara, &QLineEdit::textEdited, this, [this](const QString& t) {
    const int pos = edtPara->cursorPosition();
    edtPara->setText(t.toUpper());
    edtPara->setCursorPosition(pos);
  });
  auto* lblAssunto = new QLabel(QStringLiteral("Assunto"), this);
  lblAssunto->setObjectName(QStringLiteral("lblAssunto"));
  edtAssunto = new QLineEdit(this);
  edtAssunto->setObjectName(QStringLiteral("edtAssunto"));
  edtAssunto->setMaxLength(40);
  campos->addWidget(btnPara, 0, 0);
  campos->addWidget(edtPara, 0, 1);
  campos->addWidget(lblAssunto, 1, 0);
  campos->addWidget(edtAssunto, 1, 1);
  layout->addLayout(campos);
  mmoMensagem = new QPlainTextEdit(this);
  mmoMensagem->setObjectName(QStringLiteral("mmoMensagem"));
  // Cuts the text to 2000 characters: 2005 pasted ones lose the last 5. setPlainText fires this
  // signal again, but the text then has 2000 characters and the second call stops at the test. The
  // cut is made at the end, even when the surplus was typed in the middle.
  connect(mmoMensagem, &QPlainTextEdit::textChanged, this, [this] {
    const QString t = mmoMensagem->toPlainText();
    if (t.size() > 2000) {
      mmoMensagem->setPlainText(t.left(2000));
      mmoMensagem->moveCursor(QTextCursor::End);
    }
  });
  layout->addWidget(mmoMensagem, 1);
  auto* botoes = new QHBoxLayout;
  btnEnviar = NovaMensagemBotao(this, "btnEnviar", QStringLiteral("&Enviar"));
  btnCancelar = NovaMensagemBotao(this, "btnCancelar", QStringLiteral("&Cancelar"));
  btnSalvar = NovaMensagemBotao(this, "btnSalvar", QStringLiteral("&Salvar"));
  btnAbrir = NovaMensagemBotao(this, "btnAbrir", QStringLiteral("&Abrir"));
  for (QPushButton* b : {btnEnviar, btnCancelar, btnSalvar, btnAbrir}) botoes->addWidget(b);
  layout->addLayout(botoes);
  connect(btnPara, &QPushButton::clicked, this, [this] { ExecutaEvento([this] { btnParaClick(); }); });
  connect(btnEnviar, &QPushButton::clicked, this, [this] { ExecutaEvento([this] { btnEnviarClick(); }); });
  connect(btnAbrir, &QPushButton::clicked, this, [this] { ExecutaEvento([this] { btnAbrirClick(); }); });
  connect(btnSalvar, &QPushButton::clicked, this, [this] { ExecutaEvento([this] { btnSalvarClick(); }); });
  connect(btnCancelar, &QPushButton::clicked, this, [this] { btnCancelarClick(); });
}

// Runs FormShow each time the window is shown, so the user list is brought up to date every time.
void TfrmNovaMensagem::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  ExecutaEvento([this] { FormShow(); });
}

void TfrmNovaMensagem::FormShow() {
  NovaMensagemUsuarios();
  // With recipients already filled in, the user can start on the text at once.
  if (!edtPara->text().trimmed().isEmpty())
    mmoMensagem->setFocus();
  else
    edtPara->setFocus();
}

// A cancelled picker leaves the field alone; an accepted one replaces the whole recipient list
// instead of adding to it. The comma is the separator that btnEnviarClick splits on.
void TfrmNovaMensagem::btnParaClick() {
  TfrmSelUsuario picker(this);
  if (ExecutaModal(picker) != QDialog::Accepted) return;
  edtPara->setText(picker.lstUsuarios.join(QLatin1Char(',')));
  edtAssunto->setFocus();
}

// Works in three stages: required fields, recipients, rows. No row is added until every login has
// been found, so one wrong login stops the message for all recipients.
bool TfrmNovaMensagem::btnEnviarClick() {
  struct TRequerido {
    QWidget* campo;
    QString texto;
    const char* nome;
  };
  const TRequerido requeridos[] = {{edtPara, edtPara->text(), "Para"},
                                   {edtAssunto, edtAssunto->text(), "Assunto"},
                                   {mmoMensagem, mmoMensagem->toPlainText(), "Mensagem"}};
  // Reports the first blank field in the order recipients, subject, text and puts the focus there.
  // Text made only of spaces counts as blank.
  for (const TRequerido& r : requeridos) {
    if (!r.texto.trimmed().isEmpty()) continue;
    MessageDlg(QStringLiteral("Campo requerido não informado. [%1]").arg(QLatin1String(r.nome)), mtWarning, mbOKOnly);
    r.campo->setFocus();
    return false;
  }
  TStringLista destinos;
  destinos.CarregaDeStringVirgula(edtPara->text());
  TClientDataSet* usuarios = NovaMensagemUsuarios();
  QList<int> codigos;
  for (int i = 0; i < destinos.Count(); ++i) {
    const QString login = destinos[i];
    bool achou = false;
    // Without a user list no login can be found, so the first one is reported as unknown.
    if (usuarios) {
      usuarios->First();
      while (!usuarios->Eof()) {
        // The comparison is exact and case-sensitive, and the scan starts again from the first row
        // for each recipient.
        if (usuarios->FieldByName(QStringLiteral("LOGIN"))->AsString() == login) {
          codigos << usuarios->FieldByName(QStringLiteral("USUARIO"))->AsInteger();
          achou = true;
          break;
        }
        usuarios->Next();
      }
    }
    if (!achou) {
      MessageDlg(QStringLiteral("Usuário não encontrado. [%1].").arg(login), mtWarning, mbOKOnly);
      edtPara->setFocus();
      return false;
    }
  }
  TClientDataSet& env = *dmGeralBD->cdsMensagemEnv;
  // The rows are appended to the sent list, so it must be open before the loop.
  if (!env.Active()) TfrmCorreio::AbreLista(env, false);
  // Taken once, so all rows of one message carry the same time.
  const QDateTime agora = QDateTime::currentDateTime();
  try {
    for (int destino : codigos) {
      env.Append();
      env.FieldByName(QStringLiteral("USUARIO_ORIGEM"))->SetAsInteger(Aplicacao->Usuario());
      env.FieldByName(QStringLiteral("DTA_MENSAGEM"))->SetValue(agora);
      env.FieldByName(QStringLiteral("ASSUNTO"))->SetAsString(edtAssunto->text());
      env.FieldByName(QStringLiteral("MENSAGEM"))->SetAsString(mmoMensagem->toPlainText());
      env.FieldByName(QStringLiteral("USUARIO_DESTINO"))->SetAsInteger(destino);
      env.FieldByName(QStringLiteral("SITUACAO"))->SetAsString(QStringLiteral("N"));
      env.Post();
    }
    // The posted rows wait in the dataset until ApplyUpdates sends them together. A returned error
    // or a change still pending counts as failure: the pending rows are dropped and the window
    // stays open with its text, so the user can try again.
    if (env.ApplyUpdates(0) > 0 || env.ChangeCount() > 0) {
      env.CancelUpdates();
      MessageDlg(QStringLiteral("A mensagem não foi enviada."), mtError, mbOKOnly);
      return false;
    }
  } catch (...) {
    // An exception between Append and Post leaves a record in edit, which is cancelled first; rows
    // already posted are then dropped as well. Without this they would stay in the shared dataset
    // and go out with its next ApplyUpdates.
    if (env.State() == dsInsert) env.Cancel();
    if (env.ChangeCount() > 0) env.CancelUpdates();
    throw;
  }
  accept();
  return true;
}

// A path in ArquivoTexto skips the file dialog. Cancelling the dialog or failing to open the file
// leaves the message as it was; success replaces the whole text.
void TfrmNovaMensagem::btnAbrirClick() {
  QString arquivo = ArquivoTexto;
  if (arquivo.isEmpty()) {
    QFileDialog dlg(this, QStringLiteral("Abrir"), QString(), QStringLiteral("Texto (*.txt)"));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setDefaultSuffix(QStringLiteral("txt"));
    if (ExecutaModal(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    arquivo = dlg.selectedFiles().constFirst();
  }
  QFile f(arquivo);
  if (!f.open(QIODevice::ReadOnly)) {
    MessageDlg(QStringLiteral("Não foi possível abrir o arquivo %1.").arg(arquivo), mtError, mbOKOnly);
    return;
  }
  // Setting the text fires textChanged, so a file with more than 2000 characters is cut like typed
  // text.
  mmoMensagem->setPlainText(QString::fromUtf8(f.readAll()));
}

void TfrmNovaMensagem::btnSalvarClick() {
  QString arquivo = ArquivoTexto;
  if (arquivo.isEmpty()) {
    QFileDialog dlg(this, QStringLiteral("Salvar"), QString(), QStringLiteral("Texto (*.txt)"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets one: "aviso" becomes "aviso.txt".
    dlg.setDefaultSuffix(QStringLiteral("txt"));
    if (ExecutaModal(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    arquivo = dlg.selectedFiles().constFirst();
  }
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed save
  // keeps the earlier file.
  QSaveFile f(arquivo);
  // The steps run in order and stop at the first failure. Only a negative count from write is an
  // error, so an empty message, with 0 bytes written, is saved as an empty file.
  if (!f.open(QIODevice::WriteOnly) || f.write(mmoMensagem->toPlainText().toUtf8()) < 0 || !f.commit())
    MessageDlg(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(arquivo), mtError, mbOKOnly);
}

void TfrmNovaMensagem::btnCancelarClick() { reject(); }
