// Helpers the title writers share: due dates and the dealership calendar, the collection fee,
// the gatehouse release, the billing customer of financed sales, the cheque posting, sums of
// titles, the texts of title histories, and the transfer of a supplier's payable to the payment
// schedule of a commercialization policy.
#include "core/Aplicacao.h"
#include "finance/dmIntegracaoContabilServer.h"
#include "finance/dmIntegracaoFinanceiraServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SQLDataSet.h"
#include "util/QelUtils.h"

// Answers the questions that come up before a title is written, mostly with one query by company,
// branch and key, where an absent row becomes a plain default such as false or 0. Several methods
// read state the caller must have positioned first: cdsCondicaoDias, cdsCondicoesNota or
// cdsTitulosLancados. The history builders leave their text in sPvVeiculo. BuscaCondicaoPolitica
// leaves its find in iPvCondicaoPolitica, which the payable transfer reads later through
// CarregaDiasCondicaoPolitica, so the condition must be set before the transfer runs. The query
// datasets are shared, so each helper copies its values and closes the dataset before another
// query opens it.
bool TdmIntegracaoFinanceiraServer::VerificaSeClienteEspecial(int Empresa, int Cliente, int Condicao) {
  return Escalar(QStringLiteral("select count(*) from FAT_CLIENTE_PAGTO_ESPECIAL E join FAT_CONDICAO_PAGAMENTO CP on "
                                "CP.EMPRESA = E.EMPRESA and CP.CONDICAO = E.CONDICAO where E.EMPRESA = :EMPRESA and "
                                "E.CLIENTE = :CLIENTE and E.CONDICAO = :CONDICAO and CP.CONDICAO_ESPECIAL = 'S'"),
                 {Empresa, Cliente, Condicao})
             .toInt() > 0;
}

// Moves a date one month on and keeps its time of day. December needs no limit on the day because
// January also has 31 days. January goes to 1 February whatever the day was, so a caller that
// wants a certain day must set it afterwards.
TDateTime TdmIntegracaoFinanceiraServer::SomaMesNaData(TDateTime pData) {
  int a = 0, m = 0, d = 0;
  DecodeDate(pData, a, m, d);
  // The fraction of a TDateTime is the time of day. EncodeDate gives whole days, so the fraction
  // is kept here and added back in each branch.
  const double hora = pData - std::floor(pData);
  if (m == 12) return EncodeDate(a + 1, 1, d) + hora;
  if (m == 1) return EncodeDate(a, 2, 1) + hora;
  // A day the next month does not have becomes its last day (the caller sets the day anyway).
  const int ultimo = QDate(a, m + 1, 1).daysInMonth();
  // 31 March becomes 30 April: ultimo is 30 and the smaller of the two days wins.
  return EncodeDate(a, m + 1, std::min(d, ultimo)) + hora;
}

// The first instalment falls due on the entry date itself. Later ones add QUANTIDADE_DIAS from the
// current row of cdsCondicaoDias, so the caller must stand on the row of the instalment being
// dated; the days argument is ignored.
TDateTime TdmIntegracaoFinanceiraServer::RetornaDataSePrimeiraParcela(bool bPrimeiraParcela, TDateTime DtaEntradaSaida,
                                                                      int /*QtdDias*/) {
  if (bPrimeiraParcela) return DtaEntradaSaida;
  return DtaEntradaSaida + Int(*cdsCondicaoDias, "QUANTIDADE_DIAS");
}

// pDias has two meanings. For "S" and "C" it is a day of the month, in the next month or in the
// month of pData, and the time of day is dropped. For other types it is a number of days added to
// pData. With "S", 31 and 10 January 2023 the month becomes 2, the last day is 28 and the result
// is 28 February 2023. With "C" the result can lie before pData: day 5 for 20 March gives 5 March.
TDateTime TdmIntegracaoFinanceiraServer::CalculaDataVencimento(const QString& pTipo, int pDias, TDateTime pData) {
  int a = 0, m = 0, d = 0;
  DecodeDate(pData, a, m, d);
  if (pTipo == u"S" || pTipo == u"C") {
    if (pTipo == u"S") {
      // December wraps to January of the next year, before the month length is looked up.
      if (++m > 12) {
        m = 1;
        ++a;
      }
    }
    // Zero or a negative pDias means that the day of pData is kept.
    const int dia = pDias > 0 ? pDias : d;
    const int ultimo = DateTimeToQDate(RetornaUltimoDia(EncodeDate(a, m, 1))).day();
    return EncodeDate(a, m, std::min(dia, ultimo));
  }
  return pData + pDias;
}

