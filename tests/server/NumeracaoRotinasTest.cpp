// The series numbered as their key's highest + 1, through the program's own routines, from two
// workstations on the server: A writes its row and keeps it uncommitted, B writes the same key
// meanwhile (and waits), A commits. Both rows stay, with distinct numbers, each its key's highest
// + 1; no message holds the engine's text; once the key's highest row is deleted the next number
// is again the highest remaining + 1. The series: advance titles (the finance library), the NF-e
// history, gatehouse releases, card titles, payments (of an advance) and returns per title (the
// finance module), the providences of a counter sale's posting (the parts module), the
// incoming-order log (the vehicle module), user messages (the general library). Skipped with a message when no server is
// configured.
#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "finance/dmIntegracaoFinanceiraServer.h"
#include "nfe/dmNotaFiscalEletronicaServer.h"
#include "parts/dmPeca.h"
#include "platform/data/SQLConnection.h"
#include "platform/libs/ZbFinanceiro01/ZbFinanceiro01.h"
#include "platform/libs/ZbGeral01/ZbGeral01.h"
#include "platform/numeracao/Numeracao.h"
#include "platform/rtl/DBXCallback.h"
#include "platform/rtl/SysUtils.h"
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
  // The module reaches the application's connection (the clock; the parts library it starts),
  // which belongs to the test's thread: the second workstation's thread runs it without the
  // application.
  bool SemAplicacaoNaThread = false;
  // The number lives in other tables too: the deleted-highest check is left out.
  bool SemExclusao = false;
  // The table the second workstation's statement waits on.
  QString Espera = QStringLiteral("GER_NUMERACAO_TRAVA");
};

// The counter notes posted so far (each posting its own note of the same attendance).
std::atomic<int> gNotasBalcao{0};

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

// The finance module on the connection with the note of FatOperacao and its conditions loaded,
// on the first condition line: where the entry stands when it writes that condition's row.
QString AbreNotaFinanceira(TdmIntegracaoFinanceiraServer& m, TSQLConnection& c, TCallbackFalha& cb, int FatOperacao) {
  QString versao;
  if (!m.CriadmServer(versao, false)) return QStringLiteral("módulo financeiro não criado");
  m.DefineConexao(&c);
  m.DefineCallback(&cb);
  m.IniciaExecucao();
  m.DataAtual = EncodeDate(2026, 12, 1);
  if (!m.CarregaInformacaoNota(1, 1, FatOperacao, QString()) || !m.CarregaCondicoesNota(1, 1, FatOperacao, QString()))
    return QStringLiteral("nota %1 não carregada").arg(FatOperacao);
  return QString();
}

QString FalhaFinanceira(const TdmIntegracaoFinanceiraServer& m, const TCallbackFalha& cb, const char* oque) {
  return m.Erro ? (cb.Texto.isEmpty() ? QString::fromUtf8(oque) : cb.Texto) : QString();
}

// A card sale's title, one parcel: the first workstation's note 106, the second's 107 (each note
// keeps its own condition row, the number runs per customer).
QString CartaoRotinas(TSQLConnection& c) {
  TdmIntegracaoFinanceiraServer m;
  TCallbackFalha cb;
  const int fatOperacao = c.InTransaction() ? 106 : 107;
  const QString falha = AbreNotaFinanceira(m, c, cb, fatOperacao);
  if (!falha.isEmpty()) return falha;
  m.ParcelasCartao = 1;
  m.ParcelasProcessadasCartao = 1;
  m.NumeroTituloCT = 0;
  m.CalculaValoresParcelaCartao();
  m.GeraTituloCartao(1, 1, fatOperacao, QStringLiteral("INTERBASE"));
  return FalhaFinanceira(m, cb, "título de cartão não gravado");
}

// An advance paid in parts: the entry of note 108 pays 100.00 of the advance 9-00 of 300.00 of
// customer 501 (a title that takes several payments; a receivable is settled once, by one note).
QString PagamentoRotinas(TSQLConnection& c) {
  TdmIntegracaoFinanceiraServer m;
  TCallbackFalha cb;
  const QString falha = AbreNotaFinanceira(m, c, cb, 108);
  if (!falha.isEmpty()) return falha;
  m.CarregaCds(*m.cdsFormaPagamento, QStringLiteral("select 9 as TITULO, '00' as DUPLICATA, 501 as CLIENTE, 1 as "
                                                    "REVENDA_TITULO from RDB$DATABASE"));
  m.BaixaAdiantamento(1, 1, 108, QStringLiteral("INTERBASE"), &cb, 1, -1, false);
  return FalhaFinanceira(m, cb, "pagamento não gravado");
}

