// The tax reform on the general-functions client: whether it applies, the invoice-items query
// text, the delivery address of an operation, the calculation request to the fiscal web API, the
// header totals and the CST lookups and checks. The movement itself is in
// dmFuncoesGeraisMovimentoImpostos.cpp.
#include <QDate>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeral.h"
#include "general/fiscal/MovimentoImpostos.h"
#include "general/fiscal/ReformaSQL.h"
#include "general/functions/dmFuncoesGerais.h"
#include "platform/data/SQLConnection.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "util/QelUtils.h"

using ReformaSQL::Int;
using ReformaSQL::Linha;
using ReformaSQL::Num;
using ReformaSQL::Txt;

namespace {

// Opens the shared connection on first use, so the callers below need no open step of their own.
// Without dmConexao or its connection it raises instead of returning null.
TSQLConnection* ConexaoReformaSQL() {
  TSQLConnection* c = dmConexao ? dmConexao->SQLConnection : nullptr;
  if (!c) throw EDatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
  if (!c->Connected()) c->Open();
  return c;
}

// Runs one statement with its values bound by position: the list must hold one value per question
// mark, in the order they appear in the text. The query comes back executed but standing before
// the first row, so a reader has to call next() first. Both a failed prepare and a failed
// execution raise EDatabaseError.
QSqlQuery ExecutaReformaSQL(const QString& sql, const QVariantList& valores) {
  QSqlQuery q(ConexaoReformaSQL()->Database());
  // Set before execution, as Qt needs it to take effect; rows can then only be read onward, which
  // is all that Linhas and Linha do.
  q.setForwardOnly(true);
  if (!q.prepare(sql)) throw EDatabaseError(q.lastError().text());
  for (const QVariant& v : valores) q.addBindValue(v);
  if (!q.exec()) throw EDatabaseError(q.lastError().text());
  return q;
}

}  // namespace

// Copies each row into its own record, so the result stays usable after the query is gone. No rows
// give an empty vector.
std::vector<QSqlRecord> ReformaSQL::Linhas(const QString& sql, const QVariantList& valores) {
  QSqlQuery q = ExecutaReformaSQL(sql, valores);
  std::vector<QSqlRecord> r;
  while (q.next()) r.push_back(q.record());
  return r;
}

// Returns the first row only. When nothing is found the record has no fields, so isEmpty() means
// "no row"; a row that was found but holds only nulls is not empty. Callers here rely on that
// difference.
QSqlRecord ReformaSQL::Linha(const QString& sql, const QVariantList& valores) {
  QSqlQuery q = ExecutaReformaSQL(sql, valores);
  QSqlRecord r;
  if (q.next()) r = q.record();
  while (q.next()) {
  }
  return r;
}

// ---- Reform switches ----

bool TdmFuncoesGerais::ConsideraRegimeReforma(const QString& ENQUADRADO_NO_SIMPLES, const QString& LUCRO_PRESUMIDO,
                                              int COD_REGIME_TRIBUTARIO) {
  // Any one of the three conditions is enough and saves the query. An empty ENQUADRADO_NO_SIMPLES
  // is not "N", so without the other two it goes on to the parameter.
  if (ENQUADRADO_NO_SIMPLES == u"N" || LUCRO_PRESUMIDO == u"S" || COD_REGIME_TRIBUTARIO == 3) return true;
  // A dealership in the simplified regime only when it is enabled (the name is stored cut to 30).
  try {
    const QSqlRecord r = Linha(QStringLiteral("select VALOR from GER_PARAM_CORINGA where PARAMETRO = ? and NIVEL = 'R' "
                                              "and EMPRESA = ? and REVENDA = ?"),
                               {QStringLiteral("ENVIA_CBSIBSIS_SIMPLES_NACIONA"), Aplicacao->Empresa(), Aplicacao->Revenda()});
    // Only a stored S enables it; a missing row or another text counts as no.
    return !r.isEmpty() && Txt(r, QStringLiteral("VALOR")) == u"S";
  } catch (const std::exception&) {
    // A lookup that fails counts as not enabled, so the error does not reach the caller.
    return false;
  }
}

bool TdmFuncoesGerais::ConsiderarReformaTributaria2025() {
  // Decides in three steps: the branch's tax regime may refuse at once, its invoice environment
  // picks which pair of parameters is read, and the processing date is compared with the start
  // date found there.
  const int empresa = Aplicacao->Empresa(), revenda = Aplicacao->Revenda();
  const QSqlRecord rev = Linha(
      QStringLiteral("select R.NFE_AMBIENTE, R.LUCRO_PRESUMIDO, R.COD_REGIME_TRIBUTARIO, C.ENQUADRADO_NO_SIMPLES "
                     "from GER_REVENDA R join FAT_CLIENTE C on C.CLIENTE = R.CLIENTE "
                     "where R.EMPRESA = ? and R.REVENDA = ?"),
      {empresa, revenda});
  // A branch that is not found skips the regime test and goes on to the dates, with the
  // REFORMA_HOM parameters.
  if (!rev.isEmpty() && !ConsideraRegimeReforma(Txt(rev, QStringLiteral("ENQUADRADO_NO_SIMPLES")),
                                                Txt(rev, QStringLiteral("LUCRO_PRESUMIDO")),
                                                Int(rev, QStringLiteral("COD_REGIME_TRIBUTARIO"))))
    return false;
  // Only an explicit 1 selects the REFORMA_PROD parameters; null or another number selects the
  // REFORMA_HOM ones.
  const bool producao = !rev.isEmpty() && !rev.isNull(QStringLiteral("NFE_AMBIENTE")) &&
                        Int(rev, QStringLiteral("NFE_AMBIENTE")) == 1;
  // The comparison uses the program's processing date, not the computer's clock, and the start
  // date itself already counts.
  const TDateTime hoje = Aplicacao->DataProcessamento();
  // A date in the program's format; an unreadable value raises.
  const auto aPartirDe = [hoje](const QSqlRecord& r) { return hoje >= StrToDateTime(Txt(r, QStringLiteral("VALOR"))); };
  try {
    const QSqlRecord r = Linha(
        QStringLiteral("select VALOR from GER_PARAM_CORINGA where PARAMETRO = ? and NIVEL = 'R' and EMPRESA = ? "
                       "and REVENDA = ?"),
        {producao ? QStringLiteral("REFORMA_PROD_FACULTATIVO") : QStringLiteral("REFORMA_HOM_FACULTATIVO"), empresa,
         revenda});
    // An optional date that can be read settles the answer either way: if it still lies ahead the
    // result is false and the mandatory date is not looked at. Only a missing row, a failed query
    // or an unreadable value leads on to the second lookup.
    if (!r.isEmpty()) return aPartirDe(r);
  } catch (const std::exception&) {
    // passes on to the mandatory date
  }
  try {
    // The mandatory date is kept at level B and is read without company or branch, unlike the
    // optional one, which belongs to a single branch.
    const QSqlRecord r =
        Linha(QStringLiteral("select VALOR from GER_PARAM_CORINGA where PARAMETRO = ? and NIVEL = 'B'"),
              {producao ? QStringLiteral("REFORMA_PROD_OBRIGATORIO") : QStringLiteral("REFORMA_HOM_OBRIGATORIO")});
    if (!r.isEmpty()) return aPartirDe(r);
  } catch (const std::exception&) {
    // Here an unreadable date or a failed query means the reform does not apply, since there is no
    // further parameter to try.
    return false;
  }
  return false;
}

