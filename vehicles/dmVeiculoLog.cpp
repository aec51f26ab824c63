// The vehicle module's log file: one time-stamped line per call, the file moved aside to a
// time-stamped name once it passes 500,000 bytes. Logging never fails its caller.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "vehicles/dmVeiculo.h"

void TdmVeiculo::GravaLog(const QString& sPfNomeArquivo, const QString& sPfLinha) {
  try {
    const QString nome = sPfNomeArquivo.isEmpty()
                             ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("LogQuarnKovo.txt"))
                             : sPfNomeArquivo;
    QFile arquivo(nome);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) return;
    const QDateTime agora = QDateTime::currentDateTime();
    arquivo.write((agora.toString(QStringLiteral("dd-MM-yy HH:mm:ss.zzz")) + QStringLiteral(" - ") + sPfLinha +
                   u'\n')
                      .toUtf8());
    arquivo.flush();
    // The size in whole blocks of 128 bytes.
    const qint64 blocos = arquivo.size() / 128;
    arquivo.close();
    if (blocos * 128 > 500000) {
      const QString destino = QFileInfo(nome).absoluteDir().filePath(
          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")) + QStringLiteral(".txt"));
      QFile::rename(nome, destino);
    }
  } catch (...) {
  }
}
