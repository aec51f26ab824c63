#pragma once
// Session values the general server module reads and writes that the application object does
// not hold (yet): the login results, the agenda dates, the automatic-process switch, the NF-e
// environment, the dealership's brand and the user's discount percentage. One instance per
// process, read and written through SessaoGeral().
#include <QString>
#include "platform/rtl/SysUtils.h"

struct TSessaoGeral {
  QString RamalUsuario;
  int VendedorUsuario = 0;
  int DepartamentoUsuario = 0;
  QString Modalidade;
  int MecanicoUsuario = 0;
  QString TipoMarca;
  int ClienteOSGarantiaFabrica = 0;
  TDateTime DataLembrar = 0;
  TDateTime DataPreAgendado = 0;
  TDateTime DataToleranciaPre = 0;
  TDateTime DataToleranciaLem = 0;
  QString ProcessoLoginAutomatico;  // not empty while the program runs as an automatic process
  int NfeAmbiente = 2;              // 1 production, else homologation
  QString MarcaRevenda;             // brand of the session dealership ("FORD", ...)
  double Pct_Usuario = 0;           // the session user's discount percentage
};

TSessaoGeral& SessaoGeral();
