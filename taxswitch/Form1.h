#pragma once
// The work form of the program: the switch of the tax regime of parts and vehicles from ICMS-ST
// to normal ICMS. The user chooses parts or vehicles, the cut-over date, the ICMS rate, the
// selection filters, the data of the inventory-adjustment invoice and the old-to-new tax-code
// pairs, and starts a run. The form keeps its parameters, lookups, checks and saved values; the
// computing is done by the run classes (TApuracaoPecas) it calls.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "taxswitch/ParametrosApuracao.h"

class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;
class TApuracaoBase;
class TArquivosApuracao;
class TServicosNFeAjuste;
struct TNFeAutorizadaAjuste;
class TClientDataSet;
class TDatePicker;
class TDBLookupComboBox;
class TDefaultTela;
class TEditNumero;
class TEmissorNotaAjuste;
class TRadioGroup;
class TSelRegistro;
class TdmConexao;
class TDataSet;
class TfrmSRelInventarioItens;
class TfrmSRelInventarioVeic;
struct TMensagemApuracao;

class TForm1 : public QWidget {
 public:
  // Runs FormCreate. Conexao: the shared connection module (nullptr: dmConexao).
  explicit TForm1(QWidget* parent = nullptr, TdmConexao* Conexao = nullptr);
  ~TForm1() override;

  // Told each time a run, a swap or a report moves the session to the company and dealership of
  // the form's fields (and when a refused run puts it back): the main window's bar follows it.
  std::function<void()> AoMudarSessao;
  // The session's company and dealership := the form's fields (telling AoMudarSessao on a change).
  void SessaoDosCampos();

  // ---- Events ----
  void FormCreate();
  void FormShow();
  // false when the close was abandoned (the Oracle session statement failed).
  bool FormClose();
  void rdgPecVeicClick();
  void btnSairClick();
  void edtCodTransacaoChange();
  void edtCodTransacaoExit();
  void dtsTransacoesDataChange();
  void EdtCodigoTesteExit();
  void chkGeraDefinitivaClick();
  void rgBasePecasOriginaisClick();
  void btnLimpacamposClick();
  void btnLimpacamposVeicClick();
  void btnLimpaCamposNFClick();
  void spbSelGruposClick();
  void SelClassFiscaisClick();
  void btnSelCSTClick();
  void spedTransEntradasClick();
  void spbSelSituacoesClick();
  void spbSelTransacoesClick();
  void btnConProcurarClick();
  void btnGerarClick();
  // Parts inventory book ("Rel.Inventário" of the parts tab), vehicle inventory book and the goods
  // received without ICMS-ST ("Rel.Merc.Sem S.T.-SP"), printed from the dataset files of the last run.
  void btnInventarioClick();
  void btnInventarioVeicClick();
  void btnMerSemSTClick();
  // The tax-code swaps of parts ("Fazer a Troca dos códigos de tributação") and of vehicles
  // ("Fazer a troca dos códigos de tributação"), and the two pairs tabs as they are shown.
  void btnTrocarCodigosdeTributClick();
  void btnTrocarCodigosdeTributVeicClick();
  void TabCodigosTributShow();
  void TabCodigosTributVeicShow();
  // The parts swap is allowed when every dealership of the company of the edits is in the state
  // of the dealership processed (the parts catalogue is one for all of them).
  void VerificaUFRevendas();

  // The company or dealership edit left: when the pair differs from the one the lists were
  // loaded for, the dealership's row and the invoice lists (all lists for another company) are
  // loaded again.
  void edtCodEmpresaRevendaExit();

