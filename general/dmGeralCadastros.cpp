// The general registers behind the maintenance screens: each edit or insertion of an audited
// register is written to the change audit before the row is applied, each deletion after the
// database accepted it (from a copy of the rows taken just before it); plus the registers' own
// defaults and checks.
#include <QLoggingCategory>
#include <QVariant>
#include <memory>

#include "core/Aplicacao.h"
#include "core/ClientBinding.h"
#include "core/dmConexao.h"
#include "general/RegistroExcluido.h"
#include "general/dmGeral.h"
#include "general/dmGeralServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "util/MensagemDlg.h"

Q_LOGGING_CATEGORY(lcGeralCadastros, "quarn.general.registers")

namespace {

// The audited registers: table and key fields (joined by "-" into the key text).
struct TCadastroAuditado {
  // Plain literal, turned into a QString by the handlers when they call the audit.
  const char* Tabela;
  // The order of the fields is the order of the parts in the key text, so changing it changes the
  // keys written to the audit.
  QStringList Chave;
};

// One entry for each audited table. Several datasets can share an entry, as cdsRevenda and
// cdsRevendaAtual do with GER_REVENDA.
const TCadastroAuditado kCadEmpresa{"GER_EMPRESA", {"EMPRESA"}};
const TCadastroAuditado kCadRevenda{"GER_REVENDA", {"EMPRESA", "REVENDA"}};
const TCadastroAuditado kCadDepartamento{"GER_DEPARTAMENTO", {"EMPRESA", "REVENDA", "DEPARTAMENTO"}};
const TCadastroAuditado kCadMarca{"GER_MARCA", {"MARCA"}};
const TCadastroAuditado kCadEstado{"GER_ESTADO", {"UF"}};
const TCadastroAuditado kCadTipoVia{"GER_TIPOVIA", {"TIPOVIA"}};
const TCadastroAuditado kCadCodigoTributacao{"GER_CODIGO_TRIBUTACAO", {"EMPRESA", "CODIGO_TRIBUTACAO"}};
const TCadastroAuditado kCadObservacaoPadrao{"GER_OBSERVACAO_PADRAO", {"EMPRESA", "REVENDA", "OBSERVACAO_PADRAO"}};
const TCadastroAuditado kCadImpressora{"GER_IMPRESSORA", {"EMPRESA", "REVENDA", "IMPRESSORA"}};
const TCadastroAuditado kCadMenu{"GER_MENU", {"MENU"}};
const TCadastroAuditado kCadNumerador{"GER_NUMERADOR", {"EMPRESA", "REVENDA", "NUMERADOR", "TABELA"}};
const TCadastroAuditado kCadICMSSimplesNac{"FAT_ICMS_SIMPLES_NACIONAL", {"EMPRESA", "REVENDA", "ANO", "MES"}};
const TCadastroAuditado kCadDocumento{"GER_DOCUMENTO", {"EMPRESA", "DOCUMENTO"}};

// Joins the current row's values: EMPRESA 1, REVENDA 2, DEPARTAMENTO 30 give "1-2-30". A field the
// dataset lacks leaves an empty part ("1--30"), so the other values keep their positions.
QString ChaveCadastro(const TDataSet& DataSet, const QStringList& campos) {
  QStringList partes;
  for (const QString& c : campos) {
    const TField* f = DataSet.FindField(c);
    partes << (f ? f->AsString() : QString());
  }
  return partes.join(QLatin1Char('-'));
}

// A whole number read with bound values on the shared connection (0 when there is no row).
int ContaCadastro(const QString& sql, const QVariantList& valores) {
  // Raises an error instead of returning 0, because the callers read 0 as "nothing depends on this
  // row" and would let the change through.
  if (!dmConexao) throw EDatabaseError(QStringLiteral("O módulo de conexão não foi criado."));
  // A local dataset leaves the module's open datasets undisturbed and is released on return, also
  // when the query fails.
  TSQLDataSet ds;
  ds.SetSQLConnection(dmConexao->SQLConnection);
  ds.SetNoMetadata(true);
  ds.SetCommandText(sql);
  for (int i = 0; i < valores.size() && i < ds.ParamCount(); ++i) ds.Params().Items(i).SetValue(valores.at(i));
  ds.Open();
  // Reads the first column of the first row; a null there counts as 0, like a missing row.
  return ds.Eof() || ds.Fields()[0]->IsNull() ? 0 : ds.Fields()[0]->AsInteger();
}

// Fills a field whose text is empty or blank and keeps a value already entered. A field the
// dataset does not have is skipped.
void DefineTextoVazio(TDataSet& DataSet, const char* campo, const QVariant& valor) {
  if (TField* f = DataSet.FindField(QLatin1String(campo)); f && f->AsString().trimmed().isEmpty()) f->SetValue(valor);
}

// Overwrites whatever the field holds, which suits the AfterInsert handlers, where the row has
// just been created. Absent fields are skipped.
void DefineCampoCadastro(TDataSet& DataSet, const char* campo, const QVariant& valor) {
  if (TField* f = DataSet.FindField(QLatin1String(campo))) f->SetValue(valor);
}

}  // namespace

