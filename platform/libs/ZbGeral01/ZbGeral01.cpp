/*
 * Implements the general business calls: counters, clock, messages, after-sales contacts, fiscal
 * and tax codes, tax amounts and replacement cost. Most calls find their connection through the
 * context that DLL_AtualizaTAplicacaoGeral01 stores for the current thread, so that call must come
 * first on the same thread. The database work runs inside ZbChamada, which turns an exception into
 * the call's failure value and keeps its text for DLL_UltimoErroGeral01. A result that merely
 * finds no row often gives the same value with an empty error text, so callers need both to tell
 * the cases apart.
 */
#include "platform/libs/ZbGeral01/ZbGeral01.h"

#include <QDateTime>
#include <cmath>

#include "platform/libs/ZbGeral01/ZbComum.h"
#include "platform/numeracao/Numeracao.h"

namespace {

// Rounds to two decimals, halves away from zero. The small nudge repairs binary error: 1.005 * 100
// is stored just under 100.5 and would round to 1.00, but with the nudge it gives 1.01. The nudge
// follows the sign, so negative amounts mirror positive ones.
double Arredonda2(double v) { return std::round(v * 100.0 + (v >= 0 ? 1e-9 : -1e-9)) / 100.0; }

// Counts days from 1899-12-30 and adds the time as a fraction of a day: 1900-01-01 18:00 gives
// 2.75.
ZbDateTime ParaTDateTime(const QDateTime& dt) {
  const QDate base(1899, 12, 30);
  const double dias = static_cast<double>(base.daysTo(dt.date()));
  const double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
  return dias + frac;
}

// The next number of a GER_NUMERADOR counter, in the transaction open on db or in one of its own.
int ProximoNumero(QSqlDatabase db, int emp, int rev, const QString& tabela, const QString& campo, int inc) {
  if (tabela.trimmed().isEmpty() || campo.trimmed().isEmpty())
    throw ZbFalha(QStringLiteral("Tabela e campo do numerador devem ser informados."));
  // Zero and negative increments are refused before the counter is touched; the exception reaches
  // the caller as the call's failure value.
  if (inc < 1) throw ZbFalha(QStringLiteral("Incremento do numerador inválido [%1].").arg(inc));
  return Numeracao::ProximoContador(db, emp, rev, tabela, campo, inc);
}

// The delivery state wins over the registered one, and a blank delivery state counts as missing.
// Without a customer row the result is empty and *categoria is left as it was, so the caller must
// initialise it; a null category reads as 0.
QString EstadoCliente(const QSqlDatabase& db, int cliente, int* categoria) {
  QSqlQuery q = ZbExecuta(db, QStringLiteral("select UF_ENTREGA, UF, CATEGORIA from FAT_CLIENTE where CLIENTE = ?"),
                          {cliente});
  if (!q.next()) return QString();
  if (categoria) *categoria = q.value(2).isNull() ? 0 : q.value(2).toInt();
  const QString entrega = q.value(0).toString().trimmed();
  return entrega.isEmpty() ? q.value(1).toString().trimmed() : entrega;
}

}  // namespace