  // ---- Methods used by the runs ----
  void CarregaListas();
  // The adjustment invoice's lists of the company and dealership of the edits: transactions,
  // transport modes and departments. The transaction typed stays chosen; the department does not,
  // nor the transport mode unless MantemVia.
  void CarregaListasNota(bool MantemVia);
  // The company and dealership edits hold codes (digits, above 0, within an integer); false with
  // a message naming what was typed otherwise.
  bool ConfereEmpresaRevenda();
  // The department is one of the company and dealership of the edits (-1: the dealership has a
  // department of the run's kind).
  bool DepartamentoDaRevenda(int Departamento) const;
  // The form's window at its size (850 x 680), kept within the main window's MDI area.
  void AjustaTamanhoJanela();
  void PreencheTeste();
  // The checks before a run. ConfereCodigos (the program's own checks of the typed codes, when
  // given) runs once the rate and the invoice's fields passed, before the question on the NCM.
  bool ValidaParametros(const std::function<bool()>& ConfereCodigos = {});
  bool ConfereCodTributPecas();
  bool ConfereCodTributVeic();
  void SeparaClassFiscais();
  static QString MontaListaIN(const QString& Texto, const QString& Tipo);
  // The ICMS rate typed in edtAliquota: "17,5" (the session's decimal comma, "." as thousands)
  // or "17.5" (decimal point); false when empty, not a number or outside 0..100.
  static bool LeAliquota(const QString& Texto, double& Valor);
  // The company and dealership of the edits are among those of the logged-in user
  // (GER_USUARIO_REVENDA); without a session there is nothing to check.
  bool UsuarioVinculadoRevenda() const;
  QString ListaCodTribAntEntrada() const;
  QString ListaCodTribAntSaida() const;
  QString ListaCodTribAntVeic() const;
  void MostraAguarde(const QString& Titulo, QWidget* Painel);
  void FechaAguarde();
  // Reads the state, customer, invoice flags and NF-e integration type of the company and
  // dealership of the edits into the form's fields (empty when there is no row).
  void LeDadosRevenda();
  // The run's parameters from the form's controls and fields.
  TParametrosApuracao ParametrosApuracao() const;
  // Creates the parts report options form when there is none, copies the cut-over date into it,
  // closes its dataset and orders it by group, brand and NCM.
  void PreparaRelInventarioItens();
  // Opens the parts ("P", any value but "V") or the vehicle ("V") inventory book on its file.
  // DoTeste: the preview at the end of a trial run, of that run's own files; otherwise the book of
  // the switch of the company, dealership and date of the edits.
  void AbreRelInventario(const QString& Tipo, bool DoTeste = false);
  // Enables the report buttons when both dataset files of a parts run are in the working folder,
  // and opens the group rows (cdsInventarioPorGrupo) on their file.
  void VerificaArquivosRelatorio();
  // The form's base date as the run records write it (dd/mm/yyyy).
  QString DataBaseRelatorio() const;

  // ---- Services the main window hands in ----
  // The saved-screen-values service of the main window (nullptr: the form keeps its own).
  void SetDefaultTela(TDefaultTela* v) { FDefaultTelaExterno = v; }
  // The find-one-customer dialog of the supplier search: the chosen customer code, or -1.
  std::function<int()> BuscaUmCliente;
  // The adjustment invoice of a definitive run (unset: the standard one on the general server).
  std::function<std::unique_ptr<TEmissorNotaAjuste>(const TParametrosApuracao&)> CriaEmissorNota;
  // The modules a printable invoice is issued through (accounting, developer company, NF-e,
  // DANFE, e-mail), made for each definitive run. Unset or null: a printable invoice is not
  // issued and its run is rolled back with that reason.
  std::function<std::unique_ptr<TServicosNFeAjuste>(const TParametrosApuracao&)> CriaServicosNFe;
  // Where a process log line goes while the pairs are checked (set during a run).
  std::function<void(const QString&)> GravaLinhaLog;

  // ---- A run going (Form1Execucao.cpp) ----
  // While a run or a swap of this form is going, "Executar", the swap buttons and closing the
  // window are refused with a line in lblStatusExecucao; the running run is not touched.
  bool EmExecucao() const { return FEmExecucao; }
  // true (and the status line says why) when a run is going.
  bool RecusaDuranteExecucao(const QString& Acao);
  // The dealership's adjustment NF-e still waiting for the authority, sent again (definitive
  // runs, under the run's lock, before the selection).
  void EnviaNFePendentes(TArquivosApuracao& Arquivos, TServicosNFeAjuste* Servicos, int Empresa, int Revenda);
  // The key and stored XML of a note authorised late, where the transmission's answer has none.
  void LeNFeAutorizada(TNFeAutorizadaAjuste& Nota);

