// SMS contacts of the general-functions server: whether a customer takes SMS and on which phone,
// whether an event's SMS is switched on, and the CRM contact of origin "A" that carries a finished
// message for the sender of the pending SMS. Nothing is sent from here. Values are bound, on the
// shared connection (inside the caller's transaction when it has one).
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QVariant>

#include "core/Aplicacao.h"
#include "general/dmGeralServer.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "general/functions/dmFuncoesGeraisServerSQL.h"
#include "platform/rtl/SysUtils.h"
#include "util/MessageCallback.h"

using FuncoesGeraisSQL::ExecutaComando;
using FuncoesGeraisSQL::PrimeiraLinha;

Q_LOGGING_CATEGORY(lcSMS, "quarn.general.sms")

namespace {

// Null and blank columns both end up as an empty text, so callers need only one test.
QString Txt(const QVariant& v) { return v.isNull() ? QString() : v.toString().trimmed(); }
// Only a capital "S" counts as on; null, blank or a small "s" is off.
bool Ligado(const QVariant& v) { return Txt(v) == QLatin1String("S"); }
// A phone field stored as text: its digits as a number (0 when it has none).
int Numero(const QVariant& v) {
  // "98765-4321" becomes 987654321. A text without digits, or one whose digits exceed the int
  // limit of 2147483647, makes toInt fail and gives 0.
  if (v.isNull()) return 0;
  QString t = v.toString();
  t.remove(QRegularExpression(QStringLiteral("[^0-9]")));
  bool ok = false;
  const int n = t.toInt(&ok);
  return ok ? n : 0;
}

// One row ties an event letter to its caption, its columns and its placeholder. Chave and Carta
// are put into the SQL text as column names, which cannot be bound, so they must remain fixed
// names from this table.
struct TTipoSMS {
  char Tipo;
  const char* Legenda;
  const char* Chave;  // switch column of CAC_PARAMETRO (null: never switched on)
  const char* Carta;  // template column (null: none)
  const char* Tag;    // placeholder filled from the tag text (null: none)
  bool TipoOS;        // the service-order kind decides after the switch
};

// The letter is the key and must stay unique, because the search stops at the first match.
// Captions hold accents and are read as UTF-8, while the column names and tags are plain ASCII
// read as Latin-1. The "M" row has no columns: it has no switch, and its text comes whole from the
// caller.
const TTipoSMS kTipos[] = {
    {'A', "Abertura de O.S.", "SMS_ABERTURA_OS", "SMS_ABERTURA_OS_CARTA", "<NRO OS>", true},
    {'I', "Início de Serviço", "SMS_INICIO_OS", "SMS_INICIO_OS_CARTA", "<NRO OS>", true},
    {'C', "Conclusão de O.S.", "SMS_CONCLUSAO_OS", "SMS_CONCLUSAO_OS_CARTA", "<NRO OS>", true},
    {'P', "Recebimento de Peça Requisitada", "SMS_PECA_REQ", "SMS_PECA_REQ_CARTA", "<DES ITEM ESTOQUE>", false},
    {'O', "Orçamento", "SMS_ORCAMENTO", "SMS_ORCAMENTO_CARTA", "<NRO ORCAMENTO>", false},
    {'S', "Vencimento de Seguro", "SMS_SEGURO", "SMS_SEGURO_CARTA", "<DTA VEN SEGURO>", false},
    {'R', "Revisão", "SMS_REVISAO", "SMS_REVISAO_CARTA", "<DES REVISAO>", false},
    {'N', "Aniversário", "SMS_ANIVER", "SMS_ANIVER_CARTA", "<DTA ANIVERSARIO>", false},
    {'E', "Recall", "SMS_RECALL", "SMS_RECALL_CARTA", "<DES RECALL>", false},
    {'G', "Agendamento da Oficina", "SMS_AGENDA", "SMS_AGENDA_CARTA", "<DTA AGENDAMENTO>", false},
    {'T', "Entrega do veículo(Pós Venda)", "SMS_ENTREGA_VEI", "SMS_ENTREGA_VEI_CARTA", nullptr, false},
    {'M', "Mala Direta", nullptr, nullptr, nullptr, false},
};

// The text must be exactly one character and match in case; otherwise the result is null, which
// callers must test. The pointer refers to the constant table, so it stays valid and is not to be
// freed.
const TTipoSMS* Tipo(const QString& tipo) {
  if (tipo.size() != 1) return nullptr;
  for (const TTipoSMS& t : kTipos)
    if (tipo.at(0) == QLatin1Char(t.Tipo)) return &t;
  return nullptr;
}

// "Maria da Silva" gives "Maria"; a single word comes back whole and an empty text stays empty.
QString PrimeiraPalavra(const QString& texto) {
  const QString t = texto.trimmed();
  const qsizetype i = t.indexOf(u' ');
  return i < 0 ? t : t.left(i);
}

}  // namespace

