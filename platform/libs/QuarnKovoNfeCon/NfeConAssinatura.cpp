/*
 * Signs elements of NF-e documents with the key of a PKCS#12 certificate file and checks the
 * signatures of a parsed document, using libxml2 and libxmlsec1. AssinaXml parses the text,
 * settles the namespace, collects the elements of the given name that have an Id, has
 * AssinaElemento sign those not yet signed and writes the tree back as bytes. VerificaAssinaturas
 * collects the Signature elements and checks them against a trusted certificate file. Both
 * directions start the library through IniciaXmlSec and register the Id attributes before
 * references are resolved.
 */
#include "NfeConAssinatura.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <xmlsec/app.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <QFile>
#include <QLoggingCategory>
#include <functional>
#include <mutex>
#include <vector>

namespace nfecon {

namespace {

Q_LOGGING_CATEGORY(lcNfeAssinatura, "quarn.nfe.assinatura")

std::once_flag gInicio;

// libxmlsec1's own error lines go to the log category, not to the standard error stream.
void ErroXmlSec(const char* arquivo, int linha, const char* funcao, const char* objeto, const char* assunto,
                int razao, const char* mensagem) {
  Q_UNUSED(arquivo);
  Q_UNUSED(linha);
  Q_UNUSED(objeto);
  qCDebug(lcNfeAssinatura) << funcao << assunto << razao << mensagem;
}
// Set only when each start-up step succeeded. The start runs once per process, so after a failure
// this stays false and later calls raise the same error.
bool gIniciado = false;

const xmlChar kNsDsig[] = "http://www.w3.org/2000/09/xmldsig#";

// Without a DTD libxml2 does not know that "Id" attributes are identifiers, and a reference such
// as "#NFe123" would find nothing. Values already registered are skipped, so calling this again
// for the next element to sign is harmless.
void RegistraIds(xmlDocPtr doc, xmlNodePtr no) {
  for (xmlNodePtr n = no; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    xmlAttrPtr a = xmlHasProp(n, BAD_CAST "Id");
    if (a) {
      xmlChar* v = xmlNodeListGetString(doc, a->children, 1);
      if (v && !xmlGetID(doc, v)) xmlAddID(nullptr, doc, v, a);
      xmlFree(v);
    }
    RegistraIds(doc, n->children);
  }
}

// Looks through all later siblings, not just the next one, because AssinaElemento puts the
// signature after the element it signs. This keeps a second run from signing again.
bool TemAssinaturaApos(xmlNodePtr el) {
  for (xmlNodePtr n = el->next; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST "Signature")) return true;
  return false;
}

// Walks the tree in document order, including elements nested inside a match; an element without
// an Id is left out because a signature could not refer to it.
void ColetaElementos(xmlNodePtr no, const char* nome, std::vector<xmlNodePtr>& saida) {
  for (xmlNodePtr n = no; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (xmlStrEqual(n->name, BAD_CAST nome) && xmlHasProp(n, BAD_CAST "Id")) saida.push_back(n);
    ColetaElementos(n->children, nome, saida);
  }
}

// Elements without a namespace go into the NF-e namespace, declared on the root: an NFe
// element cut out of its nfeProc loses the inherited default namespace, and a signature made
// without it would not match the document the authority receives.
void PoeNamespaceNfe(xmlNodePtr raiz) {
  // A root that already has a namespace leaves the whole tree untouched. Otherwise, only elements
  // without a namespace are moved, so one with its own keeps it.
  if (!raiz || raiz->ns) return;
  xmlNsPtr ns = xmlNewNs(raiz, BAD_CAST "http://www.portalfiscal.inf.br/nfe", nullptr);
  std::function<void(xmlNodePtr)> aplica = [&](xmlNodePtr n) {
    for (; n; n = n->next) {
      if (n->type != XML_ELEMENT_NODE) continue;
      if (!n->ns) xmlSetNs(n, ns);
      aplica(n->children);
    }
  };
  aplica(raiz);
}

}  // namespace

void IniciaXmlSec() {
  std::call_once(gInicio, [] {
    // The order matters: the XML parser first, then the xmlsec core, then its crypto layer, each
    // relying on the one before.
    xmlInitParser();
    if (xmlSecInit() < 0) return;
    if (xmlSecCryptoAppInit(nullptr) < 0) return;
    if (xmlSecCryptoInit() < 0) return;
    xmlSecErrorsSetCallback(ErroXmlSec);
    // Base64 values on one line and no line feeds around them.
    xmlSecBase64SetDefaultLineSize(1 << 24);
    xmlSecSetDefaultLineFeed(BAD_CAST "");
    gIniciado = true;
  });
  if (!gIniciado) throw EAssinatura(QStringLiteral("Não foi possível iniciar a biblioteca de assinatura XML."));
}

