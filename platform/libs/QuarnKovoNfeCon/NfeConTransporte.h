#pragma once
// One SOAP 1.2 call over HTTPS (libcurl): the dealership's PKCS#12 certificate as TLS client
// certificate, the server's certificate and host name verified; and the failure of the JSON calls'
// bounded reply wait.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include "NfeConRetorno.h"
#include "platform/net/RespostaHttpLimitada.h"

namespace nfecon {

// The largest reply taken from the authority (16 MiB, the XML layer's own cap; its replies are far
// smaller): a larger one is dropped while it arrives.
constexpr qsizetype TamanhoMaximoResposta = 16 * 1024 * 1024;

struct TResultadoHttp {
  bool Conectou = false;  // an HTTP answer arrived (and was within TamanhoMaximoResposta)
  bool Excedeu = false;   // the reply passed TamanhoMaximoResposta: refused, Corpo empty
  long CodigoHttp = 0;
  QByteArray Corpo;
  QString Erro;  // transport failure text (never the password)
};

TResultadoHttp PostSoap(const QString& Url, const QString& Acao, const QByteArray& Envelope,
                        const QString& PathCertificado, const QString& PasswordCertificado);

// True when a TLS connection to the address's host and port opens within a few seconds.
bool AlcancaEndereco(const QString& Url);

// The failure reply of a JSON call whose reply did not come to its end (LeRespostaHttpLimitada):
// 9300 for a reply past the bound, 9100 for a deadline that passed (PrazoMs) or a redirect to
// another origin. Quem names the peer in the reason ("integrador fiscal (Status)").
TRetorno FalhaDaLeitura(TLeituraHttp Leitura, const QString& Quem, const QUrl& Url, const QUrl& Desvio, int PrazoMs);

}  // namespace nfecon