// A row in GER_CALENDARIO decides alone: only type "N" is a working day, so a Saturday marked "N"
// counts as one. The weekday matters only for a date the calendar does not hold.
bool TdmIntegracaoFinanceiraServer::VerificaDiaUtil(int pEmpresa, int pRevenda, TDateTime pData,
                                                    const QString& /*pBancoDados*/) {
  TSQLDataSet& c = Abre(*sdsAuxiliarA,
                        QStringLiteral("select TIPO_DA_DATA from GER_CALENDARIO where EMPRESA = :EMPRESA and REVENDA = "
                                       ":REVENDA and DTA_CALENDARIO = :DTA"),
                        {pEmpresa, pRevenda, DataSQL(pData)});
  if (!c.Eof()) {
    const bool util = Txt(c, "TIPO_DA_DATA") == u"N";
    c.Close();
    return util;
  }
  c.Close();
  // The test compares Portuguese day names, accent included, so it depends on the exact text
  // RetornaDiaSemana returns for mode 1.
  const QString dia = RetornaDiaSemana(1, pData);
  return dia != QStringLiteral("Sábado") && dia != u"Domingo";
}

// Sorts a date into the classes DiasAteDiaUtil works with. Type "F" gives 1, or 2 when it falls on
// a Sunday; other types give 2 at the weekend and 0 on weekdays. A date without a calendar row
// gives 0 even on a Sunday, where VerificaDiaUtil would fall back to the weekday.
int TdmIntegracaoFinanceiraServer::ClassificaDiaCalendario(int Empresa, int Revenda, const QString& /*BancoDados*/,
                                                           TDateTime Data) {
  TSQLDataSet& c = Abre(*sdsAuxiliarA,
                        QStringLiteral("select TIPO_DA_DATA from GER_CALENDARIO where EMPRESA = :EMPRESA and REVENDA = "
                                       ":REVENDA and DTA_CALENDARIO = :DTA"),
                        {Empresa, Revenda, DataSQL(Data)});
  if (c.Eof()) {
    c.Close();
    return 0;
  }
  const QString tipo = Txt(c, "TIPO_DA_DATA");
  c.Close();
  const QString dia = RetornaDiaSemana(1, Data);
  if (tipo == u"F") return dia == u"Domingo" ? 2 : 1;
  return dia == QStringLiteral("Sábado") || dia == u"Domingo" ? 2 : 0;
}

// Turns the class of the given date into days to add. Class 2 arises only at weekends: a Saturday
// (DayOfWeek 7) needs 2 days to reach Monday and a Sunday needs 1. Class 1 moves one day and class
// 0 none.
int TdmIntegracaoFinanceiraServer::DiasAteDiaUtil(const QString& BancoDados, TDateTime Data) {
  // Without an application object the calendar is searched for company 0 and branch 0.
  const int classe = ClassificaDiaCalendario(Aplicacao ? Aplicacao->Empresa() : 0, Aplicacao ? Aplicacao->Revenda() : 0,
                                             BancoDados, Data);
  if (classe == 1) return 1;
  if (classe == 2) return DayOfWeek(Data) == 7 ? 2 : 1;
  return 0;
}

// The fee applies only when a bank is given and both the department and the customer have
// COBRA_TAXA 'S'. The first condition that fails ends the search with 0, and an absent department
// or customer fails the same way as one that is not charged.
double TdmIntegracaoFinanceiraServer::RetornaTaxaCobranca(int pEmpresa, int pRevenda, int pBanco, int pCliente,
                                                          int pDepartamento) {
  if (pBanco == 0) return 0;
  if (Escalar(QStringLiteral("select COBRA_TAXA from GER_DEPARTAMENTO where EMPRESA = :EMPRESA and REVENDA = :REVENDA "
                             "and DEPARTAMENTO = :DEPARTAMENTO"),
              {pEmpresa, pRevenda, pDepartamento})
          .toString()
          .trimmed() != u"S")
    return 0;
  // The customer flag is looked up by customer number alone, so it holds for all companies and
  // branches, while the department flag and the bank's fee belong to one branch.
  if (Escalar(QStringLiteral("select COBRA_TAXA from FAT_CLIENTE where CLIENTE = :CLIENTE"), {pCliente})
          .toString()
          .trimmed() != u"S")
    return 0;
  const QVariant t = Escalar(QStringLiteral("select TAXA_COBRANCA from FIN_BANCO where EMPRESA = :EMPRESA and REVENDA = "
                                            ":REVENDA and BANCO = :BANCO"),
                             {pEmpresa, pRevenda, pBanco});
  // An unknown bank or an empty fee counts as no fee.
  return t.isValid() && !t.isNull() ? t.toDouble() : 0.0;
}

