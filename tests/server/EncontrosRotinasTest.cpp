// Where two users meet, from two workstations on the server, through the program's own routines:
// A does its part in a transaction it keeps open, B does the same meanwhile (and waits for A), A
// commits. Two entry notes settling one receivable, the first number of a new counter (in the
// callers' transactions, and the first invoice number of a form), one export period saved twice,
// messages of one sender in one second, the price of one part and day. Skipped with a message
// when no server is configured.
#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <tuple>

#include "billing/dmFaturamentoServer.h"
#include "finance/dmIntegracaoContabil.h"
#include "finance/dmIntegracaoFinanceiraServer.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "parts/ComandosNota.h"
#include "platform/data/SQLConnection.h"
#include "platform/numeracao/Numeracao.h"
#include "platform/rtl/DBXCallback.h"
#include "platform/rtl/SysUtils.h"
#include "tests/general/GeralClienteTeste.h"

namespace {

// Keeps the texts a module sends the user.
class TCallbackEncontro : public TDBXCallback {
 public:
  TJSONValue Execute(const TJSONValue& Arg) override {
    if (Arg.isString()) Texto += Arg.toString();
    return TJSONValue(false);
  }
  QString Texto;
};

// What the two workstations answered (empty: done) and whether B waited for A.
struct TEncontro {
  QString FalhaA, FalhaB;
  bool Esperou = false;
};

// The finance module on the connection c with the note fatOperacao and its conditions loaded, as
// the entry has them when it writes; the failure's text (empty: ready).
QString AbreModuloEncontro(TdmIntegracaoFinanceiraServer& m, TSQLConnection& c, TCallbackEncontro& cb,
                           int fatOperacao) {
  QString versao;
  if (!m.CriadmServer(versao, false)) return QStringLiteral("módulo financeiro não criado");
  m.DefineConexao(&c);
  m.DefineCallback(&cb);
  m.IniciaExecucao();
  m.DataAtual = EncodeDate(2026, 12, 1);
  if (!m.CarregaInformacaoNota(1, 1, fatOperacao, QString()) || !m.CarregaCondicoesNota(1, 1, fatOperacao, QString()))
    return QStringLiteral("nota %1 não carregada").arg(fatOperacao);
  return QString();
}

// What a routine of the module left: its message (or oque) when it failed, empty otherwise.
QString FalhaEncontro(const TdmIntegracaoFinanceiraServer& m, const TCallbackEncontro& cb, const char* oque) {
  return m.Erro ? (cb.Texto.isEmpty() ? QString::fromUtf8(oque) : cb.Texto) : QString();
}

// The entry note fatOperacao (condition letter V of 100.00) settling one of the customer's open
// receivables of 100.00, on the connection c.
QString BaixaEncontro(TSQLConnection& c, int fatOperacao) {
  TdmIntegracaoFinanceiraServer m;
  TCallbackEncontro cb;
  const QString falha = AbreModuloEncontro(m, c, cb, fatOperacao);
  if (!falha.isEmpty()) return falha;
  m.BaixaTituloReceberCliente(1, 1, QStringLiteral("INTERBASE"));
  return FalhaEncontro(m, cb, "baixa não gravada");
}

// The whole financial integration of the note fatOperacao (kind tipo, processing date data) on
// the connection c, in c's transaction or, outside one, in one of its own, committed when the
// entry answered True and rolled back otherwise; the failure's text (empty: done).
QString IntegraEncontro(TSQLConnection& c, int fatOperacao, const QString& tipo, const QString& data) {
  TdmIntegracaoFinanceiraServer m;
  TCallbackEncontro cb;
  QString versao;
  if (!m.CriadmServer(versao, false)) return QStringLiteral("módulo financeiro não criado");
  m.DefineCallback(&cb);
  const bool propria = !c.InTransaction();
  if (propria) c.StartTransaction();
  const bool ok = m.IntegraFinanceiro(&c, 1, 1, fatOperacao, QStringLiteral("INTERBASE"), QStringLiteral("S"), tipo,
                                      data, &cb, -1, QString(), QString(), -1);
  if (propria) {
    if (ok)
      c.Commit();
    else
      c.Rollback();
  }
  return ok ? QString() : (cb.Texto.isEmpty() ? QStringLiteral("integração recusada") : cb.Texto);
}

QString TextoExcecaoEncontro(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return QString();
}

class EncontrosRotinas : public GeralClienteTeste {
 protected:
  std::unique_ptr<TestDatabase> CriaBanco() override { return TestDatabase::CreateOnServer(); }
  void SetUp() override {
    GeralClienteTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetDataProcessamento(EncodeDate(2026, 12, 1));
    db->Exec("insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, DES_DEPARTAMENTO, IDENTIFICACAO) values "
             "(1, 1, 10, 'Oficina', 'O')");
    db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, TIPO_COBRANCA) values (500, 'Cliente Teste', 'F', 'S')");
    db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('E51', 'E', 'N')");
    db->Exec("insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, DES_CONDICAO, TIPO_PAGTO) values (1, 8, "
             "'Baixa do título', 'V')");
    // Two entry notes of the customer, each paying 100.00 with the condition V.
    for (int fatOperacao : {108, 109}) {
      db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
               "TIPO_TRANSACAO, CONTADOR, CLIENTE, OPERACAO, FATOPERACAO, DEPARTAMENTO, USUARIO, DTA_ENTRADA_SAIDA, "
               "DTA_DOCUMENTO, TOT_NOTA_FISCAL) values (1, 1, ?, '1', 'E51', 1, 500, ?, ?, 10, 3, '2026-12-01', "
               "'2026-12-01', 100)",
               {fatOperacao, fatOperacao, fatOperacao});
      db->Exec("insert into FAT_OPERACAO_CONDICAO (EMPRESA, REVENDA, OPERACAO, CONDICAO, CONTADOR, "
               "VAL_OPERACAO_CONDICAO) values (1, 1, ?, 8, 1, 100)",
               {fatOperacao});
    }
  }

  // Whether another attachment has a statement on tabela waiting (B waiting for A's row).
  bool EsperaEncontro(const QString& tabela, const std::atomic<bool>& terminou) {
    for (int i = 0; i < 3000 && !terminou; ++i) {
      if (db->Scalar(QStringLiteral("select count(*) from MON$STATEMENTS where MON$STATE = 1 and MON$SQL_TEXT "
                                    "containing '%1' and MON$ATTACHMENT_ID <> CURRENT_CONNECTION")
                         .arg(tabela))
              .toInt() > 0)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // A and B each on a connection of its own: grava(connection) is the workstation's routine.
  TEncontro DuasEstacoes(const std::function<QString(TSQLConnection&)>& grava, const QString& tabela) {
    TEncontro r;
    std::unique_ptr<TSQLConnection> a(con->SQLConnection->CloneConnection());
    a->Open();
    a->StartTransaction();
    r.FalhaA = grava(*a);
    std::atomic<bool> terminou{false};
    std::thread b([&] {
      std::unique_ptr<TSQLConnection> cb(con->SQLConnection->CloneConnection());
      r.FalhaB = TextoExcecaoEncontro([&] {
        cb->Open();
        const QString falha = grava(*cb);
        if (!falha.isEmpty()) throw std::runtime_error(falha.toStdString());
        cb->Close();
      });
      cb.reset();
      terminou = true;
    });
    r.Esperou = EsperaEncontro(tabela, terminou);
    a->Commit();
    b.join();
    a->Close();
    return r;
  }

  // The same for the routines on the shared connection (they read dmConexao->SQLConnection at
  // each call): A on it, B with a connection of its own put in its place while B runs. The test's
  // thread leaves the shared connection alone until B ends.
  TEncontro DuasEstacoesNaConexaoPrincipal(const std::function<QString()>& grava, const QString& tabela) {
    TEncontro r;
    TSQLConnection* principal = con->SQLConnection;
    principal->StartTransaction();
    r.FalhaA = grava();
    std::unique_ptr<TSQLConnection> outra(principal->CloneConnection());
    con->SQLConnection = outra.get();
    std::atomic<bool> terminou{false};
    std::thread b([&] {
      r.FalhaB = TextoExcecaoEncontro([&] {
        outra->Open();
        const QString falha = grava();
        if (!falha.isEmpty()) throw std::runtime_error(falha.toStdString());
        outra->Close();
      });
      terminou = true;
    });
    r.Esperou = EsperaEncontro(tabela, terminou);
    principal->Commit();
    b.join();
    con->SQLConnection = principal;
    return r;
  }

  QString Linhas(const QString& sql) {
    QSqlDatabase c = db->OpenConnection();
    QSqlQuery q(c);
    EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    QStringList linhas;
    while (q.next()) {
      QStringList campos;
      for (int i = 0; i < q.record().count(); ++i)
        campos << (q.value(i).typeId() == QMetaType::Double ? QString::number(q.value(i).toDouble(), 'f', 2)
                                                            : q.value(i).toString().trimmed());
      linhas << campos.join(u',');
    }
    return linhas.join(u'|');
  }
};

TEST_F(EncontrosRotinas, TwoEntryNotesSettlingOneReceivableWriteOnePaymentOnEachTitle) {
  // Both notes pay 100.00 and the customer owes the open receivables of each case (100.00 each).
  // A settles the first; B waits on that title, finds it settled once A commits, and settles the
  // next open one, or nothing: every title ends with one payment of 100.00 at most, none with two.
  const struct {
    const char* Nome;
    QList<int> Titulos;
    QString Pagamentos;  // TITULO, NRO_PAGAMENTO, VAL_PAGAMENTO, OPERACAO of every payment
    QString Situacoes;   // TITULO, STATUS of every title
  } casos[] = {
      {"one open receivable: the second note writes nothing", {1}, "1,1,100.00,108", "1,PT"},
      {"two open receivables: each note settles one", {1, 2}, "1,1,100.00,108|2,1,100.00,109", "1,PT|2,PT"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Nome);
    db->Exec("delete from FIN_TITULO_PAGAMENTO");
    db->Exec("delete from FIN_TITULO");
    for (int titulo : c.Titulos)
      db->Exec("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, STATUS, PAGAR_RECEBER, "
               "DEPARTAMENTO, DTA_EMISSAO, DTA_VENCIMENTO, VAL_TITULO, TIPO_COBRANCA) values (1, 1, ?, '01', 500, "
               "'CR', 'EM', 'R', 10, '2026-11-01', '2026-12-01', 100, 'S')",
               {titulo});
    const TEncontro r = DuasEstacoes(
        [](TSQLConnection& conexao) { return BaixaEncontro(conexao, conexao.InTransaction() ? 108 : 109); },
        QStringLiteral("FIN_TITULO"));
    EXPECT_TRUE(r.FalhaA.isEmpty()) << r.FalhaA.toStdString();
    EXPECT_TRUE(r.Esperou) << "the second note waited for the first one's title";
    EXPECT_TRUE(r.FalhaB.isEmpty()) << r.FalhaB.toStdString();
    EXPECT_EQ(Linhas("select TITULO, NRO_PAGAMENTO, VAL_PAGAMENTO, OPERACAO from FIN_TITULO_PAGAMENTO order by "
                     "TITULO, NRO_PAGAMENTO"),
              c.Pagamentos);
    EXPECT_EQ(Linhas("select TITULO, STATUS from FIN_TITULO order by TITULO"), c.Situacoes);
  }
}

TEST_F(EncontrosRotinas, ATitleAnEntryNoteSettlesMeanwhileIsLeftOutOfTheSalesSettlement) {
  // A new vehicle sale (note 113, contact 77) whose proposal pays receivable 70-01 (20,000.00)
  // with a trade-in against the used vehicle's payable 88-01, and receivable 71-01 (1,500.00)
  // with the aggregated discount. Meanwhile an entry note (A, on its own connection, kept open)
  // settles that same receivable, named on the note (110 for 70-01, 111 for 71-01). The sale's
  // settlement (B) waits on the title, finds it settled once A commits and writes nothing for it:
  // the title keeps A's one payment, the payable stays open, no financial operation is made.
  TdmIntegracaoContabil contabil;
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('V51', 'S', 'N')");
  db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
           "CONTADOR, CLIENTE, OPERACAO, FATOPERACAO, DEPARTAMENTO, USUARIO, DTA_ENTRADA_SAIDA, DTA_DOCUMENTO, "
           "TOT_NOTA_FISCAL, CONTATO) values (1, 1, 113, '1', 'V51', 1, 500, 900, 113, 10, 3, '2026-12-01', "
           "'2026-12-01', 50000, 77)");
  db->Exec("insert into VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO_FINAL, CONTATO) values (1, 1, 1, 1, 77)");
  db->Exec("insert into VEI_PAGAMENTO (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO, NUMERO_PAGAMENTO, VAL_PAGAMENTO, "
           "REVENDA_TITULO, TITULO, DUPLICATA, CLIENTE, TIPO, AVALIACAO, USADO_CP_EMPRESA, USADO_CP_REVENDA, "
           "USADO_CP_TITULO, USADO_CP_DUPLICATA, USADO_CP_CLIENTE, USADO_CP_TIPO) values (1, 1, 1, 1, 1, 20000, 1, 70, "
           "'01', 500, 'CR', 5, 1, 1, 88, '01', 500, 'CP')");
  db->Exec("insert into VEI_PAGAMENTO (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO, NUMERO_PAGAMENTO, VAL_PAGAMENTO, "
           "REVENDA_TITULO, TITULO, DUPLICATA, CLIENTE, TIPO, DESCONTO_AGREGADO, DES_PAGAMENTO) values (1, 1, 1, 1, 2, "
           "1500, 1, 71, '01', 500, 'CR', 'S', 'Desconto de fábrica')");
  db->Exec("insert into CTB_REF_CRUZADA (EMPRESA, REVENDA, SEQUENCIA, TIPO, OPERACAO, REF_CRUZADA, CONTA_DEBITO, "
           "CONTA_CREDITO) values (1, 0, 1, 'CR', 'PG', 31, '1.1.01', '1.1.02')");
  db->Exec("insert into CTB_REF_CRUZADA (EMPRESA, REVENDA, SEQUENCIA, TIPO, OPERACAO, REF_CRUZADA, CONTA_DEBITO, "
           "CONTA_CREDITO) values (1, 0, 2, 'CP', 'PG', 32, '2.1.01', '1.1.01')");
  for (const auto& [nota, titulo, valor] : {std::tuple{110, 70, 20000.0}, std::tuple{111, 71, 1500.0}}) {
    db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
             "CONTADOR, CLIENTE, OPERACAO, FATOPERACAO, DEPARTAMENTO, USUARIO, DTA_ENTRADA_SAIDA, DTA_DOCUMENTO, "
             "TOT_NOTA_FISCAL, USADO_CR_EMPRESA, USADO_CR_REVENDA, USADO_CR_TITULO, USADO_CR_DUPLICATA, "
             "USADO_CR_CLIENTE, USADO_CR_TIPO) values (1, 1, ?, '1', 'E51', 1, 500, ?, ?, 10, 3, '2026-12-01', "
             "'2026-12-01', ?, 1, 1, ?, '01', 500, 'CR')",
             {nota, nota, nota, valor, titulo});
    db->Exec("insert into FAT_OPERACAO_CONDICAO (EMPRESA, REVENDA, OPERACAO, CONDICAO, CONTADOR, "
             "VAL_OPERACAO_CONDICAO) values (1, 1, ?, 8, 1, ?)",
             {nota, valor});
  }
  const struct {
    const char* Nome;
    int Nota;
    std::function<void(TdmIntegracaoFinanceiraServer&, TDBXCallback*)> Venda;
    QString Pagamentos, Situacoes;
  } casos[] = {
      {"trade-in", 110,
       [](TdmIntegracaoFinanceiraServer& m, TDBXCallback* cb) {
         m.BaixaAvaliacaoUsado(1, 1, 77, 900, QStringLiteral("INTERBASE"), cb);
       },
       "CR,70,1,20000.00,110", "CP,88,EM|CR,70,PT|CR,71,EM"},
      {"aggregated discount", 111,
       [](TdmIntegracaoFinanceiraServer& m, TDBXCallback* cb) {
         m.BaixaDescontoAgregado(1, 1, 77, 900, QStringLiteral("INTERBASE"), cb);
       },
       "CR,71,1,1500.00,111", "CP,88,EM|CR,70,EM|CR,71,PT"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Nome);
    db->Exec("delete from FIN_TITULO_PAGAMENTO");
    db->Exec("delete from FIN_TITULO");
    for (const auto& [titulo, tipo, valor, operacao] : {std::tuple{70, "CR", 20000.0, 900}, std::tuple{71, "CR", 1500.0, 900},
                                                        std::tuple{88, "CP", 20000.0, 880}})
      db->Exec("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, STATUS, VAL_TITULO, "
               "OPERACAO) values (1, 1, ?, '01', 500, ?, 'EM', ?, ?)",
               {titulo, QString::fromLatin1(tipo), valor, operacao});
    // A: the entry note on a connection of its own, kept open until the sale waits on its title.
    std::atomic<bool> pronta{false}, venda{false};
    QString falhaA;
    bool esperou = false;
    std::thread a([&] {
      std::unique_ptr<TSQLConnection> ca(con->SQLConnection->CloneConnection());
      std::unique_ptr<TSQLConnection> olho(con->SQLConnection->CloneConnection());
      falhaA = TextoExcecaoEncontro([&] {
        ca->Open();
        olho->Open();
        ca->StartTransaction();
        const QString falha = BaixaEncontro(*ca, c.Nota);
        pronta = true;
        for (int i = 0; i < 3000 && !esperou && !venda; ++i) {
          QSqlQuery q(olho->Database());
          esperou = q.exec(QStringLiteral("select count(*) from MON$STATEMENTS where MON$STATE = 1 and MON$SQL_TEXT "
                                          "containing 'FIN_TITULO' and MON$ATTACHMENT_ID <> CURRENT_CONNECTION")) &&
                    q.next() && q.value(0).toInt() > 0;
          if (!esperou) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ca->Commit();
        if (!falha.isEmpty()) throw std::runtime_error(falha.toStdString());
      });
      ca.reset();
      olho.reset();
      pronta = true;
    });
    while (!pronta) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // B: the sale's settlement on the shared connection.
    TdmIntegracaoFinanceiraServer m;
    TCallbackEncontro cb;
    QString versao;
    ASSERT_TRUE(m.CriadmServer(versao, false));
    m.DefineConexao(con->SQLConnection);
    m.DefineCallback(&cb);
    m.IniciaExecucao();
    m.DataAtual = EncodeDate(2026, 12, 1);
    ASSERT_TRUE(m.CarregaInformacaoNota(1, 1, 113, QString()));
    con->SQLConnection->StartTransaction();
    c.Venda(m, &cb);
    venda = true;
    con->SQLConnection->Commit();
    a.join();
    EXPECT_TRUE(falhaA.isEmpty()) << falhaA.toStdString();
    EXPECT_TRUE(esperou) << "the sale waited for the entry note's title";
    EXPECT_FALSE(m.Erro) << cb.Texto.toStdString();
    EXPECT_EQ(Linhas("select TIPO, TITULO, NRO_PAGAMENTO, VAL_PAGAMENTO, OPERACAO from FIN_TITULO_PAGAMENTO order by "
                     "TIPO, TITULO"),
              c.Pagamentos);
    EXPECT_EQ(Linhas("select TIPO, TITULO, STATUS from FIN_TITULO order by TIPO, TITULO"), c.Situacoes);
    EXPECT_EQ(db->Count("GER_OPERACAO", "DES_OPERACAO = 'Operacao Financeira'"), 0);
  }
}

