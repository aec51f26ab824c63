// The partner pages of the general client module (F&I, the bank's panel and lead referral), the
// CRM state it keeps or forwards, and the call screens' datasets.
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/ui/ProgramaExternoGravador.h"
#include "tests/general/GeralClienteTeste.h"

class ParceirosClienteTest : public GeralClienteTeste {
 protected:
  void SetUp() override {
    GeralClienteTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("insert into VEI_PARAMETRO (EMPRESA, REVENDA, USA_INTEGRACAO_AVONALE, URL_AVONALE) values "
             "(1, 2, 'S', 'https://fi.example')");
    db->Exec("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, CPF) values (1, 2, 5, 123)");
    // Seller 6 has CPF 0, which the module treats as not informed.
    db->Exec("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, CPF) values (1, 2, 6, 0)");
  }
  // A member rather than a local, so that openings are recorded from before SetUp until the test
  // ends.
  TProgramaExternoGravadorScope programas;
};

TEST_F(ParceirosClienteTest, AvonaleMontaEnderecoPorTipo) {
  const QString base = "https://fi.example/IntegracaoDMS.aspx?ReturnUrl=IntegracaoDMSInciarIntegracaoForm.aspx?";
  // Each kind has its own first parameter. The CPF 123 is padded to eleven digits, 00000000123.
  // Kind "I" carries its proposal number, while "S" sends Proposta=0.
  const struct {
    const char* Tipo;
    int Proposta;
    const char* Continuacao;
  } casos[] = {{"I", 77, "Proposta=77,cpf=00000000123,CnpjLoja=11222333000181"},
               {"S", 0, "Proposta=0,cpf=00000000123,CnpjLoja=11222333000181"},
               {"M", 0, "monitoracao=true,cpf=00000000123,CnpjLoja=11222333000181"},
               {"OD", 0, "novodespachante=true,cpf=00000000123,CnpjLoja=11222333000181"},
               {"MD", 0, "despachantemonitoracao=true,cpf=00000000123,CnpjLoja=11222333000181"}};
  for (const auto& c : casos) {
    // Clears the previous case's call, so that the count of 1 and the last call belong to this
    // kind.
    programas->Clear();
    // Starts with text in it to show that a successful call empties the message.
    QString msg = "x";
    EXPECT_TRUE(geral->IntegracaoFIAvonale(c.Tipo, "11222333000181", 5, 1, 2, c.Proposta, false, msg)) << c.Tipo;
    EXPECT_EQ(msg, QString());
    ASSERT_EQ(programas->CallCount(), 1) << c.Tipo;
    EXPECT_EQ(programas->UltimaChamada().Tipo, TChamadaProgramaExterno::tpPrograma);
    EXPECT_EQ(programas->UltimaChamada().Argumentos, QStringList{base + c.Continuacao}) << c.Tipo;
  }
  // A kind outside the table opens nothing and answers true.
  programas->Clear();
  QString msg;
  EXPECT_TRUE(geral->IntegracaoFIAvonale("Z", "11222333000181", 5, 1, 2, 0, false, msg));
  EXPECT_EQ(programas->CallCount(), 0);
}

TEST_F(ParceirosClienteTest, AvonaleFaltandoDadosNaoAbre) {
  QString msg;
  // CPF 0 stops the call just as an empty CNPJ does further down.
  EXPECT_FALSE(geral->IntegracaoFIAvonale("S", "11222333000181", 6, 1, 2, 0, false, msg));
  EXPECT_EQ(msg, QString("Cnpj da loja ou Cpf do vendedor não informado."));
  // Seller and CNPJ are complete here; the zero proposal is what stops kind "I", and its message
  // names the proposal too.
  EXPECT_FALSE(geral->IntegracaoFIAvonale("I", "11222333000181", 5, 1, 2, 0, false, msg));
  EXPECT_EQ(msg, QString("Proposta, Cnpj da loja ou Cpf do vendedor não informado."));
  EXPECT_FALSE(geral->IntegracaoFIAvonale("M", "", 5, 1, 2, 0, false, msg));
  EXPECT_EQ(msg, QString("Cnpj da loja ou Cpf do vendedor não informado."));
  EXPECT_FALSE(geral->IntegracaoFIAvonale("S", "1", 5, 1, 3, 0, false, msg));  // no setting row
  EXPECT_EQ(msg, QString("URL não informada. Verifique os parâmetros de veículos aba <F&&I Avonale>."));
  EXPECT_EQ(programas->CallCount(), 0);
  // An unknown seller gives 0, the same value as a seller without CPF, so callers cannot tell the
  // two apart.
  EXPECT_DOUBLE_EQ(geral->BuscaCpfVendedor(1, 2, 99), 0);
}

