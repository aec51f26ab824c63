// The vehicle inventory SQL on Firebird, over a small table of vehicle cases: run the texts the
// builders give and compare the rows (vehicle, type, cost), not the texts.
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <map>

#include "core/dmConexao.h"
#include "platform/data/SQLConnection.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace {

// What a test compares for one vehicle. The cost is compared exactly, which works because the
// expected amounts are whole numbers that a double holds without rounding.
struct TLinha {
  QString Tipo;
  double Custo = 0;
  bool operator==(const TLinha&) const = default;
};

// GoogleTest finds this overload through the type's namespace, so a failed comparison prints
// "E/50000" instead of raw bytes.
void PrintTo(const TLinha& l, std::ostream* os) { *os << l.Tipo.toStdString() << "/" << l.Custo; }

}  // namespace

// Gives every test the same seven vehicles of company 1, dealership 2, with their invoices.
// Veiculo and Nota write the rows, Movimentos prepares the options of the movement form, and
// Executa turns a built text into comparable rows. The expected figures in the tests come from the
// amounts and dates in SetUp, so a change there moves many of them.
class VeiculosInventario : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // A vehicle's brand is reached through its model and the model's family. Dealership 2 sells
    // VW, so the Ka, whose family is Ford, makes vehicle 5 the only one of another brand.
    for (const char* s : {
             "update or insert into GER_REVENDA (EMPRESA, REVENDA, MARCA) values (1, 2, 'VW') matching (EMPRESA, "
             "REVENDA)",
             "insert into VEI_FAMILIA (EMPRESA, FAMILIA, MARCA) values (1, 'F1', 'VW')",
             "insert into VEI_FAMILIA (EMPRESA, FAMILIA, MARCA) values (1, 'F2', 'FORD')",
             "insert into VEI_MODELO (EMPRESA, MODELO, DES_MODELO, FAMILIA) values (1, 'GOL', 'Gol', 'F1')",
             "insert into VEI_MODELO (EMPRESA, MODELO, DES_MODELO, FAMILIA) values (1, 'KA', 'Ka', 'F2')",
             "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('E01', 'E', 'N')",
             "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('S01', 'S', 'V')",
             "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('A01', 'S', 'A')",
             "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('A02', 'E', 'A')",
             "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('R09', 'S', 'R')",
             "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, CODIGO_CST, ORIGEM, OPERACAO_FISCAL) "
             "values (1, 10, '10', '0', '1')",
         })
      db->Exec(s);
    // 1: bought, in stock.
    Veiculo(1, 50000, "GOL");
    // The entry flag also writes this invoice into the vehicle's row, so the Veiculo call has to
    // come before the Nota call.
    Nota(1, 1, "E01", "2024-05-10", 50000, 50000, true);
    // 2: bought, sold on the inventory date.
    Veiculo(2, 45000, "GOL");
    Nota(2, 2, "E01", "2024-05-11", 45000, 45000, true);
    Nota(3, 2, "S01", "2024-06-30", 45000, 52000);  // a sale carries the cost of the vehicle sold
    // 3: its purchase was re-issued (operation 90 standing for 5), sold later as operation 20.
    Veiculo(3, 20000, "GOL");
    // The invoice's own operation, 90, is above the sale's 20, while the original operation, 5, is
    // below it. Read by its own number the purchase would rank after the sale.
    Nota(90, 3, "E01", "2024-05-01", 20000, 20000, true, 5);
    Nota(20, 3, "S01", "2024-05-25", 20000, 25000);
    // 4: bought, then adjusted up by 1,500 and down by 500.
    Veiculo(4, 40000, "GOL");
    Nota(30, 4, "E01", "2024-05-02", 40000, 40000, true);
    // For adjustments the direction is the reverse of what the type suggests: the exit type A01
    // raises the cost by its total, and the entry type A02 lowers it. Both carry a cost of 0, so
    // the amount can only come from the total.
    Nota(31, 4, "A01", "2024-06-01", 0, 1500);
    Nota(32, 4, "A02", "2024-06-02", 0, 500);
    // 5: a consigned vehicle (modality 'C' invoice) with freight before and after the date.
    Veiculo(5, 30000, "KA");
    // The invoices say 29,000 and the register 30,000, so the result tells which of the two the
    // cost was taken from.
    Nota(40, 5, "E01", "2024-05-03", 29000, 29000, true);
    Nota(41, 5, "E01", "2024-05-04", 29000, 29000, false, 0, "C");
    db->Exec(
        "insert into VEI_NOTA_FRETE (EMPRESA, REVENDA, VEICULO, NOTA_FRETE, DTA_ENTRADA_SAIDA, VAL_FRETE) values "
        "(1, 2, 5, 1, '2024-05-15', 700)");
    db->Exec(
        "insert into VEI_NOTA_FRETE (EMPRESA, REVENDA, VEICULO, NOTA_FRETE, DTA_ENTRADA_SAIDA, VAL_FRETE) values "
        "(1, 2, 5, 2, '2024-07-10', 300)");
    // 6 and 7: two exits on one date, operations 9 and 100.
    Veiculo(6, 60000, "GOL");
    Nota(50, 6, "E01", "2024-05-05", 60000, 60000, true);
    // Compared as text "100" sorts before "9", compared as numbers it comes after. With both exits
    // on one date the operation alone decides which is last, here the remittance.
    Nota(9, 6, "S01", "2024-06-20", 0, 61000);
    Nota(100, 6, "R09", "2024-06-20", 0, 60000);
    Veiculo(7, 61000, "GOL");
    Nota(51, 7, "E01", "2024-05-05", 61000, 61000, true);
    // The mirror case of vehicle 6: the remittance gets the lower operation and the sale the
    // higher one.
    Nota(109, 7, "R09", "2024-06-20", 0, 61000);
    Nota(110, 7, "S01", "2024-06-20", 61000, 61000);
    // Nota writes the invoice number as the operation, so these two updates give vehicle 7 the
    // operations 9 and 100 under invoice numbers of its own.
    db->Exec("update FAT_MOVIMENTO_CAPA set OPERACAO = 9 where NUMERO_NOTA_FISCAL = 109");
    db->Exec("update FAT_MOVIMENTO_CAPA set OPERACAO = 100 where NUMERO_NOTA_FISCAL = 110");
  }

  // Writes the vehicle together with its tracking sheet, tied by the chassis. Without the sheet
  // neither inventory form lists the vehicle. Each one starts with formula 1, situation EST and
  // the entry date 2024-05-01, which later tests change or build on.
  void Veiculo(int v, double custo, const char* modelo) {
    const QString chassi = QStringLiteral("CHASSI%1").arg(v);
    db->Exec(
        "insert into VEI_VEICULO (EMPRESA, VEICULO, REVENDA_ORIGEM, CHASSI, MODELO, NOVO_USADO, SITUACAO, "
        "CATEGORIA_VEICULO, FORMULA, POSICAO_FISCAL, COD_SEGMENTO_NCM, DTA_ENTRADA, VAL_CUSTO_CONTABIL) values "
        "(1, ?, 2, ?, ?, 'N', 'EST', 1, 1, '87032100', 1, '2024-05-01', ?)",
        {v, chassi, QString::fromLatin1(modelo), custo});
    db->Exec("insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, IDENTIFICACAO, COMBUSTIVEL) values (1, ?, ?, 'G')",
             {chassi, QStringLiteral("ID%1").arg(v)});
  }
  // An invoice with the vehicle's line; operation = number unless the test changes it.
  void Nota(int numero, int veiculo, const char* tipo, const char* data, double custo, double total,
            bool entrada = false, int original = 0, const char* modalidade = "V") {
    // The number also serves as contact and operation, so a higher number means a later contact
    // and operation. An original operation of 0 is stored as null, meaning the invoice stands for
    // no other.
    db->Exec(
        "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, CLIENTE, CONTATO, STATUS, DTA_ENTRADA_SAIDA, OPERACAO, OPERACAO_ORIGINAL, MODALIDADE) values "
        "(1, 2, ?, '1', ?, 0, 77, ?, 'F', ?, ?, ?, ?)",
        {numero, QString::fromLatin1(tipo), numero, QString::fromLatin1(data), numero,
         original ? QVariant(original) : QVariant(QMetaType(QMetaType::Int)), QString::fromLatin1(modalidade)});
    // The same number, series, type and counter tie this line to its header. The fiscal operation
    // is 1102 for an entry invoice and 5102 for the others, and the register form reads the 1102
    // back as CFOP_ENTRADA.
    db->Exec(
        "insert into FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, CONTADOR, ORDEM, VEICULO, VAL_CUSTO, VAL_TOTAL, CODFISCAL_OPERACAO, "
        "CODTRIBUTACAO_VEICULO, VAL_BASE_ICMS_RETIDO, VAL_ICMS_RETIDO, BC_OPER_PROPRIA) values (1, 2, ?, '1', ?, "
        "0, 1, ?, ?, ?, ?, 10, 0, 0, 0)",
        {numero, QString::fromLatin1(tipo), veiculo, custo, total, entrada ? 1102 : 5102});
    // Records the invoice as the vehicle's entry invoice. The condition on null keeps the first
    // one: a second call with the flag for the same vehicle changes nothing.
    if (entrada)
      db->Exec(
          "update VEI_VEICULO set EMPRESA_NFENTRADA = 1, REVENDA_NFENTRADA = 2, NUMERO_NOTA_NFENTRADA = ?, "
          "SERIE_NOTA_NFENTRADA = '1', TIPO_TRANSACAO_NFENTRADA = ?, CONTADOR_NFENTRADA = 0 where VEICULO = ? "
          "and NUMERO_NOTA_NFENTRADA is null",
          {numero, QString::fromLatin1(tipo), veiculo});
  }
  // The rows of a text: vehicle -> (TIPO, VAL_CUSTO_CONTABIL); run on the session's connection.
  std::map<int, TLinha> Executa(const QString& sql) {
    // Keyed by vehicle, so two rows of one vehicle would merge and the later one would win. A test
    // about duplicates has to count the rows itself.
    std::map<int, TLinha> r;
    QSqlQuery q(dmConexao->SQLConnection->Database());
    // ASSERT_TRUE cannot be used in a function that returns a value. After a failed query the loop
    // reads nothing and the map comes back empty.
    EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << "\n" << sql.toStdString();
    while (q.next()) {
      const QSqlRecord rec = q.record();
      // The type is trimmed so that blanks padding a fixed-length column do not break the
      // comparison.
      r[q.value(rec.indexOf("VEICULO")).toInt()] = {q.value(rec.indexOf("TIPO")).toString().trimmed(),
                                                    q.value(rec.indexOf("VAL_CUSTO_CONTABIL")).toDouble()};
    }
    return r;
  }
  // bPfDatasPassadas is what selects the movement form; options left without it give the register
  // form. The date of 30 June 2024 is the day of vehicle 2's sale and lies between the two freight
  // dates of vehicle 5.
  TParametrosMontaSQL Movimentos(bool cat42) {
    TParametrosMontaSQL p;
    p.bPfDatasPassadas = true;
    p.tPfDataInventario = EncodeDate(2024, 6, 30);
    p.bCat42 = cat42;
    p.bPfOrdenar = true;
    return p;
  }
};

