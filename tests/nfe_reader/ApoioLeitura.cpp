#include "tests/nfe_reader/ApoioLeitura.h"

#include <QDir>
#include <QFile>

QString PastaAmostras() {
  const QString base = QStringLiteral(QUARN_REFDATA_DIR);
  if (base.isEmpty()) return {};
  return QDir(base).filePath(QStringLiteral("samples"));
}

QByteArray LeAmostra(const QString& Arquivo) {
  QFile f(QDir(PastaAmostras()).filePath(Arquivo));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}