// The session dealership must use SMS and the customer must accept it; otherwise the result is
// false and the three outputs are left untouched. True does not promise a usable phone, since a
// missing or unreadable part comes back as 0.
bool TdmFuncoesGeraisServer::SMSCliente(int iPfCliente, int& iPfCodPais, int& iPfDDD, int& iPfCelular) {
  if (!UsaSMS(Aplicacao ? Aplicacao->Empresa() : 0, Aplicacao ? Aplicacao->Revenda() : 0)) return false;
  const QVariantList l = PrimeiraLinha(
      QStringLiteral("select ACEITA_SMS, PAIS_CELULAR, DDD_CELULAR, CELULAR from FAT_CLIENTE where CLIENTE = ?"),
      {iPfCliente});
  if (l.isEmpty() || !Ligado(l[0])) return false;
  iPfCodPais = Numero(l[1]);
  iPfDDD = Numero(l[2]);
  iPfCelular = Numero(l[3]);
  return true;
}

// Two levels are checked: the event's own switch and then, for rows with TipoOS set, the switch of
// the service-order kind. An unknown letter, an event without a switch column or a dealership
// without parameters gives false.
bool TdmFuncoesGeraisServer::SMSConfigurado(int iPfEmpresa, int iPfRevenda, const QString& sPfTipoSMS,
                                            const QString& sPfTipoOS) {
  const TTipoSMS* t = Tipo(sPfTipoSMS);
  if (!t || !t->Chave) return false;
  // Position 0 is the event's switch and positions 1 to 4 are the kinds; the Coluna numbers below
  // index this row, so both must change together.
  const QVariantList l = PrimeiraLinha(
      QStringLiteral("select %1, SMS_OS_INTERNA, SMS_OS_EXTERNA, SMS_OS_GARANTIA, SMS_OS_REVISAO from CAC_PARAMETRO "
                     "where EMPRESA = ? and REVENDA = ?")
          .arg(QLatin1String(t->Chave)),
      {iPfEmpresa, iPfRevenda});
  if (l.isEmpty() || !Ligado(l[0])) return false;
  if (!t->TipoOS) return true;
  // The service-order kinds in the order I, E, G, R (C for Scania, on the warranty switch): the
  // last one present decides.
  bool resposta = false;
  const bool scania = Aplicacao && Aplicacao->Marca() == QLatin1String("SCA");
  const struct {
    QChar Letra;
    int Coluna;
  } letras[] = {{u'I', 1}, {u'E', 2}, {u'G', 3}, {u'R', 4}, {u'C', 3}};
  for (const auto& x : letras) {
    if (x.Letra == u'C' && !scania) continue;
    if (sPfTipoOS.contains(x.Letra)) resposta = Ligado(l[x.Coluna]);
  }
  return resposta;
}

