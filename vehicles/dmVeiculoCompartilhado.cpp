/*
 * Gives the program a client-side face for vehicle cost, price, bonus, proposal and sales calls,
 * whose work is done by a TdmVeiculoCompartilhadoServer that the module creates and owns. The
 * constructor builds the client datasets by name, and DataModuleCreate then creates the server,
 * binds the datasets to it and copies the query parameters; FServidor is not usable before that.
 * Data arrives in two ways: opening a dataset fetches through the server bound in BeforeOpen,
 * while LerVeiculo and LerParametro receive packets and load them with CarregaPacote. Many other
 * methods just pass their arguments on, with dates turned into text. The property accessors keep
 * no copy here, so that state lives in the server object.
 */
#include "vehicles/dmVeiculoCompartilhado.h"

#include "core/ClientBinding.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/SQLDataSet.h"
#include "util/MensagemDlg.h"
#include "util/MessageCallback.h"
#include "vehicles/dmVeiculoCompartilhadoServer.h"

// Points to the first instance still registered. A later instance does not replace it, and it
// returns to null when the registered instance is destroyed or fails during construction.
TdmVeiculoCompartilhado* dmVeiculoCompartilhado = nullptr;

namespace {

// Names of the client datasets, used both to create them and to wire them to the server. Each name
// must match a pega call in the constructor, and its first three characters are swapped for "sds"
// to find the server query, so "cdsLinha" is paired with "sdsLinha". A dataset that is added needs
// an entry here as well as its field assignment, otherwise the field stays null.
const char* const kClientes[] = {"cdsVeiculo",          "cdsFormulaLinha",    "cdsDespesa",   "cdsIndice",
                                 "cdsValorIndice",      "cdsIndice1",         "cdsLinha",     "cdsMovimento",
                                 "cdsMovimentoVeiculo", "cdsBonusOpcVei",     "cdsBonus",     "cdsBonusPacote",
                                 "cdsBonusOpcional",    "cdsRetornoTotal",    "cdsParametro", "cdsRevenda",
                                 "cdsRetorno",          "cdsSubsidioPeriodo", "cdsAuxiliar",  "cdsEdicao",
                                 "cdsSubsidio"};

}  // namespace

// Runs in a fixed order: create the datasets, fill the fields that point to them, attach the
// special event handlers, then call DataModuleCreate. The handlers must come before
// DataModuleCreate, which gives the general BeforeOpen handler to datasets that have none yet.
TdmVeiculoCompartilhado::TdmVeiculoCompartilhado(TComponent* AOwner) : TComponent(AOwner) {
  SetName(QStringLiteral("dmVeiculoCompartilhado"));
  // The first instance wins, so creating a second module does not redirect code that works through
  // the global pointer.
  if (!dmVeiculoCompartilhado) dmVeiculoCompartilhado = this;
  for (const char* nome : kClientes) {
    // The datasets are owned by this component, which is why nothing here deletes them and why
    // FindComponent can find them by name afterwards.
    auto* c = new TClientDataSet(this);
    c->SetName(QLatin1String(nome));
  }
  // Finds an owned dataset by name. A name that is not in kClientes gives nullptr without any
  // error at this point; the failure shows up later, when the field is used.
  auto pega = [this](const char* n) { return dynamic_cast<TClientDataSet*>(FindComponent(QLatin1String(n))); };
  cdsVeiculo = pega("cdsVeiculo");
  cdsFormulaLinha = pega("cdsFormulaLinha");
  cdsDespesa = pega("cdsDespesa");
  cdsIndice = pega("cdsIndice");
  cdsValorIndice = pega("cdsValorIndice");
  cdsIndice1 = pega("cdsIndice1");
  cdsLinha = pega("cdsLinha");
  cdsMovimento = pega("cdsMovimento");
  cdsMovimentoVeiculo = pega("cdsMovimentoVeiculo");
  cdsBonusOpcVei = pega("cdsBonusOpcVei");
  cdsBonus = pega("cdsBonus");
  cdsBonusPacote = pega("cdsBonusPacote");
  cdsBonusOpcional = pega("cdsBonusOpcional");
  cdsRetornoTotal = pega("cdsRetornoTotal");
  cdsParametro = pega("cdsParametro");
  cdsRevenda = pega("cdsRevenda");
  cdsRetorno = pega("cdsRetorno");
  cdsSubsidioPeriodo = pega("cdsSubsidioPeriodo");
  cdsAuxiliar = pega("cdsAuxiliar");
  cdsEdicao = pega("cdsEdicao");
  cdsSubsidio = pega("cdsSubsidio");
  // The key is the company plus the vehicle, and it is unique, so two rows with the same EMPRESA
  // and VEICULO cannot both stand in cdsVeiculo. LerVeiculo searches by the same pair of fields.
  cdsVeiculo->AddIndex(QStringLiteral("IDX_PRIMARIO"), QStringLiteral("EMPRESA;VEICULO"), ixPrimary | ixUnique);
  cdsVeiculo->SetIndexName(QStringLiteral("IDX_PRIMARIO"));
  // cdsVeiculo needs its own handler because its command text has to reach the server before the
  // open. Being set here, it is kept by the BeforeOpen test in DataModuleCreate.
  cdsVeiculo->BeforeOpen = [this](TDataSet& ds) { cdsVeiculoBeforeOpen(ds); };
  // Makes cdsSubsidioPeriodo follow cdsSubsidio as a detail dataset: moving to another subsidy row
  // reloads its periods.
  cdsSubsidio->AfterScroll = [this](TDataSet& ds) { cdsSubsidioAfterScroll(ds); };
  try {
    // Called directly with this module as the sender. It must stay after the dataset creation
    // above, because it looks the datasets up by name and uses the result without a null test.
    DataModuleCreate(this);
  } catch (...) {
    // A destructor does not run for an object whose constructor throws, so the global pointer has
    // to be cleared here or it would be left dangling. The exception then goes on to the code that
    // is creating the module.
    if (dmVeiculoCompartilhado == this) dmVeiculoCompartilhado = nullptr;
    throw;
  }
}

// Clears the global pointer only if it refers to this object, so destroying a second instance
// leaves the registered one reachable. The datasets and the server need no delete here because
// they were created with this component as owner.
TdmVeiculoCompartilhado::~TdmVeiculoCompartilhado() {
  if (dmVeiculoCompartilhado == this) dmVeiculoCompartilhado = nullptr;
}

