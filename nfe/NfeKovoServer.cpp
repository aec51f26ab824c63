// The base of the NF-e service objects, the transmission objects and the shared routines.

#include "nfe/NfeKovoServer.h"

#include <zlib.h>

#include <QByteArray>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "general/BibliotecaDinamica.h"
#include "nfe/NfeKovoServerChamada.h"
#include "util/QelUtils.h"

Q_LOGGING_CATEGORY(lcNfeServicos, "quarn.nfe.servicos")

namespace {

// The same element names as a connector reply, so LeRetorno reads a local failure and a real reply
// by one path.
const QString kFalha = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><QuarnDmNfeRet>  <NfeStatus>@STATUS@</NfeStatus>  "
    "<NfeMotivo>@MOTIVO@</NfeMotivo>  <NfeDetalhe><![CDATA[@DETALHE@]]></NfeDetalhe></QuarnDmNfeRet>");

// Guards the one library object that the service objects share. It is held while the file is set
// or an export is looked up and released before the export is called, so calls from different
// threads can overlap inside the connector.
std::mutex gBiblioteca;

TBibliotecaDinamica& Biblioteca() {
  // Built on first use, not at program start, and kept until the program ends.
  static TBibliotecaDinamica b(QStringLiteral("QuarnKovoNfeCon"));
  return b;
}

// The 44-digit access key opens with the state (2 digits), year and month (4) and CNPJ (14), so
// the model sits in digits 21 and 22, which is offset 20. A key too short to hold them gives
// false.
bool Modelo65(const QString& Chave) { return Chave.mid(20, 2) == u"65"; }

}  // namespace

// ---- Call frame helpers ----

QString nfechamada::Resposta(NfeTexto Texto) {
  // Takes ownership of Texto: it is converted first and then freed, so the caller must not touch
  // the pointer again. A null reply reads as an empty text.
  if (!Texto) return {};
  const QString r = QString::fromUtf16(Texto);
  std::free(Texto);
  return r;
}

// The reference lets the caller's pointer be set to null after the release, so a second call gives
// an empty text and not a double free.
QString nfechamada::Saida(NfeTexto& Texto) {
  const QString r = Texto ? QString::fromUtf16(Texto) : QString();
  std::free(Texto);
  Texto = nullptr;
  return r;
}

NfeTexto nfechamada::Copia(const QString& Texto) {
  // The count leaves out the terminator, hence the extra unit below: "abc" takes 4 units, 8 bytes.
  // The block comes from malloc because Saida releases it with free.
  const size_t n = static_cast<size_t>(Texto.size());
  auto* p = static_cast<char16_t*>(std::malloc((n + 1) * sizeof(char16_t)));
  std::memcpy(p, Texto.utf16(), n * sizeof(char16_t));
  p[n] = 0;
  return p;
}

// ---- TNfeObjeto ----

TNfeObjeto::TNfeObjeto() = default;
TNfeObjeto::~TNfeObjeto() = default;

// Takes the same lock as Funcao, so the file cannot change in the middle of a lookup.
void TNfeObjeto::DefineArquivoConector(const QString& Arquivo) {
  std::lock_guard<std::mutex> l(gBiblioteca);
  Biblioteca().SetArquivo(Arquivo);
}

// Returns an untyped address that nfechamada::FuncaoDe casts to the prototype the caller names.
// Nothing checks the two against each other, so the name and the prototype must belong to the same
// export.
void* TNfeObjeto::Funcao(const char* Nome) {
  std::lock_guard<std::mutex> l(gBiblioteca);
  return reinterpret_cast<void*>(Biblioteca().Funcao<void (*)()>(Nome));
}

// The CNPJ as the registers may keep it ("11.222.333/0001-81") goes to the messages as its 14
// digits: cut to 14 characters with its mask it would be a wrong, schema-refused CNPJ.
void TNfeObjeto::SetCnpj(const QString& Valor) {
  FCnpj = CompletaTexto(RetiraMascaraDocumento(Valor).trimmed(), 14, true, u'0');
}

