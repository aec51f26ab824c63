// The billing server module: the approval of an expense process by the authority levels of the
// dealership's policy — who approves a value on a cost centre, the requests as internal
// messages, the approvers' situation and the budget percentage of the expense's origin.
#include <QThread>

#include "billing/dmFaturamentoServer.h"
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeralServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/numeracao/Numeracao.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Closes ds, sets the statement, binds the values in order and opens it (or runs it).
TSQLDataSet& AbreAlcada(TSQLDataSet& ds, const QString& sql, const QVariantList& valores) {
  // The dataset is shared by the module's methods, so the former result is dropped before the
  // statement changes. The returned reference is ds itself: opening the same dataset again
  // replaces the rows a caller still reads through it.
  ds.Close();
  ds.SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
  ds.SetCommandText(sql);
  // Values are matched by position, not by name, so each list must follow the order of the
  // placeholders in its statement. The loop ends at the shorter of the two.
  for (int i = 0; i < valores.size() && i < ds.ParamCount(); ++i) ds.Params()[i].SetValue(valores[i]);
  ds.Open();
  return ds;
}

// Same preparation as AbreAlcada, but through ExecSQL, for the inserts and updates, which give no
// rows to read.
void ExecutaAlcada(TSQLDataSet& ds, const QString& sql, const QVariantList& valores) {
  ds.Close();
  ds.SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
  ds.SetCommandText(sql);
  for (int i = 0; i < valores.size() && i < ds.ParamCount(); ++i) ds.Params()[i].SetValue(valores[i]);
  ds.ExecSQL();
}

// An internal message of the approval on the shared connection (another workstation's message of
// the same moment, sender and addressee moves this one a second back).
void GravaMensagemAlcada(const TMensagemUsuario& m) {
  // Without a connection this raises EDatabaseError. EnviaMensagemPoliticaAlcada does not catch
  // it, so the sending stops there and the error reaches its caller.
  TSQLConnection* c = dmConexao ? dmConexao->SQLConnection : nullptr;
  if (!c) throw EDatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
  // The message is written through Database() and not through a dataset, so the connection is
  // opened here when it is still closed.
  if (!c->Connected()) c->Open();
  Numeracao::GravaMensagem(c->Database(), m);
}

// A null that still carries its type, for binding a column that stays empty.
QVariant NuloAlcada(QMetaType::Type t) { return QVariant(QMetaType(t)); }

const char kSemPoliticaAlcada[] =
    "A revenda não possui política de alçadas cadastrada ou não possui usuários vínculados aos cargos informados na "
    "política de alçadas.";

// The line break goes only between warnings: two warnings A and B give A, a break and B, with none
// before the first or after the last.
void AcrescentaAviso(QString& avisos, const QString& aviso) {
  if (!avisos.isEmpty()) avisos += QStringLiteral("\r\n");
  avisos += aviso;
}

}  // namespace

