// The ";" text export of a report's dataset, with the user's choice of fields and an optional
// detail dataset under each master row.
#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>

#include "controls/BuscaUmRegistro.h"
#include "controls/frmBuscaDiretorioExportacao.h"
#include "core/Aplicacao.h"
#include "general/dmGeral.h"
#include "general/dmGeralServer.h"
#include "general/functions/dmFuncoesGerais.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "util/QelUtils.h"

namespace {

// Turns datasets into semicolon-separated lines and saves them as a Latin-1 text file.
// CriaDatasetCamposArquivo empties the working list of fields, SelecionaCamposArquivo fills it
// from a dataset and lets the user tick names, and the ticked names stay in CamposTabelaMaster or
// CamposTabelaDetalhe. The GeraTextoRelatorios overloads settle the file name and hand over to
// EscreveTextoRelatorio, which filters the columns by those two members. The working list has to
// be recreated before another selection, because selecting appends rows under a unique ORDEM.
bool TextoRelCampoEscolhido(const QString& escolha, const QString& campo) {
  return TdmGeralServer::EncontrouCampo(escolha, campo);
}

// Columns follow the dataset's field order, not the order of the names in escolha. Master lines
// end with the separator ("A;B;") and detail lines begin with it (";A;B"), which tells the two
// kinds of row apart.
QString TextoRelLinha(TDataSet& ds, const QString& escolha, bool separadorAntes) {
  QString linha;
  for (TField* f : ds.Fields()) {
    if (!TextoRelCampoEscolhido(escolha, f->FieldName())) continue;
    QString valor = f->AsString();
    // Values are not quoted, so a ";" inside one would shift the columns after it; "A;B" is
    // exported as "AB".
    valor.remove(QLatin1Char(';'));
    linha += separadorAntes ? QLatin1Char(';') + valor : valor + QLatin1Char(';');
  }
  return linha;
}

// Uses the same loop, filter and separator placement as TextoRelLinha; change both together or the
// titles no longer stand over their values.
QString TextoRelCabecalho(TDataSet& ds, const QString& escolha, bool separadorAntes) {
  QString linha;
  for (TField* f : ds.Fields())
    if (TextoRelCampoEscolhido(escolha, f->FieldName()))
      linha += separadorAntes ? QLatin1Char(';') + f->FieldName() : f->FieldName() + QLatin1Char(';');
  return linha;
}

}  // namespace

void TdmFuncoesGerais::CriaDatasetCamposArquivo() {
  TClientDataSet& cds = *cdsCamposArquivo;
  cds.Close();
  // Old indexes go first, so that a second call can add idxOrdem again.
  for (const QString& n : cds.IndexNames()) cds.DeleteIndex(n);
  cds.FieldDefs().Clear();
  cds.FieldDefs().Add(QStringLiteral("ORDEM"), ftInteger);
  cds.FieldDefs().Add(QStringLiteral("CAMPO"), ftString, 40);
  cds.AddIndex(QStringLiteral("idxOrdem"), QStringLiteral("ORDEM"), ixPrimary | ixUnique);
  cds.CreateDataSet();
  cds.SetIndexName(QStringLiteral("idxOrdem"));
}

// Offers the fields of dtsTabela in a multiple-choice dialog and keeps the result for the export.
// Accepting stores the ticked names; accepting with nothing ticked stores an empty text.
void TdmFuncoesGerais::SelecionaCamposArquivo(TDataSet& dtsTabela, bool TabelaMaster, const QString& NomeTabela) {
  // A reference, so the assignment at the end changes the member that EscreveTextoRelatorio reads.
  QString& escolha = TabelaMaster ? CamposTabelaMaster : CamposTabelaDetalhe;
  TClientDataSet& campos = *cdsCamposArquivo;
  for (TField* f : dtsTabela.Fields()) {
    // Break fields of the report's groups, and fields the report marks as hidden, are not offered.
    if (f->FieldName().startsWith(QLatin1String("QUEBRA"))) continue;
    // The field's constraint message serves as the marker here and must match this text exactly.
    if (f->ConstraintErrorMessage() == QLatin1String("NAO MOSTRA")) continue;
    campos.Append();
    // The field's position keeps the dataset order; skipped fields leave gaps, for example 0, 2, 3
    // when field 1 is a break field.
    campos.FieldByName(QStringLiteral("ORDEM"))->SetAsInteger(f->Index());
    campos.FieldByName(QStringLiteral("CAMPO"))->SetAsString(f->FieldName());
    campos.Post();
  }
  TfrmBuscaUmRegistro frm;
  frm.setWindowTitle(QStringLiteral("Selecione os Campos ") + NomeTabela);
  frm.SelecaoMultipla = true;
  frm.CriaCampos(QStringLiteral("Ordem"), ftInteger, 0);
  frm.CriaCampos(QStringLiteral("Campo"), ftString, 70);
  frm.CriaDataSet();
  TClientDataSet& sel = *frm.cdsConsRegistro;
  campos.First();
  while (!campos.Eof()) {
    const QString nome = campos.FieldByName(QStringLiteral("CAMPO"))->AsString();
    sel.Append();
    sel.FieldByName(QStringLiteral("Ordem"))->SetAsInteger(campos.FieldByName(QStringLiteral("ORDEM"))->AsInteger());
    sel.FieldByName(QStringLiteral("Campo"))->SetAsString(nome);
    // Ticks the names of the earlier choice, so reopening the dialog starts from it.
    sel.FieldByName(QStringLiteral("Sel"))->SetAsBoolean(TextoRelCampoEscolhido(escolha, nome));
    sel.Post();
    campos.Next();
  }
  frm.CriaIndice(QStringLiteral("Ordem"));
  sel.First();
  if (frm.exec() == QDialog::Accepted) {
    // A tick still being edited is posted before the loop leaves that row.
    if (sel.State() == dsEdit) sel.Post();
    QStringList nomes;
    sel.First();
    while (!sel.Eof()) {
      if (sel.FieldByName(QStringLiteral("Sel"))->AsBoolean())
        nomes << QuotedStr(sel.FieldByName(QStringLiteral("Campo"))->AsString());
      sel.Next();
    }
    // Gives a list of quoted names such as 'CODIGO','NOME'.
    escolha = nomes.join(QLatin1Char(','));
  } else {
    // Cancelling replaces the earlier choice with this word, which keeps it distinct from an
    // accepted empty choice.
    escolha = QStringLiteral("Cancelou");
  }
  frm.FinalizaSelecao();
}

