#include "app/frmMenu.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QNetworkInterface>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <cmath>

#include "app/AplicacaoPrograma.h"
#include "app/ConsultaShell.h"
#include "app/DialogoModal.h"
#include "app/DialogosAgendados.h"
#include "app/FrmSobre.h"
#include "app/ParametrosLinhaComando.h"
#include "app/dmSenhaFrm.h"
#include "app/frmLogin.h"
#include "app/frmMntAmbiente.h"
#include "app/frmCorreio.h"
#include "app/frmMntSenha.h"
#include "billing/dmFaturamento.h"
#include "nfe/dmNotaFiscalEletronica.h"
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "finance/dmIntegracaoContabil.h"
#include "forms/DefaultTela.h"
#include "general/dmGeral.h"
#include "general/dmGeralBD.h"
#include "general/functions/dmFuncoesGerais.h"
#include "nfe/LigacaoFuncoesGerais.h"
#include "parts/dmPeca.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLQuery.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ProgramaExterno.h"
#include "taxswitch/Form1.h"
#include "vehicles/dmVeiculo.h"
#include "vehicles/dmVeiculoCompartilhado.h"

Q_LOGGING_CATEGORY(lcMenu, "quarn.shell.menu")

TfrmMenu* frmMenu = nullptr;

namespace {

QString Texto(const char* utf8) { return QString::fromUtf8(utf8); }

const char* const kCaptionProjeto =
    "Volta Tributação para ICMS Normal - Decreto 479-SC-04/03/2020 e Portaria n. 36-R-2021-ES";
const char* const kCaptionAposLogin = "Atualiza ICMS ST/Retido nas NF´s de entrada de Transferências";
const char* const kCaptionForm1 = "Decretos de Troca da tributação de Substituição Tributária par ICMS Normal";

QString IPLocal() {
  for (const QHostAddress& a : QNetworkInterface::allAddresses())
    if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a.toString();
  return QStringLiteral("127.0.0.1");
}

QString ProgramaEmExecucao() { return QCoreApplication::applicationFilePath(); }

}  // namespace

std::function<void(TAplicacao&)>& TfrmMenu::PreparaAplicacao() {
  static std::function<void(TAplicacao&)> f;
  return f;
}

TfrmMenu::TfrmMenu(QWidget* parent) : QMainWindow(parent), FServicos(TServicosLogin::Padrao()) {
  if (!frmMenu) frmMenu = this;
  setObjectName(QStringLiteral("frmMenu"));
  setWindowTitle(Texto(kCaptionProjeto));
  FParametros = TParametrosLinhaComando::ParametrosPrograma();

  mdiArea = new QMdiArea(this);
  mdiArea->setObjectName(QStringLiteral("mdiArea"));
  mdiArea->setBackground(palette().color(QPalette::Mid));
  // A child larger than its share of the area is scrolled to: the area never asks the main
  // window for the children's minimum sizes, so tiling and cascading keep the window as it is.
  mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(mdiArea);
  mdiArea->viewport()->installEventFilter(this);
  menuBar()->setObjectName(QStringLiteral("mnuPrincipal"));

  barAmbiente = new QStatusBar(this);
  barAmbiente->setObjectName(QStringLiteral("barAmbiente"));
  barAmbiente->setToolTip(QStringLiteral("Duplo clique para alterar ambiente"));
  barAmbiente->setSizeGripEnabled(false);
  const int larguras[5] = {80, 120, 50, 400, 50};
  for (int i = 0; i < 5; ++i) {
    Panels[i] = new QLabel(barAmbiente);
    Panels[i]->setObjectName(QStringLiteral("barAmbientePainel%1").arg(i));
    Panels[i]->setMinimumWidth(larguras[i]);
    Panels[i]->installEventFilter(this);
    barAmbiente->addWidget(Panels[i], i == 3 ? 1 : 0);
  }
  Panels[4]->setText(QStringLiteral("ver:210101"));
  setStatusBar(barAmbiente);
  barAmbiente->installEventFilter(this);

  popMenu = new QMenu(this);
  popMenu->setObjectName(QStringLiteral("popMenu"));
  MonitordeSQLmonitortxt1 = popMenu->addAction(QStringLiteral("Monitor de SQL (monitor.txt)"));
  MonitordeSQLmonitortxt1->setObjectName(QStringLiteral("MonitordeSQLmonitortxt1"));
  MonitordeSQLmonitortxt1->setCheckable(true);
  Abretelaprograma1 = popMenu->addAction(QStringLiteral("Abre tela programa"));
  Abretelaprograma1->setObjectName(QStringLiteral("Abretelaprograma1"));
  connect(MonitordeSQLmonitortxt1, &QAction::triggered, this, [this] { MonitordeSQLmonitortxt1Click(); });
  connect(Abretelaprograma1, &QAction::triggered, this, [this] { Abretelaprograma1Click(); });

  tmrIntervaloMsg = new QTimer(this);
  tmrIntervaloMsg->setObjectName(QStringLiteral("tmrIntervaloMsg"));
  tmrIntervaloMsg->setInterval(10000);
  tmrMonitorando = new QTimer(this);
  tmrMonitorando->setObjectName(QStringLiteral("tmrMonitorando"));
}

