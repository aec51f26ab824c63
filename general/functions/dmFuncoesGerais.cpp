/*
 * Sets up the client half of the general functions and answers a few small questions on top of it:
 * SQL date literals, the dealership's time-zone offset, the web menu and the user's group. The
 * constructor builds every dataset first, then calls DataModuleCreate, which hands over to
 * SetaConexao to create the server half, bind the datasets to it and check the database version.
 * That order matters because binding walks the components that exist at that moment. From then on
 * a dataset that had no BeforeOpen handler of its own is bound again at each opening, and the
 * standard post, cancel, delete and reconcile events go to the server class.
 */
#include "general/functions/dmFuncoesGerais.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QTimeZone>
#include <cmath>

#include "core/Aplicacao.h"
#include "controls/DataSource.h"
#include "core/ClientBinding.h"
#include "core/SQLDataSetQuarn.h"
#include "core/dmConexao.h"
#include "general/dmGeral.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "util/MensagemDlg.h"
#include "util/QelUtils.h"

Q_LOGGING_CATEGORY(lcFuncoesGerais, "quarn.general.functions")

TdmFuncoesGerais* dmFuncoesGerais = nullptr;

namespace {

// The owner and the name both matter: SetaConexao finds the dataset among the owner's components,
// and the server's provider is looked up by that name, so renaming one here breaks its binding.
TClientDataSet* NovoCds(TComponent* dono, const char* nome) {
  auto* cds = new TClientDataSet(dono);
  cds->SetName(QString::fromLatin1(nome));
  return cds;
}

// The SQL connection is not given here; SetaConexao assigns it once the server exists.
TSQLDataSetQuarn* NovoSds(TComponent* dono, const char* nome) {
  auto* sds = new TSQLDataSetQuarn(dono);
  sds->SetName(QString::fromLatin1(nome));
  return sds;
}

// One row of the management spreadsheet: 171 fields, floating point unless integer.
void DefineCamposPlanilhaExcel(TClientDataSet& cds) {
  auto campo = [&cds](const QString& nome, bool inteiro) { cds.FieldDefs().Add(nome, inteiro ? ftInteger : ftFloat); };
  campo(QStringLiteral("DIAS_UTEIS"), true);
  campo(QStringLiteral("ITENS_CONTROLADOS"), true);
  for (const char* n : {"DESPESA_PESSOAL", "LUCRO_BRUTO", "DESPESAS_TOTAIS", "NRO_FUNCIONARIOS"})
    campo(QString::fromLatin1(n), false);
  // Adds one field per name and number, both ends of the range included, with the number padded to
  // two digits: prefix "PI_", name "VENDAS_" and 11 to 13 give PI_VENDAS_11, PI_VENDAS_12 and
  // PI_VENDAS_13.
  auto familias = [&campo](const QString& prefixo, std::initializer_list<const char*> nomes, bool inteiro, int de,
                           int ate) {
    for (const char* n : nomes)
      for (int i = de; i <= ate; ++i)
        campo(prefixo + QString::fromLatin1(n) + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')), inteiro);
  };
  const struct {
    const char* prefixo;
    int de, ate;
  } grupos[] = {{"PI_", 11, 13}, {"PE_", 15, 22}, {"VA_", 26, 27}, {"VD_", 29, 30}};
  // The four ranges hold 3 + 8 + 2 + 2 = 15 numbers; with four float and two integer families
  // each, this loop adds 90 of the 171 fields.
  for (const auto& g : grupos) {
    familias(QString::fromLatin1(g.prefixo), {"VENDAS_", "DESCONTOS_", "CUSTOVR_", "CUSTOVCM_"}, false, g.de, g.ate);
    familias(QString::fromLatin1(g.prefixo), {"QTDIV_", "QTDPV_"}, true, g.de, g.ate);
  }
  familias(QString(), {"CO_MES_", "CO_ACUM_", "CO_MMCB_MES_", "CO_MMCB_ACUM_", "CO_TERC_MES_", "CO_TERC_ACUM_"}, false,
           1, 5);
  familias(QString(), {"ES_REPOSICAO_", "ES_CM_"}, false, 1, 3);
  familias(QString(), {"ES_GIROB_", "ES_GIROV_", "ES_GIROBCM_", "ES_GIROVCM_"}, true, 1, 3);
  familias(QString(), {"INF_VLR_"}, false, 1, 9);
  familias(QString(), {"INF_PEC_", "INF_ITE_"}, true, 1, 9);
}

}  // namespace

// ============================================================================================
// Creation and end
// ============================================================================================

TdmFuncoesGerais::TdmFuncoesGerais(TComponent* AOwner) : TComponent(AOwner) {
  SetName(QStringLiteral("dmFuncoesGerais"));
  // The first instance takes the global pointer; a later one leaves it alone.
  if (!dmFuncoesGerais) dmFuncoesGerais = this;
  // In design order.
  cdsCamposArquivo = NovoCds(this, "cdsCamposArquivo");
  DtsCamposArquivo = new TDataSource(this);
  DtsCamposArquivo->SetName(QStringLiteral("DtsCamposArquivo"));
  DtsCamposArquivo->SetDataSet(cdsCamposArquivo);
  cdsAux = NovoCds(this, "cdsAux");
  cdsAux->SetPacketRecords(20);
  cdsPlanilhaExcel = NovoCds(this, "cdsPlanilhaExcel");
  cdsParametrosRel = NovoCds(this, "cdsParametrosRel");
  cdsRateio = NovoCds(this, "cdsRateio");
  cdsRateio->SetPacketRecords(20);
  cdsFordFacil = NovoCds(this, "cdsFordFacil");
  cdsAux2 = NovoCds(this, "cdsAux2");
  cdsEnviaSMS = NovoCds(this, "cdsEnviaSMS");
  cdsEmailSMS = NovoCds(this, "cdsEmailSMS");
  sdsAux = NovoSds(this, "sdsAux");
  sdsAux2 = NovoSds(this, "sdsAux2");
  sdsFordAux = NovoSds(this, "sdsFordAux");
  cdsRelCheckListInspecao = NovoCds(this, "cdsRelCheckListInspecao");
  cdsFordSEIS = NovoCds(this, "cdsFordSEIS");
  cdsMovtoItemSubstituido = NovoCds(this, "cdsMovtoItemSubstituido");
  cdsMovtoCapaSubstituido = NovoCds(this, "cdsMovtoCapaSubstituido");

  // The lead-programme records are read by company, dealership, contact and providence.
  for (TClientDataSet* cds : {cdsFordFacil, cdsFordSEIS})
    for (const char* p : {"Empresa", "Revenda", "Contato", "Providencia"})
      cds->Params().CreateParam(ftInteger, QString::fromLatin1(p));

  // The in-memory tables.
  DefineCamposPlanilhaExcel(*cdsPlanilhaExcel);
  // Only the field definitions are set here; the constructor does not create or open these tables.
  cdsParametrosRel->FieldDefs().Add(QStringLiteral("NOME_CAMPO"), ftString, 50);
  cdsParametrosRel->FieldDefs().Add(QStringLiteral("VALOR_CAMPO"), ftString, 4000);
  cdsRelCheckListInspecao->FieldDefs().Add(QStringLiteral("ORDEM"), ftInteger);
  cdsRelCheckListInspecao->FieldDefs().Add(QStringLiteral("DES_CHECKLIST"), ftString, 400);

  // The standard handlers of the datasets that apply their changes.
  for (TClientDataSet* cds : {cdsAux, cdsRateio, cdsFordFacil, cdsEnviaSMS, cdsEmailSMS, cdsFordSEIS}) {
    // The lambdas hold this module's pointer, which fits datasets owned by the module. A dataset
    // missing from the list, such as cdsAux2, gets none of these four handlers here.
    cds->AfterPost = [this](TDataSet& d) { cdsPadraoAfterPost(d); };
    cds->AfterCancel = [this](TDataSet& d) { cdsPadraoAfterCancel(d); };
    cds->AfterDelete = [this](TDataSet& d) { cdsPadraoAfterDelete(d); };
    cds->OnReconcileError = [this](TClientDataSet& d, EReconcileError& e, TUpdateKind k, TReconcileAction& a) {
      cdsPadraoReconcileError(d, e, k, a);
    };
  }
  // When a constructor throws, C++ does not run the destructor, so the global pointer has to be
  // cleared here or it would keep pointing at a destroyed object.
  try {
    DataModuleCreate(this);
  } catch (...) {
    if (dmFuncoesGerais == this) dmFuncoesGerais = nullptr;
    throw;
  }
}

TdmFuncoesGerais::~TdmFuncoesGerais() {
  // The comparison keeps a second instance from clearing the pointer to the first.
  if (dmFuncoesGerais == this) dmFuncoesGerais = nullptr;
}

void TdmFuncoesGerais::DataModuleCreate(TComponent* /*Sender*/) {
  bPbMontaSQLMostraMarca = false;
  FApenasConfirmaMultiSelecaoRegistros = false;
  FTextoJanela.clear();
  SetaConexao(Aplicacao);
}

void TdmFuncoesGerais::Vincula(TClientDataSet& cds) {
  // Without a server this does nothing, so SetaConexao must set FServidor before it binds.
  if (FServidor) BindClientDataSet(cds, *FServidor, false);
}

void TdmFuncoesGerais::SetaConexao(TComponent* /*apl*/) {
  FServidor = new TdmFuncoesGeraisServer(this);
  dmFuncoesGeraisServer = FServidor;

  // Covers the datasets this module owns; other components, such as the data source, are skipped
  // by the cast.
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* cds = dynamic_cast<TClientDataSet*>(Components(i));
    if (!cds) continue;
    cds->SetRemoteServer(nullptr);
    // TSQLDataSetQuarn is itself a TClientDataSet, so it passes the cast above and is told apart
    // here. It also needs the session's connection, which is null when dmConexao does not exist
    // yet.
    if (auto* quarn = dynamic_cast<TSQLDataSetQuarn*>(cds)) {
      quarn->SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
      Vincula(*quarn);
      quarn->SetTecnologia(tClientServer);
    } else {
      Vincula(*cds);
    }
    // A handler already assigned is kept, and that dataset is then not bound again on opening.
    if (!cds->BeforeOpen) cds->BeforeOpen = [this](TDataSet& ds) { VinculaProviderBeforeOpen(ds); };
  }

