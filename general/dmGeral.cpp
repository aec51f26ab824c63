/*
 * Builds the client data module: it creates the datasets listed in two tables, wires their events
 * and binds them to a server module it also creates. The constructor runs CriaComponentes,
 * CriaDataSetsPermissao and DataModuleCreate in that order, because SetaConexao walks the
 * components made before it. Afterwards the standard handlers bind a dataset again when it opens
 * and pass its posts, cancels, deletes and refused rows to shared routines. The global dmGeral
 * names the module, and a database version the server does not accept ends the construction with
 * an exception.
 */
#include "general/dmGeral.h"

#include <QLoggingCategory>
#include <QTimer>

#include "core/Aplicacao.h"
#include "core/ClientBinding.h"
#include "core/ReconcileError.h"
#include "core/SQLDataSetQuarn.h"
#include "core/dmConexao.h"
#include "general/dmGeralServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/Field.h"
#include "util/MensagemDlg.h"

Q_LOGGING_CATEGORY(lcGeral, "quarn.general.client")

TdmGeral* dmGeral = nullptr;

namespace {

using TMembroCds = TClientDataSet* TdmGeral::*;
using TMembroSds = TSQLDataSetQuarn* TdmGeral::*;

// Pairs a component name with the member that will point to the component, so one loop can create
// them all.
struct TDefCds {
  const char* Nome;
  TMembroCds Membro;
};

struct TDefSds {
  const char* Nome;
  TMembroSds Membro;
};

// Takes the name and the member from one word, so they cannot differ: CDS(cdsAux) gives {
// "cdsAux", &TdmGeral::cdsAux }. The table of sds datasets uses it too. A dataset added to the
// class needs an entry here, or CriaComponentes does not create it.
#define CDS(n) \
  { #n, &TdmGeral::n }

// In the module's component order: the registers and lookups, the command-text datasets, then
// the local caches.
const TDefCds kCds[] = {
    CDS(cdsEmpresa), CDS(cdsRevenda), CDS(cdsDBVersao), CDS(cdsDepartamento), CDS(cdsMarca), CDS(cdsEstado),
    CDS(cdsTipoVia), CDS(cdsUsuarioCon), CDS(cdsGrupo), CDS(cdsGrupoCon), CDS(cdsGrupoMenu), CDS(cdsRevendaCon),
    CDS(cdsCalendario), CDS(cdsGerente), CDS(cdsFuncao), CDS(cdsCodigoTributacao), CDS(cdsObservacaoPadrao),
    CDS(cdsImpressora), CDS(cdsMotivo), CDS(cdsMenu), CDS(cdsCategoriaCli), CDS(cdsLogSistema), CDS(cdsPermissaoMenu),
    CDS(cdsRomaneioUsuario), CDS(cdsFormularios), CDS(cdsItemGPDesconto), CDS(cdsAprovacao), CDS(cdsConRevenda),
    CDS(cdsAprovacoes), CDS(cdsConAprovacao), CDS(cdsFuncaoUsuario), CDS(cdsConsUsuario), CDS(cdsRevendaAtual),
    CDS(cdsItemEstoque), CDS(cdsCFOP), CDS(cdsItemRevenda), CDS(cdsPecasPedido), CDS(cdsContatosPen), CDS(cdsMensagem),
    CDS(cdsTolerancia), CDS(cdsConCaixa), CDS(cdsMntNumerador), CDS(cdsUsuarioConFunc), CDS(cdsLogErro),
    CDS(cdsUsuarioRevendaCon), CDS(cdsUsuarioMenuCon), CDS(cdsLogCadastro), CDS(cdsLogItem), CDS(cdsDefault),
    CDS(cdsConPortaria), CDS(cdsCadDepartamento), CDS(cdsConDepartamento), CDS(cdsPermissaoMenuRev), CDS(cdsDocumento),
    CDS(cdsConCampanha), CDS(cdsUsuarioMenu), CDS(cdsUsuario), CDS(cdsMntMenu), CDS(cdsAgenda), CDS(cdsConEstado),
    CDS(cdsUsuarioConUsuLog), CDS(cdsUsuarioConAlt), CDS(cdsServidorNFe), CDS(cdsUsuarioCon1), CDS(cdsMotivo1),
    CDS(cdsICMSSimplesNac), CDS(cdsMntAprovacao), CDS(cdsConPortariaVD), CDS(cdsConsFornecedor), CDS(cdslocacoes),
    CDS(cdsLogReserva), CDS(cdsConsultaOperacoes), CDS(cdsCodigoTributacaoSai), CDS(cdsCodigoTributacaoBonif),
    CDS(cdsCSTCBSIBS), CDS(cdsCSTIS),
    // command text
    CDS(cdsAux), CDS(cdsConsulta), CDS(cdsAuxMenu), CDS(cdsConsultaLigacao), CDS(cdsUsuarioV),
    CDS(cdsConsFuncaoUsuario), CDS(cdsRevendaEIS), CDS(cdsAuxiliar), CDS(cdsDigitroStatus), CDS(cdsBuscaCliente),
    CDS(cdsDigitroAux), CDS(cdsRealizaChamada), CDS(cdsContatosAbertos), CDS(cdsAcessoRapido), CDS(cdsAprovAuto),
    CDS(cdsPreparaCampos), CDS(cdsAuxLogErro), CDS(cdsUsuarioConfirmacaoEntrega),
    // local caches and the two datasets without a provider
    CDS(cdsPermissaoMenuA), CDS(cdsPermissaoMenuB), CDS(cdsPermissaoFuncao), CDS(cdsMarcaCumpas), CDS(cdsGrupoCumpas)};

const TDefSds kSds[] = {CDS(sdsAux),           CDS(sdsAgendaPesquisa), CDS(sdsVerAprovacoes),
                        CDS(sdsDataHora),      CDS(sdsPosVenda),       CDS(sdsConPrecoCusto),
                        CDS(sdsMensagemRec),   CDS(sdsPecaSolicitada), CDS(sdsAuxNum),
                        CDS(sdsEnviaMensagem), CDS(sdsFunAux),         CDS(sdsPosVenda2),
                        CDS(sdsAuxLigacao),    CDS(sdsLogMenu),        CDS(sdsGravaPecaPendente),
                        CDS(sdsAAux),          CDS(sdsBAux),           CDS(sdsAuxiliar),
                        CDS(sdsDigitroAux),    CDS(sdsConsulta),       CDS(sdsDisponivel)};

#undef CDS

// Datasets filled locally with data packets: no provider, no apply handlers.
bool EhCacheLocal(const QString& nome) {
  // Matched by component name, so renaming one of these members means changing the text here as
  // well.
  return nome == QLatin1String("cdsPermissaoMenuA") || nome == QLatin1String("cdsPermissaoMenuB") ||
         nome == QLatin1String("cdsPermissaoFuncao");
}

// The datasets whose reconcile handler explains a refused tax-code check constraint.
bool EhCodigoTributacao(const QString& nome) {
  return nome == QLatin1String("cdsCodigoTributacao") || nome == QLatin1String("cdsCodigoTributacaoSai") ||
         nome == QLatin1String("cdsCodigoTributacaoBonif") || nome == QLatin1String("cdsCSTCBSIBS") ||
         nome == QLatin1String("cdsCSTIS");
}

// Binds the dataset to the server provider its name gives ("cds"/"sds" -> "dsp").
void Vincula(TClientDataSet& cds, TComponent* servidor, bool ignoraCaixa) {
  // Without a server module there is nothing to bind to, and the dataset stays as it is.
  if (!servidor) return;
  BindClientDataSet(cds, *servidor, ignoraCaixa);
}

void LarguraUsuario(TDataSet& DataSet) {
  // FindField gives null when the query has no USUARIO column, and the width is then left alone.
  if (TField* f = DataSet.FindField(QStringLiteral("USUARIO"))) f->SetDisplayWidth(7);
}

}  // namespace

// ============================================================================================
// Creation and end
// ============================================================================================

TdmGeral::TdmGeral(TComponent* AOwner) : TComponent(AOwner) {
  SetName(QStringLiteral("dmGeral"));
  // Set before the components are created, so code reached during construction already finds the
  // module. A second module leaves the first one in place.
  if (!dmGeral) dmGeral = this;
  FTimerMensagemErro = std::make_unique<QTimer>();
  tmrMensagemErro = FTimerMensagemErro.get();
  tmrMensagemErro->setObjectName(QStringLiteral("tmrMensagemErro"));
  tmrMensagemErro->setInterval(1000);
  // The timer is also the context object, so the connection goes away with it and the lambda is
  // not called through a destroyed timer.
  QObject::connect(tmrMensagemErro, &QTimer::timeout, tmrMensagemErro, [this] { tmrMensagemErroTimer(); });
  try {
    CriaComponentes();
    CriaDataSetsPermissao();
    DataModuleCreate(this);
  } catch (...) {
    // The destructor does not run for an object whose construction failed.
    if (dmGeral == this) dmGeral = nullptr;
    throw;
  }
}

TdmGeral::~TdmGeral() {
  if (tmrMensagemErro) tmrMensagemErro->stop();
  // Cleared only by the module it points to, so destroying a second one does not take the first
  // away.
  if (dmGeral == this) dmGeral = nullptr;
}

// Creates the datasets with this module as owner, then sets their events from the general to the
// particular. Later assignments replace earlier ones, so the standard handlers must come first and
// LigaHandlersCadastros last.
void TdmGeral::CriaComponentes() {
  for (const TDefCds& d : kCds) {
    auto* cds = new TClientDataSet(this);
    cds->SetName(QString::fromLatin1(d.Nome));
    this->*(d.Membro) = cds;
  }
  for (const TDefSds& d : kSds) {
    auto* sds = new TSQLDataSetQuarn(this);
    sds->SetName(QString::fromLatin1(d.Nome));
    this->*(d.Membro) = sds;
  }

  // The standard handlers of the editable datasets.
  for (int i = 0; i < ComponentCount(); ++i) {
    // The sds datasets are client datasets as well, so the cast accepts them and they get the same
    // standard handlers. The local caches are skipped, which keeps their posts from reaching the
    // apply routines.
    auto* cds = dynamic_cast<TClientDataSet*>(Components(i));
    if (!cds || EhCacheLocal(cds->Name())) continue;
    cds->AfterPost = [this](TDataSet& ds) { cdsPadraoAfterPost(ds); };
    cds->AfterCancel = [this](TDataSet& ds) { cdsPadraoAfterCacel(ds); };
    cds->AfterDelete = [this](TDataSet& ds) { cdsPadraoAfterDelete(ds); };
    if (EhCodigoTributacao(cds->Name()))
      cds->OnReconcileError = [this](TClientDataSet& ds, EReconcileError& e, TUpdateKind k, TReconcileAction& a) {
        cdsCodigoTributacaoReconcileError(ds, e, k, a);
      };
    else
      cds->OnReconcileError = [this](TClientDataSet& ds, EReconcileError& e, TUpdateKind k, TReconcileAction& a) {
        cdsPadraoReconcileError(ds, e, k, a);
      };
  }
  cdsBuscaCliente->AfterOpen = [this](TDataSet& ds) { cdsBuscaClienteAfterOpen(ds); };
  cdsContatosAbertos->AfterOpen = [this](TDataSet& ds) { cdsContatosAbertosAfterOpen(ds); };
  cdsUsuarioCon->AfterOpen = [this](TDataSet& ds) { cdsUsuarioConAfterOpen(ds); };
  cdsUsuarioConfirmacaoEntrega->AfterOpen = [this](TDataSet& ds) { cdsUsuarioConfirmacaoEntregaAfterOpen(ds); };
  cdsUsuario->AfterOpen = [this](TDataSet& ds) { cdsUsuarioAfterOpen(ds); };
  cdsDigitroStatus->AfterOpen = [this](TDataSet& ds) { cdsDigitroStatusAfterOpen(ds); };
  // Replaces the standard AfterPost set in the loop above, so a post on this dataset does not go
  // through cdsPadraoAfterPost unless its own handler calls it.
  cdsRealizaChamada->AfterPost = [this](TDataSet& ds) { cdsRealizaChamadaAfterPost(ds); };

  // The registers' own handlers; cdsRevenda and cdsGrupoMenu open through handlers of their own
  // that re-bind by the exact prefix.
  LigaHandlersCadastros();
}

void TdmGeral::DataModuleCreate(TComponent* /*Sender*/) {
  // Can raise EVersaoBibliotecaIncompativel; the constructor then clears dmGeral and passes the
  // exception on.
  SetaConexao(Aplicacao);
  iPvUsuarioAnt = -1;
}

// Creates the server module, binds the datasets to it, asks it to accept the database version and
// resets the module's remembered values. The parameter is not used; the connection comes from
// dmConexao.
void TdmGeral::SetaConexao(TComponent* /*apl*/) {
  FServidor = new TdmGeralServer(this);
  dmGeralServer = FServidor;

  // The walk covers the owned components, whatever step created them; the cast passes over those
  // that are not client datasets.
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* cds = dynamic_cast<TClientDataSet*>(Components(i));
    if (!cds) continue;
    cds->SetRemoteServer(nullptr);
    // The derived type is tested because these datasets also need the SQL connection and the
    // client/server mode. Without dmConexao they get a null connection.
    if (auto* quarn = dynamic_cast<TSQLDataSetQuarn*>(cds)) {
      quarn->SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
      Vincula(*quarn, FServidor, true);
      quarn->SetTecnologia(tClientServer);
    } else {
      Vincula(*cds, FServidor, true);
    }
    // A BeforeOpen set earlier is kept, so a dataset with its own opening handler does not get the
    // standard one.
    if (!cds->BeforeOpen) cds->BeforeOpen = [this](TDataSet& ds) { cdsPadraoBeforeOpen(ds); };
  }

