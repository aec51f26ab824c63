// TdmFuncoesGeraisServer: the receivable-title mails (one per customer, an HTML table of the open
// titles, the boletos attached, the bank-link data) and the storage-return reminders (one per
// salesperson).
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <limits>
#include <map>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/EmailQuarn.h"
#include "general/dmGeralServer.h"
#include "general/fiscal/EmailAutomatico.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "general/functions/dmFuncoesGeraisServerSQL.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SQLDataSet.h"
#include "util/QelUtils.h"

// Builds and sends HTML reminder mails from a data packet: open titles grouped by customer, and
// stored goods due for return grouped by salesperson. For each group the preparing method makes an
// HTML table, puts it into a model text read from FIN_PARAMETRO, looks up the recipients and calls
// the matching send method. The grouping compares each row with the one before, so the packet has
// to arrive sorted by the group key. For titles, the send method's result decides whether the
// titles are marked as mailed, so it must be true only after a successful send.
Q_LOGGING_CATEGORY(lcEmailTitulos, "quarn.general.emailtitulos")

namespace {

// Leaves the div, the table and the first row open. The caller adds the header cells, closes the
// row, adds the data rows and ends with the closing table and div tags.
const char* const kInicioTabelaEmail =
    "<div><table border=1 cellpadding=1 cellspacing=2 style=\"border-color: #000000; border-style: solid; "
    "border-spacing: 2px;\"><tr valign=top>";

// The label is joined on after arg() has run, so a percent sign in it cannot be taken for a
// placeholder. It goes in as HTML, which is why callers write accented letters as entities.
QString CabecalhoEmail(const QString& rotulo, int largura) {
  return QStringLiteral("<td width=%1 style=\"border-color: #000000; border-style: solid; padding: 1px;\" "
                        "align=\"center\"><span class=rvts1>")
             .arg(largura) +
         rotulo + QStringLiteral("</span></td>");
}

// As in CabecalhoEmail, the value is appended after arg(), which keeps data such as "%1" intact.
// Amounts pass true to be right-aligned; other cells are centred.
QString CelulaEmail(const QString& valor, bool direita = false) {
  return QStringLiteral("<td width=115 style=\"border-color: #000000; border-style: solid; padding: 1px;\" "
                        "align=\"%1\">")
             .arg(direita ? QStringLiteral("right") : QStringLiteral("center")) +
         valor + QStringLiteral("</td>");
}

QString ValorEmail(double v) { return FormatFloat(QStringLiteral("###,###,###,##0.00"), v); }

// Gives an empty text for a null value and also for a field the packet does not have, so optional
// columns can be read without a test. Date fields are formatted with DateToStr, others are trimmed
// text.
QString CampoEmail(const TClientDataSet& c, const char* nome) {
  const TField* f = c.FindField(QString::fromLatin1(nome));
  if (!f || f->IsNull()) return QString();
  return IsDateTimeFieldType(f->DataType()) ? DateToStr(f->AsDateTime()) : f->AsString().trimmed();
}

QString PaginaEmail(const QStringList& linhas) {
  QString r = QStringLiteral(
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">"
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"><style type=\"text/css\">"
      "body {margin: 5px 5px 5px 5px; background-color: #ffffff;} hr {color: #000000;} "
      "body, table, span.rvts0 {font-size: 10pt; font-family: 'Arial', 'Helvetica', sans-serif; font-style: normal; "
      "font-weight: normal; color: #000000; text-decoration: none;} span.rvts1 {font-weight: bold;} "
      "p, ul, ol {text-align: left; text-indent: 0px; padding: 0px 0px 0px 0px; margin: 0px 0px 0px 0px;}"
      "</style></head><body>");
  // Each line becomes its own paragraph plus a break, so an empty line in the model still shows as
  // vertical space.
  for (const QString& l : linhas) r += QStringLiteral("<p>") + l + QStringLiteral("</p><br>");
  return r + QStringLiteral("</body></html>");
}

// A file name of the data made safe: letters, digits, '-', '_' and '.', no folder part.
QString NomeSeguroEmail(const QString& nome) {
  QString r;
  // fileName() first drops any folder part, then each character outside the permitted set becomes
  // an underscore: "CR-12-A B.pdf" turns into "CR-12-A_B.pdf". The limit of 128 also replaces
  // accented letters, which isLetterOrNumber would accept.
  for (const QChar c : QFileInfo(nome).fileName())
    r += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('-') || c == QLatin1Char('_') ||
                 c == QLatin1Char('.')
             ? c
             : QLatin1Char('_');
  while (r.startsWith(QLatin1Char('.'))) r.remove(0, 1);
  // A name that was empty or made only of dots has nothing left at this point and gets a fixed
  // name, so the path built from it never points at the folder itself.
  return r.isEmpty() ? QStringLiteral("anexo.pdf") : r;
}

// Makes an empty packet with the two fields that carry attachments from PreparaEmailTitulosReceber
// to EnviaEmailsTitulosReceber. The sending side reads them by these names, so both ends must
// change together.
TDataPacket PacoteAnexosEmail() {
  TClientDataSet c;
  c.FieldDefs().Add(QStringLiteral("PDF_BOLETO"), ftBlob);
  c.FieldDefs().Add(QStringLiteral("PDF_NOME"), ftString, 50);
  c.CreateDataSet();
  return c.Data();
}

struct TBancoLinkEmail {
  QString Nome, Url, Instrucao;
  // One filled text out of the three is enough. A bank without link data gives three empty texts
  // and so counts as having no link.
  bool TemLink() const { return !Nome.isEmpty() || !Url.isEmpty() || !Instrucao.isEmpty(); }
};

TBancoLinkEmail BancoLinkEmail(int empresa, int revenda, int banco) {
  const QVariantList l = FuncoesGeraisSQL::PrimeiraLinha(
      QStringLiteral("select LINKBOLETO_NOMEBANCO, LINKBOLETO_URLBANCO, LINKBOLETO_INSTRUCAO from FIN_BANCO where "
                     "EMPRESA = ? and REVENDA = ? and BANCO = ?"),
      {empresa, revenda, banco});
  return {l.value(0).toString().trimmed(), l.value(1).toString().trimmed(), l.value(2).toString().trimmed()};
}

}  // namespace

