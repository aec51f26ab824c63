// The billing client module: the own rules of the payment conditions (with their payment days),
// the fiscal-code and service-code references, the salesperson's extension password and the
// effective ICMS rates. They run before the family handlers' audit of each register.
#include "billing/dmFaturamento.h"

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/RegistroExcluido.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "util/QelUtils.h"

namespace {

// Checks and completes payment conditions and fiscal references before they are posted, and
// deletes a condition together with its days. RegrasCondicaoPagto only fills the rule maps, while
// LigaRegrasCondicaoPagto sets handlers directly on the datasets. A deletion opens a transaction
// in BeforeDelete, and AfterDelete applies it and ends the transaction, with bPvTransacaoCondicao
// carrying the ownership between the two. The small helpers accept datasets that lack a column.
bool NuloCondicao(TDataSet& d, const char* campo) {
  TField* f = d.FindField(QString::fromLatin1(campo));
  return !f || f->IsNull();
}

// Null and missing both read as 0, which the range checks below rely on.
int InteiroCondicao(TDataSet& d, const char* campo) {
  TField* f = d.FindField(QString::fromLatin1(campo));
  return f && !f->IsNull() ? f->AsInteger() : 0;
}

void LimpaCondicao(TDataSet& d, const char* campo) {
  if (TField* f = d.FindField(QString::fromLatin1(campo))) f->Clear();
}

void ZeraCondicao(TDataSet& d, const char* campo) {
  if (TField* f = d.FindField(QString::fromLatin1(campo))) f->SetAsInteger(0);
}

// Origin and origin dealership go together; a missing end of a range is 0; the range must not
// be inverted.
void NormalizaCondicao(TDataSet& d, bool cartao) {
  // If just one of the pair is filled, it is cleared, so both end up null.
  if (!NuloCondicao(d, "ORIGEM") && NuloCondicao(d, "REVENDA_ORIGEM"))
    LimpaCondicao(d, "ORIGEM");
  else if (!NuloCondicao(d, "REVENDA_ORIGEM") && NuloCondicao(d, "ORIGEM"))
    LimpaCondicao(d, "REVENDA_ORIGEM");
  // A minimum of 10 with no maximum becomes 10 to 0 and is refused below. A maximum of 30 with no
  // minimum becomes 0 to 30 and passes.
  if (NuloCondicao(d, "DIAS_MAXIMO") && !NuloCondicao(d, "DIAS_MINIMO")) ZeraCondicao(d, "DIAS_MAXIMO");
  if (NuloCondicao(d, "DIAS_MINIMO") && !NuloCondicao(d, "DIAS_MAXIMO")) ZeraCondicao(d, "DIAS_MINIMO");
  const QString invertido = QStringLiteral("[Erro 2324] Valor mínimo não pode ser superior ao valor máximo");
  if (InteiroCondicao(d, "DIAS_MAXIMO") < InteiroCondicao(d, "DIAS_MINIMO")) {
    MessageDlg(invertido, mtError, mbOKOnly);
    // The user has already seen the message, so EAbort stops the post without a second one.
    throw EAbort();
  }
  if (!cartao) return;
  // This comparison runs before the missing end is filled, with the same outcome, because
  // InteiroCondicao reads null as 0.
  if (InteiroCondicao(d, "QTDE_PARCELAS_CARTAO_MAX") < InteiroCondicao(d, "QTDE_PARCELAS_CARTAO_MIN")) {
    MessageDlg(invertido, mtError, mbOKOnly);
    throw EAbort();
  }
  if (NuloCondicao(d, "QTDE_PARCELAS_CARTAO_MAX") && !NuloCondicao(d, "QTDE_PARCELAS_CARTAO_MIN"))
    ZeraCondicao(d, "QTDE_PARCELAS_CARTAO_MAX");
  if (NuloCondicao(d, "QTDE_PARCELAS_CARTAO_MIN") && !NuloCondicao(d, "QTDE_PARCELAS_CARTAO_MAX"))
    ZeraCondicao(d, "QTDE_PARCELAS_CARTAO_MIN");
}

void PadraoCondicao(TDataSet& d, bool trelvix) {
  for (const char* c : {"BLOQUEIA_CREDITO", "SOLICITA_APROVACAO"})
    if (TField* f = d.FindField(QString::fromLatin1(c))) f->SetAsString(QStringLiteral("N"));
  if (TField* f = d.FindField(QStringLiteral("RESTRICAO_NFE"))) f->SetAsInteger(0);
  if (trelvix)
    if (TField* f = d.FindField(QStringLiteral("ENVIA_TRELVIX"))) f->SetAsString(QStringLiteral("N"));
}

// Unlike NuloCondicao, this also treats text made only of spaces as empty.
bool VazioCondicao(TDataSet& d, const char* campo) {
  TField* f = d.FindField(QString::fromLatin1(campo));
  return !f || f->IsNull() || f->AsString().trimmed().isEmpty();
}

}  // namespace