bool TdmFuncoesGerais::EntraComValoresRTCNaRetaguarda(const QString& sPfModadlidade,
                                                      const QString& sPfTipoNotaCredDeb) {
  // These two modalities answer yes whatever the note type is. For the others the type is compared
  // as two-character text, so "5" does not match "05".
  if (sPfModadlidade == u"F" || sPfModadlidade == u"J") return true;
  if (sPfModadlidade == u"E")
    return sPfTipoNotaCredDeb == u"01" || sPfTipoNotaCredDeb == u"05" || sPfTipoNotaCredDeb == u"07";
  if (sPfModadlidade == u"B") return sPfTipoNotaCredDeb == u"05";
  return false;
}

bool TdmFuncoesGerais::EhNDAntecipacaoPagto(int pEmpresa, int pRevenda, const QString& sPfChaveRef) {
  // An empty key is refused before the query, so notes stored with an empty access key cannot
  // match it.
  if (sPfChaveRef.isEmpty()) return false;
  // The referenced note must belong to the same company and branch and be of modality E with type
  // 06. The row's content is not used, only whether there is one.
  return !Linha(QStringLiteral("select first 1 1 from FAT_MOVIMENTO_CAPA where EMPRESA = ? and REVENDA = ? "
                               "and NFE_CHAVE_ACESSO = ? and MODALIDADE = 'E' and TIPO_NF_CREDDEB = '06'"),
                {pEmpresa, pRevenda, sPfChaveRef})
              .isEmpty();
}

// ---- Invoice-items query text ----

