#pragma once
// Fixture of the parts tests: the connected modules of the connection tests and the parts client
// module on them (which creates its server module and starts the parts library), with helpers
// that read whole rows of a table for before/after comparisons.
#include <QMap>
#include <QSqlQuery>
#include <QSqlRecord>
#include <memory>

#include "parts/dmPeca.h"
#include "parts/dmPecaServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Param.h"
#include "platform/data/ReconcileError.h"
#include "tests/core/ConexaoTeste.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

class PecaTeste : public ConexaoTeste {
 protected:
  void SetUp() override {
    ConexaoTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetVersaoBD(QStringLiteral("1"));
    peca = std::make_unique<TdmPeca>();
  }
  void TearDown() override {
    peca.reset();
    ConexaoTeste::TearDown();
  }
  TdmPecaServer& Servidor() { return *peca->Servidor(); }

  // Every row of a table, ordered by its first columns, as "COLUMN=value" texts (NULL as "<null>").
  QStringList Linhas(const QString& tabela, const QString& ordem, const QStringList& semColunas = {}) {
    QSqlQuery q(con->SQLConnection->Database());
    EXPECT_TRUE(q.exec(QStringLiteral("select * from %1 order by %2").arg(tabela, ordem))) << tabela.toStdString();
    QStringList linhas;
    while (q.next()) {
      QStringList campos;
      const QSqlRecord r = q.record();
      for (int i = 0; i < r.count(); ++i) {
        if (semColunas.contains(r.fieldName(i))) continue;
        const QVariant v = q.value(i);
        campos << r.fieldName(i) + u'=' + (v.isNull() ? QStringLiteral("<null>") : v.toString());
      }
      linhas << campos.join(u';');
    }
    return linhas;
  }

  std::unique_ptr<TdmPeca> peca;
};

// ---- Register rules ----
// The modules as the main window creates them for the register rules: the general client module
// (rights, numbering, clock), the general functions (change audit, price history) and the parts
// module; scripted dialogs answer every box. The session's processing date is 10/03/2026.

class CadastroPecaTeste : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetDataProcessamento(EncodeDate(2026, 3, 10));
    peca = std::make_unique<TdmPeca>();
    // A refused apply is recorded instead of the reconcile window, and abandoned.
    for (const QString& nome : TdmPeca::NomesClientes())
      peca->Cds(nome)->OnReconcileError = [this](TClientDataSet&, EReconcileError& e, TUpdateKind,
                                                 TReconcileAction& acao) {
        recusas << e.Message();
        acao = raAbort;
      };
    dialogos->Clear();
  }
  void TearDown() override {
    peca.reset();
    FuncoesGeraisTeste::TearDown();
  }

  // The session user (7) may run these functions.
  void Concede(std::initializer_list<int> funcoes) {
    for (int f : funcoes) db->Exec("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, ?)", {f});
  }

  // Opens a client dataset of the module with its parameters, as a form does.
  TClientDataSet& Abre(const QString& nome, std::initializer_list<std::pair<const char*, QVariant>> parametros = {}) {
    TClientDataSet& cds = *peca->Cds(nome);
    cds.Close();
    for (const auto& [n, v] : parametros) {
      TParam* p = cds.Params().FindParam(QString::fromLatin1(n));
      if (!p)
        p = &cds.Params().CreateParam(v.typeId() == QMetaType::QString ? ftString : ftInteger, QString::fromLatin1(n));
      p->SetValue(v);
    }
    cds.Open();
    return cds;
  }

  // The audit headers of a table, in order, as "kind|key" (the key of the header's items).
  QStringList Auditoria(const QString& tabela) {
    QSqlDatabase c = db->OpenConnection();
    QSqlQuery q(c);
    q.prepare(
        "select L.TIPO_ALTERACAO, max(I.CONTEUDO_CHAVE) from GER_LOG_CADASTROS L join GER_LOG_CADASTROS_ITENS I on "
        "I.LOG_CADASTROS = L.LOG_CADASTROS where L.TABELA = ? group by L.LOG_CADASTROS, L.TIPO_ALTERACAO order by "
        "L.LOG_CADASTROS");
    q.addBindValue(tabela);
    q.exec();
    QStringList r;
    while (q.next()) r << q.value(0).toString() + u'|' + q.value(1).toString();
    return r;
  }

  std::unique_ptr<TdmPeca> peca;
  QStringList recusas;
};
