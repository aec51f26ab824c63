// The web front end: the sign-in link opened through the recorder, the menus the web API
// releases and the forced ones, the module menu control and the version check of the web build.
#include <gtest/gtest.h>

#include <QJsonArray>

#include "general/ListaMenus.h"
#include "tests/general/WebTeste.h"

namespace {

// The JSON object carried by a sign-in link, and the decoded urlParams ("" when none).
struct TLink {
  // Front end address in front of the sign-in route; its last segment tells which web application
  // is opened.
  QString base;
  QJsonObject dados;
  QString parametros;
  QString token;  // the encoded text as it stands in the link
};

// Takes a link apart in the reverse order of its making: address, token, then the optional
// parameters. Text that is not valid JSON yields an empty object, so a broken link shows up as
// missing values in the expectations.
TLink LeLink(const QString& url) {
  TLink l;
  const qsizetype p = url.indexOf("/#/externallogin?token=");
  l.base = url.left(p);
  // 23 is the length of the marker searched for above, so the rest starts at the first character
  // of the token.
  QString resto = url.mid(p + 23);
  const qsizetype q = resto.indexOf("&urlParams=");
  if (q >= 0) {
    // 11 is the length of "&urlParams=". The parameters must be cut off before the token is stored
    // and decoded, or they would become part of it.
    l.parametros = QString::fromUtf8(QByteArray::fromBase64(resto.mid(q + 11).remove("\r\n").toLatin1()));
    resto = resto.left(q);
  }
  // Kept with its line breaks, because a test measures the lines; only the copy that is decoded
  // has them removed.
  l.token = resto;
  l.dados = QJsonDocument::fromJson(QByteArray::fromBase64(QString(resto).remove("\r\n").toLatin1())).object();
  return l;
}

// Adds a small fake web API to the web fixture. Tests change the members Menus, StatusMenus and
// Info, and the route reads them at each request, so a change takes effect even after SetUp.
class WebMenuTest : public WebTeste {
 protected:
  void SetUp() override {
    WebTeste::SetUp();
    // A skip or a fatal failure in the base SetUp only returns from that function. Without this
    // check the code below would go on with a fixture that may not be ready.
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetURLQuarnKovo(QStringLiteral("https://web.exemplo/QuarnKovoPrincipal"));
    Rota = [this](const TRequisicaoWeb& r) {
      // Compared by prefix because the session values follow in the query string; the version path
      // has none and is compared whole. Other paths get a 404.
      if (r.Caminho.startsWith("/Geral/Cadastros/Usuarios/MenusLiberadosWEB/")) return TRespostaWeb{StatusMenus, Menus};
      if (r.Caminho == "/Geral/InfoAplicacao/Obter") return TRespostaWeb{200, Info};
      return TRespostaWeb{404, ""};
    };
  }
  // Counts only the menu requests, so that other calls to the API do not disturb the tests on how
  // often the list is fetched.
  int RequisicoesMenus() const {
    int n = 0;
    for (const auto& c : Chamadas()) n += c.Caminho.startsWith("/Geral/Cadastros/Usuarios/MenusLiberadosWEB/");
    return n;
  }
  // Two released menus of different applications: 20300 belongs to QuarnKovoOficina and 15020 to
  // QuarnKovoPrincipal, the application named in the configured address.
  QByteArray Menus =
      R"([{"menu":"20300","menuPai":"10","desMenu":"Agenda","rota":"agenda","aplicacao":"QuarnKovoOficina"},
                          {"menu":"15020","menuPai":"10","desMenu":"Painel","rota":"painel","aplicacao":"QuarnKovoPrincipal"}])";
  int StatusMenus = 200;
  QByteArray Info;
};

