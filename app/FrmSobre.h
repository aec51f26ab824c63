#pragma once
// The about box "Sobre": the program's version and build stamp, the database driver, when the
// database last fetched its update scripts, and the versions of the fiscal-document modules found
// beside the program. An ordinary window (not an MDI child) that frees itself when closed.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TClientDataSet;

class TFrmSobre : public QWidget {
 public:
  explicit TFrmSobre(QWidget* parent = nullptr);
  ~TFrmSobre() override;

  void FormCreate();
  void FormShow();
  void Button1Click();
  void btnAlteracoesClick();
  void LimpaModulos();
  void CarregaModulos();

  // The modules listed, in order (file names).
  static QStringList Modulos();
  // The "VersaoModulo" export: three text outputs (UTF-16, NUL-terminated): the version, a text
  // not shown, the build date.
  using TVersaoModulo = void (*)(const char16_t** Versao, const char16_t** Reservado, const char16_t** DtaBuild);
  // The address of the change-notes page (a setting: QUARN_URL_NOTAS_ALTERACOES).
  static QString EnderecoNotasAlteracoes();

  QLabel* Image1;
  QLabel* imgVW;
  QLabel* imgToyota;
  QLabel* imgQuarn;
  QLabel* lblVerPrograma;
  QLabel* lblVersao;
  QLabel* lblDtaComp;
  QLabel* lblDriverConexao;
  QLabel* lblUltimaBuscaScript;
  QPushButton* Button1;
  QTabWidget* PageControl1;
  QWidget* tabBanco;
  QWidget* tabModulo;
  QPushButton* btnAlteracoes;
  QTableWidget* grdModulos;
  std::unique_ptr<TClientDataSet> cdsModulos;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void MostraModulos();
  bool FCentrada = false;
};

// The open about box (cleared when it closes).
extern TFrmSobre* FrmSobre;
