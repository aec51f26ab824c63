// The work form: the inventory reports' glue.
#include "taxswitch/Form1.h"

#include "taxswitch/Form1Interno.h"
#include "taxswitch/ConsultaApuracao.h"
#include "taxswitch/ExecucaoApuracao.h"
#include "taxswitch/GuardaApuracao.h"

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
  // The kept files of a committed switch stay printable whatever run came after it.
  arquivos = arquivos || TGuardaApuracao::TemDatasetGuardado(PastaTrabalho(), TArquivosApuracao::NomeDatasetPecas);
  btnRelInventario->setEnabled(arquivos);
  btnRelMercSemST->setEnabled(arquivos);
}

QString TForm1::DataBaseRelatorio() const { return FormatDateTime(FormatSettings().ShortDateFormat, dtAnoMes->Date()); }

void TForm1::PreparaRelInventarioItens() {
  if (!frmSRelInventarioItens) frmSRelInventarioItens = new TfrmSRelInventarioItens;
  TfrmSRelInventarioItens& f = *frmSRelInventarioItens;
  f.dpDataInventario->SetDate(dtAnoMes->Date());
  f.cds5->Close();
  f.cds5->SetIndexFieldNames(QStringLiteral("GRUPO;MARCA;POSICAO_FISCAL"));
  f.sPbPasta = PastaTrabalho();
}

QString TForm1::ArquivoDoRelatorio(bool Veiculos, bool DoTeste, QString& Recusa) {
  Recusa.clear();
  const QString dataset = Veiculos ? TArquivosApuracao::NomeDatasetVeiculos : TArquivosApuracao::NomeDatasetPecas;
  // The preview at the end of a trial run: that run's own files.
  if (DoTeste) {
    if (QFile::exists(QDir(PastaTrabalho()).filePath(dataset)) &&
        !TArquivosApuracao::ConfereExecucao(PastaTrabalho(), dataset, Empresa(), Revenda(), DataBaseRelatorio(), Recusa))
      return {};
    return dataset;
  }
  // The book of the switch of the company, dealership and date, as the database holds it.
  if (!FConexao || !FConexao->SQLConnection) {
    Recusa = QStringLiteral("Sem conexão com o banco de dados, o Inventário da troca não pode ser conferido.");
    return {};
  }
  try {
    TConsultaApuracao consulta(*FConexao->SQLConnection);
    TBancoApuracao banco(consulta, Veiculos ? kApuracaoVeiculos : kApuracaoPecas);
    return TGuardaApuracao::LivroDaTroca(PastaTrabalho(), Veiculos, Empresa(), Revenda(), DataBaseRelatorio(), banco,
                                         Recusa);
  } catch (const std::exception& e) {
    qCWarning(lcForm1) << "switch files not looked at:" << e.what();
    Recusa = QStringLiteral("Os arquivos do Inventário da troca não puderam ser conferidos com o banco de dados: ") +
             QString::fromUtf8(e.what());
    return {};
  }
}

void TForm1::AbreRelInventario(const QString& Tipo, bool DoTeste) {
  double aliquota = 0;
  if (!NumeroAliquota(edtAliquota->text(), aliquota)) {
    MessageDlg(QStringLiteral("É preciso informar a Alíquota de ICMS!"), mtWarning, mbOKOnly);
    edtAliquota->setFocus();
    return;
  }
  if (Tipo == QLatin1String("V")) {
    QString recusa;
    const QString nome = ArquivoDoRelatorio(true, DoTeste, recusa);
    if (nome.isEmpty()) {
      MessageDlg(recusa, mtWarning, mbOKOnly);
      return;
    }
    AbreRelInventarioVeic(frmSRelInventarioVeic, dtAnoMes->Date(), PastaTrabalho(), nome);
    return;
  }
  PreparaRelInventarioItens();
  frmSRelInventarioItens->sPbTipoRel = TfrmSRelInventarioItens::TipoInventario;
  frmSRelInventarioItens->setWindowTitle(QStringLiteral("Inventário de Itens"));
  MostraRelInventarioItens(DoTeste);
}

// The reports are for the company and dealership of the fields, as a run is: the session
// follows them before the report is read (its CSV is named by the session).
void TForm1::btnInventarioClick() {
  SessaoDosCampos();
  AbreRelInventario(QStringLiteral("P"));
}

void TForm1::btnInventarioVeicClick() {
  SessaoDosCampos();
  AbreRelInventario(QStringLiteral("V"));
}

void TForm1::btnMerSemSTClick() {
  SessaoDosCampos();
  PreparaRelInventarioItens();
  const QString uf = Aplicacao && !Aplicacao->UFRevenda().isEmpty() ? Aplicacao->UFRevenda() : UFRevenda;
  frmSRelInventarioItens->sPbTipoRel = TfrmSRelInventarioItens::TipoMercSemST;
  frmSRelInventarioItens->setWindowTitle(
      QStringLiteral("Mercadorias Recebidas SEM a Retenção do ICMS por Substituição Tributária - para ") + uf);
  frmSRelInventarioItens->cds5->SetIndexFieldNames(QStringLiteral("ITEM_ESTOQUE;POSICAO_FISCAL"));
  MostraRelInventarioItens();
}

void TForm1::MostraRelInventarioItens(bool DoTeste) {
  QPointer<TfrmSRelInventarioItens> f = frmSRelInventarioItens;
  // The kept files of the company's, dealership's and date's switch when it committed (another
  // run may have recreated the working set since), else the working set of a run of theirs.
  QString recusa;
  const QString nome = ArquivoDoRelatorio(false, DoTeste, recusa);
  if (nome.isEmpty()) {
    delete f.data();
    MessageDlg(recusa, mtWarning, mbOKOnly);
    return;
  }
  const bool guardado = nome != TArquivosApuracao::NomeDatasetPecas;
  const QString arquivo = QDir(PastaTrabalho()).filePath(nome);
  if (!TGuardaApuracao::ExisteLivro(arquivo)) {
    delete f.data();
    MessageDlg(QStringLiteral("Arquivo ") + TArquivosApuracao::NomeDatasetPecas +
                   QStringLiteral(" não foi encontrado, Não será possível gerar o Inventário sem antes refazer o "
                                  "processo de cálculo!"),
               mtWarning, mbOKOnly);
    return;
  }
  // The group totals of the printed set: those of a kept book's rows, or the working group file.
  const QString grupo = QDir(PastaTrabalho()).filePath(TArquivosApuracao::NomeDatasetGrupo);
  cdsInventarioPorGrupo->Close();
  if (!guardado && QFile::exists(grupo)) {
    try {
      cdsInventarioPorGrupo->LoadFromFile(grupo);
    } catch (const std::exception& e) {
      qCWarning(lcForm1) << "group file not read:" << e.what();
      cdsInventarioPorGrupo->Close();
    }
  }
  const QString indice = f->cds5->IndexFieldNames();
  try {
    f->CarregaArquivo(arquivo, guardado ? cdsInventarioPorGrupo : nullptr);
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
