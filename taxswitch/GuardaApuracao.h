#pragma once
// The kept sets of the switch. The working dataset files are one set per kind (the next run, at
// any dealership, recreates them); a definitive run also keeps the rows of every invoice it
// commits in the set of its company, dealership and cut-over date, in the working folder:
//   parts     "Apur_ICMS_E<company>_R<dealership>_<yyyymmdd>.XML" (the book: its rows),
//             "Apur_ICMS_Grupo_E<company>_R<dealership>_<yyyymmdd>.XML" (their group totals),
//             "Apur_ICMS_Execucao_E<company>_R<dealership>_<yyyymmdd>.txt" (its record)
//   vehicles  "Apur_ICMSVeic_E<company>_R<dealership>_<yyyymmdd>.XML",
//             "Apur_ICMSVeic_Execucao_E<company>_R<dealership>_<yyyymmdd>.txt"
// The book's rows are those of each invoice of the switch, in the order of its invoices, whatever
// runs issued them; the record names each invoice with the start of the run that issued it, its
// number of rows and the part of the book that holds them, and says whether the switch's last
// definitive run ran to its end (CONCLUIDA) or stopped after committing some (PARCIAL). A part is
// a file of rows (and one of their group totals) of the book's name, the first part, or of that
// name with "_<n>" before the extension (NomeParte); each invoice's rows are a part of their own,
// written once: keeping an invoice never writes the rows of the invoices before it. A set kept
// by an earlier version (a record without the parts) holds all its rows in the first part.
//
// An invoice's rows are written as it is filled (its lote, "<book>.lote"); just before its commit
// they become its new part under its name + ".tmp", with the new record (its ".tmp" too), and once
// it is committed those take their names by rename, the record last. A stop anywhere leaves the
// set before or after the invoice, or the ".tmp" files of an invoice whose commit the database
// tells (GER_APURACAO_NOTA with the run's start): those take their names at the next look (a run,
// the book). The parts of an invoice that goes (cancelled, of another run or database) go with
// it once the record without it has its name; a part that also held rows of invoices that stay
// (a set of an earlier version) is written anew for them. The book prints a set only when the
// database holds exactly its invoices.

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "taxswitch/ArquivosApuracao.h"

class QDir;
class TArquivoPacoteXml;
class TClientDataSet;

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

// The steps of keeping an invoice's rows, in order: the earlier invoices taken into the new record
// (Mescla; a part holding some that go is written anew there), the ".tmp" files written
// (Preparada), the invoice committed (Comitada), the rows under their kept names (Livro), the group
// totals and the record too (Guardada).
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
  // The file of part Numero of a kept book (or of its group totals): the name itself for the
  // first, "_<n>" before the extension otherwise ("Apur_ICMS_E1_R2_20240131_3.XML").
  static QString NomeParte(const QString& Nome, int Numero);
  QString NomeLivro() const { return FNomeLivro; }
  QString NomeGrupo() const { return FNomeGrupo; }  // empty for vehicles
  QString NomeRegistro() const { return FNomeRegistro; }
  // The record and every part of the book it names are there.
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

  // ---- Reading a book ----
  // Whether the book Arquivo (a working dataset file, or a kept book: its record and its parts) is there.
  static bool ExisteLivro(const QString& Arquivo);
  // The rows of the book Arquivo in Linhas (a working dataset file as it is; a kept book with the
  // rows of each of its parts, in the order of its invoices, the columns of a file of the kind, a
  // code written again by a later invoice given once, as the later row); for a kept parts book
  // and Grupos, the group totals of those rows (the columns of "Apur_ICMS_Grupo.XML").
  // EInOutError or EDatabaseError when a working file cannot be read; EInOutError, naming the
  // part's invoices, when a part of a kept book cannot be read or holds other rows than its record
  // counts for them (a record without counts is not compared).
  static void CarregaLivro(const QString& Arquivo, TClientDataSet& Linhas, TClientDataSet* Grupos = nullptr);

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

  // The rows written to a part: of each invoice of its source, and of the new file.
  struct TParte {
    QList<int> Linhas;
    int Novas = 0;
  };
  QString Caminho(const QString& Nome) const;
  void Passo(TPassoGuarda P) const;
  // The parts a record names, in order (a record of an earlier version: the first).
  static QList<int> Partes(const TExecucaoArquivos& K);
  static bool PartesPresentes(const QDir& Pasta, const QString& NomeLivro);
  // Writes part Numero under its ".tmp" names (rows, and group totals for parts): of the file Fonte,
  // whose rows are of invoices of Contagens rows each (rows past the counts are the last one's),
  // those of the invoices Mantem keeps, without those whose code is in Substitutas; then the rows
  // of the file Novo (all, or those whose code is in Filtro).
  TParte EscreveParte(int Numero, const QString& Fonte, const QList<int>& Contagens, const QList<bool>& Mantem,
                      const QSet<QString>& Substitutas, const QString& Novo, const QSet<QString>* Filtro);
  // The invoices of the earlier set that Mantem keeps go into R, in their parts; those of a part
  // that also held one that goes into a new part (Escritas, under its ".tmp" names). Returns the
  // number of the next new part.
  int MantemAnteriores(const TExecucaoArquivos& Anterior, const QList<bool>& Mantem, TExecucaoArquivos& R,
                       QSet<int>& Escritas);
  // The ".tmp" files of a set never committed go (they are the next invoice's to write).
  void LimpaTemporarios() const;
  // The record under its ".tmp" name; EInOutError when it cannot be written.
  void EscreveRegistroTemporario(const TExecucaoArquivos& E) const;
  // The ".tmp" files of the ".tmp" record's parts take their names, the record last; then the
  // parts of the set before that it no longer names go.
  void Promove();
  void PromovePendentes(const TNotasDaTroca& Notas);
  static bool NotaValida(const TNotasDaTroca& Banco, const QString& Nota, const QString& Inicio);
};
