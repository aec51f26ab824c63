// The register rules of the parts catalogue: the change audit of the registers the maintenance
// forms edit (edit and insert in BeforePost, delete from a snapshot after the delete is applied),
// their defaults, checks and display formats; the group masks; the category's discount group
// pushed onto its parts; the markup-adjustment ranges; the extensions of the storage and
// reconciliation histories; and the removal of an integration's dependent rows.
#include <QLoggingCategory>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/RegistroExcluido.h"
#include "general/dmGeral.h"
#include "general/functions/dmFuncoesGerais.h"
#include "parts/ComandosNota.h"
#include "parts/MascaraPeca.h"
#include "parts/dmPeca.h"
#include "parts/dmPecaApoio.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/numeracao/Numeracao.h"
#include "platform/ui/Dialogs.h"

// Receives the failures of the direct SQL commands below that do not interrupt the user's work.
Q_LOGGING_CATEGORY(lcPecaCadastros, "quarn.parts.cadastros")

namespace {
using ApoioPeca::EmpresaSessao;
using ApoioPeca::RevendaSessao;
using ApoioPeca::SeNulo;

const QString kQuebra = QStringLiteral("\r\n");

// The cast is not checked at run time: pass nothing but a TClientDataSet, as the handlers wired
// below do.
TClientDataSet& ComoCds(TDataSet& d) { return static_cast<TClientDataSet&>(d); }



// The month is padded to two digits, so 3 addresses MES03 and 12 addresses MES12. A value already
// there is kept.
void SeNuloMes(TDataSet& d, int mes) {
  TField* f = d.FindField(QStringLiteral("MES%1").arg(mes, 2, 10, QChar(u'0')));
  if (f && f->IsNull()) f->SetValue(0);
}

// Unlike SeNulo, this overwrites a filled field. A field the dataset lacks is skipped silently, so
// a mistyped name shows up only as a value that is not set.
void Atribui(TDataSet& d, const char* campo, const QVariant& valor) {
  if (TField* f = d.FindField(QString::fromLatin1(campo))) f->SetValue(valor);
}

// A missing field reads as 0, so the "<= 0" tests of the callers treat it like one not filled in
// yet; the Atribui that follows then does nothing.
int InteiroCadastros(TDataSet& d, const char* campo) {
  TField* f = d.FindField(QString::fromLatin1(campo));
  return f ? f->AsInteger() : 0;
}

// Display formats "FIELD=format" separated by "|", on the fields the dataset has.
void AplicaFormatos(TDataSet& d, const char* formatos) {
  for (const QString& par : QString::fromUtf8(formatos).split(u'|', Qt::SkipEmptyParts)) {
    // The first "=" ends the field name and the rest is the format: "TIPO=#0" gives the field TIPO
    // the format "#0".
    const qsizetype i = par.indexOf(u'=');
    if (TField* f = d.FindField(par.left(i))) f->SetDisplayFormat(par.mid(i + 1));
  }
}

// The next number of a table's ID field in the session's company and dealership.
int ProximoId(const QString& tabela, int empresa, int revenda, const QString& campo = QStringLiteral("ID")) {
  // Without the general module the new record gets 0 as its ID instead of an exception in the
  // middle of an insert.
  if (!dmGeral) return 0;
  return dmGeral->BuscaProximoNumero(empresa, revenda, tabela, campo, 1);
}

void Audita(TDataSet& d, const QString& tabela, const QString& chave, const QString& tipo) {
  // The general functions exist whenever the program runs; without them nothing is audited.
  if (dmFuncoesGerais) dmFuncoesGerais->GravaLogAlteracao(d, tabela, chave, tipo, -1, -1);
}

}  // namespace

// Belongs in BeforePost: the dataset's state still tells an insert from an edit there. Call it
// after the defaults are filled in, because the key and the logged values are taken from the
// record as it stands. An empty kind means there is nothing to log.
void TdmPeca::AuditaPost(TDataSet& DataSet, const QString& Tabela, const QStringList& Chaves) {
  const QString tipo = AcaoAuditoriaRegistro(DataSet);
  if (tipo.isEmpty()) return;
  Audita(DataSet, Tabela, ChaveAuditoriaRegistro(DataSet, Chaves, false), tipo);
}

// Needed because the row is gone by the time AfterDelete writes the audit. The one cdsLcDelete
// serves all the registers, so a copy is good only for the delete that follows it directly.
void TdmPeca::GuardaRegistroExcluido(TDataSet& DataSet) {
  GuardaCopiaRegistroExcluido(ComoCds(DataSet), cdsLcDelete, this);
}

void TdmPeca::AuditaExclusao(TDataSet& DataSet, const QString& Tabela, const QStringList& Chaves) {
  auto& cds = ComoCds(DataSet);
  // With -1 the apply does not stop at a number of errors, and the result is how many there were.
  // On an error CancelUpdates brings the row back and nothing is logged; it drops the dataset's
  // whole change log, so other changes still pending go with it.
  if (cds.ApplyUpdates(-1) > 0) {
    cds.CancelUpdates();
    return;
  }
  // Without a copy the delete stands, applied but not logged.
  if (!cdsLcDelete || !cdsLcDelete->Active() || cdsLcDelete->IsEmpty()) return;
  Audita(*cdsLcDelete, Tabela, ChaveAuditoriaRegistro(*cdsLcDelete, Chaves, true), QStringLiteral("E"));
}

