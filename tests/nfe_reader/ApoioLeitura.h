#pragma once
// Helpers of the NF-e reader tests: the published samples of the reference data.

#include <QByteArray>
#include <QString>

// The folder of the published samples; empty when the reference data is not there.
QString PastaAmostras();
// The bytes of a sample (empty when it cannot be read).
QByteArray LeAmostra(const QString& Arquivo);
