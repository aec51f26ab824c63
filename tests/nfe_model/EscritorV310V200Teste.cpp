// Notes of layouts 3.10 and 2.00 for the writer's tests, their writing, reading back and comparison.

#include "EscritorV310V200Teste.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cmath>

#include "NotaAjusteTeste.h"
#include "nfe/NFeSerializer.h"
#include "util/QelTexto.h"
#include "util/QelUtils.h"

namespace EscritorV310V200Teste {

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

}  // namespace EscritorV310V200Teste
