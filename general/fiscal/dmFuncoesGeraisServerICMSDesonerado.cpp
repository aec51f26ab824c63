// The relieved ICMS ("ICMS desonerado") of one invoice line: the ICMS the state gives up on an
// exempt, non-taxed, deferred or reduced-base operation, reported by the NF-e in a field of its
// own. One calculation per kind of line (part, vehicle, free-description line) over the same
// steps: the dealership's PIS/COFINS rules, the customer's state formula, the resolved tax code,
// the CFOP and its ICMS rate, then the formula the state uses. Read only; values bound.
#include <QSqlError>
#include <QVariant>
#include <cmath>

#include "core/Aplicacao.h"
#include "general/dmGeralServer.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "general/functions/dmFuncoesGeraisServerSQL.h"
#include "platform/rtl/DBXCallback.h"
#include "util/MessageCallback.h"
#include "util/QelUtils.h"

using FuncoesGeraisSQL::PrimeiraLinha;

namespace desonerado {

double round2(double v) { return ArredondaValor(-2, v); }
double N(const QVariantList& l, int i) { return i < l.size() && !l[i].isNull() ? l[i].toDouble() : 0.0; }
QString T(const QVariantList& l, int i) {
  return i < l.size() && !l[i].isNull() ? l[i].toString().trimmed() : QString();
}
bool MarcadoS(const QVariantList& l, int i) { return T(l, i) == QLatin1String("S"); }

const QString kSemCFOP = QStringLiteral(
    "mtWarning#$#[Erro 2081] Não foram encontradas operações fiscais para esta situação. \r\n\r\nA referência deve ser "
    "cadastrada em [Faturamento - Cadastros - Referência Código Fiscal Operação] ou [Faturamento - Cadastros - Ref. "
    "NCM "
    "x Cód. Trib x CFOP].Não irá calcular o valor do ICMS!");

void Avisa(TDBXCallback* cb, const QString& texto) {
  if (cb) cb->Execute(TJSONValue(texto));
}

TdmGeralServer& Geral() {
  if (!dmGeralServer) throw std::runtime_error("general server module not created");
  return *dmGeralServer;
}

enum class TTipoLinha { Item, Veiculo, DescLivre };

// What one line brings to the common steps.
struct TLinha {
  TTipoLinha Tipo = TTipoLinha::Item;
  int Cliente = 0;
  QString Transacao;
  int TributacaoPropria = 0;  // the line's own tax code
  int CFOP = 0;               // free description: the CFOP chosen; else looked up
  QString NCM;                // items: POSICAO_FISCAL
  double Liquido = 0;
  int Empresa = -1, Revenda = -1;
  int IndicadorPresenca = 0;
  bool ConsumidorFinal = false;
  double BasePis = 0, BaseCofins = 0;  // items and vehicles
  double PisMaisCofins = 0;            // free description: from the caller
};

}  // namespace desonerado

QString TdmFuncoesGeraisServer::RetornaICMSDESONERADO_NOVAFORMULA(int PCodigoClienteNFrm) {
  const QVariantList cliente =
      PrimeiraLinha(QStringLiteral("select ENDERECO_MALA, UF_ENTREGA, UF_COBRANCA from FAT_CLIENTE where CLIENTE = ?"),
                    {PCodigoClienteNFrm});
  QString uf;
  if (!cliente.isEmpty()) {
    uf = (!cliente[0].isNull() && cliente[0].toInt() == 1) ? desonerado::T(cliente, 1) : desonerado::T(cliente, 2);
    if (uf.isEmpty() && Aplicacao) uf = Aplicacao->UFRevenda().trimmed();
  }
  const QVariantList estado =
      PrimeiraLinha(QStringLiteral("select ICMSDESONERADO_NOVAFORMULA from GER_ESTADO where UF = ?"), {uf});
  // A state without a row answers its own code, which the calculations read as the proportional
  // formula.
  if (estado.isEmpty()) return uf;
  return estado[0].isNull() ? QStringLiteral("S") : estado[0].toString().trimmed();
}

