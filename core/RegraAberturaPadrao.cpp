/*
 * Decides what a command dataset's SQL text becomes at opening and, for modules with a command
 * cache, puts the former text back at closing. The opening handler stores the text before
 * replacing it, and the closing handler finds it again by dataset name. TextoAdaptado makes the
 * decision both for the handler and for AplicaRegraAberturaPadrao. Binding a whole module also
 * sets each command dataset's connection and adapts the texts holding a colon right away.
 */
#include "core/RegraAberturaPadrao.h"
#include "core/VinculaDataSetsModulo.h"

#include "core/Aplicacao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SQLDataSet.h"
#include "util/AdaptaSQLBanco.h"

namespace {

// Compared case-sensitively: a kind spelled in any other way takes the path of the other databases
// and is never cached.
const QString kSQLServer = QStringLiteral("SQLSERVER");

// A parameter "has a value" when it holds something other than NULL or the empty text.
bool TemValor(const TParam& p) { return !p.IsNull() && !p.AsString().isEmpty(); }

bool AlgumParametroComValor(const TParams& params) {
  for (const TParam& p : params)
    if (TemValor(p)) return true;
  return false;
}

// A second "SELECT" after the first one: searched, upper-cased, in the text that follows the
// first "SELECT", from that text's second character on.
bool TemSegundoSelect(const QString& texto) {
  // In "SELECT A FROM (SELECT B FROM T)" the search goes on in " A FROM (SELECT B FROM T)" and
  // finds the second one; "SELECT A FROM T" has none.
  const QString maiusculo = texto.toUpper();
  const int primeiro = maiusculo.indexOf(QLatin1String("SELECT"));
  if (primeiro < 0) return false;
  return maiusculo.mid(primeiro + 6).indexOf(QLatin1String("SELECT"), 1) >= 0;
}

// The cache and the rule itself share this: the new command text, or the text unchanged.
QString TextoAdaptado(const QString& texto, const TParams& params, const QString& banco, int revenda,
                      TReescritaSQLServer reescrita) {
  // Other databases get the text as written, with its line breaks, whatever the parameters or the
  // rewriting choice.
  if (banco != kSQLServer) return AdaptaSQLBanco(texto, banco, revenda, false);

  QString t = texto;
  t.replace(u'\n', u' ');
  t += u' ';
  const bool comValor = AlgumParametroComValor(params);
  if (reescrita == rsQuandoNecessario) {
    // A text without parameters is always rewritten; one with parameters needs both a second
    // SELECT and a parameter with a value. A single SELECT with one filled parameter is therefore
    // left alone.
    const bool reescreve = params.Count() == 0 || (TemSegundoSelect(t) && comValor);
    // Returns the original and not the flattened copy, so DefineComando sees an equal text and
    // leaves the parameters as they are.
    if (!reescreve) return texto;
    return AdaptaSQLBanco(t, banco, revenda, comValor).trimmed();
  }
  return AdaptaSQLBanco(t, banco, revenda, comValor);
}

void DefineComando(TSQLDataSet& ds, const QString& texto) {
  // The same text keeps the parameter list as it is; a new one is read again with the values
  // of the parameters of the same name kept.
  if (texto != ds.CommandText()) ds.SetCommandText(texto);
}

}  // namespace

