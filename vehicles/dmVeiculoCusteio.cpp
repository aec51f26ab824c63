// Costing-formula line ranges and the vehicle expenses that recompute a vehicle's cost.
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeral.h"
#include "util/QelUtils.h"
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "vehicles/dmVeiculo.h"
#include "vehicles/dmVeiculoCompartilhado.h"
#include "vehicles/dmVeiculoInterno.h"

using veiculo_interno::TComandoVeiculo;

namespace {

// Holds the event rules for formula ranges, vehicle expenses, series items and model editions,
// which LigaRegrasCusteio attaches to their datasets. The rules that run before a post validate or
// audit the row, while the expense rule runs after updates are applied and may start a cost
// calculation. FDespesaExcluida links two events: the delete handler fills it while the row is
// still current, and cdsDespesaVeicAfterApplyUpdates uses and clears it. Rules that need the
// session read it from Aplicacao and fall back to 0 or empty text without it.
bool PreenchidoCusteio(TDataSet& d, const char* campo) {
  TField* f = d.FindField(QLatin1String(campo));
  return f && !f->IsNull() && !f->AsString().isEmpty();
}

// A missing field and a null both count as 0, which lets the range check compare limits that have
// not been filled in yet.
double NumeroCusteio(TDataSet& d, const char* campo) {
  TField* f = d.FindField(QLatin1String(campo));
  return f && !f->IsNull() ? f->AsFloat() : 0.0;
}

// Blanks and control characters off both ends.
QString AparaItensSerie(const QString& t) {
  // For "  AB " (five characters) i stops at 2 and f drops to 4, so two characters are kept. In an
  // all-blank text i reaches f and the result is empty.
  qsizetype i = 0, f = t.size();
  while (i < f && t[i].unicode() <= 32) ++i;
  while (f > i && t[f - 1].unicode() <= 32) --f;
  return t.mid(i, f - i);
}

}  // namespace

void TdmVeiculo::cdsFormulaLinhaPerBeforePost(TDataSet& DataSet) {
  // Equal limits pass. This test comes before the one for blanks, and a blank counts as 0, so a
  // start of 10 with no end is refused here (10 > 0) with error 2056 and not 2079.
  if (NumeroCusteio(DataSet, "LIMITE_INICIAL") > NumeroCusteio(DataSet, "LIMITE_FINAL")) {
    MessageDlg(QStringLiteral("[Erro 2056] Intervalo inicial/final e/ou percentual incorretos."), mtError,
               MsgButtons({mbOK}));
    Abort();
  }
  // A typed 0 counts as filled, because its text is not empty. One of PERCENTUAL_FORMULA and
  // VAL_FORMULA is enough.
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
  // The range takes its key from the current formula line on edits as well as inserts. With that
  // dataset closed or empty, the row keeps the key values it already has.
  if (linha->Active() && !linha->IsEmpty())
    for (const char* campo : {"EMPRESA", "FORMULA", "LINHA_FORMULA"})
      DataSet.FieldByName(QLatin1String(campo))->SetValue(linha->FieldByName(QLatin1String(campo))->Value());
  // A range is numbered when it is inserted; an edit keeps its key.
  if (DataSet.State() != dsInsert) return;
  // The number the new range shows; the server's provider draws it again when it is written.
  if (!dmConexao || !dmConexao->SQLConnection) return;
  if (!dmConexao->SQLConnection->Connected()) dmConexao->SQLConnection->Open();
  // The number is looked up within the three key columns, whose values are read from this row, so
  // the copy from cdsFormulaLinha has to come first.
  DataSet.FieldByName(QStringLiteral("CONTADOR"))
      ->SetAsInteger(
          Numeracao::Previsto(dmConexao->SQLConnection->Database(),
                              {QStringLiteral("VEI_FORMULA_LINHA_PER"),
                               QStringLiteral("CONTADOR"),
                               {QStringLiteral("EMPRESA"), QStringLiteral("FORMULA"), QStringLiteral("LINHA_FORMULA")},
                               {DataSet.FieldByName(QStringLiteral("EMPRESA"))->Value(),
                                DataSet.FieldByName(QStringLiteral("FORMULA"))->Value(),
                                DataSet.FieldByName(QStringLiteral("LINHA_FORMULA"))->Value()},
                               QStringLiteral("a faixa da linha da fórmula")}));
}

