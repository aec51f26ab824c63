// The event, voiding and DPEC services of the local authority (/ws/NFeRecepcaoEvento4,
// /ws/NFeInutilizacao4, /ws/SCERecepcaoRFB): each request checked as the official service checks
// it, in its order of rules.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QDateTime>
#include <QRegularExpression>

#include "NfeConAssinatura.h"
#include "SefazLocal.h"
#include "SefazLocalLeiautes.h"
#include "SefazLocalXml.h"

using namespace sefazlocal;

namespace {

// The events the note's issuer sends about its own note: the author is the issuer.
bool EventoDoEmitenteSefazLocal(const QString& Tipo) {
  // For these four types the author's CNPJ must equal the one inside the access key (574); other
  // types skip that comparison.
  return Tipo == u"110110" || Tipo == u"110111" || Tipo == u"110112" || Tipo == u"110140";
}

}  // namespace

// Works in two stages. Schema, signature and detail are judged for the whole batch, and one
// failure refuses it without any retEvento. After that each infEvento gets its own status, so one
// refused event does not stop the others.
QString TSefazLocal::Evento(const QString& Payload, bool Svc) {
  Q_UNUSED(Svc);
  TXml d(Payload.toUtf8());
  // One type picks the schema for the whole request; types not named below are validated with the
  // generic envelope.
  const QString tipo = d.Valor("tpEvento");
  QString xsd = QStringLiteral("nfe-event/envEvento_v1.00.xsd");
  if (tipo == u"110111")
    xsd = QStringLiteral("nfe-event-canc/envEventoCancNFe_v1.00.xsd");
  else if (tipo == u"110110")
    xsd = QStringLiteral("nfe-event-cce/envCCe_v1.00.xsd");
  else if (tipo == u"110140")
    xsd = QStringLiteral("nfe-event-epec/envEPEC_v1.00.xsd");
  const QString erro = Valida(Payload.toUtf8(), xsd, true);
  // Builds the outer answer for both outcomes. xMotivo is escaped here, while eventos must already
  // be finished XML; it is empty when the batch is refused.
  auto retorno = [&](const QString& cStat, const QString& xMotivo, const QString& eventos) {
    return QStringLiteral(
               "<retEnvEvento xmlns=\"%1\" versao=\"1.00\"><idLote>%2</idLote><tpAmb>2</tpAmb><verAplic>%3</verAplic>"
               "<cOrgao>42</cOrgao><cStat>%4</cStat><xMotivo>%5</xMotivo>%6</retEnvEvento>")
        .arg(kNs, d.Valor("idLote"), kVerAplic, cStat, Escapa(xMotivo), eventos);
  };
  // Carries the schema or signature rejection forward; the detail check runs only when there is
  // none.
  QString falha = erro;
  // The events without a stored schema of their own passed the generic envelope only: their
  // detail is checked element by element.
  if (falha.isEmpty())
    for (xmlNodePtr inf : TXml::Todos(d.Raiz(), "infEvento")) {
      const QString tp = TXml::Texto(TXml::Busca(inf, "tpEvento"));
      if (tp == u"110111" || tp == u"110110" || tp == u"110140") continue;
      const QString det = ConfereDetEventoSefazLocal(tp, TXml::Busca(inf, "detEvento"));
      if (!det.isEmpty()) {
        falha = QStringLiteral("225|Rejeição: Falha no Schema XML [%1]").arg(det);
        break;
      }
    }
  if (!falha.isEmpty()) {
    Registra(QStringLiteral("evento %1 rejeitado %2").arg(tipo, falha));
    // The text after the first bar is taken whole, so a bar inside the reason is kept.
    return retorno(falha.section(u'|', 0, 0), falha.section(u'|', 1), {});
  }
  QString eventos;
  for (xmlNodePtr inf : TXml::Todos(d.Raiz(), "infEvento")) {
    const QString chave = TXml::Texto(TXml::Busca(inf, "chNFe"));
    const QString tp = TXml::Texto(TXml::Busca(inf, "tpEvento"));
    const QString seq = TXml::Texto(TXml::Busca(inf, "nSeqEvento"));
    // Starts from success: the chain below only replaces the status, and an event that meets no
    // branch stays registered with 135.
    QString cStat = QStringLiteral("135"), xMotivo = QStringLiteral("Evento registrado e vinculado a NF-e");
    QString nProt;
    // Identifies the event for the duplicate check: the same key and type with sequence 2 is
    // another event than with sequence 1.
    const QString idEvento = chave + tp + seq;
    // Read again for each event, because an earlier one in the same batch may have lowered it.
    const int recusas = FControle.value(QStringLiteral("recusaEvento")).toInt();
    // The author (the event's CNPJ) against the signer and, for the issuer's events, the note's
    // issuer; the event's moment against the receipt (5 minutes of clock allowed, as for the
    // note) and, below, against the note's issue.
    const QString autorCnpj = TXml::Texto(TXml::Busca(inf, "CNPJ"));
    // The text becomes a moment in time, so an event stamped with a local offset compares
    // correctly with the UTC receipt. An unreadable date is refused with 578 below.
    const QDateTime dhEvento = QDateTime::fromString(TXml::Texto(TXml::Busca(inf, "dhEvento")), Qt::ISODate);
    const QDateTime recebimento = QDateTime::currentDateTimeUtc();
    // An unknown key yields a default note whose DhEmi is invalid, which switches off the 577
    // check for it.
    const QDateTime emissao = FNotas.value(chave).DhEmi;
    // The first branch that matches decides the status. The checks that need no stored note come
    // first, and the branches that count, look up or change state follow, so an event with a bad
    // key or author alters nothing.
    if (AmbienteProducao(TXml::Texto(TXml::Busca(inf, "tpAmb")))) {
      cStat = kAmbienteDiverge.section(u'|', 0, 0);
      xMotivo = kAmbienteDiverge.section(u'|', 1);
    } else if (!ChaveValida(chave)) {
      cStat = QStringLiteral("236");
      xMotivo = QStringLiteral("Rejeição: Chave de Acesso com dígito verificador inválido");
    } else if (!autorCnpj.isEmpty() && FCnpjAssinante.left(8) != autorCnpj.left(8)) {
      // Only the first 8 digits, the company base, are compared: a certificate of 12345678000195
      // may sign for author 12345678000276.
      cStat = QStringLiteral("213");
      xMotivo = QStringLiteral("Rejeição: CNPJ-Base do Autor difere do CNPJ-Base do Certificado Digital");
    } else if (EventoDoEmitenteSefazLocal(tp) && autorCnpj != PartesDaChave(chave).Cnpj) {
      // Here the full CNPJ counts, not just the base: another branch of the issuer's company is
      // refused too.
      cStat = QStringLiteral("574");
      xMotivo = QStringLiteral("Rejeição: O autor do evento diverge do emissor da NF-e");
    } else if (!dhEvento.isValid() || dhEvento > recebimento.addSecs(300)) {
      // With the receipt at exactly 10:00:00, an event of 10:05:00 passes and one of 10:05:01 does
      // not.
      cStat = QStringLiteral("578");
      xMotivo = QStringLiteral("Rejeição: A data do evento não pode ser maior que a data do processamento");
    } else if (emissao.isValid() && dhEvento < emissao) {
      cStat = QStringLiteral("577");
      xMotivo = QStringLiteral("Rejeição: A data do evento não pode ser menor que a data de emissão da NF-e");
    } else if (ManifestacaoSefazLocal(tp) && TXml::Texto(TXml::Busca(inf, "cOrgao")) != u"91") {
      // The recipient's manifestations are registered by the national environment only.
      cStat = QStringLiteral("490");
      xMotivo = QStringLiteral("Rejeição: Código do Órgão diverge do órgão autorizador do evento (91)");
    } else if (recusas > 0) {
      // The next events are refused with the chosen status, then they are treated as usual.
      if (recusas == 1)
        FControle.remove(QStringLiteral("recusaEvento"));
      else
        FControle.insert(QStringLiteral("recusaEvento"), QString::number(recusas - 1));
      cStat = FControle.value(QStringLiteral("cStatEvento"), QStringLiteral("580"));
      xMotivo = QStringLiteral("Rejeição: evento recusado pelo controle");
    } else if (FEventos.contains(idEvento)) {
      // Only accepted events are kept in FEventos, so a refused one can be sent again with the
      // same sequence number.
      cStat = QStringLiteral("573");
      xMotivo = QStringLiteral("Rejeição: Duplicidade de Evento");
    } else if (tp == u"110140") {
      // An EPEC is expected before its note exists. This branch must stay ahead of the 217 one,
      // which would refuse it for the missing note.
      if (FNotas.contains(chave)) {
        cStat = QStringLiteral("204");  // an EPEC for a key already authorised
        xMotivo = QStringLiteral("Rejeição: Duplicidade de NF-e");
      } else {
        cStat = QStringLiteral("136");
        xMotivo = QStringLiteral("Evento registrado, mas não vinculado a NF-e");
      }
    } else if (!FNotas.contains(chave) && !ManifestacaoSefazLocal(tp)) {
      // A manifestation names a note of another issuer, which this authority does not hold.
      cStat = QStringLiteral("217");
      xMotivo = QStringLiteral("Rejeição: NF-e não consta na base de dados da SEFAZ");
    } else if (tp == u"110110" && (FNotas[chave].Cancelada || FNotas[chave].Denegada())) {
      // From here on, a type that is not a manifestation has its note in FNotas. The type is
      // tested before the lookup because operator[] would insert an empty note for a manifestation
      // of an unknown key.
      cStat = QStringLiteral("580");
      xMotivo = QStringLiteral("Rejeição: O evento exige uma NF-e autorizada");
    } else if (tp == u"110111") {
      // A reference, not a copy: the cancellation set below has to reach the stored note.
      TNota& n = FNotas[chave];
      if (n.Cancelada) {
        cStat = QStringLiteral("218");
        xMotivo = QStringLiteral("Rejeição: NF-e já está cancelada na base de dados da SEFAZ");
      } else if (n.Denegada()) {
        cStat = QStringLiteral("205");
        xMotivo = QStringLiteral("Rejeição: NF-e está denegada na base de dados da SEFAZ [nProt:%1]").arg(n.nProt);
      } else if (TXml::Texto(TXml::Busca(inf, "nProt")) != n.nProt) {
        // The cancellation must quote the protocol under which the note was authorised; this is
        // checked last, once the note is known to be neither cancelled nor denied.
        cStat = QStringLiteral("222");
        xMotivo = QStringLiteral("Rejeição: Protocolo de Autorização de Uso difere do cadastrado");
      } else {
        // From now on a correction letter for this note gets 580, and a second cancellation with
        // another sequence number gets 218.
        n.Cancelada = true;
      }
    }
    if (cStat == u"135" || cStat == u"136") {
      // Only 135 and 136 draw a protocol number and enter FEventos; the non-empty nProt then adds
      // the element to the answer.
      nProt = NovoNumero(QStringLiteral("142"));
      FEventos.insert(idEvento, nProt);
    }
    Registra(QStringLiteral("evento %1 %2 %3").arg(tp, chave, cStat));
    // The EPEC answer names the author's body before the registration instant.
    QString autor = TXml::Texto(TXml::Busca(inf, "cOrgaoAutor"));
    // Without cOrgaoAutor in the event, the first two digits of the access key, its state code,
    // stand in for it.
    if (autor.isEmpty()) autor = chave.left(2);
    const QString orgaoAutor =
        tp == u"110140" ? QStringLiteral("<cOrgaoAutor>%1</cOrgaoAutor>").arg(Escapa(autor)) : QString();
    // Marker 8 receives either the complete cOrgaoAutor element or nothing, which keeps the order
    // of elements the same for the other types.
    eventos += QStringLiteral(
                   "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>%1</verAplic><cOrgao>%2</cOrgao>"
                   "<cStat>%3</cStat><xMotivo>%4</xMotivo><chNFe>%5</chNFe><tpEvento>%6</tpEvento>"
                   "<nSeqEvento>%7</nSeqEvento>%8<dhRegEvento>%9</dhRegEvento>")
                   .arg(kVerAplic, TXml::Texto(TXml::Busca(inf, "cOrgao")), cStat, Escapa(xMotivo), chave, tp, seq,
                        orgaoAutor, Agora()) +
               (nProt.isEmpty() ? QString() : QStringLiteral("<nProt>%1</nProt>").arg(nProt)) +
               QStringLiteral("</infEvento></retEvento>");
  }
  // 128 speaks of the batch only: it is returned even if every event was refused, so the result of
  // each event is in its own retEvento.
  return retorno(QStringLiteral("128"), QStringLiteral("Lote de Evento Processado"), eventos);
}

