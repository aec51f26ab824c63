// The work form: the inventory reports' glue.
#include "taxswitch/Form1.h"

#include "taxswitch/Form1Interno.h"
#include "taxswitch/ExecucaoApuracao.h"

// ---- Inventory reports ----

namespace {

// Whether the switch run's invoice ("nro./série") of the record's company and dealership is in
// the database: the run that wrote it committed.
TArquivosApuracao::TNotaGravada NotaGravada(TdmConexao* Conexao, QChar Tipo) {
  return [Conexao, Tipo](const TExecucaoArquivos& E, const QString& Nota) {
    const qsizetype barra = Nota.indexOf(u'/');
    bool ok = false;
    const int numero = Nota.left(barra).toInt(&ok);
    if (!Conexao || barra <= 0 || !ok) return false;
    try {
      TSQLDataSet q;
      q.SetSQLConnection(Conexao->SQLConnection);
      q.SetCommandText(QStringLiteral(
          "select count(*) as QTD from GER_APURACAO_NOTA where EMPRESA = :Empresa and REVENDA = :Revenda and "
          "NUMERO_NOTA_FISCAL = :Numero and SERIE_NOTA_FISCAL = :Serie and TIPO = :Tipo"));
      q.ParamByName(QStringLiteral("Empresa")).SetAsInteger(E.Empresa);
      q.ParamByName(QStringLiteral("Revenda")).SetAsInteger(E.Revenda);
      q.ParamByName(QStringLiteral("Numero")).SetAsInteger(numero);
      q.ParamByName(QStringLiteral("Serie")).SetAsString(Nota.mid(barra + 1));
      q.ParamByName(QStringLiteral("Tipo")).SetAsString(QString(Tipo));
      q.Open();
      const bool achou = !q.IsEmpty() && q.FieldByName(QStringLiteral("QTD"))->AsInteger() > 0;
      q.Close();
      return achou;
    } catch (const std::exception& e) {
      qCWarning(lcForm1) << "switch invoice not read:" << e.what();
      return false;
    }
  };
}

}  // namespace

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
  arquivos = arquivos || TArquivosApuracao::TemDatasetGuardado(PastaTrabalho(), TArquivosApuracao::NomeDatasetPecas);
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

void TForm1::AbreRelInventario(const QString& Tipo) {
  double aliquota = 0;
  if (!NumeroAliquota(edtAliquota->text(), aliquota)) {
    MessageDlg(QStringLiteral("É preciso informar a Alíquota de ICMS!"), mtWarning, mbOKOnly);
    edtAliquota->setFocus();
    return;
  }
  if (Tipo == QLatin1String("V")) {
    QString recusa;
    const QString nome = TArquivosApuracao::DatasetDoRelatorio(PastaTrabalho(), TArquivosApuracao::NomeDatasetVeiculos,
                                                               Empresa(), Revenda(), DataBaseRelatorio());
    if (QFile::exists(QDir(PastaTrabalho()).filePath(nome)) &&
        !TArquivosApuracao::ConfereExecucao(PastaTrabalho(), nome, Empresa(), Revenda(), recusa,
                                            NotaGravada(FConexao, kApuracaoVeiculos))) {
      MessageDlg(recusa, mtWarning, mbOKOnly);
      return;
    }
    AbreRelInventarioVeic(frmSRelInventarioVeic, dtAnoMes->Date(), PastaTrabalho(), nome);
    return;
  }
  PreparaRelInventarioItens();
  frmSRelInventarioItens->sPbTipoRel = TfrmSRelInventarioItens::TipoInventario;
  frmSRelInventarioItens->setWindowTitle(QStringLiteral("Inventário de Itens"));
  MostraRelInventarioItens();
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

void TForm1::MostraRelInventarioItens() {
  QPointer<TfrmSRelInventarioItens> f = frmSRelInventarioItens;
  // The kept files of the company's, dealership's and base date's switch when there are some
  // (another run may have recreated the working set since), else the working set.
  const QString nome = TArquivosApuracao::DatasetDoRelatorio(PastaTrabalho(), TArquivosApuracao::NomeDatasetPecas,
                                                             Empresa(), Revenda(), DataBaseRelatorio());
  const bool guardado = nome != TArquivosApuracao::NomeDatasetPecas;
  const QString arquivo = QDir(PastaTrabalho()).filePath(nome);
  if (!QFile::exists(arquivo)) {
    delete f.data();
    MessageDlg(QStringLiteral("Arquivo ") + TArquivosApuracao::NomeDatasetPecas +
                   QStringLiteral(" não foi encontrado, Não será possível gerar o Inventário sem antes refazer o "
                                  "processo de cálculo!"),
               mtWarning, mbOKOnly);
    return;
  }
  QString recusa;
  if (!TArquivosApuracao::ConfereExecucao(PastaTrabalho(), nome, Empresa(), Revenda(), recusa,
                                          NotaGravada(FConexao, kApuracaoPecas))) {
    delete f.data();
    MessageDlg(recusa, mtWarning, mbOKOnly);
    return;
  }
  // The group totals of the printed set.
  const QString grupo = QDir(PastaTrabalho()).filePath(
      guardado ? TArquivosApuracao::NomeGuardado(TArquivosApuracao::NomeDatasetGrupo, Empresa(), Revenda(),
                                                 DataBaseRelatorio())
               : TArquivosApuracao::NomeDatasetGrupo);
  cdsInventarioPorGrupo->Close();
  if (QFile::exists(grupo)) {
    try {
      cdsInventarioPorGrupo->LoadFromFile(grupo);
    } catch (const std::exception& e) {
      qCWarning(lcForm1) << "group file not read:" << e.what();
      cdsInventarioPorGrupo->Close();
    }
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
