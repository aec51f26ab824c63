// The part master (PEC_ITEM_ESTOQUE, cdsItemEstoque) and the dealership part record
// (PEC_ITEM_REVENDA, cdsItemRevenda): rights, defaults, the displayed code and the sort key from
// the group masks, the e-commerce change dates, the price history, the part's relation row and
// its first dealership record, the new-product alert, and the change audit.
#include <QLoggingCategory>
#include <QScopeGuard>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeral.h"
#include "general/functions/dmFuncoesGerais.h"
#include "parts/dmPecaApoio.h"
#include "parts/ComandosNota.h"
#include "parts/MascaraPeca.h"
#include "parts/dmPeca.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SQLConnection.h"
#include "platform/ui/Dialogs.h"
#include "util/QelTexto.h"

// Saving a part runs in two halves. The before-post handler checks rights, fills gaps and derives
// codes and dates on the record itself; the after-post handler applies the record to the database
// and only then writes the rows that depend on it. The two share member flags, because the
// dataset's state no longer tells an insert from an edit once the post is done. Creating the first
// dealership record posts through cdsItemRevenda, so that dataset's own before-post handler
// completes it. Alerts depend on InicializaAlertaProdutoGarnola having run before the part is
// posted.
Q_LOGGING_CATEGORY(lcPecaItemEstoque, "quarn.parts.itemestoque")

namespace {
using ApoioPeca::EmpresaSessao;
using ApoioPeca::RevendaSessao;
using ApoioPeca::UsuarioSessao;
using ApoioPeca::SeNulo;

// Business dates use the application's processing date, which can differ from the calendar day;
// today's date is the fallback when there is no application object.
TDateTime Processamento() { return Aplicacao ? Aplicacao->DataProcessamento() : Date(); }

bool EmEdicao(const TDataSet& d) { return d.State() == dsEdit || d.State() == dsInsert; }

// Gives null for a column the dataset does not have, so callers test the result wherever the
// column is optional; FieldByName is used where its absence is an error.
TField* Campo(TDataSet& d, const char* nome) { return d.FindField(QString::fromLatin1(nome)); }


// Whether the field's value differs from its original one (a new record's originals are null).
bool Mudou(TField* f) {
  if (!f) return false;
  const QVariant antes = f->OldValue();
  const bool antesNulo = !antes.isValid() || antes.isNull();
  // With a null on either side, the field counts as changed only if the other side is not null, so
  // null to null is unchanged while null to 0 is a change.
  if (antesNulo || f->IsNull()) return antesNulo != f->IsNull();
  // Both values go through the same text conversion for the field's type, so they are compared as
  // the field would present them and not as raw variants.
  return TField::ValueToString(antes, f->DataType()) != f->AsString();
}

bool MudouAlgum(TDataSet& d, std::initializer_list<const char*> nomes) {
  for (const char* n : nomes)
    if (Mudou(Campo(d, n))) return true;
  return false;
}

// The rules' statements, on the shared connection with their values bound.
QVariant Escalar(const QString& sql, const QVariantList& valores) {
  return TComandosNota(dmConexao->SQLConnection).Escalar(sql, valores);
}
bool Existe(const QString& sql, const QVariantList& valores) {
  return TComandosNota(dmConexao->SQLConnection).Existe(sql, valores);
}
int Executa(const QString& sql, const QVariantList& valores) {
  return TComandosNota(dmConexao->SQLConnection).Executa(sql, valores);
}

// Reads the code as stored in the database, so a code still being edited in cdsItemEstoque is not
// seen here. The dealership audit uses it as the readable key in place of the internal number.
QString CodigoPublico(const QVariant& empresa, const QVariant& item) {
  return Txt(
      Escalar(QStringLiteral("select ITEM_ESTOQUE_PUB from PEC_ITEM_ESTOQUE where EMPRESA = ? and ITEM_ESTOQUE = ?"),
              {empresa, item}));
}

// Without dmGeral the answer is no, so a missing module refuses the operation.
bool Permissao(int funcao) { return dmGeral && dmGeral->PermissaoFuncao(UsuarioSessao(), funcao); }

// Does not return: Abort raises the silent exception that stops the post, and callers rely on that
// to skip the rest of their handler. Cancel comes first, so the user's pending changes to the
// record are dropped.
void Recusa(TDataSet& d, const QString& mensagem) {
  MessageDlg(mensagem, mtError, mbOKOnly);
  d.Cancel();
  Abort();
}

}  // namespace

// ---- Group lookup ----

