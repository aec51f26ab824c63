// The writers of layouts 3.10 and 2.00: notes built in the object model, written, given a
// placeholder XML-DSig signature (or signed through the connector with the local authority's
// test certificate) and validated against the official schema packages; the failure cases end
// in the error text; no element the layout requires filled is written empty; and every note
// written reads back through the reader of its layout into the same values.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "EscritorV310V200Teste.h"
#include "NotaAjusteTeste.h"
#include "SefazLocalTeste.h"
#include "nfe/NFeSerializer.h"
#include "nfe/NfeKovoServer.h"
#include "tests/nfe/ApoioXml.h"
#include "util/QelTexto.h"
#include "util/QelUtils.h"

namespace EscritorV310V200Teste {

// A table drives the test: each row names a layout and a case of Nota, text that must occur in the
// written XML and text that must not. The fragments are literal, so they also pin element order,
// decimals and the absence of whitespace between neighbouring elements. There is no NFCe row for
// 2.00, which has no consumer invoice.
TEST(EscritorV310V200, NotesOfEachKindValidateAgainstTheSchema) {
  struct {
    TVersao Versao;
    TCaso Caso;
    QStringList Contem;
    QStringList NaoContem;
  } casos[] = {
      {tv310,
       TCaso::Venda,
       {"<idDest>2</idDest>", "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC>", "<PISAliq><CST>01</CST>",
        "<COFINSNT><CST>07</CST></COFINSNT>", "<entrega><CNPJ>", "<retTransp><vServ>150.00</vServ>",
        "<veicTransp><placa>ABC1234</placa>",
        "<cobr><dup><nDup>001</nDup><dVenc>2027-01-17</dVenc><vDup>100.00</vDup></dup></cobr>"},
       {"<xFant>", "<xCpl>"}},
      {tv310, TCaso::ST, {"<ICMS10>", "<modBCST>4</modBCST><pMVAST>71.78</pMVAST>", "<ICMS60>"}, {}},
      {tv310,
       TCaso::Simples,
       {"<ICMSSN101><orig>0</orig><CSOSN>101</CSOSN><pCredSN>2.56</pCredSN>",
        "<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><modBC>3</modBC>", "<CRT>1</CRT>"},
       {}},
      {tv310,
       TCaso::Importacao,
       {"<idDest>3</idDest>", "<idEstrangeiro>000000000000000DE123</idEstrangeiro>", "<dDI>2026-12-01</dDI>",
        "<tpViaTransp>1</tpViaTransp><vAFRMM>25.00</vAFRMM>", "<II><vBC>", "<indIEDest>9</indIEDest>",
        "<tpIntermedio>3</tpIntermedio><CNPJ>11222333000181</CNPJ><UFTerceiro>SC</UFTerceiro>"},
       {"<IE>9044016688"}},
      {tv310, TCaso::Veiculo, {"<veicProd><tpOp>0</tpOp>", "<IPITrib><CST>50</CST>"}, {}},
      {tv310,
       TCaso::NFCe,
       {"<mod>65</mod>", "<tpImp>4</tpImp>", "<CPF>12345678909</CPF>", "<indIEDest>9</indIEDest>",
        "<pag><tPag>01</tPag>", "<card><CNPJ>01027058000191</CNPJ><tBand>01</tBand>",
        "<transp><modFrete>9</modFrete></transp>"},
       {"<enderDest>", "<dhSaiEnt>", "<entrega>"}},
      {tv200,
       TCaso::Venda,
       {"<dEmi>2026-12-17</dEmi>", "<ICMS00>", "<IE>9044016688</IE>", "<veicTransp>"},
       {"<idDest>", "<pag>", "<retTransp>"}},
      {tv200, TCaso::ST, {"<ICMS10>", "<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>10.00</vBCSTRet>"}, {}},
      {tv200, TCaso::Simples, {"<ICMSSN101>", "<ICMSSN900>"}, {}},
      {tv200,
       TCaso::Importacao,
       {"<CNPJ></CNPJ>", "<IE></IE>", "<DI><nDI>2612345678</nDI>"},
       {"<tpViaTransp>", "<idEstrangeiro>"}},
      {tv200, TCaso::Veiculo, {"<veicProd>", "<IPITrib>"}, {}},
  };
  // Each row builds its own note, so nothing one write does to the model reaches the next row. An
  // ASSERT that fails inside the loop leaves the whole test, and the rows after it do not run.
  for (const auto& c : casos) {
    SCOPED_TRACE(QStringLiteral("layout %1, case %2")
                     .arg(c.Versao == tv310 ? u"3.10" : u"2.00")
                     .arg(static_cast<int>(c.Caso))
                     .toStdString());
    auto n = Nota(c.Versao, c.Caso);
    const TEscrita w = Escreve(*n);
    ASSERT_TRUE(w.Ok) << w.Erro.toStdString();
    EXPECT_TRUE(w.Erro.isEmpty());
    // The document has to begin with the NFe element itself: no XML declaration before it, and the
    // default namespace as its first attribute.
    EXPECT_TRUE(w.Xml.startsWith(QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">")))
        << w.Xml.left(80).toStdString();
    // The schema requires a Signature element after infNFe, so the unsigned text goes through
    // Assinado before it is validated. The access key comes from the note and is passed along with
    // the text.
    const QStringList erros = SchemaErrors(Assinado(w.Xml, n->ChaveDeAcesso()).toUtf8(), Esquema(c.Versao));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString() << "\n" << w.Xml.toStdString();
    // Vazios lists the empty elements that are not allowed. The import row of 2.00 expects both
    // <CNPJ></CNPJ> and <IE></IE> and still an empty list here, so the helper has to let those
    // through.
    EXPECT_EQ(Vazios(w.Xml), QStringList()) << w.Xml.toStdString();
    for (const QString& t : c.Contem) EXPECT_TRUE(w.Xml.contains(t)) << t.toStdString();
    for (const QString& t : c.NaoContem) EXPECT_FALSE(w.Xml.contains(t)) << t.toStdString();
  }
}

// In layout 2.00 the writer corrects the model in place: a note that asks for 65 is written as 55,
// and the object holds 55 afterwards. Callers that read the note after Escreve see the changed
// value.
TEST(EscritorV310V200, Layout200WritesModel55AndItsContingency) {
  auto n = Nota(tv200, TCaso::Venda);
  n->Identificacao()->modNF = QStringLiteral("65");
  // DPEC contingency is emission type 4. A note in contingency also carries the date and the
  // reason of its start. The test gives no reason of its own, yet expects a fixed sentence in
  // xJust.
  n->Identificacao()->tpEmis = feDPEC;
  const TEscrita w = Escreve(*n);
  ASSERT_TRUE(w.Ok) << w.Erro.toStdString();
  EXPECT_EQ(n->Identificacao()->modNF, QStringLiteral("55"));
  EXPECT_TRUE(w.Xml.contains(QStringLiteral("<tpEmis>4</tpEmis>")));
  EXPECT_TRUE(w.Xml.contains(
      QStringLiteral("</dhCont><xJust>Contingencia em funcao de problemas tecnico de internet</xJust>")));
}

