// TdmFuncoesGeraisServer: the data-lake export's entry points, settings, the post on a
// short-lived thread and the dated data-lake log.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QThread>
#include <QUrl>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "general/functions/dmFuncoesGeraisServerSQL.h"
#include "platform/data/Param.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/ui/Dialogs.h"
#include "util/CustomIdHTTP.h"
#include "util/QelTexto.h"

// Sends JSON documents to the data lake without holding up the calling thread. An entry point has
// the JSON built, IniciaEnvioDataLake copies it with the settings and session values into a
// request, and a detached thread posts it, logs the exchange and, once accepted, writes the sent
// marks. CarregaParametrosDataLake must have filled the settings before a send, since the request
// copies them as they stand. A counter under a mutex tracks the posts in flight, and
// AguardaEnviosDataLake waits for it to reach zero. Failures on the thread do not reach the
// caller.
Q_LOGGING_CATEGORY(lcDataLake, "quarn.general.datalake")

struct TdmFuncoesGeraisServer::TEnviosDataLake {
  // Guards Ativos. The whole struct is held through a shared pointer, so a thread can still count
  // itself out after the server object has let go of it.
  std::mutex Trava;
  std::condition_variable Fim;
  // Threads counted in and not yet finished; raised before the thread starts and lowered as its
  // last act.
  int Ativos = 0;
};

