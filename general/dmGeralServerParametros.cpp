// The general server module: login variables, agenda parameters and invoice tax totals.
#include "general/dmGeralServer.h"

#include "general/dmGeralServerInterno.h"

// ============================================================================================
// Login variables, agenda parameters and invoice tax totals
// ============================================================================================

void TdmGeralServer::AtualizaVarLogin(int pUsuario, int pEmpresa, int pRevenda, const QString& pIP,
                                      QString& pRamalUsuario, QString& pModalidade, QString& pTipoMarca,
                                      int& pVendedorUsuario, int& pDepartamentoUsuario, int& pMecanicoUsuario) {
  // Without a session object nothing is read or written, and the reference parameters keep the
  // values the caller passed in.
  if (!Aplicacao) return;
  TAplicacao& a = *Aplicacao;
  try {
    // The login resets the wrong-password date and counter and stores the address. This runs
    // first, so if the update fails none of the reads below take place. It uses sdsConsultaLoc1,
    // while the reads all share sdsConsultaLoc.
    Executa(*sdsConsultaLoc1,
            QStringLiteral("update GER_USUARIO set IP = :IP, DTA_DIGITACAO_SENHA_ERRADA = NULL, "
                           "NRO_DIGITACAO_SENHA_ERRADA = NULL where USUARIO = :Usuario"),
            {pIP, pUsuario});

    TSQLDataSet& q =
        Abre(*sdsConsultaLoc, QStringLiteral("select RAMAL_TELEFONICO from GER_USUARIO where USUARIO = :Usuario"),
             {pUsuario});
    // Without a user row the session keeps the extension it already had, unlike the fields below,
    // which are cleared.
    if (!q.IsEmpty()) a.SetRamalUsuario(q.Fields()[0]->AsString());
    q.Close();

    // Salesman, department, modality and mechanic belong to the user logging in: without a row
    // they are cleared, never left at the values of an earlier login in the same process.
    Abre(q,
         QStringLiteral("select VENDEDOR, DEPARTAMENTO from FAT_VENDEDOR where EMPRESA = :Empresa and REVENDA = "
                        ":Revenda and USUARIO = :Usuario"),
         {pEmpresa, pRevenda, pUsuario});
    if (!q.IsEmpty()) {
      a.SetVendedorUsuario(q.Fields()[0]->AsInteger());
      a.SetDepartamentoUsuario(q.Fields()[1]->AsInteger());
    } else {
      a.SetVendedorUsuario(0);
      a.SetDepartamentoUsuario(0);
    }
    // The same dataset serves each query in turn, so it is closed as soon as its fields have been
    // copied.
    q.Close();

    // This query depends on the department stored just above and must stay after it. For a user
    // without a salesman row it searches for department 0.
    Abre(q,
         QStringLiteral("select MODALIDADE from GER_DEPARTAMENTO where EMPRESA = :Empresa and REVENDA = :Revenda and "
                        "DEPARTAMENTO = :Departamento"),
         {pEmpresa, pRevenda, a.DepartamentoUsuario()});
    a.SetModalidade(q.IsEmpty() ? QString() : q.Fields()[0]->AsString());
    q.Close();

    Abre(q,
         QStringLiteral("select MECANICO from OFI_MECANICO where EMPRESA = :Empresa and REVENDA = :Revenda and "
                        "USUARIO = :Usuario"),
         {pEmpresa, pRevenda, pUsuario});
    a.SetMecanicoUsuario(q.IsEmpty() ? 0 : q.Fields()[0]->AsInteger());
    q.Close();

    // The brand type belongs to the dealership and not to the user, so it is read by company and
    // dealership alone and a missing row leaves the session value in place.
    Abre(q, QStringLiteral("select TIPO_MARCA from GER_REVENDA where EMPRESA = :Empresa and REVENDA = :Revenda"),
         {pEmpresa, pRevenda});
    if (!q.IsEmpty()) a.SetTipoMarca(q.Fields()[0]->AsString());
    q.Close();

    // The outputs are copied from the session object only after every query has succeeded. If one
    // throws, the caller's variables stay as passed, although the session object may already hold
    // some of the new values.
    pRamalUsuario = a.RamalUsuario();
    pModalidade = a.Modalidade();
    pTipoMarca = a.TipoMarca();
    pVendedorUsuario = a.VendedorUsuario();
    pDepartamentoUsuario = a.DepartamentoUsuario();
    pMecanicoUsuario = a.MecanicoUsuario();
  } catch (const std::exception& e) {
    // Database errors end here as a log entry. The caller gets no exception and can't tell from
    // the call that the variables were not refreshed.
    qCWarning(lcGeralServer) << "AtualizaVarLogin:" << e.what();
  }
}

