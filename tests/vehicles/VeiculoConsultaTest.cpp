// The vehicle module's stock and cost consultation and vehicle search on embedded Firebird, over
// the shared vehicle calculations (whose library answers 0 for the prices it computes).
#include <gtest/gtest.h>

#include <QDateTime>
#include <map>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/FieldDef.h"
#include "platform/rtl/SysUtils.h"
#include "tests/vehicles/VeiculoCompartilhadoTeste.h"
#include "vehicles/dmVeiculoServer.h"

namespace {

// A result packet with the fields given: "#" number, "@" date, "&" blob, "=" integer, else text.
TDataPacket PacoteResultadoConsulta(const QStringList& campos) {
  // Builds the empty packet that the module fills with rows. The prefix selects the type and is
  // cut from the name: "#CUSTO" defines a float CUSTO, while "CHASSI" has no prefix and becomes a
  // text of up to 300 characters.
  TClientDataSet cds;
  for (const QString& c : campos) {
    if (c.startsWith(u'#'))
      cds.FieldDefs().Add(c.mid(1), ftFloat);
    else if (c.startsWith(u'@'))
      cds.FieldDefs().Add(c.mid(1), ftDateTime);
    else if (c.startsWith(u'&'))
      cds.FieldDefs().Add(c.mid(1), ftBlob);
    else if (c.startsWith(u'='))
      cds.FieldDefs().Add(c.mid(1), ftInteger);
    else
      cds.FieldDefs().Add(c, ftString, 300);
  }
  // The structure is created from the definitions, so this comes after the loop. The packet
  // returned has no rows but carries the fields and their types.
  cds.CreateDataSet();
  return cds.Data();
}

// Fields of the consultation's main result. Several, such as SUBTOTAL, VALOR_VENDA, VAL_BONUS and
// DIAS_EST, have no column in SelecaoConsulta, so their values come from the module and not from
// the selection. The prefix matters for nulls as well: the tests expect a null order column to
// arrive as an empty text or as a number according to its type here.
const QStringList kCamposCadastroConsulta = {
    "=SEQUENCIA", "CHASSI", "DES_MARCA", "=EMPRESA", "VEICULO", "MODELO", "DES_MODELO", "#PRECO_PUBLICO",
    "#PRECO_PUBLICO_ORI", "#PRECO_CONCESSIONARIA", "#PRECO_MINIMO_COMERCIALIZACAO", "#PRECO_REPOSICAO",
    "#PERCENTUAL_LUCRO", "#PER_PRECO_MINIMO", "#VALOR_REVISAO", "#CUSTO", "#FRETE_VENDA", "#VAL_SEGURO",
    "#VAL_OPCIONAIS", "#VAL_ACESSORIOS", "#VAL_DESCONTO", "#PER_DESCONTO", "#VAL_BONUS", "NRO_COMUNICADO_RESULTADO",
    "NRO_COMUNICADO", "#VALOR_SUBST_TRIBUT", "COR", "DES_COR", "LOCALIZACAO", "OPCIONAIS", "=ANO_FABRICACAO",
    "=ANO_MODELO", "PLACA", "CATEGORIA", "DES_CATEGORIA", "NOVO_USADO", "RENAVAM", "COMBUSTIVEL", "IDENTIFICACAO",
    "OBSERVACAO", "@DATA_FATURA", "@DATA_ENTRADA", "@DATA_INICIO", "@DATA_VENDA", "@DATA_FIM", "@DATA_RECOMPRA",
    "NOTA_ENTRADA", "EMPRESA_NFENTRADA", "REVENDA_NFENTRADA", "SERIE_NOTA_NFENTRADA", "TIPO_TRANSACAO_NFENTRADA",
    "CONTADOR_NFENTRADA", "SITUACAO", "DES_SITUACAO", "DES_VEICULO", "TEMPO_ESTOQUE_DIF", "QTD_DIAS_INI_PRETO",
    "QTD_DIAS_FIM_PRETO", "QTD_DIAS_INI_CINZA", "QTD_DIAS_FIM_CINZA", "QTD_DIAS_INI_VERDE", "QTD_DIAS_FIM_VERDE",
    "QTD_DIAS_INI_VERMELHO", "QTD_DIAS_FIM_VERMELHO", "QTD_DIAS_INI_AZUL", "QTD_DIAS_FIM_AZUL", "@DATA_FIM_RESERVA",
    "OBSERVACAO_RESERVA", "CLIENTE_RESERVA", "VENDEDOR_RESERVA", "RESERVADO", "TIPO_COMERCIALIZACAO",
    "DES_COMERCIALIZACAO", "EDICAO", "TIPO_VEICULO", "DEPARTAMENTO", "REVENDA_ORIGEM", "&FOTO_FRENTE",
    "&FOTO_TRASEIRA", "&FOTO_LATERAL", "&FOTO_INTERNA", "&FOTO_DOCUMENTO", "FORMULA", "#PLANO_CAPITALIZACAO",
    "#VAL_PRESENTE_VENDA", "#VAL_COMPRA", "#VAL_ICMS", "#FRETE_ENTRADA", "#VAL_ICMS_RETIDO", "PACOTE",
    "SIT_LOCALIZACAO", "VENDEDOR_VEICULO", "ITENS_SERIE", "PORTAS", "=DIAS_EST", "#SUBTOTAL", "#VALOR_VENDA",
    "#VAL_IPI", "NOME_CLIENTE_RESERVA", "NOME_VENDEDOR_RESERVA", "=USUARIO_RESERVA", "NOME_USUARIO_RESERVA", "COR_PED",
    "OPCIONAIS_PED", "CHASSI_PED", "@DTA_FATURA_PED", "@DTA_LIBERACAO_PED", "NUMERO_NOTA_FISCAL_PED",
    "REVENDA_NOTA_FISCAL_PED", "SERIE_NOTA_FISCAL_PED", "TIPO_TRANSACAO_PED", "CONTADOR_PED", "SITUACAO_PED",
    "ANO_FABRICACAO_PED", "ANO_MODELO_PED", "DES_SITUACAO_PED", "OBSERVACAO_RESERVA_PED", "CLIENTE_RESERVA_PED",
    "NOME_CLIENTE_RESERVA_PED", "NOME_VENDEDOR_RESERVA_PED", "#REVENDA_RESERVA_PED", "#VENDEDOR_RESERVA_PED",
    "REVENDA_ORIGEM_PED", "PEDIDO", "PEDIDO_FABRICA", "ACABAMENTO_PED", "@DTA_PROGRAMADA_PED", "@DTA_PROVAVEL_PED",
    "@DTA_FATURADA_PED", "@DTA_FIM_RESERVA_PED", "DES_TIPO_PEDIDO_PED", "DES_COMBUSTIVEL_PED"};

// Each option row points to its vehicle through SEQUENCIA, the number the vehicle has in the main
// result.
const QStringList kCamposOpcionaisConsulta = {"=SEQUENCIA", "=EMPRESA", "MODELO", "OPCIONAL", "OPCIONAL_PUB",
                                              "DES_OPCIONAL"};

// One structure takes the search rows of four sources, which ORIGEM tells apart. VEICULO is text
// because an exchange row puts its plate there, and PEDIDO and AVALIACAO identify the rows of the
// other two sources.
const QStringList kCamposBusca = {
    "=SEQUENCIA", "=EMPRESA", "=REVENDA_ORIGEM", "VEICULO", "CHASSI", "MODELO", "DES_MODELO", "COR", "DES_COR",
    "=ANO_FABRICACAO", "=ANO_MODELO", "COMBUSTIVEL", "PLACA", "#PRECO_PUBLICO", "#VALOR_VENDA", "NOVO_USADO",
    "@DATA_ENTRADA", "SITUACAO", "DES_SITUACAO", "CATEGORIA", "DES_CATEGORIA", "@DATA_FIM_RESERVA",
    "OBSERVACAO_RESERVA", "CLIENTE_RESERVA", "EMPRESA_VENDEDOR_RESERVA", "REVENDA_VENDEDOR_RESERVA",
    "VENDEDOR_RESERVA", "OPCIONAIS", "RESERVADO", "PEDIDO", "PEDIDO_FABRICA", "DES_VEICULO", "=AVALIACAO",
    "#FRETE_VENDA", "#VAL_SEGURO", "#VAL_WEB", "RENAVAM", "IDENTIFICACAO", "OBSERVACAO", "NOTA_ENTRADA",
    "TIPO_COMERCIALIZACAO", "TIPO_VEICULO", "DEPARTAMENTO", "PACOTE", "&FOTO_FRENTE", "&FOTO_TRASEIRA",
    "&FOTO_LATERAL", "&FOTO_INTERNA", "&FOTO_DOCUMENTO", "#PRECO_CONCESSIONARIA", "@DATA_FATURA", "@DATA_VENDA",
    "@DATA_INICIO", "@DATA_FIM", "REVISAO_ENTREGA", "=DIAS_EST", "#VAL_OPCIONAL", "#PRECO_MINIMO_COMERCIALIZACAO",
    "NOME_CLIENTE_RESERVA", "NOME_VENDEDOR_RESERVA", "=USUARIO_RESERVA", "NOME_USUARIO_RESERVA", "ORIGEM"};

// The selection a stock screen composes: the columns every consultation reads, from the vehicles
// of company 1 (overrides give a column its own expression).
QString SelecaoConsulta(const std::map<QString, QString>& proprias, const QString& onde = QString()) {
  // Every name here ends up in the select list, since the consultation throws when the selection
  // lacks the columns it reads. The list serves the search as well: VAL_WEB, REVISAO_ENTREGA and
  // the company and dealership of the reservation's salesperson have no field in the
  // consultation's main result.
  const QStringList colunas = {
      "EMPRESA", "REVENDA", "REVENDA_ORIGEM", "VEICULO", "CHASSI", "DES_MARCA", "MODELO", "DES_MODELO", "EDICAO",
      "PACOTE", "TIPO_PINTURA", "ANO_FABRICACAO", "ANO_MODELO", "PORTAS", "NOVO_USADO", "PRECO_PUBLICO",
      "PRECO_CONCESSIONARIA", "PRECO_MINIMO_COMERCIALIZACAO", "PRECO_REPOSICAO", "PERCENTUAL_LUCRO",
      "PER_PRECO_MINIMO", "VALOR_REVISAO", "CUSTO", "FRETE_VENDA", "VAL_SEGURO", "COR", "DES_COR", "LOCALIZACAO",
      "SIT_LOCALIZACAO", "OPCIONAIS", "PLACA", "CATEGORIA", "DES_CATEGORIA", "RENAVAM", "COMBUSTIVEL",
      "IDENTIFICACAO", "OBSERVACAO", "DATA_FATURA", "DATA_ENTRADA", "DATA_INICIO", "DATA_VENDA", "DATA_FIM",
      "DATA_RECOMPRA", "NOTA_ENTRADA", "EMPRESA_NFENTRADA", "REVENDA_NFENTRADA", "SERIE_NOTA_NFENTRADA",
      "TIPO_TRANSACAO_NFENTRADA", "CONTADOR_NFENTRADA", "SITUACAO", "DES_SITUACAO", "DES_VEICULO",
      "TEMPO_ESTOQUE_DIF", "QTD_DIAS_INI_PRETO", "QTD_DIAS_FIM_PRETO", "QTD_DIAS_INI_CINZA", "QTD_DIAS_FIM_CINZA",
      "QTD_DIAS_INI_VERDE", "QTD_DIAS_FIM_VERDE", "QTD_DIAS_INI_VERMELHO", "QTD_DIAS_FIM_VERMELHO",
      "QTD_DIAS_INI_AZUL", "QTD_DIAS_FIM_AZUL", "DATA_FIM_RESERVA", "OBSERVACAO_RESERVA", "CLIENTE_RESERVA",
      "EMPRESA_VENDEDOR_RESERVA", "REVENDA_VENDEDOR_RESERVA", "VENDEDOR_RESERVA", "RESERVADO",
      "TIPO_COMERCIALIZACAO", "DES_COMERCIALIZACAO", "TIPO_VEICULO", "DEPARTAMENTO", "FOTO_FRENTE", "FOTO_TRASEIRA",
      "FOTO_LATERAL", "FOTO_INTERNA", "FOTO_DOCUMENTO", "FORMULA", "PLANO_CAPITALIZACAO", "VAL_PRESENTE_VENDA",
      "VAL_COMPRA", "VENDEDOR_VEICULO", "ITENS_SERIE", "VAL_WEB", "REVISAO_ENTREGA", "COR_PED", "OPCIONAIS_PED",
      "CHASSI_PED", "DTA_FATURA_PED", "DTA_LIBERACAO_PED", "NUMERO_NOTA_FISCAL_PED", "REVENDA_NOTA_FISCAL_PED",
      "SERIE_NOTA_FISCAL_PED", "TIPO_TRANSACAO_PED", "CONTADOR_PED", "SITUACAO_PED", "ANO_FABRICACAO_PED",
      "ANO_MODELO_PED", "DES_SITUACAO_PED", "OBSERVACAO_RESERVA_PED", "CLIENTE_RESERVA_PED",
      "NOME_CLIENTE_RESERVA_PED", "NOME_VENDEDOR_RESERVA_PED", "REVENDA_RESERVA_PED", "VENDEDOR_RESERVA_PED",
      "REVENDA_ORIGEM_PED", "PEDIDO", "PEDIDO_FABRICA", "ACABAMENTO_PED", "DTA_PROGRAMADA_PED", "DTA_PROVAVEL_PED",
      "DTA_FATURADA_PED", "DTA_FIM_RESERVA_PED", "DES_TIPO_PEDIDO_PED", "DES_COMBUSTIVEL_PED"};
  // Prices grow with the vehicle number so that each vehicle has its own expected value. Vehicle 2
  // has a public price of 2,000 and a dealer price of 1,800; freight 10 and insurance 5 are the
  // same for all.
  std::map<QString, QString> padrao = {
      {"EMPRESA", "V.EMPRESA"},
      {"REVENDA", "2"},
      {"REVENDA_ORIGEM", "V.REVENDA_ORIGEM"},
      {"VEICULO", "V.VEICULO"},
      {"CHASSI", "V.CHASSI"},
      {"MODELO", "V.MODELO"},
      {"NOVO_USADO", "V.NOVO_USADO"},
      {"ANO_FABRICACAO", "F.ANO_FABRICACAO"},
      {"ANO_MODELO", "F.ANO_MODELO"},
      {"PRECO_PUBLICO", "1000.0 * V.VEICULO"},
      {"PRECO_CONCESSIONARIA", "900.0 * V.VEICULO"},
      {"FRETE_VENDA", "10.0"},
      {"VAL_SEGURO", "5.0"},
      {"DATA_ENTRADA", "V.DTA_ENTRADA"},
      {"PLACA", "'ABC' || V.VEICULO"},
  };
  // An override replaces the default or adds one. A name that is not in the column list has no
  // effect, because the select list is built from that list alone.
  for (const auto& [k, v] : proprias) padrao[k] = v;
  QStringList partes;
  for (const QString& c : colunas) {
    auto it = padrao.find(c);
    // A column without an expression becomes a null with a definite type chosen by its prefix:
    // FOTO_FRENTE a blob, DATA_FIM and DTA_FATURA_PED a timestamp, and the rest text, numeric
    // names such as CUSTO included. A test that needs a null of another type has to pass its own
    // cast.
    QString expr = it != padrao.end() ? it->second
                   : c.startsWith(QLatin1String("FOTO_")) ? QStringLiteral("cast(null as blob)")
                   : c.startsWith(QLatin1String("DATA_")) || c.startsWith(QLatin1String("DTA_"))
                       ? QStringLiteral("cast(null as timestamp)")
                       : QStringLiteral("cast(null as varchar(20))");
    // The column name follows its expression as the alias, as in "V.EMPRESA EMPRESA", so the
    // module can find it by name.
    partes << expr + u' ' + c;
  }
  // The extra condition is appended to an existing where clause, so it must start with " and".
  // Sorting by vehicle number makes the sequence numbers predictable, and the join needs both rows
  // that Veiculo inserts.
  return QStringLiteral("select ") + partes.join(QStringLiteral(", ")) +
         QStringLiteral(" from VEI_VEICULO V join OFI_FICHA_SEGUIMENTO F on F.EMPRESA = V.EMPRESA and F.CHASSI = "
                        "V.CHASSI where V.EMPRESA = 1") +
         onde + QStringLiteral(" order by V.VEICULO");
}

// The option, package and photo filters are lists of five lines. Five empty ones filter nothing,
// whereas a shorter list is rejected.
const QString kCincoVazias = QStringLiteral("\n\n\n\n\n");

// Adds the vehicle module to the shared fixture and wraps its consultation so that a test names
// only the filters it cares about.
class VeiculoConsulta : public VeiculoCompartilhadoTeste {
 protected:
  void SetUp() override {
    VeiculoCompartilhadoTeste::SetUp();
    // The base set-up may have stopped early, for instance at its check of the global pointer, and
    // then there is no veiculos to use below.
    if (IsSkipped() || HasFatalFailure()) return;
    // The session takes the company and dealership of the seeded vehicles. The search also relies
    // on it: an appraisal whose selection names no dealership is expected to come back with 2.
    apl->SetEmpresa(1);
    apl->SetRevenda(2);
    apl->SetDataProcessamento(Date());
    db->Exec("update or insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Demo') matching (EMPRESA)");
    // As the program's screens do before the vehicle library's first call.
    veiculos->AtribuiConexao(dmConexao->SQLConnection);
    // Created once the shared calculations have their connection, and released before them in
    // TearDown.
    modulo = std::make_unique<TdmVeiculo>();
    dialogos->Clear();
  }
  void TearDown() override {
    // The module goes first, while the shared calculations and the database below it still exist.
    modulo.reset();
    VeiculoCompartilhadoTeste::TearDown();
  }

