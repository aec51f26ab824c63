#pragma once
// The local fiscal middleware (build/bin/norvellocal) started for a test suite, on a free port.

#include <QJsonArray>
#include <QProcess>
#include <QString>
#include <memory>

class TNorvelLocalTeste {
 public:
  // Starts the middleware; raises std::runtime_error when it does not come up.
  TNorvelLocalTeste();
  ~TNorvelLocalTeste();

  // The base address ("http://127.0.0.1:<port>/"), as the dealership's NFCE_ENDERECO holds it.
  QString Base() const;
  quint16 Porta() const { return FPorta; }
  // Sends control lines ("autoriza=MC015\nrecusaVenda=S"); "limpa=S" forgets every document,
  // payment and request.
  void Controle(const QString& Linhas) const;
  void Normal() const { Controle(QStringLiteral("status=\nautoriza=\nconsulta=\nrecusaVenda=\nlimpa=S")); }
  // The requests received since the last "limpa": {Rota, Corpo} objects.
  QJsonArray Pedidos() const;

 private:
  QByteArray Curl(const QStringList& Argumentos, const QByteArray& Entrada) const;
  std::unique_ptr<QProcess> FProcesso;
  quint16 FPorta = 0;
};
