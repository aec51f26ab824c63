// libQuarnKovoNfeDanfe.so: the exports of DanfeParam.h.

#include <QDateTime>
#include "platform/libs/VersaoModulo.h"
#include <QDir>
#include <QLoggingCategory>
#include <QMutex>
#include <QPrinter>
#include <QPrinterInfo>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>

#include "libs/QuarnKovoNfeDanfe/DanfeLayout.h"
#include "platform/libs/QuarnKovoNfeDanfe/DanfeParam.h"

// The QtInfoMsg threshold lets the message naming the PDF through by default, while debug output
// stays off.
Q_LOGGING_CATEGORY(lcDanfe, "quarn.nfe.danfe", QtInfoMsg)

namespace {

// A text registered by the caller. Tipo decides how Dados is read: UTF-8 for dttFluxo, UTF-16
// units for dttContado.
struct TTexto {
  int32_t Tipo;
  QByteArray Dados;
};

// Guards both gTextos and gProximo; the exports may be called from several threads.
QMutex gMutex;
std::map<uint32_t, TTexto> gTextos;
// Starts at 1 because handle 0 means "no text" in the parameter block.
uint32_t gProximo = 1;
// One per thread, so the error must be fetched on the thread whose call failed. A later success
// does not clear it.
thread_local QString tUltimoErro;

// The copy comes from malloc because it crosses the C interface; it belongs to the receiver, who
// must release it with free. Null when memory runs out.
char16_t* CopiaTexto(const QString& s) {
  auto* r = static_cast<char16_t*>(std::malloc((static_cast<size_t>(s.size()) + 1) * sizeof(char16_t)));
  if (!r) return nullptr;
  std::memcpy(r, s.utf16(), static_cast<size_t>(s.size()) * sizeof(char16_t));
  r[s.size()] = 0;
  return r;
}

// Has three outcomes: false for handle 0 (text not given), an exception for an unknown handle or
// one of the other type, and true with the data. The caller receives its own QByteArray, so the
// handle may be released afterwards.
bool Le(uint32_t h, int32_t tipo, QByteArray& dados) {
  if (h == 0) return false;
  QMutexLocker l(&gMutex);
  auto it = gTextos.find(h);
  if (it == gTextos.end() || it->second.Tipo != tipo)
    throw std::runtime_error("Referência de texto inválida no bloco.");
  dados = it->second.Dados;
  return true;
}

QString Fluxo(uint32_t h) {
  QByteArray b;
  return Le(h, dttFluxo, b) ? QString::fromUtf8(b) : QString();
}

QString Contado(uint32_t h) {
  QByteArray b;
  if (!Le(h, dttContado, b)) return {};
  // The size is in bytes and each QChar takes two: 8 bytes give 4 characters.
  return QString(reinterpret_cast<const QChar*>(b.constData()), b.size() / 2);
}

QString Curto(const TDanfeTextoCurto& t) { return QString::fromUtf8(t.Texto, t.Tamanho); }

// Nota is kept beside the report because the exports name the PDF after its key.
struct TDocumento {
  TDanfeNota Nota;
  std::unique_ptr<TDanfeRelatorio> Relatorio;
};

// Common path of both exports: checks the block, reads the note, gathers the options and builds
// the report. Problems are thrown for the export to catch. impressao only decides whether the
// caller's own watermark text is used.
TDocumento Monta(const TDanfeParam* p, bool impressao) {
  // The tag is checked before any other field of the block is read.
  if (!p || p->Cabecalho != kDanfeParamTipo) throw std::runtime_error("Bloco de parâmetros do DANFE inválido.");
  const QString xml = Fluxo(p->NFe);
  if (xml.trimmed().isEmpty()) throw std::runtime_error("O XML da NF-e está vazio.");
  TDocumento d;
  d.Nota = LeNotaDanfe(xml.toUtf8());
  if (d.Nota.Chave.size() != 44) throw std::runtime_error("A NF-e não tem uma chave de acesso de 44 dígitos.");
  TDanfeOpcoes op;
  // The four-decimals flag wins over CasasDecimais, which is otherwise held within 0 to 10: -1
  // becomes 0 and 12 becomes 10.
  op.CasasDecimais = p->Utiliza4DecimaisPecas ? 4 : std::clamp<int32_t>(p->CasasDecimais, 0, 10);
  op.SeparadorMilhar = p->ImprimeSeparadorMilhar != 0;
  op.ValorLiquido = p->ValorLiquido != 0;
  op.ICMSSTNaDescricao = p->IncluiICMSSTDestacNaDescrProd != 0;
  op.RegimeEspecialST = Curto(p->RegimeEspecialST);
  QStringList marcas;
  if (p->ImpMarcaAguaCancelada) marcas << QStringLiteral("CANCELADA");
  if (p->ImpMarcaAguaReimpNF) {
    marcas << QStringLiteral("REIMPRESSÃO");
    QString linha = QStringLiteral("Reimpresso");
    const QString usuario = Curto(p->Usuario);
    if (!usuario.isEmpty()) linha += QStringLiteral(" por ") + usuario;
    // DataHora counts days from 30 December 1899, with the time as the fraction; 0 means not
    // given. A value of 2.25 is 194,400,000 milliseconds, and the added 0.5 rounds to the nearest
    // one.
    if (p->DataHora != 0)
      linha += QStringLiteral(" em ") + QDateTime(QDate(1899, 12, 30), QTime(0, 0))
                                            .addMSecs(static_cast<qint64>(p->DataHora * 86400000.0 + 0.5))
                                            .toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    op.Reimpressao = linha + QLatin1Char('.');
  }
  const QString texto = Contado(p->TextoEmMarcaDagua);
  if (impressao && !texto.isEmpty()) marcas << texto;
  op.MarcaDagua = marcas.join(QLatin1Char('\n'));
  // The logo: the image file given for a print, else the logo text of the dealership register
  // (the image's bytes, in Base64 or as they are).
  const QString arquivoLogo = Contado(p->LocalLogoImage);
  // An unreadable file is only logged; the image stays null, so the register's logo is tried next.
  if (!arquivoLogo.isEmpty() && !op.Logo.load(arquivoLogo)) qCWarning(lcDanfe) << "logo image not read:" << arquivoLogo;
  if (op.Logo.isNull()) {
    QByteArray logo;
    if (Le(p->Logotipo, dttFluxo, logo) && !logo.isEmpty()) {
      // Strict decoding matters: the default mode skips invalid characters and would make
      // something out of raw image bytes. If decoding fails, or its result is no image, the bytes
      // are tried as they are; if that fails too, the DANFE has no logo.
      const auto b64 = QByteArray::fromBase64Encoding(logo.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
      if (!(b64 && op.Logo.loadFromData(b64.decoded))) op.Logo.loadFromData(logo);
    }
  }
  d.Relatorio = std::make_unique<TDanfeRelatorio>(d.Nota, op);
  return d;
}

int32_t Falha(const char* onde, const std::exception& e) {
  tUltimoErro = QString::fromUtf8(e.what());
  qCWarning(lcDanfe) << onde << tUltimoErro;
  return 1;
}

}  // namespace

extern "C" {

// Stores a copy of the bytes and returns its handle, valid until DanfeLiberaTexto. Returns 0 for
// an unknown type, a negative length, or a null pointer with a length; null with length 0
// registers an empty text.
__attribute__((visibility("default"))) uint32_t DanfeCriaTexto(int32_t Tipo, const void* Dados, int32_t Bytes) {
  if ((Tipo != dttFluxo && Tipo != dttContado) || Bytes < 0 || (Bytes > 0 && !Dados)) return 0;
  QMutexLocker l(&gMutex);
  const uint32_t h = gProximo++;
  // After 4294967295 the counter wraps to 0, which is skipped.
  if (gProximo == 0) gProximo = 1;
  gTextos[h] = TTexto{Tipo, QByteArray(static_cast<const char*>(Dados), Bytes)};
  return h;
}

__attribute__((visibility("default"))) void DanfeLiberaTexto(uint32_t Handle) {
  QMutexLocker l(&gMutex);
  gTextos.erase(Handle);
}

__attribute__((visibility("default"))) int32_t ImprimeDanfe(const TDanfeParam* Param) {
  try {
    TDocumento d = Monta(Param, true);
    // The reference points into d, which must outlive the printing.
    TRLReport& r = d.Relatorio->Relatorio();
    QPrinter printer(QPrinter::HighResolution);
    const QPrinterInfo padrao = QPrinterInfo::defaultPrinter();
    // With a default printer set, the job goes straight to it without a dialog.
    if (padrao.isNull()) {
      // No printer set up: the print goes to a PDF file.
      QString pasta = qEnvironmentVariable("QUARN_DANFE_IMPRESSAO");
      if (pasta.isEmpty()) pasta = QDir::tempPath();
      if (!QDir().mkpath(pasta)) throw std::runtime_error("Não foi possível criar a pasta de impressão do DANFE.");
      const QString arquivo = QDir(pasta).filePath(d.Nota.Chave + QStringLiteral("-nfe.pdf"));
      r.SaveToPdf(arquivo);
      qCInfo(lcDanfe) << "DANFE printed to" << arquivo << "(no printer set)";
    } else {
      printer.setPrinterName(padrao.printerName());
      r.PrintTo(printer);
    }
    return 0;
  } catch (const std::exception& e) {
    return Falha("ImprimeDanfe", e);
  }
}

__attribute__((visibility("default"))) int32_t GravaDanfe(const TDanfeParam* Param, const char16_t* Pasta,
                                                          char16_t** Arquivo) {
  try {
    // Tested first, so that no PDF is written whose name could not be handed back.
    if (!Arquivo) throw std::runtime_error("Sem destino para o nome do arquivo.");
    const QString pasta = Pasta ? QString::fromUtf16(Pasta) : QString();
    if (pasta.isEmpty()) throw std::runtime_error("Pasta do DANFE não informada.");
    TDocumento d = Monta(Param, false);
    const QString arquivo = QDir(pasta).filePath(d.Nota.Chave + QStringLiteral("-nfe.pdf"));
    // *Arquivo is set only after this returns; on failure it keeps what the caller had there.
    d.Relatorio->Relatorio().SaveToPdf(arquivo);
    *Arquivo = CopiaTexto(QDir::toNativeSeparators(arquivo));
    return 0;
  } catch (const std::exception& e) {
    return Falha("GravaDanfe", e);
  }
}

// Each call hands out a new copy, to be released with free; with no error recorded on this thread
// it is an empty string.
__attribute__((visibility("default"))) void DanfeUltimoErro(char16_t** Texto) {
  if (Texto) *Texto = CopiaTexto(tUltimoErro);
}
}

// The module's version, shown by the about box.
QUARN_EXPORTA_VERSAO_MODULO
