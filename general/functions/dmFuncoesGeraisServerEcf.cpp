// TdmFuncoesGeraisServer: the fiscal printer's (ECF) control file: the check before a sale is
// printed, its rewrite, when a mismatch may be repaired, and the printer's last Z reduction.
#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <cmath>

#include "core/Aplicacao.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "general/functions/dmFuncoesGeraisServerSQL.h"
#include "platform/rtl/SysUtils.h"
#include "util/MessageCallback.h"
#include "util/QelUtils.h"

namespace {

using FuncoesGeraisSQL::PrimeiraLinha;

// Both functions give 0 when there is no application object, so the queries keyed by them then
// look for company 0 and dealership 0 instead of failing here.
int EmpresaEcf() { return Aplicacao ? Aplicacao->Empresa() : 0; }
int RevendaEcf() { return Aplicacao ? Aplicacao->Revenda() : 0; }

// The control file of a printer: "Imp_" + the serial's last four characters + ".txt" in the
// folder as registered (its closing separator may be "\" or "/").
QString ArquivoControleEcf(const QString& Pasta, const QString& Serie) {
  // For example, folder "C:\ECF" and serial "BR0123456789" give "C:/ECF/Imp_6789.txt". A serial
  // shorter than four characters is used whole, and an empty folder gets no separator, so the name
  // is then relative to the current directory.
  QString pasta = Pasta.trimmed();
  pasta.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (!pasta.isEmpty() && !pasta.endsWith(QLatin1Char('/'))) pasta += QLatin1Char('/');
  return pasta + QStringLiteral("Imp_") + Serie.trimmed().right(4) + QStringLiteral(".txt");
}

// Gives the lines without their terminators, or an empty list when the file cannot be opened.
// Blank lines at the end are dropped, but one in the middle stays, because callers find each item
// by its position: serial, grand total, identity code.
QStringList LeArquivoControleEcf(const QString& Arquivo) {
  QFile f(Arquivo);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QStringList linhas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
  for (QString& l : linhas)
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
  while (!linhas.isEmpty() && linhas.constLast().isEmpty()) linhas.removeLast();
  return linhas;
}

// The grand total as the control file holds it: two decimals without the separator, left-padded
// with "0" to 18 characters (the one form both the check and the rewrite use).
QString GrandeTotalEcf(double Valor) {
  // Rounding to whole cents absorbs the binary error of the double: 0.29 * 100 is slightly under
  // 29 and truncation would give 28. So 1234.56 becomes 123456 and then "000000000000123456". A
  // number longer than 18 digits would be kept whole, not cut.
  const qint64 centavos = std::llround(Valor * 100.0);
  return QString::number(centavos).rightJustified(18, QLatin1Char('0'));
}

// The fiscal-application identity code of the program: CODIGO_MD5 of GER_DADOS_PAF_ECF for the
// session dealership's state, else "SP", else empty.
QString CodigoIdentificacaoEcf() {
  const QVariantList uf = PrimeiraLinha(QStringLiteral("SELECT UF FROM GER_REVENDA WHERE EMPRESA = ? AND REVENDA = ?"),
                                        {EmpresaEcf(), RevendaEcf()});
  // The dealership's state is tried first and "SP" second. An unknown or blank state is skipped,
  // and a state without a row falls through to "SP". A row that is found ends the search even if
  // its code is blank.
  for (const QString& estado : {uf.isEmpty() ? QString() : uf[0].toString().trimmed(), QStringLiteral("SP")}) {
    if (estado.isEmpty()) continue;
    const QVariantList l = PrimeiraLinha(QStringLiteral("SELECT CODIGO_MD5 FROM GER_DADOS_PAF_ECF WHERE UF = ?"), {estado});
    if (!l.isEmpty()) return l[0].toString().trimmed();
  }
  return QString();
}

// Amounts are compared in whole cents, so two doubles that differ only past the second decimal,
// such as 10.001 and 10.004, count as equal.
bool MesmoValorEcf(double a, double b) { return std::llround(a * 100.0) == std::llround(b * 100.0); }

}  // namespace

