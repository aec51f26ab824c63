#pragma once
// The files a run of the work form leaves in the working folder:
//   process log  "Confere_SEFAZ_" + UF + "_" + ddmmyyyy + hhnnss + ".txt"  (rewritten per run,
//                lines written in blocks, flushed before every error-log line, commit,
//                failure and at the end)
//   error log    "LogSubstTribt_" + ddmmyyyy + hhnnss + ".txt"  (GravaLog lines)
//   CSV          the process log's name with ".csv"  (";"-separated, numbers "#,##0.00";
//                kept in memory and written whole, in windows-1252)
//   CFOP log     "LogCFOP.txt"  (only grows)
//   datasets     "Apur_ICMS.XML" (parts), "Apur_ICMS_Grupo.XML" (groups), "Apur_ICMSVeic.XML"
//                (vehicles): client-dataset XML data packets, written whole.
//   run records  "Apur_ICMS_Execucao.txt" (parts and groups), "Apur_ICMSVeic_Execucao.txt"
//                (vehicles): which company, dealership and cut-over date the dataset files are
//                of, whether the run was definitive and how it ended ("EM ANDAMENTO" while it
//                goes, then "CONCLUIDA", "DESFEITA" or "PARCIAL"), and the invoices a definitive
//                run committed; recreated with the files at each run.
//   kept sets    a definitive run also keeps the rows of each invoice it commits under names of
//                their own, one set per company, dealership and cut-over date (GuardaApuracao.h),
//                which the reports print for that company, dealership and date.

#include <QFile>
#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <QStringList>
#include <memory>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "taxswitch/CVSItem.h"

class TArquivoPacoteXml;
class TBancoTroca;
class TClientDataSet;
class TGuardaApuracao;
enum class TPassoGuarda;
class TField;
class TFieldDefs;
struct TParametrosApuracao;

// One row of "Apur_ICMS.XML".
struct TLinhaInventarioPecas {
  int ItemEstoque = 0;
  QString ItemEdicao, PosicaoFiscal, UnidadeMedida, DesItemEstoque;
  int Grupo = 0;
  QString Marca, DesGrupo;
  double ValorUltCompra = 0, CustoMedioOriginal = 0, BaseICMS = 0, ValorICMS = 0;
  double NovoCustoMedio = 0, NovoCustoMedioTotal = 0, QtdContabil = 0, Aliquota = 0;
  QString UltNota;
  TDateTime DtaNota = 0;  // 0: null
};

// One row of "Apur_ICMSVeic.XML" (UNIDADE_MEDIDA, GRUPO, MARCA, DES_GRUPO and QTD_CONTABIL stay
// empty in a vehicles run).
struct TLinhaInventarioVeiculo {
  QString Veiculo, PosicaoFiscal, DesModelo;
  double ValorUltCompra = 0, ValCustoVeiculo = 0, ValCustoContabil = 0, BaseICMS = 0, ValorICMS = 0;
  double ValCustoContabilNovo = 0, Aliquota = 0;
  QString UltNota;
  TDateTime DtaNota = 0;  // 0: null
  int QuebraEmpresa = 0, QuebraRevenda = 0;
  QString NovoUsado, CategoriaVeiculo, Chassi, Identificacao, DesSituacao;
};

// What the run record beside a dataset file (or of a kept set) says.
struct TExecucaoArquivos {
  static inline const QString EmAndamento = QStringLiteral("EM ANDAMENTO");
  static inline const QString Concluida = QStringLiteral("CONCLUIDA");
  static inline const QString Desfeita = QStringLiteral("DESFEITA");
  // Stopped after committing some invoices (a cut of the invoice's lines): those stay.
  static inline const QString Parcial = QStringLiteral("PARCIAL");
  int Empresa = 0, Revenda = 0;
  QString DataBase;  // the cut-over date, dd/mm/yyyy
  QString Inicio;    // the run's start, dd/mm/yyyy hh:mm:ss (TextoInicio)
  bool Definitiva = false;
  QString Situacao;  // EmAndamento, Concluida, Desfeita or Parcial
  // The invoices ("nro./série") of a definitive run being committed, each written just before its
  // commit: the one that ends the run (NotaFinal) or one of a 990-line cut (NotaCorte). A record
  // left "EM ANDAMENTO" with one is of a run stopped after that commit when the database holds the
  // invoice with the run's start.
  QString NotaFinal;
  QString NotaCorte;
  // The invoices committed: of the run (a working record), or of the switch in the order of the
  // kept rows (a kept set, with the start of the run that issued each and its number of rows).
  QStringList Notas;
  QStringList InicioNotas;
  QList<int> LinhasNotas;
  // Of a kept set: the part of the book that holds each invoice's rows (TGuardaApuracao::NomeParte);
  // a record without them (of an earlier version) holds every invoice's rows in the book itself.
  QList<int> ArquivosNotas;

