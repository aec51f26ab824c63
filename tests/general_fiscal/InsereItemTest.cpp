// Invoice item insertion on the invoice-item packet: the ICMS-ST with FCP of a part with a
// margin worked out by hand, the NCM margin of 0, discounts, the total indicator and the bonus
// tax code, the selection columns, and the failures that leave the packet as it came.
#include <gtest/gtest.h>

#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace insere_item_test {

// Checks the line that InsereUmItem and InsereSelecao write into an invoice-item packet against
// values worked out from the rows seeded in SetUp. The three column lists fix the shape of the
// empty packet that Pacote builds. UmItem starts from such a packet on each call, inserts one line
// and hands back a dataset standing on it, so a test can alter a seeded row and call it again
// without earlier lines in the way. Tests that need another mode, another state or a selection
// fill the same pacote member themselves.
const char* const kColunasTexto[] = {"ITEM_ESTOQUE_PUB", "ITEM_ESTOQUE_PUB_PAF", "DES_ITEM_ESTOQUE", "LOCACAO",
                                     "CATEGORIA_PECAS_ST", "CALCULAR_ICMS_ST_BRUTO", "ORDEM_COMPRA_CLIENTE",
                                     "COD_ITEM_PEDIDO_COMPRA"};
const char* const kColunasInteiras[] = {"ORDEM", "ITEM_ESTOQUE", "FORNECEDOR", "POSICAO_FISCAL", "CODIGO_TRIBUTACAO_S",
                                        "INDTOT"};
// The columns read through F are all in this list, which makes them ftFloat fields.
const char* const kColunasNumero[] = {
    "LOTE_ECONOMICO", "QUANTIDADE", "VALOR", "VAL_UNITARIO_4CASAS", "PCT_MARGEM_LUCRO", "PCT_PIS_IMPORTA",
    "PCT_BASE_ICMS_RETIDO", "QTDE_DISPONIVEL", "QTD_PERTENCE_TERCEIROS", "VALOR_DESCONTO", "VALOR_TOTAL",
    "PCT_DESCONTO", "BASE_IPI", "ALIQUOTA_IPI", "VALOR_IPI", "BASE_ICMS", "BASE_ICMS_NORMAL",
    "BASE_ICMS_RETIDO_UNITARIO", "BASE_ICMS_RETIDO", "VALOR_ICMS_RETIDO", "ALIQUOTA_ICMS", "ICMS_RETIDO",
    "ICMS_INTERESTADUAL", "BASE_ICMS_OPERACAO_PROPRIA", "VAL_ICMS_OPER_PROPRIA", "VAL_BCFCP_ST", "VAL_FCP_ST",
    "ALIQ_ICMS_COMB_POBRE", "VAL_ICMS_COMB_POBREZA", "VAL_BC_FCP"};

