#pragma once
// XML-DSig of NF-e documents through libxmlsec1 (OpenSSL): enveloped signature, RSA-SHA1,
// inclusive C14N 1.0, the certificate in KeyInfo/X509Data. Used by the connector to sign and by
// the local tax authority to verify.

#include <QByteArray>
#include <QString>

struct _xmlDoc;
struct _xmlNode;

namespace nfecon {

// Thrown with a text fit for the user (never the password).
class EAssinatura {
 public:
  explicit EAssinatura(QString m) : Mensagem(std::move(m)) {}
  QString Mensagem;
};

// Starts libxml2 and libxmlsec1 once per process.
void IniciaXmlSec();

// Signs Elemento (it carries the Id attribute the reference points to) with the PKCS#12 key;
// the Signature element goes into the parent of Elemento, after it.
void AssinaElemento(_xmlDoc* Documento, _xmlNode* Elemento, const QString& PathCertificado,
                    const QString& PasswordCertificado);

// Parses Xml, signs every element named NomeElemento that has an Id attribute and no signature
// beside it, and returns the document text (without the XML declaration when SemDeclaracao).
QByteArray AssinaXml(const QByteArray& Xml, const char* NomeElemento, const QString& PathCertificado,
                     const QString& PasswordCertificado, bool SemDeclaracao);

// Verifies every ds:Signature of the document against the certificate in its KeyInfo, which
// must chain to the authority file CaPem. True when there is at least one signature and all
// verify; Erro says why not.
bool VerificaAssinaturas(_xmlDoc* Documento, const QString& CaPem, QString& Erro);

}  // namespace nfecon
