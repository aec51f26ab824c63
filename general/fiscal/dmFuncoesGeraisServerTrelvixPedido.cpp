// TdmFuncoesGeraisServer: the payment hub's pre-checkout order of a service order or of a counter
// attendance, and the payment-link e-mail.
#include <QDate>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

#include "core/Aplicacao.h"
#include "general/EmailQuarn.h"
#include "general/dmGeralServer.h"
#include "general/fiscal/TrelvixHttp.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "general/functions/dmFuncoesGeraisServerSQL.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "util/QelUtils.h"

// Turns a sale into one JSON document for the hub and, in a separate call, mails the payment link.
// PreCheckoutTrelvix drives the first part: it draws an order number, lets the MontaJson methods
// each build a fragment as text, joins the fragments, posts them and puts the order number into
// the answer. The items builder reports a missing description through the field sPvErroTrelvix,
// which must be cleared before it runs and tested after it. Type "B" selects the counter
// attendance throughout, so the number passed as pNroOs is then a contact and not a service order.
// EnviaEmailTrelvix reads its own mail settings and needs nothing from the checkout but the
// address the caller passes.
Q_LOGGING_CATEGORY(lcTrelvixPedido, "quarn.general.trelvix")

namespace {

QString HojeTrelvix() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

// A null or unreadable date gives an empty string, so the member is still sent, with an empty
// text.
QString DataTrelvix(const QVariant& v) {
  const QDate d = v.toDate();
  return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// The value must already be valid JSON, quotes included: name "amount" with value 10 gives
// "amount":10. The name is not escaped, so pass plain literals.
QString MembroTrelvix(const char* nome, const QString& valorJson) {
  return QLatin1Char('"') + QLatin1String(nome) + QStringLiteral("\":") + valorJson;
}

// A column missing from the packet reads as empty instead of raising an error; ValorTrelvix does
// the same with 0.
QString CampoTrelvix(const TClientDataSet& cds, const char* nome) {
  const TField* f = cds.FindField(QString::fromLatin1(nome));
  return f ? f->AsString() : QString();
}

double ValorTrelvix(const TClientDataSet& cds, const char* nome) {
  const TField* f = cds.FindField(QString::fromLatin1(nome));
  return f ? f->AsFloat() : 0.0;
}

}  // namespace

// Returns a JSON array, "[]" for an empty packet. The returned text is usable only if
// sPvErroTrelvix is still empty afterwards.
QString TdmFuncoesGeraisServer::MontaJsonItensTrelvix(const TDataPacket& pDatasetItens) {
  TClientDataSet cds;
  cds.SetData(pDatasetItens);
  cds.Open();
  QStringList linhas;
  for (cds.First(); !cds.Eof(); cds.Next()) {
    const QString descricao = CampoTrelvix(cds, "DES_ITEM");
    // Sets the flag and goes on; the array is still completed, and PreCheckoutTrelvix then
    // discards it. The flag is not cleared here, so an old error would stick.
    if (descricao.trimmed().isEmpty()) sPvErroTrelvix = QStringLiteral("Erro: Peça/Serviço sem descrição informada");
    QString d = descricao;
    // Double quotes, common as inch marks in part names, are turned into spaces before the text is
    // encoded: Tubo 3" is sent as Tubo 3 and a space.
    d.replace(QLatin1Char('"'), QLatin1Char(' '));
    // Code, description and amounts come from the row; category and sku are the same constants for
    // each item, and createdAt is today's date.
    linhas << QLatin1Char('{') +
                  QStringList{MembroTrelvix("code", trelvix::JsonTexto(CampoTrelvix(cds, "COD_ITEM"))),
                              MembroTrelvix("description", trelvix::JsonTexto(d)),
                              MembroTrelvix("quantity", trelvix::JsonValor(ValorTrelvix(cds, "QTDE"))),
                              MembroTrelvix("unitAmount", trelvix::JsonValor(ValorTrelvix(cds, "VAL_UNITARIO"))),
                              MembroTrelvix("subTotal", trelvix::JsonValor(ValorTrelvix(cds, "VAL_TOTAL"))),
                              MembroTrelvix("discontAmount", trelvix::JsonValor(ValorTrelvix(cds, "VAL_DESCONTO"))),
                              MembroTrelvix("category", QStringLiteral("\"517\"")),
                              MembroTrelvix("sku", QStringLiteral("\"CDG2345\"")),
                              MembroTrelvix("createdAt", trelvix::JsonTexto(HojeTrelvix()))}
                      .join(QLatin1Char(',')) +
                  QLatin1Char('}');
  }
  return QLatin1Char('[') + linhas.join(QLatin1Char(',')) + QLatin1Char(']');
}

// PARCELA goes into the JSON as it stands, without quotes or conversion, so the column has to hold
// a plain number. Each row of the packet becomes one instalment option.
QString TdmFuncoesGeraisServer::MontaJsonPagamentoTrelvix(const TDataPacket& pDatasetPagamentos) {
  TClientDataSet cds;
  cds.SetData(pDatasetPagamentos);
  cds.Open();
  QStringList parcelas;
  for (cds.First(); !cds.Eof(); cds.Next())
    parcelas << QLatin1Char('{') +
                    QStringList{MembroTrelvix("installment", CampoTrelvix(cds, "PARCELA").trimmed()),
                                MembroTrelvix("amount", trelvix::JsonValor(ValorTrelvix(cds, "VALOR"))),
                                MembroTrelvix("withInterest", QStringLiteral("false"))}
                        .join(QLatin1Char(',')) +
                    QLatin1Char('}');
  return QLatin1Char('[') + parcelas.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Returns two members, customer and address, without braces around them, so the caller can join
// them straight into the outer object.
QString TdmFuncoesGeraisServer::MontaJsonClienteTrelvix(int pEmpresa, int pRevenda, const QString& pEmailCliente,
                                                        const QString& pTipo, int pNroOs) {
  const bool balcao = pTipo == QLatin1String("B");
  // Table source and filter are chosen by the same flag and must stay a pair, because the filter
  // uses the aliases of its source. Both sources define CLI and end in a space, since more SQL is
  // appended directly.
  const QString origem =
      balcao ? QStringLiteral("CAC_CONTATO CON inner join FAT_CLIENTE CLI on CLI.CLIENTE = CON.CLIENTE ")
             : QStringLiteral("OFI_ORDEM_SERVICO OS inner join CAC_CONTATO CON on CON.EMPRESA = OS.EMPRESA and "
                              "CON.REVENDA = OS.REVENDA and CON.CONTATO = OS.CONTATO inner join FAT_CLIENTE CLI on "
                              "CLI.CLIENTE = CON.CLIENTE ");
  const QString filtro = balcao ? QStringLiteral("CON.EMPRESA = ? and CON.REVENDA = ? and CON.CONTATO = ?")
                                : QStringLiteral("OS.EMPRESA = ? and OS.REVENDA = ? and OS.NRO_OS = ?");
  // The columns are read by position below, so a new one belongs at the end. The left joins keep a
  // client who has just one of the two person records; the date is then that of birth or of
  // foundation.
  const QVariantList l = FuncoesGeraisSQL::PrimeiraLinha(
      QStringLiteral("select CLI.NOME, CLI.CLIENTE, CLI.DTA_CADASTRO, CLI.FISJUR, FPF.CPF, coalesce(FPF.DTA_NASCIMENTO, "
                     "FPJ.DTA_FUNDACAO) as DTA_NASC, CLI.DDD_TELEFONE, CLI.TELEFONE, CLI.DDD_CELULAR, CLI.CELULAR, "
                     "case when CLI.ENDERECO_COBRANCA = 2 then CLI.CEP_COBRANCA else CLI.CEP_ENTREGA end as CEP, "
                     "case when CLI.ENDERECO_COBRANCA = 2 then CLI.LOGRADOURO_COBRANCA else CLI.LOGRADOURO_ENTREGA "
                     "end as LOGRADOURO, case when CLI.ENDERECO_COBRANCA = 2 then CLI.MUNICIPIO_COBRANCA else "
                     "CLI.MUNICIPIO_ENTREGA end as MUNICIPIO, case when CLI.ENDERECO_COBRANCA = 2 then "
                     "CLI.UF_COBRANCA else CLI.UF_ENTREGA end as UF, FPJ.CGC from ") +
          origem +
          QStringLiteral("left join FAT_PESSOA_FISICA FPF on FPF.CLIENTE = CLI.CLIENTE left join FAT_PESSOA_JURIDICA "
                         "FPJ on FPJ.CLIENTE = CLI.CLIENTE where ") +
          filtro,
      {pEmpresa, pRevenda, pNroOs});
  // An index outside the row gives an empty text, so a query without a result yields a customer
  // with blank fields and no exception.
  const auto t = [&l](int i) { return l.value(i).toString().trimmed(); };
  // CGCCPF: the CPF and the CNPJ read as numbers (0 when absent), added.
  const auto numeroTrelvix = [](const QString& t) {
    // Keeps digits only, so the punctuation of a formatted number does not matter; a text without
    // digits counts as 0.
    QString d;
    for (const QChar c : t)
      if (c.isDigit()) d += c;
    return d.toLongLong();
  };
  // Column 4 is the CPF and column 14 the CGC. When one of them is absent it adds 0 and the sum is
  // simply the other.
  const QString numero = QString::number(numeroTrelvix(t(4)) + numeroTrelvix(t(14)));
  // Reading the number dropped its leading zeros, and padding restores them: "012.345.678-90"
  // becomes 1234567890 and then "01234567890". A company, FISJUR "J", gets 14 digits, anyone else
  // 11.
  const QString documento = numero.rightJustified(t(3) == QLatin1String("J") ? 14 : 11, QLatin1Char('0'));
  QString cep;
  for (const QChar c : t(10))
    if (c.isDigit()) cep += c;
  // "1234567" is padded to "01234567" and then split into "01234-567". A missing postal code comes
  // out as "00000-000".
  cep = cep.rightJustified(8, QLatin1Char('0'));
  cep = cep.left(5) + QLatin1Char('-') + cep.mid(5, 3);
  // The document number is sent under two names, cpfCnpj and document. Phones are area code,
  // hyphen and number, so a client without a phone sends a lone "-".
  const QString cliente =
      QLatin1Char('{') +
      QStringList{MembroTrelvix("name", trelvix::JsonTexto(t(0))),
                  MembroTrelvix("cpfCnpj", trelvix::JsonTexto(documento)),
                  MembroTrelvix("email", trelvix::JsonTexto(pEmailCliente.trimmed())),
                  MembroTrelvix("cellPhone", trelvix::JsonTexto(t(8) + QLatin1Char('-') + t(9))),
                  MembroTrelvix("phone", trelvix::JsonTexto(t(6) + QLatin1Char('-') + t(7))),
                  MembroTrelvix("idCustomer", trelvix::JsonTexto(t(1))),
                  MembroTrelvix("birthday", trelvix::JsonTexto(DataTrelvix(l.value(5)))),
                  MembroTrelvix("document", trelvix::JsonTexto(documento)),
                  MembroTrelvix("createdAt", trelvix::JsonTexto(DataTrelvix(l.value(2))))}
          .join(QLatin1Char(',')) +
      QLatin1Char('}');
  // An array with a single address of type "both". The SQL has already picked it: the billing
  // address when ENDERECO_COBRANCA is 2, otherwise the delivery address.
  const QString endereco = QStringLiteral("[{") +
                           QStringList{MembroTrelvix("type", QStringLiteral("\"both\"")),
                                       MembroTrelvix("zipCode", trelvix::JsonTexto(cep)),
                                       MembroTrelvix("address", trelvix::JsonTexto(t(11))),
                                       MembroTrelvix("country", QStringLiteral("\"BR\"")),
                                       MembroTrelvix("city", trelvix::JsonTexto(t(12))),
                                       MembroTrelvix("state", trelvix::JsonTexto(t(13)))}
                               .join(QLatin1Char(',')) +
                           QStringLiteral("}]");
  return MembroTrelvix("customer", cliente) + QLatin1Char(',') + MembroTrelvix("address", endereco);
}

QString TdmFuncoesGeraisServer::MontaJsonVendedorTrelvix(int pEmpresa, int pRevenda, const QString& pTipo,
                                                         int pNroOs) {
  const bool balcao = pTipo == QLatin1String("B");
  // Table and key column are swapped in through %1 and %2 while the alias stays OS for both kinds,
  // so the rest of the statement need not change. The values themselves go in as parameters.
  const QVariantList l = FuncoesGeraisSQL::PrimeiraLinha(
      QStringLiteral("select VEN.VENDEDOR, VEN.NOME from %1 OS inner join OFI_ATENDIMENTO ATE on ATE.EMPRESA = "
                     "OS.EMPRESA and ATE.REVENDA = OS.REVENDA and ATE.CONTATO = OS.CONTATO inner join FAT_VENDEDOR "
                     "VEN on VEN.EMPRESA = ATE.EMPRESA and VEN.REVENDA = ATE.REVENDA and VEN.VENDEDOR = ATE.VENDEDOR "
                     "where OS.EMPRESA = ? and OS.REVENDA = ? and OS.%2 = ?")
          .arg(balcao ? QStringLiteral("CAC_CONTATO") : QStringLiteral("OFI_ORDEM_SERVICO"),
               balcao ? QStringLiteral("CONTATO") : QStringLiteral("NRO_OS")),
      {pEmpresa, pRevenda, pNroOs});
  // An attendance without a seller leaves the seller's members empty; the hub decides.
  QStringList m;
  if (!l.isEmpty()) {
    m << MembroTrelvix("idSeller", trelvix::JsonTexto(l.value(0).toString().trimmed()))
      << MembroTrelvix("name", trelvix::JsonTexto(l.value(1).toString().trimmed()));
  }
  // A fixed date, present even when no seller was found, so the object has at least one member.
  m << MembroTrelvix("createdAt", QStringLiteral("\"2000-01-01\""));
  return QLatin1Char('{') + m.join(QLatin1Char(',')) + QLatin1Char('}');
}

// Returns the hub's answer, an error text from the hub, or the items error; an exception leaves
// the method for a refused address, a missing server module or a failure that is not a protocol
// error.
QString TdmFuncoesGeraisServer::PreCheckoutTrelvix(int pEmpresa, int pRevenda, int pNroOs, const QString& pToken,
                                                   const QString& pEmailCliente, double pValTotal,
                                                   double pValDesconto, const TDataPacket& pDatasetPagamentos,
                                                   const TDataPacket& pDatasetItens, const QString& pTipo) {
  // The address and shop come from the session's dealership, while the order key and the client
  // and seller queries use the arguments.
  CarregaParametrosTrelvix(Aplicacao ? Aplicacao->Empresa() : 0, Aplicacao ? Aplicacao->Revenda() : 0);
  // Checked before the sequence is advanced, so a refused address uses up no number.
  if (const QString recusa = trelvix::EnderecoRecusado(FUrlEnvioPagtoTrelvix); !recusa.isEmpty()) {
    GravaLogTrelvix(QString());
    GravaLogTrelvix(QStringLiteral("===== Inicio Pré-Checkout Trelvix===="));
    GravaLogTrelvix(recusa);
    GravaLogTrelvix(QStringLiteral("===== Fim Pré-Checkout Trelvix ====="));
    GravaLogTrelvix(QString());
    throw Exception(recusa);
  }
  TCustomIdHTTP http;
  trelvix::PreparaCliente(http, QStringLiteral("application/json, text/plain; q=0.9, text/html;q=0.8,"), pToken);
  http.SetContentType(QStringLiteral("application/json"));
  // One sequence for the whole database, advanced by every call (also when the hub refuses).
  if (!dmGeralServer) throw Exception(QStringLiteral("Módulo geral do servidor não criado."));
  const int sequencia = dmGeralServer->BuscaProximoNumero(1, 1, QStringLiteral("OFI_ORDEM_SERVICO"),
                                                          QStringLiteral("NUMERACAO_TRELVIX"), nullptr, 1);
  // For company 1, dealership 2, order 345 and sequence 78 the key is "1_2_345" and the order sent
  // is "1_2_345_78". The sequence gives each new attempt for the same service order its own
  // number.
  const QString chave = QStringLiteral("%1_%2_%3").arg(pEmpresa).arg(pRevenda).arg(pNroOs);
  const QString pedido = chave + QLatin1Char('_') + QString::number(sequencia);
  // Encoded once here; the result already has its quotes and is used for two members below.
  const QString loja = trelvix::JsonTexto(FUrlLojaTrelvix);
  QString resultado;
  // MontaJsonItensTrelvix sets this field but does not reset it, so an error from an earlier call
  // would block this one.
  sPvErroTrelvix.clear();
  const QString itens = MontaJsonItensTrelvix(pDatasetItens);
  // With an item lacking its description nothing is posted, but the sequence number has been spent
  // already.
  if (sPvErroTrelvix.isEmpty()) {
    // The literal is a finished JSON array and goes in as a value without further encoding.
    static const char* const bandeiras = R"(["AMX","AVI","BNC","CAB","CDZ","CUP","DCI","ELO","HIP","JCB","MCI","SIC","SOR","VIS"])";
    // The totals are taken from the arguments, not summed from the items, so the caller has to
    // keep the two consistent.
    const QString ordem =
        QLatin1Char('{') +
        QStringList{MembroTrelvix("merchantOrderId", trelvix::JsonTexto(pedido)),
                    MembroTrelvix("totalAmount", trelvix::JsonValor(pValTotal)),
                    MembroTrelvix("shippingAmount", trelvix::JsonValor(0)),
                    MembroTrelvix("taxAmount", trelvix::JsonValor(0)),
                    MembroTrelvix("discontAmount", trelvix::JsonValor(pValDesconto)),
                    MembroTrelvix("purchasedAt", trelvix::JsonTexto(HojeTrelvix())), MembroTrelvix("itemsOrder", itens)}
            .join(QLatin1Char(',')) +
        QLatin1Char('}');
    const QString credito = QLatin1Char('{') + MembroTrelvix("acceptedBrand", QString::fromLatin1(bandeiras)) +
                            QLatin1Char(',') +
                            MembroTrelvix("installments", MontaJsonPagamentoTrelvix(pDatasetPagamentos)) +
                            QLatin1Char('}');
    // MontaJsonClienteTrelvix stands in this list without a member name because it returns its two
    // members ready named.
    const QString documento =
        QLatin1Char('{') +
        QStringList{MembroTrelvix("urlReturn", QStringLiteral("\"\"")), MembroTrelvix("urlShoppingCart", loja),
                    MembroTrelvix("urlPaymentTimer", loja), MembroTrelvix("order", ordem),
                    MontaJsonClienteTrelvix(pEmpresa, pRevenda, pEmailCliente, pTipo, pNroOs),
                    MembroTrelvix("credit", credito),
                    MembroTrelvix("seller", MontaJsonVendedorTrelvix(pEmpresa, pRevenda, pTipo, pNroOs))}
            .join(QLatin1Char(',')) +
        QLatin1Char('}');
    GravaLogTrelvix(QString());
    GravaLogTrelvix(QStringLiteral("===== Inicio Pré-Checkout Trelvix===="));
    GravaLogTrelvix((pTipo == QLatin1String("B") ? QStringLiteral("Atendimento: [") : QStringLiteral("NroOS: [")) +
                    chave + QStringLiteral("]"));
    GravaLogTrelvix(QStringLiteral("Token: [") + trelvix::Mascara(pToken) + QStringLiteral("]"));
    GravaLogTrelvix(QStringLiteral("Dados: [") + documento + QStringLiteral("]"));
    try {
      resultado = QString::fromUtf8(http.Post(FUrlEnvioPagtoTrelvix, documento.toUtf8()));
    } catch (const EIdHTTPProtocolException& e) {
      resultado = trelvix::TextoErro(e);
      // TextoErro can return nothing for some statuses; this makes sure the caller and the log get
      // a text.
      if (resultado.trimmed().isEmpty()) resultado = QStringLiteral("Erro desconhecido");
      GravaLogTrelvix(QStringLiteral("Erro ao Solicitar Pré-Checkout Trelvix [") +
                      trelvix::SemSegredos(resultado, {pToken}) + QStringLiteral("]"));
    } catch (...) {
      // The closing lines at the end of the method are not reached on a rethrow, so the block is
      // closed here.
      GravaLogTrelvix(QStringLiteral("Resposta: [ ]"));
      GravaLogTrelvix(QStringLiteral("===== Fim Pré-Checkout Trelvix ====="));
      GravaLogTrelvix(QString());
      throw;
    }
  } else {
    resultado = sPvErroTrelvix;
  }
  // Puts the order number in front, so that {"requestId":"r1"} becomes
  // {"merchantOrderId":"1_2_345_78","requestId":"r1"}. The caller learns the number this way, and
  // EnviaCancelTrelvix takes it as an argument. The match is literal: with a space after the brace
  // or another member first, the answer stays unchanged.
  const qsizetype p = resultado.indexOf(QLatin1String("{\"requestId\":"));
  if (p >= 0)
    resultado.insert(p + 1, QStringLiteral("\"merchantOrderId\":") + trelvix::JsonTexto(pedido) + QLatin1Char(','));
  GravaLogTrelvix(QStringLiteral("Resposta: [") + trelvix::SemSegredos(resultado, {pToken}) + QStringLiteral(" ]"));
  GravaLogTrelvix(QStringLiteral("===== Fim Pré-Checkout Trelvix ====="));
  GravaLogTrelvix(QString());
  return resultado;
}

// Returns an empty string when the mail was sent and the error text otherwise. The mail account is
// the one of the session's dealership.
QString TdmFuncoesGeraisServer::EnviaEmailTrelvix(const QString& pEmail, const QString& pUrl, const QString& pAnexo,
                                                  const QString& pNroOS, QIODevice* /*pFileStr*/,
                                                  const QString& pTipo, const QString& pStatus) {
  const int empresa = Aplicacao ? Aplicacao->Empresa() : 0;
  const int revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  const QVariantList l = FuncoesGeraisSQL::PrimeiraLinha(
      QStringLiteral("select USUARIO_EMAIL, SENHA_EMAIL, HOST_EMAIL, PORT_EMAIL, EMAIL_AGENDA, UTILIZA_SSL_EMAIL, "
                     "REQUER_TLS_EMAIL, UTILIZA_OFFICE_365, READTIMEOUT, USUARIO_RETORNO from GER_REVENDA where "
                     "EMPRESA = ? and REVENDA = ?"),
      {empresa, revenda});
  const auto t = [&l](int i) { return l.value(i).toString().trimmed(); };
  // The password is stored encrypted and is decrypted from the untrimmed column, unlike the other
  // settings, which are trimmed.
  const QString usuario = t(0), senha = Descriptografa(l.value(1).toString()), host = t(2), remetente = t(4);
  const int porta = l.value(3).toInt();
  const bool ssl = t(5) == QLatin1String("S"), tls = t(6) == QLatin1String("S"), office = t(7) == QLatin1String("S");
  // Null, zero and negative values all fall back to 10.
  const int tempo = l.value(8).toInt() <= 0 ? 10 : l.value(8).toInt();
  const QVariant retorno = l.value(9);
  const QString data = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
  const QString fantasia = Aplicacao ? Aplicacao->NomeFantasia() : QString();

  TMensagemEmail m;
  m.Corpo << QStringLiteral("Prezado(a) cliente,") << QString();
  // "R" reports a payment and is the one variant that uses pStatus; "B" sends a link for parts;
  // any other type is treated as a service order.
  if (pTipo == QLatin1String("R")) {
    m.Corpo << QStringLiteral("O pagamento, do atentimento de número ") + pNroOS +
                   QStringLiteral(" realizado em nossa concessionária, na data de ") + data + QLatin1Char(',')
            << QString() << pStatus << QString();
  } else if (pTipo == QLatin1String("B")) {
    m.Corpo << QStringLiteral("Segue em anexo link para pagamento do atentimento de número ") + pNroOS +
                   QStringLiteral(" referente a(s) peça(s) orçados por nossa concessionária na data de ") + data +
                   QLatin1Char('.')
            << QString()
            << QStringLiteral(
                   "Para sua conferência, relacionamos o(s) item(ns) solicitado(s) na página que será aberta no link.")
            << QString() << QStringLiteral("Para conferência e proceder com o pagamento, clique no link abaixo : ");
  } else {
    m.Corpo << QStringLiteral("Segue em anexo link para pagamento da Ordem de Serviço de número ") + pNroOS +
                   QStringLiteral(" referente a serviços prestados por nossa concessionária na data de ") + data +
                   QLatin1Char('.')
            << QString() << QStringLiteral("Para sua conferência, enviamos a OS em anexo neste e-mail.") << QString()
            << QStringLiteral("Para proceder com o pagamento, clique no link abaixo : ");
  }
  // Shared by all variants, so the address and the dealership's name also close the "R" message.
  m.Corpo << pUrl << QString() << fantasia;
  m.De = remetente;
  m.NomeDe = remetente;
  // Both semicolon and comma part the recipients, and blank pieces are dropped: "a;b, ,c" gives a,
  // b and c.
  for (QString e : pEmail.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
    if (!(e = e.trimmed()).isEmpty()) m.Para << e;
  m.Assunto = fantasia + (pTipo == QLatin1String("R")   ? QStringLiteral(" - Consulta Pagamento")
                          : pTipo == QLatin1String("B") ? QStringLiteral(" - Link para pagamento de peças")
                                                        : QStringLiteral(" - Link para pagamento de serviços"));
  // A file that does not exist is left out silently.
  if (!pAnexo.trimmed().isEmpty() && QFileInfo::exists(pAnexo.trimmed()))
    m.Anexos.append(TAnexoEmail{pAnexo.trimmed(), QString(), QString()});

  TEmailQuarnObject enviador;
  // The Office 365 route does not receive the SSL and TLS settings; they matter for the ordinary
  // route alone.
  const bool enviado = office ? enviador.Enviar365(host, usuario, senha, porta, m, tempo, empresa, revenda,
                                                   Aplicacao ? Aplicacao->APIQuarnKovo() : QString())
                              : enviador.Enviar(host, usuario, senha, porta, ssl, m, tempo, tls);
  if (enviado) return QString();
  QString erro = enviador.MensagemErro.isEmpty() ? QStringLiteral("Erro ao enviar e-mail.") : enviador.MensagemErro;
  // The error text is returned and may also be stored as a message, so the mail password is masked
  // before either happens.
  if (senha.size() >= 3) erro.replace(senha, QStringLiteral("*****"));
  // The failure notice goes to the user in USUARIO_RETORNO; when that column is null, the returned
  // text is the only report.
  if (!retorno.isNull() && retorno.isValid() && dmGeralServer) {
    try {
      QString texto = erro;
      // Apostrophes are removed from the stored copy; the returned text keeps them.
      texto.remove(QLatin1Char('\''));
      dmGeralServer->GravaMensagem(0, retorno.toInt(),
                                   QStringLiteral("Erro ao enviar e-mail de Pagamento via Link de Pagamento."),
                                   QStringLiteral("Ocorreu um erro ao enviar o relatório agendado \nAbaixo seguem "
                                                  "maiores detalhes sobre o ocorrido:\n") +
                                       texto);
    } catch (const std::exception& e) {
      // A notice that cannot be written must not hide the mail error, so it is just logged and the
      // method goes on to return that error.
      qCWarning(lcTrelvixPedido).noquote() << "failure notice not written:" << QString::fromUtf8(e.what());
    }
  }
  return erro;
}