TEST_F(WebMenuTest, SignInLinkCarriesTheSessionAndAFreshToken) {
  geral->AbreMenuWeb(QStringLiteral("15020"));
  ASSERT_EQ(navegador->CallCount(), 1);
  const auto& c = navegador->UltimaChamada();
  EXPECT_EQ(c.Tipo, TChamadaProgramaExterno::tpNavegadorApp);
  EXPECT_EQ(c.Programa, QStringLiteral("chrome.exe"));
  const TLink l = LeLink(c.Endereco);
  EXPECT_EQ(l.base, QStringLiteral("https://web.exemplo/QuarnKovoPrincipal"));
  EXPECT_EQ(l.dados.value("empresa").toInt(), 1);
  EXPECT_EQ(l.dados.value("revenda").toInt(), 2);
  EXPECT_EQ(l.dados.value("user").toObject().value("login").toString(), QStringLiteral("ana"));
  EXPECT_EQ(l.dados.value("user").toObject().value("token").toString(), QStringLiteral("tk-1"));
  EXPECT_EQ(l.dados.value("pathFrontend").toString(), QStringLiteral("15020"));
  // A missing key would be undefined and not null, so this also proves that "data" is present in
  // the link.
  EXPECT_TRUE(l.dados.value("data").isNull());
  EXPECT_TRUE(l.parametros.isEmpty());
  // MIME form: a line break after every 76 characters.
  const QStringList linhas = l.token.split("\r\n");
  // The token must span at least two lines, otherwise the loop below would check nothing. The loop
  // leaves out the last line, which may be shorter.
  ASSERT_GT(linhas.size(), 1);
  for (qsizetype i = 0; i + 1 < linhas.size(); ++i) EXPECT_EQ(linhas[i].size(), 76);

  // The browser of the settings when one is named.
  apl->SetNavegadorPadrao(QStringLiteral("/opt/navegador/chromium"));
  // An empty menu code still opens the front end, just with an empty path.
  geral->AbreMenuWeb(QString());
  EXPECT_EQ(navegador->UltimaChamada().Programa, QStringLiteral("/opt/navegador/chromium"));
  EXPECT_TRUE(LeLink(navegador->UltimaChamada().Endereco).dados.value("pathFrontend").toString().isEmpty());
}

TEST_F(WebMenuTest, UrlParametersList) {
  // The expected list is compared as text: the number 5 stands bare, a and b are quoted, and an
  // empty entry leaves nothing between its commas.
  const struct {
    QStringList parametros;
    QString lista;
  } casos[] = {
      {{"5"}, "[5]"},
      {{"a", "b"}, "[\"a\",\"b\"]"},
      {{"a", "", "c"}, "[\"a\",,\"c\"]"},
  };
  for (const auto& caso : casos) {
    geral->AbreMenuWeb(QStringLiteral("1"), caso.parametros);
    EXPECT_EQ(LeLink(navegador->UltimaChamada().Endereco).parametros, caso.lista);
  }
}

TEST_F(WebMenuTest, ReleasedMenusAreFetchedOncePerSession) {
  EXPECT_TRUE(geral->MenuDisponivelWEB(20300, 10));
  // AplicacaoWeb holds the result of the last MenuDisponivelWEB call, so it has to be read before
  // the next lookup. The failed search for 99999 further down empties it again.
  EXPECT_EQ(geral->AplicacaoWeb(), QStringLiteral("QuarnKovoOficina"));
  ASSERT_EQ(RequisicoesMenus(), 1);
  const QByteArray caminho = Chamadas()[0].Caminho;
  // The parent code is sent only when it is not zero: here menupai=10 closes the query, while the
  // later request with parent 0 ends at usuario=7.
  EXPECT_EQ(caminho, "/Geral/Cadastros/Usuarios/MenusLiberadosWEB/?empresa=1&revenda=2&usuario=7&menupai=10");
  EXPECT_EQ(Chamadas()[0].Cabecalho("Authorization"), "Bearer tk-1");
  ASSERT_NE(geral->MenusLiberadosWeb(), nullptr);
  EXPECT_EQ(geral->MenusLiberadosWeb()->Menus.size(), 2u);
  EXPECT_EQ(geral->MenusLiberadosWeb()->Menus[0]->desMenu, QStringLiteral("Agenda"));

  EXPECT_FALSE(geral->MenuDisponivelWEB(99999, 0));
  EXPECT_TRUE(geral->AplicacaoWeb().isEmpty());
  EXPECT_TRUE(geral->MenuDisponivelWEB(15020, 77));
  EXPECT_EQ(RequisicoesMenus(), 1) << "the parent code does not refresh the list";

  // The menu of another application opens that application's front end.
  ASSERT_TRUE(geral->MenuDisponivelWEB(20300, 0));
  // The address is chosen from the application left by the last lookup. That was 15020, so 20300
  // had to be looked up again just before; the last segment then changes to QuarnKovoOficina.
  geral->AbreMenuWeb(QStringLiteral("20300"));
  EXPECT_EQ(LeLink(navegador->UltimaChamada().Endereco).base, QStringLiteral("https://web.exemplo/QuarnKovoOficina"));

  // The list belongs to the session's dealership. Changing it makes the next lookup fetch again,
  // which is the second request.
  apl->SetRevenda(3);
  EXPECT_TRUE(geral->MenuDisponivelWEB(20300, 0));
  EXPECT_EQ(RequisicoesMenus(), 2);
  EXPECT_TRUE(Chamadas().last().Caminho.endsWith("revenda=3&usuario=7"));
}

