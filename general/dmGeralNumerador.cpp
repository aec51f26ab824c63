// The numbering register (GER_NUMERADOR): the next number of a row may not fall at or below the
// greatest number already used in the table and column the row names. Only a column of whole
// numbers is checked: the greatest value of any other (a name, a password) is never read into a
// message, and the row is saved unchecked, as with a column the table does not have.
#include <QHash>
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
#include "util/MensagemDlg.h"

namespace {

// Only a plain SQL identifier (letters, digits, underscore) is ever written into a statement.
bool IdentificadorSimples(const QString& nome) {
  static const QRegularExpression simples(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,62}$"));
  return simples.match(nome).hasMatch();
}

// SMALLINT, INTEGER, BIGINT and NUMERIC/DECIMAL of scale 0.
bool ColunaInteira(const TField& campo) {
  const TFieldType tipo = campo.DataType();
  return IsIntegerFieldType(tipo) || ((tipo == ftBCD || tipo == ftFMTBcd) && campo.Size() == 0);
}

// The columns of the table (upper case) with whether each holds whole numbers, read from a query
// that returns no row; empty when the name is not a plain identifier or the query fails (no such
// table).
QHash<QString, bool> ColunasDaTabela(const QString& tabela) {
  if (!IdentificadorSimples(tabela)) return {};
  QHash<QString, bool> colunas;
  try {
    auto ds = AbreConsultaConexao(QStringLiteral("select * from %1 where 1 = 0").arg(tabela), {});
    for (int i = 0; i < ds->Fields().Count(); ++i) {
      const TField& campo = *ds->Fields()[i];
      colunas.insert(campo.FieldName().trimmed().toUpper(), ColunaInteira(campo));
    }
  } catch (const EDatabaseError&) {
    return {};
  }
  return colunas;
}

}  // namespace

void TdmGeral::cdsMntNumeradorBeforePost(TDataSet& DataSet) {
  const QString tabela = DataSet.FieldByName(QStringLiteral("TABELA"))->AsString().trimmed().toUpper();
  const QString numerador = DataSet.FieldByName(QStringLiteral("NUMERADOR"))->AsString().trimmed().toUpper();
  const QHash<QString, bool> colunas = ColunasDaTabela(tabela);
  const bool temEmpresa = colunas.contains(QLatin1String("EMPRESA"));
  const bool temRevenda = colunas.contains(QLatin1String("REVENDA"));
  // The receipt counter's greatest is an invoice number, whatever the kind of its own column.
  const bool cupom = numerador == QLatin1String("NUMERO_CUPOM");
  // The users' table is always checked, whatever the probe found; a column the probe saw counts
  // only when it holds whole numbers (the greatest of the query is checked again below).
  const bool temNumerador =
      colunas.contains(numerador) ? cupom || colunas.value(numerador) : tabela == QLatin1String("GER_USUARIO");

  if (temNumerador) {
    QString sql;
    QVariantList valores{Aplicacao ? Aplicacao->Empresa() : 0, Aplicacao ? Aplicacao->Revenda() : 0};
    if (cupom) {
      // The receipt counter is the greatest exit invoice number of the "ECF" series.
      sql = QStringLiteral(
          "select max(C.NUMERO_NOTA_FISCAL) from FAT_MOVIMENTO_CAPA C join FAT_TIPO_TRANSACAO T on "
          "T.TIPO_TRANSACAO = C.TIPO_TRANSACAO where C.EMPRESA = :EMPRESA and C.REVENDA = :REVENDA and "
          "C.SERIE_NOTA_FISCAL = 'ECF' and T.TIPO = 'S'");
    } else {
      if (!IdentificadorSimples(tabela) || !IdentificadorSimples(numerador))
        throw EDatabaseError(QStringLiteral("Nome inválido no numerador: %1.%2").arg(tabela, numerador));
      sql = QStringLiteral("select max(%1) from %2").arg(numerador, tabela);
      if (temEmpresa && temRevenda) {
        sql += QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA");
      } else if (temEmpresa) {
        sql += QStringLiteral(" where EMPRESA = :EMPRESA");
        valores.removeLast();
      } else {
        valores.clear();
      }
    }
    auto ds = AbreConsultaConexao(sql, valores);
    const TField* maior = ds->Fields()[0];
    // A greatest value that is no whole number (a column of the users' table the probe did not
    // see) leaves the row unchecked too.
    if (ColunaInteira(*maior)) {
      const qint64 maximo = maior->IsNull() ? 0 : maior->AsLargeInt();
      const qint64 proximo = DataSet.FieldByName(QStringLiteral("PROXIMO_NUMERO"))->AsLargeInt();
      if (maximo >= proximo) {
        ExibeMensagemDlg(QStringLiteral("Número menor que o mínimo [%1] aceitável para esta tabela").arg(maximo),
                         mtWarning, mbOKOnly);
        Abort();
      }
    }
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
