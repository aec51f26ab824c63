/*
 * Lets the user type a key, or pick one from a search dialog, and shows the matching description
 * in a label. The rows come from a query that AbreConsulta copies into the in-memory set fcdsAux,
 * and both the lookups and the dialog read that copy. Each user event first calls OnBeforeFind,
 * which may change the command or its values, and then AbreConsulta, which reads again only if
 * they differ. EditChange updates the description while typing; EditExit makes the final check and
 * is also run after a pick.
 */
#include "controls/EditSelRegistro.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <memory>

#include "controls/ExecutaEvento.h"
#include "controls/FiltroInativo.h"
#include "controls/FindRegistro.h"
#include "controls/ProvedorRemoto.h"
#include "controls/SelRegistro.h"
#include "controls/cxDBGridQel.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/ui/Dialogs.h"
#include "util/QelTexto.h"
#include "util/UVariaveis.h"

namespace {

bool EhBrancoTexto(const QString& s) { return s.trimmed().isEmpty(); }

}  // namespace

TEditSelRegistro::TEditSelRegistro(QWidget* parent) : QWidget(parent) {
  resize(299, 23);
  fEditCampo = new QLineEdit(this);
  fEditCampo->setObjectName("fEditCampo");
  fEditCampo->setGeometry(1, 0, FEditWidth, 22);
  fButton = new QPushButton(this);
  fButton->setObjectName("fButton");
  fButton->setGeometry(45, 0, 23, 22);
  fButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
  // Keeps Enter in a surrounding dialog from pressing the search button merely because it has the
  // focus.
  fButton->setAutoDefault(false);
  fLabelTexto = new QLabel(this);
  fLabelTexto->setObjectName("fLabelTexto");
  fLabelTexto->setGeometry(70, 0, 217, 22);
  fLabelTexto->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  SetLabelBorderStyle(sbsSunken);
  // Focus given to the composite control lands on the edit, whose events drive the lookup.
  setFocusProxy(fEditCampo);
  setTabOrder(fEditCampo, fButton);

  // Has no owner, so the destructor deletes it.
  fcdsAux = new TClientDataSet();
  fcdsAux->SetName("fcdsAux");

  fEditCampo->installEventFilter(this);
  connect(fEditCampo, &QLineEdit::textChanged, this, [this] { ExecutaEvento([this] { EditChange(); }); });
  connect(fButton, &QPushButton::clicked, this, [this] { ExecutaEvento([this] { BotaoBuscaClick(); }); });

  FTecnologia = UVariaveis::Tecnologia;
  FRemoteServer = UVariaveis::RemoteServer;
}

TEditSelRegistro::~TEditSelRegistro() {
  // The edit is a child widget and is destroyed only after this body has run. Cutting its filter
  // and signals first keeps a late event from starting a lookup on the deleted fcdsAux.
  fEditCampo->removeEventFilter(this);
  fEditCampo->blockSignals(true);
  delete fcdsAux;
}

// ---------------------------------------------------------------------------------------------
// Properties

void TEditSelRegistro::SetEditWidth(int v) {
  // The button and label shift by the change in width, and the label gives up the same amount so
  // that its right edge stays put. Going from 44 to 60 moves a button at 45 to 61 and narrows the
  // label by 16.
  const int delta = v - FEditWidth;
  FEditWidth = v;
  fEditCampo->resize(v, fEditCampo->height());
  fButton->move(fButton->x() + delta, fButton->y());
  fLabelTexto->setGeometry(fLabelTexto->x() + delta, fLabelTexto->y(), fLabelTexto->width() - delta,
                           fLabelTexto->height());
}

void TEditSelRegistro::SetEditMaxLength(int v) {
  FEditMaxLength = v;
  // Zero or a negative value means no limit of its own: 32767 is the line edit's default.
  fEditCampo->setMaxLength(v > 0 ? v : 32767);
}

