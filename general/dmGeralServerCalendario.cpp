// The general server module: the working-day calendar.
#include "general/dmGeralServer.h"

#include "general/dmGeralServerInterno.h"

// ============================================================================================
// Working-day calendar
// ============================================================================================

double TdmGeralServer::PesoDia(const QString& TipoDaData, double MeioTurno) {
  // A full day is "N", the half shifts "1" and "2" are worth MeioTurno, and any other type, blank
  // included, weighs nothing. With MeioTurno 0.5 the days N, N, 1 and F add up to 2.5.
  if (TipoDaData == QLatin1String("N")) return 1;
  if (TipoDaData == QLatin1String("1") || TipoDaData == QLatin1String("2")) return MeioTurno;
  return 0;
}

// Runs on sdsConsultaLoc1, so callers can keep sdsConsultaLoc for their calendar query. A missing
// parameter row or a null value gives 0, and half shifts then count for nothing.
double TdmGeralServer::ValorMeioTurno(int pEmpresa, int pRevenda) {
  TSQLDataSet& q = Abre(*sdsConsultaLoc1,
                        QStringLiteral("select VALOR_MEIO_TURNO from PEC_PARAMETRO where EMPRESA = :Empresa and "
                                       "REVENDA = :Revenda"),
                        {pEmpresa, pRevenda});
  const double v = q.IsEmpty() || q.Fields()[0]->IsNull() ? 0 : q.Fields()[0]->AsFloat();
  q.Close();
  return v;
}

double TdmGeralServer::DiasUteisA(int Mes, int Ano, TDBXCallback* cbPfMensagem) {
  return DiasUteisEmpRev(Empresa(), Revenda(), Mes, Ano, cbPfMensagem);
}

// Closes the shared sdsConsultaLoc before giving it the module's connection, then leaves the
// counting to the overload that takes a dataset.
double TdmGeralServer::DiasUteisEmpRev(int Empresa, int Revenda, int Mes, int Ano, TDBXCallback* cbPfMensagem) {
  sdsConsultaLoc->Close();
  sdsConsultaLoc->SetSQLConnection(Conexao());
  return DiasUteisEmpRev(*sdsConsultaLoc, Empresa, Revenda, Mes, Ano, cbPfMensagem);
}

// Consulta must arrive with its connection set, since none is assigned here. It serves two queries
// in turn, and whatever it had open is lost.
double TdmGeralServer::DiasUteisEmpRev(TSQLDataSet& Consulta, int Empresa, int Revenda, int Mes, int Ano,
                                       TDBXCallback* cbPfMensagem) {
  const TDateTime inicio = EncodeDate(Ano, Mes, 1);
  // The last day is the day before the first of the next month, so month lengths and leap years
  // need no table: month 2 of 2024 gives 1 March minus 1, which is 29 February. December rolls
  // into January of the next year because there is no month 13.
  const TDateTime fim = (Mes == 12 ? EncodeDate(Ano + 1, 1, 1) : EncodeDate(Ano, Mes + 1, 1)) - 1;
  auto abre = [&Consulta](const QString& sql, const QVariantList& valores) -> TSQLDataSet& {
    Consulta.Close();
    Consulta.SetCommandText(sql);
    // Values are bound by position, so each list must follow the order of the placeholders in its
    // SQL.
    for (int i = 0; i < valores.size() && i < Consulta.ParamCount(); ++i) Consulta.Params()[i].SetValue(valores[i]);
    Consulta.Open();
    return Consulta;
  };
  TSQLDataSet& p = abre(QStringLiteral("select VALOR_MEIO_TURNO from PEC_PARAMETRO where EMPRESA = :Empresa and "
                                       "REVENDA = :Revenda"),
                        {Empresa, Revenda});
  // The value is copied out before the next query because p and q are the same dataset.
  const double meioTurno = p.IsEmpty() || p.Fields()[0]->IsNull() ? 0 : p.Fields()[0]->AsFloat();
  TSQLDataSet& q = abre(QStringLiteral("select TIPO_DA_DATA from GER_CALENDARIO where EMPRESA = :Empresa and "
                                       "REVENDA = :Revenda and DTA_CALENDARIO between :Inicio and :Fim order by "
                                       "DTA_CALENDARIO"),
                        {Empresa, Revenda, DateTimeToQDate(inicio), DateTimeToQDate(fim)});
  // A month with no rows at all is reported to the client and gives 0. A month whose rows all
  // weigh nothing also gives 0, but without a message.
  if (q.IsEmpty()) {
    q.Close();
    EnviaMensagemServidor(cbPfMensagem, QStringLiteral("mtError"),
                          QStringLiteral("[Erro 2043] Emp/Rev/Mes/Ano [%1.%2] [%3] [%4] não possui calendário "
                                         "definido.\r\nDefinir em Configuração > Cadastros > Calendário.")
                              .arg(Empresa)
                              .arg(Revenda)
                              .arg(Mes)
                              .arg(Ano));
    return 0;
  }
  double total = 0;
  for (; !q.Eof(); q.Next()) total += PesoDia(q.Fields()[0]->AsString(), meioTurno);
  q.Close();
  return total;
}

