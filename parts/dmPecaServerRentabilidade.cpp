// Minimum-price and real profitability of a part sale.
#include <QLoggingCategory>
#include <QSqlField>
#include <QSqlRecord>
#include <cmath>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeralServer.h"
#include "parts/dmPecaApoio.h"
#include "parts/ComandosNota.h"
#include "general/functions/ICMSOperInter.h"
#include "parts/dmPecaServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacket.h"
#include "platform/data/Field.h"
#include "util/QelUtils.h"

// Works out what a part sale earns by setting the sale price against the unit cost and the taxes,
// expenses and margin charged as percentages of that price. CalculaRentabilidades reads the
// percentages with a query per item, while CalculaRentabilidadeGeral does the same sum from whole
// tables held in client datasets, which suits the row loop of CalculaRentabilidadeGeralDataset.
// CalculaRentabilidadeReal computes ICMS, PIS and COFINS for the actual transaction, and builds on
// CalculaRentabilidades for cost and deductions. Rates and percentages stay in members keyed by
// company and branch, so one call can use what an earlier one loaded. LimpaVarRentabilidade breaks
// those keys for the query-based methods. Results come back through reference parameters, with
// explanatory text in FMensagemRentabilidade.
Q_DECLARE_LOGGING_CATEGORY(lcPecaServer)

namespace {
using ApoioPeca::EmpresaSessao;
using ApoioPeca::RevendaSessao;

double R2(double v) { return ArredondaValor(-2, v); }

// Returns null while the connection data module does not exist.
TSQLConnection* ConexaoSessao() { return dmConexao ? dmConexao->SQLConnection : nullptr; }


// Without the general server module the replacement cost is 0, not the 0.01 floor that
// CustoUnitario keeps.
double CustoReposicao(int empresa, int revenda, int item) {
  return dmGeralServer ? dmGeralServer->CalculaCustoReposicao(empresa, revenda, item) : 0.0;
}

// Unit cost of the dealership stock: value / quantity, 0.01 without stock or value.
double CustoUnitario(double qtd, double valor) {
  // The quantity test also catches negative stock, so the division never sees zero or a negative
  // number. 10 units worth 250 give 25.
  double custo = qtd < 0.001 ? 0.01 : valor / qtd;
  // Covers stock that has a quantity but a zero or negative value: 10 units worth 0 also cost
  // 0.01.
  if (custo < 0.001) custo = 0.01;
  return custo;
}

}  // namespace

// 1 / (1 - shares) as a percentage, rounded; the shares reaching 100 % (or beyond) have no markup.
// Returns false then, with the reason in Mensagem.
bool MarkupRentabilidade(double SomaPercentuais, double& Markup, QString& Mensagem) {
  // Shares are percentages of the sale price, so the cost is what remains of it. With shares of 60
  // the cost is 40 % of the price, and the markup is 1 / 0.4 = 250 %; a cost of 50 then sells at
  // 125.
  const double denominador = 1.0 - SomaPercentuais / 100.0;
  // The small tolerance, instead of a test against zero, keeps floating-point residue near 100 %
  // from giving a gigantic markup.
  if (denominador <= 0.0000001) {
    Markup = 0;
    Mensagem = QStringLiteral(
                   "Impostos, despesas, margem e rentabilidade desejada somam %1%, o que não permite calcular o "
                   "preço de venda.")
                   .arg(SomaPercentuais, 0, 'f', 2);
    return false;
  }
  Markup = R2(1.0 / denominador * 100.0);
  return true;
}

// Makes the next calculation read its rates and customer data again. One half of a company/branch
// key is enough to force that for the minimum-price defaults, because the check reloads when
// either half differs.
void TdmPecaServer::LimpaVarRentabilidade() {
  sPvTipoTransAnt.clear();
  iPvEmpresaRent = iPvRevendaRent = iLcCodClienteAnt = iPvEmpresaAntPreMin = -1;
}

// Returns the percentage by which the cost of an item is raised for a department and month. An
// empty month means the month of the processing date, and 0 for company or branch means the
// session's own.
double TdmPecaServer::CalculaCustoRentabilidades(int CodItem, int CodDepto, const QString& AnoMes, int Empresa,
                                                 int Revenda) {
  TComandosNota c(ConexaoSessao());
  QString mes = AnoMes.trimmed();
  if (mes.isEmpty()) {
    const QDate d = DateTimeToQDate(Aplicacao ? Aplicacao->DataProcessamento() : 0);
    // The year and month form one number for the query: a date in March 2024 becomes 202403.
    mes = d.toString(QStringLiteral("yyyyMM"));
  }
  if (Empresa == 0) Empresa = EmpresaSessao();
  if (Revenda == 0) Revenda = RevendaSessao();
  const QString lote = Txt(c.Escalar(QStringLiteral("select PIE.LOTE_ECONOMICO from PEC_ITEM_ESTOQUE PIE join "
                                                    "PEC_ITEM_RELACAO PIR on PIR.EMPRESA = PIE.EMPRESA and "
                                                    "PIR.ITEM_ESTOQUE = PIE.ITEM_ESTOQUE where PIE.EMPRESA = ? and "
                                                    "PIR.ITEM_PUBLICO = ?"),
                                     {Empresa, CodItem}));
  const QString semLote = QStringLiteral(
      "select PERCENTUAL from GER_CUSTO_RENTABILIDADE where EMPRESA = ? and REVENDA = ? and ANO_MES = ? and "
      "DEPARTAMENTO = ?");
  const QVariantList chave{Empresa, Revenda, mes.toInt(), CodDepto};
  // A row for the item's economic lot takes precedence. The general row of the department is read
  // when the item has no lot or the lot query yields no valid value.
  if (!lote.isEmpty()) {
    const QVariant v = c.Escalar(QStringLiteral("select PERCENTUAL from GER_CUSTO_RENTABILIDADE_LOTE where EMPRESA = ? "
                                                "and REVENDA = ? and ANO_MES = ? and DEPARTAMENTO = ? and "
                                                "LOTE_ECONOMICO = ?"),
                                 chave + QVariantList{lote});
    if (v.isValid()) return Num(v);
  }
  return Num(c.Escalar(semLote, chave));
}