TEST_F(VeiculosInventario, MovementFormDecidesEachVehicleByItsLastMovement) {
  // The exit of 30 June counts, so vehicle 2 is out. Vehicle 5 is 30,000 + 700, without the
  // freight of July. Vehicle 6 shows the 60,000 of its remittance and not the 61,000 of sale 9,
  // because operation 100 is the later one.
  const std::map<int, TLinha> esperado{{1, {"E", 50000}}, {2, {"S", 45000}},
                                       {3, {"S", 20000}},  // the re-issued purchase counts as operation 5
                                       {4, {"E", 41000}},  // 40,000 + 1,500 - 500
                                       {5, {"E", 30700}},  // consigned: register cost + freight up to the date
                                       {6, {"S", 60000}}, {7, {"S", 61000}}};
  EXPECT_EQ(Executa(funcoes->MontaSQL(1, "2", Movimentos(false))), esperado);
  // With the category flag the movements of the date itself do not count.
  std::map<int, TLinha> cat42 = esperado;
  // Vehicle 2's sale falls on the inventory date itself. Once it is left out the purchase of 11
  // May is the last movement, so the vehicle is back in stock at 45,000.
  cat42[2] = {"E", 45000};
  EXPECT_EQ(Executa(funcoes->MontaSQL(1, "2", Movimentos(true))), cat42);
}

