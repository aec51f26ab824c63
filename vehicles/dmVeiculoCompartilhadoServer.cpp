// The shared vehicle server module: lifecycle, connection and the module's datasets. Its other
// members are defined by family in dmVeiculoCompartilhadoServer<Family>.cpp.
#include "vehicles/dmVeiculoCompartilhadoServer.h"

#include "vehicles/dmVeiculoCompartilhadoServerInterno.h"

// Set by the first instance constructed and cleared only when that same instance is destroyed.
// Later instances do not replace it, so it is null before the first one and again after that one
// has gone.
TdmVeiculoCompartilhadoServer* dmVeiculoCompartilhadoServer = nullptr;

namespace {

// The module's datasets: name, query (empty: set by whoever uses it), whether its provider
// accepts a command text from the client.
struct TDefSds {
  // Must start with the three letters "sds": the constructor skips exactly three characters to
  // form the provider's name, so "sdsIndice1" gives "dspIndice1".
  const char* Nome;
  // A null here leaves the command text unset, except for sdsVeiculo, whose text the constructor
  // builds through CustoVeiculoSQL.
  const char* SQL;
  // Besides poAllowCommandText, true also brings poUseQuoteChar, with sdsAuxiliar as the one
  // exception.
  bool TextoCliente;
};

// Names tie this table to the rest of the module: client datasets find their source by suffix
// (cdsBonus, dspBonus, sdsBonus) and the member pointers are looked up by full name. Renaming an
// entry here alone leaves those lookups null.
const TDefSds kDatasets[] = {
    {"sdsVeiculo", nullptr, true},
    {"sdsFormulaLinha",
     "select * from VEI_FORMULA_LINHA where EMPRESA = :Empresa and FORMULA = :Formula order by LINHA_FORMULA", true},
    {"sdsLinha",
     "select * from VEI_FORMULA_LINHA where EMPRESA = :Empresa and FORMULA = :Formula and LINHA_FORMULA = :Linha",
     false},
    {"sdsDespesa",
     "select * from VEI_DESPESA_VEICULO DV join VEI_DESPESA D on D.EMPRESA = DV.EMPRESA and D.DESPESA = DV.DESPESA "
     "where DV.EMPRESA = :Empresa and DV.VEICULO = :Veiculo",
     false},
    {"sdsIndice", "select * from FIN_INDICE_FINANCEIRO where EMPRESA = :Empresa", false},
    {"sdsIndice1", "select * from FIN_INDICE_FINANCEIRO where EMPRESA = :Empresa and INDICE = :Indice", false},
    {"sdsValorIndice",
     "select * from FIN_VALOR_INDICE where EMPRESA = :Empresa and INDICE = :Indice and DTA_INDICE = :Data", false},
    {"sdsMovimento",
     "select * from FAT_MOVIMENTO_CAPA where EMPRESA = :Empresa and REVENDA = :Revenda and TIPO_TRANSACAO = :Tipo and "
     "NUMERO_NOTA_FISCAL = :Numero and SERIE_NOTA_FISCAL = :Serie and CONTADOR = :Contador",
     false},
    {"sdsMovimentoVeiculo",
     "select * from FAT_MOVIMENTO_VEICULO where EMPRESA = :Empresa and REVENDA = :Revenda and TIPO_TRANSACAO = :Tipo "
     "and NUMERO_NOTA_FISCAL = :Numero and SERIE_NOTA_FISCAL = :Serie and CONTADOR = :Contador and VEICULO = :Veiculo",
     false},
    {"sdsBonusOpcVei",
     "select O.OPCIONAL from OFI_FICHA_OPCIONAL O join OFI_FICHA_SEGUIMENTO S on S.CHASSI = O.CHASSI and S.EMPRESA = "
     "O.EMPRESA where O.CHASSI = :Chassi and S.MODELO = :Modelo",
     false},
    {"sdsBonus",
     "select * from VEI_BONUS where EMPRESA = :Empresa and MODELO = :Modelo and (DTA_COMPRA_INICIAL is null or "
     ":DataCompra between DTA_COMPRA_INICIAL and DTA_COMPRA_FINAL) and (DTA_VENDA_INICIAL is null or :DataVenda "
     "between DTA_VENDA_INICIAL and DTA_VENDA_FINAL) and (DTA_PRODUCAO_INICIAL is null or :DataProducao between "
     "DTA_PRODUCAO_INICIAL and DTA_PRODUCAO_FINAL) order by GRUPO_BONUS",
     false},
    {"sdsBonusPacote", "select * from VEI_BONUS_PACOTE where EMPRESA = :Empresa and BONUS = :Bonus", false},
    {"sdsBonusEdicao", "select * from VEI_BONUS_EDICAO where EMPRESA = :Empresa and BONUS = :Bonus", false},
    {"sdsBonusRevenda", "select * from VEI_BONUS_REVENDA where EMPRESA = :Empresa and BONUS = :Bonus", false},
    {"sdsBonusOpcional",
     "select * from VEI_BONUS_OPCIONAL where EMPRESA = :Empresa and BONUS = :Bonus and MODELO = :Modelo", false},
    {"sdsBonusOpcionalSem",
     "select * from VEI_BONUS_OPCIONAL_SEM where EMPRESA = :Empresa and BONUS = :Bonus and MODELO = :Modelo", false},
    {"sdsRetornoTotal",
     "select * from VEI_RETORNO where EMPRESA = :Empresa and REVENDA = :Revenda and PROPOSTA = :Proposta and "
     "NEGOCIACAO = :Negociacao",
     false},
    {"sdsRetorno",
     "select * from VEI_RETORNO where EMPRESA = :Empresa and REVENDA = :Revenda and PROPOSTA = :Proposta and "
     "NEGOCIACAO = :Negociacao and TIPO_RETORNO = :Tipo",
     false},
    {"sdsParametro", "select * from VEI_PARAMETRO where EMPRESA = :Empresa and REVENDA = :Revenda", false},
    {"sdsRevenda", "select * from GER_REVENDA where EMPRESA = :Empresa and REVENDA = :Revenda", false},
    {"sdsSubsidio", "select * from VEI_SUBSIDIO where EMPRESA = :Empresa order by SUBSIDIO", false},
    {"sdsSubsidioPeriodo",
     "select * from VEI_SUBSIDIO_PERIODO where EMPRESA = :Empresa and SUBSIDIO = :Subsidio order by PERIODO", false},
    {"sdsEdicao",
     "select E.*, coalesce(E.VAL_PINTURA_S, M.VAL_PINTURA_S, 0) as VAL_PINTURA_S1, coalesce(E.VAL_PINTURA_M, "
     "M.VAL_PINTURA_M, 0) as VAL_PINTURA_M1, coalesce(E.VAL_PINTURA_P, M.VAL_PINTURA_P, 0) as VAL_PINTURA_P1, "
     "coalesce(E.VAL_PINTURA_E, M.VAL_PINTURA_E, 0) as VAL_PINTURA_E1 from VEI_MODELO_EDICAO E left join VEI_MODELO M "
     "on M.EMPRESA = E.EMPRESA and M.MODELO = E.MODELO where E.EMPRESA = :Empresa and E.MODELO = :Modelo order by "
     "E.MODELO",
     false},
    {"sdsPacote", "select * from VEI_PACOTE where EMPRESA = :Empresa and PACOTE = :Pacote", true},
    {"sdsPacoteAno",
     "select * from VEI_PACOTE_ANO where EMPRESA = :Empresa and PACOTE = :Pacote and ANO_MODELO = :AnoModelo and "
     "TIPO_PINTURA = :TipoPintura and TIPO_PRECO = :TipoPreco",
     true},
    {"sdsRevendaOrigem", "select REVENDA_ORIGEM from VEI_VEICULO where EMPRESA = :Empresa and VEICULO = :Veiculo",
     false},
    {"sdsProposta",
     "select NEGOCIACAO_FINAL, SITUACAO, OBSERVACAO, EMPRESA, REVENDA, PROPOSTA from VEI_PROPOSTA where EMPRESA = "
     ":EMPRESA and REVENDA = :REVENDA and PROPOSTA = :PROPOSTA",
     false},
    {"sdsAux", nullptr, true},
    {"sdsConsulta", nullptr, true},
    {"sdsExecuta", nullptr, true},
    {"sdsAuxiliar", nullptr, true},
    {"sdsConsultaLoc", nullptr, false},
    {"sdsEstoqueIntermediario", nullptr, true},
};

// The server's own client datasets, bound by provider name in the module.
const char* const kCdsServidor[] = {
    "cdsVeiculo",       "cdsFormulaLinha",    "cdsLinha",         "cdsDespesa",          "cdsIndice",
    "cdsIndice1",       "cdsValorIndice",     "cdsMovimento",     "cdsMovimentoVeiculo", "cdsBonus",
    "cdsBonusOpcVei",   "cdsBonusPacote",     "cdsBonusOpcional", "cdsBonusEdicao",      "cdsBonusOpcionalSem",
    "cdsBonusRevenda",  "cdsRetornoTotal",    "cdsRetorno",       "cdsParametro",        "cdsRevenda",
    "cdsSubsidio",      "cdsSubsidioPeriodo", "cdsEdicao",        "cdsPacote",           "cdsPacoteAno",
    "cdsRevendaOrigem", "cdsProposta"};

// The prefix test is case-sensitive and covers cdsBonus itself as well as longer names such as
// cdsBonusPacote, so a new client dataset whose name starts with cdsBonus becomes read-only
// without being listed here.
bool SomenteLeitura(const QString& nome) {
  return nome.startsWith(QLatin1String("cdsBonus")) || nome == QLatin1String("cdsRevendaOrigem");
}

}  // namespace

