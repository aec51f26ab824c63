// The general-functions server's CRM services: the providences of an e-mail or an SMS sent to a
// customer, the list of everything still waiting to go out by SMS, and the sales visit planning
// (visit frequency, fleet size, purchase propensity, and the moving of visits that do not fit a
// salesperson's day to the next working days). Values are bound, on the shared connection.
#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "general/functions/dmFuncoesGeraisServerSQL.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/numeracao/Numeracao.h"
#include "platform/rtl/SysUtils.h"
#include "util/MessageCallback.h"

using FuncoesGeraisSQL::ExecutaComando;
using FuncoesGeraisSQL::PrimeiraLinha;

namespace {

// Records CRM contacts with customers and plans salespeople's visits. E-mail and SMS providences
// are written by InsereProvidenciaCRM, and an SMS one can then appear in the union built by
// TextoEnviaSMS, which lists what has no sending status yet. The small visit lookups answer one
// question from the database, while AjustaVisitas walks the calendar and writes new dates until it
// reaches a day with room left. PesquisaContatosFordFacil turns recent contacts into lead records
// through the shared cdsFordFacil. Where company, dealership or user is not passed in, it comes
// from the Aplicacao session object, or is 0 without one.
int InteiroCRM(const QVariantList& linha, int i = 0) {
  return linha.size() > i && !linha[i].isNull() ? linha[i].toInt() : 0;
}

// Inserts a providence numbered as the contact's highest + 1, drawn through the numbering routine
// in the writing transaction (one of its own outside one). valores follow the providence number.
void InsereProvidenciaCRM(int empresa, int revenda, int contato, const QString& colunas, const QString& marcas,
                          const QVariantList& valores) {
  // Raised inside the try of both callers, so a missing connection reaches the user as their error
  // message and a false result, not as an exception.
  if (!dmConexao || !dmConexao->SQLConnection) throw EDatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
  TSQLConnection* c = dmConexao->SQLConnection;
  // The connection must be open before its Database() is handed on: ExecutaComando checks only
  // that the connection exists and does not open it.
  if (!c->Connected()) c->Open();
  // The number is counted within one company, dealership and contact, so two contacts can both
  // have a providence 1. The insert runs as a callback because the number is known only once the
  // routine has drawn it.
  Numeracao::Grava(c->Database(),
                   {QStringLiteral("CAC_PROVIDENCIA"), QStringLiteral("PROVIDENCIA"),
                    {QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("CONTATO")},
                    {empresa, revenda, contato},
                    QStringLiteral("a providência do contato %1").arg(contato)},
                   [&](int providencia) {
                     // The four key values are bound first and valores after them, so the order of
                     // valores must match the question marks in marcas, and marcas must line up
                     // with colunas. Columns filled with a literal such as 'C' take a place in
                     // marcas but no entry in valores.
                     ExecutaComando(QStringLiteral("insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, "
                                                   "PROVIDENCIA, %1) values (?, ?, ?, ?, %2)")
                                        .arg(colunas, marcas),
                                    QVariantList{empresa, revenda, contato, providencia} + valores);
                   });
}

// The platform's own Exception carries its text as a QString, taken unchanged; what() of other
// exceptions is bytes and is read as UTF-8.
QString TextoFalhaCRM(const std::exception& e) {
  if (const auto* ex = dynamic_cast<const Exception*>(&e)) return ex->Message();
  return QString::fromUtf8(e.what());
}

}  // namespace

// ============================================================================================
// Providences and the pending-SMS list
// ============================================================================================

