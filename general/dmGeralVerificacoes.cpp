// Single checks and files the parts, workshop and entry screens ask the general module for: the
// text export of a grid, the stored sales still available for an item, the minimum completion
// of a warranty service, the days allowed for returning reconditioned parts, the block of parts
// reports whose month was not classified, the duplicate supplier-note check, the resizing of a
// picture into a blob field and the cleaning of an e-mail address.
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include "controls/DBGridQel.h"
#include "controls/frmBuscaDiretorioExportacao.h"
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeral.h"
#include "general/dmGeralServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SQLDataSet.h"
#include "platform/ui/Dialogs.h"
#include "util/MensagemDlg.h"
#include "util/MontaSQL.h"
#include "util/RedimensionaImagem.h"

#include <QLineEdit>

namespace {

// Without an application object these give 0, which goes into the queries as an ordinary code.
int VerificaEmpresaSessao() { return Aplicacao ? Aplicacao->Empresa() : 0; }
int VerificaRevendaSessao() { return Aplicacao ? Aplicacao->Revenda() : 0; }

// The first column of the first row; an invalid value when there is no row or it is null.
QVariant VerificaValor(const QString& sql, const QVariantList& valores) {
  auto ds = AbreConsultaConexao(sql, valores);
  if (ds->IsEmpty() || ds->FieldCount() == 0 || ds->Fields()[0]->IsNull()) return QVariant();
  return ds->Fields()[0]->Value();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Text export of a grid

void TdmGeral::GeraTexto(TDBGridQel& grdAux, const QString& PArquivo) {
  // The empty extension makes the full version use .txt, and an empty export folder makes it ask
  // the user for the file name.
  GeraTexto(grdAux, PArquivo, Aplicacao ? Aplicacao->DirArquivosExportacao() : QString(), QString());
}

// Here the extension comes first and the grid second; that order is what tells this overload from
// the one that takes a folder.
void TdmGeral::GeraTexto(const QString& PExtensao, TDBGridQel& grdAux, const QString& PArquivo) {
  GeraTexto(grdAux, PArquivo, Aplicacao ? Aplicacao->DirArquivosExportacao() : QString(), PExtensao);
}

// Settles the file name, writes a heading line and one line for each record, and reports the
// outcome by dialog. Nothing is returned, so the caller cannot tell a cancelled export from a
// finished one.
void TdmGeral::GeraTexto(TDBGridQel& grdAux, const QString& PArquivo, const QString& PDiretorio,
                         const QString& pExtensao) {
  QString pasta = PDiretorio;
  // A caller that passes the general files folder is redirected to the export folder.
  if (Aplicacao && pasta == Aplicacao->DirArquivos()) pasta = Aplicacao->DirArquivosExportacao();
  QString nome;
  if (!pasta.isEmpty()) {
    // The parts are joined without a separator, so the folder must end with a slash and the
    // extension must come without its dot: exp/ and itens give exp/itens.txt.
    nome = pasta + PArquivo + (pExtensao.isEmpty() ? QStringLiteral(".txt") : QStringLiteral(".") + pExtensao);
  } else {
    TfrmBuscaDiretorioExportacao escolha;
    escolha.setObjectName(QStringLiteral("frmBuscaDiretorioExportacao"));
    // Cancelling ends the export without a message. In this branch the typed name is used as it
    // stands, and PArquivo and the extension play no part.
    if (escolha.exec() != QDialog::Accepted) return;
    nome = escolha.edtArquivo->text();
    if (nome.isEmpty()) {
      ExibeMensagemDlg(QStringLiteral("Campo requerido não informado. [%1]")
                           .arg(QStringLiteral("Diretorio/Nome do arquivo de exportação")),
                       mtWarning, mbOKOnly);
      return;
    }
  }
  // QSaveFile writes to a temporary file and puts it in place only at commit, so an export that
  // stops halfway leaves an earlier file of the same name untouched.
  QSaveFile f(nome);
  if (!f.open(QIODevice::WriteOnly)) {
    ExibeMensagemDlg(
        QStringLiteral("O diretório para geração do arquivo, definido em Configuração > Cadastro > Empresas e Revendas > "
                       "Aba Arquivos, não existe nesta máquina. Por favor, altere-o ou configure o diretório conforme "
                       "parametrizado."),
        mtWarning, mbOKOnly);
    return;
  }
  // The visible columns are collected once so that the heading and the rows have the same cells in
  // the same order. Every cell ends with a semicolon, the last one too, as in Item;Qtde; for two
  // columns.
  QList<TColumn*> visiveis;
  for (int i = 0; i < grdAux.ColumnCount(); ++i)
    if (grdAux.Columns(i)->Visible) visiveis << grdAux.Columns(i);
  QString linha;
  for (TColumn* c : visiveis) linha += c->Titulo + QLatin1Char(';');
  f.write((linha + QStringLiteral("\r\n")).toLocal8Bit());
  // A grid on another kind of dataset, or on a closed one, produces a file with the heading line
  // only.
  auto* cds = dynamic_cast<TClientDataSet*>(grdAux.DataSet());
  if (cds && cds->Active()) {
    // The walk moves the grid's own dataset. The position is kept to be restored afterwards, and
    // the controls are disabled so that the screen does not follow each record.
    const int atual = cds->RecNo();
    cds->DisableControls();
    cds->First();
    while (!cds->Eof()) {
      linha.clear();
      for (TColumn* c : visiveis) {
        // A column without a matching field still writes an empty cell, which keeps the following
        // cells under their headings.
        TField* campo = cds->FindField(c->FieldName);
        linha += (campo ? campo->AsString() : QString()) + QLatin1Char(';');
      }
      f.write((linha + QStringLiteral("\r\n")).toLocal8Bit());
      // Lets the window repaint during a long export. User input is held back, because a click
      // could move or close the dataset in the middle of the walk.
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      cds->Next();
    }
    // With no current record at the start there is no position to go back to.
    if (atual > 0) cds->SetRecNo(atual);
    cds->EnableControls();
  }
  if (!f.commit()) {
    ExibeMensagemDlg(QStringLiteral("Não foi possível gravar o arquivo [%1].").arg(nome), mtError, mbOKOnly);
    return;
  }
  ExibeMensagemDlg(QStringLiteral("Arquivo Texto [%1] gerado.").arg(nome), mtInformation, mbOKOnly);
}

// ---------------------------------------------------------------------------------------------
// Stored sales

QString TdmGeral::VerificaArmazem(int /*Contato*/, int item, const QString& /*tipo*/) {
  // The method only builds the SQL text; running it is left to the caller. This part ties a
  // withdrawal to the stored sale it came from, and %1 stands for the alias of the withdrawal
  // table, filled in three times below.
  const QString ref = QStringLiteral(
      "%1.ITEM_ESTOQUE = A.ITEM_ESTOQUE and %1.EMPRESA_REFERENCIAL_ARMAZ = A.EMPRESA and "
      "%1.REVENDA_REFERENCIAL_ARMAZ = A.REVENDA and %1.NOTA_FISCAL_REFERENCIAL_ARMAZ = A.NUMERO_NOTA_FISCAL and "
      "%1.SERIE_REFERENCIAL_ARMAZ = A.SERIE_NOTA_FISCAL and %1.TRANSACAO_REFERENCIAL_ARMAZ = A.TIPO_TRANSACAO and "
      "%1.CONTADOR_REFERENCIAL_ARMAZ = A.CONTADOR");
  // Adds up what has left storage: counter parts, items of movements with status 'F', and workshop
  // parts of launch type 1 in situation R or T. Each sum is turned into 0 when it finds no rows,
  // because one null would make the whole difference null and drop the sale from the result.
  const QString retiradas =
      QStringLiteral("(coalesce((select sum(B.QUANTIDADE) from PEC_PECA_BALCAO B where ") + ref.arg(QStringLiteral("B")) +
      QStringLiteral("), 0) + coalesce((select sum(I.QUANTIDADE) from FAT_MOVIMENTO_ITEM I join FAT_MOVIMENTO_CAPA K on "
                     "K.EMPRESA = I.EMPRESA and K.REVENDA = I.REVENDA and K.NUMERO_NOTA_FISCAL = I.NUMERO_NOTA_FISCAL "
                     "and K.SERIE_NOTA_FISCAL = I.SERIE_NOTA_FISCAL and K.TIPO_TRANSACAO = I.TIPO_TRANSACAO and "
                     "K.CONTADOR = I.CONTADOR and K.STATUS = 'F' where ") +
      ref.arg(QStringLiteral("I")) +
      QStringLiteral("), 0) + coalesce((select sum(O.QUANTIDADE) from OFI_PECA_OS O where O.TIPO_LANCAMENTO = 1 and "
                     "O.SITUACAO in ('R', 'T') and ") +
      ref.arg(QStringLiteral("O")) + QStringLiteral("), 0))");
  // Available is sold minus withdrawn: 10 sold with 3, 2 and 0 withdrawn leaves 5. The expression
  // appears twice because the where clause cannot use the column's alias. The join with
  // FAT_CLIENTE supplies no column; it only leaves out sales whose customer does not exist. The
  // codes put into the text are integers.
  return QStringLiteral(
             "select A.EMPRESA, A.REVENDA, A.NUMERO_NOTA_FISCAL, A.SERIE_NOTA_FISCAL, A.TIPO_TRANSACAO, A.CONTADOR, "
             "A.DTA_VENDA as DTA_ENTRADA_SAIDA, A.QTDE_VENDIDA as QUANTIDADE, A.QTDE_VENDIDA - ") +
         retiradas +
         QStringLiteral(
             " as QUANTIDADE_DISP from PEC_ARMAZENAGEM A join FAT_CLIENTE C on C.CLIENTE = A.CLIENTE join "
             "FAT_TIPO_TRANSACAO T on T.TIPO_TRANSACAO = A.TIPO_TRANSACAO and T.ARMAZENAGEM = 'S' where A.EMPRESA = %1 "
             "and A.REVENDA = %2 and A.ITEM_ESTOQUE = %3 and A.QTDE_VENDIDA > 0.009 and A.QTDE_VENDIDA - ")
             .arg(VerificaEmpresaSessao())
             .arg(VerificaRevendaSessao())
             .arg(item) +
         retiradas + QStringLiteral(" > 0");
}

// ---------------------------------------------------------------------------------------------
// Warranty service completion

QString TdmGeral::VerificaTempoServicoGarantia(int iPfEmpresa, int iPfRevenda, int iPfNroOS, int iPfServico,
                                               double dPfTPR, double dPfTempoAtual, const QString& sPfTipoServ,
                                               bool pPfMsg, const QString& sPfModelo, const QString& sPfMo) {
  // The service types are kept per dealership.
  const QString tipo = VerificaValor(QStringLiteral("select TIPO_SERVICO_OS from OFI_TIPO_SERVICO where EMPRESA = :E "
                                                    "and REVENDA = :R and TIPO_SERVICO = :T"),
                                     {iPfEmpresa, iPfRevenda, sPfTipoServ})
                           .toString();
  // An empty result lets the booking be closed. The minimum applies to type "G", and to type "C"
  // only for this make; an unknown service type reads as empty and is not checked.
  const bool scaConcessao = tipo == QLatin1String("C") && Aplicacao && Aplicacao->Marca() == QLatin1String("SCA");
  if (tipo != QLatin1String("G") && !scaConcessao) return QString();
  const double minimo = VerificaValor(QStringLiteral("select PERC_MIN_TRAB_OS_GAR from OFI_PARAMETRO_CDT where "
                                                     "EMPRESA = :E and REVENDA = :R"),
                                      {iPfEmpresa, iPfRevenda})
                            .toDouble();
  // A missing parameter also reads as 0 and turns the check off.
  if (minimo <= 0) return QString();
  // Without a standard time no percentage can be measured: nothing is blocked.
  if (dPfTPR == 0) return QString();
  // Sums the hours already recorded for this service on the order. The current time is added to
  // this sum below, so it must not be stored in OFI_CDT yet or it would count twice.
  const double apontado = VerificaValor(QStringLiteral("select sum(HORA_REAL) from OFI_CDT where EMPRESA = :E and "
                                                       "REVENDA = :R and NRO_OS = :OS and SERVICO = :S"),
                                        {iPfEmpresa, iPfRevenda, iPfNroOS, iPfServico})
                              .toDouble();
  // With a standard time of 2, 1 hour recorded and 0.5 current, this gives 75. Against a minimum
  // of 80 it is 5 short, so the message is returned.
  const double concluido = (dPfTempoAtual + apontado) * 100 / dPfTPR;
  // The small margin keeps a rounding remainder from blocking a service that has reached the
  // minimum: 79.9995 passes for 80.
  if (minimo - concluido <= 0.001) return QString();
  const QString msg =
      QStringLiteral("Percentual mínimo de conclusão do serviço em garantia não foi atingido.\n"
                     "Parametrizado [%1] - Concluído [%2].\nApontamento não pode ser encerrado.")
          .arg(FormatFloat(QStringLiteral("0.00"), minimo), FormatFloat(QStringLiteral("0.00"), concluido));
  // The flag governs the dialog only; the text is returned either way. The heading with model and
  // labour appears in the dialog but not in the result, and an empty model drops the labour code
  // as well.
  if (pPfMsg) {
    const QString cabecalho = sPfModelo.isEmpty() ? QString()
                                                   : QStringLiteral("Modelo [") + sPfModelo +
                                                         QStringLiteral("] Mão-de-obra [") + sPfMo +
                                                         QStringLiteral("]\n\n");
    ExibeMensagemDlg(cabecalho + msg, mtWarning, mbOKOnly);
  }
  QString resultado = msg;
  // Only the first line break becomes a blank; the one before the last sentence stays in the
  // returned text.
  resultado.replace(resultado.indexOf(QLatin1Char('\n')), 1, QLatin1Char(' '));
  return resultado;
}

// ---------------------------------------------------------------------------------------------
// Reconditioned parts

int TdmGeral::VerificaRecon(int Empresa, int Revenda, int Cliente, int Contato, const QString& tipo) {
  // The type chooses the table searched for reconditioned items, and Contato is that table's key:
  // an order number, a counter service or a workshop contact.
  QString sql;
  QVariantList valores{Empresa, Revenda, Contato};
  if (tipo == QLatin1String("P"))
    sql = QStringLiteral("select count(*) from CUM_PARTNET where EMPRESA = :E and REVENDA = :R and PEDIDO = :C and "
                         "ITEM_RECON = 'S'");
  else if (tipo == QLatin1String("C"))
    sql = QStringLiteral("select count(ITEM_ESTOQUE_CUMMINS) from CUM_CUMPAS_PEDIDO_ITENS where EMPRESA = :E and "
                         "REVENDA = :R and PEDIDO = :C and ITEM_RECON = 'S'");
  else if (tipo == QLatin1String("B"))
    sql = QStringLiteral("select count(*) from PEC_PECA_BALCAO where EMPRESA = :E and REVENDA = :R and "
                         "ATENDE_BALCAO = :C and ITEM_RECON = 'S'");
  else if (tipo == QLatin1String("O"))
    sql = QStringLiteral("select count(*) from OFI_PECA_OS where EMPRESA = :E and REVENDA = :R and CONTATO = :C and "
                         "ITEM_RECON = 'S'");
  // A type with no query of its own, such as "A" or "F", skips the search and goes straight to the
  // days.
  const bool temRecon = sql.isEmpty() || VerificaValor(sql, valores).toInt() > 0;
  // 999 is the answer when the search found no reconditioned item, so callers must tell it apart
  // from a configured number of days.
  if (!temRecon && tipo != QLatin1String("A") && tipo != QLatin1String("F")) return 999;
  const int doCliente =
      VerificaValor(QStringLiteral("select DIASFAT_RECON from FAT_CLIENTE where CLIENTE = :C"), {Cliente}).toInt();
  // The customer's own number of days prevails. Zero, null or an unknown customer falls back to
  // the dealership's parameter: 0 there and 30 in the parameter gives 30.
  if (doCliente != 0) return doCliente;
  // Type "A" changes only the parameter column; the customer's days above are the same for all
  // types. The column name comes from two fixed texts, which is why it can be put into the SQL.
  const QString coluna = tipo == QLatin1String("A") ? QStringLiteral("DIASAVISO_RECON") : QStringLiteral("DIASFAT_RECON");
  return VerificaValor(QStringLiteral("select %1 from PEC_PARAMETRO where EMPRESA = :E and REVENDA = :R").arg(coluna),
                       {Empresa, Revenda})
      .toInt();
}

// ---------------------------------------------------------------------------------------------
// Classification of the parts reports' period

QString TdmGeral::BloqueiaRelPecas(TDateTime PDataFim, const QString& PRevendaRel, const QString& PTipoRel) {
  // Compares the year and month of each dealership's last classification with those of the end
  // date. An empty result lets the report run; otherwise the text names the dealerships that are
  // behind.
  int anoFim = 0, mesFim = 0, dia = 0;
  DecodeDate(PDataFim, anoFim, mesFim, dia);
  // The month after the end date's for "B".
  if (PTipoRel == QLatin1String("B") && ++mesFim > 12) {
    // The increment in the condition runs only for type "B". An end date in December 2023 gives
    // month 13, which becomes January 2024.
    mesFim = 1;
    ++anoFim;
  }
  QString lista = PRevendaRel;
  lista.remove(QLatin1Char(' '));
  // An empty list ends the check for every type, including "A", whose query does not use the list.
  if (lista.isEmpty()) return QString();
  // The pairs "company.dealership", each part read as a number (the list goes into the query).
  QStringList pares;
  for (const QString& parte : lista.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QStringList p = parte.split(QLatin1Char('.'));
    bool ok1 = true, ok2 = true;
    int empresa = VerificaEmpresaSessao(), revenda = 0;
    // The dot is looked for in the whole list, so the two forms cannot be mixed: "1.2,3" raises at
    // "3". Without dots the session's company is used, and with company 1 the list "2,3" becomes
    // 1.2 and 1.3.
    if (lista.contains(QLatin1Char('.'))) {
      if (p.size() != 2) throw EConvertError(QStringLiteral("Revenda inválida [%1].").arg(parte));
      empresa = p[0].toInt(&ok1);
      revenda = p[1].toInt(&ok2);
    } else {
      revenda = parte.toInt(&ok2);
    }
    if (!ok1 || !ok2) throw EConvertError(QStringLiteral("Revenda inválida [%1].").arg(parte));
    pares << QStringLiteral("%1.%2").arg(empresa).arg(revenda);
  }
  QString sql = QStringLiteral("select EMPRESA, REVENDA, DATA_ENCERRAMENTO from PEC_PARAMETRO where ");
  QVariantList valores;
  // Type "A" looks at every dealership of the session's company. The pairs were still checked
  // above, so an invalid list raises here too.
  if (PTipoRel == QLatin1String("A")) {
    sql += QStringLiteral("EMPRESA = :E");
    valores << VerificaEmpresaSessao();
  } else {
    sql += MontaSQLEmpresaRevenda(pares.join(QLatin1Char(',')), QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), 2);
  }
  sql += QStringLiteral(" order by EMPRESA, REVENDA");
  QStringList atrasadas;
  auto ds = AbreConsultaConexao(sql, valores);
  while (!ds->Eof()) {
    // A dealership with no closing date keeps year 0 and month 0, and so counts as behind.
    int ano = 0, mes = 0;
    if (!ds->Fields()[2]->IsNull()) DecodeDate(ds->Fields()[2]->AsDateTime(), ano, mes, dia);
    // The year decides first and the month only within the same year. For a limit of 3/2024, both
    // 12/2023 and 2/2024 are behind, while 3/2024 is not.
    if (ano < anoFim || (ano == anoFim && mes < mesFim))
      atrasadas << ds->Fields()[0]->AsString() + QLatin1Char('.') + ds->Fields()[1]->AsString();
    ds->Next();
  }
  if (atrasadas.isEmpty()) return QString();
  QString msg = QStringLiteral(
                    "A classificação de itens referente ao período informado não foi realizada na(s) revenda(s) [%1]. "
                    "Esse processo deve ser realizado em Peças > Gerenciamento do Estoque > Planejamento > "
                    "Classificação por Freqüencia e Valor.")
                    .arg(atrasadas.join(QLatin1Char(',')));
  // These are the month and year already moved forward, so the user is told the period that has to
  // be classified and not the one typed.
  if (PTipoRel == QLatin1String("B"))
    msg += QStringLiteral(" É necessário a classificação do período %1/%2.").arg(mesFim).arg(anoFim);
  return msg;
}

// ---------------------------------------------------------------------------------------------
// Duplicate supplier note

bool TdmGeral::ExisteNFMesmaNumeracaoSerieFornecedor(const QString& pNroNotaDigitada, const QString& pSerieNotaDigitada,
                                                     const QString& pClienteNotaDigitada, QString& pNroNotaExistente,
                                                     QString& pSerieExistente, QString& pCodFornecNotaExistente) {
  // True tells the caller to refuse the note. False means that there is no duplicate, or that a
  // user holding function 456 chose to go on. The server fills the three output parameters with
  // the existing note's data, and empRevenda serves only the message.
  QString empRevenda;
  if (!Servidor()->ExisteNFMesmaNumeracaoSerieFornecedor(pNroNotaDigitada, pSerieNotaDigitada, pClienteNotaDigitada,
                                                         pNroNotaExistente, pSerieExistente, pCodFornecNotaExistente,
                                                         empRevenda))
    return false;
  // The permission is looked up only after a duplicate was found. It decides between a question
  // and a plain warning.
  const bool podeSeguir = PermissaoFuncao(Aplicacao ? Aplicacao->Usuario() : 0, 456);
  // The five texts are filled in by a single arg call, so a percent sign and digit inside a note
  // number are not taken for another placeholder. The last one adds the question only for users
  // who may answer it.
  const QString texto =
      QStringLiteral("Nota Fiscal/Série já foi digitada para o mesmo fornecedor(CNPJ/CPF).\nNota Fiscal [%1 - %2]\n"
                     "Fornecedor  [%3]\nEmpresa/Revenda [%4] %5\n\nNão será possível cadastrar a nova nota\n"
                     "O usuário deve possuir a função 456 para incluir uma nova nota com a mesma numeração.")
          .arg(pNroNotaExistente, pSerieExistente, pCodFornecNotaExistente, empRevenda,
               podeSeguir ? QStringLiteral(". Prosseguir?") : QString());
  // No is the default: Enter keeps the duplicate note out.
  if (podeSeguir) return ExibeMensagemDlgPadrao(texto, mtConfirmation, mbYesNo, mbNo) != mrYes;
  ExibeMensagemDlg(texto, mtWarning, mbOKOnly);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Picture into a blob field, e-mail address

void TdmGeral::ReduzImagemJPG(const QString& CaminhoArquivo, int altura, int largura, TClientDataSet& cds,
                              const QString& NomeCampo) {
  // With no current record there is nowhere to put the picture, so the call ends without a
  // message.
  if (!cds.Active() || cds.IsEmpty()) return;
  if (!QFileInfo(CaminhoArquivo).isFile()) {
    ExibeMensagemDlg(QStringLiteral("Arquivo não encontrado."), mtWarning, mbOKOnly);
    return;
  }
  QFile origem(CaminhoArquivo);
  // A file that exists but cannot be opened raises an exception, unlike the missing file above,
  // which only shows a warning.
  if (!origem.open(QIODevice::ReadOnly)) throw EInOutError(QStringLiteral("Arquivo não encontrado."));
  QBuffer destino;
  destino.open(QIODevice::WriteOnly);
  // The helper takes width before height, while this method receives height first. The picture is
  // resized in memory before the record is touched, so an exception here leaves the record out of
  // edit mode.
  RedimensionaImagem(origem, destino, largura, altura, 0, tiJPEG);
  TField* campo = cds.FieldByName(NomeCampo);
  // Only a record being browsed is put into edit mode; one already being edited or inserted
  // continues as it is. The record is not posted here, so the caller must save it or cancel.
  if (cds.State() == dsBrowse) cds.Edit();
  campo->SetAsBytes(destino.data());
}

QString TdmGeral::RemoveCaracterEspecialEmail(const QString& Email) {
  static const QString permitidos = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_.@-");
  QString r;
  for (const QChar c : Email)
    if (permitidos.contains(c.toUpper())) r += c;
  return r;
}