// Tells whether at least one title of the customer belongs to a bank with link data, and stops at
// the first hit. It opens its own data set on the packet, so the caller's position is not
// disturbed. Rows with bank 0 are skipped without a query.
bool TdmFuncoesGeraisServer::ValidaDadosLinkBoleto(const TDataPacket& pcdsPvAux, int pCliente) {
  TClientDataSet c;
  c.SetData(pcdsPvAux);
  c.Open();
  for (c.First(); !c.Eof(); c.Next()) {
    if (c.FieldByName(QStringLiteral("CLIENTE"))->AsInteger() != pCliente) continue;
    const int banco = c.FieldByName(QStringLiteral("BANCO"))->AsInteger();
    if (banco != 0 && BancoLinkEmail(c.FieldByName(QStringLiteral("EMPRESA"))->AsInteger(),
                                     c.FieldByName(QStringLiteral("REVENDA"))->AsInteger(), banco)
                          .TemLink())
      return true;
  }
  return false;
}

// Sends one mail per customer. The subject, the model and the user's address are read once; the
// table, the attachments and the recipients are built anew for each customer. Titles are marked as
// sent only after their mail went out, so a customer without an address or with a failed send
// stays unmarked.
void TdmFuncoesGeraisServer::PreparaEmailTitulosReceber(const TDataPacket& pcdsPvAux, bool pEnvUsuario,
                                                        bool pSenhaBoleto) {
  const int empresa = Aplicacao ? Aplicacao->Empresa() : 0, revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  const QVariantList p = FuncoesGeraisSQL::PrimeiraLinha(
      QStringLiteral("select EMAIL_TITULOS_ASSUNTO, EMAIL_TITULOS_CONTEUDO from FIN_PARAMETRO where EMPRESA = ? and "
                     "REVENDA = ?"),
      {empresa, revenda});
  const QString assunto = p.value(0).toString(), modelo = p.value(1).toString();
  const QString emailUsuario =
      FuncoesGeraisSQL::PrimeiraLinha(QStringLiteral("select EMAIL from GER_USUARIO where USUARIO = ?"),
                                      {Aplicacao ? Aplicacao->Usuario() : 0})
          .value(0)
          .toString()
          .trimmed();
  TClientDataSet todos;
  todos.SetData(pcdsPvAux);
  todos.Open();
  // The smallest int serves as "no customer yet", so that a first row with customer 0 is still
  // handled.
  int anterior = std::numeric_limits<int>::min();
  for (todos.First(); !todos.Eof(); todos.Next()) {
    const int cliente = todos.FieldByName(QStringLiteral("CLIENTE"))->AsInteger();
    // Only the first row of a run starts a mail, since the inner loops gather all rows of that
    // customer. Customers 5, 5, 7 give two mails; the order 5, 7, 5 would give three, with
    // customer 5 mailed twice.
    if (cliente == anterior) continue;
    anterior = cliente;
    const int marcador = todos.RecNo();
    // Every row of the packet with this customer, in packet order.
    const bool comLink = ValidaDadosLinkBoleto(pcdsPvAux, cliente);
    TClientDataSet c;
    c.SetData(pcdsPvAux);
    c.Open();
    bool comSaldo = false;
    QString nome;
    // A first pass over the customer's rows, needed because the header is written before the rows
    // and must already know whether there is a balance column.
    for (c.First(); !c.Eof(); c.Next())
      if (c.FieldByName(QStringLiteral("CLIENTE"))->AsInteger() == cliente) {
        nome = CampoEmail(c, "NOME");
        // Half a cent of tolerance absorbs floating-point noise. A title of 100.00 with a balance
        // of 60.00 differs by 40 and turns the column on for the whole table; equal amounts on all
        // rows leave it out.
        if (std::abs(c.FieldByName(QStringLiteral("SALDO"))->AsFloat() -
                     c.FieldByName(QStringLiteral("VAL_TITULO"))->AsFloat()) > 0.005)
          comSaldo = true;
      }
    QString tabela = QString::fromLatin1(kInicioTabelaEmail) + CabecalhoEmail(QStringLiteral("T&#237;tulo"), 115) +
                     CabecalhoEmail(QStringLiteral("Parcela"), 134) +
                     CabecalhoEmail(QStringLiteral("Data de Vencimento"), 137) +
                     CabecalhoEmail(QStringLiteral("Valor"), 126);
    if (comSaldo) tabela += CabecalhoEmail(QStringLiteral("Saldo"), 126);
    if (comLink)
      tabela += CabecalhoEmail(QStringLiteral("Nome do Banco"), 300) +
                CabecalhoEmail(QStringLiteral("Nosso N&#250;mero/DV"), 115);
    tabela += QStringLiteral("</tr>");
    // Keyed by bank number, so the link text of a bank appears once however many titles use it, in
    // ascending order of the number.
    std::map<int, TBancoLinkEmail> bancos;
    TClientDataSet anexos;
    anexos.SetData(PacoteAnexosEmail());
    anexos.Open();
    // The part of the title key that differs between rows, kept so that the update after the send
    // touches exactly the titles listed in the mail. The customer is the same for all and is
    // passed separately.
    struct TChaveTitulo {
      int Empresa, Revenda, Titulo;
      QString Duplicata;
    };
    QList<TChaveTitulo> titulos;
    for (c.First(); !c.Eof(); c.Next()) {
      if (c.FieldByName(QStringLiteral("CLIENTE"))->AsInteger() != cliente) continue;
      const int emp = c.FieldByName(QStringLiteral("EMPRESA"))->AsInteger();
      const int rev = c.FieldByName(QStringLiteral("REVENDA"))->AsInteger();
      titulos << TChaveTitulo{emp, rev, c.FieldByName(QStringLiteral("TITULO"))->AsInteger(), CampoEmail(c, "DUPLICATA")};
      tabela += QStringLiteral("<tr valign=top>") + CelulaEmail(CampoEmail(c, "TITULO")) +
                CelulaEmail(CampoEmail(c, "DUPLICATA")) + CelulaEmail(CampoEmail(c, "DTA_VENCIMENTO")) +
                CelulaEmail(ValorEmail(c.FieldByName(QStringLiteral("VAL_TITULO"))->AsFloat()), true);
      if (comSaldo) tabela += CelulaEmail(ValorEmail(c.FieldByName(QStringLiteral("SALDO"))->AsFloat()), true);
      // Both cells are written even when the title has no bank or the bank has no link data; they
      // stay empty then, and the row keeps as many cells as the header.
      if (comLink) {
        QString banco, numero;
        const int b = c.FieldByName(QStringLiteral("BANCO"))->AsInteger();
        if (b != 0) {
          const TBancoLinkEmail l = BancoLinkEmail(emp, rev, b);
          if (l.TemLink()) {
            banco = l.Nome;
            // The check digit is added only when there is a number, so an empty NOSSONUMERO does
            // not leave a lone slash. Number 123 with digit 4 shows as "123/4".
            if (!CampoEmail(c, "NOSSONUMERO").isEmpty())
              numero = CampoEmail(c, "NOSSONUMERO") + QLatin1Char('/') + CampoEmail(c, "DV_NOSSO_NUMERO");
            // emplace keeps the entry already stored for this bank number, so the first title's
            // link data is the one printed.
            bancos.emplace(b, l);
          }
        }
        tabela += CelulaEmail(banco) + CelulaEmail(numero);
      }
      tabela += QStringLiteral("</tr>");
      // FindField lets a packet without a PDF_BOLETO column pass: the mail then goes without
      // attachments. Title 1500 with instalment 2 is attached as "CR-1500-2.pdf".
      const TField* pdf = c.FindField(QStringLiteral("PDF_BOLETO"));
      if (pdf && !pdf->IsNull()) {
        anexos.Append();
        anexos.FieldByName(QStringLiteral("PDF_BOLETO"))->SetValue(pdf->Value());
        anexos.FieldByName(QStringLiteral("PDF_NOME"))
            ->SetValue(QStringLiteral("CR-") + CampoEmail(c, "TITULO") + QLatin1Char('-') + CampoEmail(c, "DUPLICATA") +
                       QStringLiteral(".pdf"));
        anexos.Post();
      }
    }
    tabela += QStringLiteral("</table></div>");
    if (comLink)
      for (const auto& [b, l] : bancos)
        tabela += QStringLiteral("<br />") + l.Url + QStringLiteral("<br />") + l.Instrucao + QStringLiteral("<br />");
    QString corpo = modelo;
    QString nomeHtml = QStringLiteral("<span class=rvts1><b>") + nome + QStringLiteral("</span></b>");
    // The password hint is joined to the name, so it appears only where the model contains
    // <NOME_CLIENTE>.
    if (pSenhaBoleto)
      nomeHtml += QStringLiteral(
          "<br><hr>Para conferir a Fatura em anexo, no campo senha, é necessário digitar os 4 últimos dígitos do seu "
          "CPF ou CGC. Por exemplo, se seu CPF é 123.456.789-01, sua senha será 8901. Caso não consiga abrir, entre em "
          "contato com nossa revenda.");
    // Marks are matched without regard to case. A model that lacks one of them simply omits that
    // part, and an empty model gives a mail without the table.
    corpo.replace(QStringLiteral("<NOME_CLIENTE>"), nomeHtml, Qt::CaseInsensitive);
    corpo.replace(QStringLiteral("<RELACAO_TITULOS>"), tabela, Qt::CaseInsensitive);

    // Recipients: the flagged addresses, else the customer's own work or home address.
    QStringList para;
    {
      TSQLDataSet ds;
      ds.SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
      ds.SetCommandText(QStringLiteral("select E_MAIL from FAT_CLIENTE_EMAIL where CLIENTE = :CLIENTE and "
                                       "RECEBE_EMAIL_TITULOS_RECEBER = 'S'"));
      ds.Params()[0].SetValue(cliente);
      ds.Open();
      for (ds.First(); !ds.Eof(); ds.Next())
        if (const QString e = ds.Fields()[0]->AsString().trimmed(); !e.isEmpty()) para << e;
    }
    // The fallback runs only when no flagged address was found, and it picks one address: work if
    // filled, otherwise home.
    if (para.isEmpty()) {
      const QVariantList e = FuncoesGeraisSQL::PrimeiraLinha(
          QStringLiteral("select E_MAIL_TRABALHO, E_MAIL_CASA from FAT_CLIENTE where CLIENTE = ?"), {cliente});
      const QString trabalho = e.value(0).toString().trimmed();
      const QString casa = e.value(1).toString().trimmed();
      if (!trabalho.isEmpty() || !casa.isEmpty()) para << (trabalho.isEmpty() ? casa : trabalho);
    }
    // The order of the condition matters: without recipients the send method is not called and
    // nothing is marked. The address list travels as one semicolon-separated text, which the send
    // method splits again.
    if (!para.isEmpty() &&
        EnviaEmailsTitulosReceber(assunto, corpo, emailUsuario, para.join(QLatin1Char(';')), anexos.Data(),
                                  pEnvUsuario)) {
      // Taken once, so that all titles of the same mail carry the same sending time.
      const TDateTime agora = DateTimeFromQDateTime(QDateTime::currentDateTime());
      for (const TChaveTitulo& t : titulos)
        FuncoesGeraisSQL::ExecutaComando(
            QStringLiteral("update FIN_TITULO set ENVIADO_EMAIL_AUTOMATICO = 'S', DTA_ENVIO_EMAIL_AUTOMATICO = ? "
                           "where EMPRESA = ? and REVENDA = ? and TITULO = ? and DUPLICATA = ? and CLIENTE = ? and "
                           "TIPO = 'CR'"),
            {DateTimeToQDateTime(agora), t.Empresa, t.Revenda, t.Titulo, t.Duplicata, cliente});
    }
    todos.SetRecNo(marcador);
  }
}

