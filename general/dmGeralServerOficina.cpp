// The general server module: workshop part lines, dual-taxation balances and the workshop checks.
#include "general/dmGeralServer.h"

#include "general/dmGeralServerInterno.h"

namespace {

// The text of a failure (an Exception's own message, else what()).
QString TextoFalhaOficina(const std::exception& e) {
  // The cast is tried first because Exception keeps its message as Qt text. Other exceptions give
  // plain bytes, read in the system's local encoding.
  if (const auto* x = dynamic_cast<const Exception*>(&e)) return x->Message();
  return QString::fromLocal8Bit(e.what());
}

// Also false when there is no application object. Callers return their "carry on" answer in that
// case, without touching the database.
bool BitributacaoLigada() { return Aplicacao && Aplicacao->Bitributacao(); }

// Wraps a text as an SQL literal and doubles its inner quotes: A'B becomes 'A''B'. It is used for
// the statement shown in the log; the executed one binds its values.
QString TextoSQLSaldoOficina(const QString& s) { return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

}  // namespace

// ============================================================================================
// Dual-taxation balances
// ============================================================================================

QString TdmGeralServer::ArquivoLogBitributacao() {
  // A single file in the system's temporary folder takes both the balance statements and the
  // failures caught by Orcamento_OperacoesNaPecPecaDuasTrib, so they can be read in sequence.
  return QDir::tempPath() + QStringLiteral("/LogProcessoBitributacao.txt");
}

// Common step behind the adding and subtracting methods: logs and runs one update of QTDE_SALDO on
// the row of an entry invoice line, found by its eight key columns. The result is that of Executa,
// which SubtraiQuantidadeComSaldoPecPecaDuasTributacoes reads as the number of rows changed. It
// does not check the dual-taxation switch; its callers do.
int TdmGeralServer::AtualizaSaldoPecPecaDuasTributacoes(const QString& Titulo, int Empresa, int Revenda,
                                                        int NumeroNotaFiscal, const QString& SerieNotaFiscal,
                                                        const QString& TipoTransacao, int Contador, int ItemEstoque,
                                                        int OrdemItemNf, double Quantidade, bool Soma,
                                                        bool ExigeSaldo) {
  // The quantity is rounded once, and this one value goes into the log, the new balance and the
  // guard. Using the raw value in one of them could let the guard accept a quantity different from
  // the one subtracted.
  const double q = ArredondaLonge2(Quantidade);
  const QString sinal = Soma ? QStringLiteral("+") : QStringLiteral("-");
  // The markers %1 to %8 are filled twice: with the real values for the log and with parameter
  // names for the statement that runs. A new key column therefore has to be added in both places
  // and in the value list.
  const QString onde = QStringLiteral(
      " where EMPRESA = %1 and REVENDA = %2 and NUMERO_NOTA_FISCAL = %3 and SERIE_NOTA_FISCAL = %4 and "
      "TIPO_TRANSACAO = %5 and CONTADOR = %6 and ITEM_ESTOQUE = %7 and ORDEM_ITEM_NF = %8");
  // The balance condition is part of the update itself, so test and subtraction happen in one
  // statement. With a balance of 3 and a quantity of 5, the row fails 3 >= 5, nothing changes and
  // the count is 0.
  const QString guarda = ExigeSaldo ? QStringLiteral(" and QTDE_SALDO >= %1") : QString();
  // The statement as the log shows it, with its values; the one executed binds them.
  const QString texto =
      QStringLiteral("update PEC_PECA_DUAS_TRIBUTACOES set QTDE_SALDO = QTDE_SALDO %1 %2").arg(sinal).arg(q) +
      onde.arg(Empresa)
          .arg(Revenda)
          .arg(NumeroNotaFiscal)
          .arg(TextoSQLSaldoOficina(SerieNotaFiscal), TextoSQLSaldoOficina(TipoTransacao))
          .arg(Contador)
          .arg(ItemEstoque)
          .arg(OrdemItemNf) +
      (ExigeSaldo ? guarda.arg(q) : QString());
  // Logged before running, so a statement that fails is still in the file.
  GravaLogRotativo(ArquivoLogBitributacao(), Titulo, texto);
  // The values follow the order of the parameters in the text: quantity, the eight keys, then the
  // quantity once more for the guard. The guard's value is added only when its condition is in the
  // text, or the counts would differ.
  QVariantList valores{q, Empresa, Revenda, NumeroNotaFiscal, SerieNotaFiscal, TipoTransacao, Contador, ItemEstoque,
                       OrdemItemNf};
  if (ExigeSaldo) valores << q;
  return Executa(*sdsAAux,
                 QStringLiteral("update PEC_PECA_DUAS_TRIBUTACOES set QTDE_SALDO = QTDE_SALDO %1 :Quantidade").arg(sinal) +
                     onde.arg(QStringLiteral(":Empresa"), QStringLiteral(":Revenda"), QStringLiteral(":Nota"),
                              QStringLiteral(":Serie"), QStringLiteral(":Tipo"), QStringLiteral(":Contador"),
                              QStringLiteral(":Item"), QStringLiteral(":Ordem")) +
                     (ExigeSaldo ? guarda.arg(QStringLiteral(":Saldo")) : QString()),
                 valores);
}

void TdmGeralServer::SomaQuantidadePecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                                          const QString& SerieNotaFiscal, const QString& TipoTransacao,
                                                          int Contador, int ItemEstoque, int OrdemItemNf,
                                                          double quantidadeDevolvida) {
  // With the switch off the quantity is not touched and nothing is logged.
  if (!BitributacaoLigada()) return;
  // The row count is dropped here, so a key that matches no balance row passes without a sign to
  // the caller.
  AtualizaSaldoPecPecaDuasTributacoes(QStringLiteral("SQL TdmGeralServer.SomaQuantidadePecPecaDuasTributacoes  "),
                                      Empresa, Revenda, NumeroNotaFiscal, SerieNotaFiscal, TipoTransacao, Contador,
                                      ItemEstoque, OrdemItemNf, quantidadeDevolvida, true, false);
}

