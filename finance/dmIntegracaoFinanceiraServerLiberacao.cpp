// The release of the proposal advances a cancelled vehicle note had taken through its "B"
// payment conditions: the advance payment and its receipt go, the advance reopens under an
// operation of its own, and its accounting postings move with it.
#include <exception>

#include "core/Aplicacao.h"
#include "finance/dmIntegracaoFinanceiraServer.h"
#include "platform/data/SQLDataSet.h"

namespace {

// The text before the first " nf: " (the note reference the takeover of the advance appended).
QString SemReferenciaNotaLiberacao(const QString& texto) {
  // Cuts at the first marker, so whatever follows it goes too: "Entrada nf: 55 x" becomes
  // "Entrada". Text without the marker comes back whole.
  const qsizetype i = texto.indexOf(QLatin1String(" nf: "));
  return i >= 0 ? texto.left(i) : texto;
}

}  // namespace

// Gathers the values of the "B" conditions of iPfFatOperacao, then looks in iPfOperacao for one
// 'AD' payment of each value and undoes it. A note without such conditions, or whose payments are
// already gone, is not a failure.
bool TdmIntegracaoFinanceiraServer::VerificaADCR(TSQLConnection* cPfConexao, int iPfEmpresa, int iPfRevenda,
                                                 int iPfFatOperacao, int iPfOperacao) {
  // The queries and writes below go through this member, so it is swapped for the caller's
  // connection and put back at the end. A null cPfConexao keeps the current one.
  TSQLConnection* anterior = FConexao;
  if (cPfConexao) FConexao = cPfConexao;
  bool resultado = true;
  // The distinct rows: two equal "B" conditions release one advance.
  TSQLDataSet& c = Abre(*sdsAuxiliarA,
                        QStringLiteral("select distinct OC.CONDICAO, OC.OPERACAO, OC.VAL_OPERACAO_CONDICAO, "
                                       "CP.TIPO_PAGTO from FAT_OPERACAO_CONDICAO OC left join FAT_CONDICAO_PAGAMENTO "
                                       "CP on CP.EMPRESA = :EMPRESA_APL and CP.CONDICAO = OC.CONDICAO where OC.EMPRESA = "
                                       ":EMPRESA and OC.REVENDA = :REVENDA and OC.OPERACAO = :OPERACAO"),
                        {Aplicacao ? Aplicacao->Empresa() : iPfEmpresa, iPfEmpresa, iPfRevenda, iPfFatOperacao});
  struct TLinhaB {
    double Valor;
  };
  // The values are copied out first because the loop below reopens sdsAuxiliarA for its payment
  // query, which would lose the position in the condition rows.
  std::vector<TLinhaB> linhas;
  for (; !c.Eof(); c.Next())
    if (Txt(c, "TIPO_PAGTO") == u"B") linhas.push_back({Num(c, "VAL_OPERACAO_CONDICAO")});
  c.Close();
  const TDateTime hoje = Aplicacao ? Aplicacao->DataProcessamento() : DataAtual;
  // Two different conditions of the same value take two payments: the first pass deletes the one
  // it found, so the second pass finds the next in title order.
  for (const TLinhaB& b : linhas) {
    // The advance payment of the value of the condition.
    TSQLDataSet& p = Abre(*sdsAuxiliarA,
                          QStringLiteral("select first 1 P.EMPRESA, P.REVENDA, P.TITULO, P.DUPLICATA, P.CLIENTE, "
                                         "P.NRO_PAGAMENTO, T.HISTORICO from FIN_TITULO_PAGAMENTO P join FIN_TITULO T on "
                                         "T.EMPRESA = P.EMPRESA and T.REVENDA = P.REVENDA and T.TITULO = P.TITULO and "
                                         "T.DUPLICATA = P.DUPLICATA and T.CLIENTE = P.CLIENTE and T.TIPO = P.TIPO where "
                                         "P.EMPRESA = :EMPRESA and P.REVENDA = :REVENDA and P.OPERACAO = :OPERACAO and "
                                         "P.TIPO = 'AD' and P.VAL_PAGAMENTO = :VALOR order by P.TITULO, P.NRO_PAGAMENTO"),
                          {iPfEmpresa, iPfRevenda, iPfOperacao, b.Valor});
    if (p.Eof()) {
      // Nothing of this condition left to give back.
      p.Close();
      continue;
    }
    // Everything needed later is read before the close, since the row is gone after it.
    const int empresa = Int(p, "EMPRESA"), revenda = Int(p, "REVENDA"), titulo = Int(p, "TITULO"),
              cliente = Int(p, "CLIENTE"), numero = Int(p, "NRO_PAGAMENTO");
    const QString duplicata = Txt(p, "DUPLICATA");
    QString historico = Txt(p, "HISTORICO");
    p.Close();
    // Both markers must be present. A history that carries only one of them keeps its full text.
    if (historico.contains(QLatin1String(" nf: ")) && historico.contains(QLatin1String(" Nova Operacao: ")))
      historico = SemReferenciaNotaLiberacao(historico);
    const QString nome = QStringLiteral("%1-%2").arg(titulo).arg(duplicata);
    // Each released advance gets an operation of its own; the number goes into the title and then
    // into its postings.
    const int operacao = CriaOperacaoFinanceira(iPfEmpresa, iPfRevenda, QString(),
                                                Aplicacao ? Aplicacao->Usuario() : 0, hoje, nullptr);
    const QVariantList chave{empresa, revenda, titulo, duplicata, cliente};
    // The deletes narrow this key further with the payment number, while the update of the title
    // uses it as it stands. The values in chave must keep this column order.
    const QString doTitulo = QStringLiteral(
        " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and TITULO = :TITULO and DUPLICATA = :DUPLICATA and CLIENTE "
        "= :CLIENTE and TIPO = 'AD'");
    QVariantList comNumero = chave;
    comNumero << numero;
    // The receipt goes before the payment with the same number. If its delete fails, the || skips
    // the delete of the payment.
    if (!Grava(QStringLiteral("delete from FIN_RECIBO") + doTitulo + QStringLiteral(" and NRO_PAGAMENTO = :NRO"),
               comNumero, QStringLiteral("a liberação do recibo do adiantamento %1").arg(nome)) ||
        !Grava(QStringLiteral("delete from FIN_TITULO_PAGAMENTO") + doTitulo + QStringLiteral(" and NRO_PAGAMENTO = :NRO"),
               comNumero, QStringLiteral("a liberação do pagamento do adiantamento %1").arg(nome)))
      resultado = false;
    if (!resultado) continue;
    // The values of the set clause come before the key, in the order of the placeholders.
    QVariantList t{operacao, historico, DataSQL(hoje)};
    t += chave;
    if (!Grava(QStringLiteral("update FIN_TITULO set STATUS = 'EM', OPERACAO = :OPERACAO, HISTORICO = :HISTORICO, "
                              "DTA_ULTIMA_ALTERACAO = :DTA") +
                   doTitulo,
               t, QStringLiteral("a liberação do adiantamento %1").arg(nome))) {
      resultado = false;
      continue;
    }
    // Its postings move to the new operation, without the note's text.
    const QVariantList lancamentos{empresa, revenda, titulo, iPfOperacao, b.Valor};
    const QString dosLancamentos = QStringLiteral(
        " where EMPRESA = :EMPRESA and REVENDA_OPERACAO = :REVENDA and DOCUMENTO = :DOCUMENTO and ORIGEM = 'T' and "
        "OPERACAO = :OPERACAO and VAL_LANCAMENTO = :VALOR");
    try {
      // The text has to be read before the update, because afterwards the postings no longer match
      // the old operation. The one text read is written to all the matching postings.
      const QString complemento = SemReferenciaNotaLiberacao(
          Escalar(QStringLiteral("select first 1 HIS_COMPLEMENTAR from CTB_LANCAMENTO") + dosLancamentos, lancamentos)
              .toString());
      QVariantList l{operacao, complemento};
      l += lancamentos;
      if (!Grava(QStringLiteral("update CTB_LANCAMENTO set OPERACAO = :NOVA, HIS_COMPLEMENTAR = :HIS") + dosLancamentos,
                 l, QStringLiteral("os lançamentos contábeis do adiantamento %1").arg(nome)))
        resultado = false;
    } catch (const std::exception& e) {
      // A read that throws is recorded and ends only this pass, so control still reaches the
      // restore of the connection.
      Falha(QStringLiteral("Falha ao ler os lançamentos contábeis do adiantamento %1: %2")
                .arg(nome, QString::fromUtf8(e.what())));
      resultado = false;
    }
  }
  // A return from inside the loop would leave the member on the caller's connection; that is why
  // the loop uses continue.
  FConexao = anterior;
  // Erro is tested as well, so an error flagged by a called method without a result of its own
  // also makes the answer false.
  return resultado && !Erro;
}
