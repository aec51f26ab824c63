// The tax reform's movement of an invoice against a local HTTPS fiscal web API: the switches, the
// invoice-items query, the rows of parts and service lines worked out by hand, the header
// totals, returns copied pro rata from the referenced invoice, and every failure end (no postal
// code, the API's error status, a dropped connection, CST 400, a referenced invoice without tax
// rows) with the caller's rollback.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "core/dmConexao.h"
#include "general/functions/dmFuncoesGerais.h"
#include "tests/general_fiscal/APIFiscalTeste.h"

namespace movimento_impostos_reforma_test {

// Builds the answer the calculation route gives for one invoice line. The rates are fixed at 0.9,
// 0.1 and 0.05 per cent while the amounts come ready from the test, already rounded: on a base of
// 176 the CBS is 1.584, passed as 1.58. VItemRefTrib repeats the base, so the header's reference
// total equals its CBS/IBS base.
QJsonObject RespostaCalculo(int cst, int classif, double base, double cbs, double ibsUf, double ibsMun,
                            double baseIs = 0, double valorIs = 0) {
  QJsonObject o{{"CstCbsIbs", cst},          {"CodClassifIbsCbs", classif}, {"BaseCbsIbs", base},
                {"AliquotaCbs", 0.9},        {"ValorCbs", cbs},             {"AliquotaIbsEstadual", 0.1},
                {"ValorIbsEstadual", ibsUf}, {"AliquotaIbsMunicipal", 0.05}, {"ValorIbsMunicipal", ibsMun},
                {"VItemRefTrib", base},      {"IdCstIbsCbs", 11},           {"EhNullGrupoRegular", true}};
  // The IS group exists only for a base above zero. Leaving out the last two arguments therefore
  // gives an answer flagged EhNullGrupoIs, and the IS columns of the row are expected to be null,
  // not zero.
  if (baseIs > 0) {
    o["CstIs"] = 0;
    o["CodClassTribIs"] = 1;
    o["BaseIs"] = baseIs;
    o["AliquotaIs"] = 1.0;
    o["ValorIs"] = valorIs;
  } else {
    o["EhNullGrupoIs"] = true;
  }
  return o;
}

class MovimentoImpostosReformaTest : public APIFiscalTeste {
 protected:
  void SetUp() override {
    APIFiscalTeste::SetUp();
    // A skip or a fatal failure in the base SetUp only returns from that function, so this one has
    // to stop by itself before it uses api, apl and db.
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetURL_API_QUARN(api->Base());
    apl->SetAutenticaQuarnKovo(false);
    // The processing date lies after the 01/01/2026 that LigaReforma stores, so that parameter
    // alone is enough to turn the reform on in this fixture.
    apl->SetDataProcessamento(EncodeDate(2026, 3, 2));
    // The handler reads calculo at the time of each request, so a test may change the answers, the
    // status or the dropped connection between two calls. A path other than the calculation's gets
    // a 404.
    Rota = [this](const TRequisicaoWeb& r) {
      return TRotaCalculoImpostosTeste::EhDaRota(r) ? calculo.Responde(r) : TRespostaWeb{404, "{}"};
    };
    // Customer 900 is the dealership's own record, tied to it by GER_REVENDA.CLIENTE. The switches
    // test changes its ENQUADRADO_NO_SIMPLES together with the dealership's regime.
    db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, ENQUADRADO_NO_SIMPLES) values (900, 'REVENDA', 'N')");
    // NFE_AMBIENTE 2 goes with the REFORMA_HOM parameter of LigaReforma. A test that uses the
    // REFORMA_PROD parameters has to set it to 1 first.
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NFE_AMBIENTE, CLIENTE, LUCRO_PRESUMIDO, "
             "COD_REGIME_TRIBUTARIO, DIR_ARQUIVOS) values (1, 2, 2, 900, 'N', 3, ?)",
             {corrente.path() + "/"});
    // The postal code of customer 100 leads to this row, and its COD_MUNICIPIO is what the request
    // later carries as the customer's municipality.
    db->Exec("insert into FAT_CEP (CEP, UF, COD_MUNICIPIO) values (89010000, 'SC', '4202404')");
    db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, CATEGORIA, ENDERECO_MALA, UF_ENTREGA, CEP_ENTREGA) "
             "values (100, 'CLIENTE', 'J', 3, 1, 'SC', 89010000)");
    // V21 is an outgoing sale and D01 an incoming return. TIPO and SUBTIPO_TRANSACAO from here end
    // up in ENTRADA_SAIDA and SUBTIPO_TRANSACAO of the tax rows.
    db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('V21', 'S', 'V')");
    db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('D01', 'E', 'D')");
    db->Exec("insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO) values (1, 2, 5102)");
    // Only 5910 has a fiscal book code. The donation test relies on this difference from 5102.
    db->Exec("insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, CODIGO_LIVROFISCAL) "
             "values (1, 2, 5910, '5910')");
    for (int item : {77, 78, 79})
      db->Exec("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, POSICAO_FISCAL) "
               "values (1, ?, ?, '87089990')",
               {item, QString::number(item)});
  }

  // Turns the reform on for dealership 1/2. SetUp leaves it off, so a test that expects tax rows
  // calls this before Movimenta.
  void LigaReforma() {
    db->Exec("insert into GER_PARAM_CORINGA (PARAMETRO, VALOR, NIVEL, EMPRESA, REVENDA) "
             "values ('REFORMA_HOM_FACULTATIVO', '01/01/2026', 'R', 1, 2)");
  }
  // Inserts an invoice header without any tax total. The argument chave is the invoice's own
  // access key and referencia the key of the invoice it returns; a return finds its original
  // because the two texts are equal. An empty argument is stored as null, so that invoices without
  // keys do not match each other.
  void Nota(int numero, const QString& transacao, const QString& chave = QString(),
            const QString& referencia = QString()) {
    db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
             "CONTADOR, CLIENTE, CONTATO, STATUS, NFE_CHAVE_ACESSO, NFE_REFERENCIAL_CHAVE_ACESSO) "
             "values (1, 2, ?, '1', ?, 0, 100, 300, 'F', ?, ?)",
             {numero, transacao, chave.isEmpty() ? QVariant() : chave, referencia.isEmpty() ? QVariant() : referencia});
  }
  // Inserts one part line; ordem fills both ORDEM and ORDEM_TRANSACAO. The base later sent for the
  // line is total minus icms, for example 200 - 24 = 176. INDTOT is 1, which keeps the line from
  // counting as a donation on that account.
  void Peca(int numero, const QString& transacao, int ordem, int item, double qtd, double total, double icms,
            int cfop = 5102) {
    db->Exec("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
             "CONTADOR, ORDEM, ORDEM_TRANSACAO, ITEM_ESTOQUE, QUANTIDADE, VAL_TOTAL_NOTA_ITEM, VAL_ICMS, "
             "CODFISCAL_OPERACAO, INDTOT) values (1, 2, ?, '1', ?, 0, ?, ?, ?, ?, ?, ?, ?, 1)",
             {numero, transacao, ordem, ordem, item, qtd, total, icms, cfop});
  }
  // Runs the movement for one kind of line of the invoice. The output fields are emptied first, so
  // that after a second call in the same test the message and the statement belong to that call
  // alone. The contact 300 is the one Nota writes in the header.
  bool Movimenta(int numero, const QString& transacao, const QString& tipo, const QString& origem) {
    mensagem.clear();
    excecao.clear();
    sql.clear();
    emitiu = false;
    return funcoes->InsereMovimentoImpostos(numero, "1", transacao, tipo, origem, 300, 0, 0, false, false, mensagem,
                                            emitiu, sql, excecao, 0, 0, 0, 0);
  }
  QVariant Coluna(const QString& coluna, const QString& onde) {
    return db->Scalar("select " + coluna + " from FAT_MOVIMENTO_IMPOSTOS where " + onde);
  }
  // Counts the whole table, whatever the invoice. Where a test has inserted a tax row of its own
  // for a referenced invoice, it counts with a condition on the number instead.
  int Linhas() { return db->Scalar("select count(*) from FAT_MOVIMENTO_IMPOSTOS").toInt(); }

  // Holds the answers by kind and line order and keeps the requests received in Pedidos.
  // GoogleTest builds a new fixture for each test, so neither carries over.
  TRotaCalculoImpostosTeste calculo;
  QString mensagem, excecao, sql;
  bool emitiu = false;
};

