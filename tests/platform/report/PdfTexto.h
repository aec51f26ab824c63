#pragma once
// Reads a PDF back as text, page by page, with "pdftotext -layout" (poppler-utils).

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

inline bool PdfToTextDisponivel() { return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(); }

// The text of every page (pdftotext ends each page with a form feed).
inline QStringList PaginasDoPdf(const QString& arquivo) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"),
          {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), arquivo, QStringLiteral("-")});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
  QStringList paginas = QString::fromUtf8(p.readAllStandardOutput()).split(QChar('\f'));
  if (!paginas.isEmpty() && paginas.last().trimmed().isEmpty()) paginas.removeLast();
  return paginas;
}

// The lines of a page text with runs of blanks made one blank (columns apart from layout).
inline QStringList LinhasSimples(const QString& pagina) {
  QStringList out;
  for (QString l : pagina.split(QChar('\n'))) {
    l = l.simplified();
    if (!l.isEmpty()) out << l;
  }
  return out;
}
