// TEvento: the event request (envEvento) built here, signed and sent by the connector.

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <cstdlib>

#include "nfe/NFeSerializer.h"
#include "nfe/NfeKovoServer.h"
#include "nfe/NfeKovoServerChamada.h"
#include "util/QelTexto.h"
#include "util/QelUtils.h"

namespace {

QString Valor2(double v) { return TNFeSerializer::FormataNumero(QStringLiteral("0.00"), v); }
QString Valor4(double v) { return TNFeSerializer::FormataNumero(QStringLiteral("0.0000"), v); }

// Escapes the value but not the name. An empty value still writes the element, so callers leave
// out optional elements themselves.
QString El(const QString& Nome, const QString& Valor) {
  return u'<' + Nome + u'>' + Valor.toHtmlEscaped() + QStringLiteral("</") + Nome + u'>';
}

// Gives the description for the cancellations 110111 and 110751 and for types without a branch of
// their own in MontaXmlEvento. The other branches write descEvento themselves. An unknown type
// gives an empty text.
QString Descricao(const QString& Tipo) {
  if (Tipo == u"110110") return QStringLiteral("Carta de Correcao");
  if (Tipo == u"210200") return QStringLiteral("Confirmacao da Operacao");
  if (Tipo == u"210210") return QStringLiteral("Ciencia da Operacao");
  if (Tipo == u"210220") return QStringLiteral("Desconhecimento da Operacao");
  if (Tipo == u"210240") return QStringLiteral("Operacao nao Realizada");
  if (Tipo == u"110111") return QStringLiteral("Cancelamento");
  if (Tipo == u"110140") return QStringLiteral("EPEC");
  if (Tipo == u"110751") return QStringLiteral("Cancelamento Conciliação Financeira");
  return {};
}

// The length alone decides: up to 11 characters is a CPF, anything longer a CNPJ. "123456789"
// becomes "00123456789", and 12 digits are filled to 14. The value must come without its mask,
// since the punctuation would count towards the length.
QString CpfOuCnpj(const QString& Valor) {
  return Valor.size() <= 11 ? CompletaTexto(Valor, 11, true, u'0') : CompletaTexto(Valor, 14, true, u'0');
}

// The event layout prescribes this wording, so it must not be reworded or corrected.
const QString kCondUsoCCe = QStringLiteral(
    "<xCondUso>A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro "
    "de 1970 e pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde que o "
    "erro nao esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: base de calculo, "
    "aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a correcao de dados cadastrais "
    "que implique mudanca do remetente ou do destinatario; III - a data de emissao ou de saida.</xCondUso>");

// Also a prescribed text; it is sent only when TpAutorizacao is not zero.
const QString kCondUsoAtor = QStringLiteral(
    "<xCondUso>O emitente ou destinatário da NF-e, declara que permite o transportador declarado no campo CNPJ/CPF "
    "deste evento a autorizar os transportadores subcontratados ou redespachados a terem acesso ao download da "
    "NF-e</xCondUso>");

}  // namespace

// Returns a reference to one shared value, so assigning to it changes the rule for every event in
// the process. An empty value switches off the address test in MontaXmlEvento.
QString& TEvento::CaminhoAmbienteNacional() {
  static QString caminho = QStringLiteral("www.nfe.fazenda.gov.br/NFeRecepcaoEvento4");
  return caminho;
}

void TEvento::SetCpfCnpj(const QString& Valor) { FCpfCnpj = CpfOuCnpj(Valor); }
void TEvento::SetCpfCnpjAutorizado(const QString& Valor) { FCpfCnpjAutorizado = CpfOuCnpj(Valor); }

// Qt counts seconds east of UTC, so the sign is turned: -10800 seconds gives 180.
void TEvento::FusoHorarioRegistro(int& Bias) { Bias = -QDateTime::currentDateTime().offsetFromUtc() / 60; }