TEST_F(MovimentoImpostosReformaTest, SwitchesOfTheReform) {
  // No parameter at all: the reform does not apply.
  EXPECT_FALSE(funcoes->ConsiderarReformaTributaria2025());
  // The base-wide date at level B is a year earlier than the dealership's. On 31/12/2025 the two
  // disagree, and the False shows which one decides.
  db->Exec("insert into GER_PARAM_CORINGA (PARAMETRO, VALOR, NIVEL) values ('REFORMA_PROD_OBRIGATORIO', "
           "'01/01/2025', 'B')");
  db->Exec("update GER_REVENDA set NFE_AMBIENTE = 1");
  db->Exec("insert into GER_PARAM_CORINGA (PARAMETRO, VALOR, NIVEL, EMPRESA, REVENDA) "
           "values ('REFORMA_PROD_FACULTATIVO', '01/01/2026', 'R', 1, 2)");
  apl->SetDataProcessamento(EncodeDate(2025, 12, 31));
  EXPECT_FALSE(funcoes->ConsiderarReformaTributaria2025()) << "the dealership's date wins over the base's";
  // The first day itself already counts: the date is compared as reached, not as passed.
  apl->SetDataProcessamento(EncodeDate(2026, 1, 1));
  EXPECT_TRUE(funcoes->ConsiderarReformaTributaria2025());
  // A malformed dealership date passes on to the base's date.
  db->Exec("update GER_PARAM_CORINGA set VALOR = 'amanhã' where PARAMETRO = 'REFORMA_PROD_FACULTATIVO'");
  EXPECT_TRUE(funcoes->ConsiderarReformaTributaria2025());
  // The simplified regime only with its own switch.
  db->Exec("update GER_REVENDA set COD_REGIME_TRIBUTARIO = 1");
  // The simplified regime is recorded in two places, the dealership's COD_REGIME_TRIBUTARIO and
  // its customer record, and the test sets both before it expects False.
  db->Exec("update FAT_CLIENTE set ENQUADRADO_NO_SIMPLES = 'S' where CLIENTE = 900");
  EXPECT_FALSE(funcoes->ConsiderarReformaTributaria2025());
  db->Exec("insert into GER_PARAM_CORINGA (PARAMETRO, VALOR, NIVEL, EMPRESA, REVENDA) "
           "values ('ENVIA_CBSIBSIS_SIMPLES_NACIONA', 'S', 'R', 1, 2)");
  EXPECT_TRUE(funcoes->ConsiderarReformaTributaria2025());
}