// Finds the vehicle to recompute, from the recorded deletion or else from the current row, then
// checks the parameter that switches the recalculation on. With neither a deletion nor a row it
// does nothing.
void TdmVeiculo::cdsDespesaVeicAfterApplyUpdates(TClientDataSet& Sender) {
  // A deletion recomputes the cost of the vehicle whose expense was deleted (the row the dataset
  // then stands on is another's).
  QVariant veiculo, empresa, revenda;
  if (FDespesaExcluida.Ativa) {
    veiculo = FDespesaExcluida.Veiculo;
    empresa = FDespesaExcluida.Empresa;
    revenda = FDespesaExcluida.Revenda;
    // Cleared once read, so that the next apply without a deletion goes back to the current row
    // instead of recomputing this vehicle again.
    FDespesaExcluida = {};
  } else if (Sender.Active() && !Sender.IsEmpty()) {
    veiculo = Sender.FieldByName(QStringLiteral("VEICULO"))->Value();
    empresa = Sender.FieldByName(QStringLiteral("EMPRESA"))->Value();
    // The origin is optional. If the field is absent, revenda stays invalid and toInt() passes 0
    // to the calculation.
    if (TField* f = Sender.FindField(QStringLiteral("REVENDA_ORIGEM"))) revenda = f->Value();
  } else {
    return;
  }
  // The parameter is read for the session's company and dealership, not for those of the expense.
  const QVariant atualiza = TComandoVeiculo(QStringLiteral("select ATUALIZA_CUSTO from VEI_PARAMETRO where EMPRESA = "
                                                           ":Empresa and REVENDA = :Revenda"),
                                            {Aplicacao ? Aplicacao->Empresa() : 0, Aplicacao ? Aplicacao->Revenda() : 0})
                                .Escalar();
  // Without a parameter row, or with a null in it, Escalar returns an invalid value whose text is
  // empty, so the cost is left as it was.
  if (atualiza.toString() != QLatin1String("S") || !dmVeiculoCompartilhado) return;
  dmVeiculoCompartilhado->CalculoCustoVeiculo(dmConexao->SQLConnection, Aplicacao ? Aplicacao->BancoDados() : QString(),
                                              veiculo.toString(), Aplicacao ? Aplicacao->DataProcessamento() : 0,
                                              empresa.toInt(), revenda.toInt(), 0, 0);
}

// ---- Model series items ----

void TdmVeiculo::CopiaModeloItensSerie(TDataSet& DataSet, const QString& Mestre) {
  TClientDataSet* m = Cds(Mestre);
  if (!m || !m->Active()) return;
  // Target fields that do not exist are skipped, but the master must have both.
  for (const char* campo : {"EMPRESA", "MODELO"})
    if (TField* destino = DataSet.FindField(QLatin1String(campo)))
      destino->SetValue(m->FieldByName(QLatin1String(campo))->Value());
}

void TdmVeiculo::cdsItensSerieAfterInsert(TDataSet& DataSet) { CopiaModeloItensSerie(DataSet, QStringLiteral("cdsModelo")); }

// Differs from the handler above only in the master it copies from. LigaRegrasCusteio attaches the
// cdsModelo one.
void TdmVeiculo::cdsItensSerieAfterInsertcdsModelo2(TDataSet& DataSet) {
  CopiaModeloItensSerie(DataSet, QStringLiteral("cdsModelo2"));
}