// In the homologation environment the writer replaces who the recipient is. The name becomes the
// fixed test sentence, and the number becomes the test CNPJ in 3.10 or an empty CNPJ element in
// 2.00.
TEST(EscritorV310V200, HomologationRecipient) {
  for (TVersao v : {tv310, tv200}) {
    auto n = Nota(v, TCaso::Venda);
    n->Identificacao()->tpAmb = taHomologacao;
    // The recipient is a person with a CPF on purpose: the expected output holds a CNPJ element in
    // both layouts, so the kind of document has to change along with the number.
    n->Destinatario()->TipoPessoa = tpPessoaFisica;
    n->Destinatario()->SetCNPJCPF(QStringLiteral("12345678909"));
    const TEscrita w = Escreve(*n);
    ASSERT_TRUE(w.Ok) << w.Erro.toStdString();
    EXPECT_TRUE(w.Xml.contains(QStringLiteral("<xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL")));
    EXPECT_TRUE(
        w.Xml.contains(v == tv310 ? QStringLiteral("<CNPJ>99999999000191</CNPJ>") : QStringLiteral("<CNPJ></CNPJ>")));
    EXPECT_TRUE(SchemaErrors(Assinado(w.Xml, n->ChaveDeAcesso()).toUtf8(), Esquema(v)).isEmpty())
        << w.Xml.toStdString();
    // This looks at the model, not at the XML: after a 3.10 write the recipient in the object must
    // have no state registration. Nothing is asserted about it for 2.00.
    if (v == tv310) {
      EXPECT_TRUE(n->Destinatario()->IE().isEmpty());
    }
  }
}

// Twelve tax codes are written in two layouts, 24 notes in all. Expected text is kept per layout
// because the same model values can end in different elements, as CST 40 shows.
TEST(EscritorV310V200, IcmsGroupsByCodeValidateInBothLayouts) {
  struct {
    const char* Codigo;
    // Runs on each item after SetCST and sets just what the code needs; everything else stays as
    // Nota filled it. Rows 41 and 102 change nothing and must give a group with the origin and the
    // code alone.
    std::function<void(TIcms&)> Valores;
    const char* Esperado310;
    const char* Esperado200;
  } casos[] = {
      {"20",
       [](TIcms& c) {
         c.pRedBC = 33.33;
         c.vICMSDeson = 5;
         c.motDesICMS = "9";
       },
       "<pRedBC>33.33</pRedBC><vBC>", "<pRedBC>33.33</pRedBC><vBC>"},
      {"30",
       [](TIcms& c) {
         // The enum values are the digits written: msPauta gives 5 here, msListaNeutra gives 3 for
         // CST 70 and msListaPositiva gives 2 for CSOSN 202.
         c.modBCST = msPauta;
         c.vBCST = 10;
         c.pICMSST = 18;
         c.vICMSST = 1.8;
       },
       "<ICMS30><orig>0</orig><CST>30</CST><modBCST>5</modBCST><vBCST>10.00</vBCST>", "<modBCST>5</modBCST>"},
      {"40",
       [](TIcms& c) {
         // The exempted amount has its own element in 3.10, vICMSDeson, while 2.00 writes the same
         // 100.00 as vICMS. CST 41, with no amount, writes neither the amount nor the reason.
         c.vICMSDeson = 100;
         c.motDesICMS = "9";
       },
       "<vICMSDeson>100.00</vICMSDeson><motDesICMS>9</motDesICMS>", "<vICMS>100.00</vICMS><motDesICMS>9</motDesICMS>"},
      {"41", [](TIcms&) {}, "<ICMS40><orig>0</orig><CST>41</CST></ICMS40>",
       "<ICMS40><orig>0</orig><CST>41</CST></ICMS40>"},
      {"51",
       [](TIcms& c) {
         // With base, rate and value all zero, CST 51 ends right after modBC: the zeros are left
         // out, not written as 0.00. Compare CSOSN 900 below, where a filled base brings a zero
         // rate with it.
         c.vBC = 0;
         c.pICMS = 0;
         c.vICMS = 0;
       },
       "<ICMS51><orig>0</orig><CST>51</CST><modBC>3</modBC></ICMS51>", "<CST>51</CST><modBC>3</modBC></ICMS51>"},
      {"70",
       [](TIcms& c) {
         c.pRedBC = 10;
         c.modBCST = msListaNeutra;
         c.vBCST = 5;
       },
       "<modBCST>3</modBCST><vBCST>5.00</vBCST>", "<modBCST>3</modBCST>"},
      {"90", [](TIcms& c) { c.modBCST = msValorOperacao; }, "<ICMS90><orig>0</orig><CST>90</CST><modBC>3</modBC>",
       "<CST>90</CST><modBC>3</modBC>"},
      {"102", [](TIcms&) {}, "<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>",
       "<CSOSN>102</CSOSN></ICMSSN102>"},
      {"201",
       [](TIcms& c) {
         // The own base mode is set as well as the ST one, yet the code must be followed directly
         // by modBCST 5. Group 201 has no place for modBC, and the two modes must not be mixed up.
         c.modBC = miValorOperacao;
         c.modBCST = msPauta;
         c.vBCST = 10;
       },
       "<CSOSN>201</CSOSN><modBCST>5</modBCST><vBCST>10.00</vBCST>", "<CSOSN>201</CSOSN><modBCST>5</modBCST>"},
      {"202", [](TIcms& c) { c.modBCST = msListaPositiva; }, "<CSOSN>202</CSOSN><modBCST>2</modBCST>",
       "<CSOSN>202</CSOSN><modBCST>2</modBCST>"},
      {"500",
       [](TIcms& c) {
         c.vBCSTRet = 7;
         c.vICMSSTRet = 1.26;
       },
       "<vBCSTRet>7.00</vBCSTRet>", "<vICMSSTRet>1.26</vICMSSTRet>"},
      {"900",
       [](TIcms& c) {
         // A zero rate between a filled base and a filled value must still be written, as
         // <pICMS>0.00</pICMS>. Leaving it out because it is zero would break the sequence of the
         // three elements.
         c.vBC = 100;
         c.pICMS = 0;
         c.vICMS = 18;
       },
       "<CSOSN>900</CSOSN><modBC>3</modBC><vBC>100.00</vBC><pICMS>0.00</pICMS><vICMS>18.00</vICMS></ICMSSN900>",
       "<pICMS>0.00</pICMS><vICMS>18.00</vICMS></ICMSSN900>"},
  };
  for (TVersao v : {tv310, tv200}) {
    for (const auto& c : casos) {
      SCOPED_TRACE(QStringLiteral("%1 %2").arg(v == tv310 ? u"3.10" : u"2.00", QLatin1String(c.Codigo)).toStdString());
      auto n = Nota(v, TCaso::Venda);
      // Three characters mean a CSOSN, two a CST. A CSOSN is refused under CRT 3, so the issuer is
      // switched to Simples Nacional for those rows before the items get their code.
      if (QByteArray(c.Codigo).size() == 3) n->Emitente()->CRT = QStringLiteral("1");
      // The code goes on all items, because the issuer's regime applies to the whole note: an item
      // left with a CST would not fit an issuer that was just switched to CRT 1.
      for (int i = 0; i < n->Produtos().Count(); ++i) {
        TIcms& icms = *n->Produtos()[i]->Imposto()->ICMS();
        icms.SetCST(QLatin1String(c.Codigo));
        c.Valores(icms);
      }
      const TEscrita w = Escreve(*n);
      ASSERT_TRUE(w.Ok) << w.Erro.toStdString();
      const QStringList erros = SchemaErrors(Assinado(w.Xml, n->ChaveDeAcesso()).toUtf8(), Esquema(v));
      EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
      const char* esperado = v == tv310 ? c.Esperado310 : c.Esperado200;
      EXPECT_TRUE(w.Xml.contains(QLatin1String(esperado))) << esperado << "\n" << w.Xml.toStdString();
      EXPECT_EQ(Vazios(w.Xml), QStringList());
    }
  }
}

