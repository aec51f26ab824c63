/*
 * Builds the switch form in code, fills its lookups from the database and reacts to its controls.
 * The constructor creates every control and list dialog; the first show then sets the kind (parts
 * or vehicles), the company and dealership, the lists and lastly the saved screen values, in that
 * order, because a list load clears the choice in its box. rdgPecVeic drives most of the rest:
 * PreencheTeste shows the tabs of the chosen kind, moves the common panel into them and reloads
 * the lists. The pick-lists share one routine that turns a query and an edit's text into a
 * multiple choice and writes the result back. Closing goes through FormClose, which saves the
 * screen values, resets the Oracle session and can refuse.
 */
#include "taxswitch/Form1.h"

#include "taxswitch/Form1Interno.h"
#include "general/dmGeral.h"

// Sources: this one (the controls, the life cycle, the lookups, the events of the controls and the
// pick-lists), Form1Verificacoes.cpp (the checks before a run and the lists they build),
// Form1Apuracao.cpp (the waiting window, the dispatch to the parts and vehicles runs and the
// tax-code swap), Form1Execucao.cpp (the form while a run is going, the adjustment NF-e left
// pending), Form1Relatorios.cpp (the inventory reports' glue) and Form1Revenda.cpp (the company and
// dealership); what they share in Form1Interno.h.

Q_LOGGING_CATEGORY(lcForm1, "quarn.taxswitch.form1")

namespace {

// Used for the "..." buttons that open a pick-list; the caller connects the click, since the
// helper knows only the parent and the name.
QToolButton* Botao(QWidget* pai, const QString& nome) {
  auto* b = new QToolButton(pai);
  b->setObjectName(nome);
  b->setText(QStringLiteral("..."));
  return b;
}

// With soLeitura the user can't type in the edit, but setText still works, so such a field is
// filled through the pick-list button beside it or by restored and preset values.
QLineEdit* Edit(QWidget* pai, const QString& nome, bool soLeitura = false) {
  auto* e = new QLineEdit(pai);
  e->setObjectName(nome);
  e->setReadOnly(soLeitura);
  return e;
}

// The starting item is set here, before the caller assigns OnClick, so building the form doesn't
// run the click handlers. They reach controls that don't exist yet at that point: rdgPecVeicClick,
// for one, goes to PreencheTeste, which writes to lblCodigoTeste.
TRadioGroup* Grupo(QWidget* pai, const QString& nome, const QString& titulo, const QStringList& itens, int indice) {
  auto* g = new TRadioGroup(titulo, pai);
  g->setObjectName(nome);
  g->SetItems(itens);
  g->SetItemIndex(indice);
  return g;
}

// The box starts without rows; CarregaLookup gives it its list and key field later, once a company
// is known.
TDBLookupComboBox* Lookup(QWidget* pai, const QString& nome) {
  auto* l = new TDBLookupComboBox(pai);
  l->setObjectName(nome);
  return l;
}

// The headings of the old and new codes' columns of a swap tab.
void CabecalhosPares(QGridLayout* grade, int linha, QWidget* pai) {
  grade->addWidget(new QLabel(QStringLiteral("Código antigo"), pai), linha, 0);
  grade->addWidget(new QLabel(QStringLiteral("Código novo"), pai), linha, 1);
}

// Puts several controls on one row of a form layout by moving them into a new panel. The list must
// hold at least one widget, because the panel takes its name from the first: {edtGrupos,
// spbSelGrupos} gives "pnledtGrupos". The first widget therefore needs its object name before the
// call, which Edit, Botao and Lookup see to.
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

}  // namespace

// Without a connection argument the form works on the global dmConexao. The controls are built
// before FormCreate and nothing is read from the database here; that waits for the first show.
TForm1::TForm1(QWidget* parent, TdmConexao* Conexao) : QWidget(parent), FConexao(Conexao ? Conexao : dmConexao) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Decretos de Troca da tributação de Substituição Tributária par ICMS Normal"));
  // Closing hides the form without destroying it, so its owner can still use it afterwards and has
  // to free it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  FcdsInventarioPorGrupo = std::make_unique<TClientDataSet>();
  // The public pointer is an alias: FcdsInventarioPorGrupo owns the dataset and frees it with the
  // form, so nothing that reads through cdsInventarioPorGrupo may outlive the form.
  cdsInventarioPorGrupo = FcdsInventarioPorGrupo.get();
  cdsInventarioPorGrupo->SetName(QStringLiteral("cdsInventarioPorGrupo"));
  CriaControles();
  FormCreate();
}

