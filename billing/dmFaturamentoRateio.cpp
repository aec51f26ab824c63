// The billing client module: the expense allocation registers (shares of a contact's expense, of
// a purchase invoice, management shares, shares of an expense process) and the payments of an
// expense process. Each refusal shows its message and abandons the post silently, the dataset
// staying in edit or insert with nothing pending.
#include <cmath>

#include "billing/dmFaturamento.h"
#include "core/Aplicacao.h"
#include "core/SQLDataSetQuarn.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SQLConnection.h"
#include "platform/numeracao/Numeracao.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"

namespace {

// Without an application object the company and dealership are 0, and the queries below then
// search under 0 instead of failing.
int EmpresaRateio() { return Aplicacao ? Aplicacao->Empresa() : 0; }
int RevendaRateio() { return Aplicacao ? Aplicacao->Revenda() : 0; }

// An invalid result stands for both a missing column and a null, so callers can test a field with
// isValid() alone.
QVariant CampoRateio(TDataSet& d, const char* nome) {
  TField* f = d.FindField(QString::fromLatin1(nome));
  return f && !f->IsNull() ? f->Value() : QVariant();
}

[[noreturn]] void RecusaRateio(const QString& texto, TMsgDlgType tipo) {
  MessageDlg(texto, tipo, mbOKOnly);
  throw EAbort();
}

// The text is held as UTF-8 bytes and has to be read with fromUtf8; fromLatin1 would garble its
// accented letters.
const char kErroSomaRateio[] = "[Erro 2231] A soma dos lançamentos é maior que o valor da nota fiscal.";

}  // namespace

// The first field of the first row of a query on sdsAux, the values bound in the order of the
// placeholders :V0, :V1, ... (an invalid value without a row or for a null).
QVariant TdmFaturamento::ValorRateio(const QString& sql, const QVariantList& valores) {
  // Every rule of the module that reads through this method shares sdsAux, so a caller must not
  // keep its own result open there across a call. The previous result is closed before the
  // statement changes.
  sdsAux->Close();
  sdsAux->SetCommandText(sql);
  // The parameters are rebuilt from the list, so their number and order follow valores and nothing
  // bound for the previous statement remains.
  sdsAux->Params().Clear();
  for (int i = 0; i < valores.size(); ++i) {
    const QVariant& v = valores[i];
    const bool texto = v.typeId() == QMetaType::QString;
    // Text is bound as a string and a double as a float; everything else, an invalid value
    // included, is declared as an integer.
    TParam& p = sdsAux->Params().CreateParam(texto ? ftString : (v.typeId() == QMetaType::Double ? ftFloat : ftInteger),
                                             QStringLiteral("V%1").arg(i));
    // A null parameter makes "column = :Vn" match no row in SQL. A condition that should find
    // nulls needs "is null" in the text, as the ORIGEM filters below do.
    if (!v.isValid() || v.isNull())
      p.Clear();
    else
      p.SetValue(v);
  }
  sdsAux->Open();
  QVariant r;
  if (!sdsAux->IsEmpty() && !sdsAux->Fields()[0]->IsNull()) r = sdsAux->Fields()[0]->Value();
  sdsAux->Close();
  return r;
}

void TdmFaturamento::NumeraRateio(TDataSet& DataSet, const QString& Tabela, const QStringList& Chaves) {
  // The number the new line shows; the server's provider draws it again when the line is written.
  TSerieNumerada serie{Tabela,
                       QStringLiteral("SEQUENCIA"),
                       {QStringLiteral("EMPRESA"), QStringLiteral("REVENDA")},
                       {EmpresaRateio(), RevendaRateio()},
                       QStringLiteral("a linha de rateio")};
  // Names and values are appended in pairs and must stay parallel. For CONTATO the series becomes
  // EMPRESA, REVENDA, CONTATO with the session's two numbers and the contact of the new row, so
  // that field should already be filled when the insert event runs.
  for (const QString& c : Chaves) {
    serie.Chave << c;
    serie.Valores << CampoRateio(DataSet, c.toLatin1().constData());
  }
  TSQLConnection* c = sdsAux->SQLConnection();
  if (!c) throw EDatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
  // The number is read directly from the connection's database handle, so the connection has to be
  // open before Previsto is called.
  if (!c->Connected()) c->Open();
  if (TField* f = DataSet.FindField(QStringLiteral("SEQUENCIA")))
    f->SetAsInteger(Numeracao::Previsto(c->Database(), serie));
}

