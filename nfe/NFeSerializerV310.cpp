// The layout 3.10 writer of the serializer: the document frame, ide, emit, dest and the pick-up
// or delivery place; the other groups through the group steps, in the layout's order.

#include <QDateTime>

#include "nfe/NFeSerializer.h"
#include "nfe/NFeSerializerGrupos.h"
#include "nfe/bindings/procNFe_v310/procNFe_v310.h"
#include "util/QelTexto.h"
#include "util/QelUtils.h"

using namespace NFeGrupos;

namespace {

const char* const HomologacaoNome = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
const char* const JustificativaContingencia = "Contingencia em funcao de problemas tecnico de internet";

QString Txt(long long v) { return QString::number(v); }

// For these models the writer leaves out dhSaiEnt and the recipient's IE, sets tpImp to 4 and
// indIEDest to 9, and writes the recipient's address only when it has a street.
bool ModeloConsumidor(const QString& Modelo) { return Modelo == u"65" || Modelo == u"59"; }

// The break for feContingenciaNFCE under layout 2.00 leads to the throw below the switch, as does
// a value without a case, so no note goes out with a guessed digit.
QString DigitoTpEmis(TFormaEmissao f, bool Leiaute200) {
  switch (f) {
    case feNormal:
      return QStringLiteral("1");
    case feContingenciaOFF:
      return QStringLiteral("2");
    case feContingenciaSCAN:
      return QStringLiteral("3");
    case feDPEC:
      return QStringLiteral("4");
    case feSVCAN:
      return QStringLiteral("6");
    case feSVCRS:
      return QStringLiteral("7");
    case feContingenciaNFCE:
      if (Leiaute200) break;
      return QStringLiteral("9");
  }
  throw ENFeEscrita(QStringLiteral("A forma de emissão da nota não existe no leiaute %1.")
                        .arg(Leiaute200 ? QStringLiteral("2.00") : QStringLiteral("3.10")));
}

// The first three digits are the enum value plus one, so reordering TFinalidade would change the
// XML. The return is mapped by name and exists only from 3.10 on.
QString DigitoFinalidade(TFinalidade f, bool Leiaute200) {
  if (f == fnNormal || f == fnComplementar || f == fnAjuste) return Txt(static_cast<int>(f) + 1);
  if (f == fnDevolucaoRetorno && !Leiaute200) return QStringLiteral("4");
  throw ENFeEscrita(QStringLiteral("A finalidade da nota não existe no leiaute %1.")
                        .arg(Leiaute200 ? QStringLiteral("2.00") : QStringLiteral("3.10")));
}

}  // namespace

// Any layout other than lt200 is handled as 3.10, in the digit and in the error text alike. The
// 2.00 writer calls this too.
QString TNFeSerializer::DigitoFormaEmissaoLeiaute(int Leiaute) const {
  return DigitoTpEmis(FNota->Identificacao()->tpEmis, Leiaute == lt200);
}

QString TNFeSerializer::DigitoFinalidadeLeiaute(int Leiaute) const {
  return DigitoFinalidade(FNota->Identificacao()->finNFe, Leiaute == lt200);
}

// Turns the "-" that the writers put in as a marker into an empty element, so <CNPJ>-</CNPJ>
// becomes <CNPJ></CNPJ>. The match is on the exact tag text: a "-" in a tag not listed here stays
// as it is.
QString TNFeSerializer::AplicaMarcadores(QString Xml) {
  const Qt::CaseSensitivity ci = Qt::CaseInsensitive;
  Xml.replace(QStringLiteral("<IE>-</IE>"), QStringLiteral("<IE></IE>"), ci);
  Xml.replace(QStringLiteral("<cEAN>-</cEAN>"), QStringLiteral("<cEAN></cEAN>"), ci);
  Xml.replace(QStringLiteral("<cEANTrib>-</cEANTrib>"), QStringLiteral("<cEANTrib></cEANTrib>"), ci);
  // Unlike the others, this element is removed altogether, and only when its text is exactly 0.00.
  Xml.replace(QStringLiteral("<pMVAST>0.00</pMVAST>"), QString(), ci);
  Xml.replace(QStringLiteral("<CNPJ>-</CNPJ>"), QStringLiteral("<CNPJ></CNPJ>"), ci);
  return Xml;
}

