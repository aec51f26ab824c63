// Record selection over any query, the list-choice dialog and the grid of function descriptions.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "controls/BuscaUmRegistro.h"
#include "controls/DBGridQel.h"
#include "controls/DataSource.h"
#include "core/dmConexao.h"
#include "general/functions/dmFuncoesGerais.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/rtl/StringList.h"

namespace {

// The platform's MulDiv: a * b / c rounded to the nearest whole number.
int DialogoMulDiv(int a, int b, int c) {
  // A zero divisor gives -1, as the platform's MulDiv does, instead of a division by zero.
  if (c == 0) return -1;
  // The product is taken in double, so it cannot overflow int, and lround takes halves away from
  // zero: 50 * 7 / 4 = 87.5 becomes 88.
  return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

// The window's own rectangle is used, so its size must be fixed before this call. Without a
// primary screen the window stays where it is.
void DialogoCentraNaTela(QWidget& janela) {
  if (QScreen* tela = QGuiApplication::primaryScreen())
    janela.move(tela->availableGeometry().center() - janela.rect().center());
}

// The key text of the current row of the selection dataset: one key field takes the column that
// stands for result column SeleIndex; several are joined by "<|>" in key-list order.
QString DialogoTextoChave(TClientDataSet& cds, const QStringList& chaves, int SeleIndex, int deslocamento) {
  // An empty key list comes here too. With the leading Sel column deslocamento is 1, so SeleIndex
  // 0 reads dialog column 1; a position outside the fields gives an empty key.
  if (chaves.size() <= 1) {
    const int pos = SeleIndex + deslocamento;
    if (pos < 0 || pos >= cds.Fields().Count()) return QString();
    return cds.Fields().Fields(pos)->AsString();
  }
  // Composite keys are looked up by name in the dialog's dataset, whose fields were created from
  // the titles, so each key name has to match one of those.
  QStringList partes;
  for (const QString& c : chaves) partes << cds.FieldByName(c)->AsString();
  return partes.join(QStringLiteral("<|>"));
}

}  // namespace

// Only the text as a whole is trimmed. Inner blanks and empty items stay, so "a;;b" gives three
// items and positions still match the result columns; a blank text leaves the list empty.
void TdmFuncoesGerais::SeparaItensLista(const QString& Texto, TStringList& Lista) {
  Lista.Clear();
  const QString t = Texto.trimmed();
  if (t.isEmpty()) return;
  for (const QString& parte : t.split(QLatin1Char(';'))) Lista.Add(parte);
}

// Arms the mode for the next SelecionaRegistros only, which copies both fields and clears them
// before it does anything else.
void TdmFuncoesGerais::ApenasConfirmaMultiSelecaoRegistros(const QString& ATextoJanela) {
  FApenasConfirmaMultiSelecaoRegistros = true;
  FTextoJanela = ATextoJanela;
}

// Uses result column 0 as the key whenever CampoChave names at most one field.
bool TdmFuncoesGerais::SelecionaRegistros(const QString& SqlString, const QString& CampoChave,
                                          const QString& TituloJanela, const QString& ListaTitulos,
                                          TStringList* SeleStList) {
  return SelecionaRegistros(SqlString, CampoChave, TituloJanela, ListaTitulos, 0, SeleStList);
}

bool TdmFuncoesGerais::SelecionaRegistros(const QString& SqlString, const QString& CampoChave,
                                          const QString& TituloJanela, const QString& ListaTitulos, int SeleIndex,
                                          TStringList* SeleStList) {
  // The one-shot confirm-only mode ends with this dialog, whatever happens in it.
  const bool apenasConfirma = FApenasConfirmaMultiSelecaoRegistros;
  // Both fields are copied and reset before the query runs, so an exception further down cannot
  // leave the mode armed for an unrelated selection.
  const QString textoJanela = FTextoJanela;
  FApenasConfirmaMultiSelecaoRegistros = false;
  FTextoJanela.clear();

  TfrmBuscaUmRegistro frm;
  // The window title doubles as a switch: "NOTMULTClientes" opens a single-choice dialog titled
  // "Clientes", any other title allows several rows. The confirm-only mode has no effect on a
  // single-choice dialog.
  const bool unica = TituloJanela.startsWith(QLatin1String("NOTMULT"));
  QString titulo = unica ? TituloJanela.mid(7) : TituloJanela;
  bool multipla = !unica;
  if (apenasConfirma && multipla) titulo = textoJanela.isEmpty() ? QStringLiteral("Confirme os dados") : textoJanela;
  frm.setWindowTitle(titulo);
  // Set before the fields and the dataset are created, since the column offset used below counts
  // on a Sel column in front when several rows may be chosen.
  frm.SelecaoMultipla = multipla;

  // 2. Titles with their widths, and the key fields.
  TStringList itens;
  SeparaItensLista(ListaTitulos, itens);
  QStringList titulos;
  QList<int> larguras;
  for (int i = 0; i < itens.Count(); ++i) {
    const QString item = itens[i];
    // "Nome|40" gives the title "Nome" and width 40, with at most five characters read after the
    // bar. An item without a bar gets width 0, which leaves the field's display width alone.
    const int barra = item.indexOf(QLatin1Char('|'));
    if (barra < 0) {
      titulos << item;
      larguras << 0;
    } else {
      titulos << item.left(barra);
      larguras << item.mid(barra + 1, 5).trimmed().toInt();  // a width that is not a number counts 0
    }
  }
  TStringList listaChaves;
  SeparaItensLista(CampoChave, listaChaves);
  QStringList chaves;
  for (int i = 0; i < listaChaves.Count(); ++i) chaves << listaChaves[i].trimmed();

  // 3. The query, on the module's connection.
  TSQLDataSet consulta;
  consulta.SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
  consulta.SetNoMetadata(true);
  consulta.SetCommandText(SqlString);
  consulta.Open();
  const int colunas = consulta.Fields().Count();
  // Columns beyond the given titles take the query's own names, so both lists have at least one
  // entry per column and the loops below can index them. With four columns and two titles, columns
  // 2 and 3 are filled here; surplus titles are ignored.
  for (int i = titulos.size(); i < colunas; ++i) {
    titulos << consulta.Fields().Fields(i)->DisplayName();
    larguras << 0;
  }

  // 4. One dialog field per result column, named by its title.
  for (int i = 0; i < colunas; ++i) {
    TField* f = consulta.Fields().Fields(i);
    const TFieldType tipo = f->DataType();
    // Decimal fields keep their scale, so money shows its cents.
    const bool comTamanho = IsStringFieldType(tipo) || tipo == ftBCD || tipo == ftFMTBcd;
    frm.CriaCampos(titulos[i], tipo, comTamanho ? f->Size() : 0);
  }
  frm.CriaDataSet();
  TClientDataSet& cds = *frm.cdsConsRegistro;
  // Result column i sits at dialog column i + 1 when Sel leads the row, and at i otherwise.
  const int deslocamento = multipla ? 1 : 0;
  for (int i = 0; i < colunas; ++i)
    if (larguras[i] > 0) cds.Fields().Fields(i + deslocamento)->SetDisplayWidth(larguras[i]);

  // 5. The rows, checked when their key is among the caller's.
  if (SeleStList) SeleStList->Sort();
  // An empty result skips the loop and the dialog still opens. The caller's list has already been
  // sorted, so its order may change even if the dialog is cancelled.
  while (!consulta.Eof()) {
    cds.Append();
    for (int i = 0; i < colunas; ++i)
      cds.Fields().Fields(i + deslocamento)->SetValue(consulta.Fields().Fields(i)->Value());
    if (multipla) {
      // Built after the values are copied, and by the same function that builds the returned keys,
      // so a list returned by one call checks the same rows when passed to the next.
      const QString chave = DialogoTextoChave(cds, chaves, SeleIndex, deslocamento);
      // Confirm-only checks each row regardless of the caller's list; otherwise a null list leaves
      // the rows unchecked.
      const bool marcado = apenasConfirma || (SeleStList && SeleStList->IndexOf(chave) >= 0);
      cds.FieldByName(QStringLiteral("Sel"))->SetAsBoolean(marcado);
    }
    cds.Post();
    consulta.Next();
  }
  // 6.
  consulta.Close();
  // With keys, the rows are ordered by the key fields in place of the query's own order, so an
  // ORDER BY in SqlString shows only when CampoChave is empty.
  if (!chaves.isEmpty()) cds.SetIndexFieldNames(chaves.join(QLatin1Char(';')));
  cds.First();
  // The confirm-only mode shows the checked rows as a single choice.
  if (apenasConfirma && multipla) frm.SelecaoMultipla = false;

  // 7.
  bool confirmou = false;
  if (frm.exec() == QDialog::Accepted) {
    confirmou = true;
    // A check mark changed just before OK may still be in an open edit; it is posted so that the
    // scan below counts it.
    if (cds.State() == dsEdit || cds.State() == dsInsert) cds.Post();
    QStringList escolhidas;
    if (frm.SelecaoMultipla) {
      cds.First();
      while (!cds.Eof()) {
        if (cds.FieldByName(QStringLiteral("Sel"))->AsBoolean())
          escolhidas << DialogoTextoChave(cds, chaves, SeleIndex, deslocamento);
        cds.Next();
      }
    } else if (!cds.IsEmpty()) {
      // Takes the current row alone, in single-choice and confirm-only mode. The latter still has
      // its Sel column, so deslocamento stays 1 although SelecaoMultipla is now false.
      escolhidas << DialogoTextoChave(cds, chaves, SeleIndex, deslocamento);
    }
    // The caller's entries are replaced only on OK. Accepting with nothing checked returns true
    // with an empty list, so callers have to test the list as well as the result.
    if (SeleStList) {
      SeleStList->Clear();
      for (const QString& c : escolhidas) SeleStList->Add(c);
    }
  }
  // 8.
  frm.FinalizaSelecao();
  return confirmou;
}

// Lays the dialog out in units of the font's size, a quarter of the average letter width across
// and an eighth of the height down, so it scales with the font. Selecao is both the initial choice
// and the result, and cancelling leaves it unchanged.
bool TdmFuncoesGerais::InputComboBox(const QString& ACaption, const QString& APrompt, const QStringList& Lista,
                                     QString& Selecao) {
  QDialog form(QApplication::activeWindow());
  form.setObjectName(QStringLiteral("frmInputComboBox"));
  form.setWindowTitle(ACaption);
  form.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  const QFontMetrics fm(form.font());
  QString letras;
  for (char c = 'A'; c <= 'Z'; ++c) letras += QLatin1Char(c);
  for (char c = 'a'; c <= 'z'; ++c) letras += QLatin1Char(c);
  // Average width over the 52 letters A-Z and a-z. With X = 7, the 164 units of the prompt become
  // 164 * 7 / 4 = 287 pixels.
  const int X = fm.horizontalAdvance(letras) / 52;
  const int Y = fm.height();

  auto* prompt = new QLabel(APrompt, &form);
  prompt->setObjectName(QStringLiteral("lblPrompt"));
  prompt->setWordWrap(true);
  const int larguraPrompt = DialogoMulDiv(164, X, 4);
  // The prompt wraps, so its height depends on the width; it gets at least one text line, even
  // when empty.
  const int alturaPrompt = std::max(Y, prompt->heightForWidth(larguraPrompt));
  prompt->setGeometry(DialogoMulDiv(8, X, 4), DialogoMulDiv(8, Y, 8), larguraPrompt, alturaPrompt);

  auto* lista = new QComboBox(&form);
  lista->setObjectName(QStringLiteral("cbxLista"));
  lista->setEditable(false);
  lista->addItems(Lista);
  // A Selecao that is not in the list gives index -1, so nothing is preselected; OK without a
  // choice then returns an empty text.
  lista->setCurrentIndex(Lista.indexOf(Selecao));
  // QRect's bottom() is the last row inside the rectangle, so 1 is added before the 5-pixel gap.
  // The button row below is placed the same way.
  const int topoLista = prompt->geometry().bottom() + 1 + 5;
  lista->setGeometry(prompt->x(), topoLista, DialogoMulDiv(164, X, 4), lista->sizeHint().height());

  const int topoBotoes = lista->geometry().bottom() + 1 + 15;
  const int larguraBotao = DialogoMulDiv(50, X, 4);
  const int alturaBotao = DialogoMulDiv(14, Y, 8);
  auto* ok = new QPushButton(QStringLiteral("OK"), &form);
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  // The buttons sit symmetrically in the 180-unit width: 38 margin, 50 button, 4 gap, 50 button,
  // 38 margin.
  ok->setGeometry(DialogoMulDiv(38, X, 4), topoBotoes, larguraBotao, alturaBotao);
  auto* cancelar = new QPushButton(QStringLiteral("Cancelar"), &form);
  cancelar->setObjectName(QStringLiteral("btnCancelar"));
  cancelar->setGeometry(DialogoMulDiv(92, X, 4), topoBotoes, larguraBotao, alturaBotao);
  QObject::connect(ok, &QPushButton::clicked, &form, &QDialog::accept);
  QObject::connect(cancelar, &QPushButton::clicked, &form, &QDialog::reject);

  form.setFixedSize(DialogoMulDiv(180, X, 4), topoBotoes + alturaBotao + 13);
  DialogoCentraNaTela(form);
  if (form.exec() != QDialog::Accepted) return false;
  Selecao = lista->currentText();
  return true;
}

void TdmFuncoesGerais::MostraGrigFuncoes(const QString& pfFuncoes, const QString& pfCaption) {
  // The codes are read as whole numbers, so nothing but digits reaches the statement.
  QStringList codigos;
  // Quotes and blanks around a code are dropped and empty items skipped, so "'10', 20," gives 10
  // and 20.
  for (QString item : pfFuncoes.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    item = item.trimmed().remove(QLatin1Char('\'')).trimmed();
    if (item.isEmpty()) continue;
    bool ok = false;
    const qlonglong codigo = item.toLongLong(&ok);
    // One bad code stops the whole call before any query runs or any window opens.
    if (!ok) throw EConvertError(QStringLiteral("'%1' não é um código de função válido.").arg(item));
    codigos << QString::number(codigo);
  }
  TClientDataSet* cdsFuncoes = nullptr;
  if (!codigos.isEmpty()) {
    const QString sql = QStringLiteral("SELECT FUNCAO, DES_FUNCAO FROM GER_FUNCAO WHERE FUNCAO IN (%1) ORDER BY FUNCAO")
                            .arg(codigos.join(QLatin1Char(',')));
    // RetornaDataset receives the pointer by reference. On failure the dataset is deleted here,
    // since no owner holds it yet; deleting a null pointer does nothing.
    if (!dmConexao || !dmConexao->RetornaDataset(cdsFuncoes, sql)) {
      const QString erro = dmConexao ? dmConexao->GetMensagemErro() : QString();
      delete cdsFuncoes;
      throw EDatabaseError(erro.isEmpty() ? QStringLiteral("Não foi possível ler as funções.") : erro);
    }
  } else {
    // Without codes, IN () would not be valid SQL, so an empty dataset with the same two columns
    // feeds the grid instead.
    cdsFuncoes = new TClientDataSet(nullptr);
    cdsFuncoes->FieldDefs().Add(QStringLiteral("FUNCAO"), ftInteger);
    cdsFuncoes->FieldDefs().Add(QStringLiteral("DES_FUNCAO"), ftString, 100);
    cdsFuncoes->CreateDataSet();
  }
  // Owns the dataset from either branch. Being declared before the data source and the form, it is
  // destroyed after them, so neither outlives the data it shows.
  std::unique_ptr<TClientDataSet> dono(cdsFuncoes);
  TDataSource fonte;
  fonte.SetDataSet(cdsFuncoes);

  QDialog form(QApplication::activeWindow());
  form.setObjectName(QStringLiteral("frmFuncoes"));
  form.setWindowTitle(pfCaption);
  form.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  auto* layout = new QVBoxLayout(&form);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* grade = new TDBGridQel(&form);
  grade->setObjectName(QStringLiteral("grdFuncoes"));
  grade->AddColumn(QStringLiteral("FUNCAO"), QStringLiteral("Função"), 60);
  grade->AddColumn(QStringLiteral("DES_FUNCAO"), QStringLiteral("Descrição"), 380);
  grade->SetDataSource(&fonte);
  grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grade->setSelectionBehavior(QAbstractItemView::SelectRows);
  grade->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(grade, 1);
  auto* painel = new QWidget(&form);
  painel->setObjectName(QStringLiteral("pnlBotoes"));
  constexpr int alturaPainel = 41;
  painel->setFixedHeight(alturaPainel);
  auto* botoes = new QHBoxLayout(painel);
  auto* ok = new QPushButton(QStringLiteral("OK"), painel);
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  botoes->addStretch(1);
  botoes->addWidget(ok);
  botoes->addStretch(1);
  layout->addWidget(painel);
  QObject::connect(ok, &QPushButton::clicked, &form, &QDialog::accept);

  // 25 pixels per row plus twice the panel height, capped at 400: 5 rows give 125 + 82 = 207,
  // while 13 rows would give 407 and get 400.
  const int altura = std::min(400, cdsFuncoes->RecordCount() * 25 + 2 * alturaPainel);
  form.setFixedSize(500, altura);
  DialogoCentraNaTela(form);
  form.exec();
  // Unhooks the grid while the data source and dataset still exist.
  grade->SetDataSource(nullptr);
}
