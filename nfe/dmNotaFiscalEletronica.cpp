// The NF-e client module: frame, the web-service registers with their audit, the state
// properties and the forwards to the server module.
#include "nfe/dmNotaFiscalEletronica.h"

#include "core/Aplicacao.h"
#include "core/ClientBinding.h"
#include "core/ReconcileError.h"
#include "general/dmGeralCallback.h"
#include "general/functions/dmFuncoesGerais.h"
#include "nfe/dmNotaFiscalEletronicaServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/rtl/SysUtils.h"
#include "util/MessageCallback.h"

// Construction builds and wires the datasets, then creates the server module and binds the
// datasets to it, and that order matters because the binding loop walks the components already
// made. From then on a user's post or delete on a wired dataset fires handlers that send the
// change to its provider at once, so edits are not gathered for a later save. The two web-service
// registers also log who-changed-what rows around those steps. State properties and operations
// keep nothing here: each goes straight through FServidor, which must therefore exist before any
// of them is called.
TdmNotaFiscalEletronica* dmNotaFiscalEletronica = nullptr;

TdmNotaFiscalEletronica::TdmNotaFiscalEletronica(TComponent* AOwner) : TComponent(AOwner) {
  SetName(QStringLiteral("dmNotaFiscalEletronica"));
  // Only the first instance claims the global pointer; a further instance works on its own and
  // leaves it alone.
  if (!dmNotaFiscalEletronica) dmNotaFiscalEletronica = this;
  CriaComponentes();
  try {
    DataModuleCreate(this);
  } catch (...) {
    // C++ does not run the destructor of an object whose constructor threw, so the global is
    // cleared here; otherwise it would keep pointing at freed memory.
    if (dmNotaFiscalEletronica == this) dmNotaFiscalEletronica = nullptr;
    throw;
  }
}

TdmNotaFiscalEletronica::~TdmNotaFiscalEletronica() {
  // The test keeps the destruction of a second instance from clearing a pointer that still refers
  // to the first.
  if (dmNotaFiscalEletronica == this) dmNotaFiscalEletronica = nullptr;
}

void TdmNotaFiscalEletronica::CriaComponentes() {
  // Each dataset is owned by the module, so no delete is needed, and its name matters: Cds() looks
  // it up by that name.
  auto cds = [this](const char* nome) {
    auto* c = new TClientDataSet(this);
    c->SetName(QLatin1String(nome));
    return c;
  };
  cdsWebServices = cds("cdsWebServices");
  cdsConWebService = cds("cdsConWebService");
  cdsServidorNFe = cds("cdsServidorNFe");
  cdsWebServicesServidor = cds("cdsWebServicesServidor");
  cdsRequisicoes = cds("cdsRequisicoes");
  cdsNFEletronicaCapa = cds("cdsNFEletronicaCapa");
  cdsNFEletronicaItem = cds("cdsNFEletronicaItem");
  cdsNFeHist = cds("cdsNFeHist");
  cdsAutorizaDownloadXml = cds("cdsAutorizaDownloadXml");
  cdsStatusServidor = cds("cdsStatusServidor");
  cdsNfePendente = cds("cdsNfePendente");
  cdsAux = cds("cdsAux");
  cdsAuxNFE = cds("cdsAuxNFE");
  cdsAux1NFE = cds("cdsAux1NFE");

  auto reconcilia = [](TClientDataSet& ds, EReconcileError& e, TUpdateKind k, TReconcileAction& a) {
    a = TrataErroReconciliacao(ds, k, e);
  };
  // The web-service registers.
  for (TClientDataSet* c : {cdsWebServices, cdsConWebService}) {
    // The flag is captured by value because the handlers run long after this loop has ended. It
    // picks the handlers of the register being wired, while insert, post and cancel handling is
    // shared by both.
    const bool con = c == cdsConWebService;
    c->AfterInsert = [this](TDataSet& ds) { cdsWebServicesAfterInsert(ds); };
    c->BeforePost = [this, con](TDataSet& ds) {
      if (con)
        cdsConWebServiceBeforePost(ds);
      else
        cdsWebServicesBeforePost(ds);
    };
    c->AfterPost = [this](TDataSet& ds) { cdsPadraoAfterPost(ds); };
    c->AfterCancel = [this](TDataSet& ds) { cdsPadraoAfterCancel(ds); };
    c->BeforeDelete = [this, con](TDataSet& ds) {
      if (con)
        cdsConWebServiceBeforeDelete(ds);
      else
        cdsWebServicesBeforeDelete(ds);
    };
    c->AfterDelete = [this, con](TDataSet& ds) {
      if (con)
        cdsConWebServiceAfterDelete(ds);
      else
        cdsWebServicesAfterDelete(ds);
    };
    c->OnReconcileError = reconcilia;
  }
  for (TClientDataSet* c :
       {cdsServidorNFe, cdsWebServicesServidor, cdsRequisicoes, cdsNFEletronicaCapa, cdsNFEletronicaItem, cdsNFeHist,
        cdsAutorizaDownloadXml, cdsStatusServidor, cdsNfePendente}) {
    c->AfterPost = [this](TDataSet& ds) { cdsPadraoAfterPost(ds); };
    c->AfterCancel = [this](TDataSet& ds) { cdsPadraoAfterCancel(ds); };
    c->AfterDelete = [this](TDataSet& ds) { cdsPadraoAfterDelete(ds); };
    // cdsStatusServidor is the one dataset of this group left without a reconcile handler; the
    // others let TrataErroReconciliacao choose the action for a rejected row.
    if (c != cdsStatusServidor) c->OnReconcileError = reconcilia;
  }
  cdsNfePendente->AfterOpen = [this](TDataSet& ds) { cdsNfePendenteAfterOpen(ds); };
  // cdsAux gets the reconcile handler only, so a post or delete on it is not applied by this
  // module; code that changes it has to call ApplyUpdates itself.
  cdsAux->OnReconcileError = reconcilia;
}

