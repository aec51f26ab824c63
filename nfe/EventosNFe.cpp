// The event and voiding services over TEvento and TInutilizaNfe (see EventosNFe.h).
#include "nfe/EventosNFe.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

#include "core/Aplicacao.h"
#include "nfe/NfeKovoServer.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"

namespace {

// Sends fiscal events and number voidings through a service object built on the stack for each
// call, using the settings held in the application object. An event method picks the address, has
// PreparaEventoNFe fill the request, adds the fields of its own event kind, and then lets
// ExecutaEventoNFe switch to the middleware, make the call and hand back the answer. CancelaNFe
// shares the first half but runs the call itself, because it may swap the application's addresses
// for the contingency ones and has to put them back. Voiding has no access key and takes the model
// as a number. For events the model is read from characters 21 and 22 of the key, and a key too
// short to hold them gives an empty model.
QString ModeloDaChaveEvento(const QString& Chave) { return Chave.mid(20, 2); }

// What tells one event method from another: the saving status and file suffix, the middleware
// rule and whether the request always carries the application's CNPJ.
enum class TMiddlewareEvento {
  Nenhum,          // never switches
  PorModelo,       // with UsaNFCe: 65 "MD", 59 "SS", both with the middleware address
  ForaDo55,        // with UsaNFCe: any model but 55 takes the middleware address; 65 "MD", 59 "SS"
  SomenteNFCe,     // with UsaNFCe: 65 "MD" with the middleware address
};

// One value of this is built in each call to ExecutaEventoNFe, so the differences between event
// kinds stay in the event methods and the shared steps need no test on the event type.
struct TRegraEventoNFe {
  // Compared as text with the service's status, so it must be written exactly as the reply gives
  // it. Any other status still fills the outputs but leaves no file.
  QString StatusGravacao;
  // Ends the file name and also selects its form: "cce" leaves the event type out of the name, any
  // other suffix puts it in.
  QString Sufixo;
  TMiddlewareEvento Middleware = TMiddlewareEvento::Nenhum;
};

// Overwrites TipoServico and UrlWebService, so it has to run after PreparaEventoNFe, which sets
// both from the settings, and before Executa. UrlEvento is left as it was.
void AplicaMiddlewareEvento(const TAplicacao& A, TNfeObjeto& o, const QString& Chave, TMiddlewareEvento Regra) {
  if (!A.UsaNFCe() || Regra == TMiddlewareEvento::Nenhum) return;
  const QString modelo = ModeloDaChaveEvento(Chave);
  switch (Regra) {
    case TMiddlewareEvento::PorModelo:
      // Both fields change together here; a model other than 65 or 59 keeps the configured service
      // type and address.
      if (modelo == u"65" || modelo == u"59") {
        o.TipoServico = modelo == u"65" ? QStringLiteral("MD") : QStringLiteral("SS");
        o.UrlWebService = A.UrlNorvelClient();
      }
      break;
    case TMiddlewareEvento::ForaDo55:
      // The address changes for whatever is not 55, but the service type only for 65 and 59. A
      // model 57 key, for example, goes to the middleware address with the configured TipoServico,
      // and so does a key too short to contain a model.
      if (modelo != u"55") {
        o.UrlWebService = A.UrlNorvelClient();
        if (modelo == u"65") o.TipoServico = QStringLiteral("MD");
        if (modelo == u"59") o.TipoServico = QStringLiteral("SS");
      }
      break;
    case TMiddlewareEvento::SomenteNFCe:
      // Model 59 is left on the configured service here, unlike under the other two switching
      // rules.
      if (modelo == u"65") {
        o.TipoServico = QStringLiteral("MD");
        o.UrlWebService = A.UrlNorvelClient();
      }
      break;
    case TMiddlewareEvento::Nenhum:
      break;
  }
}

// Steps 1 and 2 of every event method: the request filled from the application's settings.
void PreparaEventoNFe(TAplicacao& A, TEvento& e, const QString& Url, const QString& Cnpj, const QString& Tipo,
                      const QString& Chave, int Fuso, const QString& Motivo, int Sequencia, double Lote,
                      const QString& Orgao) {
  e.UrlEvento = Url;
  e.Ambiente = A.NfeAmbiente();
  // A default only: CancelaNFe replaces it after this call with the code of the authority that
  // handles the cancellation.
  e.CodigoUF = A.NfeCodigoUf();
  e.UrlWebService = A.WsIntegracaoNfe();
  // An empty Cnpj means the application's own, so event methods can pass their pCNPJ parameter
  // straight through.
  e.SetCnpj(Cnpj.isEmpty() ? A.CNPJ() : Cnpj);
  e.SerialCertificado = A.NfeCertificado();
  e.PathCertificado = A.PathCertificado();
  e.PasswordCertificado = A.PasswordCertificado();
  e.TipoServico = A.NfeTipoUtilizacao();
  e.TipoEvento = Tipo;
  e.ChaveNfe = Chave;
  // Has to be set before AgoraNoFuso below, which takes no argument and works from the object.
  e.FusoLocal = Fuso;
  // The instant the event is sent, as the wall-clock time of the offset it is labelled with
  // (the authority compares it with its own clock: 577 before the note, 578 ahead of it). The
  // processing date or the server's local clock would put it hours off on a server in UTC.
  e.DtHrRequisicao = e.AgoraNoFuso();
  e.MotivoOUCorrecao = Motivo;
  e.Sequencia = Sequencia;
  e.Lote = Lote;
  e.Versao = A.VersaoNfeOrigem();
  e.OrgaoRecepcaoEve = Orgao;
}

// Steps 3 to 5: the middleware switch, the call, the outputs and the event file.
bool ExecutaEventoNFe(TAplicacao& A, TEvento& e, const TRegraEventoNFe& Regra, QString& pDescrStatus,
                      QString& pProtocoloEvento, int& pStatus, QString& pXmlEvento, QString& pXmlEnvioEvento) {
  // Uses the key already stored in the request, so the caller must have run PreparaEventoNFe on
  // the same object first.
  AplicaMiddlewareEvento(A, e, e.ChaveNfe, Regra.Middleware);
  const bool ok = e.Executa();
  // When the call fails, both XML outputs and the protocol keep whatever the caller passed in;
  // only the description and the status are written.
  if (ok) {
    pXmlEvento = e.XmlRetorno();
    // The request as the authority received it (signed, its version filled): the copy a caller
    // keeps or mails with the letter. The text built here is only its unsigned draft.
    pXmlEnvioEvento = e.XmlEnvio();
    pProtocoloEvento = e.ProtocoloEvento();
    if (e.Status() == Regra.StatusGravacao) {
      // The correction letter's name is its key and sequence; the other events carry their type
      // as well, so that each reply keeps a file of its own.
      const QString sequencia = QString::number(e.Sequencia).rightJustified(2, u'0');
      // With a 44-digit key this gives 46 digits for the correction letter and 52 for an event
      // with a six-digit type, the two longer forms the name check accepts.
      const QString nome =
          Regra.Sufixo == u"cce" ? e.ChaveNfe + sequencia : e.ChaveNfe + e.TipoEvento.trimmed() + sequencia;
      // The result is dropped on purpose of the flow: the event has already been registered, so a
      // file that cannot be written does not turn the answer into a failure.
      GravaXmlEventoArquivo(A.PathNfeEmitida(), nome, e.XmlRetorno(), Regra.Sufixo);
    }
  }
  // Read outside the success branch so that the caller also gets the reason when the call did not
  // go through.
  pDescrStatus = e.Motivo();
  pStatus = StatusEventoNFe(e.Status());
  return ok;
}

// The authority codes of the dealership's normal state's web-service row.
struct TOrgaosWebServiceNFe {
  QString Cancelamento, Evento, TipoAutorizado;
  // Tells a dealership without a matching web-service row from one whose columns are empty, since
  // both leave the strings empty.
  bool Achou = false;
};

// Producao only selects which pair of authority columns is read; TipoAutorizado comes from the
// same column either way. With no matching row the result keeps Achou false and its strings empty.
TOrgaosWebServiceNFe LeOrgaosWebServiceNFe(TSQLConnection* Conexao, int pEmpresa, int pRevenda, bool Producao) {
  TOrgaosWebServiceNFe r;
  TSQLDataSet d;
  d.SetSQLConnection(Conexao);
  d.SetNoMetadata(true);
  // The column names are put in with arg because a bound parameter can stand for a value but not
  // for a column. They come from the literals here, while the company and branch numbers are
  // bound.
  d.SetCommandText(QStringLiteral("SELECT %1 ORGAO_CANCEL, %2 ORGAO_EVENTO, WEB.TIPO_AUTORIZADO "
                                  "FROM GER_REVENDA REV INNER JOIN GER_NFE_WEBSERVICE WEB ON WEB.WS_UF = "
                                  "REV.NFE_UF_NORMAL WHERE REV.EMPRESA = :EMPRESA AND REV.REVENDA = :REVENDA")
                       .arg(Producao ? QStringLiteral("WEB.PRO_ORGAO_CANCEL") : QStringLiteral("WEB.HOM_ORGAO_CANCEL"),
                            Producao ? QStringLiteral("WEB.PRO_ORGAO_EVENTO") : QStringLiteral("WEB.HOM_ORGAO_EVENTO")));
  d.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(pEmpresa);
  d.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(pRevenda);
  d.Open();
  if (!d.Eof()) {
    r.Achou = true;
    // Trimmed because callers compare these texts exactly, with "0" or "SV", and padding from the
    // database would break the match.
    r.Cancelamento = d.FieldByName(QStringLiteral("ORGAO_CANCEL"))->AsString().trimmed();
    r.Evento = d.FieldByName(QStringLiteral("ORGAO_EVENTO"))->AsString().trimmed();
    r.TipoAutorizado = d.FieldByName(QStringLiteral("TIPO_AUTORIZADO"))->AsString().trimmed();
  }
  d.Close();
  return r;
}

}  // namespace

