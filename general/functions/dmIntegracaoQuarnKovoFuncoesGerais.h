#pragma once
// The special-customer classification rules: a dealership marks customers as special (TIPOCLI
// "1", "2" or "3") by up to three rules of its CRM parameters (CAC_PARAMETRO, columns _C1 to _C3):
// how many vehicles the customer owns now, bought within how many months, of which brands,
// models, selling places, new or used, and whether their due revisions were done at the
// workshop. The module has no session of its own: the caller hands it the connection and the
// database kind; every value read from the parameters reaches the SQL as a bound parameter.
#include <QString>
#include <QVariantList>
#include <memory>

#include "platform/rtl/Component.h"

class TDataSet;
class TDataSetProvider;
class TRegraAberturaPadrao;
class TSQLConnection;
class TSQLDataSet;

class TdmIntegracaoQuarnKovoFuncoesGerais : public TComponent {
 public:
  explicit TdmIntegracaoQuarnKovoFuncoesGerais(TComponent* AOwner = nullptr);
  ~TdmIntegracaoQuarnKovoFuncoesGerais() override;

  // Decides and stores the class of one customer: 1 to 3 (the first rule that holds), or 0 when
  // the classification is off, the customer has a credit restriction (nothing is stored then) or
  // no rule holds (TIPOCLI "N" stored). DataProcessamento: a date in the program's format.
  // Opcao takes no part.
  int ClassificaCliente(TSQLConnection* Conexao, int Empresa, int Revenda, int Cliente, const QString& BancoDados,
                        const QString& DataProcessamento, int Opcao);
  // One rule: the customer owns at least NroVeiculos matching vehicles (Condicao 1 also needs
  // their revisions complete); any Condicao other than 1 or 2 is false.
  bool TestaParametroClassificacao(TSQLConnection* Conexao, int Empresa, int Cliente, int NroVeiculos, int Aquisicao,
                                   int Condicao, const QString& Marca, const QString& Modelo, const QString& Local,
                                   const QString& NovoUsado, const QString& BancoDados,
                                   const QString& DataProcessamento);
  // Revisions done by the vehicle at the workshop; TotalRevisoes: those due by the processing
  // date (by months since the sale or by the expected km). Empresa takes no part.
  int BuscaNroRevisoes(TSQLConnection* Conexao, const QString& Chassi, const QString& BancoDados, int Empresa,
                       const QString& DataProcessamento, int& TotalRevisoes);
  // The standard open rule with sPbBanco as database kind and dealership 1.
  void sdsPadraoBeforeOpen(TDataSet& DataSet);

  // The quoted list cut back so that it ends with a complete quoted item ('' for none).
  static QString AjustaListaAspas(const QString& Texto);
  // The items of a list of quoted codes ("'A','B'"), after AjustaListaAspas.
  static QStringList ItensListaAspas(const QString& Texto);
  // Pairs "left.right" of Texto split at Separador. Modo 0: "(Campo1 = :p and Campo2 = :p)" per
  // pair, joined by " or "; Modo 1: "Campo1 in (:p, ...)" over the left parts. The values go to
  // Valores (integers; a part that is not one raises EConvertError), the markers are named
  // Prefixo + a number.
  static QString MontaCondicaoPares(const QString& Texto, const QString& Campo1, const QString& Campo2, int Modo,
                                    const QString& Separador, const QString& Prefixo, QVariantList& Valores);

  QString sPbBanco;
  TSQLDataSet* sdsAux = nullptr;
  TDataSetProvider* dspAux = nullptr;
  TSQLDataSet* sdsAuxClassificacao = nullptr;

 private:
  void Prepara(TSQLDataSet& ds, TSQLConnection* Conexao);
  std::unique_ptr<TRegraAberturaPadrao> FRegra;
};