// Answers the user codes joined by semicolons, from two reads: the ceilings of the dealership
// choose the levels, then the policy of the cost centre gives the users of those levels. With
// pValidaUsuario false only the level of the value itself is taken, as when requests are sent;
// with true the levels above it are added, as when approvals are checked. Only sdsAuxC is used, so
// sdsAux and sdsAuxB stay as the caller left them.
QString TdmFaturamentoServer::BuscaUsuarioPorAlcada(int PEmpresa, int pRevenda, int pCentro_Custo, double pValor,
                                                    bool pValidaUsuario) {
  TSQLDataSet& a = AbreAlcada(
      *sdsAuxC,
      QStringLiteral("select ALCADA_1, ALCADA_2, ALCADA_3 from FAT_ALCADAS where EMPRESA = :Empresa and REVENDA = "
                     ":Revenda"),
      {PEmpresa, pRevenda});
  if (a.IsEmpty()) {
    a.Close();
    return QString();
  }
  // ALCADA_3 bounds nothing: above ALCADA_2 the top level approves, however large the value.
  const double a1 = a.Fields()[0]->AsFloat(), a2 = a.Fields()[1]->AsFloat();
  // The ceilings are copied before this close because the second query reuses the same dataset.
  a.Close();
  QList<int> niveis;
  // Both ceilings are inclusive. With ceilings of 1000 and 5000, a value of 1000 falls on level 1,
  // 1000.01 on level 2 and 5000.01 on level 3. With pValidaUsuario, 1000 gives levels 1, 2 and 3,
  // and 3000 gives 2 and 3.
  if (pValor <= a1)
    niveis = pValidaUsuario ? QList<int>{1, 2, 3} : QList<int>{1};
  else if (pValor <= a2)
    niveis = pValidaUsuario ? QList<int>{2, 3} : QList<int>{2};
  else
    // Above the last ceiling the top level approves: the largest expenses never go unapproved.
    niveis = {3};
  QStringList marcas;
  QVariantList valores{PEmpresa, pRevenda, pCentro_Custo};
  // One placeholder for each level, with its value appended in step. Levels 2 and 3 give ":Nivel0,
  // :Nivel1", and the values become company, dealership, cost centre, 2, 3, the order in which the
  // statement names them.
  for (int i = 0; i < niveis.size(); ++i) {
    marcas << QStringLiteral(":Nivel%1").arg(i);
    valores << niveis[i];
  }
  // A position with a CARGO_SUBSTITUTO is replaced by it, so the users of the substitute position
  // are found instead of those of the policy's own. The policy is tested with "in" rather than
  // joined to the users, so a user is not repeated when several policy rows lead to the same
  // position.
  TSQLDataSet& u = AbreAlcada(
      *sdsAuxC,
      QStringLiteral("select U.USUARIO from GER_USUARIO U where U.CARGO in (select coalesce(C.CARGO_SUBSTITUTO, "
                     "C.CARGO) from FAT_POLITICA_ALCADAS P inner join CAC_CARGO C on C.EMPRESA = P.EMPRESA and "
                     "C.CARGO = P.CARGO where P.EMPRESA = :Empresa and P.REVENDA = :Revenda and P.CENTRO_CUSTO = "
                     ":Centro and P.ALCADA in (") +
          marcas.join(QStringLiteral(", ")) + QStringLiteral(")) order by U.USUARIO"),
      valores);
  QStringList usuarios;
  for (u.First(); !u.Eof(); u.Next()) usuarios << u.Fields()[0]->AsString();
  u.Close();
  // No users gives an empty text, the same answer as a dealership without ceilings. Callers cannot
  // tell the two apart, which is why kSemPoliticaAlcada names both causes.
  return usuarios.join(u';');
}

