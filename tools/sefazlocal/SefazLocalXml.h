#pragma once
// The readers the local authority's request handlers share: the parsed payload, the access key's
// parts and check digit, the environment rule and the certificate's CNPJ.

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QList>
#include <QRegularExpression>
#include <QString>

namespace sefazlocal {

inline const QString kNs = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
inline const QString kVerAplic = QStringLiteral("SEFAZLOCAL_1.0");

// A parsed request payload with small readers by element name (any namespace).
class TXml {
 public:
  explicit TXml(const QByteArray& Texto) {
    Doc = xmlReadMemory(Texto.constData(), static_cast<int>(Texto.size()), nullptr, "UTF-8",
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  }
  ~TXml() {
    if (Doc) xmlFreeDoc(Doc);
  }
  TXml(const TXml&) = delete;
  TXml& operator=(const TXml&) = delete;
  xmlNodePtr Raiz() const { return Doc ? xmlDocGetRootElement(Doc) : nullptr; }
  static xmlNodePtr Busca(xmlNodePtr no, const char* nome) {
    if (!no) return nullptr;
    for (xmlNodePtr n = no->children; n; n = n->next) {
      if (n->type != XML_ELEMENT_NODE) continue;
      if (xmlStrEqual(n->name, BAD_CAST nome)) return n;
      if (xmlNodePtr d = Busca(n, nome)) return d;
    }
    return nullptr;
  }
  static QList<xmlNodePtr> Todos(xmlNodePtr no, const char* nome) {
    QList<xmlNodePtr> r;
    if (!no) return r;
    for (xmlNodePtr n = no->children; n; n = n->next) {
      if (n->type != XML_ELEMENT_NODE) continue;
      if (xmlStrEqual(n->name, BAD_CAST nome))
        r.append(n);
      else
        r.append(Todos(n, nome));
    }
    return r;
  }
  static QString Texto(xmlNodePtr n) {
    if (!n) return {};
    xmlChar* c = xmlNodeGetContent(n);
    QString r = QString::fromUtf8(reinterpret_cast<const char*>(c));
    xmlFree(c);
    return r;
  }
  static QString Atributo(xmlNodePtr n, const char* nome) {
    if (!n) return {};
    xmlChar* c = xmlGetProp(n, BAD_CAST nome);
    QString r = QString::fromUtf8(reinterpret_cast<const char*>(c));
    xmlFree(c);
    return r;
  }
  QString Valor(const char* nome) const { return Texto(Busca(Raiz(), nome)); }
  xmlDocPtr Doc = nullptr;
};

inline QString DigitoChave(const QString& corpo) {
  int soma = 0, peso = 2;
  for (qsizetype i = corpo.size() - 1; i >= 0; --i) {
    soma += (corpo.at(i).unicode() - u'0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int resto = soma % 11;
  return QString::number(resto < 2 ? 0 : 11 - resto);
}

inline bool ChaveValida(const QString& chave) {
  static const QRegularExpression re(QStringLiteral("^\\d{44}$"));
  return re.match(chave).hasMatch() && DigitoChave(chave.left(43)) == chave.right(1);
}

inline QString Escapa(const QString& t) { return t.toHtmlEscaped(); }

inline const QString kAmbienteDiverge = QStringLiteral("252|Rejeição: Ambiente informado diverge do Ambiente de recebimento");

// Only the homologation environment is answered here.
inline bool AmbienteProducao(const QString& tpAmb) { return tpAmb == u"1"; }

// The parts of an access key: cUF, year and month (AAMM), CNPJ, model, series, number, emission
// form, numeric code (cNF).
struct TPartesChave {
  QString cUF, AAMM, Cnpj, Modelo;
  int Serie = 0;
  qint64 Numero = 0;
  QString tpEmis, cNF;
};
inline TPartesChave PartesDaChave(const QString& Chave) {
  TPartesChave p;
  p.cUF = Chave.left(2);
  p.AAMM = Chave.mid(2, 4);
  p.Cnpj = Chave.mid(6, 14);
  p.Modelo = Chave.mid(20, 2);
  p.Serie = Chave.mid(22, 3).toInt();
  p.Numero = Chave.mid(25, 9).toLongLong();
  p.tpEmis = Chave.mid(34, 1);
  p.cNF = Chave.mid(35, 8);
  return p;
}

// The CNPJ an ICP-Brasil certificate's common name carries: the 14 digits after its last ':'.
inline QString CnpjDoNomeSefazLocal(const QString& Nome) {
  const QString cnpj = Nome.mid(Nome.lastIndexOf(u':') + 1);
  static const QRegularExpression re(QStringLiteral("^\\d{14}$"));
  return re.match(cnpj).hasMatch() ? cnpj : QString();
}

}  // namespace sefazlocal
