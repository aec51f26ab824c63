#pragma once
// Fixture of the shell tests: a fresh database with the demo dealership, a run folder with its
// "savrel.ini" and "conexao.dat", scripted dialogs, a recorder in place of external programs and
// a main window whose application object points at all of them.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <memory>

#include "app/DialogoModal.h"
#include "app/frmLogin.h"
#include "app/frmMenu.h"
#include "core/Aplicacao.h"
#include "db/DbCreate.h"
#include "platform/ui/ProgramaExternoGravador.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/support/TestDatabase.h"

class ShellTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    db = TestDatabase::Create();
    QSqlDatabase c = db->OpenConnection();
    QString erro;
    ASSERT_TRUE(TDbCreate::RunScriptDir(c, TDbCreate::DefaultDemoDir(), &erro)) << erro.toStdString();
    ASSERT_TRUE(pasta.isValid());
    ASSERT_TRUE(QDir(pasta.path()).mkpath(QStringLiteral("atualiza")));
    EscreveConfiguracao(db->Path());
    TfrmMenu::PreparaAplicacao() = [this](TAplicacao& a) {
      a.SetPastaPrograma(pasta.path());
      a.SetPastaTrabalho(pasta.path());
      a.Segredos().UsuarioFirebird = db->User();
      a.Segredos().SenhaFirebird = db->Password();
      a.Segredos().SenhaFirebirdPadrao = db->Password();
    };
  }

  void TearDown() override {
    menu.reset();
    TfrmMenu::PreparaAplicacao() = nullptr;
    db.reset();
  }

  void EscreveArquivo(const QString& nome, const QString& texto) {
    QFile f(pasta.path() + QLatin1Char('/') + nome);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(texto.toUtf8());
  }

  void EscreveConfiguracao(const QString& banco) {
    EscreveArquivo(QStringLiteral("savrel.ini"), pasta.path() + QLatin1Char('\n'));
    EscreveArquivo(QStringLiteral("conexao.dat"), QStringLiteral("[BANCODADOS]=INTERBASE\n[DATABASE]=%1\n"
                                                                 "[DIRATUALIZACAO]=%2/atualiza/\n")
                                                      .arg(banco, pasta.path()));
  }

  // A main window on the fixture; FormCreate already run (its result in criado).
  TfrmMenu& NovaJanela(const QStringList& parametros = {}) {
    menu = std::make_unique<TfrmMenu>();
    menu->SetParametros(parametros);
    criado = menu->FormCreate();
    return *menu;
  }

  // Creation and show handlers; true when the program goes on running.
  bool Inicia(const QStringList& parametros) {
    NovaJanela(parametros);
    if (!criado) return false;
    return menu->FormShow();
  }

  // Turns the event loop until the posted events (layouts, deferred deletions) have run.
  static void Eventos() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, 0);
      QCoreApplication::processEvents();
    }
  }

  QString LogLogin() {
    QFile f(pasta.path() + QStringLiteral("/logsavrel.txt"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
  }

  std::unique_ptr<TestDatabase> db;
  QTemporaryDir pasta;
  TScriptedDialogsScope dialogos;
  TProgramaExternoGravadorScope programas;
  std::unique_ptr<TfrmMenu> menu;
  bool criado = false;
};
