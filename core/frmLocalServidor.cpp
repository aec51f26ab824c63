/*
 * Builds the dialog in its constructor and hands the widgets' signals to two methods: each change
 * of the text decides again whether OK can be pressed, and a click on OK tests the folder on disk
 * before accepting. The typed text stays in the edit field, where it can still be read after the
 * dialog closes.
 */
#include "core/frmLocalServidor.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "util/MensagemDlg.h"

TfrmLocalServidor::TfrmLocalServidor(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmLocalServidor"));
  setWindowTitle(QStringLiteral("Local Servidor"));
  setModal(true);

  lblLocalServidor = new QLabel(QStringLiteral("Informe o caminho do servidor"), this);
  lblLocalServidor->setObjectName(QStringLiteral("lblLocalServidor"));
  edtLocalServidor = new QLineEdit(this);
  edtLocalServidor->setObjectName(QStringLiteral("edtLocalServidor"));
  edtLocalServidor->setMinimumWidth(360);
  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  // The field starts empty and textChanged fires only on a change, so the initial state has to be
  // set by hand.
  btnOk->setEnabled(false);
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btnCancelar->setObjectName(QStringLiteral("btnCancelar"));

  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(btnOk);
  botoes->addWidget(btnCancelar);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblLocalServidor);
  layout->addWidget(edtLocalServidor);
  layout->addLayout(botoes);
  // Ties the dialog to its layout's size hint, so the user cannot resize it and the field's
  // minimum width sets how wide it is.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(edtLocalServidor, &QLineEdit::textChanged, this, [this] { edtLocalServidorChange(); });
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmLocalServidor::edtLocalServidorChange() { btnOk->setEnabled(!edtLocalServidor->text().trimmed().isEmpty()); }

void TfrmLocalServidor::btnOkClick() {
  // A relative path is looked up from the process's current directory.
  if (QFileInfo::exists(edtLocalServidor->text() + QLatin1Char('/') + ArquivoConexao())) {
    accept();
    return;
  }
  ExibeMensagemDlg(QStringLiteral("Caminho inválido. Arquivo [%1] não foi encontrado.").arg(ArquivoConexao()),
                   mtWarning, mbOKOnly);
}
