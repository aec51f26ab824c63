// The vehicle registers' rules on the client: apply at once, reconcile, change audit, master-detail
// refresh, detail keys and defaults on insert, filters and display formats on open, completion
// before post.
#include <QDate>

#include "core/Aplicacao.h"
#include "core/ReconcileError.h"
#include "general/RegistroExcluido.h"
#include "general/functions/dmFuncoesGerais.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "vehicles/dmVeiculo.h"

namespace {

// An unchecked cast: the handlers here may be attached to client datasets only.
TClientDataSet& CdsVeiculo(TDataSet& d) { return static_cast<TClientDataSet&>(d); }

// Both helpers give 0 while no Aplicacao exists, so the handlers that fill in company and branch
// still run.
int EmpresaVeiculo() { return Aplicacao ? Aplicacao->Empresa() : 0; }
int RevendaVeiculo() { return Aplicacao ? Aplicacao->Revenda() : 0; }

// Turns a comma list from the tables below into names: "EMPRESA,PACOTE:T" gives "EMPRESA" and
// "PACOTE:T". A null pointer gives an empty list, and empty pieces are dropped.
QStringList CamposVeiculo(const char* t) {
  return t ? QString::fromLatin1(t).split(QLatin1Char(','), Qt::SkipEmptyParts) : QStringList();
}

void GravaAuditoriaVeiculo(TDataSet& d, const QString& tabela, const QString& chave, const QString& acao) {
  // The general functions exist whenever the program runs; without them nothing is audited.
  if (dmFuncoesGerais) dmFuncoesGerais->GravaLogAlteracao(d, tabela, chave, acao, -1, -1);
}

// Sets the field whatever it held before. A dataset without the field is passed over silently, so
// one handler can serve registers with different columns, but a misspelt name goes unnoticed too.
void AtribuiVeiculo(TDataSet& d, const char* campo, const QVariant& valor) {
  if (TField* f = d.FindField(QString::fromLatin1(campo))) f->SetValue(valor);
}

// Fills in a default only where the field is null; a 0 or a text already entered is kept.
void SeNuloVeiculo(TDataSet& d, const char* campo, const QVariant& valor) {
  if (TField* f = d.FindField(QString::fromLatin1(campo)); f && f->IsNull()) f->SetValue(valor);
}

void FormatoVeiculo(TDataSet& d, const char* campo, const char* formato) {
  if (TField* f = d.FindField(QString::fromLatin1(campo))) f->SetDisplayFormat(QString::fromLatin1(formato));
}

// Sets a parameter by name, creating it when the dataset has none yet.
void ParametroVeiculo(TClientDataSet& c, const QString& nome, const QVariant& valor, bool texto) {
  // The flag texto picks the type of a newly created parameter and the way the value is set. A
  // null value clears the parameter and does not become 0 or empty text, so a master without a key
  // is not mistaken for key 0.
  TParam* p = c.Params().FindParam(nome);
  if (!p) p = &c.Params().CreateParam(texto ? ftString : ftFloat, nome);
  if (valor.isNull())
    p->Clear();
  else if (texto)
    p->SetAsString(valor.toString());
  else
    p->SetAsFloat(valor.toDouble());
}

}  // namespace

// ============================================================================================
// Families
// ============================================================================================

void TdmVeiculo::cdsPadraoAfterPost(TDataSet& DataSet) { PadraoAfterPost(DataSet); }

void TdmVeiculo::cdsPadraoAfterCancel(TDataSet& DataSet) { PadraoAfterCancel(DataSet); }

void TdmVeiculo::cdsPadraoAfterDelete(TDataSet& DataSet) { PadraoAfterDelete(DataSet); }

// Meant for a before-post, while the row still holds both old and new values.
// AcaoAuditoriaRegistro names the action from the row, and an empty answer means there is nothing
// to log.
void TdmVeiculo::AuditaPost(TDataSet& DataSet, const QString& Tabela, const QStringList& Chaves) {
  const QString acao = AcaoAuditoriaRegistro(DataSet);
  if (acao.isEmpty()) return;
  GravaAuditoriaVeiculo(DataSet, Tabela, ChaveAuditoriaRegistro(DataSet, Chaves, false), acao);
}

// Logs the deletion from the row itself, so it has to run before the delete, while the row is
// still current. The entry is therefore written before the database has accepted the deletion.
void TdmVeiculo::AuditaExclusaoDireta(TDataSet& DataSet, const QString& Tabela, const QStringList& Chaves) {
  GravaAuditoriaVeiculo(DataSet, Tabela, ChaveAuditoriaRegistro(DataSet, Chaves, true), QStringLiteral("E"));
}

// One cdsLcDelete serves all registers, so the copy is good only until the next deletion: the
// after-delete must use it at once. Chaves is given where the copy has to be placed on the row by
// key.
void TdmVeiculo::GuardaRegistroExcluido(TDataSet& DataSet, const QStringList& Chaves) {
  GuardaCopiaRegistroExcluido(CdsVeiculo(DataSet), cdsLcDelete, this, Chaves);
}

