// The posting of a return note's settlement: returns and advance payments on the titles of the
// source note, the payoff of the trade-in change advances and the difference titles, with their
// accounting postings.
#include <exception>

#include "core/Aplicacao.h"
#include "finance/NotaFiscalDevolucao.h"
#include "finance/dmIntegracaoContabilServer.h"
#include "finance/dmIntegracaoFinanceiraServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SQLDataSet.h"
#include "util/QelUtils.h"

namespace {

using TFinLanc = TdmIntegracaoFinanceiraServer;

// The plan amounts are doubles, so sums and subtractions can leave a tiny residue that must not
// become a payment or return row. The limit lies below one cent: 0.01 is still posted, 0.0004 is
// not.
constexpr double kTolLancamentoDevolucao = 0.001;

// The key values in the order shared by the where clause below and by the first six columns of the
// FIN_DEVOLUCAO and FIN_TITULO_PAGAMENTO inserts. They travel as a plain list beside the SQL, so a
// new order here must be repeated in each of those statements.
QVariantList ChaveItemDevolucao(const TTituloOrigem& t) {
  return {t.Empresa, t.Revenda, t.Titulo, t.Duplicata, t.Cliente, t.Tipo};
}

const char* const kDoTituloDevolucao =
    " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and TITULO = :TITULO and DUPLICATA = :DUPLICATA and CLIENTE = "
    ":CLIENTE and TIPO = :TIPO";

QString NomeItemDevolucao(const TTituloOrigem& t) {
  return QStringLiteral("%1-%2 (%3)").arg(t.Titulo).arg(t.Duplicata, t.Tipo);
}

// Turns a text field of the plan into a column value: blank or "null", in upper or lower case,
// gives a null, " 15 " gives the integer 15 and "A1" stays text. Leading zeros are lost, so "07"
// is written as 7.
QVariant NuloSeTextoNull(const QString& v) {
  const QString t = v.trimmed();
  if (t.isEmpty() || t.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) return TFinLanc::NuloInt();
  bool ok = false;
  const int n = t.toInt(&ok);
  return ok ? QVariant(n) : QVariant(t);
}

}  // namespace

// On an exception it sets Erro and answers 0. The row writers turn that 0 into a null OPERACAO,
// and Contabiliza and GravaStatus then do nothing because they test Erro first. Without an
// application object it uses user 0 and the module's current date.
int TNotaFiscalDevolucao::NovaOperacao(int AEmpresa, int ARevenda) {
  TFinLanc& m = *dmIntegracaoFinanceiraServer;
  try {
    return m.CriaOperacaoFinanceira(AEmpresa, ARevenda, QString(), Aplicacao ? Aplicacao->Usuario() : 0,
                                    Aplicacao ? Aplicacao->DataProcessamento() : m.DataAtual, nullptr);
  } catch (const std::exception& e) {
    m.Falha(QStringLiteral("Falha ao criar a operação financeira da devolução: %1").arg(QString::fromUtf8(e.what())));
  }
  return 0;
}

// Callers run this lookup before they write anything for the title and stop on -1, so a missing
// cross reference leaves no payment or return row behind.
int TNotaFiscalDevolucao::RefCruzada(const TTituloOrigem& Item, int Caixa, int Banco, int Origem, const QString& Tipo,
                                     const QString& Operacao, const QString& TipoCobranca,
                                     const QString& PagarReceber, int& ARevenda, TDBXCallback* cbPfMensagem) {
  TFinLanc& m = *dmIntegracaoFinanceiraServer;
  ARevenda = Item.Revenda;
  QString mensagem;
  int ref = -1;
  try {
    ref = BuscaRefCruzadaContabil(Item.Empresa, Item.Revenda, Caixa, Banco, Origem, Tipo, Operacao, TipoCobranca,
                                  ARevenda, mensagem, cbPfMensagem, true, PagarReceber);
  } catch (const std::exception& e) {
    mensagem = QString::fromUtf8(e.what());
  }
  // Erro counts as a failure even when a number came back, so an error left by an earlier step
  // also stops this title before its rows are written.
  if (ref == -1 || m.Erro) {
    m.Falha(QStringLiteral("Devolução do título %1: sem referência cruzada contábil (%2).")
                .arg(NomeItemDevolucao(Item), mensagem));
    return -1;
  }
  return ref;
}

