// The appraisal registers: numbering, the appraisal's own change audit, the signature that marks
// an appraisal made by this system, the edit lock, the deletion cascade and the services.
#include <QCryptographicHash>

#include "core/Aplicacao.h"
#include "core/SegredosConexao.h"
#include "general/dmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "vehicles/dmVeiculo.h"
#include "vehicles/dmVeiculoInterno.h"

using veiculo_interno::TComandoVeiculo;

namespace {

// The text mixed into every appraisal signature, made or checked; never shown. A setting (with the
// installation's default) that the dealership system's other programs share.
QString TextoAssinaturaAvaliacao() {
  // While no Aplicacao object exists, the text comes from the environment's settings instead, so a
  // signature can still be made or checked.
  return Aplicacao ? Aplicacao->Segredos().ChaveAssinaturaAvaliacao
                   : TSegredosConexao::DoAmbiente().ChaveAssinaturaAvaliacao;
}

// With no Aplicacao the company is 0, which then goes into the number request, the log header and
// the seller fields.
int EmpresaAvaliacao() { return Aplicacao ? Aplicacao->Empresa() : 0; }

// A missing field and a null field both give an invalid QVariant, so the caller can pass the
// result straight to SetValue without testing for either case.
QVariant ValorAvaliacao(TDataSet& d, const char* campo) {
  TField* f = d.FindField(QLatin1String(campo));
  return f && !f->IsNull() ? f->Value() : QVariant();
}

// Points a detail dataset at one appraisal. A parameter the dataset lacks is created as a float
// and one it has is reused, so the call can be repeated. The dataset must be closed before and
// opened afterwards for the new key to take effect, as both callers do.
void ParametrosAvaliacao(TClientDataSet& c, int empresa, int avaliacao) {
  for (const auto& [nome, valor] : {std::pair{"EMPRESA", empresa}, std::pair{"AVALIACAO", avaliacao}}) {
    TParam* p = c.Params().FindParam(QLatin1String(nome));
    if (!p) p = &c.Params().CreateParam(ftFloat, QLatin1String(nome));
    p->SetAsFloat(valor);
  }
}

// The appraisal's details, in the order they are deleted.
const char* const kDetalhesAvaliacao[] = {"cdsAvaliacaoOpc", "cdsAvaliacaoComp", "cdsAvaliacaoServ",
                                          "cdsAvaliacaoAtestado"};

}  // namespace

// The hash input is the secret text followed by the two numbers with a C between them. Company 1
// with appraisal 12 adds "1C12" and company 11 with appraisal 2 adds "11C2", so keys with the same
// digits stay apart. The result is 32 lowercase hex digits. Any change to the text, the order or
// the separator makes every stored signature fail the comparison on open.
QString TdmVeiculo::AssinaturaAvaliacao(int Empresa, int Avaliacao) {
  const QString texto = TextoAssinaturaAvaliacao() + QString::number(Empresa) + u'C' + QString::number(Avaliacao);
  return QString::fromLatin1(QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Md5).toHex());
}

// Recomputes the signature from the key of the row the dataset stands on after opening and
// compares it with ASSINATURA. Other rows are not checked. A mismatch, or an empty signature, only
// warns: the dataset stays open and usable.
void TdmVeiculo::cdsAvaliacaoAfterOpen(TDataSet& DataSet) {
  if (DataSet.IsEmpty()) return;
  const QString esperada = AssinaturaAvaliacao(DataSet.FieldByName(QStringLiteral("EMPRESA"))->AsInteger(),
                                               DataSet.FieldByName(QStringLiteral("AVALIACAO"))->AsInteger());
  if (esperada != DataSet.FieldByName(QStringLiteral("ASSINATURA"))->AsString())
    MessageDlg(QStringLiteral("Avaliação ") + DataSet.FieldByName(QStringLiteral("AVALIACAO"))->AsString() +
                   QStringLiteral(" não foi criada pelo ") + QStringLiteral("Quarn Kovo") + QStringLiteral("."),
               mtWarning, MsgButtons({mbOK}));
}

void TdmVeiculo::cdsAvaliacaoAfterInsert(TDataSet& DataSet) {
  if (TField* f = DataSet.FindField(QStringLiteral("ID_TIPO_VEICULO"))) f->SetAsInteger(1);
  // A user with no seller code gives 0, and the three seller fields are then left unset. Past this
  // test Aplicacao cannot be null, which is why Revenda is called below without another check.
  const int vendedor = Aplicacao ? Aplicacao->VendedorUsuario() : 0;
  if (vendedor == 0) return;
  DataSet.FieldByName(QStringLiteral("EMPRESA_VENDEDOR"))->SetAsInteger(EmpresaAvaliacao());
  DataSet.FieldByName(QStringLiteral("REVENDA_VENDEDOR"))->SetAsInteger(Aplicacao->Revenda());
  DataSet.FieldByName(QStringLiteral("VENDEDOR"))->SetAsInteger(vendedor);
}

