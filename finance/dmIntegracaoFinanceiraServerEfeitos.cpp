// What an integrated note leaves outside the financial tables (the customer's billing figures,
// the link to the vehicle-proposal payment, the cash-regime marks) and the small lookups the
// title writers share.
#include <QThread>

#include "finance/dmIntegracaoFinanceiraServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SQLDataSet.h"
#include "util/QelUtils.h"
#include "util/StringLista.h"

// Carries an integrated note's effects to the customer record, the vehicle-proposal payments and
// the base marks of receivable titles, and answers the yes/no and numbering questions of the title
// writers. The customer figures come from ValorTotalFaturado and ValorTotalNota, so the walk of
// the conditions must have added them up first. Failed statistics and marks are dropped, while a
// failed proposal link is reported through Erro and the result. The lookups share sdsAux, so each
// closes it before another query opens it.
void TdmIntegracaoFinanceiraServer::AtualizaEstatisticaCliente(int Cliente, const QString& /*BancoDados*/,
                                                               TDateTime Data) {
  TClientDataSet& nota = *cdsInformacaoNota;
  const bool vendaNormal = Txt(nota, "TIPO") == u"S" && Txt(nota, "SUBTIPO_TRANSACAO") == u"N";
  // A failing update leaves the figures as they were: they are statistics, not the note's effect.
  const auto tenta = [this](const QString& sql, const QVariantList& valores) {
    try {
      Executa(sql, valores);
    } catch (const std::exception&) {
    }
  };
  // Invoice figures change only when a normal sale billed something through F conditions; the last
  // purchase further down is updated even when nothing was billed.
  if (vendaNormal && ValorTotalFaturado > 0) {
    TSQLDataSet& c = Abre(*sdsAux,
                          QStringLiteral("select VAL_PRIMEIRA_FATURA, VAL_MAIOR_FATURA from FAT_CLIENTE where CLIENTE = "
                                         ":CLIENTE"),
                          {Cliente});
    if (!c.Eof()) {
      // A stored first invoice of null or practically zero counts as not yet set, so this note
      // becomes the first.
      const bool primeira = Nulo(c, "VAL_PRIMEIRA_FATURA") || std::abs(Num(c, "VAL_PRIMEIRA_FATURA")) <= 0.001;
      // Both flags are worked out before the query closes, as its row is needed for them. With a
      // stored first invoice of 200 and a largest of 500, a billing of 800 replaces the last and
      // the largest and leaves the first alone.
      const bool maior = ValorTotalFaturado > Num(c, "VAL_MAIOR_FATURA");
      c.Close();
      QString sql = QStringLiteral("update FAT_CLIENTE set VAL_ULTIMA_FATURA = :VALOR, DTA_ULTIMA_FATURA = :DATA");
      if (maior) sql += QStringLiteral(", VAL_MAIOR_FATURA = :VALOR, DTA_MAIOR_FATURA = :DATA");
      if (primeira) sql += QStringLiteral(", VAL_PRIMEIRA_FATURA = :VALOR, DTA_PRIMEIRA_FATURA = :DATA");
      // The list holds one value per distinct name, however often :VALOR and :DATA recur in the
      // optional parts, so those parts need no values of their own.
      tenta(sql + QStringLiteral(" where CLIENTE = :CLIENTE"), {Arredonda2(ValorTotalFaturado), DataSQL(Data), Cliente});
    }
    c.Close();
  }
  if (vendaNormal) {
    tenta(QStringLiteral("update FAT_CLIENTE set VAL_ULTIMA_COMPRA = :VALOR, DTA_ULTIMO_MOVIMENTO = :DATA where CLIENTE "
                         "= :CLIENTE"),
          {Arredonda2(ValorTotalNota), DataSQL(Data), Cliente});
  } else {
    // Other notes only move the date of the last movement, and the condition skips the write when
    // that date is already stored.
    tenta(QStringLiteral("update FAT_CLIENTE set DTA_ULTIMO_MOVIMENTO = :DATA where CLIENTE = :CLIENTE and "
                         "(DTA_ULTIMO_MOVIMENTO is null or DTA_ULTIMO_MOVIMENTO <> :DATA)"),
          {DataSQL(Data), Cliente});
  }
}

