/*
 * Turns dataset records into lines of text, one piece per column. TLayoutTxt owns the columns in
 * the order they were added; for each record it asks each TColuna for its text, joins the pieces
 * with the separator and writes the line in Latin-1. The column decides between field value and
 * default, applies the padding and cuts to the width. Writing to a named file wraps the device
 * version in a save file, so the target is replaced only on commit.
 */
#include "general/functions/LayoutTxt.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStringEncoder>
#include <cmath>

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/rtl/SysUtils.h"
#include "util/QelUtils.h"

namespace LayoutTexto {

namespace {

bool LayoutTipoFlutuante(TFieldType t) { return t == ftFloat || t == ftCurrency; }

// Left padding by repetition of the padding text, keeping the rightmost Tamanho characters when a
// padding of several characters went past the width.
QString LayoutPreenche(const QString& texto, int Tamanho, const QString& pad) {
  // Text that is already wide enough passes unchanged, and Valor cuts it afterwards. The
  // empty-padding test also keeps the loop below from running forever.
  if (texto.size() >= Tamanho || pad.isEmpty()) return texto;
  QString r = texto;
  while (r.size() < Tamanho) r.prepend(pad);
  // With padding "ab" and width 4, "7" grows to "ab7" and then "abab7", and is trimmed to "bab7".
  if (r.size() > Tamanho) r = r.right(Tamanho);
  return r;
}

// The amount with two implied decimals: "0.00" without its comma.
QString LayoutValorImplicito(double v) { return FormatFloat(QStringLiteral("0.00"), v).remove(QLatin1Char(',')); }

}  // namespace

TColuna::TColuna(const QString& NomeColuna, const QString& FieldName, int Tamanho, const QVariant& ValorDefault,
                 const QString& strPad)
    : NomeColuna(NomeColuna), FieldName(FieldName), Tamanho(Tamanho), strPad(strPad), ValorDefault(ValorDefault) {}

QJsonObject TColuna::AsJSONObject() const {
  QJsonObject o;
  o.insert(QStringLiteral("NomeColuna"), NomeColuna);
  o.insert(QStringLiteral("FieldName"), FieldName);
  o.insert(QStringLiteral("Tamanho"), Tamanho);
  o.insert(QStringLiteral("strPad"), strPad);
  o.insert(QStringLiteral("ValorDefault"), QJsonValue::fromVariant(ValorDefault));
  return o;
}

QString TColuna::AsJSON(bool Ident, bool /*UniversalTime*/) const {
  return QString::fromUtf8(QJsonDocument(AsJSONObject()).toJson(Ident ? QJsonDocument::Indented : QJsonDocument::Compact));
}

// Replaces every field: a key missing from the object leaves blank text, width 0 or an invalid
// default, not the previous value.
void TColuna::AssignFromJSON(const QJsonObject& JSON) {
  NomeColuna = JSON.value(QStringLiteral("NomeColuna")).toString();
  FieldName = JSON.value(QStringLiteral("FieldName")).toString();
  Tamanho = JSON.value(QStringLiteral("Tamanho")).toInt();
  strPad = JSON.value(QStringLiteral("strPad")).toString();
  ValorDefault = JSON.value(QStringLiteral("ValorDefault")).toVariant();
}

// Text that does not parse yields an empty object, so the column is reset rather than left as it
// was.
void TColuna::AssignFromJSON(const QString& JSON) { AssignFromJSON(QJsonDocument::fromJson(JSON.toUtf8()).object()); }

// The field's text is tried first and the default fills in whenever that gives nothing, including
// when the dataset has no such field. A padding text marks the column as numeric and changes how
// both sources are formatted.
QString TColuna::Valor(TDataSet& dataset) const {
  QString r;
  if (TField* f = dataset.FindField(FieldName)) {
    const QString texto = f->AsString();
    if (strPad.isEmpty()) {
      if (!texto.isEmpty()) {
        const bool flutuante = LayoutTipoFlutuante(f->DataType());
        const double v = flutuante ? f->AsFloat() : 0;
        // Only a floating value with a fractional part above zero is reformatted to two decimals;
        // a whole amount keeps the field's own text.
        if (flutuante && v - std::trunc(v) > 0)
          r = FormatFloat(QStringLiteral("0.00"), std::round(v * 10000.0) / 10000.0);
        else
          r = texto;
      }
    } else if (EhNumero(texto) && f->AsFloat() > 0) {
      // A floating 12.5 with padding "0" and width 8 becomes "00001250", with two implied
      // decimals, while an integer 125 becomes "00000125". Zero, negative or non-numeric content
      // is not accepted here and goes to the default.
      r = LayoutPreenche(LayoutTipoFlutuante(f->DataType()) ? LayoutValorImplicito(f->AsFloat()) : texto, Tamanho,
                         strPad);
    }
  }
  if (r.isEmpty()) {
    if (strPad.isEmpty()) {
      r = ValorDefault.toString();
    } else {
      // The default's stored type decides its format: a double 1.5 is written as "150" before
      // padding, an integer 1 as "1". A blank default in a padded column becomes padding over the
      // whole width.
      const bool flutuante = ValorDefault.typeId() == QMetaType::Double || ValorDefault.typeId() == QMetaType::Float;
      r = LayoutPreenche(flutuante ? LayoutValorImplicito(ValorDefault.toDouble()) : ValorDefault.toString(), Tamanho,
                         strPad);
    }
  }
  // Cuts from the right, so "12345" in width 3 gives "123". Nothing is added on this path: an
  // unpadded column shorter than its width stays short.
  return r.left(std::max(0, Tamanho));
}

ILayoutTXT& TLayoutTxt::AddColuna(const QString& Coluna, const QString& FieldName, int Tamanho, const QString& strPad,
                                  const QVariant& ValorDefault) {
  // Each column is allocated separately, so pointers returned by the lookup methods stay valid
  // when more columns are added.
  colunas.push_back(std::make_unique<TColuna>(Coluna, FieldName, Tamanho, ValorDefault, strPad));
  return *this;
}

ILayoutTXT& TLayoutTxt::AddColuna(const QString& Coluna, const QString& FieldName, int Tamanho, const QString& strPad) {
  // The default is blank text, so a padded column added this way shows only padding when its field
  // has no positive number.
  return AddColuna(Coluna, FieldName, Tamanho, strPad, QVariant(QString()));
}

TColuna* TLayoutTxt::ColunaPorID(int Index) {
  if (Index < 0 || Index >= Count()) return nullptr;
  return colunas[static_cast<size_t>(Index)].get();
}

TColuna* TLayoutTxt::ColunaPorFieldName(const QString& FieldName) {
  for (auto& c : colunas)
    if (c->FieldName.toUpper() == FieldName.toUpper()) return c.get();
  return nullptr;
}

TColuna* TLayoutTxt::ColunaPorNomeColuna(const QString& NomeColuna) {
  for (auto& c : colunas)
    if (c->NomeColuna.toUpper() == NomeColuna.toUpper()) return c.get();
  return nullptr;
}

QString TLayoutTxt::TextoLayout() const {
  QString r = QStringLiteral("LAYOUT\r\n");
  for (const auto& c : colunas)
    r += QStringLiteral("%1 - %2 ").arg(c->NomeColuna).arg(c->Tamanho) +
         (c->Tamanho < 2 ? QStringLiteral("posição") : QStringLiteral("posições")) + QStringLiteral("\r\n");
  return r;
}

bool TLayoutTxt::GeraArquivo(TDataSet* dataset, QIODevice& Arquivo) {
  if (!dataset || dataset->IsEmpty()) return false;
  QStringEncoder latin1(QStringEncoder::Latin1);
  // Rewinds first, so the whole dataset is written wherever the caller had left it.
  dataset->First();
  while (!dataset->Eof()) {
    QStringList valores;
    for (const auto& c : colunas) valores << c->Valor(*dataset);
    // Latin-1 takes one byte per character, which keeps column widths in characters equal to
    // widths in bytes.
    const QByteArray linha = latin1.encode(valores.join(Separador) + QStringLiteral("\r\n"));
    // A short write raises an error; lines already sent to the device are not taken back here.
    if (Arquivo.write(linha) != linha.size())
      throw EInOutError(QStringLiteral("Erro ao gravar o arquivo: %1").arg(Arquivo.errorString()));
    dataset->Next();
  }
  return true;
}

bool TLayoutTxt::GeraArquivo(TDataSet* dataset, const QString& Arquivo) {
  const QFileInfo info(Arquivo);
  // Checked before anything touches the disk, so a rejected name creates neither folder nor file.
  if (info.suffix().trimmed().isEmpty()) throw Exception(QStringLiteral("Arquivo inválido!"));
  const QString pasta = info.path().trimmed().isEmpty() ? QDir::currentPath() : info.path();
  if (!QDir().mkpath(pasta)) throw EInOutError(QStringLiteral("Não foi possível criar a pasta %1.").arg(pasta));
  // Data goes to a temporary file until commit. If writing raises an error, the save file is
  // destroyed uncommitted and an existing target keeps its content.
  QSaveFile arquivo(QDir(pasta).filePath(info.fileName()));
  if (!arquivo.open(QIODevice::WriteOnly))
    throw EInOutError(QStringLiteral("Não foi possível criar o arquivo %1: %2").arg(Arquivo, arquivo.errorString()));
  const bool escreveu = GeraArquivo(dataset, arquivo);
  // Commits even when no record was written, so an empty dataset replaces an earlier file with an
  // empty one; only the return value tells the two cases apart.
  if (!arquivo.commit())
    throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(Arquivo, arquivo.errorString()));
  return escreveu;
}

}  // namespace LayoutTexto
