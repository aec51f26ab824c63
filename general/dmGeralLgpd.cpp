// TdmGeral: the data-sharing log (LGPD): records kept per key while a process runs, sent in one
// JSON post per key to the web API; the customer code the data-protection service knows.
#include <QDateTime>
#include <QJsonDocument>
#include <QLocale>
#include <QUrl>
#include <map>

#include "core/Aplicacao.h"
#include "general/GerLogLgpdClasses.h"
#include "general/dmGeral.h"

// Collects data-sharing records under an integer key and posts them together when the process
// ends. CriaLogLgpd opens a key, AdicionaLogLgpd adds records and EnviaLogLgpd sends and removes
// them, in that order. LogContainer exists only while some key is open, and its absence makes
// adding do nothing and sending return false. BuscaCodCliente stands apart and just asks the same
// web API for a customer code.
struct TdmGeral::TLogLgpd {
  std::map<int, std::unique_ptr<TGerLogLgpdContainer>> Containers;
};

// May be called again for the same key: an existing container and its records are kept. The map
// lookup inserts a null pointer for a new key, which is then filled.
void TdmGeral::CriaLogLgpd(int Key) {
  if (!LogContainer) LogContainer = std::make_shared<TLogLgpd>();
  auto& c = LogContainer->Containers[Key];
  if (!c) c = std::make_unique<TGerLogLgpdContainer>();
}

void TdmGeral::AdicionaLogLgpd(int Key, int PEmpresa, int PRevenda, int PUsuario, int PCliente,
                               const QString& PProcesso, const QString& PTipoDeInformacao, const QString& PInstituicao,
                               const QString& PCnpj, const QString& PJSONDadosEnviados) {
  if (!LogContainer) return;  // no log was opened
  // While any log is open, a key not yet known is opened here, so the lookup at the end always
  // finds a container.
  CriaLogLgpd(Key);
  auto entrada = std::make_unique<TGerLogLgpd>();
  entrada->Capa->Empresa = PEmpresa;
  entrada->Capa->Revenda = PRevenda;
  entrada->Capa->Usuario = PUsuario;
  entrada->Capa->Cliente = PCliente;
  entrada->Capa->Processo = PProcesso;
  const QDateTime agora = QDateTime::currentDateTime();
  entrada->Capa->DataEnvio = agora.date().toString(QStringLiteral("yyyy-MM-dd"));
  // At exactly midnight the time is left out and the date stands alone; at 14:07:09 the text is
  // the date, a space and "14:07:09".
  if (agora.time() != QTime(0, 0))
    entrada->Capa->DataEnvio += QLatin1Char(' ') + agora.time().toString(QStringLiteral("HH:mm:ss"));
  if (!PJSONDadosEnviados.isEmpty()) {
    auto dado = std::make_unique<TGerLogLgpdDadosEnviadosModel>();
    // Text that FromJson refuses is dropped, but the record itself is still added, without sent
    // data.
    if (dado->FromJson(PJSONDadosEnviados)) entrada->Item->AdicionaDadosEnviados(std::move(dado));
  }
  entrada->Item->Instituicao = PInstituicao;
  entrada->Item->Cnpj = PCnpj;
  entrada->Item->TipoDeInformacao = PTipoDeInformacao;
  LogContainer->Containers[Key]->AdicionaLog(std::move(entrada));
}

// Builds the text that AdicionaLogLgpd takes as PJSONDadosEnviados; the same model class writes it
// here and reads it there.
QString TdmGeral::MontaDadosEnviadosLgpd(const QString& PNome, const QString& PEndereco, const QString& PCidade,
                                         const QString& PBairro, const QString& PUF, const QString& PCep,
                                         const QString& PTelefone) {
  TGerLogLgpdDadosEnviadosModel d;
  d.Nome = PNome;
  d.Endereco = PEndereco;
  d.Cidade = PCidade;
  d.Bairro = PBairro;
  d.UF = PUF;
  d.Cep = PCep;
  d.Telefone = PTelefone;
  return QString::fromUtf8(QJsonDocument(d.ToJson()).toJson(QJsonDocument::Compact));
}

// True means the post went through without an exception. An unknown key, a key without records and
// a failed send all give false.
bool TdmGeral::EnviaLogLgpd(int Key) {
  if (!LogContainer) return false;
  auto it = LogContainer->Containers.find(Key);
  if (it == LogContainer->Containers.end()) return false;
  bool enviado = false;
  if (it->second && !it->second->Filtro.empty()) {
    try {
      const QString base = Aplicacao ? Aplicacao->APIQuarnKovo() : QString();
      RequisicaoJSON(base + QStringLiteral("/GerLogLgpd/Gravar"), QStringLiteral("POST"),
                     QString::fromUtf8(QJsonDocument(it->second->ToJson()).toJson(QJsonDocument::Compact)), true,
                     true);
      enviado = true;
    } catch (const std::exception&) {
      enviado = false;  // a failed send is reported by the result only
    }
  }
  // Removed whether or not the send worked, so a second call for this key returns false and the
  // records cannot be sent again.
  LogContainer->Containers.erase(it);
  // With the last key gone the holder goes too, and AdicionaLogLgpd is silent again until
  // CriaLogLgpd is called.
  if (LogContainer->Containers.empty()) LogContainer.reset();
  return enviado;
}

// Returns 0 for a failed request as well as for an answer that is not a whole number, so the
// caller cannot tell the two apart.
int TdmGeral::BuscaCodCliente(const QString& CPF) {
  try {
    const QString base = Aplicacao ? Aplicacao->APIQuarnKovo() : QString();
    bool ok = false;
    // The CPF is one segment of the route: a "/", "?" or "#" typed in it stays inside it.
    const QString segmento = QString::fromLatin1(QUrl::toPercentEncoding(CPF));
    // The answer is expected as a bare number; trimming removes a line end or blanks around it
    // before the conversion.
    const int r = RequisicaoJSON(base + QStringLiteral("/GerLogLgpd/BuscaCodCliente/") + segmento, QStringLiteral("GET"),
                                 QString(), true, true)
                      .trimmed()
                      .toInt(&ok);
    return ok ? r : 0;
  } catch (const std::exception&) {
    return 0;
  }
}
