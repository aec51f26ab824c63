#pragma once
// The adjustment invoice of a definitive parts run as the run calls it: one TNotaAjuste per
// invoice, a new one after each 990-line cut.

#include <functional>
#include <memory>

#include "taxswitch/EmissorNotaAjuste.h"
#include "taxswitch/NotaAjuste.h"

class TEmissorNotaAjustePadrao : public TEmissorNotaAjuste {
 public:
  TEmissorNotaAjustePadrao(TdmConexao& Conexao, TdmGeralServer& Geral, const TDadosNotaAjuste& Dados);
  ~TEmissorNotaAjustePadrao() override;

  // Called on every invoice object made (the form sets its hooks there).
  std::function<void(TNotaAjuste&)> AoCriarNota;

  bool VerificaMapeamentoCFOP(const std::vector<TPecaApuracao>& Pecas) override;
  bool CriaNotaAjuste() override;
  bool IncluiItemNotaAjuste(int ItemEstoque, int Ordem, int OrdemTransacao, double ValorICMS) override;
  bool IncluiVeiculoNotaAjuste(const QString& Veiculo, int Ordem, const QString& CodTributacao,
                               double ValorICMS) override;
  bool FechaNotaAjuste() override;
  void DesfazNotaAjuste() override;
  bool TransacaoAberta() const override;
  int NumeroNota() const override;
  QString SerieNota() const override;
  QString MensagemErro() const override;
  QString AvisoPosEmissao() const override;

  TNotaAjuste* NotaAtual() const { return FNota.get(); }

 private:
  std::unique_ptr<TNotaAjuste> NovaNota();

  TdmConexao& FConexao;
  TdmGeralServer& FGeral;
  TDadosNotaAjuste FDados;
  std::unique_ptr<TNotaAjuste> FNota;
  TCacheCFOP FCacheCFOP;          // shared by the check and every invoice of the run
  QHash<int, int> FCodigosSaida;  // exit tax codes of the selected parts, by internal code
  QString FMensagem;
};