// Each row gives the module, the source of the kind, the source of the dealership, the rewriting
// choice and the cache flag, in the order of the struct's fields. The table is built on the first
// call and lives until the program ends, so the reference stays valid.
const QList<TConfiguracaoRegraAbertura>& TabelaRegraAbertura() {
  static const QList<TConfiguracaoRegraAbertura> tabela = {
      {"TdmConexaoServer", obAplicacao, orSessao, rsQuandoNecessario, false},
      {"TdmGeralServer", obAplicacao, orSessao, rsQuandoNecessario, true},
      {"TdmPecaServer", obAplicacao, orSessao, rsQuandoNecessario, true},
      {"TdmVeiculoServer", obAplicacao, orSessao, rsQuandoNecessario, false},
      {"TdmIntegracaoContabilServer", obAplicacao, orSessao, rsQuandoNecessario, false},
      {"TdmNotaFiscalEletronicaServer", obAplicacao, orSessao, rsQuandoNecessario, false},
      {"TdmIntegracaoFinanceiraServer", obAplicacao, orRevendaUm, rsQuandoNecessario, true},
      {"TdmVeiculoCompartilhadoServer", obModulo, orRevendaUm, rsQuandoNecessario, false},
      {"TdmIntegracaoQuarnKovoGeral", obModulo, orModulo, rsQuandoNecessario, false},
      {"TdmIntegracaoQuarnKovoPecas", obModulo, orModulo, rsQuandoNecessario, false},
      {"TICarrosMetodosClass", obModulo, orModulo, rsQuandoNecessario, false},
      {"TdmFuncoesGeraisServer", obAplicacao, orRevendaUm, rsSempre, false},
      {"TdmIntegracaoQuarnKovoFuncoesGerais", obModulo, orRevendaUm, rsSempre, false},
      {"TdmFaturamentoServer", obAplicacao, orSessao, rsSempre, true},
      {"TdmGeralBDServer", obAplicacao, orSessao, rsSempre, false},
  };
  return tabela;
}

TConfiguracaoRegraAbertura ConfiguracaoRegraAbertura(const QString& Modulo) {
  for (const TConfiguracaoRegraAbertura& c : TabelaRegraAbertura())
    if (c.Modulo.compare(Modulo, Qt::CaseInsensitive) == 0) return c;
  TConfiguracaoRegraAbertura padrao;
  // The default row carries the name that was asked for, so Configuracao() still tells which
  // module it serves.
  padrao.Modulo = Modulo;
  return padrao;
}

// The former text is not recorded here, so the dataset keeps the rewritten one after it closes.
void AplicaRegraAberturaPadrao(TSQLDataSet& DataSet, const QString& BancoDados, int Revenda,
                               TReescritaSQLServer Reescrita) {
  DefineComando(DataSet, TextoAdaptado(DataSet.CommandText(), DataSet.Params(), BancoDados, Revenda, Reescrita));
}

// ---------------------------------------------------------------------------------------------

TRegraAberturaPadrao::TRegraAberturaPadrao(const TConfiguracaoRegraAbertura& Configuracao)
    : FConfiguracao(Configuracao) {}

TRegraAberturaPadrao::~TRegraAberturaPadrao() = default;

QString TRegraAberturaPadrao::BancoDados() const {
  // An empty kind is not SQL Server, so a module that left its function unset goes through the
  // adapter's path for other databases.
  if (FConfiguracao.OrigemBancoDados == obModulo) return BancoDadosModulo ? BancoDadosModulo() : QString();
  return Aplicacao ? Aplicacao->BancoDados() : QString();
}

int TRegraAberturaPadrao::Revenda() const {
  switch (FConfiguracao.OrigemRevenda) {
    case orRevendaUm:
      return 1;
    case orModulo:
      return RevendaModulo ? RevendaModulo() : 0;
    case orSessao:
      // The session's dealership is read after the switch, and is 0 while there is no application
      // object.
      break;
  }
  return Aplicacao ? Aplicacao->Revenda() : 0;
}

std::unique_ptr<TClientDataSet> CriaCacheComandos(const QString& Nome) {
  auto cache = std::make_unique<TClientDataSet>();
  cache->SetName(Nome);
  cache->FieldDefs().Add(QStringLiteral("SDS"), ftString, 50);
  cache->FieldDefs().Add(QStringLiteral("COMANDO"), ftString, kTamanhoMaximoComandoCache);
  cache->AddIndex(QStringLiteral("IDX_SDS"), QStringLiteral("SDS"), ixPrimary | ixUnique);
  cache->CreateDataSet();
  cache->SetIndexName(QStringLiteral("IDX_SDS"));
  // Rows are overwritten again and again, so without this the change log would grow with each
  // opening.
  cache->SetLogChanges(false);
  return cache;
}

void GuardaComandoCache(TClientDataSet& Cache, const QString& Nome, const QString& Comando) {
  // The unique index on SDS allows one row per name, so an existing row is edited instead of a
  // second one being appended.
  if (Cache.Locate(QStringLiteral("SDS"), Nome))
    Cache.Edit();
  else
    Cache.Append();
  Cache.FieldByName(QStringLiteral("SDS"))->SetAsString(Nome);
  Cache.FieldByName(QStringLiteral("COMANDO"))->SetAsString(Comando);
  Cache.Post();
}

