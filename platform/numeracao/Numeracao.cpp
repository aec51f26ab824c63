#include "platform/numeracao/Numeracao.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QThread>
#include <atomic>
#include <limits>

namespace {

// Status codes of the engine that the platform's Firebird driver lists at the end of its text:
// "... (Firebird status 335544665 335544838)".
constexpr long kNumDeadlock = 335544336;
constexpr long kNumLockConflict = 335544345;
constexpr long kNumUpdateConflict = 335544451;
constexpr long kNumLockTimeout = 335544510;
constexpr long kNumUniqueKey = 335544665;
constexpr long kNumNoDuplicate = 335544349;

// Longest key text kept as it is in GER_NUMERACAO_TRAVA.CHAVE; a longer one is kept as its digest.
constexpr int kNumTamanhoChave = 150;

QList<long> CodigosNumeracao(const QSqlError& e) {
  QList<long> out;
  const QString t = e.driverText();
  static const QLatin1String prefixo("Firebird status");
  const int at = static_cast<int>(t.lastIndexOf(prefixo));
  if (at < 0) return out;
  QString resto = t.mid(at + prefixo.size());
  resto.remove(u')');
  for (const QString& parte : resto.split(u' ', Qt::SkipEmptyParts)) {
    bool ok = false;
    const long c = parte.toLong(&ok);
    if (ok) out << c;
  }
  return out;
}

bool IdentificadorNumeracao(const QString& nome) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,30}$"));
  return re.match(nome).hasMatch();
}

void ConfereSerie(const TSerieNumerada& s) {
  const QString oque = s.Descricao.trimmed().isEmpty() ? s.Tabela : s.Descricao;
  auto recusa = [&](const QString& motivo) {
    throw ENumeracao(Numeracao::TextoFalha(oque, false), motivo);
  };
  if (!IdentificadorNumeracao(s.Tabela)) recusa(QStringLiteral("tabela inválida [%1]").arg(s.Tabela));
  if (!IdentificadorNumeracao(s.Campo)) recusa(QStringLiteral("campo inválido [%1]").arg(s.Campo));
  if (s.Chave.size() != s.Valores.size())
    recusa(QStringLiteral("%1 colunas de chave para %2 valores").arg(s.Chave.size()).arg(s.Valores.size()));
  for (const QString& c : s.Chave)
    if (!IdentificadorNumeracao(c)) recusa(QStringLiteral("coluna de chave inválida [%1]").arg(c));
}

// The text of one key value in the lock row: the same value gives the same text on every
// workstation (dates in ISO form, numbers in C form, NULL apart from every text).
QString TextoValorNumeracao(const QVariant& v) {
  if (v.isNull()) return QStringLiteral("<null>");
  switch (v.metaType().id()) {
    case QMetaType::QDate:
      return v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
      return v.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::Double:
    case QMetaType::Float:
      return QString::number(v.toDouble(), 'g', 17);
    case QMetaType::Bool:
      return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
      return v.toString().trimmed();
  }
}

QString ChaveTrava(const TSerieNumerada& s) {
  QStringList partes;
  for (int i = 0; i < s.Chave.size(); ++i) partes << s.Chave[i].toUpper() + u'=' + TextoValorNumeracao(s.Valores[i]);
  QString chave = partes.join(u'|');
  if (chave.size() > kNumTamanhoChave)
    chave = QStringLiteral("#") + QString::fromLatin1(QCryptographicHash::hash(chave.toUtf8(), QCryptographicHash::Sha256).toHex());
  return chave;
}

bool ExecutaNumeracao(QSqlQuery& q, const QString& sql, const QVariantList& valores) {
  if (!q.prepare(sql)) return false;
  for (const QVariant& v : valores) q.addBindValue(v);
  return q.exec();
}

// Whether db has a transaction open: the driver refuses to start a second one. When none was
// open, the one just started is given back at once.
bool TransacaoAberta(QSqlDatabase& db) {
  if (!db.transaction()) return true;
  db.rollback();
  return false;
}

