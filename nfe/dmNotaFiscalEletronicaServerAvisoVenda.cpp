// The vehicle sale notice to the car maker (VerificaAvisoDeVenda, GravaAvisoDeVenda) and the SQL
// value helper AddSQL.
#include <QBuffer>
#include <QDate>
#include <QTemporaryFile>
#include <cmath>

#include "core/Aplicacao.h"
#include "nfe/dmNotaFiscalEletronicaServer.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/numeracao/Numeracao.h"
#include "util/QelTexto.h"
#include "util/QelUtils.h"

namespace {

// Width of each record line. The pieces of the detail record add up to exactly this number, so
// widening one field means narrowing another; the header and trailer pieces come to 495 characters
// and FormataCampoTamanho brings them to this width.
const int kLarguraLinhaAviso = 700;

// One query on the module's connection; the row's columns by name, NULL as an invalid value.
struct TLinhaAviso {
  bool Achou = false;
  // Keys are the field names as the dataset reports them, and the map compares them with case, so
  // a name passed to the readers below must match exactly; a mistyped one reads as an absent
  // value, not as an error.
  QVariantMap Valores;
  // A NULL column, an unknown name and a query without rows all give the empty text, which lets
  // the field building run without testing Achou first.
  QString Texto(const char* Nome) const { return Valores.value(QLatin1String(Nome)).toString().trimmed(); }
  // Also true when the row itself was not found, since the map is then empty.
  bool Nulo(const char* Nome) const { return !Valores.value(QLatin1String(Nome)).isValid() || Valores.value(QLatin1String(Nome)).isNull(); }
  // NULL, an absent column or text that is not a number gives 0; the digit fields then become all
  // zeros, the form the checks look for.
  double Numero(const char* Nome) const { return Valores.value(QLatin1String(Nome)).toDouble(); }
};

// The statement's "?" marks as named parameters P0, P1, ... bound to the values in order.
void PreparaAviso(TSQLDataSet& d, TSQLConnection* Conexao, const QString& Sql, const QVariantList& Valores) {
  // The scan knows nothing of SQL quoting, so a statement must not carry a question mark inside a
  // literal. "A = ? AND B = ?" becomes "A = :P0 AND B = :P1" with n ending at 2.
  QString texto;
  int n = 0;
  for (QChar ch : Sql) {
    if (ch == u'?')
      texto += QStringLiteral(":P%1").arg(n++);
    else
      texto += ch;
  }
  d.SetSQLConnection(Conexao);
  d.SetNoMetadata(true);
  d.SetCommandText(texto);
  // Bound by position: surplus values are ignored and a mark without a value keeps its parameter
  // unset, so the list must follow the order of the marks.
  for (int i = 0; i < Valores.size() && i < n; ++i) {
    TParam& p = d.ParamByName(QStringLiteral("P%1").arg(i));
    if (Valores.at(i).isNull())
      p.SetValue(QVariant());
    else
      p.SetValue(Valores.at(i));
  }
}

// Reads the first row only. Values are copied into the map before the local dataset closes, so the
// result outlives the query; an error in the query is not caught here and reaches the caller.
TLinhaAviso LeLinhaAviso(TSQLConnection* Conexao, const QString& Sql, const QVariantList& Valores) {
  TSQLDataSet d;
  PreparaAviso(d, Conexao, Sql, Valores);
  d.Open();
  TLinhaAviso l;
  if (!d.Eof()) {
    l.Achou = true;
    for (int i = 0; i < d.Fields().Count(); ++i) {
      TField* f = d.Fields()[i];
      l.Valores.insert(f->FieldName(), f->IsNull() ? QVariant() : f->Value());
    }
  }
  d.Close();
  return l;
}

// Runs on the connection given and commits nothing itself, so the change belongs to whatever
// transaction is open there.
void ExecutaAviso(TSQLConnection* Conexao, const QString& Sql, const QVariantList& Valores) {
  TSQLDataSet d;
  PreparaAviso(d, Conexao, Sql, Valores);
  d.ExecSQL();
}

// A text field: trimmed, cut to the width, padded with blanks.
QString CampoAviso(const QString& Texto, int Largura) {
  // Trimming comes before the cut, so leading blanks do not use up the width. The fixed length
  // matters because the records have no separators: a field one character short would shift
  // everything after it.
  return CompletaEspacosDireita(Texto.trimmed().left(Largura), Largura);
}

// A number rounded to an integer with n zero digits (the rightmost n when longer).
QString DigitosAviso(double Valor, int Digitos) {
  // The sign is dropped and the fraction rounded: 45.6 with 4 digits gives "0046". A longer number
  // loses its leading digits without notice: 1234567 with 6 digits gives "234567".
  const QString t = QString::number(std::llround(std::fabs(Valor))).rightJustified(Digitos, u'0');
  return t.right(Digitos);
}

// Keeps the digits of a formatted text and drops the punctuation: "3333-4444" gives 33334444.
// Without any digit the result is 0, which later shows up as a field of zeros.
double NumeroTextoAviso(const QString& Texto) {
  QString d;
  for (QChar c : Texto)
    if (c.isDigit()) d += c;
  return d.isEmpty() ? 0 : d.toDouble();
}

QString DataAviso(const QVariant& Valor) {
  // Eight zeros stand for a missing date and keep the field's width; the checks in
  // GravaAvisoDeVenda compare with this same text. A valid date such as 5 March 2024 gives
  // "05032024".
  if (!Valor.isValid() || Valor.isNull()) return QStringLiteral("00000000");
  const QDate d = Valor.toDate();
  return d.isValid() ? d.toString(QStringLiteral("ddMMyyyy")) : QStringLiteral("00000000");
}

// Joins only the parts that hold text, so an empty complement leaves no trailing or doubled blank
// to count against the 70-character limit.
QString EnderecoAviso(const TLinhaAviso& C, const char* Via, const char* Logradouro, const char* Complemento) {
  QStringList partes;
  for (const char* n : {Via, Logradouro, Complemento}) {
    const QString p = C.Texto(n);
    if (!p.isEmpty()) partes << p;
  }
  return partes.join(u' ');
}

}  // namespace