// ============================================================================================
// The audited family
// ============================================================================================

void TdmGeral::AuditaCadastro(TDataSet& DataSet, const QString& tabela, const QStringList& chave) {
  // The state tells an alteration ("A") from an inclusion ("I"). This has to be called from
  // BeforePost: once the row is posted, the dataset has left the edit or insert state and nothing
  // would be audited.
  QString tipo;
  if (DataSet.State() == dsEdit)
    tipo = QStringLiteral("A");
  else if (DataSet.State() == dsInsert)
    tipo = QStringLiteral("I");
  else
    return;
  if (GravaLogAlteracao) GravaLogAlteracao(DataSet, tabela, ChaveCadastro(DataSet, chave), tipo, -1, -1);
}

void TdmGeral::CopiaParaExclusao(TDataSet& DataSet) {
  // The cast requires a client dataset, so these handlers must not be hooked to another kind. The
  // copy goes into cdsLcDelete, which the registers share; the matching AuditaExclusao reads it
  // once the deletion has been applied.
  GuardaCopiaRegistroExcluido(static_cast<TClientDataSet&>(DataSet), cdsLcDelete, this);
}

void TdmGeral::AuditaExclusao(TDataSet& DataSet, const QString& tabela, const QStringList& chave) {
  auto& cds = static_cast<TClientDataSet&>(DataSet);
  // -1 sets no limit on errors, and the result is the number of rows refused. ApplyUpdates sends
  // all pending changes of the dataset, not just the deletion. On a refusal CancelUpdates drops
  // them, which brings the deleted row back, and no audit is written.
  if (cds.ApplyUpdates(-1) > 0) {
    cds.CancelUpdates();
    return;
  }
  // Without a copy there is nothing to describe, so the deletion stands but is not audited. The
  // key is taken from the copy because the dataset has already moved to another row.
  if (!cdsLcDelete || !cdsLcDelete->Active() || cdsLcDelete->IsEmpty()) return;
  if (GravaLogAlteracao)
    GravaLogAlteracao(*cdsLcDelete, tabela, ChaveCadastro(*cdsLcDelete, chave), QStringLiteral("E"), -1, -1);
}

// Generates the pair of delete handlers from the dataset name: cdsMarca gives cdsMarcaBeforeDelete
// and cdsMarcaAfterDelete. The two belong together, since the second audits the copy made by the
// first.
#define QUARN_FAMILIA_AUDITADA(n, cadastro)                                         \
  void TdmGeral::n##BeforeDelete(TDataSet& DataSet) { CopiaParaExclusao(DataSet); } \
  void TdmGeral::n##AfterDelete(TDataSet& DataSet) {                                \
    AuditaExclusao(DataSet, QLatin1String(cadastro.Tabela), cadastro.Chave);        \
  }