// The lock: a row whose SITUACAO is "A" cannot enter edit. Abort raises a silent exception, so no
// message appears. A null SITUACAO leaves the row editable.
void TdmVeiculo::cdsAvaliacaoBeforeEdit(TDataSet& DataSet) {
  TField* f = DataSet.FindField(QStringLiteral("SITUACAO"));
  if (f && !f->IsNull() && f->AsString() == QLatin1String("A")) Abort();
}

// Writes one log header and one item per changed field. Acao is "I", "A" or "E": an edit compares
// the old value with the current one, a deletion has only old values and an insert only new ones.
// The header is created at the first difference found, so an edit that changed nothing leaves no
// log at all.
void TdmVeiculo::AuditaAvaliacao(TDataSet& DataSet, const QString& Acao, const QString& Chave) {
  int cabecalho = 0;
  for (TField* f : DataSet.Fields()) {
    // Only fields stored in the table are logged; calculated and lookup fields are left out.
    if (f->FieldKind() != fkData) continue;
    QString antigo, novo;
    if (Acao != QLatin1String("I")) {
      const QVariant v = f->OldValue();
      // A valid but null old value counts as empty text. An invalid one means that no old value is
      // kept, and the current value stands in for it.
      antigo = v.isValid() ? (v.isNull() ? QString() : TField::ValueToString(v, f->DataType())) : f->AsString();
    }
    // An insert records its first field with a value only.
    if (Acao != QLatin1String("E") && !(Acao == QLatin1String("I") && cabecalho != 0)) novo = f->AsString();
    // A field with more than 400 characters on either side is skipped whole, not cut: 400 are
    // logged, 401 are not. Once an insert has its header, novo stays empty like antigo, and this
    // same test drops the remaining fields.
    if (antigo.size() > 400 || novo.size() > 400 || antigo == novo) continue;
    if (cabecalho == 0) {
      // Inside a transaction the log number is drawn through the open connection, so that it
      // belongs to the same transaction as the rows being written; otherwise the ordinary
      // numbering is used. A nonzero cabecalho also tells later fields that the header exists.
      cabecalho = dmConexao->EmTransacao()
                      ? dmGeral->BuscaProximoNumeroTran(dmConexao->SQLConnection, 1, 1,
                                                        QStringLiteral("GER_LOG_CADASTROS"),
                                                        QStringLiteral("LOG_CADASTROS"), 1)
                      : dmGeral->BuscaProximoNumero(1, 1, QStringLiteral("GER_LOG_CADASTROS"),
                                                    QStringLiteral("LOG_CADASTROS"), 1);
      TComandoVeiculo(QStringLiteral("insert into GER_LOG_CADASTROS (LOG_CADASTROS, EMPRESA, REVENDA, USUARIO, "
                                     "DTA_ALTERACAO, TIPO_ALTERACAO, TABELA) values (:Log, :Empresa, :Revenda, "
                                     ":Usuario, :Dta, :Tipo, :Tabela)"),
                      {cabecalho, EmpresaAvaliacao(), Aplicacao ? Aplicacao->Revenda() : 0,
                       Aplicacao ? Aplicacao->Usuario() : 0, DateTimeToQDateTime(dmGeral->DataHoraBD(false, true)),
                       Acao, QStringLiteral("VEI_AVALIACAO")})
          .Executa();
    }
    // Two fields are logged under another name: SOM as RESTRICAO and ALARME as OBSERVACAO. Anyone
    // searching the log has to use the names written here.
    QString campo = f->FieldName();
    if (campo == QLatin1String("SOM"))
      campo = QStringLiteral("RESTRICAO");
    else if (campo == QLatin1String("ALARME"))
      campo = QStringLiteral("OBSERVACAO");
    TComandoVeiculo(QStringLiteral("insert into GER_LOG_CADASTROS_ITENS (LOG_CADASTROS, CAMPO, VALOR_ANTERIOR, "
                                   "VALOR_ATUAL, CONTEUDO_CHAVE) values (:Log, :Campo, :Anterior, :Atual, :Chave)"),
                    {cabecalho, campo, antigo, novo, Chave})
        .Executa();
  }
}

