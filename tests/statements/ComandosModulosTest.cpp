// Every SQL dataset of every module, client and server, prepared on the database the program
// creates (the template of db/schema): a statement that names a table or a column the schema lacks
// fails here with its module, its dataset and the engine's text. Writes are prepared, never run.
// The modules are made as the program makes them, on a Firebird session, so what is prepared is
// each dataset's Firebird text after the module's own set-up and the open rule's adaptation.
// The routines that build their statements as they run (the e-commerce stamps, the quick
// registration's lists, the data-lake invoice lines) are run once with their statements traced
// and prepared; another database kind's dataset statements are listed apart, not prepared.
#include <gtest/gtest.h>

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>
#include <iostream>
#include <memory>

#include "billing/dmFaturamento.h"
#include "billing/dmFaturamentoServer.h"
#include "finance/dmIntegracaoContabil.h"
#include "forms/dmMntCliSimplificadoFrm.h"
#include "finance/dmIntegracaoContabilServer.h"
#include "finance/dmIntegracaoFinanceiraServer.h"
#include "general/dmGeral.h"
#include "general/dmGeralBD.h"
#include "general/dmGeralBDServer.h"
#include "general/dmGeralServer.h"
#include "general/dmIntegracaoQuarnKovoGeral.h"
#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "general/functions/dmIntegracaoQuarnKovoFuncoesGerais.h"
#include "nfe/dmNotaFiscalEletronica.h"
#include "nfe/dmNotaFiscalEletronicaServer.h"
#include "parts/dmIntegracaoQuarnKovoPecas.h"
#include "parts/dmPeca.h"
#include "parts/dmPecaServer.h"
#include "platform/data/Param.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "tests/core/ConexaoTeste.h"
#include "util/AdaptaSQLBanco.h"
#include "vehicles/dmVeiculo.h"
#include "vehicles/dmVeiculoCompartilhado.h"
#include "vehicles/dmVeiculoCompartilhadoServer.h"
#include "vehicles/dmVeiculoServer.h"

namespace {

// One statement that could not be prepared.
struct TFalhaComando {
  QString Modulo, DataSet, Texto, Motivo;
};

class ComandosModulosTest : public ConexaoTeste {
 protected:
  void SetUp() override {
    ConexaoTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetVersaoBD(QStringLiteral("1"));
  }

  // Prepares the dataset's text as its open would run it on Firebird.
  bool Prepara(TSQLDataSet& ds, QString& motivo) { return Prepara(ds.CommandText(), ds.ParamCheck(), motivo); }
  bool Prepara(const QString& texto, bool paramCheck, QString& motivo) {
    QString sql = AdaptaSQLBanco(texto, apl->BancoDados(), apl->Revenda(), false);
    if (paramCheck) {
      TParams scratch;
      QStringList nomes;
      sql = scratch.ParseSQL(sql, false, &nomes);
    }
    QSqlQuery q(con->SQLConnection->Database());
    if (q.prepare(sql)) return true;
    motivo = q.lastError().databaseText().isEmpty() ? q.lastError().text() : q.lastError().databaseText();
    return false;
  }

  // Walks the module and everything it owns; each dataset once, named after its module.
  void Percorre(TComponent* c, const QString& modulo) {
    if (!c || vistos.contains(c)) return;
    vistos.insert(c);
    if (auto* ds = dynamic_cast<TSQLDataSet*>(c)) {
      if (ds->CommandText().trimmed().isEmpty()) return;
      ++preparados;
      QString motivo;
      if (!Prepara(*ds, motivo)) falhas.push_back({modulo, ds->Name(), ds->CommandText(), motivo});
      return;
    }
    const QString dono = c->Name().startsWith(QLatin1String("dm")) ? c->Name() : modulo;
    for (int i = 0; i < c->ComponentCount(); ++i) Percorre(c->Components(i), dono);
  }

  // Every dataset's text by module and name, as a session of the current kind builds it.
  static void Textos(TComponent* c, const QString& modulo, QHash<QString, QString>& textos) {
    if (!c) return;
    if (auto* ds = dynamic_cast<TSQLDataSet*>(c)) {
      if (!ds->CommandText().trimmed().isEmpty()) textos.insert(modulo + u'.' + ds->Name(), ds->CommandText());
      return;
    }
    const QString dono = c->Name().startsWith(QLatin1String("dm")) ? c->Name() : modulo;
    for (int i = 0; i < c->ComponentCount(); ++i) Textos(c->Components(i), dono, textos);
  }

