/*
 * Declares the loyalty models from field lists, so that a field is named once and its declaration,
 * reading and writing all follow from that entry. Each list macro takes another macro X and
 * applies it to every (type, name) pair: LUMORA_CAMPO_DECL here, the reading and writing macros in
 * the implementation. Models with the common reply members derive from TBaseResultModel; request
 * models and a few plain ones stand alone. A reply is parsed into an object and handed to
 * FromJson, which passes nested objects on to the models in its lists; ToJson goes the other way
 * and gives compact text.
 */
#pragma once
// The models of the customer-loyalty service (Lumora, through the maker's web API): each writes
// itself as a JSON object with one member per field, in declaration order and under the field's
// own name (ToJson), and reads a reply's members of the same names (FromJson: members without a
// field are ignored, fields without a member keep their defaults).
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// One member of an ordered JSON object: "name":value.
QString MembroJsonLumora(const char* nome, const QJsonValue& valor);
// Joins members already in "name":value form, keeping their order; an empty list gives {}.
QString ObjetoJsonLumora(const QStringList& membros);

// The outcome members shared by the reply models. Result starts as false, so a reply that was
// empty or could not be parsed does not read as a success.
class TBaseResultModel {
 public:
  bool Result = false;
  QString Message;
  bool IsException = false;
  bool Offline = false;
  virtual ~TBaseResultModel() = default;
  virtual void FromJson(const QJsonObject& o);
  virtual QString ToJson() const;

 protected:
  // Gives the base members as separate texts, not as a closed object, so that a derived ToJson can
  // append its own before the braces are added.
  QStringList MembrosBase() const;
};

// X-lists of the nested models' fields: (C++ type, name, JSON kind).
#define LUMORA_TELEFONE(X) \
  X(int, Id) X(int, TipoTelefone) X(QString, Ddi) X(QString, Ddd) X(QString, Telefone) X(QString, Ramal) \
  X(bool, AceitaComunicacao)
// The type of an entry also decides which JSON kinds are accepted, through the LeJsonLumora
// overloads. A new entry needs a type that has such an overload and that QJsonValue can be built
// from.
#define LUMORA_ENDERECO(X)                                                                                      \
  X(int, Id) X(QString, Cep) X(QString, Logradouro) X(QString, Numero) X(QString, Complemento) X(QString, Bairro) \
  X(QString, Cidade) X(QString, Uf) X(QString, Pais) X(double, Latitude) X(double, Longitude)                   \
  X(bool, AceitaComunicacao) X(QString, AddressName)
#define LUMORA_REDE(X) X(int, Id) X(int, TipoRede) X(QString, Endereco) X(bool, AceitaComunicacao)
#define LUMORA_CAMPANHA(X)                                                                                        \
  X(int, IdCampanha) X(QString, Nome) X(QString, Descricao) X(QString, Vencimento) X(bool, Promocode)          \
  X(bool, Exclusiva) X(bool, Restrita) X(double, ValorDesconto) X(double, PercentualDesconto) X(bool, InibeResgate) \
  X(bool, SolicitaTokenApp)
#define LUMORA_CAMPO(X) \
  X(int, IdCampanha) X(int, IdCampo) X(QString, Titulo) X(int, TipoDado) X(int, TamMinimo) X(int, TamMaximo)
// The names are the JSON names letter for letter, DataVecimento included: a different spelling
// would no longer match the member in the reply.
#define LUMORA_PONTOS(X) X(QString, DataVecimento) X(int, Pontos) X(double, Valor)
#define LUMORA_FINALIDADE(X) X(QString, Codigo) X(QString, Descricao) X(bool, Permitido)

// The braces give every field a defined start (0, false or empty text). FromJson skips absent
// members, so without them an int or bool missing from the reply would hold an indeterminate
// value.
#define LUMORA_CAMPO_DECL(tipo, nome) tipo nome{};

// Produces a class whose FromJson and ToJson override the base's, so a call through a
// TBaseResultModel reference reaches the full set of fields.
#define LUMORA_MODELO_BASE(Classe, LISTA)  \
  class Classe : public TBaseResultModel { \
   public:                                 \
    LISTA(LUMORA_CAMPO_DECL)               \
    void FromJson(const QJsonObject& o) override; \
    QString ToJson() const override;       \
  };
// Produces a plain class without virtual methods, with the same two calls as the others; the list
// templates need no more than these and a default constructor.
#define LUMORA_MODELO(Classe, LISTA)       \
  class Classe {                           \
   public:                                 \
    LISTA(LUMORA_CAMPO_DECL)               \
    void FromJson(const QJsonObject& o);   \
    QString ToJson() const;                \
  };

// These come before TClienteLumoraResult, which holds them by value in its lists.
LUMORA_MODELO_BASE(TTelefoneResultModel, LUMORA_TELEFONE)
LUMORA_MODELO_BASE(TEnderecoResultModel, LUMORA_ENDERECO)
LUMORA_MODELO_BASE(TRedeResultModel, LUMORA_REDE)
LUMORA_MODELO_BASE(TCampanhaOpcionalResultModel, LUMORA_CAMPANHA)
LUMORA_MODELO_BASE(TCampoCadastroResultModel, LUMORA_CAMPO)
LUMORA_MODELO(TPontosVencerResultModel, LUMORA_PONTOS)
LUMORA_MODELO(TFinalidadeResultModel, LUMORA_FINALIDADE)

