/*
 * Appends time-stamped lines to text logs through AcrescentaLinha, which reports failure by its
 * result. GravaLog turns that failure into an exception, while GravaLogRotativo only warns in the
 * Qt log category and carries on. The rotating writer checks the size after writing, so the line
 * that crosses the limit stays in the old file.
 */
#include "util/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLog, "quarn.util.log")

namespace {

// Appends the line (and a line break) and flushes; a file whose last line has no break gets
// one first, so lines never run together.
bool AcrescentaLinha(const QString& arquivo, const QString& linha, QString* erro) {
  QFile f(arquivo);
  // Reading is needed as well as appending, because the last byte of the file is inspected below.
  if (!f.open(QIODevice::ReadWrite | QIODevice::Append)) {
    if (erro) *erro = f.errorString();
    return false;
  }
  QByteArray dados = linha.toUtf8();
  dados.append('\n');
  const qint64 tamanho = f.size();
  if (tamanho > 0 && f.seek(tamanho - 1)) {
    char ultimo = 0;
    // The missing break joins the same buffer as the line, so the size check on the write covers
    // both.
    if (f.read(&ultimo, 1) == 1 && ultimo != '\n') dados.prepend('\n');
    f.seek(f.size());
  }
  const bool ok = f.write(dados) == dados.size() && f.flush();
  if (!ok && erro) *erro = f.errorString();
  return ok;
}

}  // namespace

QString GravaLog(const QString& Arquivo, const QString& Texto) { return GravaLog(Arquivo, Texto, Now()); }

QString GravaLog(const QString& Arquivo, const QString& Texto, TDateTime Agora) {
  const TFormatSettings& fs = FormatSettings();
  const QString linha = "[" + FormatDateTime(fs.ShortDateFormat, Agora) + "] [" +
                        FormatDateTime(fs.LongTimeFormat, Agora) + "] : " + Texto;
  QString erro;
  if (!AcrescentaLinha(Arquivo, linha, &erro))
    throw EInOutError(QString("Cannot write file \"%1\". %2").arg(Arquivo, erro));
  return "NULL";
}

void GravaLogRotativo(const QString& Arquivo, const QString& Texto1, const QString& Texto2) {
  GravaLogRotativo(Arquivo, Texto1, Texto2, Now());
}

void GravaLogRotativo(const QString& Arquivo, const QString& Texto1, const QString& Texto2, TDateTime Agora) {
  try {
    const QString linha = FormatDateTime("yyyy/mm/dd - hh:nn:ss:zzz", Agora) + " : " + Texto1 + Texto2;
    QString erro;
    if (!AcrescentaLinha(Arquivo, linha, &erro)) {
      qCWarning(lcLog).noquote() << "line lost in" << Arquivo << ":" << erro;
      return;
    }
    const qint64 blocos = QFileInfo(Arquivo).size() / 128;
    // Whole blocks only: 3906 * 128 = 499,968 stays, 3907 * 128 = 500,096 moves, so the file is
    // renamed from 500,096 bytes on.
    if (blocos * 128 <= TamanhoMaximoLogRotativo) return;
    // The name uses the same moment as the line just written, down to the millisecond.
    const QString destino =
        QFileInfo(Arquivo).absoluteDir().filePath("Log" + FormatDateTime("yyyymmddhhnnsszzz", Agora) + ".txt");
    // QFile::rename never overwrites: a name already taken leaves the file where it is.
    if (!QFile::rename(Arquivo, destino)) qCWarning(lcLog).noquote() << "could not move" << Arquivo << "to" << destino;
  } catch (...) {
    qCWarning(lcLog).noquote() << "line lost in" << Arquivo;
  }
}