TEST_F(EncontrosRotinas, TwoNotesPayingOneAdvanceAtOnceSpendItOnce) {
  // Advance AD 1-00 of 400.00 with no payment; two sales (notes 120 and 121, one contact each)
  // each pay 300.00 of it with condition 9 (letter A), each through the whole integration in a
  // transaction of its own. A pays 300.00 (balance 100.00, "PP"); B waits on the advance and,
  // once A commits, reads 400.00 - 300.00 = 100.00 left, short of its 300.00: its integration
  // fails in the program's words and rolls back. The advance keeps one payment of 300.00, "PP".
  // The cases reach the advance by each road that reads its balance: the contact's payment form
  // (the balance read by the payment itself), a merged service row (the condition walk reads it
  // first), the vehicle proposal's payment (the lookup filters on it, and reports 2639) and the
  // work order's form reached through the contact (the lookup filters on it; B then finds the
  // advance by the contact's form and the payment refuses it).
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('V51', 'S', 'N')");
  db->Exec("insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, DES_CONDICAO, TIPO_PAGTO) values (1, 9, "
           "'Adiantamento', 'A')");
  enum TCaminho { Forma, Proposta, OrdemServico };
  const struct {
    const char* Nome;
    TCaminho Caminho;
    bool Servicos;
    const char* TextoB;
  } casos[] = {
      {"the contact's payment form", Forma, false, "tem saldo de 100,00, menor que o pagamento de 300,00"},
      {"a merged service row", Forma, true, "tem saldo de 100,00, menor que o valor da condição 9 (300,00)"},
      {"the proposal's payment", Proposta, false,
       "[Erro 2639] Adiantamento possui saldo menor que o valor do pagamento."},
      {"the work order's form", OrdemServico, false, "tem saldo de 100,00, menor que o pagamento de 300,00"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Nome);
    for (const char* tabela : {"FIN_TITULO_PAGAMENTO", "FIN_TITULO", "GER_PORTARIA", "FAT_MOVIMENTO_CAPA",
                               "FAT_OPERACAO_CONDICAO", "OFI_FORMA_PAGAMENTO", "OFI_FORMA_PAGAMENTO_OS", "CAC_CONTATO",
                               "VEI_PROPOSTA", "VEI_PAGAMENTO"})
      db->Exec(QStringLiteral("delete from %1").arg(QLatin1String(tabela)));
    db->Exec("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, STATUS, PAGAR_RECEBER, "
             "DEPARTAMENTO, DTA_EMISSAO, DTA_VENCIMENTO, VAL_TITULO, TIPO_COBRANCA) values (1, 1, 1, '00', 500, 'AD', "
             "'EM', 'R', 10, '2026-11-01', '2026-11-01', 400, 'C')");
    for (int nota : {120, 121}) {
      const int contato = nota - 40;  // 80 and 81
      db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
               "TIPO_TRANSACAO, CONTADOR, CLIENTE, OPERACAO, FATOPERACAO, DEPARTAMENTO, USUARIO, DTA_ENTRADA_SAIDA, "
               "DTA_DOCUMENTO, TOT_NOTA_FISCAL, TOT_SERVICOS, CONTATO) values (1, 1, ?, '1', 'V51', 1, 500, ?, ?, 10, "
               "3, '2026-12-01', '2026-12-01', 300, ?, ?)",
               {nota, nota, nota, c.Servicos ? 300 : 0, contato});
      db->Exec("insert into FAT_OPERACAO_CONDICAO (EMPRESA, REVENDA, OPERACAO, CONDICAO, CONTADOR, "
               "VAL_OPERACAO_CONDICAO, TIPO_OPERACAO) values (1, 1, ?, 9, 1, 300, ?)",
               {nota, c.Servicos ? QVariant(QStringLiteral("N")) : QVariant()});
      db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, NRO_OS) values (1, 1, ?, 500, ?)",
               {contato, nota});
      if (c.Caminho == OrdemServico) {
        // The contact's form is no first form (CONTADOR 2); its work order's form names the advance.
        db->Exec("insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, SEQUENCIA, CONDICAO, VALOR, "
                 "NRO_DIAS, TITULO, DUPLICATA, REVENDA_TITULO) values (1, 1, ?, 2, 1, 9, 300, 1, 1, '00', 1)",
                 {contato});
        db->Exec("insert into OFI_FORMA_PAGAMENTO_OS (EMPRESA, REVENDA, NRO_OS, TIPO_SERVICO_OS, SEQUENCIA, CONDICAO, "
                 "VALOR, NRO_DIAS, TITULO, DUPLICATA, REVENDA_TITULO, CLIENTE_TITULO) values (1, 1, ?, 'C', 1, 9, 300, "
                 "1, 1, '00', 1, 500)",
                 {nota});
      } else if (c.Caminho == Proposta) {
        db->Exec("insert into VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO_FINAL, CONTATO) values (1, 1, ?, 1, "
                 "?)",
                 {nota, contato});
        db->Exec("insert into VEI_PAGAMENTO (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO, NUMERO_PAGAMENTO, CONDICAO, "
                 "VAL_PAGAMENTO, REVENDA_TITULO, TITULO, DUPLICATA, CLIENTE, TIPO) values (1, 1, ?, 1, -1, 9, 300, 1, "
                 "1, '00', 500, 'AD')",
                 {nota});
      } else {
        db->Exec("insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, SEQUENCIA, CONDICAO, VALOR, "
                 "NRO_DIAS, TITULO, DUPLICATA, REVENDA_TITULO, CLIENTE_TITULO) values (1, 1, ?, 1, 1, 9, 300, 1, 1, "
                 "'00', 1, 500)",
                 {contato});
      }
    }
    const TEncontro r = DuasEstacoes(
        [](TSQLConnection& conexao) {
          // Each note in a transaction of its own: A's is the helper's, B's its own.
          return IntegraEncontro(conexao, conexao.InTransaction() ? 120 : 121, QStringLiteral("N"),
                                 QStringLiteral("01/12/2026"));
        },
        QStringLiteral("FIN_TITULO"));
    EXPECT_TRUE(r.FalhaA.isEmpty()) << r.FalhaA.toStdString();
    EXPECT_TRUE(r.Esperou) << "the second note waited for the first one's advance";
    EXPECT_TRUE(r.FalhaB.contains(QString::fromUtf8(c.TextoB))) << r.FalhaB.toStdString();
    EXPECT_FALSE(r.FalhaB.contains("concurrent")) << r.FalhaB.toStdString();
    EXPECT_EQ(Linhas("select TITULO, NRO_PAGAMENTO, VAL_PAGAMENTO, OPERACAO from FIN_TITULO_PAGAMENTO order by "
                     "NRO_PAGAMENTO"),
              "1,1,300.00,120");
    EXPECT_EQ(Linhas("select TIPO, TITULO, STATUS, VAL_TITULO from FIN_TITULO order by TIPO, TITULO"),
              "AD,1,PP,400.00");
    EXPECT_EQ(db->Count("GER_PORTARIA"), 1) << "only the first note's release";
  }
}

