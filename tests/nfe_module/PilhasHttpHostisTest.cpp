// Every synchronous HTTP client of the program against hostile peers on 127.0.0.1: two HTTPS
// origins (one throwaway certificate, trusted for the test), a redirect from the first to the
// second, a peer that drips its reply a byte every 100 ms, and one that announces a reply of
// 1 GiB and then keeps silent. The test's settings give every whole-exchange deadline 3 seconds.
//
// For each client: a redirect to the other origin is refused and nothing reaches it (a client
// that follows no redirect sends nothing there either), the drip ends with the client's time-out
// error, and the announced reply is refused with the client's limit error. The peers give up
// after three deadlines (they close the connection): a client without a deadline then fails with
// another error, never the time-out one; the silent peer can give the limit error only by what it
// announced.
#include <gtest/gtest.h>

#include <QSslServer>
#include <QSslSocket>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "NfeModuloTeste.h"
#include "general/AzureFederatedAuth.h"
#include "general/BibliotecaDinamica.h"
#include "nfe/NfeKovoServer.h"
#include "platform/libs/QuarnKovoNfseCon/QuarnKovoNfseCon.h"
#include "platform/libs/ZbICarros01/ZbICarros01.h"
#include "tests/support/CertificadoTeste.h"
#include "util/QelHTTP.h"

namespace pilhas_http_hostis_test {

// The peers derive their give-up time from this value too, so one change here moves the clients'
// deadlines and the peers' patience together.
constexpr int kPrazoSegundos = 3;  // every deadline of the test's settings
constexpr int kGotaMs = 100;       // one byte of the drip each

// An HTTPS peer on 127.0.0.1 with one way of answering every request, on a thread of its own (the
// NF-e connector's transport blocks the test's thread while it waits).
class TPeerHostil {
 public:
  // Responde sends a complete two-byte reply and serves as the target of the redirect. Goteja and
  // Anuncia both leave the reply unfinished: the first keeps bytes coming, the second falls silent
  // after one byte.
  enum TModo { Responde, Redireciona, Goteja, Anuncia };

  // Must not run on the peer's own thread: the blocking call below waits for m_fio's event loop,
  // so the thread is started and m_contexto moved to it first. On return the peer is already
  // listening.
  TPeerHostil(const QSslConfiguration& tls, TModo modo, const QString& destino = QString())
      : m_modo(modo), m_destino(destino.toUtf8()) {
    m_fio.start();
    m_contexto.moveToThread(&m_fio);
    // Runs the lambda on m_fio and waits for it, so m_porta holds its final value when the
    // constructor tests it.
    QMetaObject::invokeMethod(
        &m_contexto,
        [this, tls] {
          // Created here, not in the constructor's thread, so that the server, its sockets and
          // their signals belong to m_fio.
          m_servidor = std::make_unique<QSslServer>();
          m_servidor->setSslConfiguration(tls);
          // Port 0 lets the system choose a free port. When listening fails m_porta keeps its 0,
          // which the constructor turns into an exception.
          if (!m_servidor->listen(QHostAddress::LocalHost, 0)) return;
          m_porta = m_servidor->serverPort();
          QObject::connect(m_servidor.get(), &QTcpServer::pendingConnectionAvailable, m_servidor.get(), [this] {
            while (QTcpSocket* s = m_servidor->nextPendingConnection()) {
              // Counted as soon as the connection is handed over, before a request arrives, so a
              // client that connects and sends nothing still shows.
              ++m_conexoes;
              QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { Le(s); });
              // Bytes that came in before readyRead was connected would raise no signal of their
              // own, so they are read at once.
              if (s->bytesAvailable() > 0) Le(s);
            }
          });
        },
        Qt::BlockingQueuedConnection);
    if (m_porta == 0) throw std::runtime_error("listen failed");
  }
  // The server has to be deleted on its own thread while the event loop still runs. Its sockets
  // are its children and go with it, along with the timers tied to them; only then is the thread
  // stopped and joined.
  ~TPeerHostil() {
    QMetaObject::invokeMethod(
        &m_contexto, [this] { m_servidor.reset(); }, Qt::BlockingQueuedConnection);
    m_fio.quit();
    m_fio.wait();
  }
  TPeerHostil(const TPeerHostil&) = delete;
  TPeerHostil& operator=(const TPeerHostil&) = delete;