// Maps a driver name to the database family the module works with. The comparison is exact and
// case-sensitive, and there is no error result.
QString BancoDadosDoDriver(const QString& DriverName) {
  if (DriverName == QLatin1String("ORACLE") || DriverName == QLatin1String("DevartOracle"))
    return QStringLiteral("ORACLE");
  if (DriverName == QLatin1String("Firebird") || DriverName == QLatin1String("Interbase") ||
      DriverName == QLatin1String("DevartInterBase"))
    return QStringLiteral("INTERBASE");
  // Every other name ends here, the empty one included, which is what AtribuiConexao passes when
  // there is no connection.
  return QStringLiteral("SQLSERVER");
}

// Builds the module in dependent steps: queries and providers, then the client datasets that look
// them up by name, then the member pointers, then the opening rule. The library session is not
// started here; that waits for CriadmServer.
TdmVeiculoCompartilhadoServer::TdmVeiculoCompartilhadoServer(TComponent* AOwner) : TComponent(AOwner) {
  SetName(QStringLiteral("dmVeiculoCompartilhadoServer"));
  if (!dmVeiculoCompartilhadoServer) dmVeiculoCompartilhadoServer = this;
  FLib = std::make_unique<TBibliotecaDinamica>(QStringLiteral("ZbVeiculoCompartilhado01"));
  FChrysler = std::make_unique<TBibliotecaDinamica>(QStringLiteral("ZbFuncoesSalesForceChrysler01"));
  for (const TDefSds& d : kDatasets) {
    auto* ds = new TSQLDataSet(this);
    ds->SetName(QLatin1String(d.Nome));
    // The parameter markers are passed in place of values, so the built text stays a parameterised
    // query on company and vehicle.
    if (qstrcmp(d.Nome, "sdsVeiculo") == 0)
      ds->SetCommandText(CustoVeiculoSQL::SQLVeiculo(QStringLiteral(":Empresa"), QStringLiteral(":Veiculo")));
    else if (d.SQL)
      ds->SetCommandText(QString::fromUtf8(d.SQL));
    // sdsConsultaLoc gets no provider and so is used only directly on the server. The skip comes
    // after the dataset is created and given its name, so FindComponent still finds it.
    if (qstrcmp(d.Nome, "sdsConsultaLoc") == 0) continue;
    auto* p = new TDataSetProvider(this);
    p->SetName(QStringLiteral("dsp") + QString::fromLatin1(d.Nome + 3));
    p->SetDataSet(ds);
    // Options add up by entry: sdsVeiculo ends with all three flags, sdsPacote with command text
    // and quoting, sdsAuxiliar with command text alone, and sdsIndice with none.
    TProviderOptions o = 0;
    if (d.TextoCliente) o |= poAllowCommandText;
    if (d.TextoCliente && qstrcmp(d.Nome, "sdsAuxiliar") != 0) o |= poUseQuoteChar;
    if (qstrcmp(d.Nome, "sdsVeiculo") == 0) o |= poFetchBlobsOnDemand;
    p->SetOptions(o);
    const QString n = QString::fromLatin1(d.Nome);
    // With upWhereKeyOnly an update finds its row by key alone, so a change made meanwhile to
    // other columns of that row does not cause a refusal; the last write stands.
    if (n == QLatin1String("sdsSubsidio") || n == QLatin1String("sdsSubsidioPeriodo") ||
        n == QLatin1String("sdsEdicao"))
      p->SetUpdateMode(upWhereKeyOnly);
  }
  // Must follow the loop above: each client dataset resolves its provider among the components
  // already created, and copies whatever parameters its source query has at that moment.
  for (const char* nome : kCdsServidor) {
    auto* c = new TClientDataSet(this);
    c->SetName(QLatin1String(nome));
    c->SetProviderName(QStringLiteral("dsp") + QString::fromLatin1(nome + 3));
    // Links the provider object itself as well as its name. A name with no matching component
    // would give a null provider here, not an error from the lookup.
    c->SetProvider(dynamic_cast<TDataSetProvider*>(FindComponent(c->ProviderName())));
    // The parameters of the query it reads.
    if (auto* sds = dynamic_cast<TSQLDataSet*>(FindComponent(QStringLiteral("sds") + QString::fromLatin1(nome + 3))))
      for (int i = 0; i < sds->Params().Count(); ++i) c->Params().AddParam(sds->Params()[i]);
    if (SomenteLeitura(c->Name())) c->SetReadOnly(true);
  }
  // These three pointers are used below without a null check, so their names must stay in
  // kCdsServidor.
  cdsVeiculo = dynamic_cast<TClientDataSet*>(FindComponent(QStringLiteral("cdsVeiculo")));
  cdsParametro = dynamic_cast<TClientDataSet*>(FindComponent(QStringLiteral("cdsParametro")));
  cdsProposta = dynamic_cast<TClientDataSet*>(FindComponent(QStringLiteral("cdsProposta")));
  // The company and vehicle pair identifies a row: the index orders the records by it and refuses
  // a second row with the same pair.
  cdsVeiculo->AddIndex(QStringLiteral("IDX_PRIMARIO"), QStringLiteral("EMPRESA;VEICULO"), ixPrimary | ixUnique);
  cdsVeiculo->SetIndexName(QStringLiteral("IDX_PRIMARIO"));
  // The proposal row goes to the database at once; a refused change puts it back in edit (post)
  // or undoes every pending change (delete).
  cdsProposta->AfterPost = [](TDataSet& ds) {
    auto& c = static_cast<TClientDataSet&>(ds);
    // The -1 sets no limit on errors, so every pending change is tried, and the result counts the
    // refused ones: with one change pending, 0 means stored and 1 means refused.
    if (c.ApplyUpdates(-1) > 0) c.Edit();
  };
  cdsProposta->AfterDelete = [](TDataSet& ds) {
    auto& c = static_cast<TClientDataSet&>(ds);
    // By now the row has already left the local data, so cancelling the updates is what brings it
    // back after a refusal.
    if (c.ApplyUpdates(-1) > 0) c.CancelUpdates();
  };
  cdsProposta->AfterCancel = [](TDataSet& ds) {
    auto& c = static_cast<TClientDataSet&>(ds);
    // Cancelling an edit drops only what was typed since it began. After a refused post the
    // earlier change is still pending, so ChangeCount is 1 and CancelUpdates is needed to return
    // to the row as it was read.
    if (c.ChangeCount() > 0) c.CancelUpdates();
  };
  // Gives null when the name is missing or belongs to another type. The pointers do not own
  // anything: the datasets belong to the module as their owner.
  auto pega = [this](const char* n) { return dynamic_cast<TSQLDataSet*>(FindComponent(QLatin1String(n))); };
  sdsVeiculo = pega("sdsVeiculo");
  sdsFormulaLinha = pega("sdsFormulaLinha");
  sdsLinha = pega("sdsLinha");
  sdsDespesa = pega("sdsDespesa");
  sdsIndice = pega("sdsIndice");
  sdsIndice1 = pega("sdsIndice1");
  sdsValorIndice = pega("sdsValorIndice");
  sdsMovimento = pega("sdsMovimento");
  sdsMovimentoVeiculo = pega("sdsMovimentoVeiculo");
  sdsBonusOpcVei = pega("sdsBonusOpcVei");
  sdsBonus = pega("sdsBonus");
  sdsBonusPacote = pega("sdsBonusPacote");
  sdsBonusEdicao = pega("sdsBonusEdicao");
  sdsBonusRevenda = pega("sdsBonusRevenda");
  sdsBonusOpcional = pega("sdsBonusOpcional");
  sdsBonusOpcionalSem = pega("sdsBonusOpcionalSem");
  sdsRetornoTotal = pega("sdsRetornoTotal");
  sdsRetorno = pega("sdsRetorno");
  sdsParametro = pega("sdsParametro");
  sdsRevenda = pega("sdsRevenda");
  sdsSubsidio = pega("sdsSubsidio");
  sdsSubsidioPeriodo = pega("sdsSubsidioPeriodo");
  sdsEdicao = pega("sdsEdicao");
  sdsPacote = pega("sdsPacote");
  sdsPacoteAno = pega("sdsPacoteAno");
  sdsRevendaOrigem = pega("sdsRevendaOrigem");
  sdsProposta = pega("sdsProposta");
  sdsAux = pega("sdsAux");
  sdsConsulta = pega("sdsConsulta");
  sdsExecuta = pega("sdsExecuta");
  sdsAuxiliar = pega("sdsAuxiliar");
  sdsConsultaLoc = pega("sdsConsultaLoc");
  sdsEstoqueIntermediario = pega("sdsEstoqueIntermediario");
  // Called last because it walks the module's components; a dataset created after this call would
  // not be bound to the opening rule.
  DataModuleCreate(this);
}

