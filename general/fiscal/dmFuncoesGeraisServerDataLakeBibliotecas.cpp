// TdmFuncoesGeraisServer: the data-lake documents handed to the maker's libraries: one vehicle
// or labour service through the data-lake library, and the customer lookup by CPF through the
// general-functions library.
#include <QByteArray>
#include <mutex>

#include "core/dmConexao.h"
#include "general/BibliotecaDinamica.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "platform/data/SQLConnection.h"
#include "platform/libs/QuarnKovoDlkNFePdt/QuarnKovoDlkNFePdt.h"
#include "platform/libs/ZbFuncoesGerais01/ZbFuncoesGerais01.h"
#include "util/MessageCallback.h"

namespace {

// Held while a function is looked up in the library and while its last error is read, but not
// during the sending calls themselves. It is not recursive, so VerificaErroDlk must be called with
// the lock released.
std::mutex gBibliotecaDlk;

// The function-local static is built on the first call, and C++ makes that construction happen
// once even with several threads.
TBibliotecaDinamica& BibliotecaDlk() {
  static TBibliotecaDinamica b(QStringLiteral("QuarnKovoDlkNFePdt"));
  return b;
}

// "CLIENTSERVER" as the library's short string: one length byte, then the characters.
QByteArray TecnologiaDlk() {
  const QByteArray t("CLIENTSERVER");
  // The text has 12 characters, so the result is 13 bytes: the value 12, then the letters. A
  // single length byte limits such a text to 255 characters.
  return char(t.size()) + t;
}

QString ConexaoDlk() {
  TSQLConnection* con = dmConexao ? dmConexao->SQLConnection : nullptr;
  return con ? con->QtConnectionName() : QString();
}

// The library's failure of the call just made, raised as it is.
void VerificaErroDlk() {
  std::lock_guard<std::mutex> t(gBibliotecaDlk);
  const auto ultimo = BibliotecaDlk().Funcao<decltype(&UltimoErroDlkNFePdt)>("UltimoErroDlkNFePdt");
  const QString erro = BibliotecaC::DeU16(ultimo());
  if (!erro.isEmpty()) throw Exception(erro);
}

}  // namespace

void TdmFuncoesGeraisServer::EnviaVeiculoDataLake(int pEmpresa, int pRevenda, const QString& pVeiculo) {
  // Declared outside the block so the pointer survives it: the lock ends with the lookup, and
  // VerificaErroDlk can take it again.
  decltype(&EnviaDLVeiculo) envia;
  {
    std::lock_guard<std::mutex> t(gBibliotecaDlk);
    envia = BibliotecaDlk().Funcao<decltype(&EnviaDLVeiculo)>("EnviaDLVeiculo");
  }
  // Kept in a local because constData points into this buffer, which has to live until the call
  // returns.
  const QByteArray tecnologia = TecnologiaDlk();
  const QString conexao = ConexaoDlk();
  envia(BibliotecaC::U16(conexao), reinterpret_cast<const unsigned char*>(tecnologia.constData()), pEmpresa, pRevenda,
        BibliotecaC::U16(pVeiculo));
  // No result of the call is examined here, so a failure shows up only as the exception raised
  // from the library's error text.
  VerificaErroDlk();
}

void TdmFuncoesGeraisServer::EnviaMaoDeObraDataLake(int pEmpresa, int pRevenda, int pServico) {
  decltype(&EnviaDLMaoDeObra) envia;
  {
    std::lock_guard<std::mutex> t(gBibliotecaDlk);
    envia = BibliotecaDlk().Funcao<decltype(&EnviaDLMaoDeObra)>("EnviaDLMaoDeObra");
  }
  const QByteArray tecnologia = TecnologiaDlk();
  const QString conexao = ConexaoDlk();
  envia(BibliotecaC::U16(conexao), reinterpret_cast<const unsigned char*>(tecnologia.constData()), pEmpresa, pRevenda,
        pServico);
  VerificaErroDlk();
}

QString TdmFuncoesGeraisServer::BuscaClienteDataLake(const QString& pCpf, const QString& pUsuario,
                                                     const QString& pCgcEmpresa, const QString& pEnderecoWeb) {
  AtualizaFuncoesGerais01();
  const char16_t* resultado = nullptr;
  DLL_BuscaClienteDataLake(&resultado, BibliotecaC::U16(pCpf), BibliotecaC::U16(pUsuario),
                           BibliotecaC::U16(pCgcEmpresa), BibliotecaC::U16(pEnderecoWeb), BibliotecaC::ChaveSessao());
  // Turned into a QString ahead of the error check, and handed back only if VerificaErro returns
  // normally.
  const QString r = BibliotecaC::DeU16(resultado);
  VerificaErro();
  return r;
}
