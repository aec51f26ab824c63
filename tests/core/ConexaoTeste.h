#pragma once
// Fixture of the connection-module tests: a fresh database (embedded, or on the server), the
// application object on it and an open connection module with its server module.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "core/dmConexaoServer.h"
#include "platform/data/SQLConnection.h"
#include "tests/support/TestDatabase.h"

class ConexaoTeste : public ::testing::Test {
 protected:
  // Override to run on the Firebird server.
  virtual std::unique_ptr<TestDatabase> CriaBanco() { return TestDatabase::Create(); }

  void SetUp() override {
    db = CriaBanco();
    if (!db) GTEST_SKIP() << TestDatabase::ServerNotConfigured().toStdString();
    apl = std::make_unique<TAplicacao>();
    Aplicacao = apl.get();
    ConfiguraAplicacao(*apl, *db);
    ASSERT_TRUE(pasta.isValid());
    apl->SetPastaTrabalho(pasta.path());
    con = AbreConexao();
  }

  void TearDown() override {
    con.reset();
    apl.reset();
    db.reset();
  }

  static void ConfiguraAplicacao(TAplicacao& a, const TestDatabase& banco) {
    a.SetBancoDados("INTERBASE");
    a.SetDataBase(banco.Path());
    a.SetUsuarioPadraoFirebird(false);
    a.Segredos().UsuarioFirebird = banco.User();
    a.Segredos().SenhaFirebird = banco.Password();
    a.SetEmpresa(1);
    a.SetRevenda(2);
    a.SetUsuario(7);
  }

  // A connection module configured by AtribuiConexao and opened, as the connection check does.
  std::unique_ptr<TdmConexao> AbreConexao() {
    auto c = std::make_unique<TdmConexao>();
    if (!dmConexao) dmConexao = c.get();
    c->AtribuiConexao();
    c->SQLConnection->Open();
    return c;
  }

  TdmConexaoServer& Servidor() { return *con->Servidor(); }

  std::unique_ptr<TestDatabase> db;
  std::unique_ptr<TAplicacao> apl;
  std::unique_ptr<TdmConexao> con;
  QTemporaryDir pasta;
};
