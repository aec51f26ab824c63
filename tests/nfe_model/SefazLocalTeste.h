#pragma once
// The local tax authority (build/bin/sefazlocal) started for a test suite: its own state
// folder, a fresh test CA and client certificate, a random certificate password, the port it
// listens on. The connector is pointed at the CA through QUARN_NFE_CAINFO. Its DF-e and CT-e
// distribution queues start with the published samples when they are there.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "tests/support/AmostrasPublicadas.h"

class TSefazLocalTeste {
 public:
  // Starts the authority; raises std::runtime_error when it does not come up.
  TSefazLocalTeste();
  ~TSefazLocalTeste();

  QString Url(const QString& Servico, bool Svc = false) const;
  QString Pasta() const { return FPasta.path(); }
  QString Certificado() const { return FPasta.path() + QStringLiteral("/cliente.p12"); }
  QString Ca() const { return FPasta.path() + QStringLiteral("/ca.pem"); }
  const QString& Senha() const { return FSenha; }
  quint16 Porta() const { return FPorta; }
  // Sends the control lines ("modo=rejeita\ncStat=539").
  void Controle(const QString& Linhas) const;
  // Whether the text validates against the official schema (a path under the schema folder, as
  // "nfe-event-cce/envCCe_v1.00.xsd"), through xmllint; its output in Saida.
  static bool ValidaEsquema(const QString& Xml, const QString& Xsd, QString* Saida = nullptr);
  // Whether the signature over the element named Elemento (its Id attribute) verifies against the
  // test authority, through xmlsec1; its output in Saida.
  bool VerificaAssinatura(const QString& Xml, const QString& Elemento, QString* Saida = nullptr) const;
  // Back to normal behaviour.
  void Normal() const {
    Controle(
        QStringLiteral("modo=\ncStat=\nxMotivo=\nalvo=\nsvc=\natraso=\nautoriza=\nderruba=\nchaveResposta=\n"
                       "recusaEvento=\ncStatEvento=\nconsulta="));
  }

 private:
  QTemporaryDir FPasta;
  std::unique_ptr<QProcess> FProcesso;
  QString FSenha;
  quint16 FPorta = 0;
};

// The CNPJ of the client certificate the authority makes (the test dealership's).
inline QString CnpjRevendaSefazLocal() { return QStringLiteral("11222333000181"); }

// A note to send: the writer's inventory-adjustment NF-e 4.00 (state 42, series 3, two parts) with the
// given number and code, issued now in homologation by the test dealership
// (CnpjRevendaSefazLocal), unsigned; its key in Chave.
QString NotaAmostra(int Numero, QString* Chave = nullptr);
