/*
 * Runs the sign-in dialog and, once a user is accepted, fills the session state held by Aplicacao.
 * LogaUsuario prepares the fields and picks the route: unattended, two bare parameters, federated,
 * or the plain dialog through Executa. All of them end in btnOkClick, whose numbered steps check
 * the database state, the user, the password or token, the dealership and existing sessions. The
 * steps depend on their order, since later ones read the session user and dealership set by
 * earlier ones. The outcome travels in FResultado and bPbEncerra: LogaUsuario returns true only
 * for mrOk with bPbEncerra unset.
 */
#include "app/frmLogin.h"

#include <algorithm>

#include <QByteArray>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ConsultaShell.h"
#include "app/DialogoModal.h"
#include "app/ParametrosLinhaComando.h"
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "platform/data/Field.h"
#include "platform/data/SQLQuery.h"
#include "util/Log.h"
#include "util/QelHTTP.h"
#include "util/QelUtils.h"

Q_LOGGING_CATEGORY(lcLogin, "quarn.shell.login")

namespace {

const char* const kVersaoLogin = "V 5.19";
// Not just display text: LogaUsuario copies it to dta_compilacao, which btnOkClick hands to the
// version check.
const char* const kDtaCompilacao = "28/03/2026 - 04:17";

QString Texto(const char* utf8) { return QString::fromUtf8(utf8); }

// A column absent from the result reads as an empty string instead of raising an error.
QString Campo(TSQLQuery& q, const char* nome) {
  TField* f = q.FindField(QString::fromLatin1(nome));
  return f ? f->AsString() : QString();
}

// Only the file name, without its path, because VerificaSessaoUnica compares it with
// NOME_APLICATIVO. Without an application object there is no path to ask for, so the result is
// empty.
QString NomeAplicativo() {
  return QCoreApplication::instance() ? QFileInfo(QCoreApplication::applicationFilePath()).fileName() : QString();
}

// The stock-recount text of the dealership, empty when nobody is recounting there.
QString TextoAcertoEstoque(int Empresa, int Revenda) {
  // The left join keeps a recounting session whose user row is gone; its name is then blank. With
  // several such sessions the text names the one with the lowest user code. A failed read is
  // logged and gives the same empty text as no recount, so the login goes on.
  try {
    auto q = TConsultaShell::Abre(
        QStringLiteral("select S.USUARIO, U.NOME from GER_SESSAO_USUARIO S left join GER_USUARIO U on U.USUARIO = "
                       "S.USUARIO where S.EMPRESA = :P0 and S.REVENDA = :P1 and S.ACERTA_ESTOQUE = 'S' order by "
                       "S.USUARIO"),
        {Empresa, Revenda});
    if (q->IsEmpty()) return {};
    return Texto("O usuário ") + q->FieldByName(QStringLiteral("NOME"))->AsString() +
           Texto(" está executando o processo de Apuração de quantidades ") +
           Texto("e saldos do estoque, para todo o estoque.");
  } catch (const std::exception& e) {
    qCWarning(lcLogin) << "leitura do acerto de estoque falhou:" << e.what();
    return {};
  }
}

}  // namespace

