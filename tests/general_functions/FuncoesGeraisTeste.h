#pragma once
// Fixture of the general-functions tests: the general client module of its own tests (a fresh
// embedded database, the connection check passed, scripted dialogs) and the general-functions
// module pair on it.
#include <QStringList>
#include <memory>

#include "core/dmConexao.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"

#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "tests/general/GeralClienteTeste.h"

class FuncoesGeraisTeste : public GeralClienteTeste {
 protected:
  void SetUp() override {
    GeralClienteTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    funcoes = std::make_unique<TdmFuncoesGerais>();
    ASSERT_EQ(dmFuncoesGerais, funcoes.get());
    dialogos->Clear();
  }
  void TearDown() override {
    funcoes.reset();
    GeralClienteTeste::TearDown();
  }
  TdmFuncoesGeraisServer& Servidor() { return *funcoes->Servidor(); }
  // The rows of a query text as "a|b" lines, each value trimmed.
  QStringList LinhasDaConsulta(const QString& sql) {
    TSQLDataSet ds;
    ds.SetSQLConnection(dmConexao->SQLConnection);
    ds.SetCommandText(sql);
    ds.Open();
    QStringList linhas;
    for (ds.First(); !ds.Eof(); ds.Next()) {
      QStringList campos;
      for (TField* f : ds.Fields()) campos << f->AsString().trimmed();
      linhas << campos.join('|');
    }
    return linhas;
  }
  std::unique_ptr<TdmFuncoesGerais> funcoes;
};