// An event holds a single handler, so an assignment here replaces the standard one, and a later
// assignment replaces an earlier one. That makes the order matter: the audit table is wired first
// and the special cases after it. A replacement that still has to apply its changes must do so
// itself or call the standard handler. Outside the audit loop the result of Cds() is used without
// a null test, so those names must exist in the module.
void TdmPeca::LigaRegrasCadastros() {
  // ---- The audited registers: table, key fields, and whether deletes are audited ----
  struct TAuditado {
    const char* Nome;
    const char* Tabela;
    // Field names separated by commas with no blanks, since the split keeps whatever stands
    // between two commas as the name.
    const char* Chave;
    // False leaves the delete events of the dataset as they were before the loop.
    bool Exclusao;
  };
  // To audit another register, add a row here, and a function to the map below if it needs
  // defaults or checks. A name the module does not know is passed over without a message.
  static const TAuditado auditados[] = {
      {"cdsUnidadeMedida", "PEC_UNIDADE_MEDIDA", "UNIDADE_MEDIDA", true},
      {"cdsTipoPedido", "PEC_TIPO_PEDIDO", "TIPO", true},
      {"cdsConfImpressora", "PEC_CONFIG_IMP", "EMPRESA,REVENDA,CONFIGURACAO", true},
      {"cdsCategoria", "PEC_CATEGORIA", "EMPRESA,CATEGORIA", true},
      {"cdsSubCategoria", "PEC_SUB_CATEGORIA", "EMPRESA,SUB_CATEGORIA", true},
      {"cdsGrupoDesconto", "PEC_GRUPO_DESCONTO", "EMPRESA,GRUPO_DESCONTO", true},
      {"cdsGrupo", "PEC_GRUPO", "MARCA,GRUPO", false},  // its delete audit comes before the apply
      {"cdsIndiceFinanceiro", "FIN_INDICE_FINANCEIRO", "EMPRESA,INDICE", true},
      {"cdsParametros", "PEC_PARAMETRO", "EMPRESA,REVENDA", false},
      {"cdsLocalAtendimento", "PEC_LOCAL_ATENDIMENTO", "EMPRESA,REVENDA,LOCAL", true},
      {"cdsModFrequencia", "PEC_MODELO_FREQUENCIA", "EMPRESA,MODELO", true},
      {"cdsModConsumo", "PEC_MODELO_CONSUMO", "EMPRESA,MODELO", true},
      {"cdsPrecoMinimo", "PEC_PRECO_MINIMO", "EMPRESA,REVENDA,DEPARTAMENTO,GRUPO_DESCONTO,CLASS_ABC,CLASS_XYZ", true},
      {"cdsClassFiscal", "PEC_CLASS_FISCAL", "CLASSIFICACAO,COD_SEGMENTO_NCM", true},
      {"cdsSegmento", "FAT_SEGMENTO", "SEGMENTO", true},
      {"cdsLoteEconomico", "PEC_LOTE_ECONOMICO", "EMPRESA,COD_LOTE", true},
      {"cdsAredPrecoMarkUp", "PEC_ARREDONDA_MARKUP", "EMPRESA,COD_ARREDONDA_MARKUP", true},
      {"cdsReajusteMarkUp", "PEC_REAJUSTE_MARKUP", "EMPRESA,COD_REAJUSTE_MARKUP", true},
      {"cdsEmbalagem", "PEC_EMBALAGEM", "EMPRESA,ID_EMBALAGEM", true},
      {"cdsPrevisaoEntregaPedido", "PEC_PREVISAO_ENTREGA_PED", "EMPRESA,REVENDA,CODIGO,TIPO_PEDIDO,CATEGORIA", true},
      {"cdsFornecedores", "PEC_ITEM_FORNECEDOR", "ITEM_ESTOQUE", false},
  };

  // ---- Defaults and checks before the audit, per dataset ----
  const QHash<QString, std::function<void(TDataSet&)>> antes = {
      {QStringLiteral("cdsGrupoDesconto"),
       [](TDataSet& d) {
         SeNulo(d, "PCT_DESC_MONOFASICAS", 0);
         // Set at each post, edits included, and ahead of the audit, whose key for this table
         // contains EMPRESA.
         Atribui(d, "EMPRESA", EmpresaSessao());
       }},
      {QStringLiteral("cdsGrupo"), [this](TDataSet& d) { cdsGrupoBeforePost(d); }},
      {QStringLiteral("cdsParametros"),
       [](TDataSet& d) {
         TField* f = d.FindField(QStringLiteral("VALOR_MEIO_TURNO"));
         if (!f) return;
         // Keeps the value between 0 and 1: null or -0.5 becomes 0, 1.5 becomes 1 and 0.5 stays.
         if (f->IsNull() || f->AsFloat() < 0)
           f->SetAsFloat(0);
         else if (f->AsFloat() > 1)
           f->SetAsFloat(1);
       }},
      {QStringLiteral("cdsModFrequencia"),
       [](TDataSet& d) {
         // Months left blank are saved as 0, so that the twelve fields hold numbers.
         for (int m = 1; m <= 12; ++m) SeNuloMes(d, m);
       }},
      {QStringLiteral("cdsModConsumo"),
       [](TDataSet& d) {
         for (int m = 1; m <= 12; ++m) SeNuloMes(d, m);
       }},
      {QStringLiteral("cdsPrecoMinimo"),
       [](TDataSet& d) {
         // Both fields are part of this table's audit key, so they have to be filled before
         // AuditaPost builds it.
         Atribui(d, "EMPRESA", EmpresaSessao());
         Atribui(d, "REVENDA", RevendaSessao());
       }},
      {QStringLiteral("cdsClassFiscal"),
       [](TDataSet& d) {
         SeNulo(d, "MONOFASICA", QStringLiteral("N"));
         SeNulo(d, "UTILIZACAO_NCM", QStringLiteral("P"));
         SeNulo(d, "COD_SEGMENTO_NCM", QStringLiteral("01"));
         if (TField* f = d.FindField(QStringLiteral("DTA_ALTERACAO"))) {
           // Formatting and parsing back drops the seconds: 14:35:48 is stored as 14:35. In these
           // formats "nn" is the minute, as "mm" is the month. The field may be text or a date,
           // hence the two assignments.
           const QString agora = FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), Now());
           if (f->DataType() == ftString || f->DataType() == ftWideString)
             f->SetAsString(agora);
           else
             f->SetAsDateTime(StrToDateTime(agora));
         }
       }},
      {QStringLiteral("cdsLoteEconomico"), [](TDataSet& d) { SeNulo(d, "MULTIMARCAS_GM", QStringLiteral("N")); }},
      {QStringLiteral("cdsEmbalagem"), [](TDataSet& d) { Atribui(d, "EMPRESA", EmpresaSessao()); }},
      {QStringLiteral("cdsPrevisaoEntregaPedido"),
       [](TDataSet& d) {
         Atribui(d, "EMPRESA", EmpresaSessao());
         Atribui(d, "REVENDA", RevendaSessao());
       }},
      {QStringLiteral("cdsReajusteMarkUp"), [this](TDataSet& d) { cdsReajusteMarkUpBeforePost(d); }},
  };

  for (const TAuditado& a : auditados) {
    TClientDataSet* cds = Cds(QString::fromLatin1(a.Nome));
    if (!cds) continue;
    const QString tabela = QString::fromLatin1(a.Tabela);
    const QStringList chave = QString::fromLatin1(a.Chave).split(u',');
    // value() returns an empty function for a register without a rule, which is why the handler
    // tests regra before calling it.
    const auto regra = antes.value(QString::fromLatin1(a.Nome));
    // The rule runs before the audit, so the log holds the defaults it filled in, and a rule that
    // calls Abort leaves no log entry. The captures are copies because the handler outlives this
    // loop.
    cds->BeforePost = [this, regra, tabela, chave](TDataSet& d) {
      if (regra) regra(d);
      AuditaPost(d, tabela, chave);
    };
    if (a.Exclusao) {
      // The two handlers work as a pair: the first copies the row, the second applies the delete
      // and logs the copy. The second takes the place of the standard AfterDelete, so the
      // ApplyUpdates inside AuditaExclusao is what sends the delete to the server.
      cds->BeforeDelete = [this](TDataSet& d) { GuardaRegistroExcluido(d); };
      cds->AfterDelete = [this, tabela, chave](TDataSet& d) { AuditaExclusao(d, tabela, chave); };
    }
  }

  // The group: its delete audit is written from the record's original values before the delete
  // is applied; the delete itself is applied by the standard handler.
  {
    TClientDataSet* grupo = Cds(QStringLiteral("cdsGrupo"));
    grupo->BeforeDelete = [](TDataSet& d) {
      Audita(d, QStringLiteral("PEC_GRUPO"), ChaveAuditoriaRegistro(d, {QStringLiteral("MARCA"), QStringLiteral("GRUPO")}, true),
             QStringLiteral("E"));
    };
    grupo->AfterPost = [this](TDataSet& d) { cdsGrupoAfterPost(d); };
    // Defaults go in when the record is created, not at the post, so the user sees them and can
    // change them.
    grupo->AfterInsert = [](TDataSet& d) {
      Atribui(d, "IDENTIFICACAO_GRUPO", QStringLiteral("P"));
      Atribui(d, "GRUPO_DA_MONTADORA", QStringLiteral("S"));
      Atribui(d, "EDICAO_INFORMADA", QStringLiteral("S"));
      Atribui(d, "PRECO_AUTOMATICO", QStringLiteral("N"));
      Atribui(d, "CALC_CUSTO_REPOSICAO", QStringLiteral("S"));
    };
  }

  // Datasets the forms apply themselves.
  for (const char* nome : {"cdsSubCategoria", "cdsParametros", "cdsGrpItem", "cdsItemSelec"})
    Cds(QString::fromLatin1(nome))->AfterPost = nullptr;

  // Demand models: a posted model tells the forms that the parameters changed.
  for (const char* nome : {"cdsModFrequencia", "cdsModConsumo", "cdsModReposicao"})
    Cds(QString::fromLatin1(nome))->AfterPost = [this](TDataSet& d) {
      // The standard handler is called here because this assignment took its place; without the
      // call a posted model would stay in the change log.
      cdsPadraoAfterPost(d);
      alterou_parametros = true;
    };

  // cdsCategoriaAfterPost calls the standard handler itself, so the category is still applied.
  Cds(QStringLiteral("cdsCategoria"))->AfterPost = [this](TDataSet& d) { cdsCategoriaAfterPost(d); };

  Cds(QStringLiteral("cdsPrevisaoEntregaPedido"))->AfterPost = [](TDataSet& d) {
    auto& cds = static_cast<TClientDataSet&>(d);
    // A refused record goes back into edit so the user can correct it. Refresh, which reads the
    // rows again from the provider, is kept for an apply without errors, when no change is
    // pending.
    if (cds.ApplyUpdates(-1) > 0)
      cds.Edit();
    else
      cds.Refresh();
  };

  // ---- After insert ----
  Cds(QStringLiteral("cdsLocalAtendimento"))->AfterInsert = [](TDataSet& d) {
    Atribui(d, "TIPO_LOCAL", QStringLiteral("B"));
  };
  Cds(QStringLiteral("cdsModFrequencia"))->AfterInsert = [](TDataSet& d) {
    Atribui(d, "TIPO_PONTUACAO", QStringLiteral("M"));
  };
  Cds(QStringLiteral("cdsModConsumo"))->AfterInsert = [](TDataSet& d) {
    Atribui(d, "TIPO_MODELO", QStringLiteral("M"));
  };
  Cds(QStringLiteral("cdsPrecoMinimo"))->AfterInsert = [](TDataSet& d) {
    // The two classes belong to this register's key, so a new record starts with them filled.
    Atribui(d, "CLASS_ABC", QStringLiteral("A"));
    Atribui(d, "CLASS_XYZ", QStringLiteral("1"));
    Atribui(d, "TIPO_CUSTO", QStringLiteral("M"));
    Atribui(d, "PCT_IMPOSTOS", 0);
    Atribui(d, "PCT_DESPESAS", 0);
    Atribui(d, "MARGEM_CONTRIB", 0);
    Atribui(d, "FORMULA_PADRAO", QStringLiteral("N"));
  };
  // This dataset is not in the audit table: its handler fills the keys and writes no log.
  Cds(QStringLiteral("cdsPrecoMinimoUF"))->BeforePost = [](TDataSet& d) {
    Atribui(d, "EMPRESA", EmpresaSessao());
    Atribui(d, "REVENDA", RevendaSessao());
  };
  Cds(QStringLiteral("cdsKit"))->AfterInsert = [](TDataSet& d) {
    // The fields below can be set only while a record is being inserted or edited, so a dataset
    // found back in browse is put into insert again.
    if (d.State() == dsBrowse) d.Insert();
    // A company already filled in is kept; only a missing, zero or negative one takes the
    // session's.
    if (InteiroCadastros(d, "EMPRESA") <= 0) Atribui(d, "EMPRESA", EmpresaSessao());
    Atribui(d, "TIPO", QStringLiteral("K"));
    Atribui(d, "CALCULA_PRECO", QStringLiteral("N"));
    Atribui(d, "PRECO_PECAS", 0);
    Atribui(d, "PRECO_SERVICOS", 0);
  };
  for (const char* nome : {"cdsPecasKit", "cdsServicosKit"})
    Cds(QString::fromLatin1(nome))->BeforePost = [](TDataSet& d) {
      // A line without a kit takes the one its dataset was opened for, read from the KIT
      // parameter. Without that parameter the field stays as it is.
      if (InteiroCadastros(d, "KIT") <= 0)
        if (const TParam* p = static_cast<TClientDataSet&>(d).Params().FindParam(QStringLiteral("KIT")))
          Atribui(d, "KIT", p->Value());
      if (InteiroCadastros(d, "EMPRESA") <= 0) Atribui(d, "EMPRESA", EmpresaSessao());
    };
  // Keeps the per-state rows in step with the discount group: each move to another group closes
  // the detail and opens it again with that group's keys.
  Cds(QStringLiteral("cdsGrupoDesconto"))->AfterScroll = [this](TDataSet& d) {
    TClientDataSet& uf = *Cds(QStringLiteral("cdsGrupoDescontoUF"));
    uf.Close();
    TParams& p = uf.Params();
    // The parameters are created the first time and reused afterwards, so scrolling does not pile
    // up duplicates.
    if (!p.FindParam(QStringLiteral("EMPRESA"))) p.CreateParam(ftInteger, QStringLiteral("EMPRESA"));
    if (!p.FindParam(QStringLiteral("GRUPO"))) p.CreateParam(ftInteger, QStringLiteral("GRUPO"));
    p.ParamByName(QStringLiteral("EMPRESA")).SetValue(d.FieldByName(QStringLiteral("EMPRESA"))->Value());
    p.ParamByName(QStringLiteral("GRUPO")).SetValue(d.FieldByName(QStringLiteral("GRUPO_DESCONTO"))->Value());
    uf.Open();
  };
  Cds(QStringLiteral("cdsGrupoDescontoUF"))->AfterInsert = [this](TDataSet& d) {
    TClientDataSet& grupo = *Cds(QStringLiteral("cdsGrupoDesconto"));
    // With the groups closed there is no current group to take the keys from, so the new row is
    // left without them.
    if (!grupo.Active()) return;
    Atribui(d, "EMPRESA", grupo.FieldByName(QStringLiteral("EMPRESA"))->Value());
    Atribui(d, "GRUPO_DESCONTO", grupo.FieldByName(QStringLiteral("GRUPO_DESCONTO"))->Value());
  };

  // Colours, sizes, flags and tags: a name is required; a new one takes the next ID of its table.
  struct TNomeado {
    const char* Nome;
    const char* Tabela;
  };
  static const TNomeado nomeados[] = {{"cdsCorItemEstoque", "PEC_COR_ITEM_ESTOQUE"},
                                      {"cdsTamanhoItemEstoque", "PEC_TAMANHO_ITEM_ESTOQUE"},
                                      {"cdsFlagItemEstoque", "PEC_FLAG_ITEM_ESTOQUE"},
                                      {"cdsTagItemEstoque", "PEC_TAG_ITEM_ESTOQUE"}};
  for (const TNomeado& n : nomeados) {
    TClientDataSet* cds = Cds(QString::fromLatin1(n.Nome));
    // Abort raises an exception that shows no message of its own, hence the ShowMessage first; the
    // post is stopped and the record stays in edit. These four datasets are not in the audit
    // table, so no audit handler is replaced here.
    cds->BeforePost = [](TDataSet& d) {
      if (d.FieldByName(QStringLiteral("NOME"))->AsString().isEmpty()) {
        ShowMessage(QStringLiteral("Descrição deve ser preenchido!") + kQuebra);
        Abort();
      }
    };
    const QString tabela = QString::fromLatin1(n.Tabela);
    // The session is read when the record is inserted, not when the handler is wired, so the
    // number belongs to the dealership in use at that moment.
    cds->AfterInsert = [tabela](TDataSet& d) { Atribui(d, "ID", ProximoId(tabela, EmpresaSessao(), RevendaSessao())); };
  }
  Cds(QStringLiteral("cdsAgrupaItens"))->BeforePost = [](TDataSet& d) {
    // The messages are collected so that the user sees both missing fields in one box.
    QString falta;
    if (d.FieldByName(QStringLiteral("CODIGO"))->AsString().isEmpty())
      falta += QStringLiteral("Código deve ser preenchido! ") + kQuebra;
    if (d.FieldByName(QStringLiteral("NOME"))->AsString().isEmpty())
      falta += QStringLiteral("Descrição deve ser preenchido!") + kQuebra;
    if (!falta.isEmpty()) {
      ShowMessage(falta);
      Abort();
    }
    // Reached only when both checks passed, so a refused post does not change the date.
    if (dmGeral) Atribui(d, "DTA_ALTER_COMMERCE", dmGeral->DataHoraBD(false, true));
  };
  for (const char* nome : {"cdsAgrupaItens", "cdsSelAgrupaItens", "cdsSelFlagItens", "cdsSelTagItens",
                           "cdsSelItensFlags", "cdsSelItensTags"})
    Cds(QString::fromLatin1(nome))->AfterInsert = [](TDataSet& d) {
      Atribui(d, "EMPRESA", EmpresaSessao());
      Atribui(d, "REVENDA", RevendaSessao());
      // The field is tested first so that no number is requested for a dataset without an ID.
      if (d.FindField(QStringLiteral("ID")))
        Atribui(d, "ID", ProximoId(QStringLiteral("PEC_AGRUPA_ITENS"), EmpresaSessao(), RevendaSessao()));
    };

  // ---- Display formats, set when the dataset opens ----
  struct TFormatos {
    const char* Nome;
    const char* Formatos;
  };
  // In these formats 0 holds a place even when there is no digit for it and # shows a digit only
  // where there is one: with "0000000" the CEST 123456 appears as 0123456, and with "##0" the
  // category 5 appears as 5.
  static const TFormatos formatos[] = {
      {"cdsTipoPedido", "TIPO=#0"},
      {"cdsConfImpressora",
       "CONFIGURACAO=##0|RUA_INI=#0|RUA_FIM=#0|ESTANTE_INI=#0|ESTANTE_FIM=#0|NUMERO_INI=#0|NUMERO_FIM=#0"},
      {"cdsCategoria", "CATEGORIA=##0"},
      {"cdsSubCategoria", "SUB_CATEGORIA=##0"},
      {"cdsGrupoDesconto",
       "PCT_DESCONTO=##0.00|PCT_DESCONTO_VENDA=##0.00|DESCONTO_ALTERNATIVO=##0.00|PCT_DESC_MONOFASICAS=##0.00|"
       "INDICE_GARANTIA=0.000000|INDICE_GARANTIA_BALCAO=0.000000|PCT_PRECO_PUBLICO=##0.0000"},
      {"cdsGrupoDescontoUF", "PCT_INDICE_PUBLICO=###,##0.0000"},
      {"cdsGrupo", "GRUPO=##0|INDICE=#0"},
      {"cdsGrpItem", "GRUPO=##0|INDICE=#0"},
      {"cdsLocalAtendimento", "LOCAL=#0"},
      {"cdsModConsumo", "MODELO=##0"},
      {"cdsPrecoMinimo", "DEPARTAMENTO=#0"},
      {"cdsKit", "KIT=####0"},
      {"cdsPecasKitCon", "KIT=####0"},
      {"cdsServicosKitCon", "UNI_TEMPO=#0.00"},
      {"cdsInserePecaKit", "QUANTIDADE=###0.00|VAL_UNITARIO=###,###,##0.00|COEFICIENTE=####0.0000"},
      {"cdsInsereServicoKit", "UNIDADE_TEMPO=###0.00|VAL_UNITARIO=###,###,##0.00"},
      {"cdsClassFiscal", "CEST=0000000"},
      {"cdsSegmento", "SEGMENTO=###0"},
      {"cdsAredPrecoMarkUp",
       "COD_ARREDONDA_MARKUP=####0|VALOR1=###,###,###,##0.00|VALOR2=###,###,###,##0.00|ARREDONDA_PARA=###,###,###,##0."
       "00"},
      {"cdsReajusteMarkUp",
       "COD_REAJUSTE_MARKUP=#####0|VALOR1=###,###,###,##0.00|VALOR2=###,###,###,##0.00|PCT_REAJUSTE=###,###,###,##0."
       "00"},
      {"cdsItemAlternativo", "PRECO_PUBLICO_ATUAL=###,###,###,##0.000"},
      {"cdsItemAssociado", "PRECO_PUBLICO_ATUAL=###,###,###,##0.000"},
      {"cdsPreOC",
       "TAXA_ESGOTAMENTO=##0.0000|DISPONIVEL=###,###,##0.00|QTD_RESERVA=###,###,##0.00|PONTO_REPOSICAO=###,###,##0.00|"
       "ESTOQUE_MEDIO=###,###,##0.00|ESTOQUE_MAXIMO=###,###,##0.00|QTD_EMBALAGEM=###,###,##0.00|QTD_MODIFICADA=###,"
       "###,##0.00|PRECO_PUBLICO_ATUAL=###,###,##0.00"},
      {"cdsItemSelec",
       "PRECO_PUBLICO_ATUAL=###,###,###,##0.000|BASE_PIS=#,##0.00|BASE_COFINS=#,##0.00|PCT_PIS_IMPORTA=#,##0.00|"
       "PCT_COFINS_IMPORTA=#,##0.00|IMPOSTO_IMPORTACAO=#,##0.00|ALIQUOTA_IPI=#,##0.00"},
      {"cdsItemEstoqueCursor", "CUSTO_MEDIO=###,###,##0.00"},
  };
  for (const TFormatos& f : formatos) {
    // Points to a string literal, which lives as long as the program, so the handler may keep the
    // bare pointer.
    const char* lista = f.Formatos;
    Cds(QString::fromLatin1(f.Nome))->AfterOpen = [lista](TDataSet& d) { AplicaFormatos(d, lista); };
  }

  // ---- The registers with rules of their own ----
  for (const char* nome : {"cdsreconhist", "cdsarmazemhist"}) {
    TClientDataSet* cds = Cds(QString::fromLatin1(nome));
    // Decided once, when wiring, as the name is not looked at again when the events fire.
    const bool recon = QLatin1String(nome) == QLatin1String("cdsreconhist");
    cds->BeforeInsert = [this, recon](TDataSet& d) {
      if (recon)
        cdsreconhistBeforeInsert(d);
      else
        cdsarmazemhistBeforeInsert(d);
    };
    cds->OnNewRecord = [this, recon](TDataSet& d) {
      if (recon)
        cdsreconhistNewRecord(d);
      else
        cdsarmazemhistNewRecord(d);
    };
  }
  // AfterDelete is not assigned here: the row itself is still removed by the handler the dataset
  // already had, after BeforeDelete has cleared the dependent tables.
  TClientDataSet* integracoes = Cds(QStringLiteral("cdsIntegracoes"));
  integracoes->AfterInsert = [this](TDataSet& d) { cdsIntegracoesAfterInsert(d); };
  integracoes->BeforePost = [this](TDataSet& d) { cdsIntegracoesBeforePost(d); };
  integracoes->BeforeDelete = [this](TDataSet& d) { cdsIntegracoesBeforeDelete(d); };

  // ---- The part master and the dealership part record ----
  TClientDataSet* peca = Cds(QStringLiteral("cdsItemEstoque"));
  // These assignments replace the standard handlers of the part master too, so a change to
  // cdsItemEstoqueAfterPost or cdsItemEstoqueAfterDelete must keep in mind that no other handler
  // runs after it.
  peca->BeforePost = [this](TDataSet& d) { cdsItemEstoqueBeforePost(d); };
  peca->AfterPost = [this](TDataSet& d) { cdsItemEstoqueAfterPost(d); };
  peca->AfterInsert = [this](TDataSet& d) { cdsItemEstoqueAfterInsert(d); };
  peca->AfterOpen = [this](TDataSet& d) { cdsItemEstoqueAfterOpen(d); };
  peca->BeforeDelete = [this](TDataSet& d) { cdsItemEstoqueBeforeDelete(d); };
  peca->AfterDelete = [this](TDataSet& d) { cdsItemEstoqueAfterDelete(d); };
  TClientDataSet* revenda = Cds(QStringLiteral("cdsItemRevenda"));
  revenda->BeforePost = [this](TDataSet& d) { cdsItemRevendaBeforePost(d); };
  revenda->BeforeDelete = [this](TDataSet& d) { cdsItemRevendaBeforeDelete(d); };
  revenda->AfterDelete = [this](TDataSet& d) { cdsItemRevendaAfterDelete(d); };
}

