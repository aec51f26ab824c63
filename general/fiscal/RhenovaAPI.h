#pragma once
// The payroll system's web-API client (Rhenova, through the maker's web API): sends the payroll
// movements of a batch and withdraws a batch, collecting every failure as a readable line.
// Created by TdmFuncoesGerais::CriaRhenovaAPI.
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class TDataSet;

class IRhenovaAPI {
 public:
  virtual ~IRhenovaAPI() = default;
  // The default of a dataset field missing from a record or null there; returns the same object.
  virtual IRhenovaAPI& AddValorDefault(const QString& nome, const QVariant& valor) = 0;
  // Sends the batch's records (nullptr: "Registros não informados."); true when no error line was
  // collected. An empty dataset sends nothing and answers false without a line.
  virtual bool ImportarMovimento(const QString& identificacaoProcesso, TDataSet* registroMov) = 0;
  // Withdraws the batch; true when no error line was collected.
  virtual bool ExcluirMovimento(const QString& identificacaoProcesso) = 0;
  virtual const QStringList& Erros() const = 0;
  // identificacaoProcesso + ".txt" of the last ImportarMovimento.
  virtual QString NomeArq() const = 0;
};
using IRhenovaAPIPtr = std::shared_ptr<IRhenovaAPI>;

class TRhenovaAPI : public IRhenovaAPI {
 public:
  IRhenovaAPI& AddValorDefault(const QString& nome, const QVariant& valor) override;
  bool ImportarMovimento(const QString& identificacaoProcesso, TDataSet* registroMov) override;
  bool ExcluirMovimento(const QString& identificacaoProcesso) override;
  const QStringList& Erros() const override { return lstErros; }
  QString NomeArq() const override { return nmArq; }

 private:
  // Sends one request of the web API; raises on a status other than 2xx.
  QString Envia(const QString& rota, const QString& metodo, const QJsonObject& corpo);
  void InterpretaResposta(const QString& resposta);
  QString CpfRegistro(TDataSet& ds);

  QJsonObject jsValorDefault;
  QStringList lstErros;
  QString nmArq;
  QMap<QString, QString> dicCpChave;
};
