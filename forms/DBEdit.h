#pragma once
// Data-aware controls of the maintenance forms: the text edit bound to one field (TDBEdit, with
// its character case and length), the lookup combo box that writes the key of the chosen list
// row into a field (TDBLookupCampo) and the record navigator (TDBNavigator) with its buttons
// named after their actions (nbFirst .. nbRefresh).
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <map>

#include "controls/DBLookupComboBox.h"
#include "controls/FieldDataLink.h"

class QToolButton;
class TDataSource;

enum class TCharCaseQel { Normal, Maiusculo, Minusculo };

class TDBEdit : public QLineEdit {
 public:
  explicit TDBEdit(QWidget* parent = nullptr);
  ~TDBEdit() override;

  const QString& DataField() const { return FDataLink.FieldName(); }
  void SetDataField(const QString& name) { FDataLink.SetFieldName(name); }
  TDataSource* DataSource() const { return FDataLink.DataSource(); }
  void SetDataSource(TDataSource* source) { FDataLink.SetDataSource(source); }
  TField* Field() const { return FDataLink.Field(); }
  void SetCharCase(TCharCaseQel c) { FCharCase = c; }
  // Writes a pending typed text into the field (also done on leaving the edit).
  void UpdateRecord() { FDataLink.UpdateRecord(); }

 private:
  void DataChange();
  void UpdateData();
  TFieldDataLink FDataLink;
  TCharCaseQel FCharCase = TCharCaseQel::Normal;
  bool FLendo = false;
};

class TDBLookupCampo : public TDBLookupComboBox {
 public:
  explicit TDBLookupCampo(QWidget* parent = nullptr);
  ~TDBLookupCampo() override;
  void SetDataField(const QString& name) { FDataLink.SetFieldName(name); }
  void SetDataSource(TDataSource* source) { FDataLink.SetDataSource(source); }
  TField* Field() const { return FDataLink.Field(); }

 private:
  void DataChange();
  void UpdateData();
  TFieldDataLink FDataLink;
  bool FLendo = false;
};

enum TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };

class TDBNavigator : public QWidget {
 public:
  explicit TDBNavigator(QWidget* parent = nullptr);
  void SetDataSource(TDataSource* source) { FDataSource = source; }
  TDataSource* DataSource() const { return FDataSource; }
  // Runs the action of the button; BeforeAction may abandon it by raising EAbort.
  void BtnClick(TNavigateBtn Botao);
  QToolButton* Botao(TNavigateBtn b) const { return FBotoes.at(b); }
  void SetVisibleButtons(std::initializer_list<TNavigateBtn> visiveis);
  // Hints, in button order.
  void SetHints(const QStringList& hints);
  // Asks before a deletion ("Excluir este registro?") when set.
  bool ConfirmDelete = true;
  std::function<void(TNavigateBtn)> BeforeAction;

 private:
  TDataSource* FDataSource = nullptr;
  std::map<TNavigateBtn, QToolButton*> FBotoes;
};
