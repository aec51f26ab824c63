// The NF-e module pair on embedded Firebird: creation and binding, the web-service register,
// the state properties, the form and series lookup, the history line, the NF-e service user,
// the customer's addresses and the access log.
#include <gtest/gtest.h>

#include "NfeModuloTeste.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "util/QelUtils.h"

namespace nfe_modulo_test {

// Exercises the client module and its server together, from dataset binding to the rows they
// write. Tests call the client module nfe, or its server through Srv(), and check the outcome in
// the database through db and the messages through the scripted dialogs. State such as the series
// and the form flag is held by the server and reached through the client's properties, so one call
// can leave values for the next. Several tests exploit this by putting a stale value in place or
// repeating a call with changed data. The tables start without the rows a test needs, so each test
// inserts its own.
class ModuloNfeTest : public NfeModuloTeste {};

TEST_F(ModuloNfeTest, CreationBindsTheRegistersAndLeavesTheNoteDatasetsUnbound) {
  EXPECT_EQ(dmNotaFiscalEletronicaServer, nfe->Servidor());
  // Checked first because two null providers would also compare equal on the next line.
  EXPECT_NE(nfe->cdsWebServices->Provider(), nullptr);
  EXPECT_EQ(nfe->cdsWebServices->Provider(), Srv().dspWebServices);
  EXPECT_EQ(nfe->cdsServidorNFe->Provider(), Srv().dspServidorNFe);
  EXPECT_EQ(nfe->cdsAux1NFE->Provider(), Srv().dspAux1NFE);
  EXPECT_EQ(nfe->cdsNFEletronicaCapa->Provider(), nullptr);
  EXPECT_EQ(nfe->cdsNFEletronicaItem->Provider(), nullptr);
  // The state starts cleared.
  EXPECT_FALSE(nfe->bPbFormularioEhNFe());
  EXPECT_FALSE(nfe->bPbTransmitidoSEFAZ());
  EXPECT_TRUE(nfe->sPbFormaEmissao().isEmpty());
  EXPECT_EQ(nfe->iPbNumeroNotaCupom(), 0);
  // Each property forwards to the server's pair.
  nfe->SetsPbSerieNotaCupom("7");
  nfe->SetiPbCodCFONFCupom(5102);
  nfe->SetbPbNotaCupom(true);
  EXPECT_EQ(Srv().getsPbSerieNotaCupom(), "7");
  EXPECT_EQ(Srv().getiPbCodCFONFCupom(), 5102);
  EXPECT_TRUE(Srv().getbPbNotaCupom());
  // Set on the server and read through the client, the opposite direction of the three properties
  // above, which shows that there is one copy of the state.
  Srv().setsPbOSSelecIVECO("OS-1");
  EXPECT_EQ(nfe->sPbOSSelecIVECO(), "OS-1");
}

TEST_F(ModuloNfeTest, NewWebServiceStartsInactiveAndIsAuditedOnPost) {
  nfe->cdsWebServices->Open();
  nfe->cdsWebServices->Append();
  // The value is there straight after Append, before any field is assigned, so a new service stays
  // out of use until someone activates it.
  EXPECT_EQ(nfe->cdsWebServices->FieldByName("ATIVO")->AsString(), "N");
  nfe->cdsWebServices->FieldByName("WS_UF")->SetAsString("SC");
  nfe->cdsWebServices->FieldByName("VERSAO")->SetAsString("4.00");
  // The test makes no separate call to apply the change: posting alone has to bring the row and
  // its audit line to the database.
  nfe->cdsWebServices->Post();
  EXPECT_EQ(db->Count("GER_NFE_WEBSERVICE", "WS_UF = 'SC' and ATIVO = 'N'"), 1);
  EXPECT_GE(db->Count("GER_LOG_CADASTROS", "TABELA = 'GER_NFE_WEBSERVICE'"), 1);
}

TEST_F(ModuloNfeTest, FormLookupFollowsTheOriginAndTheDirection) {
  // Each column holds a different number, so the form returned tells which column was read. The
  // entry form for vehicles is left null to force the fallback to the general entry form, 40.
  db->Exec(
      "INSERT INTO GER_REVENDA (EMPRESA, REVENDA, MODELO_NFVEICULOS, MODELO_NFPECAS, MODELO_NFOFICINA, "
      "MODELO_NFENTRADA, MODELO_NFENTRADA_VEICULO, MODELO_NFPRESTSERV) VALUES (1, 2, 10, 20, 30, 40, NULL, 60)");
  db->Exec(
      "INSERT INTO GER_FORMULARIO_CAPA (EMPRESA, FORMULARIO, NF_E, SERIE, SERIE_CONTINGENCIA) VALUES "
      "(1, 20, 'S', '1', '900')");
  // Form 40 is not an NF-e form but has a series, so the flag and the series can be checked
  // independently.
  db->Exec("INSERT INTO GER_FORMULARIO_CAPA (EMPRESA, FORMULARIO, NF_E, SERIE) VALUES (1, 40, 'N', '2')");
  db->Exec("INSERT INTO GER_FORMULARIO_CAPA (EMPRESA, FORMULARIO, NF_E, SERIE) VALUES (1, 60, 'S', '3')");
  // Origins P and A share form 20 on the way out, and T gives 60 in both directions. Form 30 and
  // form 10 have no row in GER_FORMULARIO_CAPA: the number is still returned, with the flag off
  // and both series empty. The unknown origin X gives -1.
  const struct {
    const char* SaidaEntrada;
    const char* Origem;
    int Formulario;
    bool EhNFe;
    const char* Serie;
    const char* SerieContingencia;
  } casos[] = {
      {"S", "P", 20, true, "1", "900"}, {"S", "A", 20, true, "1", "900"}, {"E", "T", 60, true, "3", ""},
      {"S", "T", 60, true, "3", ""},    {"E", "V", 40, false, "2", ""},   {"E", "P", 40, false, "2", ""},
      {"S", "O", 30, false, "", ""},    {"S", "X", -1, false, "", ""},    {"S", "V", 10, false, "", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.SaidaEntrada) + c.Origem);
    // Leaves a stale series behind, so a lookup that finds none has to clear it and not merely
    // skip the assignment.
    nfe->SetsPbSerieNFe("lixo");
    EXPECT_EQ(nfe->BuscaFormularioNotas(1, 2, c.SaidaEntrada, c.Origem), c.Formulario);
    EXPECT_EQ(nfe->bPbFormularioEhNFe(), c.EhNFe);
    EXPECT_EQ(nfe->sPbSerieNFe(), c.Serie);
    EXPECT_EQ(nfe->sPbSerieNFeContingencia(), c.SerieContingencia);
  }
  // The unknown origin X gave -1 without a message; the dialog is kept for a dealership with no
  // register, tested next.
  EXPECT_TRUE(dialogos->Texts().isEmpty());
  // A dealership without a register: the message, and no form.
  EXPECT_EQ(nfe->BuscaFormularioNotas(1, 9, "S", "P"), -1);
  ASSERT_EQ(dialogos->Texts().size(), 1);
  EXPECT_EQ(dialogos->Texts().value(0),
            QString::fromUtf8("[Erro 2050] A Revenda [9] não possui formulário de nota fiscal cadastrado."));
}