  // Holding the datasets by pointer lets the result be moved out of Consulta and reassigned within
  // a test. References and fields taken from them end with the result that owns them.
  struct TResultadoConsulta {
    std::unique_ptr<TClientDataSet> Cadastro, Opcionais;
  };
  // Runs one consultation and opens both result packets. With the defaults no filter applies: five
  // empty lines per list, no value limits, no missing-photo filter and no order columns.
  // Exceptions from the module pass through, which the tests of invalid input depend on.
  TResultadoConsulta Consulta(const QString& sql, const QString& opcionais = kCincoVazias,
                              const QString& pacotes = kCincoVazias, const QString& fotos = kCincoVazias,
                              const QString& minimo = QString(), const QString& maximo = QString(),
                              bool semFoto = false, bool pedido = false, const QString& empresas = QString()) {
    // The module appends to the packets it is given, so each call starts from new, empty ones.
    TDataPacket cad = PacoteResultadoConsulta(kCamposCadastroConsulta);
    TDataPacket opc = PacoteResultadoConsulta(kCamposOpcionaisConsulta);
    modulo->ConsultaCustoVeiculo(empresas, sql, opcionais, pacotes, fotos, minimo, maximo, semFoto, pedido, 0, 0, cad,
                                 opc);
    TResultadoConsulta r{std::make_unique<TClientDataSet>(), std::make_unique<TClientDataSet>()};
    r.Cadastro->SetData(cad);
    r.Opcionais->SetData(opc);
    return r;
  }
  // Lists the sequence numbers in row order and leaves the dataset at its end; Campo is not
  // affected, as it locates its row itself.
  static QList<int> Sequencias(TClientDataSet& cds) {
    QList<int> s;
    for (cds.First(); !cds.Eof(); cds.Next()) s << cds.FieldByName("SEQUENCIA")->AsInteger();
    return s;
  }
  // Moves the dataset to the row with this number and returns the field. The field reads whatever
  // row is current, so its value must be taken before the next call on the same dataset.
  static TField* Campo(TClientDataSet& cds, int seq, const char* nome) {
    // This check is not fatal: when the row is missing the test is marked as failed, but the field
    // is still read from the row that is current.
    EXPECT_TRUE(cds.Locate("SEQUENCIA", seq)) << seq;
    return cds.FieldByName(QLatin1String(nome));
  }

