// The general server module: the last purchase invoice of a product and the parts cost price.
#include "general/dmGeralServer.h"

#include "general/dmGeralServerInterno.h"

// ============================================================================================
// Last purchase invoice of a product
// ============================================================================================

void TdmGeralServer::MontaSql(int PEmpresa, int PRevenda, const QString& PCodigoProduto, const QString& PTipoProduto,
                              const QString& PTipoSql, TDateTime PDataEntSai, TDateTime PDataProcessamento) {
  // Any product type other than "P" is read from the vehicle table.
  const bool peca = PTipoProduto == QLatin1String("P");
  // Result column -> column of the line table (parts, vehicles).
  struct TColuna {
    const char* Resultado;
    const char* Peca;
    const char* Veiculo;
  };
  // The first name is what the rest of the class reads, whichever table the value came from. A
  // null source yields the constant 1, so a vehicle line has quantity 1 and the later division per
  // unit leaves its amounts as they are apart from rounding.
  static const TColuna Colunas[] = {
      {"BASE_ICMS_ULT_COMPRA", "BASE_ICMS_ULT_COMPRA", "BASE_ICMS_ULT_COMPRA"},
      {"VAL_ICMS_ULT_COMPRA", "VAL_ICMS_ULT_COMPRA", "VAL_ICMS_ULT_COMPRA"},
      {"ALIQ_ICMS_ULT_COMPRA", "ALIQ_ICMS_ULT_COMPRA", "ALIQ_ICMS_ULT_COMPRA"},
      {"BASE_ICMS_RET_ULT_COMPRA", "BASE_ICMS_RET_ULT_COMPRA", "BASE_ICMS_RET_ULT_COMPRA"},
      {"VAL_ICMS_RET_ULT_COMPRA", "VAL_ICMS_RET_ULT_COMPRA", "VAL_ICMS_RET_ULT_COMPRA"},
      {"ALIQ_ICMS_RET_ULT_COMPRA", "ALIQ_ICMS_RET_ULT_COMPRA", "ALIQ_ICMS_RET_ULT_COMPRA"},
      {"BASE_ICMS", "BASE_ICMS", "VAL_BASE_ICMS"},
      {"VALOR_ICMS", "VAL_ICMS", "VAL_ICMS"},
      {"ALIQ_ICMS", "ALIQUOTA_ICMS", "ALIQUOTA_ICMS"},
      {"BASE_ICMS_RETIDO", "VAL_BASE_ICM_RETIDO", "VAL_BASE_ICMS_RETIDO"},
      {"VAL_ICMS_RETIDO", "VAL_ICMS_RETIDO", "VAL_ICMS_RETIDO"},
      {"ALIQ_ICMS_RETIDO", "ALIQ_ICMS_RETIDO", "ALIQ_ICMS_RETIDO"},
      {"BASE_ICMSRET_ARECOLHER", "BASE_ICMSRET_ARECOLHER", "BASE_ICMSRET_ARECOLHER"},
      {"VALOR_ICMSRET_ARECOLHER", "VALOR_ICMSRET_ARECOLHER", "VALOR_ICMSRET_ARECOLHER"},
      {"BASE_ICMS_AUX_OUTROS", "BASE_ICMS_AUX_OUTROS", "BASE_ICMS_AUX_OUTROS"},
      {"VALOR_ICMS_AUX_OUTROS", "VALOR_ICMS_AUX_OUTROS", "VALOR_ICMS_AUX_OUTROS"},
      {"ALIQ_ICMS_AUX_OUTROS", "ALIQ_ICMS_AUX_OUTROS", "ALIQ_ICMS_AUX_OUTROS"},
      {"BASE_PIS", "BASE_PIS", "VAL_BASE_PIS"},
      {"VALOR_PIS", "VAL_PIS", "VAL_PIS"},
      {"ALIQ_PIS", "PCT_PIS", "PCT_PIS"},
      {"BASE_COFINS", "BASE_COFINS", "VAL_BASE_COFINS"},
      {"VALOR_COFINS", "VAL_COFINS", "VAL_COFINS"},
      {"ALIQ_COFINS", "PCT_COFINS", "PCT_COFINS"},
      {"QUANTIDADE", "QUANTIDADE", nullptr},
  };
  QStringList linhas, externas;
  // Each entry feeds two column lists that must agree on the result name. For a vehicle, BASE_PIS
  // becomes "cast(coalesce(VAL_BASE_PIS, 0) as double precision) BASE_PIS" in the inner select and
  // "I.BASE_PIS" in the outer one. The coalesce lets later code test for 0 without handling nulls.
  for (const TColuna& c : Colunas) {
    const char* origem = peca ? c.Peca : c.Veiculo;
    linhas << (origem ? QStringLiteral("cast(coalesce(%1, 0) as double precision) %2")
                            .arg(QLatin1String(origem), QLatin1String(c.Resultado))
                      : QStringLiteral("1 %1").arg(QLatin1String(c.Resultado)));
    externas << QStringLiteral("I.") + QLatin1String(c.Resultado);
  }
  const QString tabela = peca ? QStringLiteral("FAT_MOVIMENTO_ITEM") : QStringLiteral("FAT_MOVIMENTO_VEICULO");
  const QString chave = peca ? QStringLiteral("ITEM_ESTOQUE") : QStringLiteral("VEICULO");
  const QString ordem = peca ? QStringLiteral("ORDEM_TRANSACAO") : QStringLiteral("ORDEM");
  // Lists the finished entries of the product up to the given day, newest first, so the first row
  // is the last purchase. Normal purchases count, and transfers only if they name an origin
  // operation. DTA_PROCESSAMENTO_SAIDA is read from the origin's own invoice. All six texts go
  // through one arg call, so a percent sign in one of them is not taken as a marker for another.
  QString sql =
      QStringLiteral(
          "select C.EMPRESA, C.REVENDA, C.NUMERO_NOTA_FISCAL, C.SERIE_NOTA_FISCAL, C.TIPO_TRANSACAO, C.CONTADOR, "
          "C.DTA_ENTRADA_SAIDA, C.DTA_PROCESSAMENTO, C.NFE_CHAVE_ACESSO, (select first 1 S.DTA_PROCESSAMENTO from "
          "FAT_MOVIMENTO_CAPA S where S.EMPRESA = C.EMPRESA_ORIGINAL_TRANS and S.REVENDA = C.REVENDA_ORIGINAL_TRANS "
          "and S.NUMERO_NOTA_FISCAL = C.NUMERO_NOTA_FISCAL and S.OPERACAO = C.OPERACAO_ORIGINAL_TRANS and S.STATUS = "
          "'F') DTA_PROCESSAMENTO_SAIDA, %1, C.EMPRESA_ORIGINAL_TRANS, C.REVENDA_ORIGINAL_TRANS, "
          "C.NF_ORIGINAL_TRANS, C.OPERACAO_ORIGINAL_TRANS, T.SUBTIPO_TRANSACAO, row_number() over (order by "
          "C.DTA_ENTRADA_SAIDA desc, I.ORDEM_TRANSACAO desc) ORDEM from FAT_MOVIMENTO_CAPA C join (select distinct "
          "EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, %2 ORDEM_TRANSACAO, %3 "
          "from %4 where EMPRESA = :EmpresaItem and REVENDA = :RevendaItem and %5 = :Produto) I on I.EMPRESA = "
          "C.EMPRESA and I.REVENDA = C.REVENDA and I.NUMERO_NOTA_FISCAL = C.NUMERO_NOTA_FISCAL and "
          "I.SERIE_NOTA_FISCAL = C.SERIE_NOTA_FISCAL and I.TIPO_TRANSACAO = C.TIPO_TRANSACAO and I.CONTADOR = "
          "C.CONTADOR join FAT_TIPO_TRANSACAO T on T.TIPO_TRANSACAO = C.TIPO_TRANSACAO where C.EMPRESA = :Empresa "
          "and C.REVENDA = :Revenda and C.STATUS = 'F' and C.DTA_ENTRADA_SAIDA <= %6 and T.TIPO = 'E' and "
          "(T.SUBTIPO_TRANSACAO = 'N' or (T.SUBTIPO_TRANSACAO = 'T' and C.OPERACAO_ORIGINAL_TRANS is not null))")
          .arg(externas.join(QStringLiteral(", ")), ordem, linhas.join(QStringLiteral(", ")), tabela, chave,
               FormataDataSQL(BancoDados(), Int(PDataEntSai)));
  // "R" is used when following a transfer back: only entries processed strictly before the given
  // moment count. For "N" the processing date is ignored, which is why the first search can pass
  // 0.
  if (PTipoSql == QLatin1String("R"))
    sql += QStringLiteral(" and C.DTA_PROCESSAMENTO < %1").arg(FormataDataHoraSQL(BancoDados(), PDataProcessamento));
  sql += QStringLiteral(" order by C.DTA_ENTRADA_SAIDA desc, I.ORDEM_TRANSACAO desc");
  if (bPvDebugando)
    GravaLog(sPvArquivoLog, (PTipoSql == QLatin1String("N") ? QStringLiteral("01 - ") : QStringLiteral("02 - ")) + sql);

  TSQLDataSet& q = *sdsConsultaLoc1;
  q.Close();
  q.SetSQLConnection(Conexao());
  q.SetCommandText(sql);
  // The inner and the outer select have placeholders of their own for the same dealership; the
  // pairs must receive equal values, or the join on company and branch would match nothing.
  q.Params().ParamByName(QStringLiteral("EmpresaItem")).SetAsInteger(PEmpresa);
  q.Params().ParamByName(QStringLiteral("RevendaItem")).SetAsInteger(PRevenda);
  q.Params().ParamByName(QStringLiteral("Produto")).SetValue(PCodigoProduto);
  q.Params().ParamByName(QStringLiteral("Empresa")).SetAsInteger(PEmpresa);
  q.Params().ParamByName(QStringLiteral("Revenda")).SetAsInteger(PRevenda);
  TDataSetProvider provedor;
  provedor.SetDataSet(&q);
  const TDataPacket pacote = provedor.GetPacket();
  // The old dataset is destroyed here, so references to it, or to its fields, are invalid after
  // each call. Callers take the dataset again and copy out what they need before searching once
  // more.
  cdsNotaEntrada = std::make_unique<TClientDataSet>();
  cdsNotaEntrada->SetData(pacote);
  cdsNotaEntrada->Open();
  cdsNotaEntrada->First();
}

