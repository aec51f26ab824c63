// The CBS/IBS/IS tax movement of an invoice: one FAT_MOVIMENTO_IMPOSTOS row per line, from the
// fiscal web API's calculation or, for a line that refers to another invoice (a return, a
// transfer received, a reversal adjustment), from that invoice's row in proportion to the
// quantity; then the header totals. Values are bound, each rounded to the decimals of its column;
// the statement text with its values (point as decimal separator) is kept for the caller.
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <utility>
#include <vector>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeral.h"
#include "general/fiscal/ApoioAPIFiscal.h"
#include "general/fiscal/MovimentoImpostos.h"
#include "general/fiscal/ReformaSQL.h"
#include "general/functions/dmFuncoesGerais.h"
#include "platform/data/SQLConnection.h"
#include "platform/rtl/SysUtils.h"
#include "util/QelUtils.h"

using ReformaSQL::Int;
using ReformaSQL::Num;
using ReformaSQL::Txt;

namespace {

// One value of a statement: bound as given, shown in the kept text by its decimals (-1: text,
// -2: integer).
struct TValorMovImp {
  // Goes into the statement text unescaped, so it must be a column name fixed in the code; only
  // Valor is bound.
  QString Coluna;
  // A null variant is bound as SQL null and shown as null, whatever Casas says.
  QVariant Valor;
  int Casas = -2;
};

class TComandoMovImp {
 public:
  void Num(const QString& coluna, double v, int casas, bool nuloSeNaoPositivo = false) {
    // Rounding happens before storing, so the bound value and the kept text carry the same number.
    const double r = ArredondaValor(-casas, v);
    // The test looks at the rounded value: 0.004 at two decimals is already 0 and is stored as
    // null. Written as a negation, it also turns a NaN into null.
    if (nuloSeNaoPositivo && !(r > 0)) return Nulo(coluna);
    m_valores.push_back({coluna, r, casas});
  }
  // Takes a variant so that both the 64-bit row id and plain int columns can go through it.
  void Int(const QString& coluna, const QVariant& v) { m_valores.push_back({coluna, v, -2}); }
  void Txt(const QString& coluna, const QString& v) { m_valores.push_back({coluna, v, -1}); }
  void Nulo(const QString& coluna) { m_valores.push_back({coluna, QVariant(), -2}); }

  // The insert with its values in the kept text; executes it bound.
  void Insere(const QString& tabela, QString& textoGuardado) const {
    // The lists grow together in the order of m_valores, so column, mark and value at the same
    // position belong together.
    QStringList colunas, marcas, literais;
    QVariantList valores;
    for (const auto& v : m_valores) {
      colunas << v.Coluna;
      marcas << QStringLiteral("?");
      literais << Literal(v);
      valores << v.Valor;
    }
    // The text is set before the statement runs, so after a failure the caller still holds the
    // statement that failed.
    textoGuardado = QStringLiteral("insert into ") + tabela + QStringLiteral(" (") + colunas.join(QStringLiteral(", ")) +
                    QStringLiteral(") values (") + literais.join(QStringLiteral(", ")) + QLatin1Char(')');
    Executa(QStringLiteral("insert into ") + tabela + QStringLiteral(" (") + colunas.join(QStringLiteral(", ")) +
                QStringLiteral(") values (") + marcas.join(QStringLiteral(", ")) + QLatin1Char(')'),
            valores);
  }
  // The update of the given columns where the key columns (the last nChave values) match.
  void Atualiza(const QString& tabela, int nChave, QString& textoGuardado) const {
    // Which values are keys depends only on the order in which they were added. With 15 values and
    // nChave 8, the first 7 are set and the last 8 form the condition. A key must not be null,
    // because a comparison with null matches no row in SQL.
    QStringList sets, setsTexto, onde, ondeTexto;
    QVariantList valores;
    const int n = int(m_valores.size());
    for (int i = 0; i < n; ++i) {
      const auto& v = m_valores[size_t(i)];
      (i < n - nChave ? sets : onde) << v.Coluna + QStringLiteral(" = ?");
      (i < n - nChave ? setsTexto : ondeTexto) << v.Coluna + QStringLiteral(" = ") + Literal(v);
      // One list is enough for both parts: the set columns come first in m_valores and their marks
      // also come first in the statement.
      valores << v.Valor;
    }
    textoGuardado = QStringLiteral("update ") + tabela + QStringLiteral(" set ") + setsTexto.join(QStringLiteral(", ")) +
                    QStringLiteral(" where ") + ondeTexto.join(QStringLiteral(" and "));
    Executa(QStringLiteral("update ") + tabela + QStringLiteral(" set ") + sets.join(QStringLiteral(", ")) +
                QStringLiteral(" where ") + onde.join(QStringLiteral(" and ")),
            valores);
  }

