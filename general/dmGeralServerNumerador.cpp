// The general server module: numbering, invoice form, series and number, database clock.
#include "general/dmGeralServer.h"

#include "general/dmGeralServerInterno.h"
#include "platform/numeracao/Numeracao.h"

// ============================================================================================
// Numbering, invoice form, series and number
// ============================================================================================

int TdmGeralServer::BuscaProximoNumero(int PEmpresa, int PRevenda, const QString& PTabela, const QString& PCampo,
                                       TDBXCallback* cbPfMensagem, int PIncremento) {
  AtualizaGeral01();
  // The wrapper lives on this stack frame, so its address is good only while the library call
  // runs. It is passed only when the caller gave a callback; otherwise the library gets a null
  // pointer instead of a wrapper around nothing.
  ZbCallback cb{cbPfMensagem, &ExecutaCallback};
  const int n =
      DLL_BuscaProximoNumero(PEmpresa, PRevenda, U16(PTabela), U16(PCampo), cbPfMensagem ? &cb : nullptr, PIncremento,
                             U16(FBancoDadosLib), Aplicacao ? Aplicacao->VersaoSQLServer() : 0, ChaveSessao());
  // The error check comes before the return so that a number from a failed call is not handed on
  // when the check throws.
  VerificaErroGeral01();
  return n;
}

// Variant of BuscaProximoNumero that works on the connection the caller passes in. It takes no
// message callback, so failures reach the caller through exceptions.
int TdmGeralServer::BuscaProximoNumeroTran(TSQLConnection* PConexao, int PEmpresa, int PRevenda, const QString& PTabela,
                                           const QString& PCampo, int PIncremento) {
  // The connection's name is read just below, so a null pointer has to be stopped here.
  if (!PConexao) throw EDatabaseError(QStringLiteral("Conexão não informada."));
  PreencheAplicacao();
  const QString nome = PConexao->QtConnectionName();
  // The library is given the name of the caller's connection here, in place of the AtualizaGeral01
  // call the other wrappers make. The same name goes into the numbering call, so both steps must
  // keep using this one value.
  DLL_AtualizaTAplicacaoGeral01(FAplicacaoLib.get(), U16(nome), ChaveSessao());
  const int n =
      DLL_BuscaProximoNumeroTran(U16(nome), PEmpresa, PRevenda, U16(PTabela), U16(PCampo), PIncremento,
                                 U16(FBancoDadosLib), Aplicacao ? Aplicacao->VersaoSQLServer() : 0, ChaveSessao());
  VerificaErroGeral01();
  return n;
}

int TdmGeralServer::BuscaFormularioNotas(const QString& PSaidaEntrada, const QString& POrigem,
                                         TDBXCallback* cbPfMensagem) {
  // The three results kept in members are reset before anything can fail. Without this, a branch
  // with no row or an unknown form would leave the previous form's NF_E flag and series in place.
  bPbFormularioEhNFe = false;
  sPbSerieNFe.clear();
  sPbSerieNFeContingencia.clear();
  int formulario = -1;
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select MODELO_NFVEICULOS, MODELO_NFPECAS, MODELO_NFOFICINA, MODELO_NFENTRADA "
                                       "from GER_REVENDA where EMPRESA = :Empresa and REVENDA = :Revenda"),
                        {Empresa(), Revenda()});
  // A branch with no row is reported through EnviaMensagemServidor and answered with -1. That is
  // also the value of formulario when the origin letter matches no case, but then no message is
  // sent.
  if (q.IsEmpty()) {
    q.Close();
    EnviaMensagemServidor(
        cbPfMensagem, QStringLiteral("mtError"),
        QStringLiteral("[Erro 2050] A Revenda [%1] não possui formulário de nota fiscal cadastrado.").arg(Revenda()));
    return -1;
  }
  // The origin letters are capitals; any other letter gives no form.
  const QString origem = POrigem.left(1);
  // An entry note takes the entry form only if the branch has one; a null column falls through to
  // the choice by origin. For example "E" with a null MODELO_NFENTRADA and origin "O" ends with
  // MODELO_NFOFICINA. The empty test before "FLOS" is needed because contains() is true for an
  // empty string.
  if (PSaidaEntrada == QLatin1String("E") && !q.FieldByName(QStringLiteral("MODELO_NFENTRADA"))->IsNull())
    formulario = q.FieldByName(QStringLiteral("MODELO_NFENTRADA"))->AsInteger();
  else if (origem == QLatin1String("A") || origem == QLatin1String("P"))
    formulario = q.FieldByName(QStringLiteral("MODELO_NFPECAS"))->AsInteger();
  else if (!origem.isEmpty() && QStringLiteral("FLOS").contains(origem))
    formulario = q.FieldByName(QStringLiteral("MODELO_NFOFICINA"))->AsInteger();
  else if (origem == QLatin1String("V"))
    formulario = q.FieldByName(QStringLiteral("MODELO_NFVEICULOS"))->AsInteger();
  // The fields of the branch row can't be read after this point, as the same dataset is opened
  // again for the form's header.
  q.Close();
  Abre(q,
       QStringLiteral("select NF_E, SERIE_CONTINGENCIA, SERIE from GER_FORMULARIO_CAPA where EMPRESA = :Empresa and "
                      "FORMULARIO = :Formulario"),
       {Empresa(), formulario});
  // A form without a header row is not an error here: the number is still returned, with the flag
  // false and both series empty.
  if (!q.IsEmpty()) {
    bPbFormularioEhNFe = q.FieldByName(QStringLiteral("NF_E"))->AsString() == QLatin1String("S");
    sPbSerieNFe = q.FieldByName(QStringLiteral("SERIE"))->AsString();
    sPbSerieNFeContingencia = q.FieldByName(QStringLiteral("SERIE_CONTINGENCIA"))->AsString();
  }
  q.Close();
  return formulario;
}

