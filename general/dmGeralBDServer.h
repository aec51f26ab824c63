#pragma once
// The server module behind TdmGeralBD: the providers of the parts picker (stock per dealership,
// detail, alternatives, kits, the picker list), of the internal messages (received and sent), of
// the department objectives and of the cost and profitability tables, and two computations: the
// ICMS partition surcharge of a CFOP for a customer's state and the values the parts picker shows
// for one part. One shared instance, created by TdmGeralBD; calls must not overlap (the two query
// datasets are shared by the operations). Never shows a window.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "platform/rtl/Component.h"

class TDataSet;
class TDataSetProvider;
class TRegraAberturaPadrao;
class TSQLDataSet;

class TdmGeralBDServer : public TComponent {
 public:
  // Creates the datasets and providers and runs DataModuleCreate.
  explicit TdmGeralBDServer(TComponent* AOwner = nullptr);
  ~TdmGeralBDServer() override;

  void DataModuleCreate(TComponent* Sender);
  // Connects every SQL dataset to the main connection, installs the open rule where a dataset
  // has no BeforeOpen of its own and adapts commands with parameters to the database kind once.
  void SetaConexao();
  void sdsPadraoBeforeOpen(TDataSet& DataSet);
  void CriadmServer() {}
  void FechaSds(const QString& pNomeSds);
  int ShowModalQuarn();

  // The first FAT_CFOP_UF row of the CFOP (session company and dealership, rates that differ,
  // only when the dealership uses the surcharge) for pUFCliente with both rates above 0 gives
  // pPercAcrescimoPartilha; otherwise it keeps its value.
  void RetornaPercAcrePartilha(int pCFOP, const QString& pUFCliente, double& pPercAcrescimoPartilha);
  // The picker values of one part: class, ideal turnover and delivery days; unless pPreco, also
  // the real price (policies, promotions), the available quantity and the cost price.
  void AtualizaSelPeca(double& pGiroIdeal, double& pPrecoReal, double& pPrecoCusto, double& pDisponivel,
                       int& pPrazoEntrega, QString& pClABC123, QString& pTemPromocao, int pItemEstoque,
                       int pItemEstoqueSubstituto, bool pPreco, const QString& pValorizacao, const QString& pPromocoes,
                       double pPctPolitica1Gar, double pPctPolitica2Gar, double pPctPolitica3Gar,
                       double pPctPolitica4Gar, double pValPreco, bool pUtilizaPoliticaItem, int pDepartamento,
                       double dLcPctPoliticaOrigem);

  TSQLDataSet* sdsConsultaLoc = nullptr;
  TSQLDataSet* sdsConsultaLoc1 = nullptr;

 private:
  void CriaComponentes();
  TSQLDataSet* CriaSds(const QString& nome, const QString& comando, const QStringList& chaves);
  // Closes ds, sets the text, binds the values by parameter order and opens it.
  TSQLDataSet& Abre(TSQLDataSet& ds, const QString& sql, const QVariantList& valores);
  std::unique_ptr<TRegraAberturaPadrao> FRegra;
};

// The one shared instance (set by its constructor when none is set).
extern TdmGeralBDServer* dmGeralBDServer;