TfrmLogin::TfrmLogin(QWidget* parent) : QDialog(parent), FServicos(TServicosLogin::Padrao()) {
  setObjectName(QStringLiteral("frmLogin"));
  setWindowTitle(Texto("Identificação "));
  // CustomizeWindowHint drops the default title bar hints, so the caption is shown without a close
  // button; leaving goes through Cancelar or Escape, which both record mrCancel.
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint);

  auto* raiz = new QVBoxLayout(this);
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  imgQuarn = new QLabel(this);
  imgQuarn->setObjectName(QStringLiteral("imgQuarn"));
  pnlVW = new QWidget(this);
  pnlVW->setObjectName(QStringLiteral("pnlVW"));
  auto* logos = new QHBoxLayout(pnlVW);
  // Each logo starts hidden and is found again by its object name. FormShow later shows the ones
  // that belong to the active editions, together with the panel that holds them.
  auto criaLogo = [&](const char* nome) {
    auto* l = new QLabel(pnlVW);
    l->setObjectName(QString::fromLatin1(nome));
    l->hide();
    logos->addWidget(l);
    return l;
  };
  imgVW = criaLogo("imgVW");
  imgHPE = criaLogo("imgHPE");
  imgMit = criaLogo("imgMit");
  imgSuz = criaLogo("imgSuz");
  imgToyota = criaLogo("imgToyota");
  imgGarnola = criaLogo("imgGarnola");
  pnlVW->hide();
  raiz->addWidget(Image1);
  raiz->addWidget(imgQuarn);
  raiz->addWidget(pnlVW);

  auto* grade = new QGridLayout();
  grade->addWidget(new QLabel(QStringLiteral("Data (247)"), this), 0, 0);
  dtpData = new QDateEdit(this);
  dtpData->setObjectName(QStringLiteral("dtpData"));
  dtpData->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  dtpData->setCalendarPopup(true);
  grade->addWidget(dtpData, 0, 1);
  raiz->addLayout(grade);

  pnlDadosUsuario = new QWidget(this);
  pnlDadosUsuario->setObjectName(QStringLiteral("pnlDadosUsuario"));
  auto* gradeUsu = new QGridLayout(pnlDadosUsuario);
  gradeUsu->addWidget(new QLabel(Texto("Usuário"), pnlDadosUsuario), 0, 0);
  edtUsuario = new QLineEdit(pnlDadosUsuario);
  edtUsuario->setObjectName(QStringLiteral("edtUsuario"));
  edtUsuario->setMaxLength(15);
  gradeUsu->addWidget(edtUsuario, 0, 1);
  gradeUsu->addWidget(new QLabel(QStringLiteral("Senha"), pnlDadosUsuario), 1, 0);
  edtSenha = new QLineEdit(pnlDadosUsuario);
  edtSenha->setObjectName(QStringLiteral("edtSenha"));
  edtSenha->setEchoMode(QLineEdit::Password);
  gradeUsu->addWidget(edtSenha, 1, 1);
  raiz->addWidget(pnlDadosUsuario);
  // The user edit is upper case.
  connect(edtUsuario, &QLineEdit::textChanged, this, [this](const QString& t) {
    // setText emits textChanged again, and the comparison ends that second pass because the text
    // is already upper case. It also moves the cursor to the end, so the position is saved first:
    // typing "a" inside "XY" gives "XaY" at position 2, and after "XAY" the cursor is put back at
    // 2.
    const QString maiusculo = t.toUpper();
    if (maiusculo != t) {
      const int pos = edtUsuario->cursorPosition();
      edtUsuario->setText(maiusculo);
      edtUsuario->setCursorPosition(pos);
    }
  });

  auto* botoes = new QHBoxLayout();
  lblVersoes = new QLabel(this);
  lblVersoes->setObjectName(QStringLiteral("lblVersoes"));
  botoes->addWidget(lblVersoes);
  botoes->addStretch();
  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
  botoes->addWidget(btnOk);
  botoes->addWidget(btnCancelar);
  raiz->addLayout(botoes);
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(btnCancelar, &QPushButton::clicked, this, [this] { Fecha(mrCancel); });
  // Wide enough for the caption beside the title bar's buttons.
  setMinimumWidth(std::max(minimumSizeHint().width(), fontMetrics().horizontalAdvance(windowTitle()) + 120));
}

TfrmLogin::~TfrmLogin() = default;

QString TfrmLogin::ArquivoLog() {
  const QString pasta = Aplicacao ? Aplicacao->PastaTrabalho() : QString();
  // Without a work folder the log name is relative and lands in the process's current directory.
  return pasta.isEmpty() ? QStringLiteral("logsavrel.txt") : pasta + QStringLiteral("/logsavrel.txt");
}

void TfrmLogin::keyPressEvent(QKeyEvent* e) {
  // Enter without a shift key clicks OK (date, user and password fields).
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
      (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0) {
    // The mask leaves out the keypad modifier, so Enter on the numeric keypad works too. Returning
    // here matters: QDialog's own handler would click the default button, which is OK, and run the
    // login a second time.
    btnOkClick();
    return;
  }
  if (e->key() == Qt::Key_Escape) {
    // Passing through Fecha records mrCancel; QDialog's own Escape handling would reject the
    // dialog and leave FResultado at mrNone.
    Fecha(mrCancel);
    return;
  }
  QDialog::keyPressEvent(e);
}

// Tells the caller which way the message went: true when an automatic login wrote it to the log,
// false when a dialog showed it. Callers use true to set bPbEncerra, as nobody is there to try
// again. A log that cannot be written still counts as true, so no dialog ever blocks an unattended
// run.
bool TfrmLogin::AvisaOuRegistra(const QString& Mensagem, TMsgDlgType Tipo) {
  if (Aplicacao && Aplicacao->ELoginAutomatico()) {
    try {
      GravaLog(ArquivoLog(), Mensagem);
    } catch (const std::exception& e) {
      qCWarning(lcLogin) << "não foi possível gravar o log do login:" << e.what();
    }
    return true;
  }
  MessageDlg(Mensagem, Tipo, mbOKOnly);
  return false;
}

// The result is stored even when the window is not showing, because LogaUsuario calls btnOkClick
// without opening the dialog and then reads FResultado. done() is called only to end a visible
// dialog, and anything but mrOk ends it as rejected.
void TfrmLogin::Fecha(int Resultado) {
  FResultado = Resultado;
  if (isVisible()) done(Resultado == mrOk ? QDialog::Accepted : QDialog::Rejected);
}

