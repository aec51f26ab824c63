// Exports of the general functions: the description of a form's filters (cdsParametrosRel), a grid
// to an Excel workbook (libxlsxwriter) and the spreadsheet-cells list (cdsPlanilhaExcel).
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTextEdit>
#include <xlsxwriter.h>

#include "controls/DatePicker.h"
#include "controls/DataSource.h"
#include "controls/cxDBGridQel.h"
#include "controls/cxGridDBTableView.h"
#include "core/Aplicacao.h"
#include "general/dmGeral.h"
#include "general/functions/dmFuncoesGerais.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/ui/ProgramaExterno.h"

namespace {

// Turns what a form or grid shows into exportable data: filter controls become name/value rows, a
// grid's visible columns become a workbook, and worksheet cells become rows of a keyed list. For
// filters, ExportaFiltro empties cdsParametrosRel, ColetaFiltros walks the widget tree and
// InsereParametroRel posts the rows. The grid export reads the view's dataset directly, moving its
// cursor and putting it back afterwards. For the cell list, CriaDatasetPlanilhaExcel defines the
// fields that GravaDatasetPlanilhaExcel fills, so it has to run first.
const char* const kNenhumItem = ": Nenhum item selecionado";

// The property doubles as the filter's name in the report; when it is unset the result is an empty
// string.
QString ExportaRotulo(const QObject* o) { return o->property("HelpKeyword").toString(); }

// Decides which widgets ColetaFiltros descends into. The date picker is refused first, so it
// counts as one value whatever its base class is.
bool ExportaContainer(const QWidget* w) {
  if (qobject_cast<const TDatePicker*>(w)) return false;
  // Plain QWidget and QFrame are matched by exact class, because nearly every control derives from
  // them and a cast would accept them all. The pages of a QTabWidget are reached through the
  // QStackedWidget it holds inside.
  return qobject_cast<const QGroupBox*>(w) || qobject_cast<const QTabWidget*>(w) ||
         qobject_cast<const QStackedWidget*>(w) || w->metaObject() == &QWidget::staticMetaObject ||
         w->metaObject() == &QFrame::staticMetaObject;
}

}  // namespace

// Needs cdsParametrosRel open. A row without a name is dropped, while an empty value is still
// stored.
void TdmFuncoesGerais::InsereParametroRel(const QString& NomeCampo, const QString& ValorCampo) {
  if (NomeCampo.isEmpty()) return;
  // Each row goes before the current one: the list ends up in the reverse of the walk's order.
  cdsParametrosRel->Insert();
  cdsParametrosRel->FieldByName(QStringLiteral("NOME_CAMPO"))->SetAsString(NomeCampo);
  cdsParametrosRel->FieldByName(QStringLiteral("VALOR_CAMPO"))->SetAsString(ValorCampo);
  cdsParametrosRel->Post();
}

// Rebuilds the filter list from nothing, so rows of an earlier call do not mix in. Without PPai
// the whole form is walked; with it, only that part. The cursor is left on the first row for the
// reader.
void TdmFuncoesGerais::ExportaFiltro(QWidget* PForm, QWidget* PPai) {
  cdsParametrosRel->Close();
  cdsParametrosRel->CreateDataSet();
  ColetaFiltros(PForm, PPai ? PPai : PForm);
  cdsParametrosRel->First();
}