QString TdmFuncoesGerais::RetornaSQLItensDaNF(int PNumeroNota, const QString& PSerieNota,
                                             const QString& PTipoTransacao, const QString& PTipoItem,
                                             int PContadorNota, int iPfEmpresa, int iPfRevenda) {
  // Each item kind fills the same set of SQL fragments, and one common select is put together from
  // them at the end. A new kind must set every fragment: one left empty would leave a bare "as
  // NAME" in the text and break the statement. Where a kind has no such column it supplies a
  // constant, so the columns keep their positions for all kinds.
  QString x, tabela, juncoes, joinFco = QStringLiteral("join");
  // Columns 3 to 11, 17, 25 to 30, 35 to 38, in order, per kind.
  QString itemEstoque, codigo, quantidade, valorItem, impostos, ncm, ipi, nbs, ordemDev, icmsRet, pisSt, cofinsSt,
      icmsDesc, fcpSt, ipi2, calculaIcms, auxOutros, valImportados, impImportados;
  // Takes the first of the two columns that is not null and never adds them: null and 5 give 5,
  // while 3 and 5 give 3. A stored 0 in the first column also wins over the second.
  const QString fundo = QStringLiteral("coalesce(%1.VAL_ICMS_COMB_POBREZA, %1.VAL_FCP_OUTROS, 0)");
  // x is captured by reference, so a branch must set it before it calls c or soma. The coalesce
  // matters because one null operand would make the whole SQL sum null.
  const auto c = [&x](const QString& col) { return QStringLiteral("coalesce(%1.%2, 0)").arg(x, col); };
  // With x as FMS, the columns VAL_PIS and VAL_COFINS give "coalesce(FMS.VAL_PIS, 0) +
  // coalesce(FMS.VAL_COFINS, 0)". The result has no parentheses, so it can be added to other
  // terms, but subtracting a sum of several columns would need them.
  const auto soma = [&c](std::initializer_list<const char*> cols) {
    QStringList p;
    for (const char* col : cols) p << c(QLatin1String(col));
    return p.join(QStringLiteral(" + "));
  };
  if (PTipoItem == u"P" || PTipoItem == u"L") {
    const bool p = PTipoItem == u"P";
    // Both kinds share this branch because their tables are nearly alike; the p tests below mark
    // where they differ.
    x = p ? QStringLiteral("FMI") : QStringLiteral("FMDL");
    tabela = p ? QStringLiteral("FAT_MOVIMENTO_ITEM FMI") : QStringLiteral("FAT_MOVIMENTO_DESC_LIVRE FMDL");
    juncoes = p ? QStringLiteral(" left join PEC_ITEM_ESTOQUE PIE on PIE.EMPRESA = FMI.EMPRESA "
                                 "and PIE.ITEM_ESTOQUE = FMI.ITEM_ESTOQUE")
                : QStringLiteral(" left join PEC_ITEM_ESTOQUE PIE on PIE.EMPRESA = FMDL.EMPRESA "
                                 "and PIE.ITEM_ESTOQUE_PUB = FMDL.CODIGO_ITEM");
    itemEstoque = p ? QStringLiteral("FMI.ITEM_ESTOQUE") : QStringLiteral("0");
    codigo = p ? QStringLiteral("FMI.ITEM_ESTOQUE") : QStringLiteral("FMDL.CODIGO_ITEM");
    quantidade = x + QStringLiteral(".QUANTIDADE");
    // Net value plus the additional amounts spread over the item: a total of 100 with a discount
    // of 10 and a freight of 5 gives 95.
    valorItem = soma({"VAL_TOTAL_NOTA_ITEM"}) + QStringLiteral(" - ") + c(QStringLiteral("VAL_DESCONTO")) +
                QStringLiteral(" + ") +
                soma({"VAL_FRETE", "VAL_SEGURO", "VAL_EMBALAGEM", "VAL_ENCARGOS_FINANCEIROS"});
    // Free-description lines also count ISSQN and withheld ISS, but have no PIS and COFINS _OUTROS
    // columns in their sum. The poverty-fund amount is added to both kinds afterwards.
    impostos = p ? soma({"VAL_ICMS", "VAL_ICMS_FRETE_SEGURO", "VAL_PIS", "VAL_COFINS", "VAL_PIS_OUTROS",
                         "VAL_COFINS_OUTROS"})
                 : soma({"VAL_ICMS", "VAL_ICMS_FRETE_SEGURO", "VAL_ISSQN", "VAL_ISS_RETIDO", "VAL_PIS", "VAL_COFINS"});
    impostos += QStringLiteral(" + ") + fundo.arg(x);
    ncm = p ? QStringLiteral("PIE.POSICAO_FISCAL") : QStringLiteral("FMDL.POSICAO_FISCAL");
    ipi = x + QStringLiteral(".VAL_IPI");
    // A free-description line uses its own NBS code first, then the one of its service category,
    // and 0 when neither is filled.
    nbs = p ? QStringLiteral("0")
            : QStringLiteral("coalesce(FMDL.COD_NBS, (select first 1 CS.COD_NBS from OFI_CATEGORIA_SERVICO CS "
                             "where CS.EMPRESA = FMDL.EMPRESA and CS.CATEGORIA_SERVICO = FMDL.CATEGORIA), 0)");
    ordemDev = p ? QStringLiteral("FMI.ORDEM_DEVOLUCAO") : QStringLiteral("0");
    icmsRet = c(QStringLiteral("VAL_ICMS_RETIDO"));
    pisSt = c(QStringLiteral("VAL_PIS_SUBTRIBUTARIA"));
    // The column is spelled differently in FAT_MOVIMENTO_ITEM than in the other three item tables,
    // so the two names cannot be merged.
    cofinsSt = p ? c(QStringLiteral("VAL_COFINS_SUBST_TRIBUTARIA")) : c(QStringLiteral("VAL_COFINS_SUBTRIBUTARIA"));
    icmsDesc = c(QStringLiteral("VAL_ICMS_COMO_DESCONTO"));
    fcpSt = c(QStringLiteral("VAL_FCP_ST"));
    // The same column as in ipi, but with null turned into 0; ipi above hands the null through.
    ipi2 = c(QStringLiteral("VAL_IPI"));
    calculaIcms = QStringLiteral("FCO.CALCULAICMS_NAOGRAVA_NANF");
    auxOutros = x + QStringLiteral(".VALOR_ICMS_AUX_OUTROS");
    valImportados = p ? soma({"IMPOSTO_IMPORTACAO", "VAL_TXSISCOMEX", "VAL_AFRMM", "VAL_DESP_ADUANEIRA"})
                      : QStringLiteral("0");
    impImportados = p ? c(QStringLiteral("VAL_IPI")) : soma({"VAL_ISSQN", "VAL_IPI"});
  } else if (PTipoItem == u"S") {
    x = QStringLiteral("FMS");
    tabela = QStringLiteral("FAT_MOVIMENTO_SERVICO FMS");
    // The left joins keep a service line whose service, labour or category record is missing; its
    // NBS code, read from the category, is then null.
    juncoes = QStringLiteral(
        " left join OFI_SERVICO SERV on SERV.EMPRESA = FMS.EMPRESA and SERV.SERVICO = FMS.SERVICO"
        " left join OFI_MAODEOBRA MO on MO.EMPRESA = SERV.EMPRESA and MO.MAODEOBRA = SERV.MAODEOBRA"
        " left join OFI_CATEGORIA_SERVICO CAT on CAT.EMPRESA = SERV.EMPRESA "
        "and CAT.CATEGORIA_SERVICO = SERV.CATEGORIA_SERVICO");
    // Service lines are kept even when no fiscal operation record matches. With the inner join of
    // the other kinds they would drop out of the result.
    joinFco = QStringLiteral("left join");
    itemEstoque = QStringLiteral("0");
    codigo = QStringLiteral("FMS.SERVICO");
    quantidade = QStringLiteral("FMS.QUANTIDADE");
    valorItem = c(QStringLiteral("VAL_NOTA_TOTAL")) + QStringLiteral(" - ") + c(QStringLiteral("VAL_DESCONTO"));
    // Services have no poverty-fund, freight ICMS or _OUTROS terms in the tax sum, and the
    // constants below likewise stand for amounts this query does not read from the service table.
    impostos = soma({"VAL_ICMS", "VAL_ISSQN", "VAL_ISS_RETIDO", "VAL_PIS", "VAL_COFINS"});
    ncm = QStringLiteral("0");
    ipi = QStringLiteral("0");
    nbs = QStringLiteral("CAT.COD_NBS");
    ordemDev = QStringLiteral("0");
    icmsRet = QStringLiteral("0");
    pisSt = c(QStringLiteral("VAL_PIS_SUBTRIBUTARIA"));
    cofinsSt = c(QStringLiteral("VAL_COFINS_SUBTRIBUTARIA"));
    icmsDesc = fcpSt = ipi2 = QStringLiteral("0");
    // A constant instead of the FCO column, which would be null for a line without a fiscal
    // operation record.
    calculaIcms = QStringLiteral("'N'");
    auxOutros = valImportados = QStringLiteral("0");
    impImportados = c(QStringLiteral("VAL_ISSQN"));
  } else if (PTipoItem == u"V") {
    x = QStringLiteral("FMV");
    tabela = QStringLiteral("FAT_MOVIMENTO_VEICULO FMV");
    // An inner join, unlike the stock and service joins: a vehicle line without its VEI_VEICULO
    // record is left out.
    juncoes = QStringLiteral(" join VEI_VEICULO VEI on VEI.EMPRESA = FMV.EMPRESA and VEI.VEICULO = FMV.VEICULO");
    itemEstoque = QStringLiteral("0");
    codigo = QStringLiteral("FMV.VEICULO");
    // Each row stands for a single vehicle, so the quantity is fixed.
    quantidade = QStringLiteral("1");
    // Same pattern as for parts, but built on VAL_TOTAL and without VAL_EMBALAGEM.
    valorItem = c(QStringLiteral("VAL_TOTAL")) + QStringLiteral(" - ") + c(QStringLiteral("VAL_DESCONTO")) +
                QStringLiteral(" + ") + soma({"VAL_FRETE", "VAL_SEGURO", "VAL_ENCARGOS_FINANCEIROS"});
    impostos = soma({"VAL_ICMS", "VAL_ICMS_FRETE_SEGURO", "VAL_PIS", "VAL_COFINS", "VAL_PIS_OUTROS",
                     "VAL_COFINS_OUTROS"}) +
               QStringLiteral(" + ") + fundo.arg(x);
    ncm = QStringLiteral("VEI.POSICAO_FISCAL");
    ipi = QStringLiteral("FMV.VAL_IPI");
    nbs = QStringLiteral("0");
    ordemDev = QStringLiteral("FMV.ORDEM");
    icmsRet = c(QStringLiteral("VAL_ICMS_RETIDO"));
    pisSt = c(QStringLiteral("VAL_PIS_SUBTRIBUTARIA"));
    cofinsSt = c(QStringLiteral("VAL_COFINS_SUBTRIBUTARIA"));
    // For vehicles this output column is fed from ICMS_DESONERADO, not from a column called
    // VAL_ICMS_COMO_DESCONTO as for parts.
    icmsDesc = c(QStringLiteral("ICMS_DESONERADO"));
    fcpSt = c(QStringLiteral("VAL_FCP_ST"));
    ipi2 = c(QStringLiteral("VAL_IPI"));
    calculaIcms = QStringLiteral("FCO.CALCULAICMS_NAOGRAVA_NANF");
    auxOutros = QStringLiteral("FMV.VALOR_ICMS_AUX_OUTROS");
    valImportados = soma({"IMPOSTO_IMPORTACAO", "VAL_DESP_ADUANEIRA", "VAL_AFRMM"});
    impImportados = c(QStringLiteral("VAL_IPI"));
  } else {
    // An unknown kind gives an empty text, which the caller has to test before running it.
    return QString();
  }
  // The fragments already carry their alias; the %1 marks that remain belong to the common part
  // and are filled below, together with the key values %2 to %7.
  const QString s =
      QStringLiteral("select %1.EMPRESA, %1.REVENDA, ") + itemEstoque + QStringLiteral(" as ITEM_ESTOQUE, %1.ORDEM, ") +
      codigo + QStringLiteral(" as CODIGO_ITEM, ") + quantidade + QStringLiteral(" as QUANTIDADE, ") + valorItem +
      QStringLiteral(" as VALOR_ITEM, ") + impostos + QStringLiteral(" as VAL_IMPOSTOS, ") + ncm +
      QStringLiteral(" as POSICAO_FISCAL, ") + ipi + QStringLiteral(" as VAL_IPI, ") + nbs +
      QStringLiteral(" as NBS_SERVICO, FMC.CLIENTE, FMC.DTA_ENTRADA_SAIDA, FMC.CONTADOR, FMC.NUMERO_NOTA_FISCAL, "
                     "FMC.SERIE_NOTA_FISCAL, ") +
      ordemDev +
      QStringLiteral(" as ORDEM_DEVOLUCAO, FMC.NFE_REFERENCIAL_CHAVE_ACESSO, FMC.NFE_CHAVE_ACESSO, FMC.MODALIDADE, "
                     "FMC.TIPO_NF_CREDDEB, coalesce(FMC.SOMA_PIS_COFINS, 'N') as SOMA_PIS_COFINS, "
                     "coalesce(FMC.ICMSDESONERADO_DESCONTADONOTA, 'N') as ICMSDESONERADO_DESCONTADONOTA, "
                     "coalesce(FMC.TOT_SERVICOS, 0) as TOT_SERVICOS, ") +
      icmsRet + QStringLiteral(" as VAL_ICMS_RETIDO, ") + pisSt + QStringLiteral(" as VAL_PIS_ST, ") + cofinsSt +
      QStringLiteral(" as VAL_COFINS_ST, ") + icmsDesc + QStringLiteral(" as VAL_ICMS_COMO_DESCONTO, ") + fcpSt +
      QStringLiteral(" as VAL_FCP_ST, ") + ipi2 +
      QStringLiteral(" as VAL_IPI, FTT.TIPO, FTT.SUBTIPO_TRANSACAO, coalesce(FMC.NF_AJUSTE_ESTORNO, 'N') as "
                     "NF_AJUSTE_ESTORNO, FMC.TIPO_TRANSACAO, ") +
      calculaIcms + QStringLiteral(" as CALCULAICMS_NAOGRAVA_NANF, ") + auxOutros +
      QStringLiteral(" as VALOR_ICMS_AUX_OUTROS, ") + valImportados + QStringLiteral(" as VAL_ITEM_IMPORTADOS, ") +
      impImportados +
      QStringLiteral(" as VAL_IMPOSTOS_IMPORTADOS, FCO.CODIGO_LIVROFISCAL, %1.INDTOT, FTT.UTILIZA_VEICULOS, "
                     "FTT.UTILIZA_VEICULOS_USADOS, FC.FISJUR, FC.INDICADOR_IE, FC.PRODUTOR_RURAL, "
                     "FC.PRODUTOR_RURAL_OPT_FOLHAPAG, FC.PRODUTOR_RURAL_SEM_CONTRA_NOTA, FC.EH_MEI from ") +
      tabela +
      QStringLiteral(" join FAT_MOVIMENTO_CAPA FMC on FMC.EMPRESA = %1.EMPRESA and FMC.REVENDA = %1.REVENDA "
                     "and FMC.NUMERO_NOTA_FISCAL = %1.NUMERO_NOTA_FISCAL and FMC.SERIE_NOTA_FISCAL = "
                     "%1.SERIE_NOTA_FISCAL and FMC.TIPO_TRANSACAO = %1.TIPO_TRANSACAO and FMC.CONTADOR = %1.CONTADOR"
                     " join FAT_CLIENTE FC on FC.CLIENTE = FMC.CLIENTE"
                     " join FAT_TIPO_TRANSACAO FTT on FTT.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO ") +
      joinFco +
      QStringLiteral(" FAT_CODFISCAL_OPERACAO FCO on FCO.EMPRESA = %1.EMPRESA and FCO.REVENDA = %1.REVENDA "
                     "and FCO.CODFISCAL_OPERACAO = %1.CODFISCAL_OPERACAO") +
      juncoes +
      QStringLiteral(" where %1.EMPRESA = %2 and %1.REVENDA = %3 and %1.NUMERO_NOTA_FISCAL = %4 "
                     "and %1.SERIE_NOTA_FISCAL = %5 and %1.TIPO_TRANSACAO = %6 and %1.CONTADOR = %7");
  // Each arg() call fills the lowest-numbered mark still present, so the calls must follow the
  // order %1 to %7. Series and transaction type go through QuotedStr because they become SQL text
  // literals, while the other key values are integers.
  return s.arg(x)
      .arg(iPfEmpresa)
      .arg(iPfRevenda)
      .arg(PNumeroNota)
      .arg(QuotedStr(PSerieNota), QuotedStr(PTipoTransacao))
      .arg(PContadorNota);
}

