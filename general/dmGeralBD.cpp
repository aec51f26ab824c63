/*
 * Holds the client datasets behind the parts lists, the user messages and the monthly objective
 * and cost tables, with the handlers that prepare fields, compute row values, apply changes and
 * pass them to the audit log. The constructor creates the components first, because SetaConexao
 * then walks them to bind each one and resets the session state. The first opening that finds
 * dmGeral builds the persistent fields from templates without rows; later openings only bind
 * again. In the parts picker, opening collects the running promotions and each calculated row uses
 * them. A deletion is audited from a copy taken beforehand in cdsLcDelete.
 */
#include "general/dmGeralBD.h"

#include <QLoggingCategory>
#include <functional>

#include "core/Aplicacao.h"
#include "core/ClientBinding.h"
#include "core/SQLDataSetQuarn.h"
#include "core/dmConexao.h"
#include "general/dmGeral.h"
#include "general/dmGeralBDServer.h"
#include "general/dmGeralServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SQLDataSet.h"
#include "platform/rtl/SysUtils.h"

Q_LOGGING_CATEGORY(lcGeralBD, "quarn.general.bd")

TdmGeralBD* dmGeralBD = nullptr;

namespace {

const QString kMascaraQtd = QStringLiteral("###,###,##0.000");
const QString kMascaraValor = QStringLiteral("###,###,##0.00");
const QString kMascaraPct = QStringLiteral("###,##0.00");

// Templates whose result has no row: they give the persistent fields their shape.
const char* const kTemplateAlternativa =
    "select PIA.EMPRESA, PIA.ITEM_ESTOQUE, PIA.ITEM_ESTOQUE_REFERENCIADO, PIA.COD_REFERENCIA_MBB, "
    "PIE.ITEM_ESTOQUE_PUB, PIE.PRECO_PUBLICO_ATUAL as PRECO, PIE.PRECO_ALTERNATIVO, PIR.REVENDA "
    "from PEC_ITEM_ALTERNATIVO PIA "
    "join PEC_ITEM_ESTOQUE PIE on PIE.EMPRESA = PIA.EMPRESA and PIE.ITEM_ESTOQUE = PIA.ITEM_ESTOQUE_REFERENCIADO "
    "left join PEC_ITEM_REVENDA PIR on PIR.EMPRESA = PIA.EMPRESA and PIR.ITEM_ESTOQUE = PIA.ITEM_ESTOQUE_REFERENCIADO "
    "where PIA.EMPRESA = 0 and PIA.ITEM_ESTOQUE = 0";

// The picker list's shape: every command that opens cdsSelPeca returns these columns (the
// server's design-time command too).
const char* const kTemplateSelPeca =
    "select PIE.ITEM_ESTOQUE, PIE.ITEM_ESTOQUE_PUB, PIE.ITEM_EDICAO, PIE.DES_ITEM_ESTOQUE, PIE.GRUPO_DESCONTO, "
    "PIE.ITEM_ESTOQUE_SUBSTITUTO, PIE.UNIDADE_MEDIDA, PIE.UTILIZACAO_ITEM, PIE.PRECO_PUBLICO_ATUAL as PRECO, "
    "PIE.PRECO_GARANTIA, PIE.PRECO_A_VISTA, PIE.GRUPO, PIE.ALIQUOTA_IPI, PGD.PCT_DESCONTO_VENDA, PGD.PCT_DESCONTO, "
    "PIE.PRECO_ALTERNATIVO, PIE.CODIGO_TRIBUTACAO_S, 'N' as TEM_PROMOCAO, cast(0 as numeric(5,2)) as MVA, "
    "cast(0 as double precision) as DISPONIVEL, cast(0 as double precision) as PRECO_ACRESCIMO_PARTILHA, "
    "cast(0 as double precision) as QTD_PERTENCE_TERCEIROS, cast(0 as double precision) as QTD_CLIENTE_CWS, "
    "cast(0 as double precision) as QTD_ESTOQUE_PADRAO, "
    "(select first 1 ALT.ITEM_ESTOQUE_PUB from PEC_ITEM_ESTOQUE ALT where ALT.EMPRESA = PIE.EMPRESA and "
    "ALT.ITEM_ESTOQUE = (select min(PIA.ITEM_ESTOQUE_REFERENCIADO) from PEC_ITEM_ALTERNATIVO PIA where "
    "PIA.EMPRESA = PIE.EMPRESA and PIA.ITEM_ESTOQUE = PIE.ITEM_ESTOQUE)) as ITEM_PUB_REFERENCIADO, "
    "case when PIE.DRT_MBB = 'S' then 'Sim' else 'Não' end as DRT_MBB, PIE.SITUACAO, PIE.ORIGEM_PECA "
    "from PEC_ITEM_ESTOQUE PIE "
    "left join NIS_ITEM_ESTOQUE NIS on NIS.EMPRESA = PIE.EMPRESA and NIS.ITEM_ESTOQUE = PIE.ITEM_ESTOQUE "
    "left join PEC_GRUPO_DESCONTO PGD on PGD.EMPRESA = PIE.EMPRESA and PGD.GRUPO_DESCONTO = PIE.GRUPO_DESCONTO "
    "left join PEC_GRUPO PGR on PGR.EMPRESA = PIE.EMPRESA and PGR.MARCA = PIE.MARCA and PGR.GRUPO = PIE.GRUPO "
    "join PEC_ITEM_REVENDA PIR on PIR.EMPRESA = PIE.EMPRESA and PIR.ITEM_ESTOQUE = PIE.ITEM_ESTOQUE "
    "where PIE.ITEM_ESTOQUE = -1";

// Columns of the picker list whose values each row computes.
const char* const kCamposCalculadosSelPeca[] = {"TEM_PROMOCAO", "DISPONIVEL", "PRECO_ACRESCIMO_PARTILHA"};

// Gives both message lists their fields, the received and the sent one.
const char* const kTemplateMensagem =
    "select * from GER_MENSAGEM where DTA_MENSAGEM is null AND USUARIO_ORIGEM = -1 AND USUARIO_DESTINO = -1";

// Stores a value computed for the row; only calculated fields take values while calculating.
void Guarda(TDataSet& ds, const char* nome, const QVariant& v) {
  // A column the current command does not return, or one that is a plain data field, is passed
  // over without an error, so callers can store the full set of results whatever the list
  // contains.
  TField* f = ds.FindField(QLatin1String(nome));
  if (f && f->Calculated()) f->SetValue(v);
}

// The field's shown text comes from texto (when the dataset has the field).
void LigaTexto(TDataSet& ds, const char* nome, std::function<QString(TField&)> texto) {
  if (TField* f = ds.FindField(QLatin1String(nome))) f->OnGetText = std::move(texto);
}

// An absent field is skipped here too, which lets one after-open handler serve datasets with
// different columns.
void Formato(TDataSet& ds, const char* nome, const QString& mascara) {
  if (TField* f = ds.FindField(QLatin1String(nome))) f->SetDisplayFormat(mascara);
}

void Rotulo(TDataSet& ds, const char* nome, const QString& rotulo, int largura) {
  if (TField* f = ds.FindField(QLatin1String(nome))) {
    f->SetDisplayLabel(rotulo);
    f->SetDisplayWidth(largura);
  }
}

QString TextoCampo(const TField* f) { return f ? f->AsString() : QString(); }

// Gives the value the row had before its change, converted by the field's own type. When no old
// value exists the current text is used, and a missing field gives an empty string, so a key built
// from these parts keeps its number of separators.
QString TextoValorAntigo(TDataSet& ds, const char* nome) {
  const TField* f = ds.FindField(QLatin1String(nome));
  if (!f) return QString();
  const QVariant v = f->OldValue();
  return v.isValid() ? TField::ValueToString(v, f->DataType()) : f->AsString();
}

}  // namespace

