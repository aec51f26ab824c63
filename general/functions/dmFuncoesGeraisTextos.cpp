// Dealer, brand and document validators and text routines, and the validators of registers:
// postal-code ranges, dealer codes (DN), year-month, CNPJ/CPF, chassis, periodicity, mileage.
#include <QLineEdit>
#include <cmath>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "general/functions/dmFuncoesGerais.h"
#include "util/CalculoICMSRetido.h"
#include "util/MensagemDlg.h"
#include "util/QelUtils.h"

// Checks and reshapes the codes that registers hold, and answers a few questions about vehicles
// and accounts. The methods are largely independent of one another: a check reports through a
// text, a boolean or a number, while a code that has to be numeric and is not raises
// EConvertError. The session's brand, brand type and date come from Aplicacao, and each use has a
// fallback for when it is null. ExisteVeiculosMaisAntigos runs its own query, and
// SnapOn_ObtemValorContaNegativa searches the datasets it is given.
QString TdmFuncoesGerais::FaixaCEPValidos(const QString& pfEstado) {
  // These limits are the readable form of the prefix table in ChecaCEP, so a change to one has to
  // be made in the other. EX has its own entry and so does not get the fallback text.
  static const QHash<QString, QString> faixas{{"AC", "69900-000 a 69999-999"},
                                              {"AL", "57000-000 a 57999-999"},
                                              {"AM", "69000-000 a 69299-999 e 69400-000 a 69899-999"},
                                              {"AP", "68900-000 a 68999-999"},
                                              {"BA", "40000-000 a 48999-999"},
                                              {"CE", "60000-000 a 63999-999"},
                                              {"DF", "70000-000 a 72799-999 e 73000-000 a 73699-999"},
                                              {"ES", "29000-000 a 29999-999"},
                                              {"GO", "72800-000 a 72999-999 e 73700-000 a 76799-999"},
                                              {"MA", "65000-000 a 65999-999"},
                                              {"MG", "30000-000 a 39999-999"},
                                              {"MS", "79000-000 a 79999-999"},
                                              {"MT", "78000-000 a 78899-999"},
                                              {"PA", "66000-000 a 68899-999"},
                                              {"PB", "58000-000 a 58999-999"},
                                              {"PE", "50000-000 a 56999-999"},
                                              {"PI", "64000-000 a 64999-999"},
                                              {"PR", "80000-000 a 87999-999"},
                                              {"RJ", "20000-000 a 28999-999"},
                                              {"RN", "59000-000 a 59999-999"},
                                              {"RO", "76800-000 a 76999-999"},
                                              {"RR", "69300-000 a 69399-999"},
                                              {"RS", "90000-000 a 99999-999"},
                                              {"SC", "88000-000 a 89999-999"},
                                              {"SE", "49000-000 a 49999-999"},
                                              {"SP", "01000-000 a 19999-999"},
                                              {"TO", "77000-000 a 77999-999"},
                                              {"EX", ""}};
  // The key must match exactly: "sp" in lower case gets the fallback text.
  return faixas.value(pfEstado, QString::fromUtf8("Intervalo não definido"));
}

// Tests the session's brand, not one passed in. Without Aplicacao the brand is empty and matches
// none of the names compared here.
bool TdmFuncoesGerais::ValidaMarca() {
  const QString m = Aplicacao ? Aplicacao->Marca() : QString();
  return VerificaMarcaLeap(m, true) || m == QLatin1String("CHRY") || m == QLatin1String("JEEP") ||
         m == QLatin1String("PEUG") || m == QLatin1String("CITR") || m == QLatin1String("VW");
}

