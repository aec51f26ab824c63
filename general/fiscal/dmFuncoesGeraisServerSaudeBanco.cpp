// TdmFuncoesGeraisServer: the start-up look at the database's health: space of tablespaces and
// data files, the whole database against the dealership's maximum, and the update service.
#include <QLoggingCategory>
#include <cmath>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "general/functions/dmFuncoesGeraisServerSQL.h"
#include "platform/data/Field.h"
#include "platform/data/SQLDataSet.h"
#include "platform/rtl/DBXCallback.h"

// Reads a free-space limit in percent and a maximum size from GER_REVENDA, then walks one row per
// tablespace or data file and compares each with that limit. The rows' occupied space is added up
// on the way and finally held against the maximum. Both queries deliver the same column aliases,
// so one loop serves each kind of database. The update service check runs afterwards and does not
// depend on the space checks being switched on. Findings leave as text through the callback; no
// result is returned.
Q_LOGGING_CATEGORY(lcSaudeBanco, "quarn.general.saudebanco")

namespace {

// One text for two places: it is stored in GER_LOG_ERRO and sent to the callback.
const QString kW4SaudeBanco = QStringLiteral(
    "O serviço [Quarn - Serviço atualizador da base de dados] deve ser instalado e precisa estar em execução no "
    "Windows da máquina servidora de aplicação!");

// The message kind travels in front of the text in one string, parted by "#$#". Without a callback
// the warning is dropped.
void AvisoSaudeBanco(TDBXCallback* cb, const QString& texto) {
  if (cb) cb->Execute(TJSONValue(QStringLiteral("mtWarning#$#") + texto));
}

// Whole numbers as the checks read them: a half goes to the even neighbour.
double InteiroSaudeBanco(double v) { return std::nearbyint(v); }

// For message text: the decimal separator is a point whatever the locale, so 7.5 reads "7.50".
QString PercentualSaudeBanco(double v) { return QString::number(v, 'f', 2); }

// The aliases are the contract with the loop in VerificaTablespaces, which reads the columns by
// name. Sizes are in megabytes in both queries.
QString ConsultaEspacoPadrao(const QString& banco) {
  const QString b = banco.trimmed().toUpper();
  // With 1000 MB allocated and 80 MB free, a row shows 920 occupied and 8 percent free. The
  // largest tablespaces come first, and so do their warnings.
  if (b == QLatin1String("ORACLE"))
    return QStringLiteral(
        "select A.TABLESPACE_NAME, A.AUTOEXTENSIBLE, A.TAMANHO_MAXIMO, A.TAMANHO_REAL, nvl(A.TAMANHO_REAL - "
        "B.LIVRE, 0) as ESPACO_OCUPADO, nvl(round(100 * B.LIVRE / A.TAMANHO_REAL, 2), 0) as PERCENTUAL_LIVRE from "
        "(select F.TABLESPACE_NAME, F.AUTOEXTENSIBLE, round(sum(F.MAXBYTES) / 1024 / 1024) as TAMANHO_MAXIMO, "
        "round(sum(F.BYTES) / 1024 / 1024) as TAMANHO_REAL from SYS.DBA_DATA_FILES F inner join SYS.DBA_TABLESPACES T "
        "on T.TABLESPACE_NAME = F.TABLESPACE_NAME where F.TABLESPACE_NAME not in ('SYSAUX', 'SYSTEM') and "
        "T.CONTENTS = 'PERMANENT' group by F.TABLESPACE_NAME, F.AUTOEXTENSIBLE) A left outer join (select "
        "TABLESPACE_NAME, round(sum(BYTES) / 1024 / 1024) as LIVRE from SYS.DBA_FREE_SPACE group by "
        "TABLESPACE_NAME) B on B.TABLESPACE_NAME = A.TABLESPACE_NAME order by A.TAMANHO_REAL desc");
  // SQL Server counts file sizes in pages of 8 KB, so dividing by 128 gives megabytes: 12800 pages
  // are 100 MB. An unlimited file has MAX_SIZE -1, which rounds to 0 here and so skips the check
  // against the file's maximum.
  if (b == QLatin1String("SQLSERVER"))
    return QStringLiteral(
        "select NAME as TABLESPACE_NAME, case when GROWTH = 0 then 'NO' else 'YES' end as AUTOEXTENSIBLE, "
        "round(MAX_SIZE / 128.0, 0) as TAMANHO_MAXIMO, round(SIZE / 128.0, 0) as TAMANHO_REAL, round(SIZE / 128.0, "
        "0) - (case when round(SIZE / 128.0, 0) = 0 then 1 else SIZE / 128.0 end - "
        "cast(FILEPROPERTY(NAME, 'SpaceUsed') as int) / 128.0) as ESPACO_OCUPADO, isnull(round(100 * (SIZE / 128.0 - "
        "cast(FILEPROPERTY(NAME, 'SpaceUsed') as int) / 128.0) / nullif(SIZE / 128.0, 0), 2), 0) as "
        "PERCENTUAL_LIVRE from SYS.DATABASE_FILES where TYPE_DESC = 'ROWS'");
  return QString();  // other kinds: no space checks
}

}  // namespace