TdmGeralBD::TdmGeralBD(TComponent* AOwner) : TComponent(AOwner) {
  SetName(QStringLiteral("dmGeralBD"));
  // The first instance becomes the global one; a further instance works on its own members and
  // leaves the pointer alone. The destructor clears the pointer under the same condition.
  if (!dmGeralBD) dmGeralBD = this;
  // Must come before DataModuleCreate: SetaConexao binds what it finds in the component list,
  // which is empty until this call.
  CriaComponentes();
  DataModuleCreate(this);
}

TdmGeralBD::~TdmGeralBD() {
  DataModuleDestroy(this);
  if (dmGeralBD == this) dmGeralBD = nullptr;
}

void TdmGeralBD::CriaComponentes() {
  // Passing this as owner puts the dataset in the module's component list, where SetaConexao looks
  // for it.
  const auto cds = [this](const char* nome) {
    auto* d = new TClientDataSet(this);
    d->SetName(QLatin1String(nome));
    return d;
  };
  const auto sds = [this](const char* nome) {
    auto* d = new TSQLDataSetQuarn(this);
    d->SetName(QLatin1String(nome));
    return d;
  };
  cdsRevenda = cds("cdsRevenda");
  cdsDetPeca = cds("cdsDetPeca");
  cdsAlternativa = cds("cdsAlternativa");
  cdsSelPeca = cds("cdsSelPeca");
  cdsKitCon = cds("cdsKitCon");
  cdsMensagemRec = cds("cdsMensagemRec");
  cdsMensagemEnv = cds("cdsMensagemEnv");
  cdsPrecoRegiao = cds("cdsPrecoRegiao");
  cdsObjetivoDepartamento = cds("cdsObjetivoDepartamento");
  cdscustoRentabilidade = cds("cdscustoRentabilidade");
  cdsCustoRentabilidadeLote = cds("cdsCustoRentabilidadeLote");
  sdsMensagemRec2 = sds("sdsMensagemRec2");
  sdsSelPeca2 = sds("sdsSelPeca2");
  sdsItensPromo = sds("sdsItensPromo");
  sdsAux = sds("sdsAux");
  cdsLcDelete = cds("cdsLcDelete");

  cdsRevenda->BeforeOpen = [this](TDataSet& d) { cdsPadraoBeforeOpen(d); };
  // The available counter stock is shown in the stock, alternative and kit lists.
  cdsRevenda->AfterOpen = [this](TDataSet& d) {
    // The text callback is attached after opening, when the fields of the result exist. It
    // replaces the shown text only; the stored value of DISPONIVEL stays as it came.
    LigaTexto(d, "DISPONIVEL", [this](TField& f) { return cdsRevendaDISPONIVELGetText(f); });
  };
  cdsAlternativa->AfterOpen = [this](TDataSet& d) {
    LigaTexto(d, "DISPONIVEL", [this](TField& f) { return cdsAlternativaDISPONIVELGetText(f); });
  };
  cdsKitCon->AfterOpen = [this](TDataSet& d) {
    LigaTexto(d, "DISPONIVEL", [this](TField& f) { return cdsKitConDISPONIVELGetText(f); });
  };
  // The picker has its own opening hook, which calls cdsPadraoBeforeOpen itself before it loads
  // the promotions.
  cdsSelPeca->BeforeOpen = [this](TDataSet& d) { cdsSelPecaBeforeOpen(d); };
  cdsSelPeca->OnCalcFields = [this](TDataSet& d) { cdsSelPecaCalcFields(d); };
  cdsSelPeca->AfterOpen = [this](TDataSet& d) { cdsSelPecaAfterOpen(d); };
  cdsDetPeca->AfterOpen = [this](TDataSet& d) { cdsDetPecaAfterOpen(d); };
  // Received and sent messages share every handler, so the handlers must work from the dataset
  // they are given and not from a fixed member.
  for (TClientDataSet* m : {cdsMensagemRec, cdsMensagemEnv}) {
    m->BeforeOpen = [this](TDataSet& d) { cdsPadraoBeforeOpen(d); };
    m->AfterOpen = [this](TDataSet& d) { cdsMensagemAfterOpen(d); };
    m->OnCalcFields = [this](TDataSet& d) { cdsMensagemCalcFields(d); };
    m->BeforePost = [this](TDataSet& d) { cdsMensagemBeforePost(d); };
    m->BeforeDelete = [this](TDataSet& d) { cdsMensagemBeforeDelete(d); };
    m->AfterDelete = [this](TDataSet& d) { cdsMensagemAfterDelete(d); };
  }
  // One set of handlers serves the three tables. They tell them apart by comparing the dataset's
  // address, in TabelaObjetivo, ChaveObjetivo, cdsObjetivoBeforePost and cdsObjetivoAfterOpen; a
  // further table added to this loop needs a case in each.
  for (TClientDataSet* o : {cdsObjetivoDepartamento, cdscustoRentabilidade, cdsCustoRentabilidadeLote}) {
    o->BeforePost = [this](TDataSet& d) { cdsObjetivoBeforePost(d); };
    o->AfterPost = [this](TDataSet& d) { cdsObjetivoAfterPost(d); };
    o->AfterCancel = [this](TDataSet& d) { cdsObjetivoAfterCancel(d); };
    o->BeforeDelete = [this](TDataSet& d) { cdsObjetivoBeforeDelete(d); };
    o->AfterDelete = [this](TDataSet& d) { cdsObjetivoAfterDelete(d); };
    o->AfterOpen = [this](TDataSet& d) { cdsObjetivoAfterOpen(d); };
  }
}

