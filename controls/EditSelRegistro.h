#pragma once
// The lookup edit: a small edit for a code that must exist in a table, a search button and a
// label with the description of the code typed. The rows of its SELECT are loaded once into a
// client dataset (again only when CommandText changes); the typed key is checked against them
// when the edit is left (an error message, or silent acceptance with LiberaInvalidos), the
// description follows the typing, and the button offers the selection dialog (single choice).
// A key field that is not text accepts only numbers: a letter typed is removed at once. The
// owner sets the SQL and the columns in OnBeforeFind.

#include <QFont>
#include <QFrame>
#include <QString>
#include <QVariant>
#include <QWidget>

#include "controls/CamposColumns.h"
#include "controls/EventosControles.h"
#include "controls/FocoControle.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TClientDataSet;
class TComponent;
class TSQLConnection;

enum TStaticBorderStyle { sbsNone, sbsSingle, sbsSunken };

class TEditSelRegistro : public QWidget {
  Q_OBJECT
 public:
  explicit TEditSelRegistro(QWidget* parent = nullptr);
  ~TEditSelRegistro() override;

  // ---- Parts ----
  QLineEdit* fEditCampo;
  QPushButton* fButton;
  QLabel* fLabelTexto;
  TClientDataSet* fcdsAux;  // the lookup rows

  // ---- Published ----
  TSQLConnection* Connection() const { return FConnection; }
  void SetConnection(TSQLConnection* v) { FConnection = v; }
  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& v) { FCaption = v; }
  const QString& CommandText() const { return FCommandText; }
  void SetCommandText(const QString& v) { FCommandText = v; }
  TCamposColumns& Columns() { return FColumns; }
  void SetColumns(const TCamposColumns& v) { FColumns.Assign(v); }
  int EditWidth() const { return FEditWidth; }
  void SetEditWidth(int v);
  int EditMaxLength() const { return FEditMaxLength; }
  void SetEditMaxLength(int v);
  // The confirmed key text; writing it looks the key up.
  const QString& Text() const { return FTexto; }
  void SetText(const QString& v);
  bool LabelVisible() const;
  void SetLabelVisible(bool v);
  QString LabelCaption() const;
  QFont LabelFont() const;
  void SetLabelFont(const QFont& f);
  const QString& MensagemInvalido() const { return FMensagemInvalido; }
  void SetMensagemInvalido(const QString& v) { FMensagemInvalido = v; }
  const QString& FieldIndex() const { return FFieldIndex; }
  void SetFieldIndex(const QString& v) { FFieldIndex = v; }
  const QString& FieldLabel() const { return FFieldLabel; }
  void SetFieldLabel(const QString& v) { FFieldLabel = v; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v);
  TStaticBorderStyle LabelBorderStyle() const { return FLabelBorderStyle; }
  void SetLabelBorderStyle(TStaticBorderStyle v);
  const QString& Tecnologia() const { return FTecnologia; }
  void SetTecnologia(const QString& v) { FTecnologia = v; }
  const QString& BancoDados() const { return FBancoDados; }
  void SetBancoDados(const QString& v) { FBancoDados = v; }
  bool SomenteMaiusculas() const { return FSomenteMaiusculas; }
  void SetSomenteMaiusculas(bool v) { FSomenteMaiusculas = v; }
  TComponent* RemoteServer() const { return FRemoteServer; }
  void SetRemoteServer(TComponent* v) { FRemoteServer = v; }
  // Title of the dialog's key column (set from Columns); stored with its accents folded.
  const QString& CampoChave() const { return FCampoChave; }
  void SetCampoChave(const QString& v);
  TNotifyEvent OnBeforeFind;
  TNotifyEvent OnAfterFind;

  // ---- Public ----
  QString Selecionados;
  QString DescSelecionados;
  bool LiberaInvalidos = false;
  // The values bound, in order, to the parameters of CommandText; the rows are loaded again when
  // they change.
  QVariantList Valores;
  bool ChaveTipoString() const { return FChaveTipoString; }
  bool Carregada() const { return FAberto; }

  // Upper-case typing when SomenteMaiusculas (loads nothing).
  void Open();
  // Forgets the lookup rows: the next event loads them again.
  void Close();
  void CopiaPropriedades(TEditSelRegistro* pOrigem);
  // Loads the lookup rows (only when CommandText changed or nothing is loaded).
  void AbreConsulta();
  // The selection dialog; true when the user confirmed (Selecionados holds the key).
  bool ExecutaBusca();
  // The inactive-rows filter of the lookup SQL.
  QString VerificaColunaInativo(const QString& pCommandText);
  bool VerificaTipoTelaManutencao();

  void EditExit();
  void EditEnter();
  void BotaoBuscaClick();

 protected:
  virtual void EditChange();
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The lookup row of the edit's text (exact, case-sensitive); false when there is none.
  bool LocalizaChave(const QString& chave);
  // Numeric: not blank and, without "," and ".", only the digits 0 to 9.
  static bool EhNumerico(const QString& texto);
  void MostraDescricao();
  void SetLabelTexto(const QString& t);

  QString FTexto;       // the confirmed text
  QString FTextoLabel;  // the description shown

 private:
  void DisparaAntesBusca();

  TSQLConnection* FConnection = nullptr;
  QString FCaption = QStringLiteral("Selecione um Registro");
  QString FCommandText;
  TCamposColumns FColumns;
  int FEditWidth = 42;
  int FEditMaxLength = -1;
  QString FMensagemInvalido = QStringLiteral("Registro não encontrado!");
  QString FFieldIndex;
  QString FFieldLabel;
  bool FEnabled = true;
  TStaticBorderStyle FLabelBorderStyle = sbsSunken;
  QString FTecnologia;
  QString FBancoDados;
  bool FSomenteMaiusculas = false;
  TComponent* FRemoteServer = nullptr;
  QString FCampoChave;
  bool FChaveTipoString = false;
  QString FSeparadorCampos = QStringLiteral(";");
  QString FSeparadorRegistros = QStringLiteral(",");
  QString FComandoAnterior;
  QVariantList FValoresAnteriores;
  bool FAberto = false;
  bool FSomenteMaiusculasAtiva = false;  // the edit turns typing to upper case (Open)
  TFocoControle m_foco;
};