// The body runs before the members and the owned components are released, so the closing routine
// can still reach the datasets and both libraries.
TdmVeiculoCompartilhadoServer::~TdmVeiculoCompartilhadoServer() {
  try {
    DSServerModuleDestroy(this);
  } catch (...) {
    // A destructor lets nothing out: the library's refusal at the end changes nothing now.
  }
  // Without the comparison, destroying a second instance would clear the pointer to the first
  // while it is still in use.
  if (dmVeiculoCompartilhadoServer == this) dmVeiculoCompartilhadoServer = nullptr;
}

// Creates the opening rule and binds every query dataset to it.
void TdmVeiculoCompartilhadoServer::DataModuleCreate(TComponent* /*Sender*/) {
  FRegra = std::make_unique<TRegraAberturaPadrao>(
      ConfiguracaoRegraAbertura(QStringLiteral("TdmVeiculoCompartilhadoServer")));
  // The function reads sPvBancoDados when called, not now, because the connection, and with it the
  // database family, is assigned later.
  FRegra->BancoDadosModulo = [this] { return sPvBancoDados; };
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* ds = dynamic_cast<TSQLDataSet*>(Components(i));
    if (!ds) continue;
    FRegra->VinculaDataSet(*ds);
    ds->SetNoMetadata(true);
  }
  bPvCriouChrysler = false;
}