bool TdmFuncoesGeraisServer::GravaProvidenciaEmail(int iPfEmpresa, int iPfRevenda, int iPfContato, int /*iPfCliente*/,
                                                   int iPfUsuario, int iPfFormaContato,
                                                   const QString& tPfDtaProvidencia, const QString& sPfTexto,
                                                   TDBXCallback* cbPfMensagem) {
  // Converted before the try, so a date text that fails to convert raises to the caller instead of
  // becoming a message and a false result.
  const TDateTime data = StrToDateTime(tPfDtaProvidencia);
  // A user of 0 or below means "not given" and falls back to the session's user. The same value is
  // bound twice below, as the author (USUARIO) and as the person the providence is forwarded to
  // (USUARIO_ENCAMINHADO).
  const int usuario = iPfUsuario > 0 ? iPfUsuario : (Aplicacao ? Aplicacao->Usuario() : 0);
  try {
    InsereProvidenciaCRM(iPfEmpresa, iPfRevenda, iPfContato,
                         QStringLiteral("USUARIO, FORMA_CONTATO, TIPO_PROVIDENCIA, SUB_TIPO_PROVIDENCIA, "
                                        "DTA_PROVIDENCIA, DES_PROVIDENCIA, ATIVO_PASSIVO, USUARIO_ENCAMINHADO, "
                                        "POSSIBILIDADE_FECHAR, AGENDA_TIPO_PROV"),
                         QStringLiteral("?, ?, 'C', 'N', ?, ?, 'A', ?, 0, 'M'"),
                         {usuario, iPfFormaContato, DateTimeToQDateTime(data), sPfTexto, usuario});
  } catch (const std::exception& e) {
    // Database and numbering errors end here: the caller learns of them from the callback message
    // and the false result, not from an exception.
    EnviaMensagemServidor(cbPfMensagem, QStringLiteral("mtError"),
                          QStringLiteral("Erro ao gravar a providência de E-mail\r\nErro ocorrido: \r\n") +
                              TextoFalhaCRM(e));
    return false;
  }
  return true;
}

// Works like GravaProvidenciaEmail, but the user always comes from the session, ATIVO_PASSIVO is
// 'P' instead of 'A', and the phone number is stored in three parts. STATUS_SMS is not among the
// written columns; TextoEnviaSMS picks up a providence while that column is null and country, area
// code and number are all above zero.
bool TdmFuncoesGeraisServer::GravaProvidenciaSMS(int iPfEmpresa, int iPfRevenda, int iPfContato, int /*iPfCliente*/,
                                                 int iPfCodPais, int iPfDDD, int iPfCelular, int iPfFormaContato,
                                                 const QString& tPfDtaProvidencia, const QString& sPfTexto,
                                                 const QString& sPfTipoSMS, TDBXCallback* cbPfMensagem) {
  // As in the e-mail version, this stands outside the try, so a failed date conversion goes to the
  // caller as an exception.
  const TDateTime data = StrToDateTime(tPfDtaProvidencia);
  const int usuario = Aplicacao ? Aplicacao->Usuario() : 0;
  try {
    InsereProvidenciaCRM(iPfEmpresa, iPfRevenda, iPfContato,
                         QStringLiteral("USUARIO, FORMA_CONTATO, TIPO_PROVIDENCIA, SUB_TIPO_PROVIDENCIA, "
                                        "DTA_PROVIDENCIA, DES_PROVIDENCIA, ATIVO_PASSIVO, USUARIO_ENCAMINHADO, "
                                        "PAIS_CELULAR_SMS, DDD_CELULAR_SMS, CELULAR_SMS, TIPO_SMS"),
                         QStringLiteral("?, ?, 'C', 'N', ?, ?, 'P', ?, ?, ?, ?, ?"),
                         {usuario, iPfFormaContato, DateTimeToQDateTime(data), sPfTexto, usuario, iPfCodPais, iPfDDD,
                          iPfCelular, sPfTipoSMS});
  } catch (const std::exception& e) {
    EnviaMensagemServidor(cbPfMensagem, QStringLiteral("mtError"),
                          QStringLiteral("Erro ao gravar o providência de SMS\r\nErro ocorrido: \r\n") +
                              TextoFalhaCRM(e));
    return false;
  }
  return true;
}