// Sends the approval requests of a process and returns the warnings, empty when there were none. A
// process with a department and no allocation goes to its named authorizer or, failing that, to
// the approvers of the department's cost centre; otherwise each allocation row is sent to the
// approvers of its own value and cost centre.
QString TdmFaturamentoServer::EnviaMensagemPoliticaAlcada(int pEmpresa, int pRevenda, const TDataPacket& pDataset,
                                                          int pDepartamento, int pNroProcesso, int pOrigem,
                                                          double pValorOc, bool pUsaAprovacaoCompleta) {
  TClientDataSet rateio;
  rateio.SetData(pDataset);
  rateio.Open();
  QString avisos;
  TSQLDataSet& p = AbreAlcada(*sdsAuxB,
                              QStringLiteral("select DESCRICAO, USUARIO_AUTORIZANTE from FAT_PROCESSO_DESPESA where "
                                             "EMPRESA = :Empresa and REVENDA = :Revenda and NRO_PROCESSO = :Processo"),
                              {pEmpresa, pRevenda, pNroProcesso});
  // Both fields are copied before p is closed, since sdsAuxB is opened again below for the
  // department's cost centre. A process that is not found gives an empty description and no
  // authorizer.
  const QString descricao = p.IsEmpty() ? QString() : p.Fields()[0]->AsString();
  // An invalid QVariant stands for "no authorizer named"; the isValid test below depends on it.
  const QVariant autorizante = p.IsEmpty() || p.Fields()[1]->IsNull() ? QVariant() : p.Fields()[1]->Value();
  p.Close();

  // The moment of a message comes from the AgoraMensagem hook when set, then from the database
  // clock, then from the local one. A database text that cannot be read becomes 0 and falls
  // through to the local clock. It is evaluated anew for each message.
  auto agora = [this] {
    if (AgoraMensagem) return AgoraMensagem();
    if (dmGeralServer) {
      const TDateTime v = StrToDateTimeDef(dmGeralServer->DataHoraBD(false, true), 0);
      if (v > 0) return DateTimeToQDateTime(v);
    }
    return QDateTime::currentDateTime();
  };
  // One second passes after each message of a list, so consecutive messages do not share a moment.
  // The sleep blocks the calling thread: five approvers take about five seconds. A set
  // EsperaMensagem hook is called in its place.
  auto espera = [this] {
    if (EsperaMensagem)
      EsperaMensagem(1000);
    else
      QThread::msleep(1000);
  };
  // The sender is user 0 when there is no application object. The value is a parameter because an
  // allocation row announces its own value and not that of the whole process.
  auto solicita = [&](int destino, double valor) {
    GravaMensagemAlcada({agora(), Aplicacao ? Aplicacao->Usuario() : 0, destino,
                         QStringLiteral("SOLICITAÇÃO DE APROVAÇÃO DE DESPESA"),
                         QStringLiteral("SOLICITAÇÃO: ") + QString::number(pNroProcesso) + QStringLiteral(" - ") +
                             descricao + QStringLiteral(" VALOR: ") +
                             FormatFloat(QStringLiteral("###,###,##0.00"), valor)});
  };

  if (pDepartamento >= 1 && rateio.IsEmpty()) {
    // A named authorizer takes precedence: one message goes out, the policy is not consulted and
    // no allocation row is created.
    if (autorizante.isValid()) {
      solicita(autorizante.toInt(), pValorOc);
      return avisos;
    }
    TSQLDataSet& c = AbreAlcada(*sdsAuxB,
                                QStringLiteral("select CENTRO_CUSTO from CTB_REL_CCUSTO_DEPTO where EMPRESA = :Empresa "
                                               "and REVENDA = :Revenda and DEPARTAMENTO = :Departamento"),
                                {pEmpresa, pRevenda, pDepartamento});
    // Without a cost centre there is nothing to look the policy up by, so the method leaves before
    // it inserts the allocation row.
    if (c.IsEmpty()) {
      c.Close();
      AcrescentaAviso(avisos, QStringLiteral("O departamento [%1] não possui um centro de custo associado. Informe "
                                             "pelo menos um centro de custo no rateio.")
                                  .arg(pDepartamento));
      return avisos;
    }
    // Only the first linked cost centre is used, and it receives the whole value.
    const int centro = c.Fields()[0]->AsInteger();
    c.Close();
    // The missing allocation is created as one row of sequence 1 holding the full value, with the
    // process's dealership also as that of the cost centre. An origin of -1 means none and is
    // stored as null. The row is written before the approvers are searched, so the warning about a
    // missing policy leaves it in place.
    ExecutaAlcada(*sdsAux,
                  QStringLiteral("insert into FAT_PROCESSO_DESPESA_RATEIO (EMPRESA, REVENDA, NRO_PROCESSO, "
                                 "CENTRO_CUSTO, VAL_LANCAMENTO, SEQUENCIA, ORIGEM, REVENDA_CENTRO_CUSTO, "
                                 "PER_LANCAMENTO, HISTORICO) values (:Empresa, :Revenda, :Processo, :Centro, :Valor, 1, "
                                 ":Origem, :RevendaCC, null, null)"),
                  {pEmpresa, pRevenda, pNroProcesso, centro, pValorOc,
                   pOrigem == -1 ? NuloAlcada(QMetaType::Int) : QVariant(pOrigem), pRevenda});
    const QString lista = BuscaUsuarioPorAlcada(pEmpresa, pRevenda, centro, pValorOc, false);
    if (lista.isEmpty()) {
      AcrescentaAviso(avisos, QString::fromUtf8(kSemPoliticaAlcada));
      return avisos;
    }
    for (const QString& u : lista.split(u';', Qt::SkipEmptyParts)) {
      solicita(u.toInt(), pValorOc);
      espera();
    }
    return avisos;
  }

  // Each row is judged by its own value, not by the total. With ceilings of 1000 and 5000, a
  // process of 6000 split into 800 and 5200 asks level 1 for the first row and level 3 for the
  // second.
  for (rateio.First(); !rateio.Eof(); rateio.Next()) {
    const double valor = rateio.FieldByName(QStringLiteral("VAL_LANCAMENTO"))->AsFloat();
    const int centro = rateio.FieldByName(QStringLiteral("CENTRO_CUSTO"))->AsInteger();
    const int revendaCC = rateio.FieldByName(QStringLiteral("REVENDA_CENTRO_CUSTO"))->AsInteger();
    // The policy is that of the dealership owning the cost centre, which may differ from pRevenda.
    const QString lista = BuscaUsuarioPorAlcada(pEmpresa, revendaCC, centro, valor, false);
    if (lista.isEmpty()) {
      AcrescentaAviso(avisos, QString::fromUtf8(kSemPoliticaAlcada));
      // A row without approvers does not stop the others; two such rows give the same warning
      // twice.
      continue;
    }
    for (const QString& u : lista.split(u';', Qt::SkipEmptyParts)) {
      solicita(u.toInt(), valor);
      espera();
      if (pUsaAprovacaoCompleta)
        GravaAprovadores(rateio.FieldByName(QStringLiteral("EMPRESA"))->AsInteger(),
                         rateio.FieldByName(QStringLiteral("REVENDA"))->AsInteger(),
                         rateio.FieldByName(QStringLiteral("NRO_PROCESSO"))->AsInteger(), centro,
                         rateio.FieldByName(QStringLiteral("SEQUENCIA"))->AsInteger(), u.toInt(), revendaCC, QString());
    }
  }
  return avisos;
}