  // How the form's last run or swap ended, for the start that scheduled it: kept in the form's
  // property "SituacaoExecucao" (an int of TSituacaoExecucao) until the next one.
  enum TSituacaoExecucao { seNenhuma = 0, seConcluida = 1, seNadaAFazer = 2, seRecusada = 3, seFalhou = 4 };
  static inline const char* const kPropriedadeSituacao = "SituacaoExecucao";
  void RegistraSituacao(TSituacaoExecucao Situacao);
  // A run's end: failed (refused before it started, or rolled back), nothing to do (nothing
  // selected, already switched, nothing credited), or concluded.
  static TSituacaoExecucao SituacaoDe(bool Erro, bool Abandonada, bool NadaGravado);

  // ---- Form state ----
  bool Erro = false;
  bool bPvDebugando = false;
  QString UFRevenda;  // of the dealership of the edits, read at FormShow and again at each run
  int iPvClienteRevenda = 0;
  bool bPVImprimeNFAjusteInv = false;
  bool bPvUsaNFeletronica = false;
  QString sPvTipoIntegracao;
  std::array<QString, 10> CodTribAnt;  // CodTribAnt1..CodTribAnt10
  std::array<QString, 10> CodTribNov;  // CodTribNov1..CodTribNov10
  bool bPvPodeTrocarCodTribut = true;
  bool bPvSoAtualizaCodTributPecas = false;
  bool bPvSoAtualizaCodTributVeic = false;
  std::array<QString, 10> aPvSelectIn;
  bool bPvChamouTratamentoOracelForce = false;
  bool bPvForce = false;
  QDialog* mform = nullptr;
  QWidget* mlbl = nullptr;
  // The parts report options form while it is open (it frees itself when closed).
  QPointer<TfrmSRelInventarioItens> frmSRelInventarioItens;
  QPointer<TfrmSRelInventarioVeic> frmSRelInventarioVeic;
  // Group rows of the last parts run ("Apur_ICMS_Grupo.XML"), printed in the inventory summary.
  TClientDataSet* cdsInventarioPorGrupo = nullptr;

  // ---- Controls (object names as the component names) ----
  QTabWidget* PgePrincipal;
  QWidget* tsPecas;
  QWidget* tsCodTribPecas;
  QWidget* tsVeiculos;
  QWidget* tsCodTribVeic;
  QWidget* tsAndamento;
  QWidget* pnlComum;
  TRadioGroup* rdgPecVeic;
  TDatePicker* dtAnoMes;
  TEditNumero* edtAliquota;
  QLineEdit* edtClassFiscais;
  QToolButton* SelClassFiscais;
  QLabel* lblCodigoTeste;
  QLineEdit* EdtCodigoTeste;
  QLineEdit* edtCodigosTribut;
  QToolButton* btnSelCST;
  QLabel* lblTransEntradas;
  QLineEdit* edtTransEntradas;
  QToolButton* spedTransEntradas;
  QLineEdit* edtCodEmpresa;
  QLineEdit* edtCodRevenda;
  QCheckBox* ckbIntegraPisCofins;
  QCheckBox* chkGeraDefinitiva;
  QLineEdit* edtGrupos;
  QToolButton* spbSelGrupos;
  TRadioGroup* rdgSelecionarGrupos;
  QLineEdit* edtFornecedores;
  QToolButton* btnConProcurar;
  TRadioGroup* rgBasePecasOriginais;
  TRadioGroup* rgCasoNaoTemBaseICMSRetUltCompra;
  QLineEdit* edtSituacoes;
  QToolButton* spbSelSituacoes;
  QLineEdit* edtTipoTransacao;
  QToolButton* spbSelTransacoes;
  TRadioGroup* RdgTipoVeiculo;
  TDBLookupComboBox* dblckTransacao;
  QLineEdit* edtCodTransacao;
  TDBLookupComboBox* dblckDepartamento;
  TDBLookupComboBox* dblckViaTransporte;
  TDatePicker* dpDataNFInvent;
  std::array<TDBLookupComboBox*, 10> LcCodTribAnt;
  std::array<TDBLookupComboBox*, 10> LcCodTribNov;
  std::array<TDBLookupComboBox*, 5> LcCodTribAntVeic;
  std::array<TDBLookupComboBox*, 5> LcCodTribNovVeic;
  QCheckBox* ckbUsarEstesCodTribut;
  QCheckBox* ckbUsarEstesCodTributVeic;
  QPushButton* btnLimpacampos;
  QPushButton* btnLimpacamposVeic;
  QPushButton* btnTrocarCodigosdeTribut;
  QPushButton* btnTrocarCodigosdeTributVeic;
  QLabel* lblAtencaoTrocaCodTribut;
  QPushButton* btnLimpaCamposNF;
  QPushButton* btnGerar;
  QPushButton* btnSair;
  QPushButton* btnRelInventario;
  QPushButton* btnRelInventarioVeic;
  QPushButton* btnRelMercSemST;
  QLabel* lblVerificaCFOP;
  QWidget* pnlProgressao;
  QProgressBar* pbProgressao;
  QWidget* pnlAndamento;
  QLabel* lblMensagem;
  QLabel* lblEmissao;
  QLabel* lblStatusExecucao;
  TSelRegistro* SelRegistro1;
  TSelRegistro* SelecionaRegistros;