// Grupo names the columns of the lines that together may not exceed ValorNota, and Duplicidade the
// combination allowed once. ValorNota must hold the invoice's amount before the post. The checks
// run from amount to repetition to sum, and the first refusal ends the post.
void TdmFaturamento::ValidaRateio(TDataSet& DataSet, const QString& Tabela, const QStringList& Grupo,
                                  const QStringList& Duplicidade, bool DetalheNaMensagem) {
  const QVariant valor = CampoRateio(DataSet, "VAL_LANCAMENTO");
  // The size is tested, not the sign: 0.001 or less counts as no amount, 0.01 passes and so does
  // -50.00.
  if (!valor.isValid() || std::fabs(valor.toDouble()) <= 0.001)
    RecusaRateio(QStringLiteral("Valor do lançamento não é válido."), mtInformation);
  const bool inclusao = DataSet.State() == dsInsert;
  // Builds the where clause and its values together. Company and dealership come from the session,
  // not the row, and take :V0 and :V1; each further column is numbered by the current size of the
  // list, so CONTATO gets :V2.
  auto filtro = [&](const QStringList& campos, QVariantList& valores) {
    QString w = QStringLiteral(" where EMPRESA = :V0 and REVENDA = :V1");
    valores = {EmpresaRateio(), RevendaRateio()};
    for (const QString& c : campos) {
      const QVariant v = CampoRateio(DataSet, c.toLatin1().constData());
      // An empty origin needs "is null", because a comparison with a null finds nothing and a
      // repeated line without origin would go unnoticed. No value is added, so the numbering stays
      // without gaps.
      if (c == QLatin1String("ORIGEM") && !v.isValid()) {
        w += QStringLiteral(" and ORIGEM is null");
        continue;
      }
      w += QStringLiteral(" and %1 = :V%2").arg(c).arg(valores.size());
      valores << v;
    }
    return w;
  };
  // Only a new line is checked for repetition; for an edited one the count would also find its own
  // stored row.
  if (inclusao) {
    QVariantList valores;
    const QString w = filtro(Duplicidade, valores);
    if (ValorRateio(QStringLiteral("select count(*) from ") + Tabela + w, valores).toInt() > 0)
      RecusaRateio(QStringLiteral("Já lançado valor para este Centro de Custo/Origem."), mtInformation);
  }
  QVariantList valores;
  QString w = filtro(Grupo, valores);
  if (!inclusao) {
    TField* s = DataSet.FindField(QStringLiteral("SEQUENCIA"));
    // The stored row of the edited line is left out of the sum, or its old amount would count
    // beside the new one. OldValue is preferred because it names the row as stored, even if
    // SEQUENCIA was changed in the edit.
    const QVariant antiga = s ? s->OldValue() : QVariant();
    w += QStringLiteral(" and SEQUENCIA <> :V%1").arg(valores.size());
    valores << (antiga.isValid() && !antiga.isNull() ? antiga : CampoRateio(DataSet, "SEQUENCIA"));
  }
  const double soma = ValorRateio(QStringLiteral("select sum(VAL_LANCAMENTO) from ") + Tabela + w, valores).toDouble();
  // With an invoice of 100.00 and 70.00 already allocated, 30.00 passes and 30.01 is refused,
  // since 0.01 exceeds the tolerance. The 0.001 absorbs floating-point residue smaller than a
  // cent.
  if (valor.toDouble() - (ValorNota - soma) > 0.001) {
    QString texto = QString::fromUtf8(kErroSomaRateio);
    if (DetalheNaMensagem)
      texto += QStringLiteral("\r\nSoma dos Lançamentos: ") +
               FormatFloat(QStringLiteral("###,###,##0.00"), soma + valor.toDouble()) +
               QStringLiteral("\r\nValor da Nota Fiscal: ") + FormatFloat(QStringLiteral("###,###,##0.00"), ValorNota);
    RecusaRateio(texto, mtError);
  }
}

