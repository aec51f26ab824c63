/*
 * Reads the connection secrets from environment variables over built-in defaults and masks them in
 * texts. MascaraSegredos first hides what follows a password key, up to a semicolon or line end,
 * and then replaces the known secret values wherever they stand in the text.
 */
#include "core/SegredosConexao.h"

#include <QRegularExpression>

#include "core/Aplicacao.h"

namespace {
void Sobrepoe(QString& valor, const char* variavel) {
  // A variable that is set but empty counts as set and replaces the default with an empty text.
  if (qEnvironmentVariableIsSet(variavel)) valor = qEnvironmentVariable(variavel);
}
}  // namespace

TSegredosConexao TSegredosConexao::DoAmbiente() {
  TSegredosConexao s;
  Sobrepoe(s.SenhaFirebirdPadrao, "QUARN_FB_SENHA_PADRAO");
  Sobrepoe(s.SenhaFirebird, "QUARN_FB_SENHA");
  Sobrepoe(s.UsuarioFirebird, "QUARN_FB_USUARIO");
  Sobrepoe(s.UsuarioBanco, "QUARN_DB_USUARIO");
  Sobrepoe(s.SenhaBancoPadrao, "QUARN_DB_SENHA");
  Sobrepoe(s.UsuarioRemoto, "QUARN_DS_USUARIO");
  Sobrepoe(s.SenhaRemota, "QUARN_DS_SENHA");
  Sobrepoe(s.ChaveCifraRemota, "QUARN_DS_CHAVE");
  Sobrepoe(s.ChaveAssinaturaAvaliacao, "QUARN_CHAVE_AVALIACAO");
  return s;
}

QStringList TSegredosConexao::Valores() const {
  return {SenhaFirebirdPadrao, SenhaFirebird, SenhaBancoPadrao, SenhaRemota, ChaveCifraRemota, ChaveAssinaturaAvaliacao};
}

QString MascaraSegredos(const QString& Texto) {
  static const QRegularExpression senha(R"((password\s*=\s*)[^;\r\n]*)", QRegularExpression::CaseInsensitiveOption);
  QString r = Texto;
  r.replace(senha, QStringLiteral("\\1*****"));
  if (Aplicacao) {
    QStringList valores = Aplicacao->Segredos().Valores();
    valores << Aplicacao->SenhadoBanco() << Aplicacao->SenhaPadrao() << Aplicacao->UsuarioAutenticacaoFederada().Passwd;
    // Values under three characters are skipped: replacing an empty or one-letter text would
    // riddle the whole message with asterisks.
    for (const QString& v : std::as_const(valores))
      if (v.size() >= 3) r.replace(v, QStringLiteral("*****"));
  }
  return r;
}
