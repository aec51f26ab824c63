#pragma once
// The published sample documents: test data kept outside the tree, found when CMake configures
// (QUARN_REFDATA_DIR, or ../shared/refdata beside the repository) and seen by the test binaries
// that read them as <build>/refdata/samples. A test whose subject is a published document skips,
// with one line saying what to set, when they are absent; every other test runs without them.
// Include only in a test binary that defines QUARN_REFDATA_DIR.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QString>

// The samples' folder, or empty when they are not there.
inline QString PastaAmostrasPublicadas() {
  const QString pasta = QStringLiteral(QUARN_REFDATA_DIR "/samples");
  return QFileInfo(pasta).isDir() ? pasta : QString();
}

#define QUARN_PULA_SEM_AMOSTRAS()                                                                  \
  do {                                                                                            \
    if (PastaAmostrasPublicadas().isEmpty())                                                      \
      GTEST_SKIP() << "published samples not found: configure with QUARN_REFDATA_DIR naming the " \
                      "folder that holds samples/";                                               \
  } while (0)
