#pragma once
// The client half of the vehicle module. One instance per process (dmVeiculo), created by the
// main window right after the shared vehicle calculations: it creates its server half
// (TdmVeiculoServer) and binds its datasets to the server's providers by name ("cds" -> "dsp",
// "sds" -> "dsp" for the command datasets, letter case ignored).
//
// One client dataset per register provider of the server (cdsCor for dspCor), found by name with
// Cds(); cdsConCliente, cdsAuxVeiculo, cdsConOS, cdsAuxiliarFormulario and cdsSelDadosCliente are
// read only; cdsVeiculoICarros is an in-memory list with one blob field FOTO.
//
// The registers' edit discipline (dmVeiculoCadastros.cpp): every post and deletion is applied at
// once; a failed post puts the dataset back into edit, a failed deletion brings the row back, a
// cancel discards pending changes, a row the database refuses goes to the reconcile dialog. The
// audited registers write the change audit (GER_LOG_CADASTROS) with the key fields joined by "-":
// "I"/"A" before the post (kept when the apply then fails), "E" before the deletion (direct form)
// or after a successful deletion from a snapshot of the dataset (snapshot form). Masters refresh
// their details on scroll; details take the master's key on insert; some registers get defaults.
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <utility>

#include "platform/data/DataPacket.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/SysUtils.h"

class TClientDataSet;
class TDataSet;

// The events that write a Nissan e-commerce stock record (their order is the records' meaning).
enum TTipoRegistroECommerce {
  tTPEPropostaEnvio,
  tTPEPropostaCancelamento,
  tTPEFormacaoPrecoInclusao,
  tTPEManutencaoReservaInclusao,
  tTPEManutencaoReservaCancelamento,
  tTPEAprovacaoGerencialAprovacao,
  tTPEAprovacaoGerencialRejeicao,
  tTPENDIAT001,
  tTPENDIAT002,
  tTPENDIDM001,
  tTPECargaNotaVeiculoImportacao,
  tTPEManutencaoVeiculoAlteracaoCampos,
  tTPEManutencaoVeiculoCancelamentoReserva,
  tTPEFichaGamaAlteracaoCampos,
  tTPERecebimentoVeiculoRecebecimento,
  tTPEManutencaoPrecoAlteracaoCampos,
  tTPEMotoNotaExclusao,
  tTPECancelamentoAutomaticoVeiculo,
  tTPEManutencaoParametros,
  tTPEReservaProposta,
  tTPEPropostaTrocaVeiculo,
};

// An e-commerce order's state (texts of at most 255 characters).
struct TDadosStatus {
  QString Status, Order_ID, Contato, NovoContato, Desc_Mensagem, Status_Enviado;
};
class TSQLDataSetQuarn;
class TdmVeiculoServer;
// ---- Bodies of the web API's vehicle routes (the JSON keys are the member names) ----

// Request of the pricing check.
class TVerificaPrecificacaoVeiculoModel {
 public:
  TVerificaPrecificacaoVeiculoModel(int pEmpresa, int pRevenda, int pCliente, const QString& pVeiculo,
                                    const QString& pTransacao);
  virtual ~TVerificaPrecificacaoVeiculoModel() = default;
  // Every member of the object's class and of its ancestors (ctx is not used).
  virtual QJsonObject ToJson(const void* ctx = nullptr, bool SomenteLinhaDataSet = false) const;
  int Empresa = 0, Revenda = 0, Cliente = 0;
  QString Veiculo, Transacao;
};

// Request of the price query: the check's members and the two codes.
class TPrecificacaoVeiculoModel : public TVerificaPrecificacaoVeiculoModel {
 public:
  TPrecificacaoVeiculoModel(int pEmpresa, int pRevenda, int pCliente, const QString& pVeiculo,
                            const QString& pTransacao, int pCodigoTributacao, int pCodigoFiscal);
  QJsonObject ToJson(const void* ctx = nullptr, bool SomenteLinhaDataSet = false) const override;
  int CodigoTributacao = 0, CodigoFiscal = 0;
};