  std::unique_ptr<TdmVeiculo> modulo;
};

}  // namespace

// One selection covers the three ways of pricing. Vehicles 1 and 4 are new, vehicle 2 is made used
// in its table, and vehicle 3 is made sold by a selected column alone.
TEST_F(VeiculoConsulta, EveryVehicleWithoutFiltersAndTheValuesOfEachKind) {
  db->Exec("insert into VEI_PARAMETRO (EMPRESA, REVENDA, VAL_VEICULO_C_R) values (1, 2, '1')");
  // 2 used, 3 sold; the others new.
  db->Exec("update VEI_VEICULO set NOVO_USADO = 'U' where VEICULO = 2");
  // SIT_LOCALIZACAO 'V' is what marks vehicle 3 as sold here; its row in the register is unchanged
  // and still says 'EST'.
  auto r = Consulta(SelecaoConsulta({{"SIT_LOCALIZACAO", "case when V.VEICULO = 3 then 'V' else 'E' end"}}));
  TClientDataSet& c = *r.Cadastro;
  EXPECT_EQ(Sequencias(c), (QList<int>{1, 2, 3, 4}));
  // New, not sold: public price + freight + insurance (the library's option sum is 0).
  EXPECT_DOUBLE_EQ(Campo(c, 1, "PRECO_PUBLICO")->AsFloat(), 1000);
  // 1,000 + 10 + 5 = 1,015, and nothing further is added between the subtotal and the sale value.
  EXPECT_DOUBLE_EQ(Campo(c, 1, "SUBTOTAL")->AsFloat(), 1015);
  EXPECT_DOUBLE_EQ(Campo(c, 1, "VALOR_VENDA")->AsFloat(), 1015);
  // A new vehicle has null here, where the used one below has a real 0. A screen can tell "not
  // determined" from "none", so the two must not be merged.
  EXPECT_TRUE(Campo(c, 1, "VALOR_SUBST_TRIBUT")->IsNull());
  EXPECT_TRUE(Campo(c, 1, "VAL_BONUS")->IsNull()) << "no bonus granted";
  EXPECT_TRUE(Campo(c, 1, "VAL_ICMS")->IsNull());
  EXPECT_TRUE(Campo(c, 1, "DATA_VENDA")->IsNull());
  EXPECT_DOUBLE_EQ(Campo(c, 1, "DATA_FATURA")->AsDateTime(), 0) << "a null date as the zero date-time";
  // The consultation passes the plate through, unlike the search, which blanks it for stock.
  EXPECT_EQ(Campo(c, 1, "PLACA")->AsString(), "ABC1");
  // Used: the dealer price, freight, insurance, options and tax substitution at 0.
  EXPECT_DOUBLE_EQ(Campo(c, 2, "PRECO_PUBLICO")->AsFloat(), 1800);
  // The public price field is overwritten with the dealer price, 900 x 2 = 1,800, and the original
  // 1,000 x 2 = 2,000 is kept beside it.
  EXPECT_DOUBLE_EQ(Campo(c, 2, "PRECO_PUBLICO_ORI")->AsFloat(), 2000);
  EXPECT_DOUBLE_EQ(Campo(c, 2, "FRETE_VENDA")->AsFloat(), 0);
  EXPECT_DOUBLE_EQ(Campo(c, 2, "VALOR_SUBST_TRIBUT")->AsFloat(), 0);
  // The selected freight of 10 and insurance of 5 are left out for a used vehicle; with them the
  // value would be 1,815.
  EXPECT_DOUBLE_EQ(Campo(c, 2, "VALOR_VENDA")->AsFloat(), 1800);
  // Sold: the exit invoice's value (0 from the library) and 0 in the other money fields.
  EXPECT_DOUBLE_EQ(Campo(c, 3, "PRECO_PUBLICO")->AsFloat(), 0);
  EXPECT_DOUBLE_EQ(Campo(c, 3, "VALOR_VENDA")->AsFloat(), 0);
  // Null and 0 differ again: a sold vehicle gets a bonus of 0, while the new one has none at all.
  EXPECT_FALSE(Campo(c, 3, "VAL_BONUS")->IsNull());
  EXPECT_DOUBLE_EQ(Campo(c, 3, "VAL_IPI")->AsFloat(), 0);
  // The order columns are null without the flag.
  EXPECT_TRUE(Campo(c, 4, "DTA_FATURA_PED")->IsNull());
  EXPECT_TRUE(Campo(c, 4, "COR_PED")->IsNull());
}

