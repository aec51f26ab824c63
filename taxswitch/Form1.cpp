#include "taxswitch/Form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "billing/dmFaturamento.h"
#include "controls/CamposColumns.h"
#include "controls/DatePicker.h"
#include "controls/EditNumero.h"
#include "controls/SelRegistro.h"
#include "core/Aplicacao.h"
#include "core/SQLDataSetQuarn.h"
#include "core/dmConexao.h"
#include "forms/BuscaUmCliente.h"
#include "forms/DBLookupComboBox.h"
#include "forms/DefaultTela.h"
#include "forms/RadioGroup.h"
#include "general/dmGeralServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/ui/Dialogs.h"
#include "taxswitch/ApuracaoPecas.h"
#include "taxswitch/ApuracaoVeiculos.h"
#include "taxswitch/ArquivosApuracao.h"
#include "taxswitch/EmissorNotaAjuste.h"
#include "taxswitch/EmissorNotaAjustePadrao.h"
#include "taxswitch/NotaAjuste.h"
#include "taxswitch/ServicosNFeAjuste.h"
#include "taxswitch/ServicosNFeAjusteQuarn.h"
#include "general/functions/dmFuncoesGerais.h"
#include "taxswitch/RelSInventarioItens.h"
#include "taxswitch/RelSInventarioVeic.h"
#include "taxswitch/TrocaCodigosTributacao.h"
#include "util/QelUtils.h"

Q_LOGGING_CATEGORY(lcForm1, "quarn.taxswitch.form1")

namespace {

const QString kMsgCodTribut = QStringLiteral(
    "É preciso informar códigos de tributação antigos e os seus respectivos códigos novos para poder gerar o "
    "arquivo!");

QToolButton* Botao(QWidget* pai, const QString& nome) {
  auto* b = new QToolButton(pai);
  b->setObjectName(nome);
  b->setText(QStringLiteral("..."));
  return b;
}

QLineEdit* Edit(QWidget* pai, const QString& nome, bool soLeitura = false) {
  auto* e = new QLineEdit(pai);
  e->setObjectName(nome);
  e->setReadOnly(soLeitura);
  return e;
}

TRadioGroup* Grupo(QWidget* pai, const QString& nome, const QString& titulo, const QStringList& itens, int indice) {
  auto* g = new TRadioGroup(titulo, pai);
  g->setObjectName(nome);
  g->SetItems(itens);
  g->SetItemIndex(indice);
  return g;
}

TDBLookupComboBox* Lookup(QWidget* pai, const QString& nome) {
  auto* l = new TDBLookupComboBox(pai);
  l->setObjectName(nome);
  return l;
}

// The key of a lookup as an integer, -1 when none is chosen.
int Chave(const TDBLookupComboBox* l) {
  const QVariant v = l->KeyValue();
  if (v.isNull() || !v.isValid()) return -1;
  bool ok = false;
  const int k = v.toInt(&ok);
  return ok ? k : -1;
}

QWidget* Linha(QWidget* pai, std::initializer_list<QWidget*> ws) {
  auto* w = new QWidget(pai);
  // Named, so that the saved screen values walk into it.
  w->setObjectName(QStringLiteral("pnl") + (*ws.begin())->objectName());
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  for (QWidget* x : ws) {
    x->setParent(w);
    l->addWidget(x);
  }
  return w;
}

// The session follows the edits for one run ("Executar" or a swap); a run its checks refused
// (Recusada) is put back, by Volta, where the session was before the click.
struct TSessaoDaExecucao {
  TSessaoDaExecucao(int Empresa, int Revenda)
      : EmpresaSessao(Aplicacao ? Aplicacao->Empresa() : 0), RevendaSessao(Aplicacao ? Aplicacao->Revenda() : 0) {
    if (Aplicacao) {
      Aplicacao->SetEmpresa(Empresa);
      Aplicacao->SetRevenda(Revenda);
    }
  }
  void Volta() const {
    if (!Recusada || !Aplicacao) return;
    Aplicacao->SetEmpresa(EmpresaSessao);
    Aplicacao->SetRevenda(RevendaSessao);
  }
  const int EmpresaSessao, RevendaSessao;
  bool Recusada = false;
};

}  // namespace

TForm1::TForm1(QWidget* parent, TdmConexao* Conexao) : QWidget(parent), FConexao(Conexao ? Conexao : dmConexao) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Decretos de Troca da tributação de Substituição Tributária par ICMS Normal"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  FcdsInventarioPorGrupo = std::make_unique<TClientDataSet>();
  cdsInventarioPorGrupo = FcdsInventarioPorGrupo.get();
  cdsInventarioPorGrupo->SetName(QStringLiteral("cdsInventarioPorGrupo"));
  CriaControles();
  FormCreate();
}

TForm1::~TForm1() {
  delete frmSRelInventarioItens.data();  // it reads cdsInventarioPorGrupo
  FechaAguarde();
  delete SelRegistro1;
  delete SelecionaRegistros;
}

// ---- Controls ----

