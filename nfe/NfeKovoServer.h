#pragma once
// The NF-e service objects over the connector library libQuarnKovoNfeCon.so (loaded on first
// call): one object per call. The caller sets the shared properties (certificate, service
// type, addresses, environment, state, layout version, CNPJ) and its own inputs, runs Executa,
// reads Status, Motivo, Detalhe, XmlRetorno and its outputs, and frees the object. A failed call
// never raises: it surfaces as Status "9000" (or a connector status beginning with "9") and
// Executa false.

#include <QString>

#include "platform/rtl/SysUtils.h"

class TNfeObjeto {
 public:
  TNfeObjeto();
  virtual ~TNfeObjeto();
  TNfeObjeto(const TNfeObjeto&) = delete;
  TNfeObjeto& operator=(const TNfeObjeto&) = delete;

  // Another file for the connector library (tests; empty: the program folder's one).
  static void DefineArquivoConector(const QString& Arquivo);

  QString PasswordCertificado;
  QString PathCertificado;
  QString SerialCertificado;
  QString TipoServico;
  QString UrlWebService;
  int Ambiente = 0;
  int CodigoUF = 0;
  QString Versao;
  const QString& Cnpj() const { return FCnpj; }
  // Keeps the first 14 characters, left-padded with "0" to 14.
  void SetCnpj(const QString& Valor);

  const QString& Status() const { return FStatus; }
  const QString& Motivo() const { return FMotivo; }
  const QString& Detalhe() const { return FDetalhe; }
  const QString& XmlRetorno() const { return FXmlRetorno; }
  const QString& XmlEnvio() const { return FXmlEnvio; }

 protected:
  // Runs Chamada (which calls the connector and returns its reply text) in the call frame: a
  // framework exception (missing library or function, a failure building the request) gives the
  // local failure envelope with status "9000".
  template <class F>
  void ChamaConector(F&& Chamada, const QString& MotivoFalha = {});
  // The inner text of a reply element of the envelope as received.
  QString Campo(const QString& Nome) const;
  void LeRetorno();
  void LeProtocoloXmlCompactado(QString& Protocolo, const QString& XmlCompactado);
  static TDateTime DataHora(const QString& Texto);
  // The connector's export, looked up on first use (raises EBibliotecaDinamica).
  static void* Funcao(const char* Nome);

  QString FCnpj;
  QString FStatus, FMotivo, FDetalhe, FXmlRetorno, FXmlEnvio;
  QString FEnvelope;  // the reply envelope as received
  // The local failure envelope: status "9000", MotivoFalha (default "Erro ao executar módulo
  // [QuarnKovoNfeCon]") and the exception's message as detail.
  void Falha(const QString& Mensagem, const QString& MotivoFalha);
};

class TAssinaNFe : public TNfeObjeto {
 public:
  QString XmlNfe;
  QString TipoAssinatura;
  bool Executa();
};

class TRecepcaoNFe : public TNfeObjeto {
 public:
  QString XmlNfe, urlRecepcao;
  int Lote = 0;
  QString Sincronia;
  bool EmiteNFCeContingencia = false;
  QString PagamentosTEF, PagamentosPOS, PagamentosDigitado, RetornoSAT;
  const QString& NroRecibo() const { return FNroRecibo; }
  const QString& Protocolo() const { return FProtocolo; }
  TDateTime DtHrRecebimento() const { return FDtHrRecebimento; }
  QString ChaveNfe, UrlDanfe, Danfe, XmlCompactado, nCFe, nSerieSAT;
  QString IdFilaSAT, IdPagamentoSAT;
  bool Executa();

 private:
  QString FNroRecibo, FProtocolo;
  TDateTime FDtHrRecebimento = 0;
};

class TRetRecepcaoNFe : public TNfeObjeto {
 public:
  QString urlRetRecepcao, NroRecibo;
  const QString& Protocolo() const { return FProtocolo; }
  TDateTime DtHrProcessamento() const { return FDtHrProcessamento; }
  bool Executa();