  QString versao;
  if (!FServidor->CriadmServer(versao)) {
    const QString msg = QStringLiteral("Versão da DLL ZbFuncoesGerais01.dll ") + versao +
                        QStringLiteral(" incompatível com banco versão ") +
                        (Aplicacao ? Aplicacao->VersaoBD() : QString());
    ExibeMensagemDlg(msg, mtError, mbOKOnly);
    // The user has already seen the message. During construction the exception passes through the
    // constructor's catch, which clears the global pointer, and goes on to the creator.
    throw EVersaoFuncoesGeraisIncompativel(msg);
  }
  // Resets the cached list of transactions together with the company and dealership it belongs to;
  // -1 marks that no dealership has been cached.
  EmpresaA = -1;
  RevendaA = QStringLiteral("-1");
  sPvTransacoes_Fora.clear();
}

// ============================================================================================
// Standard dataset handlers
// ============================================================================================

void TdmFuncoesGerais::VinculaProviderBeforeOpen(TDataSet& DataSet) {
  if (auto* cds = dynamic_cast<TClientDataSet*>(&DataSet)) {
    // The old provider is dropped first, so the opening uses the one bound now; if there is no
    // server, the dataset is left without a provider.
    cds->SetProvider(nullptr);
    Vincula(*cds);
  }
}