namespace desonerado {

// The steps the three calculations share; see the header for the formulas.
double CalculaDesonerado(TdmFuncoesGeraisServer& s, TLinha l, TDBXCallback* cbPfMensagem) {
  // 1. Company, dealership and the dealer's state.
  const int empresaSessao = Aplicacao ? Aplicacao->Empresa() : 0, revendaSessao = Aplicacao ? Aplicacao->Revenda() : 0;
  if (l.Empresa == -1) l.Empresa = empresaSessao;
  if (l.Revenda == -1) l.Revenda = revendaSessao;
  QString ufRevenda;
  if (l.Empresa == empresaSessao && l.Revenda == revendaSessao && Aplicacao)
    ufRevenda = Aplicacao->UFRevenda().trimmed();
  else
    ufRevenda = T(PrimeiraLinha(QStringLiteral("select UF from GER_REVENDA where EMPRESA = ? and REVENDA = ?"),
                                {l.Empresa, l.Revenda}),
                  0);

  // 2. The dealership's PIS/COFINS rates and its northeast SUFRAMA rules.
  const QVariantList revenda = PrimeiraLinha(
      QStringLiteral("select PCT_PIS, PCT_COFINS, UTILIZA_SUFRAMA_NORDESTE, EXCL_PIS_COFINS_SUFRAMA_NORDT "
                     "from GER_REVENDA where EMPRESA = ? and REVENDA = ?"),
      {l.Empresa, l.Revenda});
  const double pctPis = N(revenda, 0), pctCofins = N(revenda, 1);
  const bool suframaNordeste = MarcadoS(revenda, 2), excluiPisCofins = MarcadoS(revenda, 3);

  // 3. The transaction type's PIS/COFINS switch and the free-trade-zone final consumer.
  const QVariantList transacao = PrimeiraLinha(
      QStringLiteral("select CALCULA_PIS_COFINS, ISENTO_CALCULA_PIS_COFINS_ZFM from FAT_TIPO_TRANSACAO where "
                     "TIPO_TRANSACAO = ?"),
      {l.Transacao});
  bool calculaPisCofins = MarcadoS(transacao, 0);
  if (l.Tipo != TTipoLinha::DescLivre) {
    const QVariantList cliente =
        PrimeiraLinha(QStringLiteral("select EH_ZONA_FRANCA_MANAUS from FAT_CLIENTE where CLIENTE = ?"), {l.Cliente});
    if (l.ConsumidorFinal && MarcadoS(cliente, 0) && MarcadoS(transacao, 1)) calculaPisCofins = false;
  }

  // 4. The customer's state formula.
  const QString formula = s.RetornaICMSDESONERADO_NOVAFORMULA(l.Cliente);

  // 5. The tax code and its ICMS rules.
  const int tributacao =
      Geral().RetornaCodTributacao(l.Empresa, l.Revenda, l.Transacao, l.TributacaoPropria, l.Cliente, QString(), 0);
  const QVariantList codigo =
      PrimeiraLinha(QStringLiteral("select OPERACAO_FISCAL, BASE_ICM, PERC_RED_BASE_ICM, SUBSTITUICAO, CODIGO_CST from "
                                   "GER_CODIGO_TRIBUTACAO where EMPRESA = ? and CODIGO_TRIBUTACAO = ?"),
                    {l.Empresa, tributacao});
  const int operacaoFiscal = T(codigo, 0).toInt();
  const double baseIcm = N(codigo, 1), percReducao = N(codigo, 2);
  const bool substituicao = MarcadoS(codigo, 3);
  const QString cst = T(codigo, 4);
  const int tributacaoCFOP = Geral().UtilizaNovaRefCTCFOP() ? l.TributacaoPropria : tributacao;

  // 6. PIS and COFINS the dealership excludes (items and vehicles).
  double pisCofins = 0;
  if (l.Tipo == TTipoLinha::DescLivre) {
    pisCofins = l.PisMaisCofins;
  } else if (calculaPisCofins && suframaNordeste && excluiPisCofins && l.BasePis > 0 && l.BaseCofins > 0) {
    pisCofins = round2(round2(l.Liquido * l.BasePis) / 100 * pctPis / 100) +
                round2(round2(l.Liquido * l.BaseCofins) / 100 * pctCofins / 100);
  }

  // 7. and 8. Only an own taxed operation (or the northeast SUFRAMA rules), and not in a state without relief.
  if (!((operacaoFiscal == 1 && !substituicao) || suframaNordeste)) return 0;
  if (formula == QLatin1String("N")) return 0;

  // 9. The CFOP.
  int cfop = l.CFOP;
  if (l.Tipo != TTipoLinha::DescLivre)
    cfop = Geral().RetornaCFO(l.Empresa, l.Revenda, ufRevenda, l.Transacao, l.Cliente, tributacaoCFOP,
                              l.Tipo == TTipoLinha::Item ? QStringLiteral("P") : QStringLiteral("V"), QString(),
                              l.Tipo == TTipoLinha::Item ? l.NCM : QString(), l.IndicadorPresenca, 0);
  if (cfop == -1) {
    Avisa(cbPfMensagem, kSemCFOP);
    return 0;
  }

  // 10. The poverty-fund rate of Rio de Janeiro, from the session's own dealership.
  double fundoPobreza = 0;
  if (ufRevenda == QLatin1String("RJ"))
    fundoPobreza = N(PrimeiraLinha(QStringLiteral("select ALIQ_ICMS_COMB_POBRE from FAT_CFOP_UF where EMPRESA = ? and "
                                                  "REVENDA = ? and CODFISCAL_OPERACAO = ? and UF = ?"),
                                   {empresaSessao, revendaSessao, cfop, ufRevenda}),
                     0);

  // 11. The CFOP's ICMS rate; no relief on anticipated or retained ICMS (unless northeast SUFRAMA).
  const QVariantList operacao =
      PrimeiraLinha(QStringLiteral("select ALIQUOTA_ICMS, ANTECIPACAO, ICMS_RETIDO_SUBST from FAT_CODFISCAL_OPERACAO "
                                   "where EMPRESA = ? and REVENDA = ? and CODFISCAL_OPERACAO = ?"),
                    {l.Empresa, l.Revenda, cfop});
  const double aliquota = N(operacao, 0);
  if (!(aliquota > 0 && !MarcadoS(operacao, 1) && !MarcadoS(operacao, 2)) && !(suframaNordeste && aliquota > 0)) return 0;

  const double V = l.Liquido;
  // 12. The state's formula.
  if (formula == QLatin1String("D")) {
    // Gross-up: the value is taken as net of the ICMS the state gives up.
    const double A = aliquota + fundoPobreza;
    if (A >= 100) {
      // The gross-up divides by (1 - A/100): a rate of 100 % or more has no relieved value.
      Avisa(cbPfMensagem, QStringLiteral("mtWarning#$#A alíquota de ICMS de %1% do CFOP %2 não permite calcular o "
                                         "ICMS desonerado. Não irá calcular o valor do ICMS desonerado!")
                              .arg(FormatFloat(QStringLiteral("0.00"), A))
                              .arg(cfop));
      return 0;
    }
    static const QStringList kIsentos = {"030", "30", "040", "40", "041", "41", "050", "50", "090", "90"};
    static const QStringList kReducao = {"020", "20", "070", "70"};
    double K = 0;
    if (kIsentos.contains(cst)) {
      K = round2(V / (1 - A / 100) * A / 100);
    } else if (kReducao.contains(cst)) {
      const double R = percReducao > 0 ? percReducao : baseIcm;
      K = round2(V * (1 - (1 - R / 100) * A / 100) / (1 - A / 100) - V);
    }
    return round2(K);
  }
  // Proportional: the ICMS of the relieved base.
  double B = baseIcm;
  if (l.Tipo == TTipoLinha::Veiculo && baseIcm > 0.000001 && baseIcm < 100 - 0.000001) B = 100 - baseIcm;
  double resultado = round2(round2(round2(V * B) / 100 * aliquota / 100));
  if (excluiPisCofins) resultado += pisCofins;
  return round2(resultado);
}

}  // namespace desonerado

