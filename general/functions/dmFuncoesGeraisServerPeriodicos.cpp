// The general-functions server's periodic maintenance schedule: CalculaPeriodicos rebuilds the
// revision schedule (OFI_FICHA_PERIODICOS) of one chassis, or of every vehicle a cycle filter
// selects, from the maintenance cycles, the km readings and the service orders; and the
// single-statement executor the per-row updates use. The vehicles in scope and their cycle items
// are read once; every change is a statement with bound values, written only where a value
// differs, so a second run with no data change leaves the same schedule.
#include <QDate>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <map>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "general/functions/dmFuncoesGeraisServerSQL.h"
#include "platform/data/SQLConnection.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "util/CalculoICMSRetido.h"
#include "util/MessageCallback.h"

using FuncoesGeraisSQL::ExecutaComando;
using FuncoesGeraisSQL::PrimeiraLinha;

namespace {

QDate DataPeriodicos(const QVariant& v) { return v.isNull() ? QDate() : v.toDate(); }
// An invalid date becomes a null that still has the date type, so the bound value keeps its type
// when a forecast is cleared.
QVariant NuloDataPeriodicos(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate)); }

// One revision of the maintenance cycle that applies to the vehicle. Items outside the filters are
// kept too, because step 4 deletes schedule rows whose type is missing from the whole set; the
// later steps that insert rows or change km and status skip them through Filtrado.
struct TItemCiclo {
  int Tipo = 0;
  int Km = 0;
  QVariant Meses;  // null when the item has no months
  // An order counts as this revision in step 8 when one of its services has this same MAODEOBRA.
  int MaoDeObra = 0;
  // Comes from the periodic table, not from the item, so the items read from one table share it.
  // When set, doing the revision moves the base of the later ones.
  bool Reseta = false;
  bool Filtrado = false;  // satisfies the broad scope's filters
};

// Working copy of one vehicle's follow-up record. Steps 5 and 8 change that record in the
// database, so carregaVeiculo must run again after them before the forecasts use these fields.
struct TVeiculoPeriodico {
  QString Chassi;
  QDate DataVenda;  // first sale, else sale: the base of the forecasts by time after a revision
  QDate Venda;      // the sale (DTA_VENDA): the base of the cycle's own dates and of the km forecasts
  int KmMedia = 0;
  QDate UltimaRevisao;
  // Km of the last resetting revision as done, less the km the cycle gave it; null when none is
  // recorded. Step 11 adds it to the km of later revisions.
  QVariant DifKm;
  // Months of the last resetting revision in the cycle. Forecasts by time subtract it, and
  // revisions at or below it are not re-based.
  QVariant MesesUltima;
  QString TipoPeriodico;
  std::map<int, TItemCiclo> Itens;  // by revision type
};

// One schedule row as last read. Status "P" is pending and "R" done; TipoLcto "A" marks the rows
// this schedule writes itself. Km and Meses stay variants because null and 0 lead to different
// forecasts.
struct TLinhaPeriodico {
  int Tipo = 0;
  QVariant Km;
  QVariant Meses;
  QString Status, TipoLcto;
  QDate Prevista;
  QVariant Contato;
};

}  // namespace

bool TdmFuncoesGeraisServer::ExecutaDML(TSQLConnection* tConexao, const QString& sPfComando) {
  return ExecutaDML(tConexao, sPfComando, {});
}

// Reports a failure by returning false and leaving the text in sPvMensagemErro instead of
// throwing, so one bad row does not stop a batch. A success does not clear that text, so it has
// meaning just after a false result.
bool TdmFuncoesGeraisServer::ExecutaDML(TSQLConnection* tConexao, const QString& sPfComando,
                                        const QVariantList& valores) {
  try {
    TSQLConnection* con = tConexao ? tConexao : (dmConexao ? dmConexao->SQLConnection : nullptr);
    if (!con) throw EDatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
    if (!con->Connected()) con->Open();
    QSqlQuery q(con->Database());
    if (!q.prepare(sPfComando)) throw EDatabaseError(q.lastError().text());
    // Values go to the question marks in list order, so each caller must list them in the order of
    // its statement, where clause last.
    for (const QVariant& v : valores) q.addBindValue(v);
    if (!q.exec()) throw EDatabaseError(q.lastError().text());
    return true;
  } catch (const Exception& e) {
    sPvMensagemErro = e.Message();
  } catch (const std::exception& e) {
    sPvMensagemErro = QString::fromUtf8(e.what());
  }
  return false;
}

int TdmFuncoesGeraisServer::CalculaKmMedia(int KmAtual, TDateTime DtaVenda) {
  // Uses the processing date of the application as today, and the system date when there is no
  // application object. A sale date of 0 is passed on as it is.
  return CalculaKmMensal(KmAtual, Aplicacao ? Aplicacao->DataProcessamento() : Date(), DtaVenda);
}