QString TdmGeralServer::BuscaSerieNota(int CodFormulario, TDBXCallback* cbPfMensagem) {
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select SERIE from GER_FORMULARIO_CAPA where EMPRESA = :Empresa and "
                                       "FORMULARIO = :Formulario"),
                        {Empresa(), CodFormulario});
  // A missing form sends a message and returns a null string. A form whose SERIE is blank also
  // gives an empty text but sends no message, so the result alone does not tell the two apart.
  if (q.IsEmpty()) {
    q.Close();
    EnviaMensagemServidor(cbPfMensagem, QStringLiteral("mtError"),
                          QStringLiteral("[Erro 2064] Não foi encontrada a séria da nota fiscal,\r\n código do "
                                         "formulário [%1], Empresa [%2], Revenda [%3]")
                              .arg(CodFormulario)
                              .arg(Empresa())
                              .arg(Revenda()));
    return QString();
  }
  const QString serie = q.FieldByName(QStringLiteral("SERIE"))->AsString();
  q.Close();
  return serie;
}

int TdmGeralServer::BuscaNumeroNF(int PCodFormulario, const QString& PScan) {
  // Each form has its own counter, and a second one for notes issued with PScan "S". Form 12
  // counts under NUMERO_NOTA_SCAN_12 with "S" and under NUMERO_NOTA_12 with any other value, so
  // the two sequences advance separately.
  const QString numerador =
      (PScan == QLatin1String("S") ? QStringLiteral("NUMERO_NOTA_SCAN_") : QStringLiteral("NUMERO_NOTA_")) +
      QString::number(PCodFormulario);
  TSQLConnection* c = Conexao();
  if (!c) throw EDatabaseError(QStringLiteral("Sem conexão."));
  // The counter works on the raw database handle from Database(), so the connection has to be open
  // first.
  if (!c->Connected()) c->Open();
  // In the caller's transaction when it holds one (a rollback gives the number back), else in one
  // of its own; the form's first number made by two sessions at once is 1 for one and 2 for the other.
  try {
    return Numeracao::ProximoContador(c->Database(), Empresa(), Revenda(), QStringLiteral("FAT_MOVIMENTO_CAPA"),
                                      numerador, 1);
  } catch (const ENumeracao& e) {
    // The detail goes to the log only; the caller gets the plain message, in the EDatabaseError
    // type that this method also throws when there is no connection.
    qCWarning(lcGeralServer).noquote() << e.Mensagem() << e.Detalhe();
    throw EDatabaseError(e.Mensagem());
  }
}