void TdmGeralServer::SubtraiQuantidadePecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                                             const QString& SerieNotaFiscal,
                                                             const QString& TipoTransacao, int Contador,
                                                             int ItemEstoque, int OrdemItemNf,
                                                             double quantidadeUtilizada) {
  if (!BitributacaoLigada()) return;
  // No balance condition is asked for: the statement would take a balance of 2 down to -3 for a
  // quantity of 5. Callers that must not go below zero need
  // SubtraiQuantidadeComSaldoPecPecaDuasTributacoes.
  AtualizaSaldoPecPecaDuasTributacoes(QStringLiteral("SQL TdmGeralServer.SubtraiQuantidadePecPecaDuasTributacoes  "),
                                      Empresa, Revenda, NumeroNotaFiscal, SerieNotaFiscal, TipoTransacao, Contador,
                                      ItemEstoque, OrdemItemNf, quantidadeUtilizada, false, false);
}

bool TdmGeralServer::SubtraiQuantidadeComSaldoPecPecaDuasTributacoes(
    int Empresa, int Revenda, int NumeroNotaFiscal, const QString& SerieNotaFiscal, const QString& TipoTransacao,
    int Contador, int ItemEstoque, int OrdemItemNf, double quantidadeUtilizada) {
  // With the switch off there is no balance to hold anyone back, so the answer is true and the
  // caller goes on.
  if (!BitributacaoLigada()) return true;
  // False means that no row was changed, either because the key does not exist or because its
  // balance is too small; the two are not told apart. The log title is the same as for the
  // unguarded subtraction, but the logged text shows the extra QTDE_SALDO condition.
  return AtualizaSaldoPecPecaDuasTributacoes(
             QStringLiteral("SQL TdmGeralServer.SubtraiQuantidadePecPecaDuasTributacoes  "), Empresa, Revenda,
             NumeroNotaFiscal, SerieNotaFiscal, TipoTransacao, Contador, ItemEstoque, OrdemItemNf,
             quantidadeUtilizada, false, true) > 0;
}