// Links a title to the proposal payment it settles when Modo is N, and releases it for any other
// Modo. The payment is found by the contact's final negotiation and the exact value, narrowed by
// what the current condition row offers. Finding no payment is not an error: the result is still
// true unless a step sets Erro.
bool TdmIntegracaoFinanceiraServer::VinculaPagamentoProposta(int Empresa, int Revenda, int Contato, int Operacao,
                                                             double Titulo, int Cliente, const QString& /*Condicao*/,
                                                             const QString& Duplicata, const QString& Tipo,
                                                             const QString& BancoDados, double Valor,
                                                             TDateTime DtaVencimento, QChar Modo,
                                                             TDBXCallback* cbPfMensagem) {
  // The caller's flag stays as it is: the result tells this link's own outcome.
  const bool erroAntes = Erro;
  // Cleared so that the checks below see only failures of this call.
  Erro = false;
  // Every exit goes through here so that an earlier error is put back: a caller already in error
  // stays so, even when the link itself succeeds and true is returned.
  const auto termina = [&] {
    const bool ok = !Erro;
    Erro = Erro || erroAntes;
    return ok;
  };
  VinculaPagamentoVeiculo(Empresa, Revenda);
  if (Erro) return termina();
  // Unlinking: every proposal payment the title settles lets go of it, whichever condition row
  // the caller stands on (a cancelled title settles none).
  if (Modo != u'N') {
    // A null REVENDA_TITULO is read as the payment's own REVENDA, so links stored without it are
    // released too.
    Grava(QStringLiteral("update VEI_PAGAMENTO set REVENDA_TITULO = null, TITULO = null, DUPLICATA = null, CLIENTE = "
                         "null, TIPO = null where EMPRESA = :EMPRESA and coalesce(REVENDA_TITULO, REVENDA) = :REVENDA "
                         "and TITULO = :TITULO and DUPLICATA = :DUPLICATA and CLIENTE = :CLIENTE and TIPO = :TIPO"),
          {Empresa, Revenda, static_cast<int>(Titulo), Duplicata, Cliente, Tipo},
          QStringLiteral("o título do pagamento da proposta"));
    return termina();
  }
  TClientDataSet& cond = *cdsCondicoesNota;
  QString sql = QStringLiteral(
      "select first 1 VP.PROPOSTA, VP.NEGOCIACAO, VP.NUMERO_PAGAMENTO, VP.DESCONTO_AGREGADO from VEI_PROPOSTA PR join "
      "VEI_PAGAMENTO VP on VP.EMPRESA = PR.EMPRESA and VP.REVENDA = PR.REVENDA and VP.PROPOSTA = PR.PROPOSTA and "
      "VP.NEGOCIACAO = PR.NEGOCIACAO_FINAL where PR.EMPRESA = :EMPRESA and PR.REVENDA = :REVENDA and PR.CONTATO = "
      ":CONTATO and VP.VAL_PAGAMENTO = :VALOR");
  QVariantList valores{Empresa, Revenda, Contato, Valor};
  // Each extra filter appends its text and its value together, which keeps the list in the order
  // of the names in the statement.
  if (!Txt(cond, "IDENTIFICACAO").isEmpty()) {
    sql += QStringLiteral(" and VP.IDENTIFICACAO = :IDENTIFICACAO");
    valores << Txt(cond, "IDENTIFICACAO");
  }
  // A payment number identifies the payment by itself. Without one the due date has to match,
  // except for F conditions, which are matched without the date.
  if (Int(cond, "NUMERO_PAGAMENTO") >= 1) {
    sql += QStringLiteral(" and VP.NUMERO_PAGAMENTO = :NUMERO_PAGAMENTO");
    valores << Int(cond, "NUMERO_PAGAMENTO");
  } else if (!Txt(cond, "TIPO_PAGTO").startsWith(u'F')) {
    sql += QStringLiteral(" and VP.DTA_VENCIMENTO = :DTA_VENCIMENTO");
    valores << DataSQL(DtaVencimento);
  }
  TSQLDataSet& p = Abre(*sdsVeiPagamento, sql + QStringLiteral(" order by VP.PROPOSTA, VP.NUMERO_PAGAMENTO"), valores);
  const bool achou = !p.Eof();
  // The key is copied out before the query closes, because the update below needs it; it stays
  // empty when nothing was found.
  const QVariantList chave = achou ? QVariantList{Empresa, Revenda, Int(p, "PROPOSTA"), Int(p, "NEGOCIACAO"),
                                                  Int(p, "NUMERO_PAGAMENTO")}
                                   : QVariantList{};
  const bool agregado = achou && Txt(p, "DESCONTO_AGREGADO") == u"S";
  p.Close();
  if (achou) {
    // The values of the SET part come first and the payment's key follows, as in the statement.
    // REVENDA_TITULO receives the same Revenda that the unlinking searches for.
    QVariantList v{Revenda, static_cast<int>(Titulo), Duplicata, Cliente, Tipo};
    v += chave;
    Grava(QStringLiteral("update VEI_PAGAMENTO set REVENDA_TITULO = :REVENDA_TITULO, TITULO = :TITULO, DUPLICATA = "
                         ":DUPLICATA, CLIENTE = :CLIENTE, TIPO = :TIPO where EMPRESA = :EMPRESA and REVENDA = "
                         ":REVENDA and PROPOSTA = :PROPOSTA and NEGOCIACAO = :NEGOCIACAO and NUMERO_PAGAMENTO = "
                         ":NUMERO_PAGAMENTO"),
          v, QStringLiteral("o título do pagamento da proposta"));
  }
  TClientDataSet& nota = *cdsInformacaoNota;
  // On normal sales the used-vehicle settlement runs even when no payment matched; the aggregated
  // discount needs a matched payment flagged S.
  if (!Erro && Txt(nota, "TIPO") == u"S" && Txt(nota, "SUBTIPO_TRANSACAO") == u"N") {
    BaixaAvaliacaoUsado(Empresa, Revenda, Contato, Operacao, BancoDados, cbPfMensagem);
    if (!Erro && agregado) BaixaDescontoAgregado(Empresa, Revenda, Contato, Operacao, BancoDados, cbPfMensagem);
  }
  return termina();
}

