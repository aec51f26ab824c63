// Stock library calls, the negative-quantity test, FCI lots, the simple-billing posting and the
// posting helpers (failure dump, Cummins stamp, counter copy).
#include <QDir>
#include <QLoggingCategory>
#include <QSaveFile>

#include "core/Aplicacao.h"
#include "util/MessageCallback.h"
#include "core/dmConexao.h"
#include "general/BibliotecaDinamica.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "parts/ComandosNota.h"
#include "parts/dmPecaServer.h"
#include "platform/data/SQLConnection.h"
#include "platform/libs/ZbGeral01/ZbTipos.h"
#include "platform/rtl/SysUtils.h"

// The two warnings sent to this category, missing tax averages and a failure dump that cannot be
// written, do not stop the work in hand. Errors of the work itself reach the caller as exceptions
// or as a false result.
Q_DECLARE_LOGGING_CATEGORY(lcPecaServer)

namespace {

using BibliotecaC::U16;
using BibliotecaC::DeU16;
// A field of a list text (1-based); empty when missing.
QString CampoLista(const QString& texto, QChar separador, int i) {
  // Splitting keeps empty parts, so positions stay aligned between lists: in "A,,C" field 2 is
  // empty and field 3 is C. An index of 0 or past the end gives an empty text.
  const QStringList partes = texto.split(separador);
  return i >= 1 && i <= partes.size() ? partes.at(i - 1) : QString();
}

// Expects dots for thousands and a comma for decimals. The dots must go before the comma becomes a
// dot: "1.234,50" turns into "1234,50", then "1234.50", and gives 1234.5. Text that does not parse
// gives 0.
double LeQuantidade(QString t) {
  t.remove(u'.');
  t.replace(u',', u'.');
  return t.trimmed().toDouble();
}
}  // namespace

// Recomputes one item's stock through the library, then refreshes the tax averages. It throws when
// the date text does not parse, or with the library's last error text when the library returns
// false, so the averages are reached only after a successful recompute.
void TdmPecaServer::AcertaEstoque(int pEmpresa, int pRevenda, int pItemEstoque, const QString& pDataReferecia,
                                  bool AProcessaEstoqueTerceiros) {
  TDateTime data = 0;
  if (!TryStrToDateTime(pDataReferecia, data))
    throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(pDataReferecia));
  TSQLConnection* con = dmConexao ? dmConexao->SQLConnection : nullptr;
  // Funcao looks the export up by name, so the compiler cannot check the pointer type against the
  // library. Parameter order, integer widths and the places of the bools have to match the export
  // exactly.
  auto atualiza =
      FPecas02->Funcao<void (*)(const ZbAplicacao*, const char16_t*, int32_t)>("DLL_AtualizaTAplicacaoPecas02");
  auto acerta = FPecas02->Funcao<bool (*)(int32_t, int32_t, int32_t, ZbDateTime, bool, int32_t)>("DLL_AcertaEstoque");
  // The application record must be filled before it is handed over, and both must happen before
  // DLL_AcertaEstoque, which gets no connection among its own arguments.
  PreencheAplicacao(con);
  const QString nome = con ? con->QtConnectionName() : QString();
  atualiza(FAplicacaoLib.get(), U16(nome), iPvIDSessao);
  if (!acerta(pEmpresa, pRevenda, pItemEstoque, data, AProcessaEstoqueTerceiros, 0))
    throw Exception(DeU16(FPecas02->Funcao<const char16_t* (*)()>("DLL_UltimoErroPecas02")()));
  // The tax averages of that one day.
  if (dmFuncoesGeraisServer) {
    dmFuncoesGeraisServer->BuscaMediaImpostos(pEmpresa, pRevenda, pItemEstoque, data, data, QString());
  } else if (!FAvisouMediaImpostos) {
    // The flag limits the warning to once per module object, so a run over many items does not
    // repeat it. The recompute itself still counts as done.
    FAvisouMediaImpostos = true;
    qCWarning(lcPecaServer) << "tax averages of the stock recompute not available: the general-functions module is "
                               "not created";
  }
}