// Reads the range and compares it with the stored data first, then picks the status in one chain.
// For a request that failed validation these values may be meaningless, but its rejection is
// tested first and they are not used for the decision.
QString TSefazLocal::Inutilizacao(const QString& Payload) {
  const QString erro = Valida(Payload.toUtf8(), QStringLiteral("nfe-4.00/inutNFe_v4.00.xsd"), true);
  TXml d(Payload.toUtf8());
  QString cStat = QStringLiteral("102"), xMotivo = QStringLiteral("Inutilizacao de numero homologado"), nProt;
  TFaixa faixa;
  faixa.Cnpj = d.Valor("CNPJ");
  faixa.Modelo = d.Valor("mod");
  faixa.Serie = d.Valor("serie").toInt();
  faixa.Inicio = d.Valor("nNFIni").toLongLong();
  faixa.Fim = d.Valor("nNFFin").toLongLong();
  bool jaInutilizada = false, usada = false;
  // Two ranges share a number when each starts no later than the other ends. A stored 10 to 20 and
  // a new 20 to 30 collide on 20; with a stored 10 to 19 the test 20 <= 19 fails and they do not.
  for (const TFaixa& f : std::as_const(FInutilizadas))
    jaInutilizada = jaInutilizada || (f.Cnpj == faixa.Cnpj && f.Modelo == faixa.Modelo && f.Serie == faixa.Serie &&
                                      f.Inicio <= faixa.Fim && faixa.Inicio <= f.Fim);
  // The used numbers are taken from the access keys of the stored notes. The status is not looked
  // at, so cancelled and denied notes count as used as well.
  for (const TNota& n : std::as_const(FNotas)) {
    const TPartesChave p = PartesDaChave(n.Chave);
    usada = usada || (p.Cnpj == faixa.Cnpj && p.Modelo == faixa.Modelo && p.Serie == faixa.Serie &&
                      p.Numero >= faixa.Inicio && p.Numero <= faixa.Fim);
  }
  if (!erro.isEmpty()) {
    cStat = erro.section(u'|', 0, 0);
    xMotivo = erro.section(u'|', 1);
  } else if (AmbienteProducao(d.Valor("tpAmb"))) {
    cStat = kAmbienteDiverge.section(u'|', 0, 0);
    xMotivo = kAmbienteDiverge.section(u'|', 1);
  } else if (FCnpjAssinante.left(8) != faixa.Cnpj.left(8)) {
    // As for events, only the 8-digit base has to match, so any branch of the signer's company
    // passes.
    cStat = QStringLiteral("213");
    xMotivo = QStringLiteral("Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital");
  } else if (faixa.Inicio > faixa.Fim) {
    cStat = QStringLiteral("224");
    xMotivo = QStringLiteral("Rejeição: A faixa inicial é maior que a faixa final");
  } else if (d.Valor("ano").toInt() > QDateTime::currentDateTimeUtc().toOffsetFromUtc(-3 * 3600).date().year() % 100) {
    // The request has a two-digit year, compared with the current one at UTC-3. During 2026 the
    // limit is 26 and 27 is refused; at 01:00 UTC on 1 January the old year still applies.
    cStat = QStringLiteral("453");
    xMotivo = QStringLiteral("Rejeição: Ano de inutilização não pode ser superior ao Ano atual");
  } else if (jaInutilizada) {
    cStat = QStringLiteral("256");
    xMotivo = QStringLiteral("Rejeição: Uma NF-e da faixa já está inutilizada na Base de dados da SEFAZ");
  } else if (usada) {
    cStat = QStringLiteral("241");
    xMotivo = QStringLiteral("Rejeição: Um número da faixa já foi utilizado");
  } else {
    // The only path that changes state: the range is stored, so a later request overlapping it
    // gets 256. The protocol also marks success for the end of the method.
    nProt = NovoNumero(QStringLiteral("142"));
    FInutilizadas.append(faixa);
  }
  Registra(QStringLiteral("inutilização %1").arg(cStat));
  QString t = QStringLiteral(
                  "<retInutNFe xmlns=\"%1\" versao=\"4.00\"><infInut><tpAmb>2</tpAmb><verAplic>%2</verAplic>"
                  "<cStat>%3</cStat><xMotivo>%4</xMotivo><cUF>%5</cUF>")
                  .arg(kNs, kVerAplic, cStat, Escapa(xMotivo), d.Valor("cUF"));
  // The range as asked and the receipt instant on every answer of a readable request, the
  // protocol only on the voiding.
  if (erro.isEmpty())
    t += QStringLiteral(
             "<ano>%1</ano><CNPJ>%2</CNPJ><mod>%3</mod><serie>%4</serie><nNFIni>%5</nNFIni><nNFFin>%6</nNFFin>")
             .arg(Escapa(d.Valor("ano")), Escapa(d.Valor("CNPJ")), Escapa(d.Valor("mod")), Escapa(d.Valor("serie")),
                  Escapa(d.Valor("nNFIni")), Escapa(d.Valor("nNFFin")));
  t += QStringLiteral("<dhRecbto>%1</dhRecbto>").arg(Agora());
  if (!nProt.isEmpty()) t += QStringLiteral("<nProt>%1</nProt>").arg(nProt);
  return t + QStringLiteral("</infInut></retInutNFe>");
}