// Creates the server and connects every dataset in kClientes to it. For each dataset the steps
// are: bind it, make sure it has a BeforeOpen handler, then copy the parameters of the matching
// server query so that callers can set them by name before opening. Creating the server's inner
// library object comes last, so a failure there leaves the datasets already wired.
void TdmVeiculoCompartilhado::DataModuleCreate(TComponent* /*Sender*/) {
  // Must come first: the binding below, the event handlers and the forwarding methods all go
  // through FServidor without a null test. This component is its owner.
  FServidor = new TdmVeiculoCompartilhadoServer(this);
  // Same first-one-wins rule as for the module's own pointer: a second module works with its own
  // FServidor but does not take over the global one.
  if (!dmVeiculoCompartilhadoServer) dmVeiculoCompartilhadoServer = FServidor;
  for (const char* nome : kClientes) {
    // The cast result is used unchecked, relying on the constructor having created a
    // TClientDataSet for each name in the same list.
    auto* c = dynamic_cast<TClientDataSet*>(FindComponent(QLatin1String(nome)));
    // Any remote server setting is cleared before the dataset is bound to the local server object.
    c->SetRemoteServer(nullptr);
    BindClientDataSet(*c, *FServidor, true);
    // Keeps a handler that is already there. That is the case for cdsVeiculo, whose handler does
    // the same binding and also sends the command text; overwriting it here would lose that second
    // step.
    if (!c->BeforeOpen) c->BeforeOpen = [this](TDataSet& ds) { VinculaAntesDeAbrir(ds); };
    // The parameters of the server's query of the same name.
    if (c == cdsAuxiliar) continue;
    // cdsAuxiliar has already left the iteration at this point: it is bound and has its handler,
    // but receives no parameters. For the others the name is converted by position, for example
    // "cdsBonus" to "sdsBonus". If the server has no TSQLDataSet of that name, the dataset is
    // simply left without copied parameters.
    QString nomeSds = c->Name();
    nomeSds.replace(0, 3, QStringLiteral("sds"));
    if (auto* sds = dynamic_cast<TSQLDataSet*>(FServidor->FindComponent(nomeSds))) {
      // This integer parameter is created in addition to those of the server query, and before the
      // loop, so it comes ahead of the copied ones in the list.
      if (c == cdsBonusOpcVei) c->Params().CreateParam(ftInteger, QStringLiteral("Empresa"));
      for (int i = 0; i < sds->Params().Count(); ++i) {
        // DataProducao is held back from cdsBonus whatever its letter case, so "DATAPRODUCAO" is
        // skipped too. Callers therefore cannot expect to find that parameter on cdsBonus,
        // although the server query has it; other datasets would still receive a parameter of that
        // name.
        if (c == cdsBonus && sds->Params()[i].Name().compare(QLatin1String("DataProducao"), Qt::CaseInsensitive) == 0)
          continue;
        // Copying in index order keeps the client's parameters in the same sequence as the
        // query's.
        c->Params().AddParam(sds->Params()[i]);
      }
    }
  }
  // A library that cannot be loaded does not stop the program: the error is shown as the
  // creation's error, and every later call into the library fails the same way.
  try {
    FServidor->CriadmServer();
  } catch (const Exception& e) {
    // Only errors of type Exception end here. Anything else leaves this method and reaches the
    // constructor's catch block, which clears the global pointer and passes the error on.
    ExibeMensagemDlg(e.Message(), mtError, mbOKOnly);
  }
}

// General BeforeOpen handler. It renews the binding to FServidor on each open, so a dataset whose
// provider was removed by CarregaPacote can still be opened against the server afterwards.
void TdmVeiculoCompartilhado::VinculaAntesDeAbrir(TDataSet& DataSet) {
  // Event handlers receive the base type; a dataset that is not a TClientDataSet has nothing to
  // bind and is left alone.
  if (auto* c = dynamic_cast<TClientDataSet*>(&DataSet)) {
    // The previous provider is dropped first, so the bind starts from a dataset with none.
    c->SetProvider(nullptr);
    BindClientDataSet(*c, *FServidor, true);
  }
}

// BeforeOpen handler that the constructor gives to cdsVeiculo. It does the general binding and
// then hands the dataset's current command text to the server, so SQL that a caller has put in
// cdsVeiculo is known there before rows are fetched.
void TdmVeiculoCompartilhado::cdsVeiculoBeforeOpen(TDataSet& DataSet) {
  VinculaAntesDeAbrir(DataSet);
  // The cast is unchecked, unlike the one in VinculaAntesDeAbrir, so this handler may be attached
  // only to a TClientDataSet.
  auto& c = static_cast<TClientDataSet&>(DataSet);
  // The server is told which query to change by the name of the client dataset, so renaming
  // cdsVeiculo would affect this call as well as the lookups.
  FServidor->AlteraCommandText(c.Name(), c.CommandText());
}

// Reloads cdsSubsidioPeriodo for the subsidy row that has just become current. It uses the
// parameters EMPRESA and SUBSIDIO, which the dataset gets from its server query in
// DataModuleCreate.
void TdmVeiculoCompartilhado::cdsSubsidioAfterScroll(TDataSet& /*DataSet*/) {
  // Scroll events can also come when there is no current row to read. The method then returns
  // early and leaves cdsSubsidioPeriodo as it was.
  if (!cdsSubsidio->Active() || cdsSubsidio->IsEmpty()) return;
  // The detail dataset is closed before its parameters change, because opening a dataset that is
  // already open would not fetch again with the new values.
  cdsSubsidioPeriodo->Close();
  cdsSubsidioPeriodo->Params()
      .ParamByName(QStringLiteral("EMPRESA"))
      .SetValue(cdsSubsidio->FieldByName(QStringLiteral("EMPRESA"))->AsFloat());
  // The two key parts have different types: the company is passed as a number, the subsidy code as
  // text.
  cdsSubsidioPeriodo->Params()
      .ParamByName(QStringLiteral("SUBSIDIO"))
      .SetValue(cdsSubsidio->FieldByName(QStringLiteral("SUBSIDIO"))->AsString());
  cdsSubsidioPeriodo->Open();
}

// Replaces the content of a client dataset with a packet the server has already produced, without
// a fetch of its own. LerVeiculo and LerParametro use it for their results. Whatever the dataset
// held before is gone, including its provider.
void TdmVeiculoCompartilhado::CarregaPacote(TClientDataSet& c, const TDataPacket& p) {
  c.Close();
  c.SetProvider(nullptr);
  // The handler is detached while the packet is loaded. If loading fired BeforeOpen, the handler
  // would bind the dataset to the server again, although its rows are coming from the packet.
  c.BeforeOpen = nullptr;
  c.SetData(p);
  // From here on, an ordinary Open of this dataset binds it to the server first, through the
  // general handler.
  c.BeforeOpen = [this](TDataSet& ds) { VinculaAntesDeAbrir(ds); };
}

// Hands the database connection to the server object; this module keeps no reference to it.
void TdmVeiculoCompartilhado::AtribuiConexao(TSQLConnection* pfConexao) { FServidor->AtribuiConexao(pfConexao); }

// Reads one vehicle and its formula lines from the server. What happens to cdsVeiculo depends on
// whether it has parameters: with parameters it is reloaded with the vehicle's packet, without
// them its rows are kept and only the cursor moves. cdsFormulaLinha is reloaded in both cases. The
// result is the server's answer and says nothing about whether the search in cdsVeiculo found a
// row.
bool TdmVeiculoCompartilhado::LerVeiculo(int pfEmpresa, const QString& pfVeiculo, bool pfUtilizaFindKey) {
  // Decided once, before anything is touched, so that the close here and the load further down
  // always take the same branch.
  const bool comParametros = cdsVeiculo->Params().Count() > 0;
  // Since the close comes before the server call, an exception in that call leaves cdsVeiculo
  // closed rather than still showing the previous vehicle.
  if (comParametros) cdsVeiculo->Close();
  // This method never opens cdsVeiculo, so its BeforeOpen handler does not do this step. The
  // command text has to be sent here for the server to read with the same SQL.
  FServidor->AlteraCommandText(cdsVeiculo->Name(), cdsVeiculo->CommandText());
  TDataPacket veiculo, linhas;
  // The server delivers both results at once: the vehicle packet, used below only when cdsVeiculo
  // has parameters, and the formula lines.
  const bool r = FServidor->LerVeiculoServer(pfEmpresa, pfVeiculo, veiculo, linhas, pfUtilizaFindKey);
  if (comParametros) {
    CarregaPacote(*cdsVeiculo, veiculo);
  } else if (cdsVeiculo->Active()) {
    bool ok = false;
    // The code is compared as a number whenever it is one: " 123 " and "0123" both become 123.
    // Text such as "12A" fails the conversion, and the search then uses the string exactly as
    // received, untrimmed.
    const int codigo = pfVeiculo.trimmed().toInt(&ok);
    // The outcome is not checked, so when the vehicle is not among the loaded rows the caller gets
    // no sign of it from here.
    cdsVeiculo->Locate(QStringLiteral("EMPRESA;VEICULO"),
                       QVariantList{pfEmpresa, ok ? QVariant(codigo) : QVariant(pfVeiculo)});
  }
  CarregaPacote(*cdsFormulaLinha, linhas);
  if (cdsFormulaLinha->Active()) {
    cdsFormulaLinha->First();
    // Leaves the cursor on a line whose TIPO is "C" when there is one, otherwise on the first
    // line. Callers that read cdsFormulaLinha straight after LerVeiculo depend on this position.
    // With lines of types A, C, B it stops on the second; with A, B it stops on the first.
    if (!cdsFormulaLinha->Locate(QStringLiteral("TIPO"), QStringLiteral("C"))) cdsFormulaLinha->First();
  }
  return r;
}