namespace {

// One post: every member is a copy taken when the document was built.
struct TRequisicaoDataLake {
  // DetalheVenda packs up to four values separated by "|", which become separate form fields when
  // sent.
  QString Operacao, Corpo, DetalheVenda;
  TDateTime DataReferencia = 0;
  QString CNPJ, Fantasia, Ambiente, CodigoMunicipio, RazaoSocial;
  QString URL, Login, PastaPrograma;
  // The sent marks (the moment bound first, then the row's key).
  QList<TdmFuncoesGeraisServer::TMarcaDataLake> Marcas;
  // One moment for the whole document, so all its marks carry the same time.
  TDateTime MomentoMarcas = 0;
};

// Appends of every thread to the dated log go one at a time.
std::mutex& TravaLogDataLake() {
  // A local static is initialised once even when two threads arrive together.
  static std::mutex m;
  return m;
}

void GravaLogDataLake(const QString& pasta, const QString& login, const QString& Texto) {
  // The presence of this file switches the log on. It is looked for at every line, so logging can
  // be turned on or off while the program runs.
  if (!QFile::exists(pasta + QStringLiteral("/QuarnKovoDlkNfe.cfg"))) return;
  const QDateTime agora = QDateTime::currentDateTime();
  // An empty text writes a bare blank line as a separator; any other gets a prefix such as "[ana
  // 14:05:09]-> ".
  const QString linha = Texto.isEmpty() ? QString()
                                        : QStringLiteral("[") + login + QLatin1Char(' ') +
                                              agora.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("]-> ") + Texto;
  // Declared before the file on purpose of order: locals are destroyed in reverse, so the file is
  // flushed and closed while the lock is still held.
  std::lock_guard<std::mutex> trava(TravaLogDataLake());
  QFile f(pasta + QStringLiteral("/QuarnKovoDlkNfe_") + agora.toString(QStringLiteral("yyyyMMdd")) +
          QStringLiteral(".log"));
  // A log that cannot be written loses the line; the post goes on.
  if (!f.open(QIODevice::Append | QIODevice::Text)) {
    qCWarning(lcDataLake).noquote() << "data-lake log not written:" << f.errorString();
    return;
  }
  f.write((linha + QLatin1Char('\n')).toUtf8());
}

// Names and values are percent-encoded as UTF-8, so "a&b" travels as "a%26b" and cannot split a
// field.
QByteArray CodificaFormularioDataLake(const QList<QPair<QString, QString>>& campos) {
  QByteArray r;
  for (const auto& [nome, valor] : campos) {
    if (valor.isEmpty()) continue;  // an empty field is left out of the form
    // The test is on what has been written, not on the index, so a skipped first field leaves no
    // leading "&".
    if (!r.isEmpty()) r += '&';
    r += QUrl::toPercentEncoding(nome) + '=' + QUrl::toPercentEncoding(valor);
  }
  return r;
}

// The marks of a document that reached the data lake, on a connection of the thread's own.
void GravaMarcasDataLake(TSQLConnection* principal, const TRequisicaoDataLake& r) {
  if (r.Marcas.isEmpty() || !principal) return;
  // A Qt database connection belongs to the thread that created it, so the marks cannot go through
  // the caller's. The clone is made from the main one, which must still be alive at this point.
  std::unique_ptr<TSQLConnection> clone(principal->CloneConnection());
  clone->OnTrace = nullptr;
  clone->Open();
  // All marks of a document go in one transaction: either every row is marked or none is.
  clone->StartTransaction();
  try {
    for (const auto& m : r.Marcas) {
      TSQLDataSet ds;
      ds.SetSQLConnection(clone.get());
      ds.SetCommandText(m.Sql);
      // Statements with :MOMENTO must have it as their first parameter. The keys then shift by
      // one, Chave[0] going to parameter 1; without it, Chave[0] goes to parameter 0. Keys beyond
      // the parameter count are ignored.
      const int primeira = m.Sql.contains(QLatin1String(":MOMENTO")) ? 1 : 0;
      if (primeira) ds.Params()[0].SetAsDateTime(r.MomentoMarcas);
      for (int i = 0; i < m.Chave.size() && i + primeira < ds.ParamCount(); ++i)
        ds.Params()[i + primeira].SetValue(m.Chave[i]);
      ds.ExecSQL();
    }
    clone->Commit();
  } catch (...) {
    clone->Rollback();
    clone->Close();
    // Passed on so that the sender can log it; the document itself has already been accepted.
    throw;
  }
  clone->Close();
}

void EnviaDocumentoDataLake(const TRequisicaoDataLake& r, TSQLConnection* principal) {
  const auto log = [&r](const QString& t) { GravaLogDataLake(r.PastaPrograma, r.Login, t); };
  // Padded to four parts so the fixed indexes below exist: "A|B" gives two values and two empty
  // ones, and the form leaves the empty ones out.
  QStringList detalhe = r.DetalheVenda.split(QLatin1Char('|'));
  while (detalhe.size() < 4) detalhe << QString();
  // In environment "H" the documents go under a fixed demonstration name instead of the
  // dealership's.
  const bool teste = r.Ambiente == QLatin1String("H");
  const QString empresa = teste ? QStringLiteral("Demonstracao") : LimpaTexto(r.Fantasia);
  const QDateTime agora = QDateTime::currentDateTime();
  const QList<QPair<QString, QString>> campos{
      {QStringLiteral("operacao"), r.Operacao},
      {QStringLiteral("company"), empresa},
      {QStringLiteral("razao"), r.RazaoSocial},
      {QStringLiteral("ibge"), r.CodigoMunicipio},
      {QStringLiteral("dlkauto"), detalhe[0]},
      {QStringLiteral("placa"), detalhe[1]},
      {QStringLiteral("chassi"), detalhe[2]},
      {QStringLiteral("origem"), detalhe[3]},
      {QStringLiteral("versao"), QStringLiteral("5.19")},
      {QStringLiteral("CNPJ"), r.CNPJ},
      {QStringLiteral("referenceDate"), DateTimeToQDateTime(r.DataReferencia).toString(QStringLiteral("yyyy-MM-dd"))},
      {QStringLiteral("dateTime"), agora.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"))},
      {QStringLiteral("bodyJson"), r.Corpo},
  };
  log(QString());
  log(QStringLiteral("===== Inicio Envio Quarn DLK ====="));
  // The log names the dealership by its trading name as registered; the form carries it cleaned.
  log(QStringLiteral("Empresa: [") + (teste ? empresa : r.Fantasia) + QStringLiteral("]"));
  log(QStringLiteral("Operacao: [") + r.Operacao + QStringLiteral("]"));
  log(QStringLiteral("Envio: ") + r.Corpo);
  try {
    // The documents carry CPF, RG and birth dates: only over TLS with the certificate verified.
    const QUrl base(r.URL);
    // Raised inside the try, so it ends as an error line in the log. An empty URL, as when the
    // settings were not read, stops here too.
    if (base.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || base.host().isEmpty())
      throw Exception(QStringLiteral("o endereço do data lake [%1] não é HTTPS").arg(r.URL));
    TCustomIdHTTP http;
    // AguardaEnviosDataLake has no time limit of its own, so these limits are what ends a stalled
    // post.
    http.SetConnectTimeout(10000);
    http.SetReadTimeout(60000);
    http.SetHandleRedirects(true);
    http.SetContentType(QStringLiteral("application/x-www-form-urlencoded"));
    http.SetAccept(QStringLiteral("application/json, text/plain; q=0.9, text/html;q=0.8,"));
    http.CustomHeaders() = {
        {QStringLiteral("Accept-Charset"), QStringLiteral("UTF-8")},
        {QStringLiteral("User-Agent"),
         QStringLiteral("Mozilla/5.0 (Windows NT 6.1; Win64; x64; rv:25.0) Gecko/20100101 Firefox/25.0")},
        {QStringLiteral("Content-Encoding"), QStringLiteral("raw")},
    };
    // Trailing slashes are removed because the path appended below brings its own.
    QString endereco = r.URL;
    while (endereco.endsWith(QLatin1Char('/'))) endereco.chop(1);
    const QByteArray resposta =
        http.Post(endereco + QStringLiteral("/datalake/restregistra.php"), CodificaFormularioDataLake(campos));
    log(QStringLiteral("Retorno: ") + QString::fromUtf8(resposta));
    // Marks are written only after a 2xx answer, so a refused document stays unmarked.
    if (http.ResponseCode() >= 200 && http.ResponseCode() < 300) {
      try {
        GravaMarcasDataLake(principal, r);
      } catch (const std::exception& e) {
        // Caught separately so the log tells a failed mark from a failed post: here the document
        // was delivered but its rows remain unmarked.
        log(QStringLiteral("Erro ao gravar as marcas de envio Quarn DLK: [") + QString::fromUtf8(e.what()) +
            QStringLiteral("]"));
      }
    }
  } catch (const EIdHTTPProtocolException& e) {
    const int s = e.ErrorCode();
    // For the listed statuses the server's own text is logged even when empty; for others only
    // when there is one. A 404 without text logs "[]", a 500 without text logs the exception's
    // message.
    const bool corpo = s == 400 || s == 401 || s == 403 || s == 404 || s == 422 || !e.ErrorMessage().isEmpty();
    log(QStringLiteral("Erro ao enviar Quarn DLK: [") + (corpo ? e.ErrorMessage() : e.Message()) +
        QStringLiteral("]"));
  } catch (const std::exception& e) {
    log(QStringLiteral("Erro ao enviar Quarn DLK: [") + QString::fromUtf8(e.what()) + QStringLiteral("]"));
  }
  log(QStringLiteral("===== Fim Envio Quarn DLK ====="));
  log(QString());
}

}  // namespace

void TdmFuncoesGeraisServer::CarregaParametrosDataLake(int PEmpresa, int PRevenda) {
  try {
    // The joins are inner, so a dealership without its customer or postcode row gives nothing, and
    // the fields keep what they held.
    const QVariantList l = FuncoesGeraisSQL::PrimeiraLinha(
        QStringLiteral("select REV.CNPJ, REV.MARCA, REV.NOME_FANTASIA, EMP.DMN_DATALAKE, FCP.COD_MUNICIPIO from "
                       "GER_REVENDA REV inner join GER_EMPRESA EMP on EMP.EMPRESA = REV.EMPRESA inner join FAT_CLIENTE "
                       "CLI on CLI.CLIENTE = REV.CLIENTE inner join FAT_CEP FCP on FCP.CEP = CLI.CEP_ENTREGA where "
                       "REV.EMPRESA = ? and REV.REVENDA = ?"),
        {PEmpresa, PRevenda});
    if (!l.isEmpty()) {
      FCNPJDataLake = l.value(0).toString().trimmed();
      FMarcaDataLake = l.value(1).toString().trimmed();
      FFantasiaDataLake = l.value(2).toString().trimmed();
      FDominioDataLake = l.value(3).toString().trimmed();
      FCodigoMunicipio = l.value(4).toString().trimmed();
    }
    // Read apart from the first query, so the URL still loads when the joins above find no row.
    const QVariantList e = FuncoesGeraisSQL::PrimeiraLinha(
        QStringLiteral("select URL_DATALAKE, CNPJ_TESTE_DATALAKE from GER_EMPRESA where EMPRESA = ?"), {PEmpresa});
    if (!e.isEmpty()) {
      FURLDataLake = e.value(0).toString().trimmed();
      FRaizCnpjTesteDataLake = e.value(1).toString().trimmed();
    }
  } catch (const std::exception& e) {
    // A failed read is only logged; the environment and the defaults below are still worked out
    // from what was loaded.
    qCWarning(lcDataLake).noquote() << "data-lake settings not read:" << QString::fromUtf8(e.what());
  }
  // The environment is decided on the trading name as loaded, before its default.
  const QString cnpjSessao = Aplicacao ? Aplicacao->CNPJ() : QString();
  const QString fantasia = FFantasiaDataLake.toUpper();
  // The emptiness test is needed because every string contains the empty one: without it, a blank
  // test root would turn every dealership into a test one.
  const bool teste = (!FRaizCnpjTesteDataLake.isEmpty() && cnpjSessao.contains(FRaizCnpjTesteDataLake)) ||
                     fantasia.contains(QLatin1String("TESTE")) || fantasia.contains(QLatin1String("QUARN")) ||
                     fantasia.contains(QLatin1String("TREINAMENTO"));
  FAmbienteDataLake = teste ? QStringLiteral("H") : QStringLiteral("P");
  // Defaults fill only what is still empty. The URL has none.
  if (FCNPJDataLake.isEmpty()) FCNPJDataLake = cnpjSessao;
  if (FFantasiaDataLake.isEmpty() && Aplicacao) FFantasiaDataLake = Aplicacao->NomeFantasia();
  if (FMarcaDataLake.isEmpty() && Aplicacao) FMarcaDataLake = Aplicacao->Marca();
  if (FDominioDataLake.isEmpty()) FDominioDataLake = QStringLiteral("savrel");
}

void TdmFuncoesGeraisServer::IniciaEnvioDataLake(const QString& Operacao, const QString& Corpo,
                                                 const QString& DetalheVenda, TDateTime DataReferencia,
                                                 const QList<TMarcaDataLake>& Marcas, int /*Empresa*/,
                                                 TDateTime MomentoMarcas) {
  // Lets the entry points pass on whatever was built without checking it: no document, no thread
  // and no log lines.
  if (Corpo.isEmpty()) return;
  auto r = std::make_shared<TRequisicaoDataLake>();
  r->Operacao = Operacao;
  r->Corpo = Corpo;
  r->DetalheVenda = DetalheVenda;
  r->DataReferencia = DataReferencia;
  // Settings and session values are read here, on the caller's thread, so later changes to them do
  // not affect a post already started.
  r->CNPJ = FCNPJDataLake;
  r->Fantasia = FFantasiaDataLake;
  r->Ambiente = FAmbienteDataLake;
  r->CodigoMunicipio = FCodigoMunicipio;
  r->RazaoSocial = Aplicacao ? Aplicacao->RazaoSocial() : QString();
  r->URL = FURLDataLake;
  r->Login = Aplicacao ? Aplicacao->LoginUsuario() : QString();
  r->PastaPrograma = Aplicacao ? Aplicacao->PastaPrograma() : QDir::currentPath();
  r->Marcas = Marcas;
  // A moment of 0 means none was given, and the current time is used.
  r->MomentoMarcas = MomentoMarcas != 0 ? MomentoMarcas : DateTimeFromQDateTime(QDateTime::currentDateTime());
  if (!FEnviosDataLake) FEnviosDataLake = std::make_shared<TEnviosDataLake>();
  auto estado = FEnviosDataLake;
  {
    std::lock_guard<std::mutex> t(estado->Trava);
    // Counted before the thread exists, so a wait begun right after this call cannot find zero too
    // early.
    ++estado->Ativos;
  }
  // A bare pointer that the thread uses later: the connection must not be freed before
  // AguardaEnviosDataLake has returned.
  TSQLConnection* principal = dmConexao ? dmConexao->SQLConnection : nullptr;
  std::thread([r, estado, principal] {
    try {
      // An exception leaving a thread's function would end the program, and the count below would
      // not be lowered; hence the catch-all around it.
      EnviaDocumentoDataLake(*r, principal);
    } catch (...) {
    }
    std::lock_guard<std::mutex> t(estado->Trava);
    --estado->Ativos;
    estado->Fim.notify_all();
  }).detach();
}

// Blocks the caller until no post is in flight, handling its messages in the meantime; returns at
// once if nothing was ever sent.
void TdmFuncoesGeraisServer::AguardaEnviosDataLake() {
  if (!FEnviosDataLake) return;
  auto estado = FEnviosDataLake;
  for (;;) {
    {
      std::unique_lock<std::mutex> t(estado->Trava);
      if (estado->Ativos == 0) return;
      // Short waits keep the message loop turning. The count is tested again because the wait also
      // ends by timeout, and the lock is released before messages are handled, so a finishing
      // thread can take it.
      estado->Fim.wait_for(t, std::chrono::milliseconds(10));
      if (estado->Ativos == 0) return;
    }
    ProcessMessages();  // a local peer of the caller's thread answers meanwhile
  }
}

void TdmFuncoesGeraisServer::EnviaSoldItemsDataLake(int pEmpresa, int pRevenda, int pNumeroNota,
                                                    const QString& pSerieNota, const QString& pTipoTransacao,
                                                    int pContato, int pContador) {
  QString json, detalhe;
  MontaJsonSoldItems(pEmpresa, pRevenda, pNumeroNota, pContato, pSerieNota, pTipoTransacao, pContador, json, detalhe);
  // This kind of document carries no marks, so a successful post writes nothing to the database.
  IniciaEnvioDataLake(QStringLiteral("sold-items"), json, detalhe, DateTimeFromQDateTime(QDateTime::currentDateTime()),
                      {}, pEmpresa);
}

void TdmFuncoesGeraisServer::EnviaCustomersDataLake(int pEmpresa, int pRevenda, int pCliente) {
  QString json;
  QList<TMarcaDataLake> marcas;
  // The builder fills the marks along with the JSON; they are only carried here and run once the
  // post is accepted.
  MontaJsonCustomers(pEmpresa, pRevenda, pCliente, json, marcas);
  IniciaEnvioDataLake(QStringLiteral("customers"), json, QString(),
                      DateTimeFromQDateTime(QDateTime::currentDateTime()), marcas, pEmpresa);
}

void TdmFuncoesGeraisServer::EnviaItemEstoqueDataLake(int pEmpresa, int pRevenda, int pItemEstoque) {
  QString json;
  QList<TMarcaDataLake> marcas;
  // Same path as for customers: the marks travel with the document and are left unwritten if the
  // post fails.
  MontaJsonProducts(pEmpresa, pRevenda, pItemEstoque, json, marcas);
  IniciaEnvioDataLake(QStringLiteral("products"), json, QString(),
                      DateTimeFromQDateTime(QDateTime::currentDateTime()), marcas, pEmpresa);
}
