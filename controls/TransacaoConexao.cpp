/*
 * The two flags decide the ending: m_propria confines it to a transaction begun here, and
 * m_fechada stops a second one.
 */
#include "controls/TransacaoConexao.h"

#include <QLoggingCategory>

#include "platform/data/SQLConnection.h"

Q_LOGGING_CATEGORY(lcTransacaoConexao, "quarn.controls.transacao")

TTransacaoConexao::TTransacaoConexao(TSQLConnection& conexao) : m_conexao(conexao) {
  if (!m_conexao.InTransaction()) {
    m_conexao.StartTransaction();
    m_propria = true;
  }
}

TTransacaoConexao::~TTransacaoConexao() {
  if (!m_propria || m_fechada) return;
  try {
    m_conexao.Rollback();
  } catch (const std::exception& e) {
    qCWarning(lcTransacaoConexao) << "rollback failed:" << e.what();
  }
}

void TTransacaoConexao::Commit() {
  if (!m_propria || m_fechada) return;
  m_conexao.Commit();
  // Set only once the commit has returned, so a commit that throws still leaves the destructor to
  // roll back.
  m_fechada = true;
}
