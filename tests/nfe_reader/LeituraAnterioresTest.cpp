// The readers of layouts 3.10 and 2.00 on documents made for the case: the envelope and the bare
// NFe, CDATA text, the code tables of each layout, the recipient's address rule, the order in
// which the ICMS groups are tested, the other taxes, the additional information and the
// process-wide format settings (never touched).

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "nfe/NotaFiscalEletronica.h"
#include "platform/rtl/SysUtils.h"
#include "tests/nfe_reader/ApoioLeitura.h"
#include "tests/support/AmostrasPublicadas.h"

namespace nfe_leitura_anteriores_test {

// Builds small XML notes as text, loads each one through CarregaNotaDeXML and compares the
// resulting TNotaFiscalEletronica with fixed expectations. Fragments pass from Det into NFe, where
// needed into Proc, and then into Leitura, whose constructor does the load and keeps the note, the
// error text and the outcome together. Many cases run under both c310 and c200, so a rule shared
// by the layouts and a rule that differs show up side by side. The tests share only constants and
// the process-wide FormatSettings, which one of them changes and puts back. The threaded test
// reads sample files instead and takes its expectations from a first reading on a single thread.
const QString kChave = QStringLiteral("35150300822602000124550010009923461099234656");
// The failure tests compare the whole message with this text, so a change of wording in the loader
// has to be made here too.
const QString kErro = QStringLiteral("Erro ao montar Nota");

// Versao and the expected-version choice in the envelope test treat whatever is not c310 as 2.00.
// A third enumerator would therefore quietly produce 2.00 documents until both are extended.
enum TLeiauteCaso { c310, c200 };

const char* Versao(TLeiauteCaso L) { return L == c310 ? "3.10" : "2.00"; }

// A bare NFe of the layout with the given infNFe content.
QString NFe(TLeiauteCaso L, const QString& Conteudo) {
  // The three values go in with one arg call, which substitutes in a single pass: a "%1" inside
  // Conteudo stays as it is instead of being replaced by the version.
  return QStringLiteral(
             "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"%1\" Id=\"NFe%2\">%3"
             "</infNFe></NFe>")
      .arg(QLatin1String(Versao(L)), kChave, Conteudo);
}

// Puts the bare note in an nfeProc with a protocol for the same key. The namespace is removed from
// the inner NFe because the root already declares it and the children inherit it. The replace acts
// on the whole inner text, so a fragment carrying that same declaration would lose it too.
// DhRecbto is inserted exactly as given, which lets callers try times with and without an offset.
QString Proc(TLeiauteCaso L, const QString& Conteudo, const QString& DhRecbto) {
  // Each arg call binds to its own literal before the pieces are joined, so the note's content is
  // never scanned for placeholders a second time.
  return QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"%1\">")
             .arg(QLatin1String(Versao(L))) +
         NFe(L, Conteudo).replace(QStringLiteral(" xmlns=\"http://www.portalfiscal.inf.br/nfe\""), QString()) +
         QStringLiteral(
             "<protNFe versao=\"%1\"><infProt><chNFe>%2</chNFe><dhRecbto>%3</dhRecbto>"
             "<nProt>135150001686732</nProt><cStat>100</cStat></infProt></protNFe></nfeProc>")
             .arg(QLatin1String(Versao(L)), kChave, DhRecbto);
}

// One item with the given ICMS groups and other tax groups.
QString Det(const QString& Icms, const QString& Outros = {}, const QString& Prod = {}) {
  // The placeholders do not follow the order of the text: Prod (%3) lands inside prod, Icms (%1)
  // inside ICMS and Outros (%2) after it. An empty Icms still leaves an empty ICMS element. The
  // item number is fixed at 1 and the code at P1, so tests that need further items write those by
  // hand.
  return QStringLiteral(
             "<det nItem=\"1\"><prod><cProd>P1</cProd><xProd>PECA</xProd><vProd>100.00</vProd>%3</prod>"
             "<imposto><ICMS>%1</ICMS>%2</imposto></det>")
      .arg(Icms, Outros, Prod);
}

// Loads in the constructor and holds the result. CarregaNotaDeXML returns true on failure, hence
// falhou. Pointers taken from nota, such as its products or taxes, are used only while the Leitura
// they come from is alive.
struct Leitura {
  TNotaFiscalEletronica nota;
  QString erro;
  bool falhou = false;
  explicit Leitura(const QString& Xml) { falhou = CarregaNotaDeXML(Xml, nota, erro); }
};

