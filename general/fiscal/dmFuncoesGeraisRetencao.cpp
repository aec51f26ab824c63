// IR and PCC withholding line by line: each line gets its own amount and, when the calculation is
// on the total ("T"), the last line takes the difference between the tax on the accumulated base
// and the sum of the lines. The IR rate comes from the server (BuscaAliquotaIR); the parts kinds
// take the rate of the part's category.
#include <cmath>

#include "core/Aplicacao.h"
#include "general/fiscal/ReformaSQL.h"
#include "general/functions/dmFuncoesGerais.h"
#include "util/QelUtils.h"

namespace {

// The category letter of a part and its description ("P" "PEÇAS" when the part is not found).
QString CategoriaPecaRetencao(const QString& empresa, int produto) {
  // The letter of the fiscal class wins; the part's own category counts only when that one is null
  // or blank. Both are left joins, so a part without either still returns a row, with a null
  // category.
  const QSqlRecord r = ReformaSQL::Linha(
      QStringLiteral("select coalesce(nullif(trim(PCF.TIPO_CATEGORIA), ''), PC.IDENTIFICACAO) as CATEGORIA "
                     "from PEC_ITEM_ESTOQUE PIE left join PEC_CLASS_FISCAL PCF on PCF.CLASSIFICACAO = "
                     "PIE.POSICAO_FISCAL and PCF.COD_SEGMENTO_NCM = PIE.COD_SEGMENTO_NCM "
                     "left join PEC_CATEGORIA PC on PC.EMPRESA = PIE.EMPRESA and PC.CATEGORIA = PIE.CATEGORIA "
                     "where PIE.EMPRESA = ? and PIE.ITEM_ESTOQUE = ?"),
      {empresa, produto});
  // Only the first letter is kept, in upper case, because the descriptions and the rate lookup
  // work on that single letter. A missing row and an empty category both end as "P".
  const QString c = r.isEmpty() ? QString() : ReformaSQL::Txt(r, QStringLiteral("CATEGORIA")).left(1).toUpper();
  return c.isEmpty() ? QStringLiteral("P") : c;
}

// Expects the upper-case letter delivered by CategoriaPecaRetencao. An unlisted letter gets the
// parts description, but the caller keeps the letter itself, so the rate is still looked up under
// it.
QString DescricaoCategoriaRetencao(const QString& c) {
  switch (c.isEmpty() ? 'P' : c.at(0).toLatin1()) {
    case 'A': return QStringLiteral("ACESSORIO");
    case 'C': return QStringLiteral("COMBUSTIVEL");
    case 'L': return QStringLiteral("LUBRIFICANTES");
    case 'O': return QStringLiteral("OUTROS");
    case 'S': return QStringLiteral("SERVICO");
    case 'V': return QStringLiteral("VEICULO");
    default: return QStringLiteral("PEÇAS");
  }
}

}  // namespace

// Brings a tax to cents: "A" rounds, and any other mode, empty included, truncates. 0.46965 gives
// 0.47 with "A" and 0.46 otherwise. The two helpers take the decimal place with opposite signs,
// hence -2 and 2.
double TdmFuncoesGerais::ArredondaTruncaRetencao(const QString& Modo, double Valor) {
  return Modo == u"A" ? ArredondaValor(-2, Valor) : TruncaDecimais(2, Valor);
}