// Loads cdsParametro and cdsRevenda from a single server call. Both datasets are replaced even
// when the server returns false, so callers must test the result before relying on their rows.
bool TdmVeiculoCompartilhado::LerParametro(int pfEmpresa, int pfRevenda) {
  TDataPacket parametro, revenda;
  const bool r = FServidor->LerParametroServer(pfEmpresa, pfRevenda, parametro, revenda, UB, UF, Pis_Cofins);
  CarregaPacote(*cdsParametro, parametro);
  CarregaPacote(*cdsRevenda, revenda);
  return r;
}

// Shows the pattern of the dated calls in this class: callers work with TDateTime, while the
// server method takes the date as text. The result comes back unchanged.
double TdmVeiculoCompartilhado::CalculaCustoContabil(int PEmpresa, int PRevenda, const QString& PVeiculo,
                                                     const QString& PFormula, TDateTime PDataProcessamento,
                                                     const QString& PTipo) {
  return FServidor->CalculaCustoContabilStr(PEmpresa, PRevenda, PVeiculo, PFormula, DateTimeToStr(PDataProcessamento),
                                            PTipo);
}

// The date makes a round trip as text: it is formatted for the call, and the server's answer is
// parsed back. The server must therefore return text that StrToDateTime can read.
TDateTime TdmVeiculoCompartilhado::BuscaReferencia(const QString& pfVeiculo, const QString& pfFormula, int pfEmpresa,
                                                   int pfLinha, TDateTime pfDataProcessamento) {
  return StrToDateTime(
      FServidor->BuscaReferenciaStr(pfVeiculo, pfFormula, pfEmpresa, pfLinha, DateTimeToStr(pfDataProcessamento)));
}

// Here the purchase and sale dates are already strings in the caller's hands and go through
// unconverted, so the caller is responsible for their format. The same holds for BuscaValorBonus
// and BuscaComunicadoBonus.
QString TdmVeiculoCompartilhado::BuscaDadosBonus(const QString& pfVeiculo, const QString& pfChassi,
                                                 const QString& pfModelo, const QString& pfEdicao,
                                                 const QString& pfPacote, const QString& pfDataCompra,
                                                 const QString& pfDataVenda, int pfEmpresa, int pfAnoFab, int pfAnoMod,
                                                 int pfPortas, const QString& pfBonus, int pfTipo) {
  return FServidor->BuscaDadosBonus(pfVeiculo, pfChassi, pfModelo, pfEdicao, pfPacote, pfDataCompra, pfDataVenda,
                                    pfEmpresa, pfAnoFab, pfAnoMod, pfPortas, pfBonus, pfTipo);
}

// Takes the same search values as BuscaDadosBonus, but has no pfTipo and returns an amount instead
// of text.
double TdmVeiculoCompartilhado::BuscaValorBonus(const QString& pfVeiculo, const QString& pfChassi,
                                                const QString& pfModelo, const QString& pfEdicao,
                                                const QString& pfPacote, const QString& pfDataCompra,
                                                const QString& pfDataVenda, int pfEmpresa, int pfAnoFab, int pfAnoMod,
                                                int pfPortas, const QString& pfBonus) {
  return FServidor->BuscaValorBonus(pfVeiculo, pfChassi, pfModelo, pfEdicao, pfPacote, pfDataCompra, pfDataVenda,
                                    pfEmpresa, pfAnoFab, pfAnoMod, pfPortas, pfBonus);
}

QString TdmVeiculoCompartilhado::BuscaComunicadoBonus(const QString& pfVeiculo, const QString& pfChassi,
                                                      const QString& pfModelo, const QString& pfEdicao,
                                                      const QString& pfPacote, const QString& pfDataCompra,
                                                      const QString& pfDataVenda, int pfEmpresa, int pfAnoFab,
                                                      int pfAnoMod, int pfPortas, const QString& pfBonus, int pfTipo) {
  return FServidor->BuscaComunicadoBonus(pfVeiculo, pfChassi, pfModelo, pfEdicao, pfPacote, pfDataCompra, pfDataVenda,
                                         pfEmpresa, pfAnoFab, pfAnoMod, pfPortas, pfBonus, pfTipo);
}

// Packs the five dates into a small in-memory dataset and passes it to the server between the two
// packets received from the caller. The many double parameters are references through which the
// server can hand back figures. They stand next to each other with the same type, so swapping two
// of them would still compile; keep the order identical in the signature and in the call.
TDataPacket TdmVeiculoCompartilhado::CalculaCusteio(
    int pEmpresa, int pE, int pR, const QString& pV, const QString& pF, const TDataPacket& pcdsLocalCadastro,
    double& pControleNovo, double& pValor_PV, double& pLucroHistorico, double& pLucroPresente, double& pValorPresente,
    double& pPercHistoricoPV, double& pPercPresentePV, double& pPercLucroBrutoP, double& pPercLucroBrutoH,
    double& pPercMargemP, double& pPercMargemH, double& pPercPresente, double& pPercHistorico, double& pCustoPresente,
    double& pCustoHistorico, double& pMargemP, double& pMargemH, double& pLucroBrutoP, double& pLucroBrutoH,
    TDateTime pDataVenda, TDateTime pDataFim, TDateTime pDataAux, TDateTime pDataRecompra, TDateTime pD,
    const TDataPacket& pcdsCusteio) {
  // Each new row goes before the current one: the packet lists pD first, pDataVenda last.
  TClientDataSet datas(this);
  // The field has to be defined before CreateDataSet, which builds the empty, open dataset from
  // these definitions.
  datas.FieldDefs().Add(QStringLiteral("DATA"), ftDateTime);
  datas.CreateDataSet();
  for (TDateTime d : {pDataVenda, pDataFim, pDataAux, pDataRecompra, pD}) {
    // Inserting at the first row reverses the list. After two passes the rows are pDataFim,
    // pDataVenda; after all five they are pD, pDataRecompra, pDataAux, pDataFim, pDataVenda. The
    // rows carry no label, so their position is the only thing that tells one date from another,
    // and changing this loop changes their meaning.
    datas.First();
    datas.Insert();
    datas.FieldByName(QStringLiteral("DATA"))->SetAsDateTime(d);
    datas.Post();
  }
  // The packets change places on the way: pcdsLocalCadastro comes before the figures in this
  // method's signature but goes last to the server, after pcdsCusteio and the dates. All three
  // have the same type, so the compiler would not notice a mix-up.
  return FServidor->CalculaCusteio(pEmpresa, pE, pR, pV, pF, pControleNovo, pValor_PV, pLucroHistorico, pLucroPresente,
                                   pValorPresente, pPercHistoricoPV, pPercPresentePV, pPercLucroBrutoP,
                                   pPercLucroBrutoH, pPercMargemP, pPercMargemH, pPercPresente, pPercHistorico,
                                   pCustoPresente, pCustoHistorico, pMargemP, pMargemH, pLucroBrutoP, pLucroBrutoH,
                                   pcdsCusteio, datas.Data(), pcdsLocalCadastro);
}

