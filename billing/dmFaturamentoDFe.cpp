// The party check of a received electronic document (CNPJ_DFeCTeValido).
#include "billing/dmFaturamento.h"
#include "billing/dmFaturamentoServer.h"
#include "core/Aplicacao.h"
#include "platform/data/Field.h"
#include "platform/data/SQLDataSet.h"

namespace {

// The content of an element of upper-case XML: after the first opening tag without attributes
// up to the first closing tag; else after the first opening tag with attributes (the content
// then begins with them); else empty. Prefixed tags are not recognized.
QString ElementoDFeMaiusculo(const QString& Xml, const QString& Tag) {
  const QString fecha = QStringLiteral("</") + Tag + u'>';
  const QString simples = u'<' + Tag + u'>';
  qsizetype i = Xml.indexOf(simples);
  qsizetype f = Xml.indexOf(fecha);
  // For <CNPJ>123</CNPJ> the opening tag starts at 0 and is 6 long and the closing tag is at 9, so
  // 3 characters are taken from position 6. A closing tag that precedes the end of the opening one
  // is refused, which avoids a negative length.
  if (i >= 0 && f >= 0 && f >= i + simples.size()) return Xml.mid(i + simples.size(), f - i - simples.size());
  // The trailing space ends the tag name, so a search for TOMA does not stop at TOMA3.
  const QString comAtributos = u'<' + Tag + u' ';
  i = Xml.indexOf(comAtributos);
  if (i >= 0 && f >= 0 && f >= i + comAtributos.size())
    return Xml.mid(i + comAtributos.size(), f - i - comAtributos.size());
  return {};
}

// Searching inside the outer element keeps the CNPJ of another party, such as the issuer, from
// being picked up.
QString ElementoDFeAninhado(const QString& Xml, const QString& Externo, const QString& Interno) {
  const QString fora = ElementoDFeMaiusculo(Xml, Externo);
  return fora.isEmpty() ? QString() : ElementoDFeMaiusculo(fora, Interno);
}

}  // namespace

// False for a key that was not received, true for a received row whose XML is blank, otherwise
// whether the relevant party's CNPJ equals the current company's.
bool TdmFaturamento::CNPJ_DFeCTeValido(const QString& sPfChaveNFe) {
  TSQLDataSet& ds = *FServidor->sdsAuxC;
  QByteArray bytes;
  bool achou = false;
  try {
    ds.Close();
    ds.SetCommandText(QStringLiteral("SELECT XML_NOTA FROM FAT_XMLNFE_RECEBIDO WHERE CHAVE_NFE = :CHAVE"));
    ds.ParamByName(QStringLiteral("CHAVE")).SetAsString(sPfChaveNFe);
    ds.Open();
    achou = !ds.IsEmpty();
    if (achou && !ds.Fields()[0]->IsNull()) bytes = ds.Fields()[0]->AsBytes();
    ds.Close();
  } catch (...) {
    // The server's dataset is shared, so it is closed before the error goes on.
    ds.Close();
    throw;
  }
  if (!achou) return false;
  if (bytes.trimmed().isEmpty()) return true;
  // The element helpers match upper-case tags only.
  const QString xml = QString::fromUtf8(bytes).toUpper();
  QString cnpj;
  if (!ElementoDFeMaiusculo(xml, QStringLiteral("INFCTE")).isEmpty()) {
    // TOMA4 holds the service taker's own data. Without a CNPJ there, the TOMA3 code points to
    // another party: 3 reads the CNPJ inside DEST, and an unlisted code leaves it empty, which
    // ends in false.
    cnpj = ElementoDFeAninhado(xml, QStringLiteral("TOMA4"), QStringLiteral("CNPJ"));
    if (cnpj.isEmpty()) {
      const QString toma = ElementoDFeAninhado(xml, QStringLiteral("TOMA3"), QStringLiteral("TOMA")).trimmed();
      const QString parte = toma == u"0"   ? QStringLiteral("REM")
                            : toma == u"1" ? QStringLiteral("EXPED")
                            : toma == u"2" ? QStringLiteral("RECEB")
                            : toma == u"3" ? QStringLiteral("DEST")
                                           : QString();
      if (!parte.isEmpty()) cnpj = ElementoDFeAninhado(xml, parte, QStringLiteral("CNPJ"));
    }
  } else {
    cnpj = ElementoDFeAninhado(xml, QStringLiteral("DEST"), QStringLiteral("CNPJ"));
  }
  cnpj = cnpj.trimmed();
  return !cnpj.isEmpty() && Aplicacao && cnpj == Aplicacao->CNPJ();
}