// Builds the name from the export folder, or asks for it when told to or when no folder is known.
// An empty result means that the user gave none, and the callers stop on it.
QString TdmFuncoesGerais::NomeArquivoTextoRelatorio(bool PedeNomeArquivo) {
  const QString pasta = Aplicacao ? Aplicacao->DirArquivosExportacao() : QString();
  if (!PedeNomeArquivo && !pasta.isEmpty()) {
    // With date 05/03/2024 and user 12 the name is 0503202412.txt, so a second export by that user
    // on that date goes to the same file. No separator is added after pasta, so the folder has to
    // end with one.
    const QString data = FormatDateTime(QStringLiteral("dd/mm/yyyy"), Aplicacao->DataProcessamento()).remove('/');
    return pasta + data + QString::number(Aplicacao->Usuario()) + QStringLiteral(".txt");
  }
  TfrmBuscaDiretorioExportacao dlg;
  QString nome;
  if (dlg.exec() == QDialog::Accepted) nome = dlg.edtArquivo->text().trimmed();
  if (nome.isEmpty())
    MessageDlg(QStringLiteral("Campo requerido não informado. [%1]").arg(QStringLiteral("Diretorio/Nome do arquivo de exportação")),
               mtWarning, mbOKOnly);
  return nome;
}

// Collects the whole text in memory and writes it at the end, so a failure while reading the
// datasets leaves an existing file untouched. Returns false after the permission message; other
// file failures raise EInOutError.
bool TdmFuncoesGerais::EscreveTextoRelatorio(const QString& Arquivo, TDataSet& Master, TDataSet* Detalhe,
                                             const std::function<void()>& CarregaDetalhe, bool AvisaPermissao) {
  QSaveFile arquivo(Arquivo);
  if (!arquivo.open(QIODevice::WriteOnly)) {
    // The message is for a path where no file exists yet; a file that exists but cannot be opened
    // goes to the exception below.
    if (AvisaPermissao && !QFileInfo::exists(Arquivo)) {
      MessageDlg(QStringLiteral("[Erro 2633] Erro na verificação de Permissão de Leitura e Escrita. O usuário logado "
                                "não tem permissão para efetuar gravações em : [%1]. ")
                         .arg(Arquivo) +
                     QStringLiteral("\r\n Verifique a permissão e tente novamente."),
                 mtError, mbOKOnly);
      return false;
    }
    throw EInOutError(QStringLiteral("Não foi possível criar o arquivo %1: %2").arg(Arquivo, arquivo.errorString()));
  }
  QStringEncoder ansi(QStringEncoder::Latin1);
  QByteArray saida;
  const auto escreve = [&](const QString& linha) { saida += ansi.encode(linha + QStringLiteral("\r\n")); };
  escreve(TextoRelCabecalho(Master, CamposTabelaMaster, false));
  // CarregaDetalhe takes no argument, so the master must already stand on a row when it is called;
  // it runs here because the detail header needs the loaded fields.
  Master.First();
  if (Detalhe) {
    vGetFuncaoCarregaTabelaDetalhe = CarregaDetalhe;
    if (CarregaDetalhe) CarregaDetalhe();
    escreve(TextoRelCabecalho(*Detalhe, CamposTabelaDetalhe, true));
  }
  while (!Master.Eof()) {
    escreve(TextoRelLinha(Master, CamposTabelaMaster, false));
    if (Detalhe) {
      // The loop below does not rewind Detalhe, so the callback has to leave it on the first
      // detail of the current master row.
      if (CarregaDetalhe) CarregaDetalhe();
      while (!Detalhe->Eof()) {
        escreve(TextoRelLinha(*Detalhe, CamposTabelaDetalhe, true));
        Detalhe->Next();
      }
    }
    Master.Next();
  }
  // QSaveFile puts the new content in place only on commit; without it the temporary file is
  // discarded.
  if (arquivo.write(saida) != saida.size() || !arquivo.commit())
    throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(Arquivo, arquivo.errorString()));
  MessageDlg(QStringLiteral("Arquivo Texto [%1] gerado.").arg(Arquivo), mtInformation, mbOKOnly);
  return true;
}