// Surrounding blanks are ignored and the number is read as decimal, so " 135 " gives 135 and
// "07000" gives 7000. Empty text gives 99, which a caller cannot tell from a real status of 99.
int StatusEventoNFe(const QString& Status) {
  bool ok = false;
  const int v = Status.trimmed().toInt(&ok);
  return ok ? v : 99;
}

// Name and suffix are checked before the disk is touched, and every failure, exceptions included,
// comes back as false, so callers can treat the file as optional.
bool GravaXmlEventoArquivo(const QString& Pasta, const QString& Nome, const QString& Xml, const QString& Sufixo) {
  // The name comes from a key the authority echoed: only digits can make a file name here.
  static const QRegularExpression kNomeEvento(QStringLiteral("^[0-9]{44}([0-9]{2}|[0-9]{8})?$"));
  static const QRegularExpression kSufixoEvento(QStringLiteral("^[a-z]{1,8}$"));
  if (!kNomeEvento.match(Nome).hasMatch() || !kSufixoEvento.match(Sufixo).hasMatch()) return false;
  try {
    // With no folder configured the file goes to the process's current directory.
    const QString pasta = Pasta.isEmpty() ? QDir::currentPath() : Pasta;
    if (!QDir().mkpath(pasta)) return false;
    // QSaveFile writes to a temporary file and puts it in place only on commit, so an interrupted
    // write does not leave a half-written XML under the final name. An existing file of the same
    // name is replaced.
    QSaveFile f(QDir(pasta).filePath(Nome + u'-' + Sufixo + QStringLiteral(".xml")));
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(Xml.toUtf8());
    // A failed write above is reported here: commit then returns false and discards the temporary
    // file, which is why the result of write is not tested.
    return f.commit();
  } catch (...) {
    return false;
  }
}

