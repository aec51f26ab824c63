// The work form while a run is going, and the adjustment NF-e of the dealership that an earlier
// run left waiting for the tax authority.
#include <QLabel>
#include <QLoggingCategory>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/ui/Dialogs.h"
#include "taxswitch/ArquivosApuracao.h"
#include "taxswitch/Form1.h"
#include "taxswitch/GuardaTransacao.h"
#include "taxswitch/NotaAjuste.h"
#include "taxswitch/ServicosNFeAjuste.h"

// Keeps a second action from starting during a run, and settles the dealership's adjustment NF-e
// still without authorisation before a new run selects its items. EnviaNFePendentes is installed
// by btnGerarClick as the step before selection; it lists the pending notes, then sends them one
// at a time, each in its own transaction. Notes authorised this way go on to the DANFE and e-mail
// step, with LeNFeAutorizada filling in what the answer lacked. Failures caught here become log
// lines, so the run can go on.
Q_LOGGING_CATEGORY(lcForm1Execucao, "quarn.taxswitch.form1.execucao")

bool TForm1::RecusaDuranteExecucao(const QString& Acao) {
  // A run pumps the event loop through processEvents, so a click can arrive while FEmExecucao is
  // still true. An accepted call also hides the notice left by an earlier refusal.
  if (!FEmExecucao) {
    lblStatusExecucao->setVisible(false);
    return false;
  }
  // The refusal goes to a label and the log, not to a modal dialog, so the run underneath is not
  // held up.
  lblStatusExecucao->setText(Acao + QStringLiteral(": há um processo em andamento nesta tela. Aguarde o seu término."));
  lblStatusExecucao->setVisible(true);
  qCInfo(lcForm1Execucao).noquote() << lblStatusExecucao->text();
  return true;
}

namespace {

// One row of the pending query, copied out so that the dataset can be closed before anything is
// sent.
struct TNFePendenteAjuste {
  int Numero = 0;
  QString Serie;
  QString Transacao;
  QString Situacao;
  // Completes the key with which LeNFeAutorizada finds the note again; EnviaNfe is not given it.
  int Contador = 0;
};

// Number 120 of series 1 reads "120 Série: 1", in the opening notice and in the result lines
// alike.
QString TextoNFePendente(const TNFePendenteAjuste& N) {
  return QStringLiteral("%1 Série: %2").arg(N.Numero).arg(N.Serie);
}

}  // namespace

// Fills only the fields still empty, so what the transmission returned takes precedence over the
// database. With no row, or on a failed read, N keeps what it had and the caller goes on.
void TForm1::LeNFeAutorizada(TNFeAutorizadaAjuste& N) {
  // The key and the authorised XML as the transmission stored them.
  try {
    TSQLDataSet q;
    q.SetSQLConnection(FConexao->SQLConnection);
    q.SetCommandText(QStringLiteral(
        "select FMC.NFE_CHAVE_ACESSO, N.XML_NFE from FAT_MOVIMENTO_CAPA FMC inner join FAT_MOVIMENTO_NFE N"
        " on N.EMPRESA = FMC.EMPRESA and N.REVENDA = FMC.REVENDA and N.NUMERO_NOTA_FISCAL = FMC.NUMERO_NOTA_FISCAL"
        " and N.SERIE_NOTA_FISCAL = FMC.SERIE_NOTA_FISCAL and N.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO"
        " and N.CONTADOR = FMC.CONTADOR where FMC.EMPRESA = :EMPRESA and FMC.REVENDA = :REVENDA"
        " and FMC.NUMERO_NOTA_FISCAL = :NUMERO and FMC.SERIE_NOTA_FISCAL = :SERIE and FMC.TIPO_TRANSACAO = :TRANSACAO"
        " and FMC.CONTADOR = :CONTADOR"));
    q.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(N.Empresa);
    q.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(N.Revenda);
    q.ParamByName(QStringLiteral("NUMERO")).SetAsInteger(N.Numero);
    q.ParamByName(QStringLiteral("SERIE")).SetAsString(N.Serie);
    q.ParamByName(QStringLiteral("TRANSACAO")).SetAsString(N.Transacao);
    q.ParamByName(QStringLiteral("CONTADOR")).SetAsInteger(N.Contador);
    q.Open();
    if (!q.Eof()) {
      if (N.Chave.isEmpty()) N.Chave = q.Fields()[0]->AsString().trimmed();
      if (N.Xml.isEmpty()) N.Xml = q.Fields()[1]->AsBytes();
    }
    q.Close();
  } catch (const std::exception& e) {
    qCWarning(lcForm1Execucao) << "authorised NF-e not read:" << e.what();
  }
}