// Computes cost, deductions and profitability from the minimum-price tables. The percentages start
// at zero, come from the row matching department, discount group and ABC/XYZ class or else from
// the default row, and can then be replaced by a row for the customer's state. Pass -1 as company
// or branch for the session's own.
int TdmPecaServer::CalculaRentabilidades(int CodItem, int CodDepto, double PVenda, const QString& UF_Cliente,
                                         double& VRenta, double& TPrecoC, double& TValorD, int pEmpresa, int pRevenda,
                                         int /*PIndicadorPresenca*/, double dRentDesejada) {
  FMensagemRentabilidade.clear();
  TComandosNota c(ConexaoSessao());
  const int empresa = pEmpresa == -1 ? EmpresaSessao() : pEmpresa;
  const int revenda = pRevenda == -1 ? RevendaSessao() : pRevenda;
  double impostos = 0, despesas = 0, margem = 0;

  // The default percentages stay in members and are read again only when company or branch
  // changes, so a run of calls for the same branch costs one query.
  if (empresa != iPvEmpresaAntPreMin || revenda != iPvRenvedaAntPreMin) {
    iPvEmpresaAntPreMin = empresa;
    iPvRenvedaAntPreMin = revenda;
    QSqlQuery& q = c.Consulta(QStringLiteral("select FORMULA_PADRAO, PCT_IMPOSTOS, PCT_DESPESAS, MARGEM_CONTRIB from "
                                             "PEC_PRECO_MINIMO where EMPRESA = ? and REVENDA = ?"),
                              {empresa, revenda});
    while (q.next())
      if (Txt(q.value(0)) == QLatin1String("S")) {
        dPvPPct_Impostos = Num(q.value(1));
        dPvPPct_Despesas = Num(q.value(2));
        dPvPPct_Margem = Num(q.value(3));
        break;
      }
    q.finish();
  }
  // This key and the two rates are shared with CalculaRentabilidadeReal; whichever method runs
  // first for a branch fills them for both.
  if (empresa != iPvEmpresaRent || revenda != iPvRevendaRent) {
    iPvEmpresaRent = empresa;
    iPvRevendaRent = revenda;
    dPvPctPIS = dPvPctCOFINS = 0;
    QSqlQuery& q =
        c.Consulta(QStringLiteral("select PCT_PIS, PCT_COFINS from GER_REVENDA where EMPRESA = ? and REVENDA = ?"),
                   {empresa, revenda});
    if (q.next()) {
      dPvPctPIS = Num(q.value(0));
      dPvPctCOFINS = Num(q.value(1));
    }
    q.finish();
  }
  double pis = dPvPctPIS, cofins = dPvPctCOFINS;
  QVariant grupo;
  {
    QSqlQuery& q = c.Consulta(
        QStringLiteral(
            "select PIE.GRUPO_DESCONTO, PIE.BASE_PIS, PIE.BASE_COFINS, PIE.PCT_PIS_IMPORTA, "
            "PIE.PCT_COFINS_IMPORTA from PEC_ITEM_ESTOQUE PIE join PEC_ITEM_RELACAO PIR on PIR.EMPRESA = "
            "PIE.EMPRESA and PIR.ITEM_ESTOQUE = PIE.ITEM_ESTOQUE where PIE.EMPRESA = ? and PIR.ITEM_PUBLICO = ?"),
        {empresa, CodItem});
    if (q.next()) {
      // Without a department the group stays an invalid variant, which makes the minimum-price
      // lookup below be skipped.
      if (CodDepto > 0) grupo = q.value(0);
      // These rates serve only to be taken off the tax percentage further down. An item with its
      // own PIS base gets 0 here, so nothing is taken off for PIS; otherwise a positive import
      // rate replaces the branch rate. COFINS follows the same pattern.
      if (Num(q.value(1)) > 0.001)
        pis = 0;
      else if (Num(q.value(3)) > 0)
        pis = Num(q.value(3));
      if (Num(q.value(2)) > 0.001)
        cofins = 0;
      else if (Num(q.value(4)) > 0)
        cofins = Num(q.value(4));
    }
    q.finish();
  }
  QString abc, xyz;
  // An item with no row in the branch keeps a quantity of 0 and the minimum cost of 0.01.
  double qtd = 0, custo = 0.01;
  {
    QSqlQuery& q = c.Consulta(
        QStringLiteral("select R.CLASS_ABC, R.CLASS_XYZ, R.QTD_CONTABIL, R.VAL_ESTOQUE from PEC_ITEM_REVENDA R join "
                       "PEC_ITEM_RELACAO PIR on PIR.EMPRESA = R.EMPRESA and PIR.ITEM_ESTOQUE = R.ITEM_ESTOQUE where "
                       "R.EMPRESA = ? and R.REVENDA = ? and PIR.ITEM_PUBLICO = ?"),
        {empresa, revenda, CodItem});
    if (q.next()) {
      abc = Txt(q.value(0));
      xyz = Txt(q.value(1));
      qtd = Num(q.value(2));
      custo = CustoUnitario(qtd, Num(q.value(3)));
    }
    q.finish();
  }
  // All four parts of the key must be present. If one is missing, the three percentages remain
  // zero and not even the defaults apply, so the method returns 2.
  if (!abc.isEmpty() && !xyz.isEmpty() && !Txt(grupo).isEmpty() && CodDepto > 0) {
    const QVariantList chave{empresa, revenda, CodDepto, grupo, abc, xyz};
    QSqlQuery& q = c.Consulta(QStringLiteral("select PCT_IMPOSTOS, PCT_DESPESAS, MARGEM_CONTRIB, TIPO_CUSTO, "
                                             "CONSI_REPOSQTDZERO from PEC_PRECO_MINIMO where EMPRESA = ? and REVENDA "
                                             "= ? and DEPARTAMENTO = ? and GRUPO_DESCONTO = ? and CLASS_ABC = ? and "
                                             "CLASS_XYZ = ?"),
                              chave);
    bool reposicao = false;
    if (q.next()) {
      impostos = Num(q.value(0));
      despesas = Num(q.value(1));
      margem = Num(q.value(2));
      // Replacement cost is used when the row asks for it with R, or when the stock is empty and
      // the row allows it for that case.
      reposicao = Txt(q.value(3)) == QLatin1String("R") || (qtd < 0.001 && Txt(q.value(4)) == QLatin1String("S"));
    } else {
      impostos = dPvPPct_Impostos;
      despesas = dPvPPct_Despesas;
      margem = dPvPPct_Margem;
    }
    q.finish();
    if (reposicao) custo = CustoReposicao(empresa, revenda, CodItem);
    // A row for the customer's state replaces the three percentages together, also those from the
    // default row. It does not affect the choice of cost made above.
    if (!UF_Cliente.isEmpty()) {
      QSqlQuery& u =
          c.Consulta(QStringLiteral("select PCT_IMPOSTOS, PCT_DESPESAS, MARGEM_CONTRIB from PEC_PRCMINIMO_UF "
                                    "where EMPRESA = ? and REVENDA = ? and DEPARTAMENTO = ? and "
                                    "GRUPO_DESCONTO = ? and CLASS_ABC = ? and CLASS_XYZ = ? and UF = ?"),
                     chave + QVariantList{UF_Cliente});
      if (u.next()) {
        impostos = Num(u.value(0));
        despesas = Num(u.value(1));
        margem = Num(u.value(2));
      }
      u.finish();
    }
  }
  // The table's tax percentage includes PIS and COFINS, which are taken off here and never push
  // the result below zero. Taxes of 10 with PIS 1.65 and COFINS 7.6 leave 0.75.
  const double liquidos = std::max(0.0, impostos - (pis + cofins));
  // Continuing with a price of 200, expenses of 5 and a margin of 12, the deductions are 1.5 + 10
  // + 24 = 35.5.
  TValorD = liquidos * PVenda / 100 + despesas * PVenda / 100 + margem * PVenda / 100;
  TPrecoC = R2(custo);
  // The empty month and the two zeros select the processing month and the session's company and
  // branch. A result of 4 raises a cost of 50 to 52.
  const double s = CalculaCustoRentabilidades(CodItem, CodDepto, QString(), 0, 0);
  if (s != 0) TPrecoC = TPrecoC + TPrecoC * s / 100;
  // With a desired profitability TValorD changes meaning: it carries the sale price that reaches
  // the target, not the deductions. It is 0 when the shares leave no room for a price, and
  // FMensagemRentabilidade then holds the reason.
  if (dRentDesejada != 0) {
    double markup = 0;
    if (MarkupRentabilidade(liquidos + despesas + margem + dRentDesejada, markup, FMensagemRentabilidade))
      TValorD = R2(TPrecoC * markup / 100);
    else
      TValorD = 0;
  }
  // VRenta is not written for a price of zero or less, so callers must initialise it. A price of
  // 200 with a cost of 52 and deductions of 35.5 gives 112.5 / 200 = 56.25 %.
  if (PVenda > 0) VRenta = (PVenda - (TPrecoC + TValorD)) / PVenda * 100;
  // The result tells CalculaRentabilidadeReal whether to go on: 1 means the table already charged
  // a tax share, 2 means it charged none. The exact comparison works because the clamp above
  // yields a true 0.
  return liquidos == 0 ? 2 : 1;
}