// Passes the wanted percentage and the formulas on to the server, adding the message callback,
// which callers do not have to supply. cdsFormulaAlterada is optional and may be null.
double TdmVeiculoCompartilhado::CalculaValorCfeLucroDesejado(int PEmpresa, int PRevenda, const QString& PVeiculo,
                                                             const QString& PRentabilidade, const QString& PValorizacao,
                                                             double PPercentual, TDateTime PDataProcessamento,
                                                             bool PUsaPrecoEdicao, bool PUsaPrecoPacote,
                                                             TClientDataSet* cdsFormulaAlterada) {
  // A null dataset is sent as an empty packet together with false. The separate flag lets the
  // server tell "no altered formula given" from a dataset that was given but has no rows.
  return FServidor->CalculaValorCfeLucroDesejadoStr(
      PEmpresa, PRevenda, PVeiculo, PRentabilidade, PValorizacao, PPercentual, DateTimeToStr(PDataProcessamento),
      PUsaPrecoEdicao, PUsaPrecoPacote, CallbackMensagem(),
      cdsFormulaAlterada ? cdsFormulaAlterada->Data() : TDataPacket(), cdsFormulaAlterada != nullptr);
}

// Sends the stock filters on with its three dates as text. The message callback is inserted after
// pfConsiderarRevenda, just before the run of bool flags. Those flags, like the string filters,
// are told apart only by position, so a new one must be added at the same place in the signature
// and in the call.
TDataPacket TdmVeiculoCompartilhado::BuscaEstoqueIntermediario(
    TSQLConnection* pfConexao, const QString& pfBancoDados, TDateTime pfDataRef, TDateTime pfDataInicioVenda,
    TDateTime pfDataFimVenda, const QString& pfChassi, const QString& pfCodigoVeiculo, const QString& pfAnoModelo,
    const QString& pfRevenda, const QString& pfFamilia, const QString& pfTransDevolucaoVenda, const QString& pfPacotes,
    const QString& pfDepartamento, const QString& pfSituacao, const QString& pfRevendaVendas, const QString& pfModelo,
    int pfNovoUsadoTodos, int pfConsiderarRevenda, bool pfListarVenda, bool pfListarBonus, bool pfUsaPrecoEdicao,
    bool pfUsaPrecoPacote, bool pfAtualizaEstMedio, bool pfListarPedido, bool pCalcEstoque, bool pICarros) {
  return FServidor->BuscaEstoqueIntermediario(
      pfConexao, pfBancoDados, DateTimeToStr(pfDataRef), DateTimeToStr(pfDataInicioVenda),
      DateTimeToStr(pfDataFimVenda), pfChassi, pfCodigoVeiculo, pfAnoModelo, pfRevenda, pfFamilia,
      pfTransDevolucaoVenda, pfPacotes, pfDepartamento, pfSituacao, pfRevendaVendas, pfModelo, pfNovoUsadoTodos,
      pfConsiderarRevenda, CallbackMensagem(), pfListarVenda, pfListarBonus, pfUsaPrecoEdicao, pfUsaPrecoPacote,
      pfAtualizaEstMedio, pfListarPedido, pCalcEstoque, pICarros);
}

QString TdmVeiculoCompartilhado::RejeitarProposta(TSQLConnection* pfConexao, const QString& pfBancoDados, int pfEmpresa,
                                                  int pfRevenda, int pfProposta, int pfUsuario,
                                                  TDateTime pfDataProcessamento, int pfIntegracaoFI,
                                                  const QString& pfMotivo, const QString& pfConcessionaria,
                                                  const QString& pfFormaContato, bool pGerarProvidencia,
                                                  const QString& pfAcaoRejeicao) {
  // The server call requires a packet argument, but this method gives its callers only the
  // returned text; the packet's content is dropped on return.
  TDataPacket agenda;
  return FServidor->RejeitarPropostaStr(pfConexao, pfBancoDados, pfEmpresa, pfRevenda, pfProposta, pfUsuario,
                                        DateTimeToStr(pfDataProcessamento), agenda, pfIntegracaoFI, pfMotivo,
                                        pfConcessionaria, pfFormaContato, pGerarProvidencia, pfAcaoRejeicao);
}

// Tells whether the integration library is there and warns the user if it is not. The SalesChr
// methods below call it first and do nothing when it returns false. The answer is not remembered,
// so the warning appears again on each attempt.
bool TdmVeiculoCompartilhado::ExisteSalesChrysler() {
  if (FServidor->ExisteSalesChrysler()) return true;
  // The message has accented letters, so the literal is decoded explicitly as UTF-8.
  ExibeMensagemDlg(QString::fromUtf8("Arquivo ZbFuncoesSalesForceChrysler01.dll não localizado na pasta do "
                                     "executável. \r\nIntegração com o Toravex não será realizada."),
                   mtWarning, mbOKOnly);
  return false;
}

// When the library is absent the user sees the warning and the method returns normally. As it
// returns nothing, the calling code cannot tell a skipped update from one that was sent; the same
// is true of the other SalesChr methods.
void TdmVeiculoCompartilhado::SalesChrAtualizaEstoque(TAplicacao* pAplicacao, TSQLConnection* pConexao, int pEmpresa,
                                                      int pRevenda, const QString& pVeiculo, const QString& pOperacao,
                                                      const QString& pBanco, TDateTime pDataProcessamento) {
  if (!ExisteSalesChrysler()) return;
  FServidor->SalesChrAtualizaEstoqueStr(pAplicacao, pConexao, pEmpresa, pRevenda, pVeiculo, pOperacao, pBanco,
                                        DateTimeToStr(pDataProcessamento));
}

void TdmVeiculoCompartilhado::SalesChrAtualizaPedido(TAplicacao* pAplicacao, TSQLConnection* pConexao, int pEmpresa,
                                                     int pRevenda, int pProposta, const QString& pOperacao,
                                                     const QString& pBanco, TDateTime pDataProcessamento) {
  if (!ExisteSalesChrysler()) return;
  // The server method takes the date as text although its name has no Str ending, as do those for
  // the reservation and the delivery. The ending is therefore no sure guide to the argument type.
  FServidor->SalesChrAtualizaPedido(pAplicacao, pConexao, pEmpresa, pRevenda, pProposta, pOperacao, pBanco,
                                    DateTimeToStr(pDataProcessamento));
}

void TdmVeiculoCompartilhado::SalesChrAtualizaReserva(TAplicacao* pAplicacao, TSQLConnection* pConexao, int pEmpresa,
                                                      int pRevenda, int pProposta, const QString& pVeiculo,
                                                      const QString& pOperacao, const QString& pBanco,
                                                      TDateTime pDataProcessamento) {
  if (!ExisteSalesChrysler()) return;
  // The proposal number comes before the vehicle here, and both the vehicle and pOperacao are
  // strings, so check the order when changing the call.
  FServidor->SalesChrAtualizaReserva(pAplicacao, pConexao, pEmpresa, pRevenda, pProposta, pVeiculo, pOperacao, pBanco,
                                     DateTimeToStr(pDataProcessamento));
}

void TdmVeiculoCompartilhado::SalesChrAtualizaEntrega(TAplicacao* pAplicacao, TSQLConnection* pConexao, int pEmpresa,
                                                      int pRevenda, int pProposta, const QString& pBanco,
                                                      TDateTime pDataProcessamento) {
  if (!ExisteSalesChrysler()) return;
  FServidor->SalesChrAtualizaEntrega(pAplicacao, pConexao, pEmpresa, pRevenda, pProposta, pBanco,
                                     DateTimeToStr(pDataProcessamento));
}

// The two price flags come before the company and dealership numbers, unlike the other SalesChr
// methods. Since bool and int convert into each other silently, a call written in the usual order
// would still compile.
void TdmVeiculoCompartilhado::SalesChrGeraCargaEstoqueOnline(TAplicacao* pAplicacao, TSQLConnection* pConexao,
                                                             bool bPfUsaPrecoEdicao, bool bPfUsaPrecoPacote,
                                                             int iPfEmpresa, int iPfRevenda, const QString& sPfBanco,
                                                             TDateTime tPfDataProcessamento) {
  if (!ExisteSalesChrysler()) return;
  FServidor->SalesChrGeraCargaEstoqueOnlineStr(pAplicacao, pConexao, bPfUsaPrecoEdicao, bPfUsaPrecoPacote, iPfEmpresa,
                                               iPfRevenda, sPfBanco, DateTimeToStr(tPfDataProcessamento));
}