void TForm1::CriaControles() {
  auto* raiz = new QVBoxLayout(this);
  // The pages scroll inside the form, so that it fits a small screen (1366 x 768) with the
  // progress bar and the buttons always in view below them.
  auto* rolagem = new QScrollArea(this);
  rolagem->setObjectName(QStringLiteral("sbxPrincipal"));
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  PgePrincipal = new QTabWidget;
  PgePrincipal->setObjectName(QStringLiteral("PgePrincipal"));
  rolagem->setWidget(PgePrincipal);
  raiz->addWidget(rolagem, 1);

  tsPecas = new QWidget;
  tsPecas->setObjectName(QStringLiteral("tsPecas"));
  tsCodTribPecas = new QWidget;
  tsCodTribPecas->setObjectName(QStringLiteral("tsCodTribPecas"));
  tsVeiculos = new QWidget;
  tsVeiculos->setObjectName(QStringLiteral("tsVeiculos"));
  tsCodTribVeic = new QWidget;
  tsCodTribVeic->setObjectName(QStringLiteral("tsCodTribVeic"));
  tsAndamento = new QWidget;
  tsAndamento->setObjectName(QStringLiteral("tsAndamento"));
  PgePrincipal->addTab(tsPecas, QStringLiteral("Peças"));
  PgePrincipal->addTab(tsCodTribPecas, QStringLiteral("Escolha dos Códigos de Tributação para Trocar"));
  PgePrincipal->addTab(tsVeiculos, QStringLiteral("Veículos"));
  PgePrincipal->addTab(tsCodTribVeic, QStringLiteral("Escolha dos Códigos de Tributação para Trocar"));
  PgePrincipal->addTab(tsAndamento, QStringLiteral("Andamento"));
  new QVBoxLayout(tsPecas);
  new QVBoxLayout(tsVeiculos);

  // The parameters common to parts and vehicles: a panel that moves into the visible main tab.
  pnlComum = new QWidget(tsPecas);
  pnlComum->setObjectName(QStringLiteral("pnlComum"));
  auto* fc = new QFormLayout(pnlComum);
  rdgPecVeic = Grupo(pnlComum, QStringLiteral("rdgPecVeic"), QStringLiteral("Efetuar troca em"),
                     {QStringLiteral("Peças"), QStringLiteral("Veículos")}, 0);
  rdgPecVeic->SetColumns(2);
  rdgPecVeic->OnClick = [this] { rdgPecVeicClick(); };
  fc->addRow(rdgPecVeic);
  dtAnoMes = new TDatePicker(pnlComum);
  dtAnoMes->setObjectName(QStringLiteral("dtAnoMes"));
  dtAnoMes->SetDate(EncodeDate(2021, 7, 1));
  fc->addRow(QStringLiteral("Data Base  para calcular o Novo Estoque Inicial:"), dtAnoMes);
  edtAliquota = new TEditNumero(pnlComum);
  edtAliquota->setObjectName(QStringLiteral("edtAliquota"));
  edtAliquota->SetMascaraEdicao(QStringLiteral("##0.00"));
  edtAliquota->SetDisplayFormat(QStringLiteral("##0.00"));
  fc->addRow(QStringLiteral("Alíquota ICMS:"), edtAliquota);
  edtClassFiscais = Edit(pnlComum, QStringLiteral("edtClassFiscais"), true);
  SelClassFiscais = Botao(pnlComum, QStringLiteral("SelClassFiscais"));
  connect(SelClassFiscais, &QToolButton::clicked, this, [this] { SelClassFiscaisClick(); });
  fc->addRow(QStringLiteral("Classificações Fiscais:"), Linha(pnlComum, {edtClassFiscais, SelClassFiscais}));
  lblCodigoTeste = new QLabel(QStringLiteral("Cód. Interno  Peça para testes:"), pnlComum);
  lblCodigoTeste->setObjectName(QStringLiteral("lblCodigoTeste"));
  EdtCodigoTeste = Edit(pnlComum, QStringLiteral("EdtCodigoTeste"));
  connect(EdtCodigoTeste, &QLineEdit::editingFinished, this, [this] { EdtCodigoTesteExit(); });
  fc->addRow(lblCodigoTeste, EdtCodigoTeste);
  edtCodigosTribut = Edit(pnlComum, QStringLiteral("edtCodigosTribut"), true);
  btnSelCST = Botao(pnlComum, QStringLiteral("btnSelCST"));
  connect(btnSelCST, &QToolButton::clicked, this, [this] { btnSelCSTClick(); });
  fc->addRow(QStringLiteral("Códigos de Tributação:"), Linha(pnlComum, {edtCodigosTribut, btnSelCST}));
  lblTransEntradas =
      new QLabel(QStringLiteral("Transações para buscar a última nota de compra selecionadas:"), pnlComum);
  lblTransEntradas->setObjectName(QStringLiteral("lblTransEntradas"));
  edtTransEntradas = Edit(pnlComum, QStringLiteral("edtTransEntradas"), true);
  spedTransEntradas = Botao(pnlComum, QStringLiteral("spedTransEntradas"));
  connect(spedTransEntradas, &QToolButton::clicked, this, [this] { spedTransEntradasClick(); });
  fc->addRow(lblTransEntradas, Linha(pnlComum, {edtTransEntradas, spedTransEntradas}));
  edtCodEmpresa = Edit(pnlComum, QStringLiteral("edtCodEmpresa"));
  edtCodEmpresa->setText(QStringLiteral("1"));
  edtCodRevenda = Edit(pnlComum, QStringLiteral("edtCodRevenda"));
  edtCodRevenda->setText(QStringLiteral("1"));
  fc->addRow(QStringLiteral("Empresa / Revenda:"), Linha(pnlComum, {edtCodEmpresa, edtCodRevenda}));
  connect(edtCodEmpresa, &QLineEdit::editingFinished, this, [this] { edtCodEmpresaRevendaExit(); });
  connect(edtCodRevenda, &QLineEdit::editingFinished, this, [this] { edtCodEmpresaRevendaExit(); });
  chkGeraDefinitiva =
      new QCheckBox(QStringLiteral("Geração Definitiva - Atualizando as Tabelas e Gera N.F. Ajuste Inv."), pnlComum);
  chkGeraDefinitiva->setObjectName(QStringLiteral("chkGeraDefinitiva"));
  connect(chkGeraDefinitiva, &QCheckBox::clicked, this, [this] { chkGeraDefinitivaClick(); });
  fc->addRow(chkGeraDefinitiva);
  ckbIntegraPisCofins = new QCheckBox(QStringLiteral("Integra SPED Contribuições (PIS/COFINS)"), pnlComum);
  ckbIntegraPisCofins->setObjectName(QStringLiteral("ckbIntegraPisCofins"));
  ckbIntegraPisCofins->setEnabled(false);
  fc->addRow(ckbIntegraPisCofins);
  // The adjustment invoice.
  auto* gbNF = new QGroupBox(QStringLiteral("N.F. de Ajuste de Inventário"), pnlComum);
  gbNF->setObjectName(QStringLiteral("gbNotaAjuste"));
  auto* fn = new QFormLayout(gbNF);
  edtCodTransacao = Edit(gbNF, QStringLiteral("edtCodTransacao"));
  connect(edtCodTransacao, &QLineEdit::textEdited, this, [this](const QString& t) {
    const QString maiusculo = t.toUpper();
    if (maiusculo != t) edtCodTransacao->setText(maiusculo);
    edtCodTransacaoChange();
  });
  connect(edtCodTransacao, &QLineEdit::editingFinished, this, [this] { edtCodTransacaoExit(); });
  dblckTransacao = Lookup(gbNF, QStringLiteral("dblckTransacao"));
  connect(dblckTransacao, &QComboBox::currentIndexChanged, this, [this] { dtsTransacoesDataChange(); });
  fn->addRow(QStringLiteral("Transação:"), Linha(gbNF, {edtCodTransacao, dblckTransacao}));
  dblckDepartamento = Lookup(gbNF, QStringLiteral("dblckDepartamento"));
  fn->addRow(QStringLiteral("Departamento:"), dblckDepartamento);
  dblckViaTransporte = Lookup(gbNF, QStringLiteral("dblckViaTransporte"));
  fn->addRow(QStringLiteral("Via de Transporte:"), dblckViaTransporte);
  dpDataNFInvent = new TDatePicker(gbNF);
  dpDataNFInvent->setObjectName(QStringLiteral("dpDataNFInvent"));
  dpDataNFInvent->SetDate(EncodeDate(2021, 6, 30));
  fn->addRow(QStringLiteral("Data para a geração da NF:"), dpDataNFInvent);
  btnLimpaCamposNF = new QPushButton(QStringLiteral("Limpar"), gbNF);
  btnLimpaCamposNF->setObjectName(QStringLiteral("btnLimpaCamposNF"));
  connect(btnLimpaCamposNF, &QPushButton::clicked, this, [this] { btnLimpaCamposNFClick(); });
  fn->addRow(btnLimpaCamposNF);
  fc->addRow(gbNF);
  lblVerificaCFOP = new QLabel(QStringLiteral("Verifica Mapeamento do CFOP."), pnlComum);
  lblVerificaCFOP->setObjectName(QStringLiteral("lblVerificaCFOP"));
  lblVerificaCFOP->setVisible(false);
  fc->addRow(lblVerificaCFOP);
  tsPecas->layout()->addWidget(pnlComum);

  // Parts.
  auto* pnlPecas = new QWidget(tsPecas);
  pnlPecas->setObjectName(QStringLiteral("pnlPecas"));
  auto* fp = new QFormLayout(pnlPecas);
  edtGrupos = Edit(pnlPecas, QStringLiteral("edtGrupos"));
  spbSelGrupos = Botao(pnlPecas, QStringLiteral("spbSelGrupos"));
  connect(spbSelGrupos, &QToolButton::clicked, this, [this] { spbSelGruposClick(); });
  fp->addRow(QStringLiteral("Grupos:"), Linha(pnlPecas, {edtGrupos, spbSelGrupos}));
  rdgSelecionarGrupos = Grupo(
      pnlPecas, QStringLiteral("rdgSelecionarGrupos"), QStringLiteral("Selecionar os Grupos:"),
      {QStringLiteral("Somente da Empresa que estou Logado"), QStringLiteral("de Todas as Empresas Cadastradas")}, 0);
  fp->addRow(rdgSelecionarGrupos);
  edtFornecedores = Edit(pnlPecas, QStringLiteral("edtFornecedores"));
  btnConProcurar = Botao(pnlPecas, QStringLiteral("btnConProcurar"));
  connect(btnConProcurar, &QToolButton::clicked, this, [this] { btnConProcurarClick(); });
  fp->addRow(QStringLiteral("Fornecedores:"), Linha(pnlPecas, {edtFornecedores, btnConProcurar}));
  rgBasePecasOriginais =
      Grupo(pnlPecas, QStringLiteral("rgBasePecasOriginais"), QStringLiteral("Usar como Base de Cálculo da Operação"),
            {QStringLiteral("Base ICMS Retido última Compra"), QStringLiteral("Custo Médio")}, 0);
  rgBasePecasOriginais->OnClick = [this] { rgBasePecasOriginaisClick(); };
  fp->addRow(rgBasePecasOriginais);
  rgCasoNaoTemBaseICMSRetUltCompra = Grupo(
      pnlPecas, QStringLiteral("rgCasoNaoTemBaseICMSRetUltCompra"),
      QStringLiteral("Caso não encontre Base ICMS Retido última Compra?"),
      {QStringLiteral("Desconsiderar o ajuste para este item;"), QStringLiteral("Considerar o Custo Médio do item;")},
      1);
  rgCasoNaoTemBaseICMSRetUltCompra->OnClick = [this] { rgBasePecasOriginaisClick(); };
  fp->addRow(rgCasoNaoTemBaseICMSRetUltCompra);
  tsPecas->layout()->addWidget(pnlPecas);

  // Vehicles.
  auto* pnlVeiculos = new QWidget(tsVeiculos);
  pnlVeiculos->setObjectName(QStringLiteral("pnlVeiculos"));
  auto* fv = new QFormLayout(pnlVeiculos);
  edtSituacoes = Edit(pnlVeiculos, QStringLiteral("edtSituacoes"));
  spbSelSituacoes = Botao(pnlVeiculos, QStringLiteral("spbSelSituacoes"));
  connect(spbSelSituacoes, &QToolButton::clicked, this, [this] { spbSelSituacoesClick(); });
  fv->addRow(QStringLiteral("Situações:"), Linha(pnlVeiculos, {edtSituacoes, spbSelSituacoes}));
  edtTipoTransacao = Edit(pnlVeiculos, QStringLiteral("edtTipoTransacao"));
  spbSelTransacoes = Botao(pnlVeiculos, QStringLiteral("spbSelTransacoes"));
  connect(spbSelTransacoes, &QToolButton::clicked, this, [this] { spbSelTransacoesClick(); });
  fv->addRow(QStringLiteral("Transações:"), Linha(pnlVeiculos, {edtTipoTransacao, spbSelTransacoes}));
  RdgTipoVeiculo = Grupo(pnlVeiculos, QStringLiteral("RdgTipoVeiculo"), QStringLiteral("Tipos de Veículo"),
                         {QStringLiteral("Novos"), QStringLiteral("Usados"), QStringLiteral("Todos")}, 0);
  fv->addRow(RdgTipoVeiculo);
  tsVeiculos->layout()->addWidget(pnlVeiculos);

  // The parts pairs.
  auto* gp = new QGridLayout(tsCodTribPecas);
  gp->addWidget(new QLabel(QStringLiteral("Código Tributação de ENTRADA"), tsCodTribPecas), 0, 0, 1, 2);
  gp->addWidget(new QLabel(QStringLiteral("Código Tributação de SAÍDA"), tsCodTribPecas), 0, 2, 1, 2);
  for (int i = 0; i < 10; ++i) {
    LcCodTribAnt[i] = Lookup(tsCodTribPecas, QStringLiteral("LcCodTribAnt%1").arg(i + 1));
    LcCodTribNov[i] = Lookup(tsCodTribPecas, QStringLiteral("LcCodTribNov%1").arg(i + 1));
    const int col = i < 5 ? 0 : 2;
    gp->addWidget(LcCodTribAnt[i], 1 + i % 5, col);
    gp->addWidget(LcCodTribNov[i], 1 + i % 5, col + 1);
  }
  // The question is long for the tab's width: it is shown on two lines.
  ckbUsarEstesCodTribut = new QCheckBox(
      QStringLiteral("Usar os códigos de tributação antigos, informados abaixo,\n"
                     "na seleção das peças para trocar os códigos de tributação?"),
      tsCodTribPecas);
  ckbUsarEstesCodTribut->setObjectName(QStringLiteral("ckbUsarEstesCodTribut"));
  connect(ckbUsarEstesCodTribut, &QCheckBox::clicked, this, [this] { chkGeraDefinitivaClick(); });
  gp->addWidget(ckbUsarEstesCodTribut, 6, 0, 1, 2);
  btnLimpacampos = new QPushButton(QStringLiteral("Limpar"), tsCodTribPecas);
  btnLimpacampos->setObjectName(QStringLiteral("btnLimpacampos"));
  connect(btnLimpacampos, &QPushButton::clicked, this, [this] { btnLimpacamposClick(); });
  gp->addWidget(btnLimpacampos, 6, 3);
  btnTrocarCodigosdeTribut = new QPushButton(QStringLiteral("Fazer a Troca dos códigos de tributação"), tsCodTribPecas);
  btnTrocarCodigosdeTribut->setObjectName(QStringLiteral("btnTrocarCodigosdeTribut"));
  connect(btnTrocarCodigosdeTribut, &QPushButton::clicked, this, [this] { btnTrocarCodigosdeTributClick(); });
  gp->addWidget(btnTrocarCodigosdeTribut, 7, 0, 1, 4);
  lblAtencaoTrocaCodTribut = new QLabel(
      QStringLiteral("Atenção:\r\nSó será feita a troca dos códigos de tributação antigos pelos novos, se todas as "
                     "filiais desta empresa \r\npertencerem ao mesmo estado. \r\nIsso se faz necessário, pois o "
                     "cadastro de itens é único para todas as filiais.\r\n\r\n"),
      tsCodTribPecas);
  lblAtencaoTrocaCodTribut->setObjectName(QStringLiteral("lblAtencaoTrocaCodTribut"));
  lblAtencaoTrocaCodTribut->setWordWrap(true);
  gp->addWidget(lblAtencaoTrocaCodTribut, 8, 0, 1, 4);

  // The vehicle pairs.
  auto* gv = new QGridLayout(tsCodTribVeic);
  gv->addWidget(new QLabel(QStringLiteral("Código Tributação Veículo, frete, seguro e opcionais"), tsCodTribVeic), 0, 0,
                1, 2);
  for (int i = 0; i < 5; ++i) {
    LcCodTribAntVeic[i] = Lookup(tsCodTribVeic, QStringLiteral("LcCodTribAnt%1Veic").arg(i + 1));
    LcCodTribNovVeic[i] = Lookup(tsCodTribVeic, QStringLiteral("LcCodTribNov%1Veic").arg(i + 1));
    gv->addWidget(LcCodTribAntVeic[i], 1 + i, 0);
    gv->addWidget(LcCodTribNovVeic[i], 1 + i, 1);
  }
  ckbUsarEstesCodTributVeic = new QCheckBox(
      QStringLiteral("Usar os códigos de tributação antigos, informados abaixo,\n"
                     "na seleção dos veículos para trocar os códigos de tributação?"),
      tsCodTribVeic);
  ckbUsarEstesCodTributVeic->setObjectName(QStringLiteral("ckbUsarEstesCodTributVeic"));
  connect(ckbUsarEstesCodTributVeic, &QCheckBox::clicked, this, [this] { chkGeraDefinitivaClick(); });
  gv->addWidget(ckbUsarEstesCodTributVeic, 6, 0, 1, 2);
  btnLimpacamposVeic = new QPushButton(QStringLiteral("Limpar"), tsCodTribVeic);
  btnLimpacamposVeic->setObjectName(QStringLiteral("btnLimpacamposVeic"));
  connect(btnLimpacamposVeic, &QPushButton::clicked, this, [this] { btnLimpacamposVeicClick(); });
  gv->addWidget(btnLimpacamposVeic, 6, 1);
  btnTrocarCodigosdeTributVeic =
      new QPushButton(QStringLiteral("Fazer a troca dos códigos de tributação"), tsCodTribVeic);
  btnTrocarCodigosdeTributVeic->setObjectName(QStringLiteral("btnTrocarCodigosdeTributVeic"));
  connect(btnTrocarCodigosdeTributVeic, &QPushButton::clicked, this, [this] { btnTrocarCodigosdeTributVeicClick(); });
  gv->addWidget(btnTrocarCodigosdeTributVeic, 7, 0, 1, 2);
  connect(PgePrincipal, &QTabWidget::currentChanged, this, [this](int) {
    if (PgePrincipal->currentWidget() == tsCodTribPecas) TabCodigosTributShow();
    if (PgePrincipal->currentWidget() == tsCodTribVeic) TabCodigosTributVeicShow();
  });

  // The waiting panel, on a tab that is never shown.
  auto* la = new QVBoxLayout(tsAndamento);
  pnlAndamento = new QFrame(tsAndamento);
  pnlAndamento->setObjectName(QStringLiteral("pnlAndamento"));
  auto* lpa = new QVBoxLayout(pnlAndamento);
  lblMensagem = new QLabel(pnlAndamento);
  lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
  lblEmissao = new QLabel(pnlAndamento);
  lblEmissao->setObjectName(QStringLiteral("lblEmissao"));
  lpa->addWidget(lblMensagem);
  lpa->addWidget(lblEmissao);
  la->addWidget(pnlAndamento);

  // Progress and buttons, outside the page control.
  pnlProgressao = new QWidget(this);
  pnlProgressao->setObjectName(QStringLiteral("pnlProgressao"));
  auto* lp = new QHBoxLayout(pnlProgressao);
  pbProgressao = new QProgressBar(pnlProgressao);
  pbProgressao->setObjectName(QStringLiteral("pbProgressao"));
  lp->addWidget(pbProgressao);
  pnlProgressao->setVisible(false);
  raiz->addWidget(pnlProgressao);
  auto* botoes = new QHBoxLayout;
  btnGerar = new QPushButton(QStringLiteral("Executar"), this);
  btnGerar->setObjectName(QStringLiteral("btnGerar"));
  connect(btnGerar, &QPushButton::clicked, this, [this] { btnGerarClick(); });
  btnRelInventario = new QPushButton(QStringLiteral("Rel.Inventário"), this);
  btnRelInventario->setObjectName(QStringLiteral("btnRelInventario"));
  btnRelInventarioVeic = new QPushButton(QStringLiteral("Rel.Inventário"), this);
  btnRelInventarioVeic->setObjectName(QStringLiteral("btnRelInventarioVeic"));
  btnRelMercSemST = new QPushButton(QStringLiteral("Rel.Merc.Sem S.T.-SP"), this);
  btnRelMercSemST->setObjectName(QStringLiteral("btnRelMercSemST"));
  connect(btnRelInventario, &QPushButton::clicked, this, [this] { btnInventarioClick(); });
  connect(btnRelInventarioVeic, &QPushButton::clicked, this, [this] { btnInventarioVeicClick(); });
  connect(btnRelMercSemST, &QPushButton::clicked, this, [this] { btnMerSemSTClick(); });
  // The report buttons of the other kind are hidden (PreencheTeste).
  btnRelInventarioVeic->setVisible(false);
  btnRelInventarioVeic->setEnabled(false);
  btnRelInventario->setEnabled(false);
  btnRelMercSemST->setEnabled(false);
  btnSair = new QPushButton(QStringLiteral("Sair"), this);
  btnSair->setObjectName(QStringLiteral("btnSair"));
  connect(btnSair, &QPushButton::clicked, this, [this] { btnSairClick(); });
  for (QPushButton* b : {btnGerar, btnRelInventario, btnRelInventarioVeic, btnRelMercSemST, btnSair})
    botoes->addWidget(b);
  raiz->addLayout(botoes);

  SelRegistro1 = new TSelRegistro;
  SelRegistro1->SetName(QStringLiteral("SelRegistro1"));
  SelecionaRegistros = new TSelRegistro;
  SelecionaRegistros->SetName(QStringLiteral("SelecionaRegistros"));
}

