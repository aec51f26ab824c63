#pragma once
// One federated sign-in attempt on the Microsoft identity platform: the authorization-code flow
// with PKCE (S256), the browser opened as an application window on the authorization address, a
// small HTTP listener on 127.0.0.1 that receives the redirect with the code, the token request,
// and the signed-in user taken from the ID token of the token reply once its signature (RS256,
// the platform's published keys), issuer, audience and validity were checked.
//
// Calling order: create, RequestUserLogin, WaitForAuthorizationCode, GetAccessToken,
// decodeJWTpart, read Usuario().Login, free. Tokens and codes are never logged.

#include <QJsonObject>
#include <QMutex>
#include <QString>
#include <memory>

#include "platform/ui/ProgramaExterno.h"

struct TUsuarioAutenticado {
  QString Nome;   // claim "name" (empty when the token has none)
  QString Login;  // claim "unique_name", else "upn", "preferred_username" or "email"
  QString IP;     // claim "ipaddr" (empty when the token has none)
};

class TEscutaRedirecionamento;

class TAzureFederatedAuth {
 public:
  // The sign-in authority used when none is given.
  static QString AutoridadePadrao() { return QStringLiteral("https://login.microsoftonline.com"); }
  // The longest wait for the redirect, in milliseconds.
  static constexpr int TempoMaximoEspera = 180000;
  static constexpr int PortaPadrao = 5001;

  // Sets up the attempt and starts the listener on 127.0.0.1 at the redirect address's port
  // (5001 when it has none or a non-numeric one). Autoridade: the host part of the endpoints
  // (empty: AutoridadePadrao).
  TAzureFederatedAuth(const QString& ClientId, const QString& RedirectUri, const QString& Scope,
                      const QString& TenantName, const QString& Autoridade = QString());
  ~TAzureFederatedAuth();
  TAzureFederatedAuth(const TAzureFederatedAuth&) = delete;
  TAzureFederatedAuth& operator=(const TAzureFederatedAuth&) = delete;

  QString GetAuthorizationUrl() const;
  // Starts "chrome.exe" with "--app=" and the authorization address.
  void RequestUserLogin();
  // Waits for the code the redirect brings (checked every 100 ms). Ends with an empty code when
  // the listener is not running or msLimite has passed; the end of the launched browser process
  // does not end it (that process may have handed the address to a browser already open). Stops
  // the listener in every case.
  QString WaitForAuthorizationCode(int msLimite = TempoMaximoEspera);
  // Exchanges the code (with the PKCE verifier) for tokens, checks the ID token of the reply and
  // returns the access token. Raises on an HTTP failure, a reply without "access_token" or
  // "id_token", and a refused ID token (ETokenInvalido).
  QString GetAccessToken(const QString& AuthCode);
  // Fills Usuario from the claims of the checked ID token and returns their JSON text. The token
  // passed in (the access token, meant for the resource API and not checkable here) is never the
  // source of the identity; without a checked ID token the result and Usuario stay empty.
  QString decodeJWTpart(const QString& base64);

  bool Autenticado() const { return FAutenticado; }
  void SetAutenticado(bool v) { FAutenticado = v; }
  TUsuarioAutenticado Usuario() const { return FUsuario; }
  void SetUsuario(const TUsuarioAutenticado& v) { FUsuario = v; }

  // For inspection.
  QString State() const { return FState; }
  QString AuthEndpoint() const { return FAuthEndpoint; }
  QString TokenEndpoint() const { return FTokenEndpoint; }
  QString KeysEndpoint() const { return FKeysEndpoint; }
  QString Issuer() const { return FIssuer; }
  quint16 PortaEscuta() const;
  bool Escutando() const;

  // The reply page of the listener for a request target ("/path?query"); stores the code when the
  // request carries one with our state.
  QByteArray TrataRequisicao(const QByteArray& Alvo);

 private:
  static QString Aleatorio(int bytes);

  TInicioPrograma Rec;
  QString FTenantName;
  QString FClientId;
  QString FRedirectUri;
  QString FScope;
  QString FAuthEndpoint;
  QString FTokenEndpoint;
  QString FKeysEndpoint;
  QString FIssuer;
  QString FState;
  QString FCodeVerifier;
  std::unique_ptr<TEscutaRedirecionamento> FHTTPServer;
  mutable QMutex FTrava;  // guards FAuthCode, written by the listener's thread
  QString FAuthCode;
  bool FAutenticado = false;
  TUsuarioAutenticado FUsuario;
  QJsonObject FClaimsIdentidade;  // claims of the checked ID token
};
