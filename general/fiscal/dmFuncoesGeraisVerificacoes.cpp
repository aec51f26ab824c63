// Dealership checks and document folders of the general-functions client: authorisation of the
// operation's entry notes, the payment condition of a contact or proposal, the referenced
// advance, a customer's invoice image, a vehicle's attachment and linked-document folders, the
// car maker's sales order status, the budget available to a purchase commitment and the Oracle
// client's language setting. Values are bound;
// names that reach a path are refused when they could leave their folder.
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/fiscal/ReformaSQL.h"
#include "general/functions/dmFuncoesGerais.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ProgramaExterno.h"
#include "util/QelUtils.h"

namespace {

// A name that goes into a path: nothing that climbs out of the folder or names another one.
bool NomeSeguroVerificacoes(const QString& nome) {
  // Empty text passes, so callers that need a name must test for that themselves. The ".." test
  // refuses it anywhere, so "A..B" is refused as well as "..".
  return !nome.contains(QLatin1Char('/')) && !nome.contains(QLatin1Char('\\')) && !nome.contains(QStringLiteral(".."));
}

// Opens the folder (subfolder of the parameter's folder), asking to create it when missing.
void AbrePastaVerificacoes(const QString& base, const QString& sub, const QString& msgSemParametro) {
  // Trimmed so that a parameter holding just spaces counts as not filled in and gets the caller's
  // own message.
  const QString pasta = base.trimmed();
  if (pasta.isEmpty()) {
    MessageDlg(msgSemParametro, mtWarning, mbOKOnly);
    return;
  }
  // The parameter's folder must already exist. The offer to create applies to the subfolder, so a
  // mistyped parameter does not grow a new folder tree.
  if (!QFileInfo(pasta).isDir()) {
    MessageDlg(QStringLiteral("Diretório [%1] não existe.").arg(pasta), mtInformation, mbOKOnly);
    return;
  }
  // filePath returns an absolute name unchanged, without joining it to the folder. That is why
  // callers check the part that comes from their text argument before it gets here.
  const QString alvo = QDir(pasta).filePath(sub);
  if (!QFileInfo(alvo).isDir()) {
    if (MessageDlg(QStringLiteral("Pasta de anexos [%1] não existe. Deseja criar?").arg(alvo), mtConfirmation,
                   mbYesNo) != mrYes)
      return;
    if (!QDir().mkpath(alvo)) {
      MessageDlg(QStringLiteral("Não foi possível criar a pasta [%1].").arg(alvo), mtError, mbOKOnly);
      return;
    }
  }
  // Reached when the folder was already there or has just been created; each refusal or failure
  // above returns first.
  AbreEnderecoExterno(alvo);
}

}  // namespace

bool TdmFuncoesGerais::NotasOrigemValidadasSefaz(int pfEmpresa, int pfRevenda, int pfOperacao) {
  // Searches for one entry note that blocks the operation, so an empty result means true. A note
  // with NFE_SITUACAO 'A' is not selected, one with 'R' is and gives false. Cancelled notes and
  // notes with a null NFE_SITUACAO do not block, and an operation with no entry notes also returns
  // true.
  return ReformaSQL::Linha(QStringLiteral("select first 1 1 from FAT_MOVIMENTO_CAPA where EMPRESA = ? and REVENDA = ? "
                                          "and OPERACAO = ? and STATUS <> 'C' and TIPO_NF = 'E' "
                                          "and coalesce(NFE_SITUACAO, 'N') <> 'A' and NFE_SITUACAO is not null"),
                           {pfEmpresa, pfRevenda, pfOperacao})
      .isEmpty();
}

