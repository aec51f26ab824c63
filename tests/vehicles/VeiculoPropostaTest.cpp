// The vehicle module's sale proposals on embedded Firebird: the invoicing release over the final
// negotiation's payments and titles, and the list of approved proposals.
#include <gtest/gtest.h>

#include "core/Aplicacao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/FieldDef.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"
#include "vehicles/dmVeiculo.h"
#include "vehicles/dmVeiculoServer.h"

namespace {

// Checks the vehicle module's proposal methods against rows that each test writes itself, on top
// of the base fixture's database and application. Proposta, Pagamento and Titulo write keys that
// fit together: company 1, dealership 2, negotiation 1, customer 77 and DUPLICATA '1'. A payment
// meets its title through these shared values, so a constant changed in one helper must change in
// the others. One test rewrites the tables for each case and asks for the invoicing release; the
// other writes its proposals once and lists them under several filters.
class VeiculoProposta : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    // A skip or fatal failure in the base method only returns from that method, so it has to be
    // checked here before the database and the application are used.
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetEmpresa(1);
    apl->SetRevenda(2);
    // Matching on the key makes these two statements work whether or not the base already holds
    // the row.
    db->Exec("update or insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Demo') matching (EMPRESA)");
    db->Exec("update or insert into GER_REVENDA (EMPRESA, REVENDA, MARCA) values (1, 2, 'VW') matching (EMPRESA, "
             "REVENDA)");
    db->Exec("insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, DES_CONDICAO, TIPO_PAGTO) values (1, 1, 'À "
             "vista', 'AV')");
    // Created once the company and dealership are set, so that whatever it takes from the
    // application on construction is already 1 and 2.
    modulo = std::make_unique<TdmVeiculo>();
    dialogos->Clear();
  }
  void TearDown() override {
    // The module goes first, while the base's environment still stands. This also runs after a
    // skipped SetUp, where the pointer is null and reset does nothing.
    modulo.reset();
    FuncoesGeraisTeste::TearDown();
  }
  void Proposta(int proposta, const char* situacao, const QVariant& veiculo = 1, int contato = 500,
                const QVariant& negociacaoFinal = 1) {
    db->Exec("insert into VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, SITUACAO, VEICULO, CONTATO, VENDEDOR, "
             "DTA_EMISSAO, MODELO, COR, ANO_FABRICA, COMBUSTIVEL, NEGOCIACAO_FINAL) values (1, 2, ?, ?, ?, ?, 3, "
             "'2026-03-01', 'UP', 'AZ', 2020, 'G', ?)",
             {proposta, QString::fromLatin1(situacao), veiculo, contato, negociacaoFinal});
    // The negotiation is number 1 even when the proposal names no final one, so there is still a
    // first negotiation to fall back on. Its 24 instalments come back as PRAZO_CRM in the list.
    db->Exec("insert into VEI_NEGOCIACAO (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO, QTD_PARCELAS) values (1, 2, ?, 1, 24)",
             {proposta});
  }
  // A payment of the proposal's final negotiation (number n).
  void Pagamento(int proposta, int n, double valor, const char* tipo, const QVariant& titulo,
                 const QVariant& situacao = {}, const QString& identificacao = QString()) {
    // The title number may be null for payments that have none, such as trade-ins. An empty
    // identification is written as NULL, not as an empty text.
    db->Exec("insert into VEI_PAGAMENTO (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO, NUMERO_PAGAMENTO, CONDICAO, "
             "VAL_PAGAMENTO, TIPO, TITULO, DUPLICATA, CLIENTE, REVENDA_TITULO, SITUACAO, IDENTIFICACAO) values (1, 2, "
             "?, 1, ?, 1, ?, ?, ?, '1', 77, 2, ?, ?)",
             {proposta, n, valor, QString::fromLatin1(tipo), titulo, situacao,
              identificacao.isEmpty() ? QVariant() : QVariant(identificacao)});
  }
  // Writes the title a payment points to by number. The operation ties titles together: two titles
  // with the same OPERACAO are judged together when one of them is an advance.
  void Titulo(int titulo, const char* tipo, const char* status, const QVariant& operacao = {}) {
    db->Exec("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, STATUS, OPERACAO) values "
             "(1, 2, ?, '1', ?, 77, ?, ?)",
             {titulo, QString::fromLatin1(tipo), QString::fromLatin1(status), operacao});
  }
  std::unique_ptr<TdmVeiculo> modulo;
};

}  // namespace

