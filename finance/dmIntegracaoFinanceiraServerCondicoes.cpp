// The walk of a note's payment conditions: each row's payment letter decides its financial
// effect and which writer produces it; the due-day table of the condition and the card parcel
// values are prepared here.
#include <cmath>
#include <exception>

#include "core/Aplicacao.h"
#include "finance/NotaFiscalDevolucao.h"
#include "finance/dmIntegracaoFinanceiraServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SQLDataSet.h"
#include "util/QelUtils.h"

// Walks the payment conditions of the loaded note and lets the first letter of TIPO_PAGTO choose
// what is written for each row: advances, cash entries, receivable or payable titles, cheques,
// card titles or links to existing ones. The note and its conditions must already be in
// cdsInformacaoNota and cdsCondicoesNota. The current condition row is an implicit argument of
// both helpers: CarregaCondicaoDias loads its parcels, and CalculaValoresParcelaCartao splits its
// value for cards once Taxa and ParcelasCartao are set. Counters, rates and totals travel in
// members, so they are reset where a new count begins. Erro ends the walk.
void TdmIntegracaoFinanceiraServer::GeraTitulosCondicoes(int Empresa, int Revenda, int FatOperacao,
                                                         const QString& BancoDados, QChar TipoIntegracao,
                                                         TDBXCallback* cbPfMensagem, const QString& Tipo,
                                                         const QString& TestaCaixaAberto, int AOperacaoAnterior) {
  IniciaExecucao();
  Integrou = false;
  // This count runs on over all F and N rows of the walk, while ParcelasProcessadasCR restarts at
  // each of them. Two F conditions of 3 and 2 due days take it from 1 to 5, and the other from 1
  // to 3 and then 1 to 2.
  ParcelasProcessadas = 0;
  ValorDevolucao = 0;
  double sobra = 0;  // the advance surplus carried to the next advance row
  bool chequeProposta = false;
  TClientDataSet& nota = *cdsInformacaoNota;
  TClientDataSet& cond = *cdsCondicoesNota;
  const bool devolucao = TipoIntegracao == u'D' && Txt(nota, "SUBTIPO_TRANSACAO") == u"D";
  const bool entrada = Txt(nota, "TIPO") == u"E";
  TNotaFiscalDevolucao* liquidacao = devolucao ? NotaFiscalDevolucaoAtual() : nullptr;
  const int fatOperacaoOriginal = Int(nota, "FATOPERACAO_ORIGINAL");
  // The return settlement collects a planner's titles; a failure stops the walk with its cause.
  const auto planeja = [&](const QString& tipo) {
    if (!liquidacao) return;
    try {
      liquidacao->ProcessaDevolucaoAutomatica(tipo, fatOperacaoOriginal, cbPfMensagem);
    } catch (const std::exception& e) {
      Falha(QStringLiteral("Falha ao preparar a devolução automática da nota %1: %2")
                .arg(Int(nota, "NUMERO_NOTA_FISCAL"))
                .arg(QString::fromUtf8(e.what())));
    }
  };
  cond.First();
  if (liquidacao) {
    planeja(QStringLiteral("ADT"));
    if (!Erro) planeja(QStringLiteral("FC"));
    // The two flags tested next are those of the first condition row, so the cursor goes back to
    // it after the planners ran.
    cond.First();
    // Cards are planned once here for the whole note; in the walk, a row with the card flag S is
    // not planned again.
    if (!Erro && Txt(cond, "DEVOLUCAO_AUTOMATICA") == u"S" && Txt(cond, "DEVOLUCAO_AUTOMATICA_CARTAO") == u"S")
      planeja(QStringLiteral("T"));
    cond.First();
  }
  while (!cond.Eof() && !Erro) {
    const QString tipoPagto = Txt(cond, "TIPO_PAGTO");
    // An empty TIPO_PAGTO gives a null letter that matches no branch: the row writes nothing, yet
    // its value still enters the note's total.
    QChar letra = tipoPagto.isEmpty() ? QChar() : tipoPagto.at(0).toUpper();
    bool contabiliza = false;
    if (devolucao) {
      // D and C rows keep their letter and go through the cash branch even when the return is
      // automatic. Without an original operation there are no titles to settle against, so the row
      // keeps its letter as well.
      if (letra != u'D' && letra != u'C' && Txt(cond, "DEVOLUCAO_AUTOMATICA") == u"S" &&
          !Nulo(nota, "FATOPERACAO_ORIGINAL")) {
        letra = u'X';  // settled against the returned note's titles: no title of its own
        CarregaCondicaoDias(Empresa);
        if (Txt(cond, "DEVOLUCAO_AUTOMATICA_CARTAO") != u"S") planeja(tipoPagto);
        if (Erro) break;
      }
      contabiliza = Txt(cond, "INT_CONTABIL_DEV") == u"T";
    }
    // For a TIPO S note the total is built row by row, whatever the letter;
    // AtualizaEstatisticaCliente later stores it as the customer's last purchase.
    if (Txt(nota, "TIPO") == u"S") ValorTotalNota += Num(cond, "VAL_OPERACAO_CONDICAO");
    CarregaCondicaoDias(Empresa);
    // Cleared for each row so that a condition without a bank does not inherit the rate of the
    // previous one.
    Taxa = 0;
    const double valor = Num(cond, "VAL_OPERACAO_CONDICAO");

    if (letra == u'A' || letra == u'B') {
      double titulo = 0;
      QString duplicata;
      // A negative value creates an advance title instead of only consuming one; its number and
      // duplicate then go into the portaria entry. The search for an existing advance below still
      // runs for this row.
      if (valor < 0) {
        GeraTituloAdiantamento(Empresa, Revenda, FatOperacao, BancoDados, titulo, duplicata, QStringLiteral("P"),
                               cbPfMensagem, contabiliza);
        int cliente = RetornaClienteFaturamentoLeasing(Empresa, Revenda, Int(nota, "CONTATO"));
        // A result of 0 means no leasing customer applies, so the note's own customer is used.
        if (cliente == 0) cliente = Int(nota, "CLIENTE");
        GravaPortaria(Empresa, Revenda, titulo, FatOperacao, cliente, Int(nota, "DEPARTAMENTO"), duplicata,
                      QStringLiteral("null"), QStringLiteral("AD"), QStringLiteral("N"), valor, 0);
      } else if (letra == u'B') {
        VinculaTitulosProposta(Empresa, Revenda, Int(nota, "CONTATO"), Int(nota, "OPERACAO"),
                               Int(nota, "NUMERO_NOTA_FISCAL"), u'B', cbPfMensagem);
      }
      const bool comBalanco = !Tipo.trimmed().isEmpty() || Txt(cond, "REINTEGRACAO_SEPARADA") == u"S";
      bool okNum = false;
      const int identificacao = Txt(cond, "IDENTIFICACAO").toInt(&okNum);
      // IDENTIFICACAO replaces CONTADOR as the search key only in balance mode and only when it is
      // a whole number: "15" searches with 15, while "15A" falls back to CONTADOR.
      const int nroDias = comBalanco && okNum ? identificacao : Int(cond, "CONTADOR");
      if (LocalizaAdiantamento(Empresa, Revenda, Int(nota, "CONTATO"), Int(cond, "CONDICAO"), nroDias, cbPfMensagem)) {
        const int revendaTitulo = Int(*cdsFormaPagamento, "REVENDA_TITULO");
        // The advance is this note's before its balance is read (another note paying it waits).
        if (!TomaAdiantamento(Empresa, Revenda, revendaTitulo)) break;
        // The balance is compared only in balance mode and when the note has services; otherwise
        // the advance is settled with the row's value as it stands.
        if (comBalanco && Num(nota, "TOT_SERVICOS") > 0) {
          // What the previous advance could not cover is added here. With rows of 100 and 50 and a
          // first balance of 80, the first row is cut to 80, sobra becomes 20 and the second row
          // rises to 70.
          if (sobra > 0) {
            cond.Edit();
            cond.FieldByName(QStringLiteral("VAL_OPERACAO_CONDICAO"))->SetAsFloat(Num(cond, "VAL_OPERACAO_CONDICAO") + sobra);
            cond.Post();
            sobra = 0;
          }
          const double saldo = retornaSaldoAd(Empresa, Revenda, 0, revendaTitulo, 0, 0);
          const double v = Num(cond, "VAL_OPERACAO_CONDICAO");
          // Differences up to 0.001 are floating-point noise and count as covered.
          if (v - saldo > 0.001) {
            if (VerificaProxAdiantamento(Empresa, Revenda, 0, revendaTitulo, 0, 0, saldo)) {
              sobra = TruncaDecimais(2, v - saldo);
              cond.Edit();
              cond.FieldByName(QStringLiteral("VAL_OPERACAO_CONDICAO"))->SetAsFloat(v - sobra);
              cond.Post();
            } else {
              Falha(QStringLiteral("Adiantamento %1-%2 tem saldo de %3, menor que o valor da condição %4 (%5).")
                        .arg(Txt(*cdsFormaPagamento, "TITULO"), Txt(*cdsFormaPagamento, "DUPLICATA"))
                        .arg(FormatFloat(QStringLiteral("#,##0.00"), saldo))
                        .arg(Int(cond, "CONDICAO"))
                        .arg(FormatFloat(QStringLiteral("#,##0.00"), v)));
            }
          }
        }
        BaixaAdiantamento(Empresa, Revenda, Int(nota, "OPERACAO"), BancoDados, cbPfMensagem, revendaTitulo,
                          Int(cond, "CONDICAO"), contabiliza);
        // The value is read from the row again, not from valor, because the balance step may have
        // changed it.
        GravaPortaria(Empresa, Revenda, Num(*cdsFormaPagamento, "TITULO"), FatOperacao,
                      Int(*cdsFormaPagamento, "CLIENTE"), Int(nota, "DEPARTAMENTO"),
                      Txt(*cdsFormaPagamento, "DUPLICATA"), QStringLiteral("null"), QStringLiteral("AD"),
                      QStringLiteral("N"), Num(cond, "VAL_OPERACAO_CONDICAO"), revendaTitulo);
      }
    } else if (letra == u'C' || letra == u'D') {
      LancaCaixaNota(Empresa, Revenda, FatOperacao, BancoDados, TipoIntegracao, u'N', cbPfMensagem, -1, contabiliza,
                     TestaCaixaAberto);
    } else if (letra == u'F') {
      cdsCondicaoDias->First();
      // The totals restart for each condition, since the parcels of one condition are added up on
      // their own.
      ValorTotal = ValorTotalPCC = 0;
      ParcelasProcessadasCR = 0;
      tot_csll = tot_pis = tot_cofins = 0;
      while (!cdsCondicaoDias->Eof() && !Erro) {
        ++ParcelasProcessadas;
        ++ParcelasProcessadasCR;
        if (entrada) {
          GeraTituloPagar(Empresa, Revenda, FatOperacao, BancoDados, 0, cbPfMensagem, contabiliza);
        } else {
          // The rate is set again for each parcel from the condition's bank; no bank, or a null
          // rate, means 0.
          Taxa = 0;
          if (!Nulo(cond, "BANCO")) {
            const QVariant t = Escalar(QStringLiteral("select TAXA_ADMINISTRADORA_TR from FIN_BANCO where EMPRESA = "
                                                      ":EMPRESA and REVENDA = :REVENDA and BANCO = :BANCO"),
                                       {Empresa, Revenda, Int(cond, "BANCO")});
            Taxa = t.isNull() ? 0 : t.toDouble();
          }
          GeraTituloReceber(Empresa, Revenda, FatOperacao, BancoDados, 0, cbPfMensagem);
        }
        cdsCondicaoDias->Next();
      }
      // Only F rows of notes other than entries count as billed, so a note paid wholly by card
      // leaves this at its earlier value and the customer's invoice figures are not driven by it.
      if (!entrada) ValorTotalFaturado += Num(cond, "VAL_OPERACAO_CONDICAO");
    } else if (letra == u'N') {
      // An N row is a single parcel: the due-day table is not walked, and one title is written.
      ++ParcelasProcessadas;
      ValorTotal = ValorTotalPCC = 0;
      ParcelasProcessadasCR = 1;
      if (entrada)
        GeraTituloPagar(Empresa, Revenda, FatOperacao, BancoDados, 0, cbPfMensagem, contabiliza);
      else
        GeraTituloReceber(Empresa, Revenda, FatOperacao, BancoDados, 0, cbPfMensagem);
    } else if (letra == u'P') {
      ParcelasProcessadasChequePre = 0;
      GeraTitulosChequePre(Empresa, Revenda, FatOperacao, BancoDados);
    } else if (letra == u'Q' || letra == u'T') {
      // With an earlier operation, the card titles already written under it are moved to this
      // note's operation. Clearing OPERACAO_ANT keeps them from matching a second time.
      if (AOperacaoAnterior > 0) {
        const QString quebra = BancoDados.trimmed().toUpper() == u"ORACLE" ? QStringLiteral("CHR(13) || CHR(10)")
                                                                          : QStringLiteral("ASCII_CHAR(13) || ASCII_CHAR(10)");
        QString texto = QStringLiteral("LANCAMENTO REF. PEDIDO(S) : ");
        for (nota.First(); !nota.Eof(); nota.Next()) texto += Txt(nota, "CONTATO") + u' ';
        // The loop above ran through the note rows to collect every CONTATO; later reads need the
        // first row again.
        nota.First();
        texto += QStringLiteral("OPERACAO FIN: ") + Txt(nota, "OPERACAO");
        if (MontaDescricaoVeiculo(Empresa, Revenda, FatOperacao)) texto += sPvVeiculo;
        Grava(QStringLiteral("update FIN_TITULO set OPERACAO = :OPERACAO, OPERACAO_ANT = null, HISTORICO = "
                             "substring(coalesce(HISTORICO, '') || %1 || :TEXTO from 1 for 2000) where EMPRESA = "
                             ":EMPRESA and REVENDA = :REVENDA and OPERACAO_ANT = :OPERACAO_ANT")
                  .arg(quebra),
              {Int(nota, "OPERACAO"), texto, Aplicacao ? Aplicacao->Empresa() : Empresa,
               Aplicacao ? Aplicacao->Revenda() : Revenda, AOperacaoAnterior},
              QStringLiteral("os títulos de cartão do pedido"));
      } else {
        // These defaults hold when the condition has no bank or the bank is not found: no fee, 30
        // days and no fixed due date. A null day count also becomes 30, but a stored 0 stays 0.
        Taxa = 0;
        NumeroDiasCartao = 30;
        sPvVencFixo.clear();
        if (!Nulo(cond, "BANCO")) {
          TSQLDataSet& b = Abre(*sdsTaxaAdministradora,
                                QStringLiteral("select TAXA_ADMINISTRADORA, NUMERO_DIAS_CARTAO, VENCIMENTO_FIXO from "
                                               "FIN_BANCO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and BANCO = "
                                               ":BANCO"),
                                {Int(cond, "EMPRESA"), Int(cond, "REVENDA"), Int(cond, "BANCO")});
          if (!b.Eof()) {
            Taxa = Num(b, "TAXA_ADMINISTRADORA");
            NumeroDiasCartao = Nulo(b, "NUMERO_DIAS_CARTAO") ? 30 : Int(b, "NUMERO_DIAS_CARTAO");
            sPvVencFixo = Txt(b, "VENCIMENTO_FIXO");
          }
          b.Close();
        }
      }
      ParcelasProcessadasCartao = 0;
      NumeroTituloCT = 0;
      ValorTotal = ValorTotalPCC = 0;
      ParcelasCartao = Int(cond, "NUMERO_PARCELAS_CARTAO");
      // Zero or negative counts become 1, so at least one card title is written and the split
      // never divides by zero.
      if (ParcelasCartao <= 0) ParcelasCartao = 1;
      CalculaValoresParcelaCartao();
      for (int i = 0; i < ParcelasCartao; ++i) {
        ++ParcelasProcessadasCartao;
        GeraTituloCartao(Empresa, Revenda, FatOperacao, BancoDados);
      }
    } else if (letra == u'H' || letra == u'R') {
      // The H link covers the whole note and is made once per walk, while R is linked at each of
      // its rows. The lookup and portaria entry that follow run for every row of both letters.
      if (letra == u'R' || !chequeProposta) {
        VinculaTitulosProposta(Empresa, Revenda, Int(nota, "CONTATO"), Int(nota, "OPERACAO"),
                               Int(nota, "NUMERO_NOTA_FISCAL"), letra, cbPfMensagem);
        if (letra == u'H') chequeProposta = true;
      }
      if (LocalizaTituloCheque(Empresa, Revenda, Int(nota, "CONTATO"), letra == u'H' ? 1 : 2))
        GravaPortaria(Empresa, Revenda, Num(*cdsFormaPagamento, "TITULO"), FatOperacao,
                      Int(*cdsFormaPagamento, "CLIENTE"), Int(nota, "DEPARTAMENTO"),
                      Txt(*cdsFormaPagamento, "DUPLICATA"), QStringLiteral("null"),
                      letra == u'H' ? QStringLiteral("CH") : QStringLiteral("CT"), QStringLiteral("N"), valor, 0);
    } else if (letra == u'V') {
      // On notes other than entries a V row has no effect here.
      if (entrada) BaixaTituloReceberCliente(Empresa, Revenda, BancoDados);
    }
    cond.Next();
  }
}