// Called once per service line, in order, with PContadorItem counting up to PQtdServico. The base
// and the sums live in the caller's variables between calls, so they must be cleared before the
// first line and left alone until the last. The rate is handed back as a percentage.
void TdmFuncoesGerais::CalculaIrServico(int PClienteEmissaoNFServ, int PContadorItem, int PQtdServico,
                                        const QString& PTipoCalculo, double PValTotal, double& PBaseTotalIR,
                                        double& PValorIrItem, double& PValorTotalItem, double& PSomatorioIRItem,
                                        double& PAliquotaIrServico, const QString& PArredondaTruncaIR) {
  const double R = BuscaAliquotaIR(PClienteEmissaoNFServ, QStringLiteral("S"));
  PAliquotaIrServico = R;
  const double linha = ArredondaTruncaRetencao(PArredondaTruncaIR, PValTotal * R / 100);
  PValorIrItem = linha;
  // The current line has to be in the sum before the last-line comparison below, since the
  // difference is measured against all lines including this one.
  PSomatorioIRItem += linha;
  const bool total = PTipoCalculo == u"T";
  // The base grows only in the calculation on the total; a line whose rate is zero stays out of
  // it.
  if (total && R > 0) PBaseTotalIR += PValTotal;
  // If the counter never equals the quantity, no line takes the difference and the cents lost or
  // gained per line remain.
  const bool ultima = total && PContadorItem == PQtdServico;
  if (!ultima) {
    PValorTotalItem += linha;
    return;
  }
  // On the last line the running sum is replaced by the tax on the whole base, not yet brought to
  // cents.
  PValorTotalItem = R / 100 * PBaseTotalIR;
  // Both terms are in cents: the difference is too (no binary remainder decides its sign).
  const double diferenca =
      ArredondaValor(-2, ArredondaTruncaRetencao(PArredondaTruncaIR, PValorTotalItem) - PSomatorioIRItem);
  // Three lines of 10.33 at 1.5% give 0.15 each, sum 0.45; the base 30.99 gives 0.46, so the last
  // line becomes 0.16. PSomatorioIRItem keeps the 0.45 from before the adjustment.
  if (diferenca > 0)
    PValorIrItem = ArredondaValor(-2, PValorIrItem + diferenca);
  else if (diferenca < 0)
    PValorIrItem = ArredondaValor(-2, PValorIrItem - std::abs(diferenca));
}

// Same scheme as CalculaIrServico, but the percentage comes from the caller and the difference is
// handed back with its sign. The accumulated base and amount must start at zero and pass unchanged
// from line to line.
void TdmFuncoesGerais::CalculaPCCServico(int iPfContadorItem, int iPfQtdServico, const QString& sPfTipoCalculo,
                                         const QString& sPfArredondaTruncaPCC, double dPfValServico,
                                         double dPfPAliquota, double& dPfValBaseAcumulada,
                                         double& dPfValItemAcumulado, double& dPfValItemCalculado,
                                         double& dPfDiferenca) {
  // Cleared first so that lines that take no adjustment report zero instead of the value of an
  // earlier call.
  dPfDiferenca = 0;
  const double linha = ArredondaTruncaRetencao(sPfArredondaTruncaPCC, dPfPAliquota / 100 * dPfValServico);
  dPfValItemCalculado = linha;
  dPfValItemAcumulado += linha;
  const bool total = sPfTipoCalculo == u"T";
  if (total && dPfPAliquota > 0) dPfValBaseAcumulada += dPfValServico;
  if (!(total && iPfQtdServico == iPfContadorItem)) return;
  const double diferenca = ArredondaValor(
      -2, ArredondaTruncaRetencao(sPfArredondaTruncaPCC, dPfPAliquota / 100 * dPfValBaseAcumulada) - dPfValItemAcumulado);
  dPfDiferenca = diferenca;
  // With "A", two lines of 10.01 at 4.65% give 0.47 each, sum 0.94, while the base 20.02 gives
  // 0.93. The difference is -0.01 and the last line drops to 0.46.
  if (diferenca > 0)
    dPfValItemCalculado = ArredondaValor(-2, dPfValItemCalculado + diferenca);
  else if (diferenca < 0)
    dPfValItemCalculado = ArredondaTruncaRetencao(sPfArredondaTruncaPCC, dPfValItemCalculado - std::abs(diferenca));
}