TEST_F(VeiculosInventario, FiltersOfTheMovementForm) {
  TParametrosMontaSQL p = Movimentos(false);
  p.sPfOutrasMarcas = "S";  // only the other brands
  // Vehicle 5 is the only Ford, and the cost is the same as without the filter.
  EXPECT_EQ(Executa(funcoes->MontaSQL(1, "2", p)), (std::map<int, TLinha>{{5, {"E", 30700}}}));
  p.sPfOutrasMarcas = "N";
  EXPECT_EQ(Executa(funcoes->MontaSQL(1, "2", p)).count(5), 0u);
  // Starts again from fresh options, so the brand filter does not carry over to the vehicle list.
  p = Movimentos(false);
  p.sPfVeiculos = "1,4";
  EXPECT_EQ(Executa(funcoes->MontaSQL(1, "2", p)).size(), 2u);
  p.sPfTipoTransacao = "'E01'";
  // The filter chooses vehicles, it does not remove movements from the cost: vehicle 4 keeps its
  // adjustments of types A01 and A02 and stays at 41,000.
  EXPECT_EQ(Executa(funcoes->MontaSQL(1, "2", p)), (std::map<int, TLinha>{{1, {"E", 50000}}, {4, {"E", 41000}}}));
  // A list that is not a list of values is refused, not pasted into the text.
  p.sPfTipoTransacao = "'E01') or (1=1";
  // The refusal comes while the text is being built, so nothing reaches the database.
  EXPECT_THROW(funcoes->MontaSQL(1, "2", p), EConvertError);
  EXPECT_THROW(funcoes->MontaSQL(1, "2 or 1=1", Movimentos(false)), EConvertError);
}

TEST_F(VeiculosInventario, ThirdPartyVehiclesByTheirLastMovementWithOperationsInNumberOrder) {
  // After either form of the inventory build: the register form leaves its first DADOS column,
  // which the text for third parties takes as the group's largest value.
  for (const bool movimentos : {true, false}) {
    SCOPED_TRACE(movimentos ? "after the movement form" : "after the register form");
    TParametrosMontaSQL p = Movimentos(false);
    p.bPfDatasPassadas = movimentos;
    // The returned text is not used. The call matters for what it leaves in the object, which the
    // third-party text builds on, so it has to come first.
    funcoes->MontaSQL(1, "2", p);
    const QString sql = funcoes->MontaSQLQtdVeicTerceiros(1, "2", "'R09'", EncodeDate(2024, 6, 30), "2", "");
    // 6: remittance 100 after sale 9 on the same date; 7: sale 100 after remittance 9.
    EXPECT_EQ(Executa(sql), (std::map<int, TLinha>{{6, {"S", 60000}}}));
    // The text is run a second time because Executa keeps only the type and the cost.
    QSqlQuery q(dmConexao->SQLConnection->Database());
    ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value("INDICA_PROPRIEDADE").toInt(), 2);
    EXPECT_EQ(q.value("OPERACAO").toInt(), 100);
    // The invoice line stores taxation code 10, and the CST is looked up from that code's row in
    // GER_CODIGO_TRIBUTACAO.
    EXPECT_EQ(q.value("CODIGO_CST").toString().trimmed(), "10");
    // The value is built so that the largest text is the latest movement: the date is written year
    // first, and the number is padded to ten digits, so "0000000009" sorts below "0000000100".
    QStringList dados;
    const QSqlRecord rec = q.record();
    // Several columns may share the name DADOS, and a lookup by name would return only the first,
    // so the columns are walked by position.
    for (int i = 0; i < rec.count(); ++i)
      if (rec.fieldName(i) == "DADOS") dados << q.value(i).toString();
    // The deciding movement's date, type and zero-padded invoice number; after the register form
    // first the vehicle's registered entry date with its entry invoice's number.
    if (movimentos)
      EXPECT_EQ(dados, QStringList{"2024-06-20S0000000100"});
    else
      EXPECT_EQ(dados, (QStringList{"2024-05-01E0000000050", "2024-06-20S0000000100"}));
  }
}

TEST_F(VeiculosInventario, RegisterFormListsTheVehiclesAsRegistered) {
  TParametrosMontaSQL p;
  p.bPfOrdenar = true;
  p.iPfTipoVeiculo = 0;
  // The dealership is passed as a number here, while other tests pass it as text, which can also
  // hold a list.
  const std::map<int, TLinha> r = Executa(funcoes->MontaSQL(1, 2, p));
  // All seven appear, the sold ones too, because this form reads the register and does not follow
  // the movements.
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(r.at(1), (TLinha{"E", 50000}));
  // The registered cost alone: the freight of 700, which the movement form adds, is not in it.
  EXPECT_EQ(r.at(5), (TLinha{"E", 30000}));
  // Two DADOS columns: the entry invoice's text, then the registered entry date's; numbers padded.
  QSqlQuery q(dmConexao->SQLConnection->Database());
  ASSERT_TRUE(q.exec(funcoes->MontaSQL(1, 2, p)));
  ASSERT_TRUE(q.next());
  // Comes from the entry invoice that Nota linked to the vehicle, not from the vehicle's own row.
  EXPECT_EQ(q.value("CFOP_ENTRADA").toInt(), 1102);
  EXPECT_EQ(q.value("IDENTIFICACAO").toString(), "");
  const QSqlRecord rec = q.record();
  int dados = 0;
  for (int i = 0; i < rec.count(); ++i)
    if (rec.fieldName(i) == "DADOS") ++dados;
  EXPECT_GE(dados, 1);
}

TEST_F(VeiculosInventario, BrandFilterOfTheRegisterFormOverSeveralDealerships) {
  // Dealership 3 sells Ford: over dealerships 2 and 3 the own brands are VW and Ford.
  db->Exec(
      "update or insert into GER_REVENDA (EMPRESA, REVENDA, MARCA) values (1, 3, 'FORD') matching (EMPRESA, "
      "REVENDA)");
  // The movement flag stays off, so all the calls in this test build the register form.
  TParametrosMontaSQL p;
  p.iPfTipoVeiculo = 0;
  p.sPfOutrasMarcas = "N";
  // Seen from both dealerships the Ford of vehicle 5 is an own brand too, so all seven pass and
  // the opposite filter below leaves none.
  EXPECT_EQ(Executa(funcoes->MontaSQL(1, "2,3", p)).size(), 7u);
  p.sPfOutrasMarcas = "S";
  EXPECT_TRUE(Executa(funcoes->MontaSQL(1, "2,3", p)).empty());
  // One dealership: only its own brand, or only the others.
  EXPECT_EQ(Executa(funcoes->MontaSQL(1, "2", p)), (std::map<int, TLinha>{{5, {"E", 30000}}}));
  p.sPfOutrasMarcas = "N";
  EXPECT_EQ(Executa(funcoes->MontaSQL(1, "2", p)).count(5), 0u);
}

