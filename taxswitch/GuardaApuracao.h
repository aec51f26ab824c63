#pragma once
// The kept sets of the switch. The working dataset files are one set per kind (the next run, at
// any dealership, recreates them); a definitive run also keeps the rows of every invoice it
// commits in the set of its company, dealership and cut-over date, in the working folder:
//   parts     "Apur_ICMS_E<company>_R<dealership>_<yyyymmdd>.XML" (the rows),
//             "Apur_ICMS_Grupo_E<company>_R<dealership>_<yyyymmdd>.XML" (their group totals),
//             "Apur_ICMS_Execucao_E<company>_R<dealership>_<yyyymmdd>.txt" (its record)
//   vehicles  "Apur_ICMSVeic_E<company>_R<dealership>_<yyyymmdd>.XML",
//             "Apur_ICMSVeic_Execucao_E<company>_R<dealership>_<yyyymmdd>.txt"
// The rows are those of each invoice of the switch, in the order of its invoices, whatever runs
// issued them; the record names each invoice with the start of the run that issued it and its
// number of rows, and says whether the switch's last definitive run ran to its end (CONCLUIDA)
// or stopped after committing some (PARCIAL).
//
// An invoice's rows are written as it is filled (its lote, "<book>.lote"); just before its commit
// the new set is written under the kept names + ".tmp" (book, groups, record), and once it is
// committed those take the kept names by rename, the record last. A stop anywhere leaves the set
// before or after the invoice, or the ".tmp" files of an invoice whose commit the database tells
// (GER_APURACAO_NOTA with the run's start): those take their names at the next look (a run, the
// book). The book prints a set only when the database holds exactly its invoices.

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "taxswitch/ArquivosApuracao.h"

class TArquivoPacoteXml;

// A switch run's adjustment invoice as the database holds it.
struct TNotaDaTroca {
  QString Inicio;  // the start of the run that issued it (TExecucaoArquivos::TextoInicio)
  bool Cancelada = false;
};
using TNotasDaTroca = QMap<QString, TNotaDaTroca>;  // by "nro./série"

// What the kept sets ask the database about the switch of one kind (parts or vehicles).
class TBancoTroca {
 public:
  virtual ~TBancoTroca() = default;
  // The switch invoices of the company and dealership whose invoice exists.
  virtual TNotasDaTroca Notas(int Empresa, int Revenda) = 0;
  // The codes of the parts or vehicles on the lines of one of them.
  virtual QSet<QString> Itens(int Empresa, int Revenda, const QString& Nota) = 0;
};

// The steps of keeping an invoice's rows, in order: while the earlier rows are being written
// beside the new ones (Mescla), the ".tmp" files written (Preparada), the invoice committed
// (Comitada), the rows and groups under their kept names (Livro), the record too (Guardada).
enum class TPassoGuarda { Mescla, Preparada, Comitada, Livro, Guardada };

class TGuardaApuracao {
 public:
  // The kept set of the kind (Veiculos) of the company, dealership and cut-over date (dd/mm/yyyy) in Pasta.
  TGuardaApuracao(const QString& Pasta, bool Veiculos, int Empresa, int Revenda, const QString& DataBase);
  ~TGuardaApuracao();
  TGuardaApuracao(const TGuardaApuracao&) = delete;
  TGuardaApuracao& operator=(const TGuardaApuracao&) = delete;

  // ---- Names ----
  // Nome (a working dataset file or run record) kept for the company, dealership and date:
  // "Apur_ICMS.XML" of company 1, dealership 2, 31/01/2024 -> "Apur_ICMS_E1_R2_20240131.XML".
  static QString NomeGuardado(const QString& Nome, int Empresa, int Revenda, const QString& DataBase);
  // The run record beside a dataset file, working or kept.
  static QString NomeRegistroDe(const QString& NomeDataset);
  // Whether Pasta holds a kept book of the kind of NomeDataset.
  static bool TemDatasetGuardado(const QString& Pasta, const QString& NomeDataset);
  QString NomeLivro() const { return FNomeLivro; }
  QString NomeGrupo() const { return FNomeGrupo; }  // empty for vehicles
  QString NomeRegistro() const { return FNomeRegistro; }
  // The book and its record are there.
  bool Existe() const;

  // Called at each step (a stop there leaves what a stop of the program would).
  std::function<void(TPassoGuarda)> AoPasso;

