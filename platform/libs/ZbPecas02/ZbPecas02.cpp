/*
 * Rebuilds the book quantity and stock value of parts from a month's opening balances plus later
 * notes, then repairs balance rows whose quantity and value contradict each other. Both recompute
 * calls run the rebuild before the repair, so the repair sees the rebuilt figures as well as the
 * rows the rebuild passed over. They take their database connection from the session context,
 * which has to be handed over first. The set of started sessions is only a register and is not
 * consulted by the recomputes.
 */
#include "platform/libs/ZbPecas02/ZbPecas02.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

#include "platform/libs/ZbGeral01/ZbComum.h"

namespace {

// The static is created on first use. Being a set, it counts a session key started twice once.
QSet<int32_t>& Sessoes() {
  static QSet<int32_t> s;
  return s;
}

// The consistent form of one balance row, or of every row of the dealership (item < 0).
void Normaliza(const QSqlDatabase& db, int32_t empresa, int32_t revenda, int32_t item) {
  // The condition text and the bound values grow together, because the placeholders are matched by
  // position.
  QString onde = QStringLiteral(" where EMPRESA = ? and REVENDA = ?");
  QVariantList chave{empresa, revenda};
  if (item >= 0) {
    onde += QStringLiteral(" and ITEM_ESTOQUE = ?");
    chave << item;
  }
  // A negative quantity is left out on purpose of range, so it survives to be listed by
  // DLL_AcertaEstoqueCompleto. A null quantity counts as 0. The last bracket limits the update to
  // rows that still have something to clear, so a row already at zero is not written again.
  ZbExecuta(db,
            QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 0, VAL_ESTOQUE = 0, "
                           "VAL_ESTOQUE_SEM_ICMSRET = 0, BASE_ICMS_RETIDO = 0, VAL_ICMS_RETIDO = 0") +
                onde +
                QStringLiteral(" and coalesce(QTD_CONTABIL, 0) >= 0 and coalesce(QTD_CONTABIL, 0) < 0.01 and "
                               "(coalesce(QTD_CONTABIL, 0) <> 0 or coalesce(VAL_ESTOQUE, 0) <> 0 or "
                               "coalesce(VAL_ESTOQUE_SEM_ICMSRET, 0) <> 0 or coalesce(BASE_ICMS_RETIDO, 0) <> 0 "
                               "or coalesce(VAL_ICMS_RETIDO, 0) <> 0)"),
            chave);
  // This covers the quantities the first statement leaves alone, from 0.01 up. A null or negative
  // value also counts as below 0.01: 12 units worth 0 get 0.12 in both value columns.
  ZbExecuta(db,
            QStringLiteral("update PEC_ITEM_REVENDA set VAL_ESTOQUE = QTD_CONTABIL * 0.01, "
                           "VAL_ESTOQUE_SEM_ICMSRET = QTD_CONTABIL * 0.01") +
                onde + QStringLiteral(" and QTD_CONTABIL >= 0.01 and coalesce(VAL_ESTOQUE, 0) < 0.01"),
            chave);
}

// The small addend lifts a day number that arithmetic left just under a whole one:
// 45351.9999999999 gives day 45352, 01/03/2024. The time of day is dropped.
QDate DataDe(ZbDateTime d) { return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(d + 1e-9))); }

