// The general-functions client under two tax regimes: which entry invoice item a sale, workshop
// order or budget consumes, the link rows, and the balance lowered through the dual-taxation client.
#include <QSet>
#include <cmath>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeral.h"
#include "general/dmGeralServer.h"
#include "general/fiscal/BitributacaoMetodos.h"
#include "general/functions/dmFuncoesGerais.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/Field.h"
#include "platform/data/SQLDataSet.h"
#include "platform/ui/Dialogs.h"
#include "util/Log.h"

namespace {

// Ties the parts a sale, workshop order or budget uses to the entry invoice items they came from.
// Entries with a balance are read oldest first into memory; for invoices and orders the balance is
// lowered through dmGeral, and the link row is inserted once that succeeded. A refused entry is
// remembered by its key and the list is read again, since the copy in memory may be out of date.
// Budgets are linked without lowering a balance, and the cash closing puts back the balance of
// counter lines that were never invoiced.
const char* const kSqlDisponivelDuasTrib =
    "select D.*, I.ITEM_ESTOQUE_PUB, 0 QuantidadeUtilizada from PEC_PECA_DUAS_TRIBUTACOES D left join PEC_ITEM_ESTOQUE I "
    "on I.EMPRESA = D.EMPRESA and I.ITEM_ESTOQUE = D.ITEM_ESTOQUE where D.EMPRESA = :Empresa and D.REVENDA = :Revenda and D.ITEM_ESTOQUE = "
    ":Item and D.OPERACAO_ENTRADA_SAIDA = 'E' and D.QTDE_SALDO > 0 and D.STATUS = 'F' order by "
    "D.DATA_HORA_ENTRADA_SAIDA, D.ORDEM_ITEM_NF";

// Writes to the same file whose path the warning in ChamaGravaNotaPecPecaDuasTributacoes shows the
// user, so both must keep using ArquivoLogBitributacao.
void LogDuasTrib(const QString& Texto1, const QString& Texto2) {
  GravaLogRotativo(TdmGeralServer::ArquivoLogBitributacao(), Texto1, Texto2);
}

TSQLConnection* ConexaoDuasTrib() { return dmConexao ? dmConexao->SQLConnection : nullptr; }

// Values are bound by position, not by name: the first value goes to the first parameter of the
// SQL, and so on. Reordering the placeholders of a statement therefore means reordering its value
// list.
void PreparaDuasTrib(TSQLDataSet& ds, const QString& sql, const QVariantList& valores) {
  ds.SetSQLConnection(ConexaoDuasTrib());
  ds.SetCommandText(sql);
  // The loop stops at the shorter of the two lists, so surplus values are ignored and surplus
  // parameters stay unset.
  for (int i = 0; i < valores.size() && i < ds.ParamCount(); ++i) ds.Params()[i].SetValue(valores[i]);
}

// The rows are copied through a provider packet into a client dataset that the caller owns, so
// they outlive the local query. Callers can go back to the first row and run other statements
// while scrolling. The balances in it are those of the moment of reading.
std::unique_ptr<TClientDataSet> CarregaDuasTrib(const QString& sql, const QVariantList& valores) {
  TSQLDataSet ds;
  PreparaDuasTrib(ds, sql, valores);
  TDataSetProvider provedor;
  provedor.SetDataSet(&ds);
  auto cds = std::make_unique<TClientDataSet>();
  cds->SetData(provedor.GetPacket());
  cds->Open();
  return cds;
}

// Looks just at whether a row came back, which is why the statements given to it select the first
// row alone.
bool ExisteDuasTrib(const QString& sql, const QVariantList& valores) {
  TSQLDataSet ds;
  PreparaDuasTrib(ds, sql, valores);
  ds.Open();
  const bool r = !ds.IsEmpty();
  ds.Close();
  return r;
}

// Errors are not caught here: they reach the caller, and the cash closing relies on that to decide
// between going on and undoing.
void ExecutaDuasTrib(const QString& sql, const QVariantList& valores) {
  TSQLDataSet ds;
  PreparaDuasTrib(ds, sql, valores);
  ds.ExecSQL();
}

// The key of an entry invoice item, to pass over the entries that refused the quantity.
QString ChaveEntradaDuasTrib(TDataSet& e) {
  // Eight fields joined with a bar, for example 1|1|4500|U|C1|1|77|2. As the key is built from
  // values and not from a row position, it still identifies the entry after the list has been read
  // again.
  QStringList partes;
  for (const char* c : {"EMPRESA", "REVENDA", "NUMERO_NOTA_FISCAL", "SERIE_NOTA_FISCAL", "TIPO_TRANSACAO", "CONTADOR",
                        "ITEM_ESTOQUE", "ORDEM_ITEM_NF"})
    partes << e.FieldByName(QLatin1String(c))->AsString();
  return partes.join(QLatin1Char('|'));
}

// Positions on the first entry not refused yet; false when none is left.
bool PrimeiraEntradaLivre(TClientDataSet& entradas, const QSet<QString>& recusadas) {
  // Starts from the first row each time, because the list may have just been replaced, and leaves
  // the cursor on the entry found so that the caller can read its fields. Each refusal adds a key,
  // so the callers' loops move on to another entry or end.
  for (entradas.First(); !entradas.Eof(); entradas.Next())
    if (!recusadas.contains(ChaveEntradaDuasTrib(entradas))) return true;
  return false;
}

bool BaixaEntradaDuasTrib(TDataSet& e, int pItemEstoque, double quantidade) {
  // Without dmGeral the answer is the same as a refusal: the callers pass over the entry and write
  // no link for it.
  if (!dmGeral) return false;
  return dmGeral->SubtraiQuantidadeComSaldoPecPecaDuasTributacoes(
      e.FieldByName(QStringLiteral("EMPRESA"))->AsInteger(), e.FieldByName(QStringLiteral("REVENDA"))->AsInteger(),
      e.FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL"))->AsInteger(),
      e.FieldByName(QStringLiteral("SERIE_NOTA_FISCAL"))->AsString(),
      e.FieldByName(QStringLiteral("TIPO_TRANSACAO"))->AsString(), e.FieldByName(QStringLiteral("CONTADOR"))->AsInteger(),
      pItemEstoque, e.FieldByName(QStringLiteral("ORDEM_ITEM_NF"))->AsInteger(), quantidade);
}

// comLancamento is false for ChamaGravaOSPecPecaDuasTributacoes, which logs before it has read the
// launch number from the database.
QString TextoOficinaDuasTrib(const TNFRequest_Bitrib_Oficina& r, bool comLancamento) {
  return QStringLiteral(" Nro. Solicitacao : ") + QString::number(r.NroSolicitacao) +
         (comLancamento ? QStringLiteral(" Nro. Lançamento : ") + QString::number(r.NroLancamento) : QString()) +
         QStringLiteral(" Tipo Atendimento: ") + r.TipoAtendimento;
}

}  // namespace

