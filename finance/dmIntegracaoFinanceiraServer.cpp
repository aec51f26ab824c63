// The frame of the financial integration module: its datasets and providers, the open rule with
// the command cache, the finance library and its two advance operations, and the plumbing the
// families share (bound statements on the call's connection, failure reports, field reading).
#include "finance/dmIntegracaoFinanceiraServer.h"

#include <QLoggingCategory>
#include <cmath>
#include <exception>

#include "core/Aplicacao.h"
#include "core/RegraAberturaPadrao.h"
#include "core/VinculaDataSetsModulo.h"
#include "core/dmConexao.h"
#include "general/dmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/libs/ZbFinanceiro01/ZbFinanceiro01.h"
#include "platform/rtl/DBXCallback.h"
#include "util/MessageCallback.h"
#include "util/QelUtils.h"

// Builds the module's datasets, connects them to the open rule and keeps a session of the finance
// library, whose operations are reached through wrappers that first refresh the library's copy of
// the application data. Statement helpers run on the connection Conexao() answers, so a drawn
// number and the row written with it share one transaction. Failures caught by the guarded writers
// end in Falha, which sets Erro and reports the first cause of a run. Several helpers reuse a
// fixed dataset (sdsIntegraFinanceiro, sdsAux, sdsAuxiliarB), so a result must be read before the
// next helper takes the same one.
Q_LOGGING_CATEGORY(lcIntegracaoFinanceira, "quarn.finance.financeiro")

TdmIntegracaoFinanceiraServer* dmIntegracaoFinanceiraServer = nullptr;

namespace {

TSQLConnection* ConexaoPrincipalFinanceira() { return dmConexao ? dmConexao->SQLConnection : nullptr; }

// The library is given a connection by its Qt name, not by pointer; without a connection the name
// is empty.
QString NomeConexaoFinanceira(TSQLConnection* c) { return c ? c->QtConnectionName() : QString(); }

}  // namespace

// Valor 7 with Tamanho 3 grows from "7" to "07" to "007"; 1234 with Tamanho 3 already has four
// characters, so the loop does not run and nothing is cut.
QString CompletaZerosEsquerda(int Valor, int Tamanho) {
  QString t = QString::number(Valor);
  while (t.size() < Tamanho) t.prepend(u'0');
  return t;
}

