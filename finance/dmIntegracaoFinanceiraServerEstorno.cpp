// The reversal of a cancelled note's financial effects: the walk over the note's titles (cash
// reversed, open titles cancelled, cheques and payables deleted with what hangs on them, proposal
// cheques moved to an operation of their own), then the returns and advance uses the note made,
// or, for a return note with automatic return, the returns and on-account payments it wrote
// against the titles of the note it returned.
#include <cmath>
#include <functional>
#include <vector>

#include "core/Aplicacao.h"
#include "finance/dmIntegracaoContabilServer.h"
#include "finance/dmIntegracaoFinanceiraServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SQLDataSet.h"

namespace {

// The launched-titles list, in its column order.
const char* const kColunasTitulosLancadosEstorno =
    "T.TIPO, T.VAL_TITULO, T.PAGAR_RECEBER, T.STATUS, T.TITULO, T.DUPLICATA, T.CLIENTE, C.NOME, T.GRUPO, T.TRANSACAO, "
    "T.EMPRESA, T.REVENDA, T.OPERACAO, T.TIPO_COBRANCA, T.CAIXA, T.BANCO, T.DEPARTAMENTO, T.USUARIO, T.ORIGEM, "
    "T.DTA_VENCIMENTO, T.HISTORICO, '0' as NRO_CHEQUE, T.NUMERO_CHEQUE, T.ORIGEM_FORMULA_CUSTEIO, "
    "T.EXCLUI_TITULO_NA_DEVOLUCAO, case when CP.CONDICAO is null then 'S' else CP.DEVOLUCAO_AUTOMATICA end as "
    "DEVOLUCAO_AUTOMATICA, T.PROPOSTA, coalesce(C.COMO_ABATER_TITULOS_DEVOLUCAO, 'C') as "
    "COMO_ABATER_TITULOS_DEVOLUCAO, T.CONTATO_SERVIU_BASE_PCC";

const char* const kNomesTitulosLancadosEstorno =
    "TIPO, VAL_TITULO, PAGAR_RECEBER, STATUS, TITULO, DUPLICATA, CLIENTE, NOME, GRUPO, TRANSACAO, EMPRESA, REVENDA, "
    "OPERACAO, TIPO_COBRANCA, CAIXA, BANCO, DEPARTAMENTO, USUARIO, ORIGEM, DTA_VENCIMENTO, HISTORICO, NRO_CHEQUE, "
    "NUMERO_CHEQUE, ORIGEM_FORMULA_CUSTEIO, EXCLUI_TITULO_NA_DEVOLUCAO, DEVOLUCAO_AUTOMATICA, PROPOSTA, "
    "COMO_ABATER_TITULOS_DEVOLUCAO, CONTATO_SERVIU_BASE_PCC";

// A settled advance that is not an on-account one stands for the receivable of its proposal.
const char* const kAdiantamentoSubstituidoEstorno =
    "T.TIPO = 'AD' and T.STATUS = 'PT' and coalesce(T.TIPO_COBRANCA, '') <> 'P'";
const char* const kReceberDaPropostaEstorno =
    "R.EMPRESA = T.EMPRESA and R.REVENDA = T.REVENDA and R.PROPOSTA = T.PROPOSTA and R.TITULO = T.TITULO and "
    "R.DUPLICATA = T.DUPLICATA and R.CLIENTE = T.CLIENTE and R.TIPO = 'CR'";

struct ChaveTituloEstorno {
  QString Tipo;
  int Titulo;
  QString Duplicata;
  int Cliente;
};

// The history that opens every cash title a reversal writes.
const char* const kHistoricoCaixaEstorno = "Ref. Cancelamento Nota(s) Fiscal(is): ";
// The history of the credit a reversal writes for the origin titles it restores.
const char* const kHistoricoCreditoEstorno = "Crédito Ref. Cancelamento Nota Fiscal: ";

QString ChaveTexto(const QString& tipo, int titulo, const QString& duplicata, int cliente) {
  return QStringLiteral("%1;%2;%3;%4").arg(tipo).arg(titulo).arg(duplicata).arg(cliente);
}

// A cash title a reversal wrote before: it stands for one cash title of the note reversed then.
struct CaixaEstornado {
  QString Caixa;
  double Valor;
  QString Direcao;
  bool Usado = false;
};

}  // namespace

bool TdmIntegracaoFinanceiraServer::CarregaTitulosLancados(int Empresa, int Revenda, int Operacao, int Titulo,
                                                           const QString& Duplicata, const QString& Tipo,
                                                           const QString& Modo) {
  QString filtro = QStringLiteral("T.EMPRESA = :EMPRESA and T.REVENDA = :REVENDA and T.OPERACAO = :OPERACAO");
  QVariantList valores{Empresa, Revenda, Operacao};
  if (Titulo != -1) {
    filtro += QStringLiteral(" and T.TITULO = :TITULO and T.DUPLICATA = :DUPLICATA and T.TIPO = :TIPO");
    valores << Titulo << Duplicata << Tipo;
  }
  const QString de = QStringLiteral(
      " from FIN_TITULO T join FAT_CLIENTE C on C.CLIENTE = T.CLIENTE left join FAT_CONDICAO_PAGAMENTO CP on "
      "CP.EMPRESA = T.EMPRESA and CP.CONDICAO = T.CONDICAO ");
  const QString colunas = QLatin1String(kColunasTitulosLancadosEstorno);
  QString substituto = colunas;
  substituto.replace(QStringLiteral("T."), QStringLiteral("R."));
  // The list keeps the advance's place: it is ordered by the advance's own type and number.
  const QString sql =
      QStringLiteral("select %1 from (select %2, T.TIPO as ORD_TIPO, T.TITULO as ORD_TITULO, T.DUPLICATA as "
                     "ORD_DUPLICATA%3 where %4 and not (%5 and exists (select 1 from FIN_TITULO R where %6)) union all "
                     "select %7, T.TIPO, T.TITULO, T.DUPLICATA from FIN_TITULO T join FIN_TITULO R on %6 join "
                     "FAT_CLIENTE C on C.CLIENTE = R.CLIENTE left join FAT_CONDICAO_PAGAMENTO CP on CP.EMPRESA = "
                     "R.EMPRESA and CP.CONDICAO = R.CONDICAO where %4 and %5) X order by ORD_TIPO, ORD_TITULO, "
                     "ORD_DUPLICATA")
          .arg(QLatin1String(kNomesTitulosLancadosEstorno), colunas, de, filtro,
               QLatin1String(kAdiantamentoSubstituidoEstorno), QLatin1String(kReceberDaPropostaEstorno), substituto);
  if (CarregaCds(*cdsTitulosLancados, sql, valores)) return true;
  // A return whose operation has no titles: the payments of its automatic-return condition.
  TClientDataSet& cond = *cdsCondicoesNota;
  if (Modo == u"D" && cond.Active() && cond.FindField(QStringLiteral("DEVOLUCAO_AUTOMATICA")) && !cond.Eof() &&
      Txt(cond, "DEVOLUCAO_AUTOMATICA") == u"S") {
    QString filtroPagamento = QStringLiteral("P.EMPRESA = :EMPRESA and P.REVENDA = :REVENDA and P.OPERACAO = :OPERACAO");
    if (Titulo != -1)
      filtroPagamento += QStringLiteral(" and P.TITULO = :TITULO and P.DUPLICATA = :DUPLICATA and P.TIPO = :TIPO");
    return CarregaCds(
        *cdsTitulosLancados,
        QStringLiteral("select P.TIPO, P.VAL_PAGAMENTO as VAL_TITULO, 'P' as PAGAR_RECEBER, 'EM' as STATUS, P.TITULO, "
                       "P.DUPLICATA, P.CLIENTE, C.NOME, cast(null as integer) as GRUPO, cast(null as integer) as "
                       "TRANSACAO, P.EMPRESA, P.REVENDA, P.OPERACAO, P.TIPO_COBRANCA, cast(null as integer) as CAIXA, "
                       "cast(null as integer) as BANCO, P.DEPARTAMENTO, P.USUARIO, cast(null as integer) as ORIGEM, "
                       "P.DTA_PAGAMENTO as DTA_VENCIMENTO, ' ' as HISTORICO, '0' as NRO_CHEQUE, '0' as NUMERO_CHEQUE, "
                       "'' as ORIGEM_FORMULA_CUSTEIO, 'N' as EXCLUI_TITULO_NA_DEVOLUCAO, 'S' as DEVOLUCAO_AUTOMATICA, "
                       "'0' as PROPOSTA, coalesce(C.COMO_ABATER_TITULOS_DEVOLUCAO, 'C') as "
                       "COMO_ABATER_TITULOS_DEVOLUCAO, P.CONTATO_SERVIU_BASE_PCC from FIN_TITULO_PAGAMENTO P join "
                       "FAT_CLIENTE C on C.CLIENTE = P.CLIENTE where ") +
            filtroPagamento + QStringLiteral(" order by P.TIPO, P.TITULO, P.DUPLICATA"),
        valores);
  }
  return false;
}

