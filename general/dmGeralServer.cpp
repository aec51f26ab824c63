// The general server module: its frame (creation, connection, dataset events, text queries,
// calculated and lookup fields). Its other members are defined by family in dmGeralServer<Family>.cpp.
#include "general/dmGeralServer.h"

#include "general/dmGeralServerInterno.h"

// Sets up the server module, then offers single-value queries, field builders and statement
// helpers over the current connection. The constructor ends in SetaConexao, which creates the
// opening rule FRegra and links the datasets to the connection; the open and close events are then
// forwarded to that rule. Lookup fields are registered in FCamposLookup and filled each time their
// dataset calculates its fields. Connection, database, company and branch are read from dmConexao
// and Aplicacao at each use, with neutral values when those objects do not exist.
Q_LOGGING_CATEGORY(lcGeralServer, "quarn.general.server")

TdmGeralServer* dmGeralServer = nullptr;

// ============================================================================================
// Frame
// ============================================================================================

TdmGeralServer::TdmGeralServer(TComponent* AOwner) : TComponent(AOwner) {
  SetName(QStringLiteral("dmGeralServer"));
  // The first instance becomes the global one; later instances do not replace it.
  if (!dmGeralServer) dmGeralServer = this;
  FGeral01 = std::make_unique<TBibliotecaDinamica>(QStringLiteral("ZbGeral01"));
  FPecas01 = std::make_unique<TBibliotecaDinamica>(QStringLiteral("ZbPecas01"));
  FCRM01 = std::make_unique<TBibliotecaDinamica>(QStringLiteral("ZbCRM01"));
  FAplicacaoLib = std::make_unique<ZbAplicacao>();
  // Has to come before DataModuleCreate, because SetaConexao uses cdsDefault without a null test.
  CriaComponentes();
  DataModuleCreate(this);
}

TdmGeralServer::~TdmGeralServer() {
  DSServerModuleDestroy(this);
  // Destroying a second instance leaves the registered one in place.
  if (dmGeralServer == this) dmGeralServer = nullptr;
}

void TdmGeralServer::DataModuleCreate(TComponent* /*Sender*/) { SetaConexao(Aplicacao); }

// Replaces the rule and puts the remembered values back to their initial state, so a repeated call
// starts afresh. The argument is not used; the connection comes from Conexao().
void TdmGeralServer::SetaConexao(TComponent* /*apl*/) {
  iPvUsuarioFuncao = -1;
  FRegra = std::make_unique<TRegraAberturaPadrao>(ConfiguracaoRegraAbertura(QStringLiteral("TdmGeralServer")));
  TSQLConnection* con = Conexao();
  VinculaDataSetsModulo(*this, *FRegra, con, BancoDados(), Revenda());
  EmpresaA = -1;
  RevendaA = -1;
  sPvPromocoes = std::make_unique<TStringLista>();
  iPvEmpresaPromocaoAnt = -1;
  iPvRevendaPromocaoAnt = -1;
  tLcDataPromocaoAnt = 0;
  sPvDepartamentoPromocaoAnt.clear();
  sPbDepartamentoPromocao.clear();
  AtendeLigacao = false;
  cdsDefault->FetchParams();
  // FindParam returns null for a missing name, while ParamByName would raise, so the type is set
  // only when the command has this parameter.
  if (cdsDefault->Params().FindParam(QStringLiteral("CONTADOR1")))
    cdsDefault->Params().ParamByName(QStringLiteral("CONTADOR1")).SetDataType(ftBCD);
}

// Null until SetaConexao has created the rule.
TClientDataSet* TdmGeralServer::cdsComandosds() const { return FRegra ? FRegra->cdsComandos() : nullptr; }

void TdmGeralServer::sdsPadraoBeforeOpen(TDataSet& DataSet) {
  if (FRegra) FRegra->sdsPadraoBeforeOpen(DataSet);
}

void TdmGeralServer::sdsPadraoAfterClose(TDataSet& DataSet) {
  if (FRegra) FRegra->sdsPadraoAfterClose(DataSet);
}

void TdmGeralServer::sdsPadraoAfterOpen(TDataSet& DataSet) {
  // Every field can be updated but none is marked as key or used in the where clause.
  for (TField* f : DataSet.Fields()) f->SetProviderFlags(pfInUpdate);
}

// True removes the AfterOpen handler of sdsMenu; false installs one that replaces any handler
// already there.
void TdmGeralServer::SetsdsMenuAfterOpen(bool pbNulo) {
  if (!sdsMenu) return;
  if (pbNulo)
    sdsMenu->AfterOpen = nullptr;
  else
    sdsMenu->AfterOpen = [this](TDataSet& d) { MarcaChaves(d, {"MENU"}, {"ICONE"}, true); };
}

