#pragma once
// Internal helpers shared by the sources of the general, parts and CRM libraries (not part of
// any call interface): text conversion across the C interface, the thread-local result and
// error buffers, the session snapshot and the connection handed over by the program, and
// bound queries on that connection. Everything has internal linkage, so each library keeps its
// own buffers.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <stdexcept>
#include "platform/libs/ZbGeral01/ZbTipos.h"

namespace {

QString ZbTexto(const char16_t* t) { return t ? QString::fromUtf16(t) : QString(); }

// Result texts: one buffer per thread, valid until the next text-returning call.
const char16_t* ZbDevolveTexto(const QString& t) {
  thread_local QString buffer;
  buffer = t;
  return reinterpret_cast<const char16_t*>(buffer.utf16());
}

// Text of the last failure of a business call on this thread ("" after a successful one).
QString& ZbErro() {
  thread_local QString erro;
  return erro;
}

// What the program handed over with the last DLL_AtualizaTAplicacao... call of this thread.
struct ZbContexto {
  int Empresa = 0;
  int Revenda = 0;
  int Usuario = 0;
  QString BancoDados;
  int QtdHorasDifServidor = 0;
  double DataProcessamento = 0;
  int NfeAmbiente = 0;
  QString Conexao;
  int ChaveSessao = 0;
};

ZbContexto& ZbSessao() {
  thread_local ZbContexto ctx;
  return ctx;
}

[[maybe_unused]] void ZbAtualizaContexto(const ZbAplicacao* apl, const char16_t* conexao, int32_t chave) {
  ZbContexto& c = ZbSessao();
  if (apl) {
    c.Empresa = apl->Empresa;
    c.Revenda = apl->Revenda;
    c.Usuario = apl->Usuario;
    c.BancoDados = ZbTexto(apl->BancoDados);
    c.QtdHorasDifServidor = apl->QtdHorasDifServidor;
    c.DataProcessamento = apl->DataProcessamento;
    c.NfeAmbiente = apl->NfeAmbiente;
  }
  c.Conexao = ZbTexto(conexao);
  c.ChaveSessao = chave;
}

// The failure of a business call; caught at the interface and kept in ZbErro.
struct ZbFalha : std::runtime_error {
  explicit ZbFalha(const QString& t) : std::runtime_error(t.toStdString()) {}
};

QSqlDatabase ZbConexao(const QString& nome) {
  if (nome.isEmpty()) throw ZbFalha(QStringLiteral("Conexão com o banco de dados não informada à biblioteca."));
  QSqlDatabase db = QSqlDatabase::database(nome, false);
  if (!db.isValid() || !db.isOpen())
    throw ZbFalha(QStringLiteral("Conexão [%1] não está aberta.").arg(nome));
  return db;
}

[[maybe_unused]] QSqlDatabase ZbConexaoSessao() { return ZbConexao(ZbSessao().Conexao); }

// Runs a statement with bound values; raises ZbFalha with the driver's text.
QSqlQuery ZbExecuta(const QSqlDatabase& db, const QString& sql, const QVariantList& valores = {}) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!q.prepare(sql)) throw ZbFalha(q.lastError().text() + QStringLiteral(" [") + sql + QStringLiteral("]"));
  for (const QVariant& v : valores) q.addBindValue(v);
  if (!q.exec()) throw ZbFalha(q.lastError().text() + QStringLiteral(" [") + sql + QStringLiteral("]"));
  return q;
}

// First column of the first row; an invalid QVariant when there is no row.
[[maybe_unused]] QVariant ZbEscalar(const QSqlDatabase& db, const QString& sql, const QVariantList& valores = {}) {
  QSqlQuery q = ZbExecuta(db, sql, valores);
  return q.next() ? q.value(0) : QVariant();
}

// The platform's own Firebird driver (platform/data/FirebirdDriver.h).
[[maybe_unused]] bool ZbFirebird(const QSqlDatabase& db) { return db.driverName() == QLatin1String("QFIREBIRD"); }

// Runs f as one business call: clears the error, keeps the text of a failure and gives falha.
template <class T, class F>
T ZbChamada(T falha, F f) {
  ZbErro().clear();
  try {
    return f();
  } catch (const std::exception& e) {
    ZbErro() = QString::fromStdString(e.what());
    if (ZbErro().isEmpty()) ZbErro() = QStringLiteral("Erro na biblioteca.");
  } catch (...) {
    ZbErro() = QStringLiteral("Erro na biblioteca.");
  }
  return falha;
}

}  // namespace