// Returns true only when Envia reported no error; the caller marks the titles on that result. A
// std::exception thrown while preparing the mail, including a failed attachment, ends as false and
// not as an exception.
bool TdmFuncoesGeraisServer::EnviaEmailsTitulosReceber(const QString& pAssunto, const QString& pConteudo,
                                                       const QString& pEmailUsuario, const QString& pDestinatarios,
                                                       const TDataPacket& pArquivos, bool pEnvUsuario) {
  emailautomatico::TConfig c;
  QString erro;
  try {
    c = emailautomatico::LeAgenda(Aplicacao ? Aplicacao->Empresa() : 0, Aplicacao ? Aplicacao->Revenda() : 0);
    QString conteudo = pConteudo;
    // CR LF pairs become breaks first, so they stay inside one paragraph; a lone CR or LF is left
    // for the split below and starts a new one. "a\r\nb\nc" gives two paragraphs, the first
    // holding a and b.
    conteudo.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    TMensagemEmail m;
    m.CorpoHtml = PaginaEmail(conteudo.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))));
    m.De = c.Remetente;
    // The mail leaves from the configured sender but shows the user's address as its name, and
    // replies go to that user.
    m.NomeDe = pEmailUsuario;
    m.Data = QDateTime::currentDateTime().addSecs(3 * 3600);
    for (const QString& e : pDestinatarios.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
      if (!e.trimmed().isEmpty()) m.Para << e.trimmed();
    m.ResponderPara = pEmailUsuario;
    m.Assunto = pAssunto;
    // The user gets a copy only on request and only when GER_USUARIO supplied an address.
    if (pEnvUsuario && !pEmailUsuario.trimmed().isEmpty()) m.Cc << pEmailUsuario.trimmed();
    // The boletos go through a private folder of this send, under names made safe, and are
    // removed with it whatever happens.
    QTemporaryDir pasta;
    // Without a folder the send is given up through the catch below, so no mail goes out lacking
    // its boletos.
    if (!pasta.isValid()) throw Exception(QStringLiteral("Pasta temporária dos anexos não criada."));
    TClientDataSet a;
    a.SetData(pArquivos);
    a.Open();
    for (a.First(); !a.Eof(); a.Next()) {
      const QString nome = NomeSeguroEmail(a.FieldByName(QStringLiteral("PDF_NOME"))->AsString());
      const QString arquivo = QDir(pasta.path()).filePath(nome);
      QFile f(arquivo);
      // write() returns -1 on failure. Throwing here stops the whole mail, and the titles remain
      // unmarked.
      if (!f.open(QIODevice::WriteOnly) || f.write(a.FieldByName(QStringLiteral("PDF_BOLETO"))->AsBytes()) < 0)
        throw Exception(QStringLiteral("Anexo [%1] não gravado: %2").arg(nome, f.errorString()));
      // Closing flushes the buffered bytes, so the file is complete before the mail reads it by
      // its path.
      f.close();
      if (QFile::exists(arquivo)) m.Anexos.append(TAnexoEmail{arquivo, nome, QStringLiteral("application/pdf")});
    }
    // Has to stay inside the try block where pasta lives: the attachments are paths into that
    // folder, which is deleted when pasta goes out of scope.
    erro = emailautomatico::Envia(c, m);
  } catch (const std::exception& e) {
    erro = QString::fromUtf8(e.what());
  }
  if (erro.isEmpty()) return true;
  if (!c.UsuarioRetorno.isNull() && c.UsuarioRetorno.isValid() && dmGeralServer) {
    // A failure to write the note is logged and swallowed; otherwise it would leave this method
    // and end the caller's loop before the remaining customers.
    try {
      dmGeralServer->GravaMensagem(0, c.UsuarioRetorno.toInt(), QStringLiteral("Erro ao enviar e-mail de geração autom."),
                                   emailautomatico::SemApostrofos(
                                       QStringLiteral("Ocorreu um erro ao enviar o relatório agendado \nAbaixo seguem "
                                                      "maiores detalhes sobre o ocorrido:\n") +
                                       erro));
    } catch (const std::exception& e) {
      qCWarning(lcEmailTitulos).noquote() << "failure note not written:" << QString::fromUtf8(e.what());
    }
  }
  return false;
}

