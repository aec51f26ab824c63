// The totals and the transport group of layouts 3.10 and 2.00, written after the items. The
// values come ready from the note's total and freight objects; the steps choose the elements
// and format them. Where the two layouts differ the step says so.

#include "nfe/NFeSerializer.h"
#include "nfe/NFeSerializerGrupos.h"
#include "util/QelTexto.h"

using namespace NFeGrupos;

namespace {

// Gives the modFrete digit for the modalities these two layouts can write. Any other one, such as
// pcProprioRemetente, which the reader takes from "3", raises ENFeEscrita instead of being
// replaced by a near match.
QString DigitoModFreteLeiaute(TModalidadeFrete m) {
  switch (m) {
    case pcEmitente:
      return QStringLiteral("0");
    case pcDestinatario:
      return QStringLiteral("1");
    case pcTerceito:
      return QStringLiteral("2");
    case pcSemFrete:
      return QStringLiteral("9");
    default:
      break;
  }
  throw ENFeEscrita(QStringLiteral("A modalidade do frete não existe neste leiaute."));
}

// Compares the model code as text, so it must arrive without blanks. The layout plays no part in
// this test.
bool ModeloConsumidorFrete(const QString& Modelo) { return Modelo == u"65" || Modelo == u"59"; }

}  // namespace

void TNFeSerializer::GeraTotalV310() { GeraTotal(lt310); }

void TNFeSerializer::GeraTotalV200() { GeraTotal(lt200); }

// Writes the total group for both layouts, with lt selecting the elements that only 3.10 has. The
// NF-e schema fixes the sequence of elements, so a new value has to go at its own place among
// these calls.
void TNFeSerializer::GeraTotal(int Leiaute) {
  const TLeiaute lt = static_cast<TLeiaute>(Leiaute);
  TNotaFiscalEletronica& n = *FNota;
  TTotalICMS& t = *n.TotalICMS();
  auto total = Filho(FInfEscrita, "total");
  auto tot = Filho(total, "ICMSTot");
  Escreve(tot, "vBC", Numero("0.00", t.vBC));
  Escreve(tot, "vICMS", Numero("0.00", t.vICMS));
  if (lt == lt310) {
    // Written even when zero, unlike the three destination-state values below it.
    Escreve(tot, "vICMSDeson", Numero("0.00", t.vICMSDeson));
    // The values of the destination state, each when it has one.
    if (DifereDeZero(t.vFCPUFDest)) Escreve(tot, "vFCPUFDest", Numero("0.00", t.vFCPUFDest));
    if (DifereDeZero(t.vICMSUFDest)) Escreve(tot, "vICMSUFDest", Numero("0.00", t.vICMSUFDest));
    if (DifereDeZero(t.vICMSUFRemet)) Escreve(tot, "vICMSUFRemet", Numero("0.00", t.vICMSUFRemet));
  }
  Escreve(tot, "vBCST", Numero("0.00", t.vBCST));
  Escreve(tot, "vST", Numero("0.00", t.vST));
  Escreve(tot, "vProd", Numero("0.00", t.vProd));
  Escreve(tot, "vFrete", Numero("0.00", t.vFrete));
  Escreve(tot, "vSeg", Numero("0.00", t.vSeg));
  Escreve(tot, "vDesc", Numero("0.00", t.vDesc));
  Escreve(tot, "vII", Numero("0.00", t.vII));
  // An item of IPI CST 99 writes its IPI as zero; the total follows it.
  bool ipi99 = false;
  // One such item is enough, whatever the others hold: with t.vIPI at 12.50 the element still
  // reads "0.00". The total object itself is not changed.
  for (const auto& p : n.Produtos()) ipi99 = ipi99 || p->Imposto()->IPI()->CST() == u"99";
  Escreve(tot, "vIPI", ipi99 ? QStringLiteral("0.00") : Numero("0.00", t.vIPI));
  Escreve(tot, "vPIS", Numero("0.00", t.vPIS));
  Escreve(tot, "vCOFINS", Numero("0.00", t.vCOFINS));
  Escreve(tot, "vOutro", Numero("0.00", t.vOutro));
  Escreve(tot, "vNF", Numero("0.00", t.vNF));

  // The service-tax totals, when the note has services.
  if (n.TotalISSQN() && DifereDeZero(n.TotalISSQN()->vServ)) {
    // The group depends on vServ alone; with vServ at zero, the other service values are not
    // written even if they are filled.
    const TTotalISSQN& s = *n.TotalISSQN();
    auto x = Filho(total, "ISSQNtot");
    Escreve(x, "vServ", Numero("0.00", s.vServ));
    if (DifereDeZero(s.vBC)) Escreve(x, "vBC", Numero("0.00", s.vBC));
    if (DifereDeZero(s.vISS)) Escreve(x, "vISS", Numero("0.00", s.vISS));
    if (DifereDeZero(s.vPIS)) Escreve(x, "vPIS", Numero("0.00", s.vPIS));
    if (DifereDeZero(s.vCOFINS)) Escreve(x, "vCOFINS", Numero("0.00", s.vCOFINS));
    if (lt == lt310) {
      // The competence date is taken from the note's issue date, as the totals object is not asked
      // for one.
      Escreve(x, "dCompet", FormataData(n.Identificacao()->dhEmi));
      // This is a threshold and not a difference from zero, so a negative deduction is left out
      // too.
      if (s.vDeducao > 0.001) Escreve(x, "vDeducao", Numero("0.00", s.vDeducao));
    }
  }

  // The retained federal taxes, each when it has a value.
  if (const TTotalRetencaoTributos* r = n.TotalRetencaoTributos()) {
    // Values and names are paired by position, and the loop below runs to a fixed 7. A new tax
    // needs an entry at the same index in both arrays and a higher limit.
    const double v[] = {r->vRetPIS, r->vRetCOFINS, r->vRetCSLL, r->vBCIRRF, r->vIRRF, r->vBCRetPrev, r->vRetPrev};
    const char* const nomes[] = {"vRetPIS", "vRetCOFINS", "vRetCSLL", "vBCIRRF", "vIRRF", "vBCRetPrev", "vRetPrev"};
    bool algum = false;
    // All values are looked at before the group is requested, so a note without retained taxes
    // gets no empty retTrib.
    for (double x : v) algum = algum || DifereDeZero(x);
    if (algum) {
      auto x = Filho(total, "retTrib");
      for (int i = 0; i < 7; ++i)
        if (DifereDeZero(v[i])) Escreve(x, nomes[i], Numero("0.00", v[i]));
    }
  }
}