double TdmFuncoesGeraisServer::CalculaICMSItem(int PCodigoItem, int PCodigoCliente, const QString& PCodigoTransacao,
                                               double PValLiquidoItem_I, TDBXCallback* cbPfMensagem, int pEmpresa,
                                               int pRevenda, int PIndicadorPresenca, bool PConsumidorFinal) {
  using namespace desonerado;
  TLinha l;
  l.Tipo = TTipoLinha::Item;
  l.Cliente = PCodigoCliente == 0 && Aplicacao ? Aplicacao->Codigo_do_Cliente() : PCodigoCliente;
  l.Transacao = PCodigoTransacao;
  l.Liquido = PValLiquidoItem_I;
  l.Empresa = pEmpresa;
  l.Revenda = pRevenda;
  l.IndicadorPresenca = PIndicadorPresenca;
  l.ConsumidorFinal = PConsumidorFinal;
  const int empresa = pEmpresa == -1 && Aplicacao ? Aplicacao->Empresa() : pEmpresa;
  const QVariantList item = PrimeiraLinha(
      QStringLiteral("select CODIGO_TRIBUTACAO_S, BASE_PIS, BASE_COFINS, POSICAO_FISCAL from PEC_ITEM_ESTOQUE where "
                     "EMPRESA = ? and ITEM_ESTOQUE = ?"),
      {empresa, PCodigoItem});
  l.TributacaoPropria = static_cast<int>(N(item, 0));
  l.BasePis = N(item, 1);
  l.BaseCofins = N(item, 2);
  l.NCM = T(item, 3);
  return CalculaDesonerado(*this, l, cbPfMensagem);
}

