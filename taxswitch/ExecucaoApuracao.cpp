/*
 * Keeps two definitive runs of the same dealership from overlapping, and records and reads back
 * the invoices that runs issued. TTravaApuracao holds an uncommitted row per dealership on a
 * connection of its own, and a rival run is stopped by that row until Libera rolls it back.
 * MarcaNotaApuracao writes the marks in GER_APURACAO_NOTA, which ItensJaApurados and
 * TBancoApuracao join to the invoice tables. Invoices travel between these functions as
 * "number/series" text.
 */
#include "taxswitch/ExecucaoApuracao.h"

#include <QLoggingCategory>
#include <algorithm>
#include <QDateTime>
#include <QSqlQuery>
#include <QVariantList>

#include "core/dmConexao.h"
#include "platform/data/FirebirdDriver.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/data/SQLError.h"
#include "taxswitch/ConsultaApuracao.h"

Q_LOGGING_CATEGORY(lcExecucaoApuracao, "quarn.taxswitch.execucao")

TTravaApuracao::TTravaApuracao(TdmConexao& Conexao) : FConexao(Conexao) {}

TTravaApuracao::~TTravaApuracao() { Libera(); }

QString TTravaApuracao::MensagemOcupada(int Empresa, int Revenda) {
  return QStringLiteral("Outra geração definitiva da Empresa %1 / Revenda %2 está em andamento (nesta ou em outra "
                        "estação). Aguarde o seu término e execute novamente: nada foi alterado.")
      .arg(Empresa)
      .arg(Revenda);
}

bool TTravaApuracao::Adquire(int Empresa, int Revenda, int EsperaSegundos) {
  return Adquire(Empresa, QList<int>{Revenda}, EsperaSegundos);
}

// Takes the rows of all the dealerships or of none. With {1, 2, 3} and dealership 2 held by
// another run, the row of 1 is rolled back, FRevendaOcupada becomes 2 and the result is false. A
// lock this object already holds is given up first.
bool TTravaApuracao::Adquire(int Empresa, const QList<int>& Revendas, int EsperaSegundos) {
  Libera();
  FOcupada = false;
  FRevendaOcupada = -1;
  FMensagemErro.clear();
  if (!FConexao.SQLConnection) {
    FMensagemErro = QStringLiteral("não há conexão com o banco de dados.");
    return false;
  }
  int revenda = -1;
  try {
    // A connection of its own: the run's invoices begin and end their transactions on the shared
    // one while the lock is held. A row another run holds is waited for at most EsperaSegundos.
    FTrava.reset(FConexao.SQLConnection->CloneConnection());
    FTrava->Params().SetValues(QStringLiteral("LockTimeout"), QString::number(std::max(0, EsperaSegundos)));
    FTrava->Open();
    FTrava->StartTransaction();
    TSQLDataSet q;
    q.SetSQLConnection(FTrava.get());
    // MATCHING lets one statement serve whether the row exists or not; in both cases the
    // uncommitted write keeps other transactions from writing the same key.
    q.SetCommandText(QStringLiteral(
        "UPDATE OR INSERT INTO GER_APURACAO_TRAVA (EMPRESA, REVENDA, DTA_INICIO) VALUES (:EMPRESA, :REVENDA, :INICIO)"
        " MATCHING (EMPRESA, REVENDA)"));
    for (const int r : Revendas) {
      // Noted before the statement runs, so the code after the catch blocks knows which dealership
      // was refused.
      revenda = r;
      q.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(Empresa);
      q.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(r);
      q.ParamByName(QStringLiteral("INICIO")).SetAsDateTime(Now());
      q.ExecSQL();
    }
    // There is no commit on purpose: the open transaction is the lock, and ending it would let
    // another run in.
    FAtiva = true;
    return true;
  } catch (const ESQLError& e) {
    // These errors mean that another run holds the row; two runs inserting a row that does not
    // exist yet can meet as a key violation. Other errors leave FOcupada false, so the caller can
    // tell a busy dealership from a database failure.
    FOcupada = e.HasCode(FirebirdCode::LockConflict) || e.HasCode(FirebirdCode::Deadlock) || e.IsUpdateConflict() ||
               e.IsLockTimeout() || e.IsKeyViolation();
    FMensagemErro = e.DriverText();
  } catch (const std::exception& e) {
    FMensagemErro = QString::fromUtf8(e.what());
  }
  if (FOcupada) FRevendaOcupada = revenda;
  qCInfo(lcExecucaoApuracao) << "run lock of" << Empresa << revenda << "not taken:" << FMensagemErro;
  // Libera does not touch the message or the busy fields, so they can be read after the false
  // result.
  Libera();
  return false;
}

