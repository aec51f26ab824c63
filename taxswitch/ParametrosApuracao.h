#pragma once
// Every value the parts run takes from the work form (TForm1), gathered once when "Executar"
// is clicked, so that the run can be called and tested without a window.
//
// Lists keep the edit's text as the user picked it (quoted or not, "," or ", " separated);
// the run cuts them into items and binds each item as a query parameter.

#include <QString>
#include <QStringList>
#include <array>

#include "platform/rtl/SysUtils.h"

// rgBasePecasOriginais
enum class TBasePecasOriginais { UltimaCompra = 0, CustoMedio = 1 };
// rgCasoNaoTemBaseICMSRetUltCompra: 0 "Desconsiderar o ajuste para este item;",
// 1 "Considerar o Custo Médio do item;", Nenhum when no item is chosen (after "Custo Médio").
enum class TCasoSemBaseRetido { Desconsiderar = 0, ConsiderarCustoMedio = 1, Nenhum = -1 };

struct TParametrosApuracao {
  // ---- Session and dealership (FormShow) ----
  int Empresa = 1;                   // edtCodEmpresa
  int Revenda = 1;                   // edtCodRevenda
  QString BancoDados = "INTERBASE";  // the session's database kind
  // Firebird (or InterBase): every kind but Oracle and SQL Server.
  bool BancoFirebird() const {
    return BancoDados != QLatin1String("ORACLE") && BancoDados != QLatin1String("SQLSERVER");
  }
  QString UFRevenda;                 // UFRevenda: state of the dealership, for the file names
  int ClienteRevenda = 0;            // iPvClienteRevenda
  bool ImprimeNFAjusteInv = false;   // bPVImprimeNFAjusteInv: the invoice is printable (990-line cut)
  bool UsaNFeletronica = false;      // bPvUsaNFeletronica
  QString TipoIntegracao;            // sPvTipoIntegracao

  // ---- Dates ----
  TDateTime DataCorte = 0;       // dtAnoMes: cut-over date (its year/month select PEC_ESTOQUEINICIAL)
  QString DataCorteTexto;        // dtAnoMes as typed, for the process log header
  TDateTime DataNotaAjuste = 0;  // dpDataNFInvent
  QString DataNotaAjusteTexto;   // dpDataNFInvent as shown, for the process log header
  TDateTime Hoje = 0;            // today's date (0: Date() at the start of the run)
  TDateTime InicioExecucao = 0;  // local date-time at the start of the run (0: Now()); names the files

  // ---- Rate and filters ----
  QString AliquotaTexto;       // edtAliquota as typed ("17,00")
  double Aliquota = 0;         // its numeric value (percent)
  QString ClassFiscais;        // edtClassFiscais: NCM codes, comma separated
  QString CodigoTeste;         // EdtCodigoTeste: internal code(s), comma separated
  QString CodigosTributSaida;  // edtCodigosTribut: exit tax codes of the parts to select
  QString TransacoesEntrada;   // edtTransEntradas: entry transactions ('P01', 'P60')
  QString Grupos;              // edtGrupos: parts groups (numbers)
  QString Fornecedores;        // edtFornecedores: supplier customer codes
  TBasePecasOriginais BasePecasOriginais = TBasePecasOriginais::UltimaCompra;
  // Vehicles: the situations and the transactions of the inventory selection (quoted lists as
  // the pick-lists give them) and "Tipos de Veículo" (0 new, 1 used, 2 all).
  QString Situacoes;           // edtSituacoes
  QString TransacoesVeiculos;  // edtTipoTransacao
  int TipoVeiculo = 0;         // RdgTipoVeiculo
  TCasoSemBaseRetido CasoSemBase = TCasoSemBaseRetido::ConsiderarCustoMedio;

  // ---- Run kind and the adjustment invoice ----
  bool GeraDefinitiva = false;    // chkGeraDefinitiva
  bool IntegraPisCofins = false;  // ckbIntegraPisCofins
  QString TransacaoAjuste;        // edtCodTransacao / dblckTransacao
  int Departamento = -1;          // dblckDepartamento key (-1: none)
  QString DepartamentoTexto;      // as shown, for the log header (empty when none)
  int ViaTransporte = -1;         // dblckViaTransporte key (-1: none)
  QString ViaTransporteTexto;     // as shown, for the log header (empty when none)

  // ---- Tax-code pairs (ConfereCodTributPecas) ----
  bool SoAtualizaCodTributPecas = false;  // bPvSoAtualizaCodTributPecas: selection for the swap only
  bool UsarEstesCodTribut = false;        // ckbUsarEstesCodTribut
  std::array<QString, 10> CodTribAnt;     // CodTribAnt1..10 (1-5 entry, 6-10 exit), empty: unused
  std::array<QString, 10> CodTribNov;     // CodTribNov1..10
  bool SoAtualizaCodTributVeic = false;   // bPvSoAtualizaCodTributVeic: vehicle list for the swap only
  bool UsarEstesCodTributVeic = false;    // ckbUsarEstesCodTributVeic (the vehicle pairs are 1-5)

  // ---- Files ----
  QString PastaTrabalho;  // working folder of the run files (empty: the current folder)
};
