/*
 * Forwards each call to the current TNotaAjuste and copies its message into FMensagem. The CFOP
 * check comes first, because it fills the exit codes and the CFOP cache that NovaNota lends to the
 * invoices made later. After it, each invoice goes through CriaNotaAjuste, its lines, and then
 * FechaNotaAjuste or DesfazNotaAjuste.
 */
#include "taxswitch/EmissorNotaAjustePadrao.h"

TEmissorNotaAjustePadrao::TEmissorNotaAjustePadrao(TdmConexao& Conexao, TdmGeralServer& Geral,
                                                   const TDadosNotaAjuste& Dados)
    : FConexao(Conexao), FGeral(Geral), FDados(Dados) {}

TEmissorNotaAjustePadrao::~TEmissorNotaAjustePadrao() = default;

// The invoice receives pointers to members of this object, so it must not outlive it. An empty
// code map is not lent, and the hook runs last, so it sees the invoice already set up.
std::unique_ptr<TNotaAjuste> TEmissorNotaAjustePadrao::NovaNota() {
  auto n = std::make_unique<TNotaAjuste>(FConexao, FGeral, FDados);
  if (!FCodigosSaida.isEmpty()) n->CodigosSaida = &FCodigosSaida;
  n->CacheCFOP = &FCacheCFOP;
  if (AoCriarNota) AoCriarNota(*n);
  return n;
}

bool TEmissorNotaAjustePadrao::VerificaMapeamentoCFOP(const std::vector<TPecaApuracao>& Pecas) {
  // The exit codes read with the selection serve the check and every invoice line after it.
  FCodigosSaida.clear();
  FCacheCFOP = TCacheCFOP();  // a run starts from what the database holds now
  FCodigosSaida.reserve(static_cast<qsizetype>(Pecas.size()));
  for (const TPecaApuracao& p : Pecas) FCodigosSaida.insert(p.ItemEstoque, p.CodigoTributacaoS);
  // The check uses an invoice object of its own and leaves FNota alone. The map is filled before
  // this call because NovaNota lends it only when it has entries.
  auto n = NovaNota();
  const bool ok = n->VerificaMapeamentoCFOP(Pecas);
  FMensagem = n->MensagemErro();
  return ok;
}

bool TEmissorNotaAjustePadrao::CriaNotaAjuste() {
  // Replaces the previous invoice object, so its number, series and notice must be read before
  // this call.
  FNota = NovaNota();
  const bool ok = FNota->CriaNotaAjuste();
  FMensagem = FNota->MensagemErro();
  return ok;
}

bool TEmissorNotaAjustePadrao::IncluiItemNotaAjuste(int ItemEstoque, int Ordem, int OrdemTransacao, double ValorICMS) {
  if (!FNota) return false;
  const bool ok = FNota->IncluiItemNotaAjuste(ItemEstoque, Ordem, OrdemTransacao, ValorICMS);
  FMensagem = FNota->MensagemErro();
  return ok;
}

bool TEmissorNotaAjustePadrao::IncluiVeiculoNotaAjuste(const QString& Veiculo, int Ordem,
                                                       const QString& CodTributacao, double ValorICMS) {
  if (!FNota) return false;
  const bool ok = FNota->IncluiVeiculoNotaAjuste(Veiculo, Ordem, CodTributacao, ValorICMS);
  FMensagem = FNota->MensagemErro();
  return ok;
}

bool TEmissorNotaAjustePadrao::FechaNotaAjuste() {
  if (!FNota) return false;
  const bool ok = FNota->FechaNotaAjuste();
  FMensagem = FNota->MensagemErro();
  return ok;
}

// Leaves FMensagem as it is, so the reason for the failure that led to the rollback can still be
// read.
void TEmissorNotaAjustePadrao::DesfazNotaAjuste() {
  if (FNota) FNota->DesfazNotaAjuste();
}

bool TEmissorNotaAjustePadrao::TransacaoAberta() const { return FNota && FNota->TransacaoAberta(); }
int TEmissorNotaAjustePadrao::NumeroNota() const { return FNota ? FNota->iPvNrNotaAjuste : 0; }
QString TEmissorNotaAjustePadrao::SerieNota() const { return FNota ? FNota->sPvSerieNfAjuste : QString(); }
QString TEmissorNotaAjustePadrao::MensagemErro() const { return FMensagem; }

QString TEmissorNotaAjustePadrao::AvisoPosEmissao() const { return FNota ? FNota->AvisoProtocolo() : QString(); }
