// Web-API calls against a local server of the test (plain HTTP and TLS with throwaway
// certificates made by the openssl command line), and the JSON and copy helpers of datasets.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QHttpMultiPart>
#include <QHttpPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkInterface>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "platform/data/ClientDataSet.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLQuery.h"
#include "tests/support/TestDatabase.h"
#include "util/QelHTTP.h"

namespace {

// ---------------------------------------------------------------- local server

struct TRequisicaoRecebida {
  QByteArray Metodo;
  QByteArray Caminho;
  QList<QPair<QByteArray, QByteArray>> Cabecalhos;
  QByteArray Corpo;

  bool Tem(const QByteArray& nome) const {
    for (const auto& [n, v] : Cabecalhos)
      if (n.compare(nome, Qt::CaseInsensitive) == 0) return true;
    return false;
  }
  QByteArray Cabecalho(const QByteArray& nome) const {
    for (const auto& [n, v] : Cabecalhos)
      if (n.compare(nome, Qt::CaseInsensitive) == 0) return v;
    return QByteArray();
  }
};

struct TRespostaPronta {
  int Status = 200;
  QByteArray Motivo = "OK";
  QByteArray Corpo;
  QByteArray ContentType = "application/json";
  QList<QPair<QByteArray, QByteArray>> Cabecalhos;
  bool SemTamanho = false;  // no Content-Length: the body ends when the connection closes
  int AtrasoMs = 0;         // the answer is written this long after the request came
};

// An IPv4 address of this machine that is not a loopback one (null when it has none): a peer
// listening there stands for a remote service.
inline QHostAddress EnderecoDaRede() {
  for (const QHostAddress& a : QNetworkInterface::allAddresses())
    if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && !a.isLinkLocal()) return a;
  return QHostAddress();
}

// Answers each request with the reply its handler gives (one request per connection).
class ServidorTeste {
 public:
  using TTratador = std::function<TRespostaPronta(const TRequisicaoRecebida&)>;

  ServidorTeste() : m_servidor(std::make_unique<QTcpServer>()) { Inicia(); }
  // Plain HTTP on another address of this machine (EnderecoDaRede): to the client, a remote peer.
  explicit ServidorTeste(const QHostAddress& endereco)
      : m_servidor(std::make_unique<QTcpServer>()), m_endereco(endereco) {
    Inicia();
  }
  explicit ServidorTeste(const QSslConfiguration& tls) {
    auto s = std::make_unique<QSslServer>();
    s->setSslConfiguration(tls);
    m_servidor = std::move(s);
    m_tls = true;
    Inicia();
  }

  QString Base() const {
    return QStringLiteral("%1://%2:%3")
        .arg(m_tls ? "https" : "http", m_endereco.toString())
        .arg(m_servidor->serverPort());
  }
  TTratador Responde = [](const TRequisicaoRecebida&) { return TRespostaPronta{}; };
  QList<TRequisicaoRecebida> Recebidas;

 private:
  void Inicia() {
    if (!m_servidor->listen(m_endereco, 0)) throw std::runtime_error("listen failed");
    QObject::connect(m_servidor.get(), &QTcpServer::pendingConnectionAvailable, m_servidor.get(), [this] {
      while (QTcpSocket* s = m_servidor->nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { Le(s); });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        if (s->bytesAvailable() > 0) Le(s);
      }
    });
  }

  void Le(QTcpSocket* s) {
    QByteArray& b = m_buffers[s];
    b += s->readAll();
    const qsizetype fim = b.indexOf("\r\n\r\n");
    if (fim < 0) return;
    TRequisicaoRecebida r;
    const QList<QByteArray> linhas = b.left(fim).split('\n');
    const QList<QByteArray> primeira = linhas.value(0).trimmed().split(' ');
    r.Metodo = primeira.value(0);
    r.Caminho = primeira.value(1);
    qsizetype tamanho = 0;
    for (qsizetype i = 1; i < linhas.size(); ++i) {
      const QByteArray l = linhas[i].trimmed();
      const qsizetype p = l.indexOf(':');
      if (p <= 0) continue;
      r.Cabecalhos.append({l.left(p).trimmed(), l.mid(p + 1).trimmed()});
      if (l.left(p).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
        tamanho = l.mid(p + 1).trimmed().toLongLong();
    }
    if (b.size() < fim + 4 + tamanho) return;
    r.Corpo = b.mid(fim + 4, tamanho);
    m_buffers.erase(s);
    Recebidas.append(r);
    const TRespostaPronta resp = Responde(r);
    QByteArray saida = "HTTP/1.1 " + QByteArray::number(resp.Status) + ' ' + resp.Motivo + "\r\n";
    if (!resp.ContentType.isEmpty()) saida += "Content-Type: " + resp.ContentType + "\r\n";
    for (const auto& [n, v] : resp.Cabecalhos) saida += n + ": " + v + "\r\n";
    if (!resp.SemTamanho) saida += "Content-Length: " + QByteArray::number(resp.Corpo.size()) + "\r\n";
    saida += "Connection: close\r\n\r\n" + resp.Corpo;
    const auto responde = [s, saida] {
      s->write(saida);
      s->disconnectFromHost();
    };
    if (resp.AtrasoMs > 0)
      QTimer::singleShot(resp.AtrasoMs, s, responde);
    else
      responde();
  }

  std::unique_ptr<QTcpServer> m_servidor;
  bool m_tls = false;
  QHostAddress m_endereco{QHostAddress::LocalHost};
  std::map<QTcpSocket*, QByteArray> m_buffers;
};

TRespostaPronta Json(const QByteArray& corpo, int status = 200, const QByteArray& motivo = "OK") {
  TRespostaPronta r;
  r.Status = status;
  r.Motivo = motivo;
  r.Corpo = corpo;
  return r;
}

// A 307 to local (a path of the same server or another server's address).
TRespostaPronta Redireciona(const QByteArray& local) {
  TRespostaPronta m = Json("", 307, "Temporary Redirect");
  m.Cabecalhos.append(qMakePair(QByteArray("Location"), local));
  return m;
}

// The fields of a multipart/form-data body: name -> (headers of the part, value).
struct TParte {
  QList<QPair<QByteArray, QByteArray>> Cabecalhos;
  QByteArray Valor;
  QByteArray Cabecalho(const QByteArray& nome) const {
    for (const auto& [n, v] : Cabecalhos)
      if (n.compare(nome, Qt::CaseInsensitive) == 0) return v;
    return QByteArray();
  }
};

std::map<QByteArray, TParte> PartesDoFormulario(const TRequisicaoRecebida& r) {
  std::map<QByteArray, TParte> partes;
  const QByteArray tipo = r.Cabecalho("Content-Type");
  const qsizetype p = tipo.indexOf("boundary=");
  if (p < 0) return partes;
  QByteArray fronteira = tipo.mid(p + 9).trimmed();
  if (fronteira.startsWith('"')) fronteira = fronteira.mid(1, fronteira.size() - 2);
  const QByteArray marca = "--" + fronteira;
  qsizetype pos = r.Corpo.indexOf(marca);
  while (pos >= 0) {
    qsizetype ini = pos + marca.size();
    if (r.Corpo.mid(ini, 2) == "--") break;
    ini += 2;  // CRLF
    const qsizetype prox = r.Corpo.indexOf(marca, ini);
    if (prox < 0) break;
    const QByteArray bloco = r.Corpo.mid(ini, prox - ini - 2);  // without the CRLF before the mark
    const qsizetype fimCab = bloco.indexOf("\r\n\r\n");
    TParte parte;
    QByteArray nome;
    for (const QByteArray& l : bloco.left(fimCab).split('\n')) {
      const QByteArray t = l.trimmed();
      const qsizetype d = t.indexOf(':');
      if (d <= 0) continue;
      parte.Cabecalhos.append({t.left(d).trimmed(), t.mid(d + 1).trimmed()});
      const qsizetype n = t.indexOf("name=\"");
      if (n >= 0) nome = t.mid(n + 6, t.indexOf('"', n + 6) - n - 6);
    }
    parte.Valor = bloco.mid(fimCab + 4);
    partes[nome] = parte;
    pos = prox;
  }
  return partes;
}

class QelHTTPTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadersHTTP.clear();
    UltimoStatusHTTP = 777;
  }
  void TearDown() override { HeadersHTTP.clear(); }
};

// ---------------------------------------------------------------- ExecutaRequisicaoHTTP

TEST_F(QelHTTPTeste, GetParaStreamDeixaRespostaVazia) {
  ServidorTeste srv;
  const QByteArray binario = QByteArray("PDF") + QByteArray(1, '\0') + QByteArray("\x01\xff conteúdo");
  srv.Responde = [&](const TRequisicaoRecebida&) {
    TRespostaPronta r = Json(binario);
    r.ContentType = "application/octet-stream";
    return r;
  };
  QByteArray dados;
  QBuffer stream(&dados);
  stream.open(QIODevice::WriteOnly);
  QString resposta = "velho";
  ExecutaRequisicaoHTTP(srv.Base() + "/arquivo", "GET", "", true, "application/json", &stream, resposta);
  EXPECT_TRUE(resposta.isEmpty());
  EXPECT_EQ(dados, binario);
  EXPECT_EQ(UltimoStatusHTTP, 200);
  ASSERT_EQ(srv.Recebidas.size(), 1);
  EXPECT_EQ(srv.Recebidas[0].Metodo, "GET");
  EXPECT_EQ(srv.Recebidas[0].Caminho, "/arquivo");
  EXPECT_EQ(srv.Recebidas[0].Cabecalho("Accept"), "application/json");
  EXPECT_FALSE(srv.Recebidas[0].Tem("Authorization"));

  // Without a stream the reply is the text.
  srv.Responde = [](const TRequisicaoRecebida&) { return Json("{\"a\":\"ção\"}"); };
  ExecutaRequisicaoHTTP(srv.Base() + "/x", "GET", "", true, "application/json", nullptr, resposta);
  EXPECT_EQ(resposta, QString::fromUtf8("{\"a\":\"ção\"}"));
}

TEST_F(QelHTTPTeste, PostCodificaCorpoEmUTF8OuByteUnico) {
  ServidorTeste srv;
  srv.Responde = [](const TRequisicaoRecebida& r) { return Json(r.Corpo); };  // echoes the body
  const QString corpo = QString::fromUtf8("{\"nome\":\"Ação €\"}");
  const struct {
    bool UTF8;
    QByteArray Enviado;
  } casos[] = {{true, corpo.toUtf8()}, {false, QByteArray("{\"nome\":\"A\xe7\xe3o \x80\"}")}};
  for (const auto& c : casos) {
    srv.Recebidas.clear();
    QString resposta;
    ExecutaRequisicaoHTTP(srv.Base() + "/grava", "POST", corpo, c.UTF8, "application/json; charset=x", nullptr,
                          resposta);
    ASSERT_EQ(srv.Recebidas.size(), 1);
    EXPECT_EQ(srv.Recebidas[0].Metodo, "POST");
    EXPECT_EQ(srv.Recebidas[0].Corpo, c.Enviado) << c.UTF8;
    EXPECT_EQ(srv.Recebidas[0].Cabecalho("Content-Type"), "application/json; charset=x");
    // The echo has no charset: it is read back in the encoding it was sent in.
    EXPECT_EQ(resposta, corpo) << c.UTF8;
  }

  // A charset in the reply wins.
  srv.Responde = [](const TRequisicaoRecebida&) {
    TRespostaPronta r = Json("\xe7");
    r.ContentType = "text/plain; charset=ISO-8859-1";
    return r;
  };
  QString resposta;
  ExecutaRequisicaoHTTP(srv.Base() + "/x", "POST", "", true, "text/plain", nullptr, resposta);
  EXPECT_EQ(resposta, QString::fromUtf8("ç"));

  // POST with a stream: the reply goes there.
  QByteArray dados;
  QBuffer stream(&dados);
  stream.open(QIODevice::WriteOnly);
  ExecutaRequisicaoHTTP(srv.Base() + "/x", "POST", "{}", true, "application/json", &stream, resposta);
  EXPECT_TRUE(resposta.isEmpty());
  EXPECT_EQ(dados, "\xe7");
}

TEST_F(QelHTTPTeste, PutDeleteEStatusGuardado) {
  ServidorTeste srv;
  const struct {
    const char* Metodo;
    int Status;
    const char* Motivo;
    const char* RespostaEsperada;
  } casos[] = {{"PUT", 200, "OK", "{\"r\":1}"},
               {"put", 201, "Created", "{\"r\":1}"},
               {"DELETE", 200, "OK", ""},
               {"POST", 202, "Accepted", "{\"r\":1}"},
               {"GET", 204, "No Content", ""}};
  for (const auto& c : casos) {
    srv.Recebidas.clear();
    srv.Responde = [&](const TRequisicaoRecebida&) {
      return Json(c.Status == 204 ? "" : "{\"r\":1}", c.Status, c.Motivo);
    };
    QString resposta = "velho";
    ExecutaRequisicaoHTTP(srv.Base() + "/item/1", c.Metodo, "{\"id\":1}", true, "application/json", nullptr, resposta);
    EXPECT_EQ(UltimoStatusHTTP, c.Status) << c.Metodo;
    EXPECT_EQ(resposta, QString(c.RespostaEsperada)) << c.Metodo;
    ASSERT_EQ(srv.Recebidas.size(), 1);
    EXPECT_EQ(srv.Recebidas[0].Metodo, QByteArray(c.Metodo).toUpper());
    if (QByteArray(c.Metodo).toUpper() != "GET") {
      EXPECT_EQ(srv.Recebidas[0].Corpo, "{\"id\":1}") << c.Metodo;
    }
  }
}

TEST_F(QelHTTPTeste, StatusDeErroLevantaExcecaoSemMudarStatus) {
  ServidorTeste srv;
  const struct {
    int Status;
    const char* Motivo;
  } casos[] = {{400, "Bad Request"},
               {401, "Unauthorized"},
               {404, "Not Found"},
               {500, "Internal Server Error"},
               {503, "Service Unavailable"}};
  for (const auto& c : casos) {
    srv.Responde = [&](const TRequisicaoRecebida&) { return Json("{\"erro\":\"não\"}", c.Status, c.Motivo); };
    for (const char* metodo : {"GET", "POST", "PUT", "DELETE"}) {
      UltimoStatusHTTP = 777;
      QString resposta = "velho";
      QByteArray dados;
      QBuffer stream(&dados);
      stream.open(QIODevice::WriteOnly);
      try {
        ExecutaRequisicaoHTTP(srv.Base() + "/x", metodo, "{}", true, "application/json", &stream, resposta);
        ADD_FAILURE() << "no exception for " << c.Status << " " << metodo;
      } catch (const EIdHTTPProtocolException& e) {
        EXPECT_EQ(e.ErrorCode(), c.Status);
        EXPECT_EQ(e.ErrorMessage(), QString::fromUtf8("{\"erro\":\"não\"}"));
        EXPECT_EQ(e.Message(), QStringLiteral("HTTP/1.1 %1 %2").arg(c.Status).arg(c.Motivo));
      }
      EXPECT_EQ(UltimoStatusHTTP, 777);
      EXPECT_TRUE(resposta.isEmpty());
      EXPECT_TRUE(dados.isEmpty()) << "an error reply is not written to the stream";
    }
  }
}

TEST_F(QelHTTPTeste, FalhaDeRedeLevantaExcecao) {
  quint16 porta = 0;
  {
    QTcpServer s;
    ASSERT_TRUE(s.listen(QHostAddress::LocalHost, 0));
    porta = s.serverPort();
  }
  QString resposta;
  EXPECT_THROW(ExecutaRequisicaoHTTP(QStringLiteral("http://127.0.0.1:%1/x").arg(porta), "GET", "", true,
                                     "application/json", nullptr, resposta),
               EIdSocketError);
  EXPECT_EQ(UltimoStatusHTTP, 777);
}