// Vehicle 1 keeps its selected price of 1,000 in the test above. The second parameter row is the
// difference here, and with it the price comes from the library, which answers 0.
TEST_F(VeiculoConsulta, TheNissanPricingReplacesThePublicPrice) {
  db->Exec("insert into VEI_PARAMETRO (EMPRESA, REVENDA, VAL_VEICULO_C_R) values (1, 2, '1')");
  db->Exec("insert into NIS_PARAMETRO (EMPRESA, REVENDA, UTILIZA_NISSAN_DI) values (1, 2, 1)");
  // With a single vehicle selected, the last library call recorded belongs to it.
  auto r = Consulta(SelecaoConsulta({}, QStringLiteral(" and V.VEICULO = 1")));
  EXPECT_DOUBLE_EQ(Campo(*r.Cadastro, 1, "PRECO_PUBLICO")->AsFloat(), 0) << "the library's sale value";
  // The days in stock are requested after the pricing, so that call is the one recorded. Only its
  // beginning is compared, which leaves the later arguments free.
  EXPECT_TRUE(UltimaChamada().startsWith("CalculoDiasEstoque;1;1;")) << UltimaChamada().toStdString();
}

// Each case runs the same selection with one filter set, so a difference in the rows comes from
// that filter.
TEST_F(VeiculoConsulta, FiltersOfOptionsPackagesAndPhotos) {
  db->Exec("insert into VEI_OPCIONAL (OPCIONAL, DES_OPCIONAL) values ('AR', 'Ar condicionado')");
  db->Exec("insert into VEI_OPCIONAL_MODELO (EMPRESA, MODELO, OPCIONAL, OPCIONAL_PUB) values (1, 'GOL', 'AR', 'P-AR')");
  // The vehicle stores the internal code 'AR', while the filter is given the public code 'P-AR'.
  // The row of VEI_OPCIONAL_MODELO for the model GOL connects the two.
  db->Exec("insert into OFI_FICHA_OPCIONAL (EMPRESA, CHASSI, OPCIONAL) values (1, 'CHASSI2', 'AR')");
  // Veiculo leaves the sheet's model empty. Options are defined per model, so the sheet has to
  // name GOL to be tied to the public code.
  db->Exec("update OFI_FICHA_SEGUIMENTO set MODELO = 'GOL' where CHASSI = 'CHASSI2'");
  // Vehicles 1 and 2 share a package, and vehicle 4 is the only one with a front photo. The other
  // photo columns stay null for all four.
  const QString sql = SelecaoConsulta({{"PACOTE", "case when V.VEICULO in (1, 2) then 'PK' end"},
                                       {"FOTO_FRENTE", "case when V.VEICULO = 4 then cast('x' as blob) end"}});
  struct Caso {
    const char* nome;
    QString opcionais, pacotes, fotos;
    bool semFoto;
    QList<int> esperadas;
  };
  // The option is on the third line and the package on the first, so a value need not be at the
  // start of its list. For photos, True on the second line marks the front one: vehicle 4 has it
  // and drops out, leaving 1, 2 and 3. Asking for missing photos without marking a kind returns no
  // vehicle.
  const Caso casos[] = {
      {"options", "\n\nP-AR\n\n\n", kCincoVazias, kCincoVazias, false, {1}},
      {"packages", kCincoVazias, "PK\n\n\n\n\n", kCincoVazias, false, {1, 2}},
      {"no photo kind marked", kCincoVazias, kCincoVazias, kCincoVazias, true, {}},
      {"front photo missing", kCincoVazias, kCincoVazias, "False\nTrue\n\n\n\n", true, {1, 2, 3}},
  };
  for (const Caso& caso : casos) {
    auto r = Consulta(sql, caso.opcionais, caso.pacotes, caso.fotos, QString(), QString(), caso.semFoto);
    // This local list hides the fixture's veiculos inside the loop; the shared module is not
    // reachable by that name here.
    QList<int> veiculos;
    for (r.Cadastro->First(); !r.Cadastro->Eof(); r.Cadastro->Next())
      veiculos << r.Cadastro->FieldByName("VEICULO")->AsInteger();
    // The option filter acts before the rows are numbered, so vehicle 2 becomes sequence 1.
    // Comparing sequences alone would not show which vehicle passed, hence the check by vehicle
    // number.
    if (QString::fromLatin1(caso.nome) == QLatin1String("options")) {
      EXPECT_EQ(veiculos, QList<int>{2}) << caso.nome;
      // The options result links to the vehicle's number.
      ASSERT_EQ(r.Opcionais->RecordCount(), 1);
      EXPECT_EQ(r.Opcionais->FieldByName("SEQUENCIA")->AsInteger(), 1);
      EXPECT_EQ(r.Opcionais->FieldByName("OPCIONAL_PUB")->AsString(), "P-AR");
      EXPECT_EQ(r.Opcionais->FieldByName("DES_OPCIONAL")->AsString(), "Ar condicionado");
    } else {
      EXPECT_EQ(Sequencias(*r.Cadastro), caso.esperadas) << caso.nome;
    }
  }
  // Two line breaks are not read as a list with blank entries left out; the consultation throws
  // instead.
  EXPECT_THROW(Consulta(sql, QStringLiteral("\n\n")), std::exception) << "a list of fewer than five lines";
}