// Replaces cdsCondicaoDias with the parcels of the current condition row. Special customers get
// days computed from a fixed interval: 30 days over three parcels gives 0, 30 and 60, and a null
// interval puts them all on day 0. Other customers get the days stored for the condition.
void TdmIntegracaoFinanceiraServer::CarregaCondicaoDias(int Empresa) {
  const int condicao = Int(*cdsCondicoesNota, "CONDICAO");
  if (bClienteEspecial) {
    CarregaCds(*cdsCondicaoDias,
               QStringLiteral("select P.PARCELA, CP.INTERV_DIAS_ESPECIAL, coalesce(CP.INTERV_DIAS_ESPECIAL, 0) * "
                              "(P.PARCELA - 1) as QUANTIDADE_DIAS, P.PER_AMORT_ESPECIAL as PERAMORTIZA from "
                              "FAT_PARCELAS_PAGTO_ESPECIAL P join FAT_CONDICAO_PAGAMENTO CP on CP.EMPRESA = P.EMPRESA "
                              "and CP.CONDICAO = P.CONDICAO where P.EMPRESA = :EMPRESA and P.CONDICAO = :CONDICAO "
                              "order by P.PARCELA"),
               {Empresa, condicao});
    // A condition with no special parcels becomes one parcel at day 0 that amortizes 100 percent,
    // so the F loop still writes a title.
    if (cdsCondicaoDias->IsEmpty()) {
      cdsCondicaoDias->Append();
      cdsCondicaoDias->FieldByName(QStringLiteral("PARCELA"))->SetAsInteger(1);
      cdsCondicaoDias->FieldByName(QStringLiteral("INTERV_DIAS_ESPECIAL"))->SetAsInteger(0);
      cdsCondicaoDias->FieldByName(QStringLiteral("QUANTIDADE_DIAS"))->SetAsInteger(0);
      cdsCondicaoDias->FieldByName(QStringLiteral("PERAMORTIZA"))->SetAsFloat(100);
      cdsCondicaoDias->Post();
      cdsCondicaoDias->First();
    }
  } else {
    // There is no such substitute here: a condition without day rows leaves the table empty and
    // the F loop makes no pass.
    CarregaCds(*cdsCondicaoDias,
               QStringLiteral("select QUANTIDADE_DIAS, PERAMORTIZA from FAT_CONDICAO_DIAS where EMPRESA = :EMPRESA and "
                              "CONDICAO = :CONDICAO order by QUANTIDADE_DIAS"),
               {Empresa, condicao});
  }
}

