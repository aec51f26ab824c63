/*
 * Collects the current and the new password, shows the strength of the new one on three bars and
 * passes the change to a TdmSenhaFrm that it owns. The constructor creates that module, the first
 * show fetches the policy into PreparaSenhaResposta, and the OK handler copies the policy into the
 * request, so it must be there before TrocaSenha is called. FormClose releases the module and is
 * reached from the Cancel button, from done and from the destructor.
 */
#include "app/frmMntSenha.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Aplicacao.h"
#include "platform/ui/Dialogs.h"

namespace {
QString Texto(const char* utf8) { return QString::fromUtf8(utf8); }

// The label fills its own background, so the palette colour set while rating becomes visible. It
// starts hidden because an empty password has no rating.
QLabel* Barra(QWidget* pai, const char* nome) {
  auto* l = new QLabel(pai);
  l->setObjectName(QString::fromLatin1(nome));
  l->setAutoFillBackground(true);
  l->setAlignment(Qt::AlignCenter);
  l->setMinimumWidth(60);
  l->hide();
  return l;
}
}  // namespace

TfrmMntSenha::TfrmMntSenha(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmMntSenha"));
  setWindowTitle(QStringLiteral("Altera Senha"));
  auto* raiz = new QVBoxLayout(this);
  auto* grade = new QGridLayout();
  // Captures by reference, which is fine because it runs only inside the constructor. The edits it
  // returns belong to the dialog.
  auto edit = [&](const char* nome, const char* rotulo, int linha) {
    grade->addWidget(new QLabel(Texto(rotulo), this), linha, 0);
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(nome));
    e->setEchoMode(QLineEdit::Password);
    grade->addWidget(e, linha, 1);
    return e;
  };
  edtSenhaAtual = edit("edtSenhaAtual", "Senha Atual", 0);
  edtNovaSenha = edit("edtNovaSenha", "Nova Senha", 1);
  edtConfirmacao = edit("edtConfirmacao", "Confirma Senha", 2);
  raiz->addLayout(grade);
  auto* barras = new QHBoxLayout();
  pnlFraca = Barra(this, "pnlFraca");
  pnlMedia = Barra(this, "pnlMedia");
  pnlForte = Barra(this, "pnlForte");
  barras->addWidget(pnlFraca);
  barras->addWidget(pnlMedia);
  barras->addWidget(pnlForte);
  raiz->addLayout(barras);
  auto* botoes = new QHBoxLayout();
  botoes->addStretch();
  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
  botoes->addWidget(btnOk);
  botoes->addWidget(btnCancelar);
  raiz->addLayout(botoes);
  connect(edtNovaSenha, &QLineEdit::textChanged, this, [this] { edtNovaSenhaChange(); });
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(btnCancelar, &QPushButton::clicked, this, [this] { btnCancelarClick(); });
  FormCreate();
}

// Covers a dialog destroyed without being closed through done; after a normal close FormClose
// finds no module and does nothing.
TfrmMntSenha::~TfrmMntSenha() { FormClose(); }

void TfrmMntSenha::FormCreate() { FdmSenhaFrm = std::make_unique<TdmSenhaFrm>(); }

void TfrmMntSenha::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!FMostrado) FormShow();
}

// Also called from btnOkClick when no policy was loaded, so it creates the module first if there
// is none.
void TfrmMntSenha::FormShow() {
  FMostrado = true;
  if (!FdmSenhaFrm) FormCreate();
  PreparaSenhaResposta = FdmSenhaFrm->PreparaSenha();
}

