#pragma once
// The numbering of the series whose next number is their key's highest plus one (titles per
// customer and type, payments and returns per title, the NF-e history per note, providences per
// contact, ...): one routine for the modules and the maker's libraries, written against the Qt
// connection alone (a module passes TSQLConnection::Database(), a library the connection it
// takes by its Qt name), so it needs nothing but Qt Sql.
//
// How two transactions never keep the same number: before the highest is read, the writing
// transaction locks a row standing for the series' key (GER_NUMERACAO_TRAVA: the table, the
// numbered column and the key's values; it holds no counter). A second transaction drawing the same
// key waits on that row until the first ends; once the first commits, the second's lock goes
// through (the driver runs the waiting update again on the row as committed) and its read of
// the highest sees the first one's row. The lock is held until the drawing transaction ends, so
// the number is the caller's while it writes its row. A conflict left on the lock row (the
// engine's update conflict or deadlock, a lock row inserted by both at once) is retried, at most
// kTentativasNumeracao times; a wait that ran out (the other transaction kept the key for the whole
// lock time-out) is not waited again. No counter runs ahead of the rows: after a deletion the next
// number is the highest remaining plus one.
//
// A number not drawn fails with ENumeracao, whose text is the program's own and names what could
// not be numbered (the engine's text stays in Detalhe, for the logs).
//
// Which to use: BuscaProximoNumero/BuscaProximoNumeroTran (ZbGeral01) for a GER_NUMERADOR counter
// (ProximoContador below is the routine behind them and behind the invoice numbers of a form);
// this routine for a series numbered as its key's highest plus one.
//
// The other rows two workstations may write under one key at once, with the same cure (a write
// refused by the key is undone under a savepoint and made again on what the other one wrote):
// a row changed or made when missing (AtualizaOuInclui), the first row of a counter, and the
// internal messages keyed by their time and their two users (GravaMensagem).

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <stdexcept>

inline constexpr int kTentativasNumeracao = 10;

// A series: the table, the numbered column, the key's columns and values (the rows the highest
// is read from), and what is numbered, for the failure text ("o título de adiantamento").
// Chave and Valores pair one to one; a NULL value matches rows whose column is NULL. The names are
// identifiers (letters, digits, "_", "$"): any other name is refused before any SQL is built.
struct TSerieNumerada {
  QString Tabela;
  QString Campo;
  QStringList Chave;
  QVariantList Valores;
  QString Descricao;
};

class ENumeracao : public std::runtime_error {
 public:
  ENumeracao(const QString& mensagem, const QString& detalhe = QString(), bool ocupada = false)
      : std::runtime_error(mensagem.toStdString()), m_mensagem(mensagem), m_detalhe(detalhe), m_ocupada(ocupada) {}
  const QString& Mensagem() const { return m_mensagem; }
  // The engine's text or the reason behind the failure (never shown as the message).
  const QString& Detalhe() const { return m_detalhe; }
  // Another transaction held the key (a conflict a new transaction of the caller's may not meet).
  bool Ocupada() const { return m_ocupada; }

 private:
  QString m_mensagem;
  QString m_detalhe;
  bool m_ocupada = false;
};

// A savepoint in db's open transaction around one write, so that a write refused because another
// transaction took its key leaves nothing behind and can go again (Firebird; elsewhere nothing).
// Desfaz undoes what was written since it was set; Libera, or its end, keeps it.
class TPontoSalvamento {
 public:
  explicit TPontoSalvamento(QSqlDatabase db);
  ~TPontoSalvamento();
  TPontoSalvamento(const TPontoSalvamento&) = delete;
  TPontoSalvamento& operator=(const TPontoSalvamento&) = delete;
  void Libera();
  void Desfaz();

 private:
  bool Executa(const QString& sql);
  QSqlDatabase m_db;
  QString m_nome;
  bool m_ativo = false;
};

