/*
 * Reads one GER_REVENDA row into a dataset held in memory and gives out its fields as text. A
 * failed read is logged and comes back as a dataset without rows, so callers can go on printing.
 * CampoRevenda completes this by turning a closed or empty dataset, or an unknown field, into an
 * empty text.
 */
#include "taxswitch/RelRevenda.h"

#include <QLoggingCategory>

#include "core/dmConexao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/Field.h"
#include "platform/data/SQLDataSet.h"
#include "platform/rtl/SysUtils.h"

Q_LOGGING_CATEGORY(lcRelRevenda, "quarn.taxswitch.relatorio", QtInfoMsg)

std::unique_ptr<TClientDataSet> CarregaRevendaRelatorio(const QString& colunas, const QString& empresa,
                                                        const QString& revenda, bool CNPJSoDigitos) {
  auto cds = std::make_unique<TClientDataSet>();
  int codEmpresa = 0, codRevenda = 0;
  if (!TryStrToInt(empresa.trimmed(), codEmpresa) || !TryStrToInt(revenda.trimmed(), codRevenda)) return cds;
  if (!dmConexao || !dmConexao->SQLConnection) return cds;
  try {
    TSQLDataSet sds;
    sds.SetSQLConnection(dmConexao->SQLConnection);
    sds.SetCommandText(
        QStringLiteral("select %1 from GER_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA").arg(colunas));
    sds.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(codEmpresa);
    sds.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(codRevenda);
    TDataSetProvider dsp;
    dsp.SetDataSet(&sds);
    cds->SetData(dsp.GetPacket());
    // Null when the select list has no CNPJ column, which skips the clean-up.
    TField* cnpj = CNPJSoDigitos ? cds->FindField(QStringLiteral("CNPJ")) : nullptr;
    if (cnpj && !cds->IsEmpty() && !cnpj->IsNull()) {
      QString digitos;
      for (const QChar c : cnpj->AsString())
        if (c.isDigit()) digitos += c;
      // Edits only the copy in memory; nothing is sent back to the table.
      cds->Edit();
      cnpj->SetAsString(digitos);
      cds->Post();
    }
  } catch (const std::exception& e) {
    qCWarning(lcRelRevenda) << "GER_REVENDA" << codEmpresa << codRevenda << e.what();
    // Drops whatever was loaded before the exception, so callers do not get a half-prepared row.
    cds = std::make_unique<TClientDataSet>();
  }
  return cds;
}

QString CampoRevenda(const TClientDataSet& cds, const QString& campo) {
  if (!cds.Active() || cds.IsEmpty()) return QString();
  const TField* f = cds.FindField(campo);
  return f ? f->AsString() : QString();
}