bool TdmPecaServer::AcertaEstoqueCompleto(int pEmpresa, int pRevenda, const QString& pDataInicial,
                                          const QString& pDataFinal, bool pMostraNegativo, bool pComprometido,
                                          bool pAtualizaSaldos, bool pAtualizaDemandas,
                                          const QString& pTransacoesDesconsiderar, bool pCombinadoComPisCofins,
                                          bool pVendaFutura, bool pEntregaFutura, bool pArmazem, int pItemEstoque,
                                          bool pTodoEstoque, QVariant& plog, int pSessao,
                                          bool pAtualizaEstPertenceTerceiros) {
  return AcertaEstoqueCompletoC(dmConexao ? dmConexao->SQLConnection : nullptr, pEmpresa, pRevenda, pDataInicial,
                                pDataFinal, pMostraNegativo, pComprometido, pAtualizaSaldos, pAtualizaDemandas,
                                pTransacoesDesconsiderar, pCombinadoComPisCofins, pVendaFutura, pEntregaFutura,
                                pArmazem, pItemEstoque, pTodoEstoque, plog, pSessao, pAtualizaEstPertenceTerceiros);
}

// Unlike AcertaEstoque, this returns the library's false instead of throwing. The text the library
// produced goes into plog in both cases, so the caller has to look at the result and the log.
bool TdmPecaServer::AcertaEstoqueCompletoC(TSQLConnection* pConexao, int pEmpresa, int pRevenda,
                                           const QString& pDataInicial, const QString& pDataFinal, bool pMostraNegativo,
                                           bool pComprometido, bool pAtualizaSaldos, bool pAtualizaDemandas,
                                           const QString& pTransacoesDesconsiderar, bool pCombinadoComPisCofins,
                                           bool pVendaFutura, bool pEntregaFutura, bool pArmazem, int pItemEstoque,
                                           bool pTodoEstoque, QVariant& plog, int pSessao,
                                           bool pAtualizaEstPertenceTerceiros) {
  auto atualiza =
      FPecas02->Funcao<void (*)(const ZbAplicacao*, const char16_t*, int32_t)>("DLL_AtualizaTAplicacaoPecas02");
  auto completo =
      FPecas02->Funcao<bool (*)(int32_t, int32_t, ZbDateTime, ZbDateTime, bool, bool, bool, bool, const char16_t*, bool,
                                bool, bool, bool, const ZbCallback*, int32_t, bool, const char16_t**, int32_t, bool)>(
          "DLL_AcertaEstoqueCompleto");
  PreencheAplicacao(pConexao);
  atualiza(FAplicacaoLib.get(), U16(pConexao ? pConexao->QtConnectionName() : QString()), iPvIDSessao);
  const TDateTime ini = StrToDateTime(pDataInicial), fim = StrToDateTime(pDataFinal);
  const char16_t* log = nullptr;
  const bool r =
      completo(pEmpresa, pRevenda, ini, fim, pMostraNegativo, pComprometido, pAtualizaSaldos, pAtualizaDemandas,
               U16(pTransacoesDesconsiderar), pCombinadoComPisCofins, pVendaFutura, pEntregaFutura, pArmazem, nullptr,
               pItemEstoque, pTodoEstoque, &log, pSessao, pAtualizaEstPertenceTerceiros);
  plog = DeU16(log);
  return r;
}

bool TdmPecaServer::ExisteQuantidadeNegativa(int Empresa, int Revenda, int Item) {
  TComandosNota c(dmConexao ? dmConexao->SQLConnection : nullptr);
  return ExisteQuantidadeNegativa(c, Empresa, Revenda, Item);
}

// True when at least one quantity column of the item's stock row is below zero, and false when the
// item has no row. It runs on the caller's command object, while the overload above creates its
// own.
bool TdmPecaServer::ExisteQuantidadeNegativa(TComandosNota& c, int Empresa, int Revenda, int Item) {
  QSqlQuery& q = c.Consulta(
      QStringLiteral("select QTD_NEGOCIACAO, QTD_ALOCADA, QTD_ORCADA, QTD_LITIGIO, QTD_TRANSITO, QTD_TERCEIROS, "
                     "QTD_PERTENCE_TERCEIROS, QTD_ENTREGA_FUTURA, QTD_VENDA_FUTURA, QTD_ORDEM, QTD_BOUTIQUE, "
                     "QTD_NEGOCIACAO_BOUTIQUE, QTD_CONFERENCIA, QTD_COMPROMETIDA from PEC_ITEM_REVENDA where EMPRESA "
                     "= ? and REVENDA = ? and ITEM_ESTOQUE = ?"),
      {Empresa, Revenda, Item});
  // The loop bound 14 is the number of columns in the select. A column added there is not tested
  // until the bound grows with it.
  bool negativo = false;
  if (q.next())
    for (int i = 0; i < 14; ++i)
      if (Num(q.value(i)) < 0) negativo = true;
  q.finish();
  return negativo;
}