TEST_F(MovimentoImpostosReformaTest, ItemsQueryOfEachKind) {
  // An unknown or empty kind gives an empty statement and no exception, so a caller has to test
  // for that before running it.
  EXPECT_TRUE(funcoes->RetornaSQLItensDaNF(1, "1", "V21", "X", 0, 1, 2).isEmpty());
  EXPECT_TRUE(funcoes->RetornaSQLItensDaNF(1, "1", "V21", "", 0, 1, 2).isEmpty());
  Nota(10, "V21");
  Peca(10, "V21", 1, 77, 1, 100, 12);
  db->Exec("insert into FAT_MOVIMENTO_SERVICO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
           "TIPO_TRANSACAO, CONTADOR, ORDEM, SERVICO, QUANTIDADE, VAL_NOTA_TOTAL) values (1, 2, 10, '1', 'V21', 0, 1, "
           "5, 1, 50)");
  db->Exec("insert into FAT_MOVIMENTO_DESC_LIVRE (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
           "TIPO_TRANSACAO, CONTADOR, ORDEM, CODIGO_ITEM, QUANTIDADE, VAL_TOTAL_NOTA_ITEM, CODFISCAL_OPERACAO) "
           "values (1, 2, 10, '1', 'V21', 0, 1, 'LIVRE', 1, 30, 5102)");
  // The four kinds must return the same 48 columns with EH_MEI last, because the code that reads
  // the rows uses one set of names for them all. A column added to one query has to be added to
  // the others in the same position.
  for (const char* tipo : {"P", "L", "S", "V"}) {
    SCOPED_TRACE(tipo);
    QSqlQuery q(dmConexao->SQLConnection->Database());
    ASSERT_TRUE(q.exec(funcoes->RetornaSQLItensDaNF(10, "1", "V21", tipo, 0, 1, 2))) << q.lastError().text().toStdString();
    EXPECT_EQ(q.record().count(), 48);
    EXPECT_EQ(q.record().fieldName(47), "EH_MEI");
    // The invoice has no vehicle line. The vehicle query still has to run and show its columns,
    // but gives no row to read.
    if (QString(tipo) == "V") {
      EXPECT_FALSE(q.next());
      continue;
    }
    ASSERT_TRUE(q.next());
    // No poverty-fund column set: the taxes are still a number.
    EXPECT_FALSE(q.value("VAL_IMPOSTOS").isNull());
    // The 12.0 is just the line's ICMS, as the other taxes were never filled in. Null parts must
    // count as zero here, or the whole sum would be null.
    if (QString(tipo) == "P") {
      EXPECT_DOUBLE_EQ(q.value("VAL_IMPOSTOS").toDouble(), 12.0);
    } else if (QString(tipo) == "S") {
      EXPECT_TRUE(q.value("NBS_SERVICO").isNull()) << "a service without a category";
    } else {
      // Only the free-description kind gets this far. It has no service, so its NBS is a plain
      // zero, whereas a service whose category is not found gives null.
      EXPECT_DOUBLE_EQ(q.value("NBS_SERVICO").toDouble(), 0.0);
    }
  }
}

