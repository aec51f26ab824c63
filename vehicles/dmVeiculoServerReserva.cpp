// Server operations of the vehicle module around reservations and codes: the expiry of
// reservations (vehicles, car-maker orders, pre-reservations) with the rental salespeople's
// messages, the next vehicle code of the dealership, and a proposal's situation.
#include <QDate>
#include <QStringList>
#include <QVariantList>
#include <vector>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/numeracao/Numeracao.h"
#include "platform/rtl/SysUtils.h"
#include "util/QelUtils.h"
#include "vehicles/dmVeiculoServer.h"

namespace {

// Binds the values to the statement's parameters in the order they stand in the text.
void VinculaReservaVeiculo(TSQLDataSet& ds, const QString& sql, const QVariantList& valores) {
  // The datasets are shared by the methods below, so a result set left from an earlier statement
  // is closed before the text is replaced.
  ds.Close();
  ds.SetCommandText(sql);
  // Position alone pairs a value with its parameter, not the parameter's name. A condition
  // appended to the SQL text therefore needs its value appended at the same point, as the callers
  // do with the optional vehicle.
  for (int i = 0; i < ds.Params().Count() && i < valores.size(); ++i) ds.Params()[i].SetValue(valores[i]);
}

// For statements that return no rows. The result is the affected row count, which
// BuscaCodigoVeiculo uses to detect a missing counter row.
int ExecutaReservaVeiculo(TSQLDataSet& ds, const QString& sql, const QVariantList& valores) {
  VinculaReservaVeiculo(ds, sql, valores);
  return ds.ExecSQL();
}

// One expired (or running) rental reservation.
struct TReservaLocacao {
  // All columns are held as text ready for the message. DataReserva keeps the date-time format of
  // DateTimeToStr, while Vencimento is a date only; a null date becomes an empty text.
  QString Usuario, Tipo, Reserva, Veiculo, DataReserva, Vencimento, Observacao;
};

// The reservations of vehicles of a rental proposal or contract of the company, expired (before
// the moment) or running, with their reserving salesperson (a reservation whose salesperson is not
// registered is no one's to be told of); only that vehicle when given (a code that is no vehicle
// number finds none).
std::vector<TReservaLocacao> LeReservasLocacao(TSQLDataSet& ds, int empresa, TDateTime momento,
                                               const QString& veiculo, bool vencidas) {
  // Each coalesce keeps a null number from turning the whole concatenation null under standard
  // SQL. A vehicle reserved by proposal 120 with no contract gives TIPO 'P' and RESERVA '120'; one
  // reserved by contract 75 alone gives 'C' and '75'.
  QString sql = QStringLiteral(
      "select FVE.USUARIO, case when VEI.LOC_PROPOSTA_RESERVA is not null then 'P' else 'C' end TIPO, "
      "coalesce(cast(VEI.LOC_PROPOSTA_RESERVA as varchar(20)), '') || coalesce(cast(VEI.LOC_CONTRATO_RESERVA as "
      "varchar(20)), '') RESERVA, VEI.VEICULO, VEI.DTA_RESERVA, VEI.DTA_FIM_RESERVA, VEI.OBSERVACAO_RESERVA from "
      "VEI_VEICULO VEI join FAT_VENDEDOR FVE on FVE.EMPRESA = VEI.EMPRESA and FVE.REVENDA = VEI.REVENDA_ORIGEM "
      "and FVE.VENDEDOR = VEI.VENDEDOR_RESERVA where VEI.EMPRESA = :Empresa and VEI.RESERVADO = 'S' and "
      "(VEI.LOC_PROPOSTA_RESERVA is not null or VEI.LOC_CONTRATO_RESERVA is not null) and ");
  // A reservation with a null DTA_FIM_RESERVA falls in neither list: the comparison is unknown,
  // and so is its negation. One that ends exactly at the moment still counts as running.
  sql += vencidas ? QStringLiteral("VEI.DTA_FIM_RESERVA < :Momento") : QStringLiteral("not (VEI.DTA_FIM_RESERVA < :Momento)");
  QVariantList valores{empresa, DateTimeToQDateTime(momento)};
  if (!veiculo.isEmpty()) {
    bool numero = false;
    const int v = veiculo.toInt(&numero);
    sql += QStringLiteral(" and VEI.VEICULO = :Veiculo");
    // The vehicle is bound as a number here, so a text that does not convert is replaced by -1
    // instead of dropping the condition, which would widen the result to the whole company.
    valores << (numero ? v : -1);
  }
  // Column 1 is USUARIO. CancelaReservasVencidas depends on this order, because it builds one
  // message from each run of neighbouring rows with the same user. Within a user, contracts ('C')
  // come before proposals ('P').
  sql += QStringLiteral(" order by 1, 2, 3");
  VinculaReservaVeiculo(ds, sql, valores);
  ds.Open();
  std::vector<TReservaLocacao> lista;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    TReservaLocacao r;
    r.Usuario = ds.FieldByName(QStringLiteral("USUARIO"))->AsString();
    r.Tipo = ds.FieldByName(QStringLiteral("TIPO"))->AsString();
    r.Reserva = ds.FieldByName(QStringLiteral("RESERVA"))->AsString();
    r.Veiculo = ds.FieldByName(QStringLiteral("VEICULO"))->AsString();
    TField* dtaReserva = ds.FieldByName(QStringLiteral("DTA_RESERVA"));
    r.DataReserva = dtaReserva->IsNull() ? QString() : DateTimeToStr(dtaReserva->AsDateTime());
    TField* fim = ds.FieldByName(QStringLiteral("DTA_FIM_RESERVA"));
    r.Vencimento = fim->IsNull() ? QString() : FormatDateTime(QStringLiteral("dd/mm/yyyy"), fim->AsDateTime());
    r.Observacao = ds.FieldByName(QStringLiteral("OBSERVACAO_RESERVA"))->AsString();
    lista.push_back(r);
  }
  // The caller gets a copy in memory, so the dataset is free for the next query and the list
  // outlives the updates that clear these same columns.
  ds.Close();
  return lista;
}

