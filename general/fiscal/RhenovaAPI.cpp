/*
 * Sends the movement rows of a dataset to the /Rhenova routes of the web API and gathers problems
 * as text in lstErros. ImportarMovimento turns the rows into JSON, filling gaps from defaults that
 * AddValorDefault must have stored beforehand; ExcluirMovimento sends just the process
 * identification. Both go through Envia, which throws on a refused request, and
 * InterpretaResposta, which reads the reply of an accepted one. dicCpChave links a row's position
 * in the request to its CPF, so that reply errors can name it.
 */
#include "general/fiscal/RhenovaAPI.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTime>

#include "core/Aplicacao.h"
#include "general/dmGeralServer.h"
#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/dmFuncoesGeraisServerSQL.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "util/CustomIdHTTP.h"
#include "util/QelHTTP.h"

namespace {

// A date-time as the program writes it: the date alone at midnight.
QString TextoDataHoraRhenova(TDateTime v) {
  const QDateTime d = DateTimeToQDateTime(v);
  return d.time() == QTime(0, 0) ? DateToStr(v) : DateTimeToStr(v);
}

// Gives a value as JSON text, so a string keeps its quotes and escapes. QJsonDocument holds only
// an array or an object, hence a single value is wrapped in an array and the two brackets are cut
// off again.
QString JsonTextoRhenova(const QJsonValue& v) {
  if (v.isString()) return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
  if (v.isArray()) return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
  if (v.isObject()) return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
  return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

}  // namespace

IRhenovaAPIPtr TdmFuncoesGerais::CriaRhenovaAPI() { return std::make_shared<TRhenovaAPI>(); }

// The name is the dataset column, not the JSON member: a default for VERBA is what fills "rubrica"
// when a row has no value there. A second default for the same name replaces the first.
IRhenovaAPI& TRhenovaAPI::AddValorDefault(const QString& nome, const QVariant& valor) {
  const int tipo = valor.typeId();
  if (tipo == QMetaType::QDateTime) {
    jsValorDefault.insert(nome, TextoDataHoraRhenova(DateTimeFromQDateTime(valor.toDateTime())));
  } else if (tipo == QMetaType::QDate) {
    jsValorDefault.insert(nome, DateToStr(DateTimeFromQDateTime(valor.toDate().startOfDay())));
  } else if (tipo == QMetaType::QTime) {
    jsValorDefault.insert(nome, TimeToStr(DateTimeFromQDateTime(QDateTime(QDate(1899, 12, 30), valor.toTime()))));
  } else {
    bool numero = false;
    const double v = valor.toDouble(&numero);
    // A numeric string also converts to a number, so the type test keeps "00123" as text with its
    // zeros. Real numbers are rounded to four decimals: 1.23456 becomes 12345.6, then 12346, then
    // 1.2346.
    if (numero && tipo != QMetaType::QString)
      jsValorDefault.insert(nome, std::round(v * 10000.0) / 10000.0);  // its currency value
    else
      jsValorDefault.insert(nome, valor.toString());
  }
  return *this;
}

// Tries three sources in turn: the row's CPF column, FAT_VENDEDOR by the row's USUARIO, then
// GER_USUARIO. The column is passed over when it holds nothing but zeros and spaces, such as
// "00000000000". Without a USUARIO the result is empty, and a null CPF in GER_USUARIO gives "0".
QString TRhenovaAPI::CpfRegistro(TDataSet& ds) {
  static const QRegularExpression algo(QStringLiteral("[^0 ]+"));
  if (const TField* f = ds.FindField(QStringLiteral("CPF")); f && f->AsString().contains(algo)) return f->AsString();
  const TField* u = ds.FindField(QStringLiteral("USUARIO"));
  if (!u || u->AsString().trimmed().isEmpty()) return QString();
  const int usuario = u->AsString().trimmed().toInt();
  const QVariantList v =
      FuncoesGeraisSQL::PrimeiraLinha(QStringLiteral("select CPF from FAT_VENDEDOR where USUARIO = ?"), {usuario});
  const QString cpf = v.value(0).toString().trimmed();
  if (!cpf.isEmpty()) return cpf;
  return FuncoesGeraisSQL::PrimeiraLinha(QStringLiteral("select coalesce(CPF, 0) from GER_USUARIO where USUARIO = ?"),
                                         {usuario})
      .value(0)
      .toString()
      .trimmed();
}

// Adds Empresa and Revenda to the route, so 1 and 2 append "/1/2", and throws unless the status is
// in the 200s. The body of a refused request becomes the exception text, which the callers record
// whole, without passing it through InterpretaResposta.
QString TRhenovaAPI::Envia(const QString& rota, const QString& metodo, const QJsonObject& corpo) {
  const QString senha = dmGeralServer ? dmGeralServer->SenhaSessaoWeb()
                                      : (Aplicacao ? Aplicacao->sPbSenhaUsuario() : QString());
  QString resposta;
  int status = 0;
  try {
    ExecutaRequisicaoAutenticada(Aplicacao ? Aplicacao->APIQuarnKovo() : QString(),
                                 rota + QStringLiteral("/%1/%2")
                                            .arg(Aplicacao ? Aplicacao->Empresa() : 0)
                                            .arg(Aplicacao ? Aplicacao->Revenda() : 0),
                                 metodo, QString::fromUtf8(QJsonDocument(corpo).toJson(QJsonDocument::Compact)),
                                 Aplicacao ? Aplicacao->LoginUsuario() : QString(), senha,
                                 Aplicacao ? Aplicacao->Usuario() : 0, nullptr, resposta);
    status = UltimoStatusHTTP;
  } catch (const EIdHTTPProtocolException& e) {
    // A refusal is read like any other status: its reply text, else "Erro " + the status.
    status = e.ErrorCode();
    resposta = e.ErrorMessage();
  }
  static const QRegularExpression sucesso(QStringLiteral("2\\d\\d"));
  if (!QString::number(status).contains(sucesso))
    throw Exception(resposta.trimmed().isEmpty() ? QStringLiteral("Erro %1").arg(status) : resposta);
  return resposta;
}

// Decides success by what the reply holds: blank text or an empty naoImportados list adds no
// error. An object with none of the known members is itself recorded, so {} counts as a failure.
void TRhenovaAPI::InterpretaResposta(const QString& resposta) {
  if (resposta.trimmed().isEmpty()) return;
  bool consumida = false;
  const qsizetype antes = lstErros.size();
  QJsonParseError erro{};
  QJsonDocument doc = QJsonDocument::fromJson(resposta.toUtf8(), &erro);
  if (erro.error != QJsonParseError::NoError) {
    // A JSON string holding the JSON text: read its content.
    const QJsonDocument envolta = QJsonDocument::fromJson("[" + resposta.toUtf8() + "]", &erro);
    // The brackets make a bare string parse, and its content is then parsed as the real document.
    // If the wrapped value is not a string, doc stays empty and the raw reply is recorded below.
    if (erro.error == QJsonParseError::NoError && envolta.array().size() == 1 && envolta.array()[0].isString())
      doc = QJsonDocument::fromJson(envolta.array()[0].toString().toUtf8(), &erro);
  }
  if (erro.error != QJsonParseError::NoError || !doc.isObject()) {
    lstErros << resposta;
    return;
  }
  const QJsonObject o = doc.object();
  if (o.value(QLatin1String("naoImportados")).isArray()) {
    for (const QJsonValue& e : o.value(QLatin1String("naoImportados")).toArray())
      if (e.isObject())
        lstErros << QStringLiteral("CPF ") + JsonTextoRhenova(e.toObject().value(QLatin1String("cpf"))) +
                        QStringLiteral(": ") + e.toObject().value(QLatin1String("menssagem")).toVariant().toString();
    consumida = true;
  } else if (o.value(QLatin1String("errors")).isObject()) {
    static const QRegularExpression chave(QStringLiteral("^[^\\.]+"));
    const QJsonObject erros = o.value(QLatin1String("errors")).toObject();
    for (auto it = erros.begin(); it != erros.end(); ++it) {
      const QJsonValue v = it.value();
      // Of an array of messages only the last is kept.
      const QString msg = JsonTextoRhenova(v.isArray() && !v.toArray().isEmpty() ? v.toArray().last() : v);
      // Cuts the key at the first dot: "itensMovimento[3].valor" becomes "itensMovimento[3]", the
      // form ImportarMovimento stored.
      const QString k = chave.match(it.key()).captured(0);
      const QString cpf = dicCpChave.value(k);
      if (cpf.isEmpty()) {
        lstErros << msg;
        continue;
      }
      bool achou = false;
      for (QString& l : lstErros)
        if (l.contains(cpf)) {
          // Messages for one CPF share a line, even when they come from different rows, as in CPF:
          // 123: "a", "b".
          l += QStringLiteral(", ") + msg;
          achou = true;
        }
      if (!achou) lstErros << cpf + QStringLiteral(": ") + msg;
    }
  } else if (o.contains(QLatin1String("error"))) {
    const QJsonValue v = o.value(QLatin1String("error"));
    const QString t = v.isString() && !v.toString().trimmed().isEmpty() ? v.toString() : JsonTextoRhenova(v);
    if (!t.trimmed().isEmpty()) lstErros << t;
  }
  if (lstErros.size() == antes && !consumida) lstErros << resposta;
}

// Returns true only when no error was recorded. The request goes out after all rows are read, so a
// failure in a row or a query sends nothing. The rows are walked with the dataset's own cursor,
// which is not put back.
bool TRhenovaAPI::ImportarMovimento(const QString& identificacaoProcesso, TDataSet* registroMov) {
  nmArq.clear();
  lstErros.clear();
  dicCpChave.clear();
  if (!registroMov) {
    lstErros << QStringLiteral("Registros não informados.");
    return false;
  }
  try {
    nmArq = identificacaoProcesso + QStringLiteral(".txt");
    // An empty dataset returns false with lstErros empty, so false does not promise a text to
    // show.
    if (registroMov->IsEmpty()) return false;
    static const std::pair<const char*, const char*> mapa[] = {
        {"COD_PGTO", "codigoFolha"},     {"COMPETENCIA", "competencia"},     {"VERBA", "rubrica"},
        {"DT_LANCAMENTO", "dataLancamento"}, {"COD_LOTACAO", "lotacao"},    {"COD_CENTRO_CUSTO", "centroCusto"},
        {"CP_REFERENCIA", "referencia"}, {"VALOR_COMISSAO", "valor"}};
    QJsonArray itens;
    for (registroMov->First(); !registroMov->Eof(); registroMov->Next()) {
      const QString cpf = CpfRegistro(*registroMov);
      QJsonObject item;
      for (const auto& [campo, membro] : mapa) {
        const TField* f = registroMov->FindField(QString::fromLatin1(campo));
        const QString nome = QString::fromLatin1(membro);
        // A missing column and a null value are treated alike. With no default the member is still
        // sent, as null, so the items all have the same members.
        if (!f || f->IsNull()) {
          item.insert(nome, jsValorDefault.contains(QString::fromLatin1(campo))
                                ? jsValorDefault.value(QString::fromLatin1(campo))
                                : QJsonValue(QJsonValue::Null));
        } else if (f->DataType() == ftDate) {
          item.insert(nome, DateToStr(f->AsDateTime()));
        } else if (IsDateTimeFieldType(f->DataType())) {
          item.insert(nome, TextoDataHoraRhenova(f->AsDateTime()));
        } else if (IsIntegerFieldType(f->DataType()) || IsFloatFieldType(f->DataType())) {
          item.insert(nome, f->AsFloat());
        } else {
          item.insert(nome, f->AsString());
        }
      }
      item.insert(QStringLiteral("cpf"), cpf);
      // Must come before the append: the size is then the zero-based index of this row, so the
      // first one is "itensMovimento[0]".
      dicCpChave.insert(QStringLiteral("itensMovimento[%1]").arg(itens.size()), QStringLiteral("CPF: ") + cpf);
      itens.append(item);
    }
    QJsonObject corpo;
    corpo.insert(QStringLiteral("identificacaoProcesso"), identificacaoProcesso);
    corpo.insert(QStringLiteral("itensMovimento"), itens);
    corpo.insert(QStringLiteral("continuaProcesso"), true);
    InterpretaResposta(Envia(QStringLiteral("/Rhenova/ImportarMovimento"), QStringLiteral("POST"), corpo));
  } catch (const std::exception& e) {
    lstErros << QString::fromUtf8(e.what());
  }
  return lstErros.isEmpty();
}

bool TRhenovaAPI::ExcluirMovimento(const QString& identificacaoProcesso) {
  lstErros.clear();
  try {
    QJsonObject corpo;
    corpo.insert(QStringLiteral("identificacaoProcesso"), identificacaoProcesso);
    InterpretaResposta(Envia(QStringLiteral("/Rhenova/ExcluirMovimento"), QStringLiteral("DELETE"), corpo));
  } catch (const std::exception& e) {
    lstErros << QString::fromUtf8(e.what());
  }
  // The heading becomes the first entry, so lstErros holds one more than the errors found. Without
  // errors it is not added, which keeps the result below true.
  if (!lstErros.isEmpty()) lstErros.prepend(QStringLiteral("Ocorreram erros na execução:\r"));
  return lstErros.isEmpty();
}
