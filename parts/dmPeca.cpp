/*
 * Builds the parts data module at run time: it creates the datasets by name, gives them their
 * event handlers and binds them to a TdmPecaServer that lives in the same process. Construction
 * has a fixed order, CriaComponentes and then SetaConexao, because binding walks the components
 * that already exist. The business methods are mostly thin wrappers over that server object: they
 * turn dates into text and pass reference parameters through, so whatever the server writes lands
 * in the caller's variables. Edits take another route: a post on a standard dataset fires the
 * handler that applies the pending changes and then clears the related integration settings.
 */
#include "parts/dmPeca.h"

#include "core/Aplicacao.h"
#include "core/ClientBinding.h"
#include "core/ReconcileError.h"
#include "core/SQLDataSetQuarn.h"
#include "core/dmConexao.h"
#include "general/dmGeralCallback.h"
#include "parts/ComandosNota.h"
#include "parts/dmPecaServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacket.h"
#include "platform/data/Field.h"
#include "platform/ui/Dialogs.h"

// Points to the instance that was constructed while this was null; further instances leave it
// alone, and only the registered one resets it on destruction.
TdmPeca* dmPeca = nullptr;

// The names double as component names and lookup keys, so a name added here is enough to get a
// dataset created, bound and given the standard handlers.
const QStringList& TdmPeca::NomesClientes() {
  // Built once, on the first call. The split is on bare commas, so a space would become part of a
  // name, and a literal that lost its trailing comma would fuse its last name with the first one
  // of the next literal.
  static const QStringList nomes =
      QString::fromLatin1(
          "cdsCategoria,cdsUnidadeMedida,cdsTipoPedido,cdsConfImpressora,cdsGrupoDesconto,cdsGrupo,cdsIndiceFinanceiro,"
          "cdsParametros,cdsLocalAtendimento,cdsItemEstoque,cdsModFrequencia,cdsIEConAnterior,cdsIEConSubstituto,"
          "cdsSelecionado,cdsItemAlternativo,cdsPrecoMinimo,cdsPrecoMinimoUF,cdsKit,cdsPecasKit,cdsPecasKitCon,"
          "cdsKitValorPecas,cdsServicosKit,cdsServicosKitCon,cdsKitValorServicos,cdsItemEstoqueCursor,cdsItemRevenda,"
          "cdsItemSubstituido,cdsItemKit,cdsIESelecionado,cdsModReposicao,cdsItensRevenda,cdsModFreq,cdsDemanda,"
          "cdsPreOC,cdsItemSelec,cdsGrpItem,cdsSelPromocao,cdsClassFiscal,cdsStatusNBM,cdsInserePecaKit,"
          "cdsInsereServicoKit,cdsSegmento,cdsLoteEconomico,cdsItemEstoqueG,cdsItemRevendaG,cdsAux2Mensagem,"
          "cdsAuxMensagem,cdsModConsumo,cdsTrNF01,cdsItemAssociado,cdsAredPrecoMarkUp,cdsReajusteMarkUp,cdsAuxPecas,"
          "cdsAuxGeraMarkUp,cdsAuxPecas1,cdsIERSelecionado,cdsEmbalagem,cdsPrevisaoEntregaPedido,cdsGrupoDescontoUF,"
          "cdsFornecedores,cdsSubGrpItem,cdsreconhist,cdsCorItemEstoque,cdsFlagItemEstoque,cdsTamanhoItemEstoque,"
          "cdsAgrupaItens,cdsTagItemEstoque,cdsSelAgrupaItens,cdsSelFlagItens,cdsSelTagItens,cdsSelItensFlags,"
          "cdsSelItensTags,cdsarmazemhist,cdsIntegracoes,cdsSubCategoria")
          .split(QLatin1Char(','));
  return nomes;
}

// The order matters: the components must exist before DataModuleCreate, which leads to SetaConexao
// and its loop over them.
TdmPeca::TdmPeca(TComponent* AOwner) : TComponent(AOwner) {
  SetName(QStringLiteral("dmPeca"));
  // Registered before the components are built, so code reached during construction can already
  // use the global.
  if (!dmPeca) dmPeca = this;
  try {
    CriaComponentes();
    DataModuleCreate(this);
  } catch (...) {
    // A destructor does not run for an object whose constructor throws, so the global has to be
    // reset here or it would point at freed memory.
    if (dmPeca == this) dmPeca = nullptr;
    throw;
  }
}