// Adds a BeforePost that does nothing but audit. A register with checks of its own on posting
// needs a handwritten handler, as the menu register has.
#define QUARN_FAMILIA_AUDITADA_POST(n, cadastro)                             \
  void TdmGeral::n##BeforePost(TDataSet& DataSet) {                          \
    AuditaCadastro(DataSet, QLatin1String(cadastro.Tabela), cadastro.Chave); \
  }                                                                          \
  QUARN_FAMILIA_AUDITADA(n, cadastro)

// cdsMntNumerador and cdsRevenda, the last two, take the delete pair alone, so their BeforePost is
// not generated here. The menu register is absent because both its BeforePost and its BeforeDelete
// make checks first.
QUARN_FAMILIA_AUDITADA_POST(cdsEmpresa, kCadEmpresa)
QUARN_FAMILIA_AUDITADA_POST(cdsRevendaAtual, kCadRevenda)
QUARN_FAMILIA_AUDITADA_POST(cdsDepartamento, kCadDepartamento)
QUARN_FAMILIA_AUDITADA_POST(cdsMarca, kCadMarca)
QUARN_FAMILIA_AUDITADA_POST(cdsEstado, kCadEstado)
QUARN_FAMILIA_AUDITADA_POST(cdsTipoVia, kCadTipoVia)
QUARN_FAMILIA_AUDITADA_POST(cdsCodigoTributacao, kCadCodigoTributacao)
QUARN_FAMILIA_AUDITADA_POST(cdsObservacaoPadrao, kCadObservacaoPadrao)
QUARN_FAMILIA_AUDITADA_POST(cdsImpressora, kCadImpressora)
QUARN_FAMILIA_AUDITADA_POST(cdsICMSSimplesNac, kCadICMSSimplesNac)
QUARN_FAMILIA_AUDITADA_POST(cdsDocumento, kCadDocumento)
QUARN_FAMILIA_AUDITADA(cdsMntNumerador, kCadNumerador)
QUARN_FAMILIA_AUDITADA(cdsRevenda, kCadRevenda)

void TdmGeral::cdsMenuAfterDelete(TDataSet& DataSet) {
  // The copy audited here was made by cdsMenuBeforeDelete after its checks had passed.
  AuditaExclusao(DataSet, QLatin1String(kCadMenu.Tabela), kCadMenu.Chave);
}

#undef QUARN_FAMILIA_AUDITADA_POST
#undef QUARN_FAMILIA_AUDITADA

// The menu register: a menu with active sub-menus is not deactivated; one with sub-menus,
// groups or users holding it is not deleted.
void TdmGeral::cdsMenuBeforePost(TDataSet& DataSet) {
  // The check applies when the row is being saved with ATIVO "N". A dataset without that field, or
  // with another value in it, goes straight to the audit.
  if (const TField* ativo = DataSet.FindField(QStringLiteral("ATIVO"));
      ativo && ativo->AsString() == QLatin1String("N")) {
    const int menu = DataSet.FieldByName(QStringLiteral("MENU"))->AsInteger();
    const int filhos = ContaCadastro(
        QStringLiteral("select count(distinct MENU) from GER_MENU where MENU_PAI = :MENU and ATIVO = 'S'"), {menu});
    // Counts active sub-menus: a menu with three sub-menus, one of them already inactive, is
    // refused with [2].
    if (filhos > 0) {
      ExibeMensagemDlg(QStringLiteral("Este item de menu possui [%1] sub-menus. Impossível Desativá-lo").arg(filhos),
                       mtWarning, mbOKOnly);
      // Cancel discards the edit, and Abort then raises the silent exception that stops the post.
      // Both come before the audit call, so a refused change leaves no audit entry.
      DataSet.Cancel();
      Abort();
    }
  }
  AuditaCadastro(DataSet, QLatin1String(kCadMenu.Tabela), kCadMenu.Chave);
}