bool TdmIntegracaoFinanceiraServer::DevolucaoAutomaticaAtiva(int Empresa, int Revenda) {
  TSQLDataSet& p = Abre(*sdsParametro,
                        QStringLiteral("select DEVOLUCAO_AUTOMATICA from FIN_PARAMETRO where EMPRESA = :EMPRESA and "
                                       "REVENDA = :REVENDA"),
                        {Empresa, Revenda});
  const bool ativa = p.Eof() || Nulo(p, "DEVOLUCAO_AUTOMATICA") || Txt(p, "DEVOLUCAO_AUTOMATICA") == u"S";
  p.Close();
  return ativa;
}

void TdmIntegracaoFinanceiraServer::EstornaFinanceiroNota(int Empresa, int Revenda, int FatOperacao,
                                                          const QString& BancoDados, QChar /*TipoIntegracao*/,
                                                          TDateTime Data, TDBXCallback* cbPfMensagem, int pUsuario) {
  Erro = false;
  if (Data > 0) DataAtual = Data;
  TClientDataSet& nota = *cdsInformacaoNota;
  TClientDataSet& cond = *cdsCondicoesNota;
  TClientDataSet& t = *cdsTitulosLancados;
  // 1. PCC kept on a cash basis.
  bPvPCCRegimeCaixa = Escalar(QStringLiteral("select PCC_REGIME_CAIXA from GER_REVENDA where EMPRESA = :EMPRESA and "
                                             "REVENDA = :REVENDA"),
                              {Empresa, Revenda})
                          .toString()
                          .trimmed() == u"S";
  // The note as it was read: the automatic return and the source note reload the note record.
  nota.First();
  const int operacao = Int(nota, "OPERACAO"), contato = Int(nota, "CONTATO");
  const QString subtipo = Txt(nota, "SUBTIPO_TRANSACAO");
  const bool temOriginal = !Nulo(nota, "FATOPERACAO_ORIGINAL");
  const int fatOriginal = Int(nota, "FATOPERACAO_ORIGINAL");
  const double totalNota = Num(nota, "TOT_NOTA_FISCAL");
  const int numeroNota = Int(nota, "NUMERO_NOTA_FISCAL");
  // 2, 3. Branch choice.
  const bool automatica = subtipo == u"D" && DevolucaoAutomaticaAtiva(Empresa, Revenda);
  if (automatica) Integrou = false;

  // Positions the conditions on the first row that answers; without one, where they were.
  const auto posiciona = [&cond](const std::function<bool()>& aceita) {
    const int antes = cond.RecNo();
    for (cond.First(); !cond.Eof(); cond.Next())
      if (aceita()) return true;
    cond.First();
    for (int i = 1; i < antes && !cond.Eof(); ++i) cond.Next();
    return false;
  };
  const auto letra = [&cond] {
    const QString l = Txt(cond, "TIPO_PAGTO");
    return l.isEmpty() ? QChar() : l.at(0).toUpper();
  };

  // 4. The title walk, over the titles the note had when it started. Every title of the note
  // ends closed; the origin titles saved for it are restored once, after the walk.
  // What the note's own integration paid without money (trade-ins, aggregated discounts, a
  // purchase paying the customer's receivable) is undone first: only payments by others stop
  // the walk.
  EstornaBaixasNota(Empresa, Revenda, operacao);
  // A reversal done before is recognised title by title, so a second one changes nothing: the
  // cash titles and the credit it wrote (the note's operation, their history) and the titles it
  // cancelled ("CA").
  int reconhecidos = 0, estornados = 0;
  double origemRestaurar = 0;
  std::vector<ChaveTituloEstorno> chaves;
  if (CarregaTitulosLancados(Empresa, Revenda, operacao, -1, QString(), QString(), QString())) {
    std::vector<CaixaEstornado> caixasEstornados;
    for (t.First(); !t.Eof(); t.Next()) {
      chaves.push_back({Txt(t, "TIPO"), Int(t, "TITULO"), Txt(t, "DUPLICATA"), Int(t, "CLIENTE")});
      if (Txt(t, "TIPO") == u"CX" && Txt(t, "HISTORICO").startsWith(QLatin1String(kHistoricoCaixaEstorno)))
        caixasEstornados.push_back({Txt(t, "CAIXA"), Num(t, "VAL_TITULO"), Txt(t, "PAGAR_RECEBER")});
    }
    for (const ChaveTituloEstorno& c : chaves) {
      if (Erro) break;
      if (!t.Locate(QStringLiteral("TIPO;TITULO;DUPLICATA;CLIENTE"), QVariantList{c.Tipo, c.Titulo, c.Duplicata, c.Cliente}))
        continue;
      // Cancelled before, or the credit of a reversal done before: nothing more to do with it.
      if (Txt(t, "STATUS") == u"CA" || Txt(t, "HISTORICO").startsWith(QString::fromUtf8(kHistoricoCreditoEstorno))) {
        ++reconhecidos;
        continue;
      }
      if (c.Tipo == u"CX") {
        // A reversal's own cash title, or a cash title of the note one of them reversed.
        bool feito = Txt(t, "HISTORICO").startsWith(QLatin1String(kHistoricoCaixaEstorno));
        for (CaixaEstornado& e : caixasEstornados) {
          if (feito) break;
          if (!e.Usado && e.Caixa == Txt(t, "CAIXA") && std::abs(e.Valor - Num(t, "VAL_TITULO")) < 0.001 &&
              e.Direcao != Txt(t, "PAGAR_RECEBER"))
            e.Usado = feito = true;
        }
        if (feito) {
          if (automatica) Integrou = true;
          ++reconhecidos;
          continue;
        }
      }
      ++estornados;
      const QString tipo = c.Tipo;
      const double valorTitulo = Num(t, "VAL_TITULO");
      const TDateTime vencimento = Dta(t, "DTA_VENCIMENTO");
      const QString rotulo = QStringLiteral("%1 %2-%3").arg(tipo).arg(c.Titulo).arg(c.Duplicata);
      // 4.1 The condition that produced the title.
      if (tipo == u"CH") {
        if (!posiciona([&] { return Int(cond, "NUMERO_CHEQUE") == c.Titulo && !Nulo(cond, "NUMERO_CHEQUE"); }))
          posiciona([&] { return letra() == u'H'; });
      } else if (tipo == u"CT") {
        if (Txt(t, "HISTORICO").contains(QStringLiteral("Nova Operacao")))
          posiciona([&] { return letra() == u'R'; });
        else if (!posiciona([&] { return letra() == u'T'; }))
          posiciona([&] { return letra() == u'Q'; });
      }
      // 4.2 Cash: reversed by a cash title of the other direction, on the cash box of a cash
      // condition (letter C or D) of that box.
      if (tipo == u"CX") {
        const QString caixa = Txt(t, "CAIXA");
        if (!posiciona([&] { return (letra() == u'C' || letra() == u'D') && Txt(cond, "CAIXA") == caixa; })) {
          Falha(QStringLiteral("Título de caixa %1 da nota %2: nenhuma condição de caixa do caixa [%3] para o "
                               "estorno.")
                    .arg(rotulo)
                    .arg(numeroNota)
                    .arg(caixa));
          break;
        }
        if (automatica) Integrou = true;
        LancaCaixaNota(Empresa, Revenda, FatOperacao, BancoDados, u'C', u'N', cbPfMensagem, -1, false, QString());
        // The goods paid in cash are no longer to be released at the gatehouse.
        if (!Erro) ExcluiPortariaPendente(Empresa, Revenda);
        continue;
      }
      // 4.3 A title with payments stops the reversal.
      if (TituloPossuiPagamentos(Empresa, Revenda)) {
        Falha(QStringLiteral("O título %1 da nota %2 possui pagamentos: o financeiro da nota não foi estornado.")
                  .arg(rotulo)
                  .arg(numeroNota));
        break;
      }
      // 4.4 A proposal cheque or card the note took over keeps living under an operation of its own.
      if ((tipo == u"CH" && letra() == u'H') || (tipo == u"CT" && letra() == u'R')) {
        LancaChequeContabil(Empresa, Revenda, BancoDados, pUsuario, DataAtual, cbPfMensagem);
        continue;
      }
      // 4.5 Cheques and payables are deleted.
      if (tipo == u"CH" || tipo == u"CP") {
        ExcluiTituloLancado(Empresa, Revenda, BancoDados);
        continue;
      }
      // 4.6 Other titles are cancelled. A title worth more than the origin titles saved for the
      // note calls for their value to be restored (once, after the walk, when every title of
      // the note is closed).
      if (!(origemRestaurar > 0)) {
        const double origem = SomaTitulosOrigem(Empresa, Revenda, FatOperacao, Int(t, "OPERACAO"));
        if (origem > 0 && valorTitulo > origem) origemRestaurar = origem;
      }
      CancelaTitulo(Empresa, Revenda, BancoDados, pUsuario, operacao);
      if (!Erro) ExcluiPortariaPendente(Empresa, Revenda);
      // 4.7 A receivable leaves the proposal payment it settled; not after a failure.
      if (!Erro && tipo == u"CR")
        VinculaPagamentoProposta(Empresa, Revenda, contato, operacao, c.Titulo, c.Cliente, Txt(cond, "CONDICAO"),
                                 c.Duplicata, QStringLiteral("CR"), BancoDados, valorTitulo, vencimento, u'C',
                                 cbPfMensagem);
    }
  }
  // The origin value restored: the automatic return meets no open title of the note, so it goes
  // to the note's vehicle proposal or becomes the customer's credit, which carries the
  // reversal's history; the origin titles are then spent.
  if (!Erro && origemRestaurar > 0) {
    QStringList anteriores;
    for (const ChaveTituloEstorno& c : chaves) anteriores << ChaveTexto(c.Tipo, c.Titulo, c.Duplicata, c.Cliente);
    RestauraOrigemNota(Empresa, Revenda, FatOperacao, BancoDados, origemRestaurar, anteriores, cbPfMensagem);
  }
  // Everything the walk met had been reversed before: the caller learns it, nothing is written.
  if (!Erro && estornados == 0 && reconhecidos > 0)
    MensagemInformacao(QStringLiteral("O financeiro da nota %1 já foi estornado.").arg(numeroNota));
  // 5. A return note gives back the returns it wrote, in both branches (the flag the automatic
  // return's walk asks for is not on a receivable); then the advance uses of a plain reversal.
  nota.First();
  if (!Erro && subtipo == u"D") EstornaDevolucoesOperacao(Empresa, Revenda, BancoDados, operacao);
  if (!automatica) {
    if (!Erro) EstornaUsoAdiantamentos(Empresa, Revenda, BancoDados, operacao);
    return;
  }
  // 6. Automatic return without cash: the on-account payments against the source note. The
  // note's own returns are gone (step 5) and are what its returns' limit allowed: the walk
  // undoes no return row again, nor another return note's.
  if (Integrou || Erro || !temOriginal) return;
  double limite = totalNota;
  const double excluidos = SomaTitulosExcluiDevolucao(Empresa, Revenda, fatOriginal);
  if (excluidos > limite) limite = excluidos;
  double pago = 0;
  if (!CarregaInformacaoNota(Empresa, Revenda, fatOriginal, QString())) return;
  if (!CarregaTitulosLancados(Empresa, Revenda, Int(nota, "OPERACAO"), -1, QString(), QString(), QString())) return;
  for (t.First(); !t.Eof() && !Erro; t.Next()) {
    if (Txt(t, "TIPO") == u"CX" || Txt(t, "EXCLUI_TITULO_NA_DEVOLUCAO") != u"S") continue;
    if (limite > pago) EstornaPagamentosPorConta(Empresa, Revenda, BancoDados, limite, pago);
  }
}