// ---- Group masks ----

QString TdmPeca::DevolveCodigoEditado(const QString& ItemPublico, const QString& Mascara) {
  // The "0" in the second part of the mask keeps its literal characters out of the stored text, so
  // the plain code goes in and EditText returns it with the separators.
  ceditado->SetaMascara(Mascara + QStringLiteral(";0;"));
  ceditado->SetText(ItemPublico);
  const QString editado = ceditado->EditText();
  // The first "_" marks the first place the code did not fill, and the text is cut there:
  // "123.45_.__" comes back as "123.45".
  const qsizetype branco = editado.indexOf(u'_');
  return branco >= 0 ? editado.left(branco) : editado;
}

// Compares the masks while the original values can still be read; cdsGrupoAfterPost later relies
// on alterou_classificacao. On a new group the original is empty, so a mask that is filled in
// counts as changed.
void TdmPeca::cdsGrupoBeforePost(TDataSet& DataSet) {
  auto mudou = [&](const char* campo) {
    TField* f = DataSet.FindField(QString::fromLatin1(campo));
    if (!f) return false;
    // A null original counts as empty text, and the rest is converted by the field's type so that
    // both sides are compared in the same form.
    const QVariant antes = f->OldValue();
    const QString original =
        antes.isValid() && !antes.isNull() ? TField::ValueToString(antes, f->DataType()) : QString();
    return original != f->AsString();
  };
  alterou_edicao = mudou("MASCARA_EDICAO");
  alterou_classificacao = mudou("MASCARA_CLASSIFICACAO");
}

