// The billing client module: the accounting codes (analytic accounts only, the reference type
// required), the insert of a customer with its own audit of every filled field, the duplicate
// of an effective ICMS rate told plainly and the customer name of the NF-e download
// authorisations.
#include <memory>

#include "billing/dmFaturamento.h"
#include "core/Aplicacao.h"
#include "core/ReconcileError.h"
#include "core/dmConexao.h"
#include "general/dmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/FirebirdDriver.h"
#include "platform/data/SQLDataSet.h"
#include "platform/data/SQLError.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"

namespace {

// A statement with its values bound in order, on the shared connection.
void ExecutaContabil(const QString& sql, const QVariantList& valores) {
  TSQLDataSet ds;
  ds.SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
  ds.SetCommandText(sql);
  for (int i = 0; i < valores.size() && i < ds.ParamCount(); ++i) ds.Params()[i].SetValue(valores[i]);
  ds.ExecSQL();
}

// A duplicate key: the engine's codes of a primary or unique key and of a unique index (SQLCODE
// -803 once they travel in a reconcile error), or the text of the in-memory dataset's own refusal.
bool ChaveDuplicadaFaturamento(const EDatabaseError& E) {
  if (auto* sql = dynamic_cast<const ESQLError*>(&E)) {
    if (sql->HasCode(FirebirdCode::UniqueKey) || sql->HasCode(FirebirdCode::NoDuplicate)) return true;
  }
  if (auto* r = dynamic_cast<const EReconcileError*>(&E); r && r->ErrorCode() == -803) return true;
  return E.Message().toUpper().contains(QLatin1String("KEY VIOLATION"));
}

}  // namespace

void TdmFaturamento::cdsCodigoContabilBeforePost(TDataSet& DataSet) {
  for (const char* c : {"CONTA_DEBITO", "CONTA_CREDITO"})
    if (TField* f = DataSet.FindField(QString::fromLatin1(c)); f && !f->IsNull() && f->AsString().isEmpty()) f->Clear();
  const int empresa = Aplicacao ? Aplicacao->Empresa() : 0;
  const int revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  auto analitica = [&](const char* campo) {
    const QString nivel =
        ValorRateio(QStringLiteral("select NIVEL from CTB_CONTA where EMPRESA = :V0 and REVENDA = :V1 and CONTA = :V2"),
                    {empresa, revenda, DataSet.FieldByName(QString::fromLatin1(campo))->AsString()})
            .toString()
            .trimmed();
    return nivel == QLatin1String("A");
  };
  bool valida = true;
  if (TField* f = DataSet.FindField(QStringLiteral("CONTA_DEBITO")); f && !f->IsNull())
    valida = analitica("CONTA_DEBITO");
  if (TField* f = DataSet.FindField(QStringLiteral("CONTA_CREDITO")); f && !f->IsNull() && valida)
    valida = analitica("CONTA_CREDITO");
  if (TField* f = DataSet.FindField(QStringLiteral("TIPO_REFERENCIA")); !f || f->IsNull()) {
    MessageDlg(QStringLiteral("Falta informar o campo [%1].").arg(QStringLiteral("Tipo Referencia")), mtError,
               mbOKOnly);
    throw EAbort();
  }
  if (!valida) {
    MessageDlg(QStringLiteral("[Erro 2051] Contas devem ser analiticas."), mtError, mbOKOnly);
    throw EAbort();
  }
  AuditaPost(DataSet, QStringLiteral("FAT_CODIGO_CONTABIL"),
             {QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("CODIGO_CONTABIL")});
}

void TdmFaturamento::cdsIncluiClienteBeforePost(TDataSet& DataSet) {
  if (TField* f = DataSet.FindField(QStringLiteral("ORIGEM")); f && f->IsNull()) f->SetAsString(QStringLiteral("A"));
  if (!dmConexao || !dmGeral) throw EDatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
  const QString cliente = DataSet.FieldByName(QStringLiteral("CLIENTE"))->AsString();
  // The header and its items are written together, before the customer is applied; they stay
  // when the apply then fails.
  const bool propria = !dmConexao->EmTransacao();
  if (propria && !dmConexao->IniciaTransacao()) throw EDatabaseError(dmConexao->GetMensagemErro());
  try {
    const int numero = dmGeral->BuscaProximoNumeroTran(
        dmConexao->SQLConnection, 1, 1, QStringLiteral("GER_LOG_CADASTROS"), QStringLiteral("LOG_CADASTROS"), 1);
    if (numero <= 0) throw EDatabaseError(QStringLiteral("Não foi possível numerar o log de alteração do cadastro."));
    ExecutaContabil(
        QStringLiteral("insert into GER_LOG_CADASTROS (LOG_CADASTROS, EMPRESA, REVENDA, USUARIO, "
                       "DTA_ALTERACAO, TIPO_ALTERACAO, TABELA) values (:Numero, :Empresa, :Revenda, :Usuario, :Quando, "
                       "'I', 'FAT_CLIENTE')"),
        {numero, Aplicacao ? Aplicacao->Empresa() : 0, Aplicacao ? Aplicacao->Revenda() : 0,
         Aplicacao ? Aplicacao->Usuario() : 0, DateTimeToQDateTime(dmGeral->DataHoraBD(false, true))});
    for (TField* f : DataSet.Fields()) {
      if (f->FieldKind() != fkData || f->IsNull()) continue;
      const QString atual = f->AsString();
      if (atual.isEmpty()) continue;
      ExecutaContabil(QStringLiteral("insert into GER_LOG_CADASTROS_ITENS (LOG_CADASTROS, CAMPO, VALOR_ANTERIOR, "
                                     "VALOR_ATUAL, CONTEUDO_CHAVE) values (:Numero, :Campo, '', :Atual, :Chave)"),
                      {numero, f->FieldName(), atual, cliente});
    }
    if (propria && !dmConexao->ComitaTransacao()) throw EDatabaseError(dmConexao->GetMensagemErro());
  } catch (...) {
    if (propria && dmConexao->EmTransacao()) dmConexao->RollbackTransacao();
    throw;
  }
}