// Accepts both hours and minutes: 3 and 180 each give 180. Since 0 or less means the machine's
// zone, FusoLocal cannot express an offset east of Greenwich.
int TEvento::BiasMinutos() const {
  int bias = 0;
  if (FusoLocal > 0)
    bias = FusoLocal;
  else
    FusoHorarioRegistro(bias);
  return bias >= 1 && bias <= 5 ? bias * 60 : bias;
}

TDateTime TEvento::AgoraNoFuso() const {
  // Uses whole hours, as Fuso does, so that the clock time and the written offset name the same
  // instant: 180 gives -10800 seconds and "-03:00". If one of the two changes its rounding, the
  // other must follow.
  return DateTimeFromQDateTime(QDateTime::currentDateTimeUtc().toOffsetFromUtc(-3600 * (BiasMinutos() / 60)));
}

QString TEvento::Fuso() const {
  // Whole hours either side of Greenwich: 180 gives "-03:00"; a machine in UTC gives "+00:00"
  // (the services refuse a date-time without its offset).
  const int horas = BiasMinutos() / 60;
  return (horas > 0 ? u'-' : u'+') + QString::number(std::abs(horas)).rightJustified(2, u'0') + QStringLiteral(":00");
}

// Composes the request from shared pieces: H opens infEvento and detEvento, R adds the author
// fields to it, the branch for the event type adds its own elements, and the end closes what H
// opened. The @Versao@ markers stay in the text, and Executa passes Versao to the connector beside
// it. Resultado is assigned only at the end, so an exception leaves it as it was.
void TEvento::MontaXmlEvento(QString& Resultado) {
  const QString F = Fuso();
  // Appends the offset without converting the time, so DtHrRequisicao and DhEmissao must already
  // be clock times of that offset; AgoraNoFuso gives such a value.
  auto dataHora = [&](TDateTime d) { return TNFeSerializer::FormataDataHora(d) + F; };
  const QString& tp = TipoEvento;
  const QString D = Descricao(tp);
  // Receiving body: the caller's, else the note's authority (its state), as the cancellation;
  // the national environment (91) only for the events it registers: those sent to its address,
  // and the EPEC and the interested party below. No state's authority takes 91 (the packages'
  // TCOrgaoIBGE has the states and 90 only).
  QString O;
  if (!OrgaoRecepcaoEve.isEmpty() && OrgaoRecepcaoEve != u"0") {
    O = OrgaoRecepcaoEve;
  } else {
    // The access key starts with the two-digit code of the state, which stands unless a rule below
    // replaces it.
    O = ChaveNfe.left(2);
    if (tp == u"110111") {
      // For a cancellation the address in UrlEvento plays no part: CodigoUF is used when set, else
      // the state of the key.
      if (CodigoUF > 0) O = QString::number(CodigoUF);
    } else if (OrgaoRecepcaoEve == u"0") {
      // An explicit "0" is sent as it is, except for a cancellation, which was handled before.
      O = QStringLiteral("0");
    } else if (!CaminhoAmbienteNacional().isEmpty() && UrlEvento.contains(CaminhoAmbienteNacional())) {
      O = QStringLiteral("91");
    } else if (CodigoUF > 0) {
      O = QString::number(CodigoUF);
    }
  }
  // For these two types 91 replaces even a body given by the caller.
  const bool nacional = tp == u"110140" || tp == u"110150";
  auto H = [&](int n) {
    const QString orgao = nacional ? QStringLiteral("91") : O;
    // The Id is "ID", the event type, the key and the sequence in two digits: 2 + 6 + 44 + 2 = 54
    // characters. For sequence 1 it ends in "01", while nSeqEvento below is written as "1". Both
    // come from the same n and must stay in step.
    return QStringLiteral("<infEvento Id=\"ID%1%2%3\">").arg(tp, ChaveNfe, QString::number(n).rightJustified(2, u'0')) +
           El(QStringLiteral("cOrgao"), orgao) + El(QStringLiteral("tpAmb"), QString::number(Ambiente)) +
           El(QStringLiteral("CNPJ"), Cnpj()) + El(QStringLiteral("chNFe"), ChaveNfe) +
           El(QStringLiteral("dhEvento"), dataHora(DtHrRequisicao)) + El(QStringLiteral("tpEvento"), tp) +
           El(QStringLiteral("nSeqEvento"), QString::number(n)) +
           QStringLiteral("<verEvento>@Versao@</verEvento><detEvento versao=\"@Versao@\">");
  };
  // Here MotivoOUCorrecao holds the event's description and not a reason, so the caller must fill
  // it with the text for that type. The argument a is the author type.
  auto R = [&](const QString& a) {
    return H(Sequencia) + El(QStringLiteral("descEvento"), MotivoOUCorrecao) +
           El(QStringLiteral("cOrgaoAutor"), QString::number(CodigoUF)) + El(QStringLiteral("tpAutor"), a) +
           QStringLiteral("<verAplic>2.11</verAplic>");
  };
  // Leaves gControleEstoque open on purpose, so that a branch can add elements to it; each branch
  // that uses it must write the closing tag.
  auto controle = [&](const QString& q, const QString& u) {
    return QStringLiteral("<gControleEstoque>") + El(q, Valor4(vQUANTIDADE)) + El(u, Unidade);
  };
  const QString vIBSvCBS = El(QStringLiteral("vIBS"), Valor2(vIBS)) + El(QStringLiteral("vCBS"), Valor2(vCBS));
  QString t;
  if (tp == u"110110") {
    // Uses the caller's Sequencia, because a note can have several correction letters and each
    // needs its own number.
    t = H(Sequencia) + QStringLiteral("<descEvento>Carta de Correcao</descEvento>") +
        El(QStringLiteral("xCorrecao"), NormalizaTextoUnicode(MotivoOUCorrecao, QStringLiteral(",.:"), false)) +
        kCondUsoCCe;
  } else if (tp == u"110111") {
    // Cancellation has the fixed sequence 1, whatever Sequencia holds. Protocolo is the protocol
    // that authorised the note.
    t = H(1) + El(QStringLiteral("descEvento"), D) + El(QStringLiteral("nProt"), Protocolo) +
        El(QStringLiteral("xJust"), LimpaTexto(MotivoOUCorrecao));
  } else if (tp == u"110001") {
    // Two properties change meaning here: MotivoOUCorrecao is the type of the event to cancel and
    // Protocolo is that event's protocol.
    t = H(Sequencia) + QStringLiteral("<descEvento>Cancelamento de Evento</descEvento>") +
        El(QStringLiteral("cOrgaoAutor"), QString::number(CodigoUF)) + QStringLiteral("<verAplic>2.11</verAplic>") +
        El(QStringLiteral("tpEventoAut"), MotivoOUCorrecao) + El(QStringLiteral("nProtEvento"), Protocolo);
  } else if (tp == u"110140") {
    // The author's state comes from the key and not from CodigoUF. SetCpfCnpj has already filled
    // the number to 11 or 14 characters, so its length is enough to pick the CPF or CNPJ element.
    // The recipient's IE is left out when empty.
    t = H(1) + QStringLiteral("<descEvento>EPEC</descEvento>") + El(QStringLiteral("cOrgaoAutor"), ChaveNfe.left(2)) +
        QStringLiteral("<tpAutor>1</tpAutor><verAplic>2.11</verAplic>") +
        El(QStringLiteral("dhEmi"), dataHora(DhEmissao)) + El(QStringLiteral("tpNF"), QString::number(TipoNota)) +
        El(QStringLiteral("IE"), IEEmitente) + QStringLiteral("<dest>") + El(QStringLiteral("UF"), UF) +
        El(CpfCnpj().size() > 11 ? QStringLiteral("CNPJ") : QStringLiteral("CPF"), CpfCnpj()) +
        (IECliente.isEmpty() ? QString() : El(QStringLiteral("IE"), IECliente)) +
        El(QStringLiteral("vNF"), Valor2(vNF)) + El(QStringLiteral("vICMS"), Valor2(vICMS)) +
        El(QStringLiteral("vST"), Valor2(vST)) + QStringLiteral("</dest>");
  } else if (tp == u"110150") {
    // Through Executa the exception becomes the local "9000" failure and the connector is not
    // called; a direct caller of MontaXmlEvento receives it.
    const int tipoAut = StrToInt(TpAutorizacao);  // raises on a value that is not a number
    // TipoNota 0 makes the author type "1", any other value "2". A TpAutorizacao of "0" leaves out
    // the terms of use.
    t = H(1) + QStringLiteral("<descEvento>Ator interessado na NF-e</descEvento>") +
        El(QStringLiteral("cOrgaoAutor"), ChaveNfe.left(2)) +
        El(QStringLiteral("tpAutor"), TipoNota == 0 ? QStringLiteral("1") : QStringLiteral("2")) +
        QStringLiteral("<verAplic>2.11</verAplic><autXML>") +
        El(CpfCnpjAutorizado().size() > 11 ? QStringLiteral("CNPJ") : QStringLiteral("CPF"), CpfCnpjAutorizado()) +
        QStringLiteral("</autXML>") + El(QStringLiteral("tpAutorizacao"), TpAutorizacao) +
        (tipoAut != 0 ? kCondUsoAtor : QString());
  } else if (tp == u"110750") {
    // Payment type "99" needs a description beside the code, so xPag is added for it alone.
    t = H(Sequencia) + QStringLiteral("<descEvento>ECONF</descEvento><verAplic>2.11</verAplic><detPag>") +
        El(QStringLiteral("indPag"), IndPag) + El(QStringLiteral("tPag"), TPag) +
        (TPag == u"99" ? QStringLiteral("<xPag>OUTROS</xPag>") : QString()) + El(QStringLiteral("vPag"), Valor2(VPag)) +
        El(QStringLiteral("dPag"), TNFeSerializer::FormataData(DPag));
    // The elements are written in the order of this table, and the order matters to the layout.
    // Those with an empty value are skipped.
    const std::pair<const char*, const QString*> opcionais[] = {
        {"CNPJPag", &CNPJPag}, {"UFPag", &UFPag},         {"CNPJIF", &CNPJIF},  {"tBand", &tBand},
        {"cAut", &cAut},       {"CNPJReceb", &CNPJReceb}, {"UFReceb", &UFReceb}};
    for (const auto& [nome, valor] : opcionais)
      if (!valor->isEmpty()) t += El(QString::fromLatin1(nome), *valor);
    t += QStringLiteral("</detPag>");
  } else if (tp == u"110751") {
    // Protocolo is the protocol of the reconciliation event being cancelled, not the note's.
    t = H(Sequencia) + El(QStringLiteral("descEvento"), D) + QStringLiteral("<verAplic>2.11</verAplic>") +
        El(QStringLiteral("nProtEvento"), Protocolo);
  } else if (tp == u"111500") {
    t = H(Sequencia) + El(QStringLiteral("descEvento"), LimpaTexto(MotivoOUCorrecao)) +
        El(QStringLiteral("nProt"), ProtAutNFe) +
        QStringLiteral("<itemPedido>1</itemPedido><numItem>1</numItem><qtdeItem>1</qtdeItem>");
  } else if (tp == u"112110") {
    t = R(QStringLiteral("1")) + QStringLiteral("<indQuitacao>1</indQuitacao>");
  } else if (tp == u"112130" || tp == u"211124") {
    // Both types share one group. 112130 has author "1" and adds the credit amounts inside
    // gControleEstoque, which controle left open; 211124 has author "2" and closes the group at
    // once.
    t = R(tp == u"112130" ? QStringLiteral("1") : QStringLiteral("2")) +
        QStringLiteral("<gPerecimento nItem=\"%1\">").arg(Ordem.toHtmlEscaped()) + vIBSvCBS +
        controle(QStringLiteral("qPerecimento"), QStringLiteral("uPerecimento")) +
        (tp == u"112130" ? El(QStringLiteral("vIBS"), Valor2(vCRED_IBS)) + El(QStringLiteral("vCBS"), Valor2(vCRED_CBS))
                         : QString()) +
        QStringLiteral("</gControleEstoque></gPerecimento>");
  } else if (tp == u"112140") {
    t = R(QStringLiteral("1")) + QStringLiteral("<gItemNaoFornecido nItem=\"%1\">").arg(Ordem.toHtmlEscaped()) +
        vIBSvCBS + controle(QStringLiteral("qNaoFornecida"), QStringLiteral("uNaoFornecida")) +
        QStringLiteral("</gControleEstoque></gItemNaoFornecido>");
  } else if (tp == u"112150") {
    // DPag, the payment date in the 110750 event, carries the expected delivery date here.
    t = R(QStringLiteral("1")) + El(QStringLiteral("dPrevEntrega"), TNFeSerializer::FormataData(DPag));
  } else if (tp == u"211110") {
    // One code serves both the IBS and the CBS group, in two digits: 3 gives "03".
    const QString cc = QString::number(cCredPres).rightJustified(2, u'0');
    t = R(QStringLiteral("2")) + QStringLiteral("<gCredPres nItem=\"%1\">").arg(Ordem.toHtmlEscaped()) +
        El(QStringLiteral("vBC"), Valor2(vBC)) + QStringLiteral("<gIBS>") + El(QStringLiteral("cCredPres"), cc) +
        El(QStringLiteral("pCredPres"), Valor4(pCRED_IBS)) + El(QStringLiteral("vCredPres"), Valor2(vCRED_IBS)) +
        QStringLiteral("</gIBS><gCBS>") + El(QStringLiteral("cCredPres"), cc) +
        El(QStringLiteral("pCredPres"), Valor4(pCRED_CBS)) + El(QStringLiteral("vCredPres"), Valor2(vCRED_CBS)) +
        QStringLiteral("</gCBS></gCredPres>");
  } else if (tp == u"211120") {
    t = R(QStringLiteral("2")) + QStringLiteral("<gConsumo nItem=\"%1\">").arg(Ordem.toHtmlEscaped()) +
        QStringLiteral("<vIBS>%1</vIBS ><vCBS>%2</vCBS >").arg(Valor2(vIBS), Valor2(vCBS)) +
        controle(QStringLiteral("qConsumo"), QStringLiteral("uConsumo")) +
        QStringLiteral(
            "</gControleEstoque><DFeReferenciado><chaveAcesso></chaveAcesso><nItem></nItem>"
            "</DFeReferenciado></gConsumo>");
  } else if (tp == u"211128") {
    // Unidade is a unit of measure in the stock groups, but here it carries the acceptance
    // indicator.
    t = R(QStringLiteral("2")) + El(QStringLiteral("indAceitacao"), Unidade);
  } else if (tp == u"212110" || tp == u"212120") {
    // The same reuse of Unidade, with author type "8".
    t = R(QStringLiteral("8")) + El(QStringLiteral("indAceitacao"), Unidade);
  } else if (tp == u"211130") {
    t = R(QStringLiteral("2")) + QStringLiteral("<gImobilizacao nItem=\"%1\">").arg(Ordem.toHtmlEscaped()) + vIBSvCBS +
        controle(QStringLiteral("qImobilizado"), QStringLiteral("uImobilizado")) +
        QStringLiteral("</gControleEstoque></gImobilizacao>");
  } else if (tp == u"211150") {
    t = R(QStringLiteral("2")) + QStringLiteral("<gCredito nItem=\"%1\">").arg(Ordem.toHtmlEscaped()) +
        El(QStringLiteral("vCredIBS"), Valor2(vCRED_IBS)) + El(QStringLiteral("vCredCBS"), Valor2(vCRED_CBS)) +
        QStringLiteral("</gCredito>");
  } else {
    // The recipient's manifestations (210200 to 210240) and any type not handled above end here.
    t = H(Sequencia) + El(QStringLiteral("descEvento"), D);
    const QString just = LimpaTexto(MotivoOUCorrecao);
    // 210240 always carries xJust, even an empty one. 210220 carries it only if text is left after
    // cleaning, and the other types ignore MotivoOUCorrecao.
    if (tp == u"210240" || (tp == u"210220" && !just.isEmpty())) t += El(QStringLiteral("xJust"), just);
  }
  t += QStringLiteral("</detEvento></infEvento>");
  // The batch number is filled with zeros to 15 digits: 12 gives "000000000000012". Lote is a
  // double, which holds whole numbers of that length exactly.
  Resultado = QStringLiteral("<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"@Versao@\">") +
              El(QStringLiteral("idLote"), TNFeSerializer::FormataNumero(QStringLiteral("000000000000000"), Lote)) +
              QStringLiteral("<evento versao=\"@Versao@\">") + t + QStringLiteral("</evento></envEvento>");
}

