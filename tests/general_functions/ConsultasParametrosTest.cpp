// Parameter and register lookups of the general-functions server (frequencies, rental forms,
// Autopart, supplier-source columns, the IPI classification rule, economic-batch discounts and the
// customer's bolsão flag), through the client's forwards where they have one.
#include <gtest/gtest.h>

#include <QStringList>

#include "platform/rtl/DBXCallback.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace consultas_parametros_test {

// Records the messages that server methods send through their callback, so the tests can check
// both the returned value and what the user would be told. Each text is appended to Textos, and
// the reply is always "true". Tests that need the callback call Servidor() directly, while the
// others go through the client's forwards in funcoes. Nothing empties the list during a test, so
// checks for no message must come before the call expected to send one.
class TCallbackGravador : public TDBXCallback {
 public:
  TJSONValue Execute(const TJSONValue& Arg) override {
    Textos << Arg.toString();
    return TJSONValue(QStringLiteral("true"));
  }
  QStringList Textos;
};

class ConsultasParametrosTest : public FuncoesGeraisTeste {
 protected:
  // The framework builds a new fixture for each test, so the recorder starts empty every time.
  TCallbackGravador cb;
};

TEST_F(ConsultasParametrosTest, FrequenciesOfTheSessionsDealership) {
  // Every frequency seeded here differs, so a value read from the wrong column or table shows up
  // at once.
  db->Exec("insert into FOR_PARAMETRO (EMPRESA, REVENDA, FREQUENCIA_LEADS, FREQUENCIA_SEIS, FREQUENCIA_AGENDA) "
           "values (1, 2, 15, 30, 45)");
  db->Exec("insert into TRO_PARAMETRO (EMPRESA, REVENDA, FREQUENCIA_AGENDA) values (1, 2, 60)");
  db->Exec("insert into FIN_PARAMETRO (EMPRESA, REVENDA, FREQUENCIA_AGENDA) values (1, 2, 90)");
  db->Exec("insert into CUM_PARAMETRO (EMPRESA, REVENDA, FREQUENCIA_ENV, FREQUENCIA_IMP) values (1, 2, 5, 7)");
  // The arguments are not used: the session's company and dealership are.
  EXPECT_EQ(funcoes->BuscaFrequenciaFordFacil(9, 9), 15);
  EXPECT_EQ(funcoes->BuscaFrequenciaFordSEIS(9, 9), 30);
  apl->SetMarca("FORD");
  // The session's brand picks the table: FORD reads FOR_PARAMETRO and gives 45, TROL reads
  // TRO_PARAMETRO and gives 60.
  EXPECT_EQ(funcoes->BuscaFrequenciaAgendaFord(9, 9), 45);
  apl->SetMarca("TROL");
  EXPECT_EQ(funcoes->BuscaFrequenciaAgendaFord(9, 9), 60);
  EXPECT_EQ(funcoes->BuscaFrequenciaAgendaRemessa(9, 9), 90);
  // The first argument picks the column: 1 reads FREQUENCIA_ENV and 0 reads FREQUENCIA_IMP.
  EXPECT_EQ(funcoes->BuscaFrequenciaPartnet(1, 9, 9), 5);
  EXPECT_EQ(funcoes->BuscaFrequenciaPartnet(0, 9, 9), 7);
  apl->SetRevenda(3);
  // The arguments 1 and 2 do name a seeded row, so the 0 shows that the session's dealership, now
  // 3, decides.
  EXPECT_EQ(funcoes->BuscaFrequenciaFordFacil(1, 2), 0) << "no row";
}

TEST_F(ConsultasParametrosTest, RentalFormsNeedOneModalityO) {
  db->Exec("insert into LOC_PARAMETRO (EMPRESA, REVENDA, MODELO_NFLOCACAO, MODELO_BLOQUETO) values (1, 2, 11, 12)");
  const auto nota = [this](int numero, int contato, const char* modalidade) {
    db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
             "CONTADOR, CONTATO, MODALIDADE) values (1, 2, ?, '1', 'L01', 0, ?, ?)",
             {numero, contato, modalidade});
  };
  nota(1, 100, "O");
  // A second invoice with the same modality does not spoil the match: contact 100 still has the
  // single modality "O".
  nota(2, 100, "O");
  nota(3, 200, "O");
  nota(4, 200, "V");  // two modalities
  nota(5, 300, "V");
  EXPECT_EQ(funcoes->BuscaFormularioNotaLocacao("L01", 100), 11);
  EXPECT_EQ(funcoes->BuscaFormularioBloquetoLocacao("L01", 100), 12);
  EXPECT_EQ(funcoes->BuscaFormularioNotaLocacao("L01", 200), 0);
  // One modality alone is not enough; it has to be "O", and contact 300 has only "V".
  EXPECT_EQ(funcoes->BuscaFormularioNotaLocacao("L01", 300), 0);
  EXPECT_EQ(funcoes->BuscaFormularioNotaLocacao("L02", 100), 0);
}

