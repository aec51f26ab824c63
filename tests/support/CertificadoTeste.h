#pragma once
// Throwaway certificates for the local TLS servers of the tests, made by the openssl command line
// into a folder of the test (never committed): a self-signed certificate for a subject
// alternative name ("IP:127.0.0.1", "DNS:outro.exemplo.com.br").
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>
#include <stdexcept>

struct TCertificadoTeste {
  QString ArquivoCertificado;
  QString ArquivoChave;
  QSslCertificate Certificado;
  QSslKey Chave;

  static TCertificadoTeste Gera(const QString& pasta, const QString& nome, const QString& san) {
    TCertificadoTeste r;
    r.ArquivoCertificado = pasta + "/" + nome + ".crt";
    r.ArquivoChave = pasta + "/" + nome + ".key";
    QProcess p;
    p.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                        "-keyout", r.ArquivoChave, "-out", r.ArquivoCertificado, "-days", "2", "-subj", "/CN=" + nome,
                        "-addext", "subjectAltName=" + san});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
      throw std::runtime_error("openssl failed: " + p.readAllStandardError().toStdString());
    QFile fc(r.ArquivoCertificado), fk(r.ArquivoChave);
    if (!fc.open(QIODevice::ReadOnly) || !fk.open(QIODevice::ReadOnly))
      throw std::runtime_error("certificate not read");
    r.Certificado = QSslCertificate(fc.readAll(), QSsl::Pem);
    r.Chave = QSslKey(fk.readAll(), QSsl::Ec, QSsl::Pem);
    if (r.Certificado.isNull() || r.Chave.isNull()) throw std::runtime_error("certificate not read");
    return r;
  }

  // A server configuration presenting this certificate, TLS 1.2 or later.
  QSslConfiguration ConfiguracaoServidor() const {
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(Certificado);
    conf.setPrivateKey(Chave);
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    conf.setProtocol(QSsl::TlsV1_2OrLater);
    return conf;
  }
};

// While alive, the process's default TLS configuration also trusts a certificate (the maker's
// libraries and the HTTPS clients verify their peer against it); the configuration it found is put
// back when it goes.
class TConfiancaTeste {
 public:
  explicit TConfiancaTeste(const QSslCertificate& certificado) : m_antes(QSslConfiguration::defaultConfiguration()) {
    QSslConfiguration c = m_antes;
    c.addCaCertificate(certificado);
    QSslConfiguration::setDefaultConfiguration(c);
  }
  ~TConfiancaTeste() { QSslConfiguration::setDefaultConfiguration(m_antes); }
  TConfiancaTeste(const TConfiancaTeste&) = delete;
  TConfiancaTeste& operator=(const TConfiancaTeste&) = delete;

 private:
  QSslConfiguration m_antes;
};
