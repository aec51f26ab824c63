// The shared vehicle server module: stock and costs (accounting cost, reference date, bonus data,
// the vehicle cost and its formula, average stock, days in stock, intermediate stock).
#include "vehicles/dmVeiculoCompartilhadoServer.h"

#include "vehicles/dmVeiculoCompartilhadoServerInterno.h"

double TdmVeiculoCompartilhadoServer::CalculaCustoContabil(int PEmpresa, int PRevenda, const QString& PVeiculo,
                                                           const QString& PFormula, TDateTime PDataProcessamento,
                                                           const QString& PTipo) {
  // PDataProcessamento crosses as a ZbDateTime by value, and the session key closes the list. The
  // result is held in r because the refusal check has to run between the call and the return.
  const double r = FLib->Funcao<double (*)(int32_t, int32_t, const char16_t*, const char16_t*, ZbDateTime,
                                           const char16_t*, int32_t)>("DLL_CalculaCustoContabil")(
      PEmpresa, PRevenda, U16(PVeiculo), U16(PFormula), PDataProcessamento, U16(PTipo), ChaveSessao());
  // After a refusal this raises, so the caller never receives the number in r, which would have no
  // meaning then.
  VerificaErro();
  return r;
}

double TdmVeiculoCompartilhadoServer::CalculaCustoContabilStr(int PEmpresa, int PRevenda, const QString& PVeiculo,
                                                              const QString& PFormula,
                                                              const QString& PDataProcessamento, const QString& PTipo) {
  // The refusal check is not repeated here, since CalculaCustoContabil already makes it and its
  // exception passes straight through.
  return CalculaCustoContabil(PEmpresa, PRevenda, PVeiculo, PFormula, StrToDateTime(PDataProcessamento), PTipo);
}

TDateTime TdmVeiculoCompartilhadoServer::BuscaReferencia(const QString& pfVeiculo, const QString& pfFormula,
                                                         int pfEmpresa, int pfLinha, TDateTime pfDataProcessamento) {
  // The library returns the date as a ZbDateTime, which becomes a TDateTime in r. Nothing marks a
  // missing reference date separately, so any special value passes through as it is.
  const TDateTime r =
      FLib->Funcao<ZbDateTime (*)(const char16_t*, const char16_t*, int32_t, int32_t, ZbDateTime, int32_t)>(
          "DLL_BuscaReferencia")(U16(pfVeiculo), U16(pfFormula), pfEmpresa, pfLinha, pfDataProcessamento,
                                 ChaveSessao());
  VerificaErro();
  return r;
}

QString TdmVeiculoCompartilhadoServer::BuscaReferenciaStr(const QString& pfVeiculo, const QString& pfFormula,
                                                          int pfEmpresa, int pfLinha,
                                                          const QString& pfDataProcessamento) {
  // The inner conversion runs before the library call and the outer one after it. Because a
  // refusal raises inside BuscaReferencia, no date text is made from a refused result.
  return DateTimeToStr(BuscaReferencia(pfVeiculo, pfFormula, pfEmpresa, pfLinha, StrToDateTime(pfDataProcessamento)));
}

QString TdmVeiculoCompartilhadoServer::BuscaDadosBonus(const QString& pfVeiculo, const QString& pfChassi,
                                                       const QString& pfModelo, const QString& pfEdicao,
                                                       const QString& pfPacote, const QString& pfDataCompra,
                                                       const QString& pfDataVenda, int pfEmpresa, int pfAnoFab,
                                                       int pfAnoMod, int pfPortas, const QString& pfBonus, int pfTipo) {
  using F = const char16_t* (*)(const char16_t*, const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                const char16_t*, const char16_t*, int32_t, int32_t, int32_t, int32_t, const char16_t*,
                                int32_t, int32_t);
  // The library's pointer is converted to a QString in the same statement, so no raw pointer is
  // kept when the check below runs. The alias F lists seven texts, four integers, the bonus text,
  // the type and the session key, and has to follow the argument list position by position.
  const QString r = DeU16(FLib->Funcao<F>("DLL_BuscaDadosBonus")(
      U16(pfVeiculo), U16(pfChassi), U16(pfModelo), U16(pfEdicao), U16(pfPacote), U16(pfDataCompra), U16(pfDataVenda),
      pfEmpresa, pfAnoFab, pfAnoMod, pfPortas, U16(pfBonus), pfTipo, ChaveSessao()));
  VerificaErro();
  return r;
}