// Puts the failure into FEnvelope in place of a reply, so the Executa methods go on reading fields
// as usual. Fields that the template lacks then come out empty.
void TNfeObjeto::Falha(const QString& Mensagem, const QString& MotivoFalha) {
  QString t = kFalha;
  t.replace(QStringLiteral("@STATUS@"), QStringLiteral("9000"), Qt::CaseInsensitive);
  t.replace(QStringLiteral("@MOTIVO@"),
            MotivoFalha.isEmpty() ? QStringLiteral("Erro ao executar módulo [QuarnKovoNfeCon]") : MotivoFalha,
            Qt::CaseInsensitive);
  // The message goes in last, so marker text that happens to be in it is not replaced.
  t.replace(QStringLiteral("@DETALHE@"), Mensagem, Qt::CaseInsensitive);
  qCWarning(lcNfeServicos) << "conector:" << Mensagem;
  FEnvelope = t;
}

QString TNfeObjeto::Campo(const QString& Nome) const { return ExtraiTagXML(FEnvelope, Nome, false); }

// The date part is read year first, with slashes.
TDateTime TNfeObjeto::DataHora(const QString& Texto) {
  return ConverteDataHoraTexto(Texto, QStringLiteral("yyyy/mm/dd"));
}

// Turns the envelope into the status, reason, detail and XML properties. Envelope status "0000"
// only says that the connector did its work, so the status of the tax service is then looked for
// and takes its place. Another envelope status, such as "9000", is kept.
void TNfeObjeto::LeRetorno() {
  const QString& X = FEnvelope;
  FStatus = Campo(QStringLiteral("NfeStatus"));
  FMotivo = Campo(QStringLiteral("NfeMotivo"));
  // Kept for the fallback below: if no service status or reason is found, the envelope's own
  // values come back, which is how a plain "0000" reaches AssinaNfe's caller.
  const QString S0 = FStatus, M0 = FMotivo;
  if (FStatus == u"9000") FMotivo += QStringLiteral("]: ") + Campo(QStringLiteral("NfeDetalhe"));
  if (FStatus == u"0000") {
    const QString C = RemoveCDATA(Campo(QStringLiteral("NfceXmlComp")));
    if (C.isEmpty()) {
      // Without a compressed document the service's answer stands in the envelope itself.
      FStatus = Campo(QStringLiteral("NfeCStat"));
      FMotivo = Campo(QStringLiteral("NfeXMotivo"));
    } else {
      const QString K = Campo(QStringLiteral("NfeChave"));
      FXmlRetorno = C;
      // For model 65 the field is Base64 and gzip and holds NfeCStat and NfeXMotivo. For other
      // models it is read as plain XML with cStat and xMotivo.
      if (Modelo65(K)) {
        try {
          FXmlRetorno = DescompactaXmlBase64(C);
        } catch (const Exception&) {
          // If the text cannot be unpacked, the same two elements are searched for in the whole
          // envelope.
          FXmlRetorno = X;
        }
        FStatus = ExtraiTagXML(FXmlRetorno, QStringLiteral("NfeCStat"), false);
        FMotivo = ExtraiTagXML(FXmlRetorno, QStringLiteral("NfeXMotivo"), false);
        if (FStatus.isEmpty()) FStatus = Campo(QStringLiteral("NfeCStat"));
        if (FMotivo.isEmpty()) FMotivo = Campo(QStringLiteral("NfeXMotivo"));
      } else {
        FStatus = ExtraiTagXML(FXmlRetorno, QStringLiteral("cStat"), false);
        FMotivo = ExtraiTagXML(FXmlRetorno, QStringLiteral("xMotivo"), false);
      }
    }
    if (FStatus.isEmpty()) FStatus = S0;
    if (FMotivo.isEmpty()) FMotivo = M0;
  }
  FDetalhe = RemoveCDATA(Campo(QStringLiteral("NfeDetalhe")));
  // Until here FXmlRetorno was only the text in which the status was searched; its final value is
  // the NfeXml field.
  FXmlRetorno = RemoveCDATA(Campo(QStringLiteral("NfeXml")));
  FXmlEnvio = RemoveCDATA(Campo(QStringLiteral("NfeEnv")));
}

// Replaces Protocolo with the nProt of the document. With no document, Protocolo keeps what the
// caller read from the envelope.
void TNfeObjeto::LeProtocoloXmlCompactado(QString& Protocolo, const QString& XmlCompactado) {
  if (XmlCompactado.isEmpty()) return;
  QString t = XmlCompactado;
  try {
    // Text that is not compressed raises here and is then searched as it came.
    t = DescompactaXmlBase64(XmlCompactado);
  } catch (const Exception&) {
  }
  Protocolo = ExtraiTagXML(t, QStringLiteral("nProt"), false);
}

