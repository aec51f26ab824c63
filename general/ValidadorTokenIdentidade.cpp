/*
 * Verifies an RS256 identity token against a stored key set and returns its claims. Valida splits
 * the token, decodes its three parts, looks for a key that confirms the signature, and then judges
 * issuer, audience and times; the first failed check raises ETokenInvalido. DefineChaves must have
 * run before, since an empty key set confirms no signature. The helpers wrap OpenSSL: ChavePublica
 * builds the key from its JSON form and AssinaturaConfere uses it for a single check.
 */
#include "general/ValidadorTokenIdentidade.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <memory>

namespace {

// This and the next five types are unique_ptr deleters. Each OpenSSL object has its own release
// function, and the early returns below rely on them to free what was already created.
struct TLiberaPKey {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct TLiberaCtx {
  void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
struct TLiberaMdCtx {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
struct TLiberaBN {
  void operator()(BIGNUM* p) const { BN_free(p); }
};
struct TLiberaBld {
  void operator()(OSSL_PARAM_BLD* p) const { OSSL_PARAM_BLD_free(p); }
};
struct TLiberaParam {
  void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};

// Text that does not parse, or whose root is not an object, gives an empty object; Valida reads
// that as a malformed token.
QJsonObject ObjetoDe(const QByteArray& Json) {
  QJsonParseError erro;
  const QJsonDocument doc = QJsonDocument::fromJson(Json, &erro);
  if (erro.error != QJsonParseError::NoError || !doc.isObject()) return {};
  return doc.object();
}

// An RSA public key from the modulus and exponent of a JSON Web Key.
std::unique_ptr<EVP_PKEY, TLiberaPKey> ChavePublica(const QJsonObject& Chave) {
  QByteArray n, e;
  if (!TValidadorTokenIdentidade::DecodificaBase64Url(Chave.value(QLatin1String("n")).toString(), n) ||
      !TValidadorTokenIdentidade::DecodificaBase64Url(Chave.value(QLatin1String("e")).toString(), e) || n.isEmpty() ||
      e.isEmpty())
    return nullptr;
  // The bytes are an unsigned number, most significant byte first: the common exponent "AQAB"
  // decodes to 01 00 01, which is 65537.
  std::unique_ptr<BIGNUM, TLiberaBN> bn(
      BN_bin2bn(reinterpret_cast<const unsigned char*>(n.constData()), n.size(), nullptr));
  std::unique_ptr<BIGNUM, TLiberaBN> be(
      BN_bin2bn(reinterpret_cast<const unsigned char*>(e.constData()), e.size(), nullptr));
  // The builder keeps pointers to the two numbers until OSSL_PARAM_BLD_to_param runs, so bn and be
  // must outlive that call.
  std::unique_ptr<OSSL_PARAM_BLD, TLiberaBld> bld(OSSL_PARAM_BLD_new());
  if (!bn || !be || !bld) return nullptr;
  if (!OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, bn.get()) ||
      !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, be.get()))
    return nullptr;
  std::unique_ptr<OSSL_PARAM, TLiberaParam> params(OSSL_PARAM_BLD_to_param(bld.get()));
  std::unique_ptr<EVP_PKEY_CTX, TLiberaCtx> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0) return nullptr;
  EVP_PKEY* chave = nullptr;
  if (EVP_PKEY_fromdata(ctx.get(), &chave, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0) return nullptr;
  return std::unique_ptr<EVP_PKEY, TLiberaPKey>(chave);
}

// "aud" may be one text or a list of texts; in a list, one exact match is enough. Any other type,
// or a missing claim, does not match.
bool AudienciaConfere(const QJsonValue& aud, const QString& esperada) {
  if (aud.isString()) return aud.toString() == esperada;
  if (aud.isArray()) {
    for (const QJsonValue& v : aud.toArray())
      if (v.isString() && v.toString() == esperada) return true;
  }
  return false;
}

}  // namespace

TValidadorTokenIdentidade::TValidadorTokenIdentidade(QString EmissorEsperado, QString Audiencia)
    : FEmissorEsperado(std::move(EmissorEsperado)), FAudiencia(std::move(Audiencia)) {}

// Replaces the whole set. Text that is not a JSON object leaves it empty, and Valida then refuses
// tokens at the signature step.
void TValidadorTokenIdentidade::DefineChaves(const QString& JWKS) { FChaves = ObjetoDe(JWKS.toUtf8()); }

bool TValidadorTokenIdentidade::DecodificaBase64Url(const QString& Texto, QByteArray& Bytes) {
  Bytes.clear();
  QByteArray b = Texto.toLatin1();
  b.replace('-', '+').replace('_', '/');
  // Four characters carry three bytes, so the length tells the missing padding: "QQ" (2) becomes
  // "QQ==" and decodes to "A", "QUI" (3) becomes "QUI=" and decodes to "AB". One character left
  // over holds 6 bits, less than a byte.
  switch (b.size() % 4) {
    case 1:
      return false;
    case 2:
      b += "==";
      break;
    case 3:
      b += '=';
      break;
    default:
      break;
  }
  // Without the abort option, Qt would skip characters outside the alphabet and return bytes for a
  // damaged text.
  const auto r = QByteArray::fromBase64Encoding(b, QByteArray::AbortOnBase64DecodingErrors);
  if (!r) return false;
  Bytes = *r;
  return true;
}

QString TValidadorTokenIdentidade::CodificaBase64Url(const QByteArray& Bytes) {
  return QString::fromLatin1(Bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool TValidadorTokenIdentidade::AssinaturaConfere(const QJsonObject& Chave, const QByteArray& Assinado,
                                                  const QByteArray& Assinatura) const {
  const auto chave = ChavePublica(Chave);
  if (!chave) return false;
  std::unique_ptr<EVP_MD_CTX, TLiberaMdCtx> md(EVP_MD_CTX_new());
  if (!md || EVP_DigestVerifyInit(md.get(), nullptr, EVP_sha256(), nullptr, chave.get()) <= 0) return false;
  // Compared with 1 because OpenSSL returns 0 for a signature that does not match and may return a
  // negative value on an error.
  return EVP_DigestVerify(md.get(), reinterpret_cast<const unsigned char*>(Assinatura.constData()), Assinatura.size(),
                          reinterpret_cast<const unsigned char*>(Assinado.constData()), Assinado.size()) == 1;
}

QJsonObject TValidadorTokenIdentidade::Valida(const QString& Token) const {
  // Split keeps empty parts, so "a.b." still counts as three, with an empty signature.
  const QStringList partes = Token.split(QLatin1Char('.'));
  if (partes.size() != 3) throw ETokenInvalido(QStringLiteral("Token de identidade mal formado."));
  QByteArray cabecalhoJson, payloadJson, assinatura;
  if (!DecodificaBase64Url(partes[0], cabecalhoJson) || !DecodificaBase64Url(partes[1], payloadJson) ||
      !DecodificaBase64Url(partes[2], assinatura))
    throw ETokenInvalido(QStringLiteral("Token de identidade mal formado."));
  const QJsonObject cabecalho = ObjetoDe(cabecalhoJson);
  const QJsonObject claims = ObjetoDe(payloadJson);
  if (cabecalho.isEmpty() || claims.isEmpty()) throw ETokenInvalido(QStringLiteral("Token de identidade mal formado."));
  // The verification below is fixed to RSA with SHA-256, so a header naming another algorithm is
  // refused here.
  if (cabecalho.value(QLatin1String("alg")).toString() != QLatin1String("RS256"))
    throw ETokenInvalido(QStringLiteral("Algoritmo de assinatura do token não aceito."));

  // The key named by the token (any RSA key of the set when the token names none).
  const QString kid = cabecalho.value(QLatin1String("kid")).toString();
  // The signature covers the encoded header and payload joined by a dot, exactly as received; JSON
  // written again from the decoded objects could differ in its bytes.
  const QByteArray assinado = partes[0].toLatin1() + '.' + partes[1].toLatin1();
  bool conferiu = false;
  for (const QJsonValue& v : FChaves.value(QLatin1String("keys")).toArray()) {
    const QJsonObject chave = v.toObject();
    if (chave.value(QLatin1String("kty")).toString() != QLatin1String("RSA")) continue;
    if (!kid.isEmpty() && chave.value(QLatin1String("kid")).toString() != kid) continue;
    if (AssinaturaConfere(chave, assinado, assinatura)) {
      conferiu = true;
      break;
    }
  }
  if (!conferiu) throw ETokenInvalido(QStringLiteral("Assinatura do token de identidade inválida."));

  // The claims are judged after the signature is confirmed, so these messages refer to content the
  // key's holder signed.
  if (claims.value(QLatin1String("iss")).toString() != FEmissorEsperado)
    throw ETokenInvalido(QStringLiteral("Emissor do token de identidade inválido."));
  if (!AudienciaConfere(claims.value(QLatin1String("aud")), FAudiencia))
    throw ETokenInvalido(QStringLiteral("O token de identidade não foi emitido para esta aplicação."));
  const qint64 agora = FAgora != 0 ? FAgora : QDateTime::currentSecsSinceEpoch();
  const QJsonValue exp = claims.value(QLatin1String("exp"));
  // "exp" is required. With "exp" 1000 and a tolerance of 120, the token passes up to second 1120
  // and is refused at 1121.
  if (!exp.isDouble() || static_cast<qint64>(exp.toDouble()) + FTolerancia < agora)
    throw ETokenInvalido(QStringLiteral("Token de identidade expirado."));
  const QJsonValue nbf = claims.value(QLatin1String("nbf"));
  // "nbf" is optional. With "nbf" 1000 and a tolerance of 120, the token is accepted from second
  // 880.
  if (nbf.isDouble() && static_cast<qint64>(nbf.toDouble()) - FTolerancia > agora)
    throw ETokenInvalido(QStringLiteral("Token de identidade ainda não é válido."));
  return claims;
}