void TdmPecaServer::AtualizaFCIItem(TSQLConnection* conexao, const QString& Operacao, int Empresa, int Revenda,
                                    const QString& Tipo, const QString& Subtipo, int Item, const QString& CodigosFCI,
                                    const QString& PrecosImportacao, const QString& QtdesFCI,
                                    const QDateTime& DataEntrada, double /*Quantidade*/,
                                    const QVariantList& OrigemNota) {
  TComandosNota c(conexao);
  AtualizaFCIItem(c, Operacao, Empresa, Revenda, Tipo, Subtipo, Item, CodigosFCI, PrecosImportacao, QtdesFCI,
                  DataEntrada, OrigemNota);
}

// Walks the FCI codes and posts or reverses each one against the item's lots. Codes are separated
// by commas, prices and quantities by semicolons because their values carry decimal commas; the
// i-th entries of the three lists belong together. Operacao C or E reverses, and any other value
// posts.
void TdmPecaServer::AtualizaFCIItem(TComandosNota& c, const QString& Operacao, int Empresa, int Revenda,
                                    const QString& Tipo, const QString& Subtipo, int Item, const QString& CodigosFCI,
                                    const QString& PrecosImportacao, const QString& QtdesFCI,
                                    const QDateTime& DataEntrada, const QVariantList& OrigemNota) {
  // Separators plus one, so an empty text still counts as one code and the loop runs once. "A,B,C"
  // has two commas and gives 3.
  const int codigos = static_cast<int>(CodigosFCI.count(u',')) + 1;
  const int precos = static_cast<int>(PrecosImportacao.count(u';')) + 1;
  const bool lancamento = Operacao != QLatin1String("C") && Operacao != QLatin1String("E");
  const bool devolucao = Subtipo == QLatin1String("D");
  const QString onde = QStringLiteral(" where EMPRESA = ? and REVENDA = ? and ITEM_ESTOQUE = ? and CODIGO_FCI = ?");
  // The origin list is used only when it has exactly 7 values. Positions 2 to 6 are note number,
  // series, transaction, counter and order; with any other size these columns are inserted as
  // null.
  auto origem = [&OrigemNota](int i) { return OrigemNota.size() == 7 ? OrigemNota.at(i) : QVariant(); };
  for (int i = 1; i <= codigos; ++i) {
    const QString codigo = codigos == 1 ? CodigosFCI : CampoLista(CodigosFCI, u',', i);
    // With more prices than codes the lists cannot be paired, and each code gets price 0: two
    // codes with "1,50;2,00;3,00" give 2 < 3, hence 0,00 for both. With "1,50;2,00" the second
    // code gets 2.00.
    const QString precoTxt = codigos == 1
                                 ? PrecosImportacao
                                 : (codigos < precos ? QStringLiteral("0,00") : CampoLista(PrecosImportacao, u';', i));
    const QString qtdTxt = codigos == 1 ? QtdesFCI : CampoLista(QtdesFCI, u';', i);
    const double qtd = LeQuantidade(qtdTxt);
    QString p = precoTxt;
    p.replace(u',', u'.');
    const double preco = p.trimmed().toDouble();
    const QVariantList chave{Empresa, Revenda, Item, codigo};
    // The lot an entry created: its entry time and its code.
    const QString lote = onde + QStringLiteral(" and DTA_ENTRADA = ?");
    const QVariantList chaveLote = chave + QVariantList{DataEntrada};
    // Adds v to one quantity column, a null counting as 0. The value comes before the key because
    // its marker is first in the statement. Pass matching pairs only: onde with chave, or lote
    // with chaveLote.
    auto soma = [&](const char* coluna, double v, const QString& w, const QVariantList& k) {
      c.Executa(
          QStringLiteral("update PEC_ITEM_REVENDA_FCI set %1 = coalesce(%1, 0) + ?").arg(QLatin1String(coluna)) + w,
          QVariantList{v} + k);
    };
    if (lancamento) {
      // An ordinary entry owns a lot. Two entries of 5 and 3 with the same code and entry time
      // give one lot with 8, which keeps the price and note of the first; otherwise a new lot
      // starts with QTD_SAIDA 0.
      if (Tipo == QLatin1String("E") && !devolucao) {
        if (c.Existe(QStringLiteral("select 1 from PEC_ITEM_REVENDA_FCI") + lote, chaveLote))
          soma("QTD_ENTRADA", qtd, lote, chaveLote);
        else
          c.Executa(QStringLiteral(
                        "insert into PEC_ITEM_REVENDA_FCI (EMPRESA, REVENDA, ITEM_ESTOQUE, DTA_ENTRADA, "
                        "QTD_ENTRADA, QTD_SAIDA, CODIGO_FCI, PRC_IMPORTACAO_CI, NUMERO_NOTA_FISCAL, "
                        "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM) values (?, ?, ?, ?, ?, 0, ?, ?, ?, ?, "
                        "?, ?, ?)"),
                    {Empresa, Revenda, Item, DataEntrada, qtd, codigo, preco, origem(2), origem(3), origem(4),
                     origem(5), origem(6)});
      } else if (Tipo == QLatin1String("E")) {
        soma("QTD_ENTRADA", qtd, onde, chave);
      } else if (Tipo == QLatin1String("S") && devolucao) {
        soma("QTD_ENTRADA", -qtd, onde, chave);
      } else if (Tipo == QLatin1String("S")) {
        soma("QTD_SAIDA", qtd, onde, chave);
      }
    } else if (Tipo == QLatin1String("E") && !devolucao) {
      // Reversing an entry deletes the lot itself. With the full origin list it is found by the
      // note that created it, and mid(2) supplies the five note values in marker order. Otherwise
      // the entry time has to equal the one inserted.
      if (OrigemNota.size() == 7)
        c.Executa(QStringLiteral("delete from PEC_ITEM_REVENDA_FCI") + onde +
                      QStringLiteral(" and NUMERO_NOTA_FISCAL = ? and SERIE_NOTA_FISCAL = ? and TIPO_TRANSACAO = ? "
                                     "and CONTADOR = ? and ORDEM = ?"),
                  chave + OrigemNota.mid(2));
      else
        c.Executa(QStringLiteral("delete from PEC_ITEM_REVENDA_FCI") + lote, chaveLote);
    } else if (Tipo != QLatin1String("E") && !devolucao) {
      soma("QTD_SAIDA", -qtd, onde, chave);
    } else if (Tipo != QLatin1String("E")) {
      soma("QTD_ENTRADA", qtd, onde, chave);
      soma("QTD_SAIDA", -qtd, onde, chave);
    } else {
      soma("QTD_SAIDA", qtd, onde, chave);
      soma("QTD_ENTRADA", -qtd, onde, chave);
    }
    // Neither quantity below zero (one statement; rows already at or above zero are left alone).
    c.Executa(
        QStringLiteral("update PEC_ITEM_REVENDA_FCI set QTD_SAIDA = case when QTD_SAIDA < 0 then 0 else QTD_SAIDA "
                       "end, QTD_ENTRADA = case when QTD_ENTRADA < 0 then 0 else QTD_ENTRADA end") +
            onde + QStringLiteral(" and (QTD_SAIDA < 0 or QTD_ENTRADA < 0)"),
        chave);
  }
}