// Collects the first layout failure in falha, then tests layout, signature and key digit in that
// order. The summary is not stored here, so sending it again is not refused as a duplicate.
QString TSefazLocal::Dpec(const QString& Payload) {
  // No stored schema: the layout of the DPEC summary is checked element by element.
  TXml d(Payload.toUtf8());
  QString cStat = QStringLiteral("124"),
          xMotivo = QStringLiteral("DPEC recebido pelo Sistema de Contingência Eletrônica");
  xmlNodePtr raiz = d.Raiz();
  xmlNodePtr inf = TXml::Busca(raiz, "infDPEC");
  // Static, so the patterns are built once. An amount needs a point and exactly two decimals:
  // 1500.00 passes, while 1500,00 and 1500.5 fail.
  static const QRegularExpression cnpj(QStringLiteral("^\\d{14}$")), cpf(QStringLiteral("^\\d{11}$")),
      valor(QStringLiteral("^\\d{1,13}\\.\\d{2}$")), uf(QStringLiteral("^[A-Z]{2}$"));
  const QString chave = TXml::Texto(TXml::Busca(inf, "chNFe"));
  QString falha;
  // The null test on raiz comes first, since its name is read right after. The next branch
  // requires an Id such as DPEC12345678000195, made from the CNPJ inside ideDec.
  if (!raiz || !xmlStrEqual(raiz->name, BAD_CAST "envDPEC") || TXml::Atributo(raiz, "versao") != u"1.01" || !inf)
    falha = QStringLiteral("envDPEC versao 1.01 com infDPEC");
  else if (TXml::Atributo(inf, "Id") !=
           QStringLiteral("DPEC") + TXml::Texto(TXml::Busca(TXml::Busca(inf, "ideDec"), "CNPJ")))
    falha = QStringLiteral("Id DPEC + CNPJ");
  else if (!TXml::Busca(inf, "ideDec") || TXml::Texto(TXml::Busca(inf, "cUF")).size() != 2 ||
           TXml::Texto(TXml::Busca(inf, "tpAmb")).size() != 1 || TXml::Texto(TXml::Busca(inf, "verProc")).isEmpty() ||
           !cnpj.match(TXml::Texto(TXml::Busca(TXml::Busca(inf, "ideDec"), "CNPJ"))).hasMatch() ||
           TXml::Texto(TXml::Busca(inf, "IE")).isEmpty())
    falha = QStringLiteral("ideDec (cUF, tpAmb, verProc, CNPJ, IE)");
  else {
    xmlNodePtr res = TXml::Busca(inf, "resNFe");
    // One of the two is expected, and joining them checks that as well: with both present the text
    // has 25 digits and matches neither pattern, and with none it is empty.
    const QString doc = TXml::Texto(TXml::Busca(res, "CNPJ")) + TXml::Texto(TXml::Busca(res, "CPF"));
    if (!res || !(cnpj.match(doc).hasMatch() || cpf.match(doc).hasMatch()) ||
        !uf.match(TXml::Texto(TXml::Busca(res, "UF"))).hasMatch() ||
        !valor.match(TXml::Texto(TXml::Busca(res, "vNF"))).hasMatch() ||
        !valor.match(TXml::Texto(TXml::Busca(res, "vICMS"))).hasMatch() ||
        !valor.match(TXml::Texto(TXml::Busca(res, "vST"))).hasMatch())
      falha = QStringLiteral("resNFe (chNFe, CNPJ ou CPF, UF, vNF, vICMS, vST)");
  }
  QString erroAss;
  if (!falha.isEmpty()) {
    // A layout failure ends the checks here, so the signature is verified only for a summary with
    // the expected structure.
    cStat = QStringLiteral("225");
    xMotivo = QStringLiteral("Rejeição: Falha no Schema XML do DPEC [%1]").arg(falha);
  } else if (!nfecon::VerificaAssinaturas(d.Doc, FCaPem, erroAss)) {
    cStat = QStringLiteral("297");
    xMotivo = QStringLiteral("Rejeição: Assinatura difere do calculado");
  } else if (!ChaveValida(chave)) {
    cStat = QStringLiteral("236");
    xMotivo = QStringLiteral("Rejeição: Chave de Acesso com dígito verificador inválido");
  }
  Registra(QStringLiteral("dpec %1 %2").arg(chave, cStat));
  QString t = QStringLiteral(
                  "<retDPEC xmlns=\"%1\" versao=\"1.01\"><infDPECReg><tpAmb>2</tpAmb><verAplic>%2</verAplic>"
                  "<cStat>%3</cStat><xMotivo>%4</xMotivo>")
                  .arg(kNs, kVerAplic, cStat, Escapa(xMotivo));
  // The registration number is drawn only for an accepted summary. The 19 characters kept are the
  // length of a date and time such as 2024-01-31T10:20:30, without an offset.
  if (cStat == u"124")
    t += QStringLiteral("<dhRegDPEC>%1</dhRegDPEC><nRegDPEC>%2</nRegDPEC><chNFe>%3</chNFe>")
             .arg(Agora().left(19), NovoNumero(QStringLiteral("9")), chave);
  return t + QStringLiteral("</infDPECReg></retDPEC>");
}
