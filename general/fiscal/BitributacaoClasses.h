#pragma once
// The request, reply and error classes of the dual-taxation web API ("/Pecas/PecPecaDuasTributacoes/"):
// plain classes whose public fields travel in JSON under their own names (see CamposJSON.h), with
// explicit ToJson/FromJson. A member absent from a reply keeps its default.
#include <QJsonObject>
#include <QString>
#include <memory>
#include <vector>

#include "general/fiscal/CamposJSON.h"

// One invoice, or a range of invoices by issue date.
class TNFRequest_bitributacao {
 public:
  int Empresa = 0;
  int Revenda = 0;
  double NumeroNotaFiscal = 0;
  QString SerieNotaFiscal;
  QString TipoTransacao;
  int Contador = 0;
  // "A" counter sale, "O" workshop, "P" parts (from the transaction type, see AtendimentoDoTipo).
  QString TipoAtendimento;
  QString StatusBitributacao;
  CamposJSON::TDataHora DataEmissaoInicio;
  CamposJSON::TDataHora DataEmissaoFim;
  QJsonObject ToJson(bool UniversalTime = false) const;
  void FromJson(const QJsonObject& o);
  CAMPOS_JSON_METODOS
};

// One part line of a workshop order ("O") or of a budget request (any other kind).
class TNFRequest_Bitrib_Oficina {
 public:
  int Empresa = 0;
  int Revenda = 0;
  int Contato = 0;
  int NroDocumento = 0;
  int NroSolicitacao = 0;
  int NroLancamento = 0;
  QString TipoAtendimento;
  QString AtendimentoVemDaOS;
  QJsonObject ToJson(bool UniversalTime = false) const;
  void FromJson(const QJsonObject& o);
  CAMPOS_JSON_METODOS
};

// One dual-taxation movement of a part.
class TPecPecaDuasTributacoes {
 public:
  int Empresa = 0;
  int Revenda = 0;
  int ItemEstoque = 0;
  QString ItemEstoquePublico;
  CamposJSON::TDataHora DataHoraEntradaSaida;
  QString OperacaoEntradaSaida;
  QString TipoOperacao;
  CamposJSON::TDataHora DataHoraDocumento;
  int NumeroNotaFiscal = 0;
  QString SerieNotaFiscal;
  QString TipoTransacao;
  int Contador = 0;
  int OrdemItemNf = 0;
  QString CodigoFci;
  QString NfeChaveAcesso;
  double AliquotaIcms = 0;
  double AliquotaIcmsRetido = 0;
  int CodigoTributacaoItem = 0;
  int CodigoFiscalOperacao = 0;
  double QuantidadeNota = 0;
  double QuantidadeSaldo = 0;
  QString Status;
  QJsonObject ToJson(bool UniversalTime = false) const;
  void FromJson(const QJsonObject& o);
  CAMPOS_JSON_METODOS
};

// An invoice still waiting for its dual-taxation processing.
class TNotasPendentes {
 public:
  int Empresa = 0;
  int Revenda = 0;
  int NumeroNotaFiscal = 0;
  QString SerieNotaFiscal;
  QString TipoTransacao;
  int Contador = 0;
  CamposJSON::TDataHora DataEntradaSaida;
  QString TipoAtendimento;
  QString TipoNota;
  QString SubTipoTransacao;
  QString StatusBitributacao;
  QJsonObject ToJson(bool UniversalTime = false) const;
  void FromJson(const QJsonObject& o);
  CAMPOS_JSON_METODOS
};

// The reply of the routes: Codigo 0 is success.
class TRetornoBitributacao {
 public:
  int Codigo = 1;
  QString Mensagem;
  std::vector<TPecPecaDuasTributacoes> ItensNota;
  std::vector<TPecPecaDuasTributacoes> ItensNotaEntradaReferenciada;
  bool PermiteCancelarExcluirNota = false;
  std::vector<TPecPecaDuasTributacoes> ItensComMovimentacao;
  std::vector<TNotasPendentes> NotasPendentes;
  QJsonObject ToJson(bool UniversalTime = false) const;
  void FromJson(const QJsonObject& o);
  CAMPOS_JSON_METODOS
};

// The filters of the web system's consultation page; -1, empty texts and zero dates are unset.
class TFiltrosConsultaMovimentoBiTributacao {
 public:
  TFiltrosConsultaMovimentoBiTributacao(int pEmpresa, int pRevenda) : Empresa(pEmpresa), Revenda(pRevenda) {}
  int Empresa = 0;
  int Revenda = 0;
  int NumeroNotaFiscal = -1;
  QString SerieNotaFiscal;
  QString TipoTransacao;
  int Contador = -1;
  int ItemEstoque = -1;
  QString ItemEstoquePublico;
  QString ItemDescricao;
  CamposJSON::TDataHora DataInicial;
  CamposJSON::TDataHora DataFinal;
  QJsonObject ToJson(bool UniversalTime = false) const;
  void FromJson(const QJsonObject& o);
  CAMPOS_JSON_METODOS
};

// ---- Errors (filled from the failure that ended a call) ----
class TBitributacaoLanguage {
 public:
  QString tag;
  QString description;
};
using TQRQuarnLanguages = std::vector<TBitributacaoLanguage>;

class TBitributacaoErrorModel {
 public:
  QString code;
  QString _message;
  int _type = 0;
  TQRQuarnLanguages languages;
};

class TBitributacaoError {
 public:
  TBitributacaoError() : error(std::make_unique<TBitributacaoErrorModel>()) {}
  std::unique_ptr<TBitributacaoErrorModel> error;
  // The description of the last entry tagged "pt-br" (any case); else the model's message.
  QString RetornaMensagemErro() const;
  QJsonObject ToJson(bool UniversalTime = false) const;
  void FromJson(const QJsonObject& o);
  CAMPOS_JSON_METODOS
};