void TdmPeca::AbreGruposPeca() {
  // A table already loaded is reused, so repeated calls cost nothing until LiberaGruposPeca drops
  // it.
  if (cdsPvGrupo) return;
  if (!dmConexao->RetornaDataset(
          cdsPvGrupo, QStringLiteral("select MARCA, GRUPO, MASCARA_EDICAO, MASCARA_CLASSIFICACAO from PEC_GRUPO"))) {
    // A failed read is only logged. The pointer goes back to null, MascaraGrupo then answers with
    // an empty mask, and the part can still be saved with its public code as the displayed one.
    qCWarning(lcPecaItemEstoque) << "grupos de peças:" << dmConexao->GetMensagemErro();
    delete cdsPvGrupo;
    cdsPvGrupo = nullptr;
    return;
  }
  // The index covers the same pair that MascaraGrupo locates by; being unique, it expects one row
  // for each brand and group.
  cdsPvGrupo->AddIndex(QStringLiteral("CHAVE"), QStringLiteral("MARCA;GRUPO"), ixPrimary | ixUnique);
  cdsPvGrupo->SetIndexName(QStringLiteral("CHAVE"));
}

void TdmPeca::LiberaGruposPeca() {
  delete cdsPvGrupo;
  // The null is what makes the next AbreGruposPeca read the table again, and it keeps a second
  // release harmless.
  cdsPvGrupo = nullptr;
}

// An empty result covers three cases alike: table not loaded, group not found, and group without
// that mask. The parameter Campo hides the helper function of the same name, so fields are reached
// through FieldByName here.
QString TdmPeca::MascaraGrupo(TDataSet& Peca, const QString& Campo) {
  if (!cdsPvGrupo) return QString();
  const QString marca = Peca.FieldByName(QStringLiteral("MARCA"))->AsString();
  const int grupo = Peca.FieldByName(QStringLiteral("GRUPO"))->AsInteger();
  if (!cdsPvGrupo->Locate(QStringLiteral("MARCA;GRUPO"), QVariantList{marca, grupo})) return QString();
  return cdsPvGrupo->FieldByName(Campo)->AsString();
}

// ---- Part master ----

void TdmPeca::cdsItemEstoqueAfterOpen(TDataSet& DataSet) {
  if (TField* f = Campo(DataSet, "PRECO_PUBLICO_ATUAL")) f->SetDisplayFormat(QStringLiteral("###,###,###,##0.000"));
  if (TField* f = Campo(DataSet, "INDICE_QUARNCOMMERCE")) f->SetDisplayFormat(QStringLiteral("##0.0000"));
  // Seven fixed digits keep leading zeros on screen: 100100 shows as 0100100. The formats change
  // only the display, not the stored value.
  if (TField* f = Campo(DataSet, "CEST")) f->SetDisplayFormat(QStringLiteral("0000000"));
}

void TdmPeca::cdsItemEstoqueAfterInsert(TDataSet& DataSet) {
  if (DataSet.State() == dsBrowse) DataSet.Insert();
  // These defaults are set at once so that the user sees them while filling in the new part. The
  // first two are filled again before posting if they have been emptied; BASE_DA_TROCA is not.
  for (const auto& [nome, valor] : {std::pair{"MANUFATURA_PROPRIA_TERCEIROS", "T"}, std::pair{"ARREDONDA_TRUNCA", "T"},
                                    std::pair{"BASE_DA_TROCA", "N"}})
    if (TField* f = Campo(DataSet, nome)) f->SetAsString(QString::fromLatin1(valor));
}