// Closes the datasets while the members of this class are still alive, because their handlers
// capture this and may use FServidor. Components that are not client datasets are skipped.
TdmPeca::~TdmPeca() {
  for (int i = ComponentCount() - 1; i >= 0; --i)
    if (auto* cds = dynamic_cast<TClientDataSet*>(Components(i))) cds->Close();
  if (dmPeca == this) dmPeca = nullptr;
}

// Works in passes: create everything, attach the standard handlers, cache the pointers used often,
// then add the specific rules. Each pass relies on the names set by the ones before it.
void TdmPeca::CriaComponentes() {
  for (const QString& nome : NomesClientes()) {
    // Passing this makes the module the owner, which is also what lets FindComponentAs and the
    // Components loops reach the dataset.
    auto* cds = new TClientDataSet(this);
    cds->SetName(nome);
  }
  // These datasets are not in NomesClientes, so the loop that attaches the standard handlers does
  // not touch them; SetaConexao still reaches those that are also client datasets.
  for (const char* nome :
       {"sdsAAux", "sdsBAux", "sdsAlteraItem", "sdsClassifica", "sdsAux2Mensagem", "sdsAuxPecas", "sdsAuxPecas1"}) {
    auto* sds = new TSQLDataSetQuarn(this);
    sds->SetName(QString::fromLatin1(nome));
  }
  // The standard handlers: every dataset but the plain bound ones and the pure reads, which keep
  // only the reconcile dialog.
  static const QStringList semHandlers = QString::fromLatin1(
                                             "cdsIEConAnterior,cdsIEConSubstituto,cdsSelecionado,cdsKitValorPecas,"
                                             "cdsKitValorServicos,cdsItemKit,cdsModFreq,cdsSelPromocao,cdsStatusNBM,"
                                             "cdsTrNF01")
                                             .split(u',');
  // Three outcomes follow from the two lists: cdsStatusNBM is in the first and gets no handler
  // here, cdsAuxPecas is in this one and gets only the reconcile handler, and cdsKit is in neither
  // and gets all four. Matching is on the whole name, so cdsItemKit in the first list does not
  // affect cdsKit.
  static const QStringList leitura = QString::fromLatin1(
                                         "cdsItensRevenda,cdsAux2Mensagem,cdsAuxMensagem,cdsAuxPecas,cdsAuxGeraMarkUp,"
                                         "cdsAuxPecas1,cdsItemEstoqueCursor")
                                         .split(u',');
  for (const QString& nome : NomesClientes()) {
    // Used without a null check because the same list drove the creation loop above.
    TClientDataSet* cds = Cds(nome);
    if (semHandlers.contains(nome)) continue;
    // The action chosen by TrataErroReconciliacao goes back through the reference parameter, which
    // is how the dataset learns what to do with the rejected record.
    cds->OnReconcileError = [](TClientDataSet& d, EReconcileError& e, TUpdateKind k, TReconcileAction& a) {
      a = TrataErroReconciliacao(d, k, e);
    };
    if (leitura.contains(nome)) continue;
    // The lambdas hold a bare this, which is valid because the module owns the datasets and closes
    // them in its destructor.
    cds->AfterPost = [this](TDataSet& d) { cdsPadraoAfterPost(d); };
    cds->AfterDelete = [this](TDataSet& d) { cdsPadraoAfterDelete(d); };
    cds->AfterCancel = [this](TDataSet& d) { cdsPadraoAfterCancel(d); };
  }
  sdsAAux = FindComponentAs<TSQLDataSetQuarn>(QStringLiteral("sdsAAux"));
  sdsBAux = FindComponentAs<TSQLDataSetQuarn>(QStringLiteral("sdsBAux"));
  sdsAlteraItem = FindComponentAs<TSQLDataSetQuarn>(QStringLiteral("sdsAlteraItem"));
  // Comes last so that the rules find every dataset in place; a standard event assigned before the
  // loop above would be overwritten by it.
  LigaRegrasCadastros();
}

// Searches by component name on each call, so the name must match an entry given to SetName in
// CriaComponentes.
TClientDataSet* TdmPeca::Cds(const QString& Nome) const { return FindComponentAs<TClientDataSet>(Nome); }

void TdmPeca::DataModuleCreate(TComponent* /*Sender*/) { SetaConexao(Aplicacao); }