// Can be called with no lock held. Database errors are logged and not thrown, since the destructor
// also comes through here, and the connection object is dropped in either case.
void TTravaApuracao::Libera() {
  FAtiva = false;
  if (!FTrava) return;
  try {
    // The row is only a lock: nothing of it is kept.
    if (FTrava->InTransaction()) FTrava->Rollback();
    FTrava->Close();
  } catch (const std::exception& e) {
    qCWarning(lcExecucaoApuracao) << "run lock not released cleanly:" << e.what();
  }
  FTrava.reset();
}

// Maps each part or vehicle code to the invoices, not cancelled, that already carry it: a part 10
// on two invoices gives "10" -> {"501/1", "502/1"}.
QMap<QString, QStringList> ItensJaApurados(TConsultaApuracao& Consulta, int Empresa, int Revenda, QChar Tipo) {
  const bool veiculos = Tipo == kApuracaoVeiculos;
  const QString linhas = veiculos ? QStringLiteral("FAT_MOVIMENTO_VEICULO") : QStringLiteral("FAT_MOVIMENTO_ITEM");
  const QString item = veiculos ? QStringLiteral("L.VEICULO") : QStringLiteral("L.ITEM_ESTOQUE");
  // The lines are reached through the invoice header FMC, which supplies CONTADOR and STATUS. A
  // null STATUS counts as 'F', so that invoice stays in. ORDER BY 2, 3 sorts by number and series,
  // which sets the order within each list.
  const QString sql =
      QStringLiteral("SELECT DISTINCT ") + item +
      QStringLiteral(", GAN.NUMERO_NOTA_FISCAL, GAN.SERIE_NOTA_FISCAL FROM GER_APURACAO_NOTA GAN"
                     " INNER JOIN FAT_MOVIMENTO_CAPA FMC ON FMC.EMPRESA = GAN.EMPRESA AND FMC.REVENDA = GAN.REVENDA"
                     " AND FMC.NUMERO_NOTA_FISCAL = GAN.NUMERO_NOTA_FISCAL"
                     " AND FMC.SERIE_NOTA_FISCAL = GAN.SERIE_NOTA_FISCAL AND FMC.TIPO_TRANSACAO = GAN.TIPO_TRANSACAO"
                     " INNER JOIN ") +
      linhas +
      QStringLiteral(" L ON L.EMPRESA = FMC.EMPRESA AND L.REVENDA = FMC.REVENDA"
                     " AND L.NUMERO_NOTA_FISCAL = FMC.NUMERO_NOTA_FISCAL AND L.SERIE_NOTA_FISCAL = FMC.SERIE_NOTA_FISCAL"
                     " AND L.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO AND L.CONTADOR = FMC.CONTADOR"
                     " WHERE GAN.EMPRESA = ? AND GAN.REVENDA = ? AND GAN.TIPO = ? AND COALESCE(FMC.STATUS, 'F') <> 'C'"
                     " ORDER BY 2, 3");
  QMap<QString, QStringList> r;
  QSqlQuery& q = Consulta.Abre(sql, {Empresa, Revenda, QString(Tipo)});
  while (q.next()) {
    const QString codigo = q.value(0).toString().trimmed();
    const QString nota = q.value(1).toString() + u'/' + q.value(2).toString().trimmed();
    QStringList& notas = r[codigo];
    // DISTINCT compares the stored values, while the texts here are trimmed, so repeats are
    // checked again.
    if (!notas.contains(nota)) notas << nota;
  }
  q.finish();
  return r;
}

// Marking the same invoice again updates its type and date and adds no second row. The statement
// runs in the transaction open on the connection of Consulta, if there is one, and is kept or
// undone with it.
void MarcaNotaApuracao(TConsultaApuracao& Consulta, int Empresa, int Revenda, int Numero, const QString& Serie,
                       const QString& TipoTransacao, QChar Tipo, TDateTime Quando) {
  Consulta.Executa(QStringLiteral("UPDATE OR INSERT INTO GER_APURACAO_NOTA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL,"
                                  " SERIE_NOTA_FISCAL, TIPO_TRANSACAO, TIPO, DTA_EXECUCAO) VALUES (?, ?, ?, ?, ?, ?, ?)"
                                  " MATCHING (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO)"),
                   {Empresa, Revenda, Numero, Serie, TipoTransacao, QString(Tipo), DateTimeToQDateTime(Quando)});
}

