/*
 * Builds the client side of the billing module and ties it to a server module in the same process.
 * The constructor creates and names the datasets first, then SetaConexao creates the server and
 * binds each dataset to its provider by name, so the names must be final before that step. Server
 * operations are reached through thin forwarders. The customer rules at the end run their own SQL
 * through sdsAux, one shared dataset that each method closes, reloads and closes again.
 */
#include "billing/dmFaturamento.h"

#include <QHash>

#include "billing/dmFaturamentoServer.h"
#include "core/Aplicacao.h"
#include "core/ClientBinding.h"
#include "core/SQLDataSetQuarn.h"
#include "core/dmConexao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/Field.h"
#include "platform/ui/Dialogs.h"

TdmFaturamento* dmFaturamento = nullptr;

namespace {

// Client datasets spelled otherwise than their providers (the provider look-up ignores case).
const QHash<QString, QString>& NomesClientes() {
  // The keys must match the server's spelling exactly, since this look-up is case-sensitive.
  // Without its entry dspCodMunic would become cdsCodMunic, and a search for cdscodMunic would
  // depend on how FindComponentAs treats case.
  static const QHash<QString, QString> nomes = {
      {QStringLiteral("dspCodMunic"), QStringLiteral("cdscodMunic")},
      {QStringLiteral("dspOperacaoEVa"), QStringLiteral("cdsOperacaoEVA")},
      {QStringLiteral("dspRateioDespesacompra"), QStringLiteral("cdsRateioDespesaCOMPRA")},
      {QStringLiteral("dSpMovtoNotaItemBiTribut"), QStringLiteral("cdsMovtoNotaItemBiTribut")},
  };
  return nomes;
}

}  // namespace

TdmFaturamento::TdmFaturamento(TComponent* AOwner) : TComponent(AOwner) {
  SetName(QStringLiteral("dmFaturamento"));
  // Only the first instance becomes the global one; a later instance leaves it alone.
  if (!dmFaturamento) dmFaturamento = this;
  try {
    CriaComponentes();
    DataModuleCreate(this);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the global pointer
    // has to be cleared here or it would point at freed memory.
    if (dmFaturamento == this) dmFaturamento = nullptr;
    throw;
  }
}

TdmFaturamento::~TdmFaturamento() {
  // The client datasets go before the server module whose providers they use.
  for (int i = ComponentCount() - 1; i >= 0; --i)
    if (auto* cds = dynamic_cast<TClientDataSet*>(Components(i))) cds->Close();
  if (dmFaturamento == this) dmFaturamento = nullptr;
}

void TdmFaturamento::CriaComponentes() {
  for (const QString& provedor : TdmFaturamentoServer::NomesProvedores()) {
    auto* cds = new TClientDataSet(this);
    // The default rule swaps the three-letter prefix: dspConCliente gives cdsConCliente. Names
    // listed in NomesClientes replace that result.
    cds->SetName(NomesClientes().value(provedor, QStringLiteral("cds") + provedor.mid(3)));
  }
  auto criaSds = [this](const char* nome) {
    auto* sds = new TSQLDataSetQuarn(this);
    sds->SetName(QString::fromLatin1(nome));
    return sds;
  };
  sdsAux = criaSds("sdsAux");
  sdsBux = criaSds("sdsBux");
  sdsAuxB = criaSds("sdsAuxB");
  sdsCon = criaSds("sdsCon");
  cdsDespesaRateioCalc = new TClientDataSet(this);
  cdsDespesaRateioCalc->SetName(QStringLiteral("cdsDespesaRateioCalc"));
  cdsCamposObr2 = new TClientDataSet(this);
  cdsCamposObr2->SetName(QStringLiteral("cdsCamposObr2"));

  // These members are shortcuts to datasets made by the loop above, so they can be looked up only
  // after it. The module owns the datasets; the pointers do not.
  cdsConCliente = Cds(QStringLiteral("cdsConCliente"));
  cdsConVeiculo = Cds(QStringLiteral("cdsConVeiculo"));
  cdsCategoriaCliente = Cds(QStringLiteral("cdsCategoriaCliente"));
  cdsIncluiCliente = Cds(QStringLiteral("cdsIncluiCliente"));
  // Relies on the server listing a provider for cdsConCliente, because the look-up gives nullptr
  // for an unknown name.
  cdsConCliente->AfterOpen = [this](TDataSet& d) { cdsConClienteAfterOpen(d); };
  LigaRegrasCadastros();
}