TEST_F(VeiculosInventario, CostAndProfitExpressions) {
  db->Exec(
      "insert into VEI_FORMULA_LINHA (EMPRESA, FORMULA, LINHA_FORMULA, CUSTO_TOTAL, LUCRO_BRUTO, "
      "MARGEM_CONTRIBUICAO, TIPO, INCIDENCIA, STATUS) values (1, 1, 1, '+', '-', '-', 'X', 'O', 'A')");
  db->Exec(
      "insert into VEI_FORMULA_LINHA (EMPRESA, FORMULA, LINHA_FORMULA, CUSTO_TOTAL, LUCRO_BRUTO, "
      "MARGEM_CONTRIBUICAO, TIPO, INCIDENCIA, STATUS) values (1, 1, 2, '-', '+', '+', 'X', 'O', 'I')");
  db->Exec(
      "insert into VEI_VEICULO_CUSTEIO (EMPRESA, VEICULO, FORMULA, LINHA_FORMULA, VAL_HISTORICO, "
      "VAL_PRESENTE) values (1, 1, 1, 1, 100, 110)");
  db->Exec(
      "insert into VEI_VEICULO_CUSTEIO (EMPRESA, VEICULO, FORMULA, LINHA_FORMULA, VAL_HISTORICO, "
      "VAL_PRESENTE) values (1, 1, 1, 2, 30, 40)");
  // The derived table stands in for a proposal of vehicle 1 with no costing date and no sale
  // value. Through the left join vehicle 2 gets nulls in every P column. The call to arg with all
  // five texts replaces them in one pass, so a percent sign inside an expression is not taken for
  // a placeholder.
  const QString sql =
      QStringLiteral(
          "select %1, %2, %3, %4, %5 from VEI_VEICULO VV left join (select cast(null as date) "
          "DTA_CALCULO_CUSTEIO, 1 EMPRESA_VEICULO, 1 VEICULO, 2 REVENDA, 1 PROPOSTA, cast(null as "
          "numeric(15,2)) VAL_PRESENTE_VENDA from RDB$DATABASE) P on P.VEICULO = VV.VEICULO where "
          "VV.VEICULO in (1, 2) order by VV.VEICULO")
          .arg(funcoes->MontaSQLValorCustoHistorico("P", "VV"), funcoes->MontaSQLValorCustoPresente("P", "VV"),
               funcoes->MontaSQLValorLucroBruto("P", "VV"), funcoes->MontaSQLValorLucroGerencial("P", "VV"),
               funcoes->MontaSQLValorPresenteVenda("P", "VV"));
  QSqlQuery q(dmConexao->SQLConnection->Database());
  ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
  ASSERT_TRUE(q.next());
  // The inactive line counts only in the managerial profit.
  EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 100);
  EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 110);
  EXPECT_DOUBLE_EQ(q.value(2).toDouble(), -110);
  // Here both lines count: 40 with a plus sign and 110 with a minus sign, -70 in all.
  EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 40 - 110);
  // The proposal's sale value is null, and the expression turns it into 0.
  EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 0);
  ASSERT_TRUE(q.next());
  EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 0) << "no costing rows: 0, not null";
  // The aliases go into the text as they are, so anything other than a plain name is refused.
  EXPECT_THROW(funcoes->MontaSQLValorCustoHistorico("P; drop", "VV"), EConvertError);
}

// The return value is the code; the customer comes back through the reference parameter.
TEST_F(VeiculosInventario, OwnershipCodeAtTheInventoryDate) {
  int cliente = 0;
  QString fisjur;
  EXPECT_EQ(funcoes->RetornaCodPropriedadeVeiculoInventario(1, 2, "1", EncodeDate(2024, 6, 30), cliente, fisjur), "0");
  // The customer is filled in even though the code is "0": an invoice was found, only its subtype
  // gives no ownership code.
  EXPECT_EQ(cliente, 77);
  // A sale of subtype "V" is neither of the two kinds of subtype "S".
  EXPECT_EQ(funcoes->RetornaCodPropriedadeVeiculoInventario(1, 2, "2", EncodeDate(2024, 6, 30), cliente, fisjur), "0");
  EXPECT_EQ(funcoes->RetornaCodPropriedadeVeiculoInventario(1, 2, "2", EncodeDate(2024, 5, 15), cliente, fisjur), "0");
  // No invoice carries vehicle 99. The customer left over from the calls before must be cleared,
  // which the next line checks.
  EXPECT_EQ(funcoes->RetornaCodPropriedadeVeiculoInventario(1, 2, "99", EncodeDate(2024, 6, 30), cliente, fisjur), "0");
  EXPECT_EQ(cliente, 0);
  // Subtype "S": "1" for an exit, "2" for an entry; the latest contact counts, and only invoices
  // with a contact above 0 do.
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('E02', 'E', 'S')");
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('S02', 'S', 'S')");
  // Vehicles 8 and 9 exist only on invoice lines, with no row in the vehicle table, and the code
  // is still found. Contacts 60 and 61 come from the invoice numbers, so the exit is vehicle 8's
  // latest.
  Nota(60, 8, "E02", "2024-06-01", 0, 1000);
  Nota(61, 8, "S02", "2024-06-10", 0, 1000);
  Nota(62, 9, "S02", "2024-06-10", 0, 1000);
  // Takes away the contact of vehicle 9's only invoice, so the routine finds nothing for it: code
  // "0" and customer 0.
  db->Exec("update FAT_MOVIMENTO_CAPA set CONTATO = 0 where NUMERO_NOTA_FISCAL = 62");
  const struct {
    const char* Veiculo;
    // A day of June 2024. On day 5 only the entry of 1 June counts, on day 15 the exit of 10 June
    // decides, and day 1 shows that the date itself is included.
    int Dia;
    const char* Codigo;
    int Cliente;
  } casos[] = {{"8", 5, "2", 77}, {"8", 15, "1", 77}, {"8", 1, "2", 77}, {"9", 15, "0", 0}};
  for (const auto& c : casos) {
    // A value the routine never returns here, so the check below fails if the customer is left
    // unset.
    cliente = -1;
    EXPECT_EQ(funcoes->RetornaCodPropriedadeVeiculoInventario(1, 2, c.Veiculo, EncodeDate(2024, 6, c.Dia), cliente,
                                                              fisjur),
              c.Codigo)
        << c.Veiculo << " " << c.Dia;
    EXPECT_EQ(cliente, c.Cliente) << c.Veiculo << " " << c.Dia;
  }
  EXPECT_THROW(funcoes->RetornaCodPropriedadeVeiculoInventario(1, 2, "1 or 1=1", EncodeDate(2024, 6, 30), cliente, fisjur),
               EConvertError);
  // A value with a NUL is no number, not vehicle 1.
  const QString comNul = QStringLiteral("1") + QChar(0) + QStringLiteral("' or '1'='1");
  EXPECT_THROW(funcoes->RetornaCodPropriedadeVeiculoInventario(1, 2, comNul, EncodeDate(2024, 6, 30), cliente, fisjur),
               EConvertError);
}

