// Invoice form and series, tax codes and CFOP through the general library, the loader of the
// libraries, the version check and the small query utilities.
#include "general/BibliotecaDinamica.h"
#include "platform/data/SQLDataSet.h"
#include "tests/general/GeralServerTeste.h"

// Runs the general server module's lookups for invoices and taxes, the on-demand loading of its
// libraries, the version check and its query helpers. Each test seeds only the rows it needs, and
// Revenda() adds the dealership and its invoice forms where they are wanted. Some calls return
// part of their answer by other routes: messages collect in cb, form details stay in dm for its
// getters, and tax results come back through reference arguments. Company 1 and dealership 2 are
// the session's own, so calls without those arguments refer to them.
class ServicosGeraisTest : public GeralServerTeste {
 protected:
  // Kept out of SetUp because one test first needs the dealership to be missing. Form 30 gets no
  // cover row and the entry form is null, which gives the fallback cases; the row for form -1
  // shows that the series is looked up even when no form was found.
  void Revenda() {
    db->Exec(
        "insert into GER_REVENDA (EMPRESA, REVENDA, UF, MODELO_NFVEICULOS, MODELO_NFPECAS, MODELO_NFOFICINA, "
        "MODELO_NFENTRADA) values (1, 2, 'SP', 30, 10, 20, null)");
    db->Exec(
        "insert into GER_FORMULARIO_CAPA (EMPRESA, FORMULARIO, NF_E, SERIE, SERIE_CONTINGENCIA) values "
        "(1, 10, 'S', '1', '900')");
    db->Exec(
        "insert into GER_FORMULARIO_CAPA (EMPRESA, FORMULARIO, NF_E, SERIE, SERIE_CONTINGENCIA) values "
        "(1, 20, 'N', '2', null)");
    db->Exec(
        "insert into GER_FORMULARIO_CAPA (EMPRESA, FORMULARIO, NF_E, SERIE, SERIE_CONTINGENCIA) values "
        "(1, -1, 'S', 'X', 'Y')");
  }
};

TEST_F(ServicosGeraisTest, FormularioDaNotaPelaOrigem) {
  Revenda();
  struct Caso {
    const char* SaidaEntrada;
    const char* Origem;
    int Formulario;
    bool NFe;
    const char* Serie;
    const char* Contingencia;
  };
  // An entry of parts uses the parts form 10 while the entry form is null. Form 30 has no cover
  // row, so it is not electronic and both series are empty. An unknown origin gives -1, and a
  // lower-case p counts as unknown.
  const Caso casos[] = {
      {"S", "P", 10, true, "1", "900"}, {"S", "Aaa", 10, true, "1", "900"}, {"S", "O", 20, false, "2", ""},
      {"S", "S", 20, false, "2", ""},   {"E", "P", 10, true, "1", "900"},   {"S", "V", 30, false, "", ""},
      {"S", "X", -1, true, "X", "Y"},   {"S", "", -1, true, "X", "Y"},     {"S", "p", -1, true, "X", "Y"},
  };
  for (const Caso& c : casos) {
    // This call must come first: the three getters below return what the latest search left in dm.
    EXPECT_EQ(dm->BuscaFormularioNotas(c.SaidaEntrada, c.Origem, &cb), c.Formulario) << c.Origem;
    EXPECT_EQ(dm->GetbPbFormularioEhNFe(), c.NFe) << c.Origem;
    EXPECT_EQ(dm->GetsPbSerieNFe(), QString(c.Serie)) << c.Origem;
    EXPECT_EQ(dm->GetsPbSerieNFeContingencia(), QString(c.Contingencia)) << c.Origem;
  }
  // Once the entry form is filled in it takes precedence over the parts form.
  db->Exec("update GER_REVENDA set MODELO_NFENTRADA = 20");
  EXPECT_EQ(dm->BuscaFormularioNotas("E", "P", &cb), 20);
  EXPECT_TRUE(cb.Mensagens.isEmpty());
}

