#pragma once
// The issue of a printable adjustment invoice through the program's modules: the accounting
// integration (dmIntegracaoContabil), the developer-company web service, the NF-e module
// (dmNotaFiscalEletronica: generation, transmission, DANFE, e-mail) and the general functions
// (dmFuncoesGerais: MD5 code, DANFE settings). Every module is reached through the one instance
// the main window created; a missing module fails its step with its name.

#include <functional>

#include "taxswitch/ServicosNFeAjuste.h"

class TdmConexao;
class TdmGeralServer;

class TServicosNFeAjusteQuarn : public TServicosNFeAjuste {
 public:
  TServicosNFeAjusteQuarn(TdmConexao& Conexao, TdmGeralServer& Geral);

  int ProximaRequisicaoNFe() override;
  bool IntegraContabilidade(int Operacao, QString& Erro) override;
  QString CodigoMD5() override;
  bool BuscaEmpresaDesenvolvedora(TEmpresaDesenvolvedoraNFe& Dados, QString& Erro) override;
  bool GeraNFeletronica(const TGeracaoNFeAjuste& Pedido, QString& Status, QString& Descricao) override;
  bool EnviaNfe(int Requisicao, int NroNota, const QString& TipoTransacao, const QString& Serie,
                TRetornoEnvioNFe& Retorno) override;
  bool RetornaNomeEmailCliente(int Cliente, QString& Nome, QString& Emails, QString& PrimeiroEmail) override;
  bool Utiliza4DecimaisPecas(int Empresa, int Revenda) override;
  bool EnviaEmailNFe(const TEmailNFeAjuste& Email, QString& Erro) override;
  bool ImprimeDanfe(int Empresa, int Revenda, const QString& Chave, const QByteArray& Xml, bool Utiliza4DecimaisPecas,
                    QString& Erro) override;
  void Aguarde(bool Mostra, const QString& Mensagem) override;

  // The work form's waiting window (unset: none is shown).
  std::function<void(bool, const QString&)> AoAguardar;

 private:
  TdmConexao& FConexao;
  TdmGeralServer& FGeral;
};
