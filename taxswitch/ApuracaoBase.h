#pragma once
// What the parts run and the vehicles run share: their parameters, run files and queries, the
// hooks of the form, the run state, and the inventory-adjustment invoice they open, cut at 990
// lines (when it is printable) and close, each invoice in its own transaction.

#include <QChar>
#include <QLoggingCategory>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <exception>
#include <functional>
#include <memory>

#include "taxswitch/CVSItem.h"
#include "taxswitch/ParametrosApuracao.h"

class TdmConexao;
class TEmissorNotaAjuste;
class TArquivosApuracao;
class TBancoApuracao;
class TConsultaApuracao;
class TTravaApuracao;
struct TResultadoApuracao;

class TApuracaoBase {
 public:
  // ---- Hooks of the form (all optional) ----
  // The form's checks before anything is written; they run ConfereCodigos (the run's checks of
  // the typed codes) before they ask the user anything. Unset: ConfereCodigos alone.
  std::function<bool(const std::function<bool()>& ConfereCodigos)> ValidaParametros;
  std::function<bool(TArquivosApuracao&)> ConfereCodTribut;  // the tax-code pairs (writes its log lines)
  std::function<void(int)> AoIniciarProgresso;               // the number of parts or vehicles
  std::function<void()> AoAvancarProgresso;                  // one step per part or vehicle
  std::function<void()> AoProcessarItem;                     // pending window messages, once per item
  // A definitive run, once it holds the dealership's lock and before its selection (the
  // dealership's adjustment NF-e still waiting for the authority are sent again here).
  std::function<void(TArquivosApuracao&)> AntesDaSelecao;

  // The invoice writer may also be given after construction (it needs the run's error log,
  // Arquivos().Caminho(Arquivos().NomeLogErro())).
  void SetEmissor(TEmissorNotaAjuste* Emissor) { FEmissor = Emissor; }
  // The tax-code pairs as the form's check captured them during this run (ConfereCodTribut).
  void SetPares(const std::array<QString, 10>& Antigos, const std::array<QString, 10>& Novos) {
    FParametros.CodTribAnt = Antigos;
    FParametros.CodTribNov = Novos;
  }
  const TParametrosApuracao& Parametros() const { return FParametros; }
  TArquivosApuracao& Arquivos() { return *FArquivos; }
  const TCVSItem& CVSItem() const { return FCVSItem; }

 protected:
  using TCategoria = const QLoggingCategory& (*)();

  static constexpr int kLinhasPorNota = 990;

  // Categoria: where the run's failures are logged.
  TApuracaoBase(TdmConexao& Conexao, const TParametrosApuracao& Parametros, TEmissorNotaAjuste* Emissor,
                TCategoria Categoria);
  ~TApuracaoBase();
  TApuracaoBase(const TApuracaoBase&) = delete;
  TApuracaoBase& operator=(const TApuracaoBase&) = delete;

  // Numbers of the process log and the messages: two decimals in the session's number format.
  static QString Num(double v);
  // A failure for the error log: with an SQL error, the driver's text and the statement.
  static QString TextoExcecao(const std::exception& e);
  // The cause of a failure without the statement: with an SQL error, the driver's text.
  static QString TextoCausa(const std::exception& e);
  // What the user reads of a failure: never the statement.
  static QString TextoUsuario(const std::exception& e);
  // Items of a list of numeric codes; EConvertError naming the list when one is not a number.
  static QVariantList Codigos(const QString& Texto, const QString& Lista);
  // Items of the list of entry transactions; EConvertError naming the code when one is longer
  // than a transaction code (3 characters), which no note can carry.
  static QVariantList TransacoesEntrada(const QString& Texto);

  // Before the run writes anything: the supplier codes (ComFornecedores) and the entry
  // transactions name what the note searches can find. A supplier code that is not a number or is
  // negative, one that is no customer, or a transaction FAT_TIPO_TRANSACAO does not hold refuses
  // the run (R abandoned with the error naming them); false then.
  bool ConfereCodigosEntrada(TResultadoApuracao& R, bool ComFornecedores);
  // The form's checks (ValidaParametros) around the run's ConfereCodigos; false when either refused.
  bool ValidaExecucao(const std::function<bool()>& ConfereCodigos);
  // A check's refusal: R abandoned and failed, with the error Texto; false.
  static bool Recusa(TResultadoApuracao& R, const QString& Texto);
  // The start of a run: the run state cleared, the logs of the same names deleted and their
  // names in R.
  void IniciaExecucao(TResultadoApuracao& R);
  // After the items: the count of the CSV's replaced characters in the process log, and the log
  // on disk (a failure marks the run failed).
  void DescarregaLogFinal();
  // The closing message naming the files this run wrote (R.NomeCSV cleared when it wrote none).
  void MensagemArquivos(TResultadoApuracao& R);
  // The message of a definitive run whose invoice was issued.
  QString MensagemNotaGerada(const TResultadoApuracao& R) const;