// Adds the note's quantities to a future-delivery or future-sale column of its items, or takes
// them off when PSinal is "-". A note without matching lines returns true and changes nothing. On
// a std::exception the result is false and FsPbMensagemTran holds the message; updates already
// made are not undone here.
bool TdmPecaServer::TransacionaNotaSimplesFatura(TSQLConnection* conexao, int Empresa, int Revenda,
                                                 const QString& NotaFiscal, const QString& SerieNotaFiscal,
                                                 const QString& Transacao, const QString& Contador,
                                                 const QString& /*BancoDados*/, const QString& /*Dta_Processamento*/,
                                                 const QString& /*EntradaSaida*/, const QString& PSinal) {
  FsPbMensagemTran.clear();
  const double sinal = PSinal.trimmed() == QLatin1String("-") ? -1.0 : 1.0;
  // Declared outside the try so that the handler can still read its last statements. It stays null
  // when the constructor itself throws, which the handler checks.
  std::unique_ptr<TComandosNota> c;
  try {
    c = std::make_unique<TComandosNota>(conexao);
    // The text is kept in UltimoCapa before it runs, so that a failing query can be dumped.
    // Because of the sum per item, an item on several lines of the note gets one update with the
    // total.
    c->UltimoCapa = QStringLiteral(
        "select T.TIPO, T.SUBTIPO_TRANSACAO, sum(D.QUANTIDADE), IE.ITEM_ESTOQUE, C.NF_SIMPLES_FATURA, "
        "C.NF_SIMPLES_FAT_SAI from FAT_MOVIMENTO_CAPA C join FAT_MOVIMENTO_DESC_LIVRE D on D.EMPRESA = C.EMPRESA and "
        "D.REVENDA = C.REVENDA and D.NUMERO_NOTA_FISCAL = C.NUMERO_NOTA_FISCAL and D.SERIE_NOTA_FISCAL = "
        "C.SERIE_NOTA_FISCAL and D.TIPO_TRANSACAO = C.TIPO_TRANSACAO and D.CONTADOR = C.CONTADOR join "
        "FAT_TIPO_TRANSACAO T on T.TIPO_TRANSACAO = C.TIPO_TRANSACAO join PEC_ITEM_ESTOQUE IE on IE.EMPRESA = "
        "D.EMPRESA and IE.ITEM_ESTOQUE_PUB = D.CODIGO_ITEM where C.EMPRESA = ? and C.REVENDA = ? and "
        "C.NUMERO_NOTA_FISCAL = ? and C.SERIE_NOTA_FISCAL = ? and C.TIPO_TRANSACAO = ? and C.CONTADOR = ? group by "
        "T.TIPO, T.SUBTIPO_TRANSACAO, IE.ITEM_ESTOQUE, C.NF_SIMPLES_FATURA, C.NF_SIMPLES_FAT_SAI");
    struct TLinha {
      int Item;
      double Qtd;
      bool Entrega, Venda;
    };
    // The rows are collected and the query finished before the updates start, so no read is open
    // on the command object while it writes.
    QList<TLinha> linhas;
    QSqlQuery& q = c->Consulta(c->UltimoCapa,
                               {Empresa, Revenda, NotaFiscal.toDouble(), SerieNotaFiscal, Transacao, Contador.toInt()});
    while (q.next())
      linhas.append({q.value(3).toInt(), Num(q.value(2)), Txt(q.value(4)) == QLatin1String("S"),
                     Txt(q.value(5)) == QLatin1String("S")});
    q.finish();
    for (const TLinha& l : linhas) {
      // Entrega wins when both flags are S, so an item is posted to one column at most; with
      // neither flag it is skipped.
      const char* coluna = l.Entrega ? "QTD_ENTREGA_FUTURA" : (l.Venda ? "QTD_VENDA_FUTURA" : nullptr);
      if (!coluna) continue;
      const QString col = QLatin1String(coluna);
      const QString onde = QStringLiteral(" where EMPRESA = ? and REVENDA = ? and ITEM_ESTOQUE = ?");
      c->UltimoItens = QStringLiteral("update PEC_ITEM_REVENDA set %1 = coalesce(%1, 0) + ?").arg(col) + onde;
      c->Executa(c->UltimoItens, {sinal * l.Qtd, Empresa, Revenda, l.Item});
      // Brings small rests, negative results and nulls to exactly 0. Taking 6 from 4 gives -2,
      // which becomes 0, and a rest of 0.005 is cleared too. It has to follow the addition, whose
      // result it tests.
      c->Executa(QStringLiteral("update PEC_ITEM_REVENDA set %1 = 0").arg(col) + onde +
                     QStringLiteral(" and coalesce(%1, 0) < 0.01").arg(col),
                 {Empresa, Revenda, l.Item});
    }
    return true;
  } catch (const std::exception& e) {
    FsPbMensagemTran = QString::fromUtf8(e.what());
    GravaArquivoIntegraPecas(QStringLiteral("cdsTrNF01: ") + (c ? c->UltimoCapa : QString()) +
                             QStringLiteral("\r\nsdsTrNF02: ") + (c ? c->UltimoItens : QString()));
    return false;
  }
}

