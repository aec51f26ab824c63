#include "vehicles/dmVeiculo.h"

#include "core/Aplicacao.h"
#include "core/ClientBinding.h"
#include "core/SQLDataSetQuarn.h"
#include "core/dmConexao.h"
#include "platform/data/ClientDataSet.h"
#include "vehicles/dmVeiculoServer.h"

TdmVeiculo* dmVeiculo = nullptr;

TdmVeiculo::TdmVeiculo(TComponent* AOwner) : TComponent(AOwner) {
  SetName(QStringLiteral("dmVeiculo"));
  if (!dmVeiculo) dmVeiculo = this;
  cdsAuxVeiculo = new TClientDataSet(this);
  cdsAuxVeiculo->SetName(QStringLiteral("cdsAuxVeiculo"));
  cdsAuxVeiculo->SetReadOnly(true);
  auto sds = [this](const char* nome) {
    auto* s = new TSQLDataSetQuarn(this);
    s->SetName(QLatin1String(nome));
    return s;
  };
  sdsAux = sds("sdsAux");
  sdsAplicacao = sds("sdsAplicacao");
  sdsAuxVeiculo = sds("sdsAuxVeiculo");
  try {
    DataModuleCreate(this);
  } catch (...) {
    if (dmVeiculo == this) dmVeiculo = nullptr;
    throw;
  }
}

TdmVeiculo::~TdmVeiculo() {
  if (dmVeiculo == this) dmVeiculo = nullptr;
}

void TdmVeiculo::Vincula(TClientDataSet& c) {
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
      s->SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
      s->SetTecnologia(tClientServer);
    }
    Vincula(*c);
    if (!c->BeforeOpen) c->BeforeOpen = [this](TDataSet& ds) { cdsPadraoBeforeOpen(ds); };
  }
  bUtilizaECommerceNissan = false;
  if (Aplicacao && Aplicacao->Marca() == QLatin1String("NISS") && dmConexao) {
    // A failed query reads as empty: the channel stays off.
    const QString v = dmConexao->ExecutaSQLString(
        QStringLiteral("select UTILIZA_ECOMMERCE from NIS_PARAMETRO where EMPRESA = %1 and REVENDA = %2")
            .arg(Aplicacao->Empresa())
            .arg(Aplicacao->Revenda()));
    bUtilizaECommerceNissan = v == QLatin1String("S");
  }
}

void TdmVeiculo::PreparaCampos() { dtsspreparados = true; }

void TdmVeiculo::cdsPadraoBeforeOpen(TDataSet& DataSet) {
  PreparaCampos();
  if (auto* c = dynamic_cast<TClientDataSet*>(&DataSet)) Vincula(*c);
}
