/*
 * Runs a selection from SQL text to result text. Execute settles the technology, checks the
 * permission, rewrites FCommandText, opens the query and copies its rows into the dialog's own
 * dataset, where the user chooses. DesmontaSelecionados turns the previous result into keys that
 * pre-mark rows, and MontaSelecionados turns the chosen keys back into text. The open result lives
 * in sdsAux or cdsSelRegistro, so Execute(false) works only after a BuscaRegistro whose result is
 * still open.
 */
#include "controls/SelRegistro.h"

#include <QFontMetrics>
#include <QJsonArray>
#include <QLoggingCategory>

#include "controls/FindRegistro.h"
#include "controls/ProvedorRemoto.h"
#include "controls/cxDBGridQel.h"
#include "controls/uUtilComponentes.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/ui/Dialogs.h"
#include "util/UVariaveis.h"

Q_LOGGING_CATEGORY(lcSelRegistro, "quarn.controls.selregistro")

namespace {

// Joins the parts of a composite key internally, whatever separators the host has set;
// MontaSelecionados swaps it for SeparadorCampos and DesmontaSelecionados swaps it back.
const QString kSeparadorChave = QStringLiteral("<|>");

// The text of a quoted key: the enclosing quotes dropped, doubled quotes made single (a stray
// quote is dropped).
QString TiraAspas(QString t) {
  // The size test keeps a lone quote from counting as both opening and closing. 'D''AVILA' loses
  // its outer quotes and then becomes D'AVILA; the unenclosed D'AVILA becomes DAVILA.
  if (t.size() >= 2 && t.startsWith('\'') && t.endsWith('\''))
    t = t.mid(1, t.size() - 2);
  else
    t.remove('\'');
  return t.replace(QLatin1String("''"), QLatin1String("'"));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Snapshot

QJsonObject TPropriedadesSelResgistro::ToJson(bool SomenteLinhaDataSet) const {
  QJsonObject o;
  o["Indice"] = Indice;
  o["CommandText"] = CommandText;
  o["SeparadorRegistros"] = SeparadorRegistros;
  o["CampoChave"] = CampoChave;
  o["Caption"] = Caption;
  o["MultiplaEscolha"] = MultiplaEscolha;
  o["ChaveTipoString"] = ChaveTipoString;
  o["CampoDescricao"] = CampoDescricao;
  o["SeparadorCampos"] = SeparadorCampos;
  o["Selecionados"] = Selecionados;
  QJsonArray linhas;
  if (ListaSelecao && ListaSelecao->Active()) {
    auto linha = [this] {
      QJsonObject l;
      for (TField* f : ListaSelecao->Fields()) l[f->FieldName()] = f->AsString();
      return l;
    };
    if (SomenteLinhaDataSet) {
      if (!ListaSelecao->IsEmpty()) linhas.append(linha());
    } else {
      // Reading the rows moves the dataset's cursor, so the position is noted here and put back
      // afterwards.
      const int atual = ListaSelecao->RecNo();
      ListaSelecao->First();
      while (!ListaSelecao->Eof()) {
        linhas.append(linha());
        ListaSelecao->Next();
      }
      if (atual > 0) ListaSelecao->SetRecNo(atual);
    }
  }
  o["ListaSelecao"] = linhas;
  o["ListaColunas"] = QJsonArray();
  return o;
}

// ---------------------------------------------------------------------------------------------
// Component

TSelRegistro::TSelRegistro(TComponent* AOwner) : TComponent(AOwner) {}

TSelRegistro::~TSelRegistro() = default;

// Execute names the dialog's fields by accent-free titles, so the names looked up there must be
// folded the same way or they would not match.
void TSelRegistro::SetCampoChave(const QString& v) { FCampoChave = RemoveAcentosComponentes(v); }

void TSelRegistro::SetCampoDescricao(const QString& v) { FCampoDescricao = RemoveAcentosComponentes(v); }

void TSelRegistro::SetCamposOrdenacao(const QString& v) { FCamposOrdenacao = RemoveAcentosComponentes(v); }

// A non-empty global technology overrides whatever the setters stored. Otherwise the database name
// is cleared, which lets Execute take it from the driver of FConnection.
void TSelRegistro::DefineTecnologia() {
  if (!UVariaveis::Tecnologia.isEmpty()) {
    FTecnologia = UVariaveis::Tecnologia;
    FRemoteServer = UVariaveis::RemoteServer;
    FBancoDados = UVariaveis::BancoDados;
  } else {
    FTecnologia = QStringLiteral("CLIENTSERVER");
    FBancoDados.clear();
    FRemoteServer = nullptr;
  }
}

// Frees the previous result first, so a ListaSelecao pointer from an earlier BuscaRegistro dies
// here. Both members are nulled because just one of them is filled below and Execute(false) takes
// whichever is set.
TDataSet* TSelRegistro::AbreConsulta() {
  delete sdsAux;
  sdsAux = nullptr;
  delete cdsSelRegistro;
  cdsSelRegistro = nullptr;
  if (FTecnologia != QLatin1String("DATASNAP")) {
    sdsAux = new TSQLDataSet(this);
    sdsAux->SetName("sdsAux");
    sdsAux->SetSQLConnection(FConnection);
    sdsAux->SetNoMetadata(true);
    sdsAux->SetCommandText(FCommandText);
    sdsAux->Open();
    return sdsAux;
  }
  cdsSelRegistro = new TClientDataSet(this);
  cdsSelRegistro->SetName("cdsSelRegistro");
  LigaProvedorRemoto(*cdsSelRegistro, FRemoteServer, "dspSelRegistro");
  cdsSelRegistro->SetCommandText(FCommandText);
  cdsSelRegistro->Open();
  return cdsSelRegistro;
}

// The query runs with FCommandText as it stands: the inactive-rows filter and the SQL Server
// adaptation belong to Execute. The snapshot only borrows the dataset, which lasts until the next
// search.
std::unique_ptr<TPropriedadesSelResgistro> TSelRegistro::BuscaRegistro() {
  DefineTecnologia();
  TDataSet* ds = AbreConsulta();
  auto p = std::make_unique<TPropriedadesSelResgistro>();
  p->ChaveTipoString = FChaveTipoString;
  p->CampoChave = FCampoChave;
  p->CampoDescricao = FCampoDescricao;
  p->Caption = FCaption;
  p->Indice = FIndice;
  p->MultiplaEscolha = FMultiplaEscolha;
  p->Selecionados = FSelecionados;
  p->SeparadorRegistros = FSeparadorRegistros;
  p->SeparadorCampos = FSeparadorCampos;
  p->ListaSelecao = ds;
  return p;
}

// The permission is held when the query returns a row. It relies on FTecnologia and FRemoteServer,
// which Execute refreshes just before; a direct caller gets the values last stored.
bool TSelRegistro::PossuiPermissao() {
  const QString sql =
      QStringLiteral("select USUARIO from GER_FUNCAO_USUARIO where USUARIO = :USUARIO and FUNCAO = :FUNCAO");
  if (FTecnologia == QLatin1String("DATASNAP")) {
    TClientDataSet cds;
    LigaProvedorRemoto(cds, FRemoteServer, "dspSelRegistro");
    cds.SetCommandText(sql);
    cds.Params().CreateParam(ftInteger, "USUARIO").SetAsInteger(FUsuario);
    cds.Params().CreateParam(ftInteger, "FUNCAO").SetAsInteger(FFuncaoPermissao);
    cds.Open();
    return !cds.IsEmpty();
  }
  TSQLDataSet sds;
  sds.SetSQLConnection(FConnection);
  sds.SetNoMetadata(true);
  sds.SetCommandText(sql);
  sds.ParamByName("USUARIO").SetAsInteger(FUsuario);
  sds.ParamByName("FUNCAO").SetAsInteger(FFuncaoPermissao);
  sds.Open();
  return !sds.IsEmpty();
}

QString TSelRegistro::MensagemPermissao() const {
  const QString funcao = QStringLiteral("%1").arg(FFuncaoPermissao, 4, 10, QChar('0'));
  if (FIdioma == 2)
    return QStringLiteral("Usuario no tiene permiso en la Función [") + funcao + "]\n" +
           QStringLiteral("necesaria para la modificación de este campo.");
  return QStringLiteral("Usuário não possui permissão na Função [") + funcao + "]\n" +
         QStringLiteral("necessária para alteração deste campo.");
}

bool TSelRegistro::Execute(bool pRealizarPesquisa) {
  // 1. Technology.
  DefineTecnologia();
  // 2. Permission.
  if (FFuncaoPermissao != 0 && FUsuario != 0 && !PossuiPermissao()) {
    MessageDlg(MensagemPermissao(), mtError, mbOKOnly);
    return false;
  }
  // 3. Dialog.
  std::unique_ptr<TfrmFindRegistro> dlg(new TfrmFindRegistro(FJanelaPai));
  dlg->setWindowTitle(FCaption);
  dlg->resize(FLargura, dlg->height());
  dlg->SelecaoMultipla = FMultiplaEscolha;
  dlg->Tecnologia = FTecnologia;
  dlg->BancoDados = FBancoDados;
  // 4. Columns; 5. key columns.
  QStringList titulos, larguras, mascaras;
  FColumns.SeparaColunas(titulos, larguras, mascaras);
  const QStringList chaves = SeparaCampos(FCampoChave);
  // 6. Inactive rows: a failure of the filter leaves the SQL as given.
  dlg->sdsBuscaInativo->SetSQLConnection(FConnection);
  if (FTecnologia == QLatin1String("DATASNAP")) dlg->cdsBuscaInativo->SetRemoteServer(FRemoteServer);
  try {
    FCommandText = dlg->VerificaColunaInativo(FCommandText);
  } catch (const std::exception& e) {
    qCInfo(lcSelRegistro) << "inactive-rows filter not applied:" << e.what();
  }
  // 7. SQL Server.
  if (FBancoDados.isEmpty() && FConnection) FBancoDados = FConnection->DriverName();
  if (FBancoDados == QLatin1String("MSSQL") || FBancoDados == QLatin1String("DevartSQLServer"))
    FCommandText = AdaptaSQLBancoComponentes(FCommandText, "SQLSERVER", 1, false).trimmed();
  // 8. Query.
  TDataSet* origem = nullptr;
  if (pRealizarPesquisa) {
    origem = AbreConsulta();
  } else {
    // These rows come from the open result, so the rewriting of FCommandText above does not affect
    // them. The result is closed after the copy, so each reuse needs a BuscaRegistro of its own.
    origem = sdsAux ? static_cast<TDataSet*>(sdsAux) : static_cast<TDataSet*>(cdsSelRegistro);
    if (!origem || !origem->Active()) throw EDatabaseError(QStringLiteral("A pesquisa não foi realizada."));
  }
  // 9. Fields without a column entry.
  for (int i = titulos.size(); i < origem->FieldCount(); ++i) {
    titulos << origem->Fields()[i]->DisplayName();
    larguras << QStringLiteral("0");
    mascaras << QString();
  }
  // 10, 11. Grid columns and fields.
  const int n = origem->FieldCount();
  for (int i = 0; i < n; ++i) dlg->CriaCamposGrid(titulos[i], i);
  for (int i = 0; i < n; ++i) {
    const TField* f = origem->Fields()[i];
    // A mask turns the column into a float whatever the query type, so masks suit numeric columns;
    // a size is passed only for unmasked text fields.
    const TFieldType tipo = mascaras[i].isEmpty() ? f->DataType() : ftFloat;
    const int tamanho = mascaras[i].isEmpty() && IsStringFieldType(f->DataType()) ? f->Size() : 0;
    dlg->CriaCampos(RemoveAcentosComponentes(titulos[i]), tipo, tamanho);
  }
  dlg->CriaDataSet();
  TClientDataSet& cds = *dlg->cdsConsRegistro;
  // 12. Display widths and masks.
  const QFontMetrics fm(dlg->font());
  for (int i = 0; i < n; ++i) {
    const QString nome = RemoveAcentosComponentes(titulos[i]);
    TField* campo = cds.FieldByName(nome);
    // Counted in characters; text that is no number gives 0 and leaves the width alone. With an
    // average character of 7 pixels, 10 becomes 10 * 7 + 8 = 78 pixels.
    const int largura = larguras[i].trimmed().toInt();
    if (largura > 0) {
      campo->SetDisplayWidth(largura);
      if (TcxGridDBColumn* col = dlg->cxgrdbtblvwConsulta->GetColumnByFieldName(nome))
        col->Width = largura * fm.averageCharWidth() + 8;
    }
    if (!mascaras[i].isEmpty()) campo->SetDisplayFormat(mascaras[i]);
  }
  dlg->cxgrdbtblvwConsulta->Changed();
  // 13. Keys already chosen.
  TStringList previos;
  // Case is ignored, so a stored abc marks the row ABC. The list is sorted before the Find calls
  // below, which need sorted order.
  previos.SetCaseSensitive(false);
  previos.SetList(DesmontaSelecionados(FSelecionados, FSeparadorRegistros, FChaveTipoString, FSeparadorCampos));
  previos.SetSorted(true);
  // 14. Rows.
  cds.SetLogChanges(false);
  // Spares the bound controls a refresh for each row. Every DisableControls needs its
  // EnableControls, hence the release in the catch block as well.
  cds.DisableControls();
  origem->DisableControls();
  try {
    origem->First();
    while (!origem->Eof()) {
      cds.Append();
      // With multiple choice the dialog's dataset has an extra leading field, so source field i
      // goes to i + 1.
      for (int i = 0; i < n; ++i) cds.Fields()[FMultiplaEscolha ? i + 1 : i]->SetValue(origem->Fields()[i]->Value());
      if (FMultiplaEscolha) {
        // A single key is read by position FIndice, a composite one by name from the values just
        // copied, for instance 10<|>2. The keys handed back come from FCampoChave, so both
        // settings must point to the same column for earlier choices to be found again.
        const QString chave = chaves.size() < 2 ? origem->Fields()[FIndice]->AsString() : ChaveRegistro(cds, chaves);
        int pos = -1;
        if (previos.Find(chave, pos)) cds.FieldByName("Sel")->SetAsBoolean(true);
        if (cds.FieldByName("Sel")->IsNull()) cds.FieldByName("Sel")->SetAsBoolean(false);
      }
      cds.Post();
      origem->Next();
    }
  } catch (...) {
    if (cds.State() == dsInsert) cds.Cancel();
    cds.EnableControls();
    origem->EnableControls();
    throw;
  }
  cds.EnableControls();
  origem->EnableControls();
  origem->Close();
  // 15. Order.
  if (!FCamposOrdenacao.trimmed().isEmpty()) {
    // Only the first sort field is checked; if the dataset lacks it, the whole order falls back to
    // the key.
    const QString primeiro = FCamposOrdenacao.section(';', 0, 0);
    cds.SetIndexFieldNames(cds.FindField(primeiro) ? FCamposOrdenacao : FCampoChave);
  } else {
    cds.SetIndexFieldNames(FCampoChave);
  }
  cds.First();
  // 16. Silent lookup.
  if (FSoPesquisa && !FMultiplaEscolha && !cds.IsEmpty()) {
    const QString campo = chaves.value(0);
    if (!campo.isEmpty() && cds.Locate(campo, FSelecionados)) {
      FSelecionados = cds.FieldByName(campo)->AsString();
      if (!FCampoDescricao.isEmpty()) FDescSelecionados = cds.FieldByName(FCampoDescricao)->AsString();
    } else {
      FSelecionados.clear();
      FDescSelecionados.clear();
    }
    dlg->FinalizaSelecao();
    return true;
  }
  // 17. The dialog.
  if (dlg->exec() != QDialog::Accepted) {
    dlg->FinalizaSelecao();
    return false;
  }
  QStringList escolhidas;
  QString descricao;
  if (cds.State() == dsEdit || cds.State() == dsInsert) cds.Post();
  if (FMultiplaEscolha) {
    cds.First();
    while (!cds.Eof()) {
      if (cds.FieldByName("Sel")->AsBoolean()) escolhidas << ChaveRegistro(cds, chaves);
      cds.Next();
    }
    // For function 284 no mark at all stands for every row; otherwise an empty choice stays empty.
    if (FFuncaoPermissao == 284 && escolhidas.isEmpty()) {
      cds.First();
      while (!cds.Eof()) {
        escolhidas << ChaveRegistro(cds, chaves);
        cds.Next();
      }
    }
  } else if (!cds.IsEmpty()) {
    escolhidas << ChaveRegistro(cds, chaves);
    if (!FCampoDescricao.isEmpty()) descricao = cds.FieldByName(FCampoDescricao)->AsString();
  }
  FDescSelecionados = descricao;
  FSelecionados = MontaSelecionados(escolhidas, FSeparadorRegistros, FChaveTipoString, FSeparadorCampos);
  // The list keeps the raw keys, with <|> between the parts and no added quotes, unlike
  // FSelecionados.
  FListaSelecionados.SetList(escolhidas);
  // 18.
  dlg->FinalizaSelecao();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Result text

QString TSelRegistro::ChaveRegistro(const TDataSet& DataSet, const QStringList& Campos) {
  QString chave;
  for (const QString& c : Campos) {
    if (!chave.isEmpty()) chave += kSeparadorChave;
    chave += DataSet.FieldByName(c)->AsString();
  }
  return chave;
}

QString TSelRegistro::MontaSelecionados(const QStringList& Chaves, const QString& SeparadorRegistros,
                                        bool ChaveTipoString, const QString& SeparadorCampos) {
  if (ChaveTipoString) {
    if (Chaves.isEmpty()) return QString();
    QStringList citadas;
    // Parts are joined before quotes are doubled. With the default separators the keys A<|>1 and
    // D'AVILA<|>2 become 'A;1','D''AVILA;2'.
    for (QString c : Chaves) citadas << "'" + c.replace(kSeparadorChave, SeparadorCampos).replace("'", "''") + "'";
    return citadas.join(SeparadorRegistros);
  }
  QString r = Chaves.join(SeparadorRegistros);
  return r.replace(kSeparadorChave, SeparadorCampos);
}

QStringList TSelRegistro::DesmontaSelecionados(const QString& Selecionados, const QString& SeparadorRegistros,
                                               bool ChaveTipoString, const QString& SeparadorCampos) {
  QStringList lista;
  QString texto = Selecionados.trimmed();
  if (texto.isEmpty()) return lista;
  auto chave = [&](QString parte, bool ultima) {
    if (ChaveTipoString) return TiraAspas(parte.trimmed()).replace(SeparadorCampos, kSeparadorChave);
    parte.replace(SeparadorCampos, kSeparadorChave);
    if (ultima) parte.remove('\'');
    return parte;
  };
  // An empty separator would match without advancing and the loop would not end, so the whole text
  // is then taken as one key.
  if (!SeparadorRegistros.isEmpty()) {
    // With text keys a separator inside the quotes of a key belongs to the key.
    int inicio = 0;
    bool dentro = false;
    for (int i = 0; i < texto.size();) {
      // A doubled quote flips the flag twice and so leaves it as it was. In 'A,B','C' the comma at
      // index 2 is inside quotes and the one at index 5 splits, giving A,B and C.
      if (ChaveTipoString && texto.at(i) == '\'') {
        dentro = !dentro;
        ++i;
        continue;
      }
      if (!dentro && texto.mid(i, SeparadorRegistros.size()) == SeparadorRegistros) {
        lista << chave(texto.mid(inicio, i - inicio), false);
        i += SeparadorRegistros.size();
        inicio = i;
        continue;
      }
      ++i;
    }
    texto = texto.mid(inicio);
  }
  lista << chave(texto, true);
  return lista;
}

QStringList TSelRegistro::SeparaCampos(const QString& Texto) {
  const QString t = Texto.trimmed();
  // Splitting an empty text would give one empty field name; an empty list means no key instead.
  if (t.isEmpty()) return {};
  return t.split(';');
}
