// Titles collected later (pre-dated cheques, card and QR payments) and the settlement of open
// receivables by a purchase from the customer, a trade-in or an aggregated discount.
#include "finance/dmIntegracaoContabilServer.h"
#include "finance/dmIntegracaoFinanceiraServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "util/QelUtils.h"

namespace {

// Builds the HISTORICO text that both title generators store, by walking every row of the note
// dataset. It moves that dataset's cursor and leaves it on the first row, so what a caller reads
// from the dataset afterwards comes from the first note.
QString HistoricoNotasCartao(TdmIntegracaoFinanceiraServer& m, int Empresa, int Revenda, int FatOperacao) {
  TClientDataSet& nota = *m.cdsInformacaoNota;
  QString h = QStringLiteral("LANCAMENTO REF. NOTA(S) FISCAL(IS) : ");
  // Each number is followed by a space, so notes 101 and 102 of operation 55 give "LANCAMENTO REF.
  // NOTA(S) FISCAL(IS) : 101 102 OPERACAO: 55".
  for (nota.First(); !nota.Eof(); nota.Next()) h += TdmIntegracaoFinanceiraServer::Txt(nota, "NUMERO_NOTA_FISCAL") + u' ';
  // The loop ends past the last row; without this step the NOTA_VEICULO test below, and the
  // callers' later reads, would have no current row.
  nota.First();
  h += QStringLiteral("OPERACAO: ") + QString::number(FatOperacao);
  // The flag is read from the first note. MontaDescricaoVeiculo runs only when that flag is S, and
  // sPvVeiculo is appended only when the call returns true, so a text left there by another
  // operation is not picked up.
  if (TdmIntegracaoFinanceiraServer::Txt(nota, "NOTA_VEICULO") == u"S" &&
      m.MontaDescricaoVeiculo(Empresa, Revenda, FatOperacao))
    h += m.sPvVeiculo;
  // The vehicle description is added last, so it is the first part lost when the text passes 2000
  // characters.
  return h.left(2000);
}

}  // namespace