// Collects one line per problem and returns them together; an empty result means that none was
// found. For FIAT with number "12345" and no digit the result has two lines: the wrong first digit
// and the missing check digit.
QString TdmFuncoesGerais::ValidarNumeroDN(const QString& sNumeroDN, const QString& sDigitoDN, const QString& sMarca,
                                          bool bExibeMensagem, const QString& sMsg) {
  // The brand is compared in upper case, so the caller may pass it in either case.
  const QString marca = sMarca.toUpper();
  QString r;
  // Starts each problem on a new line and ends it with the caller's sMsg, so sMsg is repeated when
  // there are several.
  auto problema = [&](const QString& t) { r += QLatin1Char('\n') + t + sMsg; };
  if (marca == QLatin1String("FIAT") && !sNumeroDN.startsWith(QLatin1Char('9')))
    problema(QString::fromUtf8("    Código DN deve começar com dígito 9. "));
  if ((marca == QLatin1String("JEEP") || marca == QLatin1String("CHRY")) && !sNumeroDN.startsWith(QLatin1Char('7')))
    problema(QString::fromUtf8("    Código DN deve começar com dígito 7. "));
  if (marca == QLatin1String("LEAP") && !sNumeroDN.startsWith(QLatin1Char('8')))
    problema(QString::fromUtf8("    Código DN deve começar com dígito 8. "));
  // These two brands are checked by the last character. An empty number is skipped here, so it is
  // reported once, by the test for a missing number below.
  for (const auto& [m, letra] : {std::pair{"PEUG", "P"}, std::pair{"CITR", "C"}})
    if (marca == QLatin1String(m) && !sNumeroDN.isEmpty() && !sNumeroDN.endsWith(QLatin1String(letra)))
      problema(QString::fromUtf8("    Código DN SINCOM deve terminar com a letra \"%1\". ").arg(QLatin1String(letra)));
  if (sNumeroDN.isEmpty()) problema(QString::fromUtf8("    Código DN "));
  // LEAP codes are accepted without a check digit.
  if (sDigitoDN.isEmpty() && marca != QLatin1String("LEAP")) problema(QString::fromUtf8("    Digito DN "));
  const QString sessao = Aplicacao ? Aplicacao->Marca() : QString();
  // The dialog depends on the brand passed or on the session's brand, but the text is returned in
  // every case. A caller that checks another brand, such as CITR, has to show the result itself if
  // the session's brand does not qualify.
  if (bExibeMensagem && !r.isEmpty() &&
      (marca == QLatin1String("JEEP") || marca == QLatin1String("CHRY") || marca == QLatin1String("PEUG") ||
       VerificaMarcaLeap(sessao, true)))
    ExibeMensagemDlg(QString::fromUtf8("Informações Obrigatórias no Módulo: ") + r, mtWarning, mbOKOnly);
  return r;
}

QString TdmFuncoesGerais::FormataNumeroDN(const QString& sPvNumeroDN, const QString& /*sPvDigitoDN*/, bool bFormata) {
  const QString m = Aplicacao ? Aplicacao->Marca() : QString();
  const bool marca = m == QLatin1String("JEEP") || m == QLatin1String("CHRY") || m == QLatin1String("LEAP") ||
                     m == QLatin1String("FIAT");
  // Pads on the left to six characters: "1234" becomes "001234". Longer codes, other brands and
  // calls with bFormata false get the text back as it came.
  if (marca && bFormata && sPvNumeroDN.size() < 6) return sPvNumeroDN.rightJustified(6, QLatin1Char('0'));
  return sPvNumeroDN;
}

// An empty result means accepted, and an empty input is accepted too.
QString TdmFuncoesGerais::ValidarFormatoAnoMes(const QString& sPfAnoMes) {
  if (sPfAnoMes.isEmpty()) return QString();
  // The test is for the hyphen in the fifth character, so "2024-05" passes and "05/2024" is
  // refused. The digits themselves are not examined.
  if (sPfAnoMes.mid(4, 1) != QLatin1String("-"))
    return QString::fromUtf8("Formato inválido [") + sPfAnoMes + QStringLiteral("].\rO formato correto é AAAA-MM");
  return QString();
}

