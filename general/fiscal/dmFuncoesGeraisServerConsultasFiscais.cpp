// Fiscal lookups of the general-functions server for the billing, vehicle, cheque and tax
// screens: DIFAL state rules, the origin letter of an invoice, maintenance contracts, part prices
// by valuation, inactive cost centres, the parts of a cheque's CMC7 line and a few flags. Values
// are bound; a missing row gives the neutral answer; database failures raise to the caller.
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "platform/data/SQLConnection.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "general/functions/dmFuncoesGeraisServerSQL.h"
#include "platform/data/SQLDataSet.h"
#include "util/QelUtils.h"

using FuncoesGeraisSQL::PrimeiraLinha;

namespace {

// Takes a few key values to the database and turns the row found into a flag, a price, a letter or
// a message; a flag counts as on only when it is "S" once trimmed. Small helpers carry the shared
// work, and the two invoice tests take the same six-value key. BuscaOrigem combines them, trying
// the brand's table, then the free discounts, then the contact behind the invoice. The contract
// and price searches take the company from the session. The contract search needs all its rows, so
// it runs a query of its own.
bool Ligado(const QVariant& v) { return !v.isNull() && v.toString().trimmed() == QLatin1String("S"); }
// Without a session object the company and branch are 0, so the query still runs instead of
// dereferencing a null pointer.
int EmpresaSessao() { return Aplicacao ? Aplicacao->Empresa() : 0; }
int RevendaSessao() { return Aplicacao ? Aplicacao->Revenda() : 0; }

bool Existe(const QString& sql, const QVariantList& valores) { return !PrimeiraLinha(sql, valores).isEmpty(); }

// Whether the items of the invoice are linked, as exits, in the brand programme's table.
bool ItensVinculados(const QString& tabela, const QVariantList& chave) {
  // A table name cannot be bound, so it is put into the text and must come from the fixed names in
  // the code. The key's order is company, branch, number, series, transaction, counter.
  return Existe(QStringLiteral("select first 1 1 from FAT_MOVIMENTO_ITEM I join %1 L on L.EMPRESA = I.EMPRESA and "
                               "L.REVENDA = I.REVENDA and L.NUMERO_NOTA_SAIDA = I.NUMERO_NOTA_FISCAL and "
                               "L.SERIE_NOTA_SAIDA = I.SERIE_NOTA_FISCAL and L.TIPO_TRANSACAO_SAIDA = I.TIPO_TRANSACAO "
                               "and L.CONTADOR_SAIDA = I.CONTADOR where I.EMPRESA = ? and I.REVENDA = ? and "
                               "I.NUMERO_NOTA_FISCAL = ? and I.SERIE_NOTA_FISCAL = ? and I.TIPO_TRANSACAO = ? and "
                               "I.CONTADOR = ?")
                    .arg(tabela),
                chave);
}

bool TemLinhas(const QString& tabela, const QVariantList& chave) {
  // The placeholders follow the same order as in ItensVinculados, so one key list serves both. The
  // table must have the six columns under these names.
  return Existe(QStringLiteral("select first 1 1 from %1 where EMPRESA = ? and REVENDA = ? and NUMERO_NOTA_FISCAL = ? "
                               "and SERIE_NOTA_FISCAL = ? and TIPO_TRANSACAO = ? and CONTADOR = ?")
                    .arg(tabela),
                chave);
}

// An unknown state gives a null value, which Ligado reads as off.
QVariant Estado(const QString& coluna, const QString& uf) {
  const QVariantList l = PrimeiraLinha(QStringLiteral("select %1 from GER_ESTADO where UF = ?").arg(coluna), {uf});
  return l.isEmpty() ? QVariant() : l[0];
}

}  // namespace

bool TdmFuncoesGeraisServer::RetornaICMSSTPelaDIFAL(const QString& pUFCliente) {
  return Ligado(Estado(QStringLiteral("ICMSST_PELA_DIFAL"), pUFCliente));
}

