// The writers of layouts 4.00, 3.10 and 2.00 against committed reference documents: notes that
// together carry every group the writers know (items of each kind, references, transport,
// billing and payment, additional information, export, purchase, authorised readers) are
// written, compared byte for byte with the files of tests/nfe_model/referencia and validated
// against the official schema of their layout. With QUARN_GRAVA_REFERENCIA set in the
// environment the test writes the files instead (to refresh them after an intended change).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "NotaAjusteTeste.h"
#include "nfe/NFeSerializer.h"
#include "tests/nfe/ApoioXml.h"
#include "util/QelUtils.h"

namespace {

// Any value other than tv400 and tv310 falls to the 2.00 schema, so a new layout needs its own
// case here, or its documents would be checked against the wrong rules. QUARN_REFDATA has to be a
// string literal, because it is joined to the path at compile time.
QString EsquemaReferencia(TVersao v) {
  switch (v) {
    case tv400:
      return QStringLiteral(QUARN_REFDATA "/xsd/nfe-4.00/nfe_v4.00.xsd");
    case tv310:
      return QStringLiteral(QUARN_REFDATA "/xsd/nfe-3.10/nfe_v3.10.xsd");
    default:
      return QStringLiteral(QUARN_REFDATA "/xsd/nfe-2.00/nfe_v2.00.xsd");
  }
}

// Fills ICMS at 12%, PIS at 1.65% and COFINS at 7.6% over p.vProd, which must be set before the
// call. A product of 25.00 gives 3.00, 0.41 and 1.90. CST goes to the ICMS alone and may have two
// digits or the three of the Simples Nacional. A caller that needs other PIS and COFINS codes or a
// zero base must set them after this call, which overwrites them.
void TributosReferencia(TProduto& p, const char* CST) {
  TIcms& c = *p.Imposto()->ICMS();
  c.orig = QStringLiteral("0");
  c.SetCST(QLatin1String(CST));
  c.modBC = miValorOperacao;
  c.vBC = p.vProd;
  c.pICMS = 12;
  c.vICMS = ArredondaValor(-2, p.vProd * 0.12);
  p.Imposto()->Pis()->CST = QStringLiteral("01");
  p.Imposto()->Pis()->vBC = p.vProd;
  p.Imposto()->Pis()->pPIS = 1.65;
  p.Imposto()->Pis()->vPIS = ArredondaValor(-2, p.vProd * 0.0165);
  p.Imposto()->Cofins()->CST = QStringLiteral("01");
  p.Imposto()->Cofins()->vBC = p.vProd;
  p.Imposto()->Cofins()->pCOFINS = 7.6;
  p.Imposto()->Cofins()->vCOFINS = ArredondaValor(-2, p.vProd * 0.076);
}

// Adds an item and returns a reference to it; the note keeps the ownership, so the reference must
// not outlive the note. The value is quantity times price, rounded: 40 x 6.199 = 247.96.
// Commercial and taxable units are equal, so a caller with another unit changes both, as for the
// fuel. Taxes are left to TributosReferencia, which needs the vProd set here.
TProduto& ItemReferencia(TNotaFiscalEletronica& n, const QString& Codigo, const QString& NCM, double Qtde,
                         double Unitario) {
  TProduto& p = *n.Produtos().Add();
  p.SetcProd(Codigo);
  p.SetxProd(QStringLiteral("ITEM %1 DE REFERÊNCIA").arg(Codigo));
  p.SetNCM(NCM);
  p.CFOP = QStringLiteral("6102");
  p.uCom = QStringLiteral("UN");
  p.qCom = Qtde;
  p.vUnCom = Unitario;
  p.vProd = ArredondaValor(-2, Qtde * Unitario);
  p.uTrib = QStringLiteral("UN");
  p.qTrib = Qtde;
  p.vUnTrib = Unitario;
  p.indTot = 1;
  return p;
}

// A sale of parts, a vehicle, fuel and a service between two states, with every group of the
// note set.
std::unique_ptr<TNotaFiscalEletronica> NotaCompleta(TVersao Versao) {
  auto n = NotaAjuste(1, 801, TTipoAjuste::taVeiculos);
  n->Versao = Versao;
  TIde& ide = *n->Identificacao();
  ide.tpNF = tnSaida;
  ide.finNFe = fnNormal;
  ide.tpAmb = taProducao;
  ide.idDest = 2;
  ide.indFinal = QStringLiteral("0");
  ide.indPres = QStringLiteral("1");
  ide.dhSaiEnt = EncodeDate(2026, 12, 17) + EncodeTime(10, 0, 0, 0);
  TDestinatario& d = *n->Destinatario();
  d.SetCNPJCPF(QStringLiteral("07504505000132"));
  d.SetxNome(QStringLiteral("Oficina Mecânica Cliente Ltda"));
  d.enderDest()->SetUF(QStringLiteral("PR"));
  d.enderDest()->cMun = 4106902;
  d.enderDest()->SetxMun(QStringLiteral("Curitiba"));
  d.enderDest()->SetxCpl(QStringLiteral("Sala 2"));
  d.indIEDest = QStringLiteral("1");
  d.SetIE(QStringLiteral("9044016688"));
  d.SetEmail(QStringLiteral("fiscal@cliente.com.br"));
  n->Emitente()->SetxFant(QStringLiteral("Revenda Teste"));

  // The vehicle of the base note, with its IPI.
  TProduto& v = *n->Produtos()[0];
  v.CFOP = QStringLiteral("6102");
  TributosReferencia(v, "00");
  TIPI& ipi = *v.Imposto()->IPI();
  ipi.SetCST(QStringLiteral("50"));
  ipi.cEnq = QStringLiteral("999");
  ipi.vBC = v.vProd;
  ipi.pIPI = 7;
  ipi.vIPI = ArredondaValor(-2, v.vProd * 0.07);

  // A part with every optional product element, taxes of the destination state, PIS-ST and
  // COFINS-ST and a returned share.
  TProduto& a = ItemReferencia(*n, QStringLiteral("P000001"), QStringLiteral("87089990"), 2, 12.5);
  // Held whatever the layout: the test on the nomenclature further down needs it to show that the
  // 3.10 and 2.00 writers drop it.
  a.NVE << QStringLiteral("AA0001");
  a.CEST = QStringLiteral("0100100");
  a.EXTIPI = QStringLiteral("01");
  a.vFrete = 3;
  a.vSeg = 1.25;
  a.vDesc = 0.5;
  a.vOutro = 0.75;
  a.SetxPed(QStringLiteral("PED-77"));
  a.nItemPed = QStringLiteral("1");
  a.nFCI = QStringLiteral("B01F70AF-10BF-4B1F-848C-65FF57F616FE");
  a.SetinfAdProd(QStringLiteral("Peça com garantia de fábrica"));
  // TributosReferencia sets neither the reduction nor the taxes after it, so they are filled by
  // hand. Over the part's value of 25.00 (2 x 12.50) the PIS-ST is 0.4125, held as 0.41, and the
  // COFINS-ST 1.90.
  TributosReferencia(a, "20");
  a.Imposto()->ICMS()->pRedBC = 33.33;
  a.Imposto()->vTotTrib = 4.1;
  a.Imposto()->PisST()->vBC = 25;
  a.Imposto()->PisST()->pPIS = 1.65;
  a.Imposto()->PisST()->vPIS = 0.41;
  a.Imposto()->CofinsST()->vBC = 25;
  a.Imposto()->CofinsST()->pCOFINS = 7.6;
  a.Imposto()->CofinsST()->vCOFINS = 1.9;
  TICMSUFDest& uf = *a.Imposto()->ICMSUFDest();
  // The difference between 18% and 12% goes whole to the destination state: 25 x 6% = 1.50 of
  // ICMS, and 25 x 2% = 0.50 for the FCP. The note's totals repeat both amounts as constants, so a
  // change here must be made there too.
  uf.vBCUFDest = 25;
  uf.pFCPUFDest = 2;
  uf.pICMSUFDest = 18;
  uf.pICMSInter = 12;
  uf.pICMSInterPart = 100;
  uf.vFCPUFDest = 0.5;
  uf.vICMSUFDest = 1.5;
  a.ImpostoDevolvido()->pDevol = 10;
  a.ImpostoDevolvido()->vIPIDevol = 0.25;

  // A part under tax substitution, without a bar code.
  TProduto& b = ItemReferencia(*n, QStringLiteral("P000002"), QStringLiteral("87083090"), 3, 7.3);
  TributosReferencia(b, "10");
  TIcms& st = *b.Imposto()->ICMS();
  st.modBCST = msMargemValorAgregado;
  st.pMVAST = 0;
  st.vBCST = b.vProd;
  st.pICMSST = 18;
  // The substitution tax is 18% of the base less the item's own ICMS: 21.90 x 0.18 = 3.942, less
  // 2.63, gives 1.31. TributosReferencia fills vICMS, so that call must come first.
  st.vICMSST = ArredondaValor(-2, b.vProd * 0.18 - st.vICMS);

  // An imported part.
  TProduto& c = ItemReferencia(*n, QStringLiteral("P000003"), QStringLiteral("87089990"), 1, 250);
  c.CFOP = QStringLiteral("6102");
  TributosReferencia(c, "00");
  c.cEAN = QStringLiteral("7891234567895");
  c.cEANTrib = QStringLiteral("7891234567895");
  TDI& di = *c.DI();
  di.nDI = QStringLiteral("2612345678");
  di.dDI = EncodeDate(2026, 12, 1);
  di.xLocDesemb = QStringLiteral("Itajaí");
  di.UFDesemb = QStringLiteral("SC");
  di.dDesemb = EncodeDate(2026, 12, 3);
  di.tpViaTransp = QStringLiteral("1");
  di.vAFRMM = 25;
  di.cExportador = QStringLiteral("EXP01");
  di.nAdicao = 1;
  di.nSeqAdic = 1;
  di.cFabricante = QStringLiteral("FAB01");
  di.vDescDI = 2;
  c.Imposto()->II()->vBC = 250;
  c.Imposto()->II()->vDespAdu = 10;
  c.Imposto()->II()->vII = 40;
  c.Imposto()->II()->vIOF = 1;

  // Fuel.
  TProduto& f = ItemReferencia(*n, QStringLiteral("C000001"), QStringLiteral("27101259"), 40, 6.199);
  f.uCom = QStringLiteral("L");
  f.uTrib = QStringLiteral("L");
  f.cProdANP = QStringLiteral("320102001");
  TributosReferencia(f, "00");

  // A service.
  TProduto& s = ItemReferencia(*n, QStringLiteral("S000001"), QStringLiteral("00"), 1, 100);
  TributosReferencia(s, "00");
  TISSQN& iss = *s.Imposto()->ISSQN();
  iss.vBC = 100;
  iss.vAliq = 5;
  iss.vISSQN = 5;
  iss.cMunFG = 4205407;
  // The 2.00 note takes the service code without its dot and the later layouts with it, so one
  // service needs two spellings.
  iss.cListServ = Versao == tv200 ? QStringLiteral("1401") : QStringLiteral("14.01");
  iss.cSitTrib = QStringLiteral("N");
  iss.vDeducao = 10;

  TTotalICMS& t = *n->TotalICMS();
  t.vBC = 0;
  t.vICMS = 0;
  t.vProd = 0;
  for (int i = 0; i < n->Produtos().Count(); ++i) {
    const TProduto& p = *n->Produtos()[i];
    t.vProd += p.vProd;
    if (i == 4) continue;
    t.vBC += p.Imposto()->ICMS()->vBC;
    t.vICMS += p.Imposto()->ICMS()->vICMS;
    t.vPIS += p.Imposto()->Pis()->vPIS;
    t.vCOFINS += p.Imposto()->Cofins()->vCOFINS;
  }
  t.vICMSDeson = 0;
  t.vFCPUFDest = 0.5;
  t.vICMSUFDest = 1.5;
  // b and st were obtained before three more items were added, so this relies on the list keeping
  // its items in place as it grows.
  t.vBCST = b.vProd;
  t.vST = st.vICMSST;
  t.vFrete = 3;
  t.vSeg = 1.25;
  t.vDesc = 0.5;
  t.vII = 40;
  t.vIPI = ipi.vIPI;
  t.vOutro = 0.75;
  // The note's value comes last because it reads the totals set above. The discount is the one
  // part subtracted: freight 3, insurance 1.25, discount 0.50, import tax 40 and other expenses
  // 0.75 add 44.50 to the products, the substitution tax and the IPI.
  t.vNF = t.vProd + t.vST + t.vFrete + t.vSeg - t.vDesc + t.vII + t.vIPI + t.vOutro;
  if (n->TotalISSQN()) {
    n->TotalISSQN()->vServ = 100;
    n->TotalISSQN()->vBC = 100;
    n->TotalISSQN()->vISS = 5;
    n->TotalISSQN()->vPIS = 1.65;
    n->TotalISSQN()->vCOFINS = 7.6;
    n->TotalISSQN()->vDeducao = 10;
  }
  if (n->TotalRetencaoTributos()) {
    n->TotalRetencaoTributos()->vRetCSLL = 1;
    n->TotalRetencaoTributos()->vBCIRRF = 100;
    n->TotalRetencaoTributos()->vIRRF = 1.5;
  }

  // References of each kind.
  {
    TNFref* r = ide.NFref().Add();
    r->refNFe = QStringLiteral("42261211222333000181550010000007001100007001");
    if (Versao == tv400) ide.NFref().Add()->RefNFeSig = QStringLiteral("42261211222333000181550010000007011100007011");
    r = ide.NFref().Add();
    r->RefNF()->cUF = 35;
    r->RefNF()->AAMM = QStringLiteral("2611");
    r->RefNF()->CNPJ = QStringLiteral("07504505000132");
    r->RefNF()->modelo = QStringLiteral("01");
    r->RefNF()->serie = 2;
    r->RefNF()->nNF = 1234;
    // One field takes a CPF of eleven digits and then a CNPJ of fourteen, so the writers have to
    // tell them apart and both identifications are covered.
    for (const char* doc : {"12345678909", "07504505000132"}) {
      r = ide.NFref().Add();
      r->RefNFP()->cUF = 41;
      r->RefNFP()->AAMM = QStringLiteral("2610");
      r->RefNFP()->CNPJCPF = QLatin1String(doc);
      r->RefNFP()->IE = QStringLiteral("9044016688");
      r->RefNFP()->modelo = QStringLiteral("04");
      r->RefNFP()->serie = 0;
      r->RefNFP()->nNF = 55;
    }
    r = ide.NFref().Add();
    r->RefECF()->modelo = QStringLiteral("2D");
    r->RefECF()->nECF = QStringLiteral("001");
    r->RefECF()->nCOO = QStringLiteral("000123");
  }

  // Transport.
  TFrete& fr = *n->Frete();
  fr.modFrete = pcTerceito;
  fr.TipoPessoa = tpPessoaJuridica;
  fr.SetCNPFCPF(QStringLiteral("07504505000132"));
  fr.SetxNome(QStringLiteral("Transportes Rápidos Ltda"));
  fr.SetIE(QStringLiteral("9044016688"));
  fr.SetxEnder(QStringLiteral("Rua das Cargas, 10"));
  fr.SetxMun(QStringLiteral("Joinville"));
  fr.UF = QStringLiteral("SC");
  fr.vServ = 150;
  fr.vBCRet = 150;
  fr.pICMSRet = 12;
  fr.vICMSRet = 18;
  fr.CFOP = QStringLiteral("5352");
  fr.cMunFG = 4209102;
  fr.placa = QStringLiteral("ABC1234");
  fr.UFPlaca = QStringLiteral("SC");
  fr.RNTC = QStringLiteral("12345678");
  fr.qVol = 3;
  fr.esp = QStringLiteral("CAIXA");
  fr.marca = QStringLiteral("QUARN");
  fr.nVol = QStringLiteral("1-3");
  fr.pesoL = 10.25;
  fr.pesoB = 12.5;

  // Billing: three instalments, the middle one without value (skipped by the writers of 3.10
  // and 2.00; the 4.00 writer writes every instalment, so its note has none without value); one
  // payment by card.
  const double parcelas[] = {100, Versao == tv400 ? 25.0 : 0.0, 50.5};
  for (int i = 0; i < 3; ++i) {
    TTitulo* d2 = n->Titulos().Add();
    d2->nDup = QStringLiteral("00%1").arg(i + 1);
    d2->dVenc = EncodeDate(2027, 1 + i, 17);
    d2->vDup = parcelas[i];
  }
  TTPag* pag = n->Pag().Add();
  pag->tPag = 3;
  pag->vPag = 150.5;
  pag->card()->CNPJ = QStringLiteral("1027058000191");
  pag->card()->tBand = 2;
  pag->card()->cAut = QStringLiteral("A1B2C3");

  // Additional information, export, purchase and authorised readers.
  n->SetinfAdFisco(QStringLiteral("Informação ao fisco & registro"));
  n->SetinfCpl(QStringLiteral("Venda com entrega em outra unidade da federação"));
  // The texts go through fromUtf8 because of the accent in "Cartão"; read as Latin-1, the ã would
  // become two characters.
  for (auto [campo, texto] :
       {std::pair{"ImpPerDesc", "S"}, std::pair{"PAG", "Cartão em 1x"}, std::pair{"ImpCRT", "N"}}) {
    TObsCont* o = n->ObsCont().Add();
    o->xCampo = QString::fromUtf8(campo);
    o->xTexto = QString::fromUtf8(texto);
  }
  TObsFisco* of = n->ObsFisco().Add();
  of->xCampo = QStringLiteral("PROCESSO");
  of->xTexto = QStringLiteral("123/2026");
  n->RegDpec = QStringLiteral("123456789012345");
  n->Exporta()->UFEmbarq = QStringLiteral("SC");
  n->Exporta()->xLocEmbarq = QStringLiteral("Porto de Itajai");
  n->xNEmp = QStringLiteral("EMPENHO 9");
  n->Compra()->SetxPed(QStringLiteral("PEDIDO 42"));
  n->Compra()->xCont = QStringLiteral("CONTRATO 7");
  for (const char* doc : {"12345678909", "07504505000132"}) n->AutXML().Add()->SetCNPJCPF(QLatin1String(doc));
  return n;
}

// A consumer invoice (model 65) with payments and a card; layouts 4.00 and 3.10.
std::unique_ptr<TNotaFiscalEletronica> NotaConsumidor(TVersao Versao) {
  auto n = NotaAjuste(2, 802);
  n->Versao = Versao;
  TIde& ide = *n->Identificacao();
  ide.modNF = QStringLiteral("65");
  ide.tpNF = tnSaida;
  ide.finNFe = fnNormal;
  ide.tpAmb = taProducao;
  ide.idDest = 1;
  ide.indFinal = QStringLiteral("1");
  ide.indPres = QStringLiteral("1");
  ide.dhSaiEnt = 0;
  TDestinatario& d = *n->Destinatario();
  d.TipoPessoa = tpPessoaFisica;
  d.SetCNPJCPF(QStringLiteral("12345678909"));
  d.SetxNome(QStringLiteral("Consumidor Final"));
  d.indIEDest = QStringLiteral("9");
  for (int i = 0; i < n->Produtos().Count(); ++i) {
    TProduto& p = *n->Produtos()[i];
    p.CFOP = QStringLiteral("5102");
    TributosReferencia(p, "00");
  }
  // Two instalments with the same number and due date, the second at zero outside 4.00. The 3.10
  // writer leaves instalments out of a consumer invoice, so there they show that nothing of them
  // reaches the document.
  for (double v : {20.0, Versao == tv400 ? 5.0 : 0.0}) {
    TTitulo* t = n->Titulos().Add();
    t->nDup = QStringLiteral("001");
    t->dVenc = EncodeDate(2027, 1, 17);
    t->vDup = v;
  }
  for (int tipo : {1, 3}) {
    TTPag* pag = n->Pag().Add();
    pag->tPag = tipo;
    // The card takes what the 10.00 of the first payment leave, so both together equal vNF: a note
    // of 30.00 would be paid 10.00 and 20.00. vNF comes from the base note and has to be above 10,
    // or the card payment would be zero or negative.
    pag->vPag = tipo == 1 ? 10 : n->TotalICMS()->vNF - 10;
    if (tipo == 3) {
      pag->card()->CNPJ = QStringLiteral("1027058000191");
      pag->card()->tBand = 1;
      pag->card()->cAut = QStringLiteral("X9");
    }
  }
  n->Frete()->modFrete = pcEmitente;
  n->Frete()->SetxNome(QStringLiteral("Não vai"));
  return n;
}

// An export to a recipient abroad: the export taxable unit, the export group, and in layouts
// 2.00 and 3.10 the stand-ins of a foreign recipient; no freight.
std::unique_ptr<TNotaFiscalEletronica> NotaExportacao(TVersao Versao) {
  auto n = NotaAjuste(2, 803);
  n->Versao = Versao;
  TIde& ide = *n->Identificacao();
  ide.tpNF = tnSaida;
  ide.finNFe = fnNormal;
  ide.tpAmb = taProducao;
  // The 3.10 schema takes destinations 1 to 3, so the 0 held outside 4.00 would fail validation if
  // it were written as it stands; the writer has to work out the destination itself.
  ide.idDest = Versao == tv400 ? 3 : 0;
  ide.indPres = QStringLiteral("9");
  TDestinatario& d = *n->Destinatario();
  d.TipoPessoa = tpOutros;
  d.SetCNPJCPF(QString());
  d.idEstrangeiro = QStringLiteral("DE123");
  d.SetxNome(QStringLiteral("Importador Alemão GmbH"));
  d.enderDest()->SetUF(QStringLiteral("EX"));
  d.enderDest()->cMun = 9999999;
  d.enderDest()->SetxMun(QStringLiteral("EXTERIOR"));
  d.enderDest()->cPais = 230;
  d.enderDest()->SetxPais(QStringLiteral("ALEMANHA"));
  d.enderDest()->CEP = 0;
  d.indIEDest = QStringLiteral("9");
  d.SetIE(QString());
  for (int i = 0; i < n->Produtos().Count(); ++i) {
    TProduto& p = *n->Produtos()[i];
    p.CFOP = QStringLiteral("7102");
    // This call comes first because it puts the product value into the ICMS base and 01 into the
    // PIS and COFINS codes, which are replaced below. The PIS and COFINS amounts stay filled,
    // although 08 belongs to groups that carry the code alone: the writer must choose the group by
    // the code, not by the amounts.
    TributosReferencia(p, "41");
    p.Imposto()->ICMS()->vBC = 0;
    p.Imposto()->ICMS()->vICMS = 0;
    p.Imposto()->Pis()->CST = QStringLiteral("08");
    p.Imposto()->Cofins()->CST = QStringLiteral("08");
  }
  n->TotalICMS()->vBC = 0;
  n->TotalICMS()->vICMS = 0;
  n->Frete()->modFrete = pcSemFrete;
  n->Frete()->SetxNome(QStringLiteral("Sem transporte"));
  n->Exporta()->UFEmbarq = QStringLiteral("SP");
  n->Exporta()->xLocEmbarq = QStringLiteral("Porto de Santos");
  n->SetinfCpl(QStringLiteral("Exportação direta"));
  return n;
}

// Items under the Simples Nacional, in homologation, with a recipient identified by CPF.
std::unique_ptr<TNotaFiscalEletronica> NotaSimples(TVersao Versao) {
  auto n = NotaAjuste(4, 804);
  n->Versao = Versao;
  n->Emitente()->CRT = QStringLiteral("1");
  TIde& ide = *n->Identificacao();
  ide.tpNF = tnSaida;
  ide.finNFe = fnNormal;
  ide.idDest = 1;
  TDestinatario& d = *n->Destinatario();
  d.TipoPessoa = tpPessoaFisica;
  d.SetCNPJCPF(QStringLiteral("12345678909"));
  d.indIEDest = QStringLiteral("9");
  // One code per item, in item order. The base note must hold no more than four items, or the
  // array would be read past its end.
  const char* const codigos[] = {"101", "201", "500", "900"};
  for (int i = 0; i < n->Produtos().Count(); ++i) {
    TProduto& p = *n->Produtos()[i];
    p.CFOP = QStringLiteral("5102");
    TributosReferencia(p, codigos[i]);
    TIcms& c = *p.Imposto()->ICMS();
    // The items all get the same fields whatever their code, and the writer has to pick those that
    // belong to the code's group. The credit is 2.56% of the value, 0.26 on a product of 10.00.
    c.pCredSN = 2.56;
    c.vCredICMSSN = ArredondaValor(-2, p.vProd * 0.0256);
    c.modBCST = msMargemValorAgregado;
    c.pMVAST = 40;
    // The margin of 40% is applied by hand: 10.00 gives a base of 14.00. This product is not
    // rounded here, and vICMSST is a fixed figure that does not follow from it.
    c.vBCST = p.vProd * 1.4;
    c.pICMSST = 17;
    c.vICMSST = 1.11;
    c.vBCSTRet = 5;
    c.vICMSSTRet = 0.85;
  }
  n->TotalICMS()->vBC = 0;
  n->TotalICMS()->vICMS = 0;
  n->Frete()->modFrete = pcDestinatario;
  n->Frete()->TipoPessoa = tpPessoaFisica;
  n->Frete()->SetCNPFCPF(QStringLiteral("12345678909"));
  n->Frete()->UF = QStringLiteral("SC");
  return n;
}

// The ICMS groups of the normal regime, one item per code.
std::unique_ptr<TNotaFiscalEletronica> NotaRegimeNormal(TVersao Versao) {
  // Eleven codes for the eleven items asked of NotaAjuste. A code added here needs a larger count
  // there, and a larger count alone would read past the array.
  const char* const codigos[] = {"00", "10", "20", "30", "40", "41", "50", "51", "60", "70", "90"};
  auto n = NotaAjuste(11, 805);
  n->Versao = Versao;
  TIde& ide = *n->Identificacao();
  ide.finNFe = fnAjuste;
  for (int i = 0; i < n->Produtos().Count(); ++i) {
    TProduto& p = *n->Produtos()[i];
    TributosReferencia(p, codigos[i]);
    TIcms& c = *p.Imposto()->ICMS();
    // Reduction, substitution, retained and exempted values are held together in each item, so the
    // reference documents show which of them the group of each code takes.
    c.pRedBC = 10;
    c.modBCST = msPauta;
    c.pMVAST = 30;
    c.pRedBCST = 5;
    c.vBCST = p.vProd;
    c.pICMSST = 18;
    c.vICMSST = 0.9;
    c.vBCSTRet = 4;
    c.vICMSSTRet = 0.72;
    c.vICMSDeson = 1;
    c.motDesICMS = QStringLiteral("9");
    // The codes alternate so that both kinds of group appear: even indexes use 04 and 06, which
    // carry the code alone, odd ones 98 and 49, which carry amounts too. The assignments must
    // follow TributosReferencia, which sets both codes to 01.
    p.Imposto()->Pis()->CST = i % 2 ? QStringLiteral("98") : QStringLiteral("04");
    p.Imposto()->Cofins()->CST = i % 2 ? QStringLiteral("49") : QStringLiteral("06");
  }
  n->Frete()->modFrete = pcSemFrete;
  return n;
}

struct TDocumentoReferencia {
  // Base name of the reference file. It has to be unique, or two rows would share one file.
  const char* Nome;
  TVersao Versao;
  std::function<std::unique_ptr<TNotaFiscalEletronica>(TVersao)> Monta;
};

QString PastaReferencia() { return QStringLiteral(QUARN_PASTA_ESCRITOR); }

TEST(EscritorReferencia, EachLayoutWritesTheCommittedDocuments) {
  const TDocumentoReferencia documentos[] = {
      {"completa-v400", tv400, NotaCompleta},       {"completa-v310", tv310, NotaCompleta},
      {"completa-v200", tv200, NotaCompleta},       {"consumidor-v400", tv400, NotaConsumidor},
      {"consumidor-v310", tv310, NotaConsumidor},   {"exportacao-v400", tv400, NotaExportacao},
      {"exportacao-v310", tv310, NotaExportacao},   {"exportacao-v200", tv200, NotaExportacao},
      {"simples-v400", tv400, NotaSimples},         {"simples-v310", tv310, NotaSimples},
      {"simples-v200", tv200, NotaSimples},         {"regime-normal-v400", tv400, NotaRegimeNormal},
      {"regime-normal-v310", tv310, NotaRegimeNormal}, {"regime-normal-v200", tv200, NotaRegimeNormal},
  };
  // The presence of the variable counts, not its value: setting it to 0 also makes the test write.
  const bool grava = qEnvironmentVariableIsSet("QUARN_GRAVA_REFERENCIA");
  for (const auto& doc : documentos) {
    SCOPED_TRACE(doc.Nome);
    auto n = doc.Monta(doc.Versao);
    TNFeSerializer s;
    QString xml, erro;
    // A failed write ends the whole test, so the documents after it in the table are not checked
    // in that run.
    ASSERT_TRUE(s.NotaToXML(n.get(), xml, erro)) << erro.toStdString();
    // The schema demands a signature, so a signed copy is validated, while the unsigned text is
    // what gets stored and compared. The check runs in write mode too, but an error here does not
    // keep the file from being written, so the test result matters before refreshed files are
    // committed.
    const QStringList erros = SchemaErrors(Assinado(xml, n->ChaveDeAcesso()).toUtf8(), EsquemaReferencia(doc.Versao));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString() << "\n" << xml.toStdString();
    const QString arquivo = PastaReferencia() + u'/' + QLatin1String(doc.Nome) + QStringLiteral(".xml");
    if (grava) {
      QDir().mkpath(PastaReferencia());
      QFile f(arquivo);
      // Opened without text mode, so no line ends are translated and the bytes on disk are those
      // that the comparison expects.
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << arquivo.toStdString();
      f.write(xml.toUtf8());
      continue;
    }
    const QByteArray esperado = ReadFile(arquivo);
    // Tells an absent reference file from a real difference, which would otherwise be reported
    // against an empty text.
    ASSERT_FALSE(esperado.isEmpty()) << "missing " << arquivo.toStdString();
    EXPECT_EQ(xml.toUtf8().toStdString(), esperado.toStdString());
  }
}

// The item groups the writers of 3.10 and 2.00 leave out, though the item holds them.
TEST(EscritorReferencia, TheNomenclatureOfEconomicValueIsNotWritten) {
  for (TVersao v : {tv310, tv200}) {
    auto n = NotaCompleta(v);
    // Makes sure that the note does hold an NVE; without one, the absence checked below would
    // prove nothing. Index 1 is the first part, added after the vehicle of the base note.
    ASSERT_FALSE(n->Produtos()[1]->NVE.isEmpty());
    TNFeSerializer s;
    QString xml, erro;
    ASSERT_TRUE(s.NotaToXML(n.get(), xml, erro)) << erro.toStdString();
    EXPECT_FALSE(xml.contains(QStringLiteral("<NVE>"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<NCM>87089990</NCM>"))) << xml.toStdString();
  }
}

}  // namespace
