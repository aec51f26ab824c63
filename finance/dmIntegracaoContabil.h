#pragma once
// The client half of the accounting integration. One instance per process
// (dmIntegracaoContabil), created by the main window after the general functions: it creates
// its server half TdmIntegracaoContabilServer (the shared dmIntegracaoContabilServer), binds its
// client datasets to the server's providers by name and checks that the accounting library
// accepts the database version (a refusal shows "Versão da DLL ZbIntegracaoContabil01.dll <v>
// incompatível com banco versão <VersaoBD>" and raises EVersaoIntegracaoContabilIncompativel,
// which ends the program's start).
#include <QString>

#include "platform/rtl/Component.h"
#include "platform/rtl/SysUtils.h"

class TClientDataSet;
class TDataSet;
class TSQLConnection;
class TdmIntegracaoContabilServer;

class EVersaoIntegracaoContabilIncompativel : public EAbort {
 public:
  explicit EVersaoIntegracaoContabilIncompativel(QString m) : EAbort(std::move(m)) {}
};

class TdmIntegracaoContabil : public TComponent {
 public:
  explicit TdmIntegracaoContabil(TComponent* AOwner = nullptr);
  ~TdmIntegracaoContabil() override;

  void DataModuleCreate(TComponent* Sender);
  TdmIntegracaoContabilServer* Servidor() const { return FServidor; }

  // Forwards with the general client module's message callback.
  bool IntegraContabilidade(const QString& Tipo, TSQLConnection* Conexao, int Usuario, int Empresa, int Revenda,
                            int Operacao, int LctoInicial, double Documento, bool VlrLiquido, bool AbaterIss,
                            bool AbaterPCC);
  // DataContabil travels as the program's date text (with the time when it is not midnight).
  bool LancaContabilidade(const QString& Tipo, TSQLConnection* Conexao, int Empresa, int Revenda, int Operacao,
                          int OperacaoTitulo, int Usuario, const QString& Identificador, TDateTime DataContabil,
                          int LctoInicial, const QString& Duplicata, int RefCruzada, const QString& Titulo);
  bool AtualizaSaldoSumarizado(TSQLConnection* Conexao, const QString& Tipo, const QString& Operacao,
                               const QString& TipoItem, const QString& Modalidade, const QString& Conta,
                               const QString& Natureza, int Empresa, int Revenda, int AnoMes, int CCusto, int Fonte,
                               int Categoria, int SecaoOfi, int RevendaDivisao, double Valor);
  bool IntegraPagamentoCompostoContabil(int aRevenda, int aOperacao, int aOrigem, bool aExcluir,
                                        TDateTime aDataPagamento, bool aEstornar, int aOperacaoEstorno,
                                        TSQLConnection* Conexao);
  // Dates travel as the program's date text (with the time when it is not midnight).
  bool IntegraOSInterna(TSQLConnection* Conexao, const QString& Tipo, int Empresa, int Revenda, int NroOs, int Usuario,
                        TDateTime DataLancamento, int LctoInicial);
  bool IntegraRequisicaoConsumo(TSQLConnection* Conexao, const QString& Tipo, int Empresa, int Revenda, int Romaneio,
                                int Usuario, TDateTime DataLancamento, int LctoInicial);
  void ProcessaProximoLancamentoContabil(int sEmpresa, int sRevenda, int sRevendaTitulo, int sOrigem,
                                         TDateTime sDataPagamento, const QString& sOperacao, int sQuantidade);
  // The server's answer is dropped.
  void MontaRateioDespesa(int sUsuario, int sContato, int sOrigem, int sEmpresa, int sRevenda, int sRateio_Valor,
                          double sValor);
  void SetbPbContaCliente(bool pContaCliente);
  void SetiPbLctoOrigem(int pLctoOrigem);

  TClientDataSet *cdsAuxiliar, *cdsAtualizaSum, *cdsAuxiliar2;

 private:
  void VinculaProviderBeforeOpen(TDataSet& DataSet);
  TdmIntegracaoContabilServer* FServidor = nullptr;
};

extern TdmIntegracaoContabil* dmIntegracaoContabil;