// Adds up the range month by month with PesoDia. An end before the start skips the loop and gives
// 0.
double TdmGeralServer::DiasUteisB(const QString& pDataIni, const QString& pDataFim) {
  const TDateTime inicio = StrToDateTime(pDataIni);
  const TDateTime fim = StrToDateTime(pDataFim);
  const double meioTurno = ValorMeioTurno(Empresa(), Revenda());
  double total = 0;
  TDateTime cursor = inicio;
  // From 10 January to 5 March there are three passes, with cursor at 10 January, 1 February and 1
  // March. Each query reads the whole month, and the test on dia drops the days outside the range.
  while (cursor <= fim) {
    const TDateTime primeiro = RetornaPrimeiroDia(cursor);
    const TDateTime ultimo = RetornaUltimoDia(cursor);
    TSQLDataSet& q =
        Abre(*sdsConsultaLoc,
             QStringLiteral("select DTA_CALENDARIO, TIPO_DA_DATA from GER_CALENDARIO where EMPRESA = "
                            ":Empresa and REVENDA = :Revenda and DTA_CALENDARIO between %1 and %2 "
                            "order by DTA_CALENDARIO")
                 .arg(FormataDataSQL(BancoDados(), Int(primeiro)), FormataDataSQL(BancoDados(), Int(ultimo))),
             {Empresa(), Revenda()});
    // One month without a calendar discards the days already added as well, and no message is
    // sent.
    if (q.IsEmpty()) {
      q.Close();
      total = 0;
      break;
    }
    for (; !q.Eof(); q.Next()) {
      const TDateTime dia = q.Fields()[0]->AsDateTime();
      if (dia >= cursor && dia <= fim) total += PesoDia(q.Fields()[1]->AsString(), meioTurno);
    }
    q.Close();
    cursor = Int(ultimo) + 1;
  }
  return total;
}

double TdmGeralServer::DiasUteisC(const QString& DataRef) {
  const TDateTime dia = StrToDateTime(DataRef);
  const double meioTurno = ValorMeioTurno(Empresa(), Revenda());
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select TIPO_DA_DATA from GER_CALENDARIO where EMPRESA = :Empresa and REVENDA "
                                       "= :Revenda and DTA_CALENDARIO = %1")
                            .arg(FormataDataSQL(BancoDados(), Int(dia))),
                        {Empresa(), Revenda()});
  const double peso = q.IsEmpty() ? 0 : PesoDia(q.Fields()[0]->AsString(), meioTurno);
  q.Close();
  return peso;
}

