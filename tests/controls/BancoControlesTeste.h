#pragma once
// Fixture of the database-backed control tests: a fresh Firebird database (embedded), the
// application object on it, an open connection module with its server module, a few small
// tables of the tests' own, and a count of the statements the connection runs.

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "ControlesTeste.h"
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "platform/data/SQLConnection.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/support/TestDatabase.h"
#include "util/UVariaveis.h"

// While it lives, any modal window that opens is closed at once (rejected) and counted: for
// operations that must not show one.
class TVigiaModal {
 public:
  TVigiaModal() {
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      if (QWidget* w = QApplication::activeModalWidget()) {
        ++Abertas;
        w->close();
      }
    });
    m_timer.start();
  }
  int Abertas = 0;

 private:
  QTimer m_timer;
};

class BancoControles : public ::testing::Test {
 protected:
  void SetUp() override {
    UVariaveis::Reinicia();
    db = TestDatabase::Create();
    // Tables of the tests: one that may hide rows from look-ups, one that may not.
    db->Exec(
        "CREATE TABLE CLI_TESTE (CODIGO INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60), GRUPO INTEGER, "
        "SIGLA VARCHAR(10), INATIVO_CONSULTAS CHAR(1))");
    db->Exec("CREATE TABLE CLI_GRUPO (GRUPO INTEGER NOT NULL PRIMARY KEY, DESCRICAO VARCHAR(60))");
    apl = std::make_unique<TAplicacao>();
    Aplicacao = apl.get();
    apl->SetBancoDados("INTERBASE");
    apl->SetDataBase(db->Path());
    apl->SetUsuarioPadraoFirebird(false);
    apl->Segredos().UsuarioFirebird = db->User();
    apl->Segredos().SenhaFirebird = db->Password();
    apl->SetEmpresa(1);
    apl->SetRevenda(1);
    apl->SetUsuario(7);
    con = std::make_unique<TdmConexao>();
    if (!dmConexao) dmConexao = con.get();
    con->AtribuiConexao();
    con->SQLConnection->Open();
    auto anterior = con->SQLConnection->OnTrace;
    con->SQLConnection->OnTrace = [this, anterior](const QString& sql) {
      Comandos << sql;
      if (anterior) anterior(sql);
    };
  }

  void TearDown() override {
    con.reset();
    apl.reset();
    db.reset();
    UVariaveis::Reinicia();
  }

  TSQLConnection* Conexao() { return con->SQLConnection; }

  // Statements run on the connection whose text contains a part.
  int ComandosCom(const QString& parte) const {
    int n = 0;
    for (const QString& c : Comandos)
      if (c.contains(parte, Qt::CaseInsensitive)) ++n;
    return n;
  }

  // Four clients (Beta is inactive for look-ups) in two groups.
  void InsereClientes() {
    db->Exec("insert into CLI_GRUPO (GRUPO, DESCRICAO) values (1, 'Varejo')");
    db->Exec("insert into CLI_GRUPO (GRUPO, DESCRICAO) values (2, 'Frota')");
    db->Exec("insert into CLI_TESTE (CODIGO, NOME, GRUPO, SIGLA, INATIVO_CONSULTAS) values (1, 'Alfa', 1, 'AL', 'N')");
    db->Exec(
        "insert into CLI_TESTE (CODIGO, NOME, GRUPO, SIGLA, INATIVO_CONSULTAS) values (2, 'Beta', 2, 'D''AV', 'S')");
    db->Exec("insert into CLI_TESTE (CODIGO, NOME, GRUPO, SIGLA) values (3, 'Gama', 1, 'GA')");
    db->Exec("insert into CLI_TESTE (CODIGO, NOME, GRUPO, SIGLA) values (4, 'Alfabeto', 1, 'AB')");
  }

  // The menu entry in use is a maintenance screen (its look-ups hide inactive rows).
  void TelaManutencao(int menu = 5, const QString& tipo = "M") {
    db->Exec("insert into GER_MENU (MENU, DES_MENU, TIPO_TELA) values (?, 'Tela', ?)", {menu, tipo});
    UVariaveis::MenuAtual = menu;
  }

  std::unique_ptr<TestDatabase> db;
  std::unique_ptr<TAplicacao> apl;
  std::unique_ptr<TdmConexao> con;
  TScriptedDialogsScope dialogos;
  QStringList Comandos;
};