// Follows a transferred product from dealership to dealership until it meets a real purchase or a
// transfer that carries the withheld tax. The answer is not returned but left in cdsNotaEntrada,
// which is empty when the trail ends without an entry.
void TdmGeralServer::FazRecursividade(int PEmpresa, int PRevenda, const QString& PCodigoProduto,
                                      const QString& PTipoProduto, TDateTime PDataEntSai,
                                      TDateTime PDataProcessamento) {
  int empresa = PEmpresa, revenda = PRevenda;
  TDateTime entrada = PDataEntSai, processamento = PDataProcessamento;
  // The limit of 50 searches ends a trail that would otherwise go on too long; the result of the
  // last search then stands.
  for (int busca = 0; busca < 50; ++busca) {
    MontaSql(empresa, revenda, PCodigoProduto, PTipoProduto, QStringLiteral("R"), entrada, processamento);
    TClientDataSet& n = *cdsNotaEntrada;
    if (n.IsEmpty()) return;
    // Subtype "N" is a normal purchase, the goal of the walk. A transfer also ends it when both
    // the withheld base and its value are filled, since the figures are then already at hand; one
    // of them alone is not enough.
    if (n.FieldByName(QStringLiteral("SUBTIPO_TRANSACAO"))->AsString() == QLatin1String("N")) return;
    if (n.FieldByName(QStringLiteral("BASE_ICMS_RET_ULT_COMPRA"))->AsFloat() != 0 &&
        n.FieldByName(QStringLiteral("VAL_ICMS_RET_ULT_COMPRA"))->AsFloat() != 0)
      return;
    // All four values are read before the next MontaSql replaces the dataset. The next search runs
    // at the origin, up to the day this transfer arrived and before the moment the origin
    // processed its exit, so purchases the origin made later are not picked up.
    empresa = n.FieldByName(QStringLiteral("EMPRESA_ORIGINAL_TRANS"))->AsInteger();
    revenda = n.FieldByName(QStringLiteral("REVENDA_ORIGINAL_TRANS"))->AsInteger();
    entrada = n.FieldByName(QStringLiteral("DTA_ENTRADA_SAIDA"))->AsDateTime();
    processamento = n.FieldByName(QStringLiteral("DTA_PROCESSAMENTO_SAIDA"))->AsDateTime();
  }
}