// Sends one reminder per salesperson, following the same pattern as the title mails but with fixed
// columns, no attachments and no marking of rows. The model text comes from FIN_PARAMETRO; the
// subject is fixed.
void TdmFuncoesGeraisServer::PreparaEmailarmazenagem(const TDataPacket& pcdsPvAux) {
  const QString assunto = QStringLiteral(" Verificar prazo de retornos de armazenagem");
  const QString modelo = FuncoesGeraisSQL::PrimeiraLinha(
                             QStringLiteral("select EMAIL_ARMAZENAGEM_CONTEUDO from FIN_PARAMETRO where EMPRESA = ? "
                                            "and REVENDA = ?"),
                             {Aplicacao ? Aplicacao->Empresa() : 0, Aplicacao ? Aplicacao->Revenda() : 0})
                             .value(0)
                             .toString();
  TClientDataSet todos;
  todos.SetData(pcdsPvAux);
  todos.Open();
  QString anterior;
  // Needed because the code is compared as text: a first row with an empty CODVENDEDOR equals the
  // initial value of anterior and would be skipped without this flag.
  bool primeiro = true;
  for (todos.First(); !todos.Eof(); todos.Next()) {
    const QString vendedor = CampoEmail(todos, "CODVENDEDOR");
    // As with the customers, rows of one salesperson must be adjacent, or that person gets a full
    // mail for each separate run.
    if (!primeiro && vendedor == anterior) continue;
    primeiro = false;
    anterior = vendedor;
    const int marcador = todos.RecNo();
    TClientDataSet c;
    c.SetData(pcdsPvAux);
    c.Open();
    QString nome;
    QString tabela = QString::fromLatin1(kInicioTabelaEmail) + CabecalhoEmail(QStringLiteral("T&#237;nota"), 115) +
                     CabecalhoEmail(QStringLiteral("serie"), 134) + CabecalhoEmail(QStringLiteral("nome"), 134) +
                     CabecalhoEmail(QStringLiteral("Data de Vencimento"), 137) +
                     CabecalhoEmail(QStringLiteral("Valor"), 126) + QStringLiteral("</tr>");
    // One pass is enough here, since no column depends on the data and the header can be written
    // beforehand.
    for (c.First(); !c.Eof(); c.Next()) {
      if (CampoEmail(c, "CODVENDEDOR") != vendedor) continue;
      nome = CampoEmail(c, "VENDEDOR");
      tabela += QStringLiteral("<tr valign=top>") + CelulaEmail(CampoEmail(c, "NUMERO_NOTA_FISCAL")) +
                CelulaEmail(CampoEmail(c, "SERIE_NOTA_FISCAL")) + CelulaEmail(CampoEmail(c, "NOME_CLIENTE")) +
                CelulaEmail(CampoEmail(c, "DTA_DEVOLUCAO")) +
                CelulaEmail(ValorEmail(c.FieldByName(QStringLiteral("TOT_NOTA_FISCAL"))->AsFloat()), true) +
                QStringLiteral("</tr>");
    }
    tabela += QStringLiteral("</table></div>");
    QString corpo = modelo;
    corpo.replace(QStringLiteral("<NOME_VENDEDOR>"), QStringLiteral("<span class=rvts1><b>") + nome +
                                                         QStringLiteral("</span></b>"),
                  Qt::CaseInsensitive);
    corpo.replace(QStringLiteral("<RELACAO_NOTAS>"), tabela, Qt::CaseInsensitive);
    QStringList para;
    {
      TSQLDataSet ds;
      ds.SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
      ds.SetCommandText(QStringLiteral("select U.EMAIL from FAT_VENDEDOR V inner join GER_USUARIO U on U.USUARIO = "
                                       "V.USUARIO where V.VENDEDOR = :VENDEDOR"));
      // An empty or non-numeric code converts to 0. The address comes from the user linked to the
      // salesperson, so one without a linked user or address gets no mail.
      ds.Params()[0].SetValue(vendedor.toInt());
      ds.Open();
      for (ds.First(); !ds.Eof(); ds.Next())
        if (const QString e = ds.Fields()[0]->AsString().trimmed(); !e.isEmpty()) para << e;
    }
    // The same addresses are passed as user and as recipients, so the reminder is sent in the
    // salesperson's own name. The result is not used, and a failed mail does not stop the loop.
    if (!para.isEmpty()) EnviaEmailsarmazenagem(assunto, corpo, para.join(QLatin1Char(';')), para.join(QLatin1Char(';')));
    todos.SetRecNo(marcador);
  }
}