TfrmMenu::~TfrmMenu() {
  // The MDI children first (the work form uses the modules), then the login dialog, the modules
  // in reverse order, the application object and the connection.
  for (QMdiSubWindow* w : mdiArea->subWindowList()) delete w;
  FForm1 = nullptr;
  FfrmLogin.reset();
  FDefaultTela.reset();
  if (FdmGeralBD) {
    TdmSenhaFrm::VerificaUltimasSenhas() = [](int, int, const QString&) { return true; };
    TdmSenhaFrm::GravaHistoricoSenha() = [](int, const QString&) { return true; };
  }
  for (auto it = FLiberaModulos.rbegin(); it != FLiberaModulos.rend(); ++it) (*it)();
  FLiberaModulos.clear();
  lstMenus.Clear();
  lstPossuiTodosFilhos.Clear();
  FAplicacao.reset();
  FConexao.reset();
  if (frmMenu == this) frmMenu = nullptr;
}

bool TfrmMenu::Encerra(TCodigoSaida Codigo) {
  FCodigoSaida = Codigo;
  FechaJanela();
  return false;
}

void TfrmMenu::FechaJanela() {
  FEncerrado = true;
  if (isVisible())
    close();
  else
    closeEvent(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Creation handler

bool TfrmMenu::FormCreate() {
  // 1. Version, menu lists, process-wide formats.
  sPvVersao = Texto("Versão:24.12.03.0");
  lstMenus.Clear();
  lstPossuiTodosFilhos.Clear();
  TFormatSettings& fs = FormatSettings();
  fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
  fs.DateSeparator = QLatin1Char('/');
  fs.LongTimeFormat = QStringLiteral("hh:nn:ss");
  fs.TimeSeparator = QLatin1Char(':');

  // 2. Connection module, application object.
  FConexao = std::make_unique<TdmConexao>();
  FAplicacao = std::make_unique<TAplicacao>();
  if (!dmConexao) dmConexao = FConexao.get();
  if (!Aplicacao) Aplicacao = FAplicacao.get();
  if (PreparaAplicacao()) PreparaAplicacao()(*FAplicacao);
  // An unattended start has nobody to answer a box from here on (the configuration and the
  // connection have theirs): each is logged and answered by its default button, a window that
  // would wait for a user is refused and logged, and the start ends with its exit code.
  const QString processo = TParametrosLinhaComando::LeProcesso(FParametros);
  if (!processo.isEmpty()) {
    FAplicacao->SetProcessoLoginAutomatico(processo);
    FDialogosSemUsuario = std::make_unique<TDialogosAgendadosScope>([] { return TfrmLogin::ArquivoLog(); });
    FModaisSemUsuario = std::make_unique<TRespondeDialogoScope>([this](QDialog& Dialogo) {
      FDialogosSemUsuario->Dialogos().Registra(QStringLiteral("Janela sem resposta numa execução automática: ") +
                                               Dialogo.windowTitle());
      return static_cast<int>(QDialog::Rejected);
    });
  }

  // 3. Configuration (the reads show their own messages).
  if (!FAplicacao->AbriArqIni() || !FAplicacao->AbriArqDat() || !FAplicacao->VersaoOk()) return Encerra(csConfiguracao);

  // 4. Connection: configured and opened by the connection check's own driver choice (embedded
  // engine first, then the server), since the service libraries of step 5 are started with the
  // database's version; the check of step 8 goes on on this connection.
  try {
    TdmGeral::AbreConexaoBanco();
    // The database version the service libraries are started with (step 5).
    if (FAplicacao->VersaoBD().isEmpty())
      FAplicacao->SetVersaoBD(TConsultaShell::Valor(QStringLiteral("select max(VERSAO) from GER_DBVERSAO")).toString());
  } catch (const std::exception& e) {
    qCWarning(lcMenu) << "conexão falhou:" << e.what();
    MessageDlg(Texto("[Erro 2004] Não consegui conectar com o banco de dados."), mtError, mbOKOnly);
    return Encerra(csConexao);
  }

  // 5. Client modules, in their fixed order.
  try {
    CriaModulos();
  } catch (const EAbort&) {
    return Encerra(csModulo);
  } catch (const std::exception& e) {
    MessageDlg(QString::fromUtf8(e.what()), mtError, mbOKOnly);
    return Encerra(csModulo);
  }

  // 6. The process switch.
  ProcessoLoginAutomatico = TParametrosLinhaComando::LeProcesso(FParametros);
  FAplicacao->SetProcessoLoginAutomatico(ProcessoLoginAutomatico);

  // 7. Workstation address.
  FAplicacao->SetIP(ProcessoLoginAutomatico.isEmpty() ? IPLocal() : QStringLiteral("999.999.999.999"));

  // 8. Connection check (it shows its own message), then the sign-in settings of company 1.
  if (!dmGeral->ConexaoOK() || !FAplicacao->VersaoBDValida()) return Encerra(csConexaoOK);

  // 9. Dynamic fields of the general datasets.
  FdmGeralBD->PreparaCampos();
  return true;
}

void TfrmMenu::CriaModulos() {
  // The fixed order: TdmGeral, TfrmLogin, TdmFuncoesGerais, TdmVeiculoCompartilhado, TdmVeiculo,
  // TdmPeca, TdmIntegracaoContabil, TdmNotaFiscalEletronica, TdmFaturamento, TdmGeralBD.
  // A module that refuses its service library shows its message and raises EAbort.
  auto* geral = new TdmGeral();
  FLiberaModulos.push_back([geral] { delete geral; });
  if (!dmGeral) dmGeral = geral;
  FModulosCriados << QStringLiteral("TdmGeral");

  FfrmLogin = std::make_unique<TfrmLogin>();
  FfrmLogin->SetParametros(FParametros);
  FModulosCriados << QStringLiteral("TfrmLogin");

  auto* funcoes = new TdmFuncoesGerais();
  FLiberaModulos.push_back([funcoes] { delete funcoes; });
  FModulosCriados << QStringLiteral("TdmFuncoesGerais");
  // Its NF-e methods and the access-key status check go to the NF-e services.
  LigaNFeAsFuncoesGerais(*funcoes);
  // The change audit of the general registers, and the sister companies of the dealership register.
  geral->GravaLogAlteracao = [](TDataSet& ds, const QString& tabela, const QString& chave, const QString& tipo,
                                int empresa, int revenda) {
    dmFuncoesGerais->GravaLogAlteracao(ds, tabela, chave, tipo, empresa, revenda);
  };
  geral->GravaLogNumerador = geral->GravaLogAlteracao;
  geral->EmpresasDuplicacao = [](int empresa) { return dmFuncoesGerais->EmpresasDuplicacao(empresa); };
  // The error log of the general services.
  geral->GravaLogErro = [](int usuario, const QString& formulario, const QString& eMessage, const QString& sql,
                           const QString& mensagem, int empresa, int revenda, const QString& quarnKovo) {
    return dmFuncoesGerais &&
           dmFuncoesGerais->GravaLogErro(usuario, formulario, eMessage, sql, mensagem, empresa, revenda, quarnKovo);
  };

  // The shared vehicle calculations start the vehicle library (a missing library does not stop
  // the program: its calls fail when made), then the vehicle module.
  auto* veiculoCompartilhado = new TdmVeiculoCompartilhado();
  FLiberaModulos.push_back([veiculoCompartilhado] { delete veiculoCompartilhado; });
  FModulosCriados << QStringLiteral("TdmVeiculoCompartilhado");
  auto* veiculo = new TdmVeiculo();
  FLiberaModulos.push_back([veiculo] { delete veiculo; });
  FModulosCriados << QStringLiteral("TdmVeiculo");

  // The parts module starts the parts library; its answer does not stop the program.
  auto* peca = new TdmPeca();
  FLiberaModulos.push_back([peca] { delete peca; });
  FModulosCriados << QStringLiteral("TdmPeca");

  // The accounting library's version check ends the start on a refusal (its dialog shown).
  auto* contabil = new TdmIntegracaoContabil();
  FLiberaModulos.push_back([contabil] { delete contabil; });
  FModulosCriados << QStringLiteral("TdmIntegracaoContabil");

  // The NF-e module pair (generation, transmission, DANFE and e-mail).
  auto* nfe = new TdmNotaFiscalEletronica();
  FLiberaModulos.push_back([nfe] { delete nfe; });
  FModulosCriados << QStringLiteral("TdmNotaFiscalEletronica");

  auto* faturamento = new TdmFaturamento();
  FLiberaModulos.push_back([faturamento] { delete faturamento; });
  FModulosCriados << QStringLiteral("TdmFaturamento");

  CriaDMGeral();
  LigaServicos();
}

void TfrmMenu::CriaDMGeral() {
  auto* bd = new TdmGeralBD();
  FLiberaModulos.push_back([bd] { delete bd; });
  FdmGeralBD = bd;
  bd->GravaLogAlteracao = [](TDataSet& ds, const QString& tabela, const QString& chave, const QString& tipo,
                             int empresa, int revenda) {
    dmFuncoesGerais->GravaLogAlteracao(ds, tabela, chave, tipo, empresa, revenda);
  };
  // The parts picker prices a part by its origin's percentage when the parts module says so.
  bd->UtilizaPoliticaOrigemPercentual = [](int empresa, int revenda, const QString& origem, double& percentual) {
    return dmPeca && dmPeca->UtilizaPoliticaOrigemPercentual(empresa, revenda, origem, percentual);
  };
  FModulosCriados << QStringLiteral("TdmGeralBD");
}

void TfrmMenu::LigaServicos() {
  // The saved screen values the work form uses.
  FDefaultTela = std::make_unique<TDefaultTela>(FConexao->SQLConnection);
  // The general client module's services for the login and the password change.
  FServicos.DataBD = [] { return dmGeral->DataBD(); };
  FServicos.AtualizaVarLogin = [](int Usuario, int Empresa, int Revenda, const QString& IP) {
    TVarLogin v;
    dmGeral->AtualizaVarLogin(Usuario, Empresa, Revenda, IP, v.RamalUsuario, v.Modalidade, v.TipoMarca,
                              v.VendedorUsuario, v.DepartamentoUsuario, v.MecanicoUsuario);
    return v;
  };
  FServicos.EhBaseDeProducao = [] { return dmGeral->EhBaseDeProducao(); };
  FServicos.VerificaVersao = [](const QString& Versao) { dmFuncoesGerais->VerificaVersao(Versao, QString()); };
  FServicos.AposLogin = [] {
    if (dmGeral->cdsMntMenu) dmGeral->cdsMntMenu->Close();
    dmFuncoesGerais->PovoaUsa4CasasDecimais();
  };
  // The web API calls of the login (the token check) and the web front end's takeover of the
  // session go through the general client module; the federated sign-in keeps its default.
  FServicos.RequisicaoJSON = [](const QString& Metodo, const QString& URL, const QString& Corpo) {
    return dmGeral->RequisicaoJSON(URL, Metodo, Corpo, true, false);
  };
  FServicos.AbrirWebControleMenus = [] { return dmGeral->AbrirWebControleMenus(); };
  TdmSenhaFrm::VerificaUltimasSenhas() = [](int Usuario, int NroSenhas, const QString& Senha) {
    return dmGeral->VerificaUltimasSenhas(Usuario, NroSenhas, Senha);
  };
  TdmSenhaFrm::GravaHistoricoSenha() = [](int Usuario, const QString& Senha) {
    return dmGeral->GravaHistoricoSenha(Usuario, Senha);
  };
}

// ---------------------------------------------------------------------------------------------
// Show handler and login

void TfrmMenu::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  PintaFundo();
}

bool TfrmMenu::FormShow() {
  const TParametrosLinhaComando p = TParametrosLinhaComando::Le(FParametros);
  FAplicacao->SetMenuLoginAutomatico(p.Menu);
  if (!p.Usuario.isEmpty() && !p.Senha.isEmpty()) FAplicacao->SetELoginAutomatico(true);

  if (!EfetuaLogin(p.Usuario, p.Senha, p.Empresa, p.Revenda)) return false;

  setWindowTitle(Texto(kCaptionAposLogin));
  showMaximized();

  if (p.Menu.isEmpty() && !ProcessoLoginAutomatico.isEmpty()) {
    // A scheduled start names its schedule by both: without the menu nothing can run, and
    // nobody is there to use the window.
    TDialogosAgendadosScope dialogos(TfrmLogin::ArquivoLog());
    dialogos.Dialogos().Registra(QStringLiteral("Início agendado (/PRO=%1) sem a opção de menu (/MEN=): nada foi "
                                                "executado.")
                                     .arg(ProcessoLoginAutomatico));
    FCodigoSaida = csSemMenu;
    FechaJanela();
    return true;
  }
  if (!p.Menu.isEmpty()) {
    if (!ProcessoLoginAutomatico.isEmpty()) {
      ExecutaAgenda(p.Menu);
    } else {
      try {
        ExecutaMenuPorTag(StrToInt(p.Menu));
      } catch (const EConvertError& e) {
        MessageDlg(e.Message(), mtError, mbOKOnly);
      }
    }
  }
  return true;
}

bool TfrmMenu::EfetuaLogin(const QString& Usuario, const QString& Senha, const QString& Empresa,
                           const QString& Revenda) {
  if (VerificaAtualizacao()) return Encerra(csAtualizacao);
  FfrmLogin->SetServicos(FServicos);
  bool logado = false;
  try {
    logado = FfrmLogin->LogaUsuario(Usuario, Senha, Empresa, Revenda, QString(), QString());
  } catch (const std::exception& e) {
    MessageDlg(QString::fromUtf8(e.what()), mtError, mbOKOnly);
  }
  if (!logado) return Encerra(csLogin);
  AtualizaBarra();
  try {
    RecarregaMenuPrincipal();
  } catch (const std::exception& e) {
    MessageDlg(QString::fromUtf8(e.what()), mtError, mbOKOnly);
  }
  // A work form left open by the session before this login takes the new session's company and
  // dealership (its other values stay): it would otherwise run for a dealership the new user may
  // not touch.
  const bool jaAberto = FForm1 && JaExiste(FForm1);
  AbreForm1();
  if (jaAberto) PoeAmbienteNoForm1(Aplicacao->Empresa(), Aplicacao->Revenda());
  // An open mailbox is the new user's from now on: it would otherwise show the former user's mail.
  if (FCorreio && JaExiste(FCorreio))
    if (auto* correio = dynamic_cast<TfrmCorreio*>(FCorreio)) correio->NovaSessao();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Status bar

QString TfrmMenu::Painel(int i) const { return i >= 0 && i < 5 ? Panels[i]->text() : QString(); }

void TfrmMenu::SetPainel(int i, const QString& t) {
  if (i >= 0 && i < 5) Panels[i]->setText(t);
}

void TfrmMenu::AtualizaBarra() {
  SetPainel(0, FormatDateTime(QStringLiteral("dd/mm/yyyy"), Aplicacao->DataProcessamento()));
  SetPainel(1, Texto("Usuário: ") + Aplicacao->LoginUsuario());
  SetPainel(2, QString());
  SetPainel(3, QStringLiteral("Empresa/Revenda [%1.%2] - %3")
                   .arg(Aplicacao->Empresa())
                   .arg(Aplicacao->Revenda())
                   .arg(Aplicacao->RevendaRodape()));
  SetPainel(4, sPvVersao);
}

void TfrmMenu::MostraSessao() {
  if (!Aplicacao) return;
  if (!MonitordeSQLmonitortxt1->isChecked())
    SetPainel(0, FormatDateTime(QStringLiteral("dd/mm/yyyy"), Aplicacao->DataProcessamento()));
  // The footer name of the dealership the session is on now (the application object keeps the
  // one of its last dealership load).
  QString nome = Aplicacao->RevendaRodape();
  try {
    const QVariant v = TConsultaShell::Valor(
        QStringLiteral("select case when USA_NOME_FANTASIA_RODAPE = 'S' then NOME_FANTASIA else RAZAO_SOCIAL end "
                       "from GER_REVENDA where EMPRESA = :P0 and REVENDA = :P1"),
        {Aplicacao->Empresa(), Aplicacao->Revenda()});
    if (v.isValid()) nome = v.toString();
  } catch (const std::exception& e) {
    qCWarning(lcMenu) << "nome da revenda não lido:" << e.what();
  }
  SetPainel(3, QStringLiteral("Empresa/Revenda [%1.%2] - %3")
                   .arg(Aplicacao->Empresa())
                   .arg(Aplicacao->Revenda())
                   .arg(nome));
}

bool TfrmMenu::event(QEvent* e) {
  if (e->type() == QEvent::StatusTip) {
    DisplayHint(static_cast<QStatusTipEvent*>(e)->tip());
    return true;
  }
  return QMainWindow::event(e);
}

bool TfrmMenu::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::MouseButtonRelease) {
    auto* m = static_cast<QMouseEvent*>(e);
    if (o == mdiArea->viewport() && m->button() == Qt::RightButton) {
      popMenu->popup(m->globalPosition().toPoint());
      return true;
    }
    const bool naBarra = o == barAmbiente || (o->parent() == barAmbiente && qobject_cast<QLabel*>(o));
    if (naBarra && m->button() == Qt::LeftButton) {
      TrocaAmbiente();
      return true;
    }
  }
  return QMainWindow::eventFilter(o, e);
}

