// TdmGeralServer: JSON calls to the maker's web API and other services, the application log, the
// link to the SQL monitor and the small dealership checks (NF-e folders, picking-list printer).
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "core/Aplicacao.h"
#include "core/SQLMonitor.h"
#include "core/dmConexao.h"
#include "general/dmGeralServer.h"
#include "platform/data/Field.h"
#include "platform/data/SQLDataSet.h"
#include "util/QelHTTP.h"
#include "util/QelUtils.h"

// Works on a copy, applying three patterns in turn and then the literal session password.
// RequisicaoJSON passes URL, body and reply through here before they reach the monitor, so a new
// trace of such texts should do the same.
QString TdmGeralServer::MascaraCredenciais(const QString& Texto) {
  // The key and its colon are captured and put back; only the string value is replaced. The value
  // part steps over escaped characters, so an escaped quote inside it does not end the match
  // early.
  static const QRegularExpression json(
      R"re(("[^"]*(?:token|senha|password|passwd|secret|authorization|verifier)[^"]*"\s*:\s*)"(?:[^"\\]|\\.)*")re",
      QRegularExpression::CaseInsensitiveOption);
  // Covers URL queries and form bodies. A key must open the text or follow & or ?, and the listed
  // words may stand anywhere in it: x?access_token=abc&id=7 becomes x?access_token=*****&id=7.
  static const QRegularExpression form(
      R"re(((?:^|[&?])[^=&?\s"]*(?:token|senha|password|passwd|secret|verifier|code)[^=&?\s"]*=)[^&\s"]*)re",
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression bearer(R"re((Bearer\s+)[A-Za-z0-9._~+/=-]+)re",
                                         QRegularExpression::CaseInsensitiveOption);
  QString r = Texto;
  r.replace(json, QStringLiteral("\\1\"*****\""));
  r.replace(form, QStringLiteral("\\1*****"));
  r.replace(bearer, QStringLiteral("\\1*****"));
  // A password of one or two characters is not searched for, because it would also match unrelated
  // pieces of the text.
  if (Aplicacao && Aplicacao->sPbSenhaUsuario().size() >= 3)
    r.replace(Aplicacao->sPbSenhaUsuario(), QStringLiteral("*****"));
  return r;
}

// Cuts the Base64 text into lines of 76 characters with CRLF between them and none after the last.
// For example, 100 bytes give 136 characters, so one line of 76 and one of 60. Empty data gives an
// empty text.
QString TdmGeralServer::Base64MIME(const QByteArray& Dados) {
  const QByteArray b = Dados.toBase64();
  QString r;
  for (qsizetype i = 0; i < b.size(); i += 76) {
    if (i > 0) r += QStringLiteral("\r\n");
    r += QString::fromLatin1(b.mid(i, 76));
  }
  return r;
}

// The tests run left to right, so a true answer also tells the caller that dmConexao and its
// monitor can be dereferenced.
bool TdmGeralServer::MonitorAtivo() { return dmConexao && dmConexao->SQLMonitor1 && dmConexao->SQLMonitor1->Active(); }

void TdmGeralServer::RegistraMonitor(const QString& sPfRegistro) {
  // The monitor's own trace event writes the line out as it does its statements.
  if (MonitorAtivo()) dmConexao->SQLMonitor1->Trace(sPfRegistro);
}

// The password is read and decrypted once, then kept in Aplicacao for later calls. While it is
// still empty, each call queries again. The query opens and closes the shared sdsAux, so a caller
// must not be walking its own rows there when it makes an authenticated request.
QString TdmGeralServer::SenhaSessaoWeb() {
  if (!Aplicacao) return QString();
  if (Aplicacao->sPbSenhaUsuario().isEmpty() && sdsAux) {
    Abre(*sdsAux, QStringLiteral("select SENHA from GER_USUARIO where USUARIO = :USUARIO"), {Aplicacao->Usuario()});
    if (!sdsAux->IsEmpty())
      Aplicacao->SetsPbSenhaUsuario(Descriptografa(sdsAux->FieldByName(QStringLiteral("SENHA"))->AsString()));
    sdsAux->Close();
  }
  return Aplicacao->sPbSenhaUsuario();
}