// Padded with blanks to the width; a longer text is kept whole.
QString ColunaReservaVeiculo(const QString& texto, int largura) {
  const QString t = texto.trimmed();
  // Blanks around the text are dropped before measuring, so the width counts only the visible
  // text. For width 18, "120" gets 15 blanks.
  return t.size() >= largura ? t : CompletaEspacosDireita(t, largura);
}

// The columns follow the order of kCabecalhoReservas, separated by tabs. Lines of expired
// reservations end in an extra tab (tabFinal true), lines of running ones do not.
QString LinhaReservaLocacao(const TReservaLocacao& r, bool tabFinal) {
  return (r.Tipo == QLatin1String("P") ? QStringLiteral("Proposta") : QStringLiteral("Contrato")) + u'\t' +
         ColunaReservaVeiculo(r.Reserva, 18) + u'\t' + ColunaReservaVeiculo(r.Veiculo, 30) + u'\t' + r.DataReserva +
         u'\t' + r.Vencimento + u'\t' + r.Observacao + (tabFinal ? QStringLiteral("\t\n") : QStringLiteral("\n"));
}

const QString kCabecalhoReservas =
    QStringLiteral("TIPO\t\tCONTRATO\tVEÍCULO\t\tRESERVA\tVENCIMENTO\tOBSERVAÇÃO");

}  // namespace

// ============================================================================================
// Reservation expiry
// ============================================================================================