// Changes the shared application object, not a copy, so later calls would go on using the
// contingency addresses. A caller that needs them for one request must save the old pair first and
// restore it, as CancelaNFe does.
void CarregaUrlsCancelamentoSVC(TAplicacao& A, TSQLConnection* Conexao, int pEmpresa, int pRevenda) {
  // Environment 1 selects the production columns; any other value selects the homologation ones.
  const bool producao = A.NfeAmbiente() == 1;
  TSQLDataSet d;
  d.SetSQLConnection(Conexao);
  d.SetNoMetadata(true);
  d.SetCommandText(QStringLiteral("SELECT %1 CANCELAMENTO, %2 EVENTO FROM GER_REVENDA REV INNER JOIN "
                                  "GER_NFE_WEBSERVICE WEB ON WEB.WS_UF = REV.NFE_UF_CONTINGENCIA "
                                  "WHERE REV.EMPRESA = :EMPRESA AND REV.REVENDA = :REVENDA")
                       .arg(producao ? QStringLiteral("WEB.PRO_NFECANCELAMENTO") : QStringLiteral("WEB.HOM_NFECANCELAMENTO"),
                            producao ? QStringLiteral("WEB.PRO_NFEEVENTO") : QStringLiteral("WEB.HOM_NFEEVENTO")));
  d.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(pEmpresa);
  d.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(pRevenda);
  d.Open();
  // Without a matching row the current addresses stay. With one, both are replaced, even by an
  // empty column; CancelaNFe then falls back from an empty cancellation address to the event
  // address.
  if (!d.Eof()) {
    A.SetWsNfeCancelamento(d.FieldByName(QStringLiteral("CANCELAMENTO"))->AsString().trimmed());
    A.SetWsNfeEvento(d.FieldByName(QStringLiteral("EVENTO"))->AsString().trimmed());
  }
  d.Close();
}

