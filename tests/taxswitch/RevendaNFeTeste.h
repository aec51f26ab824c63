#pragma once
// The synthetic dealership (company 1, dealership 1, see tools/bench/GeradorRevendaSintetica.h),
// or another dealership of company 1 with its own customer and adjustment transaction, made
// ready to print its adjustment invoice and issue it as NF-e 4.00 in homologation against the
// local tax authority on 127.0.0.1: the emitter's register, the NF-e settings and services
// of its state, the test certificate, the invoice form (NF-e, series 3) and its numbering, the
// adjustment transaction (A90 by default) as an adjustment NF-e with its CST, the parts department sending
// the NF-e e-mail with the DANFE PDF, the dealership's own customer with its addresses, the
// accounting accounts of the posting and the session user's access. No gtest here: the
// benchmark uses it too.
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

struct TRevendaNFeLocal {
  QString PastaXsd;             // the official schemas (refdata/xsd)
  QString PastaNfeEmitida;      // where "<key>-nfe.xml" is written
  QString UrlAutoridade;        // "https://127.0.0.1:<port>" of sefazlocal
  QString Certificado;          // the dealership's A1 certificate (PKCS#12)
  QString SenhaCriptografada;   // its password as the register keeps it (Criptografa)
  int PortaSmtp = 0;            // the local SMTP server (0: the NF-e e-mail is off)
  QString SenhaSmtpCriptografada;
  int PrimeiroNumero = 1;       // the first number of the invoice form
  bool Sincrono = true;         // the state's sending mode ("1" synchronous, "0" asynchronous)
  QString EmailCliente = QStringLiteral("fiscal@revenda.com.br");
  int Revenda = 1;                            // the dealership (of company 1)
  int Cliente = 1;                            // its own customer (GER_REVENDA.CLIENTE)
  QString Transacao = QStringLiteral("A90");  // the adjustment transaction
};

