#pragma once
// A local HTTP server for the web tests (127.0.0.1 unless given another address of this
// machine, any free port, on the test's thread: the HTTP client runs the event loop while it
// waits): each request is recorded and answered with what the test's handler gives. Given a TLS
// configuration (tests/support/CertificadoTeste.h) it speaks HTTPS.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QPair>
#include <QString>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

struct TRequisicaoWeb {
  QByteArray Metodo;
  QByteArray Caminho;
  QList<QPair<QByteArray, QByteArray>> Cabecalhos;
  QByteArray Corpo;
  QByteArray Cabecalho(const QByteArray& nome) const {
    for (const auto& [n, v] : Cabecalhos)
      if (n.compare(nome, Qt::CaseInsensitive) == 0) return v;
    return QByteArray();
  }
};

struct TRespostaWeb {
  int Status = 200;
  QByteArray Corpo;
  QByteArray ContentType = "application/json; charset=utf-8";
  bool Derruba = false;  // the connection is dropped without an answer
  bool Cala = false;     // the request is left without an answer, the connection open
  QList<QPair<QByteArray, QByteArray>> Cabecalhos = {};  // further headers of the answer ("Location", ...)
};

// An IPv4 address of this machine that is not a loopback one (null when it has none): a peer
// listening there stands for a remote service.
inline QHostAddress EnderecoDaRede() {
  for (const QHostAddress& a : QNetworkInterface::allAddresses())
    if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && !a.isLinkLocal()) return a;
  return QHostAddress();
}

class TServidorWebTeste {
 public:
  using TTratador = std::function<TRespostaWeb(const TRequisicaoWeb&)>;

  TServidorWebTeste() : m_servidor(std::make_unique<QTcpServer>()) { Inicia(); }
  // Plain HTTP on another address of this machine (EnderecoDaRede): to the client, a remote peer.
  explicit TServidorWebTeste(const QHostAddress& endereco)
      : m_servidor(std::make_unique<QTcpServer>()), m_endereco(endereco) {
    Inicia();
  }
  explicit TServidorWebTeste(const QSslConfiguration& tls) {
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
  TTratador Responde = [](const TRequisicaoWeb&) { return TRespostaWeb{}; };
  QList<TRequisicaoWeb> Recebidas;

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
    TRequisicaoWeb r;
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
    const TRespostaWeb resp = Responde(r);
    if (resp.Derruba) {
      s->abort();
      return;
    }
    if (resp.Cala) return;
    QByteArray saida = "HTTP/1.1 " + QByteArray::number(resp.Status) + (resp.Status < 400 ? " OK" : " Erro") + "\r\n";
    if (!resp.ContentType.isEmpty()) saida += "Content-Type: " + resp.ContentType + "\r\n";
    for (const auto& [n, v] : resp.Cabecalhos) saida += n + ": " + v + "\r\n";
    saida += "Content-Length: " + QByteArray::number(resp.Corpo.size()) + "\r\nConnection: close\r\n\r\n" + resp.Corpo;
    s->write(saida);
    s->disconnectFromHost();
  }

  std::unique_ptr<QTcpServer> m_servidor;
  bool m_tls = false;
  QHostAddress m_endereco{QHostAddress::LocalHost};
  std::map<QTcpSocket*, QByteArray> m_buffers;
};

// ---- The fiscal web API's tax-calculation route ("/api/fiscal/tributacao") ----
// Answers each calculation request with the reply the test set for its line (origin letter and
// line order of the request; "*" as the order: any line of that origin), or 404 with a JSON
// error when none is set; Status other than 200 answers every request with that status and an
// error body; Derruba drops the connection. Counts the requests it answered.
#include <QJsonDocument>
#include <QJsonObject>

struct TRotaCalculoImpostosTeste {
  std::map<QString, QJsonObject> Respostas;  // key: origin + ":" + order
  int Status = 200;
  bool Derruba = false;
  QList<QJsonObject> Pedidos;

  void Define(const QString& origem, const QString& ordem, const QJsonObject& resposta) {
    Respostas[origem + QLatin1Char(':') + ordem] = resposta;
  }
  static bool EhDaRota(const TRequisicaoWeb& r) { return r.Caminho.endsWith("/api/fiscal/tributacao"); }
  TRespostaWeb Responde(const TRequisicaoWeb& r) {
    const QJsonObject pedido = QJsonDocument::fromJson(r.Corpo).object();
    Pedidos << pedido;
    TRespostaWeb resp;
    if (Derruba) {
      resp.Derruba = true;
      return resp;
    }
    if (Status != 200) {
      resp.Status = Status;
      resp.Corpo = R"({"MensagemDeErro":"Falha no cálculo dos impostos"})";
      return resp;
    }
    const QString origem = pedido.value(QLatin1String("OrigemDaTabelaImpostos")).toString();
    const QString ordem = QString::number(pedido.value(QLatin1String("OrdemItem")).toInt());
    auto it = Respostas.find(origem + QLatin1Char(':') + ordem);
    if (it == Respostas.end()) it = Respostas.find(origem + QStringLiteral(":*"));
    if (it == Respostas.end()) {
      resp.Status = 404;
      resp.Corpo = R"({"MensagemDeErro":"Nenhuma referência encontrada"})";
      return resp;
    }
    resp.Corpo = QJsonDocument(it->second).toJson(QJsonDocument::Compact);
    return resp;
  }
};