void TdmGeralServer::cdsPadraoAfterPost(TDataSet& DataSet) { PadraoAfterPost(DataSet); }

void TdmGeralServer::cdsPadraoAfterDelete(TDataSet& DataSet) { PadraoAfterDelete(DataSet); }

void TdmGeralServer::cdsPadraoAfterCacel(TDataSet& DataSet) { PadraoAfterCancel(DataSet); }

void TdmGeralServer::cdsPadraoReconcileError(TClientDataSet& DataSet, EReconcileError& E, TUpdateKind UpdateKind,
                                             TReconcileAction& Action) {
  Action = TrataErroReconciliacao(DataSet, UpdateKind, E);
}

void TdmGeralServer::FechaSds(const QString& pNomeSds) {
  // An unknown name, or a component of another type, is ignored.
  if (auto* ds = FindComponentAs<TSQLDataSet>(pNomeSds)) ds->Close();
}

namespace {

// A read statement: its first word is SELECT or WITH (blanks and comments before it skipped).
bool EhConsulta(const QString& cmd) {
  int i = 0;
  const int n = cmd.size();
  for (;;) {
    while (i < n && cmd[i].isSpace()) ++i;
    if (cmd.mid(i, 2) == QLatin1String("--")) {
      while (i < n && cmd[i] != QLatin1Char('\n')) ++i;
    } else if (cmd.mid(i, 2) == QLatin1String("/*")) {
      const int fim = cmd.indexOf(QLatin1String("*/"), i + 2);
      // An unclosed block comment leaves no statement to run.
      if (fim < 0) return false;
      i = fim + 2;
    } else {
      break;
    }
  }
  // Only letters form the word: "select*from" gives SELECT, but "(select" gives an empty word and
  // is refused.
  int j = i;
  while (j < n && cmd[j].isLetter()) ++j;
  const QString palavra = cmd.mid(i, j - i).toUpper();
  return palavra == QLatin1String("SELECT") || palavra == QLatin1String("WITH");
}

}  // namespace

// Gives the first column of the first row, with its blanks kept. A refused command, no rows, null
// and a blank value all give an empty string; database errors are not caught here.
QString TdmGeralServer::SelQueryStr(const QString& pCmd) {
  if (!EhConsulta(pCmd)) return QString();
  auto ds = std::make_unique<TSQLDataSet>();
  ds->SetSQLConnection(Conexao());
  ds->SetNoMetadata(true);
  // A colon inside the text, as in '10:30', is not taken for a parameter. Values must therefore
  // already be written in the command.
  ds->SetParamCheck(false);
  ds->SetCommandText(pCmd);
  ds->Open();
  if (!ds->IsEmpty() && ds->FieldCount() > 0 && !ds->Fields()[0]->AsString().trimmed().isEmpty())
    return ds->Fields()[0]->AsString();
  return QString();
}

// Works like SelQueryStr but answers -1 when there is no value, so a stored -1 looks the same as
// no result.
int TdmGeralServer::SelQueryInt(const QString& pCmd) {
  if (!EhConsulta(pCmd)) return -1;
  auto ds = std::make_unique<TSQLDataSet>();
  ds->SetSQLConnection(Conexao());
  ds->SetNoMetadata(true);
  ds->SetParamCheck(false);
  ds->SetCommandText(pCmd);
  ds->Open();
  if (!ds->IsEmpty() && ds->FieldCount() > 0 && !ds->Fields()[0]->AsString().trimmed().isEmpty())
    return ds->Fields()[0]->AsInteger();
  return -1;
}

// Exact, case-sensitive search in a list such as 'A', 'B', with or without quotes. Items must be
// separated by a comma and one more character, because the character after each comma is dropped.
// An empty list gives false even for an empty Campo.
bool TdmGeralServer::EncontrouCampo(const QString& lista, const QString& Campo) {
  QString item;
  bool pula = false;
  const int n = lista.size();
  for (int i = 0; i < n; ++i) {
    const QChar c = lista[i];
    const bool ultimo = i == n - 1;
    if (pula) {
      pula = false;
      // The list ended on the dropped character, so the last item is empty and matches only an
      // empty Campo.
      if (ultimo && item == Campo) return true;
      continue;
    }
    if (c == QLatin1Char(',')) {
      if (item == Campo) return true;
      item.clear();
      pula = true;
      continue;
    }
    if (c != QLatin1Char('\'')) item += c;
    // No comma follows the last item, so it is compared at the last character. In 'A', 'B' that is
    // the closing quote, which is not added, leaving B to compare.
    if (ultimo && item == Campo) return true;
  }
  return false;
}

