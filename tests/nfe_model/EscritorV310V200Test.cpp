// The writers of layouts 3.10 and 2.00: notes built in the object model, written, given a
// placeholder XML-DSig signature and validated against the official schema packages; the
// failure cases end in the error text; no element the layout requires filled is written empty.
//
// Reading the written text back into the object model needs the 3.10 and 2.00 readers, which
// are not part of the program yet: these tests check the text itself.

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "NotaAjusteTeste.h"
#include "nfe/NFeSerializer.h"
#include "tests/nfe/ApoioXml.h"
#include "util/QelUtils.h"

namespace {

const char* const Assinatura =
    "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
    "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
    "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
    "<Reference URI=\"#NFe%1\"><Transforms>"
    "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
    "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
    "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
    "<DigestValue>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</DigestValue></Reference></SignedInfo>"
    "<SignatureValue>AAAA</SignatureValue><KeyInfo><X509Data><X509Certificate>AAAA</X509Certificate>"
    "</X509Data></KeyInfo></Signature>";

QString Esquema(TVersao v) {
  return v == tv310 ? QStringLiteral(QUARN_REFDATA "/xsd/nfe-3.10/nfe_v3.10.xsd")
                    : QStringLiteral(QUARN_REFDATA "/xsd/nfe-2.00/nfe_v2.00.xsd");
}

QString Assinado(const QString& Xml, const QString& Chave) {
  QString r = Xml;
  const qsizetype fim = r.lastIndexOf(QStringLiteral("</NFe>"));
  r.insert(fim, QString::fromLatin1(Assinatura).arg(Chave));
  return r;
}

// Elements written with no text; the layouts define an empty cEAN/cEANTrib (no GTIN) and, in
// 2.00, an empty recipient CNPJ/IE (abroad, homologation).
QStringList Vazios(const QString& Xml) {
  static const QRegularExpression re(QStringLiteral("<([A-Za-z0-9]+)(?: [^>]*)?(?:/>|></\\1>)"));
  QStringList r;
  for (auto it = re.globalMatch(Xml); it.hasNext();) {
    const QString nome = it.next().captured(1);
    if (nome == u"cEAN" || nome == u"cEANTrib" || nome == u"CNPJ" || nome == u"IE") continue;
    r << nome;
  }
  return r;
}

enum class TCaso { Venda, ST, Simples, Importacao, Veiculo, NFCe };

std::unique_ptr<TNotaFiscalEletronica> Nota(TVersao Versao, TCaso Caso) {
  auto n = NotaAjuste(Caso == TCaso::Veiculo ? 1 : 2, 700 + static_cast<int>(Caso),
                      Caso == TCaso::Veiculo ? TTipoAjuste::taVeiculos : TTipoAjuste::taPecas);
  n->Versao = Versao;
  TIde& ide = *n->Identificacao();
  ide.tpNF = tnSaida;
  ide.finNFe = fnNormal;
  ide.tpAmb = taProducao;
  ide.idDest = 0;
  ide.indFinal = QStringLiteral("0");
  ide.indPres = QStringLiteral("1");
  TDestinatario& d = *n->Destinatario();
  d.SetCNPJCPF(QStringLiteral("07504505000132"));
  d.SetxNome(QStringLiteral("Oficina Mecânica Cliente Ltda"));
  d.enderDest()->SetUF(QStringLiteral("PR"));
  d.enderDest()->cMun = 4106902;
  d.enderDest()->SetxMun(QStringLiteral("Curitiba"));
  d.enderDest()->SetxCpl(QString());
  d.indIEDest = QStringLiteral("1");
  d.SetIE(QStringLiteral("9044016688"));
  for (int i = 0; i < n->Produtos().Count(); ++i) {
    TProduto& p = *n->Produtos()[i];
    p.CFOP = QStringLiteral("6102");
    TIcms& c = *p.Imposto()->ICMS();
    p.Imposto()->Pis()->CST = QStringLiteral("01");
    p.Imposto()->Pis()->vBC = p.vProd;
    p.Imposto()->Pis()->pPIS = 1.65;
    p.Imposto()->Pis()->vPIS = ArredondaValor(-2, p.vProd * 0.0165);
    p.Imposto()->Cofins()->CST = QStringLiteral("07");
    switch (Caso) {
      case TCaso::Venda:
        c.SetCST(QStringLiteral("00"));
        c.pICMS = 12;
        break;
      case TCaso::ST:
        c.SetCST(i == 0 ? QStringLiteral("10") : QStringLiteral("60"));
        c.modBCST = msMargemValorAgregado;
        c.pMVAST = 71.78;
        c.vBCST = p.vProd * 1.7178;
        c.pICMSST = 18;
        c.vICMSST = c.vBCST * 0.18 - c.vICMS;
        c.vBCSTRet = 10;
        c.vICMSSTRet = 1.8;
        break;
      case TCaso::Simples:
        n->Emitente()->CRT = QStringLiteral("1");
        c.SetCST(i == 0 ? QStringLiteral("101") : QStringLiteral("900"));
        c.pICMS = 2.56;
        c.vICMS = p.vProd * 0.0256;
        break;
      case TCaso::Importacao: {
        ide.tpNF = tnEntrada;
        d.SetCNPJCPF(QString());
        d.idEstrangeiro = QStringLiteral("DE123");
        d.SetxNome(QStringLiteral("Fornecedor Alemão GmbH"));
        d.enderDest()->SetUF(QStringLiteral("EX"));
        d.enderDest()->cMun = 9999999;
        d.enderDest()->SetxMun(QStringLiteral("EXTERIOR"));
        d.enderDest()->cPais = 230;
        d.enderDest()->SetxPais(QStringLiteral("ALEMANHA"));
        d.SetIE(QString());
        p.CFOP = QStringLiteral("3102");
        TDI& di = *p.DI();
        di.nDI = QStringLiteral("2612345678");
        di.dDI = EncodeDate(2026, 12, 1);
        di.xLocDesemb = QStringLiteral("Itajaí");
        di.UFDesemb = QStringLiteral("SC");
        di.dDesemb = EncodeDate(2026, 12, 3);
        di.tpViaTransp = QStringLiteral("1");
        di.vAFRMM = 25;
        di.cExportador = QStringLiteral("EXP01");
        di.nAdicao = 1;
        di.nSeqAdic = i + 1;
        di.cFabricante = QStringLiteral("FAB01");
        p.Imposto()->II()->vBC = p.vProd;
        p.Imposto()->II()->vII = p.vProd * 0.16;
        c.SetCST(QStringLiteral("00"));
        break;
      }
      case TCaso::Veiculo: {
        c.SetCST(QStringLiteral("00"));
        TIPI& ipi = *p.Imposto()->IPI();
        ipi.SetCST(QStringLiteral("50"));
        ipi.cEnq = QStringLiteral("999");
        ipi.vBC = p.vProd;
        ipi.pIPI = 7;
        ipi.vIPI = p.vProd * 0.07;
        break;
      }
      case TCaso::NFCe:
        c.SetCST(QStringLiteral("00"));
        c.pICMS = 17;
        p.CFOP = QStringLiteral("5102");
        break;
    }
    if (Caso != TCaso::Venda && Caso != TCaso::NFCe && c.CST() != u"00") continue;
    c.modBC = miValorOperacao;
    c.vBC = p.vProd;
    c.vICMS = ArredondaValor(-2, p.vProd * c.pICMS / 100);
  }
  if (Caso == TCaso::Venda) {
    TFrete& f = *n->Frete();
    f.modFrete = pcEmitente;
    f.SetCNPFCPF(QStringLiteral("07504505000132"));
    f.SetxNome(QStringLiteral("Transportes Rápidos Ltda"));
    f.UF = QStringLiteral("SC");
    f.placa = QStringLiteral("ABC1234");
    f.UFPlaca = QStringLiteral("SC");
    f.qVol = 3;
    f.esp = QStringLiteral("CAIXA");
    f.pesoB = 12.5;
    f.vServ = 150;
    f.vBCRet = 150;
    f.pICMSRet = 12;
    f.vICMSRet = 18;
    f.CFOP = QStringLiteral("5352");
    f.cMunFG = 4205407;
    for (double v : {0.0, 100.0}) {
      TTitulo* t = n->Titulos().Add();
      t->nDup = QStringLiteral("001");
      t->dVenc = EncodeDate(2027, 1, 17);
      t->vDup = v;
    }
  }
  if (Caso == TCaso::NFCe) {
    ide.modNF = QStringLiteral("65");
    ide.indFinal = QStringLiteral("1");
    ide.dhSaiEnt = 0;
    d.TipoPessoa = tpPessoaFisica;
    d.SetCNPJCPF(QStringLiteral("12345678909"));
    d.SetxNome(QStringLiteral("Consumidor Final"));
    d.enderDest()->SetxLgr(QString());
    d.indIEDest = QString();
    auto* pag = n->Pag().Add();
    pag->tPag = 1;
    pag->vPag = n->TotalICMS()->vNF;
    pag->card()->CNPJ = QStringLiteral("1027058000191");
    pag->card()->tBand = 1;
    pag->card()->cAut = QStringLiteral("A1B2C3");
  }
  n->Emitente()->SetxFant(QString());
  return n;
}

struct TEscrita {
  bool Ok = false;
  QString Xml, Erro;
};

TEscrita Escreve(TNotaFiscalEletronica& n) {
  TNFeSerializer s;
  TEscrita r;
  r.Ok = s.NotaToXML(&n, r.Xml, r.Erro);
  return r;
}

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
  for (const auto& c : casos) {
    SCOPED_TRACE(QStringLiteral("layout %1, case %2")
                     .arg(c.Versao == tv310 ? u"3.10" : u"2.00")
                     .arg(static_cast<int>(c.Caso))
                     .toStdString());
    auto n = Nota(c.Versao, c.Caso);
    const TEscrita w = Escreve(*n);
    ASSERT_TRUE(w.Ok) << w.Erro.toStdString();
    EXPECT_TRUE(w.Erro.isEmpty());
    EXPECT_TRUE(w.Xml.startsWith(QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">")))
        << w.Xml.left(80).toStdString();
    const QStringList erros = SchemaErrors(Assinado(w.Xml, n->ChaveDeAcesso()).toUtf8(), Esquema(c.Versao));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString() << "\n" << w.Xml.toStdString();
    EXPECT_EQ(Vazios(w.Xml), QStringList()) << w.Xml.toStdString();
    for (const QString& t : c.Contem) EXPECT_TRUE(w.Xml.contains(t)) << t.toStdString();
    for (const QString& t : c.NaoContem) EXPECT_FALSE(w.Xml.contains(t)) << t.toStdString();
  }
}