// Hands the event to the opening rule; until DataModuleCreate has created the rule, it does
// nothing.
void TdmVeiculoCompartilhadoServer::sdsPadraoBeforeOpen(TDataSet& DataSet) {
  if (FRegra) FRegra->sdsPadraoBeforeOpen(DataSet);
}

// Closes the open queries in every case, then ends the library sessions only if CriadmServer
// started them.
void TdmVeiculoCompartilhadoServer::DSServerModuleDestroy(TComponent* /*Sender*/) {
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* ds = dynamic_cast<TSQLDataSet*>(Components(i)); ds && ds->Active()) ds->Close();
  if (!FIniciada) return;
  // Cleared before the library call, so a second run, such as the destructor's after an explicit
  // call, does not end the session twice, even if the first attempt threw.
  FIniciada = false;
  // Uses the key saved by CriadmServer, so the session being ended does not depend on what
  // ChaveSessao returns at this point.
  FLib->Funcao<void (*)(int32_t)>("DLL_FinalizaVeiculoCompartilhado01")(iPvIDSessao);
  if (bPvCriouChrysler && ExisteSalesChrysler()) {
    try {
      FChrysler->Funcao<void (*)(int32_t)>("DLL_FinalizaFuncoesSalesForceChrysler01")(iPvIDSessao);
    } catch (...) {
      // The CRM library's end is not reported.
    }
  }
}