QString TdmGeralServer::CapitalizaPalavras(const QString& Texto) {
  if (Texto.isEmpty()) return QString();
  QString r = Texto;
  r[0] = r[0].toUpper();
  // Only a space starts a new word: "PEÇA NOVA" becomes "Peça Nova", but "AUTO-PEÇA" becomes
  // "Auto-peça".
  for (int i = 1; i < r.size(); ++i) r[i] = r[i - 1] == QLatin1Char(' ') ? r[i].toUpper() : r[i].toLower();
  return r;
}

namespace {

// A field of the builders: owned by the dataset, after its last field, with the component name
// of the dataset's name and the field name.
TField* NovoCampo(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo, TFieldType tipo, int tamanho,
                  TFieldKind tipoCampo) {
  TField* f = MDataSet.CreateField(Nome, tipo, tamanho, tipoCampo);
  // The dataset's name as prefix keeps component names apart when two datasets have a field of the
  // same name.
  f->SetName(MDataSet.Name() + Nome);
  f->SetDisplayLabel(Rotulo);
  return f;
}

}  // namespace

// As with the other calculated builders, the field only gets a value when the dataset's
// OnCalcFields sets it.
TField* TdmGeralServer::IncluiCampoInteiroCalculado(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo) {
  return NovoCampo(MDataSet, Nome, Rotulo, ftInteger, 0, fkCalculated);
}

TField* TdmGeralServer::IncluiCampoFloatCalculado(TDataSet& MDataSet, const QString& Nome, const QString& Mascara,
                                                  const QString& Rotulo, int Precisao) {
  TField* f = NovoCampo(MDataSet, Nome, Rotulo, ftFloat, 0, fkCalculated);
  f->SetPrecision(Precisao);
  // The mask changes how the number is shown, not its value.
  f->SetDisplayFormat(Mascara);
  return f;
}

TField* TdmGeralServer::IncluiCampoStringCalculado(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo,
                                                   int Tamanho) {
  return NovoCampo(MDataSet, Nome, Rotulo, ftString, Tamanho, fkCalculated);
}

TField* TdmGeralServer::IncluiCampoDataCalculado(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo) {
  return NovoCampo(MDataSet, Nome, Rotulo, ftDate, 0, fkCalculated);
}

TField* TdmGeralServer::IncluiCampoLargeIntCalculado(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo) {
  return NovoCampo(MDataSet, Nome, Rotulo, ftLargeint, 0, fkCalculated);
}

// Ties one lookup field to its source. The pointers own nothing, so both datasets must still exist
// whenever the field is calculated. KeyFields may hold several names separated by semicolons, in
// the same order as LookupKeyFields.
struct TdmGeralServer::TCampoLookup {
  TDataSet* DataSet = nullptr;
  TField* Campo = nullptr;
  TDataSet* LookupDataSet = nullptr;
  QString KeyFields;
  QString LookupKeyFields;
  QString LookupResultField;
};

TField* TdmGeralServer::IncluiCampoStringLookUp(TDataSet& MDataSet, TDataSet& LkMDataSet, const QString& Nome,
                                                const QString& Rotulo, const QString& CampoChave,
                                                const QString& LkCampoChave, const QString& LkCampoResultado,
                                                int Tamanho) {
  TField* f = NovoCampo(MDataSet, Nome, Rotulo, ftString, Tamanho, fkLookup);
  bool jaLigado = false;
  // Checked before the new entry is added, otherwise the entry would find itself and the handler
  // would not be installed.
  for (const auto& c : FCamposLookup) jaLigado = jaLigado || c->DataSet == &MDataSet;
  auto def = std::make_shared<TCampoLookup>();
  def->DataSet = &MDataSet;
  def->Campo = f;
  def->LookupDataSet = &LkMDataSet;
  def->KeyFields = CampoChave;
  def->LookupKeyFields = LkCampoChave;
  def->LookupResultField = LkCampoResultado;
  FCamposLookup.push_back(def);
  if (!jaLigado) {
    // One handler per dataset is enough, since AtualizaCampoLookup fills all of its lookup fields.
    // The earlier handler runs afterwards and can use the looked-up values; assigning OnCalcFields
    // later without chaining would stop the lookups.
    auto anterior = MDataSet.OnCalcFields;
    MDataSet.OnCalcFields = [this, anterior](TDataSet& ds) {
      AtualizaCampoLookup(ds);
      if (anterior) anterior(ds);
    };
  }
  return f;
}

