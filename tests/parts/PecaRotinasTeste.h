#pragma once
// Fixture of the parts client routines: the parts module on a fresh database together with the
// general client module (web requests, ISS rounding, presence indicator), a local web API on
// 127.0.0.1 (token route and the routes a test answers) and scripted dialogs.
#include <QJsonDocument>
#include <QJsonObject>

#include "general/dmGeral.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/general/WebServidorTeste.h"
#include "tests/parts/PecaTeste.h"
#include "util/QelUtils.h"
#include "util/UVariaveis.h"

class PecaRotinasTeste : public PecaTeste {
 protected:
  void SetUp() override {
    PecaTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    UVariaveis::Reinicia();
    geral = std::make_unique<TdmGeral>();
    ASSERT_TRUE(geral->ConexaoOK()) << dialogos->Texts().join(" | ").toStdString();
    dialogos->Clear();
    apl->SetAPIQuarnKovo(api.Base());
    apl->SetLoginUsuario(QStringLiteral("ana"));
    db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, NOME, SENHA) values (7, 'ana', 'ANA', ?)",
             {Criptografa("s3nh4-ana")});
    api.Responde = [this](const TRequisicaoWeb& r) {
      if (r.Caminho == "/token") return TRespostaWeb{200, R"({"token_type":"Bearer","access_token":"tk-1"})"};
      return Rota ? Rota(r) : TRespostaWeb{404, "{}"};
    };
  }
  void TearDown() override {
    geral.reset();
    PecaTeste::TearDown();
    UVariaveis::Reinicia();
  }

  // The requests other than the token route.
  QList<TRequisicaoWeb> Chamadas() const {
    QList<TRequisicaoWeb> r;
    for (const auto& x : api.Recebidas)
      if (x.Caminho != "/token") r << x;
    return r;
  }
  QVariant Valor(const QString& sql, const QVariantList& v = {}) { return db->Scalar(sql, v); }

  TScriptedDialogsScope dialogos;
  std::unique_ptr<TdmGeral> geral;
  TServidorWebTeste api;
  std::function<TRespostaWeb(const TRequisicaoWeb&)> Rota;
};