TEST(EscritorV310V200, ServiceItemAndNoteWithoutRecipient) {
  for (TVersao v : {tv310, tv200}) {
    SCOPED_TRACE(v == tv310 ? "3.10" : "2.00");
    auto n = Nota(v, TCaso::Venda);
    TISSQN& iss = *n->Produtos()[1]->Imposto()->ISSQN();
    iss.vBC = 100;
    iss.vAliq = 5;
    iss.vISSQN = 5;
    iss.cMunFG = 4205407;
    // The service code is written differently in the two layouts: with a dot in 3.10 and as plain
    // digits in 2.00. The schema check further down depends on the right form.
    iss.cListServ = v == tv310 ? QStringLiteral("14.01") : QStringLiteral("1401");
    // The model says R, but 2.00 is expected to write N, so the element does not simply copy this
    // field. In 3.10 the test looks at the deduction and at the two indicators instead.
    iss.cSitTrib = QStringLiteral("R");
    iss.vDeducao = 10;
    // The share of the destination state belongs to the goods item. The numbers agree with each
    // other: 100.00 at 17% less 12% leaves 5.00. Only 3.10 has the group; the check below expects
    // 2.00 to drop it without an error.
    TICMSUFDest& uf = *n->Produtos()[0]->Imposto()->ICMSUFDest();
    uf.vBCUFDest = 100;
    uf.pICMSUFDest = 17;
    uf.pICMSInter = 12;
    uf.pICMSInterPart = 100;
    uf.vICMSUFDest = 5;
    // Import tax is put on the service item to show that it is left out there: no <II> may appear
    // in the document, although the value is not zero.
    n->Produtos()[1]->Imposto()->II()->vII = 3;
    // The totals for services and for withheld taxes may be null, so they are tested before use.
    // The check of ISSQNtot further down is under the same condition.
    if (n->TotalISSQN()) {
      n->TotalISSQN()->vServ = 100;
      n->TotalISSQN()->vBC = 100;
      n->TotalISSQN()->vISS = 5;
    }
    if (n->TotalRetencaoTributos()) n->TotalRetencaoTributos()->vRetCSLL = 1;
    const TEscrita w = Escreve(*n);
    ASSERT_TRUE(w.Ok) << w.Erro.toStdString();
    // Two items but one ICMS element: an item with service tax writes ISSQN in its place. The
    // closing bracket in the search text keeps ICMSTot and the inner groups out of the count.
    EXPECT_EQ(w.Xml.count(QStringLiteral("<ICMS>")), 1);
    EXPECT_FALSE(w.Xml.contains(QStringLiteral("<II>")));
    if (n->TotalISSQN()) {
      EXPECT_TRUE(w.Xml.contains(QStringLiteral("<ISSQNtot><vServ>100.00</vServ><vBC>100.00</vBC><vISS>5.00</vISS>")));
    }
    EXPECT_TRUE(w.Xml.contains(
        v == tv310 ? QStringLiteral("<vDeducao>10.00</vDeducao><indISS>1</indISS><indIncentivo>2</indIncentivo>")
                   : QStringLiteral("<cSitTrib>N</cSitTrib>")));
    EXPECT_EQ(w.Xml.contains(QStringLiteral("<ICMSUFDest><vBCUFDest>100.00</vBCUFDest>")), v == tv310);
    const QStringList erros = SchemaErrors(Assinado(w.Xml, n->ChaveDeAcesso()).toUtf8(), Esquema(v));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
  }
  // An NFC-e may have no recipient: no dest at all, and the document validates.
  auto n = Nota(tv310, TCaso::NFCe);
  // An empty number is how the model says that there is no recipient; the writer then drops the
  // whole dest group, not just the number.
  n->Destinatario()->SetCNPJCPF(QString());
  const TEscrita w = Escreve(*n);
  ASSERT_TRUE(w.Ok) << w.Erro.toStdString();
  EXPECT_FALSE(w.Xml.contains(QStringLiteral("<dest>")));
  EXPECT_TRUE(SchemaErrors(Assinado(w.Xml, n->ChaveDeAcesso()).toUtf8(), Esquema(tv310)).isEmpty());
  // The same in layout 4.00: a recipient of zeros writes no dest.
  auto q = NotaAjuste(1, 990);
  q->Identificacao()->modNF = QStringLiteral("65");
  q->Destinatario()->TipoPessoa = tpPessoaFisica;
  q->Destinatario()->SetCNPJCPF(QString());
  // Only the text is looked at here: neither the result of the write nor the schema is checked for
  // this 4.00 note.
  EXPECT_FALSE(Escreve(*q).Xml.contains(QStringLiteral("<dest>")));
  // Layout 2.00 requires the recipient.
  auto m = Nota(tv200, TCaso::Venda);
  m->Destinatario()->SetCNPJCPF(QString());
  // The same empty number that is fine for a consumer invoice must stop a 2.00 note, with an error
  // that names the recipient.
  EXPECT_TRUE(Escreve(*m).Erro.contains(QStringLiteral("destinatário")));
}