// True when a note with this number has C in PROCESSO_CUMMINS. Each of the three texts must be a
// complete number; otherwise the answer is false without asking the database, so an empty note
// number is not looked up as 0.
bool TdmPecaServer::VerificaSeNotaCumpas(TSQLConnection* conexao, const QString& PEmpresa, const QString& PRevenda,
                                         const QString& NroNota) {
  bool ok[3] = {false, false, false};
  const int empresa = PEmpresa.trimmed().toInt(&ok[0]);
  const int revenda = PRevenda.trimmed().toInt(&ok[1]);
  const double nota = NroNota.trimmed().toDouble(&ok[2]);
  if (!ok[0] || !ok[1] || !ok[2]) return false;
  // By the number in any series, transaction and counter.
  TComandosNota c(conexao);
  return c.Existe(QStringLiteral("select first 1 1 from FAT_MOVIMENTO_CAPA where EMPRESA = ? and REVENDA = ? and "
                                 "NUMERO_NOTA_FISCAL = ? and PROCESSO_CUMMINS = 'C'"),
                  {empresa, revenda, nota});
}

// Falls back to the process's current directory when there is no application object or its work
// folder is empty.
QString TdmPecaServer::ArquivoIntegraPecas() const {
  const QString pasta =
      Aplicacao && !Aplicacao->PastaTrabalho().isEmpty() ? Aplicacao->PastaTrabalho() : QDir::currentPath();
  return QDir(pasta).filePath(QStringLiteral("integrapecas.txt"));
}