double TdmVeiculoCompartilhadoServer::BuscaValorBonus(const QString& pfVeiculo, const QString& pfChassi,
                                                      const QString& pfModelo, const QString& pfEdicao,
                                                      const QString& pfPacote, const QString& pfDataCompra,
                                                      const QString& pfDataVenda, int pfEmpresa, int pfAnoFab,
                                                      int pfAnoMod, int pfPortas, const QString& pfBonus) {
  // The type is fixed at 1, the one whose text is read as a number here. A refusal raises inside
  // BuscaDadosBonus and is not turned into 0.
  const QString t = BuscaDadosBonus(pfVeiculo, pfChassi, pfModelo, pfEdicao, pfPacote, pfDataCompra, pfDataVenda,
                                    pfEmpresa, pfAnoFab, pfAnoMod, pfPortas, pfBonus, 1);
  double v = 0;
  // A plain decimal in the process-wide format (its decimal separator, no thousands separator).
  const QString limpo = t.trimmed();
  // With a comma for decimals and a point for thousands, "1234,50" goes on to be read as 1234.5,
  // while "1.234,50" contains a point and gives 0. The second condition matters when both
  // separators are the same character: without it every number with decimals would be rejected.
  if (limpo.contains(FormatSettings().ThousandSeparator) &&
      FormatSettings().ThousandSeparator != FormatSettings().DecimalSeparator)
    return 0;
  // Empty or non-numeric text ends as 0, so the caller cannot tell an unreadable answer from a
  // bonus that really is zero. Code that needs the difference should call BuscaDadosBonus and look
  // at the text.
  return TryStrToFloat(limpo, v) ? v : 0;
}

QString TdmVeiculoCompartilhadoServer::BuscaComunicadoBonus(const QString& pfVeiculo, const QString& pfChassi,
                                                            const QString& pfModelo, const QString& pfEdicao,
                                                            const QString& pfPacote, const QString& pfDataCompra,
                                                            const QString& pfDataVenda, int pfEmpresa, int pfAnoFab,
                                                            int pfAnoMod, int pfPortas, const QString& pfBonus,
                                                            int pfTipo) {
  // Hands back the text as it came, without trimming or number parsing, because the meaning
  // depends on the pfTipo given by the caller.
  return BuscaDadosBonus(pfVeiculo, pfChassi, pfModelo, pfEdicao, pfPacote, pfDataCompra, pfDataVenda, pfEmpresa,
                         pfAnoFab, pfAnoMod, pfPortas, pfBonus, pfTipo);
}

QString TdmVeiculoCompartilhadoServer::CalculoCustoVeiculo(TSQLConnection* pfConexao, const QString& pfBancoDados,
                                                           const QString& pfVeiculo, TDateTime pfDataRef, int pfEmpresa,
                                                           int pfRevenda, int pfProposta, int pfNegociacao) {
  // The library is given a name for the connection, not the object itself, so no C++ pointer to a
  // TSQLConnection crosses the border.
  const QString _pfConexao = NomeConexao(pfConexao);
  const QString r = DeU16(FLib->Funcao<const char16_t* (*)(const char16_t*, const char16_t*, const char16_t*,
                                                           ZbDateTime, int32_t, int32_t, int32_t, int32_t, int32_t)>(
      "DLL_CalculoCustoVeiculo")(U16(_pfConexao), U16(pfBancoDados), U16(pfVeiculo), pfDataRef, pfEmpresa, pfRevenda,
                                 pfProposta, pfNegociacao, ChaveSessao()));
  return r;
}

QString TdmVeiculoCompartilhadoServer::CalculoCustoVeiculoStr(TSQLConnection* pfConexao, const QString& pfBancoDados,
                                                              const QString& pfVeiculo, const QString& pfDataRef,
                                                              int pfEmpresa, int pfRevenda, int pfProposta,
                                                              int pfNegociacao) {
  // The date becomes a TDateTime here, so the library sees the same argument types whichever form
  // the caller used.
  return CalculoCustoVeiculo(pfConexao, pfBancoDados, pfVeiculo, StrToDateTime(pfDataRef), pfEmpresa, pfRevenda,
                             pfProposta, pfNegociacao);
}