void TdmPeca::cdsItemEstoqueBeforePost(TDataSet& DataSet) {
  // Taken once at the start and used for each later decision that separates a new part from an
  // edited one.
  const bool inserindo = DataSet.State() == dsInsert;
  // True for an edit as well as an insert, whatever the name suggests, so the after-post handler
  // sends changed parts to the WMS too.
  bPvInclusao = DataSet.State() == dsEdit || inserindo;

  bool temDireito = false;
  // Any one of these functions is enough; the loop stops at the first one granted.
  for (int funcao : {47, 39, 518, 519, 326, 377})
    if (Permissao(funcao)) {
      temDireito = true;
      break;
    }
  if (!temDireito)
    Recusa(DataSet, QStringLiteral("[Erro 2170] Usuário não possui permissão para alterar/incluir itens do estoque. "
                                   "(Funções: 39 ou 47 ou 326 ou 377 ou 518 ou 519)"));
  const QString semCodigoPublico =
      QStringLiteral("[Erro 2232] Usuário não possui permissão para alterar código público do item. (Função: 88)");
  // Function 88 is needed only to change the code of an existing part. On an insert the code is
  // new, so the general right checked above suffices.
  if (Mudou(Campo(DataSet, "ITEM_EDICAO")) && !inserindo && !Permissao(88)) Recusa(DataSet, semCodigoPublico);
  if (Mudou(Campo(DataSet, "ITEM_ESTOQUE_PUB"))) {
    // The sort key is emptied so that the step further down builds it again. On an insert the
    // original code is null, so entering a public code counts as a change and a sort key typed by
    // hand is replaced.
    Campo(DataSet, "CODIGO_INVERTIDO")->Clear();
    if (!inserindo && !Permissao(88)) Recusa(DataSet, semCodigoPublico);
  }

  if (inserindo) {
    Campo(DataSet, "DTA_DO_CADASTRO")->SetAsDateTime(Processamento());
    TField* item = Campo(DataSet, "ITEM_ESTOQUE");
    // A number already on the record is kept; only null, zero or a negative value draws the next
    // one. The second argument is fixed at 1, where the alert numbering passes the session's
    // dealership, so part numbers do not depend on which dealership is logged in.
    if (item->AsInteger() < 1 && dmGeral)
      item->SetAsInteger(dmGeral->BuscaProximoNumero(EmpresaSessao(), 1, QStringLiteral("PEC_ITEM_ESTOQUE"),
                                                     QStringLiteral("ITEM_ESTOQUE"), 1));
  }

  // Remembered for the after-post handler, where the state is no longer dsInsert. The same
  // condition marks the part as pending approval, so the mark and the alerts go together.
  bPvAlertaNovoProduto = bPbAlertaProdutoGarnola && inserindo;
  if (bPvAlertaNovoProduto) Campo(DataSet, "PENDENTE_APROVACAO")->SetAsString(QStringLiteral("S"));

  // The default must be in place before the comparison below. A new part left without a status
  // becomes A, counts as changed from null, and gets an empty inactivation date.
  SeNulo(DataSet, "SITUACAO", QStringLiteral("A"));
  TField* situacao = Campo(DataSet, "SITUACAO");
  // The date moves only when the status changes: a part already at E keeps its first inactivation
  // date through later edits, and going from E to another status clears it.
  if (Mudou(situacao)) {
    if (situacao->AsString() == QLatin1String("E"))
      Campo(DataSet, "DTA_INATIVACAO")->SetAsDateTime(Processamento());
    else
      Campo(DataSet, "DTA_INATIVACAO")->Clear();
  }

  // The public price is copied only while the cash price is null. Once filled, it does not follow
  // later changes: with both at 10.00, raising the public price to 12.00 leaves the cash price at
  // 10.00.
  if (Campo(DataSet, "PRECO_A_VISTA")->IsNull())
    Campo(DataSet, "PRECO_A_VISTA")->SetValue(Campo(DataSet, "PRECO_PUBLICO_ATUAL")->Value());
  SeNulo(DataSet, "PRECO_CUSTO", 0);
  SeNulo(DataSet, "MANUFATURA_PROPRIA_TERCEIROS", QStringLiteral("T"));
  SeNulo(DataSet, "ARREDONDA_TRUNCA", QStringLiteral("T"));

  // The displayed code and the sort key from the group masks, each when empty. The lookup is
  // read afresh for each post and freed at its end, whatever happens in between.
  struct TLibera {
    TdmPeca* m;
    ~TLibera() {
      m->LiberaGruposPeca();
      delete m->ceditado;
      m->ceditado = nullptr;
    }
  } libera{this};
  AbreGruposPeca();
  TField* edicao = Campo(DataSet, "ITEM_EDICAO");
  // The displayed code has to be settled before the sort key, which is built from it. Without a
  // mask it is simply the public code.
  if (edicao->AsString().isEmpty()) {
    ceditado = new TEditadoPeca(this);
    const QString mascara = MascaraGrupo(DataSet, QStringLiteral("MASCARA_EDICAO"));
    const QString publico = Campo(DataSet, "ITEM_ESTOQUE_PUB")->AsString();
    edicao->SetAsString(mascara.isEmpty() ? publico : DevolveCodigoEditado(publico, mascara));
    delete ceditado;
    // Reset to null after the delete, because the guard deletes the same pointer again when the
    // handler ends; it is there for the case where the formatting throws.
    ceditado = nullptr;
  }
  TField* invertido = Campo(DataSet, "CODIGO_INVERTIDO");
  if (invertido->AsString().isEmpty())
    invertido->SetAsString(
        CodigoInvertidoPeca(edicao->AsString(), MascaraGrupo(DataSet, QStringLiteral("MASCARA_CLASSIFICACAO"))));

  if (TField* anp = Campo(DataSet, "DES_ITEM_ESTOQUE_ANP"))
    if (!anp->AsString().isEmpty()) anp->SetAsString(LimpaTexto(anp->AsString()));

  // The part's own e-commerce dates depend partly on dealership fields, so the check runs only
  // while that dataset is open.
  if (Cds(QStringLiteral("cdsItemRevenda"))->Active()) ControleDatasAtualizacoesEcommerce();

  // Comes after the last field assignment, so the audit receives the record with its defaults,
  // derived codes and dates already filled in.
  AuditaPost(DataSet, QStringLiteral("PEC_ITEM_ESTOQUE"), {QStringLiteral("ITEM_ESTOQUE_PUB")});
}