// Recursive walk in the order of children(). Each control is handled by the first branch that fits
// its type, and only containers are descended into, so the inner editor of a combo or spin box is
// not taken for a filter of its own.
void TdmFuncoesGerais::ColetaFiltros(QWidget* PForm, QWidget* PPai) {
  if (!PPai) return;
  for (QObject* o : PPai->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) continue;
    const QString rotulo = ExportaRotulo(w);
    // isHidden() looks at the widget's own flag, not at its parents'. A control on a tab page that
    // is not in front therefore still counts as visible here.
    const bool visivel = !w->isHidden();
    // A control without a help keyword adds nothing (a container is walked into all the same).
    if (rotulo.isEmpty() && !ExportaContainer(w)) continue;
    // findChild searches at any depth, so radio buttons inside a nested panel also make this a
    // radio group. The group gives one row and its children are not walked; a labelled group
    // without radio buttons goes on to the container branch.
    if (auto* g = qobject_cast<QGroupBox*>(w); g && !rotulo.isEmpty() && g->findChild<QRadioButton*>()) {
      // A radio group: the chosen item's caption.
      if (!visivel) continue;
      QString valor = QString::fromUtf8(kNenhumItem);
      for (QRadioButton* r : g->findChildren<QRadioButton*>())
        if (r->isChecked()) valor = r->text();
      InsereParametroRel(rotulo, valor);
      continue;
    }
    // Empty text means the filter is not in use and gives no row. Check boxes and spin boxes have
    // no such empty state, so they give a row whenever they are visible.
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      if (!e->text().isEmpty() && visivel) InsereParametroRel(rotulo, e->text());
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
      if (!m->toPlainText().isEmpty() && visivel) InsereParametroRel(rotulo, m->toPlainText());
    } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
      if (!t->toPlainText().isEmpty() && visivel) InsereParametroRel(rotulo, t->toPlainText());
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
      // A combo box that shows a text: the chosen item, or none chosen when the text is no item.
      if (!c->currentText().isEmpty() && visivel)
        InsereParametroRel(rotulo, c->currentIndex() < 0 ? QString::fromUtf8(kNenhumItem) : c->currentText());
    } else if (auto* k = qobject_cast<QCheckBox*>(w)) {
      if (visivel) InsereParametroRel(rotulo, k->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
    } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
      if (visivel) InsereParametroRel(rotulo, QString::number(s->value()));
    } else if (auto* d = qobject_cast<QDoubleSpinBox*>(w)) {
      if (visivel) InsereParametroRel(rotulo, FloatToStr(d->value()));
    } else if (auto* l = qobject_cast<QListWidget*>(w)) {
      if (!visivel) continue;
      // One checkable item is enough to treat the whole list as a check list. A list with no items
      // takes the other path and gives one row with an empty value.
      bool listaDeMarcas = false;
      for (int i = 0; i < l->count(); ++i) listaDeMarcas |= bool(l->item(i)->flags() & Qt::ItemIsUserCheckable);
      if (listaDeMarcas) {
        // The first checked item carries the label; the others go below it as continuation rows.
        int primeiro = -1;
        for (int i = 0; i < l->count() && primeiro < 0; ++i)
          if (l->item(i)->checkState() == Qt::Checked) primeiro = i;
        // Runs from the bottom up because each insert lands above the previous one. With items 1
        // and 3 checked, item 3 is posted first under a blank name, then item 1 with the label, so
        // the report reads label and item 1, then item 3.
        for (int i = l->count() - 1; i >= 0; --i) {
          if (l->item(i)->checkState() != Qt::Checked) continue;
          // The name is a single space because InsereParametroRel would discard an empty one.
          InsereParametroRel(i == primeiro ? rotulo : QStringLiteral(" "), l->item(i)->text());
        }
      } else {
        QStringList itens;
        for (int i = 0; i < l->count(); ++i) itens << l->item(i)->text();
        InsereParametroRel(rotulo, itens.join(QLatin1Char('\n')));
      }
    } else if (auto* p = qobject_cast<TDatePicker*>(w)) {
      if (visivel) InsereParametroRel(rotulo, p->Text());
    } else if (auto* de = qobject_cast<QDateEdit*>(w)) {
      if (visivel) InsereParametroRel(rotulo, de->date().toString(QStringLiteral("dd/MM/yyyy")));
    } else if (ExportaContainer(w)) {
      // Reached for hidden containers too: visibility is judged on each control, not on its
      // container.
      ColetaFiltros(PForm, w);
    }
  }
}