// ============================================================================================
// Workshop-order lines linked to entry invoice lines
// ============================================================================================

std::unique_ptr<TClientDataSet> TdmGeralServer::BuscaItensOSDuasTributacoes(int Empresa, int Revenda, int Contato,
                                                                            int NroSolicitacao, int NroLancamento) {
  // Both joins are inner, so a part line appears only if it is linked to an entry invoice line
  // that has a balance row. QUANTIDADE is what is still out: 5 taken and 2 returned give 3, with
  // nulls counted as 0. The _E columns carry the invoice key that the balance methods expect.
  QString sql = QStringLiteral(
      "select M.EMPRESA_NOTA_FISCAL_E, M.REVENDA_NOTA_FISCAL_E, M.NUMERO_NOTA_FISCAL_E, M.SERIE_NOTA_FISCAL_E, "
      "M.TIPO_TRANSACAO_E, M.CONTADOR_E, M.ORDEM_ITEM_NF_E, P.ITEM_ESTOQUE, coalesce(P.QUANTIDADE, 0) - "
      "coalesce(P.QTD_DEVOLVIDA, 0) QUANTIDADE from OFI_PECA_OS P join OFI_PECA_OS_MAISTRIB M on M.EMPRESA = "
      "P.EMPRESA and M.REVENDA = P.REVENDA and M.NRO_OS = P.NRO_OS and M.NRO_LANCAMENTO = P.NRO_LANCAMENTO and "
      "M.CONTATO = P.CONTATO and M.NRO_SOLICITACAO = P.NRO_SOLICITACAO join PEC_PECA_DUAS_TRIBUTACOES D on "
      "D.EMPRESA = M.EMPRESA_NOTA_FISCAL_E and D.REVENDA = M.REVENDA_NOTA_FISCAL_E and D.NUMERO_NOTA_FISCAL = "
      "M.NUMERO_NOTA_FISCAL_E and D.SERIE_NOTA_FISCAL = M.SERIE_NOTA_FISCAL_E and D.TIPO_TRANSACAO = "
      "M.TIPO_TRANSACAO_E and D.CONTADOR = M.CONTADOR_E and D.ITEM_ESTOQUE = P.ITEM_ESTOQUE and D.ORDEM_ITEM_NF = "
      "M.ORDEM_ITEM_NF_E where P.EMPRESA = :Empresa and P.REVENDA = :Revenda and P.CONTATO = :Contato and "
      "P.NRO_SOLICITACAO = :Solicitacao");
  QVariantList valores{Empresa, Revenda, Contato, NroSolicitacao};
  // A line number of zero or less means every line of the request. The condition and its value are
  // added together so that parameters and values stay paired.
  if (NroLancamento > 0) {
    sql += QStringLiteral(" and P.NRO_LANCAMENTO = :Lancamento");
    valores << NroLancamento;
  }
  // The order matters to DevolveItemOS, which uses only the first row: the lowest line number,
  // then the lowest invoice item order.
  return CarregaCds(sql + QStringLiteral(" order by P.NRO_LANCAMENTO, M.ORDEM_ITEM_NF_E"), valores);
}

void TdmGeralServer::ExcluiPecaOSMaisTrib(int Empresa, int Revenda, int Contato, int NroSolicitacao,
                                          int NroLancamento) {
  // Removes the links between part lines and entry invoice lines, not the part lines or the
  // balances. As in BuscaItensOSDuasTributacoes, a line number of zero or less widens it to the
  // whole request.
  QString sql = QStringLiteral(
      "delete from OFI_PECA_OS_MAISTRIB where EMPRESA = :Empresa and REVENDA = :Revenda and CONTATO = :Contato and "
      "NRO_SOLICITACAO = :Solicitacao");
  QVariantList valores{Empresa, Revenda, Contato, NroSolicitacao};
  if (NroLancamento > 0) {
    sql += QStringLiteral(" and NRO_LANCAMENTO = :Lancamento");
    valores << NroLancamento;
  }
  Executa(*sdsAAux, sql, valores);
}

