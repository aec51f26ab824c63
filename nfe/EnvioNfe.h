#pragma once
// The transmission of one NF-e (TdmNotaFiscalEletronicaServer::EnviaNfeServer): the steps that
// take a note whose XML is stored to the tax authority (query first, service status, contingency,
// signing, synchronous or asynchronous sending with the receipt polls) and record every outcome
// through the server module's recording methods. One object per call; the server module points
// to it while the call runs, so the recording steps see its settings and its message callback.

#include <QByteArray>
#include <QString>

class TDBXCallback;
class TdmNotaFiscalEletronicaServer;
struct TRequisicaoEnvioNfe;

// The NF-e settings of one transmission call (given explicitly to EnviaNfeServer), and the
// addresses, version and sending mode in use (switched to the SVC twins in SVC contingency).
struct TConfiguracaoEnvioNfe {
  QString CNPJ, TipoUtilizacao, WsIntegracao, PathSchema;
  int Ambiente = 0;
  int CodigoUf = 0;
  QString Certificado, PathCertificado, PasswordCertificado;
  QString WsRecepcaoDpec;
  QString WsRecepcao, WsRetRecepcao, WsCancelamento, WsInutilizacao, WsConsulta, WsStatus, WsEvento,
      WsCartaCorrecao;
  QString PathNfeEmitida;
  QString Versao, Sincronia;
};

// What the call hands back.
struct TSaidaEnvioNfe {
  QString Status, Descricao, Situacao, EmailCliente, Chave;
  QByteArray Xml;
};

class TEnvioNfe {
 public:
  TEnvioNfe(TdmNotaFiscalEletronicaServer& Modulo, TDBXCallback* cbMensagem);
  ~TEnvioNfe();
  TEnvioNfe(const TEnvioNfe&) = delete;
  TEnvioNfe& operator=(const TEnvioNfe&) = delete;

  TConfiguracaoEnvioNfe Cfg;
  TDBXCallback* cbMensagem = nullptr;
  // The payment texts of the sending (middleware) and the developer data (kept for callers).
  QString PagamentosTef, PagamentosPOS, PagamentosDigitado;

  // Runs the steps for the note of PEmpRevReqNroNota; the result as EnviaNfeServer's.
  bool Executa(const QString& PEmpRevReqNroNota, const QString& PTipoTransacao, const QString& PSerie,
               const QString& PSituacaoEnvio, int pFuso, TSaidaEnvioNfe& Saida);

  // Sets the shared properties of a service object from the call's settings.
  template <class T>
  void Prepara(T& Objeto) const;

  // Waits Milissegundos through the module's wait (tests replace it), else sleeps.
  void Espera(int Milissegundos) const;
  // A message for the user through the callback ("mtWarning", "mtError", ...); never raises.
  void Avisa(const QString& Tipo, const QString& Texto) const;
  // A history line of the note (the session's user, the note's counter).
  void Historico(const QString& Texto, const QString& Chave) const;
  // The counter of the note's rows (read with the stored note; 0 when none was found).
  int Contador() const { return FContador; }

 private:
  struct TConsulta {
    bool Ok = false;
    QString Status, Motivo, Protocolo, Chave, Danfe, UrlDanfe, XmlCompactado, nCFe, nSerieSAT;
    QByteArray XmlRetorno;
  };
  struct TNotaGravada {
    QString Situacao, Cstat, Motivo, FormaEnvio, Modelo;
  };

  TConsulta ConsultaChave(const QString& Chave) const;
  // Queries again while the status is 104 or 105 (at most 25 more, 5,000 ms apart).
  void AguardaProcessamento(TConsulta& c, const QString& Chave) const;
  bool StatusServicoDisponivel(const QString& Url, const QString& Versao) const;
  // Signs with kind "LN"; the signer's status and reason become the outputs.
  bool Assina(const QByteArray& Xml, QByteArray& Assinado, TSaidaEnvioNfe& S);

  bool LeNotaGravada(TNotaGravada& Nota);
  // Step "query before sending": true when the note was found authorised (recorded).
  bool ConsultaAntesDoEnvio(TSaidaEnvioNfe& S);
  // The contingency branches (service not available); the result of the call.
  bool Contingencia(const TNotaGravada& Nota, TSaidaEnvioNfe& S);
  bool Middleware(const TNotaGravada& Nota, TSaidaEnvioNfe& S);
  bool EnvioNormal(QString Modo, TSaidaEnvioNfe& S);
  // Sending and its outcomes (the signed XML given).
  bool Envia(const QByteArray& Assinado, const QString& Modo, TSaidaEnvioNfe& S);
  bool ConsultaRecibo(const QByteArray& Assinado, const QString& Modo, TSaidaEnvioNfe& S);
  // An authorised or denied answer recorded with the processed document it closes (situation
  // "A" or "D"); false, and nothing recorded, for any other status.
  bool GravaAutorizadaOuDenegada(const QByteArray& Assinado, TSaidaEnvioNfe& S);
  // The closing steps of an authorised note (file, e-mail, DF-e flag); reports its failures
  // apart and never changes the outcome.
  void Fechamento(bool Resultado, TSaidaEnvioNfe& S);
  // The DF-e service flag of an authorised or denied note, with its log lines.
  void GravaFlagBrivo(const QString& Situacao, const QString& Status);

  // Records an outcome of the current note (key, receipt, protocol, DANFE of the request).
  void Grava(const QString& Situacao, const TSaidaEnvioNfe& S, const QByteArray& Xml,
             const QString& FormaEnvio = {}, const QString& NroRegDpec = {}, double DtHrRegDpec = 0,
             const QByteArray& XmlDpec = {});
  // Untreated-status history line when the status is not one the flow knows.
  void LogaSemTratamento(const TSaidaEnvioNfe& S, const QString& Prefixo) const;

  TdmNotaFiscalEletronicaServer& M;
  TRequisicaoEnvioNfe& R;
  QString FTipoEntradaSaida;  // TIPO of the transaction type (for the reversal of resend mode "E")
  int FContador = 0;
  int FNroNotaPedido = 0;     // the note number and series of the request (not the coupon's)
  QString FSeriePedido;
  // The normal document kept aside while the note goes on as its contingency document.
  QByteArray FXmlNormal;
  QString FChaveNormal;
};

// Whether the status is one of those the flow acts on ("100,103,104,105,107,110, 124,150,217,9101,").
bool StatusConhecidoEnvioNfe(const QString& Status);

// The DF-e service log of the transmission ("LogEnvioNfeBrivo.txt" in the temporary folder);
// tests point it elsewhere.
QString& ArquivoLogBrivoNfe();
