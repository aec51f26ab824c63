// Benchmark of the NF-e XML reader (not a test): reads a published 41-item nfeProc into the
// invoice object model, through CarregaNotaDeXML as its callers do (a serializer per reading)
// and through one serializer's XMLToNota, beside libxml2 alone parsing the same text; and, to
// tell where the reading's time goes, the XML layer's own parse of the text and the making and
// release of an empty note with as many items.
//   bench_leitor_nfe [--amostra FILE] [--rodadas N]

#include <libxml/parser.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <vector>

#include "nfe/NFeSerializer.h"
#include "nfe/NotaFiscalEletronica.h"
#include "nfe/bindings/XMLDoc.h"

namespace {

struct Tempo {
  double melhor, mediana;
};

Tempo Mede(int rodadas, const std::function<void()>& f) {
  std::vector<double> t;
  for (int i = 0; i < rodadas; ++i) {
    QElapsedTimer timer;
    timer.start();
    f();
    t.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
  std::sort(t.begin(), t.end());
  return {t.front(), t[t.size() / 2]};
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString amostra = QStringLiteral(QUARN_REFDATA_DIR "/samples/nfe400-proc-manyitems-01.xml");
  int rodadas = 200;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == u"--amostra") amostra = args[i + 1];
    if (args[i] == u"--rodadas") rodadas = std::max(1, args[i + 1].toInt());
  }
  QFile f(amostra);
  QTextStream out(stdout);
  if (!f.open(QIODevice::ReadOnly)) {
    out << "published sample not found: " << amostra
        << " (configure with QUARN_REFDATA_DIR naming the folder that holds samples/, or pass --amostra)\n";
    return 1;
  }
  const QByteArray bytes = f.readAll();
  const QString texto = QString::fromUtf8(bytes);

  int itens = 0;
  bool falhou = false;
  const Tempo carrega = Mede(rodadas, [&] {
    TNotaFiscalEletronica nota;
    QString erro;
    falhou |= CarregaNotaDeXML(texto, nota, erro);
    itens = nota.Produtos().Count();
  });
  TNFeSerializer serializador;
  const Tempo xmlToNota = Mede(rodadas, [&] {
    TNotaFiscalEletronica nota;
    TNotaFiscalEletronica* p = &nota;
    QString erro;
    falhou |= serializador.XMLToNota(texto, p, erro);
  });
  const Tempo libxml2 = Mede(rodadas, [&] {
    xmlDocPtr doc = xmlReadMemory(bytes.constData(), static_cast<int>(bytes.size()), nullptr, nullptr, XML_PARSE_NONET);
    xmlFreeDoc(doc);
  });
  const Tempo camada = Mede(rodadas, [&] { LoadXMLData(bytes); });
  const Tempo modelo = Mede(rodadas, [&] {
    TNotaFiscalEletronica nota;
    for (int i = 0; i < itens; ++i) nota.Produtos().Add();
  });
  out << "amostra: " << amostra << " (" << bytes.size() << " bytes, " << itens << " itens), " << rodadas << " rodadas"
      << (falhou ? ", COM FALHA DE LEITURA" : "") << "\n";
  out << QStringLiteral("CarregaNotaDeXML      melhor %1 ms  mediana %2 ms\n")
             .arg(carrega.melhor, 0, 'f', 3)
             .arg(carrega.mediana, 0, 'f', 3);
  out << QStringLiteral("XMLToNota (1 serial.) melhor %1 ms  mediana %2 ms\n")
             .arg(xmlToNota.melhor, 0, 'f', 3)
             .arg(xmlToNota.mediana, 0, 'f', 3);
  out << QStringLiteral("libxml2, só o parse   melhor %1 ms  mediana %2 ms\n")
             .arg(libxml2.melhor, 0, 'f', 3)
             .arg(libxml2.mediana, 0, 'f', 3);
  out << QStringLiteral("camada XML, só o parse melhor %1 ms  mediana %2 ms\n")
             .arg(camada.melhor, 0, 'f', 3)
             .arg(camada.mediana, 0, 'f', 3);
  out << QStringLiteral("nota vazia com os itens melhor %1 ms  mediana %2 ms\n")
             .arg(modelo.melhor, 0, 'f', 3)
             .arg(modelo.mediana, 0, 'f', 3);
  out << QStringLiteral("razão CarregaNotaDeXML / libxml2: melhor %1  mediana %2\n")
             .arg(carrega.melhor / libxml2.melhor, 0, 'f', 2)
             .arg(carrega.mediana / libxml2.mediana, 0, 'f', 2);
  return falhou ? 1 : 0;
}
