// The steps of one NF-e transmission (TEnvioNfe): query before sending, service status,
// contingency (SVC, EPEC, DPEC), the fiscal middleware, signing, synchronous and asynchronous
// sending with the receipt polls, and the closing of an authorised note.

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>

#include "EnvioNfe.h"
#include "NfeKovoServer.h"
#include "NotaFiscalEletronica.h"
#include "core/Aplicacao.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "dmNotaFiscalEletronicaServer.h"
#include "platform/data/Field.h"
#include "platform/data/SQLDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "util/MessageCallback.h"
#include "util/QelUtils.h"

// Carries one note from its stored row to a recorded outcome. Executa fills the request R and the
// settings Cfg, returns early for a note already authorised, then picks contingency, middleware or
// normal sending, and Fechamento runs the follow-up work. The steps share R (key, receipt,
// protocol, XML) and the outcome S (status, description, situation), and Grava writes both to the
// database, so a step must update them before it records. Each service object is filled by Prepara
// from Cfg, which Executa may redirect to the virtual authority along the way.
Q_LOGGING_CATEGORY(lcEnvioNfe, "quarn.nfe.envio", QtInfoMsg)

namespace {

// Together with the interval below this bounds a polling loop to 25 waits of 5 seconds, 125
// seconds in all, plus the time of the queries themselves.
const int kPolls = 25;
const int kIntervaloPoll = 5000;
// Pause in milliseconds between a failed sending and the query that asks whether the note arrived
// all the same.
const int kEsperaAposFalha = 3000;

// Both codes count as a full authorisation throughout the transmission; the middleware's own 06000
// is not included and is tested separately where it applies.
bool Autorizada(const QString& Status) { return Status == u"100" || Status == u"150"; }
// While one of these holds there is no verdict yet, so the polling loops keep asking; any other
// status ends them.
bool EmProcessamento(const QString& Status) { return Status == u"104" || Status == u"105"; }

QString StatusTexto(const QString& Status, const QString& Descricao) {
  return QStringLiteral("Status: [") + Status + QStringLiteral("]-[") + Descricao + u']';
}

// The dataset belongs to the caller and closes with its scope. It uses the module's connection, so
// its statements run inside the transaction that EnviaNfeServer opened or found there.
std::unique_ptr<TSQLDataSet> Comando(TdmNotaFiscalEletronicaServer& M, const QString& Sql) {
  auto ds = std::make_unique<TSQLDataSet>();
  ds->SetSQLConnection(M.SQLConnection());
  ds->SetNoMetadata(true);
  ds->SetCommandText(Sql);
  return ds;
}

// The note's key parameters (request's company, dealership, number, series, transaction type).
void ParametrosNota(TSQLDataSet& ds, const TRequisicaoEnvioNfe& R) {
  ds.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(R.Empresa);
  ds.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(R.Revenda);
  ds.ParamByName(QStringLiteral("NUMERO")).SetAsInteger(R.NroNota);
  ds.ParamByName(QStringLiteral("SERIE")).SetAsString(R.Serie);
  ds.ParamByName(QStringLiteral("TIPO")).SetAsString(R.TipoTransacao);
}

// Null reads as an empty string, so callers test only for emptiness and a numeric conversion of
// the result gives 0.
QString Texto(TSQLDataSet& ds, const char* Campo) {
  TField* f = ds.FieldByName(QString::fromLatin1(Campo));
  return f && !f->IsNull() ? f->AsString() : QString();
}

// The 44 digits of the key of the signed note (its infNFe Id); the recorded key when the text has
// none.
QString ChaveDoXmlAssinadoEnvio(const QByteArray& Assinado, const QString& Gravada) {
  // The attribute must follow white space inside the opening infNFe tag and hold "NFe" plus
  // exactly 44 digits before the closing quote. Only the digits are captured, so the result
  // compares directly with a recorded key.
  static const QRegularExpression re(QStringLiteral("<infNFe[^>]*\\sId=\"NFe(\\d{44})\""));
  const QRegularExpressionMatch m = re.match(QString::fromUtf8(Assinado));
  return m.hasMatch() ? m.captured(1) : Gravada;
}

}  // namespace

// Tells whether a status has handling of its own, which decides only whether LogaSemTratamento
// writes history. An empty status is never known.
bool StatusConhecidoEnvioNfe(const QString& Status) {
  // Entries are trimmed and compared whole, so the blank before 124 does no harm and "10" does not
  // match "100". Status 204 is absent although ConsultaRecibo handles it.
  static const QString kLista = QStringLiteral("100,103,104,105,107,110, 124,150,217,9101,");
  if (Status.trimmed().isEmpty()) return false;
  for (const QString& s : kLista.split(u',', Qt::SkipEmptyParts))
    if (s.trimmed() == Status.trimmed()) return true;
  return false;
}

TEnvioNfe::TEnvioNfe(TdmNotaFiscalEletronicaServer& Modulo, TDBXCallback* cb)
    : cbMensagem(cb), M(Modulo), R(Modulo.Requisicao) {}

TEnvioNfe::~TEnvioNfe() = default;

// Copies the settings common to the service objects. It reads Cfg as it stands at that moment, so
// it must run after Executa has set the version, and a field that a step wants to differ must be
// assigned after this call.
template <class T>
void TEnvioNfe::Prepara(T& o) const {
  o.Ambiente = Cfg.Ambiente;
  o.CodigoUF = Cfg.CodigoUf;
  o.UrlWebService = Cfg.WsIntegracao;
  o.SetCnpj(Cfg.CNPJ);
  o.SerialCertificado = Cfg.Certificado;
  o.TipoServico = Cfg.TipoUtilizacao;
  o.PathCertificado = Cfg.PathCertificado;
  o.PasswordCertificado = Cfg.PasswordCertificado;
  o.Versao = Cfg.Versao;
}

// The template body lives in this source file, so other translation units can use it only for
// types instantiated explicitly, as here for the signer.
template void TEnvioNfe::Prepara<TAssinaNFe>(TAssinaNFe&) const;

// Blocks the calling thread unless the module supplies its own Espera, which then replaces the
// sleep. Zero or negative times return at once, so a dealership with no configured return time
// does not wait.
void TEnvioNfe::Espera(int Milissegundos) const {
  if (Milissegundos <= 0) return;
  if (M.Espera) {
    M.Espera(Milissegundos);
    return;
  }
  QThread::msleep(static_cast<unsigned long>(Milissegundos));
}

// Logs first and then tries the callback, swallowing whatever it raises. It runs after the note
// has been recorded, partly from inside catch blocks, where an exception from a mere message would
// replace the real outcome.
void TEnvioNfe::Avisa(const QString& Tipo, const QString& Texto) const {
  qCWarning(lcEnvioNfe).noquote() << Texto;
  try {
    if (cbMensagem) EnviaMensagemServidor(cbMensagem, Tipo, Texto);
  } catch (...) {
  }
}

// Takes the note's identity from R and its counter from FContador, so it belongs after
// LeNotaGravada. The key is a parameter because R.ChaveNfe changes between the normal and the
// contingency document. Without an application object the user is 0.
void TEnvioNfe::Historico(const QString& Texto, const QString& Chave) const {
  M.GravaLogNfe(R.Empresa, R.Revenda, R.NroNota, FContador, Aplicacao ? Aplicacao->Usuario() : 0, R.TipoTransacao,
                R.Serie, Chave, Texto);
}

void TEnvioNfe::LogaSemTratamento(const TSaidaEnvioNfe& S, const QString& Prefixo) const {
  if (StatusConhecidoEnvioNfe(S.Status)) return;
  Historico(Prefixo + QStringLiteral("\r\n ") + StatusTexto(S.Status, S.Descricao), R.ChaveNfe);
}

