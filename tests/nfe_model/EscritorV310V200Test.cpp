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

#include "NotaAjusteTeste.h"
#include "SefazLocalTeste.h"
#include "nfe/NFeSerializer.h"
#include "nfe/NfeKovoServer.h"
#include "tests/nfe/ApoioXml.h"
#include "util/QelTexto.h"
#include "util/QelUtils.h"

namespace {

QString Esquema(TVersao v) {
  return v == tv310 ? QStringLiteral(QUARN_REFDATA "/xsd/nfe-3.10/nfe_v3.10.xsd")
                    : QStringLiteral(QUARN_REFDATA "/xsd/nfe-2.00/nfe_v2.00.xsd");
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
        c.pICMS = 12;
        c.vICMS = ArredondaValor(-2, p.vProd * 0.12);
        c.pCredSN = 2.56;
        c.vCredICMSSN = ArredondaValor(-2, p.vProd * 0.0256);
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

// The written text read back into a new note.
std::unique_ptr<TNotaFiscalEletronica> Relida(const QString& Xml) {
  auto r = std::make_unique<TNotaFiscalEletronica>();
  QString erro;
  EXPECT_FALSE(CarregaNotaDeXML(Xml, *r, erro)) << erro.toStdString();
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
    // Read back: the registration and the print options come back (the payment entry is no
    // registration).
    auto r = Relida(w.Xml);
    EXPECT_EQ(r->RegDpec, n->RegDpec);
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
      {"quantity COFINS CST", tv310, [](TNotaFiscalEletronica& n) { n.Produtos()[0]->Imposto()->Cofins()->CST = "03"; },
       "CST de COFINS \"03\" (por quantidade)"},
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
    EXPECT_TRUE(w.Erro.startsWith(QStringLiteral("\n\r"))) << w.Erro.toStdString();
    EXPECT_TRUE(w.Erro.contains(QString::fromUtf8(c.Erro))) << w.Erro.toStdString();
    EXPECT_TRUE(w.Xml.isEmpty());
  }
}

// ---- Read-back through the readers ----------------------------------------------------------
//
// Every field that both the writer and the reader of the layout carry is compared. Left out,
// because the reader does not read them: the destination, final-consumer and presence
// indicators, the recipient's foreign id, IE indicator and IM, the DI's transport, AFRMM and
// intermediary fields, the IPI framing (cEnq, clEnq, seal), the interstate destination ICMS,
// the payments, the delivery place, the purchase and the export groups, the
// observation entries (only the program's print options and the DPEC registration are decoded),
// the observations for the tax authority; the 2.00 departure time
// (hSaiEnt) and the ISSQN situation. Instalments of value zero are not written.

// Whether the writers of 3.10 and 2.00 write the item's IPI: a code with a value, an untaxed code,
// code 50, or a code on an import.
bool IpiEscrito(const TIPI& Ipi, const QString& CFOP) {
  static const QStringList PorCodigo = {"01", "02", "03", "04", "05", "50", "51", "52", "53", "54", "55"};
  if (Ipi.CST().trimmed().isEmpty()) return false;
  return Ipi.vIPI != 0 || PorCodigo.contains(Ipi.CST()) || CFOP.startsWith(u'3');
}

bool PertoV310V200(double a, double b, int Casas) { return std::abs(a - b) <= 0.5 * std::pow(10.0, -Casas) + 1e-9; }

#define ESPERA_PERTO(a, b, casas) EXPECT_TRUE(PertoV310V200((a), (b), (casas))) << #a << " " << (a) << " != " << (b)

void ConfereLeitura(TNotaFiscalEletronica& o, TNotaFiscalEletronica& r, TVersao v) {
  const TIde& a = *o.Identificacao();
  const TIde& b = *r.Identificacao();
  EXPECT_EQ(r.Versao, v);
  EXPECT_EQ(r.ChaveDeAcessoAtual(), o.ChaveDeAcesso());
  EXPECT_EQ(b.cUF, a.cUF);
  EXPECT_EQ(b.cNF, a.cNF);
  EXPECT_EQ(b.natOp(), a.natOp());
  EXPECT_EQ(b.modNF, a.modNF);
  EXPECT_EQ(b.serie, a.serie);
  EXPECT_EQ(b.nNF, a.nNF);
  EXPECT_EQ(DateTimeToQDate(b.dhEmi), DateTimeToQDate(a.dhEmi));
  if (v == tv310) {
    EXPECT_EQ(DateTimeToQDateTime(b.dhEmi).time().second(), DateTimeToQDateTime(a.dhEmi).time().second());
  }
  EXPECT_EQ(b.tpNF, a.tpNF);
  EXPECT_EQ(b.cMunFG, a.cMunFG);
  EXPECT_EQ(b.tpEmis, a.tpEmis);
  EXPECT_EQ(b.cDV, a.cDV);
  EXPECT_EQ(b.tpAmb, a.tpAmb);
  EXPECT_EQ(b.finNFe, a.finNFe);
  EXPECT_EQ(b.verProc, a.verProc);
  EXPECT_EQ(b.NFref().Count(), a.NFref().Count());
  const TEmitente& e = *o.Emitente();
  const TEmitente& f = *r.Emitente();
  EXPECT_EQ(f.CNPJ(), e.CNPJ());
  EXPECT_EQ(f.xNome(), e.xNome());
  EXPECT_EQ(f.IE, e.IE);
  EXPECT_EQ(f.CRT, e.CRT);
  EXPECT_EQ(f.enderEmit()->xLgr(), e.enderEmit()->xLgr());
  EXPECT_EQ(f.enderEmit()->nro(), e.enderEmit()->nro());
  EXPECT_EQ(f.enderEmit()->cMun, e.enderEmit()->cMun);
  EXPECT_EQ(f.enderEmit()->UF(), e.enderEmit()->UF());
  EXPECT_EQ(f.enderEmit()->CEP, e.enderEmit()->CEP);
  const TDestinatario& d = *o.Destinatario();
  const TDestinatario& g = *r.Destinatario();
  EXPECT_EQ(g.xNome(), d.xNome());
  if (!d.CNPJCPF().trimmed().isEmpty() && d.CNPJCPF().toLongLong() != 0) {
    EXPECT_EQ(g.CNPJCPF(), d.CNPJCPF());
  }
  if (a.modNF == u"55") {
    EXPECT_EQ(g.enderDest()->xMun(), d.enderDest()->xMun());
    EXPECT_EQ(g.enderDest()->cMun, d.enderDest()->cMun);
    EXPECT_EQ(g.enderDest()->UF(), d.enderDest()->UF());
    EXPECT_EQ(g.IE(), d.IE());
  }
  ASSERT_EQ(r.Produtos().Count(), o.Produtos().Count());
  for (int i = 0; i < o.Produtos().Count(); ++i) {
    SCOPED_TRACE(i + 1);
    const TProduto& p = *o.Produtos()[i];
    const TProduto& q = *r.Produtos()[i];
    EXPECT_EQ(q.cProd(), p.cProd());
    EXPECT_EQ(q.xProd(), p.xProd());
    EXPECT_EQ(q.CFOP, p.CFOP);
    EXPECT_EQ(q.uCom, p.uCom);
    ESPERA_PERTO(q.qCom, p.qCom, 4);
    ESPERA_PERTO(q.vUnCom, p.vUnCom, v == tv310 ? 10 : 5);
    ESPERA_PERTO(q.vProd, p.vProd, 2);
    ESPERA_PERTO(q.qTrib, p.qTrib, 4);
    ESPERA_PERTO(q.vDesc, p.vDesc, 2);
    EXPECT_EQ(q.indTot, p.indTot);
    EXPECT_EQ(q.cProdANP, p.cProdANP);
    // A service item carries no ICMS.
    const TISSQN& iss = *p.Imposto()->ISSQN();
    const bool servico = std::abs(iss.vBC) > 0.001 || std::abs(iss.vISSQN) > 0.001 || !iss.cListServ.isEmpty() ||
                         !iss.cSitTrib.isEmpty();
    const TIcms& c = servico ? TIcms() : *p.Imposto()->ICMS();
    const TIcms& k = *q.Imposto()->ICMS();
    EXPECT_EQ(k.CST(), c.CST());
    EXPECT_EQ(k.orig, c.orig);
    // The values the group of the code carries (the model may hold others the group has not).
    const QString cst = c.CST();
    // The Simples Nacional "other" group carries its own block only with a base, and its ST
    // block without one; the credit of CSOSN 101, 201 and 900 is the model's own (900 writes it
    // with its ST block, or when it is set).
    const bool proprio = QStringList{"00", "10", "20", "51", "70", "90"}.contains(cst) || (cst == u"900" && c.vBC > 0);
    const bool st = QStringList{"10", "30", "70", "90", "201", "202", "203"}.contains(cst) ||
                    (cst == u"900" && (!(c.vBC > 0) || c.vBCST > 0));
    const bool retido = cst == u"60" || cst == u"500";
    if (proprio) {
      ESPERA_PERTO(k.vBC, c.vBC, 2);
      ESPERA_PERTO(k.pICMS, c.pICMS, 2);
      ESPERA_PERTO(k.vICMS, c.vICMS, 2);
      EXPECT_EQ(k.modBC, c.modBC);
    }
    if (st) {
      ESPERA_PERTO(k.vBCST, c.vBCST, 2);
      ESPERA_PERTO(k.pICMSST, c.pICMSST, 2);
      ESPERA_PERTO(k.vICMSST, c.vICMSST, 2);
      EXPECT_EQ(k.modBCST, c.modBCST);
      // The Simples Nacional groups carry no margin.
      if (cst.size() == 2) {
        ESPERA_PERTO(k.pMVAST, c.pMVAST, 2);
      }
    }
    if (retido) {
      ESPERA_PERTO(k.vBCSTRet, c.vBCSTRet, 2);
      ESPERA_PERTO(k.vICMSSTRet, c.vICMSSTRet, 2);
    }
    if (cst == u"101" || cst == u"201" || (cst == u"900" && (st || c.pCredSN != 0 || c.vCredICMSSN != 0))) {
      ESPERA_PERTO(k.pCredSN, c.pCredSN, 2);
      ESPERA_PERTO(k.vCredICMSSN, c.vCredICMSSN, 2);
    }
    const TIPI& ipi = *p.Imposto()->IPI();
    if (IpiEscrito(ipi, p.CFOP)) {
      EXPECT_EQ(q.Imposto()->IPI()->CST(), ipi.CST());
      // The IPI of CST 99 is written zero.
      ESPERA_PERTO(q.Imposto()->IPI()->vIPI, ipi.CST() == u"99" ? 0.0 : ipi.vIPI, 2);
      ESPERA_PERTO(q.Imposto()->IPI()->vBC, ipi.vBC, 2);
    }
    // A blank CST writes no group.
    EXPECT_EQ(q.Imposto()->Pis()->CST, p.Imposto()->Pis()->CST.trimmed());
    ESPERA_PERTO(q.Imposto()->Pis()->vPIS, p.Imposto()->Pis()->vPIS, 2);
    EXPECT_EQ(q.Imposto()->Cofins()->CST, p.Imposto()->Cofins()->CST.trimmed());
    ESPERA_PERTO(q.Imposto()->PisST()->vPIS, p.Imposto()->PisST()->vPIS, 2);
    ESPERA_PERTO(q.Imposto()->CofinsST()->vCOFINS, p.Imposto()->CofinsST()->vCOFINS, 2);
    ESPERA_PERTO(q.Imposto()->II()->vII, p.Imposto()->II()->vII, 2);
    // The returned tax is not written.
    ESPERA_PERTO(q.ImpostoDevolvido()->vIPIDevol, 0.0, 2);
    const TDI& di = *p.DI();
    if (!di.nDI.isEmpty() && !di.xLocDesemb.isEmpty() && !di.UFDesemb.isEmpty()) {
      EXPECT_EQ(q.DI()->nDI, di.nDI);
      EXPECT_EQ(q.DI()->dDI, di.dDI);
      EXPECT_EQ(q.DI()->dDesemb, di.dDesemb);
      EXPECT_EQ(q.DI()->UFDesemb, di.UFDesemb);
      EXPECT_EQ(q.DI()->cExportador, di.cExportador);
      EXPECT_EQ(q.DI()->nAdicao, di.nAdicao);
      EXPECT_EQ(q.DI()->nSeqAdic, di.nSeqAdic);
      EXPECT_EQ(q.DI()->cFabricante, di.cFabricante);
    }
    const TVeiculos& ve = *p.veicProd();
    if (!ve.chassi.isEmpty()) {
      EXPECT_EQ(q.veicProd()->chassi, ve.chassi);
      EXPECT_EQ(q.veicProd()->tpOp, ve.tpOp);
      EXPECT_EQ(q.veicProd()->anoMod, ve.anoMod);
      EXPECT_EQ(q.veicProd()->anoFab, ve.anoFab);
      EXPECT_EQ(q.veicProd()->nMotor, ve.nMotor);
      EXPECT_EQ(q.veicProd()->VIN, ve.VIN);
      EXPECT_EQ(q.veicProd()->cCorDENATRAN, ve.cCorDENATRAN);
    }
  }
  const TTotalICMS& t = *o.TotalICMS();
  const TTotalICMS& u = *r.TotalICMS();
  // The IPI total is zero when an item has IPI CST 99.
  bool ipi99 = false;
  for (const auto& p : o.Produtos()) ipi99 = ipi99 || p->Imposto()->IPI()->CST() == u"99";
  for (auto [x, y] : {std::pair{u.vBC, t.vBC},
                      {u.vICMS, t.vICMS},
                      {u.vBCST, t.vBCST},
                      {u.vST, t.vST},
                      {u.vProd, t.vProd},
                      {u.vFrete, t.vFrete},
                      {u.vDesc, t.vDesc},
                      {u.vII, t.vII},
                      {u.vIPI, ipi99 ? 0.0 : t.vIPI},
                      {u.vPIS, t.vPIS},
                      {u.vCOFINS, t.vCOFINS},
                      {u.vOutro, t.vOutro},
                      {u.vNF, t.vNF}})
    ESPERA_PERTO(x, y, 2);
  const TFrete& fr = *o.Frete();
  const TFrete& fs = *r.Frete();
  const bool consumidor = a.modNF == u"65";
  EXPECT_EQ(fs.modFrete, consumidor ? pcSemFrete : fr.modFrete);
  if (!consumidor && fr.modFrete != pcSemFrete) {
    EXPECT_EQ(fs.CNPFCPF(), fr.CNPFCPF());
    EXPECT_EQ(fs.xNome(), fr.xNome());
    EXPECT_EQ(fs.placa, fr.placa);
    EXPECT_EQ(fs.qVol, fr.qVol);
    EXPECT_EQ(fs.esp, NormalizaTextoUnicode(fr.esp, QString(), false));  // written normalised
    ESPERA_PERTO(fs.pesoB, fr.pesoB, 3);
    if (v == tv310) {
      ESPERA_PERTO(fs.vICMSRet, fr.vICMSRet, 2);
      EXPECT_EQ(fs.CFOP, fr.CFOP);
      EXPECT_EQ(fs.cMunFG, fr.cMunFG);
    }
  }
  // Instalments of value zero are not written, nor those of a consumer invoice.
  QList<const TTitulo*> escritos;
  for (const auto& x : o.Titulos())
    if (x->vDup != 0 && !consumidor) escritos << x.get();
  ASSERT_EQ(r.Titulos().Count(), escritos.size());
  for (int i = 0; i < escritos.size(); ++i) {
    EXPECT_EQ(r.Titulos()[i]->nDup, escritos[i]->nDup);
    EXPECT_EQ(r.Titulos()[i]->dVenc, escritos[i]->dVenc);
    ESPERA_PERTO(r.Titulos()[i]->vDup, escritos[i]->vDup, 2);
  }
  EXPECT_EQ(r.infCpl(), o.infCpl());
  // The registration travels in the additional information, written only with texts or
  // observations.
  const bool adicional = !o.infAdFisco().isEmpty() || !o.infCpl().isEmpty() || !o.ObsCont().isEmpty();
  EXPECT_EQ(r.RegDpec, adicional ? o.RegDpec : QString());
}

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
      auto r = Relida(Assinado(w.Xml, n->ChaveDeAcesso()));
      ConfereLeitura(*n, *r, v);
    }
}

