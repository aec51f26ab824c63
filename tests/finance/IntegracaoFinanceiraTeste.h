/*
 * Tests lay down a note header, its conditions and its condition lines, then run the entry on the
 * main connection and compare what the tables hold with text worked out by hand. The same
 * operation number must go to the header, the lines and the entry, since it is what ties them
 * together. The entry runs inside a transaction that is ended before the rows are read back
 * through the database helper. Dialogs are recorded rather than answered by a person, so a test
 * can also check how many messages a run raised.
 */
#pragma once
// The fixture of the financial integration tests: a fresh embedded database with one customer,
// the transaction types and a department, the server module, and the helpers that write a
// hand-made note, its conditions and lines, run the entry and read rows back.
#include <gtest/gtest.h>

#include <memory>

#include "finance/dmIntegracaoContabil.h"
#include "finance/dmIntegracaoContabilServer.h"
#include "finance/dmIntegracaoFinanceiraServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SQLConnection.h"
#include "tests/general/GeralClienteTeste.h"
#include "tests/platform/QtPrinters.h"
#include "util/MessageCallback.h"

namespace {

// The advance and posting texts of the release tests spell out 1234 and 900 as literals, so
// changing kNota or kOperacaoNota means changing those strings too.
constexpr int kCliente = 500;
constexpr int kNota = 1234;
constexpr int kOperacaoNota = 900;
constexpr int kContato = 77;

class IntegracaoFinanceiraTest : public GeralClienteTeste {
 protected:
  // The base fixture goes first because the session, the database and the dialog recorder used
  // below come from it.
  void SetUp() override {
    GeralClienteTeste::SetUp();
    // A skip or fatal failure inside the base SetUp only returns from that call, so it has to be
    // checked here before anything it prepares is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // Company 1 and branch 1 match the literals in the insert helpers and the arguments Integra
    // passes.
    apl->SetEmpresa(1);
    apl->SetRevenda(1);
    apl->SetUsuario(0);
    apl->SetDataProcessamento(EncodeDate(2026, 12, 1));
    TMessageCallback::CreateCallback();
    cb = CallbackMensagem();
    db->Exec("INSERT INTO FAT_CLIENTE (CLIENTE, NOME, FISJUR, TIPO_COBRANCA) VALUES (?, 'Cliente Teste', 'F', 'S')",
             {kCliente});
    // Nota takes its transacao from these three rows; V51 and D51 are both of type S and differ in
    // the subtype.
    db->Exec("INSERT INTO FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) VALUES ('V51', 'S', 'N')");
    db->Exec("INSERT INTO FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) VALUES ('E51', 'E', 'N')");
    db->Exec("INSERT INTO FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) VALUES ('D51', 'S', 'D')");
    db->Exec("INSERT INTO GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, DES_DEPARTAMENTO, IDENTIFICACAO) VALUES "
             "(1, 1, 10, 'Oficina', 'O')");
    fin = std::make_unique<TdmIntegracaoFinanceiraServer>();
    QString versao;
    ASSERT_TRUE(fin->CriadmServer(versao, false));
    fin->DefineCallback(cb);
    // Anything shown during the set-up is dropped, so CallCount in a test counts only what the
    // test itself caused.
    dialogos->Clear();
  }
  // The module is destroyed before the base fixture takes down what it was created on. This also
  // runs after a SetUp that stopped early, when fin is still null and the reset does nothing.
  void TearDown() override {
    fin.reset();
    GeralClienteTeste::TearDown();
  }

