// The general server module: the CRM look-ups of the dealership's screens (switches, the campaign
// chosen on screen, duplicate e-mail and telephone checks, lead alert state), the closing of the
// post-sale contact and of the telephone contact of a switchboard call.
#include "general/dmGeralServer.h"

#include "general/dmGeralServerInterno.h"
#include "platform/numeracao/Numeracao.h"

// ============================================================================================
// Switches and screen state
// ============================================================================================

bool TdmGeralServer::MostrarCampanhas() {
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select MOSTRAR_CAMPANHAS from CAC_PARAMETRO where EMPRESA = :Empresa and "
                                       "REVENDA = :Revenda"),
                        {Empresa(), Revenda()});
  // A branch without a parameter row counts as switched off. The flag is read before the close,
  // while the row is still there.
  const bool r = !q.IsEmpty() && Trim(q.Fields()[0]->AsString()) == QLatin1String("S");
  q.Close();
  return r;
}

bool TdmGeralServer::UtilizaIntegracaoCentralTelefonica() {
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select INTEGRACAO_CENTRAL_TELEFONICA from CAC_PARAMETRO where EMPRESA = "
                                       ":Empresa and REVENDA = :Revenda"),
                        {Empresa(), Revenda()});
  // Follows the same rule as MostrarCampanhas: only an S turns it on, and a missing row means off.
  const bool r = !q.IsEmpty() && Trim(q.Fields()[0]->AsString()) == QLatin1String("S");
  q.Close();
  return r;
}

// Keeps the campaign in the module's memory for BuscaNroCampanha. Nothing goes to the database,
// and a new call replaces both values.
void TdmGeralServer::SetaNroCampanha(int NroCampanha, const QString& TipoCampanha) {
  iPvNroCampanha = NroCampanha;
  sPvTipoCampanha = TipoCampanha;
}

// Hands back the pair last stored by SetaNroCampanha, the number as the result and the type
// through the parameter.
int TdmGeralServer::BuscaNroCampanha(QString& TipoCampanha) {
  TipoCampanha = sPvTipoCampanha;
  return iPvNroCampanha;
}

void TdmGeralServer::SetaLigacaoTelefonica(int DDD, int Numero) {
  DDDLigacaoTelefonica = DDD;
  NroLigacaoTelefonica = Numero;
}

// ============================================================================================
// Telephone and post-sale contacts
// ============================================================================================