// Works on one part without any last-line adjustment: the tax is left with all its decimals and
// PSomatorioIRItem is not touched. Only PBaseTotalIR accumulates across calls, so the caller has
// to clear it before the first part.
void TdmFuncoesGerais::CalcularIrPecas_PorItem(const QString& PEmpresa, const QString& PTipoNota,
                                               const QString& PSomaICMSRetido, const QString& POrgaoPublico,
                                               int PProduto, int PCliente, double PValTotal, double PValIcmsRetido,
                                               QString& Pcategoria, QString& PDescCategoria, double& PBaseIRItem,
                                               double& PBaseTotalIR, double& PValorIrItem, double& PSomatorioIRItem,
                                               double& PAliquotaIRItem) {
  (void)PTipoNota;
  (void)PSomatorioIRItem;
  Pcategoria = CategoriaPecaRetencao(PEmpresa, PProduto);
  PDescCategoria = DescricaoCategoriaRetencao(Pcategoria);
  // Here the rate is returned as a fraction, 1.2% as 0.012, unlike the percentage that
  // CalculaIrServico returns.
  PAliquotaIRItem = BuscaAliquotaIR(PCliente, Pcategoria) / 100;
  double base = PValTotal;
  // The retained ICMS enters the base only when both flags are "S": 200.00 plus 10.00 at 1.2%
  // gives 2.52, otherwise 2.40.
  if (PSomaICMSRetido == u"S" && POrgaoPublico == u"S") {
    base = PValTotal + PValIcmsRetido;
    PBaseIRItem = base;
  } else {
    // Only the reported base is rounded; the tax and the total base use the unrounded value.
    PBaseIRItem = ArredondaValor(-2, PValTotal);
  }
  PValorIrItem = base * PAliquotaIRItem;
  PBaseTotalIR += base;
}