TEST_F(VeiculoProposta, InvoicingReleaseOverThePaymentsOfTheFinalNegotiation) {
  struct Caso {
    const char* nome;
    // Runs inside the loop, after the tables are emptied and proposal 10 is written; building the
    // table of cases writes nothing to the database.
    std::function<void()> prepara;
    bool libera;
  };
  const Caso casos[] = {
      {"no payment", [] {}, false},
      {"plain payment with a settled title",
       [this] {
         Pagamento(10, 1, 500, "DP", 100);
         Titulo(100, "DP", "PT");
       },
       true},
      {"plain payment with an open title",
       [this] {
         Pagamento(10, 1, 500, "DP", 100);
         // Only the status differs from the case before: PT releases the invoice, EM holds it
         // back.
         Titulo(100, "DP", "EM");
       },
       false},
      {"plain payment without a title",
       [this] { Pagamento(10, 1, 500, "DP", 100); }, false},
      {"an open card title counts as settled",
       [this] {
         // The same EM status that blocks a DP title; type CT on payment and title is what turns
         // the answer.
         Pagamento(10, 1, 500, "CT", 100);
         Titulo(100, "CT", "EM");
       },
       true},
      {"payments of value 0 and in situation A are ignored",
       [this] {
         // Titles 100 and 101 are never written, so counting either payment would block the
         // release as in the case without a title. Payment 3 with its settled title 102 decides
         // alone.
         Pagamento(10, 1, 0, "DP", 100);
         Pagamento(10, 2, 300, "DP", 101, "A");
         Pagamento(10, 3, 300, "DP", 102);
         Titulo(102, "DP", "PT");
       },
       true},
      {"an advance whose title does not exist",
       [this] { Pagamento(10, 1, 500, "AD", 200); }, true},
      {"an advance whose operation's other title is open",
       [this] {
         Pagamento(10, 1, 500, "AD", 200);
         // The advance's own title is settled, yet title 201 of the same operation 44 is open, and
         // that is enough to refuse.
         Titulo(200, "AD", "PT", 44);
         Titulo(201, "DP", "EM", 44);
       },
       false},
      {"a trade-in without its appraisal",
       [this] { Pagamento(10, 1, 500, "US", {}, {}, "AV.00000009"); }, false},
      {"a trade-in whose used vehicle entered",
       [this] {
         // The chain to follow: identification AV.00000009 gives appraisal 9, its chassis USADO9
         // gives used vehicle 90, and that vehicle's entry invoice must be found.
         Pagamento(10, 1, 500, "US", {}, {}, "AV.00000009");
         db->Exec("insert into VEI_AVALIACAO (EMPRESA, AVALIACAO, CHASSI) values (1, 9, 'USADO9')");
         db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                    "TIPO_TRANSACAO, CONTADOR, STATUS) values (1, 2, 900, '1', 'E01', 0, 'F')");
         // The six entry invoice columns repeat the key of the invoice header above (1, 2, 900,
         // '1', 'E01', 0); a difference in one of them would break the link.
         db->Exec("insert into VEI_VEICULO (EMPRESA, VEICULO, CHASSI, NOVO_USADO, EMPRESA_NFENTRADA, "
                    "REVENDA_NFENTRADA, NUMERO_NOTA_NFENTRADA, SERIE_NOTA_NFENTRADA, TIPO_TRANSACAO_NFENTRADA, "
                    "CONTADOR_NFENTRADA) values (1, 90, 'USADO9', 'U', 1, 2, 900, '1', 'E01', 0)");
       },
       true},
  };
  for (const Caso& caso : casos) {
    // SetUp runs once for the whole test, not once per case, so leftovers of the previous case
    // have to be removed here.
    db->Exec("delete from VEI_PAGAMENTO");
    db->Exec("delete from FIN_TITULO");
    db->Exec("delete from VEI_VEICULO");
    db->Exec("delete from VEI_AVALIACAO");
    db->Exec("delete from FAT_MOVIMENTO_CAPA");
    db->Exec("delete from VEI_NEGOCIACAO");
    db->Exec("delete from VEI_PROPOSTA");
    Proposta(10, "2", 1, 500, QVariant());  // no final negotiation: the first
    caso.prepara();
    // A mismatch is reported with the case's name and the loop goes on, so one run shows all the
    // cases that fail.
    EXPECT_EQ(modulo->LiberaEmissaoNotaPub(1, 2, 10), caso.libera) << caso.nome;
  }
}