void TdmGeralBD::DataModuleCreate(TComponent* /*Sender*/) { SetaConexao(); }

void TdmGeralBD::DataModuleDestroy(TComponent* /*Sender*/) {
  Promocoes.clear();
  Validades.clear();
}

void TdmGeralBD::Vincula(TClientDataSet& cds) {
  // Without a server object the dataset is left as it is. The check runs on each opening, so a
  // dataset can still be bound later.
  if (dmGeralBDServer) BindClientDataSet(cds, *dmGeralBDServer, false);
}

// Puts the module back to its starting state for the current connection: rebinds the datasets,
// forces the fields to be prepared again and clears promotions, policy percentages and the values
// kept from the last calculated part. It can be called again after construction.
void TdmGeralBD::SetaConexao() {
  if (!dmGeralBDServer) new TdmGeralBDServer(this);  // the shared instance
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* cds = dynamic_cast<TClientDataSet*>(Components(i));
    // cdsLcDelete receives its rows through SetData from the dataset being deleted from, so it
    // takes no part in the binding.
    if (!cds || cds == cdsLcDelete) continue;
    cds->SetRemoteServer(nullptr);
    if (auto* quarn = dynamic_cast<TSQLDataSetQuarn*>(cds)) {
      quarn->SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
      quarn->SetTecnologia(tClientServer);
    }
    Vincula(*cds);
    // Fills only an empty hook. Overwriting would take the promotion loading away from cdsSelPeca,
    // whose own hook already includes the standard one.
    if (!cds->BeforeOpen) cds->BeforeOpen = [this](TDataSet& d) { cdsPadraoBeforeOpen(d); };
  }
  // Makes the next opening build the persistent fields anew.
  dtsspreparados = false;
  Promocoes.clear();
  Validades.clear();
  sPbValorizacao.clear();
  dPbPctPolitica1Gar = dPbPctPolitica2Gar = dPbPctPolitica3Gar = dPbPctPolitica4Gar = 0;
  iPvItemEstoque = 0;
  dPvDisponivel = 0;
  dPvPrecoCusto = 0;
  bPbUtilizaPoliticaItem = false;
  iPbDepartamento = 0;
}

void TdmGeralBD::cdsPadraoBeforeOpen(TDataSet& DataSet) {
  // Fields are prepared before this dataset is bound, and both steps happen ahead of the actual
  // opening. After the first successful run PreparaCampos returns at once, so the cost is paid a
  // single time per SetaConexao.
  PreparaCampos();
  if (auto* cds = dynamic_cast<TClientDataSet*>(&DataSet)) Vincula(*cds);
}