TEST_F(ModuloNfeTest, HistoryLinesAreNumberedFromOnePerNote) {
  // The first two lines belong to note 1234 and get 1 and 2; note 1235 starts again at 1.
  nfe->GravaLogNfe(1, 2, 1234, 0, 7, "AJE", "1", "4226...", QByteArray("NF-e consultando situação."));
  nfe->GravaLogNfe(1, 2, 1234, 0, 7, "AJE", "1", "4226...", QByteArray("Segunda linha"));
  nfe->GravaLogNfe(1, 2, 1235, 0, 7, "AJE", "1", "", QByteArray("Outra nota"));
  EXPECT_EQ(
      db->Scalar("select max(SEQUENCIA) from FAT_MOVIMENTO_NFE_HISTORICO where NUMERO_NOTA_FISCAL = 1234").toInt(), 2);
  EXPECT_EQ(db->Scalar("select SEQUENCIA from FAT_MOVIMENTO_NFE_HISTORICO where NUMERO_NOTA_FISCAL = 1235").toInt(), 1);
  const QString obs =
      db->Scalar("select OBSERVACAO from FAT_MOVIMENTO_NFE_HISTORICO where NUMERO_NOTA_FISCAL = 1234 and SEQUENCIA = 1")
          .toString();
  // The application's name between the brackets depends on the program that runs, so only the two
  // ends of the text are compared.
  EXPECT_TRUE(obs.startsWith("Aplicacao: [")) << obs.toStdString();
  EXPECT_TRUE(obs.endsWith(QString::fromUtf8("] - NF-e consultando situação."))) << obs.toStdString();
}

