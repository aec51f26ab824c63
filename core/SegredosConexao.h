#pragma once
// Secrets and fixed names of the database and remote-call connections, as settings.
//
// Each value has the installation default and may be overridden by the environment or by
// the configuration reader (through TAplicacao::Segredos()):
//   QUARN_FB_SENHA_PADRAO  Firebird administrator password of the default installation
//   QUARN_FB_SENHA         Firebird administrator password of the other installations
//   QUARN_FB_USUARIO       Firebird administrator user name
//   QUARN_DB_SENHA         database password of the Oracle, DB2 and SQL Server connections
//                          when the update folder has no "senhabd.dat"
//   QUARN_DB_USUARIO       user name of the DB2 and SQL Server connections
//   QUARN_DS_USUARIO, QUARN_DS_SENHA, QUARN_DS_CHAVE
//                          remote-call authentication user and password, transport cipher key
//   QUARN_CHAVE_AVALIACAO  the text mixed into the signature of a vehicle appraisal (the same in
//                          every program of the dealership system that makes or checks one)
// None of them is ever written to a log, the error-log table or the SQL monitor:
// MascaraSegredos() removes them, and the passwords the application object holds, from any
// text bound for one.

#include <QString>
#include <QStringList>

struct TSegredosConexao {
  QString SenhaFirebirdPadrao = QStringLiteral("plovderuk");
  QString SenhaFirebird = QStringLiteral("wuzhet");
  QString UsuarioFirebird = QStringLiteral("sysdba");
  QString SenhaBancoPadrao = QStringLiteral("qorvitampel");
  QString UsuarioBanco = QStringLiteral("Qel");
  QString UsuarioRemoto;
  QString SenhaRemota;
  QString ChaveCifraRemota;
  QString ChaveAssinaturaAvaliacao = QStringLiteral("Zb4Qk9");

  // The defaults with the environment's overrides applied.
  static TSegredosConexao DoAmbiente();
  // The secret values (passwords and keys), for masking.
  QStringList Valores() const;
};

// The text with every "Password=..." value and every known secret replaced by "*****": those
// above and the passwords of the application object (the database password in force, the
// login form's default password, the federated sign-in user's password).
QString MascaraSegredos(const QString& Texto);