TForm1::~TForm1() {
  delete frmSRelInventarioItens.data();  // it reads cdsInventarioPorGrupo
  FechaAguarde();
  // The two selection dialogs are created without a parent, so Qt's ownership tree doesn't free
  // them and the form must.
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
  // Created without a parent because setWidget below hands it to the scroll area, which then owns
  // it; in the same way addTab takes over the pages created next.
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
  // The two main pages get a vertical layout at once, as PreencheTeste later casts their layout to
  // QVBoxLayout to insert the common panel at the top. Another layout type here would break that
  // cast.
  new QVBoxLayout(tsPecas);
  new QVBoxLayout(tsVeiculos);

  // The parameters common to parts and vehicles: a panel that moves into the visible main tab.
  pnlComum = new QWidget(tsPecas);
  pnlComum->setObjectName(QStringLiteral("pnlComum"));
  auto* fc = new QFormLayout(pnlComum);
  rdgPecVeic = Grupo(pnlComum, QStringLiteral("rdgPecVeic"), QStringLiteral("Efetuar troca em"),
                     {QStringLiteral("Peças"), QStringLiteral("Veículos")}, 0);
  rdgPecVeic->SetColumns(2);
  // Assigned after Grupo has set the first item, so PreencheTeste isn't run until the user or a
  // later value change picks a kind.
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
  // editingFinished comes from the user pressing Enter or leaving the edit, not from setText. Code
  // that changes the company or dealership must therefore call the handler itself, as FormShow
  // does after restoring saved values.
  connect(edtCodEmpresa, &QLineEdit::editingFinished, this, [this] { edtCodEmpresaRevendaExit(); });
  connect(edtCodRevenda, &QLineEdit::editingFinished, this, [this] { edtCodEmpresaRevendaExit(); });
  chkGeraDefinitiva =
      new QCheckBox(QStringLiteral("Geração Definitiva - Atualizando as Tabelas e Gera N.F. Ajuste Inv."), pnlComum);
  chkGeraDefinitiva->setObjectName(QStringLiteral("chkGeraDefinitiva"));
  connect(chkGeraDefinitiva, &QCheckBox::clicked, this, [this] { chkGeraDefinitivaClick(); });
  fc->addRow(chkGeraDefinitiva);
  ckbIntegraPisCofins = new QCheckBox(QStringLiteral("Integra SPED Contribuições (PIS/COFINS)"), pnlComum);
  ckbIntegraPisCofins->setObjectName(QStringLiteral("ckbIntegraPisCofins"));
  // Starts disabled to match the unchecked chkGeraDefinitiva; chkGeraDefinitivaClick keeps the two
  // in step from then on.
  ckbIntegraPisCofins->setEnabled(false);
  fc->addRow(ckbIntegraPisCofins);
  // The adjustment invoice.
  auto* gbNF = new QGroupBox(QStringLiteral("N.F. de Ajuste de Inventário"), pnlComum);
  gbNF->setObjectName(QStringLiteral("gbNotaAjuste"));
  auto* fn = new QFormLayout(gbNF);
  edtCodTransacao = Edit(gbNF, QStringLiteral("edtCodTransacao"));
  // textEdited fires for the user's typing and not for setText, so neither the upper-casing here
  // nor the text written by dtsTransacoesDataChange comes back into this handler. Typing "p01"
  // leaves "P01" in the edit before edtCodTransacaoChange reads it for the lookup.
  connect(edtCodTransacao, &QLineEdit::textEdited, this, [this](const QString& t) {
    const QString maiusculo = t.toUpper();
    if (maiusculo != t) edtCodTransacao->setText(maiusculo);
    edtCodTransacaoChange();
  });
  connect(edtCodTransacao, &QLineEdit::editingFinished, this, [this] { edtCodTransacaoExit(); });
  dblckTransacao = Lookup(gbNF, QStringLiteral("dblckTransacao"));
  // As wide as its longest description ("AJUSTE DE INVENTARIO - PECAS"); the code edit gives way.
  dblckTransacao->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // Qt emits this signal for changes made by code as well as by the user, so a list load or
  // SetKeyValue that moves the index also reaches dtsTransacoesDataChange. FCarregandoTransacao
  // and the text comparison there keep the edit and the box from chasing each other.
  connect(dblckTransacao, &QComboBox::currentIndexChanged, this, [this] { dtsTransacoesDataChange(); });
  fn->addRow(QStringLiteral("Transação:"), Linha(gbNF, {edtCodTransacao, dblckTransacao}));
  dblckDepartamento = Lookup(gbNF, QStringLiteral("dblckDepartamento"));
  fn->addRow(QStringLiteral("Departamento:"), dblckDepartamento);
  dblckViaTransporte = Lookup(gbNF, QStringLiteral("dblckViaTransporte"));
  fn->addRow(QStringLiteral("Via de Transporte:"), dblckViaTransporte);
  dpDataNFInvent = new TDatePicker(gbNF);
  dpDataNFInvent->setObjectName(QStringLiteral("dpDataNFInvent"));
  // The starting date is the day before the starting base date of dtAnoMes: 30/06/2021 against
  // 01/07/2021. They are two independent pickers, and setting one in this code doesn't move the
  // other.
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
  // The fallback group uses the same handler as the base group, so a choice in either one applies
  // the rule that links them.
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

  // The parts pairs: the entry codes above the exit codes, each pair on one line, old code on the
  // left and new on the right, wide enough for the codes' descriptions.
  auto* gp = new QGridLayout(tsCodTribPecas);
  gp->addWidget(new QLabel(QStringLiteral("Código Tributação de ENTRADA"), tsCodTribPecas), 0, 0, 1, 2);
  CabecalhosPares(gp, 1, tsCodTribPecas);
  gp->addWidget(new QLabel(QStringLiteral("Código Tributação de SAÍDA"), tsCodTribPecas), 7, 0, 1, 2);
  CabecalhosPares(gp, 8, tsCodTribPecas);
  // Ten pairs share the grid in two blocks of five. Pairs 0 to 4 (entry) take rows 2 to 6; pairs 5
  // to 9 (exit) take rows 9 to 13, as 9 + 5 - 5 = 9 and 9 + 9 - 5 = 13. Rows 7 and 8 between them
  // hold the exit headings and row 14 the check box, so a sixth pair in a block would need all of
  // these moved. The array counts from 0 but the object names from 1: LcCodTribAnt1 to
  // LcCodTribAnt10.
  for (int i = 0; i < 10; ++i) {
    LcCodTribAnt[i] = Lookup(tsCodTribPecas, QStringLiteral("LcCodTribAnt%1").arg(i + 1));
    LcCodTribNov[i] = Lookup(tsCodTribPecas, QStringLiteral("LcCodTribNov%1").arg(i + 1));
    // The list shows each code beside its description; the closed box shows the code (the first
    // field of the list).
    const int linha = i < 5 ? 2 + i : 9 + i - 5;
    gp->addWidget(LcCodTribAnt[i], linha, 0);
    gp->addWidget(LcCodTribNov[i], linha, 1);
  }
  // The question is long for the tab's width: it is shown on two lines.
  ckbUsarEstesCodTribut = new QCheckBox(
      QStringLiteral("Usar os códigos de tributação antigos, informados abaixo,\n"
                     "na seleção das peças para trocar os códigos de tributação?"),
      tsCodTribPecas);
  ckbUsarEstesCodTribut->setObjectName(QStringLiteral("ckbUsarEstesCodTribut"));
  connect(ckbUsarEstesCodTribut, &QCheckBox::clicked, this, [this] { chkGeraDefinitivaClick(); });
  gp->addWidget(ckbUsarEstesCodTribut, 14, 0);
  btnLimpacampos = new QPushButton(QStringLiteral("Limpar"), tsCodTribPecas);
  btnLimpacampos->setObjectName(QStringLiteral("btnLimpacampos"));
  connect(btnLimpacampos, &QPushButton::clicked, this, [this] { btnLimpacamposClick(); });
  gp->addWidget(btnLimpacampos, 14, 1);
  btnTrocarCodigosdeTribut = new QPushButton(QStringLiteral("Fazer a Troca dos códigos de tributação"), tsCodTribPecas);
  btnTrocarCodigosdeTribut->setObjectName(QStringLiteral("btnTrocarCodigosdeTribut"));
  connect(btnTrocarCodigosdeTribut, &QPushButton::clicked, this, [this] { btnTrocarCodigosdeTributClick(); });
  gp->addWidget(btnTrocarCodigosdeTribut, 15, 0, 1, 2);
  lblAtencaoTrocaCodTribut = new QLabel(
      QStringLiteral("Atenção:\r\nSó será feita a troca dos códigos de tributação antigos pelos novos, se todas as "
                     "filiais desta empresa \r\npertencerem ao mesmo estado. \r\nIsso se faz necessário, pois o "
                     "cadastro de itens é único para todas as filiais.\r\n\r\n"),
      tsCodTribPecas);
  lblAtencaoTrocaCodTribut->setObjectName(QStringLiteral("lblAtencaoTrocaCodTribut"));
  lblAtencaoTrocaCodTribut->setWordWrap(true);
  gp->addWidget(lblAtencaoTrocaCodTribut, 16, 0, 1, 2);
  // The empty row after the last control takes the spare height, which keeps the pairs packed at
  // the top of the page.
  gp->setRowStretch(17, 1);

  // The vehicle pairs, laid out as the parts'.
  auto* gv = new QGridLayout(tsCodTribVeic);
  gv->addWidget(new QLabel(QStringLiteral("Código Tributação Veículo, frete, seguro e opcionais"), tsCodTribVeic), 0, 0,
                1, 2);
  CabecalhosPares(gv, 1, tsCodTribVeic);
  // Vehicles have a single block of five pairs, on rows 2 to 6. The "Veic" suffix after the number
  // keeps these object names apart from those of the parts' boxes.
  for (int i = 0; i < 5; ++i) {
    LcCodTribAntVeic[i] = Lookup(tsCodTribVeic, QStringLiteral("LcCodTribAnt%1Veic").arg(i + 1));
    LcCodTribNovVeic[i] = Lookup(tsCodTribVeic, QStringLiteral("LcCodTribNov%1Veic").arg(i + 1));
    gv->addWidget(LcCodTribAntVeic[i], 2 + i, 0);
    gv->addWidget(LcCodTribNovVeic[i], 2 + i, 1);
  }
  ckbUsarEstesCodTributVeic = new QCheckBox(
      QStringLiteral("Usar os códigos de tributação antigos, informados abaixo,\n"
                     "na seleção dos veículos para trocar os códigos de tributação?"),
      tsCodTribVeic);
  ckbUsarEstesCodTributVeic->setObjectName(QStringLiteral("ckbUsarEstesCodTributVeic"));
  connect(ckbUsarEstesCodTributVeic, &QCheckBox::clicked, this, [this] { chkGeraDefinitivaClick(); });
  gv->addWidget(ckbUsarEstesCodTributVeic, 7, 0);
  btnLimpacamposVeic = new QPushButton(QStringLiteral("Limpar"), tsCodTribVeic);
  btnLimpacamposVeic->setObjectName(QStringLiteral("btnLimpacamposVeic"));
  connect(btnLimpacamposVeic, &QPushButton::clicked, this, [this] { btnLimpacamposVeicClick(); });
  gv->addWidget(btnLimpacamposVeic, 7, 1);
  btnTrocarCodigosdeTributVeic =
      new QPushButton(QStringLiteral("Fazer a troca dos códigos de tributação"), tsCodTribVeic);
  btnTrocarCodigosdeTributVeic->setObjectName(QStringLiteral("btnTrocarCodigosdeTributVeic"));
  connect(btnTrocarCodigosdeTributVeic, &QPushButton::clicked, this, [this] { btnTrocarCodigosdeTributVeicClick(); });
  gv->addWidget(btnTrocarCodigosdeTributVeic, 8, 0, 1, 2);
  gv->setRowStretch(9, 1);
  // Connected once the pages are in place, so adding them doesn't run it. From here on a tab
  // change, whether by the user or by setCurrentWidget in PreencheTeste, first resizes the page
  // area and then runs the show step of the code tab that came up.
  connect(PgePrincipal, &QTabWidget::currentChanged, this, [this](int) {
    TamanhoDaPaginaAtual();
    if (PgePrincipal->currentWidget() == tsCodTribPecas) TabCodigosTributShow();
    if (PgePrincipal->currentWidget() == tsCodTribVeic) TabCodigosTributVeicShow();
  });
  // The first page became current before the signal was connected, so its size has to be applied
  // once by hand.
  TamanhoDaPaginaAtual();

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
  // The report buttons start disabled. PreencheTeste enables the vehicle one when the dataset of a
  // run is found in the work folder.
  btnRelInventarioVeic->setEnabled(false);
  btnRelInventario->setEnabled(false);
  btnRelMercSemST->setEnabled(false);
  btnSair = new QPushButton(QStringLiteral("Sair"), this);
  btnSair->setObjectName(QStringLiteral("btnSair"));
  connect(btnSair, &QPushButton::clicked, this, [this] { btnSairClick(); });
  for (QPushButton* b : {btnGerar, btnRelInventario, btnRelInventarioVeic, btnRelMercSemST, btnSair})
    botoes->addWidget(b);
  raiz->addLayout(botoes);
  lblStatusExecucao = new QLabel(this);
  lblStatusExecucao->setObjectName(QStringLiteral("lblStatusExecucao"));
  lblStatusExecucao->setVisible(false);
  raiz->addWidget(lblStatusExecucao);

  // Two dialogs, because Seleciona sets a caption when it is given one and doesn't put the old one
  // back. The fiscal classifications use SelecionaRegistros with their own caption, which thus
  // doesn't stay on the other lists opened through SelRegistro1.
  SelRegistro1 = new TSelRegistro;
  SelRegistro1->SetName(QStringLiteral("SelRegistro1"));
  SelecionaRegistros = new TSelRegistro;
  SelecionaRegistros->SetName(QStringLiteral("SelecionaRegistros"));
}