void TdmGeralServer::FechaContatoLigacaoTel(int pEmpresa, int pRevenda, int Cliente, int Contato, int DDD,
                                            int Telefone, const QString& Origem) {
  // Cleared before the search, so the call no longer counts as being answered even when no
  // telephone contact is found.
  AtendeLigacao = false;
  // Takes the newest contact of origin T for this customer and number: the descending order added
  // below makes first 1 pick the highest CONTATO.
  QString sql = QStringLiteral(
      "select first 1 CONTATO, FORMA_CONTATO from CAC_CONTATO where EMPRESA = :Empresa and REVENDA = :Revenda and "
      "CLIENTE = :Cliente and TELEFONE_1 = :Telefone and ORIGEM = 'T'");
  QVariantList valores{pEmpresa, pRevenda, Cliente, Telefone};
  // Area code 0 means unknown and drops the condition, so the number then matches under any area
  // code.
  if (DDD != 0) {
    sql += QStringLiteral(" and DDD_1 = :DDD");
    valores << DDD;
  }
  sql += QStringLiteral(" order by CONTATO desc");
  TSQLDataSet& q = Abre(*sdsConsultaLoc, sql, valores);
  if (q.IsEmpty()) {
    q.Close();
    return;
  }
  const int contatoTel = q.Fields()[0]->AsInteger();
  // A null form is kept as a null of integer type, so the insert below writes null and not 0. It
  // is copied here because the dataset is reused once closed.
  const QVariant forma = q.Fields()[1]->IsNull() ? QVariant(QMetaType(QMetaType::Int)) : q.Fields()[1]->Value();
  q.Close();

  const TDateTime agora = Aplicacao ? Aplicacao->DataHora(false, true) : Now();
  // Closes the telephone contact itself; the Contato parameter is the newly opened one and appears
  // only in the text below.
  Executa(*sdsConsultaLoc,
          QStringLiteral("update CAC_CONTATO set DTA_FECHAMENTO = :Data, SITUACAO = 'F' where EMPRESA = :Empresa and "
                         "REVENDA = :Revenda and CONTATO = :Contato"),
          {DateTimeToQDateTime(agora), pEmpresa, pRevenda, contatoTel});

  QString texto;
  const QString origem = Origem.left(1);  // the capital letters of the areas; any other gives no text
  // For origin O and contact 812 the text reads "Aberto contato nro. 812 na oficina.". An unknown
  // origin still gets its row in CAC_PROVIDENCIA, just without a text.
  if (origem == QLatin1String("O"))
    texto = QStringLiteral("Aberto contato nro. %1 na oficina.").arg(Contato);
  else if (origem == QLatin1String("P"))
    texto = QStringLiteral("Aberto contato nro. %1 em peças.").arg(Contato);
  else if (origem == QLatin1String("V"))
    texto = QStringLiteral("Aberto contato nro. %1 em veículos.").arg(Contato);
  const int usuario = Aplicacao ? Aplicacao->Usuario() : 0;
  const TDateTime processamento = Aplicacao ? Aplicacao->DataProcessamento() : Date();

  // The number is the contact's highest plus one, drawn through the numbering routine in the
  // writing transaction.
  TSQLConnection* c = sdsConsultaLoc->SQLConnection() ? sdsConsultaLoc->SQLConnection() : Conexao();
  // The connection comes from sdsConsultaLoc when it has one, because that dataset runs the insert
  // and the number must be drawn where the row is written. It has to be open before its database
  // is handed over.
  if (!c->Connected()) c->Open();
  // Numbers count per company, branch and contact: if the contact's highest is 3, the lambda
  // receives 4. The insert has to stay inside the lambda, since the number exists only there.
  Numeracao::Grava(c->Database(),
                   {QStringLiteral("CAC_PROVIDENCIA"), QStringLiteral("PROVIDENCIA"),
                    {QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("CONTATO")},
                    {pEmpresa, pRevenda, contatoTel},
                    QStringLiteral("a providência do contato %1").arg(contatoTel)},
                   [&](int providencia) {
                     Executa(*sdsConsultaLoc,
                             QStringLiteral("insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, "
                                            "USUARIO, USUARIO_ENCAMINHADO, FORMA_CONTATO, TIPO_PROVIDENCIA, "
                                            "SUB_TIPO_PROVIDENCIA, DTA_PROVIDENCIA, DES_PROVIDENCIA, ATIVO_PASSIVO) "
                                            "values (:Empresa, :Revenda, :Contato, :Providencia, :Usuario, "
                                            ":Encaminhado, :Forma, 'F', 'R', :Data, :Texto, 'P')"),
                             {pEmpresa, pRevenda, contatoTel, providencia, usuario, usuario, forma,
                              DateTimeToQDate(Int(processamento)), texto});
                   });
}