// Every component is created with this module as owner and a name equal to its field. The names
// matter: FechaSds finds a dataset by name, and DSServerModuleDestroy walks the owned components.
TdmIntegracaoFinanceiraServer::TdmIntegracaoFinanceiraServer(TComponent* AOwner) : TComponent(AOwner) {
  SetName(QStringLiteral("dmIntegracaoFinanceiraServer"));
  // AtualizaLib dereferences this record without a check, so it must exist before a library
  // operation is called.
  FAplicacaoLib = std::make_unique<ZbAplicacao>();
  auto sds = [this](const char* nome) {
    auto* ds = new TSQLDataSet(this);
    ds->SetName(QLatin1String(nome));
    return ds;
  };
  auto cds = [this](const char* nome) {
    auto* c = new TClientDataSet(this);
    c->SetName(QLatin1String(nome));
    return c;
  };
  auto dsp = [this](const char* nome, TSQLDataSet* ds) {
    auto* p = new TDataSetProvider(this);
    p->SetName(QLatin1String(nome));
    p->SetDataSet(ds);
    // poAllowCommandText lets a client dataset send its own command text through the provider.
    p->SetOptions(poAllowCommandText);
    return p;
  };
  // The dataset pointers have no initializer in the class, so a dataset added there must also be
  // created here, before DataModuleCreate runs.
  sdsIntegraFinanceiro = sds("sdsIntegraFinanceiro");
  sdsInformacaoNota = sds("sdsInformacaoNota");
  sdsCondicoesNota = sds("sdsCondicoesNota");
  sdsCondicaoDias = sds("sdsCondicaoDias");
  sdsTaxaAdministradora = sds("sdsTaxaAdministradora");
  sdsTitulosLancados = sds("sdsTitulosLancados");
  sdsSaldoCaixa = sds("sdsSaldoCaixa");
  sdsDevolucoes = sds("sdsDevolucoes");
  sdsPagamentos = sds("sdsPagamentos");
  sdsVeiPagamento = sds("sdsVeiPagamento");
  sdsFormaPagamento = sds("sdsFormaPagamento");
  sdsAux = sds("sdsAux");
  sdsParametro = sds("sdsParametro");
  sdsInformacaoFormula = sds("sdsInformacaoFormula");
  sdsAuxA = sds("sdsAuxA");
  sdsAuxiliar = sds("sdsAuxiliar");
  sdsAuxiliarA = sds("sdsAuxiliarA");
  sdsAuxiliarB = sds("sdsAuxiliarB");
  sdsInformacaoVeiculo = sds("sdsInformacaoVeiculo");
  sdsCondicaoDiasPolitica = sds("sdsCondicaoDiasPolitica");
  sdsPagamentoPorConta = sds("sdsPagamentoPorConta");
  sdsIcmsSTDif = sds("sdsIcmsSTDif");
  sdsFCP = sds("sdsFCP");
  sdsICMSANTEC = sds("sdsICMSANTEC");
  sdsICMSRAR = sds("sdsICMSRAR");
  sdsFunrural = sds("sdsFunrural");
  dspAuxiliar = dsp("dspAuxiliar", sdsAuxiliar);
  dspAuxiliarA = dsp("dspAuxiliarA", sdsAuxiliarA);
  dspAuxiliarB = dsp("dspAuxiliarB", sdsAuxiliarB);
  // The client datasets get no provider here; CarregaCds fills the one it is given from a data
  // packet.
  cdsInformacaoNota = cds("cdsInformacaoNota");
  cdsCondicoesNota = cds("cdsCondicoesNota");
  cdsCondicaoDias = cds("cdsCondicaoDias");
  cdsTitulosLancados = cds("cdsTitulosLancados");
  cdsPagamentos = cds("cdsPagamentos");
  cdsFormaPagamento = cds("cdsFormaPagamento");
  cdsDevolucoes = cds("cdsDevolucoes");
  cdsInformacaoFormula = cds("cdsInformacaoFormula");
  cdsCondicaoDiasPolitica = cds("cdsCondicaoDiasPolitica");
  cdsTitulosPolitica = cds("cdsTitulosPolitica");
  cdsPagamentoPorConta = cds("cdsPagamentoPorConta");
  cdsInformacaoSTDif = cds("cdsInformacaoSTDif");
  cdsInformacaoFCP = cds("cdsInformacaoFCP");
  cdsInformacaoICMSANTEC = cds("cdsInformacaoICMSANTEC");
  cdsInformacaoICMSRAR = cds("cdsInformacaoICMSRAR");
  cdsInformacaoFunrural = cds("cdsInformacaoFunrural");
  // Must stay last: it hands the whole module to the open rule, which needs the datasets above to
  // exist.
  DataModuleCreate(this);
}

// The close-down runs in the destructor body, while the owned datasets and the library record
// still exist.
TdmIntegracaoFinanceiraServer::~TdmIntegracaoFinanceiraServer() {
  DSServerModuleDestroy(this);
  // An instance refused in ObtemIntegracaoFinanceiraServer is destroyed without ever having been
  // the shared one, so the global is cleared only when it points here.
  if (dmIntegracaoFinanceiraServer == this) dmIntegracaoFinanceiraServer = nullptr;
}

void TdmIntegracaoFinanceiraServer::DataModuleCreate(TComponent* /*Sender*/) {
  SetaConexao(Aplicacao);
  bPvEhFrenteCaixa = false;
}

// Ignores its argument and reads the main connection and the database name at this moment. A
// second call replaces the rule, so a pointer taken earlier from cdsComandosds() must be fetched
// again.
void TdmIntegracaoFinanceiraServer::SetaConexao(TComponent* /*apl*/) {
  FRegra = std::make_unique<TRegraAberturaPadrao>(
      ConfiguracaoRegraAbertura(QStringLiteral("TdmIntegracaoFinanceiraServer")));
  VinculaDataSetsModulo(*this, *FRegra, ConexaoPrincipalFinanceira(), Aplicacao ? Aplicacao->BancoDados() : QString(),
                        1);
}