// An invoice listed under several items comes out once, at its first appearance in the key order
// of the map.
QStringList NotasJaApuradas(const QMap<QString, QStringList>& Itens) {
  QStringList r;
  for (const QStringList& notas : Itens)
    for (const QString& n : notas)
      if (!r.contains(n)) r << n;
  return r;
}

// Unlike ItensJaApurados, this keeps cancelled invoices and flags them in Cancelada. The key built
// here is the text that Itens takes apart.
TNotasDaTroca TBancoApuracao::Notas(int Empresa, int Revenda) {
  TNotasDaTroca r;
  QSqlQuery& q = FConsulta.Abre(
      QStringLiteral("SELECT GAN.NUMERO_NOTA_FISCAL, GAN.SERIE_NOTA_FISCAL, GAN.DTA_EXECUCAO, FMC.STATUS"
                     " FROM GER_APURACAO_NOTA GAN"
                     " INNER JOIN FAT_MOVIMENTO_CAPA FMC ON FMC.EMPRESA = GAN.EMPRESA AND FMC.REVENDA = GAN.REVENDA"
                     " AND FMC.NUMERO_NOTA_FISCAL = GAN.NUMERO_NOTA_FISCAL"
                     " AND FMC.SERIE_NOTA_FISCAL = GAN.SERIE_NOTA_FISCAL AND FMC.TIPO_TRANSACAO = GAN.TIPO_TRANSACAO"
                     " WHERE GAN.EMPRESA = ? AND GAN.REVENDA = ? AND GAN.TIPO = ?"),
      {Empresa, Revenda, QString(FTipo)});
  while (q.next()) {
    const QString nota = q.value(0).toString() + u'/' + q.value(1).toString().trimmed();
    TNotaDaTroca& n = r[nota];
    // A null date gives an empty text and is not passed on to the conversion.
    n.Inicio = q.value(2).isNull() ? QString()
                                   : TExecucaoArquivos::TextoInicio(DateTimeFromQDateTime(q.value(2).toDateTime()));
    n.Cancelada = q.value(3).toString().trimmed() == QLatin1String("C");
  }
  q.finish();
  return r;
}

// "501/1" is cut at the first slash into number 501 and series "1". A text without a slash, with
// nothing before it or with a number that does not parse gives an empty set without querying the
// database.
QSet<QString> TBancoApuracao::Itens(int Empresa, int Revenda, const QString& Nota) {
  const qsizetype barra = Nota.indexOf(u'/');
  bool ok = false;
  const int numero = Nota.left(barra).toInt(&ok);
  if (barra <= 0 || !ok) return {};
  const bool veiculos = FTipo == kApuracaoVeiculos;
  // The lines are joined straight to the mark, with no look at the header's STATUS, so the items
  // of a cancelled invoice are returned too.
  const QString sql =
      QStringLiteral("SELECT DISTINCT ") + (veiculos ? QStringLiteral("L.VEICULO") : QStringLiteral("L.ITEM_ESTOQUE")) +
      QStringLiteral(" FROM GER_APURACAO_NOTA GAN INNER JOIN ") +
      (veiculos ? QStringLiteral("FAT_MOVIMENTO_VEICULO") : QStringLiteral("FAT_MOVIMENTO_ITEM")) +
      QStringLiteral(" L ON L.EMPRESA = GAN.EMPRESA AND L.REVENDA = GAN.REVENDA"
                     " AND L.NUMERO_NOTA_FISCAL = GAN.NUMERO_NOTA_FISCAL AND L.SERIE_NOTA_FISCAL = GAN.SERIE_NOTA_FISCAL"
                     " AND L.TIPO_TRANSACAO = GAN.TIPO_TRANSACAO"
                     " WHERE GAN.EMPRESA = ? AND GAN.REVENDA = ? AND GAN.TIPO = ? AND GAN.NUMERO_NOTA_FISCAL = ?"
                     " AND GAN.SERIE_NOTA_FISCAL = ?");
  QSet<QString> r;
  QSqlQuery& q = FConsulta.Abre(sql, {Empresa, Revenda, QString(FTipo), numero, Nota.mid(barra + 1)});
  while (q.next()) r.insert(q.value(0).toString().trimmed());
  q.finish();
  return r;
}