// Loads the agenda settings of the session's own company and dealership and turns the day counts
// into dates with the calendar table. Results go to the session object first and are then copied
// to the outputs. There is no catch here, so a failed query reaches the caller as an exception.
void TdmGeralServer::AtualizaParametros(int& pClienteOSGarantiaFabrica, int& iDiasLembrar, int& iDiasPreAgendado,
                                        int& iDiasToleranciaPre, int& iDiasToleranciaLem, bool& pBuscarDados,
                                        QString& pDataLembrar, QString& pDataPreAgendado, QString& pDataToleranciaPre,
                                        QString& pDataToleranciaLem, TDBXCallback* cbPfMensagem) {
  if (!Aplicacao) return;
  TAplicacao& a = *Aplicacao;
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select FABRICANTE from OFI_PARAMETRO where EMPRESA = :Empresa and REVENDA = "
                                       ":Revenda and OS_GARANTIA_FABRICA = 'S'"),
                        {Empresa(), Revenda()});
  // A dealership without a row marked OS_GARANTIA_FABRICA = 'S' gets 0, which also replaces any
  // earlier session value.
  a.SetClienteOSGarantiaFabrica(q.IsEmpty() ? 0 : q.Fields()[0]->AsInteger());
  q.Close();

  Abre(q,
       QStringLiteral("select AGENDA_DIAS_LEMBRAR, AGENDA_DIAS_PREAGENDA, AGENDA_DIAS_TOLER_PRE, "
                      "AGENDA_DIAS_TOLER_LEM from OFI_PARAMETRO where EMPRESA = :Empresa and REVENDA = :Revenda"),
       {Empresa(), Revenda()});
  // The test is made once, before the fields are read, because an empty result has no values to
  // read. A missing parameter row gives four zero counts.
  const bool temParametro = !q.IsEmpty();
  iDiasLembrar = temParametro ? q.Fields()[0]->AsInteger() : 0;
  iDiasPreAgendado = temParametro ? q.Fields()[1]->AsInteger() : 0;
  iDiasToleranciaPre = temParametro ? q.Fields()[2]->AsInteger() : 0;
  iDiasToleranciaLem = temParametro ? q.Fields()[3]->AsInteger() : 0;
  q.Close();

  // The list holds the calendar dates of type 'N' later than the processing date. Int drops the
  // time of day, so processing on the 10th at 15:30 compares with the 10th itself and the first
  // candidate is the 11th. The ascending order is essential, since the positions in this list are
  // used as day counts below.
  QList<TDateTime> diasUteis;
  Abre(q,
       QStringLiteral("select DTA_CALENDARIO from GER_CALENDARIO where EMPRESA = :Empresa and REVENDA = :Revenda and "
                      "DTA_CALENDARIO > %1 and TIPO_DA_DATA = 'N' order by DTA_CALENDARIO")
           .arg(FormataDataSQL(BancoDados(), Int(a.DataProcessamento()))),
       {Empresa(), Revenda()});
  for (; !q.Eof(); q.Next()) diasUteis << q.Fields()[0]->AsDateTime();
  q.Close();

  // Fewer than 15 dates counts as an incomplete calendar: with 14 the message is sent and the
  // dates are not recalculated, with 15 the method goes on. The rest of the method still runs, so
  // the outputs are filled in both cases.
  if (diasUteis.size() < 15) {
    EnviaMensagemServidor(cbPfMensagem, QStringLiteral("mtInformation"),
                          QStringLiteral("O calendário para o próximo mês não está cadastrado.\rAcesse o menu: "
                                         "Configuração > Cadastros > Calendário, e inclua os dados solicitados."));
    pBuscarDados = false;
  }

  if (pBuscarDados && !diasUteis.isEmpty()) {
    // The variable is captured by reference and carries over from one call of avanca to the next.
    // A count of zero or less returns the date of the previous call, or the current moment if no
    // call has moved it yet.
    TDateTime atual = Now();
    auto avanca = [&](int n) {
      // The count is a position from the start of the list, not from the previous date: 3 gives
      // diasUteis[2]. A count beyond the end is held at the last entry, so 30 with 20 dates gives
      // diasUteis[19].
      if (n > 0) atual = diasUteis[std::min<qsizetype>(n, diasUteis.size()) - 1];
      return atual;
    };
    // The order of these four calls matters because of the carried date. With 3 days for the first
    // and 0 for the second, both receive the third date of the list.
    a.SetDataLembrar(avanca(iDiasLembrar));
    a.SetDataPreAgendado(avanca(iDiasPreAgendado));
    a.SetDataToleranciaPre(avanca(iDiasToleranciaPre));
    a.SetDataToleranciaLem(avanca(iDiasToleranciaLem));
  }

  // When pBuscarDados is false these lines return the dates the session object already held, as
  // text.
  pClienteOSGarantiaFabrica = a.ClienteOSGarantiaFabrica();
  pDataLembrar = DateTimeToStr(a.DataLembrar());
  pDataPreAgendado = DateTimeToStr(a.DataPreAgendado());
  pDataToleranciaPre = DateTimeToStr(a.DataToleranciaPre());
  pDataToleranciaLem = DateTimeToStr(a.DataToleranciaLem());
}

