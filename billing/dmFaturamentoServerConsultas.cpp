// The billing server module's lookups: the customer's agreements.
#include "billing/dmFaturamentoServer.h"

#include <QStringList>

#include "core/Aplicacao.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SQLDataSet.h"
#include "platform/rtl/SysUtils.h"

// Lists the valid agreements open to the customer, each as code and description followed by a
// semicolon. Types other than "C" give an empty text without touching the database.
QString TdmFaturamentoServer::BuscaConvenio(int pEmpresa, int pRevenda, int pCliente, const QString& pTipo) {
  if (pTipo != QLatin1String("C")) return QString();
  sdsAuxB->Close();
  sdsAuxB->SetCommandText(QStringLiteral(
      "select FC.CONVENIO, FC.DESCRICAO, FC.TODOS_FORNECEDORES from FAT_CONVENIO FC where FC.EMPRESA = :Empresa and "
      "FC.REVENDA = :Revenda and FC.DTA_VALIDADE >= :Data and (FC.TODOS_FORNECEDORES = 'S' or exists (select 1 from "
      "FAT_CONVENIO_CONVENIADOS CC where CC.EMPRESA = FC.EMPRESA and CC.REVENDA = FC.REVENDA and CC.CONVENIO = "
      "FC.CONVENIO and CC.CLIENTE = :Cliente))"));
  // The parameters are rebuilt with explicit types, in the order of the statement, so none remain
  // from the dataset's former use.
  sdsAuxB->Params().Clear();
  sdsAuxB->Params().CreateParam(ftInteger, QStringLiteral("Empresa")).SetAsInteger(pEmpresa);
  sdsAuxB->Params().CreateParam(ftInteger, QStringLiteral("Revenda")).SetAsInteger(pRevenda);
  // An agreement expiring on the processing date itself is still valid, because the comparison is
  // "greater or equal".
  sdsAuxB->Params().CreateParam(ftDate, QStringLiteral("Data")).SetAsDateTime(
      Aplicacao ? Aplicacao->DataProcessamento() : TDateTime(0));
  sdsAuxB->Params().CreateParam(ftInteger, QStringLiteral("Cliente")).SetAsInteger(pCliente);
  // The texts are made here (no padding of the database's fixed-length texts), distinct and in
  // their own order.
  QStringList textos;
  try {
    sdsAuxB->Open();
    for (sdsAuxB->First(); !sdsAuxB->Eof(); sdsAuxB->Next()) {
      QString t = sdsAuxB->Fields()[0]->AsString() + QStringLiteral(" - ") + sdsAuxB->Fields()[1]->AsString();
      if (sdsAuxB->Fields()[2]->AsString() == QLatin1String("S")) t += QStringLiteral(" (Todos Fornecedores) ");
      textos << t;
    }
  } catch (...) {
    // The shared dataset is closed before the error goes on to the caller.
    sdsAuxB->Close();
    throw;
  }
  sdsAuxB->Close();
  textos.removeDuplicates();
  // The order is that of text, not of numbers: "10 - X" comes before "9 - Y".
  textos.sort();
  QString texto;
  // The last text ends in a semicolon too, so splitting the result yields an empty final piece.
  for (const QString& t : textos) texto += t + u';';
  return texto;
}