void TdmPeca::cdsItemEstoqueAfterPost(TDataSet& DataSet) {
  auto& cds = static_cast<TClientDataSet&>(DataSet);
  // A refused part stays on screen for correction and has none of the effects of a saved one
  // (no relation row, price history, dealership record or alert for a part that is not stored).
  if (cds.ApplyUpdates(-1) > 0) {
    cds.Edit();
    return;
  }
  GravaRelacaoItem(DataSet);
  GravaHistoricoPreco(DataSet);
  // Can throw when the parts parameters cannot be read. The part is already stored by then, but
  // the alerts and the WMS call below do not run.
  CriaPrimeiroItemRevenda(DataSet);
  if (bPvAlertaNovoProduto) GravaAlertaProdutoGarnola();
  if (bPvInclusao) {
    QString resposta;
    // A WMS failure is only reported to the user; the part and its dependent rows stay saved.
    if (!InsereItemWMS(EmpresaSessao(), RevendaSessao(), DataSet.FieldByName(QStringLiteral("ITEM_ESTOQUE"))->AsInteger(),
                       resposta, true))
      MessageDlg(QStringLiteral("Erro ao enviar item [") +
                     DataSet.FieldByName(QStringLiteral("ITEM_ESTOQUE_PUB"))->AsString() +
                     QStringLiteral("] para o WMS: ") + resposta,
                 mtError, mbOKOnly);
  }
}

// Makes the part its own public item: part 1520 of company 1 gets the row (1, 1520, 1520). An
// existing row is left as it is, so saving the part again adds nothing.
void TdmPeca::GravaRelacaoItem(TDataSet& Peca) {
  const int empresa = Peca.FieldByName(QStringLiteral("EMPRESA"))->AsInteger();
  const int item = Peca.FieldByName(QStringLiteral("ITEM_ESTOQUE"))->AsInteger();
  // When the relation dataset is loaded the row goes through it, which keeps the open data in
  // step; otherwise the row is inserted directly with SQL.
  if (cdsPbItemRelacao) {
    if (!cdsPbItemRelacao->Locate(QStringLiteral("ITEM_PUBLICO"), QString::number(item))) {
      cdsPbItemRelacao->Append();
      cdsPbItemRelacao->FieldByName(QStringLiteral("EMPRESA"))->SetAsInteger(empresa);
      cdsPbItemRelacao->FieldByName(QStringLiteral("ITEM_PUBLICO"))->SetAsInteger(item);
      cdsPbItemRelacao->FieldByName(QStringLiteral("ITEM_ESTOQUE"))->SetAsInteger(item);
      cdsPbItemRelacao->Post();
    }
    return;
  }
  // Declared outside the try so that the handler can include the statement in its error report.
  const QString insere =
      QStringLiteral("insert into PEC_ITEM_RELACAO (EMPRESA, ITEM_PUBLICO, ITEM_ESTOQUE) values (?, ?, ?)");
  try {
    if (Existe(QStringLiteral("select ITEM_PUBLICO from PEC_ITEM_RELACAO where EMPRESA = ? and "
                              "ITEM_PUBLICO = ?"),
               {empresa, item}))
      return;
    Executa(insere, {empresa, item, item});
  } catch (const std::exception& e) {
    // The error is reported through dmGeral and not passed on, so the remaining after-post steps
    // still run.
    if (dmGeral)
      dmGeral->MensagemErro(QStringLiteral("dmPeca"), QStringLiteral("Erro ao incluir item de relação."), insere,
                            QString::fromUtf8(e.what()), UsuarioSessao(), EmpresaSessao(), RevendaSessao(), Now());
  }
}

