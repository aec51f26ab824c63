/*
 * Turns a JSON write request into rows and applies them one by one through a client dataset.
 * PreparaGravacaoJSON parses the request, checks the names that will enter SQL text and settles
 * the key fields. From that result ComandoSelecao builds the parameterised select for the
 * destination, which the caller sets up before calling GravaLinhasJSON. That function reopens the
 * destination for each row with the row's key values, then edits, appends or deletes. Names are
 * checked only in the preparation, so a request has to pass through it before its select is built.
 */
#include "util/JSONGravacao.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "platform/data/DataSetProvider.h"
#include "platform/rtl/SysUtils.h"
#include "util/QelHTTP.h"

namespace {

// The program-wide short date format "yyyy-mm-dd" with separator "-" while it lives.
class TFormatoDataISO {
 public:
  // The old settings are copied before the body overwrites them; the destructor restores them even
  // when a row raises.
  TFormatoDataISO() : m_formato(FormatSettings().ShortDateFormat), m_separador(FormatSettings().DateSeparator) {
    FormatSettings().ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    FormatSettings().DateSeparator = '-';
  }
  ~TFormatoDataISO() {
    FormatSettings().ShortDateFormat = m_formato;
    FormatSettings().DateSeparator = m_separador;
  }
  TFormatoDataISO(const TFormatoDataISO&) = delete;
  TFormatoDataISO& operator=(const TFormatoDataISO&) = delete;

 private:
  QString m_formato;
  QChar m_separador;
};

// The bound value of a row's field for a key parameter: a text that reads as a date and time
// (in the format in force) after 10 days from the base date is bound as that date and time;
// anything else unchanged.
void AtribuiParametroChave(TParam& p, const TField& f) {
  TDateTime dt = 0;
  // A text that reads as a date value of 10 or less is still bound as the original text.
  if (!f.IsNull() && IsStringFieldType(f.DataType()) && TryStrToDateTime(f.AsString(), dt) && dt > 10)
    p.SetAsDateTime(dt);
  else
    p.SetValue(f.Value());
}

// A row's value for a column of the table: a number the JSON brought as text is in the "." form
// ("12.35"), whatever the session's format.
void CopiaValor(TField& Destino, const TField& Origem) {
  if (!Origem.IsNull() && IsStringFieldType(Origem.DataType()) && IsFloatFieldType(Destino.DataType())) {
    double v = 0;
    // DotFormatSettings makes "12.35" read as 12.35 even where the session's decimal separator is
    // a comma.
    if (!TryStrToFloat(Origem.AsString(), v, DotFormatSettings()))
      throw EConvertError(
          QStringLiteral("Valor '%1' inválido para o campo numérico %2").arg(Origem.AsString(), Destino.FieldName()));
    Destino.SetAsFloat(v);
    return;
  }
  Destino.SetValue(Origem.Value());
}

}  // namespace

void LeJSONGravacao(const QString& JSON, TClientDataSet*& DataSet, QString& Tabela, QString& Acao, QString& Where) {
  QJsonParseError erro{};
  const QJsonDocument doc = QJsonDocument::fromJson(JSON.toUtf8(), &erro);
  if (erro.error != QJsonParseError::NoError || !doc.isObject())
    throw EConvertError(
        QStringLiteral("Documento JSON de gravação inválido: %1")
            .arg(erro.error != QJsonParseError::NoError ? erro.errorString() : QStringLiteral("não é um objeto")));
  const QJsonObject obj = doc.object();
  Tabela = obj.value("tabela").toString();
  Where = obj.value("where").toString();
  Acao = obj.value("acao").toString();

  const QJsonValue linhasValor = obj.value("dataset");
  // A missing or null "dataset" means no rows; other kinds are refused here because toArray would
  // silently turn them into an empty list.
  if (!linhasValor.isUndefined() && !linhasValor.isNull() && !linhasValor.isArray())
    throw EConvertError(QStringLiteral("Documento JSON de gravação inválido: \"dataset\" não é uma lista"));
  const QJsonArray linhas = linhasValor.toArray();

  // The unique_ptr frees the dataset if loading raises, so DataSet is assigned only after a
  // complete load.
  auto ds = std::make_unique<TClientDataSet>(nullptr);
  CarregaDataSetJSON(ds.get(), linhas);
  DataSet = ds.release();
}