// Traces the request, sends it by one of two routes and traces the reply. PMemoryRetorno is used
// only by the authenticated route and PAjustaCodificacao only by the plain one.
QString TdmGeralServer::RequisicaoJSON(const QString& PUrl, const QString& PTipo, const QString& PCorpo,
                                       bool PAjustaCodificacao, bool PAutenticaQuarnKovo, QByteArray* PMemoryRetorno) {
  if (MonitorAtivo()) {
    RegistraMonitor(PTipo + QStringLiteral(" - ") + MascaraCredenciais(PUrl));
    if (!PCorpo.isEmpty()) RegistraMonitor(QStringLiteral("Request: ") + MascaraCredenciais(PCorpo));
  }
  QString resposta;
  if (PAutenticaQuarnKovo) {
    const QString senha = SenhaSessaoWeb();
    const QString base = Aplicacao ? Aplicacao->APIQuarnKovo() : QString();
    QString rota = PUrl;
    // Callers pass the full address, while the authenticated call takes base and route apart.
    // Cutting the base and its slash from base/SisLog/x leaves SisLog/x; with no base configured
    // the address goes on unchanged.
    if (!base.isEmpty()) rota.replace(base + QLatin1Char('/'), QString());
    ExecutaRequisicaoAutenticada(base, rota, PTipo, PCorpo, Aplicacao ? Aplicacao->LoginUsuario() : QString(), senha,
                                 Aplicacao ? Aplicacao->Usuario() : 0, PMemoryRetorno, resposta);
  } else {
    ExecutaRequisicaoHTTP(PUrl, PTipo, PCorpo, PAjustaCodificacao, QStringLiteral("application/json"), nullptr,
                          resposta);
  }
  if (MonitorAtivo() && !resposta.isEmpty())
    RegistraMonitor(QStringLiteral("Response: ") + MascaraCredenciais(resposta));
  return resposta;
}

QString TdmGeralServer::TrataRetornoQuarnKovo(const QString& PRetorno) {
  QString r = PRetorno;
  // A lone quote both starts and ends the text, so the size is tested before the two ends are cut
  // off.
  if (r.startsWith(QLatin1Char('"')) && r.endsWith(QLatin1Char('"')))
    r = r.size() <= 1 ? QString() : r.mid(1, r.size() - 2);
  // The search text is the four characters backslash, r, backslash, n as they stand in the reply,
  // not a real line break. Other escapes stay as they are.
  r.replace(QStringLiteral("\\r\\n"), QStringLiteral("\r\n"));
  return r;
}

void TdmGeralServer::GravaSisLogAsync(int PEmpresa, int PRevenda, int PUsuario, int PProcesso, int POperacao,
                                      int PSeveridade, const QString& PDescricao) {
  // The application-log record, one member per field in this order (the severity goes in the route).
  const QJsonObject registro{{QStringLiteral("Empresa"), PEmpresa},   {QStringLiteral("Revenda"), PRevenda},
                             {QStringLiteral("Usuario"), PUsuario},   {QStringLiteral("Processo"), PProcesso},
                             {QStringLiteral("Operacao"), POperacao}, {QStringLiteral("Descricao"), PDescricao}};
  // The base is put in front here and taken off again by RequisicaoJSON, which expects a full
  // address. The reply is not looked at, so the caller does not learn from it whether the record
  // was stored.
  const QString url = (Aplicacao ? Aplicacao->APIQuarnKovo() : QString()) +
                      QStringLiteral("/SisLog/GravarLogAplicacaoAsync/") + QString::number(PSeveridade);
  RequisicaoJSON(url, QStringLiteral("POST"), QString::fromUtf8(QJsonDocument(registro).toJson(QJsonDocument::Compact)),
                 false, true);
}

// False means that the dealership uses NF-e but its folder is not configured or does not exist.
// pPasta then holds the configured path, possibly empty, for the caller's message. In every true
// case pPasta is empty, so it cannot serve to fetch the folder.
bool TdmGeralServer::AchouDirNFe(QString& pPasta) {
  pPasta.clear();
  Abre(*sdsAux, QStringLiteral("select USA_NFE, PASTA_NFE_EMITIDA from GER_REVENDA where EMPRESA = :EMPRESA and "
                               "REVENDA = :REVENDA"),
       {Empresa(), Revenda()});
  bool achou = true;
  if (!sdsAux->IsEmpty() && sdsAux->FieldByName(QStringLiteral("USA_NFE"))->AsString() == QLatin1String("S")) {
    const QString pasta = sdsAux->FieldByName(QStringLiteral("PASTA_NFE_EMITIDA"))->AsString();
    // The empty path is tested first because QDir takes it as the current directory, which would
    // pass as existing.
    if (pasta.isEmpty() || !QDir(pasta).exists()) {
      pPasta = pasta;
      achou = false;
    }
  }
  sdsAux->Close();
  return achou;
}

