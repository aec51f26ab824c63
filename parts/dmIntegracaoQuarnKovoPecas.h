#pragma once
// The parts business-rule module: the ABC/XYZ classification of the items of a dealership with
// the replenishment figures that follow from it, and the monthly classification of customers.
// It has no connection of its own: every entry point takes the connection, the database kind and
// the session values from its caller. The parts server module creates one for each run.
//
// Sources: dmIntegracaoQuarnKovoPecas.cpp (frame, working days, library calls, customer run),
// dmIntegracaoQuarnKovoPecasClassificacao.cpp (the item classification and the month carry-over).
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

#include "platform/rtl/Component.h"
#include "platform/rtl/SysUtils.h"

class TBibliotecaDinamica;
class TDataSet;
class TDataSetProvider;
class TDBXCallback;
class TRegraAberturaPadrao;
class TSQLConnection;
class TSQLDataSet;

// The text cut at every Separador (trimmed first; pieces are not trimmed): an empty text gives no
// piece, a text ending in the separator gives a last empty piece.
QStringList SeparaLista(const QString& Texto, const QString& Separador);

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

  // ---- Services both runs share ----
  // Working days of the month in the dealership's calendar (half-shift days weigh
  // PEC_PARAMETRO.VALOR_MEIO_TURNO); 0 and message 2043 when the month has no calendar row.
  double DiasUteisEmpRev(int Empresa, int Revenda, int Mes, int Ano, const QString& pBancoDados,
                         TDBXCallback* cbPfMensagem);
  // The general library's calls on the caller's connection and session (pAplicacao: the
  // application object). A failure of the library raises EDatabaseError with its text.
  int BuscaProximoNumeroTran(TComponent* pAplicacao, TSQLConnection* PConexao, int PEmpresa, int PRevenda,
                             const QString& PTabela, const QString& PCampo, const QString& pBancoDados,
                             int pVersaoSQLServer, int PIncremento);
  QString DataHoraBD(TComponent* pAplicacao, TSQLConnection* pConexao, bool DataBanco, bool FusoHorario);
  double CalculaCustoReposicao(TComponent* pAplicacao, TSQLConnection* pConexao, int PEmpresa, int PRevenda,
                               int Codigo_Interno);
  // The standard open rule with the module's sPbBanco and iPbRevenda.
  void sdsPadraoBeforeOpen(TDataSet& DataSet);
  // Status texts meant for a local display: this module has none.
  void AtualizaStatus(TDBXCallback* cbPfMensagem, const QString& Texto);

  // Rounding of a replenishment quantity by the dealership's fraction thresholds (already
  // divided by 100000): up when the fraction (plus 0.00001) exceeds the threshold of its range.
  static double ArredondaFracao(double Valor, double FracaoAbaixoDeUm, double FracaoAPartirDeUm);

  // State of the last run.
  bool bPvErro = false;         // a write failed
  bool bPvProcessando = true;   // the run may go on (reply of the last progress message)
  bool bPvProcessou = false;    // the last run ended normally
  bool bPvCarregouMes = false;  // the last single-dealership run carried the month over
  TDateTime tPvDataNova = 0;    // cut-off of the customer classification
  TDateTime tPvDataNova2 = 0;   // processing date kept by the customer classification
  QString sPvFiltro_RevendaMsg;
  QString sPvFiltro_Revenda;
  int iPvEmpresa = 0;
  int iPvRevenda = 0;
  QString sPbBanco;
  int iPbRevenda = 0;

  // Components of the module.
  TSQLDataSet* sdsAuxA = nullptr;
  TSQLDataSet* sdsAuxB = nullptr;
  TSQLDataSet* sdsEncerra = nullptr;
  TSQLDataSet* sdsClassifica = nullptr;
  TSQLDataSet* sdsModReposicao = nullptr;
  TSQLDataSet* sdsModFreq = nullptr;
  TSQLDataSet* sdsAux = nullptr;
  TSQLDataSet* sdsConsultaLoc1 = nullptr;
  TSQLDataSet* sdsAAux = nullptr;
  TDataSetProvider* dspAAux = nullptr;
  TDataSetProvider* dspClassifica = nullptr;

  // A period of the item classification: the k-th month before the base month.
  struct TPeriodo {
    int Mes = 0;
    int Ano = 0;
    int Peso = 0;
    double DiasUteis = 0;
  };
  // The SELECT of the weighted periods' demand of the items of the company (the periods taken
  // while their weight is above 0); empty when no period is weighted. Values are parameters:
  // Empresa, then Revenda<k>, Ano<k>, Mes<k> per period, filled by the caller from the list.
  static QString MontaSQLPeriodos(const QList<TPeriodo>& Periodos);

 private:
  // Stores the kind and dealership of the open rule and points the datasets at the connection.
  void Prepara(TSQLConnection* pConexao, const QString& pBancoDados, int pRevenda);
  TSQLDataSet& Abre(TSQLDataSet& ds, const QString& sql, const QVariantList& valores = {});
  int Executa(TSQLDataSet& ds, const QString& sql, const QVariantList& valores = {});
  // Sends kind#$#text when a callback is given; the reply becomes bPvProcessando.
  void Envia(TDBXCallback* cbPfMensagem, const QString& Tipo, const QString& Texto);
  void AtualizaLibGeral(TComponent* pAplicacao, TSQLConnection* pConexao, const QString& pBancoDados);
  void CarregaMes(int pEmpresa, int pRevenda, const QDateTime& pDataProcessamento, const QString& pPrefixo,
                  TDBXCallback* cbPfMensagem);
  void CarregaArmazem(int pEmpresa, int pRevenda, const QDateTime& pDataProcessamento);
  void GravaLogClasseABC(TComponent* pAplicacao, TSQLConnection* pConexao, const QString& pBancoDados,
                         int pVersaoSQLServer, int pUsuario, int pEmpresa, int pRevenda, int pItem,
                         const QString& pClasse, int pAno, int pMes);

  std::unique_ptr<TRegraAberturaPadrao> FRegra;
  std::unique_ptr<TBibliotecaDinamica> FGeral01;
};