// Marks the listed CR titles of the customer with the contact that used them as a base. Each title
// is updated separately, so one that fails does not hold back the rest.
void TdmIntegracaoFinanceiraServer::MarcaTitulosBasePCC(int Empresa, int Revenda, const QString& Titulos, int Cliente,
                                                        int Contato) {
  const auto pecas = SeparaTexto(Titulos, QStringLiteral("#"));
  // Reading starts after the first #, so text before it is ignored and a list without any # marks
  // nothing.
  for (int i = 1; i < pecas->Count(); ++i) {
    const QString peca = pecas->Strings(i);
    const QString titulo = ExtraiCampo(peca, 1, u'-');
    const QString duplicata = ExtraiCampo(peca, 1, u';');
    bool ok = false;
    const int numero = titulo.trimmed().toInt(&ok);
    // A piece whose title is not a whole number is skipped.
    if (!ok) continue;
    try {
      Executa(QStringLiteral("update FIN_TITULO set CONTATO_SERVIU_BASE_PCC = :CONTATO where EMPRESA = :EMPRESA and "
                             "REVENDA = :REVENDA and CLIENTE = :CLIENTE and TITULO = :TITULO and DUPLICATA = :DUPLICATA "
                             "and TIPO = 'CR'"),
              {Contato, Empresa, Revenda, Cliente, numero, duplicata.trimmed()});
    } catch (const std::exception&) {
      // a mark that cannot be written is left out
    }
  }
}