// The output is cleared first, so an old value never survives when there is no row or the type
// differs. The environment argument passed below makes no difference, as only TipoAutorizado and
// Achou are used.
void BuscaOrgaoAutorizadorSV(TSQLConnection* Conexao, int pEmpresa, int pRevenda, QString& pOrgao) {
  pOrgao.clear();
  const TOrgaosWebServiceNFe o = LeOrgaosWebServiceNFe(Conexao, pEmpresa, pRevenda, false);
  if (o.Achou && o.TipoAutorizado == u"SV") pOrgao = QStringLiteral("90");
}

// pProtocoloCancel works in both directions: a value given by the caller is sent as the protocol
// and left unchanged, while an empty one makes the emission protocol go out and receives the
// reply's protocol after a successful call.
bool CancelaNFe(TAplicacao& A, TSQLConnection* Conexao, int pEmpresa, int pRevenda, const QString& pChaveAcesso,
                const QString& pProtocoloEmissao, const QString& pJustificativa, const QString& pWebService,
                const QString& pVersao, double PNrRequisicao, QString& pDescrStatusNFE, QString& pProtocoloCancel,
                int& pStatus, QString& pXmlCancel, int pFusoLocal, QString& pDanfe, const QString& sPfTipoEvento,
                int iPfSequencia) {
  Q_UNUSED(pWebService);
  Q_UNUSED(pVersao);
  // The two addresses go back whatever happens below.
  struct TRestauraEnderecos {
    TAplicacao& A;
    // Copies taken when the object is built, which must happen before CarregaUrlsCancelamentoSVC
    // overwrites the originals.
    QString Evento, Cancelamento;
    // Being a destructor, it runs on a normal return and also when a query or the service call
    // throws.
    ~TRestauraEnderecos() {
      A.SetWsNfeEvento(Evento);
      A.SetWsNfeCancelamento(Cancelamento);
    }
  } restaura{A, A.WsNfeEvento(), A.WsNfeCancelamento()};

  // Character 35 of the key is the emission form, where 6 and 7 are the two SVC contingency
  // environments. The size test keeps at(34) within the text; a shorter key gives a null character
  // that matches neither.
  const QChar forma = pChaveAcesso.size() >= 35 ? pChaveAcesso.at(34) : QChar();
  if (forma == u'6' || forma == u'7') CarregaUrlsCancelamentoSVC(A, Conexao, pEmpresa, pRevenda);

  const QString tipo = sPfTipoEvento.isEmpty() ? QStringLiteral("110111") : sPfTipoEvento;
  TEvento e;
  QString url;
  int codigoUf = A.NfeCodigoUf();
  // This type goes to the event address and keeps the application's state code, so the authority
  // lookup below is skipped.
  if (tipo == u"110001") {
    url = A.WsNfeEvento();
  } else {
    // Read after the possible contingency load, so it reflects the address that will really be
    // used. The same flag selects the authority code further down, keeping address and code from
    // the same service.
    const bool temCancelamento = !A.WsNfeCancelamento().isEmpty();
    url = temCancelamento ? A.WsNfeCancelamento() : A.WsNfeEvento();
    const TOrgaosWebServiceNFe o = LeOrgaosWebServiceNFe(Conexao, pEmpresa, pRevenda, A.NfeAmbiente() == 1);
    QString orgao = temCancelamento ? o.Cancelamento : o.Evento;
    // A blank or zero code gets a second chance: the lookup returns "90" for an "SV" state, else
    // empty.
    if (orgao.isEmpty() || orgao == u"0") BuscaOrgaoAutorizadorSV(Conexao, pEmpresa, pRevenda, orgao);
    bool numero = false;
    const int v = orgao.toInt(&numero);
    // Only a positive number replaces the state code. A column of "35" gives 35; "0" in an "SV"
    // state becomes "90" and gives 90; "0" elsewhere becomes empty, fails the conversion and
    // leaves the application's code.
    if (numero && v > 0) codigoUf = v;
  }
  // The literal text "null" counts as no protocol, just like an empty one.
  const bool semProtocolo = pProtocoloCancel.isEmpty() || pProtocoloCancel == u"null";
  PreparaEventoNFe(A, e, url, A.CNPJ(), tipo, pChaveAcesso, pFusoLocal, pJustificativa, iPfSequencia, PNrRequisicao,
                   {});
  // Must follow PreparaEventoNFe, which has just set this field from the settings.
  e.CodigoUF = codigoUf;
  e.Protocolo = semProtocolo ? pProtocoloEmissao : pProtocoloCancel;
  // Called directly because this method does not pass through ExecutaEventoNFe, where the other
  // events get the switch.
  AplicaMiddlewareEvento(A, e, pChaveAcesso, TMiddlewareEvento::PorModelo);

  const bool ok = e.Executa();
  if (ok) {
    const QString modelo = ModeloDaChaveEvento(pChaveAcesso);
    // The same condition under which the PorModelo rule sent the request to the middleware, so it
    // tells which kind of reply to read. pDanfe is only written in this branch.
    if (A.UsaNFCe() && (modelo == u"65" || modelo == u"59")) {
      pXmlCancel = e.XmlCompactado;
      pDanfe = e.Danfe;
    } else {
      pXmlCancel = e.XmlRetorno();
      const QString s = e.Status();
      // The raw text is compared, since converting it first would turn "07000" into 7000. The file
      // is named by the key alone, so a later accepted cancellation of the same key replaces it.
      // Other statuses still return their XML to the caller.
      if (s == u"101" || s == u"135" || s == u"151" || s == u"155" || s == u"07000")
        GravaXmlEventoArquivo(A.PathNfeEmitida(), pChaveAcesso, e.XmlRetorno(), QStringLiteral("can"));
    }
    // Keeps a protocol supplied by the caller from being overwritten by the reply's.
    if (semProtocolo) pProtocoloCancel = e.ProtocoloEvento();
  }
  pDescrStatusNFE = e.Motivo();
  pStatus = StatusEventoNFe(e.Status());
  return ok;
}

