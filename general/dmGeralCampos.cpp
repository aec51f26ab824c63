// TdmGeral: persistent fields for datasets whose SQL is chosen at run time. PreparaCamposSds
// copies the columns of a query into a target dataset; the IncluiCampo family adds calculated,
// lookup and nested-dataset fields; EncontrouCampo tests a name against a written list.
// The calculated, lookup and nested-dataset fields are the server module's; these forward to it.
#include <QStringList>

#include "general/dmGeral.h"
#include "general/dmGeralServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/ui/Dialogs.h"
#include "util/MensagemDlg.h"

namespace {

// The class a field of this type has in a dataset; empty for types the copy does not foresee.
QString ClasseCampo(TFieldType tipo) {
  // The result does two jobs in PreparaCamposSds: an empty name stops the copy, and the name
  // itself decides whether the column size is carried over. A type added here is therefore copied
  // with its size unless its class is also listed in that size test.
  switch (tipo) {
    case ftInteger:
      return QStringLiteral("TIntegerField");
    case ftSmallint:
      return QStringLiteral("TSmallintField");
    case ftLargeint:
      return QStringLiteral("TLargeintField");
    case ftBCD:
      return QStringLiteral("TBCDField");
    case ftFMTBcd:
      return QStringLiteral("TFMTBCDField");
    case ftString:
    case ftFixedChar:
      return QStringLiteral("TStringField");
    case ftWideString:
      return QStringLiteral("TWideStringField");
    // Only the class name is shared: the field is still created with the source's own type, so an
    // ftDateTime column stays ftDateTime in the target.
    case ftTimeStamp:
    case ftDateTime:
      return QStringLiteral("TSQLTimeStampField");
    case ftDate:
      return QStringLiteral("TDateField");
    case ftFloat:
      return QStringLiteral("TFloatField");
    case ftBlob:
      return QStringLiteral("TBlobField");
    case ftMemo:
      return QStringLiteral("TMemoField");
    default:
      return QString();
  }
}

// Class names of the types outside the copy, for the message.
QString ClasseNaoPrevista(TFieldType tipo) {
  // Reached only for types that ClasseCampo answers with an empty name; the result is message text
  // and never creates a field.
  switch (tipo) {
    case ftTime:
      return QStringLiteral("TTimeField");
    case ftBoolean:
      return QStringLiteral("TBooleanField");
    case ftCurrency:
      return QStringLiteral("TCurrencyField");
    case ftWideMemo:
      return QStringLiteral("TWideMemoField");
    case ftBytes:
      return QStringLiteral("TBytesField");
    default:
      return FieldTypeName(tipo);
  }
}

}  // namespace

// Runs the query in a helper dataset and creates one field in MDataSet per result column, in the
// query's order. Fields already in MDataSet are not removed first.
void TdmGeral::PreparaCamposSds(const QString& sPfComando, TDataSet& MDataSet, bool pJaAberto) {
  // The helper is looked up by name and created with this module as owner, so later calls reuse
  // it, along with the columns of the last query.
  auto* cdsPreparaCampos = FindComponentAs<TClientDataSet>(QStringLiteral("cdsPreparaCampos"));
  if (!cdsPreparaCampos) {
    cdsPreparaCampos = new TClientDataSet(this);
    cdsPreparaCampos->SetName(QStringLiteral("cdsPreparaCampos"));
  }
  // Tested on each call, not just at creation: a helper made while dmGeralServer was null gets its
  // provider on a later call.
  if (!cdsPreparaCampos->Provider() && dmGeralServer)
    cdsPreparaCampos->SetProvider(dmGeralServer->FindComponentAs<TDataSetProvider>(QStringLiteral("dspPreparaCampos")));
  // With pJaAberto true, sPfComando is ignored and the columns come from whatever the helper last
  // opened. Otherwise it is closed first, so the new command replaces the old result.
  if (!pJaAberto) {
    cdsPreparaCampos->Close();
    cdsPreparaCampos->SetCommandText(sPfComando);
    cdsPreparaCampos->Open();
  }
  for (const TField* origem : cdsPreparaCampos->Fields()) {
    const QString classe = ClasseCampo(origem->DataType());
    // Stops at the first unforeseen type and keeps the fields already made. For columns integer,
    // time, string, the target gets the integer field, the message names TTimeField, and the
    // string column is never reached. The caller gets no return value to tell it so.
    if (classe.isEmpty()) {
      ExibeMensagemDlg(
          QStringLiteral("Campo do tipo [%1] encontrado e não previsto!").arg(ClasseNaoPrevista(origem->DataType())),
          mtError, mbOKOnly);
      return;
    }
    // For these five classes size 0 is passed instead of the source's: an ftString column of size
    // 40 is created with 40, an ftDate column with 0.
    const bool copiaTamanho = classe != QLatin1String("TSQLTimeStampField") && classe != QLatin1String("TDateField") &&
                              classe != QLatin1String("TFloatField") && classe != QLatin1String("TBlobField") &&
                              classe != QLatin1String("TMemoField");
    TField* f = MDataSet.CreateField(origem->FieldName(), origem->DataType(), copiaTamanho ? origem->Size() : 0);
    // CreateField receives only name, type and size, so the precision of the two BCD types has to
    // be set afterwards.
    if (origem->DataType() == ftBCD || origem->DataType() == ftFMTBcd) f->SetPrecision(origem->Precision());
  }
}

TField* TdmGeral::IncluiCampoInteiroCalculado(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo) {
  return TdmGeralServer::IncluiCampoInteiroCalculado(MDataSet, Nome, Rotulo);
}

// Mascara comes before Rotulo and both are strings, so swapped arguments would compile unnoticed.
TField* TdmGeral::IncluiCampoFloatCalculado(TDataSet& MDataSet, const QString& Nome, const QString& Mascara,
                                            const QString& Rotulo, int Precisao) {
  return TdmGeralServer::IncluiCampoFloatCalculado(MDataSet, Nome, Mascara, Rotulo, Precisao);
}

TField* TdmGeral::IncluiCampoStringCalculado(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo,
                                             int Tamanho) {
  return TdmGeralServer::IncluiCampoStringCalculado(MDataSet, Nome, Rotulo, Tamanho);
}

TField* TdmGeral::IncluiCampoDataCalculado(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo) {
  return TdmGeralServer::IncluiCampoDataCalculado(MDataSet, Nome, Rotulo);
}

TField* TdmGeral::IncluiCampoLargeIntCalculado(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo) {
  return TdmGeralServer::IncluiCampoLargeIntCalculado(MDataSet, Nome, Rotulo);
}

// Unlike the calculated fields, this one goes through the FServidor object, which must be set
// before the call.
TField* TdmGeral::IncluiCampoStringLookUp(TDataSet& MDataSet, TDataSet& LkMDataSet, const QString& Nome,
                                          const QString& Rotulo, const QString& CampoChave, const QString& LkCampoChave,
                                          const QString& LkCampoResultado, int Tamanho) {
  return FServidor->IncluiCampoStringLookUp(MDataSet, LkMDataSet, Nome, Rotulo, CampoChave, LkCampoChave,
                                            LkCampoResultado, Tamanho);
}

TField* TdmGeral::IncluiCampoDataSet(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo) {
  return TdmGeralServer::IncluiCampoDataSet(MDataSet, Nome, Rotulo);
}

bool TdmGeral::EncontrouCampo(const QString& lista, const QString& Campo) {
  return TdmGeralServer::EncontrouCampo(lista, Campo);
}