 private:
  QString FProtocolo;
  TDateTime FDtHrProcessamento = 0;
};

class TConsultaNFe : public TNfeObjeto {
 public:
  QString UrlConsultaNfe, ChaveNfe;
  const QString& Protocolo() const { return FProtocolo; }
  TDateTime DtHrProcessamento() const { return FDtHrProcessamento; }
  QString UrlDanfe, Danfe, XmlCompactado, nCFe, nSerieSAT;
  bool Executa();

 private:
  QString FProtocolo;
  TDateTime FDtHrProcessamento = 0;
};

class TConsultaServico : public TNfeObjeto {
 public:
  QString UrlConsultaServico;
  bool Executa();
};

class TEvento : public TNfeObjeto {
 public:
  QString TipoEvento, ChaveNfe;
  int Sequencia = 0;
  TDateTime DtHrRequisicao = 0;
  int FusoLocal = 0;
  double Lote = 0;
  QString UrlEvento, OrgaoRecepcaoEve, MotivoOUCorrecao, Protocolo, ProtAutNFe;
  TDateTime DhEmissao = 0;
  int TipoNota = 0;
  QString IEEmitente, UF;
  const QString& CpfCnpj() const { return FCpfCnpj; }
  void SetCpfCnpj(const QString& Valor);
  QString IECliente;
  double vNF = 0, vICMS = 0, vST = 0;
  const QString& CpfCnpjAutorizado() const { return FCpfCnpjAutorizado; }
  void SetCpfCnpjAutorizado(const QString& Valor);
  QString TpAutorizacao;
  QString IndPag, TPag;
  double VPag = 0;
  TDateTime DPag = 0;
  QString CNPJPag, UFPag, CNPJIF, tBand, cAut, CNPJReceb, UFReceb;
  QString Ordem, Unidade;
  double vBC = 0, vIBS = 0, vCBS = 0, vQUANTIDADE = 0, vCRED_IBS = 0, vCRED_CBS = 0, pCRED_IBS = 0, pCRED_CBS = 0;
  int cCredPres = 0;
  const QString& XmlEnvioEvento() const { return FXmlEnvioEvento; }
  const QString& ProtocoloEvento() const { return FProtocoloEvento; }
  TDateTime DtHrRecebimento() const { return FDtHrRecebimento; }
  QString Danfe, XmlCompactado;

  // The host path that marks the national environment's event service in UrlEvento.
  static QString& CaminhoAmbienteNacional();

  void MontaXmlEvento(QString& Resultado);
  // The local time zone's bias, in minutes west of UTC (the Windows "ActiveTimeBias").
  static void FusoHorarioRegistro(int& Bias);
  // The current instant as the wall-clock time of the event's offset (FusoLocal, else the
  // machine's own): what DtHrRequisicao holds for an event sent now.
  TDateTime AgoraNoFuso() const;
  bool Executa();

 private:
  // The offset's bias in minutes west of UTC: FusoLocal (hours from 1 to 5, else minutes), or
  // the machine's own when it is 0 or less.
  int BiasMinutos() const;
  QString Fuso() const;
  QString FCpfCnpj, FCpfCnpjAutorizado, FXmlEnvioEvento, FProtocoloEvento;
  TDateTime FDtHrRecebimento = 0;
};

class TInutilizaNfe : public TNfeObjeto {
 public:
  QString urlInutilizacao;
  int ano() const { return Fano; }
  void Setano(int Valor);  // keeps the last two digits
  int modNF = 0, serie = 0;
  double nNFIni = 0, nNFFin = 0;
  QString xJust;
  QString ChaveDeAcesso();
  QString XmlInutilizacao;
  const QString& Protocolo() const { return FProtocolo; }
  TDateTime DtHrRecebimento() const { return FDtHrRecebimento; }
  bool Executa();

 private:
  int Fano = 0;
  QString FChave, FProtocolo;
  TDateTime FDtHrRecebimento = 0;
};

