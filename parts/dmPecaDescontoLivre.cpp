// TdmPeca::ValidaItensDescLivre: the consolidation of a free-discount invoice before it is printed
// or saved, on the header, item and CBS/IBS datasets of the invoice form.
#include <array>
#include <cmath>

#include "controls/DataSource.h"
#include "core/Aplicacao.h"
#include "general/dmGeral.h"
#include "general/functions/dmFuncoesGerais.h"
#include "parts/ComandosNota.h"
#include "parts/dmPeca.h"
#include "parts/dmPecaApoio.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/rtl/SysUtils.h"
#include "util/QelTexto.h"
#include "util/QelUtils.h"

using namespace ApoioPeca;

namespace {

// Shares of the header's charges, item PIS/COFINS, discount sums and placed residues round through
// this one, while the ST, ISS, INSS and reduced ICMS values use RoundTo2. A change to either
// function moves only its own group of values.
double round2(double v) { return ArredondaValor(-2, v); }
// Two decimals, ties to even.
double RoundTo2(double v) { return std::nearbyint(v * 100.0) / 100.0; }

// These four helpers act on the dataset's current record, so the loop position decides which item
// they touch. Grava and Nulo need the dataset already in edit mode.
double F(TDataSet& d, const char* campo) { return d.FieldByName(QString::fromLatin1(campo))->AsFloat(); }
// Trimmed, so a flag stored with padding still compares equal to "S" or "N".
QString S(TDataSet& d, const char* campo) { return d.FieldByName(QString::fromLatin1(campo))->AsString().trimmed(); }
void Grava(TDataSet& d, const char* campo, double v) { d.FieldByName(QString::fromLatin1(campo))->SetAsFloat(v); }
void Nulo(TDataSet& d, const char* campo) { d.FieldByName(QString::fromLatin1(campo))->Clear(); }

// The CBS/IBS columns summed from the tax rows; the last one goes to VAL_VNFTOT_REF_TRIB.
constexpr std::array<const char*, 21> kColunasReforma = {
    "BASE_CBSIBS",        "VAL_IBS_MUNICIPAL", "VAL_IBS_ESTADUAL",   "VAL_CBS",           "VAL_IBS_ISENTO",
    "VAL_CBS_ISENTO",     "VAL_CBSESTCRED",    "VAL_IBSESTCRED",     "BASE_IS",           "VAL_IS",
    "VDIFCBS",            "VDIFIBSUF",         "VDIFIBSMUN",         "VAL_TRIBIBSUF_REG", "VAL_TRIBIBSMUN_REG",
    "VAL_TRIBCBS_REG",    "VAL_TRIBIBSUF_GOV", "VAL_TRIBIBSMUN_GOV", "VAL_TRIBCBS_GOV",   "VAL_IBS",
    "VAL_VITEM_REF_TRIB"};

// Gives a usable client dataset or throws. A null source, a source without a dataset and a dataset
// of another class all end in the same exception, because the reopening below needs Close, Params
// and Open on this class.
TClientDataSet& ClienteDe(TDataSource* fonte, const char* nome) {
  auto* ds = fonte ? dynamic_cast<TClientDataSet*>(fonte->DataSet()) : nullptr;
  if (!ds) throw EDatabaseError(QStringLiteral("Conjunto de dados %1 não informado.").arg(QLatin1String(nome)));
  return *ds;
}

// One of the charges the header shares among the items.
struct TRateio {
  // The same field name is read on the header and written on each item, so both datasets must
  // carry it.
  const char* Campo;
  const char* Aviso;
  double Cabecalho = 0;
  // Sum of the rounded item shares, built up in the item pass and compared with Cabecalho in step
  // 11.
  double Soma = 0;
  // Cabecalho less Soma, set only when they differ by more than half a cent, so the noise of
  // adding doubles is not passed on. It returns to zero once an item has absorbed it.
  double Residuo = 0;
};

}  // namespace