TEST_F(MovimentoImpostosReformaTest, ReformOffWritesNothing) {
  Nota(500, "V21");
  Peca(500, "V21", 1, 77, 2, 200, 24);
  // With the reform off the call still succeeds and sets emitiu, so the invoice can go on. What
  // shows the difference is that no row is written and the API receives no request.
  EXPECT_TRUE(Movimenta(500, "V21", "P", "P"));
  EXPECT_TRUE(emitiu);
  EXPECT_EQ(Linhas(), 0);
  EXPECT_TRUE(calculo.Pedidos.isEmpty());
}

TEST_F(MovimentoImpostosReformaTest, TwoPartsAndOneServiceWithTheirHeaderTotals) {
  LigaReforma();
  Nota(500, "V21");
  Peca(500, "V21", 1, 77, 2, 200, 24);
  Peca(500, "V21", 2, 78, 1, 100, 12);
  // The NBS code is found in two steps, from service 5 to its category 2 and from there to
  // COD_NBS, and has to arrive in the service request as 1.0101.
  db->Exec("insert into OFI_CATEGORIA_SERVICO (EMPRESA, CATEGORIA_SERVICO, COD_NBS) values (1, 2, 1.0101)");
  db->Exec("insert into OFI_SERVICO (EMPRESA, SERVICO, CATEGORIA_SERVICO) values (1, 5, 2)");
  db->Exec("insert into FAT_MOVIMENTO_SERVICO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
           "TIPO_TRANSACAO, CONTADOR, ORDEM, SERVICO, QUANTIDADE, VAL_NOTA_TOTAL, VAL_ISSQN) "
           "values (1, 2, 500, '1', 'V21', 0, 1, 5, 1, 150, 7.5)");
  // Each answer is tied to a kind and a line order. Its base matches value minus taxes: 200 - 24 =
  // 176, 100 - 12 = 88 and, for the service with its ISSQN, 150 - 7.5 = 142.5. Only the first line
  // has an IS group.
  calculo.Define("P", "1", RespostaCalculo(0, 1, 176, 1.58, 0.18, 0.09, 176, 1.76));
  calculo.Define("P", "2", RespostaCalculo(0, 1, 88, 0.79, 0.09, 0.04));
  calculo.Define("S", "1", RespostaCalculo(0, 1, 142.5, 1.28, 0.14, 0.07));
  // The statement is written with decimal points whatever the locale, and the separator is global
  // state. It must be the same after the calls as before them.
  const QChar separador = FormatSettings().DecimalSeparator;

  ASSERT_TRUE(Movimenta(500, "V21", "P", "P")) << mensagem.toStdString() << excecao.toStdString();
  // Parts and services are moved by separate calls. The second must total the header from all the
  // rows of the invoice, not only its own, or the sums checked below would lose the two parts.
  ASSERT_TRUE(Movimenta(500, "V21", "S", "S")) << mensagem.toStdString() << excecao.toStdString();
  EXPECT_EQ(FormatSettings().DecimalSeparator, separador);
  EXPECT_EQ(Linhas(), 3);

  // The requests carry the bases worked out from value minus taxes, and the delivery address.
  ASSERT_EQ(calculo.Pedidos.size(), 3);
  EXPECT_DOUBLE_EQ(calculo.Pedidos[0].value("BaseCalculo").toDouble(), 176.0);
  EXPECT_DOUBLE_EQ(calculo.Pedidos[1].value("BaseCalculo").toDouble(), 88.0);
  EXPECT_DOUBLE_EQ(calculo.Pedidos[2].value("BaseCalculo").toDouble(), 142.5);
  EXPECT_EQ(calculo.Pedidos[0].value("UFCliente").toString(), "SC");
  EXPECT_EQ(calculo.Pedidos[0].value("CodMunicipioCliente").toString(), "4202404");
  EXPECT_EQ(calculo.Pedidos[0].value("CategoriaCliente").toInt(), 3);
  EXPECT_EQ(calculo.Pedidos[0].value("RealizaGravacao").toString(), "N");
  EXPECT_DOUBLE_EQ(calculo.Pedidos[2].value("NBSServico").toDouble(), 1.0101);

  // These conditions name no invoice, which works only because 500 is the one invoice with tax
  // rows in this test.
  const QString p1 = "ORDEM_ITEM = 1", p2 = "ORDEM_ITEM = 2", s1 = "ORDEM_SERVICO = 1";
  EXPECT_DOUBLE_EQ(Coluna("BASE_CBSIBS", p1).toDouble(), 176.0);
  EXPECT_DOUBLE_EQ(Coluna("ALIQ_IBS_ESTADUAL", p1).toDouble(), 0.10);
  EXPECT_DOUBLE_EQ(Coluna("ALIQ_IBS_MUNICIPAL", p1).toDouble(), 0.05);
  // VAL_IBS does not come in the answer; it is the state and municipal amounts added up, 0.18 +
  // 0.09.
  EXPECT_DOUBLE_EQ(Coluna("VAL_IBS", p1).toDouble(), 0.27);
  EXPECT_EQ(Coluna("CST_CBSIBS", p1).toInt(), 0);
  EXPECT_EQ(Coluna("COD_CLASSIF_CBSIBS", p1).toInt(), 1);
  EXPECT_EQ(Coluna("ORIGEM_DA_TABELA_IMPOSTOS", p1).toString(), "P");
  EXPECT_EQ(Coluna("ENTRADA_SAIDA", p1).toString(), "S");
  EXPECT_DOUBLE_EQ(Coluna("VAL_IS", p1).toDouble(), 1.76);
  EXPECT_TRUE(Coluna("CST_IS", p2).isNull()) << "IS group null";
  EXPECT_TRUE(Coluna("BASE_IS", p2).isNull());
  // The answer has EhNullGrupoRegular set, so the regular-taxation columns stay null.
  EXPECT_TRUE(Coluna("ID_CST_REGULAR", p1).isNull());
  EXPECT_EQ(Coluna("ID_CST_IBSCBS", p1).toInt(), 11);
  EXPECT_EQ(Coluna("IND_DOACAO", p1).toInt(), 0);
  // A service row fills only its own order column.
  EXPECT_TRUE(Coluna("ORDEM_ITEM", s1).isNull());
  EXPECT_TRUE(Coluna("ORDEM_DESC_LIVRE", s1).isNull());
  EXPECT_TRUE(Coluna("ORDEM_VEICULO", s1).isNull());
  EXPECT_DOUBLE_EQ(Coluna("VAL_CBS", s1).toDouble(), 1.28);
  // Distinct ids.
  EXPECT_EQ(db->Scalar("select count(distinct ID_MOV_IMP) from FAT_MOVIMENTO_IMPOSTOS").toInt(), 3);
  // The kept statement carries its values with a point and the decimals of each column.
  EXPECT_TRUE(sql.startsWith("insert into FAT_MOVIMENTO_IMPOSTOS")) << sql.toStdString();
  // Movimenta empties the statement, so this is the service's insert. The values run base,
  // municipal rate and amount, state rate and amount, CBS rate and amount; the municipal rate
  // keeps three decimals, the others two.
  EXPECT_TRUE(sql.contains("142.50, 0.050, 0.07, 0.10, 0.14, 0.90, 1.28")) << sql.toStdString();

  // The header holds the sums of the three rows.
  const auto capa = [this](const char* c) {
    return db->Scalar(QString("select %1 from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 500").arg(c)).toDouble();
  };
  // The base is 176 + 88 + 142.5. In the same way the CBS is 1.58 + 0.79 + 1.28 = 3.65, the state
  // IBS 0.18 + 0.09 + 0.14 = 0.41 and the municipal one 0.09 + 0.04 + 0.07 = 0.20. The IS totals
  // come from the first part alone, the null groups adding nothing.
  EXPECT_DOUBLE_EQ(capa("BASE_CBSIBS"), 406.5);
  EXPECT_DOUBLE_EQ(capa("VAL_CBS"), 3.65);
  EXPECT_DOUBLE_EQ(capa("VAL_IBS_ESTADUAL"), 0.41);
  EXPECT_DOUBLE_EQ(capa("VAL_IBS_MUNICIPAL"), 0.20);
  EXPECT_DOUBLE_EQ(capa("VAL_IBS"), 0.61);
  EXPECT_DOUBLE_EQ(capa("VAL_IS"), 1.76);
  EXPECT_DOUBLE_EQ(capa("BASE_IS"), 176.0);
  EXPECT_DOUBLE_EQ(capa("VAL_VNFTOT_REF_TRIB"), 406.5);
  EXPECT_EQ(db->Scalar("select EH_SUFRAMA from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 500").toString(), "N");
  EXPECT_TRUE(db->Scalar("select TIPO_ENTIDADE_GOVERNO from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 500").isNull());
  EXPECT_EQ(db->Scalar("select SERVIDOR_PUBLICO from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 500").toInt(), 0);
}