void TdmVeiculo::cdsAvaliacaoBeforePost(TDataSet& DataSet) {
  TClientDataSet* avaliacao = Cds(QStringLiteral("cdsAvaliacao"));
  // The number is drawn at post and not at insert, so a cancelled insert uses none up. It must
  // come before the audit and the signature, since both are built from it.
  if (avaliacao->Active() && avaliacao->FieldByName(QStringLiteral("AVALIACAO"))->IsNull()) {
    AntAvaliacao = dmGeral->BuscaProximoNumero(EmpresaAvaliacao(), 1, QStringLiteral("VEI_AVALIACAO"),
                                               QStringLiteral("AVALIACAO"), 1);
    avaliacao->FieldByName(QStringLiteral("AVALIACAO"))->SetAsInteger(AntAvaliacao);
  }
  QString acao;
  if (DataSet.State() == dsInsert)
    acao = QStringLiteral("I");
  else if (DataSet.State() == dsEdit)
    acao = QStringLiteral("A");
  else
    return;
  AuditaAvaliacao(DataSet,
                  acao,
                  DataSet.FieldByName(QStringLiteral("EMPRESA"))->AsString() + u'-' +
                      DataSet.FieldByName(QStringLiteral("AVALIACAO"))->AsString());
  // The signature is set on insert only. An edit keeps the stored one, so an appraisal that came
  // without a valid signature does not gain one by being edited.
  if (acao == QLatin1String("I") && avaliacao->Active())
    avaliacao->FieldByName(QStringLiteral("ASSINATURA"))
        ->SetAsString(AssinaturaAvaliacao(avaliacao->FieldByName(QStringLiteral("EMPRESA"))->AsInteger(),
                                          avaliacao->FieldByName(QStringLiteral("AVALIACAO"))->AsInteger()));
}

// The details and the appraisal go in one transaction: a deletion the database refuses rolls
// everything back (every row comes back) and stops the cascade.
void TdmVeiculo::RestauraDetalhesAvaliacao(int Empresa, int Avaliacao) {
  // Closing and reopening makes each detail read its rows again from the database, which drops
  // whatever the interrupted cascade left on the client.
  for (const char* nome : kDetalhesAvaliacao) {
    TClientDataSet* d = Cds(QLatin1String(nome));
    d->Close();
    ParametrosAvaliacao(*d, Empresa, Avaliacao);
    d->Open();
  }
}

void TdmVeiculo::DesfazExclusaoAvaliacao() {
  // Only a transaction opened by this deletion is rolled back. One that was already running
  // belongs to the caller, who decides its end.
  if (FTransacaoExclusaoAvaliacao && dmConexao->EmTransacao()) dmConexao->RollbackTransacao();
  FTransacaoExclusaoAvaliacao = false;
  RestauraDetalhesAvaliacao(FChaveExclusaoAvaliacao.first, FChaveExclusaoAvaliacao.second);
}

void TdmVeiculo::cdsAvaliacaoBeforeDelete(TDataSet& DataSet) {
  // The details of the appraisal being deleted, from whichever dataset deletes it (the register's
  // own or the consultation, which may stand on another appraisal than the register).
  const int empresa = DataSet.FieldByName(QStringLiteral("EMPRESA"))->AsInteger();
  const int numero = DataSet.FieldByName(QStringLiteral("AVALIACAO"))->AsInteger();
  // The key is kept in a member because the undo may run in the after-delete, when the dataset no
  // longer stands on the deleted row.
  FChaveExclusaoAvaliacao = {empresa, numero};
  FTransacaoExclusaoAvaliacao = !dmConexao->EmTransacao();
  if (FTransacaoExclusaoAvaliacao) dmConexao->IniciaTransacao();
  try {
    for (const char* nome : kDetalhesAvaliacao) {
      TClientDataSet* d = Cds(QLatin1String(nome));
      d->Close();
      ParametrosAvaliacao(*d, empresa, numero);
      d->Open();
      d->First();
      // Each Delete is applied at once by the detail's own after-delete, so the loop always
      // removes the current row until none is left. With 3 rows, antes is 3 and an accepted
      // deletion leaves 2; if 3 are still there, the database refused it.
      while (!d->IsEmpty()) {
        const int antes = d->RecordCount();
        d->Delete();
        // A refused deletion brings its row back (the register's after-delete).
        if (d->RecordCount() >= antes) Abort();
      }
    }
  } catch (...) {
    // Rethrowing after the undo is what stops the appraisal's own deletion.
    DesfazExclusaoAvaliacao();
    throw;
  }
  // The copy is taken after the details are gone because cdsAvaliacaoServ keeps its deleted rows
  // in the same cdsLcDelete; taken earlier, the appraisal's copy would not survive the cascade.
  GuardaRegistroExcluido(DataSet);
}