// Reply of both pricing routes; a key the reply lacks leaves its member as it starts.
class TPrecificacaoRetornoModel {
 public:
  QJsonObject ToJson(const void* ctx = nullptr, bool SomenteLinhaDataSet = false) const;
  void FromJson(const QJsonObject& o);
  bool ClienteEmpresaGrupo = false, ValorizacaoTransacaoPrecificacao = false, CalcularPrecificacao = false;
  double ValorPrecificacao = 0;
};

// A BYD vehicle's configuration (keys: the member names with a lower-case first letter).
class TDataInfo {
 public:
  QJsonObject ToJson(const void* ctx = nullptr, bool SomenteLinhaDataSet = false) const;
  void FromJson(const QJsonObject& o);
  QString ConfigNo, SeriesCode, SeriesName, ModelCode, ModelName, ShapeCode, InColor, OutColor, EngineNo,
      BatteryPackageNo, YearOfVin, CocIssueDate, WvtaTypeApprovalNumber, WvtaVariant, DriveMode,
      PowerBatteryCapacity, ChargeDistrPlatform, RechargeMileage;
  QDateTime DateOfProduction;  // ISO 8601, UTC
};

// Reply of the BYD vehicle-information route.
class TResponseVehicleInformation {
 public:
  QJsonObject ToJson(const void* ctx = nullptr, bool SomenteLinhaDataSet = false) const;
  void FromJson(const QJsonObject& o);
  QString Code, Mesg, TraceId;
  QDateTime Time;  // ISO 8601, UTC
  std::unique_ptr<TDataInfo> Data;
  bool Success = false, Fail = false;
};


class TdmVeiculo : public TComponent {
 public:
  explicit TdmVeiculo(TComponent* AOwner = nullptr);
  ~TdmVeiculo() override;

  void DataModuleCreate(TComponent* Sender);
  TdmVeiculoServer* Servidor() const { return FServidor; }
  // A dataset of the module by name (nullptr when none).
  TClientDataSet* Cds(const QString& Nome) const;
  // The field preparation before the first open (once per process): for the brands LEAP, FIAT,
  // CHRY and JEEP the model editions get the calculated text field DES_TIPO_FATURAMENTO.
  void PreparaCampos();
  // Whether the session's dealership sends its stock to the Nissan e-commerce channel (read at
  // creation for brand "NISS").
  bool UtilizaECommerceNissan() const { return bUtilizaECommerceNissan; }

  // ---- Handler families of the registers ----
  void cdsPadraoAfterPost(TDataSet& DataSet);
  void cdsPadraoAfterCancel(TDataSet& DataSet);
  void cdsPadraoAfterDelete(TDataSet& DataSet);
  // Costing formula lines posted or cancelled with their formula.
  void cdsFormulaCusteioAfterPost(TDataSet& DataSet);
  void cdsFormulaCusteioAfterCancel(TDataSet& DataSet);
  // Revalidation parameters: the standard after-post, and one more post when that apply failed;
  // a second failure leaves the row in edit for the user.
  void cdsRevalidacaoAfterPost(TDataSet& DataSet);
  // Attached to no dataset of the module: completes a financing return row.
  void cdsRetornoFIBeforePost(TDataSet& DataSet);
  void cdsOpcionalPacoteBeforeOpen(TDataSet& DataSet);
  void cdsFormulaLinhaBeforeOpen(TDataSet& DataSet);
  void cdsTaxaCapaAfterScroll(TDataSet& DataSet);
  void cdsTaxaPrazoBeforeInsert(TDataSet& DataSet);

  // ---- Appraisals (dmVeiculoAvaliacao.cpp) ----
  // The signature of an appraisal: MD5 (lower-case hex) of the module's fixed text, the company,
  // "C" and the appraisal number.
  static QString AssinaturaAvaliacao(int Empresa, int Avaliacao);
  // A first row without this system's signature is reported (nothing is blocked).
  void cdsAvaliacaoAfterOpen(TDataSet& DataSet);
  void cdsAvaliacaoAfterInsert(TDataSet& DataSet);
  // An appraisal in situation "A" is not edited (silent refusal).
  void cdsAvaliacaoBeforeEdit(TDataSet& DataSet);
  // Number (when empty), own audit, and the signature of a new appraisal.
  void cdsAvaliacaoBeforePost(TDataSet& DataSet);
  // Options, components, services and certificates, then the appraisal, in one transaction: a
  // deletion the database refuses brings every row back and stops the cascade.
  void cdsAvaliacaoBeforeDelete(TDataSet& DataSet);
  void cdsAvaliacaoAfterDelete(TDataSet& DataSet);