TEST_F(MovimentoImpostosReformaTest, DonationFlagByClassBookAndTotalIndicator) {
  LigaReforma();
  Nota(501, "V21");
  // Each line has one single reason to be a donation: the first its classification 410026, the
  // second the fiscal book code of operation 5910, the third its INDTOT of 0.
  Peca(501, "V21", 1, 77, 1, 100, 0);
  Peca(501, "V21", 2, 78, 1, 100, 0, 5910);
  Peca(501, "V21", 3, 79, 1, 100, 0);
  db->Exec("update FAT_MOVIMENTO_ITEM set INDTOT = 0 where ORDEM = 3");
  calculo.Define("P", "1", RespostaCalculo(0, 410026, 100, 0.9, 0.1, 0.05));
  calculo.Define("P", "*", RespostaCalculo(0, 1, 100, 0.9, 0.1, 0.05));
  ASSERT_TRUE(Movimenta(501, "V21", "P", "P")) << mensagem.toStdString() << excecao.toStdString();
  EXPECT_EQ(Coluna("IND_DOACAO", "ORDEM_ITEM = 1").toInt(), 1);
  EXPECT_EQ(Coluna("IND_DOACAO", "ORDEM_ITEM = 2").toInt(), 1);
  EXPECT_EQ(Coluna("IND_DOACAO", "ORDEM_ITEM = 3").toInt(), 1);
}