void TNFeSerializer::GeraTranspV310() { GeraTransp(lt310); }

void TNFeSerializer::GeraTranspV200() { GeraTransp(lt200); }

// A consumer invoice carries no transport (3.10); in layout 2.00 a note without freight carries
// no carrier, vehicle or volumes.
void TNFeSerializer::GeraTransp(int Leiaute) {
  const TLeiaute lt = static_cast<TLeiaute>(Leiaute);
  TNotaFiscalEletronica& n = *FNota;
  TFrete& f = *n.Frete();
  auto transp = Filho(FInfEscrita, "transp");
  const bool consumidor = ModeloConsumidorFrete(n.Identificacao()->modNF);
  // A consumer note gets "9" without its own modality being looked at, so one that the layout
  // lacks raises no error there.
  const QString modFrete = consumidor ? QStringLiteral("9") : DigitoModFreteLeiaute(f.modFrete);
  Escreve(transp, "modFrete", modFrete);
  // modFrete is already written at this point, so the group is never left without it. In 3.10 a
  // "9" on a note that is not a consumer one goes on, and its carrier, vehicle and volumes are
  // still written when filled.
  if (consumidor || (lt == lt200 && modFrete == u"9")) return;

  if (!f.CNPFCPF().isEmpty() || !f.xNome().isEmpty() || !f.xEnder().isEmpty() || !f.xMun().isEmpty() ||
      !f.UF.isEmpty() || !f.IE().isEmpty()) {
    auto x = Filho(transp, "transporta");
    // The tag follows TipoPessoa and not the length of the number, so the two must agree; the
    // reader sets the type before the number for that reason. With tpOutros no number is written.
    if (!f.CNPFCPF().isEmpty() && f.TipoPessoa != tpOutros)
      Escreve(x, f.TipoPessoa == tpPessoaFisica ? "CPF" : "CNPJ", f.CNPFCPF());
    EscreveOpcional(x, "xNome", f.xNome());
    EscreveOpcional(x, "IE", f.IE());
    EscreveOpcional(x, "xEnder", f.xEnder());
    EscreveOpcional(x, "xMun", f.xMun());
    EscreveOpcional(x, "UF", f.UF);
  }
  // The ICMS retained on the transport service (layout 3.10).
  if (lt == lt310 && DifereDeZero(f.vServ)) {
    // Once vServ opens the group, its other values are written even when they are zero.
    auto x = Filho(transp, "retTransp");
    Escreve(x, "vServ", Numero("0.00", f.vServ));
    Escreve(x, "vBCRet", Numero("0.00", f.vBCRet));
    Escreve(x, "pICMSRet", Numero("0.00", f.pICMSRet));
    Escreve(x, "vICMSRet", Numero("0.00", f.vICMSRet));
    Escreve(x, "CFOP", f.CFOP);
    // The pattern pads the municipality code to seven digits, since as an integer it has lost any
    // leading zeros.
    Escreve(x, "cMunFG", Numero("0000000", f.cMunFG));
  }
  // The plate decides for the whole vehicle: a state or RNTC without a plate is not written.
  if (!f.placa.trimmed().isEmpty()) {
    auto x = Filho(transp, "veicTransp");
    Escreve(x, "placa", f.placa);
    Escreve(x, "UF", f.UFPlaca);
    EscreveOpcional(x, "RNTC", f.RNTC);
  }
  // Any one of the six fields opens the volume group. Quantity and weights count only above zero,
  // here and again below, so a volume with just a brand carries no zero figures.
  if (f.qVol > 0 || !f.esp.isEmpty() || !f.marca.isEmpty() || !f.nVol.isEmpty() || f.pesoL > 0 || f.pesoB > 0) {
    auto v = Novo(transp, "vol");
    if (f.qVol > 0) Escreve(v, "qVol", QString::number(f.qVol));
    EscreveOpcional(v, "esp", NormalizaTextoUnicode(f.esp, QString(), false));
    EscreveOpcional(v, "marca", NormalizaTextoUnicode(f.marca, QString(), false));
    EscreveOpcional(v, "nVol", f.nVol);
    // Weights take three decimals, where the money values take two: 12.5 becomes "12.500".
    if (f.pesoL > 0) Escreve(v, "pesoL", Numero("0.000", f.pesoL));
    if (f.pesoB > 0) Escreve(v, "pesoB", Numero("0.000", f.pesoB));
  }
}