QString TdmNotaFiscalEletronicaServer::AddSQL(const QString& PCampo, const QString& PTipo) {
  // Comes before the type is looked at, so an empty text is NULL for "A" as well and never an
  // empty quoted literal.
  if (PCampo.isEmpty()) return QStringLiteral("NULL,");
  // Only the first letter counts, in either case.
  const QChar tipo = PTipo.isEmpty() ? QChar() : PTipo.at(0).toUpper();
  const QString banco = Aplicacao ? Aplicacao->BancoDados() : QStringLiteral("INTERBASE");
  if (tipo == u'A') return QuotedStr(PCampo) + u',';
  if (tipo == u'D') return FormataDataSQL(banco, StrToDate(PCampo)) + u',';
  if (tipo == u'H') return FormataDataHoraSQL(banco, StrToDateTime(PCampo)) + u',';
  // Expects the Brazilian form, with points for thousands and a comma for decimals: "1.234,56"
  // gives "1234.56,". The points must go before the comma is replaced, or the new decimal point
  // would be removed too; a value written "12.50" would come out as 1250.
  if (tipo == u'F') {
    QString t = PCampo;
    t.remove(u'.');
    const qsizetype v = t.indexOf(u',');
    if (v >= 0) t[v] = u'.';
    return t + u',';
  }
  // "N" and any letter not handled above end here, unquoted, so the value must already be a valid
  // SQL number.
  return PCampo + u',';
}

void TdmNotaFiscalEletronicaServer::FechaSds(const QString& pNomeSds) {
  if (auto* ds = FindComponentAs<TSQLDataSet>(pNomeSds)) ds->Close();
}

