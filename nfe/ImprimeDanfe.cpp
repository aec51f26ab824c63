/*
 * Turns a note into its DANFE by one of two routes, chosen by whether PdfDanfe holds text. With
 * text, the PDF is decoded to disk and no module is loaded. Without it, a shared module is loaded
 * and the note travels in a TBlocoDanfe, whose texts are handles created and released by functions
 * of that same module. The block must therefore be gone, and any error text fetched, before the
 * module is unloaded. GeraDanfeBase64Pdf builds on SalvaPDF and re-encodes the file it leaves.
 */
#include "nfe/ImprimeDanfe.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/libs/QuarnKovoNfeDanfe/DanfeParam.h"
#include "platform/ui/ProgramaExterno.h"

Q_LOGGING_CATEGORY(lcImprimeDanfe, "quarn.nfe.imprimedanfe", QtInfoMsg)

namespace {

// The length travels in one byte, so at most 255 bytes are kept. The second cut is needed because
// UTF-8 can take more bytes than characters: 200 letters "ã" become 400 bytes, of which 255 stay.
void TextoCurto(TDanfeTextoCurto& destino, const QString& texto) {
  const QByteArray b = texto.left(255).toUtf8().left(255);
  destino.Tamanho = static_cast<uint8_t>(b.size());
  std::memcpy(destino.Texto, b.constData(), static_cast<size_t>(b.size()));
}

// The block and the texts it refers to, released with it.
class TBlocoDanfe {
 public:
  explicit TBlocoDanfe(QLibrary& lib)
      : FCria(reinterpret_cast<TDanfeCriaTexto>(lib.resolve("DanfeCriaTexto"))),
        FLibera(reinterpret_cast<TDanfeLiberaTexto>(lib.resolve("DanfeLiberaTexto"))) {
    // A constructor that throws never runs its destructor, so this check has to come before any
    // handle exists.
    if (!FCria || !FLibera) throw Exception(QStringLiteral("O módulo de DANFE não exporta as funções de texto."));
    // Zeroed before the defaults go in, so a field that a caller does not set reaches the module
    // as zero.
    std::memset(&Param, 0, sizeof Param);
    Param.Cabecalho = kDanfeParamTipo;
    Param.CasasDecimais = 2;
    Param.ImprimeSeparadorMilhar = 1;
  }
  ~TBlocoDanfe() {
    // FLibera points into the loaded module, so this must run before lib.unload().
    for (uint32_t h : FHandles) FLibera(h);
  }
  uint32_t Fluxo(const QString& texto) {
    const QByteArray b = texto.toUtf8();
    return Guarda(FCria(dttFluxo, b.constData(), static_cast<int32_t>(b.size())));
  }
  // The size is given in bytes, two per UTF-16 unit: "Logo" goes as 8. An empty text gives handle
  // 0 without asking the module, whereas Fluxo creates a handle even for an empty text.
  uint32_t Contado(const QString& texto) {
    if (texto.isEmpty()) return 0;
    return Guarda(FCria(dttContado, texto.utf16(), static_cast<int32_t>(texto.size() * 2)));
  }
  TDanfeParam Param;

 private:
  // Records each handle as soon as it is made, so that when a later text is refused the destructor
  // still releases the earlier ones.
  uint32_t Guarda(uint32_t h) {
    if (h == 0) throw Exception(QStringLiteral("O módulo de DANFE recusou um texto do bloco."));
    FHandles.push_back(h);
    return h;
  }
  TDanfeCriaTexto FCria;
  TDanfeLiberaTexto FLibera;
  std::vector<uint32_t> FHandles;
};

QString UltimoErro(QLibrary& lib) {
  auto f = reinterpret_cast<TDanfeUltimoErro>(lib.resolve("DanfeUltimoErro"));
  if (!f) return {};
  char16_t* t = nullptr;
  f(&t);
  const QString r = t ? QString::fromUtf16(t) : QString();
  // The QString already holds its own copy; free accepts the null left when the module gave no
  // text.
  std::free(t);
  return r;
}

}  // namespace

QString TDanfe::ArquivoModulo() const {
  const QString nome = NomeModulo.isEmpty() ? QStringLiteral("QuarnKovoNfeDanfe") : NomeModulo;
  const QString pasta = PastaModulo.isEmpty() ? QCoreApplication::applicationDirPath() : PastaModulo;
  return QDir(pasta).filePath(QStringLiteral("lib") + nome + QStringLiteral(".so"));
}

