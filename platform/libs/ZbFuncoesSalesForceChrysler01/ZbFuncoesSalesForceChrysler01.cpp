/*
 * Records CRM notices in memory instead of sending them. Each exported notice function turns its
 * arguments into text and passes them to Guarda, which overwrites the last notice held for that
 * session key. The read function copies that text into a buffer of the calling thread and returns
 * a pointer to it. A mutex guards the session set and the notice table, which all threads share.
 */
#include "platform/libs/ZbFuncoesSalesForceChrysler01/ZbFuncoesSalesForceChrysler01.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <mutex>

namespace {

std::mutex gMutex;
QSet<int> gSessoes;
QHash<int, QString> gUltima;
// Keeps the returned text alive after the lock is released; the next read on the same thread
// replaces it.
thread_local QString gBuffer;

QString T(const char16_t* t) { return t ? QString::fromUtf16(t) : QString(); }
// Seventeen significant digits let a double be read back exactly; whole numbers stay plain (3
// gives "3") and a bool gives "1" or "0".
QString N(double v) { return QString::number(v, 'g', 17); }

void Guarda(const char* nome, const QStringList& args, int chave) {
  std::lock_guard<std::mutex> l(gMutex);
  // Delivery 77 of company 1, dealership 2 under key 0 becomes "SFChr_AtualizaEntrega;1;2;77;0".
  // The key need not be in gSessoes.
  gUltima[chave] = (QStringList{QLatin1String(nome)} + args + QStringList{N(chave)}).join(QLatin1Char(';'));
}

}  // namespace

extern "C" {

void DLL_InicializaFuncoesSalesForceChrysler01(const char16_t* /*VersaoBD*/, int32_t ChaveSessao) {
  std::lock_guard<std::mutex> l(gMutex);
  // A set, so initialising the same key twice counts as one session and one finalise call removes
  // it.
  gSessoes.insert(ChaveSessao);
}

void DLL_FinalizaFuncoesSalesForceChrysler01(int32_t ChaveSessao) {
  std::lock_guard<std::mutex> l(gMutex);
  gSessoes.remove(ChaveSessao);
  gUltima.remove(ChaveSessao);
}

int32_t DLL_SessoesFuncoesSalesForceChrysler01(void) {
  std::lock_guard<std::mutex> l(gMutex);
  return static_cast<int32_t>(gSessoes.size());
}

void DLL_AtualizaTAplicacaoFuncoesSalesForceChrysler01(const ZbAplicacao* Aplicacao, const char16_t* Conexao,
                                                       const char16_t* BancoDados, ZbDateTime DataProcessamento,
                                                       int32_t Revenda, int32_t ChaveSessao) {
  // Only the presence of Aplicacao is recorded, not its contents; a null text becomes an empty
  // field.
  Guarda("AtualizaTAplicacao",
         {Aplicacao ? QStringLiteral("1") : QStringLiteral("0"), T(Conexao), T(BancoDados), N(DataProcessamento),
          N(Revenda)},
         ChaveSessao);
}

void DLL_SFChr_AtualizaEstoque(int32_t Empresa, int32_t Revenda, const char16_t* Veiculo, const char16_t* Operacao,
                               int32_t ChaveSessao) {
  Guarda("SFChr_AtualizaEstoque", {N(Empresa), N(Revenda), T(Veiculo), T(Operacao)}, ChaveSessao);
}

void DLL_SFChr_AtualizaPedido(int32_t Empresa, int32_t Revenda, int32_t Proposta, const char16_t* Operacao,
                              int32_t ChaveSessao) {
  Guarda("SFChr_AtualizaPedido", {N(Empresa), N(Revenda), N(Proposta), T(Operacao)}, ChaveSessao);
}

void DLL_SFChr_AtualizaReserva(int32_t Empresa, int32_t Revenda, int32_t Proposta, const char16_t* Veiculo,
                               const char16_t* Operacao, int32_t ChaveSessao) {
  Guarda("SFChr_AtualizaReserva", {N(Empresa), N(Revenda), N(Proposta), T(Veiculo), T(Operacao)}, ChaveSessao);
}

void DLL_SFChr_AtualizaEntrega(int32_t Empresa, int32_t Revenda, int32_t Proposta, int32_t ChaveSessao) {
  Guarda("SFChr_AtualizaEntrega", {N(Empresa), N(Revenda), N(Proposta)}, ChaveSessao);
}

void DLL_SFChr_GeraCargaEstoqueOnline(bool UsaPrecoEdicao, bool UsaPrecoPacote, int32_t Empresa, int32_t Revenda,
                                      int32_t ChaveSessao) {
  Guarda("SFChr_GeraCargaEstoqueOnline", {N(UsaPrecoEdicao), N(UsaPrecoPacote), N(Empresa), N(Revenda)}, ChaveSessao);
}

const char16_t* DLL_UltimaNotificacaoSalesForceChrysler01(int32_t ChaveSessao) {
  {
    std::lock_guard<std::mutex> l(gMutex);
    // value() gives an empty text for a key without a notice and adds no entry.
    gBuffer = gUltima.value(ChaveSessao);
  }
  return reinterpret_cast<const char16_t*>(gBuffer.utf16());
}

}  // extern "C"