// Takes status and description from S but key, receipt, protocol, DANFE and coupon data from R.
// Callers therefore assign those R fields before calling; a protocol set afterwards would not be
// in the record. The situation is passed apart because Envia records a sending mode there without
// touching S.Situacao.
void TEnvioNfe::Grava(const QString& Situacao, const TSaidaEnvioNfe& S, const QByteArray& Xml, const QString& FormaEnvio,
                      const QString& NroRegDpec, double DtHrRegDpec, const QByteArray& XmlDpec) {
  M.AtualizaMovimentoNfe(R.ChaveNfe, R.NroRecibo, R.Protocolo, Situacao, S.Status, S.Descricao, NroRegDpec, DtHrRegDpec,
                         R.Requisicao, Xml, FormaEnvio, XmlDpec, R.UrlDanfe, R.Danfe, R.NumeroCfeSat, R.SerieCfeSat);
}

// ---- Service steps ----

TEnvioNfe::TConsulta TEnvioNfe::ConsultaChave(const QString& Chave) const {
  TConsulta c;
  TConsultaNFe q;
  Prepara(q);
  q.UrlConsultaNfe = Cfg.WsConsulta;
  q.ChaveNfe = Chave;
  c.Ok = q.Executa();
  c.Status = q.Status();
  c.Motivo = q.Motivo();
  c.Protocolo = q.Protocolo();
  c.XmlRetorno = q.XmlRetorno().toUtf8();
  c.Danfe = q.Danfe;
  c.UrlDanfe = q.UrlDanfe;
  c.XmlCompactado = q.XmlCompactado;
  // Read back after the call rather than copied from the parameter, so a key that the service
  // object replaced reaches the Middleware step.
  c.Chave = q.ChaveNfe;
  c.nCFe = q.nCFe;
  c.nSerieSAT = q.nSerieSAT;
  return c;
}

// Waits before each query, so the caller passes in an answer it already has. The loop stops on a
// final status, on a failed query or after kPolls rounds; c then holds the last answer, which may
// still be 104 or 105 or have Ok false.
void TEnvioNfe::AguardaProcessamento(TConsulta& c, const QString& Chave) const {
  for (int i = 0; i < kPolls && c.Ok && EmProcessamento(c.Status); ++i) {
    Espera(kIntervaloPoll);
    c = ConsultaChave(Chave);
  }
}

// Only 107 and 113 count as available. Any other status, an empty one included, sends Executa down
// its contingency path.
bool TEnvioNfe::StatusServicoDisponivel(const QString& Url, const QString& Versao) const {
  QString status, motivo;
  M.VerificaStatusServico(Versao, Url, Cfg.Ambiente, Cfg.CodigoUf, Cfg.WsIntegracao, Cfg.CNPJ, Cfg.Certificado,
                          Cfg.PathCertificado, Cfg.PasswordCertificado, Cfg.TipoUtilizacao, status, motivo);
  qCInfo(lcEnvioNfe).noquote() << "status do serviço" << Url << status << motivo;
  return status == u"107" || status == u"113";
}

// ---- The call ----

bool TEnvioNfe::LeNotaGravada(TNotaGravada& Nota) {
  // Several rows can share company, dealership, number, series and type; the descending order
  // makes the first row the one with the highest CONTADOR. The left join keeps a note that has no
  // stored XML yet, whose XML fields then come back null.
  auto ds = Comando(M, QStringLiteral(
                           "select C.CONTADOR, C.NFE_CHAVE_ACESSO, C.DPEC_CHAVE_NFE, C.CLIENTE, N.XML_NFE, N.XML_NFE_DPEC, "
                           "C.CONTATO, C.NFE_SITUACAO, C.CSTAT, C.NFE_XMOTIVO, C.NFE_FORMA_ENVIO, "
                           "C.COD_MODELO_NF_USOFISCAL "
                           "from FAT_MOVIMENTO_CAPA C left join FAT_MOVIMENTO_NFE N on N.EMPRESA = C.EMPRESA and "
                           "N.REVENDA = C.REVENDA and N.NUMERO_NOTA_FISCAL = C.NUMERO_NOTA_FISCAL and "
                           "N.SERIE_NOTA_FISCAL = C.SERIE_NOTA_FISCAL and N.TIPO_TRANSACAO = C.TIPO_TRANSACAO and "
                           "N.CONTADOR = C.CONTADOR "
                           "where C.EMPRESA = :EMPRESA and C.REVENDA = :REVENDA and C.NUMERO_NOTA_FISCAL = :NUMERO and "
                           "C.SERIE_NOTA_FISCAL = :SERIE and C.TIPO_TRANSACAO = :TIPO order by C.CONTADOR desc"));
  ParametrosNota(*ds, R);
  ds->Open();
  if (ds->Eof()) {
    // -1 marks a note that was not found, as against 0 for a row without a customer. Executa looks
    // for a customer elsewhere only on 0 and reads e-mails only above 0, so both are skipped here.
    R.Cliente = -1;
    R.Contato = -1;
    return false;
  }
  // Kept for the history entries, the data lake and the update in GravaFlagBrivo, which must all
  // refer to this same row.
  FContador = ds->FieldByName(QStringLiteral("CONTADOR"))->AsInteger();
  R.ChaveNfe = Texto(*ds, "NFE_CHAVE_ACESSO").trimmed();
  R.ChaveDpec = Texto(*ds, "DPEC_CHAVE_NFE").trimmed();
  TField* cliente = ds->FieldByName(QStringLiteral("CLIENTE"));
  R.Cliente = cliente->IsNull() ? 0 : cliente->AsInteger();
  TField* contato = ds->FieldByName(QStringLiteral("CONTATO"));
  R.Contato = contato->IsNull() ? 0 : contato->AsInteger();
  R.XmlNfe = ds->FieldByName(QStringLiteral("XML_NFE"))->AsBytes();
  R.XmlDpec = ds->FieldByName(QStringLiteral("XML_NFE_DPEC"))->AsBytes();
  Nota.Situacao = Texto(*ds, "NFE_SITUACAO").trimmed();
  Nota.Cstat = Texto(*ds, "CSTAT").trimmed();
  Nota.Motivo = Texto(*ds, "NFE_XMOTIVO");
  Nota.FormaEnvio = Texto(*ds, "NFE_FORMA_ENVIO").trimmed();
  Nota.Modelo = Texto(*ds, "COD_MODELO_NF_USOFISCAL").trimmed();
  return true;
}

