// The ICMS-ST payable of a note owed through a state collection guide: which notes owe it, the
// guide supplier, the installment, due date and forecast flag, the title and its posting.
#include "core/Aplicacao.h"
#include "finance/dmIntegracaoContabilServer.h"
#include "finance/dmIntegracaoFinanceiraServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SQLDataSet.h"

// Settles whether the note owes a title, loads a working row into cdsInformacaoSTDif and hands
// each positive value to GeraTituloPagarICMSST, which takes the rest from the current rows of that
// dataset and of cdsInformacaoNota. The note must therefore be loaded before the call. A failure
// in the writer comes back through Erro.
void TdmIntegracaoFinanceiraServer::GeraTitulosICMSSTGNRE(int Empresa, int Revenda, int FatOperacao,
                                                          const QString& BancoDados, TSQLConnection* /*Conexao*/,
                                                          TDBXCallback* cbPfMensagem) {
  TClientDataSet& nota = *cdsInformacaoNota;
  nota.First();
  const QString tipo = Txt(nota, "TIPO"), subtipo = Txt(nota, "SUBTIPO_TRANSACAO");
  // 1. The kind of the note.
  QString especie;
  // An entry counts only with subtype N; an entry transfer (T) falls through to the empty kind.
  if (tipo == u"E" && subtipo == u"N") {
    especie = QStringLiteral("E");
  } else if (tipo == u"S") {
    // The parameter is read for every S note but decides only subtype T: N passes without it, T
    // passes when the trimmed value is exactly S, and other subtypes give no title.
    const QString transferencia = Escalar(QStringLiteral("select GERA_TITULO_TRANSF_ICMS_ST from FIN_PARAMETRO where "
                                                         "EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                                          {Empresa, Revenda})
                                      .toString()
                                      .trimmed();
    if (subtipo == u"N" || (subtipo == u"T" && transferencia == u"S")) especie = QStringLiteral("S");
  }
  // Owing nothing is a normal outcome, so this leaves without a message and without touching Erro.
  if (especie.isEmpty()) return;
  // 2. The working row: the parameters, the note, the two states' guide suppliers, the condition.
  // The column names come from this table, never from the data.
  const bool entrada = especie == u"E";
  // The kind swaps value, condition and origin columns together, so a change to one needs a look
  // at the other two. An entry with VALORST_NAO_DESTACADO 80 and VAL_ICMS_RETIDO 200 yields one
  // title of 80; the same figures on a sale yield one of 200.
  const QString valor = entrada ? QStringLiteral("MC.VALORST_NAO_DESTACADO") : QStringLiteral("MC.VAL_ICMS_RETIDO");
  const QString condicao = entrada ? QStringLiteral("PA.COND_PAGTO_ICMSST_DF_GNRE")
                                   : QStringLiteral("PA.COND_PAGTO_ICMSST_ND_GNRE");
  const QString origem =
      entrada ? QStringLiteral("PA.ORIGEM_ICMSST_DF_GNRE") : QStringLiteral("PA.ORIGEM_PAGTO_ICMSST_ND_GNRE");
  // A customer state without a supplier, or without a row in GER_ESTADO, gives 0 here. The join to
  // FAT_CLIENTE then falls back to the supplier from Aplicacao, and the writer falls back to
  // CLIENTE_REVENDA.
  const QString fornecedorCliente = QStringLiteral("coalesce(EC.FORNEC_TIT_ICMSST_NAO_DECLAR, 0)");
  // The values are listed in the order their parameter names first appear in the SQL: the two of
  // the joins come before the three keys, so moving a join means moving its value. The states and
  // the supplier's data are left joins and cannot lose the row, but FAT_CONDICAO_PAGAMENTO is an
  // inner join: a condition not registered for the company gives no row, hence no title and no
  // message.
  CarregaCds(*cdsInformacaoSTDif,
             QStringLiteral("select PA.CALCGERA_TIT_ICMSST_NAO_DESTAC, MC.DTA_ENTRADA_SAIDA, MC.USUARIO, MC.OPERACAO, "
                            "MC.NUMERO_NOTA_FISCAL, MC.DEPARTAMENTO, %1 as CONDICAO, %2 as ORIGEM, coalesce(%3, 0) as "
                            "VAL_ICMSST, ER.FORNEC_TIT_ICMSST_NAO_DECLAR as CLIENTE_REVENDA, %4 as CLIENTE, FC.NOME, "
                            "PF.CPF, PJ.CGC, CP.TIPO_PAGTO, CP.DTA_BASE_PAGAMENTO from FIN_PARAMETRO PA join "
                            "FAT_MOVIMENTO_CAPA MC on MC.EMPRESA = PA.EMPRESA and MC.REVENDA = PA.REVENDA left join "
                            "GER_ESTADO ER on ER.UF = :UF_REVENDA left join GER_ESTADO EC on EC.UF = MC.UF_CLIENTE join "
                            "FAT_CONDICAO_PAGAMENTO CP on CP.EMPRESA = PA.EMPRESA and CP.CONDICAO = %1 left join "
                            "FAT_CLIENTE FC on FC.CLIENTE = case when %4 > 0 then %4 else :CLIENTE_REVENDA_APL end left join "
                            "FAT_PESSOA_FISICA PF on PF.CLIENTE = FC.CLIENTE left join FAT_PESSOA_JURIDICA PJ on "
                            "PJ.CLIENTE = FC.CLIENTE where "
                            "PA.EMPRESA = :EMPRESA and PA.REVENDA = :REVENDA and MC.FATOPERACAO = :FATOPERACAO and "
                            "PA.CALCGERA_TIT_ICMSST_NAO_DESTAC = 'S' and coalesce(%3, 0) > 0")
                 .arg(condicao, origem, valor, fornecedorCliente),
             {Aplicacao ? Aplicacao->UFRevenda() : QString(), Aplicacao ? Aplicacao->ClienteRevenda() : 0, Empresa,
              Revenda, FatOperacao});
  // 3. One title per row with a value.
  TClientDataSet& st = *cdsInformacaoSTDif;
  // Erro is tested before the first row too, so a run that has already failed writes nothing here,
  // and a failed title stops the rows after it.
  for (st.First(); !st.Eof() && !Erro; st.Next())
    if (Num(st, "VAL_ICMSST") > 0)
      GeraTituloPagarICMSST(Empresa, Revenda, FatOperacao, BancoDados, Num(st, "VAL_ICMSST"), cbPfMensagem,
                            QStringLiteral("N"), especie);
}

// Writes and posts one title for the current row of cdsInformacaoSTDif; it moves no cursor, so the
// caller must be positioned. A sale goes to the customer state's supplier when that is above 0,
// otherwise to the dealership state's; an entry goes to the dealership state's whatever CLIENTE
// holds. With CLIENTE 0 and CLIENTE_REVENDA 15, a sale goes to 15. The counter has to advance
// before the installment code is built from it.
void TdmIntegracaoFinanceiraServer::GeraTituloPagarICMSST(int Empresa, int Revenda, int FatOperacao,
                                                          const QString& /*BancoDados*/, double Valor,
                                                          TDBXCallback* cbPfMensagem, const QString& /*Modo*/,
                                                          const QString& Especie) {
  TClientDataSet& st = *cdsInformacaoSTDif;
  TClientDataSet& nota = *cdsInformacaoNota;
  const int numero = Int(nota, "NUMERO_NOTA_FISCAL");
  // 1. The guide supplier.
  const int fornecedor = Int(st, "CLIENTE") > 0 && Especie == u"S" ? Int(st, "CLIENTE") : Int(st, "CLIENTE_REVENDA");
  // 2. The counter, kept by the module.
  AvancaParcelaPagarImposto(Empresa, Revenda, numero, fornecedor);
  // 3. Origin.
  QString origem = !Nulo(st, "ORIGEM") ? Txt(st, "ORIGEM") : Txt(nota, "ORIGEM");
  // 4. Forecast flag.
  QString previsao = PrevisaoTituloImposto(Empresa, Revenda, fornecedor, origem);
  // 5. Installment.
  QString duplicata = CompletaZerosEsquerda(ParcelasProcessadas, 2);
  // Any answer but N makes the title a forecast, and the flag stored is then the first character
  // of the note's PREVISAO, not the answer itself. A null PREVISAO stops the run before anything
  // is inserted.
  if (previsao != u"N") {
    if (Nulo(nota, "PREVISAO")) {
      Erro = true;
      MensagemErro(QStringLiteral("É necessário informar uma origem no campo [Origem ICMS ST / NF Saída], da aba "
                                  "[Geração de Títulos de ICMS ST] nos parâmetros do Financeiro"));
      return;
    }
    previsao = Txt(nota, "PREVISAO").left(1);
    const QString duplicataPrevisao = Escalar(QStringLiteral("select DUPLICATA_PREVISAO from FIN_PARAMETRO where "
                                                             "EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                                              {Empresa, Revenda})
                                          .toString()
                                          .trimmed();
    // The forecast code replaces the numbered one only for the first installment, and only while
    // this supplier has no title of the note under that code; NN in either case turns the
    // replacement off. Otherwise the padded counter stays.
    if (ParcelasProcessadas <= 1 && duplicataPrevisao.toUpper() != u"NN" &&
        !ExisteTituloPagar(Empresa, Revenda, numero, duplicataPrevisao, false, fornecedor))
      duplicata = duplicataPrevisao;
  }
  // 6. Due date: the base date of the condition plus its first installment's days.
  CarregaCds(*cdsCondicaoDias,
             QStringLiteral("select QUANTIDADE_DIAS, PERAMORTIZA from FAT_CONDICAO_DIAS where EMPRESA = :EMPRESA and "
                            "CONDICAO = :CONDICAO order by QUANTIDADE_DIAS"),
             {Empresa, Int(st, "CONDICAO")});
  // P counts from the processing date, E from the entry or exit date, and any other base from the
  // document date.
  const QString base = Txt(st, "DTA_BASE_PAGAMENTO");
  TDateTime vencimento = base == u"P"   ? (Aplicacao ? Aplicacao->DataProcessamento() : DataAtual)
                         : base == u"E" ? Dta(st, "DTA_ENTRADA_SAIDA")
                                        : Dta(nota, "DTA_DOCUMENTO");
  // The query sorts by days, so the row read is the shortest term: a condition of 30 and 60 days
  // falls due 30 days after the base. A condition without day rows falls due on the base date
  // itself.
  if (!cdsCondicaoDias->IsEmpty()) vencimento += Int(*cdsCondicaoDias, "QUANTIDADE_DIAS");
  // 7. History.
  const QString historico =
      (Especie == u"S" ? QStringLiteral("LANCAMENTO REF. AO VALOR DE ICMS ST DA(S) NOTA(S) FISCAL(IS) : ")
                       : QStringLiteral("LANCAMENTO REF. A DIF. DE VALOR DE ICMS ST DA(S) NOTA(S) FISCAL(IS) : ")) +
      QString::number(numero) + QStringLiteral(" OPERACAO: ") + QString::number(FatOperacao);
  // 8. Bank of the condition.
  const int banco =
      Escalar(QStringLiteral("select BANCO from FAT_REF_CONDICAO_BANCO where EMPRESA = :EMPRESA and REVENDA = :REVENDA "
                             "and CONDICAO = :CONDICAO"),
              {Aplicacao ? Aplicacao->Empresa() : Empresa, Aplicacao ? Aplicacao->Revenda() : Revenda,
               Int(st, "CONDICAO")})
          .toInt();
  // 9. Cross reference (the lookup tells the user why there is none).
  int revendaIntegracao = Revenda;
  QString mensagem;
  bool okOrigem = false;
  // An origin that is not a whole number is not an error: the lookup receives -1 and the title
  // stores null. A bank of 0 is treated the same way.
  const int nOrigem = origem.toInt(&okOrigem);
  const int ref = BuscaRefCruzadaContabil(Empresa, Revenda, -1, banco > 0 ? banco : -1, okOrigem ? nOrigem : -1,
                                          QStringLiteral("CP"), QStringLiteral("LC"), QStringLiteral("S"),
                                          revendaIntegracao, mensagem, cbPfMensagem, true, QStringLiteral("P"));
  // Without a cross reference the title could not be posted, so the run fails before the insert.
  if (ref == -1) {
    Erro = true;
    return;
  }
  // 10. The title.
  if (!Grava(QStringLiteral("insert into FIN_TITULO (EMPRESA, REVENDA, FATOPERACAO, TIPO, TIPO_COBRANCA, AUTORIZACAO, "
                            "STATUS, REVENDA_COMPROMISSO, TITULO, DUPLICATA, CLIENTE, OPERACAO, DEPARTAMENTO, USUARIO, "
                            "DTA_EMISSAO, DTA_CONTABIL, DTA_VENCIMENTO, PAGAR_RECEBER, HISTORICO, VAL_TITULO, BANCO, "
                            "PREVISAO, ORIGEM, REVENDA_REFCRUZADA, REFCRUZADA, DTA_ULTIMA_ALTERACAO) values (:EMPRESA, "
                            ":REVENDA, :FATOPERACAO, 'CP', 'S', 'S', 'EM', :REVENDA_COMPROMISSO, :TITULO, :DUPLICATA, "
                            ":CLIENTE, :OPERACAO, :DEPARTAMENTO, :USUARIO, :DTA_EMISSAO, :DTA_CONTABIL, :DTA_VENCIMENTO, "
                            "'P', :HISTORICO, :VAL_TITULO, :BANCO, :PREVISAO, :ORIGEM, :REVENDA_REFCRUZADA, :REFCRUZADA, "
                            ":DTA_ULTIMA_ALTERACAO)"),
             {Empresa, Revenda, FatOperacao, ValorOuNulo(nota, "REVENDA_COMPROMISSO"), numero, duplicata, fornecedor,
              Int(nota, "OPERACAO"), ValorOuNulo(nota, "DEPARTAMENTO"), ValorOuNulo(nota, "USUARIO"),
              DataSQL(Dta(nota, "DTA_ENTRADA_SAIDA")), DataSQL(Dta(nota, "DTA_ENTRADA_SAIDA")), DataSQL(vencimento),
              historico, Arredonda2(Valor), banco > 0 ? QVariant(banco) : NuloInt(), previsao,
              okOrigem ? QVariant(nOrigem) : NuloInt(), revendaIntegracao, ref, DataSQL(DataAtual)},
             QStringLiteral("o título de ICMS ST %1-%2").arg(numero).arg(duplicata)))
    return;
  // 11. The posting through the title.
  if (!dmIntegracaoContabilServer) {
    // The insert has already gone through by now, so the message names the title left without a
    // posting.
    Falha(QStringLiteral("Integração contábil não iniciada: o título de ICMS ST %1-%2 não pode ser contabilizado.")
              .arg(numero)
              .arg(duplicata));
    return;
  }
  // The posting runs on the connection of the note's own dataset and finds its title by note
  // number and installment code, so both must match what was just inserted.
  if (!dmIntegracaoContabilServer->LancaContabilidade(
          QStringLiteral("L"), sdsInformacaoNota->SQLConnection(), Empresa, Revenda, Int(nota, "OPERACAO"),
          Int(nota, "OPERACAO"), Int(nota, "USUARIO"), cbPfMensagem, QStringLiteral("null"),
          DateToStr(Dta(nota, "DTA_ENTRADA_SAIDA")), 0, duplicata, 0, QString::number(numero)))
    Erro = true;
}