// The length picks the layout: more than 11 characters is treated as a CNPJ, up to 11 as a CPF.
// Blank input gives an empty text instead of a row of zeros.
QString TdmFuncoesGerais::FormataCNPJCPF(const QString& sPfCNPJCPF) {
  if (sPfCNPJCPF.trimmed().isEmpty()) return QString();
  QString t = sPfCNPJCPF;
  if (t.size() > 11) {
    // CNPJs are laid out over 15 digits, so the usual 14 gain a leading zero: 11222333000181
    // becomes 011.222.333/0001-81.
    t = t.size() > 15 ? t.left(15) : t.rightJustified(15, QLatin1Char('0'));
    if (!t.contains(QLatin1Char('.'))) {
      // Each insertion moves the rest one place to the right, so the positions 3, 7, 11 and 16
      // hold only in this order.
      t.insert(3, QLatin1Char('.'));
      t.insert(7, QLatin1Char('.'));
      t.insert(11, QLatin1Char('/'));
      t.insert(16, QLatin1Char('-'));
    }
    return t;
  }
  // Restores zeros lost when the CPF was kept as a number: 1234567890 becomes 012.345.678-90.
  t = t.rightJustified(11, QLatin1Char('0'));
  t.insert(3, QLatin1Char('.'));
  t.insert(7, QLatin1Char('.'));
  t.insert(11, QLatin1Char('-'));
  return t;
}

// Returns true when the text was found, that is, when the field is to be refused, and has then
// already told the user. pCaracter is searched as a whole, not character by character.
bool TdmFuncoesGerais::ProcuraStringEmString(const QString& pCampo, const QString& pCaracter) {
  // Qt finds an empty text in every string, so an empty pCaracter is ruled out first.
  if (!pCaracter.isEmpty() && pCampo.contains(pCaracter)) {
    ExibeMensagemDlg(QString::fromUtf8("Campo não pode conter o(s) caracter(es) [%1].").arg(pCaracter), mtWarning,
                     mbOKOnly);
    return true;
  }
  return false;
}

// Drops leading zeros but keeps the last character, so "0012" gives "12" and "000" gives "0". For
// an empty code the signed limit is -1 and the loop does not start.
QString TdmFuncoesGerais::RetiraZeros(const QString& Codigo) {
  qsizetype i = 0;
  while (i < Codigo.size() - 1 && Codigo.at(i) == QLatin1Char('0')) ++i;
  return Codigo.mid(i);
}
// This and the next three remove every occurrence of one character, working on a copy so that the
// caller's text stays as it is.
QString TdmFuncoesGerais::RetiraBarras(const QString& Codigo) { return QString(Codigo).remove(QLatin1Char('/')); }
QString TdmFuncoesGerais::RetiraEspacos(const QString& Codigo) { return QString(Codigo).remove(QLatin1Char(' ')); }
QString TdmFuncoesGerais::RetiraPontos(const QString& Codigo) { return QString(Codigo).remove(QLatin1Char('.')); }
QString TdmFuncoesGerais::Retiratraco(const QString& Codigo) { return QString(Codigo).remove(QLatin1Char('-')); }

// ---- Older identical vehicle in stock ----

