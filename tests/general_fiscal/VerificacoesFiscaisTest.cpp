// Fiscal questions and dealership checks of the general-functions client: DIFAL fitness, the
// credit-basis nature, the note number text, the spreading of the additional amounts, the payment
// condition and advance checks with bound numbers, invoice images and document folders with
// names that could leave their folder, and the car maker's order status.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "general/functions/dmFuncoesGerais.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/ui/ProgramaExternoGravador.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace verificacoes_fiscais_test {

// Runs the fiscal rules and dealership checks against rows that each test inserts, then compares
// return values, changed rows, recorded program launches and folders on disk. The database, the
// functions object and the scripted dialogs come from the base fixture, and the rows belong to
// company 1 and dealership 2. The launch recorder is a member, so it is created anew with the
// fixture object of each test. An answer to a question box has to be queued before the call that
// asks, and launch counts add up until Clear.
class VerificacoesFiscaisTest : public FuncoesGeraisTeste {
 protected:
  TProgramaExternoGravadorScope programas;
  TProgramaExternoGravador& Gravador() { return programas.Gravador(); }
};

TEST_F(VerificacoesFiscaisTest, DifalFitnessOfACustomer) {
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, INDICADOR_IE) values (1, 'A', 'F', 2)");
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, INDICADOR_IE) values (2, 'B', 'F', null)");
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, INDICADOR_IE) values (3, 'C', 'F', 9)");
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, INDICADOR_IE) values (4, 'D', 'J', 2)");
  db->Exec("insert into FAT_PESSOA_JURIDICA (CLIENTE, INSCRICAO_ESTADUAL) values (4, '123')");
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, INDICADOR_IE) values (5, 'E', 'J', 9)");
  db->Exec("insert into FAT_PESSOA_JURIDICA (CLIENTE, INSCRICAO_ESTADUAL) values (5, '123')");
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, PRODUTOR_RURAL, INDICADOR_IE) values (6, 'F', 'F', 'S', null)");
  db->Exec("insert into FAT_PESSOA_FISICA (CLIENTE, INSCRICAO_ESTADUAL) values (6, '77')");
  // Customer 5 fails on indicator 9 despite its state registration. Customers 2 and 6 both have no
  // indicator, but 6 is a rural producer with a registration and passes. Code 99 has no row and
  // gives false. The first element spells out std::pair because bare braces give the list no type
  // to deduce.
  for (auto [cliente, apto] : {std::pair{1, true}, {2, false}, {3, false}, {4, true}, {5, false}, {6, true}, {99, false}}) {
    SCOPED_TRACE(cliente);
    EXPECT_EQ(funcoes->ClienteAptoParaDifal(cliente), apto);
  }
}

TEST_F(VerificacoesFiscaisTest, SmallRules) {
  EXPECT_EQ(TdmFuncoesGerais::RetornaNatBCCreditoPISCOFINSPorRegra("70"), "13");
  EXPECT_EQ(TdmFuncoesGerais::RetornaNatBCCreditoPISCOFINSPorRegra("50"), "03");
  EXPECT_EQ(TdmFuncoesGerais::RetornaNatBCCreditoPISCOFINSPorRegra("66"), "03");
  EXPECT_EQ(TdmFuncoesGerais::RetornaNatBCCreditoPISCOFINSPorRegra("01"), "");
  // The rule is read as a number: text that is none raises, while a valid number outside the
  // credit rules, such as 01, gives an empty text.
  EXPECT_THROW(TdmFuncoesGerais::RetornaNatBCCreditoPISCOFINSPorRegra("xx"), EConvertError);
  // The result has nine digits: the ten of the input lose one leading zero, and a text already
  // nine long stays as it is.
  EXPECT_EQ(TdmFuncoesGerais::DefineNumeroNota("0000123456"), "000123456");
  EXPECT_EQ(TdmFuncoesGerais::DefineNumeroNota("123456789"), "123456789");
  EXPECT_TRUE(TdmFuncoesGerais::EntraComValoresRTCNaRetaguarda("F", ""));
  // For E the second argument decides: 05 enters and 06 does not. F enters even with an empty one.
  EXPECT_TRUE(TdmFuncoesGerais::EntraComValoresRTCNaRetaguarda("E", "05"));
  EXPECT_FALSE(TdmFuncoesGerais::EntraComValoresRTCNaRetaguarda("E", "06"));
  EXPECT_TRUE(TdmFuncoesGerais::EntraComValoresRTCNaRetaguarda("B", "05"));
  EXPECT_FALSE(TdmFuncoesGerais::EntraComValoresRTCNaRetaguarda("B", "01"));
}