TClientDataSet* TdmIntegracaoFinanceiraServer::cdsComandosds() const { return FRegra ? FRegra->cdsComandos() : nullptr; }

// The event does nothing while there is no rule, and so does its AfterClose counterpart.
void TdmIntegracaoFinanceiraServer::sdsPadraoBeforeOpen(TDataSet& DataSet) {
  if (FRegra) FRegra->sdsPadraoBeforeOpen(DataSet);
}

void TdmIntegracaoFinanceiraServer::sdsPadraoAfterClose(TDataSet& DataSet) {
  if (FRegra) FRegra->sdsPadraoAfterClose(DataSet);
}

// Runs before each library operation because company, user, processing date and database can
// change between calls; without an application the numbers are 0 and the texts empty.
void TdmIntegracaoFinanceiraServer::AtualizaLib(TSQLConnection* Conexao) {
  // Held in a member, not in a local, so that the text handed to the record's BancoDados stays
  // alive after this function returns and while the library uses the record.
  FBancoDadosLib = Aplicacao ? Aplicacao->BancoDados() : QString();
  ZbAplicacao& a = *FAplicacaoLib;
  a.Empresa = Aplicacao ? Aplicacao->Empresa() : 0;
  a.Revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  a.Usuario = Aplicacao ? Aplicacao->Usuario() : 0;
  a.BancoDados = BibliotecaC::U16(FBancoDadosLib);
  a.QtdHorasDifServidor = Aplicacao ? Aplicacao->QtdHorasDifServidor() : 0;
  a.DataProcessamento = Aplicacao ? Aplicacao->DataProcessamento() : 0;
  a.NfeAmbiente = Aplicacao ? Aplicacao->NfeAmbiente() : 0;
  const QString nome = NomeConexaoFinanceira(Conexao);
  DLL_AtualizaTAplicacaoFinanceiro01(FAplicacaoLib.get(), BibliotecaC::U16(nome), 0);
}

bool TdmIntegracaoFinanceiraServer::InicializaFinanceiro() {
  // The same key goes to the two advance operations and to the finalisation, so it must not be
  // drawn again while a session is in use.
  iPvIDSessao = BibliotecaC::ChaveSessao();
  const QString versao = Aplicacao ? Aplicacao->VersaoBD() : QString();
  FIniciada = DLL_InicializaFinanceiro01(BibliotecaC::U16(versao), iPvIDSessao);
  return FIniciada;
}

// The version is asked for after the start and even on a refusal, because the message of
// ObtemIntegracaoFinanceiraServer quotes it. The point-of-sale flag is also stored whatever the
// answer.
bool TdmIntegracaoFinanceiraServer::CriadmServer(QString& pVersaoDll, bool pEhFrenteCaixa) {
  const bool ok = InicializaFinanceiro();
  const char16_t* v = nullptr;
  DLL_VersaoFinanceiro01(&v);
  pVersaoDll = BibliotecaC::DeU16(v);
  bPvEhFrenteCaixa = pEhFrenteCaixa;
  if (!ok)
    qCWarning(lcIntegracaoFinanceira) << "finance library refused database version"
                                      << (Aplicacao ? Aplicacao->VersaoBD() : QString());
  return ok;
}

// Closes only the SQL datasets that are open; client datasets fail the cast and are passed over.
// It is called from the destructor, so it also runs for a module whose library start was refused.
void TdmIntegracaoFinanceiraServer::DSServerModuleDestroy(TComponent* /*Sender*/) {
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* ds = dynamic_cast<TSQLDataSet*>(Components(i)); ds && ds->Active()) ds->Close();
  // An exception that left the destructor would end the program, so a failure of the library stops
  // here.
  try {
    DLL_FinalizaFinanceiro01(iPvIDSessao);
  } catch (...) {
    // a finalisation failure at the end of the program is of no use to anyone
  }
  FIniciada = false;
}