// The value range acts after the numbering, unlike the option filter. Rows that fall outside take
// their numbers with them and the remaining ones are not renumbered.
TEST_F(VeiculoConsulta, TheValueRangeKeepsItsLimitsAndLeavesGaps) {
  // Sale values 1,015, 2,015, 3,015 and 4,015.
  auto r = Consulta(SelecaoConsulta({}), kCincoVazias, kCincoVazias, kCincoVazias, "2015", "3015");
  // Both limits are inclusive: 2,015 and 3,015 stay. Vehicle 1 had sequence 1 and is dropped, so
  // the result starts at 2.
  EXPECT_EQ(Sequencias(*r.Cadastro), (QList<int>{2, 3}));
  // The limit is read with a decimal comma. Vehicle 2 is 0.01 short of 2,015.01 and drops out, and
  // the empty maximum sets no upper limit.
  r = Consulta(SelecaoConsulta({}), kCincoVazias, kCincoVazias, kCincoVazias, "2015,01", QString());
  EXPECT_EQ(Sequencias(*r.Cadastro), (QList<int>{3, 4}));
  // A limit that is not a number raises an error and is not treated as "no limit".
  EXPECT_THROW(Consulta(SelecaoConsulta({}), kCincoVazias, kCincoVazias, kCincoVazias, "dois mil"), std::exception);
}