// Turns the line totals of the first row into values per unit and fills the last-purchase columns
// from the best source present. The dataset must exist and hold a row; the caller checks this.
void TdmGeralServer::RecalculaValores() {
  TClientDataSet& n = *cdsNotaEntrada;
  n.First();
  const double quantidade = n.FieldByName(QStringLiteral("QUANTIDADE"))->AsFloat();
  // A quantity of zero, negative or practically zero would give meaningless unit values, so the
  // row then keeps its totals.
  if (quantidade <= 0.001) return;
  auto valor = [&n](const char* nome) { return n.FieldByName(QLatin1String(nome))->AsFloat(); };
  auto unitario = [&](const char* nome) { return ArredondaValor(-2, valor(nome) / quantidade); };
  // New values, all read before the record is edited.
  QList<QPair<const char*, double>> novos;
  // The pair is used only when both figures are filled. Otherwise base, value and rate all come
  // from the line's withheld-tax columns, so that they stay consistent with each other.
  if (valor("BASE_ICMS_RET_ULT_COMPRA") != 0 && valor("VAL_ICMS_RET_ULT_COMPRA") != 0) {
    novos << qMakePair("BASE_ICMS_RET_ULT_COMPRA", unitario("BASE_ICMS_RET_ULT_COMPRA"))
          << qMakePair("VAL_ICMS_RET_ULT_COMPRA", unitario("VAL_ICMS_RET_ULT_COMPRA"));
  } else {
    novos << qMakePair("BASE_ICMS_RET_ULT_COMPRA", unitario("BASE_ICMS_RETIDO"))
          << qMakePair("VAL_ICMS_RET_ULT_COMPRA", unitario("VAL_ICMS_RETIDO"))
          << qMakePair("ALIQ_ICMS_RET_ULT_COMPRA", valor("ALIQ_ICMS_RETIDO"));
  }
  // Three sources in order: the recorded last-purchase pair, the auxiliary columns when the line's
  // own tax is not positive, then the line's own tax. Amounts are divided but rates are not: a
  // base of 1000 and a tax of 180 at 18 percent for 10 units become 100, 18 and still 18.
  if (valor("BASE_ICMS_ULT_COMPRA") != 0 && valor("VAL_ICMS_ULT_COMPRA") != 0) {
    novos << qMakePair("BASE_ICMS_ULT_COMPRA", unitario("BASE_ICMS_ULT_COMPRA"))
          << qMakePair("VAL_ICMS_ULT_COMPRA", unitario("VAL_ICMS_ULT_COMPRA"));
  } else if (valor("BASE_ICMS") <= 0 || valor("VALOR_ICMS") <= 0) {
    novos << qMakePair("BASE_ICMS_ULT_COMPRA", unitario("BASE_ICMS_AUX_OUTROS"))
          << qMakePair("VAL_ICMS_ULT_COMPRA", unitario("VALOR_ICMS_AUX_OUTROS"))
          << qMakePair("ALIQ_ICMS_ULT_COMPRA", valor("ALIQ_ICMS_AUX_OUTROS"));
  } else {
    novos << qMakePair("BASE_ICMS_ULT_COMPRA", unitario("BASE_ICMS"))
          << qMakePair("VAL_ICMS_ULT_COMPRA", unitario("VALOR_ICMS"))
          << qMakePair("ALIQ_ICMS_ULT_COMPRA", valor("ALIQ_ICMS"));
  }
  // The first row of the packet takes the new values; the dataset is reloaded from it.
  TDataPacket pacote = n.Data();
  // Values are placed by column position within the raw packet. Only row 0 changes; older
  // purchases further down keep their line totals. A name absent from the packet is passed over.
  for (const auto& [nome, v] : novos) {
    const int i = pacote.FieldDefs.IndexOf(QLatin1String(nome));
    if (i >= 0 && !pacote.Rows.empty() && i < pacote.Rows[0].Values.size()) pacote.Rows[0].Values[i] = v;
  }
  // The open dataset still shows the old rows, so it is closed, given the edited packet and opened
  // again.
  n.Close();
  n.SetData(pacote);
  n.Open();
  n.First();
}

