// Fuzz harness of the NF-e XML reader: feeds mutated NF-e documents to CarregaNotaDeXML and
// stops on the first input that throws out of it, crashes (run it under AddressSanitizer for
// memory faults and leaks) or takes longer than the limit.
//
//   fuzz_leitor_nfe [--iteracoes N] [--segundos T] [--semente S] [--amostras DIR] [--limite-ms MS]
//                   [--falha ARQ]
//
// The seeds are the published NF-e samples of the folder (nfe*.xml: layouts 4.00, 3.10 and 2.00,
// each read by its own reader); each round takes one, or
// splices two, and applies one to eight mutations (mostly one or two): byte changes, cuts, repeated or removed
// slices, and tokens that matter to the reader (tags of its groups, entities, a DOCTYPE, the
// line breaks it cleans, the layout versions it routes by). The run is deterministic for a seed.
// An input that fails is written to the --falha file (default "falha-leitor-nfe.xml").

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>
#include <cstdio>
#include <exception>
#include <random>
#include <vector>

#include "nfe/NotaFiscalEletronica.h"

namespace {

bool LeUma(const QByteArray& Entrada) {
  TNotaFiscalEletronica Nota;
  QString Erro;
  return CarregaNotaDeXML(QString::fromUtf8(Entrada), Nota, Erro);
}

}  // namespace

namespace {

const char* const kFichas[] = {"<det nItem=\"1\">",
                               "</det>",
                               "<prod>",
                               "</prod>",
                               "<imposto>",
                               "</imposto>",
                               "<ICMS>",
                               "<ICMS00>",
                               "<ICMSSN101>",
                               "<ICMSST>",
                               "<CST>",
                               "</CST>",
                               "<CSOSN>",
                               "<DI>",
                               "</DI>",
                               "<adi>",
                               "</adi>",
                               "<gCred>",
                               "<veicProd>",
                               "<IBSCBS>",
                               "<gIBSCBS>",
                               "<IS>",
                               "<cClassTribIS>1</cClassTribIS>",
                               "<vol>",
                               "<dup>",
                               "<nDup>1</nDup>",
                               "<obsCont xCampo=\"PAG1\">",
                               "<obsCont xCampo=\"OBSQEL\">",
                               "<xTexto>PDESC=S;TDESC=N;IMPCRT=S;</xTexto>",
                               "<procRef>",
                               "<indProc>1.5</indProc>",
                               "<NFref>",
                               "<refNFP>",
                               "<gCompraGov>",
                               "<tpEnteGov>1</tpEnteGov>",
                               "<protNFe>",
                               "<infProt>",
                               "<dhRecbto>2024-02-30T25:61:61-03:00</dhRecbto>",
                               "&amp;",
                               "&lt;",
                               "&#0;",
                               "&#x110000;",
                               "&unknown;",
                               "<![CDATA[",
                               "]]>",
                               "<!--",
                               "-->",
                               "<?pi x?>",
                               "<!DOCTYPE NFe [<!ENTITY a \"aaaa\">]>",
                               "<!ENTITY b SYSTEM \"http://127.0.0.1:1/x\">",
                               "\r\n ",
                               "\r\n",
                               "\xC3",
                               "\xC3\xA7",
                               "\xEF\xBB\xBF",
                               "\0",
                               "versao=\"4.00\"",
                               "versao=\"3.10\"",
                               "versao=\"1.10\"",
                               "versao=\"2.00\"",
                               "<nfeProc versao=\"3.10\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">",
                               "<dEmi>2012-5-1</dEmi>",
                               "<dhEmi>2015-05-10T10:22:33-03:00</dhEmi>",
                               "<indPag>1</indPag>",
                               "<ICMS40><orig>0</orig><CST>40</CST><vICMSDeson>1e400</vICMSDeson></ICMS40>",
                               "<modFrete>2</modFrete>",
                               "<obsFisco xCampo=\"REGDPEC\"><xTexto>1</xTexto></obsFisco>",
                               "<infCpl><![CDATA[<a> & <b>]]></infCpl>",
                               "<![CDATA[<x>",
                               "versao='4.00'",
                               "nfeProcB2B",
                               "<nfeProc>",
                               "</nfeProc>",
                               "<NFe>",
                               "</NFe>",
                               "xmlns=\"http://www.portalfiscal.inf.br/nfe\"",
                               "xmlns:ns2=\"x\"",
                               "ns2:",
                               "Id=\"NFe\"",
                               "Id=\"NFe1234567890123456789012345678901234567890123456789\"",
                               "99999999999999999999999",
                               "-1",
                               "1e308",
                               "1e-400",
                               "NaN",
                               "0x1F",
                               " ",
                               "\t",
                               "<",
                               ">",
                               "/",
                               "=",
                               "\"",
                               "'"};

struct TMutador {
  std::mt19937_64 rng;
  explicit TMutador(unsigned long long Semente) : rng(Semente) {}