void TdmPeca::cdsGrupoAfterPost(TDataSet& DataSet) {
  // The group is applied before its parts are touched, and this happens even if the user then
  // declines the recalculation.
  cdsPadraoAfterPost(DataSet);
  if (!alterou_classificacao) return;
  if (MessageDlg(QStringLiteral("Confirma repassar itens do grupo, alterando o código invertido?"), mtConfirmation,
                 mbYesNo) != mrYes)
    return;
  ceditado = new TEditadoPeca(this);
  const QString mascaraClassificacao = DataSet.FieldByName(QStringLiteral("MASCARA_CLASSIFICACAO"))->AsString();
  const QString marca = DataSet.FieldByName(QStringLiteral("MARCA"))->AsString();
  const int grupo = DataSet.FieldByName(QStringLiteral("GRUPO"))->AsInteger();
  // Borrows the part master itself, so whatever record it was showing is closed.
  TClientDataSet& pecas = *Cds(QStringLiteral("cdsItemEstoque"));
  pecas.Close();
  // The part master goes back to the text and parameters of its form afterwards: left on the
  // group selection, the next opening would show another company's parts or none.
  const QString textoAnterior = pecas.CommandText();
  // A copy and not a reference, because the Clear() below empties the live list.
  const TParams parametrosAnteriores = pecas.Params();
  pecas.SetCommandText(QStringLiteral(
      "select * from PEC_ITEM_ESTOQUE where MARCA = :Marca and GRUPO = :Grupo order by EMPRESA, ITEM_ESTOQUE"));
  pecas.Params().Clear();
  pecas.Params().CreateParam(ftString, QStringLiteral("Marca")).SetAsString(marca);
  pecas.Params().CreateParam(ftInteger, QStringLiteral("Grupo")).SetAsInteger(grupo);
  pecas.Open();
  TComandosNota comandos(dmConexao->SQLConnection);
  // True while a transaction started by this method is open; the rollback and the final commit
  // depend on it.
  bool aberta = dmConexao->IniciaTransacao();
  int feitas = 0;
  try {
    pecas.First();
    while (!pecas.Eof()) {
      // With an empty mask the loop just walks through the parts and their codes stay as they are.
      if (!mascaraClassificacao.isEmpty()) {
        const QString chave =
            CodigoInvertidoPeca(pecas.FieldByName(QStringLiteral("ITEM_EDICAO"))->AsString(), mascaraClassificacao);
        // Written by direct SQL, so the part master's post handlers do not run for these rows. The
        // company comes from the row, because the selection by brand and group can span several.
        comandos.Executa(
            QStringLiteral("update PEC_ITEM_ESTOQUE set CODIGO_INVERTIDO = ? where EMPRESA = ? and ITEM_ESTOQUE = ?"),
            {chave, pecas.FieldByName(QStringLiteral("EMPRESA"))->Value(),
             pecas.FieldByName(QStringLiteral("ITEM_ESTOQUE"))->Value()});
      }
      pecas.Next();
      // A block of 1000 parts is committed before the next one begins.
      if (++feitas % 1000 == 0 && !pecas.Eof()) {
        // Cleared before the commit, so that a failed commit does not lead to a rollback in the
        // catch. With 2500 parts there are commits after 1000 and 2000 and a last one for 500;
        // with exactly 2000, the second block is left to the commit after the loop.
        aberta = false;
        if (!dmConexao->ComitaTransacao()) throw Exception(dmConexao->GetMensagemErro());
        aberta = dmConexao->IniciaTransacao();
      }
    }
    if (aberta) {
      aberta = false;
      if (!dmConexao->ComitaTransacao()) qCWarning(lcPecaCadastros) << dmConexao->GetMensagemErro();
    }
  } catch (const std::exception& e) {
    // Undoes the open block only. If part 1500 fails, the first 1000 keep their new codes and the
    // rest keep the old ones; the user gets no message, just the log entry.
    qCWarning(lcPecaCadastros) << "CODIGO_INVERTIDO do grupo" << marca << grupo << e.what();
    if (aberta) dmConexao->RollbackTransacao();
  }
  // The dataset is left closed with its former text and parameters, so whoever needs the parts has
  // to open it again.
  pecas.Close();
  pecas.SetCommandText(textoAnterior);
  pecas.Params() = parametrosAnteriores;
  delete ceditado;
  ceditado = nullptr;
}