TDataPacket TdmGeralServer::BuscaUltimaNotaCompra(int PEmpresa, int PRevenda, const QString& PCodigoProduto,
                                                  const QString& PTipoProduto, TDateTime PDataEntSai) {
  // The trace switch and the trace file live in the working folder (the program's by default).
  const QString pasta = Aplicacao ? Aplicacao->PastaTrabalho() : QCoreApplication::applicationDirPath();
  // The trace is switched on by the mere presence of the file; its content is not read. The test
  // is repeated on each call, so tracing can be turned on without a restart.
  bPvDebugando = QFileInfo::exists(QDir(pasta).filePath(QStringLiteral("DEBUGANDO.TXT")));
  const double sessao = dmConexao ? dmConexao->RetornaIDSessaoUsuario() : 0;
  sPvArquivoLog = QDir(pasta).filePath(QString::number(sessao, 'f', 0) + QStringLiteral("_SQL_Recursividade.txt"));
  // MontaSql writes to the log on each search; removing the old file first leaves just the
  // searches of this call.
  if (bPvDebugando) QFile::remove(sPvArquivoLog);

  // The plain search comes first. Its newest row is already the answer if it is a normal purchase,
  // or a transfer that brought the withheld tax with it.
  MontaSql(PEmpresa, PRevenda, PCodigoProduto, PTipoProduto, QStringLiteral("N"), PDataEntSai, 0);
  if (!cdsNotaEntrada->IsEmpty()) {
    TClientDataSet& n = *cdsNotaEntrada;
    // Only a transfer lacking the withheld base or value is followed to its origin. The arguments
    // are taken from the row before the call, because the first search inside replaces the dataset
    // they come from.
    if (n.FieldByName(QStringLiteral("SUBTIPO_TRANSACAO"))->AsString() == QLatin1String("T") &&
        (n.FieldByName(QStringLiteral("BASE_ICMS_RET_ULT_COMPRA"))->AsFloat() == 0 ||
         n.FieldByName(QStringLiteral("VAL_ICMS_RET_ULT_COMPRA"))->AsFloat() == 0))
      FazRecursividade(n.FieldByName(QStringLiteral("EMPRESA_ORIGINAL_TRANS"))->AsInteger(),
                       n.FieldByName(QStringLiteral("REVENDA_ORIGINAL_TRANS"))->AsInteger(), PCodigoProduto,
                       PTipoProduto, n.FieldByName(QStringLiteral("DTA_ENTRADA_SAIDA"))->AsDateTime(),
                       n.FieldByName(QStringLiteral("DTA_PROCESSAMENTO_SAIDA"))->AsDateTime());
  }
  // Emptiness is tested again because following the transfer may have replaced the row with an
  // empty result. The caller then receives a packet without rows.
  if (!cdsNotaEntrada->IsEmpty()) RecalculaValores();
  // The packet is taken before the reset, which frees the dataset so that no purchase is carried
  // over between calls.
  TDataPacket pacote = cdsNotaEntrada->Data();
  cdsNotaEntrada.reset();
  return pacote;
}

// ============================================================================================
// Parts cost price
// ============================================================================================