// Bulk counterpart of CalculaRentabilidades for the session's branch. The tables are loaded whole
// into client datasets once and then searched with Locate, so further items need no query of their
// own unless they use replacement cost or the defaults must be read again.
int TdmPecaServer::CalculaRentabilidadeGeral(int CodItem, int CodDepto, double PVenda, const QString& UF_Cliente,
                                             double& VRenta, double& TPrecoC, double& TValorD) {
  const int empresa = EmpresaSessao(), revenda = RevendaSessao();
  TComandosNota c(ConexaoSessao());
  // Each cache takes the fields of the query that fills it (integers, numbers, texts).
  auto carrega = [&c](TClientDataSet* cds, const QString& sql, const QVariantList& valores, const QString& indice) {
    cds->Close();
    // The old definitions must go before the new ones are added, because the same dataset is
    // filled again after a change of branch.
    cds->FieldDefs().Clear();
    QSqlQuery& q = c.Consulta(sql, valores);
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i) {
      const int tipo = r.field(i).metaType().id();
      if (tipo == QMetaType::Int || tipo == QMetaType::LongLong || tipo == QMetaType::Short)
        cds->FieldDefs().Add(r.fieldName(i), ftInteger);
      else if (tipo == QMetaType::Double)
        cds->FieldDefs().Add(r.fieldName(i), ftFloat);
      else
        cds->FieldDefs().Add(r.fieldName(i), ftString, 60);
    }
    cds->CreateDataSet();
    // The rows are only a cache and are never sent back as updates, so no change log is kept for
    // them.
    cds->SetLogChanges(false);
    while (q.next()) {
      cds->Append();
      for (int i = 0; i < r.count(); ++i) {
        // Fixed-length texts come padded; the look-ups compare the trimmed values.
        const QVariant v = q.value(i);
        cds->Fields()[i]->SetValue(v.metaType().id() == QMetaType::QString && !v.isNull() ? QVariant(Txt(v)) : v);
      }
      cds->Post();
    }
    q.finish();
    cds->SetIndexFieldNames(indice);
  };
  // A change of company or branch invalidates everything at once: the -1 forces the rates to be
  // read, closing the item datasets makes the Active tests below load them again, and the two
  // flags do the same for the minimum-price tables.
  if (empresa != EmpresaA || revenda != RevendaA) {
    Pct_PISG = -1;
    cdsPvItemEstoqueG->Close();
    cdsPvItemRevendaG->Close();
    EmpresaA = empresa;
    RevendaA = revenda;
    bPvRelePrecoMinimo = bPvRelePrecoMinimoUF = true;
  }
  if (bPvRelePrecoMinimo) {
    bPvRelePrecoMinimo = false;
    carrega(cdsPvPreMin,
            QStringLiteral("select DEPARTAMENTO, GRUPO_DESCONTO, CLASS_ABC, CLASS_XYZ, PCT_IMPOSTOS, PCT_DESPESAS, "
                           "MARGEM_CONTRIB, TIPO_CUSTO, FORMULA_PADRAO from PEC_PRECO_MINIMO where EMPRESA = ? and "
                           "REVENDA = ?"),
            {empresa, revenda}, QStringLiteral("DEPARTAMENTO;GRUPO_DESCONTO;CLASS_ABC;CLASS_XYZ"));
  }
  // -1 and an empty group are the markers for values not loaded yet. This must come after the load
  // of cdsPvPreMin, where the default row is searched.
  if (Pct_PISG == -1 || Pct_COFINSG == -1 || PPct_ImpostosG == -1 || PPct_DespesasG == -1 || PPct_MargemG == -1 ||
      PGrDescG.isEmpty()) {
    if (cdsPvPreMin->Locate(QStringLiteral("FORMULA_PADRAO"), QStringLiteral("S"))) {
      PPct_ImpostosG = cdsPvPreMin->FieldByName(QStringLiteral("PCT_IMPOSTOS"))->AsFloat();
      PPct_DespesasG = cdsPvPreMin->FieldByName(QStringLiteral("PCT_DESPESAS"))->AsFloat();
      PPct_MargemG = cdsPvPreMin->FieldByName(QStringLiteral("MARGEM_CONTRIB"))->AsFloat();
      PGrDescG = cdsPvPreMin->FieldByName(QStringLiteral("GRUPO_DESCONTO"))->AsString();
    }
    // Zero replaces the marker before the query, so a branch without a row counts as having rates
    // of 0 and not -1.
    Pct_PISG = Pct_COFINSG = 0;
    QSqlQuery& q =
        c.Consulta(QStringLiteral("select PCT_PIS, PCT_COFINS from GER_REVENDA where EMPRESA = ? and REVENDA = ?"),
                   {empresa, revenda});
    if (q.next()) {
      Pct_PISG = Num(q.value(0));
      Pct_COFINSG = Num(q.value(1));
    }
    q.finish();
  }
  // Holds the items of the whole company and is loaded while closed. Later changes in the database
  // are not seen until the dataset is closed again.
  if (!cdsPvItemEstoqueG->Active())
    carrega(cdsPvItemEstoqueG,
            QStringLiteral("select PIE.GRUPO_DESCONTO, PIR.ITEM_PUBLICO, PIE.EMPRESA, PIE.ITEM_ESTOQUE, PIE.BASE_PIS, "
                           "PIE.BASE_COFINS from PEC_ITEM_ESTOQUE PIE join PEC_ITEM_RELACAO PIR on PIR.EMPRESA = "
                           "PIE.EMPRESA and PIR.ITEM_ESTOQUE = PIE.ITEM_ESTOQUE where PIE.EMPRESA = ?"),
            {empresa}, QStringLiteral("ITEM_PUBLICO"));
  QVariant grupo;
  double pis = Pct_PISG, cofins = Pct_COFINSG;
  if (cdsPvItemEstoqueG->Locate(QStringLiteral("ITEM_PUBLICO"), CodItem)) {
    if (CodDepto >= 1) grupo = cdsPvItemEstoqueG->FieldByName(QStringLiteral("GRUPO_DESCONTO"))->Value();
    // As in CalculaRentabilidades, an item with its own base has nothing taken off the tax
    // percentage. Import rates are not part of this query, so the branch rates apply otherwise.
    if (cdsPvItemEstoqueG->FieldByName(QStringLiteral("BASE_PIS"))->AsFloat() > 0.001) pis = 0;
    if (cdsPvItemEstoqueG->FieldByName(QStringLiteral("BASE_COFINS"))->AsFloat() > 0.001) cofins = 0;
  }
  // Stock quantity and value belong to the branch, unlike the item data above, so this cache is
  // filtered by both keys.
  if (!cdsPvItemRevendaG->Active())
    carrega(cdsPvItemRevendaG,
            QStringLiteral("select R.CLASS_ABC, R.CLASS_XYZ, PIR.ITEM_PUBLICO, R.EMPRESA, R.QTD_CONTABIL, "
                           "R.VAL_ESTOQUE from PEC_ITEM_REVENDA R join PEC_ITEM_RELACAO PIR on PIR.EMPRESA = "
                           "R.EMPRESA and PIR.ITEM_ESTOQUE = R.ITEM_ESTOQUE where R.EMPRESA = ? and R.REVENDA = ?"),
            {empresa, revenda}, QStringLiteral("ITEM_PUBLICO"));
  QString abc, xyz;
  double custo = 0.01;
  if (cdsPvItemRevendaG->Locate(QStringLiteral("ITEM_PUBLICO"), CodItem)) {
    abc = cdsPvItemRevendaG->FieldByName(QStringLiteral("CLASS_ABC"))->AsString().trimmed();
    xyz = cdsPvItemRevendaG->FieldByName(QStringLiteral("CLASS_XYZ"))->AsString().trimmed();
    custo = CustoUnitario(cdsPvItemRevendaG->FieldByName(QStringLiteral("QTD_CONTABIL"))->AsFloat(),
                          cdsPvItemRevendaG->FieldByName(QStringLiteral("VAL_ESTOQUE"))->AsFloat());
  }
  double impostos = 0, despesas = 0, margem = 0;
  if (!abc.isEmpty() && !xyz.isEmpty() && !Txt(grupo).isEmpty() && CodDepto >= 1) {
    const QVariantList chave{CodDepto, grupo, abc, xyz};
    // The order of the values in chave must match the field names listed here. The state lookup
    // below appends its value to the same list.
    if (cdsPvPreMin->Locate(QStringLiteral("DEPARTAMENTO;GRUPO_DESCONTO;CLASS_ABC;CLASS_XYZ"), chave)) {
      impostos = cdsPvPreMin->FieldByName(QStringLiteral("PCT_IMPOSTOS"))->AsFloat();
      despesas = cdsPvPreMin->FieldByName(QStringLiteral("PCT_DESPESAS"))->AsFloat();
      margem = cdsPvPreMin->FieldByName(QStringLiteral("MARGEM_CONTRIB"))->AsFloat();
      // Only the cost type decides here; an empty stock does not lead to replacement cost as it
      // can in CalculaRentabilidades.
      if (cdsPvPreMin->FieldByName(QStringLiteral("TIPO_CUSTO"))->AsString().trimmed() == QLatin1String("R"))
        custo = CustoReposicao(empresa, revenda, CodItem);
    } else {
      // Without a default row the markers of "not loaded" (-1) are no percentages.
      impostos = std::max(0.0, PPct_ImpostosG);
      despesas = std::max(0.0, PPct_DespesasG);
      margem = std::max(0.0, PPct_MargemG);
    }
    // The state table is loaded late, when the first item with a complete key gets here, so a run
    // without such items never reads it.
    if (bPvRelePrecoMinimoUF) {
      bPvRelePrecoMinimoUF = false;
      carrega(cdsPvPreMinUF,
              QStringLiteral("select DEPARTAMENTO, GRUPO_DESCONTO, CLASS_ABC, CLASS_XYZ, UF, PCT_IMPOSTOS, "
                             "PCT_DESPESAS, MARGEM_CONTRIB from PEC_PRCMINIMO_UF where EMPRESA = ? and REVENDA = ?"),
              {empresa, revenda}, QStringLiteral("DEPARTAMENTO;GRUPO_DESCONTO;CLASS_ABC;CLASS_XYZ;UF"));
    }
    if (!UF_Cliente.isEmpty() &&
        cdsPvPreMinUF->Locate(QStringLiteral("DEPARTAMENTO;GRUPO_DESCONTO;CLASS_ABC;CLASS_XYZ;UF"),
                              chave + QVariantList{UF_Cliente})) {
      impostos = cdsPvPreMinUF->FieldByName(QStringLiteral("PCT_IMPOSTOS"))->AsFloat();
      despesas = cdsPvPreMinUF->FieldByName(QStringLiteral("PCT_DESPESAS"))->AsFloat();
      margem = cdsPvPreMinUF->FieldByName(QStringLiteral("MARGEM_CONTRIB"))->AsFloat();
    }
  }
  TValorD = PVenda * std::max(0.0, impostos - (pis + cofins)) / 100 + PVenda * despesas / 100 + PVenda * margem / 100;
  // The cost goes out unrounded and without the percentage from CalculaCustoRentabilidades, so it
  // can differ from the cost CalculaRentabilidades gives for the same item.
  TPrecoC = custo;
  if (PVenda > 0) VRenta = (PVenda - (TPrecoC + TValorD)) / PVenda * 100;
  return 1;
}