// The title number goes both ways: the caller's value enters the library and whatever the library
// leaves there comes back, with the message text, even when the answer is false.
bool TdmIntegracaoFinanceiraServer::CriaAdiantamentoTEF(
    TSQLConnection* cPfConexao, int iPfEmpresa, int iPfRevenda, int iPfOperacao, int iPfCliente, int iPfBanco,
    int iPfUsuario, const QString& sPfNroLote, int iPfParcelas, int iPfOrigem, int iPfDepartamento, double dPfValor,
    const QString& sPfBancoDados, const QString& sPfHistorico, const QString& tPfDataOperacao, int& iPfTitulo,
    QString& vMensagemErro, TDBXCallback* cbPfMensagem, int iPfOrigemCartao, bool PixStoneBanking, int iPfGrupo,
    int iPfTransacao, int iPfCondPag, double dPfTaxaAdmin) {
  AtualizaLib(cPfConexao);
  // The wrapper lives on the stack, so it is valid only during the library call; a caller without
  // a callback makes the library receive nullptr instead of an empty wrapper.
  ZbCallback cb{cbPfMensagem, &BibliotecaC::ExecutaCallback};
  // The library writes through a pointer to a 32-bit integer, so a local of that exact type stands
  // between it and the caller's int.
  int32_t titulo = iPfTitulo;
  const char16_t* mensagem = nullptr;
  const bool ok = DLL_CriaAdiantamentoTEF(
      BibliotecaC::U16(NomeConexaoFinanceira(cPfConexao)), iPfEmpresa, iPfRevenda, iPfOperacao, iPfCliente, iPfBanco,
      iPfUsuario, BibliotecaC::U16(sPfNroLote), iPfParcelas, iPfOrigem, iPfDepartamento, dPfValor,
      BibliotecaC::U16(sPfBancoDados), BibliotecaC::U16(sPfHistorico), BibliotecaC::U16(tPfDataOperacao), &titulo,
      &mensagem, cbPfMensagem ? &cb : nullptr, iPvIDSessao, iPfOrigemCartao, PixStoneBanking, iPfGrupo, iPfTransacao,
      iPfCondPag, dPfTaxaAdmin);
  iPfTitulo = titulo;
  vMensagemErro = BibliotecaC::DeU16(mensagem);
  return ok;
}

// Works as CriaAdiantamentoTEF does, with a second text coming back: the installment code. Number,
// code and message are copied out before the result is looked at, so the caller must test the
// result first.
bool TdmIntegracaoFinanceiraServer::CriaAdiantamentoTitulo(TSQLConnection* pConexao, int pEmpresa, int pRevenda,
                                                           int pOperacaoPagto, int pNroPagamento,
                                                           const QString& pBancoDados, const QString& pHistorico,
                                                           const QString& pTipo, int& vTitulo, QString& vDuplicata,
                                                           QString& vMensagemErro, TDBXCallback* cbPfMensagem) {
  AtualizaLib(pConexao);
  ZbCallback cb{cbPfMensagem, &BibliotecaC::ExecutaCallback};
  int32_t titulo = vTitulo;
  const char16_t* duplicata = nullptr;
  const char16_t* mensagem = nullptr;
  const bool ok = DLL_CriaAdiantamentoTitulo(
      BibliotecaC::U16(NomeConexaoFinanceira(pConexao)), pEmpresa, pRevenda, pOperacaoPagto, pNroPagamento,
      BibliotecaC::U16(pBancoDados), BibliotecaC::U16(pHistorico), BibliotecaC::U16(pTipo), &titulo, &duplicata,
      &mensagem, cbPfMensagem ? &cb : nullptr, iPvIDSessao);
  vTitulo = titulo;
  vDuplicata = BibliotecaC::DeU16(duplicata);
  vMensagemErro = BibliotecaC::DeU16(mensagem);
  return ok;
}