TEST_F(VeiculosInventario, InternalServicesLeaveTheCostWhenAsked) {
  // The order belongs to vehicle 1 through its chassis. It is issued on 20 May and closed on 21
  // May, and the entry-date changes further down turn on that one day of difference.
  for (const char* s : {
           "insert into VEI_PARAMETRO (EMPRESA, REVENDA, DTA_INVENTARIO_VEICULO) values (1, 2, 'E')",
           "insert into OFI_TIPO_SERVICO (EMPRESA, REVENDA, TIPO_SERVICO, TIPO_SERVICO_OS) values (1, 2, 1, 'I')",
           "insert into OFI_TIPO_SERVICO (EMPRESA, REVENDA, TIPO_SERVICO, TIPO_SERVICO_OS) values (1, 2, 2, 'E')",
           // type 2 is internal at another dealership only
           "insert into OFI_TIPO_SERVICO (EMPRESA, REVENDA, TIPO_SERVICO, TIPO_SERVICO_OS) values (1, 3, 2, 'I')",
           "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, CHASSI) values (1, 2, 900, 'CHASSI1')",
           "insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, DTA_EMISSAO, DTA_ENCERRAMENTO) "
           "values (1, 2, 70, 900, '2024-05-20', '2024-05-21')",
           // internal, requested and normal: 2 x 300 and 1 x 150 count
           "insert into OFI_SERVICO_OS (EMPRESA, REVENDA, NRO_OS, ORDEM, TIPO_SERVICO, VAL_SERVICO, QUANTIDADE, "
           "SITUACAO, TIPO_REQUISICAO) values (1, 2, 70, 1, 1, 300, 2, 'N', 1)",
           "insert into OFI_SERVICO_OS (EMPRESA, REVENDA, NRO_OS, ORDEM, TIPO_SERVICO, VAL_SERVICO, QUANTIDADE, "
           "SITUACAO, TIPO_REQUISICAO) values (1, 2, 70, 2, 1, 150, 1, 'N', 1)",
           // an external service, a cancelled line and another request kind do not
           "insert into OFI_SERVICO_OS (EMPRESA, REVENDA, NRO_OS, ORDEM, TIPO_SERVICO, VAL_SERVICO, QUANTIDADE, "
           "SITUACAO, TIPO_REQUISICAO) values (1, 2, 70, 3, 2, 999, 1, 'N', 1)",
           "insert into OFI_SERVICO_OS (EMPRESA, REVENDA, NRO_OS, ORDEM, TIPO_SERVICO, VAL_SERVICO, QUANTIDADE, "
           "SITUACAO, TIPO_REQUISICAO) values (1, 2, 70, 4, 1, 999, 1, 'C', 1)",
           "insert into OFI_SERVICO_OS (EMPRESA, REVENDA, NRO_OS, ORDEM, TIPO_SERVICO, VAL_SERVICO, QUANTIDADE, "
           "SITUACAO, TIPO_REQUISICAO) values (1, 2, 70, 5, 1, 999, 1, 'N', 2)",
       })
    db->Exec(s);
  TParametrosMontaSQL p;
  p.bPfOrdenar = true;
  p.iPfTipoVeiculo = 0;
  EXPECT_EQ(Executa(funcoes->MontaSQL(1, 2, p)).at(1), (TLinha{"E", 50000})) << "off: the cost as registered";
  p.bPfDesconsideraServicos = true;
  std::map<int, TLinha> r = Executa(funcoes->MontaSQL(1, 2, p));
  // The lines that count add up to 2 x 300 + 150 = 750, and 50,000 - 750 = 49,250. Any 999 line
  // slipping in would show at once.
  EXPECT_EQ(r.at(1), (TLinha{"E", 49250}));
  EXPECT_EQ(r.at(2), (TLinha{"E", 45000})) << "a vehicle without services";
  TParametrosMontaSQL m = Movimentos(false);
  m.bPfDesconsideraServicos = true;
  // The movement form takes off the same 750 although it gets the cost from the invoices.
  EXPECT_EQ(Executa(funcoes->MontaSQL(1, "2", m)).at(1), (TLinha{"E", 49250}));
  // An order before the latest entry does not count.
  db->Exec("update VEI_VEICULO set DTA_ENTRADA = '2024-05-25' where VEICULO = 1");
  // The entry of 25 May is later than the order of 20 May, so its services stay in the cost.
  EXPECT_EQ(Executa(funcoes->MontaSQL(1, 2, p)).at(1), (TLinha{"E", 50000}));
  // Counted by closing date: the order closed on the 21st is still before the entry.
  db->Exec("update VEI_PARAMETRO set DTA_INVENTARIO_VEICULO = 'N'");
  db->Exec("update VEI_VEICULO set DTA_ENTRADA = '2024-05-21' where VEICULO = 1");
  // With parameter "N" the closing date is compared. It equals the entry date of 21 May, and an
  // equal date counts, so the 750 come off again.
  EXPECT_EQ(Executa(funcoes->MontaSQL(1, 2, p)).at(1), (TLinha{"E", 49250}));
  db->Exec("update VEI_PARAMETRO set DTA_INVENTARIO_VEICULO = 'E'");
  // With "E" the issue date is compared: 20 May is before the entry of 21 May, so nothing is taken
  // off.
  EXPECT_EQ(Executa(funcoes->MontaSQL(1, 2, p)).at(1), (TLinha{"E", 50000}));
}