// Locks the row standing for the series' key in db's open transaction.
void TravaSerie(QSqlDatabase& db, const TSerieNumerada& s, const QString& oque) {
  const QVariantList chave{s.Tabela.toUpper(), s.Campo.toUpper(), ChaveTrava(s)};
  QString ultimo;
  for (int tentativa = 1; tentativa <= kTentativasNumeracao; ++tentativa) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (ExecutaNumeracao(q,
                         QStringLiteral("update GER_NUMERACAO_TRAVA set DTA_TRAVA = CURRENT_TIMESTAMP where TABELA = ? "
                                        "and CAMPO = ? and CHAVE = ?"),
                         chave)) {
      if (q.numRowsAffected() > 0) return;
      QSqlQuery ins(db);
      if (ExecutaNumeracao(ins,
                           QStringLiteral("insert into GER_NUMERACAO_TRAVA (TABELA, CAMPO, CHAVE, DTA_TRAVA) values "
                                          "(?, ?, ?, CURRENT_TIMESTAMP)"),
                           chave))
        return;
      // Another transaction inserted the same lock row first: the next update waits on it.
      ultimo = ins.lastError().text();
      if (!Numeracao::ChaveOcupada(ins.lastError())) throw ENumeracao(Numeracao::TextoFalha(oque, false), ultimo);
      if (Numeracao::EsperaEsgotada(ins.lastError())) throw ENumeracao(Numeracao::TextoFalha(oque), ultimo);
      continue;
    }
    ultimo = q.lastError().text();
    if (!Numeracao::ChaveOcupada(q.lastError())) throw ENumeracao(Numeracao::TextoFalha(oque, false), ultimo);
    if (Numeracao::EsperaEsgotada(q.lastError())) throw ENumeracao(Numeracao::TextoFalha(oque), ultimo);
  }
  throw ENumeracao(Numeracao::TextoFalha(oque), ultimo);
}

int MaiorMaisUm(const QSqlDatabase& db, const TSerieNumerada& s, const QString& oque) {
  QString sql = QStringLiteral("select max(%1) from %2 where 1 = 1").arg(s.Campo, s.Tabela);
  QVariantList valores;
  for (int i = 0; i < s.Chave.size(); ++i) {
    if (s.Valores[i].isNull()) {
      sql += QStringLiteral(" and %1 is null").arg(s.Chave[i]);
    } else {
      sql += QStringLiteral(" and %1 = ?").arg(s.Chave[i]);
      valores << s.Valores[i];
    }
  }
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!ExecutaNumeracao(q, sql, valores)) throw ENumeracao(Numeracao::TextoFalha(oque, false), q.lastError().text());
  if (!q.next() || q.value(0).isNull()) return 1;
  bool ok = false;
  const qlonglong maior = q.value(0).toLongLong(&ok);
  if (!ok || maior >= std::numeric_limits<int>::max())
    throw ENumeracao(Numeracao::TextoFalha(oque, false), QStringLiteral("maior número [%1]").arg(q.value(0).toString()));
  return static_cast<int>(maior) + 1;
}

// Whether a row of the series' key holds the number (another writer took it).
bool NumeroTomado(const QSqlDatabase& db, const TSerieNumerada& s, int numero) {
  QString sql = QStringLiteral("select count(*) from %1 where %2 = ?").arg(s.Tabela, s.Campo);
  QVariantList valores{numero};
  for (int i = 0; i < s.Chave.size(); ++i) {
    if (s.Valores[i].isNull()) {
      sql += QStringLiteral(" and %1 is null").arg(s.Chave[i]);
    } else {
      sql += QStringLiteral(" and %1 = ?").arg(s.Chave[i]);
      valores << s.Valores[i];
    }
  }
  QSqlQuery q(db);
  q.setForwardOnly(true);
  return ExecutaNumeracao(q, sql, valores) && q.next() && q.value(0).toLongLong() > 0;
}

// Whether a failure's text (a writer's exception) is a primary or unique key refusing the row.
bool ChaveRecusadaNumeracao(const QString& texto) {
  return texto.contains(QString::number(kNumUniqueKey)) || texto.contains(QString::number(kNumNoDuplicate)) ||
         texto.contains(QLatin1String("violation of PRIMARY or UNIQUE KEY"), Qt::CaseInsensitive);
}

bool ExecutaRegistro(QSqlQuery& q, const QString& sql, const QVariantList& valores) {
  q.setForwardOnly(true);
  return ExecutaNumeracao(q, sql, valores);
}

QString OqueNumeracao(const TSerieNumerada& s) {
  return s.Descricao.trimmed().isEmpty() ? s.Tabela.toUpper() : s.Descricao.trimmed();
}

}  // namespace