// The two layouts place the same model data differently. Free observations are gathered in one
// OBSQEL entry, the DPEC registration goes to obsCont in 3.10 and to obsFisco in 2.00, and the
// exit state has another element name in each.
TEST(EscritorV310V200, ObservationsAndExport) {
  for (TVersao v : {tv310, tv200}) {
    SCOPED_TRACE(v == tv310 ? "3.10" : "2.00");
    auto n = Nota(v, TCaso::Venda);
    // A is an ordinary field and PAG a payment entry. In 3.10 the result is A=1 inside OBSQEL plus
    // an entry of its own named PAG1; in 2.00 both are joined with a semicolon as A=1;PAG=x.
    for (auto [campo, texto] : {std::pair{"A", "1"}, std::pair{"PAG", "x"}}) {
      TObsCont* o = n->ObsCont().Add();
      o->xCampo = QLatin1String(campo);
      o->xTexto = QLatin1String(texto);
    }
    n->RegDpec = QStringLiteral("123456789012345");
    n->Exporta()->UFEmbarq = QStringLiteral("SC");
    n->Exporta()->xLocEmbarq = QStringLiteral("Porto de Itajai");
    const TEscrita w = Escreve(*n);
    ASSERT_TRUE(w.Ok) << w.Erro.toStdString();
    if (v == tv310) {
      EXPECT_TRUE(
          w.Xml.contains(QStringLiteral("<obsCont xCampo=\"OBSQEL\"><xTexto>A=1</xTexto></obsCont>"
                                        "<obsCont xCampo=\"PAG1\"><xTexto>x</xTexto></obsCont>"
                                        "<obsCont xCampo=\"REGDPEC\">")));
      EXPECT_TRUE(w.Xml.contains(QStringLiteral("<exporta><UFSaidaPais>SC</UFSaidaPais>")));
    } else {
      EXPECT_TRUE(
          w.Xml.contains(QStringLiteral("<obsCont xCampo=\"OBSQEL\"><xTexto>A=1;PAG=x</xTexto></obsCont>"
                                        "<obsFisco xCampo=\"REGDPEC\">")));
      EXPECT_TRUE(w.Xml.contains(QStringLiteral("<exporta><UFEmbarq>SC</UFEmbarq>")));
    }
    const QStringList erros = SchemaErrors(Assinado(w.Xml, n->ChaveDeAcesso()).toUtf8(), Esquema(v));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    // Read back: the registration and the print options come back (the payment entry is no
    // registration).
    auto r = Relida(w.Xml);
    // The registration must come back from either place, obsCont or obsFisco, as the reader of
    // each layout has to look where its writer put it.
    EXPECT_EQ(r->RegDpec, n->RegDpec);
  }
}

// Each row takes a valid sale note and spoils one thing, so the error can come from that change
// alone. Erro holds a piece of the expected message, enough to tell which check refused the note.
TEST(EscritorV310V200, MissingRequiredPartsAreErrors) {
  struct {
    const char* Nome;
    TVersao Versao;
    std::function<void(TNotaFiscalEletronica&)> Altera;
    const char* Erro;
  } casos[] = {
      {"finNFe credit", tv310, [](TNotaFiscalEletronica& n) { n.Identificacao()->finNFe = fnCredito; }, "finalidade"},
      {"finNFe return in 2.00", tv200, [](TNotaFiscalEletronica& n) { n.Identificacao()->finNFe = fnDevolucaoRetorno; },
       "finalidade"},
      {"tpEmis NFC-e in 2.00", tv200, [](TNotaFiscalEletronica& n) { n.Identificacao()->tpEmis = feContingenciaNFCE; },
       "forma de emissão"},
      {"empty NFref", tv310,
       [](TNotaFiscalEletronica& n) { n.Identificacao()->NFref().Add()->refCTe = QStringLiteral("4221"); },
       "documento referenciado"},
      {"unknown CST", tv310, [](TNotaFiscalEletronica& n) { n.Produtos()[0]->Imposto()->ICMS()->SetCST("11"); },
       "CST de ICMS \"11\""},
      {"CSOSN under CRT 3", tv200, [](TNotaFiscalEletronica& n) { n.Produtos()[0]->Imposto()->ICMS()->SetCST("101"); },
       "CST de ICMS \"101\""},
      {"unknown IPI CST", tv310,
       [](TNotaFiscalEletronica& n) {
         n.Produtos()[0]->Imposto()->IPI()->SetCST("07");
         n.Produtos()[0]->Imposto()->IPI()->vIPI = 1;
       },
       "CST de IPI \"07\""},
      {"unknown PIS CST", tv200, [](TNotaFiscalEletronica& n) { n.Produtos()[0]->Imposto()->Pis()->CST = "48"; },
       "CST de PIS \"48\""},
      {"quantity COFINS CST", tv310, [](TNotaFiscalEletronica& n) { n.Produtos()[0]->Imposto()->Cofins()->CST = "03"; },
       "CST de COFINS \"03\" (por quantidade)"},
      {"ST base mode without digit", tv310,
       [](TNotaFiscalEletronica& n) {
         TIcms& c = *n.Produtos()[0]->Imposto()->ICMS();
         c.SetCST("10");
         // This mode has no digit of its own for modBCST, so a group that must write the element
         // is refused. CST 90 with the same mode is accepted in the test of the groups, where its
         // expected text goes on with modBC.
         c.modBCST = msValorOperacao;
       },
       "modalidade da base de cálculo do ICMS-ST"},
      {"unset dDesemb", tv310,
       [](TNotaFiscalEletronica& n) {
         // Number, place, state and date of the import declaration are filled, so the customs
         // clearance date is the only part left to complain about.
         n.Produtos()[0]->DI()->nDI = "123";
         n.Produtos()[0]->DI()->xLocDesemb = "Itajai";
         n.Produtos()[0]->DI()->UFDesemb = "SC";
         n.Produtos()[0]->DI()->dDI = EncodeDate(2026, 1, 1);
       },
       "desembaraço"},
      {"required text empty", tv200, [](TNotaFiscalEletronica& n) { n.Emitente()->enderEmit()->Setnro(QString()); },
       "\"nro\""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Nome);
    auto n = Nota(c.Versao, TCaso::Venda);
    c.Altera(*n);
    const TEscrita w = Escreve(*n);
    EXPECT_FALSE(w.Ok);
    // The messages begin with a line feed and a carriage return, in that order. Code that shows or
    // joins them can count on that prefix.
    EXPECT_TRUE(w.Erro.startsWith(QStringLiteral("\n\r"))) << w.Erro.toStdString();
    EXPECT_TRUE(w.Erro.contains(QString::fromUtf8(c.Erro))) << w.Erro.toStdString();
    // A refused note gives no text at all. The exception is an error in the additional
    // information, tested at the end, which keeps the document.
    EXPECT_TRUE(w.Xml.isEmpty());
  }
}

