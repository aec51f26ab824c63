// TdmGeral: JSON web requests and the system log, the web front end (menus served by the web,
// the sign-in link, the version check) and the browser starts.

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <algorithm>
#include <array>

#include "core/Aplicacao.h"
#include "core/SQLMonitor.h"
#include "general/DadosExternalLogin.h"
#include "general/DadosExternalLoginFabrica.h"
#include "general/InfoAplicacaoQuarnKovoWeb.h"
#include "general/ListaMenus.h"
#include "general/dmGeral.h"
#include "general/dmGeralServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/Field.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ProgramaExterno.h"
#include "util/QelHTTP.h"
#include "util/QelUtils.h"

// Decides whether a menu opens in the web front end, and builds the signed-in browser link for it.
// The menu check consults two cached sources, the list served by the web API and the user's rows
// in GER_USUARIO_MENU, then falls back to a fixed table of web-only menus. The member
// sPvAplicacaoWeb links the steps: the menu lookup or the menu control sets it, and AbreMenuWeb
// reads it to choose the target application, so it must be set first. Links carry the session data
// as Base64 JSON. JSON requests, log, e-mail and similar calls are forwarded to FServidor.
Q_LOGGING_CATEGORY(lcGeralWeb, "quarn.general.web")

namespace {

// Used when Aplicacao names no default browser, and unconditionally by AbrirNavegador and
// ConfiguracaoMicrosoftOAuth2.
const QString kNavegador = QStringLiteral("chrome.exe");
// The part of the configured web address that AbreMenuWeb swaps for another application's name. An
// address that lacks this text is left as it is.
const QString kAplicacaoPrincipal = QStringLiteral("QuarnKovoPrincipal");

// The menus that exist only in the web front end.
constexpr std::array<int, 309> kMenusSomenteWeb = {
    15020, 15030, 15040,  15060,  15065, 15080, 15104, 15115, 15120, 15151, 15152, 15160, 15165, 15170, 15175, 15180,
    15185, 15192, 15200,  15210,  15215, 15231, 15232, 15233, 15351, 15352, 15353, 15371, 15380, 15400, 15401, 18350,
    18421, 18422, 18423,  18424,  18430, 18431, 18432, 18435, 18440, 18441, 18500, 20300, 20822, 20823, 20852, 20910,
    20915, 20916, 20917,  20918,  20920, 20924, 20925, 20930, 20942, 20946, 20950, 20960, 20965, 20971, 20973, 20975,
    20980, 20987, 20988,  20995,  20996, 30805, 30810, 30820, 30830, 30840, 30845, 30860, 30865, 30920, 52300, 52315,
    55990, 58050, 58100,  58177,  58200, 58240, 58250, 58257, 58258, 58259, 58300, 58349, 58400, 58454, 58500, 58535,
    58540, 58545, 58546,  58900,  60196, 60199, 60250, 60430, 60491, 60710, 60720, 60740, 60750, 60753, 60755, 60756,
    60785, 60790, 60795,  60799,  60811, 60812, 60813, 60822, 60823, 60824, 60826, 60827, 60829, 60830, 60832, 60841,
    60842, 60850, 60851,  60852,  60901, 60902, 60911, 60912, 60915, 60916, 60917, 60918, 70241, 70250, 70410, 70422,
    70562, 70563, 70790,  70822,  70905, 71015, 71215, 71403, 71407, 71408, 71409, 71411, 71412, 71415, 71416, 71417,
    71420, 71430, 71436,  71437,  71438, 71443, 71445, 71450, 71455, 71457, 71460, 71463, 71465, 71468, 71472, 71474,
    71475, 71479, 71510,  71611,  82201, 82202, 82203, 82204, 82205, 82206, 82207, 82208, 82209, 82210, 82212, 82213,
    82214, 82218, 82219,  82316,  82318, 82336, 82344, 82364, 82530, 83095, 84110, 84140, 84160, 84210, 84230, 84250,
    84260, 84345, 84346,  85310,  85320, 85325, 86210, 86220, 89010, 89015, 89020, 89030, 89040, 89045, 89050, 89051,
    89070, 89090, 89095,  89100,  89104, 89105, 89106, 89107, 89125, 89130, 89140, 89150, 89155, 89157, 89160, 89170,
    89180, 89190, 89200,  89210,  89220, 89230, 89240, 89250, 89260, 89310, 89903, 89904, 89950, 91130, 91141, 91310,
    91320, 91340, 91350,  91370,  91380, 91610, 91620, 91900, 92300, 93500, 93930, 96130, 96245, 99005, 99010, 99020,
    99022, 99025, 99026,  99027,  99030, 99031, 99032, 99040, 99050, 99055, 99061, 99062, 99063, 99064, 99066, 99067,
    99068, 99069, 99070,  99073,  99078, 99085, 99090, 99092, 99095, 99100, 99110, 99112, 99115, 99116, 99121, 99211,
    99215, 99217, 111010, 113010, 113020};

// A query on the general server's scratch provider with bound integer parameters.
std::unique_ptr<TClientDataSet> ConsultaWeb(const QString& sql, const QList<QPair<QString, int>>& parametros) {
  // Both lookups throw instead of returning null, so callers can use the dataset untested.
  // AbrirWebControleMenus catches these errors; the forced-menu check lets them reach its caller.
  if (!dmGeralServer) throw EDatabaseError(QStringLiteral("Módulo servidor geral não criado."));
  auto* dsp = dmGeralServer->FindComponentAs<TDataSetProvider>(QStringLiteral("dspAux"));
  if (!dsp) throw EDatabaseError(QStringLiteral("Provedor dspAux não encontrado."));
  auto cds = std::make_unique<TClientDataSet>();
  cds->SetProvider(dsp);
  cds->SetCommandText(sql);
  // The values are bound before Open, since the query runs there. Each name has to match a ":name"
  // marker in the SQL, without the colon.
  for (const auto& [nome, valor] : parametros) cds->Params().CreateParam(ftInteger, nome).SetAsInteger(valor);
  cds->Open();
  return cds;
}

// The bytes of what() are decoded as UTF-8, so accented messages stay readable only if they were
// thrown in that encoding.
QString TextoDe(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// JSON requests and system log

bool TdmGeral::MonitorAtivo() { return FServidor->MonitorAtivo(); }

// Like the other forwarders here, this uses FServidor without a test, so it must be set before any
// of them is called.
void TdmGeral::RegistraMonitor(const QString& sPfRegistro) { FServidor->RegistraMonitor(sPfRegistro); }

QString TdmGeral::SenhaSessaoWeb() { return FServidor->SenhaSessaoWeb(); }

// A plain pass-through of all arguments. The menu list and the version check both call it with
// GET, an empty body and the two flags on.
QString TdmGeral::RequisicaoJSON(const QString& PUrl, const QString& PTipo, const QString& PCorpo,
                                 bool PAjustaCodificacao, bool PAutenticaQuarnKovo, QByteArray* PMemoryRetorno) {
  return FServidor->RequisicaoJSON(PUrl, PTipo, PCorpo, PAjustaCodificacao, PAutenticaQuarnKovo, PMemoryRetorno);
}

QString TdmGeral::TrataRetornoQuarnKovo(const QString& PRetorno) { return FServidor->TrataRetornoQuarnKovo(PRetorno); }

void TdmGeral::GravaSisLogAsync(int PEmpresa, int PRevenda, int PUsuario, int PProcesso, int POperacao, int PSeveridade,
                                const QString& PDescricao) {
  FServidor->GravaSisLogAsync(PEmpresa, PRevenda, PUsuario, PProcesso, POperacao, PSeveridade, PDescricao);
}

void TdmGeral::EnviaEmail(const QString& pAssunto, const QString& pMensagem, const QString& pDestinatario,
                          const QString& pAnexo, const QString& pEmailResposta, const QString& pEmailCopia,
                          const QString& pNomeConsultor) {
  FServidor->EnviaEmail(pAssunto, pMensagem, pDestinatario, pAnexo, pEmailResposta, pEmailCopia, pNomeConsultor);
}

QString TdmGeral::RetornaLogoCorpoEmail(int pEmpresa, int pRevenda, const QString& pConteudo) {
  return FServidor->RetornaLogoCorpoEmail(pEmpresa, pRevenda, pConteudo);
}

bool TdmGeral::AchouDirNFe(QString& pPasta) { return FServidor->AchouDirNFe(pPasta); }

bool TdmGeral::AchouSchemaNfe() { return FServidor->AchouSchemaNfe(); }

int TdmGeral::ImpressoraRomaneio(int Item_Estoque) { return FServidor->ImpressoraRomaneio(Item_Estoque); }

// ---------------------------------------------------------------------------------------------
// Sign-in link and browser

QString TdmGeral::Base64MIME(const QByteArray& Dados) { return TdmGeralServer::Base64MIME(Dados); }

QString TdmGeral::TokenAcessoQuarnKovo() {
  const QString senha = SenhaSessaoWeb();
  // Without Aplicacao the token is still requested, with an empty address and login. The result is
  // trimmed first so that the prefix test below sees the real start of the text.
  QString token = ObtemTokenAutenticacao(Aplicacao ? Aplicacao->APIQuarnKovo() : QString(),
                                         Aplicacao ? Aplicacao->LoginUsuario() : QString(), senha)
                      .trimmed();
  // The link needs the bare token, so a leading scheme name is cut in any letter case: "bearer
  // abc" becomes "abc". The 7 is the length of "Bearer " with its space.
  if (token.startsWith(QLatin1String("Bearer "), Qt::CaseInsensitive)) token = token.mid(7).trimmed();
  return token;
}

// Callers fill in company, branch and front-end path first; this adds the login and a newly
// requested token to pDados, so the caller's object is changed. A user object that is already
// there is kept, but its login and token are overwritten.
QString TdmGeral::MontaLinkLoginExterno(const QString& pURLBase, TDadosExternalLogin& pDados) {
  if (!pDados.user) pDados.user = std::make_unique<TUsuarioExternalLogin>();
  pDados.user->login = Aplicacao ? Aplicacao->LoginUsuario() : QString();
  pDados.user->token = TokenAcessoQuarnKovo();
  const QByteArray json = QJsonDocument(pDados.ToJson(false)).toJson(QJsonDocument::Compact);
  // The payload comes after the "#", in the part of an address that browsers do not send in the
  // HTTP request. The "?token=" already opens the parameter list, which is why AbreMenuWeb can
  // append its own with "&".
  return pURLBase + QStringLiteral("/#/externallogin?token=") + Base64MIME(json);
}

void TdmGeral::AbreNavegadorApp(const QString& pNavegador, const QString& pURL) {
  // Not reported when the browser does not start; the start layer logs it.
  ProgramaExterno().IniciaNavegadorApp(pNavegador, pURL);
}

void TdmGeral::AbreMenuWeb(const QString& sPfMenu, const QStringList& sPfParametros) {
  // An empty sPvAplicacaoWeb, as left for a forced menu, keeps the main application's address.
  // With "QuarnKovoOficina" set, "QuarnKovoPrincipal" in the address is replaced by that name.
  QString base = Aplicacao ? Aplicacao->URLQuarnKovo() : QString();
  if (!sPvAplicacaoWeb.isEmpty() && sPvAplicacaoWeb != kAplicacaoPrincipal)
    base.replace(kAplicacaoPrincipal, sPvAplicacaoWeb);
  std::unique_ptr<TDadosExternalLogin> dados;
  // The factory application gets its own kind of sign-in data. Both kinds are filled through the
  // base type below, so the rest of the method does not distinguish them.
  if (sPvAplicacaoWeb == QLatin1String("QuarnKovoFabrica"))
    dados = std::make_unique<TDadosExternalLoginFabrica>();
  else
    dados = std::make_unique<TDadosExternalLogin>();
  dados->empresa = Aplicacao ? Aplicacao->Empresa() : 0;
  dados->revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  dados->pathFrontend = sPfMenu;
  QString url = MontaLinkLoginExterno(base, *dados);
  if (!sPfParametros.isEmpty()) {
    QString lista;
    // A single parameter goes in unquoted, so the caller decides its form: 5 gives [5], and text
    // already written as a comma-separated list stays a list. With several, each non-empty one is
    // quoted: 5 and 7 give ["5","7"].
    if (sPfParametros.size() == 1) {
      lista = sPfParametros.first();
    } else {
      QStringList partes;
      for (const QString& p : sPfParametros) partes << (p.isEmpty() ? p : QLatin1Char('"') + p + QLatin1Char('"'));
      lista = partes.join(QLatin1Char(','));
    }
    url += QStringLiteral("&urlParams=") + Base64MIME((QLatin1Char('[') + lista + QLatin1Char(']')).toUtf8());
  }
  const QString navegador = Aplicacao ? Aplicacao->NavegadorPadrao() : QString();
  AbreNavegadorApp(navegador.isEmpty() ? kNavegador : navegador, url);
}

void TdmGeral::AbrirNavegador(const QString& pURL, const QString& pParametros) {
  // Nothing is inserted between the two parts, so pParametros has to bring its own "?" or "&".
  AbreNavegadorApp(kNavegador, pURL + pParametros);
}

void TdmGeral::ExecutaShell(const QString& pfComando) { ProgramaExterno().AbreEndereco(pfComando); }

void TdmGeral::ConfiguracaoMicrosoftOAuth2() {
  // Builds the link on the configured address as it stands, without looking at sPvAplicacaoWeb, so
  // an earlier menu lookup has no influence on where this page opens.
  TDadosExternalLogin dados;
  dados.empresa = Aplicacao ? Aplicacao->Empresa() : 0;
  dados.revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  dados.pathFrontend = QStringLiteral("mnt-email-microsoft-oauth2");
  AbreNavegadorApp(kNavegador, MontaLinkLoginExterno(Aplicacao ? Aplicacao->URLQuarnKovo() : QString(), dados));
}

// ---------------------------------------------------------------------------------------------
// Menus served by the web front end

bool TdmGeral::MenuSomenteWeb(int iPfMenu) {
  // A linear search, so the table need not stay sorted. Its declared size must follow its
  // contents: too small does not compile, and too large pads the end with zeros, which would make
  // menu 0 count as web-only.
  return std::find(kMenusSomenteWeb.begin(), kMenusSomenteWeb.end(), iPfMenu) != kMenusSomenteWeb.end();
}

bool TdmGeral::VerificaMenuWebEAbreNavegador(int iPfMenu, bool bPfAbreNavegador, int iPfMenuPai) {
  // The order matters: MenuDisponivelWEB clears sPvAplicacaoWeb before it searches, so a menu
  // found only by the forced check opens in the main application. True means the menu belongs to
  // the web, even when bPfAbreNavegador is false and nothing is opened.
  if (MenuDisponivelWEB(iPfMenu, iPfMenuPai) || ForcarAberturaMenuWEB(iPfMenu)) {
    if (bPfAbreNavegador) AbreMenuWeb(QString::number(iPfMenu));
    return true;
  }
  // Reached when the menu is neither released nor forced. Menu 15020 is in the table, so the user
  // gets the message and the result is still true; menu 100 is not, so the result is false and the
  // caller goes on with it.
  if (MenuSomenteWeb(iPfMenu)) {
    MessageDlg(QStringLiteral("Este menu só pode ser acessado através do Quarn Kovo (Web).\n"
                              "Contate o administrador do sistema solicitando a instalação/atualização."),
               mtError, mbOKOnly);
    return true;
  }
  return false;
}

void TdmGeral::CarregaMenusLiberadosWEB(int iPfMenuPai) {
  // Aplicacao is used untested here; MenuDisponivelWEB checks it before calling.
  const int empresa = Aplicacao->Empresa(), revenda = Aplicacao->Revenda(), usuario = Aplicacao->Usuario();
  // The list belongs to one company, branch and user. A change in any of the three drops it, and
  // the new values are stored before the early return so that the next call compares against them.
  if (empresa != iPvEmpresaAnt || revenda != iPvRevendaAnt || usuario != iPvUsuarioAnt) ListaMenusQuarnKovo.reset();
  iPvEmpresaAnt = empresa;
  iPvRevendaAnt = revenda;
  iPvUsuarioAnt = usuario;
  if (ListaMenusQuarnKovo) return;
  // Created before the request, so a failed load still leaves a list in place. Later calls then
  // neither repeat the request nor show the message again until company, branch or user changes.
  ListaMenusQuarnKovo = std::make_shared<TListaMenus>();
  try {
    QString url = Aplicacao->APIQuarnKovo() + QStringLiteral("/Geral/Cadastros/Usuarios/MenusLiberadosWEB/?") +
                  QStringLiteral("empresa=%1&revenda=%2&usuario=%3").arg(empresa).arg(revenda).arg(usuario);
    if (iPfMenuPai > 0) url += QStringLiteral("&menupai=%1").arg(iPfMenuPai);
    const QString resposta = RequisicaoJSON(url, QStringLiteral("GET"), QString(), true, true);
    QJsonParseError erro;
    const QJsonDocument doc = QJsonDocument::fromJson(resposta.toUtf8(), &erro);
    // Only a top-level JSON array is accepted. An error object or plain text from the server
    // throws here and ends in the message below.
    if (erro.error != QJsonParseError::NoError || !doc.isArray())
      throw EConvertError(QStringLiteral("A resposta não é uma lista de menus."));
    // The reply is a bare array, while the list is read from an object, so the array is wrapped
    // under the key "Menus".
    ListaMenusQuarnKovo->FromJson(QJsonObject{{QStringLiteral("Menus"), doc.array()}});
  } catch (const std::exception& e) {
    ShowMessage(QStringLiteral("Falha ao carregar os menus Web.") + TextoDe(e));
  }
}

bool TdmGeral::MenuDisponivelWEB(int iPfMenu, int iPfMenuPai) {
  // Cleared before any early return, so a menu that is not found cannot leave the application of
  // an earlier lookup behind for AbreMenuWeb.
  sPvAplicacaoWeb.clear();
  // With no web address configured no menu counts as available, and no request is made.
  if (!Aplicacao || Aplicacao->URLQuarnKovo().isEmpty()) return false;
  CarregaMenusLiberadosWEB(iPfMenuPai);
  if (!ListaMenusQuarnKovo) return false;
  for (const auto& m : ListaMenusQuarnKovo->Menus) {
    // The menu code arrives as text and is compared as a number. The first match wins and also
    // decides which application the menu opens in.
    if (StrToInt(m->menu) == iPfMenu) {
      sPvAplicacaoWeb = m->aplicacao;
      return true;
    }
  }
  return false;
}

void TdmGeral::CarregaMenusForcados() {
  if (cdsPvMenuWeb && iPvUsuarioMenuWeb != Aplicacao->Usuario()) cdsPvMenuWeb.reset();
  if (cdsPvMenuWeb) return;
  // Only rows whose PRIVILEGIO is 'L' are fetched, so finding a menu in this dataset is enough to
  // force it to the web.
  auto cds = ConsultaWeb(QStringLiteral("select MENU, PRIVILEGIO from GER_USUARIO_MENU where EMPRESA = :Empresa and "
                                        "REVENDA = :Revenda and USUARIO = :Usuario and PRIVILEGIO = 'L' order by MENU"),
                         {{QStringLiteral("Empresa"), Aplicacao->Empresa()},
                          {QStringLiteral("Revenda"), Aplicacao->Revenda()},
                          {QStringLiteral("Usuario"), Aplicacao->Usuario()}});
  cds->AddIndex(QStringLiteral("IDX_CHAVE"), QStringLiteral("MENU"));
  cds->SetIndexName(QStringLiteral("IDX_CHAVE"));
  // Stored only after the query and the index have succeeded. If either throws, the member stays
  // empty and the next call tries again. Ownership passes from the local pointer to the shared
  // one.
  cdsPvMenuWeb = std::shared_ptr<TClientDataSet>(cds.release());
  iPvUsuarioMenuWeb = Aplicacao->Usuario();
}

bool TdmGeral::ForcarAberturaMenuWEB(int iPfMenu) {
  if (!Aplicacao || Aplicacao->URLQuarnKovo().isEmpty()) return false;
  // Leaves cdsPvMenuWeb open or throws, so the search below needs no null test.
  CarregaMenusForcados();
  return cdsPvMenuWeb->Locate(QStringLiteral("MENU"), iPfMenu);
}

bool TdmGeral::ExisteControleMenu(int pMenu) {
  const auto cds = ConsultaWeb(
      QStringLiteral(
          "select MENU from GER_CONTROLE_MENU where MENU = :Menu and EMPRESA = :Empresa and REVENDA = :Revenda"),
      {{QStringLiteral("Menu"), pMenu},
       {QStringLiteral("Empresa"), Aplicacao->Empresa()},
       {QStringLiteral("Revenda"), Aplicacao->Revenda()}});
  // One row for this menu, company and branch is enough; its contents are not read.
  return !cds->IsEmpty();
}

bool TdmGeral::AbrirWebControleMenus() {
  try {
    if (!Aplicacao) return false;
    // Each supported system maps to one control menu and one web application; "FO", for example,
    // gives 70000 and QuarnKovoOficina. Any other system returns false before a query is made.
    const QString sistema = Aplicacao->Sistema();
    int menu = 0;
    QString aplicacao;
    if (sistema == QLatin1String("FO")) {
      menu = 70000;
      aplicacao = QStringLiteral("QuarnKovoOficina");
    } else if (sistema == QLatin1String("VEP")) {
      menu = 80000;
      aplicacao = QStringLiteral("QuarnKovoVendasPecas");
    } else if (sistema == QLatin1String("FAA")) {
      menu = 90000;
      aplicacao = QStringLiteral("QuarnKovoVeiculos");
    } else {
      return false;
    }
    if (!ExisteControleMenu(menu)) return false;
    // Has to be set before AbreMenuWeb, which takes the target application from this member. The
    // empty menu passed next means the link names no page. The value stays set until the next menu
    // lookup clears it.
    sPvAplicacaoWeb = aplicacao;
    AbreMenuWeb(QString());
    return true;
  } catch (const std::exception& e) {
    // Failures are logged and not shown, and the caller just gets false. The text goes through
    // MascaraCredenciais before it is written.
    qCWarning(lcGeralWeb).noquote() << "web menu control:" << TdmGeralServer::MascaraCredenciais(TextoDe(e));
    return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Version of the web build

bool TdmGeral::QuarnKovoWebDesatualizado() {
  // True means the web build is more than ten days old. A check that fails is recorded and returns
  // false, so a server that cannot be reached is not reported as outdated.
  try {
    const QString resposta = RequisicaoJSON(Aplicacao->APIQuarnKovo() + QStringLiteral("/Geral/InfoAplicacao/Obter"),
                                            QStringLiteral("GET"), QString(), true, true);
    const TInfoAplicacaoQuarnKovoWeb info =
        TInfoAplicacaoQuarnKovoWeb::FromJson(QJsonDocument::fromJson(resposta.toUtf8()).object());
    const QString v = info.versaoBuildAplicacao;
    // The build version has to start with the date as year, month and day: "20240301" is read as
    // 2024, 03 and 01. Anything after the eighth character is ignored.
    const TDateTime build = EncodeDate(StrToInt(v.mid(0, 4)), StrToInt(v.mid(4, 2)), StrToInt(v.mid(6, 2)));
    // The time of day is dropped so that whole days are compared. A build of 1 March is still
    // current on 11 March, at any hour, and outdated from 12 March.
    const TDateTime hoje = Trunc(Aplicacao->DataHora(false, true));
    return build + 10.0 < hoje;  // 240 hours
  } catch (const std::exception& e) {
    const QString texto = TdmGeralServer::MascaraCredenciais(TextoDe(e));
    const QString mensagem =
        QStringLiteral("Não foi possível verificar a versão do Quarn Kovo Web na abertura do programa.");
    bool gravado = false;
    try {
      // GravaLogErro may be unset, so it is tested before the call. Its result tells whether the
      // entry was written.
      gravado = GravaLogErro && GravaLogErro(Aplicacao->Usuario(), QStringLiteral("udmGeral"), texto, QString(), mensagem,
                                             Aplicacao->Empresa(), Aplicacao->Revenda(), QStringLiteral("N"));
    } catch (const std::exception& gravacao) {
      qCWarning(lcGeralWeb).noquote() << "error log not written:" << TextoDe(gravacao);
    }
    // Covers all three ways the entry can be lost: no log function, a false result, or an
    // exception. The masked text then goes to the logging category instead.
    if (!gravado) qCWarning(lcGeralWeb).noquote() << mensagem << texto;
    return false;
  }
}