// Book quantity and stock value rebuilt from the opening balance of the month of Data
// (PEC_ESTOQUEINICIAL) and the final notes moving stock from the month's first day on, for one
// item or every item of the dealership with an opening row (item < 0). Items without an opening
// row of that month keep their balances.
void RecompoeDoHistorico(const QSqlDatabase& db, int32_t empresa, int32_t revenda, int32_t item, const QDate& Data) {
  // A date value of 0 is 30/12/1899 and ends here, leaving the balances as they are.
  if (!Data.isValid() || Data.year() < 1900) return;
  // An opening balance stands for the start of a month, so a date of 17/03/2024 reads the balance
  // of 3/2024 and the notes from 01/03/2024 on.
  const QDate inicio(Data.year(), Data.month(), 1);
  QString filtroItem;
  QVariantList chaveItem;
  if (item >= 0) {
    filtroItem = QStringLiteral(" and E.ITEM_ESTOQUE = ?");
    chaveItem << item;
  }
  struct TSaldo {
    int Item;
    double Qtd, Val;
  };
  // The opening rows are read to the end and their query is closed before further statements run
  // on the connection.
  QList<TSaldo> saldos;
  {
    QSqlQuery q = ZbExecuta(db,
                            QStringLiteral("select E.ITEM_ESTOQUE, coalesce(E.QTD_CONTABIL, 0), coalesce(E.VAL_ESTOQUE, "
                                           "0) from PEC_ESTOQUEINICIAL E where E.EMPRESA = ? and E.REVENDA = ? and "
                                           "E.ANO = ? and E.MES = ?") +
                                filtroItem,
                            QVariantList{empresa, revenda, Data.year(), Data.month()} + chaveItem);
    while (q.next()) saldos.append({q.value(0).toInt(), q.value(1).toDouble(), q.value(2).toDouble()});
  }
  if (saldos.isEmpty()) return;
  // Transaction types that never move stock, separated by blanks.
  QStringList naoMovimenta;
  {
    QSqlQuery p = ZbExecuta(
        db, QStringLiteral("select TRANSACOES_NAO_MOVIMENTA from PEC_PARAMETRO where EMPRESA = ? and REVENDA = ?"),
        {empresa, revenda});
    // Commas and semicolons separate as well: "A1, B2;C3" gives three types. Without a parameter
    // row the list stays empty and no type is filtered out.
    if (p.next())
      naoMovimenta = p.value(0).toString().split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts);
  }
  QString filtroTransacao;
  QVariantList valoresTransacao;
  // An empty "not in ()" is not valid SQL, so the filter exists only when there is at least one
  // type, with one bound placeholder for each.
  if (!naoMovimenta.isEmpty()) {
    QStringList marcas;
    for (const QString& t : naoMovimenta) {
      marcas << QStringLiteral("?");
      valoresTransacao << t;
    }
    filtroTransacao = QStringLiteral(" and I.TIPO_TRANSACAO not in (") + marcas.join(QStringLiteral(", ")) + u')';
  }
  // An entry adds, an exit takes away; a return of goods sent to third parties (a return whose
  // original note is of subtype S) and the exits of subtype S do not move the book stock.
  const QString original = QStringLiteral(
      "coalesce((select first 1 T2.SUBTIPO_TRANSACAO from FAT_MOVIMENTO_CAPA C2 join FAT_TIPO_TRANSACAO T2 on "
      "T2.TIPO_TRANSACAO = C2.TIPO_TRANSACAO where C2.EMPRESA = C.EMPRESA and C2.REVENDA = C.REVENDA and "
      "C2.FATOPERACAO = C.FATOPERACAO_ORIGINAL and C.FATOPERACAO_ORIGINAL <> 0), '')");
  // The result is 1, 0 or -1. A return without a known original note compares '' with 'S' and
  // therefore still adds.
  const QString sinal = QStringLiteral(
                            "case when T.TIPO starting with 'E' then case when T.SUBTIPO_TRANSACAO = 'D' and %1 = "
                            "'S' then 0 else 1 end else case when T.SUBTIPO_TRANSACAO = 'S' then 0 else -1 end end")
                            .arg(original);
  // One sign expression fills both markers, so quantity and value move in the same direction.
  // VAL_CUSTO_MEDIO is summed as the amount of the line, not multiplied by the quantity. The left
  // join keeps lines whose fiscal code has no row, which then count as 'N'.
  const QString movimentos =
      QStringLiteral(
          "select I.ITEM_ESTOQUE, sum((%1) * coalesce(I.QUANTIDADE, 0)), sum((%1) * coalesce(I.VAL_CUSTO_MEDIO, 0)) "
          "from FAT_MOVIMENTO_ITEM I join FAT_MOVIMENTO_CAPA C on C.EMPRESA = I.EMPRESA and C.REVENDA = I.REVENDA "
          "and C.NUMERO_NOTA_FISCAL = I.NUMERO_NOTA_FISCAL and C.SERIE_NOTA_FISCAL = I.SERIE_NOTA_FISCAL and "
          "C.TIPO_TRANSACAO = I.TIPO_TRANSACAO and C.CONTADOR = I.CONTADOR join FAT_TIPO_TRANSACAO T on "
          "T.TIPO_TRANSACAO = I.TIPO_TRANSACAO left join FAT_CODFISCAL_OPERACAO O on O.EMPRESA = I.EMPRESA and "
          "O.REVENDA = I.REVENDA and O.CODFISCAL_OPERACAO = I.CODFISCAL_OPERACAO where I.EMPRESA = ? and I.REVENDA "
          "= ? and C.STATUS = 'F' and C.DTA_ENTRADA_SAIDA >= ? and coalesce(T.SUBTIPO_TRANSACAO, '') not in ('P', "
          "'Z') and coalesce(C.NF_FECHA_MOV_INT, 'N') <> 'S' and coalesce(O.SIMPLES_REMESSA_FCA, 'N') = 'N' and "
          "(I.TIPO_PEDIDO_RENAULT is null or I.TIPO_PEDIDO_RENAULT <> 480 or I.SEM_ESTOQUE = 'S')")
          .arg(sinal) +
      filtroTransacao + (item >= 0 ? QStringLiteral(" and I.ITEM_ESTOQUE = ?") : QString()) +
      QStringLiteral(" group by I.ITEM_ESTOQUE");
  QHash<int, QPair<double, double>> mov;
  {
    // The order of values must follow the statement: company, dealership, first day, excluded
    // types, item.
    QSqlQuery q = ZbExecuta(db, movimentos, QVariantList{empresa, revenda, inicio} + valoresTransacao + chaveItem);
    while (q.next()) mov.insert(q.value(0).toInt(), {q.value(1).toDouble(), q.value(2).toDouble()});
  }
  // The loop runs over the opening rows, not the movements, so an item that only has movements is
  // not touched.
  for (const TSaldo& s : saldos) {
    // An item without movements gets zeros and so returns to its opening balance.
    const QPair<double, double> m = mov.value(s.Item, {0, 0});
    double qtd = s.Qtd + m.first, val = s.Val + m.second;
    // Quantity and value are clamped separately: 10 units worth 50 less an exit of 12 worth 40
    // gives quantity 0 and value 10, and the next test then clears the value.
    if (qtd < 0) qtd = 0;
    if (val < 0) val = 0;
    // The same limits as in Normaliza: 0.005 units become 0 with value 0, while 4 units worth 0
    // get 0.04.
    if (qtd < 0.01) {
      qtd = 0;
      val = 0;
    } else if (val < 0.01) {
      val = qtd * 0.01;
    }
    // Rounding to three and two decimals removes the residue of floating-point sums before the
    // figures are stored and compared.
    qtd = std::round(qtd * 1000.0) / 1000.0;
    val = std::round(val * 100.0) / 100.0;
    // Both figures are bound twice, as new values and as the test that skips rows already holding
    // them. An item without a balance row matches nothing, and none is inserted.
    ZbExecuta(db,
              QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = ?, VAL_ESTOQUE = ? where EMPRESA = ? and "
                             "REVENDA = ? and ITEM_ESTOQUE = ? and (coalesce(QTD_CONTABIL, 0) <> ? or "
                             "coalesce(VAL_ESTOQUE, 0) <> ?)"),
              {qtd, val, empresa, revenda, s.Item, qtd, val});
  }
}

}  // namespace