TClientDataSet* TdmFaturamento::Cds(const QString& Nome) const { return FindComponentAs<TClientDataSet>(Nome); }

void TdmFaturamento::DataModuleCreate(TComponent* /*Sender*/) { SetaConexao(Aplicacao); }

void TdmFaturamento::SetaConexao(TComponent* /*apl*/) {
  // The server has to exist before the loop, which binds every dataset to it.
  FServidor = new TdmFaturamentoServer(this);
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* cds = dynamic_cast<TClientDataSet*>(Components(i));
    // The module also owns components that are not client datasets, the server module among them;
    // they are passed over.
    if (!cds) continue;
    cds->SetRemoteServer(nullptr);
    if (auto* sds = dynamic_cast<TSQLDataSetQuarn*>(cds)) {
      // Command datasets also need a connection for their own SQL. They get the connection
      // module's, or none when that module does not exist.
      sds->SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
      sds->SetTecnologia(tClientServer);
    }
    // The prefix is replaced where it first stands, case-sensitively; the provider is found
    // ignoring case.
    BindClientDataSet(*cds, *FServidor, false);
    // A handler already assigned is kept, and such a dataset is then not bound again through
    // cdsPadraoBeforeOpen.
    if (!cds->BeforeOpen) cds->BeforeOpen = [this](TDataSet& d) { cdsPadraoBeforeOpen(d); };
  }
  FServidor->CriadmServer();
  bPbSenhaAlterada = false;
}

void TdmFaturamento::cdsPadraoBeforeOpen(TDataSet& DataSet) {
  if (auto* cds = dynamic_cast<TClientDataSet*>(&DataSet))
    if (FServidor) BindClientDataSet(*cds, *FServidor, false);
}

// Without an application object no form can be requested and the result is 0.
int TdmFaturamento::ShowModalQuarn() { return Aplicacao ? Aplicacao->SolicitaFormularioWeb(*this) : 0; }

void TdmFaturamento::cdsConClienteAfterOpen(TDataSet& DataSet) {
  // Both columns are looked up with FindField, so a result set lacking either one is accepted and
  // only the field present is formatted.
  if (TField* f = DataSet.FindField(QStringLiteral("CPF"))) f->SetDisplayFormat(QStringLiteral("000 000 000-00"));
  if (TField* f = DataSet.FindField(QStringLiteral("CGC")))
    f->SetEditMask(QStringLiteral("00 000 000/0000-00;0;_"));
}

// ---- Forwarders ----

int TdmFaturamento::ValidarAlteracaoNotaFiscal(int pEmpresa, int pRevenda, int pNumeroNotaFiscal, int pContador,
                                               const QString& pSerie, const QString& pTipoTransacao,
                                               TSQLConnection* Conexao, QVariant& pMensagem) {
  // The result comes from the server unchanged, and pMensagem is passed by reference so that the
  // server writes straight into the caller's variable.
  return FServidor->ValidarAlteracaoNotaFiscal(pEmpresa, pRevenda, pNumeroNotaFiscal, pContador, pSerie, pTipoTransacao,
                                               Conexao, pMensagem);
}

bool TdmFaturamento::VerificaObrigaCamposCliente(const QString& Categoria) {
  return FServidor->VerificaObrigaCamposCliente(Categoria);
}

bool TdmFaturamento::ValidarChaveNFe(const QString& pChaveNFe, const QString& pUFCliente, const QString& pAnoMes,
                                     const QString& pModeloNFe, const QString& pSerieNota, const QString& pNumeroNota,
                                     int pCliente, QString& pMensagem) {
  return FServidor->ValidarChaveNFe(pChaveNFe, pUFCliente, pAnoMes, pModeloNFe, pSerieNota, pNumeroNota, pCliente,
                                    pMensagem);
}

bool TdmFaturamento::BuscaDadosNotaOrigem(const QString& pChaveNFe, QString& pRevenda, QString& pOrigem,
                                          QString& pDepto) {
  return FServidor->BuscaDadosNotaOrigem(pChaveNFe, pRevenda, pOrigem, pDepto);
}

// ---- Customer rules ----