// Starts the library session for this module, and the CRM library's too when ExisteSalesChrysler
// says it applies. The session key is saved first because the closing routine needs it.
void TdmVeiculoCompartilhadoServer::CriadmServer() {
  iPvIDSessao = ChaveSessao();
  FLib->Funcao<bool (*)(const char16_t*, int32_t)>("DLL_InicializaVeiculoCompartilhado01")(U16(QString()),
                                                                                           ChaveSessao());
  // Placed between the two starts on purpose: if the first call throws, there is nothing to end;
  // if the CRM start throws, the main library is still ended on destruction.
  FIniciada = true;
  if (ExisteSalesChrysler()) {
    // Set before the call, so an ending is attempted even if the start fails halfway; the closing
    // routine swallows an error from it.
    bPvCriouChrysler = true;
    FChrysler->Funcao<void (*)(const char16_t*, int32_t)>("DLL_InicializaFuncoesSalesForceChrysler01")(U16(QString()),
                                                                                                       ChaveSessao());
  }
}

QString TdmVeiculoCompartilhadoServer::UltimoErro() {
  return DeU16(FLib->Funcao<const char16_t* (*)()>("DLL_UltimoErroVeiculoCompartilhado01")());
}

// Turns the library's last error text into an exception. Empty text means no error and returns
// quietly.
void TdmVeiculoCompartilhadoServer::VerificaErro() {
  const QString erro = UltimoErro();
  if (!erro.isEmpty()) throw Exception(erro);
}