void TdmVeiculoServer::CancelaReservasVencidas(int PEmpresa, const QString& PData, const QString& PVeiculo) {
  // A text that is no date-time stops here, before any change.
  const TDateTime momento = StrToDateTime(PData);
  // The same moment serves the list and the three updates, so they all judge expiry against one
  // limit even if the clock moves on meanwhile.
  const QDateTime momentoQ = DateTimeToQDateTime(momento);
  TSQLDataSet& ds = *sdsAuxiliar;

  // This must be read before the updates: they set RESERVADO to 'N' and clear the proposal,
  // contract and salesperson columns by which the query finds these rows. Read afterwards, the
  // cancelled reservations could no longer be reported.
  const std::vector<TReservaLocacao> vencidas = LeReservasLocacao(*sdsConsulta, PEmpresa, momento, PVeiculo, true);

  VinculaReservaVeiculo(*sdsConsulta, QStringLiteral("select CANCELA_RESERVA_BANCO from GER_EMPRESA where EMPRESA = :Empresa"),
                        {PEmpresa});
  sdsConsulta->Open();
  const QString banco = sdsConsulta->IsEmpty() ? QString() : sdsConsulta->Fields()[0]->AsString();
  sdsConsulta->Close();

  // The updates are skipped only when the company has the flag 'S', no rental reservation has
  // expired and no vehicle was given. A company without a row in GER_EMPRESA does not count as
  // 'S', so its updates run.
  if (banco != QLatin1String("S") || !vencidas.empty() || !PVeiculo.isEmpty()) {
    bool numero = false;
    const int veiculo = PVeiculo.toInt(&numero);
    // a. Vehicles not sold and without an approved proposal.
    QString sql = QStringLiteral(
        "update VEI_VEICULO VEI set CLIENTE_RESERVA = null, EMPRESA_VENDEDOR_RESERVA = null, REVENDA_VENDEDOR_RESERVA "
        "= null, VENDEDOR_RESERVA = null, DTA_RESERVA = null, DTA_FIM_RESERVA = null, OBSERVACAO_RESERVA = null, "
        "TIPO_RESERVA = null, LOC_PROPOSTA_RESERVA = null, LOC_CONTRATO_RESERVA = null, RESERVADO = 'N' where "
        "VEI.EMPRESA = :Empresa and VEI.RESERVADO = 'S' and VEI.DTA_FIM_RESERVA < :Momento and (VEI.SITUACAO is null "
        "or VEI.SITUACAO not in (select VSI.SITUACAO from VEI_SITUACAO VSI where VSI.EMPRESA = VEI.EMPRESA and "
        "VSI.LOCALIZACAO = 'V')) and not exists (select 1 from VEI_PROPOSTA VPR where VPR.EMPRESA = VEI.EMPRESA and "
        "VPR.VEICULO = VEI.VEICULO and VPR.SITUACAO in ('2', '5'))");
    // The values stand in the order of :Empresa and :Momento; the vehicle, when given, comes last
    // in both the text and the list.
    QVariantList valores{PEmpresa, momentoQ};
    if (!PVeiculo.isEmpty()) {
      sql += QStringLiteral(" and VEI.VEICULO = :Veiculo");
      // As in LeReservasLocacao, a code that is not a number becomes -1, so the update stays
      // limited to one vehicle code rather than reaching all expired reservations of the company.
      valores << (numero ? veiculo : -1);
    }
    ExecutaReservaVeiculo(ds, sql, valores);
    // b. Car-maker orders without an approved proposal.
    sql = QStringLiteral(
        "update VEI_PEDIDO VPE set CLIENTE_RESERVA = null, REVENDA_RESERVA = null, VENDEDOR_RESERVA = null, "
        "DTA_FIM_RESERVA = null, OBSERVACAO = null where VPE.EMPRESA = :Empresa and VPE.DTA_FIM_RESERVA < :Momento "
        "and not exists (select 1 from VEI_PROPOSTA VPR where VPR.EMPRESA = VPE.EMPRESA and VPR.PEDIDO = VPE.PEDIDO "
        "and VPR.SITUACAO in ('2', '5'))");
    valores = {PEmpresa, momentoQ};
    if (!PVeiculo.isEmpty()) {
      sql += QStringLiteral(" and VPE.VEICULO = :Veiculo");
      // Unlike the vehicle update above, this one binds the code as the text received, without
      // converting it to a number.
      valores << PVeiculo;
    }
    ExecutaReservaVeiculo(ds, sql, valores);
    // c. Pre-reservations.
    sql = QStringLiteral(
        "update VEI_PRE_RESERVA set SITUACAO = 'C', VENDEDOR_PRE_RESERVA = null, DTA_FIM_RESERVA = null, OBSERVACAO = "
        "null where EMPRESA = :Empresa and DTA_FIM_RESERVA < :Momento");
    valores = {PEmpresa, momentoQ};
    if (!PVeiculo.isEmpty()) {
      sql += QStringLiteral(" and COD_VEICULO = :Veiculo");
      valores << PVeiculo;
    }
    ExecutaReservaVeiculo(ds, sql, valores);
  }

  // Messages concern rental reservations only. Expired orders and pre-reservations are cancelled
  // above without a notice.
  if (vencidas.empty()) return;
  const int origem = Aplicacao ? Aplicacao->Usuario() : 0;
  // The time is taken once for the whole call; the millisecond offsets below are added to this
  // single base, which keeps the moments for one addressee distinct.
  const QDateTime agora = DateTimeToQDateTime(Aplicacao ? Aplicacao->DataHora(false, true) : Now());
  // Messages of one call to one user get moments a millisecond apart (the table's key is the
  // moment, the sender and the addressee).
  QHash<int, int> enviadas;
  size_t i = 0;
  while (i < vencidas.size()) {
    const QString usuario = vencidas[i].Usuario;
    QString texto = QStringLiteral(
                        "Vencimento de reservas de veículos de locações\n\nAs reservas de veículos a seguir foram "
                        "canceladas devido ao seu vencimento:\n\n") +
                    kCabecalhoReservas + u'\n';
    // A reservation whose salesperson has no user goes in a message of its own.
    do {
      texto += LinhaReservaLocacao(vencidas[i], true);
      // The do loop takes at least one row, then goes on while the user stays the same. Rows for
      // users 7, 7 and 9 give two messages, the first with two lines; two rows with an empty user
      // give two messages of one line each.
      ++i;
    } while (i < vencidas.size() && !usuario.isEmpty() && vencidas[i].Usuario == usuario);
    // This list is read after the updates and without a vehicle filter, so it covers the running
    // rental reservations of the company even when the call was for a single vehicle.
    const std::vector<TReservaLocacao> correntes = LeReservasLocacao(*sdsConsulta, PEmpresa, momento, QString(), false);
    if (!correntes.empty()) {
      texto += u'\n' + QString(136, u'-') + u'\n' + QStringLiteral("Lista de reservas a vencer:\n\n") +
               kCabecalhoReservas + u'\n';
      for (const TReservaLocacao& r : correntes) texto += LinhaReservaLocacao(r, false);
    }
    bool ok = false;
    int destino = usuario.toInt(&ok);
    // A user that is empty or not a number is addressed as 0.
    if (!ok) destino = 0;
    // Three messages to addressee 0 get offsets of 0, 1 and 2 milliseconds, while the first one to
    // another user starts again at 0.
    const int desvio = enviadas.value(destino, 0);
    enviadas[destino] = desvio + 1;
    TSQLConnection* con = ds.SQLConnection();
    if (!con) throw EDatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
    // GravaMensagem works directly on the connection's database handle, so the connection has to
    // be open before the handle is taken.
    if (!con->Connected()) con->Open();
    Numeracao::GravaMensagem(con->Database(), {agora.addMSecs(desvio), origem, destino,
                                               QStringLiteral("Vencimento de reservas de veículos"), texto});
  }
}