// The event type is fixed and the CNPJ is the application's, so the caller supplies only the text,
// the sequence and the authority.
bool CartaCorrecaoNFe(TAplicacao& A, int pEmpresa, int pRevenda, int pSequencia, const QString& pChaveAcesso,
                      const QString& MotivoCC, double PNrRequisicao, QString& pDescrStatus, QString& pProtocoloEvento,
                      int& pStatus, QString& pXmlEvento, QString& pXmlEnvioEvento, int pFusoLocal,
                      const QString& POrgao) {
  Q_UNUSED(pEmpresa);
  Q_UNUSED(pRevenda);
  TEvento e;
  // The correction letter's own address is preferred, and the general event address serves when it
  // is not configured.
  const QString url = A.WsNfeCartaCorrecao().isEmpty() ? A.WsNfeEvento() : A.WsNfeCartaCorrecao();
  PreparaEventoNFe(A, e, url, A.CNPJ(), QStringLiteral("110110"), pChaveAcesso, pFusoLocal, MotivoCC.trimmed(),
                   pSequencia, PNrRequisicao, POrgao);
  return ExecutaEventoNFe(A, e, {QStringLiteral("135"), QStringLiteral("cce"), TMiddlewareEvento::ForaDo55},
                          pDescrStatus, pProtocoloEvento, pStatus, pXmlEvento, pXmlEnvioEvento);
}

