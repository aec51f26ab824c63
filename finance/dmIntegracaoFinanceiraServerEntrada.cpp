// The entry of the financial integration: the decision of the integration kind, the steps of a
// new note, and the two readers that load the note and its payment conditions.
#include <exception>

#include "core/Aplicacao.h"
#include "finance/NotaFiscalDevolucao.h"
#include "finance/dmIntegracaoFinanceiraServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/rtl/DBXCallback.h"
#include "util/MessageCallback.h"

// Runs one note through the financial integration on the caller's connection and answers whether
// it ended without an error. IntegraFinanceiro resets the members that carry state between steps,
// loads the note with CarregaInformacaoNota and settles on reversal (C), return (D) or normal
// posting (N). Each of the three goes on only when CarregaCondicoesNota finds payment conditions.
// The steps share cdsInformacaoNota and cdsCondicoesNota, so the note has to be loaded before its
// conditions are. Failures gather in Erro, which guards the later steps and gives the result;
// rolling back is left to the caller.
bool TdmIntegracaoFinanceiraServer::IntegraFinanceiro(TSQLConnection* Conexao, int Empresa, int Revenda,
                                                      int FatOperacao, const QString& BancoDados,
                                                      const QString& NotaFatura, const QString& TipoIntegracao,
                                                      const QString& DataProcessamento, TDBXCallback* cbPfMensagem,
                                                      int pUsuario, const QString& Tipo,
                                                      const QString& TestaCaixaAberto, int AOperacaoAnterior) {
  // Each call reports on its own: an earlier call's failure does not decide this one.
  FCallback = cbPfMensagem;
  IniciaExecucao();
  sdsAuxiliarB->Close();
  // Only the first character of the text counts, and an empty text means N.
  NotaFiscalFatura = NotaFatura.isEmpty() ? QChar(u'N') : NotaFatura.at(0);
  // A text that is no date gives 0, which the next line replaces with the application's processing
  // date; without an Aplicacao the 0 stays.
  DataAtual = StrToDateDef(DataProcessamento.trimmed(), 0);
  if (DataAtual <= 0 && Aplicacao) DataAtual = Aplicacao->DataProcessamento();
  // Every dataset of the writers runs on the call's connection.
  for (TSQLDataSet* ds : {sdsIntegraFinanceiro, sdsAuxiliar, sdsAuxA}) ds->Close();
  FConexao = Conexao;
  // The cast picks the SQL datasets out of everything the module owns, so a dataset added to it
  // later gets the connection without being listed here.
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* ds = dynamic_cast<TSQLDataSet*>(Components(i))) ds->SetSQLConnection(Conexao);
  // These members outlive the call: without the reset, the totals and the special-customer mark of
  // the previous note would carry over into this one.
  ValorTotalFaturado = 0;
  ValorTotalNota = 0;
  ValorAdTroco = 0;
  bClienteEspecial = false;

  // Shared by the early exit and the normal end. It closes the module's SQL datasets and the
  // listed client datasets, so no row of this note is left open for the next call.
  const auto fecha = [this] {
    ValorAdTroco = 0;
    for (int i = 0; i < ComponentCount(); ++i)
      if (auto* ds = dynamic_cast<TSQLDataSet*>(Components(i))) ds->Close();
    for (TClientDataSet* c : {cdsInformacaoNota, cdsInformacaoFormula, cdsCondicoesNota, cdsCondicaoDias,
                              cdsTitulosLancados, cdsDevolucoes, cdsPagamentoPorConta, cdsFormaPagamento})
      c->Close();
  };

  try {
    if (!CarregaInformacaoNota(Empresa, Revenda, FatOperacao, Tipo)) {
      // A note of that operation without lines of the requested kind is nothing to integrate; no
      // note at all is a mistake of the caller.
      if (!Escalar(QStringLiteral("select count(*) from FAT_MOVIMENTO_CAPA where EMPRESA = :EMPRESA and REVENDA = "
                                  ":REVENDA and FATOPERACAO = :FATOPERACAO"),
                   {Empresa, Revenda, FatOperacao})
               .toInt())
        Falha(QStringLiteral("Nota fiscal da operação financeira %1 não encontrada na revenda %2/%3.")
                  .arg(FatOperacao)
                  .arg(Empresa)
                  .arg(Revenda));
      fecha();
      return !Erro;
    }
    // An empty TipoIntegracao gives a null character, which matches none of the branches below:
    // unless the next test replaces it, the note is loaded, nothing is written and the call
    // succeeds.
    QChar tipo = TipoIntegracao.isEmpty() ? QChar() : TipoIntegracao.at(0).toUpper();
    // For a return note the data outweigh the requested kind, except for a reversal. With N
    // requested and FATOPERACAO_ORIGINAL filled the note runs as D; with D requested and no
    // original operation there is nothing to settle against, so it runs as N.
    if (tipo != u'C' && Txt(*cdsInformacaoNota, "SUBTIPO_TRANSACAO") == u"D")
      tipo = Nulo(*cdsInformacaoNota, "FATOPERACAO_ORIGINAL") ? QChar(u'N') : QChar(u'D');

    if (tipo == u'C') {
      // The reversal needs the conditions as well as the titles: EstornaFinanceiroNota moves
      // through cdsCondicoesNota to find the condition behind a title, for instance the cash
      // condition of the same cash box.
      if (CarregaCondicoesNota(Empresa, Revenda, FatOperacao, Tipo)) {
        // The release of a vehicle note's advances comes before its reversal; a failed release
        // fails the run (the reversal would clear the failure and report success).
        bool liberou = true;
        if (Txt(*cdsInformacaoNota, "NOTA_VEICULO") == u"S")
          liberou = VerificaADCR(Conexao, Empresa, Revenda, FatOperacao, Int(*cdsInformacaoNota, "OPERACAO"));
        if (liberou)
          EstornaFinanceiroNota(Empresa, Revenda, FatOperacao, BancoDados, tipo, DataAtual, cbPfMensagem, pUsuario);
      }
    } else if (tipo == u'D') {
      if (CarregaCondicoesNota(Empresa, Revenda, FatOperacao, Tipo)) {
        // The settlement against the returned note lives for this call only.
        TNotaFiscalDevolucao devolucao(this, Aplicacao, Empresa, Revenda);
        GeraTitulosCondicoes(Empresa, Revenda, FatOperacao, BancoDados, tipo, cbPfMensagem, Tipo, TestaCaixaAberto,
                             AOperacaoAnterior);
        // The note is read from its first row, wherever the title step left the cursor. Date and
        // number are kept in members before the reload below replaces the record;
        // RestauraOrigemNota fills the same two members before its own automatic return.
        cdsInformacaoNota->First();
        DataDevolucao = Dta(*cdsInformacaoNota, "DTA_ENTRADA_SAIDA");
        NotaDevolucao = Int(*cdsInformacaoNota, "NUMERO_NOTA_FISCAL");
        // Loaded again with an empty kind, so the return step gets the note without the filter on
        // its lines. The reload also sets the three incide_ members anew.
        CarregaInformacaoNota(Empresa, Revenda, FatOperacao, QString());
        // A failed walk is rolled back by the caller: nothing of the plan is posted then.
        if (!Erro)
          devolucao.LancaDevolucaoAutomatica(Empresa, Revenda, FatOperacao, Int(*cdsInformacaoNota, "OPERACAO"),
                                             BancoDados, tipo, cbPfMensagem);
      }
    } else if (tipo == u'N') {
      if (CarregaCondicoesNota(Empresa, Revenda, FatOperacao, Tipo)) {
        {
          // The first condition in the reader's order alone decides whether the customer counts as
          // special; the other conditions of the note are not looked at.
          cdsCondicoesNota->First();
          bClienteEspecial = VerificaSeClienteEspecial(Empresa, Int(*cdsInformacaoNota, "CLIENTE"),
                                                       Int(*cdsCondicoesNota, "CONDICAO"));
          GeraTitulosCondicoes(Empresa, Revenda, FatOperacao, BancoDados, tipo, cbPfMensagem, Tipo,
                               TestaCaixaAberto, AOperacaoAnterior);
          cdsInformacaoNota->First();
          AtualizaEstatisticaCliente(Int(*cdsInformacaoNota, "CLIENTE"), BancoDados, DataAtual);
          // The vehicle purchase payables the note moves (their updates never fail the run).
          cdsInformacaoNota->First();
          if (!Erro) {
            const QString tipoNota = Txt(*cdsInformacaoNota, "TIPO");
            const bool normal = Txt(*cdsInformacaoNota, "SUBTIPO_TRANSACAO") == u"N";
            // The two vehicle updates exclude each other through TIPO, E or S, and both want a
            // normal note; the warranty update after them runs for either type and any subtype.
            if (tipoNota == u"E" && normal) AtualizaIndiceTitulosVeiculo(Empresa, Revenda, BancoDados, FatOperacao);
            if (tipoNota == u"S" && normal) AtualizaVencimentoVeiculoNovo(Empresa, Revenda, BancoDados, FatOperacao);
            AtualizaVencimentoGarantia(Empresa, Revenda, BancoDados, Int(*cdsInformacaoNota, "CONTATO"));
          }
          if (!Erro) GeraTitulosFormulaVeiculo(Empresa, Revenda, FatOperacao, BancoDados, Conexao, cbPfMensagem);
          // The ICMS-ST owed through a collection guide (a failed walk is rolled back anyway).
          if (!Erro) GeraTitulosICMSSTGNRE(Empresa, Revenda, FatOperacao, BancoDados, Conexao, cbPfMensagem);
          ParcelasProcessadas = 1;
          // The state taxes of a normal note, one after the other while nothing failed: a failure
          // is rolled back by the caller, so a later title would be lost anyway.
          cdsInformacaoNota->First();
          // The subtype is tested again because a return note without an original operation also
          // runs as N: it gets its condition titles above but none of the state tax titles here.
          if (!Erro && Txt(*cdsInformacaoNota, "SUBTIPO_TRANSACAO") == u"N") {
            GeraTitulosDIFAL(Empresa, Revenda, cbPfMensagem, Conexao, BancoDados, FatOperacao);
            // NOTA_SERVICOS turns S with a single service line, so a note that mixes parts and
            // services gets no FCP title, while the other taxes of this block are still tried.
            if (!Erro && Txt(*cdsInformacaoNota, "NOTA_SERVICOS") == u"N")
              GeraTitulosFCP(Empresa, Revenda, cbPfMensagem, Conexao, BancoDados, FatOperacao);
            if (!Erro) GeraTitulosICMSAntecipado(Empresa, Revenda, cbPfMensagem, Conexao, BancoDados, FatOperacao);
            if (!Erro) GeraTitulosICMSRetido(Empresa, Revenda, cbPfMensagem, Conexao, BancoDados, FatOperacao);
            if (!Erro) GeraTitulosFunrural(Empresa, Revenda, cbPfMensagem, Conexao, BancoDados, FatOperacao);
          }
        }
      }
    }
  } catch (const std::exception& e) {
    // A failing read: the caller rolls back; the user learns why once.
    Falha(QStringLiteral("Falha na integração financeira da operação %1: %2")
              .arg(FatOperacao)
              .arg(QString::fromUtf8(e.what())));
  }
  // Reached after a normal end and after a caught exception alike, so a failed read leaves no
  // dataset open either.
  fecha();
  FConexao = nullptr;
  return !Erro;
}