// Does nothing once Erro is set, so a title whose payment or return failed keeps its old status
// instead of looking settled. Status and date lead the value list because the update names them
// before the key.
void TNotaFiscalDevolucao::GravaStatus(const TTituloOrigem& Item, const QString& Status) {
  TFinLanc& m = *dmIntegracaoFinanceiraServer;
  if (m.Erro) return;
  QVariantList v{Status, TFinLanc::DataSQL(m.DataAtual)};
  v += ChaveItemDevolucao(Item);
  m.Grava(QStringLiteral("update FIN_TITULO set STATUS = :STATUS, DTA_ULTIMA_ALTERACAO = :DTA") +
              QLatin1String(kDoTituloDevolucao),
          v, QStringLiteral("a situação do título %1").arg(NomeItemDevolucao(Item)));
}

// Passes two operations: that of this movement and Item.Operacao, that of the title itself. The
// date argument is the text "0", where the difference titles pass their accounting date. With no
// accounting server the step is skipped without an error.
void TNotaFiscalDevolucao::Contabiliza(const QString& Tipo, const TTituloOrigem& Item, int Operacao, int ARefCruzada,
                                       TDBXCallback* cbPfMensagem) {
  TFinLanc& m = *dmIntegracaoFinanceiraServer;
  if (m.Erro || !dmIntegracaoContabilServer) return;
  try {
    dmIntegracaoContabilServer->LancaContabilidade(Tipo, m.sdsInformacaoNota->SQLConnection(), Item.Empresa,
                                                   Item.Revenda, Operacao, Item.Operacao,
                                                   Aplicacao ? Aplicacao->Usuario() : 0, cbPfMensagem,
                                                   QStringLiteral("null"), QStringLiteral("0"), 0, Item.Duplicata,
                                                   ARefCruzada, QString::number(Item.Titulo));
  } catch (const std::exception& e) {
    m.Falha(QStringLiteral("Falha na contabilização da devolução do título %1: %2")
                .arg(NomeItemDevolucao(Item), QString::fromUtf8(e.what())));
  }
}