TEST(LeituraAnteriores, EnvelopeENFeSemEnvelope) {
  for (TLeiauteCaso L : {c310, c200}) {
    SCOPED_TRACE(Versao(L));
    const TVersao v = L == c310 ? tv310 : tv200;
    Leitura proc(Proc(L, QStringLiteral("<ide><mod>55</mod></ide>"), QStringLiteral("2015-03-27T16:50:50-03:00")));
    ASSERT_FALSE(proc.falhou) << proc.erro.toStdString();
    EXPECT_EQ(proc.nota.Versao, v);
    EXPECT_EQ(proc.nota.ChaveDeAcessoAtual(), kChave);
    EXPECT_EQ(proc.nota.Protocolo()->nProt, u"135150001686732");
    // The text says 16:50:50-03:00 and the expected value is 16:50:50: the clock time is kept as
    // written and the offset is not applied, so the result does not depend on the machine's time
    // zone.
    EXPECT_EQ(DateTimeToQDateTime(proc.nota.Protocolo()->DtHrAutorizacao),
              QDateTime(QDate(2015, 3, 27), QTime(16, 50, 50)));
    // Without a protocol the authorisation time stays zero (no time of reading stands for it).
    Leitura nua(NFe(L, QStringLiteral("<ide><mod>55</mod></ide>")));
    ASSERT_FALSE(nua.falhou) << nua.erro.toStdString();
    EXPECT_EQ(nua.nota.Versao, v);
    EXPECT_EQ(nua.nota.ChaveDeAcessoAtual(), kChave);
    EXPECT_TRUE(nua.nota.Protocolo()->nProt.isEmpty());
    EXPECT_EQ(nua.nota.Protocolo()->DtHrAutorizacao, 0);
    // The B2B wrapper: the nfeProc inside it is read.
    Leitura b2b(QStringLiteral("<nfeProcB2B xmlns=\"http://www.portalfiscal.inf.br/nfe\">") +
                Proc(L, QString(), QStringLiteral("2015-03-27T16:50:50")) +
                QStringLiteral("<NFeB2B>x</NFeB2B></nfeProcB2B>"));
    // This variant also has an empty infNFe, a reception time without offset and a sibling element
    // after the nfeProc. None of them may make the load fail.
    ASSERT_FALSE(b2b.falhou) << b2b.erro.toStdString();
    EXPECT_EQ(b2b.nota.Protocolo()->nProt, u"135150001686732");
  }
}

TEST(LeituraAnteriores, CDATAELinhasQuebradas) {
  // CDATA is literal text, angle brackets and ampersand included, in either layout.
  for (TLeiauteCaso L : {c310, c200}) {
    SCOPED_TRACE(Versao(L));
    Leitura l(NFe(L, QStringLiteral("<infAdic><infCpl>PEDIDO <![CDATA[<123> & 4]]> OK</infCpl></infAdic>")));
    ASSERT_FALSE(l.falhou) << l.erro.toStdString();
    Leitura escapado(NFe(L, QStringLiteral("<infAdic><infCpl>PEDIDO &lt;123&gt; &amp; 4 OK</infCpl></infAdic>")));
    // The CDATA form is compared with the escaped form rather than with a literal, so the test
    // demands equal results without fixing how infCpl() presents the brackets. The next check
    // keeps two empty values from passing as equal.
    EXPECT_EQ(l.nota.infCpl(), escapado.nota.infCpl());
    EXPECT_TRUE(l.nota.infCpl().contains(u"123"));
    // A CDATA section never closed: the reading ends with the error (it never loops).
    Leitura aberta(NFe(L, QStringLiteral("<infAdic><infCpl><![CDATA[<123></infCpl></infAdic>")));
    // With no "]]>" in the text, the section swallows the closing tags up to the end of the input.
    EXPECT_TRUE(aberta.falhou);
    EXPECT_EQ(aberta.erro, kErro);
    // Line break plus blank vanishes, between elements and inside a value.
    Leitura q(NFe(L, QStringLiteral("<ide>\r\n <natOp>VEN\r\n DA</natOp></ide>")));
    ASSERT_FALSE(q.falhou);
    // In "VEN\r\n DA" the break and the one blank after it go together, giving "VENDA" and not
    // "VEN DA".
    EXPECT_EQ(q.nota.Identificacao()->natOp(), u"VENDA");
  }
}

