// The general server module: CRM contact distribution and campaign contacts.
#include "general/dmGeralServer.h"

#include "general/dmGeralServerInterno.h"

#include <QRegularExpression>

namespace {

// The items "company.dealership.code" of a selection text (apostrophes dropped, comma-separated,
// each part trimmed); items that are not three numbers are left out.
struct TItemSelecaoContato {
  // Codigo is a salesperson in the campaign selection and a department in the department list;
  // both texts share this format.
  int Empresa = 0;
  int Revenda = 0;
  int Codigo = 0;
};

// The text "'1.2.30', 1.x.4, 5" gives the single item 1, 2, 30: the second has a part that is no
// number and the last has one part instead of three. Order and duplicates are kept.
QList<TItemSelecaoContato> ItensSelecaoContato(const QString& texto) {
  QList<TItemSelecaoContato> itens;
  QString limpo = texto;
  limpo.remove(QLatin1Char('\''));
  const QStringList pedacos = limpo.split(QLatin1Char(','), Qt::SkipEmptyParts);
  for (const QString& p : pedacos) {
    const QStringList partes = p.split(QLatin1Char('.'));
    if (partes.size() != 3) continue;
    bool ok1 = false, ok2 = false, ok3 = false;
    TItemSelecaoContato item;
    item.Empresa = partes[0].trimmed().toInt(&ok1);
    item.Revenda = partes[1].trimmed().toInt(&ok2);
    item.Codigo = partes[2].trimmed().toInt(&ok3);
    if (ok1 && ok2 && ok3) itens << item;
  }
  return itens;
}

// Gives a typed null instead of a number, so the insert in GravaContatoCampanha stores NULL where
// there is no reference.
QVariant NuloOuContato(bool presente, const QVariant& v) {
  return presente ? v : QVariant(QMetaType(QMetaType::Int));
}

}  // namespace

// ============================================================================================
// CRM contact distribution
// ============================================================================================

int TdmGeralServer::BuscaVendedorCliente(int Cliente, const QString& pedtSelVendedorCampanha,
                                         bool pckbEncaminharUltimoUsuario, TClientDataSet& pcdsVenCliente,
                                         int pTipoEncaminhamento, int pPrioridadeEncaminhamento,
                                         const QString& ListaDepartamentos) {
  // Zero means that no salesperson was found, and DistribuiContatos then turns to its round robin.
  int vendedor = 0;
  if (pcdsVenCliente.Active() && !pcdsVenCliente.IsEmpty()) {
    // The order of the selection decides: the first listed salesperson who has this customer in
    // the portfolio wins. An inactive or empty portfolio skips this step.
    for (const TItemSelecaoContato& item : ItensSelecaoContato(pedtSelVendedorCampanha)) {
      if (pcdsVenCliente.Locate(QStringLiteral("EMPRESA;REVENDA;VENDEDOR;CLIENTE"),
                                QVariantList{item.Empresa, item.Revenda, item.Codigo, Cliente})) {
        vendedor = item.Codigo;
        break;
      }
    }
  }
  // The last user is looked up when the portfolio gave nobody, or regardless of it when the
  // priority is 0. In that second case the portfolio's salesperson still stands if the lookup
  // finds no active one.
  if (pckbEncaminharUltimoUsuario && (vendedor == 0 || pPrioridadeEncaminhamento == 0)) {
    QString sql = QStringLiteral(
        "select first 1 V.VENDEDOR, V.ATIVO from CAC_CONTATO C join FAT_VENDEDOR V on V.EMPRESA = C.EMPRESA and "
        "V.REVENDA = C.REVENDA and V.USUARIO = C.USUARIO_ENCAMINHADO_ORIGINAL where C.EMPRESA = :Empresa and "
        "C.REVENDA = :Revenda and C.CLIENTE = :Cliente");
    QVariantList valores{Empresa(), Revenda(), Cliente};
    // Routing kind 0 forwards to operators only, 1 to salespeople only, 2 (both) to either.
    if (pTipoEncaminhamento == 0 || pTipoEncaminhamento == 1) {
      sql += QStringLiteral(" and V.FUNCAO = :Funcao");
      valores << (pTipoEncaminhamento == 0 ? QStringLiteral("O") : QStringLiteral("V"));
    }
    // Each department adds its own numbered group of placeholders, :DE0, :DR0, :DD0, then :DE1 and
    // so on, with its three values appended in the same order. If no item can be read from the
    // list, there is no department filter at all.
    const QList<TItemSelecaoContato> departamentos = ItensSelecaoContato(ListaDepartamentos);
    if (!departamentos.isEmpty()) {
      QStringList ou;
      for (int i = 0; i < departamentos.size(); ++i) {
        ou << QStringLiteral("(V.EMPRESA = :DE%1 and V.REVENDA = :DR%1 and V.DEPARTAMENTO = :DD%1)").arg(i);
        valores << departamentos[i].Empresa << departamentos[i].Revenda << departamentos[i].Codigo;
      }
      sql += QStringLiteral(" and (") + ou.join(QStringLiteral(" or ")) + QLatin1Char(')');
    }
    // Together with "first 1" this keeps just the customer's latest matching contact. If its
    // salesperson is inactive, older contacts are not tried.
    sql += QStringLiteral(" order by C.CONTATO desc");
    TSQLDataSet& q = Abre(*sdsConsultaLoc, sql, valores);
    if (!q.IsEmpty()) {
      QString ativo = Trim(q.Fields()[1]->AsString());
      // A blank ATIVO counts as active.
      if (ativo.isEmpty()) ativo = QStringLiteral("S");
      if (ativo == QLatin1String("S")) vendedor = q.Fields()[0]->AsInteger();
    }
    q.Close();
  }
  return vendedor;
}