// Runs the steps in a fixed order: request, stored note, early return, preparation, query, service
// status, sending, closing. True does not always mean authorised, since the middleware also
// returns true for some contingency and rejection codes; S.Situacao tells the outcome. Exceptions
// pass to EnviaNfeServer, which copies what S holds by then.
bool TEnvioNfe::Executa(const QString& PEmpRevReqNroNota, const QString& PTipoTransacao, const QString& PSerie,
                        const QString& PSituacaoEnvio, int pFuso, TSaidaEnvioNfe& S) {
  // 1. The request.
  const QStringList partes = PEmpRevReqNroNota.split(u';');
  // Starts from an empty request so that nothing from an earlier transmission, such as a protocol
  // or a receipt, is recorded with this note.
  R = TRequisicaoEnvioNfe{};
  // "1;2;345;678" gives company 1, dealership 2, request 345 and note 678. A missing or
  // non-numeric part yields 0 instead of an error, because value() returns an empty string past
  // the end of the list.
  R.Empresa = partes.value(0).trimmed().toInt();
  R.Revenda = partes.value(1).trimmed().toInt();
  R.Requisicao = partes.value(2).trimmed().toInt();
  const int nroRequisicao = partes.value(3).trimmed().toInt();
  // The number and series as requested are kept apart, because R may take the coupon's just below
  // while GravaFlagBrivo still needs the requested ones.
  FNroNotaPedido = nroRequisicao;
  FSeriePedido = PSerie;
  R.TipoTransacao = PTipoTransacao;
  // All three conditions are needed: with the flag set but no coupon number or series, the
  // requested note is the one sent.
  if (M.getbPbNotaCupom() && M.getiPbNumeroNotaCupom() != 0 && !M.getsPbSerieNotaCupom().isEmpty()) {
    R.NroNota = M.getiPbNumeroNotaCupom();
    R.Serie = M.getsPbSerieNotaCupom();
  } else {
    R.NroNota = nroRequisicao;
    R.Serie = PSerie;
  }
  // Version and synchrony are not among the parameters of EnviaNfeServer, so they are read here,
  // before the first Prepara copies the version into a service object.
  Cfg.Versao = Aplicacao->VersaoNfeOrigem();
  Cfg.Sincronia = Aplicacao->SincroniaNfeOrigem();

  // 2. The stored note.
  TNotaGravada nota;
  LeNotaGravada(nota);
  const bool usaNfce = Aplicacao->UsaNFCe();
  // Models 65 and 59 go through the middleware only while the application uses NFC-e; otherwise
  // they take the same path as any other note.
  R.Middleware = usaNfce && (nota.Modelo == u"65" || nota.Modelo == u"59");
  if (R.Middleware) {
    Cfg.TipoUtilizacao = nota.Modelo == u"65" ? QStringLiteral("MD") : QStringLiteral("SS");
    Cfg.WsIntegracao = Aplicacao->UrlNorvelClient();
  }
  // Fills the outcome from the stored row, without asking the authority. A stored 150 does not
  // qualify here and goes on through the steps below.
  if (nota.Cstat == u"100" && nota.Situacao == u"A") {
    S.Status = nota.Cstat;
    S.Descricao = nota.Motivo;
    S.Chave = R.ChaveNfe;
    S.Xml = R.XmlNfe;
    S.Situacao = QStringLiteral("A");
  }
  // A coupon's row can lack the customer, so it is looked up under the requested number and
  // series. Only the copy in pedido is changed; R keeps pointing at the coupon that is sent.
  if (R.Cliente == 0 && M.getbPbNotaCupom()) {
    auto ds = Comando(M, QStringLiteral("select CLIENTE from FAT_MOVIMENTO_CAPA where EMPRESA = :EMPRESA and "
                                        "REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :NUMERO and "
                                        "SERIE_NOTA_FISCAL = :SERIE and TIPO_TRANSACAO = :TIPO"));
    TRequisicaoEnvioNfe pedido = R;
    pedido.NroNota = nroRequisicao;
    pedido.Serie = PSerie;
    ParametrosNota(*ds, pedido);
    ds->Open();
    if (!ds->Eof() && !ds->FieldByName(QStringLiteral("CLIENTE"))->IsNull())
      R.Cliente = ds->FieldByName(QStringLiteral("CLIENTE"))->AsInteger();
  }

  // 3. Already authorised: nothing else runs.
  if (S.Situacao == u"A" && Autorizada(S.Status)) {
    // The call's last argument receives the first address, so S.EmailCliente holds one address
    // even when the customer has several.
    if (R.Cliente > 0) {
      QString nome, emails;
      M.RetornaNomeEmailCliente(R.Cliente, nome, emails, S.EmailCliente);
    }
    return true;
  }

  // 4. Preparation.
  {
    auto ds = Comando(M, QStringLiteral("select TIPO from FAT_TIPO_TRANSACAO where TIPO_TRANSACAO = :TIPO"));
    ds->ParamByName(QStringLiteral("TIPO")).SetAsString(R.TipoTransacao);
    ds->Open();
    FTipoEntradaSaida = ds->Eof() ? QString() : Texto(*ds, "TIPO");
  }
  QString ativaDpec, wsUf, ativoWs;
  int tempoMax = 0, fuso = 0;
  {
    // The inner join returns no row when the dealership's NFE_UF_NORMAL has no web service entry.
    // The DPEC flags then stay empty, which turns automatic DPEC off, and the caller's time zone
    // is used.
    auto ds = Comando(M, QStringLiteral("select R.ATIVA_DPEC_AUTOMATICO, R.FUSO_HORARIO, W.WS_UF, W.ATIVO, "
                                        "W.TEMPO_MAX_RETORNO_SEFAZ from GER_REVENDA R join GER_NFE_WEBSERVICE W on "
                                        "R.NFE_UF_NORMAL = W.WS_UF where R.EMPRESA = :EMPRESA and R.REVENDA = :REVENDA"));
    ds->ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(R.Empresa);
    ds->ParamByName(QStringLiteral("REVENDA")).SetAsInteger(R.Revenda);
    ds->Open();
    if (!ds->Eof()) {
      ativaDpec = Texto(*ds, "ATIVA_DPEC_AUTOMATICO").trimmed();
      fuso = Texto(*ds, "FUSO_HORARIO").toInt();
      wsUf = Texto(*ds, "WS_UF").trimmed();
      ativoWs = Texto(*ds, "ATIVO").trimmed();
      tempoMax = Texto(*ds, "TEMPO_MAX_RETORNO_SEFAZ").toInt();
    }
  }
  // A stored zone of 0 cannot be told from a missing one, so both fall back to the caller's pFuso.
  R.Fuso = fuso != 0 ? fuso : pFuso;
  // 1, 3 and 6 are codes for 3, 7 and 15 seconds; any other value passes through as milliseconds,
  // so 0 means no wait. Envia uses the result before it first asks for the receipt.
  R.EsperaRetorno = tempoMax == 1 ? 3000 : tempoMax == 3 ? 7000 : tempoMax == 6 ? 15000 : tempoMax;
  S.Status.clear();
  S.Descricao.clear();
  S.Xml.clear();
  R.Protocolo.clear();
  R.NroRecibo.clear();
  R.XmlRetorno.clear();
  Historico(QStringLiteral("NF-e consultando situação da NF-e antes do envio."), R.ChaveNfe);

  // 5. Query before sending.
  if (!R.Middleware && ConsultaAntesDoEnvio(S)) {
    Fechamento(true, S);
    return true;
  }

  // 6. Service status.
  bool disponivel = true;
  const QString tipoContingencia = Aplicacao->TipoContingenciaNFe();
  if (!R.Middleware) {
    disponivel = StatusServicoDisponivel(Cfg.WsStatus, Cfg.Versao);
    if (!disponivel && tipoContingencia == u"S") {
      // The virtual authority may use another layout version; without a configured one the
      // origin's version stands, both for the status check and for the sending.
      const QString versaoSvc =
          Aplicacao->VersaoNfeSVC().isEmpty() ? Cfg.Versao : Aplicacao->VersaoNfeSVC();
      if (StatusServicoDisponivel(Aplicacao->WsNfeStatusServicoSVC(), versaoSvc)) {
        // All addresses are switched together, so later queries, receipts and events go to the
        // authority that gets the note. Leaving one at the origin would ask the wrong service
        // about it.
        Cfg.WsRecepcao = Aplicacao->WsNfeRecepcaoSVC();
        Cfg.WsRetRecepcao = Aplicacao->WsNfeRetRecepcaoSVC();
        Cfg.WsCancelamento = Aplicacao->WsNfeCancelamentoSVC();
        Cfg.WsInutilizacao = Aplicacao->WsNfeInutilizacaoSVC();
        Cfg.WsConsulta = Aplicacao->WsNfeConsultaProtocoloSVC();
        Cfg.WsStatus = Aplicacao->WsNfeStatusServicoSVC();
        Cfg.WsEvento = Aplicacao->WsNfeEventoSVC();
        Cfg.WsCartaCorrecao = Aplicacao->WsNfeCartaCorrecaoSVC();
        Cfg.Versao = versaoSvc;
        if (!Aplicacao->SincroniaNfeSVC().isEmpty()) Cfg.Sincronia = Aplicacao->SincroniaNfeSVC();
        // The contingency document takes the place of the normal one in R, so signing, sending and
        // recording below work on it unchanged. XML and key must move as a pair, because the key
        // is part of the document.
        FXmlNormal = R.XmlNfe;
        FChaveNormal = R.ChaveNfe;
        R.XmlNfe = R.XmlDpec;
        R.ChaveNfe = R.ChaveDpec;
        disponivel = true;
        qCInfo(lcEnvioNfe).noquote() << "NF-e" << R.ChaveNfe << "enviada pela SEFAZ virtual de contingência";
      }
    } else {
      if (ativaDpec == u"S" && ativoWs == u"S" && tipoContingencia == u"D" && !disponivel)
        M.AtivaDpecAutomatico(wsUf);
      // With automatic DPEC on, a web service not marked active forces contingency even when it
      // just answered as available.
      if (ativaDpec == u"S" && ativoWs != u"S") disponivel = false;
    }
  }

  bool resultado = false;
  // Availability is tested first, but the middleware is not held back by it: disponivel stays true
  // when R.Middleware is set.
  if (!disponivel)
    resultado = Contingencia(nota, S);
  else if (R.Middleware)
    resultado = Middleware(nota, S);
  else
    resultado = EnvioNormal(PSituacaoEnvio, S);
  Fechamento(resultado, S);
  return resultado;
}