TEST(LeituraAnteriores, TabelasDeCodigosDeCadaLeiaute) {
  // Each row gives the raw codes and the values they must become. Code "4" of finNFe is a return
  // in 3.10, but in 2.00 it ends as fnAjuste, the same result an empty code gives in 3.10. For
  // indPag, "0" and "1" have their own values, while "2" and an empty text both end as fpOutros.
  struct Caso {
    TLeiauteCaso L;
    const char* finNFe;
    TFinalidade fin;
    const char* modFrete;
    TModalidadeFrete frete;
    const char* indPag;
    TFormaPagamento pag;
  } casos[] = {
      {c310, "4", fnDevolucaoRetorno, "2", pcTerceito, "1", fpAPrazo},
      {c200, "4", fnAjuste, "2", pcTerceito, "0", fpAVista},
      {c310, "", fnAjuste, "9", pcSemFrete, "2", fpOutros},
      {c200, "2", fnComplementar, "0", pcEmitente, "", fpOutros},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(Versao(c.L)) + " fin " + c.finNFe + " frete " + c.modFrete);
    Leitura l(NFe(c.L, QStringLiteral("<ide><indPag>%1</indPag><mod>55</mod><tpEmis>5</tpEmis><finNFe>%2</finNFe>"
                                      "</ide><transp><modFrete>%3</modFrete></transp>")
                           .arg(QLatin1String(c.indPag), QLatin1String(c.finNFe), QLatin1String(c.modFrete))));
    ASSERT_FALSE(l.falhou) << l.erro.toStdString();
    EXPECT_EQ(l.nota.Identificacao()->finNFe, c.fin);
    EXPECT_EQ(l.nota.Frete()->modFrete, c.frete);
    EXPECT_EQ(l.nota.Identificacao()->indPag, c.pag);
    // Comparing with a freshly constructed note checks that the field was left alone without
    // writing its default value into the test.
    EXPECT_EQ(l.nota.Identificacao()->tpEmis, TNotaFiscalEletronica().Identificacao()->tpEmis);  // "5": unchanged
  }
}

TEST(LeituraAnteriores, DatasDaIdentificacao) {
  Leitura v310(NFe(c310, QStringLiteral("<ide><dhEmi>2015-05-10T10:22:33-03:00</dhEmi>"
                                        "<dhSaiEnt>2015-05-11T08:00:00-03:00</dhSaiEnt></ide>")));
  // As with the protocol, the offset is dropped: 10:22:33-03:00 stays 10:22:33.
  EXPECT_EQ(DateTimeToQDateTime(v310.nota.Identificacao()->dhEmi), QDateTime(QDate(2015, 5, 10), QTime(10, 22, 33)));
  EXPECT_EQ(DateTimeToQDateTime(v310.nota.Identificacao()->dhSaiEnt), QDateTime(QDate(2015, 5, 11), QTime(8, 0)));
  Leitura v200(NFe(c200, QStringLiteral("<ide><dEmi>2012-5-1</dEmi><dSaiEnt>01/05/2012</dSaiEnt>"
                                        "<hSaiEnt>10:00:00</hSaiEnt></ide><cobr><dup><nDup>1</nDup>"
                                        "<dVenc>2012-06-01</dVenc></dup></cobr>")));
  ASSERT_FALSE(v200.falhou);
  // "2012-5-1" shows that month and day may have a single digit. dEmi carries no time, so the
  // result is midnight.
  EXPECT_EQ(DateTimeToQDateTime(v200.nota.Identificacao()->dhEmi), QDateTime(QDate(2012, 5, 1), QTime(0, 0)));
  // hSaiEnt holds a valid 10:00:00 here, yet the field must be exactly zero: a time is not stored
  // on its own when its date could not be read.
  EXPECT_EQ(v200.nota.Identificacao()->dhSaiEnt, 0);  // day first with "/": no date
  ASSERT_EQ(v200.nota.Titulos().Count(), 1);
  EXPECT_EQ(DateTimeToQDate(v200.nota.Titulos()[0]->dVenc), QDate(2012, 6, 1));
}

TEST(LeituraAnteriores, EnderecoDoDestinatario) {
  const QString semEndereco = QStringLiteral("<dest><CPF>12345678901</CPF><IE>ISENTO</IE></dest>");
  const QString comEndereco = QStringLiteral(
      "<dest><CPF>123</CPF><enderDest><xLgr>RUA A</xLgr><cMun>3550308</cMun></enderDest>"
      "<IE>12 34</IE><email>a@b.com</email></dest>");
  // The field lido tells whether the part after the document number is expected. In 3.10, model 65
  // needs an enderDest for it, model 55 does not, and an empty model loses it even with an address
  // present. In 2.00 it is read although the model is empty.
  struct Caso {
    TLeiauteCaso L;
    const char* mod;
    QString dest;
    bool lido;
  } casos[] = {
      {c310, "65", semEndereco, false}, {c310, "65", comEndereco, true}, {c310, "", comEndereco, false},
      {c310, "55", semEndereco, true},  {c200, "", comEndereco, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(Versao(c.L)) + " mod " + c.mod);
    Leitura l(NFe(c.L, QStringLiteral("<ide><mod>%1</mod></ide>").arg(QLatin1String(c.mod)) + c.dest));
    ASSERT_FALSE(l.falhou);
    const TDestinatario* d = l.nota.Destinatario();
    EXPECT_EQ(d->TipoPessoa, tpPessoaFisica);
    // The two recipients have CPFs of 11 and 3 digits, and both must come out 11 long, so "123" is
    // filled up to full length. This holds for the rows with lido false as well: the document
    // number does not depend on the address rule.
    EXPECT_EQ(d->CNPJCPF().size(), 11);
    // IE serves as the sign that the rest was read, which is why both recipients carry one;
    // "ISENTO" counts as a non-empty value.
    EXPECT_EQ(!d->IE().isEmpty(), c.lido);
    if (c.lido && c.dest == comEndereco) {
      EXPECT_EQ(d->enderDest()->xLgr(), u"RUA A");
      EXPECT_EQ(d->enderDest()->cMun, 3550308);
      // The blank inside "12 34" is removed.
      EXPECT_EQ(d->IE(), u"1234");
    }
  }
}