// Closes the post-sale contact linked to Contato, not Contato itself. It works on a dataset of its
// own over pConexao, so it can run within the caller's connection and leaves sdsConsultaLoc alone.
void TdmGeralServer::FechaContatoPosVenda(TSQLConnection* pConexao, int pEmpresa, int pRevenda, int Contato,
                                          const QString& Banco, int TipoPesquisa) {
  TSQLDataSet q(nullptr);
  q.SetSQLConnection(pConexao ? pConexao : Conexao());
  // Reuses q for each query: it must be closed before the text changes, and the parameters can be
  // set only once the new text is in. Values are bound by position, so the lists follow the order
  // of the placeholders.
  auto abre = [&q](const QString& sql, const QVariantList& valores) {
    q.Close();
    q.SetCommandText(sql);
    for (int i = 0; i < valores.size() && i < q.ParamCount(); ++i) q.Params()[i].SetValue(valores[i]);
    q.Open();
  };
  abre(QStringLiteral("select CONTATO_POSVENDA from CAC_CONTATO where EMPRESA = :Empresa and REVENDA = :Revenda and "
                      "CONTATO = :Contato"),
       {pEmpresa, pRevenda, Contato});
  const int posVenda = q.IsEmpty() ? 0 : q.Fields()[0]->AsInteger();
  q.Close();
  // Without a linked post-sale contact there is nothing to close.
  if (posVenda <= 0) return;
  if (TipoPesquisa > 0) {
    abre(QStringLiteral("select P.TIPO_PESQUISA from CAC_CONTATO C join CAC_AGENDA_PESQUISA P on P.EMPRESA = "
                        "C.EMPRESA and P.REVENDA = C.REVENDA and P.AGENDA_PESQUISA = C.AGENDA_PESQUISA where "
                        "C.EMPRESA = :Empresa and C.REVENDA = :Revenda and C.CONTATO = :Contato"),
         {pEmpresa, pRevenda, posVenda});
    // Only a known, different survey type stops the closing. With TipoPesquisa 3, an agenda of
    // type 5 leaves the contact open, while a missing agenda or a null type lets it close. A
    // TipoPesquisa of 0 skips this check.
    const bool outroTipo = !q.IsEmpty() && !q.Fields()[0]->IsNull() && q.Fields()[0]->AsInteger() != TipoPesquisa;
    q.Close();
    if (outroTipo) return;
  }
  TDateTime agora = 0;
  // The time comes from the database server and not from this machine. Oracle returns it as text
  // in a fixed format, which is converted here.
  if (Banco == QLatin1String("ORACLE")) {
    abre(QStringLiteral("select to_char(SYSDATE, 'DD/MM/YYYY HH24:MI:SS') from GER_DBVERSAO"), {});
    agora = StrToDateTime(q.Fields()[0]->AsString());
  } else {
    abre(QStringLiteral("select CURRENT_TIMESTAMP from GER_DBVERSAO"), {});
    // If GER_DBVERSAO has no row, this machine's clock is used instead.
    agora = q.IsEmpty() ? Now() : q.Fields()[0]->AsDateTime();
  }
  q.Close();
  q.SetCommandText(QStringLiteral("update CAC_CONTATO set SITUACAO = 'F', DTA_FECHAMENTO = :Data where EMPRESA = "
                                  ":Empresa and REVENDA = :Revenda and CONTATO = :Contato"));
  // The time of day is cut off, so DTA_FECHAMENTO holds just the date here, whereas
  // FechaContatoLigacaoTel stores the time as well.
  q.Params()[0].SetValue(DateTimeToQDate(Int(agora)));
  q.Params()[1].SetValue(pEmpresa);
  q.Params()[2].SetValue(pRevenda);
  q.Params()[3].SetValue(posVenda);
  q.ExecSQL();
}

// ============================================================================================
// Customer look-ups and the lead alert state
// ============================================================================================

QString TdmGeralServer::Procura_Email(const QString& email_casa, const QString& email_trabalho, int CodCli) {
  // The home address is tried first, and each address is compared with both columns, so one
  // customer's home address also finds another's work address. The result is the name of the
  // lowest-numbered match.
  for (const QString& email : {email_casa, email_trabalho}) {
    // A blank address is skipped, as it would match customers whose own address is blank.
    if (Trim(email).isEmpty()) continue;
    // CodCli is left out so a customer does not count as a duplicate of itself. Customers whose
    // TIPO_DEPENDENTE is set to something other than T are ignored too.
    TSQLDataSet& q = Abre(*sdsConsultaLoc,
                          QStringLiteral("select first 1 NOME from FAT_CLIENTE where (E_MAIL_CASA = :Email1 or "
                                         "E_MAIL_TRABALHO = :Email2) and CLIENTE <> :Cliente and "
                                         "coalesce(TIPO_DEPENDENTE, 'T') in ('T', '') order by CLIENTE"),
                          {email, email, CodCli});
    const QString nome = q.IsEmpty() ? QString() : q.Fields()[0]->AsString();
    q.Close();
    // A match without a name is treated like no match, and the search goes on to the next address.
    if (!nome.isEmpty()) return nome;
  }
  return QString();
}