void TdmGeral::cdsMenuBeforeDelete(TDataSet& DataSet) {
  const int menu = DataSet.FieldByName(QStringLiteral("MENU"))->AsInteger();
  struct TVerificacao {
    const char* Sql;
    const char* Mensagem;
  };
  // The checks run in this order and stop at the first that finds something, so the user sees one
  // message at a time. Unlike the check on deactivation, the first one also counts inactive
  // sub-menus. Every statement has to use :MENU as its sole parameter and return a number in its
  // first column.
  const TVerificacao verificacoes[] = {
      {"select count(distinct MENU) from GER_MENU where MENU_PAI = :MENU",
       "Este item de menu possui [%1] sub-menus. Impossível excluir."},
      {"select count(distinct GRUPO) from GER_GRUPO_MENU where MENU = :MENU",
       "Este item de menu está liberado para [%1] Grupos de Usuários. Impossível excluir."},
      {"select count(distinct USUARIO) from GER_USUARIO_MENU where MENU = :MENU",
       "Este item de menu está liberado para [%1] Usuários. Impossível excluir."},
  };
  for (const TVerificacao& v : verificacoes) {
    const int n = ContaCadastro(QString::fromLatin1(v.Sql), {menu});
    if (n > 0) {
      // The messages contain accented letters and are read as UTF-8; the statements are plain
      // ASCII.
      ExibeMensagemDlg(QString::fromUtf8(v.Mensagem).arg(n), mtWarning, mbOKOnly);
      // Leaves the handler before the copy is made and stops the deletion.
      Abort();
    }
  }
  // Reached when no check objected; cdsMenuAfterDelete needs this copy for its audit entry.
  CopiaParaExclusao(DataSet);
}

// ============================================================================================
// Registers' own rules
// ============================================================================================

void TdmGeral::cdsEmpresaAfterScroll(TDataSet& DataSet) {
  // The flag suppresses the reload while it is set. An empty company list leaves the dealerships
  // as they are.
  if (bPvAbrindoRevenda || DataSet.IsEmpty()) return;
  const int empresa = DataSet.FieldByName(QStringLiteral("EMPRESA"))->AsInteger();
  // The dataset has to be closed before it can be opened for another company. FetchParams then
  // brings the parameters from the provider, and EMPRESA is set if the command has it.
  cdsRevenda->Close();
  cdsRevenda->FetchParams();
  if (cdsRevenda->Params().FindParam(QStringLiteral("EMPRESA")))
    cdsRevenda->Params().ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(empresa);
  // The dealerships' open handler reads the application object's company.
  const int anterior = Aplicacao ? Aplicacao->Empresa() : 0;
  // Switches the session's company just for the opening: with company 1 in session and the cursor
  // on company 3, it becomes 3, the dealerships open, and it returns to 1.
  if (Aplicacao) Aplicacao->SetEmpresa(empresa);
  try {
    cdsRevenda->Open();
  } catch (...) {
    // The previous company is restored on failure too; otherwise the rest of the program would go
    // on working with the company that was merely scrolled to.
    if (Aplicacao) Aplicacao->SetEmpresa(anterior);
    throw;
  }
  if (Aplicacao) Aplicacao->SetEmpresa(anterior);
}

// Reloads the menus of the group the cursor has moved to. On an empty group list the menus already
// loaded stay as they are.
void TdmGeral::cdsGrupoAfterScroll(TDataSet& DataSet) {
  if (DataSet.IsEmpty()) return;
  cdsGrupoMenu->Close();
  cdsGrupoMenu->FetchParams();
  if (cdsGrupoMenu->Params().FindParam(QStringLiteral("GRUPO")))
    cdsGrupoMenu->Params()
        .ParamByName(QStringLiteral("GRUPO"))
        .SetValue(DataSet.FieldByName(QStringLiteral("GRUPO"))->Value());
  cdsGrupoMenu->Open();
}