void TfrmMntSenha::edtNovaSenhaChange() {
  const QString senha = edtNovaSenha->text();
  if (senha.isEmpty()) {
    pnlFraca->hide();
    pnlMedia->hide();
    pnlForte->hide();
    return;
  }
  // Without a module the password counts as weak.
  const int forca = FdmSenhaFrm ? FdmSenhaFrm->ForcadaSenhaFrm(senha) : 0;
  auto pinta = [](QLabel* l, const QColor& cor, const QString& texto) {
    QPalette p = l->palette();
    p.setColor(QPalette::Window, cor);
    l->setPalette(p);
    l->setText(texto);
    l->show();
  };
  // All three bars are hidden first, so a rating that drops from strong to medium does not leave
  // the third bar lit.
  pnlFraca->hide();
  pnlMedia->hide();
  pnlForte->hide();
  // The rating sets how many bars light up: 0 or less gives one red, 1 gives two blue, 2 or more
  // gives three green. Only the last lit bar carries the word.
  if (forca <= 0) {
    pinta(pnlFraca, Qt::red, QStringLiteral("Fraca"));
  } else if (forca == 1) {
    pinta(pnlFraca, Qt::blue, QString());
    pinta(pnlMedia, Qt::blue, QStringLiteral("Media"));
  } else {
    pinta(pnlFraca, Qt::green, QString());
    pinta(pnlMedia, Qt::green, QString());
    pinta(pnlForte, Qt::green, QStringLiteral("Forte"));
  }
}

// Checks what needs no module first, then sends the change. Each refusal keeps the dialog open
// with the focus on the new password.
void TfrmMntSenha::btnOkClick() {
  if (!PreparaSenhaResposta) FormShow();
  auto recusa = [this](const QString& m) {
    MessageDlg(m, mtWarning, mbOKOnly);
    edtNovaSenha->setFocus();
  };
  if (edtNovaSenha->text().trimmed().isEmpty()) return recusa(Texto("Senha não pode estar em branco."));
  // The confirmation must match exactly, spaces included, while the next test ignores outer
  // spaces: "abc " does not count as different from "abc".
  if (edtNovaSenha->text() != edtConfirmacao->text())
    return recusa(Texto("\"Senha\" e \"Confirma senha\" devem ser iguais."));
  if (edtNovaSenha->text().trimmed() == edtSenhaAtual->text().trimmed())
    return recusa(Texto("Nova Senha não pode ser igual Senha Atual."));

  // Carries the policy read when the dialog was shown and both passwords as typed, without
  // trimming.
  TTrocaSenha troca;
  troca.ForcaSenha = PreparaSenhaResposta->ForcaSenha;
  troca.UsaControleSenhas = PreparaSenhaResposta->UsaControleSenhas;
  troca.NroSenhas = PreparaSenhaResposta->NroSenhas;
  troca.SenhaAtual = edtSenhaAtual->text();
  troca.SenhaNova = edtNovaSenha->text();
  const std::unique_ptr<TTrocaSenhaResposta> r = FdmSenhaFrm->TrocaSenha(troca);
  // The session keeps its password until the new one is stored.
  if (r->Ok) {
    FAlterou = true;
    if (Aplicacao) Aplicacao->SetsPbSenhaUsuario(troca.SenhaNova);
  }
  if (r->MensagemErro.isEmpty()) return;
  MessageDlg(r->MensagemErro, mtWarning, mbOKOnly);
  // Only a message with an action other than arRetry closes the dialog from here. The response r
  // is owned by this method, so it outlives the module that accept releases through done.
  if (r->Acao == arRetry)
    edtNovaSenha->setFocus();
  else
    accept();
}

// The module is already gone when reject reaches done, whose own FormClose call then has no
// effect.
void TfrmMntSenha::btnCancelarClick() {
  FormClose();
  reject();
}

// FinalizaMntSenha must run while the module still exists. The reset makes a repeated call
// harmless.
void TfrmMntSenha::FormClose() {
  if (FdmSenhaFrm) {
    FdmSenhaFrm->FinalizaMntSenha();
    FdmSenhaFrm.reset();
  }
}

// QDialog sends accept and reject through done, so overriding it here releases the module for
// both.
void TfrmMntSenha::done(int r) {
  FormClose();
  QDialog::done(r);
}