// ---- Life cycle ----

void TForm1::FormCreate() {
  // The general client module may show its screens while the work form is open.
  if (dmGeral) dmGeral->bPbNaoMostraTela = false;
  bPvChamouTratamentoOracelForce = false;
  bPvForce = false;
  // Debug presets of the work form (rate, entry transactions, test part, cut-over date, see
  // PreencheTeste): switched on by the environment variable QUARN_DEBUG_APURACAO=1, off otherwise.
  bPvDebugando = qEnvironmentVariable("QUARN_DEBUG_APURACAO") == QLatin1String("1");
}

// Qt sends a show event again whenever the form reappears, and running FormShow then would
// overwrite what the user typed. The flag is set before the call because FormShow can open a
// message box, whose event loop might deliver another show event while the first is still being
// handled.
void TForm1::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!FMostrou) {
    FMostrou = true;
    FormShow();
  }
}

// The order matters. PreencheTeste loads the lists for the initial company 1 and dealership 1; the
// edits then take the application's values, after which the dealership row and the lists are read
// again for them. Saved values come last, because loading a list clears the choice in its box.
void TForm1::FormShow() {
  AjustaTamanhoJanela();
  PreencheTeste();
  // Without an application object the edits keep the "1" and "1" that CriaControles put there.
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
  // The progress page exists only to hold pnlAndamento, so its tab is hidden here; PreencheTeste
  // switches the other four tabs and leaves this one alone.
  PgePrincipal->setTabVisible(PgePrincipal->indexOf(tsAndamento), false);
  VerificaArquivosRelatorio();
  CarregaListas();
  try {
    DefaultTela().RestauraDefault(this, PgePrincipal);
    // Saved values of another dealership: its lists, and the saved choices in them.
    if (Empresa() != FEmpresaListas || Revenda() != FRevendaListas) {
      // Restoring sets the edits by code, which doesn't emit editingFinished, so the handler is
      // called directly. For example, with lists loaded for dealership 1 and a saved dealership 2,
      // the first restore looked for its choices in the wrong lists. The second restore is needed
      // because reloading the lists drops the choices.
      edtCodEmpresaRevendaExit();
      DefaultTela().RestauraDefault(this, PgePrincipal);
    }
  } catch (const std::exception& e) {
    // A failed restore is logged and the form opens with what it has; Executar is still enabled
    // below.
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
    // The values are bound as parameters from the form's edits, so this must run after the edits
    // hold the wanted company and dealership. A changed dealership needs another call, as the
    // members keep the last one read.
    q.SetCommandText(QStringLiteral(
        "select UF, CLIENTE, IMPRIME_NF_AJUSTE_INV, USA_NFE from GER_REVENDA where EMPRESA = :Empresa and "
        "REVENDA = :Revenda"));
    q.ParamByName(QStringLiteral("Empresa")).SetAsInteger(Empresa());
    q.ParamByName(QStringLiteral("Revenda")).SetAsInteger(Revenda());
    q.Open();
    if (!q.IsEmpty()) {
      UFRevenda = q.FieldByName(QStringLiteral("UF"))->AsString().trimmed();
      iPvClienteRevenda = q.FieldByName(QStringLiteral("CLIENTE"))->AsInteger();
      // A flag is on only for exactly "S"; null, blank or another letter counts as off.
      bPVImprimeNFAjusteInv = q.FieldByName(QStringLiteral("IMPRIME_NF_AJUSTE_INV"))->AsString() == QLatin1String("S");
      bPvUsaNFeletronica = q.FieldByName(QStringLiteral("USA_NFE"))->AsString() == QLatin1String("S");
    }
    // The same dataset serves the second query, so it is closed before its command text changes.
    q.Close();
    q.SetCommandText(QStringLiteral("select TIPOINT_NFE from GER_EMPRESA where EMPRESA = :Empresa"));
    q.ParamByName(QStringLiteral("Empresa")).SetAsInteger(Empresa());
    q.Open();
    sPvTipoIntegracao = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("TIPOINT_NFE"))->AsString();
    q.Close();
  } catch (const std::exception& e) {
    // The form goes on without the row. What was assigned before the failure stays: if the
    // GER_EMPRESA query fails, the state, customer and flags already read are kept and
    // sPvTipoIntegracao stays empty.
    qCWarning(lcForm1) << "dealership row not read:" << e.what();
  }
}

