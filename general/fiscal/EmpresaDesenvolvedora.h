#pragma once
// The developer-company client of the maker's web API: the register of the software developer's
// company (CNPJ, technical manager, e-mail, phone, ...) that the NF-e carries in its technical
// manager group.
//
// Use (the adjustment-invoice step):
//   TRequest_RetornaEmpresaDesenvolvedora req;   // Empresa, Revenda: the session's; "S"; today
//   req.PreencheSessao();
//   TEmpresaDesenvolvedoraMetodos api;
//   const QString r = api.BuscaEmpresaDesenvedora(req.AsJSON());   // may raise EAbort
//   if (r.isEmpty()) -> no NF-e can be generated (the dialog was shown)
//   TResponse_GerEmpresaDesenvolvedora emp; emp.AssignFromJSON(r);
//
// The call posts to URL_API_QUARN (when set) or APIQuarnKovo + "/Geral/GerEmpresaDesenvolvedora/
// BuscaEmpresaDesenvolvedora" through TdmGeral::RequisicaoJSON, authenticated unless
// URL_API_QUARN is set and AutenticaQuarnKovo is off. It lives in the client process and shows
// its own dialogs:
//   - an empty reply: "Não foi possível localizar os dados da empresa desenvolvedora - entre em
//     contato com o suporte"; the result is empty;
//   - an HTTP error status: no dialog, the result is empty;
//   - any other failure (no connection, time-out, a method other than GET/POST): "Erro ao
//     encontrar API buscaEmpresaDesenvolvedora : QuarnKovo Web desatualizado ou parado.", then
//     EAbort (the step ends silently).
// Each failure writes "BuscaEmpresaDesenErrors/BuscaEmpresaDesen-<GUID>-<ddmmyyyyhhnnss>.txt"
// under the current folder (a failure to write it raises EInOutError) and a line of the rotating
// log ArquivoLogEmpresaDesenvolvedora().
#include <QJsonObject>
#include <QString>
#include <memory>
#include <vector>

#include "general/fiscal/CamposJSON.h"

class TRequest_RetornaEmpresaDesenvolvedora {
 public:
  int Empresa = 0;
  int Revenda = 0;
  QString Consolidado;
  QString Vigencia;  // "yyyy-mm-dd"
  // Empresa and Revenda of the session, Consolidado "S", Vigencia today.
  void PreencheSessao();
  QJsonObject ToJson(bool UniversalTime = false) const;
  void FromJson(const QJsonObject& o);
  CAMPOS_JSON_METODOS
};

class TResponse_GerEmpresaDesenvolvedora {
 public:
  QString CnpjEmpresaDesenv, RazaoSocialDesenv, NomeFantasiaDesenv, InscricaoEstadualDesenv, InscricaoMunicipalDesenv,
      EnderecoDesenv, NroEnderecoDesenv, BairroDesenv, CidadeDesenv;
  int CepDesenv = 0;
  QString UfDesenv, ComplementoDesenv, TelefoneDesenv, ResponsavelTecnicoDesenv, EmailDesenv;
  CamposJSON::TDataHora VigenciaInicial, VigenciaFinal;
  QJsonObject ToJson(bool UniversalTime = false) const;
  void FromJson(const QJsonObject& o);
  CAMPOS_JSON_METODOS
};

// One language entry of an error: tag ("pt-br", "en", ...) and its text.
class TEmpresaDesenvolvedora {
 public:
  QString tag;
  QString description;
};
using TSofthouseLanguages = std::vector<TEmpresaDesenvolvedora>;

class TEmpresaDesenvolvedoraErrorModel {
 public:
  QString code;
  QString _message;
  int _type = 0;
  TSofthouseLanguages languages;
};

class TEmpresaDesenvolvedoraError {
 public:
  TEmpresaDesenvolvedoraError() : error(std::make_unique<TEmpresaDesenvolvedoraErrorModel>()) {}
  std::unique_ptr<TEmpresaDesenvolvedoraErrorModel> error;
  // The description of the last entry tagged "pt-br" (any case); else the model's message.
  QString RetornaMensagemErro() const;
  QJsonObject ToJson(bool UniversalTime = false) const;
  void FromJson(const QJsonObject& o);
  CAMPOS_JSON_METODOS
};

class TEmpresaDesenvolvedoraMetodos {
 public:
  TEmpresaDesenvolvedoraMetodos();
  ~TEmpresaDesenvolvedoraMetodos();
  // Posts PJSONEnvio (a TRequest_RetornaEmpresaDesenvolvedora) and returns the reply text, or
  // an empty text (see above); EAbort after a failure outside an HTTP status.
  QString BuscaEmpresaDesenvedora(const QString& PJSONEnvio);
  // The error of the last call (a fresh one each call).
  std::unique_ptr<TEmpresaDesenvolvedoraError> Error;

  QJsonObject ToJson(bool UniversalTime = false) const;
  void FromJson(const QJsonObject& o);
  CAMPOS_JSON_METODOS

  static QString Rota() { return QStringLiteral("/Geral/GerEmpresaDesenvolvedora/BuscaEmpresaDesenvolvedora"); }
  // The rotating log of the failures: LogBuscaEmpresaDesenvolvedora.txt in the system's
  // temporary folder.
  static QString ArquivoLogEmpresaDesenvolvedora();

 private:
  QString ExecutaRequisicao(const QString& Rota, const QString& Metodo, const QString& Corpo);
  void GravaArquivoErro(const QString& Envio, const QString& Erro);
  QString FResponse;
};