// Reads the part lines itself, adds them up by category and applies each category's rate to its
// sum. PValorIrItem is overwritten, not accumulated, and keeps the caller's value when the note
// type is unknown or there are no lines, so it must be initialised beforehand.
void TdmFuncoesGerais::CalcularIrPecas_PorTotal(const QString& PEmpresa, const QString& PTipoNota,
                                                const QString& PTipoServicoS, const QString& PSomaICMSRetido,
                                                const QString& POrgaoPublico, int PIdentificador, int PCliente,
                                                double& PValorIrItem) {
  (void)PEmpresa;  // the lines are those of the session's company and dealership
  const bool somaRetido = PSomaICMSRetido == u"S" && POrgaoPublico == u"S";
  // The category of the data model over the part of the line (alias PIE).
  // A part without either counts as parts ("P"), also in the order of the lines.
  const QString categoria = QStringLiteral(
      "upper(substring(coalesce(nullif(trim(coalesce(nullif(trim((select first 1 PCF.TIPO_CATEGORIA from "
      "PEC_CLASS_FISCAL PCF where PCF.CLASSIFICACAO = PIE.POSICAO_FISCAL and PCF.COD_SEGMENTO_NCM = "
      "PIE.COD_SEGMENTO_NCM)), ''), (select first 1 PC.IDENTIFICACAO from PEC_CATEGORIA PC where PC.EMPRESA = "
      "PIE.EMPRESA and PC.CATEGORIA = PIE.CATEGORIA))), ''), 'P') from 1 for 1))");
  QString sql;
  // The values bind by position: company, dealership and identifier open every query, and the
  // service type is appended only where the query has a fourth placeholder.
  QVariantList valores{Aplicacao->Empresa(), Aplicacao->Revenda(), PIdentificador};
  if (PTipoNota == u"O") {
    // The category is a scalar subquery limited to one row, so several matching fiscal classes
    // cannot repeat a line and inflate its value. As the first column it also drives "order by 1",
    // which puts equal categories together. A null SITUACAO counts as different from 'B' and the
    // line stays in.
    sql = QStringLiteral("select %1 as CATEGORIA, coalesce(P.QUANTIDADE, 0) * coalesce(P.VAL_UNITARIO, 0) + "
                         "coalesce(P.VAL_FRETE, 0) + coalesce(P.VAL_SEGURO, 0) + coalesce(P.VAL_EMBALAGEM, 0) + "
                         "coalesce(P.VAL_ENCARGOS_FINANCEIROS, 0)%2 + coalesce(P.VAL_IPI, 0) - "
                         "coalesce(P.VAL_ICMS_COMO_DESCONTO, 0) - coalesce(P.VAL_DESCONTO, 0) as VALORPRODUTO "
                         "from OFI_PECA_OS P join PEC_ITEM_ESTOQUE PIE on PIE.EMPRESA = P.EMPRESA and "
                         "PIE.ITEM_ESTOQUE = P.ITEM_ESTOQUE join OFI_SOLICITACAO S on S.EMPRESA = P.EMPRESA and "
                         "S.REVENDA = P.REVENDA and S.CONTATO = P.CONTATO and S.NRO_SOLICITACAO = P.NRO_SOLICITACAO "
                         "where P.EMPRESA = ? and P.REVENDA = ? and P.NRO_OS = ? and coalesce(P.SITUACAO, '') <> 'B' "
                         "and S.TIPO_SERVICO_OS = ? order by 1")
              .arg(categoria, somaRetido ? QStringLiteral(" + coalesce(P.VALOR_ICMS_RETIDO, 0)") : QString());
    valores << PTipoServicoS;
  } else if (PTipoNota == u"B") {
    // Here the identifier is matched against ATENDE_BALCAO, and the line starts from its stored
    // total instead of quantity times price.
    sql = QStringLiteral("select %1 as CATEGORIA, coalesce(P.VAL_TOTAL, 0) + coalesce(P.VAL_IPI, 0) + "
                         "coalesce(P.VAL_FRETE, 0) + coalesce(P.VAL_SEGURO, 0) + coalesce(P.VAL_EMBALAGEM, 0) + "
                         "coalesce(P.VAL_ENCARGOS_FINANCEIROS, 0)%2 - coalesce(P.VAL_ICMS_COMO_DESCONTO, 0) "
                         "as VALORPRODUTO from PEC_PECA_BALCAO P join PEC_ITEM_ESTOQUE PIE on PIE.EMPRESA = "
                         "P.EMPRESA and PIE.ITEM_ESTOQUE = P.ITEM_ESTOQUE where P.EMPRESA = ? and P.REVENDA = ? "
                         "and P.ATENDE_BALCAO = ? order by 1")
              .arg(categoria, somaRetido ? QStringLiteral(" + coalesce(P.VALOR_ICMS_RETIDO, 0)") : QString());
  } else if (PTipoNota == u"R") {
    // The value is quantity times price alone, so the retained ICMS flags have no effect, and the
    // identifier is matched against CONTATO. The order is by part, so one category can come back
    // in several separate runs.
    sql = QStringLiteral("select %1 as CATEGORIA, coalesce(P.QUANTIDADE, 0) * coalesce(P.VAL_UNITARIO, 0) as "
                         "VALORPRODUTO from OFI_SOLICITACAO S join OFI_PECA_SOLICITADA P on P.EMPRESA = S.EMPRESA "
                         "and P.REVENDA = S.REVENDA and P.CONTATO = S.CONTATO and P.NRO_SOLICITACAO = "
                         "S.NRO_SOLICITACAO join PEC_ITEM_ESTOQUE PIE on PIE.EMPRESA = P.EMPRESA and "
                         "PIE.ITEM_ESTOQUE = P.ITEM_ESTOQUE where S.EMPRESA = ? and S.REVENDA = ? and S.CONTATO = ? "
                         "and S.TIPO_SERVICO_OS = ? order by P.ITEM_ESTOQUE, P.NRO_SOLICITACAO, P.NRO_LANCAMENTO")
              .arg(categoria);
    valores << PTipoServicoS;
  } else {
    return;  // no such kind of lines: nothing to withhold
  }
  const std::vector<QSqlRecord> linhas = ReformaSQL::Linhas(sql, valores);
  if (linhas.empty()) return;
  auto categoriaDe = [](const QSqlRecord& r) { return ReformaSQL::Txt(r, QStringLiteral("CATEGORIA")); };
  double resultado = 0, grupo = 0;
  // Starting from the first row's category keeps the first pass from closing an empty run; it
  // relies on the empty check above.
  QString atual = categoriaDe(linhas.front());
  for (const QSqlRecord& r : linhas) {
    const QString c = categoriaDe(r);
    // A change of category closes the run at the rate of the category just left, so this must
    // happen before the current line is added. With P lines of 100 and 50 at 1.2% and an L line of
    // 200 at 2%, the P run gives 1.80 and the total is 5.80.
    if (c != atual) {
      resultado += grupo * BuscaAliquotaIR(PCliente, atual) / 100;
      grupo = 0;
      atual = c;
    }
    grupo += ReformaSQL::Num(r, QStringLiteral("VALORPRODUTO"));
  }
  // The loop closes a run only on a change of category, so the last one is still open and is added
  // here. The result is not brought to cents.
  if (grupo > 0) PValorIrItem = resultado + grupo * BuscaAliquotaIR(PCliente, atual) / 100;
}