TEST_F(EncontrosRotinas, AnAdvanceHeldPastTheLockTimeOutIsRefusedInTheProgramsWords) {
  // A's note 120 pays 300.00 of the advance AD 1-00 (400.00) and keeps its transaction open; B's
  // note 121, whose connection waits one second for a row, meets the advance still held: its
  // integration fails with the program's text naming the advance (not the engine's), writes
  // nothing, and A's payment stands once A commits.
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('V51', 'S', 'N')");
  db->Exec("insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, DES_CONDICAO, TIPO_PAGTO) values (1, 9, "
           "'Adiantamento', 'A')");
  db->Exec("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, STATUS, PAGAR_RECEBER, "
           "DEPARTAMENTO, DTA_EMISSAO, DTA_VENCIMENTO, VAL_TITULO, TIPO_COBRANCA) values (1, 1, 1, '00', 500, 'AD', "
           "'EM', 'R', 10, '2026-11-01', '2026-11-01', 400, 'C')");
  for (int nota : {120, 121}) {
    db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
             "CONTADOR, CLIENTE, OPERACAO, FATOPERACAO, DEPARTAMENTO, USUARIO, DTA_ENTRADA_SAIDA, DTA_DOCUMENTO, "
             "TOT_NOTA_FISCAL, CONTATO) values (1, 1, ?, '1', 'V51', 1, 500, ?, ?, 10, 3, '2026-12-01', '2026-12-01', "
             "300, ?)",
             {nota, nota, nota, nota - 40});
    db->Exec("insert into FAT_OPERACAO_CONDICAO (EMPRESA, REVENDA, OPERACAO, CONDICAO, CONTADOR, "
             "VAL_OPERACAO_CONDICAO) values (1, 1, ?, 9, 1, 300)",
             {nota});
    db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE) values (1, 1, ?, 500)", {nota - 40});
    db->Exec("insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, SEQUENCIA, CONDICAO, VALOR, "
             "NRO_DIAS, TITULO, DUPLICATA, REVENDA_TITULO, CLIENTE_TITULO) values (1, 1, ?, 1, 1, 9, 300, 1, 1, '00', "
             "1, 500)",
             {nota - 40});
  }
  std::unique_ptr<TSQLConnection> a(con->SQLConnection->CloneConnection());
  a->Open();
  a->StartTransaction();
  const QString falhaA = IntegraEncontro(*a, 120, QStringLiteral("N"), QStringLiteral("01/12/2026"));
  EXPECT_TRUE(falhaA.isEmpty()) << falhaA.toStdString();
  std::unique_ptr<TSQLConnection> b(con->SQLConnection->CloneConnection());
  b->Params().SetValues(QStringLiteral("LockTimeout"), QStringLiteral("1"));
  b->Open();
  const QString falhaB = IntegraEncontro(*b, 121, QStringLiteral("N"), QStringLiteral("01/12/2026"));
  b->Close();
  a->Commit();
  a->Close();
  EXPECT_TRUE(falhaB.contains(QString::fromUtf8("O título 1-00 (AD) está sendo baixado por outra nota neste momento; "
                                                "a integração não foi gravada.")))
      << falhaB.toStdString();
  for (const char* motor : {"lock", "conflict", "concurrent", "deadlock"})
    EXPECT_FALSE(falhaB.contains(QLatin1String(motor), Qt::CaseInsensitive)) << falhaB.toStdString();
  EXPECT_EQ(Linhas("select NRO_PAGAMENTO, VAL_PAGAMENTO, OPERACAO from FIN_TITULO_PAGAMENTO"), "1,300.00,120");
  EXPECT_EQ(Linhas("select STATUS from FIN_TITULO"), "PP");
}

