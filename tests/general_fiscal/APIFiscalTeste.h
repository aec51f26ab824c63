#pragma once
// Fixture of the fiscal web-API client tests: the general-functions fixture (a fresh embedded
// database, the general client module, scripted dialogs), a local HTTPS web API on 127.0.0.1
// with a certificate made for the test run and trusted by the HTTP client, the user of the
// authenticated calls, and the current folder moved to a folder of the test.
#include <QDir>
#include <QTemporaryDir>

#include "tests/general/WebServidorTeste.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"
#include "tests/support/CertificadoTeste.h"
#include "util/CustomIdHTTP.h"
#include "util/QelUtils.h"

class APIFiscalTeste : public FuncoesGeraisTeste {
 protected:
  static void SetUpTestSuite() {
    s_pastaCert = std::make_unique<QTemporaryDir>();
    s_cert = std::make_unique<TCertificadoTeste>(TCertificadoTeste::Gera(s_pastaCert->path(), "apifiscal", "IP:127.0.0.1"));
  }
  static void TearDownTestSuite() {
    s_cert.reset();
    s_pastaCert.reset();
  }

  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    TCustomIdHTTP::ClearCACertificates();
    TCustomIdHTTP::AddCACertificates({s_cert->Certificado});
    api = std::make_unique<TServidorWebTeste>(s_cert->ConfiguracaoServidor());
    api->Responde = [this](const TRequisicaoWeb& r) {
      if (r.Caminho == "/token") {
        ++Tokens;
        return TRespostaWeb{200, R"({"token_type":"Bearer","access_token":"tk-fiscal"})"};
      }
      return Rota ? Rota(r) : TRespostaWeb{};
    };
    apl->SetAPIQuarnKovo(api->Base());
    apl->SetLoginUsuario(QStringLiteral("ana"));
    db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, NOME, SENHA) values (7, 'ana', 'ANA', ?)",
             {Criptografa("s3nh4-ana")});
    ASSERT_TRUE(corrente.isValid());
    pastaAnterior = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(corrente.path()));
  }

  void TearDown() override {
    if (!pastaAnterior.isEmpty()) QDir::setCurrent(pastaAnterior);
    api.reset();
    TCustomIdHTTP::ClearCACertificates();
    FuncoesGeraisTeste::TearDown();
  }

  // The requests other than the token route.
  QList<TRequisicaoWeb> Chamadas() const {
    QList<TRequisicaoWeb> r;
    for (const auto& x : api->Recebidas)
      if (x.Caminho != "/token") r << x;
    return r;
  }

  // An address where nothing listens (a port just freed).
  static QString EnderecoSemServidor() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 porta = s.serverPort();
    s.close();
    return QStringLiteral("https://127.0.0.1:%1").arg(porta);
  }

  static QString LeTexto(const QString& arquivo) {
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

  std::unique_ptr<TServidorWebTeste> api;
  std::function<TRespostaWeb(const TRequisicaoWeb&)> Rota;
  int Tokens = 0;
  QTemporaryDir corrente;
  QString pastaAnterior;
  static inline std::unique_ptr<QTemporaryDir> s_pastaCert;
  static inline std::unique_ptr<TCertificadoTeste> s_cert;
};
