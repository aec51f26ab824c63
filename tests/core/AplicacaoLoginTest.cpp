// The login-time loading of the application object against a real embedded database: the
// user's default dealership, the company and dealership data with the processing-date and
// processing-month checks, the parameter groups, the password-change prompt, federated
// sign-in and the database clock.

#include <gtest/gtest.h>

#include <QDate>
#include <QTemporaryDir>

#include "core/Aplicacao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/core/ConexaoTeste.h"
#include "util/QelUtils.h"

namespace {

// Year and month of a date moved by whole months, as the first day of that month.
TDateTime MesRelativo(int meses) {
  // Day 1 is the anchor, so callers can add a day offset and stay in the month: MesRelativo(0) + 4
  // is the 5th of this month. addMonths carries over the year, so -1 in January gives 1 December
  // of the year before.
  const QDate hoje = QDate::currentDate();
  return DateTimeFromQDate(QDate(hoje.year(), hoje.month(), 1).addMonths(meses));
}

// Fixture for the tests below. The base class brings up the database and the objects behind db,
// apl and con; SetUp then adds rows that let BuscaDadosRevenda succeed as they stand, and each
// test spoils or changes just the data its rule depends on.
class AplicacaoLogin : public ConexaoTeste {
 protected:
  void SetUp() override {
    ConexaoTeste::SetUp();
    // A skip raised in the base SetUp only returns from that function. Without this check the
    // inserts below would still run in a skipped test.
    if (IsSkipped()) return;
    // Company 1 with dealerships 1 and 2; the session is company 1, dealership 2, user 7.
    db->Exec("insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Empresa Um')");
    // Dealership 1 matters even though the session is on dealership 2: the company name shown and
    // the password-change settings are read from it.
    db->Exec(
        "insert into GER_REVENDA (EMPRESA, REVENDA, RAZAO_SOCIAL, NOME_FANTASIA, USA_NOME_FANTASIA_RODAPE, CNPJ, "
        "CLIENTE, MARCA, TIPO_MARCA, UF) values (1, 1, 'Matriz Ltda', 'Matriz', 'N', '11222333000181', 900, 'VW', "
        "'A', 'SP')");
    // The values of dealership 2 are picked to be told apart from those of dealership 1 and from
    // defaults. The hour difference is 0, so the server date is today's date until a test changes
    // it.
    db->Exec(
        "insert into GER_REVENDA (EMPRESA, REVENDA, RAZAO_SOCIAL, NOME_FANTASIA, USA_NOME_FANTASIA_RODAPE, CNPJ, "
        "CLIENTE, REVENDA_MONTADORA, QDT_HORAS_DIF_SERVIDOR, MARCA, TIPO_MARCA, DIR_ARQUIVOS, DIR_ARQUIVOS_WEB, "
        "DIR_ARQUIVOS_EXPORTACAO, EXTENSAO_RELATORIO, UF, ESTPECAS_ST, IPI_VENDA, USA_PAF_ECF, HOMOLOGACAO, "
        "ID_NO_ICARROS, USA_NFCE, NFCE_ENDERECO, SISTEMA_SAT, URL_QUARN_KOVO, DOWNLOAD_DOC_CNPJ_REVENDA) values "
        "(1, 2, 'Filial Ltda', 'Filial', 'S', '11222333000262', 901, 'S', 0, 'LX', 'A', '/arq', '/web/', '/exp', 1, "
        "'PR', 'S', 'N', 'S', 'N', 'abc', 'S', 'http://nfce', 3, "
        "'https://QuarnKovoPrincipal.exemplo/QuarnKovoPrincipal', "
        "'S')");
    db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, NOME) values (7, 'joao', 'João')");
    // Today equals the server date, so loading passes without function 247, which user 7 does not
    // have at the start.
    apl->SetDataProcessamento(Date());
    apl->SetSistema("NFE");  // month check off unless a test turns it on
  }

  bool Dados(bool exibe = true) { return apl->BuscaDadosRevenda(exibe); }
  // Grants the right to work on a processing date other than the server's. The grant is for user 7
  // only, so a test that changes the user loses it.
  void Funcao247() { db->Exec("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, 247)"); }
  // Sets the closing date of the session's dealership. Matching on company and dealership makes a
  // second call replace the date in the same row, so it can be used in a loop.
  void Encerramento(TDateTime data) {
    db->Exec(
        "update or insert into PEC_PARAMETRO (EMPRESA, REVENDA, DATA_ENCERRAMENTO) values (1, 2, ?) "
        "matching (EMPRESA, REVENDA)",
        {DateTimeToQDate(data)});
  }

  // Catches the dialogs for the life of the test. The call count runs on until Clear, so tests
  // that count a later step clear it first.
  TScriptedDialogsScope dialogos;
};

// ---- Default dealership of the user ----

