// Invoice totals, fiscal indicators and feature flags of the general-functions server: one
// question each, with bound values on the shared connection. A missing row gives the neutral
// answer; database failures raise to the caller.
#include <QVariant>

#include "general/fiscal/RegrasTotaisNota.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "general/functions/dmFuncoesGeraisServerSQL.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"

using FuncoesGeraisSQL::ExecutaComando;
using FuncoesGeraisSQL::PrimeiraLinha;

namespace {

// Recomputes an invoice header from its item rows and answers lookups on presence, totals,
// customer state and feature switches. The lookups take the first row of one select and turn it
// into a plain value, so null, blank and missing are settled here and callers get no database
// types. Yes/no columns count as on only when the trimmed text is exactly "S". Three switches
// share one parameter-table helper, and the payment switches depend on each other: the second asks
// the first before looking at its own columns. Only the totals method writes to the database.
bool Ligado(const QVariant& v) { return !v.isNull() && v.toString().trimmed() == QLatin1String("S"); }
// Text made only of spaces counts as empty, the same as null.
bool Preenchido(const QVariant& v) { return !v.isNull() && !v.toString().trimmed().isEmpty(); }

// The one-letter flag of a parameter table's row of the company and dealership; false without it.
bool FlagParametro(const QString& tabela, const QString& coluna, int empresa, int revenda) {
  // Table and column names cannot be bound as parameters, so they are placed in the text; the
  // callers here pass literals, and a new caller must not pass outside text. Company and
  // dealership stay bound.
  const QVariantList l = PrimeiraLinha(
      QStringLiteral("select %1 from %2 where EMPRESA = ? and REVENDA = ?").arg(coluna, tabela), {empresa, revenda});
  return !l.isEmpty() && Ligado(l[0]);
}

}  // namespace

// Sums the item rows of the invoice identified by the header packet and writes the sums to its
// stored header. The packet supplies only the key: its own totals are not read, and it is not
// changed. Both statements are limited to CONTADOR = 0.
void TdmFuncoesGeraisServer::TotalizaNF(const TDataPacket& cdsPCapa) {
  TClientDataSet capa;
  capa.SetData(cdsPCapa);
  // Every key field is read before anything runs: a missing one raises the dataset's failure.
  const QVariant empresa = capa.FieldByName(QStringLiteral("EMPRESA"))->Value();
  const QVariant revenda = capa.FieldByName(QStringLiteral("REVENDA"))->Value();
  const QVariant numero = capa.FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL"))->Value();
  const QVariant serie = capa.FieldByName(QStringLiteral("SERIE_NOTA_FISCAL"))->Value();
  const QVariant tipo = capa.FieldByName(QStringLiteral("TIPO_TRANSACAO"))->Value();
  // This order must match the five key conditions in both statements below, because the
  // placeholders are positional.
  const QVariantList chave{empresa, revenda, numero, serie, tipo};
  // The inner coalesce makes a null column count as 0; the outer one covers an invoice without
  // items, where the sum itself is null. The select then still gives one row, so the header is
  // overwritten with zeros.
  const QVariantList s = PrimeiraLinha(
      QStringLiteral("select coalesce(sum(coalesce(VAL_TOTAL_REAL_ITEM, 0)), 0), coalesce(sum(coalesce(VAL_IPI, 0)), 0), "
                     "coalesce(sum(coalesce(BASE_ICMS, 0)), 0), coalesce(sum(coalesce(VAL_ICMS, 0)), 0), "
                     "coalesce(sum(coalesce(VAL_BASE_ICM_RETIDO, 0)), 0), coalesce(sum(coalesce(VAL_ICMS_RETIDO, 0)), 0) "
                     "from FAT_MOVIMENTO_ITEM where EMPRESA = ? and REVENDA = ? and NUMERO_NOTA_FISCAL = ? "
                     "and SERIE_NOTA_FISCAL = ? and TIPO_TRANSACAO = ? and CONTADOR = 0"),
      chave);
  const double totMercadoria = s.value(0).toDouble(), ipi = s.value(1).toDouble(), baseIcms = s.value(2).toDouble(),
               icms = s.value(3).toDouble(), baseRetido = s.value(4).toDouble(), retido = s.value(5).toDouble();
  // The values follow the set list, not the select: IPI is read second but written sixth, just
  // before the flag derived from it. The key is appended last for the where clause.
  ExecutaComando(QStringLiteral("update FAT_MOVIMENTO_CAPA set TOT_MERCADORIA = ?, VAL_BASE_ICMS = ?, VAL_ICMS = ?, "
                                "VAL_BASE_ICM_RETIDO = ?, VAL_ICMS_RETIDO = ?, TOT_IPI = ?, CALCULAR_IPI = ? "
                                "where EMPRESA = ? and REVENDA = ? and NUMERO_NOTA_FISCAL = ? and SERIE_NOTA_FISCAL = ? "
                                "and TIPO_TRANSACAO = ? and CONTADOR = 0"),
                 QVariantList{totMercadoria, baseIcms, icms, baseRetido, retido, ipi,
                              IndicaCalculoIPI(ipi) ? QStringLiteral("S") : QStringLiteral("N")} +
                     chave);
}

