// The posting of a parts invoice: the counter attendance closed by its note and the boutique document.
#include "parts/dmPecaServer.h"

#include "parts/dmPecaServerTransacionaInterno.h"
#include "platform/numeracao/Numeracao.h"

// ============================================================================================
// Counter attendance
// ============================================================================================

void TdmPecaServer::FechaBalcao(TComandosNota& c, TNotaPostagem& n) {
  // Applies only when a parameter row exists and its flag is not S. The copy is called before the
  // delete, which removes every item of this attendance, and it runs on the same connection, so
  // both are undone together if the posting fails.
  if (n.ParametroExiste && n.MaisDeUmaTributacao != QLatin1String("S")) {
    CopiaItensBalcaoNFEmitida(c.Conexao(), n.Empresa, -1, QString::number(n.Contato), n.Revenda);
    c.Executa(QStringLiteral("delete from PEC_PECA_BALCAO where EMPRESA = ? and REVENDA = ? and ATENDE_BALCAO = ?"),
              {n.Empresa, n.Revenda, n.Contato});
  }
  // The closing date is the processing date passed to the posting, not the database's date held in
  // n.DataBanco.
  const QDate hoje = DateTimeToQDate(n.Processamento);
  // Company, dealership and contact in the order used by the statements below. The first update
  // puts the date in front, because its question mark comes first.
  const QVariantList contato{n.Empresa, n.Revenda, n.Contato};
  // This update, the next one and the query all require ORIGEM = 'P'. A contact of another origin
  // stays open, although its counter items may already have been removed above.
  c.Executa(
      QStringLiteral("update CAC_CONTATO set SITUACAO = 'F', RESULTADO = 'R', DTA_FECHAMENTO = ? where EMPRESA = ? "
                     "and REVENDA = ? and CONTATO = ? and ORIGEM = 'P'"),
      QVariantList{hoje} + contato);
  c.Executa(
      QStringLiteral("update OFI_ATENDIMENTO set SITUACAO = 9 where EMPRESA = ? and REVENDA = ? and CONTATO = ? and "
                     "ORIGEM = 'P'"),
      contato);
  QSqlQuery& q = c.Consulta(QStringLiteral("select USUARIO_ABRIU, FORMA_CONTATO from CAC_CONTATO where EMPRESA = ? and "
                                           "REVENDA = ? and CONTATO = ? and ORIGEM = 'P'"),
                            contato);
  // The zeros stand for "not found". With no row, or with either column null, the test below fails
  // and no follow-up record is written.
  int abriu = 0, forma = 0;
  if (q.next()) {
    abriu = q.value(0).toInt();
    forma = q.value(1).toInt();
  }
  q.finish();
  if (abriu > 0 && forma > 0) {
    // The contact's highest + 1, drawn through the numbering routine in the posting's transaction.
    NumeraPecas(c,
                {QStringLiteral("CAC_PROVIDENCIA"), QStringLiteral("PROVIDENCIA"),
                 {QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("CONTATO")}, contato,
                 QStringLiteral("a providência do contato %1").arg(contato.value(2).toInt())},
                [&](int prov) {
                  // Runs with the number the routine supplies. Eight values fill eight question
                  // marks: the three of the contact, then number, opener, form, date and the
                  // opener again, who is thus both the user and the one it is forwarded to.
                  c.Executa(QStringLiteral("insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, "
                                           "USUARIO, FORMA_CONTATO, TIPO_PROVIDENCIA, SUB_TIPO_PROVIDENCIA, "
                                           "DTA_PROVIDENCIA, DES_PROVIDENCIA, ATIVO_PASSIVO, USUARIO_ENCAMINHADO) "
                                           "values (?, ?, ?, ?, ?, ?, 'F', 'N', ?, 'VENDA EXECUTADA', 'P', ?)"),
                            contato + QVariantList{prov, abriu, forma, hoje, abriu});
                });
  }
}

// ============================================================================================
// Boutique document
// ============================================================================================

// The header of the boutique stock document of a posting: the session's company, dealership,
// processing date and user, kind 'A'.
void TdmPecaServer::InsereCapaBoutique(TComandosNota& c, const QString& Observacao, const QString& EntradaSaida,
                                       const TNotaPostagem& n) {
  // The document number must already be in n, and PostaNota calls this before the lines so that
  // the header exists ahead of its items. Without an Aplicacao the date comes from the posting's
  // own processing date.
  c.Executa(QStringLiteral("insert into PEC_BOUTIQUE_CAPA (EMPRESA, REVENDA, DOCUMENTO, DATA_EMISSAO, USUARIO, TIPO, "
                           "ENTRADA_SAIDA, OBSERVACAO) values (?, ?, ?, ?, ?, 'A', ?, ?)"),
            {n.EmpresaSessao, n.RevendaSessao, n.DocumentoBoutique,
             DateTimeToQDate(Aplicacao ? Aplicacao->DataProcessamento() : n.Processamento), n.Usuario, EntradaSaida,
             Observacao});
}

// One line of that document: the line's order as the sequence, the quantity with its sign.
void TdmPecaServer::InsereItemBoutique(TComandosNota& c, const TNotaPostagem& n, int Sequencia, double Quantidade,
                                       int ItemEstoque) {
  // Uses the same company, dealership and document as the header, which ties the line to it. The
  // quantity is stored exactly as received, so the caller must already have given it its sign. The
  // item is bound before the quantity, the reverse of the parameter order.
  c.Executa(QStringLiteral("insert into PEC_BOUTIQUE_ITEM (EMPRESA, REVENDA, DOCUMENTO, SEQUENCIA, ITEM_ESTOQUE, "
                           "QUANTIDADE) values (?, ?, ?, ?, ?, ?)"),
            {n.EmpresaSessao, n.RevendaSessao, n.DocumentoBoutique, Sequencia, ItemEstoque, Quantidade});
}