TEST_F(AplicacaoLogin, UserWithoutDealershipIsRefused) {
  // SetUp links no dealership to user 7, so the lookup finds no row in GER_USUARIO_REVENDA.
  EXPECT_FALSE(apl->BuscaRevendaPadraoUsuario("", "", true));
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Text,
            "[Erro 2009] Nenhuma Revenda vinculada a este usuário. Comunique o administrador do sistema.");
  EXPECT_EQ(dialogos->LastCall().Type, mtError);

  dialogos->Clear();
  EXPECT_FALSE(apl->BuscaRevendaPadraoUsuario("", "", false));
  EXPECT_EQ(dialogos->CallCount(), 0) << "no message without bLcExibeMsg";

  // The web variant hands the text back through its last argument and opens no dialog, even with
  // both flags true.
  QString mensagem;
  EXPECT_FALSE(apl->BuscaRevendaPadraoUsuarioWeb("", "", true, true, mensagem));
  EXPECT_EQ(mensagem, "[Erro 2009] Nenhuma Revenda vinculada a este usuário. Comunique o administrador do sistema.");
  EXPECT_EQ(dialogos->CallCount(), 0);
}

TEST_F(AplicacaoLogin, FirstRowUnlessOneIsTheDefault) {
  db->Exec("insert into GER_USUARIO_REVENDA (USUARIO, EMPRESA, REVENDA, CAIXA, IMPRESSORA) values (7, 1, 1, 5, 50)");
  db->Exec("insert into GER_USUARIO_REVENDA (USUARIO, EMPRESA, REVENDA, CAIXA, IMPRESSORA) values (7, 1, 2, 6, 60)");
  // A row of another user, which the lookup for user 7 has to leave out.
  db->Exec("insert into GER_USUARIO_REVENDA (USUARIO, EMPRESA, REVENDA, CAIXA) values (8, 2, 9, 1)");
  // Cleared first, so that the 1 and 1 checked below can only come from the lookup.
  apl->SetEmpresa(0);
  apl->SetRevenda(0);
  ASSERT_TRUE(apl->BuscaRevendaPadraoUsuario("", "", true));
  EXPECT_EQ(apl->Empresa(), 1);
  EXPECT_EQ(apl->Revenda(), 1);
  EXPECT_EQ(apl->CaixaUsuarioRevenda(), 5);
  EXPECT_EQ(apl->ImpressoraUsuarioRomaneio(), 50);

  // The flag beats the row order: dealership 2 is now taken although dealership 1 still comes
  // first. Cashier and printer follow the chosen row, 6 and 60.
  db->Exec("update GER_USUARIO_REVENDA set PADRAO = 'S' where USUARIO = 7 and REVENDA = 2");
  ASSERT_TRUE(apl->BuscaRevendaPadraoUsuario("", "", true));
  EXPECT_EQ(apl->Revenda(), 2);
  EXPECT_EQ(apl->CaixaUsuarioRevenda(), 6);
  EXPECT_EQ(apl->ImpressoraUsuarioRomaneio(), 60);
}

TEST_F(AplicacaoLogin, AutomaticLoginTakesTheGivenCompanyAndDealership) {
  db->Exec("insert into GER_USUARIO_REVENDA (USUARIO, EMPRESA, REVENDA, CAIXA, IMPRESSORA) values (7, 1, 1, 5, 50)");
  // The default flag sits on dealership 2 so that asking for dealership 1 below shows which of the
  // two rules wins.
  db->Exec(
      "insert into GER_USUARIO_REVENDA (USUARIO, EMPRESA, REVENDA, CAIXA, IMPRESSORA, PADRAO) "
      "values (7, 1, 2, 6, 60, 'S')");
  // A given pair is taken without needing a link. With no row for 3 and 4 there is no cashier or
  // printer to read, and both become -1 instead of keeping earlier values.
  ASSERT_TRUE(apl->BuscaRevendaPadraoUsuario("3", "4", true)) << "not linked: still taken";
  EXPECT_EQ(apl->Empresa(), 3);
  EXPECT_EQ(apl->Revenda(), 4);
  EXPECT_EQ(apl->CaixaUsuarioRevenda(), -1);
  EXPECT_EQ(apl->ImpressoraUsuarioRomaneio(), -1);

  ASSERT_TRUE(apl->BuscaRevendaPadraoUsuario("1", "1", true));
  EXPECT_EQ(apl->Revenda(), 1);
  EXPECT_EQ(apl->CaixaUsuarioRevenda(), 5) << "the linked pair, not the default row";
}

// ---- Dealership data ----