// ---- Delivery address of an operation ----

void TdmFuncoesGerais::RetornaUfMunicipioCategoriaCliente(int iPfCodigoCliente, int iPfEmpresaDest,
                                                          int iPfRevendaDest, int iPfContato, QString& sPfUf,
                                                          QString& sPfMunicipio, int& iPfCategoriaCliente,
                                                          int& iPfClienteEntrega) {
  // The outputs are cleared first because the lookups below write only when they find a row. An
  // address that cannot be resolved therefore comes back as empty texts and category 0, not as
  // values from an earlier call.
  sPfUf.clear();
  sPfMunicipio.clear();
  iPfCategoriaCliente = 0;
  // The contact's additional data may name another customer as the place of delivery, with an
  // address number. Rows without a delivery customer are filtered out, so they cannot hide one
  // that has it.
  const QSqlRecord dado = Linha(QStringLiteral("select first 1 COD_LOCAL_ENTREGA, NRO_ENDERECO_CLI_ENTREGA from "
                                               "FAT_DADO_ADICIONAL where CONTATO = ? and COD_LOCAL_ENTREGA is not null"),
                                {iPfContato});
  iPfClienteEntrega = dado.isEmpty() ? 0 : Int(dado, QStringLiteral("COD_LOCAL_ENTREGA"));
  // A null number is kept apart from 0. For a delivery customer, null leads to the customer's own
  // address, while 0 goes through enderecoNumerado and its lookup by contact.
  const bool semNumero = dado.isEmpty() || dado.isNull(QStringLiteral("NRO_ENDERECO_CLI_ENTREGA"));
  const int numero = dado.isEmpty() ? 0 : Int(dado, QStringLiteral("NRO_ENDERECO_CLI_ENTREGA"));
  const auto aplica = [&](const QSqlRecord& r) {
    // No row leaves the outputs as they are, which is what lets the own address be tried after a
    // numbered one fails.
    if (r.isEmpty()) return;
    sPfUf = Txt(r, QStringLiteral("UF"));
    sPfMunicipio = Txt(r, QStringLiteral("COD_MUNICIPIO"));
    iPfCategoriaCliente = Int(r, QStringLiteral("CATEGORIA"));
  };
  const auto enderecoNumerado = [&](int cliente, int nro) {
    // A positive number points straight at one of the customer's addresses.
    if (nro > 0) {
      aplica(Linha(QStringLiteral("select C.CATEGORIA, CEP.UF, CEP.COD_MUNICIPIO from FAT_CLIENTE_ENDERECO E "
                                  "join FAT_CLIENTE C on C.CLIENTE = E.CLIENTE left join FAT_CEP CEP on CEP.CEP = E.CEP "
                                  "where E.CLIENTE = ? and E.NRO_ENDERECO = ?"),
                   {cliente, nro}));
      return;
    }
    // Without a number, the address chosen at the till for this contact is used. The customer then
    // comes from CLIENTE_EMISSAO_NF, not from the cliente argument, and the _PEC address number is
    // preferred, with the _SER one taken only when it is null.
    aplica(Linha(QStringLiteral("select C.CATEGORIA, CEP.UF, CEP.COD_MUNICIPIO from FAT_FRENTE_CAIXA F "
                                "join FAT_CLIENTE_ENDERECO E on E.CLIENTE = F.CLIENTE_EMISSAO_NF and E.NRO_ENDERECO = "
                                "coalesce(F.END_CLIENTE_EMISSAO_NF_PEC, F.END_CLIENTE_EMISSAO_NF_SER) "
                                "join FAT_CLIENTE C on C.CLIENTE = E.CLIENTE left join FAT_CEP CEP on CEP.CEP = E.CEP "
                                "where F.EMPRESA = ? and F.REVENDA = ? and F.CONTATO = ?"),
                 {iPfEmpresaDest, iPfRevendaDest, iPfContato}));
  };
  const auto enderecoProprio = [&](int cliente) {
    // ENDERECO_MALA 2 selects the billing address; any other value, null included, selects the
    // delivery address. The state comes from the customer record and only the municipality from
    // the postal-code table, so an unknown postal code still leaves the state filled.
    aplica(Linha(QStringLiteral("select C.CATEGORIA, case when C.ENDERECO_MALA = 2 then C.UF_COBRANCA "
                                "else C.UF_ENTREGA end as UF, CEP.COD_MUNICIPIO from FAT_CLIENTE C "
                                "left join FAT_CEP CEP on CEP.CEP = case when C.ENDERECO_MALA = 2 then C.CEP_COBRANCA "
                                "else C.CEP_ENTREGA end where C.CLIENTE = ?"),
                 {cliente}));
  };
  if (iPfClienteEntrega == 0) {
    // Without a delivery customer the operation's own customer is returned as the delivery one.
    iPfClienteEntrega = iPfCodigoCliente;
    const QSqlRecord rev = Linha(
        QStringLiteral("select PERMITE_ALTERAR_ENDERECO_NF from GER_REVENDA where EMPRESA = ? and REVENDA = ?"),
        {iPfEmpresaDest, iPfRevendaDest});
    if (!rev.isEmpty() && Txt(rev, QStringLiteral("PERMITE_ALTERAR_ENDERECO_NF")) == u"S") {
      enderecoNumerado(iPfClienteEntrega, numero);
      // A numbered or till address that gave no state falls back to the customer's own address, so
      // a branch that permits other addresses still gets a result when none was chosen.
      if (sPfUf.isEmpty()) enderecoProprio(iPfClienteEntrega);
    } else {
      enderecoProprio(iPfClienteEntrega);
    }
  } else if (semNumero) {
    enderecoProprio(iPfClienteEntrega);
  } else {
    // There is no fallback on this path: if the address is not found, the state and municipality
    // stay empty although iPfClienteEntrega is set.
    enderecoNumerado(iPfClienteEntrega, numero);
  }
}