// Puts a returned quantity back on the balance of the linked entry invoice line. The amount is the
// caller's, not the one in the row, and the link is kept, unlike in ExclusaoItemOS.
bool TdmGeralServer::DevolveItemOS(int Empresa, int Revenda, int Contato, int NroSolicitacao, int NroLancamento,
                                   double Quantidade) {
  if (!BitributacaoLigada()) return true;
  try {
    auto itens = BuscaItensOSDuasTributacoes(Empresa, Revenda, Contato, NroSolicitacao, NroLancamento);
    // A line without a link is no failure: there is nothing to give back and the answer is still
    // true.
    if (!itens->IsEmpty()) {
      // Only the first row is credited. Looping here would add the full returned quantity to each
      // linked invoice line.
      itens->First();
      TClientDataSet& i = *itens;
      SomaQuantidadePecPecaDuasTributacoes(
          i.FieldByName(QStringLiteral("EMPRESA_NOTA_FISCAL_E"))->AsInteger(),
          i.FieldByName(QStringLiteral("REVENDA_NOTA_FISCAL_E"))->AsInteger(),
          i.FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL_E"))->AsInteger(),
          i.FieldByName(QStringLiteral("SERIE_NOTA_FISCAL_E"))->AsString(),
          i.FieldByName(QStringLiteral("TIPO_TRANSACAO_E"))->AsString(),
          i.FieldByName(QStringLiteral("CONTADOR_E"))->AsInteger(),
          i.FieldByName(QStringLiteral("ITEM_ESTOQUE"))->AsInteger(),
          i.FieldByName(QStringLiteral("ORDEM_ITEM_NF_E"))->AsInteger(), Quantidade);
    }
    return true;
  } catch (const std::exception& e) {
    // The exception stops here, so the caller learns of a failure only from the false result and
    // has to test it.
    qCWarning(lcGeralServer) << "DevolveItemOS:" << e.what();
    return false;
  }
}

// Undoes the dual-taxation side of removing part lines: each linked row gives its outstanding
// quantity back to the balance, then the links are deleted.
bool TdmGeralServer::ExclusaoItemOS(int Empresa, int Revenda, int Contato, int NroSolicitacao, int NroLancamento) {
  if (!BitributacaoLigada()) return true;
  try {
    auto itens = BuscaItensOSDuasTributacoes(Empresa, Revenda, Contato, NroSolicitacao, NroLancamento);
    TClientDataSet& i = *itens;
    // The rows were loaded into a client dataset beforehand, so deleting links in the table does
    // not disturb the loop. With no line number given, the first pass already deletes the links of
    // the whole request; later passes still credit their own rows and find nothing more to delete.
    for (i.First(); !i.Eof(); i.Next()) {
      SomaQuantidadePecPecaDuasTributacoes(
          i.FieldByName(QStringLiteral("EMPRESA_NOTA_FISCAL_E"))->AsInteger(),
          i.FieldByName(QStringLiteral("REVENDA_NOTA_FISCAL_E"))->AsInteger(),
          i.FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL_E"))->AsInteger(),
          i.FieldByName(QStringLiteral("SERIE_NOTA_FISCAL_E"))->AsString(),
          i.FieldByName(QStringLiteral("TIPO_TRANSACAO_E"))->AsString(),
          i.FieldByName(QStringLiteral("CONTADOR_E"))->AsInteger(),
          i.FieldByName(QStringLiteral("ITEM_ESTOQUE"))->AsInteger(),
          i.FieldByName(QStringLiteral("ORDEM_ITEM_NF_E"))->AsInteger(),
          i.FieldByName(QStringLiteral("QUANTIDADE"))->AsFloat());
      // The credit comes first and the deletion after it. If the credit throws, this deletion is
      // not reached and the link needed to find the invoice line again is kept.
      ExcluiPecaOSMaisTrib(Empresa, Revenda, Contato, NroSolicitacao, NroLancamento);
    }
    return true;
  } catch (const std::exception& e) {
    // Credits made before the failure are not reversed here; whether they last depends on the
    // transaction around the call.
    qCWarning(lcGeralServer) << "ExclusaoItemOS:" << e.what();
    return false;
  }
}