TEST_F(AplicacaoLogin, CompanyAndDealershipMustExist) {
  // Runs one failing load and checks that the dialog and the stored message carry the same text.
  // The ASSERT inside leaves only the lambda, so the later cases still run after a failure.
  auto falha = [this](int empresa, int revenda, const QString& mensagem) {
    apl->SetEmpresa(empresa);
    apl->SetRevenda(revenda);
    dialogos->Clear();
    EXPECT_FALSE(Dados()) << mensagem.toStdString();
    ASSERT_EQ(dialogos->CallCount(), 1) << mensagem.toStdString();
    EXPECT_EQ(dialogos->LastCall().Text, mensagem);
    EXPECT_EQ(dialogos->LastCall().Type, mtError);
    EXPECT_EQ(apl->sPbMsgSavrelWeb(), mensagem);
  };
  // Company 5 is missing while company 1 exists, which gives error 2006. Error 2005 is kept for an
  // empty company table, as in the last case.
  falha(5, 2, "[Erro 2006] Empresa não encontrada. Código [5]");
  falha(1, 9, "[Erro 2008] Revenda não encontrada. Código [9]");
  // Company 3 has no dealership at all, hence 2007. Company 1 above has two but no number 9, hence
  // 2008.
  db->Exec("insert into GER_EMPRESA (EMPRESA) values (3)");
  falha(3, 1, "[Erro 2007] Nenhuma revenda cadastrada.");
  // The dealership rows stay in place, yet the load stops at the company: that check comes first.
  db->Exec("delete from GER_EMPRESA");
  falha(1, 2, "[Erro 2005] Nenhuma empresa cadastrada.");
}

TEST_F(AplicacaoLogin, MessagesAreKeptEvenWhenNotShown) {
  // Company 1 is valid, so the load gets as far as the dealership and fails there.
  apl->SetRevenda(9);
  EXPECT_FALSE(Dados(false));
  EXPECT_EQ(dialogos->CallCount(), 0);
  EXPECT_EQ(apl->sPbMsgSavrelWeb(), "[Erro 2008] Revenda não encontrada. Código [9]");

  QString mensagem;
  EXPECT_FALSE(apl->BuscaDadosRevendaWeb(true, true, mensagem));
  EXPECT_EQ(mensagem, "[Erro 2008] Revenda não encontrada. Código [9]");
  EXPECT_EQ(dialogos->CallCount(), 0);

  QTemporaryDir log;
  apl->SetPastaTrabalho(log.path());
  // With this flag on, the message goes to logeis.txt in the working folder instead of a dialog,
  // although Dados() asks for it to be shown.
  apl->SetOcultoEIS(true);
  EXPECT_FALSE(Dados());
  EXPECT_EQ(dialogos->CallCount(), 0);
  QFile f(log.path() + "/logeis.txt");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Only the end of the log line is compared; what stands before the closing bracket is left open.
  EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains("] : [Erro 2008] Revenda não encontrada. Código [9]"));
}

TEST_F(AplicacaoLogin, FillsTheSessionFromTheDealership) {
  // Spaces only must count as no address, so the one in the dealership row is used.
  apl->SetURLAzure("  ");
  ASSERT_TRUE(Dados()) << apl->sPbMsgSavrelWeb().toStdString();
  EXPECT_EQ(dialogos->CallCount(), 0);
  EXPECT_EQ(apl->NomeEmpresa(), "Matriz Ltda") << "legal name of dealership 1";
  EXPECT_EQ(apl->CNPJ(), "11222333000262");
  EXPECT_EQ(apl->ClienteRevenda(), 901);
  EXPECT_EQ(apl->RevendaMontadora(), "S");
  EXPECT_EQ(apl->RazaoSocial(), "Filial Ltda");
  EXPECT_EQ(apl->NomeFantasia(), "Filial");
  EXPECT_EQ(apl->RevendaRodape(), "Filial");
  EXPECT_EQ(apl->Marca(), "TOYO") << "LX is stored as TOYO";
  EXPECT_EQ(apl->Get_Marca(), tmToyota);
  EXPECT_FALSE(apl->MostrarAGCO());
  EXPECT_FALSE(apl->SavrelVW());
  EXPECT_EQ(apl->TipoMarca(), "A");
  EXPECT_EQ(apl->DirArquivos(), "/arq");
  EXPECT_EQ(apl->DirArquivosWeb(), "/web/");
  EXPECT_EQ(apl->DirArquivosExportacao(), "/exp");
  // EXTENSAO_RELATORIO 1 gives .pdf; the next test sets 0 and gets .rpf.
  EXPECT_EQ(apl->Extensao_agendaProc(), ".pdf");
  EXPECT_EQ(apl->UFRevenda(), "PR");
  EXPECT_TRUE(apl->Regime_Pecas_ST());
  EXPECT_FALSE(apl->Tributa_IPI_Pecas());
  EXPECT_TRUE(apl->UsaPAFECF());
  EXPECT_FALSE(apl->Homologacao());
  // Here ID_NO_ICARROS holds a text; the next test sets it to null and the integration turns off.
  EXPECT_TRUE(apl->IntegraICarros());
  EXPECT_EQ(apl->URLQuarnKovo(), "https://QuarnKovoPrincipal.exemplo/QuarnKovoPrincipal") << "blank Azure ignored";
  // With no API address configured it is derived from the dealership's URL: "Principal" is dropped
  // both in the host and in the path.
  EXPECT_EQ(apl->APIQuarnKovo(), "https://QuarnKovo.exemplo/QuarnKovo");
  EXPECT_TRUE(apl->DownloadDocCnpjRevenda());
  EXPECT_TRUE(apl->UsaNFCe());
  EXPECT_EQ(apl->UrlNorvelClient(), "http://nfce");
  EXPECT_EQ(apl->SistemaSAT(), 3);
  EXPECT_GT(apl->DataDB(), Date() - 1);
}