// Writes a release row for the gatehouse, but only for departments whose IDENTIFICACAO is "O" or
// "V"; for others it returns without a row and without an error. The approval columns USUARIO and
// DTA_APROVACAO start out null.
void TdmIntegracaoFinanceiraServer::GravaPortaria(int pEmpresa, int pRevenda, double pTitulo, int pOperacao,
                                                  int pCliente, int pDepartamento, const QString& pDuplicata,
                                                  const QString& pNroAprovacao, const QString& pTipo,
                                                  const QString& pSituacao, double pValor, int pRevendaTitulo) {
  const QString identificacao =
      Escalar(QStringLiteral("select IDENTIFICACAO from GER_DEPARTAMENTO where EMPRESA = :EMPRESA and REVENDA = "
                             ":REVENDA and DEPARTAMENTO = :DEPARTAMENTO"),
              {pEmpresa, pRevenda, pDepartamento})
          .toString()
          .trimmed();
  if (identificacao != u"O" && identificacao != u"V") return;
  const QString aprovacao = pNroAprovacao.trimmed();
  // GravaNumerado supplies the counter, in the series SeriePortaria builds for this operation, and
  // the lambda turns it into the full list of values. The lambda captures by reference, so it must
  // not outlive this call.
  GravaNumerado(
      SeriePortaria(pEmpresa, pRevenda, pOperacao),
      QStringLiteral("insert into GER_PORTARIA (EMPRESA, REVENDA, OPERACAO, CONTADOR, TITULO, DUPLICATA, CLIENTE, "
                     "TIPO, VAL_PAGAMENTO, NRO_APROVACAO, SITUACAO, OBSERVACAO, USUARIO, DTA_APROVACAO, "
                     "REVENDA_TITULO) values (:EMPRESA, :REVENDA, :OPERACAO, :CONTADOR, :TITULO, :DUPLICATA, "
                     ":CLIENTE, :TIPO, :VAL_PAGAMENTO, :NRO_APROVACAO, :SITUACAO, null, null, null, "
                     ":REVENDA_TITULO)"),
      [&](int contador) -> QVariantList {
        // The values must stay in the order of the markers in the insert. The amount is stored
        // without its sign, so -150 is written as 150. An approval number that is empty or the
        // text "null" becomes a real null, and a pRevendaTitulo of 0 falls back to pRevenda, which
        // lets callers such as LancaCaixaNota pass "null" and 0.
        return {pEmpresa,
                pRevenda,
                pOperacao,
                contador,
                static_cast<int>(pTitulo),
                pDuplicata,
                pCliente,
                pTipo,
                Arredonda2(std::abs(pValor)),
                aprovacao.isEmpty() || aprovacao == u"null" ? NuloTexto() : QVariant(aprovacao),
                pSituacao,
                pRevendaTitulo > 0 ? pRevendaTitulo : pRevenda};
      },
      QStringLiteral("a liberação da portaria da operação %1").arg(pOperacao));
}

namespace {

// Shared by the CDC and leasing lookups below. It returns 0 when the contact has no proposal whose
// final negotiation has the wanted ALIENACAO, the financing company when the parameter says "F"
// and the note uses the financing condition, and otherwise the customer of the contact. campo and
// alienacao are put into the SQL text itself, as a column name cannot be bound, so they must stay
// fixed literals from the code.
int ClienteFaturamentoFinanciado(TdmIntegracaoFinanceiraServer& m, int pEmpresa, int pRevenda, int pContato,
                                 const char* campo, const char* alienacao) {
  TSQLDataSet& par = m.Abre(*m.sdsAuxA,
                            QStringLiteral("select %1, CONDICAO_FINANCIAMENTO from VEI_PARAMETRO where EMPRESA = "
                                           ":EMPRESA and REVENDA = :REVENDA")
                                .arg(QLatin1String(campo)),
                            {pEmpresa, pRevenda});
  // Both parameter values are copied before the close, because the next query opens the same
  // dataset again.
  const QString faturamento = par.Eof() ? QString() : TdmIntegracaoFinanceiraServer::Txt(par, campo);
  // Without a parameter row the condition becomes -1, so it does not match an ordinary condition
  // number further down.
  const int condicaoFinanciamento =
      par.Eof() ? -1 : TdmIntegracaoFinanceiraServer::Int(par, "CONDICAO_FINANCIAMENTO");
  par.Close();
  QString sql = QStringLiteral(
                    "select first 1 C.CLIENTE, N.FINANCEIRA from VEI_PROPOSTA PR join VEI_NEGOCIACAO N on N.EMPRESA "
                    "= PR.EMPRESA and N.REVENDA = PR.REVENDA and N.PROPOSTA = PR.PROPOSTA and N.NEGOCIACAO = "
                    "PR.NEGOCIACAO_FINAL and N.ALIENACAO = '%1' join VEI_PARAMETRO VPA on VPA.EMPRESA = N.EMPRESA and "
                    "VPA.REVENDA = N.REVENDA join CAC_CONTATO C on C.EMPRESA = PR.EMPRESA and C.REVENDA = PR.REVENDA "
                    "and C.CONTATO = PR.CONTATO where PR.EMPRESA = :EMPRESA and PR.REVENDA = :REVENDA and PR.CONTATO = "
                    ":CONTATO")
                    .arg(QLatin1String(alienacao));
  if (faturamento == u"C") sql += QStringLiteral(" and VPA.%1 = 'C'").arg(QLatin1String(campo));
  TSQLDataSet& q = m.Abre(*m.sdsAuxA, sql, {pEmpresa, pRevenda, pContato});
  if (q.Eof()) {
    q.Close();
    return 0;
  }
  const int cliente = TdmIntegracaoFinanceiraServer::Int(q, "CLIENTE");
  const int financeira = TdmIntegracaoFinanceiraServer::Int(q, "FINANCEIRA");
  q.Close();
  const TClientDataSet& cond = *m.cdsCondicoesNota;
  // The current row of cdsCondicoesNota is taken as the condition of the note. The checks on
  // Active and IsEmpty come first so that the field is read only when a row exists; a closed or
  // empty dataset leads to the customer.
  const bool condicaoFinanciada = cond.Active() && !cond.IsEmpty() &&
                                  TdmIntegracaoFinanceiraServer::Int(cond, "CONDICAO") == condicaoFinanciamento;
  // With condition 7 on both the note and the parameter row, "F" bills the financing company. Any
  // other parameter value, or condition 8 on the note, bills the customer.
  return condicaoFinanciada && faturamento == u"F" ? financeira : cliente;
}

}  // namespace