QString TdmVeiculoCompartilhadoServer::BuscaCalculoVeiculo(TSQLConnection* pfConexao, TClientDataSet*& pfCDSFormula,
                                                           int pfEmpresa, const QString& pfVeiculo, double pfValVenda) {
  const QString _pfConexao = NomeConexao(pfConexao);
  // Without a dataset an empty text is sent, which lets the caller start with a null pointer. With
  // one, its whole data goes along, so edits made to the formula in memory take part in the
  // calculation.
  const QString _pfCDSFormula = pfCDSFormula ? PacoteTexto(pfCDSFormula->Data()) : QString();
  // A separate pointer variable is needed because the library gets its address and may make it
  // point to a new formula text. _pfCDSFormula stays in scope until the end, which keeps the
  // original text valid in case the pointer was left unchanged.
  const char16_t* p_pfCDSFormula = U16(_pfCDSFormula);
  const QString r = DeU16(
      FLib->Funcao<const char16_t* (*)(const char16_t*, const char16_t**, int32_t, const char16_t*, double, int32_t)>(
          "DLL_BuscaCalculoVeiculo")(U16(_pfConexao), &p_pfCDSFormula, pfEmpresa, U16(pfVeiculo), pfValVenda,
                                     ChaveSessao()));
  // Must follow the call, since only then does the pointer show the final formula. If the library
  // did not move it, the text sent out is simply loaded again. The caller's own pointer is passed,
  // so the formula ends up where the caller will look for it.
  CarregaPacote(pfCDSFormula, DeU16(p_pfCDSFormula));
  return r;
}

TDataPacket TdmVeiculoCompartilhadoServer::CalculaCusteio(
    int pEmpresa, int pE, int pR, const QString& pV, const QString& pF, double& pControleNovo, double& pValor_PV,
    double& pLucroHistorico, double& pLucroPresente, double& pValorPresente, double& pPercHistoricoPV,
    double& pPercPresentePV, double& pPercLucroBrutoP, double& pPercLucroBrutoH, double& pPercMargemP,
    double& pPercMargemH, double& pPercPresente, double& pPercHistorico, double& pCustoPresente,
    double& pCustoHistorico, double& pMargemP, double& pMargemH, double& pLucroBrutoP, double& pLucroBrutoH,
    const TDataPacket& pcdsCusteio, const TDataPacket& pcdsDatas, const TDataPacket& pcdsLocalCadastro) {
  // The three packets are turned into text for sending and not read back. They are const for the
  // caller, and any changed rows arrive in the returned packet.
  const QString _pcdsCusteio = PacoteTexto(pcdsCusteio);
  const QString _pcdsDatas = PacoteTexto(pcdsDatas);
  const QString _pcdsLocalCadastro = PacoteTexto(pcdsLocalCadastro);
  // The type lists 19 double pointers between the two texts and the three packet texts, in the
  // order of the parameters. They point straight at the caller's variables, so there is no copying
  // back afterwards, and whatever the library writes is visible to the caller at once. Adding or
  // moving a value means changing the type, this call, the method's signature and the library
  // together.
  TDataPacket r = TextoPacote(DeU16(
      FLib->Funcao<const char16_t* (*)(int32_t, int32_t, int32_t, const char16_t*, const char16_t*, double*, double*,
                                       double*, double*, double*, double*, double*, double*, double*, double*, double*,
                                       double*, double*, double*, double*, double*, double*, double*, double*,
                                       const char16_t*, const char16_t*, const char16_t*, int32_t)>(
          "DLL_CalculaCusteio")(
          pEmpresa, pE, pR, U16(pV), U16(pF), &pControleNovo, &pValor_PV, &pLucroHistorico, &pLucroPresente,
          &pValorPresente, &pPercHistoricoPV, &pPercPresentePV, &pPercLucroBrutoP, &pPercLucroBrutoH, &pPercMargemP,
          &pPercMargemH, &pPercPresente, &pPercHistorico, &pCustoPresente, &pCustoHistorico, &pMargemP, &pMargemH,
          &pLucroBrutoP, &pLucroBrutoH, U16(_pcdsCusteio), U16(_pcdsDatas), U16(_pcdsLocalCadastro), ChaveSessao())));
  return r;
}

double TdmVeiculoCompartilhadoServer::CalculaBaseFinanceiro(int pfEmpresa, int pfRevenda, const QString& pfVeiculo,
                                                            const QString& pfFormula, TDateTime pfDataProcessamento) {
  // The date is the fifth argument, after both texts, the same layout as CalculaCustoContabil but
  // without the final type text. The two function types are therefore not interchangeable.
  const double r = FLib->Funcao<double (*)(int32_t, int32_t, const char16_t*, const char16_t*, ZbDateTime, int32_t)>(
      "DLL_CalculaBaseFinanceiro")(pfEmpresa, pfRevenda, U16(pfVeiculo), U16(pfFormula), pfDataProcessamento,
                                   ChaveSessao());
  return r;
}