// Returns a day on which the salesperson is still below the daily limit, or 0 when there is none,
// when the salesperson does not exist or when the limit is below 1. DistribuiContatos keeps its
// original date on 0.
TDateTime TdmGeralServer::BuscaDataDisponivelVendedor(int Vendedor, const QList<TDateTime>& Calendario,
                                                      TDateTime DataInicial) {
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select USUARIO, NRO_CONTATOS from FAT_VENDEDOR where EMPRESA = :Empresa and "
                                       "REVENDA = :Revenda and VENDEDOR = :Vendedor"),
                        {Empresa(), Revenda(), Vendedor});
  int usuario = 0, limite = 0;
  if (!q.IsEmpty()) {
    usuario = q.Fields()[0]->AsInteger();
    limite = q.Fields()[1]->AsInteger();
  }
  q.Close();
  if (limite < 1) return 0;

  const TDateTime dia = Int(DataInicial);
  // Grouping yields only days that already have at least one contact, so this finds the earliest
  // partly filled day of the window. With a limit of 5, a day with 3 contacts qualifies, a day
  // with 5 does not, and a day with none is absent. The window runs from DataInicial to 120 days
  // later.
  Abre(q,
       QStringLiteral("select cast(DTA_CONTATO as date) DIA from CAC_CONTATO where USUARIO_ENCAMINHADO = :Usuario "
                      "and DTA_CONTATO between :Inicio and :Fim group by cast(DTA_CONTATO as date) having count(*) "
                      "< :Limite order by 1"),
       {usuario, DateTimeToQDateTime(dia + EncodeTime(0, 1, 0, 0)),
        DateTimeToQDateTime(dia + 120 + EncodeTime(23, 59, 0, 0)), limite});
  if (!q.IsEmpty()) {
    const TDateTime r = Int(q.Fields()[0]->AsDateTime());
    q.Close();
    return r;
  }
  q.Close();
  // Reached when no day is partly filled: the working days are then counted one by one, and here a
  // day without contacts qualifies too, with a count of 0.
  for (const TDateTime d : Calendario) {
    Abre(q,
         QStringLiteral("select count(*) from CAC_CONTATO where USUARIO_ENCAMINHADO = :Usuario and DTA_CONTATO "
                        "between :Inicio and :Fim"),
         {usuario, DateTimeToQDateTime(Int(d) + EncodeTime(0, 1, 0, 0)),
          DateTimeToQDateTime(Int(d) + EncodeTime(23, 59, 0, 0))});
    // A count without grouping yields one row even when nothing matches, so the field is read
    // without testing for an empty result.
    const int n = q.Fields()[0]->AsInteger();
    q.Close();
    if (n < limite) return Int(d);
  }
  return 0;
}

// The separator is part of the result, so the caller can append it directly; an unknown type gives
// an empty text and leaves the description as it was.
QString TdmGeralServer::RetornaDescricaoRevisao(int TipoRevisao) {
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select DES_REVISAO_SERVICO from OFI_REVISAO_SERVICO where "
                                       "TIPO_REVISAO_SERVICO = :Tipo"),
                        {TipoRevisao});
  const QString r = q.IsEmpty() ? QString() : QStringLiteral(" - ") + q.Fields()[0]->AsString();
  q.Close();
  return r;
}