void TdmNotaFiscalEletronicaServer::VerificaAvisoDeVenda(const QString& PVeiculo, const QString& PEmpresa,
                                                        const QString& PRevenda, const QString& PNroNota,
                                                        const QString& PContadorNota, const QString& PSerieNota,
                                                        const QString& PTipoTransacao, const QString& PContato,
                                                        QString& pNomeArqConn, std::unique_ptr<QBuffer>& pArqConn) {
  // The row is looked up by company and vehicle, without the dealership. It must exist beforehand,
  // as nothing here inserts one; without it the output parameters stay untouched.
  const TLinhaAviso aviso =
      LeLinhaAviso(FSQLConnection, QStringLiteral("SELECT EMPRESA FROM GMC_AVISO_VENDA WHERE EMPRESA = ? AND VEICULO = ?"),
                   {StrToInt(PEmpresa.trimmed()), StrToInt(PVeiculo.trimmed())});
  if (!aviso.Achou) return;
  // Takes the whole days from the processing date and the fraction from the clock: 45000 with a
  // clock at 45010.75 gives 45000.75, that is 18:00 on the processing date. It travels as text and
  // is parsed again in GravaAvisoDeVenda, so both ends must use the same date-time format.
  const TDateTime agora = Int(Aplicacao ? Aplicacao->DataProcessamento() : Date()) + Frac(Now());
  GravaAvisoDeVenda(DateTimeToStr(agora), PEmpresa, PRevenda, PVeiculo, PNroNota, PContadorNota, PSerieNota,
                    PTipoTransacao, PContato, pNomeArqConn, pArqConn);
}

