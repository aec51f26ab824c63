// The ICMS groups of every tax situation (CST under CRT 3) and every Simples Nacional code
// (CSOSN under CRT 1 or 4), written by the 4.00 and 3.10 writers: each note validates against
// the official schema of its layout and reads back through our reader into the same code and the
// values its group carries. A code without a group in the issuer's regime or the layout is an
// error of the write.

#include <gtest/gtest.h>

#include "NotaAjusteTeste.h"
#include "nfe/NFeSerializer.h"
#include "tests/nfe/ApoioXml.h"

namespace {

QString EsquemaIcms(TVersao v) {
  return v == tv400 ? QStringLiteral(QUARN_REFDATA "/xsd/nfe-4.00/nfe_v4.00.xsd")
                    : QStringLiteral(QUARN_REFDATA "/xsd/nfe-3.10/nfe_v3.10.xsd");
}

// Every value of the item's ICMS set apart, so that a value read into the wrong member shows.
void PreencheIcms(TIcms& c) {
  c.orig = QStringLiteral("2");
  c.modBC = miPrecoTabelado;
  c.vBC = 100;
  c.pICMS = 12;
  c.vICMS = 12;
  c.pRedBC = 10;
  c.modBCST = msMargemValorAgregado;
  c.pMVAST = 40;
  c.pRedBCST = 5;
  c.vBCST = 140;
  c.pICMSST = 18;
  c.vICMSST = 13.2;
  c.vBCSTRet = 50;
  c.vICMSSTRet = 9;
  c.vICMSDeson = 3;
  c.motDesICMS = QStringLiteral("9");
  c.vBCFCP = 100;
  c.pFCP = 2;
  c.vFCP = 2;
  c.vBCFCPST = 140;
  c.pFCPST = 1;
  c.vFCPST = 1.4;
  c.pST = 18;
  c.vICMSSubstituto = 4;
  c.vICMSOp = 20;
  c.pDif = 40;
  c.vICMSDif = 8;
  c.pCredSN = 2.25;
  c.vCredICMSSN = 1.75;
}

// The values a group carries.
enum : unsigned {
  vProprio = 1u << 0,    // modBC, vBC, pICMS, vICMS
  vReducao = 1u << 1,    // pRedBC
  vST = 1u << 2,         // modBCST, vBCST, pICMSST, vICMSST
  vMargem = 1u << 3,     // pMVAST, pRedBCST
  vRetido = 1u << 4,     // vBCSTRet, vICMSSTRet
  vDeson = 1u << 5,      // vICMSDeson, motDesICMS
  vCredito = 1u << 6,    // pCredSN, vCredICMSSN as the model holds them
  vFCP = 1u << 8,        // pFCP, vFCP (4.00)
  vFCPBase = 1u << 9,    // vBCFCP (4.00)
  vFCPST = 1u << 10,     // vBCFCPST, pFCPST, vFCPST (4.00)
  vRetido4 = 1u << 11,   // pST, vICMSSubstituto (4.00)
  vDiferido = 1u << 12,  // vICMSOp, pDif, vICMSDif (4.00)
};

struct TCasoIcms {
  const char* Codigo;
  const char* Grupo;
  unsigned Valores310;  // the values of the group in 3.10 (and 4.00)
  unsigned Valores400;  // what 4.00 adds
};

const TCasoIcms CasosIcms[] = {
    {"00", "ICMS00", vProprio, vFCP},
    {"10", "ICMS10", vProprio | vST | vMargem, vFCP | vFCPBase | vFCPST},
    {"20", "ICMS20", vProprio | vReducao | vDeson, vFCP | vFCPBase},
    {"30", "ICMS30", vST | vMargem | vDeson, vFCPST},
    {"40", "ICMS40", vDeson, 0},
    {"41", "ICMS40", vDeson, 0},
    {"50", "ICMS40", vDeson, 0},
    {"51", "ICMS51", vProprio | vReducao, vDiferido | vFCP | vFCPBase},
    {"60", "ICMS60", vRetido, vRetido4},
    {"70", "ICMS70", vProprio | vReducao | vST | vMargem | vDeson, vFCP | vFCPBase | vFCPST},
    {"90", "ICMS90", vProprio | vReducao | vST | vMargem, vFCP | vFCPBase | vFCPST | vDeson},
    {"101", "ICMSSN101", vCredito, 0},
    {"102", "ICMSSN102", 0, 0},
    {"103", "ICMSSN102", 0, 0},
    {"201", "ICMSSN201", vST | vCredito, vFCPST},
    {"202", "ICMSSN202", vST, vFCPST},
    {"203", "ICMSSN202", vST, vFCPST},
    {"300", "ICMSSN102", 0, 0},
    {"400", "ICMSSN102", 0, 0},
    {"500", "ICMSSN500", vRetido, vRetido4},
    {"900", "ICMSSN900", vProprio | vST | vCredito, vFCPST},
};

std::unique_ptr<TNotaFiscalEletronica> NotaIcms(TVersao Versao, const QString& Codigo, const QString& CRT) {
  auto n = NotaAjuste(2, 4000 + (Versao == tv400 ? 0 : 100));
  n->Versao = Versao;
  n->Emitente()->CRT = CRT;
  for (int i = 0; i < n->Produtos().Count(); ++i) {
    TIcms& c = *n->Produtos()[i]->Imposto()->ICMS();
    PreencheIcms(c);
    c.SetCST(Codigo);
  }
  return n;
}

bool PertoIcms(double a, double b) { return std::abs(a - b) < 0.005; }

#define ESPERA_VALOR(membro, esperado) \
  EXPECT_TRUE(PertoIcms(k.membro, (esperado))) << #membro << " " << k.membro << " != " << (esperado)

void ConfereIcms(const TIcms& c, const TIcms& k, unsigned v) {
  EXPECT_EQ(k.CST(), c.CST());
  EXPECT_EQ(k.orig, c.orig);
  if (v & vProprio) {
    ESPERA_VALOR(vBC, c.vBC);
    ESPERA_VALOR(pICMS, c.pICMS);
    ESPERA_VALOR(vICMS, c.vICMS);
    EXPECT_EQ(k.modBC, c.modBC);
  }
  if (v & vReducao) {
    ESPERA_VALOR(pRedBC, c.pRedBC);
  }
  if (v & vST) {
    ESPERA_VALOR(vBCST, c.vBCST);
    ESPERA_VALOR(pICMSST, c.pICMSST);
    ESPERA_VALOR(vICMSST, c.vICMSST);
    EXPECT_EQ(k.modBCST, c.modBCST);
  }
  if (v & vMargem) {
    ESPERA_VALOR(pMVAST, c.pMVAST);
    ESPERA_VALOR(pRedBCST, c.pRedBCST);
  }
  if (v & vRetido) {
    ESPERA_VALOR(vBCSTRet, c.vBCSTRet);
    ESPERA_VALOR(vICMSSTRet, c.vICMSSTRet);
  }
  if (v & vDeson) {
    ESPERA_VALOR(vICMSDeson, c.vICMSDeson);
    EXPECT_EQ(k.motDesICMS, c.motDesICMS);
  }
  if (v & vCredito) {
    ESPERA_VALOR(pCredSN, c.pCredSN);
    ESPERA_VALOR(vCredICMSSN, c.vCredICMSSN);
  }
  if (v & vFCP) {
    ESPERA_VALOR(pFCP, c.pFCP);
    ESPERA_VALOR(vFCP, c.vFCP);
  }
  if (v & vFCPBase) {
    ESPERA_VALOR(vBCFCP, c.vBCFCP);
  }
  if (v & vFCPST) {
    ESPERA_VALOR(vBCFCPST, c.vBCFCPST);
    ESPERA_VALOR(pFCPST, c.pFCPST);
    ESPERA_VALOR(vFCPST, c.vFCPST);
  }
  if (v & vRetido4) {
    ESPERA_VALOR(pST, c.pST);
    ESPERA_VALOR(vICMSSubstituto, c.vICMSSubstituto);
  }
  if (v & vDiferido) {
    ESPERA_VALOR(vICMSOp, c.vICMSOp);
    ESPERA_VALOR(pDif, c.pDif);
    ESPERA_VALOR(vICMSDif, c.vICMSDif);
  }
}

TEST(EscritorIcms, EveryCodeWritesItsGroupValidatesAndReadsBack) {
  for (TVersao versao : {tv400, tv310}) {
    for (const TCasoIcms& caso : CasosIcms) {
      const QString codigo = QLatin1String(caso.Codigo);
      SCOPED_TRACE(QStringLiteral("%1 %2").arg(versao == tv400 ? u"4.00" : u"3.10", codigo).toStdString());
      if (versao == tv310 && codigo == u"203") continue;  // no group in 3.10: below
      const QString crt = codigo.size() == 2 ? QStringLiteral("3") : QStringLiteral("1");
      auto n = NotaIcms(versao, codigo, crt);
      TNFeSerializer s;
      QString xml, erro;
      ASSERT_TRUE(s.NotaToXML(n.get(), xml, erro)) << erro.toStdString();
      // One group per item, the one of the code, carrying the code itself.
      const QString grupo = QLatin1String(caso.Grupo);
      EXPECT_EQ(xml.count(QStringLiteral("<") + grupo + QStringLiteral(">")), 2) << xml.toStdString();
      EXPECT_TRUE(xml.contains(
          QStringLiteral("<%1><orig>2</orig><%2>%3</%2>").arg(grupo, codigo.size() == 2 ? u"CST" : u"CSOSN", codigo)))
          << xml.toStdString();
      const QStringList erros = SchemaErrors(Assinado(xml, n->ChaveDeAcesso()).toUtf8(), EsquemaIcms(versao));
      EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString() << "\n" << xml.toStdString();

      TNotaFiscalEletronica lida;
      ASSERT_FALSE(CarregaNotaDeXML(xml, lida, erro)) << erro.toStdString();
      EXPECT_EQ(lida.Versao, versao);
      EXPECT_EQ(lida.Emitente()->CRT, crt);
      ASSERT_EQ(lida.Produtos().Count(), 2);
      const unsigned valores = caso.Valores310 | (versao == tv400 ? caso.Valores400 : 0u);
      for (int i = 0; i < 2; ++i)
        ConfereIcms(*n->Produtos()[i]->Imposto()->ICMS(), *lida.Produtos()[i]->Imposto()->ICMS(), valores);
    }
  }
}

TEST(EscritorIcms, SimplesRegimesAndTheSTBaseModeOfTheOperationValue) {
  // The micro-entrepreneur's CRT 4 (4.00) writes the Simples Nacional groups as CRT 1 does.
  for (auto [versao, crt] : {std::pair{tv400, "4"}, {tv400, "1"}, {tv310, "1"}}) {
    auto n = NotaIcms(versao, QStringLiteral("101"), QLatin1String(crt));
    TNFeSerializer s;
    QString xml, erro;
    ASSERT_TRUE(s.NotaToXML(n.get(), xml, erro)) << erro.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<CSOSN>101</CSOSN><pCredSN>2.25")));
    EXPECT_TRUE(SchemaErrors(Assinado(xml, n->ChaveDeAcesso()).toUtf8(), EsquemaIcms(versao)).isEmpty()) << crt;
  }
  // The ST base mode of the operation value has its digit from 4.00 on.
  auto n = NotaIcms(tv400, QStringLiteral("10"), QStringLiteral("3"));
  n->Produtos()[0]->Imposto()->ICMS()->modBCST = msValorOperacao;
  TNFeSerializer s;
  QString xml, erro;
  ASSERT_TRUE(s.NotaToXML(n.get(), xml, erro)) << erro.toStdString();
  EXPECT_TRUE(xml.contains(QStringLiteral("<modBCST>6</modBCST>")));
  TNotaFiscalEletronica lida;
  ASSERT_FALSE(CarregaNotaDeXML(xml, lida, erro));
  EXPECT_EQ(lida.Produtos()[0]->Imposto()->ICMS()->modBCST, msValorOperacao);
}

TEST(EscritorIcms, ACodeWithoutAGroupInTheRegimeOrLayoutIsAnError) {
  struct {
    TVersao Versao;
    const char* Codigo;
    const char* CRT;
    const char* Erro;
  } casos[] = {
      {tv400, "102", "3", "CST de ICMS \"102\""},
      {tv400, "00", "1", "CSOSN \"00\""},
      {tv400, "60", "4", "CSOSN \"60\""},
      {tv400, "101", "2", "CST de ICMS \"101\""},
      {tv400, "11", "3", "CST de ICMS \"11\""},
      {tv310, "203", "1", "CSOSN \"203\" não tem grupo"},
      {tv310, "500", "3", "CST de ICMS \"500\""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Codigo);
    auto n = NotaIcms(c.Versao, QLatin1String(c.Codigo), QLatin1String(c.CRT));
    TNFeSerializer s;
    QString xml, erro;
    EXPECT_FALSE(s.NotaToXML(n.get(), xml, erro));
    EXPECT_TRUE(erro.contains(QString::fromUtf8(c.Erro))) << erro.toStdString();
    EXPECT_TRUE(xml.isEmpty());
  }
}

}  // namespace