  // The server modules, made on a session of the current database kind (never opened).
  static QHash<QString, QString> TextosServidores() {
    QHash<QString, QString> textos;
    std::vector<std::unique_ptr<TComponent>> m;
    m.push_back(std::make_unique<TdmGeralServer>());
    m.push_back(std::make_unique<TdmGeralBDServer>());
    m.push_back(std::make_unique<TdmFuncoesGeraisServer>());
    m.push_back(std::make_unique<TdmFaturamentoServer>());
    m.push_back(std::make_unique<TdmPecaServer>());
    m.push_back(std::make_unique<TdmVeiculoServer>());
    m.push_back(std::make_unique<TdmVeiculoCompartilhadoServer>());
    m.push_back(std::make_unique<TdmNotaFiscalEletronicaServer>());
    m.push_back(std::make_unique<TdmIntegracaoContabilServer>());
    m.push_back(std::make_unique<TdmIntegracaoFinanceiraServer>());
    for (const auto& c : m) Textos(c.get(), c->Name(), textos);
    return textos;
  }

  QSet<TComponent*> vistos;
  int preparados = 0;
  std::vector<TFalhaComando> falhas;
};

TEST_F(ComandosModulosTest, EveryDatasetOfEveryModulePreparesOnTheSchema) {
  // The client modules make their server modules; the servers no client makes are made alone.
  std::vector<std::unique_ptr<TComponent>> modulos;
  auto geral = std::make_unique<TdmGeral>();
  TComponent* geralServer = geral->Servidor();
  auto funcoes = std::make_unique<TdmFuncoesGerais>();
  TComponent* funcoesServer = funcoes->Servidor();
  auto bd = std::make_unique<TdmGeralBD>();
  auto fat = std::make_unique<TdmFaturamento>();
  TComponent* fatServer = fat->Servidor();
  auto peca = std::make_unique<TdmPeca>();
  TComponent* pecaServer = peca->Servidor();
  auto veiculo = std::make_unique<TdmVeiculo>();
  TComponent* veiculoServer = veiculo->Servidor();
  auto compartilhado = std::make_unique<TdmVeiculoCompartilhado>();
  TComponent* compartilhadoServer = compartilhado->Servidor();
  auto nfe = std::make_unique<TdmNotaFiscalEletronica>();
  TComponent* nfeServer = nfe->Servidor();
  auto contabil = std::make_unique<TdmIntegracaoContabil>();
  TComponent* contabilServer = contabil->Servidor();
  auto financeira = std::make_unique<TdmIntegracaoFinanceiraServer>();
  auto bdServer = std::make_unique<TdmGeralBDServer>();
  auto intGeral = std::make_unique<TdmIntegracaoQuarnKovoGeral>();
  auto intFuncoes = std::make_unique<TdmIntegracaoQuarnKovoFuncoesGerais>();
  auto intPecas = std::make_unique<TdmIntegracaoQuarnKovoPecas>();

  const std::vector<std::pair<TComponent*, QString>> raizes = {
      {con.get(), "dmConexao"},
      {con->Servidor(), "dmConexaoServer"},
      {geral.get(), "dmGeral"},
      {geralServer, "dmGeralServer"},
      {funcoes.get(), "dmFuncoesGerais"},
      {funcoesServer, "dmFuncoesGeraisServer"},
      {bd.get(), "dmGeralBD"},
      {bdServer.get(), "dmGeralBDServer"},
      {fat.get(), "dmFaturamento"},
      {fatServer, "dmFaturamentoServer"},
      {peca.get(), "dmPeca"},
      {pecaServer, "dmPecaServer"},
      {veiculo.get(), "dmVeiculo"},
      {veiculoServer, "dmVeiculoServer"},
      {compartilhado.get(), "dmVeiculoCompartilhado"},
      {compartilhadoServer, "dmVeiculoCompartilhadoServer"},
      {nfe.get(), "dmNotaFiscalEletronica"},
      {nfeServer, "dmNotaFiscalEletronicaServer"},
      {contabil.get(), "dmIntegracaoContabil"},
      {contabilServer, "dmIntegracaoContabilServer"},
      {financeira.get(), "dmIntegracaoFinanceiraServer"},
      {intGeral.get(), "dmIntegracaoQuarnKovoGeral"},
      {intFuncoes.get(), "dmIntegracaoQuarnKovoFuncoesGerais"},
      {intPecas.get(), "dmIntegracaoQuarnKovoPecas"},
  };
  for (const auto& [raiz, nome] : raizes) {
    // The module's own name where it gives one.
    Percorre(raiz, raiz && raiz->Name().startsWith(QLatin1String("dm")) ? raiz->Name() : nome);
  }
  for (const TFalhaComando& f : falhas)
    ADD_FAILURE() << f.Modulo.toStdString() << "." << f.DataSet.toStdString() << ": " << f.Motivo.simplified().toStdString()
                  << "\n  " << f.Texto.simplified().toStdString();
  std::cout << "[ statements ] " << preparados << " dataset statements prepared, " << falhas.size() << " failed\n";
  EXPECT_GT(preparados, 400);
}

// The routines whose statements are built as they run (not datasets of a module): each is run once
// on the schema with the statements it sends traced, and each traced statement is prepared
// again, so one that names a table or a column the schema lacks fails here with its routine even
// where the routine logs the failure and goes on (the e-commerce stamps) or gives an empty result.
TEST_F(ComandosModulosTest, TheStatementsTheRoutinesBuildPrepare) {
  auto geral = std::make_unique<TdmGeral>();
  auto funcoes = std::make_unique<TdmFuncoesGerais>();
  auto fat = std::make_unique<TdmFaturamento>();
  // A workshop invoice, so that the data-lake builder reaches its labour queries.
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR) values (600, 'JOSE', 'F')");
  db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, ORIGEM) values (1, 2, 900, 600, 'O')");
  db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
           "CONTADOR, CLIENTE, CONTATO) values (1, 2, 777, '1', 'S01', 0, 600, 900)");
  db->Exec("insert into FAT_MOVIMENTO_SERVICO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
           "TIPO_TRANSACAO, CONTADOR, ORDEM) values (1, 2, 777, '1', 'S01', 0, 1)");
  QStringList enviados;
  TSQLConnection* c = con->SQLConnection;
  const auto anterior = c->OnTrace;
  c->OnTrace = [&](const QString& t) {
    enviados << t;
    if (anterior) anterior(t);
  };
  // Each routine with a text one of its statements holds (it reached the statements it is here for).
  const struct {
    const char* Rotina;
    const char* Contem;
    std::function<void()> Roda;
  } rotinas[] = {
      {"TdmGeral::MarcaAlteracaoEcommerce", "PEC_GRUPOS_INTEGRADOS", [&] { geral->MarcaAlteracaoEcommerce(); }},
      {"TdmMntCliSimplificadoFrm::RetornaOnShow", "FAT_CATEGORIA_CLIENTE",
       [&] {
         TdmMntCliSimplificadoFrm logica(nullptr, fat.get());
         logica.RetornaOnShow();
       }},
      {"TdmFuncoesGeraisServer::MontaJsonSoldItems", "VAL_NOTA_UNITARIO",
       [&] {
         QString json, detalhe;
         funcoes->Servidor()->MontaJsonSoldItems(1, 2, 777, 900, "1", "S01", 0, json, detalhe);
       }},
  };
  int preparados = 0;
  for (const auto& [rotina, contem, roda] : rotinas) {
    enviados.clear();
    try {
      roda();
    } catch (const std::exception&) {
      // the statement that failed was traced before it was sent: it is prepared below
    }
    enviados.removeDuplicates();
    EXPECT_TRUE(enviados.join(u'\n').contains(QLatin1String(contem))) << rotina << " did not reach " << contem;
    for (const QString& t : enviados) {
      ++preparados;
      QString motivo;
      if (!Prepara(t, true, motivo))
        ADD_FAILURE() << rotina << ": " << motivo.simplified().toStdString() << "\n  " << t.simplified().toStdString();
    }
  }
  c->OnTrace = anterior;
  std::cout << "[ statements ] " << preparados << " statements of " << std::size(rotinas) << " routines prepared\n";
}