TEST_F(EncontrosRotinas, TwoReturnNotesOfOneSaleAtOnceReturnItsBalanceOnce) {
  // The sale 1234 (operation 900) of 500.00 in one receivable, CR 1234-01 of 500.00. Two return
  // notes of it, 77 and 78 (operations 910 and 911, 05/12), of 300.00 each under automatic
  // return, integrated at once, each in its transaction. A returns 300.00 of 1234-01 (200.00
  // left, "PP"); B waits on the title and, once A commits, finds 200.00 left: it returns those
  // 200.00 (1234-01 "DE", nothing left) and no more, as it would after A, and owes the customer
  // the 300.00 - 200.00 = 100.00 no title took (payable CP 78-01 of 100.00). Returned in all:
  // 300.00 + 200.00 = 500.00, the title's value (before: 300.00 + 300.00 = 600.00 on 500.00).
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('V51', 'S', 'N')");
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('DE1', 'E', 'D')");
  db->Exec("insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, DES_CONDICAO, TIPO_PAGTO) values (1, 5, 'A prazo', "
           "'F')");
  db->Exec("insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, DES_CONDICAO, TIPO_PAGTO, DEVOLUCAO_AUTOMATICA, "
           "DEVOLUCAO_AUTOMATICA_CARTAO) values (1, 20, 'Devolução', 'F', 'S', 'N')");
  for (int condicao : {5, 20})
    db->Exec("insert into FAT_CONDICAO_DIAS (EMPRESA, CONDICAO, QUANTIDADE_DIAS, PERAMORTIZA) values (1, ?, 30, 100)",
             {condicao});
  db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
           "CONTADOR, CLIENTE, OPERACAO, FATOPERACAO, DEPARTAMENTO, USUARIO, DTA_ENTRADA_SAIDA, DTA_DOCUMENTO, "
           "TOT_NOTA_FISCAL, STATUS) values (1, 1, 1234, '1', 'V51', 1, 500, 900, 400, 10, 3, '2026-12-01', "
           "'2026-12-01', 500, 'F')");
  db->Exec("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
           "CONTADOR, ORDEM_TRANSACAO, ITEM_ESTOQUE, ORDEM) values (1, 1, 1234, '1', 'V51', 1, 1, 1, 1)");
  db->Exec("insert into FAT_OPERACAO_CONDICAO (EMPRESA, REVENDA, OPERACAO, CONDICAO, CONTADOR, VAL_OPERACAO_CONDICAO) "
           "values (1, 1, 400, 5, 1, 500)");
  for (const auto& [fatOperacao, nota, operacao] : {std::tuple{410, 77, 910}, std::tuple{411, 78, 911}}) {
    db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
             "CONTADOR, CLIENTE, OPERACAO, FATOPERACAO, FATOPERACAO_ORIGINAL, DEPARTAMENTO, USUARIO, "
             "DTA_ENTRADA_SAIDA, DTA_DOCUMENTO, TOT_NOTA_FISCAL, STATUS) values (1, 1, ?, '1', 'DE1', 1, 500, ?, ?, "
             "400, 10, 3, '2026-12-05', '2026-12-05', 300, 'F')",
             {nota, operacao, fatOperacao});
    db->Exec("insert into FAT_OPERACAO_CONDICAO (EMPRESA, REVENDA, OPERACAO, CONDICAO, CONTADOR, "
             "VAL_OPERACAO_CONDICAO) values (1, 1, ?, 20, 1, 300)",
             {fatOperacao});
  }
  {
    std::unique_ptr<TSQLConnection> venda(con->SQLConnection->CloneConnection());
    venda->Open();
    const QString falha = IntegraEncontro(*venda, 400, QStringLiteral("N"), QStringLiteral("01/12/2026"));
    ASSERT_TRUE(falha.isEmpty()) << falha.toStdString();
    venda->Close();
  }
  ASSERT_EQ(Linhas("select TIPO, TITULO, DUPLICATA, STATUS, VAL_TITULO from FIN_TITULO"), "CR,1234,01,EM,500.00");
  const TEncontro r = DuasEstacoes(
      [&](TSQLConnection& conexao) {
        return IntegraEncontro(conexao, conexao.InTransaction() ? 410 : 411, QStringLiteral("D"),
                               QStringLiteral("05/12/2026"));
      },
      QStringLiteral("FIN_TITULO"));
  EXPECT_TRUE(r.FalhaA.isEmpty()) << r.FalhaA.toStdString();
  EXPECT_TRUE(r.Esperou) << "the second return note waited for the first one's title";
  EXPECT_TRUE(r.FalhaB.isEmpty()) << r.FalhaB.toStdString();
  EXPECT_EQ(Linhas("select TITULO, DUPLICATA, VAL_DEVOLUCAO, OPERACAO from FIN_DEVOLUCAO order by OPERACAO"),
            "1234,01,300.00,910|1234,01,200.00,911");
  EXPECT_EQ(Linhas("select T.TIPO, T.TITULO, T.DUPLICATA, T.STATUS, T.VAL_TITULO - coalesce((select sum(D.VAL_DEVOLUCAO) "
                   "from FIN_DEVOLUCAO D where D.TITULO = T.TITULO and D.DUPLICATA = T.DUPLICATA and D.TIPO = T.TIPO), "
                   "0) from FIN_TITULO T where T.TITULO = 1234"),
            "CR,1234,01,DE,0.00");
  EXPECT_EQ(Linhas("select TIPO, TITULO, DUPLICATA, STATUS, VAL_TITULO, OPERACAO, PAGAR_RECEBER from FIN_TITULO where "
                   "TITULO <> 1234"),
            "CP,78,01,EM,100.00,911,P");
}

