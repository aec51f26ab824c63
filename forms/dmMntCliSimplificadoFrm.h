#pragma once
// Logic module of the quick customer registration ("Dados do Cliente"): the settings and lists
// the window shows, the postal-code and CPF/CNPJ look-ups and the save behind OK (btnOKClick),
// which checks the typed data in a fixed order and writes the customer with its person row,
// segment and salesman link in one transaction. Each handler returns a result whose Status is
// "00000" on success; any other code comes with the message the window shows as a warning.
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>

#include "controls/dmModeloPadrao.h"
#include "core/Resposta.h"

class TClientDataSet;
class TClienteLumoraResult;
class TSQLDataSet;
class TdmFaturamento;

class TParametrosbtnOKClick {
 public:
  bool ObrigaCPF = false;
  bool edtCNPJEnabled = true;
  QString edtCNPJText, edtCEPText, edtCidadeText, cbxUFText, edtInscricaoEstadualText, edtNometext, edtCelularText;
  QString edtTelefoneText, edtDDDText, edtRamalText, edtDDD_CelularText, edtPaisCelularText;
  QString edtEnderecoText, edtComplementoText, edtBairroText, edtEmailCasaText, edtEmailTrabalhoText, edtCNHText;
  QString cbxTipoViaText;  // the chosen street type's description (empty: none)
  bool VerificaTelefone = false;
  bool BPVCategoria = false;
  QString cbxCategoriaText;
  int cbxCategoriaKeyValue = 0;  // taken only when cbxCategoriaText names a category
  int radTipoPessoaItemIndex = -1;  // 0 natural person, 1 legal person
  QString Tipo;  // customer type written to TIPOCLI
  int cbxRamoAtividadeKeyValue = 0;
  int cbxRegiaoKeyValue = 0;
  QString edtOrigemCadastroText;
  int cbxSegmentoKeyValue = 0;
  int cbxVendedorKeyValue = 0;
  int cdsVendedorEMPRESA = 0, cdsVendedorREVENDA = 0, cdsVendedorVENDEDOR = 0, cdsVendedorDEPARTAMENTO = 0;
  QDate edtDataNascimentoDate;  // null: none
  int edtEstadoCivilItemIndex = -1;
  bool bUtilizaNissanDI = false;
  int IdLumora = 0;
  int TenantId = 0;
  QString UtilizaLumora;
  int Empresa = 0, Revenda = 0;
  bool bICMS_COMO_DESCONTO = false;
  QJsonObject ToJson() const;
};

class TResultadobtnOKClick : public TResposta {
 public:
  QString edtInscricaoEstadualText;
  QString Nome_Cliente;
  int nr_cliente = 0;
  QString Tipo;
  bool ModalResultOK = false;
  QJsonObject ToJson(bool SomenteLinhaDataSet = false) const override;
};

class TResultadoedtCEPExit : public TResposta {
 public:
  bool Encontrado = false;
  QString CIDADE, LOGRADOURO, BAIRRO, UF;
  QVariant TIPOVIA;
  bool PermissaoMenu58050 = false;
};

class TResultadoRetornaOnCreate : public TResposta {
 public:
  bool pnlDadosAdicionaisVisible = false, ObrigaCPF = true, UsaSMS = false, UsaConsultaCliDataLake = false;
  double edtPaisCelularValue = 0;
  bool edt_ICMS_Como_DescontoVisible = false;
};

// What the window shows: the dealership's telephone and category rules and its lists, which pass
// to the window with the result.
class TResultadoRetornaOnShow : public TResposta {
 public:
  TResultadoRetornaOnShow();
  ~TResultadoRetornaOnShow() override;
  QString REQUISITAR_TELEFONE;
  bool BPVCategoria = false;
  double iPVCategoria = -1;  // -1: no category (none registered)
  std::unique_ptr<TSQLDataSet> cdsPvCategoriaCliente, cdsPvTipoVia, cdsPvSegmento, cdsPvEstado, cdsPvCEP, cdsPvRegiao,
      cdsPvRamoAtividade, cdsPvProfissoes, cdsPvVendedor, cdsPvCadastro;
};

class TParametrosedtCNPJExit {
 public:
  QString edtCNPJText;
  int radTipoPessoaItemIndex = -1;  // 0 natural person, 1 legal person, -1 none
  int TenantId = 0;
  QString UtilizaLumora;
  int Empresa = 0, Revenda = 0;
  QJsonObject ToJson() const;
};

class TResultadoedtCNPJExit : public TResposta {
 public:
  TResultadoedtCNPJExit();
  ~TResultadoedtCNPJExit() override;
  bool CPFValido = false, CGCValido = false;
  QString edtCNPJText;  // the CPF formatted "###.###.###-##"
  QString cpfs;         // the CPF's digits
  std::unique_ptr<TClienteLumoraResult> ClienteLumora;  // the loyalty customer of the CPF, or none
};

class TResultadobtnSelOrigemClick : public TResposta {
 public:
  bool Execute = false;
  QString Selecionados;
};

