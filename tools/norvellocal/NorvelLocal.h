#pragma once
// The local stand-in for the fiscal middleware (the dealership's NFC-e / CF-e SAT client) that
// the NF-e connector reaches for the service kinds "MD", "SS" and "MI": plain HTTP on
// 127.0.0.1, one JSON object per request and per answer (the routes and fields in README.md).
// It keeps in memory the documents it authorised, the payments it started and the numbers it
// voided; POST /controle changes its behaviour.

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <map>

class QTcpServer;
class QTcpSocket;

class TNorvelLocal : public QObject {
 public:
  explicit TNorvelLocal(const QString& ArquivoLog, QObject* Pai = nullptr);
  // Listens on 127.0.0.1 (0: any free port); the port, 0 when it could not listen.
  quint16 Escuta(quint16 Porta);

  // One request: method, path (with its query) and body; the answer's HTTP status and JSON.
  struct TResposta {
    int Http = 200;
    QJsonObject Corpo;
  };
  TResposta Atende(const QByteArray& Metodo, const QString& Caminho, const QByteArray& Corpo);

 private:
  struct TDocumento {
    QString Chave, Modelo, cStat, xMotivo, nProt, dhRecbto, Proc, nCFe, nSerieSAT;
    QStringList Referencias;  // client references of the payments named at the authorisation
  };
  struct TPagamento {
    qint64 IdPagamento = 0;
    QString IdReferenciaClient, ChaveRequisicao, SerialPos;
    double Valor = 0;
    int IdFila = 0;
  };

  void NovaConexao();
  void Le(QTcpSocket* s);
  void Registra(const QString& Linha) const;
  QString DataHora() const;
  QString Protocolo();
  QJsonObject Status(const QJsonObject& Pedido) const;
  QJsonObject Consulta(const QJsonObject& Pedido) const;
  QJsonObject Autoriza(const QJsonObject& Pedido);
  QJsonObject Evento(const QJsonObject& Pedido);
  QJsonObject Inutiliza(const QJsonObject& Pedido);
  QJsonObject IniciaVenda(const QJsonObject& Pedido);
  QJsonObject Distribuicao(const QJsonObject& Pedido) const;
  QJsonObject Conciliacao(const QString& Chave) const;
  QJsonObject Controle(const QByteArray& Corpo);
  QJsonObject DoDocumento(const TDocumento& d) const;
  QJsonObject ListaPagamentos(const QStringList& Referencias) const;

  QTcpServer* FServidor = nullptr;
  QString FLog;
  std::map<QTcpSocket*, QByteArray> FBuffers;
  QHash<QString, TDocumento> FDocumentos;
  QList<TPagamento> FPagamentos;
  QList<QJsonObject> FPedidos;  // every request received, for the tests (GET /controle/pedidos)
  // The DF-e distribution's queue (schema, document): document i has NSU FNsuInicial + i.
  QList<QPair<QString, QByteArray>> FDistribuicao;
  qint64 FNsuInicial = 1;
  qint64 FProximoPagamento = 7001;
  int FSequencia = 0;
  // Behaviour set through POST /controle.
  QString FStatusServico, FAutoriza, FConsulta;
  bool FRecusaVenda = false;
  quint16 FPorta = 0;
};