void TdmFaturamento::cdsAliqICMSEfetivoPostError(TDataSet& /*DataSet*/, EDatabaseError& E, TDataAction& Action) {
  if (!ChaveDuplicadaFaturamento(E)) return;
  MessageDlg(QStringLiteral("Registro já cadastrado!"), mtError, mbOKOnly);
  Action = daAbort;
}

void TdmFaturamento::cdsAutorizaDownloadNfeCalcFields(TDataSet& DataSet) {
  TField* nome = DataSet.FindField(QStringLiteral("NOME"));
  TField* cliente = DataSet.FindField(QStringLiteral("CLIENTE"));
  if (!nome || !cliente) return;
  const QVariant n = cliente->IsNull() ? QVariant()
                                       : ValorRateio(QStringLiteral("select NOME from FAT_CLIENTE where CLIENTE = :V0"),
                                                     {cliente->AsInteger()});
  nome->SetAsString(n.toString().left(40));
}

void TdmFaturamento::LigaRegrasContabil() {
  if (TClientDataSet* c = Cds(QStringLiteral("cdsCodigoContabil")))
    c->BeforePost = [this](TDataSet& d) { cdsCodigoContabilBeforePost(d); };
  if (TClientDataSet* c = Cds(QStringLiteral("cdsIncluiCliente")))
    c->BeforePost = [this](TDataSet& d) { cdsIncluiClienteBeforePost(d); };
  if (TClientDataSet* c = Cds(QStringLiteral("cdsAutorizaDownloadNfe")))
    c->OnCalcFields = [this](TDataSet& d) { cdsAutorizaDownloadNfeCalcFields(d); };
  if (TClientDataSet* c = Cds(QStringLiteral("cdsAliqICMSEfetivo"))) {
    c->OnPostError = [this](TDataSet& d, EDatabaseError& e, TDataAction& a) { cdsAliqICMSEfetivoPostError(d, e, a); };
    // The database's refusal of a duplicate reaches the post-error rule: the row goes back to
    // the state it was posted from, with the user's values and nothing pending.
    c->OnReconcileError = [](TClientDataSet& d, EReconcileError& e, TUpdateKind k, TReconcileAction& a) {
      if (ChaveDuplicadaFaturamento(e)) {
        a = raSkip;
        return;
      }
      a = TrataErroReconciliacao(d, k, e);
    };
    c->AfterPost = [this](TDataSet& d) {
      auto& cds = static_cast<TClientDataSet&>(d);
      std::unique_ptr<EReconcileError> duplicada;
      auto anterior = cds.OnReconcileError;
      cds.OnReconcileError = [&](TClientDataSet& ds, EReconcileError& e, TUpdateKind k, TReconcileAction& a) {
        if (ChaveDuplicadaFaturamento(e)) duplicada = std::make_unique<EReconcileError>(e);
        if (anterior) anterior(ds, e, k, a);
      };
      int erros = 0;
      try {
        erros = cds.ApplyUpdates(-1);
      } catch (...) {
        cds.OnReconcileError = anterior;
        throw;
      }
      cds.OnReconcileError = anterior;
      if (erros == 0) return;
      if (!duplicada) {
        cds.Edit();
        return;
      }
      RetomaPostagemRecusada(cds, *duplicada);
    };
  }
}

// The pending change of the current row is undone and the row is put back into the state it
// was posted from with the values the user gave; then the post-error rule decides.
void TdmFaturamento::RetomaPostagemRecusada(TClientDataSet& cds, EDatabaseError& Erro) {
  const bool inseria = cds.UpdateStatus() == usInserted;
  const int posicao = cds.RecNo();
  QVariantList valores;
  for (TField* f : cds.Fields()) valores << (f->FieldKind() == fkData ? f->Value() : QVariant());
  cds.CancelUpdates();
  auto devolve = [&] {
    int i = 0;
    for (TField* f : cds.Fields()) {
      const QVariant& v = valores[i++];
      if (f->FieldKind() != fkData) continue;
      if (v.isValid() && !v.isNull())
        f->SetValue(v);
      else
        f->Clear();
    }
  };
  if (inseria) {
    cds.Append();
    devolve();
  } else if (!cds.IsEmpty()) {
    cds.SetRecNo(posicao);
    cds.Edit();
    devolve();
  }
  TDataAction acao = daFail;
  if (cds.OnPostError) cds.OnPostError(cds, Erro, acao);
  if (acao == daAbort) throw EAbort();
  throw EDatabaseError(Erro.Message());
}