// ---------------------------------------------------------------------------------------------
// Work form

void TfrmMenu::AbreForm1() {
  if (FForm1 && JaExiste(FForm1)) {
    FForm1->show();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(FForm1->parentWidget())) mdiArea->setActiveSubWindow(sub);
    return;
  }
  TForm1* form = nullptr;
  try {
    form = new TForm1(nullptr, FConexao.get());
  } catch (const std::exception& e) {
    MessageDlg(QString::fromUtf8(e.what()), mtError, mbOKOnly);
    return;
  }
  // The form's values are saved and restored through the main window's service.
  form->SetDefaultTela(FDefaultTela.get());
  form->AoMudarSessao = [this] { MostraSessao(); };
  if (form->objectName().isEmpty()) form->setObjectName(QStringLiteral("Form1"));
  if (form->windowTitle().isEmpty()) form->setWindowTitle(Texto(kCaptionForm1));
  QMdiSubWindow* sub = mdiArea->addSubWindow(form);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  FForm1 = form;
  connect(form, &QObject::destroyed, this, [this, form] {
    if (FForm1 == form) FForm1 = nullptr;
  });
  form->show();
}

bool TfrmMenu::JaExiste(QWidget* PForm) const {
  if (!PForm) return false;
  for (QMdiSubWindow* w : mdiArea->subWindowList())
    if (w->widget() == PForm) return true;
  return false;
}