void TdmGeralBD::PreparaCampos() {
  // While dmGeral does not exist the flag stays false, so a later opening tries again.
  if (dtsspreparados || !dmGeral) return;
  dtsspreparados = true;  // set first: the openings below pass through the open hook again
  try {
    // The template call comes first for each dataset, since it creates the data fields; calculated
    // and lookup fields are then added to that set.
    dmGeral->PreparaCamposSds(QLatin1String(kTemplateAlternativa), *cdsAlternativa, false);
    dmGeral->IncluiCampoFloatCalculado(*cdsAlternativa, QStringLiteral("DISPONIVEL"), QStringLiteral("###,###,##0.00"),
                                       QStringLiteral("Disponível"), 2)
        ->OnGetText = [this](TField& f) { return cdsAlternativaDISPONIVELGetText(f); };

    dmGeral->PreparaCamposSds(QLatin1String(kTemplateSelPeca), *cdsSelPeca, false);
    // The promotion flag, the availability and the surcharged price are worked out for each row
    // (cdsSelPecaCalcFields): the list's columns of those names only hold their places.
    for (const char* nome : kCamposCalculadosSelPeca)
      cdsSelPeca->FieldByName(QLatin1String(nome))->SetFieldKind(fkInternalCalc);
    // This field and the four that follow have no column in the select. cdsSelPecaCalcFields fills
    // them from the results of AtualizaSelPeca.
    dmGeral->IncluiCampoFloatCalculado(*cdsSelPeca, QStringLiteral("PRECO_REAL"), kMascaraValor,
                                       QStringLiteral("Preço Real"), 2);
    dmGeral->IncluiCampoFloatCalculado(*cdsSelPeca, QStringLiteral("PRC_CUSTO"), kMascaraValor,
                                       QStringLiteral("Preço Custo"), 2)
        ->OnGetText = [this](TField& f) { return cdsSelPecaPRC_CUSTOGetText(f); };
    dmGeral->IncluiCampoFloatCalculado(*cdsSelPeca, QStringLiteral("GIRO_IDEAL"), QStringLiteral("###,##0.00"),
                                       QStringLiteral("Giro"), 2);
    dmGeral->IncluiCampoFloatCalculado(*cdsSelPeca, QStringLiteral("PRAZO_ENTREGA"), QStringLiteral("#####0"),
                                       QStringLiteral("Prazo"), 2);
    dmGeral->IncluiCampoStringCalculado(*cdsSelPeca, QStringLiteral("CL_ABC123"), QStringLiteral("CL"), 2);

    dmGeral->PreparaCamposSds(QLatin1String(kTemplateMensagem), *cdsMensagemRec, false);
    // Filled by cdsMensagemCalcFields from SITUACAO.
    dmGeral->IncluiCampoStringCalculado(*cdsMensagemRec, QStringLiteral("LIDA"), QStringLiteral("Lida"), 1);
    // The two lists look up opposite ends of a message: a received one shows the login behind
    // USUARIO_ORIGEM, a sent one the login behind USUARIO_DESTINO. Both read cdsUsuarioCon, which
    // cdsMensagemAfterOpen opens when needed.
    dmGeral->IncluiCampoStringLookUp(*cdsMensagemRec, *dmGeral->cdsUsuarioCon, QStringLiteral("ENVIADOPOR"),
                                     QStringLiteral("De"), QStringLiteral("USUARIO_ORIGEM"), QStringLiteral("USUARIO"),
                                     QStringLiteral("LOGIN"), 15);
    dmGeral->PreparaCamposSds(QLatin1String(kTemplateMensagem), *cdsMensagemEnv, true);
    dmGeral->IncluiCampoStringCalculado(*cdsMensagemEnv, QStringLiteral("LIDA"), QStringLiteral("Lida"), 1);
    dmGeral->IncluiCampoStringLookUp(*cdsMensagemEnv, *dmGeral->cdsUsuarioCon, QStringLiteral("ENVIADOPARA"),
                                     QStringLiteral("Para"), QStringLiteral("USUARIO_DESTINO"),
                                     QStringLiteral("USUARIO"), QStringLiteral("LOGIN"), 15);
  } catch (...) {
    // Undoes the early flag so that the next opening prepares the fields again; the opening in
    // progress still fails with the original exception.
    dtsspreparados = false;
    throw;
  }
}

int TdmGeralBD::ShowModalQuarn() { return Aplicacao ? Aplicacao->SolicitaFormularioWeb(*this) : 0; }

void TdmGeralBD::RetornaPercAcrePartilha(int pCFOP, const QString& pUFCliente, double& pPercAcrescimoPartilha) {
  // Forwards without testing the pointer, as AtualizaSelPeca does, so both rely on SetaConexao
  // having run. The percentage comes back through the reference.
  dmGeralBDServer->RetornaPercAcrePartilha(pCFOP, pUFCliente, pPercAcrescimoPartilha);
}

// The seven leading references are results and the remaining parameters are inputs. A negative
// dLcPctPoliticaOrigem is what cdsSelPecaCalcFields sends when no origin policy was found.
void TdmGeralBD::AtualizaSelPeca(double& pGiroIdeal, double& pPrecoReal, double& pPrecoCusto, double& pDisponivel,
                                 int& pPrazoEntrega, QString& pClABC123, QString& pTemPromocao, int pItemEstoque,
                                 int pItemEstoqueSubstituto, bool pPreco, const QString& pValorizacao,
                                 const QString& pPromocoes, double pPctPolitica1Gar, double pPctPolitica2Gar,
                                 double pPctPolitica3Gar, double pPctPolitica4Gar, double pValPreco,
                                 bool pUtilizaPoliticaItem, int pDepartamento, double dLcPctPoliticaOrigem) {
  dmGeralBDServer->AtualizaSelPeca(pGiroIdeal, pPrecoReal, pPrecoCusto, pDisponivel, pPrazoEntrega, pClABC123,
                                   pTemPromocao, pItemEstoque, pItemEstoqueSubstituto, pPreco, pValorizacao, pPromocoes,
                                   pPctPolitica1Gar, pPctPolitica2Gar, pPctPolitica3Gar, pPctPolitica4Gar, pValPreco,
                                   pUtilizaPoliticaItem, pDepartamento, dLcPctPoliticaOrigem);
}

// ---------------------------------------------------------------- availability texts

QString TdmGeralBD::TextoDisponivel(int empresa, int revenda, int item, const QString& area) {
  // Starts at zero and goes back to zero after an exception, so a missing server or a failed read
  // shows 0,000 and leaves just a log entry; the list itself still displays.
  double disponivel = 0;
  try {
    if (dmGeralServer)
      disponivel = dmGeralServer->MovimentaItem(dmConexao ? dmConexao->SQLConnection : nullptr, empresa, revenda, item,
                                                QStringLiteral("DISPONIVEL"), area, 0, true);
  } catch (const std::exception& e) {
    qCInfo(lcGeralBD) << "Disponível do item" << item << "não lido:" << e.what();
    disponivel = 0;
  }
  // A negative balance is shown as zero: -2.5 gives 0,000, while 2.5 is formatted with three
  // decimals.
  return disponivel < 0 ? QStringLiteral("0,000") : FormatFloat(kMascaraQtd, disponivel);
}