int TdmFuncoesGerais::VerificaCondPagto(const QString& sPfTipoDeConsulta, const QString& sPfNrContato,
                                        const QString& sPfNrProposta) {
  // The result is a count of payment rows: 0 when none matches or neither key is given, and -1
  // when the key is not a number or the query fails. Callers must therefore tell -1 apart from a
  // real count.
  const QString contato = sPfNrContato.trimmed(), proposta = sPfNrProposta.trimmed();
  if (contato.isEmpty() && proposta.isEmpty()) return 0;
  // The proposal when given, else the contact; each compared as the number it is.
  bool ok = false;
  const qlonglong numero = (proposta.isEmpty() ? contato : proposta).toLongLong(&ok);
  if (!ok) return -1;
  // Both texts take company, dealership and key in the same order, so one list of values serves
  // either. The inner join leaves out payment rows whose condition is not registered for the
  // company.
  QString sql = proposta.isEmpty()
                    ? QStringLiteral("select count(*) from OFI_FORMA_PAGAMENTO P join FAT_CONDICAO_PAGAMENTO C on "
                                     "C.EMPRESA = P.EMPRESA and C.CONDICAO = P.CONDICAO where P.EMPRESA = ? and "
                                     "P.REVENDA = ? and P.CONTATO = ?")
                    : QStringLiteral("select count(*) from VEI_PAGAMENTO P join FAT_CONDICAO_PAGAMENTO C on "
                                     "C.EMPRESA = P.EMPRESA and C.CONDICAO = P.CONDICAO where P.EMPRESA = ? and "
                                     "P.REVENDA = ? and P.PROPOSTA = ?");
  // The filters add up: "B" gets this clause and the next one, "D" gets this one alone, and "A"
  // gets its own list of types. Any other code counts all the joined payment rows.
  if (sPfTipoDeConsulta == u"D" || sPfTipoDeConsulta == u"B") sql += QStringLiteral(" and C.TIPO_PAGTO <> 'D'");
  if (sPfTipoDeConsulta == u"B") sql += QStringLiteral(" and C.BLOQUEIA_CREDITO = 'S'");
  if (sPfTipoDeConsulta == u"A") sql += QStringLiteral(" and C.TIPO_PAGTO in ('A', 'B', 'H', 'R')");
  try {
    // Company and dealership come from the running application, not from the caller, so the count
    // refers to the current dealership.
    const QSqlRecord r = ReformaSQL::Linha(sql, {Aplicacao->Empresa(), Aplicacao->Revenda(), numero});
    return r.isEmpty() ? 0 : r.value(0).toInt();
  } catch (const std::exception&) {
    return -1;
  }
}

bool TdmFuncoesGerais::AdiantamentoReferenciadoOK(const QString& sPfChaveRef, const QString& sPfNrContato,
                                                  const QString& sPfNrProposta) {
  // Testing for different from 0 also catches the -1 of a failed count, so a failure leads to the
  // check of the reference key instead of straight acceptance. With neither contact nor proposal
  // the count is 0 and the key is not examined.
  if (VerificaCondPagto(QStringLiteral("A"), sPfNrContato, sPfNrProposta) != 0)
    return EhNDAntecipacaoPagto(Aplicacao->Empresa(), Aplicacao->Revenda(), sPfChaveRef);
  return true;
}

bool TdmFuncoesGerais::VisualizaNota(int PCliente, const QString& Pnota, const QString& PSerie) {
  // Both texts become part of a file name below, so they are checked before anything is loaded.
  // The customer needs no such check because it is a number.
  if (!NomeSeguroVerificacoes(Pnota) || !NomeSeguroVerificacoes(PSerie)) return false;
  // True here means that the user has already been told, not that an image was opened. A caller
  // can keep its own "not found" message for false.
  if (!CarregaParametrosImagem()) return true;  // the message was shown
  // A customer normally has a row in one of the two person tables; the missing side counts as 0,
  // so the sum is simply the document number that exists.
  const QSqlRecord r = ReformaSQL::Linha(
      QStringLiteral("select coalesce(cast(PF.CPF as numeric(14)), 0) + coalesce(cast(PJ.CGC as numeric(14)), 0) as DOC from FAT_CLIENTE C "
                     "left join FAT_PESSOA_FISICA PF on PF.CLIENTE = C.CLIENTE "
                     "left join FAT_PESSOA_JURIDICA PJ on PJ.CLIENTE = C.CLIENTE where C.CLIENTE = ?"),
      {PCliente});
  // Zero-padded to 14 digits, the form used in the file names: 12345678901 becomes 00012345678901.
  // The value goes into the member Cliente, so each call replaces what was there. An unknown
  // customer gives fourteen zeros.
  Cliente = QStringLiteral("%1").arg(r.isEmpty() ? 0LL : r.value(0).toLongLong(), 14, 10, QLatin1Char('0'));
  bool abriu = false;
  const QStringList extensoes = terminacao.split(QLatin1Char(','));
  // Tries at most the first 12 extensions and does not stop at the first hit, so a note stored as
  // both jpg and pdf opens twice.
  for (int i = 0; i < extensoes.size() && i < 12; ++i) {
    // Nothing is put between folder and name, so dir_imagem_nota_fiscal has to bring its own final
    // slash. With "_" as separator, note 55 of series 1 gives 00012345678901_55_1 plus the
    // extension. The trim allows spaces after the commas of the list.
    const QString arquivo = dir_imagem_nota_fiscal + Cliente + separador + Pnota + separador + PSerie +
                            QLatin1Char('.') + extensoes[i].trimmed();
    if (!QFileInfo::exists(arquivo)) continue;
    AbreEnderecoExterno(arquivo);
    abriu = true;
  }
  return abriu;
}