double TdmFuncoesGeraisServer::CalculaICMSDesoneradoVeiculo(const QString& PVeiculo, int PCodigoCliente,
                                                            const QString& PCodigoTransacao,
                                                            int PCodigoTributacaoVeiculo, double PValLiquidoVeiculo,
                                                            TDBXCallback* cbPfMensagem, int pEmpresa, int pRevenda,
                                                            int PIndicadorPresenca, bool PConsumidorFinal) {
  using namespace desonerado;
  TLinha l;
  l.Tipo = TTipoLinha::Veiculo;
  l.Cliente = PCodigoCliente;
  l.Transacao = PCodigoTransacao;
  l.Liquido = PValLiquidoVeiculo;
  l.Empresa = pEmpresa;
  l.Revenda = pRevenda;
  l.IndicadorPresenca = PIndicadorPresenca;
  l.ConsumidorFinal = PConsumidorFinal;
  const int empresa = pEmpresa == -1 && Aplicacao ? Aplicacao->Empresa() : pEmpresa;
  // The vehicle code is a number; any other text finds no vehicle.
  bool numero = false;
  const int codigoVeiculo = PVeiculo.trimmed().toInt(&numero);
  const QVariantList veiculo =
      numero ? PrimeiraLinha(QStringLiteral("select TRIBUTA_VEICULO, PCT_BASE_PIS, PCT_BASE_COFINS from VEI_VEICULO "
                                            "where EMPRESA = ? and VEICULO = ?"),
                             {empresa, codigoVeiculo})
             : QVariantList();
  l.TributacaoPropria = PCodigoTributacaoVeiculo > 0 ? PCodigoTributacaoVeiculo : static_cast<int>(N(veiculo, 0));
  l.BasePis = N(veiculo, 1);
  l.BaseCofins = N(veiculo, 2);
  return CalculaDesonerado(*this, l, cbPfMensagem);
}

double TdmFuncoesGeraisServer::CalculaICMSDesoneradoDescLivre(int PCodigoCliente, const QString& PCodigoTransacao,
                                                              int PCodigoTributacao, int PCodigoOperacao,
                                                              double PValLiquido, TDBXCallback* cbPfMensagem,
                                                              int pEmpresa, int pRevenda, int /*PIndicadorPresenca*/,
                                                              double PValorPisMaisValorCofins) {
  using namespace desonerado;
  TLinha l;
  l.Tipo = TTipoLinha::DescLivre;
  l.Cliente = PCodigoCliente;
  l.Transacao = PCodigoTransacao;
  l.TributacaoPropria = PCodigoTributacao;
  l.CFOP = PCodigoOperacao;
  l.Liquido = PValLiquido;
  l.Empresa = pEmpresa;
  l.Revenda = pRevenda;
  l.PisMaisCofins = PValorPisMaisValorCofins;
  return CalculaDesonerado(*this, l, cbPfMensagem);
}