QString TdmGeralBD::cdsRevendaDISPONIVELGetText(TField& Sender) {
  TDataSet& ds = *Sender.DataSet();
  // Company, branch and part all come from the row, so a list spanning several branches shows the
  // stock of each one.
  return TextoDisponivel(ds.FieldByName(QStringLiteral("EMPRESA"))->AsInteger(),
                         ds.FieldByName(QStringLiteral("REVENDA"))->AsInteger(),
                         ds.FieldByName(QStringLiteral("ITEM_ESTOQUE"))->AsInteger(), QStringLiteral("BALCAO"));
}

QString TdmGeralBD::cdsAlternativaDISPONIVELGetText(TField& Sender) {
  TDataSet& ds = *Sender.DataSet();
  // Asks for the referenced part, which is the alternative itself, and not for ITEM_ESTOQUE, the
  // part it stands in for.
  return TextoDisponivel(
      ds.FieldByName(QStringLiteral("EMPRESA"))->AsInteger(), ds.FieldByName(QStringLiteral("REVENDA"))->AsInteger(),
      ds.FieldByName(QStringLiteral("ITEM_ESTOQUE_REFERENCIADO"))->AsInteger(), QStringLiteral("BALCAO"));
}

QString TdmGeralBD::cdsKitConDISPONIVELGetText(TField& Sender) {
  TDataSet& ds = *Sender.DataSet();
  // The branch is taken from the session here, while company and part come from the kit row under
  // its prefixed column names.
  return TextoDisponivel(ds.FieldByName(QStringLiteral("PK_EMPRESA"))->AsInteger(), Aplicacao->Revenda(),
                         ds.FieldByName(QStringLiteral("IE_ITEM_ESTOQUE"))->AsInteger(), QStringLiteral("BALCAO"));
}

QString TdmGeralBD::cdsSelPecaDISPONIVELGetText(TField& Sender) {
  TDataSet& ds = *Sender.DataSet();
  const int item = ds.FieldByName(QStringLiteral("ITEM_ESTOQUE"))->AsInteger();
  if (iPvItemEstoque != 0 && item == iPvItemEstoque) {
    iPvItemEstoque = 0;
    return FormatFloat(kMascaraQtd, dPvDisponivel);
  }
  const int menu = Aplicacao->UltimoMenuChamado();
  const bool oficina = menu == 70200 || menu == 70730 || menu == 70780;
  return TextoDisponivel(Aplicacao->Empresa(), Aplicacao->Revenda(), item,
                         oficina ? QStringLiteral("OFICINA") : QStringLiteral("BALCAO"));
}

QString TdmGeralBD::cdsSelPecaPRC_CUSTOGetText(TField& Sender) {
  // Zero and negative costs both appear as 0,00; only a positive cost goes through the mask.
  const double v = Sender.AsFloat();
  return v > 0 ? FormatFloat(kMascaraValor, v) : QStringLiteral("0,00");
}

// ---------------------------------------------------------------- parts picker

void TdmGeralBD::cdsSelPecaBeforeOpen(TDataSet& DataSet) {
  // The standard hook goes first, so the fields exist and the dataset is bound before the
  // promotions are read.
  cdsPadraoBeforeOpen(DataSet);
  // Both lists are rebuilt on each opening, so promotions of an earlier date or department do not
  // carry over into the new rows.
  Promocoes.clear();
  Validades.clear();
  TSQLDataSet q;
  q.SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
  q.SetCommandText(QStringLiteral(
      "select PROMOCAO, DEPARTAMENTOS_VALIDADE from PEC_PROMOCAO where EMPRESA = :Empresa and REVENDA = :Revenda "
      "and DTA_INICIO <= :Data1 and DTA_FIM >= :Data2"));
  // The processing date of the application decides which promotions run, not the clock. It is
  // bound twice and both limits are inclusive: a promotion from the 1st to the 10th still counts
  // on the 10th.
  const QDate hoje = DateTimeToQDate(Aplicacao->DataProcessamento());
  q.ParamByName(QStringLiteral("Empresa")).SetAsInteger(Aplicacao->Empresa());
  q.ParamByName(QStringLiteral("Revenda")).SetAsInteger(Aplicacao->Revenda());
  q.ParamByName(QStringLiteral("Data1")).SetValue(hoje);
  q.ParamByName(QStringLiteral("Data2")).SetValue(hoje);
  q.Open();
  for (q.First(); !q.Eof(); q.Next()) {
    // A promotion is valid when its department list contains sPbDeptoPromo. Without dmGeral the
    // test cannot be made and the promotion counts as not valid.
    const bool valida = dmGeral && dmGeral->EncontrouCampo(q.Fields()[1]->AsString(), sPbDeptoPromo);
    // Validades gets an entry for each promotion read, Promocoes only the valid ones, so their
    // indexes do not correspond. With three promotions of which the second is not valid, Validades
    // holds S, N, S and Promocoes has two entries.
    Validades << (valida ? QStringLiteral("S") : QStringLiteral("N"));
    if (valida) Promocoes << q.Fields()[0]->AsString();
  }
  q.Close();
}