// Builds only the SQL text; the caller must supply EMPRESA and REVENDA, which each appear in both
// halves of the union. The halves must keep the same columns in the same order. Contacts give 0 as
// PROVIDENCIA and 'C' as ORIGEM, providences their own number and 'P', so a reader can tell which
// table a row belongs to. The contact half also demands C.ORIGEM = 'A'; the providence half has no
// such condition.
QString TdmFuncoesGeraisServer::TextoEnviaSMS(bool completo) {
  // Contacts, then providences, waiting to go out by SMS; completo adds the customer, builds the
  // destination from text casts and adds the write marker GRAVA.
  const QString cliente = completo ? QStringLiteral("C.CLIENTE, ") : QString();
  // Starts with its own comma because it follows the last column, while cliente ends with one
  // because it sits between two columns; both are empty in the short form, which leaves the list
  // well formed.
  const QString grava = completo ? QStringLiteral(", cast('S' as varchar(1)) GRAVA") : QString();
  // Joins the three phone parts without a separator: country 55, area 11 and number 987654321 give
  // 5511987654321. A null part would make the whole result null, but the where clauses let through
  // only parts above zero. The argument t is the table alias, C or P.
  auto destino = [completo](const QString& t) {
    if (!completo)
      return QStringLiteral("%1.PAIS_CELULAR_SMS || %1.DDD_CELULAR_SMS || %1.CELULAR_SMS").arg(t);
    return QStringLiteral("cast(%1.PAIS_CELULAR_SMS as varchar(100)) || cast(%1.DDD_CELULAR_SMS as varchar(100)) || "
                          "cast(%1.CELULAR_SMS as varchar(100))")
        .arg(t);
  };
  // The four pieces are filled in by a single arg call, which replaces the markers in one pass. %1
  // and %3 are used in both halves, whereas the destination needs %2 for alias C and %4 for alias
  // P.
  return QStringLiteral(
             "select C.EMPRESA, C.REVENDA, C.CONTATO, %1C.DES_CONTATO SMS, C.PAIS_CELULAR_SMS, C.DDD_CELULAR_SMS, "
             "C.CELULAR_SMS, %2 DESTINO_SMS, C.STATUS_SMS, C.TIPO_SMS, F.NOME, C.DTA_CONTATO DATA, 0 PROVIDENCIA, "
             "cast('C' as varchar(1)) ORIGEM, cast('Contato' as varchar(20)) DES_ORIGEM%3 from CAC_CONTATO C join "
             "FAT_CLIENTE F on F.CLIENTE = C.CLIENTE where C.EMPRESA = :EMPRESA and C.REVENDA = :REVENDA and "
             "C.ORIGEM = 'A' and C.STATUS_SMS is null and C.PAIS_CELULAR_SMS > 0 and C.DDD_CELULAR_SMS > 0 and "
             "C.CELULAR_SMS > 0 "
             "union all "
             "select P.EMPRESA, P.REVENDA, P.CONTATO, %1P.DES_PROVIDENCIA SMS, P.PAIS_CELULAR_SMS, P.DDD_CELULAR_SMS, "
             "P.CELULAR_SMS, %4 DESTINO_SMS, P.STATUS_SMS, P.TIPO_SMS, F.NOME, cast(P.DTA_PROVIDENCIA as timestamp) "
             "DATA, P.PROVIDENCIA, cast('P' as varchar(1)) ORIGEM, cast('Providência' as varchar(20)) DES_ORIGEM%3 "
             "from CAC_CONTATO C join CAC_PROVIDENCIA P on P.EMPRESA = C.EMPRESA and P.REVENDA = C.REVENDA and "
             "P.CONTATO = C.CONTATO join FAT_CLIENTE F on F.CLIENTE = C.CLIENTE where P.EMPRESA = :EMPRESA and "
             "P.REVENDA = :REVENDA and P.STATUS_SMS is null and P.PAIS_CELULAR_SMS > 0 and P.DDD_CELULAR_SMS > 0 "
             "and P.CELULAR_SMS > 0")
      .arg(cliente, destino(QStringLiteral("C")), grava, destino(QStringLiteral("P")));
}

void TdmFuncoesGeraisServer::SetSQLsdsEnviaSMS() {
  // The dataset is closed before its command text is replaced. It is left closed, so setting the
  // parameters and opening it remain with the caller.
  sdsEnviaSMS->Close();
  sdsEnviaSMS->SetCommandText(TextoEnviaSMS(true));
}

