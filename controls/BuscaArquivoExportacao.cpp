/*
 * Builds a dialog that collects the path of a file to write, either typed into the edit or picked
 * in a save dialog that opens when the browse button is clicked. The filter and default extension
 * are kept as the caller gave them and also translated into Qt's form for the save dialog, so both
 * must be set before the user browses. OK and "Cancelar" just close the dialog as accepted or
 * rejected, and the typed text is not checked here.
 */
#include "controls/BuscaArquivoExportacao.h"

#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TBuscaArquivoExportacao::TBuscaArquivoExportacao(QWidget* parent, const QString& nomeGrupo) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Seleciona Diretório de exportação "));
  resize(420, 130);
  auto* principal = new QVBoxLayout(this);

  gpbArquivo = new QGroupBox(QStringLiteral("Diretório/Nome do Arquivo "), this);
  gpbArquivo->setObjectName(nomeGrupo);
  auto* linha = new QHBoxLayout(gpbArquivo);
  edtArquivo = new QLineEdit(gpbArquivo);
  edtArquivo->setObjectName("edtArquivo");
  edtArquivo->setToolTip(QStringLiteral("Arquivo texto"));
  btnExplora = new QPushButton(QStringLiteral("..."), gpbArquivo);
  btnExplora->setObjectName("btnExplora");
  // Keeps OK as the button Enter presses, even while this one has the focus.
  btnExplora->setAutoDefault(false);
  linha->addWidget(edtArquivo, 1);
  linha->addWidget(btnExplora);
  principal->addWidget(gpbArquivo);

  auto* painel = new QHBoxLayout;
  painel->addStretch(1);
  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setObjectName("btnOk");
  btnOk->setDefault(true);
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btnCancelar->setObjectName("btnCancelar");
  btnCancelar->setAutoDefault(false);
  painel->addWidget(btnOk);
  painel->addWidget(btnCancelar);
  principal->addLayout(painel);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);

  sdArqTexto = new QFileDialog(this, QStringLiteral("Save"));
  sdArqTexto->setObjectName("sdArqTexto");
  sdArqTexto->setAcceptMode(QFileDialog::AcceptSave);
  sdArqTexto->setFileMode(QFileDialog::AnyFile);
  // The size grip set below shows on Qt's own dialog, not on the system's.
  sdArqTexto->setOption(QFileDialog::DontUseNativeDialog, true);
  sdArqTexto->setSizeGripEnabled(true);
  // Going through the virtual method lets a derived class prepare the dialog before it opens.
  connect(btnExplora, &QPushButton::clicked, this, [this] { btnExploraClick(); });
}

// Takes the parts two by two: "*.csv|*.csv|*.*|*.*" gives "*.csv (*.csv)" and "*.* (*)". A last
// description without a pattern serves as its own pattern.
QStringList TBuscaArquivoExportacao::FiltroDialogo(const QString& filter) {
  const QStringList partes = filter.split(QLatin1Char('|'));
  QStringList r;
  for (qsizetype i = 0; i < partes.size(); i += 2) {
    const QString descricao = partes[i];
    QString padrao = i + 1 < partes.size() ? partes[i + 1] : partes[i];
    if (padrao == QLatin1String("*.*")) padrao = QStringLiteral("*");
    r << descricao + " (" + padrao + ")";
  }
  return r;
}

void TBuscaArquivoExportacao::SetFilter(const QString& filter) {
  m_filter = filter;
  sdArqTexto->setNameFilters(FiltroDialogo(filter));
}

void TBuscaArquivoExportacao::SetDefaultExt(const QString& ext) {
  m_defaultExt = ext;
  // "*.csv" completes a name typed without extension with ".csv"; "*.*" leaves it as typed.
  QString sufixo = ext;
  // The order matters: "*.csv" and ".csv" both end as "csv", while "*.*" is cut to "*" and then
  // cleared, which turns completion off.
  if (sufixo.startsWith(QLatin1String("*."))) sufixo = sufixo.mid(2);
  if (sufixo.startsWith(QLatin1Char('.'))) sufixo = sufixo.mid(1);
  if (sufixo.contains(QLatin1Char('*'))) sufixo.clear();
  sdArqTexto->setDefaultSuffix(sufixo);
}

// Cancelling leaves the path already in the edit untouched.
void TBuscaArquivoExportacao::btnExploraClick() {
  if (sdArqTexto->exec() != QDialog::Accepted) return;
  const QStringList escolhidos = sdArqTexto->selectedFiles();
  if (!escolhidos.isEmpty()) edtArquivo->setText(QDir::toNativeSeparators(escolhidos.first()));
}