void TdmFaturamentoServer::GravaAprovadores(int PEmpresa, int PRevenda, int PNroProcesso, int PCentroCusto,
                                            int PSequencia, int PUsuarioAprov, int PRevendaCC,
                                            const QString& PSituacao) {
  // Found by the same keys the update writes through, so a row is either updated or inserted.
  const QVariantList chave{PEmpresa, PRevenda, PNroProcesso, PCentroCusto, PSequencia, PUsuarioAprov, PRevendaCC};
  // The placeholders stand in the order of chave. The count, the update and the first seven
  // columns of the insert all rely on that order, so a key added to one must be added to the
  // others.
  const QString onde = QStringLiteral(
      "EMPRESA = :Empresa and REVENDA = :Revenda and NRO_PROCESSO = :Processo and CENTRO_CUSTO = :Centro and "
      "SEQUENCIA = :Sequencia and USUARIO_APROV = :Usuario and REVENDA_CENTRO_CUSTO = :RevendaCC");
  TSQLDataSet& q =
      AbreAlcada(*sdsAuxB, QStringLiteral("select count(*) from FAT_PROCESSO_DESPESA_APROVADOR where ") + onde, chave);
  const bool existe = !q.IsEmpty() && q.Fields()[0]->AsInteger() > 0;
  q.Close();
  // The situation as given: a request not yet answered is recorded with the empty one.
  const QVariant situacao(PSituacao.isNull() ? QStringLiteral("") : PSituacao);
  // Binding is by position, so the situation goes first in the update, where it precedes the
  // conditions, and last in the insert, where it is the final column.
  if (existe)
    ExecutaAlcada(*sdsAux,
                  QStringLiteral("update FAT_PROCESSO_DESPESA_APROVADOR set APROVADO = :Situacao where ") + onde,
                  QVariantList{situacao} + chave);
  else
    ExecutaAlcada(*sdsAux,
                  QStringLiteral("insert into FAT_PROCESSO_DESPESA_APROVADOR (EMPRESA, REVENDA, NRO_PROCESSO, "
                                 "CENTRO_CUSTO, SEQUENCIA, USUARIO_APROV, REVENDA_CENTRO_CUSTO, APROVADO) values "
                                 "(:Empresa, :Revenda, :Processo, :Centro, :Sequencia, :Usuario, :RevendaCC, "
                                 ":Situacao)"),
                  chave + QVariantList{situacao});
}

// The approvers are searched in the dealership of the cost centre, with the upper levels included.
// With ceilings of 1000 and 5000, a value of 3000 needs the approval of each user listed for
// levels 2 and 3; one per level is not enough.
bool TdmFaturamentoServer::TodosUsuariosAprovaram(int PEmpresa, int PRevenda, int PRevendaCC, int PCentroCusto,
                                                  int PNroProcesso, double PValLancamento) {
  const QString lista = BuscaUsuarioPorAlcada(PEmpresa, PRevendaCC, PCentroCusto, PValLancamento, true);
  for (const QString& u : lista.split(u';', Qt::SkipEmptyParts)) {
    // The approvals of the process's own dealership (GravaAprovadores records them under it),
    // given on the cost centre of dealership PRevendaCC.
    TSQLDataSet& q = AbreAlcada(
        *sdsAux,
        QStringLiteral("select count(*) from FAT_PROCESSO_DESPESA_APROVADOR where EMPRESA = :Empresa and REVENDA = "
                       ":Revenda and REVENDA_CENTRO_CUSTO = :RevendaCC and NRO_PROCESSO = :Processo and CENTRO_CUSTO = "
                       ":Centro and USUARIO_APROV = :Usuario and APROVADO = 'S'"),
        {PEmpresa, PRevenda, PRevendaCC, PNroProcesso, PCentroCusto, u.toInt()});
    // The count does not look at SEQUENCIA, so an approval given on one allocation row of this
    // cost centre serves for the process's other rows on it.
    const bool aprovou = !q.IsEmpty() && q.Fields()[0]->AsInteger() > 0;
    q.Close();
    if (!aprovou) return false;
  }
  return true;
}