// The seeded rows are tied by shared keys: customer category 3, part category 4, tax code 60,
// transaction V21 and CFOP 5405. A key changed in one row has to be changed in the rows that
// repeat it.
class InsereItemTest : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    // A skip or fatal failure in the base SetUp ends only that function, so without this check the
    // inserts would run on a fixture that is not ready.
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetUFRevenda("SC");
    apl->SetCodigo_do_Cliente(100);
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, UF) values (1, 2, 'SC')");
    db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, CATEGORIA, UF_ENTREGA) values (100, 'C', 3, 'SC')");
    // Three rows give a margin, each with its own number: 30 for the category, 40 for the
    // dealership's item and 50 for the CFOP reference. The margin found on a line therefore tells
    // which one was used.
    db->Exec("insert into PEC_CATEGORIA (EMPRESA, CATEGORIA, PCT_MARGEM_LUCRO) values (1, 4, 30)");
    db->Exec("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, DES_ITEM_ESTOQUE, CATEGORIA, "
             "PRECO_PUBLICO_ATUAL, CODIGO_TRIBUTACAO_S, CODIGO_TRIBUTACAO_BONIF, POSICAO_FISCAL, ITEM_DE_FABRICA) "
             "values (1, 77, 'AB123', 'FILTRO', 4, 60, 60, 61, '87089990', 'S')");
    db->Exec("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, PCT_MARGEM_LUCRO, LOCACAO_ZONA, LOCACAO_RUA) "
             "values (1, 2, 77, 40, 'A', '3')");
    db->Exec("insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, SUBSTITUICAO, BASE_ICM, BASE_ICMS_NORMAL, "
             "PCT_BASE_ICMS_RETIDO) values (1, 60, 'S', 100, 0, 0)");
    db->Exec("insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, SUBSTITUICAO, BASE_ICM) values (1, 61, 'N', 100)");
    db->Exec("insert into FAT_TRANSACAO_TRIBUTACAO (ID_REF, EMPRESA, REVENDA, TIPO_TRANSACAO, CODIGO_TRIBUTACAO_ORI, "
             "CODIGO_TRIBUTACAO) values (1, 1, 2, 'V21', null, 60)");
    db->Exec("insert into FAT_TRANSACAO_CFOP (ID_REF, EMPRESA, REVENDA, TIPO_TRANSACAO, ABRANGENCIA, CODFISCAL_OPERACAO) "
             "values (1, 1, 2, 'V21', 'D', 5405)");
    // SOMA_ICMS_RETIDO_NOTA 'S' lets the ST reach the line; the test that sets it to 'N' expects
    // base and value 0. The rates 12, 18 and 2 are those of the hand calculation in the first
    // test.
    db->Exec("insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, SOMA_ICMS_RETIDO_NOTA, "
             "ALIQUOTA_ICMS, ICMS_RETIDO, PCT_FECOP, CALCULAR_ICMS_ST_BRUTO) values (1, 2, 5405, 'S', 12, 18, 2, 'N')");
    // CATEGORIA 3 is the customer's category here, not the part's, which is 4.
    db->Exec("insert into FAT_REF_CODIGO_FISCAL (EMPRESA, REVENDA, CATEGORIA, CODIGO_TRIBUTACAO, CODIGO_TRIBUTACAO_ORI, "
             "TIPO_TRANSACAO, UF, PCT_MARGEM_LUCRO_CFOP) values (1, 2, 3, 60, 60, 'V21', 'SC', 50)");
  }
  // The packet has columns and no rows, so a record count taken after an insertion counts just
  // what that insertion added.
  TDataPacket Pacote() {
    TClientDataSet cds;
    for (const char* c : kColunasTexto) cds.FieldDefs().Add(c, ftString, 40);
    for (const char* c : kColunasInteiras) cds.FieldDefs().Add(c, ftInteger);
    for (const char* c : kColunasNumero) cds.FieldDefs().Add(c, ftFloat);
    cds.CreateDataSet();
    return cds.Data();
  }
  // One item of part 77, two units at 50.00, mode "V", and the packet's last line.
  std::unique_ptr<TClientDataSet> UmItem(double desconto = 0, const QString& fisjur = "J", double pct = 0,
                                         const QString& modo = "V") {
    pacote = Pacote();
    // The amounts go in as quantity, unit value, discount per unit and discount percentage. fisjur
    // carries the person type and may carry the total indicator after a blank, as in "J 0".
    funcoes->InsereUmItem(1, 77, 2, 50, desconto, pct, 0, pacote, modo, "V21", false, 1, 2, "P", "V", "N", "", "N",
                          "SC", fisjur, "", "N", false, false, 12, 0, "OC-9", "", 0, false);
    auto cds = std::make_unique<TClientDataSet>();
    cds->SetData(pacote);
    cds->Open();
    cds->Last();
    return cds;
  }
  static double F(const TClientDataSet& c, const char* campo) { return c.FieldByName(campo)->AsFloat(); }
  // A member because the insertion writes into it and the tests open it or count its rows
  // afterwards.
  TDataPacket pacote;
};

