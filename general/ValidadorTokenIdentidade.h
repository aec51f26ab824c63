#pragma once
// Checks an ID token (a JSON Web Token signed with RS256) issued by the identity platform:
// the signature with the platform's public key (its JSON Web Key Set), the issuer, the audience
// (our client id) and the validity window. Only a token that passes every check gives claims.

#include <QJsonObject>
#include <QString>

#include "platform/rtl/SysUtils.h"

// Raised with the reason when a token is refused.
class ETokenInvalido : public Exception {
 public:
  using Exception::Exception;
};

class TValidadorTokenIdentidade {
 public:
  // EmissorEsperado: the "iss" the token must carry; Audiencia: the client id it must be for.
  TValidadorTokenIdentidade(QString EmissorEsperado, QString Audiencia);

  // The key set (the JSON text of {"keys": [...]}) used for the signature check.
  void DefineChaves(const QString& JWKS);
  // Tolerance for clocks that differ (seconds; default 120).
  void DefineTolerancia(int segundos) { FTolerancia = segundos; }
  // The moment "now" for the validity window (seconds since 1970; 0: the system clock).
  void DefineAgora(qint64 segundos) { FAgora = segundos; }

  // The claims of a token that passed every check; ETokenInvalido otherwise.
  QJsonObject Valida(const QString& Token) const;

  // The bytes of a base64url text (padding by the text's length; a remainder of 1 is invalid).
  // False when the text does not decode.
  static bool DecodificaBase64Url(const QString& Texto, QByteArray& Bytes);
  static QString CodificaBase64Url(const QByteArray& Bytes);

 private:
  bool AssinaturaConfere(const QJsonObject& Chave, const QByteArray& Assinado, const QByteArray& Assinatura) const;

  QString FEmissorEsperado;
  QString FAudiencia;
  QJsonObject FChaves;
  int FTolerancia = 120;
  qint64 FAgora = 0;
};