// Returns true only when the authority already holds the note, which is then recorded as
// authorised. On false, S may carry the status of the first query, and the later steps overwrite
// it as they run.
bool TEnvioNfe::ConsultaAntesDoEnvio(TSaidaEnvioNfe& S) {
  auto autorizada = [&](const QString& Chave, const QByteArray& Xml, const TConsulta& c) {
    R.ChaveNfe = Chave;
    R.Protocolo = c.Protocolo;
    S.Status = c.Status;
    S.Descricao = c.Motivo;
    QByteArray proc;
    // Joins the stored note with the authority's answer; that combined document is both recorded
    // and returned, not the bare note.
    M.MontaNfeProcComAssinatura(Xml, c.XmlRetorno, proc);
    R.XmlRetorno = c.XmlRetorno;
    S.Xml = proc;
    S.Situacao = QStringLiteral("A");
    S.Chave = Chave;
    Grava(S.Situacao, S, proc);
  };
  if (!R.ChaveNfe.isEmpty()) {
    const TConsulta c = ConsultaChave(R.ChaveNfe);
    S.Status = c.Status;
    S.Descricao = c.Motivo;
    if (c.Ok && Autorizada(c.Status)) {
      autorizada(R.ChaveNfe, R.XmlNfe, c);
      return true;
    }
  }
  // The same note may have been authorised under its contingency key, so that key is asked as
  // well, unless it is empty or equal to the one just queried. An unsuccessful second query leaves
  // S as the first one set it.
  if (!R.ChaveDpec.isEmpty() && R.ChaveDpec != R.ChaveNfe) {
    const TConsulta c = ConsultaChave(R.ChaveDpec);
    if (c.Ok && Autorizada(c.Status)) {
      // The document of the contingency key: the one that carries it.
      const QByteArray xml = !R.XmlNfe.contains(R.ChaveDpec.toLatin1()) && R.XmlDpec.contains(R.ChaveDpec.toLatin1())
                                 ? R.XmlDpec
                                 : R.XmlNfe;
      autorizada(R.ChaveDpec, xml, c);
      return true;
    }
  }
  return false;
}

// Overwrites the status and description in S with the signer's, on success too. Assinado is
// written only on success, so the caller must not use it after false.
bool TEnvioNfe::Assina(const QByteArray& Xml, QByteArray& Assinado, TSaidaEnvioNfe& S) {
  if (R.Middleware) {
    Assinado = Xml;
    return true;
  }
  TAssinaNFe a;
  Prepara(a);
  a.XmlNfe = QString::fromUtf8(Xml);
  a.TipoAssinatura = QStringLiteral("LN");
  const bool ok = a.Executa();
  S.Status = a.Status();
  S.Descricao = a.Motivo();
  if (ok) Assinado = a.XmlRetorno().toUtf8();
  return ok;
}

// Mode E asks the authority before anything is signed; P, C and V sign and send directly. Modo is
// a local copy because E becomes P once the authority says it does not have the note.
bool TEnvioNfe::EnvioNormal(QString Modo, TSaidaEnvioNfe& S) {
  // 9.1 Resending after a technical error: query first.
  if (Modo == u"E") {
    TConsulta c = ConsultaChave(R.ChaveNfe);
    S.Status = c.Status;
    S.Descricao = c.Motivo;
    S.Chave = R.ChaveNfe;
    // The note's fate is unknown while the query fails, so nothing is sent. Situation E is
    // recorded and the caller gets false.
    if (!c.Ok) {
      S.Situacao = QStringLiteral("E");
      Grava(S.Situacao, S, {});
      Historico(QStringLiteral("NF-e com status retornado sem tratamento. Saída por Erro de envio!\r\n ") +
                    StatusTexto(S.Status, S.Descricao),
                R.ChaveNfe);
      return false;
    }
    LogaSemTratamento(S, QStringLiteral("NF-e com status retornado sem tratamento."));
    AguardaProcessamento(c, R.ChaveNfe);
    S.Status = c.Status;
    S.Descricao = c.Motivo;
    if (Autorizada(c.Status)) {
      // The authorised note keeps the XML it was signed and sent with: building it again would
      // give it a new issue date-time and a document the authority never saw.
      R.Protocolo = c.Protocolo;
      R.XmlRetorno = c.XmlRetorno;
      QByteArray proc;
      M.MontaNfeProcComAssinatura(R.XmlNfe, c.XmlRetorno, proc);
      S.Xml = proc;
      S.Situacao = QStringLiteral("A");
      Grava(S.Situacao, S, proc);
      return true;
    }
    // 217 is the one answer after which mode E sends: the note is not at the authority, so a new
    // sending cannot duplicate it. The flow leaves this block and goes on to signing.
    if (c.Status == u"217") {
      Modo = QStringLiteral("P");
    } else if (c.Status == u"110" || c.Status == u"205" || c.Status == u"888" || c.Status == u"777") {
      // 888 and 777, which the Middleware step also writes, are recorded as error E; 110 and 205
      // as denial D. All four then go to the cancellation below.
      S.Situacao = c.Status == u"888" || c.Status == u"777" ? QStringLiteral("E") : QStringLiteral("D");
      R.Protocolo = c.Protocolo;
      R.XmlRetorno = c.XmlRetorno;
      QByteArray proc;
      M.MontaNfeProcComAssinatura(R.XmlNfe, c.XmlRetorno, proc);
      Grava(S.Situacao, S, proc);
      const QString aviso = QStringLiteral("NF-e com status %1 no reenvio: cancelamento automático da NF-e %2.")
                                .arg(c.Status, R.ChaveNfe);
      qCInfo(lcEnvioNfe).noquote() << aviso;
      Historico(aviso, R.ChaveNfe);
      // The cancellation at the authority and the reversal of the note's effects; its failures
      // become an internal message for the fiscal user.
      QString parametro;
      M.CancelaNFeErroNFSe(R.Empresa, R.Revenda, R.NroNota, R.Contato, 0, R.Serie, R.TipoTransacao,
                           FTipoEntradaSaida, QString(), parametro, cbMensagem, R.Fuso);
      return false;
    } else {
      Historico(QStringLiteral("NF-e com status retornado sem tratamento. Status de retorno diferente de 100 e de "
                               "217.\r\n ") +
                    StatusTexto(S.Status, S.Descricao),
                R.ChaveNfe);
      // Nothing is sent in this mode: the query's status is the outcome.
      return false;
    }
  }

  // 9.2 Signing.
  QByteArray assinado;
  if (!Assina(R.XmlNfe, assinado, S)) {
    S.Situacao = QStringLiteral("E");
    Grava(S.Situacao, S, {});
    Historico(QStringLiteral("Erro ao assinar a NF-e.\r\n ") + StatusTexto(S.Status, S.Descricao), R.ChaveNfe);
    S.Chave = R.ChaveNfe;
    return false;
  }
  // An unknown mode stops here after signing, with the signer's status as the outcome. E itself
  // gets past only after being turned into P.
  if (Modo != u"P" && Modo != u"C" && Modo != u"V") {
    S.Chave = R.ChaveNfe;
    return false;
  }
  const bool r = Envia(assinado, Modo, S);
  S.Chave = R.ChaveNfe;
  return r;
}

