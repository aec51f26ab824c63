#pragma once
// The vehicles run of the work form ("Executar" with "Veículos"): takes the vehicles in stock on
// the day before the cut-over date from the vehicle inventory (TdmFuncoesGerais::MontaSQL, read
// into the vehicle options form's dataset), finds for each the ICMS base retained on its entry
// movement, computes the ICMS credit and the new accounting cost, and writes the run files
// (process log, error log, CSV, "Apur_ICMSVeic.XML"). A definitive run also lowers the vehicle's
// accounting cost, rewrites the cost of its movements and of their notes, and adds one line per
// vehicle to the inventory-adjustment invoice, in that invoice's transaction (one invoice per 990
// lines when it is printable); any failure rolls the open invoice back.
//
// The same class gives the vehicle list and the vehicle row to the vehicle tax-code swap.
// The run shows no window: the form gives it its parameters and hooks, and shows the messages of
// the result in their order.

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "taxswitch/ApuracaoPecas.h"
#include "taxswitch/CVSItem.h"
#include "taxswitch/ParametrosApuracao.h"

class TdmConexao;
class TClientDataSet;
class TEmissorNotaAjuste;
class TArquivosApuracao;
class TConsultaApuracao;
struct TParametrosMontaSQL;

// One vehicle of the inventory list (its rows with TIPO = 'E').
struct TVeiculoInventario {
  QString Veiculo;
  int QuebraEmpresa = 0;
  int QuebraRevenda = 0;
  double ValCustoContabil = 0;  // the vehicle's cost in the inventory at the base date
};

// The vehicle row of SelecionaVeiculos: the register, and the entry movement carrying a retained
// base (zeros and empty texts when there is none).
struct TDadosVeiculo {
  QString Veiculo;
  bool TemMovimento = false;
  double ValBaseICMSRetido = 0;  // of the entry movement
  double ValCusto = 0;           // of the entry movement
  double ValCustoContabil = 0;   // VEI_VEICULO
  double ValCompra = 0;
  int RevendaOrigem = 0;
  TDateTime DtaEntrada = 0;
  QString PosicaoFiscal, DesVeiculo;
  QString TributaVeiculo;  // the vehicle's tax code, as text
  double PctPisImporta = 0, PctCofinsImporta = 0;
  QString NovoUsado, CategoriaVeiculo, Chassi;
  int EmpresaNFEntrada = 0, RevendaNFEntrada = 0;  // 0 without a movement
  QString NumeroNotaNFEntrada, SerieNotaNFEntrada, TipoTransacaoNFEntrada;
  TDateTime DataNotaNFEntrada = 0;  // the note's DTA_DOCUMENTO (0: none)
  QString DesSituacao, Identificacao, DesModelo;
};

struct TResultadoApuracaoVeiculos : TResultadoApuracao {
  std::vector<TVeiculoInventario> Veiculos;  // the list (kept for the tax-code swap)
  int VeiculosProcessados = 0;                // vehicles written to the vehicles file
  bool HabilitaRelatorio = false;             // the vehicle report button is enabled
  bool EmissaoCancelada = false;              // definitive run without ICMS: rolled back
};

class TApuracaoVeiculos : public TApuracaoBase {
 public:
  // Emissor: the adjustment invoice of a definitive run (may be null in a trial run).
  TApuracaoVeiculos(TdmConexao& Conexao, const TParametrosApuracao& Parametros, TEmissorNotaAjuste* Emissor = nullptr);
  ~TApuracaoVeiculos();

  // The vehicle inventory SQL (unset: TdmFuncoesGerais::MontaSQL of the shared module).
  std::function<QString(int Empresa, int Revenda, const TParametrosMontaSQL&)> MontaSQL;
  // The dataset the list is read into (the options form's dtsVeiculo, TdmVeiculo::cdsAuxVeiculo);
  // not owned. Null: a dataset of the run's own on the connection.
  TClientDataSet* cdsVeiculos = nullptr;

  // The whole run (with SoAtualizaCodTributVeic: up to the vehicle list only).
  TResultadoApuracaoVeiculos Executa();

  // The options of the inventory SQL for this run's parameters (base date, type, lists).
  TParametrosMontaSQL OpcoesInventario() const;
  // The codes of a list of transactions or situations, typed (E10, E11) or as the picker writes
  // them ('E10', 'E11'), comma separated, each once; EConvertError naming Campo when an item is
  // neither a code nor a code in single quotes (at most 3 characters, no blank or quote).
  static QStringList CodigosTexto(const QString& Texto, const QString& Campo);
  // The same codes each in single quotes, ready for an SQL IN list ("'E10', 'E11'"); empty for an
  // empty list.
  static QString ListaCodigosTexto(const QString& Texto, const QString& Campo);
  // The run's transactions and situations are lists of codes; false, R refused naming the field,
  // when one is not.
  bool ConfereListasVeiculos(TResultadoApuracao& R) const;
  // The vehicles in stock at the base date (the list's rows with TIPO = 'E'), ordered by block
  // and vehicle. EDatabaseError / EConvertError / ESQLError on failure.
  std::vector<TVeiculoInventario> ListaVeiculos();
  // Loads the row of Veiculo into Dados; false when the vehicle is not selected (not of the
  // company, filtered out by the test code, exit codes, situations, NCM lists or, in a swap with
  // "Usar ...", the old codes). ESQLError on failure.
  bool SelecionaVeiculos(const QString& Veiculo, TDadosVeiculo& Dados);

  // "Base date" of the searches: the day before the cut-over date.
  TDateTime DataBase() const;
  TConsultaApuracao& Consulta() { return *FConsulta; }

 private:
  // One vehicle; false when the run must stop (definitive run after a failure).
  bool ProcessaVeiculo(const TVeiculoInventario& V, bool UltimoVeiculo);
  bool AtualizaCustos(const TDadosVeiculo& D, double NovoCusto);

  std::unique_ptr<TClientDataSet> FcdsProprio;
  TResultadoApuracaoVeiculos FResultado;
};
