#pragma once
// The interstate ICMS sharing (DIFAL) of one invoice line to a customer in another state: whether
// it applies, and its base, rates, values at the destination and interstate rates, the poverty
// fund (FCP) with its deferral and the shares of origin and destination states. The decision and
// the values are plain functions of the facts (CalculaICMSOperInter, tested on tables of cases);
// VeSeCalcICMSOperInter reads the facts of a customer, contact and CFOP from the database.
#include <QString>

class TSQLConnection;

struct TFatosICMSOperInter {
  // Customer and operation.
  QString UFEntrega, UFCobranca, IndicadorIE, FisJur, InscricaoEstadual;
  int EnderecoMala = 0;
  QString ConsumidorFinal;    // of the operation, else of the customer's category
  QString IndicadorPresenca;  // of the operation, else of the contact form
  QString UFEntregaClienteEntrega;
  // Separate delivery place (flag E of the decision) and its state.
  bool LocalEntregaConta = false;
  QString UFLocalEntrega;
  // Dealership.
  QString UFRevenda;
  double PctPartilha = 0;
  int AnoDevolucao = 0;  // year of the invoice being returned (0: none)
  QString Metodo;        // method letter of the destination state (already with its fall-backs)
  // Rates of the destination state for the CFOP (percentages); Encontrado false: no row.
  bool CFOPEncontrado = false;
  double AliqDestino = 0, AliqInter = 0, AliqFCP = 0, AliqDiferimento = 0, PctBase = 0;
  double ValorLiq = 0, ValIPI = 0, BCFCP = 0;
};

struct TResultadoICMSOperInter {
  QString PUFCliente;
  bool PCalcICMSOperInter = false;
  double PPctParilhaICMSInter = 0, PAliqICMSUFDest = 0, PAliqICMSUFEnvol = 0, PAliqICMSCombPobre = 0,
         PValICMSPartilUFRem = 0, PValICMSPartilUFDest = 0, PValICMSCombPobreza = 0, PVBCUFDest = 0, PBCFCP = 0,
         PCT_FCP_DIFERIDO = 0, VAL_FCP_DIFERIDO = 0, VAL_FCP_EFETIVO = 0, VAL_ICMS_Normal = 0;
  QString FormaCalcImpostosNT201503;  // "P" when method P ran
  double ValICMSInterUFEnv = 0;       // interstate value of method P
};

// The destination state of the line (before the delivery-place switch).
QString UFDestinoICMSOperInter(const TFatosICMSOperInter& F);
// The sharing percentage: the dealership's, or by the year of the invoice being returned.
double PctPartilhaICMSOperInter(double PctRevenda, int AnoDevolucao);
// Decision and values from the facts. The rates come with the facts; when the decision asks for
// the destination state's rates of the delivery place, Fatos already holds those.
TResultadoICMSOperInter CalculaICMSOperInter(const TFatosICMSOperInter& F);
// The facts of a separate delivery place (customer PCliente) for the session dealership: its
// state registration, its final-consumer flag (the operation's, else its category's), the
// operation's delivery state and the presence indicator (the operation's, else the contact
// form's). False, the outputs untouched, when the customer is not found.
bool ConfereEnderecoEntrega(TSQLConnection* Conexao, const QString& PCliente, const QString& POrigem, int PContato,
                            QString& pUF_ClienteEntrega, QString& pConsumidorFinal_ClienteEntrega,
                            QString& pContribuinte_ClienteEntrega, QString& pIndicadorPresencao_ClienteEntrega);
// Reads the facts (session company and dealership) and computes.
TResultadoICMSOperInter VeSeCalcICMSOperInter(TSQLConnection* Conexao, const QString& PCliente, const QString& PCodCFOP,
                                              const QString& Porigem, int PContato, double PValorLiq, double PValIPI,
                                              double PBCFCP = 0, int AnoDevolucao = 0);