// One internal message (GER_MENSAGEM, keyed by DTA_MENSAGEM, USUARIO_ORIGEM and USUARIO_DESTINO),
// written as given (each writer cuts its texts to its own widths).
struct TMensagemUsuario {
  QDateTime Quando;
  int Origem = 0;
  int Destino = 0;
  QString Assunto;
  QString Mensagem;
  QString Situacao = QStringLiteral("N");
};

namespace Numeracao {

// Draws the series' next number in db's open transaction and keeps its key locked until that
// transaction ends; the caller writes its row in the same transaction. Raises ENumeracao when no
// transaction is open (the lock would end at once), on a bad series, or when the number could not
// be drawn.
int Proximo(QSqlDatabase db, const TSerieNumerada& serie);

// As Proximo, for a record that already shows a number (one Previsto gave it): under the same
// lock, the shown number when it is above zero and no row of the series holds it, else the
// highest plus one.
int Proximo(QSqlDatabase db, const TSerieNumerada& serie, int mostrado);

// Draws the number and writes with it: grava(numero) runs right after the draw, in db's open
// transaction, or, when none is open, in one of the routine's own, committed after grava
// (rolled back when grava raises, and the exception goes on). When grava fails and the number
// turns out taken by a writer that does not draw through here, what grava wrote is undone (a
// savepoint) and it runs again with the highest read again, at most kTentativasNumeracao times.
// Returns the number.
int Grava(QSqlDatabase db, const TSerieNumerada& serie, const std::function<void(int)>& grava);

// The series' highest plus one as committed now, without drawing it (the number a new record
// shows before it is stored; storing it draws through Proximo or Grava).
int Previsto(const QSqlDatabase& db, const TSerieNumerada& serie);

// Locks the series' key in db's open transaction without drawing a number: two writers that look
// a key's row up and make it when it is missing run one after the other (the second one's look-up
// sees the first one's row). Raises ENumeracao as Proximo.
void Trava(QSqlDatabase db, const TSerieNumerada& serie);

// Changes the row of a key, or makes it when there is none: atualiza (an update with bound values)
// runs first; when it changed no row, inclui (the insert) runs under a savepoint; when the key
// refuses it (another transaction made the row meanwhile and has committed it), it is undone and
// atualiza runs again on that row. In db's open transaction, or in one of its own committed at the
// end. True when the row was made. Raises ENumeracao with the program's text (the engine's in
// Detalhe), naming descricao ("o preço do item 10").
bool AtualizaOuInclui(QSqlDatabase db, const QString& atualiza, const QVariantList& valoresAtualiza,
                      const QString& inclui, const QVariantList& valoresInclui, const QString& descricao);

// The next number of a GER_NUMERADOR counter (company, dealership, table, column), advanced by
// incremento: the number to use now. The first row of a counter is made with 1 + incremento (the
// number is 1); two transactions making it at once both get their number (AtualizaOuInclui). In
// db's open transaction (the number is given back by its rollback), or in one of its own, tried
// again on a conflict. Raises ENumeracao.
int ProximoContador(QSqlDatabase db, int empresa, int revenda, const QString& tabela, const QString& campo,
                    int incremento);

// Writes one internal message at m.Quando, or, when the sender and the addressee already have a
// message at that moment (a row committed, or one another transaction makes meanwhile), a second
// earlier, as often as needed. In db's open transaction or in one of its own. The moment written.
// Raises ENumeracao.
QDateTime GravaMensagem(QSqlDatabase db, const TMensagemUsuario& m);

// Whether a statement failed because another transaction holds or took its key: a primary or
// unique key refusing a duplicate, an update conflict, a deadlock, a lock conflict or time-out.
bool ChaveOcupada(const QSqlError& erro);
// Whether a wait for another transaction's row ran out.
bool EsperaEsgotada(const QSqlError& erro);

// The program's failure text for a series that could not be numbered: ocupada, another
// transaction kept the number's key; otherwise the numbering itself failed (the reason in Detalhe).
QString TextoFalha(const QString& descricao, bool ocupada = true);
// The same for a row that is not numbered (a message, a price, a counter's row).
QString TextoFalhaRegistro(const QString& descricao, bool ocupada = true);

}  // namespace Numeracao