// Returns FResultado and not the dialog code, which cannot tell mrCancel from mrNone. FormShow is
// called by hand before the modal loop so that the logos and panels are settled when the window
// appears.
int TfrmLogin::Executa() {
  FResultado = mrNone;
  FormShow();
  ExecutaModal(*this);
  return FResultado;
}

// The caller's token text is used only when a token was supplied and has not been validated;
// otherwise the message is the general one about user or password.
QString TfrmLogin::MensagemSemUsuario(const QString& TextoToken) const {
  if (sPvToken.isEmpty() || bPbTokenValido) return Texto("Usuário ou senha inválida.");
  return TextoToken;
}

bool TfrmLogin::LogaUsuario(const QString& UsuarioLoginAutomatico, const QString& SenhaLoginAutomatico,
                            const QString& EmpresaLoginAutomatico, const QString& RevendaLoginAutomatico,
                            const QString& DtaRetroativaAutomatica, const QString& tokenAutomatico) {
  dta_compilacao = QString::fromLatin1(kDtaCompilacao);
  lblVersoes->setText(QString::fromLatin1(kVersaoLogin));
  FResultado = mrNone;
  // Cleared on every call, so that a federated identity from an earlier login cannot exempt this
  // one from the password check.
  FLoginFederado.clear();

  if (!DtaRetroativaAutomatica.isEmpty()) {
    // The format is fixed so that the date reads the same under any regional setting: "05/03/2026"
    // is 5 March. An invalid text throws before any field is filled or any user is checked.
    TFormatSettings fs = FormatSettings();
    fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    fs.DateSeparator = QLatin1Char('/');
    TDateTime d = 0;
    if (!TryStrToDate(DtaRetroativaAutomatica, d, fs))
      throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(DtaRetroativaAutomatica));
    Aplicacao->SetDataProcessamento(d);
  }
  // The edit is more than a display: step 10 of btnOkClick writes its date back as the processing
  // date, so a retroactive date has to be placed here to survive the login.
  dtpData->setDate(DateTimeToQDate(Aplicacao->DataProcessamento()));

  edtUsuario->clear();
  edtSenha->clear();
  // Empty arguments fall back to the defaults kept by Aplicacao. These prefilled values alone do
  // not start an unattended login, because the test below looks at the arguments themselves.
  edtUsuario->setText(UsuarioLoginAutomatico.isEmpty() ? Aplicacao->LoginPadrao() : UsuarioLoginAutomatico);
  edtSenha->setText(SenhaLoginAutomatico.isEmpty() ? Aplicacao->SenhaPadrao() : SenhaLoginAutomatico);
  EmpresaAutomatico = EmpresaLoginAutomatico;
  RevendaAutomatico = RevendaLoginAutomatico;
  if (!tokenAutomatico.isEmpty()) {
    sPvToken = tokenAutomatico;
    // A default password left in the edit could pass the comparison in btnOkClick, and then the
    // token would never be examined.
    edtSenha->clear();
  }

  // Unattended with password or token.
  if (!UsuarioLoginAutomatico.isEmpty() && (!SenhaLoginAutomatico.isEmpty() || !tokenAutomatico.isEmpty())) {
    // The dialog is never shown on this route; btnOkClick runs once and its outcome is read from
    // FResultado.
    btnOkClick();
    return FResultado == mrOk && !bPbEncerra;
  }
  // Two bare parameters: user and password, at the first login.
  if (TParametrosLinhaComando::DoisParametros(FParametros) && Aplicacao->LoginUsuario().isEmpty()) {
    edtSenha->setText(FParametros[1]);
    edtUsuario->setText(FParametros[0]);
    btnOkClick();
    return FResultado == mrOk && !bPbEncerra;
  }
  // Federated sign-in.
  if (Aplicacao->UtilizaAutenticacaoFederada()) {
    QString login;
    QString senha;
    // A missing service, a refused sign-in or an empty login ends the attempt here, without
    // falling back to the password dialog.
    if (!FServicos.AutenticacaoFederada || !FServicos.AutenticacaoFederada(login, senha)) return false;
    if (login.isEmpty()) return false;
    // The identity platform has checked the user: no password is asked for this login.
    FLoginFederado = login.toUpper();
    // The identity is kept in upper case because btnOkClick compares it with the upper-cased text
    // of this edit. The dialog still opens after this, with the user panel hidden by FormShow, so
    // that the date can be set and OK pressed.
    edtUsuario->setText(login);
    edtSenha->setText(senha);
    raise();
    activateWindow();
    return Executa() == mrOk && !bPbEncerra;
  }
  return Executa() == mrOk && !bPbEncerra;
}