// The amount and percentage come from dPbValLancamento and dPbPerLancamento, which replace
// whatever the row holds, so both must be set before Post. The checks then follow the pattern of
// ValidaRateio, with a percentage sum added.
void TdmFaturamento::cdsRateioDespesaGerencialBeforePost(TDataSet& DataSet) {
  if (TField* f = DataSet.FindField(QStringLiteral("VAL_LANCAMENTO"))) f->SetAsFloat(dPbValLancamento);
  if (TField* f = DataSet.FindField(QStringLiteral("PER_LANCAMENTO"))) f->SetAsFloat(dPbPerLancamento);
  const bool inclusao = DataSet.State() == dsInsert;
  auto filtro = [&](const QStringList& campos, QVariantList& valores) {
    QString w = QStringLiteral(" where EMPRESA = :V0 and REVENDA = :V1");
    valores = {EmpresaRateio(), RevendaRateio()};
    for (const QString& c : campos) {
      const QVariant v = CampoRateio(DataSet, c.toLatin1().constData());
      if (c == QLatin1String("ORIGEM") && !v.isValid()) {
        w += QStringLiteral(" and ORIGEM is null");
        continue;
      }
      w += QStringLiteral(" and %1 = :V%2").arg(c).arg(valores.size());
      valores << v;
    }
    return w;
  };
  if (inclusao) {
    // A management share is unique by contact and by the origin of the expense: company,
    // dealership, cost centre and ORIGEM.
    QVariantList valores;
    const QString w = filtro({QStringLiteral("CONTATO"), QStringLiteral("EMPRESA_ORIGEM"),
                              QStringLiteral("REVENDA_ORIGEM"), QStringLiteral("CENTRO_CUSTO_ORIGEM"),
                              QStringLiteral("ORIGEM")},
                             valores);
    if (ValorRateio(QStringLiteral("select count(*) from FAT_RATEIO_DESPESA_GER") + w, valores).toInt() > 0)
      RecusaRateio(QStringLiteral("Já lançado valor para este Centro de Custo/Origem."), mtInformation);
  }
  QVariantList valores;
  QString w = filtro({QStringLiteral("CONTATO")}, valores);
  if (!inclusao) {
    TField* s = DataSet.FindField(QStringLiteral("SEQUENCIA"));
    const QVariant antiga = s ? s->OldValue() : QVariant();
    w += QStringLiteral(" and SEQUENCIA <> :V%1").arg(valores.size());
    valores << (antiga.isValid() && !antiga.isNull() ? antiga : CampoRateio(DataSet, "SEQUENCIA"));
  }
  // Amount and percentage are summed with the same filter and values, so both totals cover the
  // same lines, without the one being edited.
  const double v = ValorRateio(QStringLiteral("select sum(VAL_LANCAMENTO) from FAT_RATEIO_DESPESA_GER") + w, valores)
                       .toDouble();
  const double p = ValorRateio(QStringLiteral("select sum(PER_LANCAMENTO) from FAT_RATEIO_DESPESA_GER") + w, valores)
                       .toDouble();
  // Example: an invoice of 200.01 has one share of 50 % stored as 100.01. A second 50 % gives
  // 500000 + 500000 = 1000000, so it is written as the remaining 100.00 even if 100.01 was
  // proposed.
  const double resto = ValorNota - v;
  // The share that completes exactly 100 % takes what remains. PER_LANCAMENTO is NUMERIC(9,4):
  // the percentages are compared in ten-thousandths, where 33.33 + 33.33 + 33.34 is 100 exactly
  // and 3 x 33.332 is not.
  if (std::llround(p * 10000.0) + std::llround(dPbPerLancamento * 10000.0) == 1000000 && resto > 0)
    DataSet.FieldByName(QStringLiteral("VAL_LANCAMENTO"))->SetAsFloat(resto);
  // The field is read again because the step above may have replaced the amount. When nothing
  // remains, that step is skipped and a positive share is refused here.
  if (CampoRateio(DataSet, "VAL_LANCAMENTO").toDouble() - resto > 0.001)
    RecusaRateio(QString::fromUtf8(kErroSomaRateio), mtError);
}