// ---- Life cycle ----

void TForm1::FormCreate() {
  bPvChamouTratamentoOracelForce = false;
  bPvForce = false;
  // Debug presets of the work form (rate, entry transactions, test part, cut-over date, see
  // PreencheTeste): switched on by the environment variable QUARN_DEBUG_APURACAO=1, off otherwise.
  bPvDebugando = qEnvironmentVariable("QUARN_DEBUG_APURACAO") == QLatin1String("1");
}

void TForm1::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!FMostrou) {
    FMostrou = true;
    FormShow();
  }
}

void TForm1::FormShow() {
  AjustaTamanhoJanela();
  PreencheTeste();
  if (Aplicacao) {
    edtCodEmpresa->setText(QString::number(Aplicacao->Empresa()));
    edtCodRevenda->setText(QString::number(Aplicacao->Revenda()));
  }
  bPvSoAtualizaCodTributPecas = false;
  bPvSoAtualizaCodTributVeic = false;
  if (Aplicacao) {
    Aplicacao->SetEmpresa(Empresa());
    Aplicacao->SetRevenda(Revenda());
  }
  LeDadosRevenda();
  PgePrincipal->setTabVisible(PgePrincipal->indexOf(tsAndamento), false);
  VerificaArquivosRelatorio();
  CarregaListas();
  try {
    DefaultTela().RestauraDefault(this, PgePrincipal);
    // Saved values of another dealership: its lists, and the saved choices in them.
    if (Empresa() != FEmpresaListas || Revenda() != FRevendaListas) {
      edtCodEmpresaRevendaExit();
      DefaultTela().RestauraDefault(this, PgePrincipal);
    }
  } catch (const std::exception& e) {
    qCWarning(lcForm1) << "saved values not restored:" << e.what();
  }
  btnGerar->setEnabled(true);
}

void TForm1::LeDadosRevenda() {
  // A dealership without a row (or a failed read) has no state, customer or flags: nothing of
  // another dealership is carried over.
  UFRevenda.clear();
  iPvClienteRevenda = 0;
  bPVImprimeNFAjusteInv = false;
  bPvUsaNFeletronica = false;
  sPvTipoIntegracao.clear();
  try {
    TSQLDataSet q;
    q.SetSQLConnection(FConexao->SQLConnection);
    q.SetCommandText(QStringLiteral(
        "select UF, CLIENTE, IMPRIME_NF_AJUSTE_INV, USA_NFE from GER_REVENDA where EMPRESA = :Empresa and "
        "REVENDA = :Revenda"));
    q.ParamByName(QStringLiteral("Empresa")).SetAsInteger(Empresa());
    q.ParamByName(QStringLiteral("Revenda")).SetAsInteger(Revenda());
    q.Open();
    if (!q.IsEmpty()) {
      UFRevenda = q.FieldByName(QStringLiteral("UF"))->AsString().trimmed();
      iPvClienteRevenda = q.FieldByName(QStringLiteral("CLIENTE"))->AsInteger();
      bPVImprimeNFAjusteInv = q.FieldByName(QStringLiteral("IMPRIME_NF_AJUSTE_INV"))->AsString() == QLatin1String("S");
      bPvUsaNFeletronica = q.FieldByName(QStringLiteral("USA_NFE"))->AsString() == QLatin1String("S");
    }
    q.Close();
    q.SetCommandText(QStringLiteral("select TIPOINT_NFE from GER_EMPRESA where EMPRESA = :Empresa"));
    q.ParamByName(QStringLiteral("Empresa")).SetAsInteger(Empresa());
    q.Open();
    sPvTipoIntegracao = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("TIPOINT_NFE"))->AsString();
    q.Close();
  } catch (const std::exception& e) {
    qCWarning(lcForm1) << "dealership row not read:" << e.what();
  }
}