  QString versao;
  // The answer is kept and tested at the end, after the parameters and remembered values have been
  // set.
  const bool aceita = FServidor->CriadmServer(versao);

  iPvUsuarioMenu = -1;
  iPvUsuarioFuncao = -1;
  try {
    // A failure here is logged and does not stop the module from being created.
    cdsDefault->FetchParams();
  } catch (const Exception& e) {
    qCWarning(lcGeral).noquote() << "parameters of cdsDefault not read:" << e.Message();
  }
  // Looked up with FindParam first because the parameter may be absent, for instance when
  // FetchParams has just failed.
  if (cdsDefault->Params().FindParam(QStringLiteral("CONTADOR1")))
    cdsDefault->Params().ParamByName(QStringLiteral("CONTADOR1")).SetDataType(ftBCD);
  sPvNomeUnitAnt.clear();
  bPbNaoMostraTela = false;

  if (!aceita) {
    // versao is filled by CriadmServer; the database version is left blank in the message when
    // there is no Aplicacao.
    const QString msg = QStringLiteral("Versão da DLL ZbGeral01.dll ") + versao +
                        QStringLiteral(" incompatível com banco versão ") +
                        (Aplicacao ? Aplicacao->VersaoBD() : QString());
    ExibeMensagemDlg(msg, mtError, mbOKOnly);
    throw EVersaoBibliotecaIncompativel(msg);
  }
}