// Follows the rule of AchouDirNFe for the schema folder: a dealership without a row or without
// NF-e counts as found. The path itself is not handed back.
bool TdmGeralServer::AchouSchemaNfe() {
  Abre(*sdsAux, QStringLiteral("select USA_NFE, PATH_SCHEMA_NFE from GER_REVENDA where EMPRESA = :EMPRESA and "
                               "REVENDA = :REVENDA"),
       {Empresa(), Revenda()});
  bool achou = true;
  if (!sdsAux->IsEmpty() && sdsAux->FieldByName(QStringLiteral("USA_NFE"))->AsString() == QLatin1String("S")) {
    const QString pasta = sdsAux->FieldByName(QStringLiteral("PATH_SCHEMA_NFE"))->AsString();
    achou = !pasta.isEmpty() && QDir(pasta).exists();
  }
  sdsAux->Close();
  return achou;
}

// Starts from the user's printer, or -1 without an application object, and lets the location
// ranges override it. An item with no row for this dealership keeps that starting value.
int TdmGeralServer::ImpressoraRomaneio(int Item_Estoque) {
  const int propria = Aplicacao ? Aplicacao->ImpressoraUsuarioRomaneio() : -1;
  int impressora = propria;
  Abre(*sdsAux,
       QStringLiteral("select LOCACAO_ZONA, LOCACAO_PRATELEIRA, LOCACAO_RUA, LOCACAO_NUMERO, LOCACAO_ESTANTE from "
                      "PEC_ITEM_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM_ESTOQUE"),
       {Empresa(), Revenda(), Item_Estoque});
  if (sdsAux->IsEmpty()) {
    sdsAux->Close();
    return impressora;
  }
  const QString zona = sdsAux->FieldByName(QStringLiteral("LOCACAO_ZONA"))->AsString();
  const QString prateleira = sdsAux->FieldByName(QStringLiteral("LOCACAO_PRATELEIRA"))->AsString();
  const int rua = sdsAux->FieldByName(QStringLiteral("LOCACAO_RUA"))->AsInteger();
  const int numero = sdsAux->FieldByName(QStringLiteral("LOCACAO_NUMERO"))->AsInteger();
  const int estante = sdsAux->FieldByName(QStringLiteral("LOCACAO_ESTANTE"))->AsInteger();
  // The location was copied to locals above because the same dataset is reopened for the ranges.
  sdsAux->Close();

  Abre(*sdsAux,
       QStringLiteral("select ZONA_INI, ZONA_FIM, PRATELEIRA_INI, PRATELEIRA_FIM, RUA_INI, RUA_FIM, NUMERO_INI, "
                      "NUMERO_FIM, ESTANTE_INI, ESTANTE_FIM, IMPRESSORA from PEC_IMPRESSORA_ROMANEIO where EMPRESA = "
                      ":EMPRESA and REVENDA = :REVENDA order by SEQUENCIA"),
       {Empresa(), Revenda()});
  auto texto = [this](const char* c) { return sdsAux->FieldByName(QString::fromLatin1(c))->AsString(); };
  auto inteiro = [this](const char* c) { return sdsAux->FieldByName(QString::fromLatin1(c))->AsInteger(); };
  // The last matching range wins unless one names the user's own printer. With own printer 5,
  // matches 2, 3 give 3, while 2, 5, 3 give 5. Zone and shelf compare as text, so "10" comes
  // before "9"; the other three compare as numbers.
  for (sdsAux->First(); !sdsAux->Eof(); sdsAux->Next()) {
    // Text ends compare by character codes; both ends included.
    const bool dentro = QString::compare(zona, texto("ZONA_INI")) >= 0 && QString::compare(zona, texto("ZONA_FIM")) <= 0 &&
                        QString::compare(prateleira, texto("PRATELEIRA_INI")) >= 0 &&
                        QString::compare(prateleira, texto("PRATELEIRA_FIM")) <= 0 && rua >= inteiro("RUA_INI") &&
                        rua <= inteiro("RUA_FIM") && numero >= inteiro("NUMERO_INI") &&
                        numero <= inteiro("NUMERO_FIM") && estante >= inteiro("ESTANTE_INI") &&
                        estante <= inteiro("ESTANTE_FIM");
    if (!dentro) continue;
    impressora = inteiro("IMPRESSORA");
    if (impressora == propria) break;  // the user's own printer ends the walk
  }
  sdsAux->Close();
  return impressora;
}