bool TdmIntegracaoFinanceiraServer::LancaCaixaBancos(TSQLConnection* Conexao, int Empresa, int Revenda,
                                                    int RevendaTitulo, int Operacao, int OperacaoPagamento,
                                                    int NrPagamento, const QString& BancoDados,
                                                    const QString& TipoIntegracao, const QString& DataLancamento,
                                                    TDBXCallback* cbPfMensagem, int pUsuario, double pTitulo,
                                                    const QString& pDuplicata, const QString& pTipo) {
  // Same order as in the advances: the record is refreshed before the library reads it. There is
  // no output value to copy back, so the library's answer is returned directly.
  AtualizaLib(Conexao);
  ZbCallback cb{cbPfMensagem, &BibliotecaC::ExecutaCallback};
  return DLL_LancaCaixaBancos(BibliotecaC::U16(NomeConexaoFinanceira(Conexao)), Empresa, Revenda, RevendaTitulo,
                              Operacao, OperacaoPagamento, NrPagamento, BibliotecaC::U16(BancoDados),
                              BibliotecaC::U16(TipoIntegracao), BibliotecaC::U16(DataLancamento),
                              cbPfMensagem ? &cb : nullptr, pUsuario, pTitulo, BibliotecaC::U16(pDuplicata),
                              BibliotecaC::U16(pTipo), 0);
}

void TdmIntegracaoFinanceiraServer::FechaSds(const QString& pNomeSds) {
  // A name of no component of the module closes nothing; a component that is not an SQL dataset
  // (a client dataset, a provider) is refused.
  TComponent* c = FindComponent(pNomeSds);
  if (!c) return;
  auto* ds = dynamic_cast<TSQLDataSet*>(c);
  if (!ds)
    throw EInvalidCast(QStringLiteral("Conversão de tipo inválida: o componente [%1] do módulo financeiro não é um "
                                      "dataset SQL.")
                           .arg(c->Name()));
  ds->Close();
}

int TdmIntegracaoFinanceiraServer::ShowModalQuarn() { return Aplicacao ? Aplicacao->SolicitaFormularioWeb(*this) : 0; }

// ---- Plumbing ----

TSQLConnection* TdmIntegracaoFinanceiraServer::Conexao() const {
  // Can be nullptr when neither the call nor the process has a connection; Numera and
  // GravaMensagemUsuario use the result without a check and need one to exist.
  return FConexao ? FConexao : ConexaoPrincipalFinanceira();
}

// The dataset stays open for the caller to read and close. Whatever it held before is gone, so a
// loop over ds must not call this with the same ds.
TSQLDataSet& TdmIntegracaoFinanceiraServer::Abre(TSQLDataSet& ds, const QString& sql, const QVariantList& valores) {
  ds.Close();
  ds.SetSQLConnection(Conexao());
  ds.SetCommandText(sql);
  // The parameters come from the command text, so it is set first. Values are bound by position
  // and the shorter side decides: three values for two parameters bind the first two.
  for (int i = 0; i < valores.size() && i < ds.ParamCount(); ++i) ds.Params()[i].SetValue(valores[i]);
  ds.Open();
  return ds;
}

// Returns the number of rows the statement touched, which is how a caller can tell that a
// conditional update found nothing.
int TdmIntegracaoFinanceiraServer::Executa(const QString& sql, const QVariantList& valores) {
  TSQLDataSet& ds = *sdsIntegraFinanceiro;
  ds.Close();
  ds.SetSQLConnection(Conexao());
  ds.SetCommandText(sql);
  for (int i = 0; i < valores.size() && i < ds.ParamCount(); ++i) ds.Params()[i].SetValue(valores[i]);
  return ds.ExecSQL();
}

bool TdmIntegracaoFinanceiraServer::Grava(const QString& sql, const QVariantList& valores, const QString& Onde) {
  try {
    Executa(sql, valores);
    return true;
  } catch (const std::exception& e) {
    // Both texts are put in by one arg call, so a "%1" inside the cause is not taken for a
    // placeholder.
    Falha(QStringLiteral("Falha ao gravar %1: %2").arg(Onde, QString::fromUtf8(e.what())));
  }
  return false;
}