  // ---- Costing formulas and vehicle expenses (dmVeiculoCusteio.cpp) ----
  // A line range: initial limit not above the final one ("[Erro 2056]"), every field asked for
  // ("[Erro 2079]"); the line's key copied; a new range numbered after the line's greatest.
  void cdsFormulaLinhaPerBeforePost(TDataSet& DataSet);
  // With VEI_PARAMETRO.ATUALIZA_CUSTO "S", recomputes the cost of the expense's vehicle (for a
  // deletion, the vehicle of the row deleted).
  void cdsDespesaVeicAfterApplyUpdates(TClientDataSet& Sender);

  // Company and model of the current model (cdsModelo; cdsModelo2 for the second form).
  void cdsItensSerieAfterInsert(TDataSet& DataSet);
  void cdsItensSerieAfterInsertcdsModelo2(TDataSet& DataSet);
  // The series item's own audit in a transaction of its own (every field with a value on an
  // insert, every changed field on an edit); a failure is reported and the post goes on.
  void cdsItensSerieBeforePost(TDataSet& DataSet);
  // The billing-type description of the edition for the brands LEAP, FIAT, CHRY and JEEP.
  void cdsEdicaoCalcFields(TDataSet& DataSet);

  // ---- Nissan e-commerce records (dmVeiculoNissan.cpp) ----
  // For brand "NISS" and a dealership on the channel: the stock state of the new vehicle (blocked,
  // held by a live reservation or free; the event's overrides; in transit by the dealership's
  // situation) with its price, entry date and chassis data.
  void InserirRegistroECommerce(TTipoRegistroECommerce TipoRegistro, const QString& Veiculo);
  // An e-commerce order's state with the dealership's DocuSign contact; empty numbers are null.
  void InserirRegistroStatus(TDadosStatus pfDadosStatus);
  // The stock records of the company's new Nissan vehicles whose reservations end before Data
  // (a date-time in the session's format) and that the expiry will free.
  void RegistraReservasVencidasECommerce(const QString& Empresa, const QString& Data);
  // The stock record of the vehicle being maintained (cdsMntVeiculo) as after its save.
  void InserirEcommerceNissan();
  // The expiry of reservations: for brand "NISS" the e-commerce records first, then the server's.
  void CancelaReservasVencidas(int PEmpresa, TDateTime PData, const QString& PVeiculo);

  // ---- Vehicle maintenance and e-commerce price (dmVeiculoManutencao.cpp) ----
  // For a Nissan dealership on the e-commerce and a new Nissan vehicle: the price checks (when the
  // dealership sends prices; every refusal is explained), the watch of the platform's fields and
  // the audit of VEI_VEICULO.
  void cdsMntVeiculoBeforePost(TDataSet& DataSet);
  // Apply at once; then the cancellation or change record for the e-commerce.
  void cdsMntVeiculoAfterPost(TDataSet& DataSet);
  // The same price checks on the stored model and colour, no audit.
  void cdsMntVeiculoECommerceBeforePost(TDataSet& DataSet);
  void cdsMntVeiculoECommerceAfterPost(TDataSet& DataSet);
  // Company, moment, the maintenance record's vehicle and the session's user.
  void cdsSiteAfterInsert(TDataSet& DataSet);

  // ---- The web API's vehicle pricing and BYD routes (dmVeiculoPrecificacao.cpp) ----
  // POST of the request to the route, authenticated; an HTTP error status raises the reply's
  // text (quotes off, escaped line breaks as line breaks); other failures pass through.
  std::unique_ptr<TPrecificacaoRetornoModel> VerificaPrecificacao(const TVerificaPrecificacaoVeiculoModel& request);
  std::unique_ptr<TPrecificacaoRetornoModel> BuscaPrecificacaoVeiculo(const TPrecificacaoVeiculoModel& request);
  // The BYD configuration number of the VIN: "Chassi não cadastrado na BYD" for a reply without
  // "configNo", empty when the reply is not a success.
  QString ExecutaGetVehicleInformationBYD(const QString& pChassi, int pRevenda, int pEmpresa);