TEST_F(ParceirosClienteTest, PainelItau) {
  QString msg;
  EXPECT_FALSE(geral->IntegracaoItauPainelDeControle(1, 2, 0, msg));
  EXPECT_EQ(msg, QString("URL não informada. Verifique no cadastro de empresas/revendas aba <iCarros/Itaú> campo "
                         "\"URL Captura de Leads\"."));
  // Works whether or not the row for 1/2 already exists, where a plain insert could meet a
  // duplicate key.
  db->Exec("update or insert into GER_REVENDA (EMPRESA, REVENDA, WS_CAPTURA_LEADS_ITAU) values (1, 2, "
           "'https://Itau.example/Captura-Lead.html') matching (EMPRESA, REVENDA)");
  // This one CNPJ fills both CNPJPDV and CNPJCORBAN in the address.
  apl->SetCNPJ("11222333000181");
  EXPECT_TRUE(geral->IntegracaoItauPainelDeControle(1, 2, 0, msg));
  // The third argument chooses the user in the address: 0 gives MASTER and 3 gives GERENTE. The
  // stored address is the lead capture page; its host comes out in lower case and its page is
  // replaced by dashboard-cross.html.
  EXPECT_TRUE(geral->IntegracaoItauPainelDeControle(1, 2, 3, msg));
  EXPECT_EQ(programas->Enderecos(),
            QStringList({"https://itau.example/dashboard-cross.html?&CNPJPDV=11222333000181&CNPJCORBAN="
                         "11222333000181&Usuario=MASTER",
                         "https://itau.example/dashboard-cross.html?&CNPJPDV=11222333000181&CNPJCORBAN="
                         "11222333000181&Usuario=GERENTE"}));
}

// Personal data reach the lead page percent-encoded: "&" and blanks no longer cut the address.
TEST_F(ParceirosClienteTest, IndiqueItauCodificaValores) {
  db->Exec("update or insert into GER_REVENDA (EMPRESA, REVENDA, WS_CAPTURA_LEADS_ITAU) values (1, 2, "
           "'https://leads.example/indique') matching (EMPRESA, REVENDA)");
  // Empty arguments leave no parameter in the address. The others are formatted before encoding:
  // CPF 123 becomes 00000000123, year 7 becomes 0007 and the date is written day first, with its
  // slashes as %2F.
  geral->IndiqueItau(1, 2, "", "S", "", "", "", "", "", "", "SP", 123, "JOSE & MARIA", "11 5555", "a+b@x.com",
                     EncodeDate(1980, 5, 4), 0, "S", 7, "", "KA", "", "");
  ASSERT_EQ(programas->CallCount(), 1);
  EXPECT_EQ(programas->Enderecos().value(0),
            QString("https://leads.example/indique&IndicadorVenda=S&UF=SP&CPF=00000000123&Nome=JOSE%20%26%20MARIA"
                    "&Telefone=11%205555&Email=a%2Bb%40x.com&DataNascimento=04%2F05%2F1980&Modelo=KA&Ano=0007"));
  programas->Clear();
  // Everything but the key is empty or zero, and the zero CPF, date and year are left out like the
  // empty texts.
  geral->IndiqueItau(1, 2, "K1", "", "", "", "", "", "", "", "", 0, "", "", "", 0, 0, "", 0, "", "", "", "");
  EXPECT_EQ(programas->Enderecos().value(0), QString("https://leads.example/indique?DMS=K1"));
  programas->Clear();
  db->Exec("update GER_REVENDA set WS_CAPTURA_LEADS_ITAU = null");
  // Without a stored address the call opens nothing, even with a key given.
  geral->IndiqueItau(1, 2, "K1", "", "", "", "", "", "", "", "", 0, "", "", "", 0, 0, "", 0, "", "", "", "");
  EXPECT_EQ(programas->CallCount(), 0);
}