 protected:
  void showEvent(class QShowEvent* e) override;
  void closeEvent(class QCloseEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void CriaControles();
  // The pages scroll as far as the page shown needs: the hidden pages leave its size.
  void TamanhoDaPaginaAtual();
  bool CarregaLookup(TDBLookupComboBox& Lookup, const QString& Comando, const QVariantList& Valores,
                     const QString& Chave, const QString& Lista, bool* Vazio = nullptr);
  void Seleciona(TSelRegistro& Sel, QLineEdit& Edit, const QString& Comando, const QString& CampoChave, bool ChaveTexto,
                 const QStringList& Colunas, const QList<int>& Larguras, const QString& SepCampos,
                 const QString& SepRegistros, const QString& Caption = QString());
  bool ConfereCodTribut(int Primeiro, int Quantos, TDBLookupComboBox* const* Antigos, TDBLookupComboBox* const* Novos,
                        const QStringList& TextosAntigos, const QStringList& TextosNovos);
  TDefaultTela& DefaultTela();
  QString PastaTrabalho() const;
  // Shows the options form on the parts dataset file, or says the file is missing.
  void MostraRelInventarioItens(bool DoTeste = false);
  // The dataset file the reports print (ArquivoDoRelatorio); empty, with Recusa, when none may.
  QString ArquivoDoRelatorio(bool Veiculos, bool DoTeste, QString& Recusa);
  // The checks before a run: the company and dealership codes, then ValidaParametros, whose
  // question on the NCM comes after the user's access to the dealership and ConfereCodigos.
  bool ValidaExecucao(const std::function<bool()>& ConfereCodigos);
  // The vehicles run of "Executar" (the options form's vehicle dataset gives the list).
  void ProcessaVeiculos(const TParametrosApuracao& P, TEmissorNotaAjuste* Emissor,
                        std::function<bool(const std::function<bool()>&)> Valida);
  // The progress panel over n items, and one step.
  void IniciaProgresso(int n);
  void AvancaProgresso();
  // The progress panel's hooks on a run or a swap.
  template <class T>
  void LigaProgresso(T& Alvo);
  // The hooks a run (or the selection of a swap) gets from the form: the tax-code check Confere,
  // its lines in the run's process log, the focus on Foco when it fails and, with GuardaPares,
  // the pairs it captured given to the run; and the progress panel.
  void LigaApuracao(TApuracaoBase& Run, bool (TForm1::*Confere)(), QWidget* Foco, bool GuardaPares);
  // Shows a run's messages; the inventory (Tipo "P" or "V") opens before the last one.
  void MostraMensagens(const std::vector<TMensagemApuracao>& Mensagens, bool AbreRelatorio, const QString& Tipo,
                       bool DoTeste = false);
  int Empresa() const;
  int Revenda() const;
  bool Veiculos() const;

  TdmConexao* FConexao;
  TDefaultTela* FDefaultTelaExterno = nullptr;
  std::unique_ptr<TDefaultTela> FDefaultTela;
  std::unique_ptr<TClientDataSet> FcdsInventarioPorGrupo;
  bool FMostrou = false;
  // The size AjustaTamanhoJanela gave the child window, and the area it follows while cut.
  QSize FTamanhoDado;
  QPointer<QWidget> FSegueArea;
  bool FCarregandoTransacao = false;
  bool FNaBaseClick = false;
  int FEmpresaListas = -1, FRevendaListas = -1;  // the pair the lists were loaded for
  bool FEmExecucao = false;
  // The pending NF-e step of the run "Executar" started (set for the length of the click).
  std::function<void(TArquivosApuracao&)> FAntesDaSelecao;
};