// Looks for a finished entry note with the same number and series from the same taxpayer, even
// when that taxpayer is registered under several client codes. The four output arguments are
// written only when the answer is true.
bool TdmGeralServer::ExisteNFMesmaNumeracaoSerieFornecedor(const QString& pNroNotaDigitada,
                                                           const QString& pSerieNotaDigitada,
                                                           const QString& pClienteNotaDigitada,
                                                           QString& pNroNotaExistente, QString& pSerieExistente,
                                                           QString& pCodFornecNotaExistente, QString& pEmpRevenda) {
  // The code is typed text, so blanks around it are dropped and anything that is not a whole
  // number answers false without a query.
  bool okCliente = false;
  const qlonglong cliente = pClienteNotaDigitada.trimmed().toLongLong(&okCliente);
  if (!okCliente) return false;
  TSQLDataSet& q =
      Abre(*sdsConsultaLoc, QStringLiteral("select FISJUR from FAT_CLIENTE where CLIENTE = :Cliente"), {cliente});
  const QString fisjur = q.IsEmpty() ? QString() : q.Fields()[0]->AsString();
  q.Close();
  // FISJUR picks the table and its document column. These names are put into the SQL text because
  // identifiers can't be bound; they come from the two fixed pairs here, while the client code is
  // bound.
  QString tabela, coluna;
  if (fisjur == QLatin1String("F")) {
    tabela = QStringLiteral("FAT_PESSOA_FISICA");
    coluna = QStringLiteral("CPF");
  } else if (fisjur == QLatin1String("J")) {
    tabela = QStringLiteral("FAT_PESSOA_JURIDICA");
    coluna = QStringLiteral("CGC");
  } else {
    return false;
  }
  // This collects the client codes that share the typed client's document, that client included.
  // If the document is null the equality matches nothing, so the list is empty and the answer is
  // false.
  Abre(q,
       QStringLiteral("select CLIENTE from %1 where %2 = (select %2 from %1 where CLIENTE = :Cliente)")
           .arg(tabela, coluna),
       {cliente});
  // The codes are copied to a list because the loop below reuses this dataset for its own queries.
  QVariantList clientes;
  for (q.First(); !q.Eof(); q.Next()) clientes << q.Fields()[0]->Value();
  q.Close();
  if (clientes.isEmpty()) return false;
  bool okNota = false;
  const qlonglong nota = pNroNotaDigitada.trimmed().toLongLong(&okNota);
  if (!okNota) return false;
  for (const QVariant& c : clientes) {
    Abre(q,
         QStringLiteral("select FMC.EMPRESA, FMC.REVENDA, FMC.NUMERO_NOTA_FISCAL, FMC.SERIE_NOTA_FISCAL, FMC.CLIENTE "
                        "from FAT_MOVIMENTO_CAPA FMC, FAT_TIPO_TRANSACAO FTT where FMC.NUMERO_NOTA_FISCAL = :Nota and "
                        "FMC.SERIE_NOTA_FISCAL = :Serie and FMC.STATUS = 'F' and FMC.CLIENTE = :Cliente and "
                        "FTT.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO and FTT.TIPO = 'E'"),
         {nota, pSerieNotaDigitada, c});
    // The first client code with a match ends the search. Company and branch are joined with a
    // dot, so company 1 and branch 2 give "1.2"; the note may belong to a branch other than the
    // current one, as the query does not filter on it.
    if (!q.IsEmpty()) {
      pNroNotaExistente = q.FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL"))->AsString();
      pSerieExistente = q.FieldByName(QStringLiteral("SERIE_NOTA_FISCAL"))->AsString();
      pCodFornecNotaExistente = q.FieldByName(QStringLiteral("CLIENTE"))->AsString();
      pEmpRevenda = q.FieldByName(QStringLiteral("EMPRESA"))->AsString() + QLatin1Char('.') +
                    q.FieldByName(QStringLiteral("REVENDA"))->AsString();
      q.Close();
      return true;
    }
    q.Close();
  }
  return false;
}

QString TdmGeralServer::DataBD() {
  // Stays at zero if the non-Oracle query returns no row, and the zero date is then formatted like
  // any other.
  TDateTime d = 0;
  if (BancoDados() == QLatin1String("ORACLE")) {
    // Oracle's date travels as day/month/year text, so StrToDate must read it in that same order.
    // The other branch reads a real date value and needs no such agreement.
    TSQLDataSet& q = Abre(*sdsConsultaLoc, QStringLiteral("select TO_CHAR(SYSDATE, 'DD/MM/RRRR') from DUAL"));
    d = Int(StrToDate(q.Fields()[0]->AsString()));
    q.Close();
  } else {
    // GER_DBVERSAO only serves as a table to select from; if several rows qualify they carry the
    // same date, and the first is read.
    TSQLDataSet& q = Abre(*sdsConsultaLoc, QStringLiteral("SELECT cast(CURRENT_TIMESTAMP as date) Campo1 from "
                                                          "GER_DBVERSAO where VERSAO is not null"));
    if (!q.IsEmpty()) d = Int(q.Fields()[0]->AsDateTime());
    q.Close();
  }
  return DateTimeToStr(d);
}

QString TdmGeralServer::DataHoraBD(bool DataBanco, bool FusoHorario) {
  AtualizaGeral01();
  // The library returns the moment as a floating-point date value, which is turned into text only
  // after the error check has passed.
  const double v = DLL_DataHoraBD(DataBanco, FusoHorario, ChaveSessao());
  VerificaErroGeral01();
  return DateTimeToStr(v);
}
