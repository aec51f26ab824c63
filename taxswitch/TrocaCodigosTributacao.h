#pragma once
// The tax-code swap of the work form: the old ICMS-ST tax codes of the parts (entry and exit
// codes of the catalogue, PEC_ITEM_ESTOQUE) or of the vehicles (vehicle, freight, insurance and
// options codes of VEI_VEICULO) replaced by the new codes of the pairs the user chose. The items
// are selected by the run's own selection ("Executar" in selection-only mode); each swap is one
// transaction, begun after the selection: a failed update marks the swap failed, the other items
// are still tried, and the whole swap is then rolled back.
//
// Pairs (the selection run's CodTribAnt / CodTribNov, as captured during its check): parts 1-5 entry codes, 6-10 exit codes;
// vehicles 1-5. A pair counts when both its codes are given; for the same old code a later pair
// overrides an earlier one.

#include <QString>
#include <functional>
#include <vector>

#include "taxswitch/ApuracaoPecas.h"
#include "taxswitch/ParametrosApuracao.h"

class TdmConexao;
class TApuracaoVeiculos;

struct TResultadoTroca {
  bool Erro = false;
  bool Abandonada = false;  // the selection step stopped (checks, no items): nothing was changed
  QString CodigoErro;       // "e4" (parts) or "e5" (vehicles)
  int Alterados = 0;        // parts or vehicles whose codes were written
  int Atualizacoes = 0;     // update statements that changed a row
  std::vector<TMensagemApuracao> Mensagens;  // to be shown in this order
  QString NomeLogErro;
};

class TTrocaCodigosTributacao {
 public:
  explicit TTrocaCodigosTributacao(TdmConexao& Conexao);

  std::function<void(int)> AoIniciarProgresso;  // the number of items
  std::function<void()> AoAvancarProgresso;     // one step per item
  std::function<void()> AoProcessarItem;        // pending window messages, once per item

  // The new code for a current code by the pairs Primeiro .. Primeiro + Quantos - 1 (0-based);
  // empty when no given pair has it as its old code.
  static QString NovoCodigo(const TParametrosApuracao& P, int Primeiro, int Quantos, int Atual);

  // The parts swap: Selecao is a parts run made with SoAtualizaCodTributPecas (its selection step
  // runs here). Permitida: every dealership of the company is in one state (VerificaUFRevendas);
  // otherwise nothing is selected nor changed.
  TResultadoTroca TrocaPecas(TApuracaoPecas& Selecao, bool Permitida);
  // The vehicles swap: Selecao is a vehicles run made with SoAtualizaCodTributVeic (its selection
  // step runs here, and SelecionaVeiculos chooses each vehicle).
  TResultadoTroca TrocaVeiculos(TApuracaoVeiculos& Selecao);

 private:
  TdmConexao& FConexao;
};