// ---- Calculation request ----

QString TdmFuncoesGerais::RetornaFileLogImpostos() {
  // The configured folder is used when there is one; without dmGeral, or with a blank setting, the
  // log goes to the current directory. The day is part of the name, so each day gets its own file
  // and a path fetched before midnight differs from one fetched after.
  QString pasta = dmGeral ? dmGeral->BuscaDirArquivo(Aplicacao->Empresa(), Aplicacao->Revenda()) : QString();
  if (pasta.trimmed().isEmpty()) pasta = QDir::currentPath();
  if (!pasta.endsWith(QLatin1Char('/'))) pasta += QLatin1Char('/');
  return pasta + QStringLiteral("LogMovImposto-") + QDate::currentDate().toString(QStringLiteral("ddMMyyyy")) +
         QStringLiteral(".txt");
}

QString TdmFuncoesGerais::ChamaAPICalculoMovimentoImpostos(
    int PEmpresa, int PRevenda, const QString& PTipoTransacao, const QString& POrigemDaTabelaImpostos,
    const QString& PRealizaGravacao, int PContato, int PCodigoCliente, const QString& PVeiculoServico,
    int PItemEstoque, int POrdemDoItem, const QString& PNCM, double PBaseCalculo, int PPropostaVeiculo,
    int PNegociacaoVeiculo, int PNroOs, int PNroLancamento, int PNroSolicitacao, int PNroLancamentoSol,
    double PNBSServico, double dPQuantidade, const QString& sPfUf, const QString& sPfMunicipio,
    int iPfCategoriaCliente) {
  // Packs the arguments into the request object, sends it as JSON and returns the reply text
  // unread. An empty return means the call failed and the user has already been told, so the
  // caller must test for it before parsing.
  TRequest_RetornaMovimentoImpostos req;
  req.Empresa = PEmpresa;
  req.Revenda = PRevenda;
  req.OrigemDaTabelaImpostos = POrigemDaTabelaImpostos;
  req.RealizaGravacao = PRealizaGravacao;
  req.Contato = PContato;
  // Takes the current date, whereas the check for whether the reform applies uses the program's
  // processing date.
  req.DataMovimentacao.Valor = Date();
  req.CodigoCliente = PCodigoCliente;
  req.UFCliente = sPfUf;
  req.CodMunicipioCliente = sPfMunicipio;
  req.CategoriaCliente = iPfCategoriaCliente;
  req.VeiculoServico = PVeiculoServico;
  req.NCM = PNCM;
  req.ItemEstoque = PItemEstoque;
  req.BaseCalculo = PBaseCalculo;
  req.TipoTransacao = PTipoTransacao;
  req.PropostaVeiculo = PPropostaVeiculo;
  req.NegociacaoVeiculo = PNegociacaoVeiculo;
  req.OrdemItem = POrdemDoItem;
  req.NroOs = PNroOs;
  req.NroLancamento = PNroLancamento;
  req.NroSolicitacao = PNroSolicitacao;
  req.NroLancamentoSol = PNroLancamentoSol;
  req.NBSServico = PNBSServico;
  req.Quantidade = dPQuantidade;
  // Fetched once and reused, because the failure test below compares the reply with a message that
  // ends in this very path. A second call after midnight would give another name and the
  // comparison would miss.
  const QString log = RetornaFileLogImpostos();
  TMovimentoImpostosMetodos api;
  const QString resposta = api.BuscaMovimentoImpostos(req.AsJSON(), log);
  const QString problemas = QStringLiteral(
      "[Erro 3801] Problemas no recebimento da resposta do retorno do Cálculo  dos impostos CBS / IBS/ IS! Para mais "
      "detalhes, veja no arquivo de log: ");
  // Failure shows up as an empty reply or as exactly the 3800 message followed by the log path.
  // Any other text is handed on as the answer, whatever it contains.
  if (!resposta.isEmpty() && resposta != TMovimentoImpostosMetodos::MensagemM3800() + log) return resposta;
  MessageDlg(resposta + problemas + log, mtError, mbOKOnly);
  return QString();
}