 private:
  static QString Literal(const TValorMovImp& v) {
    // Null is tested first; otherwise a null text would be shown as an empty quoted string.
    if (v.Valor.isNull()) return QStringLiteral("null");
    if (v.Casas == -1) return QuotedStr(v.Valor.toString());
    if (v.Casas == -2) return v.Valor.toString();
    return QString::number(v.Valor.toDouble(), 'f', v.Casas);  // never the program's separator
  }
  // Failures to connect, prepare or execute all become exceptions, which InsereMovimentoImpostos
  // turns into a rollback and a message. The number of rows affected is not looked at, so an
  // update that matches nothing counts as done.
  static void Executa(const QString& sql, const QVariantList& valores) {
    TSQLConnection* c = dmConexao ? dmConexao->SQLConnection : nullptr;
    if (!c) throw EDatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
    QSqlQuery q(c->Database());
    if (!q.prepare(sql)) throw EDatabaseError(q.lastError().text());
    for (const QVariant& v : valores) q.addBindValue(v);
    if (!q.exec()) throw EDatabaseError(q.lastError().text());
  }
  // The order of adding is kept and matters: it is the bind order, and Atualiza finds its key
  // columns by it.
  std::vector<TValorMovImp> m_valores;
};

// The line's base of the calculation.
double BaseCalculoMovImp(const QString& tipoItem, const QString& naoGravaIcms, double valorItem, double impostos,
                         double auxOutros, double valorImportados, double impostosImportados) {
  // With an item of 100 and taxes of 18 the base is 82. The imported amounts are 0 except in the
  // second calculation for a customer abroad.
  double base = (valorItem + valorImportados) - (impostos + impostosImportados);
  if (naoGravaIcms == u"S" && auxOutros > 0) base -= auxOutros;
  // A negative base is replaced, not cut to zero. An item of 100 with taxes of 120 gives -20, so
  // type L uses the taxes, 120, and other types the full value, 100; the deduction above is
  // dropped too. A base of exactly 0 stays.
  if (base < 0) base = tipoItem == u"L" ? impostos + impostosImportados : valorItem + valorImportados;
  return base;
}

// Fills the record from the row of the referenced invoice that matches the line; false when
// there is none.
bool CopiaNotaReferenciadaMovImp(const QSqlRecord& l, const QString& chave, const QString& origem, int empresa,
                                 int revenda, TResponse_GeraMovimentoImpostos& r) {
  const QString codigo = Txt(l, QStringLiteral("CODIGO_ITEM"));
  bool numerico = false;
  // Item and service codes are compared as numbers, free-description and vehicle codes as text, so
  // the code is kept in both forms.
  const qlonglong codigoNum = codigo.toLongLong(&numerico);
  // The same six columns tie each line table to the header; arg() replaces every %1 with the alias
  // given.
  const QString juncao = QStringLiteral(
      " on %1.EMPRESA = FMC.EMPRESA and %1.REVENDA = FMC.REVENDA and %1.NUMERO_NOTA_FISCAL = FMC.NUMERO_NOTA_FISCAL "
      "and %1.SERIE_NOTA_FISCAL = FMC.SERIE_NOTA_FISCAL and %1.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO "
      "and %1.CONTADOR = FMC.CONTADOR");
  // Decides which of two joins may match: for a vehicle the free-description join is closed by 1 =
  // 0, otherwise the vehicle join is. The closed join keeps its mark, so the bind list is the same
  // in both cases.
  const bool veiculo = origem == u"V";
  // Line tables are joined on the left because the code may be found in just one of them, while
  // the tax table is an inner join: no tax row with a CST means no result. The quantity falls back
  // to 1 when none of the three tables gives one.
  QString sql = QStringLiteral(
      "select first 1 coalesce(FMI.QUANTIDADE, FMS.QUANTIDADE, FMDL.QUANTIDADE, 1) as QTD_REFERENCIADA, "
      "FMC.EH_SUFRAMA, FMC.EH_ORGAO_PUBLICO, FMC.EH_ZONA_FRANCA, FMC.SERVIDOR_PUBLICO, FMC.TIPO_ENTIDADE_GOVERNO, "
      "FMC.TIPO_OPERACAO_GOVERNO, FMC.PCT_REDUCAO_GOVERNO, IMP.* from FAT_MOVIMENTO_CAPA FMC "
      "left join FAT_MOVIMENTO_ITEM FMI") +
                juncao.arg(QStringLiteral("FMI")) + QStringLiteral(" and FMI.ITEM_ESTOQUE = ? left join FAT_MOVIMENTO_SERVICO FMS") +
                juncao.arg(QStringLiteral("FMS")) + QStringLiteral(" and FMS.SERVICO = ? left join FAT_MOVIMENTO_DESC_LIVRE FMDL") +
                juncao.arg(QStringLiteral("FMDL")) + QStringLiteral(" and FMDL.CODIGO_ITEM = ? and ") +
                (veiculo ? QStringLiteral("1 = 0") : QStringLiteral("1 = 1")) +
                QStringLiteral(" left join FAT_MOVIMENTO_VEICULO FMV") + juncao.arg(QStringLiteral("FMV")) +
                QStringLiteral(" and cast(FMV.VEICULO as varchar(30)) = ? and ") +
                (veiculo ? QStringLiteral("1 = 1") : QStringLiteral("1 = 0")) +
                QStringLiteral(" join FAT_MOVIMENTO_IMPOSTOS IMP") + juncao.arg(QStringLiteral("IMP")) +
                QStringLiteral(
                    " and coalesce(IMP.ORDEM_VEICULO, IMP.ORDEM_ITEM, IMP.ORDEM_SERVICO, IMP.ORDEM_DESC_LIVRE) = "
                    "coalesce(FMV.ORDEM, FMI.ORDEM, FMS.ORDEM, FMDL.ORDEM) "
                    "and (IMP.CST_CBSIBS is not null or IMP.CST_IS is not null) "
                    "where FMC.EMPRESA = ? and FMC.REVENDA = ? and FMC.NFE_CHAVE_ACESSO = ?");
  // A code that is not a number is bound as 0 in the item and service joins.
  const QVariant num = numerico ? QVariant(codigoNum) : QVariant(0);
  // The seven values follow the marks: item, service, free description, vehicle, then company,
  // branch and access key. Moving a join means moving its value.
  const QSqlRecord x = ReformaSQL::Linha(sql, {num, num, codigo, codigo, empresa, revenda, chave});
  if (x.isEmpty()) return false;
  const double qtdRef = Num(x, QStringLiteral("QTD_REFERENCIADA"));
  // Returning 2 of 8 units gives 0.25. A referenced quantity of zero, or a ratio that is not
  // finite, gives 1.0, which copies the amounts whole.
  double proporcao = qtdRef != 0 ? Num(l, QStringLiteral("QUANTIDADE")) / qtdRef : 1.0;
  if (!std::isfinite(proporcao)) proporcao = 1.0;
  const auto n = [&x](const char* c) { return Num(x, QLatin1String(c)); };
  const auto nulo = [&x](const char* c) { return x.isNull(QLatin1String(c)); };
  r.VItemRefTrib = n("VAL_VITEM_REF_TRIB");
  // Each tax group is copied only when its code is present in the referenced row, so an absent
  // group keeps the record's initial values.
  if (!nulo("CST_CBSIBS")) {
    r.CstCbsIbs = Int(x, QStringLiteral("CST_CBSIBS"));
    r.CodClassifIbsCbs = Int(x, QStringLiteral("COD_CLASSIF_CBSIBS"));
    r.AliquotaIbsMunicipal = n("ALIQ_IBS_MUNICIPAL");
    r.AliquotaIbsEstadual = n("ALIQ_IBS_ESTADUAL");
    r.AliquotaCbs = n("ALIQ_CBS");
    r.ReducaoAliquotaCbs = n("REDALIQ_CBS");
    r.ReducaoAliquotaIbsMun = n("REDALIQ_IBS_MUN");
    r.ReducaoAliquotaIbsEst = n("REDALIQ_IBS_EST");
    r.DiferimentoCbs = n("PDIFCBS");
    r.DiferimentoIbsEstadual = n("PDIFIBSUF");
    r.DiferimentoIbsMunicipal = n("PDIFIBSMUN");
    r.AliquotaEfetivaCbs = n("PALIQEFET_CBS");
    r.AliquotaEfetivaIbsEstadual = n("PALIQEFET_IBS_UF");
    r.AliquotaEfetivaIbsMunicipal = n("PALIQEFET_IBS_MUN");
    // From here on the amounts of this group are scaled, while the percentages above are copied as
    // they are: at 0.25 a CBS of 9.00 becomes 2.25 under the same rate.
    r.BaseCbsIbs = n("BASE_CBSIBS") * proporcao;
    r.ValorCbs = n("VAL_CBS") * proporcao;
    r.ValorIbsEstadual = n("VAL_IBS_ESTADUAL") * proporcao;
    r.ValorIbsMunicipal = n("VAL_IBS_MUNICIPAL") * proporcao;
    r.ValorIbsIsento = n("VAL_IBS_ISENTO") * proporcao;
    r.ValorCbsIsento = n("VAL_CBS_ISENTO") * proporcao;
    r.ValorDiferimentoCbs = n("VDIFCBS") * proporcao;
    r.ValorDiferimentoIbsEstadual = n("VDIFIBSUF") * proporcao;
    r.ValorDiferimentoIbsMunicipal = n("VDIFIBSMUN") * proporcao;
    r.IdCstIbsCbs = Int(x, QStringLiteral("ID_CST_IBSCBS"));
  }
  if (!nulo("CST_IS")) {
    r.CstIs = Int(x, QStringLiteral("CST_IS"));
    r.CodClassTribIs = Int(x, QStringLiteral("COD_CLASSIF_IS"));
    r.BaseIs = n("BASE_IS");
    r.AliquotaIs = n("ALIQ_IS");
    r.ValorIs = n("VAL_IS");
    r.IdCstIs = Int(x, QStringLiteral("ID_CST_IS"));
  } else {
    // The flag makes the insert write null in the IS code columns, so that an absent group differs
    // from a code 0.
    r.EhNullGrupoIs = true;
  }
  if (!nulo("CST_REG")) {
    r.CstReg = Int(x, QStringLiteral("CST_REG"));
    r.ClassifTribReg = Int(x, QStringLiteral("CLASSTRIB_REG"));
    r.AliquotaIbsUfReg = n("ALIQIBSUF_REG");
    r.TribIbsUfReg = n("VAL_TRIBIBSUF_REG");
    r.AliquotaIbsMunReg = n("ALIQIBSMUN_REG");
    r.TribIbsMunReg = n("VAL_TRIBIBSMUN_REG");
    r.AliquotaCbsReg = n("ALIQCBS_REG");
    r.TribCbsReg = n("VAL_TRIBCBS_REG");
    r.IdCstIbsCbsReg = Int(x, QStringLiteral("ID_CST_REGULAR"));
  } else {
    // Same role as the IS flag, for the codes of the regular-taxation group.
    r.EhNullGrupoRegular = true;
  }
  // This group has no code of its own, so one filled rate is enough to count it as present.
  if (!nulo("ALIQIBSUF_GOV") || !nulo("ALIQIBSMUN_GOV") || !nulo("ALIQCBS_GOV")) {
    r.AliquotaIbsUfGov = n("ALIQIBSUF_GOV");
    r.TribIbsUfGov = n("VAL_TRIBIBSUF_GOV");
    r.AliquotaIbsMunGov = n("ALIQIBSMUN_GOV");
    r.TribIbsMunGov = n("VAL_TRIBIBSMUN_GOV");
    r.AliquotaCbsGov = n("ALIQCBS_GOV");
    r.TribCbsGov = n("VAL_TRIBCBS_GOV");
    // The flags and government fields come from the header of the referenced invoice and end up in
    // the header of the new one, through the update after the loop.
    r.EhSuframa = Txt(x, QStringLiteral("EH_SUFRAMA")) == u"S";
    r.EhOrgaoPublico = Txt(x, QStringLiteral("EH_ORGAO_PUBLICO")) == u"S";
    r.EhZonaFranca = Txt(x, QStringLiteral("EH_ZONA_FRANCA")) == u"S";
    r.ServidorPublico = Int(x, QStringLiteral("SERVIDOR_PUBLICO"));
    r.TipoEnteGov = Int(x, QStringLiteral("TIPO_ENTIDADE_GOVERNO"));
    r.TipoOperGov = Int(x, QStringLiteral("TIPO_OPERACAO_GOVERNO"));
    r.PercentualRedutorGov = n("PCT_REDUCAO_GOVERNO");
  }
  if (!nulo("ID_REFERENCIA_CST")) r.IdReferenciaCst = Txt(x, QStringLiteral("ID_REFERENCIA_CST"));
  r.PercentualCredPresIbs = n("PERC_CRED_PRES_IBS");
  r.PercentualCredPresCbs = n("PERC_CRED_PRES_CBS");
  r.BaseCalculoCredPresumido = n("BASE_CRED_PRESUMIDO");
  r.ValorCredPresIbs = n("VALOR_CRED_PRES_IBS");
  r.ValorCredPresCbs = n("VALOR_CRED_PRES_CBS");
  r.ValorEstCredCbs = n("VAL_CBSESTCRED");
  r.ValorEstCredIbs = n("VAL_IBSESTCRED");
  if (!nulo("COD_CLASSIF_PRESUMIDO")) r.CodClassifPresumido = Int(x, QStringLiteral("COD_CLASSIF_PRESUMIDO"));
  return true;
}

// The reference item value of the line.
double VItemRefTribMovImp(const QSqlRecord& l, const TResponse_GeraMovimentoImpostos& r) {
  const auto n = [&l](const char* c) { return Num(l, QLatin1String(c)); };
  // Without a services total the value already in the record stands, whether calculated by the API
  // or copied. Otherwise it is built below from the line.
  if (n("TOT_SERVICOS") <= 0) return r.VItemRefTrib;
  // Worked case: item 100, IPI 10, retained ICMS 5 and FCP 2 give 117. Substituted PIS 1 and
  // COFINS 3, if they are to be added, make 121; a relieved ICMS of 7 discounted on the invoice
  // leaves 114.
  double v = n("VALOR_ITEM") + n("VAL_IPI") + n("VAL_ICMS_RETIDO") + n("VAL_FCP_ST");
  if (Txt(l, QStringLiteral("SOMA_PIS_COFINS")) == u"S") v += n("VAL_PIS_ST") + n("VAL_COFINS_ST");
  if (Txt(l, QStringLiteral("ICMSDESONERADO_DESCONTADONOTA")) == u"S") v -= n("VAL_ICMS_COMO_DESCONTO");
  return v;
}

// "1" for a used movable good bought from an individual non-contributor or a micro-entrepreneur.
QString IndBemMovelUsadoMovImp(const QSqlRecord& l) {
  const auto t = [&l](const char* c) { return Txt(l, QLatin1String(c)); };
  const bool entrada = t("TIPO") == u"E";
  // Only an explicit N switches vehicles off, so an empty setting counts as yes. The producer
  // tests below work the other way and need an explicit S.
  const bool veiculos = t("UTILIZA_VEICULOS") != u"N" && t("UTILIZA_VEICULOS_USADOS") != u"N";
  const bool produtor = t("PRODUTOR_RURAL") == u"S" || t("PRODUTOR_RURAL_OPT_FOLHAPAG") == u"S" ||
                        t("PRODUTOR_RURAL_SEM_CONTRA_NOTA") == u"S";
  const bool fornecedor = (t("FISJUR") == u"F" && t("INDICADOR_IE") == u"9") ||
                          (t("FISJUR") == u"J" && t("EH_MEI") == u"S");
  // The answer is text, either 1 or the word null, and is handed on in that form to the header
  // update.
  return entrada && veiculos && !produtor && fornecedor ? QStringLiteral("1") : QStringLiteral("null");
}

}  // namespace