TEST_F(ParceirosClienteTest, EstadoDeCampanhaELigacao) {
  geral->SetaNroCampanha(4, "M");
  QString tipo;
  EXPECT_EQ(geral->BuscaNroCampanha(tipo), 4);
  EXPECT_EQ(tipo, QString("M"));
  geral->SetaLigacaoTelefonica(47, 33221100);
  EXPECT_EQ(geral->DDDLigacaoTelefonica(), 47);
  EXPECT_EQ(geral->NroLigacaoTelefonica(), 33221100);
  // The call number is kept in the client module and also handed on to the server module, where it
  // is read here.
  EXPECT_EQ(ServidorGeral().GetNroLigacaoTelefonica(), 33221100);
  EXPECT_FALSE(geral->MostrarCampanhas());
}

// The closing of an after-sales contact without a connection runs on the shared one: the
// survey contact of the contact is closed, a survey of another kind is left open.
TEST_F(ParceirosClienteTest, FechaContatoPosVendaSemConexaoUsaACompartilhada) {
  db->Exec("insert into CAC_AGENDA_PESQUISA (EMPRESA, REVENDA, AGENDA_PESQUISA, TIPO_PESQUISA) values (1, 2, 3, 5)");
  // Contact 1 points to contact 2 through CONTATO_POSVENDA, and contact 2 belongs to survey 3,
  // whose kind is 5. Closing starts from contact 1 and must reach contact 2.
  db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO, CONTATO_POSVENDA) values (1, 2, 1, 'A', 2)");
  db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO, AGENDA_PESQUISA) values (1, 2, 2, 'A', 3)");
  // Kind 6 does not match the survey's kind 5, so contact 2 stays open. The same call with kind 5
  // closes it as 'F' with today's date.
  geral->FechaContatoPosVenda(1, 2, 1, "FIREBIRD", 6);
  EXPECT_EQ(db->Scalar("select SITUACAO from CAC_CONTATO where CONTATO = 2").toString(), QString("A"));
  geral->FechaContatoPosVenda(1, 2, 1, "FIREBIRD", 5);
  EXPECT_EQ(db->Scalar("select SITUACAO from CAC_CONTATO where CONTATO = 2").toString(), QString("F"));
  EXPECT_EQ(db->Scalar("select DTA_FECHAMENTO from CAC_CONTATO where CONTATO = 2").toDate(), QDate::currentDate());
}

TEST_F(ParceirosClienteTest, ChamadaGravaTelefoneDoCliente) {
  db->Exec("insert into FAT_PESSOA_FISICA (CLIENTE) values (8)");
  db->Exec("insert into FAT_PESSOA_JURIDICA (CLIENTE) values (9)");
  // Switches on the writing of the phone when the call dataset is posted.
  geral->bPbGravaTelefoneChamada = true;
  TClientDataSet& cds = *geral->cdsRealizaChamada;
  // The person kind decides the target: 'F' goes to the commercial phone in FAT_PESSOA_FISICA, 'J'
  // to the LOCADOR phone in FAT_PESSOA_JURIDICA.
  for (const auto& [cliente, fisjur] : {std::pair{8, "F"}, std::pair{9, "J"}}) {
    cds.Close();
    // Area code and phone are constants in the select, so the values found later must have come
    // through the dataset and not from a customer table.
    cds.SetCommandText(QString("select CLIENTE, FISJUR, 47 DDD_PESSOA, '3322' FONE_PESSOA from FAT_CLIENTE where "
                               "CLIENTE = %1")
                           .arg(cliente));
    // Has to come before Open, because the select reads this row.
    db->Exec("insert into FAT_CLIENTE (CLIENTE, FISJUR) values (?, ?)", {cliente, fisjur});
    cds.Open();
    // Edit and Post with no field changed are enough to have the phone written.
    cds.Edit();
    cds.Post();
  }
  EXPECT_EQ(db->Scalar("select DDD_COMERCIAL || '-' || TELEFONE_COMERCIAL from FAT_PESSOA_FISICA where CLIENTE = 8")
                .toString(),
            QString("47-3322"));
  EXPECT_EQ(db->Scalar("select DDD_LOCADOR || '-' || TELEFONE_LOCADOR from FAT_PESSOA_JURIDICA where CLIENTE = 9")
                .toString(),
            QString("47-3322"));
}