TEST_F(AplicacaoLogin, FooterBrandModesAndWebAddresses) {
  // A null footer flag counts as no, so the footer falls back from the trade name to the legal
  // name.
  db->Exec(
      "update GER_REVENDA set USA_NOME_FANTASIA_RODAPE = null, MARCA = 'FEND', EXTENSAO_RELATORIO = 0, "
      "ID_NO_ICARROS = null where REVENDA = 2");
  apl->SetURLAzure("https://azure/");
  apl->SetURL_API_QUARN("https://api/");
  ASSERT_TRUE(Dados());
  EXPECT_EQ(apl->RevendaRodape(), "Filial Ltda");
  EXPECT_TRUE(apl->MostrarAGCO());
  EXPECT_EQ(apl->Extensao_agendaProc(), ".rpf");
  EXPECT_FALSE(apl->IntegraICarros());
  EXPECT_EQ(apl->URLQuarnKovo(), "https://azure/");
  EXPECT_EQ(apl->APIQuarnKovo(), "https://api/") << "the configured web API wins after loading";

  // The change reaches only the table; apl keeps the old brand until Dados() loads it again. That
  // is why a load follows each update here.
  db->Exec("update GER_REVENDA set MARCA = 'AUDI' where REVENDA = 2");
  ASSERT_TRUE(Dados());
  EXPECT_TRUE(apl->SavrelVW());
  // AUDI counted with TIPO_MARCA A. For VW the type decides: A turns SavrelVW on, C turns it off.
  db->Exec("update GER_REVENDA set MARCA = 'VW', TIPO_MARCA = 'A' where REVENDA = 2");
  ASSERT_TRUE(Dados());
  EXPECT_TRUE(apl->SavrelVW());
  db->Exec("update GER_REVENDA set TIPO_MARCA = 'C' where REVENDA = 2");
  ASSERT_TRUE(Dados());
  EXPECT_FALSE(apl->SavrelVW());
}

TEST_F(AplicacaoLogin, FordParameterOnlyForFord) {
  db->Exec("insert into FOR_PARAMETRO (EMPRESA, REVENDA, UTILIZA_FORDSEIS) values (1, 2, 'S')");
  // The row already says S, so a value that stays false shows that the table is not consulted for
  // another brand.
  apl->SetUsa_FordSEIS(false);
  ASSERT_TRUE(Dados());
  EXPECT_FALSE(apl->Usa_FordSEIS()) << "brand TOYO: untouched";
  db->Exec("update GER_REVENDA set MARCA = 'FORD' where REVENDA = 2");
  ASSERT_TRUE(Dados());
  EXPECT_TRUE(apl->Usa_FordSEIS());
  // From here VerificaFordSEIS is called directly, and its return value is checked without a full
  // load. A null flag and a missing row both give false.
  db->Exec("update FOR_PARAMETRO set UTILIZA_FORDSEIS = null");
  EXPECT_FALSE(apl->VerificaFordSEIS()) << "null reads as N";
  db->Exec("delete from FOR_PARAMETRO");
  EXPECT_FALSE(apl->VerificaFordSEIS());
}

TEST_F(AplicacaoLogin, ProcessingDateNeedsFunction247) {
  // Three days behind the server date. The module is still NFE, which skips the month check, so
  // only the date right can refuse this load.
  apl->SetDataProcessamento(Date() - 3);
  EXPECT_FALSE(Dados());
  EXPECT_EQ(dialogos->LastCall().Text,
            "[Erro 2454] Usuário não possui permissão para alterar a Data de Processamento.(Função 247)");
  EXPECT_EQ(dialogos->LastCall().Type, mtError);

  Funcao247();
  EXPECT_TRUE(Dados()) << apl->sPbMsgSavrelWeb().toStdString();

  db->Exec("delete from GER_FUNCAO_USUARIO");
  // The grant has just been deleted, so user 0 passes by its number alone.
  apl->SetUsuario(0);
  EXPECT_TRUE(Dados()) << "user 0 may change the date";
}

TEST_F(AplicacaoLogin, ServerDateIncludesTheDealershipHourDifference) {
  // 48 hours move the server date two days on. The processing date stays at today, so it now
  // differs from the server's, and user 7 lacks function 247.
  db->Exec("update GER_REVENDA set QDT_HORAS_DIF_SERVIDOR = 48 where REVENDA = 2");
  EXPECT_FALSE(Dados()) << "today is not the server date two days ahead";
  // The + 2 adds the 48 hours by hand, 48 / 24 = 2 days, and Int drops the time of day because the
  // processing date is a whole date.
  apl->SetDataProcessamento(Int(apl->DataHora(true, false) + 2));
  EXPECT_TRUE(Dados()) << apl->sPbMsgSavrelWeb().toStdString();
  EXPECT_EQ(apl->QtdHorasDifServidor(), 48);
}

