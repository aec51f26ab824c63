// Fiscal questions of the general-functions client that need the session's data but no server
// round trip: the customer's fitness for DIFAL, the credit-basis nature of a PIS/COFINS CST, the
// invoice number text and the spreading of an invoice's additional amounts over its items.
#include <cmath>

#include "core/Aplicacao.h"
#include "general/fiscal/ReformaSQL.h"
#include "general/functions/dmFuncoesGerais.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "util/QelUtils.h"

// Reads the customer with both optional person records by left join, so a missing one only leaves
// its state registration empty. An unknown customer gives false.
bool TdmFuncoesGerais::ClienteAptoParaDifal(int PCliente) {
  const QSqlRecord r = ReformaSQL::Linha(
      QStringLiteral("select C.FISJUR, C.PRODUTOR_RURAL, C.INDICADOR_IE, PF.INSCRICAO_ESTADUAL as IE_PRODUTOR, "
                     "PJ.INSCRICAO_ESTADUAL as IE_EMPRESA from FAT_CLIENTE C "
                     "left join FAT_PESSOA_FISICA PF on PF.CLIENTE = C.CLIENTE "
                     "left join FAT_PESSOA_JURIDICA PJ on PJ.CLIENTE = C.CLIENTE where C.CLIENTE = ?"),
      {PCliente});
  if (r.isEmpty()) return false;
  const QString fisjur = ReformaSQL::Txt(r, QStringLiteral("FISJUR"));
  const bool indNulo = r.isNull(QStringLiteral("INDICADOR_IE"));
  const int ind = ReformaSQL::Int(r, QStringLiteral("INDICADOR_IE"));
  const bool ieProdutor = !ReformaSQL::Txt(r, QStringLiteral("IE_PRODUTOR")).isEmpty();
  const bool ieEmpresa = !ReformaSQL::Txt(r, QStringLiteral("IE_EMPRESA")).isEmpty();
  const bool naoContribuinte = !indNulo && ind == 9;
  // A null INDICADOR_IE is kept apart from 9: a company with a registration passes on null, fails
  // on 9, and passes on 1 even without a registration.
  return (fisjur == u"F" && ReformaSQL::Txt(r, QStringLiteral("PRODUTOR_RURAL")) == u"S" && ieProdutor &&
          !naoContribuinte) ||
         (fisjur == u"J" && !naoContribuinte && ieEmpresa) || (!indNulo && ind == 1) ||
         (fisjur == u"F" && !indNulo && ind != 9);
}

// 70 is answered before the conversion. The two ranges leave gaps: "56" gives "03", while "57"
// gives an empty text.
QString TdmFuncoesGerais::RetornaNatBCCreditoPISCOFINSPorRegra(const QString& sPfCST) {
  if (sPfCST == u"70") return QStringLiteral("13");
  const int cst = StrToInt(sPfCST);  // a CST that is not a number raises EConvertError
  if ((cst >= 50 && cst <= 56) || (cst >= 60 && cst <= 66)) return QStringLiteral("03");
  return QString();
}

// Up to nine characters pass unchanged; from ten on only the last nine stay, so "1234567890"
// becomes "234567890".
QString TdmFuncoesGerais::DefineNumeroNota(const QString& sPfNumeroNF) {
  return sPfNumeroNF.size() < 10 ? sPfNumeroNF : sPfNumeroNF.right(9);
}