TEST_F(VeiculosInventario, ServicesExpressionTakesColumnsNumbersAndLiteralsOnly) {
  TParametrosMontaSQL p;
  p.bPfDesconsideraServicos = true;
  funcoes->MontaSQL(1, 2, p);
  // One term of each accepted kind: a column with its alias, a number whose outer blanks are
  // trimmed, and a literal with its inner quote doubled.
  const QString s = funcoes->DesconsideraServicos("VV.EMPRESA", " 2 ", "'9BW''X'");
  EXPECT_TRUE(s.contains("ATD.EMPRESA = VV.EMPRESA and ATD.REVENDA = 2 and ATD.CHASSI = '9BW''X'")) << s.toStdString();
  // These cover text after a valid term, a literal closed too early, a name with two dots, a quote
  // that is never opened, and a second statement. Each is tried in the first and the last
  // position, since every argument is checked on its own.
  for (const char* termo : {"1) or (1=1", "VV.CHASSI or 1=1", "'x') or ('1'='1", "A.B.C", "x'", "1; drop table X"}) {
    SCOPED_TRACE(termo);
    EXPECT_THROW(funcoes->DesconsideraServicos(termo, "VV.REVENDA_ORIGEM", "VV.CHASSI"), EConvertError);
    EXPECT_THROW(funcoes->DesconsideraServicos("VV.EMPRESA", "VV.REVENDA_ORIGEM", termo), EConvertError);
  }
}

TEST_F(VeiculosInventario, PaymentStatusOfTheEntryInvoicesTitles) {
  // A title belongs to a vehicle through the operation of its entry invoice, so the operation
  // passed here picks the vehicle: 1, 2 and 30 lead to vehicles 1, 2 and 4.
  const auto titulo = [this](int titulo, int operacao, double valor) {
    db->Exec("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, OPERACAO, VAL_TITULO) "
             "values (1, 2, ?, '1', 'P', 77, ?, ?)",
             {titulo, operacao, valor});
  };
  // The sequence tells the payments of one title apart, as with the two that together settle title
  // 1.
  const auto pagamento = [this](int titulo, int seq, double valor, const char* data) {
    db->Exec("insert into FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, SEQUENCIA, "
             "VAL_PAGAMENTO, DTA_PAGAMENTO) values (1, 2, ?, '1', 'P', 77, ?, ?, ?)",
             {titulo, seq, valor, QString::fromLatin1(data)});
  };
  titulo(1, 1, 1000);  // vehicle 1: paid before the date
  pagamento(1, 1, 600, "2024-06-01");
  pagamento(1, 2, 400, "2024-06-10");
  titulo(2, 2, 300);  // vehicle 2: paid after the date
  pagamento(2, 1, 300, "2024-07-05");
  titulo(3, 30, 500);  // vehicle 4: partly paid
  pagamento(3, 1, 200, "2024-06-01");
  // Unlike Executa it does not trim: "Pago " keeps its trailing blank, which makes it as long as
  // "Pend.", and the expected texts include it.
  const auto situacoes = [this](const QString& sql) {
    std::map<int, QString> r;
    QSqlQuery q(dmConexao->SQLConnection->Database());
    EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    while (q.next()) r[q.value("VEICULO").toInt()] = q.value("SITUACAO_PAGAR").toString();
    return r;
  };
  TParametrosMontaSQL p;
  p.iPfTipoVeiculo = 0;
  p.bPfSituacaoPagar = true;
  std::map<int, QString> r = situacoes(funcoes->MontaSQL(1, 2, p));
  EXPECT_EQ(r[1], "Pago ");
  // Without the reference option a payment counts whatever its date, so the one of 5 July settles
  // the title.
  EXPECT_EQ(r[2], "Pago ");
  // Only 200 of the 500 are paid, and a partly paid title is still pending.
  EXPECT_EQ(r[4], "Pend.");
  EXPECT_EQ(r[5], "") << "no titles";
  p.bPfSituacaoPagarReferencia = true;
  p.tPfDataInventario = EncodeDate(2024, 6, 30);
  r = situacoes(funcoes->MontaSQL(1, 2, p));
  // 600 + 400 covers the 1,000, and both payments are dated before 30 June.
  EXPECT_EQ(r[1], "Pago ");
  EXPECT_EQ(r[2], "Pend.") << "paid only after the inventory date";
  // The movement form, as the vehicles stood on the date.
  TParametrosMontaSQL m = Movimentos(false);
  m.bPfSituacaoPagar = true;
  m.bPfSituacaoPagarReferencia = true;
  r = situacoes(funcoes->MontaSQL(1, "2", m));
  EXPECT_EQ(r[1], "Pago ");
  EXPECT_EQ(r[4], "Pend.");
  EXPECT_EQ(r[5], "");
  // Without the option the column is empty and the rows are the same.
  m.bPfSituacaoPagar = false;
  // Leaving the column empty must not drop a vehicle, with or without titles.
  EXPECT_EQ(Executa(funcoes->MontaSQL(1, "2", m)).size(), 7u);
  EXPECT_EQ(situacoes(funcoes->MontaSQL(1, "2", m))[4], "");
}