// Looks at negotiations with ALIENACAO 'N'. The leasing version differs only in taking 'S' and its
// own parameter column.
int TdmIntegracaoFinanceiraServer::RetornaClienteFaturamentoCDC(int pEmpresa, int pRevenda, int pContato) {
  return ClienteFaturamentoFinanciado(*this, pEmpresa, pRevenda, pContato, "FATURAMENTO_CDC", "N");
}

int TdmIntegracaoFinanceiraServer::RetornaClienteFaturamentoLeasing(int pEmpresa, int pRevenda, int pContato) {
  return ClienteFaturamentoFinanciado(*this, pEmpresa, pRevenda, pContato, "FATURAMENTO_LEASING", "S");
}

// Gives the cheque on the current row of cdsTitulosLancados an operation of its own and then posts
// it. The order matters: the operation is numbered and inserted, the title is tied to it, and only
// then does the posting start. Failures are reported through Falha or Erro, so the caller has to
// look there.
void TdmIntegracaoFinanceiraServer::LancaChequeContabil(int pEmpresa, int pRevenda, const QString& /*pBancoDados*/,
                                                        int pUsuario, TDateTime pData, TDBXCallback* cbPfMensagem) {
  TClientDataSet& t = *cdsTitulosLancados;
  int operacao = 0;
  try {
    // Without a number there is nothing to tie the title to, so a failure here ends the method
    // before anything is inserted or updated.
    operacao = ProximoNumero(pEmpresa, pRevenda, QStringLiteral("GER_OPERACAO"), QStringLiteral("OPERACAO"));
  } catch (const std::exception& e) {
    Falha(QStringLiteral("Falha ao numerar a operação do cheque: %1").arg(QString::fromUtf8(e.what())));
    return;
  }
  Grava(QStringLiteral("insert into GER_OPERACAO (EMPRESA, REVENDA, OPERACAO, DTA_OPERACAO, DES_OPERACAO, USUARIO) "
                       "values (:EMPRESA, :REVENDA, :OPERACAO, :DTA, 'Operacao Financeira', :USUARIO)"),
        {pEmpresa, pRevenda, operacao, DataSQL(std::floor(pData)), pUsuario}, QStringLiteral("a operação do cheque"));
  // The posting below is handed the operation number and not the TITULO, so the title must carry
  // the new operation before that call. The update also replaces the title's previous history.
  Grava(QStringLiteral("update FIN_TITULO set OPERACAO = :OPERACAO, HISTORICO = :HISTORICO where EMPRESA = :EMPRESA and "
                       "REVENDA = :REVENDA and TITULO = :TITULO and CLIENTE = :CLIENTE and DUPLICATA = :DUPLICATA and "
                       "TIPO = :TIPO"),
        {operacao, QStringLiteral("Lançamento de cheque"), pEmpresa, pRevenda, Int(t, "TITULO"), Int(t, "CLIENTE"),
         Txt(t, "DUPLICATA"), Txt(t, "TIPO")},
        QStringLiteral("o cheque %1-%2").arg(Txt(t, "TITULO"), Txt(t, "DUPLICATA")));
  // A missing accounting module counts as a failed posting, and the null test stands first so that
  // the call is not made through a null pointer. The instalment is passed with two digits:
  // DUPLICATA "3" goes as "03", and text that is not a number goes as "00".
  if (!dmIntegracaoContabilServer ||
      !dmIntegracaoContabilServer->LancaContabilidade(
          QStringLiteral("L"), sdsTitulosLancados->SQLConnection(), pEmpresa, pRevenda, operacao, operacao, pUsuario,
          cbPfMensagem, QStringLiteral("null"), DateToStr(pData), 0,
          CompletaZerosEsquerda(Txt(t, "DUPLICATA").toInt(), 2), 0, QString()))
    Erro = true;
}

