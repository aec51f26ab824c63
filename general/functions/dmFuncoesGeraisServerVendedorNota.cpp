// The general-functions server: the salespersons of an invoice (FAT_NOTAS_VENDEDOR): one normal
// salesperson, the first one, and any number of aggregate ones. Every value is bound.
#include "core/dmConexao.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "platform/data/Field.h"
#include "platform/data/SQLDataSet.h"
#include "util/MessageCallback.h"

namespace {

// Answers which salespersons an invoice has, and adds, replaces or removes one of them.
// ManutencaoVendedorNota first asks ExisteVendedorTipo about the present state, then picks the one
// statement that fits or refuses with a message. Both use this key condition and the shared
// sdsAux, and bind their values by position, so the order of the names here and of the values in
// ValoresNotaVendedor must stay the same. No transaction is opened here; a statement runs in
// whatever transaction the connection has.
const char kChaveNotaVendedor[] =
    "EMPRESA = :Empresa and REVENDA = :Revenda and NUMERO_NOTA_FISCAL = :Nota and SERIE_NOTA_FISCAL = :Serie and "
    "TIPO_TRANSACAO = :Transacao and CONTADOR = :Contador";

QVariantList ValoresNotaVendedor(int Empresa, int Revenda, double NotaFiscal, const QString& Serie,
                                 const QString& TipoTransacao, int Contador) {
  // The invoice number arrives as a double and is bound as a whole number, 1234.0 as 1234; a
  // fraction would be cut off.
  return {Empresa, Revenda, static_cast<qint64>(NotaFiscal), Serie, TipoTransacao, Contador};
}

}  // namespace

// Kind "A" counts aggregate rows, "N" counts normal ones including those with a null kind, and any
// other text counts all rows of the invoice. Vendedor -1 means any salesperson. The dataset is
// closed again before the answer, so calls can follow one another.
bool TdmFuncoesGeraisServer::ExisteVendedorTipo(int Empresa, int Revenda, double NotaFiscal, const QString& Serie,
                                                const QString& TipoTransacao, int Contador,
                                                const QString& TipoVendedor, int Vendedor) {
  QString sql = QStringLiteral("select count(*) from FAT_NOTAS_VENDEDOR where ") + QLatin1String(kChaveNotaVendedor);
  QVariantList valores = ValoresNotaVendedor(Empresa, Revenda, NotaFiscal, Serie, TipoTransacao, Contador);
  const QString tipo = TipoVendedor.trimmed().toUpper();
  if (tipo == QLatin1String("A"))
    sql += QStringLiteral(" and TIPO_VENDEDOR = 'A'");
  else if (tipo == QLatin1String("N"))
    sql += QStringLiteral(" and (TIPO_VENDEDOR = 'N' or TIPO_VENDEDOR is null)");
  // Any other kind: any salesperson of the invoice.
  if (Vendedor != -1) {
    // Appended last in both the text and the list, which keeps the positions in step.
    sql += QStringLiteral(" and VENDEDOR = :Vendedor");
    valores << Vendedor;
  }
  sdsAux->Close();
  sdsAux->SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
  sdsAux->SetCommandText(sql);
  for (int i = 0; i < valores.size() && i < sdsAux->ParamCount(); ++i) sdsAux->Params()[i].SetValue(valores[i]);
  sdsAux->Open();
  // A count(*) returns one row even when it counts nothing, so the number decides and not the
  // presence of a row.
  const bool existe = !sdsAux->IsEmpty() && sdsAux->Fields()[0]->AsInteger() > 0;
  sdsAux->Close();
  return existe;
}