// Returns false when the form must stay open. Saving the screen values is a convenience, so its
// failure is logged and closing continues; a failure to reset the Oracle session is shown to the
// user and refuses the close.
bool TForm1::FormClose() {
  try {
    DefaultTela().GravaDefault(this, PgePrincipal, true);
  } catch (const std::exception& e) {
    qCWarning(lcForm1) << "saved values not written:" << e.what();
  }
  // CURSOR_SHARING is a setting of the Oracle session, and the connection comes from outside and
  // outlives the form. Without this reset, a value set during the form's work would go on applying
  // to later statements of that session. The command is sent whatever bPvForce says, since EXACT
  // does no harm when it is already in force.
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
  // The check for a run in progress comes before FormClose, so a refused close neither saves the
  // screen values nor touches the database session that the run is using.
  if (RecusaDuranteExecucao(QStringLiteral("A tela não pode ser fechada"))) {
    e->ignore();
    return;
  }
  if (FormClose())
    e->accept();
  else
    e->ignore();
}

// An object supplied from outside wins and is not owned here. Otherwise one is created on the
// form's connection at first use and kept for the form's life, so that restoring and saving go
// through the same object.
TDefaultTela& TForm1::DefaultTela() {
  if (FDefaultTelaExterno) return *FDefaultTelaExterno;
  if (!FDefaultTela) FDefaultTela = std::make_unique<TDefaultTela>(FConexao->SQLConnection);
  return *FDefaultTela;
}