void TdmFuncoesGerais::RateioDadosAdicionais(TClientDataSet& dtsTabelaRateio, int PContato, const QString& POrigem,
                                             const QString& PEmpresa, const QString& PRevenda, double PTotalPecas,
                                             const QString& QuantidadeQTde) {
  TClientDataSet& ds = dtsTabelaRateio;
  try {
    const auto f = [&ds](const char* c) { return ds.FieldByName(QLatin1String(c))->AsFloat(); };
    double T = PTotalPecas;
    // For "QL" the divisor is the rows' own net total, and PTotalPecas serves only to scale the
    // amounts down below.
    if (QuantidadeQTde == u"QL") {
      T = 0;
      for (ds.First(); !ds.Eof(); ds.Next())
        T += ArredondaValor(-2, f("QUANTIDADE") * f("VAL_UNITARIO") - f("VAL_DESCONTO"));
    }
    const QSqlRecord r = ReformaSQL::Linha(
        QStringLiteral("select VAL_FRETE, VAL_SEGURO, VAL_ENCARGOS_FINANCEIROS, VAL_EMBALAGEM from FAT_DADO_ADICIONAL "
                       "where EMPRESA = ? and REVENDA = ? and CONTATO = ? and ORIGEM = ?"),
        {PEmpresa, PRevenda, PContato, POrigem});
    // In the settling order: freight, packaging, insurance, financial charges.
    const char* const colunas[] = {"VAL_FRETE", "VAL_EMBALAGEM", "VAL_SEGURO", "VAL_ENCARGOS_FINANCEIROS"};
    double valor[4], soma[4] = {0, 0, 0, 0};
    // Without an additional-data row the four amounts are 0, and the loop below then overwrites
    // the items' columns with 0.
    for (int i = 0; i < 4; ++i) valor[i] = r.isEmpty() ? 0 : ReformaSQL::Num(r, QLatin1String(colunas[i]));
    // T divides every share, so a total near zero leaves before any row is edited.
    if (std::abs(T) <= 0.001) return;
    // The rows cover only part of the parts total, so they get that part of each amount: with T
    // 400 of 1000, a freight of 50 becomes 20.
    if (QuantidadeQTde == u"QL" && T < PTotalPecas)
      for (double& v : valor)
        if (v > 0) v = ArredondaValor(-2, v * (T * 100 / PTotalPecas / 100));
    const bool livre = POrigem.contains(QLatin1Char('L'));
    const bool quantidade = QuantidadeQTde.startsWith(QLatin1Char('Q'));
    for (ds.First(); !ds.Eof(); ds.Next()) {
      const double base = livre ? ArredondaValor(-2, f("VAL_TOTAL_NOTA_ITEM") - f("VAL_DESCONTO"))
                                : ArredondaValor(-2, f(quantidade ? "QUANTIDADE" : "QTDE") * f("VAL_UNITARIO") -
                                                         f("VAL_DESCONTO"));
      ds.Edit();
      for (int i = 0; i < 4; ++i) {
        // A row's share follows its net value: base 30 of T 120 is 25 percent, so an amount of 10
        // gives 2.50.
        const double parte = ArredondaValor(-2, base * 100 / T / 100 * valor[i]);
        ds.FieldByName(QLatin1String(colunas[i]))->SetAsFloat(parte);
        soma[i] += parte;
      }
      ds.Post();
    }
    // Each difference goes once to the first row whose own value of that column is not 0.
    bool pendente[4];
    double diferenca[4];
    for (int i = 0; i < 4; ++i) {
      diferenca[i] = ArredondaValor(-2, valor[i] - soma[i]);
      // Three equal rows sharing 10.00 get 3.33 each; the missing 0.01 is pending and makes the
      // first row 3.34. The 0.005 limit ignores floating-point noise.
      pendente[i] = std::abs(valor[i] - soma[i]) > 0.005;
    }
    for (ds.First(); !ds.Eof(); ds.Next()) {
      for (int i = 0; i < 4; ++i) {
        // A column that is 0 in every row never takes its difference, which then stays unsettled.
        if (!pendente[i] || f(colunas[i]) == 0) continue;
        ds.Edit();
        ds.FieldByName(QLatin1String(colunas[i]))->SetAsFloat(ArredondaValor(-2, f(colunas[i]) + diferenca[i]));
        ds.Post();
        pendente[i] = false;
      }
    }
    ds.Last();
  } catch (const Exception& e) {
    // The error ends here and is not passed on; rows posted before it keep their new values.
    MessageDlg(QStringLiteral("Erro ao realizar o rateio dos dados adicionais - ") + e.Message(), mtError, mbOKOnly);
  }
}