// ============================================================================================
// Sales visit planning
// ============================================================================================

int TdmFuncoesGeraisServer::ObtemQtdDiasProximaVisita(int /*iLcParamEmpresa*/, int /*iLcParamRevenda*/,
                                                      int iLcParamTamanhoFrota, int iLcParamPropensaoCompra,
                                                      const QString& sPfRegiao) {
  // A fleet size of -1 means it plays no part: the frequency is looked up by purchase propensity
  // alone, and the region is ignored as well.
  if (iLcParamTamanhoFrota == -1)
    return InteiroCRM(PrimeiraLinha(QStringLiteral("select first 1 FREQUENCIA from CAC_FREQUENCIA_VISITA where "
                                                   "PROPENSAO_COMPRA = ?"),
                                    {iLcParamPropensaoCompra}));
  // Turns the vehicle count into a size class whose limits are both inclusive. If ranges touch,
  // the lowest class wins: with class 1 from 0 to 10 and class 2 from 10 to 50, a fleet of 10 is
  // class 1.
  const QVariantList classe = PrimeiraLinha(QStringLiteral("select first 1 TAMANHO_FROTA from OFI_TAMANHO_FROTA where "
                                                           "MINIMO <= ? and MAXIMO >= ? order by TAMANHO_FROTA"),
                                            {iLcParamTamanhoFrota, iLcParamTamanhoFrota});
  // Without a matching class the search goes on with -1, which gives 0 days unless the frequency
  // table holds a row for -1.
  const int tamanho = classe.isEmpty() || classe[0].isNull() ? -1 : classe[0].toInt();
  // A region of blanks counts as none. Once a region is given, only the regional table is asked:
  // if it has no matching row the answer is 0, with no second try in the general table.
  if (!sPfRegiao.trimmed().isEmpty())
    return InteiroCRM(PrimeiraLinha(QStringLiteral("select first 1 FREQUENCIA from CAC_FREQUENCIA_VISITA_REGIAO where "
                                                   "REGIAO = ? and TAMANHO_FROTA = ? and PROPENSAO_COMPRA = ?"),
                                    {sPfRegiao, tamanho, iLcParamPropensaoCompra}));
  return InteiroCRM(PrimeiraLinha(QStringLiteral("select first 1 FREQUENCIA from CAC_FREQUENCIA_VISITA where "
                                                 "TAMANHO_FROTA = ? and PROPENSAO_COMPRA = ?"),
                                  {tamanho, iLcParamPropensaoCompra}));
}

int TdmFuncoesGeraisServer::ObtemTamanhoFrota(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato,
                                              int iLcFrota) {
  // The contact only serves to find its customer; the count then covers vehicles that customer
  // currently owns and whose follow-up record has the fleet type asked for. An unknown contact
  // makes the inner select null, nothing matches, and the count is 0. The fleet type is bound
  // first because its marker comes first in the text.
  return InteiroCRM(PrimeiraLinha(
      QStringLiteral("select count(*) from OFI_FICHA_PROPRIETARIO P join OFI_FICHA_SEGUIMENTO S on S.CHASSI = "
                     "P.CHASSI where P.PROPRIETARIO_ATUAL = 'S' and S.TIPO_FROTA = ? and P.CLIENTE = (select "
                     "C.CLIENTE from CAC_CONTATO C where C.EMPRESA = ? and C.REVENDA = ? and C.CONTATO = ?)"),
      {iLcFrota, iLcParamEmpresa, iLcParamRevenda, iLcParamContato}));
}

int TdmFuncoesGeraisServer::ObtemPropensaoCompra(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato) {
  // An aggregate without group by returns one row even when the contact has no interests; its
  // value is then null, which InteiroCRM turns into 0. AjustaVisitas computes the same maximum but
  // uses -1 for that case.
  return InteiroCRM(PrimeiraLinha(QStringLiteral("select max(POSSIBILIDADE_FECHAR) from CAC_INTERESSE where EMPRESA = ? "
                                                 "and REVENDA = ? and CONTATO = ?"),
                                  {iLcParamEmpresa, iLcParamRevenda, iLcParamContato}));
}

