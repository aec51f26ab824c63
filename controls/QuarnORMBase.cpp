/*
 * Fields matches the Qt properties of the concrete row class against its class information
 * entries, comparing names exactly, case included.
 */
#include "controls/QuarnORMBase.h"

#include <QMetaClassInfo>
#include <QMetaObject>
#include <QMetaProperty>

TTabela::TTabela() : FOperacaoOrm(QStringLiteral("C")) {}

TTabela::~TTabela() = default;

const QStringList& TTabela::Fields() const {
  // Callers get a reference to this one list, so a later call rewrites what an earlier caller
  // still holds.
  FFields.clear();
  const QMetaObject* mo = metaObject();
  for (int i = 0; i < mo->propertyCount(); ++i) {
    const QString nome = QString::fromLatin1(mo->property(i).name());
    for (int j = 0; j < mo->classInfoCount(); ++j) {
      const QMetaClassInfo info = mo->classInfo(j);
      if (qstrcmp(info.name(), kAtributoColunaORM) == 0 && nome == QLatin1String(info.value())) {
        FFields << nome;
        break;
      }
    }
  }
  return FFields;
}
