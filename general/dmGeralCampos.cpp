// TdmGeral: persistent fields for datasets whose SQL is chosen at run time. PreparaCamposSds
// copies the columns of a query into a target dataset; the IncluiCampo family adds calculated,
// lookup and nested-dataset fields; EncontrouCampo tests a name against a written list.
//
// Lookup fields are calculated fields of the target whose value this module looks up in the
// lookup dataset: the target's OnCalcFields is wrapped once, so a handler of the target's owner
// must be in place before its first lookup field is added.
#include <QLoggingCategory>
#include <QStringList>

#include "general/dmGeral.h"
#include "general/dmGeralServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/ui/Dialogs.h"
#include "util/MensagemDlg.h"

Q_LOGGING_CATEGORY(lcGeralCampos, "quarn.general.campos")

struct TdmGeral::TCampoLookup {
  TDataSet* DataSet = nullptr;
  TField* Campo = nullptr;
  TDataSet* LookupDataSet = nullptr;
  QString KeyFields;
  QString LookupKeyFields;
  QString LookupResultField;
};

namespace {

// The class a field of this type has in a dataset; empty for types the copy does not foresee.
QString ClasseCampo(TFieldType tipo) {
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

void TdmGeral::PreparaCamposSds(const QString& sPfComando, TDataSet& MDataSet, bool pJaAberto) {
  auto* cdsPreparaCampos = FindComponentAs<TClientDataSet>(QStringLiteral("cdsPreparaCampos"));
  if (!cdsPreparaCampos) {
    cdsPreparaCampos = new TClientDataSet(this);
    cdsPreparaCampos->SetName(QStringLiteral("cdsPreparaCampos"));
  }
  if (!cdsPreparaCampos->Provider() && dmGeralServer)
    cdsPreparaCampos->SetProvider(dmGeralServer->FindComponentAs<TDataSetProvider>(QStringLiteral("dspPreparaCampos")));
  if (!pJaAberto) {
    cdsPreparaCampos->Close();
    cdsPreparaCampos->SetCommandText(sPfComando);
    cdsPreparaCampos->Open();
  }
  for (const TField* origem : cdsPreparaCampos->Fields()) {
    const QString classe = ClasseCampo(origem->DataType());
    if (classe.isEmpty()) {
      ExibeMensagemDlg(
          QStringLiteral("Campo do tipo [%1] encontrado e não previsto!").arg(ClasseNaoPrevista(origem->DataType())),
          mtError, mbOKOnly);
      return;
    }
    const bool copiaTamanho = classe != QLatin1String("TSQLTimeStampField") && classe != QLatin1String("TDateField") &&
                              classe != QLatin1String("TFloatField") && classe != QLatin1String("TBlobField") &&
                              classe != QLatin1String("TMemoField");
    TField* f = MDataSet.CreateField(origem->FieldName(), origem->DataType(), copiaTamanho ? origem->Size() : 0);
    if (origem->DataType() == ftBCD || origem->DataType() == ftFMTBcd) f->SetPrecision(origem->Precision());
  }
}

TField* TdmGeral::IncluiCampoInteiroCalculado(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo) {
  return TdmGeralServer::IncluiCampoInteiroCalculado(MDataSet, Nome, Rotulo);
}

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

TField* TdmGeral::IncluiCampoStringLookUp(TDataSet& MDataSet, TDataSet& LkMDataSet, const QString& Nome,
                                          const QString& Rotulo, const QString& CampoChave, const QString& LkCampoChave,
                                          const QString& LkCampoResultado, int Tamanho) {
  TField* f = MDataSet.CreateField(Nome, ftString, Tamanho, fkCalculated);
  f->SetDisplayLabel(Rotulo);
  bool jaLigado = false;
  for (const auto& c : FCamposLookup) jaLigado = jaLigado || c->DataSet == &MDataSet;
  auto def = std::make_shared<TCampoLookup>();
  def->DataSet = &MDataSet;
  def->Campo = f;
  def->LookupDataSet = &LkMDataSet;
  def->KeyFields = CampoChave;
  def->LookupKeyFields = LkCampoChave;
  def->LookupResultField = LkCampoResultado;
  FCamposLookup.push_back(def);
  if (!jaLigado) {
    auto anterior = MDataSet.OnCalcFields;
    MDataSet.OnCalcFields = [this, anterior](TDataSet& ds) {
      AtualizaCampoLookup(ds);
      if (anterior) anterior(ds);
    };
  }
  return f;
}

void TdmGeral::AtualizaCampoLookup(TDataSet& DataSet) {
  for (const auto& c : FCamposLookup) {
    if (c->DataSet != &DataSet) continue;
    if (!c->LookupDataSet || !c->LookupDataSet->Active()) continue;
    QVariantList chaves;
    bool vazia = false;
    for (const QString& nome : c->KeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const TField* k = DataSet.FindField(nome.trimmed());
      if (!k || k->IsNull()) vazia = true;
      chaves << (k ? k->Value() : QVariant());
    }
    if (vazia) continue;
    try {
      c->Campo->SetValue(c->LookupDataSet->Lookup(c->LookupKeyFields, chaves, c->LookupResultField));
    } catch (const std::exception& e) {
      qCInfo(lcGeralCampos) << "Campo" << c->Campo->FieldName() << "sem valor:" << e.what();
    }
  }
}

// A nested dataset travels in its owner's packet as one value; here it is a data field of that
// name holding the nested packet's bytes.
TField* TdmGeral::IncluiCampoDataSet(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo) {
  TField* f = MDataSet.CreateField(Nome, ftBlob, 0, fkData);
  f->SetDisplayLabel(Rotulo);
  return f;
}

bool TdmGeral::EncontrouCampo(const QString& lista, const QString& Campo) {
  return TdmGeralServer::EncontrouCampo(lista, Campo);
}
