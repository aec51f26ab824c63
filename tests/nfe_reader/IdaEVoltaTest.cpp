// Written by the layout 4.00 writer and read back: the reader gives the note that was written
// (key, parties, every item's values and taxes, totals), for adjustment notes of parts and of
// vehicles.

#include <gtest/gtest.h>

#include "nfe/NFeSerializer.h"
#include "nfe/NotaFiscalEletronica.h"
#include "tests/nfe_model/NotaAjusteTeste.h"

namespace {

// Expected values come from the note in memory, not from the XML, so a field lost by the writer
// shows as well as one lost by the reader.
TEST(LeituraIdaEVolta, NotaDeAjusteEscritaELidaDeVolta) {
  for (const TTipoAjuste tipo : {TTipoAjuste::taPecas, TTipoAjuste::taVeiculos}) {
    auto escrita = NotaAjuste(5, 1234, tipo);
    QString xml, erro;
    {
      // The serializer is gone before the reading starts, so the reader has only the text to work
      // from.
      TNFeSerializer s;
      ASSERT_TRUE(s.NotaToXML(escrita.get(), xml, erro)) << erro.toStdString();
    }
    TNotaFiscalEletronica lida;
    // The result has the opposite sense of NotaToXML: false means the note was loaded.
    ASSERT_FALSE(CarregaNotaDeXML(xml, lida, erro)) << erro.toStdString();
    // The note read back gives the key it took from the document, compared with the key of the
    // written note.
    EXPECT_EQ(lida.ChaveDeAcessoAtual(), escrita->ChaveDeAcesso());
    EXPECT_EQ(lida.Identificacao()->nNF, escrita->Identificacao()->nNF);
    EXPECT_EQ(lida.Identificacao()->dhEmi, escrita->Identificacao()->dhEmi);
    EXPECT_EQ(lida.Identificacao()->natOp(), escrita->Identificacao()->natOp());
    EXPECT_EQ(lida.Identificacao()->finNFe, fnAjuste);
    EXPECT_EQ(lida.Emitente()->CNPJ(), escrita->Emitente()->CNPJ());
    EXPECT_EQ(lida.Emitente()->enderEmit()->xMun(), escrita->Emitente()->enderEmit()->xMun());
    EXPECT_EQ(lida.Destinatario()->CNPJCPF(), escrita->Destinatario()->CNPJCPF());
    // Fatal on purpose: the loop indexes both lists by the same position.
    ASSERT_EQ(lida.Produtos().Count(), escrita->Produtos().Count());
    for (int i = 0; i < lida.Produtos().Count(); ++i) {
      SCOPED_TRACE(i);
      const TProduto* a = escrita->Produtos()[i];
      const TProduto* b = lida.Produtos()[i];
      EXPECT_EQ(b->cProd(), a->cProd());
      EXPECT_EQ(b->xProd(), a->xProd());
      EXPECT_EQ(b->NCM(), a->NCM());
      EXPECT_EQ(b->CFOP, a->CFOP);
      // Quantities may differ by up to 0.0001 and money by half a cent, which leaves room for the
      // decimals lost in writing them as text.
      EXPECT_NEAR(b->qCom, a->qCom, 1e-4);
      EXPECT_NEAR(b->vProd, a->vProd, 0.005);
      EXPECT_EQ(b->Imposto()->ICMS()->CST(), a->Imposto()->ICMS()->CST());
      EXPECT_EQ(b->Imposto()->ICMS()->orig, a->Imposto()->ICMS()->orig);
      EXPECT_NEAR(b->Imposto()->ICMS()->vBC, a->Imposto()->ICMS()->vBC, 0.005);
      EXPECT_NEAR(b->Imposto()->ICMS()->vICMS, a->Imposto()->ICMS()->vICMS, 0.005);
      EXPECT_EQ(b->veicProd()->chassi, a->veicProd()->chassi);
    }
    EXPECT_NEAR(lida.TotalICMS()->vNF, escrita->TotalICMS()->vNF, 0.005);
    EXPECT_NEAR(lida.TotalICMS()->vICMS, escrita->TotalICMS()->vICMS, 0.005);
    EXPECT_EQ(lida.Frete()->modFrete, escrita->Frete()->modFrete);
  }
}

}  // namespace