TEST_F(MovimentoImpostosReformaTest, ReturnCopiesTheReferencedRowProRata) {
  LigaReforma();
  const QString chave = QString(44, '4');
  Nota(400, "V21", chave);
  Peca(400, "V21", 1, 77, 4, 400, 0);
  // The original's tax row is inserted directly, as if an earlier movement had written it. The
  // return has 2 of the 4 units, and 200 of the 400 in value, so half of each CBS and IBS amount
  // is expected.
  db->Exec("insert into FAT_MOVIMENTO_IMPOSTOS (ID_MOV_IMP, EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
           "TIPO_TRANSACAO, CONTADOR, ORIGEM_DA_TABELA_IMPOSTOS, ORDEM_ITEM, CST_CBSIBS, COD_CLASSIF_CBSIBS, "
           "BASE_CBSIBS, ALIQ_CBS, VAL_CBS, ALIQ_IBS_ESTADUAL, VAL_IBS_ESTADUAL, ALIQ_IBS_MUNICIPAL, VAL_IBS_MUNICIPAL, "
           "CST_IS, COD_CLASSIF_IS, BASE_IS, ALIQ_IS, VAL_IS, VAL_VITEM_REF_TRIB) values (9000, 1, 2, 400, '1', 'V21', "
           "0, 'P', 1, 0, 1, 400, 0.9, 3.60, 0.1, 0.40, 0.05, 0.20, 0, 1, 400, 1, 4, 400)");
  Nota(600, "D01", QString(), chave);
  Peca(600, "D01", 1, 77, 2, 200, 0);
  ASSERT_TRUE(Movimenta(600, "D01", "P", "P")) << mensagem.toStdString() << excecao.toStdString();
  EXPECT_TRUE(calculo.Pedidos.isEmpty()) << "no calculation for a return";
  // Row 9000 of the original invoice is in the table too, so each check has to name the return.
  const QString onde = "NUMERO_NOTA_FISCAL = 600";
  EXPECT_DOUBLE_EQ(Coluna("BASE_CBSIBS", onde).toDouble(), 200.0);
  EXPECT_DOUBLE_EQ(Coluna("VAL_CBS", onde).toDouble(), 1.80);
  EXPECT_DOUBLE_EQ(Coluna("VAL_IBS_ESTADUAL", onde).toDouble(), 0.20);
  EXPECT_DOUBLE_EQ(Coluna("VAL_IBS_MUNICIPAL", onde).toDouble(), 0.10);
  // Rates are copied unchanged; only bases and amounts are shared out. Halving them as well would
  // reduce the tax twice.
  EXPECT_DOUBLE_EQ(Coluna("ALIQ_CBS", onde).toDouble(), 0.9);
  EXPECT_DOUBLE_EQ(Coluna("ALIQ_IBS_MUNICIPAL", onde).toDouble(), 0.05);
  EXPECT_DOUBLE_EQ(Coluna("BASE_IS", onde).toDouble(), 400.0) << "the IS group as it stands";
  EXPECT_DOUBLE_EQ(Coluna("VAL_IS", onde).toDouble(), 4.0);
  EXPECT_EQ(Coluna("ENTRADA_SAIDA", onde).toString(), "E");
  EXPECT_EQ(Coluna("SUBTIPO_TRANSACAO", onde).toString(), "D");
}