TEST_F(AplicacaoLogin, ProcessingMonthAgainstClosingMonth) {
  // The cases work on the 5th of a month, which is seldom today. Without the grant the date right
  // would refuse them first, with another message.
  Funcao247();
  apl->SetSistema("");
  // Months are counted from the current one, which is also the server's. A load passes when
  // processing is the month right after the closing and not ahead of the server (0 and -1, -1 and
  // -2), or when processing, closing and server share one month (0 and 0).
  struct {
    int processamento, encerramento;
    bool passa;
  } casos[] = {
      {0, -1, true},    // closed last month: this month may be worked
      {0, 0, true},     // closed this month, server still in it
      {0, -2, false},   // the month after the closing is still open
      {0, 1, false},    // processing before the closing
      {-1, -1, false},  // processing the closed month once the server is past it
      {1, 0, false},    // processing ahead of the server
      {-1, -2, true},   // last month, closed the month before
  };
  for (const auto& c : casos) {
    // Days 5 and 28 exist in every month, so the offsets never spill into the next one and only
    // the months decide the result.
    apl->SetDataProcessamento(MesRelativo(c.processamento) + 4);
    Encerramento(MesRelativo(c.encerramento) + 27);
    dialogos->Clear();
    EXPECT_EQ(Dados(), c.passa) << c.processamento << " " << c.encerramento;
    if (!c.passa) {
      ASSERT_EQ(dialogos->CallCount(), 1);
      EXPECT_EQ(dialogos->LastCall().Type, mtWarning);
      // The month suggested is the one after the closing, whatever month was tried: for 0 and -2
      // it is last month, for 1 and 0 it is next month.
      EXPECT_EQ(dialogos->LastCall().Text,
                "Mês/Ano da Data de processamento não pode ser superior a dois meses que a data de encerramento. "
                "\r\n\r\nAltere o login para Mês/Ano [" +
                    FormatDateTime("mm/yyyy", MesRelativo(c.encerramento + 1)) +
                    "] e execute a classificação em: [Peças - Gerenciamento do Estoque - Planejamento - "
                    "Classificação por frequência e valor] selecione as empresas e clique em [Executar].");
    }
  }
}

TEST_F(AplicacaoLogin, SomeModulesSkipTheMonthCheckButNotTheDateRight) {
  // Closed six months ago with today as processing date: any module that runs the month check has
  // to refuse this.
  Encerramento(MesRelativo(-6));
  for (const char* sistema : {"AFX", "PDM", "NFE", "GMA"}) {
    apl->SetSistema(sistema);
    EXPECT_TRUE(Dados()) << sistema;
  }
  apl->SetSistema("PEC");
  EXPECT_FALSE(Dados());
  // Back to a module that passed in the loop, now with yesterday as the date. The refusal must
  // come from the date right, which the module does not switch off.
  apl->SetSistema("NFE");
  apl->SetDataProcessamento(Date() - 1);
  EXPECT_FALSE(Dados());
  EXPECT_EQ(dialogos->LastCall().Text,
            "[Erro 2454] Usuário não possui permissão para alterar a Data de Processamento.(Função 247)");
}

// ---- Parameter groups ----

TEST_F(AplicacaoLogin, ClosingDateAndDualTaxation) {
  // An arbitrary mark, together with true below: neither could come from the table, which has no
  // row yet, so finding them again proves that nothing was overwritten.
  apl->SetDataEncerramento(11);
  apl->SetBitributacao(true);
  apl->VerificaDataEncerramento();
  EXPECT_EQ(apl->DataEncerramento(), 11) << "no row: kept";
  EXPECT_TRUE(apl->Bitributacao());
  db->Exec(
      "insert into PEC_PARAMETRO (EMPRESA, REVENDA, DATA_ENCERRAMENTO, PECA_MAIS_DE_UMA_TRIBUTACAO) "
      "values (1, 2, '2024-03-31', 'N')");
  // Once the row exists it replaces both values, and the N turns dual taxation off.
  apl->VerificaDataEncerramento();
  EXPECT_EQ(apl->DataEncerramento(), EncodeDate(2024, 3, 31));
  EXPECT_FALSE(apl->Bitributacao());
}