// Compares the value with the budget and answers "L" up to the alert percentage, "A" above it and
// "B" above the blocking one. Passing the alert also sends a message to the origin's user. With
// alert 80, block 100 and a budget of 1000, a value of 700 gives "L", 900 gives "A" and 1200 gives
// "B", the last two with the message.
QString TdmFaturamentoServer::VerificaPercentual(int pEmpresa, int pRevenda, int pOrigem, int pNroProcesso,
                                                 double pValor, double pValOrc) {
  QString resposta = QStringLiteral("L");
  TSQLDataSet& o = AbreAlcada(*sdsConsultaLoc,
                              QStringLiteral("select PERC_ALERTA, PERC_BLOQUEIO, USUARIO_ALERTA from FIN_ORIGEM where "
                                             "EMPRESA = :Empresa and REVENDA = :Revenda and ORIGEM = :Origem"),
                              {pEmpresa, pRevenda, pOrigem});
  // An unknown origin has no percentages to exceed and is answered "L".
  if (o.IsEmpty()) {
    o.Close();
    return resposta;
  }
  const double alerta = o.Fields()[0]->AsFloat(), bloqueio = o.Fields()[1]->AsFloat();
  // An origin that names no user to warn has nobody to send the alert to.
  const bool temUsuarioAlerta = !o.Fields()[2]->IsNull();
  const int usuarioAlerta = o.Fields()[2]->AsInteger();
  o.Close();
  // A budget of zero or less would make the division meaningless, so the percentage stays 0; the
  // zero budget is decided at the end.
  const double atingido = pValOrc > 0 ? pValor * 100 / pValOrc : 0;
  // The margin of 0.005 absorbs rounding in the division: against an alert of 80, a result of
  // 80.004 does not count as above it, while 80.01 does.
  if (atingido - alerta > 0.005) {
    resposta = QStringLiteral("A");
    if (temUsuarioAlerta) {
      // The message is secondary to the answer: a standard exception while preparing or writing it
      // is dropped, and the method goes on to test the blocking percentage.
      try {
        // The same order of clocks as in EnviaMensagemPoliticaAlcada: hook, database, local.
        QDateTime quando = AgoraMensagem ? AgoraMensagem() : QDateTime::currentDateTime();
        if (!AgoraMensagem && dmGeralServer) {
          const TDateTime v = StrToDateTimeDef(dmGeralServer->DataHoraBD(false, true), 0);
          if (v > 0) quando = DateTimeToQDateTime(v);
        }
        const QString mascara = QStringLiteral("###,###,##0.00");
        GravaMensagemAlcada({quando, Aplicacao ? Aplicacao->Usuario() : 0, usuarioAlerta,
                             QStringLiteral("PROCESSO DE DESPESA ULTRAPASSA O % DE ALERTA"),
                             QStringLiteral("SOLICITAÇÃO: ") + QString::number(pNroProcesso) +
                                 QStringLiteral("  VALOR: ") + FormatFloat(mascara, pValor) +
                                 QStringLiteral("  % ATINGIDO: ") + FormatFloat(mascara, atingido) +
                                 QStringLiteral("  % ALERTA: ") + FormatFloat(mascara, alerta)});
      } catch (const std::exception&) {
        sdsAux->Close();
      }
    }
    if (atingido - bloqueio > 0.005) resposta = QStringLiteral("B");
  }
  // With a budget of exactly zero no percentage can be reached, so an origin that has a blocking
  // percentage is blocked outright, whatever the value.
  if (pValOrc == 0 && bloqueio > 0) resposta = QStringLiteral("B");
  return resposta;
}
