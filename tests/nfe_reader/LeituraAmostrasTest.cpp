// Every published NF-e sample of the reference data (layouts 4.00, 3.10 and 2.00) read into the
// invoice object model,
// each group checked against the file: a table of key facts per sample, and every field the
// reader copies compared with the file as libxml2 alone sees it (key, parties, every item's
// taxes, totals, transport and its first volume, instalments, protocol).

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QDir>
#include <QFile>
#include <cmath>

#include "nfe/NotaFiscalEletronica.h"
#include "tests/nfe_reader/ApoioLeitura.h"
#include "util/QelTexto.h"
#include "tests/support/AmostrasPublicadas.h"

namespace {

// Facts written out by hand, as a second witness besides libxml2: a mistake shared by the reader
// and the helpers below would still disagree with the table.
struct Amostra {
  const char* arquivo;
  const char* chave;
  const char* nProt;  // empty: a bare NFe
  // Empty along with nProt. Only the date and the clock time are compared; the offset, which the
  // 2.00 samples lack, is ignored.
  const char* dhRecbto;
  int itens;
  double vNF;
  // CNPJ or CPF, whichever the file has.
  const char* emitente;
  // Empty when the consumer is not identified; the number is then not checked.
  const char* destinatario;  // CNPJ or CPF as in the file
  TModalidadeFrete modFrete;
  // Empty means that the reader must give no carrier number at all.
  const char* transportador;  // CNPJ or CPF as in the file
  int qVol;
  int titulos;
  // The first instalment only; left empty, with vDup1 at 0, when titulos is 0.
  const char* nDup1;
  double vDup1;
};

// Keep the rows in file-name order, since the last test compares them in sequence with the
// folder's listing. The name's prefix also decides which layout the test expects.
const Amostra kAmostras[] = {
    {"nfe200-nfe-01.xml", "35101158716523000119550010000000011003000000", "", "", 1, 833.12, "58716523000119",
     "02536490000170", pcDestinatario, "", 3, 1, "0001-1", 883.12},
    {"nfe200-proc-01.xml", "35140222257735000138552443253123071430458314", "812978964386859", "2011-09-16T17:32:38", 2,
     3742.20, "22257735000138", "64542918000145", pcEmitente, "", 0, 0, "", 0},
    {"nfe200-proc-icmsst-02.xml", "11101284613439000180550010000004881093997017", "311100000046263",
     "2010-12-02T16:59:41", 2, 540.00, "84613439000180", "04428897000100", pcEmitente, "", 0, 1, "00000488-01/01",
     540.00},
    {"nfe310-nfe-nfce-01.xml", "53151158716523000119650010000001752000001754", "", "", 1, 10.00, "58716523000119",
     "60362219591", pcSemFrete, "", 0, 0, "", 0},
    {"nfe310-proc-01.xml", "35150300822602000124550010009923461099234656", "135150001686732",
     "2015-03-27T16:50:50-03:00", 5, 689.91, "00822602000124", "99999999000191", pcDestinatario, "", 1, 1, "992346",
     689.91},
    {"nfe310-proc-02.xml", "35120764542918000145554455880976671106213181", "442180004896957",
     "2018-02-02T07:34:10-02:00", 1, 2799.60, "64542918000145", "22257735000138", pcEmitente, "34028316710151", 1, 0,
     "", 0},
    {"nfe310-proc-icmsst-01.xml", "11101284613439000180550010000004881093997017", "311100000046263",
     "2010-12-02T16:59:41-03:00", 2, 540.00, "84613439000180", "04428897000100", pcEmitente, "", 0, 1, "00000488-01/01",
     540.00},
    {"nfe310-proc-manyitems-01.xml", "31150713411752000197550010000005241100080620", "131151798976099",
     "2015-07-09T15:45:49-03:00", 16, 1767.59, "13411752000197", "09967852018255", pcEmitente, "", 0, 0, "", 0},
    {"nfe310-proc-nfce-01.xml", "41170310422724000187650010000000061000005858", "141170361108204",
     "2017-03-28T18:17:32-03:00", 1, 42.00, "10422724000187", "", pcSemFrete, "", 0, 0, "", 0},
    {"nfe400-nfe-01.xml", "43211105730928000145650010000002401717268120", "", "", 1, 1.00, "42530613000180",
     "07134266000176", pcSemFrete, "", 0, 0, "", 0},
    {"nfe400-nfe-nfce-icmsst-01.xml", "29181033657677000156650010001654399001654399", "", "", 2, 150.00,
     "33657677000156", "", pcSemFrete, "", 0, 0, "", 0},
    {"nfe400-proc-01.xml", "26180875335849000115550010000016871192213331", "126180042806970",
     "2018-08-16T16:45:05-03:00", 3, 5780.00, "75335849000115", "37148260000119", pcDestinatario, "02012862002707", 1,
     2, "001", 2890.00},
    {"nfe400-proc-02.xml", "42210775277525000178550030000266631762885493", "342210134258589",
     "2021-07-22T15:55:43-03:00", 3, 95700.68, "75277525000178", "", pcSemFrete, "", 0, 0, "", 0},
    {"nfe400-proc-03.xml", "42220575277525000178550030000292481295366801", "342220106391922",
     "2022-05-27T13:53:15-03:00", 2, 64237.04, "75277525000178", "", pcEmitente, "03629957000190", 2, 1, "001",
     64237.04},
    {"nfe400-proc-04.xml", "35110264542918000145553392048039911837511733", "332181142495375",
     "2018-09-11T10:59:21-03:00", 2, 3977.00, "64542918000145", "22257735000138", pcEmitente, "23451995000102", 2, 1,
     "001", 3977.00},
    {"nfe400-proc-difal-01.xml", "35180834128745000152550010000474641681223493", "135180532184231",
     "2018-08-08T14:31:17-03:00", 21, 175.01, "34128745000152", "48527693000100", pcEmitente, "25663791000160", 2, 0,
     "", 0},
    {"nfe400-proc-icmsst-01.xml", "35180834128745000152550010000476491552806942", "135180555849149",
     "2018-08-17T09:07:11-03:00", 16, 879.68, "34128745000152", "97493746000116", pcEmitente, "48840871000140", 15, 1,
     "001", 879.68},
    {"nfe400-proc-icmsst-02.xml", "43180906929383000163550010000000261000010301", "143180006932433",
     "2018-09-25T16:21:05-03:00", 1, 500.00, "06929383000163", "58716523000119", pcSemFrete, "", 0, 1, "001", 1.00},
    {"nfe400-proc-manyitems-01.xml", "35180834128745000152550010000476861118934859", "135180557351415",
     "2018-08-17T15:29:34-03:00", 41, 3251.92, "34128745000152", "95398560000152", pcEmitente, "34128745000152", 43, 1,
     "001", 3251.92},
    {"nfe400-proc-nfce-01.xml", "42200310845180000166550010000016291182910232", "342200000151784",
     "2020-03-24T15:36:14-03:00", 4, 92.00, "10845180000166", "18191228000171", pcSemFrete, "", 0, 3, "001", 30.67},
    {"nfe400-proc-reform-01.xml", "35260632409620000175550010000047611230599040", "135262357277973",
     "2026-06-15T14:16:51-03:00", 1, 17800.00, "32409620000175", "50188150000149", pcSemFrete, "", 0, 1, "001",
     17800.00},
    {"nfe400-proc-reform-02.xml", "35260665798589000160550010001336181560338290", "135262305433907",
     "2026-06-11T15:58:10-03:00", 1, 43442.75, "65798589000160", "32409620000175", pcEmitente, "", 1, 5, "001",
     8688.55},
    {"nfe400-proc-reform-03.xml", "15231207933914000154550010006643501427015088", "315230052780138",
     "2023-12-06T22:57:07-03:00", 1, 164746.81, "00127786000102", "00127912000129", pcEmitente, "49929194000284", 16, 3,
     "001", 54915.05},
    {"nfe400-proc-simples-01.xml", "41170706117473000150550010000463202612756525", "141170000487910",
     "2017-07-12T10:03:59-03:00", 1, 84.90, "06117473000150", "27373722000148", pcEmitente, "", 0, 0, "", 0},
};

// ---- The file as libxml2 alone sees it -----------------------------------------------------

struct TArquivo {
  // Owned by this object and freed with it, so the nodes taken from it are valid only while it
  // lives. It stays null when the text cannot be parsed, which the test checks before using it.
  xmlDocPtr doc = nullptr;
  explicit TArquivo(const QByteArray& texto) {
    // XML_PARSE_NONET keeps the parser from fetching anything over the network.
    doc = xmlReadMemory(texto.constData(), static_cast<int>(texto.size()), nullptr, nullptr, XML_PARSE_NONET);
  }
  ~TArquivo() { xmlFreeDoc(doc); }
};

// Finds the first child element by its local name, so the document's namespace plays no part. A
// null node gives null, which lets calls be chained without checks between them.
xmlNodePtr Filho(xmlNodePtr no, const char* nome) {
  if (!no) return nullptr;
  for (xmlNodePtr c = no->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST nome)) return c;
  return nullptr;
}

