#pragma once
// A library of the maker loaded on first call: the file is opened, and each function looked up,
// only when a caller first needs it. A missing file or function fails that call with
// EBibliotecaDinamica; the next call tries again.
#include <QHash>
#include <QLibrary>
#include <QString>
#include <memory>
#include "platform/rtl/SysUtils.h"

class EBibliotecaDinamica : public Exception {
 public:
  using Exception::Exception;
};

class TBibliotecaDinamica {
 public:
  // Nome: the library's name without prefix and suffix ("ZbPecas01"); the file is
  // lib<Nome>.so in the program's folder unless SetArquivo names another.
  explicit TBibliotecaDinamica(QString Nome);
  ~TBibliotecaDinamica();

  const QString& Nome() const { return FNome; }
  QString Arquivo() const;
  // Another file for the library (unloads the current one).
  void SetArquivo(const QString& Arquivo);

  // The function's address; raises EBibliotecaDinamica when the file or the function is missing.
  template <class F>
  F Funcao(const char* NomeFuncao) {
    return reinterpret_cast<F>(Endereco(NomeFuncao));
  }
  bool Carregada() const;

 private:
  QFunctionPointer Endereco(const char* NomeFuncao);
  QString FNome;
  QString FArquivo;
  std::unique_ptr<QLibrary> FLib;
  QHash<QByteArray, QFunctionPointer> FFuncoes;
};