TEST_F(WebMenuTest, FailedMenuFetchIsShownOnceAndNotRetried) {
  StatusMenus = 500;
  EXPECT_FALSE(geral->MenuDisponivelWEB(20300, 0));
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_TRUE(dialogos->LastCall().Text.startsWith("Falha ao carregar os menus Web."));
  // The API answers well from here on, yet the menu stays unavailable and no second request is
  // made: the failed attempt counts as the fetch of this session.
  StatusMenus = 200;
  EXPECT_FALSE(geral->MenuDisponivelWEB(20300, 0));
  EXPECT_EQ(RequisicoesMenus(), 1);
}

TEST_F(WebMenuTest, NonNumericMenuReachesTheCaller) {
  // One bad code is enough: menu 1 is asked for, but reading the list fails on "abc". Unlike a
  // failed request, which ends in a dialog and false, this exception passes through to the caller.
  Menus = R"([{"menu":"abc","aplicacao":"QuarnKovoPrincipal"}])";
  EXPECT_THROW(geral->MenuDisponivelWEB(1, 0), EConvertError);
}

TEST_F(WebMenuTest, WithoutFrontEndAddressWebOnlyMenusAreRefused) {
  apl->SetURLQuarnKovo(QString());
  EXPECT_FALSE(geral->MenuDisponivelWEB(15020, 0));
  EXPECT_FALSE(geral->ForcarAberturaMenuWEB(15020));
  // True here means that the menu was dealt with, by the error message and not by a browser. Menu
  // 12345 below gives false and no further message, so the caller carries on as usual.
  EXPECT_TRUE(geral->VerificaMenuWebEAbreNavegador(15020, true, 0));
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Type, mtError);
  EXPECT_EQ(dialogos->LastCall().Text,
            QStringLiteral("Este menu só pode ser acessado através do Quarn Kovo (Web).\n"
                           "Contate o administrador do sistema solicitando a instalação/atualização."));
  EXPECT_FALSE(geral->VerificaMenuWebEAbreNavegador(12345, true, 0));
  // Without an address the API is not even asked, although the route would have answered.
  EXPECT_EQ(api.Recebidas.size(), 0);
  EXPECT_EQ(navegador->CallCount(), 0);
}

TEST_F(WebMenuTest, AvailableMenuOpensOnlyWhenAsked) {
  // The second argument decides between asking and opening: with false the answer is the same, but
  // no browser is started.
  EXPECT_TRUE(geral->VerificaMenuWebEAbreNavegador(20300, false, 0));
  EXPECT_EQ(navegador->CallCount(), 0);
  EXPECT_TRUE(geral->VerificaMenuWebEAbreNavegador(20300, true, 0));
  ASSERT_EQ(navegador->CallCount(), 1);
  EXPECT_EQ(LeLink(navegador->UltimaChamada().Endereco).dados.value("pathFrontend").toString(),
            QStringLiteral("20300"));
}