TEST_F(ServicosGeraisTest, RevendaSemFormularioESerieInexistenteAvisam) {
  // No dealership row exists yet, so the search gives -1 and one message made of type, separator
  // and text.
  EXPECT_EQ(dm->BuscaFormularioNotas("S", "P", &cb), -1);
  ASSERT_EQ(cb.Mensagens.size(), 1);
  EXPECT_EQ(cb.Mensagens[0],
            QString("mtError#$#[Erro 2050] A Revenda [2] não possui formulário de nota fiscal cadastrado."));
  Revenda();
  // A series that is found adds no message, so the list only grows to two after the search for
  // form 77.
  EXPECT_EQ(dm->BuscaSerieNota(10, &cb), "1");
  EXPECT_EQ(dm->BuscaSerieNota(77, &cb), "");
  ASSERT_EQ(cb.Mensagens.size(), 2);
  EXPECT_EQ(cb.Mensagens[1], QString("mtError#$#[Erro 2064] Não foi encontrada a séria da nota fiscal,\r\n código do "
                                     "formulário [77], Empresa [1], Revenda [2]"));
}

TEST_F(ServicosGeraisTest, CfopECodigoDeTributacaoDaTransacao) {
  Revenda();
  db->Exec(
      "insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, UF, UF_ENTREGA, CATEGORIA) values (5, 'A', 'J', 'RJ', '', 3)");
  db->Exec(
      "insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, UF, UF_ENTREGA, CATEGORIA) values (6, 'B', 'J', 'SP', null, 3)");
  // Three rules for one transaction: a general one inside the state, one outside it, and one
  // inside it for origin P with tax code 60. These inserts name no columns, so the values must
  // follow the table's order.
  db->Exec("insert into FAT_TRANSACAO_CFOP values (1, 1, 2, 'A01', 'D', null, null, 5102)");
  db->Exec("insert into FAT_TRANSACAO_CFOP values (2, 1, 2, 'A01', 'F', null, null, 6102)");
  db->Exec("insert into FAT_TRANSACAO_CFOP values (3, 1, 2, 'A01', 'D', 'P', 60, 5405)");
  db->Exec("insert into FAT_TRANSACAO_TRIBUTACAO values (1, 1, 2, 'A01', null, 10, null)");
  db->Exec("insert into FAT_TRANSACAO_TRIBUTACAO values (2, 1, 2, 'A01', 60, 61, 'SP099')");
  db->Exec(
      "insert into FAT_REF_NCM_COD_TRIB (ID_REF, EMPRESA, REVENDA, NCM_INICIAL, NCM_FINAL, TIPO_TRANSACAO, UF, "
      "CATEGORIA, COD_TRIBUTACAO_ORI, COD_TRIBUTACAO_DEST, COD_BENEF_FISCAL_RBC) values "
      "(1, 1, 2, 87080000, 87089999, 'A01', 'RJ', null, 60, 70, 'RJ851')");
  // The dealership is in SP. Customer 6 is also in SP, so code 10 falls to the general 5102 while
  // code 60 finds the more specific 5405. Customer 5 is in RJ and gets 6102, unless the caller
  // passes a state, which replaces the customer's. No rule at all gives -1.
  EXPECT_EQ(dm->RetornaCFO(1, 2, "", "A01", 6, 10, "P", "", "", 0, 0), 5102);
  EXPECT_EQ(dm->RetornaCFO(1, 2, "", "A01", 6, 60, "P", "", "", 0, 0), 5405);
  EXPECT_EQ(dm->RetornaCFO(1, 2, "", "A01", 5, 60, "P", "", "", 0, 0), 6102);
  EXPECT_EQ(dm->RetornaCFO(1, 2, "SP", "A01", 5, 10, "P", "", "", 0, 0), 5102);
  EXPECT_EQ(dm->RetornaCFO(1, 2, "SP", "Z99", 5, 10, "P", "", "", 0, 0), -1);
  EXPECT_EQ(dm->RetornaCodTributacao(1, 2, "A01", 60, 6, "", 0), 61);
  // Code 33 has no rule of its own, so the row with a null origin code applies.
  EXPECT_EQ(dm->RetornaCodTributacao(1, 2, "A01", 33, 6, "", 0), 10);
  QString beneficio = "lixo";
  // NCM 87081000 lies between 87080000 and 87089999 and customer 5 is in RJ, so the NCM rule wins
  // over the transaction's 61. Customer 6, in SP, falls back to the transaction rule and its
  // benefit code.
  EXPECT_EQ(dm->RetornaCodTributacaoBenef(1, 2, "A01", 60, beneficio, 5, "87081000", 0), 70);
  EXPECT_EQ(beneficio, "RJ851");
  EXPECT_EQ(dm->RetornaCodTributacaoBenef(1, 2, "A01", 60, beneficio, 6, "87081000", 0), 61);
  EXPECT_EQ(beneficio, "SP099");
  EXPECT_EQ(dm->RetornaCodTributacaoBenef(1, 2, "Z99", 60, beneficio, 6, "", 0), -1);
  // When nothing is found the benefit is cleared, so no code from the previous call survives.
  EXPECT_EQ(beneficio, "");
}