TEST_F(InsereItemTest, PartWithMarginAndFcpSt) {
  auto c = UmItem();
  EXPECT_EQ(c->RecordCount(), 1);
  // Total 100.00; margin of the CFOP reference 50 % over the dealership's 40 %; ST base
  // (0 + 100) x 1.5 = 150.00; own ICMS 12 % of 100 = 12.00; ST 18 % of 150 = 27.00 - 12.00 = 15.00;
  // FCP 2 % of 150 = 3.00, taken from the retained value: 12.00.
  EXPECT_DOUBLE_EQ(F(*c, "VALOR_TOTAL"), 100.0);
  EXPECT_DOUBLE_EQ(F(*c, "PCT_MARGEM_LUCRO"), 50.0);
  EXPECT_DOUBLE_EQ(F(*c, "BASE_ICMS_RETIDO"), 150.0);
  // Not the line's base per unit, which would be 150 / 2 = 75: the expected 60 equals the part's
  // PRECO_PUBLICO_ATUAL.
  EXPECT_DOUBLE_EQ(F(*c, "BASE_ICMS_RETIDO_UNITARIO"), 60.0);
  EXPECT_DOUBLE_EQ(F(*c, "VALOR_ICMS_RETIDO"), 12.0);
  EXPECT_DOUBLE_EQ(F(*c, "VAL_ICMS_COMB_POBREZA"), 3.0);
  EXPECT_DOUBLE_EQ(F(*c, "VAL_BC_FCP"), 150.0);
  EXPECT_DOUBLE_EQ(F(*c, "ALIQ_ICMS_COMB_POBRE"), 2.0);
  EXPECT_DOUBLE_EQ(F(*c, "ALIQUOTA_ICMS"), 12.0);
  EXPECT_DOUBLE_EQ(F(*c, "ICMS_RETIDO"), 18.0);
  EXPECT_DOUBLE_EQ(F(*c, "ICMS_INTERESTADUAL"), 12.0);
  EXPECT_EQ(c->FieldByName("CATEGORIA_PECAS_ST")->AsString(), "4");
  // "N" is the operation's own flag. The column is empty when the flag does not reach the line, so
  // "N" and empty are different results.
  EXPECT_EQ(c->FieldByName("CALCULAR_ICMS_ST_BRUTO")->AsString(), "N");
  // The public code AB123 padded on the left with zeros.
  EXPECT_EQ(c->FieldByName("ITEM_ESTOQUE_PUB_PAF")->AsString(), "000000000AB123");
  // The trailing blanks belong to the value: only zone and street are seeded, and the string is
  // not trimmed.
  EXPECT_EQ(c->FieldByName("LOCACAO")->AsString(), "A 3   ");
  EXPECT_EQ(c->FieldByName("CODIGO_TRIBUTACAO_S")->AsInteger(), 60);
  EXPECT_EQ(c->FieldByName("POSICAO_FISCAL")->AsInteger(), 87089990);
  EXPECT_EQ(c->FieldByName("ORDEM_COMPRA_CLIENTE")->AsString(), "OC-9");
  EXPECT_EQ(c->FieldByName("INDTOT")->AsInteger(), 1);
  // The FCP of 3.00 is carried by VAL_ICMS_COMB_POBREZA with its base in VAL_BC_FCP; this column
  // stays at 0.
  EXPECT_DOUBLE_EQ(F(*c, "VAL_FCP_ST"), 0.0);
}

