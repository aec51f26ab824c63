// The NF-e e-mail of the client module: the XML (and the DANFE PDF) of a note mailed to the
// customer through the general-functions mail object, with the dealership's settings and
// templates, and every attempt written to the e-mail log with its real outcome.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSaveFile>

#include "core/Aplicacao.h"
#include "general/dmGeral.h"
#include "nfe/NFeUtil.h"
#include "nfe/dmNotaFiscalEletronica.h"
#include "nfe/dmNotaFiscalEletronicaServer.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/ui/Dialogs.h"
#include "util/QelUtils.h"

namespace {
Q_LOGGING_CATEGORY(lcNfeEmail, "quarn.nfe.email")

const QString kEmailEnviado = QStringLiteral("E-mail enviado.");
const QString kCrLf = QStringLiteral("\r\n");

// The dealership's mail settings and templates (GER_REVENDA).
struct TConfigEmailNfe {
  // Stays false when the dealership has no GER_REVENDA row; the other fields then keep the
  // defaults below and the texts stay empty.
  bool Existe = false;
  QString EnviaEmail, Servidor, Usuario, Senha, EmailEnvio, Assunto, Mensagem, Copia, Pasta, EnviaPdf, Logo,
      EnviaTransportadora, UrlQuarnKovo;
  // Port 25 and a timeout of 10 also stand in for an unusable value in the row, see LeConfig.
  int Porta = 25;
  int TimeOut = 10;
  bool UtilizaSSL = false, RequerTLS = false, Office365 = false;
};

// Reads the settings row into a plain struct and closes the data set, so the caller can run its
// next query on the same data set while still using the settings. Flags count as set just for the
// exact text "S" after trimming.
TConfigEmailNfe LeConfig(TSQLDataSet& ds, int Empresa, int Revenda) {
  TConfigEmailNfe c;
  ds.Close();
  ds.SetCommandText(QStringLiteral(
      "select NFE_ENVIA_EMAIL, NFE_SERVIDOR_EMAIL, NFE_PORTA_EMAIL, NFE_USUARIO_EMAIL, NFE_SENHA_EMAIL, "
      "NFE_UTILIZA_SSL_EMAIL, NFE_REQUER_TLS_EMAIL, NFE_UTILIZA_OFFICE_365, READTIMEOUT, NFE_EMAIL_ENVIO, "
      "NFE_ASSUNTO_EMAIL, NFE_MENSAGEM_EMAIL, NFE_EMAIL_COPIA, PASTA_NFE_EMITIDA, NFE_ENVIA_PDF, LOGOMARCA, "
      "ENVIA_NFE_TRANSPORTADORA, URL_QUARN_KOVO from GER_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA"));
  ds.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(Empresa);
  ds.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(Revenda);
  ds.Open();
  auto t = [&ds](const char* n) { return ds.FieldByName(QLatin1String(n))->AsString(); };
  if (!ds.IsEmpty()) {
    c.Existe = true;
    c.EnviaEmail = t("NFE_ENVIA_EMAIL").trimmed();
    c.Servidor = t("NFE_SERVIDOR_EMAIL").trimmed();
    bool ok = false;
    // The port is read as text and converted here: "587" gives 587, while an empty or non-numeric
    // text makes ok false and gives 25.
    const int porta = t("NFE_PORTA_EMAIL").trimmed().toInt(&ok);
    c.Porta = ok ? porta : 25;
    c.Usuario = t("NFE_USUARIO_EMAIL").trimmed();
    const QString cifrada = t("NFE_SENHA_EMAIL").trimmed();
    // An empty password column gives an empty password directly, without a call to Descriptografa.
    c.Senha = cifrada.isEmpty() ? QString() : Descriptografa(cifrada);
    c.UtilizaSSL = t("NFE_UTILIZA_SSL_EMAIL").trimmed() == u"S";
    c.RequerTLS = t("NFE_REQUER_TLS_EMAIL").trimmed() == u"S";
    c.Office365 = t("NFE_UTILIZA_OFFICE_365").trimmed() == u"S";
    const int espera = ds.FieldByName(QStringLiteral("READTIMEOUT"))->AsInteger();
    // A timeout of 0 or less becomes 10; a value of 1 or more is taken as stored.
    c.TimeOut = espera < 1 ? 10 : espera;
    c.EmailEnvio = t("NFE_EMAIL_ENVIO").trimmed();
    // Subject and body are kept untrimmed, so blanks and line ends placed in the templates
    // survive.
    c.Assunto = t("NFE_ASSUNTO_EMAIL");
    c.Mensagem = t("NFE_MENSAGEM_EMAIL");
    c.Copia = t("NFE_EMAIL_COPIA").trimmed();
    c.Pasta = t("PASTA_NFE_EMITIDA").trimmed();
    // Callers append "/" and the file name, so the folder is brought to forward slashes without a
    // trailing one: "C:\notas\" becomes "C:/notas", and the XML path becomes
    // "C:/notas/<key>-nfe.xml".
    c.Pasta.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (c.Pasta.endsWith(QLatin1Char('/'))) c.Pasta.chop(1);
    c.EnviaPdf = t("NFE_ENVIA_PDF").trimmed();
    c.Logo = t("LOGOMARCA");
    c.EnviaTransportadora = t("ENVIA_NFE_TRANSPORTADORA").trimmed();
    c.UrlQuarnKovo = t("URL_QUARN_KOVO").trimmed();
  }
  ds.Close();
  return c;
}

// The note of the mail and what the mail needs of it.
struct TNotaEmail {
  bool Existe = false;
  // In both dates 0 means no date: AplicaModelo then writes an empty text and
  // GravaLogEnvioEmailXML stores a null.
  TDateTime DtaDocumento = 0;
  TDateTime PrevisaoEntrega = 0;
  QString Nome, B2B, Status, EnviaPdfDepartamento, NfceDanfe, NotaCupom, NumeroCupom, Serie;
  int Cliente = 0, Contato = 0, Numero = 0;
};

// The inner join on FAT_MOVIMENTO_NFE makes a note without an NF-e row count as not found, while
// the left joins keep a note whose customer, additional data or department is missing. The text
// ends inside the WHERE clause, so LeNota can append a filter that must start with " and".
const char* const kCamposNota =
    "select C.DTA_DOCUMENTO, CL.NOME, CL.CONSIDERA_NFE_B2B, C.STATUS, D.NFE_ENVIA_PDF, N.NFCE_DANFE, C.CLIENTE, "
    "C.CONTATO, C.NOTA_REFERENTE_CUPOM, C.NUMERO_CUPOM, C.NUMERO_NOTA_FISCAL, C.SERIE_NOTA_FISCAL, "
    "DA.DTA_B2B_PREVISAO_ENTREGA "
    "from FAT_MOVIMENTO_CAPA C join FAT_MOVIMENTO_NFE N on N.EMPRESA = C.EMPRESA and N.REVENDA = C.REVENDA and "
    "N.NUMERO_NOTA_FISCAL = C.NUMERO_NOTA_FISCAL and N.SERIE_NOTA_FISCAL = C.SERIE_NOTA_FISCAL and "
    "N.TIPO_TRANSACAO = C.TIPO_TRANSACAO and N.CONTADOR = C.CONTADOR "
    "left join FAT_CLIENTE CL on CL.CLIENTE = C.CLIENTE "
    "left join FAT_DADO_ADICIONAL DA on DA.EMPRESA = C.EMPRESA and DA.REVENDA = C.REVENDA and DA.CONTATO = C.CONTATO "
    "left join GER_DEPARTAMENTO D on D.EMPRESA = C.EMPRESA and D.REVENDA = C.REVENDA and D.DEPARTAMENTO = "
    "C.DEPARTAMENTO where C.EMPRESA = :EMPRESA and C.REVENDA = :REVENDA and C.TIPO_TRANSACAO = :TIPO and "
    "C.CONTADOR = :CONTADOR";

// The customer part of a note or coupon row: name, flags, status, the department's PDF choice,
// the customer and the delivery forecast.
void LeClienteNota(TSQLDataSet& ds, TNotaEmail& n) {
  // Needs an open data set standing on a row. LeNota and LeCupom share this reader, so both
  // selects must go on returning the columns it names; dropping one from either breaks that
  // caller.
  auto t = [&ds](const char* c) { return ds.FieldByName(QLatin1String(c))->AsString(); };
  TField* prev = ds.FieldByName(QStringLiteral("DTA_B2B_PREVISAO_ENTREGA"));
  n.PrevisaoEntrega = prev->IsNull() ? 0 : prev->AsDateTime();
  n.Nome = t("NOME");
  n.B2B = t("CONSIDERA_NFE_B2B").trimmed();
  n.Status = t("STATUS").trimmed();
  n.EnviaPdfDepartamento = t("NFE_ENVIA_PDF").trimmed();
  n.Cliente = ds.FieldByName(QStringLiteral("CLIENTE"))->AsInteger();
}

// Runs kCamposNota plus the caller's filter and copies the first row. With no row the result is an
// empty note: Existe false, numbers and dates 0, texts empty.
TNotaEmail LeNota(TSQLDataSet& ds, const QString& filtro, const QList<QPair<QString, QVariant>>& valores) {
  TNotaEmail n;
  ds.Close();
  ds.SetCommandText(QLatin1String(kCamposNota) + filtro);
  // The list must hold a value for EMPRESA, REVENDA, TIPO and CONTADOR from the base text as well
  // as for the names used in filtro.
  for (const auto& v : valores) ds.ParamByName(v.first).SetValue(v.second);
  ds.Open();
  if (!ds.IsEmpty()) {
    auto t = [&ds](const char* c) { return ds.FieldByName(QLatin1String(c))->AsString(); };
    n.Existe = true;
    TField* dta = ds.FieldByName(QStringLiteral("DTA_DOCUMENTO"));
    n.DtaDocumento = dta->IsNull() ? 0 : dta->AsDateTime();
    LeClienteNota(ds, n);
    n.NfceDanfe = t("NFCE_DANFE");
    n.Contato = ds.FieldByName(QStringLiteral("CONTATO"))->AsInteger();
    n.NotaCupom = t("NOTA_REFERENTE_CUPOM").trimmed();
    n.NumeroCupom = t("NUMERO_CUPOM").trimmed();
    n.Numero = ds.FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL"))->AsInteger();
    n.Serie = t("SERIE_NOTA_FISCAL");
  }
  ds.Close();
  return n;
}

// The coupon a note refers to: its customer (who must exist), flags and delivery forecast, and
// the workshop parameters' warranty transaction of the dealership (no row of either: nothing).
struct TCupomEmail {
  bool Existe = false;
  // Just the fields LeClienteNota sets are filled here; date, number, series and contact stay at
  // their defaults, so a caller must not copy the whole struct over a note.
  TNotaEmail Dados;
  QString TransacaoGarantia;
};

// Looks for the coupon under the note's own transaction and counter, with its own number and the
// fixed series 'ECF'. The joins on FAT_CLIENTE and OFI_PARAMETRO are inner ones, so a coupon
// without a customer or a dealership without workshop parameters gives Existe false.
TCupomEmail LeCupom(TSQLDataSet& ds, int Empresa, int Revenda, const QString& Transacao, int Contador, int Numero) {
  TCupomEmail c;
  ds.Close();
  ds.SetCommandText(QStringLiteral(
      "select CL.NOME, CL.CONSIDERA_NFE_B2B, C.STATUS, D.NFE_ENVIA_PDF, C.CLIENTE, DA.DTA_B2B_PREVISAO_ENTREGA, "
      "OP.TIPO_TRANSACAO_ENV_GAR from FAT_MOVIMENTO_CAPA C join FAT_CLIENTE CL on CL.CLIENTE = C.CLIENTE "
      "left join FAT_DADO_ADICIONAL DA on DA.EMPRESA = C.EMPRESA and DA.REVENDA = C.REVENDA and DA.CONTATO = "
      "C.CONTATO left join GER_DEPARTAMENTO D on D.EMPRESA = C.EMPRESA and D.REVENDA = C.REVENDA and "
      "D.DEPARTAMENTO = C.DEPARTAMENTO join OFI_PARAMETRO OP on OP.EMPRESA = C.EMPRESA and OP.REVENDA = C.REVENDA "
      "where C.EMPRESA = :EMPRESA and C.REVENDA = :REVENDA and C.TIPO_TRANSACAO = :TIPO and C.CONTADOR = :CONTADOR "
      "and C.NUMERO_NOTA_FISCAL = :NUMERO and C.SERIE_NOTA_FISCAL = 'ECF'"));
  ds.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(Empresa);
  ds.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(Revenda);
  ds.ParamByName(QStringLiteral("TIPO")).SetAsString(Transacao);
  ds.ParamByName(QStringLiteral("CONTADOR")).SetAsInteger(Contador);
  ds.ParamByName(QStringLiteral("NUMERO")).SetAsInteger(Numero);
  ds.Open();
  if (!ds.IsEmpty()) {
    c.Existe = true;
    LeClienteNota(ds, c.Dados);
    c.TransacaoGarantia = ds.FieldByName(QStringLiteral("TIPO_TRANSACAO_ENV_GAR"))->AsString().trimmed();
  }
  ds.Close();
  return c;
}

// Takes its own copy of the text because QString::replace changes the string in place. Case is
// ignored, so a template may write "@numero_nota@" as well.
QString Substitui(QString texto, const QString& de, const QString& para) {
  return texto.replace(de, para, Qt::CaseInsensitive);
}

// The placeholders of the templates (the body also gets its line breaks).
QString AplicaModelo(QString texto, bool corpo, int numero, TDateTime data, const QString& chave, const QString& nome) {
  // The body's customer placeholder is first widened to make room for the carrier, then the name
  // goes in at the end. "Para: @NOME_CLIENTE@" with the name "X" leaves here as "Para: X /
  // @NOME_TRANSPORTADOR@"; EnviaEmailNFe must later fill or remove that rest. With corpo false
  // neither this nor the line-break marks are touched.
  if (corpo) {
    texto = Substitui(texto, QStringLiteral("@NOME_CLIENTE@"), QStringLiteral("@NOME_CLIENTE@ / @NOME_TRANSPORTADOR@"));
    texto = Substitui(texto, QStringLiteral("<@#>"), QStringLiteral("\n"));
    texto = Substitui(texto, QStringLiteral("<@$>"), QStringLiteral("\r"));
  }
  // These placeholders serve subject and body alike. A date of 0 removes "@DATA_EMISSAO@" instead
  // of printing the zero date.
  texto = Substitui(texto, QStringLiteral("@NUMERO_NOTA@"), QString::number(numero));
  texto = Substitui(texto, QStringLiteral("@DATA_EMISSAO@"),
                    data > 0 ? FormatDateTime(QStringLiteral("dd/mm/yyyy"), data, FormatSettings()) : QString());
  texto = Substitui(texto, QStringLiteral("@CHAVE_NOTA@"), chave);
  texto = Substitui(texto, QStringLiteral("@NOME_CLIENTE@"), nome);
  return texto;
}

// The body as the lines of the message (any of CR LF, LF or CR ends a line).
QStringList LinhasCorpo(const QString& corpo) { return corpo.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))); }