void TdmFuncoesGerais::GeraTextoRelatorios(TDataSet& dtsTabelaMaster, bool TabelaDetalhe, TDataSet* dtsTabelaDetalhe,
                                           const std::function<void()>& FuncaoCarregaTabelaDetalhe) {
  const QString arquivo = NomeArquivoTextoRelatorio(false);
  if (arquivo.isEmpty()) return;
  // With TabelaDetalhe false the detail dataset is dropped even if one was passed.
  EscreveTextoRelatorio(arquivo, dtsTabelaMaster, TabelaDetalhe ? dtsTabelaDetalhe : nullptr,
                        FuncaoCarregaTabelaDetalhe, false);
}

void TdmFuncoesGerais::GeraTextoRelatorios(TDataSet& dtsTabelaMaster, bool /*TabelaDetalhe*/) {
  // A path already set in CaminhoeNomeArquivo wins over the generated name, and this overload asks
  // for the permission message.
  const QString arquivo = CaminhoeNomeArquivo.trimmed().isEmpty() ? NomeArquivoTextoRelatorio(false)
                                                                  : CaminhoeNomeArquivo;
  if (arquivo.isEmpty()) return;
  EscreveTextoRelatorio(arquivo, dtsTabelaMaster, nullptr, nullptr, true);
}

void TdmFuncoesGerais::GeraTextoRelatorios(TDataSet& dtsTabelaMaster, bool /*TabelaDetalhe*/, bool PedeNomeArquivo) {
  const QString arquivo = NomeArquivoTextoRelatorio(PedeNomeArquivo);
  if (arquivo.isEmpty()) return;
  // Created after the name is settled, so the wait cursor does not cover the file dialog.
  TCursorGuard ampulheta;
  EscreveTextoRelatorio(arquivo, dtsTabelaMaster, nullptr, nullptr, false);
}

// Prepares the texts for the part of a movement given by QtdPecPecaDuasTributacoes: amounts and
// bases are shared out by quantity, while the two rates are copied unchanged.
void TdmFuncoesGerais::GeraCamposParaTabelaDetalhe(const TValoresDuasTributacoes& Entrada,
                                                   TTextosDuasTributacoes& Saida) {
  // An amount of 100 for 8 units, with 3 of them wanted, gives 100 / 8 * 3 = 37.5, written
  // "37.50". Zero and negative amounts give 0 without dividing; for a positive one QuantidadeMovto
  // must not be zero.
  const auto rateia = [&Entrada](double v) {
    return v > 0 ? ArredondaValor(-2, v / Entrada.QuantidadeMovto * Entrada.QtdPecPecaDuasTributacoes) : 0.0;
  };
  // The mask has no thousands separator, so the replacement touches just the decimal comma.
  const auto texto = [](double v) { return FormatFloat(QStringLiteral("##0.00"), v).replace(',', '.'); };
  Saida.ValorICMS_Outros = texto(rateia(Entrada.ValorICMS_Outros));
  Saida.AliqICMS_Outros = texto(Entrada.AliqICMS_Outros);
  Saida.BaseICMS_Outros = texto(rateia(Entrada.BaseICMS_Outros));
  Saida.Outros = texto(rateia(Entrada.Outros));
  Saida.Isento = texto(rateia(Entrada.Isento));
  Saida.ValorICMS = texto(rateia(Entrada.ValorICMS));
  Saida.AliqICMS = texto(Entrada.AliqICMS);
  Saida.BaseICMS = texto(rateia(Entrada.BaseICMS));
  Saida.ValorICMSRet = texto(rateia(Entrada.ValorICMSRet));
  Saida.BaseICMSRet = texto(rateia(Entrada.BaseICMSRet));
  Saida.BasePis = texto(rateia(Entrada.BasePis));
  Saida.ValorPis = texto(rateia(Entrada.ValorPis));
  Saida.BaseCofins = texto(rateia(Entrada.BaseCofins));
  Saida.ValorCofins = texto(rateia(Entrada.ValorCofins));
  Saida.CustoComICMSret = texto(rateia(Entrada.CustoComICMSret));
  Saida.CustoSemICMSret = texto(rateia(Entrada.CustoSemICMSret));
}