// Works in three stages: reads everything it needs, builds the fields while collecting problems,
// then either reports the problems or writes the three records, and finally updates the notice
// row. The early exits return an empty text, as a run without problems does, so an empty result
// alone does not prove that a file exists.
QString TdmNotaFiscalEletronicaServer::GravaAvisoDeVenda(const QString& Data_Providencia, const QString& PEmpresa,
                                                        const QString& PRevenda, const QString& PVeiculo,
                                                        const QString& PNroNota, const QString& PContadorNota,
                                                        const QString& PSerieNota, const QString& PTipoTransacao,
                                                        const QString& PContato, QString& pNomeArqConn,
                                                        std::unique_ptr<QBuffer>& pArqConn) {
  Q_UNUSED(PContato);
  TSQLConnection* con = FSQLConnection;
  const int empresa = StrToInt(PEmpresa.trimmed()), revenda = StrToInt(PRevenda.trimmed());
  const int veiculo = StrToInt(PVeiculo.trimmed());

  // 1, 2. A new vehicle sold with a sale transaction.
  const TLinhaAviso v = LeLinhaAviso(
      con,
      QStringLiteral("SELECT NOVO_USADO, TIPO_TRANSACAO_NFSAIDA, EMPRESA_VENDEDOR_VEICULO, REVENDA_VENDEDOR_VEICULO, "
                     "VENDEDOR_VEICULO, NUMERO_NOTA_NFENTRADA, DTA_ENTRADA, CHASSI, TIPO_VEICULO FROM VEI_VEICULO "
                     "WHERE EMPRESA = ? AND VEICULO = ?"),
      {empresa, veiculo});
  // Only "U" marks the vehicle as used; any other content, including NULL, goes on as new. An
  // empty outgoing transaction type means no sale to report.
  if (!v.Achou || v.Texto("NOVO_USADO") == u"U" || v.Texto("TIPO_TRANSACAO_NFSAIDA").isEmpty()) return {};
  const TLinhaAviso tt = LeLinhaAviso(
      con, QStringLiteral("SELECT SUBTIPO_TRANSACAO FROM FAT_TIPO_TRANSACAO WHERE TIPO_TRANSACAO = ?"),
      {v.Texto("TIPO_TRANSACAO_NFSAIDA")});
  // A transaction type without a row in the table does not stop the notice; only a row with a
  // subtype other than "N" does.
  if (tt.Achou && tt.Texto("SUBTIPO_TRANSACAO") != u"N") return {};
  const QString novoTipoUso = v.Texto("TIPO_VEICULO") == u"P" ? QStringLiteral("P") : QStringLiteral("C");

  // 3, 4. The generation moment and the sale note.
  QStringList problemas;
  // This one moment feeds the header, the trailer time, the file name, the internal message and
  // DTA_GERACAO, so they agree with each other.
  const TDateTime geracao = StrToDateTime(Data_Providencia);
  const TLinhaAviso nota = LeLinhaAviso(
      con,
      QStringLiteral("SELECT CONTATO, DTA_ENTRADA_SAIDA, NUMERO_NOTA_FISCAL, TOT_NOTA_FISCAL FROM FAT_MOVIMENTO_CAPA "
                     "WHERE EMPRESA = ? AND REVENDA = ? AND TIPO_TRANSACAO = ? AND NUMERO_NOTA_FISCAL = ? AND "
                     "SERIE_NOTA_FISCAL = ? AND CONTADOR = ?"),
      {empresa, revenda, PTipoTransacao, StrToInt(PNroNota.trimmed()), PSerieNota,
       StrToIntDef(PContadorNota.trimmed(), 0)});
  // The contact comes from the sale note, not from the PContato argument. When the note is not
  // found it is 0, and the zeroed note number is then listed as a problem.
  const int contato = nota.Valores.value(QStringLiteral("CONTATO")).toInt();

  // 5. A trade-in: the first appraisal of the contact's proposals.
  const TLinhaAviso avaliacao = LeLinhaAviso(
      con,
      QStringLiteral("SELECT FIRST 1 A.CHASSI, A.MARCA FROM VEI_PROPOSTA P INNER JOIN VEI_AVALIACAO_PROPOSTA AP ON "
                     "AP.EMPRESA = P.EMPRESA AND AP.REVENDA = P.REVENDA AND AP.PROPOSTA = P.PROPOSTA INNER JOIN "
                     "VEI_AVALIACAO A ON A.EMPRESA = AP.EMPRESA AND A.AVALIACAO = AP.AVALIACAO WHERE P.EMPRESA = ? "
                     "AND P.REVENDA = ? AND P.CONTATO = ?"),
      {empresa, revenda, contato});
  // Goes only to the UPDATE at the end; the trade-in flag of the file is f32.
  const QString trocaNova = avaliacao.Achou ? QStringLiteral("S") : QStringLiteral("N");

  // 6. Customer, attendant, dealer parameters, notice row.
  const TLinhaAviso cc = LeLinhaAviso(
      con, QStringLiteral("SELECT CLIENTE FROM CAC_CONTATO WHERE EMPRESA = ? AND REVENDA = ? AND CONTATO = ?"),
      {empresa, revenda, contato});
  const int cliente = cc.Valores.value(QStringLiteral("CLIENTE")).toInt();
  const TLinhaAviso c = LeLinhaAviso(
      con,
      QStringLiteral("SELECT NOME, TIPOVIA_ENTREGA, LOGRADOURO_ENTREGA, COMPLEMENTO_ENTREGA, BAIRRO_ENTREGA, "
                     "CEP_ENTREGA, MUNICIPIO_ENTREGA, UF_ENTREGA, DDD_TELEFONE, TELEFONE, FISJUR, E_MAIL_CASA, "
                     "TIPOVIA_COBRANCA, LOGRADOURO_COBRANCA, COMPLEMENTO_COBRANCA, CEP_COBRANCA, MUNICIPIO_COBRANCA, "
                     "UF_COBRANCA, DDD_CELULAR, CELULAR FROM FAT_CLIENTE WHERE CLIENTE = ?"),
      {cliente});
  // Both person tables are queried whatever FISJUR says; where both have a row, the fields below
  // prefer the individual's.
  const TLinhaAviso pf = LeLinhaAviso(
      con,
      QStringLiteral("SELECT CPF, VAL_RENDA_MENSAL, SEXO, DDD_COMERCIAL, TELEFONE_COMERCIAL, DTA_NASCIMENTO FROM "
                     "FAT_PESSOA_FISICA WHERE CLIENTE = ?"),
      {cliente});
  const TLinhaAviso pj = LeLinhaAviso(
      con, QStringLiteral("SELECT CGC, DTA_FUNDACAO FROM FAT_PESSOA_JURIDICA WHERE CLIENTE = ?"), {cliente});
  const TLinhaAviso atendimento = LeLinhaAviso(
      con, QStringLiteral("SELECT USUARIO FROM OFI_ATENDIMENTO WHERE EMPRESA = ? AND REVENDA = ? AND CONTATO = ?"),
      {empresa, revenda, contato});
  // Stays 0 when the contact has no attendance row; the internal message uses it for both of its
  // user numbers.
  const int atendente = atendimento.Valores.value(QStringLiteral("USUARIO")).toInt();
  const TLinhaAviso par = LeLinhaAviso(
      con, QStringLiteral("SELECT DIR_SAIDA_CONNECT, NUMERO_DN FROM GMC_PARAMETRO WHERE EMPRESA = ? AND REVENDA = ?"),
      {empresa, revenda});
  // Read before the UPDATE at the end, so TIPO_USO and VEICULO_TROCA in the file are what the row
  // held on entry, not novoTipoUso and trocaNova.
  const TLinhaAviso av = LeLinhaAviso(
      con,
      QStringLiteral("SELECT NUMERO_NF_GMB, TRANSF_CONCESSIONARIA, TIPO_VENDA, FORMA_PAGAMENTO, TIPO_USO, "
                     "VEICULO_TROCA, BONUS_FABRICA, NUMERO_LEASING, BONUS_GMCARD FROM GMC_AVISO_VENDA WHERE EMPRESA "
                     "= ? AND VEICULO = ?"),
      {empresa, veiculo});
  // The seller is found by the company and dealership stored with the vehicle, which may differ
  // from those of the call. If one of these columns is NULL the comparison matches no row and the
  // seller code is empty.
  const TLinhaAviso vendedor = LeLinhaAviso(
      con, QStringLiteral("SELECT COD_GM FROM FAT_VENDEDOR WHERE EMPRESA = ? AND REVENDA = ? AND VENDEDOR = ?"),
      {v.Valores.value(QStringLiteral("EMPRESA_VENDEDOR_VEICULO")), v.Valores.value(QStringLiteral("REVENDA_VENDEDOR_VEICULO")),
       v.Valores.value(QStringLiteral("VENDEDOR_VEICULO"))});

  // 7. The detail fields.
  const QString f2 = !av.Texto("NUMERO_NF_GMB").isEmpty()
                         ? DigitosAviso(NumeroTextoAviso(av.Texto("NUMERO_NF_GMB")), 9)
                         : DigitosAviso(v.Numero("NUMERO_NOTA_NFENTRADA"), 12).mid(3, 9);
  // Kept uncut so that the check can see a wrong length; the record builder would hide it by
  // cutting or padding to 17.
  const QString chassi = v.Texto("CHASSI");
  QString f4 = vendedor.Texto("COD_GM");
  // Shorter codes get zeros on the left and longer ones keep their first four characters: "12"
  // gives "0012" and "12345" gives "1234".
  f4 = f4.size() > 4 ? f4.left(4) : f4.rightJustified(4, u'0');
  // NULL is kept as empty text because toInt would turn it into "0", which would pass the check as
  // an informed sale type. The payment form below follows the same rule.
  const QString f6 = av.Nulo("TIPO_VENDA") ? QString() : QString::number(av.Valores.value(QStringLiteral("TIPO_VENDA")).toInt());
  const QString f7 =
      av.Nulo("FORMA_PAGAMENTO") ? QString() : QString::number(av.Valores.value(QStringLiteral("FORMA_PAGAMENTO")).toInt());
  const QString nome = LimpaTexto(c.Texto("NOME")).trimmed();
  const QString endereco = EnderecoAviso(c, "TIPOVIA_ENTREGA", "LOGRADOURO_ENTREGA", "COMPLEMENTO_ENTREGA");
  // Formatted with nine digits, then the first is dropped, leaving the last eight: 1310100 gives
  // "001310100" and then "01310100", so the leading zero lost in a numeric column returns.
  const QString f11 = DigitosAviso(c.Numero("CEP_ENTREGA"), 9).mid(1, 8);
  const QString f14 = DigitosAviso(NumeroTextoAviso(c.Texto("DDD_TELEFONE")), 4);
  // Keeps the last nine digits: "3333-4444" gives "0033334444" and then "033334444".
  const QString f15 = DigitosAviso(NumeroTextoAviso(c.Texto("TELEFONE")), 10).mid(1, 9);
  const QString fisjur = c.Texto("FISJUR");
  // An individual's 11 digits receive three zeros on the left to fill the 14 positions. With
  // neither person row the field is all zeros and is reported.
  const QString f17 = pf.Achou   ? DigitosAviso(NumeroTextoAviso(pf.Texto("CPF")), 14)
                      : pj.Achou ? DigitosAviso(NumeroTextoAviso(pj.Texto("CGC")), 14)
                                 : QStringLiteral("00000000000000");
  const QString f18 = av.Texto("TIPO_USO");
  // Only the last six digits fit: note 1234567 becomes "000001234567" and then "234567".
  const QString f19 = DigitosAviso(nota.Numero("NUMERO_NOTA_FISCAL"), 12).mid(6, 6);
  const QString f20 = DataAviso(nota.Valores.value(QStringLiteral("DTA_ENTRADA_SAIDA")));
  const double total = nota.Numero("TOT_NOTA_FISCAL");
  // The amount goes in cents without a separator: 45990.50 gives "00004599050".
  const QString f21 = DigitosAviso(total * 100, 11);
  const QString f22 = pf.Achou   ? DataAviso(pf.Valores.value(QStringLiteral("DTA_NASCIMENTO")))
                      : pj.Achou ? DataAviso(pj.Valores.value(QStringLiteral("DTA_FUNDACAO")))
                                 : QStringLiteral("00000000");
  const QString email = c.Texto("E_MAIL_CASA");
  // A fixed text takes the place of a missing address, so a customer without e-mail does not block
  // the notice.
  const QString f23 = email.isEmpty() ? QStringLiteral("CC-04/13") : email;
  const QString f24 = pf.Achou ? DigitosAviso(pf.Numero("VAL_RENDA_MENSAL") * 100, 11) : QStringLiteral("00000000000");
  const QString f25 = pf.Achou ? pf.Texto("SEXO") : QString();
  const QString f26 = EnderecoAviso(c, "TIPOVIA_COBRANCA", "LOGRADOURO_COBRANCA", "COMPLEMENTO_COBRANCA");
  const QString f27 = DigitosAviso(c.Numero("CEP_COBRANCA"), 9).mid(1, 8);
  // Both branches give 13 characters (3 + 10), so the fields after the business telephone keep
  // their positions for a company too.
  const QString f30 = pf.Achou ? CampoAviso(pf.Texto("DDD_COMERCIAL"), 3) + CampoAviso(pf.Texto("TELEFONE_COMERCIAL"), 10)
                               : QString(13, u' ');
  const QString f31 = CampoAviso(c.Texto("DDD_CELULAR"), 3) + CampoAviso(c.Texto("CELULAR"), 10);
  QString f32 = av.Texto("VEICULO_TROCA");
  // A trade-in recorded in the notice needs an appraisal behind it. The correction goes one way
  // only: "N" stays "N" even when an appraisal exists, and an empty flag stays empty for the check
  // to report.
  if (f32 == u"S" && !avaliacao.Achou) f32 = QStringLiteral("N");
  // The chassis is reported only when the appraised vehicle has the brand tested here; otherwise
  // the field is blank and its length check is skipped.
  const QString trocaChassi =
      f32 == u"S" && avaliacao.Texto("MARCA") == u"GM" ? avaliacao.Texto("CHASSI") : QString();
  const QString f38 = DataAviso(v.Valores.value(QStringLiteral("DTA_ENTRADA")));

  // 8. The checks.
  auto confere = [&](bool Condicao, const char* Mensagem) {
    // The condition describes the fault, not the valid state. Nothing stops at the first one, so
    // the attendant gets the whole list at once.
    if (Condicao) problemas << QString::fromUtf8(Mensagem);
  };
  confere(par.Texto("DIR_SAIDA_CONNECT").isEmpty(), "Diretorio GM CONNECT não informado.");
  confere(par.Texto("NUMERO_DN").isEmpty(), "DN da revenda não informado.");
  confere(chassi.size() != 17, "Chassi do veículo novo diferente de 17 posições.");
  confere(f4.trimmed().isEmpty(), "Código do vendedor GMB não cadastrado.");
  confere(f6.trimmed().isEmpty(), "Tipo de venda não informada.");
  confere(f7.trimmed().isEmpty(), "Forma de pagamento não informada.");
  confere(nome.isEmpty(), "Nome do cliente não informado.");
  // Measured on the full name, since CampoAviso would cut it at 70 without a word. The address
  // check follows the same rule.
  confere(!nome.isEmpty() && nome.size() > 70, "Nome do cliente com mais de 70 posições.");
  confere(endereco.isEmpty(), "Endereço do cliente não informado.");
  confere(!endereco.isEmpty() && endereco.size() > 70, "Endereço do cliente com mais de 70 posições.");
  confere(c.Texto("BAIRRO_ENTREGA").isEmpty(), "Bairro do cliente não informado.");
  // The zero texts in these comparisons must have exactly the width their field was built with;
  // changing a width without changing the text would silence the check.
  confere(f11 == u"00000000", "Cep do cliente não informado.");
  confere(c.Texto("MUNICIPIO_ENTREGA").isEmpty(), "Cidade do cliente não informada.");
  confere(c.Texto("UF_ENTREGA").isEmpty(), "Estado do cliente não informado.");
  confere(f14 == u"0000" || f15 == u"000000000", "Telefone ou DDD do cliente não informado.");
  confere(fisjur != u"F" && fisjur != u"J", "Tipo de cliente diferente de pessoa física ou jurídica.");
  confere(f17 == u"00000000000000", "CNPJ/CPF do cliente não informado.");
  confere(f18.isEmpty(), "Tipo de veículo diferente de passeio e comercial.");
  confere(f2 == u"000000000", "Número da nota fiscal de entrada não informado.");
  confere(f19 == u"000000", "Número da nota fiscal de venda não informado.");
  confere(f20 == u"00000000", "Data da emissão da NF de venda não informada.");
  confere(f21 == u"00000000000", "Valor da nota fiscal de venda não informado.");
  // The date is demanded from individuals only; a company without a foundation date goes out with
  // eight zeros.
  confere(fisjur == u"F" && f22 == u"00000000", "Data de nascimento do cliente não informada.");
  confere(f23.trimmed().isEmpty(), "E-mail do cliente não informado.");
  confere(fisjur == u"F" && f25 != u"M" && f25 != u"F", "Sexo do cliente diferente de <M> e <F>.");
  confere(f32.isEmpty(), "Veículo usado dado na troca diferente de <S> e <N>.");
  confere(!trocaChassi.isEmpty() && trocaChassi.size() != 17,
          "Chassi do veículo usado GMB dado na troca diferente de 17 posições.");
  confere(f38 == u"00000000", "Data de entrada do veículo não informada.");

  QString resultado;
  if (!problemas.isEmpty()) {
    // 9. The problems for the attendant; no file.
    pNomeArqConn.clear();
    // The result returned keeps the whole list, while the internal message below receives at most
    // its first 2000 characters.
    resultado = QStringLiteral("Veículo: ") + PVeiculo + u'\n';
    for (const QString& p : problemas) resultado += p + QStringLiteral("\r\n");
    // The message is written through the connection's database handle, so the connection is opened
    // first if it is still closed.
    if (!con->Connected()) con->Open();
    Numeracao::GravaMensagem(con->Database(), {DateTimeToQDateTime(geracao), atendente, atendente,
                                               QStringLiteral("Erro na geração do aviso de venda."),
                                               resultado.left(2000)});
  } else {
    // 10. The file: three lines of 700 characters, every field cut to its width.
    const QString hora = FormatDateTime(QStringLiteral("hhnnss"), geracao);
    const QString dataGeracao = QDate(DateTimeToQDateTime(geracao).date()).toString(QStringLiteral("ddMMyyyy"));
    // The pieces add up to 8 + 8 + 8 + 6 + 6 + 459 = 495 characters. f20 is the sale note's date,
    // and the generation date and time follow it.
    const QString cabecalho = FormataCampoTamanho(QStringLiteral("HDRAVD03") + f20 + dataGeracao + hora +
                                                      CampoAviso(par.Texto("NUMERO_DN"), 6) + CampoAviso(QStringLiteral("GMB"), 459),
                                                  QStringLiteral("A"), kLarguraLinhaAviso);
    // The order and widths here are the record layout: 471 characters up to the two telephone
    // fields, then 18 for the trade-in, 96 for bonuses, leasing, filler and entry date, and 115
    // closing blanks, 700 in all.
    const QString detalhe =
        QStringLiteral("DAV") + CampoAviso(f2, 9) + CampoAviso(chassi, 17) + CampoAviso(f4, 4) +
        CampoAviso(av.Texto("TRANSF_CONCESSIONARIA"), 3) + CampoAviso(f6, 1) + CampoAviso(f7, 1) +
        CampoAviso(nome, 70) + CampoAviso(endereco, 70) + CampoAviso(c.Texto("BAIRRO_ENTREGA"), 28) +
        CampoAviso(f11, 8) + CampoAviso(c.Texto("MUNICIPIO_ENTREGA"), 30) + CampoAviso(c.Texto("UF_ENTREGA"), 2) +
        CampoAviso(f14, 4) + CampoAviso(f15, 9) + CampoAviso(fisjur, 1) + CampoAviso(f17, 14) + CampoAviso(f18, 1) +
        CampoAviso(f19, 6) + CampoAviso(f20, 8) + CampoAviso(f21, 11) + CampoAviso(f22, 8) + CampoAviso(f23, 50) +
        CampoAviso(f24, 11) + CampoAviso(f25, 1) + CampoAviso(f26, 35) + CampoAviso(f27, 8) +
        CampoAviso(c.Texto("MUNICIPIO_COBRANCA"), 30) + CampoAviso(c.Texto("UF_COBRANCA"), 2) + f30.left(13) +
        f31.left(13) + CampoAviso(f32, 1) + CampoAviso(trocaChassi, 17) +
        DigitosAviso(av.Numero("BONUS_FABRICA") * 100, 9) + CampoAviso(av.Texto("NUMERO_LEASING"), 20) +
        DigitosAviso(av.Numero("BONUS_GMCARD") * 100, 9) + QString(50, u' ') + CampoAviso(f38, 8) +
        QString(115, u' ');
    const QString trailer =
        FormataCampoTamanho(QStringLiteral("TRLAV") + hora + QStringLiteral("000000003") + QStringLiteral("0000") +
                                CampoAviso(DigitosAviso(total, 11), 471),
                            QStringLiteral("A"), kLarguraLinhaAviso);
    // The day of the year of the generation ("jjj"): the utility library's Julian date is the
    // astronomical day number, which would not fit the maker's name form.
    const QString nomeArquivo = QStringLiteral("AV") + hora + u'.' +
                                QString::number(DateTimeToQDateTime(geracao).date().dayOfYear()).rightJustified(3, u'0');
    // The working file is private to this call and gone when it returns.
    QTemporaryFile trabalho;
    if (trabalho.open()) {
      // Latin-1 uses one byte per character, so character positions are also byte positions; in
      // UTF-8 an accented letter would take two and shift the columns after it. With the line ends
      // the file has 3 x 702 = 2106 bytes.
      const QByteArray bytes = (cabecalho + QStringLiteral("\r\n") + detalhe.left(kLarguraLinhaAviso) +
                                QStringLiteral("\r\n") + trailer + QStringLiteral("\r\n"))
                                   .toLatin1();
      // The outputs are set only after every byte was accepted, flushed and the position returned
      // to the start; without the rewind readAll would find nothing.
      if (trabalho.write(bytes) == bytes.size() && trabalho.flush() && trabalho.seek(0)) {
        auto buffer = std::make_unique<QBuffer>();
        // The content must be set while the buffer is closed, as QBuffer ignores setData once
        // open. The buffer holds its own bytes, so they remain when the temporary file is removed.
        buffer->setData(trabalho.readAll());
        buffer->open(QIODevice::ReadOnly);
        pArqConn = std::move(buffer);
        // No separator is added between folder and name, so the configured folder must end with
        // one. A generation at 14:05:09 on 1 February gives the name "AV140509.032".
        pNomeArqConn = par.Texto("DIR_SAIDA_CONNECT") + nomeArquivo;
      }
    }
  }

  // 11. The notice waits for the maker's reply.
  ExecutaAviso(con,
               QStringLiteral("UPDATE GMC_AVISO_VENDA SET TIPO_USO = ?, VEICULO_TROCA = ?, DTA_GERACAO = ?, "
                              "ORIGEM_AVISO = 'V', DTA_RETORNO = NULL, STATUS_RETORNO = NULL, ERRO_RETORNO = NULL "
                              "WHERE EMPRESA = ? AND VEICULO = ?"),
               {novoTipoUso, trocaNova, DateTimeToQDateTime(geracao).date(), empresa, veiculo});
  // Empty when no problem was listed, otherwise the full list for the caller. The UPDATE above
  // runs in both cases, after all reads of the notice row.
  return resultado;
}
