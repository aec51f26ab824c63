// The layout 2.00 writer of the serializer (model 55 only): the document frame, ide, emit and
// dest; the other groups through the group steps, in the layout's order.

#include <QDateTime>

#include "nfe/NFeSerializer.h"
#include "nfe/NFeSerializerGrupos.h"
#include "nfe/bindings/procNFe_v200/procNFe_v200.h"
#include "util/QelUtils.h"

using namespace NFeGrupos;

namespace {

// In homologation this text takes the place of the recipient's own name in dest, so the xNome the
// note holds does not reach the XML.
const char* const HomologacaoNome = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
const char* const JustificativaContingencia = "Contingencia em funcao de problemas tecnico de internet";

QString Txt(long long v) { return QString::number(v); }

}  // namespace

// Builds the note in a fresh nfeProc document and leaves the text of its NFe element in FXML. This
// method only appends to FErroXML and returns whether it is empty, so true means success only if
// the caller starts with it empty.
bool TNFeSerializer::GeraXmlV200() {
  FXML.clear();
  try {
    TNotaFiscalEletronica& n = *FNota;
    TIde& ide = *n.Identificacao();
    auto proc = procNFe_v200::NewnfeProc();
    // proc lives only inside the try block, so this member and FInfEscrita are set here for the
    // group steps and reset after the block on both the normal and the failed path.
    FDocEscrita = proc->GetOwnerDocument()->DOMDocument();
    proc->Set_versao(QStringLiteral("2.00"));
    // This changes the note itself, not just the XML: after the call its model reads 55 whatever
    // it held before.
    ide.modNF = QStringLiteral("55");
    const bool homologacao = ide.tpAmb == taHomologacao;
    auto NFe = proc->Get_NFe();
    auto infTyped = NFe->Get_infNFe();
    infTyped->Set_versao(QStringLiteral("2.00"));
    infTyped->Set_Id(QStringLiteral("NFe") + n.ChaveDeAcesso());
    const IXMLNode inf = infTyped;
    FInfEscrita = inf;

    // ide
    auto xIde = Filho(inf, "ide");
    Escreve(xIde, "cUF", Numero("00", ide.cUF));
    // The remainder keeps the last eight digits, so 1234567890 gives 34567890, and the pattern
    // restores leading zeros, so 42 gives 00000042.
    Escreve(xIde, "cNF", Numero("00000000", static_cast<double>(static_cast<long long>(ide.cNF) % 100000000)));
    Escreve(xIde, "natOp", ide.natOp());
    Escreve(xIde, "indPag", Txt(static_cast<int>(ide.indPag)));
    Escreve(xIde, "mod", ide.modNF);
    Escreve(xIde, "serie", Txt(ide.serie));
    Escreve(xIde, "nNF", Numero("0", ide.nNF));
    Escreve(xIde, "dEmi", FormataData(ide.dhEmi));
    if (ide.dhSaiEnt != 0) Escreve(xIde, "dSaiEnt", FormataData(ide.dhSaiEnt));
    Escreve(xIde, "tpNF", Txt(static_cast<int>(ide.tpNF)));
    Escreve(xIde, "cMunFG", Txt(ide.cMunFG));
    // The references belong between cMunFG and tpImp in this layout, while the 3.10 writer puts
    // them at the end of ide.
    if (!ide.NFref().isEmpty()) GeraNFrefV200();
    Escreve(xIde, "tpImp", QStringLiteral("1"));
    // Throws for a form of emission that layout 2.00 lacks, such as feContingenciaNFCE, and the
    // whole note then fails.
    const QString tpEmis = DigitoFormaEmissaoLeiaute(lt200);
    Escreve(xIde, "tpEmis", tpEmis);
    Escreve(xIde, "cDV", Txt(ide.cDV));
    Escreve(xIde, "tpAmb", homologacao ? QStringLiteral("2") : QStringLiteral("1"));
    Escreve(xIde, "finNFe", DigitoFinalidadeLeiaute(lt200));
    Escreve(xIde, "procEmi", Txt(static_cast<int>(ide.procEmi)));
    Escreve(xIde, "verProc", ide.verProc);
    // Contingency: the note's moment and reason for 2, 3 and 4; the standard reason where 2, 4, 6
    // or 7 still lack one, with the moment of writing where the note gave none (a DPEC note keeps
    // its own moment). dhCont comes before xJust.
    const bool contNota = tpEmis == u"2" || tpEmis == u"3" || tpEmis == u"4";
    // For 6 and 7 both strings start empty even when the note holds values, so those forms get the
    // standard reason and the current time.
    QString xJust = contNota ? ide.xJust() : QString();
    QString dhCont = contNota && ide.dhCont != 0 ? FormataDataHora(ide.dhCont) : QString();
    if ((tpEmis == u"2" || tpEmis == u"4" || tpEmis == u"6" || tpEmis == u"7") && xJust.trimmed().isEmpty()) {
      xJust = QLatin1String(JustificativaContingencia);
      if (dhCont.isEmpty()) dhCont = FormataDataHora(DateTimeFromQDateTime(QDateTime::currentDateTime()));
    }
    // The two go together or not at all. With digit 3 and neither held, nothing is written; with
    // digit 3 and only the moment held, the note is refused.
    if (!xJust.trimmed().isEmpty() || !dhCont.isEmpty()) {
      if (dhCont.isEmpty() || xJust.trimmed().isEmpty())
        throw ENFeEscrita(QStringLiteral("A contingência da nota exige a data-hora e a justificativa."));
      Escreve(xIde, "dhCont", dhCont);
      Escreve(xIde, "xJust", xJust);
    }

    // emit
    TEmitente& e = *n.Emitente();
    auto xEmit = Filho(inf, "emit");
    Escreve(xEmit, "CNPJ", e.CNPJ());
    Escreve(xEmit, "xNome", e.xNome());
    EscreveOpcional(xEmit, "xFant", e.xFant());
    GeraEndereco(Filho(xEmit, "enderEmit"), *e.enderEmit(), lt200);
    Escreve(xEmit, "IE", e.IE);
    EscreveOpcional(xEmit, "IEST", e.IEST);
    if (!e.IM.isEmpty()) {
      Escreve(xEmit, "IM", e.IM);
      EscreveOpcional(xEmit, "CNAE", e.CNAE);
    }
    Escreve(xEmit, "CRT", CodigoRegime(e.CRT, lt200));

    // dest: required in this layout. A recipient abroad and the homologation stand-in for a
    // short identifier keep the empty CNPJ the layout defines for them ("-" marker).
    TDestinatario& d = *n.Destinatario();
    const QString docDest = Identificador(d.CNPJCPF());
    const bool exterior = d.enderDest()->UF() == u"EX";
    // A CPF has 11 digits and a CNPJ 14, so the cut at 12 tells them apart; an empty identifier
    // also counts as short.
    const bool curto = docDest.size() < 12;
    if (docDest.isEmpty() && !exterior) throw ENFeEscrita(QStringLiteral("A nota não tem destinatário."));
    auto xDest = Filho(inf, "dest");
    if (homologacao)
      Escreve(xDest, "CNPJ", !exterior && !curto ? QStringLiteral("99999999000191") : QStringLiteral("-"));
    else if (exterior)
      Escreve(xDest, "CNPJ", QStringLiteral("-"));
    else
      Escreve(xDest, curto ? "CPF" : "CNPJ", docDest);
    Escreve(xDest, "xNome", homologacao ? QString::fromLatin1(HomologacaoNome) : d.xNome());
    GeraEndereco(Filho(xDest, "enderDest"), *d.enderDest(), lt200);
    const QString ie = RetiraSeparadores(d.IE());
    Escreve(xDest, "IE", homologacao || ie.isEmpty() ? QStringLiteral("-") : ie);
    EscreveOpcional(xDest, "ISUF", d.ISUF);

    GeraDetV200();
    GeraTotalV200();
    GeraTranspV200();
    GeraCobrV200();
    GeraInfAdicV200();

    // The "-" markers can only be resolved once the tree has become text. Only the NFe element is
    // taken, without the nfeProc around it.
    FXML = AplicaMarcadores(QString::fromUtf8(NFe->GetXML()));
  } catch (const std::exception& ex) {
    FErroXML += QStringLiteral("\n\r") + QString::fromUtf8(ex.what());
    // A failed note leaves no partial XML behind.
    FXML.clear();
  }
  FDocEscrita = nullptr;
  FInfEscrita.reset();
  return FErroXML.isEmpty();
}