TEST(LeituraAnteriores, OrdemDosGruposDeICMS) {
  // Two groups in one ICMS make the order visible, since the group tested later overwrites the
  // fields both of them write. In 2.00 ICMS40 sets CST 40 and ICMS00 then replaces it with 00; in
  // 3.10 ICMS00 comes first and ICMS40 leaves 40. Only ICMS00 has a vBC, so 100 survives in either
  // order.
  const QString doisGrupos = QStringLiteral(
      "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>100.00</vBC></ICMS00>"
      "<ICMS40><orig>1</orig><CST>40</CST><vICMS>150.00</vICMS><vICMSDeson>150.00</vICMSDeson>"
      "<motDesICMS>9</motDesICMS></ICMS40>");
  Leitura v200(NFe(c200, Det(doisGrupos)));
  Leitura v310(NFe(c310, Det(doisGrupos)));
  ASSERT_EQ(v200.nota.Produtos().Count(), 1);
  ASSERT_EQ(v310.nota.Produtos().Count(), 1);
  const TIcms* i200 = v200.nota.Produtos()[0]->Imposto()->ICMS();
  const TIcms* i310 = v310.nota.Produtos()[0]->Imposto()->ICMS();
  // 2.00 tests ICMS40 first, 3.10 after ICMS30; both keep ICMS00's base.
  EXPECT_EQ(i200->CST(), u"00");
  EXPECT_EQ(i310->CST(), u"40");
  EXPECT_DOUBLE_EQ(i200->vBC, 100);
  EXPECT_DOUBLE_EQ(i310->vBC, 100);
  // ICMS00 has no vICMS here, so a value of 150 could only have come from ICMS40.
  EXPECT_DOUBLE_EQ(i200->vICMS, 0);  // ICMS40's vICMS is not read
  EXPECT_DOUBLE_EQ(i310->vICMSDeson, 150);
  EXPECT_EQ(i310->motDesICMS, u"9");
  // Under 2.00 the reason code of ICMS40 is not taken over, although the text contains it.
  EXPECT_TRUE(i200->motDesICMS.isEmpty());
}

