#pragma once
// The "QuarnDmNfeRet" reply of the connector and the reading of the authority's SOAP answers.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

struct _xmlNode;

namespace nfecon {

class TRetorno {
 public:
  // Values in the order they are written; XML values go in CDATA sections.
  void Define(const QString& Nome, const QString& Valor);
  QString Valor(const QString& Nome) const;
  QString Texto() const;

  static TRetorno Falha(const QString& Status, const QString& Motivo, const QString& Detalhe);

 private:
  QList<QPair<QString, QString>> FValores;
};

struct TRespostaSefaz {
  QString Xml;  // the answer element (ret...) as text
  QString cStat, xMotivo, chNFe, nProt, dhRecbto, nRec;
  bool TemProtocolo = false;  // a protNFe/infProt or retEvento/infEvento answered for a document
  QString ProtNFe;            // the protNFe element as text, when there is one
};

// Reads a SOAP 1.2 answer: the first element whose name begins with "ret" and its values.
// False with Erro when the body is not such an answer.
bool LeRespostaSefaz(const QByteArray& Corpo, TRespostaSefaz& Resposta, QString& Erro);

// "2024-03-05T14:30:00-03:00" -> "2024/03/05 14:30:00" (the reply's processing date-time form).
QString DataHoraRetorno(const QString& DataHoraSefaz);

}  // namespace nfecon