void TdmIntegracaoFinanceiraServer::RestauraOrigemNota(int Empresa, int Revenda, int FatOperacao,
                                                       const QString& BancoDados, double Valor,
                                                       const QStringList& Anteriores, TDBXCallback* cbPfMensagem) {
  TClientDataSet& nota = *cdsInformacaoNota;
  nota.First();
  const int operacao = Int(nota, "OPERACAO"), numeroNota = Int(nota, "NUMERO_NOTA_FISCAL");
  ValorDevolucao = Valor;
  DataDevolucao = Dta(nota, "DTA_ENTRADA_SAIDA");
  NotaDevolucao = numeroNota;
  GeraDevolucaoAutomaticaCancelamento(Empresa, Revenda, FatOperacao, BancoDados, u'C', cbPfMensagem);
  if (Erro) return;
  // The credit: a title of the note's operation the walk did not have; it releases nothing.
  if (CarregaTitulosLancados(Empresa, Revenda, operacao, -1, QString(), QString(), QString())) {
    TClientDataSet& t = *cdsTitulosLancados;
    for (t.First(); !t.Eof() && !Erro; t.Next()) {
      if (Anteriores.contains(ChaveTexto(Txt(t, "TIPO"), Int(t, "TITULO"), Txt(t, "DUPLICATA"), Int(t, "CLIENTE"))))
        continue;
      // No goods wait for the credit at the gatehouse.
      ExcluiPortariaPendente(Empresa, Revenda);
      Grava(
          QStringLiteral("update FIN_TITULO set HISTORICO = :HISTORICO where EMPRESA = :EMPRESA and REVENDA = "
                         ":REVENDA and TITULO = :TITULO and DUPLICATA = :DUPLICATA and CLIENTE = :CLIENTE and TIPO = "
                         ":TIPO"),
          {QString::fromUtf8(kHistoricoCreditoEstorno) + QString::number(numeroNota), Empresa, Revenda,
           Int(t, "TITULO"), Txt(t, "DUPLICATA"), Int(t, "CLIENTE"), Txt(t, "TIPO")},
          QStringLiteral("o histórico do crédito %1 %2-%3").arg(Txt(t, "TIPO"), Txt(t, "TITULO"), Txt(t, "DUPLICATA")));
    }
  }
  if (!Erro)
    Grava(
        QStringLiteral("delete from FIN_TITULO_ORIGEM where EMPRESA = :EMPRESA and REVENDA = :REVENDA and FATOPERACAO "
                       "= :FATOPERACAO and OPERACAO = :OPERACAO"),
        {Empresa, Revenda, FatOperacao, operacao}, QStringLiteral("os títulos de origem da nota"));
  nota.First();
}

