#pragma once
// The standard dataset-open rule. Every SQL text of the system is written once, in the Oracle
// dialect; just before a server module's command dataset opens, its sdsPadraoBeforeOpen hands
// the dataset to this rule, which adapts the command text to the database kind through
// AdaptaSQLBanco (SQL Server dialect and price columns). Statements executed without opening
// (DML) do not pass here. Parameters are never touched: their values stay bound.
//
// One implementation for every server module; what differs between modules (where the database
// kind and the dealership come from, whether SQL Server texts with parameters are rewritten only
// when needed or always, whether the module keeps a command cache) is its row of the table
// TabelaRegraAbertura(). A server module keeps one TRegraAberturaPadrao built from its row:
//
//   FRegra = std::make_unique<TRegraAberturaPadrao>(ConfiguracaoRegraAbertura("TdmPecaServer"));
//   // at binding, for each command dataset:
//   FRegra->VinculaDataSet(*sds);
//
// Modules whose kind or dealership is a field of their own set BancoDadosModulo/RevendaModulo.

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class TClientDataSet;
class TDataSet;
class TSQLDataSet;

// How a SQL Server text with parameters is treated: rewritten only when needed, or always.
enum TReescritaSQLServer { rsQuandoNecessario, rsSempre };
// Where the database kind comes from: the application object, or a field of the module.
enum TOrigemBancoDados { obAplicacao, obModulo };
// Which dealership is handed to the adapter: the session's, always 1, or a field of the module.
enum TOrigemRevenda { orSessao, orRevendaUm, orModulo };

struct TConfiguracaoRegraAbertura {
  QString Modulo;  // class name of the server module
  TOrigemBancoDados OrigemBancoDados = obAplicacao;
  TOrigemRevenda OrigemRevenda = orSessao;
  TReescritaSQLServer Reescrita = rsQuandoNecessario;
  bool CacheComandos = false;
};

// The modules that apply the rule, with their choices.
const QList<TConfiguracaoRegraAbertura>& TabelaRegraAbertura();
// The row of a module (names compared ignoring case). A module not in the table gets the common
// choices: application object, session's dealership, rewritten when needed, no command cache.
TConfiguracaoRegraAbertura ConfiguracaoRegraAbertura(const QString& Modulo);

// Longest command text the command cache keeps (texts of this length or more are not cached).
constexpr int kTamanhoMaximoComandoCache = 20000;

// A command cache (SDS: dataset name, COMANDO: its text; unique index "IDX_SDS" on SDS, in use;
// no change log), empty, named Nome. The rule and the modules that keep their own cache share it.
std::unique_ptr<TClientDataSet> CriaCacheComandos(const QString& Nome);
// Keeps Comando as the text of dataset Nome in the cache, replacing the one kept before.
void GuardaComandoCache(TClientDataSet& Cache, const QString& Nome, const QString& Comando);

// One application of the rule with the values already resolved (no command cache).
void AplicaRegraAberturaPadrao(TSQLDataSet& DataSet, const QString& BancoDados, int Revenda,
                               TReescritaSQLServer Reescrita);

class TRegraAberturaPadrao {
 public:
  explicit TRegraAberturaPadrao(const TConfiguracaoRegraAbertura& Configuracao);
  ~TRegraAberturaPadrao();
  TRegraAberturaPadrao(const TRegraAberturaPadrao&) = delete;
  TRegraAberturaPadrao& operator=(const TRegraAberturaPadrao&) = delete;

  const TConfiguracaoRegraAbertura& Configuracao() const { return FConfiguracao; }

  // The module's own fields, for the rows that take the kind or the dealership from the module.
  // Unset, they read as the empty kind and dealership 0.
  std::function<QString()> BancoDadosModulo;
  std::function<int()> RevendaModulo;

  // The kind and dealership one application uses, from the sources of the module's row.
  QString BancoDados() const;
  int Revenda() const;

  // Binding: a dataset without its own BeforeOpen handler gets sdsPadraoBeforeOpen; in a module
  // with a command cache the cache is created on first binding and a dataset without its own
  // AfterClose handler gets sdsPadraoAfterClose. A handler of the module's own is kept and
  // replaces the rule for that dataset. The rule must outlive the datasets bound to it.
  void VinculaDataSet(TSQLDataSet& DataSet);

  // The BeforeOpen handler: rewrites the command text of a command dataset about to open.
  // Other kinds of dataset are left alone.
  void sdsPadraoBeforeOpen(TDataSet& DataSet);
  // The AfterClose handler of the modules with a command cache: the dataset gets back the text
  // the module wrote, so that its next opening starts again from it.
  void sdsPadraoAfterClose(TDataSet& DataSet);

  // The command cache (SDS: dataset name, COMANDO: its text; unique index "IDX_SDS" on SDS; no
  // change log); nullptr in modules without one, or before the first binding.
  TClientDataSet* cdsComandos() const { return FComandos.get(); }

 private:
  void CriaCache();
  void GuardaComando(const QString& Nome, const QString& Comando);
  void DescartaComando(const QString& Nome);

  TConfiguracaoRegraAbertura FConfiguracao;
  std::unique_ptr<TClientDataSet> FComandos;
};
