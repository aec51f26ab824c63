/*
 * Helpers for the fiscal API clients: the address and authentication choice come from the global
 * Aplicacao, while the rest turn exceptions into text and read or write whole UTF-8 files.
 */
#include "general/fiscal/ApoioAPIFiscal.h"

#include <QFile>
#include <QSaveFile>

#include "core/Aplicacao.h"
#include "platform/rtl/SysUtils.h"

namespace ApoioAPIFiscal {

QString BaseAPI() {
  if (!Aplicacao) return QString();
  return Aplicacao->URL_API_QUARN().isEmpty() ? Aplicacao->APIQuarnKovo() : Aplicacao->URL_API_QUARN();
}

// Without Aplicacao this is true, although BaseAPI then returns an empty address.
bool Autentica() { return !Aplicacao || Aplicacao->URL_API_QUARN().isEmpty() || Aplicacao->AutenticaQuarnKovo(); }

QString TextoFalha(const std::exception& e) {
  if (const auto* x = dynamic_cast<const Exception*>(&e)) return x->Message();
  return QString::fromUtf8(e.what());
}

void GravaArquivoInteiro(const QString& Arquivo, const QString& Texto) {
  QSaveFile f(Arquivo);
  // Until commit succeeds an existing file keeps its old content, so a failed write leaves no
  // half-written file.
  if (!f.open(QIODevice::WriteOnly) || f.write(Texto.toUtf8()) < 0 || !f.commit())
    throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(Arquivo, f.errorString()));
}

QString LeArquivo(const QString& Arquivo) {
  QFile f(Arquivo);
  // Tested apart so that only a file that exists but cannot be opened raises.
  if (!f.exists()) return QString();
  if (!f.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(Arquivo, f.errorString()));
  return QString::fromUtf8(f.readAll());
}

}  // namespace ApoioAPIFiscal
