#pragma once
// The column list of the pick-lists: per query field its title (the dialog's field name is the
// title with its accents folded), display width in characters (0 keeps the default), numeric
// display mask (a column with a mask is made a floating-point field) and, for the lookup edit,
// whether it is the key column of the dialog.

#include <QString>
#include <QStringList>
#include <vector>

class TComponent;

class TCamposColumn {
 public:
  QString Titulo;
  int Tamanho = 0;
  QString Mascara;
  bool CampoChave = false;
};

class TCamposColumns {
 public:
  explicit TCamposColumns(TComponent* owner = nullptr) : m_owner(owner) {}

  TComponent* GetOwner() const { return m_owner; }
  int Count() const { return static_cast<int>(m_items.size()); }
  TCamposColumn& Items(int i) { return m_items.at(static_cast<size_t>(i)); }
  const TCamposColumn& Items(int i) const { return m_items.at(static_cast<size_t>(i)); }
  TCamposColumn& operator[](int i) { return Items(i); }
  const TCamposColumn& operator[](int i) const { return Items(i); }

  void Add(const QString& Title, int Width, const QString& Mask);
  // The lookup edit's form, with the key flag.
  void Add(const QString& Title, int Width, bool CampoChave, const QString& Mask);
  TCamposColumn& AddCamposColumn();
  void Clear() { m_items.clear(); }
  // Copies the items of another list, one by one.
  void Assign(const TCamposColumns& Origem) { m_items = Origem.m_items; }
  void BeginUpdate() {}
  void EndUpdate() {}

  // The titles, widths (as text) and masks of the columns, read from the text
  // "title|width[|mask];..." that the pick-lists build from the list (so a mask holding ";" or
  // "|" is not supported).
  void SeparaColunas(QStringList& Titulos, QStringList& Larguras, QStringList& Mascaras) const;

 private:
  TComponent* m_owner;
  std::vector<TCamposColumn> m_items;
};
