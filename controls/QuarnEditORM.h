#pragma once
// Plain edit box of the form-to-object mapping: the text of the property NomeCampo of the row
// object its TabelaORM maps.

#include <QLineEdit>

#include "controls/EventosControles.h"

class TQuarnEditORM : public QLineEdit {
  Q_OBJECT
 public:
  explicit TQuarnEditORM(QWidget* parent = nullptr);

  TQuarnTabelaORM* TabelaORM() const { return FTabelaORM; }
  void SetTabelaORM(TQuarnTabelaORM* value) { FTabelaORM = value; }
  const QString& NomeCampo() const { return FNomeCampo; }
  void SetNomeCampo(const QString& value) { FNomeCampo = value; }

 private:
  TQuarnTabelaORM* FTabelaORM = nullptr;
  QString FNomeCampo;
};
