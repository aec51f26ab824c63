// Receivable titles of a note that is not incoming and payable titles of an incoming note: one
// FIN_TITULO row per parcel of a condition, with its number, customer, due date and value.
#include "core/Aplicacao.h"
#include "finance/dmIntegracaoContabilServer.h"
#include "finance/dmIntegracaoFinanceiraServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SQLDataSet.h"
#include "util/QelUtils.h"

// Writes one 'CR' title for the parcel on which cdsCondicoesNota and cdsCondicaoDias currently
// stand, so the caller must position both. Valor 0 means that the value is worked out from the
// condition; another amount is used as given. ParcelasProcessadas, sPvFatura, ValorTotal and the
// tot_ sums carry over from one call to the next, so the parcels must come in order and ValorTotal
// must hold only the earlier parcels of this condition.
void TdmIntegracaoFinanceiraServer::GeraTituloReceber(int Empresa, int Revenda, int FatOperacao,
                                                      const QString& BancoDados, double Valor,
                                                      TDBXCallback* cbPfMensagem) {
  TClientDataSet& nota = *cdsInformacaoNota;
  TClientDataSet& cond = *cdsCondicoesNota;
  TClientDataSet& dias = *cdsCondicaoDias;
  const QString tipoPagto = Txt(cond, "TIPO_PAGTO");
  // Only the first letter of the payment type steers the rules below. An empty type gives a null
  // character, which matches none of the letters and falls into the final else branches.
  const QChar letra = tipoPagto.isEmpty() ? QChar() : tipoPagto.at(0).toUpper();
  // The billed customer comes before the customer of the note; the search for a free duplicate
  // uses this one, not the customer chosen in step 4.
  const int clienteNota = Nulo(nota, "CLIENTE_FATURAMENTO") ? Int(nota, "CLIENTE") : Int(nota, "CLIENTE_FATURAMENTO");
  // 1. The first free duplicate of the titles numbered with the note.
  while (Escalar(QStringLiteral("select count(*) from FIN_TITULO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                                "TITULO = :TITULO and DUPLICATA = :DUPLICATA and TIPO = 'CR' and CLIENTE = :CLIENTE"),
                 {Empresa, Revenda, Int(nota, "NUMERO_NOTA_FISCAL"), CompletaZerosEsquerda(ParcelasProcessadas, 2),
                  clienteNota})
             .toInt() > 0)
    ++ParcelasProcessadas;
  // Taken after the search has moved the member: starting at 1 with two duplicates in use, p is 3.
  // It numbers the duplicate and also selects the parcel of the cash-regime reference.
  const int p = ParcelasProcessadas;
  // Decides whether step 11 reads a reference row and where step 12 takes the CSLL from. The text
  // is trimmed, so a padded "S" counts too.
  const bool regimeCaixa = Escalar(QStringLiteral("select PCC_REGIME_CAIXA from GER_REVENDA where EMPRESA = :EMPRESA "
                                                  "and REVENDA = :REVENDA"),
                                   {Empresa, Revenda})
                               .toString()
                               .trimmed() == u"S";
  // 2. E-commerce order of the contact.
  QString canal;
  // The -1 stays when no gift condition is registered, so that the comparison in step 4 does not
  // hit a condition with code 0.
  int clienteGift = 0, condicaoGift = -1;
  {
    // The left join keeps the channel of an order even where the branch has no PEC_PARAMETRO row.
    TSQLDataSet& e = Abre(*sdsAuxA,
                          QStringLiteral("select E.CANAL, PP.CLIENTE_PGTO_QUARNIO from PEC_PEDIDO_ECOMMERCE E left join "
                                         "PEC_PARAMETRO PP on PP.EMPRESA = E.EMPRESA and PP.REVENDA = E.REVENDA where "
                                         "E.EMPRESA = :EMPRESA and E.REVENDA = :REVENDA and E.CONTATO = :CONTATO"),
                          {Empresa, Revenda, Int(nota, "CONTATO")});
    if (!e.Eof()) {
      canal = Txt(e, "CANAL");
      clienteGift = Int(e, "CLIENTE_PGTO_QUARNIO");
    }
    e.Close();
    const QVariant g = Escalar(QStringLiteral("select first 1 CONDICAO from PEC_PAGTO_QUARNIO where CONDICAO_QUARNIO = "
                                              "'GIFT_PAYMENT'"));
    if (g.isValid() && !g.isNull()) condicaoGift = g.toInt();
  }
  // 3. The vehicle of the note.
  QVariant categoria = NuloInt(), tipoItem = NuloTexto();
  // Other notes leave item type and category null in the title. A category below 1 is also stored
  // as null.
  if (Txt(nota, "NOTA_VEICULO") == u"S") {
    tipoItem = QStringLiteral("V");
    const QVariant c = Escalar(
        QStringLiteral("select first 1 V.CATEGORIA_VEICULO from FAT_MOVIMENTO_CAPA MC join FAT_MOVIMENTO_VEICULO MV on "
                       "MV.EMPRESA = MC.EMPRESA and MV.REVENDA = MC.REVENDA and MV.NUMERO_NOTA_FISCAL = "
                       "MC.NUMERO_NOTA_FISCAL and MV.SERIE_NOTA_FISCAL = MC.SERIE_NOTA_FISCAL and MV.TIPO_TRANSACAO = "
                       "MC.TIPO_TRANSACAO and MV.CONTADOR = MC.CONTADOR join VEI_VEICULO V on V.EMPRESA = MV.EMPRESA "
                       "and V.VEICULO = MV.VEICULO where MC.EMPRESA = :EMPRESA and MC.REVENDA = :REVENDA and "
                       "MC.FATOPERACAO = :FATOPERACAO"),
        {Empresa, Revenda, FatOperacao});
    if (c.isValid() && !c.isNull() && c.toInt() >= 1) categoria = c.toInt();
  }
  // 4. The customer.
  int cliente = RetornaClienteFaturamentoLeasing(Empresa, Revenda, Int(nota, "CONTATO"));
  // Customer 0 means none found, so the order of precedence is leasing, then CDC, then the note
  // itself.
  if (cliente == 0) cliente = RetornaClienteFaturamentoCDC(Empresa, Revenda, Int(nota, "CONTATO"));
  if (cliente == 0) {
    cliente = clienteNota;
    // The gift customer replaces the customer of the note only when channel, condition and a
    // registered customer all agree; a leasing or CDC customer is never replaced.
    if (canal == u"BEES" && Int(cond, "CONDICAO") == condicaoGift && clienteGift > 0) cliente = clienteGift;
  }
  // 5. The title number.
  int titulo = 0;
  // With 'S' the title bears the number of the note; otherwise it gets a number from the FATURA
  // sequence.
  if (NotaFiscalFatura == u'S') {
    titulo = Int(nota, "NUMERO_NOTA_FISCAL");
  } else {
    // The number is drawn for the first parcel and kept in sPvFatura, so that later parcels share
    // it and differ only in their duplicate. An empty sPvFatura forces a new number even for a
    // later parcel.
    if (p <= 1 || sPvFatura.isEmpty()) sPvFatura = QString::number(ProximoNumero(Empresa, Revenda, "FIN_TITULO", "FATURA"));
    titulo = sPvFatura.toInt();
  }
  // 6. PCC base of the note.
  Base_PCC_NF = Base_PCC_Titulo = 0;
  // Both bases were just set to 0, so nothing is left over from the previous title when no flag is
  // "S" or the note has no base.
  if ((incide_pis_st == u"S" || incide_cofins_st == u"S" || incide_csll == u"S") && Num(nota, "VAL_BASE_PCC") > 0)
    Base_PCC_NF = Num(nota, "VAL_BASE_PCC");
  // 7. The due date.
  const TDateTime emissao = Dta(nota, "DTA_ENTRADA_SAIDA");
  TDateTime vencimento = 0;
  // The special terms apply in a fixed order: parcel days, grace days, fixed day of the month, day
  // of the week. As the weekday comes last, it can move the date off the fixed day.
  if (bClienteEspecial && letra == u'F') {
    vencimento = RetornaDataSePrimeiraParcela(Int(dias, "PARCELA") == 1, emissao, Int(dias, "QUANTIDADE_DIAS"));
    if (Int(cond, "CARENCIA_ESPECIAL") > 0) vencimento += Int(cond, "CARENCIA_ESPECIAL");
    const int dia = Int(cond, "DIA_ESPECIFICO_ESPEC");
    if (dia > 0) {
      int a = 0, m = 0, d = 0;
      DecodeDate(vencimento, a, m, d);
      TDateTime base = vencimento;
      // A fixed day already past in this month moves to the next one: due on 20 March, day 10
      // gives 10 April, but day 25 gives 25 March. The step starts from the first of the month, so
      // a day 31 cannot spill over.
      if (dia < d) {
        base = SomaMesNaData(EncodeDate(a, m, 1));
        DecodeDate(base, a, m, d);
      }
      // The day is capped at the end of the month, since a fixed day 31 in April would be no valid
      // date; it becomes the 30th.
      const int ultimo = DateTimeToQDate(RetornaUltimoDia(EncodeDate(a, m, 1))).day();
      vencimento = EncodeDate(a, m, std::min(dia, ultimo));
    }
    // Expects 1 to 7 as DayOfWeek counts them, with 0 for no weekday. The date only moves forward,
    // by six days at most, and stays if it already fits.
    const int semana = Int(cond, "DIA_SEMANA_ESPECIAL");
    if (semana > 0)
      while (DayOfWeek(vencimento) != semana) vencimento += 1;
  } else if (letra == u'F') {
    vencimento = emissao + Int(dias, "QUANTIDADE_DIAS");
    // The question is asked again after each move, because the day reached may itself not be a
    // working day. The loop ends once the answer is 0.
    if (Txt(cond, "DESCONSIDERA_VENCTO_FERFIMSEM") == u"S")
      for (int n = DiasAteDiaUtil(BancoDados, vencimento); n > 0; n = DiasAteDiaUtil(BancoDados, vencimento))
        vencimento += n;
  } else {
    // Type 'O' falls due on the date of the note. The remaining types, an empty one included, take
    // the date stored in the condition.
    vencimento = letra == u'O' ? emissao : Dta(cond, "DTA_VENCIMENTO_CHEQUE");
  }
  // 8. The parcel value.
  double valor = 0;
  const double v = Num(cond, "VAL_OPERACAO_CONDICAO");
  const bool taxaTitulo = Txt(cond, "DESCONTAR_TAXA_ADMIN_PAGTO_TR") == u"S";
  if (Valor == 0) {
    // Worked example: 1000 with a fee of 3% is 970 net, and with a withheld ISS of 50 the base for
    // the percentages is 1020. Two parcels of 50% give 510 - 50 = 460 for the first and 970 - 460
    // = 510 for the last, together 970.
    const double taxa = taxaTitulo ? ArredondaValor(-2, v * Taxa / 100) : 0;
    const double iss = Txt(cond, "DESCONTA_ISS_1A_PARCELA") == u"S" ? Num(cond, "VAL_ISS_RETIDO") : 0;
    const double liquido = Arredonda2(v - taxa);
    const double bruto = liquido + iss;
    // The last parcel takes what is left instead of its percentage, so the cents lost in rounding
    // end up there: 100 at 33.33% gives 33.33, 33.33 and 33.34.
    if (ParcelasProcessadasCR == dias.RecordCount() || letra == u'N')
      valor = liquido - ValorTotal;
    else
      valor = Arredonda2(Num(dias, "PERAMORTIZA") * bruto / 100);
    // The first of several parcels bears the whole withheld ISS. A single parcel needs no
    // deduction, because it was computed from the net value, without the ISS.
    if (dias.RecordCount() > 1 && dias.RecNo() == 1) valor -= iss;
    ValorTotal += valor;
  } else {
    // A given value loses only the administration fee, if the condition deducts it; neither the
    // ISS nor ValorTotal plays a part here.
    valor = Valor - (taxaTitulo ? ArredondaValor(-2, Valor * Taxa / 100) : 0);
  }
  valor = Arredonda2(valor);
  // 9. PCC base of the title (a note of total 0 gives no share).
  const double totalNota = Num(nota, "TOT_NOTA_FISCAL");
  // The title gets the share of the base that its value has in the note: 460 of a note of 1000
  // with a base of 800 gives 368.
  if (Base_PCC_NF > 0) Base_PCC_Titulo = totalNota != 0 ? Arredonda2(valor / totalNota * Base_PCC_NF) : 0;
  // 10. Collection fee.
  double taxaCobranca = 0;
  // The fee stays 0 without a bank or for other payment types. The lookup uses the customer
  // settled in step 4, so it has to come after that step.
  if ((letra == u'F' || letra == u'N') && Txt(cond, "UTILIZA_TAXA_ACESSORIOS") != u"S" && !Nulo(cond, "BANCO"))
    taxaCobranca = RetornaTaxaCobranca(Empresa, Revenda, Int(cond, "BANCO"), cliente, Int(nota, "DEPARTAMENTO"));
  // 11. Cash-regime references.
  double rBase = 0, rPis = 0, rCofins = 0, rCsll = 0, rPecas = 0, rServicos = 0, rCsllRef = 0;
  // Stays null unless a reference row is accepted below, so the contact marks the titles that used
  // one.
  QVariant contatoPcc = NuloInt();
  if (regimeCaixa) {
    TSQLDataSet& r = Abre(
        *sdsAuxA,
        QStringLiteral("select VAL_BASE_PISCOFINS_ST, VAL_PIS_ST, VAL_COFINS_ST, VAL_BASE_CSLL, VAL_PECAS, VAL_SERVICOS, "
                       "VAL_CSLL, TITULOS_SOMADOS from FIN_REF_REGIME_CAIXA where EMPRESA = :EMPRESA and REVENDA = "
                       ":REVENDA and CONTATO = :CONTATO and CLIENTE = :CLIENTE and NRO_OS = :NRO_OS and TIPO = :TIPO "
                       "and COND_PAGTO = :COND_PAGTO and PARCELA = :PARCELA"),
        {Empresa, Revenda, Int(nota, "CONTATO"), Int(nota, "CLIENTE"), Int(nota, "NRO_OS"), Txt(nota, "TIPO_OS"),
         Int(cond, "CONDICAO"), p});
    // With sPvTituloSeparado "N" any row found will do. Otherwise the row must have a parts value
    // for a parts note or a services value for a services note; if not, the references stay 0.
    if (!r.Eof() && (sPvTituloSeparado == u"N" || (Txt(nota, "NOTA_PECAS") == u"S" && Num(r, "VAL_PECAS") > 0) ||
                     (Txt(nota, "NOTA_SERVICOS") == u"S" && Num(r, "VAL_SERVICOS") > 0))) {
      rBase = Num(r, "VAL_BASE_PISCOFINS_ST");
      rPis = Num(r, "VAL_PIS_ST");
      rCofins = Num(r, "VAL_COFINS_ST");
      rCsll = Num(r, "VAL_BASE_CSLL");
      rPecas = Num(r, "VAL_PECAS");
      rServicos = Num(r, "VAL_SERVICOS");
      rCsllRef = Num(r, "VAL_CSLL");
      contatoPcc = Int(nota, "CONTATO");
      // The list is copied before the close, which ends access to the row. An empty text and the
      // word "null" both mean that there are no titles to mark.
      const QString somados = Txt(r, "TITULOS_SOMADOS");
      r.Close();
      if (!somados.isEmpty() && somados != u"null")
        MarcaTitulosBasePCC(Empresa, Revenda, somados, cliente, Int(nota, "CONTATO"));
    }
    r.Close();
  }
  // 12. Withheld contributions.
  QVariant vPis = QVariant(QMetaType::fromType<double>()), vCofins = vPis, vCsll = vPis;
  const double nCsll = Num(nota, "VAL_CSLL"), nPis = Num(nota, "VAL_PIS_SUBST_TRIBUTARIA"),
               nCofins = Num(nota, "VAL_COFINS_SUBST_TRIBUTA");
  // A note with nothing withheld stores nulls rather than zeros; only a positive CSLL from the
  // cash-regime reference is still written.
  if (nCsll <= 0 && nPis <= 0 && nCofins <= 0) {
    if (rCsllRef > 0) vCsll = rCsllRef;
  } else {
    double sCsll = 0, sPis = 0, sCofins = 0;
    RateiaRetencoes(sCsll, sPis, sCofins, totalNota, valor, nCsll, nPis, nCofins);
    // The sums are raised before the test for the last parcel, which is why that branch takes the
    // current share out again. With 10.00 over three parcels of 3.33 the sum is 9.99, the earlier
    // ones make 6.66, and the last gets 3.34.
    tot_csll += sCsll;
    tot_pis += sPis;
    tot_cofins += sCofins;
    if (ParcelasProcessadasCR == dias.RecordCount() || letra == u'N') {
      // The last parcel carries what the earlier parcels left of the note's values.
      sCsll = Arredonda2(nCsll - (tot_csll - sCsll));
      sPis = Arredonda2(nPis - (tot_pis - sPis));
      sCofins = Arredonda2(nCofins - (tot_cofins - sCofins));
    }
    vPis = sPis;
    vCofins = sCofins;
    // Under the cash regime the CSLL comes from the reference row, and is 0 if none was accepted,
    // while PIS and COFINS keep their share of the note.
    vCsll = regimeCaixa ? rCsllRef : sCsll;
  }
  // 13. History; 14. the row.
  const QString historico = QStringLiteral("LANCAMENTO REF. PEDIDO: ") + Txt(nota, "CONTATO");
  // A second due date is worked out only for a FINAME condition with at least one day; it counts
  // from the final due date of step 7.
  QVariant reagendado = DataSQL(0);
  if (Txt(cond, "FINAME") == u"S" && Int(cond, "NRO_DIAS_CONDICAO_FINAME") >= 1)
    reagendado = DataSQL(vencimento + Int(cond, "NRO_DIAS_CONDICAO_FINAME"));
  const QVariant rg = Escalar(QStringLiteral("select first 1 RG_GARANTIA from OFI_ORDEM_SERVICO where EMPRESA = :EMPRESA "
                                             "and REVENDA = :REVENDA and CONTATO = :CONTATO"),
                              {Empresa, Revenda, Int(nota, "CONTATO")});
  QString origem;
  // The origin comes back in the last argument as text, where the word "null" stands for no origin
  // and is turned into a database null in the row.
  RetornaOrigemValida(Empresa, Revenda, Txt(cond, "ORIGEM"), origem);
  const QString duplicata = CompletaZerosEsquerda(p, 2);
  // The values follow the order of the placeholders, so a new column must be added at the same
  // place in the column list, the placeholders and the values.
  const bool gravou = Grava(
      QStringLiteral(
          "insert into FIN_TITULO (EMPRESA, REVENDA, FATOPERACAO, TIPO, TIPO_COBRANCA, AUTORIZACAO, STATUS, RG_GARANTIA, "
          "REVENDA_COMPROMISSO, TITULO, DUPLICATA, CLIENTE, OPERACAO, IMPRESSAO, DEPARTAMENTO, USUARIO, DTA_EMISSAO, "
          "DTA_CONTABIL, DTA_VENCIMENTO, PAGAR_RECEBER, HISTORICO, VAL_TITULO, BANCO, VAL_PIS, VAL_COFINS, VAL_CSLL, "
          "DTA_ULTIMA_ALTERACAO, TAXA_COBRANCA, ORIGEM, BASE_PCC, CONTRA_APRESENTACAO, CONDICAO, IDENTIFICACAO, NRO_PAC, "
          "DES_PAGAMENTO, TAXA_ADMINISTRADORA, CONTADOR_OPERACAO_CONDICAO, VAL_BASE_PISCOFINS_ST, VAL_PIS_ST, "
          "VAL_COFINS_ST, VAL_BASE_CSLL, VAL_PECAS, VAL_SERVICOS, CONTATO_SERVIU_BASE_PCC, TIPO_ITEM, "
          "SOLICITACAO_SERVICO, CATEGORIA, DTA_VENCIMENTO_REAGENDADO) values (:EMPRESA, :REVENDA, :FATOPERACAO, 'CR', "
          ":TIPO_COBRANCA, 'S', 'EM', :RG_GARANTIA, :REVENDA_COMPROMISSO, :TITULO, :DUPLICATA, :CLIENTE, :OPERACAO, 'N', "
          ":DEPARTAMENTO, :USUARIO, :DTA_EMISSAO, :DTA_CONTABIL, :DTA_VENCIMENTO, 'R', :HISTORICO, :VAL_TITULO, :BANCO, "
          ":VAL_PIS, :VAL_COFINS, :VAL_CSLL, :DTA_ULTIMA_ALTERACAO, :TAXA_COBRANCA, :ORIGEM, :BASE_PCC, "
          ":CONTRA_APRESENTACAO, :CONDICAO, :IDENTIFICACAO, :NRO_PAC, :DES_PAGAMENTO, :TAXA_ADMINISTRADORA, "
          ":CONTADOR_OPERACAO_CONDICAO, :VAL_BASE_PISCOFINS_ST, :VAL_PIS_ST, :VAL_COFINS_ST, :VAL_BASE_CSLL, :VAL_PECAS, "
          ":VAL_SERVICOS, :CONTATO_SERVIU_BASE_PCC, :TIPO_ITEM, :SOLICITACAO_SERVICO, :CATEGORIA, "
          ":DTA_VENCIMENTO_REAGENDADO)"),
      {Empresa,
       Revenda,
       FatOperacao,
       Nulo(nota, "TIPO_COBRANCA") ? QStringLiteral("S") : Txt(nota, "TIPO_COBRANCA"),
       rg.isValid() && !rg.isNull() ? rg : NuloTexto(),
       ValorOuNulo(nota, "REVENDA_COMPROMISSO"),
       titulo,
       duplicata,
       cliente,
       Int(nota, "OPERACAO"),
       ValorOuNulo(nota, "DEPARTAMENTO"),
       ValorOuNulo(nota, "USUARIO"),
       DataSQL(emissao),
       DataSQL(emissao),
       DataSQL(vencimento),
       historico,
       valor,
       Nulo(cond, "BANCO") ? NuloInt() : QVariant(Int(cond, "BANCO")),
       vPis,
       vCofins,
       vCsll,
       DataSQL(DataAtual),
       Arredonda2(taxaCobranca),
       origem == u"null" ? NuloInt() : QVariant(origem.toInt()),
       Base_PCC_Titulo,
       ValorOuNulo(cond, "CONTRA_APRESENTACAO"),
       ValorOuNulo(cond, "CONDICAO"),
       ValorOuNulo(cond, "IDENTIFICACAO"),
       ValorOuNulo(cond, "NRO_PAC"),
       ValorOuNulo(cond, "DES_PAGAMENTO"),
       Taxa,
       ValorOuNulo(cond, "CONTADOR"),
       rBase,
       rPis,
       rCofins,
       rCsll,
       rPecas,
       rServicos,
       contatoPcc,
       tipoItem,
       Nulo(nota, "SOLICITACAO_SERVICO") ? NuloInt() : QVariant(Int(nota, "SOLICITACAO_SERVICO")),
       categoria,
       reagendado},
      QStringLiteral("o título a receber %1-%2").arg(titulo).arg(duplicata));
  // Without the row there is no title to link, so neither the proposal nor the gatehouse is
  // touched.
  if (!gravou) return;
  // 15. The proposal payment it settles, then the gatehouse.
  VinculaPagamentoProposta(Empresa, Revenda, Int(nota, "CONTATO"), Int(nota, "OPERACAO"), titulo, cliente,
                           Txt(cond, "CONDICAO"), duplicata, QStringLiteral("CR"), BancoDados, valor, vencimento, u'N',
                           cbPfMensagem);
  // The link to the proposal gives no result here, so Erro is the only sign that it failed. An
  // error set earlier also holds the gatehouse record back.
  if (!Erro)
    GravaPortaria(Empresa, Revenda, titulo, FatOperacao, cliente, Int(nota, "DEPARTAMENTO"), duplicata,
                  QStringLiteral("null"), QStringLiteral("CR"), QStringLiteral("N"), valor, 0);
}

// Writes one 'CP' title for the current parcel, numbered with the note itself. Like the
// receivable, it depends on the positions of cdsCondicoesNota and cdsCondicaoDias and on the
// running sums, here with ValorTotalPCC beside ValorTotal. It returns nothing, so callers must
// look at Erro. With ContabilizaPeloTitulo the accounting reference is found before the insert and
// the posting made after it.
void TdmIntegracaoFinanceiraServer::GeraTituloPagar(int Empresa, int Revenda, int FatOperacao,
                                                    const QString& BancoDados, double Valor,
                                                    TDBXCallback* cbPfMensagem, bool ContabilizaPeloTitulo) {
  TClientDataSet& nota = *cdsInformacaoNota;
  TClientDataSet& cond = *cdsCondicoesNota;
  TClientDataSet& dias = *cdsCondicaoDias;
  const QString tipoPagto = Txt(cond, "TIPO_PAGTO");
  const QChar letra = tipoPagto.isEmpty() ? QChar() : tipoPagto.at(0).toUpper();
  const int numero = Int(nota, "NUMERO_NOTA_FISCAL");
  // 1. The first free duplicate of the note's own customer.
  while (ExisteTituloPagar(Empresa, Revenda, numero, CompletaZerosEsquerda(ParcelasProcessadas, 2), true,
                           Int(nota, "CLIENTE")))
    ++ParcelasProcessadas;
  // Fixed after the search, so p is above 1 also when the first duplicate was already in use; such
  // a title does not get the forecast duplicate below.
  const int p = ParcelasProcessadas;
  // 2. Parameters.
  QString menorDtProc, calendario, levarDespesa, duplicataPrevisao;
  {
    TSQLDataSet& pa = Abre(*sdsParametro,
                           QStringLiteral("select NAOGERAR_TITPAGAR_MENOR_DTPROC, TITPAGAR_CONSIDERA_CALENDARIO, "
                                          "LEVAR_DES_NF_DESPESA_TITULO, DUPLICATA_PREVISAO from FIN_PARAMETRO where "
                                          "EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                           {Empresa, Revenda});
    // Without a parameter row the four texts stay empty, which leaves the switches off and the
    // forecast duplicate unused.
    if (!pa.Eof()) {
      menorDtProc = Txt(pa, "NAOGERAR_TITPAGAR_MENOR_DTPROC");
      calendario = Txt(pa, "TITPAGAR_CONSIDERA_CALENDARIO");
      levarDespesa = Txt(pa, "LEVAR_DES_NF_DESPESA_TITULO");
      duplicataPrevisao = Txt(pa, "DUPLICATA_PREVISAO");
    }
    pa.Close();
  }
  // 3. Forecast letter and duplicate.
  const QString origem = !Nulo(cond, "ORIGEM") ? Txt(cond, "ORIGEM") : Txt(nota, "ORIGEM");
  const QString previsaoNota = Txt(nota, "PREVISAO");
  const int clienteNota = Nulo(nota, "CLIENTE_FATURAMENTO") ? Int(nota, "CLIENTE") : Int(nota, "CLIENTE_FATURAMENTO");
  QString previsao = QStringLiteral("N");
  if (!previsaoNota.isEmpty() && previsaoNota != u"N") {
    // Without an origin, or for a note of neither vehicle nor parts, the letter of the note is
    // taken directly. Otherwise the customer or an "S" on the note must first allow the question,
    // and then the origin decides.
    if (origem.isEmpty() || (Txt(nota, "NOTA_VEICULO") != u"S" && Txt(nota, "NOTA_PECAS") != u"S")) {
      previsao = previsaoNota;
    } else {
      QString tituloPrevisao, gerarPrevisao;
      BuscaTituloPrevisaoCliente(QString::number(clienteNota), tituloPrevisao);
      if (tituloPrevisao == u"S" || previsaoNota == u"S") {
        BuscaPrevisaoPagarOrigem(Empresa, Revenda, origem, gerarPrevisao);
        // The "S" only says that a forecast applies; the letter of the note replaces it further
        // down.
        previsao = gerarPrevisao == u"S" ? QStringLiteral("S") : QStringLiteral("N");
      }
    }
  }
  // The normal duplicate, replaced only for a first parcel that is a forecast and only if the
  // configured text is still free under this note number.
  QString duplicata = CompletaZerosEsquerda(p, 2);
  if (previsao != u"N") {
    // Restores the letter of the note, so a note marked "P" whose origin allows a forecast is
    // stored with "P", not "S".
    previsao = previsaoNota;
    // The forecast duplicate is taken once per note number, whoever the title was written for
    // (the title goes to the billed customer, who may not be the note's).
    if (p <= 1 && !duplicataPrevisao.isEmpty() && duplicataPrevisao.toUpper() != u"NN" &&
        !ExisteTituloPagar(Empresa, Revenda, numero, duplicataPrevisao, false, 0))
      duplicata = duplicataPrevisao;
  }
  // 4. The due date.
  TDateTime vencimento = 0;
  if (letra == u'F') {
    const QString base = Txt(cond, "DTA_BASE_PAGAMENTO");
    const TDateTime processamento = Aplicacao ? Aplicacao->DataProcessamento() : DataAtual;
    // The days count from the processing date for "P", from the entry date for "E" and from the
    // document date for anything else.
    const TDateTime inicio = base == u"P"   ? processamento
                             : base == u"E" ? Dta(nota, "DTA_ENTRADA_SAIDA")
                                            : Dta(nota, "DTA_DOCUMENTO");
    vencimento = inicio + Int(dias, "QUANTIDADE_DIAS");
    // A due date already past is raised to the processing date: due on 5 May and processed on 10
    // May gives 10 May. This comes before the calendar test, so the raised date is checked too.
    if (menorDtProc == u"S" && processamento > vencimento) vencimento = processamento;
  } else {
    // Unlike the receivable title, type 'O' has no rule of its own here and also takes the date of
    // the condition.
    vencimento = Dta(cond, "DTA_VENCIMENTO_CHEQUE");
  }
  // A date of 0 stands for no due date and must not be walked forward. Any other date moves a day
  // at a time to a working day, never back.
  if (calendario == u"S" && vencimento > 0)
    while (!VerificaDiaUtil(Empresa, Revenda, vencimento, BancoDados)) vencimento += 1;
  // 5. PCC base of the note.
  Base_PCC_NF = Base_PCC_Titulo = 0;
  // The PIS base is preferred and the COFINS base is used only when the former is not positive;
  // with neither, the title gets no base.
  if (incide_pis_st == u"S" || incide_cofins_st == u"S" || incide_csll == u"S")
    Base_PCC_NF = Num(nota, "VAL_BASE_PIS_SUBTRIBUTA") > 0      ? Num(nota, "VAL_BASE_PIS_SUBTRIBUTA")
                  : Num(nota, "VAL_BASE_COFINS_SUBTRIBUTA") > 0 ? Num(nota, "VAL_BASE_COFINS_SUBTRIBUTA")
                                                                : 0;
  // 6. History.
  QString historico = QStringLiteral("LANCAMENTO REF. NOTA(S) FISCAL(IS) : ");
  // The loop runs to the end of the notes to list their numbers. The First() after it is
  // essential, as the later steps read fields of the current note; from here on that is the first
  // one.
  for (nota.First(); !nota.Eof(); nota.Next()) historico += Txt(nota, "NUMERO_NOTA_FISCAL") + u' ';
  nota.First();
  historico += QStringLiteral("OPERACAO: ") + QString::number(FatOperacao);
  // The description is added only for a vehicle note and only when MontaDescricaoVeiculo reports
  // success.
  if (Txt(nota, "NOTA_VEICULO") == u"S" && MontaDescricaoVeiculo(Empresa, Revenda, FatOperacao)) historico += sPvVeiculo;
  historico += u' ';
  // The expense text is added for modality "D" with services, unless it is just the general
  // wording, which would tell the reader nothing.
  if (levarDespesa == u"S" && Txt(nota, "MODALIDADE") == u"D" && Num(nota, "TOT_SERVICOS") > 0 &&
      Txt(nota, "DESCRICAO_DESPESA") != u"NOTA FISCAL DE DESPESAS")
    historico += Txt(nota, "DESCRICAO_DESPESA") + u' ';
  if (!Txt(nota, "HISTORICO_FATURA").isEmpty()) historico += Txt(nota, "HISTORICO_FATURA");
  // 7. The value.
  double valor = 0, pcc = 0;
  if (Valor == 0) {
    // The three withheld amounts are spread over the parcels together, by the same percentages as
    // the value.
    const double totalPcc =
        Num(nota, "VAL_PIS_SUBST_TRIBUTARIA") + Num(nota, "VAL_COFINS_SUBST_TRIBUTA") + Num(nota, "VAL_CSLL");
    const double v = Arredonda2(Num(cond, "VAL_OPERACAO_CONDICAO"));
    // The last parcel again takes the remainder, of both value and contributions: 46.51 over two
    // halves gives a rounded first share, and the last one gets the rest.
    if (ParcelasProcessadasCR == dias.RecordCount() || letra == u'N') {
      valor = v - ValorTotal;
      pcc = ValorTotalPCC > 0 ? totalPcc - ValorTotalPCC : totalPcc;
    } else {
      valor = Arredonda2(Num(dias, "PERAMORTIZA") * v / 100);
      pcc = Arredonda2(Num(dias, "PERAMORTIZA") * totalPcc / 100);
    }
  } else {
    // With a given value pcc stays 0, so the base in step 8 is worked out from the full amount.
    valor = Valor;
  }
  valor = Arredonda2(valor);
  // Given values are added to the running sum as well, which the receivable title does not do.
  ValorTotal += valor;
  ValorTotalPCC += pcc;
  // 8. PCC base of the title (a note of total 0 gives no share).
  const double totalNota = Num(nota, "TOT_NOTA_FISCAL");
  // The withheld share is taken off before the proportion: a parcel of 500 with 23.25 withheld, in
  // a note of 1000 with a base of 1000, gives 476.75.
  if (Base_PCC_NF > 0) Base_PCC_Titulo = totalNota != 0 ? Arredonda2((valor - pcc) / totalNota * Base_PCC_NF) : 0;
  // 9. Accounting through the title.
  QVariant revendaRef = NuloInt(), ref = NuloInt();
  if (ContabilizaPeloTitulo) {
    int revendaIntegracao = Revenda;
    QString mensagem;
    bool okBanco = false, okOrigem = false;
    // Bank and origin are read as text so that an empty or non-numeric one can be told from 0; it
    // is then passed on as -1.
    const int banco = Txt(cond, "BANCO").toInt(&okBanco);
    const int nOrigem = origem.toInt(&okOrigem);
    const int r = BuscaRefCruzadaContabil(Empresa, Revenda, -1, okBanco ? banco : -1, okOrigem ? nOrigem : -1,
                                          QStringLiteral("CP"), QStringLiteral("LC"), QStringLiteral("S"),
                                          revendaIntegracao, mensagem, cbPfMensagem, true, QStringLiteral("P"));
    // No accounting reference means no title: Erro is set and the method leaves before the insert.
    if (r == -1) {
      Erro = true;
      return;
    }
    // Read after the lookup, which receives this variable and may change the branch it started
    // with.
    revendaRef = revendaIntegracao;
    ref = r;
  }
  // 10. The row.
  const int clienteTitulo = !Nulo(cond, "CLIENTE_TITULO") ? Int(cond, "CLIENTE_TITULO") : clienteNota;
  // The history grows with the number of notes, so it is cut to 2000 characters. As above, values
  // and placeholders must stay in the same order.
  const bool gravou = Grava(
      QStringLiteral(
          "insert into FIN_TITULO (EMPRESA, REVENDA, FATOPERACAO, TIPO, TIPO_COBRANCA, AUTORIZACAO, STATUS, "
          "REVENDA_COMPROMISSO, TITULO, DUPLICATA, CLIENTE, SIGLA_IDENTIFICADORA, OPERACAO, DEPARTAMENTO, USUARIO, "
          "DTA_EMISSAO, DTA_CONTABIL, DTA_VENCIMENTO, PAGAR_RECEBER, HISTORICO, VAL_TITULO, BANCO, PREVISAO, ORIGEM, "
          "BASE_PCC, DTA_ULTIMA_ALTERACAO, CONDICAO, REVENDA_REFCRUZADA, REFCRUZADA) values (:EMPRESA, :REVENDA, "
          ":FATOPERACAO, 'CP', 'S', 'S', 'EM', :REVENDA_COMPROMISSO, :TITULO, :DUPLICATA, :CLIENTE, "
          ":SIGLA_IDENTIFICADORA, :OPERACAO, :DEPARTAMENTO, :USUARIO, :DTA_EMISSAO, :DTA_CONTABIL, :DTA_VENCIMENTO, 'P', "
          ":HISTORICO, :VAL_TITULO, :BANCO, :PREVISAO, :ORIGEM, :BASE_PCC, :DTA_ULTIMA_ALTERACAO, :CONDICAO, "
          ":REVENDA_REFCRUZADA, :REFCRUZADA)"),
      {Empresa, Revenda, FatOperacao, ValorOuNulo(nota, "REVENDA_COMPROMISSO"), numero, duplicata, clienteTitulo,
       ValorOuNulo(cond, "SIGLA_IDENTIFICADORA"), Int(nota, "OPERACAO"), ValorOuNulo(nota, "DEPARTAMENTO"),
       ValorOuNulo(nota, "USUARIO"), DataSQL(Dta(nota, "DTA_ENTRADA_SAIDA")), DataSQL(Dta(nota, "DTA_ENTRADA_SAIDA")),
       DataSQL(vencimento), historico.left(2000), valor, Nulo(cond, "BANCO") ? NuloInt() : QVariant(Int(cond, "BANCO")),
       previsao.isEmpty() ? QStringLiteral("N") : previsao, origem.isEmpty() ? NuloInt() : QVariant(origem.toInt()),
       Base_PCC_Titulo, DataSQL(DataAtual), ValorOuNulo(cond, "CONDICAO"), revendaRef, ref},
      QStringLiteral("o título a pagar %1-%2").arg(numero).arg(duplicata));
  // Both remaining steps build on the stored row. The posting is given this duplicate and note
  // number, and its failure sets Erro after the title has been written.
  if (!gravou) return;
  // 11. The vehicle-proposal payment the note comes from.
  VinculaPagamentoVeiculo(Empresa, Revenda);
  // 12. The posting through the title.
  if (ContabilizaPeloTitulo && dmIntegracaoContabilServer &&
      !dmIntegracaoContabilServer->LancaContabilidade(
          QStringLiteral("L"), sdsInformacaoNota->SQLConnection(), Empresa, Revenda, Int(nota, "OPERACAO"),
          Int(nota, "OPERACAO"), Int(nota, "USUARIO"), cbPfMensagem, QStringLiteral("null"),
          DateToStr(Dta(nota, "DTA_ENTRADA_SAIDA")), 0, duplicata, 0, QString::number(numero)))
    Erro = true;
}