void TfrmMenu::FechaFormsMDI() {
  for (QMdiSubWindow* w : mdiArea->subWindowList()) {
    w->close();
    if (!w->testAttribute(Qt::WA_DeleteOnClose)) delete w;
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TfrmMenu::Abretelaprograma1Click() { AbreForm1(); }

namespace {

// The size a window keeps when the windows are arranged.
QSize MinimoDaJanela(const QMdiSubWindow* w) { return w->minimumSizeHint().expandedTo(w->minimumSize()); }

// G grown to the window's minimum size and moved back inside the area (as far as it fits).
QRect NoMinimo(const QMdiSubWindow* w, QRect g, const QRect& area) {
  g.setSize(g.size().expandedTo(MinimoDaJanela(w)));
  if (g.right() > area.right()) g.moveRight(area.right());
  if (g.bottom() > area.bottom()) g.moveBottom(area.bottom());
  if (g.left() < area.left()) g.moveLeft(area.left());
  if (g.top() < area.top()) g.moveTop(area.top());
  return g;
}

}  // namespace

void TfrmMenu::LadoALado() {
  // The area's own tiling grows the main window until each child's minimum size fits its tile;
  // here the tiles share the area as it is: in each row a child that cannot be as narrow as its
  // share keeps its minimum width and the others share what is left; a child still larger than
  // what the area offers keeps its minimum size, moved back inside the area.
  QList<QMdiSubWindow*> janelas;
  for (QMdiSubWindow* w : mdiArea->subWindowList(QMdiArea::StackingOrder))
    if (w->isVisible() && !w->isMinimized()) janelas << w;
  if (janelas.isEmpty()) return;
  const QRect area = mdiArea->viewport()->rect();
  const int n = static_cast<int>(janelas.size());
  const int colunas = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n)))));
  const int linhas = (n + colunas - 1) / colunas;
  const int altura = area.height() / linhas;
  for (int linha = 0; linha < linhas; ++linha) {
    const int primeira = linha * colunas;
    const int naLinha = std::min(colunas, n - primeira);  // the last row's windows share its whole width
    // Widths: the row's width shared out, each at least the child's minimum.
    std::vector<int> larguras(static_cast<size_t>(naLinha), 0);
    std::vector<bool> fixa(static_cast<size_t>(naLinha), false);
    int livre = area.width(), soltas = naLinha;
    for (bool mudou = true; mudou && soltas > 0;) {
      mudou = false;
      const int parte = livre / soltas;
      for (int c = 0; c < naLinha; ++c)
        if (!fixa[size_t(c)] && MinimoDaJanela(janelas[primeira + c]).width() > parte) {
          fixa[size_t(c)] = true;
          larguras[size_t(c)] = MinimoDaJanela(janelas[primeira + c]).width();
          livre -= larguras[size_t(c)];
          --soltas;
          mudou = true;
        }
    }
    for (int c = 0, restantes = soltas; c < naLinha; ++c)
      if (!fixa[size_t(c)]) {
        larguras[size_t(c)] = restantes == 1 ? livre : std::max(0, livre) / restantes;
        livre -= larguras[size_t(c)];
        --restantes;
      }
    int x = area.left();
    for (int c = 0; c < naLinha; ++c) {
      QMdiSubWindow* w = janelas[primeira + c];
      if (w->isMaximized()) w->showNormal();
      QRect g(x, area.top() + linha * altura, larguras[size_t(c)],
              linha == linhas - 1 ? area.height() - linha * altura : altura);
      x += g.width();
      w->setGeometry(NoMinimo(w, g, area));
    }
  }
}