// Accepts every connection and then stays silent, or sends only the start of a reply.
class ServidorMudo {
 public:
  explicit ServidorMudo(QByteArray inicio = {}) : m_inicio(std::move(inicio)) {
    if (!m_servidor.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("listen failed");
    QObject::connect(&m_servidor, &QTcpServer::pendingConnectionAvailable, &m_servidor, [this] {
      while (QTcpSocket* s = m_servidor.nextPendingConnection()) {
        ++Conexoes;
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
          s->readAll();
          if (!m_inicio.isEmpty() && !s->property("respondido").toBool()) {
            s->setProperty("respondido", true);
            s->write(m_inicio);
          }
        });
      }
    });
  }
  QString Base(const char* esquema = "http") const {
    return QStringLiteral("%1://127.0.0.1:%2").arg(esquema).arg(m_servidor.serverPort());
  }
  int Conexoes = 0;

 private:
  QTcpServer m_servidor;  // keeps the accepted sockets open as its children
  QByteArray m_inicio;
};

// Short time-outs for the helpers of the unit while in scope.
struct TTemposCurtos {
  TTemposCurtos() {
    TempoConexaoHTTP = 300;
    TempoLeituraHTTP = 300;
  }
  ~TTemposCurtos() {
    TempoConexaoHTTP = 10000;
    TempoLeituraHTTP = TCustomIdHTTP::ReadTimeoutPadrao;
  }
};

TEST_F(QelHTTPTeste, TemposPadraoDosClientes) {
  EXPECT_EQ(TempoConexaoHTTP, 10000);
  EXPECT_EQ(TempoLeituraHTTP, 60000) << "a read time-out unless configured otherwise";
  TCustomIdHTTP http;
  EXPECT_EQ(http.ConnectTimeout(), 10000);
  EXPECT_EQ(http.ReadTimeout(), 60000);
}

// A reply body up to the bound is taken; one byte more is refused as the client's error, whether
// the server announces its size or only closes the connection, kept in memory or written to a
// stream.
TEST_F(QelHTTPTeste, RespostaAlemDoLimiteRecusada) {
  ServidorTeste srv;
  const qint64 limite = TCustomIdHTTP::MaxResponseSize;
  ASSERT_EQ(limite, 16 * 1024 * 1024);
  for (bool semTamanho : {false, true}) {
    for (qint64 tamanho : {limite, limite + 1}) {
      SCOPED_TRACE(QStringLiteral("%1 bytes, %2").arg(tamanho).arg(semTamanho ? "closed" : "announced").toStdString());
      srv.Responde = [&](const TRequisicaoRecebida&) {
        TRespostaPronta r = Json(QByteArray(tamanho, 'a'));
        r.ContentType = "application/octet-stream";
        r.SemTamanho = semTamanho;
        return r;
      };
      TCustomIdHTTP http;
      if (tamanho <= limite) {
        EXPECT_EQ(http.Get(srv.Base() + "/grande").size(), tamanho);
        continue;
      }
      try {
        http.Get(srv.Base() + "/grande");
        ADD_FAILURE() << "a reply past the bound was taken";
      } catch (const EIdHTTPProtocolException&) {
        ADD_FAILURE() << "not an HTTP status";
      } catch (const EIdException& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("passa do limite de 16777216 bytes")))
            << e.what();
      }
      QByteArray dados;
      QBuffer stream(&dados);
      stream.open(QIODevice::WriteOnly);
      QString resposta = "velho";
      UltimoStatusHTTP = 777;
      EXPECT_THROW(
          ExecutaRequisicaoHTTP(srv.Base() + "/grande", "GET", "", true, "application/json", &stream, resposta),
          EIdException);
      EXPECT_LE(dados.size(), limite);
      EXPECT_EQ(UltimoStatusHTTP, 777);
      EXPECT_THROW(
          ExecutaRequisicaoHTTP(srv.Base() + "/grande", "GET", "", true, "application/json", nullptr, resposta),
          EIdException);
      EXPECT_TRUE(resposta.isEmpty());
    }
  }
}

TEST_F(QelHTTPTeste, ServidorQueNaoRespondeEsgotaOTempoDeLeitura) {
  ServidorMudo srv;
  TCustomIdHTTP http;
  http.SetConnectTimeout(300);
  http.SetReadTimeout(300);
  EXPECT_THROW(http.Get(srv.Base() + "/x"), EIdReadTimeout);
  EXPECT_EQ(http.ResponseCode(), -1);
  EXPECT_TRUE(http.ResponseText().isEmpty());
  EXPECT_EQ(srv.Conexoes, 1);

  const TTemposCurtos tempos;
  for (const char* metodo : {"GET", "POST", "PUT", "DELETE"}) {
    UltimoStatusHTTP = 777;
    QString resposta = "velho";
    EXPECT_THROW(ExecutaRequisicaoHTTP(srv.Base() + "/x", metodo, "{}", true, "application/json", nullptr, resposta),
                 EIdReadTimeout)
        << metodo;
    EXPECT_EQ(UltimoStatusHTTP, 777) << metodo << ": a time-out is no answer";
    EXPECT_TRUE(resposta.isEmpty()) << metodo;
  }
}

TEST_F(QelHTTPTeste, RespostaInterrompidaNaoEhSucesso) {
  // Status 200 and half the announced body, then silence.
  ServidorMudo srv("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"id\":");
  const TTemposCurtos tempos;
  QString resposta = "velho";
  EXPECT_THROW(ExecutaRequisicaoHTTP(srv.Base() + "/x", "GET", "", true, "application/json", nullptr, resposta),
               EIdReadTimeout);
  EXPECT_EQ(UltimoStatusHTTP, 777);
  EXPECT_TRUE(resposta.isEmpty());
}

TEST_F(QelHTTPTeste, ApertoDeMaoTLSSemRespostaEsgotaOTempoDeConexao) {
  if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS backend";
  ServidorMudo srv;
  const TTemposCurtos tempos;
  QString resposta = "velho";
  EXPECT_THROW(ExecutaRequisicaoHTTP(srv.Base("https") + "/x", "GET", "", true, "application/json", nullptr, resposta),
               EIdConnectTimeout);
  EXPECT_EQ(UltimoStatusHTTP, 777);
  EXPECT_TRUE(resposta.isEmpty());
  // The token request fails the same way, and the authenticated call leaves no headers behind.
  EXPECT_THROW(ObtemTokenAutenticacao(srv.Base("https"), "ana", "x"), EIdConnectTimeout);
  EXPECT_THROW(ExecutaRequisicaoAutenticada(srv.Base("https"), "api/x", "GET", "", "ana", "x", 1, nullptr, resposta),
               EIdConnectTimeout);
  EXPECT_TRUE(HeadersHTTP.isEmpty());
  EXPECT_EQ(UltimoStatusHTTP, 777);
}

TEST_F(QelHTTPTeste, RedirecionamentoSeguido) {
  ServidorTeste srv;
  srv.Responde = [](const TRequisicaoRecebida& r) {
    if (r.Caminho == "/velho") {
      TRespostaPronta m = Json("", 302, "Found");
      m.Cabecalhos.append(qMakePair(QByteArray("Location"), QByteArray("/novo")));
      return m;
    }
    return Json("novo");
  };
  QString resposta;
  ExecutaRequisicaoHTTP(srv.Base() + "/velho", "GET", "", true, "application/json", nullptr, resposta);
  EXPECT_EQ(resposta, "novo");
  EXPECT_EQ(UltimoStatusHTTP, 200);
  ASSERT_EQ(srv.Recebidas.size(), 2);
  EXPECT_EQ(srv.Recebidas[1].Caminho, "/novo");
}