// The second half of the copy form: it applies the deletion itself and logs it only once the
// database has accepted it. On a refusal CancelUpdates brings the row back and nothing is logged.
// It needs GuardaRegistroExcluido to have run in the before-delete; with no copy the deletion
// stands without a log entry.
void TdmVeiculo::AuditaExclusaoCopia(TDataSet& DataSet, const QString& Tabela, const QStringList& Chaves) {
  auto& cds = CdsVeiculo(DataSet);
  if (cds.ApplyUpdates(-1) > 0) {
    cds.CancelUpdates();
    return;
  }
  if (!cdsLcDelete || !cdsLcDelete->Active() || cdsLcDelete->IsEmpty()) return;
  GravaAuditoriaVeiculo(*cdsLcDelete, Tabela, ChaveAuditoriaRegistro(*cdsLcDelete, Chaves, true), QStringLiteral("E"));
}

// Reopens a detail for the master's current row. Each definition reads PARAMETER=FIELD:T, where
// the field part is needed only if the names differ and :T marks a text parameter.
// "TIPO=TIPO_RETORNO:T" sets the text parameter TIPO from the field TIPO_RETORNO; plain "EMPRESA"
// sets a numeric parameter from the field of the same name.
void TdmVeiculo::AtualizaDetalhe(TDataSet& Mestre, const QString& Detalhe, const QStringList& Parametros) {
  TClientDataSet* d = Cds(Detalhe);
  if (!d) return;
  d->Close();
  for (const QString& def : Parametros) {
    QString nome = def;
    const bool texto = nome.endsWith(QLatin1String(":T"));
    // The suffix goes first. Split at the equals sign before that, the field would be sought as
    // "TIPO_RETORNO:T" and not found.
    if (texto) nome.chop(2);
    QString campo = nome;
    if (const qsizetype i = nome.indexOf(u'='); i > 0) {
      campo = nome.mid(i + 1);
      nome = nome.left(i);
    }
    // A missing or null master field clears the parameter, so the detail does not keep the key of
    // the row shown before.
    TField* f = Mestre.FindField(campo);
    ParametroVeiculo(*d, nome, f && !f->IsNull() ? f->Value() : QVariant(), texto);
  }
  d->Open();
}

// ============================================================================================
// Wiring
// ============================================================================================

