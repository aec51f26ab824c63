// The weighted moving average of the taxes a part carries in stock (own ICMS, ICMS-ST and its
// base, FCP-ST per unit), day by day over whole months, stored per item and day in
// EFD_MEDIA_MOVEL_PONDERADA for the tax bookkeeping files. Only for dealerships in states that use
// it. Values bound, on the shared connection inside the caller's transaction (none is opened).
#include <QDate>
#include <QLoggingCategory>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <cmath>
#include <tuple>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "general/functions/dmFuncoesGeraisServerSQL.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLError.h"
#include "platform/rtl/SysUtils.h"
#include "util/QelUtils.h"

using FuncoesGeraisSQL::ExecutaComando;
using FuncoesGeraisSQL::PrimeiraLinha;

Q_LOGGING_CATEGORY(lcMediaImpostos, "quarn.general.mediaimpostos")

namespace {

double N(const QVariant& v) { return v.isNull() || !v.isValid() ? 0.0 : v.toDouble(); }

// (Qa × Va + Qm × Vm) / (Qa + Qm), two places; 0 when the quantities add up to 0.
double Media(double qa, double va, double qm, double vm) {
  const double q = qa + qm;
  if (std::abs(q) < 1e-12) return 0;
  return ArredondaValor(-2, (qa * va + qm * vm) / q);
}

struct TValores {
  double Icms = 0, IcmsST = 0, BaseST = 0, FcpST = 0;
};

struct TDia {
  int Empresa = 0, Revenda = 0, Item = 0;
  QString Publico;
  QDate Data;
  TValores V;
  double Quantidade = 0;
  QString Historico;
};

QString Numero(double v) { return FormatFloat(QStringLiteral("#######0.00"), v); }

}  // namespace