// The round trip of the two layouts: write, read with the reader, compare with the note that was
// written. Eleven notes are compared: six cases in 3.10 and five in 2.00.
TEST(EscritorV310V200, WrittenNotesReadBackIntoTheSameValues) {
  const TCaso todos[] = {TCaso::Venda, TCaso::ST, TCaso::Simples, TCaso::Importacao, TCaso::Veiculo, TCaso::NFCe};
  for (TVersao v : {tv310, tv200})
    for (TCaso caso : todos) {
      if (v == tv200 && caso == TCaso::NFCe) continue;  // layout 2.00 has no consumer invoice
      SCOPED_TRACE(QStringLiteral("layout %1, case %2")
                       .arg(v == tv310 ? u"3.10" : u"2.00")
                       .arg(static_cast<int>(caso))
                       .toStdString());
      auto n = Nota(v, caso);
      n->SetinfCpl(QStringLiteral("Pedido 123"));
      const TEscrita w = Escreve(*n);
      ASSERT_TRUE(w.Ok) << w.Erro.toStdString();
      // The text read here carries the signature, while other tests hand Relida the bare text. The
      // reader has to accept both.
      auto r = Relida(Assinado(w.Xml, n->ChaveDeAcesso()));
      // The comparison is told the layout because some values exist in one of them only, or are
      // written differently there.
      ConfereLeitura(*n, *r, v);
    }
}

// The base modes of the Simples Nacional groups with ST, every code of each: the note read back
// holds the modes it was written with (the ST one in modBCST, the own one of CSOSN 900 in modBC),
// and the ICMS read back, written again, gives the same ICMS groups.
TEST(EscritorV310V200, SimplesBaseModesReadBackAndWriteAgainUnchanged) {
  // Cuts out the ICMS element of each item. The lazy match stops at the first </ICMS>, so two
  // items never merge into one, and inner tags such as </ICMS00> do not end it because the bracket
  // must follow the S. The dot does not match a line break, so this relies on the text being
  // written without them.
  auto Icms = [](const QString& Xml) {
    QStringList r;
    static const QRegularExpression re(QStringLiteral("<ICMS>.*?</ICMS>"));
    for (auto it = re.globalMatch(Xml); it.hasNext();) r << it.next().captured(0);
    return r;
  };
  struct {
    const char* Codigo;
    // Base of the own ICMS and base of the ST. A zero vBC means that the own block is not filled:
    // groups 201 and 202 have none, and 900 is tried both with and without it.
    double vBC, vBCST;
  } grupos[] = {{"201", 0, 140}, {"202", 0, 140}, {"900", 100, 140}, {"900", 0, 140}};
  for (TVersao v : {tv310, tv200})
    for (const auto& g : grupos)
      for (int st = msPrecoTabelado; st <= msPauta; ++st) {
        // The own mode has four codes and the ST mode goes up to 5, so the remainder keeps it in
        // range: ST modes 4 and 5 pair with own modes 0 and 1. In those two rounds the modes
        // differ, so a reader that swaps the two fields is noticed.
        const auto modo = static_cast<TModDetBaseCalculoICMS>(st % 4);
        SCOPED_TRACE(QStringLiteral("%1 %2 vBC %3, modBCST %4, modBC %5")
                         .arg(v == tv310 ? u"3.10" : u"2.00", QLatin1String(g.Codigo))
                         .arg(g.vBC)
                         .arg(st)
                         .arg(static_cast<int>(modo))
                         .toStdString());
        auto n = Nota(v, TCaso::Venda);
        n->Emitente()->CRT = QStringLiteral("1");
        for (int i = 0; i < n->Produtos().Count(); ++i) {
          TIcms& c = *n->Produtos()[i]->Imposto()->ICMS();
          c.SetCST(QLatin1String(g.Codigo));
          c.modBC = modo;
          c.vBC = g.vBC;
          // Rate and value follow the base: 12% of 100 is 12. The ST value of 13.2 fits that case:
          // 18% of 140 is 25.20, less the 12 already due.
          c.pICMS = g.vBC > 0 ? 12 : 0;
          c.vICMS = g.vBC > 0 ? 12 : 0;
          c.modBCST = static_cast<TModDetBaseCalculoICMSST>(st);
          c.vBCST = g.vBCST;
          c.pICMSST = 18;
          c.vICMSST = 13.2;
          c.pCredSN = 2;
          c.vCredICMSSN = 1.5;
        }
        const TEscrita w = Escreve(*n);
        ASSERT_TRUE(w.Ok) << w.Erro.toStdString();
        // Two, because both items of the note were given the same group.
        EXPECT_EQ(w.Xml.count(QStringLiteral("<modBCST>%1</modBCST>").arg(st)), 2) << w.Xml.toStdString();
        const QStringList erros = SchemaErrors(Assinado(w.Xml, n->ChaveDeAcesso()).toUtf8(), Esquema(v));
        EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString() << "\n" << w.Xml.toStdString();
        auto r = Relida(w.Xml);
        // Must hold before the loops below, which use one index on both notes. It is an ASSERT so
        // that they are not reached with different counts.
        ASSERT_EQ(r->Produtos().Count(), n->Produtos().Count());
        for (int i = 0; i < r->Produtos().Count(); ++i) {
          const TIcms& k = *r->Produtos()[i]->Imposto()->ICMS();
          EXPECT_EQ(k.modBCST, static_cast<TModDetBaseCalculoICMSST>(st));
          // Without an own base there is no own block in the XML, so modBC cannot come back and is
          // not compared.
          if (g.vBC > 0) {
            EXPECT_EQ(k.modBC, modo);
          }
        }
        // Only the ICMS of the items is replaced by what was read; the rest of the note stays as
        // it was. A difference after the second write can then come only from a value lost or
        // changed in reading the ICMS.
        for (int i = 0; i < r->Produtos().Count(); ++i)
          *n->Produtos()[i]->Imposto()->ICMS() = *r->Produtos()[i]->Imposto()->ICMS();
        const TEscrita outra = Escreve(*n);
        ASSERT_TRUE(outra.Ok) << outra.Erro.toStdString();
        EXPECT_EQ(Icms(outra.Xml), Icms(w.Xml));
        // Guards the comparison above: two empty lists would be equal too, so there must be one
        // ICMS element per item.
        EXPECT_EQ(Icms(w.Xml).size(), n->Produtos().Count());
      }
}

