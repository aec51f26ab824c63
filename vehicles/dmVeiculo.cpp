/*
 * Builds the vehicle module's client datasets and ties them to the providers of its server half.
 * Construction runs in a fixed order: datasets are created, the server module is created and
 * bound, then the register rules are attached. Unless a dataset already has its own BeforeOpen,
 * opening it prepares the calculated fields once and renews its binding.
 */
#include "vehicles/dmVeiculo.h"

#include "core/Aplicacao.h"
#include "core/ClientBinding.h"
#include "core/SQLDataSetQuarn.h"
#include "core/dmConexao.h"
#include "general/dmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "util/QelUtils.h"
#include "vehicles/dmVeiculoServer.h"

TdmVeiculo* dmVeiculo = nullptr;

TdmVeiculo::TdmVeiculo(TComponent* AOwner) : TComponent(AOwner) {
  SetName(QStringLiteral("dmVeiculo"));
  // The first instance takes the global; a later one leaves it alone.
  if (!dmVeiculo) dmVeiculo = this;
  try {
    // The datasets must exist before DataModuleCreate, which walks the component list to bind
    // them.
    CriaComponentes();
    DataModuleCreate(this);
    LigaRegrasCadastros();
    LigaRegrasAvaliacao();
    LigaRegrasCusteio();
    LigaRegrasManutencao();
  } catch (...) {
    // A constructor that throws never reaches its destructor, so the global is cleared here to
    // avoid pointing at a dead object.
    if (dmVeiculo == this) dmVeiculo = nullptr;
    throw;
  }
}

TdmVeiculo::~TdmVeiculo() {
  // The client datasets go before the server module whose providers they use.
  for (int i = ComponentCount() - 1; i >= 0; --i)
    if (auto* cds = dynamic_cast<TClientDataSet*>(Components(i))) cds->Close();
  if (dmVeiculo == this) dmVeiculo = nullptr;
}

void TdmVeiculo::CriaComponentes() {
  // One client dataset per register provider; dspAux and dspAplicacao serve the command datasets.
  static const QStringList kSoLeitura = {QStringLiteral("cdsConCliente"), QStringLiteral("cdsAuxVeiculo"),
                                         QStringLiteral("cdsConOS"), QStringLiteral("cdsAuxiliarFormulario"),
                                         QStringLiteral("cdsSelDadosCliente")};
  for (const QString& provedor : TdmVeiculoServer::NomesProvedores()) {
    if (provedor == QLatin1String("dspAux") || provedor == QLatin1String("dspAplicacao")) continue;
    auto* cds = new TClientDataSet(this);
    // Drops the "dsp" prefix: "dspCor" gives "cdsCor".
    cds->SetName(QStringLiteral("cds") + provedor.mid(3));
    if (kSoLeitura.contains(cds->Name())) cds->SetReadOnly(true);
  }
  cdsVeiculoICarros = new TClientDataSet(this);
  cdsVeiculoICarros->SetName(QStringLiteral("cdsVeiculoICarros"));
  cdsVeiculoICarros->CreateField(QStringLiteral("FOTO"), ftBlob);
  auto sds = [this](const char* nome) {
    auto* s = new TSQLDataSetQuarn(this);
    s->SetName(QLatin1String(nome));
    return s;
  };
  sdsAux = sds("sdsAux");
  sdsAplicacao = sds("sdsAplicacao");
  sdsAuxVeiculo = sds("sdsAuxVeiculo");
  // Stays null if the server lists no provider "dspAuxVeiculo".
  cdsAuxVeiculo = Cds(QStringLiteral("cdsAuxVeiculo"));
}

TClientDataSet* TdmVeiculo::Cds(const QString& Nome) const { return FindComponentAs<TClientDataSet>(Nome); }

void TdmVeiculo::Vincula(TClientDataSet& c) {
  // The old provider is released before the dataset is bound again by name.
  c.SetProvider(nullptr);
  BindClientDataSet(c, *FServidor, true);
}

void TdmVeiculo::DataModuleCreate(TComponent* /*Sender*/) {
  FServidor = new TdmVeiculoServer(this);
  if (!dmVeiculoServer) dmVeiculoServer = FServidor;
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* c = dynamic_cast<TClientDataSet*>(Components(i));
    if (!c) continue;
    c->SetRemoteServer(nullptr);
    if (auto* s = dynamic_cast<TSQLDataSetQuarn*>(c)) {
      // Without a connection module the command datasets get a null connection.
      s->SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
      s->SetTecnologia(tClientServer);
    }
    Vincula(*c);
    // A handler already present is kept, so that dataset does not get the default preparation and
    // rebinding.
    if (!c->BeforeOpen) c->BeforeOpen = [this](TDataSet& ds) { cdsPadraoBeforeOpen(ds); };
  }
  bUtilizaECommerceNissan = false;
  if (Aplicacao && Aplicacao->Marca() == QLatin1String("NISS") && dmConexao) {
    // A failed query reads as empty: the channel stays off.
    const QString v = dmConexao->ExecutaSQLString(
        QStringLiteral("select UTILIZA_ECOMMERCE from NIS_PARAMETRO where EMPRESA = %1 and REVENDA = %2")
            .arg(Aplicacao->Empresa())
            .arg(Aplicacao->Revenda()));
    // Any answer other than exactly "S" leaves the channel off.
    bUtilizaECommerceNissan = v == QLatin1String("S");
  }
}

void TdmVeiculo::PreparaCampos() {
  if (dtsspreparados) return;
  const QString marca = Aplicacao ? Aplicacao->Marca() : QString();
  if (dmGeral && (VerificaMarcaLeap(marca, true) || marca == QLatin1String("CHRY") || marca == QLatin1String("JEEP"))) {
    TClientDataSet* edicao = Cds(QStringLiteral("cdsEdicao"));
    // The field test prevents adding the calculated field twice.
    if (edicao && !edicao->FindField(QStringLiteral("DES_TIPO_FATURAMENTO"))) {
      dmGeral->PreparaCamposSds(
          QStringLiteral("select * from VEI_MODELO_EDICAO where EMPRESA = -1 and  MODELO = 'ZZZZZ' and ANO_MODELO = "
                         "-1 and EDICAO = 'Z'"),
          *edicao, false);
      dmGeral->IncluiCampoStringCalculado(*edicao, QStringLiteral("DES_TIPO_FATURAMENTO"),
                                          QStringLiteral("DES_TIPO_FATURAMENTO"), 50);
    }
  }
  // Set for other brands too, so later opens return at once.
  dtsspreparados = true;
}

// Fields are prepared before the rebinding, while the dataset is still closed.
void TdmVeiculo::cdsPadraoBeforeOpen(TDataSet& DataSet) {
  PreparaCampos();
  if (auto* c = dynamic_cast<TClientDataSet*>(&DataSet)) Vincula(*c);
}