// Creates the server object, then binds each client dataset to it. The argument is ignored; the
// connection comes from the global dmConexao.
void TdmPeca::SetaConexao(TComponent* /*apl*/) {
  FServidor = new TdmPecaServer(this);
  // This global is replaced on every call, whereas dmPeca keeps the first instance.
  dmPecaServer = FServidor;
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* cds = dynamic_cast<TClientDataSet*>(Components(i));
    if (!cds) continue;
    // Drops any remote server link first, since the data is to come from the local FServidor bound
    // below.
    cds->SetRemoteServer(nullptr);
    // Only the SQL variety needs a connection and a technology mode; plain client datasets go
    // straight to the binding. Without dmConexao the connection is set to null and the loop
    // carries on.
    if (auto* sds = dynamic_cast<TSQLDataSetQuarn*>(cds)) {
      sds->SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
      sds->SetTecnologia(tClientServer);
    }
    BindClientDataSet(*cds, *FServidor, false);
    // Fills in the default only where no handler is present, so a specific BeforeOpen attached
    // earlier is kept instead of being replaced.
    if (!cds->BeforeOpen) cds->BeforeOpen = [this](TDataSet& d) { VinculaProviderBeforeOpen(d); };
  }
  // Called once the loop has bound the datasets, so the server's own setup starts with the
  // bindings done.
  FServidor->CriadmServer();
}

// Repeats the binding of SetaConexao just before the dataset opens, so the open uses the current
// FServidor even if the link changed in between. Does nothing for other dataset types or while
// there is no server.
void TdmPeca::VinculaProviderBeforeOpen(TDataSet& DataSet) {
  if (auto* cds = dynamic_cast<TClientDataSet*>(&DataSet))
    if (FServidor) BindClientDataSet(*cds, *FServidor, false);
}

// Returns 0 when there is no application object to show the form; otherwise the result is whatever
// the application reports.
int TdmPeca::ShowModalQuarn() { return Aplicacao ? Aplicacao->SolicitaFormularioWeb(*this) : 0; }

namespace {
// A column of the session's parts parameters; empty when the row is missing or the query fails.
QString ParametroPecas(const char* coluna) {
  if (!dmConexao || !Aplicacao) return QString();
  try {
    // The column name has to be spliced into the text because SQL placeholders stand for values,
    // not identifiers; company and branch are bound in the order of the question marks.
    TComandosNota c(dmConexao->SQLConnection);
    // The column is one of the two fixed names of the callers.
    const QVariant v = c.Escalar(QStringLiteral("select %1 from PEC_PARAMETRO where EMPRESA = ? and REVENDA = ?")
                                     .arg(QString::fromLatin1(coluna)),
                                 {Aplicacao->Empresa(), Aplicacao->Revenda()});
    return Txt(v);
  } catch (const std::exception&) {
    // Failure is folded into the empty result, so callers cannot tell a failed query from a
    // missing row or a blank column.
    return QString();
  }
}
}  // namespace

// Runs a query on each call, with no cache, so a changed parameter or a switch of the session's
// company is seen at once.
QString TdmPeca::BuscaTipoTransacao() { return ParametroPecas("TIPO_TRANSACAO"); }
QString TdmPeca::BuscaTipoTransacaoSimulacao() { return ParametroPecas("TIPO_TRANSACAO_SIMULACAO"); }

// The text is held by the server object, not here, so both accessors need the FServidor that the
// constructor creates.
QString TdmPeca::sPbMensagemTran() const { return FServidor->getsPbMensagemTran(); }
void TdmPeca::setsPbMensagemTran(const QString& v) { FServidor->setsPbMensagemTran(v); }

// Works on the connection given by the caller and does not fall back to dmConexao. The processing
// date crosses to the server as text made by DateTimeToStr.
int TdmPeca::Transaciona_Nota_Fiscal(TSQLConnection* conexao, int Empresa, int Revenda, double NotaFiscal,
                                     const QString& SerieNotaFiscal, const QString& Transacao, int Contador,
                                     const QString& BancoDados, const QString& Operacao, TDateTime Dta_Processamento,
                                     const QString& TipoPeca, bool AProcessaEstoqueTerceiros) {
  return FServidor->Transaciona_Nota_Fiscal(conexao, Empresa, Revenda, NotaFiscal, SerieNotaFiscal, Transacao, Contador,
                                            BancoDados, Operacao, DateTimeToStr(Dta_Processamento), TipoPeca,
                                            AProcessaEstoqueTerceiros);
}