TEST_F(EncontrosRotinas, TwoAutomaticReturnsOfOneTitleAtOnceReturnItsBalanceOnce) {
  // Two cancellations each give back 150.00 through the automatic return against the open
  // receivable CR 5-01 of 200.00 (operation 960), at once, each in its transaction. A returns
  // 150.00 (50.00 left); B waits on the title and, once A commits, returns the 200.00 - 150.00 =
  // 50.00 left, which returns it in full ("DE"): 150.00 + 50.00 = 200.00 in all (before: 150.00 +
  // 150.00 = 300.00 on 200.00).
  db->Exec("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, STATUS, PAGAR_RECEBER, OPERACAO, "
           "DEPARTAMENTO, DTA_EMISSAO, DTA_VENCIMENTO, VAL_TITULO, TIPO_COBRANCA) values (1, 1, 5, '01', 500, 'CR', "
           "'EM', 'R', 960, 10, '2026-11-01', '2026-12-01', 200, 'S')");
  const TEncontro r = DuasEstacoes(
      [](TSQLConnection& conexao) {
        TdmIntegracaoFinanceiraServer m;
        TCallbackEncontro cb;
        const int nota = conexao.InTransaction() ? 108 : 109;
        const QString falha = AbreModuloEncontro(m, conexao, cb, nota);
        if (!falha.isEmpty()) return falha;
        if (!m.CarregaTitulosLancados(1, 1, 960, 5, QStringLiteral("01"), QStringLiteral("CR"), QString()))
          return QStringLiteral("título 5-01 não carregado");
        m.ValorDevolucao = 150.0;
        m.DataDevolucao = EncodeDate(2026, 12, 1);
        m.NotaDevolucao = nota;
        m.GravaDevolucaoTitulo(1, 1, QStringLiteral("INTERBASE"));
        return FalhaEncontro(m, cb, "devolução não gravada");
      },
      QStringLiteral("FIN_TITULO"));
  EXPECT_TRUE(r.FalhaA.isEmpty()) << r.FalhaA.toStdString();
  EXPECT_TRUE(r.Esperou) << "the second return waited for the first one's title";
  EXPECT_TRUE(r.FalhaB.isEmpty()) << r.FalhaB.toStdString();
  EXPECT_EQ(Linhas("select NRO_DEVOLUCAO, VAL_DEVOLUCAO from FIN_DEVOLUCAO order by NRO_DEVOLUCAO"),
            "1,150.00|2,50.00");
  EXPECT_EQ(Linhas("select STATUS from FIN_TITULO where TITULO = 5"), "DE");
}

