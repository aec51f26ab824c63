// The cash posting of a note (a settled "CX" title on the condition's cash box), the checks of
// the cash box and its day, the shift of the later cash balances, and new financial operations.
#include "core/Aplicacao.h"
#include "finance/dmIntegracaoContabilServer.h"
#include "finance/dmIntegracaoFinanceiraServer.h"
#include "general/dmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SQLDataSet.h"
#include "util/MessageCallback.h"

// Records a note's cash movement as an already settled title and, on request, posts it to the
// ledger. cdsInformacaoNota and cdsCondicoesNota must stand on the note and its condition, and for
// type 'C' cdsTitulosLancados must stand on the title being reversed. The check of the cash day
// runs before anything is numbered or written; it also hands back the day and a flag for a closed
// day that may still be used, which at the end shifts the later balances. Failures collect in
// Erro, and the steps after the insert run only while it is false.
void TdmIntegracaoFinanceiraServer::LancaCaixaNota(int Empresa, int Revenda, int FatOperacao,
                                                   const QString& BancoDados, QChar TipoIntegracao, QChar Fonte,
                                                   TDBXCallback* cbPfMensagem, int /*Usuario*/,
                                                   bool ContabilizaPeloTitulo, const QString& TestaCaixaAberto) {
  TClientDataSet& nota = *cdsInformacaoNota;
  TClientDataSet& cond = *cdsCondicoesNota;
  const QString caixa = Txt(cond, "CAIXA");
  // 1. An inactive cash box is reported; the title is still written.
  if (VerificaCaixaInativo(Empresa, Revenda, TipoIntegracao, Fonte)) {
    // Because Erro is set here, the gatehouse, posting and balance steps further down are skipped,
    // although the title itself is written.
    Erro = true;
    MensagemErro(QStringLiteral("[Erro 2638] Caixa [%1] está desativado.").arg(caixa));
  }
  // 2, 3. The cash day must be open.
  const QString modalidade =
      Escalar(QStringLiteral("select MODALIDADE from FAT_MOVIMENTO_CAPA where EMPRESA = :EMPRESA and REVENDA = :REVENDA "
                             "and FATOPERACAO = :FATOPERACAO"),
              {Empresa, Revenda, FatOperacao})
          .toString()
          .trimmed();
  bool naoOperacional = false;
  TDateTime dia = DataAtual;
  // Modality "U" or a TestaCaixaAberto of "N" skips the check. naoOperacional then stays false, so
  // the balance step at the end does not run either.
  if (modalidade != u"U" && TestaCaixaAberto != u"N") {
    if (!VerificaCaixaAberto(Empresa, Revenda, BancoDados, TipoIntegracao, Fonte, naoOperacional, dia)) {
      Erro = true;
      MensagemErro(QStringLiteral("[Erro 2069] Operação que envolve Caixa. Caixa [%1] tem que estar aberto.").arg(caixa));
      return;
    }
  }
  // 4. Title number.
  const int titulo = ProximoNumero(Empresa, Revenda, QStringLiteral("FIN_TITULO"), QStringLiteral("LANCA_CAIXA"));
  // 5. PCC base of the note.
  Base_PCC_NF = Base_PCC_Titulo = 0;
  // The base is taken when one of the three taxes applies. The PIS base is preferred and the
  // COFINS base stands in when that is not positive; the two are not added. Both members were set
  // to 0 just before, so no value from an earlier note remains.
  if (incide_pis_st == u"S" || incide_cofins_st == u"S" || incide_csll == u"S")
    Base_PCC_NF = Num(nota, "VAL_BASE_PIS_SUBTRIBUTA") > 0      ? Num(nota, "VAL_BASE_PIS_SUBTRIBUTA")
                  : Num(nota, "VAL_BASE_COFINS_SUBTRIBUTA") > 0 ? Num(nota, "VAL_BASE_COFINS_SUBTRIBUTA")
                                                                : 0;
  // 6. One posting date.
  const TDateTime data =
      (TestaCaixaAberto == u"N" || TipoIntegracao == u'C') ? DataAtual : Dta(nota, "DTA_ENTRADA_SAIDA");
  // 7. Direction and history.
  QString direcao, historico;
  // A reversal turns the direction of the original title round: a receipt "R" is paid back as "P",
  // and anything else becomes "R".
  if (TipoIntegracao == u'C') {
    direcao = Txt(*cdsTitulosLancados, "PAGAR_RECEBER") == u"R" ? QStringLiteral("P") : QStringLiteral("R");
    historico = QStringLiteral("Ref. Cancelamento Nota(s) Fiscal(is): ");
  } else {
    direcao = Txt(nota, "TIPO") == u"E" ? QStringLiteral("P") : QStringLiteral("R");
    historico = QStringLiteral("Ref. Nota(s) Fiscal(is): ");
  }
  for (nota.First(); !nota.Eof(); nota.Next()) historico += Txt(nota, "CONTATO") + u' ';
  // The loop has left the cursor at the end. Going back to the first row is necessary because the
  // customer, total, operation and department are read from it below.
  nota.First();
  historico += QStringLiteral("Cliente: ") + Txt(nota, "NOME");
  // 8, 9. Value and its PCC base (a note of total 0 gives no share).
  const double valor = Arredonda2(TipoIntegracao == u'C' ? Num(*cdsTitulosLancados, "VAL_TITULO")
                                                         : Num(cond, "VAL_OPERACAO_CONDICAO"));
  const double totalNota = Num(nota, "TOT_NOTA_FISCAL");
  // The title takes its proportional share of the note's base. A value of 500 on a note of 1000
  // with a base of 800 gives 500 / 1000 * 800 = 400.
  if (Base_PCC_NF > 0) Base_PCC_Titulo = totalNota != 0 ? Arredonda2(valor / totalNota * Base_PCC_NF) : 0;
  QString origem;
  RetornaOrigemValida(Empresa, Revenda, Txt(cond, "ORIGEM"), origem);
  // 10. Cross reference of the posting through the title.
  QVariant revendaRef = NuloInt(), ref = NuloInt();
  if (ContabilizaPeloTitulo) {
    int revendaIntegracao = Revenda;
    QString mensagem;
    bool okCaixa = false;
    // A cash box that is not a number is passed to the lookup as -1, as is an origin that came
    // back as the text "null".
    const int nCaixa = caixa.toInt(&okCaixa);
    const int r = BuscaRefCruzadaContabil(Empresa, Revenda, okCaixa ? nCaixa : -1, -1,
                                          origem == u"null" ? -1 : origem.toInt(), QStringLiteral("CX"),
                                          QStringLiteral("LC"), QStringLiteral("C"), revendaIntegracao, mensagem,
                                          cbPfMensagem, true, direcao);
    // A result of -1 means that no reference was found, and the method ends before the insert, so
    // no title exists without the reference its posting needs.
    if (r == -1) {
      Erro = true;
      return;
    }
    revendaRef = revendaIntegracao;
    ref = r;
  }
  // 11. The title.
  Grava(QStringLiteral("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, TIPO_COBRANCA, AUTORIZACAO, "
                       "STATUS, CLIENTE, OPERACAO, DEPARTAMENTO, CAIXA, USUARIO, DTA_EMISSAO, DTA_VENCIMENTO, "
                       "DTA_CONTABIL, PAGAR_RECEBER, HISTORICO, VAL_TITULO, ORIGEM, BASE_PCC, DTA_ULTIMA_ALTERACAO, "
                       "CONDICAO, REVENDA_REFCRUZADA, REFCRUZADA, FATOPERACAO) values (:EMPRESA, :REVENDA, :TITULO, "
                       "'00', 'CX', 'C', 'S', 'PT', :CLIENTE, :OPERACAO, :DEPARTAMENTO, :CAIXA, :USUARIO, :DTA_EMISSAO, "
                       ":DTA_VENCIMENTO, :DTA_CONTABIL, :PAGAR_RECEBER, :HISTORICO, :VAL_TITULO, :ORIGEM, :BASE_PCC, "
                       ":DTA_ULTIMA_ALTERACAO, :CONDICAO, :REVENDA_REFCRUZADA, :REFCRUZADA, :FATOPERACAO)"),
        {Empresa, Revenda, titulo, Int(nota, "CLIENTE"), Int(nota, "OPERACAO"), ValorOuNulo(nota, "DEPARTAMENTO"),
         ValorOuNulo(cond, "CAIXA"), ValorOuNulo(nota, "USUARIO"), DataSQL(data), DataSQL(data), DataSQL(data), direcao,
         historico.left(2000), valor, origem == u"null" ? NuloInt() : QVariant(origem.toInt()),
         Arredonda2(Base_PCC_Titulo), DataSQL(DataAtual), ValorOuNulo(cond, "CONDICAO"), revendaRef, ref, FatOperacao},
        QStringLiteral("o título de caixa %1").arg(titulo));
  // 12. Gatehouse of an outgoing note; a reversal's cash releases nothing.
  if (!Erro && Txt(nota, "TIPO") == u"S" && TipoIntegracao != u'C')
    GravaPortaria(Empresa, Revenda, titulo, FatOperacao, Int(nota, "CLIENTE"), Int(nota, "DEPARTAMENTO"),
                  QStringLiteral("00"), QStringLiteral("null"), QStringLiteral("CX"), QStringLiteral("N"), valor, 0);
  // 13. Posting through the title; kind "AD" where a cancelled note's value goes back as an advance.
  if (ContabilizaPeloTitulo && !Erro && dmIntegracaoContabilServer) {
    if (!dmIntegracaoContabilServer->LancaContabilidade(
            BuscaTipoDevolucaoAutomatica(Empresa, Revenda) == 2 ? QStringLiteral("AD") : QStringLiteral("L"),
            sdsInformacaoNota->SQLConnection(), Empresa, Revenda, Int(nota, "OPERACAO"),
            Int(nota, "OPERACAO"), Int(nota, "USUARIO"), cbPfMensagem, QStringLiteral("null"), QStringLiteral("0"), 0,
            QString(), 0, QString()))
      Erro = true;
  }
  // 14. A closed day of a non-operational cash box moves the later balances.
  if (naoOperacional && !Erro) {
    // Money paid out lowers the balances and money received raises them: a "P" of 200 shifts the
    // later days by -200. dia is the day the check used, not necessarily today.
    const double deslocamento = direcao == u"P" ? -valor : valor;
    if (!AtualizaSaldosCaixaPosteriores(Empresa, Revenda, deslocamento, dia, caixa.toInt()))
      Falha(QStringLiteral("Falha ao atualizar os saldos do caixa %1 após %2.").arg(caixa, DateToStr(dia)));
  }
}

