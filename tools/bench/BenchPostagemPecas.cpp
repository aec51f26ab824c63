// Benchmark of the posting of a parts invoice into stock: a fresh embedded database with N parts
// in stock and one purchase note of N lines (each filling an order line and carrying an FCI code),
// then the posting, its cancellation and, for comparison, the raw statements a posting cannot do
// without (one balance update and one line update per line), each in one transaction.
//
//   bench_postagem_pecas [N] [--pasta DIR]      (default N = 990)

#include <ibase.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "db/DbCreate.h"
#include "general/dmGeralServer.h"
#include "parts/dmPeca.h"
#include "parts/dmPecaServer.h"
#include "platform/data/SQLConnection.h"

namespace {

// Runs one statement with its values bound by position, so v follows the order of the question
// marks. A failure prints the SQL and the driver's text and comes back as false; the transaction
// is left to the caller.
bool Executa(QSqlDatabase& db, const QString& sql, const QVariantList& v = {}) {
  QSqlQuery q(db);
  q.prepare(sql);
  for (int i = 0; i < v.size(); ++i) q.bindValue(i, v.at(i));
  if (q.exec()) return true;
  std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
  return false;
}

// The database's forced writes (every page written through to the disk at once), set at an
// attachment of its own.
bool EscritaForcada(const QString& arquivo, const QString& usuario, const QString& senha, bool forcada) {
  // The parameter block is a version byte followed by entries of tag, length and value. The length
  // takes a single byte, so the user name and the password may each have at most 255 bytes of
  // UTF-8.
  QByteArray dpb;
  dpb.append(char(isc_dpb_version1));
  auto texto = [&dpb](char tag, const QByteArray& v) {
    dpb.append(tag);
    dpb.append(char(v.size()));
    dpb.append(v);
  };
  texto(char(isc_dpb_user_name), usuario.toUtf8());
  texto(char(isc_dpb_password), senha.toUtf8());
  // A numeric entry has the same shape: length 1, then the byte 1 or 0. The engine keeps the
  // setting in the database itself, so it outlives this attachment and holds for the connection
  // that Mede opens next.
  dpb.append(char(isc_dpb_force_write));
  dpb.append(char(1));
  dpb.append(char(forcada ? 1 : 0));
  ISC_STATUS_ARRAY st{};
  isc_db_handle db = 0;
  const QByteArray nome = arquivo.toUtf8();
  if (isc_attach_database(st, 0, nome.constData(), &db, short(dpb.size()), dpb.constData())) return false;
  isc_detach_database(st, &db);
  return true;
}

// Loads everything in one transaction: three rows for the dealership, the transaction type and the
// note header, then four rows per part, which makes 3963 inserts for 990 parts. The && chains stop
// at the first failed insert, and the whole load is then rolled back.
bool Gera(QSqlDatabase& db, int n, const QDate& hoje) {
  db.transaction();
  bool ok =
      Executa(db, "insert into GER_REVENDA (EMPRESA, REVENDA, UF, CLIENTE) values (1, 1, 'SC', 88)") &&
      Executa(db,
              "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('E01', 'E', 'N')") &&
      Executa(db,
              "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
              "TIPO_TRANSACAO, CONTADOR, STATUS, DTA_DOCUMENTO, DTA_ENTRADA_SAIDA, USUARIO, CLIENTE) values "
              "(1, 1, 5000, '1', 'E01', 0, 'A', ?, ?, 1, 0)",
              {hoje, hoje});
  for (int i = 1; ok && i <= n; ++i) {
    const int item = 1000 + i;
    ok = Executa(db, "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB) values (1, ?, ?)",
                 {item, QStringLiteral("P%1").arg(item)}) &&
         Executa(db,
                 "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE, "
                 "VAL_ESTOQUE_SEM_ICMSRET, QTD_PEDIDA) values (1, 1, ?, 10, 200, 180, 5)",
                 {item}) &&
         Executa(db,
                 "insert into PEC_ITEM_PEDIDO (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE, QTDE_PEDIDA, QTDE_BAIXADA, "
                 "SITUACAO) values (1, 1, 'PB', ?, 5, 0, '0')",
                 {item}) &&
         Executa(db,
                 "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                 "TIPO_TRANSACAO, CONTADOR, ORDEM_TRANSACAO, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO, "
                 "VAL_CUSTO_MEDIO_SEM_ICMSRET, VAL_TOTAL_NOTA_ITEM, VAL_DESCONTO, PEDIDO, REVENDA_PEDIDO, "
                 "CODIGO_FCI, PRC_IMPORTACAO_CI, VAL_BASE_ICM_RETIDO, VAL_ICMS_RETIDO, CONFERENCIA) values "
                 "(1, 1, 5000, '1', 'E01', 0, ?, ?, ?, 5, 110, 100, 120, 0, 'PB', 1, 'FCI', '10,0', 50, 9, 'N')",
                 {i, i, item});
  }
  if (!ok) {
    db.rollback();
    return false;
  }
  return db.commit();
}

bool Mede(const QString& arquivo, const TDbCreateOptions& o, int n, const QDate& hoje, const QString& pasta) {
  TAplicacao apl;
  // The global points at this local object until the end of the function, where it is cleared so
  // that no dangling pointer is left for the next pass.
  Aplicacao = &apl;
  apl.SetBancoDados("INTERBASE");
  apl.SetDataBase(arquivo);
  apl.SetUsuarioPadraoFirebird(false);
  apl.Segredos().UsuarioFirebird = o.User;
  apl.Segredos().SenhaFirebird = TDbCreate::DefaultPassword();
  apl.SetEmpresa(1);
  apl.SetRevenda(1);
  apl.SetUsuario(1);
  apl.SetVersaoBD("1");
  apl.SetPastaTrabalho(pasta);
  apl.SetDataProcessamento(DateTimeFromQDate(hoje));
  int rc = 0;
  {
    TdmConexao con;
    // The global connection is set only when it is still null, and the end of the block clears it
    // only if it points to con, before con is destroyed.
    if (!dmConexao) dmConexao = &con;
    con.AtribuiConexao();
    con.SQLConnection->Open();
    TdmGeralServer geral;
    QString versao;
    geral.CriadmServer(versao);
    TdmPeca peca;
    TSQLConnection* c = con.SQLConnection;
    // The order matters: C cancels the note that N has just posted. Each runs in its own
    // transaction, and the time taken includes the commit or the rollback.
    for (const char* op : {"N", "C"}) {
      QElapsedTimer t;
      t.start();
      c->StartTransaction();
      const int r = peca.Transaciona_Nota_Fiscal(c, 1, 1, 5000, "1", "E01", 0, "INTERBASE", op, DateTimeFromQDate(hoje),
                                                 "null", true);
      if (r == 0)
        c->Commit();
      else
        c->Rollback();
      const double s = t.elapsed() / 1000.0;
      const int comandos = peca.Servidor()->ComandosUltimaPostagem();
      // With 990 lines, 4950 commands in 2 seconds print as 5.0 per line and 2475 per second. The
      // time comes in whole milliseconds, so a tiny run can measure 0 and its rate is then printed
      // as 0.
      std::printf("  %-13s %7.3f s, %6d comandos (%.1f por linha, %.0f comandos/s)%s%s\n",
                  QByteArray(op) == "N" ? "lançamento" : "cancelamento", s, comandos, double(comandos) / n,
                  s > 0 ? comandos / s : 0.0, r ? " ERRO: " : "", r ? qPrintable(peca.sPbMensagemTran()) : "");
      // An error marks the pass as failed without ending it, so the cancellation and the
      // comparison still run and print.
      if (r) rc = 1;
    }
    // The least a posting sends: the balance row and the note line of each line, bound and prepared once.
    QElapsedTimer t;
    t.start();
    c->StartTransaction();
    QSqlQuery saldo(c->Database()), linha(c->Database());
    saldo.prepare(
        "update PEC_ITEM_REVENDA set QTD_CONTABIL = QTD_CONTABIL + ?, VAL_ESTOQUE = VAL_ESTOQUE + ?, "
        "ORDEM_TRANSACAO = coalesce(ORDEM_TRANSACAO, 0) + 1 where EMPRESA = 1 and REVENDA = 1 and "
        "ITEM_ESTOQUE = ?");
    linha.prepare(
        "update FAT_MOVIMENTO_ITEM set CALCULADO = 'F' where EMPRESA = 1 and REVENDA = 1 and "
        "NUMERO_NOTA_FISCAL = 5000 and SERIE_NOTA_FISCAL = '1' and TIPO_TRANSACAO = 'E01' and CONTADOR = 0 "
        "and ITEM_ESTOQUE = ?");
    for (int i = 1; i <= n; ++i) {
      // Adding zero leaves quantity and value as they are while the row is still updated; only
      // ORDEM_TRANSACAO changes, and the rollback below undoes that.
      saldo.bindValue(0, 0.0);
      saldo.bindValue(1, 0.0);
      saldo.bindValue(2, 1000 + i);
      linha.bindValue(0, 1000 + i);
      if (!saldo.exec() || !linha.exec()) rc = 1;
    }
    c->Rollback();
    const double s = t.elapsed() / 1000.0;
    {
      // The round trip of the driver alone: a prepared statement that reads nothing.
      QElapsedTimer v;
      v.start();
      QSqlQuery nada(c->Database());
      nada.prepare("select 1 from RDB$DATABASE");
      for (int i = 0; i < 2 * n; ++i) {
        nada.exec();
        nada.next();
      }
      const double sv = v.elapsed() / 1000.0;
      std::printf("  %-13s %7.3f s, %6d comandos (%.0f comandos/s)\n", "ida e volta", sv, 2 * n,
                  sv > 0 ? 2 * n / sv : 0.0);
    }
    std::printf("  %-13s %7.3f s, %6d comandos (2 por linha, %.0f comandos/s)\n", "comandos crus", s, 2 * n,
                s > 0 ? 2 * n / s : 0.0);
    if (dmConexao == &con) dmConexao = nullptr;
  }
  Aplicacao = nullptr;
  return rc == 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int n = 990;
  QString pasta;
  const QStringList args = app.arguments().mid(1);
  for (int i = 0; i < args.size(); ++i) {
    // A --pasta in last place has no directory to take, falls through to toInt, gives 0 and ends
    // in the usage message, as does other text that is not a positive number.
    if (args[i] == "--pasta" && i + 1 < args.size())
      pasta = args[++i];
    else if (args[i].toInt() > 0)
      n = args[i].toInt();
    else {
      std::fprintf(stderr, "uso: bench_postagem_pecas [N] [--pasta DIR]\n");
      return 2;
    }
  }
  QTemporaryDir temp;
  if (pasta.isEmpty()) pasta = temp.path();
  const QString arquivo = QDir(pasta).filePath(QStringLiteral("bench_postagem.fdb"));
  QFile::remove(arquivo);
  TDbCreateOptions o;
  o.Target = arquivo;
  QString erro;
  if (!TDbCreate::Create(o, &erro)) {
    std::fprintf(stderr, "banco: %s\n", qPrintable(erro));
    return 1;
  }
  const QDate hoje = QDate::currentDate();
  {
    QSqlDatabase db = TDbCreate::OpenConnection("bench_gerador", arquivo, o.User, TDbCreate::DefaultPassword(), &erro);
    if (!db.isOpen() || !Gera(db, n, hoje)) return 1;
    // The indexes were built on empty tables.
    if (!TDbCreate::UpdateIndexStatistics(db, &erro)) std::fprintf(stderr, "estatísticas: %s\n", qPrintable(erro));
    // Closing here and letting db leave the block come before removeDatabase, since Qt wants no
    // QSqlDatabase object in use when a connection is removed. The copy below also relies on the
    // file being closed.
    db.close();
  }
  QSqlDatabase::removeDatabase("bench_gerador");

  int rc = 0;
  const QString copia = QDir(pasta).filePath(QStringLiteral("bench_postagem_origem.fdb"));
  // QFile::copy does not overwrite, so an older file is removed first, here and in the loop.
  // Posting and cancelling alter the database, and the copy gives both passes the same starting
  // state.
  QFile::remove(copia);
  QFile::copy(arquivo, copia);
  for (const bool forcada : {true, false}) {
    QFile::remove(arquivo);
    QFile::copy(copia, arquivo);
    if (!EscritaForcada(arquivo, o.User, TDbCreate::DefaultPassword(), forcada)) {
      std::fprintf(stderr, "não foi possível mudar a escrita forçada do banco\n");
      return 1;
    }
    std::printf("Nota de compra de %d linhas (embutido, escrita forçada %s):\n", n, forcada ? "ligada" : "desligada");
    if (!Mede(arquivo, o, n, hoje, pasta)) rc = 1;
  }
  return rc;
}