TEST(LeituraAnteriores, RegrasDosGruposDeICMS) {
  // The field cst holds the CST or the CSOSN, whichever the group has. The last row, whose group
  // is not read, shows the untouched state: miMargemValorAgregado and msPrecoTabelado. Against
  // that, a group that reads modBC and finds none gives miValorOperacao, and a missing modBCST
  // gives msPauta, as do 5 and 6. A row still showing an untouched value for a mode its text
  // lacks, such as the ST mode of ICMS20, states that the group does not write it. A CST of blanks
  // skips the whole group, so its vICMS of 5 stays out, while " 90" is accepted and keeps its
  // blank.
  struct Caso {
    const char* nome;
    QString grupo;
    QString cst;
    TModDetBaseCalculoICMS modBC;
    TModDetBaseCalculoICMSST modBCST;
    double vICMSDeson, vICMS;
  } casos[] = {
      {"ICMS20 sem desoneração",
       QStringLiteral("<ICMS20><orig>0</orig><CST>20</CST><vICMSDeson>0.00</vICMSDeson><motDesICMS>9</motDesICMS>"
                      "</ICMS20>"),
       QStringLiteral("20"), miValorOperacao, msPrecoTabelado, 0, 0},
      {"ICMS10 modBCST 5",
       QStringLiteral("<ICMS10><orig>0</orig><CST>10</CST><modBC>0</modBC><modBCST>5</modBCST></ICMS10>"),
       QStringLiteral("10"), miMargemValorAgregado, msPauta, 0, 0},
      {"ICMS10 modBCST 6", QStringLiteral("<ICMS10><orig>0</orig><CST>10</CST><modBCST>6</modBCST></ICMS10>"),
       QStringLiteral("10"), miValorOperacao, msPauta, 0, 0},
      {"ICMS10 sem modBCST", QStringLiteral("<ICMS10><orig>0</orig><CST>10</CST></ICMS10>"), QStringLiteral("10"),
       miValorOperacao, msPauta, 0, 0},
      // The ST base mode of the Simples Nacional groups is the ST one (where the writer takes
      // it); their own modBC is left alone.
      {"SN202 modBCST 4", QStringLiteral("<ICMSSN202><orig>0</orig><CSOSN>202</CSOSN><modBCST>4</modBCST></ICMSSN202>"),
       QStringLiteral("202"), miMargemValorAgregado, msMargemValorAgregado, 0, 0},
      {"SN202 modBCST 1", QStringLiteral("<ICMSSN202><orig>0</orig><CSOSN>202</CSOSN><modBCST>1</modBCST></ICMSSN202>"),
       QStringLiteral("202"), miMargemValorAgregado, msListaNegativa, 0, 0},
      {"SN201 modBCST 6",
       QStringLiteral("<ICMSSN201><orig>0</orig><CSOSN>201</CSOSN><modBCST>6</modBCST><pCredSN>1.00</pCredSN>"
                      "</ICMSSN201>"),
       QStringLiteral("201"), miMargemValorAgregado, msPauta, 0, 0},
      // The Simples Nacional "other" group keeps its own ICMS value and its own base mode.
      {"SN900 vICMS",
       QStringLiteral("<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><vBC>100.00</vBC><pICMS>18.00</pICMS>"
                      "<vICMS>18.00</vICMS></ICMSSN900>"),
       QStringLiteral("900"), miValorOperacao, msPauta, 0, 18},
      {"SN900 modBC 1 modBCST 2",
       QStringLiteral("<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><modBC>1</modBC><vBC>100.00</vBC>"
                      "<pICMS>18.00</pICMS><vICMS>18.00</vICMS><modBCST>2</modBCST><vBCST>120.00</vBCST>"
                      "</ICMSSN900>"),
       QStringLiteral("900"), miPauta, msListaPositiva, 0, 18},
      {"CST com branco", QStringLiteral("<ICMS90><orig>0</orig><CST> 90</CST></ICMS90>"), QStringLiteral(" 90"),
       miValorOperacao, msPauta, 0, 0},
      {"CST só de brancos", QStringLiteral("<ICMS00><orig>0</orig><CST>  </CST><vICMS>5</vICMS></ICMS00>"), QString(),
       miMargemValorAgregado, msPrecoTabelado, 0, 0},
      {"partilha e ST não lidos", QStringLiteral("<ICMSPart><orig>0</orig><CST>10</CST></ICMSPart>"), QString(),
       miMargemValorAgregado, msPrecoTabelado, 0, 0},
  };
  // The same table serves both layouts: apart from the testing order, these rules must give
  // identical results in 3.10 and 2.00.
  for (TLeiauteCaso L : {c310, c200})
    for (const Caso& c : casos) {
      SCOPED_TRACE(std::string(Versao(L)) + " " + c.nome);
      Leitura l(NFe(L, Det(c.grupo)));
      ASSERT_FALSE(l.falhou) << l.erro.toStdString();
      const TIcms* i = l.nota.Produtos()[0]->Imposto()->ICMS();
      EXPECT_EQ(i->CST(), c.cst);
      EXPECT_EQ(i->modBC, c.modBC);
      EXPECT_EQ(i->modBCST, c.modBCST);
      EXPECT_DOUBLE_EQ(i->vICMSDeson, c.vICMSDeson);
      EXPECT_DOUBLE_EQ(i->vICMS, c.vICMS);
    }
}

TEST(LeituraAnteriores, OutrosImpostosDoItem) {
  // IPITrib and IPINT appear together on purpose: IPINT's CST 53 must replace 50, while the base
  // and value from IPITrib remain. PISST is given without a COFINSST, and PISQtde without another
  // PIS group, so a value landing in the wrong object would be noticed.
  const QString outros = QStringLiteral(
      "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>100.00</vBC><pIPI>10.00</pIPI><vIPI>10.00</vIPI></IPITrib>"
      "<IPINT><CST>53</CST></IPINT></IPI>"
      "<PIS><PISQtde><CST>03</CST><qBCProd>1</qBCProd><vAliqProd>1</vAliqProd><vPIS>1.00</vPIS></PISQtde></PIS>"
      "<PISST><vBC>10.00</vBC><pPIS>1.65</pPIS><vPIS>0.17</vPIS></PISST>"
      "<COFINS><COFINSNT><CST>07</CST></COFINSNT></COFINS>"
      "<ISSQN><vBC>90.00</vBC><vAliq>5.00</vAliq><vISSQN>4.50</vISSQN><cMunFG>1100205</cMunFG>"
      "<cListServ>108</cListServ><vISSRet>5.00</vISSRet></ISSQN>");
  for (TLeiauteCaso L : {c310, c200}) {
    SCOPED_TRACE(Versao(L));
    Leitura l(NFe(L, Det(QString(), outros)));
    ASSERT_FALSE(l.falhou) << l.erro.toStdString();
    const TImposto* t = l.nota.Produtos()[0]->Imposto();
    EXPECT_EQ(t->IPI()->CST(), u"53");
    EXPECT_DOUBLE_EQ(t->IPI()->vIPI, 10);
    EXPECT_DOUBLE_EQ(t->IPI()->vBC, 100);
    EXPECT_TRUE(t->IPI()->cEnq.isEmpty());
    EXPECT_TRUE(t->Pis()->CST.isEmpty());  // the quantity group is not read
    EXPECT_DOUBLE_EQ(t->Pis()->vPIS, 0);
    // The ST value goes to PisST alone; the ordinary Pis was just checked to be zero.
    EXPECT_DOUBLE_EQ(t->PisST()->vPIS, 0.17);
    EXPECT_EQ(t->Cofins()->CST, u"07");
    EXPECT_DOUBLE_EQ(t->ISSQN()->vISSQN, 4.5);
    EXPECT_EQ(t->ISSQN()->cMunFG, 1100205);
    EXPECT_EQ(t->ISSQN()->cListServ, u"108");
    EXPECT_DOUBLE_EQ(t->CofinsST()->vCOFINS, 0);
  }
}