void TdmVeiculo::cdsItensSerieBeforePost(TDataSet& DataSet) {
  if (!dmGeral || !dmConexao) return;
  QString acao;
  if (DataSet.State() == dsInsert)
    acao = QStringLiteral("I");
  else if (DataSet.State() == dsEdit)
    acao = QStringLiteral("A");
  else
    return;
  const int empresa = Aplicacao ? Aplicacao->Empresa() : 0;
  const int revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  const int usuario = Aplicacao ? Aplicacao->Usuario() : 0;
  // The number first, outside the audit's transaction (a failed audit loses it).
  const int cabecalho =
      dmGeral->BuscaProximoNumero(1, 1, QStringLiteral("GER_LOG_CADASTROS"), QStringLiteral("LOG_CADASTROS"), 1);
  // An absent field gives empty text, so the key keeps its separators: EMPRESA 1, MODELO X, EDICAO
  // Y and no ANO_MODELO give "1-X-Y-".
  auto texto = [&DataSet](const char* campo) {
    TField* f = DataSet.FindField(QLatin1String(campo));
    return f ? f->AsString() : QString();
  };
  const QString chave = texto("EMPRESA") + u'-' + texto("MODELO") + u'-' + texto("EDICAO") + u'-' + texto("ANO_MODELO");
  // Inside a caller's transaction the caller decides; otherwise the audit has its own.
  const bool propria = !dmConexao->EmTransacao();
  // Holds the statement being run. It is declared outside the try so that the catch can report
  // which one failed.
  QString ultimo;
  try {
    if (propria) dmConexao->IniciaTransacao();
    ultimo = QStringLiteral(
        "insert into GER_LOG_CADASTROS (LOG_CADASTROS, EMPRESA, REVENDA, USUARIO, DTA_ALTERACAO, TIPO_ALTERACAO, "
        "TABELA) values (:Log, :Empresa, :Revenda, :Usuario, :Dta, :Tipo, :Tabela)");
    TComandoVeiculo(ultimo, {cabecalho, empresa, revenda, usuario, DateTimeToQDateTime(dmGeral->DataHoraBD(false, true)),
                             acao, QStringLiteral("VEI_ITENS_SERIE")})
        .Executa();
    ultimo = QStringLiteral(
        "insert into GER_LOG_CADASTROS_ITENS (LOG_CADASTROS, CAMPO, VALOR_ANTERIOR, VALOR_ATUAL, CONTEUDO_CHAVE) "
        "values (:Log, :Campo, :Anterior, :Atual, :Chave)");
    for (TField* f : DataSet.Fields()) {
      // Only fields stored in the table are audited; calculated and lookup fields are passed over.
      if (f->FieldKind() != fkData) continue;
      QString antigo;
      if (acao == QLatin1String("A")) {
        const QVariant v = f->OldValue();
        // A null old value becomes empty text. When there is no old value at all, the current text
        // stands in for it, so the field compares as unchanged and gets no row.
        antigo = v.isValid() ? (v.isNull() ? QString() : TField::ValueToString(v, f->DataType())) : f->AsString();
      }
      QString novo = f->AsString();
      // An insert skips empty fields and an edit skips equal ones. The full texts are compared,
      // before they are cut below.
      if (acao == QLatin1String("I") ? novo.isEmpty() : antigo == novo) continue;
      // The cut to 400 characters comes before the trimming, so the stored text may be shorter
      // than 400 but never longer.
      antigo = AparaItensSerie(antigo.left(400));
      novo = AparaItensSerie(novo.left(400));
      TComandoVeiculo(ultimo, {cabecalho, f->FieldName(), antigo, novo, chave}).Executa();
    }
    if (propria) dmConexao->ComitaTransacao();
  } catch (const std::exception& e) {
    // EmTransacao is asked again because the failure may have come from IniciaTransacao itself,
    // with nothing open to roll back. A caller's transaction is left for the caller to end.
    if (propria && dmConexao->EmTransacao()) dmConexao->RollbackTransacao();
    // Reported and logged; the item is posted without its audit.
    dmGeral->MensagemErro(Name(), QStringLiteral("Erro ao incluir itens de logs de cadastros."), ultimo,
                          QString::fromUtf8(e.what()), usuario, empresa, revenda,
                          Aplicacao ? Aplicacao->DataHora(false, true) : Now());
  }
}