void TfrmLogin::FormShow() {
  FMarca = TParametrosLinhaComando::LeMarca(FParametros);
  const bool federada = Aplicacao && Aplicacao->UtilizaAutenticacaoFederada();
  struct TEdicao {
    bool ativa;
    QLabel* logo;
  };
  // The brand from the command line chooses among three logos for the same edition; an unknown or
  // absent brand falls to the general one.
  QLabel* logoHPE = FMarca == QLatin1String("MITSUBISHI") ? imgMit
                    : FMarca == QLatin1String("SUZUKI")   ? imgSuz
                                                          : imgHPE;
  // Each flag tests Aplicacao first, so without it no edition is active and the default images
  // stay. The loop below does not stop at the first match: if two flags are on, both logos are
  // shown.
  const TEdicao edicoes[] = {{Aplicacao && Aplicacao->MostrarParametrosToyota(), imgToyota},
                             {Aplicacao && Aplicacao->MostrarParametrosVW(), imgVW},
                             {Aplicacao && Aplicacao->MostrarParametrosHPE(), logoHPE},
                             {Aplicacao && Aplicacao->MostrarParametrosGarnola(), imgGarnola}};
  for (const TEdicao& e : edicoes) {
    if (!e.ativa) continue;
    Image1->hide();
    imgQuarn->hide();
    lblVersoes->move(155, 150);
    pnlVW->show();
    e.logo->show();
  }
  pnlDadosUsuario->setVisible(!federada);
  // The user edit sits in the panel just hidden for a federated sign-in, so it takes the focus
  // only when it can be seen.
  if (!federada) edtUsuario->setFocus();
}