TEST(LeituraAnteriores, ItensEmBrancoEInformacaoDoItemIlegivel) {
  // The blank item is skipped with its taxes; an unreadable infAdProd leaves the item without it.
  const QString itens = Det(QStringLiteral("<ICMS00><orig>0</orig><CST>00</CST></ICMS00>")) +
                        QStringLiteral(
                            "<det nItem=\"2\"><prod><cProd>  </cProd></prod><imposto><ICMS><ICMS00><orig>0</orig>"
                            "<CST>00</CST></ICMS00></ICMS></imposto></det>"
                            "<det nItem=\"3\"><prod><cProd>P3</cProd><indTot>0</indTot><NCM>8708999000</NCM></prod>"
                            "<imposto/><infAdProd>A<b>B</b></infAdProd></det>");
  for (TLeiauteCaso L : {c310, c200}) {
    SCOPED_TRACE(Versao(L));
    Leitura l(NFe(L, itens));
    ASSERT_FALSE(l.falhou) << l.erro.toStdString();
    // Of the three det elements the second has a cProd of blanks only, so index 1 below is the
    // item numbered 3. Products are indexed by what was kept, not by nItem.
    ASSERT_EQ(l.nota.Produtos().Count(), 2);
    // The first item has no indTot, which reads as 1; an explicit 0, as in the third item, must be
    // preserved.
    EXPECT_EQ(l.nota.Produtos()[0]->indTot, 1);
    EXPECT_EQ(l.nota.Produtos()[1]->cProd(), u"P3");
    EXPECT_EQ(l.nota.Produtos()[1]->indTot, 0);
    // The ten digits 8708999000 are cut to the first eight.
    EXPECT_EQ(l.nota.Produtos()[1]->NCM(), u"87089990");
    // A child element inside infAdProd costs only that text. The same construction inside natOp
    // fails the whole load, as EntradaMalformada expects.
    EXPECT_TRUE(l.nota.Produtos()[1]->infAdProd().isEmpty());
    // Without a veicProd element the object still exists and its tpOp reads toOutros.
    EXPECT_EQ(l.nota.Produtos()[1]->veicProd()->tpOp, toOutros);
  }
}

TEST(LeituraAnteriores, InformacoesAdicionais) {
  // The text of OBSQEL holds three "name=value" options separated by ";". They become three
  // entries of ObsCont and also set the print flags: PDESC=S turns ImpPerDesc on, TDESC=N turns
  // ImpTotDesc off and IMPCRT=S gives ImpCRT "S".
  const QString opcoes =
      QStringLiteral("<obsCont xCampo=\"OBSQEL\"><xTexto>PDESC=S;TDESC=N;IMPCRT=S</xTexto></obsCont>");
  const QString dpec = QStringLiteral("<obsCont xCampo=\"REGDPEC\"><xTexto>351240000001</xTexto></obsCont>");
  const QString pag = QStringLiteral("<obsCont xCampo=\"PAG1\"><xTexto>cartao</xTexto></obsCont>");
  // The number of entries stays at 3 when a payment or DPEC element is added, because only the
  // options are listed there. ImpTotDesc without options depends on the layout: 3.10 with no
  // obsCont at all gives false, 3.10 with only the DPEC element gives true, and 2.00 with none
  // gives true. The DPEC number comes from obsCont in the 3.10 rows and from the obsFisco named
  // REGDPEC in the 2.00 ones, where another obsFisco before it must not be mistaken for it.
  struct Caso {
    const char* nome;
    TLeiauteCaso L;
    QString adic;
    bool totDesc;
    QString regDpec;
    int entradas;
  } casos[] = {
      {"3.10 opções e DPEC", c310, opcoes + dpec, false, QStringLiteral("351240000001"), 3},
      {"3.10 opções, pagamento e DPEC", c310, opcoes + pag + dpec, false, QStringLiteral("351240000001"), 3},
      {"3.10 opções e pagamento", c310, opcoes + pag, false, QString(), 3},
      {"3.10 sem obsCont", c310, QString(), false, QString(), 0},
      {"3.10 só DPEC", c310, dpec, true, QStringLiteral("351240000001"), 0},
      {"2.00 sem obsCont", c200, QString(), true, QString(), 0},
      {"2.00 opções e obsFisco", c200,
       opcoes + QStringLiteral("<obsFisco xCampo=\"PROCESSO\"><xTexto>12/2010</xTexto></obsFisco>"
                               "<obsFisco xCampo=\"REGDPEC\"><xTexto>351240000002</xTexto></obsFisco>"),
       false, QStringLiteral("351240000002"), 3},
      {"2.00 obsFisco sem registro", c200,
       opcoes + QStringLiteral("<obsFisco xCampo=\"PROCESSO\"><xTexto>12/2010</xTexto></obsFisco>"), false, QString(),
       3},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Leitura l(NFe(c.L, QStringLiteral("<infAdic><infCpl>OBS</infCpl>") + c.adic + QStringLiteral("</infAdic>")));
    ASSERT_FALSE(l.falhou) << l.erro.toStdString();
    EXPECT_EQ(l.nota.ImpTotDesc, c.totDesc);
    EXPECT_EQ(l.nota.RegDpec, c.regDpec);
    EXPECT_EQ(l.nota.ObsCont().Count(), c.entradas);
    // Three entries mean that the row contained the options; the other rows must leave ImpCRT at
    // "N".
    if (c.entradas == 3) {
      EXPECT_TRUE(l.nota.ImpPerDesc);
      EXPECT_EQ(l.nota.ImpCRT, u"S");
      EXPECT_EQ(l.nota.ObsCont()[0]->xCampo, u"PDESC");
    } else {
      EXPECT_EQ(l.nota.ImpCRT, u"N");
    }
  }
}

