#pragma once
// The client module of the billing area: one client dataset per provider of the in-process
// server module TdmFaturamentoServer (cdsX bound to dspX), the command datasets sdsAux, sdsBux,
// sdsAuxB and sdsCon, the in-memory lists cdsDespesaRateioCalc and cdsCamposObr2, and the
// forwarders to the server's operations. One instance per process (dmFaturamento), created by the
// main window after the connection module and the application object; it creates and owns the
// server module.
#include <QString>
#include <QVariant>

#include "platform/rtl/Component.h"

class TClientDataSet;
class TDataSet;
class TSQLConnection;
class TSQLDataSetQuarn;
class TdmFaturamentoServer;

class TdmFaturamento : public TComponent {
 public:
  // Creates the datasets and runs DataModuleCreate (the client setup). A billing library that
  // cannot be loaded makes the creation fail (EBibliotecaDinamica).
  explicit TdmFaturamento(TComponent* AOwner = nullptr);
  ~TdmFaturamento() override;

  void DataModuleCreate(TComponent* Sender);
  void SetaConexao(TComponent* apl);
  // Binds the dataset again to its provider before each open.
  void cdsPadraoBeforeOpen(TDataSet& DataSet);
  int ShowModalQuarn();

  TdmFaturamentoServer* Servidor() const { return FServidor; }
  // A dataset of the module by name (nullptr when none).
  TClientDataSet* Cds(const QString& Nome) const;
  // Whether the received document of the key (FAT_XMLNFE_RECEBIDO) concerns the session's
  // dealership: the CT-e's service taker (toma4, else by toma3) or the NF-e's recipient has its
  // CNPJ. No row: false; an empty XML: true. The XML is read as its UTF-8 bytes.
  bool CNPJ_DFeCTeValido(const QString& sPfChaveNFe);

  // ---- Forwarders ----
  int ValidarAlteracaoNotaFiscal(int pEmpresa, int pRevenda, int pNumeroNotaFiscal, int pContador,
                                 const QString& pSerie, const QString& pTipoTransacao, TSQLConnection* Conexao,
                                 QVariant& pMensagem);
  bool VerificaObrigaCamposCliente(const QString& Categoria);

  // ---- Customer rules of the module ----
  // False for an empty code; else whether another customer than iPfCliente holds the CPF (type
  // "F") or CNPJ (any other type), in which case "CPF/CNPJ já cadastrado para o cliente [code] name"
  // is shown as a warning.
  bool ExisteCPFCNPJ(const QString& sPfCodigo, const QString& sPfTipoPessoa, int iPfCliente);
  // Rebuilds cdsCamposObr2 (NOME_CAMPO, DESCRICAO_CAMPO) from the mandatory fields of the table.
  void CarregaCamposObrigatorios(const QString& Tabela);

  TClientDataSet* cdsConCliente = nullptr;
  TClientDataSet* cdsConVeiculo = nullptr;
  TClientDataSet* cdsCategoriaCliente = nullptr;
  TClientDataSet* cdsIncluiCliente = nullptr;
  TClientDataSet* cdsDespesaRateioCalc = nullptr;
  TClientDataSet* cdsCamposObr2 = nullptr;
  TSQLDataSetQuarn* sdsAux = nullptr;
  TSQLDataSetQuarn* sdsBux = nullptr;
  TSQLDataSetQuarn* sdsAuxB = nullptr;
  TSQLDataSetQuarn* sdsCon = nullptr;

  bool bPbSenhaAlterada = false;

 private:
  void CriaComponentes();
  void cdsConClienteAfterOpen(TDataSet& DataSet);

  TdmFaturamentoServer* FServidor = nullptr;
};

// The one billing client module (set by its constructor when none is set).
extern TdmFaturamento* dmFaturamento;