void TRegraAberturaPadrao::CriaCache() {
  if (!FComandos) FComandos = CriaCacheComandos(QStringLiteral("cdsComandos"));
}

// Handlers are set only where none exists, so binding the same dataset twice changes nothing the
// second time.
void TRegraAberturaPadrao::VinculaDataSet(TSQLDataSet& DataSet) {
  if (!DataSet.BeforeOpen) DataSet.BeforeOpen = [this](TDataSet& ds) { sdsPadraoBeforeOpen(ds); };
  if (!FConfiguracao.CacheComandos) return;
  CriaCache();
  if (!DataSet.AfterClose) DataSet.AfterClose = [this](TDataSet& ds) { sdsPadraoAfterClose(ds); };
}

void TRegraAberturaPadrao::GuardaComando(const QString& Nome, const QString& Comando) {
  CriaCache();
  GuardaComandoCache(*FComandos, Nome, Comando);
}

// A text that is not kept must not leave an older text of the same dataset behind: the closing
// would bring that one back and the next opening would run a statement the module no longer has.
void TRegraAberturaPadrao::DescartaComando(const QString& Nome) {
  if (FComandos && FComandos->Locate(QStringLiteral("SDS"), Nome)) FComandos->Delete();
}

void TRegraAberturaPadrao::sdsPadraoBeforeOpen(TDataSet& DataSet) {
  auto* sds = dynamic_cast<TSQLDataSet*>(&DataSet);
  if (!sds) return;
  const QString banco = BancoDados();
  // Copied before any change, because the same text is first stored in the cache and then used for
  // the rewriting.
  const QString texto = sds->CommandText();
  if (FConfiguracao.CacheComandos && banco == kSQLServer) {
    // The limit is exclusive: a text of 19999 characters is kept, one of 20000 is not. A text
    // without parameters is not kept either, so closing leaves it in its rewritten form.
    if (sds->ParamCount() > 0 && texto.size() < kTamanhoMaximoComandoCache)
      GuardaComando(sds->Name(), texto);
    else
      DescartaComando(sds->Name());
  }
  // Must come after the caching above; the other way round the cache would hold the rewritten text
  // and closing would restore that one.
  DefineComando(*sds, TextoAdaptado(texto, sds->Params(), banco, Revenda(), FConfiguracao.Reescrita));
}

void TRegraAberturaPadrao::sdsPadraoAfterClose(TDataSet& DataSet) {
  auto* sds = dynamic_cast<TSQLDataSet*>(&DataSet);
  if (!sds || !FComandos || FComandos->IsEmpty()) return;
  // A dataset with no row in the cache keeps its current text.
  if (FComandos->Locate(QStringLiteral("SDS"), sds->Name()))
    DefineComando(*sds, FComandos->FieldByName(QStringLiteral("COMANDO"))->AsString());
}

void VinculaDataSetsModulo(TComponent& Modulo, TRegraAberturaPadrao& Regra, TSQLConnection* Conexao,
                           const QString& BancoDados, int Revenda) {
  // Components of other types are passed over; only command datasets are bound.
  for (int i = 0; i < Modulo.ComponentCount(); ++i) {
    auto* ds = dynamic_cast<TSQLDataSet*>(Modulo.Components(i));
    if (!ds) continue;
    Regra.VinculaDataSet(*ds);
    ds->SetNoMetadata(true);
    ds->SetSQLConnection(Conexao);
    // Texts without a colon wait for the opening rule. The colon is looked for as a plain
    // character, so one inside a literal counts too. This pass uses the kind and dealership
    // received as arguments, while the opening rule takes them from its own sources, so the caller
    // must keep the two in agreement.
    const QString cmd = ds->CommandText();
    if (!cmd.isEmpty() && cmd.contains(QLatin1Char(':')))
      ds->SetCommandText(AdaptaSQLBanco(cmd, BancoDados, Revenda, true));
  }
}