// Empty, non-numeric or too large text gives 0 rather than an error: "" and "abc" give 0, " 3 "
// gives 3. Queries then simply run for company 0.
int TForm1::Empresa() const { return edtCodEmpresa->text().trimmed().toInt(); }
int TForm1::Revenda() const { return edtCodRevenda->text().trimmed().toInt(); }
// Item 1 is vehicles; item 0, and also -1 for no item chosen, count as parts.
bool TForm1::Veiculos() const { return rdgPecVeic->ItemIndex() == 1; }

// ---- Lookups ----

bool TForm1::CarregaLookup(TDBLookupComboBox& L, const QString& Comando, const QVariantList& Valores,
                           const QString& ChaveCampo, const QString& Lista, bool* Vazio) {
  try {
    TSQLDataSet q;
    q.SetSQLConnection(FConexao->SQLConnection);
    q.SetCommandText(Comando);
    // Values are matched to parameters by position, not by name, so Valores must follow the order
    // in which the parameters appear in Comando. The double bound ignores extra values and leaves
    // extra parameters unset.
    for (int i = 0; i < Valores.size() && i < q.ParamCount(); ++i) q.Params()[i].SetValue(Valores[i]);
    q.Open();
    // Read before CarregaLista goes through the rows, so the answer doesn't depend on where that
    // leaves the cursor.
    if (Vazio) *Vazio = q.IsEmpty();
    L.CarregaLista(q, ChaveCampo, Lista);
    // The box is left with no choice after a load. Callers that want to keep a choice must set it
    // again afterwards.
    L.SetKeyValue(QVariant());
    q.Close();
    return true;
  } catch (const std::exception& e) {
    qCWarning(lcForm1) << "lookup not loaded:" << e.what();
    // A failed query is reported as an empty list, so a caller that looks only at Vazio stops in
    // both cases. If the failure came before CarregaLista, the box still has its previous rows and
    // choice.
    if (Vazio) *Vazio = true;
    return false;
  }
}