void TdmFuncoesGerais::AbrePastaAnexos(int pfEmpresa, int pfRevenda, const QString& pfChassi) {
  // An empty name would make the target the base folder itself, so a blank chassis ends here
  // without a message.
  if (pfChassi.trimmed().isEmpty()) return;
  if (!NomeSeguroVerificacoes(pfChassi)) {
    MessageDlg(QStringLiteral("Chassi [%1] não pode ser usado como nome de pasta.").arg(pfChassi), mtWarning, mbOKOnly);
    return;
  }
  const QSqlRecord r = ReformaSQL::Linha(
      QStringLiteral("select DIR_PASTA_ANEXOS from VEI_PARAMETRO where EMPRESA = ? and REVENDA = ?"), {pfEmpresa, pfRevenda});
  // A dealership without a parameter row is passed on as an empty folder, so it gets the same
  // warning as a parameter left blank.
  AbrePastaVerificacoes(r.isEmpty() ? QString() : ReformaSQL::Txt(r, QStringLiteral("DIR_PASTA_ANEXOS")), pfChassi,
                        QStringLiteral("Diretório da pasta de anexos não informada nos parâmetros de veículos."));
}

void TdmFuncoesGerais::AbrePastaDocVinculados(int PEmpresa, int PRevenda, const QString& PProposta) {
  if (!NomeSeguroVerificacoes(PProposta)) {
    MessageDlg(QStringLiteral("Proposta [%1] não pode ser usada como nome de pasta.").arg(PProposta), mtWarning,
               mbOKOnly);
    return;
  }
  const QSqlRecord r = ReformaSQL::Linha(
      QStringLiteral("select DIR_PASTA_DOC_VINCULADO from VEI_PARAMETRO where EMPRESA = ? and REVENDA = ?"),
      {PEmpresa, PRevenda});
  // The folder name joins the three keys, so company 1, dealership 2 and proposal 345 give
  // "1-2-345". The proposal is filled in last, so a percent sign inside it is not taken for a
  // placeholder.
  AbrePastaVerificacoes(
      r.isEmpty() ? QString() : ReformaSQL::Txt(r, QStringLiteral("DIR_PASTA_DOC_VINCULADO")),
      QStringLiteral("%1-%2-%3").arg(PEmpresa).arg(PRevenda).arg(PProposta),
      QStringLiteral("Diretório da Pasta de Documentos Vinculados não informada nos Parâmetros do Veículo."));
}

void TdmFuncoesGerais::AtualizaPedidoSalesFord(int pEmpresa, int pRevenda, int pPedido, const QString& pStatus) {
  // Just the status "Entrega" is translated; any other text is stored as the caller gave it.
  const QString status = pStatus == u"Entrega" ? QStringLiteral("Billed") : pStatus;
  // The same number is bound twice, as the proposal in the delivery agenda and as the order to
  // update. Without an agenda row DATA_ENTREGA becomes null. Dealerships whose parameter does not
  // have UTILIZA_SALES_FORCE = 'S' match no row, so the call changes nothing for them.
  ReformaSQL::Linhas(
      QStringLiteral("update FOR_SALES_PEDIDO set STATUS = ?, STATUS_ENVIO = 'A', DATA_ENTREGA = (select first 1 "
                     "A.DTA_ENTREGA_PREVISTA from VEI_AGENDA_ENTREGA A where A.PROPOSTA = ?) "
                     "where NUMERO_PEDIDO_KOVO = ? and NUMERO_DN in (select F.NUMERO_DN from FOR_PARAMETRO F "
                     "where F.EMPRESA = ? and F.REVENDA = ? and F.UTILIZA_SALES_FORCE = 'S')"),
      {status, pPedido, pPedido, pEmpresa, pRevenda});
}