bool TForm1::FormClose() {
  try {
    DefaultTela().GravaDefault(this, PgePrincipal, true);
  } catch (const std::exception& e) {
    qCWarning(lcForm1) << "saved values not written:" << e.what();
  }
  if (Aplicacao && Aplicacao->BancoDados() == QLatin1String("ORACLE")) {
    const QString comando = QStringLiteral("ALTER SESSION SET CURSOR_SHARING=EXACT");
    try {
      FConexao->sdsTransacao->SetCommandText(comando);
      FConexao->sdsTransacao->ExecSQL(false);
      bPvForce = false;
    } catch (const std::exception&) {
      ExibeMensagemTemporizada(QStringLiteral("Erro no ALTER SESSION SET CURSOR_SHARING=EXACT;;Comando SQL:") + comando,
                               mtError, mbOKOnly, 0, 0, 0);
      return false;
    }
  }
  FechaAguarde();
  return true;
}

void TForm1::closeEvent(QCloseEvent* e) {
  if (FormClose())
    e->accept();
  else
    e->ignore();
}

TDefaultTela& TForm1::DefaultTela() {
  if (FDefaultTelaExterno) return *FDefaultTelaExterno;
  if (!FDefaultTela) FDefaultTela = std::make_unique<TDefaultTela>(FConexao->SQLConnection);
  return *FDefaultTela;
}

int TForm1::Empresa() const { return edtCodEmpresa->text().trimmed().toInt(); }
int TForm1::Revenda() const { return edtCodRevenda->text().trimmed().toInt(); }
bool TForm1::Veiculos() const { return rdgPecVeic->ItemIndex() == 1; }

// ---- Lookups ----

bool TForm1::CarregaLookup(TDBLookupComboBox& L, const QString& Comando, const QVariantList& Valores,
                           const QString& ChaveCampo, const QString& Lista, bool* Vazio) {
  try {
    TSQLDataSet q;
    q.SetSQLConnection(FConexao->SQLConnection);
    q.SetCommandText(Comando);
    for (int i = 0; i < Valores.size() && i < q.ParamCount(); ++i) q.Params()[i].SetValue(Valores[i]);
    q.Open();
    if (Vazio) *Vazio = q.IsEmpty();
    L.CarregaLista(q, ChaveCampo, Lista);
    L.SetKeyValue(QVariant());
    q.Close();
    return true;
  } catch (const std::exception& e) {
    qCWarning(lcForm1) << "lookup not loaded:" << e.what();
    if (Vazio) *Vazio = true;
    return false;
  }
}

void TForm1::CarregaListas() {
  FEmpresaListas = Empresa();
  FRevendaListas = Revenda();
  const QString tributacao = QStringLiteral(
      "select EMPRESA, CODIGO_TRIBUTACAO, DES_CODIGO_TRIBUTACAO, SUBSTITUICAO from GER_CODIGO_TRIBUTACAO where "
      "EMPRESA = :Empresa order by CODIGO_TRIBUTACAO");
  bool vazio = true;
  CarregaLookup(*LcCodTribAnt[0], tributacao, {Empresa()}, QStringLiteral("CODIGO_TRIBUTACAO"),
                QStringLiteral("DES_CODIGO_TRIBUTACAO"), &vazio);
  if (vazio) {
    MessageDlg(QStringLiteral("Não foram encontrados Códigos de Tributação!"), mtWarning, mbOKOnly);
    return;
  }
  for (int i = 0; i < 10; ++i) {
    if (i > 0)
      CarregaLookup(*LcCodTribAnt[i], tributacao, {Empresa()}, QStringLiteral("CODIGO_TRIBUTACAO"),
                    QStringLiteral("DES_CODIGO_TRIBUTACAO"));
    CarregaLookup(*LcCodTribNov[i], tributacao, {Empresa()}, QStringLiteral("CODIGO_TRIBUTACAO"),
                  QStringLiteral("DES_CODIGO_TRIBUTACAO"));
  }
  for (int i = 0; i < 5; ++i) {
    CarregaLookup(*LcCodTribAntVeic[i], tributacao, {Empresa()}, QStringLiteral("CODIGO_TRIBUTACAO"),
                  QStringLiteral("DES_CODIGO_TRIBUTACAO"));
    CarregaLookup(*LcCodTribNovVeic[i], tributacao, {Empresa()}, QStringLiteral("CODIGO_TRIBUTACAO"),
                  QStringLiteral("DES_CODIGO_TRIBUTACAO"));
  }
  edtCodTransacao->clear();
  CarregaListasNota();
}

void TForm1::PreencheTeste() {
  const bool veic = Veiculos();
  PgePrincipal->setTabVisible(PgePrincipal->indexOf(tsPecas), !veic);
  PgePrincipal->setTabVisible(PgePrincipal->indexOf(tsCodTribPecas), !veic);
  PgePrincipal->setTabVisible(PgePrincipal->indexOf(tsVeiculos), veic);
  PgePrincipal->setTabVisible(PgePrincipal->indexOf(tsCodTribVeic), veic);
  QWidget* principal = veic ? tsVeiculos : tsPecas;
  if (pnlComum->parentWidget() != principal) {
    pnlComum->setParent(principal);
    static_cast<QVBoxLayout*>(principal->layout())->insertWidget(0, pnlComum);
    pnlComum->show();
  }
  PgePrincipal->setCurrentWidget(principal);
  btnRelInventario->setVisible(!veic);
  btnRelMercSemST->setVisible(!veic);
  btnRelInventarioVeic->setVisible(veic);
  btnRelInventarioVeic->setEnabled(QFile::exists(QDir(PastaTrabalho()).filePath(TArquivosApuracao::NomeDatasetVeiculos)));
  lblCodigoTeste->setText(veic ? QStringLiteral("Cód. Interno Veic. para testes:")
                               : QStringLiteral("Cód. Interno  Peça para testes:"));
  lblTransEntradas->setText(veic ? QStringLiteral("Transações para buscar a nota de compra:")
                                 : QStringLiteral("Transações para buscar a última nota de compra selecionadas:"));
  if (bPvDebugando) {
    edtAliquota->SetValue(17);
    edtCodigosTribut->clear();
    edtTransEntradas->setText(QStringLiteral("'P01', 'P60'"));
    EdtCodigoTeste->setText(QStringLiteral("720865"));
    dtAnoMes->SetText(QStringLiteral("01/11/2024"));
  }
  CarregaListas();
}

// ---- Events of the controls ----

void TForm1::rdgPecVeicClick() { PreencheTeste(); }

void TForm1::btnSairClick() { close(); }

void TForm1::edtCodTransacaoChange() { dblckTransacao->SetKeyValue(edtCodTransacao->text()); }

void TForm1::edtCodTransacaoExit() {
  if (!edtCodTransacao->text().isEmpty()) dblckTransacao->SetKeyValue(edtCodTransacao->text());
}

void TForm1::dtsTransacoesDataChange() {
  if (FCarregandoTransacao) return;
  const QVariant k = dblckTransacao->KeyValue();
  const QString texto = k.isNull() ? QString() : k.toString();
  if (edtCodTransacao->text() != texto && !(k.isNull() && edtCodTransacao->hasFocus())) edtCodTransacao->setText(texto);
}

void TForm1::EdtCodigoTesteExit() { bPvChamouTratamentoOracelForce = false; }

void TForm1::chkGeraDefinitivaClick() {
  if (chkGeraDefinitiva->isChecked()) {
    ckbIntegraPisCofins->setEnabled(true);
  } else {
    ckbIntegraPisCofins->setChecked(false);
    ckbIntegraPisCofins->setEnabled(false);
  }
}

void TForm1::rgBasePecasOriginaisClick() {
  // Both groups share this handler and setting an item fires it again.
  if (FNaBaseClick) return;
  FNaBaseClick = true;
  if (rgBasePecasOriginais->ItemIndex() == 1) {
    rgCasoNaoTemBaseICMSRetUltCompra->SetItemIndex(-1);
    rgCasoNaoTemBaseICMSRetUltCompra->setEnabled(false);
  } else {
    rgCasoNaoTemBaseICMSRetUltCompra->setEnabled(true);
    if (rgCasoNaoTemBaseICMSRetUltCompra->ItemIndex() < 0) rgCasoNaoTemBaseICMSRetUltCompra->SetItemIndex(1);
  }
  FNaBaseClick = false;
}

void TForm1::btnLimpacamposClick() {
  for (int i = 0; i < 10; ++i) {
    LcCodTribAnt[i]->SetKeyValue(QVariant());
    LcCodTribNov[i]->SetKeyValue(QVariant());
  }
}

void TForm1::btnLimpacamposVeicClick() {
  for (int i = 0; i < 5; ++i) {
    LcCodTribAntVeic[i]->SetKeyValue(QVariant());
    LcCodTribNovVeic[i]->SetKeyValue(QVariant());
  }
}

void TForm1::btnLimpaCamposNFClick() {
  edtCodTransacao->clear();
  dblckTransacao->SetKeyValue(QVariant());
  dblckDepartamento->SetKeyValue(QVariant());
  dblckViaTransporte->SetKeyValue(QVariant());
}

// ---- Checks ----