bool TdmFuncoesGeraisServer::CalculaStVeiculoNovoPorDIFAL(const QString& pUFCliente) {
  // Both columns come in one read, and both must be on: the new-vehicle flag has no effect in a
  // state where the general one is off.
  const QVariantList l = PrimeiraLinha(
      QStringLiteral("select ICMSST_PELA_DIFAL, ICMSST_DIFAL_VEI_NOVO from GER_ESTADO where UF = ?"), {pUFCliente});
  return !l.isEmpty() && Ligado(l[0]) && Ligado(l[1]);
}

bool TdmFuncoesGeraisServer::RetornaFCPCompoeICMSSTDIFAL(const QString& pUFCliente) {
  // Only its own column is read; ICMSST_PELA_DIFAL is not consulted, so a caller that depends on
  // both must ask for both.
  return Ligado(Estado(QStringLiteral("FCP_COMPOE_ICMSST_DIFAL"), pUFCliente));
}

bool TdmFuncoesGeraisServer::ExisteContatoLead(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato) {
  return Existe(QStringLiteral("select first 1 1 from CAC_CONTATO_LEAD where EMPRESA = ? and REVENDA = ? and CONTATO = ?"),
                {iLcParamEmpresa, iLcParamRevenda, iLcParamContato});
}

// The match is on company, branch and number alone; series, transaction and counter play no part.
bool TdmFuncoesGeraisServer::VerificaSeNotaCumpas(int PEmpresa, int PRevenda, const QString& NroNota) {
  bool ok = false;
  const qlonglong nota = NroNota.trimmed().toLongLong(&ok);
  // Text that is not a whole number answers false without a query.
  if (!ok) return false;
  return Existe(QStringLiteral("select first 1 1 from FAT_MOVIMENTO_CAPA where EMPRESA = ? and REVENDA = ? and "
                               "NUMERO_NOTA_FISCAL = ? and PROCESSO_CUMMINS = 'C'"),
                {PEmpresa, PRevenda, nota});
}

// Gives the contracts in force for the chassis as one text in contract order, such as "12, 15", or
// an empty text when there are none.
QString TdmFuncoesGeraisServer::RetornaContratosManutencao(const QString& PChassi) {
  // The day tested is the session's processing date, not the computer's clock, as long as there is
  // a session.
  const QDate hoje = DateTimeToQDate(Aplicacao ? Aplicacao->DataProcessamento() : Date());
  // Checked before the query object is built, because its constructor argument already
  // dereferences the connection.
  if (!dmConexao || !dmConexao->SQLConnection) throw EDatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
  QSqlQuery q(dmConexao->SQLConnection->Database());
  q.setForwardOnly(true);
  if (!q.prepare(QStringLiteral("select CC.CONTRATO from OFI_CONTRATO_CHASSI CC join OFI_CONTRATO_MANUTENCAO CM on "
                                "CM.EMPRESA = CC.EMPRESA and CM.REVENDA = CC.REVENDA and CM.CONTRATO = CC.CONTRATO "
                                "where CC.EMPRESA = ? and CC.REVENDA = ? and CC.CHASSI = ? and CM.DTA_INICIAL <= ? "
                                "and (CM.DTA_FINAL is null or CM.DTA_FINAL >= ?) order by CC.CONTRATO")))
    throw EDatabaseError(q.lastError().text());
  // Values bind by position, so this order must follow the question marks. The day goes in twice,
  // for the start and for the end; both ends count, so a contract ending today is still listed.
  for (const QVariant& v : QVariantList{EmpresaSessao(), RevendaSessao(), PChassi, hoje, hoje}) q.addBindValue(v);
  if (!q.exec()) throw EDatabaseError(q.lastError().text());
  QStringList contratos;
  while (q.next()) contratos << q.value(0).toString().trimmed();
  return contratos.join(QStringLiteral(", "));
}