void TdmVeiculo::LigaRegrasCadastros() {
  // Every register gets the reconcile dialog.
  for (int i = 0; i < ComponentCount(); ++i) {
    // Components that are not client datasets are skipped, and so is cdsLcDelete, which only holds
    // copies of deleted rows.
    auto* c = dynamic_cast<TClientDataSet*>(Components(i));
    if (!c || c == cdsLcDelete) continue;
    // The dialog's answer goes back through the reference a, which tells the dataset what to do
    // with the refused row.
    c->OnReconcileError = [](TClientDataSet& d, EReconcileError& e, TUpdateKind k, TReconcileAction& a) {
      a = TrataErroReconciliacao(d, k, e);
    };
  }
  // These datasets lose the handler again, so this has to come after the loop above. The null test
  // lets a name be absent here, which the loops further down do not allow.
  for (const char* nome : {"cdsVeiculoTransf", "cdsRelVendaVei", "cdsCondPagto", "cdsConsDepartamento",
                           "cdsCategoriaOs", "cdsTransacaoVenda", "cdsSelEmpresa", "cdsPropostaDoc",
                           "cdsAuxiliarFormulario", "cdsSelDadosCliente", "cdsConTipoReservaU",
                           "cdsMntVeiculoECommerceEnvio"})
    if (TClientDataSet* c = Cds(QLatin1String(nome))) c->OnReconcileError = nullptr;

  // ---- Audited registers: table, key, deletion form (S snapshot, D direct, P plain) ----
  struct TAuditadoVeiculo {
    const char* Nome;
    const char* Tabela;
    // The key fields, separated by commas, in the order in which they make up the key written to
    // the log.
    const char* Chave;
    // S copies the row before the delete and logs it after the database accepts; D logs before the
    // delete and keeps the standard after-delete.
    char Exclusao;
  };
  // The loop below gives every entry a before-post that audits. Some registers get another one
  // further down (the two models, cdsModalidade, cdsRevalidacao), and that one has to call
  // AuditaPost itself. A table or key changed here must be changed there as well.
  static const TAuditadoVeiculo kAuditados[] = {
      {"cdsTipoSituacao", "VEI_SITUACAO", "EMPRESA,SITUACAO", 'S'},
      {"cdsCor", "VEI_COR", "EMPRESA,COR", 'D'},
      // The internal colours are audited under their own table.
      {"cdsCorInterna", "VEI_COR_INTERNA", "EMPRESA,COR", 'D'},
      {"cdsFamilia", "VEI_FAMILIA", "EMPRESA,FAMILIA", 'S'},
      {"cdsFamiliaGrupo", "VEI_FAMILIA_GRUPO", "EMPRESA,FAMILIA_GRUPO", 'S'},
      {"cdsModelo", "VEI_MODELO", "EMPRESA,MODELO", 'S'},
      {"cdsModelo2", "VEI_MODELO", "EMPRESA,MODELO", 'S'},
      {"cdsCheckList", "VEI_CHECK_LIST", "EMPRESA,REVENDA,CHECKLIST", 'S'},
      {"cdsTipoComercializacao", "VEI_TIPO_COMERCIALIZACAO", "EMPRESA,TIPO_COMERCIALIZACAO", 'S'},
      {"cdsDespesa", "VEI_DESPESA", "EMPRESA,DESPESA", 'D'},
      {"cdsBonus", "VEI_BONUS", "EMPRESA,BONUS", 'D'},
      {"cdsPlanilhaTipoBonus", "VEI_PLANILHA_TIPOBONUS", "EMPRESA,COD_BONUS", 'D'},
      {"cdsCategoriaVeiculo", "VEI_CATEGORIA_VEICULO", "EMPRESA,CATEGORIA_VEICULO", 'S'},
      {"cdsAcessorio", "VEI_ACESSORIO", "EMPRESA,ACESSORIO", 'S'},
      {"cdsModeloAcessorio", "VEI_MODELO_ACESSORIO", "EMPRESA,ACESSORIO,MODELO", 'S'},
      {"cdsAcabamento", "VEI_ACABAMENTO", "EMPRESA,ACABAMENTO", 'S'},
      {"cdsOpcional", "VEI_OPCIONAL", "OPCIONAL", 'S'},
      {"cdsConteudo", "VEI_CONTEUDO", "CONTEUDO", 'S'},
      {"cdsLocalizacao", "VEI_LOCALIZACAO", "LOCALIZACAO", 'S'},
      {"cdsDescricao", "VEI_DESCRICAO_PADRAO", "EMPRESA,DESCRICAO_PADRAO", 'S'},
      {"cdsParametroVeiculo", "VEI_PARAMETRO", "EMPRESA,REVENDA", 'S'},
      {"cdsContaFI", "VEI_CONTA_FI", "EMPRESA,CONTA", 'S'},
      {"cdsModalidade", "VEI_MODALIDADE", "EMPRESA,COD_MODALIDADE", 'S'},
      {"cdsTipoReserva", "VEI_TIPO_RESERVA", "EMPRESA,TIPO_RESERVA", 'S'},
      {"cdsTipoRetorno", "VEI_TIPO_RETORNO", "EMPRESA,TIPO_RETORNO", 'S'},
      {"cdsValorMercado", "VEI_VALOR_MERCADO", "EMPRESA,MARCA,MODELO,ANO,PORTAS", 'S'},
      {"cdsListaVerificacao", "VEI_LISTA_VERIFICACAO", "EMPRESA,REVENDA,LISTA_VERIFICACAO", 'S'},
      {"cdsComponenteAval", "VEI_COMPONENTE_AVAL", "EMPRESA,COMPONENTE_AVAL", 'S'},
      {"cdsOpcionalAval", "VEI_OPCIONAL_AVAL", "EMPRESA,OPCIONAL_AVAL", 'S'},
      {"cdsAtestadoAvaliacao", "VEI_ATESTADO_AVAL", "EMPRESA,CODIGO", 'S'},
      {"cdsConAvaliacaoOpc", "VEI_AVALIACAO_OPC", "EMPRESA,AVALIACAO,OPCIONAL_AVAL", 'S'},
      {"cdsConAvaliacaoComp", "VEI_AVALIACAO_COMP", "EMPRESA,AVALIACAO,COMPONETE_AVAL", 'S'},
      {"cdsAvaliacaoServ", "VEI_AVALIACAO_SERV", "EMPRESA,AVALIACAO", 'S'},
      {"cdsMntVeiculo", "VEI_VEICULO", "EMPRESA,VEICULO", 'S'},
      {"cdsFormulaCusteio", "VEI_FORMULA_CUSTEIO", "EMPRESA,FORMULA", 'S'},
      {"cdsFormulaLinha", "VEI_FORMULA_LINHA", "EMPRESA,FORMULA,LINHA_FORMULA", 'S'},
      {"cdsTaxaCapa", "VEI_TAXA_CAPA", "EMPRESA,CODIGO", 'S'},
      {"cdsTaxaRetorno", "VEI_TAXA_RETORNO", "EMPRESA,CODIGO,TABELA_RETORNO", 'S'},
      {"cdsTaxaPrazo", "VEI_TAXA_PRAZO", "EMPRESA,CODIGO,TABELA_RETORNO,PRAZO", 'S'},
      {"cdsSubsidio", "VEI_SUBSIDIO", "EMPRESA,SUBSIDIO", 'S'},
      {"cdsSubsidioPeriodo", "VEI_SUBSIDIO_PERIODO", "EMPRESA,SUBSIDIO,PERIODO", 'S'},
      {"cdsDespesaVeic", "VEI_DESPESA_VEICULO", "EMPRESA,VEICULO,DOCUMENTO,CONTADOR", 'S'},
      // Revalidation parameters: inserts and edits audited as the other registers.
      {"cdsRevalidacao", "TOY_PARAMETRO_REVALIDACAO", "EMPRESA,CODIGO_SERIE", 'D'},
  };
  // Registers with the standard after-post, after-cancel and after-delete (no audit).
  static const char* const kPadrao[] = {
      "cdsOpcionalModelo", "cdsAvaliacaoOpc", "cdsAvaliacaoComp", "cdsAvaliacaoAtestado", "cdsBuscaAcessorio",
      "cdsConFinanceira", "cdsRecibo", "cdsTitulo", "cdsNotaTransf", "cdsListaNegraVei", "cdsCompraVeiculo",
      "cdsVeiculo2", "cdsTipoRetornoU", "cdsFormulaCusteio2", "cdsSeguimento", "cdsBuscaSituacaoProposta",
      "cdsListaVerificacaoItem", "cdsBonusUsuario", "cdsModeloPoliticaPreco", "cdsTipoReservaU",
      "cdsTipoSituacaoDestino", "cdsRetDespachante", "cdsRetSeguradora", "cdsRetFinanceira", "cdsTaxa",
      "cdsTaxaModelo", "cdsTaxaRevenda", "cdsPacote", "cdsOpcionalPacote", "cdsOutrasDesp", "cdsEdicao", "cdsSite",
      "cdsVeiculo", "cdsBanco", "cdsFormulaLinhaPer", "cdsItensSerie", "cdsAvaliacao", "cdsConAvaliacao",
      "cdsMntVeiculoECommerce"};
  // The base wiring. It overwrites all three events, so it must run before any special handler is
  // attached to the same dataset.
  auto padrao = [this](TClientDataSet* c) {
    c->AfterPost = [this](TDataSet& d) { cdsPadraoAfterPost(d); };
    c->AfterCancel = [this](TDataSet& d) { cdsPadraoAfterCancel(d); };
    c->AfterDelete = [this](TDataSet& d) { cdsPadraoAfterDelete(d); };
  };
  for (const char* nome : kPadrao) padrao(Cds(QLatin1String(nome)));
  for (const TAuditadoVeiculo& a : kAuditados) {
    // The name must exist among the components, since the result is used without a null test.
    TClientDataSet* c = Cds(QLatin1String(a.Nome));
    padrao(c);
    const QString tabela = QLatin1String(a.Tabela);
    const QStringList chaves = CamposVeiculo(a.Chave);
    // The table name and key list are captured by value because the handler runs long after this
    // loop's variables are gone.
    c->BeforePost = [this, tabela, chaves](TDataSet& d) { AuditaPost(d, tabela, chaves); };
    if (a.Exclusao == 'D') {
      c->BeforeDelete = [this, tabela, chaves](TDataSet& d) { AuditaExclusaoDireta(d, tabela, chaves); };
    } else if (a.Exclusao == 'S') {
      // The after-delete replaces the standard one set by padrao: AuditaExclusaoCopia applies the
      // deletion itself, and has to know the outcome before it logs.
      c->BeforeDelete = [this](TDataSet& d) { GuardaRegistroExcluido(d); };
      c->AfterDelete = [this, tabela, chaves](TDataSet& d) { AuditaExclusaoCopia(d, tabela, chaves); };
    }
  }
  // cdsMntVeiculoECommerce has no after-delete; cdsFormulaLinha no after-cancel.
  Cds(QStringLiteral("cdsMntVeiculoECommerce"))->AfterDelete = nullptr;
  Cds(QStringLiteral("cdsFormulaLinha"))->AfterCancel = nullptr;

  // ---- Models: EstadoInsert, then the audit ----
  for (const char* nome : {"cdsModelo", "cdsModelo2"}) {
    TClientDataSet* c = Cds(QLatin1String(nome));
    // Replaces the audit handler from the table. EstadoInsert must be noted here because after the
    // post the dataset is no longer in insert state, and later steps could not tell a new model
    // from an edited one.
    c->BeforePost = [this](TDataSet& d) {
      EstadoInsert = d.State() == dsInsert;
      AuditaPost(d, QStringLiteral("VEI_MODELO"), {QStringLiteral("EMPRESA"), QStringLiteral("MODELO")});
    };
    // A cancelled insert must not leave the flag set for the next model.
    c->BeforeCancel = [this](TDataSet&) { EstadoInsert = false; };
    // The models hide rows by a filter while the copy holds them all: it is put on the deleted
    // row by its key.
    c->BeforeDelete = [this](TDataSet& d) {
      GuardaRegistroExcluido(d, {QStringLiteral("EMPRESA"), QStringLiteral("MODELO")});
    };
  }

  // ---- Completion before post ----
  Cds(QStringLiteral("cdsModalidade"))->BeforePost = [this](TDataSet& d) {
    // The company comes first because it is part of the key that AuditaPost writes.
    AtribuiVeiculo(d, "EMPRESA", EmpresaVeiculo());
    AuditaPost(d, QStringLiteral("VEI_MODALIDADE"), {QStringLiteral("EMPRESA"), QStringLiteral("COD_MODALIDADE")});
  };
  for (const char* nome : {"cdsRetDespachante", "cdsRetSeguradora", "cdsRetFinanceira"})
    Cds(QLatin1String(nome))->BeforePost = [](TDataSet& d) {
      // Amounts left blank are stored as 0 and a blank SITUACAO as "A"; values the user entered
      // stay as they are.
      SeNuloVeiculo(d, "VAL_NEGOCIADO", 0);
      SeNuloVeiculo(d, "VAL_RETORNO", 0);
      SeNuloVeiculo(d, "VAL_COMISSAO", 0);
      SeNuloVeiculo(d, "SITUACAO", QStringLiteral("A"));
    };
  Cds(QStringLiteral("cdsVeiculo"))->BeforePost = [](TDataSet&) {};
  {
    TClientDataSet* r = Cds(QStringLiteral("cdsRevalidacao"));
    // Replaces the before-post from the table. Company, branch and update time are overwritten at
    // each post, edits included, and are in place before the audit reads the row. The time is that
    // of the client machine.
    r->BeforePost = [this](TDataSet& d) {
      AtribuiVeiculo(d, "EMPRESA", EmpresaVeiculo());
      AtribuiVeiculo(d, "REVENDA", RevendaVeiculo());
      AtribuiVeiculo(d, "DTA_ATUALIZACAO", QDateTime::currentDateTime());
      AuditaPost(d, QStringLiteral("TOY_PARAMETRO_REVALIDACAO"),
                 {QStringLiteral("EMPRESA"), QStringLiteral("CODIGO_SERIE")});
    };
    // Takes the place of the standard after-post, which the new handler calls itself before
    // deciding on a second try.
    r->AfterPost = [this](TDataSet& d) { cdsRevalidacaoAfterPost(d); };
  }

  // ---- Master-detail refresh on scroll ----
  struct TDetalheVeiculo {
    const char* Mestre;
    const char* Detalhe;
    // Written in the form AtualizaDetalhe reads, with =FIELD and :T where needed.
    const char* Parametros;
  };
  // cdsModelo and cdsModelo2 share the detail cdsItensSerie, which therefore shows the items of
  // whichever of the two was scrolled last.
  static const TDetalheVeiculo kDetalhes[] = {
      {"cdsPacote", "cdsOpcionalPacote", "EMPRESA,PACOTE:T,MODELO:T"},
      {"cdsBonus", "cdsBonusUsuario", "EMPRESA,BONUS"},
      {"cdsFormulaCusteio", "cdsFormulaLinha", "EMPRESA,FORMULA:T"},
      {"cdsModelo", "cdsItensSerie", "EMPRESA,MODELO:T"},
      {"cdsModelo2", "cdsItensSerie", "EMPRESA,MODELO:T"},
      {"cdsTipoRetorno", "cdsTipoRetornoU", "EMPRESA,TIPO=TIPO_RETORNO:T"},
      {"cdsTipoSituacao", "cdsTipoSituacaoDestino", "EMPRESA,SITUACAO:T"},
      {"cdsSubsidio", "cdsSubsidioPeriodo", "EMPRESA,SUBSIDIO:T"},
      {"cdsTaxaRetorno", "cdsTaxaPrazo", "EMPRESA,CODIGO,TABELA_RETORNO:T"},
  };
  for (const TDetalheVeiculo& m : kDetalhes) {
    const QString detalhe = QLatin1String(m.Detalhe);
    const QStringList parametros = CamposVeiculo(m.Parametros);
    // Every move of the master closes and reopens the detail, so the detail's rows always come
    // from the database for the row now current.
    Cds(QLatin1String(m.Mestre))->AfterScroll = [this, detalhe, parametros](TDataSet& d) {
      AtualizaDetalhe(d, detalhe, parametros);
    };
  }
  Cds(QStringLiteral("cdsTipoReserva"))->AfterScroll = [this](TDataSet& d) {
    TField* empresa = d.FindField(QStringLiteral("EMPRESA"));
    TField* tipo = d.FindField(QStringLiteral("TIPO_RESERVA"));
    // On a blank or new row, with company 0 or no type yet, the detail is left as it is and no
    // query is run for an incomplete key.
    if (!empresa || !tipo || empresa->AsInteger() <= 0 || tipo->AsString().isEmpty()) return;
    AtualizaDetalhe(d, QStringLiteral("cdsTipoReservaU"), {QStringLiteral("EMPRESA"), QStringLiteral("TIPO=TIPO_RESERVA:T")});
  };
  // The rate header has its own handler because a scroll must refresh several details in a set
  // order.
  Cds(QStringLiteral("cdsTaxaCapa"))->AfterScroll = [this](TDataSet& d) { cdsTaxaCapaAfterScroll(d); };

  // ---- Detail keys on insert ----
  struct TChaveDetalheVeiculo {
    const char* Detalhe;
    const char* Mestre;
    // Each name is looked up in both datasets, so a key field must be called the same in master
    // and detail.
    const char* Campos;
  };
  static const TChaveDetalheVeiculo kChaves[] = {
      {"cdsOpcionalPacote", "cdsPacote", "EMPRESA,PACOTE,MODELO"},
      {"cdsFormulaLinha", "cdsFormulaCusteio", "EMPRESA,FORMULA"},
      {"cdsItensSerie", "cdsModelo", "EMPRESA,MODELO"},
      {"cdsTaxaRetorno", "cdsTaxaCapa", "EMPRESA,CODIGO"},
      {"cdsTaxaPrazo", "cdsTaxaRetorno", "EMPRESA,CODIGO,TABELA_RETORNO"},
      {"cdsTaxaModelo", "cdsTaxaCapa", "EMPRESA,CODIGO"},
      {"cdsTaxaRevenda", "cdsTaxaCapa", "EMPRESA,CODIGO"},
      {"cdsSubsidioPeriodo", "cdsSubsidio", "EMPRESA,SUBSIDIO"},
  };
  for (const TChaveDetalheVeiculo& k : kChaves) {
    const QString mestre = QLatin1String(k.Mestre);
    const QStringList campos = CamposVeiculo(k.Campos);
    const QString detalhe = QLatin1String(k.Detalhe);
    // A new detail row takes its key from the row the master stands on at that moment. If the
    // master is closed, or either side lacks a field, the key field stays unset and no error is
    // raised. The master is looked up by name on each insert.
    Cds(detalhe)->AfterInsert = [this, mestre, campos, detalhe](TDataSet& d) {
      TClientDataSet* m = Cds(mestre);
      if (m && m->Active())
        for (const QString& c : campos)
          if (TField* origem = m->FindField(c))
            if (TField* destino = d.FindField(c)) destino->SetValue(origem->Value());
      // These defaults sit in the same handler because a dataset has a single AfterInsert:
      // assigning another one would lose the key copy above.
      if (detalhe == QLatin1String("cdsFormulaLinha")) {
        AtribuiVeiculo(d, "STATUS", QStringLiteral("A"));
        AtribuiVeiculo(d, "TIPO", QStringLiteral("N"));
        AtribuiVeiculo(d, "PREVISAO", QStringLiteral("N"));
        AtribuiVeiculo(d, "EXCLUI_TITULO_NA_DEVOLUCAO", QStringLiteral("S"));
      } else if (detalhe == QLatin1String("cdsTaxaRetorno")) {
        AtribuiVeiculo(d, "TAXA_RETORNO", 0);
      } else if (detalhe == QLatin1String("cdsTaxaPrazo")) {
        // A new term starts with zeros and PADRAO "N", so the user has to enter the real term,
        // factor and rate.
        AtribuiVeiculo(d, "PRAZO", 0);
        AtribuiVeiculo(d, "FATOR_PRESTACOES", 0);
        AtribuiVeiculo(d, "TAXA_PRESTACOES", 0);
        AtribuiVeiculo(d, "PADRAO", QStringLiteral("N"));
      }
    };
  }

  // ---- Defaults on insert ----
  Cds(QStringLiteral("cdsBonus"))->AfterInsert = [](TDataSet& d) {
    // The date is read once, so the three periods start and end on the same day even if midnight
    // passes during the insert.
    const QDate hoje = QDate::currentDate();
    for (const char* campo : {"DTA_COMPRA_INICIO", "DTA_COMPRA_FIM", "DTA_VENDA_INICIO", "DTA_VENDA_FIM",
                              "DTA_PRODUCAO_INICIO", "DTA_PRODUCAO_FIM"})
      AtribuiVeiculo(d, campo, hoje);
  };
  // The bank register gets no bonus defaults: the bank table has none of those fields.
  Cds(QStringLiteral("cdsFamilia"))->AfterInsert = [](TDataSet& d) { AtribuiVeiculo(d, "NOVO_USADO", QStringLiteral("T")); };
  for (const char* nome : {"cdsCor", "cdsCorInterna"})
    Cds(QLatin1String(nome))->AfterInsert = [](TDataSet& d) {
      // "N" satisfies the filter set on open, so the new row stays visible.
      AtribuiVeiculo(d, "OCULTAR_REGISTRO", QStringLiteral("N"));
    };
  for (const char* nome : {"cdsModelo", "cdsModelo2"})
    Cds(QLatin1String(nome))->AfterInsert = [](TDataSet& d) {
      AtribuiVeiculo(d, "OCULTAR_REGISTRO", QStringLiteral("N"));
      AtribuiVeiculo(d, "GERA_DETALHE_NFE", QStringLiteral("S"));
    };
  Cds(QStringLiteral("cdsTaxa"))->AfterInsert = [](TDataSet& d) { AtribuiVeiculo(d, "NOVO_USADO", QStringLiteral("N")); };
  Cds(QStringLiteral("cdsTaxaCapa"))->AfterInsert = [](TDataSet& d) {
    // The company is set at insert so that the details can copy it from this header through
    // kChaves.
    AtribuiVeiculo(d, "EMPRESA", EmpresaVeiculo());
    AtribuiVeiculo(d, "NOVO_USADO", QStringLiteral("N"));
    AtribuiVeiculo(d, "TIPO", QStringLiteral("L"));
    AtribuiVeiculo(d, "REGRA_COMISSAO", QStringLiteral("V"));
    for (const char* campo : {"VAL_COMISSAO", "ANO_VEICULO_INI", "ANO_VEICULO_FIM", "PERC_ENTRADA"})
      AtribuiVeiculo(d, campo, 0);
  };
  struct TRetornoVeiculo {
    const char* Nome;
    const char* Tipo;
  };
  // The three return registers differ only in the letter put in TIPO_RETORNO: D, S or F. The
  // letter is captured by value, and the amounts and SITUACAO follow in the before-post above.
  for (const TRetornoVeiculo& r : {TRetornoVeiculo{"cdsRetDespachante", "D"}, TRetornoVeiculo{"cdsRetSeguradora", "S"},
                                   TRetornoVeiculo{"cdsRetFinanceira", "F"}}) {
    const QString tipo = QLatin1String(r.Tipo);
    Cds(QLatin1String(r.Nome))->AfterInsert = [tipo](TDataSet& d) {
      AtribuiVeiculo(d, "EMPRESA", EmpresaVeiculo());
      AtribuiVeiculo(d, "REVENDA", RevendaVeiculo());
      AtribuiVeiculo(d, "TIPO_RETORNO", tipo);
    };
  }

  // ---- Filters and display formats on open ----
  for (const char* nome : {"cdsCor", "cdsCorInterna", "cdsModelo", "cdsModelo2"})
    Cds(QLatin1String(nome))->AfterOpen = [](TDataSet& d) {
      auto& c = CdsVeiculo(d);
      // Rows with no mark count as visible, hence the IS NULL part; testing for 'N' alone would
      // hide them. The filter works on the client: hidden rows are still loaded, and setting a row
      // to another value makes it disappear from view.
      c.SetFilter(QStringLiteral("OCULTAR_REGISTRO='N' OR OCULTAR_REGISTRO IS NULL"));
      c.SetFiltered(true);
    };
  Cds(QStringLiteral("cdsAvaliacaoServ"))->AfterOpen = [](TDataSet& d) {
    // Formats change only what is shown, not the stored value. 1234.5 appears here with two
    // decimals and no thousands separator, while cdsOutrasDesp below groups the thousands.
    FormatoVeiculo(d, "VAL_SERVICO", "###########0.00");
  };
  Cds(QStringLiteral("cdsOutrasDesp"))->AfterOpen = [](TDataSet& d) {
    FormatoVeiculo(d, "VAL_DESPESA_VEICULO", "###,###,##0.00");
  };
  Cds(QStringLiteral("cdsTaxaPrazo"))->AfterOpen = [](TDataSet& d) {
    FormatoVeiculo(d, "PRAZO", "##0");
    // The factor shows seven decimals because it multiplies whole amounts and small digits count;
    // 0.0345678 would look like 0.03 in the rate's format.
    FormatoVeiculo(d, "FATOR_PRESTACOES", "#0.0000000");
    FormatoVeiculo(d, "TAXA_PRESTACOES", "##0.00");
  };

  // ---- Own open steps, formula pair, fee terms ----
  Cds(QStringLiteral("cdsOpcionalPacote"))->BeforeOpen = [this](TDataSet& d) { cdsOpcionalPacoteBeforeOpen(d); };
  Cds(QStringLiteral("cdsFormulaLinha"))->BeforeOpen = [this](TDataSet& d) { cdsFormulaLinhaBeforeOpen(d); };
  // These two replace the standard after-post and after-cancel given to cdsFormulaCusteio by the
  // table loop, so they must be assigned after it, and the handlers call the standard ones
  // themselves.
  Cds(QStringLiteral("cdsFormulaCusteio"))->AfterPost = [this](TDataSet& d) { cdsFormulaCusteioAfterPost(d); };
  Cds(QStringLiteral("cdsFormulaCusteio"))->AfterCancel = [this](TDataSet& d) { cdsFormulaCusteioAfterCancel(d); };
  Cds(QStringLiteral("cdsTaxaPrazo"))->BeforeInsert = [this](TDataSet& d) { cdsTaxaPrazoBeforeInsert(d); };
}