namespace {
// The rate as a number: the general numeric test (digits with one decimal comma or point, no
// blanks or thousands separators inside), then its value; no range check.
bool NumeroAliquota(const QString& Texto, double& Valor) {
  Valor = 0;
  const QString t = Texto.trimmed();
  if (t.isEmpty() || !EhNumero(t)) return false;
  QString n = t;
  n.replace(QLatin1Char(','), QLatin1Char('.'));
  TFormatSettings fs = FormatSettings();
  fs.DecimalSeparator = '.';
  double v = 0;
  if (!TryStrToFloat(n, v, fs) || !std::isfinite(v)) return false;
  Valor = v;
  return true;
}
}  // namespace

bool TForm1::LeAliquota(const QString& Texto, double& Valor) {
  if (!NumeroAliquota(Texto, Valor)) return false;
  if (Valor >= 0 && Valor <= 100) return true;
  Valor = 0;
  return false;
}

bool TForm1::UsuarioVinculadoRevenda() const {
  if (!Aplicacao) return true;
  try {
    TSQLDataSet q;
    q.SetSQLConnection(FConexao->SQLConnection);
    q.SetCommandText(
        QStringLiteral("select count(*) as QTD from GER_USUARIO_REVENDA where USUARIO = :Usuario and EMPRESA = "
                       ":Empresa and REVENDA = :Revenda"));
    q.Params()[0].SetValue(Aplicacao->Usuario());
    q.Params()[1].SetValue(Empresa());
    q.Params()[2].SetValue(Revenda());
    q.Open();
    const bool vinculado = !q.IsEmpty() && q.FieldByName(QStringLiteral("QTD"))->AsInteger() > 0;
    q.Close();
    return vinculado;
  } catch (const std::exception& e) {
    qCWarning(lcForm1) << "dealerships of the user not read:" << e.what();
    return false;
  }
}

bool TForm1::ValidaParametros() {
  const QString aliquota = edtAliquota->text().trimmed();
  double valorAliquota = 0;
  if (!NumeroAliquota(aliquota, valorAliquota)) {
    MessageDlg(QStringLiteral("É preciso informar a Alíquota de ICMS!"), mtWarning, mbOKOnly);
    edtAliquota->setFocus();
    return false;
  }
  if (!LeAliquota(aliquota, valorAliquota)) {
    MessageDlg(QStringLiteral("A Alíquota de ICMS deve ser um número entre 0 e 100!"), mtWarning, mbOKOnly);
    edtAliquota->setFocus();
    return false;
  }
  if (chkGeraDefinitiva->isChecked()) {
    const QVariant transacao = dblckTransacao->KeyValue();
    if (edtCodTransacao->text().trimmed().isEmpty() || transacao.isNull() || transacao.toString().isEmpty()) {
      MessageDlg(QStringLiteral("Atenção, você não informou o Tipo da Transação para gerar a Nota Fiscal de Ajuste de "
                                "Inventário!"),
                 mtError, mbOKOnly);
      edtCodTransacao->setFocus();
      return false;
    }
    if (Chave(dblckDepartamento) == -1) {
      MessageDlg(
          QStringLiteral("Atenção, você não informou o Departamento para gerar a Nota Fiscal de Ajuste de Inventário!"),
          mtError, mbOKOnly);
      dblckDepartamento->setFocus();
      return false;
    }
    if (!DepartamentoDaRevenda(Chave(dblckDepartamento))) {
      MessageDlg(QStringLiteral("Atenção, o Departamento %1 (%2) não é da Empresa %3 / Revenda %4! Escolha um "
                                "departamento desta revenda para gerar a Nota Fiscal de Ajuste de Inventário.")
                     .arg(Chave(dblckDepartamento))
                     .arg(dblckDepartamento->currentText())
                     .arg(Empresa())
                     .arg(Revenda()),
                 mtError, mbOKOnly);
      dblckDepartamento->setFocus();
      return false;
    }
    if (Chave(dblckViaTransporte) == -1) {
      MessageDlg(
          QStringLiteral(
              "Atenção, você não informou a Via de Transporte para gerar a Nota Fiscal de Ajuste de Inventário!"),
          mtError, mbOKOnly);
      dblckViaTransporte->setFocus();
      return false;
    }
  }
  if (!EdtCodigoTeste->text().trimmed().isEmpty()) return true;
  const QString ncm = edtClassFiscais->text().trimmed();
  if (ncm.isEmpty() || ncm == QStringLiteral("Classificações Fiscais")) {
    if (MessageDlg(QStringLiteral("Atenção, você não informou as Classificações Fiscais a serem consideradas neste "
                                  "processo!\nConfirma a execução do processo mesmo assim? "),
                   mtConfirmation, mbYesNo) != mrYes)
      return false;
  }
  return true;
}

bool TForm1::ConfereCodTribut(int Primeiro, int Quantos, TDBLookupComboBox* const* Antigos,
                              TDBLookupComboBox* const* Novos, const QStringList& TextosAntigos,
                              const QStringList& TextosNovos) {
  for (int i = 0; i < Quantos; ++i) {
    const int ka = bPvPodeTrocarCodTribut ? Chave(Antigos[i]) : -1;
    const int kn = bPvPodeTrocarCodTribut ? Chave(Novos[i]) : -1;
    CodTribAnt[Primeiro + i] = ka >= 0 ? QString::number(ka) : QString();
    CodTribNov[Primeiro + i] = kn >= 0 ? QString::number(kn) : QString();
    if (GravaLinhaLog && ka >= 0) GravaLinhaLog(TextosAntigos[i] + CodTribAnt[Primeiro + i]);
    if (GravaLinhaLog && kn >= 0) GravaLinhaLog(TextosNovos[i] + CodTribNov[Primeiro + i]);
  }
  return true;
}

bool TForm1::ConfereCodTributPecas() {
  if (!bPvSoAtualizaCodTributPecas) return true;
  QStringList antigos, novos;
  for (int i = 1; i <= 5; ++i) antigos << QStringLiteral("Código de tributação Entrada Antigo %1 : ").arg(i);
  for (int i = 1; i <= 5; ++i)
    antigos << (i == 3 ? QStringLiteral("Código de tributação Saída Antigo 3: ")
                       : QStringLiteral("Código de tributação Saída Antigo %1 : ").arg(i));
  for (int i = 1; i <= 5; ++i) novos << QStringLiteral("Código de tributação Entrada Novo %1 : ").arg(i);
  for (int i = 1; i <= 5; ++i)
    novos << (i == 1 ? QStringLiteral("Código de tributação Saída Novo 1: ")
                     : QStringLiteral("Código de tributação Saída Novo %1 : ").arg(i));
  ConfereCodTribut(0, 10, LcCodTribAnt.data(), LcCodTribNov.data(), antigos, novos);
  if (chkGeraDefinitiva->isChecked() && bPvPodeTrocarCodTribut) {
    bool algum = false;
    for (int i = 0; i < 10; ++i) algum = algum || !CodTribAnt[i].isEmpty() || !CodTribNov[i].isEmpty();
    if (!algum) {
      MessageDlg(kMsgCodTribut, mtWarning, mbOKOnly);
      return false;
    }
  }
  return true;
}

bool TForm1::ConfereCodTributVeic() {
  if (!bPvSoAtualizaCodTributVeic) return true;
  for (int i = 0; i < 5; ++i) {
    CodTribAnt[i].clear();
    CodTribNov[i].clear();
  }
  QStringList antigos, novos;
  for (int i = 1; i <= 5; ++i) {
    antigos << QStringLiteral("Código de tributação Veic Antigo %1 : ").arg(i);
    novos << QStringLiteral("Código de tributação Veic Novo %1 : ").arg(i);
  }
  const bool pode = bPvPodeTrocarCodTribut;
  bPvPodeTrocarCodTribut = true;  // always allowed for vehicles
  ConfereCodTribut(0, 5, LcCodTribAntVeic.data(), LcCodTribNovVeic.data(), antigos, novos);
  bPvPodeTrocarCodTribut = pode;
  if (chkGeraDefinitiva->isChecked()) {
    bool algum = false;
    for (int i = 0; i < 5; ++i) algum = algum || !CodTribAnt[i].isEmpty() || !CodTribNov[i].isEmpty();
    if (!algum) {
      MessageDlg(kMsgCodTribut, mtWarning, mbOKOnly);
      return false;
    }
  }
  return true;
}

// ---- Lists ----

void TForm1::SeparaClassFiscais() {
  for (QString& s : aPvSelectIn) s.clear();
  const QStringList codigos = edtClassFiscais->text().split(QLatin1Char(','), Qt::SkipEmptyParts);
  int lista = 0;
  QStringList atual;
  for (const QString& c : codigos) {
    const QString t = c.trimmed();
    if (t.isEmpty()) continue;
    atual << t;
    if (atual.size() == 1000) {
      if (lista < 10)
        aPvSelectIn[lista++] = MontaListaIN(atual.join(QLatin1Char(',')), QStringLiteral("Classificações Fiscais"));
      atual.clear();
    }
  }
  if (!atual.isEmpty() && lista < 10)
    aPvSelectIn[lista] = MontaListaIN(atual.join(QLatin1Char(',')), QStringLiteral("Classificações Fiscais"));
}

QString TForm1::MontaListaIN(const QString& Texto, const QString& Tipo) {
  int limite = 1000;
  if (Tipo == QStringLiteral("Transações"))
    limite = 2000;
  else if (Tipo == QStringLiteral("Classificações Fiscais") || Tipo == QLatin1String("CATEGORIA"))
    limite = 8000;
  QStringList itens;
  QString resto = Texto.trimmed();
  while (!resto.isEmpty()) {
    const int b = resto.indexOf(QLatin1Char(' '));
    const QString item = b < 0 ? resto : resto.left(b);
    resto = b < 0 ? QString() : resto.mid(b + 1).trimmed().left(limite);
    if (Tipo == QStringLiteral("Transações")) {
      itens << QStringLiteral("'") + item + QStringLiteral("'");
    } else if (Tipo == QLatin1String("GRUPOS")) {
      const int h = item.indexOf(QLatin1Char('-'));
      if (h >= 0) itens << item.mid(h + 1, 3);
    } else if (Tipo == QLatin1String("MARCAS")) {
      const int h = item.indexOf(QLatin1Char('-'));
      if (h >= 0) itens << QStringLiteral("'") + item.left(h) + QStringLiteral("'");
    } else {
      itens << item;
    }
  }
  return itens.join(QLatin1Char(','));
}