bool TDanfe::Imprime() {
  FErro.clear();
  if (!PdfDanfe.isEmpty()) {
    const QString base = PastaPrograma.isEmpty() ? QCoreApplication::applicationDirPath() : PastaPrograma;
    const QString pasta = QDir(base).filePath(QStringLiteral("NFCeDanfe"));
    if (!QDir().mkpath(pasta)) throw EInOutError(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(pasta));
    const QString arquivo = QDir(pasta).filePath(ChaveNfe + QStringLiteral("-nfe.pdf"));
    // Runs outside the try block below, so a bad Base64 text or a failed write reaches the caller
    // as an exception, not as false with FErro set.
    SalvaBase64EmArquivo(PdfDanfe, arquivo);
    // Printed without showing it, or opened in the desktop's viewer: a start that fails is
    // reported, the file stays.
    if (ImprimirDireto) {
      const TInicioPrograma impressao = IniciaProgramaExterno(QStringLiteral("lp"), {arquivo});
      if (impressao.OK()) return true;
      FErro = QStringLiteral("DANFE \"%1\" não enviado à impressora: o comando de impressão (lp) não foi iniciado "
                             "(código %2).")
                  .arg(arquivo)
                  .arg(impressao.Resultado);
    } else {
      const int abertura = AbreEnderecoExterno(arquivo);
      if (InicioOK(abertura)) return true;
      FErro = QStringLiteral("DANFE \"%1\" não aberto: nenhum visualizador de PDF foi iniciado (código %2).")
                  .arg(arquivo)
                  .arg(abertura);
    }
    qCWarning(lcImprimeDanfe) << FErro;
    return false;
  }
  QLibrary lib(ArquivoModulo());
  if (!lib.load()) {
    FErro = QStringLiteral("Módulo de DANFE [%1] não carregado: %2").arg(ArquivoModulo(), lib.errorString());
    qCWarning(lcImprimeDanfe) << FErro;
    return false;
  }
  bool ok = false;
  try {
    auto imprime = reinterpret_cast<TImprimeDanfe>(lib.resolve("ImprimeDanfe"));
    if (!imprime) throw Exception(QStringLiteral("O módulo de DANFE não exporta ImprimeDanfe."));
    // Declared inside the try so that its destructor releases the texts on success and on
    // exception alike, before the unload below.
    TBlocoDanfe b(lib);
    b.Param.NFe = b.Fluxo(NFe);
    b.Param.Logotipo = b.Fluxo(Logotipo);
    b.Param.MarcaDagua = b.Fluxo(QString());
    b.Param.ValorLiquido = ValorLiquido;
    b.Param.ImpMarcaAguaReimpNF = ImpMarcaAguaReimpNF;
    b.Param.ImpMarcaAguaCancelada = ImpMarcaAguaCancelada;
    b.Param.CasasDecimais = CasasDecimais;
    b.Param.ImprimeSeparadorMilhar = ImprimeSeparadorMilhar;
    b.Param.IncluiICMSSTDestacNaDescrProd = IncluiICMSSTDestacNaDescrProd;
    b.Param.Utiliza4DecimaisPecas = Utiliza4DecimaisPecas;
    b.Param.ImprimeDireto = 0;
    TextoCurto(b.Param.Usuario, sPbUsuario);
    b.Param.DataHora = tPbDataHora;
    TextoCurto(b.Param.RegimeEspecialST, RegimeEspecialST);
    b.Param.LocalLogoImage = b.Contado(LocalArquivoLogo);
    b.Param.TextoEmMarcaDagua = b.Contado(TextoEmMarcaDagua);
    // The module answers 0 for success; its error text is fetched on the next line, while it is
    // still loaded.
    ok = imprime(&b.Param) == 0;
    if (!ok) FErro = QStringLiteral("DANFE não impresso: ") + UltimoErro(lib);
  } catch (const std::exception& e) {
    FErro = QStringLiteral("DANFE não impresso: ") + QString::fromUtf8(e.what());
  }
  // Pending events are delivered while the module's code is still mapped. They may run other code
  // of the program before this method returns.
  QCoreApplication::processEvents();
  lib.unload();
  if (!ok) qCWarning(lcImprimeDanfe) << FErro;
  return ok;
}

