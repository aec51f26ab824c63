#pragma once
// What a definitive parts or vehicles run needs from the writer of the inventory-adjustment invoice. Each
// invoice holds its own database transaction, from CriaNotaAjuste to FechaNotaAjuste (commit,
// or issue and commit) or DesfazNotaAjuste (rollback); the run's stock updates of the invoice's
// parts go into that same transaction. Every method returns false on failure with the reason in
// MensagemErro(); a false CriaNotaAjuste or FechaNotaAjuste leaves the transaction rolled back.

#include <QString>
#include <vector>

#include "taxswitch/PecaApuracao.h"

class TEmissorNotaAjuste {
 public:
  virtual ~TEmissorNotaAjuste() = default;

  // Before any write, outside a transaction: the tax code and CFOP of every selected part; one
  // "[Erro 2251]" line per part without a CFOP appended to "LogCFOP.txt"; false when any failed.
  virtual bool VerificaMapeamentoCFOP(const std::vector<TPecaApuracao>& Pecas) = 0;
  // A new invoice: begins its transaction and writes numbers, operations, contact and header.
  virtual bool CriaNotaAjuste() = 0;
  // One line of the current invoice (Ordem from 1 within the invoice).
  virtual bool IncluiItemNotaAjuste(int ItemEstoque, int Ordem, int OrdemTransacao, double ValorICMS) = 0;
  // One vehicle line of the current invoice (a writer without vehicle lines refuses it).
  virtual bool IncluiVeiculoNotaAjuste(const QString& Veiculo, int Ordem, const QString& CodTributacao,
                                       double ValorICMS) {
    (void)Veiculo, (void)Ordem, (void)CodTributacao, (void)ValorICMS;
    return false;
  }
  // The end of the current invoice: totals, then issue and commit (printable) or commit.
  virtual bool FechaNotaAjuste() = 0;
  // Rolls the current invoice's transaction back when it is still open.
  virtual void DesfazNotaAjuste() = 0;
  virtual bool TransacaoAberta() const = 0;

  virtual int NumeroNota() const = 0;     // number of the current (last) invoice
  virtual QString SerieNota() const = 0;  // its series
  virtual QString MensagemErro() const = 0;
  // After a successful FechaNotaAjuste: what the user must know although the invoice is
  // committed (the authority's answer not recorded); empty when nothing.
  virtual QString AvisoPosEmissao() const { return {}; }
};