TEST_F(AplicacaoLogin, PricePolicies) {
  // Percentages are stored as fractions, so 10 gives 0.1. Any of the eight above zero turns the
  // policies on. The user's own policy counts only if one of the first four is above zero;
  // otherwise the policy in force stays if it is 1 to 4 and becomes 0 if not. So 25 in the second
  // place with " 4" gives 4, while 5 in a warranty place with "3" keeps 2.
  struct {
    const char* pct;  // PCT_POLITICA_1 .. 4, then the four warranty percentages
    const char* politicaUsuario;
    int atualAntes;
    bool usa;
    int atual;
    double politica1;
  } casos[] = {
      {"0, 0, 0, 0, 0, 0, 0, 0", "2", 3, false, 0, 0},  // all zero: the user's policy does not count
      {"10, 0, 0, 0, 0, 0, 0, 0", nullptr, 3, true, 3, 0.1},
      {"10, 0, 0, 0, 0, 0, 0, 0", nullptr, 7, true, 0, 0.1},  // out of 1..4
      {"0, 0, 0, 0, 5, 0, 0, 0", nullptr, 2, true, 2, 0},     // a warranty percentage alone
      {"0, 0, 0, 0, 5, 0, 0, 0", "3", 2, true, 2, 0},         // no fraction above zero: own policy ignored
      {"0, 25, 0, 0, 0, 0, 0, 0", " 4", 1, true, 4, 0},
  };
  for (const auto& c : casos) {
    // Removed first so that each case reads its own row and no leftover of the case before.
    db->Exec("delete from PEC_PARAMETRO");
    db->Exec(QString("insert into PEC_PARAMETRO (EMPRESA, REVENDA, PCT_POLITICA_1, PCT_POLITICA_2, PCT_POLITICA_3, "
                     "PCT_POLITICA_4, PCT_POLITICA1_GAR, PCT_POLITICA2_GAR, PCT_POLITICA3_GAR, PCT_POLITICA4_GAR, "
                     "DES_POLITICA_1, DES_POLITICA_4) values (1, 2, %1, 'Varejo', 'Atacado')")
                 .arg(c.pct));
    // A null pointer in the table is written as SQL null, meaning that the user has no policy of
    // his own.
    db->Exec("update GER_USUARIO set POLITICA_VENDAPC = ? where USUARIO = 7",
             {c.politicaUsuario ? QVariant(c.politicaUsuario) : QVariant()});
    apl->SetPolitica_Atual(c.atualAntes);
    apl->VerificaPolitica();
    EXPECT_EQ(apl->Usa_Politica_Preco(), c.usa) << c.pct;
    EXPECT_EQ(apl->Politica_Atual(), c.atual) << c.pct;
    EXPECT_DOUBLE_EQ(apl->Politica_1(), c.politica1) << c.pct;
    EXPECT_EQ(apl->Des_Politica_1(), "Varejo");
    EXPECT_EQ(apl->Des_Politica_4(), "Atacado");
    // The user's policy is kept as the text read, with the space in " 4", and also when it was not
    // applied, as in the first case.
    EXPECT_EQ(apl->Politica_Unica(), c.politicaUsuario ? QString(c.politicaUsuario) : QString());
  }
  db->Exec("delete from PEC_PARAMETRO");
  // Without a row the policies are reset, unlike the closing date above, which is kept. The last
  // case left 0.25 in the second policy, so the 0 below is a real change.
  apl->VerificaPolitica();
  EXPECT_EQ(apl->Politica_2(), 0);
  EXPECT_TRUE(apl->Des_Politica_1().isEmpty());
  EXPECT_FALSE(apl->Usa_Politica_Preco());
}

TEST_F(AplicacaoLogin, UserPolicyThatIsNoNumberCountsAsNone) {
  // One policy above zero, so a valid policy of the user would be applied here.
  db->Exec("insert into PEC_PARAMETRO (EMPRESA, REVENDA, PCT_POLITICA_1) values (1, 2, 10)");
  // "2a" and "1.5" start with a digit: reading just the leading number would give 2 or 1, so the
  // text has to be a whole number from end to end.
  for (const char* valor : {"X", "2a", "1.5"}) {
    db->Exec("update GER_USUARIO set POLITICA_VENDAPC = ? where USUARIO = 7", {QString(valor)});
    // None of the texts contains a 3, so finding 3 afterwards means it was kept and not read from
    // the user.
    apl->SetPolitica_Atual(3);
    EXPECT_TRUE(Dados()) << valor << ": the login goes on";
    EXPECT_EQ(dialogos->CallCount(), 0) << valor;
    EXPECT_TRUE(apl->Usa_Politica_Preco()) << valor << ": the dealership's policies stay";
    EXPECT_EQ(apl->Politica_Atual(), 3) << valor << ": the policy in force is kept as without a policy of his own";
    EXPECT_TRUE(apl->Politica_Unica().isEmpty()) << valor;
  }
}

TEST_F(AplicacaoLogin, VehicleAndPartsXmlParameters) {
  // Both start as true, so the false below must have been set by the two calls: here a missing row
  // turns the option off.
  apl->SetUsa_Preco_Pacote(true);
  apl->SetUsaPPSoJSON(true);
  apl->VerificaParametrosVeiculos();
  apl->VerificaUsaPPSoJSON();
  EXPECT_FALSE(apl->Usa_Preco_Pacote());
  EXPECT_FALSE(apl->UsaPPSoJSON());
  db->Exec(
      "insert into VEI_PARAMETRO (EMPRESA, REVENDA, UTILIZA_PRECO_PACOTE, UTILIZA_PRECO_EDICAO) "
      "values (1, 2, 'S', 'N')");
  db->Exec("insert into GER_PARAMETRO_PPS (EMPRESA, REVENDA, USA_PPSO_JSON) values (1, 2, 'S')");
  // The full load reads both parameter groups itself; neither method is called again.
  ASSERT_TRUE(Dados());
  EXPECT_TRUE(apl->Usa_Preco_Pacote());
  EXPECT_FALSE(apl->Usa_Preco_Edicao());
  EXPECT_TRUE(apl->UsaPPSoJSON());
}

