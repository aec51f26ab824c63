/*
 * Gathers general services behind the DLL_ interface: recording which program version a user runs,
 * storing VMotors data, reading the SMS frequency, checking the certificate's expiry and looking
 * up a customer over HTTPS. The database calls work on the session's connection, so
 * DLL_AtualizaTAplicacaoFuncoesGerais01 must precede them. Failures end inside ZbChamada, and
 * several calls return nothing, which leaves DLL_UltimoErroFuncoesGerais01 as the way to learn of
 * them. The certificate check leaves its result in a variable for a second call to read.
 */
#include "platform/libs/ZbFuncoesGerais01/ZbFuncoesGerais01.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QThread>
#include <atomic>

#include "platform/libs/ZbGeral01/ZbComum.h"
#include "platform/libs/ZbGeral01/ZbHttps.h"

namespace {

// Accepts a comma or a point as decimal mark; n is only meaningful when the result is true.
bool LeVersao(const QString& texto, double& n) {
  QString v = texto.trimmed();
  v.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  n = v.toDouble(&ok);
  return ok;
}

// Shared by all threads of the process, hence atomic: one may check while another reads. It holds
// -1 until a check has read a date.
std::atomic<int32_t> gDiasCertificado{-1};

}  // namespace

extern "C" {

bool DLL_InicializaFuncoesGerais01(const char16_t* VersaoBD, int32_t /*ChaveSessao*/) {
  double n = 0;
  if (!LeVersao(ZbTexto(VersaoBD), n)) return false;
  // The small margin keeps both limits inclusive when the parsed number differs in its last binary
  // digits.
  return n >= ZBFUNCOESGERAIS01_VERSAO_BD_MINIMA - 1e-9 && n <= ZBFUNCOESGERAIS01_VERSAO_BD_MAXIMA + 1e-9;
}

void DLL_VersaoFuncoesGerais01(const char16_t** Versao) {
  if (Versao) *Versao = ZbDevolveTexto(QStringLiteral(ZBFUNCOESGERAIS01_VERSAO));
}

// Empties the session context; the connection and user must be handed over again before further
// database calls.
void DLL_FinalizaFuncoesGerais01(int32_t /*ChaveSessao*/) { ZbSessao() = ZbContexto(); }

void DLL_AtualizaTAplicacaoFuncoesGerais01(const ZbAplicacao* Aplicacao, const char16_t* Conexao, int32_t ChaveSessao) {
  ZbAtualizaContexto(Aplicacao, Conexao, ChaveSessao);
}

const char16_t* DLL_UltimoErroFuncoesGerais01(void) { return ZbDevolveTexto(ZbErro()); }

void DLL_VerificaVersao(const char16_t* Programa, const char16_t* Versao, int32_t /*ChaveSessao*/) {
  ZbChamada<int>(0, [&] {
    const QString programa = ZbTexto(Programa).trimmed();
    if (programa.isEmpty()) throw ZbFalha(QStringLiteral("Programa não informado na verificação de versão."));
    const QSqlDatabase db = ZbConexaoSessao();
    const int usuario = ZbSessao().Usuario;
    const QString versao = ZbTexto(Versao).trimmed().left(40);
    const QDateTime agora = QDateTime::currentDateTime();
    // Shortened once and used by both statements; if they cut the name differently, the update
    // would miss the row that the insert made.
    const QVariantList chave{programa.left(60), usuario};
    // Two starts of the program by one user may meet here: the other one's row, inserted after
    // this update read nothing, makes the insert fail on the key; the row is then there to be
    // updated, so the update is tried again (a few times, while the other transaction ends).
    for (int tentativa = 1;; ++tentativa) {
      // The key follows the values here because the where clause comes last; the insert below
      // takes them the other way round.
      QSqlQuery q = ZbExecuta(db,
                              QStringLiteral("update GER_VERSAO_PROGRAMA set VERSAO = ?, DTA_VERIFICACAO = ? "
                                             "where PROGRAMA = ? and USUARIO = ?"),
                              QVariantList{versao, agora} + chave);
      if (q.numRowsAffected() > 0) break;
      try {
        ZbExecuta(db,
                  QStringLiteral("insert into GER_VERSAO_PROGRAMA (PROGRAMA, USUARIO, VERSAO, DTA_VERIFICACAO) "
                                 "values (?, ?, ?, ?)"),
                  chave + QVariantList{versao, agora});
        break;
      } catch (const ZbFalha&) {
        // The waits are 100, 200, 300 and 400 ms, one second in all; the fifth failure is passed
        // on. Any failed insert is retried, not just a key conflict.
        if (tentativa >= 5) throw;
        QThread::msleep(100 * tentativa);
      }
    }
    return 0;
  });
}

void DLL_AtualizaVMotors(int32_t Avaliacao, int32_t IDVMotors, const char16_t* JSon, int32_t /*ChaveSessao*/) {
  ZbChamada<int>(0, [&] {
    const QSqlDatabase db = ZbConexaoSessao();
    // Deleting first leaves one row per AVALIACAO, whether or not there was one before.
    ZbExecuta(db, QStringLiteral("delete from VEI_AVALIACAO_VMOTORS where AVALIACAO = ?"), {Avaliacao});
    ZbExecuta(db,
              QStringLiteral("insert into VEI_AVALIACAO_VMOTORS (AVALIACAO, ID_VMOTORS, JSON, DTA_ATUALIZACAO) "
                             "values (?, ?, ?, ?)"),
              {Avaliacao, IDVMotors, ZbTexto(JSon), QDateTime::currentDateTime()});
    return 0;
  });
}

int32_t DLL_BuscaFrequenciaSMS(int32_t iPfEmpresa, int32_t iPfRevenda, int32_t /*ChaveSessao*/) {
  return ZbChamada<int32_t>(0, [&] {
    const QSqlDatabase db = ZbConexaoSessao();
    const QVariant v =
        ZbEscalar(db, QStringLiteral("select FREQUENCIA_SMS from CAC_PARAMETRO where EMPRESA = ? and REVENDA = ?"),
                  {iPfEmpresa, iPfRevenda});
    // No row, a null column and a failed read all give 0.
    return v.isNull() ? 0 : v.toInt();
  });
}

namespace {
// Clears the kept error, so that an earlier failure is not taken for the outcome of this call,
// then warns and returns an empty text. No message is sent.
const char16_t* SemProvedorSMS(const ZbCallback* cb) {
  ZbErro().clear();
  if (cb && cb->Execute) {
    const QString aviso = QStringLiteral("mtWarning#$#Nenhum provedor de SMS configurado.");
    cb->Execute(cb->Contexto, reinterpret_cast<const char16_t*>(aviso.utf16()));
  }
  return ZbDevolveTexto(QString());
}
}  // namespace

const char16_t* DLL_EnviaSMS(int32_t, int32_t, int32_t, const char16_t*, const ZbCallback* cbPfMensagem, int32_t) {
  return SemProvedorSMS(cbPfMensagem);
}

const char16_t* DLL_EnviaSMSProvidencia(int32_t, int32_t, int32_t, int32_t, const char16_t*,
                                        const ZbCallback* cbPfMensagem, int32_t) {
  return SemProvedorSMS(cbPfMensagem);
}

void DLL_VerificaCertificados(int32_t /*ChaveSessao*/) {
  ZbChamada<int>(0, [&] {
    const QSqlDatabase db = ZbConexaoSessao();
    gDiasCertificado = -1;  // stays so when the read fails
    const QVariant v = ZbEscalar(
        db, QStringLiteral("select NFE_CERTIFICADO_VALIDADE from GER_REVENDA where EMPRESA = ? and REVENDA = ?"),
        {ZbSessao().Empresa, ZbSessao().Revenda});
    // Counts from today to the expiry: ten days ahead gives 10, the day itself 0. A null date or a
    // missing row gives -1.
    gDiasCertificado = v.isNull() ? -1 : static_cast<int32_t>(QDate::currentDate().daysTo(v.toDate()));
    return 0;
  });
}

// Returns what the last DLL_VerificaCertificados stored and reads nothing itself, so that call
// must come first.
int32_t DLL_DiasValidadeCertificado(void) { return gDiasCertificado; }

void DLL_BuscaClienteDataLake(const char16_t** Resultado, const char16_t* Cpf, const char16_t* Usuario,
                              const char16_t* CgcEmpresa, const char16_t* EnderecoWeb, int32_t /*ChaveSessao*/) {
  const QString r = ZbChamada<QString>(QString(), [&] {
    QString cpf;
    // Keeps the digits alone, so a CPF typed with points and a dash is sent without them; one with
    // no digit is refused before any request.
    for (const QChar c : ZbTexto(Cpf))
      if (c.isDigit()) cpf += c;
    if (cpf.isEmpty()) throw ZbFalha(QStringLiteral("CPF não informado na consulta ao data lake."));
    QString endereco = ZbTexto(EnderecoWeb).trimmed();
    while (endereco.endsWith(QLatin1Char('/'))) endereco.chop(1);
    ZbRespostaHttps resp;
    try {
      resp = ZbRequisicaoHttps(endereco + QStringLiteral("/datalake/restconsulta.php"), "POST",
                               "application/x-www-form-urlencoded",
                               ZbFormularioHttps({{QStringLiteral("operacao"), QStringLiteral("customer-lookup")},
                                                  {QStringLiteral("cpf"), cpf},
                                                  {QStringLiteral("usuario"), ZbTexto(Usuario)},
                                                  {QStringLiteral("CNPJ"), ZbTexto(CgcEmpresa)}}));
    } catch (const ZbFalha&) {
      // A ZbFalha goes on unchanged; any other standard exception is turned into one below, so its
      // text is kept as the error.
      throw;
    } catch (const std::exception& e) {
      throw ZbFalha(QString::fromStdString(e.what()));
    }
    // Anything outside 200 to 299 is a failure, redirects included, and the response body goes
    // into the error text.
    if (resp.Status < 200 || resp.Status >= 300)
      throw ZbFalha(QStringLiteral("Consulta do cliente no data lake recusada (HTTP %1): %2")
                        .arg(resp.Status)
                        .arg(QString::fromUtf8(resp.Corpo)));
    return QString::fromUtf8(resp.Corpo);
  });
  // After a failure the result is an empty text, not a null pointer; the reason is in the kept
  // error.
  if (Resultado) *Resultado = ZbDevolveTexto(r);
}

}  // extern "C"