bool TdmFuncoesGeraisServer::ExisteInteresse(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato) {
  // The query selects a constant, so the answer depends only on whether a row exists:
  // PrimeiraLinha returns an empty list when there is none.
  return !PrimeiraLinha(QStringLiteral("select first 1 1 from CAC_INTERESSE where EMPRESA = ? and REVENDA = ? and "
                                       "CONTATO = ?"),
                        {iLcParamEmpresa, iLcParamRevenda, iLcParamContato})
              .isEmpty();
}

bool TdmFuncoesGeraisServer::ExisteProvidencia(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato) {
  // Same test as ExisteInteresse, on providences. A closed providence counts too, since its state
  // is not looked at.
  return !PrimeiraLinha(QStringLiteral("select first 1 1 from CAC_PROVIDENCIA where EMPRESA = ? and REVENDA = ? and "
                                       "CONTATO = ?"),
                        {iLcParamEmpresa, iLcParamRevenda, iLcParamContato})
              .isEmpty();
}

// Looks the day up in the calendar of the session's company and dealership and ignores any time in
// the text. AjustaVisitas uses the answer to halve the day's capacity.
bool TdmFuncoesGeraisServer::DiaMeioExpediente(const QString& dLcParamDataReferencia) {
  const QDate dia = DateTimeToQDate(StrToDateTime(dLcParamDataReferencia));
  const QVariantList l = PrimeiraLinha(QStringLiteral("select TIPO_DA_DATA from GER_CALENDARIO where EMPRESA = ? and "
                                                      "REVENDA = ? and DTA_CALENDARIO = ?"),
                                       {Aplicacao ? Aplicacao->Empresa() : 0, Aplicacao ? Aplicacao->Revenda() : 0, dia});
  // A date missing from the calendar counts as a full working day.
  if (l.isEmpty()) return false;
  const QString tipo = l[0].toString().trimmed();
  return tipo == QLatin1String("1") || tipo == QLatin1String("2");
}