// ---- Forwarders ----

QString TdmVeiculoCompartilhado::CalculoCustoVeiculo(TSQLConnection* pfConexao, const QString& pfBancoDados,
                                                     const QString& pfVeiculo, TDateTime pfDataRef, int pfEmpresa,
                                                     int pfRevenda, int pfProposta, int pfNegociacao) {
  return FServidor->CalculoCustoVeiculoStr(pfConexao, pfBancoDados, pfVeiculo, DateTimeToStr(pfDataRef), pfEmpresa,
                                           pfRevenda, pfProposta, pfNegociacao);
}

// pfCDSFormula is a reference to the caller's pointer, not just a pointer, so a change of the
// pointer itself can reach the caller. The argument must be a pointer variable of exactly this
// type.
QString TdmVeiculoCompartilhado::BuscaCalculoVeiculo(TSQLConnection* pfConexao, TClientDataSet*& pfCDSFormula,
                                                     int pfEmpresa, const QString& pfVeiculo, double pfValVenda) {
  return FServidor->BuscaCalculoVeiculo(pfConexao, pfCDSFormula, pfEmpresa, pfVeiculo, pfValVenda);
}

double TdmVeiculoCompartilhado::CalculaBaseFinanceiro(int pfEmpresa, int pfRevenda, const QString& pfVeiculo,
                                                      const QString& pfFormula, TDateTime pfDataProcessamento) {
  return FServidor->CalculaBaseFinanceiroStr(pfEmpresa, pfRevenda, pfVeiculo, pfFormula,
                                             DateTimeToStr(pfDataProcessamento));
}

double TdmVeiculoCompartilhado::BuscaIncidencia(const QString& pfVeiculo, const QString& pfFormula, int pfEmpresa,
                                                int pfRevenda, int pfLinha, double pfPercentual,
                                                TDateTime pfDataProcessamento, bool pfAux, const QString& pfTipo) {
  return FServidor->BuscaIncidenciaStr(pfVeiculo, pfFormula, pfEmpresa, pfRevenda, pfLinha, pfPercentual,
                                       DateTimeToStr(pfDataProcessamento), pfAux, pfTipo);
}

// Gives two answers: the percentage as the return value and, through pfEhVariavel, a flag. The
// percentages come in pairs, but the first pair starts with the historical value and the next two
// with the P value, so follow the names and not a pattern when calling it.
double TdmVeiculoCompartilhado::BuscaPercentualVariavel(int pfEmpresa, int pfLinhaFormula, const QString& pfFormula,
                                                        double pfPercHistorico, double pfPercPresente,
                                                        double pfPercMargemP, double pfPercMargemH,
                                                        double pfPercLucroBrutoP, double pfPercLucroBrutoH,
                                                        bool& pfEhVariavel) {
  return FServidor->BuscaPercentualVariavel(pfEmpresa, pfLinhaFormula, pfFormula, pfPercHistorico, pfPercPresente,
                                            pfPercMargemP, pfPercMargemH, pfPercLucroBrutoP, pfPercLucroBrutoH,
                                            pfEhVariavel);
}

TDataPacket TdmVeiculoCompartilhado::AtualizaEstMedio(const TDataPacket& pData, TDateTime pDataProcessamento) {
  return FServidor->AtualizaEstMedioStr(pData, DateTimeToStr(pDataProcessamento));
}

double TdmVeiculoCompartilhado::BuscaValorNotaEntrada(int pfEmpresa, int pfRevenda, const QString& pfIncidencia) {
  return FServidor->BuscaValorNotaEntrada(pfEmpresa, pfRevenda, pfIncidencia);
}

double TdmVeiculoCompartilhado::BuscaValorNotaSaida(int pfEmpresa, int pfRevenda, const QString& pfIdentificacao) {
  return FServidor->BuscaValorNotaSaida(pfEmpresa, pfRevenda, pfIdentificacao);
}

// The message callback is added here as the last argument, so callers of this class do not choose
// how messages raised during the calculation are delivered.
double TdmVeiculoCompartilhado::CalculoValorVenda(int PEmpresa, int PRevenda, const QString& PValorCR,
                                                  const QString& PVeiculo, TDateTime PDataProcessamento,
                                                  bool PUsaPrecoEdicao, bool PUsaPrecoPacote) {
  return FServidor->CalculoValorVendaStr(PEmpresa, PRevenda, PValorCR, PVeiculo, DateTimeToStr(PDataProcessamento),
                                         PUsaPrecoEdicao, PUsaPrecoPacote, CallbackMensagem());
}

// Takes a packet and returns a packet, without touching the datasets of this module. The callback
// sits between the price flags and PCalculaBonus in the server call.
TDataPacket TdmVeiculoCompartilhado::CalculaVenda(const TDataPacket& pData, TDateTime PDataProcessamento,
                                                  bool PUsaPrecoEdicao, bool PUsaPrecoPacote, bool PCalculaBonus) {
  return FServidor->CalculaVendaStr(pData, DateTimeToStr(PDataProcessamento), PUsaPrecoEdicao, PUsaPrecoPacote,
                                    CallbackMensagem(), PCalculaBonus);
}

// Works like CalculaVenda, but two flags follow the callback: first PCalculaVendaDireta, then
// PCalculaVenda. Swapping them would compile and change the calculation that is requested.
TDataPacket TdmVeiculoCompartilhado::CalculaVendaDiasEstoque(const TDataPacket& pData, TDateTime PDataProcessamento,
                                                             bool PUsaPrecoEdicao, bool PUsaPrecoPacote,
                                                             bool PCalculaVendaDireta, bool PCalculaVenda) {
  return FServidor->CalculaVendaDiasEstoqueStr(pData, DateTimeToStr(PDataProcessamento), PUsaPrecoEdicao,
                                               PUsaPrecoPacote, CallbackMensagem(), PCalculaVendaDireta, PCalculaVenda);
}

double TdmVeiculoCompartilhado::BuscaValorCadastroModelos(int PEmpresa, bool PUsaPrecoEdicao, bool PUsaPrecoPacote) {
  return FServidor->BuscaValorCadastroModelos(PEmpresa, PUsaPrecoEdicao, PUsaPrecoPacote);
}

double TdmVeiculoCompartilhado::BuscaValorEdicao(int PEmpresa, const QString& PModelo, const QString& PTipoPintura,
                                                 const QString& PEdicao, int PAnoModelo) {
  return FServidor->BuscaValorEdicao(PEmpresa, PModelo, PTipoPintura, PEdicao, PAnoModelo);
}

double TdmVeiculoCompartilhado::BuscaValorPacote(int PEmpresa, const QString& PPacote, int pAnomodelo,
                                                 const QString& pTipoPintura) {
  return FServidor->BuscaValorPacote(PEmpresa, PPacote, pAnomodelo, pTipoPintura);
}

double TdmVeiculoCompartilhado::SomaOpcionais(int pfEmpresa, const QString& pfConsideraOpc, const QString& pfChassi) {
  return FServidor->SomaOpcionais(pfEmpresa, pfConsideraOpc, pfChassi);
}

QString TdmVeiculoCompartilhado::AtualizaPrecoMinimo(TSQLConnection* pfConexao, const QString& pfBancoDados,
                                                     int pfEmpresa, const QString& pfModelo, double pfValMinimo) {
  return FServidor->AtualizaPrecoMinimo(pfConexao, pfBancoDados, pfEmpresa, pfModelo, pfValMinimo);
}

QString TdmVeiculoCompartilhado::MontaClassificacaoVeiculo() { return FServidor->MontaClassificacaoVeiculo(); }

