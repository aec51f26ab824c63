#pragma once
// The client module of the parts picker, the internal messages, the department objectives and
// the cost and profitability tables. Its datasets read from the providers of the same name (with
// "dsp" for "cds"/"sds") of the in-process server module TdmGeralBDServer. Edits of the message,
// objective and cost tables are written to the change audit (GravaLogAlteracao). One instance,
// the last client module created at start-up (dmGeralBD); the main window then calls
// PreparaCampos once.
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/rtl/Component.h"

class TClientDataSet;
class TDataSet;
class TField;
class TSQLDataSetQuarn;

class TdmGeralBD : public TComponent {
 public:
  explicit TdmGeralBD(TComponent* AOwner = nullptr);
  ~TdmGeralBD() override;

  void DataModuleCreate(TComponent* Sender);
  void DataModuleDestroy(TComponent* Sender);
  // Creates the server module and binds every dataset to its provider (case-sensitive prefix).
  void SetaConexao();
  void cdsPadraoBeforeOpen(TDataSet& DataSet);
  // Gives the picker, alternative and message datasets their persistent fields; once per life.
  void PreparaCampos();
  int ShowModalQuarn();

  // Forwarded to the server module.
  void RetornaPercAcrePartilha(int pCFOP, const QString& pUFCliente, double& pPercAcrescimoPartilha);
  void AtualizaSelPeca(double& pGiroIdeal, double& pPrecoReal, double& pPrecoCusto, double& pDisponivel,
                       int& pPrazoEntrega, QString& pClABC123, QString& pTemPromocao, int pItemEstoque,
                       int pItemEstoqueSubstituto, bool pPreco, const QString& pValorizacao, const QString& pPromocoes,
                       double pPctPolitica1Gar, double pPctPolitica2Gar, double pPctPolitica3Gar,
                       double pPctPolitica4Gar, double pValPreco, bool pUtilizaPoliticaItem, int pDepartamento,
                       double dLcPctPoliticaOrigem);

  // ---- Display texts (the forms attach them to their columns) ----
  // Available counter stock of the row's part: "0,000" when negative.
  QString cdsRevendaDISPONIVELGetText(TField& Sender);
  QString cdsAlternativaDISPONIVELGetText(TField& Sender);
  QString cdsKitConDISPONIVELGetText(TField& Sender);
  QString cdsSelPecaDISPONIVELGetText(TField& Sender);
  QString cdsSelPecaPRC_CUSTOGetText(TField& Sender);

  // ---- Handlers ----
  void cdsSelPecaBeforeOpen(TDataSet& DataSet);
  void cdsSelPecaCalcFields(TDataSet& DataSet);
  void cdsSelPecaAfterOpen(TDataSet& DataSet);
  void cdsDetPecaAfterOpen(TDataSet& DataSet);
  void cdsMensagemAfterOpen(TDataSet& DataSet);
  void cdsMensagemCalcFields(TDataSet& DataSet);
  void cdsMensagemBeforePost(TDataSet& DataSet);
  void cdsMensagemBeforeDelete(TDataSet& DataSet);
  void cdsMensagemAfterDelete(TDataSet& DataSet);
  void cdsObjetivoBeforePost(TDataSet& DataSet);
  void cdsObjetivoAfterPost(TDataSet& DataSet);
  void cdsObjetivoAfterCancel(TDataSet& DataSet);
  void cdsObjetivoBeforeDelete(TDataSet& DataSet);
  void cdsObjetivoAfterDelete(TDataSet& DataSet);
  void cdsObjetivoAfterOpen(TDataSet& DataSet);

  // ---- Datasets ----
  TClientDataSet *cdsRevenda, *cdsDetPeca, *cdsAlternativa, *cdsSelPeca, *cdsKitCon, *cdsMensagemRec, *cdsMensagemEnv,
      *cdsPrecoRegiao, *cdsObjetivoDepartamento, *cdscustoRentabilidade, *cdsCustoRentabilidadeLote;
  TSQLDataSetQuarn *sdsMensagemRec2, *sdsSelPeca2, *sdsItensPromo, *sdsAux;

  // ---- Fields set by the picker form before it opens cdsSelPeca ----
  bool dtsspreparados = false;
  int iPvItemEstoque = 0;
  double dPvDisponivel = 0;
  double dPvPrecoCusto = 0;
  QStringList Promocoes;
  QStringList Validades;
  QString Origem;
  QString sPbDeptoPromo;
  QString sPbValorizacao;
  QString sPbUFCLiente;
  QString sPbTipoTransacao;
  int iPbIndicadorPresenca = 0;
  double dPbPctPolitica1Gar = 0, dPbPctPolitica2Gar = 0, dPbPctPolitica3Gar = 0, dPbPctPolitica4Gar = 0;
  bool bPbUtilizaPoliticaItem = false;
  int iPbDepartamento = 0;
  // Copy of a dataset's data taken just before a delete, for the audit.
  TClientDataSet* cdsLcDelete = nullptr;

  // ---- Services of other modules ----
  // The change audit of one dataset change (table, key text, kind "I"/"A"/"E", company and
  // dealership, -1 meaning the session's). Unset: nothing is audited.
  std::function<void(TDataSet& DataSet, const QString& sPfTabela, const QString& sPfChave, const QString& sPfTipo,
                     int pEmpresa, int pRevenda)>
      GravaLogAlteracao;
  // Whether the dealership prices parts of an origin by a percentage (returned). Unset: never.
  std::function<bool(int pEmpresa, int pRevenda, const QString& pOrigemPeca, double& pPercent)>
      UtilizaPoliticaOrigemPercentual;

 private:
  void CriaComponentes();
  void Vincula(TClientDataSet& cds);
  QString TextoDisponivel(int empresa, int revenda, int item, const QString& area);
  QString ChaveMensagem(TDataSet& ds, bool antigos);
  QString ChaveObjetivo(TDataSet& ds, bool antigos);
  QString TabelaObjetivo(const TDataSet& ds) const;
  void Audita(TDataSet& ds, const QString& tabela, const QString& chave, const QString& tipo);
};

extern TdmGeralBD* dmGeralBD;