// Reports failure only through its result and, for an exception, a log line; no message is written
// to the return user. Server and login still come from the scheduled-mail configuration.
bool TdmFuncoesGeraisServer::EnviaEmailsarmazenagem(const QString& pAssunto, const QString& pConteudo,
                                                    const QString& pEmailUsuario, const QString& pDestinatarios) {
  try {
    const emailautomatico::TConfig c =
        emailautomatico::LeAgenda(Aplicacao ? Aplicacao->Empresa() : 0, Aplicacao ? Aplicacao->Revenda() : 0);
    QString conteudo = pConteudo;
    conteudo.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    TMensagemEmail m;
    m.CorpoHtml = PaginaEmail(conteudo.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))));
    // Sender and reply address must be a single address, while the argument may hold several:
    // "a;b" gives a.
    const QString primeiro = pEmailUsuario.section(QLatin1Char(';'), 0, 0).trimmed();
    m.De = primeiro;
    m.NomeDe = primeiro;
    m.Data = QDateTime::currentDateTime().addSecs(3 * 3600);
    for (const QString& e : pDestinatarios.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
      if (!e.trimmed().isEmpty()) m.Para << e.trimmed();
    m.ResponderPara = primeiro;
    m.Assunto = pAssunto;
    return emailautomatico::Envia(c, m).isEmpty();
  } catch (const std::exception& e) {
    qCInfo(lcEmailTitulos).noquote() << "storage-return mail not sent:" << QString::fromUtf8(e.what());
    return false;
  }
}