// Sends the signed note and settles its outcome: final at once, by polling 104 or 105, through a
// receipt after 103, or by a query after a failure. True is returned only for an authorised note.
bool TEnvioNfe::Envia(const QByteArray& Assinado, const QString& Modo, TSaidaEnvioNfe& S) {
  Historico(QStringLiteral("NF-e início de envio para autorização"), R.ChaveNfe);
  TRecepcaoNFe r;
  Prepara(r);
  r.urlRecepcao = Cfg.WsRecepcao;
  r.Sincronia = Cfg.Sincronia;
  r.EmiteNFCeContingencia = Aplicacao->bPbEmiteNFCeContingencia();
  r.Lote = R.Requisicao;
  r.XmlNfe = QString::fromUtf8(Assinado);
  r.PagamentosTEF = RetiraVirgulasExtremas(PagamentosTef);
  r.PagamentosPOS = RetiraVirgulasExtremas(PagamentosPOS);
  r.PagamentosDigitado = RetiraVirgulasExtremas(PagamentosDigitado);
  const bool ok = r.Executa();
  // The reply names the note it answers: a key that is not the one of the note sent is never
  // taken (it would be recorded as the note's key and name its file). The note's fate at the
  // authority is then unknown, as after a transport failure: the next sending queries it first.
  const QString chaveEnviada = ChaveDoXmlAssinadoEnvio(Assinado, R.ChaveNfe);
  if (!r.ChaveNfe.isEmpty() && r.ChaveNfe != chaveEnviada) {
    S.Status = QStringLiteral("999");
    S.Descricao = QStringLiteral("A resposta da autorização traz a chave de acesso [%1], que não é a da NF-e enviada "
                                 "[%2]: a resposta foi recusada.")
                      .arg(r.ChaveNfe.left(60), chaveEnviada);
    R.ChaveNfe = chaveEnviada;
    S.Situacao = QStringLiteral("E");
    Grava(S.Situacao, S, Assinado);
    Historico(S.Descricao, R.ChaveNfe);
    return false;
  }
  if (!r.ChaveNfe.isEmpty()) R.ChaveNfe = r.ChaveNfe;
  S.Status = r.Status();
  S.Descricao = r.Motivo();
  R.XmlRetorno = r.XmlRetorno().toUtf8();
  R.Protocolo = r.Protocolo();
  // A synchronous answer may bring no receipt; the first 15 characters of the protocol then stand
  // in for it, so the field is empty only when both are.
  R.NroRecibo = r.NroRecibo().isEmpty() ? r.Protocolo().left(15) : r.NroRecibo();
  R.Danfe = r.Danfe;
  if (r.nCFe.isEmpty()) R.UrlDanfe = r.UrlDanfe;
  if (Aplicacao->SistemaSAT() > 0) {
    R.NumeroCfeSat = r.nCFe;
    R.SerieCfeSat = r.nSerieSAT;
    R.RetornoSat = r.RetornoSAT;
  }
  if (!ok) S.Descricao += QStringLiteral(" - [") + r.Detalhe() + u']';

  if (ok) {
    if (Autorizada(S.Status) && !r.XmlCompactado.isEmpty()) R.XmlRetorno = r.XmlCompactado.toUtf8();
    if (EmProcessamento(S.Status)) {
      // Seeds the polling with the sending's own status, so it waits before the first query.
      // XmlRetorno stays empty until a query has run; testing it together with Ok keeps the
      // sending's answer when the last query failed.
      TConsulta c;
      c.Ok = true;
      c.Status = S.Status;
      AguardaProcessamento(c, R.ChaveNfe);
      if (c.Ok && !c.XmlRetorno.isEmpty()) {
        S.Status = c.Status;
        S.Descricao = c.Motivo;
        R.XmlRetorno = c.XmlRetorno;
        if (!c.Protocolo.isEmpty()) R.Protocolo = c.Protocolo;
      }
    }
    LogaSemTratamento(S, QStringLiteral("NF-e com status retornado sem tratamento."));
    // A synchronous denial is recorded as the denial it is (with the authority's protocol), as the
    // receipt query does, not as data to be corrected.
    if (GravaAutorizadaOuDenegada(Assinado, S)) return S.Situacao == u"A";
    // 103 carries only a receipt, no verdict. The row is recorded first, with the sending mode as
    // its situation, and the receipt is then asked for after the configured wait.
    if (S.Status == u"103") {
      Grava(Modo, S, {});
      Espera(R.EsperaRetorno);
      return ConsultaRecibo(Assinado, Modo, S);
    }
    Historico(QStringLiteral("NF-e enviada para autorização.\r\n ") + StatusTexto(S.Status, S.Descricao), R.ChaveNfe);
    S.Situacao = QStringLiteral("V");
    Grava(S.Situacao, S, R.XmlNfe);
    return false;
  }

  // 9.4 The sending failed.
  if (S.Status == u"9101") {
    S.Situacao = QStringLiteral("V");
    Grava(S.Situacao, S, R.XmlNfe);
    return false;
  }
  // Recorded before the wait and the query, so the row already shows E if the query fails or
  // answers 217; in those cases nothing further is written.
  S.Situacao = QStringLiteral("E");
  Grava(S.Situacao, S, Assinado);
  Espera(kEsperaAposFalha);
  // A sending can fail on the way back, after the authority took the note. An authorised answer
  // here turns the failure into a success; any other known status becomes V.
  const TConsulta c = ConsultaChave(R.ChaveNfe);
  if (!c.Ok || c.Status == u"217") return false;
  S.Status = c.Status;
  S.Descricao = c.Motivo;
  if (Autorizada(c.Status)) {
    R.Protocolo = c.Protocolo;
    R.XmlRetorno = c.XmlRetorno;
    QByteArray proc;
    if (R.Middleware)
      proc = c.XmlCompactado.toUtf8();
    else
      M.MontaNfeProcComAssinatura(Assinado, c.XmlRetorno, proc);
    S.Xml = proc;
    S.Situacao = QStringLiteral("A");
    Grava(S.Situacao, S, proc);
    return true;
  }
  S.Situacao = QStringLiteral("V");
  Grava(S.Situacao, S, {});
  Historico(QStringLiteral("NF-e com status retornado sem tratamento.\r\n ") + StatusTexto(S.Status, S.Descricao),
            R.ChaveNfe);
  return false;
}

