#pragma once
// One SOAP 1.2 call over HTTPS (libcurl): the dealership's PKCS#12 certificate as TLS client
// certificate, the server's certificate and host name verified.

#include <QByteArray>
#include <QString>

namespace nfecon {

struct TResultadoHttp {
  bool Conectou = false;  // an HTTP answer arrived
  long CodigoHttp = 0;
  QByteArray Corpo;
  QString Erro;  // transport failure text (never the password)
};

TResultadoHttp PostSoap(const QString& Url, const QString& Acao, const QByteArray& Envelope,
                        const QString& PathCertificado, const QString& PasswordCertificado);

// True when a TLS connection to the address's host and port opens within a few seconds.
bool AlcancaEndereco(const QString& Url);

}  // namespace nfecon
