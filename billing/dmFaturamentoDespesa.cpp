// The billing client module: the expense values forwarded to the server, the budget view of an
// expense process's allocation rows (cdsDespesaRateioCalc) and the workflow document number on
// the financial titles of an invoice.
#include <memory>

#include "billing/dmFaturamento.h"
#include "billing/dmFaturamentoServer.h"
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SQLDataSet.h"
#include "platform/rtl/SysUtils.h"

void TdmFaturamento::RetornaValDespesa(int pEmpresa, int pRevenda, int pDepartamento, int pOrigem, int pCentroCusto,
                                       int pProcesso, double& pValLanc, double& pValOrc, double& pValSaldo) {
  FServidor->RetornaValDespesa(pEmpresa, pRevenda, pDepartamento, pOrigem, pCentroCusto, pProcesso, pValLanc, pValOrc,
                               pValSaldo);
}

void TdmFaturamento::VerificaSeContabilizaPeloConciliador(int PEmpresa, int PRevenda, int PContato,
                                                          bool& pTemRetencaoTributos,
                                                          bool& pContabilizaPeloConciliador) {
  FServidor->VerificaSeContabilizaPeloConciliador(PEmpresa, PRevenda, PContato, pTemRetencaoTributos,
                                                  pContabilizaPeloConciliador);
}

// Arguments go through by position, and long runs of them share a type, so swapping two neighbours
// would still compile. Keep this order equal to the server's.
double TdmFaturamento::AcumularDeducoesRateioDespesa(int PEmpresa, int PRevenda, int Pcontato,
                                                     bool PAcumulaValoresImpostos, bool pTemRetencaoTributos,
                                                     bool PContabilizaPeloConciliador, bool PCalculaLiquido,
                                                     bool PAbateISS, bool PAbatePCC, double PValorIR,
                                                     double PValorINSSRet, double PValorISSRet, double PValorISSQN,
                                                     double PValorPISST, double PValorCOFINSST, double PValorCSLL,
                                                     double PValorDesconto) {
  return FServidor->AcumularDeducoesRateioDespesa(PEmpresa, PRevenda, Pcontato, PAcumulaValoresImpostos,
                                                  pTemRetencaoTributos, PContabilizaPeloConciliador, PCalculaLiquido,
                                                  PAbateISS, PAbatePCC, PValorIR, PValorINSSRet, PValorISSRet,
                                                  PValorISSQN, PValorPISST, PValorCOFINSST, PValorCSLL, PValorDesconto);
}

// Rebuilds cdsDespesaRateioCalc from scratch as an in-memory copy of the allocation rows plus
// three budget columns. The budget figures are written to that copy, not to the source rows.
void TdmFaturamento::AtualizaDespesaRateioCalc(TDataSet& DataSet) {
  auto* origem = dynamic_cast<TClientDataSet*>(&DataSet);
  // The copy below is made from the Data packet, which a plain TDataSet does not offer.
  if (!origem) throw EDatabaseError(QStringLiteral("AtualizaDespesaRateioCalc: o conjunto de dados não é um cliente."));
  const bool orcamento =
      ValorRateio(QStringLiteral("select VER_ORCAMENTO_DESPESA from GER_REVENDA where EMPRESA = :V0 and REVENDA = :V1"),
                  {Aplicacao ? Aplicacao->Empresa() : 0, Aplicacao ? Aplicacao->Revenda() : 0})
          .toString()
          .trimmed() == QLatin1String("S");

  TField* processo = origem->FindField(QStringLiteral("NRO_PROCESSO"));
  // An empty source leaves this invalid, which skips the Locate at the end.
  const QVariant processoAtual = processo && !origem->IsEmpty() ? processo->Value() : QVariant();
  // The loops walk this private copy, so the source's cursor, which the user may be looking at,
  // does not move while the rows are read.
  auto copia = std::make_unique<TClientDataSet>();
  copia->SetData(origem->Data());
  copia->Open();

  // The structure can be redefined only while the dataset is closed, and clearing the old
  // definitions keeps a second call from adding the same columns twice.
  cdsDespesaRateioCalc->Close();
  cdsDespesaRateioCalc->FieldDefs().Clear();
  for (int i = 0; i < copia->FieldCount(); ++i) {
    TField* f = copia->Fields()[i];
    // Calculated and lookup fields are left out. The row loop below applies the same test; if the
    // two differed, FieldByName would be asked for a column that was not created.
    if (f->FieldKind() != fkData) continue;
    TFieldDef def(f->FieldName(), f->DataType(), f->Size());
    // The constructor receives name, type and size only, so precision is carried over separately.
    if (const TFieldDef* d = copia->FieldDefs().Find(f->FieldName())) def.Precision = d->Precision;
    cdsDespesaRateioCalc->FieldDefs().Add(def);
  }
  for (const char* c : {"VAL_LANCADO", "VAL_ORCADO", "VAL_SALDO"})
    cdsDespesaRateioCalc->FieldDefs().Add(QString::fromLatin1(c), ftFloat);
  cdsDespesaRateioCalc->CreateDataSet();
  for (const char* c : {"VAL_LANCADO", "VAL_ORCADO", "VAL_SALDO"})
    cdsDespesaRateioCalc->FieldByName(QString::fromLatin1(c))->SetDisplayFormat(QStringLiteral("##0.00"));
  for (copia->First(); !copia->Eof(); copia->Next()) {
    cdsDespesaRateioCalc->Append();
    for (int i = 0; i < copia->FieldCount(); ++i) {
      TField* f = copia->Fields()[i];
      if (f->FieldKind() != fkData) continue;
      TField* d = cdsDespesaRateioCalc->FieldByName(f->FieldName());
      // Nulls are copied as nulls rather than as a zero or an empty text.
      if (f->IsNull())
        d->Clear();
      else
        d->SetValue(f->Value());
    }
    cdsDespesaRateioCalc->Post();
  }

  // When the dealership does not use the budget view, the three added columns stay null. Company
  // and dealership come from the source's current row and serve all the rows.
  if (orcamento && !origem->IsEmpty()) {
    const int empresa = origem->FieldByName(QStringLiteral("EMPRESA"))->AsInteger();
    const int revenda = origem->FieldByName(QStringLiteral("REVENDA"))->AsInteger();
    for (cdsDespesaRateioCalc->First(); !cdsDespesaRateioCalc->Eof(); cdsDespesaRateioCalc->Next()) {
      // A missing or null column is sent to the server as 0.
      auto inteiro = [this](const char* c) {
        TField* f = cdsDespesaRateioCalc->FindField(QString::fromLatin1(c));
        return f && !f->IsNull() ? f->AsInteger() : 0;
      };
      double lancado = 0, orcado = 0, saldo = 0;
      RetornaValDespesa(empresa, revenda, -1, inteiro("ORIGEM"), inteiro("CENTRO_CUSTO"), inteiro("NRO_PROCESSO"),
                        lancado, orcado, saldo);
      // The row's own value is added to what the server reports as posted and taken off the
      // balance. With a row of 100 and server figures of 250 posted, 1000 budgeted and 750
      // balance, the view shows 350, 1000 and 650.
      const double valor = cdsDespesaRateioCalc->FieldByName(QStringLiteral("VAL_LANCAMENTO"))->AsFloat();
      cdsDespesaRateioCalc->Edit();
      cdsDespesaRateioCalc->FieldByName(QStringLiteral("VAL_LANCADO"))->SetAsFloat(valor + lancado);
      cdsDespesaRateioCalc->FieldByName(QStringLiteral("VAL_ORCADO"))->SetAsFloat(orcado);
      cdsDespesaRateioCalc->FieldByName(QStringLiteral("VAL_SALDO"))->SetAsFloat(saldo - valor);
      cdsDespesaRateioCalc->Post();
    }
  }
  cdsDespesaRateioCalc->First();
  // Moving the cursor of a dataset in edit or insert state would post the pending change, so the
  // position is restored only while browsing.
  if (processoAtual.isValid() && origem->State() == dsBrowse)
    origem->Locate(QStringLiteral("NRO_PROCESSO"), processoAtual);
}

