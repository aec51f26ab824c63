// The NF-e XML reader: the additional information and the purchase of a note.
#include "nfe/NFeSerializerLeituraInterno.h"

using namespace procNFe_v400;

namespace NFeLeitura {

// ---- Additional information and purchase ---------------------------------------------------

void NovaObs(TNotaFiscalEletronica& Nota, const QString& Campo, const QString& Texto) {
  TObsCont* o = Nota.ObsCont().Add();
  o->xCampo = Campo;
  o->xTexto = Texto;
}

// The program's own print options ("KEY=VALUE;..." in the obsCont "OBSQEL"): each known key sets
// its option and is kept as an entry of the note's ObsCont.
void DecodificaOpcoes(TNotaFiscalEletronica& N, const QString& Opcoes) {
  const int campos = ContaOcorrencias(Opcoes, QStringLiteral(";")) + 1;
  for (int j = 1; j <= campos; ++j) {
    const QString campo = ExtraiCampo(Opcoes, j, u';');
    const qsizetype igual = campo.indexOf(u'=');
    const QString chave = igual < 0 ? campo : campo.left(igual);
    QString valor;
    if (igual >= 0) {
      const qsizetype segundo = campo.indexOf(u'=', igual + 1);
      valor = campo.mid(igual + 1, segundo < 0 ? -1 : segundo - igual - 1);
    }
    const bool sim = valor == u"S";
    if (chave == u"PDESC")
      N.ImpPerDesc = sim;
    else if (chave == u"VDESC")
      N.ImpValDesc = sim;
    else if (chave == u"TDESC")
      N.ImpTotDesc = sim;
    else if (chave == u"VTRANSP")
      N.TranspBranco = valor;
    else if (chave == u"SEMIPI")
      N.NaoImpIPIItem = sim;
    else if (chave == u"IDHSAIDA")
      N.ImpDtHrSaida = sim;
    else if (chave == u"IMPCRT")
      N.ImpCRT = valor;
    else
      continue;
    NovaObs(N, chave, valor);
  }
}

void LeInfAdic(TLeitura& L) {
  TNotaFiscalEletronica& N = L.Nota;
  TNo adic = Sub(L.Inf, "infAdic");
  N.SetinfAdFisco(Tx(adic, "infAdFisco"));
  N.SetinfCpl(Tx(adic, "infCpl"));
  if (L.Atual()) {
    for (TNo pr : Todos(adic, "procRef")) {
      const QString nProc = Tx(pr, "nProc");
      if (!nProc.isEmpty()) N.NProc = nProc;
      const QString ind = Tx(pr, "indProc");
      if (!ind.isEmpty()) N.IndProc = StrToInt(ind);  // not a whole number: the reading fails
      const QString ato = Tx(pr, "tpAto");
      if (!ato.isEmpty()) N.TpAto = ato;
    }
  }
  N.ImpPerDesc = false;
  N.ImpValDesc = false;
  N.ImpTotDesc = false;
  N.ImpDtHrSaida = false;
  N.ImpCRT = QStringLiteral("N");
  const std::vector<TNo> obs = Todos(adic, "obsCont");
  auto campo = [](TNo o) { return Atributo(o, "xCampo"); };
  QString opcoes;
  if (L.Leiaute == lt200) {
    // The first obsCont holds the options; the DPEC registration is the obsFisco so named (the
    // note's other observations for the tax authority are no registration).
    TNo primeira = obs.empty() ? nullptr : obs.front();
    if (campo(primeira) != u"OBSQEL") N.ImpTotDesc = true;
    opcoes = Tx(primeira, "xTexto");
    N.RegDpec.clear();
    for (TNo o : Todos(adic, "obsFisco"))
      if (campo(o) == u"REGDPEC") {
        N.RegDpec = Tx(o, "xTexto");
        break;
      }
  } else if (L.Leiaute == lt310) {
    // The first obsCont holds the options; the DPEC registration is the obsCont so named (the
    // payment entries the writer puts between them are no registration).
    if (!obs.empty()) {
      bool propria = campo(obs[0]) == u"OBSQEL";
      opcoes = Tx(obs[0], "xTexto");
      if (obs.size() > 1) propria = propria || campo(obs[1]) == u"OBSQEL";
      for (TNo o : obs)
        if (campo(o) == u"REGDPEC") {
          N.RegDpec = Tx(o, "xTexto");
          break;
        }
      if (!propria) N.ImpTotDesc = true;
    }
  } else if (!obs.empty()) {
    bool propria = false;
    for (TNo o : obs) {
      const QString c = campo(o);
      if (c == u"OBSQEL") propria = true;
      if (c.startsWith(u"PAG"))
        NovaObs(N, c, Tx(o, "xTexto"));
      else
        opcoes = Tx(o, "xTexto");
    }
    if (!propria) N.ImpTotDesc = true;
    if (obs.size() > 1) N.RegDpec = Tx(obs[1], "xTexto");
  }
  DecodificaOpcoes(N, opcoes);
}

void LeCompra(TLeitura& L) {
  TNo compra = Sub(L.Inf, "compra");
  TCompra* c = L.Nota.Compra();
  c->xNEmp = Tx(compra, "xNEmp");
  c->SetxPed(Tx(compra, "xPed"));
  c->xCont = Tx(compra, "xCont");
}

}  // namespace NFeLeitura
