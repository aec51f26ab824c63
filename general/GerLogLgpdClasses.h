#pragma once
// The records of the data-sharing log (LGPD): each hand-over of a customer's personal data to an
// outside institution, collected by TdmGeral under a key and sent to the web API at the end of
// the process. Each class has explicit ToJson/FromJson with its own member names. Ownership: a
// container owns its entries, an entry its header and item, an item its sent-data records.
#include <QJsonObject>
#include <QString>
#include <memory>
#include <vector>

class TGerLogLgpdDadosEnviadosModel {
 public:
  QString Nome, Endereco, Cidade, Bairro, UF, Cep, Telefone;
  QJsonObject ToJson() const;
  // False (the record untouched) when the text is not a JSON object.
  bool FromJson(const QString& Json);
};

class TGerLogLgpdCapaModel {
 public:
  int Sequencia = 0;
  int Empresa = 0, Revenda = 0, Usuario = 0;
  QString DataEnvio;
  int Cliente = 0;
  QString Processo;
  QJsonObject ToJson() const;
};

class TGerLogInformacaoModel {
 public:
  std::vector<std::unique_ptr<TGerLogLgpdDadosEnviadosModel>> DadosEnviados;
  QString Instituicao, Cnpj, TipoDeInformacao;
  void AdicionaDadosEnviados(std::unique_ptr<TGerLogLgpdDadosEnviadosModel> Dado);
  void AdicionaDadosEnviados(std::vector<std::unique_ptr<TGerLogLgpdDadosEnviadosModel>> Lista);
  QJsonObject ToJson() const;
};

class TGerLogLgpd {
 public:
  TGerLogLgpd();
  std::unique_ptr<TGerLogLgpdCapaModel> Capa;
  std::unique_ptr<TGerLogInformacaoModel> Item;
  QJsonObject ToJson() const;
};

class TGerLogLgpdContainer {
 public:
  std::vector<std::unique_ptr<TGerLogLgpd>> Filtro;
  void AdicionaLog(std::unique_ptr<TGerLogLgpdCapaModel> Capa, std::unique_ptr<TGerLogInformacaoModel> Info);
  void AdicionaLog(std::unique_ptr<TGerLogLgpd> Info);
  void AdicionaLog(std::vector<std::unique_ptr<TGerLogLgpd>> Lista);
  QJsonObject ToJson() const;
};