// ============================================================================================
// Standard dataset handlers
// ============================================================================================

void TdmGeral::cdsPadraoBeforeOpen(TDataSet& DataSet) {
  // Binds again at each open, through the same call SetaConexao makes, so a binding changed in
  // between is put back before data is requested.
  if (auto* cds = dynamic_cast<TClientDataSet*>(&DataSet)) Vincula(*cds, FServidor, true);
}

void TdmGeral::cdsPadraoAfterPost(TDataSet& DataSet) { PadraoAfterPost(DataSet); }

void TdmGeral::cdsPadraoAfterCacel(TDataSet& DataSet) { PadraoAfterCancel(DataSet); }

void TdmGeral::cdsPadraoAfterDelete(TDataSet& DataSet) { PadraoAfterDelete(DataSet); }

void TdmGeral::cdsPadraoReconcileError(TClientDataSet& DataSet, EReconcileError& E, TUpdateKind UpdateKind,
                                       TReconcileAction& /*Action*/) {
  // The dialog's answer is not the reconcile action: the row keeps the default one.
  TrataErroReconciliacao(DataSet, UpdateKind, E);
}

void TdmGeral::cdsCodigoTributacaoReconcileError(TClientDataSet& DataSet, EReconcileError& E, TUpdateKind UpdateKind,
                                                 TReconcileAction& Action) {
  // The database's text is searched without regard to case. A check-constraint refusal shows the
  // message naming the script to run and leaves Action as it came; other errors take the standard
  // path.
  if (E.Message().toUpper().contains(QLatin1String("CHECK"))) {
    ExibeMensagemDlg(QStringLiteral("Execute o scrip complementar da versão 2.07."), mtError, mbOKOnly);
    return;
  }
  cdsPadraoReconcileError(DataSet, E, UpdateKind, Action);
}