// Order matters for the two dates, which have the same type: pfData1 goes first, pfData2 second.
// CalculaValorPresente also takes a dealership and a vehicle, and has pfIncidencia before the
// amount instead of at the end.
double TdmVeiculoCompartilhado::BuscaValorPresente(int pfEmpresa, int pfIndice, double pfValor, TDateTime pfData1,
                                                   TDateTime pfData2, const QString& pfIncidencia) {
  return FServidor->BuscaValorPresenteStr(pfEmpresa, pfIndice, pfValor, DateTimeToStr(pfData1), DateTimeToStr(pfData2),
                                          pfIncidencia);
}

double TdmVeiculoCompartilhado::CalculaValorPresente(int pfEmpresa, int pfRevenda, int pfIndice,
                                                     const QString& pfIncidencia, const QString& pfVeiculo,
                                                     double pfValor, TDateTime pfData1, TDateTime pfData2) {
  return FServidor->CalculaValorPresenteStr(pfEmpresa, pfRevenda, pfIndice, pfIncidencia, pfVeiculo, pfValor,
                                            DateTimeToStr(pfData1), DateTimeToStr(pfData2));
}

double TdmVeiculoCompartilhado::CalculaRentabilidade(int PEmpresa, int PRevenda, const QString& PVeiculo,
                                                     const QString& PRetorno, TDateTime PDataProcessamento) {
  return FServidor->CalculaRentabilidadeStr(PEmpresa, PRevenda, PVeiculo, PRetorno, DateTimeToStr(PDataProcessamento));
}

int TdmVeiculoCompartilhado::CalculoDiasEstoque(int PEmpresa, const QString& PVeiculo, TDateTime PDataProcessamento) {
  return FServidor->CalculoDiasEstoqueStr(PEmpresa, PVeiculo, DateTimeToStr(PDataProcessamento));
}

QString TdmVeiculoCompartilhado::AprovacaoGerencialProposta(TSQLConnection* pfConexao, const QString& pfBancoDados,
                                                            int pfEmpresa, int pfRevenda, int pfProposta,
                                                            int pfNegociacao, int pfUsuario,
                                                            TDateTime pfDataProcessamento, int pfIntegracaoFI) {
  return FServidor->AprovacaoGerencialPropostaStr(pfConexao, pfBancoDados, pfEmpresa, pfRevenda, pfProposta,
                                                  pfNegociacao, pfUsuario, DateTimeToStr(pfDataProcessamento),
                                                  pfIntegracaoFI);
}

QString TdmVeiculoCompartilhado::RejeitarNegociacao(TSQLConnection* pfConexao, const QString& pfBancoDados,
                                                    int pfEmpresa, int pfRevenda, int pfProposta, int pfNegociacao,
                                                    int pfUsuario, TDateTime pfDataProcessamento, int pfIntegracaoFI) {
  return FServidor->RejeitarNegociacaoStr(pfConexao, pfBancoDados, pfEmpresa, pfRevenda, pfProposta, pfNegociacao,
                                          pfUsuario, DateTimeToStr(pfDataProcessamento), pfIntegracaoFI);
}

// pfRevenda is a reference, so the caller must pass a variable and should expect that its value
// may differ after the call. BuscaNegociacao and BuscaRevendaProposta take their numbers by value.
int TdmVeiculoCompartilhado::BuscaProposta(int pfEmpresa, int& pfRevenda, const QString& pfVeiculo, int pfCliente) {
  return FServidor->BuscaProposta(pfEmpresa, pfRevenda, pfVeiculo, pfCliente);
}

int TdmVeiculoCompartilhado::BuscaNegociacao(int pfEmpresa, int pfRevenda, int pfProposta) {
  return FServidor->BuscaNegociacao(pfEmpresa, pfRevenda, pfProposta);
}

int TdmVeiculoCompartilhado::BuscaRevendaProposta(int pfEmpresa, int pfProposta, const QString& pfVeiculo) {
  return FServidor->BuscaRevendaProposta(pfEmpresa, pfProposta, pfVeiculo);
}

QString TdmVeiculoCompartilhado::BuscaAcessoriosProposta(TSQLConnection* pfConexao, int pfEmpresa, int pfRevenda,
                                                         int pfProposta, int pfNegociacao) {
  return FServidor->BuscaAcessoriosProposta(pfConexao, pfEmpresa, pfRevenda, pfProposta, pfNegociacao);
}

void TdmVeiculoCompartilhado::CongelaValoresDaProposta(const QString& pfChassi, int pfEmpresa, int pfRevenda,
                                                       int pfProposta) {
  FServidor->CongelaValoresDaProposta(pfChassi, pfEmpresa, pfRevenda, pfProposta);
}

// The processing date is a string in this method's own signature and is passed on as it is; the
// caller formats it, unlike in the neighbouring methods that take a TDateTime.
bool TdmVeiculoCompartilhado::GravaDiferencaAvaliacaoSaida(const QString& pfBancoDados,
                                                           const QString& pfDataProcessamento, int pfEmpresa,
                                                           int pfRevenda, int pfProposta, int pfNegociacao,
                                                           int pfDifAvaliacaoSaida) {
  return FServidor->GravaDiferencaAvaliacaoSaida(pfBancoDados, pfDataProcessamento, pfEmpresa, pfRevenda, pfProposta,
                                                 pfNegociacao, pfDifAvaliacaoSaida);
}

// Besides the bool result, pfSQLText and pfSQLEMessage are references that let the server pass
// text back, so callers need two string variables even if they look only at the result.
bool TdmVeiculoCompartilhado::GravaRetornoFin(int pfEmpresa, int pfRevenda, int pfProposta, int pfNegociacao,
                                              int pfFinanceira, int pfContaFI, const QString& pfDescricaoFI,
                                              double pfValorFI, double pfComissao, TDateTime pfDataProcessamento,
                                              QString& pfSQLText, QString& pfSQLEMessage) {
  return FServidor->GravaRetornoFinStr(pfEmpresa, pfRevenda, pfProposta, pfNegociacao, pfFinanceira, pfContaFI,
                                       pfDescricaoFI, pfValorFI, pfComissao, DateTimeToStr(pfDataProcessamento),
                                       pfSQLText, pfSQLEMessage);
}

// The sending user (pfUsuarioOri) comes before the receiving one (pfUsuarioDes). Both are plain
// integers, and so is the proposal number after them, so a wrong order is not caught by the
// compiler.
void TdmVeiculoCompartilhado::GravaMensagem(TDateTime pfDataProcessamento, int pfEmpresa, int pfRevenda,
                                            int pfUsuarioOri, int pfUsuarioDes, int pfProposta,
                                            const QString& pfAssunto, const QString& pfMensagem) {
  FServidor->GravaMensagemStr(DateTimeToStr(pfDataProcessamento), pfEmpresa, pfRevenda, pfUsuarioOri, pfUsuarioDes,
                              pfProposta, pfAssunto, pfMensagem);
}

QString TdmVeiculoCompartilhado::IniciaVendaFIB(int pfEmpresa, int pfRevenda, int pfProposta, const QString& pfVeiculo,
                                                double pfValor) {
  return FServidor->IniciaVendaFIB(pfEmpresa, pfRevenda, pfProposta, pfVeiculo, pfValor);
}

// pfProposta and pfPropostaFIB are separate numbers that travel side by side, with pfNegociacao
// between them. The other FIB calls use one or both: ReabrirVendaFIB takes only pfPropostaFIB,
// StatusVendaFIB only pfProposta.
QString TdmVeiculoCompartilhado::FechaVendaFIB(int pfEmpresa, int pfRevenda, int pfProposta, int pfNegociacao,
                                               int pfPropostaFIB, const QString& pfChassi,
                                               TDateTime pfDataProcessamento) {
  return FServidor->FechaVendaFIBStr(pfEmpresa, pfRevenda, pfProposta, pfNegociacao, pfPropostaFIB, pfChassi,
                                     DateTimeToStr(pfDataProcessamento));
}