// Only an 'S' makes the cash box inactive. A condition without a cash box is looked up as -1, and
// a box that is not found counts as active.
bool TdmIntegracaoFinanceiraServer::VerificaCaixaInativo(int Empresa, int Revenda, QChar /*Tipo*/, QChar /*Fonte*/) {
  const int caixa = Nulo(*cdsCondicoesNota, "CAIXA") ? -1 : Int(*cdsCondicoesNota, "CAIXA");
  const QVariant v = Escalar(QStringLiteral("select CAIXA_INATIVO from FIN_CAIXA where EMPRESA = :EMPRESA and REVENDA = "
                                            ":REVENDA and CAIXA = :CAIXA"),
                             {Empresa, Revenda, caixa});
  return v.isValid() && v.toString().trimmed() == u"S";
}

// Chooses the day to test, today for a reversal and the note's entry date otherwise, and returns
// it in Data for the later balance shift. A condition without a cash box gives false at once, with
// Data at today and CaixaNaoOperacional untouched.
bool TdmIntegracaoFinanceiraServer::VerificaCaixaAberto(int Empresa, int Revenda, const QString& BancoDados, QChar Tipo,
                                                        QChar /*Fonte*/, bool& CaixaNaoOperacional, TDateTime& Data) {
  Data = DataAtual;
  if (Nulo(*cdsCondicoesNota, "CAIXA")) return false;
  const int caixa = Int(*cdsCondicoesNota, "CAIXA");
  const TDateTime dia = Tipo == u'C' ? DataAtual : Dta(*cdsInformacaoNota, "DTA_ENTRADA_SAIDA");
  Data = dia;
  return VerificaSaldoCaixaAberto(Empresa, Revenda, CaixaNaoOperacional, dia, BancoDados, caixa);
}

