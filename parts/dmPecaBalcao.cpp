// TdmPeca: the counter-sale routines: reading a scanned code (part or box barcode, Mercedes-Benz
// label), writing a line of a counter service, and moving the consignment stock a customer keeps
// when the consignment invoices of a service are issued or cancelled.
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <vector>

#include "core/Aplicacao.h"
#include "parts/ComandosNota.h"
#include "parts/dmPeca.h"
#include "parts/dmPecaApoio.h"
#include "parts/dmPecaTipos.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/numeracao/Numeracao.h"
#include "platform/rtl/SysUtils.h"

using namespace ApoioPeca;

// Tries the label layout first, when the brand is MBB and the trimmed code has more than 10
// characters, then the piece barcode and then the box barcode. On a hit the dataset stays on the
// row found, from which the barcode branches read the part. An empty code or a null dataset
// returns the default record.
TItemEstoque TdmPeca::GetItemEstoque(const QString& cod_barra, TDataSet* dataset, int qtdEmbalagem) {
  TItemEstoque r;
  const QString codigo = cod_barra.trimmed();
  if (codigo.isEmpty() || !dataset) return r;
  const QString publico = QStringLiteral("ITEM_ESTOQUE_PUB");

  if (Aplicacao && Aplicacao->Marca() == QLatin1String("MBB") && codigo.size() > 10) {
    // A label: letter prefix, part code, colour and an eight-place quantity at the end.
    QString texto = cod_barra;
    r.COM_LETRA = true;
    static const QRegularExpression letra(QStringLiteral("^[A-Z]{1,3}"));
    const QRegularExpressionMatch ml = letra.match(texto);
    if (ml.hasMatch()) {
      r.LETRA = ml.captured(0).trimmed();
      texto.remove(ml.capturedStart(0), ml.capturedLength(0));
    }
    const double padrao =
        qtdEmbalagem == 1 ? dataset->FieldByName(QStringLiteral("QTD_EMBALAGEM"))->AsFloat() : 1.0;
    // The last eight characters count as the quantity when they are digits or commas that convert
    // to a number. Example: "A1234567890 9040 00000002" loses the prefix "A", gives quantity 2,
    // and leaves the words "1234567890" and "9040" as part and colour. A quantity of zero takes
    // the default but is still cut from the text.
    static const QRegularExpression quantidade(QStringLiteral("[\\d,]{8}$"));
    const QRegularExpressionMatch mq = quantidade.match(texto);
    double q = 0;
    if (mq.hasMatch() && TryStrToFloat(mq.captured(0), q, FormatSettings())) {
      r.QUANTIDADE = q > 0 ? q : padrao;
      texto.remove(quantidade);
    } else {
      r.QUANTIDADE = padrao;
    }
    static const QRegularExpression palavra(QStringLiteral("[^ ]+"));
    QStringList palavras;
    for (auto it = palavra.globalMatch(texto); it.hasNext();) palavras << it.next().captured(0);
    // value() returns an empty string for a word that is not there, so a label without a colour
    // needs no test of its own.
    r.COD_ITEM = palavras.value(0);
    r.COD_COR = palavras.value(1);
    if (dataset->Locate(publico, r.ITEM_ESTOQUE_PUB())) return r;
    // The same words are searched again with COM_LETRA off, as ITEM_ESTOQUE_PUB() is evaluated
    // anew for each Locate.
    r.COM_LETRA = false;
    if (dataset->Locate(publico, r.ITEM_ESTOQUE_PUB())) return r;
    // The words matched no part, so they are cleared: the barcode searches below run only while
    // ITEM_ESTOQUE_PUB() is empty. LETRA and QUANTIDADE keep what the label gave, so when nothing
    // is found a filled quantity does not mean that a part was recognised.
    r.COD_ITEM.clear();
    r.COD_COR.clear();
  }
  // The piece barcode comes before the box barcode, so a code registered as both counts as 1
  // piece, not as a box of QTD_EMBALAGEM pieces.
  if (r.ITEM_ESTOQUE_PUB().isEmpty() && dataset->Locate(QStringLiteral("COD_BARRA"), codigo)) {
    r.COD_ITEM = dataset->FieldByName(publico)->AsString();
    r.QUANTIDADE = 1;
    return r;
  }
  if (r.ITEM_ESTOQUE_PUB().isEmpty() && dataset->Locate(QStringLiteral("COD_BARRA_CAIXA"), codigo)) {
    r.COD_ITEM = dataset->FieldByName(publico)->AsString();
    r.QUANTIDADE = dataset->FieldByName(QStringLiteral("QTD_EMBALAGEM"))->AsFloat();
  }
  return r;
}