void TdmIntegracaoFinanceiraServer::EstornaBaixasNota(int Empresa, int Revenda, int Operacao) {
  const TClientDataSet& nota = *cdsInformacaoNota;
  const TDateTime dataNota = Dta(nota, "DTA_ENTRADA_SAIDA");
  const QString doTitulo = QStringLiteral(
      " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and TITULO = :TITULO and DUPLICATA = :DUPLICATA and CLIENTE = "
      ":CLIENTE and TIPO = :TIPO");
  // One settlement payment: deleted with its posting; its title reopened by what is left paid.
  const auto desfaz = [&](const QVariantList& chave, int nroPagamento, const QVariant& operacaoPagamento) {
    const QString rotulo =
        QStringLiteral("%1 %2-%3").arg(chave[5].toString(), chave[2].toString(), chave[3].toString());
    QVariantList v = chave;
    v << nroPagamento;
    if (!Grava(QStringLiteral("delete from FIN_TITULO_PAGAMENTO") + doTitulo +
                   QStringLiteral(" and NRO_PAGAMENTO = :NRO_PAGAMENTO"),
               v, QStringLiteral("o pagamento %1 do título %2").arg(nroPagamento).arg(rotulo)))
      return;
    if (operacaoPagamento.isValid() && !operacaoPagamento.isNull() && operacaoPagamento.toInt() != Operacao)
      EstornaContabilTitulo(chave[0].toInt(), chave[1].toInt(), operacaoPagamento.toInt(), chave[2].toInt(),
                            chave[3].toString(), chave[4].toInt(), chave[5].toString(), QStringLiteral("P"));
    const double resto =
        Escalar(QStringLiteral("select sum(VAL_PAGAMENTO) from FIN_TITULO_PAGAMENTO") + doTitulo, chave).toDouble();
    QVariantList s{resto > 0.004 ? QStringLiteral("PP") : QStringLiteral("EM"), DataSQL(DataAtual)};
    s += chave;
    Grava(QStringLiteral("update FIN_TITULO set STATUS = :STATUS, DTA_ULTIMA_ALTERACAO = :DTA") + doTitulo, s,
          QStringLiteral("a reabertura do título ") + rotulo);
  };
  // The payments, as the settlements found them: the proposal payments of the final negotiation
  // of the note's contact whose receivable is one of the note's.
  const QString proposta = QStringLiteral(
      " from FAT_MOVIMENTO_CAPA MC join VEI_PROPOSTA PR on PR.EMPRESA = MC.EMPRESA and PR.REVENDA = MC.REVENDA and "
      "PR.CONTATO = MC.CONTATO join VEI_PAGAMENTO VP on VP.EMPRESA = PR.EMPRESA and VP.REVENDA = PR.REVENDA and "
      "VP.PROPOSTA = PR.PROPOSTA and VP.NEGOCIACAO = PR.NEGOCIACAO_FINAL join FIN_TITULO R on R.EMPRESA = VP.EMPRESA "
      "and R.REVENDA = coalesce(VP.REVENDA_TITULO, VP.REVENDA) and R.TITULO = VP.TITULO and R.DUPLICATA = "
      "VP.DUPLICATA and R.CLIENTE = VP.CLIENTE and R.TIPO = VP.TIPO and R.TIPO = 'CR' and R.OPERACAO = MC.OPERACAO "
      "join FIN_TITULO_PAGAMENTO G on G.EMPRESA = R.EMPRESA and G.REVENDA = R.REVENDA and G.TITULO = R.TITULO and "
      "G.DUPLICATA = R.DUPLICATA and G.CLIENTE = R.CLIENTE and G.TIPO = R.TIPO and G.TIPO_COBRANCA = 'P' and "
      "G.VAL_PAGAMENTO = VP.VAL_PAGAMENTO and G.DTA_PAGAMENTO = MC.DTA_ENTRADA_SAIDA and G.OPERACAO <> MC.OPERACAO ");
  const QString daNota =
      QStringLiteral(" where MC.EMPRESA = :EMPRESA and MC.REVENDA = :REVENDA and MC.OPERACAO = :OPERACAO");
  // 1. Trade-ins: the receivable's payment and the used vehicle payable's, which name each other.
  CarregaCds(
      *cdsPagamentos,
      QStringLiteral("select R.EMPRESA, R.REVENDA, R.TITULO, R.DUPLICATA, R.CLIENTE, G.NRO_PAGAMENTO, G.OPERACAO, "
                     "G.EMPRESA_PGTO, G.REVENDA_PGTO, G.TITULO_PGTO, G.DUPLICATA_PGTO, G.CLIENTE_PGTO, "
                     "G.NRO_PAGAMENTO_PGTO") +
          proposta +
          QStringLiteral("and G.TIPO_PGTO = 'CP' and G.EMPRESA_PGTO = VP.USADO_CP_EMPRESA and G.REVENDA_PGTO = "
                         "VP.USADO_CP_REVENDA and G.TITULO_PGTO = VP.USADO_CP_TITULO and G.DUPLICATA_PGTO = "
                         "VP.USADO_CP_DUPLICATA and G.CLIENTE_PGTO = VP.USADO_CP_CLIENTE") +
          daNota + QStringLiteral(" and VP.AVALIACAO is not null order by VP.NUMERO_PAGAMENTO"),
      {Empresa, Revenda, Operacao});
  struct Baixa {
    QVariantList Chave;
    int Numero;
    QVariant Operacao;
  };
  std::vector<Baixa> baixas;
  for (TClientDataSet& r = *cdsPagamentos; !r.Eof(); r.Next()) {
    baixas.push_back({{Int(r, "EMPRESA"), Int(r, "REVENDA"), Int(r, "TITULO"), Txt(r, "DUPLICATA"), Int(r, "CLIENTE"),
                       QStringLiteral("CR")},
                      Int(r, "NRO_PAGAMENTO"),
                      ValorOuNulo(r, "OPERACAO")});
    baixas.push_back({{Int(r, "EMPRESA_PGTO"), Int(r, "REVENDA_PGTO"), Int(r, "TITULO_PGTO"), Txt(r, "DUPLICATA_PGTO"),
                       Int(r, "CLIENTE_PGTO"), QStringLiteral("CP")},
                      Int(r, "NRO_PAGAMENTO_PGTO"),
                      ValorOuNulo(r, "OPERACAO")});
  }
  // 2. Aggregated discounts: the receivable's payment of an operation of its own.
  CarregaCds(
      *cdsPagamentos,
      QStringLiteral("select R.EMPRESA, R.REVENDA, R.TITULO, R.DUPLICATA, R.CLIENTE, G.NRO_PAGAMENTO, G.OPERACAO") +
          proposta + QStringLiteral("and G.TITULO_PGTO is null") + daNota +
          QStringLiteral(" and VP.DESCONTO_AGREGADO = 'S' order by VP.NUMERO_PAGAMENTO"),
      {Empresa, Revenda, Operacao});
  for (TClientDataSet& r = *cdsPagamentos; !r.Eof(); r.Next())
    baixas.push_back({{Int(r, "EMPRESA"), Int(r, "REVENDA"), Int(r, "TITULO"), Txt(r, "DUPLICATA"), Int(r, "CLIENTE"),
                       QStringLiteral("CR")},
                      Int(r, "NRO_PAGAMENTO"),
                      ValorOuNulo(r, "OPERACAO")});
  // 3. A purchase's letter V: the payment of the customer's receivable under the note's operation.
  if (Txt(nota, "TIPO") == u"E") {
    CarregaCds(*cdsPagamentos,
               QStringLiteral("select G.EMPRESA, G.REVENDA, G.TITULO, G.DUPLICATA, G.CLIENTE, G.NRO_PAGAMENTO from "
                              "FIN_TITULO_PAGAMENTO G join FIN_TITULO R on R.EMPRESA = G.EMPRESA and R.REVENDA = "
                              "G.REVENDA and R.TITULO = G.TITULO and R.DUPLICATA = G.DUPLICATA and R.CLIENTE = "
                              "G.CLIENTE and R.TIPO = G.TIPO where G.EMPRESA = :EMPRESA and G.REVENDA = :REVENDA and "
                              "G.OPERACAO = :OPERACAO and G.TIPO = 'CR' and G.TIPO_COBRANCA = 'P' and "
                              "G.DTA_PAGAMENTO = :DTA_PAGAMENTO and coalesce(R.OPERACAO, -1) <> :OPERACAO_NOTA "
                              "order by G.TITULO, G.DUPLICATA, G.NRO_PAGAMENTO"),
               {Empresa, Revenda, Operacao, DataSQL(dataNota), Operacao});
    for (TClientDataSet& r = *cdsPagamentos; !r.Eof(); r.Next())
      baixas.push_back({{Int(r, "EMPRESA"), Int(r, "REVENDA"), Int(r, "TITULO"), Txt(r, "DUPLICATA"), Int(r, "CLIENTE"),
                         QStringLiteral("CR")},
                        Int(r, "NRO_PAGAMENTO"),
                        QVariant()});
  }
  cdsPagamentos->Close();
  for (const Baixa& b : baixas) {
    if (Erro) break;
    desfaz(b.Chave, b.Numero, b.Operacao);
  }
}