// Keeps document order, so a position here can be matched with the same position in the reader's
// lists.
std::vector<xmlNodePtr> Filhos(xmlNodePtr no, const char* nome) {
  std::vector<xmlNodePtr> r;
  if (!no) return r;
  for (xmlNodePtr c = no->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST nome)) r.push_back(c);
  return r;
}

// The element at a "/"-separated path below no; null when absent.
xmlNodePtr Em(xmlNodePtr no, const QString& caminho) {
  // Once a step is missing, the remaining steps keep returning null. "total/ICMSTot" looks for
  // total below no, then for ICMSTot below that.
  for (const QString& p : caminho.split(u'/')) no = Filho(no, p.toUtf8().constData());
  return no;
}

// An absent element gives the same empty text as an empty one, which suits the comparisons: the
// reader leaves such fields empty.
QString Txt(xmlNodePtr no, const QString& caminho = QString()) {
  xmlNodePtr n = caminho.isEmpty() ? no : Em(no, caminho);
  if (!n) return {};
  // libxml2 returns an allocated copy, with the text of nested elements joined and entities
  // resolved; it has to be released with xmlFree.
  xmlChar* c = xmlNodeGetContent(n);
  QString s = QString::fromUtf8(reinterpret_cast<const char*>(c));
  xmlFree(c);
  return s;
}