TEST_F(ServicosGeraisTest, TributacaoDaPecaEImpostosDaNotaDeAjuste) {
  db->Exec(
      "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, CODIGO_TRIBUTACAO_E, CODIGO_TRIBUTACAO_S, BASE_PIS, "
      "BASE_COFINS) values (1, 100, 60, 10, 50, 40)");
  db->Exec(
      "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, CODIGO_CST, SUBSTITUICAO, OPERACAO_FISCAL, "
      "BASE_ICM) values (1, 10, '00', 'S', '1', 100)");
  db->Exec(
      "insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, ALIQUOTA_ICMS) values "
      "(1, 2, 5102, 18)");
  double basePis = -1, baseCofins = -1;
  EXPECT_EQ(dm->PegaCodTributacaoPeca("100", "E", basePis, baseCofins), 60);
  EXPECT_EQ(dm->PegaCodTributacaoPeca("100", "S", basePis, baseCofins), 10);
  EXPECT_DOUBLE_EQ(basePis, 50);
  EXPECT_DOUBLE_EQ(baseCofins, 40);
  // Reset to -1 so that the next check can show that an unknown part leaves the bases untouched.
  basePis = -1;
  EXPECT_EQ(dm->PegaCodTributacaoPeca("999", "S", basePis, baseCofins), -1);
  EXPECT_DOUBLE_EQ(basePis, -1);
  double v[14];
  // On a value of 100 at 18 % the ICMS is 18. The 50 % margin raises the ST base to 150, whose 18
  // % is 27, and the 18 already due is taken off to leave 9. The fourteen results are told apart
  // by position alone, so their order here must follow the signature.
  dm->CalculaImpostoNFAjuste(10, 5102, 50, 100, false, "S", "S", 1.65, 7.6, 0, 0, v[0], v[1], v[2], v[3], v[4], v[5],
                             v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13]);
  EXPECT_DOUBLE_EQ(v[0], 100);    // base
  EXPECT_DOUBLE_EQ(v[1], 18);     // rate
  EXPECT_DOUBLE_EQ(v[2], 18);     // ICMS
  EXPECT_DOUBLE_EQ(v[5], 150);    // ST base
  EXPECT_DOUBLE_EQ(v[6], 9);      // ST value 27 - 18
  EXPECT_DOUBLE_EQ(v[11], 1.65);  // PIS
  EXPECT_DOUBLE_EQ(v[13], 7.6);   // COFINS
  EXPECT_EQ(dm->RetornaCodigoCST(1, 10), "00");
  EXPECT_EQ(dm->RetornaSubstituicao(1, 10), "S");
  EXPECT_EQ(dm->RetornaCodigoCST(1, 99), "");
  // With -1 for company and dealership the session's row is found; dealership 3 has no row and
  // gives a rate of 0.
  EXPECT_DOUBLE_EQ(dm->BuscaAliquotaICMS(5102, -1, -1), 18);
  EXPECT_DOUBLE_EQ(dm->BuscaAliquotaICMS(5102, 1, 3), 0);
}

