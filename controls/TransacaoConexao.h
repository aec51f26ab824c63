#pragma once
// A transaction for a group of statements of a control on its own connection: begun when the
// connection has none open, committed by Commit, rolled back when the guard goes without a
// commit. When the caller already holds a transaction the statements run inside it and the
// guard neither commits nor rolls back (a failure then reaches the caller, whose transaction
// decides).

class TSQLConnection;

class TTransacaoConexao {
 public:
  explicit TTransacaoConexao(TSQLConnection& conexao);
  ~TTransacaoConexao();
  TTransacaoConexao(const TTransacaoConexao&) = delete;
  TTransacaoConexao& operator=(const TTransacaoConexao&) = delete;

  void Commit();
  // The guard began the transaction itself.
  bool Propria() const { return m_propria; }

 private:
  TSQLConnection& m_conexao;
  bool m_propria = false;
  bool m_fechada = false;
};