QString TdmVeiculoCompartilhado::FechaVendaConfirmadaFIB(int pfEmpresa, int pfRevenda, int pfProposta,
                                                         int pfPropostaFIB, int pfStatus, const QString& pfChassi) {
  return FServidor->FechaVendaConfirmadaFIB(pfEmpresa, pfRevenda, pfProposta, pfPropostaFIB, pfStatus, pfChassi);
}

QString TdmVeiculoCompartilhado::ReabrirVendaFIB(int pfEmpresa, int pfRevenda, int pfPropostaFIB) {
  return FServidor->ReabrirVendaFIB(pfEmpresa, pfRevenda, pfPropostaFIB);
}

QString TdmVeiculoCompartilhado::StatusFIB(int pfEmpresa, int pfRevenda) {
  return FServidor->StatusFIB(pfEmpresa, pfRevenda);
}

int TdmVeiculoCompartilhado::StatusVendaFIB(int pfEmpresa, int pfRevenda, int pfProposta) {
  return FServidor->StatusVendaFIB(pfEmpresa, pfRevenda, pfProposta);
}

QString TdmVeiculoCompartilhado::VendasAndamentoFIB(int pfEmpresa, int pfRevenda) {
  return FServidor->VendasAndamentoFIB(pfEmpresa, pfRevenda);
}

QString TdmVeiculoCompartilhado::FaturaPedido(int pfEmpresa, int pfRevenda, int pfProposta, int pfNota,
                                              TDateTime pfDataProcessamento) {
  return FServidor->FaturaPedidoStr(pfEmpresa, pfRevenda, pfProposta, pfNota, DateTimeToStr(pfDataProcessamento));
}

QString TdmVeiculoCompartilhado::CancelaFaturamento(int pfEmpresa, int pfRevenda, int pfProposta, int pfNota) {
  return FServidor->CancelaFaturamento(pfEmpresa, pfRevenda, pfProposta, pfNota);
}

// The Sales methods from here on go straight to the server. They do not call ExisteSalesChrysler
// first and show no warning themselves, unlike the SalesChr group.
void TdmVeiculoCompartilhado::SalesAtualizaEstoque(int Empresa, int Revenda, const QString& Veiculo,
                                                   const QString& Operacao, TDateTime DataProcessamento) {
  FServidor->SalesAtualizaEstoqueStr(Empresa, Revenda, Veiculo, Operacao, DateTimeToStr(DataProcessamento));
}

void TdmVeiculoCompartilhado::SalesAtualizaPedido(int Empresa, int Revenda, int Proposta, const QString& Operacao) {
  FServidor->SalesAtualizaPedido(Empresa, Revenda, Proposta, Operacao);
}

void TdmVeiculoCompartilhado::SalesAtualizaReserva(int Empresa, int Revenda, const QString& Veiculo,
                                                   const QString& Operacao) {
  FServidor->SalesAtualizaReserva(Empresa, Revenda, Veiculo, Operacao);
}

void TdmVeiculoCompartilhado::SalesGeraCargaEstoqueOnline(bool UsaPrecoEdicao, bool UsaPrecoPacote, int Empresa,
                                                          int Revenda, const QString& BancoDados,
                                                          TDateTime DataProcessamento) {
  FServidor->SalesGeraCargaEstoqueOnlineStr(UsaPrecoEdicao, UsaPrecoPacote, Empresa, Revenda, BancoDados,
                                            DateTimeToStr(DataProcessamento));
}

// First of the accessor pairs that make server state look like properties of this module. Nothing
// is cached here, so a value set through one of them is seen by the server's next calculation, and
// a value changed by the server is seen by the next read.
int TdmVeiculoCompartilhado::GetiPvProposta() { return FServidor->GetiPvProposta(); }

void TdmVeiculoCompartilhado::SetiPvProposta(int Valor) { FServidor->SetiPvProposta(Valor); }

int TdmVeiculoCompartilhado::GetiPvNegociacao() { return FServidor->GetiPvNegociacao(); }

void TdmVeiculoCompartilhado::SetiPvNegociacao(int Valor) { FServidor->SetiPvNegociacao(Valor); }

int TdmVeiculoCompartilhado::GetiPvUsuario() { return FServidor->GetiPvUsuario(); }

void TdmVeiculoCompartilhado::SetiPvUsuario(int Valor) { FServidor->SetiPvUsuario(Valor); }

int TdmVeiculoCompartilhado::GetiPvIndicePagamento() { return FServidor->GetiPvIndicePagamento(); }

void TdmVeiculoCompartilhado::SetiPvIndicePagamento(int Valor) { FServidor->SetiPvIndicePagamento(Valor); }

// Calls a different server accessor from GetiPvProposta in spite of the similar name. The same
// goes for Negociacao and IndicePagamento, so do not replace one form with the other without
// checking the server class.
int TdmVeiculoCompartilhado::GetProposta() { return FServidor->GetProposta(); }

void TdmVeiculoCompartilhado::SetProposta(int Valor) { FServidor->SetProposta(Valor); }

int TdmVeiculoCompartilhado::GetNegociacao() { return FServidor->GetNegociacao(); }

void TdmVeiculoCompartilhado::SetNegociacao(int Valor) { FServidor->SetNegociacao(Valor); }

int TdmVeiculoCompartilhado::GetIndicePagamento() { return FServidor->GetIndicePagamento(); }

void TdmVeiculoCompartilhado::SetIndicePagamento(int Valor) { FServidor->SetIndicePagamento(Valor); }

int TdmVeiculoCompartilhado::GetMens_Proposta() { return FServidor->GetMens_Proposta(); }

void TdmVeiculoCompartilhado::SetMens_Proposta(int Valor) { FServidor->SetMens_Proposta(Valor); }

int TdmVeiculoCompartilhado::GetMens_UsuarioDestino() { return FServidor->GetMens_UsuarioDestino(); }

void TdmVeiculoCompartilhado::SetMens_UsuarioDestino(int Valor) { FServidor->SetMens_UsuarioDestino(Valor); }

// The server exchanges this date as text, so reading it means parsing. A date set through
// SettPvDataProcessamento comes back with no more precision than the text format holds.
TDateTime TdmVeiculoCompartilhado::GettPvDataProcessamento() {
  return StrToDateTime(FServidor->GettPvDataProcessamentoStr());
}

// Formats with DateTimeToStr, the counterpart of the StrToDateTime in the getter. The two must be
// changed together, or a stored date would no longer be read back correctly.
void TdmVeiculoCompartilhado::SettPvDataProcessamento(TDateTime Valor) {
  FServidor->SettPvDataProcessamentoStr(DateTimeToStr(Valor));
}

QString TdmVeiculoCompartilhado::GetMens_Assunto() { return FServidor->GetMens_Assunto(); }

void TdmVeiculoCompartilhado::SetMens_Assunto(const QString& Valor) { FServidor->SetMens_Assunto(Valor); }

QString TdmVeiculoCompartilhado::GetMens_Mensagem() { return FServidor->GetMens_Mensagem(); }

void TdmVeiculoCompartilhado::SetMens_Mensagem(const QString& Valor) { FServidor->SetMens_Mensagem(Valor); }

double TdmVeiculoCompartilhado::GetdPbValorVenda() { return FServidor->GetdPbValorVenda(); }

void TdmVeiculoCompartilhado::SetdPbValorVenda(double Valor) { FServidor->SetdPbValorVenda(Valor); }

double TdmVeiculoCompartilhado::GetdPbValorAuxiliar() { return FServidor->GetdPbValorAuxiliar(); }

void TdmVeiculoCompartilhado::SetdPbValorAuxiliar(double Valor) { FServidor->SetdPbValorAuxiliar(Valor); }

double TdmVeiculoCompartilhado::GetrPbDeflacaoPagamento() { return FServidor->GetrPbDeflacaoPagamento(); }

void TdmVeiculoCompartilhado::SetrPbDeflacaoPagamento(double Valor) { FServidor->SetrPbDeflacaoPagamento(Valor); }