void TdmFaturamento::RegrasCondicaoPagto(TRegrasCadastro& aposInserir, TRegrasCadastro& antesGravar) {
  aposInserir[QStringLiteral("cdsCondicaoPagto")] = [](TDataSet& d) { PadraoCondicao(d, true); };
  aposInserir[QStringLiteral("cdsRefCondicaoPagto")] = [](TDataSet& d) { PadraoCondicao(d, false); };
  antesGravar[QStringLiteral("cdsCondicaoPagto")] = [](TDataSet& d) { NormalizaCondicao(d, true); };
  antesGravar[QStringLiteral("cdsRefCondicaoPagto")] = [](TDataSet& d) { NormalizaCondicao(d, false); };
  antesGravar[QStringLiteral("cdsRefCodigoFiscal")] = [](TDataSet& d) {
    if (VazioCondicao(d, "SITUACAO")) LimpaCondicao(d, "SITUACAO");
    // The original code is part of the audit key, so it is filled before the audit. It takes
    // CODIGO_TRIBUTACAO, or 0 when that is null too.
    if (VazioCondicao(d, "CODIGO_TRIBUTACAO_ORI"))
      if (TField* f = d.FindField(QStringLiteral("CODIGO_TRIBUTACAO_ORI")))
        f->SetAsInteger(InteiroCondicao(d, "CODIGO_TRIBUTACAO"));
  };
  antesGravar[QStringLiteral("cdsRefCFPS")] = [](TDataSet& d) {
    // SERVICO is also part of its register's audit key; a blank one takes the transaction type.
    if (VazioCondicao(d, "SERVICO"))
      if (TField* f = d.FindField(QStringLiteral("SERVICO")))
        f->SetAsString(d.FieldByName(QStringLiteral("TIPO_TRANSACAO"))->AsString());
  };
  antesGravar[QStringLiteral("cdsAliqICMSEfetivo")] = [](TDataSet& d) {
    // If one of the three is missing, the post stops without a message.
    for (const char* c : {"ALIQ_ICMS_OP", "CODFISCAL_OPERACAO", "ALIQ_ICMS_EF"})
      if (NuloCondicao(d, c)) throw EAbort();
  };
}