// ---- Transmission objects ----

bool TAssinaNFe::Executa() {
  // A note that already carries a certificate block, or one of these two service types, comes back
  // unchanged without a connector call. Status and Motivo are not touched on this path, so the
  // return value is what tells success.
  if (XmlNfe.contains(QStringLiteral("<X509Data>")) || TipoServico == u"MI" || TipoServico == u"SS") {
    FXmlRetorno = XmlNfe;
    return true;
  }
  using namespace nfechamada;
  ChamaConector([&] {
    auto f = FuncaoDe<decltype(&::AssinaNfe)>("AssinaNfe");
    NfeTexto r = nullptr;
    // In passes pointers into the properties' own buffers, so these strings must stay unchanged
    // until the call returns.
    f(&r, In(TipoServico), In(UrlWebService), In(SerialCertificado), In(PathCertificado), In(PasswordCertificado),
      In(TipoAssinatura), In(XmlNfe));
    return Resposta(r);
  });
  LeRetorno();
  return FStatus == u"0000";
}

bool TRecepcaoNFe::Executa() {
  using namespace nfechamada;
  ChamaConector([&] {
    // The export is looked up before Copia allocates, so a missing library or function raises with
    // nothing left to free.
    auto f = FuncaoDe<decltype(&::RecepcaoNfe)>("RecepcaoNfe");
    NfeTexto r = nullptr;
    NfeTexto sat = Copia(RetornoSAT);
    f(&r, In(Versao), In(Sincronia), In(TipoServico), In(UrlWebService), Ambiente, CodigoUF, Lote, In(urlRecepcao),
      In(SerialCertificado), In(PathCertificado), In(PasswordCertificado), In(XmlNfe), EmiteNFCeContingencia ? 1 : 0,
      &sat, In(PagamentosTEF), In(PagamentosPOS), In(PagamentosDigitado));
    // Besides reading the text, Saida releases the buffer that sat points to after the call.
    RetornoSAT = Saida(sat);
    return Resposta(r);
  });
  FProtocolo = Campo(QStringLiteral("NfeProtocolo"));
  FNroRecibo = Campo(QStringLiteral("NfeRecibo"));
  FDtHrRecebimento = DataHora(Campo(QStringLiteral("NfeDtHrProcessamento")));
  ChaveNfe = Campo(QStringLiteral("NfeChave"));
  Danfe = RemoveCDATA(Campo(QStringLiteral("NfceDanfe")));
  UrlDanfe = RemoveCDATA(Campo(QStringLiteral("NfceUrl")));
  XmlCompactado = RemoveCDATA(Campo(QStringLiteral("NfceXmlComp")));
  nCFe = RemoveCDATA(Campo(QStringLiteral("NfcenCFe")));
  nSerieSAT = RemoveCDATA(Campo(QStringLiteral("NfcenSerieSAT")));
  // The value that callers see is this field of the envelope; it replaces the text taken from the
  // in-out argument.
  RetornoSAT = RemoveCDATA(Campo(QStringLiteral("NfceRetornoSAT")));
  // Runs after NfeProtocolo was read, so the protocol inside the document takes precedence over
  // the envelope's.
  LeProtocoloXmlCompactado(FProtocolo, XmlCompactado);
  LeRetorno();
  if (Modelo65(ChaveNfe)) {
    try {
      // Callers get the readable XML for model 65; text that cannot be unpacked stays as received.
      XmlCompactado = DescompactaXmlBase64(XmlCompactado);
    } catch (const Exception&) {
    }
  }
  // True means that an answer was obtained, not that the note was accepted: "100" and "204" both
  // give true, "9000" and "999" give false. Callers must still look at Status.
  return !FStatus.startsWith(u'9');
}

bool TRetRecepcaoNFe::Executa() {
  using namespace nfechamada;
  ChamaConector([&] {
    auto f = FuncaoDe<decltype(&::RetRecepcaoNfe)>("RetRecepcaoNfe");
    NfeTexto r = nullptr;
    f(&r, In(Versao), In(TipoServico), In(UrlWebService), Ambiente, CodigoUF, In(urlRetRecepcao), In(SerialCertificado),
      In(PathCertificado), In(PasswordCertificado), In(NroRecibo));
    return Resposta(r);
  });
  // As the call frame always leaves an envelope or lets the exception out, the fields can be read
  // here without testing for failure.
  FProtocolo = Campo(QStringLiteral("NfeProtocolo"));
  FDtHrProcessamento = DataHora(Campo(QStringLiteral("NfeDtHrProcessamento")));
  LeRetorno();
  return !FStatus.startsWith(u'9');
}