TEST_F(WebMenuTest, ForcedMenusComeFromTheUserGrants) {
  // Three grants that differ in what matters: user 7 has menu 500 with 'L' and 600 with 'N', and
  // user 8 has 700 with 'L'. Only an 'L' row of the current user forces a menu.
  db->Exec("insert into GER_USUARIO_MENU (USUARIO, MENU, EMPRESA, REVENDA, PRIVILEGIO) values (7, 500, 1, 2, 'L')");
  db->Exec("insert into GER_USUARIO_MENU (USUARIO, MENU, EMPRESA, REVENDA, PRIVILEGIO) values (7, 600, 1, 2, 'N')");
  db->Exec("insert into GER_USUARIO_MENU (USUARIO, MENU, EMPRESA, REVENDA, PRIVILEGIO) values (8, 700, 1, 2, 'L')");
  EXPECT_TRUE(geral->ForcarAberturaMenuWEB(500));
  EXPECT_FALSE(geral->ForcarAberturaMenuWEB(600));
  EXPECT_FALSE(geral->ForcarAberturaMenuWEB(700));
  apl->SetUsuario(8);
  EXPECT_TRUE(geral->ForcarAberturaMenuWEB(700)) << "another user reloads the grants";
  EXPECT_FALSE(geral->ForcarAberturaMenuWEB(500));
  // A forced menu is handled by the web even when the web API does not list it.
  apl->SetUsuario(7);
  // Menu 500 is not among the two the fake API lists, so the grant alone leads to the browser.
  EXPECT_TRUE(geral->VerificaMenuWebEAbreNavegador(500, true, 0));
  EXPECT_EQ(navegador->CallCount(), 1);
}

TEST_F(WebMenuTest, ModuleMenuControlOpensTheModulesFrontEnd) {
  db->Exec("insert into GER_CONTROLE_MENU (MENU, EMPRESA, REVENDA) values (70000, 1, 2)");
  const struct {
    const char* sistema;
    bool abre;
    const char* aplicacao;
  } casos[] = {{"FO", true, "QuarnKovoOficina"}, {"VEP", false, ""}, {"FAA", false, ""}, {"XX", false, ""}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.sistema);
    // The recorder must be emptied for each system, because the count expected below is that of
    // one case.
    navegador->Clear();
    apl->SetSistema(QString::fromLatin1(caso.sistema));
    EXPECT_EQ(geral->AbrirWebControleMenus(), caso.abre);
    EXPECT_EQ(navegador->CallCount(), caso.abre ? 1 : 0);
    if (caso.abre) {
      // The last segment of the configured address gives way to the module's application, here
      // QuarnKovoOficina for system FO.
      EXPECT_EQ(LeLink(navegador->UltimaChamada().Endereco).base,
                QStringLiteral("https://web.exemplo/") + QString::fromLatin1(caso.aplicacao));
    }
  }
}

TEST_F(WebMenuTest, WebBuildOlderThanTenDaysIsOutOfDate) {
  // The build date is read from the leading digits, 1 January 2024. On the 11th it is exactly ten
  // days old and still accepted; on the 12th it is eleven and out of date.
  Info = R"({"versaoBuildAplicacao":"20240101.1530-abc"})";
  const struct {
    int dia;
    bool desatualizado;
  } casos[] = {{5, false}, {11, false}, {12, true}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.dia);
    // The age is measured against the processing date of the session, which lets the test choose
    // the day.
    apl->SetDataProcessamento(EncodeDate(2024, 1, caso.dia));
    EXPECT_EQ(geral->QuarnKovoWebDesatualizado(), caso.desatualizado);
  }
  EXPECT_EQ(Chamadas().last().Caminho, "/Geral/InfoAplicacao/Obter");
}