void TdmIntegracaoFinanceiraServer::EstornaContabilTitulo(int Empresa, int Revenda, int Operacao, int Titulo,
                                                          const QString& Duplicata, int Cliente, const QString& Tipo,
                                                          const QString& Eventos) {
  if (!dmIntegracaoContabilServer) {
    FaltaContabilParaEstornar(Empresa, Revenda, Operacao, Titulo, Duplicata, Tipo, Eventos);
    return;
  }
  if (dmIntegracaoContabilServer->EstornaLancamentosTitulo(Conexao(), Empresa, Revenda, Operacao, Titulo, Duplicata,
                                                           Tipo, Cliente, Eventos, Aplicacao ? Aplicacao->Usuario() : 0,
                                                           DateToStr(DataAtual), nullptr) < 0)
    Falha(QStringLiteral("O estorno contábil do título %1 %2-%3 falhou: %4")
              .arg(Tipo)
              .arg(Titulo)
              .arg(Duplicata, dmIntegracaoContabilServer->UltimoErro()));
}

bool TdmIntegracaoFinanceiraServer::FaltaContabilParaEstornar(int Empresa, int Revenda, int Operacao, int Titulo,
                                                              const QString& Duplicata, const QString& Tipo,
                                                              const QString& Eventos) {
  if (dmIntegracaoContabilServer ||
      TdmIntegracaoContabilServer::LancamentosTituloAbertos(Conexao(), Empresa, Revenda, Operacao, Titulo, Duplicata,
                                                            Tipo, Eventos) == 0)
    return false;
  Falha(QStringLiteral("O título %1 %2-%3 tem lançamentos contábeis em aberto e a integração contábil não está "
                       "disponível para estorná-los.")
            .arg(Tipo)
            .arg(Titulo)
            .arg(Duplicata));
  return true;
}

void TdmIntegracaoFinanceiraServer::ExcluiPortariaPendente(int Empresa, int Revenda) {
  const TClientDataSet& t = *cdsTitulosLancados;
  Grava(QStringLiteral("delete from GER_PORTARIA where EMPRESA = :EMPRESA and REVENDA = :REVENDA and TITULO = :TITULO "
                       "and DUPLICATA = :DUPLICATA and CLIENTE = :CLIENTE and TIPO = :TIPO and SITUACAO = 'N'"),
        {Empresa, Revenda, Int(t, "TITULO"), Txt(t, "DUPLICATA"), Int(t, "CLIENTE"), Txt(t, "TIPO")},
        QStringLiteral("a liberação de portaria pendente do título %1 %2-%3")
            .arg(Txt(t, "TIPO"), Txt(t, "TITULO"), Txt(t, "DUPLICATA")));
}

bool TdmIntegracaoFinanceiraServer::TituloPossuiPagamentos(int Empresa, int Revenda) {
  const TClientDataSet& t = *cdsTitulosLancados;
  // What is paid on the title, and what of it is no return note's reversal of payments (LCTO_ESTORNO
  // 1): such a reversal is the program's own undo of what the note settled (its aggregated
  // discount), not a payment by anyone. A title whose payments are offset by reversals, or whose
  // only rows left are reversals (the note's own settlement having been undone just before), has
  // no payments; the reversal stays with its return note, whose cancellation takes it back.
  TSQLDataSet& q = Abre(*sdsAux,
                        QStringLiteral("select coalesce(sum(VAL_PAGAMENTO), 0) as PAGO, coalesce(sum(case when "
                                       "coalesce(LCTO_ESTORNO, 0) = 1 then 0 else VAL_PAGAMENTO end), 0) as "
                                       "PAGO_SEM_ESTORNOS from FIN_TITULO_PAGAMENTO where EMPRESA = :EMPRESA and "
                                       "REVENDA = :REVENDA and TITULO = :TITULO and DUPLICATA = :DUPLICATA and CLIENTE "
                                       "= :CLIENTE and TIPO = :TIPO"),
                        {Empresa, Revenda, Int(t, "TITULO"), Txt(t, "DUPLICATA"), Int(t, "CLIENTE"), Txt(t, "TIPO")});
  const double pago = q.Eof() ? 0 : Num(q, "PAGO");
  const double semEstornos = q.Eof() ? 0 : Num(q, "PAGO_SEM_ESTORNOS");
  q.Close();
  return std::abs(pago) > 0.001 && std::abs(semEstornos) > 0.001;
}

void TdmIntegracaoFinanceiraServer::CancelaTitulo(int Empresa, int Revenda, const QString& /*BancoDados*/,
                                                  int Usuario, int /*Operacao*/) {
  const TClientDataSet& t = *cdsTitulosLancados;
  const QString rotulo = QStringLiteral("o cancelamento do título %1 %2-%3")
                             .arg(Txt(t, "TIPO"), Txt(t, "TITULO"), Txt(t, "DUPLICATA"));
  QString sql = QStringLiteral("update FIN_TITULO set STATUS = 'CA', DTA_CANCELAMENTO = :DTA_CANCELAMENTO, "
                               "DTA_ULTIMA_ALTERACAO = :DTA_ULTIMA_ALTERACAO, CONTATO_SERVIU_BASE_PCC = null");
  QVariantList valores{DataSQL(DataAtual), DataSQL(DataAtual)};
  if (Usuario != -1) {
    sql += QStringLiteral(", USUARIO_OPERACAO = :USUARIO_OPERACAO");
    valores << Usuario;
  }
  valores << Empresa << Revenda << Int(t, "TITULO") << Txt(t, "DUPLICATA") << Int(t, "CLIENTE") << Txt(t, "TIPO");
  Grava(sql + QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and TITULO = :TITULO and DUPLICATA = "
                             ":DUPLICATA and CLIENTE = :CLIENTE and TIPO = :TIPO"),
        valores, rotulo);
  // What was posted through the title goes with it.
  EstornaContabilTitulo(Empresa, Revenda, 0, Int(t, "TITULO"), Txt(t, "DUPLICATA"), Int(t, "CLIENTE"), Txt(t, "TIPO"),
                        QStringLiteral("T"));
  // The cash-regime mark the note left on the titles that served as its PCC base.
  if (bPvPCCRegimeCaixa)
    Grava(QStringLiteral("update FIN_TITULO set CONTATO_SERVIU_BASE_PCC = null where EMPRESA = :EMPRESA and REVENDA = "
                         ":REVENDA and CONTATO_SERVIU_BASE_PCC = :CONTATO"),
          {Empresa, Revenda, Int(*cdsInformacaoNota, "CONTATO")}, QStringLiteral("a base de PCC dos títulos da nota"));
}