void TfrmMenu::Cascata() {
  // Qt's cascade staggers the windows down the area's diagonal at their size hints, smaller than
  // the work form's fields need (a window with a scrolled page hints at a fraction of it): each
  // window keeps its place in the stagger and reaches to the area's far corner, never below its
  // minimum size (as in the tiling), moved back inside the area when that is larger.
  mdiArea->cascadeSubWindows();
  const QRect area = mdiArea->viewport()->rect();
  for (QMdiSubWindow* w : mdiArea->subWindowList(QMdiArea::StackingOrder))
    if (w->isVisible() && !w->isMinimized() && !w->isMaximized()) {
      QRect g = w->geometry();
      g.setBottomRight(area.bottomRight());
      w->setGeometry(NoMinimo(w, g, area));
    }
}

void TfrmMenu::ExibeCorreio() {
  if (FCorreio && JaExiste(FCorreio)) {
    FCorreio->show();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(FCorreio->parentWidget())) mdiArea->setActiveSubWindow(sub);
    return;
  }
  auto* correio = new TfrmCorreio();
  QMdiSubWindow* sub = mdiArea->addSubWindow(correio);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  FCorreio = correio;
  connect(correio, &QObject::destroyed, this, [this, correio] {
    if (FCorreio == correio) FCorreio = nullptr;
  });
  sub->resize(653, 423);
  correio->show();
}