TEST_F(VerificacoesFiscaisTest, FreightSpreadOverThreeEqualItems) {
  db->Exec("insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM, VAL_FRETE, VAL_SEGURO) "
           "values (1, 2, 300, 'P', 10, 0)");
  TClientDataSet cds;
  for (const char* c : {"QUANTIDADE", "QTDE", "VAL_UNITARIO", "VAL_DESCONTO", "VAL_TOTAL_NOTA_ITEM", "VAL_FRETE",
                        "VAL_SEGURO", "VAL_EMBALAGEM", "VAL_ENCARGOS_FINANCEIROS"})
    cds.FieldDefs().Add(c, ftFloat);
  cds.CreateDataSet();
  // Three items of 1 x 100 without discount weigh the same, so any difference between the shares
  // comes from rounding alone.
  for (int i = 0; i < 3; ++i) {
    cds.Append();
    cds.FieldByName("QUANTIDADE")->SetAsFloat(1);
    cds.FieldByName("VAL_UNITARIO")->SetAsFloat(100);
    cds.FieldByName("VAL_DESCONTO")->SetAsFloat(0);
    cds.Post();
  }
  funcoes->RateioDadosAdicionais(cds, 300, "P", "1", "2", 300, "Q");
  std::vector<double> fretes;
  // The shares are collected in row order, which lets the comparison show which item takes the
  // leftover cent.
  for (cds.First(); !cds.Eof(); cds.Next()) fretes.push_back(cds.FieldByName("VAL_FRETE")->AsFloat());
  // 10 / 3 rounds to 3.33, and three of those make 9.99, so the missing 0.01 goes to the first
  // item and the sum is 10 again. The vectors compare doubles exactly, so unrounded shares would
  // fail.
  EXPECT_EQ(fretes, (std::vector<double>{3.34, 3.33, 3.33}));
  // Without a row of additional amounts every item gets 0.
  funcoes->RateioDadosAdicionais(cds, 301, "P", "1", "2", 300, "Q");
  cds.First();
  // This row held 3.34 from the first spreading, so 0 shows that the old share is overwritten and
  // not left standing.
  EXPECT_DOUBLE_EQ(cds.FieldByName("VAL_FRETE")->AsFloat(), 0.0);
}