bool TdmFuncoesGerais::ExisteVeiculosMaisAntigos(int pfEmpresa, int pfRevenda, int pfProposta,
                                                 const QString& pfVeiculo, QString& pfVeiculoMaisAntigo) {
  // Cleared before the checks, so a code from an earlier call cannot remain when this one throws
  // or finds nothing.
  pfVeiculoMaisAntigo.clear();
  bool ok = false;
  // The conversion takes the whole text: "12A" is refused, not read as 12.
  const int veiculo = pfVeiculo.trimmed().toInt(&ok);
  if (!ok) throw EConvertError(QStringLiteral("'%1' não é um código de veículo válido").arg(pfVeiculo));
  // Another vehicle of the company in stock, of the same model, colour, options, years and
  // package, bought from the factory before the one being sold and not held by another live
  // proposal (situation other than "8") of the company and dealership: the most recent of them.
  TSQLDataSet ds;
  ds.SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
  ds.SetNoMetadata(true);
  // VA is the vehicle being sold and VV the candidates. The COALESCE pairs let two vehicles
  // without options or package match, since NULL = NULL is not true in SQL. The purchase date is
  // compared with "<", so a vehicle bought on the same date does not count as older.
  ds.SetCommandText(QStringLiteral(
      "SELECT VV.VEICULO FROM VEI_VEICULO VA "
      "JOIN OFI_FICHA_SEGUIMENTO OFA ON OFA.EMPRESA = VA.EMPRESA AND OFA.CHASSI = VA.CHASSI "
      "JOIN VEI_VEICULO VV ON VV.EMPRESA = VA.EMPRESA AND VV.VEICULO <> VA.VEICULO "
      "JOIN OFI_FICHA_SEGUIMENTO OFS ON OFS.EMPRESA = VV.EMPRESA AND OFS.CHASSI = VV.CHASSI "
      "JOIN VEI_SITUACAO VS ON VS.EMPRESA = VV.EMPRESA AND VS.SITUACAO = VV.SITUACAO "
      "WHERE VA.EMPRESA = :EMPRESA AND VA.VEICULO = :VEICULO AND VS.LOCALIZACAO = 'E' "
      "AND VV.MODELO = VA.MODELO AND VV.COR = VA.COR "
      "AND COALESCE(VV.OPCIONAIS, 'X') = COALESCE(VA.OPCIONAIS, 'X') "
      "AND OFS.ANO_FABRICACAO = OFA.ANO_FABRICACAO AND OFS.ANO_MODELO = OFA.ANO_MODELO "
      "AND COALESCE(OFS.PACOTE, 'X') = COALESCE(OFA.PACOTE, 'X') "
      "AND VV.DTA_COMPRA_FABRICA < VA.DTA_COMPRA_FABRICA "
      "AND NOT EXISTS (SELECT 1 FROM VEI_PROPOSTA VP WHERE VP.EMPRESA = :EMPRESA_PROPOSTA AND VP.REVENDA = "
      ":REVENDA AND VP.PROPOSTA <> :PROPOSTA AND VP.VEICULO = VV.VEICULO AND VP.SITUACAO <> '8') "
      "ORDER BY VV.DTA_COMPRA_FABRICA DESC, VV.VEICULO"));
  ds.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(pfEmpresa);
  ds.ParamByName(QStringLiteral("VEICULO")).SetAsInteger(veiculo);
  ds.ParamByName(QStringLiteral("EMPRESA_PROPOSTA")).SetAsInteger(pfEmpresa);
  ds.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(pfRevenda);
  ds.ParamByName(QStringLiteral("PROPOSTA")).SetAsInteger(pfProposta);
  ds.Open();
  // The query sorts by purchase date descending and then by vehicle code, so the first row is the
  // answer and the others are not read.
  if (!ds.Eof()) pfVeiculoMaisAntigo = ds.FieldByName(QStringLiteral("VEICULO"))->AsString().trimmed();
  ds.Close();
  return !pfVeiculoMaisAntigo.isEmpty();
}

// ---- Validators of registers ----

int TdmFuncoesGerais::ChassiValido(const QString& chassi) {
  const QString tipo = Aplicacao ? Aplicacao->TipoMarca() : QString();
  // For these two brand types the chassis is accepted without looking at its length or characters.
  if (tipo == QLatin1String("Q") || tipo == QLatin1String("T")) return 0;
  // The result is a code: 0 accepted, 2 wrong length, 3 forbidden character. Length is tested
  // first, so a short chassis with a forbidden character gives 2.
  if (chassi.size() != 17) return 2;
  static const QString proibidos = QString::fromUtf8("!@#$%&¨*()<>,.;:]}[{?/°ª=§´^~+-_|\"` ");
  for (QChar c : chassi)
    if (proibidos.contains(c)) return 3;
  return 0;
}