// The row's values depend on the number, so they are built by a function called once it is drawn.
// An error in that function, in the statement or in the draw ends in the same catch, and 0 tells
// the caller that no row was written.
int TdmIntegracaoFinanceiraServer::GravaNumerado(const TSerieNumerada& Serie, const QString& sql,
                                                 const std::function<QVariantList(int)>& valores, const QString& Onde) {
  try {
    return Numera(Serie, [&](int numero) { Executa(sql, valores(numero)); });
  } catch (const std::exception& e) {
    Falha(QStringLiteral("Falha ao gravar %1: %2").arg(Onde, QString::fromUtf8(e.what())));
  }
  return 0;
}

int TdmIntegracaoFinanceiraServer::Numera(const TSerieNumerada& Serie, const std::function<void(int)>& grava) {
  TSQLConnection* c = Conexao();
  // The numbering works on the connection's database handle, so the connection is opened first
  // when needed.
  if (!c->Connected()) c->Open();
  return Numeracao::Grava(c->Database(), Serie, grava);
}

// Raises instead of calling Falha, so a caller that must not stop on an undelivered message has to
// catch it.
void TdmIntegracaoFinanceiraServer::GravaMensagemUsuario(const TMensagemUsuario& Mensagem) {
  TSQLConnection* c = Conexao();
  if (!c->Connected()) c->Open();
  Numeracao::GravaMensagem(c->Database(), Mensagem);
}

// The parts are positional: table, numbered column, key columns, key values, and the text for
// messages. Columns and values pair up by index, so both lists must change together. Titulo 120 of
// type "CR" gives "a parcela do título 120 (CR)".
TSerieNumerada TdmIntegracaoFinanceiraServer::SerieDuplicata(int Empresa, int Revenda, int Titulo, const QString& Tipo,
                                                             int Cliente) {
  return {QStringLiteral("FIN_TITULO"),
          QStringLiteral("DUPLICATA"),
          {QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("TITULO"), QStringLiteral("TIPO"),
           QStringLiteral("CLIENTE")},
          {Empresa, Revenda, Titulo, Tipo.trimmed(), Cliente},
          QStringLiteral("a parcela do título %1 (%2)").arg(Titulo).arg(Tipo.trimmed())};
}

// TITULO is the numbered column here, so it is not in the key; each type and customer has its own
// run of numbers.
TSerieNumerada TdmIntegracaoFinanceiraServer::SerieTitulo(int Empresa, int Revenda, const QString& Tipo, int Cliente) {
  return {QStringLiteral("FIN_TITULO"),
          QStringLiteral("TITULO"),
          {QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("TIPO"), QStringLiteral("CLIENTE")},
          {Empresa, Revenda, Tipo.trimmed(), Cliente},
          QStringLiteral("o título %1 do cliente %2").arg(Tipo.trimmed()).arg(Cliente)};
}

namespace {
// Shared key for rows that hang on one installment. Duplicata and Tipo enter the key as passed,
// without trimming. Title 120, installment "01", type "CR" gives "o pagamento do título 120-01
// (CR)".
TSerieNumerada SerieDoTituloFinanceiro(const char* tabela, const char* campo, int Empresa, int Revenda, int Titulo,
                                       const QString& Duplicata, int Cliente, const QString& Tipo,
                                       const QString& oque) {
  return {QLatin1String(tabela),
          QLatin1String(campo),
          {QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("TITULO"), QStringLiteral("DUPLICATA"),
           QStringLiteral("CLIENTE"), QStringLiteral("TIPO")},
          {Empresa, Revenda, Titulo, Duplicata, Cliente, Tipo},
          QStringLiteral("%1 do título %2-%3 (%4)").arg(oque).arg(Titulo).arg(Duplicata, Tipo)};
}
}  // namespace

// Payments and returns are counted in separate tables, so one title can have a payment 1 and a
// return 1.
TSerieNumerada TdmIntegracaoFinanceiraServer::SeriePagamento(int Empresa, int Revenda, int Titulo,
                                                             const QString& Duplicata, int Cliente,
                                                             const QString& Tipo) {
  return SerieDoTituloFinanceiro("FIN_TITULO_PAGAMENTO", "NRO_PAGAMENTO", Empresa, Revenda, Titulo, Duplicata, Cliente,
                                 Tipo, QStringLiteral("o pagamento"));
}