void TdmIntegracaoFinanceiraServer::ExcluiTituloLancado(int Empresa, int Revenda, const QString& /*BancoDados*/) {
  const TClientDataSet& t = *cdsTitulosLancados;
  const QVariantList chave{Empresa, Revenda, Int(t, "TITULO"), Txt(t, "DUPLICATA"), Int(t, "CLIENTE"), Txt(t, "TIPO")};
  const QString rotulo = QStringLiteral(" do título %1 %2-%3").arg(Txt(t, "TIPO"), Txt(t, "TITULO"), Txt(t, "DUPLICATA"));
  const QString doTitulo = QStringLiteral(
      " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and TITULO = :TITULO and DUPLICATA = :DUPLICATA and CLIENTE = "
      ":CLIENTE and TIPO = :TIPO");
  // What was posted through the title and its payments (and, cancelled before, its returns) goes
  // with them.
  EstornaContabilTitulo(Empresa, Revenda, 0, Int(t, "TITULO"), Txt(t, "DUPLICATA"), Int(t, "CLIENTE"), Txt(t, "TIPO"),
                        Txt(t, "STATUS") == u"CA" ? QStringLiteral("TPD") : QStringLiteral("TP"));
  // Each statement on its own: a failure is reported and the next one still runs.
  Grava(QStringLiteral("delete from FIN_HISTORICO_TITULO where EMPRESA_HISTORICO = :EMPRESA and REVENDA_HISTORICO = "
                       ":REVENDA and TITULO_HISTORICO = :TITULO and DUPLICATA_HISTORICO = :DUPLICATA and "
                       "CLIENTE_HISTORICO = :CLIENTE and TIPO_HISTORICO = :TIPO"),
        chave, QStringLiteral("o histórico") + rotulo);
  Grava(QStringLiteral("delete from VWB_NOTAS_FA3") + doTitulo, chave, QStringLiteral("a nota FA3") + rotulo);
  Grava(QStringLiteral("delete from GER_PORTARIA") + doTitulo, chave, QStringLiteral("a liberação de portaria") + rotulo);
  Grava(QStringLiteral("update VEI_PAGAMENTO set TITULO = null, DUPLICATA = null, CLIENTE = null, TIPO = null where "
                       "EMPRESA = :EMPRESA and coalesce(REVENDA_TITULO, REVENDA) = :REVENDA and TITULO = :TITULO and "
                       "DUPLICATA = :DUPLICATA and CLIENTE = :CLIENTE and TIPO = :TIPO"),
        chave, QStringLiteral("o pagamento da proposta") + rotulo);
  Grava(QStringLiteral("delete from FIN_RECIBO") + doTitulo, chave, QStringLiteral("os recibos") + rotulo);
  if (Txt(t, "STATUS") == u"CA")
    for (const char* tabela : {"FIN_DEVOLUCAO", "FIN_DEVOLUCAO_CHEQUE", "FIN_TITULO_PAGAMENTO", "FIN_TITULO_APROVACAO"})
      Grava(QStringLiteral("delete from ") + QLatin1String(tabela) + doTitulo, chave,
            QStringLiteral("as linhas de %1").arg(QLatin1String(tabela)) + rotulo);
  Grava(QStringLiteral("update FIN_TITULO_PAGAMENTO set EMPRESA_PGTO = null, REVENDA_PGTO = null, TITULO_PGTO = null, "
                       "DUPLICATA_PGTO = null, TIPO_PGTO = null, CLIENTE_PGTO = null where EMPRESA_PGTO = :EMPRESA and "
                       "REVENDA_PGTO = :REVENDA and TITULO_PGTO = :TITULO and DUPLICATA_PGTO = :DUPLICATA and "
                       "CLIENTE_PGTO = :CLIENTE and TIPO_PGTO = :TIPO"),
        chave, QStringLiteral("os pagamentos feitos com o título") + rotulo);
  Grava(QStringLiteral("delete from FIN_TITULO_PAGAMENTO") + doTitulo, chave, QStringLiteral("os pagamentos") + rotulo);
  Grava(QStringLiteral("delete from FIN_TITULO") + doTitulo, chave, QStringLiteral("a exclusão") + rotulo);
  Grava(QStringLiteral("delete from FIN_TITULO_ORIGEM where EMPRESA = :EMPRESA and REVENDA = :REVENDA and CLIENTE = "
                       ":CLIENTE and TIPO = :TIPO and OPERACAO = :OPERACAO"),
        {Empresa, Revenda, Int(t, "CLIENTE"), Txt(t, "TIPO"), Int(*cdsInformacaoNota, "OPERACAO")},
        QStringLiteral("os títulos de origem") + rotulo);
}