  // fatOperacao goes to FATOPERACAO and is the number given to Linha and Integra, while OPERACAO
  // is always kOperacaoNota. Number, series and counter are fixed, so two notes in one test differ
  // in their key data only by transacao.
  void Nota(int fatOperacao, const char* transacao = "V51", double total = 100.00, int contato = kContato) {
    db->Exec("INSERT INTO FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
             "CONTADOR, CLIENTE, OPERACAO, FATOPERACAO, DEPARTAMENTO, USUARIO, DTA_ENTRADA_SAIDA, DTA_DOCUMENTO, "
             "TOT_NOTA_FISCAL, CONTATO) VALUES (1, 1, ?, '1', ?, 1, ?, ?, ?, 10, 3, '2026-12-01', '2026-12-01', ?, ?)",
             {kNota, QString::fromLatin1(transacao), kCliente, kOperacaoNota, fatOperacao, total, contato});
  }
  void Condicao(int condicao, const char* letra) {
    db->Exec("INSERT INTO FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, DES_CONDICAO, TIPO_PAGTO) VALUES (1, ?, ?, ?)",
             {condicao, QStringLiteral("Condição %1").arg(condicao), QString::fromLatin1(letra)});
  }
  // The percentage is written whole on each row, not divided: days 30 and 60 with 50.0 give two
  // rows of 50.0. An empty list writes nothing.
  void Dias(int condicao, const QList<int>& dias, double percentual) {
    for (int d : dias)
      db->Exec("INSERT INTO FAT_CONDICAO_DIAS (EMPRESA, CONDICAO, QUANTIDADE_DIAS, PERAMORTIZA) VALUES (1, ?, ?, ?)",
               {condicao, d, percentual});
  }
  // extra names further columns, separated by commas, and extras holds their values in the same
  // order. The two must agree in number, and both stay empty when there is nothing to add.
  void Linha(int fatOperacao, int condicao, int contador, double valor, const QString& extra = {},
             const QVariantList& extras = {}) {
    QString colunas, marcas;
    if (!extra.isEmpty()) {
      colunas = QStringLiteral(", ") + extra;
      // One marker is added per value: two extras turn the list into four fixed markers followed
      // by ", ?, ?".
      for (int i = 0; i < extras.size(); ++i) marcas += QStringLiteral(", ?");
    }
    QVariantList v{fatOperacao, condicao, contador, valor};
    v += extras;
    db->Exec(QStringLiteral("INSERT INTO FAT_OPERACAO_CONDICAO (EMPRESA, REVENDA, OPERACAO, CONDICAO, CONTADOR, "
                            "VAL_OPERACAO_CONDICAO%1) VALUES (1, 1, ?, ?, ?, ?%2)")
                 .arg(colunas, marcas),
             v);
  }
  // The entry on the main connection inside a transaction of the test's; committed when it
  // answered True, rolled back otherwise.
  bool Integra(int fatOperacao, const QString& tipoIntegracao = QStringLiteral("N"),
               const QString& notaFatura = QStringLiteral("S"), const QString& testaCaixa = {},
               TDateTime data = EncodeDate(2026, 12, 1), int usuario = -1) {
    con->SQLConnection->StartTransaction();
    const bool ok = fin->IntegraFinanceiro(con->SQLConnection, 1, 1, fatOperacao, QStringLiteral("INTERBASE"),
                                           notaFatura, tipoIntegracao, DateToStr(data), cb, usuario, QString(),
                                           testaCaixa, -1);
    // The rollback removes whatever the run wrote before it answered False, which lets a test
    // compare Estado before and after a failed run.
    if (ok)
      con->SQLConnection->Commit();
    else
      con->SQLConnection->Rollback();
    return ok;
  }
  // Fields are joined by commas and rows by bars, so two rows of two fields read "a,b|c,d" and no
  // rows give an empty text. A query that may return several rows needs an order by to compare
  // reliably.
  QString Linhas(const QString& sql, const QVariantList& binds = {}) {
    QSqlDatabase c = db->OpenConnection();
    QSqlQuery q(c);
    q.prepare(sql);
    for (const QVariant& b : binds) q.addBindValue(b);
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    QStringList linhas;
    while (q.next()) {
      QStringList campos;
      // Null is tested first, otherwise a null date or number would be formatted like a value.
      // Doubles get two decimals, so 120 reads 120.00, and trimming removes the padding of
      // fixed-length columns.
      for (int i = 0; i < q.record().count(); ++i)
        campos << (q.value(i).isNull() ? QStringLiteral("null")
                   : q.value(i).typeId() == QMetaType::QDate ? q.value(i).toDate().toString(Qt::ISODate)
                   : q.value(i).typeId() == QMetaType::Double
                       ? QString::number(q.value(i).toDouble(), 'f', 2)
                       : q.value(i).toString().trimmed());
      linhas << campos.join(u',');
    }
    return linhas.join(u'|');
  }
  int Titulos(const QString& filtro = QStringLiteral("1 = 1")) { return db->Count("FIN_TITULO", filtro); }
  // Every row of the tables a run writes, as one text, to compare a state before and after.
  QString Estado() {
    // These tables enter as row counts, such as FIN_TITULO:1; customers and cash balances follow
    // with their values, so a changed balance shows even when no row was added.
    QStringList t;
    for (const char* tabela : {"FIN_TITULO", "FIN_TITULO_PAGAMENTO", "GER_PORTARIA", "FIN_SALDO_CAIXA",
                               "GER_NUMERADOR", "VEI_PAGAMENTO", "FAT_OPERACAO_CONDICAO", "GER_OPERACAO"})
      t << QString::fromLatin1(tabela) + QStringLiteral(":") + QString::number(db->Count(tabela));
    t << Linhas("select CLIENTE, VAL_ULTIMA_FATURA, DTA_ULTIMO_MOVIMENTO, VAL_ULTIMA_COMPRA from FAT_CLIENTE");
    t << Linhas("select CAIXA, DTA_SALDO, VAL_SALDO from FIN_SALDO_CAIXA order by 1, 2");
    return t.join(u';');
  }

  TDBXCallback* cb = nullptr;
  std::unique_ptr<TdmIntegracaoFinanceiraServer> fin;
};

}  // namespace