void TdmGeral::cdsGrupoMenuBeforeOpen(TDataSet& DataSet) {
  auto& cds = static_cast<TClientDataSet&>(DataSet);
  // Binds the dataset to its provider before FetchParams, which needs the provider to return the
  // parameters.
  if (FServidor) BindClientDataSet(cds, *FServidor, false);
  // The group list supplies the parameter, so it has to be open first. If it is empty, GRUPO keeps
  // whatever FetchParams returned.
  if (!cdsGrupo->Active()) cdsGrupo->Open();
  cds.FetchParams();
  if (cds.Params().FindParam(QStringLiteral("GRUPO")) && !cdsGrupo->IsEmpty())
    cds.Params().ParamByName(QStringLiteral("GRUPO")).SetValue(cdsGrupo->FieldByName(QStringLiteral("GRUPO"))->Value());
}

void TdmGeral::cdsGrupoMenuAfterInsert(TDataSet& DataSet) {
  // Ties a new row to the group under the cursor, so the user does not have to enter it; without a
  // current group the field stays empty.
  if (cdsGrupo->Active() && !cdsGrupo->IsEmpty())
    DefineCampoCadastro(DataSet, "GRUPO", cdsGrupo->FieldByName(QStringLiteral("GRUPO"))->Value());
}

void TdmGeral::cdsDepartamentoAfterInsert(TDataSet& DataSet) {
  // Starts a new department with COBRA_TAXA "N" and the PDF setting that BuscaEnviaPdfNFe returns.
  // A dataset that lacks one of the fields gets just the other.
  DefineCampoCadastro(DataSet, "COBRA_TAXA", QStringLiteral("N"));
  DefineCampoCadastro(DataSet, "NFE_ENVIA_PDF", BuscaEnviaPdfNFe());
}

// Same defaults for the other department datasets; LigaHandlersCadastros hooks this one to
// cdsCadDepartamento and cdsConDepartamento.
void TdmGeral::cdsCadDepartamentoAfterInsert(TDataSet& DataSet) { cdsDepartamentoAfterInsert(DataSet); }

void TdmGeral::cdsCadDepartamentoBeforePost(TDataSet& DataSet) {
  // Runs on every post, so clearing MODALIDADE in an existing row also sets it to "V".
  DefineTextoVazio(DataSet, "MODALIDADE", QStringLiteral("V"));
}

void TdmGeral::cdsDocumentoAfterInsert(TDataSet& DataSet) {
  // The company belongs to the key of GER_DOCUMENTO, so it is set at once from the session;
  // without an application object it is 0.
  DefineCampoCadastro(DataSet, "EMPRESA", Aplicacao ? Aplicacao->Empresa() : 0);
  DefineCampoCadastro(DataSet, "TIPO", QStringLiteral("C"));
}

void TdmGeral::cdsMotivoAfterInsert(TDataSet& DataSet) {
  DefineCampoCadastro(DataSet, "TIPO_MOTIVO", QStringLiteral("T"));
}

void TdmGeral::cdsServidorNFeAfterInsert(TDataSet& DataSet) {
  // A new server starts as neither created nor active; both fields stay editable until the row is
  // posted.
  DefineCampoCadastro(DataSet, "CRIADO", QStringLiteral("N"));
  DefineCampoCadastro(DataSet, "ATIVO", QStringLiteral("N"));
}

void TdmGeral::cdsRomaneioUsuarioBeforePost(TDataSet& DataSet) {
  auto& cds = static_cast<TClientDataSet&>(DataSet);
  // Completes blank key fields from the parameters the dataset was opened with, so that a new row
  // belongs to the same company, dealership and user as the rows shown. Values already entered are
  // kept, and a field without a matching parameter stays blank.
  for (const char* campo : {"EMPRESA", "REVENDA", "USUARIO"}) {
    TField* f = DataSet.FindField(QLatin1String(campo));
    if (!f || !f->AsString().trimmed().isEmpty()) continue;
    // The parameters are named in mixed case (Empresa, Revenda, Usuario).
    for (const TParam& p : cds.Params())
      if (p.Name().compare(QLatin1String(campo), Qt::CaseInsensitive) == 0) f->SetValue(p.Value());
  }
}

