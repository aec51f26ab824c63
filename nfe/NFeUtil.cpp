/*
 * Builds the nfeProcB2B text by joining the note's own XML with a header block computed from it.
 * The XML is used twice: the nfeProc or NFe element is cut out as text and copied through, and the
 * whole input is loaded into a note object from which the header and the prod entries are read.
 * The small helpers format each value and wrap it in an escaped element. Resultado is cleared
 * first and filled only by the last statement, so an early return leaves it empty.
 */
#include "nfe/NFeUtil.h"

#include "nfe/NotaFiscalEletronica.h"
#include "nfe/Produto.h"
#include "util/QelUtils.h"

namespace {

// Only Valor is escaped; Nome goes in as it stands and must already be a valid element name. An
// empty Valor still writes the element, with nothing inside.
QString Elemento(const char* Nome, const QString& Valor) {
  const QString n = QLatin1String(Nome);
  return QStringLiteral("<") + n + QStringLiteral(">") + Valor.toHtmlEscaped() + QStringLiteral("</") + n +
         QStringLiteral(">");
}

QString Valor2(double v) { return FormatFloat(QStringLiteral("0.00"), v, FormatSettings()); }

QString Data(TDateTime d) {
  // A date of zero counts as not set and gives an empty text, so the element is written empty.
  return d > 0 ? FormatDateTime(QStringLiteral("yyyy-mm-dd"), d, FormatSettings()) : QString();
}

}  // namespace

void MontaNfeProcB2B(const QString& Xml, bool FornecedorAutomotivo, QString& Resultado, TDateTime PrevisaoEntrega) {
  Resultado.clear();
  QString documento = ExtraiTagXML(Xml, QStringLiteral("nfeProc"), true);
  // A note without its protocol has no nfeProc around it, so the bare NFe is the second choice.
  if (documento.isEmpty()) documento = ExtraiTagXML(Xml, QStringLiteral("NFe"), true);
  if (documento.isEmpty()) return;
  TNotaFiscalEletronica nota;
  QString erro;
  if (!Xml.isEmpty() && CarregaNotaDeXML(Xml, nota, erro)) return;
  const TIde& ide = *nota.Identificacao();
  QString cab = QStringLiteral("<iCab versao=\"1\">");
  cab += Elemento("fMensg", QString());
  cab += Elemento("nDoc", QStringLiteral("0"));
  cab += Elemento("dEmiDoc", Data(ide.dhEmi));
  cab += Elemento("tpNF", QStringLiteral("380"));
  cab += Elemento("nNF", QString::number(static_cast<qlonglong>(ide.nNF)));
  cab += Elemento("serie", QString::number(ide.serie));
  cab += Elemento("dEmi", Data(ide.dhEmi));
  cab += Elemento("dhPrevEntrega",
                  FormatDateTime(QStringLiteral("yyyy-mm-dd\"T\"hh:nn:ss"), PrevisaoEntrega, FormatSettings()));
  cab += Elemento("nFatImport", QString());
  cab += Elemento("chNFe", nota.ChaveDeAcessoAtual());
  cab += Elemento("vProd", Valor2(nota.TotalICMS()->vProd));
  cab += QStringLiteral("<partes><emit>") + Elemento("tpEmit", QStringLiteral("001")) +
         Elemento("cEmit", nota.Emitente()->CNPJ()) + QStringLiteral("</emit><comprador>") +
         Elemento("tpComprador", QStringLiteral("001")) + Elemento("cComprador", nota.Destinatario()->CNPJCPF()) +
         QStringLiteral("</comprador></partes>");
  int linha = 0;
  for (int i = 0; i < nota.Produtos().Count(); ++i) {
    const TProduto* p = nota.Produtos()[i];
    cab += QStringLiteral("<prod>");
    // Incremented before use, so the items are numbered from 1.
    cab += Elemento("nLin", QString::number(++linha));
    cab += Elemento("cProd", p->cProd());
    cab += Elemento("cAdicProdClie", p->cProd());
    cab += Elemento("npComp", p->xPed());
    cab += Elemento("vProd", Valor2(p->vProd));
    // Two decimals here as well: a unit price of 1.234 goes out as 1.23.
    cab += Elemento("vUnCom", Valor2(p->vUnCom));
    cab += Elemento("unidMedProd", QStringLiteral("PCE"));
    if (FornecedorAutomotivo)
      cab +=
          QStringLiteral("<automotivo>") + Elemento("tpFornec", QStringLiteral("4")) + QStringLiteral("</automotivo>");
    cab += QStringLiteral("</prod>");
  }
  cab += QStringLiteral("</iCab>");
  // The note's XML is joined in without escaping or rewriting, because a change inside the signed
  // part would break its signature.
  Resultado = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><nfeProcB2B>") + documento +
              QStringLiteral("<NFeB2B>") + cab + QStringLiteral("</NFeB2B></nfeProcB2B>");
}