TEST(EscritorV310V200, Layout200WritesModel55AndItsContingency) {
  auto n = Nota(tv200, TCaso::Venda);
  n->Identificacao()->modNF = QStringLiteral("65");
  n->Identificacao()->tpEmis = feDPEC;
  const TEscrita w = Escreve(*n);
  ASSERT_TRUE(w.Ok) << w.Erro.toStdString();
  EXPECT_EQ(n->Identificacao()->modNF, QStringLiteral("55"));
  EXPECT_TRUE(w.Xml.contains(QStringLiteral("<tpEmis>4</tpEmis>")));
  EXPECT_TRUE(w.Xml.contains(
      QStringLiteral("</dhCont><xJust>Contingencia em funcao de problemas tecnico de internet</xJust>")));
}

TEST(EscritorV310V200, HomologationRecipient) {
  for (TVersao v : {tv310, tv200}) {
    auto n = Nota(v, TCaso::Venda);
    n->Identificacao()->tpAmb = taHomologacao;
    n->Destinatario()->TipoPessoa = tpPessoaFisica;
    n->Destinatario()->SetCNPJCPF(QStringLiteral("12345678909"));
    const TEscrita w = Escreve(*n);
    ASSERT_TRUE(w.Ok) << w.Erro.toStdString();
    EXPECT_TRUE(w.Xml.contains(QStringLiteral("<xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL")));
    EXPECT_TRUE(
        w.Xml.contains(v == tv310 ? QStringLiteral("<CNPJ>99999999000191</CNPJ>") : QStringLiteral("<CNPJ></CNPJ>")));
    EXPECT_TRUE(SchemaErrors(Assinado(w.Xml, n->ChaveDeAcesso()).toUtf8(), Esquema(v)).isEmpty())
        << w.Xml.toStdString();
    if (v == tv310) {
      EXPECT_TRUE(n->Destinatario()->IE().isEmpty());
    }
  }
}