void TdmFuncoesGeraisServer::CalculaPeriodicos(TSQLConnection* /*Conexao*/, const QString& pChassi, int pKM_Atual,
                                               TDBXCallback* cbPfMensagem, bool /*pGeral*/, const QString& pMarca,
                                               const QString& pFamilia, const QString& pModelo,
                                               const QString& pCodigoTabelaPeriodico, bool pRecalcularRealizados,
                                               bool /*pAtualizarDataRealizados*/) {
  ProcessMessages();
  const int empresa = Aplicacao ? Aplicacao->Empresa() : 0;
  const int revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  const QString chassi = pChassi.trimmed();
  const QVariantList param = PrimeiraLinha(
      QStringLiteral("select USAR_DTAENTREGA_CICLODEVIDA from OFI_PARAMETRO where EMPRESA = ? and REVENDA = ?"),
      {empresa, revenda});
  // Decides whether the delivery date comes before the sale dates as the start of the km average.
  const bool usaEntrega = !param.isEmpty() && param[0].toString().trimmed() == QLatin1String("S");

  // 2. A new km reading of the chassis.
  if (!chassi.isEmpty() && pKM_Atual > 0) {
    // This must come before the vehicles are loaded: KM_MEDIA written here is the average that
    // step 12 divides by.
    const QVariantList f = PrimeiraLinha(QStringLiteral("select KM_ATUAL, DTA_ENTREGA, DTA_PRIMEIRA_VENDA, DTA_VENDA "
                                                        "from OFI_FICHA_SEGUIMENTO where CHASSI = ?"),
                                         {chassi});
    const int kmAtual = f.isEmpty() || f[0].isNull() ? 0 : f[0].toInt();
    // A reading equal to the stored one is left alone, so the average and the update time keep
    // their values.
    if (!f.isEmpty() && pKM_Atual != kmAtual) {
      // The first date present wins: delivery when the parameter asks for it, then first sale,
      // then sale. With none of them, 0 goes to CalculaKmMedia.
      QDate base = usaEntrega ? DataPeriodicos(f[1]) : QDate();
      if (!base.isValid()) base = DataPeriodicos(f[2]);
      if (!base.isValid()) base = DataPeriodicos(f[3]);
      const TDateTime agora = Aplicacao ? Aplicacao->DataHora(true, true) : Now();
      ExecutaComando(QStringLiteral("update OFI_FICHA_SEGUIMENTO set KM_MEDIA = ?, KM_ATUAL = ?, DTA_ATUALIZACAO_KM "
                                    "= ? where CHASSI = ?"),
                     {CalculaKmMedia(pKM_Atual, base.isValid() ? DateTimeFromQDate(base) : 0), pKM_Atual,
                      DateTimeToQDateTime(agora), chassi});
    }
  }

  // The vehicles in scope with their cycle items (all of them, and those the filters select).
  const QString ciclo = QStringLiteral(
      "from OFI_FICHA_SEGUIMENTO S join VEI_MODELO VM on VM.EMPRESA = S.EMPRESA and VM.MODELO = S.MODELO join "
      "VEI_FAMILIA VF on VF.EMPRESA = VM.EMPRESA and VF.FAMILIA = VM.FAMILIA join OFI_CICLO_MODELO CM on CM.MARCA = "
      "VF.MARCA and CM.MODELO = VM.MODELO join OFI_CICLO_MODELO_ANO CA on CA.ID_CICLO_MODELO = CM.ID and "
      "S.ANO_MODELO between CA.ANO_INI and CA.ANO_FIM and coalesce(S.DTA_PRIMEIRA_VENDA, S.DTA_VENDA) is not null "
      "and coalesce(S.DTA_PRIMEIRA_VENDA, S.DTA_VENDA) between coalesce(CA.DTA_VENDA_INI, cast('1900-01-01' as "
      "date)) and coalesce(CA.DTA_VENDA_FIM, cast('2999-12-31' as date)) ");
  // The text and its values grow together, in the same order, so that each question mark meets its
  // own value. Each piece starts with "and", which is why the queries using it must already have a
  // where clause.
  QString filtro;
  QVariantList valoresFiltro;
  if (!pMarca.trimmed().isEmpty()) {
    filtro += QStringLiteral(" and CM.MARCA = ?");
    valoresFiltro << pMarca.trimmed();
  }
  if (!pFamilia.trimmed().isEmpty()) {
    filtro += QStringLiteral(" and CM.DES_FAMILIA = ?");
    valoresFiltro << pFamilia.trimmed();
  }
  if (!pModelo.trimmed().isEmpty()) {
    filtro += QStringLiteral(" and CM.MODELO = ?");
    valoresFiltro << pModelo.trimmed();
  }
  if (!pCodigoTabelaPeriodico.trimmed().isEmpty()) {
    filtro += QStringLiteral(" and CA.ID_PERIODICO = ?");
    valoresFiltro << pCodigoTabelaPeriodico.trimmed().toInt();
  }
  // With a chassis given, it is the whole scope and the marca, family, model and table filters
  // have no effect. Without one, the filters choose the vehicles, and empty filters take in every
  // vehicle that has a cycle.
  QStringList chassis;
  if (!chassi.isEmpty()) {
    chassis << chassi;
  } else {
    // A vehicle can match more than one cycle row, hence the distinct. The list is read in full
    // before the first change is written.
    for (const QVariantList& l :
         LinhasConexao(QStringLiteral("select distinct S.CHASSI ") + ciclo + QStringLiteral(" where 1 = 1") + filtro,
                          valoresFiltro))
      chassis << l[0].toString();
  }

  // The steps below depend on their order: rows are removed, missing ones inserted, done ones
  // marked, and only then are the dates and km of the pending ones worked out from the last
  // revision.
  for (const QString& ch : chassis) {
    TVeiculoPeriodico v;
    v.Chassi = ch;
    // Refreshes the record fields and leaves v.Itens as it is, so it can be called again in the
    // middle of the steps.
    auto carregaVeiculo = [&] {
      const QVariantList f =
          PrimeiraLinha(QStringLiteral("select coalesce(DTA_PRIMEIRA_VENDA, DTA_VENDA), KM_MEDIA, DTA_ULTIMA_REVISAO, "
                                       "DIF_KM_REVISAO, QTD_MESES_ULTIMA_REVISAO, TIPO_PERIODICO, DTA_VENDA from "
                                       "OFI_FICHA_SEGUIMENTO where CHASSI = ?"),
                        {ch});
      if (f.isEmpty()) return false;
      v.DataVenda = DataPeriodicos(f[0]);
      v.Venda = DataPeriodicos(f[6]);
      v.KmMedia = f[1].isNull() ? 0 : f[1].toInt();
      v.UltimaRevisao = DataPeriodicos(f[2]);
      v.DifKm = f[3];
      v.MesesUltima = f[4];
      v.TipoPeriodico = f[5].toString().trimmed();
      return true;
    };
    carregaVeiculo();
    // The cycle text ends inside a join condition, so further joins can follow it; the where
    // clause closes the statement so that the filter can be appended. A vehicle without a
    // maintenance group is read as group 2.
    const QString itensSql =
        QStringLiteral("select IT.TIPO_REVISAO_SERVICO, IT.KM, IT.QTD_MESES, IT.MAODEOBRA, TP.REVISAO_RESETA_DATA ") +
        ciclo +
        QStringLiteral("join OFI_CICLO_TAB_PERIODICOS_ITENS IT on IT.ID_CICLO_TAB_PERIODICO = CA.ID_PERIODICO and "
                       "IT.GRUPO_MANUTENCAO = coalesce(S.GRUPO_MANUTENCAO, 2) left join OFI_CICLO_TAB_PERIODICOS TP on "
                       "TP.ID = CA.ID_PERIODICO where S.CHASSI = ?");
    for (const QVariantList& l : LinhasConexao(itensSql, {ch})) {
      TItemCiclo it;
      it.Tipo = l[0].toInt();
      it.Km = l[1].isNull() ? 0 : l[1].toInt();
      it.Meses = l[2];
      it.MaoDeObra = l[3].isNull() ? 0 : l[3].toInt();
      it.Reseta = l[4].toString().trimmed() == QLatin1String("S");
      // emplace keeps the first item read for a revision type and ignores a repeated one.
      v.Itens.emplace(it.Tipo, it);
    }
    // One chassis, or a broad run without filters, selects the full cycle. Otherwise the same
    // query runs again with the filters and marks the types it returns.
    if (!chassi.isEmpty() || filtro.isEmpty()) {
      for (auto& [t, it] : v.Itens) it.Filtrado = true;
    } else {
      // The chassis is bound first because its question mark stands before those of the filter.
      for (const QVariantList& l : LinhasConexao(itensSql + filtro, QVariantList{ch} + valoresFiltro)) {
        auto it = v.Itens.find(l[0].toInt());
        if (it != v.Itens.end()) it->second.Filtrado = true;
      }
    }

    // 3. Pending automatic rows without contact are rebuilt on every run.
    ExecutaComando(QStringLiteral("delete from OFI_FICHA_PERIODICOS where CHASSI = ? and STATUS = 'P' and CONTATO is "
                                  "null and TIPO_LCTO = 'A'"),
                   {ch});
    // 4. Rows whose revision type left the vehicle's cycle, of any status and kind.
    for (const QVariantList& l :
         LinhasConexao(QStringLiteral("select TIPO_REVISAO from OFI_FICHA_PERIODICOS where CHASSI = ?"), {ch}))
      if (!v.Itens.count(l[0].toInt()))
        ExecutaComando(QStringLiteral("delete from OFI_FICHA_PERIODICOS where CHASSI = ? and TIPO_REVISAO = ?"),
                       {ch, l[0]});
    // 5. Done automatic rows rebuilt on request.
    if (pRecalcularRealizados) {
      // Deleted here, these rows come back as pending in step 6, and step 8 marks them done again
      // from the service orders.
      ExecutaComando(QStringLiteral("delete from OFI_FICHA_PERIODICOS where CHASSI = ? and STATUS = 'R' and TIPO_LCTO "
                                    "= 'A'"),
                     {ch});
      // Step 8 stores a resetting revision just when these months are null or lower than its own.
      // Left in place, the old values would keep the rebuilt revisions from being recorded.
      ExecutaComando(QStringLiteral("update OFI_FICHA_SEGUIMENTO set DTA_ULTIMA_REVISAO = null, DIF_KM_REVISAO = null, "
                                    "QTD_MESES_ULTIMA_REVISAO = null where CHASSI = ?"),
                     {ch});
      carregaVeiculo();
    }

    // Reads the schedule again, keyed by revision type. It is called after the steps that insert
    // rows or change km or status, because their updates go to the database and not to the map.
    auto linhas = [&] {
      std::map<int, TLinhaPeriodico> r;
      for (const QVariantList& l : LinhasConexao(
               QStringLiteral("select TIPO_REVISAO, KILOMETRAGEM, QTD_MESES, STATUS, TIPO_LCTO, DTA_PREVISTA, CONTATO "
                              "from OFI_FICHA_PERIODICOS where CHASSI = ?"),
               {ch})) {
        TLinhaPeriodico x;
        x.Tipo = l[0].toInt();
        x.Km = l[1];
        x.Meses = l[2];
        x.Status = l[3].toString().trimmed();
        x.TipoLcto = l[4].toString().trimmed();
        x.Prevista = DataPeriodicos(l[5]);
        x.Contato = l[6];
        r[x.Tipo] = x;
      }
      return r;
    };

    // 6. The cycle's revisions the schedule does not hold yet.
    std::map<int, TLinhaPeriodico> agenda = linhas();
    for (const auto& [tipo, it] : v.Itens) {
      // A row already there, whatever its status or kind, is left as it is; this is what keeps
      // done and manual rows from being doubled.
      if (!it.Filtrado || agenda.count(tipo)) continue;
      // First forecast, counted from the sale; without a sale or months it stays null for the
      // later steps. addMonths keeps to the end of a short month: 31 January plus 1 month is the
      // last day of February.
      const QDate prevista = v.Venda.isValid() && !it.Meses.isNull() ? v.Venda.addMonths(it.Meses.toInt()) : QDate();
      // A failed insert is reported and the loop goes on with the next revision.
      if (!ExecutaDML(nullptr,
                      QStringLiteral("insert into OFI_FICHA_PERIODICOS (CHASSI, KILOMETRAGEM, QTD_MESES, STATUS, "
                                     "TIPO_REVISAO, DTA_PREVISTA, TIPO_LCTO) values (?, ?, ?, 'P', ?, ?, 'A')"),
                      {ch, it.Km, it.Meses, tipo, NuloDataPeriodicos(prevista)}))
        EnviaMensagemServidor(cbPfMensagem, QStringLiteral("mtError"),
                              QStringLiteral("Erro ao gravar o Serviço Periódico\r\nErro ocorrido: \r\n") +
                                  sPvMensagemErro);
    }
    // 7. Item mileage changed.
    agenda = linhas();
    for (const auto& [tipo, it] : v.Itens) {
      const auto l = agenda.find(tipo);
      // Done rows keep their km; just pending ones follow the cycle.
      if (!it.Filtrado || l == agenda.end() || l->second.Status != QLatin1String("P")) continue;
      // The plain cycle km is put back here, even over a km that step 11 had moved in an earlier
      // run; step 11 then adds the offset again. A null km is filled in.
      if (!l->second.Km.isNull() && l->second.Km.toInt() == it.Km) continue;
      if (!ExecutaDML(nullptr,
                      QStringLiteral("update OFI_FICHA_PERIODICOS set KILOMETRAGEM = ? where CHASSI = ? and "
                                     "TIPO_REVISAO = ?"),
                      {it.Km, ch, tipo}))
        EnviaMensagemServidor(cbPfMensagem, QStringLiteral("mtError"),
                              QStringLiteral("Erro na atualização de tipo de revisão.\r- CHASSI: %1\r- KM: %2")
                                  .arg(ch)
                                  .arg(it.Km));
    }
    // 8. Revisions done by the service orders of the vehicle's contacts.
    QSet<int> realizados;
    for (const auto& [tipo, l] : agenda)
      if (l.Status == QLatin1String("R") && l.TipoLcto == QLatin1String("A")) realizados << tipo;
    // The order by emission matters: realizados is not extended in the loop, so when several
    // orders did the same revision each one overwrites the row and the latest stays.
    const QList<QVariantList> feitos = LinhasConexao(
        QStringLiteral("select C.EMPRESA, C.REVENDA, C.CONTATO, C.TIPO_REVISAO_SERVICO, O.DTA_EMISSAO, O.KILOMETRAGEM "
                       "from CAC_CONTATO C join OFI_ORDEM_SERVICO O on O.EMPRESA = C.EMPRESA and O.REVENDA = C.REVENDA "
                       "and O.CONTATO = C.CONTATO where C.CHASSI = ? and C.TIPO_REVISAO_SERVICO is not null order by "
                       "O.DTA_EMISSAO, C.EMPRESA, C.REVENDA, C.CONTATO"),
        {ch});
    for (const QVariantList& f : feitos) {
      const int tipo = f[3].toInt();
      const auto it = v.Itens.find(tipo);
      if (it == v.Itens.end() || !it->second.Filtrado || realizados.contains(tipo)) continue;
      // The revision type on the contact is not enough: the order must also hold a service with
      // situation "N" whose labour is that of the cycle item.
      const bool temMaoDeObra = !PrimeiraLinha(QStringLiteral("select first 1 1 from OFI_SERVICO_OS SO join OFI_SERVICO "
                                                              "SV on SV.EMPRESA = SO.EMPRESA and SV.SERVICO = SO.SERVICO "
                                                              "where SO.EMPRESA = ? and SO.REVENDA = ? and SO.CONTATO = ? "
                                                              "and SO.SITUACAO = 'N' and SV.MAODEOBRA = ?"),
                                                {f[0], f[1], f[2], it->second.MaoDeObra})
                                      .isEmpty();
      if (!temMaoDeObra) continue;
      const QDate emissao = DataPeriodicos(f[4]);
      const QVariant kmOS = f[5];
      bool ok;
      // A resetting revision also takes the order's date as its forecast and the order's km as its
      // own. For the others, the planned date and km stay next to the actual date.
      if (it->second.Reseta)
        ok = ExecutaDML(nullptr,
                        QStringLiteral("update OFI_FICHA_PERIODICOS set STATUS = 'R', EMPRESA_CONTATO = ?, "
                                       "REVENDA_CONTATO = ?, CONTATO = ?, DTA_REALIZACAO = ?, TIPO_LCTO = 'A', "
                                       "DTA_PREVISTA = ?, KILOMETRAGEM = ? where CHASSI = ? and TIPO_REVISAO = ?"),
                        {f[0], f[1], f[2], NuloDataPeriodicos(emissao), NuloDataPeriodicos(emissao), kmOS, ch, tipo});
      else
        ok = ExecutaDML(nullptr,
                        QStringLiteral("update OFI_FICHA_PERIODICOS set STATUS = 'R', EMPRESA_CONTATO = ?, "
                                       "REVENDA_CONTATO = ?, CONTATO = ?, DTA_REALIZACAO = ?, TIPO_LCTO = 'A' where "
                                       "CHASSI = ? and TIPO_REVISAO = ?"),
                        {f[0], f[1], f[2], NuloDataPeriodicos(emissao), ch, tipo});
      if (!ok)
        EnviaMensagemServidor(cbPfMensagem, QStringLiteral("mtError"),
                              QStringLiteral("Erro na atualização de contato.\r- CHASSI: %1\r- TIPO REVISAO: %2")
                                  .arg(ch)
                                  .arg(tipo));
      // Stores how far from plan the revision was done: a 20000 km item done at 21500 gives 1500.
      // The months test lets the record move just forward, so a 12-month revision does not replace
      // a stored 24-month one. With null months in the item, the comparison is unknown and it is
      // written just when nothing is stored.
      if (it->second.Reseta && !ExecutaDML(nullptr,
                                           QStringLiteral("update OFI_FICHA_SEGUIMENTO set DIF_KM_REVISAO = ?, "
                                                          "DTA_ULTIMA_REVISAO = ?, QTD_MESES_ULTIMA_REVISAO = ? where "
                                                          "CHASSI = ? and (QTD_MESES_ULTIMA_REVISAO is null or "
                                                          "QTD_MESES_ULTIMA_REVISAO < ?)"),
                                           {kmOS.isNull() ? QVariant(QMetaType(QMetaType::Int))
                                                          : QVariant(kmOS.toInt() - it->second.Km),
                                            NuloDataPeriodicos(emissao), it->second.Meses, ch, it->second.Meses}))
        EnviaMensagemServidor(cbPfMensagem, QStringLiteral("mtError"),
                              QStringLiteral("Erro na atualização da km da última revisão: \r- CHASSI: %1").arg(ch));
    }
    // Step 8 may have stored a new last revision; the forecasts below need it in v.
    carregaVeiculo();

    // The classification switch of each revision type.
    std::map<int, QString> considera;
    for (const QVariantList& l : LinhasConexao(
             QStringLiteral("select TIPO_REVISAO_SERVICO, CONSIDERA_CLASSIFICAO_VEICULO from OFI_REVISAO_SERVICO"), {}))
      considera[l[0].toInt()] = l[1].toString().trimmed();
    // "S" bases the forecast on the last resetting revision and "N" on the sale. An unknown type
    // gives an empty string, which takes neither path.
    auto classifica = [&](int tipo) {
      const auto c = considera.find(tipo);
      return c == considera.end() ? QString() : c->second;
    };
    const int mesesUltima = v.MesesUltima.isNull() ? 0 : v.MesesUltima.toInt();
    // Months are counted from the last resetting revision, less the months it already covers. If
    // the 12-month revision was done on 10 March 2024, the 24-month one falls on 10 March 2025.
    // With no revision recorded, the base is the first sale and nothing is subtracted.
    auto dataPorTempo = [&](const TLinhaPeriodico& l) {
      const QDate base = v.UltimaRevisao.isValid() ? v.UltimaRevisao : v.DataVenda;
      if (!base.isValid() || l.Meses.isNull()) return QDate();
      return base.addMonths(l.Meses.toInt() - mesesUltima);
    };
    // Writes the database alone; callers also set l.Prevista so that the map agrees with the row.
    auto gravaPrevista = [&](int tipo, const QDate& d) {
      ExecutaComando(QStringLiteral("update OFI_FICHA_PERIODICOS set DTA_PREVISTA = ? where CHASSI = ? and "
                                    "TIPO_REVISAO = ?"),
                     {NuloDataPeriodicos(d), ch, tipo});
    };
    // 9 and 10. Time-based forecasts.
    agenda = linhas();
    for (auto& [tipo, l] : agenda) {
      if (l.Status != QLatin1String("P")) continue;
      if (classifica(tipo) == QLatin1String("S")) {
        const QDate d = dataPorTempo(l);
        const int meses = l.Meses.isNull() ? 0 : l.Meses.toInt();
        // A missing forecast is filled in whatever the months. An existing one moves just for
        // revisions beyond the last one done, so older pending rows keep their date.
        if (!l.Prevista.isValid() || (meses > mesesUltima && l.Prevista != d)) {
          gravaPrevista(tipo, d);
          l.Prevista = d;
        }
      } else if (classifica(tipo) == QLatin1String("N")) {
        // These revisions ignore when earlier ones were done and stay at fixed distances from the
        // sale.
        const QDate d = v.Venda.isValid() && !l.Meses.isNull() ? v.Venda.addMonths(l.Meses.toInt()) : QDate();
        if (!l.Prevista.isValid() || l.Prevista != d) {
          gravaPrevista(tipo, d);
          l.Prevista = d;
        }
      }
    }
    // 11. Mileage re-based after a resetting revision.
    if (!v.DifKm.isNull()) {
      const int dif = v.DifKm.toInt();
      for (const auto& [tipo, l] : agenda) {
        const auto it = v.Itens.find(tipo);
        if (l.Status != QLatin1String("P") || classifica(tipo) != QLatin1String("S") || it == v.Itens.end() ||
            !it->second.Filtrado || !it->second.Reseta)
          continue;
        const int meses = l.Meses.isNull() ? 0 : l.Meses.toInt();
        // Starts from the cycle's km, not the row's, so repeated runs do not add the offset twice.
        // With an offset of 1500, 30000 becomes 31500; an early revision gives a negative offset,
        // and -2000 makes it 28000.
        const int km = it->second.Km + dif;
        // Just revisions with more months than the last one done are moved, and a result of zero
        // or less is not written.
        if (v.MesesUltima.isNull() || mesesUltima >= meses || km <= 0) continue;
        if (!l.Km.isNull() && l.Km.toInt() == km) continue;
        if (!ExecutaDML(nullptr,
                        QStringLiteral("update OFI_FICHA_PERIODICOS set KILOMETRAGEM = ? where CHASSI = ? and "
                                       "TIPO_REVISAO = ?"),
                        {km, ch, tipo}))
          EnviaMensagemServidor(cbPfMensagem, QStringLiteral("mtError"),
                                QStringLiteral("Erro na atualização de quilometragem.\r- CHASSI: %1\r- TIPO REVISAO: %2")
                                    .arg(ch)
                                    .arg(tipo));
      }
    }
    // 12. Mileage-based forecasts: the earlier of the two dates for classification types.
    agenda = linhas();
    // Turns km into days from the sale, with 30 days to a month: 20000 km at 1000 a month gives
    // 600 days. Fractions are cut off, so 428.57 becomes 428. No average, no km, no sale or 10000
    // days and more give no date.
    auto dataPorKm = [&](const TLinhaPeriodico& l) {
      if (v.KmMedia <= 0 || l.Km.isNull() || !v.Venda.isValid()) return QDate();
      const double dias = static_cast<double>(l.Km.toInt()) / v.KmMedia * 30.0;
      if (dias >= 10000) return QDate();
      return v.Venda.addDays(static_cast<qint64>(dias));
    };
    for (auto& [tipo, l] : agenda) {
      const QDate dk = dataPorKm(l);
      // The km date replaces the stored one when it is earlier: with 10 March 2025 by time and 1
      // December 2024 by km, December stays. Without a km date, 2099 stands in for it, so an
      // ordinary forecast is not cleared. Done rows of kind "M" are left out; done automatic ones
      // are not.
      if (classifica(tipo) == QLatin1String("S") &&
          !(l.TipoLcto == QLatin1String("M") && l.Status == QLatin1String("R")) && l.Prevista.isValid() &&
          l.Prevista >= (dk.isValid() ? dk : QDate(2099, 1, 1)) && l.Prevista != dk) {
        gravaPrevista(tipo, dk);
        l.Prevista = dk;
      } else if (l.Status == QLatin1String("P") && l.Meses.isNull() && dk.isValid() && l.Prevista != dk) {
        gravaPrevista(tipo, dk);
        l.Prevista = dk;
      }
    }
    // 13. Mileage-driven ("K") or time-driven ("T"); rows of both kinds end as "T".
    bool porKm = false, porTempo = false;
    for (const auto& [tipo, l] : agenda) {
      if (l.Status != QLatin1String("P") || classifica(tipo) != QLatin1String("S") || !l.Prevista.isValid()) continue;
      const QDate dt = dataPorTempo(l);
      if (!dt.isValid()) continue;
      if (l.Prevista < dt) porKm = true;
      else porTempo = true;
    }
    // When no pending row could be compared, the type already stored is kept, and the update below
    // is skipped.
    const QString tipoPeriodico = porTempo ? QStringLiteral("T") : (porKm ? QStringLiteral("K") : v.TipoPeriodico);
    if (tipoPeriodico != v.TipoPeriodico)
      ExecutaComando(QStringLiteral("update OFI_FICHA_SEGUIMENTO set TIPO_PERIODICO = ? where CHASSI = ?"),
                     {tipoPeriodico, ch});
  }
  // A run for one chassis ends without this message.
  if (chassi.isEmpty())
    EnviaMensagemServidor(cbPfMensagem, QStringLiteral("mtInformation"),
                          QStringLiteral("Atualização Efetuada com Sucesso."));
}