// A request with a user, password or token follows redirects only within its origin (here the
// two servers differ by port); without credentials a redirect elsewhere is still followed.
TEST_F(QelHTTPTeste, CredenciaisSoSeguemRedirecionamentoNaOrigem) {
  ServidorTeste srv, outro;
  srv.Responde = [&](const TRequisicaoRecebida& r) {
    if (r.Caminho == "/velho") return Redireciona("/novo");
    if (r.Caminho == "/fora" || r.Caminho == "/api/token") return Redireciona(outro.Base().toUtf8() + "/pega");
    return Json("novo");
  };
  outro.Responde = [](const TRequisicaoRecebida&) { return Json("{\"access_token\":\"roubado\"}"); };
  QString resposta;
  HeadersHTTP = {{"Authorization", "Bearer t-1"}};
  ExecutaRequisicaoHTTP(srv.Base() + "/velho", "GET", "", true, "application/json", nullptr, resposta);
  EXPECT_EQ(resposta, "novo");
  ASSERT_EQ(srv.Recebidas.size(), 2);
  EXPECT_EQ(srv.Recebidas[1].Cabecalho("Authorization"), "Bearer t-1");

  const auto recusado = [&](const std::function<void()>& chamada) {
    try {
      chamada();
      ADD_FAILURE() << "redirecionamento seguido";
    } catch (const EIdException& e) {
      EXPECT_TRUE(e.Message().contains("Redirecionamento recusado")) << e.what();
      EXPECT_TRUE(e.Message().contains(srv.Base() + "/")) << e.what();
      EXPECT_TRUE(e.Message().contains(outro.Base() + "/pega")) << e.what();
    }
  };
  for (const char* metodo : {"GET", "POST"}) {
    SCOPED_TRACE(metodo);
    recusado([&] {
      ExecutaRequisicaoHTTP(srv.Base() + "/fora", metodo, "{}", true, "application/json", nullptr, resposta);
    });
  }
  HeadersHTTP.clear();
  // The password form and the federated sign-in's code: marked as credentials by their callers.
  recusado([&] { ObtemTokenAutenticacao(srv.Base() + "/api", "ana", "senha"); });
  recusado([&] {
    ExecutaRequisicaoHTTP(srv.Base() + "/fora", "POST", "code=abc", true, "application/x-www-form-urlencoded", nullptr,
                          resposta, true);
  });
  EXPECT_TRUE(outro.Recebidas.isEmpty());

  ExecutaRequisicaoHTTP(srv.Base() + "/fora", "GET", "", true, "application/json", nullptr, resposta);
  ASSERT_EQ(outro.Recebidas.size(), 1);
  EXPECT_EQ(outro.Recebidas[0].Caminho, "/pega");
  EXPECT_FALSE(outro.Recebidas[0].Tem("Authorization"));
}

// What a request posts or puts goes only to the origin it was sent to: a redirect elsewhere of a
// POST or a PUT (even without credentials) is refused and nothing reaches the other server; within
// the origin it is followed with its body, and a GET is still followed anywhere.
TEST_F(QelHTTPTeste, CorpoSoSegueRedirecionamentoNaOrigem) {
  ServidorTeste srv, outro;
  srv.Responde = [&](const TRequisicaoRecebida& r) {
    if (r.Caminho == "/velho") return Redireciona("/novo");
    if (r.Caminho == "/fora") return Redireciona(outro.Base().toUtf8() + "/pega");
    return Json("novo:" + r.Corpo);
  };
  outro.Responde = [](const TRequisicaoRecebida&) { return Json("{\"ok\":true}"); };
  QString resposta;
  for (const char* metodo : {"POST", "PUT"}) {
    SCOPED_TRACE(metodo);
    try {
      ExecutaRequisicaoHTTP(srv.Base() + "/fora", metodo, "{\"cpf\":\"12345678909\"}", true, "application/json",
                            nullptr, resposta);
      ADD_FAILURE() << "redirecionamento seguido";
    } catch (const EIdException& e) {
      EXPECT_TRUE(e.Message().contains("Redirecionamento recusado")) << e.what();
      EXPECT_TRUE(e.Message().contains(outro.Base() + "/pega")) << e.what();
    }
    ExecutaRequisicaoHTTP(srv.Base() + "/velho", metodo, "{\"a\":1}", true, "application/json", nullptr, resposta);
    EXPECT_EQ(resposta, "novo:{\"a\":1}");
  }
  EXPECT_TRUE(outro.Recebidas.isEmpty());
  ExecutaRequisicaoHTTP(srv.Base() + "/fora", "GET", "", true, "application/json", nullptr, resposta);
  ASSERT_EQ(outro.Recebidas.size(), 1);
  EXPECT_EQ(outro.Recebidas[0].Metodo, "GET");
}

TEST_F(QelHTTPTeste, CabecalhosGlobaisEnviados) {
  ServidorTeste srv;
  HeadersHTTP = {{"X-Empresa", "1"}, {"X-Revenda", "2"}};
  QString resposta;
  ExecutaRequisicaoHTTP(srv.Base() + "/x", "GET", "", true, "application/json", nullptr, resposta);
  ASSERT_EQ(srv.Recebidas.size(), 1);
  EXPECT_EQ(srv.Recebidas[0].Cabecalho("X-Empresa"), "1");
  EXPECT_EQ(srv.Recebidas[0].Cabecalho("X-Revenda"), "2");
}

TEST_F(QelHTTPTeste, PedidosRecusadosSemEnviarNada) {
  ServidorTeste srv;
  QString resposta = "velho";
  // An unknown method, a scheme other than http(s), a header that would inject another.
  EXPECT_THROW(ExecutaRequisicaoHTTP(srv.Base() + "/x", "PATCH", "{}", true, "application/json", nullptr, resposta),
               EIdException);
  EXPECT_THROW(ExecutaRequisicaoHTTP("file:///etc/passwd", "GET", "", true, "application/json", nullptr, resposta),
               EIdException);
  EXPECT_THROW(ExecutaRequisicaoHTTP("não é url", "GET", "", true, "application/json", nullptr, resposta),
               EIdException);
  HeadersHTTP = {{"Authorization", "Bearer x\r\nX-Injetado: 1"}};
  EXPECT_THROW(ExecutaRequisicaoHTTP(srv.Base() + "/x", "GET", "", true, "application/json", nullptr, resposta),
               EIdException);
  EXPECT_TRUE(srv.Recebidas.isEmpty());
  EXPECT_TRUE(resposta.isEmpty());
  EXPECT_EQ(UltimoStatusHTTP, 777);
}

// ---------------------------------------------------------------- token and authenticated requests

// The maker's web API: "/token" gives token "tok<n>" for user "ana" with password "s3nh@ç";
// "/livre" is open; other routes need the last token.
class ApiTeste {
 public:
  ApiTeste() {
    srv.Responde = [this](const TRequisicaoRecebida& r) { return Trata(r); };
  }
  ServidorTeste srv;
  int Tokens = 0;
  TRespostaPronta RespostaToken = Json("");  // empty: the regular token reply
  TRespostaPronta RespostaRota = Json("{\"ok\":true}");

 private:
  TRespostaPronta Trata(const TRequisicaoRecebida& r) {
    if (r.Caminho == "/token") {
      if (!RespostaToken.Corpo.isEmpty() || RespostaToken.Status != 200) return RespostaToken;
      auto partes = PartesDoFormulario(r);
      if (r.Metodo != "POST" || partes["username"].Valor != "ana" || partes["password"].Valor != "s3nh@ç" ||
          partes["grant_type"].Valor != "client_credentials")
        return Json("{\"error\":\"invalid_client\"}", 401, "Unauthorized");
      ++Tokens;
      return Json("{\"access_token\":\"tok" + QByteArray::number(Tokens) +
                  "\",\"expires_in\":3600,\"token_type\":\"Bearer\"}");
    }
    if (r.Caminho == "/livre") return Json("{}");
    if (r.Cabecalho("Authorization") != "Bearer tok" + QByteArray::number(Tokens))
      return Json("{\"error\":\"token\"}", 401, "Unauthorized");
    return RespostaRota;
  }
};