// Adds up the origin titles of one note and operation. No rows give a null sum, which reads as 0,
// and a negative sum is also returned as 0, so callers never receive a value below zero.
double TdmIntegracaoFinanceiraServer::SomaTitulosOrigem(int pEmpresa, int pRevenda, int pFatOperacao, int pOperacao) {
  const double s = Escalar(QStringLiteral("select sum(VAL_TITULO) from FIN_TITULO_ORIGEM where EMPRESA = :EMPRESA and "
                                          "REVENDA = :REVENDA and FATOPERACAO = :FATOPERACAO and OPERACAO = :OPERACAO"),
                           {pEmpresa, pRevenda, pFatOperacao, pOperacao})
                       .toDouble();
  return s > 0 ? s : 0;
}

// Adds up the titles of a note marked to be removed on a return, except those whose condition
// handles returns automatically. The left join and the coalesce belong together: a title without a
// condition counts as 'N' and stays in the sum, whereas comparing a null directly would drop it.
double TdmIntegracaoFinanceiraServer::SomaTitulosExcluiDevolucao(int pEmpresa, int pRevenda, int pFatOperacao) {
  const double s = Escalar(QStringLiteral("select sum(T.VAL_TITULO) from FIN_TITULO T left join FAT_CONDICAO_PAGAMENTO "
                                          "CP on CP.EMPRESA = T.EMPRESA and CP.CONDICAO = T.CONDICAO where T.EMPRESA = "
                                          ":EMPRESA and T.REVENDA = :REVENDA and T.FATOPERACAO = :FATOPERACAO and "
                                          "T.EXCLUI_TITULO_NA_DEVOLUCAO = 'S' and coalesce(CP.DEVOLUCAO_AUTOMATICA, 'N') "
                                          "<> 'S'"),
                           {pEmpresa, pRevenda, pFatOperacao})
                       .toDouble();
  return s > 0 ? s : 0;
}

// Puts the claim number and plate of the note into sPvVeiculo. The result tells whether the note
// was found, not whether there is any text: a note with both fields blank gives true and an empty
// string. MontaDescricaoVeiculo clears and fills the same member, so the last of the two calls
// wins.
bool TdmIntegracaoFinanceiraServer::MontaDescricaoSinistro(int pEmpresa, int pRevenda, int pFatOperacao) {
  sPvVeiculo.clear();
  TSQLDataSet& q = Abre(*sdsAuxA,
                        QStringLiteral("select SINISTRO, PLACA_SINISTRO from FAT_MOVIMENTO_CAPA where EMPRESA = :EMPRESA "
                                       "and REVENDA = :REVENDA and FATOPERACAO = :FATOPERACAO"),
                        {pEmpresa, pRevenda, pFatOperacao});
  const bool achou = !q.Eof();
  if (achou) {
    if (!Txt(q, "SINISTRO").isEmpty()) sPvVeiculo = QStringLiteral("  SINISTRO: ") + Txt(q, "SINISTRO");
    // Appended rather than assigned, so the plate follows the claim number when both exist and
    // stands alone when only the plate is filled.
    if (!Txt(q, "PLACA_SINISTRO").isEmpty()) sPvVeiculo += QStringLiteral("  PLACA SINISTRO: ") + Txt(q, "PLACA_SINISTRO");
  }
  q.Close();
  return achou;
}

// The inner joins need a vehicle on the note; without one the result is false and sPvVeiculo stays
// empty. A note with several vehicles names just one of them, and the query sets no order for
// which.
bool TdmIntegracaoFinanceiraServer::MontaDescricaoVeiculo(int pEmpresa, int pRevenda, int pFatOperacao) {
  sPvVeiculo.clear();
  TSQLDataSet& q = Abre(*sdsInformacaoVeiculo,
                        QStringLiteral("select first 1 V.VEICULO, V.CHASSI from FAT_MOVIMENTO_CAPA MC join "
                                       "FAT_MOVIMENTO_VEICULO MV on MV.EMPRESA = MC.EMPRESA and MV.REVENDA = MC.REVENDA "
                                       "and MV.NUMERO_NOTA_FISCAL = MC.NUMERO_NOTA_FISCAL and MV.SERIE_NOTA_FISCAL = "
                                       "MC.SERIE_NOTA_FISCAL and MV.TIPO_TRANSACAO = MC.TIPO_TRANSACAO and MV.CONTADOR = "
                                       "MC.CONTADOR join VEI_VEICULO V on V.EMPRESA = MC.EMPRESA and V.VEICULO = "
                                       "MV.VEICULO where MC.EMPRESA = :EMPRESA and MC.REVENDA = :REVENDA and "
                                       "MC.FATOPERACAO = :FATOPERACAO"),
                        {pEmpresa, pRevenda, pFatOperacao});
  const bool achou = !q.Eof();
  if (achou)
    sPvVeiculo = QStringLiteral("  COD. VEICULO: ") + Txt(q, "VEICULO") + QStringLiteral("  CHASSI: ") + Txt(q, "CHASSI");
  q.Close();
  return achou;
}

