#pragma once
// The fixed-width text writer: a layout is an ordered list of columns, each naming a dataset
// field, a width, an optional padding text (a padded column is numeric, left-padded) and a default
// value. It writes one line per record, the columns joined by the layout's separator, and
// describes itself as text. Callers hold a layout through ILayoutTXT (shared).
#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class QIODevice;
class TDataSet;

// In a namespace of its own: the inventory reports have a column type of the same name.
namespace LayoutTexto {

class TColuna {
 public:
  TColuna() = default;
  TColuna(const QString& NomeColuna, const QString& FieldName, int Tamanho, const QVariant& ValorDefault,
          const QString& strPad);
  QString NomeColuna;
  QString FieldName;
  int Tamanho = 0;
  QString strPad;
  QVariant ValorDefault;

  // The column's fields as a JSON object, by their own names.
  QString AsJSON(bool Ident = false, bool UniversalTime = false) const;
  QJsonObject AsJSONObject() const;
  void AssignFromJSON(const QString& JSON);
  void AssignFromJSON(const QJsonObject& JSON);

  // The column's text for the dataset's current record (default, padding and width applied).
  QString Valor(TDataSet& dataset) const;
};

class ILayoutTXT {
 public:
  virtual ~ILayoutTXT() = default;
  virtual ILayoutTXT& AddColuna(const QString& Coluna, const QString& FieldName, int Tamanho, const QString& strPad,
                                const QVariant& ValorDefault) = 0;
  virtual ILayoutTXT& AddColuna(const QString& Coluna, const QString& FieldName, int Tamanho,
                                const QString& strPad) = 0;
  // nullptr outside 0 .. Count-1.
  virtual TColuna* ColunaPorID(int Index) = 0;
  // The first column of that name, ignoring case; nullptr when none.
  virtual TColuna* ColunaPorFieldName(const QString& FieldName) = 0;
  virtual TColuna* ColunaPorNomeColuna(const QString& NomeColuna) = 0;
  // "LAYOUT" and one line per column ("<name> - <width> posições"), each ended by CR LF.
  virtual QString TextoLayout() const = 0;
  // Writes every record (CR LF lines) to an open device; false, nothing written, for a null or
  // empty dataset. The dataset is left at its end.
  virtual bool GeraArquivo(TDataSet* dataset, QIODevice& Arquivo) = 0;
  // Creates the file (and its folder) and writes it whole; a name without an extension raises
  // "Arquivo inválido!". An empty dataset leaves an empty file and gives false.
  virtual bool GeraArquivo(TDataSet* dataset, const QString& Arquivo) = 0;
};

class TLayoutTxt : public ILayoutTXT {
 public:
  explicit TLayoutTxt(const QString& Separador) : Separador(Separador) {}
  ILayoutTXT& AddColuna(const QString& Coluna, const QString& FieldName, int Tamanho, const QString& strPad,
                        const QVariant& ValorDefault) override;
  ILayoutTXT& AddColuna(const QString& Coluna, const QString& FieldName, int Tamanho, const QString& strPad) override;
  TColuna* ColunaPorID(int Index) override;
  TColuna* ColunaPorFieldName(const QString& FieldName) override;
  TColuna* ColunaPorNomeColuna(const QString& NomeColuna) override;
  QString TextoLayout() const override;
  bool GeraArquivo(TDataSet* dataset, QIODevice& Arquivo) override;
  bool GeraArquivo(TDataSet* dataset, const QString& Arquivo) override;
  int Count() const { return static_cast<int>(colunas.size()); }

  std::vector<std::unique_ptr<TColuna>> colunas;
  QString Separador;
};

}  // namespace LayoutTexto

using ILayoutTXTPtr = std::shared_ptr<LayoutTexto::ILayoutTXT>;
