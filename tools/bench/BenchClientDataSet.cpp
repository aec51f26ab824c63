// Benchmark of the in-memory dataset: appends N rows (default 100000) to a client dataset with an
// active index and a unique index, as the run's inventory file is written, and prints the time
// of every block of 10000 rows, so that a cost per row that grows with the size shows; then
// deletes every tenth row under the same index and times the deletes the same way.
//
//   bench_clientdataset [N] [--aleatorio]     (--aleatorio: keys in random order)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/data/ClientDataSet.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int n = 100000;
  bool aleatorio = false;
  for (int i = 1; i < argc; ++i) {
    const QString a = QString::fromLocal8Bit(argv[i]);
    if (a == "--aleatorio")
      aleatorio = true;
    else
      n = std::max(1, a.toInt());
  }
  std::vector<int> chaves(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) chaves[static_cast<size_t>(i)] = i + 1;
  if (aleatorio) {
    QRandomGenerator gen(42);
    std::shuffle(chaves.begin(), chaves.end(), gen);
  }
  TClientDataSet cds;
  cds.FieldDefs().Add("ITEM_ESTOQUE", ftInteger, 0, true);
  cds.FieldDefs().Add("ITEM_ESTOQUE_PUB", ftString, 30);
  cds.FieldDefs().Add("DES_ITEM_ESTOQUE", ftString, 60);
  cds.FieldDefs().Add("QTD_CONTABIL", ftFloat);
  TFieldDef& val = cds.FieldDefs().Add("VAL_ESTOQUE", ftFMTBcd, 2);
  val.Precision = 15;
  cds.AddIndex("PRIMARIO", "ITEM_ESTOQUE", ixPrimary | ixUnique);
  cds.CreateDataSet();
  cds.SetLogChanges(false);
  cds.SetIndexName("PRIMARIO");
  std::printf("%d appends to an indexed client dataset (keys %s)\n", n, aleatorio ? "in random order" : "in order");
  QElapsedTimer total, bloco;
  total.start();
  bloco.start();
  for (int i = 0; i < n; ++i) {
    const int k = chaves[static_cast<size_t>(i)];
    cds.Append();
    cds.FieldByName("ITEM_ESTOQUE")->SetAsInteger(k);
    cds.FieldByName("ITEM_ESTOQUE_PUB")->SetAsString(QString("P%1").arg(k));
    cds.FieldByName("DES_ITEM_ESTOQUE")->SetAsString(QString("PECA %1").arg(k));
    cds.FieldByName("QTD_CONTABIL")->SetAsFloat(k % 7);
    cds.FieldByName("VAL_ESTOQUE")->SetAsFloat(k * 1.25);
    cds.Post();
    if ((i + 1) % 10000 == 0) {
      const double ms = static_cast<double>(bloco.nsecsElapsed()) / 1e6;
      std::printf("  rows %6d..%6d: %8.1f ms, %6.2f us per row\n", i - 9999 + 1, i + 1, ms, ms * 1000.0 / 10000);
      bloco.restart();
    }
  }
  const double s = static_cast<double>(total.nsecsElapsed()) / 1e9;
  std::printf("total: %.2f s, %.2f us per row\n", s, s * 1e6 / n);
  cds.First();
  const bool ordenado = cds.FieldByName("ITEM_ESTOQUE")->AsInteger() == 1;
  cds.Last();
  std::printf("order checked: %s\n", ordenado && cds.FieldByName("ITEM_ESTOQUE")->AsInteger() == n ? "yes" : "NO");

  // Deletes of every tenth row under the same index, the cursor walking forward as a screen's
  // "delete and go on" does; each block of deletes timed like the appends.
  const int apagar = n / 10;
  const int porBloco = std::max(1, apagar / 10);
  std::printf("%d deletes from the indexed dataset (every tenth row)\n", apagar);
  cds.First();
  total.restart();
  bloco.restart();
  for (int i = 0; i < apagar; ++i) {
    cds.SetRecNo(std::min(cds.RecNo() + 9, cds.RecordCount()));
    cds.Delete();
    if ((i + 1) % porBloco == 0) {
      const double ms = static_cast<double>(bloco.nsecsElapsed()) / 1e6;
      std::printf("  deletes %6d..%6d: %8.1f ms, %6.2f us per delete\n", i + 2 - porBloco, i + 1, ms,
                  ms * 1000.0 / porBloco);
      bloco.restart();
    }
  }
  const double sd = static_cast<double>(total.nsecsElapsed()) / 1e9;
  std::printf("total: %.2f s, %.2f us per delete\n", sd, apagar > 0 ? sd * 1e6 / apagar : 0.0);
  bool emOrdem = cds.RecordCount() == n - apagar;
  int anterior = 0;
  for (cds.First(); !cds.Eof() && emOrdem; cds.Next()) {
    const int k = cds.FieldByName("ITEM_ESTOQUE")->AsInteger();
    emOrdem = k > anterior;
    anterior = k;
  }
  std::printf("order after deletes checked: %s\n", emOrdem ? "yes" : "NO");
  return 0;
}