// Fills cdsInformacaoNota with the one header row of the operation and answers whether there was
// one. A non-empty Tipo also demands a line of that kind, so false can mean a missing note or
// merely a note without such lines; IntegraFinanceiro counts the headers to tell them apart. Each
// call replaces the loaded note: EstornaFinanceiroNota uses that to switch to the source note and
// therefore copies the values it still needs beforehand.
bool TdmIntegracaoFinanceiraServer::CarregaInformacaoNota(int Empresa, int Revenda, int FatOperacao,
                                                          const QString& Tipo) {
  // Ties a line table under the alias X to the header MC by the full note key. Every subquery that
  // uses this text must name its table X.
  const QString linhaNota = QStringLiteral(
      "X.EMPRESA = MC.EMPRESA and X.REVENDA = MC.REVENDA and X.NUMERO_NOTA_FISCAL = MC.NUMERO_NOTA_FISCAL and "
      "X.SERIE_NOTA_FISCAL = MC.SERIE_NOTA_FISCAL and X.TIPO_TRANSACAO = MC.TIPO_TRANSACAO and X.CONTADOR = "
      "MC.CONTADOR");
  // Builds an exists test on one line table. The extra condition lands inside the subquery, so it
  // can refer to columns of X.
  const auto existe = [&](const char* tabela, const QString& extra = {}) {
    QString s = QStringLiteral("exists (select 1 from %1 X where %2").arg(QLatin1String(tabela), linhaNota);
    if (!extra.isEmpty()) s += QStringLiteral(" and ") + extra;
    return s + QStringLiteral(")");
  };
  // Works only inside a test on a table that has CODTRIBUTACAO_ITEM, since X here is the alias of
  // the surrounding subquery.
  const QString substituicao = QStringLiteral(
      "exists (select 1 from GER_CODIGO_TRIBUTACAO CT where CT.EMPRESA = X.EMPRESA and CT.CODIGO_TRIBUTACAO = "
      "X.CODTRIBUTACAO_ITEM and CT.SUBSTITUICAO = 'S')");
  // The total is read net of both discounts, with nulls as zero: 1000 with VALDESCONTO 50 and
  // VALDESCONTO_MO 30 gives 920. The left joins keep the note when its customer, transaction type
  // or department has no row. The marker %4 stands twice and both places receive the same note
  // key.
  QString sql = QStringLiteral(
      "select MC.OPERACAO, MC.DEPARTAMENTO, MC.CLIENTE, MC.CLIENTE_FATURAMENTO, C.NOME, C.TIPO_COBRANCA, C.FISJUR, "
      "TT.TIPO, TT.SUBTIPO_TRANSACAO, MC.DTA_ENTRADA_SAIDA, MC.DTA_DOCUMENTO, MC.USUARIO, MC.NUMERO_NOTA_FISCAL, "
      "MC.MODALIDADE, D.IDENTIFICACAO, coalesce(MC.TOT_NOTA_FISCAL, 0) - coalesce(MC.VALDESCONTO, 0) - "
      "coalesce(MC.VALDESCONTO_MO, 0) as TOT_NOTA_FISCAL, MC.DTA_CANCELAMENTO_NOTA, MC.FATOPERACAO_ORIGINAL, "
      "MC.CONTATO, MC.TIPO_OS, MC.PREVISAO, MC.TOT_SERVICOS, MC.VAL_BASE_PCC, MC.VAL_CSLL, MC.VAL_ICMS_RETIDO, "
      "MC.VAL_BASE_PIS_SUBTRIBUTA, MC.VAL_PIS_SUBST_TRIBUTARIA, MC.VAL_IMPOSTO_RENDA, MC.ORIGEM, "
      "MC.VAL_BASE_COFINS_SUBTRIBUTA, MC.VAL_COFINS_SUBST_TRIBUTA, MC.USADO_CR_EMPRESA, MC.USADO_CR_REVENDA, "
      "MC.USADO_CR_TITULO, MC.USADO_CR_DUPLICATA, MC.USADO_CR_CLIENTE, MC.USADO_CR_TIPO, MC.FATOPERACAO, "
      "MC.REVENDA_COMPROMISSO, MC.VAL_ICMS_PARTIL_UF_REM, MC.VAL_ICMS_PARTIL_UF_DEST, MC.VAL_FCP_ST, "
      "MC.VAL_FCP_ST_ARECOLHER, MC.VEIPAGTO_EMPRESA, MC.VEIPAGTO_REVENDA, MC.VEIPAGTO_PROPOSTA, "
      "MC.VEIPAGTO_NEGOCIACAO, MC.VEIPAGTO_NUMERO_PAGAMENTO, (select first 1 OS.NRO_OS from OFI_ORDEM_SERVICO OS "
      "where OS.EMPRESA = MC.EMPRESA and OS.REVENDA = MC.REVENDA and OS.CONTATO = MC.CONTATO) as NRO_OS, "
      "case when %1 then 'S' else 'N' end as NOTA_PECAS, case when %2 then 'S' else 'N' end as NOTA_SERVICOS, "
      "case when %3 then 'S' else 'N' end as NOTA_VEICULO, (select max(DA.SOLICITACAO_SERVICO) from "
      "FAT_DADO_ADICIONAL DA where DA.EMPRESA = MC.EMPRESA and DA.REVENDA = MC.REVENDA and DA.CONTATO = "
      "MC.CONTATO) as SOLICITACAO_SERVICO, (select max(X.DESCRICAO) from FAT_MOVIMENTO_DESC_LIVRE X where %4) as "
      "DESCRICAO_DESPESA, (select max(X.HISTORICO_FATURA) from FAT_MOVIMENTO_DESC_LIVRE X where %4) as "
      "HISTORICO_FATURA, MC.CHASSI, MC.NUMERO_DAV from FAT_MOVIMENTO_CAPA MC left join FAT_CLIENTE C on "
      "C.CLIENTE = MC.CLIENTE left join FAT_TIPO_TRANSACAO TT on TT.TIPO_TRANSACAO = MC.TIPO_TRANSACAO left join "
      "GER_DEPARTAMENTO D on D.EMPRESA = MC.EMPRESA and D.REVENDA = MC.REVENDA and D.DEPARTAMENTO = "
      "MC.DEPARTAMENTO where MC.EMPRESA = :EMPRESA and MC.REVENDA = :REVENDA and MC.FATOPERACAO = :FATOPERACAO")
                    .arg(existe("FAT_MOVIMENTO_ITEM"), existe("FAT_MOVIMENTO_SERVICO"),
                         existe("FAT_MOVIMENTO_VEICULO"), linhaNota);
  const QString t = Tipo.trimmed().toUpper();
  if (!t.isEmpty()) {
    const QChar l = t.at(0);
    QString filtro;
    // The exact kind B is tested before the first letters because it is the wider case: B accepts
    // any item of order type 490, while a longer kind starting with B, or one starting with D,
    // also wants that item under tax substitution. A letter not listed here falls to the last
    // branch, any item under substitution.
    if (t == u"B")
      filtro = existe("FAT_MOVIMENTO_ITEM", QStringLiteral("X.TIPO_PEDIDO_RENAULT = 490"));
    else if (l == u'B' || l == u'D')
      filtro = existe("FAT_MOVIMENTO_ITEM", QStringLiteral("X.TIPO_PEDIDO_RENAULT = 490 and ") + substituicao);
    else if (l == u'S' || l == u'Z')
      filtro = existe("FAT_MOVIMENTO_SERVICO");
    else if (l == u'P' || l == u'N' || l == u'T')
      filtro = existe("FAT_MOVIMENTO_ITEM");
    else if (l == u'V')
      filtro = existe("FAT_MOVIMENTO_VEICULO");
    else
      filtro = existe("FAT_MOVIMENTO_ITEM", substituicao);
    // The filter decides only whether the note is found. The amounts in the row stay those of the
    // whole note, not of the lines of the requested kind.
    sql += QStringLiteral(" and ") + filtro;
  }
  const bool achou = CarregaCds(*cdsInformacaoNota, sql, {Empresa, Revenda, FatOperacao});
  // Set before the lookup, so a natural person, a company without a FAT_PESSOA_JURIDICA row or a
  // note not found ends with N and not with the marks of the note read before.
  incide_pis_st = incide_cofins_st = incide_csll = QStringLiteral("N");
  if (achou && Txt(*cdsInformacaoNota, "FISJUR") == u"J") {
    TSQLDataSet& pj = Abre(*sdsAux,
                           QStringLiteral("select INCIDE_PIS_ST, INCIDE_COFINS_ST, INCIDE_CSLL from FAT_PESSOA_JURIDICA "
                                          "where CLIENTE = :CLIENTE"),
                           {Int(*cdsInformacaoNota, "CLIENTE")});
    if (!pj.Eof()) {
      incide_pis_st = Txt(pj, "INCIDE_PIS_ST");
      incide_cofins_st = Txt(pj, "INCIDE_COFINS_ST");
      incide_csll = Txt(pj, "INCIDE_CSLL");
    }
    // Other methods, such as CarregaCondicoesNota and TituloPossuiPagamentos, open the same sdsAux
    // for their own queries, so it is released as soon as the values are copied.
    pj.Close();
  }
  return achou;
}