void TdmNotaFiscalEletronica::DataModuleCreate(TComponent* /*Sender*/) {
  FServidor = new TdmNotaFiscalEletronicaServer(this);
  if (!dmNotaFiscalEletronicaServer) dmNotaFiscalEletronicaServer = FServidor;
  for (int i = 0; i < ComponentCount(); ++i) {
    // The module's components are not all client datasets, so the cast picks out those that can be
    // bound and skips the rest.
    auto* c = dynamic_cast<TClientDataSet*>(Components(i));
    if (!c) continue;
    c->SetRemoteServer(nullptr);
    // A dataset without a provider of its name on the server (the NF-e header and item
    // datasets) stays unbound.
    BindClientDataSet(*c, *FServidor, true);
    // An existing BeforeOpen handler is kept. A dataset that gets its own handler later loses the
    // rebinding on open unless that handler does it.
    if (!c->BeforeOpen) c->BeforeOpen = [this](TDataSet& ds) { VinculaProviderBeforeOpen(ds); };
  }
}

void TdmNotaFiscalEletronica::VinculaProviderBeforeOpen(TDataSet& DataSet) {
  if (auto* c = dynamic_cast<TClientDataSet*>(&DataSet)) {
    // The provider is dropped and looked up again at each open, so a dataset whose provider was
    // changed in between returns to the server's one.
    c->SetProvider(nullptr);
    BindClientDataSet(*c, *FServidor, true);
  }
}

TClientDataSet* TdmNotaFiscalEletronica::Cds(const QString& Nome) const {
  return FindComponentAs<TClientDataSet>(Nome);
}

// ---- Registers ----

void TdmNotaFiscalEletronica::cdsWebServicesAfterInsert(TDataSet& DataSet) {
  // Defaults are set right after the insert, while the row is still being edited, so the user can
  // change them before posting. A field missing from the dataset is skipped.
  if (TField* f = DataSet.FindField(QStringLiteral("ATIVO"))) f->SetAsString(QStringLiteral("N"));
  if (TField* f = DataSet.FindField(QStringLiteral("OPERACAO"))) f->SetAsString(QStringLiteral("S"));
}