TEST_F(ServicosGeraisTest, CarregadorDasBibliotecas) {
  // Present: the parts library is loaded on first call.
  EXPECT_TRUE(dm->BibliotecaPecas01().Carregada());  // CriadmServer used it
  // A library stays unloaded until the first call that needs it, as the check after
  // BuscaUsuarioResgate confirms.
  EXPECT_FALSE(dm->BibliotecaCRM01().Carregada());
  db->Exec("insert into GER_USUARIO (USUARIO, NOME, GERENTE) values (7, 'U', 3)");
  EXPECT_EQ(dm->BuscaUsuarioResgate(1, 2, 7), 3);
  EXPECT_TRUE(dm->BibliotecaCRM01().Carregada());
  // Missing function: a library without it fails the call and the next one.
  dm->BibliotecaCRM01().SetArquivo(dm->BibliotecaPecas01().Arquivo());
  // The CRM library was already loaded, so this failure also shows that naming another file
  // discards the loaded one.
  EXPECT_THROW(dm->BuscaUsuarioResgate(1, 2, 7), EBibliotecaDinamica);
  // Missing library.
  dm->BibliotecaCRM01().SetArquivo(pasta.filePath("libNaoExiste.so"));
  // Caught by hand because the text matters: it must name the library, ZbCRM01, and not only the
  // path that failed.
  try {
    dm->BuscaUsuarioResgate(1, 2, 7);
    FAIL() << "no error";
  } catch (const EBibliotecaDinamica& e) {
    EXPECT_TRUE(e.Message().contains("ZbCRM01")) << e.Message().toStdString();
  }
  dm->BibliotecaGeral01().SetArquivo(pasta.filePath("libNaoExiste.so"));
  EXPECT_THROW(dm->RetornaCFO(1, 2, "SP", "A01", 0, 0, "P", "", "", 0, 0), EBibliotecaDinamica);
  // The linked functions do not depend on the loader.
  EXPECT_EQ(dm->BuscaProximoNumero(1, 1, "T", "C", &cb, 1), 1);
}

TEST_F(ServicosGeraisTest, VersaoDoBancoRecusadaDevolveOTextoDaVersao) {
  apl->SetVersaoBD("0.5");
  // A separate module, so that refused versions and a broken library do not disturb dm.
  TdmGeralServer outro;
  QString versao;
  // The module's version is 1.0.0: a database version of 0.5 or an empty one is refused, 2 is
  // accepted, and the argument receives the module's version either way.
  EXPECT_FALSE(outro.CriadmServer(versao));
  EXPECT_EQ(versao, "1.0.0");
  apl->SetVersaoBD("");
  EXPECT_FALSE(outro.CriadmServer(versao));
  apl->SetVersaoBD("2");
  EXPECT_TRUE(outro.CriadmServer(versao));
  EXPECT_EQ(versao, "1.0.0");
  // The parts library refusing alone names both versions.
  outro.BibliotecaPecas01().SetArquivo(pasta.filePath("libNaoExiste.so"));
  EXPECT_THROW(outro.CriadmServer(versao), EBibliotecaDinamica);
}