namespace {
QString ListaCodigos(const TDBLookupComboBox* const* l, int n) {
  QString s;
  for (int i = 0; i < n; ++i) {
    const int k = Chave(l[i]);
    if (k >= 0) s += QString::number(k) + QStringLiteral(", ");
  }
  return s.isEmpty() ? s : s + QStringLiteral("-1");
}
}  // namespace

QString TForm1::ListaCodTribAntEntrada() const { return ListaCodigos(LcCodTribAnt.data(), 5); }
QString TForm1::ListaCodTribAntSaida() const { return ListaCodigos(LcCodTribAnt.data() + 5, 5); }
QString TForm1::ListaCodTribAntVeic() const { return ListaCodigos(LcCodTribAntVeic.data(), 5); }

// ---- Pick-lists ----

void TForm1::Seleciona(TSelRegistro& Sel, QLineEdit& Edit, const QString& Comando, const QString& CampoChave,
                       bool ChaveTexto, const QStringList& Colunas, const QList<int>& Larguras,
                       const QString& SepCampos, const QString& SepRegistros, const QString& Caption) {
  Sel.SetConnection(FConexao->SQLConnection);
  Sel.SetMultiplaEscolha(true);
  Sel.SetChaveTipoString(ChaveTexto);
  Sel.SetCommandText(Comando);
  Sel.Columns().Clear();
  for (int i = 0; i < Colunas.size(); ++i) Sel.Columns().Add(Colunas[i], Larguras.value(i, 10), QString());
  Sel.SetCampoChave(CampoChave);
  Sel.SetSeparadorCampos(SepCampos);
  Sel.SetSeparadorRegistros(SepRegistros);
  if (!Caption.isEmpty()) Sel.SetCaption(Caption);
  Sel.SetSelecionados(Edit.text());
  Sel.SetJanelaPai(this);
  if (Sel.Execute()) Edit.setText(Sel.Selecionados());
}

void TForm1::spbSelGruposClick() {
  const bool todas = rdgSelecionarGrupos->ItemIndex() == 1;
  const QString empresa = todas ? QStringLiteral("EMPRESA > 0")
                                : QStringLiteral("EMPRESA = ") + QString::number(Aplicacao ? Aplicacao->Empresa() : 1);
  Seleciona(*SelRegistro1, *edtGrupos,
            QStringLiteral("select GRUPO \"Grupo\", MARCA \"Marca\", DES_GRUPO \"Descrição\" from PEC_GRUPO where ") +
                empresa + QStringLiteral(" order by GRUPO"),
            QStringLiteral("Grupo"), false,
            {QStringLiteral("Grupo"), QStringLiteral("Marca"), QStringLiteral("Descrição")}, {10, 10, 30},
            QStringLiteral(";"), QStringLiteral(", "));
}

void TForm1::SelClassFiscaisClick() {
  const QString tabela = Veiculos() ? QStringLiteral("VEI_VEICULO") : QStringLiteral("PEC_ITEM_ESTOQUE");
  Seleciona(*SelecionaRegistros, *edtClassFiscais,
            QStringLiteral("select distinct POSICAO_FISCAL \"Posição Fiscal\" from ") + tabela +
                QStringLiteral(" where EMPRESA = ") + QString::number(Empresa()) +
                QStringLiteral(" and POSICAO_FISCAL is not null and POSICAO_FISCAL > 0 order by 1"),
            QStringLiteral("Posição Fiscal"), false, {QStringLiteral("Posição Fiscal")}, {20}, QStringLiteral(";"),
            QStringLiteral(","), QStringLiteral("Seleção Fiscal"));
}

void TForm1::btnSelCSTClick() {
  Seleciona(*SelRegistro1, *edtCodigosTribut,
            QStringLiteral("select distinct CODIGO_TRIBUTACAO \"Cód.\", CODIGO_CST \"Cód.CST\", DES_CODIGO_TRIBUTACAO "
                           "\"Descrição\" from GER_CODIGO_TRIBUTACAO where EMPRESA = ") +
                QString::number(Aplicacao ? Aplicacao->Empresa() : Empresa()) + QStringLiteral(" order by CODIGO_CST"),
            QStringLiteral("Cód."), false,
            {QStringLiteral("Cód."), QStringLiteral("Cód.CST"), QStringLiteral("Descrição")}, {6, 6, 30},
            QStringLiteral(";"), QStringLiteral(", "));
}

void TForm1::spedTransEntradasClick() {
  const QString utiliza = Veiculos() ? QStringLiteral("UTILIZA_VEICULOS") : QStringLiteral("UTILIZA_PECAS");
  Seleciona(*SelRegistro1, *edtTransEntradas,
            QStringLiteral("select TIPO_TRANSACAO \"Cód.\", TIPO \"Tipo\", DES_TIPO_TRANSACAO \"Descrição\" from "
                           "FAT_TIPO_TRANSACAO where TIPO = 'E' and SUBTIPO_TRANSACAO in ('N', 'T') and ") +
                utiliza + QStringLiteral(" = 'S' order by DES_TIPO_TRANSACAO"),
            QStringLiteral("Cód."), true, {QStringLiteral("Cód."), QStringLiteral("Tipo"), QStringLiteral("Descrição")},
            {6, 4, 40}, QStringLiteral(";"), QStringLiteral(", "));
}

void TForm1::spbSelSituacoesClick() {
  Seleciona(
      *SelRegistro1, *edtSituacoes,
      QStringLiteral("select SITUACAO \"Código\", DES_SITUACAO \"Descrição\" from VEI_SITUACAO where EMPRESA = ") +
          QString::number(Aplicacao ? Aplicacao->Empresa() : Empresa()) + QStringLiteral(" order by DES_SITUACAO"),
      QStringLiteral("Código"), true, {QStringLiteral("Código"), QStringLiteral("Descrição")}, {10, 40},
      QStringLiteral("."), QStringLiteral(", "));
}

void TForm1::spbSelTransacoesClick() {
  Seleciona(*SelRegistro1, *edtTipoTransacao,
            QStringLiteral("select TIPO_TRANSACAO \"Código\", DES_TIPO_TRANSACAO \"Descrição\" from FAT_TIPO_TRANSACAO "
                           "order by TIPO_TRANSACAO"),
            QStringLiteral("Código"), true, {QStringLiteral("Código"), QStringLiteral("Descrição")}, {10, 40},
            QStringLiteral("."), QStringLiteral(", "));
}

void TForm1::btnConProcurarClick() {
  int codigo = -1;
  if (BuscaUmCliente) {
    codigo = BuscaUmCliente();
  } else {
    // The plate search and the vehicles of the customer are of no use for a supplier.
    TfrmBuscaUmCliente dlg(this, dmFaturamento);
    dlg.lblPlacaVei->setVisible(false);
    dlg.EdtPlacaVei->setVisible(false);
    dlg.ChkExibeVeic->setVisible(false);
    if (dlg.exec() == QDialog::Accepted && dlg.CodigoSelecionado > 0) codigo = dlg.CodigoSelecionado;
  }
  if (codigo < 0) return;
  if (edtFornecedores->text().isEmpty())
    edtFornecedores->setText(QString::number(codigo));
  else
    edtFornecedores->setText(edtFornecedores->text() + QStringLiteral(", ") + QString::number(codigo));
}

// ---- The waiting window ----

void TForm1::MostraAguarde(const QString& Titulo, QWidget* Painel) {
  FechaAguarde();
  mform = new QDialog(this, Qt::Dialog);
  mform->setObjectName(QStringLiteral("mform"));
  mform->setWindowTitle(Titulo);
  // The panel at the size its texts ask for, and the window wide enough for its caption (with
  // room for the title bar's buttons).
  const QSize painel = Painel->sizeHint().expandedTo(Painel->minimumSizeHint());
  const int legenda = mform->fontMetrics().horizontalAdvance(Titulo) + 120;
  const int largura = std::max(painel.width(), legenda);
  Painel->resize(largura, painel.height());
  mform->resize(largura + 2, painel.height() + 2);
  if (QScreen* tela = QApplication::primaryScreen()) {
    const QRect r = tela->geometry();
    mform->move(r.width() / 2 - mform->width() / 2, r.height() / 2 - mform->height() / 2);
  }
  mlbl = Painel->parentWidget();
  Painel->setParent(mform);
  Painel->move(1, 1);
  Painel->setVisible(true);
  mform->show();
}

void TForm1::FechaAguarde() {
  if (!mform) return;
  if (mlbl && pnlAndamento->parentWidget() == mform) {
    pnlAndamento->setVisible(false);
    pnlAndamento->setParent(mlbl);
    if (mlbl->layout()) mlbl->layout()->addWidget(pnlAndamento);
  }
  delete mform;
  mform = nullptr;
  mlbl = nullptr;
}

// ---- The run ----