TEST(EscritorV310V200, IcmsGroupsByCodeValidateInBothLayouts) {
  struct {
    const char* Codigo;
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
         c.modBCST = msPauta;
         c.vBCST = 10;
         c.pICMSST = 18;
         c.vICMSST = 1.8;
       },
       "<ICMS30><orig>0</orig><CST>30</CST><modBCST>5</modBCST><vBCST>10.00</vBCST>", "<modBCST>5</modBCST>"},
      {"40",
       [](TIcms& c) {
         c.vICMSDeson = 100;
         c.motDesICMS = "9";
       },
       "<vICMSDeson>100.00</vICMSDeson><motDesICMS>9</motDesICMS>", "<vICMS>100.00</vICMS><motDesICMS>9</motDesICMS>"},
      {"41", [](TIcms&) {}, "<ICMS40><orig>0</orig><CST>41</CST></ICMS40>",
       "<ICMS40><orig>0</orig><CST>41</CST></ICMS40>"},
      {"51",
       [](TIcms& c) {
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
      if (QByteArray(c.Codigo).size() == 3) n->Emitente()->CRT = QStringLiteral("1");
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
    iss.cListServ = v == tv310 ? QStringLiteral("14.01") : QStringLiteral("1401");
    iss.cSitTrib = QStringLiteral("R");
    iss.vDeducao = 10;
    TICMSUFDest& uf = *n->Produtos()[0]->Imposto()->ICMSUFDest();
    uf.vBCUFDest = 100;
    uf.pICMSUFDest = 17;
    uf.pICMSInter = 12;
    uf.pICMSInterPart = 100;
    uf.vICMSUFDest = 5;
    n->Produtos()[1]->Imposto()->II()->vII = 3;
    if (n->TotalISSQN()) {
      n->TotalISSQN()->vServ = 100;
      n->TotalISSQN()->vBC = 100;
      n->TotalISSQN()->vISS = 5;
    }
    if (n->TotalRetencaoTributos()) n->TotalRetencaoTributos()->vRetCSLL = 1;
    const TEscrita w = Escreve(*n);
    ASSERT_TRUE(w.Ok) << w.Erro.toStdString();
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
  EXPECT_FALSE(Escreve(*q).Xml.contains(QStringLiteral("<dest>")));
  // Layout 2.00 requires the recipient.
  auto m = Nota(tv200, TCaso::Venda);
  m->Destinatario()->SetCNPJCPF(QString());
  EXPECT_TRUE(Escreve(*m).Erro.contains(QStringLiteral("destinatário")));
}

TEST(EscritorV310V200, ObservationsAndExport) {
  for (TVersao v : {tv310, tv200}) {
    SCOPED_TRACE(v == tv310 ? "3.10" : "2.00");
    auto n = Nota(v, TCaso::Venda);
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
  }
}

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
      {"ST base mode without digit", tv310,
       [](TNotaFiscalEletronica& n) {
         TIcms& c = *n.Produtos()[0]->Imposto()->ICMS();
         c.SetCST("10");
         c.modBCST = msValorOperacao;
       },
       "modalidade da base de cálculo do ICMS-ST"},
      {"unset dDesemb", tv310,
       [](TNotaFiscalEletronica& n) {
         n.Produtos()[0]->DI()->nDI = "123";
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
    EXPECT_TRUE(w.Erro.startsWith(QStringLiteral("\n\r"))) << w.Erro.toStdString();
    EXPECT_TRUE(w.Erro.contains(QString::fromUtf8(c.Erro))) << w.Erro.toStdString();
    EXPECT_TRUE(w.Xml.isEmpty());
  }
}

}  // namespace
