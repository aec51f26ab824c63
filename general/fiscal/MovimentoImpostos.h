#pragma once
// The tax-movement client of the maker's web API: the CBS, IBS and IS taxes of one item (the
// tax-reform taxes), computed by the fiscal route "/api/fiscal/tributacao".
//
// Use:
//   TRequest_RetornaMovimentoImpostos req;  ... req.DataMovimentacao.Valor = Now();
//   TMovimentoImpostosMetodos api;
//   const QString r = api.BuscaMovimentoImpostos(req.AsJSON(), arquivoLog);   // may raise EAbort
//   TResponse_GeraMovimentoImpostos imp; imp.AssignFromJSON(r);  (r may be an error text instead)
//
// The URL is URL_API_QUARN (when set) or APIQuarnKovo, plus the route, with every quote
// character removed. The result is the reply text; after an HTTP error status, the error text
// built from its body (shown in an error box); empty when nothing came back ("[Erro 3800] ..."
// shown). A failure without an HTTP status shows "[Erro 3802] ..." and raises EAbort. Every box
// ends with the log path. With "savrelFiscal.ini" in the current folder the request and the reply
// are traced into the log file; failures are always written there (a log that cannot be written
// raises EInOutError).
#include <QJsonObject>
#include <QString>
#include <memory>
#include <vector>

#include "general/fiscal/CamposJSON.h"

class TRequest_RetornaMovimentoImpostos {
 public:
  int Empresa = 0;
  int Revenda = 0;
  QString OrigemDaTabelaImpostos;
  QString RealizaGravacao;
  int Contato = 0;
  CamposJSON::TDataHora DataMovimentacao;
  int CodigoCliente = 0;
  QString UFCliente;
  QString CodMunicipioCliente;
  int CategoriaCliente = 0;
  QString VeiculoServico;
  QString NCM;
  int ItemEstoque = 0;
  double BaseCalculo = 0;
  QString TipoTransacao;
  int PropostaVeiculo = 0;
  int NegociacaoVeiculo = 0;
  int OrdemItem = 0;
  int NroOs = 0;
  int NroLancamento = 0;
  int NroSolicitacao = 0;
  int NroLancamentoSol = 0;
  double NBSServico = 0;
  double Quantidade = 0;
  QJsonObject ToJson(bool UniversalTime = false) const;
  void FromJson(const QJsonObject& o);
  CAMPOS_JSON_METODOS
};

class TResponse_GeraMovimentoImpostos {
 public:
  int CstCbsIbs = 0, CodClassifIbsCbs = 0, CstIs = 0, CodClassTribIs = 0;
  double VItemRefTrib = 0, BaseCbsIbs = 0, AliquotaCbs = 0, AliquotaEfetivaCbs = 0, ValorCbs = 0, ValorCbsIsento = 0,
         AliquotaIbsEstadual = 0, AliquotaEfetivaIbsEstadual = 0, ValorIbsEstadual = 0, AliquotaIbsMunicipal = 0,
         AliquotaEfetivaIbsMunicipal = 0, ValorIbsMunicipal = 0, ValorIbsIsento = 0, BaseIs = 0, AliquotaIs = 0,
         ValorIs = 0, ReducaoAliquotaCbs = 0, ReducaoAliquotaIbsMun = 0, ReducaoAliquotaIbsEst = 0, DiferimentoCbs = 0,
         DiferimentoIbsEstadual = 0, DiferimentoIbsMunicipal = 0, ValorDiferimentoCbs = 0,
         ValorDiferimentoIbsEstadual = 0, ValorDiferimentoIbsMunicipal = 0;
  int CstReg = 0, ClassifTribReg = 0;
  double AliquotaIbsUfReg = 0, TribIbsUfReg = 0, AliquotaIbsMunReg = 0, TribIbsMunReg = 0, AliquotaCbsReg = 0,
         TribCbsReg = 0, AliquotaIbsUfGov = 0, TribIbsUfGov = 0, AliquotaIbsMunGov = 0, TribIbsMunGov = 0,
         AliquotaCbsGov = 0, TribCbsGov = 0;
  bool EhSuframa = false, EhOrgaoPublico = false;
  int ServidorPublico = 0, TipoEnteGov = 0;
  double PercentualRedutorGov = 0;
  int TipoOperGov = 0;
  bool EhZonaFranca = false, EhPessoaJuridica = false, EhNullGrupoIs = false, EhNullGrupoRegular = false;
  int IdCstIs = 0, IdCstIbsCbs = 0, IdCstIbsCbsReg = 0;
  QString IdReferenciaCst;
  int CodClassifPresumido = 0;
  double PercentualCredPresIbs = 0, PercentualCredPresCbs = 0, BaseCalculoCredPresumido = 0, ValorCredPresIbs = 0,
         ValorCredPresCbs = 0, ValorEstCredIbs = 0, ValorEstCredCbs = 0;
  QString LogNFChave;
  QJsonObject ToJson(bool UniversalTime = false) const;
  void FromJson(const QJsonObject& o);
  CAMPOS_JSON_METODOS
};

class TMovimentoImpostos {
 public:
  QString tag;
  QString description;
};
using TImpostosLanguages = std::vector<TMovimentoImpostos>;

class TMovimentoImpostosErrorModel {
 public:
  QString code;
  QString _message;
  int _type = 0;
  TImpostosLanguages languages;
};

class TMovimentoImpostosError {
 public:
  TMovimentoImpostosError() : error(std::make_unique<TMovimentoImpostosErrorModel>()) {}
  std::unique_ptr<TMovimentoImpostosErrorModel> error;
  QString RetornaMensagemErro() const;
  QJsonObject ToJson(bool UniversalTime = false) const;
  void FromJson(const QJsonObject& o);
  CAMPOS_JSON_METODOS
};

class TMovimentoImpostosMetodos {
 public:
  TMovimentoImpostosMetodos();
  ~TMovimentoImpostosMetodos();
  QString BuscaMovimentoImpostos(const QString& PJSONEnvio, const QString& sPfFileLog);
  std::unique_ptr<TMovimentoImpostosError> Error;

  QJsonObject ToJson(bool UniversalTime = false) const;
  void FromJson(const QJsonObject& o);
  CAMPOS_JSON_METODOS

  static QString Rota() { return QStringLiteral("/api/fiscal/tributacao"); }
  static QString MensagemM3802();
  static QString MensagemM3802b();
  static QString MensagemM3800();

 private:
  QString ExecutaRequisicao(const QString& Rota, const QString& Metodo, const QString& Corpo);
  // Two lines into the log: stamp + " Envio: " + Rotulo and stamp + " Erro.: " + Texto.
  void GravaLogDuasLinhas(const QString& Rotulo, const QString& Texto);
  QString FResponse;
  QString FArquivoLog;
  bool FDepura = false;
};