TSerieNumerada TdmIntegracaoFinanceiraServer::SerieDevolucao(int Empresa, int Revenda, int Titulo,
                                                             const QString& Duplicata, int Cliente,
                                                             const QString& Tipo) {
  return SerieDoTituloFinanceiro("FIN_DEVOLUCAO", "NRO_DEVOLUCAO", Empresa, Revenda, Titulo, Duplicata, Cliente, Tipo,
                                 QStringLiteral("a devolução"));
}

// The key ends at the operation, so the counter starts again for each one.
TSerieNumerada TdmIntegracaoFinanceiraServer::SeriePortaria(int Empresa, int Revenda, int Operacao) {
  return {QStringLiteral("GER_PORTARIA"),
          QStringLiteral("CONTADOR"),
          {QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("OPERACAO")},
          {Empresa, Revenda, Operacao},
          QStringLiteral("a liberação da portaria da operação %1").arg(Operacao)};
}

// The value is taken before the dataset closes. An invalid QVariant means no row, while a row
// holding null gives that field's own null value. sdsAux is overwritten, so do not call this while
// reading from it.
QVariant TdmIntegracaoFinanceiraServer::Escalar(const QString& sql, const QVariantList& valores) {
  TSQLDataSet& ds = Abre(*sdsAux, sql, valores);
  QVariant v;
  if (!ds.Eof() && ds.FieldCount() > 0) v = ds.Fields()[0]->Value();
  ds.Close();
  return v;
}

// The rows end up in memory and the query is closed, so cds can be walked while other statements
// run. What cds held before is lost, even when the new query finds nothing; the answer tells
// whether there is a row.
bool TdmIntegracaoFinanceiraServer::CarregaCds(TClientDataSet& cds, const QString& sql, const QVariantList& valores) {
  TSQLDataSet& q = *sdsAuxiliarB;
  q.Close();
  q.SetSQLConnection(Conexao());
  q.SetCommandText(sql);
  for (int i = 0; i < valores.size() && i < q.ParamCount(); ++i) q.Params()[i].SetValue(valores[i]);
  // A provider local to the call is enough, since it is needed only until the packet has been
  // taken.
  TDataSetProvider provedor;
  provedor.SetDataSet(&q);
  cds.Close();
  cds.SetData(provedor.GetPacket());
  cds.Open();
  cds.First();
  q.Close();
  return !cds.IsEmpty();
}

// Marks the run as reported, so a later Falha only logs and sets Erro. Called directly it sends
// each time and leaves Erro alone; use Falha to fail the run.
void TdmIntegracaoFinanceiraServer::MensagemErro(const QString& Texto) {
  FMensagemEnviada = true;
  EnviaMensagemServidor(FCallback, QStringLiteral("mtError"), Texto);
}

// Leaves the report mark untouched, so an error after an information message still reaches the
// user.
void TdmIntegracaoFinanceiraServer::MensagemInformacao(const QString& Texto) {
  EnviaMensagemServidor(FCallback, QStringLiteral("mtInformation"), Texto);
}

// If step A fails and then step B, both are logged but only A's text is sent. IniciaExecucao must
// run between two runs, or the second one would fail without a message.
void TdmIntegracaoFinanceiraServer::Falha(const QString& Texto) {
  qCWarning(lcIntegracaoFinanceira) << Texto;
  if (!FMensagemEnviada) MensagemErro(Texto);
  Erro = true;
}

// Draws on the main connection even when the call has one of its own, unlike Numera. Without the
// general module it raises, so the caller has to guard it.
int TdmIntegracaoFinanceiraServer::ProximoNumero(int Empresa, int Revenda, const QString& Tabela, const QString& Campo) {
  if (!dmGeral) throw std::runtime_error("módulo geral não criado: numeração indisponível");
  return dmGeral->BuscaProximoNumeroTran(ConexaoPrincipalFinanceira(), Empresa, Revenda, Tabela, Campo, 1);
}