  // The start of the run that issued Notas[i].
  QString InicioDaNota(qsizetype i) const { return i < InicioNotas.size() ? InicioNotas[i] : Inicio; }
  // The part of the book that holds the rows of Notas[i].
  int ArquivoDaNota(qsizetype i) const { return i < ArquivosNotas.size() ? ArquivosNotas[i] : 1; }
  // A run's start as records and the database's GER_APURACAO_NOTA.DTA_EXECUCAO are compared: to
  // the second, in the session's date and time formats.
  static QString TextoInicio(TDateTime Quando);
};

class TArquivosApuracao {
 public:
  static inline const QString NomeLogCFOP = QStringLiteral("LogCFOP.txt");
  static inline const QString NomeDatasetPecas = QStringLiteral("Apur_ICMS.XML");
  static inline const QString NomeDatasetVeiculos = QStringLiteral("Apur_ICMSVeic.XML");
  static inline const QString NomeDatasetGrupo = QStringLiteral("Apur_ICMS_Grupo.XML");
  static inline const QString NomeExecucaoPecas = QStringLiteral("Apur_ICMS_Execucao.txt");
  static inline const QString NomeExecucaoVeiculos = QStringLiteral("Apur_ICMSVeic_Execucao.txt");
  static inline const QString CabecalhoCSVPecas = QStringLiteral(
      "Cód Item;Custo Médio;Quant. Estoque;N.F. Ult. Compra;Base ICMS Ret./ICMS Ret.a Recolher;"
      "Vlr.ICMS Ret/Vlr.ICMS Ret.Recolher;Base ICMS; Valor ICMS");
  static inline const QString CabecalhoCSVVeiculos =
      QStringLiteral("Cód Veic;Custo ;Quant. Estoque;N.F. Compra;Base ICMS; Valor ICMS");

  // Pasta: the working folder (empty: the current folder); Inicio: the local start of the run.
  TArquivosApuracao(const QString& Pasta, const QString& UF, TDateTime Inicio);
  ~TArquivosApuracao();

  // File names (without folder) and full paths.
  QString NomeLogProcesso() const { return FNomeLogProcesso; }
  QString NomeLogErro() const { return FNomeLogErro; }
  QString NomeCSV() const { return FNomeCSV; }
  QString Caminho(const QString& Nome) const;

  // Deletes a process log and an error log of this run's names.
  void ApagaLogs();

  // ---- Process log ----
  // Opens (rewrites) the process log and writes its first lines.
  void GravaCabecalhoLog(const TParametrosApuracao& P);
  // Appends one line; the lines are written in blocks. EInOutError when the log cannot be written.
  void GravaLinhaLog(const QString& Texto);
  // Writes and flushes the lines held; EInOutError on failure.
  void DescarregaLog();
  // Writes what is held (a failure only logged) and closes the log.
  void FechaLogProcesso();
  void ApagaLogProcesso();

  // ---- Error log ----
  void GravaErro(const QString& Texto);
  bool GravouErro() const { return FGravouErro; }

  // ---- CSV ----
  // One field of a ";"-separated file: a text holding ";", a double quote or a line break goes
  // in double quotes with its inner quotes doubled; any other text is kept as it is.
  static QString CampoCSV(const QString& Texto);
  // LimpaCVSItem.
  static void LimpaCVSItem(TCVSItem& Item) { Item.Limpa(); }
  // Computes columns 5 to 8 from the row's last note and BaseICMSUnit (the last unit base of the
  // search), adds the row (the header first when NoItem is 1) and adds 1 to NoItem.
  void GravaLinhaCSV(TCVSItem& Item, double BaseICMSUnit);
  // The vehicles CSV row (its own header): code, cost, quantity, entry note and columns 7 and 8
  // of the parts rule.
  void GravaLinhaCSVVeiculo(TCVSItem& Item);
  // Writes the CSV whole in windows-1252 (the code page the dealerships' spreadsheets read);
  // EInOutError on failure. Nothing is written before the first row.
  void SalvaCSV();
  // Characters of the CSV rows so far that windows-1252 cannot hold (written as "?").
  int CaracteresForaCSV() const;
  // Text in windows-1252; each character outside it becomes "?" and is counted in Substituidos.
  static QByteArray CodificaWindows1252(const QString& Texto, int* Substituidos = nullptr);
  int LinhasCSV() const { return FLinhasCSV; }