  // The items of the run, Processa(i, last) for each with the progress hooks around, unless the
  // run has already failed; Processa false stops the loop, an exception ends it as a failure
  // (TextoFalha and the exception in the error log).
  void PercorreItens(size_t Quantos, const std::function<bool(size_t Item, bool Ultimo)>& Processa,
                     const QString& TextoFalha);
  // One item's line of the invoice of a definitive run: the invoice after a 990-line cut is
  // opened when its first line is due, Atualiza writes the item's new cost, Inclui adds the line
  // (its number given); a full printable invoice is closed. False when the run must stop.
  bool LinhaNota(TResultadoApuracao& R, double Base, double ICMS, const std::function<bool()>& Atualiza,
                 const std::function<bool(int Linha)>& Inclui);
  bool AbreNotaAjuste(TResultadoApuracao& R);
  // Commits the open invoice (Final: the one that ends the run; else a 990-line cut's), its rows
  // kept before the commit (a failure to keep them stops the commit) and its record after it.
  bool FechaNotaAjuste(TResultadoApuracao& R, bool Final);
  // Before the run recreates its files: the kept sets as a stop left them, brought up to the
  // database. False (the run must not go on) when a definitive run could not.
  bool ReparaGuardados(TResultadoApuracao& R, bool Veiculos);
  // What the user must know when a committed invoice's kept set could not take its names.
  void AvisoGuarda(TResultadoApuracao& R);
  // A definitive run that found everything of its selection switched: the switch's kept set is
  // closed as of a run that ran to its end (a failure only logged: nothing was changed).
  void ConcluiTrocaFeita(bool Veiculos);
  void Falha(const QString& Texto);

  // ---- Once and alone (ExecucaoApuracao.h) ----
  // A definitive run takes the dealership's lock (without waiting) and runs AntesDaSelecao;
  // false, with the message in R, when the connection has a transaction of someone else or
  // another definitive run of the dealership is going.
  bool ReservaDefinitiva(TResultadoApuracao& R);
  // The items of earlier switch runs of this kind (ESQLError on failure).
  void LeJaApurados();
  bool JaApurado(const QString& Item) const { return FJaApurados.contains(Item); }
  // The process log's lines on the items left out (Itens: their codes).
  void RegistraJaApurados(const QStringList& Itens, const QString& Nome);
  // When every selected item was left out: nothing is changed. Nome: the items' plural ("peças",
  // "veículos"). The run shows it, as the next one, in an information box.
  QString MensagemTodosJaApurados(const QString& Nome) const;
  // When items were left out and the rest has nothing to switch: names the earlier invoices
  // (empty when no item was left out).
  QString MensagemRestantesSemICMS(const QString& Nome) const;
  // An invoice as the run records and GER_APURACAO_NOTA name it: "nro./série".
  static QString NotaDaExecucao(int Numero, const QString& Serie);
  // The invoices this run committed (FNotasComitadas) in that form.
  QStringList NotasComitadasDaExecucao(const QString& Serie) const;

  TdmConexao& FConexao;
  TParametrosApuracao FParametros;
  TEmissorNotaAjuste* FEmissor;
  std::unique_ptr<TArquivosApuracao> FArquivos;
  std::unique_ptr<TConsultaApuracao> FConsulta;
  std::unique_ptr<TBancoApuracao> FBanco;  // the switch invoices, for the kept sets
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
  QChar FTipoApuracao;          // kApuracaoPecas or kApuracaoVeiculos
  std::unique_ptr<TTravaApuracao> FTrava;
  QMap<QString, QStringList> FJaApurados;  // item -> invoices of earlier runs
  QStringList FItensJaApurados;            // the selected items left out for them

 private:
  TCategoria FCategoria;
};