// Works in two queries: the date of the printer's latest reduction, then the counters of the row
// with that date. Everything is returned as text, which PodeRecomporArquivoEcfSC turns back into
// numbers for its comparison.
void TdmFuncoesGeraisServer::RetornaDadosUltimaRedZSavrel(const QString& Pimpressora, QString& PDataReducao,
                                                          QString& PUltimaContadorReducaoZ, QString& PUltimaContadorCOO,
                                                          QString& PUltimaContadorCRO, QString& PUltimaVendaBruta) {
  // The defaults are set before any query, so a printer without a reduction still returns "0" in
  // each counter and never the caller's old values.
  PUltimaContadorReducaoZ = PUltimaContadorCOO = PUltimaContadorCRO = PUltimaVendaBruta = QStringLiteral("0");
  const QVariantList ultima =
      PrimeiraLinha(QStringLiteral("SELECT MAX(DTA_REDUCAO) FROM FAT_IMP_FISCAL_REDUCAOZ WHERE EMPRESA = ? AND "
                                   "REVENDA = ? AND IMPRESSORA = ?"),
                    {EmpresaEcf(), RevendaEcf(), Pimpressora.trimmed()});
  // Zero stands for "no reduction found". It skips the second query, and PDataReducao is then
  // formatted from that zero.
  TDateTime data = 0;
  if (!ultima.isEmpty() && !ultima[0].isNull()) data = DateTimeFromQDateTime(ultima[0].toDateTime());
  if (data > 0) {
    // The date is bound exactly as the first query returned it, not from the converted value in
    // data, so no conversion can shift the moment being matched.
    const QVariantList l = PrimeiraLinha(
        QStringLiteral("SELECT CREDUCOES_Z, NUM_COO, NUM_CRO, VENDA_BRUTA FROM FAT_IMP_FISCAL_REDUCAOZ WHERE EMPRESA "
                       "= ? AND REVENDA = ? AND IMPRESSORA = ? AND DTA_REDUCAO = ?"),
        {EmpresaEcf(), RevendaEcf(), Pimpressora.trimmed(), ultima[0]});
    if (!l.isEmpty()) {
      auto texto = [](const QVariant& v) { return v.isNull() ? QStringLiteral("0") : v.toString().trimmed(); };
      PUltimaContadorReducaoZ = texto(l[0]);
      PUltimaContadorCOO = texto(l[1]);
      PUltimaContadorCRO = texto(l[2]);
      // FloatToStr writes what StrToFloatDef later reads in PodeRecomporArquivoEcfSC; change the
      // two together, since text that cannot be parsed would count there as 0.
      PUltimaVendaBruta = l[3].isNull() ? QStringLiteral("0") : FloatToStr(l[3].toDouble());
    }
  }
  PDataReducao = DateTimeToStr(data);
}

// Decides whether the control file may be rewritten from the register. PSerieOuValor tells which
// line failed the check: "S" for the serial, "V" for the grand total.
bool TdmFuncoesGeraisServer::PodeRecomporArquivoEcfSC(int PContadorReducaoZ, int PContadorCRO, double PVendaBruta,
                                                      const QString& PConteudo, const QString& PSerieOuValor,
                                                      const QString& PImpressora) {
  QString data, z, coo, cro, venda;
  RetornaDadosUltimaRedZSavrel(PImpressora, data, z, coo, cro, venda);
  // For the grand total, a registered CRO above the one of the last reduction is enough, whatever
  // the file holds: registered 3 against 2 in the last reduction allows the rewrite. Equal
  // counters go on to the stricter test below.
  if (PContadorCRO > cro.toInt() && PSerieOuValor == QLatin1String("V")) return true;
  // From here on only a blank line can be rebuilt; one with other content is a real mismatch.
  if (!PConteudo.isEmpty()) return false;
  // All three figures must agree with the last reduction. Without a reduction they are all
  // compared with 0, so a printer whose registered counters and gross sale are still zero passes.
  return PContadorReducaoZ == z.toInt() && PContadorCRO == cro.toInt() && MesmoValorEcf(PVendaBruta, StrToFloatDef(venda, 0));
}