// Exports the active view, or the first one when none is active. Raises an exception when there is
// no open dataset or the file cannot be written, so a normal return means the workbook is in
// place.
void TdmFuncoesGerais::ExportaGridExcel(const QString& pArquivo, TcxDBGridQel* pView, bool pAbreAuto) {
  TcxGridDBTableView* view = pView ? pView->ActiveView() : nullptr;
  if (!view && pView && pView->ViewCount() > 0) view = pView->Views(0);
  TDataSet* dados = view && view->DataSource() ? view->DataSource()->DataSet() : nullptr;
  if (!dados || !dados->Active()) throw EDatabaseError(QStringLiteral("A grade não tem dados para exportar."));
  // A path that ends in a separator has no file name and is refused before any folder is created.
  const QFileInfo destino(pArquivo);
  if (destino.fileName().isEmpty()) throw EInOutError(QStringLiteral("Arquivo inválido!"));
  QDir().mkpath(destino.absolutePath());
  // Written beside the destination and renamed over it once whole.
  QTemporaryFile temporario(destino.absolutePath() + QStringLiteral("/.exporta-XXXXXX.xlsx"));
  // Opened only to reserve a unique name, then closed so that the workbook library can write to
  // that path.
  if (!temporario.open()) throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(pArquivo));
  const QString nomeTemporario = temporario.fileName();
  temporario.close();

  lxw_workbook* livro = workbook_new(QFile::encodeName(nomeTemporario).constData());
  if (!livro) throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(pArquivo));
  lxw_worksheet* planilha = workbook_add_worksheet(livro, nullptr);
  lxw_format* titulo = workbook_add_format(livro);
  format_set_bold(titulo);
  // A workbook stores dates as plain numbers; without these formats the cells would show the
  // number.
  lxw_format* data = workbook_add_format(livro);
  format_set_num_format(data, "dd/mm/yyyy");
  lxw_format* dataHora = workbook_add_format(livro);
  format_set_num_format(dataHora, "dd/mm/yyyy hh:mm:ss");

  const std::vector<TcxGridDBColumn*> colunas = view->VisibleColumns();
  // Runs parallel to colunas, so one index serves for the sheet column and the field. A column
  // whose field is not found keeps a null entry, which holds the later ones in place.
  std::vector<TField*> campos;
  for (size_t c = 0; c < colunas.size(); ++c) {
    const QByteArray cab = colunas[c]->Caption.toUtf8();
    worksheet_write_string(planilha, 0, static_cast<lxw_col_t>(c), cab.constData(), titulo);
    // Column widths are in characters, with 8 as the minimum: a Width of 140 gives 20, while 35
    // gives 5 and is raised to 8.
    worksheet_set_column(planilha, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                         std::max(8.0, colunas[c]->Width / 7.0), nullptr);
    campos.push_back(dados->FindField(colunas[c]->FieldName));
  }
  // Keeps bound controls from following the cursor through every record.
  dados->DisableControls();
  const int marca = dados->RecNo();
  // Row 0 holds the captions.
  lxw_row_t linha = 1;
  dados->First();
  while (!dados->Eof()) {
    for (size_t c = 0; c < campos.size(); ++c) {
      TField* f = campos[c];
      const auto col = static_cast<lxw_col_t>(c);
      // A null value or a missing field leaves the cell blank instead of writing 0 or an empty
      // text.
      if (!f || f->IsNull()) continue;
      const TFieldType tipo = f->DataType();
      if (IsIntegerFieldType(tipo) || IsFloatFieldType(tipo)) {
        worksheet_write_number(planilha, linha, col, f->AsFloat(), nullptr);
      } else if (tipo == ftDate || tipo == ftDateTime || tipo == ftTimeStamp) {
        const QDateTime dt = DateTimeToQDateTime(f->AsDateTime());
        // Milliseconds go into the fraction of the seconds: 12 s and 500 ms become 12.5.
        lxw_datetime x{dt.date().year(), dt.date().month(), dt.date().day(), dt.time().hour(), dt.time().minute(),
                       dt.time().second() + dt.time().msec() / 1000.0};
        worksheet_write_datetime(planilha, linha, col, &x, tipo == ftDate ? data : dataHora);
      } else if (tipo == ftBoolean) {
        worksheet_write_boolean(planilha, linha, col, f->AsBoolean(), nullptr);
      } else {
        const QByteArray texto = f->AsString().toUtf8();
        worksheet_write_string(planilha, linha, col, texto.constData(), nullptr);
      }
    }
    ++linha;
    dados->Next();
  }
  // Skipped when there was no current record to go back to.
  if (marca > 0) dados->SetRecNo(marca);
  dados->EnableControls();
  // The file is written here, and the workbook is freed even on an error, so livro must not be
  // used after this call.
  const lxw_error erro = workbook_close(livro);
  if (erro != LXW_NO_ERROR) {
    QFile::remove(nomeTemporario);
    throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(pArquivo, lxw_strerror(erro)));
  }
  // QFile::rename does not overwrite, so the old file has to go first. If it cannot be removed,
  // the rename fails and raises the error below.
  QFile::remove(pArquivo);
  if (!QFile::rename(nomeTemporario, pArquivo)) {
    QFile::remove(nomeTemporario);
    throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(pArquivo));
  }
  if (QFile::exists(pArquivo) && pAbreAuto && dmGeral && Aplicacao &&
      dmGeral->PermissaoFuncao(Aplicacao->Usuario(), 269))
    AbreEnderecoExterno(pArquivo);  // a failed open is not reported
}