namespace {

// An amount sent as text with a point as decimal separator.
double ValorTexto(const QString& nome, const QString& texto) {
  bool ok = false;
  // The conversion ignores the regional settings of the machine: " 10.5 " is accepted after
  // trimming, while "10,5" and an empty text are refused. The column name passed as nome serves
  // only the error message.
  const double v = texto.trimmed().toDouble(&ok);
  if (!ok) throw EConvertError(QStringLiteral("'%1' não é um valor válido para %2").arg(texto, nome));
  return v;
}

// Same contract as ValorTexto for whole numbers: empty text, "12.0" and values outside the range
// of int throw instead of becoming 0.
int InteiroTexto(const QString& nome, const QString& texto) {
  bool ok = false;
  const int v = texto.trimmed().toInt(&ok);
  if (!ok) throw EConvertError(QStringLiteral("'%1' não é um número inteiro válido para %2").arg(texto, nome));
  return v;
}

}  // namespace

void TdmGeralServer::AtualizaTotalOutros(const QString& PNrContato, const QString& PNrNota, const QString& PTransacao,
                                         const QString& PSerie, const QString& PBaseICMS, const QString& PValorICMS,
                                         const QString& PIsento, const QString& POutros, const QString& PBaseICMSRet,
                                         const QString& PValorICMSRet, const QString& PBaseICMS_Outros,
                                         const QString& PValorICMS_Outros, const QString& PBasePis,
                                         const QString& PValorPis, const QString& PBaseCofins,
                                         const QString& PValorCofins, const QString& PCustoComICMSRet,
                                         const QString& PCustoSemICMSRet, const QString& PBaseICMSRetARecol,
                                         const QString& PValorICMSRetARecol) {
  // All texts are converted before the update is issued, so one bad amount throws and leaves the
  // invoice unchanged. The list carries no names: its order must follow the placeholders of the
  // SQL below, which is not the order of the method's parameters. PCustoComICMSRet, for example,
  // stands fifth here.
  const QVariantList valores = {
      ValorTexto("VAL_BASE_ICMS", PBaseICMS),
      ValorTexto("VAL_ICMS", PValorICMS),
      ValorTexto("VAL_ISENTO", PIsento),
      ValorTexto("VAL_OUTROS_ICMS", POutros),
      ValorTexto("TOT_CUSTO_MEDIO", PCustoComICMSRet),
      ValorTexto("TOT_CUSTO_MEDIO_SEM_ICMSRET", PCustoSemICMSRet),
      ValorTexto("VAL_BASE_ICM_RETIDO", PBaseICMSRet),
      ValorTexto("VAL_ICMS_RETIDO", PValorICMSRet),
      ValorTexto("BASE_ICMS_AUX_OUTROS", PBaseICMS_Outros),
      ValorTexto("VALOR_ICMS_AUX_OUTROS", PValorICMS_Outros),
      ValorTexto("VAL_BASE_PIS", PBasePis),
      ValorTexto("VAL_PIS", PValorPis),
      ValorTexto("VAL_BASE_COFINS", PBaseCofins),
      ValorTexto("VAL_COFINS", PValorCofins),
      ValorTexto("BASE_ICMSRET_ARECOLHER", PBaseICMSRetARecol),
      ValorTexto("VALOR_ICMSRET_ARECOLHER", PValorICMSRetARecol),
      Empresa(),
      Revenda(),
      InteiroTexto("CONTATO", PNrContato),
      InteiroTexto("NUMERO_NOTA_FISCAL", PNrNota),
      PSerie,
      PTransacao,
  };
  const int alterados = Executa(
      *sdsConsultaLoc1,
      QStringLiteral("update FAT_MOVIMENTO_CAPA set VAL_BASE_ICMS = :BaseICMS, VAL_ICMS = :ValorICMS, VAL_ISENTO = "
                     ":Isento, VAL_OUTROS_ICMS = :Outros, TOT_CUSTO_MEDIO = :CustoComICMSRet, "
                     "TOT_CUSTO_MEDIO_SEM_ICMSRET = :CustoSemICMSRet, VAL_BASE_ICM_RETIDO = :BaseICMSRet, "
                     "VAL_ICMS_RETIDO = :ValorICMSRet, BASE_ICMS_AUX_OUTROS = :BaseICMSOutros, "
                     "VALOR_ICMS_AUX_OUTROS = :ValorICMSOutros, VAL_BASE_PIS = :BasePis, VAL_PIS = :ValorPis, "
                     "VAL_BASE_COFINS = :BaseCofins, VAL_COFINS = :ValorCofins, BASE_ICMSRET_ARECOLHER = "
                     ":BaseICMSRetARecol, VALOR_ICMSRET_ARECOLHER = :ValorICMSRetARecol where EMPRESA = :Empresa "
                     "and REVENDA = :Revenda and CONTATO = :Contato and NUMERO_NOTA_FISCAL = :Nota and "
                     "SERIE_NOTA_FISCAL = :Serie and TIPO_TRANSACAO = :Transacao"),
      valores);
  // An update that matches no row is not an SQL error, so the count is checked here. Without this
  // test a wrong contact, series or transaction would lose the totals silently.
  if (alterados <= 0)
    throw EDatabaseError(QStringLiteral("Nota fiscal não encontrada para gravar os totais: contato [%1], nota [%2], "
                                        "série [%3], transação [%4], Empresa [%5], Revenda [%6]")
                             .arg(PNrContato, PNrNota, PSerie, PTransacao)
                             .arg(Empresa())
                             .arg(Revenda()));
}