// ---- Billing type of a model edition ----

void TdmVeiculo::cdsEdicaoCalcFields(TDataSet& DataSet) {
  // The brand selects the table prefix, and a brand outside these groups leaves the calculated
  // field untouched. The query runs each time the handler is called, so its cost grows with the
  // number of calculations.
  const QString marca = Aplicacao ? Aplicacao->Marca() : QString();
  QString prefixo;
  if (VerificaMarcaLeap(marca, true))
    prefixo = QStringLiteral("FIA");
  else if (marca == QLatin1String("CHRY") || marca == QLatin1String("JEEP"))
    prefixo = QStringLiteral("CHR");
  TField* destino = DataSet.FindField(QStringLiteral("DES_TIPO_FATURAMENTO"));
  if (prefixo.isEmpty() || !destino) return;
  // A single arg() call replaces both %1 markers, so prefix FIA reads FIA_TIPO_FATURAMENTO joined
  // to FIA_REF_TIPO_FATURAMENTO.
  const QVariant v =
      TComandoVeiculo(QStringLiteral("select FTF.DESCRICAO from %1_TIPO_FATURAMENTO FTF join %1_REF_TIPO_FATURAMENTO "
                                     "FRTF on FRTF.TIPO_FATURAMENTO = FTF.CODIGO where FRTF.EDICAO = :Edicao")
                          .arg(prefixo),
                      {DataSet.FieldByName(QStringLiteral("EDICAO"))->AsString()})
          .Escalar();
  if (v.isValid()) destino->SetAsString(v.toString());
}

// Attaches the rules of this source. Apart from the expense BeforeDelete, each assignment replaces
// a handler set earlier, so the order relative to other code that sets these events matters.
void TdmVeiculo::LigaRegrasCusteio() {
  Cds(QStringLiteral("cdsFormulaLinhaPer"))->BeforePost = [this](TDataSet& d) { cdsFormulaLinhaPerBeforePost(d); };
  TClientDataSet* despesa = Cds(QStringLiteral("cdsDespesaVeic"));
  // The BeforeDelete handler already in place is kept by value and called at the end of the new
  // one. Calling this method twice would chain the new handler onto itself.
  auto copia = despesa->BeforeDelete;
  despesa->BeforeDelete = [this, copia](TDataSet& d) {
    // The keys are taken before the delete, as the row can no longer be read once the updates have
    // been applied.
    FDespesaExcluida.Ativa = true;
    FDespesaExcluida.Veiculo = d.FieldByName(QStringLiteral("VEICULO"))->Value();
    FDespesaExcluida.Empresa = d.FieldByName(QStringLiteral("EMPRESA"))->Value();
    if (TField* f = d.FindField(QStringLiteral("REVENDA_ORIGEM"))) FDespesaExcluida.Revenda = f->Value();
    if (copia) copia(d);
  };
  despesa->AfterApplyUpdates = [this](TClientDataSet& c) { cdsDespesaVeicAfterApplyUpdates(c); };
  TClientDataSet* itens = Cds(QStringLiteral("cdsItensSerie"));
  itens->AfterInsert = [this](TDataSet& d) { cdsItensSerieAfterInsert(d); };
  itens->BeforePost = [this](TDataSet& d) { cdsItensSerieBeforePost(d); };
  Cds(QStringLiteral("cdsEdicao"))->OnCalcFields = [this](TDataSet& d) { cdsEdicaoCalcFields(d); };
}