// True means that the statement ran. False covers a refusal, an unknown operation, an UPDATE
// without a new salesperson and an exception; only refusals send a message to the callback.
bool TdmFuncoesGeraisServer::ManutencaoVendedorNota(const QString& TipoOperacao, int Empresa, int Revenda,
                                                    double NotaFiscal, const QString& Serie,
                                                    const QString& TipoTransacao, int Contador, int Vendedor,
                                                    const QString& TipoVendedor, TDBXCallback* cbPfMensagem,
                                                    int NovoVendedor) {
  try {
    const bool temNormal = ExisteVendedorTipo(Empresa, Revenda, NotaFiscal, Serie, TipoTransacao, Contador, "N", -1);
    const bool temAgregado =
        ExisteVendedorTipo(Empresa, Revenda, NotaFiscal, Serie, TipoTransacao, Contador, "A", -1);
    // Asks for both kinds, so a salesperson counts as present whether normal or aggregate.
    auto naNota = [&](int v) {
      return ExisteVendedorTipo(Empresa, Revenda, NotaFiscal, Serie, TipoTransacao, Contador, "N", v) ||
             ExisteVendedorTipo(Empresa, Revenda, NotaFiscal, Serie, TipoTransacao, Contador, "A", v);
    };
    const bool vendedorNaNota = naNota(Vendedor);
    // The test for -1 has to come first: ExisteVendedorTipo reads -1 as any salesperson, so an
    // invoice with any normal or aggregate one would seem to hold the new one already.
    const bool novoNaNota = NovoVendedor != -1 && naNota(NovoVendedor);
    QString tipo = TipoVendedor.trimmed().toUpper();
    if (tipo.isEmpty()) tipo = QStringLiteral("N");
    const QString operacao = TipoOperacao.trimmed().toUpper();
    const QVariantList chave = ValoresNotaVendedor(Empresa, Revenda, NotaFiscal, Serie, TipoTransacao, Contador);
    auto executa = [&](const QString& sql, const QVariantList& valores) {
      sdsAux->Close();
      sdsAux->SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
      sdsAux->SetCommandText(sql);
      for (int i = 0; i < valores.size() && i < sdsAux->ParamCount(); ++i) sdsAux->Params()[i].SetValue(valores[i]);
      sdsAux->ExecSQL();
    };
    const QString jaAssociado =
        QStringLiteral("[Erro 2353] O vendedor selecionado já está associado a esta nota fiscal.");

    if (operacao == QLatin1String("INSERT")) {
      if (vendedorNaNota) {
        EnviaMensagemServidor(cbPfMensagem, QStringLiteral("mtError"), jaAssociado);
        return false;
      }
      // The stored kind follows from the invoice and not from TipoVendedor: without a normal
      // salesperson the new one becomes N, otherwise A. Adding 7 and then 9 to an empty invoice
      // stores 7 as N and 9 as A.
      executa(QStringLiteral("insert into FAT_NOTAS_VENDEDOR (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                             "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, VENDEDOR, TIPO_VENDEDOR) values (:Empresa, "
                             ":Revenda, :Nota, :Serie, :Transacao, :Contador, :Vendedor, :Tipo)"),
              chave + QVariantList{Vendedor, temNormal ? QStringLiteral("A") : QStringLiteral("N")});
      return true;
    }
    if (operacao == QLatin1String("UPDATE")) {
      if (NovoVendedor == -1) return false;
      // This also refuses a change of a salesperson to the same number, since that one is already
      // on the invoice.
      if (novoNaNota) {
        EnviaMensagemServidor(cbPfMensagem, QStringLiteral("mtError"), jaAssociado);
        return false;
      }
      // :Novo is the first parameter in the text, so its value goes before the key and the old
      // salesperson last. The kind is not touched: whoever replaces a normal salesperson is normal
      // too.
      executa(QStringLiteral("update FAT_NOTAS_VENDEDOR set VENDEDOR = :Novo where ") +
                  QLatin1String(kChaveNotaVendedor) + QStringLiteral(" and VENDEDOR = :Vendedor"),
              QVariantList{NovoVendedor} + chave + QVariantList{Vendedor});
      return true;
    }
    if (operacao == QLatin1String("DELETE")) {
      // The kind in the condition limits the delete to the aggregate row of this salesperson.
      if (tipo == QLatin1String("A") && temAgregado) {
        executa(QStringLiteral("delete from FAT_NOTAS_VENDEDOR where ") + QLatin1String(kChaveNotaVendedor) +
                    QStringLiteral(" and VENDEDOR = :Vendedor and TIPO_VENDEDOR = 'A'"),
                chave + QVariantList{Vendedor});
        return true;
      }
      // Keeps an invoice from being left with aggregates but no normal salesperson: with 7 as N
      // and 9 as A, 9 must go before 7 can.
      if (tipo == QLatin1String("N") && temAgregado) {
        EnviaMensagemServidor(
            cbPfMensagem, QStringLiteral("mtError"),
            QStringLiteral("[Erro 2354] O vendedor normal não pode ser excluído se existirem vendedores agregados"));
        return false;
      }
      executa(QStringLiteral("delete from FAT_NOTAS_VENDEDOR where ") + QLatin1String(kChaveNotaVendedor) +
                  QStringLiteral(" and VENDEDOR = :Vendedor"),
              chave + QVariantList{Vendedor});
      // An empty kind and -1 count every remaining row. The delete has already run, so the message
      // only informs and the answer stays true.
      if (!ExisteVendedorTipo(Empresa, Revenda, NotaFiscal, Serie, TipoTransacao, Contador, QString(), -1))
        EnviaMensagemServidor(cbPfMensagem, QStringLiteral("mtError"),
                              QStringLiteral("[Erro 2355] Observe que a nota fiscal não possui mais nenhum vendedor. "
                                             "\r\nNotas fiscais sem vendedor podem afetar a emissão de vários "
                                             "relatórios!"));
      return true;
    }
    return false;
  } catch (const std::exception&) {
    // The dataset is shared, so it is closed here too rather than left open for its next user. The
    // error text is not passed on; the caller sees only false.
    sdsAux->Close();
    return false;
  }
}
