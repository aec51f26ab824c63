// The work form: the waiting window, the dispatch to the parts and vehicles runs and the tax-code swap.
#include "taxswitch/Form1.h"

#include "taxswitch/Form1Interno.h"

namespace {

// The session follows the edits for one run ("Executar" or a swap); a run its checks refused
// (Recusada) is put back, by Volta, where the session was before the click.
struct TSessaoDaExecucao {
  explicit TSessaoDaExecucao(TForm1& Form)
      : Form(Form), EmpresaSessao(Aplicacao ? Aplicacao->Empresa() : 0),
        RevendaSessao(Aplicacao ? Aplicacao->Revenda() : 0) {
    Form.SessaoDosCampos();
  }
  void Volta() const {
    if (!Recusada || !Aplicacao) return;
    if (Aplicacao->Empresa() == EmpresaSessao && Aplicacao->Revenda() == RevendaSessao) return;
    Aplicacao->SetEmpresa(EmpresaSessao);
    Aplicacao->SetRevenda(RevendaSessao);
    if (Form.AoMudarSessao) Form.AoMudarSessao();
  }
  TForm1& Form;
  const int EmpresaSessao, RevendaSessao;
  bool Recusada = false;
};

}  // namespace

void TForm1::SessaoDosCampos() {
  if (!Aplicacao) return;
  if (Aplicacao->Empresa() == Empresa() && Aplicacao->Revenda() == Revenda()) return;
  Aplicacao->SetEmpresa(Empresa());
  Aplicacao->SetRevenda(Revenda());
  if (AoMudarSessao) AoMudarSessao();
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

bool TForm1::ValidaExecucao(const std::function<bool()>& ConfereCodigos) {
  if (!ConfereEmpresaRevenda()) return false;
  return ValidaParametros([this, &ConfereCodigos] {
    if (!UsuarioVinculadoRevenda()) {
      MessageDlg(QStringLiteral("Atenção, o usuário não tem acesso à Empresa %1 / Revenda %2!\nInforme uma empresa e "
                                "revenda às quais o usuário esteja vinculado.")
                     .arg(Empresa())
                     .arg(Revenda()),
                 mtError, mbOKOnly);
      edtCodRevenda->setFocus();
      return false;
    }
    return !ConfereCodigos || ConfereCodigos();
  });
}

void TForm1::RegistraSituacao(TSituacaoExecucao Situacao) { setProperty(kPropriedadeSituacao, int(Situacao)); }

TForm1::TSituacaoExecucao TForm1::SituacaoDe(bool Erro, bool Abandonada, bool NadaGravado) {
  if (Erro) return Abandonada ? seRecusada : seFalhou;
  if (Abandonada || NadaGravado) return seNadaAFazer;
  return seConcluida;
}

void TForm1::btnGerarClick() {
  // Until the run says otherwise, a click that ends early was refused.
  RegistraSituacao(seRecusada);
  if (RecusaDuranteExecucao(QStringLiteral("\"Executar\" não foi aceito"))) return;
  FEmExecucao = true;
  const auto fimExecucao = qScopeGuard([this] { FEmExecucao = false; });
  // The session follows the edits; a run refused for a dealership the user has no access to
  // puts the session back as it was.
  TSessaoDaExecucao sessao(*this);
  auto valida = [this, &sessao](const std::function<bool()>& ConfereCodigos) {
    sessao.Recusada = !ValidaExecucao(ConfereCodigos);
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
  FAntesDaSelecao = [this, &servicosNFe, empresa = p.Empresa, revenda = p.Revenda](TArquivosApuracao& a) {
    EnviaNFePendentes(a, servicosNFe.get(), empresa, revenda);
  };
  const auto fimPendentes = qScopeGuard([this] { FAntesDaSelecao = nullptr; });
  if (Veiculos()) {
    ProcessaVeiculos(p, emissor.get(), valida);
    if (sessao.Recusada) RegistraSituacao(seRecusada);
    voltaSessao();
    return;
  }
  TApuracaoPecas run(*FConexao, p, emissor.get());
  run.ValidaParametros = valida;
  run.AntesDaSelecao = FAntesDaSelecao;
  LigaApuracao(run, &TForm1::ConfereCodTributPecas, LcCodTribAnt[0], false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TResultadoApuracao r;
  try {
    r = run.Executa();
  } catch (const std::exception& e) {
    RegistraSituacao(seFalhou);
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
  // A run its checks refused is refused, not a run with nothing to do.
  // A run, trial or definitive, that found everything already switched had nothing to do.
  RegistraSituacao(sessao.Recusada
                       ? seRecusada
                       : SituacaoDe(r.Erro, r.Abandonada, (p.GeraDefinitiva && r.NotasEmitidas == 0) || r.JaFeita));
  VerificaArquivosRelatorio();
  // A run without failure opens the parts inventory on its file before the closing note on the
  // run files; a scheduled run (/PRO=) has nobody to look at it and leaves it to the files.
  MostraMensagens(r.Mensagens, r.AbrirRelatorio, QStringLiteral("P"), !p.GeraDefinitiva);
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

void TForm1::MostraMensagens(const std::vector<TMensagemApuracao>& Mensagens, bool AbreRelatorio, const QString& Tipo,
                             bool DoTeste) {
  // A scheduled run (/PRO=) has nobody to look at the inventory and leaves it to the files.
  const bool abre = AbreRelatorio && !(Aplicacao && !Aplicacao->ProcessoLoginAutomatico().isEmpty());
  for (size_t i = 0; i < Mensagens.size(); ++i) {
    if (abre && i + 1 == Mensagens.size()) AbreRelInventario(Tipo, DoTeste);
    MessageDlg(Mensagens[i].Texto, Mensagens[i].Tipo, mbOKOnly);
  }
  if (abre && Mensagens.empty()) AbreRelInventario(Tipo, DoTeste);
}

// ---- The vehicles run ----

void TForm1::ProcessaVeiculos(const TParametrosApuracao& P, TEmissorNotaAjuste* Emissor,
                              std::function<bool(const std::function<bool()>&)> Valida) {
  // The vehicle list is read into the options form's vehicle dataset; the form is released at the end.
  PreparaRelInventarioVeic(frmSRelInventarioVeic, dtAnoMes->Date());
  TApuracaoVeiculos run(*FConexao, P, Emissor);
  run.ValidaParametros = std::move(Valida);
  run.AntesDaSelecao = FAntesDaSelecao;
  LigaApuracao(run, &TForm1::ConfereCodTributVeic, LcCodTribAntVeic[0], true);
  run.cdsVeiculos = frmSRelInventarioVeic ? frmSRelInventarioVeic->dtsVeiculo() : nullptr;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TResultadoApuracaoVeiculos r;
  try {
    r = run.Executa();
  } catch (const std::exception& e) {
    RegistraSituacao(seFalhou);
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
  // A definitive run without ICMS is rolled back: nothing was there to switch.
  RegistraSituacao(r.EmissaoCancelada ? seNadaAFazer
                                      : SituacaoDe(r.Erro, r.Abandonada,
                                                   (P.GeraDefinitiva && r.NotasEmitidas == 0) || r.JaFeita));
  if (r.HabilitaRelatorio) btnRelInventarioVeic->setEnabled(true);
  MostraMensagens(r.Mensagens, r.AbrirRelatorio, QStringLiteral("V"), !P.GeraDefinitiva);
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
  RegistraSituacao(seRecusada);
  if (RecusaDuranteExecucao(QStringLiteral("A troca dos códigos de tributação não foi iniciada"))) return;
  FEmExecucao = true;
  const auto fimExecucao = qScopeGuard([this] { FEmExecucao = false; });
  TSessaoDaExecucao sessao(*this);
  bPvSoAtualizaCodTributPecas = true;
  LeDadosRevenda();
  TParametrosApuracao p = ParametrosApuracao();
  p.InicioExecucao = Now();
  TApuracaoPecas run(*FConexao, p);
  run.ValidaParametros = [this, &sessao](const std::function<bool()>& ConfereCodigos) {
    sessao.Recusada = !ValidaExecucao(ConfereCodigos);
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
  RegistraSituacao(SituacaoDe(r.Erro, r.Abandonada, r.Alterados == 0));
  pnlProgressao->setVisible(false);
  MostraMensagens(r.Mensagens, false, QString());
}

void TForm1::btnTrocarCodigosdeTributVeicClick() {
  RegistraSituacao(seRecusada);
  if (RecusaDuranteExecucao(QStringLiteral("A troca dos códigos de tributação não foi iniciada"))) return;
  FEmExecucao = true;
  const auto fimExecucao = qScopeGuard([this] { FEmExecucao = false; });
  TSessaoDaExecucao sessao(*this);
  bPvSoAtualizaCodTributVeic = true;
  LeDadosRevenda();
  TParametrosApuracao p = ParametrosApuracao();
  p.InicioExecucao = Now();
  PreparaRelInventarioVeic(frmSRelInventarioVeic, dtAnoMes->Date());
  TApuracaoVeiculos run(*FConexao, p);
  run.ValidaParametros = [this, &sessao](const std::function<bool()>& ConfereCodigos) {
    sessao.Recusada = !ValidaExecucao(ConfereCodigos);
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
  RegistraSituacao(SituacaoDe(r.Erro, r.Abandonada, r.Alterados == 0));
  pnlProgressao->setVisible(false);
  MostraMensagens(r.Mensagens, false, QString());
}