TEST_F(ModuloNfeTest, ServiceUserFallsBackToTheCnpjAndThePasswordIsDeciphered) {
  // The password is stored enciphered and has to come back as plain text. USUARIO_NFSE is left
  // out, and the user's CPF is cleared below, so the CNPJ is what remains for the user name.
  db->Exec("INSERT INTO GER_REVENDA (EMPRESA, REVENDA, CNPJ, SENHA_NFSE) VALUES (1, 2, '11222333000181', ?)",
           {Criptografa("segredo-nfse")});
  db->Exec("UPDATE GER_USUARIO SET CPF = NULL WHERE USUARIO = 7");
  QString usuario, senha;
  Srv().CarregaUsuarioSenha(1, 2, 7, usuario, senha);
  EXPECT_EQ(usuario, "11222333000181");
  EXPECT_EQ(senha, "segredo-nfse");
  // The dealership's own user name now wins over the CNPJ. With no password stored, NFS_AEDF is
  // returned exactly as written, without deciphering.
  db->Exec("UPDATE GER_REVENDA SET USUARIO_NFSE = 'prestador', SENHA_NFSE = NULL, NFS_AEDF = 'aedf-1'");
  Srv().CarregaUsuarioSenha(1, 2, 7, usuario, senha);
  EXPECT_EQ(usuario, "prestador");
  EXPECT_EQ(senha, "aedf-1");
}

TEST_F(ModuloNfeTest, CustomerAddressesForTheNfe) {
  // The spaces around the work address are deliberate: the last check of this test expects it
  // trimmed.
  db->Exec(
      "INSERT INTO FAT_CLIENTE (CLIENTE, NOME, E_MAIL_TRABALHO, E_MAIL_CASA) VALUES (1, 'Cliente Um', "
      "' trabalho@um.com.br ', 'casa@um.com.br')");
  db->Exec("INSERT INTO FAT_CLIENTE (CLIENTE, NOME, E_MAIL_CASA) VALUES (2, 'Cliente Dois', 'casa@dois.com.br')");
  db->Exec("INSERT INTO FAT_CLIENTE (CLIENTE, NOME) VALUES (3, 'Cliente Três')");
  // Of the four rows for customer 1, the second does not receive the XML and the third is blank.
  // The other two are joined by a semicolon in sequence order.
  db->Exec("INSERT INTO FAT_CLIENTE_EMAIL (CLIENTE, SEQUENCIA, E_MAIL, RECEBE_NFE_XML) VALUES (1, 1, 'xml1@um.com.br', 'S')");
  db->Exec("INSERT INTO FAT_CLIENTE_EMAIL (CLIENTE, SEQUENCIA, E_MAIL, RECEBE_NFE_XML) VALUES (1, 2, 'nao@um.com.br', 'N')");
  db->Exec("INSERT INTO FAT_CLIENTE_EMAIL (CLIENTE, SEQUENCIA, E_MAIL, RECEBE_NFE_XML) VALUES (1, 3, '  ', 'S')");
  db->Exec("INSERT INTO FAT_CLIENTE_EMAIL (CLIENTE, SEQUENCIA, E_MAIL, RECEBE_NFE_XML) VALUES (1, 4, 'xml2@um.com.br', 'S')");
  // Customer 2 has no rows in the address table and falls back to the home address. Customer 3 has
  // no address anywhere: the result is false, but the name is still filled in.
  const struct {
    int Cliente;
    bool Resultado;
    const char* Nome;
    const char* Emails;
    const char* Primeiro;
  } casos[] = {
      {1, true, "Cliente Um", "xml1@um.com.br;xml2@um.com.br", "xml1@um.com.br"},
      {2, true, "Cliente Dois", "casa@dois.com.br", "casa@dois.com.br"},
      {3, false, "Cliente Três", "", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Cliente);
    QString nome, emails, primeiro;
    EXPECT_EQ(nfe->RetornaNomeEmailCliente(c.Cliente, nome, emails, primeiro), c.Resultado);
    EXPECT_EQ(nome, QString::fromUtf8(c.Nome));
    EXPECT_EQ(emails, c.Emails);
    EXPECT_EQ(primeiro, c.Primeiro);
  }
  // With the address table empty, customer 1 has both a work and a home address, and the work one
  // is chosen.
  db->Exec("DELETE FROM FAT_CLIENTE_EMAIL");
  QString nome, emails, primeiro;
  EXPECT_TRUE(nfe->RetornaNomeEmailCliente(1, nome, emails, primeiro));
  EXPECT_EQ(emails, "trabalho@um.com.br");
}

