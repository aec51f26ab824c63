#pragma once
// Wholesale volumes and their item conference: the lines of a delivery box for the conference
// station, and the release of the conferred lines (missing quantities booked as litigation, the
// quantity waiting for conference lowered, the committed quantity of waiting customers raised
// where the dealership commits pending items). A plain object that owns its datasets; each
// operation runs on the connection it is given. Values always bound.
#include <QJsonObject>
#include <QString>
#include <QVariantList>

#include "parts/ObjetosCompartilhados.h"
#include "platform/rtl/SysUtils.h"

class TClientDataSet;
class TDataSet;
class TDataSetProvider;
class TSQLConnection;
class TSQLDataSet;

class TAtacadoUtils {
 public:
  TAtacadoUtils();
  ~TAtacadoUtils();
  TAtacadoUtils(const TAtacadoUtils&) = delete;
  TAtacadoUtils& operator=(const TAtacadoUtils&) = delete;

  // Conteudo: company number, ".", dealership number, "|", box number. The lines of the box's
  // entry notes, each as its fields' texts followed by "????" (note, description, public code,
  // quantity, package quantity, order, item, quantity conferred, in conference, series,
  // transaction, counter, purchase order or "null") and the flag "S" (all conferred) or "N",
  // then "@@@@". Empty for an empty box number or a box without lines. A company or dealership
  // that is not a number raises EConvertError.
  QString BuscaDadosVolume(TSQLConnection* Conexao, const QString& Conteudo);
  // The company number followed directly by the dealership number.
  QString RecebeVolume(TSQLConnection* Conexao, const QString& Conteudo);
  // Releases the conferred lines of Conteudo (a JSON array of TItemConferencia); NumeroCaixa,
  // when not empty, limits the release to the lines of that delivery box. Runs in the caller's
  // transaction when the connection holds one, else in one of its own (rolled back on failure).
  // Content that is not such an array raises Exception "Marshalling error: ..." before anything
  // is written. A line is taken only while its invoice line (in the box given) is still in
  // conference, so a release sent twice books nothing twice. "Processo realizado com sucesso!".
  QString LiberaItensConferencia(TSQLConnection* Conexao, int Empresa, int Revenda, const QString& Conteudo,
                                 const QString& NumeroCaixa);
  QJsonObject ToJson(bool SomenteLinhaDataSet = false) const;

  TSQLDataSet* sdsAux1 = nullptr;
  TDataSetProvider* dspAux1 = nullptr;
  TClientDataSet* cdsAux1 = nullptr;
  TSQLDataSet* sdsAux2 = nullptr;
  TDataSetProvider* dspAux2 = nullptr;
  TClientDataSet* cdsAux2 = nullptr;
  TSQLDataSet* sdsComando = nullptr;
  bool DataSetsCriados = false;
  TDateTime DataProcessamento = 0;
  QString BancoDados;

 private:
  void PreparaDataSets(TSQLConnection* Conexao);
  void VinculaProviderBeforeOpen(TDataSet& DataSet);
  // Runs a statement with its ":" parameters bound in order; the number of rows it changed.
  int ExecutaComando(const QString& Sql, const QVariantList& Valores = {});
  // Opens a reading dataset on Sql with its ":" parameters bound in order.
  void Abre(TClientDataSet& Cds, const QString& Sql, const QVariantList& Valores);
  double BuscaQtdConferencia(int Empresa, int Revenda, int Item);
  double BuscaQtdLitigio(int Empresa, int Revenda, int Item);
  void LiberaItens(int Empresa, int Revenda, const TItensConferencia& Itens, const QString& NumeroCaixa);
  TSQLConnection* FConexao = nullptr;
};