class TRecepcaoDpec : public TNfeObjeto {
 public:
  QString urlRecepcaoDpec, verProc, IEEmitente, chNFe;
  const QString& CpfCnpj() const { return FCpfCnpj; }
  void SetCpfCnpj(const QString& Valor);
  QString UF;
  double vNF = 0, vICMS = 0, vST = 0;
  int Lote = 0;
  QString XmlNfe;
  const QString& NroRegDpec() const { return FNroRegDpec; }
  TDateTime DtHrRegDpec() const { return FDtHrRegDpec; }
  // The folder of the reply copies "Ret_DPec_<key>.xml" (empty: the program's folder).
  static QString& PastaRetornos();
  bool Executa();

 private:
  QString FCpfCnpj, FNroRegDpec;
  TDateTime FDtHrRegDpec = 0;
};

// The national NSUs are 15 digits: ultNSU reaches the connector as a 64-bit integer.
class TDistribuicaoDFe : public TNfeObjeto {
 public:
  qint64 ultNSU = 0;
  QString urlDistribuicaoDFe;
  int BrivoEmpresa = 0, BrivoRevenda = 0;
  QString BrivoCorpoJson;
  bool Executa();
  bool ExecutaBrivo();
};

class TDistribuicaoCTe : public TNfeObjeto {
 public:
  qint64 ultNSU = 0;
  QString urlDistribuicaoCTe;
  bool Executa();
};

class TIniciaVendaNorvelSat : public TNfeObjeto {
 public:
  QString UrlServico, ChaveRequisicao, Estabelecimento, SerialPos;
  QString Cnpj;  // stored unchanged (no 14-digit filling)
  double IcmsBase = 0, ValorTotalVenda = 0;
  QString HabilitarMultiplosPagamentos, HabilitarControleAntiFraude, EmitirCupomNFCE, OrigemPagamento, CodigoMoeda;
  QString IdPagamento, IdReferenciaClient;
  bool Executa();
};

class TConciliarCFeMFE : public TNfeObjeto {
 public:
  QString UrlGetConciliacao, Chave, Retorno;
  bool Executa();
};

template <class F>
void TNfeObjeto::ChamaConector(F&& Chamada, const QString& MotivoFalha) {
  try {
    FEnvelope = Chamada();
  } catch (const Exception& e) {
    Falha(e.Message(), MotivoFalha);
  }
  FXmlRetorno = FEnvelope;
}

// Online test through the connector: true when it answers "S".
bool VerificaAcessoInternet(const QString& TipoUtilizacao, const QString& UrlIntegracao, QString& Erro);
// One-shot service-status query; never raises.
void ConsultaStatusServico(const QString& Versao, const QString& UrlConsultaServico, int Ambiente, int CodigoUF,
                           const QString& UrlWebService, const QString& Cnpj, const QString& SerialCertificado,
                           const QString& PathCertificado, const QString& PasswordCertificado,
                           const QString& TipoServico, QString& Status, QString& Motivo);
// The processed document: nfeProc (versao of the NFe) around the NFe and protNFe elements.
QString MontaNfeProc(const QString& XmlNFe, const QString& XmlProtNFe);
// Removes every "<![CDATA[" and "]]>" (case ignored).
QString RemoveCDATA(const QString& Texto);
// The most bytes a compressed document may inflate to: far above any real NF-e, CT-e or event
// (the largest notes stay under 2 MB) and below the XML layer's 16 MB cap.
inline constexpr qsizetype kLimiteXmlDescompactado = 8 * 1024 * 1024;
// Base64, then gzip; the bytes are read as UTF-8 as received. Malformed input, and a document
// that would inflate past kLimiteXmlDescompactado (inflating stops there), raise EConvertError.
QString DescompactaXmlBase64(const QString& Texto);
// Texto as one line after the file's lines (Modo "A") or alone, saved whole; UTF-8 always.
void GravaArquivoTexto(const QString& Arquivo, const QString& Texto, const QString& Modo, bool UTF8);
