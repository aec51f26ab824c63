// The posting of a parts invoice: the note's status after its lines, its cancellation and its exclusion.
#include "parts/dmPecaServer.h"

#include "parts/dmPecaServerTransacionaInterno.h"

// ============================================================================================
// Status of the note
// ============================================================================================

void TdmPecaServer::StatusNota(TComandosNota& c, TNotaPostagem& n) {
  // Runs for every operation, before the branches: "N" closes the note, "C" cancels it and keeps
  // its rows, and any other value falls through to the deletes at the end.
  c.Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set CALCULADO = 'F'") + kChaveNota, Chave(n));
  if (n.Operacao == QLatin1String("N")) {
    // The two totals are bound ahead of Chave(n) because the set clause comes before the key's
    // where in the text, and placeholders are filled by position.
    c.Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set STATUS = 'F', TOT_CUSTO_MEDIO = ?, "
                             "TOT_CUSTO_MEDIO_SEM_ICMSRET = ?") +
                  kChaveNota,
              QVariantList{n.SomaCusto, n.SomaCustoSemST} + Chave(n));
    return;
  }
  if (n.Operacao == QLatin1String("C")) {
    c.Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set STATUS = 'C', DTA_CANCELAMENTO_NOTA = ?, "
                             "USUARIO_CANCELAMENTO = ?") +
                  kChaveNota,
              QVariantList{DateTimeToQDate(n.Processamento), n.Usuario} + Chave(n));
    // Without an Aplicacao the client is 0, so the search below matches only entries recorded for
    // client 0.
    const int clienteRevenda = Aplicacao ? Aplicacao->ClienteRevenda() : 0;
    // Finds the entries that mirror this note in any REVENDA of the same company. The note number
    // is bound twice, as the entry's own number and as its NF_ORIGINAL_TRANS. An entry whose
    // STATUS is no longer 'A' is not selected and so stays.
    QSqlQuery& t =
        c.Consulta(QStringLiteral("select C.REVENDA, C.TIPO_TRANSACAO, C.CONTADOR from FAT_MOVIMENTO_CAPA C "
                                  "join FAT_TIPO_TRANSACAO T on T.TIPO_TRANSACAO = C.TIPO_TRANSACAO where "
                                  "C.EMPRESA = ? and C.CLIENTE = ? and C.NUMERO_NOTA_FISCAL = ? and "
                                  "C.NF_ORIGINAL_TRANS = ? and C.SERIE_NOTA_FISCAL = ? and C.STATUS = 'A' and "
                                  "T.TIPO = 'E' and T.SUBTIPO_TRANSACAO = 'T'"),
                   {n.Empresa, clienteRevenda, n.NotaFiscal, n.NotaFiscal, n.Serie});
    struct TChave {
      int Revenda;
      QString Transacao;
      int Contador;
    };
    // The rows are copied out and the query finished before the loop deletes from the very table
    // it was reading.
    QList<TChave> entradas;
    while (t.next()) entradas.append({t.value(0).toInt(), Txt(t.value(1)), t.value(2).toInt()});
    t.finish();
    for (const TChave& e : entradas) {
      // Same column order as kChaveNota expects, but branch, transaction and counter come from the
      // entry; using Chave(n) here would delete the cancelled note itself.
      const QVariantList k{n.Empresa, e.Revenda, n.NotaFiscal, n.Serie, e.Transacao, e.Contador};
      c.Executa(QStringLiteral("delete from FAT_MOVIMENTO_ITEM") + kChaveNota, k);
      c.Executa(QStringLiteral("delete from FAT_MOVIMENTO_CAPA") + kChaveNota, k);
      c.Executa(QStringLiteral("delete from OFI_FICHA_MOVIMENTO") + kChaveNota, k);
    }
    return;
  }
  // The capa is not in this list: it goes last, after the rows that share its key.
  QStringList tabelas{"VWB_PEDIDO_RECEBIDO",          "VWB_PEDIDO",         "VWB_PEDIDO_TERCEIRO",
                      "VWB_VENDA_NORMAL_NF",          "FAT_NFE_EVENTO",     "FAT_MOVIMENTO_IMPOSTOS",
                      "FAT_MOVIMENTO_ITEM_DEVOLUCAO", "FAT_MOVIMENTO_ITEM", "FAT_PARAMETROS_IMPORTACAO_XML"};
  for (const QString& t : tabelas) c.Executa(QStringLiteral("delete from ") + t + kChaveNota, Chave(n));
  if (n.Direcao == QLatin1String("S")) {
    c.Executa(QStringLiteral("delete from FAT_MOVIMENTO_SERVICO") + kChaveNota, Chave(n));
    c.Executa(QStringLiteral("delete from FAT_NOTAS_VENDEDOR") + kChaveNota, Chave(n));
    // With no chassis the OFI_FICHA_MOVIMENTO rows stay; otherwise only those of this chassis and
    // NRO_OS go.
    if (!n.Chassi.isEmpty())
      c.Executa(QStringLiteral("delete from OFI_FICHA_MOVIMENTO") + kChaveNota +
                    QStringLiteral(" and CHASSI = ? and NRO_OS = ?"),
                Chave(n) + QVariantList{n.Chassi, n.NroOS});
  }
  c.Executa(QStringLiteral("delete from FAT_MOVIMENTO_NFE") + kChaveNota, Chave(n));
  c.Executa(QStringLiteral("delete from FAT_MOVIMENTO_CAPA") + kChaveNota, Chave(n));
  // A capa that is still there after its delete turns the exclusion into an error instead of
  // passing unnoticed.
  if (c.Existe(QStringLiteral("select 1 from FAT_MOVIMENTO_CAPA") + kChaveNota, Chave(n)))
    throw EPostagem(QStringLiteral("[Erro 2213] Erro na Exclusão da Capa da Nota Fiscal."));
}