extern "C" {

bool DLL_InicializaGeral01(const char16_t* VersaoBD, int32_t /*ChaveSessao*/) {
  QString v = ZbTexto(VersaoBD).trimmed();
  v.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double n = v.toDouble(&ok);
  // The tolerance keeps a version equal to the minimum from failing on a rounding difference.
  // There is no upper limit here.
  return ok && n >= ZBGERAL01_VERSAO_BD_MINIMA - 1e-9;
}

void DLL_VersaoGeral01(const char16_t** Versao) {
  // The text lives in the thread's single result buffer, shared with the error text and the
  // benefit code, so the caller must copy it before the next call that returns text.
  if (Versao) *Versao = ZbDevolveTexto(QStringLiteral(ZBGERAL01_VERSAO));
}

// Clears the context of the calling thread only. Afterwards the connection name is empty, and
// calls that need the session connection fail until a new context is handed over.
void DLL_FinalizaGeral01(int32_t /*ChaveSessao*/) { ZbSessao() = ZbContexto(); }

void DLL_AtualizaTAplicacaoGeral01(const ZbAplicacao* Aplicacao, const char16_t* Conexao, int32_t ChaveSessao) {
  // A null Aplicacao keeps the earlier company, dealership and user values, but the connection
  // name and key are still replaced.
  ZbAtualizaContexto(Aplicacao, Conexao, ChaveSessao);
}

// Must be called on the thread where the failure happened. Reading does not clear the text; the
// next call that goes through ZbChamada does.
const char16_t* DLL_UltimoErroGeral01(void) { return ZbDevolveTexto(ZbErro()); }

int32_t DLL_BuscaProximoNumero(int32_t PEmpresa, int32_t PRevenda, const char16_t* PTabela, const char16_t* PCampo,
                               const ZbCallback* /*cbPfMensagem*/, int32_t PIncremento,
                               const char16_t* /*BancoDados*/, int32_t /*VersaoSQLServer*/, int32_t /*ChaveSessao*/) {
  return ZbChamada<int32_t>(-1, [&] {
    // Company and dealership come from the arguments, not from the session context; only the
    // connection is taken from the session.
    return ProximoNumero(ZbConexaoSessao(), PEmpresa, PRevenda, ZbTexto(PTabela), ZbTexto(PCampo), PIncremento);
  });
}

int32_t DLL_BuscaProximoNumeroTran(const char16_t* PConexao, int32_t PEmpresa, int32_t PRevenda,
                                   const char16_t* PTabela, const char16_t* PCampo, int32_t PIncremento,
                                   const char16_t* /*BancoDados*/, int32_t /*VersaoSQLServer*/,
                                   int32_t /*ChaveSessao*/) {
  return ZbChamada<int32_t>(-1, [&] {
    // Uses the connection named by the caller, so the number is drawn within the transaction the
    // caller has open there.
    return ProximoNumero(ZbConexao(ZbTexto(PConexao)), PEmpresa, PRevenda, ZbTexto(PTabela), ZbTexto(PCampo),
                         PIncremento);
  });
}

ZbDateTime DLL_DataHoraBD(bool DataBanco, bool FusoHorario, int32_t /*ChaveSessao*/) {
  return ZbChamada<ZbDateTime>(0, [&] {
    // With DataBanco false the local clock is enough and no connection is needed.
    QDateTime agora = QDateTime::currentDateTime();
    if (DataBanco) {
      QSqlDatabase db = ZbConexaoSessao();
      QString sql;
      // Firebird and Oracle need a one-row table to select from; the other drivers take a select
      // without one.
      if (ZbFirebird(db))
        sql = QStringLiteral("select CURRENT_TIMESTAMP from RDB$DATABASE");
      else if (db.driverName() == QLatin1String("QOCI"))
        sql = QStringLiteral("select SYSDATE from DUAL");
      else
        sql = QStringLiteral("select CURRENT_TIMESTAMP");
      const QVariant v = ZbEscalar(db, sql);
      // ZbEscalar gives an invalid value when no row came back. The call then fails with 0 rather
      // than falling back to the local clock.
      if (!v.isValid()) throw ZbFalha(QStringLiteral("Não foi possível ler a hora do banco de dados."));
      agora = v.toDateTime();
    }
    // The offset applies to the database clock and the local clock alike: 10:00 with an offset of
    // -1 becomes 09:00. The 64-bit factor keeps the multiplication from overflowing int.
    if (FusoHorario) agora = agora.addSecs(3600LL * ZbSessao().QtdHorasDifServidor);
    return ParaTDateTime(agora);
  });
}

void DLL_GravaMensagem(int32_t UsuarioOrigem, int32_t UsuarioDestino, const char16_t* Assunto,
                       const char16_t* Mensagem, int32_t /*ChaveSessao*/) {
  ZbChamada<int>(0, [&] {
    QSqlDatabase db = ZbConexaoSessao();
    const QString hora = ZbFirebird(db) ? QStringLiteral("select CURRENT_TIMESTAMP from RDB$DATABASE")
                                        : QStringLiteral("select CURRENT_TIMESTAMP");
    QDateTime quando = ZbEscalar(db, hora).toDateTime();
    // An unusable time value falls back to the local clock, but a failing query raises ZbFalha and
    // no message is written.
    if (!quando.isValid()) quando = QDateTime::currentDateTime();
    // Drops the milliseconds so that the stored time is a whole second: 12:00:05.750 becomes
    // 12:00:05.
    quando = quando.addMSecs(-quando.time().msec());
    // Subject and text are cut to 40 and 2000 characters, so longer input is shortened rather than
    // refused. The function returns nothing; a failure shows only in DLL_UltimoErroGeral01.
    Numeracao::GravaMensagem(
        db, {quando, UsuarioOrigem, UsuarioDestino, ZbTexto(Assunto).left(40), ZbTexto(Mensagem).left(2000)});
    return 0;
  });
}

void DLL_GravaContatoPosVenda(int32_t Empresa, int32_t Revenda, int32_t Cliente, int32_t Contato, int32_t Usuario,
                              const char16_t* Tipo, const char16_t* /*Banco*/, const char16_t* TipoServicoOS,
                              const char16_t* TipoVeiculo, const char16_t* pChassi, int32_t /*ChaveSessao*/) {
  ZbChamada<int>(0, [&] {
    QSqlDatabase db = ZbConexaoSessao();
    // True only when this call started the transaction. Otherwise commit and rollback are left to
    // whoever controls the connection.
    const bool propria = db.transaction();
    try {
      // Drawn after the transaction starts, so that the counter step and the insert are kept or
      // undone together.
      const int numero = ProximoNumero(db, Empresa, Revenda, QStringLiteral("CAC_CONTATO"), QStringLiteral("CONTATO"), 1);
      const QString hora = ZbFirebird(db) ? QStringLiteral("select CURRENT_TIMESTAMP from RDB$DATABASE")
                                          : QStringLiteral("select CURRENT_TIMESTAMP");
      QDateTime quando = ZbEscalar(db, hora).toDateTime();
      if (!quando.isValid()) quando = QDateTime::currentDateTime();
      // Values bind by position, so their order must follow the column list around the three
      // literals. Contato, the contact this one stems from, goes into CONTATO_ORIGEM, while the
      // new number goes into CONTATO.
      ZbExecuta(db,
                QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO, SITUACAO, "
                               "ATIVO_PASSIVO, TIPO_CONTATO, ORIGEM, CLIENTE, USUARIO, CONTATO_ORIGEM, "
                               "TIPO_SERVICO_OS, TIPO_VEICULO, CHASSI, DES_CONTATO) "
                               "values (?, ?, ?, ?, 'A', 'A', 'P', ?, ?, ?, ?, ?, ?, ?, ?)"),
                {Empresa, Revenda, numero, quando, ZbTexto(Tipo), Cliente, Usuario, Contato, ZbTexto(TipoServicoOS),
                 ZbTexto(TipoVeiculo), ZbTexto(pChassi), QStringLiteral("CONTATO DE PÓS-VENDA")});
      // A failed commit throws inside the try block, so it takes the same rollback path as a
      // failed insert.
      if (propria && !db.commit()) throw ZbFalha(db.lastError().text());
    } catch (...) {
      if (propria) db.rollback();
      // Rethrown so that ZbChamada can record the failure text.
      throw;
    }
    return 0;
  });
}