// An absent or non-numeric value gives 0, the value expected of the reader for a field the file
// leaves out.
double Num(xmlNodePtr no, const QString& caminho) {
  bool ok = false;
  const double v = Txt(no, caminho).trimmed().toDouble(&ok);
  return ok ? v : 0;
}

// Leading zeros vanish and an absent element gives 0: the series "001" is compared as 1.
int Int(xmlNodePtr no, const QString& caminho) { return Txt(no, caminho).toInt(); }

// The expected text goes through the program's own normalisation, so these comparisons show
// whether the right field was read, not whether the normalisation is right.
QString Norm(const QString& s) { return NormalizaTextoUnicode(s, {}, false); }

// The first element child (the tax-situation group of an ICMS element).
xmlNodePtr PrimeiroGrupo(xmlNodePtr no) {
  // The group's name differs by tax situation (ICMS00, ICMSSN102), so it is found by position and
  // its name examined afterwards.
  for (xmlNodePtr c = no ? no->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) return c;
  return nullptr;
}

class LeituraAmostra : public ::testing::TestWithParam<Amostra> {};

// Reads the same bytes twice, once with the reader and once with libxml2, then compares group by
// group. Most checks are not fatal, so one run lists the differences of a sample together; only
// those that later steps rely on stop it.
TEST_P(LeituraAmostra, CadaGrupoConfereComOArquivo) {
  // Skips the test where the reference data is not installed.
  QUARN_PULA_SEM_AMOSTRAS();
  const Amostra& a = GetParam();
  const QByteArray texto = LeAmostra(a.arquivo);
  ASSERT_FALSE(texto.isEmpty()) << a.arquivo;
  TNotaFiscalEletronica nota;
  QString erro;
  // CarregaNotaDeXML returns true on failure, hence the inverted check.
  ASSERT_FALSE(CarregaNotaDeXML(QString::fromUtf8(texto), nota, erro)) << erro.toStdString();
  EXPECT_TRUE(erro.isEmpty());
  // The layout by the file's name: "nfe200-", "nfe310-", "nfe400-".
  const QString nome = QLatin1String(a.arquivo);
  // A prefix other than the first two is taken as layout 4.00.
  const TVersao versao = nome.startsWith(u"nfe200") ? tv200 : nome.startsWith(u"nfe310") ? tv310 : tv400;
  EXPECT_EQ(nota.Versao, versao);

  TArquivo arq(texto);
  ASSERT_NE(arq.doc, nullptr);
  xmlNodePtr raiz = xmlDocGetRootElement(arq.doc);
  // A file is either an authorised note, where nfeProc wraps NFe and protNFe, or a bare NFe as the
  // root. Both lead to the same infNFe.
  const bool proc = xmlStrEqual(raiz->name, BAD_CAST "nfeProc");
  xmlNodePtr inf = Em(proc ? Filho(raiz, "NFe") : raiz, QStringLiteral("infNFe"));
  ASSERT_NE(inf, nullptr);

  // Key and protocol.
  EXPECT_EQ(nota.ChaveDeAcessoAtual(), QLatin1String(a.chave));
  xmlChar* id = xmlGetProp(inf, BAD_CAST "Id");
  // The Id attribute is "NFe" followed by the 44 digits of the key, so the first three characters
  // are dropped.
  EXPECT_EQ(nota.ChaveDeAcessoAtual(), QString::fromUtf8(reinterpret_cast<const char*>(id)).mid(3));
  xmlFree(id);
  EXPECT_EQ(nota.Protocolo()->nProt, QLatin1String(a.nProt));
  if (*a.dhRecbto) {
    const QString dh = QLatin1String(a.dhRecbto);
    // Positions 0 to 9 hold the date and 11 to 18 the time: "2018-08-16T16:45:05-03:00" gives
    // 16:45:05 on that day. The offset is dropped, so the reader must keep the local clock time
    // unconverted.
    const QDateTime esperado(QDate::fromString(dh.left(10), Qt::ISODate), QTime::fromString(dh.mid(11, 8)));
    EXPECT_EQ(DateTimeToQDateTime(nota.Protocolo()->DtHrAutorizacao), esperado);
    xmlNodePtr infProt = Em(raiz, QStringLiteral("protNFe/infProt"));
    EXPECT_EQ(nota.Protocolo()->CMsg, Txt(infProt, QStringLiteral("cMsg")));
    EXPECT_EQ(nota.Protocolo()->XMsg, Txt(infProt, QStringLiteral("xMsg")));
  } else {
    // Without a protocol the authorisation time must stay at 0, not at the time of reading.
    EXPECT_EQ(nota.Protocolo()->DtHrAutorizacao, 0);
  }

  // Identification.
  const TIde* ide = nota.Identificacao();
  xmlNodePtr xIde = Filho(inf, "ide");
  EXPECT_EQ(ide->cUF, Int(xIde, "cUF"));
  EXPECT_EQ(ide->cNF, Num(xIde, "cNF"));
  EXPECT_EQ(ide->natOp(), Norm(Txt(xIde, "natOp")));
  EXPECT_EQ(ide->modNF, Txt(xIde, "mod"));
  EXPECT_EQ(ide->serie, Int(xIde, "serie"));
  EXPECT_EQ(ide->nNF, Num(xIde, "nNF"));
  // Layout 2.00 has a date without a time in dEmi, so midnight is expected; the later layouts put
  // date and time in dhEmi.
  const QString dhEmi = Txt(xIde, versao == tv200 ? "dEmi" : "dhEmi");
  EXPECT_EQ(DateTimeToQDateTime(ide->dhEmi),
            QDateTime(QDate::fromString(dhEmi.left(10), Qt::ISODate),
                      versao == tv200 ? QTime(0, 0) : QTime::fromString(dhEmi.mid(11, 8))));
  if (versao != tv400) {
    // In layout 4.00 indPag is no longer part of ide, so it is compared only for the older ones.
    // Values other than "0" and "1", an absent one included, must give fpOutros.
    const QString pag = Txt(xIde, "indPag");
    EXPECT_EQ(ide->indPag, pag == u"0" ? fpAVista : pag == u"1" ? fpAPrazo : fpOutros);
  }
  // Only "1" means an outgoing note; tpAmb below follows the same pattern, with "1" alone meaning
  // production.
  EXPECT_EQ(ide->tpNF, Txt(xIde, "tpNF") == u"1" ? tnSaida : tnEntrada);
  EXPECT_EQ(ide->cMunFG, Int(xIde, "cMunFG"));
  EXPECT_EQ(ide->tpAmb, Txt(xIde, "tpAmb") == u"1" ? taProducao : taHomologacao);
  EXPECT_EQ(ide->cDV, Int(xIde, "cDV"));
  EXPECT_EQ(ide->verProc, Txt(xIde, "verProc"));
  // Only the number of referenced documents is compared, not their contents.
  EXPECT_EQ(ide->NFref().Count(), static_cast<int>(Filhos(xIde, "NFref").size()));

  // Parties.
  const TEmitente* e = nota.Emitente();
  xmlNodePtr xEmit = Filho(inf, "emit");
  const QString cnpjEmit = Txt(xEmit, "CNPJ");
  // The file decides which of the two fields must hold the issuer's number.
  EXPECT_EQ(cnpjEmit.isEmpty() ? e->CPF() : e->CNPJ(), QLatin1String(a.emitente));
  EXPECT_EQ(e->xNome(), Norm(Txt(xEmit, "xNome")));
  EXPECT_EQ(e->xFant(), Norm(Txt(xEmit, "xFant")));
  EXPECT_EQ(e->IE, Txt(xEmit, "IE"));
  EXPECT_EQ(e->CRT, Txt(xEmit, "CRT"));
  EXPECT_EQ(e->enderEmit()->xLgr(), Norm(Txt(xEmit, "enderEmit/xLgr")));
  EXPECT_EQ(e->enderEmit()->cMun, Int(xEmit, "enderEmit/cMun"));
  EXPECT_EQ(e->enderEmit()->CEP, Int(xEmit, "enderEmit/CEP"));
  EXPECT_EQ(e->enderEmit()->fone, Txt(xEmit, "enderEmit/fone"));
  const TDestinatario* d = nota.Destinatario();
  xmlNodePtr xDest = Filho(inf, "dest");
  // A recipient without a CNPJ counts as a natural person, even when the file has no recipient at
  // all.
  const bool pj = !Txt(xDest, "CNPJ").isEmpty();
  EXPECT_EQ(d->TipoPessoa, pj ? tpPessoaJuridica : tpPessoaFisica);
  if (*a.destinatario) {
    // The reader is expected to fill with zeros on the left, to 14 digits for a company and 11 for
    // a person.
    EXPECT_EQ(d->CNPJCPF(), QString::fromLatin1(a.destinatario).rightJustified(pj ? 14 : 11, u'0'));
  }
  // The recipient's name is normalised with other arguments than Norm uses, so the helper cannot
  // serve here.
  EXPECT_EQ(d->xNome(), NormalizaTextoUnicode(Txt(xDest, "xNome"), QStringLiteral("&"), true));
  // The recipient's address and state registration are compared for model 55 only; a consumer note
  // (model 65) may leave them out.
  if (ide->modNF == u"55") {
    EXPECT_EQ(d->enderDest()->xLgr(), Norm(Txt(xDest, "enderDest/xLgr")));
    EXPECT_EQ(d->enderDest()->xMun(), Norm(Txt(xDest, "enderDest/xMun")));
    EXPECT_EQ(d->enderDest()->cMun, Int(xDest, "enderDest/cMun"));
    EXPECT_EQ(d->IE(), Txt(xDest, "IE").remove(u' '));
  }

  // Items and their taxes.
  const auto dets = Filhos(inf, "det");
  // Both counts are fatal checks, because the loop below indexes the two lists up to a.itens.
  ASSERT_EQ(static_cast<int>(dets.size()), a.itens);
  ASSERT_EQ(nota.Produtos().Count(), a.itens);
  for (int i = 0; i < a.itens; ++i) {
    // Adds the item's number, counted from 1, to the failure messages inside the loop.
    SCOPED_TRACE(i + 1);
    const TProduto* p = nota.Produtos()[i];
    xmlNodePtr x = dets[static_cast<size_t>(i)];
    xmlNodePtr prod = Filho(x, "prod");
    EXPECT_EQ(p->cProd(), Norm(Txt(prod, "cProd")));
    EXPECT_EQ(p->xProd(), Norm(Txt(prod, "xProd")));
    // At most the first 8 characters are expected to be kept.
    EXPECT_EQ(p->NCM(), Txt(prod, "NCM").left(8));
    EXPECT_EQ(p->CFOP, Txt(prod, "CFOP"));
    EXPECT_EQ(p->uCom, Txt(prod, "uCom"));
    EXPECT_DOUBLE_EQ(p->qCom, Num(prod, "qCom"));
    EXPECT_DOUBLE_EQ(p->vUnCom, Num(prod, "vUnCom"));
    EXPECT_DOUBLE_EQ(p->vProd, Num(prod, "vProd"));
    EXPECT_DOUBLE_EQ(p->vDesc, Num(prod, "vDesc"));
    EXPECT_EQ(p->indTot, Int(prod, "indTot"));
    xmlNodePtr imp = Filho(x, "imposto");
    const TIcms* icms = p->Imposto()->ICMS();
    xmlNodePtr grupo = PrimeiroGrupo(Filho(imp, "ICMS"));
    // An item may have no ICMS group; its ICMS values are then not compared.
    if (grupo) {
      const QString nome = QString::fromUtf8(reinterpret_cast<const char*>(grupo->name));
      SCOPED_TRACE(nome.toStdString());
      // The groups of Simples Nacional carry the code in CSOSN instead of CST; the reader puts
      // both in the same field.
      const QString cst = nome.startsWith(u"ICMSSN") ? Txt(grupo, "CSOSN") : Txt(grupo, "CST");
      EXPECT_EQ(icms->CST(), cst);
      EXPECT_EQ(icms->orig, Txt(grupo, "orig"));
      for (const char* campo : {"vBC", "pICMS", "vICMS", "pRedBC", "vBCST", "pICMSST", "vICMSST", "pMVAST", "vBCSTRet",
                                "vICMSSTRet", "pFCP", "vFCP", "pCredSN", "vCredICMSSN"}) {
        // Groups differ in the fields they have, so a field is compared only when this group
        // contains it. What the reader holds for the others is not judged.
        if (!Em(grupo, QLatin1String(campo))) continue;
        // pFCP and vFCP are not kept for ICMS70 and ICMS90.
        if ((nome == u"ICMS70" || nome == u"ICMS90" || nome == u"ICMS51") && QByteArray(campo).contains("FCP"))
          continue;
        // Picks the reader's member by the element's name. The last branch has no test of its own:
        // a name added to the list without a branch here would be compared with vCredICMSSN.
        const double lido = QByteArray(campo) == "vBC"          ? icms->vBC
                            : QByteArray(campo) == "pICMS"      ? icms->pICMS
                            : QByteArray(campo) == "vICMS"      ? icms->vICMS
                            : QByteArray(campo) == "pRedBC"     ? icms->pRedBC
                            : QByteArray(campo) == "vBCST"      ? icms->vBCST
                            : QByteArray(campo) == "pICMSST"    ? icms->pICMSST
                            : QByteArray(campo) == "vICMSST"    ? icms->vICMSST
                            : QByteArray(campo) == "pMVAST"     ? icms->pMVAST
                            : QByteArray(campo) == "vBCSTRet"   ? icms->vBCSTRet
                            : QByteArray(campo) == "vICMSSTRet" ? icms->vICMSSTRet
                            : QByteArray(campo) == "pFCP"       ? icms->pFCP
                            : QByteArray(campo) == "vFCP"       ? icms->vFCP
                            : QByteArray(campo) == "pCredSN"    ? icms->pCredSN
                                                                : icms->vCredICMSSN;
        // Both sides come from the same decimal text, so they must agree up to a few units in the
        // last place; no tolerance for rounding is granted.
        EXPECT_DOUBLE_EQ(lido, Num(grupo, QLatin1String(campo))) << campo;
      }
    }
    // A taxed item has IPITrib with its amounts, an untaxed one IPINT with the code alone. With
    // neither, nothing is compared.
    if (xmlNodePtr trib = Em(imp, QStringLiteral("IPI/IPITrib"))) {
      EXPECT_EQ(p->Imposto()->IPI()->CST(), Txt(trib, "CST"));
      EXPECT_DOUBLE_EQ(p->Imposto()->IPI()->vIPI, Num(trib, "vIPI"));
      EXPECT_DOUBLE_EQ(p->Imposto()->IPI()->vBC, Num(trib, "vBC"));
    } else if (xmlNodePtr nt = Em(imp, QStringLiteral("IPI/IPINT"))) {
      EXPECT_EQ(p->Imposto()->IPI()->CST(), Txt(nt, "CST"));
    }
    // The groups are alternatives, so at most one of the three is expected per item. PISNT has no
    // amounts, and Num then expects 0 from the reader.
    for (const char* g : {"PISAliq", "PISNT", "PISOutr"})
      if (xmlNodePtr pis = Em(imp, QStringLiteral("PIS/") + QLatin1String(g))) {
        EXPECT_EQ(p->Imposto()->Pis()->CST, Txt(pis, "CST"));
        EXPECT_DOUBLE_EQ(p->Imposto()->Pis()->vPIS, Num(pis, "vPIS"));
        EXPECT_DOUBLE_EQ(p->Imposto()->Pis()->vBC, Num(pis, "vBC"));
      }
    for (const char* g : {"COFINSAliq", "COFINSNT", "COFINSOutr"})
      if (xmlNodePtr cof = Em(imp, QStringLiteral("COFINS/") + QLatin1String(g))) {
        EXPECT_EQ(p->Imposto()->Cofins()->CST, Txt(cof, "CST"));
        EXPECT_DOUBLE_EQ(p->Imposto()->Cofins()->vCOFINS, Num(cof, "vCOFINS"));
      }
    // Without an II group the expected value is 0, so this also checks that no import duty is made
    // up.
    EXPECT_DOUBLE_EQ(p->Imposto()->II()->vII, Num(imp, "II/vII"));
    // The group appears only in newer documents. Where it is missing, the reader must leave the
    // CST empty, which is checked in the other branch.
    if (xmlNodePtr ibs = Filho(imp, "IBSCBS")) {
      const TTribNFe* t = p->Imposto()->TribNFe();
      EXPECT_EQ(t->CST, Txt(ibs, "CST"));
      EXPECT_EQ(t->cClassTrib, Txt(ibs, "cClassTrib"));
      EXPECT_DOUBLE_EQ(p->Imposto()->IBSCBS()->vBC, Num(ibs, "gIBSCBS/vBC"));
      EXPECT_DOUBLE_EQ(t->vIBS, Num(ibs, "gIBSCBS/vIBS"));
      EXPECT_DOUBLE_EQ(t->GIBSCBS()->CBS()->vCBS, Num(ibs, "gIBSCBS/gCBS/vCBS"));
      EXPECT_DOUBLE_EQ(t->GIBSCBS()->CBS()->pCBS, Num(ibs, "gIBSCBS/gCBS/pCBS"));
      EXPECT_DOUBLE_EQ(t->GIBSCBS()->IBSUF()->vIBSUF, Num(ibs, "gIBSCBS/gIBSUF/vIBSUF"));
      EXPECT_DOUBLE_EQ(t->GIBSCBS()->IBSMun()->vIBSMun, Num(ibs, "gIBSCBS/gIBSMun/vIBSMun"));
    } else {
      EXPECT_TRUE(p->Imposto()->TribNFe()->CST.isEmpty());
    }
  }

  // Totals.
  xmlNodePtr tot = Em(inf, QStringLiteral("total/ICMSTot"));
  const TTotalICMS* t = nota.TotalICMS();
  EXPECT_DOUBLE_EQ(t->vNF, a.vNF);
  // Pairs each element's name with the value read, so a single loop can check them and name the
  // one that differs. Older layouts lack some of these elements, and 0 is then expected.
  const std::pair<const char*, double> totais[] = {{"vBC", t->vBC},
                                                   {"vICMS", t->vICMS},
                                                   {"vICMSDeson", t->vICMSDeson},
                                                   {"vBCST", t->vBCST},
                                                   {"vST", t->vST},
                                                   {"vFCPST", t->vFCPST},
                                                   {"vProd", t->vProd},
                                                   {"vFCP", t->vFCP},
                                                   {"vFrete", t->vFrete},
                                                   {"vSeg", t->vSeg},
                                                   {"vDesc", t->vDesc},
                                                   {"vII", t->vII},
                                                   {"vIPI", t->vIPI},
                                                   {"vIPIDevol", t->vIPIDevol},
                                                   {"vPIS", t->vPIS},
                                                   {"vCOFINS", t->vCOFINS},
                                                   {"vOutro", t->vOutro},
                                                   {"vNF", t->vNF}};
  for (const auto& [campo, valor] : totais) EXPECT_DOUBLE_EQ(valor, Num(tot, QLatin1String(campo))) << campo;
  // Files without the IBS/CBS totals expect 0 in these four fields.
  EXPECT_DOUBLE_EQ(nota.TotalIBSCBSTot()->vBCIBSCBS, Num(inf, "total/IBSCBSTot/vBCIBSCBS"));
  EXPECT_DOUBLE_EQ(nota.TotalIBSCBSTot()->vCBS, Num(inf, "total/IBSCBSTot/gCBS/vCBS"));
  EXPECT_DOUBLE_EQ(nota.TotalIBSCBSTot()->vIBS, Num(inf, "total/IBSCBSTot/gIBS/vIBS"));
  EXPECT_DOUBLE_EQ(nota.TotalIBSCBSTot()->vNFTot, Num(inf, "total/vNFTot"));

  // Transport and its first volume.
  const TFrete* f = nota.Frete();
  EXPECT_EQ(f->modFrete, a.modFrete);
  xmlNodePtr tr = Em(inf, QStringLiteral("transp/transporta"));
  EXPECT_EQ(f->xNome(), Norm(Txt(tr, "xNome")));
  EXPECT_EQ(f->UF, Txt(tr, "UF"));
  // With no carrier in the table, the number must be empty. Otherwise the file tells whether it is
  // a CNPJ or a CPF, which sets the person type and the width the number is filled to.
  if (*a.transportador) {
    const bool cnpj = !Txt(tr, "CNPJ").trimmed().isEmpty();
    EXPECT_EQ(f->TipoPessoa, cnpj ? tpPessoaJuridica : tpPessoaFisica);
    EXPECT_EQ(f->CNPFCPF(), QString::fromLatin1(a.transportador).rightJustified(cnpj ? 14 : 11, u'0'));
  } else {
    EXPECT_TRUE(f->CNPFCPF().isEmpty());
  }
  // Taken from the table; the volume's remaining fields are compared with the first vol element of
  // the file, when there is one.
  EXPECT_EQ(f->qVol, a.qVol);
  if (xmlNodePtr vol = Em(inf, QStringLiteral("transp/vol"))) {
    EXPECT_EQ(f->esp, Txt(vol, "esp"));
    EXPECT_EQ(f->marca, Txt(vol, "marca"));
    EXPECT_DOUBLE_EQ(f->pesoL, Num(vol, "pesoL"));
    EXPECT_DOUBLE_EQ(f->pesoB, Num(vol, "pesoB"));
  }

  // Instalments.
  auto& titulos = const_cast<TNotaFiscalEletronica&>(nota).Titulos();
  ASSERT_EQ(titulos.Count(), a.titulos);
  const auto dups = Filhos(Filho(inf, "cobr"), "dup");
  // Both lists are walked by the table's count, so titulos in the table must equal the number of
  // dup elements in the file.
  for (int i = 0; i < a.titulos; ++i) {
    xmlNodePtr dup = dups[static_cast<size_t>(i)];
    EXPECT_EQ(titulos[i]->nDup, Txt(dup, "nDup"));
    EXPECT_EQ(DateTimeToQDate(titulos[i]->dVenc), QDate::fromString(Txt(dup, "dVenc"), Qt::ISODate));
    EXPECT_DOUBLE_EQ(titulos[i]->vDup, Num(dup, "vDup"));
  }
  // Guards the access to the first entry: a note without instalments has none to compare.
  if (a.titulos > 0) {
    EXPECT_EQ(titulos[0]->nDup, QLatin1String(a.nDup1));
    EXPECT_DOUBLE_EQ(titulos[0]->vDup, a.vDup1);
  }

  // Observation entries: only the "PAG" ones are kept (none of the published samples has one).
  int pag = 0;
  // Counted the same way on both sides, by the "PAG" prefix of xCampo. An entry without that
  // attribute gives null and is not counted.
  for (xmlNodePtr o : Filhos(Filho(inf, "infAdic"), "obsCont")) {
    xmlChar* c = xmlGetProp(o, BAD_CAST "xCampo");
    if (c && QByteArray(reinterpret_cast<const char*>(c)).startsWith("PAG")) ++pag;
    xmlFree(c);
  }
  int pagLidos = 0;
  for (const auto& o : nota.ObsCont())
    if (o->xCampo.startsWith(u"PAG")) ++pagLidos;
  // Before 4.00 the document's entries are not copied (only the decoded print options are).
  if (versao == tv400) {
    EXPECT_EQ(pagLidos, pag);
  }
  // The reader is expected to put the additional information on one line: each line feed or
  // carriage return left after normalisation becomes a space, so words on adjoining lines stay
  // apart.
  EXPECT_EQ(nota.infCpl(), [&] {
    QString s = Norm(Txt(inf, "infAdic/infCpl"));
    s.replace(u'\n', u' ');
    return s.replace(u'\r', u' ');
  }());
}

INSTANTIATE_TEST_SUITE_P(Publicadas, LeituraAmostra, ::testing::ValuesIn(kAmostras),
                         [](const ::testing::TestParamInfo<Amostra>& i) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "nfe400-proc-01.xml" becomes "nfe400_proc_01".
                           QString n = QString::fromLatin1(i.param.arquivo);
                           n.chop(4);
                           return n.replace(u'-', u'_').toStdString();
                         });

// Every NF-e sample of the reference data is in the table above.
TEST(LeituraAmostras, TodasAsAmostrasNFeEstaoNaTabela) {
  QUARN_PULA_SEM_AMOSTRAS();
  const QStringList arquivos = QDir(PastaAmostras()).entryList({QStringLiteral("nfe*.xml")}, QDir::Files, QDir::Name);
  // An installed folder without samples must fail here with a clear message, rather than as a
  // mismatch of lists.
  ASSERT_FALSE(arquivos.isEmpty());
  QStringList tabela;
  for (const Amostra& a : kAmostras) tabela << QLatin1String(a.arquivo);
  // Compares contents and order at once: a sample added to the folder without a row, a row without
  // a file, or a row out of name order makes this fail.
  EXPECT_EQ(arquivos, tabela);
}

}  // namespace