// The automatic return of a cancelled note's value, 10.00 against the open receivable 5-01 of
// operation 960.
QString DevolucaoRotinas(TSQLConnection& c) {
  TdmIntegracaoFinanceiraServer m;
  TCallbackFalha cb;
  const QString falha = AbreNotaFinanceira(m, c, cb, 108);
  if (!falha.isEmpty()) return falha;
  if (!m.CarregaTitulosLancados(1, 1, 960, 5, QStringLiteral("01"), QStringLiteral("CR"), QString()))
    return QStringLiteral("título 5-01 não carregado");
  m.ValorDevolucao = 10.0;
  m.DataDevolucao = EncodeDate(2026, 12, 1);
  m.NotaDevolucao = 4321;
  m.GravaDevolucaoTitulo(1, 1, QStringLiteral("INTERBASE"));
  return FalhaFinanceira(m, cb, "devolução não gravada");
}

// A counter sale of attendance 300 posted by the parts module: its closing of the attendance
// writes the contact's providence. Each workstation posts a note of its own (3001, 3002, ...).
QString ProvidenciaRotinas(TSQLConnection& c) {
  TdmPeca peca;
  const int nota = 3000 + ++gNotasBalcao;
  const int r = peca.Transaciona_Nota_Fiscal(&c, 1, 1, nota, QStringLiteral("1"), QStringLiteral("V51"), 0,
                                             QStringLiteral("INTERBASE"), QStringLiteral("N"),
                                             EncodeDate(2026, 12, 1), QStringLiteral("ATENDIMENTOBALCAO"), true);
  if (r == 0) return QString();
  const QString m = peca.sPbMensagemTran();
  return m.isEmpty() ? QStringLiteral("postagem %1 devolveu %2").arg(nota).arg(r) : m;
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
    // The finance module's context: a customer, card and settlement conditions, the card's bank,
    // the notes whose conditions are written (106, 107 by card; 108 paying the advance 9-00),
    // and the open receivable 5-01 a return is written against.
    db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, TIPO_COBRANCA) values (500, 'Cliente Teste', 'F', 'S')");
    db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('V51', 'S', 'N')");
    db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('E51', 'E', 'N')");
    db->Exec("insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, DES_CONDICAO, TIPO_PAGTO) values (1, 9, "
             "'Cartão', 'T')");
    db->Exec("insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, DES_CONDICAO, TIPO_PAGTO) values (1, 8, "
             "'Baixa do título', 'V')");
    db->Exec("insert into FIN_BANCO (EMPRESA, REVENDA, BANCO, TAXA_ADMINISTRADORA, NUMERO_DIAS_CARTAO, "
             "AREDONDAR_NA_PRIMEIRA_PARCELA, TIPO_ARREDONDAMENTO) values (1, 1, 341, 0, 30, 'S', 'P')");
    for (const auto& [fatOperacao, transacao, condicao] :
         {std::tuple{106, "V51", 9}, std::tuple{107, "V51", 9}, std::tuple{108, "E51", 8}}) {
      db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
               "TIPO_TRANSACAO, CONTADOR, CLIENTE, OPERACAO, FATOPERACAO, DEPARTAMENTO, USUARIO, DTA_ENTRADA_SAIDA, "
               "DTA_DOCUMENTO, TOT_NOTA_FISCAL) values (1, 1, ?, '1', ?, 1, 500, ?, ?, 10, 3, '2026-12-01', "
               "'2026-12-01', 100)",
               {fatOperacao, QString::fromLatin1(transacao), fatOperacao, fatOperacao});
      db->Exec("insert into FAT_OPERACAO_CONDICAO (EMPRESA, REVENDA, OPERACAO, CONDICAO, CONTADOR, "
               "VAL_OPERACAO_CONDICAO, BANCO, NUMERO_PARCELAS_CARTAO) values (1, 1, ?, ?, 1, 100, ?, ?)",
               {fatOperacao, condicao, condicao == 9 ? QVariant(341) : QVariant(QMetaType::fromType<int>()),
                condicao == 9 ? QVariant(1) : QVariant(QMetaType::fromType<int>())});
    }
    // The parts module's context: the open counter attendance 300 and three notes of it.
    gNotasBalcao = 0;
    db->Exec("insert into CAC_FORMA_CONTATO (EMPRESA, FORMA_CONTATO, DES_FORMA_CONTATO) values (1, 2, 'Balcão')");
    db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ORIGEM, SITUACAO, USUARIO_ABRIU, FORMA_CONTATO) "
             "values (1, 1, 300, 'P', 'A', 3, 2)");
    for (int nota : {3001, 3002, 3003})
      db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
               "TIPO_TRANSACAO, CONTADOR, STATUS, DTA_DOCUMENTO, DTA_ENTRADA_SAIDA, USUARIO, CLIENTE, CONTATO) values "
               "(1, 1, ?, '1', 'V51', 0, 'A', '2026-12-01', '2026-12-01', 3, 500, 300)",
               {nota});
    db->Exec("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, STATUS, PAGAR_RECEBER, "
             "VAL_TITULO) values (1, 1, 9, '00', 501, 'AD', 'EM', 'R', 300)");
    for (const auto& [titulo, operacao, valor] : {std::tuple{1, 950, 100.0}, std::tuple{5, 960, 200.0}})
      db->Exec("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, STATUS, PAGAR_RECEBER, "
               "OPERACAO, DEPARTAMENTO, DTA_EMISSAO, DTA_VENCIMENTO, VAL_TITULO, TIPO_COBRANCA) values (1, 1, ?, "
               "'01', 500, 'CR', 'EM', 'R', ?, 10, '2026-11-01', '2026-12-01', ?, 'S')",
               {titulo, operacao, valor});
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
      {"card title per customer", CartaoRotinas, "FIN_TITULO", "TITULO",
       "EMPRESA = 1 and REVENDA = 1 and TIPO = 'CT' and CLIENTE = 500"},
      // The payment takes its advance's row before it reads what was paid from it: a second
      // payment of the same advance waits on that row.
      {"payment per title", PagamentoRotinas, "FIN_TITULO_PAGAMENTO", "NRO_PAGAMENTO",
       "TITULO = 9 and DUPLICATA = '00' and TIPO = 'AD' and CLIENTE = 501", false, false, "FIN_TITULO"},
      // The same for a return: its title's row is taken before what was returned is read.
      {"return per title", DevolucaoRotinas, "FIN_DEVOLUCAO", "NRO_DEVOLUCAO",
       "TITULO = 5 and DUPLICATA = '01' and TIPO = 'CR' and CLIENTE = 500", false, false, "FIN_TITULO"},
      // The posting closes the attendance (an update of its contact row) before it draws the
      // providence: a second posting of the same attendance waits on that row.
      {"counter-sale providence per contact", ProvidenciaRotinas, "CAC_PROVIDENCIA", "PROVIDENCIA",
       "EMPRESA = 1 and REVENDA = 1 and CONTATO = 300", true, false, "CAC_CONTATO"},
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
    // A message's key is the clock's second: the moment A took, read in A's own transaction.
    int segundoA = 0;
    const bool porSegundo = c.Tabela == QLatin1String("GER_MENSAGEM");
    if (porSegundo) {
      QSqlQuery q(a->Database());
      ASSERT_TRUE(q.exec(QStringLiteral("select %1 from %2 where %3").arg(c.Campo, c.Tabela, c.Filtro)) && q.next());
      segundoA = q.value(0).toInt();
    }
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
                         .arg(c.Tabela == QLatin1String("GER_MENSAGEM") ? QStringLiteral("GER_MENSAGEM") : c.Espera))
              .toInt() > 0) {
        esperou = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    a->Commit();
    b.join();
    Aplicacao = aplicacao;
    a->Close();
    EXPECT_TRUE(falhaB.isEmpty()) << falhaB.toStdString();
    const QList<int> n = Numeros(c);
    ASSERT_EQ(n.size(), 2) << "both rows are kept";
    EXPECT_NE(n[0], n[1]);
    // B met A's key unless B's clock had already passed A's second (then there was nothing to
    // wait for, and B kept its own later second).
    const bool encontro = !porSegundo || n.contains(segundoA - 1) || !n.contains(segundoA);
    if (encontro) {
      EXPECT_TRUE(esperou) << "the second workstation waited for the first one's key";
    }
    if (!porSegundo) {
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
    } else if (encontro) {
      EXPECT_EQ(n, (QList<int>{segundoA - 1, segundoA})) << "the next free second";
    }
  }
  EXPECT_EQ(db->Count("GER_MENSAGEM", "MENSAGEM containing 'violation'"), 0);
}

}  // namespace