int32_t DLL_RetornaCFO(int32_t Empresa, int32_t Revenda, const char16_t* UF, const char16_t* TipoTransacao,
                       int32_t Cliente, int32_t Tributacao, const char16_t* TipoItem,
                       const char16_t* /*UFForaMunicipio*/, const char16_t* /*NCM*/, int32_t /*PIndicadorPresenca*/,
                       double /*EndClienteEmissaoNF*/, int32_t /*ChaveSessao*/) {
  return ZbChamada<int32_t>(-1, [&]() -> int32_t {
    QSqlDatabase db = ZbConexaoSessao();
    QString estado = ZbTexto(UF).trimmed().toUpper();
    // The customer's state is looked up only when the caller gives none.
    if (estado.isEmpty()) estado = EstadoCliente(db, Cliente, nullptr).toUpper();
    const QString estadoRevenda =
        ZbEscalar(db, QStringLiteral("select UF from GER_REVENDA where EMPRESA = ? and REVENDA = ?"), {Empresa, Revenda})
            .toString()
            .trimmed()
            .toUpper();
    // "D" also covers the case where either state is unknown. "EX" is tested first and gives "E"
    // whatever the dealership's state; "F" needs two known, different states, such as SP against
    // PR.
    QString abrangencia = QStringLiteral("D");
    if (estado == QLatin1String("EX"))
      abrangencia = QStringLiteral("E");
    else if (!estado.isEmpty() && !estadoRevenda.isEmpty() && estado != estadoRevenda)
      abrangencia = QStringLiteral("F");
    // Null columns in a rule act as wildcards, and the sort puts exact matches first. The tax code
    // outranks the item type: a rule with the exact tax code and a null item type beats one with a
    // null tax code and the exact item type. Only the first row is used.
    QSqlQuery q = ZbExecuta(
        db,
        QStringLiteral("select CODFISCAL_OPERACAO from FAT_TRANSACAO_CFOP where EMPRESA = ? and REVENDA = ? and "
                       "TIPO_TRANSACAO = ? and ABRANGENCIA = ? and (TIPO_ITEM = ? or TIPO_ITEM is null) and "
                       "(CODIGO_TRIBUTACAO = ? or CODIGO_TRIBUTACAO is null) and CODFISCAL_OPERACAO is not null "
                       "order by case when CODIGO_TRIBUTACAO is null then 1 else 0 end, "
                       "case when TIPO_ITEM is null then 1 else 0 end"),
        {Empresa, Revenda, ZbTexto(TipoTransacao), abrangencia, ZbTexto(TipoItem), Tributacao});
    // No matching rule gives -1 with an empty error text, unlike a failure.
    return q.next() ? q.value(0).toInt() : -1;
  });
}