// The groups that only some items carry: fuel, the ST contributions; the returned tax and the
// note's observations for the tax authority, which are not written; and the IPI of a note with an
// IPI CST 99 item, written zero in that item and in the total, its rate with two decimals.
TEST(EscritorV310V200, FuelStContributionsReturnedTaxAndTaxAuthorityObservations) {
  for (TVersao v : {tv310, tv200}) {
    SCOPED_TRACE(v == tv310 ? "3.10" : "2.00");
    auto n = Nota(v, TCaso::Venda);
    // The state of consumption in the fuel group shows where each layout takes it from: 3.10
    // repeats the SC set here, while 2.00 writes PR in spite of it.
    n->Emitente()->enderEmit()->SetUF(QStringLiteral("SC"));
    TProduto& p = *n->Produtos()[0];
    // The fuel product code is what makes this item a fuel item; the comb group is expected to
    // hold it together with the state of consumption.
    p.cProdANP = QStringLiteral("210203001");
    p.CFOP = QStringLiteral("5656");
    TPISST& pisst = *p.Imposto()->PisST();
    pisst.vBC = 100;
    pisst.pPIS = 1.65;
    pisst.vPIS = 1.65;
    p.Imposto()->CofinsST()->vBC = 100;
    p.Imposto()->CofinsST()->pCOFINS = 7.6;
    p.Imposto()->CofinsST()->vCOFINS = 7.6;
    // Returned tax is filled just to show that 3.10 and 2.00 leave it out: neither impostoDevol
    // nor vIPIDevol may appear, and the write still succeeds.
    p.ImpostoDevolvido()->pDevol = 100;
    p.ImpostoDevolvido()->vIPIDevol = 3.5;
    // IPI "other" (99) on one item, taxed (50) on the other: the item of CST 99 and the total
    // are written zero.
    for (int i = 0; i < 2; ++i) {
      TIPI& ipi = *n->Produtos()[i]->Imposto()->IPI();
      ipi.SetCST(i == 0 ? QStringLiteral("99") : QStringLiteral("50"));
      ipi.vBC = 100;
      ipi.pIPI = i == 0 ? 7 : 10;
      ipi.vIPI = i == 0 ? 7 : 10;
    }
    // The sum of the two items, 7 + 10. Because one item has CST 99, the total must be written
    // 0.00 and not 17.00, while the item with CST 50 keeps its own 10.00.
    n->TotalICMS()->vIPI = 17;
    // One observation with a field name and one whose name is two blanks. Neither may reach the
    // document, nor may the text of the second turn up elsewhere.
    for (auto [campo, texto] : {std::pair{"PROCESSO", "123/2026"}, std::pair{"  ", "sem campo"}}) {
      TObsFisco* o = n->ObsFisco().Add();
      o->xCampo = QLatin1String(campo);
      o->xTexto = QLatin1String(texto);
    }
    const TEscrita w = Escreve(*n);
    ASSERT_TRUE(w.Ok) << w.Erro.toStdString();
    EXPECT_TRUE(w.Xml.contains(QStringLiteral("<comb><cProdANP>210203001</cProdANP><UFCons>%1</UFCons></comb>")
                                   .arg(v == tv310 ? u"SC" : u"PR")))
        << w.Xml.toStdString();
    EXPECT_TRUE(w.Xml.contains(QStringLiteral("<PISST><vBC>100.00</vBC><pPIS>1.65</pPIS><vPIS>1.65</vPIS></PISST>")));
    EXPECT_TRUE(w.Xml.contains(
        QStringLiteral("<COFINSST><vBC>100.00</vBC><pCOFINS>7.60</pCOFINS><vCOFINS>7.60</vCOFINS></COFINSST>")));
    EXPECT_FALSE(w.Xml.contains(QStringLiteral("<impostoDevol>")));
    EXPECT_FALSE(w.Xml.contains(QStringLiteral("<vIPIDevol>")));
    EXPECT_TRUE(w.Xml.contains(QStringLiteral("<IPITrib><CST>99</CST><vBC>100.00</vBC>")));
    // For CST 99 the base and the rate keep their values and only vIPI becomes zero. The rate has
    // two decimals here; layout 4.00 writes 7.0000.
    EXPECT_TRUE(
        w.Xml.contains(QStringLiteral("<IPITrib><CST>99</CST><vBC>100.00</vBC><pIPI>7.00</pIPI><vIPI>0.00</vIPI>")))
        << w.Xml.toStdString();
    EXPECT_TRUE(
        w.Xml.contains(QStringLiteral("<IPITrib><CST>50</CST><vBC>100.00</vBC><pIPI>10.00</pIPI><vIPI>10.00</vIPI>")));
    EXPECT_TRUE(w.Xml.contains(QStringLiteral("<vII>0.00</vII><vIPI>0.00</vIPI>")));
    EXPECT_FALSE(w.Xml.contains(QStringLiteral("<vIPI>17.00</vIPI>")));
    EXPECT_FALSE(w.Xml.contains(QStringLiteral("<obsFisco xCampo=\"PROCESSO\">")));
    EXPECT_FALSE(w.Xml.contains(QStringLiteral("sem campo")));
    const QStringList erros = SchemaErrors(Assinado(w.Xml, n->ChaveDeAcesso()).toUtf8(), Esquema(v));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString() << "\n" << w.Xml.toStdString();
    EXPECT_EQ(Vazios(w.Xml), QStringList());
    auto r = Relida(w.Xml);
    ConfereLeitura(*n, *r, v);
  }
}