// Writes one open receivable of type CH for the cheque on the current row of the condition
// dataset. The cheque number becomes the title number, and the duplicate comes from a member
// counter that is moved past the ones already stored.
void TdmIntegracaoFinanceiraServer::GeraTitulosChequePre(int Empresa, int Revenda, int FatOperacao,
                                                         const QString& /*BancoDados*/) {
  TClientDataSet& nota = *cdsInformacaoNota;
  TClientDataSet& cond = *cdsCondicoesNota;
  // A result of 0 means there is no leasing customer for this contact, and the title then goes to
  // the note's own customer. The customer must be settled here because it is part of the key
  // tested below.
  int cliente = RetornaClienteFaturamentoLeasing(Empresa, Revenda, Int(nota, "CONTATO"));
  if (cliente == 0) cliente = Int(nota, "CLIENTE");
  const int cheque = Int(cond, "NUMERO_CHEQUE");
  // Looks for a free duplicate under the same company, branch, cheque number and customer. If the
  // counter starts at 1 and duplicates 1 and 2 exist, it stops at 3. The counter is a member, so
  // the advance remains after this method returns.
  while (Escalar(QStringLiteral("select count(*) from FIN_TITULO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                                "TITULO = :TITULO and DUPLICATA = :DUPLICATA and TIPO = 'CH' and CLIENTE = :CLIENTE"),
                 {Empresa, Revenda, cheque, CompletaZerosEsquerda(ParcelasProcessadasChequePre, 2), cliente})
             .toInt() > 0)
    ++ParcelasProcessadasChequePre;
  const QString duplicata = CompletaZerosEsquerda(ParcelasProcessadasChequePre, 2);
  const double valor = Arredonda2(Num(cond, "VAL_OPERACAO_CONDICAO"));
  // These are members, and BASE_PCC is written from one of them. Without the reset, a title with
  // no withholding would carry the base of the title before it.
  Base_PCC_NF = Base_PCC_Titulo = 0;
  // Any one of the three flags opens the calculation. The PIS base is preferred, the COFINS base
  // is used when the first is not positive, and with neither the base stays 0 even if a flag is S.
  if (incide_pis_st == u"S" || incide_cofins_st == u"S" || incide_csll == u"S")
    Base_PCC_NF = Num(nota, "VAL_BASE_PIS_SUBTRIBUTA") > 0      ? Num(nota, "VAL_BASE_PIS_SUBTRIBUTA")
                  : Num(nota, "VAL_BASE_COFINS_SUBTRIBUTA") > 0 ? Num(nota, "VAL_BASE_COFINS_SUBTRIBUTA")
                                                                : 0;
  const double totalNota = Num(nota, "TOT_NOTA_FISCAL");
  // The title takes the share of the base that its value has in the note: 300.00 of a 1000.00 note
  // with a base of 800.00 gives 240.00. A note total of zero gives 0 and avoids the division.
  if (Base_PCC_NF > 0) Base_PCC_Titulo = totalNota != 0 ? Arredonda2(valor / totalNota * Base_PCC_NF) : 0;
  // Turns both null and 0 into a null value, so that a cheque without a bank number is stored as
  // NULL and not as bank 0.
  const auto zeroNulo = [&](const char* campo) {
    return Nulo(cond, campo) || Num(cond, campo) == 0 ? QVariant() : cond.FieldByName(QLatin1String(campo))->Value();
  };
  QString origem;
  // The origin comes back as text, and the word "null" in it stands for no origin. That is why the
  // insert compares with this word before converting the text to a number.
  RetornaOrigemValida(Empresa, Revenda, Txt(cond, "ORIGEM"), origem);
  const TDateTime emissao = Dta(nota, "DTA_ENTRADA_SAIDA");
  // The values are matched to the placeholders by order of first appearance: DTA_EMISSAO occurs
  // twice in the statement and has one entry in the list. A column added to the insert needs its
  // value at the same position. The due date is the cheque's own date, not one worked out from the
  // condition.
  const bool gravou = Grava(
      QStringLiteral(
          "insert into FIN_TITULO (EMPRESA, REVENDA, FATOPERACAO, TIPO, TIPO_COBRANCA, AUTORIZACAO, STATUS, "
          "ENVIADO_CUSTODIA, REVENDA_COMPROMISSO, CLIENTE, OPERACAO, DEPARTAMENTO, USUARIO, DTA_EMISSAO, DTA_CONTABIL, "
          "PAGAR_RECEBER, HISTORICO, VAL_TITULO, BANCO, TITULO, DUPLICATA, DTA_VENCIMENTO, PROPRIETARIO_CHEQUE, "
          "BANCO_FAVORECIDO, AGENCIA_FAVORECIDO, CONTA_FAVORECIDO, CODIGO_CMC7_CHEQUE, CONDICAO, IDENTIFICACAO, "
          "DES_PAGAMENTO, CONTADOR_OPERACAO_CONDICAO, ORIGEM, BASE_PCC, DTA_ULTIMA_ALTERACAO, UF_COMPENSACAO, "
          "PRACA_COMPENSACAO) values (:EMPRESA, :REVENDA, :FATOPERACAO, 'CH', 'C', 'S', 'EM', 0, :REVENDA_COMPROMISSO, "
          ":CLIENTE, :OPERACAO, :DEPARTAMENTO, :USUARIO, :DTA_EMISSAO, :DTA_EMISSAO, 'R', :HISTORICO, :VAL_TITULO, "
          ":BANCO, :TITULO, :DUPLICATA, :DTA_VENCIMENTO, :PROPRIETARIO_CHEQUE, :BANCO_FAVORECIDO, :AGENCIA_FAVORECIDO, "
          ":CONTA_FAVORECIDO, :CODIGO_CMC7_CHEQUE, :CONDICAO, :IDENTIFICACAO, :DES_PAGAMENTO, "
          ":CONTADOR_OPERACAO_CONDICAO, :ORIGEM, :BASE_PCC, :DTA_ULTIMA_ALTERACAO, :UF_COMPENSACAO, "
          ":PRACA_COMPENSACAO)"),
      {Empresa, Revenda, FatOperacao, ValorOuNulo(nota, "REVENDA_COMPROMISSO"), cliente, Int(nota, "OPERACAO"),
       ValorOuNulo(nota, "DEPARTAMENTO"), ValorOuNulo(nota, "USUARIO"), DataSQL(emissao),
       HistoricoNotasCartao(*this, Empresa, Revenda, FatOperacao), valor, ValorOuNulo(cond, "BANCO"), cheque, duplicata,
       DataSQL(Dta(cond, "DTA_VENCIMENTO_CHEQUE")),
       Nulo(cond, "PROPRIETARIO_CHEQUE") || Txt(cond, "PROPRIETARIO_CHEQUE") == u"0" ? NuloTexto()
                                                                                   : QVariant(Txt(cond, "PROPRIETARIO_CHEQUE")),
       zeroNulo("NRO_BANCO_CHEQUE"),
       Nulo(cond, "AGENCIA_CHEQUE") || Txt(cond, "AGENCIA_CHEQUE") == u"0" ? NuloTexto()
                                                                         : QVariant(Txt(cond, "AGENCIA_CHEQUE")),
       ValorOuNulo(cond, "CONTA_CORRENTE_CHEQUE"), ValorOuNulo(cond, "CODIGO_CMC7_CHEQUE"), ValorOuNulo(cond, "CONDICAO"),
       ValorOuNulo(cond, "IDENTIFICACAO"), ValorOuNulo(cond, "DES_PAGAMENTO"), ValorOuNulo(cond, "CONTADOR"),
       origem == u"null" ? NuloInt() : QVariant(origem.toInt()), Arredonda2(Base_PCC_Titulo), DataSQL(DataAtual),
       ValorOuNulo(cond, "UF_COMPENSACAO"), ValorOuNulo(cond, "PRACA_COMPENSACAO")},
      QStringLiteral("o cheque %1-%2").arg(cheque).arg(duplicata));
  // The second record refers to the title just written, so it is made only when the insert
  // succeeded and no error is flagged.
  if (gravou && !Erro)
    GravaPortaria(Empresa, Revenda, cheque, FatOperacao, cliente, Int(nota, "DEPARTAMENTO"), duplicata,
                  QStringLiteral("null"), QStringLiteral("CH"), QStringLiteral("N"), valor, 0);
}

// Writes one parcel of a card or QR payment as an open receivable of type CT; the parcel is the
// one in ParcelasProcessadasCartao. Parcel 1 must come first, because it draws the title number
// that the later parcels reuse. Rate, running total and title number are members and carry over
// between calls.
void TdmIntegracaoFinanceiraServer::GeraTituloCartao(int Empresa, int Revenda, int FatOperacao,
                                                     const QString& BancoDados) {
  TClientDataSet& nota = *cdsInformacaoNota;
  TClientDataSet& cond = *cdsCondicoesNota;
  // The parcel number decides the due date, the duplicate, whether the rounding remainder is added
  // and whether a new title number is drawn.
  const int n = ParcelasProcessadasCartao;
  int cliente = RetornaClienteFaturamentoLeasing(Empresa, Revenda, Int(nota, "CONTATO"));
  if (cliente == 0) cliente = Int(nota, "CLIENTE");
  // 2. One number for every parcel of the condition; card numbers run per customer (drawn when the
  // first parcel is written, step 7).
  // 3. The QR item.
  QVariant bancoQr, condicaoQr;
  double taxaQr = 0;
  {
    // The QR item is found by contact and by the condition's full value, not by the value of the
    // parcel. When several items match, the one with the lowest SEQUENCIA is used.
    TSQLDataSet& q = Abre(*sdsAuxA,
                          QStringLiteral("select first 1 BANCO, CONDICAO, TAXA_ADMINISTRADORA from FAT_PAGTO_QRQUARN_ITEM "
                                         "where EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO and "
                                         "VALOR = :VALOR order by SEQUENCIA"),
                          {Empresa, Revenda, Int(nota, "CONTATO"), Num(cond, "VAL_OPERACAO_CONDICAO")});
    // With no matching item, or with a null column, the variants stay invalid. The insert then
    // falls back to the bank of the condition and to a null CONDICAO_PAGAMENTO.
    if (!q.Eof()) {
      if (!Nulo(q, "BANCO")) bancoQr = Int(q, "BANCO");
      if (!Nulo(q, "CONDICAO")) condicaoQr = Int(q, "CONDICAO");
      taxaQr = Num(q, "TAXA_ADMINISTRADORA");
    }
    q.Close();
  }
  // 4. Due date.
  if (NumeroDiasCartao == 0) NumeroDiasCartao = 30;
  const TDateTime emissao = Dta(nota, "DTA_ENTRADA_SAIDA");
  TDateTime vencimento = 0;
  // With a fixed due day, the parcel falls n months after the issue date and moves forward to a
  // working day. Otherwise it falls after n intervals of days, with no adjustment for working
  // days.
  if (sPvVencFixo == u"S") {
    vencimento = SomaMeses(emissao, n);
    // A smaller day of the month means the target month was too short. For an issue on 31 January,
    // a result of 28 February becomes 1 March, so the customer does not lose days.
    if (DateTimeToQDate(vencimento).day() < DateTimeToQDate(emissao).day()) vencimento += 1;
    while (!VerificaDiaUtil(Empresa, Revenda, vencimento, BancoDados)) vencimento += 1;
  } else {
    // The interval is multiplied by the parcel number: with 30 days, parcel 3 falls 90 days after
    // the issue date.
    vencimento = emissao + static_cast<double>(NumeroDiasCartao) * n;
  }
  // 5. Value and fee of the parcel.
  double valor = dPvValorParcela, taxa = dPvParcelaTaxaAdm;
  // One chosen parcel absorbs what the even split left over. For 100.00 in three parcels of 33.33
  // with an adjustment of 0.01, that parcel becomes 33.34 and the sum matches again.
  if (n == iPvParcelaResto) {
    valor += dPvAjusteValorTitulo;
    taxa += dPvAjusteTaxaAdm;
  }
  valor = Arredonda2(valor);
  taxa = Arredonda2(taxa);
  // Adds the rounded value, after any adjustment, so the total agrees with the amounts written to
  // the titles.
  ValorTotal += valor;
  // 6. PCC base; the QR item's fee replaces the bank's.
  Base_PCC_NF = Base_PCC_Titulo = 0;
  // Same choice of base as for cheques: PIS first, then COFINS, otherwise 0.
  if (incide_pis_st == u"S" || incide_cofins_st == u"S" || incide_csll == u"S")
    Base_PCC_NF = Num(nota, "VAL_BASE_PIS_SUBTRIBUTA") > 0      ? Num(nota, "VAL_BASE_PIS_SUBTRIBUTA")
                  : Num(nota, "VAL_BASE_COFINS_SUBTRIBUTA") > 0 ? Num(nota, "VAL_BASE_COFINS_SUBTRIBUTA")
                                                                : 0;
  const double totalNota = Num(nota, "TOT_NOTA_FISCAL");
  // Here valor is the parcel, so each parcel carries its own part of the base. For a 1000.00 note
  // with a base of 800.00, a parcel of 250.00 gets 200.00.
  if (Base_PCC_NF > 0) Base_PCC_Titulo = totalNota != 0 ? Arredonda2(valor / totalNota * Base_PCC_NF) : 0;
  // This changes the member, so the new rate reaches both the title and the update of the note's
  // condition below. The fee amount in the local taxa is not recalculated from it.
  if (taxaQr > 0) Taxa = taxaQr;
  QString origem;
  RetornaOrigemValida(Empresa, Revenda, Txt(cond, "ORIGEM"), origem);
  // The parcels share one title number and are told apart by this duplicate, which is the parcel
  // number.
  const QString duplicata = CompletaZerosEsquerda(n, 2);
  // 7. The title.
  const QString insere = QStringLiteral(
      "insert into FIN_TITULO (EMPRESA, REVENDA, FATOPERACAO, TIPO, TIPO_COBRANCA, AUTORIZACAO, STATUS, "
      "REVENDA_COMPROMISSO, TITULO, DUPLICATA, CLIENTE, OPERACAO, DEPARTAMENTO, USUARIO, DTA_EMISSAO, DTA_CONTABIL, "
      "DTA_VENCIMENTO, PAGAR_RECEBER, HISTORICO, VAL_TITULO, BANCO, NUMERO_LOTE_CARTAO, NSU, "
      "NUMERO_AUTORIZACAO_CARTAO, CONDICAO, IDENTIFICACAO, DES_PAGAMENTO, CONTADOR_OPERACAO_CONDICAO, ORIGEM, "
      "BASE_PCC, TAXA_ADMINISTRADORA, VAL_TAXA_ADMINISTRATIVA, DTA_ULTIMA_ALTERACAO, CONDICAO_PAGAMENTO) values "
      "(:EMPRESA, :REVENDA, :FATOPERACAO, 'CT', 'S', 'S', 'EM', :REVENDA_COMPROMISSO, :TITULO, :DUPLICATA, :CLIENTE, "
      ":OPERACAO, :DEPARTAMENTO, :USUARIO, :DTA_EMISSAO, :DTA_EMISSAO, :DTA_VENCIMENTO, 'R', :HISTORICO, "
      ":VAL_TITULO, :BANCO, :NUMERO_LOTE_CARTAO, :NSU, :NUMERO_AUTORIZACAO_CARTAO, :CONDICAO, :IDENTIFICACAO, "
      ":DES_PAGAMENTO, :CONTADOR_OPERACAO_CONDICAO, :ORIGEM, :BASE_PCC, :TAXA_ADMINISTRADORA, "
      ":VAL_TAXA_ADMINISTRATIVA, :DTA_ULTIMA_ALTERACAO, :CONDICAO_PAGAMENTO)");
  // The title number is a parameter because for parcel 1 it is not known until GravaNumerado draws
  // it. The order must follow the placeholders of the insert. Building the list also runs
  // HistoricoNotasCartao again, which leaves the note dataset on its first row.
  const auto valores = [&](int titulo) -> QVariantList {
    return {Empresa,
            Revenda,
            FatOperacao,
            ValorOuNulo(nota, "REVENDA_COMPROMISSO"),
            titulo,
            duplicata,
            cliente,
            Int(nota, "OPERACAO"),
            ValorOuNulo(nota, "DEPARTAMENTO"),
            ValorOuNulo(nota, "USUARIO"),
            DataSQL(emissao),
            DataSQL(vencimento),
            HistoricoNotasCartao(*this, Empresa, Revenda, FatOperacao),
            valor,
            bancoQr.isValid() ? bancoQr : ValorOuNulo(cond, "BANCO"),
            ValorOuNulo(cond, "NUMERO_LOTE_CARTAO"),
            ValorOuNulo(cond, "NUMERO_NSU"),
            ValorOuNulo(cond, "NUMERO_AUTORIZACAO_CARTAO"),
            ValorOuNulo(cond, "CONDICAO"),
            ValorOuNulo(cond, "IDENTIFICACAO"),
            ValorOuNulo(cond, "DES_PAGAMENTO"),
            ValorOuNulo(cond, "CONTADOR"),
            origem == u"null" ? NuloInt() : QVariant(origem.toInt()),
            Arredonda2(Base_PCC_Titulo),
            Arredonda2(Taxa),
            taxa == 0 ? QVariant(QMetaType::fromType<double>()) : QVariant(taxa),
            DataSQL(DataAtual),
            condicaoQr.isValid() ? condicaoQr : NuloInt()};
  };
  bool gravou = false;
  // The first parcel draws a number from the customer's CT series and keeps it in NumeroTituloCT;
  // a result above 0 means the row was written.
  if (n == 1) {
    NumeroTituloCT =
        GravaNumerado(SerieTitulo(Empresa, Revenda, QStringLiteral("CT"), cliente), insere, valores,
                      QStringLiteral("o título de cartão do cliente %1 (parcela %2)").arg(cliente).arg(duplicata));
    gravou = NumeroTituloCT > 0;
  } else {
    // Later parcels use the stored number as it is, so they depend on parcel 1 having been written
    // for this same condition.
    gravou = Grava(insere, valores(static_cast<int>(NumeroTituloCT)),
                   QStringLiteral("o título de cartão %1-%2").arg(static_cast<int>(NumeroTituloCT)).arg(duplicata));
  }
  const int titulo = static_cast<int>(NumeroTituloCT);
  // 8. The fee goes back to the note's condition, whatever the insert gave.
  Grava(QStringLiteral("update FAT_OPERACAO_CONDICAO set TAXA_ADMINISTRADORA = :TAXA where EMPRESA = :EMPRESA and "
                       "REVENDA = :REVENDA and OPERACAO = :OPERACAO and CONDICAO = :CONDICAO and CONTADOR = :CONTADOR"),
        {Arredonda2(Taxa), Int(cond, "EMPRESA"), Int(cond, "REVENDA"), Int(cond, "OPERACAO"), Int(cond, "CONDICAO"),
         Int(cond, "CONTADOR")},
        QStringLiteral("a taxa administrativa da condição"));
  // 9.
  if (gravou && !Erro)
    GravaPortaria(Empresa, Revenda, titulo, FatOperacao, cliente, Int(nota, "DEPARTAMENTO"), duplicata,
                  QStringLiteral("null"), QStringLiteral("CT"), QStringLiteral("N"), valor, 0);
}

// Claims an open title by moving its status from EM to PT in a single conditional update. Of two
// notes that compete for a title, only one can find it still in EM. Chave must hold company,
// branch, title, duplicate, customer and type, in that order. False means that the title was not
// open, or that the update threw and was reported through Falha.
bool TdmIntegracaoFinanceiraServer::TomaTitulo(const QVariantList& Chave, const QVariant& Historico) {
  // The list is positional: date first, then the optional history, then the key, in the order in
  // which the placeholders appear in the statement.
  QVariantList valores{DataSQL(DataAtual)};
  QString sql = QStringLiteral("update FIN_TITULO set STATUS = 'PT', DTA_ULTIMA_ALTERACAO = :DTA");
  // An invalid variant, as opposed to an empty text, means that the title's history is left alone.
  if (Historico.isValid()) {
    sql += QStringLiteral(", HISTORICO = :HISTORICO");
    valores << Historico;
  }
  sql += QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and TITULO = :TITULO and DUPLICATA = "
                        ":DUPLICATA and CLIENTE = :CLIENTE and TIPO = :TIPO and STATUS = 'EM'");
  valores += Chave;
  try {
    // The number of affected rows is the answer: 0 means that no title with this key is still in
    // EM, so the caller must not write a payment for it.
    return Executa(sql, valores) == 1;
  } catch (const std::exception& e) {
    Falha(QStringLiteral("Falha ao gravar a situação do título %1-%2 (%3): %4")
              .arg(Chave.value(2).toString(), Chave.value(3).toString(), Chave.value(5).toString(),
                   QString::fromUtf8(e.what())));
  }
  return false;
}

