/*
 * Composes SQL text for a vehicle's cost, stock notes and data row, and runs none of it: the
 * functions keep no state and return strings. The cost and deciding-note fragments lean on aliases
 * the surrounding query must supply: VV for the vehicle, MV for its movement, MC for the note
 * header. ChaveNota gives the header-to-movement join, and NotaDoEstoque the note filter inside
 * MovimentoDecisivo. Arguments are pasted in as they come, so each must already be valid SQL.
 */
#include "util/CustoVeiculoSQL.h"

#include <QStringList>

namespace CustoVeiculoSQL {

// One column name fills %2 on both sides: ChaveNota("MC2", "MV2") starts with MC2.EMPRESA =
// MV2.EMPRESA.
QString ChaveNota(const QString& a, const QString& b) {
  QStringList r;
  for (const char* c : {"EMPRESA", "REVENDA", "NUMERO_NOTA_FISCAL", "SERIE_NOTA_FISCAL", "TIPO_TRANSACAO", "CONTADOR"})
    r << QStringLiteral("%1.%2 = %3.%2").arg(a, QLatin1String(c), b);
  return r.join(QStringLiteral(" and "));
}

QString CustoMovimento(const QString& D, bool despesas) {
  // %2 takes a further condition or nothing: the template is filled once for a 'C' note of
  // whatever date and once for one dated after D.
  const QString notaC = QStringLiteral(
      "exists (select 1 from FAT_MOVIMENTO_VEICULO MVC join FAT_MOVIMENTO_CAPA MCC on %1 where MVC.VEICULO = "
      "VV.VEICULO and MCC.STATUS = 'F' and MCC.SERIE_NOTA_FISCAL <> 'EV' and MCC.MODALIDADE = 'C'%2)");
  const QString compra =
      QStringLiteral(
          "(select coalesce(sum(case when MVN.VAL_CUSTO = 0 then MVN.VAL_TOTAL else MVN.VAL_CUSTO end), 0) "
          "from FAT_MOVIMENTO_VEICULO MVN join FAT_MOVIMENTO_CAPA MCN on %1 join FAT_TIPO_TRANSACAO TTN on "
          "TTN.TIPO_TRANSACAO = MCN.TIPO_TRANSACAO where MVN.VEICULO = VV.VEICULO and MCN.EMPRESA = "
          "VV.EMPRESA and MCN.STATUS = 'F' and MCN.SERIE_NOTA_FISCAL <> 'EV' and MCN.DTA_ENTRADA_SAIDA <= %2 "
          "and TTN.SUBTIPO_TRANSACAO = 'N' and TTN.TIPO = 'E')")
          .arg(ChaveNota(QStringLiteral("MCN"), QStringLiteral("MVN")), D);
  const QString frete =
      QStringLiteral(
          "(select coalesce(sum(NF.VAL_FRETE), 0) from VEI_NOTA_FRETE NF where NF.EMPRESA = MV.EMPRESA "
          "and NF.REVENDA = MV.REVENDA and NF.VEICULO = VV.VEICULO and NF.DTA_ENTRADA_SAIDA <= %1)")
          .arg(D);
  QString normal = QStringLiteral("case when MV.VAL_CUSTO = 0 then MV.VAL_TOTAL else MV.VAL_CUSTO end");
  // SINAL '-' adds an expense and '+' takes it off: 300 with '-' and 100 with '+' raise
  // MV.VAL_CUSTO by 200.
  if (despesas)
    // The expenses count when the vehicle's own formula has an active line that adds to the
    // accounting cost.
    normal = QStringLiteral(
                 "MV.VAL_CUSTO + (select coalesce(sum(case when VD.SINAL = '-' then VDV.VAL_DESPESA_VEICULO when "
                 "VD.SINAL = '+' then -VDV.VAL_DESPESA_VEICULO else 0 end), 0) from VEI_DESPESA_VEICULO VDV join "
                 "VEI_DESPESA VD on VD.EMPRESA = VDV.EMPRESA and VD.DESPESA = VDV.DESPESA where VDV.EMPRESA = "
                 "MV.EMPRESA and VDV.VEICULO = VV.VEICULO and VD.COMPOE_CUSTO_CONTABIL = 'S' and "
                 "VDV.DTA_DESPESA_VEICULO <= %1 and exists (select 1 from VEI_VEICULO_CUSTEIO VVC join "
                 "VEI_FORMULA_LINHA VFL on VFL.EMPRESA = VVC.EMPRESA and VFL.FORMULA = VVC.FORMULA and "
                 "VFL.LINHA_FORMULA = VVC.LINHA_FORMULA where VVC.EMPRESA = VV.EMPRESA and VVC.VEICULO = VV.VEICULO "
                 "and VVC.FORMULA = VV.FORMULA and VFL.INCIDENCIA = 'O' and VFL.CUSTO_CONTABIL = '+' and VFL.STATUS = "
                 "'A'))")
                 .arg(D);
  // The first true branch wins. Equal costs on VV and MV settle it at once. Otherwise, with a 'C'
  // note after D, purchases of 48000 and freight of 500 give 48500; with 'C' notes only up to D,
  // the freight is added to the vehicle's stored cost.
  return QStringLiteral(
             "(case when VV.VAL_CUSTO_CONTABIL = MV.VAL_CUSTO then VV.VAL_CUSTO_CONTABIL when %1 then (case "
             "when %2 then %3 else VV.VAL_CUSTO_CONTABIL end) + %4 else %5 end)")
      .arg(notaC.arg(ChaveNota(QStringLiteral("MCC"), QStringLiteral("MVC")), QString()),
           notaC.arg(ChaveNota(QStringLiteral("MCC"), QStringLiteral("MVC")),
                     QStringLiteral(" and MCC.DTA_ENTRADA_SAIDA > ") + D),
           compra, frete, normal);
}

// Exits of 300 and entries of 100 give 200. A vehicle without adjustments has no row here, so an
// inner join to this table would drop it.
QString AjustesAte(const QString& ateD) {
  return QStringLiteral(
             "(select MVA.VEICULO, sum(case when TTA.TIPO = 'S' then MVA.VAL_TOTAL else -MVA.VAL_TOTAL end) as "
             "VAL_AJUSTE from FAT_MOVIMENTO_VEICULO MVA join FAT_MOVIMENTO_CAPA MCA on %1 join "
             "FAT_TIPO_TRANSACAO TTA on TTA.TIPO_TRANSACAO = MCA.TIPO_TRANSACAO where TTA.SUBTIPO_TRANSACAO = "
             "'A' and MCA.STATUS = 'F' and MCA.SERIE_NOTA_FISCAL <> 'EV' and coalesce(MCA.MODALIDADE, ' ') <> "
             "'C' and MCA.DTA_ENTRADA_SAIDA%2 group by MVA.VEICULO)")
      .arg(ChaveNota(QStringLiteral("MCA"), QStringLiteral("MVA")), ateD);
}

}  // namespace CustoVeiculoSQL

