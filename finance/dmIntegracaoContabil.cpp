/*
 * Gives the client side one entry point to the accounting integration, which runs in the same
 * process as a server object owned by this module. Construction creates the datasets, then the
 * server, binds the datasets to it and checks the database version; a failure there throws, so no
 * half-built module stays registered. After that the calls go straight to the server and hand its
 * result back unchanged. On the way the module adds the error report callback where the server
 * takes one and turns dates into text. It keeps no posting state of its own.
 */
#include "finance/dmIntegracaoContabil.h"

#include "core/Aplicacao.h"
#include "core/ClientBinding.h"
#include "finance/dmIntegracaoContabilServer.h"
#include "general/dmGeralCallback.h"
#include "platform/data/ClientDataSet.h"
#include "util/MensagemDlg.h"

TdmIntegracaoContabil* dmIntegracaoContabil = nullptr;

TdmIntegracaoContabil::TdmIntegracaoContabil(TComponent* AOwner) : TComponent(AOwner) {
  SetName(QStringLiteral("dmIntegracaoContabil"));
  // The first instance becomes the global one; a second does not replace it.
  if (!dmIntegracaoContabil) dmIntegracaoContabil = this;
  auto cds = [this](const char* nome) {
    auto* c = new TClientDataSet(this);
    c->SetName(QLatin1String(nome));
    return c;
  };
  cdsAuxiliar = cds("cdsAuxiliar");
  cdsAtualizaSum = cds("cdsAtualizaSum");
  cdsAuxiliar2 = cds("cdsAuxiliar2");
  try {
    DataModuleCreate(this);
  } catch (...) {
    // When a constructor throws, the destructor of that class does not run, so the global pointer
    // must be cleared here or it would point at a destroyed module.
    if (dmIntegracaoContabil == this) dmIntegracaoContabil = nullptr;
    throw;
  }
}

TdmIntegracaoContabil::~TdmIntegracaoContabil() {
  // Only the registered instance clears the pointer, so destroying a second module leaves the
  // first reachable.
  if (dmIntegracaoContabil == this) dmIntegracaoContabil = nullptr;
}

void TdmIntegracaoContabil::DataModuleCreate(TComponent* /*Sender*/) {
  FServidor = new TdmIntegracaoContabilServer(this);
  // Published globally as well, because the posting of return notes calls LancaContabilidade on
  // the server directly, with its own callback.
  dmIntegracaoContabilServer = FServidor;
  for (TClientDataSet* c : {cdsAuxiliar, cdsAtualizaSum, cdsAuxiliar2}) {
    c->SetRemoteServer(nullptr);
    BindClientDataSet(*c, *FServidor, false);
    // A handler that is already set is kept, and such a dataset then relies on the binding made
    // just above.
    if (!c->BeforeOpen) c->BeforeOpen = [this](TDataSet& ds) { VinculaProviderBeforeOpen(ds); };
  }
  QString versao;
  // The message is shown first and the same text is then thrown, which leaves the constructor, so
  // callers never get a module whose server refused the database.
  if (!FServidor->CriadmServer(versao)) {
    const QString msg = QStringLiteral("Versão da DLL ZbIntegracaoContabil01.dll ") + versao +
                        QStringLiteral(" incompatível com banco versão ") +
                        (Aplicacao ? Aplicacao->VersaoBD() : QString());
    ExibeMensagemDlg(msg, mtError, mbOKOnly);
    throw EVersaoIntegracaoContabilIncompativel(msg);
  }
}

void TdmIntegracaoContabil::VinculaProviderBeforeOpen(TDataSet& DataSet) {
  if (auto* c = dynamic_cast<TClientDataSet*>(&DataSet)) {
    // The old provider is dropped and the binding renewed right before the open, so a provider
    // assigned in the meantime does not decide where the data comes from. Other kinds of dataset
    // pass untouched.
    c->SetProvider(nullptr);
    BindClientDataSet(*c, *FServidor, false);
  }
}

bool TdmIntegracaoContabil::IntegraContabilidade(const QString& Tipo, TSQLConnection* Conexao, int Usuario, int Empresa,
                                                 int Revenda, int Operacao, int LctoInicial, double Documento,
                                                 bool VlrLiquido, bool AbaterIss, bool AbaterPCC) {
  return FServidor->IntegraContabilidade(Tipo, Conexao, Usuario, Empresa, Revenda, Operacao, CallbackRelatorioErro(),
                                         LctoInicial, Documento, VlrLiquido, AbaterIss, AbaterPCC);
}