// The reservation and order data come from constants in the selection, so the vehicle's own row
// needs no reservation. The module has to look the names up from the codes.
TEST_F(VeiculoConsulta, ReservationNamesAndTheOrderColumns) {
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME) values (50, 'Carla')");
  // The salesperson is identified by company, dealership and number together. The row also gives
  // user 12, through which the login is found.
  db->Exec("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, NOME, USUARIO) values (1, 2, 3, 'Beto', 12)");
  db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, NOME) values (12, 'beto.s', 'Roberto Silva')");
  const QString sql = SelecaoConsulta({{"CLIENTE_RESERVA", "50"},
                                       {"EMPRESA_VENDEDOR_RESERVA", "1"},
                                       {"REVENDA_VENDEDOR_RESERVA", "2"},
                                       {"VENDEDOR_RESERVA", "3"},
                                       {"COR_PED", "'PRATA'"},
                                       {"REVENDA_RESERVA_PED", "cast(null as integer)"},
                                       {"DTA_FATURA_PED", "cast('2026-03-01' as timestamp)"}},
                                      QStringLiteral(" and V.VEICULO = 1"));
  // The last true asks for the order columns, which the first test expects to be null without it.
  auto r = Consulta(sql, kCincoVazias, kCincoVazias, kCincoVazias, QString(), QString(), false, true);
  TClientDataSet& c = *r.Cadastro;
  EXPECT_EQ(Campo(c, 1, "NOME_CLIENTE_RESERVA")->AsString(), "Carla");
  EXPECT_EQ(Campo(c, 1, "NOME_VENDEDOR_RESERVA")->AsString(), "Beto");
  EXPECT_EQ(Campo(c, 1, "USUARIO_RESERVA")->AsInteger(), 12);
  // The search fills the same field with the user's name, 'Roberto Silva', so the two results must
  // not share one lookup without that difference.
  EXPECT_EQ(Campo(c, 1, "NOME_USUARIO_RESERVA")->AsString(), "beto.s") << "the consultation shows the login";
  EXPECT_EQ(Campo(c, 1, "COR_PED")->AsString(), "PRATA");
  EXPECT_EQ(Campo(c, 1, "OPCIONAIS_PED")->AsString(), "") << "as text";
  // The selected value is a null integer, yet the field is not null: with the order flag set, a
  // null in a number field arrives as a number. The text field above arrives as an empty string in
  // the same way.
  EXPECT_FALSE(Campo(c, 1, "REVENDA_RESERVA_PED")->IsNull()) << "as number";
  EXPECT_EQ(QDateTime(DateTimeToQDateTime(Campo(c, 1, "DTA_FATURA_PED")->AsDateTime())).date(), QDate(2026, 3, 1));
  // No probable date was selected, and the null is read as the zero date-time.
  EXPECT_DOUBLE_EQ(Campo(c, 1, "DTA_PROVAVEL_PED")->AsDateTime(), 0);
}

// The consultation lifts reservations that have ended before it reads the selection. This test
// fixes that the lifting stands even if the reading then fails.
TEST_F(VeiculoConsulta, ExpiredReservationsStayLiftedWhenTheConsultationFails) {
  // The reservation ended in 2020, well before any current date, so it counts as expired whenever
  // the test runs.
  db->Exec("update VEI_VEICULO set RESERVADO = 'S', DTA_FIM_RESERVA = '2020-01-01 10:00', CLIENTE_RESERVA = 5 "
           "where VEICULO = 1");
  TDataPacket cad = PacoteResultadoConsulta(kCamposCadastroConsulta);
  TDataPacket opc = PacoteResultadoConsulta(kCamposOpcionaisConsulta);
  // The packets are passed by reference and could be changed before the failure, so a copy is
  // taken for comparison.
  const TDataPacket antes = cad;
  // The statement itself is valid and returns one row, so the failure comes from the missing
  // columns when the row is read, after the expired reservations have been handled.
  EXPECT_THROW(modulo->ConsultaCustoVeiculo("1", "select 1 EMPRESA from RDB$DATABASE", kCincoVazias, kCincoVazias,
                                            kCincoVazias, "", "", false, false, 0, 0, cad, opc),
               std::exception)
      << "a selection without the columns named";
  EXPECT_TRUE(cad == antes) << "nothing appended comes back";
  // 'N' shows that the exception did not undo the change to the reservation.
  EXPECT_EQ(db->Scalar("select RESERVADO from VEI_VEICULO where VEICULO = 1").toString(), "N");
  // The company list is checked as well: text that is not a number throws, although the selection
  // is complete this time.
  EXPECT_THROW(modulo->ConsultaCustoVeiculo("x", SelecaoConsulta({}), kCincoVazias, kCincoVazias, kCincoVazias, "", "",
                                            false, false, 0, 0, cad, opc),
               std::exception)
      << "a company that is no number";
}

// ---- Vehicle search ----

