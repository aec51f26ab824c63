// Counter attendance operations (cancelling an attendance, the history of its items' shipping
// data) and the cancellation of an auto-turnover note. Values bound; on the connection given, in
// the caller's transaction.
#include <QLoggingCategory>
#include <cmath>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "parts/ComandosNota.h"
#include "parts/dmPecaServer.h"
#include "platform/data/SQLConnection.h"
#include "platform/rtl/SysUtils.h"
#include "util/QelUtils.h"

// Takes back what a counter attendance or an auto-turnover note left in the database, and keeps a
// copy of an attendance's item rows. Each method works on rows keyed by company, dealership and
// contact, through a TComandosNota built on its connection. The two cancellations start no
// transaction, so partial work is undone only by the caller's rollback; the history copy opens one
// when none is running. The note's cancellation depends on order: header, lines and orders are
// read before the note's rows are deleted, because the later steps use those values.
Q_DECLARE_LOGGING_CATEGORY(lcPecaServer)

namespace {

// The date of a date literal the program's date formatter makes for any database kind; an invalid
// date for any other text. The text is accepted only when the formatter gives it back unchanged
// for the date it holds.
QDate DataDoLiteralSQL(const QString& Literal) {
  // The date is what stands between the first two quotes, so a text without quotes gives an empty
  // string, which parses in none of the formats and ends in the invalid date.
  const QString texto = Literal.trimmed();
  const QString dentro = texto.section(u'\'', 1, 1);
  for (const char* formato : {"yyyy-MM-dd", "dd/MM/yyyy", "yyyyMMdd"}) {
    const QDate d = QDate::fromString(dentro, QLatin1String(formato));
    if (!d.isValid()) continue;
    // Parsing alone is not enough: the date is formatted again for each database kind and the
    // whole text must match, so anything added around the quoted date makes the literal fail.
    for (const char* banco : {"INTERBASE", "ORACLE", "SQLSERVER", "DB2"})
      if (FormataDataSQL(QLatin1String(banco), DateTimeFromQDate(d)).compare(texto, Qt::CaseInsensitive) == 0) return d;
  }
  return {};
}

}  // namespace

// Marks the attendance's counter lines 'N', adjusts its 'EP' document, unlinks workshop parts and
// drops the cash-desk rows. The contact number also serves as the document number. The result is
// true whenever the end is reached; a failing statement shows as an exception, not as false.
bool TdmPecaServer::Cancela_Atendimento_Balcao(TSQLConnection* conexao, int Empresa, int Revenda, int Contato) {
  TComandosNota c(conexao);
  const QVariantList chave{Empresa, Revenda, Contato};
  c.Executa(QStringLiteral("update PEC_PECA_BALCAO set SITUACAO = 'N' where EMPRESA = ? and REVENDA = ? and "
                           "ATENDE_BALCAO = ?"),
            chave);
  // The attendance's provisional document gives its discount back (a document without a
  // discount keeps its total).
  c.Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set TOT_NOTA_FISCAL = TOT_NOTA_FISCAL - coalesce(VALDESCONTO, "
                           "0) where EMPRESA = ? and REVENDA = ? and NUMERO_NOTA_FISCAL = ? and SERIE_NOTA_FISCAL = "
                           "'EP'"),
            chave);
  const QVariant tipo = c.Escalar(QStringLiteral("select TIPO_ATENDIMENTO from OFI_ATENDIMENTO where EMPRESA = ? and "
                                                 "REVENDA = ? and CONTATO = ?"),
                                  chave);
  // Only type 'R' attendances have workshop parts to unlink. This must come before the cash-desk
  // delete below, because the transaction type that picks the column is read from
  // FAT_FRENTE_CAIXA.
  if (tipo.isValid() && Txt(tipo) == QLatin1String("R")) {
    const QString tipoCaixa =
        Txt(c.Escalar(QStringLiteral("select first 1 T.TIPO from FAT_FRENTE_CAIXA F join FAT_TIPO_TRANSACAO T on "
                                     "T.TIPO_TRANSACAO = F.TIPO_TRANSACAO where F.EMPRESA = ? and F.REVENDA = ? and "
                                     "F.CONTATO = ?"),
                      chave));
    // Any type other than 'S', an empty text included, selects the return column.
    const QString coluna = tipoCaixa == QLatin1String("S") ? QStringLiteral("CONTATO_NF_REMESSA")
                                                            : QStringLiteral("CONTATO_NF_RETORNO");
    // A column name cannot be bound, so it is inserted from the two constants above; arg fills
    // both places of %1, the one set to null and the one compared.
    c.Executa(QStringLiteral("update OFI_PECA_OS set %1 = null where EMPRESA = ? and REVENDA = ? and %1 = ?").arg(coluna),
              chave);
  }
  c.Executa(QStringLiteral("delete from FAT_FRENTE_CAIXA where EMPRESA = ? and REVENDA = ? and CONTATO = ?"), chave);
  return true;
}