// ---- Category ----

void TdmPeca::cdsCategoriaAfterPost(TDataSet& DataSet) {
  // The category is applied first; a failure in the update of the parts below is logged and does
  // not undo it.
  cdsPadraoAfterPost(DataSet);
  TField* grupo = DataSet.FindField(QStringLiteral("GRUPO_DESCONTO"));
  // A category without a discount group changes nothing in its parts: their present group is not
  // cleared.
  if (!grupo || grupo->IsNull() || !dmConexao) return;
  const bool aberta = dmConexao->IniciaTransacao();
  try {
    TComandosNota comandos(dmConexao->SQLConnection);
    // Overwrites the group on the parts of this company and category, including one that was
    // chosen for a single part.
    comandos.Executa(
        QStringLiteral("update PEC_ITEM_ESTOQUE set GRUPO_DESCONTO = ? where EMPRESA = ? and CATEGORIA = ?"),
        {grupo->AsString(), DataSet.FieldByName(QStringLiteral("EMPRESA"))->Value(),
         DataSet.FieldByName(QStringLiteral("CATEGORIA"))->Value()});
    if (aberta) dmConexao->ComitaTransacao();
  } catch (const std::exception& e) {
    qCWarning(lcPecaCadastros) << "GRUPO_DESCONTO da categoria" << e.what();
    if (aberta) dmConexao->RollbackTransacao();
  }
}

