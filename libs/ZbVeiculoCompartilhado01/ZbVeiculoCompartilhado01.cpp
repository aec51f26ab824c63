// The lifecycle, the connection, the vehicle and parameter reading, the accounting cost and the
// reference and bonus calls of the shared vehicle library.
#include "libs/ZbVeiculoCompartilhado01/ZbVeiculoCompartilhado01.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSqlField>
#include <QXmlStreamWriter>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include "platform/libs/ZbGeral01/ZbComum.h"
#include "libs/ZbVeiculoCompartilhado01/ZbVeiculoCompartilhado01Estado.h"
#include "util/CustoVeiculoSQL.h"

namespace zbveiculo {

namespace {
// Guards the session map itself: lookup, insertion, removal and count. The fields inside a TEstado
// are read and written after the lock is released, so the mutex gives no exclusion between two
// threads that use the same session key.
std::mutex gMutex;
// Call it only with gMutex held. The map is built on first use, and its nodes stay in place when
// other keys are added or removed, so a reference to one session survives the opening and closing
// of others.
std::map<int, TEstado>& Estados() {
  static std::map<int, TEstado> m;
  return m;
}
}  // namespace

// Looks the key up with operator[], so an unknown key opens a new session instead of failing. The
// reference stays valid until Descarta is called for the same key.
TEstado& Estado(int chave) {
  std::lock_guard<std::mutex> l(gMutex);
  return Estados()[chave];
}

// Ends a session. An unknown key is ignored, but a reference obtained earlier from Estado for this
// key must not be used afterwards.
void Descarta(int chave) {
  std::lock_guard<std::mutex> l(gMutex);
  Estados().erase(chave);
}

int Sessoes() {
  std::lock_guard<std::mutex> l(gMutex);
  return static_cast<int>(Estados().size());
}

// 17 significant digits are enough to read any double back unchanged. A 32-bit integer has at most
// 10 digits, so it prints in full without an exponent: 7 gives "7", which lets Registra turn the
// key back into a number. A bool becomes "1" or "0".
QString Num(double v) { return QString::number(v, 'g', 17); }
QString Marca(bool dado) { return dado ? QStringLiteral("1") : QStringLiteral("0"); }

// Keeps one line per session, the name and arguments joined by ";", each call replacing the line
// before. The session key must be the last argument, because it is also used to find the session:
// LerParametro for company 1, dealership 2 and session 7 stores "LerParametro;1;2;7" in session 7.
void Registra(const char16_t* nome, std::initializer_list<QString> args) {
  QStringList partes{QString::fromUtf16(nome)};
  for (const QString& a : args) partes << a;
  const int chave = partes.last().toInt();
  Estado(chave).UltimaChamada = partes.join(QLatin1Char(';'));
}

}  // namespace zbveiculo

using namespace zbveiculo;