// Replaces the attendance's history with the present state of its counter lines. Calling it again
// leaves one copy and not two, since the old rows are deleted first.
void TdmPecaServer::GuardaItensBalcao(int Empresa, int Revenda, int Contato) {
  TSQLConnection* con = dmConexao ? dmConexao->SQLConnection : nullptr;
  TComandosNota c(con);
  // The old history goes only together with the new one: without a transaction of the caller
  // both statements run in one of their own.
  const bool propria = !con->InTransaction();
  if (propria) con->StartTransaction();
  try {
    const QVariantList chave{Empresa, Revenda, Contato};
    c.Executa(QStringLiteral("delete from PEC_PECA_BALCAO_HISTORICO where EMPRESA = ? and REVENDA = ? and CONTATO = ?"),
              chave);
    // The rows are copied inside the database, with ATENDE_BALCAO stored as the history's CONTATO.
    // An attendance without counter lines ends with an empty history.
    c.Executa(QStringLiteral("insert into PEC_PECA_BALCAO_HISTORICO (EMPRESA, REVENDA, CONTATO, ITEM_ESTOQUE, ORDEM, "
                             "NRO_ROMANEIO, DTA_EXPEDICAO, DTA_EXPEDICAO_FIM, USUARIO) select EMPRESA, REVENDA, "
                             "ATENDE_BALCAO, ITEM_ESTOQUE, ORDEM, NRO_ROMANEIO, DTA_EXPEDICAO, DTA_EXPEDICAO_FIM, "
                             "USUARIO from PEC_PECA_BALCAO where EMPRESA = ? and REVENDA = ? and ATENDE_BALCAO = ?"),
              chave);
    if (propria) con->Commit();
  } catch (...) {
    // Only a transaction begun here is rolled back, and only while still open, as the failure may
    // come from the commit itself. A caller's transaction is left for the caller to end after the
    // rethrow.
    if (propria && con->InTransaction()) con->Rollback();
    throw;
  }
}