void TdmGeralBD::cdsSelPecaCalcFields(TDataSet& DataSet) {
  // Works out one row in three steps: the price with a possible surcharge, the percentage of the
  // origin policy, then AtualizaSelPeca, which takes both and returns the figures to store. It
  // runs for each calculated row and may query the database, so added work here multiplies with
  // the length of the list.
  dPvPrecoCusto = 0;
  iPvItemEstoque = DataSet.FieldByName(QStringLiteral("ITEM_ESTOQUE"))->AsInteger();
  // PRECO may be absent from the command. The price then starts at zero, and the call to
  // AtualizaSelPeca signals the absence by passing true for pPreco.
  const TField* fPreco = DataSet.FindField(QStringLiteral("PRECO"));
  double preco = fPreco ? fPreco->AsFloat() : 0;
  Guarda(DataSet, "PRECO_ACRESCIMO_PARTILHA", 0.0);  // the list's zero unless a surcharge applies

  // Interstate surcharge of the ICMS partition.
  const int presenca = iPbIndicadorPresenca;
  // All conditions must hold before any lookup is made: a client state other than the branch's
  // own, one of the three presence codes, and a server to find the fiscal code. Otherwise the
  // price goes on unchanged.
  if (sPbUFCLiente != Aplicacao->UFRevenda() && (presenca == 2 || presenca == 3 || presenca == 9) && dmGeralServer) {
    const int cfop = dmGeralServer->RetornaCFO(Aplicacao->Empresa(), Aplicacao->Revenda(), sPbUFCLiente,
                                               sPbTipoTransacao, Aplicacao->Codigo_do_Cliente(),
                                               DataSet.FieldByName(QStringLiteral("CODIGO_TRIBUTACAO_S"))->AsInteger(),
                                               QStringLiteral("P"), QString(), QString(), 0, 0);
    TSQLDataSet q;
    q.SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
    q.SetCommandText(
        QStringLiteral("select IDENT_DESTINO from FAT_CODFISCAL_OPERACAO where EMPRESA = :Empresa and "
                       "REVENDA = :Revenda and CODFISCAL_OPERACAO = :Cfop"));
    q.ParamByName(QStringLiteral("Empresa")).SetAsInteger(Aplicacao->Empresa());
    q.ParamByName(QStringLiteral("Revenda")).SetAsInteger(Aplicacao->Revenda());
    q.ParamByName(QStringLiteral("Cfop")).SetAsInteger(cfop);
    q.Open();
    // No row for the fiscal code gives an empty text, which matches neither destination below and
    // so leaves the price alone.
    const QString destino = q.IsEmpty() ? QString() : q.Fields()[0]->AsString().trimmed();
    q.Close();
    // A fiscal code of -1 never leads to a surcharge, whatever the query returned.
    if (cfop != -1 && (destino == QLatin1String("2") || destino == QLatin1String("3"))) {
      // Set to zero beforehand, so the price changes only if the server reports a positive
      // percentage.
      double pct = 0;
      RetornaPercAcrePartilha(cfop, sPbUFCLiente, pct);
      if (pct > 0) {
        // With a price of 200 and a percentage of 6, preco becomes 200 + 6 / 100 * 200 = 212. That
        // amount goes into the column and is also the price handed to AtualizaSelPeca.
        preco = preco + pct / 100.0 * preco;
        Guarda(DataSet, "PRECO_ACRESCIMO_PARTILHA", preco);
      }
    }
  }

  // Price policy of the part's origin.
  double pctOrigem = -1;
  // The -1 stays when the row has no ORIGEM_PECA, when no policy function is installed or when
  // that function returns false. A found percentage of zero is therefore distinct from no policy.
  if (const TField* origem = DataSet.FindField(QStringLiteral("ORIGEM_PECA"));
      origem && UtilizaPoliticaOrigemPercentual) {
    double pct = 0;
    if (UtilizaPoliticaOrigemPercentual(Aplicacao->Empresa(), Aplicacao->Revenda(), origem->AsString(), pct))
      pctOrigem = pct;
  }

  // Zeros and empty texts are what the row shows for any result that AtualizaSelPeca leaves
  // untouched.
  double giro = 0, precoReal = 0, precoCusto = 0, disponivel = 0;
  int prazo = 0;
  QString classe, temPromocao;
  const TField* substituto = DataSet.FindField(QStringLiteral("ITEM_ESTOQUE_SUBSTITUTO"));
  // Valid promotions travel as one text with a line break between them, and a missing substitute
  // column is sent as part 0.
  AtualizaSelPeca(giro, precoReal, precoCusto, disponivel, prazo, classe, temPromocao, iPvItemEstoque,
                  substituto ? substituto->AsInteger() : 0, fPreco == nullptr, sPbValorizacao,
                  Promocoes.join(QLatin1Char('\n')), dPbPctPolitica1Gar, dPbPctPolitica2Gar, dPbPctPolitica3Gar,
                  dPbPctPolitica4Gar, preco, bPbUtilizaPoliticaItem, iPbDepartamento, pctOrigem);
  dPvPrecoCusto = precoCusto;
  dPvDisponivel = disponivel;
  // Results go through Guarda, so a command without one of these columns still calculates the
  // others.
  Guarda(DataSet, "GIRO_IDEAL", giro);
  Guarda(DataSet, "PRAZO_ENTREGA", prazo);
  Guarda(DataSet, "CL_ABC123", classe);
  Guarda(DataSet, "PRECO_REAL", precoReal);
  Guarda(DataSet, "TEM_PROMOCAO", temPromocao);
  Guarda(DataSet, "DISPONIVEL", disponivel);
  Guarda(DataSet, "PRC_CUSTO", precoCusto);
}

void TdmGeralBD::cdsSelPecaAfterOpen(TDataSet& DataSet) {
  // Labels and widths are set after each opening because they belong to the fields of the result
  // just opened. PRECO and PRECO_REAL carry the same label.
  Rotulo(DataSet, "ITEM_ESTOQUE_PUB", QStringLiteral("Item Estoque"), 22);
  Rotulo(DataSet, "DES_ITEM_ESTOQUE", QStringLiteral("Descrição"), 40);
  Rotulo(DataSet, "UNIDADE_MEDIDA", QStringLiteral("UM"), 3);
  Rotulo(DataSet, "PRECO", QStringLiteral("Preço"), 15);
  Rotulo(DataSet, "PRECO_REAL", QStringLiteral("Preço"), 15);
  Rotulo(DataSet, "ITEM_ESTOQUE_SUBSTITUTO", QStringLiteral("Substituto"), 10);
  Rotulo(DataSet, "ITEM_PUB_REFERENCIADO", QStringLiteral("Item Alternativo"), 22);
  for (const char* n : {"PRECO", "PRECO_REAL", "DISPONIVEL", "PRECO_GARANTIA", "PRECO_A_VISTA"})
    Formato(DataSet, n, kMascaraValor);
  for (const char* n : {"PCT_DESCONTO", "PCT_DESCONTO_VENDA", "PRECO_ALTERNATIVO", "MVA", "PRECO_ACRESCIMO_PARTILHA"})
    Formato(DataSet, n, kMascaraPct);
}