QString TdmFuncoesGerais::BuscaIdMovImp() {
  TSQLConnection* c = dmConexao ? dmConexao->SQLConnection : nullptr;
  // Asks for numbers until one is not yet used as ID_MOV_IMP, so a counter that lags behind the
  // table catches up by itself. It ends only when the counter delivers a free number.
  for (;;) {
    const int id = dmGeral->BuscaProximoNumeroTran(c, 1, 1, QStringLiteral("FAT_MOVIMENTO_IMPOSTOS"),
                                                   QStringLiteral("ID_MOV_IMP"), 1);
    if (ReformaSQL::Linha(QStringLiteral("select first 1 1 from FAT_MOVIMENTO_IMPOSTOS where ID_MOV_IMP = ?"), {id})
            .isEmpty())
      return QString::number(id);
  }
}

bool TdmFuncoesGerais::InsereMovimentoImpostos(int iPfNumeroNota, const QString& sPfSerieNota,
                                               const QString& sPfTipoTransacao, const QString& sPfTipoItem,
                                               const QString& sPfOrigemDaTabelaImpostos, int iPfContato,
                                               int iPfContadorNota, int iPfNumeroOs, bool bPfEhNFEletronicaServicos,
                                               bool bPfFormularioEhNFe, QString& sPfMensagem,
                                               bool& bPfEmitiuNFeDePecas, QString& sPfSQLInsert,
                                               QString& sPfMsgException, int iPfEmpresaDest, int iPfRevendaDest,
                                               int iPfEmpresaOrig, int iPfRevendaOrig) {
  // Zero stands for the company and branch of the session. The destination pair selects the
  // invoice whose lines are read; the origin pair selects where the referenced invoice is looked
  // up.
  if (iPfEmpresaDest == 0) iPfEmpresaDest = Aplicacao->Empresa();
  if (iPfRevendaDest == 0) iPfRevendaDest = Aplicacao->Revenda();
  if (iPfEmpresaOrig == 0) iPfEmpresaOrig = Aplicacao->Empresa();
  if (iPfRevendaOrig == 0) iPfRevendaOrig = Aplicacao->Revenda();
  // With the reform switched off nothing is read or written and the call succeeds. This is the
  // only place that sets bPfEmitiuNFeDePecas, so on other paths the caller keeps the value it
  // passed in.
  if (!ConsiderarReformaTributaria2025()) {
    bPfEmitiuNFeDePecas = true;
    return true;
  }
  const QString origem = sPfOrigemDaTabelaImpostos;
  // Exceptions roll the transaction back in the handler below. The early returns of false do not:
  // rows already written for earlier lines are still in the open transaction then.
  try {
    const std::vector<QSqlRecord> linhas =
        ReformaSQL::Linhas(RetornaSQLItensDaNF(iPfNumeroNota, sPfSerieNota, sPfTipoTransacao, sPfTipoItem,
                                               iPfContadorNota, iPfEmpresaDest, iPfRevendaDest),
                           {});
    // An invoice without lines of this type is a success, and its header is left untouched. Past
    // this point linhas.back() is valid.
    if (linhas.empty()) return true;
    // These carry the header values out of the loop. Each completed line overwrites them, so the
    // last line decides what the header gets.
    bool suframa = false, orgaoPublico = false, zonaFranca = false;
    int servidorPublico = 0, tipoEnte = 0, tipoOper = 0;
    double redutor = 0;
    QString indicador = QStringLiteral("null");
    for (const QSqlRecord& l : linhas) {
      const auto t = [&l](const char* c) { return Txt(l, QLatin1String(c)); };
      const auto n = [&l](const char* c) { return Num(l, QLatin1String(c)); };
      const bool transferenciaRecebida = t("TIPO") == u"E" && t("SUBTIPO_TRANSACAO") == u"T";
      // A received transfer is looked up by the key on the invoice itself, other lines by the key
      // of the invoice they refer to.
      const QString chave = transferenciaRecebida ? t("NFE_CHAVE_ACESSO") : t("NFE_REFERENCIAL_CHAVE_ACESSO");
      // A return without a key is calculated by the API like an ordinary line. A received transfer
      // or a reversal adjustment counts as referring even without a key, and then stops below with
      // the message about the missing movement.
      const bool referenciada = (!chave.isEmpty() && t("SUBTIPO_TRANSACAO") == u"D") || transferenciaRecebida ||
                                t("NF_AJUSTE_ESTORNO") == u"S";
      QString resposta;
      double primeiraBase = 0, primeiroIs = 0;
      bool exterior = false;
      if (!referenciada) {
        QString uf, municipio;
        int categoria = 0, clienteEntrega = 0;
        RetornaUfMunicipioCategoriaCliente(Int(l, QStringLiteral("CLIENTE")), iPfEmpresaDest, iPfRevendaDest,
                                           iPfContato, uf, municipio, categoria, clienteEntrega);
        exterior = uf == u"EX";
        // The API call needs a municipality, so a missing one, empty or 0, stops the invoice.
        // Customers abroad, with EX as the state, are exempt.
        if (!exterior && (municipio.isEmpty() || municipio == u"0")) {
          sPfMensagem = QStringLiteral(
              "Cliente não possui CEP\r\nAtualize o cadastro do cliente e emita a nota novamente!");
          return false;
        }
        double base = BaseCalculoMovImp(sPfTipoItem, t("CALCULAICMS_NAOGRAVA_NANF"), n("VALOR_ITEM"),
                                        n("VAL_IMPOSTOS"), n("VALOR_ICMS_AUX_OUTROS"), 0, 0);
        // The request is a lambda because a customer abroad needs it twice, with only the base
        // changing between the two calls.
        const auto pede = [&](double b) {
          return ChamaAPICalculoMovimentoImpostos(
              Int(l, QStringLiteral("EMPRESA")), Int(l, QStringLiteral("REVENDA")), t("TIPO_TRANSACAO"), origem,
              QStringLiteral("N"), iPfContato, clienteEntrega, t("CODIGO_ITEM"), Int(l, QStringLiteral("ITEM_ESTOQUE")),
              Int(l, QStringLiteral("ORDEM")), t("POSICAO_FISCAL"), b, 0, 0, iPfNumeroOs, 0, 0, 0, n("NBS_SERVICO"),
              n("QUANTIDADE"), uf, municipio, categoria);
        };
        // Failure is recognised by the text of the answer. An empty answer counts too, so past
        // these checks an empty resposta can only mean a referring line.
        const auto falhou = [](const QString& r) {
          return r.isEmpty() || r.contains(QStringLiteral("Erro:")) ||
                 r.contains(QStringLiteral("Nenhuma referência encontrada"));
        };
        // Abroad the calculation runs twice, because the IS amount is itself part of the final
        // base. Item 100 and taxes 18 give a first base of 82; if that yields IS 5, with imported
        // value 20 and imported taxes 4, the second base is (100 + 25) - (18 + 4) = 103.
        if (exterior) {
          primeiraBase = base;
          const QString primeira = pede(base);
          if (falhou(primeira)) return false;
          TResponse_GeraMovimentoImpostos p;
          p.AssignFromJSON(primeira);
          primeiroIs = p.ValorIs;
          base = BaseCalculoMovImp(sPfTipoItem, t("CALCULAICMS_NAOGRAVA_NANF"), n("VALOR_ITEM"), n("VAL_IMPOSTOS"),
                                   n("VALOR_ICMS_AUX_OUTROS"), n("VAL_ITEM_IMPORTADOS") + primeiroIs,
                                   n("VAL_IMPOSTOS_IMPORTADOS"));
        }
        resposta = pede(base);
        if (falhou(resposta)) return false;
      }
      TResponse_GeraMovimentoImpostos r;
      // Two sources fill the same record, so the code after this point need not know which was
      // used. An empty key is caught before the lookup, so no query is made for it.
      if (!resposta.isEmpty()) {
        r.AssignFromJSON(resposta);
      } else if (chave.isEmpty() ||
                 !CopiaNotaReferenciadaMovImp(l, chave, origem, iPfEmpresaOrig, iPfRevendaOrig, r)) {
        // Nothing to copy: this line cannot be written, so the invoice's movement is incomplete.
        sPfMensagem = QStringLiteral("A nota fiscal referenciada não possui movimento de impostos CBS/IBS/IS para o "
                                     "item de ordem %1 (chave de acesso [%2]).\r\nEmita a nota novamente após gerar o "
                                     "movimento de impostos da nota referenciada.")
                          .arg(Int(l, QStringLiteral("ORDEM")))
                          .arg(chave);
        return false;
      }
      // IS goes back to the first result and its base, since the second calculation ran on a base
      // that already contained that IS.
      if (exterior) {
        r.ValorIs = primeiroIs;
        r.BaseIs = primeiraBase;
      }
      // Computed per line but used once for the header, so the last line's answer counts.
      indicador = IndBemMovelUsadoMovImp(l);
      // CST 400 passes for services, and for free-description lines only when both
      // electronic-invoice flags are set. The check also covers records copied from a referenced
      // invoice.
      const bool cst400ok = r.CstCbsIbs != 400 || origem == u"S" ||
                            (origem == u"D" && bPfEhNFEletronicaServicos && bPfFormularioEhNFe);
      if (!cst400ok) {
        sPfMensagem = QStringLiteral(
            "O CST CBS/IBS = 400, só poderá ser utilizado em notas fiscais de Serviço!\r\nReconfigure-o pelo "
            "Configurador da Reforma Tributária e emita a nota novamente!");
        return false;
      }
      const double vItemRef = VItemRefTribMovImp(l, r);
      const int ordem = Int(l, QStringLiteral("ORDEM"));
      // Names the order column used as a key by the update below; origins other than S, D and V
      // fall to ORDEM_ITEM.
      const QString colOrdem = origem == u"S"   ? QStringLiteral("ORDEM_SERVICO")
                               : origem == u"D" ? QStringLiteral("ORDEM_DESC_LIVRE")
                               : origem == u"V" ? QStringLiteral("ORDEM_VEICULO")
                                                : QStringLiteral("ORDEM_ITEM");
      // On this branch no row is inserted. Modality F updates an existing row; for other
      // modalities nothing is written for the line, though its values still reach the header
      // variables below.
      if (EntraComValoresRTCNaRetaguarda(t("MODALIDADE"), t("TIPO_NF_CREDDEB"))) {
        if (t("MODALIDADE") == u"F") {
          // This does not go into the row updated here; it travels through tipoOper to the header.
          r.TipoOperGov = 2;
          TComandoMovImp u;
          u.Num(QStringLiteral("ALIQIBSUF_GOV"), r.AliquotaIbsUfGov, 2);
          u.Num(QStringLiteral("VAL_TRIBIBSUF_GOV"), r.TribIbsUfGov, 2);
          u.Num(QStringLiteral("ALIQIBSMUN_GOV"), r.AliquotaIbsMunGov, 2);
          u.Num(QStringLiteral("VAL_TRIBIBSMUN_GOV"), r.TribIbsMunGov, 2);
          u.Num(QStringLiteral("ALIQCBS_GOV"), r.AliquotaCbsGov, 2);
          u.Num(QStringLiteral("VAL_TRIBCBS_GOV"), r.TribCbsGov, 2);
          u.Num(QStringLiteral("VAL_VITEM_REF_TRIB"), vItemRef, 2);
          // The key part starts here: eight columns, matching the 8 given to Atualiza. A column to
          // be set must be added above this line, and a new key needs a higher count.
          u.Int(QStringLiteral("EMPRESA"), Int(l, QStringLiteral("EMPRESA")));
          u.Int(QStringLiteral("REVENDA"), Int(l, QStringLiteral("REVENDA")));
          u.Int(QStringLiteral("NUMERO_NOTA_FISCAL"), Int(l, QStringLiteral("NUMERO_NOTA_FISCAL")));
          u.Txt(QStringLiteral("SERIE_NOTA_FISCAL"), t("SERIE_NOTA_FISCAL"));
          u.Txt(QStringLiteral("TIPO_TRANSACAO"), t("TIPO_TRANSACAO"));
          u.Int(QStringLiteral("CONTADOR"), Int(l, QStringLiteral("CONTADOR")));
          u.Txt(QStringLiteral("ORIGEM_DA_TABELA_IMPOSTOS"), origem);
          u.Int(colOrdem, ordem);
          u.Atualiza(QStringLiteral("FAT_MOVIMENTO_IMPOSTOS"), 8, sPfSQLInsert);
        }
      } else {
        TComandoMovImp i;
        // The id is taken anew for each row, inside the loop.
        i.Int(QStringLiteral("ID_MOV_IMP"), BuscaIdMovImp().toLongLong());
        i.Int(QStringLiteral("EMPRESA"), Int(l, QStringLiteral("EMPRESA")));
        i.Int(QStringLiteral("REVENDA"), Int(l, QStringLiteral("REVENDA")));
        i.Int(QStringLiteral("NUMERO_NOTA_FISCAL"), Int(l, QStringLiteral("NUMERO_NOTA_FISCAL")));
        i.Txt(QStringLiteral("SERIE_NOTA_FISCAL"), t("SERIE_NOTA_FISCAL"));
        i.Txt(QStringLiteral("TIPO_TRANSACAO"), t("TIPO_TRANSACAO"));
        i.Int(QStringLiteral("CONTADOR"), Int(l, QStringLiteral("CONTADOR")));
        i.Txt(QStringLiteral("ORIGEM_DA_TABELA_IMPOSTOS"), origem);
        // At most one of the four order columns is filled, according to the origin, and the others
        // are null. The lookup of a referenced invoice relies on this, as it takes the first one
        // that is not null.
        const auto ordemSe = [&](const QString& col, bool sim) { sim ? i.Int(col, ordem) : i.Nulo(col); };
        ordemSe(QStringLiteral("ORDEM_ITEM"), origem == u"B" || origem == u"P");
        ordemSe(QStringLiteral("ORDEM_SERVICO"), origem == u"S");
        ordemSe(QStringLiteral("ORDEM_DESC_LIVRE"), origem == u"D");
        ordemSe(QStringLiteral("ORDEM_VEICULO"), origem == u"V");
        i.Txt(QStringLiteral("ENTRADA_SAIDA"), t("TIPO"));
        i.Txt(QStringLiteral("SUBTIPO_TRANSACAO"), t("SUBTIPO_TRANSACAO"));
        i.Int(QStringLiteral("CST_CBSIBS"), r.CstCbsIbs);
        r.EhNullGrupoIs ? i.Nulo(QStringLiteral("CST_IS")) : i.Int(QStringLiteral("CST_IS"), r.CstIs);
        i.Int(QStringLiteral("COD_CLASSIF_CBSIBS"), r.CodClassifIbsCbs);
        r.EhNullGrupoIs ? i.Nulo(QStringLiteral("COD_CLASSIF_IS")) : i.Int(QStringLiteral("COD_CLASSIF_IS"), r.CodClassTribIs);
        i.Num(QStringLiteral("BASE_CBSIBS"), r.BaseCbsIbs, 2);
        // The municipal rate keeps three decimals, unlike the state and CBS rates with two;
        // rounding it to two would change a rate such as 0.125.
        i.Num(QStringLiteral("ALIQ_IBS_MUNICIPAL"), r.AliquotaIbsMunicipal, 3);
        i.Num(QStringLiteral("VAL_IBS_MUNICIPAL"), r.ValorIbsMunicipal, 2);
        i.Num(QStringLiteral("ALIQ_IBS_ESTADUAL"), r.AliquotaIbsEstadual, 2);
        i.Num(QStringLiteral("VAL_IBS_ESTADUAL"), r.ValorIbsEstadual, 2);
        i.Num(QStringLiteral("ALIQ_CBS"), r.AliquotaCbs, 2);
        i.Num(QStringLiteral("VAL_CBS"), r.ValorCbs, 2);
        i.Num(QStringLiteral("VAL_IBS_ISENTO"), r.ValorIbsIsento, 2);
        i.Num(QStringLiteral("VAL_CBS_ISENTO"), r.ValorCbsIsento, 2);
        // Values in this table are written as null when they round to zero or less, so null here
        // means not applied.
        const std::pair<const char*, double> positivos2[] = {
            {"BASE_IS", r.BaseIs},
            {"ALIQ_IS", r.AliquotaIs},
            {"VAL_IS", r.ValorIs},
            {"REDALIQ_CBS", r.ReducaoAliquotaCbs},
            {"REDALIQ_IBS_MUN", r.ReducaoAliquotaIbsMun},
            {"REDALIQ_IBS_EST", r.ReducaoAliquotaIbsEst},
            {"PDIFCBS", r.DiferimentoCbs},
            {"VDIFCBS", r.ValorDiferimentoCbs},
            {"PDIFIBSUF", r.DiferimentoIbsEstadual},
            {"VDIFIBSUF", r.ValorDiferimentoIbsEstadual},
            {"PDIFIBSMUN", r.DiferimentoIbsMunicipal},
            {"VDIFIBSMUN", r.ValorDiferimentoIbsMunicipal}};
        for (const auto& [c, v] : positivos2) i.Num(QLatin1String(c), v, 2, true);
        // Effective rates keep four decimals, so 0.00004 becomes null while 0.0001 is stored.
        i.Num(QStringLiteral("PALIQEFET_CBS"), r.AliquotaEfetivaCbs, 4, true);
        i.Num(QStringLiteral("PALIQEFET_IBS_UF"), r.AliquotaEfetivaIbsEstadual, 4, true);
        i.Num(QStringLiteral("PALIQEFET_IBS_MUN"), r.AliquotaEfetivaIbsMunicipal, 4, true);
        r.EhNullGrupoRegular ? i.Nulo(QStringLiteral("CST_REG")) : i.Int(QStringLiteral("CST_REG"), r.CstReg);
        r.EhNullGrupoRegular ? i.Nulo(QStringLiteral("CLASSTRIB_REG")) : i.Int(QStringLiteral("CLASSTRIB_REG"), r.ClassifTribReg);
        // The two code columns above follow the group flag, but these rates and amounts depend on
        // their own value: zero is stored as null even when the group is present.
        const std::pair<const char*, double> grupos[] = {
            {"ALIQIBSUF_REG", r.AliquotaIbsUfReg},   {"VAL_TRIBIBSUF_REG", r.TribIbsUfReg},
            {"ALIQIBSMUN_REG", r.AliquotaIbsMunReg}, {"VAL_TRIBIBSMUN_REG", r.TribIbsMunReg},
            {"ALIQCBS_REG", r.AliquotaCbsReg},       {"VAL_TRIBCBS_REG", r.TribCbsReg},
            {"ALIQIBSUF_GOV", r.AliquotaIbsUfGov},   {"VAL_TRIBIBSUF_GOV", r.TribIbsUfGov},
            {"ALIQIBSMUN_GOV", r.AliquotaIbsMunGov}, {"VAL_TRIBIBSMUN_GOV", r.TribIbsMunGov},
            {"ALIQCBS_GOV", r.AliquotaCbsGov},       {"VAL_TRIBCBS_GOV", r.TribCbsGov}};
        for (const auto& [c, v] : grupos) i.Num(QLatin1String(c), v, 2, true);
        // Ids start at 1 here; a zero or negative one means there is no reference and is stored as
        // null.
        const auto id = [&](const char* c, int v) { v < 1 ? i.Nulo(QLatin1String(c)) : i.Int(QLatin1String(c), v); };
        id("ID_CST_IS", r.IdCstIs);
        id("ID_CST_IBSCBS", r.IdCstIbsCbs);
        id("ID_CST_REGULAR", r.IdCstIbsCbsReg);
        r.IdReferenciaCst.isEmpty() ? i.Nulo(QStringLiteral("ID_REFERENCIA_CST"))
                                    : i.Txt(QStringLiteral("ID_REFERENCIA_CST"), r.IdReferenciaCst);
        // Each part is rounded before adding, so the total agrees with the two stored columns. For
        // 10.004 and 5.004 it gives 10.00 + 5.00 = 15.00, where rounding the sum would give 15.01.
        i.Num(QStringLiteral("VAL_IBS"), ArredondaValor(-2, r.ValorIbsEstadual) + ArredondaValor(-2, r.ValorIbsMunicipal), 2);
        i.Num(QStringLiteral("VAL_VITEM_REF_TRIB"), vItemRef, 2);
        id("COD_CLASSIF_PRESUMIDO", r.CodClassifPresumido);
        const std::pair<const char*, double> presumido[] = {
            {"BASE_CRED_PRESUMIDO", r.BaseCalculoCredPresumido}, {"PERC_CRED_PRES_IBS", r.PercentualCredPresIbs},
            {"VALOR_CRED_PRES_IBS", r.ValorCredPresIbs},         {"PERC_CRED_PRES_CBS", r.PercentualCredPresCbs},
            {"VALOR_CRED_PRES_CBS", r.ValorCredPresCbs},         {"VAL_CBSESTCRED", r.ValorEstCredCbs},
            {"VAL_IBSESTCRED", r.ValorEstCredIbs}};
        // Without the null option a zero is stored as 0, unlike the tables above.
        for (const auto& [c, v] : presumido) i.Num(QLatin1String(c), v, 2);
        // The copy from a referenced invoice does not set this key, so only an answer of the API
        // can fill it.
        r.LogNFChave.isEmpty() ? i.Nulo(QStringLiteral("NF_ENTRADA_ESTORNO"))
                               : i.Txt(QStringLiteral("NF_ENTRADA_ESTORNO"), r.LogNFChave);
        const QString livro = t("CODIGO_LIVROFISCAL");
        // Any one condition marks a donation: one of two classification codes, one of two fiscal
        // book codes, or INDTOT equal to 0. The null test keeps a missing INDTOT from counting as
        // zero.
        const bool doacao = r.CodClassifIbsCbs == 410003 || r.CodClassifIbsCbs == 410026 || livro == u"5910" ||
                            livro == u"6910" || (!l.isNull(QStringLiteral("INDTOT")) && Int(l, QStringLiteral("INDTOT")) == 0);
        i.Int(QStringLiteral("IND_DOACAO"), doacao ? 1 : 0);
        // The kept text is replaced at each line, so after several lines the caller sees only the
        // last statement.
        i.Insere(QStringLiteral("FAT_MOVIMENTO_IMPOSTOS"), sPfSQLInsert);
      }
      // Reached only by lines that passed all checks, whether or not a row was written for them.
      suframa = r.EhSuframa;
      orgaoPublico = r.EhOrgaoPublico;
      zonaFranca = r.EhZonaFranca;
      servidorPublico = r.ServidorPublico;
      tipoEnte = r.TipoEnteGov;
      tipoOper = r.TipoOperGov;
      redutor = r.PercentualRedutorGov;
    }
    const QSqlRecord& ultima = linhas.back();
    // Runs once, after all lines, with the company and branch of the last one. A failure shows up
    // as text in sPfMsgException, which decides the return value.
    AtualizarImpostosNaCapaDaNF(iPfNumeroNota, servidorPublico, tipoEnte, tipoOper, iPfContadorNota, sPfSerieNota,
                                sPfTipoTransacao, redutor, suframa, orgaoPublico, zonaFranca, sPfMsgException,
                                Int(ultima, QStringLiteral("EMPRESA")), Int(ultima, QStringLiteral("REVENDA")),
                                indicador);
    // The header could not be written (the transaction is already rolled back).
    return sPfMsgException.isEmpty();
  } catch (const std::exception& e) {
    // Undoes the rows of earlier lines as well, so an exception leaves no partial movement. The
    // text for the caller goes to sPfMsgException, while refusals by rule use sPfMensagem.
    if (dmConexao) dmConexao->RollbackTransacao();
    sPfMsgException = ApoioAPIFiscal::TextoFalha(e);
    return false;
  }
}