double TdmFuncoesGeraisServer::RetornaPrecoPublico(const QString& pValorizacao, bool pUsaPrecoMarkUp, int CodItem) {
  const QVariantList l = PrimeiraLinha(
      QStringLiteral("select PRECO_GARANTIA, PRECO_CUSTO, PRECO_MARKUP, PRECO_PUBLICO_ATUAL from PEC_ITEM_ESTOQUE "
                     "where EMPRESA = ? and ITEM_ESTOQUE = ?"),
      {EmpresaSessao(), CodItem});
  // An item without a stock row is priced 0, which the caller cannot tell from a stored price of
  // 0.
  if (l.isEmpty()) return 0;
  // The valuation letter as given (blanks aside): any other text, a lower-case letter among them,
  // is the public price.
  const QString v = pValorizacao.trimmed();
  if (v == QLatin1String("G")) return l[0].toDouble();
  // "G", "M" and "R" are settled before the mark-up is looked at, so pUsaPrecoMarkUp changes
  // nothing for them.
  if (v == QLatin1String("M") || v == QLatin1String("R")) return l[1].toDouble();
  // A mark-up price that is null or 0 falls back to the public one: with mark-up 120 and public
  // 100 the answer is 120, with mark-up 0 it is 100.
  if (pUsaPrecoMarkUp && l[2].toDouble() > 0) return l[2].toDouble();
  return l[3].toDouble();
}

bool TdmFuncoesGeraisServer::VerificaCentroCustoInativo(int pEmpresa, int pRevenda, int pVendedor,
                                                        QString& pMensagemInativo) {
  // All joins are inner: a seller without a department, or a department without a linked cost
  // centre, gives no row and therefore false.
  const QVariantList l = PrimeiraLinha(
      QStringLiteral("select CC.CENTRO_CUSTO, CC.DES_CENTRO_CUSTO, D.DEPARTAMENTO, D.NOME, V.NOME, "
                     "CC.INATIVO_CONSULTAS from FAT_VENDEDOR V "
                     "join GER_DEPARTAMENTO D on D.EMPRESA = V.EMPRESA and D.REVENDA = V.REVENDA and "
                     "D.DEPARTAMENTO = V.DEPARTAMENTO "
                     "join CTB_REL_CCUSTO_DEPTO R on R.EMPRESA = D.EMPRESA and R.REVENDA = D.REVENDA and "
                     "R.DEPARTAMENTO = D.DEPARTAMENTO "
                     "join CTB_CENTRO_CUSTO CC on CC.EMPRESA = R.EMPRESA and CC.CENTRO_CUSTO = R.CENTRO_CUSTO "
                     "where V.EMPRESA = ? and V.REVENDA = ? and V.VENDEDOR = ?"),
      {pEmpresa, pRevenda, pVendedor});
  if (l.isEmpty()) return false;
  // The text is composed for any row found, active centre or not, so callers must go by the return
  // value. Passing all the values to one arg call keeps a "%1" inside a name from being taken as a
  // placeholder.
  pMensagemInativo =
      QStringLiteral("ATENÇÃO: Centro de Custo [%1 - %2] do Departamento [%3 - %4] do Vendedor [%5] está inativo.\r\n"
                     "Verifique o cadastro do Centro de Custo no Menu: Contabilidade > Cadastros > Centro Custo")
          .arg(l[0].toString().trimmed(), l[1].toString().trimmed(), l[2].toString().trimmed(),
               l[3].toString().trimmed(), l[4].toString().trimmed());
  return Ligado(l[5]);
}

void TdmFuncoesGeraisServer::FechaSds(const QString& pNomeSds) {
  // The cast gives null for a component of another type, and the call then does nothing.
  if (auto* ds = dynamic_cast<TSQLDataSet*>(FindComponent(pNomeSds))) ds->Close();
}