namespace Numeracao {

QString TextoFalhaRegistro(const QString& descricao, bool ocupada) {
  return ocupada ? QStringLiteral("Não foi possível gravar %1: outra gravação está usando o mesmo registro. "
                                  "Tente novamente.")
                       .arg(descricao)
                 : QStringLiteral("Não foi possível gravar %1: o registro não pôde ser gravado no banco de dados.")
                       .arg(descricao);
}

QString TextoFalha(const QString& descricao, bool ocupada) {
  return ocupada ? QStringLiteral("Não foi possível numerar %1: outra gravação está usando a mesma numeração. "
                                  "Tente novamente.")
                       .arg(descricao)
                 : QStringLiteral("Não foi possível numerar %1: a numeração não pôde ser lida no banco de dados.")
                       .arg(descricao);
}

bool ChaveOcupada(const QSqlError& erro) {
  const QList<long> c = CodigosNumeracao(erro);
  for (long k : {kNumDeadlock, kNumLockConflict, kNumUpdateConflict, kNumLockTimeout, kNumUniqueKey, kNumNoDuplicate})
    if (c.contains(k)) return true;
  // Drivers of other kinds: the standard's duplicate key and serialization failures.
  const QString n = erro.nativeErrorCode();
  return c.isEmpty() && (n == QLatin1String("-803") || n == QLatin1String("-913") || n == QLatin1String("23505") ||
                         n == QLatin1String("40001"));
}

bool EsperaEsgotada(const QSqlError& erro) { return CodigosNumeracao(erro).contains(kNumLockTimeout); }

void Trava(QSqlDatabase db, const TSerieNumerada& serie) {
  ConfereSerie(serie);
  const QString oque = OqueNumeracao(serie);
  if (!db.isValid() || !db.isOpen())
    throw ENumeracao(TextoFalha(oque, false), QStringLiteral("conexão fechada"));
  if (!TransacaoAberta(db))
    throw ENumeracao(TextoFalha(oque, false), QStringLiteral("o número só é tomado dentro da transação que grava a linha"));
  TravaSerie(db, serie, oque);
}

int Proximo(QSqlDatabase db, const TSerieNumerada& serie) {
  Trava(db, serie);
  return MaiorMaisUm(db, serie, OqueNumeracao(serie));
}

int Proximo(QSqlDatabase db, const TSerieNumerada& serie, int mostrado) {
  const int proximo = Proximo(db, serie);
  if (mostrado <= 0 || mostrado == proximo) return proximo;
  return NumeroTomado(db, serie, mostrado) ? proximo : mostrado;
}

int Grava(QSqlDatabase db, const TSerieNumerada& serie, const std::function<void(int)>& grava) {
  ConfereSerie(serie);
  const QString oque = OqueNumeracao(serie);
  if (!db.isValid() || !db.isOpen())
    throw ENumeracao(TextoFalha(oque, false), QStringLiteral("conexão fechada"));
  const bool propria = db.transaction();
  try {
    TravaSerie(db, serie, oque);
    int numero = 0;
    for (int tentativa = 1;; ++tentativa) {
      numero = MaiorMaisUm(db, serie, oque);
      if (!grava) break;
      TPontoSalvamento ponto(db);
      try {
        grava(numero);
        ponto.Libera();
        break;
      } catch (const std::exception& e) {
        ponto.Desfaz();
        // A writer that does not draw through this routine took the number meanwhile: the
        // highest is read again and the row written once more.
        if (tentativa < kTentativasNumeracao && NumeroTomado(db, serie, numero)) continue;
        // The row's key holds more than the number (a SEQUENCIA beside it) and a row written
        // elsewhere already has it: said in the program's words, the engine's kept apart.
        if (dynamic_cast<const ENumeracao*>(&e) == nullptr && ChaveRecusadaNumeracao(QString::fromUtf8(e.what())))
          throw ENumeracao(QStringLiteral("Não foi possível gravar %1: a chave da linha já pertence a outro registro "
                                          "do banco de dados.")
                               .arg(oque),
                           QString::fromUtf8(e.what()));
        throw;
      } catch (...) {
        ponto.Desfaz();
        if (tentativa >= kTentativasNumeracao || !NumeroTomado(db, serie, numero)) throw;
      }
    }
    if (propria && !db.commit()) throw ENumeracao(TextoFalha(oque), db.lastError().text());
    return numero;
  } catch (...) {
    if (propria) db.rollback();
    throw;
  }
}

int Previsto(const QSqlDatabase& db, const TSerieNumerada& serie) {
  ConfereSerie(serie);
  const QString oque = OqueNumeracao(serie);
  if (!db.isValid() || !db.isOpen())
    throw ENumeracao(TextoFalha(oque, false), QStringLiteral("conexão fechada"));
  return MaiorMaisUm(db, serie, oque);
}

}  // namespace Numeracao

