/*
 * Loads rows from a dataset into the combo's own items, each with its key under Qt::UserRole.
 * CarregaLista sets the columns, puts in a table view when there are several fields, and then adds
 * the rows. KeyValue and SetKeyValue work on those items alone, so a later change in the dataset
 * shows only after another CarregaLista. Loading also clears the choice, so SetKeyValue has to
 * come after it.
 */
#include "controls/DBLookupComboBox.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QWheelEvent>

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent) : QComboBox(parent) { setFocusPolicy(Qt::StrongFocus); }

void TDBLookupComboBox::wheelEvent(QWheelEvent* e) {
  if (hasFocus())
    QComboBox::wheelEvent(e);
  else
    e->ignore();
}

void TDBLookupComboBox::SetListFieldIndex(int Indice) {
  FListFieldIndex = Indice;
  MostraCampoDaLista();
}

void TDBLookupComboBox::MostraCampoDaLista() {
  // The index is checked against the columns present now, while FListFieldIndex keeps what was
  // asked: 2 set before a load of three fields shows column 0 at first and column 2 afterwards.
  const int campos = model()->columnCount();
  setModelColumn(FListFieldIndex >= 0 && FListFieldIndex < campos ? FListFieldIndex : 0);
}

void TDBLookupComboBox::CarregaLista(TDataSet& ListSource, const QString& KeyField, const QString& ListField) {
  clear();
  QStringList campos;
  for (const QString& c : ListField.split(QLatin1Char(';')))
    if (!c.trimmed().isEmpty()) campos << c.trimmed();
  if (campos.isEmpty()) campos << ListField;
  auto* modelo = qobject_cast<QStandardItemModel*>(model());
  modelo->setColumnCount(int(campos.size()));
  MostraCampoDaLista();
  if (campos.size() > 1 && !qobject_cast<QTableView*>(view())) {
    // The fields side by side in the drop-down list, a row picked whole.
    auto* tabela = new QTableView;
    tabela->horizontalHeader()->hide();
    tabela->verticalHeader()->hide();
    tabela->setShowGrid(false);
    tabela->setWordWrap(false);
    tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    tabela->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tabela->horizontalHeader()->setStretchLastSection(true);
    setView(tabela);
  }
  if (ListSource.Active()) {
    for (ListSource.First(); !ListSource.Eof(); ListSource.Next()) {
      const QVariant chave = ListSource.FieldByName(KeyField)->Value();
      QList<QStandardItem*> linha;
      for (const QString& c : campos) {
        auto* item = new QStandardItem(ListSource.FieldByName(c)->AsString());
        // currentData and itemData read the cell in the model column, so every cell of the row
        // carries the key and the shown field can change without losing it.
        item->setData(chave, Qt::UserRole);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        linha << item;
      }
      modelo->appendRow(linha);
    }
  }
  // Rows entering an empty combo make it select the first one by itself; this returns it to no
  // choice.
  setCurrentIndex(-1);
}

void TDBLookupComboBox::showPopup() {
  if (auto* tabela = qobject_cast<QTableView*>(view())) {
    // Every column as wide as its longest text, the list no narrower than them all.
    tabela->resizeColumnsToContents();
    // With a frame of 1, a scroll bar of 16 and columns of 80 and 120, the list gets 2 + 16 + 200
    // = 218 pixels.
    int largura = 2 * tabela->frameWidth() + tabela->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < model()->columnCount(); ++c) largura += tabela->columnWidth(c);
    tabela->setMinimumWidth(largura);
  }
  QComboBox::showPopup();
}

QVariant TDBLookupComboBox::KeyValue() const { return currentIndex() >= 0 ? currentData() : QVariant(); }

void TDBLookupComboBox::SetKeyValue(const QVariant& Key) {
  if (Key.isNull() || !Key.isValid()) {
    setCurrentIndex(-1);
    return;
  }
  // Keys are compared as text, so the number 5 finds a key stored as the string 5; among
  // duplicates the first wins.
  for (int i = 0; i < count(); ++i)
    if (itemData(i).toString() == Key.toString()) {
      setCurrentIndex(i);
      return;
    }
  setCurrentIndex(-1);
}