// The day's list is rebuilt after every move; an overbooked day sheds its first (least promising)
// visit to the next working day after the visit's date, a day exactly full moves the check to the
// next working day. Each step either moves a visit to a later day or moves the check to a later
// day, and the calendar search raises when it has no further working day (error 2442), so the
// walk always ends.
bool TdmFuncoesGeraisServer::AjustaVisitas(const QString& dLcParamDataReferencia, int iLcParamUsuarioVisita,
                                           TDBXCallback* cbPfMensagem, bool bLcParamConsiderarSabado,
                                           bool bLcParamConsiderarMeioExpediente, bool /*bLcParamNovoDia*/,
                                           int /*iLcParamTamanhoSalto*/, int /*iLcParamContadorSalto*/) {
  try {
    const QVariantList usuario =
        PrimeiraLinha(QStringLiteral("select QTD_VISITAS_DIA from GER_USUARIO where USUARIO = ?"), {iLcParamUsuarioVisita});
    // Zero is accepted as a daily quantity; an unknown user, a null or a negative value ends the
    // call before any visit is touched.
    if (usuario.isEmpty() || usuario[0].isNull() || usuario[0].toInt() < 0) {
      EnviaMensagemServidor(cbPfMensagem, QStringLiteral("mtError"),
                            QStringLiteral("[Erro 2441] Não foi possível obter a quantidade de visitas diárias do "
                                           "usuário [%1]!")
                                .arg(iLcParamUsuarioVisita));
      return false;
    }
    const int capacidadeDia = usuario[0].toInt();
    const int empresa = Aplicacao ? Aplicacao->Empresa() : 0;
    const int revenda = Aplicacao ? Aplicacao->Revenda() : 0;
    // Only the calendar day is kept; the loop works with whole days and sets its own start and end
    // times.
    QDate dia = DateTimeToQDate(StrToDateTime(dLcParamDataReferencia));
    for (;;) {
      int capacidade = capacidadeDia;
      // The quotient is rounded down: a capacity of 5 becomes 2 on such a day, and 1 becomes 0. It
      // is computed afresh from capacidadeDia in each pass, so one short day does not reduce the
      // next.
      if (DiaMeioExpediente(DateToStr(DateTimeFromQDate(dia)))) capacidade /= 2;
      // Both ends belong to the range in the SQL between, so the day runs from midnight to
      // 23:59:59.
      const QDateTime inicio(dia, QTime(0, 0, 0));
      const QDateTime fim(dia, QTime(23, 59, 59));
      // The fragment refers to alias C, which both halves of the union define. A contact without
      // interests gets -1 and so sorts before one with propensity 0, which makes it the first to
      // be moved.
      const QString propensao = QStringLiteral(
          "cast(coalesce((select max(I.POSSIBILIDADE_FECHAR) from CAC_INTERESSE I where I.EMPRESA = C.EMPRESA and "
          "I.REVENDA = C.REVENDA and I.CONTATO = C.CONTATO), -1) as numeric(15,2))");
      // A contact counts by its own date only while it has no providence at all; after that its
      // open providences stand for it, so one visit is not counted twice. The order by 6, 3, 8
      // means propensity, contact, providence, and fixes which visit is shed first. The code below
      // reads the row by position (3 is the date, 6 the type, 7 the providence), so columns must
      // not be reordered. Each half takes the same five values.
      const QList<QVariantList> visitas = LinhasConexao(
          QStringLiteral(
              "select C.EMPRESA, C.REVENDA, C.CONTATO, C.DTA_CONTATO DATA_VISITA, C.TIPO_FROTA, %1 PROPENSAO, "
              "cast('CONTATO' as varchar(11)) TIPO, 0 PROVIDENCIA from CAC_CONTATO C where C.EMPRESA = ? and "
              "C.REVENDA = ? and C.DTA_CONTATO between ? and ? and C.SITUACAO = 'A' and C.ORIGEM = 'V' and "
              "C.TIPO_FROTA is not null and C.USUARIO_ENCAMINHADO_ORIGINAL = ? and not exists (select 1 from "
              "CAC_PROVIDENCIA X where X.EMPRESA = C.EMPRESA and X.REVENDA = C.REVENDA and X.CONTATO = C.CONTATO) "
              "union all "
              "select C.EMPRESA, C.REVENDA, C.CONTATO, cast(P.DTA_PROVIDENCIA as timestamp), P.TIPO_FROTA, %1, "
              "cast('PROVIDENCIA' as varchar(11)), P.PROVIDENCIA from CAC_PROVIDENCIA P join CAC_CONTATO C on "
              "C.EMPRESA = P.EMPRESA and C.REVENDA = P.REVENDA and C.CONTATO = P.CONTATO where C.EMPRESA = ? and "
              "C.REVENDA = ? and P.DTA_PROVIDENCIA between ? and ? and C.SITUACAO = 'A' and C.ORIGEM = 'V' and "
              "P.TIPO_FROTA is not null and P.USUARIO_ENCAMINHADO = ? and coalesce(P.PROVIDENCIA_ENCERRADA, 'N') = "
              "'N' order by 6, 3, 8")
              .arg(propensao),
          {empresa, revenda, inicio, fim, iLcParamUsuarioVisita, empresa, revenda, inicio, fim,
           iLcParamUsuarioVisita});
      // A day with room left ends the walk. With a capacity of 4, three visits finish here, four
      // send the check to the next working day, and six lose two visits, one per pass, before
      // that. The empty test is needed for a capacity of 0, where 0 < 0 is false and first() would
      // be called on an empty list.
      if (visitas.isEmpty() || visitas.size() < capacidade) return true;
      const QVariantList& primeira = visitas.first();
      const int empVisita = primeira[0].toInt();
      const int revVisita = primeira[1].toInt();
      if (visitas.size() > capacidade) {
        // The new day is counted from the visit's own date, which lies within the day being
        // checked, using the calendar of the visit's company and dealership.
        const QDate nova = DateTimeToQDate(StrToDateTime(
            ProximoDiaUtil(empVisita, revVisita, 1, DateToStr(DateTimeFromQDate(primeira[3].toDate())),
                           bLcParamConsiderarSabado, bLcParamConsiderarMeioExpediente, true)));
        // The type column tells which table holds the date. A providence needs its number as a
        // fourth key part; a contact is identified by the first three.
        if (primeira[6].toString().trimmed() == QLatin1String("PROVIDENCIA"))
          ExecutaComando(QStringLiteral("update CAC_PROVIDENCIA set DTA_PROVIDENCIA = ? where EMPRESA = ? and "
                                        "REVENDA = ? and CONTATO = ? and PROVIDENCIA = ?"),
                         {nova, empVisita, revVisita, primeira[2], primeira[7]});
        else
          ExecutaComando(QStringLiteral("update CAC_CONTATO set DTA_CONTATO = ? where EMPRESA = ? and REVENDA = ? "
                                        "and CONTATO = ?"),
                         {QDateTime(nova, QTime(0, 0)), empVisita, revVisita, primeira[2]});
        // The list is read again instead of being counted down, so the next pass sees the date
        // just written.
        continue;  // the same day again
      }
      // Exactly full: the check goes on with the next working day.
      dia = DateTimeToQDate(StrToDateTime(ProximoDiaUtil(empVisita, revVisita, 1, DateToStr(DateTimeFromQDate(dia)),
                                                         bLcParamConsiderarSabado, bLcParamConsiderarMeioExpediente,
                                                         true)));
    }
  } catch (const std::exception& e) {
    // Catches everything raised above, including a failed date conversion. Moves written before
    // the failure are not undone here.
    EnviaMensagemServidor(cbPfMensagem, QStringLiteral("mtError"),
                          QStringLiteral("[Erro 2442] Erro ao agendar as visitas da sistemática!\n") + TextoFalhaCRM(e));
    return false;
  }
}

