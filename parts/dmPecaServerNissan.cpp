// Purchase-order import of a file (with Nissan's order rules where they apply) and the Nissan
// parts feed of an invoice. Values bound, on the module's connection.
#include <QLoggingCategory>
#include <cmath>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "parts/ComandosNota.h"
#include "parts/dmPecaServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacket.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/numeracao/Numeracao.h"
#include "platform/rtl/SysUtils.h"

// Turns each row of an incoming data packet into an order line, writing the outcome back into that
// row's MENSAGEM, and separately copies the parts of an invoice into ITC_PECAS. The import runs in
// one transaction: a row whose part is unknown or refused is skipped with a message, while an
// exception undoes the whole batch. When the Nissan rules apply, ConfereNissan judges each part
// before anything is inserted. The feed opens no transaction of its own and reads all its parts
// before numbering and inserting them one by one.
Q_DECLARE_LOGGING_CATEGORY(lcPecaServer)

namespace {

// Nissan's check of a part for an order: empty when it may be ordered.
QString ConfereNissan(TComandosNota& c, int empresa, int revenda, int item, const QString& origemPermitida) {
  const QString codigo = QString::number(item);
  // The purchase block is tested before the origin, so a part blocked with "M" gets this message
  // even when its origin would pass.
  if (Txt(c.Escalar(QStringLiteral("select TIPO_BLOQUEIO from PEC_ITEM_REVENDA where EMPRESA = ? and REVENDA = ? and "
                                   "ITEM_ESTOQUE = ?"),
                    {empresa, revenda, item})) == QLatin1String("M"))
    return QStringLiteral("Item ") + codigo +
           QStringLiteral(" bloqueado para compra.Não será possível incluir no pedido.\r\n");
  const QString origem = Txt(c.Escalar(
      QStringLiteral("select ORIGEM_NISSAN from NIS_ITEM_ESTOQUE where ITEM_ESTOQUE = ? and EMPRESA = ?"), {item, empresa}));
  QString rotulo;
  // Permission "N" stands for origin NBA, "D" for DSH and "A" for either. Any other value, an
  // empty one included, returns no message, so the origin then restricts nothing.
  if (origemPermitida == QLatin1String("N"))
    rotulo = QStringLiteral("NBA");
  else if (origemPermitida == QLatin1String("D"))
    rotulo = QStringLiteral("DSH");
  else if (origemPermitida == QLatin1String("A"))
    rotulo = QStringLiteral("NBA / DSH");
  else
    return {};
  // With "A" the label "NBA / DSH" is only text for the message, so the two origins are compared
  // one by one; for "N" and "D" the label is itself the origin wanted. Permission "N" passes NBA
  // and refuses DSH.
  const bool passa = origemPermitida == QLatin1String("A")
                         ? (origem == QLatin1String("NBA") || origem == QLatin1String("DSH"))
                         : origem == rotulo;
  if (passa) return {};
  return QStringLiteral("Item ") + codigo +
         QStringLiteral(" não é da Origem permitida para pedidos Nissan (%1). O mesmo não sera considerado no pedido.")
             .arg(rotulo) +
         QStringLiteral("\r\n");
}

}  // namespace