void TdmGeralServer::AtualizaCampoLookup(TDataSet& DataSet) {
  for (const auto& c : FCamposLookup) {
    if (c->DataSet != &DataSet) continue;
    // A closed lookup dataset leaves the field without a new value rather than raising.
    if (!c->LookupDataSet || !c->LookupDataSet->Active()) continue;
    QVariantList chaves;
    bool vazia = false;
    for (const QString& nome : c->KeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const TField* k = DataSet.FindField(nome.trimmed());
      // One missing or null part makes the whole key unusable: for "A;B" with B null, no search is
      // made.
      if (!k || k->IsNull()) vazia = true;
      chaves << (k ? k->Value() : QVariant());
    }
    if (vazia) continue;
    // Caught per field, so one failed lookup does not prevent the others from being filled.
    try {
      c->Campo->SetValue(c->LookupDataSet->Lookup(c->LookupKeyFields, chaves, c->LookupResultField));
    } catch (const std::exception& e) {
      qCInfo(lcGeralServer) << "Campo" << c->Campo->FieldName() << "sem valor:" << e.what();
    }
  }
}

// Unlike the calculated and lookup builders, this creates a data field, so its content is not
// expected from OnCalcFields.
TField* TdmGeralServer::IncluiCampoDataSet(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo) {
  return NovoCampo(MDataSet, Nome, Rotulo, ftBlob, 0, fkData);
}

// Returns a heading line with the folder, then one "name|date" line per library in name order,
// with the modification time in UTC.
QString TdmGeralServer::ListaDLL() {
  const QString pasta = QCoreApplication::applicationDirPath();
  QString r = QStringLiteral("DLL pasta Client ") + pasta + QLatin1Char('\n');
  const QFileInfoList arquivos = QDir(pasta).entryInfoList(QDir::Files, QDir::Name);
  for (const QFileInfo& fi : arquivos) {
    if (fi.fileName().startsWith(QLatin1Char('.'))) continue;
    // Only the part after the last dot counts, in either case: "x.dll" is listed, "x.so.1" is not.
    const QString ext = fi.suffix().toUpper();
    if (ext != QLatin1String("DLL") && ext != QLatin1String("BPL") && ext != QLatin1String("SO")) continue;
    r += fi.fileName() + QLatin1Char('|') + DateTimeToStr(DateTimeFromQDateTime(fi.lastModified().toUTC())) +
         QLatin1Char('\n');
  }
  return r;
}

// Without an application object no form is requested and the result is 0.
int TdmGeralServer::ShowModalQuarn() { return Aplicacao ? Aplicacao->SolicitaFormularioWeb(*this) : 0; }

// ---- Small helpers ----

TSQLConnection* TdmGeralServer::Conexao() const { return dmConexao ? dmConexao->SQLConnection : nullptr; }
QString TdmGeralServer::BancoDados() const { return Aplicacao ? Aplicacao->BancoDados() : QString(); }
int TdmGeralServer::Empresa() const { return Aplicacao ? Aplicacao->Empresa() : 0; }
int TdmGeralServer::Revenda() const { return Aplicacao ? Aplicacao->Revenda() : 0; }

// Closes the dataset before changing its command, then binds values by position. Surplus values
// are ignored, and parameters beyond the list get no value here: with 3 parameters and 2 values,
// the third is not set. The returned reference is the caller's own dataset, already open.
TSQLDataSet& TdmGeralServer::Abre(TSQLDataSet& ds, const QString& sql, const QVariantList& valores) {
  ds.Close();
  ds.SetSQLConnection(Conexao());
  ds.SetCommandText(sql);
  for (int i = 0; i < valores.size() && i < ds.ParamCount(); ++i) ds.Params()[i].SetValue(valores[i]);
  ds.Open();
  return ds;
}

// Binds like Abre but runs a statement that returns no rows, and passes on the result of ExecSQL.
// No transaction is started or committed here.
int TdmGeralServer::Executa(TSQLDataSet& ds, const QString& sql, const QVariantList& valores) {
  ds.Close();
  ds.SetSQLConnection(Conexao());
  ds.SetCommandText(sql);
  for (int i = 0; i < valores.size() && i < ds.ParamCount(); ++i) ds.Params()[i].SetValue(valores[i]);
  return ds.ExecSQL();
}