// Each call replaces the former dump. QSaveFile writes to a temporary file and swaps it in at
// commit, so a failed write leaves the previous dump whole. Failure is only logged, which lets the
// handler in TransacionaNotaSimplesFatura return its own error.
void TdmPecaServer::GravaArquivoIntegraPecas(const QString& Texto) {
  QSaveFile f(ArquivoIntegraPecas());
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write((Texto + QStringLiteral("\r\n")).toUtf8()) < 0 ||
      !f.commit())
    qCWarning(lcPecaServer) << "could not write" << f.fileName() << f.errorString();
}

void TdmPecaServer::MarcaPedidoCumpasAtualizado(TSQLConnection* conexao, int Empresa, int Revenda, const QString& Id) {
  TComandosNota c(conexao);
  const TDateTime agora = Aplicacao ? Aplicacao->DataHora(false, true) : 0;
  c.Executa(QStringLiteral("update CUM_CUMPAS_ORDER set DTA_ATUALIZACAO_ERP = ? where EMPRESA = ? and REVENDA = ? and "
                           "ID = ?"),
            {DateTimeToQDateTime(agora), Empresa, Revenda, Id});
}

namespace {
// Every column of a counter line, in the order the copy kept at invoicing takes them.
const char* const kColunasBalcao[] = {
    "EMPRESA", "REVENDA", "USUARIO", "ATENDE_BALCAO", "ITEM_ESTOQUE", "ORDEM", "QTDE_DISPONIVEL", "QUANTIDADE",
    "QTDE_ROMANEIO", "VAL_DESCONTO", "VAL_UNITARIO", "BASE_ICMS_RETIDO", "VAL_TOTAL", "VALOR_ICMS_RETIDO",
    "AUTORIZADO", "SOMA_ICMS_RETIDO", "COMPROMETIDO", "ROMANEIO", "SITUACAO", "TIPO_VENDA", "QTDE_COMPROMETIDA",
    "CALCULA_IPI", "VAL_IPI", "BASE_IPI", "TIPO_TRANSACAO", "NRO_SOLICITA_CREDITO", "VAL_CUSTO", "VAL_DESPESAS",
    "RENTABILIDADE", "OPERACAO_ORIGINAL", "SOLICITACAO", "POLITICA", "ALIQUOTA_IPI", "VAL_ICMS_OPER_PROPRIA",
    "PER_DESCONTO", "VAL_FRETE", "VAL_TAXA", "USUARIO_EXPEDICAO", "USUARIO_EXP_AUTO", "QTD_EXPEDICAO",
    "DTA_EXPEDICAO", "MOTIVO", "DTA_VALIDADE_ATENDIMENTO", "NRO_ROMANEIO", "VAL_UNITARIO_4CASAS",
    "VAL_ICMS_COMO_DESCONTO", "VAL_SEGURO", "VAL_EMBALAGEM", "VAL_ENCARGOS_FINANCEIROS", "VAL_TOTAL_ORIGINAL",
    "MOTIVO_VENDA", "CALC_ICMS_RETIDO_SEM_SOMARNF", "ORDEM_COMPRA_CLIENTE", "VAL_DESCONTO_IRRF", "VAL_BASE_PCC",
    "VAL_PIS_ST", "VAL_COFINS_ST", "VAL_CSLL", "CLIENTE_ATENDIMENTO", "ITEM_ESTOQUE_PUB_PAF",
    "COD_ITEM_PEDIDO_COMPRA", "CONTATO_BOUTIQUE", "VAL_RETENCAO_PIS", "VAL_RETENCAO_COFINS", "PEDIDO",
    "CLIENTE_ARMAZEM", "VAL_BASE_PIS_ST", "VAL_BASE_COFINS_ST", "DTA_EXPEDICAO_FIM", "ICMS_DA_NF_ENTRADA",
    "BASE_ICMS", "VALOR_ICMS", "ALIQUOTA_ICMS", "VAL_ISENTO", "VAL_OUTROS", "BASE_ICMS_FSEE",
    "VAL_ICMS_FRETE_SEGURO", "VAL_ISENTO_FSEE", "VAL_OUTROS_FSEE", "ENCOMENDA_VENDA_FUTURA",
    "CONTATO_NFSIMPLES_FAT_SAI", "ATUALIZAR_PRECO", "PRIORIDADE_ITEM_ORDEM", "VAL_BC_FCP", "ALIQ_ICMS_COMB_POBRE",
    "VAL_ICMS_COMB_POBREZA", "ORDEM_DEVOLUCAO", "CUSTO_FIN", "PERC_CUSTO_FIN", "VAL_BCFCP_ST", "ALIQ_FCP_ST",
    "VAL_FCP_ST", "VAL_CUSTO_MEDIO_TERCEIROS", "PCT_MARGEM_LUCRO_ITEM", "CODIGO_TRIBUTACAO", "ALIQ_ICMS_RETIDO",
    "CODFISCAL_OPERACAO", "DEMANDA_CRIADA", "RENTABILIDADE_GRUPO", "ITEM_RECON", "DTA_ENTREGA_PEDIDO_WMS",
    "ESTRATEGIA_ENTREGA_WMS", "TRANSPORTADORA_WMS", "EMPRESA_REFERENCIAL_ARMAZ", "REVENDA_REFERENCIAL_ARMAZ",
    "NOTA_FISCAL_REFERENCIAL_ARMAZ", "SERIE_REFERENCIAL_ARMAZ", "TRANSACAO_REFERENCIAL_ARMAZ",
    "CONTADOR_REFERENCIAL_ARMAZ", "BASE_ICMS_ANTECIPADO", "ALIQ_ICMS_ANTECIPADO_NF_ORIGEM",
    "ALIQ_ICMS_ANTECIPADO_INTERNA", "VAL_ICMS_ANTECIPADO", "COND_BLOQUEIO_DESC", "PERDESC_COND_BLOQUEADO",
    "BASE_ICMSRET_ARECOLHER", "VALOR_ICMSRET_ARECOLHER", "DESCRICAO", "EMPRESA_NOTA_FISCAL_E",
    "REVENDA_NOTA_FISCAL_E", "NUMERO_NOTA_FISCAL_E", "SERIE_NOTA_FISCAL_E", "TIPO_TRANSACAO_E", "CONTADOR_E",
    "ORDEM_ITEM_NF_E", "NFE_CHAVE_ACESSO", "CODTRIBUTACAO_ITEM_E", "CODFISCAL_OPERACAO_E", "BASE_DESCONTO_IRRF",
    "PCT_IRRF", "DESC_CATEGORIA_IRRF", "INDTOT", "BASE_CBSIBS", "ALIQ_CBS", "VAL_CBS", "ALIQ_IBS_MUN", "VAL_IBS_MUN",
    "ALIQ_IBS_EST", "VAL_IBS_EST", "VAL_IBS_ISENTO", "VAL_CBS_ISENTO", "BASE_IS", "ALIQ_IS", "VAL_IS", "CST_CBSIBS",
    "CST_IS", "COD_CLASSIF_CBSIBS", "COD_CLASSIF_IS", "REDALIQ_CBS", "REDALIQ_IBS_MUN", "REDALIQ_IBS_EST",
    "MOTIVO_BLOQUEIO"
};

// One text serves both the column list of the insert and the select, so the values pair up by
// position. A name added to the array has to exist in both tables.
QString ListaColunasBalcao() {
  QStringList l;
  for (const char* c : kColunasBalcao) l << QLatin1String(c);
  return l.join(QStringLiteral(", "));
}
}  // namespace

