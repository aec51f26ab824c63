// The billing lookups worked on a small dealership: a customer's row, the service fiscal code by
// state, city and services, the customer's agreements, the operation selection text run with the
// caller's bound condition, the service-request check of a sale, the fields of the NF-e download
// authorizations and the service kind of a work order's lines.
#include <gtest/gtest.h>

#include "general/dmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/billing/FaturamentoTeste.h"

namespace consultas_faturamento_test {

// Fills a small dealership, company 1 and dealership 2, and asks the client module fat for the
// data billing looks up. Each test inserts its own rows, adding near misses such as another
// dealership, an expired date or an inactive type, so that a condition dropped from a query
// changes the result. Some answers are returned as text, others are read from the module's
// datasets or from a query the test runs itself. The processing date and the dealership's city and
// state, set for every test, decide which agreements are valid and which fiscal code applies.
class ConsultasFaturamentoTest : public FaturamentoTeste {
 protected:
  // The date is the limit that the agreements are measured against, and FLORIANOPOLIS in SC is
  // what a customer's delivery address is compared with. Neither is set if the base fixture
  // skipped or failed.
  void SetUp() override {
    FaturamentoTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetDataProcessamento(DateTimeFromQDate(QDate(2027, 1, 15)));
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, CIDADE, UF) values (1, 2, 'FLORIANOPOLIS', 'SC')");
  }
  // Adds one fiscal code for a state, for inside (D) or outside (F) the city, and with (C) or
  // without (S) services. The transaction type is fixed at S01, which the lookups below must pass.
  void Cfps(const QString& uf, const QString& dentroFora, const QString& comSem, int cfps) {
    db->Exec("insert into FAT_REF_CFPS (EMPRESA, REVENDA, TIPO_TRANSACAO, UF, DENTRO_FORA_MUNICIPIO, COM_SEM_SERVICOS, "
             "SERVICO, CFPS) values (1, 2, 'S01', ?, ?, ?, 'S01', ?)",
             {uf, dentroFora, comSem, cfps});
  }
  // Lasts as long as the fixture, so messages raised during a test are collected and can be shown
  // when an assertion fails.
  TScriptedDialogsScope dialogos;
};

TEST_F(ConsultasFaturamentoTest, CustomerRow) {
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME) values (5, 'MARIA')");
  EXPECT_TRUE(fat->BuscaCliente(5));
  EXPECT_EQ(fat->Cds("cdsDadosCliente")->FieldByName("NOME")->AsString(), QStringLiteral("MARIA"));
  // A customer that does not exist gives false, and the call after it shows that the miss does not
  // spoil the next lookup.
  EXPECT_FALSE(fat->BuscaCliente(6));
  EXPECT_TRUE(fat->BuscaCliente(5));
}

TEST_F(ConsultasFaturamentoTest, ServiceFiscalCodeByStateCityAndServices) {
  Cfps("SC", "D", "C", 1401);
  Cfps("SC", "D", "S", 1402);
  Cfps("SC", "F", "C", 1403);
  // PR has a code only for outside the city with services, which is why customer 7 without
  // services gets an empty text below.
  Cfps("PR", "F", "C", 1404);
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME) values (5, 'SEM ENTREGA')");
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, UF_ENTREGA, MUNICIPIO_ENTREGA) values (6, 'JOINVILLE', 'SC', "
           "'JOINVILLE')");
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, UF_ENTREGA, MUNICIPIO_ENTREGA) values (7, 'CURITIBA', 'PR', "
           "'CURITIBA')");
  // Customer 6 traced: the delivery state is SC, JOINVILLE is not the dealership's city, so F, and
  // 50 is above the threshold, so C; the row SC, F, C holds 1403.
  const struct {
    int cliente;
    double servicos;
    const char* cfps;
  } casos[] = {
      {5, 100, "1401"},   // the dealership's state and city: inside, with services
      {5, 0.0005, "1402"},  // not above 0.001: without services
      {5, 0.0011, "1401"},
      {6, 50, "1403"},    // another city of the state
      {7, 50, "1404"},
      {7, 0, ""},          // no row
      {9, 10, "1401"},    // an unknown customer takes the dealership's
  };
  for (const auto& c : casos)
    EXPECT_EQ(fat->BuscaCFPS(c.cliente, c.servicos, 12345, "S01"), QString::fromLatin1(c.cfps)) << c.cliente << " "
                                                                                                << c.servicos;
  // Customer 5 with services would find a code under S01; a type containing a quote finds none and
  // does not break the query.
  EXPECT_TRUE(fat->BuscaCFPS(5, 100, 0, "X'1").isEmpty());
}