TEST_F(ModuloNfeTest, AccessLogIsKeptWhenTheCallersTransactionRollsBack) {
  nfe->AtribuiConexao(con->SQLConnection);
  con->SQLConnection->StartTransaction();
  const TDateTime agora = EncodeDate(2026, 12, 17) + EncodeTime(10, 0, 0, 0);
  nfe->GravaLogAcesso(1, 2, 55, 0, "ENV", "4226", agora, 0, "");
  // One twenty-fourth of a day is an hour, so this call is stamped 11:00. Its key is empty, and
  // the row with key 4226 must keep that key.
  nfe->GravaLogAcesso(1, 2, 55, 3, "ENV", "", agora + 1.0 / 24, 0, "");
  // Everything done inside the caller's transaction is undone here, so a row that survives was
  // committed apart from it.
  con->SQLConnection->Rollback();
  EXPECT_EQ(db->Count("FAT_LOG_NFE", "REQUISICAO = 55 and CHAVE_ACESSO = '4226' and DTHR_LEITURA_SEFAZ is not null"),
            1);
}

TEST_F(ModuloNfeTest, RefusedDeleteIsCancelledWithoutAudit) {
  db->Exec("INSERT INTO GER_NFE_WEBSERVICE (WS_UF, ATIVO) VALUES ('SC', 'S')");
  db->Exec("INSERT INTO GER_NFE_WEBSERVICE (WS_UF, ATIVO) VALUES ('PR', 'S')");
  // A row elsewhere that holds on to "SC".
  db->Exec("CREATE TABLE TESTE_REF_WEBSERVICE (WS_UF VARCHAR(2) REFERENCES GER_NFE_WEBSERVICE (WS_UF))");
  db->Exec("INSERT INTO TESTE_REF_WEBSERVICE VALUES ('SC')");
  // Answers the refusal by skipping the row, so the error is settled without asking anyone.
  nfe->cdsWebServices->OnReconcileError = [](TClientDataSet&, EReconcileError&, TUpdateKind, TReconcileAction& a) {
    a = raSkip;
  };
  nfe->cdsWebServices->Open();
  // Delete acts on the current row, so a failed search has to stop the test before the wrong
  // service is removed.
  ASSERT_TRUE(nfe->cdsWebServices->Locate("WS_UF", QVariant("SC")));
  nfe->cdsWebServices->Delete();
  EXPECT_EQ(db->Count("GER_NFE_WEBSERVICE", "WS_UF = 'SC'"), 1);
  EXPECT_EQ(nfe->cdsWebServices->ChangeCount(), 0) << "the refused delete is cancelled";
  // Audit lines of type E record deletions, and one for a row that still exists would be false.
  EXPECT_EQ(db->Count("GER_LOG_CADASTROS", "TABELA = 'GER_NFE_WEBSERVICE' and TIPO_ALTERACAO = 'E'"), 0);
  // The same dataset goes on working after the refusal, and this time the delete reaches the table
  // and leaves exactly one audit line.
  ASSERT_TRUE(nfe->cdsWebServices->Locate("WS_UF", QVariant("PR")));
  nfe->cdsWebServices->Delete();
  EXPECT_EQ(db->Count("GER_NFE_WEBSERVICE", "WS_UF = 'PR'"), 0);
  EXPECT_EQ(db->Count("GER_LOG_CADASTROS", "TABELA = 'GER_NFE_WEBSERVICE' and TIPO_ALTERACAO = 'E'"), 1);
}

}  // namespace nfe_modulo_test