// The base modes of the Simples Nacional groups with ST, every code of each: the note read back
// holds the modes it was written with (the ST one in modBCST, the own one of CSOSN 900 in modBC),
// and the ICMS read back, written again, gives the same ICMS groups.
TEST(EscritorV310V200, SimplesBaseModesReadBackAndWriteAgainUnchanged) {
  auto Icms = [](const QString& Xml) {
    QStringList r;
    static const QRegularExpression re(QStringLiteral("<ICMS>.*?</ICMS>"));
    for (auto it = re.globalMatch(Xml); it.hasNext();) r << it.next().captured(0);
    return r;
  };
  struct {
    const char* Codigo;
    double vBC, vBCST;
  } grupos[] = {{"201", 0, 140}, {"202", 0, 140}, {"900", 100, 140}, {"900", 0, 140}};
  for (TVersao v : {tv310, tv200})
    for (const auto& g : grupos)
      for (int st = msPrecoTabelado; st <= msPauta; ++st) {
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
        EXPECT_EQ(w.Xml.count(QStringLiteral("<modBCST>%1</modBCST>").arg(st)), 2) << w.Xml.toStdString();
        const QStringList erros = SchemaErrors(Assinado(w.Xml, n->ChaveDeAcesso()).toUtf8(), Esquema(v));
        EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString() << "\n" << w.Xml.toStdString();
        auto r = Relida(w.Xml);
        ASSERT_EQ(r->Produtos().Count(), n->Produtos().Count());
        for (int i = 0; i < r->Produtos().Count(); ++i) {
          const TIcms& k = *r->Produtos()[i]->Imposto()->ICMS();
          EXPECT_EQ(k.modBCST, static_cast<TModDetBaseCalculoICMSST>(st));
          if (g.vBC > 0) {
            EXPECT_EQ(k.modBC, modo);
          }
        }
        for (int i = 0; i < r->Produtos().Count(); ++i)
          *n->Produtos()[i]->Imposto()->ICMS() = *r->Produtos()[i]->Imposto()->ICMS();
        const TEscrita outra = Escreve(*n);
        ASSERT_TRUE(outra.Ok) << outra.Erro.toStdString();
        EXPECT_EQ(Icms(outra.Xml), Icms(w.Xml));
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
    n->Emitente()->enderEmit()->SetUF(QStringLiteral("SC"));
    TProduto& p = *n->Produtos()[0];
    p.cProdANP = QStringLiteral("210203001");
    p.CFOP = QStringLiteral("5656");
    TPISST& pisst = *p.Imposto()->PisST();
    pisst.vBC = 100;
    pisst.pPIS = 1.65;
    pisst.vPIS = 1.65;
    p.Imposto()->CofinsST()->vBC = 100;
    p.Imposto()->CofinsST()->pCOFINS = 7.6;
    p.Imposto()->CofinsST()->vCOFINS = 7.6;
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
    n->TotalICMS()->vIPI = 17;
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
  f.close();
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral("xmlsec1"),
          {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), Ca, QStringLiteral("--id-attr:Id"),
           QStringLiteral("http://www.portalfiscal.inf.br/nfe:infNFe"), arq});
  p.waitForFinished(60000);
  Saida = QString::fromUtf8(p.readAll());
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Signed through the connector with the local authority's test certificate: the signature sits
// in the XML-DSig namespace, the document validates and verifies, and it still reads back.
TEST(EscritorV310V200, SignedThroughTheConnectorValidatesAndReadsBack) {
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
    a.Versao = v == tv310 ? QStringLiteral("3.10") : QStringLiteral("2.00");
    a.SetCnpj(n->Emitente()->CNPJ());
    a.TipoAssinatura = QStringLiteral("LN");
    a.XmlNfe = w.Xml;
    ASSERT_TRUE(a.Executa()) << a.Motivo().toStdString() << " " << a.Detalhe().toStdString();
    const QString assinada = a.XmlRetorno();
    EXPECT_TRUE(assinada.contains(QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"")))
        << assinada.toStdString();
    const QStringList erros = SchemaErrors(assinada.toUtf8(), Esquema(v));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    QString saida;
    EXPECT_TRUE(AssinaturaConfereV310V200(assinada, sefaz.Ca(), saida)) << saida.toStdString();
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
        icms.modBC = miValorOperacao;
        icms.vBC = 100;
        icms.pICMS = 12;
        icms.vICMS = 12;
        icms.modBCST = msMargemValorAgregado;
        icms.vBCST = c.vBCST;
        icms.pICMSST = 18;
        icms.vICMSST = 13.2;
        icms.vBCSTRet = 50;
        icms.vICMSSTRet = 9;
        icms.pCredSN = 2;
        icms.vCredICMSSN = 1.5;
      }
      const TEscrita w = Escreve(*n);
      if (!*c.Contem) {
        EXPECT_FALSE(w.Ok);
        EXPECT_TRUE(w.Erro.contains(QStringLiteral("CST de ICMS \"%1\"").arg(codigo))) << w.Erro.toStdString();
        EXPECT_TRUE(w.Xml.isEmpty());
        continue;
      }
      ASSERT_TRUE(w.Ok) << w.Erro.toStdString();
      EXPECT_TRUE(w.Xml.contains(QStringLiteral("<CRT>%1</CRT>").arg(QLatin1String(c.CRT))));
      EXPECT_EQ(w.Xml.count(QLatin1String(c.Contem)), 2) << c.Contem << "\n" << w.Xml.toStdString();
      EXPECT_EQ(w.Xml.contains(QStringLiteral("<ICMSSN")), codigo.size() == 3);
      const QStringList erros = SchemaErrors(Assinado(w.Xml, n->ChaveDeAcesso()).toUtf8(), Esquema(v));
      EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString() << "\n" << w.Xml.toStdString();
      EXPECT_EQ(Vazios(w.Xml), QStringList());
      auto r = Relida(w.Xml);
      ConfereLeitura(*n, *r, v);
    }
  }
}