// The standard handlers are the server module's (one implementation for the pair).
void TdmFuncoesGerais::cdsPadraoAfterPost(TDataSet& DataSet) { TdmFuncoesGeraisServer::cdsPadraoAfterPost(DataSet); }

void TdmFuncoesGerais::cdsPadraoAfterCancel(TDataSet& DataSet) { TdmFuncoesGeraisServer::cdsPadraoAfterCancel(DataSet); }

void TdmFuncoesGerais::cdsPadraoAfterDelete(TDataSet& DataSet) { TdmFuncoesGeraisServer::cdsPadraoAfterDelete(DataSet); }

void TdmFuncoesGerais::cdsPadraoReconcileError(TClientDataSet& DataSet, EReconcileError& E, TUpdateKind UpdateKind,
                                               TReconcileAction& Action) {
  TdmFuncoesGeraisServer::cdsPadraoReconcileError(DataSet, E, UpdateKind, Action);
}

// ============================================================================================
// Date literals and time zone
// ============================================================================================

QString TdmFuncoesGerais::DateTimeToSQLDateTime(TDateTime ADateTime, TDateOpc AOpc) {
  // Without a session object the literal takes the INTERBASE form.
  const QString banco = Aplicacao ? Aplicacao->BancoDados() : QStringLiteral("INTERBASE");
  // The start and end of a day are those of the value's own date, whatever time it holds.
  const TDateTime dia = std::floor(ADateTime);
  // A TDateTime counts days, with the time as the fraction: 45000.75 (18:00) gives 45000 for
  // doBeginDay and 45000 plus 23:59:59 for doEndDay, while doNone keeps 45000.75. The end of the
  // day is exact to the second, with no milliseconds.
  switch (AOpc) {
    case doBeginDay:
      return FormataDataHoraSQL(banco, dia);
    case doEndDay:
      return FormataDataHoraSQL(banco, dia + EncodeTime(23, 59, 59, 0));
    case doNone:
      break;
  }
  return FormataDataHoraSQL(banco, ADateTime);
}