// Two conditions must hold: the parameter of this company and branch is S, and the contact has
// counter lines. The parameter is asked first, so the second query is skipped where it is not S.
bool TdmPecaServer::VerificaCopiaItensNFEmitida(TComandosNota& c, int Empresa, int Contato, int Revenda) {
  if (Txt(c.Escalar(QStringLiteral("select CANCEL_NF_RET_PECAS_E_CONTATO from PEC_PARAMETRO where EMPRESA = ? and "
                                   "REVENDA = ?"),
                    {Empresa, Revenda})) != QLatin1String("S"))
    return false;
  return c.Existe(QStringLiteral("select 1 from PEC_PECA_BALCAO where EMPRESA = ? and REVENDA = ? and ATENDE_BALCAO = ?"),
                  {Empresa, Revenda, Contato});
}

// Copies a contact's counter lines, then clears old copies from the same table. Both steps are
// skipped when VerificaCopiaItensNFEmitida says no, so the clearing happens only along with a
// copy.
void TdmPecaServer::CopiaItensBalcaoNFEmitida(TSQLConnection* conexao, int Empresa, int ItemEstoque,
                                              const QString& Contato, int Revenda) {
  TComandosNota c(conexao);
  bool numero = false;
  // toInt leaves 0 on failure, so a text that is no number leads to contact 0 in the test and in
  // the copy alike.
  const int contato = Contato.trimmed().toInt(&numero);
  if (!VerificaCopiaItensNFEmitida(c, Empresa, numero ? contato : 0, Revenda)) return;
  static const QString colunas = ListaColunasBalcao();
  QString sql = QStringLiteral("insert into PEC_PECA_BALCAO_NFEMITIDA (") + colunas + QStringLiteral(") select ") +
                colunas +
                QStringLiteral(" from PEC_PECA_BALCAO where EMPRESA = ? and REVENDA = ? and ATENDE_BALCAO = ?");
  QVariantList v{Empresa, Revenda, contato};
  // -1 stands for all items of the contact. The condition and its value are both added last, which
  // keeps markers and values aligned.
  if (ItemEstoque != -1) {
    sql += QStringLiteral(" and ITEM_ESTOQUE = ?");
    v << ItemEstoque;
  }
  c.Executa(sql, v);
  const TDateTime limite = (Aplicacao ? Aplicacao->DataProcessamento() : 0) - 1440;
  // Company and branch are bound twice, for the copies and for the subselect. The clearing is not
  // limited to the contact just copied: it reaches the branch's other contacts whose notes meet
  // the condition.
  c.Executa(QStringLiteral("delete from PEC_PECA_BALCAO_NFEMITIDA where EMPRESA = ? and REVENDA = ? and ATENDE_BALCAO "
                           "in (select CONTATO from FAT_MOVIMENTO_CAPA where EMPRESA = ? and REVENDA = ? and CONTATO is "
                           "not null and STATUS <> 'C' and DTA_DOCUMENTO < ?)"),
            {Empresa, Revenda, Empresa, Revenda, DateTimeToQDate(limite)});
}