// ---- Header totals ----

void TdmFuncoesGerais::AtualizarImpostosNaCapaDaNF(int iPfNumeroNota, int iPfServidorPublico, int iPfTipoEnteGov,
                                                   int iPfTipoOperGov, int iPfContadorNota,
                                                   const QString& sPfSerieNota, const QString& sPfTipoTransacao,
                                                   double dPfPercentualRedutorGov, bool bPfEhSuframa,
                                                   bool bPfEhOrgaoPublico, bool bPfEhZonaFranca,
                                                   QString& sPfMsgException, int iPfEmpresa, int iPfRevenda,
                                                   const QString& sPfIndBemMovelUsado) {
  // This order ties three things together: the sums in the select, the values read back by index
  // and the assignments of the update. A column added here is summed and written to the header
  // without further changes, provided both tables have it.
  static const char* const kSomas[] = {
      "BASE_CBSIBS",        "VAL_IBS_MUNICIPAL",   "VAL_IBS_ESTADUAL",    "VAL_CBS",            "VAL_IBS_ISENTO",
      "VAL_CBS_ISENTO",     "BASE_IS",             "VAL_IS",              "VDIFCBS",            "VDIFIBSUF",
      "VDIFIBSMUN",         "VAL_TRIBIBSUF_REG",   "VAL_TRIBIBSMUN_REG",  "VAL_TRIBCBS_REG",    "VAL_TRIBIBSMUN_GOV",
      "VAL_TRIBIBSUF_GOV",  "VAL_TRIBCBS_GOV",     "VAL_VITEM_REF_TRIB",  "VAL_IBS",            "BASE_CRED_PRESUMIDO",
      "VALOR_CRED_PRES_IBS", "VALOR_CRED_PRES_CBS", "VAL_CBSESTCRED",     "VAL_IBSESTCRED"};
  // The key values follow the question marks of the where clause, and both statements share the
  // pair, so the two must change together.
  const QVariantList chave{iPfEmpresa, iPfRevenda, iPfNumeroNota, sPfSerieNota, sPfTipoTransacao, iPfContadorNota};
  const QString onde = QStringLiteral(" where EMPRESA = ? and REVENDA = ? and NUMERO_NOTA_FISCAL = ? "
                                      "and SERIE_NOTA_FISCAL = ? and TIPO_TRANSACAO = ? and CONTADOR = ?");
  try {
    QStringList somas, sets;
    for (const char* c : kSomas) {
      somas << QStringLiteral("coalesce(sum(%1), 0)").arg(QLatin1String(c));
      // This is the one total whose header column has another name: the items' VAL_VITEM_REF_TRIB
      // is summed into VAL_VNFTOT_REF_TRIB.
      sets << QStringLiteral("%1 = ?").arg(QLatin1String(c) == QLatin1String("VAL_VITEM_REF_TRIB")
                                               ? QStringLiteral("VAL_VNFTOT_REF_TRIB")
                                               : QString::fromLatin1(c));
    }
    QSqlQuery q = ExecutaReformaSQL(
        QStringLiteral("select ") + somas.join(QStringLiteral(", ")) + QStringLiteral(" from FAT_MOVIMENTO_IMPOSTOS") + onde,
        chave);
    QVariantList valores;
    const bool temLinha = q.next();
    // An aggregate without grouping returns one row even when the note has no tax rows, and the
    // coalesce makes its sums 0. The header totals are then overwritten with zeros, not left as
    // they were.
    for (int i = 0; i < int(std::size(kSomas)); ++i) valores << (temLinha ? ArredondaValor(-2, q.value(i).toDouble()) : 0.0);
    // Ends the read before the update runs on the same connection.
    q.finish();
    // A typed null, so that codes outside their range are stored as NULL and not as 0 or as the
    // number received.
    const QVariant nulo(QMetaType::fromType<int>());
    // The appended values must stay in the order of the assignments added to sets below. The
    // accepted ranges differ: entity type 1 to 4, operation type 1 or 2, public servant 0 to 4,
    // where 0 is a real value and -1 becomes NULL. The used-goods mark is stored only for "1".
    valores << (iPfTipoEnteGov >= 1 && iPfTipoEnteGov <= 4 ? QVariant(iPfTipoEnteGov) : nulo)
            << QStringLiteral("%1").arg(bPfEhSuframa ? 'S' : 'N') << QStringLiteral("%1").arg(bPfEhZonaFranca ? 'S' : 'N')
            << QStringLiteral("%1").arg(bPfEhOrgaoPublico ? 'S' : 'N')
            << (iPfTipoOperGov == 1 || iPfTipoOperGov == 2 ? QVariant(iPfTipoOperGov) : nulo)
            << dPfPercentualRedutorGov
            << (iPfServidorPublico >= 0 && iPfServidorPublico <= 4 ? QVariant(iPfServidorPublico) : nulo)
            << (sPfIndBemMovelUsado.trimmed() == u"1" ? QVariant(1) : nulo);
    sets << QStringLiteral("TIPO_ENTIDADE_GOVERNO = ?") << QStringLiteral("EH_SUFRAMA = ?")
         << QStringLiteral("EH_ZONA_FRANCA = ?") << QStringLiteral("EH_ORGAO_PUBLICO = ?")
         << QStringLiteral("TIPO_OPERACAO_GOVERNO = ?") << QStringLiteral("PCT_REDUCAO_GOVERNO = ?")
         << QStringLiteral("SERVIDOR_PUBLICO = ?") << QStringLiteral("IND_BEM_MOVEL_USADO = ?");
    // The assignments come before the where clause in the text, so their values must come before
    // the key.
    ExecutaReformaSQL(QStringLiteral("update FAT_MOVIMENTO_CAPA set ") + sets.join(QStringLiteral(", ")) + onde,
                      valores + chave);
  } catch (const std::exception&) {
    // A failure in either statement rolls back and is reported only through sPfMsgException.
    // Success does not touch that text, so the caller has to pass it in empty to tell the two
    // apart.
    if (dmConexao) dmConexao->RollbackTransacao();
    sPfMsgException = QStringLiteral("[Erro 2133] Erro ao gravar a capa da nota fiscal.");
  }
}