int32_t DLL_RetornaCodTributacao(int32_t Empresa, int32_t Revenda, const char16_t* TipoTransacao,
                                 int32_t CodTributacao, const char16_t** CodigoBeneficioFiscal, int32_t pCodCliente,
                                 const char16_t* NCM, int32_t /*PIndicadorPresenca*/, int32_t /*ChaveSessao*/) {
  // Set before any work, so that a failing call leaves the caller an empty text instead of an old
  // pointer.
  if (CodigoBeneficioFiscal) *CodigoBeneficioFiscal = ZbDevolveTexto(QString());
  return ZbChamada<int32_t>(-1, [&]() -> int32_t {
    QSqlDatabase db = ZbConexaoSessao();
    const QString tipo = ZbTexto(TipoTransacao);
    QString beneficio;
    int resultado = -1;
    bool ok = false;
    // The code is compared with numeric ranges, so it must be a plain number. Text such as
    // "8708.99" does not parse, and the range table is skipped.
    const qlonglong ncm = ZbTexto(NCM).trimmed().toLongLong(&ok);
    if (ok) {
      // Stays 0 when the customer is not found, because EstadoCliente then leaves it alone.
      int categoria = 0;
      const QString estado = EstadoCliente(db, pCodCliente, &categoria);
      // Among the matching ranges, a rule for the exact state comes before one for any state; the
      // category decides only between rules equal in that respect.
      QSqlQuery q = ZbExecuta(
          db,
          QStringLiteral("select COD_TRIBUTACAO_DEST, COD_BENEF_FISCAL_RBC from FAT_REF_NCM_COD_TRIB where "
                         "EMPRESA = ? and REVENDA = ? and TIPO_TRANSACAO = ? and ? between NCM_INICIAL and NCM_FINAL "
                         "and COD_TRIBUTACAO_ORI = ? and (UF = ? or UF is null) and (CATEGORIA = ? or CATEGORIA is "
                         "null) and COD_TRIBUTACAO_DEST is not null order by case when UF is null then 1 else 0 end, "
                         "case when CATEGORIA is null then 1 else 0 end"),
          {Empresa, Revenda, tipo, ncm, CodTributacao, estado, categoria});
      if (q.next()) {
        resultado = q.value(0).toInt();
        beneficio = q.value(1).toString();
      }
    }
    // Reached when the NCM is not numeric or no range rule gave a code. The transaction's own
    // table then decides, with a rule for the exact original code ahead of the general one.
    if (resultado < 0) {
      QSqlQuery q = ZbExecuta(
          db,
          QStringLiteral("select CODIGO_TRIBUTACAO, COD_BENEF_FISCAL from FAT_TRANSACAO_TRIBUTACAO where EMPRESA = ? "
                         "and REVENDA = ? and TIPO_TRANSACAO = ? and (CODIGO_TRIBUTACAO_ORI = ? or "
                         "CODIGO_TRIBUTACAO_ORI is null) and CODIGO_TRIBUTACAO is not null "
                         "order by case when CODIGO_TRIBUTACAO_ORI is null then 1 else 0 end"),
          {Empresa, Revenda, tipo, CodTributacao});
      if (q.next()) {
        resultado = q.value(0).toInt();
        beneficio = q.value(1).toString();
      }
    }
    // Replaces the empty text set at the start. The benefit code comes from a row read above and
    // is empty when neither table had a match.
    if (CodigoBeneficioFiscal) *CodigoBeneficioFiscal = ZbDevolveTexto(beneficio);
    return resultado;
  });
}