QString TdmGeralServer::Procura_Telefones(const QString& ddd, const QString& telefone, const QString& dddcelular,
                                          const QString& celular, int CodCli) {
  // Pairs each number with its own columns. Unlike the e-mail check there is no crossing: a mobile
  // number is not looked for among the landlines.
  const struct {
    QString Ddd, Numero, ColunaDdd, ColunaNumero;
  } pares[] = {{ddd, telefone, QStringLiteral("DDD_TELEFONE"), QStringLiteral("TELEFONE")},
               {dddcelular, celular, QStringLiteral("DDD_CELULAR"), QStringLiteral("CELULAR")}};
  for (const auto& p : pares) {
    // A pair needs both area code and number; with one of them blank it is skipped.
    if (Trim(p.Ddd).isEmpty() || Trim(p.Numero).isEmpty()) continue;
    // Column names cannot be bound as parameters, so they are put into the text from the fixed
    // table above, while the typed values are bound.
    TSQLDataSet& q = Abre(*sdsConsultaLoc,
                          QStringLiteral("select first 1 NOME from FAT_CLIENTE where %1 = :Ddd and %2 = :Numero and "
                                         "CLIENTE <> :Cliente and coalesce(TIPO_DEPENDENTE, 'T') in ('T', '') order "
                                         "by CLIENTE")
                              .arg(p.ColunaDdd, p.ColunaNumero),
                          {Trim(p.Ddd), Trim(p.Numero), CodCli});
    const QString nome = q.IsEmpty() ? QString() : q.Fields()[0]->AsString();
    q.Close();
    if (!nome.isEmpty()) return nome;
  }
  return QString();
}

QString TdmGeralServer::BuscaNomeCliente(int Cliente) {
  TSQLDataSet& q =
      Abre(*sdsConsultaLoc, QStringLiteral("select NOME from FAT_CLIENTE where CLIENTE = :Cliente"), {Cliente});
  // An unknown customer gives an empty name and no error.
  const QString nome = q.IsEmpty() ? QString() : q.Fields()[0]->AsString();
  q.Close();
  return nome;
}

int TdmGeralServer::BuscaStatusLeads(int Status, const QString& DtaContato) {
  // Only states 1 and 2 depend on the time elapsed. Any other is returned unchanged, and
  // DtaContato is then not even parsed.
  if (Status != 1 && Status != 2) return Status;
  const TDateTime contato = StrToDateTime(DtaContato);
  const TDateTime agora = Now();
  // Dates are fractions of a day, so 1440 turns the difference into minutes. The small addition
  // offsets rounding: a true 30 minutes may come out as 29.99999999, which floor would cut to 29.
  int minutos = static_cast<int>(std::floor((agora - contato) * 1440.0 + 1e-7));
  // What NroFeriados returns for the same span is taken off as minutes, so it has to happen before
  // the change to hours.
  minutos -= NroFeriados(DateTimeToStr(contato), DateTimeToStr(agora));
  const double horas = minutos / 60.0;
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select HORA_ALERTA_INI, HORA_ALERTA_FIM from CAC_PARAMETRO where EMPRESA = "
                                       ":Empresa and REVENDA = :Revenda"),
                        {Empresa(), Revenda()});
  // Without a parameter row both limits are 0, and any lead older than that goes straight to state
  // 3.
  const double ini = q.IsEmpty() ? 0 : q.Fields()[0]->AsFloat();
  const double fim = q.IsEmpty() ? 0 : q.Fields()[1]->AsFloat();
  q.Close();
  // Both limits belong to the lower state. With 2 and 8 hours, 90 minutes gives 1.5 and state 1,
  // exactly 2 hours is still 1, 5 hours gives 2 and 9 hours gives 3.
  if (horas <= ini) return 1;
  if (horas <= fim) return 2;
  return 3;
}