// ============================================================================================
// Hooks
// ============================================================================================

void TdmGeral::LigaHandlersCadastros() {
  using H = void (TdmGeral::*)(TDataSet&);
  // Wraps a member function in a closure and assigns it to the event, replacing any handler set
  // there before. The dataset must already exist, and this object has to outlive the events it
  // receives.
  auto liga = [this](TClientDataSet* cds, TDataSet::TDataSetNotifyEvent TDataSet::*evento, H h) {
    cds->*evento = [this, h](TDataSet& d) { (this->*h)(d); };
  };
  // One row for each dataset with its post, before-delete and after-delete handlers, in that
  // order. All three have the same type, so the compiler does not notice if two are swapped.
  struct TFamilia {
    TClientDataSet* Cds;
    H Post, AntesExcluir, AposExcluir;
  };
  // Datasets over the same register share handlers: cdsMarcaCumpas uses those of cdsMarca, and the
  // three cdsCodigoTributacao datasets use one set. This works because the audit handlers act on
  // the dataset passed to them, not on a named member.
  const TFamilia familias[] = {
      {cdsEmpresa, &TdmGeral::cdsEmpresaBeforePost, &TdmGeral::cdsEmpresaBeforeDelete,
       &TdmGeral::cdsEmpresaAfterDelete},
      {cdsRevenda, &TdmGeral::cdsRevendaBeforePost, &TdmGeral::cdsRevendaBeforeDelete,
       &TdmGeral::cdsRevendaAfterDelete},
      {cdsRevendaAtual, &TdmGeral::cdsRevendaAtualBeforePost, &TdmGeral::cdsRevendaAtualBeforeDelete,
       &TdmGeral::cdsRevendaAtualAfterDelete},
      {cdsDepartamento, &TdmGeral::cdsDepartamentoBeforePost, &TdmGeral::cdsDepartamentoBeforeDelete,
       &TdmGeral::cdsDepartamentoAfterDelete},
      {cdsMarca, &TdmGeral::cdsMarcaBeforePost, &TdmGeral::cdsMarcaBeforeDelete, &TdmGeral::cdsMarcaAfterDelete},
      {cdsMarcaCumpas, &TdmGeral::cdsMarcaBeforePost, &TdmGeral::cdsMarcaBeforeDelete, &TdmGeral::cdsMarcaAfterDelete},
      {cdsEstado, &TdmGeral::cdsEstadoBeforePost, &TdmGeral::cdsEstadoBeforeDelete, &TdmGeral::cdsEstadoAfterDelete},
      {cdsTipoVia, &TdmGeral::cdsTipoViaBeforePost, &TdmGeral::cdsTipoViaBeforeDelete,
       &TdmGeral::cdsTipoViaAfterDelete},
      {cdsCodigoTributacao, &TdmGeral::cdsCodigoTributacaoBeforePost, &TdmGeral::cdsCodigoTributacaoBeforeDelete,
       &TdmGeral::cdsCodigoTributacaoAfterDelete},
      {cdsCodigoTributacaoSai, &TdmGeral::cdsCodigoTributacaoBeforePost, &TdmGeral::cdsCodigoTributacaoBeforeDelete,
       &TdmGeral::cdsCodigoTributacaoAfterDelete},
      {cdsCodigoTributacaoBonif, &TdmGeral::cdsCodigoTributacaoBeforePost, &TdmGeral::cdsCodigoTributacaoBeforeDelete,
       &TdmGeral::cdsCodigoTributacaoAfterDelete},
      {cdsObservacaoPadrao, &TdmGeral::cdsObservacaoPadraoBeforePost, &TdmGeral::cdsObservacaoPadraoBeforeDelete,
       &TdmGeral::cdsObservacaoPadraoAfterDelete},
      {cdsImpressora, &TdmGeral::cdsImpressoraBeforePost, &TdmGeral::cdsImpressoraBeforeDelete,
       &TdmGeral::cdsImpressoraAfterDelete},
      {cdsMenu, &TdmGeral::cdsMenuBeforePost, &TdmGeral::cdsMenuBeforeDelete, &TdmGeral::cdsMenuAfterDelete},
      {cdsMntNumerador, &TdmGeral::cdsMntNumeradorBeforePost, &TdmGeral::cdsMntNumeradorBeforeDelete,
       &TdmGeral::cdsMntNumeradorAfterDelete},
      {cdsICMSSimplesNac, &TdmGeral::cdsICMSSimplesNacBeforePost, &TdmGeral::cdsICMSSimplesNacBeforeDelete,
       &TdmGeral::cdsICMSSimplesNacAfterDelete},
      {cdsDocumento, &TdmGeral::cdsDocumentoBeforePost, &TdmGeral::cdsDocumentoBeforeDelete,
       &TdmGeral::cdsDocumentoAfterDelete},
  };
  // Hooks the three audit events of every register in the table. AfterDelete depends on the copy
  // made in BeforeDelete, so the two must stay hooked together.
  for (const TFamilia& f : familias) {
    liga(f.Cds, &TDataSet::BeforePost, f.Post);
    liga(f.Cds, &TDataSet::BeforeDelete, f.AntesExcluir);
    liga(f.Cds, &TDataSet::AfterDelete, f.AposExcluir);
  }
  // Events outside the audit family follow, one by one. They are different events from those set
  // in the loop for the same datasets, so nothing hooked above is lost.
  liga(cdsRevenda, &TDataSet::AfterPost, &TdmGeral::cdsRevendaAfterPost);
  liga(cdsRevenda, &TDataSet::AfterInsert, &TdmGeral::cdsRevendaAfterInsert);
  liga(cdsRevenda, &TDataSet::AfterOpen, &TdmGeral::cdsRevendaAfterOpen);
  liga(cdsRevenda, &TDataSet::BeforeOpen, &TdmGeral::cdsRevendaBeforeOpen);
  liga(cdsEmpresa, &TDataSet::AfterScroll, &TdmGeral::cdsEmpresaAfterScroll);
  liga(cdsGrupo, &TDataSet::AfterScroll, &TdmGeral::cdsGrupoAfterScroll);
  liga(cdsGrupoMenu, &TDataSet::BeforeOpen, &TdmGeral::cdsGrupoMenuBeforeOpen);
  liga(cdsGrupoMenu, &TDataSet::AfterInsert, &TdmGeral::cdsGrupoMenuAfterInsert);
  liga(cdsDepartamento, &TDataSet::AfterInsert, &TdmGeral::cdsDepartamentoAfterInsert);
  liga(cdsCadDepartamento, &TDataSet::AfterInsert, &TdmGeral::cdsCadDepartamentoAfterInsert);
  liga(cdsConDepartamento, &TDataSet::AfterInsert, &TdmGeral::cdsCadDepartamentoAfterInsert);
  // cdsCadDepartamento is not in the table above. If it were added there, this line would replace
  // its audit handler, as an event holds a single handler.
  liga(cdsCadDepartamento, &TDataSet::BeforePost, &TdmGeral::cdsCadDepartamentoBeforePost);
  liga(cdsDocumento, &TDataSet::AfterInsert, &TdmGeral::cdsDocumentoAfterInsert);
  liga(cdsMotivo, &TDataSet::AfterInsert, &TdmGeral::cdsMotivoAfterInsert);
  liga(cdsMotivo1, &TDataSet::AfterInsert, &TdmGeral::cdsMotivoAfterInsert);
  liga(cdsServidorNFe, &TDataSet::AfterInsert, &TdmGeral::cdsServidorNFeAfterInsert);
  liga(cdsRomaneioUsuario, &TDataSet::BeforePost, &TdmGeral::cdsRomaneioUsuarioBeforePost);
}
