#pragma once
// The server half of the accounting integration: the wrappers of the accounting library
// (libZbIntegracaoContabil01), one method per library call, and the three providers the client
// module binds to. One instance per process (dmIntegracaoContabilServer), created and owned by
// the client module; other server code calls it directly. Never shows a window (messages for the
// user go through cbPfMensagem as kind + "#$#" + text).
#include <QString>
#include <memory>
#include <stdexcept>

#include "platform/rtl/Component.h"

class TDataSet;
class TDataSetProvider;
class TDBXCallback;
class TSQLConnection;
class TRegraAberturaPadrao;
class TSQLDataSet;
struct ZbAplicacao;

class TdmIntegracaoContabilServer : public TComponent {
 public:
  explicit TdmIntegracaoContabilServer(TComponent* AOwner = nullptr);
  ~TdmIntegracaoContabilServer() override;  // DSServerModuleDestroy

  void DataModuleCreate(TComponent* Sender);
  void DSServerModuleDestroy(TComponent* Sender);
  void sdsPadraoBeforeOpen(TDataSet& DataSet);

  // Starts the library for the main connection and the database version; false when the library
  // refuses the version. pVersaoDll gets the library version whatever the answer.
  bool CriadmServer(QString& pVersaoDll);
  // Nothing: the library is finalised when the module is destroyed.
  void FinalizaIntegracaoContabil01();
  // Closes the module's SQL dataset of that name (a name of no dataset does nothing).
  void FechaSds(const QString& pNomeSds);

  // Tipo "A" posts the note of the operation, "C" reverses its postings (LctoInicial: only those
  // of that note number). Runs on Conexao inside the transaction the caller holds there, so the
  // caller's commit or rollback takes the posting with it; without one open, in a transaction of
  // its own, committed when the library posted and rolled back otherwise. False when the library
  // refused; its text went through cbPfMensagem and stays in UltimoErro().
  bool IntegraContabilidade(const QString& Tipo, TSQLConnection* Conexao, int Usuario, int Empresa, int Revenda,
                            int Operacao, TDBXCallback* cbPfMensagem, int LctoInicial, double Documento,
                            bool VlrLiquido, bool AbaterIss, bool AbaterPCC);
  void SetbPbContaCliente(bool pContaCliente);
  void SetiPbLctoOrigem(int pLctoOrigem);
  int GetiPbLctoOrigem();
  // The text of the library's last refusal ("" after a call that succeeded).
  QString UltimoErro() const;

  int iPvIDSessao = 0;

  TSQLDataSet *sdsAuxiliar, *sdsAtualizaSum, *sdsAuxiliar2;
  TDataSetProvider *dspAuxiliar, *dspAtualizaSum, *dspAuxiliar2;

 private:
  // DLL_AtualizaTAplicacaoIntegracaoContabil01 with the session values and the connection.
  void Atualiza(TSQLConnection* Conexao);
  std::unique_ptr<TRegraAberturaPadrao> FRegra;
  std::unique_ptr<ZbAplicacao> FAplicacaoLib;
  QString FBancoDadosLib;
  bool FIniciada = false;
};

extern TdmIntegracaoContabilServer* dmIntegracaoContabilServer;