// Counts what already fills a user's day for the limit check in GravaContatoCampanha. Contacts
// with status 'F' are left out, a null status counts, and a rescheduled contact counts on its new
// date rather than on the first one.
int TdmGeralServer::ContaContatosDiaUsuario(int Usuario, const QString& Origem, TDateTime Dia) {
  QString origens = QStringLiteral("'V', 'R', 'K'");
  QVariantList valores{Empresa(), Revenda(), Usuario};
  // The origin is appended between the user and the dates because its placeholder stands there in
  // the SQL. Repeating 'V', 'R' or 'K' does no harm, since a value listed twice in an "in" list
  // does not count a row twice.
  if (!Trim(Origem).isEmpty()) {
    origens += QStringLiteral(", :Origem");
    valores << Origem;
  }
  valores << DateTimeToQDateTime(Int(Dia)) << DateTimeToQDateTime(Int(Dia) + EncodeTime(23, 59, 59, 0));
  TSQLDataSet& q =
      Abre(*sdsConsultaLoc,
           QStringLiteral("select count(*) from CAC_CONTATO where EMPRESA = :Empresa and REVENDA = :Revenda and "
                          "USUARIO_ENCAMINHADO = :Usuario and coalesce(SITUACAO, '') <> 'F' and ORIGEM in (%1) and "
                          "coalesce(DTA_NOVO_CONTATO, DTA_CONTATO) between :Inicio and :Fim")
               .arg(origens),
           valores);
  const int n = q.Fields()[0]->AsInteger();
  q.Close();
  return n;
}