// ============================================================================================
// Handlers with rules of their own
// ============================================================================================

void TdmVeiculo::cdsRevalidacaoAfterPost(TDataSet& DataSet) {
  cdsPadraoAfterPost(DataSet);
  // An accepted row leaves the dataset in browse state. Still being in edit or insert here means
  // the database refused the row and it was reopened for correction.
  if (DataSet.State() != dsEdit && DataSet.State() != dsInsert) return;
  // One more try, not a loop: a row refused again (its reason shown by the reconcile dialog)
  // stays in edit for the user.
  auto& cds = CdsVeiculo(DataSet);
  // The handler is taken off during the second Post, which would otherwise call this method again
  // from within itself. It is put back on both the normal and the exception path; without that,
  // later posts would no longer be applied.
  auto proprio = std::move(cds.AfterPost);
  cds.AfterPost = nullptr;
  try {
    cds.Post();
  } catch (...) {
    cds.AfterPost = std::move(proprio);
    throw;
  }
  cds.AfterPost = std::move(proprio);
  // The second Post ran with no after-post, so the standard step that follows a post is called by
  // hand.
  cdsPadraoAfterPost(cds);
}

// Company and branch are always overwritten with the current ones. TIPO_RETORNO becomes "O" when
// null or empty, so a letter already set, such as D, S or F, is kept. SITUACAO gets "A" only when
// null.
void TdmVeiculo::cdsRetornoFIBeforePost(TDataSet& DataSet) {
  AtribuiVeiculo(DataSet, "EMPRESA", EmpresaVeiculo());
  AtribuiVeiculo(DataSet, "REVENDA", RevendaVeiculo());
  if (TField* f = DataSet.FindField(QStringLiteral("TIPO_RETORNO")); f && f->AsString().isEmpty())
    f->SetAsString(QStringLiteral("O"));
  SeNuloVeiculo(DataSet, "SITUACAO", QStringLiteral("A"));
}