int32_t DLL_PegaCodTributacaoPeca(const char16_t* ItemEstoque, const char16_t* EntradaSaida, double* PBasePis,
                                  double* PBaseCofins, int32_t /*ChaveSessao*/) {
  return ZbChamada<int32_t>(-1, [&]() -> int32_t {
    bool ok = false;
    const int item = ZbTexto(ItemEstoque).trimmed().toInt(&ok);
    // Ends before any connection is needed; both base outputs keep the caller's values, as they do
    // when no item row is found.
    if (!ok) return -1;
    // The item is looked up under the session's company, since the call has no company argument.
    QSqlQuery q = ZbExecuta(ZbConexaoSessao(),
                            QStringLiteral("select CODIGO_TRIBUTACAO_E, CODIGO_TRIBUTACAO_S, BASE_PIS, BASE_COFINS "
                                           "from PEC_ITEM_ESTOQUE where EMPRESA = ? and ITEM_ESTOQUE = ?"),
                            {ZbSessao().Empresa, item});
    if (!q.next()) return -1;
    // Both bases are written once the item is found, even if its tax code is null and the call
    // returns -1. A null base reads as 0.
    if (PBasePis) *PBasePis = q.value(2).toDouble();
    if (PBaseCofins) *PBaseCofins = q.value(3).toDouble();
    // Only "E" selects the entry code; anything else, including empty text, selects the exit code.
    const QVariant cod = ZbTexto(EntradaSaida).trimmed().toUpper() == QLatin1String("E") ? q.value(0) : q.value(1);
    return cod.isNull() ? -1 : cod.toInt();
  });
}