int TdmFuncoesGerais::RetornaFusoHorarioRevenda() {
  // Starting at 0 makes a missing connection or session take the same fallback as an unset offset.
  int fuso = 0;
  if (dmConexao && Aplicacao)
    fuso = dmConexao->ExecutaSQLInteger(QStringLiteral("select coalesce(FUSO_HORARIO, 0) from GER_REVENDA where "
                                                       "EMPRESA = %1 and REVENDA = %2")
                                            .arg(Aplicacao->Empresa())
                                            .arg(Aplicacao->Revenda()));
  // -1 is the lookup's failure (no row, or the statement failed), not an offset.
  if (fuso == 0 || fuso == -1) {
    fuso = 0;
    LeFusoHorarioWindows(fuso);
  }
  return fuso;
}

void TdmFuncoesGerais::LeFusoHorarioWindows(int& Minutos) {
  // Minutes to add to local time to get UTC (180 for UTC-3), as the system bias counts them.
  const QDateTime agora = QDateTime::currentDateTime();
  // Qt gives seconds east of UTC, hence the change of sign: UTC-3 is -10800 and becomes 180,
  // UTC+5:30 is 19800 and becomes -330. The offset is the one in force now, so daylight saving
  // time is included.
  Minutos = -agora.offsetFromUtc() / 60;
}

bool TdmFuncoesGerais::VerificaMenuWeb(int iPfMenu, bool bPfAbreNavegador, int iPfMenuPai) {
  // Without the general module the answer is false and no browser is opened.
  return dmGeral && dmGeral->VerificaMenuWebEAbreNavegador(iPfMenu, bPfAbreNavegador, iPfMenuPai);
}

// FServidor is used without a null check, so this is valid only once SetaConexao has created the
// server.
int TdmFuncoesGerais::BuscaGrupo(int PUsuario) { return FServidor->BuscaGrupo(PUsuario); }