// ---- Markup-adjustment range ----

void TdmPeca::cdsReajusteMarkUpBeforePost(TDataSet& DataSet) {
  // Runs from BeforePost ahead of the audit, so the Abort here and the one at the end stop both
  // the save and its log entry.
  if (DataSet.FieldByName(QStringLiteral("PRECO_BASE"))->IsNull()) {
    MessageDlg(QStringLiteral("Verificar as seguintes informações:") + kQuebra + kQuebra + QStringLiteral("Preço Base"),
               mtWarning, mbOKOnly);
    Abort();
  }
  // The stored ranges that lie inside the new one.
  TClientDataSet& aux = *Cds(QStringLiteral("cdsAuxPecas1"));
  // This auxiliary dataset takes its command text from its user, so it is closed and its
  // parameters are cleared before the new query.
  aux.Close();
  // A stored range matches when both its ends lie within the new one: 100 to 200 is found for a
  // new 50 to 300, as 100 >= 50 and 200 <= 300.
  aux.SetCommandText(
      QStringLiteral("select COD_REAJUSTE_MARKUP from PEC_REAJUSTE_MARKUP where EMPRESA = :Empresa and VALOR1 >= "
                     ":Valor1 and VALOR2 <= :Valor2"));
  aux.Params().Clear();
  aux.Params().CreateParam(ftInteger, QStringLiteral("Empresa")).SetAsInteger(EmpresaSessao());
  aux.Params()
      .CreateParam(ftFloat, QStringLiteral("Valor1"))
      .SetAsFloat(DataSet.FieldByName(QStringLiteral("VALOR1"))->AsFloat());
  aux.Params()
      .CreateParam(ftFloat, QStringLiteral("Valor2"))
      .SetAsFloat(DataSet.FieldByName(QStringLiteral("VALOR2"))->AsFloat());
  aux.Open();
  // Result and code are taken out before Close, as the fields cannot be read afterwards.
  const bool vazio = aux.IsEmpty();
  const QString codigo = vazio ? QString() : aux.FieldByName(QStringLiteral("COD_REAJUSTE_MARKUP"))->AsString();
  aux.Close();
  // An edited record can find its own stored row, since its range lies within itself; comparing
  // the codes lets that one through.
  if (!vazio && codigo != DataSet.FieldByName(QStringLiteral("COD_REAJUSTE_MARKUP"))->AsString()) {
    MessageDlg(
        QStringLiteral("Atenção! Já existe código de Reajuste cadastrado - [%1] - para este intervalo de valores.")
            .arg(codigo),
        mtError, mbOKOnly);
    Abort();
  }
}