// Returns false without touching anything when the status is neither an authorisation nor 110 or
// 205, and the caller goes on. Both outcomes store the combined document, but only an authorised
// one is handed back in S.Xml.
bool TEnvioNfe::GravaAutorizadaOuDenegada(const QByteArray& Assinado, TSaidaEnvioNfe& S) {
  const bool autorizada = Autorizada(S.Status);
  if (!autorizada && S.Status != u"110" && S.Status != u"205") return false;
  QByteArray proc;
  M.MontaNfeProcComAssinatura(Assinado, R.XmlRetorno, proc);
  if (autorizada) S.Xml = proc;
  S.Situacao = autorizada ? QStringLiteral("A") : QStringLiteral("D");
  Grava(S.Situacao, S, proc);
  return true;
}

bool TEnvioNfe::ConsultaRecibo(const QByteArray& Assinado, const QString& Modo, TSaidaEnvioNfe& S) {
  Q_UNUSED(Modo);
  // Overwrites S with each receipt answer. The protocol is replaced only by a non-empty one, so a
  // poll without it does not erase what an earlier answer gave.
  auto consulta = [&] {
    TRetRecepcaoNFe rr;
    Prepara(rr);
    rr.urlRetRecepcao = Cfg.WsRetRecepcao;
    rr.NroRecibo = R.NroRecibo;
    const bool ok = rr.Executa();
    S.Status = rr.Status();
    S.Descricao = rr.Motivo();
    R.XmlRetorno = rr.XmlRetorno().toUtf8();
    if (!rr.Protocolo().isEmpty()) R.Protocolo = rr.Protocolo();
    return ok;
  };
  if (!consulta()) {
    // A failed receipt query normally leaves the error E; 930 is the exception and is recorded as
    // V.
    S.Situacao = S.Status == u"930" ? QStringLiteral("V") : QStringLiteral("E");
    Grava(S.Situacao, S, Assinado);
    Historico(QStringLiteral("NF-e início de envio para autorização. Saída por erro de envio."), R.ChaveNfe);
    return false;
  }
  if (S.Status == u"204") {
    // Duplicate: the authority already has the note; its protocol comes from the query.
    TConsulta c = ConsultaChave(R.ChaveNfe);
    // Unlike the other polls this one repeats only while the call itself fails; the first answered
    // query ends it, whatever its status. If none succeeds, S keeps 204 and the note ends as V
    // below.
    for (int i = 0; i < kPolls && !c.Ok; ++i) {
      Espera(kIntervaloPoll);
      c = ConsultaChave(R.ChaveNfe);
    }
    if (c.Ok) {
      S.Status = c.Status;
      S.Descricao = c.Motivo;
      R.XmlRetorno = c.XmlRetorno;
      if (!c.Protocolo.isEmpty()) R.Protocolo = c.Protocolo;
    }
  } else {
    // The batch is still being processed: ask for the receipt again.
    for (int i = 0; i < kPolls && EmProcessamento(S.Status); ++i) {
      Espera(kIntervaloPoll);
      // A failed poll ends the loop but not the method: the status it left in S is judged by the
      // same final check as a successful one.
      if (!consulta()) break;
    }
  }
  if (GravaAutorizadaOuDenegada(Assinado, S)) return S.Situacao == u"A";
  S.Situacao = QStringLiteral("V");
  Grava(S.Situacao, S, R.XmlNfe);
  Historico(QStringLiteral("NF-e início de envio para autorização. Saída por erro de validação."), R.ChaveNfe);
  return false;
}

// ---- Contingency ----

bool TEnvioNfe::Contingencia(const TNotaGravada& Nota, TSaidaEnvioNfe& S) {
  const QString tipo = Aplicacao->TipoContingenciaNFe();
  if (tipo == u"S") {
    S.Situacao = QStringLiteral("E");
    Grava(S.Situacao, S, {});
    Historico(QStringLiteral("Sefaz de Origem e Sefaz Virtual de Contingência estão com problema ou não estão ativos."),
              R.ChaveNfe);
    S.Chave = R.ChaveNfe;
    return false;
  }
  // Prevents a second registration of a note last sent in form D. For type D contingency with a
  // situation other than C, it applies only when the normal and contingency keys are equal.
  // Nothing is recorded: 99 and C are only returned.
  if (Nota.FormaEnvio == u"D" && (Nota.Situacao == u"C" || tipo != u"D" || R.ChaveNfe == R.ChaveDpec)) {
    Historico(QStringLiteral("NF-e já enviada em DPEC"), R.ChaveNfe);
    S.Status = QStringLiteral("99");
    S.Descricao = QStringLiteral("NF-e Já enviada em DPEC");
    S.Situacao = QStringLiteral("C");
    S.Chave = R.ChaveNfe;
    return false;
  }

  // Registration in contingency: the note goes on as its contingency document.
  FXmlNormal = R.XmlNfe;
  FChaveNormal = R.ChaveNfe;
  R.XmlNfe = R.XmlDpec;
  R.ChaveNfe = R.ChaveDpec;
  Historico(QStringLiteral("NF-e início de envio em DPEC"), R.ChaveNfe);
  TNotaFiscalEletronica nf;
  QString erro;
  if (CarregaNotaDeXML(QString::fromUtf8(R.XmlDpec), nf, erro))
    throw Exception(QStringLiteral("O XML de contingência da NF-e não pôde ser lido: ") + erro);
  const QString chave = nf.ChaveDeAcesso();
  const QString ieEmitente = nf.Emitente()->IE;
  const QString cpfCnpj = nf.Destinatario()->CNPJCPF();
  const QString ieCliente = nf.Destinatario()->IE();
  const QString ufCliente = nf.Destinatario()->enderDest()->UF();
  const TDateTime dhEmi = nf.Identificacao()->dhEmi;
  const double vNF = nf.TotalICMS()->vNF, vICMS = nf.TotalICMS()->vICMS, vST = nf.TotalICMS()->vST;
  // The key computed from the document itself takes precedence over the recorded contingency key;
  // an empty one leaves R.ChaveNfe alone.
  if (!chave.isEmpty()) R.ChaveNfe = chave;

  bool ok = false;
  QString status, motivo, nroReg;
  TDateTime dtReg = 0;
  QByteArray retorno;
  // The configured address decides the protocol: one containing RecepcaoEvento gets an EPEC event,
  // any other gets the older DPEC message. Both branches fill the same locals, so the code after
  // them does not care which one ran.
  if (Cfg.WsRecepcaoDpec.indexOf(QStringLiteral("RecepcaoEvento")) >= 1) {
    TEvento e;
    Prepara(e);
    e.UrlEvento = Cfg.WsRecepcaoDpec;
    // Must follow Prepara, which has just copied Cfg.Versao into the same field.
    e.Versao = Aplicacao->VersaoNfeOrigem();
    e.TipoEvento = QStringLiteral("110140");
    e.ChaveNfe = R.ChaveNfe;
    e.FusoLocal = R.Fuso;
    e.TipoNota = nf.Identificacao()->tpNF == tnSaida ? 1 : 0;
    e.DtHrRequisicao = e.AgoraNoFuso();
    e.MotivoOUCorrecao = QStringLiteral("EPEC");
    e.Sequencia = 1;
    e.IEEmitente = ieEmitente;
    e.DhEmissao = dhEmi;
    e.SetCpfCnpj(cpfCnpj);
    e.IECliente = ieCliente;
    e.UF = ufCliente;
    e.vNF = vNF;
    e.vICMS = vICMS;
    e.vST = vST;
    e.Lote = R.Requisicao;
    ok = e.Executa();
    status = e.Status();
    motivo = e.Motivo();
    if (!ok) motivo += QStringLiteral(" - [") + e.Detalhe() + u']';
    nroReg = e.ProtocoloEvento();
    dtReg = e.DtHrRecebimento();
    if (ok) {
      retorno = e.XmlRetorno().toUtf8();
      if (status == u"136") M.SalvaXmlEvento(Cfg.PathNfeEmitida, R.ChaveNfe + QStringLiteral("01"), QStringLiteral("eve"), retorno);
    }
  } else {
    TRecepcaoDpec d;
    Prepara(d);
    d.urlRecepcaoDpec = Cfg.WsRecepcaoDpec;
    d.chNFe = R.ChaveNfe;
    d.verProc = Aplicacao->VersaoBD();
    d.IEEmitente = ieEmitente;
    d.SetCpfCnpj(cpfCnpj);
    d.UF = ufCliente;
    d.vNF = vNF;
    d.vICMS = vICMS;
    d.vST = vST;
    d.Lote = R.Requisicao;
    ok = d.Executa();
    status = d.Status();
    motivo = d.Motivo();
    if (!ok) motivo += QStringLiteral(" - [") + d.Detalhe() + u']';
    nroReg = d.NroRegDpec();
    dtReg = d.DtHrRegDpec();
    retorno = d.XmlRetorno().toUtf8();
  }
  S.Status = status;
  S.Descricao = motivo;
  // The two routes accept with different codes, 124 and 136; both are stored as 124, so later
  // readers need to know only one.
  if (ok && (status == u"124" || status == u"136")) {
    Historico(QStringLiteral("NF-e enviada em DPEC: [") + status + QStringLiteral("]-[") + motivo + u']', R.ChaveNfe);
    S.Status = QStringLiteral("124");
    // The registration is known only now, so the stored document carries a marker that is replaced
    // by the number, a blank and the time. In this format mm is the month and nn the minutes.
    QString xml = QString::fromUtf8(R.XmlDpec);
    xml.replace(QStringLiteral("@REG_DPEC@"), nroReg + u' ' + FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), dtReg),
                Qt::CaseInsensitive);
    const QByteArray xmlReg = xml.toUtf8();
    S.Situacao = QStringLiteral("C");
    // D is the form that the check near the top looks for in NFE_FORMA_ENVIO. The document with
    // its registration and the authority's answer are passed separately, as Xml and XmlDpec.
    Grava(S.Situacao, S, xmlReg, QStringLiteral("D"), nroReg, dtReg, retorno);
    S.Xml = xmlReg;
  } else {
    if (ok)
      Historico(QStringLiteral("NF-e enviada em DPEC: [") + status + QStringLiteral("]-[") + motivo + u']', R.ChaveNfe);
    // The note stays the normal document it was: its key and XML come back.
    if (!FChaveNormal.isEmpty()) R.ChaveNfe = FChaveNormal;
    R.XmlNfe = FXmlNormal;
    Historico(QStringLiteral("NF-e erro ao enviar DPEC: [") + status + QStringLiteral("]-[") + motivo + u']', R.ChaveNfe);
    S.Situacao = QStringLiteral("E");
    Grava(S.Situacao, S, {});
  }
  S.Chave = R.ChaveNfe;
  return false;
}