  // ---- Reservations and vehicle utilities (dmVeiculoReserva.cpp) ----
  // True for type -1; otherwise whether the user is among the reservation type's users.
  bool PermissaoTipoReserva(int pfEmpresa, int pfTipoReserva, int pfUsuario);
  // True when the vehicle holds a reservation that has not ended; the user is told by whom and
  // until when. A code that is no vehicle number holds none.
  bool VerificaReserva(int empresa, const QString& veiculo);
  // Records a reservation event of the vehicle in VEI_HISTORICO_RESERVA ("X": removes the
  // vehicle's latest row). The number is the table's greatest + 1, taken inside the writing
  // transaction, once more on a key clash. A failed insert is reported, not raised.
  void GravaHistoricoReserva(int iHoras, const QString& sVeiculo, const QString& sAlteracao);
  // The query of a prospect file's CRM history (its contacts' providences with an activity code,
  // the code's description, the user's login and the contact form), with the session's company
  // and dealership; a file number that is not an integer raises EConvertError.
  QString MontaSQLHistoricoVeiculo(const QString& sPfFicha);
  bool ObrigarLotacao();
  int Lotacao(const QString& Modelo);
  // Fills the template's <KEY> places with the value, and its sized places <KEY@n@> with the
  // value made exactly n characters long. A sized-looking place without "digits@>" is left as is.
  static QString MontaDescricao(const QString& PPalavraChave, const QString& PConteudoTroca,
                                const QString& PDescricao);
  // ---- Toyota orders (dmVeiculoToyota.cpp) ----
  // Adjusts the session company's order (situation, maker's number, queue place) and, when asked,
  // copies it under the greatest number of the table + 1 (taken only for a copy, inside the
  // transaction, once more on a key clash) and points its proposal at the copy or takes the
  // vehicle off it. All in one transaction: a failed copy is told and changes nothing. The new
  // number, or 0 when no copy was made.
  int CriaEditaPedidoToyota(const QString& sPfNumeroPedidoOriginal, const QString& sPfSituacaoPedidoOriginal,
                            bool bPfLimpaOrdemPedidoOriginal, bool bPfCriaNovoPedidoCopiaOriginal,
                            const QString& sPfSituacaoNovoPedido, bool bPfAtualizaPropostaComNovoPedido,
                            bool bPfRemoveVeiculoProposta, bool bPfLimpaPedidoFabrica);
  // Lifts the ended reservations of the company's vehicles (not sold nor under an approved
  // proposal) and orders; a failure goes to LogControleVendasToyota.txt.
  void CancelaReservaToyota(int iPfEmpresa);
  // Appends "dd-mm-yy HH:nn:ss.zzz - <line>" to the file (empty name: LogQuarnKovo.txt beside
  // the program); a file of more than 500,000 bytes in whole 128-byte blocks is then moved to
  // "<folder>/yyyymmddHHnnsszzz.txt". Failures are absorbed.
  static void GravaLog(const QString& sPfNomeArquivo, const QString& sPfLinha);
  // ---- Forwarders ----
  QString BuscaCodigoVeiculo(const QString& PNovoUsado);
  QString BuscaSituacaoProposta(int PEmpresa, int PRevenda, int PProposta, QString& PDescricao);
  QString BuscaOpcVeiculo(int PEmpresa, const QString& PModelo, const QString& PChassi);

  // ---- Consultation, search and proposals (dmVeiculoConsulta.cpp): the server's operations ----
  void ConsultaCustoVeiculo(const QString& pFiltro_Empresa, const QString& pSQL, const QString& plstLcOpcional,
                            const QString& plstLcPacote, const QString& plstTipoFoto, const QString& pedtConMinimo,
                            const QString& pedtConMaximo, bool pchkVeiculoSemFoto, bool pchkMostraDadosPedido,
                            int pPar_Proposta, int pPar_Negociacao, TDataPacket& pcdsLocalCadastro,
                            TDataPacket& pcdsLocalOpcionais);
  // With the general message callback.
  void BuscaVeiculos(TDataPacket& pcdsCadastro, const QString& sqlVeiculo, const QString& sqlBolsa,
                     const QString& sqlPedido, const QString& sqlAvaliacao, const QString& pedtFilial,
                     const QString& pedtConMinimo, const QString& pedtConMaximo, const QString& pLstOpcional,
                     bool pcbxIncluirBolsa, bool pcbxIncluirPedido, bool pcbxIncluirAvaliacao);
  void MontaPropostaVenda(const QString& sLcComando, const QString& pParVinculaFin, const QString& pParPropostaQuitada,
                          TDataPacket& pcdsProposta);
  bool LiberaEmissaoNotaPub(int pEmpresa, int pRevenda, int pfProposta);