TEST_F(MovimentoImpostosReformaTest, ReferencedInvoiceWithoutTaxRowGivesFalseAndTheRollbackLeavesNothing) {
  LigaReforma();
  const QString chave = QString(44, '4');
  Nota(400, "V21", chave);
  Peca(400, "V21", 1, 77, 4, 400, 0);
  Peca(400, "V21", 2, 79, 1, 100, 0);
  db->Exec("insert into FAT_MOVIMENTO_IMPOSTOS (ID_MOV_IMP, EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
           "TIPO_TRANSACAO, CONTADOR, ORIGEM_DA_TABELA_IMPOSTOS, ORDEM_ITEM, CST_CBSIBS, BASE_CBSIBS) "
           "values (9000, 1, 2, 400, '1', 'V21', 0, 'P', 1, 0, 400)");
  Nota(600, "D01", QString(), chave);
  Peca(600, "D01", 1, 77, 2, 200, 0);
  Peca(600, "D01", 2, 79, 1, 100, 0);
  // The caller opens the transaction and also undoes it. On this kind of failure the movement just
  // returns False with a message and leaves the transaction open.
  ASSERT_TRUE(dmConexao->IniciaTransacao());
  EXPECT_FALSE(Movimenta(600, "D01", "P", "P"));
  EXPECT_TRUE(mensagem.contains("ordem 2")) << mensagem.toStdString();
  EXPECT_TRUE(mensagem.contains(chave)) << mensagem.toStdString();
  EXPECT_TRUE(dmConexao->RollbackTransacao());
  EXPECT_EQ(db->Scalar("select count(*) from FAT_MOVIMENTO_IMPOSTOS where NUMERO_NOTA_FISCAL = 600").toInt(), 0);
  EXPECT_EQ(db->Scalar("select BASE_CBSIBS from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 600").isNull(), true)
      << "the header is not written";
}

// The four failures run on the same invoice, one after the other. This works because each leaves
// no tax row behind, so the next starts from the same state.
TEST_F(MovimentoImpostosReformaTest, FailureEnds) {
  LigaReforma();
  Nota(500, "V21");
  Peca(500, "V21", 1, 77, 2, 200, 24);
  Peca(500, "V21", 2, 78, 1, 100, 12);
  const QChar separador = FormatSettings().DecimalSeparator;

  // CST 400 outside a service invoice.
  calculo.Define("P", "*", RespostaCalculo(400, 1, 176, 1.58, 0.18, 0.09));
  EXPECT_FALSE(Movimenta(500, "V21", "P", "P"));
  EXPECT_TRUE(mensagem.startsWith("O CST CBS/IBS = 400")) << mensagem.toStdString();
  EXPECT_EQ(Linhas(), 0);

  // The API's error status: the box, False, nothing written.
  dialogos->Clear();
  calculo.Status = 500;
  EXPECT_FALSE(Movimenta(500, "V21", "P", "P"));
  EXPECT_EQ(Linhas(), 0);
  EXPECT_FALSE(dialogos->Texts().isEmpty());

  // A dropped connection: the transaction is rolled back and the failure is reported.
  calculo.Status = 200;
  calculo.Derruba = true;
  dialogos->Clear();
  // Unlike a missing referenced row, a dropped connection makes the movement itself roll back, so
  // the caller must not expect its transaction to be still open afterwards.
  ASSERT_TRUE(dmConexao->IniciaTransacao());
  EXPECT_FALSE(Movimenta(500, "V21", "P", "P"));
  EXPECT_FALSE(dmConexao->EmTransacao()) << "rolled back";
  EXPECT_TRUE(dialogos->Texts().join(" ").contains("[Erro 3802]")) << dialogos->Texts().join(" | ").toStdString();
  EXPECT_EQ(Linhas(), 0);

  // A customer without a postal code.
  calculo.Derruba = false;
  db->Exec("update FAT_CLIENTE set CEP_ENTREGA = null where CLIENTE = 100");
  EXPECT_FALSE(Movimenta(500, "V21", "P", "P"));
  EXPECT_EQ(mensagem, "Cliente não possui CEP\r\nAtualize o cadastro do cliente e emita a nota novamente!");
  // The decimal separator has to be put back on the failure paths as well, not only after a
  // successful movement.
  EXPECT_EQ(FormatSettings().DecimalSeparator, separador);
}