TEST_F(ConsultasParametrosTest, AutopartSwitch) {
  db->Exec("insert into VWB_PARAMETRO (EMPRESA, REVENDA, AUTOPART) values (1, 2, 'S')");
  db->Exec("insert into VWB_PARAMETRO (EMPRESA, REVENDA, AUTOPART) values (1, 3, 'N')");
  // No row is stored under -1, yet the answer is true, as it is for dealership 1.2.
  EXPECT_TRUE(Servidor().AutopartLiberado(&cb, -1, -1, true));
  EXPECT_TRUE(Servidor().AutopartLiberado(&cb, 1, 2, true));
  EXPECT_TRUE(cb.Textos.isEmpty());
  // The last argument asks for the message. With false, a refusal sends nothing.
  EXPECT_FALSE(Servidor().AutopartLiberado(&cb, 1, 3, false));
  EXPECT_TRUE(cb.Textos.isEmpty());
  // Dealership 1.4 has no row, which counts as switched off, and this time the message is asked
  // for.
  EXPECT_FALSE(Servidor().AutopartLiberado(&cb, 1, 4, true));
  ASSERT_EQ(cb.Textos.size(), 1);
  EXPECT_EQ(cb.Textos[0], QString::fromUtf8("mtWarning#$#Autopart não liberado para uso nesta revenda."));
}

TEST_F(ConsultasParametrosTest, SupplierSourceColumn) {
  db->Exec("insert into FAT_FONTE (FONTE, DES_FONTE) values (4, 'FABRICA')");
  EXPECT_EQ(Servidor().BuscaAtributoFonteFornecedora(4, "des_fonte", &cb, true), "FABRICA");
  // A missing source is not an error: the column is known, so the result is empty and no message
  // goes out even though it is asked for.
  EXPECT_EQ(Servidor().BuscaAtributoFonteFornecedora(5, "DES_FONTE", &cb, true), "");
  EXPECT_TRUE(cb.Textos.isEmpty());
  EXPECT_EQ(Servidor().BuscaAtributoFonteFornecedora(4, "DES_FONTE from RDB$DATABASE --", &cb, false), "");
  EXPECT_TRUE(cb.Textos.isEmpty());
  // An unknown column gives the same empty result as a missing row; only the message tells the two
  // apart.
  EXPECT_EQ(Servidor().BuscaAtributoFonteFornecedora(4, "NAO_EXISTE", &cb, true), "");
  ASSERT_EQ(cb.Textos.size(), 1);
  EXPECT_EQ(cb.Textos[0],
            QString::fromUtf8("mtError#$#[Erro 2369] Não foi possível obter o campo [NAO_EXISTE] da fonte fornecedora [4]."));
}

TEST_F(ConsultasParametrosTest, IpiClassificationRule) {
  // Customer 0 makes the rule hold for any customer, such as 99 below. The second rule names
  // customer 15 and so fails for 16.
  db->Exec("insert into FAT_ENQUADRAMENTO_IPI (EMPRESA, REVENDA, TIPO_TRANSACAO, CODIGO_TRIBUTACAO, CLIENTE, CST_IPI) "
           "values (1, 2, 'P21', 10, 0, '53')");
  db->Exec("insert into FAT_ENQUADRAMENTO_IPI (EMPRESA, REVENDA, TIPO_TRANSACAO, CODIGO_TRIBUTACAO, CLIENTE, CST_IPI) "
           "values (1, 2, 'P21', 11, 15, '53')");
  EXPECT_TRUE(funcoes->EnquadramentoIPI(1, 2, "P21", 10, 99));
  EXPECT_TRUE(funcoes->EnquadramentoIPI(1, 2, "P21", 11, 15));
  EXPECT_FALSE(funcoes->EnquadramentoIPI(1, 2, "P21", 11, 16));
  EXPECT_FALSE(funcoes->EnquadramentoIPI(1, 2, "P22", 10, 99));
  EXPECT_FALSE(funcoes->EnquadramentoIPI(1, 3, "P21", 10, 99));
}

