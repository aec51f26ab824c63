// The series numbered as their key's highest + 1, through the program's own routines, from two
// workstations on the server: A writes its row and keeps it uncommitted, B writes the same key
// meanwhile (and waits), A commits. Both rows stay, with distinct numbers, each its key's highest
// + 1; no message holds the engine's text; once the key's highest row is deleted the next number
// is again the highest remaining + 1. The series: advance titles (the finance library), the NF-e
// history, gatehouse releases (the finance module), the incoming-order log (the vehicle module),
// user messages (the general library). Skipped with a message when no server is configured.
#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>

#include "finance/dmIntegracaoFinanceiraServer.h"
#include "nfe/dmNotaFiscalEletronicaServer.h"
#include "platform/data/SQLConnection.h"
#include "platform/libs/ZbFinanceiro01/ZbFinanceiro01.h"
#include "platform/libs/ZbGeral01/ZbGeral01.h"
#include "platform/numeracao/Numeracao.h"
#include "platform/rtl/DBXCallback.h"
#include "tests/core/ConexaoTeste.h"
#include "vehicles/dmVeiculoServer.h"

namespace {

const char16_t* U16Rotinas(const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); }

// One series: how the program writes a row of it on a connection (the failure text, empty when
// the row was written), and where its rows are read back.
struct TCasoRotina {
  const char* Nome;
  std::function<QString(TSQLConnection&)> Grava;
  QString Tabela, Campo, Filtro;
  // The module reads the clock through the application's connection, which belongs to the
  // test's thread: the second workstation's thread runs it without the application.
  bool SemAplicacaoNaThread = false;
  // The number lives in other tables too: the deleted-highest check is left out.
  bool SemExclusao = false;
};

QString AdiantamentoRotinas(TSQLConnection& c) {
  const QString nome = c.QtConnectionName(), lote, banco = QStringLiteral("FIREBIRD"),
                historico = QStringLiteral("ADIANTAMENTO DE TESTE"), data = QStringLiteral("01/12/2026");
  int32_t titulo = 0;
  const char16_t* mensagem = nullptr;
  const bool ok = DLL_CriaAdiantamentoTEF(U16Rotinas(nome), 1, 1, 0, 500, 0, 0, U16Rotinas(lote), 1, 0, 0, 100.0,
                                          U16Rotinas(banco), U16Rotinas(historico), U16Rotinas(data), &titulo,
                                          &mensagem, nullptr, 0, 0, false, 0, 0, 0, 0.0);
  if (ok) return QString();
  return mensagem ? QString::fromUtf16(mensagem) : QStringLiteral("falhou");
}

QString MensagemRotinas(TSQLConnection& c) {
  const QString nome = c.QtConnectionName();
  DLL_AtualizaTAplicacaoGeral01(nullptr, U16Rotinas(nome), 0);
  const QString assunto = QStringLiteral("Aviso"), texto = QStringLiteral("Texto do aviso");
  DLL_GravaMensagem(3, 4, U16Rotinas(assunto), U16Rotinas(texto), 0);
  const char16_t* erro = DLL_UltimoErroGeral01();
  return erro ? QString::fromUtf16(erro) : QString();
}