extern "C" {

bool DLL_InicializaPecas02(const char16_t* VersaoBD, int32_t ChaveSessao) {
  QString v = ZbTexto(VersaoBD).trimmed();
  v.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double n = v.toDouble(&ok);
  Sessoes().insert(ChaveSessao);
  return ok && n >= ZBPECAS02_VERSAO_BD_MINIMA - 1e-9;
}

void DLL_AtualizaTAplicacaoPecas02(const ZbAplicacao* Aplicacao, const char16_t* Conexao, int32_t ChaveSessao) {
  ZbAtualizaContexto(Aplicacao, Conexao, ChaveSessao);
}

bool DLL_AcertaEstoque(int32_t pEmpresa, int32_t pRevenda, int32_t pItemEstoque, ZbDateTime pDataReferencia,
                       bool /*AProcessaEstoqueTerceiros*/, int32_t /*ChaveSessao*/) {
  return ZbChamada<bool>(false, [&]() -> bool {
    // A negative item means the whole dealership to the helpers, so it must be refused before they
    // run.
    if (pItemEstoque < 0) throw ZbFalha(QStringLiteral("Item [%1] inválido.").arg(pItemEstoque));
    QSqlDatabase db = ZbConexaoSessao();
    RecompoeDoHistorico(db, pEmpresa, pRevenda, pItemEstoque, DataDe(pDataReferencia));
    Normaliza(db, pEmpresa, pRevenda, pItemEstoque);
    return true;
  });
}

bool DLL_AcertaEstoqueCompleto(int32_t pEmpresa, int32_t pRevenda, ZbDateTime pDataInicial,
                               ZbDateTime /*pDataFinal*/, bool pMostraNegativo, bool /*pComprometido*/,
                               bool pAtualizaSaldos, bool /*pAtualizaDemandas*/,
                               const char16_t* /*pTransacoesDesconsiderar*/, bool /*pCombinadoComPisCofins*/,
                               bool /*pVendaFutura*/, bool /*pEntregaFutura*/, bool /*pArmazem*/,
                               const ZbCallback* /*cbPfMensagem*/, int32_t pItemEstoque, bool pTodoEstoque,
                               const char16_t** plog, int32_t /*pSessao*/, bool /*pAtualizaEstPertenceTerceiros*/) {
  // Set before any work, so the caller finds an empty text in plog even when the recompute fails
  // or no list is asked for.
  if (plog) *plog = ZbDevolveTexto(QString());
  return ZbChamada<bool>(false, [&]() -> bool {
    QSqlDatabase db = ZbConexaoSessao();
    // pTodoEstoque takes precedence over pItemEstoque.
    const int32_t item = pTodoEstoque ? -1 : pItemEstoque;
    if (pAtualizaSaldos) RecompoeDoHistorico(db, pEmpresa, pRevenda, item, DataDe(pDataInicial));
    Normaliza(db, pEmpresa, pRevenda, item);
    // The list is read after both passes. The rebuild does not write a quantity below 0, so what
    // appears here are rows it did not rebuild, for example "1234;-3".
    if (pMostraNegativo && plog) {
      QString onde = QStringLiteral(" where EMPRESA = ? and REVENDA = ? and QTD_CONTABIL < 0");
      QVariantList chave{pEmpresa, pRevenda};
      if (item >= 0) {
        onde += QStringLiteral(" and ITEM_ESTOQUE = ?");
        chave << item;
      }
      QSqlQuery q = ZbExecuta(
          db, QStringLiteral("select ITEM_ESTOQUE, QTD_CONTABIL from PEC_ITEM_REVENDA") + onde + " order by 1", chave);
      QString log;
      while (q.next()) log += q.value(0).toString() + u';' + q.value(1).toString() + u'\n';
      *plog = ZbDevolveTexto(log);
    }
    return true;
  });
}

void DLL_FinalizaPecas02(int32_t ChaveSessao) {
  Sessoes().remove(ChaveSessao);
  // The context is emptied too, so it has to be handed over again before another recompute.
  ZbSessao() = ZbContexto();
}

const char16_t* DLL_UltimoErroPecas02(void) { return ZbDevolveTexto(ZbErro()); }

int32_t DLL_SessoesPecas02(void) { return static_cast<int32_t>(Sessoes().size()); }

}  // extern "C"
