#pragma once
// The ICMS base retained by tax substitution in the last purchases of one part: the newest entry
// note of the part up to the base date, then the walk back through older purchase and transfer
// notes until they cover the stock of the cut-over month. The base of the part is the retained
// base per unit of each note times the quantity that note covers; without a retained base the
// part falls back to its average cost (its stock value) or gets no base, as the user chose.
// The walk also fills the notes text of the process log and the CSV row of the part.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QHash>
#include <QVariantList>
#include <cstdint>
#include <span>
#include <vector>

#include "taxswitch/CVSItem.h"
#include "taxswitch/ParametrosApuracao.h"
#include "taxswitch/PecaApuracao.h"

class QSqlQuery;
class TConsultaApuracao;

// The newest entry note of a part, read from its key DADOS.
struct TEntradaMaisRecente {
  QString Dados;      // the key as the database built it
  QDate Data;         // entry date
  QString Numero;     // note number (leading zeros removed)
  QString Transacao;  // transaction code (the key's last three characters)
};

class TBaseSTUltimasCompras {
 public:
  TBaseSTUltimasCompras(TConsultaApuracao& Consulta, const TParametrosApuracao& Parametros);
  ~TBaseSTUltimasCompras();

  // ---- Newest entry note ----
  // The query of the newest entry note for the database kind, with the markers of the entry
  // transactions and suppliers lists (none when 0). Values: company, dealership, company,
  // dealership, item, base date, then the lists.
  static QString SQLEntradaMaisRecente(const QString& BancoDados, int QtdTransacoes, int QtdFornecedores);
  // Reads the key; false when it does not follow the expected layout.
  static bool LeChaveEntrada(const QString& BancoDados, const QString& Dados, TEntradaMaisRecente& Entrada);
  // False when the part has no entry note up to DataBase (the day before the cut-over date).
  bool BuscaEntradaMaisRecente(int ItemEstoque, const QDate& DataBase, TEntradaMaisRecente& Entrada);

  // ---- The walk ----
  // The ICMS base of the part; fills the run fields below and Item (the part's CSV row).
  double CalculaBase(const TPecaApuracao& Peca, const TEntradaMaisRecente& Entrada, TCVSItem& Item);
  // One search: reads one note and returns the retained base per unit of that note (0 when it
  // has none) or, in the average-cost fallback, the part's VAL_ESTOQUE (then CustoMedio() is true).
  double BuscaBaseUltimaCompra(const TPecaApuracao& Peca, const TEntradaMaisRecente& Entrada, TCVSItem& Item);

  // ---- Run fields (the form's fields of the same names) ----
  double dPvQuantUltCompra = 0;      // quantity covered so far
  double dPvBaseICMSUnit = 0;        // retained base per unit of the last note with a base
  double dPvValICMSUit = 0;          // ICMS per unit of that base; 0 until a note with a base was found
  QString sPvOperacaoUltCompra;      // OPERACAO of the last note read; empty before the first
  QString sPvDadosNotaUltimaCompra;  // the notes text

  // The last search returned the average-cost fallback (the stock value) instead of a unit base.
  bool CustoMedio() const { return FCustoMedio; }
  // QUANTIDADE and OPERACAO of the note the last search read (0 and empty when none came back).
  double QuantidadeNota() const { return FQuantidadeNota; }
  QString OperacaoNota() const { return FOperacaoNota; }
  // Searches of the walk so far, one per note looked for (for the benchmark and the tests),
  // whether a statement answered it or the part's notes read at once.
  int ConsultasNotas() const { return FConsultasNotas; }
  // Statements sent for the part's notes so far (the newest entry and the walk's).
  int ComandosNotas() const { return FComandosNotas; }

  // On Firebird the part's entry notes are read with one statement and the walk chooses its notes
  // among them as the note statements would; where their choice would depend on the order the
  // database returns rows in, or on sums of several notes, that search is sent as a statement.
  // False: every search is a statement (the other database kinds; also for the tests).
  bool LeituraUnica() const { return FLeituraUnica; }
  void SetLeituraUnica(bool Valor) { FLeituraUnica = Valor; }
  // The statement of the part's entry notes (Firebird). Values: item, company, dealership,
  // company, dealership, then the entry transactions.
  static QString SQLNotasPeca(int QtdTransacoes);