// Runs one settlement as a unit, so that the title's status and its payment are stored together or
// not at all. It opens a transaction when none is active, and otherwise joins the caller's and
// leaves its end to the caller.
void TdmIntegracaoFinanceiraServer::NaTransacaoDaBaixa(const std::function<void()>& Baixa) {
  TSQLConnection* c = Conexao();
  if (!c->Connected()) c->Open();
  // Remembers who started the transaction; every commit and rollback below depends on it.
  const bool propria = !c->InTransaction();
  if (propria) c->StartTransaction();
  try {
    Baixa();
  } catch (...) {
    // Only a transaction started here is undone. The exception goes on to the caller in both
    // cases, which lets the owner of an outer transaction react.
    if (propria && c->InTransaction()) c->Rollback();
    throw;
  }
  // In a joined transaction nothing is committed or undone here, even when Erro is set; that
  // decision belongs to whoever started it.
  if (!propria) return;
  // The writing steps can report a failure through Erro without throwing, so a normal return from
  // Baixa is not enough to commit. Erro is not cleared here, so one set before the call also leads
  // to the rollback.
  if (Erro) {
    c->Rollback();
    return;
  }
  try {
    c->Commit();
  } catch (const std::exception& e) {
    // A failed commit may leave the transaction active, and it must be closed before the
    // connection is used again. The failure is reported through Falha and not rethrown.
    if (c->InTransaction()) c->Rollback();
    Falha(QStringLiteral("Falha ao gravar a baixa do título: %1").arg(QString::fromUtf8(e.what())));
  }
}