// Compares the first three of the eight digits with the state's ranges.
bool TdmFuncoesGerais::ChecaCEP(int pfCep, const QString& pfEstado) {
  // Codes up to and including 1000000 are refused, also for EX, because this test comes first.
  if (pfCep < 1 || pfCep <= 1000000) return false;
  // The leading zero is lost in a number and has to be put back: 1310100 becomes "01310100", its
  // prefix is 13, and that falls in SP.
  const int p = QString::number(pfCep).rightJustified(8, QLatin1Char('0')).left(3).toInt();
  struct TFaixa {
    const char* UF;
    int De, Ate;
  };
  // Both limits are inclusive. AM, DF and GO appear twice because another state's prefixes lie
  // between their ranges: 72850000 has prefix 728, which belongs to GO although DF resumes at 730.
  static const TFaixa faixas[] = {
      {"SP", 10, 199},  {"RJ", 200, 289}, {"ES", 290, 299}, {"MG", 300, 399}, {"BA", 400, 489}, {"SE", 490, 499},
      {"PE", 500, 569}, {"AL", 570, 579}, {"PB", 580, 589}, {"RN", 590, 599}, {"CE", 600, 639}, {"PI", 640, 649},
      {"MA", 650, 659}, {"PA", 660, 688}, {"AP", 689, 689}, {"AM", 690, 692}, {"AM", 694, 698}, {"RR", 693, 693},
      {"AC", 699, 699}, {"DF", 700, 727}, {"DF", 730, 736}, {"GO", 728, 729}, {"GO", 737, 767}, {"RO", 768, 769},
      {"TO", 770, 779}, {"MT", 780, 788}, {"MS", 790, 799}, {"PR", 800, 879}, {"SC", 880, 899}, {"RS", 900, 999}};
  if (pfEstado == QLatin1String("EX")) return true;
  for (const TFaixa& f : faixas)
    if (pfEstado == QLatin1String(f.UF) && p >= f.De && p <= f.Ate) return true;
  return false;
}

// With BAlteraPeriodicidade the unit and quantity are derived from the two dates; without it the
// values received are used. Both ways end by computing PDtaExclusaoAlt from unit and quantity, so
// 45 days become 1 month and the new end date falls earlier than the one given. A unit other than
// H, D or M leaves PDtaExclusaoAlt unchanged.
void TdmFuncoesGerais::CalculaTempo(TDateTime PDtaInclusao, TDateTime PDtaExclusao, bool BAlteraPeriodicidade,
                                    QString& SPeriodicidade, QString& SQtdPeriodicidade, TDateTime& PDtaExclusaoAlt) {
  if (BAlteraPeriodicidade) {
    // Dates are counted in days, so 0.5 is twelve hours.
    const double D = PDtaExclusao - PDtaInclusao;
    double q;
    if (D <= 1) {
      SPeriodicidade = QStringLiteral("H");
      // The hours are rounded before the fraction is cut below; otherwise a span of 7/24 whose
      // product came out just under 7 would be counted as 6.
      q = ArredondaValor(-2, D * 24);
    } else if (D > 30) {
      SPeriodicidade = QStringLiteral("M");
      // The count takes months of 30 days, while the end date is later obtained with SomaMeses.
      // Exactly 30 days is still counted in days.
      q = D / 30;
    } else {
      SPeriodicidade = QStringLiteral("D");
      q = D;
    }
    // The integer part of the figure as the program writes it (15 significant digits), as the
    // text up to the decimal comma: toward zero, a negative span included.
    SQtdPeriodicidade = QString::number(static_cast<long long>(std::trunc(QString::number(q, 'g', 15).toDouble())));
    // A span of exactly one day enters the hour branch as 24 and is turned into 1 day here.
    if (SPeriodicidade == QLatin1String("H") && SQtdPeriodicidade == QLatin1String("24")) {
      SPeriodicidade = QStringLiteral("D");
      SQtdPeriodicidade = QStringLiteral("1");
    }
  }
  // The quantity is read only for a periodicity that uses it; one that is no integer is refused.
  if (SPeriodicidade == QLatin1String("H"))
    PDtaExclusaoAlt = PDtaInclusao + StrToInt(SQtdPeriodicidade.trimmed()) / 24.0;
  else if (SPeriodicidade == QLatin1String("D"))
    PDtaExclusaoAlt = PDtaInclusao + StrToInt(SQtdPeriodicidade.trimmed());
  else if (SPeriodicidade == QLatin1String("M"))
    PDtaExclusaoAlt = SomaMeses(PDtaInclusao, StrToInt(SQtdPeriodicidade.trimmed()));
}

