#pragma once
// The vehicle classifieds and credit service (credentials, catalogues, prices, dealers, ads and
// their images, on the classifieds site and its market places) through the classifieds library
// (libZbICarros01, loaded on first call; its header documents the request and reply bodies).
// A dealership without GER_REVENDA.ID_NO_ICARROS does not use the service: every method then does
// nothing and answers empty. A failure raises "Erro ao processar serviço [<name>]: <text>".
// Applying the replies to local catalogue, ad and plan tables is not done here: the service's
// replies are handed back as they come.
#include <QJsonObject>
#include <QString>
#include <memory>
#include <optional>

class TBibliotecaDinamica;
class TSQLConnection;

class TICarrosMetodosClass {
 public:
  // With UtilizaiCarros the classifieds library is started (and ended with the object).
  explicit TICarrosMetodosClass(bool UtilizaiCarros);
  ~TICarrosMetodosClass();
  TICarrosMetodosClass(const TICarrosMetodosClass&) = delete;
  TICarrosMetodosClass& operator=(const TICarrosMetodosClass&) = delete;

  // The services; 3, 5 and 6 take the segment ("CARRO", "CAMINHAO" or "MOTO") last.
  QString ICarrosServico1(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda, const QString& pPassword, const QString& pUsername, const QString& pPasswordF, const QString& pUsernameF);
  void ICarrosServico2(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda);
  void ICarrosServico3(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda, const QString& pSegmento);
  void ICarrosServico4(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda);
  void ICarrosServico5(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda, const QString& pSegmento);
  void ICarrosServico6(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda, const QString& pSegmento);
  void ICarrosServico7(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda);
  void ICarrosServico8(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda);
  void ICarrosServico10(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda, int pAno, int pKm, double pVersaoID, double& pPrecoFipe, double& pPrecoFipeBrasil, double& pPrecoMaximoBrasil, double& pPrecoMinimoBrasil, double& pPrecoMedioBrasil, double& pPrecoFipeUF, double& pPrecoMaximoUF, double& pPrecoMinimoUF, double& pPrecoMedioUF);
  void ICarrosServico11(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda);
  void ICarrosServico12(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda);
  QString ICarrosServico13(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda, const QString& pVeiculo, int pCor, int pPorta, int pCombustivel, int pKm, int PAnoModelo, int pAnoProd, int pVersao, int pPlanID, int pPrioridade, double pPreco, double pPrecoRevenda, const QString& pPlaca, const QString& pTexto, const QString& pOpcionais, bool pRecurso1);
  QString ICarrosServico14(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda, int pAnuncioID);
  QString ICarrosServico16(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda, const QString& pVeiculo, int pCor, int pPorta, int pCombustivel, int pKm, int PAnoModelo, int pAnoProd, int pVersao, int pAnuncio, int pPlanID, int pPrioridade, double pPreco, double pPrecoRevenda, const QString& pPlaca, const QString& pTexto, const QString& pOpcionais, bool pRecurso1);
  int ICarrosServico17(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda, int pAnuncioID, const QString& pFoto, const QString& pTipoFoto);
  QString ICarrosServico18(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda, int pAnuncioID, int pImagemID);
  QString ICarrosServico19(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda, const QString& pOrdem, int pAnuncioID);
  QString ICarrosServico70(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda, const QString& pAnuncio, const QString& pVeiculo, int pCor, int pPorta, int pCombustivel, int pKm, int PAnoModelo, int pAnoProd, int pVersao, int pPlanID, int pPrioridade, int pMakeId, int pModelId, double pDealerPhone, double pPreco, double pPrecoRevenda, const QString& pPlaca, const QString& pTexto, const QString& pOpcionais, const QString& pState, const QString& pTipoAnuncio, bool pRecurso1);
  QString ICarrosServico71(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda, const QString& pAnuncioID);
  void ICarrosServico72(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda);
  QString ICarrosServico73(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda, const QString& pAnuncioID, const QString& pFoto, const QString& pTipoFoto, int pOrdem);
  QString ICarrosServico74(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda, const QString& pAnuncioID, const QString& pImagemID);

 private:
  // One request of the service to the library; nothing (and no request) when the dealership does
  // not use the service.
  std::optional<QJsonObject> Executa(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda, int Servico,
                                     const QString& Nome, const QJsonObject& Parametros);
  std::unique_ptr<TBibliotecaDinamica> FBiblioteca;
  bool FInicializou = false;
};