namespace {

// Resolves the connection by the name held in the session on every call, so a name assigned later
// takes effect from the next query on.
QSqlDatabase Banco(int chave) { return ZbConexao(Estado(chave).Conexao); }

// A field name as a ROW attribute: characters XML names do not allow as _xHHHH_.
QString NomeAtributo(const QString& campo) {
  // Builds the name character by character, each refused character becoming its four-digit
  // upper-case hex code. "VAL%" gives "VAL_x0025_".
  QString out;
  for (int i = 0; i < campo.size(); ++i) {
    const QChar c = campo.at(i);
    // Digits, "-" and "." are legal in an XML name but not at its start, hence the test on i: "A1"
    // stays as it is, while "1A" becomes "_x0031_A".
    const bool ok = c.isLetter() || c == QLatin1Char('_') ||
                    (i > 0 && (c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.')));
    // An underscore followed by "x" is escaped as well, so that a literal "_x" in a field name
    // can't be taken for the start of an escape: "A_x" becomes "A_x005F_x". The test is
    // case-sensitive, so "A_X" is left alone.
    if (ok && !(c == QLatin1Char('_') && campo.mid(i, 2) == QLatin1String("_x")))
      out += c;
    else
      out +=
          QStringLiteral("_x%1_").arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')));
  }
  return out;
}

// The client-dataset XML data packet of a query's rows (the program reads it back as it is).
QString PacoteDe(QSqlQuery& q) {
  // Expects a query that has been executed but not yet stepped, and leaves it past its last row.
  // The field descriptions come from the record, not from the rows, so an empty result still gives
  // a complete packet with an empty ROWDATA.
  QString xml;
  QXmlStreamWriter w(&xml);
  w.writeStartDocument(QStringLiteral("1.0"), true);
  w.writeStartElement(QStringLiteral("DATAPACKET"));
  w.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
  w.writeStartElement(QStringLiteral("METADATA"));
  w.writeStartElement(QStringLiteral("FIELDS"));
  const QSqlRecord rec = q.record();
  // The type of each column, by position. The rows are formatted from this list, so that a value's
  // text always agrees with the fieldtype announced for its column.
  QList<int> tipos;
  // A name that repeats (VV.* and MO.* both hold EMPRESA) gets "_1", "_2", ... as a dataset's
  // fields do.
  QStringList nomes;
  for (int i = 0; i < rec.count(); ++i) {
    QString n = rec.fieldName(i);
    // The suffix is always added to the plain name, and the search ignores case. Three columns
    // named EMPRESA become EMPRESA, EMPRESA_1 and EMPRESA_2; the loop goes on until the name is
    // free among those already given out.
    for (int k = 1; nomes.contains(n, Qt::CaseInsensitive); ++k) n = rec.fieldName(i) + QStringLiteral("_%1").arg(k);
    nomes << n;
  }
  for (int i = 0; i < rec.count(); ++i) {
    const QSqlField f = rec.field(i);
    w.writeStartElement(QStringLiteral("FIELD"));
    w.writeAttribute(QStringLiteral("attrname"), nomes[i]);
    const int t = f.metaType().id();
    tipos << t;
    switch (t) {
      case QMetaType::Int:
      case QMetaType::Short:
      case QMetaType::UInt:
        w.writeAttribute(QStringLiteral("fieldtype"), QStringLiteral("i4"));
        break;
      case QMetaType::LongLong:
      case QMetaType::ULongLong:
        w.writeAttribute(QStringLiteral("fieldtype"), QStringLiteral("i8"));
        break;
      case QMetaType::Double:
      case QMetaType::Float:
        w.writeAttribute(QStringLiteral("fieldtype"), QStringLiteral("r8"));
        break;
      case QMetaType::QDate:
        w.writeAttribute(QStringLiteral("fieldtype"), QStringLiteral("date"));
        break;
      case QMetaType::QDateTime:
        w.writeAttribute(QStringLiteral("fieldtype"), QStringLiteral("SQLdateTime"));
        break;
      case QMetaType::QTime:
        w.writeAttribute(QStringLiteral("fieldtype"), QStringLiteral("time"));
        break;
      case QMetaType::QByteArray:
        w.writeAttribute(QStringLiteral("fieldtype"), QStringLiteral("bin.hex"));
        w.writeAttribute(QStringLiteral("SUBTYPE"), QStringLiteral("Binary"));
        break;
      default:
        // Every type not listed above travels as text. When the driver reports no positive length,
        // the width is declared as 255.
        w.writeAttribute(QStringLiteral("fieldtype"), QStringLiteral("string"));
        w.writeAttribute(QStringLiteral("WIDTH"), QString::number(f.length() > 0 ? f.length() : 255));
    }
    w.writeEndElement();
  }
  w.writeEndElement();  // FIELDS
  w.writeEmptyElement(QStringLiteral("PARAMS"));
  w.writeEndElement();  // METADATA
  w.writeStartElement(QStringLiteral("ROWDATA"));
  while (q.next()) {
    w.writeStartElement(QStringLiteral("ROW"));
    for (int i = 0; i < rec.count(); ++i) {
      const QVariant v = q.value(i);
      // A null column gets no attribute at all, while an empty text that is not null gets an empty
      // one. This is how a reader of the packet tells the two apart.
      if (v.isNull() || !v.isValid()) continue;
      QString texto;
      switch (tipos[i]) {
        case QMetaType::Double:
        case QMetaType::Float:
          // Writes the fewest digits that read back to the same double, never with an exponent and
          // always with "." as the decimal mark, whatever the locale: 0.1 gives "0.1".
          texto = QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest);
          break;
        case QMetaType::QDate:
          texto = v.toDate().toString(QStringLiteral("yyyyMMdd"));
          break;
        case QMetaType::QDateTime:
          // The milliseconds follow the seconds with no separator: 5 March 2024, 14:07:09.250 is
          // written as "20240305T14:07:09250".
          texto = v.toDateTime().toString(QStringLiteral("yyyyMMddThh:mm:sszzz"));
          break;
        case QMetaType::QTime:
          texto = v.toTime().toString(QStringLiteral("hh:mm:sszzz"));
          break;
        case QMetaType::QByteArray:
          // Base64 uses only ASCII characters, so the Latin-1 conversion loses nothing.
          texto = QString::fromLatin1(v.toByteArray().toBase64());
          break;
        default:
          texto = v.toString();
      }
      w.writeAttribute(NomeAtributo(nomes[i]), texto);
    }
    w.writeEndElement();
  }
  w.writeEndElement();  // ROWDATA
  w.writeEndElement();  // DATAPACKET
  w.writeEndDocument();
  return xml;
}

// The vehicle code as the register keeps it (an integer); anything else names no vehicle.
bool CodigoVeiculo(const QString& texto, qlonglong& codigo) {
  // Spaces around the number are accepted, so " 123 " gives 123. For an empty text or one such as
  // "12A" codigo is set to 0, so callers must go by the returned flag and not by the number.
  bool ok = false;
  codigo = texto.trimmed().toLongLong(&ok);
  return ok;
}

// Checks that the vehicle exists and makes it the session's current one. An existing vehicle and
// an absent one both replace Empresa and Veiculo; only TemVeiculo tells them apart.
bool LeVeiculo(int chave, int empresa, const QString& veiculo) {
  TEstado& e = Estado(chave);
  // Cleared before anything else, so that a code that is not a number can't leave the flag of the
  // vehicle read before. In that case Empresa and Veiculo keep their earlier values.
  e.TemVeiculo = false;
  qlonglong codigo = 0;
  if (!CodigoVeiculo(veiculo, codigo)) return false;
  const QVariant achou =
      ZbEscalar(Banco(chave), QStringLiteral("select count(*) from VEI_VEICULO where EMPRESA = ? and VEICULO = ?"),
                {empresa, codigo});
  e.Empresa = empresa;
  e.Veiculo = veiculo.trimmed();
  e.TemVeiculo = achou.toInt() > 0;
  return e.TemVeiculo;
}

// A date as the database's literal (the program names the kind with the connection).
QString LiteralData(const QString& banco, ZbDateTime data) {
  // The date is a count of days from 30 December 1899 with the time as its fraction, and the cast
  // drops the time: 45356.75 becomes 2024-03-05.
  const QDate d = QDate(1899, 12, 30).addDays(static_cast<qint64>(data));
  const QString iso = d.toString(QStringLiteral("yyyy-MM-dd"));
  // banco is the BancoDados of the session. "INTERBASE" and an empty kind both reach the plain
  // CAST at the end.
  if (banco == QLatin1String("ORACLE")) return QStringLiteral("TO_DATE('%1','YYYY-MM-DD')").arg(iso);
  if (banco == QLatin1String("SQLSERVER")) return QStringLiteral("CONVERT(DATETIME, '%1', 120)").arg(iso);
  return QStringLiteral("CAST('%1' AS DATE)").arg(iso);
}

// A date text of the program ("dd/mm/yyyy", optionally with a time) or ISO; invalid when empty
// or not a date.
QDate DataDoTextoVeiculo(const QString& texto) {
  // Keeps what stands before the first space, so "05/03/2024 14:30" is read as 5 March 2024. An
  // ISO text that joins its time with "T" has no space to cut at and comes out invalid.
  const QString t = texto.trimmed().section(QLatin1Char(' '), 0, 0);
  if (t.isEmpty()) return QDate();
  QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
  if (!d.isValid()) d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
  return d;
}

// The inverse of the day count in LiteralData: 5 March 2024 gives 45356. An invalid date would
// give 0, which is a real day here, so check the date before calling.
ZbDateTime DiaDaDataVeiculo(const QDate& d) { return static_cast<ZbDateTime>(QDate(1899, 12, 30).daysTo(d)); }

// Whether d lies in the range [inicio, fim]; a null start leaves the range open, a null end
// leaves it open at the end. A date the caller did not give passes only an open range.
bool NoPeriodoBonus(const QDate& d, const QVariant& inicio, const QVariant& fim) {
  // A null start ends the test at once, so an end date without a start does not restrict anything.
  if (inicio.isNull() || !inicio.isValid()) return true;
  if (!d.isValid()) return false;
  if (d < inicio.toDate()) return false;
  // Both ends belong to the range, and toDate drops any time of day: with an end of 31 March, the
  // 31st passes and 1 April does not.
  return fim.isNull() || !fim.isValid() || d <= fim.toDate();
}

// Whether the bonus's list (packages or editions) is empty or holds the vehicle's value.
bool NaListaDoBonus(const QSqlDatabase& db, const QString& tabela, const QString& coluna, int empresa, int bonus,
                    const QString& valor) {
  // tabela and coluna become part of the SQL text, because identifiers can't be bound as
  // parameters. Pass only names fixed in the code; the vehicle's value goes in as a parameter.
  const QString base = QStringLiteral("select count(*) from %1 where EMPRESA = ? and BONUS = ?").arg(tabela);
  // The first count ignores valor and only asks whether the bonus has a list at all. No rows means
  // the bonus is not restricted, so the second query runs only for a bonus that has one.
  if (ZbEscalar(db, base, {empresa, bonus}).toInt() == 0) return true;
  return ZbEscalar(db, base + QStringLiteral(" and %1 = ?").arg(coluna), {empresa, bonus, valor.trimmed()}).toInt() > 0;
}

// The maker's bonuses that apply to the vehicle: VEI_BONUS of the company and model (of the group
// when one is given) whose purchase and sale ranges hold the vehicle's dates, whose package and
// edition lists (when the bonus has any) hold the vehicle's. Type 1: their sum as a plain decimal
// ("," as the decimal mark); any other type: one record per bonus,
// "BONUS;GRUPO_BONUS;COMUNICADO;VAL_BONUS" (value with two decimals and ","), joined by "§",
// ordered by group and bonus.
QString DadosBonus(int chave, const QString& modelo, const QString& edicao, const QString& pacote,
                   const QString& dataCompra, const QString& dataVenda, int empresa, const QString& grupo, int tipo) {
  const QSqlDatabase db = Banco(chave);
  // The rows are read by position below: 4 and 5 are the purchase range, 6 and 7 the sale range.
  // Changing the column order here means changing those indexes too.
  QString sql = QStringLiteral(
      "select BONUS, GRUPO_BONUS, COMUNICADO, VAL_BONUS, DTA_COMPRA_INICIAL, DTA_COMPRA_FINAL, DTA_VENDA_INICIAL, "
      "DTA_VENDA_FINAL from VEI_BONUS where EMPRESA = ? and MODELO = ?");
  QVariantList valores{empresa, modelo.trimmed()};
  if (!grupo.trimmed().isEmpty()) {
    sql += QStringLiteral(" and GRUPO_BONUS = ?");
    valores << grupo.trimmed();
  }
  sql += QStringLiteral(" order by GRUPO_BONUS, BONUS");
  const QDate compra = DataDoTextoVeiculo(dataCompra), venda = DataDoTextoVeiculo(dataVenda);
  struct Registro {
    int Bonus;
    QString Grupo, Comunicado;
    double Valor;
  };
  // The rows are gathered first and the query goes out of scope before the list checks, which run
  // queries of their own on the same connection. Some drivers do not allow a second statement
  // while a result is still open.
  std::vector<Registro> registros;
  {
    QSqlQuery q = ZbExecuta(db, sql, valores);
    while (q.next()) {
      // Both ranges must accept their date. A purchase date that is empty or unreadable drops
      // every bonus whose purchase range has a start; the same holds for the sale date.
      if (!NoPeriodoBonus(compra, q.value(4), q.value(5)) || !NoPeriodoBonus(venda, q.value(6), q.value(7))) continue;
      registros.push_back({q.value(0).toInt(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed(),
                           q.value(3).toDouble()});
    }
  }
  QStringList partes;
  double soma = 0;
  // Two decimals and no thousands separator: 1234.5 gives "1234,50".
  const auto numero = [](double v) { return QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')); };
  for (const Registro& r : registros) {
    if (!NaListaDoBonus(db, QStringLiteral("VEI_BONUS_PACOTE"), QStringLiteral("PACOTE"), empresa, r.Bonus, pacote) ||
        !NaListaDoBonus(db, QStringLiteral("VEI_BONUS_EDICAO"), QStringLiteral("EDICAO"), empresa, r.Bonus, edicao))
      continue;
    soma += r.Valor;
    // The three texts go in with a single arg call, so that a "%1" inside Grupo or Comunicado is
    // not taken for a placeholder. Bonus 12 of group 3 with notice ABC and value 1500 gives
    // "12;3;ABC;1500,00".
    partes << QStringLiteral("%1;%2;%3;%4").arg(r.Bonus).arg(r.Grupo, r.Comunicado, numero(r.Valor));
  }
  // With type 1, an empty text instead of "0,00" tells the caller that no bonus was in its period.
  if (tipo == 1) return registros.empty() ? QString() : numero(soma);
  return partes.join(QStringLiteral("§"));
}

// The reference date of a formula line for the vehicle: the vehicle's date the line's REFERENCIA
// names ("C" the factory purchase DTA_FAT_FABRICA, "V" the sale DTA_VENDA, "E" the entry
// DTA_ENTRADA; else the processing date) plus the line's DIAS_VECTO. A vehicle or line that does
// not exist, or a named date that is empty: the processing date plus the days.
ZbDateTime ReferenciaDaLinha(int chave, const QString& veiculo, const QString& formula, int empresa, int linha,
                             ZbDateTime processamento) {
  const QSqlDatabase db = Banco(chave);
  qlonglong codigo = 0;
  bool formulaOk = false;
  // A formula that is not a number skips the line query. The reference then stays empty and the
  // days stay 0, so the result is the processing date itself.
  const int f = formula.trimmed().toInt(&formulaOk);
  QString referencia;
  int dias = 0;
  if (formulaOk) {
    QSqlQuery l = ZbExecuta(db,
                            QStringLiteral("select REFERENCIA, DIAS_VECTO from VEI_FORMULA_LINHA where EMPRESA = ? and "
                                           "FORMULA = ? and LINHA_FORMULA = ?"),
                            {empresa, f, linha});
    if (l.next()) {
      referencia = l.value(0).toString().trimmed().toUpper();
      dias = l.value(1).toInt();
    }
  }
  QDate base;
  // The column name goes into the SQL as text, so it is taken from these fixed names and never
  // from the table's value. The letter was trimmed and upper-cased above, so " v" counts as "V".
  const QString coluna = referencia == u"C"   ? QStringLiteral("DTA_FAT_FABRICA")
                         : referencia == u"V" ? QStringLiteral("DTA_VENDA")
                         : referencia == u"E" ? QStringLiteral("DTA_ENTRADA")
                                              : QString();
  // The vehicle is looked up only when the line names one of its dates. A null date, an absent
  // vehicle or an unreadable code all leave base invalid.
  if (!coluna.isEmpty() && CodigoVeiculo(veiculo, codigo)) {
    const QVariant d = ZbEscalar(
        db, QStringLiteral("select %1 from VEI_VEICULO where EMPRESA = ? and VEICULO = ?").arg(coluna), {empresa, codigo});
    if (d.isValid() && !d.isNull()) base = d.toDate();
  }
  // Here the time of day of the processing date is kept: 45356.75 plus 30 days is 45386.75. A date
  // taken from the vehicle gives whole days instead: a sale on 5 March 2024 plus 30 days is 45386,
  // 4 April.
  if (!base.isValid()) return processamento + dias;
  return DiaDaDataVeiculo(base.addDays(dias));
}

}  // namespace

extern "C" {

// Opens the session. VersaoBD is only recorded, and a second call with the same key keeps the
// existing state.
bool DLL_InicializaVeiculoCompartilhado01(const char16_t* VersaoBD, int32_t ChaveSessao) {
  Estado(ChaveSessao);
  Registra(u"InicializaVeiculoCompartilhado01", {ZbTexto(VersaoBD), Num(ChaveSessao)});
  return true;
}

// Conexao is the name of a Qt connection, which should be registered before this call for its
// driver to be recognised. The kind derived here decides how LiteralData writes dates, so this
// call comes before DLL_CalculaCustoContabil.
void DLL_AtribuiConexaoVeiculoCompartilhado01(const char16_t* Conexao, int32_t ChaveSessao) {
  TEstado& e = Estado(ChaveSessao);
  e.Conexao = ZbTexto(Conexao);
  // The false keeps Qt from opening the connection here; only its driver name is needed.
  const QSqlDatabase db = QSqlDatabase::database(e.Conexao, false);
  // A name Qt does not know gives an empty kind. Every driver other than the Oracle, Firebird and
  // InterBase ones counts as SQLSERVER, ODBC included.
  e.BancoDados = !db.isValid()                              ? QString()
                 : db.driverName() == QLatin1String("QOCI") ? QStringLiteral("ORACLE")
                 : (db.driverName() == QLatin1String("QFIREBIRD") || db.driverName() == QLatin1String("QIBASE"))
                     ? QStringLiteral("INTERBASE")
                     : QStringLiteral("SQLSERVER");
  Registra(u"AtribuiConexaoVeiculoCompartilhado01", {e.Conexao, Num(ChaveSessao)});
}

// Not recorded with Registra, since that would go through Estado and open the session again.
void DLL_FinalizaVeiculoCompartilhado01(int32_t ChaveSessao) { Descarta(ChaveSessao); }

int32_t DLL_SessoesVeiculoCompartilhado01(void) { return Sessoes(); }

const char16_t* DLL_UltimoErroVeiculoCompartilhado01(void) { return ZbDevolveTexto(ZbErro()); }

// Not recorded either: doing so would overwrite the very line it is meant to return.
const char16_t* DLL_UltimaChamadaVeiculoCompartilhado01(int32_t ChaveSessao) {
  return ZbDevolveTexto(Estado(ChaveSessao).UltimaChamada);
}

void DLL_AlteraCommandText(const char16_t* pNomeCds, const char16_t* pCommandText, int32_t ChaveSessao) {
  Estado(ChaveSessao).CommandText.insert(ZbTexto(pNomeCds), ZbTexto(pCommandText));
  Registra(u"AlteraCommandText", {ZbTexto(pNomeCds), ZbTexto(pCommandText), Num(ChaveSessao)});
}

void DLL_FechaSds(const char16_t* pNomeSds, int32_t ChaveSessao) {
  Registra(u"FechaSds", {ZbTexto(pNomeSds), Num(ChaveSessao)});
}

// Forgets the connection name and database kind but keeps the session with its vehicle, parameters
// and command texts. The Qt connection itself is not closed.
void DLL_LimpaSQLConnection(int32_t ChaveSessao) {
  TEstado& e = Estado(ChaveSessao);
  e.Conexao.clear();
  e.BancoDados.clear();
  Registra(u"LimpaSQLConnection", {Num(ChaveSessao)});
}

// pfUtilizaFindKey is only recorded; the search is the same for both values. The call is recorded
// before the search, so it shows up even when no vehicle is found.
bool DLL_LerVeiculo(int32_t pfEmpresa, const char16_t* pfVeiculo, bool pfUtilizaFindKey, int32_t ChaveSessao) {
  Registra(u"LerVeiculo", {Num(pfEmpresa), ZbTexto(pfVeiculo), Num(pfUtilizaFindKey), Num(ChaveSessao)});
  return ZbChamada<bool>(false, [&] { return LeVeiculo(ChaveSessao, pfEmpresa, ZbTexto(pfVeiculo)); });
}

bool DLL_LerVeiculoServer(int32_t pfEmpresa, const char16_t* pfVeiculo, const char16_t** pcdsVeiculo,
                          const char16_t** pcdsFormulaLinha, bool pfUtilizaFindKey, int32_t ChaveSessao) {
  Registra(u"LerVeiculoServer", {Num(pfEmpresa), ZbTexto(pfVeiculo), Num(pfUtilizaFindKey), Num(ChaveSessao)});
  // These hold the text behind the pointers handed out below. The caller must not free them and
  // must copy the text before the next call of this function on the same thread, which overwrites
  // both.
  thread_local QString veiculo, linhas;
  return ZbChamada<bool>(false, [&] {
    const bool achou = LeVeiculo(ChaveSessao, pfEmpresa, ZbTexto(pfVeiculo));
    qlonglong codigo = 0;
    // With an unreadable code both queries still run, using -1, so the caller gets packets with
    // their field descriptions and not just a false result.
    if (!CodigoVeiculo(ZbTexto(pfVeiculo), codigo)) codigo = -1;
    const QSqlDatabase db = Banco(ChaveSessao);
    QSqlQuery q =
        ZbExecuta(db, CustoVeiculoSQL::SQLVeiculo(QStringLiteral("?"), QStringLiteral("?")), {pfEmpresa, codigo});
    veiculo = PacoteDe(q);
    // The placeholders are filled by position, so the company is passed twice: once for the lines
    // and once for the vehicle whose formula is looked up.
    QSqlQuery l =
        ZbExecuta(db,
                  QStringLiteral("select FL.* from VEI_FORMULA_LINHA FL where FL.EMPRESA = ? and FL.FORMULA = "
                                 "(select VV.FORMULA from VEI_VEICULO VV where VV.EMPRESA = ? and "
                                 "VV.VEICULO = ?) order by FL.LINHA_FORMULA"),
                  {pfEmpresa, pfEmpresa, codigo});
    linhas = PacoteDe(l);
    // The pointers are taken only after both packets are finished, because assigning to a string
    // may move its buffer. A caller that does not want a packet can pass null for it.
    if (pcdsVeiculo) *pcdsVeiculo = reinterpret_cast<const char16_t*>(veiculo.utf16());
    if (pcdsFormulaLinha) *pcdsFormulaLinha = reinterpret_cast<const char16_t*>(linhas.utf16());
    return achou;
  });
}

namespace {
// parametro must point to a string; the other output pointers may be null, and a null dadosRevenda
// also saves the dealership query.
bool LeParametro(int chave, int empresa, int revenda, QString* parametro, QString* dadosRevenda, int32_t* ub,
                 int32_t* uf) {
  const QSqlDatabase db = Banco(chave);
  QSqlQuery p = ZbExecuta(db, QStringLiteral("select * from VEI_PARAMETRO where EMPRESA = ? and REVENDA = ?"),
                          {empresa, revenda});
  *parametro = PacoteDe(p);
  // The packet can't answer whether the parameter exists: it is never empty, even without rows,
  // and writing it has used up the query. Hence the separate count.
  const bool achou =
      ZbEscalar(db, QStringLiteral("select count(*) from VEI_PARAMETRO where EMPRESA = ? and REVENDA = ?"),
                {empresa, revenda})
          .toInt() > 0;
  if (dadosRevenda) {
    QSqlQuery r = ZbExecuta(db, QStringLiteral("select * from GER_REVENDA where EMPRESA = ? and REVENDA = ?"),
                            {empresa, revenda});
    *dadosRevenda = PacoteDe(r);
  }
  // The library has no register of its own for these two: they come back as 0.
  if (ub) *ub = 0;
  if (uf) *uf = 0;
  // Both parameter calls pass through here, so DLL_BuscaCdsParametro returns the packet of
  // whichever ran last in the session, even when that packet has no rows.
  Estado(chave).Parametro = *parametro;
  return achou;
}
}  // namespace

// The packet in p is dropped on return; the caller fetches it from the session with
// DLL_BuscaCdsParametro, using the same key.
bool DLL_LerParametro(int32_t pfEmpresa, int32_t pfRevenda, int32_t ChaveSessao) {
  Registra(u"LerParametro", {Num(pfEmpresa), Num(pfRevenda), Num(ChaveSessao)});
  return ZbChamada<bool>(false, [&] {
    QString p;
    return LeParametro(ChaveSessao, pfEmpresa, pfRevenda, &p, nullptr, nullptr, nullptr);
  });
}

const char16_t* DLL_BuscaCdsParametro(int32_t ChaveSessao) { return ZbDevolveTexto(Estado(ChaveSessao).Parametro); }

bool DLL_LerParametroServer(int32_t pfEmpresa, int32_t pfRevenda, const char16_t** pcdsParametro,
                            const char16_t** pcdsRevenda, int32_t* pUB, int32_t* pUF, double* pPis_Cofins,
                            int32_t ChaveSessao) {
  Registra(u"LerParametroServer", {Num(pfEmpresa), Num(pfRevenda), Num(ChaveSessao)});
  // As in DLL_LerVeiculoServer, the returned pointers refer to these strings and hold until the
  // next call on the same thread.
  thread_local QString parametro, revenda;
  return ZbChamada<bool>(false, [&] {
    const bool achou = LeParametro(ChaveSessao, pfEmpresa, pfRevenda, &parametro, &revenda, pUB, pUF);
    if (pPis_Cofins) *pPis_Cofins = 0;
    if (pcdsParametro) *pcdsParametro = reinterpret_cast<const char16_t*>(parametro.utf16());
    if (pcdsRevenda) *pcdsRevenda = reinterpret_cast<const char16_t*>(revenda.utf16());
    return achou;
  });
}

// First looks for the cost in the vehicle's stock movements up to the processing date, then falls
// back to the cost kept in the vehicle register. PFormula and PTipo are recorded but do not affect
// the result. An unreadable vehicle code gives 0 without a query.
double DLL_CalculaCustoContabil(int32_t PEmpresa, int32_t PRevenda, const char16_t* PVeiculo, const char16_t* PFormula,
                                ZbDateTime PDataProcessamento, const char16_t* PTipo, int32_t ChaveSessao) {
  Registra(u"CalculaCustoContabil", {Num(PEmpresa), Num(PRevenda), ZbTexto(PVeiculo), ZbTexto(PFormula),
                                     Num(PDataProcessamento), ZbTexto(PTipo), Num(ChaveSessao)});
  return ZbChamada<double>(0, [&]() -> double {
    qlonglong codigo = 0;
    if (!CodigoVeiculo(ZbTexto(PVeiculo), codigo)) return 0;
    const QSqlDatabase db = Banco(ChaveSessao);
    const QString D = LiteralData(Estado(ChaveSessao).BancoDados, PDataProcessamento);
    const QString ateD = QStringLiteral(" <= ") + D;
    // These become part of the SQL fragments as text, which works without quoting because they
    // come from integers. The outer company and vehicle are still bound as parameters.
    const QString empresa = QString::number(PEmpresa);
    const QString revenda = QString::number(PRevenda);
    using namespace CustoVeiculoSQL;
    // The left join keeps a movement without adjustments, and coalesce counts them as 0: a cost of
    // 50000 with an adjustment of -1200 gives 48800, and without one 50000. All five fragments go
    // in with one arg call, so none is searched for placeholders. If several movements remain, the
    // highest total is taken.
    const QString sql =
        QStringLiteral(
            "select max(%1 + coalesce(AJST.VAL_AJUSTE, 0)) from VEI_VEICULO VV join FAT_MOVIMENTO_VEICULO MV on "
            "MV.EMPRESA = VV.EMPRESA and MV.VEICULO = VV.VEICULO join FAT_MOVIMENTO_CAPA MC on %2 and %3 left join "
            "%4 AJST on AJST.VEICULO = VV.VEICULO where VV.EMPRESA = ? and VV.VEICULO = ? and %5")
            .arg(CustoMovimento(D, true), ChaveNota(QStringLiteral("MC"), QStringLiteral("MV")),
                 NotaDoEstoque(QStringLiteral("MC"), empresa, revenda, ateD), AjustesAte(ateD),
                 MovimentoDecisivo(empresa, revenda, ateD, QString()));
    const QVariant custo = ZbEscalar(db, sql, {PEmpresa, codigo});
    // max over no rows still returns one row holding null, so null means that no movement gave a
    // cost. A cost of 0 is a valid result and does not lead to the register.
    if (custo.isValid() && !custo.isNull()) return custo.toDouble();
    const QVariant registro =
        ZbEscalar(db, QStringLiteral("select VAL_CUSTO_CONTABIL from VEI_VEICULO where EMPRESA = ? and VEICULO = ?"),
                  {PEmpresa, codigo});
    return registro.toDouble();
  });
}

ZbDateTime DLL_BuscaReferencia(const char16_t* pfVeiculo, const char16_t* pfFormula, int32_t pfEmpresa, int32_t pfLinha,
                               ZbDateTime pfDataProcessamento, int32_t ChaveSessao) {
  Registra(u"BuscaReferencia", {ZbTexto(pfVeiculo), ZbTexto(pfFormula), Num(pfEmpresa), Num(pfLinha),
                                Num(pfDataProcessamento), Num(ChaveSessao)});
  // The processing date is also what ReferenciaDaLinha starts from when it finds neither a line
  // nor a vehicle date.
  return ZbChamada<ZbDateTime>(pfDataProcessamento, [&]() -> ZbDateTime {
    return ReferenciaDaLinha(ChaveSessao, ZbTexto(pfVeiculo), ZbTexto(pfFormula), pfEmpresa, pfLinha,
                             pfDataProcessamento);
  });
}

const char16_t* DLL_BuscaDadosBonus(const char16_t* pfVeiculo, const char16_t* pfChassi, const char16_t* pfModelo,
                                    const char16_t* pfEdicao, const char16_t* pfPacote, const char16_t* pfDataCompra,
                                    const char16_t* pfDataVenda, int32_t pfEmpresa, int32_t pfAnoFab, int32_t pfAnoMod,
                                    int32_t pfPortas, const char16_t* pfBonus, int32_t pfTipo, int32_t ChaveSessao) {
  Registra(u"BuscaDadosBonus",
           {ZbTexto(pfVeiculo), ZbTexto(pfChassi), ZbTexto(pfModelo), ZbTexto(pfEdicao), ZbTexto(pfPacote),
            ZbTexto(pfDataCompra), ZbTexto(pfDataVenda), Num(pfEmpresa), Num(pfAnoFab), Num(pfAnoMod), Num(pfPortas),
            ZbTexto(pfBonus), Num(pfTipo), Num(ChaveSessao)});
  // pfBonus is passed as the bonus group, not as a bonus code; blank means every group. The
  // vehicle, chassis, years and doors are recorded but do not take part in the selection.
  return ZbDevolveTexto(ZbChamada<QString>(QString(), [&] {
    return DadosBonus(ChaveSessao, ZbTexto(pfModelo), ZbTexto(pfEdicao), ZbTexto(pfPacote), ZbTexto(pfDataCompra),
                      ZbTexto(pfDataVenda), pfEmpresa, ZbTexto(pfBonus), pfTipo);
  }));
}

// Touches no database: it records its arguments and returns an empty text.
const char16_t* DLL_RejeitarProposta(const char16_t* pfConexao, const char16_t* pfBancoDados, int32_t pfEmpresa,
                                     int32_t pfRevenda, int32_t pfProposta, int32_t pfUsuario,
                                     ZbDateTime pfDataProcessamento, int32_t pfIntegracaoFI, const char16_t* pfMotivo,
                                     const char16_t* pfConcessionaria, const char16_t* pfFormaContato,
                                     bool pGerarProvidencia, int32_t ChaveSessao, const char16_t* pfAcaoRejeicao) {
  // The key is not the last argument here: it is recorded last all the same.
  Registra(u"RejeitarProposta",
           {ZbTexto(pfConexao), ZbTexto(pfBancoDados), Num(pfEmpresa), Num(pfRevenda), Num(pfProposta), Num(pfUsuario),
            Num(pfDataProcessamento), Num(pfIntegracaoFI), ZbTexto(pfMotivo), ZbTexto(pfConcessionaria),
            ZbTexto(pfFormaContato), Num(pGerarProvidencia), ZbTexto(pfAcaoRejeicao), Num(ChaveSessao)});
  return ZbDevolveTexto(QString());
}

const char16_t* DLL_RejeitarPropostaStr(const char16_t* pfConexao, const char16_t* pfBancoDados, int32_t pfEmpresa,
                                        int32_t pfRevenda, int32_t pfProposta, int32_t pfUsuario,
                                        const char16_t* pfDataProcessamento, const char16_t** pAgenda,
                                        int32_t pfIntegracaoFI, const char16_t* pfMotivo,
                                        const char16_t* pfConcessionaria, const char16_t* pfFormaContato,
                                        bool pGerarProvidencia, int32_t ChaveSessao, const char16_t* pfAcaoRejeicao) {
  // The processing date is a text here and is recorded as it came. pAgenda may be null; the text
  // it points to is read for the record, and the pointer is not changed. The key again goes last,
  // out of its parameter order, because Registra finds the session by it.
  Registra(u"RejeitarPropostaStr",
           {ZbTexto(pfConexao), ZbTexto(pfBancoDados), Num(pfEmpresa), Num(pfRevenda), Num(pfProposta), Num(pfUsuario),
            ZbTexto(pfDataProcessamento), ZbTexto(pAgenda ? *pAgenda : nullptr), Num(pfIntegracaoFI), ZbTexto(pfMotivo),
            ZbTexto(pfConcessionaria), ZbTexto(pfFormaContato), Num(pGerarProvidencia), ZbTexto(pfAcaoRejeicao),
            Num(ChaveSessao)});
  return ZbDevolveTexto(QString());
}

void DLL_AtualizaSalesforce(int32_t iPfEmpresa, int32_t iPfRevenda, const char16_t* sPfVeiculo,
                            const char16_t* sPfSubTipo, const char16_t* pMarca, const char16_t* pDataProcessamento,
                            const ZbAplicacao* pAplicacao, int32_t ChaveSessao) {
  // For pAplicacao only its presence is recorded, "1" or "0", as an address would differ from run
  // to run.
  Registra(u"AtualizaSalesforce",
           {Num(iPfEmpresa), Num(iPfRevenda), ZbTexto(sPfVeiculo), ZbTexto(sPfSubTipo), ZbTexto(pMarca),
            ZbTexto(pDataProcessamento), Marca(pAplicacao != nullptr), Num(ChaveSessao)});
}

}  // extern "C"
