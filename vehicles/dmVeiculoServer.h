#pragma once
// The server half of the vehicle module: the providers of the vehicle registers the program's
// roads use. One instance per process (dmVeiculoServer), created and owned by the client module.
// Every SQL dataset runs on the shared connection through the dataset-open rule; a dataset with
// a query of its own has it adapted to the session's database once at creation.
#include <QString>
#include <memory>

#include "platform/rtl/Component.h"

class TDataSet;
class TDataSetProvider;
class TRegraAberturaPadrao;
class TSQLDataSet;

class TdmVeiculoServer : public TComponent {
 public:
  explicit TdmVeiculoServer(TComponent* AOwner = nullptr);
  ~TdmVeiculoServer() override;  // DSServerModuleDestroy

  void DataModuleCreate(TComponent* Sender);
  void DSServerModuleDestroy(TComponent* Sender);
  // Closes the module's SQL dataset of that name (a name of no dataset closes nothing).
  void FechaSds(const QString& pNomeSds);
  // Nothing in this module.
  void CriadmServer() {}
  void sdsPadraoBeforeOpen(TDataSet& DataSet);

  // The registers without a query of their own (the client sets it) and the lookups of the
  // server operations.
  TSQLDataSet *sdsAux, *sdsAplicacao, *sdsAuxVeiculo, *sdsConsultaLoc, *sdsConVeiculoLoc, *sdsBuscaVeiculos,
      *sdsConsultaLoc1, *sdsAuxiliar, *sdsConsulta;
  TDataSetProvider *dspAux, *dspAplicacao, *dspAuxVeiculo;

 private:
  std::unique_ptr<TRegraAberturaPadrao> FRegra;
};

extern TdmVeiculoServer* dmVeiculoServer;
