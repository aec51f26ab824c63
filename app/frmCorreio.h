#pragma once
// The internal mailbox (an MDI child of the main window): received, sent and deleted messages of
// GER_MENSAGEM through the general data module's lists, the read mark, compose, reply, forward,
// delete (for good in the trash only with function 342), the polling options, the print of the
// current message through the report engine and the counter-service requests.
#include <QString>
#include <QWidget>

#include "platform/rtl/SysUtils.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TClientDataSet;
class TDataSource;
class TDBGridQel;
class TfrmNovaMensagem;

class TfrmCorreio : public QWidget {
 public:
  explicit TfrmCorreio(QWidget* parent = nullptr);
  ~TfrmCorreio() override;

  QTabWidget* pgeCaixa;
  QWidget* tbsEntrada;
  QWidget* tbsEnviados;
  QWidget* tbsLixeira;
  TDBGridQel* grdEntrada;
  TDBGridQel* grdEnviados;
  TDBGridQel* grdLixeira;
  QPlainTextEdit* mmoMensagem;
  QCheckBox* ckbTodas;
  QPushButton *btnNova, *btnExcluir, *btnEncaminhar, *btnOpcoes, *btnResponder, *btnReceber, *btnFechar,
      *btnImprimeEmail;
  TDataSource* dtsMensagemRec;
  TDataSource* dtsMensagemEnv;
  QString CampoIndice;

  // Opens a message list (received or sent) of the session user from the start date.
  static void AbreLista(TClientDataSet& Lista, bool Todas);
  // NOME of GER_USUARIO for the code (empty when none).
  static void BuscaNomeUsuario(const QString& Usuario, QString& Nome);
  // The header of a message: the name, a line break, the weekday, ", " and the date-time text.
  static QString Cabecalho(const QString& Nome, TDateTime Quando);

  void FormShow();
  void btnReceberClick();
  // After a user change: the mailbox reloaded for the session's new user.
  void NovaSessao();
  void pgeCaixaChange();
  void btnNovaClick();
  void btnResponderClick();
  void btnEncaminharClick();
  void btnExcluirClick();
  // The current message of the showing page to the report preview.
  void btnImprimeEmailClick();
  void btnOpcoesClick();
  void btnFecharClick();
  void ckbTodasClick();
  void MarcaComoLida();
  // A double click on a received message: a counter-service request ("Solicitação Atendimento "
  // in the subject) puts its contact, the subject from its 25th character on, into the parts
  // counter form's contact edit ("frmRecepcaoPecas", "edtContato") of the main window, opening
  // that form first through its menu item ("Peças" > "Atendimento Balcão") when it is not open.
  // Nothing happens when the form, its edit or the item is missing.
  void grdEntradaDblClick();
  // The compose window opened by the last new/reply/forward (for tests while it is open).
  TfrmNovaMensagem* Composicao() const { return FComposicao; }

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  TClientDataSet& Recebidas() const;
  TClientDataSet& Enviadas() const;
  TClientDataSet& ListaDaPagina() const;
  void Compoe(const QString& Para, const QString& Assunto, const QString& Texto);
  void AtualizaMemo();
  void AplicaOuMantem(TClientDataSet& Lista);
  bool FMarcando = false;
  // A message of "Entrada" was picked (clicked, or moved to in the grid) since the page was set:
  // until then the reading pane is empty and nothing is marked read.
  bool FEscolhida = false;
  bool FMostrado = false;
  TfrmNovaMensagem* FComposicao = nullptr;
};