  // ---- Dataset files ----
  // Deletes the parts and group files and creates both datasets empty.
  void CriaDatasetsPecas();
  // Once the files are written: the datasets and the CSV bytes are released (their counts stay).
  void LiberaDadosPecas();
  // The columns of the parts file (one row per part, unique on ITEM_ESTOQUE) and of the group
  // file (one row per GRUPO;DES_GRUPO), added to a dataset not yet created.
  static void DefineCamposPecas(TFieldDefs& Defs);
  static void DefineCamposGrupo(TFieldDefs& Defs);
  // The columns of the vehicles file (one row per vehicle, unique on VEICULO).
  static void DefineCamposVeiculos(TFieldDefs& Defs);
  // One row of the parts or the vehicles file given to a packet file written as its rows come
  // (columns of DefineCamposPecas / DefineCamposVeiculos), each value as the file's column takes
  // it: texts cut to their size, an empty text NULL, no date when there is none.
  static void EscreveLinhaPecas(TArquivoPacoteXml& Arquivo, const TLinhaInventarioPecas& L);
  static void EscreveLinhaVeiculo(TArquivoPacoteXml& Arquivo, const TLinhaInventarioVeiculo& L);
  // The group rows with the sums so far.
  TClientDataSet& cdsInventarioPorGrupo();
  // Posts the part's row and adds it to the parts file's bytes; false with Erro filled when the
  // post fails (a part already written is refused as the unique index on ITEM_ESTOQUE would).
  bool GravaItemInventario(const TLinhaInventarioPecas& L, QString& Erro);
  // Creates or adds to the group's row: VAL_ESTOQUE += new unit cost, VAL_CUSTO_MEDIO += new
  // total cost, QTD_CONTABIL += quantity. False with Erro filled (the texts of the run).
  bool AtualizaGrupo(int Grupo, const QString& DesGrupo, double NovoCustoUnitario, double NovoCustoTotal,
                     double Quantidade, QString& Erro);
  // Saves the parts and group datasets to their files (each written whole).
  void SalvaDatasetsPecas();

  // Deletes the vehicles file and creates its dataset empty.
  void CriaDatasetVeiculos();
  TClientDataSet& cdsVeiculos() { return *FcdsVeiculos; }
  // Posts the vehicle's row, located by QUEBRA_EMPRESA, QUEBRA_REVENDA, NOVO_USADO and VEICULO
  // (edited when found, appended otherwise). The file is unique on VEICULO, and one vehicle is
  // credited once: a code already written in this run, in the same block or in another one, is
  // refused (false, Erro says where it was written) and the first row stays as it was.
  bool GravaVeiculoInventario(const TLinhaInventarioVeiculo& L, QString& Erro);
  // Saves the vehicles dataset to "Apur_ICMSVeic.XML" (written whole).
  void SalvaDatasetVeiculos();

