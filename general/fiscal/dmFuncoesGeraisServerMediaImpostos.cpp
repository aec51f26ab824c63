// The weighted moving average of the taxes a part carries in stock (own ICMS, ICMS-ST and its
// base, FCP-ST per unit), day by day over whole months, stored per item and day in
// EFD_MEDIA_MOVEL_PONDERADA for the tax bookkeeping files. Only for dealerships in states that use
// it. Values bound, on the shared connection inside the caller's transaction (none is opened).
// With a log folder, three ";" check logs trace every step (created, replacing the former run's,
// before anything is deleted, and written as the run goes, so a failed run leaves its own lines);
// a comment "/* label */" before the folder opens each item's balance from the purchases that
// cover it, in a labelled row dated the day before the period.
#include <QDate>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMap>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <memory>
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
QString Data(const QDate& d) { return DateToStr(DateTimeFromQDate(d)); }

// The columns of the movement query, in its select order.
enum Coluna {
  cItem, cOrdem, cData, cTipo, cSubtipo, cNota, cPublico, cSaldoInicial, cOriginal, cTransacao, cQuantidade,
  cRetido, cRetidoRecolher, cRetidoUltCompra, cBaseRetido, cBaseRecolher, cBaseUltCompra, cFcp, cIcms, cIcmsOutros,
  cIcmsUltCompra
};

// The unit values of a movement row: the first positive ICMS-ST sum (and its base), the first
// non-zero own ICMS, the FCP-ST, each over the row's quantity.
TValores UnitariosLinha(const QSqlQuery& q) {
  const double qtd = N(q.value(cQuantidade));
  const double divisor = qtd != 0 ? qtd : 1;
  double st = 0, baseST = 0;
  for (int i = 0; i < 3; ++i)
    if (N(q.value(cRetido + i)) > 0) {
      st = N(q.value(cRetido + i));
      baseST = N(q.value(cBaseRetido + i));
      break;
    }
  double icms = 0;
  for (int i = cIcms; i <= cIcmsUltCompra; ++i)
    if (N(q.value(i)) != 0) {
      icms = N(q.value(i));
      break;
    }
  return {icms / divisor, st / divisor, baseST / divisor, N(q.value(cFcp)) / divisor};
}

// One check log: created (replacing any former file of its name) with its header, one line per
// call. A line that cannot be written stops the run; the closing at the end ignores failures.
class TLogCSV {
 public:
  TLogCSV(const QString& caminho, const QString& cabecalho) : FArquivo(caminho) {
    if (!FArquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw EInOutError(QStringLiteral("Não foi possível criar o arquivo %1: %2").arg(caminho, FArquivo.errorString()));
    Linha(cabecalho);
  }
  void Linha(const QString& texto) {
    // The files go in the code page of the system's other text exports; a character it cannot
    // hold becomes "?".
    const QByteArray dados = (texto + u'\n').toLatin1();
    if (FArquivo.write(dados) != dados.size())
      throw EInOutError(
          QStringLiteral("Erro na gravação do arquivo %1: %2").arg(FArquivo.fileName(), FArquivo.errorString()));
  }
  void Fecha() {
    if (!FArquivo.flush())
      qCWarning(lcMediaImpostos).noquote() << "check log" << FArquivo.fileName() << "not closed:" << FArquivo.errorString();
    FArquivo.close();
  }

 private:
  QFile FArquivo;
};

struct TLogs {
  std::unique_ptr<TLogCSV> PorNota, Media, SaldoInicial;
};

QString Linha(std::initializer_list<QString> campos) { return QStringList(campos).join(u';'); }
QString Aspas(const QString& historico) { return u'\'' + historico + u'\''; }

}  // namespace