// ---- Storage and reconciliation histories ----

void TdmPeca::HistoricoAntesInserir(TDataSet& DataSet) {
  // The keys of the record shown; an empty history shows none, and takes the keys it was opened
  // for (its parameters; the line's ORDEM is not one of them), never those of an earlier item.
  auto* historico = DataSet.IsEmpty() ? dynamic_cast<TClientDataSet*>(&DataSet) : nullptr;
  auto texto = [&](const char* campo) {
    if (historico) {
      const TParam* p = historico->Params().FindParam(QString::fromLatin1(campo));
      return p && !p->IsNull() ? p->AsString() : QString();
    }
    return DataSet.FieldByName(QString::fromLatin1(campo))->AsString();
  };
  // The keys go into members because the new record is still blank when HistoricoNovoRegistro
  // fills it. Both histories use the same members, so they are valid only for the insert that
  // follows.
  PEmpresa = texto("EMPRESA");
  PRevenda = texto("REVENDA");
  Pnota = texto("NUMERO_NOTA_FISCAL");
  Pserie = texto("SERIE_NOTA_FISCAL");
  Pordem = texto("ORDEM");
  Ptrans = texto("TIPO_TRANSACAO");
  Pitem = texto("ITEM_ESTOQUE");
}

void TdmPeca::HistoricoNovoRegistro(TDataSet& DataSet, const QString& Tabela) {
  // Covers a new record for which no keys have been collected yet.
  if (PEmpresa.isEmpty()) HistoricoAntesInserir(DataSet);
  // The table is one of the two history tables of the callers.
  // The number the new extension shows; the server's provider draws it again when it is written.
  TComandosNota comandos(dmConexao->SQLConnection);
  // The extension number runs separately for each combination of the six keys, so two parts of one
  // invoice are numbered independently.
  const int proximo = Numeracao::Previsto(
      comandos.Conexao()->Database(),
      {Tabela,
       QStringLiteral("NRO_PRORROGACAO"),
       {QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("NUMERO_NOTA_FISCAL"),
        QStringLiteral("SERIE_NOTA_FISCAL"), QStringLiteral("TIPO_TRANSACAO"), QStringLiteral("ITEM_ESTOQUE")},
       {PEmpresa.toInt(), PRevenda.toInt(), Pnota.toDouble(), Pserie, Ptrans, Pitem.toInt()},
       QStringLiteral("a prorrogação do item da nota")});
  Atribui(DataSet, "NRO_PRORROGACAO", proximo);
  Atribui(DataSet, "NUMERO_NOTA_FISCAL", Pnota);
  Atribui(DataSet, "SERIE_NOTA_FISCAL", Pserie);
  Atribui(DataSet, "TIPO_TRANSACAO", Ptrans);
  Atribui(DataSet, "ITEM_ESTOQUE", Pitem);
  Atribui(DataSet, "EMPRESA", PEmpresa.toInt());
  Atribui(DataSet, "REVENDA", PRevenda.toInt());
  // toInt turns an empty text into 0, which is what ORDEM gets when the history had no rows, as
  // its parameters do not carry that field.
  Atribui(DataSet, "ORDEM", Pordem.toInt());
  Atribui(DataSet, "CONTADOR", 0);
  Atribui(DataSet, "USU_PRORROGACAO", Aplicacao ? Aplicacao->Usuario() : 0);
  // Both dates take the session's processing date, which need not be today; the machine's date
  // serves only without an application.
  const TDateTime processamento = Aplicacao ? Aplicacao->DataProcessamento() : Date();
  if (TField* f = DataSet.FindField(QStringLiteral("DTA_ALTERADA"))) f->SetAsDateTime(processamento);
  if (TField* f = DataSet.FindField(QStringLiteral("DTA_PRORROGACAO"))) f->SetAsDateTime(processamento);
}