void TdmPeca::GravaHistoricoPreco(TDataSet& Peca) {
  // The previous price must have been stored in dPbPrecoPublicoAnter before the post. Zero or less
  // means there is no earlier price to record, as with a new part.
  if (dPbPrecoPublicoAnter <= 0) return;
  const double atual = Peca.FieldByName(QStringLiteral("PRECO_PUBLICO_ATUAL"))->AsFloat();
  // Half a cent of tolerance absorbs floating-point noise: 10.000 to 10.004 writes nothing, while
  // 10.00 to 10.01 goes into the history.
  if (std::abs(atual - dPbPrecoPublicoAnter) <= 0.005) return;
  const QVariant item = Peca.FieldByName(QStringLiteral("ITEM_ESTOQUE"))->Value();
  if (dmFuncoesGerais) dmFuncoesGerais->GravaPrecoHistorico(EmpresaSessao(), item.toInt(), dPbPrecoPublicoAnter, false);
  try {
    // Written straight to the table because the dataset's record has already been applied. The old
    // price keeps the date it had, and the new one gets the processing date.
    Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set PRECO_PUBLICO_ANTER = ?, DTA_PRECO_ANTER = ?, "
                           "DTA_PRECO_ATUAL = ? where EMPRESA = ? and ITEM_ESTOQUE = ?"),
            {dPbPrecoPublicoAnter, DateTimeToQDate(dpbdatanter), DateTimeToQDate(Processamento()),
             Peca.FieldByName(QStringLiteral("EMPRESA"))->Value(), item});
  } catch (const std::exception& e) {
    MessageDlg(QString::fromUtf8(e.what()), mtError, mbOKOnly);
  }
}

void TdmPeca::CriaPrimeiroItemRevenda(TDataSet& Peca) {
  const QVariant empresa = Peca.FieldByName(QStringLiteral("EMPRESA"))->Value();
  const QVariant item = Peca.FieldByName(QStringLiteral("ITEM_ESTOQUE"))->Value();
  // The location defaults of the parts parameters, one row per dealership, looked up by its key
  // and freed when the record is made (or found unneeded).
  delete cdsPvParametro;
  cdsPvParametro = nullptr;
  if (!dmConexao->RetornaDataset(cdsPvParametro,
                                 QStringLiteral("select EMPRESA, REVENDA, LOCACAO_ZONA_DEFAULT, LOCACAO_RUA_DEFAULT, "
                                                "LOCACAO_ESTANTE_DEFAULT, LOCACAO_PRATELEIRA_DEFAULT, "
                                                "LOCACAO_NUMERO_DEFAULT from PEC_PARAMETRO"))) {
    // The message is taken before the cleanup so that it can go into the exception.
    const QString erro = dmConexao->GetMensagemErro();
    delete cdsPvParametro;
    cdsPvParametro = nullptr;
    throw EDatabaseError(QStringLiteral("Erro ao ler os parâmetros de peças: ") + erro);
  }
  const auto liberaParametro = qScopeGuard([this] {
    delete cdsPvParametro;
    cdsPvParametro = nullptr;
  });
  cdsPvParametro->AddIndex(QStringLiteral("CHAVE"), QStringLiteral("EMPRESA;REVENDA"), ixPrimary | ixUnique);
  cdsPvParametro->SetIndexName(QStringLiteral("CHAVE"));
  // The check is by company and part, not by dealership: a record in any dealership of the company
  // means this is not the part's first, and none is created for the session's dealership.
  if (Existe(QStringLiteral("select 1 from PEC_ITEM_REVENDA where EMPRESA = ? and ITEM_ESTOQUE = ?"), {empresa, item}))
    return;
  // The defaults of the session's company and dealership (missing values: empty or 0).
  QString zona, prateleira;
  int rua = 0, estante = 0, numero = 0;
  if (cdsPvParametro->Locate(QStringLiteral("EMPRESA;REVENDA"), QVariantList{EmpresaSessao(), RevendaSessao()})) {
    zona = cdsPvParametro->FieldByName(QStringLiteral("LOCACAO_ZONA_DEFAULT"))->AsString().trimmed();
    rua = cdsPvParametro->FieldByName(QStringLiteral("LOCACAO_RUA_DEFAULT"))->AsInteger();
    estante = cdsPvParametro->FieldByName(QStringLiteral("LOCACAO_ESTANTE_DEFAULT"))->AsInteger();
    prateleira = cdsPvParametro->FieldByName(QStringLiteral("LOCACAO_PRATELEIRA_DEFAULT"))->AsString().trimmed();
    numero = cdsPvParametro->FieldByName(QStringLiteral("LOCACAO_NUMERO_DEFAULT"))->AsInteger();
  }
  TClientDataSet& revenda = *Cds(QStringLiteral("cdsItemRevenda"));
  // The dataset is closed and reopened on the new part's key, so whatever it was showing before is
  // gone after this call; it is also left closed at the end.
  revenda.Close();
  TParams& p = revenda.Params();
  // Parameters are created only if missing, since ParamByName below needs them to exist.
  // Item_Estoque also serves the before-post handler, which copies it into the new record's part
  // number.
  for (const char* nome : {"Empresa", "Revenda", "Item_Estoque"})
    if (!p.FindParam(QString::fromLatin1(nome))) p.CreateParam(ftInteger, QString::fromLatin1(nome));
  p.ParamByName(QStringLiteral("Empresa")).SetAsInteger(EmpresaSessao());
  p.ParamByName(QStringLiteral("Revenda")).SetAsInteger(RevendaSessao());
  p.ParamByName(QStringLiteral("Item_Estoque")).SetValue(item);
  revenda.Open();
  if (revenda.IsEmpty()) {
    revenda.Insert();
    // Blank or zero defaults are left null on purpose for cdsItemRevendaBeforePost to fill. With
    // zone B and street 0 in the parameters, the record gets zone B and street 1.
    if (!zona.isEmpty()) revenda.FieldByName(QStringLiteral("LOCACAO_ZONA"))->SetAsString(zona);
    if (rua != 0) revenda.FieldByName(QStringLiteral("LOCACAO_RUA"))->SetAsInteger(rua);
    if (estante != 0) revenda.FieldByName(QStringLiteral("LOCACAO_ESTANTE"))->SetAsInteger(estante);
    if (!prateleira.isEmpty()) revenda.FieldByName(QStringLiteral("LOCACAO_PRATELEIRA"))->SetAsString(prateleira);
    if (numero != 0) revenda.FieldByName(QStringLiteral("LOCACAO_NUMERO"))->SetAsInteger(numero);
    revenda.Post();
  }
  revenda.Close();
}

