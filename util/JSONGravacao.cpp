#include "util/JSONGravacao.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>
#include <memory>

#include "platform/data/ClientDataSet.h"
#include "platform/rtl/SysUtils.h"

namespace {

enum TTipoColuna { tcNenhum, tcInteiro, tcReal, tcLogico, tcTexto };

TTipoColuna TipoDoValor(const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
      return tcNenhum;
    case QJsonValue::Bool:
      return tcLogico;
    case QJsonValue::Double: {
      const double d = v.toDouble();
      return (std::floor(d) == d && std::fabs(d) < 9007199254740992.0) ? tcInteiro : tcReal;
    }
    default:
      return tcTexto;
  }
}

TTipoColuna Combina(TTipoColuna a, TTipoColuna b) {
  if (a == tcNenhum) return b;
  if (b == tcNenhum || a == b) return a;
  if ((a == tcInteiro && b == tcReal) || (a == tcReal && b == tcInteiro)) return tcReal;
  return tcTexto;
}

QString TextoDoValor(const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::String:
      return v.toString();
    case QJsonValue::Bool:
      return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QJsonValue::Double: {
      const double d = v.toDouble();
      if (std::floor(d) == d && std::fabs(d) < 9007199254740992.0) return QString::number(qint64(d));
      return QString::number(d, 'g', 17);
    }
    case QJsonValue::Array:
      return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
      return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    default:
      return QString();
  }
}

QVariant ValorDaColuna(const QJsonValue& v, TTipoColuna tipo) {
  if (v.isNull() || v.isUndefined()) return QVariant();
  switch (tipo) {
    case tcInteiro:
      return QVariant(qlonglong(v.toDouble()));
    case tcReal:
      return QVariant(v.toDouble());
    case tcLogico:
      return QVariant(v.toBool());
    default:
      return QVariant(TextoDoValor(v));
  }
}

}  // namespace

void LeJSONGravacao(const QString& JSON, TClientDataSet*& DataSet, QString& Tabela, QString& Acao, QString& Where) {
  QJsonParseError erro{};
  const QJsonDocument doc = QJsonDocument::fromJson(JSON.toUtf8(), &erro);
  if (erro.error != QJsonParseError::NoError || !doc.isObject())
    throw EConvertError(
        QStringLiteral("Documento JSON de gravação inválido: %1")
            .arg(erro.error != QJsonParseError::NoError ? erro.errorString() : QStringLiteral("não é um objeto")));
  const QJsonObject obj = doc.object();
  Tabela = obj.value("tabela").toString();
  Where = obj.value("where").toString();
  Acao = obj.value("acao").toString();

  const QJsonValue linhasValor = obj.value("dataset");
  if (!linhasValor.isUndefined() && !linhasValor.isNull() && !linhasValor.isArray())
    throw EConvertError(QStringLiteral("Documento JSON de gravação inválido: \"dataset\" não é uma lista"));
  const QJsonArray linhas = linhasValor.toArray();

  // Columns, with the kind their values imply.
  QStringList nomes;
  QVector<TTipoColuna> tipos;
  QVector<int> tamanhos;
  for (const QJsonValue& l : linhas) {
    if (!l.isObject())
      throw EConvertError(QStringLiteral("Documento JSON de gravação inválido: linha não é um objeto"));
    const QJsonObject linha = l.toObject();
    for (auto it = linha.constBegin(); it != linha.constEnd(); ++it) {
      int i = nomes.indexOf(it.key());
      if (i < 0) {
        nomes << it.key();
        tipos << tcNenhum;
        tamanhos << 1;
        i = nomes.size() - 1;
      }
      tipos[i] = Combina(tipos[i], TipoDoValor(it.value()));
      tamanhos[i] = std::max<int>(tamanhos[i], TextoDoValor(it.value()).size());
    }
  }

  auto ds = std::make_unique<TClientDataSet>(nullptr);
  for (int i = 0; i < nomes.size(); ++i) {
    switch (tipos[i]) {
      case tcInteiro:
        ds->FieldDefs().Add(nomes[i], ftLargeint);
        break;
      case tcReal:
        ds->FieldDefs().Add(nomes[i], ftFloat);
        break;
      case tcLogico:
        ds->FieldDefs().Add(nomes[i], ftBoolean);
        break;
      default:
        ds->FieldDefs().Add(nomes[i], ftString, tamanhos[i]);
        break;
    }
  }
  if (nomes.isEmpty()) {
    DataSet = ds.release();
    return;
  }
  ds->CreateDataSet();
  for (const QJsonValue& l : linhas) {
    const QJsonObject linha = l.toObject();
    ds->Append();
    for (int i = 0; i < nomes.size(); ++i) {
      const QVariant v = ValorDaColuna(linha.value(nomes[i]), tipos[i]);
      if (v.isValid()) ds->Fields()[i]->SetValue(v);
    }
    ds->Post();
  }
  ds->MergeChangeLog();
  ds->First();
  DataSet = ds.release();
}