void TdmPeca::cdsreconhistBeforeInsert(TDataSet& DataSet) { HistoricoAntesInserir(DataSet); }
// The two histories share the whole routine and differ in the table that their extension number is
// counted in.
void TdmPeca::cdsreconhistNewRecord(TDataSet& DataSet) {
  HistoricoNovoRegistro(DataSet, QStringLiteral("PEC_RECON_HISTORICO"));
}
void TdmPeca::cdsarmazemhistBeforeInsert(TDataSet& DataSet) { HistoricoAntesInserir(DataSet); }
void TdmPeca::cdsarmazemhistNewRecord(TDataSet& DataSet) {
  HistoricoNovoRegistro(DataSet, QStringLiteral("PEC_ARMAZENAGEM_HISTORICO"));
}

// ---- Integrations ----

void TdmPeca::cdsIntegracoesAfterInsert(TDataSet& DataSet) {
  // Numbered under the fixed company 1 and dealership 1 instead of the session's, so the
  // dealerships draw from one series. The deletes in cdsIntegracoesBeforeDelete count on this, as
  // they select by ID_INTEGRACAO alone.
  Atribui(DataSet, "ID_INTEGRACAO",
          ProximoId(QStringLiteral("PEC_INTEGRACOES"), 1, 1, QStringLiteral("ID_INTEGRACAO")) + 1);
  Atribui(DataSet, "EMPRESA", EmpresaSessao());
  Atribui(DataSet, "REVENDA", RevendaSessao());
  Atribui(DataSet, "ACTIVE", QStringLiteral("S"));
}

void TdmPeca::cdsIntegracoesBeforeOpen(TDataSet& DataSet) {
  TParams& p = static_cast<TClientDataSet&>(DataSet).Params();
  if (!p.FindParam(QStringLiteral("EMPRESA"))) p.CreateParam(ftInteger, QStringLiteral("EMPRESA"));
  if (!p.FindParam(QStringLiteral("REVENDA"))) p.CreateParam(ftInteger, QStringLiteral("REVENDA"));
  // Set at each opening, not just when the parameter is created, so a change of dealership in the
  // session is followed.
  p.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(EmpresaSessao());
  p.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(RevendaSessao());
}

void TdmPeca::cdsIntegracoesBeforePost(TDataSet& DataSet) {
  TField* nome = DataSet.FindField(QStringLiteral("INTEGRACAO"));
  // A dataset opened without the INTEGRACAO field is refused in the same way as an empty name.
  if (!nome || nome->AsString().isEmpty()) {
    ShowMessage(QStringLiteral("Descrição deve ser preenchido!") + kQuebra);
    Abort();
  }
}

void TdmPeca::cdsIntegracoesBeforeDelete(TDataSet& DataSet) {
  // The order matters for the SFTP tables: the paths are found through PEC_INTEGRACOES_SFTP, so
  // they must go before it. In the reverse order the inner select would find no rows and the paths
  // would stay behind.
  static const char* const comandos[] = {
      "delete from PEC_INTEGRACOES_CONTROLE where ID_INTEGRACAO = :ID",
      "delete from PEC_INTEGRACOES_ML where ID_INTEGRACAO = :ID",
      "delete from PEC_INTEGRACOES_PLUGGTO where ID_INTEGRACAO = :ID",
      "delete from PEC_ITENS_INTEGRADOS where INTEGRACAO = :ID",
      "delete from PEC_INTEGRACOES_SFTP_PATH where ID_INTSFPT in (select ID_INTSFPT from PEC_INTEGRACOES_SFTP where "
      "ID_INTEGRACAO = :ID)",
      "delete from PEC_INTEGRACOES_SFTP where ID_INTEGRACAO = :ID",
      "delete from PEC_INTEGRACOES_FILA where ID_INTEGRACAO = :ID",
  };
  TField* id = DataSet.FieldByName(QStringLiteral("ID_INTEGRACAO"));
  // The dependent rows are stored under the ID the record had when it was read, so the original
  // value is preferred over one edited since.
  const QVariant original = id->OldValue().isValid() ? id->OldValue() : id->Value();
  bool aberta = false;
  try {
    aberta = dmConexao->IniciaTransacao();
    for (const char* texto : comandos) {
      // A new dataset for each command, so that its parameter list comes from its own text.
      TSQLDataSet sds;
      sds.SetCommandText(QString::fromLatin1(texto));
      sds.ParamByName(QStringLiteral("ID")).SetValue(original);
      // A refused statement is kept as the connection's last error; the next one still runs.
      if (!dmConexao->ExecutaDMLParam(sds))
        qCWarning(lcPecaCadastros) << "remoção da integração" << original << dmConexao->GetMensagemErro();
    }
    if (aberta) {
      // Cleared first, so that a failed commit reaches the catch as a message without a rollback
      // being tried.
      aberta = false;
      if (!dmConexao->ComitaTransacao()) throw Exception(dmConexao->GetMensagemErro());
    }
  } catch (const std::exception& e) {
    // The exception ends here with a message and no Abort, so the delete of the integration record
    // goes on.
    if (aberta) dmConexao->RollbackTransacao();
    MessageDlg(QStringLiteral("Não foi possível remover dados da integração:[ ") + QString::fromUtf8(e.what()) +
                   QStringLiteral("]"),
               mtInformation, mbOKOnly);
  }
}