TEST(LeituraAnteriores, TotaisDeCadaLeiaute) {
  const QString total = QStringLiteral(
      "<total><ICMSTot><vBC>100.00</vBC><vICMSDeson>7.50</vICMSDeson>"
      "<vNF>118.00</vNF></ICMSTot></total>");
  Leitura v310(NFe(c310, total));
  Leitura v200(NFe(c200, total));
  // vICMSDeson is checked here for 3.10 only, since 2.00 does not read it; the next test covers
  // that side.
  EXPECT_DOUBLE_EQ(v310.nota.TotalICMS()->vICMSDeson, 7.5);
  EXPECT_DOUBLE_EQ(v310.nota.TotalICMS()->vNF, 118);
  EXPECT_DOUBLE_EQ(v200.nota.TotalICMS()->vNF, 118);
}

TEST(LeituraAnteriores, ElementosDe310NumaNotaDe200NaoSaoLidos) {
  // The product's CEST, the retained ISS of the item and the total exempted ICMS are elements of
  // 3.10 on: a 2.00 note that carries them is read without them, a 3.10 note with them.
  const QString texto =
      Det(QStringLiteral("<ICMS00><orig>0</orig><CST>00</CST></ICMS00>"),
          QStringLiteral("<ISSQN><vBC>90.00</vBC><vISSRet>5.00</vISSRet></ISSQN>"),
          QStringLiteral("<CEST>0100100</CEST>")) +
      QStringLiteral("<total><ICMSTot><vICMSDeson>7.50</vICMSDeson><vNF>100.00</vNF></ICMSTot></total>");
  // Both rows read the same text. The checks on vBC and vNF hold for both layouts, which shows
  // that 2.00 leaves out the single elements and not the groups around them.
  struct {
    TLeiauteCaso L;
    const char* cest;
    double vISSRet, vICMSDeson;
  } casos[] = {{c310, "0100100", 5, 7.5}, {c200, "", 0, 0}};
  for (const auto& c : casos) {
    SCOPED_TRACE(Versao(c.L));
    Leitura l(NFe(c.L, texto));
    ASSERT_FALSE(l.falhou) << l.erro.toStdString();
    const TProduto* p = l.nota.Produtos()[0];
    EXPECT_EQ(p->CEST, QLatin1String(c.cest));
    EXPECT_DOUBLE_EQ(p->Imposto()->ISSQN()->vBC, 90);
    EXPECT_DOUBLE_EQ(p->Imposto()->ISSQN()->vISSRet, c.vISSRet);
    EXPECT_DOUBLE_EQ(l.nota.TotalICMS()->vICMSDeson, c.vICMSDeson);
    EXPECT_DOUBLE_EQ(l.nota.TotalICMS()->vNF, 100);
  }
}

TEST(LeituraAnteriores, AjustesDoProcessoNaoMudamNemInfluem) {
  // The reader has its own format set: with "," as the process-wide decimal separator the values
  // still read with ".", and the process-wide settings are left as they were.
  TFormatSettings& fs = FormatSettings();
  // A full copy is taken before the change, because fs refers to the one object the whole process
  // uses.
  const TFormatSettings antes = fs;
  fs.DecimalSeparator = u',';
  Leitura l(NFe(c310, QStringLiteral("<total><ICMSTot><vNF>1234.56</vNF></ICMSTot></total>")));
  // The checks between the change and the restore are EXPECT, not ASSERT: an ASSERT that fails
  // returns at once and would leave "," as the separator for every test that runs afterwards.
  EXPECT_DOUBLE_EQ(l.nota.TotalICMS()->vNF, 1234.56);
  EXPECT_EQ(fs.DecimalSeparator, u',');
  EXPECT_EQ(fs.ShortDateFormat, antes.ShortDateFormat);
  fs = antes;
}

