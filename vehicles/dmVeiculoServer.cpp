/*
 * Builds and tears down the vehicle server module. Construction creates the datasets and providers
 * from the register table, looks up by name the few that the server operations use, and then ties
 * the datasets to the connection and the opening rule. The order matters: the lookups and the
 * binding work on components that must already exist. Destruction closes the open datasets while
 * the rule object is still alive, and sdsPadraoBeforeOpen hands a dataset to that same rule.
 */
#include "vehicles/dmVeiculoServer.h"

#include "core/Aplicacao.h"
#include "core/RegraAberturaPadrao.h"
#include "core/VinculaDataSetsModulo.h"
#include "core/dmConexao.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/SQLDataSet.h"
#include "util/AdaptaSQLBanco.h"

TdmVeiculoServer* dmVeiculoServer = nullptr;

TdmVeiculoServer::TdmVeiculoServer(TComponent* AOwner) : TComponent(AOwner) {
  SetName(QStringLiteral("dmVeiculoServer"));
  // The first instance takes the global pointer and a later one leaves it alone; the destructor
  // clears it only when it points to the instance being destroyed.
  if (!dmVeiculoServer) dmVeiculoServer = this;
  CriaCadastros();
  // A formula line's ranges run as its highest + 1: the number a new range shows is drawn again
  // when it is written.
  if (auto* p = FindComponentAs<TDataSetProvider>(QStringLiteral("dspFormulaLinhaPer")))
    p->SetNumeracao(QStringLiteral("CONTADOR"),
                    {QStringLiteral("EMPRESA"), QStringLiteral("FORMULA"), QStringLiteral("LINHA_FORMULA")},
                    QStringLiteral("a faixa da linha da fórmula"));
  auto sds = [this](const char* nome) { return FindComponentAs<TSQLDataSet>(QLatin1String(nome)); };
  auto dsp = [this](const char* nome) { return FindComponentAs<TDataSetProvider>(QLatin1String(nome)); };
  sdsAux = sds("sdsAux");
  dspAux = dsp("dspAux");
  sdsAplicacao = sds("sdsAplicacao");
  dspAplicacao = dsp("dspAplicacao");
  sdsAuxVeiculo = sds("sdsAuxVeiculo");
  dspAuxVeiculo = dsp("dspAuxVeiculo");
  sdsConsultaLoc = sds("sdsConsultaLoc");
  sdsConVeiculoLoc = sds("sdsConVeiculoLoc");
  sdsBuscaVeiculos = sds("sdsBuscaVeiculos");
  sdsConsultaLoc1 = sds("sdsConsultaLoc1");
  sdsAuxiliar = sds("sdsAuxiliar");
  sdsConsulta = sds("sdsConsulta");
  DataModuleCreate(this);
}

TdmVeiculoServer::~TdmVeiculoServer() {
  DSServerModuleDestroy(this);
  if (dmVeiculoServer == this) dmVeiculoServer = nullptr;
}

void TdmVeiculoServer::DataModuleCreate(TComponent* /*Sender*/) {
  FRegra = std::make_unique<TRegraAberturaPadrao>(ConfiguracaoRegraAbertura(QStringLiteral("TdmVeiculoServer")));
  // The module can be built before the connection or the application object exists: the binding
  // then gets a null connection, or dealership 1.
  TSQLConnection* con = dmConexao ? dmConexao->SQLConnection : nullptr;
  VinculaDataSetsModulo(*this, *FRegra, con, Aplicacao ? Aplicacao->BancoDados() : QString(), Aplicacao ? Aplicacao->Revenda() : 1);
}

void TdmVeiculoServer::sdsPadraoBeforeOpen(TDataSet& DataSet) {
  if (FRegra) FRegra->sdsPadraoBeforeOpen(DataSet);
}

void TdmVeiculoServer::DSServerModuleDestroy(TComponent* /*Sender*/) {
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* ds = dynamic_cast<TSQLDataSet*>(Components(i)); ds && ds->Active()) ds->Close();
}

void TdmVeiculoServer::FechaSds(const QString& pNomeSds) {
  if (auto* ds = dynamic_cast<TSQLDataSet*>(FindComponent(pNomeSds))) ds->Close();
}