// Gives one parcel its share of the note's three withholdings, in proportion to its value. A
// parcel of 250 in a note of 1000 has a ratio of 0.25, so a CSLL of 10.00 yields 2.50. Each share
// is rounded to cents on its own, so the parcels' shares may not add up exactly to the note's
// amount.
void TdmIntegracaoFinanceiraServer::RateiaRetencoes(double& ValorCSLL, double& ValorPIS, double& ValorCOFINS,
                                                    double TotalNota, double Valor, double CSLL, double PIS,
                                                    double COFINS) {
  // A note of total 0 gives every parcel a share of 0 (never an infinite one).
  const double razao = TotalNota != 0 ? Valor * 100 / TotalNota / 100 : 0.0;
  ValorCSLL = Arredonda2(CSLL * razao);
  ValorPIS = Arredonda2(PIS * razao);
  ValorCOFINS = Arredonda2(COFINS * razao);
}

// Resultado is the origin as trimmed text when it exists for the company and branch, and otherwise
// the word null as text, not an empty string. Empty or non-numeric input gives the same word
// without a query.
void TdmIntegracaoFinanceiraServer::RetornaOrigemValida(int Empresa, int Revenda, const QString& Origem,
                                                        QString& Resultado) {
  Resultado = QStringLiteral("null");
  bool ok = false;
  const int n = Origem.trimmed().toInt(&ok);
  if (Origem.trimmed().isEmpty() || !ok) return;
  if (Escalar(QStringLiteral("select count(*) from FIN_ORIGEM where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                             "ORIGEM = :ORIGEM"),
              {Empresa, Revenda, n})
          .toInt() > 0)
    Resultado = Origem.trimmed();
}

// Only a stored 2 returns 2; a missing row, a null or another number returns 1. In the
// cancellation return of an entry note, 2 credits the customer with an advance and 1 with a
// payable title.
int TdmIntegracaoFinanceiraServer::BuscaTipoDevolucaoAutomatica(int Empresa, int Revenda) {
  const QVariant v = Escalar(QStringLiteral("select TIPO_DEVOLUCAO_AUTOMATICA from FIN_PARAMETRO where EMPRESA = "
                                            ":EMPRESA and REVENDA = :REVENDA"),
                             {Empresa, Revenda});
  return v.isValid() && !v.isNull() && v.toInt() == 2 ? 2 : 1;
}

// The answer is N when the origin is empty, not a number or not found. When the row exists its
// field is passed on as stored, so callers should compare with S rather than with N.
void TdmIntegracaoFinanceiraServer::BuscaPrevisaoPagarOrigem(int Empresa, int Revenda, const QString& Origem,
                                                             QString& Resultado) {
  Resultado = QStringLiteral("N");
  bool ok = false;
  const int n = Origem.trimmed().toInt(&ok);
  if (Origem.trimmed().isEmpty() || !ok) return;
  TSQLDataSet& q = Abre(*sdsAux,
                        QStringLiteral("select GERAR_PREVISAO_PAGAR from FIN_ORIGEM where EMPRESA = :EMPRESA and REVENDA "
                                       "= :REVENDA and ORIGEM = :ORIGEM"),
                        {Empresa, Revenda, n});
  if (!q.Eof()) Resultado = Txt(q, "GERAR_PREVISAO_PAGAR");
  q.Close();
}

// Follows the same rule for the customer: N without a usable code or row, otherwise the stored
// field as it is.
void TdmIntegracaoFinanceiraServer::BuscaTituloPrevisaoCliente(const QString& Cliente, QString& Resultado) {
  Resultado = QStringLiteral("N");
  bool ok = false;
  const int n = Cliente.trimmed().toInt(&ok);
  if (Cliente.trimmed().isEmpty() || !ok) return;
  TSQLDataSet& q = Abre(*sdsAux, QStringLiteral("select TITULO_PREVISAO from FAT_CLIENTE where CLIENTE = :CLIENTE"), {n});
  if (!q.Eof()) Resultado = Txt(q, "TITULO_PREVISAO");
  q.Close();
}

// A tax title is a forecast when it has no origin at all, or when both the supplier and the origin
// say S. The supplier is asked first, and anything but S there spares the origin query.
QString TdmIntegracaoFinanceiraServer::PrevisaoTituloImposto(int Empresa, int Revenda, int Fornecedor,
                                                             const QString& Origem) {
  if (Origem.isEmpty()) return QStringLiteral("S");
  QString tituloPrevisao, gerarPrevisao;
  BuscaTituloPrevisaoCliente(QString::number(Fornecedor), tituloPrevisao);
  if (tituloPrevisao != u"S") return QStringLiteral("N");
  BuscaPrevisaoPagarOrigem(Empresa, Revenda, Origem, gerarPrevisao);
  return gerarPrevisao == u"S" ? QStringLiteral("S") : QStringLiteral("N");
}

// Sends the message to each user of the function, cutting the subject to 40 characters and the
// text to 2000. The user list occupies cdsPagamentoPorConta, so its previous content is lost.
void TdmIntegracaoFinanceiraServer::AvisaUsuariosFuncao(int Funcao, const QString& Assunto, const QString& Mensagem,
                                                        const QString& /*BancoDados*/) {
  CarregaCds(*cdsPagamentoPorConta,
             QStringLiteral("select USUARIO from GER_FUNCAO_USUARIO where FUNCAO = :FUNCAO order by USUARIO"), {Funcao});
  TClientDataSet& u = *cdsPagamentoPorConta;
  try {
    for (u.First(); !u.Eof(); u.Next()) {
      const QDateTime agora(DateTimeToQDate(DataAtual > 0 ? DataAtual : Date()), QTime::currentTime());
      GravaMensagemUsuario({agora, 0, Int(u, "USUARIO"), Assunto.left(40), Mensagem.left(2000)});
      // The pause follows every message, the last one included, and blocks the calling thread: ten
      // users take at least ten seconds.
      QThread::msleep(1000);
    }
  } catch (...) {
    // The borrowed dataset is closed on failure too, and the exception goes on to the caller.
    u.Close();
    throw;
  }
  u.Close();
}

// Tells whether a CP title with this number and duplicate exists. Unless DoFornecedor is set, a
// title of any supplier counts and Fornecedor is ignored.
bool TdmIntegracaoFinanceiraServer::ExisteTituloPagar(int Empresa, int Revenda, int Titulo, const QString& Duplicata,
                                                      bool DoFornecedor, int Fornecedor) {
  QString sql = QStringLiteral("select count(*) from FIN_TITULO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                               "TIPO = 'CP' and TITULO = :TITULO and DUPLICATA = :DUPLICATA");
  QVariantList v{Empresa, Revenda, Titulo, Duplicata};
  if (DoFornecedor) {
    sql += QStringLiteral(" and CLIENTE = :CLIENTE");
    v << Fornecedor;
  }
  return Escalar(sql, v).toInt() > 0;
}

// Moves ParcelasProcessadas to the first number whose two-digit duplicate is free for this title
// and supplier. Starting at 1 with 01 and 02 taken, it stops at 3; if the current number is free
// it stays as it is. The counter is shared with the title writers, so the parcels that follow go
// on from the new number.
void TdmIntegracaoFinanceiraServer::AvancaParcelaPagarImposto(int Empresa, int Revenda, int Titulo, int Fornecedor) {
  while (ExisteTituloPagar(Empresa, Revenda, Titulo, CompletaZerosEsquerda(ParcelasProcessadas, 2), true, Fornecedor))
    ++ParcelasProcessadas;
}