void TdmFuncoesGeraisServer::BuscaMediaImpostos(int pEmpresa, int pRevenda, int PitemEstoque, TDateTime pDtaInicio,
                                                TDateTime pDtaFim, const QString& pPastaLog) {
  if (!pPastaLog.trimmed().isEmpty())
    qCWarning(lcMediaImpostos).noquote()
        << "The check logs and the purchase-based opening of the tax averages are not available in this program;"
        << "recomputing without them (log folder" << pPastaLog << "ignored)";
  const QDate primeiro = DateTimeToQDate(RetornaPrimeiroDia(pDtaInicio));
  const QDate ultimo = DateTimeToQDate(RetornaUltimoDia(pDtaFim));
  const QString uf = Aplicacao ? Aplicacao->UFRevenda() : QString();
  const QVariantList estado =
      PrimeiraLinha(QStringLiteral("select USA_MEDIA_MOVEL_PONDERADA from GER_ESTADO where UF = ?"), {uf});
  if (estado.isEmpty() || estado[0].toString().trimmed() != QLatin1String("S")) return;

  QString soItem;
  QVariantList chave{pEmpresa, pRevenda};
  if (PitemEstoque > 0) {
    soItem = QStringLiteral(" and ITEM_ESTOQUE = ?");
    chave << PitemEstoque;
  }
  ExecutaComando(QStringLiteral("delete from EFD_MEDIA_MOVEL_PONDERADA where EMPRESA = ? and REVENDA = ? and "
                                "DTA_OPERACAO between ? and ?") +
                     soItem,
                 QVariantList{pEmpresa, pRevenda, primeiro, ultimo} + chave.mid(2));

  // The period's movements, per item and invoice, in the order they move the stock. A purchase a
  // return gives back in full on its own date is left out, and so is that return.
  const QString linhaIgual = QStringLiteral(
      "X.EMPRESA = C.EMPRESA and X.REVENDA = C.REVENDA and X.STATUS = 'F' and X.DTA_ENTRADA_SAIDA = "
      "C.DTA_ENTRADA_SAIDA and XI.EMPRESA = X.EMPRESA and XI.REVENDA = X.REVENDA and XI.NUMERO_NOTA_FISCAL = "
      "X.NUMERO_NOTA_FISCAL and XI.SERIE_NOTA_FISCAL = X.SERIE_NOTA_FISCAL and XI.TIPO_TRANSACAO = X.TIPO_TRANSACAO "
      "and XI.CONTADOR = X.CONTADOR and XI.ITEM_ESTOQUE = I.ITEM_ESTOQUE and XI.QUANTIDADE = I.QUANTIDADE");
  QString sql = QStringLiteral(
      "select I.ITEM_ESTOQUE, I.ORDEM_TRANSACAO, C.DTA_ENTRADA_SAIDA, T.TIPO, T.SUBTIPO_TRANSACAO, "
      "C.NUMERO_NOTA_FISCAL, E.ITEM_ESTOQUE_PUB, EI.QTD_CONTABIL, C.FATOPERACAO_ORIGINAL, max(I.TIPO_TRANSACAO), "
      "sum(I.QUANTIDADE), sum(I.VAL_ICMS_RETIDO), sum(I.VALOR_ICMSRET_ARECOLHER), sum(I.VAL_ICMS_RET_ULT_COMPRA), "
      "sum(I.VAL_BASE_ICM_RETIDO), sum(I.BASE_ICMSRET_ARECOLHER), sum(I.BASE_ICMS_RET_ULT_COMPRA), "
      "sum(I.VAL_FCP_ST), sum(I.VAL_ICMS), sum(I.VALOR_ICMS_AUX_OUTROS), sum(I.VAL_ICMS_ULT_COMPRA) "
      "from FAT_MOVIMENTO_CAPA C join FAT_MOVIMENTO_ITEM I on I.EMPRESA = C.EMPRESA and I.REVENDA = C.REVENDA and "
      "I.TIPO_TRANSACAO = C.TIPO_TRANSACAO and I.NUMERO_NOTA_FISCAL = C.NUMERO_NOTA_FISCAL and I.SERIE_NOTA_FISCAL "
      "= C.SERIE_NOTA_FISCAL and I.CONTADOR = C.CONTADOR join FAT_TIPO_TRANSACAO T on T.TIPO_TRANSACAO = "
      "I.TIPO_TRANSACAO join PEC_ITEM_ESTOQUE E on E.EMPRESA = I.EMPRESA and E.ITEM_ESTOQUE = I.ITEM_ESTOQUE left "
      "join PEC_ESTOQUEINICIAL EI on EI.EMPRESA = I.EMPRESA and EI.REVENDA = I.REVENDA and EI.ITEM_ESTOQUE = "
      "I.ITEM_ESTOQUE and EI.ANO = ? and EI.MES = ? where C.EMPRESA = ? and C.REVENDA = ? and C.STATUS = 'F' and "
      "I.QUANTIDADE > 0 and ((T.TIPO = 'E' and T.SUBTIPO_TRANSACAO in ('T', 'A', 'N', 'D')) or T.TIPO = 'S') and "
      "C.DTA_ENTRADA_SAIDA >= ? and C.DTA_ENTRADA_SAIDA < ?");
  QVariantList v{primeiro.year(), primeiro.month(), pEmpresa, pRevenda, primeiro, ultimo.addDays(1)};
  if (PitemEstoque > 0) {
    sql += QStringLiteral(" and I.ITEM_ESTOQUE = ?");
    v << PitemEstoque;
  }
  sql += QStringLiteral(" and not exists (select 1 from FAT_MOVIMENTO_CAPA X, FAT_MOVIMENTO_ITEM XI where ") +
         linhaIgual + QStringLiteral(" and X.FATOPERACAO_ORIGINAL = C.FATOPERACAO)") +
         QStringLiteral(" and not exists (select 1 from FAT_MOVIMENTO_CAPA X, FAT_MOVIMENTO_ITEM XI where ") +
         linhaIgual + QStringLiteral(" and X.FATOPERACAO = C.FATOPERACAO_ORIGINAL)") +
         QStringLiteral(
             " group by I.ITEM_ESTOQUE, I.ORDEM_TRANSACAO, C.DTA_ENTRADA_SAIDA, T.TIPO, T.SUBTIPO_TRANSACAO, "
             "C.NUMERO_NOTA_FISCAL, E.ITEM_ESTOQUE_PUB, EI.QTD_CONTABIL, C.FATOPERACAO_ORIGINAL order by "
             "I.ITEM_ESTOQUE, I.ORDEM_TRANSACAO, C.DTA_ENTRADA_SAIDA, T.TIPO, T.SUBTIPO_TRANSACAO, "
             "C.NUMERO_NOTA_FISCAL, C.FATOPERACAO_ORIGINAL");
  if (!dmConexao || !dmConexao->SQLConnection) throw EDatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
  QSqlQuery q(dmConexao->SQLConnection->Database());
  q.setForwardOnly(true);
  if (!q.prepare(sql)) throw ESQLError::FromSqlError(q.lastError(), sql);
  for (const QVariant& x : v) q.addBindValue(x);
  dmConexao->SQLConnection->Trace(sql);
  if (!q.exec()) throw ESQLError::FromSqlError(q.lastError(), sql);

  // The day rows, kept in the order of their key (item, date).
  QMap<std::tuple<int, QDate>, TDia> dias;
  int itemAtual = -1;
  double saldo = 0;
  TValores corrente;
  while (q.next()) {
    const int item = q.value(0).toInt();
    const QDate data = q.value(2).toDate();
    const QString tipo = q.value(3).toString().trimmed(), subtipo = q.value(4).toString().trimmed();
    const double qtd = N(q.value(10));
    if (item != itemAtual) {
      itemAtual = item;
      saldo = 0;
      corrente = {};
      if (N(q.value(7)) > 0) {
        saldo = N(q.value(7));
        const QVariantList abre = PrimeiraLinha(
            QStringLiteral("select first 1 VL_UNIT_ICMS_OP_ESTOQUE, VL_UNIT_ICMS_ST_ESTOQUE, VL_BASE_ICMS_ST_ESTOQUE, "
                           "VL_UNIT_FCP_ICMS_ST_ESTOQUE from EFD_MEDIA_MOVEL_PONDERADA where EMPRESA = ? and REVENDA "
                           "= ? and ITEM_ESTOQUE = ? and DTA_OPERACAO < ? order by DTA_OPERACAO desc"),
            {pEmpresa, pRevenda, item, primeiro});
        if (!abre.isEmpty()) corrente = {N(abre[0]), N(abre[1]), N(abre[2]), N(abre[3])};
      }
    }
    // The row's unit values: the first positive ICMS-ST sum (and its base), the first non-zero own ICMS.
    const double divisor = qtd != 0 ? qtd : 1;
    double st = 0, baseST = 0;
    for (int i = 0; i < 3; ++i)
      if (N(q.value(11 + i)) > 0) {
        st = N(q.value(11 + i));
        baseST = N(q.value(14 + i));
        break;
      }
    double icms = 0;
    for (int i = 18; i <= 20; ++i)
      if (N(q.value(i)) != 0) {
        icms = N(q.value(i));
        break;
      }
    const TValores linha{icms / divisor, st / divisor, baseST / divisor, N(q.value(17)) / divisor};
    TDia& d = dias[{item, data}];
    if (d.Item == 0) d = TDia{pEmpresa, pRevenda, item, q.value(6).toString().trimmed(), data, {}, 0, {}};
    QString sinal;
    if (tipo == QLatin1String("S")) {
      d.V = corrente;
      saldo -= qtd;
      d.Quantidade = saldo;
      sinal = QStringLiteral("-");
    } else if (qtd > 0) {
      sinal = QStringLiteral("+");
      const double qa = saldo;
      saldo += qtd;
      d.Quantidade = saldo;
      if (saldo > 0) {
        if (subtipo == QLatin1String("A") || subtipo == QLatin1String("D")) {
          d.V = corrente;
        } else {
          d.V.FcpST = Media(qa, corrente.FcpST, qtd, linha.FcpST);
          if (linha.IcmsST > 0 || corrente.IcmsST > 0) {
            d.V.IcmsST = Media(qa, corrente.IcmsST, qtd, linha.IcmsST);
            if (linha.BaseST > 0 || corrente.BaseST > 0) d.V.BaseST = Media(qa, corrente.BaseST, qtd, linha.BaseST);
          }
          if (linha.Icms > 0 || corrente.Icms > 0) d.V.Icms = Media(qa, corrente.Icms, qtd, linha.Icms);
        }
      }
      corrente = d.V;
    }
    d.Historico += QStringLiteral(" ") + q.value(5).toString() + u'(' + q.value(9).toString().trimmed() + u' ' +
                   sinal + Numero(qtd) + QStringLiteral(" Sld:") + Numero(d.Quantidade) + u')';
  }
  q.finish();
  for (const TDia& d : dias) {
    if (std::abs(d.V.Icms + d.V.IcmsST + d.V.BaseST + d.V.FcpST + d.Quantidade) < 1e-9) continue;
    ExecutaComando(QStringLiteral("insert into EFD_MEDIA_MOVEL_PONDERADA (EMPRESA, REVENDA, ITEM_ESTOQUE, "
                                  "DTA_OPERACAO, VL_UNIT_ICMS_OP_ESTOQUE, VL_UNIT_ICMS_ST_ESTOQUE, "
                                  "VL_BASE_ICMS_ST_ESTOQUE, HISTORICO, VL_UNIT_FCP_ICMS_ST_ESTOQUE) values (?, ?, ?, "
                                  "?, ?, ?, ?, ?, ?)"),
                   {d.Empresa, d.Revenda, d.Item, d.Data, ArredondaValor(-2, d.V.Icms), ArredondaValor(-2, d.V.IcmsST),
                    ArredondaValor(-2, d.V.BaseST), d.Historico.left(400), ArredondaValor(-2, d.V.FcpST)});
  }
}