void TEditSelRegistro::SetText(const QString& v) {
  FTexto = v;
  fEditCampo->setText(v);
  // The edit signals only a text that differs from the current one, so EditChange may not have
  // run. The description is therefore cleared and looked up here too, provided the rows have been
  // loaded.
  SetLabelTexto(QString());
  if (!EhBrancoTexto(fEditCampo->text()) && !EhBrancoTexto(FFieldIndex) && !EhBrancoTexto(FFieldLabel) &&
      !EhBrancoTexto(FCommandText) && FAberto)
    MostraDescricao();
}

// Tests the label's own setting; isVisible would also be false while the form is not yet shown.
bool TEditSelRegistro::LabelVisible() const { return !fLabelTexto->isHidden(); }

void TEditSelRegistro::SetLabelVisible(bool v) { fLabelTexto->setVisible(v); }

QString TEditSelRegistro::LabelCaption() const { return FTextoLabel; }

QFont TEditSelRegistro::LabelFont() const { return fLabelTexto->font(); }

void TEditSelRegistro::SetLabelFont(const QFont& f) { fLabelTexto->setFont(f); }

void TEditSelRegistro::SetEnabled(bool v) {
  if (v == FEnabled) return;
  FEnabled = v;
  fEditCampo->setEnabled(v);
  fButton->setEnabled(v);
}

void TEditSelRegistro::SetLabelBorderStyle(TStaticBorderStyle v) {
  FLabelBorderStyle = v;
  switch (v) {
    case sbsNone:
      fLabelTexto->setFrameStyle(QFrame::NoFrame);
      break;
    case sbsSingle:
      fLabelTexto->setFrameStyle(QFrame::Box | QFrame::Plain);
      break;
    case sbsSunken:
      fLabelTexto->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      break;
  }
}

// Accents are removed because ExecutaBusca names the dialog's fields the same way, and the key
// must match one of those names.
void TEditSelRegistro::SetCampoChave(const QString& v) { FCampoChave = RemoveAcentos(v); }

void TEditSelRegistro::SetLabelTexto(const QString& t) {
  FTextoLabel = t;
  fLabelTexto->setText(t);
}

void TEditSelRegistro::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The label takes all the width to the right of its start, and zero when the control is narrower
  // than that.
  fLabelTexto->resize(std::max(0, width() - fLabelTexto->x()), fLabelTexto->height());
}

// ---------------------------------------------------------------------------------------------
// Operations

void TEditSelRegistro::Open() { FSomenteMaiusculasAtiva = FSomenteMaiusculas; }

void TEditSelRegistro::Close() {
  // Makes the next AbreConsulta read again even if the command and values are unchanged.
  FAberto = false;
  fcdsAux->Close();
}

void TEditSelRegistro::CopiaPropriedades(TEditSelRegistro* pOrigem) {
  // A source without a command is ignored and leaves this control's settings as they were.
  if (!pOrigem || pOrigem->CommandText().isEmpty()) return;
  FConnection = pOrigem->FConnection;
  FFieldIndex = pOrigem->FFieldIndex;
  FFieldLabel = pOrigem->FFieldLabel;
  FColumns.Clear();
  for (int i = 0; i < pOrigem->FColumns.Count(); ++i) {
    const TCamposColumn& c = pOrigem->FColumns[i];
    FColumns.Add(c.Titulo, c.Tamanho, c.CampoChave, QString());
  }
  FCommandText = pOrigem->FCommandText;
  // Reads no rows: Open only puts the upper-case setting into effect, and the query runs at the
  // next event that calls AbreConsulta.
  Open();
}

void TEditSelRegistro::DisparaAntesBusca() {
  if (OnBeforeFind) OnBeforeFind(this);
}