// Fills in the parameters just before any open, including one made without AtualizaDetalhe. When
// AtualizaDetalhe does the opening, the values it set are set again here from the current package
// row.
void TdmVeiculo::cdsOpcionalPacoteBeforeOpen(TDataSet& DataSet) {
  auto& cds = CdsVeiculo(DataSet);
  Vincula(cds);
  TClientDataSet* pacote = Cds(QStringLiteral("cdsPacote"));
  // The key comes from the package's current row, so the package register has to be open first.
  if (!pacote->Active()) pacote->Open();
  auto valor = [pacote](const char* c) {
    TField* f = pacote->FindField(QLatin1String(c));
    return f && !f->IsNull() ? f->Value() : QVariant();
  };
  ParametroVeiculo(cds, QStringLiteral("EMPRESA"), valor("EMPRESA"), false);
  ParametroVeiculo(cds, QStringLiteral("PACOTE"), valor("PACOTE"), true);
  ParametroVeiculo(cds, QStringLiteral("MODELO"), valor("MODELO"), true);
}

// Same scheme as for the package options: the formula register is opened if needed, and its
// current row gives the company and the formula code. A null field clears the parameter.
void TdmVeiculo::cdsFormulaLinhaBeforeOpen(TDataSet& DataSet) {
  auto& cds = CdsVeiculo(DataSet);
  Vincula(cds);
  TClientDataSet* formula = Cds(QStringLiteral("cdsFormulaCusteio"));
  if (!formula->Active()) formula->Open();
  auto valor = [formula](const char* c) {
    TField* f = formula->FindField(QLatin1String(c));
    return f && !f->IsNull() ? f->Value() : QVariant();
  };
  ParametroVeiculo(cds, QStringLiteral("EMPRESA"), valor("EMPRESA"), false);
  ParametroVeiculo(cds, QStringLiteral("FORMULA"), valor("FORMULA"), true);
}

