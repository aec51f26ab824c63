// Benchmark of the DANFE (not a test): a 990-item adjustment NF-e 4.00 built through the model
// and the writer, saved as a DANFE PDF through the DANFE module, round after round.
//   bench_danfe [--itens N] [--rodadas N]
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "nfe/ImprimeDanfe.h"
#include "nfe/NFeSerializer.h"
#include "tests/nfe_model/NotaAjusteTeste.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int itens = 990, rodadas = 5;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == QLatin1String("--itens")) itens = args[i + 1].toInt();
    if (args[i] == QLatin1String("--rodadas")) rodadas = args[i + 1].toInt();
  }
  auto nota = NotaAjuste(itens, 1000);
  TNFeSerializer s;
  QString xml, erro;
  if (!s.NotaToXML(nota.get(), xml, erro)) {
    std::fprintf(stderr, "writer: %s\n", qPrintable(erro));
    return 1;
  }
  QTemporaryDir pasta;
  std::vector<qint64> tempos;
  qint64 tamanho = 0;
  for (int r = 0; r < rodadas; ++r) {
    TDanfe d;
    d.NFe = xml;
    d.ChaveNfe = nota->ChaveDeAcesso();
    d.CasasDecimais = 2;
    d.ImprimeSeparadorMilhar = true;
    QString arquivo;
    QElapsedTimer c;
    c.start();
    if (!d.SalvaPDF(pasta.path(), arquivo)) {
      std::fprintf(stderr, "DANFE: %s\n", qPrintable(d.Erro()));
      return 1;
    }
    tempos.push_back(c.nsecsElapsed());
    tamanho = QFileInfo(arquivo).size();
  }
  std::sort(tempos.begin(), tempos.end());
  std::printf("DANFE of %d items to PDF: median %.1f ms, best %.1f ms over %d rounds; %lld bytes\n", itens,
              static_cast<double>(tempos[tempos.size() / 2]) / 1e6, static_cast<double>(tempos.front()) / 1e6, rodadas,
              static_cast<long long>(tamanho));
  return 0;
}