void TForm1::CarregaListas() {
  // Remembers which dealership the lists were loaded for, so that FormShow can tell whether the
  // restored edits point to another one. It is set before loading and so holds even when the load
  // stops early.
  FEmpresaListas = Empresa();
  FRevendaListas = Revenda();
  const QString tributacao = QStringLiteral(
      "select EMPRESA, CODIGO_TRIBUTACAO, DES_CODIGO_TRIBUTACAO, SUBSTITUICAO from GER_CODIGO_TRIBUTACAO where "
      "EMPRESA = :Empresa order by CODIGO_TRIBUTACAO");
  const QString codigoEDescricao = QStringLiteral("CODIGO_TRIBUTACAO;DES_CODIGO_TRIBUTACAO");
  bool vazio = true;
  // The first old-code box also serves as the test for whether the company has tax codes at all.
  // When it has none, or the query failed, one warning is shown and the remaining boxes, the
  // transaction edit and the invoice lists are left as they were.
  CarregaLookup(*LcCodTribAnt[0], tributacao, {Empresa()}, QStringLiteral("CODIGO_TRIBUTACAO"), codigoEDescricao,
                &vazio);
  if (vazio) {
    MessageDlg(QStringLiteral("Não foram encontrados Códigos de Tributação!"), mtWarning, mbOKOnly);
    return;
  }
  // Box 0 of the old codes was filled by the test above, hence the i > 0. Each box runs the query
  // for itself: 1 + 9 old, 10 new and 10 vehicle boxes make 30 executions per load, which is worth
  // knowing before adding a call to CarregaListas.
  for (int i = 0; i < 10; ++i) {
    if (i > 0)
      CarregaLookup(*LcCodTribAnt[i], tributacao, {Empresa()}, QStringLiteral("CODIGO_TRIBUTACAO"), codigoEDescricao);
    CarregaLookup(*LcCodTribNov[i], tributacao, {Empresa()}, QStringLiteral("CODIGO_TRIBUTACAO"), codigoEDescricao);
  }
  // The vehicle boxes list the description alone, while the parts boxes list the code first and
  // then the description. The key is the tax code in both, so reading KeyValue works alike.
  for (int i = 0; i < 5; ++i) {
    CarregaLookup(*LcCodTribAntVeic[i], tributacao, {Empresa()}, QStringLiteral("CODIGO_TRIBUTACAO"),
                  QStringLiteral("DES_CODIGO_TRIBUTACAO"));
    CarregaLookup(*LcCodTribNovVeic[i], tributacao, {Empresa()}, QStringLiteral("CODIGO_TRIBUTACAO"),
                  QStringLiteral("DES_CODIGO_TRIBUTACAO"));
  }
  edtCodTransacao->clear();
  CarregaListasNota(false);
}

// Runs on the first show and on each change of kind, not just for the debug presets. It must leave
// a consistent screen for either kind, so a control that depends on the kind belongs here.
void TForm1::PreencheTeste() {
  const bool veic = Veiculos();
  PgePrincipal->setTabVisible(PgePrincipal->indexOf(tsPecas), !veic);
  PgePrincipal->setTabVisible(PgePrincipal->indexOf(tsCodTribPecas), !veic);
  PgePrincipal->setTabVisible(PgePrincipal->indexOf(tsVeiculos), veic);
  PgePrincipal->setTabVisible(PgePrincipal->indexOf(tsCodTribVeic), veic);
  QWidget* principal = veic ? tsVeiculos : tsPecas;
  // There is one common panel for both kinds, so typed values survive a switch. setParent hides a
  // widget, which is why show follows, and index 0 puts the panel above the kind's own one. When
  // the kind has not changed, nothing is moved.
  if (pnlComum->parentWidget() != principal) {
    pnlComum->setParent(principal);
    static_cast<QVBoxLayout*>(principal->layout())->insertWidget(0, pnlComum);
    pnlComum->show();
  }
  PgePrincipal->setCurrentWidget(principal);
  btnRelInventario->setVisible(!veic);
  btnRelMercSemST->setVisible(!veic);
  btnRelInventarioVeic->setVisible(veic);
  // The report can be opened from an earlier run's dataset, found either as a file in the work
  // folder or as a kept copy of it; one of the two is enough.
  btnRelInventarioVeic->setEnabled(
      QFile::exists(QDir(PastaTrabalho()).filePath(TArquivosApuracao::NomeDatasetVeiculos)) ||
      TGuardaApuracao::TemDatasetGuardado(PastaTrabalho(), TArquivosApuracao::NomeDatasetVeiculos));
  lblCodigoTeste->setText(veic ? QStringLiteral("Cód. Interno Veic. para testes:")
                               : QStringLiteral("Cód. Interno  Peça para testes:"));
  lblTransEntradas->setText(veic ? QStringLiteral("Transações para buscar a nota de compra:")
                                 : QStringLiteral("Transações para buscar a última nota de compra selecionadas:"));
  // In debug mode the presets are written again at each change of kind, replacing anything typed
  // in these fields meanwhile.
  if (bPvDebugando) {
    edtAliquota->SetValue(17);
    edtCodigosTribut->clear();
    edtTransEntradas->setText(QStringLiteral("'P01', 'P60'"));
    EdtCodigoTeste->setText(QStringLiteral("720865"));
    dtAnoMes->SetText(QStringLiteral("01/11/2024"));
  }
  // Reloading clears the chosen tax codes of both kinds and the transaction, so switching to
  // vehicles and back to parts loses the pairs picked before, unless the load stopped because the
  // company has no codes.
  CarregaListas();
}

// ---- Events of the controls ----

void TForm1::TamanhoDaPaginaAtual() {
  // A tab widget asks for the size of its largest page. Pages with an Ignored policy don't count
  // in that, so the scroll area gets scroll bars to suit the visible page and not, say, the long
  // parts page while a short one is open.
  for (int i = 0; i < PgePrincipal->count(); ++i) {
    QWidget* pagina = PgePrincipal->widget(i);
    const auto politica = pagina == PgePrincipal->currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
    pagina->setSizePolicy(politica, politica);
  }
}