void TdmGeralBD::cdsDetPecaAfterOpen(TDataSet& DataSet) {
  for (const char* n : {"QTD_PERTENCE_TERCEIROS", "QTD_ENTREGA_FUTURA", "QTD_VENDA_FUTURA"})
    Formato(DataSet, n, kMascaraValor);
}

// ---------------------------------------------------------------- audit helpers

void TdmGeralBD::Audita(TDataSet& ds, const QString& tabela, const QString& chave, const QString& tipo) {
  if (GravaLogAlteracao) GravaLogAlteracao(ds, tabela, chave, tipo, -1, -1);
}

// Joins date, sender and recipient with hyphens, so sender 7 and recipient 12 end the key in
// -7-12. With antigos the values from before the change are used, as the deletion audit does.
QString TdmGeralBD::ChaveMensagem(TDataSet& ds, bool antigos) {
  QStringList partes;
  for (const char* n : {"DTA_MENSAGEM", "USUARIO_ORIGEM", "USUARIO_DESTINO"})
    partes << (antigos ? TextoValorAntigo(ds, n) : TextoCampo(ds.FindField(QLatin1String(n))));
  return partes.join(QLatin1Char('-'));
}

// Compares addresses, so it must be given the live dataset; anything other than the first two is
// reported as the lot table, a copy included.
QString TdmGeralBD::TabelaObjetivo(const TDataSet& ds) const {
  if (&ds == cdsObjetivoDepartamento) return QStringLiteral("GER_OBJETIVO_DEPARTAMENTO");
  if (&ds == cdscustoRentabilidade) return QStringLiteral("GER_CUSTO_RENTABILIDADE");
  return QStringLiteral("GER_CUSTO_RENTABILIDADE_LOTE");
}

// Joins the key columns in the order listed: company 1, branch 2, department 3 and month 202403
// give 1-2-3-202403. A column the dataset lacks adds an empty part.
QString TdmGeralBD::ChaveObjetivo(TDataSet& ds, bool antigos) {
  QStringList nomes{QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("DEPARTAMENTO"),
                    QStringLiteral("ANO_MES")};
  if (&ds == cdsCustoRentabilidadeLote) nomes << QStringLiteral("LOTE_ECONOMICO");
  QStringList partes;
  for (const QString& n : nomes)
    partes << (antigos ? TextoValorAntigo(ds, n.toLatin1().constData()) : TextoCampo(ds.FindField(n)));
  return partes.join(QLatin1Char('-'));
}

// ---------------------------------------------------------------- messages

void TdmGeralBD::cdsMensagemAfterOpen(TDataSet& DataSet) {
  // The prepared fields find the message again by its key when a change is applied.
  for (TField* f : DataSet.Fields()) {
    // Calculated fields are not columns of GER_MENSAGEM, so they take no part in the update.
    if (f->Calculated()) continue;
    const QString n = f->FieldName();
    const bool chave = n == QLatin1String("DTA_MENSAGEM") || n == QLatin1String("USUARIO_ORIGEM") ||
                       n == QLatin1String("USUARIO_DESTINO");
    // The remaining columns can be written but are not used to find the row.
    f->SetProviderFlags(chave ? (pfInUpdate | pfInWhere | pfInKey) : pfInUpdate);
  }
  if (TField* f = DataSet.FindField(QStringLiteral("ASSUNTO"))) f->SetDisplayLabel(QStringLiteral("Assunto"));
  if (TField* f = DataSet.FindField(QStringLiteral("DTA_MENSAGEM"))) f->SetDisplayLabel(QStringLiteral("Data/Hora"));
  // The sender and recipient logins are looked up in the user list.
  if (dmGeral && dmGeral->cdsUsuarioCon && !dmGeral->cdsUsuarioCon->Active()) {
    // A failure here is logged and not passed on, so the messages still open, without the logins
    // from the list.
    try {
      dmGeral->cdsUsuarioCon->Open();
    } catch (const std::exception& e) {
      qCInfo(lcGeralBD) << "Lista de usuários não aberta:" << e.what();
    }
  }
}

void TdmGeralBD::cdsMensagemCalcFields(TDataSet& DataSet) {
  const TField* situacao = DataSet.FindField(QStringLiteral("SITUACAO"));
  // Only the exact value N counts as unread. An empty SITUACAO, another value or a missing column
  // all show the message as read.
  const bool naoLida = situacao && situacao->AsString() == QLatin1String("N");
  Guarda(DataSet, "LIDA", naoLida ? QStringLiteral("N") : QStringLiteral("S"));
}

void TdmGeralBD::cdsMensagemBeforePost(TDataSet& DataSet) {
  QString tipo;
  // The state tells an edit from an insertion; in any other state nothing is logged. The key uses
  // current values, as a new message has no earlier ones.
  if (DataSet.State() == dsEdit)
    tipo = QStringLiteral("A");
  else if (DataSet.State() == dsInsert)
    tipo = QStringLiteral("I");
  else
    return;
  Audita(DataSet, QStringLiteral("GER_MENSAGEM"), ChaveMensagem(DataSet, false), tipo);
}

void TdmGeralBD::cdsMensagemBeforeDelete(TDataSet& DataSet) {
  // The cast is unchecked, so this hook may be attached to client datasets only, which is how
  // CriaComponentes uses it. The same holds for the other handlers that cast.
  auto& cds = static_cast<TClientDataSet&>(DataSet);
  // The position is read before the copy so that cdsLcDelete can stand on the row about to go.
  // After the deletion the live dataset is on another row and no longer gives the key.
  const int recNo = cds.RecNo();
  // The one copy serves the messages and the three objective tables alike, so each deletion must
  // reach its after-delete handler before another begins.
  cdsLcDelete->SetData(cds.Data());
  if (recNo > 0 && cdsLcDelete->Active()) cdsLcDelete->SetRecNo(recNo);
}