TEST_F(VerificacoesFiscaisTest, PaymentConditionComparesTheProposalAsANumber) {
  db->Exec("insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, TIPO_PAGTO, BLOQUEIA_CREDITO) values (1, 1, 'A', 'S')");
  db->Exec("insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, TIPO_PAGTO, BLOQUEIA_CREDITO) values (1, 2, 'D', 'S')");
  db->Exec("insert into VEI_PAGAMENTO (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO, NUMERO_PAGAMENTO, CONDICAO) values (1, 2, 34, 1, 1, 1)");
  // The digits of 1234 contain both 12 and 34, and it has two payments, so a comparison by part of
  // the text would change the counts below.
  db->Exec("insert into VEI_PAGAMENTO (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO, NUMERO_PAGAMENTO, CONDICAO) values (1, 2, 1234, 1, 1, 1)");
  db->Exec("insert into VEI_PAGAMENTO (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO, NUMERO_PAGAMENTO, CONDICAO) values (1, 2, 1234, 1, 2, 1)");
  db->Exec("insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, SEQUENCIA, CONDICAO) "
           "values (1, 2, 12, 1, 1, 2)");
  // Contact 12 and proposal 34 give 1 each when asked alone, and together they still give 1: the
  // two counts are not added.
  EXPECT_EQ(funcoes->VerificaCondPagto("", "12", "34"), 1) << "the proposal 34, not 1234";
  EXPECT_EQ(funcoes->VerificaCondPagto("", "12", ""), 1);
  // The row of contact 12 uses condition 2, whose type is D, yet asking with D gives 0. The first
  // argument is therefore not a plain filter on TIPO_PAGTO.
  EXPECT_EQ(funcoes->VerificaCondPagto("D", "12", ""), 0);
  EXPECT_EQ(funcoes->VerificaCondPagto("A", "", "34"), 1);
  EXPECT_EQ(funcoes->VerificaCondPagto("", "", ""), 0);
  // A contact that is not a number gives -1, which callers can tell from the 0 of nothing found.
  EXPECT_EQ(funcoes->VerificaCondPagto("", "1 or 1=1", ""), -1);
  // An advance is referenced properly only by an advance debit note of the dealership.
  db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
           "CONTADOR, NFE_CHAVE_ACESSO, MODALIDADE, TIPO_NF_CREDDEB) values (1, 2, 9, '1', 'V21', 0, 'K9', 'E', '06')");
  EXPECT_TRUE(funcoes->AdiantamentoReferenciadoOK("K9", "", "34"));
  // Proposal 34 is paid under condition 1 of type A, so its key must lead to a matching note, and
  // K8 has none. Contact 12 uses type D, so the same key does no harm there.
  EXPECT_FALSE(funcoes->AdiantamentoReferenciadoOK("K8", "", "34"));
  EXPECT_TRUE(funcoes->AdiantamentoReferenciadoOK("K8", "12", "")) << "no advance condition";
}

