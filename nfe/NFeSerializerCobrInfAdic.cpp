// The groups after the transport: billing (and the payments of layout 3.10), the additional
// information with the export group, the purchase group and the parties authorised to obtain
// the document. The purchase, export and authorised-reader rules are the same in layout 4.00,
// whose writer runs them too.

#include "nfe/NFeSerializer.h"
#include "nfe/NFeSerializerGrupos.h"
#include "util/QelTexto.h"
#include "util/QelUtils.h"

using namespace NFeGrupos;

namespace {

bool ModeloConsumidorCobranca(const QString& Modelo) { return Modelo == u"65" || Modelo == u"59"; }

// The payment kinds of layout 3.10.
bool FormaPagamentoV310(int tPag) {
  return (tPag >= 1 && tPag <= 5) || tPag == 10 || tPag == 11 || tPag == 12 || tPag == 13 || tPag == 99;
}

}  // namespace

namespace NFeGrupos {

void GeraAutXML(const IXMLNode& Inf, const TListaObjetos<TautXML>& Autorizados) {
  for (int i = 0; i < Autorizados.Count(); ++i) {
    const QString doc = Autorizados[i]->CNPJCPF();
    if (doc.isEmpty()) continue;
    Escreve(Novo(Inf, "autXML"), doc.size() > 11 ? "CNPJ" : "CPF", doc);
  }
}

void GeraCompra(const IXMLNode& Inf, const TNotaFiscalEletronica& Nota) {
  const QString xNEmp = !Nota.xNEmp.isEmpty() ? Nota.xNEmp : Nota.Compra()->xNEmp;
  const QString xPed = !Nota.xPedEmp.isEmpty() ? Nota.xPedEmp : Nota.Compra()->xPed();
  const QString xCont = !Nota.xCont.isEmpty() ? Nota.xCont : Nota.Compra()->xCont;
  if (xNEmp.isEmpty() && xPed.isEmpty() && xCont.isEmpty()) return;
  auto x = Filho(Inf, "compra");
  EscreveOpcional(x, "xNEmp", xNEmp);
  EscreveOpcional(x, "xPed", xPed);
  EscreveOpcional(x, "xCont", xCont);
}

void GeraExporta(const IXMLNode& Inf, const TExporta& Exporta, TLeiaute Leiaute) {
  if (Exporta.UFEmbarq.isEmpty()) return;
  auto x = Filho(Inf, "exporta");
  Escreve(x, Leiaute == lt200 ? "UFEmbarq" : "UFSaidaPais", Exporta.UFEmbarq);
  Escreve(x, Leiaute == lt200 ? "xLocEmbarq" : "xLocExporta", Exporta.xLocEmbarq);
}

}  // namespace NFeGrupos

// The instalments, one dup per title with a value, in list order; no cobr without one.
void TNFeSerializer::GeraDuplicatas() {
  TNotaFiscalEletronica& n = *FNota;
  IXMLNode cobr;
  for (const auto& dup : n.Titulos()) {
    if (dup->vDup == 0) continue;
    if (!cobr) cobr = Filho(FInfEscrita, "cobr");
    auto x = Novo(cobr, "dup");
    EscreveOpcional(x, "nDup", dup->nDup);
    if (dup->dVenc > 0) Escreve(x, "dVenc", FormataData(dup->dVenc));
    Escreve(x, "vDup", Numero("0.00", dup->vDup));
  }
}

void TNFeSerializer::GeraCobrV200() { GeraDuplicatas(); }

