#pragma once
// What the fiscal web-API clients share: the base address and the authentication rule of the
// maker's web API, the error models' JSON form and Portuguese text, and whole-file writes.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <exception>

namespace ApoioAPIFiscal {

// URL_API_QUARN when it is set, else APIQuarnKovo.
QString BaseAPI();
// True when URL_API_QUARN is empty or AutenticaQuarnKovo is on.
bool Autentica();
// The message of a failure (the Exception's own text, else what()).
QString TextoFalha(const std::exception& e);
// Writes the text whole (UTF-8) under a temporary name, then renames it; EInOutError on failure.
void GravaArquivoInteiro(const QString& Arquivo, const QString& Texto);
// The file's text (UTF-8), empty when it does not exist.
QString LeArquivo(const QString& Arquivo);

// The description of the last language entry whose tag, in lower case, is "pt-br"; when none
// matches or its description is empty, the model's message.
template <class M>
QString MensagemErroPtBr(const M& modelo) {
  QString r;
  bool achou = false;
  for (const auto& l : modelo.languages)
    if (l.tag.toLower() == QLatin1String("pt-br")) {
      r = l.description;
      achou = true;
    }
  return achou && !r.isEmpty() ? r : modelo._message;
}

template <class M>
QJsonObject ModeloErroParaJson(const M& m) {
  QJsonArray langs;
  for (const auto& l : m.languages)
    langs.append(QJsonObject{{QStringLiteral("tag"), l.tag}, {QStringLiteral("description"), l.description}});
  return QJsonObject{{QStringLiteral("code"), m.code},
                     {QStringLiteral("_message"), m._message},
                     {QStringLiteral("_type"), m._type},
                     {QStringLiteral("languages"), langs}};
}

template <class M>
void ModeloErroDeJson(M& m, const QJsonObject& o) {
  m.code = o.value(QLatin1String("code")).toString(m.code);
  m._message = o.value(QLatin1String("_message")).toString(m._message);
  m._type = o.value(QLatin1String("_type")).toInt(m._type);
  if (o.contains(QLatin1String("languages"))) {
    m.languages.clear();
    for (const auto& v : o.value(QLatin1String("languages")).toArray()) {
      typename decltype(m.languages)::value_type l;
      l.tag = v.toObject().value(QLatin1String("tag")).toString();
      l.description = v.toObject().value(QLatin1String("description")).toString();
      m.languages.push_back(l);
    }
  }
}

}  // namespace ApoioAPIFiscal