bool EventoNFe(TAplicacao& A, int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento,
               const QString& pChaveAcesso, const QString& pWebService, const QString& MotivoEvento,
               double PNrRequisicao, QString& pDescrStatus, QString& pProtocoloEvento, int& pStatus,
               QString& pXmlEvento, QString& pXmlEnvioEvento, int pFusoLocal, const QString& POrgao,
               const QString& pCNPJ) {
  Q_UNUSED(pEmpresa);
  Q_UNUSED(pRevenda);
  Q_UNUSED(pWebService);
  // The four recipient manifestation types. They alone may go to the manifestation address below;
  // other types, and these when that address is empty, use the event address.
  const bool manifestacao = pTipoEvento == u"210200" || pTipoEvento == u"210210" || pTipoEvento == u"210220" ||
                            pTipoEvento == u"210240";
  const QString url = manifestacao && !A.WsNfeManifestoDest().isEmpty() ? A.WsNfeManifestoDest() : A.WsNfeEvento();
  TEvento e;
  PreparaEventoNFe(A, e, url, pCNPJ, pTipoEvento, pChaveAcesso, pFusoLocal, MotivoEvento, pSequencia, PNrRequisicao,
                   POrgao);
  return ExecutaEventoNFe(A, e, {QStringLiteral("135"), QStringLiteral("eve"), TMiddlewareEvento::PorModelo},
                          pDescrStatus, pProtocoloEvento, pStatus, pXmlEvento, pXmlEnvioEvento);
}

bool EventoProrrogSuspICMS(TAplicacao& A, int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento,
                           const QString& pChaveAcesso, const QString& pWebService, const QString& MotivoEvento,
                           const QString& sPfProtAutNFe, double PNrRequisicao, QString& pDescrStatus,
                           QString& pProtocoloEvento, int& pStatus, QString& pXmlEvento, QString& pXmlEnvioEvento,
                           int pFusoLocal, const QString& POrgao, const QString& pCNPJ) {
  Q_UNUSED(pEmpresa);
  Q_UNUSED(pRevenda);
  Q_UNUSED(pWebService);
  TEvento e;
  PreparaEventoNFe(A, e, A.WsNfeEvento(), pCNPJ, pTipoEvento, pChaveAcesso, pFusoLocal, MotivoEvento.trimmed(),
                   pSequencia, PNrRequisicao, POrgao);
  // Set between preparation and execution, the place for fields PreparaEventoNFe does not know;
  // after Executa they would miss the request.
  e.ProtAutNFe = sPfProtAutNFe;
  return ExecutaEventoNFe(A, e, {QStringLiteral("128"), QStringLiteral("eve"), TMiddlewareEvento::Nenhum},
                          pDescrStatus, pProtocoloEvento, pStatus, pXmlEvento, pXmlEnvioEvento);
}

bool EventoAtorInteressado(TAplicacao& A, int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento,
                           const QString& pChaveAcesso, const QString& pWebService, const QString& MotivoEvento,
                           double PNrRequisicao, QString& pDescrStatus, QString& pProtocoloEvento, int& pStatus,
                           QString& pXmlEvento, QString& pXmlEnvioEvento, int pFusoLocal, const QString& POrgao,
                           const QString& pCNPJ, const QString& pCNPJAutorizado, const QString& pTpAutorizacao) {
  Q_UNUSED(pEmpresa);
  Q_UNUSED(pRevenda);
  Q_UNUSED(pWebService);
  TEvento e;
  // Takes the manifestation address whatever the event type, without the fallback to the event
  // address that EventoNFe has.
  PreparaEventoNFe(A, e, A.WsNfeManifestoDest(), pCNPJ, pTipoEvento, pChaveAcesso, pFusoLocal, MotivoEvento,
                   pSequencia, PNrRequisicao, POrgao);
  e.SetCpfCnpjAutorizado(pCNPJAutorizado);
  e.TpAutorizacao = pTpAutorizacao;
  // Saves on "128" rather than "135", and of the middleware models only 65 is switched.
  return ExecutaEventoNFe(A, e, {QStringLiteral("128"), QStringLiteral("eve"), TMiddlewareEvento::SomenteNFCe},
                          pDescrStatus, pProtocoloEvento, pStatus, pXmlEvento, pXmlEnvioEvento);
}

