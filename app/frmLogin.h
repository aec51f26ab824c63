#pragma once
// The login dialog "Identificação ": identifies the user, checks the database's state and the
// user's rules, picks the session's company and dealership and records the user session. It is
// created once at start-up and reused for every login. Four ways in: the dialog itself; the
// unattended login with user and password (switches, or exactly two bare parameters); the web
// token; the federated sign-in. While the application object's ELoginAutomatico is set, the
// messages marked for it go to "logsavrel.txt" instead of dialogs.
//
// A refused password is never replaced by a token that belongs to someone else: the token is
// asked for only when one was given, and only when it names the user being logged in.

#include <QDialog>
#include <QString>
#include <QStringList>

#include "app/ServicosLogin.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TSQLQuery;

class TfrmLogin : public QDialog {
 public:
  explicit TfrmLogin(QWidget* parent = nullptr);
  ~TfrmLogin() override;

  // True when the user is logged in.
  bool LogaUsuario(const QString& UsuarioLoginAutomatico, const QString& SenhaLoginAutomatico,
                   const QString& EmpresaLoginAutomatico, const QString& RevendaLoginAutomatico,
                   const QString& DtaRetroativaAutomatica, const QString& tokenAutomatico);

  // The login rules; ends with the OK result on success.
  void btnOkClick();
  void FormShow();
  // True when the single-session rule forbids a new session.
  bool VerificaSessaoUnica();
  // True when the web API accepts sPvToken for the user of the user edit.
  bool ValidaTokenLogin();

  // The program's arguments (the bare two-parameter login and "/MARCA" read them).
  void SetParametros(const QStringList& p) { FParametros = p; }
  TServicosLogin& Servicos() { return FServicos; }
  void SetServicos(const TServicosLogin& s) { FServicos = s; }
  // The unattended log file: "logsavrel.txt" in the working folder.
  static QString ArquivoLog();
  // The login recorded in a token (JWT claims), upper-cased; empty when the token names none.
  static QStringList IdentificacoesToken(const QString& Token);

  // ---- Controls ----
  QDateEdit* dtpData;
  QWidget* pnlDadosUsuario;
  QLineEdit* edtUsuario;
  QLineEdit* edtSenha;
  QPushButton* btnOk;
  QPushButton* btnCancelar;
  QLabel* lblVersoes;
  QLabel* Image1;
  QLabel* imgQuarn;
  QWidget* pnlVW;
  QLabel* imgVW;
  QLabel* imgHPE;
  QLabel* imgMit;
  QLabel* imgSuz;
  QLabel* imgToyota;
  QLabel* imgGarnola;

  // ---- Fields ----
  int iPvForcaSenha = 0;
  QString dta_compilacao;
  QString EmpresaAutomatico;
  QString RevendaAutomatico;
  QString sPvSenhaDoBanco;
  QString sPvToken;
  bool bPbEncerra = false;
  bool bPbTokenValido = false;
  bool JaLogou = false;
  // The result of the last OK handler (mrOk: logged in).
  int Resultado() const { return FResultado; }
  QString Marca() const { return FMarca; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  // Shows the message, or logs it during an unattended login; true when it was logged.
  bool AvisaOuRegistra(const QString& Mensagem, TMsgDlgType Tipo);
  void Fecha(int Resultado);
  int Executa();
  QString MensagemSemUsuario(const QString& TextoToken) const;

  TServicosLogin FServicos;
  QStringList FParametros;
  QString FMarca;
  QString FEmailUsuario;
  // The login the identity platform signed in during this LogaUsuario call (upper-cased); the
  // password check is skipped for it alone.
  QString FLoginFederado;
  int FCodUsuario = 0;
  int FResultado = mrNone;
};
