/*
 * Keeps per-area stock quantities and monthly stock-closing rows in the database, behind a C call
 * interface. The two stock calls do their work inside a ZbChamada wrapper and signal refusals by
 * throwing ZbFalha. Both write by trying an update first and inserting only when no row was hit,
 * and both undo just the transactions they opened themselves. The quantity call works on the
 * connection named by its caller, whereas the closing call uses the session's connection and
 * processing date, so the session context has to be handed over before it.
 */
#include "platform/libs/ZbPecas01/ZbPecas01.h"

#include <QDate>

#include "platform/libs/ZbGeral01/ZbComum.h"

namespace {

// Day counts start at 1899-12-30 and the cast drops the time of day, so 45292.75 gives 2024-01-01.
QDate ParaData(ZbDateTime v) { return QDate(1899, 12, 30).addDays(static_cast<qint64>(v)); }

}  // namespace

extern "C" {

// A decimal comma is accepted ("1,5" is read as 1.5), while empty or non-numeric text is refused
// because the conversion fails. The 1e-9 margin keeps rounding from rejecting a version equal to
// the minimum.
bool DLL_InicializaPecas01(const char16_t* VersaoBD, int32_t /*ChaveSessao*/) {
  QString v = ZbTexto(VersaoBD).trimmed();
  v.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double n = v.toDouble(&ok);
  return ok && n >= ZBPECAS01_VERSAO_BD_MINIMA - 1e-9;
}

void DLL_VersaoPecas01(const char16_t** Versao) {
  if (Versao) *Versao = ZbDevolveTexto(QStringLiteral(ZBPECAS01_VERSAO));
}

void DLL_FinalizaPecas01(int32_t /*ChaveSessao*/) { ZbSessao() = ZbContexto(); }

void DLL_AtualizaTAplicacaoPecas01(const ZbAplicacao* Aplicacao, const char16_t* Conexao, int32_t ChaveSessao) {
  ZbAtualizaContexto(Aplicacao, Conexao, ChaveSessao);
}

const char16_t* DLL_UltimoErroPecas01(void) { return ZbDevolveTexto(ZbErro()); }

double DLL_MovimentaItemCon(const char16_t* PConexao, int32_t PEmpresa, int32_t PRevenda, int32_t Codigo_Interno,
                            const char16_t* PCampo, const char16_t* Opcao, double Quantidade, bool UsaTransacao,
                            int32_t /*ChaveSessao*/) {
  return ZbChamada<double>(0, [&]() -> double {
    const QString campo = ZbTexto(PCampo).trimmed().toUpper();
    const QString area = ZbTexto(Opcao).trimmed().toUpper();
    // The column name is put into the SQL text below, since a placeholder cannot stand for an
    // identifier. This check must therefore stay ahead of every statement built from it.
    if (campo != QLatin1String("DISPONIVEL") && campo != QLatin1String("ORCADA"))
      throw ZbFalha(QStringLiteral("Campo de estoque inválido [%1].").arg(campo));
    if (area != QLatin1String("BALCAO") && area != QLatin1String("OFICINA"))
      throw ZbFalha(QStringLiteral("Área de estoque inválida [%1].").arg(area));
    QSqlDatabase db = ZbConexao(ZbTexto(PConexao));
    const QVariantList chave{PEmpresa, PRevenda, Codigo_Interno, area};
    const QString onde = QStringLiteral(" where EMPRESA = ? and REVENDA = ? and ITEM_ESTOQUE = ? and AREA = ?");
    // A quantity of 0 skips the write, which makes the call a plain read of the column.
    if (Quantidade != 0) {
      // True only when this call began the transaction. Otherwise commit and rollback stay with
      // the caller.
      const bool propria = UsaTransacao && db.transaction();
      try {
        // Without coalesce a null column would stay null after the addition; with it, null plus 5
        // gives 5. A negative quantity lowers the column.
        QSqlQuery u = ZbExecuta(db, QStringLiteral("update PEC_ITEM_AREA set %1 = coalesce(%1, 0) + ?").arg(campo) + onde,
                                QVariantList{Quantidade} + chave);
        if (u.numRowsAffected() <= 0)
          ZbExecuta(db,
                    QStringLiteral("insert into PEC_ITEM_AREA (EMPRESA, REVENDA, ITEM_ESTOQUE, AREA, %1) "
                                   "values (?, ?, ?, ?, ?)")
                        .arg(campo),
                    chave + QVariantList{Quantidade});
        if (propria && !db.commit()) throw ZbFalha(db.lastError().text());
      } catch (...) {
        if (propria) db.rollback();
        throw;
      }
    }
    return ZbEscalar(db, QStringLiteral("select %1 from PEC_ITEM_AREA").arg(campo) + onde, chave).toDouble();
  });
}

bool DLL_LancaEncerramentoItem(int32_t PEmpresa, int32_t PRevenda, int32_t Codigo_Interno, ZbDateTime DataInicial,
                               int32_t /*ChaveSessao*/, bool pEncerramento) {
  return ZbChamada<bool>(false, [&]() -> bool {
    QSqlDatabase db = ZbConexaoSessao();
    QSqlQuery q = ZbExecuta(db,
                            QStringLiteral("select QTD_CONTABIL, VAL_ESTOQUE from PEC_ITEM_REVENDA where EMPRESA = ? "
                                           "and REVENDA = ? and ITEM_ESTOQUE = ?"),
                            {PEmpresa, PRevenda, Codigo_Interno});
    if (!q.next())
      throw ZbFalha(QStringLiteral("Item [%1] sem estoque na Empresa/Revenda [%2/%3].")
                        .arg(Codigo_Interno)
                        .arg(PEmpresa)
                        .arg(PRevenda));
    if (!pEncerramento) return true;
    const QVariant qtd = q.value(0), val = q.value(1);
    QDate mes = ParaData(DataInicial);
    // Starting on day 1 keeps the last month in the loop whatever its day: from 31 January to 1
    // March the steps are 1 January, 1 February and 1 March, so three rows. Stepping from the 31st
    // would pass 1 March and miss that month.
    mes = QDate(mes.year(), mes.month(), 1);
    // Without a processing date the end is the start date itself, so just one month is written. An
    // end before the start month writes nothing and still returns true.
    QDate fim = ParaData(ZbSessao().DataProcessamento > 0 ? ZbSessao().DataProcessamento : DataInicial);
    const bool propria = db.transaction();
    try {
      for (; mes <= fim; mes = mes.addMonths(1)) {
        const QString anoMes = mes.toString(QStringLiteral("yyyyMM"));
        const QVariantList chave{PEmpresa, PRevenda, Codigo_Interno, anoMes};
        // Each month gets the same two figures read above, so running it again overwrites earlier
        // closings in the range with the item's present values.
        QSqlQuery u = ZbExecuta(db,
                                QStringLiteral("update PEC_ENCERRAMENTO_ITEM set QTD_CONTABIL = ?, VAL_ESTOQUE = ? "
                                               "where EMPRESA = ? and REVENDA = ? and ITEM_ESTOQUE = ? and ANO_MES = ?"),
                                QVariantList{qtd, val} + chave);
        if (u.numRowsAffected() <= 0)
          ZbExecuta(db,
                    QStringLiteral("insert into PEC_ENCERRAMENTO_ITEM (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO_MES, "
                                   "QTD_CONTABIL, VAL_ESTOQUE) values (?, ?, ?, ?, ?, ?)"),
                    chave + QVariantList{qtd, val});
      }
      if (propria && !db.commit()) throw ZbFalha(db.lastError().text());
    } catch (...) {
      if (propria) db.rollback();
      throw;
    }
    return true;
  });
}

}  // extern "C"