TEST_F(VeiculosInventario, ExpensesCountWhenTheVehiclesOwnFormulaAddsThemToTheCost) {
  // 8: registered at 33,000, bought for 32,000; expenses up to the date: 800 that add to the cost
  // (sign "-"), 300 that take off (sign "+"); one after the date and one that does not compose
  // the accounting cost do not count.
  Veiculo(8, 33000, "GOL");
  // The invoice says 32,000 and the register 33,000, so the results below show that the cost
  // starts from the invoice.
  Nota(60, 8, "E01", "2024-05-06", 32000, 32000, true);
  for (const char* s : {
           "insert into VEI_DESPESA (EMPRESA, DESPESA, SINAL, COMPOE_CUSTO_CONTABIL) values (1, 1, '-', 'S')",
           "insert into VEI_DESPESA (EMPRESA, DESPESA, SINAL, COMPOE_CUSTO_CONTABIL) values (1, 2, '+', 'S')",
           "insert into VEI_DESPESA (EMPRESA, DESPESA, SINAL, COMPOE_CUSTO_CONTABIL) values (1, 3, '-', 'N')",
           "insert into VEI_DESPESA_VEICULO (EMPRESA, VEICULO, DESPESA, SEQUENCIA, DTA_DESPESA_VEICULO, "
           "VAL_DESPESA_VEICULO) values (1, 8, 1, 1, '2024-05-20', 800)",
           "insert into VEI_DESPESA_VEICULO (EMPRESA, VEICULO, DESPESA, SEQUENCIA, DTA_DESPESA_VEICULO, "
           "VAL_DESPESA_VEICULO) values (1, 8, 2, 1, '2024-05-21', 300)",
           "insert into VEI_DESPESA_VEICULO (EMPRESA, VEICULO, DESPESA, SEQUENCIA, DTA_DESPESA_VEICULO, "
           "VAL_DESPESA_VEICULO) values (1, 8, 1, 2, '2024-07-01', 999)",
           "insert into VEI_DESPESA_VEICULO (EMPRESA, VEICULO, DESPESA, SEQUENCIA, DTA_DESPESA_VEICULO, "
           "VAL_DESPESA_VEICULO) values (1, 8, 3, 1, '2024-05-20', 555)",
           // An active line of accounting incidence under another formula than the vehicle's.
           "insert into VEI_FORMULA_LINHA (EMPRESA, FORMULA, LINHA_FORMULA, CUSTO_CONTABIL, INCIDENCIA, STATUS) "
           "values (1, 2, 1, '+', 'O', 'A')",
           "insert into VEI_VEICULO_CUSTEIO (EMPRESA, VEICULO, FORMULA, LINHA_FORMULA) values (1, 8, 2, 1)",
       })
    db->Exec(s);
  TParametrosMontaSQL p = Movimentos(false);
  // Limits the rows to vehicle 8, so each comparison covers the whole result.
  p.sPfVeiculos = "8";
  EXPECT_EQ(Executa(funcoes->MontaSQL(1, "2", p)), (std::map<int, TLinha>{{8, {"E", 32000}}})) << "option off";
  p.bPfConsideraDespesas = true;
  // The costing row under formula 2 is active and of the right incidence, but Veiculo gave the
  // vehicle formula 1.
  EXPECT_EQ(Executa(funcoes->MontaSQL(1, "2", p)), (std::map<int, TLinha>{{8, {"E", 32000}}}))
      << "a line of another formula does not bring the expenses in";
  // The same kind of line, now under the vehicle's own formula. The line alone is not tied to the
  // vehicle; the costing row inserted next does that.
  db->Exec(
      "insert into VEI_FORMULA_LINHA (EMPRESA, FORMULA, LINHA_FORMULA, CUSTO_CONTABIL, INCIDENCIA, STATUS) values "
      "(1, 1, 7, '+', 'O', 'A')");
  db->Exec("insert into VEI_VEICULO_CUSTEIO (EMPRESA, VEICULO, FORMULA, LINHA_FORMULA) values (1, 8, 1, 7)");
  // 32,000 + 800 - 300 = 32,500. The 999 of July and the 555 of the expense outside the accounting
  // cost stay out.
  EXPECT_EQ(Executa(funcoes->MontaSQL(1, "2", p)), (std::map<int, TLinha>{{8, {"E", 32500}}}));
  // The vehicles whose cost is the registered one are not touched by the option.
  p.sPfVeiculos = "1,4";
  EXPECT_EQ(Executa(funcoes->MontaSQL(1, "2", p)), (std::map<int, TLinha>{{1, {"E", 50000}}, {4, {"E", 41000}}}));
}

// An identical vehicle has the same model, colour, options, package and model year, and an earlier
// factory purchase date. Among those in stock and not held by a proposal, the routine returns the
// one bought last.
TEST_F(VeiculosInventario, OlderIdenticalVehicleInStock) {
  for (const char* s : {
           "insert into VEI_SITUACAO (EMPRESA, SITUACAO, DES_SITUACAO, LOCALIZACAO) values (1, 'EST', 'Estoque', "
           "'E')",
           "insert into VEI_SITUACAO (EMPRESA, SITUACAO, DES_SITUACAO, LOCALIZACAO) values (1, 'VEN', 'Vendido', "
           "'V')",
           "update VEI_VEICULO set COR = 'PRATA'",
           "update OFI_FICHA_SEGUIMENTO set ANO_FABRICACAO = 2024, ANO_MODELO = 2025",
           // 1 is the one being sold; 2, 3, 6 and 7 were bought before it; 4 has another colour.
           "update VEI_VEICULO set DTA_COMPRA_FABRICA = '2024-05-10' where VEICULO = 1",
           "update VEI_VEICULO set DTA_COMPRA_FABRICA = '2024-04-01' where VEICULO = 2",
           "update VEI_VEICULO set DTA_COMPRA_FABRICA = '2024-03-01' where VEICULO = 3",
           "update VEI_VEICULO set DTA_COMPRA_FABRICA = '2024-02-01', COR = 'PRETO' where VEICULO = 4",
           "update VEI_VEICULO set DTA_COMPRA_FABRICA = '2024-04-20' where VEICULO = 6",
           "update VEI_VEICULO set DTA_COMPRA_FABRICA = '2024-04-25', SITUACAO = 'VEN' where VEICULO = 7",
           // 6 is held by proposal 9 of the dealership.
           "insert into VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, SITUACAO, VEICULO) values (1, 2, 9, '2', 6)",
       })
    db->Exec(s);
  // The order of the cases matters, because each one starts from the data the earlier ones left.
  // In "the same options" vehicle 6 is found only since it received TETO one case before, and a
  // case added in the middle changes the outcome of those after it.
  const struct {
    const char* Caso;
    const char* Muda;  // applied before the case, the changes add up
    const char* Veiculo;
    int Proposta;
    // The vehicle expected in the output parameter. An empty text also means that the function
    // must return false.
    const char* Esperado;
  } casos[] = {
      {"the newest of the older ones not held by another proposal nor sold", nullptr, "1", 0, "2"},
      {"the proposal being made does not hold its own vehicle", nullptr, "1", 9, "6"},
      {"nor does a proposal of another dealership", "update VEI_PROPOSTA set REVENDA = 3", "1", 0, "6"},
      {"a cancelled proposal holds nothing", "update VEI_PROPOSTA set REVENDA = 2, SITUACAO = '8'", "1", 0, "6"},
      {"other options", "update VEI_VEICULO set OPCIONAIS = 'TETO' where VEICULO in (2, 6)", "1", 0, "3"},
      {"the same options", "update VEI_VEICULO set OPCIONAIS = 'TETO' where VEICULO = 1", "1", 0, "6"},
      {"another package", "update OFI_FICHA_SEGUIMENTO set PACOTE = 'P1' where CHASSI = 'CHASSI6'", "1", 0, "2"},
      {"another model year", "update OFI_FICHA_SEGUIMENTO set ANO_MODELO = 2024 where CHASSI = 'CHASSI2'", "1", 0,
       ""},
      {"the same model year", "update OFI_FICHA_SEGUIMENTO set ANO_MODELO = 2025 where CHASSI = 'CHASSI2'", "1", 0,
       "2"},
      {"another model", "update VEI_VEICULO set MODELO = 'KA' where VEICULO = 2", "1", 0, ""},
      {"another colour", "update VEI_VEICULO set MODELO = 'GOL', COR = 'PRETO' where VEICULO = 2", "1", 0, ""},
      {"nothing bought before it", nullptr, "3", 0, ""},
      {"a vehicle that does not exist", nullptr, "99", 0, ""},
  };
  // In the first case 7 is sold and 6 is held, so of 2 (1 April) and 3 (1 March) the newer one, 2,
  // is returned. In "another model year" vehicle 3 is no substitute for 2, since it lacks the TETO
  // option. For vehicle 3 itself the only earlier purchase is vehicle 4, which is black.
  for (const auto& c : casos) {
    if (c.Muda) db->Exec(c.Muda);
    // Starts non-empty, so the cases without a match also prove that the routine clears the
    // parameter.
    QString mais = "x";
    EXPECT_EQ(funcoes->ExisteVeiculosMaisAntigos(1, 2, c.Proposta, c.Veiculo, mais), *c.Esperado != 0) << c.Caso;
    EXPECT_EQ(mais, c.Esperado) << c.Caso;
  }
  QString mais;
  EXPECT_THROW(funcoes->ExisteVeiculosMaisAntigos(1, 2, 0, "1 or 1=1", mais), EConvertError);
}