// A dataset whose text a session of another database kind builds differently from its Firebird
// text (on SQL Server: from the dialect adapter's form of it) is that kind's own statement: it is not prepared here (Firebird would
// refuse the other dialect) but listed apart, with the kind.
TEST_F(ComandosModulosTest, OtherDatabaseKindsStatementsAreListedApart) {
  const QHash<QString, QString> firebird = TextosServidores();
  ASSERT_GT(firebird.size(), 300);
  int aParte = 0;
  for (const QString& kind : {QStringLiteral("ORACLE"), QStringLiteral("SQLSERVER")}) {
    apl->SetBancoDados(kind);
    const QHash<QString, QString> outro = TextosServidores();
    EXPECT_EQ(outro.size(), firebird.size()) << kind.toStdString() << ": the same datasets on every kind";
    for (auto it = outro.cbegin(); it != outro.cend(); ++it) {
      // The modules adapt a parameterised text to the session's kind when they are made: on SQL
      // Server the dialect's rewriting of the same text (the price columns are already adjusted).
      const QString fb = firebird.value(it.key());
      const QString esperado = kind == QLatin1String("SQLSERVER") && fb.contains(u':')
                                   ? AdaptaSQLBanco(fb, kind, apl->Revenda(), false)
                                   : fb;
      if (firebird.contains(it.key()) && it.value() == esperado) continue;
      ++aParte;
      std::cout << "[ statements ] listed apart (" << kind.toStdString() << "): " << it.key().toStdString() << "\n";
    }
  }
  apl->SetBancoDados(QStringLiteral("INTERBASE"));
  std::cout << "[ statements ] " << aParte << " dataset statements of other database kinds listed apart\n";
}

}  // namespace