// Moves the balance for one requested part of a quotation, down for "S" and up otherwise. It does
// not look at the dual-taxation switch itself: with the switch off the query still runs, and the
// called methods return without changing anything.
bool TdmGeralServer::Orcamento_OperacoesNaPecPecaDuasTrib(int Empresa, int Revenda, int Contato, int NroOrcamento,
                                                          int NroSolicitacao, int NroLancamento, int ItemEstoque,
                                                          const QString& TipoOperacao) {
  try {
    // The values are listed in the order the parameters appear in the text, where the quotation
    // and request numbers of the join come before the company and branch of the filter. Reordering
    // the conditions means reordering this list.
    auto linhas = CarregaCds(
        QStringLiteral(
            "select S.ITEM_ESTOQUE, S.QTD_ALOCADA, M.EMPRESA_NOTA_FISCAL_E, M.REVENDA_NOTA_FISCAL_E, "
            "M.NUMERO_NOTA_FISCAL_E, M.SERIE_NOTA_FISCAL_E, M.TIPO_TRANSACAO_E, M.CONTADOR_E, M.ORDEM_ITEM_NF_E from "
            "OFI_PECA_SOLICITADA S left join OFI_ORCAMENTO_MAISTRIB M on M.EMPRESA = S.EMPRESA and M.REVENDA = "
            "S.REVENDA and M.CONTATO = S.CONTATO and M.NRO_SOLICITACAO = S.NRO_SOLICITACAO and M.NRO_LANCAMENTO = "
            "S.NRO_LANCAMENTO and M.NRO_ORCAMENTO = :Orcamento and M.NRO_SOLICITACAO = :Solicitacao where S.EMPRESA "
            "= :Empresa and S.REVENDA = :Revenda and S.CONTATO = :Contato and S.NRO_LANCAMENTO = :Lancamento and "
            "S.ITEM_ESTOQUE = :Item"),
        {NroOrcamento, NroSolicitacao, Empresa, Revenda, Contato, NroLancamento, ItemEstoque});
    // Only the first row is used, and no row at all counts as success.
    if (!linhas->IsEmpty()) {
      TClientDataSet& l = *linhas;
      l.First();
      // A fractional allocation counts in whole units, rounded.
      const int quantidade = static_cast<int>(std::lround(l.FieldByName(QStringLiteral("QTD_ALOCADA"))->AsFloat()));
      const int empresaE = l.FieldByName(QStringLiteral("EMPRESA_NOTA_FISCAL_E"))->AsInteger();
      const int revendaE = l.FieldByName(QStringLiteral("REVENDA_NOTA_FISCAL_E"))->AsInteger();
      const int notaE = l.FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL_E"))->AsInteger();
      const QString serieE = l.FieldByName(QStringLiteral("SERIE_NOTA_FISCAL_E"))->AsString();
      const QString tipoE = l.FieldByName(QStringLiteral("TIPO_TRANSACAO_E"))->AsString();
      const int contadorE = l.FieldByName(QStringLiteral("CONTADOR_E"))->AsInteger();
      const int ordemE = l.FieldByName(QStringLiteral("ORDEM_ITEM_NF_E"))->AsInteger();
      const int item = l.FieldByName(QStringLiteral("ITEM_ESTOQUE"))->AsInteger();
      // Just "S" subtracts; every other text, an empty one included, adds. The subtraction is the
      // unguarded one, so a short balance does not turn the result to false.
      if (TipoOperacao == QLatin1String("S"))
        SubtraiQuantidadePecPecaDuasTributacoes(empresaE, revendaE, notaE, serieE, tipoE, contadorE, item, ordemE,
                                                quantidade);
      else
        SomaQuantidadePecPecaDuasTributacoes(empresaE, revendaE, notaE, serieE, tipoE, contadorE, item, ordemE,
                                             quantidade);
    }
    return true;
  } catch (const std::exception& e) {
    // Written to the same file as the balance statements, so the failure stands after the
    // statement that was logged before it ran.
    GravaLogRotativo(ArquivoLogBitributacao(),
                     QStringLiteral("Erro na Adicao ou Subtração na PEC_PECA_DUAS_TRIBUTACOES:"),
                     TextoFalhaOficina(e));
    return false;
  }
}