void TdmNotaFiscalEletronica::AuditaWebService(TDataSet& DataSet, const QString& Tipo) {
  // Without the general functions module nothing is logged, yet the post or delete itself still
  // goes on.
  if (!dmFuncoesGerais) return;
  TField* uf = DataSet.FindField(QStringLiteral("WS_UF"));
  dmFuncoesGerais->GravaLogAlteracao(DataSet, QStringLiteral("GER_NFE_WEBSERVICE"), uf ? uf->AsString() : QString(),
                                     Tipo, -1, -1);
}

// The dataset state tells a change from a new row, and it must be read before the post, since
// afterwards the dataset is back in browse state. Editing the row with WS_UF "SP" logs key "SP"
// with type "A"; inserting it logs type "I".
void TdmNotaFiscalEletronica::cdsWebServicesBeforePost(TDataSet& DataSet) {
  if (DataSet.State() == dsEdit)
    AuditaWebService(DataSet, QStringLiteral("A"));
  else if (DataSet.State() == dsInsert)
    AuditaWebService(DataSet, QStringLiteral("I"));
}

void TdmNotaFiscalEletronica::cdsConWebServiceBeforePost(TDataSet& DataSet) { cdsWebServicesBeforePost(DataSet); }

// Once the delete is done the row can no longer be read from the register, so the whole dataset is
// copied beforehand and the copy is placed on the same WS_UF. Deleting "SP" leaves cdsLcDelete on
// "SP", and AplicaExclusao logs from there with type "E".
void TdmNotaFiscalEletronica::CopiaParaExclusao(TDataSet& DataSet) {
  auto* origem = dynamic_cast<TClientDataSet*>(&DataSet);
  if (!origem) return;
  // Owned by the module (one snapshot per delete, freed with it).
  cdsLcDelete = new TClientDataSet(this);
  cdsLcDelete->SetData(origem->Data());
  cdsLcDelete->Open();
  TField* uf = origem->FindField(QStringLiteral("WS_UF"));
  if (uf) cdsLcDelete->Locate(QStringLiteral("WS_UF"), uf->Value());
}

void TdmNotaFiscalEletronica::AplicaExclusao(TDataSet& DataSet) {
  auto* c = dynamic_cast<TClientDataSet*>(&DataSet);
  if (!c) return;
  // ApplyUpdates returns the number of errors, and -1 sets no limit on them. The deletion is
  // logged only at 0, so a rejected delete leaves no audit row.
  if (c->ApplyUpdates(-1) == 0) {
    if (cdsLcDelete) AuditaWebService(*cdsLcDelete, QStringLiteral("E"));
  } else {
    // Cancelling the pending changes brings the rejected row back into the register, in step with
    // the database.
    c->CancelUpdates();
  }
}

void TdmNotaFiscalEletronica::cdsWebServicesBeforeDelete(TDataSet& DataSet) { CopiaParaExclusao(DataSet); }
void TdmNotaFiscalEletronica::cdsWebServicesAfterDelete(TDataSet& DataSet) { AplicaExclusao(DataSet); }
void TdmNotaFiscalEletronica::cdsConWebServiceBeforeDelete(TDataSet& DataSet) { CopiaParaExclusao(DataSet); }
void TdmNotaFiscalEletronica::cdsConWebServiceAfterDelete(TDataSet& DataSet) { AplicaExclusao(DataSet); }

void TdmNotaFiscalEletronica::cdsPadraoAfterPost(TDataSet& DataSet) {
  auto* c = dynamic_cast<TClientDataSet*>(&DataSet);
  // With 0 errors the dataset stays in browse state; with 1 or more it reopens the row for
  // editing, so the user can correct the values and post again.
  if (c && c->ApplyUpdates(-1) > 0) c->Edit();
}

void TdmNotaFiscalEletronica::cdsPadraoAfterCancel(TDataSet& DataSet) {
  auto* c = dynamic_cast<TClientDataSet*>(&DataSet);
  // A row that was posted locally but rejected by the server remains in the change log, and
  // cancelling its edit does not remove it. Dropping the log here keeps it from being sent with
  // the next post.
  if (c && c->ChangeCount() > 0) c->CancelUpdates();
}

void TdmNotaFiscalEletronica::cdsPadraoAfterDelete(TDataSet& DataSet) {
  auto* c = dynamic_cast<TClientDataSet*>(&DataSet);
  // Same recovery as for the registers, without an audit: a refused delete puts the row back.
  if (c && c->ApplyUpdates(-1) > 0) c->CancelUpdates();
}