// Here the invoice number and the counter are strings, while Transaciona_Nota_Fiscal takes them as
// numbers; keep the two signatures apart when changing a caller.
bool TdmPeca::TransacionaNotaSimplesFatura(TSQLConnection* conexao, int Empresa, int Revenda, const QString& NotaFiscal,
                                           const QString& SerieNotaFiscal, const QString& Transacao,
                                           const QString& Contador, const QString& BancoDados,
                                           TDateTime Dta_Processamento, const QString& EntradaSaida,
                                           const QString& PSinal) {
  return FServidor->TransacionaNotaSimplesFatura(conexao, Empresa, Revenda, NotaFiscal, SerieNotaFiscal, Transacao,
                                                 Contador, BancoDados, DateTimeToStr(Dta_Processamento), EntradaSaida,
                                                 PSinal);
}

// Short overload for one stock item and one reference date; the longer one below goes to a
// different server method, AcertaEstoqueCompleto.
void TdmPeca::AcertaEstoque(int pEmpresa, int pRevenda, int pItemEstoque, TDateTime pDataReferecia,
                            bool pAtualizaEstPertenceTerceiros) {
  FServidor->AcertaEstoque(pEmpresa, pRevenda, pItemEstoque, DateTimeToStr(pDataReferecia),
                           pAtualizaEstPertenceTerceiros);
}

// Covers a date range, with both ends converted to text. pLog is a reference handed straight on,
// so the caller's variant is the one the server sees.
bool TdmPeca::AcertaEstoque(int pEmpresa, int pRevenda, TDateTime pDataInicial, TDateTime pDataFinal,
                            bool pMostraNegativo, bool pComprometido, bool pAtualizaSaldos, bool pAtualizaDemandas,
                            const QString& pTransacoesDesconsiderar, bool pCombinadoComPisCofins, bool pVendaFutura,
                            bool pEntregaFutura, bool pArmazem, TDBXCallback* /*cbPfMensagem*/, int pItemEstoque,
                            bool pTodoEstoque, QVariant& pLog, int pSessao, bool pAtualizaEstPertenceTerceiros) {
  return FServidor->AcertaEstoqueCompleto(pEmpresa, pRevenda, DateTimeToStr(pDataInicial), DateTimeToStr(pDataFinal),
                                          pMostraNegativo, pComprometido, pAtualizaSaldos, pAtualizaDemandas,
                                          pTransacoesDesconsiderar, pCombinadoComPisCofins, pVendaFutura,
                                          pEntregaFutura, pArmazem, pItemEstoque, pTodoEstoque, pLog, pSessao,
                                          pAtualizaEstPertenceTerceiros);
}

bool TdmPeca::AtualizaItemPendente(int iPfEmpresa, int iPfRevenda, int iPfCodigoItem, const QString& sPfPedido,
                                   double dPfQuantidade, bool bPfComprometeItemPendente) {
  return FServidor->AtualizaItemPendente(iPfEmpresa, iPfRevenda, iPfCodigoItem, sPfPedido, dPfQuantidade,
                                         bPfComprometeItemPendente);
}

void TdmPeca::AtualizaPedidoVolvo(int iPvCodItem, const QString& sPvPedido, double dPfQuantidade) {
  FServidor->AtualizaPedidoVolvo(iPvCodItem, sPvPedido, dPfQuantidade);
}

bool TdmPeca::UtilizaPoliticaAbc(int pEmpresa, int pRevenda) {
  return FServidor->UtilizaPoliticaAbc(pEmpresa, pRevenda);
}
bool TdmPeca::UtilizaPoliticaOrigem(int pEmpresa, int pRevenda) {
  return FServidor->UtilizaPoliticaOrigem(pEmpresa, pRevenda);
}
// The answer comes in two parts: the bool returned and pPercent, which this wrapper neither
// initialises nor resets.
bool TdmPeca::UtilizaPoliticaOrigemPercentual(int pEmpresa, int pRevenda, const QString& pOrigemPeca,
                                              double& pPercent) {
  return FServidor->UtilizaPoliticaOrigemPercentual(pEmpresa, pRevenda, pOrigemPeca, pPercent);
}