TEST_F(VerificacoesFiscaisTest, InvoiceImageAndFolderNames) {
  QTemporaryDir pasta;
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, DIR_IMAGEM_CLIENTE, DIR_IMAGEM_NOTA_FISCAL, SEPARADOR_IMAGEM, "
           "TERMINACAO_IMAGEM) values (1, 2, ?, ?, '_', 'pdf, jpg')",
           {pasta.path() + "/", pasta.path() + "/"});
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME) values (50, 'C')");
  db->Exec("insert into FAT_PESSOA_FISICA (CLIENTE, CPF) values (50, 12345678901)");
  // The CPF is stored as a number with 11 digits and the file name pads it to 14 with zeros. Only
  // the jpg exists, so the search must go past pdf and cope with the blank after the comma in the
  // list of endings.
  const QString arquivo = pasta.path() + "/00012345678901_77_1.jpg";
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  EXPECT_TRUE(funcoes->VisualizaNota(50, "77", "1"));
  ASSERT_EQ(Gravador().CallCount(), 1);
  EXPECT_EQ(Gravador().UltimaChamada().Endereco, arquivo);
  // Cleared here so that the zero count further down covers every refused lookup that follows.
  Gravador().Clear();
  EXPECT_FALSE(funcoes->VisualizaNota(50, "77", "2"));
  // Each number holds a slash or backslash, or is the parent folder itself; none may lead to a
  // launch.
  for (const char* nota : {"../77", "7/7", "7\\7", ".."}) {
    SCOPED_TRACE(nota);
    EXPECT_FALSE(funcoes->VisualizaNota(50, nota, "1"));
  }
  EXPECT_EQ(Gravador().CallCount(), 0);

  // Attachment folders: created on yes, opened; a chassis that climbs out creates nothing.
  db->Exec("insert into VEI_PARAMETRO (EMPRESA, REVENDA, DIR_PASTA_ANEXOS, DIR_PASTA_DOC_VINCULADO) values (1, 2, ?, ?)",
           {pasta.path(), pasta.path()});
  dialogos->PushAnswer(mrYes);
  funcoes->AbrePastaAnexos(1, 2, "9BWZZZ377VT004251");
  EXPECT_TRUE(QDir(pasta.path() + "/9BWZZZ377VT004251").exists());
  ASSERT_EQ(Gravador().CallCount(), 1);
  EXPECT_EQ(Gravador().UltimaChamada().Endereco, pasta.path() + "/9BWZZZ377VT004251");
  funcoes->AbrePastaAnexos(1, 2, "../fora");
  EXPECT_FALSE(QDir(pasta.path() + "/../fora").exists());
  // Still the one launch of the folder opened before.
  EXPECT_EQ(Gravador().CallCount(), 1);
  dialogos->PushAnswer(mrNo);
  // The folder name joins company, dealership and proposal with hyphens: 1, 2 and 4711 give
  // 1-2-4711.
  funcoes->AbrePastaDocVinculados(1, 2, "4711");
  EXPECT_FALSE(QDir(pasta.path() + "/1-2-4711").exists()) << "answered no";
  dialogos->PushAnswer(mrYes);
  funcoes->AbrePastaDocVinculados(1, 2, "4711");
  EXPECT_TRUE(QDir(pasta.path() + "/1-2-4711").exists());
  funcoes->AbrePastaDocVinculados(1, 2, "..");
  // One launch for the attachments and one for the linked documents; the answer no and the parent
  // folder name add none.
  EXPECT_EQ(Gravador().CallCount(), 2);
  // No folder set.
  db->Exec("update VEI_PARAMETRO set DIR_PASTA_ANEXOS = null");
  // Drops the texts of the earlier questions, so the message can only come from the next call.
  dialogos->Clear();
  funcoes->AbrePastaAnexos(1, 2, "X");
  EXPECT_TRUE(dialogos->Texts().join(" ").contains("Diretório da pasta de anexos não informada"));
}

TEST_F(VerificacoesFiscaisTest, CarMakerOrderStatus) {
  // Changes the row if the base fixture already made one; the insert below serves an empty table.
  db->Exec("update FOR_PARAMETRO set NUMERO_DN = '123', UTILIZA_SALES_FORCE = 'S' where EMPRESA = 1 and REVENDA = 2");
  if (db->Scalar("select count(*) from FOR_PARAMETRO").toInt() == 0)
    db->Exec("insert into FOR_PARAMETRO (EMPRESA, REVENDA, NUMERO_DN, UTILIZA_SALES_FORCE) values (1, 2, '123', 'S')");
  db->Exec("insert into FOR_SALES_PEDIDO (NUMERO_PEDIDO_KOVO, NUMERO_DN) values (55, '123')");
  db->Exec("insert into VEI_AGENDA_ENTREGA (EMPRESA, REVENDA, PROPOSTA, DTA_ENTREGA_PREVISTA) values (1, 2, 55, '2026-03-10 00:00:00')");
  // "Entrega" is translated to the status Billed, while "Cancelled" further down is stored as
  // given. The selects name no order, so they rely on 55 being the only one in the table.
  funcoes->AtualizaPedidoSalesFord(1, 2, 55, "Entrega");
  EXPECT_EQ(db->Scalar("select STATUS from FOR_SALES_PEDIDO").toString(), "Billed");
  EXPECT_EQ(db->Scalar("select STATUS_ENVIO from FOR_SALES_PEDIDO").toString(), "A");
  EXPECT_FALSE(db->Scalar("select DATA_ENTREGA from FOR_SALES_PEDIDO").isNull());
  funcoes->AtualizaPedidoSalesFord(1, 2, 55, "Cancelled");
  EXPECT_EQ(db->Scalar("select STATUS from FOR_SALES_PEDIDO").toString(), "Cancelled");
}

}  // namespace verificacoes_fiscais_test