// The signature of the infNFe verified by the xmlsec1 tool against the test CA.
bool AssinaturaConfereV310V200(const QString& Xml, const QString& Ca, QString& Saida) {
  QTemporaryDir dir;
  const QString arq = dir.filePath(QStringLiteral("nfe.xml"));
  QFile f(arq);
  if (!f.open(QIODevice::WriteOnly) || f.write(Xml.toUtf8()) < 0) return false;
  // Closed before the tool starts, so that buffered bytes are on disk; otherwise it could read a
  // shortened document.
  f.close();
  QProcess p;
  // Standard error is joined to standard output, because the reason for a failed verification may
  // be written there and Saida has to show it.
  p.setProcessChannelMode(QProcess::MergedChannels);
  // The signature refers to infNFe by its Id attribute. With no DTD loaded, xmlsec1 does not know
  // that this attribute is an identifier, so --id-attr names it and the element with its
  // namespace; without it the reference would not resolve.
  p.start(QStringLiteral("xmlsec1"),
          {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), Ca, QStringLiteral("--id-attr:Id"),
           QStringLiteral("http://www.portalfiscal.inf.br/nfe:infNFe"), arq});
  p.waitForFinished(60000);
  Saida = QString::fromUtf8(p.readAll());
  // The exit code means something only after a normal end, so both are asked for.
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Signed through the connector with the local authority's test certificate: the signature sits
// in the XML-DSig namespace, the document validates and verifies, and it still reads back.
TEST(EscritorV310V200, SignedThroughTheConnectorValidatesAndReadsBack) {
  // Made once, outside the loop: it supplies the certificate, its password and the CA file for
  // both layouts and has to outlive the signing and the verification.
  TSefazLocalTeste sefaz;
  for (TVersao v : {tv310, tv200}) {
    SCOPED_TRACE(v == tv310 ? "3.10" : "2.00");
    auto n = Nota(v, TCaso::Venda);
    const TEscrita w = Escreve(*n);
    ASSERT_TRUE(w.Ok) << w.Erro.toStdString();
    TAssinaNFe a;
    a.PathCertificado = sefaz.Certificado();
    a.PasswordCertificado = sefaz.Senha();
    a.SerialCertificado = QStringLiteral("1");
    a.Ambiente = 2;
    a.CodigoUF = n->Identificacao()->cUF;
    // Version, state and CNPJ are given to the connector separately from the XML, so they have to
    // match the note whose text goes into XmlNfe.
    a.Versao = v == tv310 ? QStringLiteral("3.10") : QStringLiteral("2.00");
    a.SetCnpj(n->Emitente()->CNPJ());
    a.TipoAssinatura = QStringLiteral("LN");
    a.XmlNfe = w.Xml;
    ASSERT_TRUE(a.Executa()) << a.Motivo().toStdString() << " " << a.Detalhe().toStdString();
    // Executa leaves the signed document in XmlRetorno; w.Xml stays the unsigned text. Everything
    // below works on the signed one.
    const QString assinada = a.XmlRetorno();
    EXPECT_TRUE(assinada.contains(QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"")))
        << assinada.toStdString();
    const QStringList erros = SchemaErrors(assinada.toUtf8(), Esquema(v));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    QString saida;
    EXPECT_TRUE(AssinaturaConfereV310V200(assinada, sefaz.Ca(), saida)) << saida.toStdString();
    // The counter-check: a 9 put in front of the series changes the signed content, so the digest
    // no longer matches and the same call must now fail. It shows that the success above depends
    // on the content.
    QString alterada = assinada;
    alterada.replace(QStringLiteral("<serie>"), QStringLiteral("<serie>9"));
    EXPECT_FALSE(AssinaturaConfereV310V200(alterada, sefaz.Ca(), saida));
    auto r = Relida(assinada);
    ConfereLeitura(*n, *r, v);
  }
}

// A Simples Nacional issuer above its sublimit (CRT 2) writes the normal regime's group of each
// CST and refuses a CSOSN; each note validates against its layout and reads back. Under CRT 1
// the credit of CSOSN 101, 201 and 900 is the one the model grants (not the item's ICMS rate and
// value), and CSOSN 900 carries it without an ST block too.
TEST(EscritorV310V200, Crt2WritesTheCstGroupsAndTheSimplesCreditIsTheModels) {
  struct {
    // CRT 2 takes the CST rows and refuses the two CSOSN rows, 101 and 500; CRT 1 is used here
    // only with CSOSN. CST 40, 41 and 50 share the group ICMS40, so the code inside tells them
    // apart.
    const char* CRT;
    const char* Codigo;
    double vBCST;
    const char* Contem;  // empty: the write fails
  } casos[] = {
      {"2", "00", 140, "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC>"},
      {"2", "10", 140, "<ICMS10><orig>0</orig><CST>10</CST>"},
      {"2", "20", 140, "<ICMS20><orig>0</orig><CST>20</CST>"},
      {"2", "30", 140, "<ICMS30><orig>0</orig><CST>30</CST><modBCST>4</modBCST><vBCST>140.00</vBCST>"},
      {"2", "40", 140, "<ICMS40><orig>0</orig><CST>40</CST>"},
      {"2", "41", 140, "<ICMS40><orig>0</orig><CST>41</CST>"},
      {"2", "50", 140, "<ICMS40><orig>0</orig><CST>50</CST>"},
      {"2", "51", 140, "<ICMS51><orig>0</orig><CST>51</CST>"},
      {"2", "60", 140, "<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>50.00</vBCSTRet><vICMSSTRet>9.00</vICMSSTRet>"},
      {"2", "70", 140, "<ICMS70><orig>0</orig><CST>70</CST>"},
      {"2", "90", 140, "<ICMS90><orig>0</orig><CST>90</CST>"},
      {"2", "101", 140, ""},
      {"2", "500", 140, ""},
      {"1", "101", 140, "<CSOSN>101</CSOSN><pCredSN>2.00</pCredSN><vCredICMSSN>1.50</vCredICMSSN></ICMSSN101>"},
      {"1", "201", 140, "<vICMSST>13.20</vICMSST><pCredSN>2.00</pCredSN><vCredICMSSN>1.50</vCredICMSSN></ICMSSN201>"},
      {"1", "900", 140, "<vICMSST>13.20</vICMSST><pCredSN>2.00</pCredSN><vCredICMSSN>1.50</vCredICMSSN></ICMSSN900>"},
      {"1", "900", 0, "<vICMS>12.00</vICMS><pCredSN>2.00</pCredSN><vCredICMSSN>1.50</vCredICMSSN></ICMSSN900>"},
  };
  for (TVersao v : {tv310, tv200}) {
    for (const auto& c : casos) {
      const QString codigo = QLatin1String(c.Codigo);
      SCOPED_TRACE(QStringLiteral("%1 CRT %2, code %3, vBCST %4")
                       .arg(v == tv310 ? u"3.10" : u"2.00", QLatin1String(c.CRT), codigo)
                       .arg(c.vBCST)
                       .toStdString());
      auto n = Nota(v, TCaso::Venda);
      n->Emitente()->CRT = QLatin1String(c.CRT);
      for (int i = 0; i < n->Produtos().Count(); ++i) {
        TIcms& icms = *n->Produtos()[i]->Imposto()->ICMS();
        icms.SetCST(codigo);
        // All rows get the same full set of values, whatever their group can hold. The writer has
        // to pick what belongs to the code: 60 takes the withheld 50.00 and 9.00, for example, and
        // 30 takes the ST block without modBC.
        icms.modBC = miValorOperacao;
        icms.vBC = 100;
        icms.pICMS = 12;
        icms.vICMS = 12;
        icms.modBCST = msMargemValorAgregado;
        // The only value that varies by row. With 140 the ST value is 25.20 less 12, so 13.20;
        // with 0, CSOSN 900 must go straight from vICMS to the credit although rate and value of
        // the ST are still set.
        icms.vBCST = c.vBCST;
        icms.pICMSST = 18;
        icms.vICMSST = 13.2;
        icms.vBCSTRet = 50;
        icms.vICMSSTRet = 9;
        // Chosen to differ from the item's rate and value of 12 and 12, so that writing those as
        // the credit would show up at once.
        icms.pCredSN = 2;
        icms.vCredICMSSN = 1.5;
      }
      const TEscrita w = Escreve(*n);
      // An empty expected text marks a row that must be refused. Such a row ends here, as there is
      // no document to validate or read back.
      if (!*c.Contem) {
        EXPECT_FALSE(w.Ok);
        EXPECT_TRUE(w.Erro.contains(QStringLiteral("CST de ICMS \"%1\"").arg(codigo))) << w.Erro.toStdString();
        EXPECT_TRUE(w.Xml.isEmpty());
        continue;
      }
      ASSERT_TRUE(w.Ok) << w.Erro.toStdString();
      EXPECT_TRUE(w.Xml.contains(QStringLiteral("<CRT>%1</CRT>").arg(QLatin1String(c.CRT))));
      // The fragment has to occur once for each of the two items, so a group written correctly for
      // the first item only is not enough.
      EXPECT_EQ(w.Xml.count(QLatin1String(c.Contem)), 2) << c.Contem << "\n" << w.Xml.toStdString();
      // A Simples group may appear only for a three-digit code; CRT 2 alone must not lead to one.
      EXPECT_EQ(w.Xml.contains(QStringLiteral("<ICMSSN")), codigo.size() == 3);
      const QStringList erros = SchemaErrors(Assinado(w.Xml, n->ChaveDeAcesso()).toUtf8(), Esquema(v));
      EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString() << "\n" << w.Xml.toStdString();
      EXPECT_EQ(Vazios(w.Xml), QStringList());
      auto r = Relida(w.Xml);
      ConfereLeitura(*n, *r, v);
    }
  }
}

