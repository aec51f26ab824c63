// The numbering register (GER_NUMERADOR): the next number of a row may not fall at or below the
// greatest number already used in the table and column the row names.
#include <QRegularExpression>
#include <QVariant>
#include <memory>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeral.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/ui/Dialogs.h"

namespace {

// The table's column names (upper case) as the catalogue has them; empty when there is no table.
QStringList ColunasDaTabela(const QString& tabela) {
  auto ds = AbreConsultaConexao(QStringLiteral("select trim(RDB$FIELD_NAME) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = :TABELA"),
               {tabela});
  QStringList colunas;
  for (ds->First(); !ds->Eof(); ds->Next()) colunas << ds->Fields()[0]->AsString().trimmed().toUpper();
  return colunas;
}

// A plain identifier that names a table of the database and one of its columns; anything else
// never reaches the statement.
void ConfereIdentificador(const QString& nome, const QStringList& existentes, const QString& tipo) {
  static const QRegularExpression simples(QStringLiteral("^[A-Z][A-Z0-9_$]{0,62}$"));
  if (!simples.match(nome).hasMatch() || !existentes.contains(nome))
    throw EDatabaseError(QStringLiteral("%1 inválida no numerador: %2").arg(tipo, nome));
}

}  // namespace

void TdmGeral::cdsMntNumeradorBeforePost(TDataSet& DataSet) {
  const QString tabela = DataSet.FieldByName(QStringLiteral("TABELA"))->AsString().trimmed().toUpper();
  const QString numerador = DataSet.FieldByName(QStringLiteral("NUMERADOR"))->AsString().trimmed().toUpper();
  const QStringList colunas = ColunasDaTabela(tabela);
  if (colunas.isEmpty()) throw EDatabaseError(QStringLiteral("Tabela inválida no numerador: %1").arg(tabela));
  ConfereIdentificador(tabela, {tabela}, QStringLiteral("Tabela"));

  // The receipt counter is the greatest invoice number of the "ECF" series.
  const bool cupom = numerador == QLatin1String("NUMERO_CUPOM");
  const QString coluna = cupom ? QStringLiteral("NUMERO_NOTA_FISCAL") : numerador;
  ConfereIdentificador(coluna, colunas, QStringLiteral("Coluna"));
  QString sql = QStringLiteral("select max(%1) from %2 where 1 = 1").arg(coluna, tabela);
  QVariantList valores;
  if (colunas.contains(QLatin1String("EMPRESA"))) {
    sql += QStringLiteral(" and EMPRESA = :EMPRESA");
    valores << (Aplicacao ? Aplicacao->Empresa() : 0);
  }
  if (colunas.contains(QLatin1String("REVENDA"))) {
    sql += QStringLiteral(" and REVENDA = :REVENDA");
    valores << (Aplicacao ? Aplicacao->Revenda() : 0);
  }
  if (cupom) {
    if (!colunas.contains(QLatin1String("SERIE_NOTA_FISCAL")))
      throw EDatabaseError(QStringLiteral("Coluna inválida no numerador: SERIE_NOTA_FISCAL"));
    sql += QStringLiteral(" and SERIE_NOTA_FISCAL = 'ECF'");
  }
  auto ds = AbreConsultaConexao(sql, valores);
  const TField* maior = ds->Fields()[0];
  const qint64 maximo = maior->IsNull() ? 0 : maior->AsLargeInt();
  const qint64 proximo = DataSet.FieldByName(QStringLiteral("PROXIMO_NUMERO"))->AsLargeInt();
  if (!maior->IsNull() && maximo >= proximo) {
    ShowMessage(QStringLiteral("Número menor que o mínimo [%1] aceitável para esta tabela").arg(maximo));
    Abort();
  }

  if (GravaLogNumerador || GravaLogAlteracao) {
    const QString chave = DataSet.FieldByName(QStringLiteral("EMPRESA"))->AsString() + QLatin1Char('-') +
                          DataSet.FieldByName(QStringLiteral("REVENDA"))->AsString() + QLatin1Char('-') +
                          DataSet.FieldByName(QStringLiteral("NUMERADOR"))->AsString() + QLatin1Char('-') +
                          DataSet.FieldByName(QStringLiteral("TABELA"))->AsString();
    const auto& audita = GravaLogNumerador ? GravaLogNumerador : GravaLogAlteracao;
    audita(DataSet, QStringLiteral("GER_NUMERADOR"), chave,
           DataSet.State() == dsInsert ? QStringLiteral("I") : QStringLiteral("A"), -1, -1);
  }
}