std::unique_ptr<TClientDataSet> TdmFuncoesGerais::BuscaQtdDisponivel_PecPecaDuasTributacoes(int Empresa, int Revenda,
                                                                                            int pItemEstoque) {
  // The values follow the order of the placeholders: company, branch, item. When nothing has a
  // balance the result is an empty dataset, not a null pointer.
  return CarregaDuasTrib(QString::fromLatin1(kSqlDisponivelDuasTrib), {Empresa, Revenda, pItemEstoque});
}

// Derives the service type from two columns of the transaction type. Subtype A is tested first and
// wins over the workshop flag: A with flag S gives "A", another subtype with flag S gives "O", and
// everything else, an unknown transaction type included, gives "P".
QString TdmFuncoesGerais::TipoAtendimentoBitributacao(const QString& pTipoTransacao) {
  TSQLDataSet ds;
  PreparaDuasTrib(ds,
                  QStringLiteral("select SUBTIPO_TRANSACAO, UTILIZA_OFICINA from FAT_TIPO_TRANSACAO where "
                                 "TIPO_TRANSACAO = :Tipo"),
                  {pTipoTransacao});
  ds.Open();
  QString r = QStringLiteral("P");
  if (!ds.IsEmpty()) {
    if (ds.Fields()[0]->AsString().trimmed() == QLatin1String("A"))
      r = QStringLiteral("A");
    else if (ds.Fields()[1]->AsString().trimmed() == QLatin1String("S"))
      r = QStringLiteral("O");
  }
  ds.Close();
  return r;
}

