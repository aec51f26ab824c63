#pragma once
// The parts run of the work form ("Executar" with "Peças"): selects the parts with stock at the
// cut-over date, finds the ICMS base retained in their last purchases, computes the ICMS credit
// and the new cost of each, and writes the run files. A definitive run also revalues the opening
// stock (PEC_ESTOQUEINICIAL) and the dealership stock (PEC_ITEM_REVENDA) and adds one line per
// part to the inventory-adjustment invoice, in the transaction of that invoice (one invoice per
// 990 lines when it is printable); any failure rolls the open invoice back.
//
// The run shows no window: the form gives it its parameters and hooks, and shows the messages
// of the result in their order.

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Dialogs.h"
#include "taxswitch/ApuracaoBase.h"
#include "taxswitch/CVSItem.h"
#include "taxswitch/ParametrosApuracao.h"
#include "taxswitch/PecaApuracao.h"

class TdmConexao;
class TEmissorNotaAjuste;
class TArquivosApuracao;
class TConsultaApuracao;
class TBaseSTUltimasCompras;

struct TMensagemApuracao {
  TMsgDlgType Tipo = mtInformation;
  QString Texto;
};

struct TResultadoApuracao {
  bool Erro = false;                         // the run's failure flag
  bool Abandonada = false;                   // ended before the parts loop (validation, no parts, CFOP check)
  QString CodigoErro;                        // "e1", "e2", "e3" or empty
  std::vector<TMensagemApuracao> Mensagens;  // to be shown in this order
  double TotalICMS = 0;                      // rounded half to even
  double ValorFinalEstoque = 0;
  int PecasSelecionadas = 0;
  int PecasComICMS = 0;   // parts written to the dataset file
  int NotasEmitidas = 0;  // adjustment invoices closed (committed)
  int NumeroNota = 0;     // number and series of the last invoice
  QString SerieNota;
  QString NomeLogProcesso, NomeLogErro, NomeCSV;
  bool AbrirRelatorio = false;         // open the parts inventory report on "Apur_ICMS.XML"
  // Every selected part with something to switch is on an earlier run's invoice and the rest
  // bring nothing: the run switched nothing, says so once (naming those invoices) and has
  // nothing to do.
  bool JaFeita = false;
  std::vector<TPecaApuracao> Selecao;  // the selection (kept for the tax-code swap)
  QStringList AvisosNFe;  // committed invoices whose authority answer was not recorded
};

class TApuracaoPecas : public TApuracaoBase {
 public:
  // Emissor: the adjustment invoice of a definitive run (may be null in a trial run).
  TApuracaoPecas(TdmConexao& Conexao, const TParametrosApuracao& Parametros, TEmissorNotaAjuste* Emissor = nullptr);
  ~TApuracaoPecas();

  // The whole run. Once its files are written, what it held for them is released and the freed
  // memory goes back to the system, so that a run that follows in the same process (a trial, then
  // the definitive run) starts from what the program needs, not from this run's peak.
  TResultadoApuracao Executa();

  // The parts selection alone (also the first step of the tax-code swap). EDatabaseError or
  // EConvertError (a list item that is not a code) on failure.
  std::vector<TPecaApuracao> SelecionaPecas();

  // "Base date" of the searches: the day before the cut-over date.
  QDate DataBase() const;

 private:
  TResultadoApuracao ExecutaEtapas();
  // One part; false when the run must stop (definitive run after a failure).
  bool ProcessaPeca(const TPecaApuracao& Peca, bool UltimaPeca);
  bool AtualizaEstoque(const TPecaApuracao& Peca, double ICMS, int& NovaOrdem);
  void PreencheTempVTIN();
  QString LinhaPeca(const TPecaApuracao& Peca) const;

  std::unique_ptr<TBaseSTUltimasCompras> FBase;
  TResultadoApuracao FResultado;
};