bool EventoCBSIBS(TAplicacao& A, int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento,
                  const QString& pChaveAcesso, const QString& pOrdem, const QString& pWebService,
                  const QString& MotivoEvento, const QString& sPfProtAutNFe, double PNrRequisicao,
                  QString& pDescrStatus, QString& pProtocoloEvento, int& pStatus, QString& pXmlEvento,
                  QString& pXmlEnvioEvento, int pFusoLocal, const QString& POrgao, const QString& pCNPJ,
                  const QString& pUNIDADE, double pIBS, double pCBS, double pQUANTIDADE, double pCRED_IBS,
                  double pCRED_CBS, TDateTime dtPfData, double pBC, double pPCRED_IBS, double pPCRED_CBS,
                  int pCCredPres) {
  Q_UNUSED(pEmpresa);
  Q_UNUSED(pRevenda);
  TEvento e;
  // Here pWebService is really used as the event address, whereas the sibling methods that take
  // this parameter ignore it and read the settings.
  PreparaEventoNFe(A, e, pWebService, pCNPJ, pTipoEvento, pChaveAcesso, pFusoLocal, MotivoEvento.trimmed(),
                   pSequencia, PNrRequisicao, POrgao);
  e.Ordem = pOrdem;
  e.ProtAutNFe = sPfProtAutNFe;
  e.Unidade = pUNIDADE;
  e.vIBS = pIBS;
  e.vCBS = pCBS;
  e.vQUANTIDADE = pQUANTIDADE;
  // The names cross over: parameter pCRED_IBS fills vCRED_IBS, while field pCRED_IBS, set further
  // down, comes from pPCRED_IBS. The CBS pair follows the same pattern, so matching by equal names
  // would swap the values.
  e.vCRED_IBS = pCRED_IBS;
  e.vCRED_CBS = pCRED_CBS;
  // EventoECONF fills this same field with its receipt date, so its meaning depends on the event
  // type being sent.
  e.DPag = dtPfData;
  e.vBC = pBC;
  e.pCRED_IBS = pPCRED_IBS;
  e.pCRED_CBS = pPCRED_CBS;
  e.cCredPres = pCCredPres;
  return ExecutaEventoNFe(A, e, {QStringLiteral("128"), QStringLiteral("eve"), TMiddlewareEvento::Nenhum},
                          pDescrStatus, pProtocoloEvento, pStatus, pXmlEvento, pXmlEnvioEvento);
}

bool EventoECONF(TAplicacao& A, int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento,
                 const QString& pChaveAcesso, const QString& pWebService, const QString& MotivoEvento,
                 double PNrRequisicao, QString& pDescrStatus, QString& pProtocoloEvento, int& pStatus,
                 QString& pXmlEvento, QString& pXmlEnvioEvento, int pFusoLocal, const QString& POrgao,
                 const QString& pCNPJ, const QString& sPfTPAG, const QString& sPfIndPag, const QString& sPfCNPJPag,
                 const QString& sPfUFPag, const QString& sPfCNPJIF, const QString& sPftBand, const QString& sPfcAut,
                 const QString& sPfCNPJReceb, const QString& sPfUFReceb, double dPfValor, TDateTime dtPfDataRec) {
  Q_UNUSED(pEmpresa);
  Q_UNUSED(pRevenda);
  Q_UNUSED(pWebService);
  TEvento e;
  PreparaEventoNFe(A, e, A.WsNfeEvento(), pCNPJ, pTipoEvento, pChaveAcesso, pFusoLocal, MotivoEvento.trimmed(),
                   pSequencia, PNrRequisicao, POrgao);
  e.TPag = sPfTPAG;
  e.IndPag = sPfIndPag;
  e.CNPJPag = sPfCNPJPag;
  e.UFPag = sPfUFPag;
  e.CNPJIF = sPfCNPJIF;
  e.tBand = sPftBand;
  e.cAut = sPfcAut;
  e.CNPJReceb = sPfCNPJReceb;
  e.UFReceb = sPfUFReceb;
  e.VPag = dPfValor;
  e.DPag = dtPfDataRec;
  // A key of any model but 55 goes to the middleware address when UsaNFCe is on, and the reply is
  // filed only on "128".
  return ExecutaEventoNFe(A, e, {QStringLiteral("128"), QStringLiteral("eve"), TMiddlewareEvento::ForaDo55},
                          pDescrStatus, pProtocoloEvento, pStatus, pXmlEvento, pXmlEnvioEvento);
}