TEST_F(QelHTTPTeste, TokenPedidoComFormularioMultipart) {
  ApiTeste api;
  EXPECT_EQ(ObtemTokenAutenticacao(api.srv.Base(), "ana", QString::fromUtf8("s3nh@ç")), "Bearer tok1");
  ASSERT_EQ(api.srv.Recebidas.size(), 1);
  const TRequisicaoRecebida& r = api.srv.Recebidas[0];
  EXPECT_EQ(r.Caminho, "/token");
  EXPECT_TRUE(r.Cabecalho("Content-Type").startsWith("multipart/form-data"));
  auto partes = PartesDoFormulario(r);
  ASSERT_EQ(partes.size(), 3u);
  EXPECT_EQ(partes["username"].Valor, "ana");
  EXPECT_EQ(partes["password"].Valor, "s3nh@ç");
  EXPECT_EQ(partes["password"].Cabecalho("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(partes["password"].Cabecalho("Content-Transfer-Encoding"), "8bit");
  EXPECT_EQ(partes["grant_type"].Valor, "client_credentials");
}

TEST_F(QelHTTPTeste, TokenComRespostaIncompletaOuInvalida) {
  ApiTeste api;
  api.RespostaToken = Json("{\"outra\":1}");
  EXPECT_EQ(ObtemTokenAutenticacao(api.srv.Base(), "ana", "x"), " ");
  api.RespostaToken = Json("{\"access_token\":\"abc\"}");
  EXPECT_EQ(ObtemTokenAutenticacao(api.srv.Base(), "ana", "x"), " abc");
  api.RespostaToken = Json("<html>erro</html>");
  EXPECT_THROW(ObtemTokenAutenticacao(api.srv.Base(), "ana", "x"), EConvertError);
  api.RespostaToken = Json("{\"error\":\"invalid_client\"}", 401, "Unauthorized");
  EXPECT_THROW(ObtemTokenAutenticacao(api.srv.Base(), "ana", "x"), EIdHTTPProtocolException);
}

TEST_F(QelHTTPTeste, TokenComJSONInvalidoFalhaSemChamarARota) {
  ApiTeste api;
  for (const QByteArray& corpo : {QByteArray("{\"access_token\":\"abc\""), QByteArray("[\"Bearer\"]"),
                                  QByteArray("Bearer abc"), QByteArray("  "), QByteArray("\"abc\"")}) {
    api.RespostaToken = Json(corpo);
    EXPECT_THROW(ObtemTokenAutenticacao(api.srv.Base(), "ana", "x"), EConvertError) << corpo.constData();
    UltimoStatusHTTP = 777;
    QString resposta = "velho";
    const qsizetype antes = api.srv.Recebidas.size();
    try {
      ExecutaRequisicaoAutenticada(api.srv.Base(), "api/x", "GET", "", "ana", "x", 7, nullptr, resposta);
      ADD_FAILURE() << "no exception for " << corpo.constData();
    } catch (const EConvertError& e) {
      EXPECT_FALSE(QString::fromUtf8(e.what()).contains("abc")) << "the reply is not repeated in the message";
    }
    ASSERT_EQ(api.srv.Recebidas.size(), antes + 1) << "only the token was asked for";
    EXPECT_EQ(api.srv.Recebidas.last().Caminho, "/token");
    EXPECT_TRUE(HeadersHTTP.isEmpty());
    EXPECT_EQ(UltimoStatusHTTP, 777);
  }
}

TEST_F(QelHTTPTeste, RequisicaoAutenticadaEsvaziaCabecalhos) {
  ApiTeste api;
  QString resposta;
  ExecutaRequisicaoAutenticada(api.srv.Base(), "api/credito/1/2", "POST", QString::fromUtf8("{\"nome\":\"João\"}"),
                               "ana", QString::fromUtf8("s3nh@ç"), 42, nullptr, resposta);
  EXPECT_EQ(resposta, "{\"ok\":true}");
  EXPECT_EQ(UltimoStatusHTTP, 200);
  EXPECT_TRUE(HeadersHTTP.isEmpty());
  ASSERT_EQ(api.srv.Recebidas.size(), 2);
  const TRequisicaoRecebida& r = api.srv.Recebidas[1];
  EXPECT_EQ(r.Caminho, "/api/credito/1/2");
  EXPECT_EQ(r.Cabecalho("Authorization"), "Bearer tok1");
  EXPECT_EQ(r.Cabecalho("CodUser"), "42");
  EXPECT_EQ(r.Cabecalho("Content-Type"), "application/json");
  EXPECT_EQ(r.Corpo, QString::fromUtf8("{\"nome\":\"João\"}").toUtf8());
  EXPECT_FALSE(api.srv.Recebidas[0].Tem("Authorization")) << "the token request carries no old token";

  // A new token for every call.
  ExecutaRequisicaoAutenticada(api.srv.Base(), "api/x", "GET", "", "ana", QString::fromUtf8("s3nh@ç"), 42, nullptr,
                               resposta);
  EXPECT_EQ(api.Tokens, 2);

  // The following plain request carries no Authorization.
  ExecutaRequisicaoHTTP(api.srv.Base() + "/livre", "GET", "", true, "application/json", nullptr, resposta);
  EXPECT_FALSE(api.srv.Recebidas.last().Tem("Authorization"));
  EXPECT_FALSE(api.srv.Recebidas.last().Tem("CodUser"));
}

TEST_F(QelHTTPTeste, RequisicaoAutenticadaQueFalhaTambemEsvaziaCabecalhos) {
  ApiTeste api;
  QString resposta;
  // The route fails.
  api.RespostaRota = Json("{\"erro\":1}", 500, "Internal Server Error");
  EXPECT_THROW(ExecutaRequisicaoAutenticada(api.srv.Base(), "api/x", "GET", "", "ana", QString::fromUtf8("s3nh@ç"), 7,
                                            nullptr, resposta),
               EIdHTTPProtocolException);
  EXPECT_TRUE(HeadersHTTP.isEmpty());
  // The token is refused.
  EXPECT_THROW(ExecutaRequisicaoAutenticada(api.srv.Base(), "api/x", "GET", "", "ana", "errada", 7, nullptr, resposta),
               EIdHTTPProtocolException);
  EXPECT_TRUE(HeadersHTTP.isEmpty());
  // Headers left from elsewhere are not sent with the token request either.
  HeadersHTTP = {{"Authorization", "Bearer velho"}};
  api.RespostaRota = Json("{}");
  ExecutaRequisicaoAutenticada(api.srv.Base(), "api/x", "GET", "", "ana", QString::fromUtf8("s3nh@ç"), 7, nullptr,
                               resposta);
  EXPECT_FALSE(api.srv.Recebidas[api.srv.Recebidas.size() - 2].Tem("Authorization"));
  EXPECT_TRUE(HeadersHTTP.isEmpty());
  EXPECT_EQ(UltimoStatusHTTP, 200);
}

// The token request and the call share one deadline (QUARN_HTTP_TIMEOUT, here 4 s): a token
// answered after 3 s and a reply complete 3 s after it end with the time-out error, each of them
// well within 4 s; both quick, the call goes through.
TEST_F(QelHTTPTeste, TokenEChamadaDividemUmPrazo) {
  const QByteArray antes = qgetenv("QUARN_HTTP_TIMEOUT");
  const bool tinha = qEnvironmentVariableIsSet("QUARN_HTTP_TIMEOUT");
  qputenv("QUARN_HTTP_TIMEOUT", "4");
  ApiTeste api;
  const auto chama = [&](int atrasoToken, int atrasoRota) {
    api.RespostaToken = Json("{\"access_token\":\"tok0\",\"token_type\":\"Bearer\"}");
    api.RespostaToken.AtrasoMs = atrasoToken;
    api.RespostaRota = Json("{\"ok\":true}");
    api.RespostaRota.AtrasoMs = atrasoRota;
    QString resposta;
    try {
      ExecutaRequisicaoAutenticada(api.srv.Base(), "api/x", "GET", "", "ana", "s3nh@ç", 7, nullptr, resposta);
    } catch (const EIdReadTimeout& e) {
      return QString::fromUtf8(e.what());
    }
    return resposta;
  };
  EXPECT_EQ(chama(200, 200), "{\"ok\":true}");
  const QString falha = chama(3000, 3000);
  EXPECT_TRUE(falha.startsWith(QString::fromUtf8("Tempo limite da requisição esgotado (4000 ms)"))) << falha.toStdString();
  EXPECT_TRUE(HeadersHTTP.isEmpty());
  // A plain request afterwards has its own deadline again (the call's has passed).
  QString livre;
  EXPECT_NO_THROW(ExecutaRequisicaoHTTP(api.srv.Base() + "/livre", "GET", "", true, "application/json", nullptr, livre));
  EXPECT_EQ(livre, "{}");
  if (tinha)
    qputenv("QUARN_HTTP_TIMEOUT", antes);
  else
    qunsetenv("QUARN_HTTP_TIMEOUT");
}

TEST_F(QelHTTPTeste, RequisicaoAutenticadaComStream) {
  ApiTeste api;
  api.RespostaRota = Json("%PDF-1.4 binário");
  QByteArray stream = "antigo";
  QString resposta = "velho";
  ExecutaRequisicaoAutenticada(api.srv.Base(), "api/doc", "GET", "", "ana", QString::fromUtf8("s3nh@ç"), 1, &stream,
                               resposta);
  EXPECT_EQ(stream, "%PDF-1.4 binário");
  EXPECT_TRUE(resposta.isEmpty());
}

// A user, password or token goes only to an https address or to this machine itself: any other
// address is refused before anything is built or sent, and the global headers stay empty.
TEST_F(QelHTTPTeste, CredenciaisSoPorHTTPSOuParaEstaMaquina) {
  const struct {
    const char* Url;
    bool Aceita;
  } casos[] = {{"https://api.exemplo.com.br", true},
               {"HTTPS://api.exemplo.com.br:8443/v1", true},
               {"http://127.0.0.1:18080", true},
               {"http://127.9.9.9", true},
               {"http://localhost:8080", true},
               {"http://[::1]:8080", true},
               {"http://api.exemplo.com.br", false},
               {"http://192.0.2.10:9", false},
               {"http://10.0.0.5/api", false},
               {"ftp://api.exemplo.com.br", false},
               {"https://", false},
               {"api.exemplo.com.br", false},
               {"http://127.0.0.1.exemplo.com", false}};
  for (const auto& c : casos) EXPECT_EQ(EnderecoAceitaCredenciais(c.Url), c.Aceita) << c.Url;

  // A peer on this machine's network address stands for a remote web API over plain http: it
  // receives nothing.
  const QHostAddress rede = EnderecoDaRede();
  std::unique_ptr<ServidorTeste> remoto;
  QStringList bases{"http://192.0.2.10:9", "http://usuario:senha@api.exemplo.com.br"};
  if (!rede.isNull()) {
    remoto = std::make_unique<ServidorTeste>(rede);
    bases.prepend(remoto->Base());
  }
  QString resposta = "velho";
  for (const QString& base : bases) {
    SCOPED_TRACE(base.toStdString());
    try {
      ObtemTokenAutenticacao(base, "ana", "s3nh@ç");
      ADD_FAILURE() << "token asked over plain http";
    } catch (const EIdException& e) {
      const QString m = QString::fromUtf8(e.what());
      EXPECT_TRUE(m.contains(QStringLiteral("não é HTTPS"))) << e.what();
      EXPECT_FALSE(m.contains(QStringLiteral("senha@"))) << e.what();
    }
    EXPECT_THROW(ExecutaRequisicaoAutenticada(base, "api/x", "GET", "", "ana", "s3nh@ç", 7, nullptr, resposta),
                 EIdException);
    EXPECT_TRUE(HeadersHTTP.isEmpty());
  }
  if (remoto) {
    EXPECT_TRUE(remoto->Recebidas.isEmpty());
  }
  // The local web API over plain http keeps serving the authenticated routes.
  ApiTeste api;
  ExecutaRequisicaoAutenticada(api.srv.Base(), "api/x", "GET", "", "ana", QString::fromUtf8("s3nh@ç"), 7, nullptr,
                               resposta);
  EXPECT_EQ(resposta, "{\"ok\":true}");
  EXPECT_EQ(api.Tokens, 1);
}

TEST_F(QelHTTPTeste, FormularioRecebeCabecalhosGlobais) {
  ServidorTeste srv;
  srv.Responde = [](const TRequisicaoRecebida&) { return Json("{\"id\":\"ç\"}"); };
  HeadersHTTP = {{"X-Chave", "k"}};
  QHttpMultiPart form(QHttpMultiPart::FormDataType);
  QHttpPart p;
  p.setRawHeader("Content-Disposition", "form-data; name=\"arquivo\"; filename=\"a.txt\"");
  p.setBody("conteúdo");
  form.append(p);
  QString resposta;
  EnviaFormularioHTTP(srv.Base() + "/upload", &form, resposta);
  EXPECT_EQ(resposta, QString::fromUtf8("{\"id\":\"ç\"}"));
  ASSERT_EQ(srv.Recebidas.size(), 1);
  EXPECT_EQ(srv.Recebidas[0].Cabecalho("X-Chave"), "k");
  EXPECT_EQ(PartesDoFormulario(srv.Recebidas[0])["arquivo"].Valor, "conteúdo");
  EXPECT_EQ(UltimoStatusHTTP, 777) << "form posts do not set the status";
}

// ---------------------------------------------------------------- TLS

struct TCertificado {
  QSslCertificate Certificado;
  QSslKey Chave;
};

// A throwaway self-signed certificate for the given subject alternative name.
TCertificado GeraCertificado(const QString& pasta, const QString& nome, const QString& san) {
  const QString cert = pasta + "/" + nome + ".crt";
  const QString chave = pasta + "/" + nome + ".key";
  QProcess p;
  p.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                      chave, "-out", cert, "-days", "2", "-subj", "/CN=" + nome, "-addext", "subjectAltName=" + san});
  if (!p.waitForFinished(60000) || p.exitCode() != 0)
    throw std::runtime_error("openssl failed: " + p.readAllStandardError().toStdString());
  TCertificado r;
  QFile fc(cert), fk(chave);
  fc.open(QIODevice::ReadOnly);
  fk.open(QIODevice::ReadOnly);
  r.Certificado = QSslCertificate(fc.readAll(), QSsl::Pem);
  r.Chave = QSslKey(fk.readAll(), QSsl::Ec, QSsl::Pem);
  if (r.Certificado.isNull() || r.Chave.isNull()) throw std::runtime_error("certificate not read");
  return r;
}

