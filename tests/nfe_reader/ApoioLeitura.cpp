/*
 * Reads samples from the folder PastaAmostrasPublicadas gives; a file that cannot be opened comes
 * back as an empty array.
 */
#include "tests/nfe_reader/ApoioLeitura.h"

#include <QDir>
#include <QFile>

#include "tests/support/AmostrasPublicadas.h"

QString PastaAmostras() { return PastaAmostrasPublicadas(); }

QByteArray LeAmostra(const QString& Arquivo) {
  QFile f(QDir(PastaAmostras()).filePath(Arquivo));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}