void TdmGeralServer::DistribuiContatos(
    const TDataPacket& pClientes, const TDataPacket& pcdsVenCliente, const TDataPacket& pVeiculos,
    const QString& psLcOrigem, const QString& /*psLcChassi*/, const QString& pedtSelCampanha,
    const QString& plstVendedorCampanha, const QString& /*psLcDescricao*/, const QString& pDestino,
    const QString& pedtSelVendedorCampanha, const QString& pedtDescricaoContatoGerado, int piLcTipoRevisaoServico,
    int piLcTipoContato, int piLcSubTipoContato, int piLcFormaContato, int piLcOrigemTrafego, int piLcAno,
    int piLcMes, int pCampanha, bool pckbVerificarContatoAberto, bool pckbEncaminharUltimoUsuario,
    const QString& pDataInicialContato, int pTipoEncaminhamento, int pPrioridadeEncaminhamento,
    const QString& ListaDepartamentos, TDBXCallback* cbPfMensagem) {
  // 1. Daily limits and the working days of the next 120 days.
  TSQLDataSet& q = Abre(*sdsConsulta,
                        QStringLiteral("select UTILIZAR_NRO_CONTATOS from CAC_PARAMETRO where EMPRESA = :Empresa and "
                                       "REVENDA = :Revenda"),
                        {Empresa(), Revenda()});
  // This switch decides whether a free day is searched for each salesperson; without it the
  // calendar stays empty and is not used.
  const bool limites = !q.IsEmpty() && Trim(q.Fields()[0]->AsString()) == QLatin1String("S");
  q.Close();
  TDateTime inicio = 0;
  // A text that is not a date stops the distribution here, before any contact is recorded. A blank
  // one means the processing date.
  if (!Trim(pDataInicialContato).isEmpty() && !TryStrToDateTime(pDataInicialContato, inicio))
    throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(pDataInicialContato));
  if (Trim(pDataInicialContato).isEmpty() && Aplicacao) inicio = Aplicacao->DataProcessamento();
  QList<TDateTime> calendario;
  if (limites) {
    Abre(q,
         QStringLiteral("select DTA_CALENDARIO from GER_CALENDARIO where EMPRESA = :Empresa and REVENDA = :Revenda "
                        "and TIPO_DA_DATA = 'N' and DTA_CALENDARIO between :Inicio and :Fim order by DTA_CALENDARIO"),
         {Empresa(), Revenda(), DateTimeToQDate(Int(inicio)), DateTimeToQDate(Int(inicio) + 120)});
    for (; !q.Eof(); q.Next()) calendario << Int(q.Fields()[0]->AsDateTime());
    q.Close();
  }

  // 2. The packets and the round robin.
  TClientDataSet clientes, carteira, veiculos;
  clientes.SetData(pClientes);
  clientes.Open();
  // When no portfolio is sent, the dataset stays closed and BuscaVendedorCliente skips the
  // portfolio search.
  if (!pcdsVenCliente.IsEmpty()) {
    carteira.SetData(pcdsVenCliente);
    carteira.Open();
    // The key has the same fields, in the same order, as the Locate in BuscaVendedorCliente. It is
    // unique, so the packet may hold each combination of salesperson and customer once.
    carteira.AddIndex(QStringLiteral("IDX_CHAVE"), QStringLiteral("EMPRESA;REVENDA;VENDEDOR;CLIENTE"),
                      ixPrimary | ixUnique);
    carteira.SetIndexName(QStringLiteral("IDX_CHAVE"));
  }
  if (!pVeiculos.IsEmpty()) {
    veiculos.SetData(pVeiculos);
    veiculos.Open();
  }
  // One salesperson code per line; lines that are not numbers are dropped. A repeated code is kept
  // and gets more turns: with 12, 15, 12 the first salesperson takes two turns of every three.
  QList<int> rodizio;
  for (const QString& linha : plstVendedorCampanha.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
    bool ok = false;
    const int v = Trim(linha).toInt(&ok);
    if (ok) rodizio << v;
  }
  int posicao = 0;
  // The campaign text alone chooses between the two ways of recording below; pCampanha is only
  // passed along.
  const bool campanha = !pedtSelCampanha.isEmpty();
  // A CONTATO field in the customer packet means its rows carry their own chassis and repair
  // contact; otherwise these come from the vehicle packet.
  TField* fContato = clientes.FindField(QStringLiteral("CONTATO"));

  // 3. Each customer in packet order.
  for (clientes.First(); !clientes.Eof(); clientes.Next()) {
    const int cliente = clientes.FieldByName(QStringLiteral("CLIENTE"))->AsInteger();
    // For origin "R" the revision type comes from each customer's row, so that packet must have
    // the field; other origins share the type given for the whole run.
    const int tipoRevisao = psLcOrigem == QLatin1String("R")
                                ? clientes.FieldByName(QStringLiteral("TIPO_REVISAO_SERVICO"))->AsInteger()
                                : piLcTipoRevisaoServico;
    QString chassi;
    // The value -1 stands for no pending repair, and GravaContatoCampanha stores a negative number
    // as NULL.
    int contatoReparo = -1, empresaReparo = -1, revendaReparo = -1;
    if (fContato) {
      chassi = clientes.FieldByName(QStringLiteral("CHASSI"))->AsString();
      contatoReparo = fContato->AsInteger();
      empresaReparo = clientes.FieldByName(QStringLiteral("EMPRESA_ORIGEM"))->AsInteger();
      revendaReparo = clientes.FieldByName(QStringLiteral("REVENDA_ORIGEM"))->AsInteger();
    } else if (veiculos.Active() && !veiculos.IsEmpty()) {
      TField* fReparo = veiculos.FindField(QStringLiteral("CONTATO_REPARO_PEND"));
      for (veiculos.First(); !veiculos.Eof(); veiculos.Next()) {
        // Only the customer's first vehicle in the packet is used. Its chassis is taken even when
        // it has no pending repair, and later vehicles are not looked at.
        if (veiculos.FieldByName(QStringLiteral("CLIENTE"))->AsInteger() != cliente) continue;
        chassi = veiculos.FieldByName(QStringLiteral("CHASSI"))->AsString();
        if (fReparo && fReparo->AsInteger() > 0) {
          contatoReparo = fReparo->AsInteger();
          empresaReparo = veiculos.FieldByName(QStringLiteral("EMPRESA"))->AsInteger();
          revendaReparo = veiculos.FieldByName(QStringLiteral("REVENDA"))->AsInteger();
        }
        break;
      }
    }

    if (pckbVerificarContatoAberto) {
      QString sql = QStringLiteral(
          "select first 1 CONTATO from CAC_CONTATO where EMPRESA = :Empresa and REVENDA = :Revenda and CLIENTE = "
          ":Cliente and ORIGEM = :Origem");
      QVariantList valores{Empresa(), Revenda(), cliente, psLcOrigem};
      // For origin "R" a contact with the same revision type and chassis is enough, whatever its
      // status. For other origins the contact must have status 'A' and the same type, subtype,
      // form and traffic origin.
      if (psLcOrigem == QLatin1String("R")) {
        sql += QStringLiteral(" and TIPO_REVISAO_SERVICO = :Tipo and CHASSI = :Chassi");
        valores << tipoRevisao << chassi;
      } else {
        sql += QStringLiteral(
            " and SITUACAO = 'A' and TIPO_CONTATO = :Tipo and SUB_TIPO_CONTATO = :SubTipo and FORMA_CONTATO = :Forma "
            "and ORIGEM_TRAFEGO = :Trafego");
        // The type and subtype are bound as text, the same way GravaContatoCampanha writes them.
        valores << QString::number(piLcTipoContato) << QString::number(piLcSubTipoContato) << piLcFormaContato
                << piLcOrigemTrafego;
      }
      TSQLDataSet& a = Abre(*sdsConsultaLoc, sql, valores);
      const bool aberto = !a.IsEmpty();
      a.Close();
      // The skipped customer does not use up a turn of the round robin.
      if (aberto) continue;
    }

    const int vendedorCliente = BuscaVendedorCliente(cliente, pedtSelVendedorCampanha, pckbEncaminharUltimoUsuario,
                                                     carteira, pTipoEncaminhamento, pPrioridadeEncaminhamento,
                                                     ListaDepartamentos);
    // A customer with an own salesperson needs no turn. Without one, the only case that can do
    // without the round robin is a campaign with daily limits off and a destination other than "A"
    // or "T", because nothing is then recorded for a distributed salesperson.
    const bool usaRodizio = vendedorCliente == 0 && (limites || !campanha || pDestino == QLatin1String("A") ||
                                                     pDestino == QLatin1String("T"));
    // An empty list stops the whole run at this customer; the ones after it are not processed.
    if (usaRodizio && rodizio.isEmpty()) {
      EnviaMensagemServidor(cbPfMensagem, QStringLiteral("mtError"),
                            QStringLiteral("O cliente %1 não possui vendedor e a lista de vendedores para o rodízio "
                                           "está vazia. A distribuição foi interrompida neste cliente.")
                                .arg(cliente));
      Abort();
    }
    // Zero remains only when usaRodizio is false and the list is empty; an empty list that was
    // needed has already ended the run above.
    const int vendedorDistribuido = vendedorCliente != 0 ? vendedorCliente : (rodizio.isEmpty() ? 0 : rodizio[posicao]);

    // Without limits, or when no free day is found, the caller's text goes on unchanged. It may be
    // blank, and GravaContatoCampanha then takes the processing date.
    QString dia = pDataInicialContato;
    if (limites) {
      const TDateTime d = BuscaDataDisponivelVendedor(vendedorDistribuido, calendario, inicio);
      if (d > 0) dia = DateToStr(d);
    }
    auto avancaRodizio = [&]() {
      if (rodizio.isEmpty()) return;
      // The turn wraps around: with three salespeople, position 2 goes back to 0. It moves after
      // each distributed contact, even one given to the customer's own salesperson. If that
      // happens at position 0, the next customer without one gets position 1.
      posicao = (posicao + 1) % rodizio.size();
    };

    if (campanha) {
      // Destination "A" records a contact for the distributed salesperson, "M" one for the
      // salesperson of the current user, and "T" both. The description and origin go empty: the
      // description comes from the campaign row, and without an origin no default classification
      // is looked up.
      if (pDestino == QLatin1String("A") || pDestino == QLatin1String("T")) {
        GravaContatoCampanha(Empresa(), Revenda(), cliente, pCampanha, vendedorDistribuido, cbPfMensagem, QString(),
                             QString(), tipoRevisao, chassi, piLcTipoContato, piLcSubTipoContato, piLcAno, piLcMes,
                             piLcFormaContato, piLcOrigemTrafego, 0, QString(), dia, contatoReparo, empresaReparo,
                             revendaReparo);
        avancaRodizio();
      }
      // This contact does not move the round robin, so "T" uses one turn for its two contacts.
      if (pDestino == QLatin1String("M") || pDestino == QLatin1String("T")) {
        GravaContatoCampanha(Empresa(), Revenda(), cliente, pCampanha, Aplicacao ? Aplicacao->VendedorUsuario() : 0,
                             cbPfMensagem, QString(), QString(), tipoRevisao, chassi, piLcTipoContato,
                             piLcSubTipoContato, piLcAno, piLcMes, piLcFormaContato, piLcOrigemTrafego, 0, QString(),
                             dia, contatoReparo, empresaReparo, revendaReparo);
      }
      continue;
    }

    QString descricao = pedtDescricaoContatoGerado;
    if (psLcOrigem == QLatin1String("R")) descricao += RetornaDescricaoRevisao(tipoRevisao);
    int empresa = Empresa(), revenda = Revenda();
    // A revision contact without an own salesperson is recorded in the company and dealership the
    // customer row came from. Both must be positive, so that a company is not paired with a
    // dealership of another. GravaContatoCampanha still finds the user through the module's own
    // company, to which the salesperson code belongs.
    if (psLcOrigem == QLatin1String("R") && tipoRevisao > 0 && vendedorCliente == 0) {
      const int eo = clientes.FieldByName(QStringLiteral("EMPRESA_ORIGEM"))->AsInteger();
      const int ro = clientes.FieldByName(QStringLiteral("REVENDA_ORIGEM"))->AsInteger();
      if (eo > 0 && ro > 0) empresa = eo, revenda = ro;
    }
    GravaContatoCampanha(empresa, revenda, cliente, 0, vendedorDistribuido, cbPfMensagem, descricao, psLcOrigem,
                         tipoRevisao, chassi, piLcTipoContato, piLcSubTipoContato, piLcAno, piLcMes, piLcFormaContato,
                         piLcOrigemTrafego, 0, QString(), dia, contatoReparo, empresaReparo, revendaReparo);
    avancaRodizio();
  }
}

