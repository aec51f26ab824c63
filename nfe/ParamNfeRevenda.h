#pragma once
// The NF-e settings of a dealership loaded into the application object, the service probe
// before an emission, the status query of one key and the DANFE print context. The
// general-functions server publishes them under the same names (its methods forward here).

#include <QString>
#include <QStringList>

#include "platform/rtl/SysUtils.h"

class TAplicacao;
class TSQLConnection;

// Loads the settings of the company and dealership (-1: the session's) for the note kind
// ("NFe", "NFCe", "CFe"); a production dealership whose CNPJ root is one of the installation's
// test companies (TAplicacao::CnpjsEmpresasTeste) gets the homologation addresses. Database
// errors raise.
void CarregaParamNfeRevenda(TAplicacao& Aplicacao, TSQLConnection* Conexao, int pEmpresa, int pRevenda,
                            const QString& pTipoNota);

// Loads the settings, then probes the services; true means "go on".
bool VerificaServidoNFeQel(TAplicacao& Aplicacao, TSQLConnection* Conexao, int pEmpresa, int pRevenda,
                           QString& PDescrStatusNFE, QString& PStatusNFE, bool pEmissaoNfe, const QString& pTipoNota);

// The middleware probe of NFC-e: the status of a synthetic NFC-e key.
QString ConsultaStatusNorvel(TAplicacao& Aplicacao);
// The synthetic NFC-e key of the probe (44 digits, its own check digit last).
QString ChaveSinteticaNorvel(const TAplicacao& Aplicacao, TDateTime Agora);

// The status of one key at the authority (or the middleware for NFC-e and CF-e).
void ConsultaNfe(TAplicacao& Aplicacao, const QString& pChaveNFe, QString& pStatus, QString& pMotivo, QString& pProtoco,
                 QString& pDtHrProcessamento);

// What the DANFE print of the key needs: integration kind 0, logo and watermark.
void CriaImprimeDanfe(TSQLConnection* Conexao, int pEmpresa, int pRevenda, const QString& pChaveNFe,
                      int& pTipoIntegracaoNFe, QString& pLogotipo, QString& pMarcaDagua);

// The dealership data of the DANFE print (logo, four-decimal parts), read on construction.
class TImprimeDanfe {
 public:
  TImprimeDanfe(int PEmpresa, int PRevenda, TSQLConnection* PConexao, const QString& PChaveNfe);
  const QString& Logotipo() const { return FLogotipo; }
  const QString& MarcaDagua() const { return FMarcaDagua; }
  bool Utiliza4DecimaisPecas() const { return FUtiliza4DecimaisPecas; }

 private:
  QString FLogotipo, FMarcaDagua;
  bool FUtiliza4DecimaisPecas = false;
};
