#pragma once
// The logic behind the find-one-customer dialog: the customer query by name prefix, telephone,
// dealer number, customer code or vehicle plate, the vehicles a customer owns, and the two
// permissions that allow offering a new registration. The queries run on the billing module's
// query datasets (cdsConCliente, cdsConVeiculo) with every typed value bound; the rows come back
// as copies owned by this module, the result objects belong to the caller.
#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>

#include "controls/dmModeloPadrao.h"
#include "core/Resposta.h"

class TClientDataSet;
class TdmFaturamento;

class TParametrosRealizaBusca {
 public:
  QString EdtNomeCliText;
  QString EdtCelularCliText;
  double iPvClienteSelecionado = 0;
  QString EdtPlacaVeiText;
  QString EdtDNText;
  bool BuscaFornecedoreServicoTerceiro = false;
  bool BuscaPossivelConjugeDependente = false;
  QJsonObject ToJson() const;
};

class TResultadoRealizaBusca : public TResposta {
 public:
  TClientDataSet* cdsConCliente = nullptr;  // owned by the logic module
  bool PermissaoFuncao82 = false;
  bool PermissaoFuncao83 = false;
  QJsonObject ToJson(bool SomenteLinhaDataSet = false) const override;
};

class TParametrosRetornaVeiculo {
 public:
  QString Cliente;
  QJsonObject ToJson() const;
};

class TResultadoRetornaVeiculo : public TResposta {
 public:
  TClientDataSet* cdsConVeiculo = nullptr;  // owned by the logic module
  QJsonObject ToJson(bool SomenteLinhaDataSet = false) const override;
};

class TResultadoBuscaOnShow : public TResposta {
 public:
  bool PermissaoFuncao82 = false;
  bool PermissaoFuncao83 = false;
  QJsonObject ToJson(bool SomenteLinhaDataSet = false) const override;
};

class TdmBuscaUmClienteFrm : public TdmModeloPadrao {
 public:
  // Faturamento: the billing client module whose query datasets are used (nullptr: dmFaturamento).
  explicit TdmBuscaUmClienteFrm(TComponent* AOwner = nullptr, TdmFaturamento* Faturamento = nullptr);
  ~TdmBuscaUmClienteFrm() override;

  // Whether the search may run on these inputs.
  static bool EntradaValida(const TParametrosRealizaBusca& p);
  // The customer query (text and parameter values) for the inputs and the database kind.
  static QString MontaSQLCliente(const TParametrosRealizaBusca& p, const QString& BancoDados);

  std::unique_ptr<TResultadoRealizaBusca> RealizaBuscaCliente(const TParametrosRealizaBusca& pFiltros);
  std::unique_ptr<TResultadoRetornaVeiculo> RetornaVeiculo(const TParametrosRetornaVeiculo& pFiltros);
  std::unique_ptr<TResultadoBuscaOnShow> BuscaOnShow();

  // The session user's permission for a function (default: the general server module's).
  std::function<bool(int Funcao)> PermissaoFuncao;

  TdmFaturamento* Faturamento() const;

 private:
  TdmFaturamento* FFaturamento;
  std::unique_ptr<TClientDataSet> FcdsConCliente;
  std::unique_ptr<TClientDataSet> FcdsConVeiculo;
};