void TdmFuncoesGeraisServer::AtualizaVendaBrutaEcf(const QString& PPastaArqCriptECF, const QString& PSerieECF,
                                                   double PGrandeTotal) {
  const QString arquivo = ArquivoControleEcf(PPastaArqCriptECF, PSerieECF);
  const QStringList atuais = LeArquivoControleEcf(arquivo);
  // A serial line already in the file is kept as it stands; the serial passed in is encrypted only
  // when that line is missing or blank. The order of the three lines is the one ImpressoraFiscalOK
  // reads by position.
  const QString serie = !atuais.isEmpty() && !atuais[0].isEmpty() ? atuais[0] : Criptografa(PSerieECF.trimmed());
  const QStringList linhas{serie, Criptografa(GrandeTotalEcf(PGrandeTotal)), CodigoIdentificacaoEcf()};
  // Written whole: a failure leaves the previous file as it was.
  QSaveFile f(arquivo);
  // The text goes to a temporary file that replaces the real one only at commit. The exception is
  // not caught in ImpressoraFiscalOK, so a failed rewrite there reaches its caller instead of
  // returning false.
  if (!f.open(QIODevice::WriteOnly))
    throw Exception(QStringLiteral("Não foi possível gravar o arquivo de controle da impressora fiscal [%1]: %2")
                        .arg(arquivo, f.errorString()));
  f.write(linhas.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
  // commit also fails if an earlier write failed, which is why the result of write is not tested
  // on its own.
  if (!f.commit())
    throw Exception(QStringLiteral("Não foi possível gravar o arquivo de controle da impressora fiscal [%1]: %2")
                        .arg(arquivo, f.errorString()));
}

// Runs the checks in a fixed order: register, file, serial, grand total, reduction of the day and
// identity code. The first one to fail ends the call. A cashier that is not a number, or has no
// printer, returns false without a message; the other refusals send a warning through the
// callback.
bool TdmFuncoesGeraisServer::ImpressoraFiscalOK(const QString& PCaixa, TDBXCallback* cbPfMensagem) {
  bool caixaOk = false;
  const int caixa = PCaixa.trimmed().toInt(&caixaOk);
  if (!caixaOk) return false;
  const QVariantList l = PrimeiraLinha(
      QStringLiteral("SELECT C.PASTA_ARQ_CRIPTOGRF_ECF, I.NUMERO_SERIE, I.VAL_GRANDE_TOTAL_ECF, I.CREDUCOES_Z, "
                     "I.NUM_CRO, I.VENDA_BRUTA, I.IMPRESSORA FROM FIN_CAIXA C INNER JOIN FAT_IMPRESSORA_FISCAL I ON "
                     "I.EMPRESA = C.EMPRESA AND I.REVENDA = C.REVENDA AND I.IMPRESSORA = C.IMPRESSORA WHERE "
                     "C.EMPRESA = ? AND C.REVENDA = ? AND C.CAIXA = ?"),
      {EmpresaEcf(), RevendaEcf(), caixa});
  // The inner join gives no row when the cashier is unknown or when its printer is not registered
  // for the same company and dealership.
  if (l.isEmpty()) return false;
  // Returns false after sending the text, so that "return aviso(...)" both warns the user and
  // refuses the printer.
  auto aviso = [cbPfMensagem](const QString& texto) {
    EnviaMensagemServidor(cbPfMensagem, QStringLiteral("mtWarning"), texto);
    return false;
  };
  const QString pasta = l[0].toString().trimmed();
  const QString serie = l[1].toString().trimmed();
  const double grandeTotal = l[2].isNull() ? 0.0 : l[2].toDouble();
  const int reducoesZ = l[3].toInt();
  const int cro = l[4].toInt();
  const double vendaBruta = l[5].toDouble();
  const QString impressora = l[6].toString().trimmed();
  // A null grand total was turned into 0 above, so null and a registered zero are both refused
  // here as not filled in.
  if (pasta.isEmpty() || serie.isEmpty() || grandeTotal == 0)
    return aviso(QStringLiteral(
        "Verifique se os seguintes campos estão preenchidos no cadastro da sua impressora fiscal:\r<Número de "
        "Série>, <Valor do grande total>, ou <Pasta do arq.criptografado  da impr.fiscal-com \"\\\" no final.> \r "
        "do cadastro do seu caixa! "));
  const QString arquivo = ArquivoControleEcf(pasta, serie);
  // Tested apart from the reading, because LeArquivoControleEcf gives an empty list for a missing
  // file too. Without this test, a missing file would look like a blank serial and could be
  // created by the repair below.
  if (!QFile::exists(arquivo))
    return aviso(QStringLiteral("[Erro 2417] Arquivo de controle com o nro. de série da impressora criptografado: "
                                "[%1] \rnão foi encontrado no diretório onde está o seu Aplicativo!\rEntre em contato "
                                "com o RC Quarn para obtê-lo,\re cole-o no diretório onde está o seu Aplicativo!\rÉ "
                                "necessário ter esta informação para impressão do cupom.")
                     .arg(arquivo));
  const QStringList linhas = LeArquivoControleEcf(arquivo);
  const QString linhaSerie = linhas.value(0);
  // The registered serial is encrypted and compared with the line as stored, so this relies on
  // Criptografa giving the same text for the same serial each time. AtualizaVendaBrutaEcf writes
  // the line in that same form.
  if (linhaSerie != Criptografa(serie)) {
    // Only a blank serial line may be repaired. A different serial is refused outright, since the
    // file may belong to another printer.
    if (linhaSerie.isEmpty() && PodeRecomporArquivoEcfSC(reducoesZ, cro, vendaBruta, QString(), QStringLiteral("S"),
                                                         impressora)) {
      AtualizaVendaBrutaEcf(pasta, serie, grandeTotal);
      return true;
    }
    return aviso(QStringLiteral("[Erro 2526] Série criptografada, lida do arquivo [%1] Série = [%2] \r\nnão é igual à "
                                "série da impressora fiscal que está sendo usada: [%3] \r\nConteúdo do arquivo [%4] "
                                "não está de acordo \r\ncom as informações da impressora fiscal que está sendo "
                                "utilizada agora! \rÉ necessário ter coerência entre as informações do arquivo "
                                "[%5]e a sua impressora fiscal.")
                     .arg(arquivo, Descriptografa(linhaSerie), serie, arquivo, arquivo));
  }
  // The total is decrypted, unlike the serial, because its plain text is also needed by the repair
  // decision and by the message. The comparison is between texts, so the padding counts: "123456"
  // does not match "000000000000123456".
  const QString valorArquivo = Descriptografa(linhas.value(1));
  const QString valorCadastro = GrandeTotalEcf(grandeTotal);
  if (valorArquivo != valorCadastro) {
    // The decrypted total goes along as content: if it is not empty, only a higher registered CRO
    // can allow the rewrite.
    if (PodeRecomporArquivoEcfSC(reducoesZ, cro, vendaBruta, valorArquivo, QStringLiteral("V"), impressora)) {
      AtualizaVendaBrutaEcf(pasta, serie, grandeTotal);
      return true;
    }
    return aviso(QStringLiteral("[Erro 2420] Valor da Grande Total (GT) criptografado, lido do arquivo [%1]  Valor = "
                                "[%2] \rnão é igual ao valor da venda bruta da impressora fiscal que está sendo "
                                "usada: [%3] \rConteúdo do arquivo [%4] não está de acordo \rcom as informações da "
                                "impressora fiscal que está sendo utilizada agora! \rÉ necessário ter coerência entre "
                                "as informações do arquivo [%5]  e a sua impressora fiscal.")
                     .arg(arquivo, valorArquivo, valorCadastro, arquivo, arquivo));
  }
  // Only the calendar day of the latest reduction matters, compared with the processing date of
  // the session and not the machine's clock. A printer without reductions passes.
  const QVariantList ultima =
      PrimeiraLinha(QStringLiteral("SELECT MAX(DTA_REDUCAO) FROM FAT_IMP_FISCAL_REDUCAOZ WHERE EMPRESA = ? AND "
                                   "REVENDA = ? AND IMPRESSORA = ?"),
                    {EmpresaEcf(), RevendaEcf(), impressora});
  if (!ultima.isEmpty() && !ultima[0].isNull() && Aplicacao &&
      ultima[0].toDateTime().date() == DateTimeToQDateTime(Aplicacao->DataProcessamento()).date())
    return aviso(QStringLiteral("Redução Z já foi emitida para o dia de hoje! Não será mais possível gerar novos "
                                "DAV´s ou Pré-vendas!"));
  // Applies only when the session uses PAF-ECF. A file without a third line reads as an empty
  // code, which matches only if CodigoIdentificacaoEcf finds none either.
  if (Aplicacao && Aplicacao->UsaPAFECF() && linhas.value(2).trimmed() != CodigoIdentificacaoEcf())
    return aviso(QStringLiteral("O código de identificação do aplicativo fiscal no arquivo [%1] não confere com o "
                                "deste programa.")
                     .arg(arquivo));
  return true;
}