// Takes a packet of items, fills in the profitability of each row and hands the changed packet
// back through the same parameter. The cost and deductions of each row are discarded.
void TdmPecaServer::CalculaRentabilidadeGeralDataset(int CodDepto, const QString& UF_Cliente, TDataPacket& pCds) {
  TClientDataSet cds;
  cds.SetData(pCds);
  cds.SetLogChanges(false);
  cds.First();
  while (!cds.Eof()) {
    // These must start at zero on each row. For a price of 0 the calculation leaves renta
    // untouched, and a value declared outside the loop would carry over from the previous item.
    double renta = 0, custo = 0, deducoes = 0;
    CalculaRentabilidadeGeral(cds.FieldByName(QStringLiteral("ITEM_ESTOQUE"))->AsInteger(), CodDepto,
                              cds.FieldByName(QStringLiteral("PRECO_PUBLICO_ATUAL"))->AsFloat(), UF_Cliente, renta,
                              custo, deducoes);
    cds.Edit();
    cds.FieldByName(QStringLiteral("VAL_RENTABILIDADE"))->SetAsFloat(renta);
    // A profit already present in the row is kept; only a zero is filled with the calculated
    // percentage.
    if (cds.FieldByName(QStringLiteral("LUCRO"))->AsFloat() == 0)
      cds.FieldByName(QStringLiteral("LUCRO"))->SetAsFloat(renta);
    cds.Post();
    cds.Next();
  }
  pCds = cds.Data();
}