// Links one entry per call and returns the quantity taken from it, which can be less than asked:
// for 10 pieces and an oldest balance of 4, it lowers and links 4 and returns 4. The caller has to
// compare the result with what it wanted. pComandText replaces the standard query for the first
// reading.
double TdmFuncoesGerais::GravaFatMovimentoItemReferencia(const TNFRequest_bitributacao& sLcClasseBitTribut,
                                                         int pItemEstoque, int pOrdem, double pQuantidade,
                                                         TClientDataSet* /*cdsConsultaInvent*/,
                                                         const QString& pComandText, const QString& pOpcao) {
  const TNFRequest_bitributacao& r = sLcClasseBitTribut;
  auto disponiveis = [&]() { return BuscaQtdDisponivel_PecPecaDuasTributacoes(r.Empresa, r.Revenda, pItemEstoque); };
  std::unique_ptr<TClientDataSet> entradas = pComandText.isEmpty() ? disponiveis() : CarregaDuasTrib(pComandText, {});
  // True while the entries come from the caller's query. Then the full quantity is tried and
  // QTDE_SALDO is not read, so that query need not have the column; the key and reference columns
  // it must have.
  bool daConsulta = !pComandText.isEmpty();
  QSet<QString> recusadas;
  while (PrimeiraEntradaLivre(*entradas, recusadas)) {
    TClientDataSet& e = *entradas;
    double quantidade = pQuantidade;
    if (!daConsulta) quantidade = std::min(pQuantidade, e.FieldByName(QStringLiteral("QTDE_SALDO"))->AsFloat());
    // With pOpcao "E" the balance is left alone and just the link is written. Otherwise lowering
    // comes before the insert, so a refused quantity never gets a link row.
    if (pOpcao != QLatin1String("E") && !BaixaEntradaDuasTrib(e, pItemEstoque, quantidade)) {
      // The entry no longer holds that much: read the entries again and take the next one.
      recusadas.insert(ChaveEntradaDuasTrib(e));
      // The assignment destroys the dataset that e refers to. The key had to be saved before it,
      // and e must not be used again in this pass.
      entradas = disponiveis();
      // From here on the list comes from the standard query, which has QTDE_SALDO, so the quantity
      // is capped by the balance.
      daConsulta = false;
      continue;
    }
    // Fifteen values in the order of the insert's columns: seven identify the consuming invoice
    // item, seven the entry item, and the last is the stock item. The note number is cast to a
    // 64-bit integer so that it is bound and logged without decimals or an exponent.
    const QVariantList valores{r.Empresa,
                               r.Revenda,
                               static_cast<qint64>(r.NumeroNotaFiscal),
                               r.SerieNotaFiscal,
                               r.TipoTransacao,
                               r.Contador,
                               pOrdem,
                               e.FieldByName(QStringLiteral("EMPRESA"))->AsInteger(),
                               e.FieldByName(QStringLiteral("REVENDA"))->AsInteger(),
                               e.FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL"))->AsInteger(),
                               e.FieldByName(QStringLiteral("SERIE_NOTA_FISCAL"))->AsString(),
                               e.FieldByName(QStringLiteral("TIPO_TRANSACAO"))->AsString(),
                               e.FieldByName(QStringLiteral("CONTADOR"))->AsInteger(),
                               e.FieldByName(QStringLiteral("ORDEM_ITEM_NF"))->AsInteger(),
                               pItemEstoque};
    const QString sql = QStringLiteral(
        "insert into FAT_MOVIMENTO_ITEM_REFERENCIA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, CONTADOR, ORDEM, REF_EMPRESA, REF_REVENDA, REF_NUMERO_NOTA_FISCAL, REF_SERIE_NOTA_FISCAL, "
        "REF_TIPO_TRANSACAO, REF_CONTADOR, REF_ORDEM, REF_ITEM_NF) values (:Empresa, :Revenda, :Nota, :Serie, "
        ":Tipo, :Contador, :Ordem, :RefEmpresa, :RefRevenda, :RefNota, :RefSerie, :RefTipo, :RefContador, "
        ":RefOrdem, :RefItem)");
    // The statement and its values are logged before it runs, so an insert that raises still
    // leaves its data in the log.
    QStringList texto;
    for (const QVariant& v : valores) texto << v.toString();
    LogDuasTrib(QStringLiteral("SQL inclusão na FAT_MOVIMENTO_ITEM_REFERENCIA : "),
                sql + QStringLiteral(" [") + texto.join(QStringLiteral(", ")) + QLatin1Char(']'));
    ExecutaDuasTrib(sql, valores);
    return quantidade;
  }
  LogDuasTrib(QStringLiteral("Nao localizamos nota de entrada do item : "), QString::number(pItemEstoque));
  // Reached when there was no entry or each one refused. No link was written, and the 100000
  // returned is not a quantity taken from a balance.
  return 100000;
}