QString HistoricoNFeRotinas(TSQLConnection& c) {
  TdmNotaFiscalEletronicaServer m;
  m.AtribuiConexao(&c);
  try {
    m.GravaLogNfe(1, 1, 7001, 1, 3, QStringLiteral("V51"), QStringLiteral("1"), QStringLiteral("4226"),
                  QStringLiteral("envio"));
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return QString();
}

// Keeps the texts the finance module sends the user.
class TCallbackFalha : public TDBXCallback {
 public:
  TJSONValue Execute(const TJSONValue& Arg) override {
    if (Arg.isString()) Texto += Arg.toString();
    return TJSONValue(false);
  }
  QString Texto;
};

QString PortariaRotinas(TSQLConnection& c) {
  TdmIntegracaoFinanceiraServer m;
  QString versao;
  if (!m.CriadmServer(versao, false)) return QStringLiteral("módulo financeiro não criado");
  m.DefineConexao(&c);
  TCallbackFalha cb;
  m.DefineCallback(&cb);
  m.IniciaExecucao();
  m.GravaPortaria(1, 1, 10, 900, 500, 10, QStringLiteral("01"), QStringLiteral("null"), QStringLiteral("CT"),
                  QStringLiteral("N"), 50.0, 0);
  return m.Erro ? (cb.Texto.isEmpty() ? QStringLiteral("portaria não gravada") : cb.Texto) : QString();
}

// The incoming-order log is written on a connection of the log's own and committed at once: the
// first workstation is one in the middle of its log (drawn through the routine, not committed),
// the second the vehicle module's GravaIncomingOrder.
QString IncomingOrderRotinas(TSQLConnection& c) {
  try {
    if (c.InTransaction()) {
      Numeracao::Grava(c.Database(),
                       {QStringLiteral("VWB_LOG_INCOMING_ORDER"),
                        QStringLiteral("SEQUENCIA"),
                        {},
                        {},
                        QStringLiteral("o registro do pedido")},
                       [&](int sequencia) {
                         QSqlQuery q(c.Database());
                         q.prepare(
                             QStringLiteral("insert into VWB_LOG_INCOMING_ORDER (SEQUENCIA, EMPRESA, REVENDA, "
                                            "PROPOSTA, TIPO, STATUS) values (?, 1, 1, 500, 'ENVIO', 'OK')"));
                         q.addBindValue(sequencia);
                         if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
                       });
      return QString();
    }
    TdmVeiculoServer m;
    return m.GravaIncomingOrder(1, 1, 501, 200, 9001, QStringLiteral("ENVIO"), QStringLiteral("OK"),
                                QStringLiteral("Pedido aceito"), QStringLiteral("CH1"),
                                QStringLiteral("10/03/2026 14:05:00"), QStringLiteral("<pedido/>"),
                                QStringLiteral("<retorno/>"))
               ? QString()
               : QStringLiteral("o registro não foi gravado");
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
}

class NumeracaoRotinas : public ConexaoTeste {
 protected:
  std::unique_ptr<TestDatabase> CriaBanco() override { return TestDatabase::CreateOnServer(); }
  void SetUp() override {
    ConexaoTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetVersaoBD(QStringLiteral("1"));
    db->Exec(
        "insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, DES_DEPARTAMENTO, IDENTIFICACAO) values "
        "(1, 1, 10, 'Oficina', 'O')");
  }
  QList<int> Numeros(const TCasoRotina& c) {
    QList<int> n;
    std::unique_ptr<TSQLConnection> leitura(con->SQLConnection->CloneConnection());
    leitura->Open();
    QSqlQuery q(leitura->Database());
    EXPECT_TRUE(q.exec(QStringLiteral("select %1 from %2 where %3 order by 1").arg(c.Campo, c.Tabela, c.Filtro)));
    while (q.next()) n << q.value(0).toInt();
    q.finish();
    leitura->Close();
    return n;
  }
};

TEST_F(NumeracaoRotinas, TwoWorkstationsWritingTheSameSeriesAtOnceBothKeepTheirRow) {
  const QList<TCasoRotina> casos{
      {"advance title per customer", AdiantamentoRotinas, "FIN_TITULO", "TITULO",
       "EMPRESA = 1 and REVENDA = 1 and TIPO = 'AD' and CLIENTE = 500", false, true},
      {"NF-e history per note", HistoricoNFeRotinas, "FAT_MOVIMENTO_NFE_HISTORICO", "SEQUENCIA",
       "NUMERO_NOTA_FISCAL = 7001", true},
      {"gatehouse release per operation", PortariaRotinas, "GER_PORTARIA", "CONTADOR", "OPERACAO = 900"},
      {"incoming-order log, the whole table", IncomingOrderRotinas, "VWB_LOG_INCOMING_ORDER", "SEQUENCIA", "1 = 1",
       true},
      // The key is the second and the two users: the second stepped back.
      {"user message per second", MensagemRotinas, "GER_MENSAGEM",
       "datediff(second from cast('2000-01-01' as timestamp) to DTA_MENSAGEM)",
       "USUARIO_ORIGEM = 3 and USUARIO_DESTINO = 4"},
  };
  for (const TCasoRotina& c : casos) {
    SCOPED_TRACE(c.Nome);
    std::unique_ptr<TSQLConnection> a(con->SQLConnection->CloneConnection());
    a->Open();
    a->StartTransaction();
    const QString falhaA = c.Grava(*a);
    ASSERT_TRUE(falhaA.isEmpty()) << falhaA.toStdString();
    std::atomic<bool> terminou{false};
    QString falhaB;
    TAplicacao* const aplicacao = Aplicacao;
    if (c.SemAplicacaoNaThread) Aplicacao = nullptr;
    std::thread b([&] {
      std::unique_ptr<TSQLConnection> cb(con->SQLConnection->CloneConnection());
      try {
        cb->Open();
        falhaB = c.Grava(*cb);
        cb->Close();
      } catch (const std::exception& e) {
        falhaB = QString::fromUtf8(e.what());
      }
      cb.reset();
      terminou = true;
    });
    // B waits for A's key (read from the monitoring tables); a bound keeps a B that does not wait
    // from holding the test.
    bool esperou = false;
    for (int i = 0; i < 3000 && !terminou; ++i) {
      if (db->Scalar(QStringLiteral("select count(*) from MON$STATEMENTS where MON$STATE = 1 and MON$SQL_TEXT "
                                    "containing '%1' and MON$ATTACHMENT_ID <> CURRENT_CONNECTION")
                         .arg(c.Tabela == QLatin1String("GER_MENSAGEM") ? QStringLiteral("GER_MENSAGEM")
                                                                        : QStringLiteral("GER_NUMERACAO_TRAVA")))
              .toInt() > 0) {
        esperou = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(esperou) << "the second workstation waited for the first one's key";
    a->Commit();
    b.join();
    Aplicacao = aplicacao;
    a->Close();
    EXPECT_TRUE(falhaB.isEmpty()) << falhaB.toStdString();
    const QList<int> n = Numeros(c);
    ASSERT_EQ(n.size(), 2) << "both rows are kept";
    EXPECT_NE(n[0], n[1]);
    if (c.Tabela != QLatin1String("GER_MENSAGEM")) {
      EXPECT_EQ(n, (QList<int>{1, 2}));
      if (c.SemExclusao) continue;
      // The key's highest row deleted: the next is the highest remaining + 1.
      db->Exec(QStringLiteral("delete from %1 where %2 and %3 = 2").arg(c.Tabela, c.Filtro, c.Campo));
      std::unique_ptr<TSQLConnection> d(con->SQLConnection->CloneConnection());
      d->Open();
      const QString falhaD = c.Grava(*d);
      EXPECT_TRUE(falhaD.isEmpty()) << falhaD.toStdString();
      d->Close();
      EXPECT_EQ(Numeros(c), (QList<int>{1, 2}));
    } else {
      EXPECT_EQ(std::abs(n[1] - n[0]), 1) << "the next free second";
    }
  }
  EXPECT_EQ(db->Count("GER_MENSAGEM", "MENSAGEM containing 'violation'"), 0);
}

}  // namespace