// The row must be kept before the delete, because the audit runs afterwards, when the dataset no
// longer stands on it.
void TdmPeca::cdsItemEstoqueBeforeDelete(TDataSet& DataSet) { GuardaRegistroExcluido(DataSet); }

void TdmPeca::cdsItemEstoqueAfterDelete(TDataSet& DataSet) {
  AuditaExclusao(DataSet, QStringLiteral("PEC_ITEM_ESTOQUE"), {QStringLiteral("ITEM_ESTOQUE_PUB")});
}

// Called from the before-post handlers of both datasets, since a change in either can affect the
// dates. Each date is set on a record still being edited, so it is saved with that record's own
// post. The result is always true.
bool TdmPeca::ControleDatasAtualizacoesEcommerce() {
  TClientDataSet& peca = *Cds(QStringLiteral("cdsItemEstoque"));
  TClientDataSet& revenda = *Cds(QStringLiteral("cdsItemRevenda"));
  const bool comPeca = peca.Active();
  const bool comRevenda = revenda.Active();
  // A closed dataset counts as unchanged, which also avoids reading fields from it.
  auto mudouPeca = [&](std::initializer_list<const char*> nomes) { return comPeca && MudouAlgum(peca, nomes); };
  auto mudouRevenda = [&](std::initializer_list<const char*> nomes) {
    return comRevenda && MudouAlgum(revenda, nomes);
  };
  auto agora = [] { return dmGeral ? dmGeral->DataHoraBD(false, true) : Now(); };
  // The part's two dates need the part itself in edit or insert. A dealership field changed while
  // the part is only being browsed does not stamp them.
  const bool editandoPeca = comPeca && EmEdicao(peca);
  // Content and price have separate dates. A new title stamps only the first and a new
  // PRECO_A_VISTA only the second, while AGRUPO_ITEM is in both lists and stamps both.
  if (editandoPeca && (mudouPeca({"DES_TITULO_ECOMMERCE", "DESCR_LONGA", "TAMANHO_ITEM", "COR_ITEM", "ALTURA_ITEM",
                                  "LARGURA_ITEM", "COMPRIMENTO_ITEM", "COD_EAN_GTIN", "COD_EAN_TRIB_GTIN",
                                  "PESO_EMBALAGEM", "DIAS_PREPARACAO_ENVIO"}) ||
                       mudouRevenda({"AGRUPO_ITEM"})))
    if (TField* f = Campo(peca, "DTA_ALTER_ECOMMERCE")) f->SetAsDateTime(agora());
  if (editandoPeca &&
      (mudouPeca({"INDICE_QUARNCOMMERCE", "PRECO_PUBLICO_ATUAL", "PRECO_ALTERNATIVO", "PRECO_A_VISTA"}) ||
       mudouRevenda({"VAL_FRETE_ECOMMERCE", "AGRUPO_ITEM"})))
    if (TField* f = Campo(peca, "DTA_ALTER_PRECO_ECOMMERCE")) f->SetAsDateTime(agora());
  if (comRevenda && EmEdicao(revenda) && mudouRevenda({"DTA_ULT_ENTRADA"})) {
    TField* alterado = Campo(revenda, "DTA_ESTOQUE_ALTERADO");
    TField* entrada = Campo(revenda, "DTA_ULT_ENTRADA");
    // Stamps only if the stock date lags behind the entry, and then with the current time, not the
    // entry's date. A stock date already at or after the entry stays.
    if (alterado && entrada && !entrada->IsNull() && alterado->AsDateTime() < entrada->AsDateTime())
      alterado->SetAsDateTime(agora());
  }
  return true;
}