// Returns false, after a warning, in two cases: a shared charge without a goods total, or a goods
// total that does not match the items. Missing datasets or modules throw instead. The steps depend
// on their order: item sums feed the minimum checks, these feed the total, and the total feeds the
// discount spread and the relieved ICMS.
bool TdmPeca::ValidaItensDescLivre(TDataSource* dtsNota, TDataSource* dtsItens, TDataSource* dtsImpostos,
                                   bool GravarDados, bool ImprimeNota, int Tipo_Desconto, bool ConsNota,
                                   bool UsarEstesVlrsICMSRetRecol, bool bPfCalcularTotaisDaReforma2025) {
  // The header may be any TDataSet because it is only edited in place. The items and taxes are
  // reopened with parameters and so must be client datasets.
  TDataSet* notaPtr = dtsNota ? dtsNota->DataSet() : nullptr;
  if (!notaPtr) throw EDatabaseError(QStringLiteral("Conjunto de dados da nota não informado."));
  TDataSet& nota = *notaPtr;
  TClientDataSet& itens = ClienteDe(dtsItens, "dos itens");
  const int empresa = Aplicacao ? Aplicacao->Empresa() : 0, revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  TComandosNota c(Conexao());

  // ---- 1. Context ----
  const double totMercadoria = F(nota, "TOT_MERCADORIA"), valDescontoNota = F(nota, "VALDESCONTO");
  // Read without trimming, unlike the flags, because these two texts are part of the key used to
  // reopen the datasets and to update the invoice.
  const QString transacao = nota.FieldByName(QStringLiteral("TIPO_TRANSACAO"))->AsString();
  const QString serie = nota.FieldByName(QStringLiteral("SERIE_NOTA_FISCAL"))->AsString();
  const int numero = nota.FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL"))->AsInteger();
  const int contador = nota.FieldByName(QStringLiteral("CONTADOR"))->AsInteger();

  // These defaults hold when the query finds no row: retention is on, the city is not checked and
  // the minimums are zero.
  QString calcularRetencao = QStringLiteral("S"), cidade, uf, verificaMunicipio = QStringLiteral("N"), arredondaIss;
  double issMinimo = 0, pctInss = 0, irrfMinimoRevenda = 0;
  {
    QSqlQuery& q = c.Consulta(QStringLiteral("select CALCULAR_RETENCAO_ISSQN, ISSQN_MINIMO_RETENCAO, PCT_INSS, CIDADE, UF, "
                                             "VERIFICA_MUNICIPIO, ARREDONDA_ISSQN, VAL_MINIMO_RETER_IRRF from GER_REVENDA "
                                             "where EMPRESA = ? and REVENDA = ?"),
                              {empresa, revenda});
    if (q.next()) {
      calcularRetencao = Txt(q.value(0));
      issMinimo = Num(q.value(1));
      pctInss = Num(q.value(2));
      cidade = Txt(q.value(3));
      uf = Txt(q.value(4));
      verificaMunicipio = Txt(q.value(5));
      arredondaIss = Txt(q.value(6));
      irrfMinimoRevenda = Num(q.value(7));
    }
    q.finish();
  }
  const QString departamento = S(nota, "DEPARTAMENTO");
  if (!departamento.isEmpty()) {
    QSqlQuery& q = c.Consulta(QStringLiteral("select NAO_RETER_ISSQN from GER_DEPARTAMENTO where EMPRESA = ? and REVENDA = "
                                             "? and DEPARTAMENTO = ?"),
                              {empresa, revenda, departamento});
    if (q.next()) bPvNaoReterISSQNDepto = Txt(q.value(0)) == QLatin1String("S");
    q.finish();
  }
  // Stays false when the customer is not found, and the city comparison further down is then
  // skipped.
  bool temCliente = false;
  QString isentarIss = QStringLiteral("N"), reterInss = QStringLiteral("N"), icmsComoDesconto = QStringLiteral("N");
  QString municipioCliente, ufCliente;
  double pctIssRetido = 0, irrfMinimoCliente = 0;
  {
    QSqlQuery& q = c.Consulta(QStringLiteral("select ISENTAR_ISS, RETER_INSS, ICMS_COMO_DESCONTO, PCT_ISSQN_RETIDO, "
                                             "VAL_MINIMO_RETER_IRRF_CLI, ENDERECO_MALA, MUNICIPIO_ENTREGA, UF_ENTREGA, "
                                             "MUNICIPIO_COBRANCA, UF_COBRANCA from FAT_CLIENTE where CLIENTE = ?"),
                              {nota.FieldByName(QStringLiteral("CLIENTE"))->AsInteger()});
    if (q.next()) {
      temCliente = true;
      isentarIss = Txt(q.value(0));
      reterInss = Txt(q.value(1));
      icmsComoDesconto = Txt(q.value(2));
      pctIssRetido = Num(q.value(3));
      irrfMinimoCliente = Num(q.value(4));
      // ENDERECO_MALA "1" selects the delivery city and state, anything else the billing ones. The
      // indexes 6 to 9 follow the column order of the select.
      const bool entrega = Txt(q.value(5)) == QLatin1String("1");
      municipioCliente = Txt(q.value(entrega ? 6 : 8));
      ufCliente = Txt(q.value(entrega ? 7 : 9));
    }
    q.finish();
  }
  QString subtipo, tipoTransacao;
  bool excluiIcmsBase = false, pisCofinsZonaFranca = false;
  {
    QSqlQuery& q = c.Consulta(QStringLiteral("select SUBTIPO_TRANSACAO, TIPO, EXCLUIR_ICMS_BASE_PIS_COFINS, "
                                             "ISENTO_CALCULA_PIS_COFINS_ZFM from FAT_TIPO_TRANSACAO where TIPO_TRANSACAO "
                                             "= ?"),
                              {transacao});
    if (q.next()) {
      subtipo = Txt(q.value(0));
      tipoTransacao = Txt(q.value(1));
      excluiIcmsBase = Txt(q.value(2)) == QLatin1String("S");
      pisCofinsZonaFranca = Txt(q.value(3)) == QLatin1String("S");
    }
    q.finish();
  }
  // The relieved ICMS of the lines (step 16) comes from the general functions: without them the
  // consolidation stops here, before anything is changed.
  if (icmsComoDesconto == QLatin1String("S") && tipoTransacao == QLatin1String("S") && !dmFuncoesGerais)
    throw Exception(QStringLiteral("Módulo de funções gerais não criado."));
  // Starts from the company's own setting and can only be turned to "N" here. The city is compared
  // after LimpaTexto, the state as it is stored, so a city of the same name in another state also
  // switches retention off.
  QString chaveIss = calcularRetencao;
  if (verificaMunicipio == QLatin1String("S") && temCliente) {
    if (LimpaTexto(municipioCliente) != LimpaTexto(cidade))
      chaveIss = QStringLiteral("N");
    else if (ufCliente != uf)
      chaveIss = QStringLiteral("N");
  }
  // ISENTAR_ISS "S" is the value that lets ISS be calculated here. It then has to survive three
  // vetoes: subtype "I", chaveIss "N" and the department's flag. With "S" and none of them,
  // calculaIss is true; with "N" it is false whatever the rest says.
  QString flagIss = isentarIss;
  if (subtipo == QLatin1String("I") || chaveIss == QLatin1String("N") || bPvNaoReterISSQNDepto)
    flagIss = QStringLiteral("N");
  const bool calculaIss = flagIss == QLatin1String("S");
  // Either flag is enough, the customer's or the one on the invoice.
  const bool calculaInss =
      reterInss == QLatin1String("S") || S(nota, "IMP_VLRBRUTO_INSSRET") == QLatin1String("S");
  // The customer's minimum wins when it is above zero, otherwise the company's applies.
  const double irrfMinimo = irrfMinimoCliente > 0 ? irrfMinimoCliente : irrfMinimoRevenda;
  const bool simplesFaturamento = S(nota, "EH_SIMPLES_FATURAMENTO") == QLatin1String("S");

  // Loads the rows of this one invoice and stands on the first. The six parameters are its full
  // key, and they are set while the dataset is closed so that Open uses them. Passes that follow a
  // finished loop call this because that loop left the dataset at its end.
  auto reabre = [&](TClientDataSet& ds) {
    ds.Close();
    ds.Params().ParamByName(QStringLiteral("Empresa")).SetAsInteger(empresa);
    ds.Params().ParamByName(QStringLiteral("Revenda")).SetAsInteger(revenda);
    ds.Params().ParamByName(QStringLiteral("NumeroNota")).SetAsInteger(numero);
    ds.Params().ParamByName(QStringLiteral("SerieNota")).SetAsString(serie);
    ds.Params().ParamByName(QStringLiteral("TipoTransacao")).SetAsString(transacao);
    ds.Params().ParamByName(QStringLiteral("Contador")).SetAsInteger(contador);
    ds.Open();
    ds.First();
  };

  // ---- 2. CBS/IBS sums ----
  std::array<double, kColunasReforma.size()> reforma{};
  // The tax source is required only with this flag on. With it off, dtsImpostos may be null and
  // the sums stay at zero.
  if (bPfCalcularTotaisDaReforma2025) {
    TClientDataSet& impostos = ClienteDe(dtsImpostos, "dos impostos");
    reabre(impostos);
    for (; !impostos.Eof(); impostos.Next())
      for (size_t i = 0; i < kColunasReforma.size(); ++i) reforma[i] += F(impostos, kColunasReforma[i]);
  }

  // ---- 3. Items and the ICMS-ST base ----
  reabre(itens);
  // Denominator for sharing the header's ICMS-ST amounts. It covers only the flagged items and has
  // to be complete before the item pass, which is why the items are read once beforehand.
  double baseST = 0;
  if (UsarEstesVlrsICMSRetRecol) {
    for (; !itens.Eof(); itens.Next())
      if (S(itens, "TEM_ICMSRET_ARECOLHER") == QLatin1String("S")) baseST += F(itens, "VAL_TOTAL_NOTA_ITEM");
    // The loop above ended past the last item; without this the item pass would find nothing to
    // do.
    itens.First();
  }

  // partes in the item pass uses the same indexes. The first entry also carries the once-per-item
  // work on PIS and COFINS, so the list must not become empty.
  std::array<TRateio, 4> rateios = {{
      {"VAL_FRETE", "Para informar valor de frete é necessário informar o total de mercadorias!"},
      {"VAL_SEGURO", "Para informar valor de seguro é necessário informar o total de mercadorias!"},
      {"VAL_EMBALAGEM", "Para informar valor de embalagem é necessário informar o total de mercadorias!"},
      {"VAL_ENCARGOS_FINANCEIROS", "Para informar valor de encargos é necessário informar o total de mercadorias!"},
  }};
  for (TRateio& r : rateios) r.Cabecalho = F(nota, r.Campo);

  double totPecas = 0, totServicos = 0;
  double basePis = 0, valPis = 0, baseCofins = 0, valCofins = 0;
  double baseIrrf = 0, valIrrf = 0, baseIss = 0, valIss = 0, baseInss = 0, valInss = 0;
  double basePisRetido = 0, baseCofinsRetido = 0, valCsll = 0, valPisRetido = 0, valCofinsRetido = 0, basePcc = 0;
  double baseIcms = 0, valIcms = 0, baseIcmsOutros = 0, valIcmsOutros = 0, credSimples = 0, credSimplesOutro = 0;

  // ---- 4. Item pass ----
  for (; !itens.Eof(); itens.Next()) {
    // An item outside the invoice total (INDTOT 0) takes no share of the header's charges and
    // counts in no total of goods or services; its own taxes use its own value.
    const bool compoeTotal = itens.FieldByName(QStringLiteral("INDTOT"))->IsNull() ||
                             itens.FieldByName(QStringLiteral("INDTOT"))->AsInteger() == 1;
    // Full item value, used for the item's own taxes even when the item is outside the invoice
    // total.
    const double v = F(itens, "VAL_TOTAL_NOTA_ITEM");
    const double vRateio = compoeTotal ? v : 0.0;
    std::array<double, 4> partes{};
    for (size_t i = 0; i < rateios.size(); ++i) {
      TRateio& r = rateios[i];
      // A charge that is zero on the header leaves the share at zero, and that zero is still
      // written to the item, replacing any earlier share.
      if (r.Cabecalho > 0) {
        if (totMercadoria == 0) {
          // Freight is tested before the item enters edit mode, the other charges after it. The
          // pending edit is dropped so that the dataset is back in browse mode on return.
          if (itens.State() != dsBrowse) itens.Cancel();
          Mostra(QString::fromUtf8(r.Aviso), mtWarning);
          return false;
        }
        // Share in proportion to the item's value. With freight 10.00 and three items of 300.00 in
        // goods of 900.00, each gets 3.33; the sum is 9.99 and the missing 0.01 is placed in step
        // 12.
        partes[i] = round2(r.Cabecalho * (vRateio * 100.0 / totMercadoria / 100.0));
      }
      r.Soma += partes[i];
      // Runs once per item. The Edit opened here covers all writes to the item until the Post at
      // the end of the service or part branch.
      if (i == 0) {
        itens.Edit();
        // For these transactions the base is recalculated as the item value less
        // VAL_CREDITO_ICMS_SIMPLES_NAC. An item of 1000.00 with a credit of 20.00 and a PIS rate
        // of 1.65 gets base 980.00 and PIS 16.17. A tax whose base or rate is not positive is left
        // alone and adds nothing to the totals.
        if (tipoTransacao == QLatin1String("E") && excluiIcmsBase) {
          const double base = v - F(itens, "VAL_CREDITO_ICMS_SIMPLES_NAC");
          if (F(itens, "BASE_PIS") > 0 && F(itens, "PCT_PIS") > 0) {
            Grava(itens, "BASE_PIS", base);
            Grava(itens, "VAL_PIS", round2(F(itens, "PCT_PIS") / 100.0 * base));
            basePis += base;
            valPis += F(itens, "VAL_PIS");
          }
          if (F(itens, "BASE_COFINS") > 0 && F(itens, "PCT_COFINS") > 0) {
            Grava(itens, "BASE_COFINS", base);
            Grava(itens, "VAL_COFINS", round2(F(itens, "PCT_COFINS") / 100.0 * base));
            baseCofins += base;
            valCofins += F(itens, "VAL_COFINS");
          }
        } else {
          // Outside that case the stored values are summed without being changed.
          basePis += F(itens, "BASE_PIS");
          valPis += F(itens, "VAL_PIS");
          baseCofins += F(itens, "BASE_COFINS");
          valCofins += F(itens, "VAL_COFINS");
        }
        // Cleared on every item, because step 16 fills it again only for some transactions.
        Grava(itens, "VAL_ICMS_COMO_DESCONTO", 0);
      }
      Grava(itens, r.Campo, partes[i]);
    }

    double aliquotaIss = 0, pctBaseIcms = 0;
    int operacao = 0;
    QString isentoOutro;
    const int tributacao = itens.FieldByName(QStringLiteral("CODIGO_TRIBUTACAO"))->AsInteger();
    // Fills the four variables declared above, which start fresh for each item. operacao steers
    // what follows: 1 and 5 calculate the ISS base, 2 sends the value to VAL_ISENTO, 3 to
    // VAL_OUTROS, and 1 on a part can also split a reduced ICMS base.
    BuscaAliquotaISS(tributacao, aliquotaIss, pctBaseIcms, operacao, isentoOutro);
    // The customer's rate replaces the one of the tax code, and on a service the item's own
    // ALIQUOTA_ISSQN, when positive, replaces both.
    if (pctIssRetido > 0) aliquotaIss = pctIssRetido;

    // Shares the header's ICMS-ST among the flagged items. An item of 400.00 in a flagged base of
    // 1000.00 takes 40%, so 72.00 of a header value of 180.00. The test on baseST prevents a
    // division by zero.
    if (UsarEstesVlrsICMSRetRecol && S(itens, "TEM_ICMSRET_ARECOLHER") == QLatin1String("S") && baseST != 0) {
      const double parte = F(itens, "VAL_TOTAL_NOTA_ITEM") * 100.0 / baseST / 100.0;
      if (F(nota, "BASE_ICMSRET_ARECOLHER") > 0)
        Grava(itens, "BASE_ICMSRET_ARECOLHER", RoundTo2(parte * F(nota, "BASE_ICMSRET_ARECOLHER")));
      if (F(nota, "VALOR_ICMSRET_ARECOLHER") > 0)
        Grava(itens, "VALOR_ICMSRET_ARECOLHER", RoundTo2(parte * F(nota, "VALOR_ICMSRET_ARECOLHER")));
    }

    const bool incideIrrf = S(itens, "INCIDE_IRRF") == QLatin1String("S");
    // "I" marks a part; every other type is handled as a service.
    if (S(itens, "TIPO") != QLatin1String("I")) {
      // ---- service ----
      if (compoeTotal) totServicos += v;
      // IRRF is not calculated here, only summed from what the item already holds.
      if (incideIrrf) {
        baseIrrf += F(itens, "BASE_DESCONTO_IRRF");
        valIrrf += F(itens, "VAL_DESCONTO_IRRF");
      }
      if (calculaIss) {
        if (F(itens, "ALIQUOTA_ISSQN") > 0) aliquotaIss = F(itens, "ALIQUOTA_ISSQN");
        const double baseIcm = Num(c.Escalar(
            QStringLiteral("select BASE_ICM from GER_CODIGO_TRIBUTACAO where EMPRESA = ? and CODIGO_TRIBUTACAO = ?"),
            {empresa, tributacao}));
        if (operacao == 1 || operacao == 5) {
          // BASE_ISSQN_BRUTA decides whether the item's discount leaves the base. With value
          // 500.00, discount 50.00 and BASE_ICM 100, the base is 500.00 if gross and 450.00
          // otherwise. VAL_DESCONTO is still the value the item came with, since the spread of
          // step 12 runs later.
          const double base = S(nota, "BASE_ISSQN_BRUTA") == QLatin1String("S")
                                  ? RoundTo2(v * baseIcm / 100.0)
                                  : RoundTo2((v - F(itens, "VAL_DESCONTO")) * baseIcm / 100.0);
          Grava(itens, "VAL_BASE_ISSQN_RETIDO", base);
          if (!dmGeral) throw Exception(QStringLiteral("Módulo geral não criado."));
          Grava(itens, "VAL_ISS_RETIDO", dmGeral->ArredondamentoISSQN(arredondaIss, base, aliquotaIss));
        }
        // Summed for the other operations too, with the values the item already had.
        valIss += F(itens, "VAL_ISS_RETIDO");
        baseIss += F(itens, "VAL_BASE_ISSQN_RETIDO");
      } else if (!ImprimeNota && F(itens, "VAL_ISS_RETIDO") > 0) {
        // No calculation applies, but outside printing an ISS already on the item is kept and
        // counted. When printing, or without such a value, both fields are zeroed below.
        valIss += F(itens, "VAL_ISS_RETIDO");
        baseIss += F(itens, "VAL_BASE_ISSQN_RETIDO");
      } else {
        Grava(itens, "VAL_BASE_ISSQN_RETIDO", 0);
        Grava(itens, "VAL_ISS_RETIDO", 0);
      }
      // Both are cleared first, so that at most one of them keeps a value, the one operacao
      // selects.
      Grava(itens, "VAL_ISENTO", 0);
      Grava(itens, "VAL_OUTROS", 0);
      if (operacao == 2) Grava(itens, "VAL_ISENTO", v - F(itens, "VAL_DESCONTO"));
      if (operacao == 3) Grava(itens, "VAL_OUTROS", v - F(itens, "VAL_DESCONTO"));
      if (calculaInss) {
        // Without an INSS base the whole item value becomes the base, with no discount taken off.
        // With a rate of 11 and a value of 1000.00 the retention is 110.00; with a base of 500.00
        // already given it is 55.00.
        if (F(itens, "BASE_INSS") <= 0) {
          Grava(itens, "VAL_INSS_RETIDO", RoundTo2(pctInss / 100.0 * v));
          Grava(itens, "BASE_INSS", v);
        } else {
          Grava(itens, "VAL_INSS_RETIDO", RoundTo2(F(itens, "BASE_INSS") * pctInss / 100.0));
        }
        valInss += F(itens, "VAL_INSS_RETIDO");
        baseInss += F(itens, "BASE_INSS");
      }
      // VAL_CSLL and VAL_BASE_PCC are cleared before the test after the Post, so such an invoice
      // adds nothing to the retained PIS, COFINS and CSLL totals.
      if (simplesFaturamento) {
        for (const char* campo :
             {"VAL_ISENTO", "VAL_OUTROS", "VAL_DESCONTO_IRRF", "BASE_DESCONTO_IRRF", "PCT_IRRF", "ALIQUOTA_ISSQN",
              "VAL_ISS_RETIDO", "VAL_CSLL", "VAL_BASE_PCC", "VAL_PIS_SUBTRIBUTARIA", "VAL_COFINS_SUBTRIBUTARIA"})
          Grava(itens, campo, 0);
        Nulo(itens, "DESC_CATEGORIA_IRRF");
      }
      itens.Post();
      if (F(itens, "VAL_CSLL") > 0 || F(itens, "VAL_BASE_PCC") > 0) {
        // The item total stands in when no PCC base is given, but only for the PIS and COFINS
        // bases. An item of 1000.00 with CSLL and no VAL_BASE_PCC adds 1000.00 to both of them and
        // nothing to basePcc.
        const double base = F(itens, "VAL_BASE_PCC") > 0 ? F(itens, "VAL_BASE_PCC") : F(itens, "VAL_TOTAL_NOTA_ITEM");
        basePisRetido += base;
        baseCofinsRetido += base;
        valCsll += F(itens, "VAL_CSLL");
        valPisRetido += F(itens, "VAL_PIS_SUBTRIBUTARIA");
        valCofinsRetido += F(itens, "VAL_COFINS_SUBTRIBUTARIA");
        basePcc += F(itens, "VAL_BASE_PCC");
      }
    } else {
      // ---- part ----
      if (compoeTotal) totPecas += v;
      // Only a real reduction gets here; 0 and 100 are excluded. With 60% on 200.00 the reduced
      // base is 120.00, and the other 80.00 goes to VAL_ISENTO when isentoOutro is "I", otherwise
      // to VAL_OUTROS.
      if (operacao == 1 && pctBaseIcms > 0 && pctBaseIcms < 100) {
        const double reduzida = RoundTo2(pctBaseIcms / 100.0 * v);
        Grava(itens, isentoOutro == QLatin1String("I") ? "VAL_ISENTO" : "VAL_OUTROS", v - reduzida);
      }
      if (operacao == 2) Grava(itens, "VAL_ISENTO", v - F(itens, "VAL_DESCONTO"));
      if (operacao == 3) Grava(itens, "VAL_OUTROS", v - F(itens, "VAL_DESCONTO"));
      // These retentions are counted on services only, so a part must not keep values from
      // earlier.
      for (const char* campo : {"VAL_CSLL", "VAL_BASE_PCC", "VAL_PIS_SUBTRIBUTARIA", "VAL_COFINS_SUBTRIBUTARIA"})
        Grava(itens, campo, 0);
      // Has to follow the operacao steps above, as it cancels what they wrote.
      if (simplesFaturamento) {
        Grava(itens, "VAL_ISENTO", 0);
        Grava(itens, "VAL_OUTROS", 0);
      }
      if (incideIrrf) {
        baseIrrf += F(itens, "BASE_DESCONTO_IRRF");
        valIrrf += F(itens, "VAL_DESCONTO_IRRF");
      }
      itens.Post();
    }
    // Taken from parts and services alike, including items outside the invoice total.
    baseIcms += F(itens, "BASE_ICMS");
    valIcms += F(itens, "VAL_ICMS");
    baseIcmsOutros += F(itens, "BASE_ICMS_AUX_OUTROS");
    valIcmsOutros += F(itens, "VALOR_ICMS_AUX_OUTROS");
    credSimples += F(itens, "VAL_CREDITO_ICMS_SIMPLES_NAC");
    credSimplesOutro += F(itens, "VAL_CRED_ICMS_SIMP_NAC_OUTRO");
  }

  // ---- 5. Goods total against the header ----
  if (std::fabs(totPecas - totMercadoria) > 0.009) {
    // Reached when the parts differ from the header by a cent or more: 0.01 exceeds the tolerance
    // of 0.009, while floating-point noise does not. Services play no role in the comparison, and
    // the header has not been edited yet.
    Mostra(QStringLiteral("Atenção! Total de Mercadorias Informado: [%1].\r\nTotal de Mercadorias Calculado: [%2].\r\n"
                          "Consolidação não será executada!")
               .arg(FormatFloat(QStringLiteral("###,###,##0.00"), totMercadoria),
                    FormatFloat(QStringLiteral("###,###,##0.00"), totPecas)),
           mtWarning);
    return false;
  }

  // ---- 6. IRRF below the minimum ----
  if (valIrrf > 0 && valIrrf < irrfMinimo) {
    // Below the minimum nothing is withheld: 8.00 against a minimum of 10.00 is dropped, exactly
    // 10.00 stays. The totals are cleared before step 8 so that it does not subtract them, and the
    // items are cleared to match the header.
    valIrrf = 0;
    baseIrrf = 0;
    reabre(itens);
    for (; !itens.Eof(); itens.Next()) {
      itens.Edit();
      Grava(itens, "VAL_DESCONTO_IRRF", 0);
      Grava(itens, "BASE_DESCONTO_IRRF", 0);
      Grava(itens, "PCT_IRRF", 0);
      Nulo(itens, "DESC_CATEGORIA_IRRF");
      itens.Post();
    }
  }

  // ---- 7. ISS below the minimum (printing) ----
  if (ImprimeNota && valIss < issMinimo) {
    // The same rule for ISS, but applied only when printing; the items again follow the totals.
    valIss = 0;
    baseIss = 0;
    reabre(itens);
    for (; !itens.Eof(); itens.Next()) {
      itens.Edit();
      Grava(itens, "VAL_BASE_ISSQN_RETIDO", 0);
      Grava(itens, "VAL_ISS_RETIDO", 0);
      itens.Post();
    }
  }

  // ---- 8. Invoice total ----
  double total = totMercadoria + F(nota, "TOT_IPI") + rateios[0].Cabecalho + rateios[1].Cabecalho +
                 rateios[2].Cabecalho + totServicos + rateios[3].Cabecalho - valDescontoNota - valIrrf;
  // The sum so far is already net of the header's discount and of IRRF. Goods 1000.00, IPI 50.00,
  // freight 30.00, services 200.00 and discount 80.00 give 1200.00; an ISS of 10.00 then leaves
  // 1190.00.
  if (S(nota, "SOMA_ICMS_RETIDO") == QLatin1String("S")) total += F(nota, "VAL_ICMS_RETIDO") + F(nota, "VAL_FCP_ST");
  if (valIss > 0) total -= valIss;
  if (valInss > 0) total -= valInss;
  // Incoming transactions keep their total whole. Either amount is tested because a CSLL can come
  // without a PCC base.
  if (tipoTransacao != QLatin1String("E") && (valCsll > 0 || basePcc > 0))
    total -= valCsll + valPisRetido + valCofinsRetido;

  // ---- 9. Totals into the header ----
  nota.Edit();
  Grava(nota, "TOT_NOTA_FISCAL", total);
  Grava(nota, "BASE_DESCONTO_IRRF", baseIrrf);
  // The header's IRRF rate is the one the totals give (0 without a base).
  Grava(nota, "PCT_IRRF", baseIrrf > 0 ? RoundTo2(valIrrf * 100.0 / baseIrrf) : 0.0);
  Grava(nota, "VAL_IMPOSTO_RENDA", valIrrf);
  Grava(nota, "VAL_BASE_PCC", basePcc);
  Grava(nota, "VAL_CSLL", valCsll);
  Grava(nota, "VAL_PIS_SUBST_TRIBUTARIA", valPisRetido);
  Grava(nota, "VAL_COFINS_SUBST_TRIBUTA", valCofinsRetido);
  Grava(nota, "VAL_BASE_ISSQN_RETIDO", baseIss);
  Grava(nota, "VAL_ISS_RETIDO", valIss);
  Grava(nota, "TOT_SERVICOS", totServicos);
  Grava(nota, "VAL_ICMS_COMO_DESCONTO", 0);
  // A zero sum does not overwrite, so a base or retention already on the header survives.
  if (baseInss > 0) Grava(nota, "BASE_INSS", baseInss);
  if (valInss > 0) Grava(nota, "VAL_INSS_RETIDO", valInss);
  // When not printing, a base already on the header is kept unless the items give none, in which
  // case zero is written. The COFINS base below follows the same rule.
  if (ImprimeNota || F(nota, "VAL_BASE_PIS_SUBTRIBUTA") == 0 || basePisRetido == 0)
    Grava(nota, "VAL_BASE_PIS_SUBTRIBUTA", basePisRetido);
  if (ImprimeNota || F(nota, "VAL_BASE_COFINS_SUBTRIBUTA") == 0 || baseCofinsRetido == 0)
    Grava(nota, "VAL_BASE_COFINS_SUBTRIBUTA", baseCofinsRetido);
  Grava(nota, "VAL_BASE_PIS", basePis);
  Grava(nota, "VAL_PIS", valPis);
  Grava(nota, "VAL_BASE_COFINS", baseCofins);
  Grava(nota, "VAL_COFINS", valCofins);
  Grava(nota, "VAL_BASE_ICMS", baseIcms);
  Grava(nota, "VAL_ICMS", valIcms);
  Grava(nota, "BASE_ICMS_AUX_OUTROS", baseIcmsOutros);
  Grava(nota, "VALOR_ICMS_AUX_OUTROS", valIcmsOutros);
  Grava(nota, "VAL_CREDITO_ICMS_SIMPLES_NAC", credSimples);
  Grava(nota, "VAL_CRED_ICMS_SIMP_NAC_OUTRO", credSimplesOutro);
  // Stops one short of the end, because the last column has a different name on the header and is
  // written on its own.
  for (size_t i = 0; i + 1 < kColunasReforma.size(); ++i) Grava(nota, kColunasReforma[i], reforma[i]);
  Grava(nota, "VAL_VNFTOT_REF_TRIB", reforma.back());
  nota.Post();

  // ---- 10. Finished invoice ----
  if (GravarDados) {
    // The counter is part of the invoice's key: a reissue under the same number stays as it is.
    c.Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set STATUS = 'F' where EMPRESA = ? and REVENDA = ? and "
                             "TIPO_TRANSACAO = ? and NUMERO_NOTA_FISCAL = ? and SERIE_NOTA_FISCAL = ? and CONTADOR = ?"),
              {empresa, revenda, transacao, numero, serie, contador});
    nota.Edit();
    // The saved total gets the discount added back: 920.00 with a discount of 80.00 becomes
    // 1000.00. The local total stays net, and the steps below rely on that.
    Grava(nota, "TOT_NOTA_FISCAL", F(nota, "TOT_NOTA_FISCAL") + valDescontoNota);
    nota.Post();
  }

  // ---- 11. Residues of the shared charges ----
  for (TRateio& r : rateios)
    if (std::fabs(r.Cabecalho - r.Soma) > 0.005) r.Residuo = r.Cabecalho - r.Soma;

  // ---- 12. Final item pass: discount spread, residues ----
  double descontoPecas = 0, descontoServicos = 0;
  // Back to the first item now that the total and the residues are known.
  reabre(itens);
  for (; !itens.Eof(); itens.Next()) {
    itens.Edit();
    itens.FieldByName(QStringLiteral("CALCULADO"))->SetAsString(QStringLiteral("S"));
    // Only type 0 spreads the header's discount by value; for other types the items keep their
    // own. Adding the discount back to the net total gives the base: with total 900.00 and
    // discount 100.00 it is 1000.00, so an item of 250.00 takes 25% and gets 25.00, which is 10%
    // of its value.
    if (valDescontoNota > 0 && Tipo_Desconto == 0) {
      const double item = F(itens, "VAL_TOTAL_NOTA_ITEM");
      const double base = total + valDescontoNota;
      const double percentual = base != 0 ? item * 100.0 / base : 0.0;
      Grava(itens, "VAL_DESCONTO", valDescontoNota * percentual / 100.0);
      Grava(itens, "PER_DESCONTO", item != 0 ? F(itens, "VAL_DESCONTO") * 100.0 / item : 0.0);
    }
    if (S(itens, "TIPO") == QLatin1String("I"))
      descontoPecas += round2(F(itens, "VAL_DESCONTO"));
    else
      descontoServicos += round2(F(itens, "VAL_DESCONTO"));
    // A residue goes to the first item with a share that stays non-negative: the shares then
    // add up to the header's value (a negative residue too).
    for (TRateio& r : rateios) {
      const double parte = F(itens, r.Campo);
      // With shares of 3.33 and a residue of 0.01 the first item becomes 3.34. A residue of -0.02
      // skips an item whose share is 0.01, as it would turn negative, and waits for the next.
      // Clearing the residue keeps later items from receiving it again.
      if (r.Residuo != 0 && parte > 0 && parte + r.Residuo >= 0) {
        Grava(itens, r.Campo, round2(parte + r.Residuo));
        r.Residuo = 0;
      }
    }
    itens.Post();
  }

  // ---- 13, 14. Discount fields ----
  const bool resultado = true;
  // Each sum is compared alone with the header's discount, not the two together. A discount of
  // 100.00 split into 60.00 on parts and 40.00 on services goes to the else branch; without any
  // discount both sums are zero and this branch runs.
  if (descontoPecas >= valDescontoNota && descontoServicos >= valDescontoNota) {
    nota.Edit();
    Grava(nota, "VALDESCONTO", descontoPecas);
    Grava(nota, "VALDESCONTO_MO", descontoServicos);
    // Replaces the total written in steps 9 and 10, unless ConsNota asks for it to be left as it
    // is.
    if (!ConsNota) Grava(nota, "TOT_NOTA_FISCAL", total - descontoPecas - descontoServicos);
    nota.Post();
  } else {
    itens.First();
    if (!itens.Eof()) {
      itens.Edit();
      // The first item absorbs what rounding left over: with a header discount of 100.00 and item
      // discounts adding to 99.99 it receives 0.01 more.
      Grava(itens, "VAL_DESCONTO", F(itens, "VAL_DESCONTO") + (valDescontoNota - descontoPecas - descontoServicos));
      itens.Post();
    }
  }

  // ---- 15. Final consumer and free-trade zone ----
  int presenca = 0;
  QString consumidorFinal;
  bool zonaFranca = false;
  if (!dmGeral) throw Exception(QStringLiteral("Módulo geral não criado."));
  // The final-consumer and free-trade-zone answers decide in step 16 whether the items lose their
  // PIS and COFINS.
  dmGeral->RetornaIndPresEConsFinal(empresa, revenda, nota.FieldByName(QStringLiteral("CONTATO"))->AsInteger(),
                                    presenca, consumidorFinal, Aplicacao ? Aplicacao->UFRevenda() : QString(),
                                    zonaFranca);

  // ---- 16. Relieved ICMS as discount ----
  if (icmsComoDesconto == QLatin1String("S") && tipoTransacao == QLatin1String("S")) {
    // Runs after the spread and the residues, since the net value below needs each item's final
    // charges and discount.
    reabre(itens);
    double desonerado = 0;
    for (; !itens.Eof(); itens.Next()) {
      // All three conditions are needed. The fields are cleared before the calculation because PIS
      // plus COFINS is one of its arguments.
      if (consumidorFinal == QLatin1String("S") && zonaFranca && pisCofinsZonaFranca) {
        itens.Edit();
        for (const char* campo : {"BASE_PIS", "PCT_PIS", "VAL_PIS", "BASE_COFINS", "PCT_COFINS", "VAL_COFINS"})
          Grava(itens, campo, 0);
        itens.Post();
      }
      // An item of 200.00 with 6.67 of freight and a discount of 20.00 enters with 186.67.
      const double liquido = F(itens, "VAL_TOTAL_NOTA_ITEM") + F(itens, "VAL_FRETE") + F(itens, "VAL_SEGURO") +
                             F(itens, "VAL_EMBALAGEM") + F(itens, "VAL_ENCARGOS_FINANCEIROS") - F(itens, "VAL_DESCONTO");
      // The pointer needs no test here: step 1 already threw under this same condition when the
      // module was absent.
      const double valor = dmFuncoesGerais->CalculaICMSDesoneradoDescLivre(
          nota.FieldByName(QStringLiteral("CLIENTE"))->AsInteger(), transacao,
          itens.FieldByName(QStringLiteral("CODIGO_TRIBUTACAO"))->AsInteger(),
          itens.FieldByName(QStringLiteral("CODFISCAL_OPERACAO"))->AsInteger(), liquido, empresa, revenda, 0,
          F(itens, "VAL_PIS") + F(itens, "VAL_COFINS"));
      desonerado += valor;
      itens.Edit();
      Grava(itens, "VAL_ICMS_COMO_DESCONTO", valor);
      itens.Post();
    }
    // Without relieved ICMS the header keeps the zero written in step 9.
    if (desonerado > 0) {
      nota.Edit();
      Grava(nota, "VAL_ICMS_COMO_DESCONTO", desonerado);
      // Lowers whatever total the earlier steps left on the header, and only when the invoice is
      // not being saved.
      if (S(nota, "ICMSDESONERADO_DESCONTADONOTA") == QLatin1String("S") && !GravarDados)
        Grava(nota, "TOT_NOTA_FISCAL", F(nota, "TOT_NOTA_FISCAL") - desonerado);
      nota.Post();
    }
  }
  return resultado;
}
