#pragma once
// Base of the objects that stand for one table row in the form-to-object mapping: a row class
// derives from TTabela and exposes its columns as Qt properties (Q_PROPERTY), which the mapping
// component (TQuarnTabelaORM) copies into the bound edit controls of a form and back.
//
// A property is marked as a column of the mapping with a class information entry under the
// name kAtributoColunaORM whose value is the property's name (one entry per property):
//
//   class TCliente : public TTabela {
//     Q_OBJECT
//     Q_PROPERTY(QString NOME MEMBER FNome)
//     Q_CLASSINFO("ColunaORM", "NOME")
//    public:
//     void MoveToObj() override;
//   };
//
// Dates are best exposed as QDate (a TDateTime property reads as a number).

#include <QObject>
#include <QStringList>

inline constexpr const char* kAtributoColunaORM = "ColunaORM";

class TTabela : public QObject {
  Q_OBJECT
 public:
  TTabela();
  ~TTabela() override;

  // Names of the properties marked as columns, in property order; rebuilt on every read.
  const QStringList& Fields() const;
  // Pending operation of the row: "C" when the object is created.
  const QString& OperacaoOrm() const { return FOperacaoOrm; }
  void SetOperacaoOrm(const QString& v) { FOperacaoOrm = v; }
  // The row's old values; nullptr unless a row class sets it (the row class keeps it).
  QObject* Old() const { return FObject; }

  virtual void MoveToObj() = 0;

 protected:
  void SetOld(QObject* v) { FObject = v; }

 private:
  mutable QStringList FFields;
  QString FOperacaoOrm;
  QObject* FObject = nullptr;
};