// ============================================================================================
// Revision types of the workshop follow-up contacts
// ============================================================================================

void TdmFuncoesGeraisServer::AtualizaTipoRevisaoContatos(TSQLConnection* Conexao,
                                                         const QString& pCodigoTabelaPeriodico,
                                                         TDBXCallback* cbPfMensagem) {
  // Finds the contacts whose services match the labour of a cycle item, then writes the revision
  // type to the contact and the contact to the schedule row. CalculaPeriodicos builds on both:
  // step 8 looks for contacts with a revision type, and step 3 spares pending rows that have a
  // contact.
  ProcessMessages();
  TSQLConnection* con = Conexao ? Conexao : (dmConexao ? dmConexao->SQLConnection : nullptr);
  // The main query needs a connection, so its absence is thrown here, while a failed update
  // further down is just reported.
  if (!con) throw EDatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
  if (!con->Connected()) con->Open();
  // A template: %1 becomes the alias of the year range, so the same test serves both CA and CB.
  // Missing sale limits are replaced by very wide ones.
  const QString condicaoAno = QStringLiteral(
      "S.ANO_MODELO between %1.ANO_INI and %1.ANO_FIM and coalesce(S.DTA_PRIMEIRA_VENDA, S.DTA_VENDA) is not null "
      "and coalesce(S.DTA_PRIMEIRA_VENDA, S.DTA_VENDA) between coalesce(%1.DTA_VENDA_INI, cast('1900-01-01' as "
      "date)) and coalesce(%1.DTA_VENDA_FIM, cast('2999-12-31' as date))");
  QSqlQuery q(con->Database());
  q.setForwardOnly(true);
  // The exists part picks vehicles whose year and sale date fall in a range of the requested
  // table, through CB. The items come through CA, from the range the vehicle itself matches under
  // the same cycle model.
  const QString sql =
      QStringLiteral(
          "select distinct SO.EMPRESA, SO.REVENDA, SO.CONTATO, IT.TIPO_REVISAO_SERVICO, S.CHASSI, S.KM_ATUAL from "
          "OFI_SERVICO_OS SO join OFI_SERVICO SV on SV.EMPRESA = SO.EMPRESA and SV.SERVICO = SO.SERVICO join "
          "CAC_CONTATO C on C.EMPRESA = SO.EMPRESA and C.REVENDA = SO.REVENDA and C.CONTATO = SO.CONTATO join "
          "OFI_FICHA_SEGUIMENTO S on S.CHASSI = C.CHASSI join VEI_MODELO VM on VM.EMPRESA = S.EMPRESA and VM.MODELO "
          "= S.MODELO join VEI_FAMILIA VF on VF.EMPRESA = VM.EMPRESA and VF.FAMILIA = VM.FAMILIA join "
          "OFI_CICLO_MODELO CM on CM.MARCA = VF.MARCA and CM.MODELO = VM.MODELO join OFI_CICLO_MODELO_ANO CA on "
          "CA.ID_CICLO_MODELO = CM.ID and %1 join OFI_CICLO_TAB_PERIODICOS_ITENS IT on IT.ID_CICLO_TAB_PERIODICO = "
          "CA.ID_PERIODICO and IT.GRUPO_MANUTENCAO = coalesce(S.GRUPO_MANUTENCAO, 2) and IT.MAODEOBRA = "
          "SV.MAODEOBRA where exists (select 1 from OFI_CICLO_MODELO_ANO CB where CB.ID_CICLO_MODELO = CM.ID and "
          "CB.ID_PERIODICO = ? and %2) order by SO.EMPRESA, SO.REVENDA, SO.CONTATO, IT.TIPO_REVISAO_SERVICO")
          .arg(condicaoAno.arg(QStringLiteral("CA")), condicaoAno.arg(QStringLiteral("CB")));
  if (!q.prepare(sql)) throw EDatabaseError(q.lastError().text());
  // Text that is not a number is bound as 0.
  q.addBindValue(pCodigoTabelaPeriodico.trimmed().toInt());
  if (!q.exec()) throw EDatabaseError(q.lastError().text());
  // The rows are copied and the query finished before the updates start, because those change
  // CAC_CONTATO, which the query reads.
  QList<QVariantList> linhas;
  while (q.next()) linhas << QVariantList{q.value(0), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5)};
  q.finish();
  // A contact whose services match several revision types appears once for each. The rows are
  // ordered by type, so the contact ends with the highest one, while each type's schedule row gets
  // the contact.
  for (const QVariantList& l : linhas) {
    const QString chassi = l[4].toString();
    // Shared by both updates, so a row that fails in both sends the message twice.
    auto falha = [&] {
      EnviaMensagemServidor(cbPfMensagem, QStringLiteral("mtError"),
                            QStringLiteral("Erro na atualização de contato.\r- CHASSI: %1\r- KM: %2")
                                .arg(chassi, l[5].isNull() ? QString() : QString::number(l[5].toInt())));
    };
    if (!ExecutaDML(con,
                    QStringLiteral("update CAC_CONTATO set TIPO_REVISAO_SERVICO = ? where EMPRESA = ? and REVENDA = ? "
                                   "and CONTATO = ?"),
                    {l[3], l[0], l[1], l[2]}))
      falha();
    // Runs even when the contact update failed. It links the contact and leaves the status alone;
    // marking the revision done is the work of step 8 in CalculaPeriodicos.
    if (!ExecutaDML(con,
                    QStringLiteral("update OFI_FICHA_PERIODICOS set EMPRESA_CONTATO = ?, REVENDA_CONTATO = ?, CONTATO "
                                   "= ? where CHASSI = ? and TIPO_REVISAO = ?"),
                    {l[0], l[1], l[2], chassi, l[3]}))
      falha();
  }
}