// Moves every query of the module to the given connection and passes the library the connection's
// name, not the object. A null connection is accepted and detaches the queries.
void TdmVeiculoCompartilhadoServer::AtribuiConexao(TSQLConnection* pfConexao) {
  Conexao = pfConexao;
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* ds = dynamic_cast<TSQLDataSet*>(Components(i))) {
      // Closed first, since an open dataset still holds its cursor on the old connection.
      ds->Close();
      ds->SetSQLConnection(Conexao);
    }
  // Refreshes what the opening rule reads: "DevartOracle" gives "ORACLE", and no connection gives
  // "SQLSERVER".
  sPvBancoDados = BancoDadosDoDriver(Conexao ? Conexao->DriverName() : QString());
  const QString nome = NomeConexao(Conexao);
  FLib->Funcao<void (*)(const char16_t*, int32_t)>("DLL_AtribuiConexaoVeiculoCompartilhado01")(U16(nome),
                                                                                               ChaveSessao());
}

// Applies a query text in up to three places: the library, the client dataset of that name here,
// and its source query. Each local step is skipped when no such component exists: for "cdsAux"
// there is no client dataset, so only sdsAux changes here.
void TdmVeiculoCompartilhadoServer::AlteraCommandText(const QString& pNomeCds, const QString& pCommandText) {
  FLib->Funcao<void (*)(const char16_t*, const char16_t*, int32_t)>("DLL_AlteraCommandText")(
      U16(pNomeCds), U16(pCommandText), ChaveSessao());
  if (auto* c = dynamic_cast<TClientDataSet*>(FindComponent(pNomeCds))) {
    if (c->Active()) c->Close();
    c->SetCommandText(pCommandText);
  }
  // An empty text has by now reached the library and the client dataset, but the source query
  // keeps the text it had.
  if (pCommandText.isEmpty()) return;
  // Letter case is ignored and the first match is replaced, so "CDSPacote" becomes "sdsPacote". A
  // name without those letters leaves the source queries alone.
  const int i = pNomeCds.indexOf(QLatin1String("cds"), 0, Qt::CaseInsensitive);
  if (i < 0) return;
  QString nomeSds = pNomeCds;
  nomeSds.replace(i, 3, QStringLiteral("sds"));
  if (auto* ds = dynamic_cast<TSQLDataSet*>(FindComponent(nomeSds))) ds->SetCommandText(pCommandText);
}

// Closes the dataset in the library and then here. The name is used as given, so unlike
// AlteraCommandText it needs the "sds" form.
void TdmVeiculoCompartilhadoServer::FechaSds(const QString& pNomeSds) {
  FLib->Funcao<void (*)(const char16_t*, int32_t)>("DLL_FechaSds")(U16(pNomeSds), ChaveSessao());
  // A name of no dataset of the module closes nothing here.
  if (auto* ds = dynamic_cast<TSQLDataSet*>(FindComponent(pNomeSds))) ds->Close();
}

// Closes and detaches every query before dropping the connection pointer, and tells the library
// last. sPvBancoDados is left as it was, so the database family stays that of the last connection
// assigned.
void TdmVeiculoCompartilhadoServer::LimpaSQLConnection() {
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* ds = dynamic_cast<TSQLDataSet*>(Components(i))) {
      ds->Close();
      ds->SetSQLConnection(nullptr);
    }
  Conexao = nullptr;
  FLib->Funcao<void (*)(int32_t)>("DLL_LimpaSQLConnection")(ChaveSessao());
}
