/*
 * Looks up functions of a shared library on demand. Endereco opens the file at the first request,
 * keeps it in FLib and stores each address found in FFuncoes, so a repeated request needs neither
 * step.
 */
#include "general/BibliotecaDinamica.h"

#include <QCoreApplication>
#include <QDir>

TBibliotecaDinamica::TBibliotecaDinamica(QString Nome) : FNome(std::move(Nome)) {}

TBibliotecaDinamica::~TBibliotecaDinamica() = default;  // the library stays mapped for the process

QString TBibliotecaDinamica::Arquivo() const {
  if (!FArquivo.isEmpty()) return FArquivo;
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lib") + FNome + QStringLiteral(".so"));
}

void TBibliotecaDinamica::SetArquivo(const QString& Arquivo) {
  FArquivo = Arquivo;
  FLib.reset();
  // Addresses found in the earlier file must go too: Endereco consults this table before anything
  // else and would still hand them out.
  FFuncoes.clear();
}

bool TBibliotecaDinamica::Carregada() const { return FLib && FLib->isLoaded(); }

QFunctionPointer TBibliotecaDinamica::Endereco(const char* NomeFuncao) {
  const QByteArray chave(NomeFuncao);
  if (auto it = FFuncoes.constFind(chave); it != FFuncoes.constEnd()) return it.value();
  if (!Carregada()) {
    auto lib = std::make_unique<QLibrary>(Arquivo());
    if (!lib->load())
      throw EBibliotecaDinamica(QStringLiteral("Não foi possível carregar a biblioteca %1 [%2]: %3")
                                    .arg(FNome, Arquivo(), lib->errorString()));
    // Kept only after a successful load, so a failed attempt leaves Carregada() false and the next
    // call opens the file again.
    FLib = std::move(lib);
  }
  QFunctionPointer f = FLib->resolve(NomeFuncao);
  if (!f)
    throw EBibliotecaDinamica(QStringLiteral("Função %1 não encontrada na biblioteca %2 [%3].")
                                  .arg(QString::fromLatin1(NomeFuncao), FNome, Arquivo()));
  FFuncoes.insert(chave, f);
  return f;
}