namespace CustoVeiculoSQL {

// The coalesce keeps notes whose MODALIDADE is null, which a bare <> would drop. revendas must not
// be empty, or the text reads "in ()".
QString NotaDoEstoque(const QString& alias, const QString& empresa, const QString& revendas, const QString& ateD) {
  return QStringLiteral(
             "%1.EMPRESA = %2 and %1.REVENDA in (%3) and %1.SERIE_NOTA_FISCAL <> 'EV' and %1.STATUS = 'F' and "
             "coalesce(%1.MODALIDADE, ' ') <> 'C' and %1.DTA_ENTRADA_SAIDA%4")
      .arg(alias, empresa, revendas, ateD);
}

// A note 120 re-issued as 150 still ranks as 120, so a note 130 wins over it. The stock filter
// applies to MC2 only; the caller has to restrict MC itself. Without a matching note the max is
// null and the condition is not true.
QString MovimentoDecisivo(const QString& empresa, const QString& revendas, const QString& ateD,
                          const QString& filtroMC2) {
  return QStringLiteral(
             "coalesce(MC.OPERACAO_ORIGINAL, MC.OPERACAO) = (select max(coalesce(MC2.OPERACAO_ORIGINAL, "
             "MC2.OPERACAO)) from FAT_MOVIMENTO_VEICULO MV2 join FAT_MOVIMENTO_CAPA MC2 on %1 join "
             "FAT_TIPO_TRANSACAO TT2 on TT2.TIPO_TRANSACAO = MC2.TIPO_TRANSACAO where MV2.EMPRESA = "
             "VV.EMPRESA and MV2.VEICULO = VV.VEICULO and %2 and coalesce(TT2.SUBTIPO_TRANSACAO, ' ') <> 'A'%3)")
      .arg(ChaveNota(QStringLiteral("MC2"), QStringLiteral("MV2")),
           NotaDoEstoque(QStringLiteral("MC2"), empresa, revendas, ateD), filtroMC2);
}

}  // namespace CustoVeiculoSQL

namespace CustoVeiculoSQL {

// Each price falls back by itself: a dealership price of 80000 with no type "M" surcharge there,
// and 1500 on the model, gives 81500. The computed PRECO_PUBLICO stands before MO.*, which brings
// a column of the same name.
QString SQLVeiculo(const QString& pEmpresa, const QString& pVeiculo) {
  return QStringLiteral(
             "select VV.*, VV.FORMULA as FORMULA_CUSTEIO, coalesce(MP.PRECO_PUBLICO, MO.PRECO_PUBLICO, 0) + "
             "case OFS.TIPO_PINTURA when 'S' then coalesce(MP.VAL_PINTURA_S, MO.VAL_PINTURA_S, 0) when 'M' then "
             "coalesce(MP.VAL_PINTURA_M, MO.VAL_PINTURA_M, 0) when 'P' then coalesce(MP.VAL_PINTURA_P, "
             "MO.VAL_PINTURA_P, 0) when 'E' then coalesce(MP.VAL_PINTURA_E, MO.VAL_PINTURA_E, 0) else 0 end as "
             "PRECO_PUBLICO, MO.*, OFS.ANO_FABRICACAO, OFS.ANO_MODELO, OFS.PACOTE, OFS.PORTAS, OFS.TIPO_PINTURA, "
             "OFS.EDICAO as EDICAO_MODELO from VEI_VEICULO VV join VEI_MODELO MO on MO.EMPRESA = VV.EMPRESA and "
             "MO.MODELO = VV.MODELO join OFI_FICHA_SEGUIMENTO OFS on OFS.EMPRESA = VV.EMPRESA and OFS.CHASSI = "
             "VV.CHASSI left join VEI_MODELO_PRECO MP on MP.EMPRESA = VV.EMPRESA and MP.MODELO = VV.MODELO and "
             "MP.REVENDA = VV.REVENDA_ORIGEM where VV.EMPRESA = %1 and VV.VEICULO = %2")
      .arg(pEmpresa, pVeiculo);
}

}  // namespace CustoVeiculoSQL
