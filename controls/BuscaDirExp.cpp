/*
 * Specialises the export file chooser with Portuguese or Spanish titles and a CSV or any-file
 * filter. The language is read when the form is shown and the CSV flag when the browse button is
 * clicked, so callers can set both after construction.
 */
#include "controls/BuscaDirExp.h"

#include <QGroupBox>

TBuscaDirExp* BuscaDirExp = nullptr;

TBuscaDirExp::TBuscaDirExp(QWidget* parent) : TBuscaArquivoExportacao(parent, QStringLiteral("gpbArquivo")) {
  setObjectName("BuscaDirExp");
  SetFilter(QStringLiteral("*.csv|*.csv|*.*|*.*"));
}

void TBuscaDirExp::showEvent(QShowEvent* event) {
  if (iPbIdioma == 2) {
    gpbArquivo->setTitle(QStringLiteral("Directorio/Nombre del Archivo "));
    setWindowTitle(QStringLiteral("Seleccionar el Directorio de exportación"));
  } else {
    gpbArquivo->setTitle(QStringLiteral("Diretório/Nome do Arquivo "));
    setWindowTitle(QStringLiteral("Seleciona Diretório de exportação"));
  }
  TBuscaArquivoExportacao::showEvent(event);
}

void TBuscaDirExp::btnExploraClick() {
  if (bPbForcarCSV) {
    SetFilter(QStringLiteral("*.csv|*.csv|*.*|*.*"));
    SetDefaultExt(QStringLiteral("*.csv"));
  } else {
    SetFilter(QStringLiteral("*.*"));
    SetDefaultExt(QStringLiteral("*.*"));
  }
  // The base opens the save dialog, so filter and extension must be set first.
  TBuscaArquivoExportacao::btnExploraClick();
}