// The settings come as parameters so that a caller can void numbers with values other than those
// loaded in the application object.
bool InutilizaNFEServer(TAplicacao& A, int pAno, int pModelo, int pSerie, const QString& pJustificativa,
                        double pNroInicial, double pNroFinal, int pNfeCodigoUf, int pNfeAmbiente,
                        const QString& pWsNfeInutilizacao, const QString& pNfeTipoUtilizacao,
                        const QString& pWsIntegracaoNfe, const QString& pCNPJ, const QString& pNfeCertificado,
                        const QString& pPathCertificado, const QString& pPasswordCertificado, QString& pStatus,
                        QString& pMotivo, QString& pProtocolo, QString& pXmlInutilizacao) {
  TInutilizaNfe i;
  i.urlInutilizacao = pWsNfeInutilizacao;
  i.Ambiente = pNfeAmbiente;
  i.CodigoUF = pNfeCodigoUf;
  i.UrlWebService = pWsIntegracaoNfe;
  i.SetCnpj(pCNPJ);
  i.SerialCertificado = pNfeCertificado;
  i.PathCertificado = pPathCertificado;
  i.PasswordCertificado = pPasswordCertificado;
  i.TipoServico = pNfeTipoUtilizacao;
  i.Setano(pAno);
  i.modNF = pModelo;
  i.serie = pSerie;
  i.xJust = pJustificativa;
  i.nNFIni = pNroInicial;
  i.nNFFin = pNroFinal;
  i.Versao = A.VersaoNfeOrigem();
  // Same effect as the PorModelo rule for events, but tested on the numeric model, and placed
  // after the given service type and address so that it can override them.
  if (A.UsaNFCe() && (pModelo == 65 || pModelo == 59)) {
    i.TipoServico = pModelo == 65 ? QStringLiteral("MD") : QStringLiteral("SS");
    i.UrlWebService = A.UrlNorvelClient();
  }
  const bool ok = i.Executa();
  // Copied without testing ok, so a failed call also reports its status and reason. The status
  // stays text here, not the integer the event methods return.
  pStatus = i.Status();
  pMotivo = i.Motivo();
  pProtocolo = i.Protocolo();
  pXmlInutilizacao = i.XmlInutilizacao;
  return ok;
}

// Supplies the application's current settings and leaves the work to InutilizaNFEServer, so both
// entries share the middleware rule and the way outputs are filled.
bool InutilizaNFE(TAplicacao& A, int pAno, int pModelo, int pSerie, const QString& pJustificativa, double pNroInicial,
                  double pNroFinal, QString& pStatus, QString& pMotivo, QString& pProtocolo,
                  QString& pXmlInutilizacao) {
  return InutilizaNFEServer(A, pAno, pModelo, pSerie, pJustificativa, pNroInicial, pNroFinal, A.NfeCodigoUf(),
                            A.NfeAmbiente(), A.WsNfeInutilizacao(), A.NfeTipoUtilizacao(), A.WsIntegracaoNfe(),
                            A.CNPJ(), A.NfeCertificado(), A.PathCertificado(), A.PasswordCertificado(), pStatus,
                            pMotivo, pProtocolo, pXmlInutilizacao);
}