// Calculates the profitability of a concrete transaction. It settles the tax code, the CFOP and
// the ICMS rate in that order, since each feeds the next steps, then PIS and COFINS, and finally
// adds them to the result of CalculaRentabilidades. SNovoCalcRent picks the final formula: N works
// on the sale price, S on the sale value net of taxes. Every path returns 0, so callers must look
// at the reference parameters and FMensagemRentabilidade.
int TdmPecaServer::CalculaRentabilidadeReal(int CodItem, int CodDepto, int CodCliente, int NroContato, double PVenda,
                                            const QString& UF_Cliente, const QString& TTransacao,
                                            const QString& sOrigem, double dVal_IPI, double& VRenta, double& TPrecoC,
                                            double& TValorD, double& VValorImpostosNC, double& bValorVendaNR,
                                            QString& SNovoCalcRent, int pEmpresa, int pRevenda, int PIndicadorPresenca,
                                            double ValIcmsST, double dVal_Frete, double dRentDesejada) {
  TComandosNota c(ConexaoSessao());
  const int empS = EmpresaSessao(), revS = RevendaSessao();
  auto flag = [](const QVariant& v) { return Txt(v) == QLatin1String("S"); };
  bool somarIPI = false, somarICMS = false, somarPartilha = false, somarDifalSub = false, somarPisCofinsOut = false,
       considerarICMS = false;
  {
    QSqlQuery& q =
        c.Consulta(QStringLiteral("select NOVOCALC_RENTABILIDADE, SOMAR_IPI_VALORVENDA, SOMAR_ICMS, "
                                  "SOMAR_ICMS_PARTDESTREM, SOMAR_ICMS_DIFAL_ICMSSUB, SOMAR_PIS_COFINSOUT, "
                                  "CONSIDERAR_ICMS_RENT from PEC_PARAMETRO where EMPRESA = ? and REVENDA = ?"),
                   {empS, revS});
    if (q.next()) {
      // A blank parameter counts as N. Without a parameter row the caller's value stays in force,
      // so it should be set beforehand.
      SNovoCalcRent = Txt(q.value(0)).isEmpty() ? QStringLiteral("N") : Txt(q.value(0));
      somarIPI = flag(q.value(1));
      somarICMS = flag(q.value(2));
      somarPartilha = flag(q.value(3));
      somarDifalSub = flag(q.value(4));
      somarPisCofinsOut = flag(q.value(5));
      considerarICMS = flag(q.value(6));
    }
    q.finish();
  }
  const int empresa = pEmpresa == -1 ? empS : pEmpresa;
  const int revenda = pRevenda == -1 ? revS : pRevenda;
  bool excluirICMS = false, excluirFCP = false, exclDifer = false, isentoZFM = false;
  {
    QSqlQuery& q = c.Consulta(QStringLiteral("select CALCULA_PIS_COFINS, EXCLUIR_ICMS_BASE_PIS_COFINS, "
                                             "EXCLUIR_FCP_BASE_PIS_COFINS, EXCL_ICM_DIFER_BASE_PISCOFINS, "
                                             "ISENTO_CALCULA_PIS_COFINS_ZFM from FAT_TIPO_TRANSACAO where "
                                             "TIPO_TRANSACAO = ?"),
                              {TTransacao});
    if (q.next()) {
      sPvCalculaPisCofins = Txt(q.value(0));
      excluirICMS = flag(q.value(1));
      excluirFCP = flag(q.value(2));
      exclDifer = flag(q.value(3));
      isentoZFM = flag(q.value(4));
    } else {
      // An unknown transaction type is treated as one that charges PIS and COFINS.
      sPvCalculaPisCofins = QStringLiteral("S");
    }
    q.finish();
  }
  if (empresa != iPvEmpresaRent || revenda != iPvRevendaRent) {
    iPvEmpresaRent = empresa;
    iPvRevendaRent = revenda;
    dPvPctPIS = dPvPctCOFINS = 0;
    QSqlQuery& q = c.Consulta(
        QStringLiteral(
            "select PCT_PIS, PCT_COFINS, COD_TRIBUT_BCRED from GER_REVENDA where EMPRESA = ? and REVENDA = ?"),
        {empresa, revenda});
    if (q.next()) {
      if (sPvCalculaPisCofins == QLatin1String("S")) {
        dPvPctPIS = Num(q.value(0));
        dPvPctCOFINS = Num(q.value(1));
      }
      if (!q.value(2).isNull()) iPvCodTbcRed = q.value(2).toInt();
    }
    q.finish();
  }
  double pctPis = dPvPctPIS, pctCofins = dPvPctCOFINS;
  // The reduced-base setting is kept for the last customer, so repeated items of one sale do not
  // query it again. LimpaVarRentabilidade forces a new read.
  if (CodCliente != iLcCodClienteAnt) {
    iLcCodClienteAnt = CodCliente;
    const QString v =
        Txt(c.Escalar(QStringLiteral("select BC_REDUZ from FAT_PESSOA_JURIDICA where CLIENTE = ?"), {CodCliente}));
    sLcBcReduzida = v.isEmpty() || v == QLatin1String("N") ? QStringLiteral("N") : v;
  }
  const int codReduzido = sLcBcReduzida == QLatin1String("S") ? iPvCodTbcRed : 0;
  int tribItem = 0;
  double basePis = 0, baseCofins = 0;
  QString ncm;
  {
    QSqlQuery& q = c.Consulta(QStringLiteral("select CODIGO_TRIBUTACAO_S, BASE_PIS, BASE_COFINS, POSICAO_FISCAL, "
                                             "PCT_PIS_IMPORTA, PCT_COFINS_IMPORTA from PEC_ITEM_ESTOQUE where EMPRESA "
                                             "= ? and ITEM_ESTOQUE = ?"),
                              {empresa, CodItem});
    if (q.next()) {
      tribItem = q.value(0).toInt();
      basePis = Num(q.value(1));
      baseCofins = Num(q.value(2));
      ncm = Txt(q.value(3));
      // A positive import rate of the item replaces the branch rate; zero or null leaves the
      // branch rate in place.
      if (Num(q.value(4)) > 0) pctPis = Num(q.value(4));
      if (Num(q.value(5)) > 0) pctCofins = Num(q.value(5));
    }
    q.finish();
  }
  int presenca = PIndicadorPresenca;
  // The contact is consulted when the caller gave no presence indicator, or when the transaction
  // type has the Manaus free-zone exemption, which needs to know whether the buyer is a final
  // consumer.
  if (((PIndicadorPresenca == 0 && NroContato > 0) || (isentoZFM && NroContato > 0)) && dmGeralServer) {
    QString consFinal;
    dmGeralServer->RetornaIndPresEConsFinal(empS, revS, NroContato, presenca, consFinal,
                                            Aplicacao ? Aplicacao->UFRevenda() : QString(), bPvEhZonaFrancaManaus);
    // All three conditions together switch PIS and COFINS off for this sale; the test on
    // sPvCalculaPisCofins further down then leaves both at zero.
    if (consFinal == QLatin1String("S") && bPvEhZonaFrancaManaus && isentoZFM)
      sPvCalculaPisCofins = QStringLiteral("N");
  }
  const int codTrib = dmGeralServer ? dmGeralServer->RetornaCodTributacao(empresa, revenda, TTransacao, tribItem,
                                                                          CodCliente, ncm, presenca)
                                    : tribItem;
  double baseICM = 0;
  QString operacaoFiscal;
  // Writes the ICMS base and the operation type into the enclosing variables. A code without a row
  // leaves them as they were, so a failed second read keeps the values of the first.
  auto leTributacao = [&](int codigo, QString& substituicao) {
    QSqlQuery& q =
        c.Consulta(QStringLiteral("select BASE_ICM, SUBSTITUICAO, OPERACAO_FISCAL from GER_CODIGO_TRIBUTACAO "
                                  "where EMPRESA = ? and CODIGO_TRIBUTACAO = ?"),
                   {empresa, codigo});
    if (q.next()) {
      baseICM = Num(q.value(0));
      substituicao = Txt(q.value(1));
      operacaoFiscal = Txt(q.value(2));
    }
    q.finish();
  };
  QString substituicao;
  leTributacao(codTrib, substituicao);
  // The reduced-base code replaces the normal one only when the first read says the item is not
  // under tax substitution, so this must follow that read.
  if (sLcBcReduzida == QLatin1String("S") && codReduzido != 0 && substituicao == QLatin1String("N"))
    leTributacao(codReduzido, substituicao);
  QString ufRevenda = Aplicacao ? Aplicacao->UFRevenda() : QString();
  // The application knows only the state of the session's branch; for another branch it has to be
  // read from the table.
  if (empresa != empS || revenda != revS)
    ufRevenda = Txt(
        c.Escalar(QStringLiteral("select UF from GER_REVENDA where EMPRESA = ? and REVENDA = ?"), {empresa, revenda}));
  const int cfop = dmGeralServer ? dmGeralServer->RetornaCFO(empresa, revenda, ufRevenda, TTransacao, CodCliente,
                                                             tribItem, QStringLiteral("P"), QString(), ncm, presenca, 0)
                                 : 0;
  double aliquota = dmGeralServer ? dmGeralServer->BuscaAliquotaICMS(cfop, empresa, revenda) : 0;
  double icms = 0;
  // ICMS is charged for operation type 1, and for type 3 if the parameter says so. A price of 200
  // with a base of 100 and a rate of 18 gives 36.
  if (operacaoFiscal == QLatin1String("1") || (considerarICMS && operacaoFiscal == QLatin1String("3")))
    icms = PVenda * baseICM / 100 * (aliquota / 100);
  else
    aliquota = 0;
  double aliqDifer = 0, aliqCfop = 0;
  bool calcDifer = false;
  {
    QSqlQuery& q =
        c.Consulta(QStringLiteral("select ALIQ_DIFERIMENTO_ICMS, ALIQUOTA_ICMS, CALC_ICMS_DIFER_NT201305 from "
                                  "FAT_CODFISCAL_OPERACAO where EMPRESA = ? and REVENDA = ? and "
                                  "CODFISCAL_OPERACAO = ?"),
                   {empS, revS, cfop});
    if (q.next()) {
      aliqDifer = Num(q.value(0));
      aliqCfop = Num(q.value(1));
      calcDifer = flag(q.value(2));
    }
    q.finish();
  }
  // The deferred part is a percentage of the ICMS just found: 36 with a deferral of 50 gives 18.
  // The rate of the CFOP only acts as a condition and does not enter the amount.
  double icmsDiferido =
      calcDifer && baseICM > 0 && aliqCfop > 0 && icms > 0 && aliqDifer > 0 ? icms * aliqDifer / 100 : 0;
  TResultadoICMSOperInter partilha;
  bool partilhaLida = false;
  // The interstate share is worked out at most once per call and only when needed. Both the FCP
  // exclusion and the net calculation ask for it, and whichever comes first pays the cost.
  auto lePartilha = [&]() {
    if (partilhaLida) return;
    partilhaLida = true;
    partilha = VeSeCalcICMSOperInter(ConexaoSessao(), QString::number(CodCliente), QString::number(cfop), sOrigem,
                                     NroContato, PVenda + dVal_Frete, dVal_IPI);
  };
  double pis = 0, cofins = 0;
  if (sPvCalculaPisCofins != QLatin1String("S")) {
  } else if (!excluirICMS) {
    // The base is itself a percentage of the price: 200 with a base of 100 and a rate of 1.65
    // gives 3.30.
    pis = PVenda * basePis / 100 * (pctPis / 100);
    cofins = PVenda * baseCofins / 100 * (pctCofins / 100);
  } else {
    double fcp = 0;
    if (excluirFCP) {
      lePartilha();
      fcp = partilha.VAL_FCP_EFETIVO + partilha.VAL_FCP_DIFERIDO;
    }
    // This lowers icms for the rest of the method too, so the amount added to the deductions later
    // is also without the deferred part.
    if (exclDifer) icms = icms - icmsDiferido;
    // With ICMS of 36 and no FCP, a price of 200 leaves a base of 164, and PIS at 1.65 falls from
    // 3.30 to 2.706.
    const double base = PVenda - icms - fcp;
    pis = base * basePis / 100 * (pctPis / 100);
    cofins = base * baseCofins / 100 * (pctCofins / 100);
  }
  // The desired profitability is passed as 0 so that TValorD comes back as deductions, which the
  // taxes can be added to. The target is handled separately below.
  const int r =
      CalculaRentabilidades(CodItem, CodDepto, PVenda, UF_Cliente, VRenta, TPrecoC, TValorD, empresa, revenda, 0, 0);
  // The table already charged a tax share, so its result stands; adding the taxes calculated here
  // would count them twice. bValorVendaNR and VValorImpostosNC are not written on this path.
  if (r == 1) return 0;
  TValorD = TValorD + pis + cofins;
  if (SNovoCalcRent == QLatin1String("N") || (SNovoCalcRent == QLatin1String("S") && somarICMS)) TValorD += icms;
  if (dRentDesejada != 0 && SNovoCalcRent == QLatin1String("N")) {
    const double f = exclDifer ? 1 - aliqDifer / 100 : 1;
    // Adds up the effective tax shares and the target. PIS 1.65, COFINS 7.6 and ICMS 18, all on a
    // full base, with a target of 20 make 47.25, a markup of 189.57 %, so a cost of 100 sells at
    // 189.57.
    const double soma = (basePis / 100 * pctPis / 100 + baseCofins / 100 * pctCofins / 100 +
                         aliquota / 100 * baseICM / 100 * f + dRentDesejada / 100) *
                        100;
    double markup = 0;
    FMensagemRentabilidade.clear();
    MarkupRentabilidade(soma, markup, FMensagemRentabilidade);
    bValorVendaNR = R2(TPrecoC * markup / 100);
    // A markup of 0 means the shares reached 100 %; the price is then 0 and the deductions are
    // cleared with it.
    if (!(bValorVendaNR > 0)) TValorD = 0;
    return 0;
  }
  if (PVenda > 0) {
    // The substitution tax only widens the divisor. A price of 200, cost of 52, deductions of 40
    // and ICMS ST of 16 give 108 / 216 = 50 %. In S mode this value is replaced below.
    VRenta = (PVenda - (TPrecoC + TValorD)) / (PVenda + ValIcmsST) * 100;
    if (SNovoCalcRent == QLatin1String("S")) {
      VValorImpostosNC = 0;
      if (calcDifer && !(icmsDiferido > 0)) icmsDiferido = 0;
      const double icmsFrete = baseICM > 0 && aliquota > 0 && icms > 0 && dVal_Frete > 0
                                   ? TruncaCasasDecimais(2, baseICM * dVal_Frete / 100 * (aliquota / 100))
                                   : 0;
      lePartilha();
      // For freight the item's base only decides whether the tax applies; the rate is taken on the
      // whole freight.
      const double pisFrete = basePis > 0 ? R2(pctPis / 100 * dVal_Frete) : 0;
      const double cofinsFrete = baseCofins > 0 ? R2(pctCofins / 100 * dVal_Frete) : 0;
      // PIS and COFINS always count; each of the other groups enters the sum only if its parameter
      // is set.
      double soma = R2(pis) + R2(cofins);
      if (somarICMS) soma += R2(icms) + icmsFrete;
      if (somarPartilha) soma += partilha.PValICMSPartilUFRem + partilha.PValICMSPartilUFDest;
      if (somarDifalSub) soma += ValIcmsST + icmsDiferido;
      if (somarPisCofinsOut) soma += pisFrete + cofinsFrete;
      VValorImpostosNC = R2(soma);
      // Here bValorVendaNR is the sale value with freight, and with IPI if configured, whereas the
      // N branch above returns the suggested price in it.
      bValorVendaNR = somarIPI ? PVenda + dVal_IPI + dVal_Frete : PVenda + dVal_Frete;
      const double liquido = bValorVendaNR - VValorImpostosNC;
      // Guards the division below when taxes consume the whole sale value; the message tells this
      // 0 apart from a real profitability of zero.
      if (std::fabs(liquido) < 0.0000001) {
        FMensagemRentabilidade =
            QStringLiteral("Valor de venda líquido de impostos igual a zero: rentabilidade não calculada.");
        VRenta = 0;
      } else {
        // A sale value of 220 with taxes of 45 leaves 175 net; a cost of 70 then gives (1 - 70 /
        // 175) * 100 = 60 %.
        VRenta = (1 - TPrecoC / liquido) * 100;
      }
    }
  }
  return 0;
}