TEST_F(VeiculoConsulta, SearchListsEverySourceNumberedOn) {
  // Both stock vehicles are made used so that the search takes the dealer price, 900 for vehicle
  // 1.
  db->Exec("update VEI_VEICULO set NOVO_USADO = 'U' where VEICULO in (1, 2)");
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME) values (50, 'Carla')");
  db->Exec("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, NOME, USUARIO) values (1, 2, 3, 'Beto', 12)");
  db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, NOME) values (12, 'beto.s', 'Roberto Silva')");
  // Only vehicle 1 has a salesperson. The case has no else branch, so vehicle 2 gets null and its
  // name fields can be checked as empty.
  const QString stock = SelecaoConsulta({{"EMPRESA_VENDEDOR_RESERVA", "1"},
                                         {"REVENDA_VENDEDOR_RESERVA", "2"},
                                         {"VENDEDOR_RESERVA", "case when V.VEICULO = 1 then 3 end"}},
                                        QStringLiteral(" and V.VEICULO in (1, 2)"));
  // Each source has its own set of columns. The exchange names its price VAL_PRETENDIDO and has
  // neither a vehicle number nor a new-or-used mark; the module supplies these from the plate and
  // from the source.
  const QString bolsa = QStringLiteral(
      "select 1 EMPRESA, 2 REVENDA_ORIGEM, 'XYZ9A99' PLACA, 'UP' MODELO, 'Up' DES_MODELO, 25000.0 VAL_PRETENDIDO, "
      "'AZ' COR, 'Azul' DES_COR, 2019 ANO_FABRICACAO, 2020 ANO_MODELO, 'G' COMBUSTIVEL, cast(null as date) "
      "DATA_BOLSA, 'B' SITUACAO, 'Bolsa' DES_SITUACAO from RDB$DATABASE");
  // Customer and salesperson are read from the order table so that the two orders can differ.
  // Order 70 prints its programmed date as 01/04/2026, while the null probable date leaves its
  // label with nothing after it.
  const QString pedido = QStringLiteral(
      "select 1 EMPRESA, 2 REVENDA_ORIGEM, P.PEDIDO, 'F-' || P.PEDIDO PEDIDO_FABRICA, 'GOL' MODELO, 'Gol' DES_MODELO, "
      "'BR' COR, 'Branco' DES_COR, 1 CATEGORIA_VEICULO, 'Passeio' DES_CATEGORIA, 2026 ANO_FABRICACAO, 2026 "
      "ANO_MODELO, 'F' COMBUSTIVEL, cast(null as timestamp) DATA_FIM_RESERVA, cast(null as varchar(10)) "
      "OBSERVACAO_RESERVA, P.CLIENTE_RESERVA, cast(null as integer) EMPRESA_VENDEDOR_RESERVA, cast(null as integer) "
      "REVENDA_VENDEDOR_RESERVA, P.VENDEDOR_RESERVA, cast(null as varchar(10)) OPCIONAIS, cast('2026-04-01' as date) "
      "DTA_PROGRAMADA, cast(null as date) DTA_PROVAVEL from VEI_PEDIDO P order by P.PEDIDO");
  // Order 70 has a customer and no salesperson; order 71 has neither.
  db->Exec("insert into VEI_PEDIDO (EMPRESA, PEDIDO, CLIENTE_RESERVA) values (1, 70, 50)");
  db->Exec("insert into VEI_PEDIDO (EMPRESA, PEDIDO) values (1, 71)");
  // This selection has no model code and no dealership. The checks below expect the model to stay
  // null and the dealership to be the session's 2.
  const QString avaliacao = QStringLiteral(
      "select 1 EMPRESA, 9 AVALIACAO, 'AAA1B22' PLACA, 'CHX' CHASSI, 'Palio' DES_MODELO, 18000.0 VAL_AVALIACAO, "
      "'PR' COR, 'Preto' DES_COR, 2015 ANO_FABRICACAO, 2015 ANO_MODELO, 'F' COMBUSTIVEL, cast('2026-02-02' as "
      "timestamp) DATA_AVALIACAO from RDB$DATABASE");
  TDataPacket cad = PacoteResultadoConsulta(kCamposBusca);
  // The four selections are followed by the filters, all empty here. The three flags at the end
  // switch on the exchange, the orders and the appraisals, the last one being for the appraisals.
  modulo->BuscaVeiculos(cad, stock, bolsa, pedido, avaliacao, "", "", "", kCincoVazias, true, true, true);
  TClientDataSet c;
  c.SetData(cad);
  // The rows must not arrive as pending insertions, or a later update from this dataset would try
  // to send them.
  EXPECT_EQ(c.ChangeCount(), 0) << "plain data";
  QStringList origens;
  for (c.First(); !c.Eof(); c.Next())
    origens << c.FieldByName("SEQUENCIA")->AsString() + u':' + c.FieldByName("ORIGEM")->AsString();
  // The numbering runs on from one source to the next: two stock vehicles, one exchange vehicle,
  // two orders and one appraisal give 1 to 6.
  EXPECT_EQ(origens, (QStringList{"1:CADASTRO", "2:CADASTRO", "3:BOLSA", "4:PEDIDO", "5:PEDIDO", "6:AVALIACAO"}));
  // Stock: the dealer price of a used vehicle; never a plate; the user by name.
  EXPECT_DOUBLE_EQ(Campo(c, 1, "VALOR_VENDA")->AsFloat(), 900);
  // The selection supplies 'ABC1' for this vehicle, so the empty text is the search's doing and
  // not a lack of data.
  EXPECT_EQ(Campo(c, 1, "PLACA")->AsString(), "");
  EXPECT_EQ(Campo(c, 1, "NOME_VENDEDOR_RESERVA")->AsString(), "Beto");
  EXPECT_EQ(Campo(c, 1, "NOME_USUARIO_RESERVA")->AsString(), "Roberto Silva");
  EXPECT_TRUE(Campo(c, 2, "NOME_VENDEDOR_RESERVA")->IsNull());
  // Exchange.
  EXPECT_EQ(Campo(c, 3, "VEICULO")->AsString(), "XYZ9A99");
  // The mark is set by source: exchange vehicles count as used and orders as new, as checked
  // further down.
  EXPECT_EQ(Campo(c, 3, "NOVO_USADO")->AsString(), "U");
  EXPECT_DOUBLE_EQ(Campo(c, 3, "VALOR_VENDA")->AsFloat(), 25000);
  EXPECT_DOUBLE_EQ(Campo(c, 3, "DATA_ENTRADA")->AsDateTime(), 0);
  // Orders: the five-line description, the reservation mark only with a customer or salesperson.
  EXPECT_EQ(Campo(c, 4, "DES_VEICULO")->AsString(),
            QStringLiteral("Gol\r\n\r\nNúmero do Pedido: 70 / F-70\r\nData Programada: 01/04/2026\r\nData Provável: \r\n"));
  // The customer alone is enough for the mark, since order 70 has no salesperson.
  EXPECT_EQ(Campo(c, 4, "RESERVADO")->AsString(), "S");
  EXPECT_EQ(Campo(c, 4, "NOME_CLIENTE_RESERVA")->AsString(), "Carla");
  EXPECT_EQ(Campo(c, 4, "NOVO_USADO")->AsString(), "N");
  EXPECT_TRUE(Campo(c, 5, "RESERVADO")->IsNull());
  EXPECT_TRUE(Campo(c, 5, "NOME_CLIENTE_RESERVA")->IsNull());
  // Appraisal.
  EXPECT_EQ(Campo(c, 6, "DES_SITUACAO")->AsString(), "AVALIAÇÃO");
  EXPECT_EQ(Campo(c, 6, "REVENDA_ORIGEM")->AsInteger(), 2);
  EXPECT_EQ(Campo(c, 6, "AVALIACAO")->AsInteger(), 9);
  EXPECT_TRUE(Campo(c, 6, "MODELO")->IsNull());

  // Without the three flags, stock only.
  cad = PacoteResultadoConsulta(kCamposBusca);
  // The same selections are passed again, so the flags and not the presence of a text decide which
  // sources run. The new packet keeps the six earlier rows out of the count.
  modulo->BuscaVeiculos(cad, stock, bolsa, pedido, avaliacao, "", "", "", kCincoVazias, false, false, false);
  c.SetData(cad);
  EXPECT_EQ(c.RecordCount(), 2);
}