  bool GravaIncomingOrder(int pEmpresa, int pRevenda, int pProposta, int pCodigoRetorno, int pIncomingOrder,
                          const QString& pTipo, const QString& pStatus, const QString& pMensagemRetorno,
                          const QString& pChassi, const QString& pData, const QString& pXmlEnvio,
                          const QString& pXmlRetorno);

  // ---- Classifieds service: the server's operations (dmVeiculoICarros.cpp) ----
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

  TClientDataSet* cdsAuxVeiculo = nullptr;
  TClientDataSet* cdsVeiculoICarros = nullptr;
  TClientDataSet* cdsLcDelete = nullptr;
  TSQLDataSetQuarn *sdsAux = nullptr, *sdsAplicacao = nullptr, *sdsAuxVeiculo = nullptr;

  bool EstadoInsert = false;
  bool bExibirECommerceNissan = false;
  bool bCancelamentoReserva = false;
  int AntAvaliacao = 0;
  int PrxServico = 0;

 private:
  void CriaComponentes();
  void LigaRegrasCadastros();
  void LigaRegrasAvaliacao();
  void LigaRegrasCusteio();
  // The appraisal's own audit: an insert records its first field with a value, an edit every
  // changed field, a deletion every field with a value; texts over 400 characters are left out.
  void AuditaAvaliacao(TDataSet& DataSet, const QString& Acao, const QString& Chave);
  void RestauraDetalhesAvaliacao(int Empresa, int Avaliacao);
  void DesfazExclusaoAvaliacao();
  bool AplicaExclusaoAvaliacao(TDataSet& DataSet);
  void LigaRegrasManutencao();
  void CopiaModeloItensSerie(TDataSet& DataSet, const QString& Mestre);
  // The public price of the vehicle's model and colour (those edited, or those stored) for its
  // chassis's years; -1 when there is none.
  double BuscaPrecoFichaGama(TDataSet& DataSet, bool ModeloEditado);
  bool VeiculoMarcaNissan(TDataSet& DataSet);
  void VerificaPrecoECommerce(TDataSet& DataSet, bool ModeloEditado);
  void cdsPadraoBeforeOpen(TDataSet& DataSet);
  void Vincula(TClientDataSet& c);
  // Reopens a detail with parameters from the master's row ("NAME" number, "NAME:T" text,
  // "PARAM=FIELD" another field).
  void AtualizaDetalhe(TDataSet& Mestre, const QString& Detalhe, const QStringList& Parametros);
  void AuditaPost(TDataSet& DataSet, const QString& Tabela, const QStringList& Chaves);
  void AuditaExclusaoDireta(TDataSet& DataSet, const QString& Tabela, const QStringList& Chaves);
  void GuardaRegistroExcluido(TDataSet& DataSet, const QStringList& Chaves = {});
  void AuditaExclusaoCopia(TDataSet& DataSet, const QString& Tabela, const QStringList& Chaves);

  TdmVeiculoServer* FServidor = nullptr;
  bool dtsspreparados = false;
  bool bUtilizaECommerceNissan = false;
  bool bAtualizarECommerceNissan = false;
  // The appraisal being deleted and whether its deletion opened the transaction.
  std::pair<int, int> FChaveExclusaoAvaliacao{0, 0};
  bool FTransacaoExclusaoAvaliacao = false;
  // The vehicle expense being deleted, for the cost recompute after its apply.
  struct TDespesaExcluida {
    bool Ativa = false;
    QVariant Veiculo, Empresa, Revenda;
  } FDespesaExcluida;
};

extern TdmVeiculo* dmVeiculo;
