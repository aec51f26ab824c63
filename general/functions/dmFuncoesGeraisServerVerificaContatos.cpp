// The general-functions server's sales-contact check of a month: whether a salesperson still has
// promising contacts of a systematic left open past the month's last sales day.
#include <QDate>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "general/functions/dmFuncoesGeraisServerSQL.h"
#include "platform/data/Field.h"
#include "platform/data/SQLDataSet.h"
#include "platform/rtl/SysUtils.h"

bool TdmFuncoesGeraisServer::VerificaContatos(int PMes, int PAno, int PUsuario, const QString& PSistematica) {
  const int empresa = Aplicacao ? Aplicacao->Empresa() : 0;
  const int revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  QDate inicio(PAno, PMes, 1);
  QDate fim = inicio.addMonths(1).addDays(-1);
  // The month's calendar: from the day marked as the sales closing on, the normal days that follow
  // it extend the period; the first day of another kind ends it.
  TSQLDataSet ds;
  ds.SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
  ds.SetCommandText(
      QStringLiteral("select DTA_CALENDARIO, TIPO_DA_DATA, ULTIMO_DIA from GER_CALENDARIO where EMPRESA = "
                     ":Empresa and REVENDA = :Revenda and DTA_CALENDARIO between :Inicio and :Fim order "
                     "by DTA_CALENDARIO"));
  ds.Params()[0].SetValue(empresa);
  ds.Params()[1].SetValue(revenda);
  ds.Params()[2].SetValue(inicio);
  ds.Params()[3].SetValue(fim);
  ds.Open();
  bool achouUltimo = false;
  for (; !ds.Eof(); ds.Next()) {
    const QDate dia = DateTimeToQDate(ds.Fields()[0]->AsDateTime());
    if (!achouUltimo && ds.Fields()[2]->AsString().trimmed() == QLatin1String("S")) {
      achouUltimo = true;
      inicio = dia;
    }
    if (!achouUltimo) continue;
    if (ds.Fields()[1]->AsString().trimmed() != QLatin1String("N")) break;
    fim = dia;
  }
  ds.Close();
  if (!achouUltimo) fim = inicio;

  const QDate processamento = Aplicacao ? DateTimeToQDate(Aplicacao->DataProcessamento()) : QDate();
  if (!processamento.isValid() || processamento <= fim) return true;
  // Contacts of any company still open, forwarded to the salesperson, of the systematic, with a
  // purchase chance of 1 or 2, dated in the period or with their latest open step dated in it.
  const QDateTime de(inicio, QTime(0, 0));
  const QDateTime ate(fim.addDays(1), QTime(0, 0));
  const QVariantList achado = FuncoesGeraisSQL::PrimeiraLinha(
      QStringLiteral("select first 1 C.CONTATO from CAC_CONTATO C where coalesce(C.SITUACAO, '') <> 'F' and "
                     "C.USUARIO_ENCAMINHADO = ? and C.TIPO_SISTEMATICA = ? and (select max(I.POSSIBILIDADE_FECHAR) "
                     "from CAC_INTERESSE I where I.EMPRESA = C.EMPRESA and I.REVENDA = C.REVENDA and I.CONTATO = "
                     "C.CONTATO) in (1, 2) and (C.DTA_CONTATO between ? and ? or (select P.DTA_PROVIDENCIA from "
                     "CAC_PROVIDENCIA P where P.EMPRESA = C.EMPRESA and P.REVENDA = C.REVENDA and P.CONTATO = "
                     "C.CONTATO and P.PROVIDENCIA = (select max(Q.PROVIDENCIA) from CAC_PROVIDENCIA Q where "
                     "Q.EMPRESA = C.EMPRESA and Q.REVENDA = C.REVENDA and Q.CONTATO = C.CONTATO and "
                     "coalesce(Q.PROVIDENCIA_ENCERRADA, 'N') <> 'S')) between ? and ?)"),
      {PUsuario, PSistematica, de, ate, inicio, fim.addDays(1)});
  return !achado.isEmpty();
}