// Writes the document number to the titles whose operation belongs to the invoice header
// identified by company, dealership, number, series, transaction type and counter.
void TdmFaturamento::AtualizaTitulosDocumentoZeev(int iPfEmpresa, int iPfRevenda, double fPfNumeroNotaFiscal,
                                                  const QString& sPfSerieNotaFiscal, const QString& sPfTipoTransacao,
                                                  int iPfContador, const QString& sPfDocumentoZeev) {
  // An incomplete invoice key or a missing connection ends the call silently, with nothing
  // updated. The counter is not part of this test, so 0 is searched for like any other value.
  if (iPfEmpresa == 0 || iPfRevenda == 0 || fPfNumeroNotaFiscal == 0 || sPfSerieNotaFiscal.isEmpty() ||
      sPfTipoTransacao.isEmpty() || !dmConexao)
    return;
  TSQLDataSet comando;
  comando.SetSQLConnection(dmConexao->SQLConnection);
  comando.SetCommandText(QStringLiteral(
      "update FIN_TITULO set DOCUMENTO_ZEEV = :Documento where EMPRESA = :Empresa and REVENDA = :Revenda and "
      "OPERACAO in (select C.OPERACAO from FAT_MOVIMENTO_CAPA C where C.EMPRESA = :EmpresaNota and C.REVENDA = "
      ":RevendaNota and C.NUMERO_NOTA_FISCAL = :Nota and C.SERIE_NOTA_FISCAL = :Serie and C.TIPO_TRANSACAO = "
      ":Transacao and C.CONTADOR = :Contador)"));
  // The values are bound by position and must follow the order of the placeholders in the
  // statement. Company and dealership appear twice, once for the titles and once for the invoice
  // subquery. The invoice number arrives as a double and is bound as a whole number: 1234.0
  // becomes 1234.
  const QVariantList valores{sPfDocumentoZeev,   iPfEmpresa,       iPfRevenda,
                             iPfEmpresa,         iPfRevenda,       static_cast<qlonglong>(fPfNumeroNotaFiscal),
                             sPfSerieNotaFiscal, sPfTipoTransacao, iPfContador};
  for (int i = 0; i < valores.size() && i < comando.ParamCount(); ++i) comando.Params()[i].SetValue(valores[i]);
  // ExecutaDMLParam signals failure by its result, which is turned into an exception here so that
  // the caller does not take a refused update for a completed one.
  if (!dmConexao->ExecutaDMLParam(comando)) throw Exception(dmConexao->GetMensagemErro());
}