bool TConsultaNFe::Executa() {
  using namespace nfechamada;
  ChamaConector([&] {
    auto f = FuncaoDe<decltype(&::ConsultaNfe)>("ConsultaNfe");
    NfeTexto r = nullptr;
    f(&r, In(Versao), In(TipoServico), In(UrlWebService), Ambiente, CodigoUF, In(UrlConsultaNfe), In(SerialCertificado),
      In(PathCertificado), In(PasswordCertificado), In(ChaveNfe));
    return Resposta(r);
  });
  FProtocolo = Campo(QStringLiteral("NfeProtocolo"));
  // ChaveNfe is input and output: from here on it holds the key in the reply, empty if there is
  // none, so set it again before reusing the object.
  ChaveNfe = Campo(QStringLiteral("NfeChave"));
  Danfe = RemoveCDATA(Campo(QStringLiteral("NfceDanfe")));
  UrlDanfe = RemoveCDATA(Campo(QStringLiteral("NfceUrl")));
  XmlCompactado = RemoveCDATA(Campo(QStringLiteral("NfceXmlComp")));
  LeProtocoloXmlCompactado(FProtocolo, XmlCompactado);
  FDtHrProcessamento = DataHora(Campo(QStringLiteral("NfeDtHrProcessamento")));
  LeRetorno();
  return !FStatus.startsWith(u'9');
}

bool TConsultaServico::Executa() {
  using namespace nfechamada;
  ChamaConector([&] {
    auto f = FuncaoDe<decltype(&::ConsultaStatus)>("ConsultaStatus");
    NfeTexto r = nullptr;
    f(&r, In(Versao), In(TipoServico), In(UrlWebService), Ambiente, CodigoUF, In(UrlConsultaServico),
      In(SerialCertificado), In(PathCertificado), In(PasswordCertificado));
    return Resposta(r);
  });
  LeRetorno();
  // Stricter than the other calls: the status must be a three-character service code. "107" gives
  // true, while a bare "0000", an empty status and "9000" give false.
  return FStatus.size() == 3 && !FStatus.startsWith(u'9');
}

// ---- Routines ----

bool VerificaAcessoInternet(const QString& TipoUtilizacao, const QString& UrlIntegracao, QString& Erro) {
  using namespace nfechamada;
  // Erro tells the two kinds of false apart: it stays empty when the connector answered something
  // other than "S" and has a text when the call failed. The reply is a bare text and no envelope,
  // so ChamaConector is not used.
  Erro.clear();
  try {
    auto f = FuncaoDe<decltype(&::AcessoInternet)>("AcessoInternet");
    NfeTexto r = nullptr;
    f(&r, In(TipoUtilizacao), In(UrlIntegracao));
    return Resposta(r) == u"S";
  } catch (const Exception& e) {
    Erro = QStringLiteral("Erro ao executar módulo [QuarnKovoNfeCon]: ") + e.Message();
    return false;
  }
}

void ConsultaStatusServico(const QString& Versao, const QString& UrlConsultaServico, int Ambiente, int CodigoUF,
                           const QString& UrlWebService, const QString& Cnpj, const QString& SerialCertificado,
                           const QString& PathCertificado, const QString& PasswordCertificado,
                           const QString& TipoServico, QString& Status, QString& Motivo) {
  TConsultaServico c;
  c.UrlConsultaServico = UrlConsultaServico;
  c.Ambiente = Ambiente;
  c.CodigoUF = CodigoUF;
  c.UrlWebService = UrlWebService;
  c.SetCnpj(Cnpj);
  c.SerialCertificado = SerialCertificado;
  c.TipoServico = TipoServico;
  c.PathCertificado = PathCertificado;
  c.PasswordCertificado = PasswordCertificado;
  c.Versao = Versao;
  // ChamaConector handles only framework exceptions; this stops any other kind. Status and Motivo
  // then return what the object holds, which is empty if no reply was read.
  try {
    c.Executa();
  } catch (...) {
  }
  Status = c.Status();
  Motivo = c.Motivo();
}