// ---------------------------------------------------------------------------------------------
// Fixed menu actions

void TfrmMenu::ExecutaMenuPorTag(int Tag) {
  QAction item;
  item.setData(Tag);
  mniItemFixoClick(&item);
}

void TfrmMenu::mniItemFixoClick(QAction* Sender) {
  const int tag = Sender ? Sender->data().toInt() : 0;
  iPbUltimoTagMenu = tag;
  try {
    const TDateTime agora = Aplicacao->DataHora(false, true);
    TConsultaShell::Executa(
        QStringLiteral("insert into ger_log_acesso_menu (usuario, empresa, revenda, menu, "
                       "datahora_acesso) values (:P0, :P1, :P2, :P3, :P4)"),
        {Aplicacao->Usuario(), Aplicacao->Empresa(), Aplicacao->Revenda(), tag, DateTimeToQDateTime(agora)});
  } catch (const std::exception& e) {
    qCWarning(lcMenu) << "registro do acesso ao menu falhou:" << e.what();
  }

  switch (tag) {
    case 11000:
      TrocaAmbiente();
      break;
    case 12000:
      EfetuaLogin(QString(), QString(), QString(), QString());
      break;
    case 14000: {
      TfrmMntSenha dlg(this);
      ExecutaModal(dlg);
      break;
    }
    case 16000:
      ExibeCorreio();
      break;
    case 19000:
      FechaJanela();
      break;
    case 982000:
      Cascata();
      break;
    case 983000:
      LadoALado();
      break;
    case 984000:
      FechaFormsMDI();
      Aplicacao->SetPosicaoForm(60);
      break;
    case 999000: {
      auto* sobre = new TFrmSobre();
      sobre->setAttribute(Qt::WA_DeleteOnClose);
      sobre->show();
      break;
    }
    default:
      ShowMessage(Texto("Função Inválida. Opção: ") + QString::number(tag));
  }
}

void TfrmMenu::mniItemVariavelClick(QAction* Sender) {
  const int tag = Sender ? Sender->data().toInt() : 0;
  std::unique_ptr<TSQLQuery> q;
  try {
    q = TConsultaShell::Abre(QStringLiteral("select PROGRAMA, DIR_TRABALHO, PARAMETROS from GER_MENU where MENU = :P0"),
                             {tag});
  } catch (const std::exception& e) {
    qCWarning(lcMenu) << "leitura do menu falhou:" << e.what();
  }
  if (!q || q->IsEmpty()) {
    MessageDlg(Texto("[Erro 2013] Programa não foi encontrado."), mtError, mbOKOnly);
    return;
  }
  const QString programa = q->FieldByName(QStringLiteral("PROGRAMA"))->AsString();
  const QString pasta = q->FieldByName(QStringLiteral("DIR_TRABALHO"))->AsString();
  QStringList argumentos;
  if (tag == 40001 || tag == 100001) {
    // The started program gets the user; the password never travels on a command line.
    argumentos << (FfrmLogin ? FfrmLogin->edtUsuario->text() : Aplicacao->LoginUsuario());
  } else {
    argumentos = QProcess::splitCommand(q->FieldByName(QStringLiteral("PARAMETROS"))->AsString());
  }
  const TInicioPrograma r = IniciaProgramaExterno(programa, argumentos, pasta);
  if (!r.OK())
    MessageDlg(Texto("[Erro 2014] Programa não encontrado no Diretório: [%1]. \r\nAcesse: Configuração > Cadastros > "
                     "Menus/Usuários > Manutenção de Menus.\r\nEncontre a aplicação desejada e Ajuste o diretório "
                     "correspondente à localização correta do programa.")
                   .arg(programa),
               mtError, mbOKOnly);
}

// ---------------------------------------------------------------------------------------------
// Update check

QString TfrmMenu::ArquivoVerificacao(const QString& Copia) { return Copia + QStringLiteral(".sha256"); }

bool TfrmMenu::CopiaVerificada(const QString& Copia) {
  QFile soma(ArquivoVerificacao(Copia));
  if (!soma.open(QIODevice::ReadOnly)) return false;
  const QString esperado = QString::fromLatin1(soma.readAll()).simplified().section(QLatin1Char(' '), 0, 0).toLower();
  if (esperado.isEmpty()) return false;
  QFile arquivo(Copia);
  if (!arquivo.open(QIODevice::ReadOnly)) return false;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&arquivo)) return false;
  return QString::fromLatin1(hash.result().toHex()) == esperado;
}