// Finds the payment condition whose range of days contains pDias, both ends included. With ranges
// 0 to 30 and 31 to 60, 30 days picks the first; if ranges overlap, the one that starts earliest
// wins. When nothing matches, iPvCondicaoPolitica keeps its previous value, so callers must test
// the result before using it.
bool TdmIntegracaoFinanceiraServer::BuscaCondicaoPolitica(int pEmpresa, int pRevenda, int pPolitica, int pDias) {
  const QVariant c = Escalar(QStringLiteral("select first 1 CONDICAO_PAGAMENTO from FIN_POLITICA_DIAS where EMPRESA = "
                                            ":EMPRESA and REVENDA = :REVENDA and POLITICA_COMERCIALIZACAO = :POLITICA and "
                                            "DIAS_INICIO <= :DIAS and DIAS_FIM >= :DIAS order by DIAS_INICIO"),
                             {pEmpresa, pRevenda, pPolitica, pDias});
  if (!c.isValid()) return false;
  iPvCondicaoPolitica = c.toInt();
  return true;
}

// Loads the instalments of the condition held in iPvCondicaoPolitica. The order by days matters to
// the transfer below, which numbers instalments in this order and gives the rounding rest to the
// last, and so latest, one.
void TdmIntegracaoFinanceiraServer::CarregaDiasCondicaoPolitica(int pEmpresa) {
  CarregaCds(*cdsCondicaoDiasPolitica,
             QStringLiteral("select QUANTIDADE_DIAS, PERAMORTIZA from FAT_CONDICAO_DIAS where EMPRESA = :EMPRESA and "
                            "CONDICAO = :CONDICAO order by QUANTIDADE_DIAS"),
             {pEmpresa, iPvCondicaoPolitica});
}