// Runs the whole login in numbered steps and leaves FResultado at mrOk only if it gets through
// step 18. An exit that calls Fecha ends the dialog; one that simply returns leaves it open for
// another try. An exit that sets bPbEncerra makes LogaUsuario return false whatever the result.
void TfrmLogin::btnOkClick() {
  FResultado = mrNone;
  // 1. Database state.
  const QString atualizado = TConsultaShell::Valor(QStringLiteral("select ATUALIZADO from GER_DBVERSAO")).toString();
  // Only an exact "N" stops the login; an empty value or a missing row lets it go on.
  if (atualizado == QLatin1String("N")) {
    MessageDlgCaption(QStringLiteral("Aviso"),
                      Texto("Para continuar, é necessário rodar o conversor de encerramento mensal.\r\n"
                            "Execute o programa <ConversorEncerramento.exe>, para concluir o processo."),
                      mtWarning, mbOKOnly);
    bPbEncerra = true;
    Fecha(mrCancel);
    return;
  }
  // 2. Password rule.
  iPvForcaSenha = TConsultaShell::Valor(QStringLiteral("select CRITERIO_SEGURANCA_SENHA from GER_REVENDA where "
                                                       "EMPRESA = 1 and REVENDA = 1"))
                      .toInt();

  const QString login = edtUsuario->text().toUpper();
  std::unique_ptr<TSQLQuery> usu;
  // The column does not exist in every database, so it joins the select only when present. Without
  // it %1 becomes an empty string, and step 10 sets the maximum time to 0.
  const bool temTempoMaximo = TConsultaShell::TemColuna(QStringLiteral("GER_USUARIO"), QStringLiteral("TEMPO_MAXIMO"));
  try {
    usu = TConsultaShell::Abre(
        QStringLiteral("select USUARIO, LOGIN, NOME, SENHA, EMAIL, ATIVO, BLOQUEADO, IP, GERENTE, STATUS, GRUPO, "
                       "PCTDESC_PERMITIDO, PCTDESC_PERMITIDO_MO, LIMITE_CREDITO, DTA_ULT_TROCA_SENHA, %1"
                       "ALTERA_SENHA_PRIMEIRO_ACESSO, UTILIZAR_SESSAO_UNICA from GER_USUARIO where LOGIN = :P0")
            .arg(temTempoMaximo ? QStringLiteral("TEMPO_MAXIMO, ") : QString()),
        {login});
  } catch (const std::exception& e) {
    // The pointer stays null, and step 3 treats that like a user who was not found.
    qCWarning(lcLogin) << "leitura do usuário falhou:" << e.what();
  }

  // Shared by several exits and by the normal end. When the web front end opens, it takes the
  // place of this login: the result becomes mrNone and bPbEncerra is set.
  auto etapaWeb = [this] {
    // 20. Web front end.
    if (FServicos.AbrirWebControleMenus && FServicos.AbrirWebControleMenus()) {
      bPbEncerra = true;
      Fecha(mrNone);
    }
  };

  // 3. The user.
  if (!usu || usu->IsEmpty()) {
    if (AvisaOuRegistra(MensagemSemUsuario(Texto("Usuário inválido, verifique se login QuarnKovo(web) está ativo!")),
                        mtWarning))
      bPbEncerra = true;
    etapaWeb();
    return;
  }
  const int codUsuario = usu->FieldByName(QStringLiteral("USUARIO"))->AsInteger();
  // The e-mail and the code are kept in members for ValidaTokenLogin, which has no access to this
  // query.
  FEmailUsuario = Campo(*usu, "EMAIL");
  FCodUsuario = codUsuario;

  // 4. Default dealership for the stock-recount guard.
  int empGuarda = 1;
  int revGuarda = 1;
  // Used twice: the guard checks dealership 1/1 when there is no default, while step 11 ends the
  // login for the same reason. A failed read below also leaves it false and so ends at step 11.
  bool temPadrao = false;
  try {
    auto q = TConsultaShell::Abre(QStringLiteral("select EMPRESA, REVENDA from GER_USUARIO_REVENDA where USUARIO = :P0 "
                                                 "and PADRAO = 'S' order by EMPRESA, REVENDA"),
                                  {codUsuario});
    // If several links are flagged as default, the ordering makes the lowest company and
    // dealership the one that is guarded.
    if (!q->IsEmpty()) {
      temPadrao = true;
      empGuarda = q->FieldByName(QStringLiteral("EMPRESA"))->AsInteger();
      revGuarda = q->FieldByName(QStringLiteral("REVENDA"))->AsInteger();
    }
  } catch (const std::exception& e) {
    qCWarning(lcLogin) << "leitura da revenda padrão falhou:" << e.what();
  }

  // 5. Stock-recount guard.
  const QString acerto = TextoAcertoEstoque(empGuarda, revGuarda);
  if (!acerto.isEmpty()) {
    // User code 0 may choose to enter during a recount; every other code is turned away. The
    // session user has not been replaced yet at this point, so a refusal leaves it as it was.
    if (codUsuario != 0) {
      MessageDlg(acerto + Texto(" Login cancelado."), mtInformation, mbOKOnly);
      bPbEncerra = true;
      Fecha(mrNone);
      return;
    }
    if (MessageDlg(acerto + Texto(" Fazer login?"), mtWarning, mbYesNo) != mrYes) {
      bPbEncerra = true;
      Fecha(mrNone);
      return;
    }
  }

  // 6. Re-login: the previous user leaves this workstation.
  if (!Aplicacao->LoginUsuario().isEmpty())
    TConsultaShell::Executa(QStringLiteral("update GER_USUARIO set IP = null where USUARIO = :P0 and IP = :P1"),
                            {Aplicacao->Usuario(), Aplicacao->IP()});

  // 7. Active and unlocked.
  const QString ativo = Campo(*usu, "ATIVO");
  const QString bloqueado = Campo(*usu, "BLOQUEADO");
  // Only an exact "N" or "S" refuses the user. When both apply, the message is the one for an
  // inactive user.
  if (ativo == QLatin1String("N") || bloqueado == QLatin1String("S")) {
    AvisaOuRegistra(ativo == QLatin1String("N")
                        ? Texto("Usuário inativo não permite Login.")
                        : Texto("Usuário bloqueado não permite Login.\r\nFavor entrar em contato com o "
                                "Administrador do Sistema para desbloqueio."),
                    mtWarning);
    Fecha(mrNone);
    etapaWeb();
    return;
  }

  // 8. Password: the typed one enciphered against the stored form (not for the user the
  // federated sign-in has just checked).
  const QString senhaGuardada = Campo(*usu, "SENHA");
  // A non-zero rule compares the password with its letter case. With zero, both sides are brought
  // to upper case, the stored one by deciphering and enciphering it again: a stored "Abc1" and a
  // typed "aBC1" both become "ABC1" and match.
  if (iPvForcaSenha != 0) {
    sPvSenhaDoBanco = senhaGuardada;
  } else {
    sPvSenhaDoBanco = Criptografa(Descriptografa(senhaGuardada).toUpper());
    edtSenha->setText(edtSenha->text().toUpper());
  }
  // The exemption holds only while the login in the edit is still the one the federated sign-in
  // returned.
  const bool assinadoFederado = !FLoginFederado.isEmpty() && login == FLoginFederado;
  if (!assinadoFederado && Criptografa(edtSenha->text()) != sPvSenhaDoBanco) {
    // 9. A wrong password: only a token of this very user may stand in for it.
    if (!ValidaTokenLogin()) {
      QString mensagem = MensagemSemUsuario(Texto("Token inválido, verifique se login QuarnKovo(web) está ativo!"));
      // A refused password counts towards the dealership's daily limit, which blocks the user:
      // the login is not open to unlimited guessing.
      bool bloqueado = false;
      // A refused token is not counted as a wrong password: the count needs either no token at all
      // or one already validated.
      if ((sPvToken.isEmpty() || bPbTokenValido) && FServicos.GravaSenhaErrada) {
        try {
          // The service returns false when the user is now blocked, hence the negation. This flag
          // is local to the block and separate from the BLOQUEADO text read in step 7.
          bloqueado = !FServicos.GravaSenhaErrada(codUsuario, empGuarda, revGuarda, mensagem);
        } catch (const std::exception& e) {
          qCWarning(lcLogin) << "contagem de senhas erradas não gravada:" << e.what();
        }
      }
      if (AvisaOuRegistra(mensagem, mtWarning)) bPbEncerra = true;
      usu->Close();
      // The dialog closes only for a user who has just been blocked; otherwise it stays open for
      // another attempt.
      if (bloqueado) Fecha(mrNone);
      etapaWeb();
      return;
    }
  }

  // 10. Session user.
  Aplicacao->SetLoginUsuario(login);
  Aplicacao->SetsPbSenhaUsuario(edtSenha->text());
  Aplicacao->SetUsuario(codUsuario);
  Aplicacao->SetNomeUsuario(Campo(*usu, "NOME"));
  Aplicacao->SetGerente(usu->FieldByName(QStringLiteral("GERENTE"))->AsInteger());
  Aplicacao->SetStatusUsuario(Campo(*usu, "STATUS"));
  Aplicacao->SetGrupoUsu(usu->FieldByName(QStringLiteral("GRUPO"))->AsInteger());
  Aplicacao->SetPct_Usuario(usu->FieldByName(QStringLiteral("PCTDESC_PERMITIDO"))->AsFloat());
  Aplicacao->SetPct_Usuario_MO(usu->FieldByName(QStringLiteral("PCTDESC_PERMITIDO_MO"))->AsFloat());
  Aplicacao->SetLimite_Credito_Usu(usu->FieldByName(QStringLiteral("LIMITE_CREDITO"))->AsFloat());
  Aplicacao->SetDataProcessamento(DateTimeFromQDate(dtpData->date()));
  Aplicacao->SetDtaUltTrocaSenha(usu->FieldByName(QStringLiteral("DTA_ULT_TROCA_SENHA"))->AsDateTime());
  // Replaces the typed text stored a few lines above. The two can differ after a token or
  // federated login, where the edit may be empty, so the session takes the password from the
  // stored form.
  Aplicacao->SetsPbSenhaUsuario(Descriptografa(sPvSenhaDoBanco));
  Aplicacao->SetTempoMaximo(temTempoMaximo ? usu->FieldByName(QStringLiteral("TEMPO_MAXIMO"))->AsInteger() : 0);
  // Reset so that a re-login does not inherit the previous user's values if the login stops before
  // step 17 or the service that fills them is absent.
  Aplicacao->SetVendedorUsuario(0);
  Aplicacao->SetMecanicoUsuario(0);
  Aplicacao->SetRamalUsuario(QString());

  // 11. Linked dealership.
  if (!temPadrao) {
    MessageDlg(Texto("[Erro 2009] Nenhuma Revenda vinculada a este usuário. Comunique o administrador do sistema."),
               mtError, mbOKOnly);
    bPbEncerra = true;
    Fecha(mrNone);
    return;
  }

  // 12. Session dealership.
  if (!Aplicacao->BuscaRevendaPadraoUsuario(EmpresaAutomatico, RevendaAutomatico, true) ||
      !Aplicacao->BuscaDadosRevenda(true)) {
    // The dealership data is read only after the default dealership was found, because the
    // condition stops at the first failure.
    Fecha(mrNone);
    usu->Close();
    etapaWeb();
    return;
  }

  // 13. Periodic password change.
  if (Aplicacao->ProcessoLoginAutomatico().isEmpty() && Aplicacao->VerificaTrocaSenha()) {
    // An automatic process skips this step, since nobody could answer the password window.
    if (Aplicacao->UsuarioTrocaSenha()) {
      if (FServicos.MostraTrocaSenha) FServicos.MostraTrocaSenha();
      // Returning here leaves FResultado at mrNone, so changing the password does not complete
      // this login; btnOkClick has to run again from the first step.
      return;
    }
    if (Aplicacao->UsuarioSenhaExpirada()) return;
  }

  // 14. First-access change.
  const QString trocaNovo = TConsultaShell::Valor(QStringLiteral("select TROCA_SENHA_USR_NOVO from GER_REVENDA where "
                                                                 "EMPRESA = :P0 and REVENDA = :P1"),
                                                  {Aplicacao->Empresa(), Aplicacao->Revenda()})
                                .toString();
  // Both flags are needed: the dealership's rule for new users and the mark on this particular
  // user.
  if (trocaNovo == QLatin1String("S") && Campo(*usu, "ALTERA_SENHA_PRIMEIRO_ACESSO") == QLatin1String("S")) {
    if (FServicos.MostraTrocaSenha) FServicos.MostraTrocaSenha();
    return;
  }

  // 15. Single session.
  const QString ipUsuario = Campo(*usu, "IP");
  // VerificaSessaoUnica asks about the session user, so it gives the right answer only after step
  // 10 has set it. The address in the message comes from the query opened before step 6 cleared
  // IP.
  if (Aplicacao->MenuLoginAutomatico().isEmpty() && VerificaSessaoUnica()) {
    MessageDlg(Texto("Usuário [%1] já está logado no sistema. Estação [%2]. Não é permitido abrir nova sessão.")
                   .arg(login, ipUsuario),
               mtWarning, mbOKOnly);
    bPbEncerra = true;
    Fecha(mrNone);
    return;
  }

  // 16. Another workstation.
  if (!ipUsuario.isEmpty() && Aplicacao->IP() != QLatin1String("999.999.999.999") && ipUsuario != Aplicacao->IP())
    AvisaOuRegistra(Texto("Usuário [%1] já está logado no sistema. Estação [%2].").arg(login, ipUsuario), mtWarning);

  // 17. Session details.
  if (FServicos.AtualizaVarLogin) {
    // Needs the user from step 10 and the dealership from step 12, and its values replace the
    // zeros set in step 10.
    const TVarLogin v =
        FServicos.AtualizaVarLogin(Aplicacao->Usuario(), Aplicacao->Empresa(), Aplicacao->Revenda(), Aplicacao->IP());
    Aplicacao->SetRamalUsuario(v.RamalUsuario);
    Aplicacao->SetModalidade(v.Modalidade);
    Aplicacao->SetTipoMarca(v.TipoMarca);
    Aplicacao->SetVendedorUsuario(v.VendedorUsuario);
    Aplicacao->SetDepartamentoUsuario(v.DepartamentoUsuario);
    Aplicacao->SetMecanicoUsuario(v.MecanicoUsuario);
  }
  try {
    // Without the service the processing date is compared with itself, so no warning appears.
    const TDateTime dataBanco = FServicos.DataBD ? FServicos.DataBD() : Aplicacao->DataProcessamento();
    const TDateTime dataProc = Aplicacao->DataProcessamento();
    // Only the calendar day is compared: 28/03/2026 14:10 and 28/03/2026 00:00 count as equal. A
    // difference is reported but does not stop the login.
    if (DateTimeToQDate(dataBanco) != DateTimeToQDate(dataProc))
      AvisaOuRegistra(Texto("Aviso\r\nData de Processamento [%1]\r\nData do Banco de Dados [%2].")
                          .arg(FormatDateTime(QStringLiteral("dd/mm/yyyy"), dataProc),
                               FormatDateTime(QStringLiteral("dd/mm/yyyy"), dataBanco)),
                      mtInformation);
  } catch (const std::exception& e) {
    qCWarning(lcLogin) << "leitura da data do banco falhou:" << e.what();
  }
  if (FServicos.AposLogin) FServicos.AposLogin();
  Aplicacao->VerificaUsaPPSoJSON();
  try {
    Aplicacao->ProjetoAtivo_StatusGerProjetos(QStringLiteral("P537"));
  } catch (const std::exception& e) {
    qCWarning(lcLogin) << "leitura do projeto P537 falhou:" << e.what();
  }
  JaLogou = true;
  Aplicacao->AtualizaAplicacaoServer();
  if (dmConexao) dmConexao->IncluiSessaoUsuario(Aplicacao->Usuario());

  // 18. Version and database checks.
  try {
    if (FServicos.VerificaVersao) FServicos.VerificaVersao(dta_compilacao);
    // The warning is meant for status "A" in an attended login and does not affect the result.
    if (FServicos.EhBaseDeProducao && !FServicos.EhBaseDeProducao() &&
        Aplicacao->StatusUsuario() == QLatin1String("A") && Aplicacao->ProcessoLoginAutomatico().isEmpty())
      MessageDlg(Texto("Esta base é proveniente de uma restauração de backup, o que caracteriza ser uma base de "
                       "testes.\r\nCaso ela seja uma base de testes, não é necessário fazer nada!\r\nPorém, se você "
                       "restaurou um backup para o ambiente de produção, é necessário ativar ela como produção em: "
                       "\r\n Configuração > Cadastros > Empresas e Revendas \r\n Aba Parâmetros > Troca de Senha / "
                       "Banco de dados \r\n Clicar no botão [Ativar base como produção]"),
                 mtWarning, mbOKOnly);
    // Reached only if nothing above threw. After an exception FResultado stays mrNone, the message
    // is shown and the dialog remains open.
    FResultado = mrOk;
  } catch (const std::exception& e) {
    const QString texto = QString::fromUtf8(e.what());
    MessageDlg(texto.contains(Texto("Classe não registrada"))
                   ? Texto("Classe não Registrada, favor registrar as seguintes DLL's:\r\nCapicom.dll, Msxml5.dll e "
                           "Msxml6.dll")
                   : texto,
               mtWarning, mbOKOnly);
  }
  // 19. The user dataset is no longer needed.
  usu->Close();
  if (FResultado == mrOk) Fecha(mrOk);
  // Runs after the success was recorded, so when the web front end opens it overwrites mrOk with
  // mrNone and LogaUsuario returns false even though the session is filled.
  etapaWeb();
}