TEST_F(ServicosGeraisTest, SelQuerySoExecutaLeituras) {
  // The leading space makes this name differ from SELECT, so the delete below would really remove
  // the row if it were run. The blanks also show that text is returned untrimmed.
  db->Exec("insert into GER_USUARIO (USUARIO, NOME) values (1, ' SELECT ')");
  EXPECT_EQ(dm->SelQueryStr("select NOME from GER_USUARIO"), " SELECT ");
  EXPECT_EQ(dm->SelQueryInt("  with X as (select USUARIO from GER_USUARIO) select USUARIO from X"), 1);
  // Callers cannot tell the cases apart: -1 stands for a null, for no row and for a statement that
  // was not run.
  EXPECT_EQ(dm->SelQueryInt("select GERENTE from GER_USUARIO"), -1);              // null
  EXPECT_EQ(dm->SelQueryInt("select USUARIO from GER_USUARIO where 1 = 0"), -1);  // no row
  // Text that merely contains SELECT is not run.
  EXPECT_EQ(dm->SelQueryStr("delete from GER_USUARIO where NOME <> 'SELECT'"), "");
  EXPECT_EQ(dm->SelQueryInt("update GER_USUARIO set NOME = 'x' where USUARIO in (select 1 from RDB$DATABASE)"), -1);
  EXPECT_EQ(db->Scalar("select NOME from GER_USUARIO").toString(), " SELECT ");
  // A read that the database rejects still raises its error instead of giving the empty answer.
  EXPECT_THROW(dm->SelQueryStr("select NADA from GER_USUARIO"), std::exception);
}

TEST_F(ServicosGeraisTest, ListasENomes) {
  EXPECT_TRUE(dm->EncontrouCampo("'10', '20', '30'", "20"));
  EXPECT_TRUE(dm->EncontrouCampo("'10', '20', '30'", "30"));
  EXPECT_FALSE(dm->EncontrouCampo("10,20,30", "20"));
  EXPECT_TRUE(dm->EncontrouCampo("10,20,30", "0"));
  EXPECT_TRUE(dm->EncontrouCampo("10,20,30", "10"));
  EXPECT_EQ(dm->CapitalizaPalavras("JOSE DA SILVA"), "Jose Da Silva");
  // Repeated blanks are kept, so the text does not change length.
  EXPECT_EQ(dm->CapitalizaPalavras("ANA  MARIA"), "Ana  Maria");
  EXPECT_EQ(dm->CapitalizaPalavras(""), "");
}

TEST_F(ServicosGeraisTest, ProvedoresEConjuntosDoModulo) {
  for (const char* nome :
       {"dspNota", "dspMntNumerador", "dspConsFornecedor", "dspServidorNFe", "dspAux", "dspGrupoMenu"})
    EXPECT_NE(dm->FindComponent(nome), nullptr) << nome;
  // Components are found by their exact name, so this spelling has to match the one registered in
  // the module.
  EXPECT_NE(dm->FindComponent("sdsConsFornecdor"), nullptr);
  EXPECT_NE(dm->cdsComandosds(), nullptr);
  EXPECT_EQ(dm->UsuarioFuncaoCache(), -1);
  // A design-time command without a colon is left as written.
  auto* sds = dm->FindComponentAs<TSQLDataSet>("sdsDBVersao");
  ASSERT_NE(sds, nullptr);
  EXPECT_EQ(sds->CommandText(), "select * from GER_DBVERSAO where VERSAO is not null");
  sds->Open();
  EXPECT_FALSE(sds->IsEmpty());
  sds->Close();
}

TEST_F(ServicosGeraisTest, CreditoPresumidoArredondaACentavos) {
  db->Exec("insert into FAT_ALIQ_EFETIVA (CODFISCAL_OPERACAO, ALIQ_ICMS_EF) values (5102, 12)");
  double aliquota = -1, credito = -1;
  // 12 % of 1000.55 is 120.066, rounded to 120.07 before it is taken from 180.10, which leaves
  // 60.03. An operation without an effective rate gives 0 for both results, replacing what the
  // previous call left in them.
  dm->CalculaValorCredPresumido(1000.55, 18, 180.10, 5102, aliquota, credito);
  EXPECT_DOUBLE_EQ(aliquota, 12);
  EXPECT_NEAR(credito, 180.10 - 120.07, 1e-9);
  dm->CalculaValorCredPresumido(1000.55, 18, 180.10, 6102, aliquota, credito);
  EXPECT_DOUBLE_EQ(aliquota, 0);
  EXPECT_DOUBLE_EQ(credito, 0);
}