int TdmFuncoesGerais::CalculaKmMedia(TDateTime DtaVenda, int KmAtual) {
  // The reference is the session's processing date; the computer's date is used only when there is
  // no Aplicacao.
  return CalculaKmMensal(KmAtual, Aplicacao ? Aplicacao->DataProcessamento() : Date(), DtaVenda);
}

// Removes one leading 7 or 8, the digits that IncluiDigito7NoNumeroDN puts in front. Other codes
// come back as plain numbers.
QString TdmFuncoesGerais::ExtraiDigito7DoNumeroDN(const QString& sPfNumeroDN) {
  const QString t = sPfNumeroDN.trimmed();
  if (t.isEmpty()) return QString();
  bool ok = false;
  const qlonglong n = t.toLongLong(&ok);
  if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(t));
  // Going through a number drops leading zeros before the first digit is tested: "0071234" becomes
  // 71234 and then "1234".
  const QString s = QString::number(n);
  return s.startsWith(QLatin1Char('7')) || s.startsWith(QLatin1Char('8')) ? s.mid(1) : s;
}

// The table name decides the prefix; other tables get the trimmed code alone. The digit is added
// without checking for one already there, so "71234" would become "771234": pass the code without
// its prefix.
QString TdmFuncoesGerais::IncluiDigito7NoNumeroDN(const QString& sPfNumeroDN, const QString& sPfTabela) {
  const QString t = sPfNumeroDN.trimmed();
  if (sPfTabela == QLatin1String("CHR_PARAMETROS")) return QStringLiteral("7") + t;
  if (sPfTabela == QLatin1String("LEAPMOTOR")) return QStringLiteral("8") + t;
  return t;
}

// Returns the account's value with a negative sign whatever sign it had, or 0 when there is no
// value or an error occurs.
double TdmFuncoesGerais::SnapOn_ObtemValorContaNegativa(QObject* Sender, TDataSet* dtsValor, const QString& sLcConta,
                                                        TClientDataSet* cdsValor) {
  try {
    double valor = 0;
    // The cast gives null for a sender that is not a line edit, and the value then stays 0.
    if (auto* edit = qobject_cast<QLineEdit*>(Sender)) valor = ConverteTextoFloat(edit->text());
    // Each later source replaces the one before.
    for (TDataSet* ds : {dtsValor, static_cast<TDataSet*>(cdsValor)}) {
      if (!ds) continue;
      // A dataset without the account sets the value to 0 and does not keep the earlier one. With
      // 10 in the edit, 25 in dtsValor and no cdsValor the result is -25.
      valor = ds->Locate(QStringLiteral("CODIGO"), QVariant(sLcConta)) ? ds->FieldByName(QStringLiteral("VALOR"))->AsFloat()
                                                                      : 0;
    }
    // Zero is returned apart, so the result cannot be a negative zero.
    return valor == 0 ? 0 : -std::fabs(valor);
  } catch (const std::exception&) {
    // Errors while reading or converting count as no value and do not reach the caller.
    return 0;
  }
}

int TdmFuncoesGerais::ShowModalQuarn() { return Aplicacao ? Aplicacao->SolicitaFormularioWeb(*this) : 0; }