void TdmFuncoesGerais::VerificaNLSLang() {
  if (Aplicacao->BancoDados() != u"ORACLE") return;
  // No registry here: the Oracle client reads NLS_LANG from the environment; it is checked, not
  // rewritten.
  const QString valor = QProcessEnvironment::systemEnvironment().value(QStringLiteral("NLS_LANG"));
  // AMERICAN_AMERICA is 16 characters long, so just the language and territory are compared, in
  // any letter case, and the character set after the dot is free. An unset variable is accepted.
  if (valor.isEmpty() || valor.left(16).toUpper() == u"AMERICAN_AMERICA") return;
  // Keeps what stands before the first dot: "BRAZILIAN PORTUGUESE_BRAZIL.WE8MSWIN1252" is shown as
  // "BRAZILIAN PORTUGUESE_BRAZIL".
  const QString idioma = valor.toUpper().section(QLatin1Char('.'), 0, 0);
  MessageDlg(QStringLiteral("O Registro do Windows %1 não está com NLS_LANG configurado corretamente.\r\n")
                     .arg(QStringLiteral("NLS_LANG (variável de ambiente)")) +
                 QStringLiteral("Correto : AMERICAN_AMERICA.\"Código Padrão\"\r\n") +
                 QStringLiteral("Como está : %1.\"Código Padrão\"").arg(idioma),
             mtWarning, mbOKOnly);
}

