// The general-functions server's workshop and calendar lookups: the date a number of working or
// calendar days ahead, the km reading check of a new service order and the family kind of a vehicle.
#include <QDate>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "general/functions/dmFuncoesGeraisServerSQL.h"
#include "platform/data/Field.h"
#include "platform/data/SQLDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "util/MessageCallback.h"

namespace {

// Tipo holds the trimmed type of the day: "N" is a full working day, "1" and "2" are half days. In
// the working-day count, a day of another type counts just when it is a Saturday and the caller
// accepts Saturdays.
struct TDiaCalendarioOficina {
  QDate Data;
  QString Tipo;
};

// The calendar days of the dealership after the day, in date order.
QList<TDiaCalendarioOficina> DiasCalendarioApos(int empresa, int revenda, const QDate& dia) {
  TSQLDataSet ds;
  ds.SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
  ds.SetCommandText(QStringLiteral("select DTA_CALENDARIO, TIPO_DA_DATA from GER_CALENDARIO where EMPRESA = :Empresa "
                                   "and REVENDA = :Revenda and DTA_CALENDARIO > :Dia order by DTA_CALENDARIO"));
  // Values are bound by position, in the order the names appear in the statement. The date
  // comparison is strict, so the reference day itself is not in the list.
  ds.Params()[0].SetValue(empresa);
  ds.Params()[1].SetValue(revenda);
  ds.Params()[2].SetValue(dia);
  ds.Open();
  QList<TDiaCalendarioOficina> dias;
  for (; !ds.Eof(); ds.Next())
    dias << TDiaCalendarioOficina{DateTimeToQDate(ds.Fields()[0]->AsDateTime()), ds.Fields()[1]->AsString().trimmed()};
  ds.Close();
  return dias;
}

bool MeioExpedienteOficina(const QString& tipo) { return tipo == QLatin1String("1") || tipo == QLatin1String("2"); }
bool SabadoOficina(const QDate& d) { return d.dayOfWeek() == Qt::Saturday; }

// Being noreturn, it lets ProximoDiaUtil go on after the call without a return: dias.first() is
// reached with a filled list, and the working-day branch cannot fall into the calendar-day search.
[[noreturn]] void SemDiaNoCalendario(int empresa, int revenda, const QDate& dia) {
  throw Exception(QStringLiteral("O calendário da revenda %1.%2 não possui dia útil suficiente após %3.")
                      .arg(empresa)
                      .arg(revenda)
                      .arg(DateToStr(DateTimeFromQDate(dia))));
}

}  // namespace