// Sends the invoice key to the dual-taxation client as JSON and does not itself touch balances or
// link rows. The service type is not a parameter: it is worked out from the transaction type
// before the request is serialised.
void TdmFuncoesGerais::ChamaGravaNotaPecPecaDuasTributacoes(int pEmpresa, int pRevenda, double pNumeroNotaFiscal,
                                                            const QString& pSerieNotaFiscal,
                                                            const QString& pTipoTransacao, int pContador) {
  TNFRequest_bitributacao r;
  r.Empresa = pEmpresa;
  r.Revenda = pRevenda;
  r.NumeroNotaFiscal = pNumeroNotaFiscal;
  r.SerieNotaFiscal = pSerieNotaFiscal;
  r.TipoTransacao = pTipoTransacao;
  r.Contador = pContador;
  r.TipoAtendimento = TipoAtendimentoBitributacao(pTipoTransacao);
  LogDuasTrib(QStringLiteral("Inicio Inserção BiTributação - Nota : ") + QString::number(qint64(pNumeroNotaFiscal)) +
                  QStringLiteral(" Série: ") + pSerieNotaFiscal,
              QStringLiteral(" Tipo Transação : ") + pTipoTransacao + QStringLiteral(" Contador: ") +
                  QString::number(pContador));
  const QString envio = r.AsJSON();
  LogDuasTrib(QStringLiteral("JSON Envio:"), envio);
  TBitributacaoMetodos api;
  const QString resposta = api.GravaNotaPecPecaDuasTributacoes(envio);
  TRetornoBitributacao retorno;
  try {
    retorno.AssignFromJSON(resposta);
  } catch (const EConvertError&) {
    return;  // a failed call was already reported by the client
  }
  // The user is warned only if the code is not zero and there is a message to show; a text that
  // comes with code 0 is not displayed.
  if (retorno.Codigo != 0 && !retorno.Mensagem.isEmpty())
    MessageDlg(QStringLiteral("Ocorreu algum erro na inclusão da tabela da BiTributação!\r\nVeja detalhes no arquivo "
                              "de log: ") +
                   TdmGeralServer::ArquivoLogBitributacao() + QStringLiteral(" - \r\n") + retorno.Mensagem,
               mtWarning, mbOKOnly);
}

void TdmFuncoesGerais::ChamaGravaOSPecPecaDuasTributacoes(TNFRequest_Bitrib_Oficina& sLcClasseBitTribut) {
  TNFRequest_Bitrib_Oficina& r = sLcClasseBitTribut;
  LogDuasTrib(QStringLiteral("Oficina - Inicio Inserção BiTributação - Nro.Contato : ") + QString::number(r.Contato) +
                  QStringLiteral(" NroOS: ") + QString::number(r.NroDocumento),
              TextoOficinaDuasTrib(r, false));
  std::unique_ptr<TClientDataSet> linhas;
  // For an order the lines are those of OFI_PECA_OS under its number. For any other service type
  // they are the requested parts, found by contact and request alone, so the document number is
  // not bound there.
  if (r.TipoAtendimento == QLatin1String("O"))
    linhas = CarregaDuasTrib(
        QStringLiteral("select ITEM_ESTOQUE, QUANTIDADE, NRO_LANCAMENTO from OFI_PECA_OS where EMPRESA = :Empresa and "
                       "REVENDA = :Revenda and CONTATO = :Contato and NRO_OS = :OS and NRO_SOLICITACAO = :Solicitacao "
                       "order by NRO_LANCAMENTO"),
        {r.Empresa, r.Revenda, r.Contato, r.NroDocumento, r.NroSolicitacao});
  else
    linhas = CarregaDuasTrib(
        QStringLiteral("select ITEM_ESTOQUE, QUANTIDADE, NRO_LANCAMENTO from OFI_PECA_SOLICITADA where EMPRESA = "
                       ":Empresa and REVENDA = :Revenda and CONTATO = :Contato and NRO_SOLICITACAO = :Solicitacao "
                       "order by NRO_LANCAMENTO"),
        {r.Empresa, r.Revenda, r.Contato, r.NroSolicitacao});
  if (linhas->IsEmpty()) return;
  linhas->First();
  // Must be set before the call below, which reads the launch number from the request and would
  // draw a new one if it were under 1. The caller's object is changed by this.
  r.NroLancamento = linhas->FieldByName(QStringLiteral("NRO_LANCAMENTO"))->AsInteger();
  GravaOficinaMaisTrib(r, linhas->FieldByName(QStringLiteral("ITEM_ESTOQUE"))->AsInteger(),
                       linhas->FieldByName(QStringLiteral("QUANTIDADE"))->AsFloat());
}