void TdmFuncoesGeraisServer::BuscaMediaImpostos(int pEmpresa, int pRevenda, int PitemEstoque, TDateTime pDtaInicio,
                                                TDateTime pDtaFim, const QString& pPastaLog) {
  // A comment at the start of the log folder labels the opening rows and asks for the opening
  // values from the purchases that cover the opening stock.
  QString pasta = pPastaLog;
  QString rotulo;
  bool aberturaCompras = false;
  if (const qsizetype ini = pPastaLog.indexOf(QLatin1String("/*")); ini >= 0) {
    if (const qsizetype fim = pPastaLog.indexOf(QLatin1String("*/"), ini + 2); fim >= 0) {
      rotulo = pPastaLog.mid(ini + 2, fim - ini - 2).trimmed();
      aberturaCompras = true;
      pasta = pPastaLog.mid(fim + 2);
    }
  }
  pasta = pasta.trimmed();
  const bool registra = !pasta.isEmpty();
  // The folder names the files' prefix; a folder that exists gets its separator.
  if (registra && !pasta.endsWith(u'/') && !pasta.endsWith(u'\\') && QFileInfo(pasta).isDir()) pasta += u'/';

  const QDate primeiro = DateTimeToQDate(RetornaPrimeiroDia(pDtaInicio));
  const QDate ultimo = DateTimeToQDate(RetornaUltimoDia(pDtaFim));
  const QDate vespera = primeiro.addDays(-1);
  const QString uf = Aplicacao ? Aplicacao->UFRevenda() : QString();
  const QVariantList estado =
      PrimeiraLinha(QStringLiteral("select USA_MEDIA_MOVEL_PONDERADA from GER_ESTADO where UF = ?"), {uf});
  if (estado.isEmpty() || estado[0].toString().trimmed() != QLatin1String("S")) return;

  // The logs are opened before anything is deleted: a folder that cannot take them stops the run.
  TLogs logs;
  if (registra) {
    const QString fim = QString::number(pEmpresa) + QString::number(pRevenda) + QStringLiteral(".csv");
    logs.PorNota = std::make_unique<TLogCSV>(
        pasta + QStringLiteral("Log_MediaMovelPonderada_PorNota") + fim,
        QStringLiteral("Empresa;Revenda;Data NF;Item;Item Interno;Quantidade Nota;Entrada/Saída;Quantidade Saldo;"
                       "Méd.ICMS;Méd.ICMS ST;Méd.Base ICMS ST;Méd.FCP;ICMS NF;ICMS ST NF;Base ICMS ST NF;FCP NF;NFs"));
    logs.Media = std::make_unique<TLogCSV>(
        pasta + QStringLiteral("Log_MediaMovelPonderada") + fim,
        QStringLiteral("Empresa;Revenda;Data NF;Item;Item Interno;Quantidade Saldo;Vlr. Unit. ICMS OP;"
                       "Vlr. Unit. ICMS ST;Vlr. Base Unit ICMS ST;Vlr. Unit FCP;NFs"));
    logs.SaldoInicial = std::make_unique<TLogCSV>(
        pasta + QStringLiteral("Log_MediaMovelPonderada_SaldoInic") + fim,
        QStringLiteral("Empresa;Revenda;Data NF;Item;Item Interno;Quantidade Nota;Entrada/Saída;Quantidade Saldo;"
                       "ICMS;ICMS ST;Base ICMS ST;FCP;NFs"));
  }
  const QString empresa = QString::number(pEmpresa), revenda = QString::number(pRevenda);

  QString soItem;
  QVariantList chave{pEmpresa, pRevenda};
  if (PitemEstoque > 0) {
    soItem = QStringLiteral(" and ITEM_ESTOQUE = ?");
    chave << PitemEstoque;
  }
  // The day before the period keeps its rows: an opening row made from the purchases replaces
  // only its own item's (below), so the items that get none keep the averages they had.
  ExecutaComando(QStringLiteral("delete from EFD_MEDIA_MOVEL_PONDERADA where EMPRESA = ? and REVENDA = ? and "
                                "DTA_OPERACAO between ? and ?") +
                     soItem,
                 QVariantList{pEmpresa, pRevenda, primeiro, ultimo} + chave.mid(2));

  // The movements per item and invoice, in the order they move the stock: the period's entries
  // and exits, or (for the purchase-based opening of one item) the purchases before the period,
  // newest first. A purchase a return gives back in full on its own date is left out, and so is
  // that return.
  const QString linhaIgual = QStringLiteral(
      "X.EMPRESA = C.EMPRESA and X.REVENDA = C.REVENDA and X.STATUS = 'F' and X.DTA_ENTRADA_SAIDA = "
      "C.DTA_ENTRADA_SAIDA and XI.EMPRESA = X.EMPRESA and XI.REVENDA = X.REVENDA and XI.NUMERO_NOTA_FISCAL = "
      "X.NUMERO_NOTA_FISCAL and XI.SERIE_NOTA_FISCAL = X.SERIE_NOTA_FISCAL and XI.TIPO_TRANSACAO = X.TIPO_TRANSACAO "
      "and XI.CONTADOR = X.CONTADOR and XI.ITEM_ESTOQUE = I.ITEM_ESTOQUE and XI.QUANTIDADE = I.QUANTIDADE");
  auto consulta = [&](QSqlQuery& q, bool anteriores, int item) {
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
        "I.QUANTIDADE > 0");
    QVariantList v{primeiro.year(), primeiro.month(), pEmpresa, pRevenda};
    if (anteriores) {
      sql += QStringLiteral(" and T.TIPO = 'E' and T.SUBTIPO_TRANSACAO in ('T', 'N', 'D') and C.DTA_ENTRADA_SAIDA < ?");
      v << primeiro;
    } else {
      sql += QStringLiteral(
          " and ((T.TIPO = 'E' and T.SUBTIPO_TRANSACAO in ('T', 'A', 'N', 'D')) or T.TIPO = 'S') and "
          "C.DTA_ENTRADA_SAIDA >= ? and C.DTA_ENTRADA_SAIDA < ?");
      v << primeiro << ultimo.addDays(1);
    }
    if (item > 0) {
      sql += QStringLiteral(" and I.ITEM_ESTOQUE = ?");
      v << item;
    }
    const QString desc = anteriores ? QStringLiteral(" desc") : QString();
    sql += QStringLiteral(" and not exists (select 1 from FAT_MOVIMENTO_CAPA X, FAT_MOVIMENTO_ITEM XI where ") +
           linhaIgual + QStringLiteral(" and X.FATOPERACAO_ORIGINAL = C.FATOPERACAO)") +
           QStringLiteral(" and not exists (select 1 from FAT_MOVIMENTO_CAPA X, FAT_MOVIMENTO_ITEM XI where ") +
           linhaIgual + QStringLiteral(" and X.FATOPERACAO = C.FATOPERACAO_ORIGINAL)") +
           QStringLiteral(
               " group by I.ITEM_ESTOQUE, I.ORDEM_TRANSACAO, C.DTA_ENTRADA_SAIDA, T.TIPO, T.SUBTIPO_TRANSACAO, "
               "C.NUMERO_NOTA_FISCAL, E.ITEM_ESTOQUE_PUB, EI.QTD_CONTABIL, C.FATOPERACAO_ORIGINAL order by "
               "I.ITEM_ESTOQUE, I.ORDEM_TRANSACAO%1, C.DTA_ENTRADA_SAIDA%1, T.TIPO%1, T.SUBTIPO_TRANSACAO%1, "
               "C.NUMERO_NOTA_FISCAL%1, C.FATOPERACAO_ORIGINAL%1")
               .arg(desc);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw ESQLError::FromSqlError(q.lastError(), sql);
    for (const QVariant& x : v) q.addBindValue(x);
    dmConexao->SQLConnection->Trace(sql);
    if (!q.exec()) throw ESQLError::FromSqlError(q.lastError(), sql);
  };
  if (!dmConexao || !dmConexao->SQLConnection) throw EDatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
  QSqlQuery q(dmConexao->SQLConnection->Database());
  consulta(q, false, PitemEstoque);

  // The day rows, kept in the order of their key (item, date).
  QMap<std::tuple<int, QDate>, TDia> dias;
  int itemAtual = -1;
  double saldo = 0;
  TValores corrente;
  while (q.next()) {
    const int item = q.value(cItem).toInt();
    const QDate data = q.value(cData).toDate();
    const QString tipo = q.value(cTipo).toString().trimmed(), subtipo = q.value(cSubtipo).toString().trimmed();
    const QString publico = q.value(cPublico).toString().trimmed();
    const double qtd = N(q.value(cQuantidade));
    if (item != itemAtual) {
      itemAtual = item;
      saldo = 0;
      corrente = {};
      const double inicial = N(q.value(cSaldoInicial));
      if (registra)
        logs.Media->Linha(Linha({empresa, revenda, Data(primeiro), publico,
                                 QString::number(item) + QStringLiteral(" SALDO INICIAL = "), Numero(inicial)}));
      if (inicial > 0) {
        saldo = inicial;
        if (!aberturaCompras) {
          const QVariantList abre = PrimeiraLinha(
              QStringLiteral("select first 1 VL_UNIT_ICMS_OP_ESTOQUE, VL_UNIT_ICMS_ST_ESTOQUE, "
                             "VL_BASE_ICMS_ST_ESTOQUE, VL_UNIT_FCP_ICMS_ST_ESTOQUE from EFD_MEDIA_MOVEL_PONDERADA where "
                             "EMPRESA = ? and REVENDA = ? and ITEM_ESTOQUE = ? and DTA_OPERACAO < ? order by "
                             "DTA_OPERACAO desc"),
              {pEmpresa, pRevenda, item, primeiro});
          if (!abre.isEmpty()) corrente = {N(abre[0]), N(abre[1]), N(abre[2]), N(abre[3])};
        } else {
          // The newest purchases before the period that cover the opening stock, the last one
          // for the part of it still uncovered.
          double resto = saldo, somadas = 0;
          QString notas;
          QSqlQuery c(dmConexao->SQLConnection->Database());
          consulta(c, true, item);
          while (resto > 0 && c.next()) {
            const double compra = N(c.value(cQuantidade));
            const double toma = std::min(compra, resto);
            const TValores u = UnitariosLinha(c);
            corrente = {Media(somadas, corrente.Icms, toma, u.Icms), Media(somadas, corrente.IcmsST, toma, u.IcmsST),
                        Media(somadas, corrente.BaseST, toma, u.BaseST), Media(somadas, corrente.FcpST, toma, u.FcpST)};
            somadas += compra;
            resto -= toma;
            const QString nota = QStringLiteral(" NF:") + c.value(cNota).toString() + u'=' + Numero(toma);
            notas += nota;
            if (registra)
              logs.SaldoInicial->Linha(Linha({empresa, revenda, Data(c.value(cData).toDate()), publico,
                                              QString::number(item), Numero(compra), c.value(cTipo).toString().trimmed(),
                                              Numero(toma), Numero(u.Icms), Numero(u.IcmsST), Numero(u.BaseST),
                                              Numero(u.FcpST), Aspas(nota.trimmed())}));
          }
          c.finish();
          TDia& d = dias[{item, vespera}];
          d = TDia{pEmpresa, pRevenda, item, publico, vespera, corrente, saldo,
                   rotulo + QStringLiteral(" (") + Numero(saldo) + notas + u')'};
          if (registra)
            logs.PorNota->Linha(Linha({empresa, revenda, Data(vespera), publico, QString::number(item), Numero(saldo),
                                       QStringLiteral("I"), Numero(saldo), Numero(d.V.Icms), Numero(d.V.IcmsST),
                                       Numero(d.V.BaseST), Numero(d.V.FcpST), QString(), QString(), QString(),
                                       QString(), Aspas(d.Historico)}));
        }
      }
    }
    const TValores linha = UnitariosLinha(q);
    TDia& d = dias[{item, data}];
    if (d.Item == 0) d = TDia{pEmpresa, pRevenda, item, publico, data, {}, 0, {}};
    QString sinal;
    const bool entrada = tipo != QLatin1String("S");
    if (!entrada) {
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
    d.Historico += QStringLiteral(" ") + q.value(cNota).toString() + u'(' + q.value(cTransacao).toString().trimmed() +
                   u' ' + sinal + Numero(qtd) + QStringLiteral(" Sld:") + Numero(d.Quantidade) + u')';
    if (registra)
      logs.PorNota->Linha(Linha({empresa, revenda, Data(data), publico, QString::number(item), Numero(qtd), tipo,
                                 Numero(d.Quantidade), Numero(d.V.Icms), Numero(d.V.IcmsST), Numero(d.V.BaseST),
                                 Numero(d.V.FcpST), entrada ? Numero(linha.Icms) : QString(),
                                 entrada ? Numero(linha.IcmsST) : QString(), entrada ? Numero(linha.BaseST) : QString(),
                                 entrada ? Numero(linha.FcpST) : QString(), Aspas(d.Historico)}));
  }
  q.finish();
  for (const TDia& d : dias) {
    if (std::abs(d.V.Icms + d.V.IcmsST + d.V.BaseST + d.V.FcpST + d.Quantidade) < 1e-9) continue;
    if (d.Data == vespera)
      ExecutaComando(QStringLiteral("delete from EFD_MEDIA_MOVEL_PONDERADA where EMPRESA = ? and REVENDA = ? and "
                                    "ITEM_ESTOQUE = ? and DTA_OPERACAO = ?"),
                     {d.Empresa, d.Revenda, d.Item, d.Data});
    ExecutaComando(QStringLiteral("insert into EFD_MEDIA_MOVEL_PONDERADA (EMPRESA, REVENDA, ITEM_ESTOQUE, "
                                  "DTA_OPERACAO, VL_UNIT_ICMS_OP_ESTOQUE, VL_UNIT_ICMS_ST_ESTOQUE, "
                                  "VL_BASE_ICMS_ST_ESTOQUE, HISTORICO, VL_UNIT_FCP_ICMS_ST_ESTOQUE) values (?, ?, ?, "
                                  "?, ?, ?, ?, ?, ?)"),
                   {d.Empresa, d.Revenda, d.Item, d.Data, ArredondaValor(-2, d.V.Icms), ArredondaValor(-2, d.V.IcmsST),
                    ArredondaValor(-2, d.V.BaseST), d.Historico.left(400), ArredondaValor(-2, d.V.FcpST)});
    if (registra)
      logs.Media->Linha(Linha({empresa, revenda, Data(d.Data), d.Publico, QString::number(d.Item), Numero(d.Quantidade),
                               Numero(d.V.Icms), Numero(d.V.IcmsST), Numero(d.V.BaseST), Numero(d.V.FcpST),
                               Aspas(d.Historico)}));
  }
  if (registra)
    for (TLogCSV* l : {logs.PorNota.get(), logs.Media.get(), logs.SaldoInicial.get()}) l->Fecha();
}
