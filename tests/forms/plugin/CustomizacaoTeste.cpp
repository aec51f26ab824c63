// A customization plug-in of the tests: leaving DBEditOrigem (or clicking its button
// btnRecalcular) writes "PLUGIN <value of DBEditOrigem> <caller>" into DBEditDestino; leaving the
// data check box chkAtivo writes "CAIXA <its field's value>" there and "S" into the box's field. Built without
// DLLCustomizado when QUARN_PLUGIN_INCOMPLETO is defined.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
QByteArray g_resposta;
}

extern "C" __attribute__((visibility("default"))) const char* DLLListaCamposBotoes() {
  const QJsonObject o{{"INCLUIREVENTOBTN", QJsonArray{QJsonObject{{"CAMPO", "DBEditOrigem"}}, QJsonObject{{"CAMPO", "chkAtivo"}}}},
                      {"BOTAOCUSTOMIZADO", QJsonArray{QJsonObject{{"TEXTO", "Recalcular"}, {"EVENTO", "btnRecalcular"}}}}};
  g_resposta = QJsonDocument(o).toJson(QJsonDocument::Compact);
  return g_resposta.constData();
}

#ifndef QUARN_PLUGIN_INCOMPLETO
extern "C" __attribute__((visibility("default"))) const char* DLLCustomizado(const char* chamada) {
  const QJsonObject c = QJsonDocument::fromJson(QByteArray(chamada)).object();
  const QJsonObject valores = c.value("VALORESCAMPOS").toArray().at(0).toObject();
  if (c.value("CAMPOCHAMADADLL").toString() == QLatin1String("chkAtivo")) {
    // A data check box: its field's value comes in, a new one goes back.
    const QJsonObject r{{"CAMPORETORNO", QJsonArray{QJsonObject{{"DBEditDestino", "CAIXA " + valores.value("chkAtivo").toString()},
                                                                {"chkAtivo", "S"}}}}};
    g_resposta = QJsonDocument(r).toJson(QJsonDocument::Compact);
    return g_resposta.constData();
  }
  const QString texto = QStringLiteral("PLUGIN ") + valores.value("DBEditOrigem").toString() + QStringLiteral(" ") +
                        c.value("CAMPOCHAMADADLL").toString();
  const QJsonObject r{{"CAMPORETORNO", QJsonArray{QJsonObject{{"DBEditDestino", "primeiro"}},
                                                  QJsonObject{{"DBEditDestino", texto}, {"SemControle", "x"}}}}};
  g_resposta = QJsonDocument(r).toJson(QJsonDocument::Compact);
  return g_resposta.constData();
}
#endif