// ---- The fiscal middleware (NFC-e 65, CF-e SAT 59) ----

bool TEnvioNfe::Middleware(const TNotaGravada& Nota, TSaidaEnvioNfe& S) {
  const QString chaveOriginal = R.ChaveNfe;
  TConsulta c = ConsultaChave(R.ChaveNfe);
  // Tells numeric statuses from the middleware's lettered ones: "06000" passes, "M0020" and an
  // empty text do not. Lettered codes are put into the description in brackets.
  auto numerico = [](const QString& s) {
    bool ok = false;
    s.toLongLong(&ok);
    return ok;
  };
  // Takes over the data the middleware assigned to the document. An empty key is ignored, so the
  // note keeps the one it has.
  auto dados = [&](const TConsulta& q) {
    R.Protocolo = q.Protocolo;
    R.Danfe = q.Danfe;
    R.UrlDanfe = q.UrlDanfe;
    R.NumeroCfeSat = q.nCFe;
    R.SerieCfeSat = q.nSerieSAT;
    if (!q.Chave.isEmpty()) R.ChaveNfe = q.Chave;
  };
  S.Status = c.Status;
  S.Descricao = c.Motivo;
  if (c.Ok && (Autorizada(c.Status) || c.Status == u"06000")) {
    dados(c);
    S.Xml = c.XmlCompactado.toUtf8();
    S.Situacao = QStringLiteral("A");
    Grava(S.Situacao, S, S.Xml);
    S.Chave = R.ChaveNfe;
    return true;
  }
  // 888 and 124 are what this method records for a document the middleware already took, so such a
  // note is only queried again. For example MC015 is stored as 124, and the next call uses the
  // query's answer instead of sending twice.
  const bool aposConsulta = Nota.Cstat == u"888" || Nota.Cstat == u"124";
  bool envioOk = true;
  QByteArray xmlComp;
  if (!aposConsulta) {
    // The NFe element of the stored XML goes to the middleware.
    const QString nfe = ExtraiTagXML(QString::fromUtf8(R.XmlNfe), QStringLiteral("NFe"), true);
    TRecepcaoNFe r;
    Prepara(r);
    r.urlRecepcao = Cfg.WsRecepcao;
    r.Sincronia = Cfg.Sincronia;
    r.EmiteNFCeContingencia = Aplicacao->bPbEmiteNFCeContingencia();
    r.Lote = R.Requisicao;
    // Falls back to the whole stored text when it has no NFe element, so the middleware is not
    // given an empty document.
    r.XmlNfe = nfe.isEmpty() ? QString::fromUtf8(R.XmlNfe) : nfe;
    r.PagamentosTEF = RetiraVirgulasExtremas(PagamentosTef);
    r.PagamentosPOS = RetiraVirgulasExtremas(PagamentosPOS);
    r.PagamentosDigitado = RetiraVirgulasExtremas(PagamentosDigitado);
    envioOk = r.Executa();
    S.Status = r.Status();
    S.Descricao = r.Motivo();
    if (!envioOk) S.Descricao += QStringLiteral(" - [") + r.Detalhe() + u']';
    if (!r.ChaveNfe.isEmpty()) R.ChaveNfe = r.ChaveNfe;
    R.Protocolo = r.Protocolo();
    R.NroRecibo = r.NroRecibo().isEmpty() ? r.Protocolo().left(15) : r.NroRecibo();
    R.Danfe = r.Danfe;
    if (r.nCFe.isEmpty()) R.UrlDanfe = r.UrlDanfe;
    if (Aplicacao->SistemaSAT() > 0) {
      R.NumeroCfeSat = r.nCFe;
      R.SerieCfeSat = r.nSerieSAT;
      R.RetornoSat = r.RetornoSAT;
    }
    xmlComp = r.XmlCompactado.toUtf8();
    if (!envioOk) {
      S.Situacao = QStringLiteral("E");
      if (!numerico(S.Status)) S.Descricao = u'[' + S.Status + QStringLiteral("] ") + S.Descricao;
      Grava(S.Situacao, S, {});
      Historico(QStringLiteral("NFC-e com retorno do Quarn NORVEL-e Client. Saída por Erro de envio!\r\n ") +
                    StatusTexto(S.Status, S.Descricao),
                R.ChaveNfe);
      S.Chave = R.ChaveNfe;
      return false;
    }
  } else {
    dados(c);
    xmlComp = c.XmlCompactado.toUtf8();
  }
  const QString st = S.Status;
  bool resultado = false;
  // Reached only after a real sending; a successful query with these statuses has already returned
  // above.
  if (!aposConsulta && (Autorizada(st) || st == u"06000")) {
    S.Xml = xmlComp;
    S.Situacao = QStringLiteral("A");
    Grava(S.Situacao, S, S.Xml);
    // The payment data is passed on only when a SAT system is configured, the sale had TEF or POS
    // payments and the equipment returned something.
    if (Aplicacao->SistemaSAT() >= 1 && (!PagamentosTef.isEmpty() || !PagamentosPOS.isEmpty()) &&
        !R.RetornoSat.isEmpty())
      M.AtualizaPagamentosSat(R.RetornoSat);
    resultado = true;
  } else if (st == u"M0020" || st == u"MC020" || st == u"MC015" || st == u"M0015" || st == u"MC034" ||
             st == u"M0034" || st == u"MC042") {
    // Splits the lettered codes three ways: MC015, M0015, MC034 and M0034 become C with 124, MC042
    // becomes E with 777, and M0020 and MC020 become E with 888. The original code survives only
    // in the description, for example "[MC015] ...".
    const bool contingencia = st == u"MC015" || st == u"M0015" || st == u"MC034" || st == u"M0034";
    S.Xml = xmlComp;
    S.Descricao = u'[' + st + QStringLiteral("] ") + S.Descricao;
    S.Situacao = contingencia ? QStringLiteral("C") : QStringLiteral("E");
    S.Status = st == u"MC042" ? QStringLiteral("777") : contingencia ? QStringLiteral("124") : QStringLiteral("888");
    Grava(S.Situacao, S, S.Xml, contingencia ? QStringLiteral("9") : QString());
    // After a mere query, only MC042 counts as dealt with; the others stay false because the
    // document is still in the state it had before.
    resultado = !aposConsulta || st == u"MC042";
  } else if (st == u"102") {
    S.Xml = xmlComp;
    // Cleared before recording, so the row is written without a key. S.Chave also ends empty, and
    // RegistraInutilizacao then registers the voided number with the middleware's protocol.
    R.ChaveNfe.clear();
    S.Situacao = QStringLiteral("E");
    Grava(S.Situacao, S, S.Xml);
    M.RegistraInutilizacao(QStringLiteral("INUTILIZACÃO RETORNO NORVEL"), S.Status, S.Descricao, QStringLiteral("65"),
                           R.Protocolo);
    resultado = true;
  } else {
    // 255 and 725 are recorded as V for validation, any remaining status as E.
    S.Situacao = st == u"255" || st == u"725" ? QStringLiteral("V") : QStringLiteral("E");
    if (!numerico(st)) S.Descricao = u'[' + st + QStringLiteral("] ") + S.Descricao;
    Grava(S.Situacao, S, {});
    Historico(QStringLiteral("NFC-e com retorno do Quarn NORVEL-e Client. Saída por Erro de envio!\r\n ") +
                  StatusTexto(S.Status, S.Descricao),
              R.ChaveNfe.isEmpty() ? chaveOriginal : R.ChaveNfe);
    resultado = false;
  }
  S.Chave = R.ChaveNfe;
  return resultado;
}