TEST_F(EncontrosRotinas, FirstNumberOfANewCounterDrawnByTwoUsersInTheirTransactions) {
  // Two users posting the first lines of one new work order: each draws the order's first number
  // in its own open transaction. The first makes the counter's row; the second waits on it, and
  // once the first commits takes the next number, in its transaction still whole. Counters that
  // have no row yet: a work order's parts, an operation and an invoice of new dealerships.
  const std::tuple<int, const char*, const char*> contadores[] = {
      {1, "OFI_PECA_OS", "7001"}, {5, "GER_OPERACAO", "OPERACAO"}, {6, "FIN_TITULO", "FATURA"}};
  for (const auto& [revenda, tabela, campo] : contadores) {
    SCOPED_TRACE(tabela);
    QList<int> numeros;
    std::mutex guarda;
    const TEncontro r = DuasEstacoes(
        [&, revenda = revenda, tabela = tabela, campo = campo](TSQLConnection& conexao) {
          return TextoExcecaoEncontro([&] {
            TComandosNota comandos(&conexao);
            const bool propria = !conexao.InTransaction();
            if (propria) conexao.StartTransaction();
            const int n = ProximoNumeroTranPecas(comandos, 1, revenda, QString::fromLatin1(tabela),
                                                 QString::fromLatin1(campo));
            if (propria) conexao.Commit();
            std::lock_guard<std::mutex> l(guarda);
            numeros << n;
          });
        },
        QStringLiteral("GER_NUMERADOR"));
    EXPECT_TRUE(r.FalhaA.isEmpty()) << r.FalhaA.toStdString();
    EXPECT_TRUE(r.Esperou) << "the second user waited for the first one's row";
    EXPECT_TRUE(r.FalhaB.isEmpty()) << r.FalhaB.toStdString();
    EXPECT_EQ(numeros, (QList<int>{1, 2}));
    EXPECT_EQ(db->Scalar("select PROXIMO_NUMERO from GER_NUMERADOR where EMPRESA = 1 and REVENDA = ? and TABELA = ? "
                         "and NUMERADOR = ?",
                         {revenda, QString::fromLatin1(tabela), QString::fromLatin1(campo)})
                  .toInt(),
              3);
  }
  // The first invoice number of a form, drawn on the shared connection by two sessions.
  QList<int> notas;
  const TEncontro r = DuasEstacoesNaConexaoPrincipal(
      [&] {
        return TextoExcecaoEncontro([&] { notas << ServidorGeral().BuscaNumeroNF(31, QStringLiteral("N")); });
      },
      QStringLiteral("GER_NUMERADOR"));
  EXPECT_TRUE(r.FalhaA.isEmpty()) << r.FalhaA.toStdString();
  EXPECT_TRUE(r.Esperou);
  EXPECT_TRUE(r.FalhaB.isEmpty()) << r.FalhaB.toStdString();
  EXPECT_EQ(notas, (QList<int>{1, 2}));
  EXPECT_EQ(db->Scalar("select PROXIMO_NUMERO from GER_NUMERADOR where NUMERADOR = 'NUMERO_NOTA_31'").toInt(), 3);
}