// ============================================================================================
// Lead-programme records of the sales contacts
// ============================================================================================

void TdmFuncoesGeraisServer::PesquisaContatosFordFacil() {
  // The dataset does not stay open between calls: it is closed at the end (a pending record dropped).
  const FuncoesGeraisSQL::TFechaAoSair fecha(cdsFordFacil);
  const int empresa = Aplicacao ? Aplicacao->Empresa() : 0;
  const int revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  // One day is taken off the processing date, or off today's date without a session: when
  // processing the 15th, contacts and providences from the 14th onwards are considered.
  const QDate desde = DateTimeToQDate((Aplicacao ? Aplicacao->DataProcessamento() : Date()) - 1);
  // The left joins give one row for each combination of interest, proposal and providence of a
  // contact, and contacts without any of them still appear. The order decides which combination is
  // seen first, and so which one is recorded for a contact and providence. The loop reads the
  // columns by position.
  const QList<QVariantList> linhas = LinhasConexao(
      QStringLiteral(
          "select C.EMPRESA, C.REVENDA, C.CONTATO, I.INTERESSE, P.PROPOSTA, P.VEICULO, P.PEDIDO_FORD, PR.PROVIDENCIA, "
          "P.SITUACAO, C.DES_CONTATO, C.ORIGEM from CAC_CONTATO C join GER_DEPARTAMENTO D on D.EMPRESA = C.EMPRESA "
          "and D.REVENDA = C.REVENDA and D.DEPARTAMENTO = C.DEPARTAMENTO and D.IDENTIFICACAO = 'V' left join "
          "CAC_INTERESSE I on I.EMPRESA = C.EMPRESA and I.REVENDA = C.REVENDA and I.CONTATO = C.CONTATO left join "
          "VEI_PROPOSTA P on P.EMPRESA = C.EMPRESA and P.REVENDA = C.REVENDA and P.CONTATO = C.CONTATO left join "
          "CAC_PROVIDENCIA PR on PR.EMPRESA = C.EMPRESA and PR.REVENDA = C.REVENDA and PR.CONTATO = C.CONTATO where "
          "C.EMPRESA = ? and C.REVENDA = ? and (C.DTA_CONTATO >= ? or exists (select 1 from CAC_PROVIDENCIA X where "
          "X.EMPRESA = C.EMPRESA and X.REVENDA = C.REVENDA and X.CONTATO = C.CONTATO and X.DTA_PROVIDENCIA >= ?)) "
          "order by C.CONTATO, PR.PROVIDENCIA, I.INTERESSE, P.PROPOSTA"),
      {empresa, revenda, QDateTime(desde, QTime(0, 0)), desde});
  for (const QVariantList& l : linhas) {
    // Stays empty when no rule below applies, and such a row is skipped.
    QString codigo;
    // The rules are tried in order and a proposal overrides the rest: with a SITUACAO outside the
    // five tested values the row gets no code, even if the contact has an interest.
    if (!l[4].isNull()) {
      const QString situacao = l[8].toString().trimmed();
      if (situacao == QLatin1String("2") || situacao == QLatin1String("5")) codigo = QStringLiteral("AP");
      else if (situacao == QLatin1String("7") || situacao == QLatin1String("9")) codigo = QStringLiteral("NF");
      else if (situacao == QLatin1String("8")) codigo = QStringLiteral("CA");
    } else if (!l[3].isNull()) {
      // An interest without a proposal is enough for this code, whatever the contact's description
      // or origin.
      codigo = QStringLiteral("FL");
    } else if (l[9].toString().trimmed() == QLatin1String("RECEBIMENTO VEICULO")) {
      codigo = QStringLiteral("RB");
    } else if (l[10].toString().trimmed() != QLatin1String("E")) {
      // Reached only without proposal or interest; contacts of origin 'E' get no code here.
      codigo = QStringLiteral("FL");
    }
    if (codigo.isEmpty()) continue;
    // These two codes need a filled PEDIDO_FORD; blanks count as missing. The other codes are
    // recorded without it.
    if ((codigo == QLatin1String("NF") || codigo == QLatin1String("CA")) && l[6].toString().trimmed().isEmpty())
      continue;
    // A contact without providences is recorded under 0, the same value used for the lookup and
    // for the new record, so a later run can find it again.
    const int providencia = l[7].isNull() ? 0 : l[7].toInt();
    // The record goes through the module's client dataset, which applies each post at once.
    TClientDataSet& cds = *cdsFordFacil;
    // The dataset is closed so that opening it runs the query again with this row's contact and
    // providence.
    cds.Close();
    cds.Params().ParamByName(QStringLiteral("Empresa")).SetAsInteger(empresa);
    cds.Params().ParamByName(QStringLiteral("Revenda")).SetAsInteger(revenda);
    cds.Params().ParamByName(QStringLiteral("Contato")).SetAsInteger(l[2].toInt());
    cds.Params().ParamByName(QStringLiteral("Providencia")).SetAsInteger(providencia);
    cds.Open();
    // Already recorded, in an earlier run or by an earlier row of this loop, so further interests
    // or proposals of the same contact and providence add nothing.
    if (!cds.IsEmpty()) continue;
    cds.Append();
    FuncoesGeraisSQL::PreencheCampos(cds, {{QStringLiteral("EMPRESA"), l[0]},
                                           {QStringLiteral("REVENDA"), l[1]},
                                           {QStringLiteral("CONTATO"), l[2]},
                                           {QStringLiteral("PROVIDENCIA"), providencia},
                                           {QStringLiteral("INTERESSE"), l[3]},
                                           {QStringLiteral("PROPOSTA"), l[4]},
                                           {QStringLiteral("VEICULO"), l[5]},
                                           {QStringLiteral("TIPO_REMESSA"), codigo},
                                           {QStringLiteral("SITUACAO"), 0}});
    // The check that follows must come directly after this post: the next pass closes the dataset
    // and would lose sight of a record still pending.
    cds.Post();
    // A refused apply (shown by the reconcile dialog) leaves the record pending: it is dropped and
    // the search stops; the records applied before it stay.
    if (cds.State() != dsBrowse || cds.ChangeCount() > 0)
      throw EDatabaseError(
          QStringLiteral("O registro do programa de leads do contato %1 não foi gravado.").arg(l[2].toInt()));
  }
}