// The item steps layout 4.00 shares with 3.10 and 2.00 (vehicle, IPI, PIS and COFINS) keep their
// 4.00 output: an empty VIN and DENATRAN colour written "N" and "99", the IPI of a taxed code
// written with its framing code, the seals counted with a seal code, an empty PIS CST written 49,
// rates with four decimals, the item's approximate tax total.
TEST(EscritorV310V200, Layout400KeepsItsOutputOfTheSharedItemSteps) {
  auto n = Nota(tv400, TCaso::Veiculo);
  TProduto& p = *n->Produtos()[0];
  // The writer has a fallback for the empty VIN and the empty colour, N and 99, so the vehicle
  // group is complete without them.
  p.veicProd()->VIN = QString();
  p.veicProd()->cCorDENATRAN = QString();
  // A seal code is given without setting a count here, and qSelo is still written, as 0. In the
  // note below the reverse is tried: a count of 3 without a seal code writes no seals.
  p.Imposto()->IPI()->cSelo = QStringLiteral("SELO01");
  p.Imposto()->vTotTrib = 12.34;
  TEscrita w = Escreve(*n);
  ASSERT_TRUE(w.Ok) << w.Erro.toStdString();
  for (const char* t : {"<anoMod>2026</anoMod><anoFab>2026</anoFab>", "<tpVeic>06</tpVeic>", "<VIN>N</VIN>",
                        "<cCorDENATRAN>99</cCorDENATRAN>", "<imposto><vTotTrib>12.34</vTotTrib>",
                        "<IPI><cSelo>SELO01</cSelo><qSelo>0</qSelo><cEnq>999</cEnq><IPITrib><CST>50</CST>",
                        "<pIPI>7.0000</pIPI>", "<pPIS>1.6500</pPIS>"})
    EXPECT_TRUE(w.Xml.contains(QLatin1String(t))) << t << "\n" << w.Xml.toStdString();

  auto m = Nota(tv400, TCaso::Venda);
  for (int i = 0; i < 2; ++i) {
    TIPI& ipi = *m->Produtos()[i]->Imposto()->IPI();
    ipi.SetCST(i == 0 ? QStringLiteral("00") : QStringLiteral("50"));
    // What decides on the IPI group in 4.00 is the framing code. Item 0 has one and writes its
    // group even with zero values; item 1 has a taxed CST but no framing code and writes none.
    // Hence the count of one.
    ipi.cEnq = i == 0 ? QStringLiteral("999") : QString();
    ipi.qSelo = 3;
  }
  // The empty code is on item 1 only; it must come out as 49 in the group for other operations and
  // must not stop the write.
  m->Produtos()[1]->Imposto()->Pis()->CST = QString();
  w = Escreve(*m);
  ASSERT_TRUE(w.Ok) << w.Erro.toStdString();
  EXPECT_EQ(w.Xml.count(QStringLiteral("<IPI>")), 1) << w.Xml.toStdString();
  EXPECT_TRUE(w.Xml.contains(QStringLiteral(
      "<IPI><cEnq>999</cEnq><IPITrib><CST>00</CST><vBC>0.00</vBC><pIPI>0.0000</pIPI><vIPI>0.00</vIPI></IPITrib></IPI>")))
      << w.Xml.toStdString();
  EXPECT_TRUE(w.Xml.contains(QStringLiteral("<PISOutr><CST>49</CST>"))) << w.Xml.toStdString();
}

// An error in the additional information ends that step only: the writer goes on with the
// groups after it and answers false, with the document as far as it was written.
TEST(EscritorV310V200, AnErrorInTheAdditionalInformationKeepsTheDocument) {
  for (TVersao v : {tv310, tv200}) {
    SCOPED_TRACE(v == tv310 ? "3.10" : "2.00");
    auto n = Nota(v, TCaso::Venda);
    // The purchase data come after the export group, so they show whether the writer went on past
    // the error.
    n->xNEmp = QStringLiteral("NE2026");
    // The place of shipment is required with the state: an export group without it is refused.
    n->Exporta()->UFEmbarq = QStringLiteral("SC");
    n->Exporta()->xLocEmbarq = QString();
    const TEscrita w = Escreve(*n);
    // False does not mean an empty text here. Callers must go by Ok, since Xml holds a closed
    // document that lacks the failed part.
    EXPECT_FALSE(w.Ok);
    EXPECT_TRUE(w.Erro.startsWith(QStringLiteral("\n\r"))) << w.Erro.toStdString();
    EXPECT_TRUE(w.Erro.contains(v == tv310 ? QStringLiteral("\"xLocExporta\"") : QStringLiteral("\"xLocEmbarq\"")))
        << w.Erro.toStdString();
    EXPECT_TRUE(w.Xml.contains(QStringLiteral("<infAdic><infCpl>"))) << w.Xml.toStdString();
    // In 3.10 the export group is closed and the purchase follows it, right before the end of
    // infNFe. For 2.00 this exact sequence must not occur.
    EXPECT_EQ(w.Xml.contains(QStringLiteral("</exporta><compra><xNEmp>NE2026</xNEmp></compra></infNFe>")), v == tv310)
        << w.Xml.toStdString();
    // Both outer elements are closed in spite of the error, in either layout.
    EXPECT_TRUE(w.Xml.endsWith(QStringLiteral("</infNFe></NFe>")));
  }
}

}  // namespace EscritorV310V200Teste
