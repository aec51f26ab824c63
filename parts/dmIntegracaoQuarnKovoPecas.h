#pragma once
// The parts business-rule module: the ABC/XYZ classification of the items of a dealership with
// the replenishment figures that follow from it, and the monthly classification of customers.
// It has no connection of its own: every entry point takes the connection, the database kind and
// the session values from its caller. The parts server module creates one for each run.
#include <QDateTime>
#include <QString>

#include "platform/rtl/Component.h"

class TDBXCallback;
class TSQLConnection;

class TdmIntegracaoQuarnKovoPecas : public TComponent {
 public:
  explicit TdmIntegracaoQuarnKovoPecas(TComponent* AOwner = nullptr);
  ~TdmIntegracaoQuarnKovoPecas() override;

  // ABC/XYZ classification for a list of dealerships: pEmpresa_revenda holds company.dealership
  // pairs separated by ","; pModelo brand.group pairs separated by "," (empty for all);
  // pItemEstoque below 0 for every item.
  void ExecutaClassificacao(TComponent* pAplicacao, TSQLConnection* pConexao, const QString& pBancoDados,
                            const QString& pMarca, int pEmpresa, int pRevenda, int pUsuario, int pVersaoSQLServer,
                            const QDateTime& pDataProcessamento, TDBXCallback* cbPfMensagem,
                            const QString& pEmpresa_revenda, bool pSomenteOrdemCompra, bool pExecutaRetroativo,
                            const QString& pDataRetroativa, int pItemEstoque, const QString& pModelo);
  // The same for the one dealership pEmpresa/pRevenda (the month close's form).
  void ExecutaClassificacao(TComponent* pAplicacao, TSQLConnection* pConexao, const QString& pBancoDados,
                            const QString& pMarca, int pEmpresa, int pRevenda, int pUsuario, int pVersaoSQLServer,
                            const QDateTime& pDataProcessamento, TDBXCallback* cbPfMensagem, bool pLancaEncerramento,
                            bool pSomenteOrdemCompra, bool pRetroativo, const QString& pDataBaseRetroativo,
                            int pItemEstoque, const QString& pModelo);
  // Classifies again the customers of kinds 1 to 3 whose last classification is older than the
  // end of the month after the processing date. pMotrarMensagem: send progress (needs a callback).
  void ExecutaClassificacaoCliente(TSQLConnection* pConexao, const QString& pBancoDados, int pEmpresa, int pRevenda,
                                   const QDateTime& pDataProcessamento, TDBXCallback* cbPfMensagem,
                                   bool pMotrarMensagem);

  // State of the last run.
  bool bPvErro = false;         // a write failed
  bool bPvProcessando = true;   // the run may go on (reply of the last progress message)
  bool bPvProcessou = false;    // the last run ended normally
};