// The instalments of an ordinary invoice; the payments of a consumer invoice (models 65 and 59),
// each with its card data when the card has a CNPJ.
void TNFeSerializer::GeraCobrPagV310() {
  TNotaFiscalEletronica& n = *FNota;
  if (!ModeloConsumidorCobranca(n.Identificacao()->modNF)) {
    GeraDuplicatas();
    return;
  }
  for (const auto& p : n.Pag()) {
    auto x = Novo(FInfEscrita, "pag");
    if (!FormaPagamentoV310(p->tPag))
      throw ENFeEscrita(QStringLiteral("A forma de pagamento %1 não existe no leiaute 3.10.").arg(p->tPag));
    Escreve(x, "tPag", Numero("00", p->tPag));
    Escreve(x, "vPag", Numero("0.00", p->vPag));
    if (!p->card()->CNPJ.isEmpty()) {
      auto c = Filho(x, "card");
      Escreve(c, "CNPJ", CompletaTexto(p->card()->CNPJ, 14, true, u'0'));
      Escreve(c, "tBand", Numero("00", p->card()->tBand));
      EscreveOpcional(c, "cAut", p->card()->cAut);
    }
  }
}

void TNFeSerializer::GeraInfAdicV310() { GeraInfAdic(lt310); }

void TNFeSerializer::GeraInfAdicV200() { GeraInfAdic(lt200); }

// Written only for a note with additional texts or observations: the observations travel as one
// "OBSQEL" entry of "field=text" pairs; in layout 3.10 the "PAG" entries go apart, numbered by
// their position. The DPEC registration goes into obsCont (3.10) or obsFisco (2.00). The export
// group follows, under the same condition. The note's own list of observations for the tax
// authority is not written. An error here ends this step only: it goes into the error text, and
// the writer goes on with the document as far as it was written (the write then fails).
void TNFeSerializer::GeraInfAdic(int Leiaute) {
  const TLeiaute lt = static_cast<TLeiaute>(Leiaute);
  TNotaFiscalEletronica& n = *FNota;
  if (n.infAdFisco().isEmpty() && n.infCpl().isEmpty() && n.ObsCont().isEmpty()) return;
  try {
    auto adic = Filho(FInfEscrita, "infAdic");
    // The note keeps "&" in the text for the tax authority; these layouts write it as "e".
    EscreveOpcional(adic, "infAdFisco", NormalizaTextoUnicode(n.infAdFisco(), QString(), false));
    EscreveOpcional(adic, "infCpl", n.infCpl());
    auto observacao = [&](const char* Grupo, const QString& Campo, const QString& Texto) {
      // xTexto cannot be empty: an observation without text is not written.
      if (Texto.trimmed().isEmpty()) return;
      auto x = Novo(adic, Grupo);
      x->SetAttribute(QStringLiteral("xCampo"), Campo);
      Escreve(x, "xTexto", Texto);
    };
    if (!n.ObsCont().isEmpty()) {
      QStringList opcoes;
      for (const auto& o : n.ObsCont())
        if (lt == lt200 || o->xCampo != u"PAG")
          opcoes << o->xCampo + u'=' + NormalizaTextoUnicode(o->xTexto, QString(), false);
      observacao("obsCont", QStringLiteral("OBSQEL"), opcoes.join(u';'));
      if (lt == lt310)
        for (int i = 0; i < n.ObsCont().Count(); ++i)
          if (n.ObsCont()[i]->xCampo == u"PAG")
            observacao("obsCont", QStringLiteral("PAG%1").arg(i),
                       NormalizaTextoUnicode(n.ObsCont()[i]->xTexto, QString(), false));
    }
    // The DPEC registration: an observation of the taxpayer after the others in 3.10, the
    // observation for the tax authority in 2.00 (where the reader looks for it).
    if (!n.RegDpec.isEmpty()) observacao(lt == lt200 ? "obsFisco" : "obsCont", QStringLiteral("REGDPEC"), n.RegDpec);
    GeraExporta(FInfEscrita, *n.Exporta(), lt);
  } catch (const std::exception& ex) {
    FErroXML += QStringLiteral("\n\r") + QString::fromUtf8(ex.what());
  }
}

// Layout 3.10 carries the note's commitment note only.
void TNFeSerializer::GeraCompraV310() {
  if (!FNota->xNEmp.isEmpty()) Escreve(Filho(FInfEscrita, "compra"), "xNEmp", FNota->xNEmp);
}

void TNFeSerializer::GeraAutXMLV310() { GeraAutXML(FInfEscrita, FNota->AutXML()); }