TEST_F(MovimentoImpostosReformaTest, CustomerAbroadAsksTwiceAndKeepsTheFirstIs) {
  LigaReforma();
  // Customers with UF "EX" need no postal code. The same null CEP_ENTREGA stops the invoice of a
  // customer in Brazil.
  db->Exec("update FAT_CLIENTE set UF_ENTREGA = 'EX', CEP_ENTREGA = null where CLIENTE = 100");
  Nota(500, "V21");
  Peca(500, "V21", 1, 77, 2, 200, 24);
  db->Exec("update FAT_MOVIMENTO_ITEM set IMPOSTO_IMPORTACAO = 10 where NUMERO_NOTA_FISCAL = 500");
  // Both requests get this same answer. Its IS amount of 5 is passed as given, not worked out from
  // the 1 % rate, and goes into the second base: 176 + 10 of import tax + 5 = 191.
  calculo.Define("P", "1", RespostaCalculo(0, 1, 176, 1.58, 0.18, 0.09, 176, 5));
  ASSERT_TRUE(Movimenta(500, "V21", "P", "P")) << mensagem.toStdString() << excecao.toStdString();
  ASSERT_EQ(calculo.Pedidos.size(), 2);
  EXPECT_DOUBLE_EQ(calculo.Pedidos[0].value("BaseCalculo").toDouble(), 176.0);
  EXPECT_DOUBLE_EQ(calculo.Pedidos[1].value("BaseCalculo").toDouble(), 176.0 + 10 + 5);
  EXPECT_DOUBLE_EQ(Coluna("BASE_IS", "ORDEM_ITEM = 1").toDouble(), 176.0);
  EXPECT_DOUBLE_EQ(Coluna("VAL_IS", "ORDEM_ITEM = 1").toDouble(), 5.0);
}

TEST_F(MovimentoImpostosReformaTest, HeaderTotalsWithoutRowsAndGovernmentCodes) {
  Nota(700, "V21");
  QString erro;
  // Calls the header update directly, with the reform off and no tax row for the invoice. The sums
  // must then be written as zero, and the codes 7, 5 and 3 must not reach the government columns.
  funcoes->AtualizarImpostosNaCapaDaNF(700, 7, 5, 3, 0, "1", "V21", 2.5, true, false, true, erro, 1, 2, "null");
  EXPECT_TRUE(erro.isEmpty());
  // Returns the QVariant itself, since here a null column and a zero have to be told apart.
  const auto capa = [this](const char* c) {
    return db->Scalar(QString("select %1 from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 700").arg(c));
  };
  EXPECT_DOUBLE_EQ(capa("BASE_CBSIBS").toDouble(), 0.0);
  EXPECT_FALSE(capa("VAL_CBS").isNull());
  EXPECT_TRUE(capa("TIPO_ENTIDADE_GOVERNO").isNull());
  EXPECT_TRUE(capa("TIPO_OPERACAO_GOVERNO").isNull());
  EXPECT_TRUE(capa("SERVIDOR_PUBLICO").isNull());
  EXPECT_TRUE(capa("IND_BEM_MOVEL_USADO").isNull());
  EXPECT_EQ(capa("EH_SUFRAMA").toString(), "S");
  EXPECT_EQ(capa("EH_ZONA_FRANCA").toString(), "S");
  EXPECT_DOUBLE_EQ(capa("PCT_REDUCAO_GOVERNO").toDouble(), 2.5);
}

}  // namespace movimento_impostos_reforma_test