QString MontaNfeProc(const QString& XmlNFe, const QString& XmlProtNFe) {
  const QString N = ExtraiTagXML(XmlNFe, QStringLiteral("NFe"), true);
  const QString P = ExtraiTagXML(XmlProtNFe, QStringLiteral("protNFe"), true);
  static const QRegularExpression v310(QStringLiteral("versao\\s*=\\s*[\"']3\\.10[\"']"));
  static const QRegularExpression v400(QStringLiteral("versao\\s*=\\s*[\"']4\\.00[\"']"));
  // The first pattern found anywhere in the NFe element decides, with 3.10 tried before 4.00. A
  // note with neither, or no NFe element, gets "2.00".
  const QString V = v310.match(N).hasMatch()   ? QStringLiteral("3.10")
                    : v400.match(N).hasMatch() ? QStringLiteral("4.00")
                                               : QStringLiteral("2.00");
  // The placeholder is filled before N and P are appended, so a percent sequence inside the note
  // is left alone and the signed text goes through unchanged.
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"%1\" "
             "xmlns=\"http://www.portalfiscal.inf.br/nfe\">")
             .arg(V) +
         N + P + QStringLiteral("</nfeProc>");
}

QString RemoveCDATA(const QString& Texto) {
  QString t = Texto;
  t.remove(QStringLiteral("<![CDATA["), Qt::CaseInsensitive);
  t.remove(QStringLiteral("]]>"), Qt::CaseInsensitive);
  return t;
}

QString DescompactaXmlBase64(const QString& Texto) {
  // Trimmed because the decoder is set to stop at any foreign character, and a trailing line break
  // would be one.
  const auto dec = QByteArray::fromBase64Encoding(Texto.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!dec || dec.decoded.isEmpty()) throw EConvertError(QStringLiteral("Texto compactado inválido (Base64)."));
  z_stream z{};
  // 15 is the largest window, 32 KB, and adding 16 makes zlib accept only a gzip header, so
  // zlib-wrapped or raw deflate data fails.
  if (inflateInit2(&z, 15 + 16) != Z_OK) throw EConvertError(QStringLiteral("Falha ao descompactar."));
  QByteArray saida;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dec.decoded.constData()));
  z.avail_in = static_cast<uInt>(dec.decoded.size());
  char buf[16384];
  int rc = Z_OK;
  bool grande = false;
  // Each turn fills the buffer at most once. The loop ends with Z_STREAM_END on a complete
  // document; cut-off input ends it with Z_BUF_ERROR once no progress is possible, so it cannot
  // spin.
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    // The bytes produced in this turn: with 6384 of the 16384 left unused, n is 10000.
    const qsizetype n = static_cast<qsizetype>(sizeof buf - z.avail_out);
    // What a peer sends is bounded: inflating stops at the bound, never holding more than it.
    if (saida.size() + n > kLimiteXmlDescompactado) {
      grande = true;
      break;
    }
    saida.append(buf, n);
  }
  // Released before the errors below are raised, so they do not leak the zlib state.
  inflateEnd(&z);
  if (grande)
    throw EConvertError(QStringLiteral("Documento compactado maior que o limite de %1 bytes ao descompactar.")
                            .arg(kLimiteXmlDescompactado));
  // Only a stream that reached its end has had its gzip checksum and length verified; partial
  // output is discarded.
  if (rc != Z_STREAM_END) throw EConvertError(QStringLiteral("Texto compactado inválido (gzip)."));
  // The document's own bytes: UTF-8 as the NF-e layout requires.
  return QString::fromUtf8(saida);
}

void GravaArquivoTexto(const QString& Arquivo, const QString& Texto, const QString& Modo, bool UTF8) {
  Q_UNUSED(UTF8);  // always UTF-8: a single-byte code page would corrupt accents and signatures
  QByteArray conteudo;
  // Appending reads the present content and writes everything again, so the saved file is replaced
  // as a whole in this mode too.
  if (Modo == u"A") {
    QFile antigo(Arquivo);
    if (antigo.open(QIODevice::ReadOnly)) {
      conteudo = antigo.readAll();
      // Closes an unfinished last line, so that Texto starts on a line of its own.
      if (!conteudo.isEmpty() && !conteudo.endsWith("\r\n")) conteudo += "\r\n";
    }
  }
  conteudo += Texto.toUtf8() + "\r\n";
  QSaveFile f(Arquivo);
  // QSaveFile writes to a temporary file and puts it in place on commit. If a step fails, the file
  // that was there stays as it was.
  if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size() || !f.commit())
    throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(Arquivo, f.errorString()));
}