// The work runs in a fixed order: find the dealership, refuse a repeated conclusion, read the
// parameters, build the text, ask if requested, and only then write. Each refusal returns before
// the insert, so no contact is left behind. It does not consult SMSCliente or SMSConfigurado, so a
// caller that wants those checks makes them first.
bool TdmFuncoesGeraisServer::GeraContatoSMS(int iPfCliente, int iPfCodPais, int iPfDDD, int iPfCelular,
                                            const QString& sPfTipoSMS, const QString& sPfTextoTAG, bool bPfPerguntar,
                                            TDBXCallback* cbPfMensagem, const QString& sPfTipoOS, int iPfNroOS,
                                            int iPfNroContato, int iPfEmpresaProposta, int iPfRevendaProposta,
                                            int iPfPropostaProposta, int iPfTipoRevisaoServico,
                                            const QString& iPfChassi, const QString& iPfCampanhaRecall) {
  const TTipoSMS* t = Tipo(sPfTipoSMS);
  const QString legenda = t ? QString::fromUtf8(t->Legenda) : QString();
  int empresa = Aplicacao ? Aplicacao->Empresa() : 0, revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  // The originating contact may belong to another dealership than the session's. If it is not
  // found there, the latest contact with the same number and customer supplies the pair; if none
  // exists the session's pair stays. The pair then governs the parameters, template, numbering and
  // new contact.
  if (iPfNroContato > 0 &&
      PrimeiraLinha(QStringLiteral("select 1 from CAC_CONTATO where EMPRESA = ? and REVENDA = ? and CONTATO = ? and "
                                   "CLIENTE = ?"),
                    {empresa, revenda, iPfNroContato, iPfCliente})
          .isEmpty()) {
    const QVariantList o = PrimeiraLinha(QStringLiteral("select first 1 EMPRESA, REVENDA from CAC_CONTATO where "
                                                        "CONTATO = ? and CLIENTE = ? order by DTA_CONTATO desc"),
                                         {iPfNroContato, iPfCliente});
    if (!o.isEmpty()) {
      empresa = o[0].toInt();
      revenda = o[1].toInt();
    }
  }
  // A conclusion message is recorded once per service order. The test looks for the ORIGEM and
  // TIPO_SMS values that the insert below writes, so these must stay in step. The refusal shows no
  // message.
  if (sPfTipoSMS == QLatin1String("C") &&
      !PrimeiraLinha(QStringLiteral("select 1 from CAC_CONTATO where EMPRESA = ? and REVENDA = ? and NRO_OS = ? and "
                                    "ORIGEM = 'A' and TIPO_SMS = 'C'"),
                     {empresa, revenda, iPfNroOS})
           .isEmpty())
    return false;
  // The constant 0 takes the place of a missing template column, so the other columns keep their
  // positions: p[1] is the default country, p[2] to p[5] classify the contact, p[6] is the
  // reminder hours and p[7] the delivery time.
  const QString carta = t && t->Carta ? QLatin1String(t->Carta) : QStringLiteral("0");
  const QVariantList p = PrimeiraLinha(
      QStringLiteral("select %1, PAIS_CELULAR_PADRAO, TIPO_CONTATO_SMS, SUB_TIPO_CONTATO_SMS, ORIGEM_TRAFEGO_SMS, "
                     "FORMA_CONTATO_SMS, SMS_AGENDA_TEMPO, SMS_ENTREGA_HORA from CAC_PARAMETRO where EMPRESA = ? and REVENDA = ?")
          .arg(carta),
      {empresa, revenda});
  // An empty template column is refused just like a missing parameter row. "M" has no template
  // column, so it needs only the row.
  if (p.isEmpty() || (t && t->Carta && p[0].isNull())) {
    EnviaMensagemServidor(cbPfMensagem, QStringLiteral("mtWarning"),
                          QStringLiteral("Parâmetros não informados para o tipo de mensagem SMS selecionado [%1] "
                                         "(Parâmetros Tessaro).")
                              .arg(legenda));
    return false;
  }
  // Only the country has a default; the area code and the number are stored as the caller gave
  // them.
  const int pais = iPfCodPais == 0 ? p[1].toInt() : iPfCodPais;
  QString texto;
  // For "M" the tag text is the whole message, and no placeholder in it is replaced.
  if (sPfTipoSMS == QLatin1String("M")) {
    texto = sPfTextoTAG;
  } else {
    // Templates belong to the company: the dealership chooses which one through its parameters,
    // but is not part of the template's key.
    const QVariantList c = PrimeiraLinha(
        QStringLiteral("select TEXTO from CAC_TEXTO_CARTA where EMPRESA = ? and TEXTO_CARTA = ?"), {empresa, p[0].toInt()});
    texto = c.isEmpty() ? QString() : Txt(c[0]);
    if (texto.isEmpty()) {
      EnviaMensagemServidor(
          cbPfMensagem, QStringLiteral("mtWarning"),
          QStringLiteral("Carta não cadastrada para o tipo de mensagem SMS selecionado [%1].").arg(legenda));
      return false;
    }
    if (sPfTipoSMS == QLatin1String("T")) {
      // The delivery schedule of the proposal: the model and the consultant who scheduled it.
      const QVariantList e = PrimeiraLinha(
          QStringLiteral("select M.DES_MODELO, U.NOME from VEI_AGENDA_ENTREGA A left join GER_USUARIO U on U.USUARIO "
                         "= A.USUARIO left join VEI_VEICULO V on V.EMPRESA = A.EMPRESA and V.VEICULO = A.VEICULO left "
                         "join VEI_MODELO M on M.EMPRESA = V.EMPRESA and M.MODELO = V.MODELO where A.EMPRESA = ? and "
                         "A.REVENDA = ? and A.PROPOSTA = ?"),
          {iPfEmpresaProposta, iPfRevendaProposta, iPfPropostaProposta});
      // Without a schedule row the placeholders are replaced by nothing, so they do not appear in
      // the message.
      texto.replace(QLatin1String("<MODELO>"), e.isEmpty() ? QString() : PrimeiraPalavra(Txt(e[0])));
      texto.replace(QLatin1String("<NOME CONSULTOR>"), e.isEmpty() ? QString() : PrimeiraPalavra(Txt(e[1])));
      const QVariantList n = PrimeiraLinha(QStringLiteral("select NOME from FAT_CLIENTE where CLIENTE = ?"), {iPfCliente});
      // Delivery messages use the first name for this placeholder. It must be filled here, before
      // the general step below, which would put in the full name.
      texto.replace(QLatin1String("<NOME CLIENTE>"), n.isEmpty() ? QString() : PrimeiraPalavra(Txt(n[0])));
    }
    QString chassi;
    // The appointment of the originating contact gives the chassis, which later narrows the search
    // for the model, and for "G" the consultant it was scheduled with.
    if (iPfNroContato > 0) {
      const QVariantList a = PrimeiraLinha(
          QStringLiteral("select A.CHASSI, V.NOME from OFI_ATENDIMENTO A left join FAT_VENDEDOR V on V.EMPRESA = "
                         "A.EMPRESA and V.REVENDA = A.REVENDA and V.VENDEDOR = A.VENDEDOR_AGENDADO where A.EMPRESA = ? "
                         "and A.REVENDA = ? and A.CONTATO = ?"),
          {empresa, revenda, iPfNroContato});
      if (!a.isEmpty()) {
        chassi = Txt(a[0]);
        if (sPfTipoSMS == QLatin1String("G") && !a[1].isNull())
          texto.replace(QLatin1String("<NOME CONSULTOR>"), PrimeiraPalavra(Txt(a[1])));
      }
    }
    if (texto.contains(QLatin1String("<NOME CLIENTE>")) || texto.contains(QLatin1String("<PRIMEIRO NOME CLIENTE>"))) {
      const QVariantList n = PrimeiraLinha(QStringLiteral("select NOME from FAT_CLIENTE where CLIENTE = ?"), {iPfCliente});
      const QString nome = n.isEmpty() ? QString() : Txt(n[0]);
      // The two placeholders do not disturb each other: the opening "<" stands directly before
      // NOME only in the first, so this replacement cannot hit part of the second.
      texto.replace(QLatin1String("<NOME CLIENTE>"), nome);
      texto.replace(QLatin1String("<PRIMEIRO NOME CLIENTE>"), PrimeiraPalavra(nome));
      if (texto.contains(QLatin1String("<MODELO>"))) {
        QString sql = QStringLiteral(
            "select first 1 M.DES_MODELO from OFI_FICHA_SEGUIMENTO F join OFI_FICHA_PROPRIETARIO P on P.CHASSI = "
            "F.CHASSI and P.PROPRIETARIO_ATUAL = 'S' join VEI_MODELO M on M.EMPRESA = F.EMPRESA and M.MODELO = "
            "F.MODELO where F.EMPRESA = ? and F.REVENDA = ? and P.CLIENTE = ?");
        QVariantList v{empresa, revenda, iPfCliente};
        // A customer may own several vehicles; the chassis picks the one in the appointment. The
        // condition and its value are added together to keep markers and values equal in number.
        if (!chassi.isEmpty()) {
          sql += QStringLiteral(" and F.CHASSI = ?");
          v << chassi;
        }
        const QVariantList m = PrimeiraLinha(sql, v);
        texto.replace(QLatin1String("<MODELO>"), m.isEmpty() ? QString() : PrimeiraPalavra(Txt(m[0])));
      }
    }
    // The event's own placeholder is filled last, so text from the caller that happens to look
    // like another placeholder is not expanded. For "A" with the tag text "1234", "<NRO OS>"
    // becomes "1234".
    if (t && t->Tag) texto.replace(QLatin1String(t->Tag), sPfTextoTAG);
  }
  if (bPfPerguntar) {
    QString pergunta = QStringLiteral("Confirma geração da mensagem SMS?");
    // The caption takes the first kind found in the order E, I, G, R, C, while SMSConfigurado lets
    // the last one in its own order decide. With "IE" and type "C" the question shows "Conclusão
    // de O.S. - Externa".
    if (sPfTipoSMS == QLatin1String("A") || sPfTipoSMS == QLatin1String("I") || sPfTipoSMS == QLatin1String("C")) {
      QString tipoOS = sPfTipoOS;
      if (sPfTipoSMS == QLatin1String("C")) tipoOS.remove(u'\'');
      QString legendaOS;
      if (tipoOS.contains(u'E'))
        legendaOS = QStringLiteral("Externa");
      else if (tipoOS.contains(u'I'))
        legendaOS = QStringLiteral("Interna");
      else if (tipoOS.contains(u'G'))
        legendaOS = QStringLiteral("Garantia");
      else if (tipoOS.contains(u'R'))
        legendaOS = QStringLiteral("Revisão");
      else if (tipoOS.contains(u'C') && Aplicacao && Aplicacao->Marca() == QLatin1String("SCA"))
        legendaOS = QStringLiteral("Contrato PMS");
      pergunta = QStringLiteral("Enviar mensagem SMS [%1] ao cliente?")
                     .arg(legendaOS.isEmpty() ? legenda : legenda + QStringLiteral(" - ") + legendaOS);
    } else if (sPfTipoSMS == QLatin1String("G")) {
      pergunta = QStringLiteral("Enviar mensagem SMS [%1] ao cliente?").arg(legenda);
    }
    // The answer is needed before the insert; a refusal leaves the database unchanged by this
    // method.
    if (!RespostaPermiteContinuar(EnviaMensagemServidor(cbPfMensagem, QStringLiteral("mtConfirmation"), pergunta)))
      return false;
  }
  // The time is read once, so the contact's date and the later reminder test refer to the same
  // moment.
  const TDateTime agora = Aplicacao ? Aplicacao->DataHora(false, true) : 0;
  TDateTime quando = agora;
  if (sPfTipoSMS == QLatin1String("T")) {
    // The next day, at the dealership's time of the delivery message.
    const QVariant hora = p[7];
    // A TDateTime counts days, with the time as the fraction. If now is 45000.75, Int(45001.75) is
    // midnight of the next day, 45001, and 08:00 adds a third of a day. The year 2000 date only
    // carries the time and Frac drops it; a null time means midnight.
    quando = Int(agora + 1) +
             (hora.isNull() ? 0.0 : Frac(DateTimeFromQDateTime(QDateTime(QDate(2000, 1, 1), hora.toTime()))));
  }
  // The contact: the session user's salesperson department, else the originating contact's.
  auto grava = [&](const QString& mensagem, TDateTime data) -> bool {
    // Both the message and the reminder are written through this function. A standard exception
    // from the lookups, the numbering or the insert is turned into an error message and false, so
    // the caller must look at the result.
    try {
      const int usuario = Aplicacao ? Aplicacao->Usuario() : 0;
      QVariantList d = PrimeiraLinha(
          QStringLiteral("select first 1 DEPARTAMENTO from FAT_VENDEDOR where EMPRESA = ? and REVENDA = ? and USUARIO = ?"),
          {empresa, revenda, usuario});
      // The fallback also applies when the salesperson exists but has a null department. If
      // neither source has one, the department is stored as 0.
      if ((d.isEmpty() || d[0].isNull()) && iPfNroContato > 0)
        d = PrimeiraLinha(
            QStringLiteral("select DEPARTAMENTO from CAC_CONTATO where EMPRESA = ? and REVENDA = ? and CONTATO = ?"),
            {empresa, revenda, iPfNroContato});
      const int departamento = d.isEmpty() ? 0 : d[0].toInt();
      // Throwing here leads a missing numbering service to the same message and false result as a
      // database error.
      if (!dmGeralServer) throw std::runtime_error("numbering service not available");
      // A number is drawn on each call, so the message and its reminder become two separate
      // contacts.
      const int contato = dmGeralServer->BuscaProximoNumero(empresa, revenda, QStringLiteral("CAC_CONTATO"),
                                                            QStringLiteral("CONTATO"), cbPfMensagem, 1);
      // Names and values are paired by position, so a change in one list needs the same change at
      // the same place in the other.
      QStringList colunas{
          "EMPRESA",         "REVENDA",   "CONTATO",          "DTA_CONTATO",         "SITUACAO",
          "DES_CONTATO",     "ATIVO_PASSIVO", "DEPARTAMENTO", "NRO_OS",              "TIPO_CONTATO",
          "SUB_TIPO_CONTATO", "USUARIO_ABRIU", "USUARIO_ENCAMINHADO_ORIGINAL", "USUARIO_ENCAMINHADO", "CLIENTE",
          "FORMA_CONTATO",   "ORIGEM_TRAFEGO", "ORIGEM",       "FORMA_CADASTRO",      "PAIS_CELULAR_SMS",
          "DDD_CELULAR_SMS", "CELULAR_SMS", "TIPO_SMS"};
      // DTA_CONTATO receives the planned time, which may lie ahead. A service order of 0 is stored
      // as a typed null. Here p[5] comes before p[4] because the column list has the form of
      // contact before the traffic origin, the reverse of the parameter query.
      QVariantList valores{empresa,
                           revenda,
                           contato,
                           DateTimeToQDateTime(data),
                           QStringLiteral("A"),
                           mensagem,
                           QStringLiteral("P"),
                           departamento,
                           iPfNroOS == 0 ? QVariant(QMetaType(QMetaType::Int)) : QVariant(iPfNroOS),
                           p[2],
                           p[3],
                           usuario,
                           usuario,
                           usuario,
                           iPfCliente,
                           p[5],
                           p[4],
                           QStringLiteral("A"),
                           QStringLiteral("A"),
                           pais,
                           iPfDDD,
                           iPfCelular,
                           sPfTipoSMS};
      // The four optional columns join the insert only when they have a value; otherwise they are
      // not named at all. Each name is added together with its value to keep the lists aligned.
      if (iPfTipoRevisaoServico > 0) {
        colunas << QStringLiteral("TIPO_REVISAO_SERVICO");
        valores << iPfTipoRevisaoServico;
      }
      if (!iPfChassi.isEmpty()) {
        colunas << QStringLiteral("CHASSI");
        valores << iPfChassi;
      }
      if (!iPfCampanhaRecall.isEmpty()) {
        colunas << QStringLiteral("CAMPANHA_RECALL");
        valores << iPfCampanhaRecall;
      }
      // This links the new contact back to the one that gave rise to it.
      if (iPfNroContato > 0) {
        colunas << QStringLiteral("CONTATO_ORIGEM_SMS");
        valores << iPfNroContato;
      }
      QStringList marcas;
      // One marker is made per column, so the statement fits from 23 columns up to 27 when all the
      // optional ones are present.
      for (qsizetype i = 0; i < colunas.size(); ++i) marcas << QStringLiteral("?");
      ExecutaComando(QStringLiteral("insert into CAC_CONTATO (%1) values (%2)")
                         .arg(colunas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))),
                     valores);
      return true;
    } catch (const std::exception& e) {
      EnviaMensagemServidor(cbPfMensagem, QStringLiteral("mtError"),
                            QStringLiteral("Erro ao gravar o contato de SMS\r\nErro ocorrido: \r\n") +
                                QString::fromUtf8(e.what()));
      return false;
    }
  };
  bool gravou = grava(texto, quando);
  // A workshop appointment: the reminder, when its time is still to come.
  const int horasLembrete = p[6].isNull() ? 0 : p[6].toInt();
  if (sPfTipoSMS == QLatin1String("G") && horasLembrete > 0) {
    TDateTime agendamento = 0;
    // For "G" the tag text has two uses: it fills the placeholder and is read here as the
    // appointment's date and time. If it cannot be read as a date, no reminder is written and the
    // first contact remains.
    if (TryStrToDateTime(sPfTextoTAG, agendamento)) {
      // Dividing by 24.0 keeps the fraction: 3 hours are 0.125 of a day, so a 14:00 appointment is
      // reminded at 11:00. Integer division would give 0.
      const TDateTime lembrete = agendamento - horasLembrete / 24.0;
      // If the reminder time has already passed or is right now, only the first contact is kept.
      // With 24 hours' notice, an appointment booked for three hours from now gets no reminder.
      if (lembrete > agora) gravou = grava(QStringLiteral("Lembrete: ") + texto, lembrete);
    }
  }
  return gravou;
}
