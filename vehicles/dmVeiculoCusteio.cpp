// Costing-formula line ranges and the vehicle expenses that recompute a vehicle's cost.
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "vehicles/dmVeiculo.h"
#include "vehicles/dmVeiculoCompartilhado.h"
#include "vehicles/dmVeiculoInterno.h"

using veiculo_interno::TComandoVeiculo;

namespace {

bool PreenchidoCusteio(TDataSet& d, const char* campo) {
  TField* f = d.FindField(QLatin1String(campo));
  return f && !f->IsNull() && !f->AsString().isEmpty();
}

double NumeroCusteio(TDataSet& d, const char* campo) {
  TField* f = d.FindField(QLatin1String(campo));
  return f && !f->IsNull() ? f->AsFloat() : 0.0;
}

}  // namespace

void TdmVeiculo::cdsFormulaLinhaPerBeforePost(TDataSet& DataSet) {
  if (NumeroCusteio(DataSet, "LIMITE_INICIAL") > NumeroCusteio(DataSet, "LIMITE_FINAL")) {
    MessageDlg(QStringLiteral("[Erro 2056] Intervalo inicial/final e/ou percentual incorretos."), mtError,
               MsgButtons({mbOK}));
    Abort();
  }
  const bool completo = PreenchidoCusteio(DataSet, "LIMITE_FINAL") && PreenchidoCusteio(DataSet, "LIMITE_INICIAL") &&
                        PreenchidoCusteio(DataSet, "BASE_REFERENCIA") &&
                        PreenchidoCusteio(DataSet, "HISTORICO_PRESENTE") &&
                        (PreenchidoCusteio(DataSet, "PERCENTUAL_FORMULA") || PreenchidoCusteio(DataSet, "VAL_FORMULA"));
  if (!completo) {
    MessageDlg(QStringLiteral("[Erro 2079] Informe todos os campos solicitados para continuar."), mtError,
               MsgButtons({mbOK}));
    Abort();
  }
  TClientDataSet* linha = Cds(QStringLiteral("cdsFormulaLinha"));
  if (linha->Active() && !linha->IsEmpty())
    for (const char* campo : {"EMPRESA", "FORMULA", "LINHA_FORMULA"})
      DataSet.FieldByName(QLatin1String(campo))->SetValue(linha->FieldByName(QLatin1String(campo))->Value());
  // A range is numbered when it is inserted; an edit keeps its key.
  if (DataSet.State() != dsInsert) return;
  const int ultimo =
      TComandoVeiculo(QStringLiteral("select max(CONTADOR) from VEI_FORMULA_LINHA_PER where EMPRESA = :Empresa and "
                                     "FORMULA = :Formula and LINHA_FORMULA = :Linha"),
                      {DataSet.FieldByName(QStringLiteral("EMPRESA"))->Value(),
                       DataSet.FieldByName(QStringLiteral("FORMULA"))->Value(),
                       DataSet.FieldByName(QStringLiteral("LINHA_FORMULA"))->Value()})
          .Escalar()
          .toInt();
  DataSet.FieldByName(QStringLiteral("CONTADOR"))->SetAsInteger(ultimo + 1);
}

void TdmVeiculo::cdsDespesaVeicAfterApplyUpdates(TClientDataSet& Sender) {
  // A deletion recomputes the cost of the vehicle whose expense was deleted (the row the dataset
  // then stands on is another's).
  QVariant veiculo, empresa, revenda;
  if (FDespesaExcluida.Ativa) {
    veiculo = FDespesaExcluida.Veiculo;
    empresa = FDespesaExcluida.Empresa;
    revenda = FDespesaExcluida.Revenda;
    FDespesaExcluida = {};
  } else if (Sender.Active() && !Sender.IsEmpty()) {
    veiculo = Sender.FieldByName(QStringLiteral("VEICULO"))->Value();
    empresa = Sender.FieldByName(QStringLiteral("EMPRESA"))->Value();
    if (TField* f = Sender.FindField(QStringLiteral("REVENDA_ORIGEM"))) revenda = f->Value();
  } else {
    return;
  }
  const QVariant atualiza = TComandoVeiculo(QStringLiteral("select ATUALIZA_CUSTO from VEI_PARAMETRO where EMPRESA = "
                                                           ":Empresa and REVENDA = :Revenda"),
                                            {Aplicacao ? Aplicacao->Empresa() : 0, Aplicacao ? Aplicacao->Revenda() : 0})
                                .Escalar();
  if (atualiza.toString() != QLatin1String("S") || !dmVeiculoCompartilhado) return;
  dmVeiculoCompartilhado->CalculoCustoVeiculo(dmConexao->SQLConnection, Aplicacao ? Aplicacao->BancoDados() : QString(),
                                              veiculo.toString(), Aplicacao ? Aplicacao->DataProcessamento() : 0,
                                              empresa.toInt(), revenda.toInt(), 0, 0);
}

void TdmVeiculo::LigaRegrasCusteio() {
  Cds(QStringLiteral("cdsFormulaLinhaPer"))->BeforePost = [this](TDataSet& d) { cdsFormulaLinhaPerBeforePost(d); };
  TClientDataSet* despesa = Cds(QStringLiteral("cdsDespesaVeic"));
  auto copia = despesa->BeforeDelete;
  despesa->BeforeDelete = [this, copia](TDataSet& d) {
    FDespesaExcluida.Ativa = true;
    FDespesaExcluida.Veiculo = d.FieldByName(QStringLiteral("VEICULO"))->Value();
    FDespesaExcluida.Empresa = d.FieldByName(QStringLiteral("EMPRESA"))->Value();
    if (TField* f = d.FindField(QStringLiteral("REVENDA_ORIGEM"))) FDespesaExcluida.Revenda = f->Value();
    if (copia) copia(d);
  };
  despesa->AfterApplyUpdates = [this](TClientDataSet& c) { cdsDespesaVeicAfterApplyUpdates(c); };
}