// Turns a requested part into a line of the workshop order and then reserves its stock by moving
// the quantity from ORCADA to OFICINA. False can mean that the request line was not found, before
// anything was written, or that the movement was refused, after the insert.
bool TdmGeralServer::GravaPecaPendenteOS(int Empresa, int Revenda, int Contato, int Nro_Solicitacao,
                                         int Nro_Lancamento, int Nro_OS, TDBXCallback* cbPfMensagem) {
  TSQLDataSet& q = Abre(
      *sdsConsultaLoc1,
      QStringLiteral(
          "select P.ITEM_ESTOQUE, P.QUANTIDADE, P.VAL_DESCONTO, P.PER_DESCONTO, P.VAL_UNITARIO, P.TIPO_DESCONTO, "
          "P.KIT, P.INDTOT, S.TIPO_SERVICO, A.VENDEDOR from OFI_PECA_SOLICITADA P left join OFI_SOLICITACAO S on "
          "S.EMPRESA = P.EMPRESA and S.REVENDA = P.REVENDA and S.CONTATO = P.CONTATO and S.NRO_SOLICITACAO = "
          "P.NRO_SOLICITACAO left join OFI_ATENDIMENTO A on A.EMPRESA = P.EMPRESA and A.REVENDA = P.REVENDA and "
          "A.CONTATO = P.CONTATO where P.EMPRESA = :Empresa and P.REVENDA = :Revenda and P.CONTATO = :Contato and "
          "P.NRO_SOLICITACAO = :Solicitacao and P.NRO_LANCAMENTO = :Lancamento"),
      {Empresa, Revenda, Contato, Nro_Solicitacao, Nro_Lancamento});
  // The joins to the request and the attendance are left joins, so a missing one gives null
  // service type or seller and does not end up here; only a missing part line does.
  if (q.IsEmpty()) {
    q.Close();
    return false;
  }
  // Returns the raw value, so a null in the request stays null in the new line. It reads the open
  // dataset by reference and must not be used after the Close below.
  auto valor = [&q](const char* nome) { return q.FieldByName(QLatin1String(nome))->Value(); };
  const int item = q.FieldByName(QStringLiteral("ITEM_ESTOQUE"))->AsInteger();
  const double quantidade = q.FieldByName(QStringLiteral("QUANTIDADE"))->AsFloat();
  const int kit = q.FieldByName(QStringLiteral("KIT"))->AsInteger();
  // A null INDTOT is stored as 1; any other value is copied as it is.
  const QVariant indtot = q.FieldByName(QStringLiteral("INDTOT"))->IsNull() ? QVariant(1) : valor("INDTOT");
  // The order of these eight values matches the columns from ITEM_ESTOQUE to TIPO_SERVICO in the
  // insert, except that it must be read against the parameter list, where the seller comes before
  // the service type.
  const QVariantList linha{valor("ITEM_ESTOQUE"), valor("QUANTIDADE"), valor("VAL_DESCONTO"), valor("PER_DESCONTO"),
                           valor("VAL_UNITARIO"), valor("TIPO_DESCONTO"), valor("VENDEDOR"), valor("TIPO_SERVICO")};
  q.Close();

  // The order number is used as the counter's field name, so lines are numbered within each order:
  // order 1234 draws from the counter "1234" of OFI_PECA_OS. This is the new line's own number;
  // the request's number is kept in NRO_LANCAMENTO_SOL.
  const int lancamento = BuscaProximoNumero(Empresa, Revenda, QStringLiteral("OFI_PECA_OS"), QString::number(Nro_OS),
                                            cbPfMensagem, 1);
  // A kit below 1, which includes 0, is stored as null. The null carries the integer type so that
  // the parameter still has a type when bound.
  QVariantList valores{Empresa, Revenda, Nro_OS, lancamento, Contato, Nro_Solicitacao, Nro_Lancamento,
                       kit >= 1 ? QVariant(kit) : QVariant(QMetaType(QMetaType::Int))};
  // Appending a list adds its elements one by one, giving 8 + 8 + 1 = 17 values for the 17
  // parameters. The three fixed columns before INDTOT are literals in the SQL and take no value
  // from the list.
  valores << linha << indtot;
  Executa(*sdsAAux,
          QStringLiteral("insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
                         "NRO_LANCAMENTO_SOL, KIT, ITEM_ESTOQUE, QUANTIDADE, VAL_DESCONTO, PER_DESCONTO, VAL_UNITARIO, "
                         "TIPO_DESCONTO, VENDEDOR, TIPO_SERVICO, TIPO_LANCAMENTO, TIPO_ATENDIMENTO, SITUACAO, INDTOT) "
                         "values (:Empresa, :Revenda, :OS, :Lancamento, :Contato, :Solicitacao, :LancamentoSol, :Kit, "
                         ":Item, :Quantidade, :ValDesconto, :PerDesconto, :ValUnitario, :TipoDesconto, :Vendedor, "
                         ":TipoServico, 1, '1', 'A', :Indtot)"),
          valores);
  // A refused reservation answers False and leaves the inserted line to the caller, whose
  // transaction covers both.
  return MovimentaItem(Conexao(), Empresa, Revenda, item, QStringLiteral("ORCADA"), QStringLiteral("OFICINA"),
                       quantidade, true) != -1;
}