// True when the user is limited to one session and the latest one of this same program is still
// running. A user without the "S" flag, no session row or an unreadable server clock all give
// false.
bool TfrmLogin::VerificaSessaoUnica() {
  const QString unica = TConsultaShell::Valor(QStringLiteral("select UTILIZAR_SESSAO_UNICA from GER_USUARIO where "
                                                             "USUARIO = :P0"),
                                              {Aplicacao->Usuario()})
                            .toString();
  if (unica != QLatin1String("S")) return false;
  const QVariant validade = TConsultaShell::Valor(QStringLiteral("select max(DTA_VALIDADE) from GER_SESSAO_USUARIO "
                                                                 "where USUARIO = :P0 and NOME_APLICATIVO = :P1"),
                                                  {Aplicacao->Usuario(), NomeAplicativo()});
  // max() over no rows still returns one row holding null, so having no session shows up here as a
  // null value.
  if (!validade.isValid() || validade.isNull()) return false;
  const TDateTime fim = DateTimeFromQDateTime(validade.toDateTime());
  if (fim <= 0) return false;
  try {
    const TDateTime agora = Aplicacao->DataHora(false, true);
    // Dates count in days, so 1440.0 / 86400.0 is 1440 seconds, or 24 minutes. A session valid
    // until 10:54 blocks a new one up to 10:30; at 10:31 it no longer does.
    return agora <= fim - 1440.0 / 86400.0;
  } catch (const std::exception& e) {
    qCWarning(lcLogin) << "leitura do relógio do servidor falhou:" << e.what();
    return false;
  }
}