// ---- Dealership part record ----

void TdmPeca::cdsItemRevendaBeforePost(TDataSet& DataSet) {
  auto& cds = static_cast<TClientDataSet&>(DataSet);
  // The key fields come from the session and the query parameter only when null, so a record that
  // already carries its own key keeps it.
  SeNulo(DataSet, "EMPRESA", EmpresaSessao());
  SeNulo(DataSet, "REVENDA", RevendaSessao());
  if (const TParam* p = cds.Params().FindParam(QStringLiteral("Item_Estoque")))
    SeNulo(DataSet, "ITEM_ESTOQUE", p->Value());
  SeNulo(DataSet, "CLASS_ABC", QStringLiteral("N"));
  SeNulo(DataSet, "CLASS_XYZ", QStringLiteral("N"));
  SeNulo(DataSet, "LOCACAO_ZONA", QStringLiteral("A"));
  SeNulo(DataSet, "LOCACAO_RUA", 1);
  SeNulo(DataSet, "LOCACAO_ESTANTE", 1);
  SeNulo(DataSet, "LOCACAO_PRATELEIRA", QStringLiteral("A"));
  SeNulo(DataSet, "LOCACAO_NUMERO", 1);
  // Dates with no event yet get 1 January 1900 instead of null, so code reading them must treat
  // that day as "none".
  const QDateTime inicio(QDate(1900, 1, 1), QTime(0, 0));
  for (const char* nome : {"DTA_SAIDA", "DTA_ULT_ENTRADA", "DTA_ULT_COMPRA", "DTA_PRIM_ENTRADA"})
    SeNulo(DataSet, nome, inicio);
  for (const char* nome :
       {"QTD_ULT_ENTRADA",   "CUS_ULT_ENTRADA",  "QTD_ULT_COMPRA",   "CUS_ULT_COMPRA",  "DEMANDA_MES",
        "DEMANDA_MEDIA",     "DEMANDA_AJUSTADA", "DEMANDA_BALCAO",   "DEMANDA_OFICINA", "DEMANDA_TELEMARK",
        "OCORRENCIA_VENDAS", "VAL_ESTOQUE",      "QTD_CONTABIL",     "QTD_PEDIDA",      "QTD_NEGOCIACAO",
        "QTD_ALOCADA",       "QTD_ORCADA",       "QTD_LITIGIO",      "QTD_TRANSITO",    "QTD_TERCEIROS",
        "QTD_ORDEM",         "QTD_CONFERENCIA",  "QTD_COMPROMETIDA", "QTD_BOUTIQUE",    "QTD_NEGOCIACAO_BOUTIQUE",
        "QTD_FABRICACAO",    "VAL_EST_MOEDA1",   "VAL_EST_MOEDA2",   "VAL_EST_MOEDA3",  "BASE_ICMS_RETIDO"})
    SeNulo(DataSet, nome, 0);
  // A null reservation becomes 0 without touching the stock date; only a real change of an
  // existing value marks the stock as altered.
  if (TField* oficina = Campo(DataSet, "QTD_RES_OFICINA")) {
    if (oficina->IsNull())
      oficina->SetValue(0);
    else if (Mudou(oficina) && dmGeral)
      if (TField* f = Campo(DataSet, "DTA_ESTOQUE_ALTERADO")) f->SetAsDateTime(dmGeral->DataHoraBD(false, true));
  }
  SeNulo(DataSet, "SITUACAO_ITEM", QStringLiteral("A"));
  SeNulo(DataSet, "TIPO_BLOQUEIO", QStringLiteral("N"));
  SeNulo(DataSet, "TIPO_PRIM_ENTRADA", QStringLiteral("N"));
  SeNulo(DataSet, "TIPO_FABRICACAO", QStringLiteral("N"));
  SeNulo(DataSet, "ORDEM_TRANSACAO", 1);
  SeNulo(DataSet, "DTA_ULT_ALTERACAO", DateTimeToQDateTime(Processamento()));
  // With the part also being edited, dealership changes have to reach its e-commerce dates now,
  // while this record's original values can still be compared.
  if (EmEdicao(*Cds(QStringLiteral("cdsItemEstoque")))) ControleDatasAtualizacoesEcommerce();
  const QString tipo = DataSet.State() == dsEdit     ? QStringLiteral("A")
                       : DataSet.State() == dsInsert ? QStringLiteral("I")
                                                     : QString();
  if (tipo.isEmpty() || !dmFuncoesGerais) return;
  const QString chave = CodigoPublico(Campo(DataSet, "EMPRESA")->Value(), Campo(DataSet, "ITEM_ESTOQUE")->Value());
  dmFuncoesGerais->GravaLogAlteracao(DataSet, QStringLiteral("PEC_ITEM_REVENDA"), chave, tipo, -1, -1);
}