// The writer's rules of layouts 3.10 and 2.00, a case each: what a note gets, what it does not,
// and the parts refused because the layout has no valid form for them. Every document written
// validates against the official schema of its layout and reads back.
TEST(EscritorV310V200, WriterCasesFollowTheirRulesAndValidate) {
  using TAltera = std::function<void(TNotaFiscalEletronica&)>;
  auto SemInfAdic = [](TNotaFiscalEletronica& n) {
    n.SetinfCpl(QString());
    n.SetinfAdFisco(QString());
  };
  struct {
    const char* Nome;
    QList<TVersao> Versoes;
    TCaso Caso;
    TAltera Altera;
    QStringList Contem;
    QStringList NaoContem;
    const char* Erro;  // set: the write fails with this text
  } casos[] = {
      {"IPI CST 99 written zero in the item and the total",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         TIPI& ipi = *n.Produtos()[0]->Imposto()->IPI();
         ipi.SetCST(QStringLiteral("99"));
         ipi.vBC = 100;
         ipi.pIPI = 7;
         ipi.vIPI = 7;
         n.TotalICMS()->vIPI = 7;
       },
       {"<vIPI>0.00</vIPI></IPITrib>", "<vII>0.00</vII><vIPI>0.00</vIPI><vPIS>"},
       {"<vIPI>7.00</vIPI>"},
       nullptr},
      {"destination-state totals each on its own",
       {tv310},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.TotalICMS()->vICMSUFDest = 5; },
       {"<vICMSDeson>0.00</vICMSDeson><vICMSUFDest>5.00</vICMSUFDest><vBCST>"},
       {"<vFCPUFDest>", "<vICMSUFRemet>"},
       nullptr},
      {"consumer invoice: payments, no instalments",
       {tv310},
       TCaso::NFCe,
       [](TNotaFiscalEletronica& n) {
         TTitulo* t = n.Titulos().Add();
         t->nDup = QStringLiteral("001");
         t->dVenc = EncodeDate(2027, 1, 17);
         t->vDup = 100;
       },
       {"<pag><tPag>01</tPag>"},
       {"<cobr>", "<dup>"},
       nullptr},
      {"consumer invoice without payments",
       {tv310},
       TCaso::NFCe,
       [](TNotaFiscalEletronica& n) { n.Pag().Clear(); },
       {"<transp><modFrete>9</modFrete></transp>"},
       {"<pag>"},
       nullptr},
      {"ordinary invoice: instalments, no payments",
       {tv310},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         auto* pag = n.Pag().Add();
         pag->tPag = 1;
         pag->vPag = 10;
       },
       {"<cobr><dup><nDup>001</nDup>"},
       {"<pag>"},
       nullptr},
      {"instalments all of value zero: no cobr",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.Titulos()[1]->vDup = 0; },
       {"<transp>"},
       {"<cobr>"},
       nullptr},
      {"export data without additional information: no exporta",
       {tv310, tv200},
       TCaso::Venda,
       [SemInfAdic](TNotaFiscalEletronica& n) {
         SemInfAdic(n);
         n.RegDpec = QStringLiteral("123456789012345");
         n.Exporta()->UFEmbarq = QStringLiteral("SC");
         n.Exporta()->xLocEmbarq = QStringLiteral("Porto de Itajai");
       },
       {"<transp>"},
       {"<infAdic>", "<exporta>", "REGDPEC"},
       nullptr},
      {"export data with additional information",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         n.Exporta()->UFEmbarq = QStringLiteral("SC");
         n.Exporta()->xLocEmbarq = QStringLiteral("Porto de Itajai");
       },
       {"</infAdic><exporta><"},
       {},
       nullptr},
      {"the note's observations for the tax authority are not written",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         TObsFisco* o = n.ObsFisco().Add();
         o->xCampo = QStringLiteral("PROCESSO");
         o->xTexto = QStringLiteral("123/2026");
       },
       {"<infAdic><infCpl>"},
       {"<obsFisco", "PROCESSO"},
       nullptr},
      {"purchase: the commitment note alone",
       {tv310},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         n.xNEmp = QStringLiteral("NE2026");
         n.xPedEmp = QStringLiteral("PED77");
         n.xCont = QStringLiteral("CT1");
         n.Compra()->xCont = QStringLiteral("CT2");
       },
       {"<compra><xNEmp>NE2026</xNEmp></compra>"},
       {"<xPed>PED77", "<xCont>"},
       nullptr},
      {"purchase without a commitment note: no compra",
       {tv310},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         n.xPedEmp = QStringLiteral("PED77");
         n.Compra()->xNEmp = QStringLiteral("NE1");
       },
       {"<infAdic>"},
       {"<compra>"},
       nullptr},
      {"no genero in 2.00",
       {tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.Produtos()[0]->genero = QStringLiteral("87"); },
       {"<NCM>87089990</NCM><CFOP>"},
       {"<genero>"},
       nullptr},
      {"import declaration without its state of clearance: no DI",
       {tv310, tv200},
       TCaso::Importacao,
       [](TNotaFiscalEletronica& n) {
         for (int i = 0; i < n.Produtos().Count(); ++i) n.Produtos()[i]->DI()->UFDesemb = QString();
       },
       {"<II><vBC>"},
       {"<DI>"},
       nullptr},
      {"import declaration: intermediation 3 with the issuer's CNPJ and state",
       {tv310},
       TCaso::Importacao,
       [](TNotaFiscalEletronica& n) {
         for (int i = 0; i < n.Produtos().Count(); ++i) {
           TDI& di = *n.Produtos()[i]->DI();
           di.tpIntermedio = QStringLiteral("1");
           di.CNPJ = QStringLiteral("07504505000132");
           di.UFTerceiro = QStringLiteral("PR");
         }
       },
       {"<tpIntermedio>3</tpIntermedio><CNPJ>11222333000181</CNPJ><UFTerceiro>SC</UFTerceiro><cExportador>"},
       {"<tpIntermedio>1", "<UFTerceiro>PR"},
       nullptr},
      {"vehicle type as its plain number; years with four digits",
       {tv310, tv200},
       TCaso::Veiculo,
       [](TNotaFiscalEletronica& n) { n.Produtos()[0]->veicProd()->anoFab = 0; },
       {"<tpVeic>6</tpVeic>", "<anoMod>2026</anoMod><anoFab>0000</anoFab>", "<VIN>N</VIN>",
        "<cCorDENATRAN>10</cCorDENATRAN>"},
       {"<tpVeic>06</tpVeic>"},
       nullptr},
      {"new vehicle without VIN refused, naming the item",
       {tv310, tv200},
       TCaso::Veiculo,
       [](TNotaFiscalEletronica& n) { n.Produtos()[0]->veicProd()->VIN = QString(); },
       {},
       {},
       "O item 1 (V000001) é um veículo novo sem VIN (R remarcado, N normal)."},
      {"new vehicle without DENATRAN colour refused, naming the item",
       {tv310, tv200},
       TCaso::Veiculo,
       [](TNotaFiscalEletronica& n) { n.Produtos()[0]->veicProd()->cCorDENATRAN = QStringLiteral(" "); },
       {},
       {},
       "O item 1 (V000001) é um veículo novo sem a cor DENATRAN."},
      {"IPI of an untaxed code and of code 50 written at zero",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         n.Produtos()[0]->Imposto()->IPI()->SetCST(QStringLiteral("50"));
         n.Produtos()[1]->Imposto()->IPI()->SetCST(QStringLiteral("05"));
       },
       {"<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>0.00</vBC><pIPI>0.00</pIPI><vIPI>0.00</vIPI></IPITrib></IPI>",
        "<IPI><cEnq>999</cEnq><IPINT><CST>05</CST></IPINT></IPI>"},
       {},
       nullptr},
      {"no IPI for taxed codes 00 and 49 without value, a framing code set",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         for (int i = 0; i < 2; ++i) {
           TIPI& ipi = *n.Produtos()[i]->Imposto()->IPI();
           ipi.SetCST(i == 0 ? QStringLiteral("00") : QStringLiteral("49"));
           ipi.cEnq = QStringLiteral("999");
           ipi.vBC = 100;
         }
       },
       {"<imposto><ICMS>"},
       {"<IPI>"},
       nullptr},
      {"no IPI for code 99 without value, a framing code set",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         TIPI& ipi = *n.Produtos()[0]->Imposto()->IPI();
         ipi.SetCST(QStringLiteral("99"));
         ipi.cEnq = QStringLiteral("301");
       },
       {"<imposto><ICMS>"},
       {"<IPI>"},
       nullptr},
      {"import: IPI of a code at zero, the import tax without values; no IPI without a code",
       {tv310, tv200},
       TCaso::Importacao,
       [](TNotaFiscalEletronica& n) {
         n.Produtos()[0]->Imposto()->IPI()->SetCST(QStringLiteral("00"));
         TII& ii = *n.Produtos()[1]->Imposto()->II();
         ii.vBC = ii.vII = 0;
       },
       {"<IPI><cEnq>999</cEnq><IPITrib><CST>00</CST><vBC>0.00</vBC><pIPI>0.00</pIPI><vIPI>0.00</vIPI></IPITrib></IPI>"
        "<II>",
        "</ICMS><II><vBC>0.00</vBC><vDespAdu>0.00</vDespAdu><vII>0.00</vII><vIOF>0.00</vIOF></II>"},
       {},
       nullptr},
      {"import tax base and expenses without a value, not an import: no II",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         n.Produtos()[0]->Imposto()->II()->vBC = 100;
         n.Produtos()[0]->Imposto()->II()->vDespAdu = 5;
       },
       {"<imposto><ICMS>"},
       {"<II>"},
       nullptr},
      {"service item on an import CFOP: no II; the incentive indicator 2",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         TProduto& p = *n.Produtos()[1];
         p.CFOP = QStringLiteral("3102");
         TISSQN& iss = *p.Imposto()->ISSQN();
         iss.vBC = 100;
         iss.vAliq = 5;
         iss.vISSQN = 5;
         iss.cMunFG = 4205407;
         iss.cListServ = n.Versao == tv310 ? QStringLiteral("14.01") : QStringLiteral("1401");
         iss.indIncentivo = 1;
       },
       {"<ISSQN><vBC>100.00</vBC>"},
       {"<II>", "<indIncentivo>1"},
       nullptr},
      {"empty PIS and COFINS CST: no groups in 3.10",
       {tv310},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         for (int i = 0; i < 2; ++i) {
           TImposto& im = *n.Produtos()[i]->Imposto();
           im.Pis()->CST = QString();
           im.Pis()->vPIS = 0;
           im.Cofins()->CST = QStringLiteral(" ");
         }
       },
       {"</ICMS></imposto>"},
       {"<PIS>", "<COFINS>", "<CST>49</CST>"},
       nullptr},
      {"empty PIS CST refused in 2.00, naming the item",
       {tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.Produtos()[1]->Imposto()->Pis()->CST = QString(); },
       {},
       {},
       "O item 2 (P000002) não tem o CST do PIS."},
      {"empty COFINS CST refused in 2.00, naming the item",
       {tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.Produtos()[0]->Imposto()->Cofins()->CST = QString(); },
       {},
       {},
       "O item 1 (P000001) não tem o CST da COFINS."},
      {"a 2.00 service item with IPI refused, naming the item",
       {tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         TProduto& p = *n.Produtos()[1];
         TISSQN& iss = *p.Imposto()->ISSQN();
         iss.vBC = 100;
         iss.vAliq = 5;
         iss.vISSQN = 5;
         iss.cMunFG = 4205407;
         iss.cListServ = QStringLiteral("1401");
         TIPI& ipi = *p.Imposto()->IPI();
         ipi.SetCST(QStringLiteral("50"));
         ipi.vBC = 100;
         ipi.pIPI = 10;
         ipi.vIPI = 10;
       },
       {},
       {},
       "O item 2 (P000002) é um serviço (ISSQN) com IPI, que o leiaute 2.00 não comporta."},
      {"IPI, PIS and COFINS rates with two decimals",
       {tv310, tv200},
       TCaso::Veiculo,
       [](TNotaFiscalEletronica& n) {
         TCOFINS& c = *n.Produtos()[0]->Imposto()->Cofins();
         c.CST = QStringLiteral("01");
         c.vBC = n.Produtos()[0]->vProd;
         c.pCOFINS = 7.6;
         c.vCOFINS = ArredondaValor(-2, c.vBC * 0.076);
       },
       {"<pIPI>7.00</pIPI>", "<pPIS>1.65</pPIS>", "<pCOFINS>7.60</pCOFINS>"},
       {"<pPIS>1.6500</pPIS>"},
       nullptr},
      {"seals counted whenever there are any",
       {tv310, tv200},
       TCaso::Veiculo,
       [](TNotaFiscalEletronica& n) { n.Produtos()[0]->Imposto()->IPI()->qSelo = 3; },
       {"<IPI><qSelo>3</qSelo><cEnq>999</cEnq>"},
       {"<cSelo>"},
       nullptr},
      {"a seal code without seals: no count",
       {tv310, tv200},
       TCaso::Veiculo,
       [](TNotaFiscalEletronica& n) { n.Produtos()[0]->Imposto()->IPI()->cSelo = QStringLiteral("SELO01"); },
       {"<IPI><cSelo>SELO01</cSelo><cEnq>999</cEnq>"},
       {"<qSelo>"},
       nullptr},
      {"an entry with the buyer present in the issuer's state: the pick-up place, no delivery place",
       {tv310},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         n.Identificacao()->tpNF = tnEntrada;
         n.Destinatario()->enderDest()->SetUF(n.Emitente()->enderEmit()->UF());
       },
       {"<idDest>1</idDest>", "</dest><retirada><CNPJ>07504505000132</CNPJ><xLgr>"},
       {"<entrega>"},
       nullptr},
      {"the note's own destination 2 in one state: the delivery place",
       {tv310},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         n.Identificacao()->idDest = 2;
         n.Destinatario()->enderDest()->SetUF(n.Emitente()->enderEmit()->UF());
       },
       {"<idDest>2</idDest>", "</dest><entrega><CNPJ>07504505000132</CNPJ><xLgr>"},
       {"<retirada>"},
       nullptr},
      {"a 2.00 note without freight writes no carrier, vehicle or volume",
       {tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.Frete()->modFrete = pcSemFrete; },
       {"<transp><modFrete>9</modFrete></transp>"},
       {"<transporta>", "<veicTransp>", "<vol>"},
       nullptr},
      {"a non-contributor's registration is written",
       {tv310},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.Destinatario()->indIEDest = QStringLiteral("9"); },
       {"<indIEDest>9</indIEDest><IE>9044016688</IE>"},
       {},
       nullptr},
      {"a final consumer's registration is written",
       {tv310},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         n.Destinatario()->indIEDest = QString();
         n.Identificacao()->indFinal = QStringLiteral("1");
       },
       {"<indFinal>1</indFinal>", "<indIEDest>9</indIEDest><IE>9044016688</IE>"},
       {},
       nullptr},
      {"a foreign recipient's unset country code as held in 3.10",
       {tv310},
       TCaso::Importacao,
       [](TNotaFiscalEletronica& n) { n.Destinatario()->enderDest()->cPais = 0; },
       {"<cPais>0</cPais><xPais>ALEMANHA</xPais>"},
       {"<cPais>1058</cPais><xPais>ALEMANHA"},
       nullptr},
      {"a foreign recipient's unset country code is Brazil's in 2.00",
       {tv200},
       TCaso::Importacao,
       [](TNotaFiscalEletronica& n) { n.Destinatario()->enderDest()->cPais = 0; },
       {"<cPais>1058</cPais><xPais>ALEMANHA</xPais>"},
       {},
       nullptr},
      {"a foreign recipient without a country name writes none in 2.00",
       {tv200},
       TCaso::Importacao,
       [](TNotaFiscalEletronica& n) { n.Destinatario()->enderDest()->SetxPais(QString()); },
       {"<cPais>230</cPais><fone>4833334444</fone></enderDest>"},
       {"<cPais>230</cPais><xPais>"},
       nullptr},
      {"an issuer with a blank country name writes none in 2.00",
       {tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.Emitente()->enderEmit()->SetxPais(QStringLiteral("  ")); },
       {"<cPais>1058</cPais><fone>4833334444</fone></enderEmit>"},
       {"</xPais><fone>4833334444</fone></enderEmit>"},
       nullptr},
      {"a foreign recipient without a country name is Brazil's in 3.10",
       {tv310},
       TCaso::Importacao,
       [](TNotaFiscalEletronica& n) { n.Destinatario()->enderDest()->SetxPais(QString()); },
       {"<cPais>230</cPais><xPais>BRASIL</xPais>"},
       {},
       nullptr},
      {"the recipient's e-mail in 3.10",
       {tv310},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.Destinatario()->SetEmail(QStringLiteral("fiscal@cliente.com.br")); },
       {"<email>fiscal@cliente.com.br</email></dest>"},
       {},
       nullptr},
      {"no e-mail in the 2.00 recipient",
       {tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.Destinatario()->SetEmail(QStringLiteral("fiscal@cliente.com.br")); },
       {"<IE>9044016688</IE></dest>"},
       {"<email>", "fiscal@cliente"},
       nullptr},
      {"a DPEC note without a reason keeps its own contingency moment in 2.00",
       {tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         n.Identificacao()->tpEmis = feDPEC;
         n.Identificacao()->dhCont = EncodeDate(2026, 12, 17) + EncodeTime(9, 30, 0, 0);
         n.Identificacao()->SetxJust(QString());
       },
       {"<verProc>", "<dhCont>2026-12-17T09:30:00</dhCont>"
                     "<xJust>Contingencia em funcao de problemas tecnico de internet</xJust></ide>"},
       {},
       nullptr},
      {"the text for the tax authority normalised",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.SetinfAdFisco(QStringLiteral("Ajuste & acerto")); },
       {"<infAdic><infAdFisco>Ajuste e acerto</infAdFisco><infCpl>"},
       {"&amp;"},
       nullptr},
      {"no approximate tax total in the item",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.Produtos()[0]->Imposto()->vTotTrib = 12.34; },
       {"<imposto><ICMS>"},
       {"<vTotTrib>"},
       nullptr},
      {"a tax regime code outside 1-3 refused in 3.10",
       {tv310},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.Emitente()->CRT = QStringLiteral("4"); },
       {},
       {},
       "O regime tributário (CRT) \"4\" do emitente não existe no leiaute 3.10."},
      {"a tax regime code outside 1-3 refused in 2.00",
       {tv200},
       TCaso::Simples,
       [](TNotaFiscalEletronica& n) { n.Emitente()->CRT = QStringLiteral("0"); },
       {},
       {},
       "O regime tributário (CRT) \"0\" do emitente não existe no leiaute 2.00."},
      {"empty taxable unit: the commercial one",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.Produtos()[0]->uTrib = QString(); },
       {"<uTrib>UN</uTrib>"},
       {"<uTrib></uTrib>"},
       nullptr},
      {"the volumes' kind and brand normalised",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         n.Frete()->esp = QStringLiteral("Caixões");
         n.Frete()->marca = QStringLiteral("Peças São João");
       },
       {"<esp>Caixoes</esp><marca>Pecas Sao Joao</marca>"},
       {"Caixões", "Peças"},
       nullptr},
      {"blank carrier IE not written in 2.00",
       {tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.Frete()->SetIE(QString()); },
       {"<transporta><CNPJ>07504505000132</CNPJ><xNome>"},
       {"</xNome><IE>"},
       nullptr},
      {"empty NCM refused, naming the item",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.Produtos()[1]->SetNCM(QString()); },
       {},
       {},
       "O item 2 (P000002) não tem NCM."},
      {"freight by the sender's own means refused",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.Frete()->modFrete = pcProprioRemetente; },
       {},
       {},
       "modalidade do frete"},
      {"unknown payment kind refused",
       {tv310},
       TCaso::NFCe,
       [](TNotaFiscalEletronica& n) { n.Pag()[0]->tPag = 7; },
       {},
       {},
       "forma de pagamento 7"},
      {"note without items refused",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.Produtos().Clear(); },
       {},
       {},
       "não tem itens"},
      {"import declaration without its dates refused",
       {tv310, tv200},
       TCaso::Importacao,
       [](TNotaFiscalEletronica& n) { n.Produtos()[0]->DI()->dDesemb = 0; },
       {},
       {},
       "desembaraço"},
  };
  for (const auto& c : casos) {
    for (TVersao v : c.Versoes) {
      SCOPED_TRACE(QStringLiteral("%1, layout %2").arg(QString::fromUtf8(c.Nome), v == tv310 ? u"3.10" : u"2.00").toStdString());
      auto n = Nota(v, c.Caso);
      c.Altera(*n);
      const TEscrita w = Escreve(*n);
      if (c.Erro) {
        EXPECT_FALSE(w.Ok);
        EXPECT_TRUE(w.Erro.contains(QString::fromUtf8(c.Erro))) << w.Erro.toStdString();
        EXPECT_TRUE(w.Xml.isEmpty());
        continue;
      }
      // A row that fails to write does not hide the rows after it.
      EXPECT_TRUE(w.Ok) << w.Erro.toStdString();
      if (!w.Ok) continue;
      for (const QString& t : c.Contem) EXPECT_TRUE(w.Xml.contains(t)) << t.toStdString() << "\n" << w.Xml.toStdString();
      for (const QString& t : c.NaoContem) EXPECT_FALSE(w.Xml.contains(t)) << t.toStdString();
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
  p.veicProd()->VIN = QString();
  p.veicProd()->cCorDENATRAN = QString();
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
    ipi.cEnq = i == 0 ? QStringLiteral("999") : QString();
    ipi.qSelo = 3;
  }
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
    n->xNEmp = QStringLiteral("NE2026");
    // The place of shipment is required with the state: an export group without it is refused.
    n->Exporta()->UFEmbarq = QStringLiteral("SC");
    n->Exporta()->xLocEmbarq = QString();
    const TEscrita w = Escreve(*n);
    EXPECT_FALSE(w.Ok);
    EXPECT_TRUE(w.Erro.startsWith(QStringLiteral("\n\r"))) << w.Erro.toStdString();
    EXPECT_TRUE(w.Erro.contains(v == tv310 ? QStringLiteral("\"xLocExporta\"") : QStringLiteral("\"xLocEmbarq\"")))
        << w.Erro.toStdString();
    EXPECT_TRUE(w.Xml.contains(QStringLiteral("<infAdic><infCpl>"))) << w.Xml.toStdString();
    EXPECT_EQ(w.Xml.contains(QStringLiteral("</exporta><compra><xNEmp>NE2026</xNEmp></compra></infNFe>")), v == tv310)
        << w.Xml.toStdString();
    EXPECT_TRUE(w.Xml.endsWith(QStringLiteral("</infNFe></NFe>")));
  }
}

}  // namespace
