/*
 * Lets the session user edit one number held in the database. Each show reads it into the spin box
 * and disables OK; an edit enables OK, which writes the number back and closes the dialog as
 * accepted. Both database steps run inside ExecutaEvento.
 */
#include "app/frmOpcoesCorreio.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/ConsultaShell.h"
#include "controls/ExecutaEvento.h"
#include "core/Aplicacao.h"
#include "platform/ui/Dialogs.h"

TfrmOpcoesCorreio::TfrmOpcoesCorreio(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmOpcoesCorreio"));
  setWindowTitle(QStringLiteral("Opções de Correio Eletrônico"));
  auto* layout = new QVBoxLayout(this);
  auto* linha = new QHBoxLayout;
  linha->addWidget(new QLabel(QStringLiteral("Verificar novas mensagens a cada"), this));
  edtIntervaloMsg = new QSpinBox(this);
  edtIntervaloMsg->setObjectName(QStringLiteral("edtIntervaloMsg"));
  edtIntervaloMsg->setRange(1, 99);
  linha->addWidget(edtIntervaloMsg);
  linha->addWidget(new QLabel(QStringLiteral("minutos."), this));
  layout->addLayout(linha);
  auto* botoes = new QHBoxLayout;
  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
  botoes->addStretch(1);
  botoes->addWidget(btnOk);
  botoes->addWidget(btnCancelar);
  layout->addLayout(botoes);
  btnOk->setEnabled(false);
  connect(edtIntervaloMsg, &QSpinBox::valueChanged, this, [this] { edtIntervaloMsgChange(); });
  connect(btnOk, &QPushButton::clicked, this, [this] { ExecutaEvento([this] { btnOkClick(); }); });
  connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmOpcoesCorreio::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  ExecutaEvento([this] { FormShow(); });
}

void TfrmOpcoesCorreio::FormShow() {
  const QVariant v = TConsultaShell::Valor(QStringLiteral("select INTERVALO_MSG from GER_USUARIO where USUARIO = :P0"),
                                           {Aplicacao ? Aplicacao->Usuario() : 0});
  {
    // Loading is not an edit, so valueChanged is kept from reaching edtIntervaloMsgChange.
    const QSignalBlocker bloqueio(edtIntervaloMsg);
    // A missing or null value shows as 1. The spin box clamps the rest to its range: a stored 0
    // shows as 1 and 150 as 99, while the row keeps its old number until OK writes.
    edtIntervaloMsg->setValue(v.isNull() || !v.isValid() ? 1 : v.toInt());
  }
  // Needed on a second show too, when an edit abandoned earlier has left OK enabled.
  btnOk->setEnabled(false);
}

void TfrmOpcoesCorreio::edtIntervaloMsgChange() { btnOk->setEnabled(true); }

void TfrmOpcoesCorreio::btnOkClick() {
  QString erro;
  if (!TConsultaShell::Executa(QStringLiteral("update GER_USUARIO set INTERVALO_MSG = :P0 where USUARIO = :P1"),
                               {edtIntervaloMsg->value(), Aplicacao ? Aplicacao->Usuario() : 0}, &erro)) {
    // A failed update leaves the dialog open with the typed value and OK still enabled, so the
    // user can try again.
    MessageDlg(erro, mtError, mbOKOnly);
    return;
  }
  MessageDlg(QStringLiteral("A aplicação precisa ser reinicializada para que as novas configurações sejam aplicadas."),
             mtInformation, mbOKOnly);
  accept();
}