void DLL_CalculaImpostoNFAjuste(int32_t PCodTributacao, int32_t PCodFiscalOperacao, double PMargemLucro,
                                double PValor_Item, bool PEstPecas_St, const char16_t* /*PEntradaSaida*/,
                                const char16_t* PCalculaPisCofins, double PPctPis, double PPctCofins,
                                double PPercentPis, double PPercentCofins, double* PBaseICMS, double* PAliqICMS,
                                double* PValorICMS, double* PIsento, double* POutros, double* PBaseICMSRet,
                                double* PValorICMSRet, double* PBaseICMS_Outros, double* PAliqICMS_Outros,
                                double* PValorICMS_Outros, double* PBasePis, double* PValorPis, double* PBaseCofins,
                                double* PValorCofins, int32_t /*ChaveSessao*/) {
  // Every output is zeroed before the database is used. The queries below all run before the first
  // amount is written, so a failed query leaves zeros, not a partial result. Null pointers are
  // skipped here and in poe.
  double* saidas[] = {PBaseICMS,     PAliqICMS,        PValorICMS,       PIsento,          POutros,
                      PBaseICMSRet,  PValorICMSRet,    PBaseICMS_Outros, PAliqICMS_Outros, PValorICMS_Outros,
                      PBasePis,      PValorPis,        PBaseCofins,      PValorCofins};
  for (double* s : saidas)
    if (s) *s = 0;
  auto poe = [](double* s, double v) {
    if (s) *s = v;
  };
  ZbChamada<int>(0, [&] {
    QSqlDatabase db = ZbConexaoSessao();
    const ZbContexto& ctx = ZbSessao();
    QSqlQuery trib = ZbExecuta(db,
                               QStringLiteral("select BASE_ICM, OPERACAO_FISCAL, SUBSTITUICAO from "
                                              "GER_CODIGO_TRIBUTACAO where EMPRESA = ? and CODIGO_TRIBUTACAO = ?"),
                               {ctx.Empresa, PCodTributacao});
    // An unknown tax code ends with all outputs at zero and no error text.
    if (!trib.next()) return 0;
    // A null percentage means the full value is taxed, whereas a stored 0 gives a base of zero.
    const double baseIcm = trib.value(0).isNull() ? 100.0 : trib.value(0).toDouble();
    const QString operacao = trib.value(1).toString().trimmed();
    const bool substituicao = trib.value(2).toString().trimmed() == QLatin1String("S");
    // A missing operation row or a null rate reads as 0, so the tax amounts come out as zero
    // without an error.
    const double aliq = ZbEscalar(db,
                                  QStringLiteral("select ALIQUOTA_ICMS from FAT_CODFISCAL_OPERACAO where EMPRESA = ? "
                                                 "and REVENDA = ? and CODFISCAL_OPERACAO = ?"),
                                  {ctx.Empresa, ctx.Revenda, PCodFiscalOperacao})
                            .toDouble();
    const double valor = PValor_Item;
    double icms = 0;
    if (operacao == QLatin1String("1")) {
      // With a value of 200, a base of 60 percent and a rate of 18, the base is 120.00, the tax
      // 21.60 and the exempt part 80.00. The tax is computed from the rounded base, so base and
      // tax agree.
      const double base = Arredonda2(valor * baseIcm / 100.0);
      icms = Arredonda2(base * aliq / 100.0);
      poe(PBaseICMS, base);
      poe(PAliqICMS, aliq);
      poe(PValorICMS, icms);
      poe(PIsento, Arredonda2(valor - base));
    } else if (operacao == QLatin1String("3")) {
      // The whole value goes to the other column and icms stays 0. With PEstPecas_St set, the tax
      // is reported only through the separate _Outros outputs.
      poe(POutros, valor);
      if (PEstPecas_St) {
        poe(PBaseICMS_Outros, valor);
        poe(PAliqICMS_Outros, aliq);
        poe(PValorICMS_Outros, Arredonda2(valor * aliq / 100.0));
      }
    } else {
      // Operations other than "1" and "3", including an empty one, count the full value as exempt.
      poe(PIsento, valor);
    }
    if (substituicao && PMargemLucro > 0) {
      // The margin raises the base, and tax already charged above is deducted. Value 200, margin
      // 40 and rate 18 give a base of 280.00 and 50.40 - 21.60 = 28.80 when icms is 21.60. The
      // floor at zero matters when the own tax is larger, as it can be with a base percentage
      // above 100.
      const double baseSt = Arredonda2(valor * (1.0 + PMargemLucro / 100.0));
      poe(PBaseICMSRet, baseSt);
      poe(PValorICMSRet, std::max(0.0, Arredonda2(baseSt * aliq / 100.0 - icms)));
    }
    if (ZbTexto(PCalculaPisCofins).trimmed().toUpper() == QLatin1String("S")) {
      // PPercentPis sets the share of the value that forms the base, while PPctPis is the rate.
      // Value 200 with share 50 and rate 1.65 gives base 100.00 and tax 1.65. A share of zero or
      // less means the whole value; Cofins works the same way.
      const double basePis = PPercentPis > 0 ? Arredonda2(valor * PPercentPis / 100.0) : valor;
      const double baseCofins = PPercentCofins > 0 ? Arredonda2(valor * PPercentCofins / 100.0) : valor;
      poe(PBasePis, basePis);
      poe(PValorPis, Arredonda2(basePis * PPctPis / 100.0));
      poe(PBaseCofins, baseCofins);
      poe(PValorCofins, Arredonda2(baseCofins * PPctCofins / 100.0));
    }
    return 0;
  });
}

double DLL_CalculaCustoReposicao(int32_t PEmpresa, int32_t PRevenda, int32_t Codigo_Interno,
                                 int32_t /*ChaveSessao*/) {
  return ZbChamada<double>(0, [&] {
    QSqlQuery q = ZbExecuta(ZbConexaoSessao(),
                            QStringLiteral("select CUSTO_REPOSICAO, VAL_ESTOQUE, QTD_CONTABIL from PEC_ITEM_REVENDA "
                                           "where EMPRESA = ? and REVENDA = ? and ITEM_ESTOQUE = ?"),
                            {PEmpresa, PRevenda, Codigo_Interno});
    if (!q.next()) return 0.0;
    const double reposicao = q.value(0).toDouble();
    // A positive replacement cost wins; null, zero or negative falls through to the average cost
    // of the stock.
    if (reposicao > 0) return reposicao;
    const double qtd = q.value(2).toDouble();
    // Stock value 100 over quantity 3 gives 33.33. Testing the quantity first avoids dividing by
    // zero, and stock at or below zero gives 0, the same value as a missing item or a failed call.
    return qtd > 0 ? Arredonda2(q.value(1).toDouble() / qtd) : 0.0;
  });
}

}  // extern "C"