TEST_F(ConsultasParametrosTest, EconomicBatchDiscounts) {
  db->Exec("insert into PEC_LOTE_ECONOMICO (EMPRESA, COD_LOTE, DESCONTO_1, DESCONTO_2, DESCONTO_3, DESCONTO_4, "
           "DESCONTO_5) values (1, 3, 1.5, 2.5, 3.5, 4.5, 5.5)");
  db->Exec("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, LOTE_ECONOMICO) values (1, 70, 3)");
  // The batch number picks the discount column, seeded as number plus a half: 1 gives 1.5 and 5
  // gives 5.5.
  for (int lote = 1; lote <= 5; ++lote) EXPECT_DOUBLE_EQ(funcoes->DescontoLoteEconomico(70, lote), lote + 0.5);
  // Numbers outside 1 to 5 have no column and give 0, as does item 71, which has no stock row.
  EXPECT_DOUBLE_EQ(funcoes->DescontoLoteEconomico(70, 6), 0);
  EXPECT_DOUBLE_EQ(funcoes->DescontoLoteEconomico(70, 0), 0);
  EXPECT_DOUBLE_EQ(funcoes->DescontoLoteEconomico(71, 1), 0);
}

TEST_F(ConsultasParametrosTest, CustomerBolsao) {
  db->Exec("insert into FAT_CLIENTE (CLIENTE, BOLSAO) values (8, 'N')");
  // An empty value leaves the stored flag as it was and reports nothing.
  Servidor().AtualizaClienteBolsao(8, "", &cb);
  EXPECT_EQ(db->Scalar("select BOLSAO from FAT_CLIENTE where CLIENTE = 8").toString(), "N");
  EXPECT_TRUE(cb.Textos.isEmpty());
  funcoes->AtualizaClienteBolsao(8, "S");
  EXPECT_EQ(db->Scalar("select BOLSAO from FAT_CLIENTE where CLIENTE = 8").toString(), "S") << "committed";
  EXPECT_FALSE(dmConexao->SQLConnection->InTransaction());
  // A value too long for the column: rolled back and reported.
  Servidor().AtualizaClienteBolsao(8, "VALOR-LONGO-DEMAIS", &cb);
  // The "S" committed before survives, and no transaction is left open after the failure.
  EXPECT_EQ(db->Scalar("select BOLSAO from FAT_CLIENTE where CLIENTE = 8").toString(), "S");
  EXPECT_FALSE(dmConexao->SQLConnection->InTransaction());
  ASSERT_EQ(cb.Textos.size(), 1);
  EXPECT_EQ(cb.Textos[0],
            QString::fromUtf8("mtError#$#[Erro 2479] Erro ao atualizar [Campo \"Bolsão\" do Cadastro de Clientes]."));
}

TEST_F(ConsultasParametrosTest, TransactionsThatDoNotMoveStock) {
  EXPECT_EQ(funcoes->ObtemTransacoesNaoConsiderar(), "") << "no parameters row";
  struct Caso {
    const char *lista, *esperado;
  };
  // Items are split at single spaces and reading stops at the first empty one. In "S21 S22  S23"
  // the double space makes an empty third item, so S23 is left out, and " A" starts with one and
  // gives nothing. A quote inside an item is doubled.
  for (const Caso& c : {Caso{"A B", "'A','B'"}, Caso{"S21 S22  S23", "'S21','S22'"}, Caso{"", ""},
                        Caso{" A", ""}, Caso{"O'X", "'O''X'"}}) {
    SCOPED_TRACE(c.lista);
    // The first turn inserts the row, as the check above needed it absent; later turns overwrite
    // it, so each case sees only its own list.
    db->Exec("update or insert into PEC_PARAMETRO (EMPRESA, REVENDA, TRANSACOES_NAO_MOVIMENTA) values (1, 2, ?) "
             "matching (EMPRESA, REVENDA)",
             {c.lista});
    EXPECT_EQ(funcoes->ObtemTransacoesNaoConsiderar(), c.esperado);
  }
}

}  // namespace consultas_parametros_test