// Splits at ";" or "," and drops blank entries: "a; b,, c" gives a, b and c. Trimming happens
// after the split, so a part made of blanks alone is left out as well.
QStringList ListaEnderecos(const QString& texto) {
  QStringList r;
  for (const QString& e : texto.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
    if (!e.trimmed().isEmpty()) r << e.trimmed();
  return r;
}

// The outcome text of a failed send: an SMTP refusal in the system's form, else the mail
// object's text. The password never appears in it (the mail object keeps it out).
QString TextoFalhaEnvio(const QString& erro, const QString& destinatarios, const QString& servidor) {
  // Matches a free-standing three-digit number from 200 to 599. In "535 5.7.8 rejected" it finds
  // 535, since the single digits of 5.7.8 do not fit.
  static const QRegularExpression codigo(QStringLiteral("\\b([2-5][0-9][0-9])\\b"));
  const QRegularExpressionMatch m = codigo.match(erro);
  // Without such a number there is no server reply to lay out, so the mail object's text is
  // returned unchanged.
  if (!m.hasMatch()) return erro;
  const QString c = m.captured(1);
  // The block lists recipients, server, code and full error text, one per line. Code 250 adds a
  // hint about the recipient's address, 530 and 535 one about the dealership's mail settings;
  // other codes get no hint.
  QString t = QStringLiteral("Endereço de e-mail: ") + destinatarios + kCrLf +
              QStringLiteral("Resposta do Servidor: ") + servidor + kCrLf + QStringLiteral("Código: ") + c + kCrLf +
              QStringLiteral("Descricao: ") + erro.trimmed();
  if (c == u"250")
    t += kCrLf + QStringLiteral("Solução: Verifique o endereço do destinatário.");
  else if (c == u"530" || c == u"535")
    t += kCrLf + QStringLiteral("Solução: Verifique a configuração de e-mail do cadastro de Empresa/Revenda.");
  return t;
}

// A note's access key is 44 digits; nothing else may become a file name.
bool ChaveValida(const QString& chave) {
  // The key is tested untrimmed, so 44 digits with a blank around them are refused. The loop
  // compares with '0' to '9' directly, so digit characters of other scripts do not pass.
  if (chave.size() != 44) return false;
  for (QChar c : chave)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// Holds UTF-8 bytes because of the accents; users must convert it with QString::fromUtf8, as a
// Latin-1 conversion would garble them.
const char kChaveInvalida[] = "E-mail não enviado.(Chave de acesso inválida: não tem 44 dígitos.)";

// The folder where the correction letter's XML is written, with the executable's folder as
// fallback.
QString PastaPrograma() {
  const QString p = Aplicacao ? Aplicacao->PastaPrograma() : QString();
  return p.isEmpty() ? QCoreApplication::applicationDirPath() : p;
}

// A file that cannot be opened gives an empty text, the same as an empty file. The callers test
// that the file exists beforehand, because this result cannot tell them.
QString LeTexto(const QString& arquivo) {
  QFile f(arquivo);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

// Builds one mail in IdMsg and sends it: note, coupon data, settings, texts, attachments, carrier,
// then sending. Each return goes through finaliza, which sets FOcorrenciaEmail and writes the log
// row. True also covers the cases where there was nothing to send or the setting is off, so a
// caller that must know whether a mail left has to read FOcorrenciaEmail.
bool TdmNotaFiscalEletronica::EnviaEmailNFe(int PEmpresa, int PRevenda, int PNumeroNota, int PContador,
                                            const QString& PSerie, const QString& PTransacao, const QString& PChaveNFe,
                                            const QString& PDestinatario, bool PAlteraDestinatario, bool PEnviar,
                                            const QByteArray& PXmlEnvioEventoCarta, const QString& PCartaPDF) {
  TCursorGuard cursor;
  TEmailQuarnObject email;
  // One data set serves LeNota, LeCupom, LeConfig, the carrier query, SalvarDanfePDF and the log
  // insert. Each closes it and sets its own text, so nothing may be read from an earlier row after
  // calling one of them.
  TSQLDataSet& ds = *FServidor->sdsAux1NFE;
  QString ocorrencia;
  QString arquivoPdf;
  bool resultado = true;
  // Number and series start as the parameters and are replaced by those of the row when the note
  // is found by its access key; templates, carrier query and log use these copies.
  int numero = PNumeroNota;
  QString serie = PSerie;
  TNotaEmail nota;
  // Captures by reference, so it sees the number, series, customer and outcome as they stand when
  // it is called. An empty ocorrencia is logged as a sent mail, so a path that did not send must
  // set the text first. It also deletes the temporary DANFE, which has to exist until the send is
  // over.
  auto finaliza = [&](bool r) {
    if (!arquivoPdf.isEmpty()) QFile::remove(arquivoPdf);
    FOcorrenciaEmail = ocorrencia.isEmpty() ? kEmailEnviado : ocorrencia;
    GravaLogEnvioEmailXML(PEmpresa, PRevenda, numero, nota.Cliente, nota.DtaDocumento, serie, PDestinatario,
                          FOcorrenciaEmail);
    return r;
  };

  // 1. Recipients to be altered and sending declined.
  if (PAlteraDestinatario && !PEnviar) {
    ocorrencia = QStringLiteral("E-mail não enviado.(Envio cancelado.)");
    return finaliza(false);
  }
  // 2. Nothing to send without a key or a recipient.
  if (PChaveNFe.trimmed().isEmpty() || PDestinatario.trimmed().isEmpty()) {
    ocorrencia = PChaveNFe.trimmed().isEmpty() ? QStringLiteral("E-mail não enviado.(NF-e sem chave de acesso.)")
                                               : QStringLiteral("E-mail não enviado.(Nenhum destinatário informado.)");
    // Missing data is no error to the caller: the result is true, with the reason in the log row
    // and in FOcorrenciaEmail.
    return finaliza(true);
  }
  // The key names the files read and written below: anything but 44 digits is refused here.
  if (!ChaveValida(PChaveNFe)) {
    ocorrencia = QString::fromUtf8(kChaveInvalida);
    return finaliza(false);
  }
  // The normalised list feeds the message and the failure text; the log keeps PDestinatario as it
  // was passed in.
  QString destinatarios = PDestinatario;
  destinatarios.replace(QLatin1Char(';'), QLatin1Char(','));

  try {
    // 3. The note.
    const bool ecf = PSerie == u"ECF";
    QList<QPair<QString, QVariant>> valores = {{QStringLiteral("EMPRESA"), PEmpresa},
                                               {QStringLiteral("REVENDA"), PRevenda},
                                               {QStringLiteral("TIPO"), PTransacao},
                                               {QStringLiteral("CONTADOR"), PContador}};
    // A coupon (series ECF) is found by number and series, any other note by its access key. The
    // parameter names added here must match the filter passed to LeNota.
    if (ecf) {
      valores << qMakePair(QStringLiteral("NUMERO"), QVariant(PNumeroNota))
              << qMakePair(QStringLiteral("SERIE"), QVariant(PSerie));
      nota =
          LeNota(ds, QStringLiteral(" and C.NUMERO_NOTA_FISCAL = :NUMERO and C.SERIE_NOTA_FISCAL = :SERIE"), valores);
    } else {
      valores << qMakePair(QStringLiteral("CHAVE"), QVariant(PChaveNFe));
      nota = LeNota(ds, QStringLiteral(" and C.NFE_CHAVE_ACESSO = :CHAVE"), valores);
      // When no row is found the parameters stay in use and the mail goes on with an empty
      // customer name and no date.
      if (nota.Existe) {
        numero = nota.Numero;
        serie = nota.Serie;
      }
    }
    // 4. A note of a coupon: the coupon's customer and flags.
    bool fornecedorAutomotivo = false;
    // When the note stands for a coupon, customer, status, flags and delivery forecast come from
    // the coupon. Issue date, contact, number and the stored DANFE remain the note's own.
    if (nota.NotaCupom == u"S" && !nota.NumeroCupom.isEmpty()) {
      const TCupomEmail cupom = LeCupom(ds, PEmpresa, PRevenda, PTransacao, PContador, nota.NumeroCupom.toInt());
      if (cupom.Existe) {
        nota.Nome = cupom.Dados.Nome;
        nota.Status = cupom.Dados.Status;
        nota.B2B = cupom.Dados.B2B;
        nota.Cliente = cupom.Dados.Cliente;
        nota.EnviaPdfDepartamento = cupom.Dados.EnviaPdfDepartamento;
        nota.PrevisaoEntrega = cupom.Dados.PrevisaoEntrega;
        // True when the dealership's warranty transaction is the one being mailed; it matters
        // later as an argument to MontaNfeProcB2B.
        fornecedorAutomotivo = cupom.TransacaoGarantia == PTransacao;
      }
    }

    // 5. The dealership's settings.
    const TConfigEmailNfe cfg = LeConfig(ds, PEmpresa, PRevenda);
    // This also catches a dealership without a settings row, because EnviaEmail is then empty. The
    // method ends here with true, before IdMsg is touched.
    if (cfg.EnviaEmail != u"S") {
      ocorrencia = QStringLiteral("E-mail não enviado.(Parâmentro <Envia E-Mail da NF-e> desmarcado.)");
      return finaliza(true);
    }

    // 6. The message.
    IdMsg = TMensagemEmail();
    // The body stays in a local text for now, since the carrier's name is known only in step 10.
    // It goes into IdMsg.Corpo just before sending.
    QString corpo = AplicaModelo(cfg.Mensagem, true, numero, nota.DtaDocumento, PChaveNFe, nota.Nome);
    IdMsg.De = cfg.EmailEnvio;
    IdMsg.NomeDe = cfg.EmailEnvio;
    IdMsg.ResponderPara = cfg.EmailEnvio;
    QString assunto = cfg.Assunto;
    // The prefix is added before AplicaModelo runs, so placeholders in the subject are still
    // filled. The subject is handled with corpo false and gets no carrier part, which nothing
    // would clean up there.
    if (!PXmlEnvioEventoCarta.isEmpty()) assunto = QStringLiteral("Carta de correção - ") + assunto;
    IdMsg.Assunto = AplicaModelo(assunto, false, numero, nota.DtaDocumento, PChaveNFe, nota.Nome);
    IdMsg.Para = ListaEnderecos(destinatarios);
    if (!cfg.Copia.isEmpty()) IdMsg.Cc = ListaEnderecos(cfg.Copia);

    // 7. A correction letter: the letter and its PDF only.
    QString status = nota.Status;
    if (!PXmlEnvioEventoCarta.isEmpty()) {
      const QDateTime agora = QDateTime::currentDateTime();
      // The name joins date, time and key. The formats come from FormatSettings and may contain
      // "/" and ":", which would split the path or be refused by Windows, so both are removed
      // before the folder is put in front. With dd/mm/yyyy and hh:mm the stamp becomes
      // ddmmyyyyhhmm.
      QString nome = QStringLiteral("Carta_Correcao_") +
                     FormatDateTime(FormatSettings().ShortDateFormat, DateTimeFromQDateTime(agora), FormatSettings()) +
                     FormatDateTime(FormatSettings().ShortTimeFormat, DateTimeFromQDateTime(agora), FormatSettings()) +
                     QStringLiteral("_") + PChaveNFe + QStringLiteral(".xml");
      nome.remove(QLatin1Char(':'));
      nome.remove(QLatin1Char('/'));
      const QString arquivo = QDir(PastaPrograma()).filePath(nome);
      QFile f(arquivo);
      // A short write counts as a failure as well, so a cut-off letter is not attached; the
      // exception ends the send before any mail leaves.
      if (!f.open(QIODevice::WriteOnly) || f.write(PXmlEnvioEventoCarta) != PXmlEnvioEventoCarta.size())
        throw EInOutError(QStringLiteral("Não foi possível gravar a carta de correção em [%1].").arg(arquivo));
      // Closing flushes the buffered bytes to disk, so the file is complete when the mail is built
      // from its path.
      f.close();
      IdMsg.Anexos << TAnexoEmail{arquivo, {}, {}};
      if (!PCartaPDF.isEmpty()) IdMsg.Anexos << TAnexoEmail{PCartaPDF, {}, {}};
      // Replaces the note's real status with "R", which skips both the NF-e XML and the
      // cancellation branch. A letter for a note with status "C" therefore still goes out without
      // the cancellation XML.
      status = QStringLiteral("R");
    }
    // A DANFE that cannot be made does not stop the mail: its reason waits here and is added to
    // the outcome after a successful send.
    QString avisoPdf;
    if (status != u"C" && status != u"R") {
      // 8. The NF-e XML and, when set, its DANFE.
      const QString arquivoXml = cfg.Pasta + QStringLiteral("/") + PChaveNFe + QStringLiteral("-nfe.xml");
      // Without the XML nothing is sent. This path returns early and bypasses the common error
      // dialog at the end, which is why it shows its own message.
      if (!QFile::exists(arquivoXml)) {
        ocorrencia = QStringLiteral("Arquivo XML da NF-e não encontrado no PATH: <") + arquivoXml + QStringLiteral(">");
        MessageDlg(ocorrencia, mtError, mbOKOnly);
        return finaliza(false);
      }
      QString anexoXml = arquivoXml;
      if (nota.B2B == u"S") {
        // A B2B customer gets the nfeProcB2B document, kept in a B2B folder of the working folder
        // (never over the stored XML).
        QString b2b;
        // An empty result leaves anexoXml on the stored file, so the customer then gets the
        // ordinary XML. The coupon's delivery forecast and warranty flag from step 4 go in here.
        MontaNfeProcB2B(LeTexto(arquivoXml), fornecedorAutomotivo, b2b, nota.PrevisaoEntrega);
        if (!b2b.isEmpty()) {
          const QString base =
              Aplicacao && !Aplicacao->PastaTrabalho().isEmpty() ? Aplicacao->PastaTrabalho() : QDir::currentPath();
          const QString pastaB2B = QDir(base).filePath(QStringLiteral("B2B"));
          QDir().mkpath(pastaB2B);
          // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed
          // write does not leave a half-written XML under the final name.
          QSaveFile f(QDir(pastaB2B).filePath(PChaveNFe + QStringLiteral("-nfe.xml")));
          if (!f.open(QIODevice::WriteOnly) || f.write(b2b.toUtf8()) < 0 || !f.commit())
            throw EInOutError(QStringLiteral("Não foi possível gravar o XML B2B em [%1].").arg(f.fileName()));
          anexoXml = f.fileName();
        }
      }
      IdMsg.Anexos << TAnexoEmail{anexoXml, {}, {}};
      // Both the dealership and the note's department must say "S"; a note without a department
      // row gets no PDF.
      if (cfg.EnviaPdf == u"S" && nota.EnviaPdfDepartamento == u"S") {
        QString pdf;
        // The DANFE is made from the stored XML, not from the B2B document that may be attached.
        // On failure SalvarDanfePDF has already warned the user and left its reason in FErroDanfe.
        if (SalvarDanfePDF(LeTexto(arquivoXml), nota.NfceDanfe, cfg.Logo, PChaveNFe, pdf)) {
          // Remembered just so that finaliza deletes the file, on success and on a failed send
          // alike.
          arquivoPdf = pdf;
          IdMsg.Anexos << TAnexoEmail{pdf, {}, QStringLiteral("application/pdf")};
        } else {
          avisoPdf = FErroDanfe;
        }
      }
    } else if (status == u"C") {
      // 9. A cancelled note: its cancellation XML.
      const QString arquivoCan = cfg.Pasta + QStringLiteral("/") + PChaveNFe + QStringLiteral("-can.xml");
      if (!QFile::exists(arquivoCan)) {
        ocorrencia = QStringLiteral("Arquivo XML de cancelamento da NF-e não encontrado no PATH: <") + arquivoCan +
                     QStringLiteral(">");
        MessageDlg(ocorrencia, mtError, mbOKOnly);
        return finaliza(false);
      }
      IdMsg.Anexos << TAnexoEmail{arquivoCan, {}, {}};
    }

    // 10. The carrier in copy.
    if (cfg.EnviaTransportadora == u"S") {
      ds.Close();
      ds.SetCommandText(QStringLiteral(
          "select CL.NOME, CL.E_MAIL_TRABALHO, CL.E_MAIL_CASA from FAT_MOVIMENTO_CAPA C join FAT_DADO_ADICIONAL DA on "
          "DA.EMPRESA = C.EMPRESA and DA.REVENDA = C.REVENDA and DA.CONTATO = C.CONTATO join FAT_CLIENTE CL on "
          "CL.CLIENTE = DA.TRANSPORTADOR where C.EMPRESA = :EMPRESA and C.REVENDA = :REVENDA and "
          "C.NUMERO_NOTA_FISCAL = :NUMERO and C.SERIE_NOTA_FISCAL = :SERIE and C.TIPO_TRANSACAO = :TIPO and "
          "C.CONTADOR = :CONTADOR"));
      // For a note that refers to a coupon the carrier is taken from the coupon's row, found by
      // the coupon number and series ECF; otherwise from the note's own number and series.
      const bool cupom = nota.NotaCupom == u"S" && !nota.NumeroCupom.isEmpty();
      ds.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(PEmpresa);
      ds.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(PRevenda);
      ds.ParamByName(QStringLiteral("NUMERO")).SetAsInteger(cupom ? nota.NumeroCupom.toInt() : numero);
      ds.ParamByName(QStringLiteral("SERIE")).SetAsString(cupom ? QStringLiteral("ECF") : serie);
      ds.ParamByName(QStringLiteral("TIPO")).SetAsString(PTransacao);
      ds.ParamByName(QStringLiteral("CONTADOR")).SetAsInteger(PContador);
      ds.Open();
      // The query's inner joins give no row when the note has no carrier; the body's carrier part
      // is then removed below.
      if (!ds.IsEmpty()) {
        const QString trabalho = ds.FieldByName(QStringLiteral("E_MAIL_TRABALHO"))->AsString().trimmed();
        const QString casa = ds.FieldByName(QStringLiteral("E_MAIL_CASA"))->AsString().trimmed();
        // The work address is preferred and the home address is the fallback. With neither, nobody
        // is added to the copies, but the carrier's name still goes into the body.
        const QString endereco = !trabalho.isEmpty() ? trabalho : casa;
        if (!endereco.isEmpty()) IdMsg.Cc << endereco;
        // The blank before the placeholder goes with it, so the name line ends clean.
        const QString transportador =
            kCrLf + QStringLiteral("Transportador: ") + ds.FieldByName(QStringLiteral("NOME"))->AsString();
        // Turns "X / @NOME_TRANSPORTADOR@" into "X", a line break and "Transportador: " with the
        // name. The second call covers a template that has the slash without a blank before it.
        corpo = Substitui(corpo, QStringLiteral(" / @NOME_TRANSPORTADOR@"), transportador);
        corpo = Substitui(corpo, QStringLiteral("/ @NOME_TRANSPORTADOR@"), transportador);
      }
      ds.Close();
    }
    // Removes the carrier part that AplicaModelo put in when the setting is off or no carrier was
    // found; after a successful replacement there is nothing left to match. It must run before the
    // body is split into lines.
    corpo = Substitui(corpo, QStringLiteral(" / @NOME_TRANSPORTADOR@"), QString());
    corpo = Substitui(corpo, QStringLiteral("/ @NOME_TRANSPORTADOR@"), QString());
    // The split counts CR LF as one break, so the carrier's line adds no empty line before it.
    IdMsg.Corpo = LinhasCorpo(corpo);

    // 11. Sending.
    const bool enviado = cfg.Office365
                             ? email.Enviar365(cfg.Servidor, cfg.Usuario, cfg.Senha, cfg.Porta, IdMsg, cfg.TimeOut,
                                               PEmpresa, PRevenda, Aplicacao ? Aplicacao->APIQuarnKovo() : QString())
                             : email.Enviar(cfg.Servidor, cfg.Usuario, cfg.Senha, cfg.Porta, cfg.UtilizaSSL, IdMsg,
                                            cfg.TimeOut, cfg.RequerTLS);
    // On a refusal the reason comes from email.MensagemErro, whichever of the two send methods
    // ran. The history row is then skipped, while the log row is still written by finaliza.
    if (!enviado) {
      ocorrencia = TextoFalhaEnvio(email.MensagemErro, destinatarios, cfg.Servidor);
      resultado = false;
    } else {
      // 12. The NF-e history of the sent mail.
      const QStringList todos = IdMsg.Para;
      IdMsg = TMensagemEmail();
      ds.Close();
      ds.SetCommandText(QStringLiteral(
          "insert into GER_NFE_HISTORICO (CHAVE_ACESSO, DTA_MOVIMENTO, DES_MOVIMENTO, USUARIO, DES_OBSERVACAO, TIPO) "
          "values (:CHAVE, :DTA, :DES, 0, :OBS, 'E')"));
      ds.ParamByName(QStringLiteral("CHAVE")).SetAsString(PChaveNFe);
      ds.ParamByName(QStringLiteral("DTA")).SetAsDateTime(DateTimeFromQDateTime(QDateTime::currentDateTime()));
      ds.ParamByName(QStringLiteral("DES")).SetAsString(QStringLiteral("Envio de email da NFe"));
      ds.ParamByName(QStringLiteral("OBS"))
          .SetAsString(QStringLiteral("Destinatário(s): ") + todos.join(QLatin1Char(',')));
      ds.ExecSQL();
      // The mail did go out, so the result stays true; this text takes the place of the plain sent
      // message in the log.
      if (!avisoPdf.isEmpty()) ocorrencia = QStringLiteral("E-mail enviado sem o DANFE em PDF: ") + avisoPdf;
    }
  } catch (const std::exception& e) {
    // An exception from the steps above becomes the outcome text, read as UTF-8, and passes
    // through the same dialog and log as a refused send.
    ocorrencia = QString::fromUtf8(e.what());
    resultado = false;
  }
  // Reached after a refused send or an exception; the early returns above have gone through
  // finaliza already and do not come here.
  if (!resultado) {
    qCWarning(lcNfeEmail).noquote() << "NF-e" << PChaveNFe << ":" << ocorrencia;
    MessageDlg(ocorrencia.isEmpty() ? QStringLiteral("E-mail não enviado. Verifique as configurações") : ocorrencia,
               mtError, mbOKOnly);
  }
  return finaliza(resultado);
}

// Sends two mails in a row: the XML to PDestinatario, then the DANFE alone to PDestinatarioPdf.
// The settings EnviaEmail, EnviaPdf and Copia play no part here, nor do the B2B document and the
// carrier. True from the sending part means that both mails went out.
bool TdmNotaFiscalEletronica::EnviaEmailNFePDF(int PEmpresa, int PRevenda, int PNumeroNota, int PContador,
                                               const QString& PSerie, const QString& PTransacao,
                                               const QString& PChaveNFe, const QString& PDestinatario,
                                               const QString& PDestinatarioPdf) {
  TCursorGuard cursor;
  TEmailQuarnObject email;
  TSQLDataSet& ds = *FServidor->sdsAux1NFE;
  QString ocorrencia;
  QString arquivoPdf;
  TNotaEmail nota;
  // Works like its counterpart in EnviaEmailNFe, but writes a single log row for both mails, with
  // the number and series as passed in and the XML recipients as address.
  auto finaliza = [&](bool r) {
    if (!arquivoPdf.isEmpty()) QFile::remove(arquivoPdf);
    FOcorrenciaEmail = ocorrencia.isEmpty() ? kEmailEnviado : ocorrencia;
    GravaLogEnvioEmailXML(PEmpresa, PRevenda, PNumeroNota, nota.Cliente, nota.DtaDocumento, PSerie, PDestinatario,
                          FOcorrenciaEmail);
    return r;
  };
  // All three values are required, and a missing one gives false, where EnviaEmailNFe returns true
  // for a missing key or recipient.
  if (PChaveNFe.trimmed().isEmpty() || PDestinatario.trimmed().isEmpty() || PDestinatarioPdf.trimmed().isEmpty()) {
    ocorrencia = QStringLiteral("E-mail não enviado.(Chave de acesso ou destinatários não informados.)");
    return finaliza(false);
  }
  if (!ChaveValida(PChaveNFe)) {
    ocorrencia = QString::fromUtf8(kChaveInvalida);
    return finaliza(false);
  }
  QString para = PDestinatario, paraPdf = PDestinatarioPdf;
  para.replace(QLatin1Char(';'), QLatin1Char(','));
  paraPdf.replace(QLatin1Char(';'), QLatin1Char(','));
  bool resultado = true;
  try {
    // The note is looked up by number and series for all series; the access key serves the
    // templates and file names.
    nota = LeNota(ds, QStringLiteral(" and C.NUMERO_NOTA_FISCAL = :NUMERO and C.SERIE_NOTA_FISCAL = :SERIE"),
                  {{QStringLiteral("EMPRESA"), PEmpresa},
                   {QStringLiteral("REVENDA"), PRevenda},
                   {QStringLiteral("TIPO"), PTransacao},
                   {QStringLiteral("CONTADOR"), PContador},
                   {QStringLiteral("NUMERO"), PNumeroNota},
                   {QStringLiteral("SERIE"), PSerie}});
    const TConfigEmailNfe cfg = LeConfig(ds, PEmpresa, PRevenda);
    IdMsg = TMensagemEmail();
    // The line-break marks are replaced here because AplicaModelo runs with corpo false, which
    // keeps the carrier placeholder out of a body that has no step to resolve it.
    QString corpo = Substitui(cfg.Mensagem, QStringLiteral("<@#>"), QStringLiteral("\n"));
    corpo = Substitui(corpo, QStringLiteral("<@$>"), QStringLiteral("\r"));
    corpo = AplicaModelo(corpo, false, PNumeroNota, nota.DtaDocumento, PChaveNFe, nota.Nome);
    IdMsg.De = IdMsg.NomeDe = IdMsg.ResponderPara = cfg.EmailEnvio;
    IdMsg.Assunto = AplicaModelo(cfg.Assunto, false, PNumeroNota, nota.DtaDocumento, PChaveNFe, nota.Nome);
    IdMsg.Corpo = LinhasCorpo(corpo);
    IdMsg.Para = ListaEnderecos(para);
    if (nota.Status == u"C" || nota.Status == u"R") {
      // The call ends with true although nothing was mailed; the reason is in FOcorrenciaEmail and
      // the log.
      ocorrencia = QStringLiteral("E-mail não enviado.(NF-e cancelada ou com carta de correção.)");
      return finaliza(true);
    }
    const QString arquivoXml = cfg.Pasta + QStringLiteral("/") + PChaveNFe + QStringLiteral("-nfe.xml");
    if (!QFile::exists(arquivoXml)) {
      ocorrencia = QStringLiteral("Arquivo XML da NF-e não encontrado no PATH: <") + arquivoXml + QStringLiteral(">");
      MessageDlg(ocorrencia, mtError, mbOKOnly);
      return finaliza(false);
    }
    IdMsg.Anexos << TAnexoEmail{arquivoXml, {}, {}};
    // The first mail uses the service address from the dealership's row, with the replacement
    // below applied; the second uses the one from Aplicacao. It matters just for the Office 365
    // way of sending, as Enviar does not take it.
    QString api = cfg.UrlQuarnKovo;
    api.replace(QStringLiteral("QuarnKovoPrincipal"), QStringLiteral("QuarnKovo"));
    // Holds IdMsg by reference, so the second call sends the message as changed in between, with
    // the same server, account and timeout.
    auto envia = [&](const QString& apiQuarn) {
      return cfg.Office365 ? email.Enviar365(cfg.Servidor, cfg.Usuario, cfg.Senha, cfg.Porta, IdMsg, cfg.TimeOut,
                                             PEmpresa, PRevenda, apiQuarn)
                           : email.Enviar(cfg.Servidor, cfg.Usuario, cfg.Senha, cfg.Porta, cfg.UtilizaSSL, IdMsg,
                                          cfg.TimeOut, cfg.RequerTLS);
    };
    // When the XML mail fails, the DANFE mail is not tried.
    if (!envia(api)) {
      ocorrencia = TextoFalhaEnvio(email.MensagemErro, para, cfg.Servidor);
      resultado = false;
    } else {
      // The second mail: the DANFE PDF alone.
      IdMsg.Corpo.clear();
      // Sender and subject carry over from the first mail; recipients, body, copies and
      // attachments are replaced, so the XML does not reach the PDF recipients.
      IdMsg.Para = ListaEnderecos(paraPdf);
      IdMsg.Cc.clear();
      IdMsg.Anexos.clear();
      QString pdf;
      if (!SalvarDanfePDF(LeTexto(arquivoXml), nota.NfceDanfe, cfg.Logo, PChaveNFe, pdf)) {
        // The XML mail has already left at this point, so the text says which half succeeded while
        // the result is false. The same holds for a refused second mail.
        ocorrencia = QStringLiteral("E-mail do XML enviado; DANFE em PDF não enviado: ") + FErroDanfe;
        resultado = false;
      } else {
        arquivoPdf = pdf;
        IdMsg.Anexos << TAnexoEmail{pdf, {}, QStringLiteral("application/pdf")};
        if (!envia(Aplicacao ? Aplicacao->APIQuarnKovo() : QString())) {
          ocorrencia = QStringLiteral("E-mail do XML enviado; e-mail do DANFE não enviado: ") +
                       TextoFalhaEnvio(email.MensagemErro, paraPdf, cfg.Servidor);
          resultado = false;
        }
      }
      // The member message is emptied once the second step is over, whatever its outcome; after a
      // failed first mail it keeps its content until the next call starts a new one.
      IdMsg = TMensagemEmail();
    }
  } catch (const std::exception& e) {
    ocorrencia = QString::fromUtf8(e.what());
    resultado = false;
  }
  if (!resultado)
    MessageDlg(ocorrencia.isEmpty() ? QStringLiteral("E-mail não enviado. Verifique as configurações") : ocorrencia,
               mtError, mbOKOnly);
  return finaliza(resultado);
}

// Writes one row to GER_LOG_ENVIO_XML. Both mail methods call it from finaliza, for skipped and
// failed sends as well as for good ones. It has no handler of its own, so a missing dmGeral or a
// failed insert reaches the caller as an exception.
void TdmNotaFiscalEletronica::GravaLogEnvioEmailXML(int pEmpresa, int pRevenda, int pNroNota, int pCliente,
                                                    TDateTime pDataDocumento, const QString& pSerie,
                                                    const QString& pEmail, const QString& pOcorrencia) {
  TSQLConnection* con = FServidor->FSQLConnection;
  if (!dmGeral) throw Exception(QStringLiteral("Módulo geral não criado: numeração do log de e-mail indisponível."));
  // With a transaction open on the server's connection the sequence number is drawn through that
  // connection; otherwise, or without a connection, the variant that takes no connection is used.
  const int sequencia =
      con && con->InTransaction()
          ? dmGeral->BuscaProximoNumeroTran(con, 1, 1, QStringLiteral("GER_LOG_ENVIO_XML"), QStringLiteral("SEQUENCIA"),
                                            1)
          : dmGeral->BuscaProximoNumero(1, 1, QStringLiteral("GER_LOG_ENVIO_XML"), QStringLiteral("SEQUENCIA"), 1);
  // Taken after the number has been drawn. It is the same shared data set the mail methods use, so
  // their rows are gone after this call.
  TSQLDataSet& ds = *FServidor->sdsAux1NFE;
  ds.Close();
  ds.SetCommandText(QStringLiteral(
      "insert into GER_LOG_ENVIO_XML (SEQUENCIA, EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
      "DTA_EMISSAO_NOTA_FISCAL, DTA_ENVIO_EMAIL, CLIENTE, E_MAIL, OCORRENCIA_ENVIO) values (:SEQUENCIA, :EMPRESA, "
      ":REVENDA, :NUMERO, :SERIE, :DTA_EMISSAO, :DTA_ENVIO, :CLIENTE, :E_MAIL, :OCORRENCIA)"));
  ds.ParamByName(QStringLiteral("SEQUENCIA")).SetAsInteger(sequencia);
  ds.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(pEmpresa);
  ds.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(pRevenda);
  ds.ParamByName(QStringLiteral("NUMERO")).SetAsInteger(pNroNota);
  ds.ParamByName(QStringLiteral("SERIE")).SetAsString(pSerie);
  // A date of 0 means the note was not found or has no date, and is stored as null instead of the
  // zero date.
  if (pDataDocumento > 0)
    ds.ParamByName(QStringLiteral("DTA_EMISSAO")).SetAsDate(pDataDocumento);
  else
    ds.ParamByName(QStringLiteral("DTA_EMISSAO")).SetValue(QVariant());
  ds.ParamByName(QStringLiteral("DTA_ENVIO")).SetAsDateTime(DateTimeFromQDateTime(QDateTime::currentDateTime()));
  ds.ParamByName(QStringLiteral("CLIENTE")).SetAsInteger(pCliente);
  // Address and outcome are cut to 1000 and 4000 characters, so a long recipient list or server
  // reply is shortened in the log; FOcorrenciaEmail keeps the full text.
  ds.ParamByName(QStringLiteral("E_MAIL")).SetAsString(pEmail.left(1000));
  ds.ParamByName(QStringLiteral("OCORRENCIA")).SetAsString(pOcorrencia.left(4000));
  ds.ExecSQL();
}