TParametrosApuracao TForm1::ParametrosApuracao() const {
  TParametrosApuracao p;
  p.Empresa = Empresa();
  p.Revenda = Revenda();
  p.BancoDados = Aplicacao ? Aplicacao->BancoDados() : QStringLiteral("INTERBASE");
  p.UFRevenda = UFRevenda;
  p.ClienteRevenda = iPvClienteRevenda;
  p.ImprimeNFAjusteInv = bPVImprimeNFAjusteInv;
  p.UsaNFeletronica = bPvUsaNFeletronica;
  p.TipoIntegracao = sPvTipoIntegracao;
  p.DataCorte = dtAnoMes->Date();
  p.DataCorteTexto = dtAnoMes->Text();
  p.DataNotaAjuste = dpDataNFInvent->Date();
  p.DataNotaAjusteTexto = dpDataNFInvent->Text();
  p.AliquotaTexto = edtAliquota->text();
  LeAliquota(p.AliquotaTexto, p.Aliquota);  // 0 when invalid: ValidaParametros stops the run first
  p.ClassFiscais = edtClassFiscais->text();
  p.CodigoTeste = EdtCodigoTeste->text();
  p.CodigosTributSaida = edtCodigosTribut->text();
  p.TransacoesEntrada = edtTransEntradas->text();
  p.Grupos = edtGrupos->text();
  p.Fornecedores = edtFornecedores->text();
  p.BasePecasOriginais =
      rgBasePecasOriginais->ItemIndex() == 1 ? TBasePecasOriginais::CustoMedio : TBasePecasOriginais::UltimaCompra;
  const int caso = rgCasoNaoTemBaseICMSRetUltCompra->ItemIndex();
  p.CasoSemBase = caso == 0   ? TCasoSemBaseRetido::Desconsiderar
                  : caso == 1 ? TCasoSemBaseRetido::ConsiderarCustoMedio
                              : TCasoSemBaseRetido::Nenhum;
  p.GeraDefinitiva = chkGeraDefinitiva->isChecked();
  p.IntegraPisCofins = ckbIntegraPisCofins->isChecked();
  p.TransacaoAjuste = edtCodTransacao->text().trimmed();
  p.Departamento = Chave(dblckDepartamento);
  p.DepartamentoTexto = p.Departamento >= 0 ? dblckDepartamento->currentText() : QString();
  p.ViaTransporte = Chave(dblckViaTransporte);
  p.ViaTransporteTexto = p.ViaTransporte >= 0 ? dblckViaTransporte->currentText() : QString();
  p.Situacoes = edtSituacoes->text();
  p.TransacoesVeiculos = edtTipoTransacao->text();
  p.TipoVeiculo = RdgTipoVeiculo->ItemIndex();
  p.SoAtualizaCodTributVeic = bPvSoAtualizaCodTributVeic;
  p.UsarEstesCodTributVeic = ckbUsarEstesCodTributVeic->isChecked();
  p.SoAtualizaCodTributPecas = bPvSoAtualizaCodTributPecas;
  p.UsarEstesCodTribut = ckbUsarEstesCodTribut->isChecked();
  p.CodTribAnt = CodTribAnt;
  p.CodTribNov = CodTribNov;
  p.PastaTrabalho = Aplicacao ? Aplicacao->PastaTrabalho() : QString();
  return p;
}

bool TForm1::ValidaExecucao() {
  if (!ConfereEmpresaRevenda()) return false;
  if (!ValidaParametros()) return false;
  if (UsuarioVinculadoRevenda()) return true;
  MessageDlg(QStringLiteral("Atenção, o usuário não tem acesso à Empresa %1 / Revenda %2!\nInforme uma empresa e "
                            "revenda às quais o usuário esteja vinculado.")
                 .arg(Empresa())
                 .arg(Revenda()),
             mtError, mbOKOnly);
  edtCodRevenda->setFocus();
  return false;
}