// Applies the deletion of the appraisal (from either dataset) and ends the transaction its
// before-delete opened: committed with the details, or rolled back with the details restored.
bool TdmVeiculo::AplicaExclusaoAvaliacao(TDataSet& DataSet) {
  auto& cds = static_cast<TClientDataSet&>(DataSet);
  // The -1 lets the update run with no error limit, and the result is the number of errors. Above
  // zero, CancelUpdates brings the appraisal's row back before the details are restored.
  if (cds.ApplyUpdates(-1) > 0) {
    cds.CancelUpdates();
    DesfazExclusaoAvaliacao();
    return false;
  }
  if (FTransacaoExclusaoAvaliacao) dmConexao->ComitaTransacao();
  FTransacaoExclusaoAvaliacao = false;
  return true;
}

void TdmVeiculo::cdsAvaliacaoAfterDelete(TDataSet& DataSet) {
  // The audit follows an accepted deletion only. The row is already gone from the dataset, so its
  // values and key are read from the copy in cdsLcDelete.
  if (!AplicaExclusaoAvaliacao(DataSet)) return;
  if (!cdsLcDelete || !cdsLcDelete->Active() || cdsLcDelete->IsEmpty()) return;
  const QVariant empresa = cdsLcDelete->FieldByName(QStringLiteral("EMPRESA"))->OldValue();
  const QVariant numero = cdsLcDelete->FieldByName(QStringLiteral("AVALIACAO"))->OldValue();
  AuditaAvaliacao(*cdsLcDelete, QStringLiteral("E"),
                  (empresa.isValid() ? empresa.toString() : cdsLcDelete->FieldByName(QStringLiteral("EMPRESA"))->AsString()) +
                      u'-' +
                      (numero.isValid() ? numero.toString()
                                        : cdsLcDelete->FieldByName(QStringLiteral("AVALIACAO"))->AsString()));
}

// Run this after LigaRegrasCadastros: both assign the after-delete of cdsAvaliacao and
// cdsConAvaliacao and the before-post of cdsAvaliacaoServ, and the last assignment wins. In the
// other order the standard handlers would take over, and the transaction opened before the delete
// would not be ended here.
void TdmVeiculo::LigaRegrasAvaliacao() {
  TClientDataSet* avaliacao = Cds(QStringLiteral("cdsAvaliacao"));
  TClientDataSet* consulta = Cds(QStringLiteral("cdsConAvaliacao"));
  avaliacao->AfterOpen = [this](TDataSet& d) { cdsAvaliacaoAfterOpen(d); };
  avaliacao->AfterInsert = [this](TDataSet& d) { cdsAvaliacaoAfterInsert(d); };
  avaliacao->BeforeEdit = [this](TDataSet& d) { cdsAvaliacaoBeforeEdit(d); };
  for (TClientDataSet* c : {avaliacao, consulta}) {
    c->BeforePost = [this](TDataSet& d) { cdsAvaliacaoBeforePost(d); };
    c->BeforeDelete = [this](TDataSet& d) { cdsAvaliacaoBeforeDelete(d); };
  }
  avaliacao->AfterDelete = [this](TDataSet& d) { cdsAvaliacaoAfterDelete(d); };
  // The consultation's deletion: the standard one, in the transaction of the shared before-delete.
  consulta->AfterDelete = [this](TDataSet& d) { AplicaExclusaoAvaliacao(d); };

  TClientDataSet* servico = Cds(QStringLiteral("cdsAvaliacaoServ"));
  // Works out the next service number while the dataset still stands on existing rows: a last
  // SEQUENCIA of 4 gives 5, and an empty list gives 1. It relies on the last row having the
  // highest number. The result is only kept in PrxServico.
  servico->BeforeInsert = [this](TDataSet& d) {
    if (d.IsEmpty()) {
      PrxServico = 1;
      return;
    }
    d.Last();
    PrxServico = d.FieldByName(QStringLiteral("SEQUENCIA"))->AsInteger() + 1;
  };
  servico->BeforePost = [this](TDataSet& d) {
    // Company and appraisal are filled in before AuditaPost, which builds the log key from these
    // two fields.
    d.FieldByName(QStringLiteral("EMPRESA"))->SetAsInteger(EmpresaAvaliacao());
    TClientDataSet* a = Cds(QStringLiteral("cdsAvaliacao"));
    if (a->Active()) d.FieldByName(QStringLiteral("AVALIACAO"))->SetValue(ValorAvaliacao(*a, "AVALIACAO"));
    AuditaPost(d, QStringLiteral("VEI_AVALIACAO_SERV"), {QStringLiteral("EMPRESA"), QStringLiteral("AVALIACAO")});
  };
}