  // ---- A definitive run ----
  // The rows of the next invoice start (none yet).
  void IniciaLote();
  // One row of the invoice being filled (a part, or a vehicle: those without ICMS too).
  void AcrescentaPeca(const TLinhaInventarioPecas& L);
  void AcrescentaVeiculo(const TLinhaInventarioVeiculo& L);
  // Just before the commit of Nota ("nro./série") of the run Execucao: the set with the
  // invoice's rows under the ".tmp" names, whose record says Situacao (PARCIAL at a cut,
  // CONCLUIDA at the run's last invoice). The rows of the earlier set stay when the database
  // holds their invoice with the start of the run that issued it; those of an invoice it does
  // not (another database's, cancelled, another run's) go. EInOutError or ESQLError on failure:
  // the invoice must not be committed.
  void PreparaNota(const TExecucaoArquivos& Execucao, const QString& Nota, const QString& Situacao, TBancoTroca& Banco);
  // After the commit: the ".tmp" files take the kept names. False, with Erro, when one could not
  // (the next look takes them again).
  bool ConfirmaNota(QString& Erro);
  // After a failed commit: the ".tmp" files and the invoice's rows go.
  void DescartaNota();
  // A definitive run of the switch that ran through (or found everything of its selection
  // switched): the rows of no later invoice (vehicles without ICMS after the last cut) join the
  // last invoice's, the rows of invoices the database no longer holds go, and the record says
  // CONCLUIDA. Nothing when there is no set. EInOutError or ESQLError on failure.
  void Conclui(const TExecucaoArquivos& Execucao, TBancoTroca& Banco);

  // ---- Looking back ----
  // ".tmp" files left by a stop after their invoice's commit take the kept names; those of an
  // invoice never committed stay aside (the next invoice's replace them).
  void PromovePendentes(TBancoTroca& Banco);
  // The working set of the kind, when of a definitive run: every invoice the database committed
  // with its start is written in its record (a stop between a commit and the record, or a record
  // of an earlier version that named only the last one); its kept set's pending files take their
  // names; and when its files are whole (the run recorded its end or a stop after its committed
  // invoices) and the set lacks some of those invoices, their rows join the set from the working
  // file (all of it, when the run ran through and no set was kept). EInOutError or ESQLError on
  // failure.
  static void ReparaTrabalho(const QString& Pasta, bool Veiculos, TBancoTroca& Banco);
  // The dataset file (name in Pasta) of the switch book of the company, dealership and cut-over
  // date: its kept set, when the database holds exactly its invoices and its last run ran to its
  // end; else, when the switch committed nothing, the working file of that company, dealership
  // and date (TArquivosApuracao::ConfereExecucao). Empty, with Recusa naming what is missing or
  // whose the files are, otherwise.
  static QString LivroDaTroca(const QString& Pasta, bool Veiculos, int Empresa, int Revenda, const QString& DataBase,
                              TBancoTroca& Banco, QString& Recusa);

 private:
  struct TLote;
  struct TSomas;
  QString FPasta;
  bool FVeiculos;
  int FEmpresa, FRevenda;
  QString FDataBase;
  QString FNomeLivro, FNomeGrupo, FNomeRegistro;
  std::unique_ptr<TLote> FLote;
  bool FPreparada = false;
  bool FPassos = false;  // the steps of an invoice being kept are told to AoPasso

  QString Caminho(const QString& Nome) const;
  void Passo(TPassoGuarda P) const;
  // Writes the ".tmp" set: of the earlier set (when Anterior), the rows of each of its invoices
  // Mantem keeps, without those whose code is in Substitutas; then the rows of Novo (a packet
  // file) of the invoice Nota (all, or only those whose code is in Filtro), or none. Returns its
  // record (also written).
  TExecucaoArquivos EscreveTemporarios(const TExecucaoArquivos* Anterior, const QList<bool>& Mantem,
                                       const QSet<QString>& Substitutas, const QString& Novo, const QString& Nota,
                                       const QString& InicioNota, const QSet<QString>* Filtro,
                                       const TExecucaoArquivos& Base);
  // The record under its ".tmp" name; EInOutError when it cannot be written.
  void EscreveRegistroTemporario(const TExecucaoArquivos& E) const;
  // The ".tmp" files take the kept names, the record last.
  void Promove();
  void PromovePendentes(const TNotasDaTroca& Notas);
  static bool NotaValida(const TNotasDaTroca& Banco, const QString& Nota, const QString& Inicio);
};