void TForm1::rdgPecVeicClick() { PreencheTeste(); }

void TForm1::btnSairClick() {
  // In the main window the form is closed with its child window, which frees them both (the
  // form's own close runs first and may refuse); a form of its own is closed for its owner.
  if (auto* janela = qobject_cast<QMdiSubWindow*>(parentWidget()))
    janela->close();
  else
    close();
}

// Called for each keystroke, so the box follows the code as it is typed, including codes that are
// still incomplete.
void TForm1::edtCodTransacaoChange() { dblckTransacao->SetKeyValue(edtCodTransacao->text()); }

void TForm1::edtCodTransacaoExit() {
  // Applies the code once more on leaving the edit. An empty edit is skipped here, so leaving it
  // blank doesn't touch a choice made in the box.
  if (!edtCodTransacao->text().isEmpty()) dblckTransacao->SetKeyValue(edtCodTransacao->text());
}

void TForm1::dtsTransacoesDataChange() {
  if (FCarregandoTransacao) return;
  const QVariant k = dblckTransacao->KeyValue();
  const QString texto = k.isNull() ? QString() : k.toString();
  // The box writes its key back into the edit, with two exceptions. Equal text is not rewritten,
  // and a box without a key doesn't clear the edit while the user is in it: otherwise "P0", typed
  // on the way to "P01", could be wiped before the last character.
  if (edtCodTransacao->text() != texto && !(k.isNull() && edtCodTransacao->hasFocus())) edtCodTransacao->setText(texto);
}

void TForm1::EdtCodigoTesteExit() { bPvChamouTratamentoOracelForce = false; }

void TForm1::chkGeraDefinitivaClick() {
  if (chkGeraDefinitiva->isChecked()) {
    ckbIntegraPisCofins->setEnabled(true);
  } else {
    // The box is unchecked as well as disabled, so a run that is not definitive can't carry a
    // PIS/COFINS choice the user can no longer change.
    ckbIntegraPisCofins->setChecked(false);
    ckbIntegraPisCofins->setEnabled(false);
  }
}

void TForm1::rgBasePecasOriginaisClick() {
  // Both groups share this handler and setting an item fires it again.
  if (FNaBaseClick) return;
  FNaBaseClick = true;
  // Item 1, the average cost, needs no fallback, so the fallback group is cleared to -1 and
  // disabled. Back on item 0 it is enabled, and an empty choice becomes 1, its starting value. The
  // earlier answer isn't remembered: with fallback 0, choosing average cost and returning gives 1.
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
  // Clears the choices of the entry and exit pairs together; the lists stay loaded, so no query is
  // needed.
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
  // The edit is emptied before the box, so when the box reports its lost key both already agree
  // and nothing is written back. The invoice date is left as it is.
  edtCodTransacao->clear();
  dblckTransacao->SetKeyValue(QVariant());
  dblckDepartamento->SetKeyValue(QVariant());
  dblckViaTransporte->SetKeyValue(QVariant());
}

// ---- Pick-lists ----

void TForm1::Seleciona(TSelRegistro& Sel, QLineEdit& Edit, const QString& Comando, const QString& CampoChave,
                       bool ChaveTexto, const QStringList& Colunas, const QList<int>& Larguras,
                       const QString& SepCampos, const QString& SepRegistros, const QString& Caption) {
  // Shared by the pick-list buttons, which reuse the same dialog objects. Everything that differs
  // between lists has to be set on every call, or the settings of the previous list would remain.
  Sel.SetConnection(FConexao->SQLConnection);
  Sel.SetMultiplaEscolha(true);
  Sel.SetChaveTipoString(ChaveTexto);
  Sel.SetCommandText(Comando);
  // Columns are added one by one, so those of the last list must go first. A column without a
  // width in Larguras gets 10.
  Sel.Columns().Clear();
  for (int i = 0; i < Colunas.size(); ++i) Sel.Columns().Add(Colunas[i], Larguras.value(i, 10), QString());
  Sel.SetCampoChave(CampoChave);
  Sel.SetSeparadorCampos(SepCampos);
  Sel.SetSeparadorRegistros(SepRegistros);
  if (!Caption.isEmpty()) Sel.SetCaption(Caption);
  // The edit's text goes in as the current selection and comes back in the same separators, so a
  // list can be reopened and extended. If the dialog is cancelled, the edit keeps its text.
  Sel.SetSelecionados(Edit.text());
  Sel.SetJanelaPai(this);
  if (Sel.Execute()) Edit.setText(Sel.Selecionados());
}

void TForm1::spbSelGruposClick() {
  // Item 1 lists the groups of every company with a positive number; otherwise the filter is the
  // application's company, as the option's label says, and not the one typed in the form. Without
  // an application object company 1 is used. The key passed below, "Grupo", is the column's alias
  // in the query, so renaming one means renaming the other.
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
  // The classifications come from the stock items or from the vehicles, depending on the kind, for
  // the company typed in the form. Null and zero classifications are left out, and the company
  // goes into the SQL as an integer, so the edit's raw text doesn't reach the statement.
  const QString tabela = Veiculos() ? QStringLiteral("VEI_VEICULO") : QStringLiteral("PEC_ITEM_ESTOQUE");
  Seleciona(*SelecionaRegistros, *edtClassFiscais,
            QStringLiteral("select distinct POSICAO_FISCAL \"Posição Fiscal\" from ") + tabela +
                QStringLiteral(" where EMPRESA = ") + QString::number(Empresa()) +
                QStringLiteral(" and POSICAO_FISCAL is not null and POSICAO_FISCAL > 0 order by 1"),
            QStringLiteral("Posição Fiscal"), false, {QStringLiteral("Posição Fiscal")}, {20}, QStringLiteral(";"),
            QStringLiteral(","), QStringLiteral("Seleção Fiscal"));
}

