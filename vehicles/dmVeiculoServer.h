#pragma once
// The server half of the vehicle module: one SQL dataset and one provider per vehicle register
// (dmVeiculoServerCadastros.cpp), the command datasets whose statement the client sends, and the
// datasets of the server operations. One instance per process (dmVeiculoServer), created and
// owned by the client module. Every SQL dataset runs on the shared connection through the
// dataset-open rule; a dataset with a query of its own has it adapted to the session's database
// once at creation. After each open of a register the key marking makes its provider write the
// row back by the register's key alone. Callers of the operations bind their own values; the
// selections a calling screen composes run as given.
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/data/DataPacket.h"
#include "platform/rtl/Component.h"

class TDataSet;
class TDBXCallback;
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
  // Every column written, none locating the row (the first step of the key marking).
  void sdsPadraoAfterOpen(TDataSet& DataSet);
  // A null Empresa, Pacote or Modelo parameter becomes -1: an incomplete selection opens empty.
  void sdsOpcionalPacoteBeforeOpen(TDataSet& DataSet);

  // ---- Reservations, vehicle codes, proposal situation (dmVeiculoServerReserva.cpp) ----
  // Lifts the reservations ended before PData (a date-time in the session's format; another text
  // raises before any change) on vehicles not sold nor under an approved proposal, car-maker
  // orders and pre-reservations of the company (only PVeiculo when given), and tells each
  // salesperson by internal message which rental reservations were cancelled. With
  // GER_EMPRESA.CANCELA_RESERVA_BANCO "S" the lifting runs only when a rental reservation expired
  // or a vehicle is given. Statements run in the caller's transaction, if any.
  void CancelaReservasVencidas(int PEmpresa, const QString& PData, const QString& PVeiculo);
  // The next code of a new ("N") or used (any other) vehicle of the session's dealership: the
  // trimmed prefix and the counter's number, at least five digits; the counter moves on by one
  // under the row's lock. A dealership without vehicle parameters raises.
  QString BuscaCodigoVeiculo(const QString& PNovoUsado);
  // "0" for no proposal, "F" when its contact has a pending front-cashier entry, else its
  // situation; PDescricao gets the situation's text (unknown codes leave it as passed).
  QString BuscaSituacaoProposta(int PEmpresa, int PRevenda, int PProposta, QString& PDescricao);
  // The public codes of the chassis's factory options of the model, joined by " / " and cut to
  // 144 characters; empty without chassis, model or company.
  QString BuscaOpcVeiculo(int PEmpresa, const QString& PModelo, const QString& PChassi);

  // ---- Stock and cost consultation, vehicle search (dmVeiculoServerConsulta.cpp) ----
  // Lists the vehicles of the caller's selection pSQL (run as given; it returns the columns the
  // stock screen needs) that pass the option, package and photo filters (each list at least five
  // lines; lines 1 to 5 used): prices, costs, sale value, bonus, stock age, reservation names and,
  // when pchkMostraDadosPedido, the car-maker order columns, appended to pcdsLocalCadastro (the
  // caller gives its fields), and each vehicle's factory options to pcdsLocalOpcionais, linked by
  // SEQUENCIA. The expired reservations of the companies of pFiltro_Empresa are lifted first and
  // stay lifted when the consultation then fails; on a failure both packets come back as they went.
  void ConsultaCustoVeiculo(const QString& pFiltro_Empresa, const QString& pSQL, const QString& plstLcOpcional,
                            const QString& plstLcPacote, const QString& plstTipoFoto, const QString& pedtConMinimo,
                            const QString& pedtConMaximo, bool pchkVeiculoSemFoto, bool pchkMostraDadosPedido,
                            int pPar_Proposta, int pPar_Negociacao, TDataPacket& pcdsLocalCadastro,
                            TDataPacket& pcdsLocalOpcionais);
  // One list of vehicles to offer, from the caller's selections: stock ("CADASTRO", option filter
  // and sale-value range), and when asked the exchange offers ("BOLSA"), car-maker orders
  // ("PEDIDO", both option-filtered) and appraisals ("AVALIACAO"), in that order, numbered on.
  // The range limits are read in the pt-BR form ("1.234,56"), whatever the session's format.
  void BuscaVeiculos(TDataPacket& pcdsCadastro, const QString& sqlVeiculo, const QString& sqlBolsa,
                     const QString& sqlPedido, const QString& sqlAvaliacao, const QString& pedtFilial,
                     const QString& pedtConMinimo, const QString& pedtConMaximo, const QString& pLstOpcional,
                     bool pcbxIncluirBolsa, bool pcbxIncluirPedido, bool pcbxIncluirAvaliacao,
                     TDBXCallback* cbPfMensagem);

  // ---- Sale proposals (dmVeiculoServerProposta.cpp) ----
  // The approved proposals of the session's dealership with their salesperson, negotiation,
  // vehicle, customer and CRM fields, appended to pcdsProposta. sLcComando is not used.
  void MontaPropostaVenda(const QString& sLcComando, const QString& pParVinculaFin, const QString& pParPropostaQuitada,
                          TDataPacket& pcdsProposta);
  // Whether the invoice of the proposal may be issued: it has payments in its final negotiation
  // and every one of them that counts is settled.
  bool LiberaEmissaoNotaPub(int pEmpresa, int pRevenda, int pfProposta);

  // ---- Incoming-order log and web forms (dmVeiculoServerIncomingOrder.cpp) ----
  // One row of VWB_LOG_INCOMING_ORDER on a connection of its own (it stays when the caller's
  // transaction rolls back), numbered the table's greatest + 1 inside the insert, once more on a
  // clash. pData is a date-time in the session's format (other text raises). True when stored.
  bool GravaIncomingOrder(int pEmpresa, int pRevenda, int pProposta, int pCodigoRetorno, int pIncomingOrder,
                          const QString& pTipo, const QString& pStatus, const QString& pMensagemRetorno,
                          const QString& pChassi, const QString& pData, const QString& pXmlEnvio,
                          const QString& pXmlRetorno);
  // The module's answer to a form request of the web front end.
  int ShowModalQuarn();

  // ---- Classifieds service (dmVeiculoServerICarros.cpp): each starts the service object, calls
  // its method of the same name on the module's connection and releases it; 3, 5 and 6 ask for
  // cars, trucks and motorcycles in this order (a failure ends the call). ----
  QString ICarrosServico1(int pEmpresa, int pRevenda, const QString& pPassword, const QString& pUsername, const QString& pPasswordF, const QString& pUsernameF);
  void ICarrosServico2(int pEmpresa, int pRevenda);
  void ICarrosServico3(int pEmpresa, int pRevenda);
  void ICarrosServico4(int pEmpresa, int pRevenda);
  void ICarrosServico5(int pEmpresa, int pRevenda);
  void ICarrosServico6(int pEmpresa, int pRevenda);
  void ICarrosServico7(int pEmpresa, int pRevenda);
  void ICarrosServico8(int pEmpresa, int pRevenda);
  void ICarrosServico10(int pEmpresa, int pRevenda, int pAno, int pKm, double pVersaoID, double& pPrecoFipe, double& pPrecoFipeBrasil, double& pPrecoMaximoBrasil, double& pPrecoMinimoBrasil, double& pPrecoMedioBrasil, double& pPrecoFipeUF, double& pPrecoMaximoUF, double& pPrecoMinimoUF, double& pPrecoMedioUF);
  void ICarrosServico11(int pEmpresa, int pRevenda);
  void ICarrosServico12(int pEmpresa, int pRevenda);
  QString ICarrosServico13(int pEmpresa, int pRevenda, const QString& pVeiculo, int pCor, int pPorta, int pCombustivel, int pKm, int PAnoModelo, int pAnoProd, int pVersao, int pPlanID, int pPrioridade, double pPreco, double pPrecoRevenda, const QString& pPlaca, const QString& pTexto, const QString& pOpcionais, bool pRecurso1);
  QString ICarrosServico14(int pEmpresa, int pRevenda, int pAnuncioID);
  QString ICarrosServico16(int pEmpresa, int pRevenda, const QString& pVeiculo, int pCor, int pPorta, int pCombustivel, int pKm, int PAnoModelo, int pAnoProd, int pVersao, int pAnuncio, int pPlanID, int pPrioridade, double pPreco, double pPrecoRevenda, const QString& pPlaca, const QString& pTexto, const QString& pOpcionais, bool pRecurso1);
  int ICarrosServico17(int pEmpresa, int pRevenda, int pAnuncioID, const QString& pFoto, const QString& pTipoFoto);
  QString ICarrosServico18(int pEmpresa, int pRevenda, int pAnuncioID, int pImagemID);
  QString ICarrosServico19(int pEmpresa, int pRevenda, const QString& pOrdem, int pAnuncioID);
  QString ICarrosServico70(int pEmpresa, int pRevenda, const QString& pAnuncio, const QString& pVeiculo, int pCor, int pPorta, int pCombustivel, int pKm, int PAnoModelo, int pAnoProd, int pVersao, int pPlanID, int pPrioridade, int pMakeId, int pModelId, double pDealerPhone, double pPreco, double pPrecoRevenda, const QString& pPlaca, const QString& pTexto, const QString& pOpcionais, const QString& pState, const QString& pTipoAnuncio, bool pRecurso1);
  QString ICarrosServico71(int pEmpresa, int pRevenda, const QString& pAnuncioID);
  void ICarrosServico72(int pEmpresa, int pRevenda);
  QString ICarrosServico73(int pEmpresa, int pRevenda, const QString& pAnuncioID, const QString& pFoto, const QString& pTipoFoto, int pOrdem);
  QString ICarrosServico74(int pEmpresa, int pRevenda, const QString& pAnuncioID, const QString& pImagemID);

  // Names of every provider of the module, in component order (the client makes one client
  // dataset per register it uses).
  static QStringList NomesProvedores();

  // The registers without a query of their own (the client sets it) and the lookups of the
  // server operations.
  TSQLDataSet *sdsAux, *sdsAplicacao, *sdsAuxVeiculo, *sdsConsultaLoc, *sdsConVeiculoLoc, *sdsBuscaVeiculos,
      *sdsConsultaLoc1, *sdsAuxiliar, *sdsConsulta;
  TDataSetProvider *dspAux, *dspAplicacao, *dspAuxVeiculo;

 private:
  void CriaCadastros();
  // The standard marking, then the keys written, locating and key ("*": every column); SemPapel
  // columns get no role and are not required, SemPapelObrigatorio ones no role only.
  void MarcaChaves(TDataSet& DataSet, const QStringList& Chaves, const QStringList& SemPapel,
                   const QStringList& SemPapelObrigatorio);
  std::unique_ptr<TRegraAberturaPadrao> FRegra;
};

extern TdmVeiculoServer* dmVeiculoServer;