double TdmGeralServer::CalculaPrecoCusto(int Empresa, int Revenda, int ItemEstoque, const QString& TipoTransacao,
                                         int pCliente) {
  // These defaults leave the average cost unchanged when no transaction type is given: operacao
  // "S" with a percentage of 0 multiplies by 1, and no PIS/COFINS surcharge is added.
  QString aplicaAcrescimo = QStringLiteral("N"), acrescimoPisCofins, operacao = QStringLiteral("S"), tipo;
  double pctAcrescimo = 0, pctAcrescimoPisCofins = 0;
  if (!TipoTransacao.isEmpty()) {
    TSQLDataSet& c = Abre(
        *sdsConsultaLoc,
        QStringLiteral("select EH_ZONA_FRANCA_MANAUS, FISJUR from FAT_CLIENTE where CLIENTE = :Cliente"), {pCliente});
    bPvEhZonaFrancaManaus = !c.IsEmpty() && c.Fields()[0]->AsString() == QLatin1String("S");
    const QString fisJur = c.IsEmpty() ? QString() : c.Fields()[1]->AsString();
    c.Close();
    TSQLDataSet& t = Abre(*sdsConsultaLoc,
                          QStringLiteral("select VALORIZACAO, PCT_ACRESC_CUSTO_MED, PCT_ACRE_CUSMED_PISCOF, TIPO, "
                                         "APLICA_PCT_ACRESC_CUSTOMED, ISENTO_CALCULA_PIS_COFINS_ZFM, "
                                         "CALCULA_PIS_COFINS, APLICA_ACRESC_CUSTMED_PISCOF from FAT_TIPO_TRANSACAO "
                                         "where TIPO_TRANSACAO = :Tipo"),
                          {TipoTransacao});
    // The surcharges are loaded only for transaction types valued by "M"; for other types the
    // percentages stay 0 and the result is the plain unit cost.
    if (!t.IsEmpty() && t.Fields()[0]->AsString() == QLatin1String("M")) {
      pctAcrescimo = t.Fields()[1]->AsFloat();
      pctAcrescimoPisCofins = t.Fields()[2]->AsFloat();
      tipo = t.Fields()[3]->AsString();
      aplicaAcrescimo = t.Fields()[4]->IsNull() ? QStringLiteral("N") : t.Fields()[4]->AsString();
      bPvIsentoCalculaPisCofinsZFM = t.Fields()[5]->AsString() == QLatin1String("S");
      QString calculaPisCofins = t.Fields()[6]->AsString();
      // PIS/COFINS is dropped when all three hold: the customer is not marked "J", lies in the
      // Manaus free zone, and the transaction type exempts that zone. This must precede the next
      // assignment, which needs both the surcharge switch and calculaPisCofins to be "S".
      if (fisJur != QLatin1String("J") && bPvEhZonaFrancaManaus && bPvIsentoCalculaPisCofinsZFM)
        calculaPisCofins = QStringLiteral("N");
      acrescimoPisCofins = t.Fields()[7]->AsString() == QLatin1String("S") && calculaPisCofins == QLatin1String("S")
                               ? QStringLiteral("S")
                               : QStringLiteral("N");
    }
    t.Close();
  }

  const QString banco = BancoDados().toUpper();
  // InterBase and Firebird get the two decimals through a numeric(13,2) cast, other databases
  // through round. The comparison is done in upper case, so the spelling of the database name does
  // not matter.
  const QString custoSql = banco == QLatin1String("INTERBASE") || banco == QLatin1String("FIREBIRD")
                               ? QStringLiteral("cast(VAL_ESTOQUE / QTD_CONTABIL as numeric(13,2))")
                               : QStringLiteral("round(VAL_ESTOQUE / QTD_CONTABIL, 2)");
  TSQLDataSet& r = Abre(*sdsConsultaLoc,
                        QStringLiteral("select %1 from PEC_ITEM_REVENDA where EMPRESA = :Empresa and REVENDA = "
                                       ":Revenda and ITEM_ESTOQUE = :Item and QTD_CONTABIL > 0")
                            .arg(custoSql),
                        {Empresa, Revenda, ItemEstoque});
  // The query accepts just a positive quantity, which rules out a division by zero. An item
  // without a stock row or without such a quantity costs 0, and no surcharge is looked up.
  if (r.IsEmpty()) {
    r.Close();
    return 0;
  }
  const double unitario = r.Fields()[0]->AsFloat();
  r.Close();

  bool temBases = false;
  if (aplicaAcrescimo == QLatin1String("S") || acrescimoPisCofins == QLatin1String("S")) {
    TSQLDataSet& i = Abre(*sdsConsultaLoc,
                          QStringLiteral("select CODIGO_TRIBUTACAO_E, CODIGO_TRIBUTACAO_S, BASE_PIS, BASE_COFINS from "
                                         "PEC_ITEM_ESTOQUE where EMPRESA = :Empresa and ITEM_ESTOQUE = :Item"),
                          {Empresa, ItemEstoque});
    int tributacao = 0;
    if (!i.IsEmpty()) {
      // Type "E" takes the item's CODIGO_TRIBUTACAO_E, any other its CODIGO_TRIBUTACAO_S. temBases
      // requires both the PIS and the COFINS base to be positive; one alone does not allow the
      // surcharge.
      tributacao = tipo == QLatin1String("E") ? i.Fields()[0]->AsInteger() : i.Fields()[1]->AsInteger();
      temBases = i.Fields()[2]->AsFloat() > 0 && i.Fields()[3]->AsFloat() > 0;
    }
    i.Close();
    const int tributacaoOperacao =
        RetornaCodTributacao(Empresa, Revenda, TipoTransacao, tributacao, pCliente, QString(), 0);
    if (aplicaAcrescimo == QLatin1String("S")) {
      TSQLDataSet& g = Abre(*sdsConsultaLoc,
                            QStringLiteral("select OPERACAO_FISCAL from GER_CODIGO_TRIBUTACAO where EMPRESA = "
                                           ":Empresa and CODIGO_TRIBUTACAO = :Codigo"),
                            {Empresa, tributacaoOperacao});
      // The code resolved for this customer and transaction decides: "1" in OPERACAO_FISCAL keeps
      // the percentage, and any other value, or a missing tax code, removes it.
      operacao =
          !g.IsEmpty() && g.Fields()[0]->AsString() == QLatin1String("1") ? QStringLiteral("S") : QStringLiteral("N");
      g.Close();
    }
  }
  // Both surcharges are taken from the plain unit cost, not one on top of the other. A unit cost
  // of 100 with 10 and 9.25 percent gives 110 + 9.25 = 119.25, not 120.18.
  double custo = operacao == QLatin1String("N") ? unitario : unitario * (1 + pctAcrescimo / 100.0);
  if (acrescimoPisCofins == QLatin1String("S") && temBases)
    custo += ArredondaPar2(pctAcrescimoPisCofins / 100.0 * unitario);
  return ArredondaPar2(custo);
}