double TdmFuncoesGerais::VerificarValorDisponivelEmpenho(int iOrigem, int iDepartamento, int icliente, int iEmpresa,
                                                         int iRevenda, double dValorSol, int& iOrcamento) {
  // A supplier budget when the supplier has one for the origin and department.
  QString sqlFornecedor = QStringLiteral(
      "select first 1 1 from GMA_ORCAMENTO_VALORES where FORNECEDOR = ? and ORIGEM = ? and EMPRESA = ? and "
      "REVENDA = ? and DEPARTAMENTO = ?");
  QVariantList valoresFornecedor{icliente, iOrigem, iEmpresa, iRevenda, iDepartamento};
  // iOrcamento works both ways. On entry a value above 0 limits the search to that budget; on
  // success it receives the chosen budget, and when nothing fits it keeps its value.
  if (iOrcamento > 0) {
    sqlFornecedor += QStringLiteral(" and ORCAMENTO = ?");
    valoresFornecedor << iOrcamento;
  }
  // Once a supplier row is found, the search below is limited to that supplier's budget rows and
  // requests, and there is no second attempt on the others.
  const bool fornecedor = !ReformaSQL::Linha(sqlFornecedor, valoresFornecedor).isEmpty();

  QVariantList valores;
  // Available is the budget value less the '-' entries, plus the '+' entries, less the requested
  // materials: 1000 - 300 + 50 - 200 = 550. Each sum is wrapped in coalesce because a sum over no
  // rows is null and would turn the whole result null. Requests count just for origins with
  // PROCESSO_AUTOMATICO_SALDO = 'S' and for materials that have an approval row.
  QString sql = QStringLiteral(
      "select GOV.ORCAMENTO, coalesce(GOV.VALOR, 0) - coalesce((select sum(L.VALOR) from GMA_ORCAMENTO_LCTOS L "
      "where L.EMPRESA = GOV.EMPRESA and L.REVENDA = GOV.REVENDA and L.ORCAMENTO = GOV.ORCAMENTO and "
      "L.DEPARTAMENTO = GOV.DEPARTAMENTO and L.ORIGEM = GOV.ORIGEM and L.NATUREZA = '-'), 0) + "
      "coalesce((select sum(L.VALOR) from GMA_ORCAMENTO_LCTOS L where L.EMPRESA = GOV.EMPRESA and L.REVENDA = "
      "GOV.REVENDA and L.ORCAMENTO = GOV.ORCAMENTO and L.DEPARTAMENTO = GOV.DEPARTAMENTO and L.ORIGEM = "
      "GOV.ORIGEM and L.NATUREZA = '+'), 0) - coalesce((select sum(M.VALOR_UNITARIO * M.QTD_SOLICITADA) from "
      "GMA_SOLICITACAO S join GMA_SOLICITACAO_MATERIAL M on M.EMPRESA = S.EMPRESA and M.REVENDA = S.REVENDA and "
      "M.NRO_SOLICITACAO = S.NRO_SOLICITACAO join FIN_ORIGEM FO on FO.EMPRESA = S.EMPRESA and FO.REVENDA = "
      "S.REVENDA and FO.ORIGEM = S.ORIGEM where S.EMPRESA = GOV.EMPRESA and S.REVENDA = GOV.REVENDA and "
      "(S.ORCAMENTO = GOV.ORCAMENTO or M.ORCAMENTO_EMP = GOV.ORCAMENTO) and S.ORIGEM = GOV.ORIGEM and "
      "S.DEPARTAMENTO = GOV.DEPARTAMENTO and FO.PROCESSO_AUTOMATICO_SALDO = 'S' and M.SITUACAO in (2, 5, 6, 7, 8, "
      "9, 10, 11, 12) and exists (select 1 from GMA_SOLICITACAO_MATERIAL_APROV A where A.EMPRESA = M.EMPRESA and "
      "A.REVENDA = M.REVENDA and A.NRO_SOLICITACAO = M.NRO_SOLICITACAO and A.MATERIAL = M.MATERIAL and "
      "A.LANCAMENTO = M.LANCAMENTO)");
  if (fornecedor) {
    // This placeholder lies inside the subquery, ahead of those of the outer where clause, so its
    // value must be the first in the list. Adding the outer values earlier would shift every
    // binding.
    sql += QStringLiteral(" and S.FORNECEDOR = ?");
    valores << icliente;
  }
  sql += QStringLiteral(
      "), 0) as VALOR_DISPONIVEL from GMA_ORCAMENTO_VALORES GOV join GMA_ORCAMENTO GO on GO.EMPRESA = GOV.EMPRESA "
      "and GO.REVENDA = GOV.REVENDA and GO.ORCAMENTO = GOV.ORCAMENTO where GOV.ORIGEM = ? and GOV.DEPARTAMENTO = ? "
      "and GOV.EMPRESA = ? and GOV.REVENDA = ? and GO.STATUS = 'P'");
  valores << iOrigem << iDepartamento << iEmpresa << iRevenda;
  if (fornecedor) {
    sql += QStringLiteral(" and GOV.FORNECEDOR = ?");
    valores << icliente;
  }
  // Appended last in both the text and the list, which keeps placeholders and values in step.
  if (iOrcamento > 0) {
    sql += QStringLiteral(" and GOV.ORCAMENTO = ?");
    valores << iOrcamento;
  }
  // In budget order, so that the same data always picks the same budget.
  sql += QStringLiteral(" order by GOV.ORCAMENTO, GOV.FORNECEDOR");
  for (const QSqlRecord& r : ReformaSQL::Linhas(sql, valores)) {
    // In cents: the requested materials' unit values carry four decimals.
    const double disponivel = ArredondaValor(-2, ReformaSQL::Num(r, QStringLiteral("VALOR_DISPONIVEL")));
    // The comparison is strict: for a request of 500, a budget with exactly 500.00 is passed over
    // and one with 500.01 is taken. The first budget that fits wins, even if a later one has more.
    if (disponivel > dValorSol) {
      iOrcamento = ReformaSQL::Int(r, QStringLiteral("ORCAMENTO"));
      return disponivel;
    }
  }
  // Zero tells the caller that no budget covers the value; it is not the balance of any one
  // budget.
  return 0;
}