// Settles one open receivable of the customer with the value of the current condition. It finds a
// candidate, claims it with TomaTitulo and writes the payment in the same transaction; if the
// claim is lost to another note, it searches again.
void TdmIntegracaoFinanceiraServer::BaixaTituloReceberCliente(int Empresa, int Revenda,
                                                              const QString& /*BancoDados*/) {
  TClientDataSet& nota = *cdsInformacaoNota;
  TClientDataSet& cond = *cdsCondicoesNota;
  int cliente = RetornaClienteFaturamentoLeasing(Empresa, Revenda, Int(nota, "CONTATO"));
  if (cliente == 0) cliente = Int(nota, "CLIENTE");
  const QString colunas = QStringLiteral("select EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, DEPARTAMENTO from "
                                         "FIN_TITULO where ");
  // The title is taken (its status guarded) before its payment is written: a title another note
  // took meanwhile is looked up again, and the next open one is settled, or none.
  for (int vez = 1; vez <= kTentativasNumeracao; ++vez) {
    bool achou = false;
    // When the note names a title, exactly that one is looked up, by its full key. Otherwise the
    // title is found by customer, exact value and origin.
    if (Int(nota, "USADO_CR_TITULO") != 0) {
      achou = CarregaCds(*cdsFormaPagamento,
                         colunas + QStringLiteral("EMPRESA = :EMPRESA and REVENDA = :REVENDA and TITULO = :TITULO and "
                                                  "DUPLICATA = :DUPLICATA and CLIENTE = :CLIENTE and TIPO = :TIPO and "
                                                  "STATUS = 'EM'"),
                         {Int(nota, "USADO_CR_EMPRESA"), Int(nota, "USADO_CR_REVENDA"), Int(nota, "USADO_CR_TITULO"),
                          Txt(nota, "USADO_CR_DUPLICATA"), Int(nota, "USADO_CR_CLIENTE"), Txt(nota, "USADO_CR_TIPO")});
    } else if (Nulo(cond, "ORIGEM")) {
      // A null origin needs its own query, because in SQL a comparison with null by "=" matches no
      // row. The ordering makes the lowest title and duplicate the first candidate.
      achou = CarregaCds(*cdsFormaPagamento,
                         colunas + QStringLiteral("EMPRESA = :EMPRESA and REVENDA = :REVENDA and CLIENTE = :CLIENTE and "
                                                  "TIPO = 'CR' and STATUS = 'EM' and VAL_TITULO = :VALOR and ORIGEM is "
                                                  "null order by TITULO, DUPLICATA"),
                         {Empresa, Revenda, cliente, Num(cond, "VAL_OPERACAO_CONDICAO")});
    } else {
      achou = CarregaCds(*cdsFormaPagamento,
                         colunas + QStringLiteral("EMPRESA = :EMPRESA and REVENDA = :REVENDA and CLIENTE = :CLIENTE and "
                                                  "TIPO = 'CR' and STATUS = 'EM' and VAL_TITULO = :VALOR and ORIGEM = "
                                                  ":ORIGEM order by TITULO, DUPLICATA"),
                         {Empresa, Revenda, cliente, Num(cond, "VAL_OPERACAO_CONDICAO"), Int(cond, "ORIGEM")});
    }
    // No open title that matches is a normal outcome: nothing is written and no error is flagged.
    if (!achou) return;
    TClientDataSet& t = *cdsFormaPagamento;
    // The key has five values and no type, because the payment insert has 'CR' written in its
    // text. TomaTitulo needs the type too, so it is added in that call.
    const QVariantList chave{Int(t, "EMPRESA"), Int(t, "REVENDA"), Int(t, "TITULO"), Txt(t, "DUPLICATA"),
                             Int(t, "CLIENTE")};
    const QString titulo = Txt(t, "TITULO"), duplicata = Txt(t, "DUPLICATA");
    const QVariant departamento = ValorOuNulo(t, "DEPARTAMENTO");
    // Set inside the lambda and read after the transaction, to tell a lost claim, which is tried
    // again, from a settlement that was carried out.
    bool tomou = false;
    NaTransacaoDaBaixa([&] {
      tomou = TomaTitulo(chave + QVariantList{QStringLiteral("CR")});
      // Leaving here writes no payment. Unless Erro is set, the loop goes on to a new search,
      // where the title that was lost no longer matches because its status is not EM.
      if (!tomou) return;
      // Builds the payment's values around the number that is drawn. The number is given once and
      // fills both NRO_PAGAMENTO and SEQUENCIA, since the two columns share the placeholder :NRO.
      const auto valores = [&](int numero) {
        QVariantList v = chave;
        v << numero << departamento << DataSQL(Dta(nota, "DTA_ENTRADA_SAIDA"))
          << Arredonda2(Num(cond, "VAL_OPERACAO_CONDICAO")) << Revenda << Int(nota, "OPERACAO")
          << ValorOuNulo(nota, "USUARIO");
        return v;
      };
      // Payment numbers run per title, so the series is identified by the title's whole key, type
      // included.
      GravaNumerado(
          SeriePagamento(chave[0].toInt(), chave[1].toInt(), chave[2].toInt(), duplicata, chave[4].toInt(),
                         QStringLiteral("CR")),
          QStringLiteral(
              "insert into FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, "
              "NRO_PAGAMENTO, SEQUENCIA, TIPO_COBRANCA, DEPARTAMENTO, DTA_PAGAMENTO, DTA_CONTABIL, VAL_PAGAMENTO, "
              "VAL_ACRESCIMO, VAL_DESCONTO, VAL_MULTA, VAL_HOLD_BACK, VAL_CONTRIBUICAO, VAL_FLOOR_PLAN, "
              "VAL_BONUS, REVENDA_PAGAMENTO, OPERACAO, USUARIO) values (:EMPRESA, :REVENDA, :TITULO, "
              ":DUPLICATA, :CLIENTE, 'CR', :NRO, :NRO, 'P', :DEPARTAMENTO, :DTA, :DTA, :VALOR, 0, 0, 0, 0, 0, 0, "
              "0, :REVENDA_PAGAMENTO, :OPERACAO, :USUARIO)"),
          valores, QStringLiteral("o pagamento do título a receber %1-%2").arg(titulo, duplicata));
    });
    // One settlement per call. With open titles 10 and 12 of equal value, 10 is tried first; if
    // another note took it, the next round finds 12. When the attempts run out, the method ends
    // without a payment.
    if (tomou || Erro) return;
  }
}