// Checks characters, not the form of a number: "1.234,5" passes and so does a lone ",", but "-5"
// and a blank text do not.
bool TEditSelRegistro::EhNumerico(const QString& texto) {
  if (EhBrancoTexto(texto)) return false;
  for (QChar c : texto) {
    if (c == ',' || c == '.') continue;
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool TEditSelRegistro::LocalizaChave(const QString& chave) {
  // These tests make a lookup before the first load, or with a key field the query does not
  // return, simply count as not found.
  if (!fcdsAux->Active() || FFieldIndex.isEmpty() || !fcdsAux->FindField(FFieldIndex)) return false;
  return fcdsAux->Locate(FFieldIndex, chave);
}

void TEditSelRegistro::MostraDescricao() {
  if (LocalizaChave(fEditCampo->text()))
    SetLabelTexto(fcdsAux->FieldByName(FFieldLabel)->AsString());
  else
    SetLabelTexto(QString());
}

void TEditSelRegistro::AbreConsulta() {
  if (FCommandText.isEmpty()) return;
  // This runs at every change of the text, so an unchanged command with unchanged values must not
  // reach the database again.
  if (FAberto && FCommandText == FComandoAnterior && Valores == FValoresAnteriores) return;
  // Stored before the query runs. Together with the marker below, this means that a failing query
  // is not repeated at each key press, only after the command or the values change or after Close.
  FComandoAnterior = FCommandText;
  FValoresAnteriores = Valores;
  if (FTecnologia.isEmpty()) {
    FTecnologia = UVariaveis::Tecnologia;
    FRemoteServer = UVariaveis::RemoteServer;
  }
  // Loaded whatever happens: a failing query keeps the rows read before.
  struct TMarcaCarregada {
    // The destructor also runs when an exception leaves the method, so FAberto becomes true on
    // every way out from here on.
    bool& aberto;
    ~TMarcaCarregada() { aberto = true; }
  } marca{FAberto};

  std::unique_ptr<TDataSet> temporario;
  const QString comando = VerificaColunaInativo(FCommandText);
  if (FTecnologia != QLatin1String("DATASNAP")) {
    auto* sds = new TSQLDataSet();
    temporario.reset(sds);
    sds->SetSQLConnection(FConnection);
    sds->SetNoMetadata(true);
    sds->SetCommandText(comando);
    // Values are matched to parameters by position. With three parameters and two values the third
    // is left unset; surplus values are ignored.
    for (int i = 0; i < sds->Params().Count() && i < Valores.size(); ++i) sds->Params().Items(i).SetValue(Valores[i]);
  } else {
    auto* cds = new TClientDataSet();
    temporario.reset(cds);
    LigaProvedorRemoto(*cds, FRemoteServer, "dspEditSelRegistro");
    cds->SetCommandText(comando);
    if (!Valores.isEmpty()) {
      // Gets the command's parameters from the provider; the loop below needs them in place to
      // assign by position.
      cds->FetchParams();
      for (int i = 0; i < cds->Params().Count() && i < Valores.size(); ++i)
        cds->Params().Items(i).SetValue(Valores[i]);
    }
  }
  // Opened before fcdsAux is touched, so an error here leaves the earlier rows available.
  temporario->Open();

  fcdsAux->Close();
  fcdsAux->FieldDefs().Clear();
  // The copy's fields are named after DisplayName and keep the query's order. FFieldIndex and
  // FFieldLabel must match those names, and the row copy below relies on equal positions. Only
  // string types carry a size.
  for (TField* f : temporario->Fields())
    fcdsAux->FieldDefs().Add(f->DisplayName(), f->DataType(), IsStringFieldType(f->DataType()) ? f->Size() : 0);
  fcdsAux->CreateDataSet();
  // The copied rows are not edits to be sent back, so no change log is kept for them.
  fcdsAux->SetLogChanges(false);
  // The key's type decides whether EditChange restricts typing to numeric characters, and how
  // selected keys are packed and unpacked. A key field that is not found counts as non-string.
  if (TField* chave = fcdsAux->FindField(FFieldIndex)) {
    const TFieldType t = chave->DataType();
    FChaveTipoString = IsStringFieldType(t) || t == ftMemo || t == ftWideMemo;
  } else {
    FChaveTipoString = false;
  }
  temporario->First();
  while (!temporario->Eof()) {
    fcdsAux->Append();
    for (int i = 0; i < temporario->FieldCount(); ++i) fcdsAux->Fields()[i]->SetValue(temporario->Fields()[i]->Value());
    fcdsAux->Post();
    temporario->Next();
  }
  temporario->Close();
  fcdsAux->First();
  FAberto = true;
  // The edit may already hold a key from before the load, so its description is filled in now.
  if (!EhBrancoTexto(fEditCampo->text()) && !EhBrancoTexto(FFieldIndex) && !EhBrancoTexto(FFieldLabel))
    MostraDescricao();
}

bool TEditSelRegistro::VerificaTipoTelaManutencao() {
  // The answer for the last menu is kept in UVariaveis rather than in this control, so other
  // controls on the same menu can reuse it without a query.
  if (UVariaveis::MenuAtual == UVariaveis::UltimoMenuTipoTela) return UVariaveis::UltimoTipoTelaManutencao;
  const QString sql = QStringLiteral("select TIPO_TELA from GER_MENU where MENU = :MENU");
  bool manutencao = false;
  if (FTecnologia == QLatin1String("DATASNAP")) {
    TClientDataSet cds;
    LigaProvedorRemoto(cds, FRemoteServer, "dspTipoTela");
    cds.SetCommandText(sql);
    cds.Params().CreateParam(ftInteger, "MENU").SetAsInteger(UVariaveis::MenuAtual);
    cds.Open();
    // No row for the menu, or any value other than "M", counts as not a maintenance screen.
    manutencao = !cds.IsEmpty() && cds.Fields()[0]->AsString() == QLatin1String("M");
  } else {
    TSQLDataSet sds;
    sds.SetSQLConnection(FConnection);
    sds.SetNoMetadata(true);
    sds.SetCommandText(sql);
    sds.ParamByName("MENU").SetAsInteger(UVariaveis::MenuAtual);
    sds.Open();
    manutencao = !sds.IsEmpty() && sds.Fields()[0]->AsString() == QLatin1String("M");
  }
  // Stored only after the query has succeeded; if it raises, the next call asks again.
  UVariaveis::UltimoMenuTipoTela = UVariaveis::MenuAtual;
  UVariaveis::UltimoTipoTelaManutencao = manutencao;
  return manutencao;
}

QString TEditSelRegistro::VerificaColunaInativo(const QString& pCommandText) {
  // The filter is considered only on maintenance screens; elsewhere the command runs exactly as
  // given.
  if (!VerificaTipoTelaManutencao()) return pCommandText;
  // The control's own database setting wins over the global one.
  const QString banco = FBancoDados.isEmpty() ? UVariaveis::BancoDados : FBancoDados;
  const QString consulta = SQLColunaInativo(banco, true);
  // Tells InsereFiltroInativo whether a table has the column: true when the query returns at least
  // one row for that name. An empty query text gives false without reaching the database.
  auto temColuna = [&](const QString& tabela) {
    if (consulta.isEmpty()) return false;
    std::unique_ptr<TDataSet> ds;
    if (FTecnologia == QLatin1String("DATASNAP")) {
      auto* cds = new TClientDataSet();
      ds.reset(cds);
      LigaProvedorRemoto(*cds, FRemoteServer, "dspBuscaInativo");
      cds->SetCommandText(consulta);
      cds->Params().CreateParam(ftString, "TABELA").SetAsString(tabela);
    } else {
      auto* sds = new TSQLDataSet();
      ds.reset(sds);
      sds->SetSQLConnection(FConnection);
      sds->SetNoMetadata(true);
      sds->SetCommandText(consulta);
      sds->ParamByName("TABELA").SetAsString(tabela);
    }
    ds->Open();
    return !ds->IsEmpty();
  };
  return InsereFiltroInativo(pCommandText, temColuna, TOpcoesFiltroInativo{0, false, QStringLiteral(" AND ( ")});
}

bool TEditSelRegistro::ExecutaBusca() {
  TfrmFindRegistro dlg(window());
  dlg.setWindowTitle(FCaption);
  dlg.SelecaoMultipla = false;
  // 1. The key column.
  QStringList chaves;
  for (int i = 0; i < FColumns.Count(); ++i)
    if (FColumns[i].CampoChave) chaves << FColumns[i].Titulo;
  // Only the first key title is used: the titles "CODIGO" and "FILIAL" give "CODIGO". With no key
  // column the result is empty, and the dialog is then neither sorted nor positioned by key.
  SetCampoChave(chaves.join(';').section(';', 0, 0));
  // 2. Columns and fields.
  QStringList titulos, larguras, mascaras;
  FColumns.SeparaColunas(titulos, larguras, mascaras);
  const int n = fcdsAux->FieldCount();
  // Titles belong to fields by position. With two titles and four fields, the last two use their
  // own display names, no mask, and width 0, which below means that no width is set.
  for (int i = titulos.size(); i < n; ++i) {
    titulos << fcdsAux->Fields()[i]->DisplayName();
    larguras << QStringLiteral("0");
    mascaras << QString();
  }
  for (int i = 0; i < n; ++i) dlg.CriaCamposGrid(titulos[i], i);
  for (int i = 0; i < n; ++i) {
    const TField* f = fcdsAux->Fields()[i];
    // A column with a mask is created as a float whatever its source type, so that the number mask
    // can be applied as its display format.
    const TFieldType tipo = mascaras[i].isEmpty() ? f->DataType() : ftFloat;
    const int tamanho = mascaras[i].isEmpty() && IsStringFieldType(f->DataType()) ? f->Size() : 0;
    dlg.CriaCampos(RemoveAcentos(titulos[i]), tipo, tamanho);
  }
  dlg.CriaDataSet();
  TClientDataSet& cds = *dlg.cdsConsRegistro;
  const QFontMetrics fm(dlg.font());
  for (int i = 0; i < n; ++i) {
    const QString nome = RemoveAcentos(titulos[i]);
    TField* campo = cds.FieldByName(nome);
    const int largura = larguras[i].trimmed().toInt();
    if (largura > 0) {
      campo->SetDisplayWidth(largura);
      // The width is given in characters: 10 characters averaging 7 pixels make a column of 78
      // pixels, 8 of them margin.
      if (TcxGridDBColumn* col = dlg.cxgrdbtblvwConsulta->GetColumnByFieldName(nome))
        col->Width = largura * fm.averageCharWidth() + 8;
    }
    if (!mascaras[i].isEmpty()) campo->SetDisplayFormat(mascaras[i]);
  }
  dlg.cxgrdbtblvwConsulta->Changed();
  // 3. Rows.
  cds.SetLogChanges(false);
  // Keeps the grid from refreshing for each appended row; EnableControls must follow the loop.
  cds.DisableControls();
  // The copy loop moves fcdsAux to its end, so its current record is remembered and restored. An
  // empty set has no record to go back to.
  const int atual = fcdsAux->RecNo();
  fcdsAux->First();
  while (!fcdsAux->Eof()) {
    cds.Append();
    for (int i = 0; i < n; ++i) cds.Fields()[i]->SetValue(fcdsAux->Fields()[i]->Value());
    cds.Post();
    fcdsAux->Next();
  }
  if (atual > 0) fcdsAux->SetRecNo(atual);
  cds.EnableControls();
  if (!FCampoChave.isEmpty()) {
    cds.SetIndexFieldNames(FCampoChave);
    cds.First();
    // If the typed key exists, the cursor is left on its row, and only then is IrParaPrimeiro
    // cleared.
    if (!fEditCampo->text().isEmpty() && cds.Locate(FCampoChave, fEditCampo->text())) dlg.IrParaPrimeiro = false;
  } else {
    cds.First();
  }
  // 4.
  bool ok = false;
  if (dlg.exec() == QDialog::Accepted) {
    DescSelecionados.clear();
    // Accepting an empty list, or one without a key column, still counts as a pick, but with an
    // empty key.
    const QString chave = FCampoChave.isEmpty() || cds.IsEmpty() ? QString() : cds.FieldByName(FCampoChave)->AsString();
    // BotaoBuscaClick unpacks this text with the same separators and type flag; the two calls must
    // stay in agreement.
    Selecionados = TSelRegistro::MontaSelecionados({chave}, FSeparadorRegistros, FChaveTipoString, FSeparadorCampos);
    ok = true;
  }
  dlg.FinalizaSelecao();
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Events

void TEditSelRegistro::EditChange() {
  // Must precede AbreConsulta, so that values the handler changes are used for this very lookup.
  DisparaAntesBusca();
  AbreConsulta();
  const QString texto = fEditCampo->text();
  if (!EhBrancoTexto(texto) && !EhBrancoTexto(FFieldIndex) && !EhBrancoTexto(FFieldLabel) &&
      !EhBrancoTexto(FCommandText) && FAberto) {
    if (!FChaveTipoString && !EhNumerico(texto)) {
      // Drops the last character and relies on the new change signal to check the rest: "1a2"
      // becomes "1a" and then "1". The inner call also updates the description, so this one only
      // records the final text and returns.
      fEditCampo->setText(texto.left(texto.size() - 1));
      FTexto = fEditCampo->text();
      return;
    }
    MostraDescricao();
  } else {
    SetLabelTexto(QString());
  }
}

void TEditSelRegistro::EditEnter() {
  DisparaAntesBusca();
  AbreConsulta();
}

void TEditSelRegistro::EditExit() {
  const QString texto = fEditCampo->text();
  if (!EhBrancoTexto(texto) && !EhBrancoTexto(FFieldIndex) && !EhBrancoTexto(FFieldLabel) &&
      !EhBrancoTexto(FCommandText) && FAberto) {
    // Typing alone does not store an accepted key in FTexto; that happens here, when the edit is
    // left or a pick is confirmed.
    FTexto = texto;
    if (LocalizaChave(FTexto)) {
      SetLabelTexto(fcdsAux->FieldByName(FFieldLabel)->AsString());
      // Raised only for a key that was found, after the label has its description.
      if (OnAfterFind) OnAfterFind(this);
    } else if (LiberaInvalidos) {
      // An unknown key is tolerated in this mode: the text stays, without a description and
      // without OnAfterFind.
      SetLabelTexto(QString());
    } else {
      SetLabelTexto(QString());
      MessageDlg(FMensagemInvalido, mtError, mbOKOnly);
      fEditCampo->setText(QString());
      FTexto.clear();
      // Returns the user to the emptied edit. A disabled edit cannot take the focus, hence the
      // test.
      if (FEnabled) fEditCampo->setFocus();
    }
  } else {
    SetLabelTexto(QString());
    FTexto.clear();
  }
}

void TEditSelRegistro::BotaoBuscaClick() {
  DisparaAntesBusca();
  AbreConsulta();
  if (FAberto && ExecutaBusca()) {
    const QStringList chaves =
        TSelRegistro::DesmontaSelecionados(Selecionados, FSeparadorRegistros, FChaveTipoString, FSeparadorCampos);
    // Only the first key is used; value(0) gives an empty text when there is none. The "<|>" marks
    // inside it become the field separator.
    fEditCampo->setText(chaves.value(0).replace(QLatin1String("<|>"), FSeparadorCampos));
    // The pick goes through the same check as a typed key, which sets FTexto and the label and
    // raises OnAfterFind.
    EditExit();
  }
}

bool TEditSelRegistro::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fEditCampo) {
    switch (event->type()) {
      case QEvent::FocusIn:
        if (m_foco.Entrou(static_cast<QFocusEvent*>(event))) ExecutaEvento([this] { EditEnter(); });
        break;
      case QEvent::FocusOut:
        if (m_foco.Saiu(static_cast<QFocusEvent*>(event))) ExecutaEvento([this] { EditExit(); });
        break;
      case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(event);
        const QString maiuscula = k->text().toUpper();
        // Only text that upper-casing changes is handled here: "a" is inserted as "A" and the
        // original key press is swallowed, or both letters would appear. Digits and keys without
        // text go on to the edit.
        if (FSomenteMaiusculasAtiva && !k->text().isEmpty() && maiuscula != k->text()) {
          fEditCampo->insert(maiuscula);
          return true;
        }
        break;
      }
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}