// Returns false for whatever fails, including a missing connection, since Conexao() raises inside
// the try; the cause is not passed on, so the caller can tell the user no more than that the line
// was not written.
bool TdmPeca::GravaItemBalcao(int Empresa, int Revenda, int Usuario, int Contato, int ItemEstoque, double Qtde,
                              double QtdeDisponivel, double VlrDesconto, double VlrUnitario, double VlrTotal,
                              bool Compromete) {
  try {
    TComandosNota c(Conexao());
    // Three outcomes: without Compromete the line gets 0 and "N"; with it and 5 available it gets
    // 5 and "S"; with it and 0 available it gets 0 and a null flag, typed as text so that it can
    // be bound as a parameter.
    QVariant comprometida = 0.0, comprometido = QStringLiteral("N");
    if (Compromete) {
      comprometida = QtdeDisponivel != 0 ? QtdeDisponivel : 0.0;
      comprometido = QtdeDisponivel != 0 ? QVariant(QStringLiteral("S")) : QVariant(QMetaType::fromType<QString>());
    }
    // The attendance's lines run as their highest + 1, drawn through the numbering routine.
    NumeraPecas(c,
                {QStringLiteral("PEC_PECA_BALCAO"),
                 QStringLiteral("ORDEM"),
                 {QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("ATENDE_BALCAO")},
                 {Empresa, Revenda, Contato},
                 QStringLiteral("a linha do atendimento de balcão %1").arg(Contato)},
                [&](int ordem) {
                  // The insert runs inside the callback because the line number exists only there.
                  // The values follow the order of the column list, with ORDEM ahead of
                  // ATENDE_BALCAO.
                  c.Executa(QStringLiteral("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, USUARIO, ORDEM, "
                                           "ATENDE_BALCAO, ITEM_ESTOQUE, QTDE_DISPONIVEL, QUANTIDADE, VAL_DESCONTO, "
                                           "VAL_UNITARIO, VAL_TOTAL, QTDE_COMPROMETIDA, COMPROMETIDO) values (?, ?, ?, "
                                           "?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                            {Empresa, Revenda, Usuario, ordem, Contato, ItemEstoque, QtdeDisponivel, Qtde, VlrDesconto,
                             VlrUnitario, VlrTotal, comprometida, comprometido});
                });
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Goes from the contact to its consignment location and customer, from the location to its
// shipping and return transaction types, and from these to the invoice lines that move the
// customer's stock. Returns false when the contact has no location or customer, when there are no
// lines or no consignment rows, or on an exception.
bool TdmPeca::MovimentaItensCws(const QString& sPfEmpresa, const QString& sPfRevenda, const QString& sPfContato,
                                const QString& sPsNroNfCws, const QString& sPsSerieNfCws, bool bPfCancelamento) {
  try {
    TComandosNota c(Conexao());
    const int empresa = Aplicacao ? Aplicacao->Empresa() : 0, revenda = Aplicacao ? Aplicacao->Revenda() : 0;
    QVariant local, cliente;
    {
      QSqlQuery& q = c.Consulta(QStringLiteral("select ID_LOCAL_OPERACAO_CWS, ID_CLIENTE_CWS from CAC_CONTATO where "
                                               "EMPRESA = ? and REVENDA = ? and CONTATO = ?"),
                                {sPfEmpresa, sPfRevenda, sPfContato});
      if (q.next()) {
        local = q.value(0);
        cliente = q.value(1);
      }
      q.finish();
    }
    if (!local.isValid() || local.isNull() || !cliente.isValid() || cliente.isNull()) return false;
    QString envio, retorno;
    {
      QSqlQuery& q = c.Consulta(QStringLiteral("select TIPO_TRANSACAO_ENVIO, TIPO_TRANSACAO_RETORNO from "
                                               "SCA_LOCAL_OPERACAO_CWS where EMPRESA = ? and REVENDA = ? and "
                                               "ID_LOCAL_OPERACAO = ?"),
                                {sPfEmpresa, sPfRevenda, local});
      if (q.next()) {
        envio = Txt(q.value(0));
        retorno = Txt(q.value(1));
      }
      q.finish();
    }
    struct TLinha {
      QString Transacao;
      int Item;
      double Quantidade;
    };
    // The lines are copied to memory so that the select is finished before further commands go
    // through the same c.
    std::vector<TLinha> linhas;
    {
      QSqlQuery& q = c.Consulta(
          QStringLiteral("select C.NUMERO_NOTA_FISCAL, C.SERIE_NOTA_FISCAL, C.TIPO_TRANSACAO, I.ITEM_ESTOQUE, "
                         "I.QUANTIDADE from FAT_MOVIMENTO_CAPA C join FAT_MOVIMENTO_ITEM I on (I.EMPRESA = C.EMPRESA "
                         "and I.REVENDA = C.REVENDA and I.NUMERO_NOTA_FISCAL = C.NUMERO_NOTA_FISCAL and "
                         "I.SERIE_NOTA_FISCAL = C.SERIE_NOTA_FISCAL and I.TIPO_TRANSACAO = C.TIPO_TRANSACAO and "
                         "I.CONTADOR = C.CONTADOR) where C.EMPRESA = ? and C.REVENDA = ? and C.CONTATO = ? and "
                         "C.TIPO_TRANSACAO in (?, ?) order by C.NUMERO_NOTA_FISCAL, I.ORDEM_TRANSACAO"),
          {empresa, revenda, sPfContato, envio, retorno});
      while (q.next()) linhas.push_back({Txt(q.value(2)), q.value(3).toInt(), Num(q.value(4))});
      q.finish();
    }
    if (linhas.empty()) return false;
    QHash<int, int> saldos;  // rows of the customer per part
    {
      QSqlQuery& q = c.Consulta(QStringLiteral("select ITEM_ESTOQUE from SCA_CLIENTE_ITENS_CWS where EMPRESA = ? and "
                                               "REVENDA = ? and ID_CLIENTE_CWS = ?"),
                                {empresa, revenda, cliente});
      while (q.next()) ++saldos[q.value(0).toInt()];
      q.finish();
    }
    // A customer without consignment rows is a failure, but one whose rows match none of the
    // invoiced parts still ends in true, with nothing updated.
    if (saldos.isEmpty()) return false;
    for (const TLinha& l : linhas) {
      // The update below selects by customer and part, so with two rows for a part it would add
      // the full quantity to both.
      if (saldos.value(l.Item) != 1) continue;  // a part without exactly one consignment row is skipped
      // The balance moves in whole units, rounded line by line: 2.4 moves 2 and 2.6 moves 3.
      const int quantidade = qRound(l.Quantidade);
      // Shipping adds and return subtracts, and a cancellation reverses both. A shipping line of 3
      // gives true != false, so +3; when cancelled, true != true, so -3. A return line of 3 gives
      // -3, and +3 when cancelled.
      const bool soma = (l.Transacao == envio) != bPfCancelamento;
      // A null balance counts as 0. Two lines of the same part add up, because the second update
      // starts from the result of the first. The invoice number and series stored are those passed
      // in, not those of the line.
      c.Executa(QStringLiteral("update SCA_CLIENTE_ITENS_CWS set QTD_CLIENTE = coalesce(QTD_CLIENTE, 0) + ?, "
                               "NUMERO_NOTA_FISCAL = ?, SERIE_NOTA_FISCAL = ?, DTA_ENTRADA_SAIDA = ? where EMPRESA = ? "
                               "and REVENDA = ? and ID_CLIENTE_CWS = ? and ITEM_ESTOQUE = ?"),
                {soma ? quantidade : -quantidade, sPsNroNfCws, sPsSerieNfCws, QDateTime::currentDateTime(), empresa,
                 revenda, cliente, l.Item});
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