// ---- CST lookups and checks ----

void TdmFuncoesGerais::RetornaIdTabelaGerCst(int& iPfIdCstIs, int& iPfIdCstIbsCbs, int& iPfIdCstRegular,
                                             QString& sPfIdReferenciaCst, const QString& sPfTipoTransacao,
                                             const QString& sPfCodFornecedor, const QString& sPfCodClassifIs,
                                             const QString& sPfCodClassifCbsIbs, const QString& sPfClassTribReg) {
  // Finds the matching CST reference and up to three CST ids in a single round trip. On the two
  // early returns only the reference is cleared; the three ids keep whatever the caller passed in,
  // so they should be initialised before the call.
  sPfIdReferenciaCst.clear();
  if (sPfCodFornecedor.trimmed().isEmpty()) return;
  if (sPfCodClassifIs.isEmpty() && sPfCodClassifCbsIbs.isEmpty() && sPfClassTribReg.isEmpty()) return;
  // A reference fits only if it is linked to the transaction type, to the supplier's category and
  // to the state of the supplier's delivery address; one missing link rules it out. The supplier
  // code is therefore bound twice.
  QString sql = QStringLiteral(
      "select cast(R.ID_REFERENCIA_CST as varchar(20)) as ID_REF, 0 as ID_CI, 0 as ID_SI, 0 as ID_REG "
      "from FAT_REF_CST R where exists (select 1 from FAT_REF_CST_TIPO_TRANSACAO T "
      "where T.ID_REFERENCIA_CST = R.ID_REFERENCIA_CST and T.TIPO_TRANSACAO = ?) "
      "and exists (select 1 from FAT_REF_CST_CATEGORIA K join FAT_CLIENTE C on C.CATEGORIA = K.CATEGORIA "
      "where K.ID_REFERENCIA_CST = R.ID_REFERENCIA_CST and C.CLIENTE = ?) "
      "and exists (select 1 from FAT_REF_CST_UF U join FAT_CLIENTE C on C.UF_ENTREGA = U.UF "
      "where U.ID_REFERENCIA_CST = R.ID_REFERENCIA_CST and C.CLIENTE = ?)");
  QVariantList v{sPfTipoTransacao, sPfCodFornecedor, sPfCodFornecedor};
  // Adds the select and its value together, so an empty classification leaves out both and the
  // values stay in step with the question marks. In a union the columns are matched by position,
  // here ID_REF, ID_CI, ID_SI, ID_REG, and the names come from the first select.
  const auto parte = [&](const QString& classif, const QString& colunas, const QString& cond) {
    if (classif.isEmpty()) return;
    sql += QStringLiteral(" union all select '' as ID_REF, ") + colunas +
           QStringLiteral(" from GER_CST where COD_CLASSIF_TRIB = ? and IMPOSTO = 'CI'") + cond;
    v << classif;
  };
  parte(sPfCodClassifCbsIbs, QStringLiteral("ID_CST, 0, 0"), QString());
  if (!sPfCodClassifIs.isEmpty()) {
    sql += QStringLiteral(" union all select '' as ID_REF, 0, ID_CST, 0 from GER_CST where COD_CLASSIF_TRIB = ? "
                          "and IMPOSTO = 'SI'");
    v << sPfCodClassifIs;
  }
  // Looks in the same CI rows as the main classification, but accepts only those marked for
  // regular taxation, and puts the id in the fourth column.
  parte(sPfClassTribReg, QStringLiteral("0, 0, ID_CST"), QStringLiteral(" and IND_G_TRIB_REGULAR = 1"));
  // Each inner row fills a single column and leaves the others at 0 or empty, so the maximum folds
  // them into one: ("12", 0, 0, 0) and ("", 7, 0, 0) become ("12", 7, 0, 0).
  const QSqlRecord r = Linha(QStringLiteral("select max(ID_REF) as ID_REF, max(ID_CI) as ID_CI, max(ID_SI) as ID_SI, "
                                            "max(ID_REG) as ID_REG from (") +
                                 sql + QStringLiteral(") X"),
                             v);
  if (r.isEmpty()) return;
  sPfIdReferenciaCst = Txt(r, QStringLiteral("ID_REF"));
  iPfIdCstIbsCbs = Int(r, QStringLiteral("ID_CI"));
  iPfIdCstIs = Int(r, QStringLiteral("ID_SI"));
  iPfIdCstRegular = Int(r, QStringLiteral("ID_REG"));
}