// The result depends on the transaction type and PValor alone. Without a type, without its row or
// with the switch not "S", the value comes back unchanged; with 5 percent, 200 becomes 210. The
// result is not rounded here.
double TdmGeralServer::CalculaPrecoAcrescimo(int /*PEmpresa*/, int /*PRevenda*/, int /*PItemEstoque*/,
                                             const QString& PTipoTransacao, double PValor) {
  if (PTipoTransacao.isEmpty()) return PValor;
  TSQLDataSet& t = Abre(*sdsConsultaLoc,
                        QStringLiteral("select USA_PCT_ACRESC_DESC_TRAN, PCT_ACRESC_CUSTO_MED from "
                                       "FAT_TIPO_TRANSACAO where TIPO_TRANSACAO = :Tipo"),
                        {PTipoTransacao});
  double valor = PValor;
  if (!t.IsEmpty() && t.Fields()[0]->AsString() == QLatin1String("S"))
    valor = PValor * (1 + t.Fields()[1]->AsFloat() / 100.0);
  t.Close();
  return valor;
}

// Looks up the item related to coditem. 0 means there is none, which includes a relation that
// points from the item to itself. If several relations exist, only the first row is considered.
int TdmGeralServer::ItemSubstituido(int codempresa, int coditem) {
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select ITEM_ESTOQUE, ITEM_PUBLICO from PEC_ITEM_RELACAO where EMPRESA = "
                                       ":Empresa and ITEM_PUBLICO = :Item"),
                        {codempresa, coditem});
  int item = 0;
  if (!q.IsEmpty() && q.Fields()[0]->AsInteger() != q.Fields()[1]->AsInteger()) item = q.Fields()[0]->AsInteger();
  q.Close();
  return item;
}

// Only the exact text "S" selects rounding; an empty or lower-case value goes to the truncating
// function.
double TdmGeralServer::ArredondaUmValor(const QString& PTipoArredondamento, double PValor) {
  return PTipoArredondamento == QLatin1String("S") ? ArredondaValor(-2, PValor) : TruncaCasasDecimais(2, PValor);
}

// Runs the query on the shared sdsConsultaLoc1 and returns a separate copy owned by the caller.
// Several results can thus be alive together, as CalculaCustoFidelidade needs, though they all
// pass through one dataset.
std::unique_ptr<TClientDataSet> TdmGeralServer::CarregaCds(const QString& sql, const QVariantList& valores) {
  TSQLDataSet& q = *sdsConsultaLoc1;
  q.Close();
  q.SetSQLConnection(Conexao());
  q.SetCommandText(sql);
  // Values are matched by position, so the list must follow the order of the placeholders. Surplus
  // values are ignored.
  for (int i = 0; i < valores.size() && i < q.ParamCount(); ++i) q.Params()[i].SetValue(valores[i]);
  TDataSetProvider provedor;
  provedor.SetDataSet(&q);
  auto cds = std::make_unique<TClientDataSet>();
  cds->SetData(provedor.GetPacket());
  cds->Open();
  return cds;
}