// Tells GravaOficinaMaisTrib whether this budget line already has its link. The row is found by
// contact, budget, request and launch; the item appears in the log text only.
bool TdmFuncoesGerais::VerificaSeJaTemLancamentoNoOrcamento(int pOrcamento, int pNroLancamento, int pItemEstoque,
                                                            const TNFRequest_Bitrib_Oficina& sLcClasseBitTribut) {
  const TNFRequest_Bitrib_Oficina& r = sLcClasseBitTribut;
  const QString sql = QStringLiteral(
      "select first 1 NRO_ORCAMENTO from OFI_ORCAMENTO_MAISTRIB where EMPRESA = :Empresa and REVENDA = :Revenda and "
      "CONTATO = :Contato and NRO_ORCAMENTO = :Orcamento and NRO_SOLICITACAO = :Solicitacao and NRO_LANCAMENTO = "
      ":Lancamento");
  LogDuasTrib(QStringLiteral("SELECT  OFI_ORCAMENTO_MAISTRIB "),
              QStringLiteral(" ITEM:") + QString::number(pItemEstoque) + QStringLiteral(" Comando = ") + sql);
  return ExisteDuasTrib(sql, {r.Empresa, r.Revenda, r.Contato, pOrcamento, r.NroSolicitacao, pNroLancamento});
}