bool TdmPecaServer::ImportaPedidoLayout1(int iPfEmpresa, int iPfRevenda, const QString& sPfPedido,
                                         TDataPacket& oPfArquivo) {
  TClientDataSet arquivo;
  arquivo.SetData(oPfArquivo);
  arquivo.Open();
  bool ok = true;
  bool transacao = false;
  try {
    TComandosNota c(dmConexao ? dmConexao->SQLConnection : nullptr);
    // The flag is set only once the transaction has begun, so the handler below does not roll back
    // one that failed to start.
    transacao = dmConexao->IniciaTransacao();
    if (!transacao) throw Exception(dmConexao->GetMensagemErro());
    // Without an Aplicacao these fall back to the parameters, but nissan is then false too, and
    // only the Nissan checks use them.
    const int empresaSessao = Aplicacao ? Aplicacao->Empresa() : iPfEmpresa;
    const int revendaSessao = Aplicacao ? Aplicacao->Revenda() : iPfRevenda;
    // The brand is tested first, so other brands do not query NIS_PARAMETRO here. Both the brand
    // and the "S" switch are needed for the Nissan rules.
    const bool nissan = Aplicacao && Aplicacao->Marca() == QLatin1String("NISS") &&
                        Txt(c.Escalar(QStringLiteral("select UTILIZA_RIM_NISSAN from NIS_PARAMETRO where EMPRESA = ? "
                                                     "and REVENDA = ?"),
                                      {iPfEmpresa, iPfRevenda})) == QLatin1String("S");
    QString origemPermitida;
    if (nissan)
      origemPermitida = Txt(c.Escalar(
          QStringLiteral("select ORIGEM_ITEM_PEDIDO from NIS_PARAMETRO where EMPRESA = ? and REVENDA = ?"),
          {empresaSessao, revendaSessao}));
    for (arquivo.First(); !arquivo.Eof(); arquivo.Next()) {
      const QString publico = arquivo.FieldByName(QStringLiteral("ITEM"))->AsString().trimmed();
      int item = 0;
      QString descricao;
      bool achou = false;
      {
        // The public code of the file is resolved to the internal item number that the later
        // statements use. The inner join needs the part both in the catalogue and at this
        // dealership, and only the first match is taken.
        QSqlQuery& q = c.Consulta(
            QStringLiteral("select R.ITEM_ESTOQUE, E.DES_ITEM_ESTOQUE from PEC_ITEM_REVENDA R join PEC_ITEM_ESTOQUE E "
                           "on E.EMPRESA = R.EMPRESA and E.ITEM_ESTOQUE = R.ITEM_ESTOQUE where R.EMPRESA = ? and "
                           "R.REVENDA = ? and E.ITEM_ESTOQUE_PUB = ?"),
            {iPfEmpresa, iPfRevenda, publico});
        if (q.next()) {
          achou = true;
          item = q.value(0).toInt();
          descricao = Txt(q.value(1));
        }
        q.finish();
      }
      // Edit mode is entered before the outcome is known, because every outcome writes a message;
      // each path must therefore Post before moving to the next row.
      arquivo.Edit();
      // An unknown part does not fail the import: the row gets its message, nothing is inserted
      // for it and the loop goes on.
      if (!achou) {
        arquivo.FieldByName(QStringLiteral("MENSAGEM"))
            ->SetAsString(QStringLiteral("Item não cadastrado/movimentado na revenda."));
        arquivo.Post();
        continue;
      }
      // Fractions are cut, not rounded: 2.7 is ordered as 2. The same whole number goes into the
      // order line and into QTD_PEDIDA below, which keeps the two in step.
      const double quantidade = std::trunc(arquivo.FieldByName(QStringLiteral("QUANTIDADE"))->AsFloat());
      const double valor = arquivo.FieldByName(QStringLiteral("VALOR"))->AsFloat();
      QVariant ordem(QMetaType(QMetaType::Int));
      if (nissan) {
        const QString mensagem = ConfereNissan(c, empresaSessao, revendaSessao, item, origemPermitida);
        if (!mensagem.isEmpty()) {
          arquivo.FieldByName(QStringLiteral("MENSAGEM"))->SetAsString(mensagem);
          arquivo.Post();
          continue;
        }
        // The position is the number of lines the order already has plus one. Lines inserted
        // earlier in this transaction are counted as well, so an order holding 3 lines gives 4 to
        // the first new part and 5 to the second.
        ordem = c.Escalar(QStringLiteral("select count(*) from PEC_ITEM_PEDIDO where EMPRESA = ? and REVENDA = ? and "
                                         "PEDIDO = ?"),
                          {iPfEmpresa, iPfRevenda, sPfPedido})
                    .toInt() +
                1;
      }
      // The Nissan insert differs only by STATUS_PD001, set to 'P', and the line's position; a
      // change to the common columns has to be made in both statements.
      if (nissan)
        c.Executa(QStringLiteral("insert into PEC_ITEM_PEDIDO (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE, QTDE_PEDIDA, "
                                 "QTDE_BAIXADA, SITUACAO, QTDE_VINCULADA, QTDE_BO_TRANSPORTE, PRECO_UNITARIO, "
                                 "STATUS_PD001, ORDEM_ITEM_PEDIDO) values (?, ?, ?, ?, ?, 0, '0', 0, 0, ?, 'P', ?)"),
                  {iPfEmpresa, iPfRevenda, sPfPedido, item, quantidade, valor, ordem});
      else
        c.Executa(QStringLiteral("insert into PEC_ITEM_PEDIDO (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE, QTDE_PEDIDA, "
                                 "QTDE_BAIXADA, SITUACAO, QTDE_VINCULADA, QTDE_BO_TRANSPORTE, PRECO_UNITARIO) values "
                                 "(?, ?, ?, ?, ?, 0, '0', 0, 0, ?)"),
                  {iPfEmpresa, iPfRevenda, sPfPedido, item, quantidade, valor});
      c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_PEDIDA = coalesce(QTD_PEDIDA, 0) + ? where EMPRESA = ? "
                               "and REVENDA = ? and ITEM_ESTOQUE = ?"),
                {quantidade, iPfEmpresa, iPfRevenda, item});
      arquivo.FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(descricao);
      arquivo.FieldByName(QStringLiteral("MENSAGEM"))->SetAsString(QStringLiteral("OK"));
      arquivo.Post();
    }
    // A failed commit is thrown as well, so it takes the same rollback path as a failed statement.
    if (!dmConexao->ComitaTransacao()) throw Exception(dmConexao->GetMensagemErro());
  } catch (const std::exception& e) {
    qCWarning(lcPecaServer) << "order import" << sPfPedido << "rolled back:" << e.what();
    // An exception can strike between Edit and Post; the open edit is dropped before the data is
    // taken out below.
    if (arquivo.Active() && arquivo.State() != dsBrowse) arquivo.Cancel();
    if (transacao && dmConexao) dmConexao->RollbackTransacao();
    ok = false;
  }
  // The packet goes back to the caller on success and on failure; the return value tells whether
  // the transaction was committed.
  oPfArquivo = arquivo.Data();
  return ok;
}