// ---- Rows two transactions may make under one key at once ----

TPontoSalvamento::TPontoSalvamento(QSqlDatabase db) : m_db(db) {
  static std::atomic<quint64> serie{0};
  if (m_db.driverName() != QLatin1String("QFIREBIRD")) return;
  m_nome = QStringLiteral("SP_QUARN_%1").arg(++serie);
  m_ativo = Executa(QStringLiteral("SAVEPOINT ") + m_nome);
}

TPontoSalvamento::~TPontoSalvamento() { Libera(); }

void TPontoSalvamento::Libera() {
  if (m_ativo) Executa(QStringLiteral("RELEASE SAVEPOINT ") + m_nome);
  m_ativo = false;
}

void TPontoSalvamento::Desfaz() {
  if (m_ativo) {
    Executa(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_nome);
    Executa(QStringLiteral("RELEASE SAVEPOINT ") + m_nome);
  }
  m_ativo = false;
}

bool TPontoSalvamento::Executa(const QString& sql) {
  QSqlQuery q(m_db);
  return q.exec(sql);
}

namespace {

// Runs corpo in db's open transaction, or in one of its own (committed when corpo returns,
// rolled back when it raises).
template <class F>
auto NaTransacaoRegistro(QSqlDatabase& db, const QString& descricao, F corpo) -> decltype(corpo()) {
  if (!db.isValid() || !db.isOpen())
    throw ENumeracao(Numeracao::TextoFalhaRegistro(descricao, false), QStringLiteral("conexão fechada"));
  const bool propria = db.transaction();
  try {
    auto r = corpo();
    if (propria && !db.commit())
      throw ENumeracao(Numeracao::TextoFalhaRegistro(descricao, Numeracao::ChaveOcupada(db.lastError())),
                       db.lastError().text(), Numeracao::ChaveOcupada(db.lastError()));
    return r;
  } catch (...) {
    if (propria) db.rollback();
    throw;
  }
}

// The failure of a statement of a row's write, in the program's words.
[[noreturn]] void FalhaRegistro(const QSqlQuery& q, const QString& descricao) {
  const bool ocupada = Numeracao::ChaveOcupada(q.lastError());
  throw ENumeracao(Numeracao::TextoFalhaRegistro(descricao, ocupada), q.lastError().text(),
                   ocupada && !Numeracao::EsperaEsgotada(q.lastError()));
}

}  // namespace

