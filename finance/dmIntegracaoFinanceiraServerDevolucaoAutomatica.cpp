// The automatic return of a cancelled note's value: return rows against the open titles of the
// note and of its vehicle proposal, then one credit title for what is left, and the internal
// alert of that credit.
#include <QDateTime>

#include "finance/dmIntegracaoFinanceiraServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SQLDataSet.h"
#include "util/QelUtils.h"

void TdmIntegracaoFinanceiraServer::GeraDevolucaoAutomaticaCancelamento(int Empresa, int Revenda, int FatOperacao,
                                                                        const QString& BancoDados,
                                                                        QChar /*TipoIntegracao*/,
                                                                        TDBXCallback* cbPfMensagem) {
  Erro = false;
  TotalDevolvido = 0;
  CreditoDevolvido = 0;
  TClientDataSet& t = *cdsTitulosLancados;
  const int operacao = Int(*cdsInformacaoNota, "OPERACAO"), contato = Int(*cdsInformacaoNota, "CONTATO");
  // W: the return rows, title by title.
  const auto percorre = [&] {
    for (t.First(); !t.Eof() && !Erro; t.Next()) {
      const QString tipo = Txt(t, "TIPO"), status = Txt(t, "STATUS");
      if (tipo == u"CX" || tipo == u"AD" || tipo == u"CH") continue;
      if (Txt(t, "DEVOLUCAO_AUTOMATICA") != u"S" || Txt(t, "EXCLUI_TITULO_NA_DEVOLUCAO") != u"S") continue;
      if (status != u"EM" && status != u"PP") continue;
      if (TotalDevolvido + CreditoDevolvido >= ValorDevolucao - 0.001) continue;
      GravaDevolucaoTitulo(Empresa, Revenda, BancoDados);
      Executa(QStringLiteral("delete from FIN_TITULO_ORIGEM where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                             "FATOPERACAO = :FATOPERACAO and OPERACAO = :OPERACAO"),
              {Empresa, Revenda, FatOperacao, operacao});
    }
  };
  // C: the credit of what no title took; the two passes together credit it once.
  const auto credita = [&](const QString& tipoAdiantamento) {
    if (Erro) return;
    const double resto =
        Arredonda2(ArredondaValor(-2, ValorDevolucao) - ArredondaValor(-2, TotalDevolvido) - CreditoDevolvido);
    if (!(resto > 0.004)) return;
    ParcelasProcessadas = 1;
    ParcelasProcessadasCR = 1;
    CarregaInformacaoNota(Empresa, Revenda, FatOperacao, QString());
    CarregaCondicoesNota(Empresa, Revenda, FatOperacao, QString());
    TClientDataSet& nota = *cdsInformacaoNota;
    TClientDataSet& cond = *cdsCondicoesNota;
    if (cond.IsEmpty()) {
      Falha(QStringLiteral("Devolução automática da nota %1: a nota não tem condição de pagamento para o crédito "
                           "de %2 ao cliente.")
                .arg(NotaDevolucao)
                .arg(resto, 0, 'f', 2));
      return;
    }
    CarregaCondicaoDias(Empresa);
    if (Txt(nota, "TIPO") == u"E") {
      if (BuscaTipoDevolucaoAutomatica(Empresa, Revenda) == 2) {
        // The advance writer takes its value from the condition row: the credit's value.
        cond.Edit();
        cond.FieldByName(QStringLiteral("VAL_OPERACAO_CONDICAO"))->SetAsFloat(resto);
        cond.Post();
        double titulo = 0;
        QString duplicata;
        GeraTituloAdiantamento(Empresa, Revenda, FatOperacao, BancoDados, titulo, duplicata, tipoAdiantamento,
                               cbPfMensagem, false);
        if (!Erro)
          AvisaCreditoDevolucao(Empresa, Revenda, BancoDados,
                                QStringLiteral("FOI LANÇADO UM ADIANTAMENTO PARA O CLIENTE: ") + Txt(nota, "NOME"));
      } else {
        GeraTituloPagar(Empresa, Revenda, FatOperacao, BancoDados, resto, cbPfMensagem, false);
        if (!Erro)
          AvisaCreditoDevolucao(Empresa, Revenda, BancoDados,
                                QStringLiteral("FOI LANÇADO UM TÍTULO A PAGAR PARA O CLIENTE: ") + Txt(nota, "NOME"));
      }
    } else {
      GeraTituloReceber(Empresa, Revenda, FatOperacao, BancoDados, resto, cbPfMensagem);
    }
    if (!Erro) CreditoDevolvido += resto;
  };
  // 2, 3. The note's own titles (or the payments of its automatic-return condition).
  if (CarregaTitulosLancados(Empresa, Revenda, operacao, -1, QString(), QString(), QStringLiteral("D"))) {
    percorre();
    credita(QStringLiteral("P"));
  }
  // 4. The titles of the note's vehicle proposal.
  if (!Erro && CarregaTitulosProposta(Empresa, Revenda, contato)) {
    percorre();
    credita(QStringLiteral("R"));
  }
}

void TdmIntegracaoFinanceiraServer::GravaDevolucaoTitulo(int Empresa, int Revenda, const QString& /*BancoDados*/) {
  const TClientDataSet& t = *cdsTitulosLancados;
  const QVariantList chave{Empresa, Revenda, Int(t, "TITULO"), Txt(t, "DUPLICATA"), Int(t, "CLIENTE"), Txt(t, "TIPO")};
  const QString doTitulo = QStringLiteral(
      " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and TITULO = :TITULO and DUPLICATA = :DUPLICATA and CLIENTE = "
      ":CLIENTE and TIPO = :TIPO");
  // The title is this note's before what was returned and paid on it is read: another note
  // returning or paying it at the same time waits here, then reads what that one wrote.
  if (!TomaSaldoTitulo(chave)) return;
  // 1.
  TSQLDataSet& d = Abre(*sdsDevolucoes,
                        QStringLiteral("select sum(VAL_DEVOLUCAO) as DEVOLVIDO from FIN_DEVOLUCAO") + doTitulo, chave);
  const double jaDevolvido = d.Eof() ? 0 : Num(d, "DEVOLVIDO");
  d.Close();
  const double saldo = Num(t, "VAL_TITULO") - jaDevolvido;
  // 2.
  if (Txt(t, "TIPO") == u"AD" && Txt(t, "PAGAR_RECEBER") == u"P") TotalDevolvido -= 2 * saldo;
  // 3, 4.
  const double pago =
      Escalar(QStringLiteral("select sum(VAL_PAGAMENTO) from FIN_TITULO_PAGAMENTO") + doTitulo, chave).toDouble();
  const double disponivel = saldo - pago;
  const double restante = ValorDevolucao - TotalDevolvido - CreditoDevolvido;
  const double valor = Arredonda2(restante >= disponivel ? disponivel : restante);
  TotalDevolvido += valor;
  // Nothing left on the title: no return row of zero.
  if (!(valor > 0.004)) return;
  // 5. The return row, numbered per title: its sequence is its number.
  const TClientDataSet& nota = *cdsInformacaoNota;
  const bool gravou =
      GravaNumerado(
          SerieDevolucao(Empresa, Revenda, Int(t, "TITULO"), Txt(t, "DUPLICATA"), Int(t, "CLIENTE"), Txt(t, "TIPO")),
          QStringLiteral("insert into FIN_DEVOLUCAO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, SEQUENCIA, "
                         "NRO_DEVOLUCAO, USUARIO, DTA_DEVOLUCAO, VAL_DEVOLUCAO, HISTORICO) values (:EMPRESA, :REVENDA, "
                         ":TITULO, :DUPLICATA, :CLIENTE, :TIPO, :SEQUENCIA, :NRO_DEVOLUCAO, :USUARIO, :DTA_DEVOLUCAO, "
                         ":VAL_DEVOLUCAO, :HISTORICO)"),
          [&](int numero) {
            QVariantList v = chave;
            v << numero << numero << ValorOuNulo(nota, "USUARIO") << DataSQL(DataDevolucao) << valor
              << QStringLiteral("VALOR REFERENTE DEVOLUCAO CONF NF: %1").arg(NotaDevolucao);
            return v;
          },
          QStringLiteral("a devolução do título %1-%2").arg(Txt(t, "TITULO"), Txt(t, "DUPLICATA"))) > 0;
  // 6. Returned in full.
  if (gravou && !Erro && std::abs(valor - disponivel) <= 0.001) {
    QVariantList s{DataSQL(DataAtual)};
    s += chave;
    Grava(QStringLiteral("update FIN_TITULO set STATUS = 'DE', DTA_ULTIMA_ALTERACAO = :DTA") + doTitulo, s,
          QStringLiteral("a situação do título devolvido %1-%2").arg(Txt(t, "TITULO"), Txt(t, "DUPLICATA")));
  }
}

void TdmIntegracaoFinanceiraServer::AvisaCreditoDevolucao(int Empresa, int Revenda, const QString& /*BancoDados*/,
                                                          const QString& Mensagem) {
  const QString lista = Escalar(QStringLiteral("select USU_ALERTA_DEVOLUCAO from FIN_PARAMETRO where EMPRESA = :EMPRESA "
                                               "and REVENDA = :REVENDA"),
                                {Empresa, Revenda})
                            .toString()
                            .trimmed();
  if (lista.isEmpty()) return;
  // The processing date at the current time of day.
  const QDateTime quando(DateTimeToQDate(DataAtual > 0 ? DataAtual : Date()), QTime::currentTime());
  for (const QString& item : lista.split(u',', Qt::SkipEmptyParts)) {
    bool ok = false;
    const int usuario = item.trimmed().toInt(&ok);
    if (!ok) continue;
    if (Escalar(QStringLiteral("select count(*) from GER_USUARIO where USUARIO = :USUARIO"), {usuario}).toInt() == 0)
      continue;
    GravaMensagemUsuario({quando, 0, usuario, QStringLiteral("AVISO CRÉDITO REF. DEVOLUÇÃO"), Mensagem.left(2000)});
  }
}