// Operacao is the operation being posted and OperacaoTitulo that of the title. The server takes
// the callback between Usuario and Identificador, so the argument order differs from this
// signature.
bool TdmIntegracaoContabil::LancaContabilidade(const QString& Tipo, TSQLConnection* Conexao, int Empresa, int Revenda,
                                               int Operacao, int OperacaoTitulo, int Usuario,
                                               const QString& Identificador, TDateTime DataContabil, int LctoInicial,
                                               const QString& Duplicata, int RefCruzada, const QString& Titulo) {
  return FServidor->LancaContabilidade(Tipo, Conexao, Empresa, Revenda, Operacao, OperacaoTitulo, Usuario,
                                       CallbackRelatorioErro(), Identificador, DateTimeToStr(DataContabil),
                                       LctoInicial, Duplicata, RefCruzada, Titulo);
}

// Takes neither a callback nor a date, so the balance key and Valor pass through unchanged.
bool TdmIntegracaoContabil::AtualizaSaldoSumarizado(TSQLConnection* Conexao, const QString& Tipo,
                                                    const QString& Operacao, const QString& TipoItem,
                                                    const QString& Modalidade, const QString& Conta,
                                                    const QString& Natureza, int Empresa, int Revenda, int AnoMes,
                                                    int CCusto, int Fonte, int Categoria, int SecaoOfi,
                                                    int RevendaDivisao, double Valor) {
  return FServidor->AtualizaSaldoSumarizado(Conexao, Tipo, Operacao, TipoItem, Modalidade, Conta, Natureza, Empresa,
                                            Revenda, AnoMes, CCusto, Fonte, Categoria, SecaoOfi, RevendaDivisao,
                                            Valor);
}

// No error callback goes along here; the returned bool is what tells the caller about the outcome.
bool TdmIntegracaoContabil::IntegraPagamentoCompostoContabil(int aRevenda, int aOperacao, int aOrigem, bool aExcluir,
                                                             TDateTime aDataPagamento, bool aEstornar,
                                                             int aOperacaoEstorno, TSQLConnection* Conexao) {
  return FServidor->IntegraPagamentoCompostoContabil(aRevenda, aOperacao, aOrigem, aExcluir,
                                                     DateTimeToStr(aDataPagamento), aEstornar, aOperacaoEstorno,
                                                     Conexao);
}

bool TdmIntegracaoContabil::IntegraOSInterna(TSQLConnection* Conexao, const QString& Tipo, int Empresa, int Revenda,
                                             int NroOs, int Usuario, TDateTime DataLancamento, int LctoInicial) {
  return FServidor->IntegraOSInterna(Conexao, Tipo, Empresa, Revenda, NroOs, Usuario, DateTimeToStr(DataLancamento),
                                     CallbackRelatorioErro(), LctoInicial);
}

bool TdmIntegracaoContabil::IntegraRequisicaoConsumo(TSQLConnection* Conexao, const QString& Tipo, int Empresa,
                                                     int Revenda, int Romaneio, int Usuario, TDateTime DataLancamento,
                                                     int LctoInicial) {
  return FServidor->IntegraRequisicaoConsumo(Conexao, Tipo, Empresa, Revenda, Romaneio, Usuario,
                                             DateTimeToStr(DataLancamento), CallbackRelatorioErro(), LctoInicial);
}

// Returns nothing, so a caller learns of problems only through the error report callback or an
// exception.
void TdmIntegracaoContabil::ProcessaProximoLancamentoContabil(int sEmpresa, int sRevenda, int sRevendaTitulo,
                                                              int sOrigem, TDateTime sDataPagamento,
                                                              const QString& sOperacao, int sQuantidade) {
  FServidor->ProcessaProximoLancamentoContabil(sEmpresa, sRevenda, sRevendaTitulo, sOrigem,
                                               DateTimeToStr(sDataPagamento), sOperacao, CallbackRelatorioErro(),
                                               sQuantidade);
}

void TdmIntegracaoContabil::MontaRateioDespesa(int sUsuario, int sContato, int sOrigem, int sEmpresa, int sRevenda,
                                               int sRateio_Valor, double sValor) {
  FServidor->MontaRateioDespesa(sUsuario, sContato, sOrigem, sEmpresa, sRevenda, sRateio_Valor, sValor);
}

// The value is kept in the server, not here, so it also applies to code that uses
// dmIntegracaoContabilServer directly.
void TdmIntegracaoContabil::SetbPbContaCliente(bool pContaCliente) { FServidor->SetbPbContaCliente(pContaCliente); }

void TdmIntegracaoContabil::SetiPbLctoOrigem(int pLctoOrigem) { FServidor->SetiPbLctoOrigem(pLctoOrigem); }