// ============================================================================================
// Vehicle codes and proposal situation
// ============================================================================================

QString TdmVeiculoServer::BuscaCodigoVeiculo(const QString& PNovoUsado) {
  TSQLConnection* con = dmConexao ? dmConexao->SQLConnection : nullptr;
  if (!con) throw Exception(QStringLiteral("Sem conexão com o banco de dados."));
  // A transaction already opened by the caller is joined, not ended here: the caller then decides
  // on commit or rollback, and the counter row stays locked until it does.
  const bool propria = !con->InTransaction();
  if (propria) con->StartTransaction();
  // Any value other than "N" selects the used-vehicle prefix and counter. The argument only
  // chooses between fixed column names, which are placed in the SQL text because a column name
  // cannot be a bound parameter.
  const bool novo = PNovoUsado == QLatin1String("N");
  const QString prefixo = novo ? QStringLiteral("PREFIXO_NOVO") : QStringLiteral("PREFIXO_USADO");
  const QString numero = novo ? QStringLiteral("NUMERO_NOVO") : QStringLiteral("NUMERO_USADO");
  const int empresa = Aplicacao ? Aplicacao->Empresa() : 0;
  const int revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  try {
    // The update locks the counter row until the transaction ends: concurrent callers wait.
    const int linhas = ExecutaReservaVeiculo(
        *sdsAuxiliar,
        QStringLiteral("update VEI_PARAMETRO set %1 = coalesce(%1, 1) + 1 where EMPRESA = :Empresa and REVENDA = "
                       ":Revenda")
            .arg(numero),
        {empresa, revenda});
    // Without a parameter row there is no counter to advance, and the select below would have no
    // row to read the code from.
    if (linhas == 0)
      throw Exception(QStringLiteral("Parâmetros de veículos não cadastrados para a empresa %1, revenda %2.")
                          .arg(empresa)
                          .arg(revenda));
    VinculaReservaVeiculo(
        *sdsConsulta,
        QStringLiteral("select %1, %2 from VEI_PARAMETRO where EMPRESA = :Empresa and REVENDA = :Revenda").arg(prefixo, numero),
        {empresa, revenda});
    sdsConsulta->Open();
    // The counter holds the next free number, so the code uses the value from before the update.
    // With prefix "U" and counter 42, the update stores 43 and the code is "U00042". A null
    // counter becomes 2 and gives 00001. Five digits is a minimum width; longer numbers are not
    // cut.
    const QString codigo = sdsConsulta->Fields()[0]->AsString().trimmed() +
                           QStringLiteral("%1").arg(sdsConsulta->Fields()[1]->AsInteger() - 1, 5, 10, QLatin1Char('0'));
    sdsConsulta->Close();
    if (propria) con->Commit();
    return codigo;
  } catch (...) {
    sdsConsulta->Close();
    // Only a transaction started here is undone, which also takes back the counter step so the
    // number is not used up.
    if (propria && con->InTransaction()) con->Rollback();
    throw;
  }
}