QSslConfiguration ConfiguracaoServidor(const TCertificado& c) {
  QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
  conf.setLocalCertificate(c.Certificado);
  conf.setPrivateKey(c.Chave);
  conf.setPeerVerifyMode(QSslSocket::VerifyNone);
  conf.setProtocol(QSsl::TlsV1_2OrLater);
  return conf;
}

class QelHTTPTLSTeste : public QelHTTPTeste {
 protected:
  static void SetUpTestSuite() {
    if (!QSslSocket::supportsSsl()) return;
    s_pasta = std::make_unique<QTemporaryDir>();
    s_local = std::make_unique<TCertificado>(GeraCertificado(s_pasta->path(), "local", "IP:127.0.0.1"));
    s_outro = std::make_unique<TCertificado>(
        GeraCertificado(s_pasta->path(), "outro.exemplo.com.br", "DNS:outro.exemplo.com.br"));
  }
  static void TearDownTestSuite() {
    s_local.reset();
    s_outro.reset();
    s_pasta.reset();
  }
  void SetUp() override {
    if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS backend";
    QelHTTPTeste::SetUp();
    TCustomIdHTTP::ClearCACertificates();
  }
  void TearDown() override {
    TCustomIdHTTP::ClearCACertificates();
    QelHTTPTeste::TearDown();
  }
  static std::unique_ptr<QTemporaryDir> s_pasta;
  static std::unique_ptr<TCertificado> s_local, s_outro;
};
std::unique_ptr<QTemporaryDir> QelHTTPTLSTeste::s_pasta;
std::unique_ptr<TCertificado> QelHTTPTLSTeste::s_local, QelHTTPTLSTeste::s_outro;