void TdmFuncoesGeraisServer::VerificaTablespaces(TDBXCallback* cbPfMensagem) {
  // The limits come from company 1, dealership 1, whatever dealership the session uses. Without
  // that row both values read as 0.
  const QVariantList t = FuncoesGeraisSQL::PrimeiraLinha(
      QStringLiteral("select PCT_LIVRE_BD, TAMANHO_MAXIMO_BD from GER_REVENDA where EMPRESA = 1 and REVENDA = 1"), {});
  const double limite = t.value(0).toDouble();
  const double maximo = InteiroSaudeBanco(t.value(1).toDouble());
  const QString banco = Aplicacao ? Aplicacao->BancoDados() : QString();
  // A limit of zero or less switches off all space checks, the one on the whole database included.
  // When ConsultaEspacoBanco is set it replaces the built-in query and must return the same column
  // names.
  const QString sql = limite > 0 ? (ConsultaEspacoBanco ? ConsultaEspacoBanco(banco) : ConsultaEspacoPadrao(banco))
                                 : QString();
  if (!sql.isEmpty()) {
    TSQLDataSet ds;
    ds.SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
    ds.SetCommandText(sql);
    // Nothing catches around the space query, so an exception here also skips the update service
    // check below.
    ds.Open();
    double ocupadoTotal = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
      const QString nome = ds.FieldByName(QStringLiteral("TABLESPACE_NAME"))->AsString().trimmed();
      const double livre = ds.FieldByName(QStringLiteral("PERCENTUAL_LIVRE"))->AsFloat();
      // The rounded value decides, the unrounded one is shown. With a limit of 10, 10.5 percent
      // free rounds to 10 and counts as low, while 11.5 rounds to 12 and does not.
      const double p = InteiroSaudeBanco(livre);
      const double ocupado = InteiroSaudeBanco(ds.FieldByName(QStringLiteral("ESPACO_OCUPADO"))->AsFloat());
      const double maxArquivo = InteiroSaudeBanco(ds.FieldByName(QStringLiteral("TAMANHO_MAXIMO"))->AsFloat());
      // Added before any warning or continue, so every row counts towards the total.
      ocupadoTotal += ocupado;
      const bool expande =
          ds.FieldByName(QStringLiteral("AUTOEXTENSIBLE"))->AsString().trimmed().toUpper() == QLatin1String("YES");
      if (p <= limite && !expande) {
        AvisoSaudeBanco(cbPfMensagem,
                        QStringLiteral("O tamanho da tablespace <%1> precisará ser aumentado em breve e a mesma não está "
                                       "definida como autoexpansível. Percentual de espaço livre [%2]. Em caso de "
                                       "dúvidas contate seu administrador do banco de dados.")
                            .arg(nome, PercentualSaudeBanco(livre)));
        // One warning per row is enough; the check against the maximum is for files that can still
        // grow.
        continue;
      }
      // Little free space in a growing file matters only near its maximum. The test for zero also
      // keeps the division below defined.
      if (p <= limite && maxArquivo > 0) {
        // With 950 MB occupied of at most 1000, 5 percent is left and a limit of 10 warns; with
        // 400 occupied, 60 percent is left and nothing is sent.
        const double livreMaximo = 100.0 - ocupado / maxArquivo * 100.0;
        if (limite >= livreMaximo)
          AvisoSaudeBanco(cbPfMensagem,
                          QStringLiteral("O tamanho da tablespace <%1> precisará ser aumentado em breve e a mesma já "
                                         "está com o seu tamanho máximo. Percentual de espaço livre [%2]. Em caso de "
                                         "dúvidas contate seu administrador do banco de dados.")
                              .arg(nome, PercentualSaudeBanco(livreMaximo)));
      }
    }
    if (maximo > 0) {
      // With 1800 MB occupied and a maximum of 2000, 10 percent is left. Above the maximum the
      // figure turns negative and still warns.
      const double livreBanco = 100.0 - ocupadoTotal * 100.0 / maximo;
      if (limite >= livreBanco)
        AvisoSaudeBanco(cbPfMensagem,
                        QStringLiteral("O tamanho máximo da base de dados definido em Empresas e Revendas, aba "
                                       "[Parâmetros], subaba [Troca de Senha/Banco de Dados] está para ser atingido. "
                                       "Percentual de espaço livre [%1]. Em caso de dúvidas contate seu administrador "
                                       "do banco de dados.")
                            .arg(PercentualSaudeBanco(livreBanco)));
    }
  }
  // The update service: every failure here is swallowed.
  try {
    // Oracle yields the difference of two dates as a number of days; the other query casts its
    // difference to a number so that one comparison serves both.
    const bool oracle = banco.trimmed().toUpper() == QLatin1String("ORACLE");
    const QVariantList d = FuncoesGeraisSQL::PrimeiraLinha(
        oracle ? QStringLiteral("select SYSDATE - ULTIMA_BUSCA_SCRIPT from GER_EMPRESA where EMPRESA = 1")
               : QStringLiteral("select cast(CURRENT_TIMESTAMP - ULTIMA_BUSCA_SCRIPT as numeric(15, 4)) from "
                                "GER_EMPRESA where EMPRESA = 1"),
        {});
    // 1.0005 days are 24 hours and about 43 seconds. This return ends the whole method, so a check
    // added after the try block would be skipped whenever the service is up to date.
    if (d.isEmpty() || d.value(0).isNull() || d.value(0).toDouble() <= 1.0005) return;
    const TDateTime quando = Aplicacao ? Aplicacao->DataHora(false, true) : 0;
    // The row is written before the warning is sent: if the insert throws, the callback hears
    // nothing about the service.
    FuncoesGeraisSQL::ExecutaComando(
        QStringLiteral("insert into GER_LOG_ERRO (USUARIO, DTA_ERRO, FORMULARIO, EMESSAGE, SQL, EMPRESA, REVENDA, "
                       "MENSAGEM, QUARN_KOVO) values (?, ?, null, null, null, null, null, ?, 'B')"),
        {Aplicacao ? Aplicacao->Usuario() : 0, DateTimeToQDateTime(quando), kW4SaudeBanco});
    AvisoSaudeBanco(cbPfMensagem, kW4SaudeBanco);
  } catch (const std::exception& e) {
    qCInfo(lcSaudeBanco).noquote() << "update-service check failed:" << QString::fromUtf8(e.what());
  }
}