TEST_F(InsereItemTest, AnNcmMarginOfZeroKeepsTheCfopMargin) {
  // The part's NCM 87089990 falls between 87000000 and 87999999, so the row applies and only its
  // margin decides the outcome.
  db->Exec("insert into FAT_REF_NCM_COD_TRIB (ID_REF, EMPRESA, REVENDA, NCM_INICIAL, NCM_FINAL, TIPO_TRANSACAO, UF, "
           "CATEGORIA, COD_TRIBUTACAO_ORI, PCT_MARGEM_LUCRO_NCM) values (9, 1, 2, 87000000, 87999999, 'V21', 'SC', 3, "
           "60, 0)");
  auto c = UmItem();
  EXPECT_DOUBLE_EQ(F(*c, "PCT_MARGEM_LUCRO"), 50.0);
  // The same row with a margin above 0 now wins over the CFOP's 50: 100 x 1.6 = 160.00.
  db->Exec("update FAT_REF_NCM_COD_TRIB set PCT_MARGEM_LUCRO_NCM = 60");
  c = UmItem();
  EXPECT_DOUBLE_EQ(F(*c, "PCT_MARGEM_LUCRO"), 60.0);
  EXPECT_DOUBLE_EQ(F(*c, "BASE_ICMS_RETIDO"), 160.0);
}

TEST_F(InsereItemTest, DiscountsAndTheReferencePrice) {
  // Two units at 50 - 2 = 48 give 96.00. The 5 is stored as passed and not worked out again from
  // the amounts, since 2 over 50 would be 4 %.
  auto c = UmItem(-2, "J", 5);
  EXPECT_DOUBLE_EQ(F(*c, "VALOR_DESCONTO"), 2.0) << "a negative unit discount is taken as its absolute value";
  EXPECT_DOUBLE_EQ(F(*c, "VALOR_TOTAL"), 96.0);
  EXPECT_DOUBLE_EQ(F(*c, "PCT_DESCONTO"), 5.0);
  // Sold at 10 below a reference price of 60: the percentage stays.
  c = UmItem(10, "J", 20);
  EXPECT_DOUBLE_EQ(F(*c, "PCT_DESCONTO"), 20.0);
  // Sold at exactly the reference price: no percentage.
  db->Exec("update PEC_ITEM_ESTOQUE set PRECO_PUBLICO_ATUAL = 40");
  // 50 - 10 = 40 now equals the updated price, so the 20 passed in is dropped. In the call before,
  // the same 40 stood below 60 and the 20 was kept.
  c = UmItem(10, "J", 20);
  EXPECT_DOUBLE_EQ(F(*c, "PCT_DESCONTO"), 0.0);
}

TEST_F(InsereItemTest, LineOutsideTheTotalTakesTheBonusCode) {
  // The 0 after the person type becomes INDTOT, and the line then takes the part's
  // CODIGO_TRIBUTACAO_BONIF, 61, in place of 60.
  auto c = UmItem(0, "J 0");
  EXPECT_EQ(c->FieldByName("INDTOT")->AsInteger(), 0);
  EXPECT_EQ(c->FieldByName("CODIGO_TRIBUTACAO_S")->AsInteger(), 61);
  EXPECT_DOUBLE_EQ(F(*c, "VALOR_IPI"), 0.0);
}

TEST_F(InsereItemTest, NoSumFlagOfTheOperationNoSt) {
  db->Exec("update FAT_CODFISCAL_OPERACAO set SOMA_ICMS_RETIDO_NOTA = 'N'");
  auto c = UmItem();
  EXPECT_DOUBLE_EQ(F(*c, "BASE_ICMS_RETIDO"), 0.0);
  EXPECT_DOUBLE_EQ(F(*c, "VALOR_ICMS_RETIDO"), 0.0);
  EXPECT_TRUE(c->FieldByName("CATEGORIA_PECAS_ST")->AsString().isEmpty());
  // A natural person in MT gets the ST considered even with mode "N" (the operation's gross flag
  // reaches the line only then).
  db->Exec("update FAT_CODFISCAL_OPERACAO set CALCULAR_ICMS_ST_BRUTO = 'S'");
  for (const char* uf : {"MT", "SC"}) {
    pacote = Pacote();
    // Called directly because UmItem fixes the state at SC; here the state varies, with person
    // type "F" and mode "N".
    funcoes->InsereUmItem(1, 77, 2, 50, 0, 0, 0, pacote, "N", "V21", false, 1, 2, "P", "V", "N", "", "N", uf, "F", "",
                          "N", false, false, 12, 0, "", "", 0, false);
    TClientDataSet m;
    m.SetData(pacote);
    m.Open();
    // uf is wrapped in a QString so that the text is compared; two const char* would compare their
    // addresses.
    EXPECT_EQ(m.FieldByName("CALCULAR_ICMS_ST_BRUTO")->AsString(), QString(uf) == "MT" ? "S" : "") << uf;
  }
}