  // ---- Run records ----
  // The database's answers on the switch invoices, for the kept sets (a definitive run needs it).
  void SetBancoTroca(TBancoTroca* Banco) { FBanco = Banco; }
  // Each step of keeping an invoice's rows (TGuardaApuracao::AoPasso).
  std::function<void(TPassoGuarda)> AoPassoGuarda;
  // Before a run recreates its files: the working set of its kind (Veiculos) as a stop left it is
  // brought up to what the database committed (TGuardaApuracao::ReparaTrabalho). False, with Erro,
  // when the database or a file could not be read or written.
  bool ReparaGuardados(bool Veiculos, QString& Erro);
  // Just before the commit of a definitive run's invoice (Final: the one that ends the run; else a
  // 990-line cut's): the record names it and the kept set takes its rows under the temporary
  // names. A failure (ESQLError, EInOutError) must stop the commit.
  void PreparaNota(const QString& Nota, bool Final);
  // After that commit: the kept set takes its names and the record the invoice. False, with Erro,
  // when a kept file could not take its name (the invoice stays committed).
  bool ConfirmaNota(const QString& Nota, QString& Erro);
  // After a failed commit: nothing of the invoice is kept.
  void DescartaNota();
  // Marks how the run whose dataset files were created here ended: Concluida when it committed
  // (a trial run: when it ran through), Desfeita otherwise. Nothing when no file was created.
  // A run stopped after committing some invoices is recorded Parcial, naming them. A definitive
  // run that ran through first closes its kept set (CONCLUIDA), so that its record is never
  // "CONCLUIDA" while the set lacks it.
  void RegistraFimExecucao(bool Concluida, const QStringList& NotasComitadas = {});
  // A definitive run that found everything of its selection already switched: its kept set is
  // closed as of a switch that ran to its end. False, with Erro, on failure.
  bool ConcluiGuardado(bool Veiculos, QString& Erro);
  // What failed in keeping the sets of committed invoices during this run (empty: nothing).
  QString ErroGuarda() const { return FErroGuarda; }
  // Reads the record of a dataset file (NomeDatasetPecas, NomeDatasetVeiculos or a kept book) in
  // Pasta; false when there is none or it cannot be read.
  static bool LeExecucao(const QString& Pasta, const QString& NomeDataset, TExecucaoArquivos& E);
  // A record file read or written whole; a record that cannot be written is removed.
  static bool LeRegistro(const QString& Caminho, TExecucaoArquivos& E);
  static bool EscreveRegistro(const QString& Caminho, const TExecucaoArquivos& E);
  // Whether the report of the company, dealership and cut-over date (DataBase, dd/mm/yyyy; empty:
  // any) may print the working dataset file: false, with the message naming the file and its
  // run, when the file is of a run that did not end in a commit (or stopped after committing
  // some invoices), of another company, dealership or date, or has no record.
  static bool ConfereExecucao(const QString& Pasta, const QString& NomeDataset, int Empresa, int Revenda,
                              const QString& DataBase, QString& Mensagem);

 private:
  QString FPasta;
  QString FNomeLogProcesso, FNomeLogErro, FNomeCSV;
  std::unique_ptr<QFile> FLog;
  static constexpr qsizetype kBlocoLog = 256 * 1024;
  QByteArray FBufferLog;  // process log lines not yet written
  bool FGravouErro = false;
  // The CSV so far, in windows-1252 with its line ends; its lines and the characters replaced.
  QByteArray FCSV;
  int FLinhasCSV = 0;
  int FForaCSV = 0;
  // The parts file, written as its rows come (its columns those of DefineCamposPecas).
  std::unique_ptr<TArquivoPacoteXml> FArquivoPecas;
  QSet<int> FItensGravados;
  // The group rows. A group's row is posted with its first part; the sums of the parts after it
  // are held here (in the order the parts come) and given to the row before the file is saved.
  std::unique_ptr<TClientDataSet> FcdsGrupo;
  TField* FCamposGrupo[5] = {};  // in the order DefineCamposGrupo adds them
  struct TTotaisGrupo {
    double ValEstoque, ValCustoMedio, QtdContabil;
    bool Somado;  // a part after the first added to them
  };
  std::vector<TTotaisGrupo> FTotaisGrupo;
  QHash<QPair<int, QString>, qsizetype> FIndiceGrupos;  // (group, description as posted) -> FTotaisGrupo
  bool FTotaisPendentes = false;
  void AplicaTotaisGrupo();
  std::unique_ptr<TClientDataSet> FcdsVeiculos;
  QHash<QString, QString> FVeiculosGravados;  // vehicle code -> its block ("empresa/revenda")
  TExecucaoArquivos FExecucao;  // of this run (company, dealership, date from GravaCabecalhoLog)
  QStringList FRegistrosCriados;  // run records written at this run's start
  TBancoTroca* FBanco = nullptr;
  std::unique_ptr<TGuardaApuracao> FGuarda;  // the kept set of a definitive run, once its files are created
  QString FErroGuarda;

  void IniciaRegistroExecucao(const QString& NomeRegistro);
  void GravaRegistroExecucao(const QString& NomeRegistro) const;
  void GravaRegistros() const;
  void IniciaGuarda(bool Veiculos);
  TBancoTroca& Banco() const;

  void CalculaColunasCSV(TCVSItem& Item, double BaseICMSUnit) const;
  void IniciaCSV();
  void AcrescentaLinhaCSV(const QString& Linha);
  // A column of the row being added: a text (CampoCSV's quotes) or a number, after a ";" when
  // not the first, straight into the CSV's bytes.
  void AcrescentaCampoCSV(const QString& Texto, bool Primeiro = false);
  void AcrescentaNumeroCSV(double Valor);
  void ConcluiLinhaCSV();
};