// The tracking sheet is found by the chassis alone: a vehicle whose sheet is filed under another
// company is listed by both forms (and by the text for third parties), and a chassis with sheets
// in two companies is listed once.
TEST_F(VeiculosInventario, TrackingSheetOfTheChassisWhateverItsCompany) {
  // Moves vehicle 1's only sheet to company 9, while the insert below gives vehicle 4 a second
  // sheet there beside the one of company 1.
  db->Exec("update OFI_FICHA_SEGUIMENTO set EMPRESA = 9 where CHASSI = 'CHASSI1'");
  db->Exec(
      "insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, IDENTIFICACAO, COMBUSTIVEL) values (9, 'CHASSI4', "
      "'ID4', 'G')");
  // Counts rows instead of using Executa, whose map would hide a vehicle listed twice.
  auto linhas = [this](const QString& sql, int veiculo) {
    QSqlQuery q(dmConexao->SQLConnection->Database());
    EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    int n = 0;
    while (q.next())
      if (q.value("VEICULO").toInt() == veiculo) ++n;
    return n;
  };
  TParametrosMontaSQL registro;
  registro.iPfTipoVeiculo = 0;
  registro.sPfComb = "'G'";
  for (const bool movimentos : {true, false}) {
    SCOPED_TRACE(movimentos ? "movement form" : "register form");
    TParametrosMontaSQL p = movimentos ? Movimentos(false) : registro;
    // The fuel filter reads the sheet, so it must find the value under company 9 as well, and it
    // must not double a chassis where two sheets match.
    p.sPfComb = "'G'";
    const QString sql = funcoes->MontaSQL(1, "2", p);
    EXPECT_EQ(linhas(sql, 1), 1) << "the sheet of another company";
    EXPECT_EQ(linhas(sql, 4), 1) << "sheets in two companies";
    // A fuel no sheet of the chassis has leaves it out.
    db->Exec("update OFI_FICHA_SEGUIMENTO set COMBUSTIVEL = 'D' where CHASSI = 'CHASSI1'");
    EXPECT_EQ(linhas(funcoes->MontaSQL(1, "2", p), 1), 0);
    // Puts the fuel back, so the second form starts from the same data as the first.
    db->Exec("update OFI_FICHA_SEGUIMENTO set COMBUSTIVEL = 'G' where CHASSI = 'CHASSI1'");
  }
  db->Exec("delete from OFI_FICHA_SEGUIMENTO where CHASSI = 'CHASSI1'");
  // The sheet is required: without one the vehicle drops out of both forms, and in the movement
  // form below even with no fuel filter set.
  EXPECT_EQ(linhas(funcoes->MontaSQL(1, "2", registro), 1), 0) << "no sheet at all";
  EXPECT_EQ(linhas(funcoes->MontaSQL(1, "2", Movimentos(false)), 1), 0) << "no sheet at all";
}

// The third-party text's CEST is the fiscal class's, 1 when it has none, as in the movement form.
TEST_F(VeiculosInventario, ThirdPartyCestIsOneWithoutTheFiscalClassCest) {
  // A null CEST must read as 1 and a filled one as its own number, "1706100" giving 1706100.
  for (const auto& [cest, esperado] :
       {std::pair{QVariant(), 1}, std::pair{QVariant(QStringLiteral("1706100")), 1706100}}) {
    // Empties the table on each pass, so the second one does not find the class left by the first.
    db->Exec("delete from PEC_CLASS_FISCAL");
    // The classification and segment are the ones Veiculo gives to every vehicle, which is how the
    // class is matched. A missing CEST is bound as a null of type text.
    db->Exec("insert into PEC_CLASS_FISCAL (CLASSIFICACAO, COD_SEGMENTO_NCM, CEST) values ('87032100', 1, ?)",
             {cest.isValid() ? cest : QVariant(QMetaType(QMetaType::QString))});
    // As in the other third-party test, the inventory build has to run first for the text that
    // follows.
    funcoes->MontaSQL(1, "2", Movimentos(false));
    QSqlQuery q(dmConexao->SQLConnection->Database());
    ASSERT_TRUE(q.exec(funcoes->MontaSQLQtdVeicTerceiros(1, "2", "'R09'", EncodeDate(2024, 6, 30), "2", "")))
        << q.lastError().text().toStdString();
    // The row is vehicle 6, the only one whose last movement is an R09.
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value("CEST").toInt(), esperado);
  }
}
