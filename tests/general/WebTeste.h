#pragma once
// Fixture of the web tests: the connected general client module, a local web API (token route
// and the routes a test answers) and the recorder instead of a browser.
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QWidget>

#include "platform/ui/ProgramaExternoGravador.h"
#include "tests/general/GeralClienteTeste.h"
#include "tests/general/WebServidorTeste.h"
#include "util/QelUtils.h"

class WebTeste : public GeralClienteTeste {
 protected:
  void SetUp() override {
    GeralClienteTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetAPIQuarnKovo(api.Base());
    apl->SetLoginUsuario(QStringLiteral("ana"));
    db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, NOME, SENHA) values (7, 'ana', 'ANA', ?)",
             {Criptografa("s3nh4-ana")});
    api.Responde = [this](const TRequisicaoWeb& r) {
      if (r.Caminho == "/token") {
        ++Tokens;
        return TRespostaWeb{200, R"({"token_type":"Bearer","access_token":"tk-1"})"};
      }
      return Rota ? Rota(r) : TRespostaWeb{};
    };
  }

  // The requests other than the token route.
  QList<TRequisicaoWeb> Chamadas() const {
    QList<TRequisicaoWeb> r;
    for (const auto& x : api.Recebidas)
      if (x.Caminho != "/token") r << x;
    return r;
  }
  // The form field of the last token request.
  QString CampoToken(const QString& nome) const {
    for (qsizetype i = api.Recebidas.size() - 1; i >= 0; --i)
      if (api.Recebidas[i].Caminho == "/token") {
        const QByteArray corpo = api.Recebidas[i].Corpo;
        // multipart or url-encoded: look for the field's value after its name
        const qsizetype p = corpo.indexOf("name=\"" + nome.toUtf8() + "\"");
        if (p >= 0) {
          const qsizetype ini = corpo.indexOf("\r\n\r\n", p) + 4;
          return QString::fromUtf8(corpo.mid(ini, corpo.indexOf("\r\n", ini) - ini));
        }
        return QUrlQuery(QString::fromUtf8(corpo)).queryItemValue(nome, QUrl::FullyDecoded);
      }
    return QString();
  }

  TServidorWebTeste api;
  std::function<TRespostaWeb(const TRequisicaoWeb&)> Rota;
  int Tokens = 0;
  TProgramaExternoGravadorScope navegador;
};