// Decodes the second dot-separated part of the token and gathers the claims that can name its
// owner. It only reads them and verifies no signature; whether the token is accepted is decided by
// the request in ValidaTokenLogin.
QStringList TfrmLogin::IdentificacoesToken(const QString& Token) {
  const QStringList partes = Token.split(QLatin1Char('.'));
  if (partes.size() < 2) return {};
  const QByteArray carga =
      QByteArray::fromBase64(partes[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
  // A part that is not a JSON object yields an empty object, hence an empty list, and the token
  // then belongs to nobody.
  const QJsonObject claims = QJsonDocument::fromJson(carga).object();
  QStringList r;
  for (auto it = claims.begin(); it != claims.end(); ++it) {
    const QString chave = it.key().toLower();
    if (chave == QLatin1String("login") || chave == QLatin1String("usuario") || chave == QLatin1String("unique_name") ||
        chave == QLatin1String("preferred_username") || chave == QLatin1String("email") ||
        chave == QLatin1String("upn")) {
      // Trimmed and upper-cased to match the login from the edit: a claim "Login" with " caixa1 "
      // gives "CAIXA1". Values that are not strings convert to an empty text and are left out.
      const QString v = it.value().toString().trimmed().toUpper();
      if (!v.isEmpty()) r << v;
    }
  }
  return r;
}

bool TfrmLogin::ValidaTokenLogin() {
  // Nothing to ask without a token: an empty token is never valid.
  if (sPvToken.isEmpty()) return false;
  // The token must be this user's: a valid token of somebody else opens nothing.
  const QStringList donos = IdentificacoesToken(sPvToken);
  const QString login = edtUsuario->text().toUpper();
  // Either the login or the e-mail stored for the user may match. This is settled before the
  // session is touched or the web service is called.
  if (!donos.contains(login) && (FEmailUsuario.isEmpty() || !donos.contains(FEmailUsuario.trimmed().toUpper()))) {
    qCInfo(lcLogin) << "token recusado: não pertence ao usuário" << login;
    return false;
  }
  // btnOkClick sets the session user only after this method has returned true, but the dealership
  // lookups below need it already.
  Aplicacao->SetLoginUsuario(login);
  // The dealership links read next are the ones of the user being logged in.
  Aplicacao->SetUsuario(FCodUsuario);
  if (!Aplicacao->BuscaRevendaPadraoUsuario(EmpresaAutomatico, RevendaAutomatico, true) ||
      !Aplicacao->BuscaDadosRevenda(true))
    return false;
  // The address check and the request share this block, so an exception from either one turns into
  // a refused token and does not leave the login.
  try {
    QJsonObject corpo;
    corpo.insert(QStringLiteral("Token"), sPvToken);
    const QString url = Aplicacao->APIQuarnKovo() + QStringLiteral("/Geral/Cadastros/Usuarios/ValidarToken");
    // The token is the user's credential: only over HTTPS to a remote web API.
    ExigeEnderecoParaCredenciais(url);
    const QString resposta = FServicos.RequisicaoJSON(
        QStringLiteral("POST"), url, QString::fromUtf8(QJsonDocument(corpo).toJson(QJsonDocument::Compact)));
    // Only a body of exactly true is accepted; quotes, spaces or another letter case count as a
    // refusal. The member also steers MensagemSemUsuario and the counting of wrong passwords after
    // this method returns.
    bPbTokenValido = resposta == QLatin1String("true");
  } catch (const std::exception& e) {
    qCWarning(lcLogin) << "validação do token falhou:" << e.what();
    bPbTokenValido = false;
  }
  return bPbTokenValido;
}
