#pragma once
// The record-selection component: lets the user choose one or several rows of any SELECT in the
// selection dialog (TfrmFindRegistro) and hands back the chosen keys as one text (Selecionados),
// as a list (ListaSelecionados) and, for a single choice, the description of the chosen row
// (DescSelecionados).
//
// Result text: the keys joined by SeparadorRegistros (default ","), the parts of a composite key
// joined by SeparadorCampos (default ";"); with ChaveTipoString each key stands in single quotes,
// quotes inside it doubled ('A','B', 'D''AVILA'), so the text can go into an IN list.
//
// On the way it checks an optional function permission of the user (GER_FUNCAO_USUARIO), hides
// the rows flagged inactive for look-ups on maintenance screens and adapts the SQL to SQL Server
// when the connection's driver is a SQL Server one.

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "controls/CamposColumns.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/StringList.h"

class QWidget;
class TClientDataSet;
class TDataSet;
class TSQLConnection;
class TSQLDataSet;

// What a host that hands the choice to a web front end receives.
class TPropriedadesSelResgistro {
 public:
  int Indice = 0;
  QString CommandText;
  QString SeparadorRegistros;
  QString CampoChave;
  QString Caption;
  bool MultiplaEscolha = false;
  bool ChaveTipoString = false;
  QString CampoDescricao;
  QString SeparadorCampos;
  QString Selecionados;
  TDataSet* ListaSelecao = nullptr;        // the open query result (owned by the component)
  TClientDataSet* ListaColunas = nullptr;  // left empty

  // The values above with the rows of ListaSelecao (only its current row when
  // SomenteLinhaDataSet), each row an object of field name and text.
  QJsonObject ToJson(bool SomenteLinhaDataSet) const;
};

class TSelRegistro : public TComponent {
 public:
  using TOnExecutaSelRegistro = std::function<QString(TPropriedadesSelResgistro* pParametros)>;

  explicit TSelRegistro(TComponent* AOwner = nullptr);
  ~TSelRegistro() override;

  // ---- Published ----
  TSQLConnection* Connection() const { return FConnection; }
  void SetConnection(TSQLConnection* v) { FConnection = v; }
  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& v) { FCaption = v; }
  bool MultiplaEscolha() const { return FMultiplaEscolha; }
  void SetMultiplaEscolha(bool v) { FMultiplaEscolha = v; }
  bool ChaveTipoString() const { return FChaveTipoString; }
  void SetChaveTipoString(bool v) { FChaveTipoString = v; }
  // Execute replaces it by the rewritten text: set it again before each Execute.
  const QString& CommandText() const { return FCommandText; }
  void SetCommandText(const QString& v) { FCommandText = v; }
  const QString& SeparadorCampos() const { return FSeparadorCampos; }
  void SetSeparadorCampos(const QString& v) { FSeparadorCampos = v; }
  const QString& SeparadorRegistros() const { return FSeparadorRegistros; }
  void SetSeparadorRegistros(const QString& v) { FSeparadorRegistros = v; }
  TCamposColumns& Columns() { return FColumns; }
  const TCamposColumns& Columns() const { return FColumns; }
  void SetColumns(const TCamposColumns& v) { FColumns.Assign(v); }
  // 0-based index of the query field holding a single key.
  int Indice() const { return FIndice; }
  void SetIndice(int v) { FIndice = v; }
  // Titles separated by ";"; stored with their accents folded ("Cód." -> "Cod.").
  const QString& CampoChave() const { return FCampoChave; }
  void SetCampoChave(const QString& v);
  const QString& CampoDescricao() const { return FCampoDescricao; }
  void SetCampoDescricao(const QString& v);
  bool SoPesquisa() const { return FSoPesquisa; }
  void SetSoPesquisa(bool v) { FSoPesquisa = v; }
  int Largura() const { return FLargura; }
  void SetLargura(int v) { FLargura = v; }
  const QString& CamposOrdenacao() const { return FCamposOrdenacao; }
  void SetCamposOrdenacao(const QString& v);
  int FuncaoPermissao() const { return FFuncaoPermissao; }
  void SetFuncaoPermissao(int v) { FFuncaoPermissao = v; }
  int Usuario() const { return FUsuario; }
  void SetUsuario(int v) { FUsuario = v; }
  int Idioma() const { return FIdioma; }
  void SetIdioma(int v) { FIdioma = v; }
  // Overwritten at the start of every search.
  const QString& Tecnologia() const { return FTecnologia; }
  void SetTecnologia(const QString& v) { FTecnologia = v; }
  const QString& BancoDados() const { return FBancoDados; }
  void SetBancoDados(const QString& v) { FBancoDados = v; }
  TComponent* RemoteServer() const { return FRemoteServer; }
  void SetRemoteServer(TComponent* v) { FRemoteServer = v; }
  // Parent window of the dialog (none: a top-level dialog).
  QWidget* JanelaPai() const { return FJanelaPai; }
  void SetJanelaPai(QWidget* v) { FJanelaPai = v; }

  // ---- Public ----
  const QString& Selecionados() const { return FSelecionados; }
  void SetSelecionados(const QString& v) { FSelecionados = v; }
  const QString& DescSelecionados() const { return FDescSelecionados; }
  TStringList& ListaSelecionados() { return FListaSelecionados; }
  TOnExecutaSelRegistro ExecutaSelRegistro;

  // True when the user confirmed (or, with SoPesquisa, when the lookup ran); false on cancel or
  // without the permission. pRealizarPesquisa false reuses the result BuscaRegistro left open.
  bool Execute(bool pRealizarPesquisa = true);
  // Opens the query and returns a snapshot of the settings with the open result (the caller
  // frees the snapshot; the result stays with the component).
  std::unique_ptr<TPropriedadesSelResgistro> BuscaRegistro();
  bool PossuiPermissao();

  // ---- Result text ----
  static QString MontaSelecionados(const QStringList& Chaves, const QString& SeparadorRegistros, bool ChaveTipoString,
                                   const QString& SeparadorCampos);
  static QStringList DesmontaSelecionados(const QString& Selecionados, const QString& SeparadorRegistros,
                                          bool ChaveTipoString, const QString& SeparadorCampos);
  static QStringList SeparaCampos(const QString& Texto);
  // The key of the current record of DataSet: the text of each key field, joined by "<|>".
  static QString ChaveRegistro(const TDataSet& DataSet, const QStringList& Campos);

 private:
  void DefineTecnologia();
  TDataSet* AbreConsulta();
  QString MensagemPermissao() const;

  TSQLConnection* FConnection = nullptr;
  QString FCaption = QStringLiteral("Selecione um Registro");
  bool FMultiplaEscolha = true;
  bool FChaveTipoString = false;
  QString FCommandText;
  QString FSeparadorCampos = QStringLiteral(";");
  QString FSeparadorRegistros = QStringLiteral(",");
  TCamposColumns FColumns{this};
  int FIndice = 0;
  QString FCampoChave;
  QString FCampoDescricao;
  bool FSoPesquisa = false;
  int FLargura = 411;
  QString FCamposOrdenacao;
  int FFuncaoPermissao = 0;
  int FUsuario = 0;
  int FIdioma = 1;
  QString FTecnologia;
  QString FBancoDados;
  TComponent* FRemoteServer = nullptr;
  QWidget* FJanelaPai = nullptr;

  QString FSelecionados;
  QString FDescSelecionados;
  TStringList FListaSelecionados;

  TSQLDataSet* sdsAux = nullptr;
  TClientDataSet* cdsSelRegistro = nullptr;
};
