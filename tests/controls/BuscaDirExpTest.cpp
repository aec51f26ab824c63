/*
 * Drives two export-path dialogs through their own widgets: the language-dependent captions, OK
 * and Cancel, and the browse button that opens a save dialog. Both exec() and a click on the
 * browse button block in a modal loop, so each test queues its answer with AoAbrir first; the
 * queued lambda then runs inside that loop and closes the window. Results are read from the form's
 * path edit afterwards. The stack-allocated forms are separate for each case, so no typed text
 * carries over.
 */
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "ControlesTeste.h"
#include "controls/BuscaDirExp.h"
#include "controls/frmBuscaDiretorioExportacao.h"

namespace {

using namespace ControlesTeste;

// The language has to be set before show(), which replaces the title given at construction (the
// one with a trailing space). Language 7 has no texts of its own and gets the same ones as
// language 1.
TEST(BuscaDirExp, CaptionsByLanguage) {
  struct {
    int idioma;
    const char* grupo;
    const char* titulo;
  } casos[] = {{1, "Diretório/Nome do Arquivo ", "Seleciona Diretório de exportação"},
               {2, "Directorio/Nombre del Archivo ", "Seleccionar el Directorio de exportación"},
               {7, "Diretório/Nome do Arquivo ", "Seleciona Diretório de exportação"}};
  for (const auto& c : casos) {
    TBuscaDirExp f;
    EXPECT_EQ(f.windowTitle(), "Seleciona Diretório de exportação ");
    f.iPbIdioma = c.idioma;
    f.show();
    EXPECT_EQ(f.findChild<QGroupBox*>("gpbArquivo")->title(), c.grupo);
    EXPECT_EQ(f.windowTitle(), c.titulo);
  }
}

TEST(BuscaDirExp, OkAndCancel) {
  {
    TBuscaDirExp f;
    AoAbrir<TBuscaDirExp>([](TBuscaDirExp* d) { d->findChild<QPushButton*>("btnOk")->click(); });
    EXPECT_EQ(f.exec(), QDialog::Accepted);
    EXPECT_EQ(f.edtArquivo->text(), "");  // nothing typed: an empty path
  }
  {
    TBuscaDirExp f;
    // Typing before Cancel shows that text in the edit does not turn the result into Accepted.
    AoAbrir<TBuscaDirExp>([](TBuscaDirExp* d) {
      QTest::keyClicks(d->edtArquivo, "/tmp/x.csv");
      d->findChild<QPushButton*>("btnCancelar")->click();
    });
    EXPECT_EQ(f.exec(), QDialog::Rejected);
  }
  {
    TBuscaDirExp f;
    AoAbrir<TBuscaDirExp>([](TBuscaDirExp* d) {
      QTest::keyClicks(d->edtArquivo, "/tmp/saida.txt");
      d->findChild<QPushButton*>("btnOk")->click();
    });
    EXPECT_EQ(f.exec(), QDialog::Accepted);
    EXPECT_EQ(f.edtArquivo->text(), "/tmp/saida.txt");
  }
}

// Filter() holds the same four-part string in both cases; the flag decides what reaches the save
// dialog. With it on, the CSV mask comes first and "csv" is the default suffix; with it off, only
// the all-files mask remains and the suffix is empty.
TEST(BuscaDirExp, BrowseOffersCsvWhenForced) {
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  struct {
    bool forcaCsv;
    QStringList filtros;
    const char* sufixo;
  } casos[] = {{true, {"*.csv (*.csv)", "*.* (*)"}, "csv"}, {false, {"*.* (*)"}, ""}};
  for (const auto& c : casos) {
    TBuscaDirExp f;
    EXPECT_EQ(f.Filter(), "*.csv|*.csv|*.*|*.*");
    f.bPbForcarCSV = c.forcaCsv;
    f.show();
    QStringList filtros;
    QString sufixo;
    const QString arquivo = pasta.filePath("exportacao.csv");
    // Capturing locals by reference works because the lambda runs before click() returns.
    AoAbrir<QFileDialog>([&](QFileDialog* d) {
      filtros = d->nameFilters();
      sufixo = d->defaultSuffix();
      EXPECT_EQ(d->windowTitle(), "Save");
      EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
      d->selectFile(arquivo);
      // accept() is protected in QFileDialog but public in QDialog, hence the cast; the call is
      // virtual, so the file dialog's own version still runs. The path does not exist in the new
      // temporary folder, so there is no file to overwrite.
      static_cast<QDialog*>(d)->accept();
    });
    f.btnExplora->click();
    EXPECT_EQ(filtros, c.filtros);
    EXPECT_EQ(sufixo, c.sufixo);
    EXPECT_EQ(f.edtArquivo->text(), arquivo);
  }
}

TEST(BuscaDirExp, BrowseCancelledKeepsTheTypedPath) {
  TBuscaDirExp f;
  f.show();
  f.edtArquivo->setText("/tmp/digitado.csv");
  // Rejecting the file dialog must leave the edit as it was, not empty it.
  AoAbrir<QFileDialog>([](QFileDialog* d) { d->reject(); });
  f.btnExplora->click();
  EXPECT_EQ(f.edtArquivo->text(), "/tmp/digitado.csv");
}

// This form is browsed without setting any CSV flag, and its save dialog offers only the all-files
// mask.
TEST(frmBuscaDiretorioExportacao, PlainVariant) {
  QTemporaryDir pasta;
  TfrmBuscaDiretorioExportacao f;
  EXPECT_EQ(f.windowTitle(), "Seleciona Diretório de exportação ");
  EXPECT_EQ(f.gpbArquivo->title(), "Diretório/Nome do Arquivo ");
  EXPECT_EQ(f.edtArquivo->toolTip(), "Arquivo texto");
  f.show();
  QStringList filtros;
  const QString arquivo = pasta.filePath("posicional.txt");
  AoAbrir<QFileDialog>([&](QFileDialog* d) {
    filtros = d->nameFilters();
    d->selectFile(arquivo);
    static_cast<QDialog*>(d)->accept();
  });
  f.btnExplora->click();
  EXPECT_EQ(filtros, QStringList{"*.* (*)"});
  EXPECT_EQ(f.edtArquivo->text(), arquivo);
}

}  // namespace
