/*
 * Sets the filter and default extension to "*.*" on each browse click, before the base class
 * handles that click with them.
 */
#include "controls/frmBuscaDiretorioExportacao.h"

TfrmBuscaDiretorioExportacao* frmBuscaDiretorioExportacao = nullptr;

TfrmBuscaDiretorioExportacao::TfrmBuscaDiretorioExportacao(QWidget* parent)
    : TBuscaArquivoExportacao(parent, QStringLiteral("GroupBox1")) {
  setObjectName("frmBuscaDiretorioExportacao");
}

void TfrmBuscaDiretorioExportacao::btnExploraClick() {
  SetFilter(QStringLiteral("*.*"));
  SetDefaultExt(QStringLiteral("*.*"));
  TBuscaArquivoExportacao::btnExploraClick();
}