// Derives the cost from the item's cash price through a chain of discounts and adjustments. With
// pGeral it works on tables kept in memory for one dealership, which suits calls for many items;
// without it, it reads just the rows of this item. An unknown item or a brand other than FORD
// gives 0.
double TdmGeralServer::CalculaCustoFidelidade(int PEmpresa, int PRevenda, int Codigo_Interno, double Perc_Lote,
                                              bool pGeral) {
  // The texts end in their where clause so that the single-item path can append one more
  // condition, while the cached path uses them as they are.
  const QString sqlItens = QStringLiteral(
      "select ITEM_ESTOQUE, GRUPO_DESCONTO, PRECO_A_VISTA, MARCA, ALIQUOTA_IPI, BASE_PIS, BASE_COFINS from "
      "PEC_ITEM_ESTOQUE where EMPRESA = :Empresa");
  const QString sqlFor = QStringLiteral(
      "select PERC_FIDELIDADE, FAT_AJUSTE_BA, FAT_AJUSTE_SP, OPC_CALC_REPOS from FOR_PARAMETRO where EMPRESA = "
      ":Empresa and REVENDA = :Revenda");
  const QString sqlGrupos = QStringLiteral(
      "select GRUPO_DESCONTO, PCT_DESCONTO, PCT_DESC_MONOFASICAS from PEC_GRUPO_DESCONTO where EMPRESA = :Empresa");
  // The tables are loaded again when the dealership differs or one of them is missing. Price
  // changes in the database are therefore not seen here while the same dealership stays cached.
  if (pGeral && (PEmpresa != EmpresaA || PRevenda != RevendaA || !cdsPvItemEstoque || !cdsPvForParametro ||
                 !cdsPvGrupoDesconto)) {
    // The cache belongs to a dealership only once all three tables are read: a failed read
    // leaves it empty, so the next call reads them again.
    EmpresaA = -1;
    RevendaA = -1;
    cdsPvItemEstoque.reset();
    cdsPvForParametro.reset();
    cdsPvGrupoDesconto.reset();
    // The new tables are built in locals, so an exception in any read destroys them and leaves the
    // members empty. The indexes serve the Locate calls by item and by discount group.
    auto itensCache = CarregaCds(sqlItens, {PEmpresa});
    itensCache->AddIndex(QStringLiteral("IDX_ITEM"), QStringLiteral("ITEM_ESTOQUE"));
    itensCache->SetIndexName(QStringLiteral("IDX_ITEM"));
    auto parametrosCache = CarregaCds(sqlFor, {PEmpresa, PRevenda});
    auto gruposCache = CarregaCds(sqlGrupos, {PEmpresa});
    gruposCache->AddIndex(QStringLiteral("IDX_GRUPO"), QStringLiteral("GRUPO_DESCONTO"));
    gruposCache->SetIndexName(QStringLiteral("IDX_GRUPO"));
    cdsPvItemEstoque = std::move(itensCache);
    cdsPvForParametro = std::move(parametrosCache);
    cdsPvGrupoDesconto = std::move(gruposCache);
    // The key is set last, once all three tables are in place.
    EmpresaA = PEmpresa;
    RevendaA = PRevenda;
  }
  // These own the rows in the single-item path, while item, par and g merely point at either them
  // or the cache. They must be declared at this level so the rows live until the calculation ends.
  std::unique_ptr<TClientDataSet> itens, parametros, grupos;
  TClientDataSet* item = nullptr;
  if (pGeral) {
    item = cdsPvItemEstoque.get();
    if (!item->Locate(QStringLiteral("ITEM_ESTOQUE"), QVariant(Codigo_Interno))) return 0;
  } else {
    itens = CarregaCds(sqlItens + QStringLiteral(" and ITEM_ESTOQUE = :Item"), {PEmpresa, Codigo_Interno});
    item = itens.get();
    if (item->IsEmpty()) return 0;
  }
  if (item->FieldByName(QStringLiteral("MARCA"))->AsString() != QLatin1String("FORD")) return 0;
  // The values are copied out at once, because the item record in the cache is shared and the next
  // Locate moves it.
  const int grupo = item->FieldByName(QStringLiteral("GRUPO_DESCONTO"))->AsInteger();
  const double precoAVista = item->FieldByName(QStringLiteral("PRECO_A_VISTA"))->AsFloat();
  const double aliquotaIPI = item->FieldByName(QStringLiteral("ALIQUOTA_IPI"))->AsFloat();
  const double basePis = item->FieldByName(QStringLiteral("BASE_PIS"))->AsFloat();
  const double baseCofins = item->FieldByName(QStringLiteral("BASE_COFINS"))->AsFloat();

  // In the single-item path the assignment stores the new dataset in parametros and yields a
  // reference to it, so get() returns a pointer to something that stays owned.
  TClientDataSet* par =
      pGeral ? cdsPvForParametro.get() : (parametros = CarregaCds(sqlFor, {PEmpresa, PRevenda})).get();
  par->First();
  // Without a parameter row both adjustment factors are 0, and since the price is multiplied by
  // one of them the final cost is 0.
  const bool temPar = !par->IsEmpty();
  const double percFidelidade = temPar ? par->FieldByName(QStringLiteral("PERC_FIDELIDADE"))->AsFloat() : 0;
  const double ajusteBA = temPar ? par->FieldByName(QStringLiteral("FAT_AJUSTE_BA"))->AsFloat() : 0;
  const double ajusteSP = temPar ? par->FieldByName(QStringLiteral("FAT_AJUSTE_SP"))->AsFloat() : 0;
  const QString opcao = temPar ? par->FieldByName(QStringLiteral("OPC_CALC_REPOS"))->AsString() : QString();

  double pctDesconto = 0, pctMonofasicas = 0;
  TClientDataSet* g = nullptr;
  bool achouGrupo = false;
  if (pGeral) {
    g = cdsPvGrupoDesconto.get();
    achouGrupo = g->Locate(QStringLiteral("GRUPO_DESCONTO"), QVariant(grupo));
  } else {
    grupos = CarregaCds(sqlGrupos + QStringLiteral(" and GRUPO_DESCONTO = :Grupo"), {PEmpresa, grupo});
    g = grupos.get();
    achouGrupo = !g->IsEmpty();
  }
  // An unknown discount group is not an error: both percentages stay 0 and the price goes on
  // without a group discount.
  if (achouGrupo) {
    pctDesconto = g->FieldByName(QStringLiteral("PCT_DESCONTO"))->AsFloat();
    pctMonofasicas = g->FieldByName(QStringLiteral("PCT_DESC_MONOFASICAS"))->AsFloat();
  }

  double c = precoAVista;
  // An item whose PIS and COFINS bases are both 0 takes PCT_DESC_MONOFASICAS, any other
  // PCT_DESCONTO. With a price of 100 and a discount of 40 percent, c is 60 here.
  c = basePis == 0 && baseCofins == 0 ? c * (1 - pctMonofasicas / 100.0) : c * (1 - pctDesconto / 100.0);
  // "B" selects the BA factor and anything else, an empty option included, the SP factor. A factor
  // of 1.1 takes 60 to 66, and a fidelity discount of 10 percent then takes it to 59.4.
  c = opcao == QLatin1String("B") ? c * ajusteBA : c * ajusteSP;
  c = c * (1 - percFidelidade / 100.0);
  c = c * (1 - Perc_Lote / 100.0);
  // The IPI is taken out by division because the price includes it: 59.4 at 10 percent gives 54,
  // where subtracting 10 percent would give 53.46. The result is left unrounded for the caller.
  c = c / (1 + aliquotaIPI / 100.0);
  return c;
}