void ValidaIdentificador(const QString& Nome, const QString& Papel) {
  if (!TDataSetProvider::IsPlainIdentifier(Nome))
    throw EDatabaseError(QStringLiteral("Nome de %1 inválido: [%2]").arg(Papel, Nome));
}

std::vector<const TField*> TGravacaoJSON::CamposChave() const {
  std::vector<const TField*> campos;
  for (const TField* f : Linhas->Fields()) {
    const QString nome = f->FieldName().trimmed();
    for (const QString& c : Chaves)
      if (c.compare(nome, Qt::CaseInsensitive) == 0) {
        campos.push_back(f);
        // A key listed twice still yields its field once, hence one condition and one param in the
        // select.
        break;
      }
  }
  return campos;
}

QString TGravacaoJSON::ComandoSelecao() const {
  QString condicao;
  for (const TField* f : CamposChave()) {
    const QString nome = f->FieldName().trimmed();
    condicao += (condicao.isEmpty() ? QStringLiteral(" ") : QStringLiteral(" and ")) + nome + " = :" + nome;
  }
  // Without a key condition the select finds nothing, so GravaLinhasJSON appends each row and
  // deletes none.
  return "select * from " + Tabela + (condicao.isEmpty() ? QStringLiteral(" where 1 = 0") : " where " + condicao);
}

TGravacaoJSON PreparaGravacaoJSON(const QString& JSON, const std::function<QString(const QString&)>& ChavePrimaria) {
  TGravacaoJSON g;
  TClientDataSet* lido = nullptr;
  QString where;
  LeJSONGravacao(JSON, lido, g.Tabela, g.Acao, where);
  // Ownership is taken before the checks below, so a refused name also frees the rows.
  g.Linhas.reset(lido);
  ValidaIdentificador(g.Tabela, QStringLiteral("tabela"));
  // Key names from "where" need no check of their own: they are only compared with these field
  // names, and the field's name is what reaches the SQL.
  for (const TField* f : g.Linhas->Fields()) ValidaIdentificador(f->FieldName(), QStringLiteral("campo"));
  if (where.trimmed().isEmpty()) where = ChavePrimaria(g.Tabela);
  g.Chaves = CommaTextToList(where);
  for (QString& c : g.Chaves) c = c.trimmed();
  return g;
}

void GravaLinhasJSON(const TGravacaoJSON& Gravacao, TClientDataSet& Destino,
                     const std::function<void()>& LinhaGravada) {
  TFormatoDataISO formato;
  TClientDataSet& linhas = *Gravacao.Linhas;
  if (linhas.Active()) linhas.First();
  while (linhas.Active() && !linhas.Eof()) {
    // Closed before the params change, so that Open runs the select again with this row's keys.
    Destino.Close();
    for (TParam& p : Destino.Params()) {
      if (const TField* f = linhas.FindField(p.Name()))
        AtribuiParametroChave(p, *f);
      else
        p.Clear();
    }
    Destino.Open();
    // The comparison is exact: any other text, an empty one or "e" included, writes the row.
    if (Gravacao.Acao != QLatin1String("E")) {
      if (Destino.IsEmpty())
        Destino.Append();
      else
        Destino.Edit();
      // Copied by name: the destination need not list the columns in the JSON's order.
      for (const TField* f : linhas.Fields()) CopiaValor(*Destino.FieldByName(f->FieldName()), *f);
      Destino.Post();
    } else if (!Destino.IsEmpty()) {
      // A row whose record is not found is no error; LinhaGravada still runs for it.
      Destino.Delete();
    }
    if (LinhaGravada) LinhaGravada();
    linhas.Next();
  }
}