TEST_F(VeiculoProposta, ApprovedProposalsWithTheirVehicleCustomerAndFinancing) {
  db->Exec("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, NOME, USUARIO, ATIVO) values (1, 2, 3, 'Beto', 12, "
           "'S')");
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, LOGRADOURO_ENTREGA, COMPLEMENTO_ENTREGA, TELEFONE, UF_ENTREGA, "
           "CATEGORIA) values (77, 'Carla', 'Rua A', 'ap 2', '5550000', 'RS', 1)");
  db->Exec("insert into FAT_PESSOA_FISICA (CLIENTE, CPF, IDENTIDADE) values (77, '12345678909', '998877')");
  // The financing company of proposal 10 and also the customer behind contact 501, so its category
  // 7 and state SP are expected as the financier's data.
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, UF_ENTREGA, CATEGORIA) values (88, 'Banco Fin', 'SP', 7)");
  db->Exec("insert into FAT_PESSOA_JURIDICA (CLIENTE, CGC) values (88, '11222333000181')");
  db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE) values (1, 2, 500, 77)");
  db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE) values (1, 2, 501, 88)");
  db->Exec("insert into FAT_FRENTE_CAIXA (EMPRESA, REVENDA, CONTATO, ORIGEM) values (1, 2, 501, 'VEI')");
  db->Exec("insert into VEI_COMBUSTIVEL (COMBUSTIVEL, DES_COMBUSTIVEL) values ('G', 'Gasolina')");
  db->Exec("insert into VEI_COR (EMPRESA, COR, DES_COR) values (1, 'AZ', 'Azul')");
  db->Exec("insert into VEI_MODELO (EMPRESA, MODELO, DES_MODELO) values (1, 'UP', 'Up TSI')");
  Proposta(10, "2");  // settled below
  Proposta(11, "5", 1, 501);
  Proposta(12, "2");  // no payment: never released
  Proposta(13, "0");
  Proposta(14, "5", QVariant());  // without a vehicle
  // Proposal 10 alone gets a financier; proposal 11 shows the same columns without one.
  db->Exec("update VEI_NEGOCIACAO set FINANCEIRA = 88 where PROPOSTA = 10");
  Pagamento(10, 1, 500, "DP", 100);
  Titulo(100, "DP", "PT");

  // The first character gives the column type: = integer, # float, @ date and time, none a string
  // of 200. It is cut off before the name is used.
  const QStringList campos = {
      "=SEQUENCIA", "=EMPRESA", "=REVENDA", "=PROPOSTA", "=VENDEDOR", "=NEGOCIACAO_FINAL", "=EMPRESA_VEICULO",
      "VEICULO", "=CONTATO", "@DTA_EMISSAO", "SITUACAO", "@DTA_APROVACAO_GERENTE", "@DTA_APROVACAO_FINANCEIRO",
      "OBSERVACAO", "OBSERVACAO_INTERNA", "CODTRIBUTACAO_VEICULO", "ORDEM_COMPRA_CLIENTE", "COD_ITEM_PEDIDO_COMPRA",
      "NOME_VENDEDOR", "VENDEDOR_USUARIO", "VENDEDOR_ATIVO", "REFERE_OUTRA_NF", "CONTATO_CANCEL_INDEVIDA",
      "=CATEGORIA_FINANCEIRA", "UF_FINANCEIRA", "ALIENACAO", "#PRAZO_CRM", "MODELO", "COR", "CATEGORIA", "ANO_FABRICA",
      "ANO_MODELO", "COMBUSTIVEL", "CATALOGO", "NOVO_USADO", "CHASSI", "TRIBUTA_VEICULO", "DES_VEICULO",
      "SITUACAO_VEICULO", "LOCALIZACAO", "PLACA", "KM_MEDIA", "DES_MODELO", "DES_COR", "DES_CATEGORIA", "=CLIENTE",
      "=CLIENTE_EMISSAO_NF", "DEPARTAMENTO", "NOME_CLIENTE", "DDD_TELEFONE", "TELEFONE", "RAMAL", "#CELULAR",
      "CATEGORIA_CLIENTE", "LOGRADOURO_ENTREGA", "BAIRRO_ENTREGA", "CEP_ENTREGA", "MUNICIPIO_ENTREGA", "UF_ENTREGA",
      "DDD_COMERCIAL", "TELEFONE_COMERCIAL", "CLIENTE_ESTRANGEIRO", "CPF", "RG", "CGC", "INSCRICAO_ESTADUAL",
      "TIPOVIA_ENTREGA", "NOME_ARRENDATARIO_CRM", "DES_SITUACAO", "AG", "AF", "DES_COMBUSTIVEL", "MOLICAR_CRM",
      "#ANO_MOLICAR_CRM", "MODELO_CRM", "FRENTE_CAIXA"};
  // Hands the method an empty data set that has just the columns, takes the filled packet back
  // through the same variable and opens it in a new data set. Each call queries again, so later
  // changes to the tables show up only in a new list.
  auto lista = [&](const char* vinculaFin, const char* quitada) {
    TClientDataSet defs;
    for (const QString& c : campos) {
      if (c.startsWith(u'='))
        defs.FieldDefs().Add(c.mid(1), ftInteger);
      else if (c.startsWith(u'#'))
        defs.FieldDefs().Add(c.mid(1), ftFloat);
      else if (c.startsWith(u'@'))
        defs.FieldDefs().Add(c.mid(1), ftDateTime);
      else
        defs.FieldDefs().Add(c, ftString, 200);
    }
    defs.CreateDataSet();
    TDataPacket p = defs.Data();
    modulo->MontaPropostaVenda("ignorado", vinculaFin, quitada, p);
    auto cds = std::make_unique<TClientDataSet>();
    cds->SetData(p);
    return cds;
  };
  // Compares order as well as content. It leaves the cursor at the end, so a row has to be located
  // before its fields are read.
  auto propostas = [](TClientDataSet& c) {
    QList<int> l;
    for (c.First(); !c.Eof(); c.Next()) l << c.FieldByName("PROPOSTA")->AsInteger();
    return l;
  };
  // Situations 2 and 5 are listed; 13 has situation 0 and 14 has no vehicle.
  EXPECT_EQ(propostas(*lista("N", "N")), (QList<int>{10, 11, 12}));
  // With the first flag S, situation 2 no longer suffices and only proposal 11, in situation 5,
  // remains.
  EXPECT_EQ(propostas(*lista("S", "N")), (QList<int>{11}));
  // The second flag brings back situation 2 where the payments are settled: 10 has its title 100
  // in PT, 12 has no payment and stays out.
  auto c = lista("S", "S");
  EXPECT_EQ(propostas(*c), (QList<int>{10, 11}));

  ASSERT_TRUE(c->Locate("PROPOSTA", 10));
  EXPECT_EQ(c->FieldByName("SEQUENCIA")->AsInteger(), 1);
  EXPECT_EQ(c->FieldByName("NOME_VENDEDOR")->AsString(), "Beto");
  // Situation 2 fills AG and leaves AF null; proposal 11, in situation 5, is checked for AF below.
  EXPECT_EQ(c->FieldByName("DES_SITUACAO")->AsString(), "Gerente");
  EXPECT_EQ(c->FieldByName("AG")->AsString(), "A");
  EXPECT_TRUE(c->FieldByName("AF")->IsNull());
  EXPECT_EQ(c->FieldByName("ALIENACAO")->AsString(), "S");
  EXPECT_EQ(c->FieldByName("CATEGORIA_FINANCEIRA")->AsInteger(), 7);
  EXPECT_EQ(c->FieldByName("UF_FINANCEIRA")->AsString(), "SP");
  EXPECT_DOUBLE_EQ(c->FieldByName("PRAZO_CRM")->AsFloat(), 24);
  EXPECT_EQ(c->FieldByName("NOME_ARRENDATARIO_CRM")->AsString(), "Carla");
  // The vehicle is not registered: the proposal's own data, with descriptions and fuel.
  EXPECT_EQ(c->FieldByName("DES_MODELO")->AsString(), "Up TSI");
  EXPECT_EQ(c->FieldByName("DES_COR")->AsString(), "Azul");
  EXPECT_EQ(c->FieldByName("ANO_FABRICA")->AsString(), "2020");
  EXPECT_EQ(c->FieldByName("DES_COMBUSTIVEL")->AsString(), "Gasolina");
  // A person: CPF and RG, no CGC; the address with its complement.
  EXPECT_EQ(c->FieldByName("CLIENTE")->AsInteger(), 77);
  EXPECT_EQ(c->FieldByName("CPF")->AsString(), "12345678909");
  EXPECT_EQ(c->FieldByName("RG")->AsString(), "998877");
  EXPECT_EQ(c->FieldByName("CGC")->AsString(), "");
  EXPECT_EQ(c->FieldByName("LOGRADOURO_ENTREGA")->AsString(), "Rua A - ap 2");
  EXPECT_TRUE(c->FieldByName("FRENTE_CAIXA")->IsNull());
  EXPECT_TRUE(c->FieldByName("MOLICAR_CRM")->IsNull()) << "only for Renault and Nissan";

  ASSERT_TRUE(c->Locate("PROPOSTA", 11));
  EXPECT_EQ(c->FieldByName("AF")->AsString(), "A");
  EXPECT_EQ(c->FieldByName("DES_SITUACAO")->AsString(), "Financeiro");
  // A company: CGC, CPF empty and RG 0.
  EXPECT_EQ(c->FieldByName("CGC")->AsString(), "11222333000181");
  EXPECT_EQ(c->FieldByName("CPF")->AsString(), "");
  EXPECT_EQ(c->FieldByName("RG")->AsString(), "0");
  EXPECT_EQ(c->FieldByName("FRENTE_CAIXA")->AsString(), "S");
  // Without a financier the category reads as 0, while ALIENACAO stays null instead of becoming a
  // no.
  EXPECT_EQ(c->FieldByName("CATEGORIA_FINANCEIRA")->AsInteger(), 0);
  EXPECT_TRUE(c->FieldByName("ALIENACAO")->IsNull());

  // Toyota: the owner customer of the proposal.
  apl->SetMarca("TOYO");
  // Contact 500 still leads to customer 77, so 88 can only come from this column.
  db->Exec("update VEI_PROPOSTA set CLIENTE_PROPRIETARIO = 88 where PROPOSTA = 10");
  c = lista("N", "N");
  ASSERT_TRUE(c->Locate("PROPOSTA", 10));
  EXPECT_EQ(c->FieldByName("CLIENTE")->AsInteger(), 88);
  EXPECT_EQ(c->FieldByName("CLIENTE_EMISSAO_NF")->AsInteger(), 88);
  EXPECT_EQ(c->FieldByName("NOME_CLIENTE")->AsString(), "Banco Fin");
}