double TdmVeiculoCompartilhadoServer::CalculaBaseFinanceiroStr(int pfEmpresa, int pfRevenda, const QString& pfVeiculo,
                                                               const QString& pfFormula,
                                                               const QString& pfDataProcessamento) {
  // Converts and forwards; a change in the calculation call belongs in CalculaBaseFinanceiro so
  // that both forms keep giving the same number for the same date.
  return CalculaBaseFinanceiro(pfEmpresa, pfRevenda, pfVeiculo, pfFormula, StrToDateTime(pfDataProcessamento));
}

double TdmVeiculoCompartilhadoServer::BuscaIncidencia(const QString& pfVeiculo, const QString& pfFormula, int pfEmpresa,
                                                      int pfRevenda, int pfLinha, double pfPercentual,
                                                      TDateTime pfDataProcessamento, bool pfAux,
                                                      const QString& pfTipo) {
  // pfAux crosses as a plain bool between the date and the type text. Numbers, texts and flags are
  // mixed in this list, so the function type and the arguments need to be compared one by one
  // after any edit.
  const double r = FLib->Funcao<double (*)(const char16_t*, const char16_t*, int32_t, int32_t, int32_t, double,
                                           ZbDateTime, bool, const char16_t*, int32_t)>("DLL_BuscaIncidencia")(
      U16(pfVeiculo), U16(pfFormula), pfEmpresa, pfRevenda, pfLinha, pfPercentual, pfDataProcessamento, pfAux,
      U16(pfTipo), ChaveSessao());
  return r;
}

double TdmVeiculoCompartilhadoServer::BuscaIncidenciaStr(const QString& pfVeiculo, const QString& pfFormula,
                                                         int pfEmpresa, int pfRevenda, int pfLinha, double pfPercentual,
                                                         const QString& pfDataProcessamento, bool pfAux,
                                                         const QString& pfTipo) {
  // Only the date is converted; pfPercentual is already a double and does not depend on the
  // process-wide number format.
  return BuscaIncidencia(pfVeiculo, pfFormula, pfEmpresa, pfRevenda, pfLinha, pfPercentual,
                         StrToDateTime(pfDataProcessamento), pfAux, pfTipo);
}

double TdmVeiculoCompartilhadoServer::BuscaPercentualVariavel(int pfEmpresa, int pfLinhaFormula,
                                                              const QString& pfFormula, double pfPercHistorico,
                                                              double pfPercPresente, double pfPercMargemP,
                                                              double pfPercMargemH, double pfPercLucroBrutoP,
                                                              double pfPercLucroBrutoH, bool& pfEhVariavel) {
  // pfEhVariavel is given by address and the library writes directly into the caller's variable.
  // If the library leaves it alone, the caller sees the value it had before, which is why it
  // should be set first. The six percentages travel by value and cannot change.
  const double r = FLib->Funcao<double (*)(int32_t, int32_t, const char16_t*, double, double, double, double, double,
                                           double, bool*, int32_t)>("DLL_BuscaPercentualVariavel")(
      pfEmpresa, pfLinhaFormula, U16(pfFormula), pfPercHistorico, pfPercPresente, pfPercMargemP, pfPercMargemH,
      pfPercLucroBrutoP, pfPercLucroBrutoH, &pfEhVariavel, ChaveSessao());
  return r;
}

TDataPacket TdmVeiculoCompartilhadoServer::AtualizaEstMedio(const TDataPacket& pData, TDateTime pDataProcessamento) {
  const QString _pData = PacoteTexto(pData);
  // The packet makes a full round trip as text: written out, sent, and rebuilt from the answer.
  // The returned packet is a new value and shares no rows with pData, so a caller showing the data
  // in a dataset has to load the result there.
  TDataPacket r = TextoPacote(DeU16(FLib->Funcao<const char16_t* (*)(const char16_t*, ZbDateTime, int32_t)>(
      "DLL_AtualizaEstMedio")(U16(_pData), pDataProcessamento, ChaveSessao())));
  return r;
}

TDataPacket TdmVeiculoCompartilhadoServer::AtualizaEstMedioStr(const TDataPacket& pData,
                                                               const QString& pDataProcessamento) {
  // The packet passes through untouched; only the date text is converted, before any packet is
  // written out as text.
  return AtualizaEstMedio(pData, StrToDateTime(pDataProcessamento));
}

double TdmVeiculoCompartilhadoServer::BuscaValorNotaEntrada(int pfEmpresa, int pfRevenda, const QString& pfIncidencia) {
  // The third argument is pfIncidencia, whereas BuscaValorNotaSaida expects pfIdentificacao in the
  // same place. Both functions have the same C type, so a wrong function name or a wrong text
  // would still compile and run.
  const double r = FLib->Funcao<double (*)(int32_t, int32_t, const char16_t*, int32_t)>("DLL_BuscaValorNotaEntrada")(
      pfEmpresa, pfRevenda, U16(pfIncidencia), ChaveSessao());
  return r;
}