// Readings on several threads at once give what each gives alone: no reading changes a setting
// that another one uses.
TEST(LeituraAnteriores, LeiturasSimultaneasNaoSeAtrapalham) {
  QUARN_PULA_SEM_AMOSTRAS();
  const char* const arquivos[] = {"nfe310-proc-manyitems-01.xml", "nfe200-proc-01.xml", "nfe310-proc-02.xml",
                                  "nfe400-proc-manyitems-01.xml"};
  // falhou starts as true, so a slot that no thread filled is reported as a failed reading.
  struct Resultado {
    int itens = 0;
    double vNF = 0, vProd = 0;
    TDateTime dhEmi = 0;
    bool falhou = true;
  };
  // Copies plain numbers out of the note, so the Leitura is created and destroyed within the
  // calling thread and nothing of it is shared.
  auto le = [](const QString& texto) {
    Leitura l(texto);
    Resultado r;
    r.falhou = l.falhou;
    r.itens = l.nota.Produtos().Count();
    r.vNF = l.nota.TotalICMS()->vNF;
    for (const auto& p : l.nota.Produtos()) r.vProd += p->vProd;
    r.dhEmi = l.nota.Identificacao()->dhEmi;
    return r;
  };
  // The reference readings are finished before a thread starts, and textos does not grow after
  // this loop, so the threads can read it by reference without a lock. The ASSERTs also belong
  // here: returning from the test while unjoined threads exist would end the process.
  std::vector<QString> textos;
  std::vector<Resultado> sozinhos;
  for (const char* a : arquivos) {
    textos.push_back(QString::fromUtf8(LeAmostra(QLatin1String(a))));
    ASSERT_FALSE(textos.back().isEmpty()) << a;
    sozinhos.push_back(le(textos.back()));
    ASSERT_FALSE(sozinhos.back().falhou) << a;
  }
  constexpr int kRodadas = 20;
  // All slots are allocated up front. Each thread writes only to its own row, so neither a lock
  // nor a resize is needed.
  std::vector<std::vector<Resultado>> juntos(std::size(arquivos), std::vector<Resultado>(kRodadas));
  std::vector<std::thread> linhas;
  // i is captured by value because the loop goes on changing it while the threads run. With four
  // files and 20 rounds there are 80 readings, mixing 2.00, 3.10 and 4.00 samples.
  for (size_t i = 0; i < std::size(arquivos); ++i)
    linhas.emplace_back([&, i] {
      for (int k = 0; k < kRodadas; ++k) juntos[i][static_cast<size_t>(k)] = le(textos[i]);
    });
  // Joining comes before the comparison: it makes the results visible to this thread and keeps the
  // locals captured by reference alive for as long as they are used.
  for (auto& t : linhas) t.join();
  for (size_t i = 0; i < std::size(arquivos); ++i)
    for (const Resultado& r : juntos[i]) {
      SCOPED_TRACE(arquivos[i]);
      EXPECT_FALSE(r.falhou);
      EXPECT_EQ(r.itens, sozinhos[i].itens);
      // Exact equality of the doubles is intended: the same text parsed and summed in the same
      // item order has to give the same bits.
      EXPECT_EQ(r.vNF, sozinhos[i].vNF);
      EXPECT_EQ(r.vProd, sozinhos[i].vProd);
      EXPECT_EQ(r.dhEmi, sozinhos[i].dhEmi);
    }
}

TEST(LeituraAnteriores, EntradaMalformada) {
  // The first two texts are not well formed: one never closes ide, the other closes NFe before
  // infNFe. The next two are well formed but have content the reader rejects, an element inside
  // natOp and, in 2.00, a DI holding only nDI. The last one has no NFe to read. All of them must
  // end in the same message, with no distinction by cause.
  const QString casos[] = {
      NFe(c310, QStringLiteral("<ide>")),
      QStringLiteral("<NFe><infNFe versao=\"3.10\"></NFe>"),
      NFe(c310, QStringLiteral("<ide><natOp><b>VENDA</b></natOp></ide>")),
      NFe(c200, Det(QString(), QString(), QStringLiteral("<DI><nDI>1</nDI></DI>"))),
      QStringLiteral("<semNFe/>"),
  };
  for (const QString& c : casos) {
    SCOPED_TRACE(c.toStdString());
    Leitura l(c);
    EXPECT_TRUE(l.falhou);
    EXPECT_EQ(l.erro, kErro);
  }
}

}  // namespace nfe_leitura_anteriores_test
