/*
 * Holds a list of column descriptions and splits it into three parallel lists of titles, widths
 * and masks. The split goes through a joined text, so the separators inside a title or mask count
 * as separators; the key flag is not carried over.
 */
#include "controls/CamposColumns.h"

void TCamposColumns::Add(const QString& Title, int Width, const QString& Mask) {
  BeginUpdate();
  TCamposColumn& c = AddCamposColumn();
  c.Titulo = Title;
  c.Tamanho = Width;
  c.Mascara = Mask;
  EndUpdate();
}

void TCamposColumns::Add(const QString& Title, int Width, bool CampoChave, const QString& Mask) {
  BeginUpdate();
  TCamposColumn& c = AddCamposColumn();
  c.Titulo = Title;
  c.Tamanho = Width;
  c.CampoChave = CampoChave;
  c.Mascara = Mask;
  EndUpdate();
}

TCamposColumn& TCamposColumns::AddCamposColumn() {
  // The returned reference is valid only until the next column is added, as the vector may move
  // its items.
  m_items.emplace_back();
  return m_items.back();
}

void TCamposColumns::SeparaColunas(QStringList& Titulos, QStringList& Larguras, QStringList& Mascaras) const {
  Titulos.clear();
  Larguras.clear();
  Mascaras.clear();
  QString texto;
  for (const TCamposColumn& c : m_items) {
    texto += c.Titulo + "|" + QString::number(c.Tamanho);
    if (!c.Mascara.isEmpty()) texto += "|" + c.Mascara;
    texto += ";";
  }
  // Drops the last ";", which would otherwise add an empty fourth entry to three columns.
  // "Nome|40;Valor|12|0.00" gives the masks "" and "0.00".
  texto.chop(1);
  texto = texto.trimmed();
  if (texto.isEmpty()) return;
  for (const QString& parte : texto.split(';')) {
    const int p1 = parte.indexOf('|');
    if (p1 < 0) {
      Titulos << parte;
      Larguras << QString();
      Mascaras << QString();
      continue;
    }
    Titulos << parte.left(p1);
    const int p2 = parte.indexOf('|', p1 + 1);
    if (p2 < 0) {
      Larguras << parte.mid(p1 + 1);
      Mascaras << QString();
    } else {
      Larguras << parte.mid(p1 + 1, p2 - p1 - 1);
      Mascaras << parte.mid(p2 + 1);
    }
  }
}