// The order is fixed: cross reference, operation, return row, accounting, status, then the cleanup
// of origin titles. The lookup goes first because it can refuse the title; the status follows the
// posting so that an Erro set there leaves it unchanged.
void TTituloOrigem::LancaDevolucao(TTituloOrigem& Item, const QString& /*BancoDados*/, TDBXCallback* cbPfMensagem,
                                   bool Forcar, int Operacao) {
  TNotaFiscalDevolucao* ctx = NotaFiscalDevolucaoAtual();
  if (!ctx) return;
  TFinLanc& m = *ctx->dmIntegracaoFinanceiraServer;
  const TClientDataSet& nota = *m.cdsInformacaoNota;
  // 1, 2.
  const bool contabil = Forcar || Item.IntegraPeloTitulo;
  int ref = 0, revendaRef = Item.Revenda;
  if (contabil) {
    ref = ctx->RefCruzada(Item, NumeroOuMenosUm(Item.Caixa), NumeroOuMenosUm(Item.Banco), NumeroOuMenosUm(Item.Origem),
                          Item.Tipo, QStringLiteral("DV"), Item.TipoCobranca, QString(), revendaRef, cbPfMensagem);
    if (ref == -1) return;
  }
  // 4.
  int operacao = Operacao;
  // An operation passed in is kept. With -1, a title that is posted to accounting gets a new
  // operation, and one that is not keeps -1, which ends as a null OPERACAO in the row.
  if (contabil && Operacao == -1) operacao = ctx->NovaOperacao(Item.Empresa, Item.Revenda);
  // 3, 5. The return row, numbered per title: its sequence is its number.
  m.GravaNumerado(
      TFinLanc::SerieDevolucao(Item.Empresa, Item.Revenda, Item.Titulo, Item.Duplicata, Item.Cliente, Item.Tipo),
      QStringLiteral("insert into FIN_DEVOLUCAO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, SEQUENCIA, "
                     "NRO_DEVOLUCAO, USUARIO, DTA_DEVOLUCAO, VAL_DEVOLUCAO, HISTORICO, OPERACAO) values (:EMPRESA, "
                     ":REVENDA, :TITULO, :DUPLICATA, :CLIENTE, :TIPO, :SEQUENCIA, :NRO_DEVOLUCAO, :USUARIO, "
                     ":DTA_DEVOLUCAO, :VAL_DEVOLUCAO, :HISTORICO, :OPERACAO)"),
      [&](int numero) {
        QVariantList v = ChaveItemDevolucao(Item);
        // The note number stands before the history text and the cut to 200 characters comes after
        // joining them, so a long history loses its end and the note number is kept.
        v << numero << numero << TFinLanc::ValorOuNulo(nota, "USUARIO") << TFinLanc::DataSQL(m.DataDevolucao)
          << TFinLanc::Arredonda2(Item.ValorDevolucao)
          << (QStringLiteral("Nota Fiscal Devolução: %1\r\n").arg(m.NotaDevolucao) + Item.HistoricoDevolucao).left(200)
          << (operacao == -1 || operacao == 0 ? TFinLanc::NuloInt() : QVariant(operacao));
        return v;
      },
      QStringLiteral("a devolução do título %1").arg(NomeItemDevolucao(Item)));
  // 6.
  if (contabil)
    ctx->Contabiliza(Operacao == -1 ? QStringLiteral("D") : QStringLiteral("DN"), Item, operacao, ref, cbPfMensagem);
  // 7.
  ctx->GravaStatus(Item, Item.StatusDevolucao);
  // 8. The origin titles kept for the source note's cancellation no longer stand.
  if (!m.Erro) {
    // The rows to delete are keyed by both notes: FATOPERACAO of the return note and OPERACAO of
    // the source note, which is read first. This runs after each returned title; a repeat with the
    // same keys has nothing left to remove.
    const int operacaoOrigem = m.Escalar(QStringLiteral("select OPERACAO from FAT_MOVIMENTO_CAPA where EMPRESA = "
                                                        ":EMPRESA and REVENDA = :REVENDA and FATOPERACAO = :FATOPERACAO"),
                                         {ctx->Empresa, ctx->Revenda, TFinLanc::Int(nota, "FATOPERACAO_ORIGINAL")})
                                     .toInt();
    m.Grava(QStringLiteral("delete from FIN_TITULO_ORIGEM where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                           "FATOPERACAO = :FATOPERACAO and OPERACAO = :OPERACAO"),
            {ctx->Empresa, ctx->Revenda, TFinLanc::Int(nota, "FATOPERACAO"), operacaoOrigem},
            QStringLiteral("os títulos de origem da nota devolvida"));
  }
}

namespace {

// The payment row of LancaPagamento and BaixaAdiantamentoTroca.
void GravaPagamentoDevolucao(TdmIntegracaoFinanceiraServer& m, const TTituloOrigem& Item, int Operacao,
                             const QVariant& Ref, const QVariant& RevendaRef) {
  const TClientDataSet& nota = *m.cdsInformacaoNota;
  const auto valores = [&](int numero) {
    QVariantList v = ChaveItemDevolucao(Item);
    // The order follows the placeholders, not this function's parameters: RevendaRef goes before
    // Ref. DTA appears twice in the statement but has one entry here, so payment and accounting
    // dates are both DataDevolucao. Department or operation 0 becomes null.
    v << numero << numero << TFinLanc::ValorOuNulo(nota, "USUARIO")
      << (Item.Departamento ? QVariant(Item.Departamento) : TFinLanc::NuloInt()) << TFinLanc::DataSQL(m.DataDevolucao)
      << TFinLanc::Arredonda2(Item.ValorPagamento) << Item.Revenda
      << (Operacao > 0 ? QVariant(Operacao) : TFinLanc::NuloInt()) << RevendaRef << Ref;
    return v;
  };
  m.GravaNumerado(
      TFinLanc::SeriePagamento(Item.Empresa, Item.Revenda, Item.Titulo, Item.Duplicata, Item.Cliente, Item.Tipo),
      QStringLiteral("insert into FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, "
                     "NRO_PAGAMENTO, SEQUENCIA, USUARIO, DEPARTAMENTO, TIPO_COBRANCA, DTA_PAGAMENTO, DTA_CONTABIL, "
                     "VAL_PAGAMENTO, VAL_ACRESCIMO, VAL_DESCONTO, VAL_MULTA, VAL_HOLD_BACK, VAL_CONTRIBUICAO, "
                     "VAL_FLOOR_PLAN, VAL_BONUS, REVENDA_PAGAMENTO, OPERACAO, REVENDA_REFCRUZADA, REFCRUZADA) values "
                     "(:EMPRESA, :REVENDA, :TITULO, :DUPLICATA, :CLIENTE, :TIPO, :NRO_PAGAMENTO, :SEQUENCIA, "
                     ":USUARIO, :DEPARTAMENTO, 'P', :DTA, :DTA, :VAL_PAGAMENTO, 0, 0, 0, 0, 0, 0, 0, "
                     ":REVENDA_PAGAMENTO, :OPERACAO, :REVENDA_REFCRUZADA, :REFCRUZADA)"),
      valores, QStringLiteral("o pagamento do título %1").arg(NomeItemDevolucao(Item)));
}

}  // namespace

// With IntegraPeloTitulo the payment gets a cross reference, its own operation and an accounting
// posting. Without it only the row and the status are written, with those columns null.
void TTituloOrigem::LancaPagamento(TTituloOrigem& Item, const QString& /*BancoDados*/, TDBXCallback* cbPfMensagem) {
  TNotaFiscalDevolucao* ctx = NotaFiscalDevolucaoAtual();
  if (!ctx) return;
  TFinLanc& m = *ctx->dmIntegracaoFinanceiraServer;
  const bool contabil = Item.IntegraPeloTitulo;
  int ref = 0, revendaRef = Item.Revenda, operacao = 0;
  if (contabil) {
    ref = ctx->RefCruzada(Item, -1, -1, NumeroOuMenosUm(Item.Origem), Item.Tipo, QStringLiteral("PG"),
                          QStringLiteral("P"), QString(), revendaRef, cbPfMensagem);
    if (ref == -1) return;
    operacao = ctx->NovaOperacao(Item.Empresa, Item.Revenda);
  }
  GravaPagamentoDevolucao(m, Item, operacao, contabil ? QVariant(ref) : TFinLanc::NuloInt(),
                          contabil ? QVariant(revendaRef) : TFinLanc::NuloInt());
  if (contabil) ctx->Contabiliza(QStringLiteral("P"), Item, operacao, ref, cbPfMensagem);
  ctx->GravaStatus(Item, Item.StatusDevolucao);
}

// The two steps are independent: an advance with nothing to pay still reaches the second, which
// matters when it is the last one. With 50.00 left in ValorAdTroco it plans a difference title for
// 50.00. A failed cross reference leaves before both steps.
void TTituloOrigem::BaixaAdiantamentoTroca(TTituloOrigem& Item, const QString& /*BancoDados*/, bool Ultimo,
                                           TDBXCallback* cbPfMensagem) {
  TNotaFiscalDevolucao* ctx = NotaFiscalDevolucaoAtual();
  if (!ctx) return;
  TFinLanc& m = *ctx->dmIntegracaoFinanceiraServer;
  // 1. The advance is paid off, whatever was taken from it.
  if (Item.ValorPagamento > 0) {
    const bool contabil = Item.IntegraPeloTitulo;
    int ref = 0, revendaRef = Item.Revenda;
    if (contabil) {
      ref = ctx->RefCruzada(Item, -1, -1, NumeroOuMenosUm(Item.Origem), Item.Tipo, QStringLiteral("PG"),
                            QStringLiteral("P"), QStringLiteral("P"), revendaRef, cbPfMensagem);
      if (ref == -1) return;
    }
    // Unlike LancaPagamento, the payoff gets an operation even when it is not posted to
    // accounting.
    const int operacao = ctx->NovaOperacao(Item.Empresa, Item.Revenda);
    GravaPagamentoDevolucao(m, Item, operacao, contabil ? QVariant(ref) : TFinLanc::NuloInt(),
                            contabil ? QVariant(revendaRef) : TFinLanc::NuloInt());
    if (contabil) ctx->Contabiliza(QStringLiteral("P"), Item, operacao, ref, cbPfMensagem);
    ctx->GravaStatus(Item, QStringLiteral("PT"));
  }
  // 2. What the receivables left in the pool.
  if (!m.Erro && m.ValorAdTroco > kTolLancamentoDevolucao && Ultimo)
    ctx->PlanejaTituloDiferenca(m.ValorAdTroco, u'A', cbPfMensagem, &Item);
}

void TNotaFiscalDevolucao::GravaTituloDiferenca(TTituloDiferenca& Titulo, const QString& /*BancoDados*/,
                                                TDBXCallback* cbPfMensagem) {
  TFinLanc& m = *dmIntegracaoFinanceiraServer;
  // Only the text "null" means a title without accounting. An empty text counts as having a
  // reference, reads as -1 in the check below and is refused, just like 0.
  const bool comRef = Titulo.RefCruzada.trimmed().compare(QLatin1String("null"), Qt::CaseInsensitive) != 0;
  // A failed lookup at planning: the title is not written.
  if (comRef && NumeroOuMenosUm(Titulo.RefCruzada) <= 0) {
    m.Falha(QStringLiteral("Título de diferença %1-%2 (%3) da devolução sem referência cruzada contábil; nada foi "
                           "gravado para ele.")
                .arg(Titulo.Titulo)
                .arg(Titulo.Duplicata, Titulo.Tipo));
    return;
  }
  const QString tipo = Titulo.Tipo.trimmed();
  // 1. The installment code at insert time: the title's highest + 1 (an advance's own number, the
  // customer's highest + 1, drawn again here). 2. The title.
  const auto grava = [&](int n) {
    // The code comes from the number drawn at this moment: 3 becomes 03. Titulo is captured by
    // reference, so the insert sees the title number that the advance branch has just set.
    const QString duplicata = CompletaZerosEsquerda(n, 2);
    // Charge type P and the null bank and cash columns are fixed in the statement and have no
    // entry in the list; the other values must stay in placeholder order.
    m.Executa(
        QStringLiteral(
            "insert into FIN_TITULO (EMPRESA, REVENDA, FATOPERACAO, TIPO, PAGAR_RECEBER, TITULO, DUPLICATA, "
            "VAL_TITULO, TIPO_COBRANCA, AUTORIZACAO, STATUS, CLIENTE, OPERACAO, DEPARTAMENTO, USUARIO, DTA_EMISSAO, "
            "DTA_CONTABIL, DTA_VENCIMENTO, HISTORICO, BANCO, CAIXA, PREVISAO, ORIGEM, BASE_PCC, DTA_ULTIMA_ALTERACAO, "
            "CONDICAO, REFCRUZADA, REVENDA_REFCRUZADA) values (:EMPRESA, :REVENDA, :FATOPERACAO, :TIPO, "
            ":PAGAR_RECEBER, :TITULO, :DUPLICATA, :VAL_TITULO, 'P', :AUTORIZACAO, :STATUS, :CLIENTE, :OPERACAO, "
            ":DEPARTAMENTO, :USUARIO, :DTA_EMISSAO, :DTA_CONTABIL, :DTA_VENCIMENTO, :HISTORICO, null, null, :PREVISAO, "
            ":ORIGEM, :BASE_PCC, :DTA_ULTIMA_ALTERACAO, :CONDICAO, :REFCRUZADA, :REVENDA_REFCRUZADA)"),
        {Titulo.Empresa, Titulo.Revenda, Titulo.FatOperacao, tipo, Titulo.PagarReceber, Titulo.Titulo, duplicata,
         TFinLanc::Arredonda2(Titulo.ValorTitulo), Titulo.Autorizacao, Titulo.Status, Titulo.Cliente,
         Titulo.Operacao ? QVariant(Titulo.Operacao) : TFinLanc::NuloInt(),
         Titulo.Departamento ? QVariant(Titulo.Departamento) : TFinLanc::NuloInt(),
         Titulo.Usuario ? QVariant(Titulo.Usuario) : TFinLanc::NuloInt(), TFinLanc::DataSQL(Titulo.DataEmissao),
         TFinLanc::DataSQL(Titulo.DataContabil), TFinLanc::DataSQL(Titulo.DataVencimento), Titulo.Historico,
         Titulo.Previsao, NuloSeTextoNull(Titulo.Origem), TFinLanc::Arredonda2(Titulo.BasePCC),
         TFinLanc::DataSQL(Titulo.DataUltimaAtualizacao), NuloSeTextoNull(Titulo.Condicao),
         comRef ? NuloSeTextoNull(Titulo.RefCruzada) : TFinLanc::NuloInt(),
         comRef ? QVariant(Titulo.RevendaRefCruzada) : TFinLanc::NuloInt()});
  };
  const auto duplicata = [&] {
    m.Numera(TFinLanc::SerieDuplicata(Titulo.Empresa, Titulo.Revenda, Titulo.Titulo, tipo, Titulo.Cliente), grava);
  };
  // An advance's number is drawn once per return note, at its first advance (another workstation
  // may have taken the planned one meanwhile); its later advances are that advance's next
  // installments.
  const auto sorteado = FAdiantamentosSorteados.find({Titulo.Empresa, Titulo.Revenda, Titulo.Cliente, Titulo.Titulo});
  // Example: two advances planned as number 500. The first draws 503 and the map records 500 as
  // 503; the second finds that entry, takes 503 and receives only a new installment code. Other
  // types keep their planned number.
  if (tipo == u"AD" && sorteado != FAdiantamentosSorteados.end()) {
    Titulo.Titulo = sorteado->second;
    duplicata();
  } else if (tipo == u"AD") {
    // Copied before drawing, because the callback overwrites Titulo.Titulo while later advances
    // still carry the planned number as their search key.
    const std::tuple<int, int, int, int> planejado{Titulo.Empresa, Titulo.Revenda, Titulo.Cliente, Titulo.Titulo};
    m.Numera(TFinLanc::SerieTitulo(Titulo.Empresa, Titulo.Revenda, tipo, Titulo.Cliente), [&](int n) {
      Titulo.Titulo = n;
      duplicata();
    });
    FAdiantamentosSorteados[planejado] = Titulo.Titulo;
  } else
    duplicata();
  // 3.
  if (comRef && dmIntegracaoContabilServer &&
      !dmIntegracaoContabilServer->LancaContabilidade(
          tipo == u"AD" ? QStringLiteral("A") : QStringLiteral("L"), m.sdsInformacaoNota->SQLConnection(),
          Titulo.Empresa, Titulo.Revenda, Titulo.Operacao, Titulo.Operacao, Aplicacao ? Aplicacao->Usuario() : 0,
          cbPfMensagem, QStringLiteral("null"), DateTimeToStr(Titulo.DataContabil), 0, Titulo.Duplicata, 0,
          QString()))
    m.Falha(QStringLiteral("Falha na contabilização do título de diferença %1-%2 da devolução.")
                .arg(Titulo.Titulo)
                .arg(Titulo.Duplicata));
}

// Advances come first because paying off the last one can still plan a difference title, which
// step 5 then writes in the same run. Company and dealership come from each title, not from the
// parameters.
void TNotaFiscalDevolucao::LancaDevolucaoAutomatica(int /*AEmpresa*/, int /*ARevenda*/, int /*FatOperacao*/,
                                                    int Operacao, const QString& BancoDados, QChar /*TipoIntegracao*/,
                                                    TDBXCallback* cbPfMensagem) {
  TFinLanc& m = *dmIntegracaoFinanceiraServer;
  try {
    // 1. The trade-in change advances.
    for (int i = 0; i < AdiantamentosTrocoNaTroca.Count(); ++i) {
      TTituloOrigem& t = AdiantamentosTrocoNaTroca.GetTituloOrigem(i);
      if (t.DevolucaoAutomatica)
        TTituloOrigem::BaixaAdiantamentoTroca(t, BancoDados, i == AdiantamentosTrocoNaTroca.Count() - 1, cbPfMensagem);
    }
    // 2. Receivables and financed titles.
    for (int i = 0; i < TitulosFatDupFinanADCR.Count(); ++i) {
      TTituloOrigem& t = TitulosFatDupFinanADCR.GetTituloOrigem(i);
      if (!t.DevolucaoAutomatica) continue;
      // One title can take both: with 300.00 from advances and 700.00 to return it gets a payment
      // row and then a return row. Each amount is tested alone, so a zero part writes nothing.
      if (t.ValorPagamento > kTolLancamentoDevolucao) TTituloOrigem::LancaPagamento(t, BancoDados, cbPfMensagem);
      if (t.ValorDevolucao > kTolLancamentoDevolucao)
        TTituloOrigem::LancaDevolucao(t, BancoDados, cbPfMensagem, false, Operacao);
    }
    // 3. Cards.
    for (int i = 0; i < TitulosCartao.Count(); ++i) {
      TTituloOrigem& t = TitulosCartao.GetTituloOrigem(i);
      // Passing -1 gives each card return that is posted its own operation, while the receivables
      // above share the operation passed in.
      if (t.DevolucaoAutomatica && t.Devolver) TTituloOrigem::LancaDevolucao(t, BancoDados, cbPfMensagem, false, -1);
    }
    // 4. Costing-formula titles.
    for (int i = 0; i < TitulosFormulaCusteio.Count(); ++i) {
      TTituloOrigem& t = TitulosFormulaCusteio.GetTituloOrigem(i);
      // Forcar is true, so these titles need a cross reference and go to accounting even when
      // IntegraPeloTitulo is off.
      if (t.DevolucaoAutomatica && t.Devolver) TTituloOrigem::LancaDevolucao(t, BancoDados, cbPfMensagem, true, -1);
    }
    // 5. The difference titles (compared by their planned numbers: writing an advance draws its own).
    FAdiantamentosSorteados.clear();
    int tituloAnterior = 0;
    for (int i = 0; i < TitulosDiferenca.Count(); ++i) {
      TTituloDiferenca& d = TitulosDiferenca.GetTituloDiferenca(i);
      const int planejado = d.Titulo;
      if (i > 0) {
        // The predecessor was renumbered in its own pass, so the planned codes run on: three
        // titles numbered 500, each with code 03, become 03, 04 and 05. If its code is not a
        // number, toInt gives 0 and this one becomes 01.
        const TTituloDiferenca& a = TitulosDiferenca.GetTituloDiferenca(i - 1);
        // tituloAnterior replaces a.Titulo here: once an advance planned as 500 is written as 503,
        // a.Titulo no longer equals the 500 of the next one.
        if (a.Empresa == d.Empresa && a.Revenda == d.Revenda && tituloAnterior == d.Titulo && a.Cliente == d.Cliente &&
            a.Tipo == d.Tipo)
          d.Duplicata = CompletaZerosEsquerda(a.Duplicata.toInt() + 1, 2);
      }
      tituloAnterior = planejado;
      GravaTituloDiferenca(d, BancoDados, cbPfMensagem);
      if (m.Erro) break;
    }
  } catch (const std::exception& e) {
    // Exceptions from numbering and inserting a difference title are not caught in
    // GravaTituloDiferenca and end here, skipping the remaining steps. Rows already written stay
    // in the caller's transaction, so the caller has to look at Erro.
    m.Falha(QStringLiteral("Falha na baixa da nota de devolução: %1").arg(QString::fromUtf8(e.what())));
  }
}