// Cuts the line at fixed zero-based places: bank at 1 to 3, agency at 4 to 7, cheque at 13 to 18.
// Pieces "001", "0012" and "000345" come out as 1, 12 and 345.
bool TdmFuncoesGeraisServer::RetornaCMC7Dividido(const QString& pCMC7, int& pBanco, int& pAgencia, int& pNroCheque,
                                                 QString& pConta) {
  pBanco = pAgencia = pNroCheque = 0;
  pConta.clear();
  // mid does not read past the end, so a short line gives shorter or empty pieces.
  const QString banco = pCMC7.mid(1, 3).trimmed(), agencia = pCMC7.mid(4, 4).trimmed(),
                cheque = pCMC7.mid(13, 6).trimmed();
  // All three are checked before any is stored, so a false answer leaves the outputs at zero and
  // empty.
  if (!EhNumero(banco) || !EhNumero(agencia) || !EhNumero(cheque)) return false;
  pBanco = banco.toInt();
  pAgencia = agencia.toInt();
  pNroCheque = cheque.toInt();
  const QVariantList l =
      PrimeiraLinha(QStringLiteral("select NRO_DIGITOS_CONTA from GER_CONFIGURACAO_CMC7 where NRO_BANCO = ?"), {pBanco});
  // The account is optional: a bank without a configured length still returns true, with pConta
  // empty.
  if (!l.isEmpty() && !l[0].isNull()) {
    const int n = l[0].toInt();
    // The account sits at the right of a ten-character field starting at 22. With 8 digits the cut
    // starts at 24 and ends at 31; with 10 it takes the whole field. Lengths outside 1 to 10 leave
    // it empty.
    if (n > 0 && n <= 10) pConta = pCMC7.mid(22 + (10 - n), n).trimmed();
  }
  return true;
}

QString TdmFuncoesGeraisServer::BuscaOrigem(int PEmpresa, int PRevenda, int PNumeroNota, int PContador,
                                            const QString& PSerieNota, const QString& PTipoTransacao) {
  // The counter goes last here, unlike in the parameter list, to match the question marks of the
  // helpers and of the contact query below.
  const QVariantList chave{PEmpresa, PRevenda, PNumeroNota, PSerieNota, PTipoTransacao, PContador};
  const QString marca = Aplicacao ? Aplicacao->Marca().trimmed().toUpper() : QString();
  QString tabela;
  if (marca == QLatin1String("CUMI"))
    tabela = VerificaSeNotaCumpas(PEmpresa, PRevenda, QString::number(PNumeroNota))
                 ? QStringLiteral("CUM_CUMPAS_PEDIDO_ITENS")
                 : QStringLiteral("CUM_PARTNET");
  else if (marca == QLatin1String("MBB"))
    tabela = QStringLiteral("MBB_RECOMPRA");
  else if (marca == QLatin1String("GM"))
    tabela = QStringLiteral("GMC_RECOMPRA");
  // This test comes first, so a linked invoice is "A" whatever its contact says. Brands without a
  // table skip it.
  if (!tabela.isEmpty() && ItensVinculados(tabela, chave)) return QStringLiteral("A");
  if (TemLinhas(QStringLiteral("FAT_MOVIMENTO_DESC_LIVRE"), chave)) return QStringLiteral("L");
  const QVariantList l = PrimeiraLinha(
      QStringLiteral("select CC.ORIGEM from FAT_MOVIMENTO_CAPA C join CAC_CONTATO CC on CC.EMPRESA = C.EMPRESA and "
                     "CC.REVENDA = C.REVENDA and CC.CONTATO = C.CONTATO where C.EMPRESA = ? and C.REVENDA = ? and "
                     "C.NUMERO_NOTA_FISCAL = ? and C.SERIE_NOTA_FISCAL = ? and C.TIPO_TRANSACAO = ? and C.CONTADOR = ?"),
      chave);
  if (l.isEmpty()) return QStringLiteral("P");
  // The contact's origin letter as stored (blanks of the column aside); any other letter is "P".
  const QString origem = l[0].toString().trimmed();
  if (origem == QLatin1String("E")) {
    // Item lines are looked for before vehicles, so an invoice holding both is "P"; "E" remains
    // only when it has neither.
    if (TemLinhas(QStringLiteral("FAT_MOVIMENTO_ITEM"), chave)) return QStringLiteral("P");
    if (TemLinhas(QStringLiteral("FAT_MOVIMENTO_VEICULO"), chave)) return QStringLiteral("V");
    return QStringLiteral("E");
  }
  if (origem == QLatin1String("O"))
    return TemLinhas(QStringLiteral("FAT_MOVIMENTO_SERVICO"), chave) ? QStringLiteral("S") : QStringLiteral("O");
  if (origem == QLatin1String("P") || origem == QLatin1String("V")) return origem;
  return QStringLiteral("P");
}