bool TfrmMenu::VerificaAtualizacao() {
  const QString pasta = Aplicacao->DirAtualizacao();
  if (pasta.isEmpty() || !QDir(pasta).exists()) {
    MessageDlg(Texto("Não foi possível localizar o diretório configurado para verificar se há nova versão do Quarn "
                     "Kovo.\r\nConfigure-o para poder utilizar o sistema."),
               mtConfirmation, mbOKOnly);
    return false;
  }
  const QString programa = ProgramaEmExecucao();
  const QString nome = QFileInfo(programa).fileName();
  const QString copia = Aplicacao->ArquivoAtualizacao(nome);
  const QFileInfo infoCopia(copia);
  if (!infoCopia.exists()) return false;
  if (infoCopia.lastModified() <= QFileInfo(programa).lastModified()) return false;
  // A copy whose checksum file is missing or does not match is never handed to the updater.
  if (!CopiaVerificada(copia)) {
    qCWarning(lcMenu) << "cópia de atualização recusada (verificação):" << copia;
    MessageDlg(Texto("[Erro 2099] Não foi possível realizar a atualização do Quarn Kovo.\r\nA verificação do arquivo "
                     "[%1] falhou (arquivo de verificação ausente ou diferente).")
                   .arg(copia),
               mtError, mbOKOnly);
    return false;
  }
  const QString atualizador = QFileInfo(programa).absolutePath() + QStringLiteral("/QelUpd.exe");
  const TInicioPrograma r = IniciaProgramaExterno(atualizador, {copia, programa, nome});
  if (r.OK()) return true;
  MessageDlg(Texto("[Erro 2099] Não foi possível realizar a atualização do Quarn Kovo.\r\nArquivo SavrelUpd.exe não "
                   "encontrado."),
             mtError, mbOKOnly);
  return false;
}

// ---------------------------------------------------------------------------------------------
// Scheduled run

void TfrmMenu::ExecutaAgenda(const QString& Menu) {
  QAction item;
  int menu = 0;
  int contador = 0;
  QString formulario, panel, botao, diretorio, email, periodo;
  TDateTime ultimaGeracao = 0;
  bool achou = false;
  // Nobody answers the boxes of a scheduled run: they go to the unattended log.
  TDialogosAgendadosScope dialogos(TfrmLogin::ArquivoLog());
  const int menuPedido = StrToIntDef(Menu.trimmed(), -1);
  const int contadorPedido = StrToIntDef(ProcessoLoginAutomatico.trimmed(), -1);
  try {
    auto q = TConsultaShell::Abre(
        QStringLiteral("select MENU, CONTADOR, FORMULARIO, PANEL, BOTAO, DIRETORIO, "
                       "EMAIL_DESTINO, PERIODO, ULTIMA_GERACAO from GER_AGENDAMENTO where MENU = :P0 and CONTADOR = "
                       ":P1 order by FREQUENCIA"),
        {menuPedido, contadorPedido});
    if (!q->IsEmpty()) {
      achou = true;
      menu = q->FieldByName(QStringLiteral("MENU"))->AsInteger();
      contador = q->FieldByName(QStringLiteral("CONTADOR"))->AsInteger();
      formulario = q->FieldByName(QStringLiteral("FORMULARIO"))->AsString();
      panel = q->FieldByName(QStringLiteral("PANEL"))->AsString();
      botao = q->FieldByName(QStringLiteral("BOTAO"))->AsString();
      diretorio = q->FieldByName(QStringLiteral("DIRETORIO"))->AsString();
      email = q->FieldByName(QStringLiteral("EMAIL_DESTINO"))->AsString();
      periodo = q->FieldByName(QStringLiteral("PERIODO"))->AsString();
      ultimaGeracao = q->FieldByName(QStringLiteral("ULTIMA_GERACAO"))->AsDateTime();
    }
  } catch (const std::exception& e) {
    qCWarning(lcMenu) << "leitura do agendamento falhou:" << e.what();
  }
  item.setData(menu);
  mniItemFixoClick(&item);

  QWidget* form = nullptr;
  if (achou && !formulario.isEmpty()) {
    for (QMdiSubWindow* w : mdiArea->subWindowList())
      if (w->widget() && w->widget()->objectName() == formulario) form = w->widget();
    if (!form)
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == formulario) form = w;
  }
  TCodigoSaida codigo = csAgendamento;
  if (!achou)
    dialogos.Dialogos().Registra(QStringLiteral("Agendamento não encontrado: MENU %1, CONTADOR %2.")
                                     .arg(Menu.trimmed(), ProcessoLoginAutomatico.trimmed()));
  if (form) {
    Aplicacao->SetAgendCamin(diretorio);
    Aplicacao->SetAgendDest(email);
    QWidget* container = panel.isEmpty() ? form : form->findChild<QWidget*>(panel);
    if (!container) container = form;
    bool pronto = false;
    try {
      dmFuncoesGerais->RestauraAgenda(form, container, contador, menu);
      dmFuncoesGerais->AtualizaDatas(form, container, periodo, std::floor(ultimaGeracao));
      dmFuncoesGerais->GravaAgenda(form, container, true, contador, menu, botao);
      TConsultaShell::Executa(QStringLiteral("update GER_AGENDAMENTO set ULTIMA_GERACAO = :P0 where MENU = :P1 and "
                                             "CONTADOR = :P2"),
                              {QDateTime::currentDateTime(), menu, contador});
      pronto = true;
    } catch (const std::exception& e) {
      dialogos.Dialogos().Registra(QStringLiteral("Agendamento não executado: ") + QString::fromUtf8(e.what()));
    }
    if (pronto) {
      if (auto* b = form->findChild<QAbstractButton*>(botao)) {
        form->setProperty(TForm1::kPropriedadeSituacao, QVariant());
        b->click();
        codigo = CodigoDaSituacao(form->property(TForm1::kPropriedadeSituacao));
      } else {
        dialogos.Dialogos().Registra(QStringLiteral("Agendamento não executado: o botão %1 não existe em %2.")
                                         .arg(botao, formulario));
      }
    }
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget()))
      sub->close();
    else
      form->close();
  }
  FCodigoSaida = codigo;
  FechaJanela();
}

