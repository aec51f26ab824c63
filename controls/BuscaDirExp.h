#pragma once
// Asks for the path and name of the file a data grid exports its text to; can force the CSV
// file type and speak Spanish. Callers create it, set the fields, show it modally and, on OK,
// read the path from edtArquivo.

#include "controls/BuscaArquivoExportacao.h"

class TBuscaDirExp : public TBuscaArquivoExportacao {
  Q_OBJECT
 public:
  explicit TBuscaDirExp(QWidget* parent = nullptr);

  bool bPbForcarCSV = false;  // offer CSV files
  int iPbIdioma = 1;          // 2 Spanish, anything else Portuguese

 protected:
  void showEvent(QShowEvent* event) override;
  void btnExploraClick() override;
};

// The instance callers set when they create the form.
extern TBuscaDirExp* BuscaDirExp;