// ============================================================================================
// Workshop checks
// ============================================================================================

bool TdmGeralServer::PossuiAtendimentoAberto(int Empresa, int Revenda, int Vendedor, const QString& Tipo,
                                             QString& contatos, int Cliente) {
  // Lists a seller's attendances in situation 0 or 1 whose validity has passed and that have no
  // workshop order yet. The comparison is strict, so one that expires on the processing date
  // itself is not listed.
  QString sql = QStringLiteral(
      "select A.CONTATO from OFI_ATENDIMENTO A where A.EMPRESA = :Empresa and A.REVENDA = :Revenda and A.ORIGEM = "
      ":Tipo and A.SITUACAO in (0, 1) and A.VENDEDOR = :Vendedor and A.DTA_VALIDADE < :Data");
  // The time of day is cut off so that the comparison is by date. Without an application object
  // the date is the zero date, far in the past.
  QVariantList valores{Empresa, Revenda, Tipo, Vendedor,
                       DateTimeToQDate(Aplicacao ? Int(Aplicacao->DataProcessamento()) : 0)};
  // Zero or less means no filter by client.
  if (Cliente > 0) {
    sql += QStringLiteral(" and A.CLIENTE_EMISSAO_NF = :Cliente");
    valores << Cliente;
  }
  // This part has no parameters, so it can follow the optional client condition without upsetting
  // the order of the values.
  sql += QStringLiteral(
      " and not exists (select 1 from OFI_ORDEM_SERVICO O where O.EMPRESA = A.EMPRESA and O.REVENDA = A.REVENDA and "
      "O.CONTATO = A.CONTATO) order by A.CONTATO");
  TSQLDataSet& q = Abre(*sdsConsultaLoc1, sql, valores);
  bool achou = false;
  // The numbers are appended to what the caller's text already holds, so a caller that wants only
  // this result must pass it empty. Contacts 10 and 12 give "10, 12, ", and the ending separator
  // is left to RetiraVirgulasExtremas.
  for (; !q.Eof(); q.Next()) {
    contatos += q.Fields()[0]->AsString() + QStringLiteral(", ");
    achou = true;
  }
  q.Close();
  contatos = RetiraVirgulasExtremas(contatos);
  return achou;
}

