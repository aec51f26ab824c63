// The general server module: internal messages, approval poll, error report, after-sales contact.
#include "general/dmGeralServer.h"

#include "general/dmGeralServerInterno.h"

// ============================================================================================
// Internal messages, approval poll, error report, after-sales contact
// ============================================================================================

void TdmGeralServer::IntervaloMsgTimer(int /*pUsuario*/, bool& pAbreMensagem, bool& pAbreAutoriza,
                                       bool& pAbreSolicita) {
  // The user comes from the Aplicacao session, not from the first parameter, which is unnamed and
  // ignored. Without a session the queries run for user 0.
  const int usuario = Aplicacao ? Aplicacao->Usuario() : 0;
  TSQLDataSet& q = *sdsConsultaLoc;
  // One dataset serves the four queries of this method in turn, so each is closed before the next
  // opens. The message flag is only ever raised here: with no 'N' message the caller's value
  // stays, so the caller must set its starting value.
  Abre(q,
       QStringLiteral("select distinct SITUACAO from GER_MENSAGEM where USUARIO_DESTINO = :U and SITUACAO = 'N'"),
       {usuario});
  if (!q.IsEmpty()) pAbreMensagem = true;
  q.Close();

  // A session started by an automatic login forces the authorization flag off and skips the
  // approval query altogether. In the other branch the flag is raised when a request is found and
  // otherwise left as it came in.
  if (Aplicacao && !Aplicacao->ProcessoLoginAutomatico().isEmpty()) {
    pAbreAutoriza = false;
  } else {
    // Any pending request addressed to the user counts (a request of the workshop addressed to
    // the department may carry no approver and must not hide the others).
    Abre(q,
         QStringLiteral("select A.USUARIO_APROV, A.APROVADO from GER_APROVACAO A where A.USUARIO_APROV = :U1 and "
                        "coalesce(A.APROVADO, '') = '' and coalesce(A.ITEM_PARTNET, '') = '' and "
                        "coalesce(A.ITEM_CUMPAS, '') = '' union select O.USUARIO_APROV, O.APROVADO from "
                        "OFI_APROVACAO O where coalesce(O.APROVADO, '') = '' and exists (select 1 from "
                        "OFI_DEPARTAMENTO_USUARIO_APROV D where D.EMPRESA = O.EMPRESA and D.REVENDA = O.REVENDA and "
                        "D.DEPARTAMENTO = O.DEPARTAMENTO and D.USUARIO = :U2)"),
         {usuario, usuario});
    // Rows with a blank approver are stepped over, not taken as the end, because the workshop half
    // of the union can return them ahead of a usable row. The first filled approver settles the
    // answer.
    for (q.First(); !q.Eof(); q.Next())
      if (!Trim(q.Fields()[0]->AsString()).isEmpty()) {
        pAbreAutoriza = true;
        break;
      }
    q.Close();
  }

  Abre(q,
       QStringLiteral("select first 1 A.APROVACAO from GER_APROVACAO A where A.USUARIO_SOLIC = :U and A.APROVADO in "
                      "('B', 'C') and coalesce(A.ITEM_PARTNET, '') = '' and coalesce(A.ITEM_CUMPAS, '') = '' and "
                      "A.FUNCAO in (select F.FUNCAO from GER_FUNCAO F where F.TRATAMENTO = 'A')"),
       {usuario});
  if (!q.IsEmpty()) pAbreSolicita = true;
  q.Close();

  // The user's screen setting matters only when one of the two approval flags is up, so the last
  // query is saved otherwise. A setting of 'M' then lowers both flags but leaves the message flag
  // alone.
  if (!pAbreAutoriza && !pAbreSolicita) return;
  Abre(q, QStringLiteral("select TIPO_TELA_AUTORIZACAO from GER_USUARIO where USUARIO = :U"), {usuario});
  if (!q.IsEmpty() && Trim(q.Fields()[0]->AsString()) == QLatin1String("M")) pAbreAutoriza = pAbreSolicita = false;
  q.Close();
}

void TdmGeralServer::GravaMensagem(int UsuarioOrigem, int UsuarioDestino, const QString& Assunto,
                                   const QString& Mensagem) {
  // The library call sits between AtualizaGeral01 and VerificaErroGeral01; keep the three in this
  // order, since the call itself returns nothing that is looked at here.
  AtualizaGeral01();
  DLL_GravaMensagem(UsuarioOrigem, UsuarioDestino, U16(Assunto), U16(Mensagem), ChaveSessao());
  VerificaErroGeral01();
}

void TdmGeralServer::MensagemErro(const QString& PForm, const QString& PMens, const QString& PSQL,
                                  const QString& PEmesage, int PUsuario, int PEmpresa, int PRevenda,
                                  const QString& /*PDataHora*/, TDBXCallback* cbPfMensagem) {
  // The callback is the sole way out for the report, so a null one is refused before the JSON is
  // built.
  if (!cbPfMensagem) throw Exception(QStringLiteral("MensagemErro sem callback de retorno."));
  // The three numeric codes are sent as JSON strings, so user 15 travels as "15" and the receiver
  // must read text. The date-time argument is not put in the report.
  QJsonObject relatorio;
  relatorio.insert(QStringLiteral("PForm"), PForm);
  relatorio.insert(QStringLiteral("PMens"), PMens);
  relatorio.insert(QStringLiteral("PSQL"), PSQL);
  relatorio.insert(QStringLiteral("PEmesage"), PEmesage);
  relatorio.insert(QStringLiteral("PUsuario"), QString::number(PUsuario));
  relatorio.insert(QStringLiteral("PEmpresa"), QString::number(PEmpresa));
  relatorio.insert(QStringLiteral("PRevenda"), QString::number(PRevenda));
  cbPfMensagem->Execute(TJSONValue(relatorio));
}

void TdmGeralServer::GravaContatoPosVenda(TSQLConnection* /*Conexao*/, int Empresa, int Revenda, int Cliente,
                                          int Contato, int Usuario, const QString& Tipo, const QString& Banco,
                                          const QString& TipoServicoOS, const QString& TipoVeiculo,
                                          const QString& pChassi) {
  // The connection argument is ignored: the write goes through the library under the session key,
  // with the same three-step order as GravaMensagem.
  AtualizaGeral01();
  DLL_GravaContatoPosVenda(Empresa, Revenda, Cliente, Contato, Usuario, U16(Tipo), U16(Banco), U16(TipoServicoOS),
                           U16(TipoVeiculo), U16(pChassi), ChaveSessao());
  VerificaErroGeral01();
}