bool TEvento::Executa() {
  using namespace nfechamada;
  ChamaConector([&] {
    // Built inside the call frame, so a framework exception raised while composing the request
    // surfaces as status "9000", like a failed call.
    MontaXmlEvento(FXmlEnvioEvento);
    auto f = FuncaoDe<decltype(&::EventoNfe)>("EventoNfe");
    NfeTexto r = nullptr;
    f(&r, In(Versao), In(TipoServico), In(UrlWebService), Ambiente, CodigoUF, In(UrlEvento), In(SerialCertificado),
      In(PathCertificado), In(PasswordCertificado), In(FXmlEnvioEvento));
    return Resposta(r);
  });
  FProtocoloEvento = Campo(QStringLiteral("NfeProtocolo"));
  FDtHrRecebimento = DataHora(Campo(QStringLiteral("NfeDtHrProcessamento")));
  Danfe = RemoveCDATA(Campo(QStringLiteral("NfceDanfe")));
  XmlCompactado = RemoveCDATA(Campo(QStringLiteral("NfceXmlComp")));
  // When the reply has a compressed document, the nProt in it replaces the protocol read from the
  // envelope above.
  LeProtocoloXmlCompactado(FProtocoloEvento, XmlCompactado);
  // Must run before the copy below, since it is what fills FXmlEnvio from the reply.
  LeRetorno();
  // A copy of the request as sent, in the "work" folder beside the program; never fails the call.
  try {
    // A reply without NfeEnv, such as the local failure envelope, leaves no file.
    if (!FXmlEnvio.isEmpty()) {
      const QString pasta = QFileInfo(RetornaNomeModulo()).absolutePath() + QStringLiteral("/work");
      QDir().mkpath(pasta);
      // The time has a resolution of one second; the random suffix from 000 to 699 makes it
      // unlikely that two events of the same second share a name.
      const QString nome = pasta + u'/' + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) +
                           QString::number(QRandomGenerator::global()->bounded(700)).rightJustified(3, u'0') +
                           QStringLiteral("-eve.xml");
      QSaveFile f(nome);
      if (f.open(QIODevice::WriteOnly)) {
        f.write(FXmlEnvio.toUtf8());
        f.commit();
      }
    }
  } catch (...) {
  }
  // False only for a status beginning with "9". An event that the service refused with another
  // code still gives true, so callers must read Status.
  return !FStatus.startsWith(u'9');
}