bool TdmGeralServer::VeiculoPossuiOSInternaAberta(const QString& psTipoTransacao, const QString& psChassi,
                                                  QString& sPfMsge) {
  // Cleared first, so that a false answer comes with an empty message whatever the reason.
  sPfMsge.clear();
  if (Trim(psTipoTransacao).isEmpty() || Trim(psChassi).isEmpty()) return false;
  try {
    TSQLDataSet& q = Abre(*sdsConsultaLoc1,
                          QStringLiteral("select BLOQUEAR_TRAN_OS_INT_ABERTA from FAT_TIPO_TRANSACAO where "
                                         "TIPO_TRANSACAO = :Tipo"),
                          {psTipoTransacao});
    // The check applies only to transaction types marked 'S'. An unknown type gives an empty text
    // and counts as not marked.
    const QString bloqueia = q.IsEmpty() ? QString() : Trim(q.Fields()[0]->AsString());
    q.Close();
    if (bloqueia != QLatin1String("S")) return false;
    // The chassis is searched without a filter by company or branch, so an order open elsewhere
    // also counts; that is why the message shows where each one is.
    Abre(q,
         QStringLiteral("select O.EMPRESA, O.REVENDA, O.NRO_OS from OFI_ORDEM_SERVICO O join OFI_ATENDIMENTO A on "
                        "A.EMPRESA = O.EMPRESA and A.REVENDA = O.REVENDA and A.CONTATO = O.CONTATO where A.CHASSI = "
                        ":Chassi and O.SITUACAO_OS in (0, 1) and O.SERVICO_INTERNO in (1, 8) order by O.EMPRESA, "
                        "O.REVENDA, O.NRO_OS"),
         {psChassi});
    if (q.IsEmpty()) {
      q.Close();
      return false;
    }
    // The list starts with two line breaks and a heading, so it can be put after a caller's own
    // sentence. Order 345 of company 1, branch 2 adds the line "1.2 | 345".
    QString msg = QStringLiteral("\r\rEmp.Rev. | O.S.");
    for (; !q.Eof(); q.Next())
      msg += QStringLiteral("\r%1.%2 | %3")
                 .arg(q.Fields()[0]->AsString(), q.Fields()[1]->AsString(), q.Fields()[2]->AsString());
    q.Close();
    // Handed over only once the rows are read, so a failure midway does not leave half a list in
    // the caller's text.
    sPfMsge = msg;
    return true;
  } catch (const std::exception& e) {
    // A failed query gives the same answer as no open order; only the log tells them apart.
    qCWarning(lcGeralServer) << "VeiculoPossuiOSInternaAberta:" << e.what();
    return false;
  }
}

bool TdmGeralServer::EncerrarOSPorSolicitacaoScania() {
  // Brands other than "SCA" are answered here without a query, and so is a missing application
  // object, which has to be tested before Marca() is called.
  if (!Aplicacao || Aplicacao->Marca() != QLatin1String("SCA")) return false;
  try {
    TSQLDataSet& q = Abre(*sdsConsultaLoc1,
                          QStringLiteral("select ENCERRAR_OS_POR_SOLICITACAO from OFI_PARAMETRO where EMPRESA = "
                                         ":Empresa and REVENDA = :Revenda"),
                          {Empresa(), Revenda()});
    // A branch without a parameter row counts as switched off. The value is trimmed, so an 'S'
    // padded with blanks is still accepted.
    const bool r = !q.IsEmpty() && Trim(q.Fields()[0]->AsString()) == QLatin1String("S");
    q.Close();
    return r;
  } catch (const std::exception& e) {
    // A failure to read the parameter also answers false, so the caller goes on as if the option
    // were off.
    qCWarning(lcGeralServer) << "EncerrarOSPorSolicitacaoScania:" << e.what();
    return false;
  }
}