// Replaces one open payable of the operation with instalments. iPvCondicaoPolitica must already
// name a condition that has rows in FAT_CONDICAO_DIAS, because the new titles come from those rows
// alone. An exception ends up in Falha and does not reach the caller; the method itself contains
// no commit or rollback for statements that ran before it.
void TdmIntegracaoFinanceiraServer::TransfereTituloPoliticaComercializacao(int pEmpresa, int pRevenda, int pOperacao,
                                                                           int pPolitica) {
  try {
    // 1. Titles already moved on cannot change their dates: their users are told.
    int contador = 0;  // 32-bit: never wraps into a duplicate already used
    CarregaCds(*cdsTitulosPolitica,
               QStringLiteral("select TITULO, DUPLICATA, CLIENTE, STATUS from FIN_TITULO where EMPRESA = :EMPRESA and "
                              "REVENDA = :REVENDA and OPERACAO = :OPERACAO and TIPO = 'CP' order by DUPLICATA"),
               {pEmpresa, pRevenda, pOperacao});
    // This pass covers all payables of the operation, whatever their status, because it also finds
    // the last instalment number in use. With "01" and "02" present, contador ends at 2 and the
    // new titles start at "03".
    for (TClientDataSet& t = *cdsTitulosPolitica; !t.Eof(); t.Next()) {
      // The notice does not stop the transfer: the loop goes on, and the number of this title
      // still counts below.
      if (Txt(t, "STATUS") != u"EM")
        AvisaUsuariosFuncao(286, QStringLiteral("AVISO DE TRANSF. TÍTULO A PAGAR"),
                            QStringLiteral("O título a pagar: <") + Txt(t, "TITULO") + u'-' + Txt(t, "DUPLICATA") +
                                QStringLiteral("> do fornecedor: <") + Txt(t, "CLIENTE") +
                                QStringLiteral("> não pode ser alterado a data de emissão e data contábil, por estar") +
                                QStringLiteral(" com a situação diferente de EM-Emitida."),
                            QString());
      bool ok = false;
      // A DUPLICATA that is not a number leaves contador as it was, where an unchecked conversion
      // would reset it to 0.
      const int n = Txt(t, "DUPLICATA").toInt(&ok);
      if (ok) contador = n;
    }
    // 2, 3. Exactly one open title of an origin of the policy.
    CarregaCds(*cdsTitulosPolitica,
               QStringLiteral("select T.* from FIN_TITULO T where T.EMPRESA = :EMPRESA and T.REVENDA = :REVENDA and "
                              "T.OPERACAO = :OPERACAO and T.TIPO = 'CP' and T.STATUS = 'EM' and T.ORIGEM in (select "
                              "PO.ORIGEM from FIN_POLITICA_ORIGEM PO where PO.EMPRESA = T.EMPRESA and PO.REVENDA = "
                              "T.REVENDA and PO.POLITICA_COMERCIALIZACAO = :POLITICA)"),
               {pEmpresa, pRevenda, pOperacao, pPolitica});
    TClientDataSet& t = *cdsTitulosPolitica;
    // With no match, or more than one, it is not clear which title to split, so the method ends
    // here with nothing written by its own statements.
    if (t.RecordCount() != 1) return;
    // 4. The old title goes to its origin row and leaves the titles.
    const TDateTime emissao = Nulo(t, "DTA_EMISSAO") ? DataAtual : Dta(t, "DTA_EMISSAO");
    const TDateTime contabil = Nulo(t, "DTA_CONTABIL") ? DataAtual : Dta(t, "DTA_CONTABIL");
    const double total = Num(t, "VAL_TITULO");
    // The order serves two purposes: it matches the markers of the delete statements and the first
    // five markers of the insert into FIN_TITULO_ORIGEM.
    const QVariantList chave{pEmpresa, pRevenda, Int(t, "TITULO"), Txt(t, "DUPLICATA"), Int(t, "CLIENTE")};
    // Clears an earlier origin row with the same key, so that the insert below does not meet a
    // duplicate.
    Executa(QStringLiteral("delete from FIN_TITULO_ORIGEM where EMPRESA = :EMPRESA and REVENDA = :REVENDA and TITULO = "
                           ":TITULO and DUPLICATA = :DUPLICATA and CLIENTE = :CLIENTE and TIPO = 'CP'"),
            chave);
    // Source columns, paired by position with destino. USUARIO appears twice on purpose of the
    // pairing: the second one fills USUARIO_PREVISAO. A column added to or removed from one list
    // must change at the same position in the other, since the loop uses one index and the size of
    // this list for both.
    const char* copiados[] = {"TIPO_COBRANCA", "DEPARTAMENTO", "BANCO", "USUARIO", "OPERACAO", "ORIGEM",
                              "DTA_EMISSAO", "DTA_VENCIMENTO", "DTA_CONTABIL", "VAL_TITULO", "HISTORICO",
                              "FATOPERACAO", "USUARIO", "DIG_AGENCIA_FAVORECIDO", "CODIGO_RECEITA_TRIBUTO",
                              "MES_ANO_COMPETENCIA", "VAL_PREVISTO_PAGTO_INSS", "VAL_OUTRAS_ENTIDADES",
                              "ATUALIZACAO_MONETARIA", "PERIODO_APURACAO", "NUMERO_REFERENCIA", "VAL_RECEITA_BRUTA_ACUM",
                              "PERC_RECEITA_BRUTA_ACUM", "ANO_BASE", "RENAVAM", "UF_PLACA", "CODIGO_MUNICIPIO",
                              "PLACA_VEICULO", "OPCAO_PAGAMENTO", "OPCAO_RETIRADA_CRVL", "REVENDA_COMPROMISSO"};
    const char* destino[] = {"TIPO_COBRANCA", "DEPARTAMENTO", "BANCO", "USUARIO", "OPERACAO", "ORIGEM",
                             "DTA_EMISSAO", "DTA_VENCIMENTO", "DTA_CONTABIL", "VAL_TITULO", "HISTORICO",
                             "FATOPERACAO", "USUARIO_PREVISAO", "DIG_AGENCIA_FAVORECIDO", "CODIGO_RECEITA_TRIBUTO",
                             "MES_ANO_COMPETENCIA", "VAL_PREVISTO_PAGTO_INSS", "VAL_OUTRAS_ENTIDADES",
                             "ATUALIZACAO_MONETARIA", "PERIODO_APURACAO", "NUMERO_REFERENCIA", "VAL_RECEITA_BRUTA_ACUM",
                             "PERC_RECEITA_BRUTA_ACUM", "ANO_BASE", "RENAVAM", "UF_PLACA", "CODIGO_MUNICIPIO",
                             "PLACA_VEICULO", "OPCAO_PAGAMENTO", "OPCAO_RETIRADA_CRVL", "REVENDA_COMPROMISSO"};
    QString colunas = QStringLiteral("EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, PAGAR_RECEBER, AUTORIZACAO, "
                                     "STATUS");
    QString marcas = QStringLiteral(":EMPRESA, :REVENDA, :TITULO, :DUPLICATA, :CLIENTE, 'CP', 'P', 'N', 'EM'");
    QVariantList valores = chave;
    // Columns, markers and values grow together, one of each per pass. The first pass adds
    // TIPO_COBRANCA, the marker :C0 and the value of that field.
    for (size_t i = 0; i < std::size(copiados); ++i) {
      colunas += QStringLiteral(", ") + QLatin1String(destino[i]);
      marcas += QStringLiteral(", :C%1").arg(i);
      QVariant v = ValorOuNulo(t, copiados[i]);
      // The origin row keeps at most the first 200 characters of the history; the new instalments
      // further down receive it uncut.
      if (QLatin1String(copiados[i]) == QLatin1String("HISTORICO") && v.isValid()) v = v.toString().left(200);
      // Rounding goes by the prefix "VAL_", so PERC_RECEITA_BRUTA_ACUM passes through unrounded.
      if (QLatin1String(copiados[i]).startsWith(QLatin1String("VAL_")) && v.isValid()) v = Arredonda2(v.toDouble());
      valores << v;
    }
    Executa(QStringLiteral("insert into FIN_TITULO_ORIGEM (%1) values (%2)").arg(colunas, marcas), valores);
    // FIN_TITULO comes last, so the rows under the same key in the other two tables are gone
    // before the title is. The row loaded in t stays readable afterwards, and the inserts below
    // depend on it.
    for (const char* tabela : {"FIN_DEVOLUCAO", "VWB_NOTAS_FA3", "FIN_TITULO"})
      Executa(QStringLiteral("delete from %1 where EMPRESA = :EMPRESA and REVENDA = :REVENDA and TITULO = :TITULO and "
                             "DUPLICATA = :DUPLICATA and CLIENTE = :CLIENTE and TIPO = 'CP'")
                  .arg(QLatin1String(tabela)),
              chave);
    // 5, 6. One instalment per row of the policy's condition; the last takes the rest.
    CarregaDiasCondicaoPolitica(pEmpresa);
    TClientDataSet& dias = *cdsCondicaoDiasPolitica;
    const int parcelas = dias.RecordCount();
    double distribuido = 0;
    int n = 0;
    for (dias.First(); !dias.Eof(); dias.Next()) {
      ++n;
      ++contador;
      // Each share is rounded, and the last row takes what is left instead of its own percentage,
      // so the sum matches the old title. For a total of 100.00 and three rows of 33.33 percent,
      // the values are 33.33, 33.33 and 33.34.
      const double valor = n == parcelas ? Arredonda2(total - distribuido)
                                         : Arredonda2(Num(dias, "PERAMORTIZA") * total / 100);
      distribuido += valor;
      // The instalments keep the old TITULO number and differ by DUPLICATA. Issue and accounting
      // dates come from the old title, but the due date counts from today: a row of 30 days falls
      // due 30 days after DataAtual.
      Executa(QStringLiteral("insert into FIN_TITULO (EMPRESA, REVENDA, FATOPERACAO, TIPO, TIPO_COBRANCA, AUTORIZACAO, "
                             "STATUS, TITULO, DUPLICATA, CLIENTE, OPERACAO, DEPARTAMENTO, USUARIO, DTA_EMISSAO, "
                             "DTA_CONTABIL, DTA_VENCIMENTO, PAGAR_RECEBER, HISTORICO, VAL_TITULO, BANCO, PREVISAO, "
                             "ORIGEM, BASE_PCC, DTA_ULTIMA_ALTERACAO) values (:EMPRESA, :REVENDA, :FATOPERACAO, 'CP', "
                             "'S', 'S', 'EM', :TITULO, :DUPLICATA, :CLIENTE, :OPERACAO, :DEPARTAMENTO, :USUARIO, "
                             ":DTA_EMISSAO, :DTA_CONTABIL, :DTA_VENCIMENTO, 'P', :HISTORICO, :VAL_TITULO, :BANCO, 'N', "
                             ":ORIGEM, :BASE_PCC, :DTA_ULTIMA_ALTERACAO)"),
              {pEmpresa, pRevenda, ValorOuNulo(t, "FATOPERACAO"), Int(t, "TITULO"), CompletaZerosEsquerda(contador, 2),
               Int(t, "CLIENTE"), ValorOuNulo(t, "OPERACAO"), ValorOuNulo(t, "DEPARTAMENTO"), ValorOuNulo(t, "USUARIO"),
               DataSQL(emissao), DataSQL(contabil), DataSQL(DataAtual + Int(dias, "QUANTIDADE_DIAS")),
               ValorOuNulo(t, "HISTORICO"), valor, ValorOuNulo(t, "BANCO"), ValorOuNulo(t, "ORIGEM"),
               ValorOuNulo(t, "BASE_PCC"), DataSQL(DataAtual)});
    }
  } catch (const std::exception& e) {
    Falha(QStringLiteral("Falha ao transferir o título a pagar da operação %1 para a política %2: %3")
              .arg(pOperacao)
              .arg(pPolitica)
              .arg(QString::fromUtf8(e.what())));
  }
}