namespace Numeracao {

bool AtualizaOuInclui(QSqlDatabase db, const QString& atualiza, const QVariantList& valoresAtualiza,
                      const QString& inclui, const QVariantList& valoresInclui, const QString& descricao) {
  return NaTransacaoRegistro(db, descricao, [&]() -> bool {
    QString ultimo;
    for (int tentativa = 1; tentativa <= kTentativasNumeracao; ++tentativa) {
      QSqlQuery upd(db);
      if (!ExecutaRegistro(upd, atualiza, valoresAtualiza)) FalhaRegistro(upd, descricao);
      if (upd.numRowsAffected() > 0) return false;
      TPontoSalvamento ponto(db);
      QSqlQuery ins(db);
      if (ExecutaRegistro(ins, inclui, valoresInclui)) {
        ponto.Libera();
        return true;
      }
      ponto.Desfaz();
      // Another transaction made the row first (its insert committed while this one waited on the
      // key): the update finds it now.
      if (!ChaveOcupada(ins.lastError()) || EsperaEsgotada(ins.lastError())) FalhaRegistro(ins, descricao);
      ultimo = ins.lastError().text();
    }
    throw ENumeracao(TextoFalhaRegistro(descricao), ultimo, true);
  });
}

int ProximoContador(QSqlDatabase db, int empresa, int revenda, const QString& tabela, const QString& campo,
                    int incremento) {
  const QString oque = QStringLiteral("o numerador %1/%2").arg(tabela, campo);
  if (tabela.trimmed().isEmpty() || campo.trimmed().isEmpty())
    throw ENumeracao(TextoFalha(oque, false), QStringLiteral("tabela e campo do numerador devem ser informados"));
  if (incremento < 1)
    throw ENumeracao(TextoFalha(oque, false), QStringLiteral("incremento do numerador inválido [%1]").arg(incremento));
  if (!db.isValid() || !db.isOpen()) throw ENumeracao(TextoFalha(oque, false), QStringLiteral("conexão fechada"));
  const QVariantList chave{empresa, revenda, campo, tabela};
  // One advance in the transaction open on db.
  auto avanca = [&]() -> int {
    const bool primeiro = AtualizaOuInclui(
        db,
        QStringLiteral("update GER_NUMERADOR set PROXIMO_NUMERO = coalesce(PROXIMO_NUMERO, 1) + ? where EMPRESA = ? "
                       "and REVENDA = ? and NUMERADOR = ? and TABELA = ?"),
        QVariantList{incremento} + chave,
        QStringLiteral("insert into GER_NUMERADOR (EMPRESA, REVENDA, NUMERADOR, TABELA, PROXIMO_NUMERO) values (?, ?, "
                       "?, ?, ?)"),
        chave + QVariantList{1 + incremento}, oque);
    if (primeiro) return 1;
    QSqlQuery q(db);
    if (!ExecutaRegistro(q,
                         QStringLiteral("select PROXIMO_NUMERO from GER_NUMERADOR where EMPRESA = ? and REVENDA = ? and "
                                        "NUMERADOR = ? and TABELA = ?"),
                         chave))
      throw ENumeracao(TextoFalha(oque, false), q.lastError().text());
    if (!q.next()) throw ENumeracao(TextoFalha(oque, false), QStringLiteral("numerador não encontrado após o incremento"));
    return q.value(0).toInt() - incremento;
  };
  for (int tentativa = 1;; ++tentativa) {
    // transaction() fails when the caller already holds one: then the number is taken in it.
    if (!db.transaction()) return avanca();
    try {
      const int n = avanca();
      if (!db.commit())
        throw ENumeracao(TextoFalha(oque, ChaveOcupada(db.lastError())), db.lastError().text(),
                         ChaveOcupada(db.lastError()) && !EsperaEsgotada(db.lastError()));
      return n;
    } catch (const ENumeracao& e) {
      db.rollback();
      // A conflict (a deadlock, another transaction's row) goes again in a new transaction.
      if (tentativa >= kTentativasNumeracao * 5 || !e.Ocupada()) throw;
      QThread::msleep(static_cast<unsigned long>(tentativa));
    }
  }
}

QDateTime GravaMensagem(QSqlDatabase db, const TMensagemUsuario& m) {
  const QString oque = QStringLiteral("a mensagem para o usuário %1").arg(m.Destino);
  return NaTransacaoRegistro(db, oque, [&]() -> QDateTime {
    QDateTime quando = m.Quando.isValid() ? m.Quando : QDateTime::currentDateTime();
    QString ultimo;
    for (int tentativa = 1; tentativa <= kTentativasNumeracao; ++tentativa) {
      // The moments the two users' committed messages already hold are passed over at once.
      for (;;) {
        QSqlQuery q(db);
        if (!ExecutaRegistro(q,
                             QStringLiteral("select count(*) from GER_MENSAGEM where DTA_MENSAGEM = ? and "
                                            "USUARIO_ORIGEM = ? and USUARIO_DESTINO = ?"),
                             {quando, m.Origem, m.Destino}))
          FalhaRegistro(q, oque);
        if (!q.next() || q.value(0).toLongLong() == 0) break;
        quando = quando.addSecs(-1);
      }
      TPontoSalvamento ponto(db);
      QSqlQuery ins(db);
      if (ExecutaRegistro(ins,
                          QStringLiteral("insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, "
                                         "ASSUNTO, MENSAGEM, SITUACAO) values (?, ?, ?, ?, ?, ?)"),
                          {quando, m.Origem, m.Destino, m.Assunto, m.Mensagem, m.Situacao})) {
        ponto.Libera();
        return quando;
      }
      ponto.Desfaz();
      // Another workstation took the moment while this one wrote (its insert waited, then the key
      // refused it): a second earlier.
      if (!ChaveOcupada(ins.lastError()) || EsperaEsgotada(ins.lastError())) FalhaRegistro(ins, oque);
      ultimo = ins.lastError().text();
      quando = quando.addSecs(-1);
    }
    throw ENumeracao(TextoFalhaRegistro(oque), ultimo, true);
  });
}

}  // namespace Numeracao