// The format is set on open, when the fields are there to be found. It shows 1234.5 with a
// thousands separator and two decimals, and 0 as zero with two decimals.
void TdmNotaFiscalEletronica::cdsNfePendenteAfterOpen(TDataSet& DataSet) {
  if (TField* f = DataSet.FindField(QStringLiteral("TOT_NOTA_FISCAL")))
    f->SetDisplayFormat(QStringLiteral("###,###,##0.00"));
}

// ---- State properties ----

#define NFE_PROPRIEDADE(Tipo, Nome)                                             \
  Tipo TdmNotaFiscalEletronica::Nome() const { return FServidor->get##Nome(); } \
  void TdmNotaFiscalEletronica::Set##Nome(Tipo v) { FServidor->set##Nome(v); }
// Text has its own macro because its setter takes a const reference instead of a value.
#define NFE_PROPRIEDADE_TEXTO(Nome)                                                \
  QString TdmNotaFiscalEletronica::Nome() const { return FServidor->get##Nome(); } \
  void TdmNotaFiscalEletronica::Set##Nome(const QString& v) { FServidor->set##Nome(v); }

// The name is pasted into both sides: bPbNotaCupom yields bPbNotaCupom() calling getbPbNotaCupom()
// and SetbPbNotaCupom() calling setbPbNotaCupom(). A new property needs its line here, the
// declarations in the class and a matching pair on the server, or the build fails.
NFE_PROPRIEDADE(bool, bPbTransmitidoSEFAZ)
NFE_PROPRIEDADE(bool, bPbFormularioEhNFe)
NFE_PROPRIEDADE(bool, bPbImprimeVlrLiquidoFCX)
NFE_PROPRIEDADE(bool, bPbGeraNFSeAposCupom)
NFE_PROPRIEDADE(bool, bPbNotaCupom)
NFE_PROPRIEDADE(int, iPbNumeroNotaCupom)
NFE_PROPRIEDADE(int, iPbCodCFONFCupom)
NFE_PROPRIEDADE_TEXTO(sPbSerieNFe)
NFE_PROPRIEDADE_TEXTO(sPbSerieNFeContingencia)
NFE_PROPRIEDADE_TEXTO(sPbFormaEmissao)
NFE_PROPRIEDADE_TEXTO(sPbSituacaoNFe)
NFE_PROPRIEDADE_TEXTO(sPbSerieNotaCupom)
NFE_PROPRIEDADE_TEXTO(sPbOSSelecIVECO)

#undef NFE_PROPRIEDADE
#undef NFE_PROPRIEDADE_TEXTO

// ---- Forwards ----

void TdmNotaFiscalEletronica::AtribuiConexao(TSQLConnection* SQLConnection) {
  FServidor->AtribuiConexao(SQLConnection);
}

int TdmNotaFiscalEletronica::BuscaFormularioNotas(int PEmpresa, int PRevenda, const QString& PSaidaEntrada,
                                                  const QString& POrigem) {
  return FServidor->BuscaFormularioNotas(PEmpresa, PRevenda, PSaidaEntrada, POrigem, CallbackMensagem());
}

bool TdmNotaFiscalEletronica::ConexaoInternet(const QString& tipoComunicacao, const QString& webNfeQuarn,
                                              QString& Erro) {
  return FServidor->ConexaoInternet(tipoComunicacao, webNfeQuarn, Erro);
}

bool TdmNotaFiscalEletronica::RetornaNomeEmailCliente(int PCliente, QString& PNomeCliente, QString& PEmails,
                                                      QString& PPrimeiroEmail) {
  return FServidor->RetornaNomeEmailCliente(PCliente, PNomeCliente, PEmails, PPrimeiroEmail);
}

bool TdmNotaFiscalEletronica::CancelaNFSe(QString& PDescrStatusNFE, QString& PStatusNFE, const QString& pSerieNF,
                                          const QString& pTipoTransacao, int pNumeroNF, int pContador) {
  return FServidor->CancelaNFSe(PDescrStatusNFE, PStatusNFE, pSerieNF, pTipoTransacao, pNumeroNF, pContador);
}

void TdmNotaFiscalEletronica::GravaLogNfe(int pEmpresa, int pRevenda, int pNroNota, int pContador, int pUsuario,
                                          const QString& pTipoTransacao, const QString& pSerie,
                                          const QString& pChaveNfe, const QByteArray& pObservacao) {
  // Bytes that are not valid UTF-8 become replacement characters in the logged text.
  FServidor->GravaLogNfe(pEmpresa, pRevenda, pNroNota, pContador, pUsuario, pTipoTransacao, pSerie, pChaveNfe,
                         QString::fromUtf8(pObservacao));
}

void TdmNotaFiscalEletronica::GravaLogAcesso(int Empresa, int Revenda, double Requisicao, int Evento,
                                             const QString& Tipo, const QString& ChaveAcesso, TDateTime Data,
                                             int Status, const QString& Motivo) {
  // The server takes the date as text, so it is converted here.
  FServidor->GravaLogAcesso(Empresa, Revenda, Requisicao, Evento, Tipo, ChaveAcesso, DateTimeToStr(Data), Status,
                            Motivo);
}

void TdmNotaFiscalEletronica::VerificaStatusServico(
    const QString& PWsNfeStatusServico, int PNfeAmbiente, int PNfeCodigoUf, const QString& PWsIntegracaoNfe,
    const QString& PCNPJ, const QString& PNfeCertificado, const QString& PPathCertificado,
    const QString& PPasswordCertificado, const QString& PNfeTipoUtilizacao, QString& vStatus, QString& vMotivo) {
  // The layout version comes from the application object, not from the caller, and is empty when
  // that object does not exist.
  FServidor->VerificaStatusServico(Aplicacao ? Aplicacao->VersaoNfeOrigem() : QString(), PWsNfeStatusServico,
                                   PNfeAmbiente, PNfeCodigoUf, PWsIntegracaoNfe, PCNPJ, PNfeCertificado,
                                   PPathCertificado, PPasswordCertificado, PNfeTipoUtilizacao, vStatus, vMotivo);
}

bool TdmNotaFiscalEletronica::GeraNFeletronica(
    int PEmpresa, int PRevenda, int PRequisicao, int PNroNota, int PContato, const QString& PTipoTransacao,
    const QString& PSerie, const QString& PEntraSaida, const QString& POrigem, const QString& PTipoEmissao,
    const QString& PMarca, const QString& PTipoMarca, const QString& PBancoDados, TDateTime PDataHora,
    int PTempo_Espera_NFe, QString& PStatusNFE, QString& PDescrStatusNFE, QString& PSituacaoNFE, int PFormulario,
    bool PValorLiquido, bool PImpTitulosVlrProporcional, const QString& PTipoPeca, const QString& PCodigoMD5,
    bool PUsaQuarnTef, const QString& Pretransmissao, const QString& PCnpjEmpresaDesenvolvedora,
    const QString& PResponsavelEmpresaDesenvolvedora, const QString& PEmailEmpresaDesenvolvedora,
    const QString& PTelefoneEmpresaDesenvolvedora) {
  // Arguments are passed by position, and many neighbours share the type QString, so two swapped
  // ones would still compile; keep this order equal to the server's. Only PDataHora is converted,
  // and the three status texts are passed by reference for the server to fill.
  return FServidor->GeraNFeletronica(
      PEmpresa, PRevenda, PRequisicao, PNroNota, PContato, PTipoTransacao, PSerie, PEntraSaida, POrigem, PTipoEmissao,
      PMarca, PTipoMarca, PBancoDados, DateTimeToStr(PDataHora), PTempo_Espera_NFe, PStatusNFE, PDescrStatusNFE,
      PSituacaoNFE, PFormulario, PValorLiquido, PImpTitulosVlrProporcional, PTipoPeca, PCodigoMD5, PUsaQuarnTef,
      Pretransmissao, PCnpjEmpresaDesenvolvedora, PResponsavelEmpresaDesenvolvedora, PEmailEmpresaDesenvolvedora,
      PTelefoneEmpresaDesenvolvedora);
}
