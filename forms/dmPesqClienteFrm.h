#pragma once
// The logic behind the advanced customer search: the lists of the window (customer categories,
// branches of activity) and the query over FAT_CLIENTE and its natural- and legal-person rows by
// the window's filters, with the computed credit balance. Every typed value is bound as a
// parameter; the one column name a caller may add (Ultimo_Contato) must be a plain identifier.
#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>

#include "controls/dmModeloPadrao.h"
#include "core/Resposta.h"
#include "platform/rtl/SysUtils.h"

class TClientDataSet;
class TParams;

class TParametrosBtnPesquisarClick {
 public:
  QString EdtCGCCPFText, procura, EdtNomeText, edtEnderecoText, EdtCidadeText, EdtUfText, EdtCepText, EdtDDDText,
      EdtTelefoneText, EdtDDDCelularText, EdtCelularText, DBCbxCategoriaText, EdtRGText, DBramo1Text, DBramo2Text,
      Ultimo_Contato, EdtValorBuscaText, EdtValorBusca2Text;
  int RgpPessoaItemIndex = 0;
  int DBCbxCategoriaKeyValue = -1;
  int RgpClassificaItemIndex = 0;
  int DBramo1KeyValue = -1;
  int DBramo2KeyValue = -1;
  bool chkCategoriaCliChecked = false;
  bool EdtRGEnabled = true;
  bool ChkNascimentoEnabled = true;
  bool ChkNascimentoChecked = false;
  bool BuscaPossivelConjugeDependente = false;
  bool BuscaFornecedoreServicoTerceiro = false;
  TDateTime DtpIniDate = 0;
  TDateTime DtpFimDate = 0;
  QJsonObject ToJson() const;
};

class TResultadoBtnPesquisarClick : public TResposta {
 public:
  TClientDataSet* cdsConCliente = nullptr;  // the dataset the search filled (the caller's)
  bool Fechar = false;
  QJsonObject ToJson(bool SomenteLinhaDataSet = false) const override;
};

class TResultadoBuscaOnCreate : public TResposta {
 public:
  TClientDataSet* cdsCategoriaCli = nullptr;   // owned by the logic module
  TClientDataSet* cdsRamoAtividade = nullptr;  // owned by the logic module
};

class TdmPesqClienteFrm : public TdmModeloPadrao {
 public:
  explicit TdmPesqClienteFrm(TComponent* AOwner = nullptr);
  ~TdmPesqClienteFrm() override;

  std::unique_ptr<TResultadoBuscaOnCreate> BuscaOnCreate();
  // Without a dataset the module's own auxiliary query dataset is used.
  std::unique_ptr<TResultadoBtnPesquisarClick> BuscaBtnPesquisarClick(TParametrosBtnPesquisarClick& pFiltros,
                                                                      TClientDataSet* cdsConsulta);
  // The query for the filters: its text in SQL, its values in Params; Preenchido when a filter
  // other than the person kind was given. Raises EDatabaseError for an Ultimo_Contato that is not
  // a plain identifier.
  void MontaSQLFiltro(bool& Preenchido, const TParametrosBtnPesquisarClick& pFiltros, QString& SQL, TParams& Params);

  // The customer's totals due and overdue: the general module's credit check (unset, both 0).
  std::function<void(int Cliente, double& TotalAVencer, double& TotalVencido)> VerificaCreditoCliente;

 private:
  void CalculaSaldos(TClientDataSet& cds);
  std::unique_ptr<TClientDataSet> FcdsCategoriaCli;
  std::unique_ptr<TClientDataSet> FcdsRamoAtividade;
  std::unique_ptr<TClientDataSet> FcdsAux;
};
