/*
 * Ties a database transaction to a scope: the constructor begins it, Comita or Desfaz ends it, and
 * the destructor rolls back what neither has ended. Both clear FAtiva before calling the
 * connection, so a later call does not end the transaction twice.
 */
#include "taxswitch/GuardaTransacao.h"

#include <QLoggingCategory>

#include "core/dmConexao.h"

Q_LOGGING_CATEGORY(lcGuardaTransacao, "quarn.taxswitch.transacao")

TGuardaTransacao::TGuardaTransacao(TdmConexao& Conexao, bool SoLeitura) : FConexao(Conexao) {
  if (FConexao.EmTransacao()) {
    // Never nest: a transaction left open by someone else is not ours to commit.
    FMensagemErro = QStringLiteral("Já existe uma transação aberta na conexão.");
    return;
  }
  FAtiva = FConexao.IniciaTransacao(SoLeitura);
  if (!FAtiva) FMensagemErro = FConexao.GetMensagemErro();
}

TGuardaTransacao::~TGuardaTransacao() {
  if (FAtiva) {
    qCWarning(lcGuardaTransacao) << "transaction left open: rolled back";
    Desfaz();
  }
}

bool TGuardaTransacao::Comita() {
  if (!FAtiva) return false;
  FAtiva = false;
  FComitada = FConexao.ComitaTransacao();
  if (!FComitada) {
    FMensagemErro = FConexao.GetMensagemErro();
    // A refused commit can leave the transaction open on the shared connection, where it would
    // block the next guard.
    if (FConexao.EmTransacao()) FConexao.RollbackTransacao();
  }
  return FComitada;
}

bool TGuardaTransacao::Desfaz() {
  if (!FAtiva) return true;
  FAtiva = false;
  const bool ok = FConexao.RollbackTransacao();
  if (!ok) FMensagemErro = FConexao.GetMensagemErro();
  return ok;
}