// The range limits are typed texts in Brazilian form, read the same way whatever separators the
// session uses. Comparison allows a difference below half a cent.
TEST_F(VeiculoConsulta, SearchRangeReadsThePtBrFormUnderAnySessionFormat) {
  db->Exec("update VEI_VEICULO set NOVO_USADO = 'U' where VEICULO in (1, 2)");
  // The two prices lie on either side of the tolerance around 1,000: 999.996 is 0.004 below and
  // 999.994 is 0.006 below.
  const QString stock = SelecaoConsulta(
      {{"PRECO_CONCESSIONARIA", "case when V.VEICULO = 1 then 999.996 else 999.994 end"}},
      QStringLiteral(" and V.VEICULO in (1, 2)"));
  // The format settings are global to the program. The loop changes them, so a copy is kept to
  // restore for the tests that follow.
  TFormatSettings antes = FormatSettings();
  struct Caso {
    QChar decimal, milhar;
  };
  // The second case swaps the separators. Read by the session's format, "1.000,00" would then no
  // longer mean one thousand, so it shows that the session's format is not used.
  for (const Caso caso : {Caso{',', '.'}, Caso{'.', ','}}) {
    FormatSettings().DecimalSeparator = caso.decimal;
    FormatSettings().ThousandSeparator = caso.milhar;
    TDataPacket cad = PacoteResultadoConsulta(kCamposBusca);
    modulo->BuscaVeiculos(cad, stock, "", "", "", "", "1.000,00", "", kCincoVazias, false, false, false);
    TClientDataSet c;
    c.SetData(cad);
    QStringList veiculos;
    for (c.First(); !c.Eof(); c.Next()) veiculos << c.FieldByName("VEICULO")->AsString();
    EXPECT_EQ(veiculos, QStringList{"1"}) << "0.004 below is kept, 0.006 below dropped; decimal " << caso.decimal.toLatin1();
    cad = PacoteResultadoConsulta(kCamposBusca);
    // The maximum has the same tolerance: 999.996 exceeds 999.992 by 0.004 and 999.994 by 0.002,
    // so both vehicles stay.
    modulo->BuscaVeiculos(cad, stock, "", "", "", "", "", "999,992", kCincoVazias, false, false, false);
    c.SetData(cad);
    EXPECT_EQ(c.RecordCount(), 2) << "both within 0.005 of the maximum";
  }
  // Assigning through the returned reference restores the global settings before the last check,
  // which therefore runs under the original format.
  FormatSettings() = antes;
  TDataPacket cad = PacoteResultadoConsulta(kCamposBusca);
  EXPECT_THROW(modulo->BuscaVeiculos(cad, stock, "", "", "", "", "mil", "", kCincoVazias, false, false, false),
               std::exception);
}

// Each source keeps its options in its own table, so the same public code has to be resolved
// separately for exchange vehicles and for orders.
TEST_F(VeiculoConsulta, SearchFiltersExchangeAndOrdersByTheirOptions) {
  // Option TS has the public code P-TS for both models, UP for the exchange vehicles and GOL for
  // the orders.
  db->Exec("insert into VEI_OPCIONAL_MODELO (EMPRESA, MODELO, OPCIONAL, OPCIONAL_PUB) values (1, 'UP', 'TS', 'P-TS')");
  db->Exec("insert into VEI_OPCIONAL_MODELO (EMPRESA, MODELO, OPCIONAL, OPCIONAL_PUB) values (1, 'GOL', 'TS', 'P-TS')");
  // One exchange vehicle and one order get the option. Their counterparts, AAA0002 and order 70,
  // do not, and show that the filter removes rows.
  db->Exec("insert into VEI_BOLSA_OPCIONAL (EMPRESA, PLACA, MODELO, OPCIONAL) values (1, 'AAA0001', 'UP', 'TS')");
  db->Exec("insert into VEI_PEDIDO_OPCIONAL (EMPRESA, PEDIDO, MODELO, OPCIONAL) values (1, 71, 'GOL', 'TS')");
  // The inner union supplies two plates without any table rows, and the sort puts the one with the
  // option first.
  const QString bolsa = QStringLiteral(
      "select 1 EMPRESA, 2 REVENDA_ORIGEM, PLACA, 'UP' MODELO, 'Up' DES_MODELO, 1.0 VAL_PRETENDIDO, 'AZ' COR, 'Azul' "
      "DES_COR, 2019 ANO_FABRICACAO, 2020 ANO_MODELO, 'G' COMBUSTIVEL, cast(null as date) DATA_BOLSA, 'B' SITUACAO, "
      "'Bolsa' DES_SITUACAO from (select 'AAA0001' PLACA from RDB$DATABASE union all select 'AAA0002' from "
      "RDB$DATABASE) order by PLACA");
  // The orders are constants too. The filter depends on the order number and model matching the
  // row in VEI_PEDIDO_OPCIONAL, not on a row in the order table.
  const QString pedido = QStringLiteral(
      "select 1 EMPRESA, 2 REVENDA_ORIGEM, PEDIDO, 'F' PEDIDO_FABRICA, 'GOL' MODELO, 'Gol' DES_MODELO, 'BR' COR, "
      "'Branco' DES_COR, 1 CATEGORIA_VEICULO, 'Passeio' DES_CATEGORIA, 2026 ANO_FABRICACAO, 2026 ANO_MODELO, 'F' "
      "COMBUSTIVEL, cast(null as timestamp) DATA_FIM_RESERVA, cast(null as varchar(10)) OBSERVACAO_RESERVA, cast(null "
      "as integer) CLIENTE_RESERVA, cast(null as integer) EMPRESA_VENDEDOR_RESERVA, cast(null as integer) "
      "REVENDA_VENDEDOR_RESERVA, cast(null as integer) VENDEDOR_RESERVA, cast(null as varchar(10)) OPCIONAIS, "
      "cast(null as date) DTA_PROGRAMADA, cast(null as date) DTA_PROVAVEL from (select 70 PEDIDO from RDB$DATABASE "
      "union all select 71 from RDB$DATABASE) order by PEDIDO");
  TDataPacket cad = PacoteResultadoConsulta(kCamposBusca);
  // The stock selection returns all four vehicles, so their absence from the result is due to the
  // option filter. Appraisals are switched off.
  modulo->BuscaVeiculos(cad, SelecaoConsulta({}), bolsa, pedido, "", "1.2", "", "", "P-TS\n\n\n\n\n", true, true,
                        false);
  TClientDataSet c;
  c.SetData(cad);
  QStringList linhas;
  // An exchange row has its plate in VEICULO and an order its number in PEDIDO. The other field is
  // empty in each, so joining the two yields a single identifier.
  for (c.First(); !c.Eof(); c.Next())
    linhas << c.FieldByName("SEQUENCIA")->AsString() + u':' + c.FieldByName("ORIGEM")->AsString() + u':' +
                  c.FieldByName("VEICULO")->AsString() + c.FieldByName("PEDIDO")->AsString();
  // Rows that fail the option filter use up no number: order 71 is the fourth exchange or order
  // row selected, yet it gets 2.
  EXPECT_EQ(linhas, (QStringList{"1:BOLSA:AAA0001", "2:PEDIDO:71"})) << "no stock vehicle has that option";
}