void TdmFaturamento::cdsDespesaRateioBeforePost(TDataSet& DataSet) {
  const QVariant ver = ValorRateio(
      QStringLiteral("select VER_ORCAMENTO_DESPESA from GER_REVENDA where EMPRESA = :V0 and REVENDA = :V1"),
      {EmpresaRateio(), RevendaRateio()});
  // The origin is required only when the dealership's setting is S; a missing row or a null
  // setting leaves it optional.
  if (ver.toString().trimmed() == QLatin1String("S") && !CampoRateio(DataSet, "ORIGEM").isValid())
    RecusaRateio(QStringLiteral("Falta informar o campo [%1].").arg(QStringLiteral("Origem")), mtWarning);
}

// The payment's checks all run before the post, so that a refused payment leaves nothing pending.
void TdmFaturamento::cdsProcessoDespesaPagtoBeforePost(TDataSet& DataSet) {
  // RecusaRateio throws, so the first empty field ends the checks and is the only one named in the
  // message.
  auto falta = [](const QString& campo) {
    RecusaRateio(QStringLiteral("[Erro 2385] É necessário preencher o(s) campo(s) [%1].").arg(campo), mtWarning);
  };
  const QVariant tipo = CampoRateio(DataSet, "TIPO_TRANSACAO");
  if (!tipo.isValid() || tipo.toString().trimmed().isEmpty()) falta(QStringLiteral("Tipo de Transação"));
  const QVariant condicao = CampoRateio(DataSet, "CONDICAO");
  if (!condicao.isValid() || condicao.toString().trimmed().isEmpty()) falta(QStringLiteral("Condição"));
  // A null percentage reads as 0 and is refused; 0.05 itself is refused as well, because the value
  // must be greater.
  if (!(CampoRateio(DataSet, "PERCENTUAL").toDouble() > 0.05)) falta(QStringLiteral("Percentual"));

  // The accounting dealership: 0, null or a failed read (below 1) mean the session's.
  const QVariant contabil = ValorRateio(
      QStringLiteral("select REVENDA_INTEGRACAO_CONTABIL from GER_REVENDA where EMPRESA = :V0 and REVENDA = :V1"),
      {EmpresaRateio(), RevendaRateio()});
  const int revendaContabil = contabil.isValid() && contabil.toInt() > 0 ? contabil.toInt() : RevendaRateio();
  // The cross reference is looked up under the accounting dealership, while the company remains
  // the session's.
  if (ValorRateio(QStringLiteral("select count(*) from FAT_REFCRUZADA_PAGTO where EMPRESA = :V0 and REVENDA = :V1 and "
                                 "TIPO_TRANSACAO = :V2 and CONDICAO = :V3"),
                  {EmpresaRateio(), revendaContabil, tipo.toString().trimmed(), condicao.toInt()})
          .toInt() <= 0)
    RecusaRateio(QStringLiteral("Referência cruzada de pagamento não cadastrada."), mtInformation);
  const QString duplicata = CampoRateio(DataSet, "DUPLICATA").toString();
  // The instalment is optional, and a blank one skips the title check. Otherwise the title must be
  // of type AD, have status EM or PP and belong to the customer of this expense process. Its
  // dealership is the row's REVENDA_TITULO; the process is looked up under the session's.
  if (!duplicata.trimmed().isEmpty()) {
    const QVariant titulo = CampoRateio(DataSet, "TITULO");
    if (ValorRateio(QStringLiteral("select count(*) from FIN_TITULO T where T.EMPRESA = :V0 and T.REVENDA = :V1 and "
                                   "T.TITULO = :V2 and T.DUPLICATA = :V3 and T.TIPO = 'AD' and T.STATUS in ('EM', "
                                   "'PP') and T.CLIENTE = (select P.CLIENTE from FAT_PROCESSO_DESPESA P where "
                                   "P.EMPRESA = :V4 and P.REVENDA = :V5 and P.NRO_PROCESSO = :V6)"),
                    {EmpresaRateio(), CampoRateio(DataSet, "REVENDA_TITULO").toInt(), titulo.toInt(), duplicata,
                     EmpresaRateio(), RevendaRateio(), CampoRateio(DataSet, "NRO_PROCESSO").toInt()})
            .toInt() <= 0)
      RecusaRateio(QStringLiteral("Título [%1]-[%2] não encontrado.").arg(titulo.toString(), duplicata), mtWarning);
  }
}

