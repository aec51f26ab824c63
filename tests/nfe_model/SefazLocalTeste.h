#pragma once
// The local tax authority (build/bin/sefazlocal) started for a test suite: its own state
// folder, a fresh test CA and client certificate, a random certificate password, the port it
// listens on. The connector is pointed at the CA through QUARN_NFE_CAINFO. Its DF-e and CT-e
// distribution queues start with the published samples when they are there.

#include <QDateTime>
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
  // Another A1 certificate of the test authority's chain (a PKCS#12 of the suite's password in its
  // folder), for the company of Cnpj: a signer the authority trusts, of another company.
  QString CertificadoAdicional(const QString& Nome, const QString& Cnpj) const;
  // Posts a SOAP request of the test's own making to a service (as "NFeDistribuicaoDFe") with the
  // dealership's client certificate; the answer's body.
  QByteArray Envia(const QString& Servico, const QByteArray& Soap) const;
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
// The note's text under the key whose first 43 digits are Corpo (its check digit computed again):
// the Id and cDV follow it; the fields the key is made of are the caller's to change. The new key
// in Chave.
QString NotaComChave(QString Nfe, const QString& Corpo, QString* Chave = nullptr);
// The note's text issued at another moment: its dhEmi, and the key's year and month with it.
QString NotaEmitidaEm(QString Nfe, const QDateTime& Quando, QString* Chave = nullptr);
// The note's text issued by another establishment (its emit/CNPJ and the key's CNPJ).
QString NotaEmitidaPor(QString Nfe, const QString& Cnpj, QString* Chave = nullptr);