// Returns the message of the first check that fails, in the order CBS/IBS, regular taxation, IS,
// and an empty text when none does. An empty code, or one not found in GER_CST, skips its block
// without a message.
QString TdmFuncoesGerais::ConsisteBaseECodCSTReforma(double dPfBaseCbsIbs, double dPfBaseIs, double dPfValTribCbsReg,
                                                     double dPfValTribIbsMunReg, double dPfValTribIbsUfReg,
                                                     const QString& sCstCbsIbs, const QString& sCstIs,
                                                     const QString& sCstReg) {
  (void)dPfValTribIbsMunReg;  // the regular municipal IBS is not checked
  const auto cst = [](const QString& imposto, const QString& codigo) {
    return Linha(QStringLiteral("select first 1 IND_GIBSCBS, VBC_IS from GER_CST where IMPOSTO = ? and COD_CST = ?"),
                 {imposto, codigo});
  };
  const auto msg = [](const QString& codigo, const char* resto) {
    // The remainder is UTF-8 source text with accents, hence the explicit conversion; the closing
    // bracket after the code is part of it.
    return QStringLiteral("O CST [") + codigo + QString::fromUtf8(resto);
  };
  // Tolerance for required amounts: 0.0005 still counts as not informed. The opposite checks, for
  // amounts that are not permitted, use a plain comparison with 0.
  const auto zero = [](double v) { return std::abs(v) < 0.001; };
  if (!sCstCbsIbs.isEmpty()) {
    const QSqlRecord r = cst(QStringLiteral("CI"), sCstCbsIbs);
    if (!r.isEmpty()) {
      // The flag works both ways: 1 demands a base, and anything else forbids a positive one.
      if (Txt(r, QStringLiteral("IND_GIBSCBS")) == u"1") {
        if (zero(dPfBaseCbsIbs)) return msg(sCstCbsIbs, "] exige o valor da base de CBSIBS");
      } else if (dPfBaseCbsIbs > 0) {
        return msg(sCstCbsIbs, "] não permite informar valor da base de CBSIBS");
      }
    }
  }
  if (!sCstReg.isEmpty()) {
    const QSqlRecord r = cst(QStringLiteral("CI"), sCstReg);
    if (!r.isEmpty()) {
      // The regular CST is tested against the same CBS/IBS base as the main one, and in addition
      // against the regular CBS and state IBS amounts.
      if (Txt(r, QStringLiteral("IND_GIBSCBS")) == u"1") {
        if (zero(dPfBaseCbsIbs)) return msg(sCstReg, "] exige o valor da base de CBSIBS regular");
        if (zero(dPfValTribCbsReg)) return msg(sCstReg, "] exige o valor de tributação regular");
        if (zero(dPfValTribIbsUfReg)) return msg(sCstReg, "] exige o valor de tributação estadual regular");
      } else {
        if (dPfBaseCbsIbs > 0) return msg(sCstReg, "] não permite informar valor da base de CBSIBS regular");
        if (dPfValTribCbsReg > 0) return msg(sCstReg, "] não permite informar valor de tributação regular");
        if (dPfValTribIbsUfReg > 0)
          return msg(sCstReg, "] não permite informar valor de tributação estadual regular");
      }
    }
  }
  if (!sCstIs.isEmpty()) {
    const QSqlRecord r = cst(QStringLiteral("IS"), sCstIs);
    if (!r.isEmpty()) {
      // For IS the rule is stored as a word and not as a 1, and it is compared without regard to
      // case.
      if (Txt(r, QStringLiteral("VBC_IS")).toUpper() == u"SIM") {
        if (zero(dPfBaseIs)) return msg(sCstIs, "] exige o valor da base de IS");
      } else if (dPfBaseIs > 0) {
        return msg(sCstIs, "] não permite informar valor da base de IS");
      }
    }
  }
  return QString();
}

int TdmFuncoesGerais::BuscaClienteTomador(int PContato) {
  // Searches only the current company and branch; a contact that is not found there gives 0.
  const QSqlRecord r = Linha(QStringLiteral("select CLIENTE from CAC_CONTATO where EMPRESA = ? and REVENDA = ? and CONTATO = ?"),
                             {Aplicacao->Empresa(), Aplicacao->Revenda(), PContato});
  return r.isEmpty() ? 0 : Int(r, QStringLiteral("CLIENTE"));
}

TResultArray TdmFuncoesGerais::BuscaCOD_CLASSIF_CBSIBS(const QString& sPfImposto,
                                                       const QString& sPfCOD_CLASSIF_CBSIBS_Atual,
                                                       const QString& sPfFiltroGer_CST) {
  // The result holds three texts: S or N for whether the classification changed, the new
  // classification and its CST. It starts as "no change", so a cancelled dialog, a blank choice
  // and picking the current value again all return N with the other two empty.
  TResultArray r{QStringLiteral("N"), QString(), QString()};
  // The tax code is doubled-quoted into the dialog's query; the filter is the caller's own text.
  const QString sql = QStringLiteral("select ID_CST, COD_CST, DESCRICAO_CST, COD_CLASSIF_TRIB, DESCRICAO_CLASSIF_TRIB "
                                     "from GER_CST where IMPOSTO = %1 %2 order by COD_CST, COD_CLASSIF_TRIB")
                          .arg(QuotedStr(sPfImposto), sPfFiltroGer_CST);
  TStringList escolha;
  if (!SelecionaRegistros(sql, QStringLiteral("Classif.Trib"),
                          QStringLiteral("NOTMULTSeleção de CST e Cód.Classf.Tributária"),
                          QStringLiteral("ID|3;CST|4;Descr.CST|40;Classif.Trib|7;Descrição Classif.Trib|40"), 3,
                          &escolha))
    return r;
  const QString valor = escolha.Count() > 0 ? escolha[0].trimmed() : QString();
  if (valor.isEmpty() || valor == sPfCOD_CLASSIF_CBSIBS_Atual.trimmed()) return r;
  r[0] = QStringLiteral("S");
  r[1] = valor;
  // The choice brings back only the classification, so its CST is looked up again. If several CSTs
  // share the classification, the lowest code is taken; the caller's filter is not applied here.
  const QSqlRecord cst = Linha(QStringLiteral("select first 1 COD_CST from GER_CST where IMPOSTO = ? and "
                                              "COD_CLASSIF_TRIB = ? order by COD_CST"),
                               {sPfImposto, valor});
  r[2] = cst.isEmpty() ? QString() : Txt(cst, QStringLiteral("COD_CST"));
  return r;
}