TEST_F(EncontrosRotinas, OnePeriodSavedByTwoUsersAtOnceKeepsOneRow) {
  const TDateTime inicio = EncodeDate(2026, 11, 1), fim = EncodeDate(2026, 11, 30);
  const auto salva = [&](const QString& status) {
    return TextoExcecaoEncontro([&] { geral->SalvaPeriodo(1, 2, 777, inicio, fim, status, nullptr, QString(), false); });
  };
  const TEncontro r = DuasEstacoesNaConexaoPrincipal([&] { return salva(QStringLiteral("F")); },
                                                     QStringLiteral("GER_NUMERACAO_TRAVA"));
  EXPECT_TRUE(r.FalhaA.isEmpty()) << r.FalhaA.toStdString();
  EXPECT_TRUE(r.Esperou);
  EXPECT_TRUE(r.FalhaB.isEmpty()) << r.FalhaB.toStdString();
  EXPECT_EQ(Linhas("select STATUS from GER_PERIODO where MENU = 777"), "F") << "one period for the key";
  EXPECT_EQ(db->Count("GER_PERIODO_MOVIMENTACAO", "STATUS = 'F'"), 2) << "each save recorded";
  // Cancelled, then saved again: a new period beside the cancelled one.
  EXPECT_TRUE(salva(QStringLiteral("C")).isEmpty());
  EXPECT_TRUE(salva(QStringLiteral("F")).isEmpty());
  EXPECT_EQ(Linhas("select STATUS from GER_PERIODO where MENU = 777 order by ID"), "C|F");
}