// ============================================================================================
// Campaign contact
// ============================================================================================

int TdmGeralServer::GravaContatoCampanha(int Empresa, int Revenda, int Cliente, int Campanha, int Vendedor,
                                         TDBXCallback* cbPfMensagem, const QString& Descricao, const QString& Origem,
                                         int pTipoRevisaoServico, const QString& pChassi, int pTipoContato,
                                         int pSubTipoContato, int Ano_Agenda, int Mes_Agenda, int pFormaContato,
                                         int pOrigemTrafego, int pPeriodoRespostaQues,
                                         const QString& pQuestionarioResp, const QString& pDataInicialContato,
                                         int pContatoReparoPendente, int pEmpresaReparoPendente,
                                         int pRevendaReparoPendente) {
  // 1. The contact day.
  TDateTime dia = 0;
  // Any time in the given text is cut off, because dia is compared with whole days further on. A
  // text that is not a date raises an error before anything is written.
  if (Trim(pDataInicialContato).isEmpty()) {
    dia = Aplicacao ? Int(Aplicacao->DataProcessamento()) : 0;
  } else if (TryStrToDateTime(pDataInicialContato, dia)) {
    dia = Int(dia);
  } else {
    throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(pDataInicialContato));
  }
  const TDateTime agora = Aplicacao ? Aplicacao->DataHora(false, true) : 0;
  const TDateTime processamento = Aplicacao ? Int(Aplicacao->DataProcessamento()) : 0;
  // This dataset is kept apart from sdsConsultaLoc, which the helpers ContaContatosDiaUsuario and
  // DiaUtilSeguinte use. The steps below share it, so each one copies its values and closes it
  // before the next begins.
  TSQLDataSet& q = *sdsConsultaLoc1;

  // 2. A recent answer to one of the questionnaires: nothing to record.
  if (pPeriodoRespostaQues > 0) {
    QStringList marcas;
    QVariantList valores{Cliente};
    const QStringList codigos = pQuestionarioResp.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (int i = 0; i < codigos.size(); ++i) {
      bool ok = false;
      const int c = Trim(QString(codigos[i]).remove(QLatin1Char('\''))).toInt(&ok);
      if (!ok) continue;
      // Codes that are not numbers are skipped but keep their index: '7','x','9' gives :Q0 and :Q2
      // with the values 7 and 9. If none can be read, the check is left out.
      marcas << QStringLiteral(":Q%1").arg(i);
      valores << c;
    }
    if (!marcas.isEmpty()) {
      // The dates come last because their placeholders follow the list. With a period of 30 the
      // range is the 30 days up to now.
      valores << DateTimeToQDateTime(agora - pPeriodoRespostaQues) << DateTimeToQDateTime(agora);
      Abre(q,
           QStringLiteral("select first 1 CLIENTE from CAC_RESPOSTA where CLIENTE = :Cliente and QUESTIONARIO in "
                          "(%1) and coalesce(MOTIVO, '') = '' and DTA_RESPOSTA between :Inicio and :Fim")
               .arg(marcas.join(QStringLiteral(", "))),
           valores);
      const bool respondeu = !q.IsEmpty();
      q.Close();
      // Only answers with a blank MOTIVO count. The method leaves through Abort without a message,
      // and no number has been drawn yet.
      if (respondeu) Abort();
    }
  }

  // 3. User and department of the salesperson.
  int usuario = 0, departamento = 0;
  // With a revision type, the salesperson code is resolved in the module's own company and
  // dealership, and the resulting user is then looked up in the target one, where the same person
  // may have another code. The two differ when DistribuiContatos sends the contact to the
  // customer's origin.
  if (pTipoRevisaoServico != 0) {
    Abre(q,
         QStringLiteral("select USUARIO from FAT_VENDEDOR where EMPRESA = :Empresa and REVENDA = :Revenda and "
                        "VENDEDOR = :Vendedor"),
         {this->Empresa(), this->Revenda(), Vendedor});
    // A salesperson without a user becomes -1, while an unknown salesperson leaves 0. Both skip
    // the department lookup and end in the error below.
    if (!q.IsEmpty()) usuario = q.Fields()[0]->IsNull() ? -1 : q.Fields()[0]->AsInteger();
    q.Close();
    if (usuario >= 1) {
      // A user may have several salesperson records in the target dealership; the one with the
      // lowest code gives the department.
      Abre(q,
           QStringLiteral("select first 1 DEPARTAMENTO from FAT_VENDEDOR where EMPRESA = :Empresa and REVENDA = "
                          ":Revenda and USUARIO = :Usuario order by VENDEDOR"),
           {Empresa, Revenda, usuario});
      if (!q.IsEmpty()) departamento = q.Fields()[0]->AsInteger();
      q.Close();
    }
    // A missing department is the sign that the user has no salesperson record in the target
    // dealership, so the client is told and nothing is recorded.
    if (departamento == 0) {
      Abre(q, QStringLiteral("select LOGIN from GER_USUARIO where USUARIO = :Usuario"), {usuario});
      const QString login = q.IsEmpty() ? QString() : Trim(q.Fields()[0]->AsString());
      q.Close();
      EnviaMensagemServidor(cbPfMensagem, QStringLiteral("mtError"),
                            QStringLiteral("O vendedor vinculado ao usuário %1 não está cadastrado na revenda %2.%3!\r"
                                           "Inclua o cadastro de um vendedor para este usuário para continuar o "
                                           "encaminhamento.")
                                .arg(login)
                                .arg(Empresa)
                                .arg(Revenda));
      Abort();
    }
  } else {
    Abre(q,
         QStringLiteral("select USUARIO, DEPARTAMENTO from FAT_VENDEDOR where EMPRESA = :Empresa and REVENDA = "
                        ":Revenda and VENDEDOR = :Vendedor"),
         {Empresa, Revenda, Vendedor});
    // Without a revision type, an unknown salesperson is no error: user and department stay 0 and
    // the contact is still recorded.
    if (!q.IsEmpty()) {
      usuario = q.Fields()[0]->AsInteger();
      departamento = q.Fields()[1]->AsInteger();
    }
    q.Close();
  }

  // 4. The campaign.
  QString descricao = Descricao;
  // When no campaign is found, the caller's description and day stand.
  Abre(q,
       QStringLiteral("select DES_CAMPANHA, DTA_VALIDADE_INI, DTA_VALIDADE_FIM from CAC_CAMPANHA where EMPRESA = "
                      ":Empresa and CAMPANHA = :Campanha"),
       {Empresa, Campanha});
  if (!q.IsEmpty()) {
    descricao = q.Fields()[0]->AsString();
    // The end date itself is still valid; the contact is refused from the following day on. A null
    // end date means the campaign does not expire.
    const bool venceu = !q.Fields()[2]->IsNull() && processamento > Int(q.Fields()[2]->AsDateTime());
    const bool temInicio = !q.Fields()[1]->IsNull();
    const TDateTime inicioCampanha = temInicio ? Int(q.Fields()[1]->AsDateTime()) : 0;
    q.Close();
    if (venceu) {
      EnviaMensagemServidor(cbPfMensagem, QStringLiteral("mtError"),
                            QStringLiteral("Data de processamento menor que a data final da campanha. Não é possível "
                                           "gravar o contato."));
      Abort();
    }
    // A contact is not dated before the campaign starts: for day 3 and a start on day 10, it moves
    // to day 10.
    if (temInicio && inicioCampanha > dia) dia = inicioCampanha;
  } else {
    q.Close();
  }

  // 5. Classification from the origin's parameters.
  int forma = pFormaContato, tipo = pTipoContato, subTipo = pSubTipoContato, trafego = pOrigemTrafego;
  int ano = Ano_Agenda, mes = Mes_Agenda;
  QString sqlParametro;
  // Every variant selects form, type, subtype and traffic origin in this order, because they are
  // read by position below. An origin not listed here leaves the text empty, and the passed values
  // stay.
  if (Origem == QLatin1String("P"))
    sqlParametro = QStringLiteral("select FORMA_CONTATO, TIPO_CONTATO, SUB_TIPO_CONTATO, ORIGEM_TRAFEGO from "
                                  "PEC_PARAMETRO");
  else if (Origem == QLatin1String("O") || Origem == QLatin1String("R"))
    sqlParametro = QStringLiteral("select FORMA_CONTATO, TIPO_CONTATO, SUB_TIPO_CONTATO, ORIGEM_TRAFEGO from "
                                  "OFI_PARAMETRO");
  else if (Origem == QLatin1String("V"))
    sqlParametro = QStringLiteral("select FORMA_CONTATO, TIPO_CONTATO, SUB_TIPO_CONTATO, ORIGEM_TRAFEGO from "
                                  "VEI_PARAMETRO");
  else if (Origem == QLatin1String("C"))
    sqlParametro = QStringLiteral("select FORMA_CONTATO_CON, TIPO_CONTATO_CON, SUB_TIPO_CONTATO_CON, "
                                  "ORIGEM_TRAFEGO_CON from CAC_PARAMETRO");
  else if (Origem == QLatin1String("G"))
    sqlParametro = QStringLiteral("select FORMA_CONTATO_SEG, TIPO_CONTATO_SEG, SUB_TIPO_CONTATO_SEG, "
                                  "ORIGEM_TRAFEGO_SEG from CAC_PARAMETRO");
  if (!sqlParametro.isEmpty()) {
    Abre(q, sqlParametro + QStringLiteral(" where EMPRESA = :Empresa and REVENDA = :Revenda"), {Empresa, Revenda});
    if (!q.IsEmpty()) {
      if (pFormaContato == 0) forma = q.Fields()[0]->AsInteger();
      if (pTipoContato == -1) tipo = q.Fields()[1]->AsInteger();
      if (pSubTipoContato == -1) subTipo = q.Fields()[2]->AsInteger();
      if (pOrigemTrafego == 0) trafego = q.Fields()[3]->AsInteger();
    }
    q.Close();
  }
  // Only origins "O" and "R" keep the scheduling year and month; for the others both are stored as
  // 0.
  if (Origem != QLatin1String("O") && Origem != QLatin1String("R")) ano = mes = 0;

  // 6. The salesperson's daily limit moves the contact to the next working day.
  if (Vendedor > 0) {
    Abre(q,
         QStringLiteral("select USUARIO, NRO_CONTATOS from FAT_VENDEDOR where EMPRESA = :Empresa and REVENDA = "
                        ":Revenda and VENDEDOR = :Vendedor"),
         {Empresa, Revenda, Vendedor});
    int usuarioLimite = 0, limite = 0;
    if (!q.IsEmpty()) {
      usuarioLimite = q.Fields()[0]->AsInteger();
      limite = q.Fields()[1]->AsInteger();
    }
    q.Close();
    // The count is repeated for each new day until one has room. With a limit of 10 and 10
    // contacts on Friday, the contact moves to the next "N" day and is tested again there. If the
    // calendar runs out, DiaUtilSeguinte aborts, so the loop cannot go on forever. A limit of 0
    // means no limit.
    if (limite > 0)
      while (ContaContatosDiaUsuario(usuarioLimite, Origem, dia) >= limite) dia = Int(DiaUtilSeguinte(dia));
  }

  // 7. The row.
  const int contato = BuscaProximoNumero(Empresa, Revenda, QStringLiteral("CAC_CONTATO"), QStringLiteral("CONTATO"),
                                         cbPfMensagem, 1);
  // All the refusals come earlier, so a rejected contact does not draw a number. The date joins
  // the chosen day with the current time of day: day 10 chosen at 15:20 is stored as day 10,
  // 15:20. The same user is written as the one who opened the contact and as both forwarding
  // users, and the values must keep the order of the placeholders.
  Executa(*sdsConsultaLoc1,
          QStringLiteral(
              "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO, SITUACAO, DES_CONTATO, ATIVO_PASSIVO, "
              "DEPARTAMENTO, TIPO_CONTATO, SUB_TIPO_CONTATO, USUARIO_ABRIU, USUARIO_ENCAMINHADO_ORIGINAL, "
              "USUARIO_ENCAMINHADO, CLIENTE, FORMA_CONTATO, FORMA_CADASTRO, ANO_AGENDAMENTO, MES_AGENDAMENTO, "
              "ORIGEM_TRAFEGO, ORIGEM, TIPO_REVISAO_SERVICO, CHASSI, CAMPANHA, CONTATO_REPARO_PEND, "
              "EMPRESA_REPARO_PEND, REVENDA_REPARO_PEND) values (:Empresa, :Revenda, :Contato, :Data, 'A', :Descricao, "
              "'A', :Departamento, :Tipo, :SubTipo, :U1, :U2, :U3, :Cliente, :Forma, 'A', :Ano, :Mes, :Trafego, "
              ":Origem, :Revisao, :Chassi, :Campanha, :CReparo, :EReparo, :RReparo)"),
          {Empresa, Revenda, contato, DateTimeToQDateTime(Int(dia) + Frac(agora)), descricao, departamento,
           QString::number(tipo), QString::number(subTipo), usuario, usuario, usuario, Cliente, forma, ano, mes,
           trafego, Origem, NuloOuContato(pTipoRevisaoServico > 0, pTipoRevisaoServico),
           pChassi.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(pChassi),
           NuloOuContato(Campanha > 0, Campanha), NuloOuContato(pContatoReparoPendente >= 0, pContatoReparoPendente),
           NuloOuContato(pEmpresaReparoPendente >= 0, pEmpresaReparoPendente),
           NuloOuContato(pRevendaReparoPendente >= 0, pRevendaReparoPendente)});
  return contato;
}