void TdmGeral::cdsBuscaClienteAfterOpen(TDataSet& DataSet) {
  // With the change log off, edits to these rows stay local: they add nothing to ChangeCount and
  // leave nothing to apply. It is set on each open, once the data is there.
  static_cast<TClientDataSet&>(DataSet).SetLogChanges(false);
}

void TdmGeral::cdsContatosAbertosAfterOpen(TDataSet& DataSet) {
  static_cast<TClientDataSet&>(DataSet).SetLogChanges(false);
}

void TdmGeral::cdsUsuarioConAfterOpen(TDataSet& DataSet) { LarguraUsuario(DataSet); }

void TdmGeral::cdsUsuarioConfirmacaoEntregaAfterOpen(TDataSet& DataSet) { LarguraUsuario(DataSet); }

void TdmGeral::cdsUsuarioAfterOpen(TDataSet& DataSet) { LarguraUsuario(DataSet); }

// Relies on FServidor, which SetaConexao sets during construction.
void TdmGeral::FinalizaGeral01() { FServidor->FinalizaGeral01(); }

// Hands the module to the application object, which answers with the result; without an
// application the result is 0.
int TdmGeral::ShowModalQuarn() { return Aplicacao ? Aplicacao->SolicitaFormularioWeb(*this) : 0; }