// VRenta through bValorVendaNR and SNovoCalcRent are non-const references, so results can come
// back through them besides the int. Several neighbours share the type double, so swapping two
// arguments would still compile; keep the order equal to the server's.
int TdmPeca::CalculaRentabilidadeReal(int CodItem, int CodDepto, int CodCliente, int NroContato, double PVenda,
                                      const QString& UF_Cliente, const QString& TTransacao, const QString& sOrigem,
                                      double dVal_IPI, double& VRenta, double& TPrecoC, double& TValorD,
                                      double& VValorImpostosNC, double& bValorVendaNR, QString& SNovoCalcRent,
                                      int pEmpresa, int pRevenda, int PIndicadorPresenca, double ValIcmsST,
                                      double dVal_Frete, double dRentDesejada) {
  return FServidor->CalculaRentabilidadeReal(CodItem, CodDepto, CodCliente, NroContato, PVenda, UF_Cliente, TTransacao,
                                             sOrigem, dVal_IPI, VRenta, TPrecoC, TValorD, VValorImpostosNC,
                                             bValorVendaNR, SNovoCalcRent, pEmpresa, pRevenda, PIndicadorPresenca,
                                             ValIcmsST, dVal_Frete, dRentDesejada);
}

int TdmPeca::CalculaRentabilidades(int CodItem, int CodDepto, double PVenda, const QString& UF_Cliente, double& VRenta,
                                   double& TPrecoC, double& TValorD, int pEmpresa, int pRevenda, int PIndicadorPresenca,
                                   double dRentDesejada) {
  return FServidor->CalculaRentabilidades(CodItem, CodDepto, PVenda, UF_Cliente, VRenta, TPrecoC, TValorD, pEmpresa,
                                          pRevenda, PIndicadorPresenca, dRentDesejada);
}

int TdmPeca::CalculaRentabilidadeGeral(int CodItem, int CodDepto, double PVenda, const QString& UF_Cliente,
                                       double& VRenta, double& TPrecoC, double& TValorD) {
  return FServidor->CalculaRentabilidadeGeral(CodItem, CodDepto, PVenda, UF_Cliente, VRenta, TPrecoC, TValorD);
}

// The packet is passed by non-const reference, so the server works on the caller's own object and
// there is no separate result.
void TdmPeca::CalculaRentabilidadeGeralDataset(int CodDepto, const QString& UF_Cliente, TDataPacket& pCds) {
  FServidor->CalculaRentabilidadeGeralDataset(CodDepto, UF_Cliente, pCds);
}

double TdmPeca::CalculaCustoRentabilidades(int CodItem, int CodDepto, const QString& AnoMes, int Empresa, int Revenda) {
  return FServidor->CalculaCustoRentabilidades(CodItem, CodDepto, AnoMes, Empresa, Revenda);
}

void TdmPeca::LimpaVarRentabilidade() { FServidor->LimpaVarRentabilidade(); }

void TdmPeca::BuscaAliquotaISS(int PCodTributacao, double& PAliquota_iss, double& PBase_ICMS, int& POperacao_fiscal,
                               QString& PIsento_Outro) {
  FServidor->BuscaAliquotaISS(PCodTributacao, PAliquota_iss, PBase_ICMS, POperacao_fiscal, PIsento_Outro);
}

bool TdmPeca::Cancela_Atendimento_Balcao(TSQLConnection* conexao, int Empresa, int Revenda, int Contato) {
  return FServidor->Cancela_Atendimento_Balcao(conexao, Empresa, Revenda, Contato);
}

bool TdmPeca::Cancela_Auto_Giro(TSQLConnection* conexao, int Empresa, int Revenda, int Contato,
                                const QString& TipoTransacao, const QString& Origem, const QString& DataOperacao,
                                const QString& Marca) {
  return FServidor->Cancela_Auto_Giro(conexao, Empresa, Revenda, Contato, TipoTransacao, Origem, DataOperacao, Marca);
}

void TdmPeca::GuardaItensBalcao(int Empresa, int Revenda, int Contato) {
  FServidor->GuardaItensBalcao(Empresa, Revenda, Contato);
}

void TdmPeca::LiberaItensConferencia(int Empresa, int Revenda, const QString& Conteudo, const QString& NumeroCaixa) {
  FServidor->LiberaItensConferencia(Empresa, Revenda, Conteudo, NumeroCaixa);
}

bool TdmPeca::ImportaPedidoLayout1(int iPfEmpresa, int iPfRevenda, const QString& sPfPedido,
                                   TDataPacket& oPfArquivo) {
  return FServidor->ImportaPedidoLayout1(iPfEmpresa, iPfRevenda, sPfPedido, oPfArquivo);
}