// Fills cdsCondicoesNota with the note's payment conditions and sets sPvTituloSeparado on the way;
// false means there are none. It reads TIPO_OS, CLIENTE and TIPO from cdsInformacaoNota, so
// CarregaInformacaoNota has to have succeeded first.
bool TdmIntegracaoFinanceiraServer::CarregaCondicoesNota(int Empresa, int Revenda, int FatOperacao,
                                                         const QString& Tipo) {
  const QString tipo = Tipo.trimmed().toUpper();
  // Translates the requested kind into the TIPO_OPERACAO stored on the conditions: B looks for N,
  // D for T, V for no particular one, and any other kind stands for itself. An empty result means
  // no filter and can open the way to the grouped query below.
  QString tipoOperacao = tipo == u"B" ? QStringLiteral("N")
                         : tipo == u"D" ? QStringLiteral("T")
                         : tipo == u"V" ? QString()
                                        : Tipo.trimmed();
  // Separation of the parts and service titles.
  QString separa = QStringLiteral("N"), unicoGarantia = QStringLiteral("N");
  const bool garantia = Txt(*cdsInformacaoNota, "TIPO_OS") == u"G";
  TSQLDataSet& pa = Abre(*sdsParametro,
                         QStringLiteral("select TITULO_PECA_SERVICO_SEPARADO, TITULO_UNICO_OS_GARANTIA from "
                                        "FIN_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                         {Empresa, Revenda});
  if (!pa.Eof()) {
    if (!Nulo(pa, "TITULO_PECA_SERVICO_SEPARADO")) separa = Txt(pa, "TITULO_PECA_SERVICO_SEPARADO");
    if (!Nulo(pa, "TITULO_UNICO_OS_GARANTIA")) unicoGarantia = Txt(pa, "TITULO_UNICO_OS_GARANTIA");
  }
  pa.Close();
  // The wish for a single title on a warranty order beats the separation. The N set here also lets
  // the customer's settings be read next, which can bring the separation back.
  if (separa == u"S" && unicoGarantia == u"S" && garantia) separa = QStringLiteral("N");
  // The customer is asked only when the branch does not separate, so a customer can add separation
  // but not remove the branch's. Example for a warranty order: the branch has S and S, which
  // became N above; a customer with SEPARA_TITULO S and TITULO_UNICO_OS_GARANTIA N ends with S,
  // while one whose second column is null keeps the branch's S there and ends with N.
  if (separa == u"N") {
    int cliente = Int(*cdsInformacaoNota, "CLIENTE");
    if (Aplicacao && Aplicacao->Marca() == u"TOYO" && garantia && !Nulo(*cdsInformacaoNota, "CLIENTE_FATURAMENTO"))
      cliente = Int(*cdsInformacaoNota, "CLIENTE_FATURAMENTO");
    TSQLDataSet& c = Abre(*sdsAux,
                          QStringLiteral("select SEPARA_TITULO, TITULO_UNICO_OS_GARANTIA from FAT_CLIENTE where "
                                         "CLIENTE = :CLIENTE"),
                          {cliente});
    if (!c.Eof()) {
      if (!Nulo(c, "SEPARA_TITULO")) separa = Txt(c, "SEPARA_TITULO");
      if (!Nulo(c, "TITULO_UNICO_OS_GARANTIA")) unicoGarantia = Txt(c, "TITULO_UNICO_OS_GARANTIA");
    }
    c.Close();
    if (separa == u"S" && unicoGarantia == u"S" && garantia) separa = QStringLiteral("N");
  }
  sPvTituloSeparado = separa.isEmpty() ? QStringLiteral("N") : separa;

  // The conditions are keyed by the note's FATOPERACAO, although their column is called OPERACAO.
  // Only the first typed row by CONTADOR matters: its presence and its type steer the choice of
  // query below.
  TSQLDataSet& kinds = Abre(*sdsCondicoesNota,
                            QStringLiteral("select TIPO_OPERACAO from FAT_OPERACAO_CONDICAO where EMPRESA = :EMPRESA and "
                                           "REVENDA = :REVENDA and OPERACAO = :OPERACAO and TIPO_OPERACAO is not null "
                                           "order by CONTADOR"),
                            {Empresa, Revenda, FatOperacao});
  const bool comTipo = !kinds.Eof();
  const QString primeiroTipo = comTipo ? Txt(kinds, "TIPO_OPERACAO") : QString();
  kinds.Close();
  const bool saida = Txt(*cdsInformacaoNota, "TIPO") == u"S";

  // Columns common to both forms.
  const QString chave = QStringLiteral(
      "CP.TIPO_PAGTO, OC.BANCO, OC.NUMERO_PARCELAS_CARTAO, OC.DTA_VENCIMENTO_CHEQUE, OC.NUMERO_CHEQUE, OC.CAIXA, "
      "OC.NRO_BANCO_CHEQUE, OC.AGENCIA_CHEQUE, CP.REVENDA_ORIGEM, CP.ORIGEM, OC.PROPRIETARIO_CHEQUE, "
      "OC.CONTA_CORRENTE_CHEQUE, OC.CODIGO_CMC7_CHEQUE, CP.CONTRA_APRESENTACAO, OC.IDENTIFICACAO, OC.DES_PAGAMENTO, "
      "OC.EMPRESA, OC.REVENDA, OC.OPERACAO, OC.TAXA_ADMINISTRADORA, PA.DESCONTAR_TAXA_ADMIN_PAGTO, "
      "PA.DESCONTAR_TAXA_ADMIN_PAGTO_TR, CP.DEVOLUCAO_AUTOMATICA, OC.UF_COMPENSACAO, OC.NRO_PAC, OC.CLIENTE_TITULO, "
      "OC.SIGLA_IDENTIFICADORA, OC.PRACA_COMPENSACAO, %1 as REINTEGRACAO_SEPARADA, OC.FAT_NUMCONDICAO, "
      "OC.NUMERO_PAGAMENTO, CP.DES_CONDICAO, PA.INT_CONTABIL_DEV, CP.DTA_BASE_PAGAMENTO, "
      "PA.DESCONTA_ISS_1A_PARCELA, CP.UTILIZA_TAXA_ACESSORIOS, OC.NUMERO_LOTE_CARTAO, OC.NUMERO_NSU, "
      "OC.NUMERO_AUTORIZACAO_CARTAO, CP.FINAME, CP.NRO_DIAS_CONDICAO_FINAME, CP.CONDICAO_ESPECIAL, "
      "CP.QTDE_PARCELAS_ESPECIAL, CP.DIA_ESPECIFICO_ESPEC, CP.INTERV_DIAS_ESPECIAL, CP.DIA_SEMANA_ESPECIAL, "
      "CP.CARENCIA_ESPECIAL, CP.DESCONSIDERA_VENCTO_FERFIMSEM");
  // Left joins again: a condition without a FAT_CONDICAO_PAGAMENTO row is still read, with a null
  // TIPO_PAGTO, which is why the grouped query wraps that column in coalesce.
  const QString origem = QStringLiteral(
      " from FAT_OPERACAO_CONDICAO OC left join FAT_CONDICAO_PAGAMENTO CP on CP.EMPRESA = OC.EMPRESA and "
      "CP.CONDICAO = OC.CONDICAO left join FIN_PARAMETRO PA on PA.EMPRESA = OC.EMPRESA and PA.REVENDA = OC.REVENDA "
      "where OC.EMPRESA = :EMPRESA and OC.REVENDA = :REVENDA and OC.OPERACAO = :OPERACAO");
  QString sql;
  QVariantList valores{Empresa, Revenda, FatOperacao};
  // One title per condition is wanted, so rows that differ only in operation type are summed: 300
  // for parts and 200 for services under the same condition become one row of 500. Rows of type AD
  // come through the second half one by one, because EstornaUsoAdiantamentos later finds the
  // payment of an advance by the exact value of its condition.
  if (!bPvEhFrenteCaixa && tipoOperacao.isEmpty() && sPvTituloSeparado == u"N" && comTipo && saida) {
    const QString colunas = chave.arg(QStringLiteral("'S'"));
    QString grupo = colunas;
    // The constant column with its alias cannot stand in the group by list. The text removed must
    // match the one in chave to the last space; otherwise the alias would stay and the statement
    // would not parse.
    grupo.replace(QStringLiteral("'S' as REINTEGRACAO_SEPARADA, "), QString());
    sql = QStringLiteral("select OC.CONDICAO, sum(OC.VAL_OPERACAO_CONDICAO) as VAL_OPERACAO_CONDICAO, "
                         "sum(OC.VAL_ISS_RETIDO) as VAL_ISS_RETIDO, min(OC.CONTADOR) as CONTADOR, cast(null as varchar(2)) "
                         "as TIPO_CARTAO, cast(null as char(1)) as DEVOLUCAO_AUTOMATICA_CARTAO, ") +
          colunas + origem + QStringLiteral(" and coalesce(CP.TIPO_PAGTO, '') <> 'AD' group by OC.CONDICAO, ") +
          grupo +
          QStringLiteral(" union all select OC.CONDICAO, OC.VAL_OPERACAO_CONDICAO, OC.VAL_ISS_RETIDO, "
                         "cast(null as integer) as CONTADOR, cast(null as varchar(2)) as TIPO_CARTAO, cast(null as char(1)) as "
                         "DEVOLUCAO_AUTOMATICA_CARTAO, ") +
          colunas + origem + QStringLiteral(" and CP.TIPO_PAGTO = 'AD'");
    // The same three parameters serve both halves.
  } else {
    // An N request on an outgoing note follows the type its conditions really carry: if the first
    // typed row has P, the filter below asks for P, where N would miss that row.
    if (!bPvEhFrenteCaixa && comTipo && saida && tipo == u"N" && !primeiroTipo.isEmpty() && primeiroTipo != u"N")
      tipoOperacao = primeiroTipo;
    sql = QStringLiteral("select OC.CONDICAO, OC.VAL_OPERACAO_CONDICAO, OC.VAL_ISS_RETIDO, OC.CONTADOR, CP.TIPO_CARTAO, "
                         "CP.DEVOLUCAO_AUTOMATICA_CARTAO, ") +
          chave.arg(QStringLiteral("'N'")) + origem;
    // Kind V and an empty kind arrive with an empty tipoOperacao and read every condition of the
    // operation. The value is appended together with its placeholder, so the list and the
    // statement stay in step.
    if (!tipo.isEmpty() && !tipoOperacao.isEmpty()) {
      sql += QStringLiteral(" and OC.TIPO_OPERACAO = :TIPO_OPERACAO");
      valores << tipoOperacao;
    }
    // The order matters beyond display: IntegraFinanceiro takes the first row as the condition
    // that decides on the special customer.
    sql += QStringLiteral(" order by OC.DTA_VENCIMENTO_CHEQUE, OC.FAT_NUMCONDICAO, OC.CONDICAO, OC.CONTADOR");
  }
  return CarregaCds(*cdsCondicoesNota, sql, valores);
}