// A day without a balance row counts as not open. A row that is not closed is open to everyone. A
// closed day is accepted only for a cash box with OPERACIONAL 'N' and a user who holds function
// 270, and CaixaNaoOperacional then tells the caller to correct the later balances.
bool TdmIntegracaoFinanceiraServer::VerificaSaldoCaixaAberto(int Empresa, int Revenda, bool& CaixaNaoOperacional,
                                                             TDateTime Data, const QString& /*BancoDados*/, int Caixa) {
  CaixaNaoOperacional = false;
  TSQLDataSet& s = Abre(*sdsSaldoCaixa,
                        QStringLiteral("select S.DIA_ENCERRADO, C.OPERACIONAL from FIN_SALDO_CAIXA S join FIN_CAIXA C on "
                                       "C.EMPRESA = S.EMPRESA and C.REVENDA = S.REVENDA and C.CAIXA = S.CAIXA where "
                                       "S.EMPRESA = :EMPRESA and S.REVENDA = :REVENDA and S.CAIXA = :CAIXA and "
                                       "S.DTA_SALDO = :DTA_SALDO"),
                        {Empresa, Revenda, Caixa, DataSQL(Data)});
  if (s.Eof()) {
    s.Close();
    return false;
  }
  // Both texts are copied before the dataset is closed, as the decision below still needs them.
  const QString encerrado = Txt(s, "DIA_ENCERRADO"), operacional = Txt(s, "OPERACIONAL");
  s.Close();
  if (encerrado != u"S") return true;
  const int usuario = Aplicacao ? Aplicacao->Usuario() : 0;
  // Without dmGeral the permission cannot be asked, so the closed day is refused.
  if (dmGeral && dmGeral->PermissaoFuncao(usuario, 270) && operacional == u"N") {
    CaixaNaoOperacional = true;
    return true;
  }
  return false;
}