void TdmGeralBD::cdsMensagemAfterDelete(TDataSet& DataSet) {
  auto& cds = static_cast<TClientDataSet&>(DataSet);
  bool falhou = false;
  try {
    // Counts as failed if errors are reported or if a change is still pending afterwards; an
    // exception leads to the same branch.
    falhou = cds.ApplyUpdates(0) > 0 || cds.ChangeCount() > 0;
  } catch (const std::exception& e) {
    qCWarning(lcGeralBD) << "Exclusão da mensagem não gravada:" << e.what();
    falhou = true;
  }
  if (falhou) {
    // Brings the deleted message back into the list. Returning here keeps the audit for deletions
    // that were really applied.
    cds.CancelUpdates();
    return;
  }
  // The key is read from the copy, on the row that cdsMensagemBeforeDelete positioned.
  Audita(*cdsLcDelete, QStringLiteral("GER_MENSAGEM"), ChaveMensagem(*cdsLcDelete, true), QStringLiteral("E"));
}

// ---------------------------------------------------------------- objectives and cost tables

void TdmGeralBD::cdsObjetivoBeforePost(TDataSet& DataSet) {
  // These columns must be filled before the row may be posted, with the lot column added for the
  // lot table alone.
  QStringList exigidos{QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("DEPARTAMENTO")};
  if (&DataSet == cdsCustoRentabilidadeLote) exigidos << QStringLiteral("LOTE_ECONOMICO");
  exigidos << QStringLiteral("ANO_MES");
  for (const QString& n : exigidos) {
    // An absent column is treated like an empty one. A zero passes, because its text is not blank.
    // The exception has no message and stops the post before the audit below.
    const TField* f = DataSet.FindField(n);
    if (!f || f->IsNull() || f->AsString().trimmed().isEmpty()) throw EAbort(QString());  // stays in edit
  }
  // Any state other than editing is logged as an insertion.
  const QString tipo = DataSet.State() == dsEdit ? QStringLiteral("A") : QStringLiteral("I");
  Audita(DataSet, TabelaObjetivo(DataSet), ChaveObjetivo(DataSet, false), tipo);
}

void TdmGeralBD::cdsObjetivoAfterPost(TDataSet& DataSet) {
  auto& cds = static_cast<TClientDataSet&>(DataSet);
  // The row is sent right after posting. If errors are reported or a change remains pending, the
  // dataset returns to edit mode on that row, with the typed values still in place.
  if (cds.ApplyUpdates(-1) > 0 || cds.ChangeCount() > 0) cds.Edit();
}

void TdmGeralBD::cdsObjetivoAfterCancel(TDataSet& DataSet) { PadraoAfterCancel(DataSet); }

// Uses the message handler as it stands, since taking the copy and its position does not depend on
// the table.
void TdmGeralBD::cdsObjetivoBeforeDelete(TDataSet& DataSet) { cdsMensagemBeforeDelete(DataSet); }

void TdmGeralBD::cdsObjetivoAfterDelete(TDataSet& DataSet) {
  auto& cds = static_cast<TClientDataSet&>(DataSet);
  bool falhou = false;
  try {
    // Same rule as for messages: a reported error, a pending change or an exception restores the
    // row and skips the audit.
    falhou = cds.ApplyUpdates(0) > 0 || cds.ChangeCount() > 0;
  } catch (const std::exception& e) {
    qCWarning(lcGeralBD) << "Exclusão não gravada:" << e.what();
    falhou = true;
  }
  if (falhou) {
    cds.CancelUpdates();
    return;
  }
  // The table name is asked for the live dataset, because TabelaObjetivo would not recognise the
  // copy by its address.
  Audita(*cdsLcDelete, TabelaObjetivo(DataSet), ChaveObjetivo(*cdsLcDelete, true), QStringLiteral("E"));
}

void TdmGeralBD::cdsObjetivoAfterOpen(TDataSet& DataSet) {
  // The month is stored as year and month in one number, so 202403 is shown as 2024/03.
  Formato(DataSet, "ANO_MES", QStringLiteral("0000/00"));
  // The two cost tables need only the percentage mask; the amounts and counts below belong to the
  // department objectives.
  if (&DataSet != cdsObjetivoDepartamento) {
    Formato(DataSet, "PERCENTUAL", QStringLiteral("##,##0"));
    return;
  }
  for (const char* n :
       {"VAL_OBJETIVO_PECAS", "VAL_DESPESA_PECAS", "VAL_OBJETIVO_SERVICOS", "VAL_DESPESA_SERVICOS", "VAL_MARGEM_PECAS",
        "VAL_OBJETIVO_ESTOQUE", "VAL_OBJETIVO_COMPRA", "VAL_FOLHA_PAGAMENTO", "VAL_BONUS_PECAS", "VAL_OUTRAS_DESPESAS",
        "VAL_OUTRAS_RECEITAS", "VAL_DESPESAS_SEMI_FIXAS", "VAL_RATEIO_ADMINISTRATIVO", "VAL_DESPESAS_ADM_CONCESSAO",
        "VAL_COBERTURA_FIXA", "VAL_DWP", "VAL_ISC"})
    Formato(DataSet, n, kMascaraValor);
  // Head counts, vehicle counts and payment terms are shown as whole numbers, unlike the amounts
  // above.
  for (const char* n : {"QTD_VENDEDORES", "QTD_PRODUTIVOS", "QTD_FUNCIONARIOS_ADM", "PRAZO_MEDIO_PAGAMENTO",
                        "PRAZO_MEDIO_RECEBIMENTO", "QTD_VEICULOS_OBJETIVO", "QTD_VEICULOS_VENDIDOS"})
    Formato(DataSet, n, QStringLiteral("##,##0"));
}