// Writes ide and emit before dest because the pick-up or delivery decision reads its values back
// from those nodes. Besides filling FXML it can change the note: a blank modNF becomes 55, and the
// recipient's IE may be cleared.
bool TNFeSerializer::GeraXmlV310() {
  FXML.clear();
  try {
    TNotaFiscalEletronica& n = *FNota;
    TIde& ide = *n.Identificacao();
    auto proc = procNFe_v310::NewnfeProc();
    FDocEscrita = proc->GetOwnerDocument()->DOMDocument();
    proc->Set_Versao(QStringLiteral("3.10"));
    // Must run before consumidor is worked out. Only a blank model gets the default, so a 65 stays
    // a 65.
    if (ide.modNF.isEmpty()) ide.modNF = QStringLiteral("55");
    const bool consumidor = ModeloConsumidor(ide.modNF);
    const bool homologacao = ide.tpAmb == taHomologacao;
    auto NFe = proc->Get_NFe();
    auto infTyped = NFe->Get_InfNFe();
    infTyped->Set_Versao(QStringLiteral("3.10"));
    infTyped->Set_Id(QStringLiteral("NFe") + n.ChaveDeAcesso());
    const IXMLNode inf = infTyped;
    FInfEscrita = inf;

    TEmitente& e = *n.Emitente();
    TDestinatario& d = *n.Destinatario();
    const QString docDest = Identificador(d.CNPJCPF());
    const bool exterior = d.enderDest()->UF() == u"EX";
    const bool curto = docDest.size() < 12;
    // An address with UF "EX" is enough on its own, so a recipient abroad without any identifier
    // still gets a dest group.
    const bool temDestinatario = !docDest.isEmpty() || !d.idEstrangeiro.isEmpty() || exterior;

    // ide
    auto xIde = Filho(inf, "ide");
    Escreve(xIde, "cUF", Numero("00", ide.cUF));
    Escreve(xIde, "cNF", Numero("00000000", static_cast<double>(static_cast<long long>(ide.cNF) % 100000000)));
    Escreve(xIde, "natOp", ide.natOp());
    Escreve(xIde, "indPag", Txt(static_cast<int>(ide.indPag)));
    Escreve(xIde, "mod", ide.modNF);
    Escreve(xIde, "serie", Txt(ide.serie));
    Escreve(xIde, "nNF", Numero("0", ide.nNF));
    Escreve(xIde, "dhEmi", FormataDataHoraUTC(ide.dhEmi));
    if (ide.dhSaiEnt != 0 && !consumidor) Escreve(xIde, "dhSaiEnt", FormataDataHoraUTC(ide.dhSaiEnt));
    Escreve(xIde, "tpNF", Txt(static_cast<int>(ide.tpNF)));
    QString idDest;
    // A value held by the note wins. Otherwise a recipient abroad is judged by CFOP, and the rest
    // by comparing states: SP to SP gives 1, SP to RJ gives 2.
    if (ide.idDest > 0) {
      idDest = Txt(ide.idDest);
    } else if (exterior) {
      // The last item's CFOP decides for the whole note: 5102 gives 1, 7102 gives 3. A note
      // without items has an empty CFOP and also gives 3.
      const QString cfop = n.Produtos().isEmpty() ? QString() : n.Produtos()[n.Produtos().Count() - 1]->CFOP;
      const QString primeiro = cfop.left(1);
      idDest = (primeiro == u"5" || primeiro == u"1") ? QStringLiteral("1") : QStringLiteral("3");
    } else if (e.enderEmit()->UF() == d.enderDest()->UF()) {
      idDest = QStringLiteral("1");
    } else {
      idDest = QStringLiteral("2");
    }
    Escreve(xIde, "idDest", idDest);
    Escreve(xIde, "cMunFG", Txt(ide.cMunFG));
    Escreve(xIde, "tpImp", consumidor ? QStringLiteral("4") : QStringLiteral("1"));
    Escreve(xIde, "tpEmis", DigitoFormaEmissaoLeiaute(lt310));
    Escreve(xIde, "cDV", Txt(ide.cDV));
    Escreve(xIde, "tpAmb", homologacao ? QStringLiteral("2") : QStringLiteral("1"));
    Escreve(xIde, "finNFe", DigitoFinalidadeLeiaute(lt310));
    Escreve(xIde, "indFinal", ide.indFinal);
    Escreve(xIde, "indPres", ide.indPres);
    Escreve(xIde, "procEmi", Txt(static_cast<int>(ide.procEmi)));
    Escreve(xIde, "verProc", ide.verProc);
    // The moment is taken at writing time, so generating the same note twice gives different
    // dhCont values. The note's own dhCont and xJust are not read here, unlike in the 2.00 writer.
    if (ide.tpEmis != feNormal) {
      Escreve(xIde, "dhCont", FormataDataHoraUTC(AgoraNoFusoDaNota()));
      Escreve(xIde, "xJust", QLatin1String(JustificativaContingencia));
    }
    if (!ide.NFref().isEmpty()) GeraNFrefV310();

    // emit
    auto xEmit = Filho(inf, "emit");
    Escreve(xEmit, "CNPJ", e.CNPJ());
    Escreve(xEmit, "xNome", e.xNome());
    EscreveOpcional(xEmit, "xFant", e.xFant());
    GeraEndereco(Filho(xEmit, "enderEmit"), *e.enderEmit(), lt310);
    Escreve(xEmit, "IE", e.IE);
    EscreveOpcional(xEmit, "IEST", e.IEST);
    if (!e.IM.isEmpty()) {
      Escreve(xEmit, "IM", e.IM);
      EscreveOpcional(xEmit, "CNAE", e.CNAE);
    }
    Escreve(xEmit, "CRT", CodigoRegime(e.CRT, lt310));

    // dest: only for a note that has a recipient (an NFC-e may have none).
    if (temDestinatario) {
      auto xDest = Filho(inf, "dest");
      // In homologation only a short or empty identifier is replaced. A 14-digit CNPJ is written
      // as held, although the name is replaced in both cases.
      const bool substituiCNPJ = homologacao && !exterior && curto;
      if (exterior)
        EscreveOpcional(xDest, "idEstrangeiro", CompletaTexto(d.idEstrangeiro, 20, true, u'0'));
      else if (substituiCNPJ)
        Escreve(xDest, "CNPJ", QStringLiteral("99999999000191"));
      else
        Escreve(xDest, curto ? "CPF" : "CNPJ", docDest);
      Escreve(xDest, "xNome", homologacao ? QString::fromLatin1(HomologacaoNome) : d.xNome());
      // Model 55 always carries the address, while a consumer model does so only when the street
      // is filled in.
      const bool comEndereco = ide.modNF == u"55" || (consumidor && !d.enderDest()->xLgr().isEmpty());
      // A recipient abroad keeps its country code as held.
      if (comEndereco) GeraEndereco(Filho(xDest, "enderDest"), *d.enderDest(), lt310, exterior);
      // The order of the tests sets the priority: the forced 9 beats the note's own indicator,
      // which beats the guess from indFinal and IE. With indIEDest blank and indFinal "0", an IE
      // of "ISENTO" gives 2, a number gives 1 and a blank gives 9.
      QString ind;
      if (consumidor || exterior || substituiCNPJ)
        ind = QStringLiteral("9");
      else if (!d.indIEDest.isEmpty())
        ind = d.indIEDest;
      else if (ide.indFinal == u"1")
        ind = QStringLiteral("9");
      else if (d.IE() == u"ISENTO")
        ind = QStringLiteral("2");
      else
        ind = d.IE().isEmpty() ? QStringLiteral("9") : QStringLiteral("1");
      Escreve(xDest, "indIEDest", ind);
      // The registration goes whatever the indicator (a non-contributor's or final consumer's
      // too), except on a consumer invoice, an exempt one, and the homologation stand-in's.
      const QString ie = RetiraSeparadores(d.IE());
      if (!consumidor && !ie.isEmpty() && d.IE() != u"ISENTO" && !(homologacao && (exterior || curto)))
        Escreve(xDest, "IE", ie);
      EscreveOpcional(xDest, "ISUF", d.ISUF);
      EscreveOpcional(xDest, "IM", d.IM);
      EscreveOpcional(xDest, "email", d.Email());
      // This clears the registration on the note itself, so it has to come after the indicator and
      // the IE element, which both still read it.
      if (homologacao && (exterior || curto)) d.SetIE(QString());

      // Pick-up or delivery place, from what was written (read without creating).
      const QString indPres = Lido(xIde, {"indPres"});
      const QString ufDest = Lido(xDest, {"enderDest", "UF"});
      const QString ufEmit = Lido(xEmit, {"enderEmit", "UF"});
      const char* local = nullptr;
      // The entry note is tested first. For an outgoing model 55 note with indPres 1, idDest 2
      // gives entrega; idDest 1 gives it only if the two states differ, say SP and RJ, and the
      // recipient is not abroad.
      if (ide.tpNF == tnEntrada && indPres == u"1" && idDest == u"1" && ufDest != u"EX")
        local = "retirada";
      else if (!consumidor && indPres == u"1" &&
               (idDest == u"2" || (idDest == u"1" && ufEmit != ufDest && ufDest != u"EX")))
        local = "entrega";
      if (local && !docDest.isEmpty()) {
        // The identifier is the recipient's, but the address is copied from the emitter's.
        auto x = Filho(inf, local);
        Escreve(x, docDest.size() <= 11 ? "CPF" : "CNPJ", docDest);
        const IXMLNode ender = XMLFindPath(xEmit, {"enderEmit"});
        // The values come from the enderEmit already written, so they carry the same formatting.
        // The list order is the order of the elements in the XML.
        for (const char* campo : {"xLgr", "nro", "xCpl", "xBairro", "cMun", "xMun", "UF"}) {
          const QString v = Lido(ender, {campo});
          if (std::string_view(campo) == "xCpl")
            EscreveOpcional(x, campo, v);
          else
            Escreve(x, campo, v);
        }
      }
    }

    if (!n.AutXML().isEmpty()) GeraAutXMLV310();

    GeraDetV310();
    GeraTotalV310();
    GeraTranspV310();
    GeraCobrPagV310();
    GeraInfAdicV310();
    GeraCompraV310();

    FXML = AplicaMarcadores(QString::fromUtf8(NFe->GetXML()));
  } catch (const std::exception& ex) {
    // The text is appended, so earlier messages survive and also make this call return false.
    FErroXML += QStringLiteral("\n\r") + QString::fromUtf8(ex.what());
    FXML.clear();
  }
  FDocEscrita = nullptr;
  FInfEscrita.reset();
  return FErroXML.isEmpty();
}