// The result is in minutes, not days: 1440 for each counted calendar day of the range.
int TdmGeralServer::NroFeriados(const QString& DataIni, const QString& DataFim) {
  const TDateTime inicio = StrToDateTime(DataIni);
  const TDateTime fim = StrToDateTime(DataFim);
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select FERIADO_NACIONAL from CAC_PARAMETRO where EMPRESA = :Empresa and "
                                       "REVENDA = :Revenda"),
                        {Empresa(), Revenda()});
  // This has to be read now, because the calendar query below reuses the same dataset.
  const bool soNacionais = !q.IsEmpty() && q.Fields()[0]->AsString() == QLatin1String("S");
  q.Close();
  const TDateTime processamento = Aplicacao ? Int(Aplicacao->DataProcessamento()) : 0;
  // Whole minutes from the end of the range to the last second of its day.
  const int restoDoDia = Trunc64(((Int(fim) + EncodeTime(23, 59, 59, 0)) - fim) * 1440.0 + 1e-7);
  Abre(q,
       QStringLiteral("select DTA_CALENDARIO, TIPO_DA_DATA, TIPO_FERIADO from GER_CALENDARIO where EMPRESA = "
                      ":Empresa and REVENDA = :Revenda and DTA_CALENDARIO between %1 and %2 order by DTA_CALENDARIO")
           .arg(FormataDataSQL(BancoDados(), Int(inicio)), FormataDataSQL(BancoDados(), Int(fim))),
       {Empresa(), Revenda()});
  int minutos = 0;
  for (; !q.Eof(); q.Next()) {
    // Whatever is not "N" counts as a full day off, the half shifts "1" and "2" included.
    if (q.Fields()[1]->AsString() == QLatin1String("N")) continue;
    if (soNacionais && q.Fields()[2]->AsString() == QLatin1String("R")) continue;
    minutos += 1440;
    // With the range ending at 18:00, restoDoDia is 359, so a day off that falls on the processing
    // date adds 1440 - 359 = 1081 minutes.
    if (Int(q.Fields()[0]->AsDateTime()) == processamento) minutos -= restoDoDia;
  }
  q.Close();
  return minutos;
}

// Looks strictly after the day of Data and accepts full working days only; half shifts are passed
// over.
TDateTime TdmGeralServer::DiaUtilSeguinte(TDateTime Data) {
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select DTA_CALENDARIO from GER_CALENDARIO where EMPRESA = :Empresa and REVENDA "
                                       "= :Revenda and DTA_CALENDARIO > %1 and TIPO_DA_DATA = 'N' order by "
                                       "DTA_CALENDARIO")
                            .arg(FormataDataSQL(BancoDados(), Int(Data))),
                        {Empresa(), Revenda()});
  if (q.IsEmpty()) {
    q.Close();
    Abort();
  }
  const TDateTime dia = Int(q.Fields()[0]->AsDateTime());
  q.Close();
  int h = 0, m = 0, s = 0, ms = 0;
  DecodeTime(Data, h, m, s, ms);
  // Only the hour of Data is carried over: 14:37 on Friday becomes 14:00 on the day found.
  return dia + EncodeTime(h, 0, 0, 0);
}

// NroDias are calendar days. Only the resulting date is checked, and it moves on one day at a time
// while it is of type "F".
QString TdmGeralServer::CalculaDataValidade(int Empresa, int Revenda, int NroDias, const QString& DataBase) {
  TDateTime candidato = StrToDateTime(DataBase) + NroDias;
  for (;;) {
    TSQLDataSet& q = Abre(*sdsConsultaLoc,
                          QStringLiteral("select TIPO_DA_DATA from GER_CALENDARIO where EMPRESA = :Empresa and "
                                         "REVENDA = :Revenda and DTA_CALENDARIO = %1")
                              .arg(FormataDataSQL(BancoDados(), Int(candidato))),
                          {Empresa, Revenda});
    // A date with no calendar row does not count as a holiday, which also ends the search where
    // the calendar runs out.
    const bool feriado = !q.IsEmpty() && q.Fields()[0]->AsString() == QLatin1String("F");
    q.Close();
    if (!feriado) break;
    candidato += 1;
  }
  return DateTimeToStr(candidato);
}