void TdmPeca::GravaMovPecasNissan(int pEmpresa, int pRevenda, int pNumeroNota, const QString& pSerie,
                                  const QString& pTransacao, int pContador) {
  FServidor->GravaMovPecasNissan(pEmpresa, pRevenda, pNumeroNota, pSerie, pTransacao, pContador);
}

// The server receives a local packet object rather than the caller's reference; it stays alive
// until the call returns.
QString TdmPeca::AtualizaNCM(const TDataPacket& pcdsNCM, const QString& pCodSegNCMOrig) {
  const TDataPacket copia = pcdsNCM;
  return FServidor->AtualizaNCM(copia, pCodSegNCMOrig);
}

bool TdmPeca::DuplicaPromocao(int iPfEmpresa, int iPfRevenda, int iPfPromocao, const QString& sPfSelecionados) {
  return FServidor->DuplicaPromocao(iPfEmpresa, iPfRevenda, iPfPromocao, sPfSelecionados);
}

QString TdmPeca::EncerraMes(const QString& sPEmpRev, TDBXCallback* cbPfMensagem) {
  return FServidor->EncerraMes(sPEmpRev, cbPfMensagem);
}

// Forwards the caller's callback as it is and only converts the date; ExecutaClassificacaoCliente
// takes no callback and supplies CallbackRelatorioErro() itself.
void TdmPeca::ExecutaClassificacao(TDBXCallback* cbPfMensagem, const QString& pEmpresa_revenda,
                                   bool pSomenteOrdemCompra, bool pAtualizarRetroativo, TDateTime pDataRetorativa,
                                   int pCodigoItem, const QString& pModelo) {
  FServidor->ExecutaClassificacao(cbPfMensagem, pEmpresa_revenda, pSomenteOrdemCompra, pAtualizarRetroativo,
                                  DateTimeToStr(pDataRetorativa), pCodigoItem, pModelo);
}

void TdmPeca::ExecutaClassificacaoCliente(bool pMostrarMensagem) {
  FServidor->ExecutaClassificacaoCliente(CallbackRelatorioErro(), pMostrarMensagem);
}

// Sends a posted record on to the database, then clears the stored settings of its integration
// when the dataset has an ID_INTEGRACAO field.
void TdmPeca::cdsPadraoAfterPost(TDataSet& DataSet) {
  // The cast is unchecked, so this handler may be attached only to client datasets, as
  // CriaComponentes does.
  auto& cds = static_cast<TClientDataSet&>(DataSet);
  // With -1 there is no error limit, so the remaining changes are still tried after a failure, and
  // the return value is the number of errors. If two records are rejected, 2 > 0 puts the current
  // record back in edit mode and the integration update is skipped; 0 lets it proceed.
  if (cds.ApplyUpdates(-1) > 0) {
    cds.Edit();
    return;
  }
  // FindField gives null for an absent field where FieldByName raises, so datasets without this
  // column simply end here.
  TField* integracao = cds.FindField(QStringLiteral("ID_INTEGRACAO"));
  if (!integracao || !dmConexao) return;
  try {
    TComandosNota c(dmConexao->SQLConnection);
    // Runs as a separate statement after the updates were applied, keyed by the company, branch
    // and integration of the current record.
    c.Executa(QStringLiteral("update PEC_INTEGRACOES set CONFIGURACOES = null where EMPRESA = ? and REVENDA = ? and "
                             "ID_INTEGRACAO = ?"),
              {cds.FieldByName(QStringLiteral("EMPRESA"))->Value(), cds.FieldByName(QStringLiteral("REVENDA"))->Value(),
               integracao->Value()});
  } catch (const std::exception& e) {
    // Reported but not rethrown: the record has already been applied, so an error here does not
    // undo the post.
    if (Aplicacao) Aplicacao->ExibeMensagemDlgAplicacao(QString::fromUtf8(e.what()), mtError, MsgButtons({mbOK}));
  }
}

// Delete and cancel are handed over whole to the shared routines; the integration step belongs to
// posting alone.
void TdmPeca::cdsPadraoAfterDelete(TDataSet& DataSet) { PadraoAfterDelete(DataSet); }

void TdmPeca::cdsPadraoAfterCancel(TDataSet& DataSet) { PadraoAfterCancel(DataSet); }
