#pragma once
// The client half of the vehicle module. One instance per process (dmVeiculo), created by the
// main window right after the shared vehicle calculations: it creates its server half
// (TdmVeiculoServer) and binds its datasets to the server's providers by name ("cds" -> "dsp",
// "sds" -> "dsp" for the command datasets, letter case ignored). cdsAuxVeiculo is the auxiliary
// vehicle dataset whose command its users set (read only).
#include <QString>

#include "platform/rtl/Component.h"

class TClientDataSet;
class TDataSet;
class TSQLDataSetQuarn;
class TdmVeiculoServer;

class TdmVeiculo : public TComponent {
 public:
  explicit TdmVeiculo(TComponent* AOwner = nullptr);
  ~TdmVeiculo() override;

  void DataModuleCreate(TComponent* Sender);
  TdmVeiculoServer* Servidor() const { return FServidor; }
  // The field preparation before the first open (once per process).
  void PreparaCampos();
  // Whether the session's dealership sends its stock to the Nissan e-commerce channel (read at
  // creation for brand "NISS").
  bool UtilizaECommerceNissan() const { return bUtilizaECommerceNissan; }

  TClientDataSet* cdsAuxVeiculo;
  TSQLDataSetQuarn *sdsAux, *sdsAplicacao, *sdsAuxVeiculo;

 private:
  void cdsPadraoBeforeOpen(TDataSet& DataSet);
  void Vincula(TClientDataSet& c);
  TdmVeiculoServer* FServidor = nullptr;
  bool dtsspreparados = false;
  bool bUtilizaECommerceNissan = false;
};

extern TdmVeiculo* dmVeiculo;