// Type "O" lowers an entry's balance and then links the order line to it; any other type is
// treated as a budget, which is linked without lowering. Returns the quantity covered by the
// entry, or 0 when no entry has a balance, when all refuse, or when the budget already uses each
// of them.
double TdmFuncoesGerais::GravaOficinaMaisTrib(TNFRequest_Bitrib_Oficina& sLcClasseBitTribut, int pItemEstoque,
                                              double pQuantidade) {
  TNFRequest_Bitrib_Oficina& r = sLcClasseBitTribut;
  const bool ordem = r.TipoAtendimento == QLatin1String("O");
  LogDuasTrib(QStringLiteral("Oficina - Inicio Inserção BiTributação - Nro.Contato : ") + QString::number(r.Contato) +
                  QStringLiteral(" NroOS: ") + QString::number(r.NroDocumento),
              TextoOficinaDuasTrib(r, true));
  auto disponiveis = [&]() { return BuscaQtdDisponivel_PecPecaDuasTributacoes(r.Empresa, r.Revenda, pItemEstoque); };
  std::unique_ptr<TClientDataSet> entradas = disponiveis();
  LogDuasTrib(QStringLiteral("SQL Da procedure TdmFuncoesGerais.GravaOficinaMaisTrib = "),
              QString::fromLatin1(kSqlDisponivelDuasTrib));
  if (entradas->IsEmpty()) return 0;

  int lancamento = r.NroLancamento;
  // A request without a launch number gets the next one from dmGeral, counted under the table that
  // matches the document. It is kept in the local variable, so the request object still holds the
  // old value afterwards.
  if (lancamento < 1 && dmGeral)
    lancamento = dmGeral->BuscaProximoNumero(Aplicacao ? Aplicacao->Empresa() : r.Empresa,
                                             Aplicacao ? Aplicacao->Revenda() : r.Revenda,
                                             ordem ? QStringLiteral("OFI_PECA_OS") : QStringLiteral("OFI_ORCAMENTO_MAISTRIB"),
                                             QString::number(r.NroDocumento), 1);
  // Table and column names cannot be bound as parameters, so they are put into the SQL text; they
  // come from these fixed literals, and the data itself is bound.
  const QString tabela = ordem ? QStringLiteral("OFI_PECA_OS_MAISTRIB") : QStringLiteral("OFI_ORCAMENTO_MAISTRIB");
  const QString documento = ordem ? QStringLiteral("NRO_OS") : QStringLiteral("NRO_ORCAMENTO");
  // Expects e to stand on the chosen entry. The ten field names below must keep the order of the
  // columns ending in _E, after the six values of the document.
  auto insereVinculo = [&](TDataSet& e) {
    const QString sql =
        QStringLiteral("insert into %1 (EMPRESA, REVENDA, %2, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
                       "EMPRESA_NOTA_FISCAL_E, REVENDA_NOTA_FISCAL_E, NUMERO_NOTA_FISCAL_E, SERIE_NOTA_FISCAL_E, "
                       "TIPO_TRANSACAO_E, CONTADOR_E, ORDEM_ITEM_NF_E, NFE_CHAVE_ACESSO_E, CODTRIBUTACAO_ITEM_E, "
                       "CODFISCAL_OPERACAO_E) values (:Empresa, :Revenda, :Documento, :Lancamento, :Contato, "
                       ":Solicitacao, :EmpresaE, :RevendaE, :NotaE, :SerieE, :TipoE, :ContadorE, :OrdemE, :ChaveE, "
                       ":TributacaoE, :CfopE)")
            .arg(tabela, documento);
    QVariantList valores{r.Empresa, r.Revenda, r.NroDocumento, lancamento, r.Contato, r.NroSolicitacao};
    for (const char* c : {"EMPRESA", "REVENDA", "NUMERO_NOTA_FISCAL", "SERIE_NOTA_FISCAL", "TIPO_TRANSACAO",
                          "CONTADOR", "ORDEM_ITEM_NF", "NFE_CHAVE_ACESSO", "CODTRIBUTACAO_ITEM", "CODFISCAL_OPERACAO"})
      valores << e.FieldByName(QLatin1String(c))->Value();
    LogDuasTrib(QStringLiteral("INSERT ") + tabela + (ordem ? QString() : QStringLiteral(" ")), sql);
    ExecutaDuasTrib(sql, valores);
  };

  double quantidade = 0;
  if (ordem) {
    const QString sql = QStringLiteral(
        "select first 1 NRO_OS from OFI_PECA_OS_MAISTRIB where EMPRESA = :Empresa and REVENDA = :Revenda and NRO_OS "
        "= :OS and CONTATO = :Contato and NRO_SOLICITACAO = :Solicitacao and NRO_LANCAMENTO = :Lancamento");
    LogDuasTrib(QStringLiteral("SELECT  OFI_PECA_OS_MAISTRIB "),
                QStringLiteral(" ITEM:") + QString::number(pItemEstoque) + QStringLiteral(" Comando = ") + sql);
    if (ExisteDuasTrib(sql, {r.Empresa, r.Revenda, r.NroDocumento, r.Contato, r.NroSolicitacao, lancamento})) {
      // Already linked: the balance was taken when the link was made.
      entradas->First();
      quantidade = std::min(pQuantidade, entradas->FieldByName(QStringLiteral("QTDE_SALDO"))->AsFloat());
    } else {
      QSet<QString> recusadas;
      // Same pattern as in GravaFatMovimentoItemReferencia: lower first, link after, and on a
      // refusal save the key before the list is replaced. If each entry refuses, no link is
      // written and the quantity stays 0.
      while (PrimeiraEntradaLivre(*entradas, recusadas)) {
        TClientDataSet& e = *entradas;
        const double q = std::min(pQuantidade, e.FieldByName(QStringLiteral("QTDE_SALDO"))->AsFloat());
        if (!BaixaEntradaDuasTrib(e, pItemEstoque, q)) {
          recusadas.insert(ChaveEntradaDuasTrib(e));
          entradas = disponiveis();
          continue;
        }
        insereVinculo(e);
        quantidade = q;
        break;
      }
    }
  } else {
    // A line already linked counts as fully covered, and returning here avoids a second link row
    // for the same launch.
    if (VerificaSeJaTemLancamentoNoOrcamento(r.NroDocumento, lancamento, pItemEstoque, r)) return pQuantidade;
    TClientDataSet& e = *entradas;
    for (e.First(); !e.Eof(); e.Next()) {
      // Passes over an entry invoice that this budget already uses for the same item. As budgets
      // do not lower the balance, the oldest entry would otherwise be picked again: with one line
      // of item 77 linked to note 4500, the second line goes to the next note.
      const bool usada = ExisteDuasTrib(
          QStringLiteral(
              "select first 1 M.NRO_ORCAMENTO from OFI_PECA_SOLICITADA S join OFI_ORCAMENTO_MAISTRIB M on M.EMPRESA = "
              "S.EMPRESA and M.REVENDA = S.REVENDA and M.CONTATO = S.CONTATO and M.NRO_SOLICITACAO = "
              "S.NRO_SOLICITACAO and M.NRO_LANCAMENTO = S.NRO_LANCAMENTO where S.EMPRESA = :Empresa and S.REVENDA = "
              ":Revenda and M.NRO_ORCAMENTO = :Orcamento and S.ITEM_ESTOQUE = :Item and S.SITUACAO = 1 and "
              "M.NUMERO_NOTA_FISCAL_E = :Nota and M.SERIE_NOTA_FISCAL_E = :Serie and M.TIPO_TRANSACAO_E = :Tipo and "
              "M.CONTADOR_E = :Contador"),
          {r.Empresa, r.Revenda, r.NroDocumento, pItemEstoque,
           e.FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL"))->AsInteger(),
           e.FieldByName(QStringLiteral("SERIE_NOTA_FISCAL"))->AsString(),
           e.FieldByName(QStringLiteral("TIPO_TRANSACAO"))->AsString(),
           e.FieldByName(QStringLiteral("CONTADOR"))->AsInteger()});
      if (usada) continue;
      insereVinculo(e);
      // The balance just limits the figure returned here: asking for 5 with 3 left gives 3, and
      // QTDE_SALDO stays at 3.
      quantidade = std::min(pQuantidade, e.FieldByName(QStringLiteral("QTDE_SALDO"))->AsFloat());
      break;
    }
  }
  LogDuasTrib(QStringLiteral("QUANTIDADE POR NF ENTRADA "), QString::number(quantidade));
  return quantidade;
}

