#pragma once
// What the issue of a printable adjustment invoice needs of the modules around the work form:
// the accounting posting, the developer company, the NF-e generation and transmission, the
// DANFE and the e-mail. The invoice (TNotaAjuste::EmiteNFeAjuste) decides the order, the
// commits and the messages; an implementation only calls the module behind each step
// (TServicosNFeAjusteQuarn: the program's modules).

#include <QByteArray>
#include <QString>

// The software developer's data that the NF-e carries (infRespTec).
struct TEmpresaDesenvolvedoraNFe {
  QString Cnpj;
  QString Responsavel;
  QString Email;
  QString Telefone;
};

// One generation request of the invoice's NF-e.
struct TGeracaoNFeAjuste {
  int Empresa = 0;
  int Revenda = 0;
  int Requisicao = 0;
  int NroNota = 0;
  int Contato = 0;
  QString TipoTransacao;
  QString Serie;
  int Formulario = -1;
  QString CodigoMD5;
  TEmpresaDesenvolvedoraNFe Desenvolvedora;
};

// What the transmission answered.
struct TRetornoEnvioNFe {
  QString Status;
  QString Descricao;
  QString Situacao;
  QString EmailCliente;
  QString Chave;
  QByteArray Xml;  // the authorised XML, its bytes as stored (the signature covers them)
};

// The e-mail of an authorised invoice.
struct TEmailNFeAjuste {
  int Empresa = 0;
  int Revenda = 0;
  int NumeroNota = 0;
  int Contador = 0;
  QString Serie;
  QString Transacao;
  QString ChaveNFe;
  QString Destinatario;  // the addresses of the dealership's customer
};

class TServicosNFeAjuste {
 public:
  virtual ~TServicosNFeAjuste() = default;

  // A new NF-e request number (its own counter, drawn outside the invoice's transaction).
  virtual int ProximaRequisicaoNFe() = 0;
  // The accounting posting ("A") of the invoice's operation, in the invoice's transaction.
  virtual bool IntegraContabilidade(int Operacao, QString& Erro) = 0;
  // The fiscal-printer MD5 code of the program ("" when the session does not use that regime).
  virtual QString CodigoMD5() = 0;
  // The developer company of the session's company and dealership; false (Erro says why) when
  // the service gave an empty reply.
  virtual bool BuscaEmpresaDesenvolvedora(TEmpresaDesenvolvedoraNFe& Dados, QString& Erro) = 0;
  // Generates and stores the NF-e of the invoice on the invoice's connection and transaction.
  virtual bool GeraNFeletronica(const TGeracaoNFeAjuste& Pedido, QString& Status, QString& Descricao) = 0;
  // Transmits the stored NF-e (the invoice is committed by then).
  virtual bool EnviaNfe(int Requisicao, int NroNota, const QString& TipoTransacao, const QString& Serie,
                        TRetornoEnvioNFe& Retorno) = 0;
  // Name and e-mail addresses of a customer; false when the customer has no usable address.
  virtual bool RetornaNomeEmailCliente(int Cliente, QString& Nome, QString& Emails, QString& PrimeiroEmail) = 0;
  // Whether the dealership keeps parts prices with four decimals (the DANFE prints them so).
  virtual bool Utiliza4DecimaisPecas(int Empresa, int Revenda) = 0;
  // Mails the stored XML and the DANFE of an authorised NF-e; false (Erro says why) when nothing
  // was sent.
  virtual bool EnviaEmailNFe(const TEmailNFeAjuste& Email, QString& Erro) = 0;
  // Prints the DANFE of the XML (to a PDF file when no printer is set); false with the reason.
  virtual bool ImprimeDanfe(int Empresa, int Revenda, const QString& Chave, const QByteArray& Xml,
                            bool Utiliza4DecimaisPecas, QString& Erro) = 0;
  // The waiting window of the work form: shown with a message, hidden with false.
  virtual void Aguarde(bool Mostra, const QString& Mensagem) = 0;
};