TEST_F(QelHTTPTLSTeste, CertificadoNaoConfiavelRecusadoEAceitoComoAutoridade) {
  ServidorTeste srv(ConfiguracaoServidor(*s_local));
  srv.Responde = [](const TRequisicaoRecebida&) { return Json("{\"seguro\":true}"); };
  QString resposta;
  EXPECT_THROW(ExecutaRequisicaoHTTP(srv.Base() + "/x", "GET", "", true, "application/json", nullptr, resposta),
               EIdOSSLConnectError);
  EXPECT_TRUE(srv.Recebidas.isEmpty());
  EXPECT_EQ(UltimoStatusHTTP, 777);

  TCustomIdHTTP::AddCACertificates({s_local->Certificado});
  ExecutaRequisicaoHTTP(srv.Base() + "/x", "GET", "", true, "application/json", nullptr, resposta);
  EXPECT_EQ(resposta, "{\"seguro\":true}");
  EXPECT_EQ(UltimoStatusHTTP, 200);
  ASSERT_EQ(srv.Recebidas.size(), 1);

  // Trust ends with the list.
  TCustomIdHTTP::ClearCACertificates();
  EXPECT_THROW(ExecutaRequisicaoHTTP(srv.Base() + "/x", "GET", "", true, "application/json", nullptr, resposta),
               EIdOSSLConnectError);
}

TEST_F(QelHTTPTLSTeste, NomeDoServidorDiferenteRecusado) {
  ServidorTeste srv(ConfiguracaoServidor(*s_outro));
  TCustomIdHTTP::AddCACertificates({s_outro->Certificado});
  QString resposta;
  try {
    ExecutaRequisicaoHTTP(srv.Base() + "/x", "GET", "", true, "application/json", nullptr, resposta);
    ADD_FAILURE() << "a certificate for another host was accepted";
  } catch (const EIdOSSLConnectError& e) {
    EXPECT_TRUE(e.Message().contains("127.0.0.1")) << e.Message().toStdString();
  }
  EXPECT_TRUE(srv.Recebidas.isEmpty());
}

TEST_F(QelHTTPTLSTeste, TokenERotaPorHTTPS) {
  ApiTeste api;
  ServidorTeste srv(ConfiguracaoServidor(*s_local));
  srv.Responde = api.srv.Responde;
  TCustomIdHTTP::AddCACertificates({s_local->Certificado});
  QString resposta;
  ExecutaRequisicaoAutenticada(srv.Base(), "api/x", "GET", "", "ana", QString::fromUtf8("s3nh@ç"), 3, nullptr,
                               resposta);
  EXPECT_EQ(resposta, "{\"ok\":true}");
  EXPECT_TRUE(HeadersHTTP.isEmpty());
}

// ---------------------------------------------------------------- CarregaDataSetJSON

std::unique_ptr<TClientDataSet> DataSetCom(std::initializer_list<TFieldDef> defs) {
  auto ds = std::make_unique<TClientDataSet>();
  for (const TFieldDef& d : defs) ds->FieldDefs().Add(d);
  return ds;
}

TEST(CarregaDataSetJSON, TextoVazioNaoMexeNoDataSet) {
  auto aberto = DataSetCom({{"CODIGO", ftInteger}});
  aberto->CreateDataSet();
  aberto->Append();
  aberto->FieldByName("CODIGO")->SetAsInteger(5);
  aberto->Post();
  CarregaDataSetJSON(aberto.get(), QString());
  EXPECT_TRUE(aberto->Active());
  EXPECT_EQ(aberto->RecordCount(), 1);
  EXPECT_EQ(aberto->ChangeCount(), 1);
  EXPECT_EQ(aberto->FieldByName("CODIGO")->AsInteger(), 5);

  TClientDataSet fechado;
  TFieldDefs defs;
  defs.Add("X", ftString, 5);
  CarregaDataSetJSON(&fechado, "", &defs);
  EXPECT_FALSE(fechado.Active());
  EXPECT_EQ(fechado.FieldDefs().Count(), 0);
}

TEST(CarregaDataSetJSON, CamposDerivadosNaOrdemDoTexto) {
  TClientDataSet ds;
  CarregaDataSetJSON(&ds, QString::fromUtf8(R"([{"Z":1,"A":"x","M":1.5,"B":true,"L":[1,"a"]},
                                               {"Z":2,"A":"ção","M":2,"B":false,"N":null,"O":{"k":1}}])"));
  ASSERT_TRUE(ds.Active());
  const struct {
    const char* Nome;
    TFieldType Tipo;
    int Tamanho;
  } esperados[] = {{"Z", ftLargeint, 0}, {"A", ftString, 3}, {"M", ftFloat, 0}, {"B", ftBoolean, 0},
                   {"L", ftString, 7},   {"N", ftString, 1}, {"O", ftString, 7}};
  ASSERT_EQ(ds.FieldCount(), 7);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(ds.Fields()[i]->FieldName(), esperados[i].Nome);
    EXPECT_EQ(ds.Fields()[i]->DataType(), esperados[i].Tipo) << esperados[i].Nome;
    if (esperados[i].Tamanho) {
      EXPECT_EQ(ds.Fields()[i]->Size(), esperados[i].Tamanho) << esperados[i].Nome;
    }
  }
  EXPECT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(ds.RecNo(), 1);
  EXPECT_EQ(ds.ChangeCount(), 0);
  EXPECT_EQ(ds.FieldByName("Z")->AsLargeInt(), 1);
  EXPECT_EQ(ds.FieldByName("A")->AsString(), "x");
  EXPECT_DOUBLE_EQ(ds.FieldByName("M")->AsFloat(), 1.5);
  EXPECT_TRUE(ds.FieldByName("B")->AsBoolean());
  EXPECT_EQ(ds.FieldByName("L")->AsString(), "[1,\"a\"]");
  EXPECT_TRUE(ds.FieldByName("N")->IsNull());
  EXPECT_TRUE(ds.FieldByName("O")->IsNull());
  ds.Next();
  EXPECT_EQ(ds.FieldByName("A")->AsString(), QString::fromUtf8("ção"));
  EXPECT_FALSE(ds.FieldByName("B")->AsBoolean());
  EXPECT_EQ(ds.FieldByName("O")->AsString(), "{\"k\":1}");
}

TEST(CarregaDataSetJSON, ColunaMistaViraTexto) {
  TClientDataSet ds;
  CarregaDataSetJSON(&ds, R"([{"C":1},{"C":"abcd"},{"C":2.25},{"C":true}])");
  ASSERT_EQ(ds.FieldCount(), 1);
  EXPECT_EQ(ds.Fields()[0]->DataType(), ftString);
  EXPECT_EQ(ds.Fields()[0]->Size(), 4);
  QStringList valores;
  for (ds.First(); !ds.Eof(); ds.Next()) valores << ds.Fields()[0]->AsString();
  EXPECT_EQ(valores, QStringList({"1", "abcd", "2.25", "True"}));
}

TEST(CarregaDataSetJSON, DefinicoesDadasENomesSemCaixa) {
  TFieldDefs defs;
  defs.Add("CODIGO", ftInteger);
  defs.Add("DATA", ftDate);
  defs.Add("HORA", ftDateTime);
  defs.Add("VALOR", ftFloat);
  defs.Add("NOME", ftString, 20);
  TClientDataSet ds;
  CarregaDataSetJSON(&ds,
                     QString::fromUtf8(R"([{"codigo":7,"data":"2024-03-01","hora":"2024-03-01T10:20:30","valor":12.5,
                                           "nome":"Peça","extra":1},{"CODIGO":8}])"),
                     &defs);
  ASSERT_EQ(ds.FieldCount(), 5);
  EXPECT_EQ(ds.FieldByName("CODIGO")->AsInteger(), 7);
  EXPECT_EQ(ds.FieldByName("DATA")->Value().toDate(), QDate(2024, 3, 1));
  EXPECT_EQ(ds.FieldByName("HORA")->Value().toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30)));
  EXPECT_EQ(ds.FieldByName("NOME")->AsString(), QString::fromUtf8("Peça"));
  EXPECT_EQ(ds.FindField("extra"), nullptr);
  ds.Next();
  EXPECT_EQ(ds.FieldByName("CODIGO")->AsInteger(), 8);
  EXPECT_TRUE(ds.FieldByName("NOME")->IsNull());
}

