#pragma once
// Asks for the path and name of a text or fixed-width export file. Callers create it, show it
// modally and, on OK, read the path from edtArquivo.

#include "controls/BuscaArquivoExportacao.h"

class TfrmBuscaDiretorioExportacao : public TBuscaArquivoExportacao {
  Q_OBJECT
 public:
  explicit TfrmBuscaDiretorioExportacao(QWidget* parent = nullptr);

 protected:
  void btnExploraClick() override;
};

// The instance callers set when they create the form.
extern TfrmBuscaDiretorioExportacao* frmBuscaDiretorioExportacao;