// This pair and the Ori pair after it go to separate server accessors, as do the later
// Preco_Publico and Preco_PublicoOri. Setting one of them from here does not send the value to the
// others.
double TdmVeiculoCompartilhado::GetdPvPrecoPublico() { return FServidor->GetdPvPrecoPublico(); }

void TdmVeiculoCompartilhado::SetdPvPrecoPublico(double Valor) { FServidor->SetdPvPrecoPublico(Valor); }

double TdmVeiculoCompartilhado::GetdPvPrecoPublicoOri() { return FServidor->GetdPvPrecoPublicoOri(); }

void TdmVeiculoCompartilhado::SetdPvPrecoPublicoOri(double Valor) { FServidor->SetdPvPrecoPublicoOri(Valor); }

double TdmVeiculoCompartilhado::GetdPvFreteVenda() { return FServidor->GetdPvFreteVenda(); }

void TdmVeiculoCompartilhado::SetdPvFreteVenda(double Valor) { FServidor->SetdPvFreteVenda(Valor); }

double TdmVeiculoCompartilhado::GetdPvValorSeguro() { return FServidor->GetdPvValorSeguro(); }

void TdmVeiculoCompartilhado::SetdPvValorSeguro(double Valor) { FServidor->SetdPvValorSeguro(Valor); }

double TdmVeiculoCompartilhado::GetdPvValorFixo() { return FServidor->GetdPvValorFixo(); }

void TdmVeiculoCompartilhado::SetdPvValorFixo(double Valor) { FServidor->SetdPvValorFixo(Valor); }

double TdmVeiculoCompartilhado::GetBaseComissaoVendedor() { return FServidor->GetBaseComissaoVendedor(); }

void TdmVeiculoCompartilhado::SetBaseComissaoVendedor(double Valor) { FServidor->SetBaseComissaoVendedor(Valor); }

double TdmVeiculoCompartilhado::GetPrecoAVista() { return FServidor->GetPrecoAVista(); }

void TdmVeiculoCompartilhado::SetPrecoAVista(double Valor) { FServidor->SetPrecoAVista(Valor); }

double TdmVeiculoCompartilhado::GetBase_Financeiro() { return FServidor->GetBase_Financeiro(); }

void TdmVeiculoCompartilhado::SetBase_Financeiro(double Valor) { FServidor->SetBase_Financeiro(Valor); }

// Resembles GetdPvPrecoPublico but calls its own server method; Frete_Venda, Valor_Seguro and
// Valor_Auxiliar likewise have near namesakes among the accessors above.
double TdmVeiculoCompartilhado::GetPreco_Publico() { return FServidor->GetPreco_Publico(); }

void TdmVeiculoCompartilhado::SetPreco_Publico(double Valor) { FServidor->SetPreco_Publico(Valor); }

double TdmVeiculoCompartilhado::GetPreco_PublicoOri() { return FServidor->GetPreco_PublicoOri(); }

void TdmVeiculoCompartilhado::SetPreco_PublicoOri(double Valor) { FServidor->SetPreco_PublicoOri(Valor); }

double TdmVeiculoCompartilhado::GetFrete_Venda() { return FServidor->GetFrete_Venda(); }

void TdmVeiculoCompartilhado::SetFrete_Venda(double Valor) { FServidor->SetFrete_Venda(Valor); }

double TdmVeiculoCompartilhado::GetValor_Seguro() { return FServidor->GetValor_Seguro(); }

void TdmVeiculoCompartilhado::SetValor_Seguro(double Valor) { FServidor->SetValor_Seguro(Valor); }

double TdmVeiculoCompartilhado::GetValor_Venda_presente() { return FServidor->GetValor_Venda_presente(); }

void TdmVeiculoCompartilhado::SetValor_Venda_presente(double Valor) { FServidor->SetValor_Venda_presente(Valor); }

double TdmVeiculoCompartilhado::GetValor_Auxiliar() { return FServidor->GetValor_Auxiliar(); }

void TdmVeiculoCompartilhado::SetValor_Auxiliar(double Valor) { FServidor->SetValor_Auxiliar(Valor); }

// Start of the result figures, laid out as cost, profit and percentage, first with the ending H
// and then with P. The accessors are independent calls: setting a cost here does not recalculate
// the profit or the percentage in this module.
double TdmVeiculoCompartilhado::GetCV_Custo_Total_H() { return FServidor->GetCV_Custo_Total_H(); }

void TdmVeiculoCompartilhado::SetCV_Custo_Total_H(double Valor) { FServidor->SetCV_Custo_Total_H(Valor); }

double TdmVeiculoCompartilhado::GetCV_Lucro_H() { return FServidor->GetCV_Lucro_H(); }

void TdmVeiculoCompartilhado::SetCV_Lucro_H(double Valor) { FServidor->SetCV_Lucro_H(Valor); }

double TdmVeiculoCompartilhado::GetCV_Per_Lucro_H() { return FServidor->GetCV_Per_Lucro_H(); }

void TdmVeiculoCompartilhado::SetCV_Per_Lucro_H(double Valor) { FServidor->SetCV_Per_Lucro_H(Valor); }

double TdmVeiculoCompartilhado::GetCV_Custo_Total_P() { return FServidor->GetCV_Custo_Total_P(); }

void TdmVeiculoCompartilhado::SetCV_Custo_Total_P(double Valor) { FServidor->SetCV_Custo_Total_P(Valor); }

double TdmVeiculoCompartilhado::GetCV_Lucro_P() { return FServidor->GetCV_Lucro_P(); }

void TdmVeiculoCompartilhado::SetCV_Lucro_P(double Valor) { FServidor->SetCV_Lucro_P(Valor); }

double TdmVeiculoCompartilhado::GetCV_Per_Lucro_P() { return FServidor->GetCV_Per_Lucro_P(); }

void TdmVeiculoCompartilhado::SetCV_Per_Lucro_P(double Valor) { FServidor->SetCV_Per_Lucro_P(Valor); }

// The CVd_ accessors repeat the CV_ set with one letter of difference and go to their own server
// methods. Copying a line from the set above without changing that letter would compile and read
// or write the wrong figure.
double TdmVeiculoCompartilhado::GetCVd_Custo_Total_H() { return FServidor->GetCVd_Custo_Total_H(); }

void TdmVeiculoCompartilhado::SetCVd_Custo_Total_H(double Valor) { FServidor->SetCVd_Custo_Total_H(Valor); }

double TdmVeiculoCompartilhado::GetCVd_Lucro_H() { return FServidor->GetCVd_Lucro_H(); }

void TdmVeiculoCompartilhado::SetCVd_Lucro_H(double Valor) { FServidor->SetCVd_Lucro_H(Valor); }

double TdmVeiculoCompartilhado::GetCVd_Per_Lucro_H() { return FServidor->GetCVd_Per_Lucro_H(); }

void TdmVeiculoCompartilhado::SetCVd_Per_Lucro_H(double Valor) { FServidor->SetCVd_Per_Lucro_H(Valor); }

double TdmVeiculoCompartilhado::GetCVd_Custo_Total_P() { return FServidor->GetCVd_Custo_Total_P(); }

void TdmVeiculoCompartilhado::SetCVd_Custo_Total_P(double Valor) { FServidor->SetCVd_Custo_Total_P(Valor); }

double TdmVeiculoCompartilhado::GetCVd_Lucro_P() { return FServidor->GetCVd_Lucro_P(); }

void TdmVeiculoCompartilhado::SetCVd_Lucro_P(double Valor) { FServidor->SetCVd_Lucro_P(Valor); }

double TdmVeiculoCompartilhado::GetCVd_Per_Lucro_P() { return FServidor->GetCVd_Per_Lucro_P(); }

void TdmVeiculoCompartilhado::SetCVd_Per_Lucro_P(double Valor) { FServidor->SetCVd_Per_Lucro_P(Valor); }