TEST_F(ConsultasFaturamentoTest, CustomerAgreementsValidOnTheProcessingDate) {
  // Each text is a row of values for the insert below: company, dealership, number, description,
  // whether it is open to all, and last valid day. They are out of numeric order on purpose of the
  // result, which must come sorted.
  const char* convenios[] = {
      "(1, 2, 3, 'SINDICATO', 'N', '2027-01-15')",  // the customer's, valid to the day
      "(1, 2, 1, 'FROTA', 'S', '2027-06-30')",      // every customer's
      "(1, 2, 2, 'VENCIDO', 'N', '2027-01-14')",    // expired
      "(1, 2, 4, 'OUTRO', 'N', '2027-12-31')",      // another customer's
      "(1, 3, 5, 'OUTRA REVENDA', 'S', '2027-12-31')",
  };
  for (const char* c : convenios)
    db->Exec(QStringLiteral("insert into FAT_CONVENIO (EMPRESA, REVENDA, CONVENIO, DESCRICAO, TODOS_FORNECEDORES, "
                            "DTA_VALIDADE) values ") +
             c);
  db->Exec("insert into FAT_CONVENIO_CONVENIADOS (EMPRESA, REVENDA, CONVENIO, CLIENTE) values (1, 2, 3, 5)");
  // Customer 5 is a member of agreement 2 as well, so only its date, one day before the processing
  // date, keeps it out.
  db->Exec("insert into FAT_CONVENIO_CONVENIADOS (EMPRESA, REVENDA, CONVENIO, CLIENTE) values (1, 2, 2, 5)");
  db->Exec("insert into FAT_CONVENIO_CONVENIADOS (EMPRESA, REVENDA, CONVENIO, CLIENTE) values (1, 2, 4, 6)");
  // Entries come by number, 1 before 3, each closed by a semicolon, and those open to all carry a
  // note. Agreement 3 ends on the processing date itself and still counts.
  EXPECT_EQ(fat->BuscaConvenio(1, 2, 5, "C"), QStringLiteral("1 - FROTA (Todos Fornecedores) ;3 - SINDICATO;"));
  // Customer 7 belongs to no agreement and so gets only the one open to all.
  EXPECT_EQ(fat->BuscaConvenio(1, 2, 7, "C"), QStringLiteral("1 - FROTA (Todos Fornecedores) ;"));
  // The same customer with "F" in place of "C" gets nothing, not even the agreement open to all.
  EXPECT_TRUE(fat->BuscaConvenio(1, 2, 5, "F").isEmpty());
}

TEST_F(ConsultasFaturamentoTest, OperationSelectionTextRunsWithTheCallersBoundCondition) {
  db->Exec("insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL) values (1, 10, '1')");
  db->Exec("insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, DES_CODFISCAL_OPERACAO) values "
           "(1, 2, 5102, 'VENDA')");
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO) values ('V21', 'VENDA VEICULO')");
  // V22 gets the same fiscal reference as V21 further down, so the inactive mark is the only thing
  // that can exclude it.
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO, INATIVO_CONSULTAS) values ('V22', "
           "'INATIVA', 'S')");
  db->Exec("insert into FAT_CATEGORIA_CLIENTE (CATEGORIA) values (1)");
  db->Exec("insert into VEI_SITUACAO (EMPRESA, SITUACAO, DES_SITUACAO) values (1, 'N', 'NOVO')");
  db->Exec("insert into GER_ESTADO (UF, NOME) values ('SC', 'SANTA CATARINA')");
  for (const char* tipo : {"V21", "V22"})
    db->Exec("insert into FAT_REF_CODIGO_FISCAL (EMPRESA, REVENDA, CATEGORIA, CODIGO_TRIBUTACAO, TIPO_TRANSACAO, UF, "
             "CODFISCAL_OPERACAO, CODIGO_TRIBUTACAO_ORI, SITUACAO) values (1, 2, 1, 10, ?, 'SC', 5102, 10, 'N')",
             {QString::fromLatin1(tipo)});
  // Company and dealership are written into the text as numbers, while the caller's condition is
  // placed before the order by with its :TIPO still to be bound.
  const QString texto = TdmFaturamento::GetSelectTransacao(1, 2, "and CF.TIPO_TRANSACAO = :TIPO");
  EXPECT_TRUE(texto.contains("CF.EMPRESA = 1 and CF.REVENDA = 2"));
  EXPECT_TRUE(texto.endsWith("and CF.TIPO_TRANSACAO = :TIPO order by CO.DES_CODFISCAL_OPERACAO, CF.CODFISCAL_OPERACAO"));
  // Runs the text in a new dataset for each type, binding TIPO before Open, and joins four columns
  // with bars. The state name, situation and fiscal operation come from other tables, so their
  // values also prove the joins.
  const auto linhas = [&](const QString& tipo) {
    TSQLDataSet ds;
    ds.SetSQLConnection(dmConexao->SQLConnection);
    ds.SetCommandText(texto);
    ds.ParamByName("TIPO").SetAsString(tipo);
    ds.Open();
    QStringList r;
    for (ds.First(); !ds.Eof(); ds.Next())
      r << ds.FieldByName("TIPO_TRANSACAO")->AsString() + "|" + ds.FieldByName("NOME")->AsString() + "|" +
               ds.FieldByName("DES_SITUACAO")->AsString() + "|" + ds.FieldByName("OPERACAO_FISCAL")->AsString();
    return r;
  };
  EXPECT_EQ(linhas("V21"), (QStringList{"V21|SANTA CATARINA|NOVO|1"}));
  EXPECT_TRUE(linhas("V22").isEmpty());  // inactive for queries
  // The quote is part of a bound value, so it is merely a type that matches no row.
  EXPECT_TRUE(linhas("V2'").isEmpty());
}