// As in the other readers below, the column must be in the dataset: the field is used without a
// check.
QString TdmIntegracaoFinanceiraServer::Txt(const TDataSet& ds, const char* campo) {
  const TField* f = ds.FieldByName(QLatin1String(campo));
  return f->IsNull() ? QString() : f->AsString().trimmed();
}

double TdmIntegracaoFinanceiraServer::Num(const TDataSet& ds, const char* campo) {
  const TField* f = ds.FieldByName(QLatin1String(campo));
  return f->IsNull() ? 0.0 : f->AsFloat();
}

// Reads the text first, which keeps whole numbers exact. A text such as "12.00" is no integer for
// toInt, so the value falls back to the float and gives 12; a fraction is cut, not rounded.
int TdmIntegracaoFinanceiraServer::Int(const TDataSet& ds, const char* campo) {
  const TField* f = ds.FieldByName(QLatin1String(campo));
  if (f->IsNull()) return 0;
  bool ok = false;
  const int v = f->AsString().trimmed().toInt(&ok);
  return ok ? v : static_cast<int>(f->AsFloat());
}

// A field of blanks counts as null, but a numeric 0 does not, so this tells apart what Num and Int
// both read as 0.
bool TdmIntegracaoFinanceiraServer::Nulo(const TDataSet& ds, const char* campo) {
  const TField* f = ds.FieldByName(QLatin1String(campo));
  return f->IsNull() || f->AsString().trimmed().isEmpty();
}

// Null becomes 0, which DataSQL turns back into a null date when the value is written.
TDateTime TdmIntegracaoFinanceiraServer::Dta(const TDataSet& ds, const char* campo) {
  const TField* f = ds.FieldByName(QLatin1String(campo));
  return f->IsNull() ? 0.0 : f->AsDateTime();
}

// The blank test trims, but the value returned is not trimmed. The null given here carries no
// type, unlike those of NuloInt and NuloTexto.
QVariant TdmIntegracaoFinanceiraServer::ValorOuNulo(const TDataSet& ds, const char* campo) {
  const TField* f = ds.FieldByName(QLatin1String(campo));
  if (f->IsNull() || f->AsString().trimmed().isEmpty()) return QVariant();
  return f->Value();
}

// Typed nulls tell the database driver what kind of parameter is bound even though there is no
// value.
QVariant TdmIntegracaoFinanceiraServer::NuloInt() { return QVariant(QMetaType::fromType<int>()); }

QVariant TdmIntegracaoFinanceiraServer::NuloTexto() { return QVariant(QMetaType::fromType<QString>()); }

// 0 and below stand for "no date" and become a null of date type; the time of day is dropped.
QVariant TdmIntegracaoFinanceiraServer::DataSQL(TDateTime d) {
  return d > 0 ? QVariant(DateTimeToQDate(d)) : QVariant(QMetaType::fromType<QDate>());
}

double TdmIntegracaoFinanceiraServer::Arredonda2(double v) {
  return v < 0 ? -ArredondaValor(-2, -v) : ArredondaValor(-2, v);
}

// ---- The shared instance ----

TdmIntegracaoFinanceiraServer* ObtemIntegracaoFinanceiraServer(TDBXCallback* cbPfMensagem) {
  // Once an instance exists it is returned as it is, and the callback is not used.
  if (dmIntegracaoFinanceiraServer) return dmIntegracaoFinanceiraServer;
  // Held by a unique_ptr until the library accepts the version, so a refusal or an exception
  // destroys the module, which also finalises its library session.
  auto modulo = std::make_unique<TdmIntegracaoFinanceiraServer>(Aplicacao);
  QString versao;
  if (!modulo->CriadmServer(versao, false)) {
    EnviaMensagemServidor(cbPfMensagem, QStringLiteral("mtError"),
                          QStringLiteral("Versão da DLL ZbFinanceiro01.dll ") + versao +
                              QStringLiteral(" incompatível com banco versão ") +
                              (Aplicacao ? Aplicacao->VersaoBD() : QString()));
    return nullptr;
  }
  // Published only after the start succeeded, so code running inside CriadmServer must not count
  // on the global being set.
  dmIntegracaoFinanceiraServer = modulo.release();
  return dmIntegracaoFinanceiraServer;
}