// The statements of the setup, in order; the values bound to each.
inline bool PreparaRevendaNFe(QSqlDatabase& Banco, const TRevendaNFeLocal& C, QString* Erro) {
  const QString ws = C.UrlAutoridade + QStringLiteral("/ws/");
  const QList<QPair<QString, QVariantList>> comandos = {
      {QStringLiteral("UPDATE GER_EMPRESA SET TIPOINT_NFE = NULL WHERE EMPRESA = 1"), {}},
      {QStringLiteral(
           "UPDATE GER_REVENDA SET NOME = 'Revenda Teste', RAZAO_SOCIAL = 'Revenda de Veículos Teste Ltda', "
           "CNPJ = '11.222.333/0001-81', INSC_ESTADUAL = '253.346.251', UF = 'SC', LOGRADOURO = 'Avenida das "
           "Concessionárias', NUMERO_ENDERECO = '1500', BAIRRO = 'Centro', COD_MUNICIPIO = 4205407, MUNICIPIO = "
           "'Florianópolis', CEP = '88010-000', TELEFONE = '(48) 3333-4444', CRT = '3', NFE_AMBIENTE = 2, "
           "PATH_SCHEMA_NFE = ?, PASTA_NFE_EMITIDA = ?, IMPRIME_NF_AJUSTE_INV = 'S', USA_NFE = 'S', "
           "MODELO_NFPECAS = 10, NFE_UF_NORMAL = 'SC', FUSO_HORARIO = 180, ATIVA_DPEC_AUTOMATICO = 'N', "
           "NFE_TIPO_CONTINGENCIA = 'D', WS_RECEPCAO_DPEC_HOM = ?, PATH_CERTIFICADO = ?, PASSWORD_CERTIFICADO = ?, "
           "NFE_CERTIFICADO = '1', NFE_ENVIA_EMAIL = ?, NFE_SERVIDOR_EMAIL = '127.0.0.1', NFE_PORTA_EMAIL = ?, "
           "NFE_USUARIO_EMAIL = 'usuario', NFE_SENHA_EMAIL = ?, NFE_UTILIZA_SSL_EMAIL = 'S', "
           "NFE_REQUER_TLS_EMAIL = 'S', READTIMEOUT = 0, NFE_EMAIL_ENVIO = 'nfe@revenda.com.br', "
           "NFE_ASSUNTO_EMAIL = 'NF-e @NUMERO_NOTA@ de @DATA_EMISSAO@', NFE_MENSAGEM_EMAIL = 'Prezado "
           "@NOME_CLIENTE@,<@$><@#>segue a NF-e @CHAVE_NOTA@.', NFE_ENVIA_PDF = 'S' WHERE EMPRESA = 1 AND "
           "REVENDA = ?"),
       {C.PastaXsd, C.PastaNfeEmitida, ws + QStringLiteral("SCERecepcaoRFB"), C.Certificado, C.SenhaCriptografada,
        C.PortaSmtp > 0 ? QStringLiteral("S") : QStringLiteral("N"), QString::number(C.PortaSmtp),
        C.SenhaSmtpCriptografada, C.Revenda}},
      {QStringLiteral("UPDATE OR INSERT INTO GER_ESTADO (UF, COD_UF) VALUES ('SC', 42) MATCHING (UF)"), {}},
      {QStringLiteral(
           "INSERT INTO GER_NFE_WEBSERVICE (WS_UF, VERSAO, TIPO_SINCRONIA, ATIVO, TEMPO_MAX_RETORNO_SEFAZ, "
           "HOM_NFERECEPCAO, HOM_NFERETRECEPCAO, HOM_NFECANCELAMENTO, HOM_NFEINUTILIZACAO, "
           "HOM_NFECONSULTAPROTOCOLO, HOM_NFESTATUSSERVICO, HOM_NFEEVENTO, HOM_CARTA_CORRECAO) VALUES ('SC', "
           "'4.00', ?, 'S', 3, ?, ?, ?, ?, ?, ?, ?, ?)"),
       {C.Sincrono ? QStringLiteral("1") : QStringLiteral("0"), ws + QStringLiteral("NFeAutorizacao4"),
        ws + QStringLiteral("NFeRetAutorizacao4"), ws + QStringLiteral("NFeRecepcaoEvento4"),
        ws + QStringLiteral("NFeInutilizacao4"), ws + QStringLiteral("NFeConsultaProtocolo4"),
        ws + QStringLiteral("NFeStatusServico4"), ws + QStringLiteral("NFeRecepcaoEvento4"),
        ws + QStringLiteral("NFeRecepcaoEvento4")}},
      {QStringLiteral("UPDATE OR INSERT INTO GER_FORMULARIO_CAPA (EMPRESA, FORMULARIO, NF_E, SERIE) VALUES (1, 10, "
                      "'S', '3') MATCHING (EMPRESA, FORMULARIO)"),
       {}},
      {QStringLiteral("INSERT INTO GER_NUMERADOR (EMPRESA, REVENDA, NUMERADOR, TABELA, PROXIMO_NUMERO) VALUES (1, ?, "
                      "'NUMERO_NOTA_10', 'FAT_MOVIMENTO_CAPA', ?)"),
       {C.Revenda, C.PrimeiroNumero}},
      {QStringLiteral(
           "UPDATE FAT_CLIENTE SET NOME = 'Revenda de Veículos Teste Ltda', UF = 'SC', LOGRADOURO = 'Avenida das "
           "Concessionárias', NUMERO_ENDERECO = '1500', BAIRRO = 'Centro', COD_MUNICIPIO = 4205407, MUNICIPIO = "
           "'Florianópolis', CEP = '88010000', E_MAIL_TRABALHO = ? WHERE CLIENTE = ?"),
       {C.EmailCliente, C.Cliente}},
      {QStringLiteral("INSERT INTO FAT_PESSOA_JURIDICA (CLIENTE, CGC, INSCRICAO_ESTADUAL) VALUES (?, "
                      "'11222333000181', '253346251')"),
       {C.Cliente}},
      {QStringLiteral("UPDATE FAT_TIPO_TRANSACAO SET DES_TIPO_TRANSACAO = 'Ajuste de estoque - ICMS-ST para ICMS "
                      "normal', FINALIDADE_NFE = '3' WHERE TIPO_TRANSACAO = ?"),
       {C.Transacao}},
      {QStringLiteral("INSERT INTO GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, DES_CODIGO_TRIBUTACAO, "
                      "SUBSTITUICAO, CODIGO_CST, ORIGEM) VALUES (1, 90, 'Outras', 'N', '090', '0')"),
       {}},
      {QStringLiteral("UPDATE FAT_TRANSACAO_TRIBUTACAO SET CODIGO_TRIBUTACAO = 90 WHERE TIPO_TRANSACAO = ?"),
       {C.Transacao}},
      {QStringLiteral("INSERT INTO GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, DES_DEPARTAMENTO, NOME, "
                      "IDENTIFICACAO, NFE_ENVIA_PDF) VALUES (1, ?, 4, 'Peças', 'PECAS', 'B', 'S')"),
       {C.Revenda}},
      {QStringLiteral("UPDATE OR INSERT INTO FAT_VIA_TRANSPORTE VALUES (1, 'RODOVIARIO')"), {}},
      {QStringLiteral("UPDATE OR INSERT INTO GER_USUARIO_REVENDA (USUARIO, EMPRESA, REVENDA, PADRAO) VALUES (7, 1, ?, "
                      "'S')"),
       {C.Revenda}},
      {QStringLiteral("INSERT INTO CTB_CONTA_INTEGRACAO VALUES (1, 0, 'ICMS', '1.1.05.001', '1.1.04.001')"), {}},
      {QStringLiteral("INSERT INTO CTB_CONTA_INTEGRACAO VALUES (1, 0, 'NOTA', '1.1.04.001', '3.1.01.001')"), {}},
  };
  for (const auto& [sql, valores] : comandos) {
    QSqlQuery q(Banco);
    bool ok = q.prepare(sql);
    for (int i = 0; ok && i < valores.size(); ++i) q.bindValue(i, valores[i]);
    if (!ok || !q.exec()) {
      if (Erro) *Erro = q.lastError().text() + QStringLiteral(" - ") + sql;
      return false;
    }
  }
  return true;
}