void TForm1::btnSelCSTClick() {
  // Lists the codes of the application's company and falls back to the form's edit when there is
  // no application object. The key is the numeric tax code, not the CST, which may repeat across
  // several codes.
  Seleciona(*SelRegistro1, *edtCodigosTribut,
            QStringLiteral("select distinct CODIGO_TRIBUTACAO \"Cód.\", CODIGO_CST \"Cód.CST\", DES_CODIGO_TRIBUTACAO "
                           "\"Descrição\" from GER_CODIGO_TRIBUTACAO where EMPRESA = ") +
                QString::number(Aplicacao ? Aplicacao->Empresa() : Empresa()) + QStringLiteral(" order by CODIGO_CST"),
            QStringLiteral("Cód."), false,
            {QStringLiteral("Cód."), QStringLiteral("Cód.CST"), QStringLiteral("Descrição")}, {6, 6, 30},
            QStringLiteral(";"), QStringLiteral(", "));
}

void TForm1::spedTransEntradasClick() {
  // Offers entry transactions (TIPO 'E') of subtypes N and T that are enabled for the current
  // kind. The key is text, hence the true; the debug preset shows the form the field can hold:
  // 'P01', 'P60'.
  const QString utiliza = Veiculos() ? QStringLiteral("UTILIZA_VEICULOS") : QStringLiteral("UTILIZA_PECAS");
  Seleciona(*SelRegistro1, *edtTransEntradas,
            QStringLiteral("select TIPO_TRANSACAO \"Cód.\", TIPO \"Tipo\", DES_TIPO_TRANSACAO \"Descrição\" from "
                           "FAT_TIPO_TRANSACAO where TIPO = 'E' and SUBTIPO_TRANSACAO in ('N', 'T') and ") +
                utiliza + QStringLiteral(" = 'S' order by DES_TIPO_TRANSACAO"),
            QStringLiteral("Cód."), true, {QStringLiteral("Cód."), QStringLiteral("Tipo"), QStringLiteral("Descrição")},
            {6, 4, 40}, QStringLiteral(";"), QStringLiteral(", "));
}

void TForm1::spbSelSituacoesClick() {
  // The situation key is treated as text. The choices are those of the application's company, or
  // of the form's edit when there is no application object.
  Seleciona(
      *SelRegistro1, *edtSituacoes,
      QStringLiteral("select SITUACAO \"Código\", DES_SITUACAO \"Descrição\" from VEI_SITUACAO where EMPRESA = ") +
          QString::number(Aplicacao ? Aplicacao->Empresa() : Empresa()) + QStringLiteral(" order by DES_SITUACAO"),
      QStringLiteral("Código"), true, {QStringLiteral("Código"), QStringLiteral("Descrição")}, {10, 40},
      QStringLiteral("."), QStringLiteral(", "));
}

void TForm1::spbSelTransacoesClick() {
  // Unlike the entry transactions above, this list has no filter: transactions of any type, for
  // parts or vehicles, can be chosen.
  Seleciona(*SelRegistro1, *edtTipoTransacao,
            QStringLiteral("select TIPO_TRANSACAO \"Código\", DES_TIPO_TRANSACAO \"Descrição\" from FAT_TIPO_TRANSACAO "
                           "order by TIPO_TRANSACAO"),
            QStringLiteral("Código"), true, {QStringLiteral("Código"), QStringLiteral("Descrição")}, {10, 40},
            QStringLiteral("."), QStringLiteral(", "));
}

void TForm1::btnConProcurarClick() {
  // -1 stands for nothing chosen and leaves the edit untouched. When BuscaUmCliente is set it
  // replaces the dialog, and it must return a negative number to say that nothing was picked.
  int codigo = -1;
  if (BuscaUmCliente) {
    codigo = BuscaUmCliente();
  } else {
    // The plate search and the vehicles of the customer are of no use for a supplier.
    TfrmBuscaUmCliente dlg(this, dmFaturamento);
    // These controls belong to this instance of the dialog, a local one, so hiding them doesn't
    // affect other uses of the customer search.
    dlg.lblPlacaVei->setVisible(false);
    dlg.EdtPlacaVei->setVisible(false);
    dlg.ChkExibeVeic->setVisible(false);
    if (dlg.exec() == QDialog::Accepted && dlg.CodigoSelecionado > 0) codigo = dlg.CodigoSelecionado;
  }
  if (codigo < 0) return;
  // Each search adds one supplier to the list: "12" followed by a choice of 35 gives "12, 35". The
  // code isn't compared with those already there, so picking the same supplier twice lists it
  // twice.
  if (edtFornecedores->text().isEmpty())
    edtFornecedores->setText(QString::number(codigo));
  else
    edtFornecedores->setText(edtFornecedores->text() + QStringLiteral(", ") + QString::number(codigo));
}