void TdmFaturamento::LigaRegrasRateio() {
  // A dataset that is not found is skipped, and an empty function leaves the event as it was, so
  // nullptr below means "no numbering on insert".
  auto liga = [this](const char* nome, std::function<void(TDataSet&)> aposInserir,
                     std::function<void(TDataSet&)> antesGravar) {
    TClientDataSet* c = Cds(QLatin1String(nome));
    if (!c) return;
    if (aposInserir) c->AfterInsert = std::move(aposInserir);
    if (antesGravar) c->BeforePost = std::move(antesGravar);
  };
  liga(
      "cdsRateioDespesa",
      [this](TDataSet& d) { NumeraRateio(d, QStringLiteral("FAT_RATEIO_DESPESA"), {QStringLiteral("CONTATO")}); },
      [this](TDataSet& d) {
        ValidaRateio(d, QStringLiteral("FAT_RATEIO_DESPESA"), {QStringLiteral("CONTATO")},
                     {QStringLiteral("CONTATO"), QStringLiteral("REVENDA_CENTRO_CUSTO"), QStringLiteral("CENTRO_CUSTO"),
                      QStringLiteral("ORIGEM")},
                     true);
      });
  // Purchase shares belong to an invoice instead of a contact, so number, series and transaction
  // type together replace CONTATO both in the numbering and in the sum.
  liga(
      "cdsRateioDespesaCOMPRA",
      [this](TDataSet& d) {
        NumeraRateio(d, QStringLiteral("GMA_RATEIO_DESPESA"),
                     {QStringLiteral("NUMERO_NOTA_FISCAL"), QStringLiteral("SERIE_NOTA_FISCAL"),
                      QStringLiteral("TIPO_TRANSACAO")});
      },
      [this](TDataSet& d) {
        ValidaRateio(d, QStringLiteral("GMA_RATEIO_DESPESA"),
                     {QStringLiteral("SERIE_NOTA_FISCAL"), QStringLiteral("TIPO_TRANSACAO"),
                      QStringLiteral("NUMERO_NOTA_FISCAL")},
                     {QStringLiteral("NUMERO_NOTA_FISCAL"), QStringLiteral("REVENDA_CENTRO_CUSTO"),
                      QStringLiteral("SERIE_NOTA_FISCAL"), QStringLiteral("TIPO_TRANSACAO"),
                      QStringLiteral("CENTRO_CUSTO"), QStringLiteral("ORIGEM")},
                     false);
      });
  liga(
      "cdsRateioDespesaGerencial",
      [this](TDataSet& d) {
        NumeraRateio(d, QStringLiteral("FAT_RATEIO_DESPESA_GER"), {QStringLiteral("CONTATO")});
      },
      [this](TDataSet& d) { cdsRateioDespesaGerencialBeforePost(d); });
  liga("cdsDespesaRateio", nullptr, [this](TDataSet& d) { cdsDespesaRateioBeforePost(d); });
  liga("cdsProcessoDespesaPagto", nullptr, [this](TDataSet& d) { cdsProcessoDespesaPagtoBeforePost(d); });
  if (TClientDataSet* c = Cds(QStringLiteral("cdsProcessoDespesaPagto"))) {
    c->AfterPost = [this](TDataSet& d) { cdsPadraoAfterPost(d); };
    c->AfterOpen = [](TDataSet& d) {
      if (TField* f = d.FindField(QStringLiteral("PERCENTUAL"))) f->SetDisplayFormat(QStringLiteral("##0.00"));
    };
  }
  // The budget view follows every open, post and delete of a process's shares.
  if (TClientDataSet* c = Cds(QStringLiteral("cdsDespesaRateio"))) {
    // The standard handler runs first, so the budget view is recalculated only after it has
    // finished without an exception.
    c->AfterPost = [this](TDataSet& d) {
      cdsPadraoAfterPost(d);
      AtualizaDespesaRateioCalc(d);
    };
    c->AfterDelete = [this](TDataSet& d) {
      cdsPadraoAfterDelete(d);
      AtualizaDespesaRateioCalc(d);
    };
    c->AfterOpen = [this](TDataSet& d) {
      if (TField* f = d.FindField(QStringLiteral("VAL_LANCAMENTO")))
        f->SetDisplayFormat(QStringLiteral("###,###,##0.00"));
      AtualizaDespesaRateioCalc(d);
    };
  }
}