TEST_F(EncontrosRotinas, TwoMessagesOfOneSenderInOneSecondAreBothStored) {
  // Each writer twice for one sender and addressee in the same second (its clock reads to the
  // second, or is fixed): both messages are stored, a second apart, with the writer's subject and
  // situation; no failure and nothing of the engine's text.
  db->Exec("insert into FIN_ORIGEM (EMPRESA, REVENDA, ORIGEM, PERC_ALERTA, PERC_BLOQUEIO, USUARIO_ALERTA) values (1, 2, "
           "5, 10, 100, 50)");
  TdmFuncoesGeraisServer funcoes;
  TdmFaturamentoServer faturamento;
  faturamento.AgoraMensagem = [] { return QDateTime(QDate(2027, 1, 15), QTime(9, 0)); };
  const struct {
    const char* Nome;
    std::function<QString()> Grava;
    int Origem, Destino;
    QString Assunto, Situacao;
  } casos[] = {
      {"rental inconsistencies report",
       [&] {
         return TextoExcecaoEncontro([&] {
           funcoes.GravaMensagemUsuario(7, 0, QStringLiteral("[INCONSISTÊNCIAS MOVIMENTAÇÕES LOCAÇÕES]"),
                                        QStringLiteral("relatório"), true, false);
         });
       },
       7, 0, QStringLiteral("[INCONSISTÊNCIAS MOVIMENTAÇÕES LOCAÇÕES]"), QStringLiteral("L")},
      {"expense over the origin's alert",
       [&] {
         return faturamento.VerificaPercentual(1, 2, 5, 9, 50, 100) == QLatin1String("A") ? QString()
                                                                                            : QStringLiteral("sem alerta");
       },
       7, 50, QStringLiteral("PROCESSO DE DESPESA ULTRAPASSA O % DE ALERTA"), QStringLiteral("N")},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Nome);
    const TEncontro r = DuasEstacoesNaConexaoPrincipal(c.Grava, QStringLiteral("GER_MENSAGEM"));
    EXPECT_TRUE(r.FalhaA.isEmpty()) << r.FalhaA.toStdString();
    EXPECT_TRUE(r.FalhaB.isEmpty()) << r.FalhaB.toStdString();
    const QString filtro = QStringLiteral("USUARIO_ORIGEM = %1 and USUARIO_DESTINO = %2").arg(c.Origem).arg(c.Destino);
    EXPECT_EQ(Linhas(QStringLiteral("select count(*), count(distinct DTA_MENSAGEM), min(ASSUNTO), max(ASSUNTO), "
                                    "min(SITUACAO), max(SITUACAO) from GER_MENSAGEM where ") +
                     filtro),
              QStringLiteral("2,2,%1,%1,%2,%2").arg(c.Assunto, c.Situacao));
    EXPECT_EQ(db->Scalar(QStringLiteral("select datediff(second from min(DTA_MENSAGEM) to max(DTA_MENSAGEM)) from "
                                        "GER_MENSAGEM where ") +
                         filtro)
                  .toInt(),
              1)
        << "the next free second";
  }
  // The routine every writer goes through, from two connections at one fixed moment.
  const QDateTime momento(QDate(2026, 12, 1), QTime(10, 30, 15));
  const TEncontro r = DuasEstacoes(
      [&](TSQLConnection& conexao) {
        return TextoExcecaoEncontro([&] {
          Numeracao::GravaMensagem(conexao.Database(), {momento, 3, 4, QStringLiteral("Aviso"), QStringLiteral("texto")});
        });
      },
      QStringLiteral("GER_MENSAGEM"));
  EXPECT_TRUE(r.FalhaA.isEmpty()) << r.FalhaA.toStdString();
  EXPECT_TRUE(r.Esperou);
  EXPECT_TRUE(r.FalhaB.isEmpty()) << r.FalhaB.toStdString();
  EXPECT_EQ(Linhas("select cast(extract(second from DTA_MENSAGEM) as integer), SITUACAO from GER_MENSAGEM where "
                   "USUARIO_ORIGEM = 3 order by 1"),
            "14,N|15,N");
  EXPECT_EQ(db->Count("GER_MENSAGEM", "MENSAGEM containing 'violation'"), 0);
}

TEST_F(EncontrosRotinas, TwoPriceHistoryWritesOfOnePartAndDayKeepOneRowWithTheLastPrice) {
  // A writes 50.00 for part 10 on the processing date and keeps it uncommitted; B writes 60.00
  // meanwhile: B's insert waits, the key refuses it once A commits, and B changes A's row.
  TdmFuncoesGeraisServer funcoes;
  TCallbackEncontro avisos;
  double preco = 50.0;
  const TEncontro r = DuasEstacoesNaConexaoPrincipal(
      [&] {
        const bool ok = funcoes.GravaPrecoHistorico(1, 10, preco, &avisos, false);
        preco = 60.0;
        return ok ? QString() : avisos.Texto;
      },
      QStringLiteral("PEC_PRECO_HISTORICO"));
  EXPECT_TRUE(r.FalhaA.isEmpty()) << r.FalhaA.toStdString();
  EXPECT_TRUE(r.Esperou);
  EXPECT_TRUE(r.FalhaB.isEmpty()) << r.FalhaB.toStdString();
  EXPECT_EQ(Linhas("select ITEM_ESTOQUE, DTA_PRECO, PRECO_PUBLICO from PEC_PRECO_HISTORICO"), "10,2026-12-01,60.00");
}

}  // namespace