// A distribution that follows the customer's last contact with the routing kind "both" reaches
// the operator who handled it; the day goes over as a date.
TEST_F(ParceirosClienteTest, DistribuicaoAmbosChegaAoOperador) {
  // User 104 is seller 14 with function 'O' and user 101 is seller 11 with function 'V', both
  // active in department 4, so the user found in the new contact tells which route was taken.
  db->Exec("insert into GER_USUARIO (USUARIO, LOGIN) values (104, 'oper')");
  db->Exec("insert into GER_USUARIO (USUARIO, LOGIN) values (101, 'vend')");
  db->Exec("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO, DEPARTAMENTO, ATIVO, FUNCAO) values "
           "(1, 2, 14, 104, 4, 'S', 'O')");
  db->Exec("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO, DEPARTAMENTO, ATIVO, FUNCAO) values "
           "(1, 2, 11, 101, 4, 'S', 'V')");
  db->Exec("insert into CAC_PARAMETRO (EMPRESA, REVENDA) values (1, 2)");
  // The customer's last contact, closed and forwarded to operator 104. It is the history the
  // last-user priority relies on.
  db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO, SITUACAO, CLIENTE, ORIGEM, "
           "USUARIO_ENCAMINHADO, USUARIO_ENCAMINHADO_ORIGINAL) values (1, 2, 900, '2026-02-01 09:00', 'F', 7, 'C', "
           "104, 104)");
  TClientDataSet clientes;
  clientes.FieldDefs().Add("CLIENTE", ftInteger);
  clientes.CreateDataSet();
  clientes.Append();
  clientes.FieldByName("CLIENTE")->SetAsInteger(7);
  clientes.Post();
  // Seller 11 is passed in all three cases, yet only the Vendedor kind ends at that seller's user
  // 101; Ambos and Operador follow the last contact to 104.
  const struct {
    TTipoEncaminhamento Tipo;
    int Usuario;  // forwarded to
  } casos[] = {{TTipoEncaminhamento::Ambos, 104}, {TTipoEncaminhamento::Vendedor, 101},
               {TTipoEncaminhamento::Operador, 104}};
  for (const auto& c : casos) {
    SCOPED_TRACE(static_cast<int>(c.Tipo));
    // Removes the contact made by the previous case but keeps 900, the history each case needs.
    // The new contact is then found as the one numbered below 900.
    db->Exec("delete from CAC_CONTATO where CONTATO < 900");
    geral->DistribuiContatos(clientes.Data(), TDataPacket(), TDataPacket(), "C", "", "", "11", "", "A", "",
                             "Retorno", 0, 5, 1, 2, 3, 2026, 3, 0, false, true, EncodeDate(2026, 3, 9), c.Tipo,
                             TPrioridadeEncaminhamento::UltimoUsuario, "");
    EXPECT_EQ(db->Scalar("select USUARIO_ENCAMINHADO from CAC_CONTATO where CONTATO < 900").toInt(), c.Usuario);
    // The cast drops any time of day, so just the calendar day is compared with 9 March 2026.
    EXPECT_EQ(db->Scalar("select cast(DTA_CONTATO as date) from CAC_CONTATO where CONTATO < 900").toDate(),
              QDate(2026, 3, 9));
  }
}