// The formula is posted before its line, so that the line's master row exists first. The line is
// posted only when it is being edited or inserted, since Post outside those states raises an
// error.
void TdmVeiculo::cdsFormulaCusteioAfterPost(TDataSet& DataSet) {
  cdsPadraoAfterPost(DataSet);
  TClientDataSet* linha = Cds(QStringLiteral("cdsFormulaLinha"));
  if (linha->State() == dsEdit || linha->State() == dsInsert) linha->Post();
}

// Cancelling the formula also drops the line being edited, so no half-entered line remains under a
// formula that was given up.
void TdmVeiculo::cdsFormulaCusteioAfterCancel(TDataSet& DataSet) {
  cdsPadraoAfterCancel(DataSet);
  TClientDataSet* linha = Cds(QStringLiteral("cdsFormulaLinha"));
  if (linha->State() == dsEdit || linha->State() == dsInsert) linha->Cancel();
}

// Refreshes the details in dependency order. cdsTaxaRetorno is reopened first because the terms in
// cdsTaxaPrazo belong to its current row, not to the header; the other way round, they would be
// read with the previous header's return table. The branch and model lists depend on the header
// alone.
void TdmVeiculo::cdsTaxaCapaAfterScroll(TDataSet& DataSet) {
  AtualizaDetalhe(DataSet, QStringLiteral("cdsTaxaRetorno"), {QStringLiteral("EMPRESA"), QStringLiteral("CODIGO")});
  AtualizaDetalhe(*Cds(QStringLiteral("cdsTaxaRetorno")), QStringLiteral("cdsTaxaPrazo"),
                  {QStringLiteral("EMPRESA"), QStringLiteral("CODIGO"), QStringLiteral("TABELA_RETORNO:T")});
  AtualizaDetalhe(DataSet, QStringLiteral("cdsTaxaRevenda"), {QStringLiteral("EMPRESA"), QStringLiteral("CODIGO")});
  AtualizaDetalhe(DataSet, QStringLiteral("cdsTaxaModelo"), {QStringLiteral("EMPRESA"), QStringLiteral("CODIGO")});
}

// A term takes its key from the current return table, so inserting one without such a row is
// stopped: the user sees the message and Abort ends the insert silently before a row is created.
void TdmVeiculo::cdsTaxaPrazoBeforeInsert(TDataSet& /*DataSet*/) {
  TClientDataSet* retorno = Cds(QStringLiteral("cdsTaxaRetorno"));
  if (!retorno->Active() || retorno->IsEmpty()) {
    MessageDlg(QStringLiteral("É necessário primeiro incluir uma tabela de retorno para depois incluir um prazo."),
               mtWarning, MsgButtons({mbOK}));
    Abort();
  }
}