// ---- Closing ----

void TEnvioNfe::Fechamento(bool Resultado, TSaidaEnvioNfe& S) {
  Q_UNUSED(Resultado);
  if (S.Chave.isEmpty()) S.Chave = R.ChaveNfe;
  const bool autorizada = (Autorizada(S.Status) || S.Status == u"06000") && S.Situacao == u"A";
  // The note is recorded by now: what follows never undoes it, and its failures are reported
  // on their own.
  if (autorizada) {
    const QString arquivo = S.Chave + QStringLiteral("-nfe.xml");
    // A failed file write is reported through the return value, so it needs no try block; the XML
    // is already in the database and only the user is warned.
    if (!M.SalvaXmlNaPasta(Cfg.PathNfeEmitida, arquivo, S.Xml)) {
      Avisa(QStringLiteral("mtWarning"),
            QStringLiteral("A NF-e %1 foi autorizada e registrada, mas o arquivo [%2] não pôde ser gravado na "
                           "pasta [%3].")
                .arg(S.Chave, arquivo, Cfg.PathNfeEmitida));
    }
    try {
      if (R.Cliente > 0) {
        QString nome, emails;
        M.RetornaNomeEmailCliente(R.Cliente, nome, emails, S.EmailCliente);
      }
    } catch (const std::exception& e) {
      Avisa(QStringLiteral("mtWarning"),
            QStringLiteral("A NF-e %1 foi autorizada e registrada, mas o e-mail do cliente não pôde ser lido: %2")
                .arg(S.Chave, QString::fromUtf8(e.what())));
    }
    // The sold items go to the data lake in the background; a document that cannot be built never
    // undoes the authorised note.
    try {
      if (dmFuncoesGeraisServer && dmFuncoesGeraisServer->UtilizaDataLake(R.Empresa))
        dmFuncoesGeraisServer->EnviaSoldItemsDataLake(R.Empresa, R.Revenda, R.NroNota, R.Serie, R.TipoTransacao,
                                                      R.Contato, FContador);
    } catch (const std::exception& e) {
      qCWarning(lcEnvioNfe).noquote() << "itens vendidos da NF-e" << S.Chave
                                      << "não enviados ao data lake:" << QString::fromUtf8(e.what());
    }
  }
  if (!R.Middleware && (S.Situacao == u"A" || S.Situacao == u"D")) {
    try {
      GravaFlagBrivo(S.Situacao, S.Status);
    } catch (const std::exception& e) {
      // For a denied note the failure is raised again, while an authorised one gets only a
      // warning. EnviaNfeServer commits its own transaction before passing an exception on, so the
      // recorded denial is kept.
      if (!autorizada) throw;
      Avisa(QStringLiteral("mtWarning"),
            QStringLiteral("A NF-e %1 foi autorizada e registrada, mas a marca do serviço de DF-e não pôde ser "
                           "gravada: %2")
                .arg(S.Chave, QString::fromUtf8(e.what())));
    }
  }
}

// Marks the note for the DF-e service when the dealership has it active. A missing dealership row
// or a blank flag leaves the default N, and nothing is logged or updated.
void TEnvioNfe::GravaFlagBrivo(const QString& Situacao, const QString& Status) {
  QString ativo = QStringLiteral("N");
  {
    auto ds = Comando(M, QStringLiteral("select ATIVO_BRIVO from GER_REVENDA where EMPRESA = :EMPRESA and "
                                        "REVENDA = :REVENDA"));
    ds->ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(R.Empresa);
    ds->ParamByName(QStringLiteral("REVENDA")).SetAsInteger(R.Revenda);
    ds->Open();
    if (!ds->Eof() && !Texto(*ds, "ATIVO_BRIVO").trimmed().isEmpty()) ativo = Texto(*ds, "ATIVO_BRIVO").trimmed();
  }
  if ((Situacao != u"A" && Situacao != u"D") || ativo != u"S") return;
  M.GravaLogBrivo(QStringLiteral("BRIVO ATIVO - Empresa: %1 Revenda: %2").arg(R.Empresa).arg(R.Revenda));
  M.GravaLogBrivo(QStringLiteral("SituacaoNFE= ") + Situacao + QStringLiteral(" StatusNFE:") + Status);
  const QString sql = QStringLiteral(
      "update FAT_MOVIMENTO_CAPA set TIPO_PROCESSO_BRIVO = 'E' where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
      "NUMERO_NOTA_FISCAL = :NUMERO and SERIE_NOTA_FISCAL = :SERIE and TIPO_TRANSACAO = :TIPO and CONTADOR = :CONTADOR");
  M.GravaLogBrivo(QStringLiteral("Update: ") + sql);
  auto ds = Comando(M, sql);
  // The request's note number and series (not the coupon's).
  TRequisicaoEnvioNfe pedido = R;
  pedido.NroNota = FNroNotaPedido;
  pedido.Serie = FSeriePedido;
  ParametrosNota(*ds, pedido);
  ds->ParamByName(QStringLiteral("CONTADOR")).SetAsInteger(FContador);
  ds->ExecSQL();
}