TCodigoSaida TfrmMenu::CodigoDaSituacao(const QVariant& Situacao) {
  // The work form's TSituacaoExecucao; a form that keeps none ran as far as anyone can tell.
  if (!Situacao.isValid()) return csNormal;
  switch (Situacao.toInt()) {
    case TForm1::seNadaAFazer:
      return csNadaAFazer;
    case TForm1::seRecusada:
      return csExecucaoRecusada;
    case TForm1::seFalhou:
      return csExecucaoFalhou;
    default:
      return csNormal;
  }
}

// ---------------------------------------------------------------------------------------------
// SQL monitor, background, close

void TfrmMenu::MonitordeSQLmonitortxt1Click() {
  const bool ativo = MonitordeSQLmonitortxt1->isChecked();
  if (dmConexao) dmConexao->HabilitaMonitor(ativo);
  if (ativo) {
    tmrMonitorando->start();
    SetPainel(0, QStringLiteral("Monitor"));
  } else {
    tmrMonitorando->stop();
    SetPainel(0, FormatDateTime(QStringLiteral("dd/mm/yyyy"), Aplicacao->DataProcessamento()));
  }
}

QString TfrmMenu::ArquivoFundo(const QString& PastaPrograma, int LarguraTela) {
  const char* nome = LarguraTela <= 800 ? "/Fundo800.bmp" : LarguraTela > 1024 ? "/Fundo1280.bmp" : "/Fundo1024.bmp";
  return PastaPrograma + QString::fromLatin1(nome);
}

void TfrmMenu::PintaFundo() {
  if (!Aplicacao) return;
  const QScreen* tela = screen();
  const QString arquivo = ArquivoFundo(Aplicacao->PastaPrograma(), tela ? tela->geometry().width() : 1024);
  if (!QFileInfo::exists(arquivo)) return;
  QPixmap imagem(arquivo);
  if (!imagem.isNull()) mdiArea->setBackground(QBrush(imagem));
}

void TfrmMenu::closeEvent(QCloseEvent* e) {
  if (!FFechando) {
    FFechando = true;
    FEncerrado = true;
    if (dmConexao) dmConexao->HabilitaMonitor(false);
    if (Aplicacao && dmConexao && !Aplicacao->LoginUsuario().isEmpty())
      TConsultaShell::Executa(QStringLiteral("update GER_USUARIO set IP = null where USUARIO = :P0 and IP = :P1"),
                              {Aplicacao->Usuario(), Aplicacao->IP()});
  }
  if (e) QMainWindow::closeEvent(e);
}

// ---------------------------------------------------------------------------------------------
// Environment change

void TfrmMenu::TrocaAmbiente() {
  FechaFormsMDI();
  TfrmMntAmbiente dlg(this);
  ExecutaModal(dlg);
  if (dlg.ModalResult() != mrOk) return;
  const TDateTime dataAnterior = Aplicacao->DataProcessamento();
  const int empresaAnterior = Aplicacao->Empresa();
  const int revendaAnterior = Aplicacao->Revenda();
  Aplicacao->SetDataProcessamento(dlg.NovaData);
  Aplicacao->SetEmpresa(dlg.NovaEmpresa);
  Aplicacao->SetRevenda(dlg.NovaRevenda);
  if (!Aplicacao->BuscaDadosRevenda(true)) {
    Aplicacao->SetDataProcessamento(dataAnterior);
    Aplicacao->SetEmpresa(empresaAnterior);
    Aplicacao->SetRevenda(revendaAnterior);
    Aplicacao->BuscaDadosRevenda(true);
    return;
  }
  SetPainel(0, FormatDateTime(QStringLiteral("dd/mm/yyyy"), Aplicacao->DataProcessamento()));
  SetPainel(2, QString());
  SetPainel(3, QStringLiteral("Empresa/Revenda [%1.%2] - %3")
                   .arg(Aplicacao->Empresa())
                   .arg(Aplicacao->Revenda())
                   .arg(Aplicacao->RevendaRodape()));
  SetPainel(4, sPvVersao);
  const QVariant vendedor =
      TConsultaShell::Valor(QStringLiteral("select vendedor from fat_vendedor where empresa = :P0 "
                                           "and revenda = :P1 and usuario = :P2"),
                            {Aplicacao->Empresa(), Aplicacao->Revenda(), Aplicacao->Usuario()});
  if (vendedor.isValid()) Aplicacao->SetVendedorUsuario(vendedor.toInt());
  AbreForm1();
  PoeAmbienteNoForm1(dlg.NovaEmpresa, dlg.NovaRevenda);
}

void TfrmMenu::PoeAmbienteNoForm1(int Empresa, int Revenda) {
  if (!FForm1) return;
  if (QObject* emp = FForm1->findChild<QObject*>(QStringLiteral("edtCodEmpresa")))
    emp->setProperty("text", QString::number(Empresa));
  if (QObject* rev = FForm1->findChild<QObject*>(QStringLiteral("edtCodRevenda")))
    rev->setProperty("text", QString::number(Revenda));
}