bool TDanfe::SalvaPDF(const QString& Pasta, QString& Arquivo) {
  Arquivo.clear();
  FErro.clear();
  if (!PdfDanfe.isEmpty()) {
    Arquivo = QDir(Pasta).filePath(ChaveNfe + QStringLiteral("-nfe.pdf"));
    SalvaBase64EmArquivo(PdfDanfe, Arquivo);
    return true;
  }
  QLibrary lib(ArquivoModulo());
  if (!lib.load()) {
    FErro = QStringLiteral("Módulo de DANFE [%1] não carregado: %2").arg(ArquivoModulo(), lib.errorString());
    qCWarning(lcImprimeDanfe) << FErro;
    return false;
  }
  bool ok = false;
  try {
    auto grava = reinterpret_cast<TGravaDanfe>(lib.resolve("GravaDanfe"));
    if (!grava) throw Exception(QStringLiteral("O módulo de DANFE não exporta GravaDanfe."));
    TBlocoDanfe b(lib);
    b.Param.NFe = b.Fluxo(NFe);
    b.Param.Logotipo = b.Fluxo(Logotipo);
    b.Param.MarcaDagua = b.Fluxo(QString());
    b.Param.ValorLiquido = ValorLiquido;
    b.Param.ImpMarcaAguaReimpNF = ImpMarcaAguaReimpNF;
    b.Param.ImpMarcaAguaCancelada = ImpMarcaAguaCancelada;
    b.Param.CasasDecimais = CasasDecimais;
    b.Param.ImprimeSeparadorMilhar = ImprimeSeparadorMilhar;
    b.Param.IncluiICMSSTDestacNaDescrProd = IncluiICMSSTDestacNaDescrProd;
    TextoCurto(b.Param.Usuario, sPbUsuario);
    b.Param.DataHora = tPbDataHora;
    char16_t* nome = nullptr;
    ok = grava(&b.Param, reinterpret_cast<const char16_t*>(Pasta.utf16()), &nome) == 0;
    // The name's buffer belongs to this side once returned, so it is freed even when the call
    // failed; the name itself is then discarded below.
    if (nome) {
      Arquivo = QString::fromUtf16(nome);
      std::free(nome);
    }
    if (!ok) {
      Arquivo.clear();
      FErro = QStringLiteral("DANFE não gravado: ") + UltimoErro(lib);
    }
  } catch (const std::exception& e) {
    FErro = QStringLiteral("DANFE não gravado: ") + QString::fromUtf8(e.what());
  }
  QCoreApplication::processEvents();
  lib.unload();
  if (!ok) qCWarning(lcImprimeDanfe) << FErro;
  return ok;
}

void SalvaBase64EmArquivo(const QString& Base64, const QString& Arquivo) {
  QByteArray texto = Base64.toLatin1();
  // The strict decoding below rejects any character outside the alphabet, so the line breaks of
  // MIME text, such as CodificaBase64Mime writes, must go first.
  texto.removeIf([](char c) { return c == '\r' || c == '\n' || c == ' ' || c == '\t'; });
  const auto r = QByteArray::fromBase64Encoding(texto, QByteArray::AbortOnBase64DecodingErrors);
  if (!r) throw EConvertError(QStringLiteral("Texto Base64 inválido para o arquivo \"%1\".").arg(Arquivo));
  // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
  // write leaves an existing file as it was.
  QSaveFile f(Arquivo);
  if (!f.open(QIODevice::WriteOnly) || f.write(r.decoded) != r.decoded.size() || !f.commit())
    throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo \"%1\". %2").arg(Arquivo, f.errorString()));
}

QString CodificaBase64Mime(const QByteArray& Dados) {
  const QByteArray b = Dados.toBase64();
  QString r;
  // Room for the text and its line breaks: 100 bytes encode to 136 characters, written as lines of
  // 76 and 60 with one CR LF, 138 in all, within the 140 reserved.
  r.reserve(b.size() + b.size() / 76 * 2 + 2);
  for (qsizetype i = 0; i < b.size(); i += 76) {
    if (i > 0) r += QStringLiteral("\r\n");
    r += QString::fromLatin1(b.mid(i, 76));
  }
  return r;
}

bool GeraDanfeBase64Pdf(const QString& Xml, const QString& Chave, const QString& Logotipo, const QString& NomeModulo,
                        QString& Danfe, QString& Erro, const QString& PastaPrograma) {
  Danfe.clear();
  Erro.clear();
  QString base = qEnvironmentVariable("TEMP");
  if (base.isEmpty()) base = PastaPrograma;
  if (base.isEmpty()) base = QCoreApplication::applicationDirPath();
  // The folder is deleted with its contents when this object goes out of scope, on every return
  // path.
  QTemporaryDir pasta(QDir(base).filePath(QStringLiteral("danfe-XXXXXX")));
  if (!pasta.isValid()) {
    Erro = QStringLiteral("Não foi possível criar uma pasta de trabalho em \"%1\".").arg(base);
    return false;
  }
  // PdfDanfe stays empty here, so SalvaPDF takes the module route.
  TDanfe d;
  d.NFe = Xml;
  d.ChaveNfe = Chave;
  d.CasasDecimais = 2;
  d.ImprimeSeparadorMilhar = true;
  if (!Logotipo.isEmpty()) d.Logotipo = Logotipo;
  if (!NomeModulo.isEmpty()) d.NomeModulo = NomeModulo;
  QString arquivo;
  if (!d.SalvaPDF(pasta.path(), arquivo) || arquivo.isEmpty()) {
    Erro = d.Erro();
    return false;
  }
  // Declared after pasta, so it is destroyed, and the file closed, before the folder is removed.
  QFile f(arquivo);
  if (!f.open(QIODevice::ReadOnly)) {
    Erro = QStringLiteral("Não foi possível ler o DANFE \"%1\". %2").arg(arquivo, f.errorString());
    return false;
  }
  Danfe = CodificaBase64Mime(f.readAll());
  return true;
}