void TdmIntegracaoFinanceiraServer::EstornaDevolucoesOperacao(int Empresa, int Revenda, const QString& /*BancoDados*/,
                                                              int Operacao) {
  // The return rows the note wrote: those under its operation, and those it wrote without it (a
  // card's return has none, a costing-formula title's one of its own) on a title of the note it
  // returned, which its history names ("Nota Fiscal Devolução: " + its number + a line break)
  // with its date.
  const TClientDataSet& nota = *cdsInformacaoNota;
  const QVariant operacaoOrigem =
      Nulo(nota, "FATOPERACAO_ORIGINAL")
          ? QVariant()
          : Escalar(QStringLiteral("select OPERACAO from FAT_MOVIMENTO_CAPA where EMPRESA = :EMPRESA and REVENDA = "
                                   ":REVENDA and FATOPERACAO = :FATOPERACAO"),
                    {Empresa, Revenda, Int(nota, "FATOPERACAO_ORIGINAL")});
  CarregaCds(
      *cdsDevolucoes,
      QStringLiteral("select D.EMPRESA, D.REVENDA, D.TITULO, D.DUPLICATA, D.CLIENTE, D.TIPO, D.SEQUENCIA, "
                     "D.VAL_DEVOLUCAO, D.OPERACAO from FIN_DEVOLUCAO D where D.EMPRESA = :EMPRESA and "
                     "D.REVENDA = :REVENDA and (D.OPERACAO = :OPERACAO or (D.HISTORICO starting with "
                     ":HISTORICO and D.DTA_DEVOLUCAO = :DTA_DEVOLUCAO and exists (select 1 from FIN_TITULO T "
                     "where T.EMPRESA = D.EMPRESA and T.REVENDA = D.REVENDA and T.TITULO = D.TITULO and "
                     "T.DUPLICATA = D.DUPLICATA and T.CLIENTE = D.CLIENTE and T.TIPO = D.TIPO and T.OPERACAO = "
                     ":OPERACAO_ORIGEM))) order by D.TIPO, D.TITULO, D.DUPLICATA, D.SEQUENCIA"),
      {Empresa, Revenda, Operacao, QStringLiteral("Nota Fiscal Devolução: %1\r\n").arg(Int(nota, "NUMERO_NOTA_FISCAL")),
       DataSQL(Dta(nota, "DTA_ENTRADA_SAIDA")), operacaoOrigem.isValid() ? operacaoOrigem.toInt() : -1});
  TClientDataSet& d = *cdsDevolucoes;
  const QString doTitulo = QStringLiteral(
      " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and TITULO = :TITULO and DUPLICATA = :DUPLICATA and CLIENTE = "
      ":CLIENTE and TIPO = :TIPO");
  struct Reaberto {
    QVariantList Chave;
    QString Rotulo;
  };
  std::vector<Reaberto> titulos;
  const auto reabre = [&titulos](const QVariantList& chave, const QString& rotulo) {
    for (const Reaberto& r : titulos)
      if (r.Chave == chave) return;
    titulos.push_back({chave, rotulo});
  };
  for (d.First(); !d.Eof(); d.Next()) {
    const QVariantList chave{Int(d, "EMPRESA"),   Int(d, "REVENDA"), Int(d, "TITULO"),
                             Txt(d, "DUPLICATA"), Int(d, "CLIENTE"), Txt(d, "TIPO")};
    const QString rotulo = QStringLiteral("%1-%2").arg(Txt(d, "TITULO"), Txt(d, "DUPLICATA"));
    QVariantList v = chave;
    v << Int(d, "SEQUENCIA");
    if (!Grava(QStringLiteral("delete from FIN_DEVOLUCAO") + doTitulo + QStringLiteral(" and SEQUENCIA = :SEQUENCIA"),
               v, QStringLiteral("a devolução do título ") + rotulo))
      continue;
    // What was posted of the return (under the operation the row names) goes with it.
    if (!Nulo(d, "OPERACAO"))
      EstornaContabilTitulo(Int(d, "EMPRESA"), Int(d, "REVENDA"), Int(d, "OPERACAO"), Int(d, "TITULO"),
                            Txt(d, "DUPLICATA"), Int(d, "CLIENTE"), Txt(d, "TIPO"), QStringLiteral("D"));
    reabre(chave, rotulo);
  }
  // The reversals of payments the note wrote on the titles it returned whole (an aggregated
  // discount's): each deleted with its posting, the payments it offset stand again. A reversal
  // written before it named its note is known by what it is: it offsets every payment before it,
  // on a title whose returns this cancellation took away and that has no return left.
  std::vector<std::pair<QVariantList, QVariant>> estornos;
  const QString colunasEstorno = QStringLiteral(
      "select P.EMPRESA, P.REVENDA, P.TITULO, P.DUPLICATA, P.CLIENTE, P.TIPO, P.SEQUENCIA, P.OPERACAO from "
      "FIN_TITULO_PAGAMENTO P where P.LCTO_ESTORNO = 1 and ");
  const auto juntaEstornos = [&](const QString& filtro, const QVariantList& valores) {
    CarregaCds(*cdsPagamentos, colunasEstorno + filtro + QStringLiteral(" order by P.SEQUENCIA"), valores);
    for (TClientDataSet& p = *cdsPagamentos; !p.Eof(); p.Next())
      estornos.push_back({{Int(p, "EMPRESA"), Int(p, "REVENDA"), Int(p, "TITULO"), Txt(p, "DUPLICATA"),
                           Int(p, "CLIENTE"), Txt(p, "TIPO"), Int(p, "SEQUENCIA")},
                          ValorOuNulo(p, "OPERACAO")});
    cdsPagamentos->Close();
  };
  juntaEstornos(QStringLiteral("P.EMPRESA = :EMPRESA and P.REVENDA = :REVENDA and P.OPERACAO_DEVOLUCAO = :OPERACAO"),
                {Empresa, Revenda, Operacao});
  const QString chaveP = QStringLiteral(
      "X.EMPRESA = P.EMPRESA and X.REVENDA = P.REVENDA and X.TITULO = P.TITULO and X.DUPLICATA = P.DUPLICATA and "
      "X.CLIENTE = P.CLIENTE and X.TIPO = P.TIPO");
  for (const Reaberto& r : titulos)
    juntaEstornos(QStringLiteral("P.EMPRESA = :EMPRESA and P.REVENDA = :REVENDA and P.TITULO = :TITULO and P.DUPLICATA "
                                 "= :DUPLICATA and P.CLIENTE = :CLIENTE and P.TIPO = :TIPO and P.OPERACAO_DEVOLUCAO is "
                                 "null and P.TIPO_TRANSACAO = 'EN' and P.VAL_PAGAMENTO < 0 and P.VAL_PAGAMENTO = "
                                 "-(select sum(X.VAL_PAGAMENTO) from FIN_TITULO_PAGAMENTO X where %1 and X.SEQUENCIA < "
                                 "P.SEQUENCIA) and not exists (select 1 from FIN_DEVOLUCAO X where %1)")
                      .arg(chaveP),
                  r.Chave);
  for (const auto& [pagamento, operacaoEstorno] : estornos) {
    const QVariantList chave = pagamento.mid(0, 6);
    const QString rotulo = QStringLiteral("%1-%2").arg(chave[2].toString(), chave[3].toString());
    if (!Grava(QStringLiteral("delete from FIN_TITULO_PAGAMENTO") + doTitulo +
                   QStringLiteral(" and SEQUENCIA = :SEQUENCIA"),
               pagamento, QStringLiteral("o estorno dos pagamentos do título ") + rotulo))
      continue;
    if (operacaoEstorno.isValid())
      EstornaContabilTitulo(chave[0].toInt(), chave[1].toInt(), operacaoEstorno.toInt(), chave[2].toInt(),
                            chave[3].toString(), chave[4].toInt(), chave[5].toString(), QStringLiteral("P"));
    reabre(chave, rotulo);
  }
  // Each title by what is left on it: open, or partly settled by its payments and the other
  // returns; settled by its payments alone, paid; one other returns still cover in full keeps its
  // status. A title cancelled since (its note reversed) stays cancelled.
  for (const Reaberto& r : titulos) {
    TSQLDataSet& t = Abre(*sdsAux, QStringLiteral("select VAL_TITULO, STATUS from FIN_TITULO") + doTitulo, r.Chave);
    const bool existe = !t.Eof();
    const double valor = existe ? Num(t, "VAL_TITULO") : 0;
    const bool cancelado = existe && Txt(t, "STATUS") == u"CA";
    t.Close();
    if (!existe || cancelado) continue;
    const double pago =
        Escalar(QStringLiteral("select sum(VAL_PAGAMENTO) from FIN_TITULO_PAGAMENTO") + doTitulo, r.Chave).toDouble();
    const double devolvido =
        Escalar(QStringLiteral("select sum(VAL_DEVOLUCAO) from FIN_DEVOLUCAO") + doTitulo, r.Chave).toDouble();
    const double resto = Arredonda2(pago + devolvido);
    QString status;
    if (valor - resto > 0.004)
      status = resto > 0.004 ? QStringLiteral("PP") : QStringLiteral("EM");
    else if (!(Arredonda2(devolvido) > 0.004))
      status = QStringLiteral("PT");
    else
      continue;
    QVariantList v{DataSQL(DataAtual), status};
    v += r.Chave;
    Grava(QStringLiteral("update FIN_TITULO set DTA_ULTIMA_ALTERACAO = :DTA, STATUS = :STATUS") + doTitulo, v,
          QStringLiteral("a reabertura do título devolvido ") + r.Rotulo);
  }
}

void TdmIntegracaoFinanceiraServer::EstornaUsoAdiantamentos(int Empresa, int Revenda, const QString& /*BancoDados*/,
                                                            int Operacao) {
  TClientDataSet& cond = *cdsCondicoesNota;
  const TDateTime data = Dta(*cdsInformacaoNota, "DTA_ENTRADA_SAIDA");
  for (cond.First(); !cond.Eof(); cond.Next()) {
    const QString l = Txt(cond, "TIPO_PAGTO");
    if (!l.startsWith(u'A') && !l.startsWith(u'B')) continue;
    const double v = Arredonda2(Num(cond, "VAL_OPERACAO_CONDICAO"));
    // 1. The advance the condition used.
    TSQLDataSet& p = Abre(*sdsAuxiliar,
                          QStringLiteral("select first 1 TITULO, DUPLICATA, CLIENTE, REVENDA from FIN_TITULO_PAGAMENTO "
                                         "where EMPRESA = :EMPRESA and REVENDA_PAGAMENTO = :REVENDA_PAGAMENTO and "
                                         "OPERACAO = :OPERACAO and TIPO = 'AD' and VAL_PAGAMENTO = :VAL_PAGAMENTO and "
                                         "DTA_PAGAMENTO = :DTA_PAGAMENTO"),
                          {Empresa, Revenda, Operacao, v, DataSQL(data)});
    if (p.Eof()) {
      p.Close();
      continue;
    }
    const int titulo = Int(p, "TITULO"), cliente = Int(p, "CLIENTE"), revendaAd = Int(p, "REVENDA");
    const QString duplicata = Txt(p, "DUPLICATA");
    p.Close();
    const QString rotulo = QStringLiteral(" do adiantamento %1-%2").arg(titulo).arg(duplicata);
    // 2. Its receipts.
    Grava(QStringLiteral("delete from FIN_RECIBO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and TITULO = :TITULO "
                         "and DUPLICATA = :DUPLICATA and CLIENTE = :CLIENTE and TIPO = 'AD' and NRO_PAGAMENTO in "
                         "(select P.NRO_PAGAMENTO from FIN_TITULO_PAGAMENTO P where P.EMPRESA = :EMPRESA and "
                         "P.REVENDA = :REVENDA_NOTA and P.TITULO = :TITULO and P.DUPLICATA = :DUPLICATA and P.CLIENTE = "
                         ":CLIENTE and P.TIPO = 'AD' and P.VAL_PAGAMENTO = :VAL_PAGAMENTO and P.DTA_PAGAMENTO = "
                         ":DTA_PAGAMENTO)"),
          {Empresa, revendaAd, titulo, duplicata, cliente, Revenda, v, DataSQL(data)},
          QStringLiteral("os recibos") + rotulo);
    // 3. The payment.
    Grava(QStringLiteral("delete from FIN_TITULO_PAGAMENTO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and TITULO = "
                         ":TITULO and DUPLICATA = :DUPLICATA and CLIENTE = :CLIENTE and TIPO = 'AD' and OPERACAO = "
                         ":OPERACAO and VAL_PAGAMENTO = :VAL_PAGAMENTO and DTA_PAGAMENTO = :DTA_PAGAMENTO"),
          {Empresa, revendaAd, titulo, duplicata, cliente, Operacao, v, DataSQL(data)},
          QStringLiteral("o pagamento") + rotulo);
    // The payment's posting goes with it, and the release the use left pending at the gatehouse.
    EstornaContabilTitulo(Empresa, revendaAd, Operacao, titulo, duplicata, cliente, QStringLiteral("AD"),
                          QStringLiteral("P"));
    Grava(QStringLiteral("delete from GER_PORTARIA where EMPRESA = :EMPRESA and REVENDA = :REVENDA and OPERACAO = "
                         ":OPERACAO and TITULO = :TITULO and DUPLICATA = :DUPLICATA and CLIENTE = :CLIENTE and TIPO = "
                         "'AD' and VAL_PAGAMENTO = :VAL_PAGAMENTO and SITUACAO = 'N'"),
          {Empresa, Revenda, Int(*cdsInformacaoNota, "FATOPERACAO"), titulo, duplicata, cliente, std::abs(v)},
          QStringLiteral("a liberação de portaria pendente") + rotulo);
    // 4. Its status from what is left.
    const double resto = Escalar(QStringLiteral("select sum(VAL_PAGAMENTO) from FIN_TITULO_PAGAMENTO where EMPRESA = "
                                                ":EMPRESA and REVENDA = :REVENDA and TITULO = :TITULO and DUPLICATA = "
                                                ":DUPLICATA and CLIENTE = :CLIENTE and TIPO = 'AD'"),
                                 {Empresa, revendaAd, titulo, duplicata, cliente})
                             .toDouble();
    Grava(QStringLiteral("update FIN_TITULO set STATUS = :STATUS, DTA_ULTIMA_ALTERACAO = :DTA where EMPRESA = :EMPRESA "
                         "and REVENDA = :REVENDA and TITULO = :TITULO and DUPLICATA = :DUPLICATA and CLIENTE = :CLIENTE "
                         "and TIPO = 'AD'"),
          {resto > 0.004 ? QStringLiteral("PP") : QStringLiteral("EM"), DataSQL(DataAtual), Empresa, revendaAd, titulo,
           duplicata, cliente},
          QStringLiteral("a situação") + rotulo);
  }
}