void TForm1::EnviaNFePendentes(TArquivosApuracao& Arquivos, TServicosNFeAjuste* Servicos, int Empresa, int Revenda) {
  // The dealership's adjustment NF-e of earlier switch runs in situation "E" (a transport failure)
  // or without a protocol: the authority may have authorised them, or never seen them.
  std::vector<TNFePendenteAjuste> pendentes;
  try {
    TSQLDataSet q;
    q.SetSQLConnection(FConexao->SQLConnection);
    // A null STATUS counts as 'F', so only 'C' is left out. Situation 'E' qualifies even with a
    // protocol; other notes qualify only without one, unless in 'D' or 'V'. The coalesce to a
    // blank matters: a null situation compared by "not in" would yield null and drop the note.
    q.SetCommandText(QStringLiteral(
        "select FMC.NUMERO_NOTA_FISCAL, FMC.SERIE_NOTA_FISCAL, FMC.TIPO_TRANSACAO, FMC.NFE_SITUACAO, FMC.CONTADOR"
        " from GER_APURACAO_NOTA GAN inner join FAT_MOVIMENTO_CAPA FMC on FMC.EMPRESA = GAN.EMPRESA"
        " and FMC.REVENDA = GAN.REVENDA and FMC.NUMERO_NOTA_FISCAL = GAN.NUMERO_NOTA_FISCAL"
        " and FMC.SERIE_NOTA_FISCAL = GAN.SERIE_NOTA_FISCAL and FMC.TIPO_TRANSACAO = GAN.TIPO_TRANSACAO"
        " where GAN.EMPRESA = :EMPRESA and GAN.REVENDA = :REVENDA and coalesce(FMC.STATUS, 'F') <> 'C'"
        " and FMC.FORMULARIO is not null and exists (select 1 from FAT_MOVIMENTO_NFE N where N.EMPRESA = FMC.EMPRESA"
        " and N.REVENDA = FMC.REVENDA and N.NUMERO_NOTA_FISCAL = FMC.NUMERO_NOTA_FISCAL"
        " and N.SERIE_NOTA_FISCAL = FMC.SERIE_NOTA_FISCAL and N.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO"
        " and N.CONTADOR = FMC.CONTADOR)"
        " and (FMC.NFE_SITUACAO = 'E' or (FMC.NFE_PROTOCOLO_EMISSAO is null"
        " and coalesce(FMC.NFE_SITUACAO, ' ') not in ('D', 'V')))"
        " order by FMC.NUMERO_NOTA_FISCAL, FMC.SERIE_NOTA_FISCAL"));
    q.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(Empresa);
    q.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(Revenda);
    q.Open();
    // The whole list is read first, because each transmission commits changes to the very columns
    // this query filters on.
    for (; !q.Eof(); q.Next())
      pendentes.push_back({q.Fields()[0]->AsInteger(), q.Fields()[1]->AsString().trimmed(),
                           q.Fields()[2]->AsString().trimmed(), q.Fields()[3]->AsString().trimmed(),
                           q.Fields()[4]->AsInteger()});
    q.Close();
  } catch (const std::exception& e) {
    Arquivos.GravaLinhaLog(QStringLiteral("As NF-e de ajuste pendentes de envio não puderam ser lidas: ") +
                           QString::fromUtf8(e.what()));
    // An unreadable list sends nothing but does not stop the run.
    return;
  }
  if (pendentes.empty()) return;

  // A scheduled run has nobody to close a dialog, so there the messages go to the log alone.
  const bool automatico = Aplicacao && !Aplicacao->ProcessoLoginAutomatico().isEmpty();
  QStringList nomes;
  for (const auto& n : pendentes) nomes << TextoNFePendente(n);
  const QString aviso = QStringLiteral("Há NF-e de Ajuste de Inventário desta revenda sem autorização da SEFAZ "
                                       "(nro.: %1). Elas serão consultadas e, as que a SEFAZ não conhece, "
                                       "transmitidas novamente.")
                            .arg(nomes.join(QStringLiteral(", ")));
  Arquivos.GravaLinhaLog(aviso);
  if (!automatico) MessageDlg(aviso, mtInformation, mbOKOnly);
  // btnGerarClick creates the services only for a definitive run, so a trial run that finds
  // pending notes ends here, having announced them without sending.
  if (!Servicos) {
    const QString texto = QStringLiteral("As NF-e pendentes não foram transmitidas: a emissão de NF-e não está "
                                         "disponível nesta execução.");
    Arquivos.GravaLinhaLog(texto);
    if (!automatico) MessageDlg(texto, mtWarning, mbOKOnly);
    return;
  }
  QStringList resultado;
  // Each note stands alone: if the second of three throws, it is reported with status 99 and the
  // third is still tried.
  for (const auto& n : pendentes) {
    TRetornoEnvioNFe r;
    bool ok = false;
    try {
      // The request number is taken before the guard exists, outside the note's own transaction.
      const int requisicao = Servicos->ProximaRequisicaoNFe();
      // What the transmission records (protocol, situation, XML) is committed whatever it answered.
      TGuardaTransacao transacao(*FConexao);
      if (!transacao.Ativa()) {
        r.Status = QStringLiteral("99");
        r.Descricao = transacao.MensagemErro();
      } else {
        // Mode "P" queries the authority first and sends only a note it does not know.
        ok = Servicos->EnviaNfe(requisicao, n.Numero, n.Transacao, n.Serie, r);
        // Commits even when ok is false, since a rejection is also recorded. If the commit fails,
        // the note is reported as not authorised and gets no DANFE, whatever the authority
        // answered.
        if (!transacao.Comita()) {
          ok = false;
          r.Descricao = QStringLiteral("o retorno da SEFAZ não foi gravado (%1); será consultado na próxima execução")
                            .arg(transacao.MensagemErro());
        }
      }
    } catch (const std::exception& e) {
      r.Status = QStringLiteral("99");
      r.Descricao = QString::fromUtf8(e.what());
    }
    // The texts are passed in a single arg call, so a percent sign followed by a digit in the
    // authority's description is not taken for a placeholder.
    const QString linha = QStringLiteral("NF-e de Ajuste nro. %1: %2 [%3]-[%4]")
                              .arg(TextoNFePendente(n),
                                   ok ? QStringLiteral("autorizada") : QStringLiteral("não autorizada"), r.Status,
                                   r.Descricao);
    Arquivos.GravaLinhaLog(linha);
    resultado << linha;
    // Authorised now, it gets what a note authorised at its issue gets: its DANFE and its e-mail.
    if (ok && (r.Status == QLatin1String("100") || r.Status == QLatin1String("150"))) {
      // Reached only after the commit succeeded, so LeNFeAutorizada can read the key and XML just
      // stored.
      TNFeAutorizadaAjuste a;
      a.Empresa = Empresa;
      a.Revenda = Revenda;
      a.ClienteRevenda = iPvClienteRevenda;
      a.Numero = n.Numero;
      a.Contador = n.Contador;
      a.Serie = n.Serie;
      a.Transacao = n.Transacao;
      a.Chave = r.Chave;
      a.Xml = r.Xml;
      if (a.Chave.isEmpty() || a.Xml.isEmpty()) LeNFeAutorizada(a);
      ImprimeEnviaDanfeAjuste(*Servicos, a, r.Status, [&](const QString& t) {
        Arquivos.GravaLinhaLog(t);
        // This callback runs outside the try around the transmission; an exception from the error
        // log would otherwise abandon the remaining notes.
        try {
          Arquivos.GravaErro(t);
        } catch (const std::exception& e) {
          qCWarning(lcForm1Execucao) << "error log not written:" << e.what();
        }
        resultado << t;
      });
    }
  }
  Arquivos.DescarregaLog();
  if (!automatico) MessageDlg(resultado.join(QStringLiteral("\n")), mtInformation, mbOKOnly);
}