bool TdmFaturamento::ExisteCPFCNPJ(const QString& sPfCodigo, const QString& sPfTipoPessoa, int iPfCliente) {
  // A blank code is no duplicate; without this test it would be compared with other customers'
  // rows.
  if (sPfCodigo.trimmed().isEmpty()) return false;
  // Exactly "F" searches the CPF table; any other type, an empty one included, searches by CNPJ.
  // Both queries leave out iPfCliente, so a customer does not clash with its own record.
  const bool fisica = sPfTipoPessoa == QLatin1String("F");
  const QString sql = fisica ? QStringLiteral(
                                   "select FCL.CLIENTE, FCL.NOME from FAT_PESSOA_FISICA FPF join FAT_CLIENTE FCL on "
                                   "FCL.CLIENTE = FPF.CLIENTE where FPF.CPF = :Codigo and FCL.CLIENTE <> :Cliente")
                             : QStringLiteral(
                                   "select FCL.CLIENTE, FCL.NOME from FAT_PESSOA_JURIDICA FPJ join FAT_CLIENTE FCL on "
                                   "FCL.CLIENTE = FPJ.CLIENTE where FPJ.CGC = :Codigo and FCL.CLIENTE <> :Cliente");
  sdsAux->Close();
  sdsAux->SetCommandText(sql);
  // sdsAux is shared, so parameters left by the previous command are removed before this one's are
  // added.
  sdsAux->Params().Clear();
  // Only outer blanks are removed. Punctuation stays, so the code must arrive in the form the
  // tables store.
  sdsAux->Params().CreateParam(ftString, QStringLiteral("Codigo")).SetAsString(sPfCodigo.trimmed());
  sdsAux->Params().CreateParam(ftInteger, QStringLiteral("Cliente")).SetAsInteger(iPfCliente);
  sdsAux->Open();
  const bool existe = !sdsAux->IsEmpty();
  // The warning reads the current row and must come before Close. If several customers hold the
  // code, only the first row returned is named.
  if (existe)
    MessageDlg(QStringLiteral("CPF/CNPJ já cadastrado para o cliente [") +
                   sdsAux->FieldByName(QStringLiteral("CLIENTE"))->AsString() + QStringLiteral("] ") +
                   sdsAux->FieldByName(QStringLiteral("NOME"))->AsString(),
               mtWarning, mbOKOnly);
  sdsAux->Close();
  return existe;
}

void TdmFaturamento::CarregaCamposObrigatorios(const QString& Tabela) {
  // The list is closed and its field definitions cleared before they are added again, so a second
  // call does not define the columns twice.
  cdsCamposObr2->Close();
  cdsCamposObr2->FieldDefs().Clear();
  cdsCamposObr2->FieldDefs().Add(QStringLiteral("NOME_CAMPO"), ftString, 40);
  cdsCamposObr2->FieldDefs().Add(QStringLiteral("DESCRICAO_CAMPO"), ftString, 40);
  // Creates the list empty and open, ready for Append; a table with no mandatory fields leaves it
  // that way.
  cdsCamposObr2->CreateDataSet();
  sdsAux->Close();
  sdsAux->SetCommandText(
      QStringLiteral("select NOME_CAMPO, DESCRICAO_CAMPO from FAT_CAMPOS_OBRIGATORIOS where TABELA = :Tabela and "
                     "OBRIGATORIO = 'S'"));
  sdsAux->Params().Clear();
  sdsAux->Params().CreateParam(ftString, QStringLiteral("Tabela")).SetAsString(Tabela);
  sdsAux->Open();
  for (sdsAux->First(); !sdsAux->Eof(); sdsAux->Next()) {
    cdsCamposObr2->Append();
    // The field name is trimmed so that padding blanks cannot spoil a comparison by name, while
    // the description is copied as it stands.
    cdsCamposObr2->FieldByName(QStringLiteral("NOME_CAMPO"))
        ->SetAsString(sdsAux->FieldByName(QStringLiteral("NOME_CAMPO"))->AsString().trimmed());
    cdsCamposObr2->FieldByName(QStringLiteral("DESCRICAO_CAMPO"))
        ->SetAsString(sdsAux->FieldByName(QStringLiteral("DESCRICAO_CAMPO"))->AsString());
    cdsCamposObr2->Post();
  }
  sdsAux->Close();
}