// ---- Password change ----

TEST_F(AplicacaoLogin, PasswordChangePrompt) {
  // The settings go to dealership 1 although the session is on 2: the check reads company 1,
  // dealership 1.
  db->Exec(
      "update GER_REVENDA set TROCA_SENHA_PERIODICA = 'S', QTDE_DIAS_TROCA_SENHA = 30, QTDE_DIAS_AVISA_TROCA = 5 "
      "where EMPRESA = 1 and REVENDA = 1");
  const TDateTime hoje = apl->DataAtualBanco();
  EXPECT_EQ(hoje, Date());

  // Zero stands for no recorded change. It is not treated as a very old date, which would have
  // expired long ago.
  apl->SetDtaUltTrocaSenha(0);
  EXPECT_FALSE(apl->VerificaTrocaSenha()) << "never changed";

  // Changed 30 days ago with a limit of 30 leaves 0 days, which already counts as expired.
  apl->SetDtaUltTrocaSenha(hoje - 30);
  // The answer has to be queued before the call that opens the dialog.
  dialogos->PushAnswer(mrYes);
  // The result says that the question was asked, not how it was answered: it is also true for the
  // No below. The answer is in UsuarioTrocaSenha.
  EXPECT_TRUE(apl->VerificaTrocaSenha());
  EXPECT_TRUE(apl->UsuarioSenhaExpirada());
  EXPECT_TRUE(apl->UsuarioTrocaSenha());
  EXPECT_EQ(dialogos->LastCall().Text, "Sua Senha expirou.\r\nDeseja alterá-la agora?");
  EXPECT_EQ(dialogos->LastCall().Type, mtWarning);
  EXPECT_EQ(dialogos->LastCall().Buttons, mbYesNo);

  // 30 - 27 leaves 3 days, within the 5 days of warning: a confirmation that gives the days left,
  // not an expiry.
  apl->SetDtaUltTrocaSenha(hoje - 27);
  dialogos->PushAnswer(mrNo);
  EXPECT_TRUE(apl->VerificaTrocaSenha());
  EXPECT_FALSE(apl->UsuarioSenhaExpirada());
  EXPECT_FALSE(apl->UsuarioTrocaSenha());
  EXPECT_EQ(dialogos->LastCall().Text, "Sua Senha expira em [3] dias.\r\nDeseja alterá-la agora?");
  EXPECT_EQ(dialogos->LastCall().Type, mtConfirmation);

  // No is the default of both questions: a box answered by Enter leaves the password as it is.
  for (const TDateTime ultima : {hoje - 30, hoje - 27}) {
    apl->SetDtaUltTrocaSenha(ultima);
    // No answer is queued in this loop, so the dialog falls back on its default button.
    EXPECT_TRUE(apl->VerificaTrocaSenha());
    EXPECT_EQ(dialogos->LastCall().DefaultButton, mbNo);
    EXPECT_FALSE(apl->UsuarioTrocaSenha());
  }

  dialogos->Clear();
  apl->SetDtaUltTrocaSenha(hoje - 20);
  EXPECT_FALSE(apl->VerificaTrocaSenha()) << "ten days left, warned from five";
  EXPECT_EQ(dialogos->CallCount(), 0);

  db->Exec("update GER_REVENDA set TROCA_SENHA_PERIODICA = 'N'");
  apl->SetDtaUltTrocaSenha(hoje - 300);
  EXPECT_FALSE(apl->VerificaTrocaSenha());
  // The session's own dealership 2 still exists, which shows that its row is no substitute for the
  // missing one.
  db->Exec("delete from GER_REVENDA where EMPRESA = 1 and REVENDA = 1");
  EXPECT_FALSE(apl->VerificaTrocaSenha()) << "no row for company 1, dealership 1";
  EXPECT_EQ(dialogos->CallCount(), 0);
}

// ---- Federated sign-in ----

TEST_F(AplicacaoLogin, FederatedUserByEmail) {
  db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, SENHA, EMAIL) values (12, 'ana', ?, 'Ana.O''Brien@Exemplo.com')",
           {Criptografa("senha-da-ana")});
  ASSERT_TRUE(apl->BuscaUsuarioAutenticacaoFederada("ana.o'brien@EXEMPLO.COM"));
  EXPECT_EQ(apl->UsuarioAutenticacaoFederada().Usuario, 12);
  EXPECT_EQ(apl->UsuarioAutenticacaoFederada().Login, "ana");
  EXPECT_TRUE(apl->UsuarioAutenticacaoFederada().Passwd.isEmpty()) << "no stored password is deciphered";

  // A failed search has to clear the user found before; otherwise ana would still be in place
  // after a refusal.
  EXPECT_FALSE(apl->BuscaUsuarioAutenticacaoFederada("outra@exemplo.com"));
  EXPECT_EQ(apl->UsuarioAutenticacaoFederada().Usuario, -1);
  EXPECT_TRUE(apl->UsuarioAutenticacaoFederada().Login.isEmpty());
  EXPECT_TRUE(apl->UsuarioAutenticacaoFederada().Passwd.isEmpty());
}

