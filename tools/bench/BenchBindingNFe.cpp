// Benchmark of the NF-e 4.00 binding (not a test):
//   1. bind a published 41-item nfeProc and walk every item's tax groups, reading each value;
//   2. build a 990-item NF-e through the classes and serialise it;
// each beside libxml2 alone parsing and serialising the same text.
//   bench_binding_nfe [--amostra FILE] [--rodadas N]

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <vector>

#include "nfe/bindings/procNFe_v400/procNFe_v400.h"

using namespace procNFe_v400;

namespace {

// The best and the median of N runs, in milliseconds.
struct Tempo {
  double melhor, mediana;
};

// Calls f once per round and times each call separately, so the rounds share whatever f keeps
// outside itself. At least one round is needed for front() to exist. The median is the element at
// size / 2: for 50 rounds, the 26th fastest.
Tempo Mede(int rodadas, const std::function<void()>& f) {
  std::vector<double> t;
  for (int i = 0; i < rodadas; ++i) {
    QElapsedTimer timer;
    timer.start();
    f();
    t.push_back(timer.nsecsElapsed() / 1e6);
  }
  std::sort(t.begin(), t.end());
  return {t.front(), t[t.size() / 2]};
}

// libxml2 alone: parse the text and serialise it again.
void SoLibxml2(const QByteArray& texto) {
  xmlDocPtr doc = xmlReadMemory(texto.constData(), static_cast<int>(texto.size()), nullptr, nullptr, XML_PARSE_NONET);
  xmlChar* mem = nullptr;
  int size = 0;
  xmlDocDumpMemoryEnc(doc, &mem, &size, "UTF-8");
  xmlFree(mem);
  xmlFreeDoc(doc);
}

// Grows over all rounds and is never reset, so the figure printed at the end is one reading's
// count times the rounds: 1000 values read in 50 rounds print as 50000. Printing it also gives the
// reads a visible result.
int g_valores = 0;

// Walks a group depth first: a child holding text counts as one value when the text isn't empty,
// and any other element is entered by recursion. It needs no knowledge of which tax variant an
// item carries.
void LeValores(const IXMLNode& grupo) {
  IXMLNodeList filhos = grupo->GetChildNodes();
  for (int i = 0; i < filhos->GetCount(); ++i) {
    IXMLNode f = filhos->Get(i);
    // Whitespace and comments between elements are nodes as well; they are passed over here.
    if (f->GetNodeType() != TNodeType::ntElement) continue;
    if (f->GetIsTextElement())
      g_valores += f->GetText().size() > 0;
    else
      LeValores(f);
  }
}

// Binds the text and walks every item's tax groups, as the reader does.
void LeNota(const QByteArray& texto) {
  IXMLTNfeProc proc = GetnfeProcData(texto, XMLBindingOptions | doReadOnly);
  IXMLDetList dets = proc->Get_NFe()->Get_infNFe()->Get_det();
  for (int i = 0; i < dets->GetCount(); ++i) {
    IXMLDet det = dets->Items(i);
    IXMLProd prod = det->Get_prod();
    // The ! binds tighter than +, so each filled field adds 1 and this line adds 0, 1 or 2.
    g_valores += !prod->Get_cProd().isEmpty() + !prod->Get_vProd().isEmpty();
    IXMLImposto imposto = det->Get_imposto();
    g_valores += !imposto->Get_vTotTrib().isEmpty();
    LeValores(imposto->Get_ICMS());
    LeValores(imposto->Get_IPI());
    LeValores(imposto->Get_PIS());
    LeValores(imposto->Get_COFINS());
    LeValores(imposto->Get_ICMSUFDest());
    LeValores(imposto->Get_IBSCBS());
  }
  LeValores(proc->Get_NFe()->Get_infNFe()->Get_total());
}

// Formats whole cents with two decimals for amounts of zero or more. The padding matters for small
// remainders: 1005 gives 10.05, where 10.5 would come out without it.
QString Valor(int centavos) {
  return QString::number(centavos / 100) + "." + QString::number(centavos % 100).rightJustified(2, '0');
}

// A 990-item adjustment note built through the classes, serialised as the writer takes it.
QByteArray MontaNota(int itens) {
  IXMLTNfeProc proc = NewnfeProc();
  proc->Set_versao("4.00");
  IXMLInfNFe inf = proc->Get_NFe()->Get_infNFe();
  inf->Set_versao("4.00");
  // The digits repeat the state 42, the CNPJ and the model 55 set below, so a change to one of
  // those belongs here too.
  inf->Set_Id("NFe42260112345678000195550010000012341876543210");
  IXMLIde ide = inf->Get_ide();
  ide->Set_cUF("42");
  ide->Set_natOp("Ajuste de estoque");
  ide->Set_mod("55");
  ide->Set_finNFe("3");
  inf->Get_emit()->Set_CNPJ("12345678000195");
  inf->Get_dest()->Set_CNPJ("12345678000195");
  IXMLDetList dets = inf->Get_det();
  // Counts from 1 because i is also written as nItem.
  for (int i = 1; i <= itens; ++i) {
    IXMLDet det = dets->Add();
    det->Set_nItem(QString::number(i));
    IXMLProd prod = det->Get_prod();
    prod->Set_cProd("PC-" + QString::number(100000 + i));
    prod->Set_cEAN("SEM GTIN");
    prod->Set_xProd("Peca de reposicao " + QString::number(i));
    prod->Set_NCM("87089990");
    prod->Set_CFOP("1949");
    prod->Set_uCom("UN");
    prod->Set_qCom("3.0000");
    prod->Set_vUnCom("0.0000000000");
    prod->Set_vProd("0.00");
    prod->Set_cEANTrib("SEM GTIN");
    prod->Set_uTrib("UN");
    prod->Set_qTrib("3.0000");
    prod->Set_vUnTrib("0.0000000000");
    prod->Set_indTot("1");
    IXMLImposto imposto = det->Get_imposto();
    IXMLICMS90 icms = imposto->Get_ICMS()->Get_ICMS90();
    icms->Set_orig("0");
    icms->Set_CST("90");
    icms->Set_modBC("3");
    // The base differs per item, from 10.01 for the first to 19.90 for item 990, so the items
    // aren't identical text.
    icms->Set_vBC(Valor(1000 + i));
    icms->Set_pICMS("17.00");
    // Integer arithmetic drops the fraction of a cent: for item 1, 1001 * 17 / 100 is 170, written
    // as 1.70.
    icms->Set_vICMS(Valor((1000 + i) * 17 / 100));
    imposto->Get_PIS()->Get_PISNT()->Set_CST("08");
    imposto->Get_COFINS()->Get_COFINSNT()->Set_CST("08");
  }
  IXMLICMSTot tot = inf->Get_total()->Get_ICMSTot();
  tot->Set_vBC("0.00");
  tot->Set_vNF("0.00");
  inf->Get_transp()->Set_modFrete("9");
  // Only the NFe element is serialised; the nfeProc created above serves as its container and
  // isn't part of the returned text.
  return proc->Get_NFe()->GetXML();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString amostra = QStringLiteral(QUARN_REFDATA_DIR "/samples/nfe400-proc-manyitems-01.xml");
  int rodadas = 50;
  const QStringList args = app.arguments();
  // ++i inside the branches consumes the value, so it isn't examined as an option. The loop bound
  // guarantees that a value exists.
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == "--amostra")
      amostra = args[++i];
    else if (args[i] == "--rodadas")
      rodadas = args[++i].toInt();
  }
  QTextStream out(stdout);
  QFile f(amostra);
  if (!f.open(QIODevice::ReadOnly)) {
    out << "published sample not found: " << amostra
        << " (configure with QUARN_REFDATA_DIR naming the folder that holds samples/, or pass --amostra)\n";
    return 1;
  }
  const QByteArray texto = f.readAll();
  // Counted with a separate binding before the measuring starts, so it adds nothing to the times
  // or to g_valores.
  const int itens = GetnfeProcData(texto)->Get_NFe()->Get_infNFe()->Get_det()->GetCount();

  Tempo leitura = Mede(rodadas, [&] { LeNota(texto); });
  Tempo soLeitura = Mede(rodadas, [&] { SoLibxml2(texto); });
  // Kept outside the lambda because the last note built is the input of the libxml2 run after it
  // and gives the size in the report. The build must therefore be measured first.
  QByteArray nota;
  // Building 990 items is run a fifth as often, but at least 5 times: 50 rounds give 10, and 10
  // rounds give 5 rather than 2.
  Tempo montagem = Mede(std::max(5, rodadas / 5), [&] { nota = MontaNota(990); });
  Tempo soMontagem = Mede(std::max(5, rodadas / 5), [&] { SoLibxml2(nota); });

  auto linha = [&](const QString& o, const Tempo& t) {
    out << o.leftJustified(64) << QString::number(t.melhor, 'f', 2).rightJustified(8) << " ms best  "
        << QString::number(t.mediana, 'f', 2).rightJustified(8) << " ms median\n";
  };
  out << "sample " << amostra << " (" << itens << " items, " << texto.size() << " bytes), " << rodadas << " runs\n";
  linha("bind the nfeProc and walk every item's tax groups", leitura);
  linha("  libxml2 alone: parse and serialise the same text", soLeitura);
  linha(QStringLiteral("build a 990-item NF-e through the classes and serialise (%1 bytes)").arg(nota.size()),
        montagem);
  linha("  libxml2 alone: parse and serialise the same text", soMontagem);
  out << "(" << g_valores << " values read)\n";
  return 0;
}
