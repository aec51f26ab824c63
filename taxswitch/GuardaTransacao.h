#pragma once
// One database transaction of the shared connection, held for the life of this object: begun
// by the constructor, rolled back by the destructor unless Comita succeeded. A definitive run
// holds one of these per adjustment invoice, so that an exception or an early return can never
// leave the invoice's writes pending.

#include <QString>

class TdmConexao;

class TGuardaTransacao {
 public:
  // Begins the transaction; Ativa() is false when it could not be begun (MensagemErro says why).
  // SoLeitura: a transaction that only reads (a write in it fails).
  explicit TGuardaTransacao(TdmConexao& Conexao, bool SoLeitura = false);
  ~TGuardaTransacao();
  TGuardaTransacao(const TGuardaTransacao&) = delete;
  TGuardaTransacao& operator=(const TGuardaTransacao&) = delete;

  // The transaction is open and neither committed nor rolled back yet.
  bool Ativa() const { return FAtiva; }
  bool Comitada() const { return FComitada; }
  // Commits; false (and the transaction rolled back) when the commit fails.
  bool Comita();
  // Rolls back when still open; false when the rollback itself failed.
  bool Desfaz();
  QString MensagemErro() const { return FMensagemErro; }

 private:
  TdmConexao& FConexao;
  bool FAtiva = false;
  bool FComitada = false;
  QString FMensagemErro;
};