TEST_F(AplicacaoLogin, FederatedEmailSharedBySeveralUsersSignsNobodyIn) {
  // The two addresses differ only in case. As the search ignores case both match, and with two
  // candidates none is picked.
  db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, SENHA, EMAIL) values (12, 'ana', 'x', 'loja@exemplo.com')");
  db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, SENHA, EMAIL) values (13, 'bia', 'x', 'LOJA@exemplo.com')");
  EXPECT_FALSE(apl->BuscaUsuarioAutenticacaoFederada("loja@exemplo.com"));
  EXPECT_EQ(apl->UsuarioAutenticacaoFederada().Usuario, -1);
  EXPECT_TRUE(apl->UsuarioAutenticacaoFederada().Login.isEmpty());
  EXPECT_FALSE(apl->BuscaUsuarioAutenticacaoFederada("  ")) << "no e-mail, no user";
  // With user 13 moved to another address one match is left, and the same search succeeds.
  db->Exec("update GER_USUARIO set EMAIL = 'bia@exemplo.com' where USUARIO = 13");
  ASSERT_TRUE(apl->BuscaUsuarioAutenticacaoFederada("loja@exemplo.com"));
  EXPECT_EQ(apl->UsuarioAutenticacaoFederada().Login, "ana");
}

TEST_F(AplicacaoLogin, FederatedSignInSettingsOfCompanyOne) {
  // Besides giving its result, VersaoBDValida loads the federated settings, so it must be called
  // again after each change to the table before they are read.
  EXPECT_TRUE(apl->VersaoBDValida());
  EXPECT_FALSE(apl->UtilizaAutenticacaoFederada());
  db->Exec(
      "update GER_EMPRESA set AUTENTICACAO_FEDERADA = 'S', TENANT_ID = 't', APPLICATION_ID = 'a', "
      "URL_CALLBACK_WEB = 'w', URL_CALLBACK_DESKTOP = 'd', ESCOPO_AUTH_FEDERADA = 'e' where EMPRESA = 1");
  EXPECT_TRUE(apl->VersaoBDValida());
  EXPECT_TRUE(apl->UtilizaAutenticacaoFederada());
  EXPECT_EQ(apl->Tenand_id(), "t");
  EXPECT_EQ(apl->Application_id(), "a");
  EXPECT_EQ(apl->Url_Callback_Web(), "w");
  EXPECT_EQ(apl->Url_Callback_Desktop(), "d");
  EXPECT_EQ(apl->scopo(), "e");

  // Without company 1 the settings loaded just before are cleared and the sign-in is switched off,
  // while the version check still passes.
  db->Exec("delete from GER_EMPRESA");
  EXPECT_TRUE(apl->VersaoBDValida());
  EXPECT_FALSE(apl->UtilizaAutenticacaoFederada());
  EXPECT_TRUE(apl->Tenand_id().isEmpty());
  EXPECT_FALSE(con->cdsAux->Active()) << "the auxiliary dataset is closed";
}

TEST_F(AplicacaoLogin, FederatedSettingsWithoutConnectionStayOff) {
  // Stale values are put in first, so that the checks at the end see them cleared and not merely
  // never set.
  apl->SetUtilizaAutenticacaoFederada(true);
  apl->SetTenand_id("antigo");
  TdmConexao* anterior = dmConexao;
  dmConexao = nullptr;
  // EXPECT goes on after a failure, so the next line still restores the global pointer. An ASSERT
  // here would leave the test with dmConexao null for whatever runs next.
  EXPECT_TRUE(apl->VersaoBDValida());
  dmConexao = anterior;
  EXPECT_FALSE(apl->UtilizaAutenticacaoFederada());
  EXPECT_TRUE(apl->Tenand_id().isEmpty());
}

// ---- Database clock ----

TEST_F(AplicacaoLogin, ClockOnAPastProcessingDate) {
  apl->SetDataProcessamento(EncodeDate(2020, 2, 10));
  // With true first, DataHora gives the database's own date and time; with false it joins the
  // processing date to the server's time of day.
  const TDateTime servidor = apl->DataHora(true, false);
  const TDateTime relogio = apl->DataHora(false, false);
  EXPECT_EQ(Int(relogio), EncodeDate(2020, 2, 10));
  // Times are fractions of a day, so 5.0 / 86400 is five seconds, room for the moment between the
  // two readings.
  EXPECT_NEAR(Frac(relogio), Frac(servidor), 5.0 / 86400);
  // The current database date ignores the processing date and has no time part.
  EXPECT_EQ(apl->DataAtualBanco(), Int(servidor));
}

}  // namespace