// Returns the situation code and puts its description in PDescricao. A proposal that is not found
// reports "0", and a pending FAT_FRENTE_CAIXA record for the proposal's contact gives "F" in place
// of the stored situation.
QString TdmVeiculoServer::BuscaSituacaoProposta(int PEmpresa, int PRevenda, int PProposta, QString& PDescricao) {
  VinculaReservaVeiculo(
      *sdsConsulta,
      QStringLiteral("select VPR.SITUACAO, (select count(*) from FAT_FRENTE_CAIXA FFC where FFC.EMPRESA = VPR.EMPRESA "
                     "and FFC.REVENDA = VPR.REVENDA and FFC.CONTATO = VPR.CONTATO and FFC.SITUACAO = 'P') FRENTE_CAIXA "
                     "from VEI_PROPOSTA VPR where VPR.EMPRESA = :Empresa and VPR.REVENDA = :Revenda and VPR.PROPOSTA = "
                     ":Proposta"),
      {PEmpresa, PRevenda, PProposta});
  sdsConsulta->Open();
  QString situacao;
  if (sdsConsulta->IsEmpty())
    situacao = QStringLiteral("0");
  else if (sdsConsulta->FieldByName(QStringLiteral("FRENTE_CAIXA"))->AsInteger() > 0)
    situacao = QStringLiteral("F");
  else
    situacao = sdsConsulta->FieldByName(QStringLiteral("SITUACAO"))->AsString();
  sdsConsulta->Close();
  static const struct {
    QChar Codigo;
    const char* Descricao;
  } kSituacoes[] = {{u'*', "Aberta"},        {u'0', "Aberta"},     {u'1', "Pendente"},
                    {u'2', "Aprovada(Ger)"}, {u'5', "Aprovada(Fin)"}, {u'7', "NF Emitida"},
                    {u'8', "Cancelada"},     {u'9', "Encerrada"},  {u'F', "Frente Caixa"},
                    {u'I', "Interna"}};
  // Only the first character is compared, and an empty situation is kept away from at(0), which
  // needs at least one character. When no entry matches, PDescricao keeps the value the caller
  // passed in.
  if (!situacao.isEmpty())
    for (const auto& s : kSituacoes)
      if (situacao.at(0) == s.Codigo) PDescricao = QString::fromUtf8(s.Descricao);
  return situacao;
}

// The public codes of the chassis's factory options joined by " / ", at most 144 characters (a
// longer text is cut to 141 and ends in "..."); empty without chassis, model or company. The
// company names no rows: the chassis record's own company joins the option register.
QString TdmVeiculoServer::BuscaOpcVeiculo(int PEmpresa, const QString& PModelo, const QString& PChassi) {
  if (PChassi.isEmpty() || PModelo.isEmpty() || PEmpresa == 0) return QString();
  VinculaReservaVeiculo(
      *sdsConsulta,
      QStringLiteral("select VOM.OPCIONAL_PUB from OFI_FICHA_OPCIONAL OFO inner join OFI_FICHA_SEGUIMENTO OFS on "
                     "OFS.EMPRESA = OFO.EMPRESA and OFS.CHASSI = OFO.CHASSI inner join VEI_OPCIONAL_MODELO VOM on "
                     "VOM.EMPRESA = OFO.EMPRESA and VOM.MODELO = OFS.MODELO and VOM.OPCIONAL = OFO.OPCIONAL where "
                     "OFO.CHASSI = :Chassi and OFS.MODELO = :Modelo"),
      {PChassi, PModelo});
  QStringList codigos;
  try {
    sdsConsulta->Open();
    // The query sets no order and does not remove duplicates, so the codes are joined just as the
    // database delivers them.
    for (sdsConsulta->First(); !sdsConsulta->Eof(); sdsConsulta->Next())
      codigos << sdsConsulta->Fields()[0]->AsString();
  } catch (...) {
    // The dataset is shared with the other methods, so it is closed before the error goes on to
    // the caller.
    sdsConsulta->Close();
    throw;
  }
  sdsConsulta->Close();
  QString texto = codigos.join(QStringLiteral(" / "));
  // A text of 144 characters stays whole; one of 145 becomes 141 plus three dots, again 144. The
  // cut counts characters and may fall inside a code.
  if (texto.size() > 144) texto = texto.left(141) + QStringLiteral("...");
  return texto;
}