// Splits the value and the fee of the current card condition into equal parcels and keeps the
// rounding differences apart. For 100.00 in 3 parcels at 3 percent, the fee is 3.00, or 1.00 per
// parcel, and the net is 97.00; at 32.33 each the parcels reach 96.99, leaving a difference of
// 0.01.
void TdmIntegracaoFinanceiraServer::CalculaValoresParcelaCartao() {
  TClientDataSet& cond = *cdsCondicoesNota;
  const double v = Num(cond, "VAL_OPERACAO_CONDICAO");
  const int n = ParcelasCartao > 0 ? ParcelasCartao : 1;
  bool primeira = true;
  QString modo = QStringLiteral("P");
  // This reuses the dataset the caller read the rate from, which is why the caller closes it
  // first. A null bank matches no row, so the first parcel and mode P stay in force.
  TSQLDataSet& b = Abre(*sdsTaxaAdministradora,
                        QStringLiteral("select AREDONDAR_NA_PRIMEIRA_PARCELA, TIPO_ARREDONDAMENTO from FIN_BANCO where "
                                       "EMPRESA = :EMPRESA and REVENDA = :REVENDA and BANCO = :BANCO"),
                        {Int(cond, "EMPRESA"), Int(cond, "REVENDA"), Nulo(cond, "BANCO") ? NuloInt() : QVariant(Int(cond, "BANCO"))});
  if (!b.Eof()) {
    primeira = Txt(b, "AREDONDAR_NA_PRIMEIRA_PARCELA") == u"S";
    modo = Txt(b, "TIPO_ARREDONDAMENTO");
    if (modo.isEmpty()) modo = QStringLiteral("P");
  }
  b.Close();
  // The parcel that takes the differences is the first, or the last when the bank row does not say
  // S.
  iPvParcelaResto = primeira ? 1 : n;
  dPvTotalTaxaAdm = CalculaPercentualArredondado(modo, Taxa, v);
  // With S the parcels carry the gross value; otherwise the fee is taken off before the split. The
  // fee itself is split in both cases.
  const double descontada = Txt(cond, "DESCONTAR_TAXA_ADMIN_PAGTO") == u"S" ? 0.0 : dPvTotalTaxaAdm;
  dPvParcelaTaxaAdm = DivideArredondado(n, modo, dPvTotalTaxaAdm);
  dPvAjusteTaxaAdm = CalculaDiferencaArredondada(n, modo, dPvParcelaTaxaAdm, dPvTotalTaxaAdm);
  dPvValorParcela = DivideArredondado(n, modo, v - descontada);
  dPvAjusteValorTitulo = CalculaDiferencaArredondada(n, modo, dPvValorParcela, v - descontada);
}