void TdmPecaServer::GravaMovPecasNissan(int pEmpresa, int pRevenda, int pNumeroNota, const QString& pSerie,
                                        const QString& pTransacao, int pContador) {
  try {
    TComandosNota c(dmConexao ? dmConexao->SQLConnection : nullptr);
    // Dealerships whose switch is not "S" leave here, before the invoice is read.
    if (Txt(c.Escalar(QStringLiteral("select INTEGRA_SIN_PECA from NIS_PARAMETRO where EMPRESA = ? and REVENDA = ?"),
                      {pEmpresa, pRevenda})) != QLatin1String("S"))
      return;
    struct TPeca {
      int Item;
      QString Publico, Descricao;
      double Disponivel, Preco;
    };
    QList<TPeca> pecas;
    // The quantity sent is the book stock less every reserved or committed figure, nulls counting
    // as zero: 10 in stock with 3 allocated and 2 in QTD_ORDEM gives 5. It describes the
    // dealership's stock, not the quantity invoiced. A part on two invoice lines comes back twice.
    QSqlQuery& q = c.Consulta(
        QStringLiteral(
            "select I.ITEM_ESTOQUE, E.ITEM_ESTOQUE_PUB, E.DES_ITEM_ESTOQUE, E.PRECO_PUBLICO_ATUAL, R.QTD_CONTABIL - "
            "(coalesce(R.QTD_NEGOCIACAO, 0) + coalesce(R.QTD_BOUTIQUE, 0) + coalesce(R.QTD_RES_OFICINA, 0) + "
            "coalesce(R.QTD_ALOCADA, 0) + coalesce(R.QTD_ORCADA, 0) + coalesce(R.QTD_LITIGIO, 0) + "
            "coalesce(R.QTD_TERCEIROS, 0) + coalesce(R.QTD_ORDEM, 0) + coalesce(R.QTD_CONFERENCIA, 0) + "
            "coalesce(R.QTD_FULFILLMENT, 0) + coalesce(R.QTD_NEGOCIACAO_FULFILLMEN, 0) + "
            "coalesce(R.QTD_COMPROMETIDA, 0)) from FAT_MOVIMENTO_ITEM I join PEC_ITEM_REVENDA R on R.EMPRESA = "
            "I.EMPRESA and R.REVENDA = I.REVENDA and R.ITEM_ESTOQUE = I.ITEM_ESTOQUE join PEC_ITEM_ESTOQUE E on "
            "E.EMPRESA = I.EMPRESA and E.ITEM_ESTOQUE = I.ITEM_ESTOQUE where I.EMPRESA = ? and I.REVENDA = ? and "
            "I.NUMERO_NOTA_FISCAL = ? and I.SERIE_NOTA_FISCAL = ? and I.TIPO_TRANSACAO = ? and I.CONTADOR = ? order "
            "by I.ORDEM"),
        {pEmpresa, pRevenda, pNumeroNota, pSerie, pTransacao, pContador});
    // The query yields the price before the quantity while TPeca holds them the other way round,
    // hence column 4 ahead of column 3. The list is filled first, so the cursor is finished before
    // the inserts start.
    while (q.next())
      pecas.append({q.value(0).toInt(), Txt(q.value(1)), Txt(q.value(2)), Num(q.value(4)), Num(q.value(3))});
    q.finish();
    for (const TPeca& p : pecas) {
      // The table's highest + 1, drawn through the numbering routine.
      NumeraPecas(c, {QStringLiteral("ITC_PECAS"), QStringLiteral("ID_PECA"), {}, {}, QStringLiteral("a peça do envio")},
                  [&](int id) {
                    // The insert runs inside the callback because it needs the number that the
                    // routine hands over as id.
                    c.Executa(QStringLiteral("insert into ITC_PECAS (ID_PECA, PARTNUMBER, DESCRICAO, QUANTIDADE, "
                                             "VAL_PECA, TIPO, PECA_KOVO) values (?, ?, ?, ?, ?, 'E', ?)"),
                              {id, p.Publico, p.Descricao, p.Disponivel, p.Preco, p.Item});
                  });
    }
  } catch (const std::exception& e) {
    // The feed never stops the invoice: its failure goes to the log.
    qCWarning(lcPecaServer) << "Nissan parts feed of invoice" << pNumeroNota << "failed:" << e.what();
  }
}