// With bLcDiasCorridos off, qualifying days are counted one by one; with it on, the search jumps
// ahead by calendar days and then looks for a day that qualifies. Both modes throw when the
// calendar runs out, so the caller gets a date or an exception.
QString TdmFuncoesGeraisServer::ProximoDiaUtil(int iLcEmpresa, int iLcRevenda, int iLcQtdDias,
                                               const QString& pParamDataReferencia, bool bLcParamConsiderarSabado,
                                               bool bLcParamConsiderarMeioExpediente, bool bLcDiasCorridos) {
  const QDate referencia = DateTimeToQDate(StrToDateTime(pParamDataReferencia));
  if (!bLcDiasCorridos) {
    const QList<TDiaCalendarioOficina> dias = DiasCalendarioApos(iLcEmpresa, iLcRevenda, referencia);
    // A count below 1 takes the next calendar row after the reference whatever its type, so
    // neither flag matters here.
    if (iLcQtdDias < 1) {
      if (dias.isEmpty()) SemDiaNoCalendario(iLcEmpresa, iLcRevenda, referencia);
      return DateToStr(DateTimeFromQDate(dias.first().Data));
    }
    // For 2 days from a Friday, with Saturday typed "1" and Monday and Tuesday typed "N": both
    // flags off gives Tuesday, while either flag on makes Saturday the first day and gives Monday.
    int contados = 0;
    for (const TDiaCalendarioOficina& d : dias) {
      const bool conta = d.Tipo == QLatin1String("N") ||
                         (MeioExpedienteOficina(d.Tipo) && bLcParamConsiderarMeioExpediente) ||
                         (SabadoOficina(d.Data) && bLcParamConsiderarSabado);
      if (conta && ++contados == iLcQtdDias) return DateToStr(DateTimeFromQDate(d.Data));
    }
    SemDiaNoCalendario(iLcEmpresa, iLcRevenda, referencia);
  }
  // Calendar days: the first working or half day after the reference plus n - 1 days (before the
  // reference when n is below 1); a day that does not count starts the search again from it. A
  // search started again never begins before the day that started it, so each such round moves
  // strictly forward and the walk ends with the calendar.
  QDate base = referencia;
  for (bool primeira = true;; primeira = false) {
    // One day less than asked, because the query returns days after inicio. With 3 days from the
    // 10th, inicio is the 12th and the first candidate the 13th; if the 13th is refused, the next
    // round starts from the 15th and looks at the 16th first.
    QDate inicio = base.addDays(iLcQtdDias - 1);
    // With a count of 0, inicio would fall one day before base and the refused day would be found
    // again without end. The first round is exempt, so a count of 0 can return the reference day
    // itself.
    if (!primeira && inicio < base) inicio = base;
    QDate achado;
    for (const TDiaCalendarioOficina& d : DiasCalendarioApos(iLcEmpresa, iLcRevenda, inicio))
      if (d.Tipo == QLatin1String("N") || MeioExpedienteOficina(d.Tipo)) {
        achado = d.Data;
        // A Saturday half day is judged by the Saturday flag alone; the half-day flag decides for
        // the other weekdays.
        if ((!bLcParamConsiderarMeioExpediente && MeioExpedienteOficina(d.Tipo) && !SabadoOficina(d.Data)) ||
            (!bLcParamConsiderarSabado && SabadoOficina(d.Data)))
          break;  // search again from this day
        return DateToStr(DateTimeFromQDate(achado));
      }
    // achado stays invalid when no row after inicio is a working or half day; otherwise it holds
    // the refused day, from which the next round counts.
    if (!achado.isValid()) SemDiaNoCalendario(iLcEmpresa, iLcRevenda, referencia);
    base = achado;
  }
}