TEST_F(ConsultasFaturamentoTest, ServiceRequestOfASale) {
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME) values (5, 'LIVRE')");
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, INF_SOLICITACAO_SERVICO) values (6, 'EXIGE', 'S')");
  const QString aviso = QStringLiteral(
      "Informe a Solicitação de Serviço pelo botão < Inf. Adicionais>, para enviar ao frente de caixa.");
  // Starts with a text so that the accepted call is seen to empty it.
  QString erro = "antes";
  EXPECT_TRUE(fat->ValidaSolicitacaoServico(1, 2, 100, 5, erro));
  EXPECT_TRUE(erro.isEmpty());
  EXPECT_FALSE(fat->ValidaSolicitacaoServico(1, 2, 100, 6, erro));
  EXPECT_EQ(erro, aviso);
  // A row for the sale is not enough: while the request number is null the answer stays the same.
  db->Exec("insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, SOLICITACAO_SERVICO) values (1, 2, 100, null)");
  EXPECT_FALSE(fat->ValidaSolicitacaoServico(1, 2, 100, 6, erro));
  EXPECT_EQ(erro, aviso);
  db->Exec("update FAT_DADO_ADICIONAL set SOLICITACAO_SERVICO = 77 where CONTATO = 100");
  // With the number filled in the sale passes, and the warning left by the previous call is
  // cleared.
  EXPECT_TRUE(fat->ValidaSolicitacaoServico(1, 2, 100, 6, erro));
  EXPECT_TRUE(erro.isEmpty());
  EXPECT_FALSE(fat->ValidaSolicitacaoServico(1, 2, 101, 6, erro));  // another sale
}

TEST_F(ConsultasFaturamentoTest, DownloadAuthorizationFields) {
  apl->SetVersaoBD(QStringLiteral("1"));
  auto geral = std::make_unique<TdmGeral>();
  // If the general module could not connect, the collected messages are printed as the reason.
  ASSERT_TRUE(geral->ConexaoOK()) << dialogos->Texts().join(" | ").toStdString();
  // Prepares the fields without the dataset being opened here, so they can be examined without any
  // rows.
  fat->PreparaCampos();
  TClientDataSet* cds = fat->Cds("cdsAutorizaDownloadNfe");
  for (const char* campo : {"EMPRESA", "REVENDA", "CLIENTE", "CPF_CNPJ"}) {
    TField* f = cds->FindField(campo);
    ASSERT_NE(f, nullptr) << campo;
    // These four must be real columns of the query; only the customer's name is calculated.
    EXPECT_FALSE(f->Calculated()) << campo;
  }
  TField* nome = cds->FindField("NOME");
  ASSERT_NE(nome, nullptr);
  EXPECT_TRUE(nome->Calculated());
  EXPECT_EQ(nome->Size(), 40);
}

// The parts and services of a work order show the kind of their service type at the order's
// dealership; the same type of another dealership of the company, of another kind, is not joined.
TEST_F(ConsultasFaturamentoTest, WorkOrderLinesTakeTheServiceKindOfTheirDealership) {
  db->Exec("insert into OFI_TIPO_SERVICO (EMPRESA, REVENDA, TIPO_SERVICO, TIPO_SERVICO_OS) values (1, 2, 1, 'E')");
  // Same company and type number, other dealership and kind: a join that left out the dealership
  // would bring in this row too.
  db->Exec("insert into OFI_TIPO_SERVICO (EMPRESA, REVENDA, TIPO_SERVICO, TIPO_SERVICO_OS) values (1, 3, 1, 'G')");
  db->Exec(
      "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, TIPO_SERVICO, QUANTIDADE, VAL_UNITARIO) "
      "values (1, 2, 500, 1, '1', 2, 10)");
  db->Exec(
      "insert into OFI_SERVICO_OS (EMPRESA, REVENDA, NRO_OS, ORDEM, TIPO_SERVICO, VAL_SERVICO, QUANTIDADE) values "
      "(1, 2, 500, 1, 1, 30, 1)");
  // Parts and services come from separate datasets but must give the same answer for order 500.
  for (const char* nome : {"cdsConPecaOS", "cdsConServicoOS"}) {
    SCOPED_TRACE(nome);
    TClientDataSet& c = *fat->Cds(QLatin1String(nome));
    c.Close();
    for (const auto& [n, v] : {std::pair{"Empresa", 1}, std::pair{"Revenda", 2}, std::pair{"Nro_OS", 500}}) {
      TParam* p = c.Params().FindParam(QLatin1String(n));
      if (!p) p = &c.Params().CreateParam(ftInteger, QLatin1String(n));
      p->SetAsInteger(v);
    }
    c.Open();
    // Checked before the kind, because a join over both dealerships would return the line twice,
    // once with E and once with G.
    ASSERT_EQ(c.RecordCount(), 1);
    EXPECT_EQ(c.FieldByName("TIPO_SERVICO_OS")->AsString(), "E");
  }
}

}  // namespace consultas_faturamento_test