  // The parts the run will walk (Firebird): their entry notes are read in blocks of neighbouring
  // codes, one ordered statement per block, and handed to the walk part by part; a part outside
  // the plan reads its own notes with SQLNotasPeca. The notes of a block are read when its first
  // part asks for them and kept until a part of another block does, or LiberaBlocos.
  void PlanejaLeituraEmBlocos(std::vector<int> Itens);
  void LiberaBlocos();
  // Blocks of the plan (for the tests).
  int QuantidadeBlocos() const { return static_cast<int>(FBlocos.size()); }
  // The statement of a block: the notes of every part from the first code to the last, one row
  // per part and note header (the columns of SQLNotasPeca, then the part), ordered by part and
  // entry date. Values: first code, last code, company, dealership, company, dealership, then
  // the entry transactions.
  static QString SQLNotasBloco(int QtdTransacoes);
  // Parts of one block at most (the database groups and sorts a block's rows in its own memory,
  // about 2.7 kB a row: 500 parts of 5 notes keep that under 7 MB), and how sparse its codes may
  // be: a block spans at most twice its parts' number of codes (plus a few), so a scattered
  // choice reads little beyond its parts.
  static constexpr int kPecasPorBloco = 500;
  static constexpr int kFolgaBloco = 64;

  // Supplier lists and entry transactions as bound values (from the parameters).
  const QStringList& TransacoesEntrada() const { return FTransacoes; }

 private:
  struct TNota;
  struct TNotaPeca;
  void MontaSQLNotas();
  bool LeNota(const TPecaApuracao& Peca, const TEntradaMaisRecente& Entrada, TNota& Nota);
  void CarregaNotasPeca(int ItemEstoque);
  void LeBloco(size_t Bloco);
  static void LeLinhaNota(const QSqlQuery& q, TNotaPeca& n);
  static QString SQLNotas(int QtdTransacoes, bool Bloco);
  // The search answered from the part's notes: false when it must be sent as a statement.
  bool EscolheNotaCarregada(const TEntradaMaisRecente& Entrada, TNota& Nota) const;
  void RegistraNotaCSV(const TNota& Nota, TCVSItem& Item);
  bool ExisteRevendaCliente(int Cliente);
  void AcertaCursorSharing();
  bool Considera() const { return FParametros.CasoSemBase == TCasoSemBaseRetido::ConsiderarCustoMedio; }

  TConsultaApuracao& FConsulta;
  const TParametrosApuracao& FParametros;
  QStringList FTransacoes;
  QString FSqlEntrada, FSqlPrimeiraNota, FSqlNotaAnterior;  // the run's statements, built once
  QVariantList FFornecedores;
  bool FCustoMedio = false;
  bool FRepeteBase = false;  // the last search repeated the last unit base for the uncovered quantity
  bool FNotaLida = false;    // a note of the current part was read (its OPERACAO may be null)
  double FQuantidadeNota = 0;
  QString FOperacaoNota;
  int FConsultasNotas = 0;
  int FComandosNotas = 0;
  bool FCursorExato = false;
  bool FLeituraUnica = false;
  QString FSqlNotasPeca;
  std::vector<TNotaPeca> FNotasPeca;  // the entry notes of a part read alone
  std::span<const TNotaPeca> FNotas;  // the entry notes of FItemCarregado (of its block or alone)
  struct TBloco {
    int Primeiro = 0, Ultimo = 0;  // codes
  };
  std::vector<int> FItensPlano;       // the planned parts, ascending
  std::vector<TBloco> FBlocos;        // ascending, not overlapping
  std::vector<TNotaPeca> FNotasBloco; // the notes of block FBlocoLido, by part
  size_t FBlocoLido = SIZE_MAX;
  QString FSqlNotasBloco;
  int FItemCarregado = -1;            // -1: none read
  QHash<int, bool> FRevendaCliente;   // customers found (or not) as one of the company's dealerships
  mutable QHash<QString, QString> FDigitosCNPJ;  // the digits of each supplier CNPJ text met in the run
};

// Items of a list typed or picked on the form ("'P01', 'P60'", "10, 20"): cut at commas,
// trimmed, quotes removed, empty items dropped.
QStringList ItensDaLista(const QString& Texto);