// Recalculates the cost columns of each row on a working copy and replaces pCds only at the end,
// so an exception leaves the caller's packet as it was.
void TdmGeralServer::CalculaCustoFidelidadeDataset(TDataPacket& pCds) {
  TClientDataSet cds;
  cds.SetData(pCds);
  cds.Open();
  // With change logging off, the edits go straight into the data, and the packet returned has no
  // log of old and new row versions.
  cds.SetLogChanges(false);
  const bool ford = Aplicacao && Aplicacao->Marca() == QLatin1String("FORD");
  struct TColuna {
    const char* Destino;
    const char* Lote;
  };
  // Each result column is the same cost calculated with its own lot discount, read from the paired
  // column. A DESCONTO_2 of 5 puts 95 percent of the undiscounted cost in CUSTO_TOTAL.
  static const TColuna Colunas[] = {{"CUSTO_MEDIO_CALC", "DESCONTO_1"},
                                    {"CUSTO_TOTAL", "DESCONTO_2"},
                                    {"PUBLICO", "DESCONTO_3"},
                                    {"CUSTO_REPOSICAO", "DESCONTO_4"},
                                    {"LUCRO", "DESCONTO_5"}};
  for (cds.First(); !cds.Eof(); cds.Next()) {
    const int item = cds.FieldByName(QStringLiteral("ITEM_ESTOQUE"))->AsInteger();
    QList<QPair<const char*, double>> novos;
    // The unit value, calculated with a lot discount of 0, is written only when the application's
    // brand is FORD; otherwise the row keeps the one it came with. Passing true makes all rows
    // share one load of the cached tables.
    if (ford)
      novos << qMakePair("VAL_UNITARIO", ArredondaLonge2(CalculaCustoFidelidade(Empresa(), Revenda(), item, 0, true)));
    for (const TColuna& c : Colunas) {
      const double lote = cds.FieldByName(QLatin1String(c.Lote))->AsFloat();
      novos << qMakePair(c.Destino, ArredondaLonge2(CalculaCustoFidelidade(Empresa(), Revenda(), item, lote, true)));
    }
    // All values are calculated before the record enters edit mode, so a failed calculation does
    // not leave it half changed.
    cds.Edit();
    for (const auto& [nome, v] : novos) cds.FieldByName(QLatin1String(nome))->SetAsFloat(v);
    cds.Post();
  }
  pCds = cds.Data();
}

double TdmGeralServer::CalculaCustoReposicao(int PEmpresa, int PRevenda, int Codigo_Interno) {
  // The calculation is done in the loaded library. It is refreshed before FGeral01 is used, so the
  // function is looked up in the current one.
  AtualizaGeral01();
  // decltype takes the pointer type from the declaration, so the argument list is checked when
  // compiling. The name in quotes is not checked that way and has to match the exported function.
  auto f = FGeral01->Funcao<decltype(&DLL_CalculaCustoReposicao)>("DLL_CalculaCustoReposicao");
  const double custo = f(PEmpresa, PRevenda, Codigo_Interno, ChaveSessao());
  // The library's error state is examined right after the call and before the cost is handed back.
  VerificaErroGeral01();
  return custo;
}