void TdmFuncoesGeraisServer::RetornaIndicadorPresencaConsumidorFinal(int PEmpresa, int PRevenda, int PContato,
                                                                     const QString& POrigem, int& PIndicadorPresenca,
                                                                     bool& PConsumidorFinal) {
  const QVariantList l =
      PrimeiraLinha(QStringLiteral("select CONSUMIDOR_FINAL, INDICADOR_PRESENCA from FAT_DADO_ADICIONAL "
                                   "where EMPRESA = ? and REVENDA = ? and CONTATO = ? and ORIGEM = ?"),
                    {PEmpresa, PRevenda, PContato, POrigem});
  // Without a row the answer is final consumer, presence 0.
  if (l.isEmpty()) {
    PConsumidorFinal = true;
    PIndicadorPresenca = 0;
    return;
  }
  // A row with a null or blank flag gives false here, unlike a missing row, which gives true. A
  // null presence indicator converts to 0.
  PConsumidorFinal = Ligado(l[0]);
  PIndicadorPresenca = l[1].toInt();
}

int TdmFuncoesGeraisServer::RetornaIndTotCFOP(int pEmpresa, int pRevenda, int pCFOP) {
  const QVariantList l = PrimeiraLinha(
      QStringLiteral("select INDTOT from FAT_CODFISCAL_OPERACAO where EMPRESA = ? and REVENDA = ? and CODFISCAL_OPERACAO = ?"),
      {pEmpresa, pRevenda, pCFOP});
  // A missing CFOP and a null column both answer 1; a stored 0 is returned as 0.
  return l.isEmpty() || l[0].isNull() ? 1 : l[0].toInt();
}

// The customer's ENDERECO_MALA picks the state: 1 takes UF_ENTREGA, 2 takes UF_COBRANCA, and null
// or another number takes the dealership's state.
QString TdmFuncoesGeraisServer::RetornaUFCliente(int Empresa, int Revenda, int Cliente) {
  const QVariantList l = PrimeiraLinha(
      QStringLiteral("select C.ENDERECO_MALA, C.UF_ENTREGA, C.UF_COBRANCA, R.UF from FAT_CLIENTE C, GER_REVENDA R "
                     "where C.CLIENTE = ? and R.EMPRESA = ? and R.REVENDA = ?"),
      {Cliente, Empresa, Revenda});
  // The select pairs one customer with one dealership, so it comes back empty when either is
  // missing.
  if (l.isEmpty()) return QString();
  const QString ufRevenda = l[3].toString().trimmed();
  QString uf;
  switch (l[0].isNull() ? 0 : l[0].toInt()) {
    case 1: uf = l[1].toString().trimmed(); break;
    case 2: uf = l[2].toString().trimmed(); break;
    default: uf = ufRevenda;
  }
  // A chosen address with a blank state falls back too: ENDERECO_MALA 1 with an empty UF_ENTREGA
  // gives the dealership's state.
  return uf.isEmpty() ? ufRevenda : uf;
}

bool TdmFuncoesGeraisServer::UtilizaDataLake(int /*PEmpresa*/) { return true; }

bool TdmFuncoesGeraisServer::UtilizaTrelvix(int pEmpresa, int pRevenda) {
  // The credentials are only tested for presence: they stay in the query.
  const QVariantList l = PrimeiraLinha(
      QStringLiteral("select case when USA_TRELVIX = 'S' and coalesce(trim(USR_TRELVIX), '') <> '' "
                     "and coalesce(trim(PWD_TRELVIX), '') <> '' and coalesce(trim(URL_CREDENCIAL_TRELVIX), '') <> '' "
                     "and coalesce(trim(URL_ENVIO_PAGTO_TRELVIX), '') <> '' "
                     "and coalesce(trim(URL_BUSCA_PAGTO_TRELVIX), '') <> '' then 'S' else 'N' end "
                     "from GER_REVENDA where EMPRESA = ? and REVENDA = ?"),
      {pEmpresa, pRevenda});
  // The query gives "S" only when the switch is on and user, password and the three addresses are
  // all filled; a null in one of them ends in the "N" branch.
  return !l.isEmpty() && Ligado(l[0]);
}

// Tests the same switch as the method above but asks only for a filled user. It is therefore true
// just for a dealership with switch and user set whose remaining settings are incomplete; the
// early return keeps the two answers from both being true.
bool TdmFuncoesGeraisServer::UtilizaPagarme(int pEmpresa, int pRevenda) {
  if (UtilizaTrelvix(pEmpresa, pRevenda)) return false;
  const QVariantList l = PrimeiraLinha(
      QStringLiteral("select USA_TRELVIX, USR_TRELVIX from GER_REVENDA where EMPRESA = ? and REVENDA = ?"),
      {pEmpresa, pRevenda});
  return !l.isEmpty() && Ligado(l[0]) && Preenchido(l[1]);
}

bool TdmFuncoesGeraisServer::UtilizaWebVeiculos(int pEmpresa, int pRevenda) {
  return FlagParametro(QStringLiteral("VEI_PARAMETRO"), QStringLiteral("UTILIZA_WEBMOTORS"), pEmpresa, pRevenda);
}

bool TdmFuncoesGeraisServer::UsaPrecoMarkUp(int pEmpresa, int pRevenda) {
  return FlagParametro(QStringLiteral("PEC_PARAMETRO"), QStringLiteral("USA_PRECO_MARKUP"), pEmpresa, pRevenda);
}

bool TdmFuncoesGeraisServer::UsaSMS(int iPfEmpresa, int iPfRevenda) {
  return FlagParametro(QStringLiteral("CAC_PARAMETRO"), QStringLiteral("ENVIAR_MENSAGEM_SMS"), iPfEmpresa, iPfRevenda);
}