// Finds the latest emission first, then reads the order values at that emission and compares
// pNroVirada and pKM with them. A higher pNroVirada allows a lower km; -1 is treated as equal to
// the previous number.
bool TdmFuncoesGeraisServer::KmValida(TSQLConnection* Conexao, const QString& pChassi, int pKM,
                                      TDBXCallback* cbPfMensagem, int pNroVirada, const QString& pDataEmissao) {
  if (pChassi.trimmed().isEmpty()) return false;
  TSQLConnection* con = Conexao ? Conexao : (dmConexao ? dmConexao->SQLConnection : nullptr);
  // The latest emission among each attendance's latest order, of the orders not cancelled (7).
  const QVariantList ultima = FuncoesGeraisSQL::PrimeiraLinha(
      con,
      QStringLiteral("select max(O.DTA_EMISSAO) from OFI_ORDEM_SERVICO O join OFI_ATENDIMENTO A on A.EMPRESA = "
                     "O.EMPRESA and A.REVENDA = O.REVENDA and A.CONTATO = O.CONTATO where A.CHASSI = ? and "
                     "coalesce(O.SITUACAO_OS, 0) <> 7 and O.DTA_EMISSAO = (select max(X.DTA_EMISSAO) from "
                     "OFI_ORDEM_SERVICO X where X.EMPRESA = O.EMPRESA and X.REVENDA = O.REVENDA and X.CONTATO = "
                     "O.CONTATO)"),
      {pChassi});
  // max gives a row even when no order matches, so a null value, not just an empty list, means
  // there is no earlier order.
  const QVariant emissao = ultima.isEmpty() ? QVariant() : ultima[0];
  // These zeros stand when there is no earlier order. With pNroVirada 0, a first reading of 0 km
  // then passes the normal rule but not the strict one.
  int revenda = 0, os = 0, virada = 0, km = 0;
  if (emissao.isValid() && !emissao.isNull()) {
    // Several orders can share the emission; the maxima reduce them to one row, so with 10000 and
    // 10050 km the new reading is compared with 10050.
    const QVariantList anterior = FuncoesGeraisSQL::PrimeiraLinha(
        con,
        QStringLiteral("select max(O.REVENDA), max(O.NRO_OS), max(coalesce(O.NRO_VIRADA, 0)), "
                       "max(coalesce(O.KILOMETRAGEM, 0)) from OFI_ORDEM_SERVICO O join OFI_ATENDIMENTO A on "
                       "A.EMPRESA = O.EMPRESA and A.REVENDA = O.REVENDA and A.CONTATO = O.CONTATO where A.CHASSI = ? "
                       "and coalesce(O.SITUACAO_OS, 0) <> 7 and O.DTA_EMISSAO = ?"),
        {pChassi, emissao});
    if (!anterior.isEmpty() && !anterior[1].isNull()) {
      revenda = anterior[0].toInt();
      os = anterior[1].toInt();
      virada = anterior[2].toInt();
      km = anterior[3].toInt();
    }
  }
  bool estrita = Aplicacao && Aplicacao->Marca() == QLatin1String("MBB");
  if (estrita && !pDataEmissao.trimmed().isEmpty() && emissao.isValid() && !emissao.isNull()) {
    TDateTime nova = 0;
    // A new order on the same day as the latest one may repeat its km, so the strict rule is
    // dropped. A date that cannot be parsed leaves it in force.
    if (TryStrToDateTime(pDataEmissao, nova) && DateTimeToQDate(nova) == emissao.toDateTime().date()) estrita = false;
  }
  // With a previous number of 0 and 99000 km, a reading of 500 passes with pNroVirada 1 and fails
  // with 0 or -1. A reading of 99000 with 0 passes the normal rule and fails the strict one.
  bool aceita;
  if (estrita)
    aceita = pNroVirada > virada || ((pNroVirada == virada || pNroVirada == -1) && pKM > km);
  else
    aceita = (pKM >= km && (pNroVirada >= virada || pNroVirada == -1)) || (pKM < km && pNroVirada > virada);
  // The message carries the previous order's values, not the refused reading; the two brackets
  // after KM hold virada and then km.
  if (!aceita)
    EnviaMensagemServidor(
        cbPfMensagem, QStringLiteral("mtWarning"),
        (estrita ? QStringLiteral("Quilometragem do veículo inferior/igual a quilometragem anterior. Revenda [%1] "
                                  "O.S. [%2] KM [%3][%4]")
                 : QStringLiteral("Quilometragem do veículo inferior a quilometragem da O.S. anterior. Revenda [%1] "
                                  "O.S. [%2] KM [%3][%4]"))
            .arg(revenda)
            .arg(os)
            .arg(virada)
            .arg(km));
  return aceita;
}

// Goes from the chassis to its model and from the model to its family, matching the company in
// both joins. A break in that chain gives an empty string, the same as a null family kind.
QString TdmFuncoesGeraisServer::BuscaTipoFamilia(const QString& sPfChassi) {
  const QVariantList l = FuncoesGeraisSQL::PrimeiraLinha(
      QStringLiteral("select first 1 F.TIPO_FAMILIA from OFI_FICHA_SEGUIMENTO S join VEI_MODELO M on M.EMPRESA = "
                     "S.EMPRESA and M.MODELO = S.MODELO join VEI_FAMILIA F on F.EMPRESA = M.EMPRESA and F.FAMILIA = "
                     "M.FAMILIA where S.CHASSI = ?"),
      {sPfChassi});
  return l.isEmpty() || l[0].isNull() ? QString() : l[0].toString().trimmed();
}