  QString Base() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_porta); }
  // The test's thread reads the two counters while the peer's thread writes them, hence the
  // atomics.
  int Conexoes() const { return m_conexoes; }
  qint64 Bytes() const { return m_bytes; }  // request bytes received

 private:
  // On the peer's thread.
  void Le(QTcpSocket* s) {
    // A request may arrive in several pieces. They are collected per socket, and nothing is
    // answered until the header and the announced body are both complete.
    const QByteArray parte = s->readAll();
    // Counted before the request is known to be complete, so even a fragment shows in Bytes().
    m_bytes += parte.size();
    QByteArray& b = m_pedidos[s];
    b += parte;
    const qsizetype fim = b.indexOf("\r\n\r\n");
    if (fim < 0) return;
    // Stays 0 for a request without Content-Length, such as a GET, which is then complete at the
    // blank line.
    qsizetype tamanho = 0;
    for (const QByteArray& l : b.left(fim).split('\n')) {
      // Splitting at the line feed leaves a carriage return at the end of each line, which
      // trimmed() removes from the value. A line without a colon gives -1 and is passed over.
      const qsizetype p = l.indexOf(':');
      if (p > 0 && l.left(p).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
        tamanho = l.mid(p + 1).trimmed().toLongLong();
    }
    // The 4 is the length of the blank-line separator: with fim at 120 and a body of 45 bytes, the
    // request is whole at 169 bytes.
    if (b.size() < fim + 4 + tamanho) return;
    // The second word of the request line: "POST /oauth/token HTTP/1.1" gives "/oauth/token".
    const QByteArray caminho = b.left(b.indexOf('\n')).split(' ').value(1);
    // Ends the life of the buffer b refers to, so the path has to be copied out before this step.
    m_pedidos.remove(s);
    switch (m_modo) {
      case Responde:
        s->write(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
        s->disconnectFromHost();
        break;
      case Redireciona:
        // A 307 asks the client to repeat the same method and body at the new address, so a client
        // that obeyed would hand its whole request to the other origin. The path is kept; only the
        // origin changes.
        s->write("HTTP/1.1 307 Temporary Redirect\r\nLocation: " + m_destino + caminho +
                 "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        s->disconnectFromHost();
        break;
      case Goteja: {
        // At ten bytes a second these 100000 bytes would take 10000 seconds, so the reply cannot
        // complete within the deadline. Data keeps arriving all the while, so a time-out that only
        // measures silence would not fire.
        s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n");
        // A child of the socket, so the drip stops when the socket is deleted.
        auto* gota = new QTimer(s);
        QObject::connect(gota, &QTimer::timeout, s, [s] { s->write(" "); });
        gota->start(kGotaMs);
        Desiste(s);
        break;
      }
      case Anuncia:
        // Only one byte of the body is ever sent, so a client that merely counts what it has
        // received never reaches its limit. It has to judge by the header.
        s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1073741824\r\n\r\n{");
        Desiste(s);
        break;
    }
  }
  // After three deadlines the peer closes: a client that waits on it ends then.
  static void Desiste(QTcpSocket* s) {
    // 3 * 3 * 1000 gives 9000 ms, well past the clients' 3 seconds. With s as context the call is
    // dropped if the socket is deleted earlier.
    QTimer::singleShot(3 * kPrazoSegundos * 1000, s, [s] { s->abort(); });
  }

  const TModo m_modo;
  const QByteArray m_destino;  // Redireciona: the base of the other origin
  QThread m_fio;
  // Has no work of its own: it lives on m_fio, so that lambdas invoked on it run there.
  QObject m_contexto;
  std::unique_ptr<QSslServer> m_servidor;  // lives and dies on m_fio
  // Bytes of the requests still incomplete, by socket; touched only on m_fio, so it needs no lock.
  QHash<QTcpSocket*, QByteArray> m_pedidos;
  std::atomic<quint16> m_porta{0};
  std::atomic<int> m_conexoes{0};
  std::atomic<qint64> m_bytes{0};
};

class PilhasHttpHostisTest;

// One row per client. Each words its errors differently, so the row carries the fragments to look
// for, and Chama brings exceptions, return codes and dialogs down to one text.
struct TPilhaHttp {
  const char* Nome;
  // When false the redirect test still wants a failure, but does not look for the refusal's
  // wording.
  bool SegueRedirecionamentos;
  const char* TextoPrazo;   // in the failure of the drip
  const char* TextoLimite;  // in the failure of the announced reply
  // One call against the peer at Base; the failure's text (empty: the call succeeded).
  std::function<QString(PilhasHttpHostisTest&, const QString& Base)> Chama;
};

// Found by GoogleTest through argument-dependent lookup; without it a failing case would print the
// raw bytes of the structure.
void PrintTo(const TPilhaHttp& p, std::ostream* os) { *os << p.Nome; }

class PilhasHttpHostisTest : public NfeModuloTeste, public ::testing::WithParamInterface<TPilhaHttp> {
 protected:
  // One certificate serves the whole suite. Its folder must outlive the tests, because
  // QUARN_NFE_CAINFO names a file in it.
  static void SetUpTestSuite() {
    s_pasta = std::make_unique<QTemporaryDir>();
    s_cert = std::make_unique<TCertificadoTeste>(TCertificadoTeste::Gera(s_pasta->path(), "peer", "IP:127.0.0.1"));
  }
  static void TearDownTestSuite() {
    s_cert.reset();
    s_pasta.reset();
  }
  void SetUp() override {
    // The old values are kept as optionals, because a variable that was unset must be unset again
    // afterwards, not left empty.
    for (const char* v : kPrazos) {
      m_antes.push_back(qEnvironmentVariableIsSet(v) ? std::optional<QByteArray>(qgetenv(v)) : std::nullopt);
      qputenv(v, QByteArray::number(kPrazoSegundos));
    }
    m_caAntes = qEnvironmentVariableIsSet("QUARN_NFE_CAINFO") ? std::optional<QByteArray>(qgetenv("QUARN_NFE_CAINFO"))
                                                              : std::nullopt;
    m_icarrosAntes = qEnvironmentVariableIsSet("QUARN_ICARROS_URL")
                         ? std::optional<QByteArray>(qgetenv("QUARN_ICARROS_URL"))
                         : std::nullopt;
    // The certificate is made known in three places: the file named here, confianca, and the list
    // of TCustomIdHTTP. The variables are set before the base fixture starts, so whatever it
    // starts already sees them.
    qputenv("QUARN_NFE_CAINFO", QFile::encodeName(s_cert->ArquivoCertificado));
    NfeModuloTeste::SetUp();
    // After a skip or fatal failure GoogleTest still calls TearDown, which copes with the peers
    // and confianca being empty.
    if (IsSkipped() || HasFatalFailure()) return;
    confianca.emplace(s_cert->Certificado);
    TCustomIdHTTP::ClearCACertificates();
    TCustomIdHTTP::AddCACertificates({s_cert->Certificado});
    // Started before the peer under test, because its address becomes the target of the redirect.
    outra = std::make_unique<TPeerHostil>(s_cert->ConfiguracaoServidor(), TPeerHostil::Responde);
    apl->SetPastaPrograma(pastaNfe.path());
    apl->SetEmpresa(1);
    apl->SetRevenda(2);
  }
  // The peer of the test's case, with the dealership's hub settings at its address.
  void Origem(TPeerHostil::TModo modo) {
    // Called by each test rather than by SetUp, since the mode differs from test to test.
    origem = std::make_unique<TPeerHostil>(s_cert->ConfiguracaoServidor(), modo, outra->Base());
    // The hub calls take no address: they get only company 1 and dealership 2, so the peer's URLs
    // have to be in this row before they run.
    db->Exec("insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Empresa')");
    db->Exec(
        "insert into GER_REVENDA (EMPRESA, REVENDA, NOME, USR_TRELVIX, PWD_TRELVIX, URL_CREDENCIAL_TRELVIX, "
        "URL_ENVIO_PAGTO_TRELVIX, URL_BUSCA_PAGTO_TRELVIX) values (1, 2, 'Filial', 'cliente', 'segredo-hub', ?, ?, "
        "?)",
        {origem->Base() + "/oauth/token", origem->Base() + "/api/precheckout",
         origem->Base() + "/api/orders/checkout"});
  }
  void TearDown() override {
    // HeadersHTTP outlives the test, so a header left in it would reach the next case.
    HeadersHTTP.clear();
    origem.reset();
    outra.reset();
    TCustomIdHTTP::ClearCACertificates();
    confianca.reset();
    NfeModuloTeste::TearDown();
    // Pairs the two lists by index: m_antes was filled in the order of kPrazos.
    for (size_t i = 0; i < std::size(kPrazos); ++i) Restaura(kPrazos[i], m_antes[i]);
    Restaura("QUARN_NFE_CAINFO", m_caAntes);
    Restaura("QUARN_ICARROS_URL", m_icarrosAntes);
  }
  static void Restaura(const char* variavel, const std::optional<QByteArray>& valor) {
    if (valor)
      qputenv(variavel, *valor);
    else
      qunsetenv(variavel);
  }

 public:
  // The callables in kPilhas are not members of the fixture, so they reach its protected parts
  // through these accessors.
  TdmFuncoesGeraisServer& Funcoes() { return Servidor(); }
  TdmFuncoesGerais& FuncoesCliente() { return *funcoes; }
  TAplicacao& Aplicacao() { return *apl; }
  QStringList Mensagens() { return dialogos->Texts(); }
  void LimpaMensagens() { dialogos->Clear(); }

  static constexpr const char* kPrazos[] = {"QUARN_HTTP_TIMEOUT", "QUARN_NFE_TIMEOUT", "QUARN_NFSE_TIMEOUT"};
  static std::unique_ptr<QTemporaryDir> s_pasta;
  static std::unique_ptr<TCertificadoTeste> s_cert;
  std::unique_ptr<TPeerHostil> origem, outra;
  std::optional<TConfiancaTeste> confianca;

 private:
  std::vector<std::optional<QByteArray>> m_antes;
  std::optional<QByteArray> m_caAntes, m_icarrosAntes;
};

std::unique_ptr<QTemporaryDir> PilhasHttpHostisTest::s_pasta;
std::unique_ptr<TCertificadoTeste> PilhasHttpHostisTest::s_cert;

// The failure text of a call that raises.
template <class F>
QString Falha(F&& chamada) {
  // Turns an exception into the text the tests search. Since an empty result stands for success,
  // only calls that report failure by raising belong here.
  try {
    chamada();
    return QString();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
}

// The status, reason and detail of a service object of the NF-e connector that failed.
QString FalhaDoConector(TNfeObjeto& o, bool executou) {
  // These objects report failure by their return value. The three texts are joined because clients
  // may put the telling words in different ones.
  return executou ? QString() : o.Status() + " " + o.Motivo() + " " + o.Detalhe();
}

// Fills what the two connector cases share. The tipo is what sets them apart: "NF" needs only the
// service's address, "MI" is also given UrlWebService.
template <class T>
void PreparaConector(T& o, const QString& tipo) {
  o.TipoServico = tipo;
  o.Ambiente = 2;
  o.CodigoUF = 42;
  o.Versao = QStringLiteral("4.00");
  o.SetCnpj(QStringLiteral("11222333000181"));
}

// A new synchronous client is covered by adding a row: the three tests run over the whole table.
const TPilhaHttp kPilhas[] = {
    {"HttpsDasBibliotecas", true, "Tempo esgotado na requisição", "passa do limite",
     [](PilhasHttpHostisTest& t, const QString& base) {
       return Falha([&] { t.Funcoes().BuscaClienteDataLake("12345678909", "ana", "11222333000181", base); });
     }},
    {"ClienteHttpComCabecalho", true, "Tempo limite da requisição esgotado", "passa do limite",
     [](PilhasHttpHostisTest&, const QString& base) {
       HeadersHTTP = {{QStringLiteral("Authorization"), QStringLiteral("Bearer token-manual")}};
       QString resposta;
       const QString falha = Falha(
           [&] { ExecutaRequisicaoHTTP(base + "/api/pecas", "GET", "", true, "application/json", nullptr, resposta); });
       // Reached after a failure as well, since Falha has already caught the exception.
       HeadersHTTP.clear();
       return falha;
     }},
    {"HubAutenticacao", true, "Tempo limite da requisição esgotado", "passa do limite",
     [](PilhasHttpHostisTest& t, const QString&) { return Falha([&] { t.Funcoes().AutenticacaoTrelvix(1, 2); }); }},
    {"HubConsulta", true, "Tempo limite da requisição esgotado", "passa do limite",
     [](PilhasHttpHostisTest& t, const QString&) {
       return Falha([&] { t.Funcoes().BuscaPagamentoTrelvix(1, 2, 55, "token-hub", "1_2_55_1"); });
     }},
    {"APIWebComSenha", true, "Tempo limite da requisição esgotado", "passa do limite",
     [](PilhasHttpHostisTest&, const QString& base) {
       QString resposta;
       return Falha([&] {
         ExecutaRequisicaoAutenticada(base, "api/pecas", "GET", "", "ana", "senha-web", 7, nullptr, resposta);
       });
     }},
    {"LoginFederadoToken", true, "Tempo limite da requisição esgotado", "passa do limite",
     [](PilhasHttpHostisTest&, const QString& base) {
       TAzureFederatedAuth auth("cliente-app", "http://localhost:0/", "User.Read", "tenant", base);
       return Falha([&] { auth.GetAccessToken("codigo-de-acesso"); });
     }},
    {"Classificados", true, "não respondeu em", "acima de 16777216 bytes",
     [](PilhasHttpHostisTest&, const QString& base) {
       // Set before the library is called; TearDown puts the earlier value back.
       qputenv("QUARN_ICARROS_URL", (base + "/api").toUtf8());
       TBibliotecaDinamica biblioteca(QStringLiteral("ZbICarros01"));
       const auto executa = biblioteca.Funcao<decltype(&DLL_ExecutaServico_iCarros)>("DLL_ExecutaServico_iCarros");
       const auto erro = biblioteca.Funcao<decltype(&DLL_UltimoErro_iCarros)>("DLL_UltimoErro_iCarros");
       if (executa(1, u"{\"servico\":1}")) return QString();
       // The text is copied into a QString before biblioteca goes out of scope, so the result does
       // not depend on the library's memory.
       return QString::fromUtf16(erro());
     }},
    {"ConectorNFe", false, "Timeout was reached", "acima do limite",
     [](PilhasHttpHostisTest&, const QString& base) {
       TConsultaServico c;
       PreparaConector(c, QStringLiteral("NF"));
       c.UrlConsultaServico = base + "/ws/NFeStatusServico4";
       return FalhaDoConector(c, c.Executa());
     }},
    {"IntegradorFiscal", true, "não respondeu dentro do prazo", "acima do limite",
     [](PilhasHttpHostisTest&, const QString& base) {
       TConsultaServico c;
       PreparaConector(c, QStringLiteral("MI"));
       c.UrlWebService = base;
       c.UrlConsultaServico = base + "/nfe/status";
       return FalhaDoConector(c, c.Executa());
     }},
    {"Conciliacao", true, "não respondeu dentro do prazo", "acima do limite",
     [](PilhasHttpHostisTest& t, const QString& base) {
       t.Aplicacao().SetUrlNorvelClient(base + "/");
       // The dialogs are the only trace of this failure, so older ones are cleared to leave just
       // those of this call.
       t.LimpaMensagens();
       if (t.FuncoesCliente().ConciliarCFeMFE(1, 2, 500, "35261211222333000181590001234560001234567890"))
         return QString();
       return t.Mensagens().join(" ");
     }},
    {"ConectorNFSe", true, "não respondeu em", "acima de",
     [](PilhasHttpHostisTest&, const QString& base) {
       using nfsecon::ParaShortString;
       TBibliotecaDinamica biblioteca(QStringLiteral("QuarnKovoNfseCon"));
       const auto cancela = biblioteca.Funcao<decltype(&CancelaNFSe)>("CancelaNFSe");
       auto c = [](const char* t) { return ParaShortString(QString::fromUtf8(t)); };
       // The short strings are kept in named variables because the library gets bare pointers into
       // them, which must stay valid throughout the call.
       auto municipio = c("4205407"), layout = c("ABRASF"), empresa = c("Prestadora"), certificado = c("A1B2C3"),
            cnpj = c("11222333000181"), inscricao = c("123456-7"), numero = c("55"), serie = c("S"),
            aedf = c("AEDF-99"), usuario = c("prestador"), senha = c("senha-nfse"), motivo = c("Erro"), codigo = c("2");
       const QString url = base + "/nfse/cancelamento";
       NfseTexto pedido = nullptr, status = nullptr, descricao = nullptr, resposta = nullptr;
       const uint8_t cancelada =
           cancela(municipio.data(), layout.data(), empresa.data(), certificado.data(), cnpj.data(), inscricao.data(),
                   numero.data(), serie.data(), aedf.data(), usuario.data(), senha.data(), motivo.data(), codigo.data(),
                   u"Serviço não prestado", u"", u"PRT-1", reinterpret_cast<const char16_t*>(url.utf16()), u"", 46000,
                   &pedido, &status, &descricao, &resposta);
       const QString texto =
           QString::fromUtf16(status ? status : u"") + " " + QString::fromUtf16(descricao ? descricao : u"");
       // The texts the library returned are released by the caller with free, after being copied;
       // those left null do no harm.
       for (NfseTexto p : {pedido, status, descricao, resposta}) std::free(p);
       return cancelada ? QString() : texto;
     }},
};

TEST_P(PilhasHttpHostisTest, ARedirectToAnotherOriginIsRefusedWithNothingSentThere) {
  const TPilhaHttp& p = GetParam();
  Origem(TPeerHostil::Redireciona);
  const QString falha = p.Chama(*this, origem->Base());
  // Proves that the client did reach the first peer; without it, no traffic at the second would
  // prove nothing. A client may connect more than once.
  EXPECT_GE(origem->Conexoes(), 1);
  // Connections are checked besides bytes, since a connection without a request would already be
  // contact with the other origin.
  EXPECT_EQ(outra->Conexoes(), 0) << falha.toStdString();
  EXPECT_EQ(outra->Bytes(), 0);
  EXPECT_FALSE(falha.isEmpty());
  if (p.SegueRedirecionamentos) {
    // The refusal names both addresses.
    EXPECT_TRUE(falha.contains("Redirecionamento recusado")) << falha.toStdString();
    EXPECT_TRUE(falha.contains(origem->Base())) << falha.toStdString();
    EXPECT_TRUE(falha.contains(outra->Base())) << falha.toStdString();
  }
}

TEST_P(PilhasHttpHostisTest, ADrippingPeerEndsWithTheTimeOutError) {
  const TPilhaHttp& p = GetParam();
  Origem(TPeerHostil::Goteja);
  const QString falha = p.Chama(*this, origem->Base());
  // A client with no deadline of its own would end when the peer closes after 9 seconds, and its
  // message would lack this text.
  EXPECT_TRUE(falha.contains(QString::fromUtf8(p.TextoPrazo))) << falha.toStdString();
}

TEST_P(PilhasHttpHostisTest, AReplyAnnouncedPastTheBoundIsRefusedAtOnce) {
  const TPilhaHttp& p = GetParam();
  Origem(TPeerHostil::Anuncia);
  const QString falha = p.Chama(*this, origem->Base());
  // The time-out text would not match either, so a client that waits for the body instead of
  // reading the header fails here.
  EXPECT_TRUE(falha.contains(QString::fromUtf8(p.TextoLimite))) << falha.toStdString();
}

// The names become part of the test names, so each must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(Pilhas, PilhasHttpHostisTest, ::testing::ValuesIn(kPilhas),
                         [](const ::testing::TestParamInfo<TPilhaHttp>& i) { return std::string(i.param.Nome); });

}  // namespace pilhas_http_hostis_test