double TdmVeiculoCompartilhadoServer::BuscaValorNotaSaida(int pfEmpresa, int pfRevenda,
                                                          const QString& pfIdentificacao) {
  // Apart from the function name this call has the same shape as the one for the entry note, so
  // the string literal alone decides which value is fetched.
  const double r = FLib->Funcao<double (*)(int32_t, int32_t, const char16_t*, int32_t)>("DLL_BuscaValorNotaSaida")(
      pfEmpresa, pfRevenda, U16(pfIdentificacao), ChaveSessao());
  return r;
}

int TdmVeiculoCompartilhadoServer::CalculoDiasEstoque(int PEmpresa, const QString& PVeiculo,
                                                      TDateTime PDataProcessamento) {
  // The library answers with an int32_t, a whole number of days; any time of day in
  // PDataProcessamento is passed on and left for the library to interpret.
  const int r = FLib->Funcao<int32_t (*)(int32_t, const char16_t*, ZbDateTime, int32_t)>("DLL_CalculoDiasEstoque")(
      PEmpresa, U16(PVeiculo), PDataProcessamento, ChaveSessao());
  return r;
}

int TdmVeiculoCompartilhadoServer::CalculoDiasEstoqueStr(int PEmpresa, const QString& PVeiculo,
                                                         const QString& PDataProcessamento) {
  // The conversion keeps a time of day if the text contains one, so the result matches the
  // TDateTime form only when both are given the same moment.
  return CalculoDiasEstoque(PEmpresa, PVeiculo, StrToDateTime(PDataProcessamento));
}

TDataPacket TdmVeiculoCompartilhadoServer::BuscaEstoqueIntermediario(
    TSQLConnection* pfConexao, const QString& pfBancoDados, const QString& pfDataRef, const QString& pfDataInicioVenda,
    const QString& pfDataFimVenda, const QString& pfChassi, const QString& pfCodigoVeiculo, const QString& pfAnoModelo,
    const QString& pfRevenda, const QString& pfFamilia, const QString& pfTransDevolucaoVenda, const QString& pfPacotes,
    const QString& pfDepartamento, const QString& pfSituacao, const QString& pfRevendaVendas, const QString& pfModelo,
    int pfNovoUsadoTodos, int pfConsiderarRevenda, TDBXCallback* cbPfMensagem, bool pfListarVenda, bool pfListarBonus,
    bool pfUsaPrecoEdicao, bool pfUsaPrecoPacote, bool pfAtualizaEstMedio, bool pfListarPedido, bool pCalcEstoque,
    bool pICarros) {
  const QString _pfConexao = NomeConexao(pfConexao);
  // Pairs the caller's callback object with ExecutaCallback, a plain function the library can call
  // without knowing any C++ class. The pair lives on this method's stack, so the library may use
  // it only until the call returns.
  ZbCallback cb_cbPfMensagem{cbPfMensagem, &ExecutaCallback};
  // Sixteen texts come first, then two integers, the callback and eight flags. The callback
  // argument is null when the caller gave none, so the library can test for it instead of calling
  // into an empty pair. The dates among the texts go out exactly as received; no conversion with
  // the process-wide format takes place here.
  TDataPacket r = TextoPacote(
      DeU16(FLib->Funcao<const char16_t* (*)(const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                             const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                             const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                             const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                             int32_t, int32_t, const ZbCallback*, bool, bool, bool, bool, bool, bool,
                                             bool, bool, int32_t)>("DLL_BuscaEstoqueIntermediario")(
          U16(_pfConexao), U16(pfBancoDados), U16(pfDataRef), U16(pfDataInicioVenda), U16(pfDataFimVenda),
          U16(pfChassi), U16(pfCodigoVeiculo), U16(pfAnoModelo), U16(pfRevenda), U16(pfFamilia),
          U16(pfTransDevolucaoVenda), U16(pfPacotes), U16(pfDepartamento), U16(pfSituacao), U16(pfRevendaVendas),
          U16(pfModelo), pfNovoUsadoTodos, pfConsiderarRevenda, cbPfMensagem ? &cb_cbPfMensagem : nullptr,
          pfListarVenda, pfListarBonus, pfUsaPrecoEdicao, pfUsaPrecoPacote, pfAtualizaEstMedio, pfListarPedido,
          pCalcEstoque, pICarros, ChaveSessao())));
  return r;
}