void TForm1::btnGerarClick() {
  // The session follows the edits; a run refused for a dealership the user has no access to
  // puts the session back as it was.
  TSessaoDaExecucao sessao(Empresa(), Revenda());
  auto valida = [this, &sessao] {
    sessao.Recusada = !ValidaExecucao();
    return !sessao.Recusada;
  };
  // A refused run (any check) leaves the session where it was before the click.
  auto voltaSessao = [&] { sessao.Volta(); };
  // The state, customer and invoice flags of the dealership this run is for (the one typed or
  // restored in the edits, not necessarily the one the form opened on).
  LeDadosRevenda();
  TParametrosApuracao p = ParametrosApuracao();
  p.InicioExecucao = Now();
  std::unique_ptr<TServicosNFeAjuste> servicosNFe;  // outlives the emitter and its invoices
  std::unique_ptr<TEmissorNotaAjuste> emissor;
  if (p.GeraDefinitiva && CriaEmissorNota) {
    emissor = CriaEmissorNota(p);
  } else if (p.GeraDefinitiva && dmGeralServer) {
    // The invoice's failures go to the run's error log, named by the run's start.
    const TArquivosApuracao nomes(p.PastaTrabalho, p.UFRevenda, p.InicioExecucao);
    auto padrao = std::make_unique<TEmissorNotaAjustePadrao>(*FConexao, *dmGeralServer,
                                                             DadosNotaAjuste(p, nomes.Caminho(nomes.NomeLogErro())));
    if (CriaServicosNFe) {
      servicosNFe = CriaServicosNFe(p);
    } else if (p.ImprimeNFAjusteInv) {
      auto quarn = std::make_unique<TServicosNFeAjusteQuarn>(*FConexao, *dmGeralServer);
      quarn->AoAguardar = [this](bool mostra, const QString& mensagem) {
        if (!mostra) {
          FechaAguarde();
          return;
        }
        lblMensagem->setText(mensagem);
        lblEmissao->setVisible(false);  // the contact line
        MostraAguarde(QStringLiteral("Andamento de Processo"), pnlAndamento);
        QApplication::processEvents();
      };
      servicosNFe = std::move(quarn);
    }
    padrao->AoCriarNota = [this, &servicosNFe, empresa = p.Empresa, revenda = p.Revenda](TNotaAjuste& nota) {
      nota.ServicosNFe = servicosNFe.get();
      if (dmFuncoesGerais) {
        nota.VerificaServicoNFe = [empresa, revenda](QString& status, QString& descricao) {
          return dmFuncoesGerais->VerificaServidoNFeQel(empresa, revenda, descricao, status, true,
                                                        QStringLiteral("NFe"));
        };
      }
      // The part being checked is shown beside the label: the test-code field is a saved
      // screen value and keeps what the user typed.
      nota.AoMostrarItem = [this](const QString& pub) {
        lblVerificaCFOP->setText(QStringLiteral("Verifica Mapeamento do CFOP. ") + pub);
      };
      nota.AoMostrarRotulo = [this](bool v, const QString& t) {
        lblVerificaCFOP->setText(t);
        lblVerificaCFOP->setVisible(v);
        QApplication::processEvents();
      };
    };
    emissor = std::move(padrao);
  }
  if (p.GeraDefinitiva && !emissor) {
    MessageDlg(QStringLiteral("A geração definitiva não está disponível: a nota de ajuste não pode ser emitida."),
               mtError, mbOKOnly);
    return;
  }
  if (Veiculos()) {
    ProcessaVeiculos(p, emissor.get(), valida);
    voltaSessao();
    return;
  }
  TApuracaoPecas run(*FConexao, p, emissor.get());
  run.ValidaParametros = valida;
  LigaApuracao(run, &TForm1::ConfereCodTributPecas, LcCodTribAnt[0], false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TResultadoApuracao r;
  try {
    r = run.Executa();
  } catch (const std::exception& e) {
    voltaSessao();
    QApplication::restoreOverrideCursor();
    pnlProgressao->setVisible(false);
    MessageDlg(QString::fromUtf8(e.what()), mtError, mbOKOnly);
    VerificaArquivosRelatorio();
    return;
  }
  QApplication::restoreOverrideCursor();
  voltaSessao();
  Erro = r.Erro;
  VerificaArquivosRelatorio();
  // A run without failure opens the parts inventory on its file before the closing note on the
  // run files; a scheduled run (/PRO=) has nobody to look at it and leaves it to the files.
  MostraMensagens(r.Mensagens, r.AbrirRelatorio, QStringLiteral("P"));
  pnlProgressao->setVisible(false);
}

void TForm1::IniciaProgresso(int n) {
  pbProgressao->setMaximum(n);
  pbProgressao->setValue(0);
  pnlProgressao->setVisible(true);
}

void TForm1::AvancaProgresso() { pbProgressao->setValue(pbProgressao->value() + 1); }

template <class T>
void TForm1::LigaProgresso(T& Alvo) {
  Alvo.AoIniciarProgresso = [this](int n) { IniciaProgresso(n); };
  Alvo.AoAvancarProgresso = [this] { AvancaProgresso(); };
  Alvo.AoProcessarItem = [] { QApplication::processEvents(); };
}

void TForm1::LigaApuracao(TApuracaoBase& Run, bool (TForm1::*Confere)(), QWidget* Foco, bool GuardaPares) {
  Run.ConfereCodTribut = [this, &Run, Confere, Foco, GuardaPares](TArquivosApuracao& arquivos) {
    GravaLinhaLog = [&arquivos](const QString& t) { arquivos.GravaLinhaLog(t); };
    const bool ok = (this->*Confere)();
    GravaLinhaLog = nullptr;
    if (ok && GuardaPares)
      Run.SetPares(CodTribAnt, CodTribNov);
    else if (!ok)
      Foco->setFocus();
    return ok;
  };
  LigaProgresso(Run);
}

void TForm1::MostraMensagens(const std::vector<TMensagemApuracao>& Mensagens, bool AbreRelatorio, const QString& Tipo) {
  // A scheduled run (/PRO=) has nobody to look at the inventory and leaves it to the files.
  const bool abre = AbreRelatorio && !(Aplicacao && !Aplicacao->ProcessoLoginAutomatico().isEmpty());
  for (size_t i = 0; i < Mensagens.size(); ++i) {
    if (abre && i + 1 == Mensagens.size()) AbreRelInventario(Tipo);
    MessageDlg(Mensagens[i].Texto, Mensagens[i].Tipo, mbOKOnly);
  }
  if (abre && Mensagens.empty()) AbreRelInventario(Tipo);
}

// ---- The vehicles run ----

void TForm1::ProcessaVeiculos(const TParametrosApuracao& P, TEmissorNotaAjuste* Emissor, std::function<bool()> Valida) {
  // The vehicle list is read into the options form's vehicle dataset; the form is released at the end.
  PreparaRelInventarioVeic(frmSRelInventarioVeic, dtAnoMes->Date());
  TApuracaoVeiculos run(*FConexao, P, Emissor);
  run.ValidaParametros = std::move(Valida);
  LigaApuracao(run, &TForm1::ConfereCodTributVeic, LcCodTribAntVeic[0], true);
  run.cdsVeiculos = frmSRelInventarioVeic ? frmSRelInventarioVeic->dtsVeiculo() : nullptr;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TResultadoApuracaoVeiculos r;
  try {
    r = run.Executa();
  } catch (const std::exception& e) {
    QApplication::restoreOverrideCursor();
    delete frmSRelInventarioVeic.data();
    pnlProgressao->setVisible(false);
    Erro = true;
    MessageDlg(QString::fromUtf8(e.what()), mtError, mbOKOnly);
    return;
  }
  QApplication::restoreOverrideCursor();
  delete frmSRelInventarioVeic.data();
  Erro = r.Erro;
  if (r.HabilitaRelatorio) btnRelInventarioVeic->setEnabled(true);
  MostraMensagens(r.Mensagens, r.AbrirRelatorio, QStringLiteral("V"));
  pnlProgressao->setVisible(false);
}

// ---- The tax-code swap ----

void TForm1::VerificaUFRevendas() {
  bPvPodeTrocarCodTribut = true;
  try {
    TSQLDataSet q;
    q.SetSQLConnection(FConexao->SQLConnection);
    q.SetCommandText(QStringLiteral("select UF from GER_REVENDA where EMPRESA = :Empresa"));
    q.ParamByName(QStringLiteral("Empresa")).SetAsInteger(Empresa());
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
      if (q.FieldByName(QStringLiteral("UF"))->AsString().trimmed() != UFRevenda) bPvPodeTrocarCodTribut = false;
    q.Close();
  } catch (const std::exception& e) {
    // The states could not be compared: the shared catalogue is not changed.
    qCWarning(lcForm1) << "dealership states not read:" << e.what();
    bPvPodeTrocarCodTribut = false;
  }
}

void TForm1::TabCodigosTributShow() {
  LeDadosRevenda();
  VerificaUFRevendas();
  for (TDBLookupComboBox* l : LcCodTribNov) {
    if (!bPvPodeTrocarCodTribut) l->SetKeyValue(-1);
    l->setEnabled(bPvPodeTrocarCodTribut);
  }
  btnTrocarCodigosdeTribut->setEnabled(bPvPodeTrocarCodTribut);
}

void TForm1::TabCodigosTributVeicShow() {
  bPvPodeTrocarCodTribut = true;
  btnTrocarCodigosdeTributVeic->setEnabled(true);
}

void TForm1::btnTrocarCodigosdeTributClick() {
  TSessaoDaExecucao sessao(Empresa(), Revenda());
  bPvSoAtualizaCodTributPecas = true;
  LeDadosRevenda();
  TParametrosApuracao p = ParametrosApuracao();
  p.InicioExecucao = Now();
  TApuracaoPecas run(*FConexao, p);
  run.ValidaParametros = [this, &sessao] {
    sessao.Recusada = !ValidaExecucao();
    return !sessao.Recusada;
  };
  LigaApuracao(run, &TForm1::ConfereCodTributPecas, LcCodTribAnt[0], true);
  TTrocaCodigosTributacao troca(*FConexao);
  LigaProgresso(troca);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TResultadoTroca r;
  try {
    r = troca.TrocaPecas(run, bPvPodeTrocarCodTribut);
  } catch (const std::exception& e) {
    r.Erro = true;
    r.Mensagens = {{mtError, QString::fromUtf8(e.what())}};
  }
  bPvSoAtualizaCodTributPecas = false;
  QApplication::restoreOverrideCursor();
  sessao.Volta();
  Erro = r.Erro;
  pnlProgressao->setVisible(false);
  MostraMensagens(r.Mensagens, false, QString());
}

void TForm1::btnTrocarCodigosdeTributVeicClick() {
  TSessaoDaExecucao sessao(Empresa(), Revenda());
  bPvSoAtualizaCodTributVeic = true;
  LeDadosRevenda();
  TParametrosApuracao p = ParametrosApuracao();
  p.InicioExecucao = Now();
  PreparaRelInventarioVeic(frmSRelInventarioVeic, dtAnoMes->Date());
  TApuracaoVeiculos run(*FConexao, p);
  run.ValidaParametros = [this, &sessao] {
    sessao.Recusada = !ValidaExecucao();
    return !sessao.Recusada;
  };
  LigaApuracao(run, &TForm1::ConfereCodTributVeic, LcCodTribAntVeic[0], true);
  run.cdsVeiculos = frmSRelInventarioVeic ? frmSRelInventarioVeic->dtsVeiculo() : nullptr;
  TTrocaCodigosTributacao troca(*FConexao);
  LigaProgresso(troca);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TResultadoTroca r;
  try {
    r = troca.TrocaVeiculos(run);
  } catch (const std::exception& e) {
    r.Erro = true;
    r.Mensagens = {{mtError, QString::fromUtf8(e.what())}};
  }
  bPvSoAtualizaCodTributVeic = false;
  QApplication::restoreOverrideCursor();
  delete frmSRelInventarioVeic.data();
  sessao.Volta();
  Erro = r.Erro;
  pnlProgressao->setVisible(false);
  MostraMensagens(r.Mensagens, false, QString());
}

// ---- Inventory reports ----

QString TForm1::PastaTrabalho() const { return Aplicacao ? Aplicacao->PastaTrabalho() : QString(); }

void TForm1::VerificaArquivosRelatorio() {
  const QDir pasta(PastaTrabalho());
  const QString grupo = pasta.filePath(TArquivosApuracao::NomeDatasetGrupo);
  bool arquivos = QFile::exists(grupo) && QFile::exists(pasta.filePath(TArquivosApuracao::NomeDatasetPecas));
  cdsInventarioPorGrupo->Close();
  if (arquivos) {
    try {
      cdsInventarioPorGrupo->LoadFromFile(grupo);
    } catch (const std::exception& e) {
      qCWarning(lcForm1) << "group file not read:" << e.what();
      arquivos = false;
    }
  }
  btnRelInventario->setEnabled(arquivos);
  btnRelMercSemST->setEnabled(arquivos);
}

void TForm1::PreparaRelInventarioItens() {
  if (!frmSRelInventarioItens) frmSRelInventarioItens = new TfrmSRelInventarioItens;
  TfrmSRelInventarioItens& f = *frmSRelInventarioItens;
  f.dpDataInventario->SetDate(dtAnoMes->Date());
  f.cds5->Close();
  f.cds5->SetIndexFieldNames(QStringLiteral("GRUPO;MARCA;POSICAO_FISCAL"));
  f.sPbPasta = PastaTrabalho();
}

void TForm1::AbreRelInventario(const QString& Tipo) {
  double aliquota = 0;
  if (!NumeroAliquota(edtAliquota->text(), aliquota)) {
    MessageDlg(QStringLiteral("É preciso informar a Alíquota de ICMS!"), mtWarning, mbOKOnly);
    edtAliquota->setFocus();
    return;
  }
  if (Tipo == QLatin1String("V")) {
    QString recusa;
    if (QFile::exists(QDir(PastaTrabalho()).filePath(TArquivosApuracao::NomeDatasetVeiculos)) &&
        !TArquivosApuracao::ConfereExecucao(PastaTrabalho(), TArquivosApuracao::NomeDatasetVeiculos, Empresa(),
                                            Revenda(), recusa)) {
      MessageDlg(recusa, mtWarning, mbOKOnly);
      return;
    }
    AbreRelInventarioVeic(frmSRelInventarioVeic, dtAnoMes->Date(), PastaTrabalho());
    return;
  }
  PreparaRelInventarioItens();
  frmSRelInventarioItens->sPbTipoRel = TfrmSRelInventarioItens::TipoInventario;
  frmSRelInventarioItens->setWindowTitle(QStringLiteral("Inventário de Itens"));
  MostraRelInventarioItens();
}

void TForm1::btnInventarioClick() { AbreRelInventario(QStringLiteral("P")); }

void TForm1::btnInventarioVeicClick() { AbreRelInventario(QStringLiteral("V")); }

void TForm1::btnMerSemSTClick() {
  PreparaRelInventarioItens();
  const QString uf = Aplicacao && !Aplicacao->UFRevenda().isEmpty() ? Aplicacao->UFRevenda() : UFRevenda;
  frmSRelInventarioItens->sPbTipoRel = TfrmSRelInventarioItens::TipoMercSemST;
  frmSRelInventarioItens->setWindowTitle(
      QStringLiteral("Mercadorias Recebidas SEM a Retenção do ICMS por Substituição Tributária - para ") + uf);
  frmSRelInventarioItens->cds5->SetIndexFieldNames(QStringLiteral("ITEM_ESTOQUE;POSICAO_FISCAL"));
  MostraRelInventarioItens();
}

void TForm1::MostraRelInventarioItens() {
  QPointer<TfrmSRelInventarioItens> f = frmSRelInventarioItens;
  const QString arquivo = QDir(PastaTrabalho()).filePath(TArquivosApuracao::NomeDatasetPecas);
  if (!QFile::exists(arquivo)) {
    delete f.data();
    MessageDlg(QStringLiteral("Arquivo ") + TArquivosApuracao::NomeDatasetPecas +
                   QStringLiteral(" não foi encontrado, Não será possível gerar o Inventário sem antes refazer o "
                                  "processo de cálculo!"),
               mtWarning, mbOKOnly);
    return;
  }
  QString recusa;
  if (!TArquivosApuracao::ConfereExecucao(PastaTrabalho(), TArquivosApuracao::NomeDatasetPecas, Empresa(), Revenda(),
                                          recusa)) {
    delete f.data();
    MessageDlg(recusa, mtWarning, mbOKOnly);
    return;
  }
  const QString indice = f->cds5->IndexFieldNames();
  try {
    f->CarregaArquivo(arquivo);
    f->cds5->SetIndexFieldNames(indice);
    f->cds5->First();
  } catch (const std::exception& e) {
    delete f.data();
    MessageDlg(QString::fromUtf8(e.what()), mtError, mbOKOnly);
    return;
  }
  f->sPbCodEmpresa = edtCodEmpresa->text();
  f->sPbCodRevenda = edtCodRevenda->text();
  f->cdsInventarioPorGrupo = cdsInventarioPorGrupo->Active() ? cdsInventarioPorGrupo : nullptr;
  f->exec();
  frmSRelInventarioItens = nullptr;
  MessageDlg(QStringLiteral("Processo Encerrado"), mtInformation, mbOKOnly);
  if (f) {
    f->cds5->Close();
    f->deleteLater();
  }
}