void TdmFaturamento::LigaRegrasCondicaoPagto() {
  TClientDataSet* condicao = Cds(QStringLiteral("cdsCondicaoPagto"));
  TClientDataSet* dias = Cds(QStringLiteral("cdsCondicaoDias"));
  if (condicao && dias) {
    // The payment days shown are those of the current condition.
    condicao->AfterScroll = [dias](TDataSet& d) {
      const int empresa = InteiroCondicao(d, "EMPRESA");
      TParam* p = dias->Params().FindParam(QStringLiteral("Empresa"));
      // The days are reopened only when they are closed or the company changes. Moving from
      // condition 5 to 6 in the same company just changes the filter.
      if (!dias->Active() || !p || p->AsInteger() != empresa) {
        dias->Close();
        if (!p) p = &dias->Params().CreateParam(ftInteger, QStringLiteral("Empresa"));
        p->SetAsInteger(empresa);
        dias->Open();
      }
      // A row still without a condition filters on -1, so the days of other conditions are not
      // listed under it.
      dias->SetFilter(NuloCondicao(d, "CONDICAO")
                          ? QStringLiteral("CONDICAO = -1")
                          : QStringLiteral("CONDICAO = ") + d.FieldByName(QStringLiteral("CONDICAO"))->AsString());
      dias->SetFiltered(true);
    };
  }
  // A condition is deleted with its payment days in one transaction: a refused deletion of the
  // condition brings its days back.
  auto antesExcluir = [this, dias](TDataSet& d) {
    // The flag is true only if this code started the transaction. One that was already open is
    // left for its owner to end.
    bPvTransacaoCondicao = dmConexao && !dmConexao->EmTransacao() && dmConexao->IniciaTransacao();
    try {
      if (dias && dias->Active()) {
        dias->First();
        while (!dias->IsEmpty()) {
          const int antes = dias->RecordCount();
          dias->Delete();
          // The count must fall after each deletion, as from 3 to 2. If it stays at 3 the day came
          // back, and without this test the loop would not end.
          if (dias->RecordCount() >= antes) throw EAbort();  // a day the database kept
        }
      }
      // Only cdsCondicaoPagto needs the copy, because the deletion through cdsBuscaCondicao is not
      // audited here.
      if (d.Name() == QLatin1String("cdsCondicaoPagto"))
        GuardaCopiaRegistroExcluido(static_cast<TClientDataSet&>(d), cdsLcDelete, this);
    } catch (...) {
      // Undoes the days already deleted. Throwing again then keeps the condition itself from being
      // deleted.
      FinalizaTransacaoCondicao(false);
      throw;
    }
  };
  if (condicao) {
    condicao->BeforeDelete = antesExcluir;
    condicao->AfterDelete = [this](TDataSet& d) {
      const bool aplicou = AplicaExclusaoCondicao(d);
      // The audit is written after the server accepted the deletion and before the transaction is
      // ended.
      if (aplicou && cdsLcDelete && cdsLcDelete->Active() && !cdsLcDelete->IsEmpty())
        AuditaExclusaoDireta(*cdsLcDelete, QStringLiteral("FAT_CONDICAO_PAGAMENTO"),
                             {QStringLiteral("EMPRESA"), QStringLiteral("CONDICAO")});
      FinalizaTransacaoCondicao(aplicou);
    };
  }
  if (TClientDataSet* busca = Cds(QStringLiteral("cdsBuscaCondicao"))) {
    busca->BeforeDelete = antesExcluir;
    busca->AfterDelete = [this](TDataSet& d) { FinalizaTransacaoCondicao(AplicaExclusaoCondicao(d)); };
  }

  // The extension password: stored scrambled, never in the change audit, not kept after the post.
  if (TClientDataSet* vendedor = Cds(QStringLiteral("cdsCadVendedor"))) {
    // Replaces the handler built from the table, so it must call AuditaPost itself. The audit
    // comes first, while the field does not yet hold the new password.
    vendedor->BeforePost = [this](TDataSet& d) {
      AuditaPost(d, QStringLiteral("FAT_VENDEDOR"),
                 {QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("VENDEDOR")});
      // Without a change of password the stored value is left alone, which avoids scrambling it a
      // second time.
      if (bPbSenhaAlterada)
        if (TField* f = d.FindField(QStringLiteral("SENHA_RAMAL"))) f->SetAsString(Criptografa(sPbSenhaRamal));
    };
    // Runs only after a successful post, so a failed one keeps the typed password for another try.
    vendedor->AfterPost = [this](TDataSet& d) {
      bPbSenhaAlterada = false;
      sPbSenhaRamal.clear();
      cdsPadraoAfterPost(d);
    };
  }
}

bool TdmFaturamento::AplicaExclusaoCondicao(TDataSet& DataSet) {
  auto& c = static_cast<TClientDataSet&>(DataSet);
  try {
    // Only zero errors count as applied. Otherwise CancelUpdates brings the condition back on the
    // client and the caller rolls back.
    if (c.ApplyUpdates(-1) == 0) return true;
  } catch (...) {
    c.CancelUpdates();
    // The exception skips the caller's own call, so the transaction has to be ended here.
    FinalizaTransacaoCondicao(false);
    throw;
  }
  c.CancelUpdates();
  return false;
}

void TdmFaturamento::FinalizaTransacaoCondicao(bool Confirma) {
  if (!bPvTransacaoCondicao || !dmConexao) return;
  // Cleared before the commit or rollback, so a second call does not try to end the same
  // transaction again.
  bPvTransacaoCondicao = false;
  if (Confirma)
    dmConexao->ComitaTransacao();
  else
    dmConexao->RollbackTransacao();
  if (!Confirma)
    if (TClientDataSet* dias = Cds(QStringLiteral("cdsCondicaoDias")); dias && dias->Active()) {
      // The days the rollback kept are shown again.
      const QString filtro = dias->Filter();
      const bool filtrado = dias->Filtered();
      dias->Close();
      dias->Open();
      dias->SetFilter(filtro);
      dias->SetFiltered(filtrado);
    }
}