// ============================================================================================
// Counter lines never invoiced: their balance goes back at the cash closing
// ============================================================================================

void TdmFuncoesGerais::VerificaAtendemintosBalcaoPendentes(const QString& sPCaixa, const QString& sPDataCaixa) {
  // The cash date comes as the program's date text or as an SQL date literal; it is bound.
  QString texto = sPDataCaixa.trimmed();
  // A date literal carries its quotes, which neither of the two parsers below accepts.
  texto.remove(QLatin1Char('\''));
  TDateTime dia = 0;
  QDate data;
  // The program's own date format is tried first, then year-month-day. Taking ten characters drops
  // a time that may follow the date.
  if (TryStrToDate(texto, dia)) data = DateTimeToQDate(dia);
  else data = QDate::fromString(texto.left(10), QStringLiteral("yyyy-MM-dd"));
  // Raised before any row is read or changed, with the text as it was received.
  if (!data.isValid()) throw EConvertError(QStringLiteral("'%1' não é uma data válida").arg(sPDataCaixa));
  const int empresa = Aplicacao ? Aplicacao->Empresa() : 0;
  const int revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  // Selects lines still in situation N that have an entry invoice and whose contact is of the cash
  // date, provided the cash register has rows in this branch. The first seven columns are read by
  // position further down, so their order must not change.
  auto linhas = CarregaDuasTrib(
      QStringLiteral(
          "select B.EMPRESA_NOTA_FISCAL_E, B.REVENDA_NOTA_FISCAL_E, B.NUMERO_NOTA_FISCAL_E, B.SERIE_NOTA_FISCAL_E, "
          "B.TIPO_TRANSACAO_E, B.CONTADOR_E, B.ORDEM_ITEM_NF_E, B.QUANTIDADE, B.ATENDE_BALCAO, B.ORDEM from "
          "PEC_PECA_BALCAO B join CAC_CONTATO C on C.EMPRESA = B.EMPRESA and C.REVENDA = B.REVENDA and C.CONTATO = "
          "B.ATENDE_BALCAO where B.EMPRESA = :Empresa and B.REVENDA = :Revenda and B.SITUACAO = 'N' and "
          "B.NUMERO_NOTA_FISCAL_E is not null and cast(C.DTA_CONTATO as date) = :Data and exists (select 1 from "
          "FAT_FRENTE_CAIXA F where F.EMPRESA = B.EMPRESA and F.REVENDA = B.REVENDA and F.CAIXA = :Caixa)"),
      {empresa, revenda, data, sPCaixa.trimmed()});
  const QString saldo = QStringLiteral(
      "update PEC_PECA_DUAS_TRIBUTACOES set QTDE_SALDO = QTDE_SALDO + :Quantidade where EMPRESA = :Empresa and "
      "REVENDA = :Revenda and ORDEM_ITEM_NF = :Ordem and NUMERO_NOTA_FISCAL = :Nota and SERIE_NOTA_FISCAL = :Serie "
      "and TIPO_TRANSACAO = :Tipo and CONTADOR = :Contador");
  // The entry's columns are part of the condition as well as the line's own key, so a line is
  // deleted only while it is still tied to the entry that got its balance back.
  const QString exclusao = QStringLiteral(
      "delete from PEC_PECA_BALCAO where EMPRESA = :Empresa and REVENDA = :Revenda and ATENDE_BALCAO = :Contato and "
      "ORDEM = :OrdemLinha and EMPRESA_NOTA_FISCAL_E = :EmpresaE and REVENDA_NOTA_FISCAL_E = :RevendaE and "
      "NUMERO_NOTA_FISCAL_E = :Nota and SERIE_NOTA_FISCAL_E = :Serie and TIPO_TRANSACAO_E = :Tipo and CONTADOR_E = "
      ":Contador and ORDEM_ITEM_NF_E = :OrdemE");
  // Reports through dmGeral and returns normally, so one failed line does not stop the others.
  // Without dmGeral nothing is reported.
  auto relata = [&](const QString& mensagem, const QString& sql, const QString& erro) {
    if (dmGeral)
      dmGeral->MensagemErro(QStringLiteral("Encerramento do Caixa"), mensagem, sql, erro,
                            Aplicacao ? Aplicacao->Usuario() : 0, empresa, revenda,
                            Aplicacao ? Aplicacao->DataHora(false, true) : Now());
  };
  // Each line gives its balance back and only then is deleted; a line whose give-back failed
  // stays (its balance was not returned), and a give-back whose line could not be deleted is
  // taken back, so a later closing neither loses nor doubles it.
  for (linhas->First(); !linhas->Eof(); linhas->Next()) {
    TClientDataSet& l = *linhas;
    // Rounded to two decimals so that floating-point residue does not reach the balance: 1.999999
    // becomes 200 hundredths, that is 2.00.
    const double quantidade = std::round(l.FieldByName(QStringLiteral("QUANTIDADE"))->AsFloat() * 100.0) / 100.0;
    // Field 6, the item order, comes third because the update asks for ORDEM_ITEM_NF right after
    // the branch, while the select returns it last of the seven.
    const QVariantList chave{l.Fields()[0]->Value(), l.Fields()[1]->Value(), l.Fields()[6]->Value(),
                             l.Fields()[2]->Value(), l.Fields()[3]->Value(), l.Fields()[4]->Value(),
                             l.Fields()[5]->Value()};
    try {
      // The quantity goes in front of the key because :Quantidade is the first placeholder of the
      // update.
      ExecutaDuasTrib(saldo, QVariantList{quantidade} + chave);
    } catch (const Exception& e) {
      relata(QStringLiteral("Erro ao atualizar a quantidade de saldo da tabela PEC_PECA_DUAS_TRIBUTACOES"), saldo,
             e.Message());
      continue;
    }
    try {
      ExecutaDuasTrib(exclusao, {empresa, revenda, l.FieldByName(QStringLiteral("ATENDE_BALCAO"))->Value(),
                                 l.FieldByName(QStringLiteral("ORDEM"))->Value(), l.Fields()[0]->Value(),
                                 l.Fields()[1]->Value(), l.Fields()[2]->Value(), l.Fields()[3]->Value(),
                                 l.Fields()[4]->Value(), l.Fields()[5]->Value(), l.Fields()[6]->Value()});
    } catch (const Exception& e) {
      // The same update with the sign turned: a balance of 5 that rose to 7 for a line of 2
      // returns to 5. It must use the same rounded quantity and key as the give-back.
      ExecutaDuasTrib(saldo, QVariantList{-quantidade} + chave);
      relata(QStringLiteral("Erro deletar os Atendimentos de Balcão, da tabela PEC_PECA_BALCAO, que não foram "
                            "enviados ao Frente de Caixa!"),
             exclusao, e.Message());
    }
  }
}