class TResultadobtnSelVendedorClick : public TResposta {
 public:
  bool Execute = false;
  QString Selecionados;
};

class TParametrosBtnAtualizaClienteClick {
 public:
  QString edtCodClienteText;
  bool rbtTelefoneChecked = false, rbtCelularChecked = false, rbtFaxChecked = false, rbtComercialChecked = false;
  QString sPvFisJur;
  // The identified number of the current call: DDD in its first 2 characters and the number in
  // the next 8; shorter than 5 characters, the whole text is the number.
  QString NumeroIdentificado;
  QJsonObject ToJson() const;
};

class TResultadoBtnAtualizaClienteClick : public TResposta {
 public:
  QString FCodigo_do_Cliente;
};

class TResultadoedtCodClienteChange : public TResposta {
 public:
  // The customer's commercial (natural person, "F") or lessor (legal person, "J") telephone.
  bool Encontrado = false;
  QString FISJUR, TELEFONE, DDD;
};

class TResultadobtnBuscaClienteDataLakeClick : public TResposta {
 public:
  bool Execute = false;
  QString Genero, Cpf, Ddd, Telefone, Nome, Email, Cidade, Endereco, Bairro, Estado, Pais, Complemento, Numero, Cep;
};

class TdmMntCliSimplificadoFrm : public TdmModeloPadrao {
 public:
  explicit TdmMntCliSimplificadoFrm(TComponent* AOwner = nullptr, TdmFaturamento* Faturamento = nullptr);
  ~TdmMntCliSimplificadoFrm() override;

  std::unique_ptr<TResultadoRetornaOnCreate> RetornaOnCreate();
  std::unique_ptr<TResultadoedtCEPExit> edtCEPExit(int pCEP);
  // (dmMntCliSimplificadoFrmJanela.cpp) The settings of CAC_PARAMETRO and the ten lists; without
  // a default category the first registered one.
  std::unique_ptr<TResultadoRetornaOnShow> RetornaOnShow();
  // The salesmen with their key as text (company.dealership.salesman) in the dialect of the kind.
  static QString SqlVendedores(const QString& BancoDados);
  // Checks the typed document for the person type, formats a CPF and looks it up in the loyalty
  // service when the dealership uses it; warns (through the billing module) when another customer
  // holds the document.
  std::unique_ptr<TResultadoedtCNPJExit> edtCNPJExit(const TParametrosedtCNPJExit& p);
  // The loyalty customer of the CPF; none on any error.
  std::unique_ptr<TClienteLumoraResult> BuscaClienteLumora(const QString& pCpf, int pTenantId, int pEmpresa,
                                                           int pRevenda);
  // The registration origin and the salesman pickers (single choice, preselected).
  std::unique_ptr<TResultadobtnSelOrigemClick> btnSelOrigemClick(const QString& pSelecionados);
  std::unique_ptr<TResultadobtnSelVendedorClick> btnSelVendedorClick(const QString& pSelecionados);
  std::unique_ptr<TResultadobtnOKClick> btnOKClick(const TParametrosbtnOKClick& pFiltros);
  // Writes the identified number into the chosen telephone of an existing customer.
  std::unique_ptr<TResultadoBtnAtualizaClienteClick> BtnAtualizaClienteClick(const TParametrosBtnAtualizaClienteClick& p);
  // The commercial or lessor telephone of the customer on the link tab.
  std::unique_ptr<TResultadoedtCodClienteChange> edtCodClienteChange(const QString& pedtCodClienteText);
  // Looks the typed CPF/CNPJ up in the data lake and reads the reply (an empty reply: Execute false).
  std::unique_ptr<TResultadobtnBuscaClienteDataLakeClick> btnBuscaClienteDataLakeClick(const QString& pCpfCnpj);
  // Reads a data-lake customer reply (UTF-8 JSON) into the result.
  static void LeClienteDataLake(const QByteArray& Resposta, TResultadobtnBuscaClienteDataLakeClick& r);

  // What the save asks of the modules around it, replaceable by tests. Unset: the user's
  // permissions and the loyalty registration through the general and loyalty modules.
  std::function<bool(int Funcao)> PermissaoFuncao;
  std::function<bool(int Menu)> PermissaoMenu;
  // Registers the new customer in the loyalty service; a failure is the service's own and never
  // stops the save.
  std::function<void(int Cliente, int TenantId, int Empresa, int Revenda)> RealizaCadastroLumora;
  // The data-lake customer lookup; unset: TdmFuncoesGerais::BuscaClienteDataLake at the company's
  // data-lake address (GER_EMPRESA.URL_DATALAKE).
  std::function<QString(const QString& Cpf, const QString& Usuario, const QString& CgcEmpresa)> ConsultaDataLake;
  // The loyalty service's customer look-up; unset: TGerLumoraMetodos::ConsultaClienteLumora.
  std::function<std::unique_ptr<TClienteLumoraResult>(const QString& Cpf, int TenantId, int Empresa, int Revenda)>
      ConsultaClienteLumora;

 private:
  TdmFaturamento* Faturamento() const;
  TdmFaturamento* FFaturamento;
};