// Returns stock or releases orders according to Marca, then deletes the note and its operation.
// Statements run through guarda turn the result false and let the rest proceed; the reads and the
// statements run directly on c throw to the caller. False therefore means partly done, and the
// caller must decide whether to roll back.
bool TdmPecaServer::Cancela_Auto_Giro(TSQLConnection* conexao, int Empresa, int Revenda, int Contato,
                                      const QString& TipoTransacao, const QString& Origem, const QString& DataOperacao,
                                      const QString& Marca) {
  // Cleared first so that a message of an earlier call is not taken for this one's; it is filled
  // again only for an unusable operation date.
  FsPbMensagemTran.clear();
  TComandosNota c(conexao);
  bool resultado = true;
  // A guarded statement: its failure is the answer's, and the run goes on.
  auto guarda = [&](const QString& sql, const QVariantList& v) {
    try {
      c.Executa(sql, v);
    } catch (const std::exception& e) {
      qCWarning(lcPecaServer) << "auto-turnover cancellation:" << e.what();
      resultado = false;
    }
  };
  // Shared by the reads and the deletes of header and lines. Its four placeholders take the values
  // of the list below in that order, so both must change together.
  const QString notaWhere = QStringLiteral(
      " where EMPRESA = ? and REVENDA = ? and NUMERO_NOTA_FISCAL = ? and SERIE_NOTA_FISCAL = 'R' and TIPO_TRANSACAO = "
      "? and CONTADOR = 0");
  const QVariantList nota{Empresa, Revenda, Contato, TipoTransacao};
  QVariant fatOperacao;
  // True when the header's PROCESSO_CUMMINS is 'C'; it chooses the order table in the CUMI branch
  // and must be read while the header exists.
  bool cumpas = false;
  {
    QSqlQuery& q =
        c.Consulta(QStringLiteral("select FATOPERACAO, PROCESSO_CUMMINS from FAT_MOVIMENTO_CAPA") + notaWhere, nota);
    if (q.next()) {
      fatOperacao = q.value(0);
      cumpas = Txt(q.value(1)) == QLatin1String("C");
    }
    q.finish();
  }
  struct TLinha {
    int Item;
    double Quantidade, Custo, BaseRetido, Retido;
  };
  // The lines are copied to memory first, so the query is finished before the updates run on the
  // same command object.
  QList<TLinha> linhas;
  {
    QSqlQuery& q = c.Consulta(QStringLiteral("select ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO, VAL_BASE_ICM_RETIDO, "
                                             "VAL_ICMS_RETIDO from FAT_MOVIMENTO_ITEM") +
                                  notaWhere + QStringLiteral(" order by ORDEM"),
                              nota);
    while (q.next())
      linhas.append({q.value(0).toInt(), Num(q.value(1)), Num(q.value(2)), Num(q.value(3)), Num(q.value(4))});
    q.finish();
  }
  if (Marca != QLatin1String("CUMI")) {
    for (const TLinha& l : linhas) {
      const QVariantList item{Empresa, Revenda, l.Item};
      // Line amounts are added as stored, without multiplying by quantity: a line with quantity 3
      // and VAL_CUSTO_MEDIO 45 adds 3 to both quantities and 45 to VAL_ESTOQUE. The coalesce keeps
      // a null balance from swallowing the sum.
      guarda(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = coalesce(QTD_CONTABIL, 0) + ?, QTD_CONFERENCIA "
                            "= coalesce(QTD_CONFERENCIA, 0) + ?, VAL_ESTOQUE = coalesce(VAL_ESTOQUE, 0) + ?, "
                            "BASE_ICMS_RETIDO = coalesce(BASE_ICMS_RETIDO, 0) + ?, VAL_ICMS_RETIDO = "
                            "coalesce(VAL_ICMS_RETIDO, 0) + ? where EMPRESA = ? and REVENDA = ? and ITEM_ESTOQUE = ?"),
             QVariantList{l.Quantidade, l.Quantidade, l.Custo, l.BaseRetido, l.Retido} + item);
      // One pass for ordinary and one for boutique commitments. The balance is zeroed only when
      // the line covers it and the attendance has a committed row of that kind: with a line of 3,
      // a balance of 2 becomes 0 and a balance of 5 stays.
      for (const auto& [coluna, boutique] : {std::pair{"QTD_NEGOCIACAO", "N"}, std::pair{"QTD_NEGOCIACAO_BOUTIQUE", "S"}})
        c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set %1 = 0 where EMPRESA = ? and REVENDA = ? and ITEM_ESTOQUE "
                                 "= ? and %1 <= ? and ITEM_ESTOQUE in (select ITEM_ESTOQUE from PEC_PECA_BALCAO where "
                                 "EMPRESA = ? and REVENDA = ? and ATENDE_BALCAO = ? and CONTATO_BOUTIQUE = ? and "
                                 "COMPROMETIDO = 'S')")
                      .arg(QLatin1String(coluna)),
                  item + QVariantList{l.Quantidade, Empresa, Revenda, Contato, QLatin1String(boutique)});
    }
  }
  guarda(QStringLiteral("delete from FAT_FRENTE_CAIXA where EMPRESA = ? and REVENDA = ? and CONTATO = ? and ORIGEM = ?"),
         {Empresa, Revenda, Contato, Origem});
  const QString saida = QStringLiteral(
      " where EMPRESA = ? and REVENDA = ? and NUMERO_NOTA_SAIDA = ? and SERIE_NOTA_SAIDA = 'R' and "
      "TIPO_TRANSACAO_SAIDA = ? and CONTADOR_SAIDA = 0");
  // Carries no placeholders, so it can stand ahead of other assignments without shifting the bound
  // values.
  const QString libera = QStringLiteral(
      "NUMERO_NOTA_SAIDA = null, CONTADOR_SAIDA = null, ORDEM_NOTA_SAIDA = null, SERIE_NOTA_SAIDA = '', "
      "TIPO_TRANSACAO_SAIDA = ''");
  if (Marca == QLatin1String("GM") || Marca == QLatin1String("MBB") || Marca == QLatin1String("NISS")) {
    const QString tabela = Marca == QLatin1String("GM")    ? QStringLiteral("GMC_RECOMPRA")
                           : Marca == QLatin1String("MBB") ? QStringLiteral("MBB_RECOMPRA")
                                                           : QStringLiteral("NIS_DI_PEDIDO_DEVOLUCAO");
    // The status is bound before the note's key because SET precedes WHERE: 'A' for MBB, 'C' for
    // the other two.
    guarda(QStringLiteral("update %1 set %2, SITUACAO_ITEM = ?")
               .arg(tabela, libera) + saida,
           QVariantList{Marca == QLatin1String("MBB") ? QStringLiteral("A") : QStringLiteral("C")} + nota);
  }
  if (Marca == QLatin1String("CUMI")) {
    const QString tabela = cumpas ? QStringLiteral("CUM_CUMPAS_PEDIDO_ITENS") : QStringLiteral("CUM_PARTNET");
    struct TPedido {
      double BO, Atendida, QtdNota;
      QString Pedido, Situacao;
      QVariant Sequencia;
    };
    QList<TPedido> pedidos;
    // Joins the invoice lines for their quantities, so it must run before those lines are deleted
    // below. A line matches by the ordered item or by its substitute.
    QSqlQuery& q = c.Consulta(
        QStringLiteral("select P.QUANTIDADE_BO, P.QTD_ATENDIDA, P.PEDIDO, P.SEQUENCIA, P.SITUACAO_ITEM, I.QUANTIDADE "
                       "from %1 P join FAT_MOVIMENTO_ITEM I on I.EMPRESA = P.EMPRESA and I.REVENDA = P.REVENDA and "
                       "I.NUMERO_NOTA_FISCAL = P.NUMERO_NOTA_SAIDA and I.SERIE_NOTA_FISCAL = P.SERIE_NOTA_SAIDA and "
                       "I.TIPO_TRANSACAO = P.TIPO_TRANSACAO_SAIDA and I.CONTADOR = P.CONTADOR_SAIDA and "
                       "(I.ITEM_ESTOQUE = P.ITEM_ESTOQUE_CUMMINS or I.ITEM_ESTOQUE = P.ITEM_SUBSTITUTO_CUMMINS) where "
                       "P.EMPRESA = ? and P.REVENDA = ? and P.NUMERO_NOTA_SAIDA = ? and P.SERIE_NOTA_SAIDA = 'R' and "
                       "P.TIPO_TRANSACAO_SAIDA = ? and P.CONTADOR_SAIDA = 0")
            .arg(tabela),
        nota);
    while (q.next())
      pedidos.append({Num(q.value(0)), Num(q.value(1)), Num(q.value(5)), Txt(q.value(2)), Txt(q.value(4)), q.value(3)});
    q.finish();
    for (const TPedido& p : pedidos) {
      // Takes the whole part of the rounded invoiced quantity off the attended one: with 10
      // attended and a rounded quantity of 4, 6 remain.
      const double atendida = p.Atendida - std::trunc(ArredondaValor(0, p.QtdNota));
      QString sets = libera + QStringLiteral(", SITUACAO_ITEM = ?, QTD_ATENDIDA = ?");
      // A back-order quantity below 1 gives 'S', otherwise 'B'; 0.5 still counts as none.
      QVariantList v{p.BO < 1 ? QStringLiteral("S") : QStringLiteral("B"), atendida};
      if (p.BO >= 1 && p.Situacao == QLatin1String("N")) {
        sets += QStringLiteral(", QTD_SELECAO = coalesce(QTD_SELECAO, 0) + ?");
        // Adds the attended quantity as read, before the reduction above. Its value must follow
        // the first two, as its placeholder is appended after theirs.
        v << p.Atendida;
      }
      guarda(QStringLiteral("update %1 set %2").arg(tabela, sets) + saida + QStringLiteral(" and PEDIDO = ? and SEQUENCIA = ?"),
             v + nota + QVariantList{p.Pedido, p.Sequencia});
    }
    if (!pedidos.isEmpty() && cumpas) MarcaPedidoCumpasAtualizado(conexao, Empresa, Revenda, pedidos.last().Pedido);
  }
  // From here the note can no longer be read, so every step that needs its rows stands above.
  guarda(QStringLiteral("delete from FAT_MOVIMENTO_ITEM") + notaWhere, nota);
  guarda(QStringLiteral("delete from FAT_MOVIMENTO_CAPA") + notaWhere, nota);
  if (!Txt(fatOperacao).isEmpty()) {
    // The operation's date comes as a date literal of the database; its date is bound, the text is
    // never written into the statement.
    const QDate data = DataDoLiteralSQL(DataOperacao);
    // Without a usable date the operation stays and the caller gets a message with at most 40
    // characters of the text received; the deletions already made stand.
    if (!data.isValid()) {
      FsPbMensagemTran = QStringLiteral("Data da operação inválida [%1]: a operação %2 não foi excluída.")
                             .arg(DataOperacao.left(40), Txt(fatOperacao));
      qCWarning(lcPecaServer) << "auto-turnover cancellation:" << FsPbMensagemTran;
      resultado = false;
    } else {
      // The cast drops any time of day, so an operation stored with an hour still matches the
      // bound date.
      guarda(QStringLiteral("delete from FAT_OPERACAO where EMPRESA = ? and REVENDA = ? and cast(DTA_OPERACAO as date) "
                            "= ? and OPERACAO = ?"),
             {Empresa, Revenda, data, fatOperacao});
    }
  }
  return resultado;
}