// Adds the signed value to the balances after Data; the comparison is strict, so the balance of
// that day itself does not change. With -200 on the 10th, the rows from the 11th onwards drop by
// 200. A database error returns false instead of an exception, and the caller words the message.
// Having no later rows still counts as success.
bool TdmIntegracaoFinanceiraServer::AtualizaSaldosCaixaPosteriores(int Empresa, int Revenda, double Valor,
                                                                   TDateTime Data, int Caixa) {
  try {
    Executa(QStringLiteral("update FIN_SALDO_CAIXA set VAL_SALDO = VAL_SALDO + :VALOR where EMPRESA = :EMPRESA and "
                           "REVENDA = :REVENDA and CAIXA = :CAIXA and DTA_SALDO > :DTA_SALDO"),
            {Arredonda2(Valor), Empresa, Revenda, Caixa, DataSQL(Data)});
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Numbers and inserts an operation and returns its number for the caller to attach titles to.
// Unlike LancaChequeContabil, it does not catch a numbering failure, so that exception goes on to
// the caller. A Usuario of 0 or less is stored as null.
int TdmIntegracaoFinanceiraServer::CriaOperacaoFinanceira(int Empresa, int Revenda, const QString& /*BancoDados*/,
                                                          int Usuario, TDateTime Data, TDBXCallback* /*cbPfMensagem*/) {
  const int n = ProximoNumero(Empresa, Revenda, QStringLiteral("GER_OPERACAO"), QStringLiteral("OPERACAO"));
  Grava(QStringLiteral("insert into GER_OPERACAO (EMPRESA, REVENDA, OPERACAO, DTA_OPERACAO, DES_OPERACAO, USUARIO) "
                       "values (:EMPRESA, :REVENDA, :OPERACAO, :DTA_OPERACAO, 'Operacao Financeira', :USUARIO)"),
        {Empresa, Revenda, n, DataSQL(Data), Usuario > 0 ? QVariant(Usuario) : NuloInt()},
        QStringLiteral("a operação financeira %1").arg(n));
  return n;
}