#define LUMORA_CLIENTE(X)                                                                                            \
  X(bool, Resultado) X(QString, Mensagem) X(QString, ClienteCadastrado) X(int, Id) X(int, CustomerInfoId)           \
  X(QString, Documento) X(QString, NumeroFidelidade) X(QString, DataCriacao) X(QString, DataUltimaModificacao)      \
  X(QString, Nome) X(QString, Documento2) X(QString, DataNascimento) X(int, Sexo) X(QString, NextExpirationDate)    \
  X(int, EstadoCivil) X(QString, Profissao) X(double, SaldoAtual) X(double, SaldoEmProcessamento)                   \
  X(double, SaldoMonetarioEmProcessamento) X(bool, Fidelizado) X(int, IdPrograma) X(QString, NomeProgramaFidelidade) \
  X(bool, OcultaMensagemFidelidade) X(bool, EnviaCadastroVendedor) X(bool, RateioDescontoVitrine)                   \
  X(QString, CategoriaFidelidade) X(QString, CategoriaCliente) X(double, ValorMinimoCompra) X(bool, PontuacaoPorVenda) \
  X(QString, DataAdesao) X(bool, ResgateDesconto) X(bool, ResgateProduto) X(bool, ResgateCreditoDesconto)           \
  X(double, ValorPonto) X(double, SaldoMinimoPontos) X(bool, PermiteCredito) X(bool, PermiteResgate)                \
  X(bool, PermiteResgateProduto) X(bool, SenhaNoResgate) X(bool, SenhaNoCredito) X(double, ValorLimiteDesconto)     \
  X(bool, CadastroAlterado) X(bool, PossuiApp) X(bool, SmsToken) X(bool, PossuiCampanhaRemarcacao)                 \
  X(bool, SugereResgateFinalidade) X(double, SaldoCredito) X(bool, PermiteResgateValeCredito)                       \
  X(QString, WebserviceSaldoTroca) X(QString, Nsu) X(bool, GiftBloqueioResgate)

class TClienteLumoraResult : public TBaseResultModel {
 public:
  // Resultado and Mensagem from this list stand beside the inherited Result and Message. They are
  // separate members, read and written independently, so setting one pair does not touch the
  // other.
  LUMORA_CLIENTE(LUMORA_CAMPO_DECL)
  QList<TTelefoneResultModel> Telefones;
  QList<TEnderecoResultModel> Enderecos;
  QList<TRedeResultModel> Redes;
  QList<TCampanhaOpcionalResultModel> CampanhasOpcionais;
  QList<TCampoCadastroResultModel> CamposCadastro;
  QList<TPontosVencerResultModel> PontosVencer;
  // Plain texts, not models, so they are read and written apart from the list templates.
  QStringList MensagensExibir;
  QList<TFinalidadeResultModel> Finalidades;
  void FromJson(const QJsonObject& o) override;
  QString ToJson() const override;
};

// UtilizaLumora is text, not a bool: a reply carrying a JSON true would leave it empty, while "S"
// or a number is taken over as text. The model has no base members, so a Result in the reply is
// ignored.
#define LUMORA_CONFIGURACAO(X)                                                                                    \
  X(int, Empresa) X(int, Revenda) X(int, TenantId) X(QString, ClientId) X(QString, DateLastSync)                 \
  X(QString, DateLastPayload) X(QString, Email) X(QString, Senha) X(QString, Token) X(QString, TokenExpirationDate) \
  X(QString, UtilizaLumora) X(QString, StatusUltimoEnvio) X(int, Ambiente)
// The credentials (Email, Senha, Token) are kept in memory only.
LUMORA_MODELO(TLumoraConfiguracaoModel, LUMORA_CONFIGURACAO)

#define LUMORA_PAYLOAD(X)                                                                                      \
  X(QString, documentoFidelidade) X(QString, codigoLoja) X(QString, codigoVendedor) X(bool, consultaCompleta)  \
  X(QString, categoria) X(QString, numeroFidelidade) X(bool, validDocument)                                    \
  X(bool, considerarTransacoesPendestesSaldo) X(bool, retornaFinalidadesAceite) X(QString, categoriaVenda)
LUMORA_MODELO(TLumoraConsultaClientePayload, LUMORA_PAYLOAD)

class TLumoraConsultaClienteRequest {
 public:
  // Written as a nested object ahead of the two numbers:
  // {"Payload":{...},"Empresa":1,"Revenda":2}.
  TLumoraConsultaClientePayload Payload;
  int Empresa = 0;
  int Revenda = 0;
  QString ToJson() const;
};

// CodigoLoja is text while the others are numbers, so store 5 is written in quotes:
// {"Empresa":1,"Revenda":2,"CodigoCliente":77,"CodigoLoja":"5"}.
#define LUMORA_CADASTRO(X) X(int, Empresa) X(int, Revenda) X(int, CodigoCliente) X(QString, CodigoLoja)
LUMORA_MODELO(TLumoraCadastraClienteRequestModel, LUMORA_CADASTRO)