TEST_F(InsereItemTest, SelectionColumnsAndFailures) {
  TClientDataSet sel;
  sel.FieldDefs().Add("CODIGO", ftInteger);
  sel.FieldDefs().Add("QTD", ftFloat);
  sel.FieldDefs().Add("PRECO", ftFloat);
  sel.FieldDefs().Add("DESC", ftFloat);
  sel.FieldDefs().Add("PCT", ftFloat);
  sel.CreateDataSet();
  sel.Append();
  sel.FieldByName("CODIGO")->SetAsInteger(77);
  sel.FieldByName("QTD")->SetAsFloat(4);
  sel.FieldByName("PRECO")->SetAsFloat(50);
  // In a selection the discount is for the whole line, while InsereUmItem takes it per unit: 10 /
  // 4 = 2.50, and 4 x (50 - 2.50) = 190.00.
  sel.FieldByName("DESC")->SetAsFloat(10);
  sel.FieldByName("PCT")->SetAsFloat(5);
  sel.Post();
  pacote = Pacote();
  funcoes->InsereSelecao(pacote, sel.Data(), "N", "V21", false, 1, 2, "P", "V", "N", "", "N", "SC", "J", "", "N", false,
                         false, 12, 0, "", "CODIGO", "QTD", "PRECO", "DESC", "PRECO", "PCT", 0, false);
  TClientDataSet c;
  c.SetData(pacote);
  c.Open();
  ASSERT_EQ(c.RecordCount(), 1);
  EXPECT_DOUBLE_EQ(c.FieldByName("VALOR_DESCONTO")->AsFloat(), 2.5) << "10 over 4 units";
  EXPECT_DOUBLE_EQ(c.FieldByName("VALOR_TOTAL")->AsFloat(), 190.0);
  // Only a code column: quantity 1 and value 0.
  pacote = Pacote();
  // An empty column name means the selection does not supply that value, so the 4 and the 50 in
  // its row are ignored and the defaults apply.
  funcoes->InsereSelecao(pacote, sel.Data(), "N", "V21", false, 1, 2, "P", "V", "N", "", "N", "SC", "J", "", "N", false,
                         false, 12, 0, "", "CODIGO", "", "", "", "", "", 0, false);
  TClientDataSet u;
  u.SetData(pacote);
  u.Open();
  EXPECT_DOUBLE_EQ(u.FieldByName("QUANTIDADE")->AsFloat(), 1.0);
  EXPECT_DOUBLE_EQ(u.FieldByName("VALOR")->AsFloat(), 0.0);
  // A total indicator that is not a digit, or a column the selection lacks: the packet stays.
  const TDataPacket antes = pacote;
  EXPECT_ANY_THROW(funcoes->InsereUmItem(1, 77, 1, 10, 0, 0, 0, pacote, "N", "V21", false, 1, 2, "P", "V", "N", "", "N",
                                         "SC", "J x", "", "N", false, false, 12, 0, "", "", 0, false));
  EXPECT_ANY_THROW(funcoes->InsereSelecao(pacote, sel.Data(), "N", "V21", false, 1, 2, "P", "V", "N", "", "N", "SC", "J",
                                          "", "N", false, false, 12, 0, "", "NAO_HA", "", "", "", "", "", 0, false));
  // One check serves both failing calls: a line left behind by either would raise the count from
  // one to two.
  EXPECT_EQ(pacote.Rows.size(), antes.Rows.size());
}

}  // namespace insere_item_test