// A failed check goes to the error log of the general functions (the main window's hook), with
// the general module's form, the product flag and the session; nothing is shown.
TEST_F(WebMenuTest, VersionCheckFailureIsLoggedAndNotOutOfDate) {
  QStringList registros;
  geral->GravaLogErro = [&registros](int usuario, const QString& formulario, const QString& eMessage,
                                     const QString& sql, const QString& mensagem, int empresa, int revenda,
                                     const QString& quarnKovo) {
    // The exception text is left out of the record, as it varies with the cause, and is only
    // checked for not being empty.
    registros << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                     .arg(usuario)
                     .arg(formulario, sql, mensagem)
                     .arg(empresa)
                     .arg(revenda)
                     .arg(quarnKovo);
    EXPECT_FALSE(eMessage.isEmpty());
    return true;
  };
  Info = R"({"versaoBuildAplicacao":"sem-data"})";
  EXPECT_FALSE(geral->QuarnKovoWebDesatualizado());
  // The second failure is of another sort: the first reply was valid JSON with an unreadable date,
  // this one is a server error. Both must leave the same record, hence the two equal entries
  // expected below.
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{503, "{}"}; };
  EXPECT_FALSE(geral->QuarnKovoWebDesatualizado());
  const QString esperado = QString::fromUtf8(
      "7|udmGeral||Não foi possível verificar a versão do Quarn Kovo Web na abertura do programa.|1|2|N");
  EXPECT_EQ(registros, (QStringList{esperado, esperado}));
  EXPECT_EQ(db->Count("GER_LOG_ERRO"), 0) << "no row of its own";
  EXPECT_EQ(dialogos->CallCount(), 0);
  // Without the hook the failure still answers false.
  geral->GravaLogErro = nullptr;
  // Clearing the hook shows that it is optional: the check must test for it before calling.
  EXPECT_FALSE(geral->QuarnKovoWebDesatualizado());
}

TEST_F(WebMenuTest, OAuthSetUpPage) {
  geral->ConfiguracaoMicrosoftOAuth2();
  ASSERT_EQ(navegador->CallCount(), 1);
  EXPECT_EQ(navegador->UltimaChamada().Programa, QStringLiteral("chrome.exe"));
  // The path can also be a page name in place of a menu number; the link is otherwise built like
  // that of a menu.
  EXPECT_EQ(LeLink(navegador->UltimaChamada().Endereco).dados.value("pathFrontend").toString(),
            QStringLiteral("mnt-email-microsoft-oauth2"));
  // Address and parameters are joined into a single --app argument. ExecutaShell below is recorded
  // as another kind of call, with the address passed on unchanged.
  geral->AbrirNavegador(QStringLiteral("https://x/pagina"), QStringLiteral("?a=1"));
  EXPECT_EQ(navegador->UltimaChamada().Argumentos, QStringList{QStringLiteral("--app=https://x/pagina?a=1")});
  geral->ExecutaShell(QStringLiteral("https://x/doc.pdf"));
  EXPECT_EQ(navegador->UltimaChamada().Tipo, TChamadaProgramaExterno::tpAbreEndereco);
  EXPECT_EQ(navegador->UltimaChamada().Endereco, QStringLiteral("https://x/doc.pdf"));
}

TEST(ModelosWeb, JsonRoundTrip) {
  TListaMenus lista;
  // The second entry, 5, is not an object and is skipped, so one menu remains and no empty one is
  // added.
  lista.FromJson(
      QJsonDocument::fromJson(R"({"Menus":[{"menu":"1","menuPai":"","desMenu":"Ação","rota":"r","aplicacao":"a"}, 5]})")
          .object());
  ASSERT_EQ(lista.Menus.size(), 1u);
  const QJsonObject o = lista.ToJson();
  EXPECT_EQ(o.value("Menus").toArray().at(0).toObject().value("desMenu").toString(), QStringLiteral("Ação"));
  // QJsonObject returns its keys sorted, so the order here is alphabetical and not that of the
  // input. The empty menuPai is written back as well.
  EXPECT_EQ(o.value("Menus").toArray().at(0).toObject().keys(),
            (QStringList{"aplicacao", "desMenu", "menu", "menuPai", "rota"}));
}

}  // namespace