// Settles the receivable of a vehicle sale against the payable for the used vehicle given in
// exchange. Each pair of titles is claimed together and gets two payments that refer to each
// other, followed by one accounting entry; all pairs share one financial operation.
void TdmIntegracaoFinanceiraServer::BaixaAvaliacaoUsado(int Empresa, int Revenda, int /*Contato*/, int Operacao,
                                                        const QString& BancoDados, TDBXCallback* cbPfMensagem) {
  TClientDataSet& nota = *cdsInformacaoNota;
  // Leads from the note's operation, through its contact, to the proposal and the payments of its
  // final negotiation, then to the receivable. The title's branch is REVENDA_TITULO when filled
  // in, otherwise the branch of the payment.
  const QString base = QStringLiteral(
      " from FAT_MOVIMENTO_CAPA MC join VEI_PROPOSTA PR on PR.EMPRESA = MC.EMPRESA and PR.REVENDA = MC.REVENDA and "
      "PR.CONTATO = MC.CONTATO join VEI_PAGAMENTO VP on VP.EMPRESA = PR.EMPRESA and VP.REVENDA = PR.REVENDA and "
      "VP.PROPOSTA = PR.PROPOSTA and VP.NEGOCIACAO = PR.NEGOCIACAO_FINAL join FIN_TITULO R on R.EMPRESA = VP.EMPRESA "
      "and R.REVENDA = coalesce(VP.REVENDA_TITULO, VP.REVENDA) and R.TITULO = VP.TITULO and R.DUPLICATA = "
      "VP.DUPLICATA and R.CLIENTE = VP.CLIENTE and R.TIPO = VP.TIPO and R.TIPO = 'CR' and R.STATUS = 'EM' ");
  // The payable is joined with an inner join, so a payment line is loaded only while both of its
  // titles are in EM. An operation without such lines ends here.
  if (!CarregaCds(*cdsPagamentos,
                  QStringLiteral("select R.EMPRESA, R.REVENDA, R.TITULO, R.DUPLICATA, R.CLIENTE, R.TIPO, R.ORIGEM, "
                                 "R.OPERACAO, P.EMPRESA as CP_EMPRESA, P.REVENDA as CP_REVENDA, P.TITULO as CP_TITULO, "
                                 "P.DUPLICATA as CP_DUPLICATA, P.CLIENTE as CP_CLIENTE, P.TIPO as CP_TIPO, P.ORIGEM as "
                                 "CP_ORIGEM, P.OPERACAO as CP_OPERACAO, VP.VAL_PAGAMENTO") +
                      base +
                      QStringLiteral("join FIN_TITULO P on P.EMPRESA = VP.USADO_CP_EMPRESA and P.REVENDA = "
                                     "VP.USADO_CP_REVENDA and P.TITULO = VP.USADO_CP_TITULO and P.DUPLICATA = "
                                     "VP.USADO_CP_DUPLICATA and P.CLIENTE = VP.USADO_CP_CLIENTE and P.TIPO = "
                                     "VP.USADO_CP_TIPO and P.TIPO = 'CP' and P.STATUS = 'EM' where MC.EMPRESA = :EMPRESA "
                                     "and MC.REVENDA = :REVENDA and MC.OPERACAO = :OPERACAO and VP.AVALIACAO is not null "
                                     "order by VP.NUMERO_PAGAMENTO"),
                  {Empresa, Revenda, Operacao}))
    return;
  // The new financial operation is made with the first settlement written.
  int nova = 0;
  for (TClientDataSet& r = *cdsPagamentos; !r.Eof(); r.Next()) {
    // Both keys have the six values in the order TomaTitulo expects. They are also reused in the
    // payments, once as the title's own key and once as the counterpart.
    const QVariantList cr{Int(r, "EMPRESA"), Int(r, "REVENDA"), Int(r, "TITULO"), Txt(r, "DUPLICATA"), Int(r, "CLIENTE"),
                          QStringLiteral("CR")};
    const QVariantList cp{Int(r, "CP_EMPRESA"),   Int(r, "CP_REVENDA"), Int(r, "CP_TITULO"),
                          Txt(r, "CP_DUPLICATA"), Int(r, "CP_CLIENTE"), QStringLiteral("CP")};
    const double valor = Arredonda2(Num(r, "VAL_PAGAMENTO"));
    // Both cross references first: without one the settlement is not written.
    int refs[2] = {-1, -1};
    // The receivable's reference goes to position 0 and the payable's to position 1. The search
    // stops at the first one missing, since the pair cannot be written with only one. A null
    // origin is passed as -1.
    for (const bool receber : {true, false}) {
      int revendaIntegracao = Revenda;
      QString mensagem;
      const char* campoOrigem = receber ? "ORIGEM" : "CP_ORIGEM";
      refs[receber ? 0 : 1] =
          BuscaRefCruzadaContabil(Empresa, Revenda, -1, -1, Nulo(r, campoOrigem) ? -1 : Int(r, campoOrigem),
                                  receber ? QStringLiteral("CR") : QStringLiteral("CP"), QStringLiteral("PG"),
                                  QStringLiteral("P"), revendaIntegracao, mensagem, cbPfMensagem, true, QString());
      if (refs[receber ? 0 : 1] == -1) break;
    }
    // The pair is skipped before anything is claimed, so its titles stay open, and Erro records
    // the failure.
    if (refs[0] == -1 || refs[1] == -1) {
      Erro = true;
      continue;
    }
    // Each payment names the other's number: both are drawn (each title's highest + 1) before
    // the first is written, and kept until both are.
    const auto paga = [&](int nr, int np) {
      // Writes the receivable's payment and then the payable's. With receivable payment 2 and
      // payable payment 1, the first row has number 2 and counterpart 1, and the second has number
      // 1 and counterpart 2.
      for (const bool receber : {true, false}) {
        const QVariantList& k = receber ? cr : cp;
        const QVariantList& outro = receber ? cp : cr;
        // The order is own key, own number, common data, reference, the other title's key, the
        // other's number, operation and user. It must stay the same as the order of the
        // placeholders. nova is captured by reference, so the value set later inside the
        // transaction is the one written.
        QVariantList valores = k;
        valores << (receber ? nr : np) << ValorOuNulo(nota, "DEPARTAMENTO") << DataSQL(Dta(nota, "DTA_ENTRADA_SAIDA"))
                << valor << Revenda << refs[receber ? 0 : 1];
        valores += outro;
        valores << (receber ? np : nr) << nova << ValorOuNulo(nota, "USUARIO");
        Grava(QStringLiteral(
                  "insert into FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, "
                  "NRO_PAGAMENTO, SEQUENCIA, TIPO_COBRANCA, DEPARTAMENTO, DTA_PAGAMENTO, DTA_CONTABIL, "
                  "VAL_PAGAMENTO, VAL_ACRESCIMO, VAL_DESCONTO, VAL_MULTA, VAL_HOLD_BACK, VAL_CONTRIBUICAO, "
                  "VAL_FLOOR_PLAN, VAL_BONUS, REVENDA_PAGAMENTO, REFCRUZADA, EMPRESA_PGTO, REVENDA_PGTO, "
                  "TITULO_PGTO, DUPLICATA_PGTO, CLIENTE_PGTO, TIPO_PGTO, NRO_PAGAMENTO_PGTO, OPERACAO, USUARIO) "
                  "values (:EMPRESA, :REVENDA, :TITULO, :DUPLICATA, :CLIENTE, :TIPO, :NRO, :NRO, 'P', "
                  ":DEPARTAMENTO, :DTA, :DTA, :VALOR, 0, 0, 0, 0, 0, 0, 0, :REVENDA_PAGAMENTO, :REFCRUZADA, "
                  ":EMPRESA_PGTO, :REVENDA_PGTO, :TITULO_PGTO, :DUPLICATA_PGTO, :CLIENTE_PGTO, :TIPO_PGTO, "
                  ":NRO_PAGAMENTO_PGTO, :OPERACAO, :USUARIO)"),
              valores, QStringLiteral("o pagamento da avaliação do usado"));
        // After a failed insert, neither the counterpart payment nor the accounting entry is
        // attempted.
        if (Erro) break;
        // The entry is posted once per pair, on the payable's turn, when both payments are already
        // written. A refusal sets Erro, which makes NaTransacaoDaBaixa undo the pair if it owns
        // the transaction. Without an accounting module this step is skipped.
        if (!receber && dmIntegracaoContabilServer &&
            !dmIntegracaoContabilServer->LancaContabilidade(QStringLiteral("P"), sdsInformacaoNota->SQLConnection(),
                                                            Int(r, "CP_EMPRESA"), Revenda, nova, Int(r, "CP_OPERACAO"),
                                                            Int(nota, "USUARIO"), cbPfMensagem, QStringLiteral("null"),
                                                            QStringLiteral("0"), 0, QString(), 0, QString()))
          Erro = true;
      }
    };
    try {
      // Each pair has its own call, so when no outer transaction is active the pairs are committed
      // one by one.
      NaTransacaoDaBaixa([&] {
        // Both titles are taken first; when another note took either meanwhile, neither is.
        TPontoSalvamento ponto(Conexao()->Database());
        // If the receivable is claimed and the payable is not, the first claim must be undone. The
        // savepoint does this even inside a caller's transaction, which cannot be rolled back from
        // here.
        if (!TomaTitulo(cr) || !TomaTitulo(cp)) {
          ponto.Desfaz();
          return;
        }
        // From here on both titles belong to this settlement, and the savepoint is no longer
        // needed.
        ponto.Libera();
        // Created after the claims, so that no operation is made for a pair that was lost. The
        // following pairs find nova filled and reuse it.
        if (nova == 0) nova = CriaOperacaoFinanceira(Empresa, Revenda, BancoDados, Int(nota, "USUARIO"), DataAtual,
                                                     cbPfMensagem);
        if (Erro) return;
        // The calls are nested so that both numbers are known when paga runs: the outer one
        // supplies the receivable's number and the inner one the payable's.
        Numera(SeriePagamento(cr[0].toInt(), cr[1].toInt(), cr[2].toInt(), cr[3].toString(), cr[4].toInt(),
                              QStringLiteral("CR")),
               [&](int nr) {
                 Numera(SeriePagamento(cp[0].toInt(), cp[1].toInt(), cp[2].toInt(), cp[3].toString(), cp[4].toInt(),
                                       QStringLiteral("CP")),
                        [&](int np) { paga(nr, np); });
               });
      });
    } catch (const std::exception& e) {
      // The exception stops here and is reported, so the loop can go on to the next pair.
      Falha(QStringLiteral("Falha ao gravar o pagamento da avaliação do usado: %1").arg(QString::fromUtf8(e.what())));
    }
  }
  cdsPagamentos->Close();
}

