/*
 * Reads one vehicle or one labour service from the database, turns it into a JSON object and posts
 * it to the company's data lake. Each exported function finds its record on the caller's
 * connection and builds the fields of its own kind; PostaDocumentoDlk then adds the fields common
 * to both, wraps the object in a form and sends it. The bodies run inside ZbChamada and report
 * trouble by raising ZbFalha, whose text the caller fetches afterwards through
 * UltimoErroDlkNFePdt.
 */
#include "platform/libs/QuarnKovoDlkNFePdt/QuarnKovoDlkNFePdt.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/libs/ZbGeral01/ZbComum.h"
#include "platform/libs/ZbGeral01/ZbHttps.h"

namespace {

// The first byte is the length and no terminator is needed: a 12 followed by "CLIENTSERVER" gives
// those 12 characters. A null pointer gives an empty text.
QString TextoCurto(const unsigned char* t) {
  if (!t) return QString();
  return QString::fromLatin1(reinterpret_cast<const char*>(t + 1), t[0]);
}

// The query must already stand on a row. A null column comes back as an empty text, and the
// padding of fixed-width columns is trimmed.
QString Coluna(const QSqlQuery& q, const char* nome) {
  return q.value(QString::fromLatin1(nome)).toString().trimmed();
}

// Reads the settings and posts one document; raises ZbFalha on any failure.
void PostaDocumentoDlk(const QSqlDatabase& db, const QString& tecnologia, int empresa, int revenda,
                       const QString& operacao, const QJsonObject& documento) {
  QSqlQuery e = ZbExecuta(db, QStringLiteral("select URL_DATALAKE, DMN_DATALAKE from GER_EMPRESA where EMPRESA = ?"),
                          {empresa});
  if (!e.next()) throw ZbFalha(QStringLiteral("Empresa %1 não encontrada.").arg(empresa));
  QString url = Coluna(e, "URL_DATALAKE");
  while (url.endsWith(QLatin1Char('/'))) url.chop(1);
  // Tested after the slashes are cut, so a setting made only of slashes also counts as not
  // configured. The cut also keeps the appended path from starting with a double slash.
  if (url.isEmpty()) throw ZbFalha(QStringLiteral("Endereço do data lake não configurado na empresa %1.").arg(empresa));
  QSqlQuery r = ZbExecuta(
      db, QStringLiteral("select CNPJ, NOME_FANTASIA from GER_REVENDA where EMPRESA = ? and REVENDA = ?"),
      {empresa, revenda});
  QString cnpj, fantasia;
  // Unlike a missing company, a missing dealership does not stop the post: the CNPJ and the
  // trading name stay empty.
  if (r.next()) {
    cnpj = Coluna(r, "CNPJ");
    fantasia = Coluna(r, "NOME_FANTASIA");
  }
  // Works on a copy, as the caller's object is const; a key inserted here replaces one of the same
  // name.
  QJsonObject doc = documento;
  doc.insert(QStringLiteral("channel"), QStringLiteral("offline"));
  doc.insert(QStringLiteral("division"), QStringLiteral("concessionárias"));
  const QString dominio = Coluna(e, "DMN_DATALAKE");
  doc.insert(QStringLiteral("domain"), dominio.isEmpty() ? QStringLiteral("savrel") : dominio);
  doc.insert(QStringLiteral("storeCnpj"), cnpj);
  // The clock is read once, so referenceDate and dateTime name the same day even when the call
  // runs across midnight.
  const QDateTime agora = QDateTime::currentDateTime();
  const QByteArray corpo = ZbFormularioHttps({
      {QStringLiteral("operacao"), operacao},
      {QStringLiteral("company"), fantasia},
      {QStringLiteral("tecnologia"), tecnologia},
      {QStringLiteral("versao"), QStringLiteral("5.19")},
      {QStringLiteral("CNPJ"), cnpj},
      {QStringLiteral("referenceDate"), agora.toString(QStringLiteral("yyyy-MM-dd"))},
      {QStringLiteral("dateTime"), agora.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"))},
      {QStringLiteral("bodyJson"), QString::fromUtf8(QJsonDocument(QJsonArray{doc}).toJson(QJsonDocument::Compact))},
  });
  ZbRespostaHttps resp;
  try {
    resp = ZbRequisicaoHttps(url + QStringLiteral("/datalake/restregistra.php"), "POST",
                             "application/x-www-form-urlencoded", corpo);
  } catch (const ZbFalha&) {
    // Passed on unchanged, so that its own message reaches the caller without the prefix the
    // handler below adds.
    throw;
  } catch (const std::exception& x) {
    throw ZbFalha(QStringLiteral("Erro ao enviar Quarn DLK: [") + QString::fromStdString(x.what()) +
                  QStringLiteral("]"));
  }
  // Only 200 to 299 pass; a redirect such as 302 is a failure too, and the reply's body becomes
  // the message.
  if (resp.Status < 200 || resp.Status >= 300)
    throw ZbFalha(QStringLiteral("Erro ao enviar Quarn DLK: [") + QString::fromUtf8(resp.Corpo) + QStringLiteral("]"));
}

}  // namespace

extern "C" {

void EnviaDLVeiculo(const char16_t* Conexao, const unsigned char* Tecnologia, int32_t Empresa, int32_t Revenda,
                    const char16_t* Veiculo) {
  ZbChamada<int>(0, [&] {
    const QSqlDatabase db = ZbConexao(ZbTexto(Conexao));
    bool numero = false;
    // The code arrives as text: " 123 " is accepted as 123, while "12A" and an empty text leave
    // numero false and raise the failure below.
    const int veiculo = ZbTexto(Veiculo).trimmed().toInt(&numero);
    if (!numero) throw ZbFalha(QStringLiteral("Código de veículo inválido [%1].").arg(ZbTexto(Veiculo)));
    // The left join keeps a vehicle whose model is not registered, with an empty description.
    // "first 1" holds the plate subquery to one row, since a chassis may have several records and
    // a subquery used as a column must give a single value. The dealership takes no part in the
    // search.
    QSqlQuery q = ZbExecuta(
        db,
        QStringLiteral("select V.VEICULO, V.CHASSI, V.MODELO, M.DES_MODELO, V.NOVO_USADO, V.POSICAO_FISCAL, "
                       "V.DTA_ENTRADA, V.VAL_PRESENTE_VENDA, (select first 1 F.PLACA from OFI_FICHA_SEGUIMENTO F "
                       "where F.CHASSI = V.CHASSI) as PLACA from VEI_VEICULO V left join VEI_MODELO M on M.EMPRESA = "
                       "V.EMPRESA and M.MODELO = V.MODELO where V.EMPRESA = ? and V.VEICULO = ?"),
        {Empresa, veiculo});
    if (!q.next()) throw ZbFalha(QStringLiteral("Veículo %1 não encontrado.").arg(veiculo));
    QJsonObject o;
    o.insert(QStringLiteral("vehicleCode"), Coluna(q, "VEICULO"));
    o.insert(QStringLiteral("chassis"), Coluna(q, "CHASSI"));
    o.insert(QStringLiteral("plate"), Coluna(q, "PLACA"));
    o.insert(QStringLiteral("model"), Coluna(q, "MODELO"));
    o.insert(QStringLiteral("modelDescription"), Coluna(q, "DES_MODELO"));
    o.insert(QStringLiteral("newUsed"), Coluna(q, "NOVO_USADO"));
    o.insert(QStringLiteral("NCM"), Coluna(q, "POSICAO_FISCAL"));
    // A missing entry date is sent as an empty text, so the key is still present in the document.
    const QDate entrada = q.value(QStringLiteral("DTA_ENTRADA")).toDate();
    o.insert(QStringLiteral("entryDate"), entrada.isValid() ? entrada.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    // Sent as a JSON number, unlike the other fields, which are texts; a null price becomes 0.
    o.insert(QStringLiteral("price"), q.value(QStringLiteral("VAL_PRESENTE_VENDA")).toDouble());
    PostaDocumentoDlk(db, TextoCurto(Tecnologia), Empresa, Revenda, QStringLiteral("vehicles"), o);
    return 0;
  });
}

void EnviaDLMaoDeObra(const char16_t* Conexao, const unsigned char* Tecnologia, int32_t Empresa, int32_t Revenda,
                      int32_t Servico) {
  ZbChamada<int>(0, [&] {
    const QSqlDatabase db = ZbConexao(ZbTexto(Conexao));
    // The labour code is joined from the left, so a service without a matching one is still sent,
    // with an empty description. The lookup uses company and service only; the dealership matters
    // later, when the common fields are filled.
    QSqlQuery q = ZbExecuta(db,
                            QStringLiteral("select S.SERVICO, S.MAODEOBRA, S.ANO_MODELO, MO.DES_RESUMIDA from "
                                           "OFI_SERVICO S left join OFI_MAODEOBRA MO on MO.EMPRESA = S.EMPRESA and "
                                           "MO.MAODEOBRA = S.MAODEOBRA where S.EMPRESA = ? and S.SERVICO = ?"),
                            {Empresa, Servico});
    if (!q.next()) throw ZbFalha(QStringLiteral("Serviço %1 não encontrado.").arg(Servico));
    QJsonObject o;
    o.insert(QStringLiteral("serviceCode"), Coluna(q, "SERVICO"));
    o.insert(QStringLiteral("labourCode"), Coluna(q, "MAODEOBRA"));
    o.insert(QStringLiteral("description"), Coluna(q, "DES_RESUMIDA"));
    o.insert(QStringLiteral("modelYear"), Coluna(q, "ANO_MODELO"));
    PostaDocumentoDlk(db, TextoCurto(Tecnologia), Empresa, Revenda, QStringLiteral("labour-services"), o);
    return 0;
  });
}

const char16_t* UltimoErroDlkNFePdt(void) { return ZbDevolveTexto(ZbErro()); }

}  // extern "C"