void TdmPeca::cdsItemRevendaBeforeDelete(TDataSet& DataSet) { GuardaRegistroExcluido(DataSet); }

void TdmPeca::cdsItemRevendaAfterDelete(TDataSet& DataSet) {
  auto& cds = static_cast<TClientDataSet&>(DataSet);
  // The key comes from the kept copy of the row, as the dataset has already moved off it.
  QString chave;
  if (cdsLcDelete && cdsLcDelete->Active() && !cdsLcDelete->IsEmpty())
    chave = CodigoPublico(cdsLcDelete->FieldByName(QStringLiteral("EMPRESA"))->Value(),
                          cdsLcDelete->FieldByName(QStringLiteral("ITEM_ESTOQUE"))->Value());
  if (cds.ApplyUpdates(-1) > 0) {
    // When the database refuses the deletion, the pending change is undone so the row returns to
    // the dataset, and nothing is logged.
    cds.CancelUpdates();
    return;
  }
  if (cdsLcDelete && dmFuncoesGerais)
    dmFuncoesGerais->GravaLogAlteracao(*cdsLcDelete, QStringLiteral("PEC_ITEM_REVENDA"), chave, QStringLiteral("E"), -1,
                                       -1);
}

// ---- New-product alert ----

bool TdmPeca::InicializaAlertaProdutoGarnola() {
  // Only an S on the session's dealership turns the alert on. The before-post handler reads this
  // flag, so a change of dealership needs a new call.
  bPbAlertaProdutoGarnola =
      Txt(Escalar(QStringLiteral("select APROVACAO_NOVO_PRODUTO from GER_REVENDA where EMPRESA = ? and REVENDA = ?"),
                  {EmpresaSessao(), RevendaSessao()})) == QLatin1String("S");
  return bPbAlertaProdutoGarnola;
}

void TdmPeca::GravaAlertaProdutoGarnola() {
  const QVariant item = Cds(QStringLiteral("cdsItemEstoque"))->FieldByName(QStringLiteral("ITEM_ESTOQUE"))->Value();
  QList<int> usuarios;
  TComandosNota consulta(dmConexao->SQLConnection);
  // Selects the users subscribed to alert 4 who are also linked to the session's dealership;
  // distinct keeps a user from getting the same alert twice.
  QSqlQuery& q = consulta.Consulta(
      QStringLiteral("select distinct AU.USUARIO from GER_ALERTA_USUARIO AU join GER_USUARIO_REVENDA UR on "
                     "UR.USUARIO = AU.USUARIO where AU.ID_ALERTA = 4 and UR.EMPRESA = ? and UR.REVENDA = ?"),
      {EmpresaSessao(), RevendaSessao()});
  while (q.next()) usuarios << q.value(0).toInt();
  q.finish();
  // Each user gets a separate row with its own number, so one person's alert can be handled
  // without affecting the others.
  for (int usuario : usuarios) {
    const int id = dmGeral ? dmGeral->BuscaProximoNumero(EmpresaSessao(), RevendaSessao(),
                                                         QStringLiteral("GER_ALERTA_PRODUTO"), QStringLiteral("ID"), 1)
                           : 0;
    const QDateTime quando = DateTimeToQDateTime(dmGeral ? dmGeral->DataHoraBD(false, true) : Now());
    Executa(QStringLiteral("insert into GER_ALERTA_PRODUTO (ID, EMPRESA, REVENDA, USUARIO, ITEM_ESTOQUE, "
                           "DTA_INCLUSAO, STATUS, ATENDEU_ALERTA) values (?, ?, ?, ?, ?, ?, ?, ?)"),
            {id, EmpresaSessao(), RevendaSessao(), usuario, item, quando, QStringLiteral("P"), QStringLiteral("N")});
  }
}