// Settles the receivables that stand for discounts included in the proposal. It follows the same
// steps as the trade-in, but with one title per line: no counterpart payment and no savepoint,
// because there is a single claim.
void TdmIntegracaoFinanceiraServer::BaixaDescontoAgregado(int Empresa, int Revenda, int /*Contato*/, int Operacao,
                                                          const QString& BancoDados, TDBXCallback* cbPfMensagem) {
  TClientDataSet& nota = *cdsInformacaoNota;
  // Uses the same route from operation to proposal and receivable, limited to payments marked
  // DESCONTO_AGREGADO = 'S' whose title is still in EM.
  if (!CarregaCds(*cdsPagamentos,
                  QStringLiteral(
                      "select R.EMPRESA, R.REVENDA, R.TITULO, R.DUPLICATA, R.CLIENTE, R.ORIGEM, R.OPERACAO, "
                      "VP.DES_PAGAMENTO, VP.VAL_PAGAMENTO from FAT_MOVIMENTO_CAPA MC join VEI_PROPOSTA PR on PR.EMPRESA "
                      "= MC.EMPRESA and PR.REVENDA = MC.REVENDA and PR.CONTATO = MC.CONTATO join VEI_PAGAMENTO VP on "
                      "VP.EMPRESA = PR.EMPRESA and VP.REVENDA = PR.REVENDA and VP.PROPOSTA = PR.PROPOSTA and "
                      "VP.NEGOCIACAO = PR.NEGOCIACAO_FINAL join FIN_TITULO R on R.EMPRESA = VP.EMPRESA and R.REVENDA = "
                      "coalesce(VP.REVENDA_TITULO, VP.REVENDA) and R.TITULO = VP.TITULO and R.DUPLICATA = VP.DUPLICATA "
                      "and R.CLIENTE = VP.CLIENTE and R.TIPO = VP.TIPO and R.TIPO = 'CR' and R.STATUS = 'EM' where "
                      "MC.EMPRESA = :EMPRESA and MC.REVENDA = :REVENDA and MC.OPERACAO = :OPERACAO and "
                      "VP.DESCONTO_AGREGADO = 'S' order by VP.NUMERO_PAGAMENTO"),
                  {Empresa, Revenda, Operacao}))
    return;
  // The new financial operation is made with the first settlement written.
  int nova = 0;
  for (TClientDataSet& r = *cdsPagamentos; !r.Eof(); r.Next()) {
    const QVariantList k{Int(r, "EMPRESA"), Int(r, "REVENDA"), Int(r, "TITULO"), Txt(r, "DUPLICATA"),
                         Int(r, "CLIENTE")};
    int revendaIntegracao = Revenda;
    QString mensagem;
    // The accounting reference is sought before the transaction starts, so a line without one is
    // skipped with its title still open and Erro set.
    const int ref = BuscaRefCruzadaContabil(Empresa, Revenda, -1, -1, Nulo(r, "ORIGEM") ? -1 : Int(r, "ORIGEM"),
                                            QStringLiteral("CR"), QStringLiteral("PG"), QStringLiteral("P"),
                                            revendaIntegracao, mensagem, cbPfMensagem, true, QString());
    if (ref == -1) {
      Erro = true;
      continue;
    }
    // ref and nova are captured by reference. nova is still 0 when the lambda is defined for the
    // first line, and the operation created inside the transaction is the value that reaches the
    // insert.
    const auto valores = [&](int numero) {
      QVariantList v = k;
      v << numero << ValorOuNulo(nota, "DEPARTAMENTO") << DataSQL(Dta(nota, "DTA_ENTRADA_SAIDA"))
        << Arredonda2(Num(r, "VAL_PAGAMENTO")) << Revenda << ref << nova << ValorOuNulo(nota, "USUARIO");
      return v;
    };
    try {
      // The claim also replaces the title's HISTORICO with the payment's description. If the claim
      // fails, the lambda returns before an operation is created or a payment written.
      NaTransacaoDaBaixa([&] {
        // The title is taken first: one another note settled meanwhile is left as it is.
        if (!TomaTitulo(k + QVariantList{QStringLiteral("CR")}, Txt(r, "DES_PAGAMENTO"))) return;
        // Only the first line that is claimed creates the operation; later lines are grouped under
        // the same one.
        if (nova == 0) nova = CriaOperacaoFinanceira(Empresa, Revenda, BancoDados, Int(nota, "USUARIO"), DataAtual,
                                                     cbPfMensagem);
        // Without an operation the payment would have nothing to refer to. Returning with Erro set
        // lets NaTransacaoDaBaixa undo the claim when the transaction is its own.
        if (Erro) return;
        GravaNumerado(
            SeriePagamento(Int(r, "EMPRESA"), Int(r, "REVENDA"), Int(r, "TITULO"), Txt(r, "DUPLICATA"),
                           Int(r, "CLIENTE"), QStringLiteral("CR")),
            QStringLiteral("insert into FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, "
                           "NRO_PAGAMENTO, SEQUENCIA, TIPO_COBRANCA, DEPARTAMENTO, DTA_PAGAMENTO, DTA_CONTABIL, "
                           "VAL_PAGAMENTO, VAL_ACRESCIMO, VAL_DESCONTO, VAL_MULTA, VAL_HOLD_BACK, VAL_CONTRIBUICAO, "
                           "VAL_FLOOR_PLAN, VAL_BONUS, REVENDA_PAGAMENTO, REFCRUZADA, OPERACAO, USUARIO) values "
                           "(:EMPRESA, :REVENDA, :TITULO, :DUPLICATA, :CLIENTE, 'CR', :NRO, :NRO, 'P', :DEPARTAMENTO, "
                           ":DTA, :DTA, :VALOR, 0, 0, 0, 0, 0, 0, 0, :REVENDA_PAGAMENTO, :REFCRUZADA, :OPERACAO, "
                           ":USUARIO)"),
            valores, QStringLiteral("o pagamento do desconto agregado"));
        // The result of GravaNumerado is not kept, so Erro is what tells whether the payment
        // failed. The accounting entry follows each payment, still inside the transaction, so a
        // refusal can undo both.
        if (!Erro && dmIntegracaoContabilServer &&
            !dmIntegracaoContabilServer->LancaContabilidade(QStringLiteral("P"), sdsInformacaoNota->SQLConnection(),
                                                            Int(r, "EMPRESA"), Revenda, nova, Int(r, "OPERACAO"),
                                                            Int(nota, "USUARIO"), cbPfMensagem, QStringLiteral("null"),
                                                            QStringLiteral("0"), 0, QString(), 0, QString()))
          Erro = true;
      });
    } catch (const std::exception& e) {
      // Reports the failure of this line and lets the loop continue with the next one.
      Falha(QStringLiteral("Falha ao gravar o pagamento do desconto agregado: %1").arg(QString::fromUtf8(e.what())));
    }
  }
  cdsPagamentos->Close();
}