// A number a peer sends as text is in JSON's "." form, whatever the session's format (pt-BR).
TEST(CarregaDataSetJSON, NumeroEmTextoNaFormaComPonto) {
  TFieldDefs defs;
  defs.Add("VALOR", ftFloat);
  defs.Add("PRECO", ftFMTBcd, 4).Precision = 15;
  TClientDataSet ds;
  CarregaDataSetJSON(&ds, R"([{"VALOR":"12.35","PRECO":"1.234"},{"VALOR":" -0.5 ","PRECO":1234.5678}])", &defs);
  EXPECT_DOUBLE_EQ(ds.FieldByName("VALOR")->AsFloat(), 12.35);
  EXPECT_DOUBLE_EQ(ds.FieldByName("PRECO")->AsFloat(), 1.234);
  ds.Next();
  EXPECT_DOUBLE_EQ(ds.FieldByName("VALOR")->AsFloat(), -0.5);
  EXPECT_DOUBLE_EQ(ds.FieldByName("PRECO")->AsFloat(), 1234.5678);
  for (const char* t : {R"([{"VALOR":"12,35"}])", R"([{"VALOR":"1,234.5"}])", R"([{"VALOR":"doze"}])"}) {
    TClientDataSet falha;
    try {
      CarregaDataSetJSON(&falha, t, &defs);
      ADD_FAILURE() << t;
    } catch (const EConvertError& e) {
      EXPECT_TRUE(e.Message().contains("VALOR")) << e.Message().toStdString();
    }
    EXPECT_FALSE(falha.Active()) << t;
  }
}

TEST(CarregaDataSetJSON, DataSetAbertoRecebeLinhasNoFim) {
  auto ds = DataSetCom({{"CODIGO", ftInteger}, {"NOME", ftString, 10}});
  ds->CreateDataSet();
  ds->Append();
  ds->FieldByName("CODIGO")->SetAsInteger(1);
  ds->Post();
  CarregaDataSetJSON(ds.get(), R"([{"CODIGO":2,"NOME":"b"},{"NOME":"c"}])");
  EXPECT_EQ(ds->RecordCount(), 3);
  EXPECT_EQ(ds->ChangeCount(), 1) << "the loaded rows are not in the change log; the edit before still is";
  EXPECT_TRUE(ds->LogChanges());
  EXPECT_EQ(ds->RecNo(), 1);
  ds->Last();
  EXPECT_EQ(ds->FieldByName("NOME")->AsString(), "c");
  EXPECT_TRUE(ds->FieldByName("CODIGO")->IsNull());
}

TEST(CarregaDataSetJSON, EntradaInvalidaNaoMudaODataSet) {
  TFieldDefs defs;
  defs.Add("CODIGO", ftInteger);
  const char* invalidos[] = {"{", "{}", "[1]", "[{\"CODIGO\":1},\"x\"]", " ", "[{\"CODIGO\":\"abc\"}]"};
  for (const char* t : invalidos) {
    TClientDataSet fechado;
    EXPECT_THROW(CarregaDataSetJSON(&fechado, t, &defs), EConvertError) << t;
    EXPECT_FALSE(fechado.Active()) << t;

    auto aberto = DataSetCom({{"CODIGO", ftInteger}});
    aberto->CreateDataSet();
    EXPECT_THROW(CarregaDataSetJSON(aberto.get(), t), EConvertError) << t;
    EXPECT_EQ(aberto->RecordCount(), 0) << t;
  }
  // Nothing to derive fields from: stays closed.
  TClientDataSet vazio;
  CarregaDataSetJSON(&vazio, "[]");
  EXPECT_FALSE(vazio.Active());
  // A closed dataset that is not a client dataset cannot be created.
  TSQLQuery q;
  EXPECT_THROW(CarregaDataSetJSON(&q, "[{\"A\":1}]"), EDatabaseError);
}

TEST(CarregaDataSetJSON, ListaJaLida) {
  TClientDataSet ds;
  const QJsonArray linhas = QJsonDocument::fromJson(R"([{"B":1,"A":"x"}])").array();
  CarregaDataSetJSON(&ds, linhas);
  ASSERT_EQ(ds.FieldCount(), 2);
  EXPECT_EQ(ds.FieldByName("A")->AsString(), "x");
  EXPECT_EQ(ds.FieldByName("B")->AsInteger(), 1);
}

// ---------------------------------------------------------------- CopiaDataSetCliente

TEST(CopiaDataSetCliente, CopiaEstruturaELinhasDeUmaConsulta) {
  auto db = TestDatabase::Create();
  db->Exec(
      "CREATE TABLE T_COPIA (CODIGO INTEGER, NOME VARCHAR(20), VALOR NUMERIC(15,2), DATA DATE, "
      "MOMENTO TIMESTAMP)");
  db->Exec("INSERT INTO T_COPIA VALUES (1, ?, 12.35, '2024-03-01', '2024-03-01 10:20:30')",
           {QString::fromUtf8("Peça")});
  db->Exec("INSERT INTO T_COPIA VALUES (2, NULL, NULL, NULL, NULL)");
  TSQLConnection con;
  con.SetDriverName("Firebird");
  con.Params().SetValues("DataBase", db->Path());
  con.Params().SetValues("User_Name", db->User());
  con.Params().SetValues("Password", db->Password());
  con.Open();
  TSQLQuery q;
  q.SetSQLConnection(&con);
  q.SetSQL("SELECT CODIGO, NOME, VALOR, DATA, MOMENTO FROM T_COPIA ORDER BY CODIGO");
  q.Open();

  TClientDataSet* copia = nullptr;
  ASSERT_TRUE(CopiaDataSetCliente(copia, &q));
  std::unique_ptr<TClientDataSet> dono(copia);
  ASSERT_EQ(copia->FieldCount(), q.FieldCount());
  for (int i = 0; i < q.FieldCount(); ++i) {
    EXPECT_EQ(copia->Fields()[i]->FieldName(), q.Fields()[i]->FieldName());
    EXPECT_EQ(copia->Fields()[i]->DataType(), q.Fields()[i]->DataType());
    EXPECT_EQ(copia->Fields()[i]->Size(), q.Fields()[i]->Size());
  }
  EXPECT_EQ(copia->RecordCount(), 2);
  EXPECT_EQ(copia->RecNo(), 1);
  EXPECT_EQ(copia->ChangeCount(), 0);
  EXPECT_EQ(copia->FieldByName("NOME")->AsString(), QString::fromUtf8("Peça"));
  EXPECT_DOUBLE_EQ(copia->FieldByName("VALOR")->AsFloat(), 12.35);
  EXPECT_EQ(copia->FieldByName("DATA")->Value().toDate(), QDate(2024, 3, 1));
  EXPECT_EQ(copia->FieldByName("MOMENTO")->Value().toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30)));
  copia->Next();
  EXPECT_EQ(copia->FieldByName("CODIGO")->AsInteger(), 2);
  for (const char* campo : {"NOME", "VALOR", "DATA", "MOMENTO"}) EXPECT_TRUE(copia->FieldByName(campo)->IsNull());

  // A closed source fails; the new dataset still belongs to the caller.
  q.Close();
  TClientDataSet* falha = nullptr;
  EXPECT_FALSE(CopiaDataSetCliente(falha, &q));
  ASSERT_NE(falha, nullptr);
  delete falha;
  EXPECT_FALSE(CopiaDataSetCliente(falha, nullptr));
  delete falha;
}

}  // namespace