// Can be called again at any time: old rows, indexes and field definitions are dropped before the
// new ones are added.
void TdmFuncoesGerais::CriaDatasetPlanilhaExcel() {
  TClientDataSet& cds = *cdsPlanilhaExcel;
  cds.Close();
  for (const QString& n : cds.IndexNames()) cds.DeleteIndex(n);
  cds.FieldDefs().Clear();
  TFieldDefs& d = cds.FieldDefs();
  d.Add(QStringLiteral("WORKSHEET"), ftString, 100);
  d.Add(QStringLiteral("CELULA"), ftString, 10);
  d.Add(QStringLiteral("VALOR"), ftString, 500);
  d.Add(QStringLiteral("ALINHAMENTO"), ftString, 3);
  d.Add(QStringLiteral("COR"), ftInteger);
  d.Add(QStringLiteral("NEGRITO"), ftBoolean);
  d.Add(QStringLiteral("NOME_FONTE"), ftString, 50);
  d.Add(QStringLiteral("TAMANHO_FONTE"), ftInteger);
  d.Add(QStringLiteral("COR_FONTE"), ftInteger);
  d.Add(QStringLiteral("BORDA"), ftBoolean);
  d.Add(QStringLiteral("MERGE"), ftBoolean);
  d.Add(QStringLiteral("VERSAO_PLANILHA"), ftString, 10);
  // One row per cell of each worksheet; posting the same pair twice is an error.
  cds.AddIndex(QStringLiteral("CHAVE"), QStringLiteral("WORKSHEET;CELULA"), ixPrimary | ixUnique);
  cds.CreateDataSet();
  // Rows now follow the key as text, so cell A10 comes before A2.
  cds.SetIndexName(QStringLiteral("CHAVE"));
}

// Adds one cell with its formatting. It inserts and does not update, so a cell already in the list
// is refused.
void TdmFuncoesGerais::GravaDatasetPlanilhaExcel(const QString& PWorkSheet, const QString& PCelula,
                                                 const QString& PValor, const QString& PAlinhamento, int PCor,
                                                 bool PNegrito, const QString& PNomeFonte, int PTamanhoFonte,
                                                 int PCorFonte, bool PBorda, bool PMerge,
                                                 const QString& PVersaoPlanilha) {
  TClientDataSet& cds = *cdsPlanilhaExcel;
  cds.Insert();
  cds.FieldByName(QStringLiteral("WORKSHEET"))->SetAsString(PWorkSheet);
  cds.FieldByName(QStringLiteral("CELULA"))->SetAsString(PCelula);
  cds.FieldByName(QStringLiteral("VALOR"))->SetAsString(PValor);
  cds.FieldByName(QStringLiteral("ALINHAMENTO"))->SetAsString(PAlinhamento);
  cds.FieldByName(QStringLiteral("COR"))->SetAsInteger(PCor);
  cds.FieldByName(QStringLiteral("NEGRITO"))->SetAsBoolean(PNegrito);
  cds.FieldByName(QStringLiteral("NOME_FONTE"))->SetAsString(PNomeFonte);
  cds.FieldByName(QStringLiteral("TAMANHO_FONTE"))->SetAsInteger(PTamanhoFonte);
  cds.FieldByName(QStringLiteral("COR_FONTE"))->SetAsInteger(PCorFonte);
  cds.FieldByName(QStringLiteral("BORDA"))->SetAsBoolean(PBorda);
  cds.FieldByName(QStringLiteral("MERGE"))->SetAsBoolean(PMerge);
  cds.FieldByName(QStringLiteral("VERSAO_PLANILHA"))->SetAsString(PVersaoPlanilha);
  try {
    cds.Post();
  } catch (...) {
    // Leaves insert mode after a refused row, such as a duplicate key, so the list stays usable;
    // the caller still gets the exception.
    cds.Cancel();
    throw;
  }
}
