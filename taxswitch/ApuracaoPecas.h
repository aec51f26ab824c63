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
  std::vector<TPecaApuracao> Selecao;  // the selection (kept for the tax-code swap)
};

class TApuracaoPecas {
 public:
  // Emissor: the adjustment invoice of a definitive run (may be null in a trial run).
  TApuracaoPecas(TdmConexao& Conexao, const TParametrosApuracao& Parametros, TEmissorNotaAjuste* Emissor = nullptr);
  ~TApuracaoPecas();

  // ---- Hooks of the form (all optional) ----
  std::function<bool()> ValidaParametros;                    // step 3
  std::function<bool(TArquivosApuracao&)> ConfereCodTribut;  // step 7 (writes its log lines)
  std::function<void(int)> AoIniciarProgresso;               // the number of parts
  std::function<void()> AoAvancarProgresso;                  // one step per part
  std::function<void()> AoProcessarItem;                     // pending window messages, once per part

  // The invoice writer may also be given after construction (it needs the run's error log,
  // Arquivos().Caminho(Arquivos().NomeLogErro())).
  void SetEmissor(TEmissorNotaAjuste* Emissor) { FEmissor = Emissor; }
  // The tax-code pairs as the form's check captured them during this run (ConfereCodTribut).
  void SetPares(const std::array<QString, 10>& Antigos, const std::array<QString, 10>& Novos) {
    FParametros.CodTribAnt = Antigos;
    FParametros.CodTribNov = Novos;
  }
  const TParametrosApuracao& Parametros() const { return FParametros; }

  // The whole run.
  TResultadoApuracao Executa();

  // The parts selection alone (also the first step of the tax-code swap). EDatabaseError or
  // EConvertError (a list item that is not a code) on failure.
  std::vector<TPecaApuracao> SelecionaPecas();

  // "Base date" of the searches: the day before the cut-over date.
  QDate DataBase() const;
  TArquivosApuracao& Arquivos() { return *FArquivos; }
  const TCVSItem& CVSItem() const { return FCVSItem; }

 private:
  // One part; false when the run must stop (definitive run after a failure).
  bool ProcessaPeca(const TPecaApuracao& Peca, bool UltimaPeca);
  bool AtualizaEstoque(const TPecaApuracao& Peca, double ICMS, int NovaOrdem);
  bool AbreNotaAjuste();
  bool FechaNotaAjuste();
  void Falha(const QString& Texto);
  void PreencheTempVTIN();
  QString LinhaPeca(const TPecaApuracao& Peca) const;

  TdmConexao& FConexao;
  TParametrosApuracao FParametros;
  TEmissorNotaAjuste* FEmissor;
  std::unique_ptr<TArquivosApuracao> FArquivos;
  std::unique_ptr<TConsultaApuracao> FConsulta;
  std::unique_ptr<TBaseSTUltimasCompras> FBase;
  TResultadoApuracao FResultado;
  TCVSItem FCVSItem;

  // Run state (the form's fields of the same names, and the run's locals).
  bool Erro = false;
  double dPvValor = 0;
  double dPvBaseICMSTotalNota = 0, dPvValorICMSTotalNota = 0;
  double dPvBaseICMSTotItem = 0, dPvValICMSTotItem = 0;
  double FTotalICMS = 0;
  double FValorFinalEstoque = 0;
  int FLinhasNota = 0;
  bool FNotaAberta = false;
  QStringList FNotasComitadas;  // numbers of the invoices committed in this run
};