// Changes the tree in place: on success a filled Signature follows the element, and on failure
// after its insertion it is taken out again. The element must belong to doc.
void AssinaElemento(xmlDocPtr doc, xmlNodePtr el, const QString& PathCertificado, const QString& PasswordCertificado) {
  IniciaXmlSec();
  xmlChar* id = xmlGetProp(el, BAD_CAST "Id");
  if (!id || !*id) {
    xmlFree(id);
    throw EAssinatura(QStringLiteral("O elemento \"%1\" não tem o atributo Id a assinar.")
                          .arg(QString::fromUtf8(reinterpret_cast<const char*>(el->name))));
  }
  // The byte array holds its own copy of the Id, so the libxml2 string can be freed at once.
  const QByteArray uri = "#" + QByteArray(reinterpret_cast<const char*>(id));
  xmlFree(id);
  RegistraIds(doc, xmlDocGetRootElement(doc));

  xmlNodePtr sig = xmlSecTmplSignatureCreate(doc, xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
  if (!sig) throw EAssinatura(QStringLiteral("Não foi possível montar a assinatura."));
  // The template is linked into the tree before signing, because the reference is looked up in
  // this document and the canonical form depends on the namespaces in scope at that place.
  xmlAddNextSibling(el, sig);
  xmlNodePtr ref =
      xmlSecTmplSignatureAddReference(sig, xmlSecTransformSha1Id, nullptr, BAD_CAST uri.constData(), nullptr);
  // Transforms run in the order they are added: the signature itself is excluded first, then the
  // canonical form is made that the digest is taken from.
  xmlSecTmplReferenceAddTransform(ref, xmlSecTransformEnvelopedId);
  xmlSecTmplReferenceAddTransform(ref, xmlSecTransformInclC14NId);
  xmlNodePtr ki = xmlSecTmplSignatureEnsureKeyInfo(sig, nullptr);
  xmlNodePtr x509 = xmlSecTmplKeyInfoAddX509Data(ki);
  // Adds only an empty place; the certificate loaded with the key is written into it during
  // signing.
  xmlSecTmplX509DataAddCertificate(x509);

  // No formatting text inside the signature: the NF-e rules forbid edit characters between tags.
  std::function<void(xmlNodePtr)> semBrancos = [&](xmlNodePtr no) {
    for (xmlNodePtr n = no->children; n;) {
      // The next sibling is remembered first, since the current node may be freed.
      xmlNodePtr prox = n->next;
      if (n->type == XML_TEXT_NODE && xmlIsBlankNode(n)) {
        xmlUnlinkNode(n);
        xmlFreeNode(n);
      } else if (n->type == XML_ELEMENT_NODE) {
        semBrancos(n);
      }
      n = prox;
    }
  };
  // Must come before signing: blank text inside SignedInfo is part of the signed bytes, and
  // removing it later would invalidate the signature.
  semBrancos(sig);
  const QByteArray caminho = QFile::encodeName(PathCertificado);
  const QByteArray senha = PasswordCertificado.toUtf8();
  xmlSecKeyPtr chave =
      xmlSecCryptoAppKeyLoad(caminho.constData(), xmlSecKeyDataFormatPkcs12, senha.constData(), nullptr, nullptr);
  if (!chave) {
    xmlUnlinkNode(sig);
    xmlFreeNode(sig);
    throw EAssinatura(QStringLiteral("Não foi possível abrir o certificado digital \"%1\": arquivo ausente, "
                                     "inválido ou senha incorreta.")
                          .arg(PathCertificado));
  }
  xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
  // The context now owns the key and frees it when destroyed, so the key has no release of its
  // own.
  ctx->signKey = chave;
  const int r = xmlSecDSigCtxSign(ctx, sig);
  xmlSecDSigCtxDestroy(ctx);
  if (r < 0) {
    xmlUnlinkNode(sig);
    xmlFreeNode(sig);
    throw EAssinatura(QStringLiteral("A assinatura do documento falhou."));
  }
}

QByteArray AssinaXml(const QByteArray& Xml, const char* NomeElemento, const QString& PathCertificado,
                     const QString& PasswordCertificado, bool SemDeclaracao) {
  IniciaXmlSec();
  // The parser is kept off the network, and blank text in the document is preserved because no
  // option to drop it is given.
  xmlDocPtr doc = xmlReadMemory(Xml.constData(), static_cast<int>(Xml.size()), nullptr, "UTF-8", XML_PARSE_NONET);
  if (!doc) throw EAssinatura(QStringLiteral("O XML a assinar não é um documento XML válido."));
  PoeNamespaceNfe(xmlDocGetRootElement(doc));
  // The elements are collected before the first one is signed, so the search does not run over a
  // tree that is growing.
  std::vector<xmlNodePtr> alvos;
  ColetaElementos(xmlDocGetRootElement(doc), NomeElemento, alvos);
  try {
    if (alvos.empty())
      throw EAssinatura(
          QStringLiteral("O XML a assinar não tem o elemento \"%1\" com Id.").arg(QString::fromLatin1(NomeElemento)));
    for (xmlNodePtr el : alvos)
      if (!TemAssinaturaApos(el)) AssinaElemento(doc, el, PathCertificado, PasswordCertificado);
  } catch (...) {
    // The tree is freed here before the error goes on, as the normal release at the end is
    // skipped.
    xmlFreeDoc(doc);
    throw;
  }
  QByteArray saida;
  if (SemDeclaracao) {
    xmlBufferPtr buf = xmlBufferCreate();
    // Dumping only the root leaves out the XML declaration. Formatting is off (the last 0), since
    // added indentation would change content already signed.
    xmlNodeDump(buf, doc, xmlDocGetRootElement(doc), 0, 0);
    saida = QByteArray(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
  } else {
    xmlChar* mem = nullptr;
    int tam = 0;
    xmlDocDumpMemoryEnc(doc, &mem, &tam, "UTF-8");
    saida = QByteArray(reinterpret_cast<const char*>(mem), tam);
    xmlFree(mem);
  }
  xmlFreeDoc(doc);
  return saida;
}

// Returns true only if at least one signature exists and each one verifies. Erro is written on
// failure only, so it keeps its earlier content after a success.
bool VerificaAssinaturas(xmlDocPtr doc, const QString& CaPem, QString& Erro) {
  IniciaXmlSec();
  RegistraIds(doc, xmlDocGetRootElement(doc));
  std::vector<xmlNodePtr> assinaturas;
  std::function<void(xmlNodePtr)> coleta = [&](xmlNodePtr no) {
    for (xmlNodePtr n = no; n; n = n->next) {
      if (n->type != XML_ELEMENT_NODE) continue;
      // The search does not go down into a Signature once found, so one nested inside another is
      // not checked separately.
      if (xmlSecCheckNodeName(n, xmlSecNodeSignature, kNsDsig))
        assinaturas.push_back(n);
      else
        coleta(n->children);
    }
  };
  coleta(xmlDocGetRootElement(doc));
  if (assinaturas.empty()) {
    Erro = QStringLiteral("Documento sem assinatura.");
    return false;
  }
  xmlSecKeysMngrPtr mngr = xmlSecKeysMngrCreate();
  xmlSecCryptoAppDefaultKeysMngrInit(mngr);
  const QByteArray ca = QFile::encodeName(CaPem);
  // The certificates in this file become the trust anchors against which the certificate carried
  // in a signature is validated; if it cannot be loaded, the check fails.
  if (xmlSecCryptoAppKeysMngrCertLoad(mngr, ca.constData(), xmlSecKeyDataFormatPem, xmlSecKeyDataTypeTrusted) < 0) {
    xmlSecKeysMngrDestroy(mngr);
    Erro = QStringLiteral("Cadeia de certificação indisponível.");
    return false;
  }
  bool ok = true;
  for (xmlNodePtr s : assinaturas) {
    xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(mngr);
    const int r = xmlSecDSigCtxVerify(ctx, s);
    // A negative result means the check could not be carried out, another status that it did not
    // succeed; both give the same message. The context is destroyed before the loop stops at the
    // first failure.
    if (r < 0 || ctx->status != xmlSecDSigStatusSucceeded) {
      ok = false;
      Erro = QStringLiteral("Assinatura difere do calculado.");
    }
    xmlSecDSigCtxDestroy(ctx);
    if (!ok) break;
  }
  xmlSecKeysMngrDestroy(mngr);
  return ok;
}

}  // namespace nfecon