  size_t Ate(size_t n) { return n == 0 ? 0 : static_cast<size_t>(rng() % n); }

  void Muta(QByteArray& t) {
    const size_t n = static_cast<size_t>(t.size());
    switch (Ate(8)) {
      case 0:  // a byte changed
        if (n) t[static_cast<qsizetype>(Ate(n))] = static_cast<char>(rng());
        break;
      case 1:  // a slice removed
        if (n) {
          const size_t p = Ate(n);
          t.remove(static_cast<qsizetype>(p), static_cast<qsizetype>(1 + Ate(std::min<size_t>(n - p, 256))));
        }
        break;
      case 2:  // a slice repeated
        if (n) {
          const size_t p = Ate(n);
          const QByteArray fatia = t.mid(static_cast<qsizetype>(p), static_cast<qsizetype>(1 + Ate(2048)));
          t.insert(static_cast<qsizetype>(Ate(n)), fatia);
        }
        break;
      case 3:  // cut short
        t.truncate(static_cast<qsizetype>(Ate(n + 1)));
        break;
      case 4:
      case 5: {  // a token the reader cares about
        const char* f = kFichas[Ate(std::size(kFichas))];
        const QByteArray ficha = *f ? QByteArray(f) : QByteArray(1, '\0');
        // Mostly between elements, where the document stays well-formed more often.
        qsizetype p = static_cast<qsizetype>(Ate(n + 1));
        if (Ate(4) != 0) {
          const qsizetype q = t.indexOf('>', p);
          p = q < 0 ? t.size() : q + 1;
        }
        t.insert(p, ficha);
        break;
      }
      case 6:  // the text of an element replaced
        if (n) {
          const qsizetype p = t.indexOf('>', static_cast<qsizetype>(Ate(n)));
          const qsizetype q = p < 0 ? -1 : t.indexOf('<', p);
          if (q > p) t.replace(p + 1, q - p - 1, kFichas[Ate(std::size(kFichas))]);
        }
        break;
      default:  // an element repeated many times (large lists)
        if (n) {
          const qsizetype p = t.indexOf("<det ", static_cast<qsizetype>(Ate(n)));
          const qsizetype q = p < 0 ? -1 : t.indexOf("</det>", p);
          if (q > p) {
            const QByteArray det = t.mid(p, q + 6 - p);
            QByteArray muitos;
            for (size_t i = 0, k = 1 + Ate(200); i < k && muitos.size() < 4 * 1024 * 1024; ++i) muitos += det;
            t.insert(p, muitos);
          }
        }
        break;
    }
  }
};

int Uso() {
  std::fprintf(stderr,
               "uso: fuzz_leitor_nfe [--iteracoes N] [--segundos T] [--semente S] [--amostras DIR] [--limite-ms MS] "
               "[--falha ARQ] [--filtro MASCARA]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Each refused input is expected here: the reader's account of why would drown the report.
  QLoggingCategory::setFilterRules(QStringLiteral("quarn.nfe.leitura.info=false"));
  long long iteracoes = 10000, limiteMs = 2000, segundos = 0;
  unsigned long long semente = 1;
  QString pasta = QStringLiteral(QUARN_REFDATA_DIR "/samples");
  QString arquivoFalha = QStringLiteral("falha-leitor-nfe.xml");
  QString filtro = QStringLiteral("nfe*.xml");
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    const QString a = args.at(i);
    if (i + 1 >= args.size()) return Uso();
    const QString v = args.at(++i);
    if (a == u"--iteracoes")
      iteracoes = v.toLongLong();
    else if (a == u"--segundos")
      segundos = v.toLongLong();  // stops earlier when the time is up
    else if (a == u"--semente")
      semente = v.toULongLong();
    else if (a == u"--amostras")
      pasta = v;
    else if (a == u"--limite-ms")
      limiteMs = v.toLongLong();
    else if (a == u"--falha")
      arquivoFalha = v;
    else if (a == u"--filtro")
      filtro = v;  // the seed files of the folder

    else
      return Uso();
  }
  std::vector<QByteArray> sementes;
  for (const QString& nome : QDir(pasta).entryList({filtro}, QDir::Files, QDir::Name)) {
    QFile f(QDir(pasta).filePath(nome));
    if (f.open(QIODevice::ReadOnly)) sementes.push_back(f.readAll());
  }
  if (sementes.empty()) {
    std::fprintf(stderr, "nenhuma amostra nfe*.xml em %s\n", qPrintable(pasta));
    return 2;
  }

  TMutador m(semente);
  QByteArray entrada;
  auto Guarda = [&] {
    QSaveFile f(arquivoFalha);
    if (f.open(QIODevice::WriteOnly)) {
      f.write(entrada);
      f.commit();
    }
  };
  // A throw out of the reading is a failure of the harness's run: keep the input first.
  std::set_terminate([] {
    std::fprintf(stderr, "uma exceção saiu da leitura\n");
    std::abort();
  });
  long long falhas = 0, lidas = 0;
  qint64 maiorMs = 0;
  QElapsedTimer total;
  total.start();
  long long feitas = 0;
  for (long long i = 0; i < iteracoes; ++i, ++feitas) {
    if (segundos > 0 && total.elapsed() > segundos * 1000) break;
    entrada = sementes[m.Ate(sementes.size())];
    if (m.Ate(10) == 0) {  // spliced with another sample
      const QByteArray& outra = sementes[m.Ate(sementes.size())];
      entrada = entrada.left(static_cast<qsizetype>(m.Ate(entrada.size() + 1))) +
                outra.mid(static_cast<qsizetype>(m.Ate(outra.size() + 1)));
    }
    for (size_t k = 0, nk = 1 + m.Ate(m.Ate(4) == 0 ? 8 : 2); k < nk; ++k) m.Muta(entrada);
    QElapsedTimer t;
    t.start();
    bool falhou = false;
    try {
      falhou = LeUma(entrada);
    } catch (...) {
      Guarda();
      std::fprintf(stderr, "iteração %lld: uma exceção saiu de CarregaNotaDeXML (entrada em %s)\n", i,
                   qPrintable(arquivoFalha));
      return 1;
    }
    const qint64 ms = t.elapsed();
    maiorMs = std::max(maiorMs, ms);
    if (ms > limiteMs) {
      Guarda();
      std::fprintf(stderr, "iteração %lld: %lld ms, acima do limite de %lld ms (entrada em %s)\n", i,
                   static_cast<long long>(ms), limiteMs, qPrintable(arquivoFalha));
      return 1;
    }
    (falhou ? falhas : lidas)++;
  }
  const double s = static_cast<double>(total.elapsed()) / 1000.0;
  std::printf("%lld entradas em %.1f s (%.0f por segundo): %lld lidas, %lld recusadas; a mais lenta %lld ms\n", feitas,
              s, s > 0 ? static_cast<double>(feitas) / s : 0.0, lidas, falhas, static_cast<long long>(maiorMs));
  return 0;
}