void TdmIntegracaoFinanceiraServer::EstornaDevolucoesTitulo(int Empresa, int Revenda, const QString& /*BancoDados*/,
                                                            double& Limite, double& Acumulado) {
  const TClientDataSet& t = *cdsTitulosLancados;
  const QVariantList chave{Empresa, Revenda, Int(t, "TITULO"), Txt(t, "DUPLICATA"), Int(t, "CLIENTE"), Txt(t, "TIPO")};
  const QString doTitulo = QStringLiteral(
      " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and TITULO = :TITULO and DUPLICATA = :DUPLICATA and CLIENTE = "
      ":CLIENTE and TIPO = :TIPO");
  const QString rotulo = QStringLiteral(" do título %1-%2").arg(Txt(t, "TITULO"), Txt(t, "DUPLICATA"));
  // 1, 2.
  if (!CarregaCds(*cdsDevolucoes,
                  QStringLiteral("select VAL_DEVOLUCAO, NRO_DEVOLUCAO from FIN_DEVOLUCAO") + doTitulo +
                      QStringLiteral(" order by NRO_DEVOLUCAO"),
                  chave))
    return;
  TClientDataSet& d = *cdsDevolucoes;
  for (d.First(); !d.Eof() && !Erro; d.Next()) {
    const double resto = Limite - Acumulado;
    const double valor = Num(d, "VAL_DEVOLUCAO");
    QVariantList v = chave;
    v << Int(d, "NRO_DEVOLUCAO");
    if (valor > resto) {
      v.prepend(Arredonda2(valor - resto));
      Grava(QStringLiteral("update FIN_DEVOLUCAO set VAL_DEVOLUCAO = :VAL_DEVOLUCAO") + doTitulo +
                QStringLiteral(" and NRO_DEVOLUCAO = :NRO_DEVOLUCAO"),
            v, QStringLiteral("a devolução") + rotulo);
    } else {
      Grava(QStringLiteral("delete from FIN_DEVOLUCAO") + doTitulo + QStringLiteral(" and NRO_DEVOLUCAO = :NRO_DEVOLUCAO"),
            v, QStringLiteral("a devolução") + rotulo);
    }
    Acumulado += valor;
  }
  // 3 to 5.
  const double pago = Arredonda2(Escalar(QStringLiteral("select sum(VAL_PAGAMENTO) from FIN_TITULO_PAGAMENTO") + doTitulo, chave).toDouble());
  const double devolvido = Arredonda2(Escalar(QStringLiteral("select sum(VAL_DEVOLUCAO) from FIN_DEVOLUCAO") + doTitulo, chave).toDouble());
  const double valorTitulo = Num(t, "VAL_TITULO");
  if (Txt(t, "TIPO") == u"AD" && Txt(t, "PAGAR_RECEBER") == u"P") Acumulado -= 2 * valorTitulo;
  const QString status = !(valorTitulo - (pago + devolvido) > 0.004) ? QStringLiteral("PT")
                         : !(pago > 0.004)                           ? QStringLiteral("EM")
                                                                     : QStringLiteral("PP");
  QVariantList v{status, DataSQL(DataAtual)};
  v += chave;
  Grava(QStringLiteral("update FIN_TITULO set STATUS = :STATUS, DTA_ULTIMA_ALTERACAO = :DTA") + doTitulo, v,
        QStringLiteral("a situação") + rotulo);
}

void TdmIntegracaoFinanceiraServer::EstornaPagamentosPorConta(int Empresa, int Revenda, const QString& /*BancoDados*/,
                                                              double& Limite, double& Acumulado) {
  const TClientDataSet& t = *cdsTitulosLancados;
  const QVariantList chave{Empresa, Revenda, Int(t, "TITULO"), Txt(t, "DUPLICATA"), Int(t, "CLIENTE"), Txt(t, "TIPO")};
  const QString doTitulo = QStringLiteral(
      " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and TITULO = :TITULO and DUPLICATA = :DUPLICATA and CLIENTE = "
      ":CLIENTE and TIPO = :TIPO");
  const QString rotulo = QStringLiteral(" do título %1-%2").arg(Txt(t, "TITULO"), Txt(t, "DUPLICATA"));
  if (!CarregaCds(*cdsPagamentoPorConta,
                  QStringLiteral("select VAL_PAGAMENTO, NRO_PAGAMENTO from FIN_TITULO_PAGAMENTO") + doTitulo +
                      QStringLiteral(" and TIPO_COBRANCA = 'P' order by NRO_PAGAMENTO"),
                  chave))
    return;
  TClientDataSet& p = *cdsPagamentoPorConta;
  for (p.First(); !p.Eof() && !Erro; p.Next()) {
    const double valor = Num(p, "VAL_PAGAMENTO");
    if (!(valor > Limite - Acumulado)) {
      QVariantList v = chave;
      v << Int(p, "NRO_PAGAMENTO");
      Grava(QStringLiteral("delete from FIN_TITULO_PAGAMENTO") + doTitulo +
                QStringLiteral(" and NRO_PAGAMENTO = :NRO_PAGAMENTO and TIPO_COBRANCA = 'P'"),
            v, QStringLiteral("o pagamento por conta") + rotulo);
    }
    Acumulado += valor;
    const double pago =
        Arredonda2(Escalar(QStringLiteral("select sum(VAL_PAGAMENTO) from FIN_TITULO_PAGAMENTO") + doTitulo, chave).toDouble());
    QVariantList v{pago > 0.004 ? QStringLiteral("PP") : QStringLiteral("EM"), DataSQL(DataAtual)};
    v += chave;
    Grava(QStringLiteral("update FIN_TITULO set STATUS = :STATUS, DTA_ULTIMA_ALTERACAO = :DTA") + doTitulo, v,
          QStringLiteral("a situação") + rotulo);
  }
}
