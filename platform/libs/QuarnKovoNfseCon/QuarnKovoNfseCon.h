#pragma once
// libQuarnKovoNfseCon.so: the NFS-e connector. CancelaNFSe asks the municipal provider's
// cancellation address to cancel one service note of the dealership.
//
// Call interface (fixed, 23 arguments):
// - short strings by reference (arguments 1-13): one length byte followed by up to 255 characters
//   in the ANSI code page (Latin-1; other characters as "?"); a longer text is cut at 255.
// - wide texts (14-18) and the four out texts (20-23): NUL-terminated UTF-16 (char16_t) that may
//   be null (read as empty). The library stores in each out address a new text allocated with
//   malloc, which the caller releases with free; the caller passes them emptied (null).
// - 19: the note's emission date-time, days since 30/12/1899.
// - result: 1 when the provider confirmed the cancellation, else 0.
//
// Our own request format, marked as such: an HTTPS POST of a JSON object to the cancellation
// address (argument 17; https only, the provider's certificate and host name verified) with the
// header "X-Quarn-Formato: QuarnNfseCancelamento/1.0" and "Formato": "QuarnNfseCancelamento",
// "Versao": "1.0", then Municipio, ModeloLayout, EmpresaServico, Certificado, Cnpj,
// InscricaoMunicipal, Numero, Serie, Aedf, Usuario, Senha, Motivo, MotivoCodigo,
// MotivoComplemento, Protocolo, UrlEmissao and DataEmissao ("yyyy-mm-ddThh:nn:ss").
// The provider answers 2xx with a JSON object: "Cancelada" (true/false), "Status", "Descricao".
//
// Outputs: 20 the request sent (the password shown as "***"); 21 the status; 22 the
// description; 23 the provider's reply as it came. Failures of the connector give a status
// beginning "9": 9100 the provider could not be reached, did not answer in time or answered an
// HTTP error; 9300 an answer that is not the reply above; 9400 a request that could not be sent
// (no https address, no event loop in the process).
//
// Setting read from the environment: QUARN_NFSE_TIMEOUT, seconds of one call as a whole (default 60).
// The request carries the provider's user and password: a redirect is followed only within its origin.

#include <cstdint>

extern "C" {

typedef unsigned char* NfseStr;  // short string, by reference
typedef const char16_t* NfseTextoIn;
typedef char16_t* NfseTexto;

uint8_t CancelaNFSe(NfseStr CodMunicipio, NfseStr ModeloLayout, NfseStr EmpresaServico, NfseStr Certificado,
                    NfseStr Cnpj, NfseStr InscMunicipal, NfseStr NumeroNfse, NfseStr Serie, NfseStr Aedf,
                    NfseStr Usuario, NfseStr Senha, NfseStr Motivo, NfseStr MotivoCodigo, NfseTextoIn MotivoTexto,
                    NfseTextoIn MotivoComplemento, NfseTextoIn Protocolo, NfseTextoIn UrlCancelamento,
                    NfseTextoIn UrlEmissao, double DataEmissao, NfseTexto* Pedido, NfseTexto* Status,
                    NfseTexto* Descricao, NfseTexto* Resposta);
}

// The short-string form of the interface, for both sides of the call.
#include <QString>
#include <array>

namespace nfsecon {

using TShortString = std::array<unsigned char, 256>;

inline TShortString ParaShortString(const QString& Texto) {
  TShortString s{};
  const QByteArray b = Texto.left(255).toLatin1();  // characters outside Latin-1 become "?"
  s[0] = static_cast<unsigned char>(b.size());
  for (qsizetype i = 0; i < b.size(); ++i) s[static_cast<size_t>(i) + 1] = static_cast<unsigned char>(b[i]);
  return s;
}

inline QString DeShortString(const unsigned char* s) {
  if (!s) return QString();
  return QString::fromLatin1(reinterpret_cast<const char*>(s + 1), s[0]);
}

}  // namespace nfsecon
