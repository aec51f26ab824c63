#pragma once
// What the login and the main window ask of the general client module, the general-functions
// module and the web front end, gathered in one replaceable set. The main window fills it with
// the modules it created; a service that is not there keeps the default written beside it.
// Tests replace single entries (the web API, the password dialog).

#include <QString>
#include <functional>

#include "platform/rtl/SysUtils.h"

struct TVarLogin {
  QString RamalUsuario;
  QString Modalidade;
  QString TipoMarca;
  int VendedorUsuario = 0;
  int DepartamentoUsuario = 0;
  int MecanicoUsuario = 0;
};

struct TServicosLogin {
  // The database date (no time part). Default: the application object's read of the server.
  std::function<TDateTime()> DataBD;
  // Records the workstation on the user and returns the session details. Default: bound
  // statements on GER_USUARIO and FAT_VENDEDOR.
  std::function<TVarLogin(int Usuario, int Empresa, int Revenda, const QString& IP)> AtualizaVarLogin;
  // Whether the database is marked as the production database. Default: True (no warning).
  std::function<bool()> EhBaseDeProducao;
  // True when the web front end takes over the session. Default: False.
  std::function<bool()> AbrirWebControleMenus;
  // Sends a JSON body; returns the reply text. Raises on a transport failure. Default: a plain
  // HTTP request.
  std::function<QString(const QString& Metodo, const QString& URL, const QString& Corpo)> RequisicaoJSON;
  // Shows the change-password dialog modally. Default: TfrmMntSenha.
  std::function<void()> MostraTrocaSenha;
  // Federated sign-in: true with the login of the signed-in user (Senha stays empty: the login
  // takes that user without a password check). Default: the identity provider's sign-in in the
  // browser (TAzureFederatedAuth).
  std::function<bool(QString& Login, QString& Senha)> AutenticacaoFederada;
  // A refused password of the user, counted against the wrong-password policy of the dealership
  // (company, dealership) and blocking the user at its daily limit. False when the user has
  // just been blocked; Mensagem receives the warning for the user. Raises on a database error.
  // (An accepted login clears the count when it records the session: AtualizaVarLogin.)
  // Default: the general client module's count, with the dealership's USA_CONTROLE_SENHAS and
  // LIMITE_SENHAS_DIGITADAS ("Usuário ou senha inválida." alone without that module).
  std::function<bool(int Usuario, int Empresa, int Revenda, QString& Mensagem)> GravaSenhaErrada;
  // Version check of the general-functions library (raises on refusal). Default: nothing.
  std::function<void(const QString& Versao)> VerificaVersao;
  // Runs after the session is set (decimal places of parts, closing of the menu dataset).
  std::function<void()> AposLogin;

  // The defaults above.
  static TServicosLogin Padrao();
};
