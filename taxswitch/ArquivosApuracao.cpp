/*
 * Writes what a calculation run leaves on disk: the process and error logs, a CSV, the XML
 * datasets of parts, groups and vehicles, and a small key=value record saying which run made them
 * and how it ended. GravaCabecalhoLog has to come first, because it fills FExecucao, which the
 * dataset creation then writes to the record and uses to decide whether a kept set (FGuarda) is
 * opened. Rows gather during the run, and the Salva methods put the CSV and datasets in place.
 * Around an invoice the order is PreparaNota, then ConfirmaNota or DescartaNota;
 * RegistraFimExecucao sets the final state. ConfereExecucao later reads that record to accept or
 * refuse a dataset for a report.
 */
#include "taxswitch/ArquivosApuracao.h"

#include <QDate>
#include <QDir>
#include <QRegularExpression>
#include <QLoggingCategory>
#include <QSaveFile>
#include <utility>

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacketXml.h"
#include "platform/data/Field.h"
#include "taxswitch/GuardaApuracao.h"
#include "taxswitch/ParametrosApuracao.h"
#include "util/Log.h"

// Failures that are passed over, or handed back as a return value, are still reported here.
Q_LOGGING_CATEGORY(lcArquivos, "quarn.taxswitch.arquivos")

namespace {

// The result becomes part of a file name, where "/" would split the path and ":" is refused on
// Windows: "14:05:09" becomes "140509". Other separators a date format may use stay in the text.
QString SemSeparadores(QString t) {
  t.remove(u'/');
  t.remove(u':');
  return t;
}

// Two decimals, at least one integer digit and grouped thousands: 1234.5 gives 1,234.50 where the
// separators are comma and point.
QString Numero(double v) { return FormatFloat(QStringLiteral("#,##0.00"), v); }

}  // namespace

// The three names are built from one start time, so the files of a run can be matched by their
// stamp. Two runs whose start formats to the same text, with the same UF and folder, get the same
// names.
TArquivosApuracao::TArquivosApuracao(const QString& Pasta, const QString& UF, TDateTime Inicio) : FPasta(Pasta) {
  const TFormatSettings& fs = FormatSettings();
  const QString dataHora = SemSeparadores(FormatDateTime(fs.ShortDateFormat, Inicio)) +
                           SemSeparadores(FormatDateTime(fs.LongTimeFormat, Inicio));
  FNomeLogProcesso = QStringLiteral("Confere_SEFAZ_") + UF + u'_' + dataHora + QStringLiteral(".txt");
  FNomeLogErro = QStringLiteral("LogSubstTribt_") + dataHora + QStringLiteral(".txt");
  FNomeCSV = QStringLiteral("Confere_SEFAZ_") + UF + u'_' + dataHora + QStringLiteral(".csv");
  // Set once here and left alone by IniciaRegistroExecucao, so the record carries the same start
  // as the file names.
  FExecucao.Inicio = TExecucaoArquivos::TextoInicio(Inicio);
}

// Lines still held in FBufferLog are not written here; FechaLogProcesso or DescarregaLog has to
// run before the object goes.
TArquivosApuracao::~TArquivosApuracao() = default;

// Without a folder the bare name is returned, which resolves against the working directory.
QString TArquivosApuracao::Caminho(const QString& Nome) const {
  if (FPasta.isEmpty()) return Nome;
  return QDir(FPasta).filePath(Nome);
}

// The process log is closed first because Windows does not remove a file that is still open.
// FGravouErro keeps its value.
void TArquivosApuracao::ApagaLogs() {
  FechaLogProcesso();
  QFile::remove(Caminho(FNomeLogProcesso));
  QFile::remove(Caminho(FNomeLogErro));
}

// ---- Process log ----

void TArquivosApuracao::GravaCabecalhoLog(const TParametrosApuracao& P) {
  // A second header in the same object closes the previous log, writing what it still held, and
  // starts the file over.
  FechaLogProcesso();
  FLog = std::make_unique<QFile>(Caminho(FNomeLogProcesso));
  // Truncate drops an earlier file of the same name; Text turns each "\n" into the platform's line
  // end.
  if (!FLog->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
    // The message is copied before reset() destroys the file object that holds it.
    const QString erro = FLog->errorString();
    FLog.reset();
    throw EInOutError(QStringLiteral("Não foi possível criar o arquivo [%1]. %2").arg(FNomeLogProcesso, erro));
  }
  // These four fields identify the run in its record. They must be set before CriaDatasetsPecas or
  // CriaDatasetVeiculos, which write them to disk and open the kept set only when Definitiva is
  // true.
  FExecucao.Empresa = P.Empresa;
  FExecucao.Revenda = P.Revenda;
  // ConfereExecucao compares this as text, so a known date is formatted again instead of keeping
  // it as typed; the typed text serves only when the date is 0.
  FExecucao.DataBase = P.DataCorte != 0 ? FormatDateTime(FormatSettings().ShortDateFormat, P.DataCorte) : P.DataCorteTexto;
  FExecucao.Definitiva = P.GeraDefinitiva;
  GravaLinhaLog(QStringLiteral("Codigo da Empresa : ") + QString::number(P.Empresa));
  GravaLinhaLog(QStringLiteral("Codigo da Revenda : ") + QString::number(P.Revenda));
  GravaLinhaLog(QStringLiteral("Tipo da Transação da N.F. Ajuste de Inventário : ") + P.TransacaoAjuste);
  GravaLinhaLog(QStringLiteral("Departamento  da N.F. Ajuste de Inventário : ") + P.DepartamentoTexto);
  GravaLinhaLog(QStringLiteral("Via de Transporte da N.F. Ajuste de Inventário : ") + P.ViaTransporteTexto);
  GravaLinhaLog(QStringLiteral("Data Base  para calcular o Novo Estoque Inicial : ") + P.DataCorteTexto);
  GravaLinhaLog(QStringLiteral("Data para gerar a NF de ajuste: : ") + P.DataNotaAjusteTexto);
  GravaLinhaLog(QStringLiteral("Empresa do Processamento : ") + QString::number(P.Empresa) +
                QStringLiteral(" Revenda do Processamento : ") + QString::number(P.Revenda));
  GravaLinhaLog(QStringLiteral("Classificações Fiscais selecionadas: ") + P.ClassFiscais);
  GravaLinhaLog(QStringLiteral(" % da Alíquota do ICMS: ") + P.AliquotaTexto);
  GravaLinhaLog(QStringLiteral("Geração Definitiva do Arquivo? ") +
                (P.GeraDefinitiva ? QStringLiteral(" SIM") : QStringLiteral(" NÃO")));
}

// Needs the log opened by GravaCabecalhoLog and throws without it. A write error may surface here
// for lines handed over earlier, since the block goes out as a whole.
void TArquivosApuracao::GravaLinhaLog(const QString& Texto) {
  if (!FLog) throw EInOutError(QStringLiteral("O arquivo [%1] não está aberto.").arg(FNomeLogProcesso));
  // Lines go out in blocks; DescarregaLog writes what is held (before an error-log line, a
  // commit, a failure and at the end of the run).
  // The block keeps its room from one block to the next.
  if (FBufferLog.capacity() < kBlocoLog) FBufferLog.reserve(kBlocoLog + kBlocoLog / 4);
  FBufferLog += Texto.toUtf8();
  FBufferLog += '\n';
  // Tested after the append, so a line is never split between two blocks and the buffer may pass
  // kBlocoLog by up to one line. The extra quarter reserved above takes that overshoot without a
  // new allocation when the line is short enough.
  if (FBufferLog.size() >= kBlocoLog) DescarregaLog();
}

// Does nothing when no log is open or nothing is held, so callers need not check first. It throws
// when the lines cannot be written.
void TArquivosApuracao::DescarregaLog() {
  if (!FLog || FBufferLog.isEmpty()) return;
  const qsizetype n = FBufferLog.size();
  // A short write counts as a failure, and flush() is part of the test because QFile keeps its own
  // buffer and may meet the disk error only there.
  const bool gravou = FLog->write(FBufferLog.constData(), n) == n && FLog->flush();
  // Emptied before the throw, so a later call does not repeat lines that were partly written.
  // resize(0) keeps the allocated room, which clear() would give back.
  FBufferLog.resize(0);  // what was held is out of the buffer either way, as before
  if (!gravou)
    throw EInOutError(
        QStringLiteral("Erro na gravação do arquivo [%1]. %2").arg(FNomeLogProcesso, FLog->errorString()));
}

// Used in clean-up, so a failed last write is only reported and never thrown. It may be called
// with no log open.
void TArquivosApuracao::FechaLogProcesso() {
  if (FLog) {
    try {
      DescarregaLog();
    } catch (const std::exception& e) {
      qCWarning(lcArquivos) << e.what();
    }
    FLog->close();
  }
  FLog.reset();
  FBufferLog.clear();
}

// Only the process log goes; the error log stays for the user to read.
void TArquivosApuracao::ApagaLogProcesso() {
  FechaLogProcesso();
  QFile::remove(Caminho(FNomeLogProcesso));
}

// ---- Error log ----

void TArquivosApuracao::GravaErro(const QString& Texto) {
  // Set before anything below can fail, so the run knows an error was raised even if neither log
  // could be written.
  FGravouErro = true;
  // The process log's lines before the failure are on disk before the failure is.
  try {
    DescarregaLog();
  } catch (const std::exception& e) {
    // A process log that cannot be written must not keep the error itself from being recorded
    // below.
    qCWarning(lcArquivos) << e.what();
  }
  GravaLog(Caminho(FNomeLogErro), Texto);
}

// ---- CSV ----

namespace {

// Whether a CSV text goes in double quotes: it holds ";", a double quote or a line break.
bool VaiEntreAspas(QStringView Texto) {
  // A comma does not count, because the columns are separated by ";".
  for (const QChar ch : Texto) {
    const char16_t c = ch.unicode();
    if (c == u';' || c == u'"' || c == u'\n' || c == u'\r') return true;
  }
  return false;
}

// Appends the text in windows-1252 (its inner double quotes doubled when DobraAspas); each
// character outside the code page becomes "?" and is counted in Fora.
void AcrescentaWindows1252(QByteArray& Saida, QStringView Texto, int& Fora, bool DobraAspas = false) {
  // The characters of 0x80..0x9F that windows-1252 gives to typographic signs.
  static const char16_t kEspeciais[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                          0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  // Written in place into room for every character (two bytes for a doubled quote).
  const qsizetype inicio = Saida.size();
  const qsizetype n = Texto.size();
  // Worst case: one byte per UTF-16 unit, or two when quotes are doubled. The loop can then write
  // through a raw pointer without checking the room; the unused tail is cut off at the end.
  Saida.resize(inicio + (DobraAspas ? 2 * n : n));
  char* const base = Saida.data();
  char* o = base + inicio;
  const char16_t* p = Texto.utf16();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = p[i];
    // In these two ranges the windows-1252 byte equals the code point, so the unit is stored as it
    // is. The range 0x80 to 0x9F is left out on purpose: there the code page differs from Unicode
    // and the table decides.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      *o++ = static_cast<char>(c);
      if (DobraAspas && c == u'"') *o++ = '"';
      continue;
    }
    int byte = -1;
    // The zero entries of the table can never match, since c is at least 0x80 at this point.
    for (int k = 0; k < 32; ++k)
      if (kEspeciais[k] == c) byte = 0x80 + k;
    if (byte >= 0) {
      *o++ = static_cast<char>(byte);
      continue;
    }
    // A character outside the code page (a surrogate pair counts once) becomes "?".
    if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) ++i;
    *o++ = '?';
    // Adds to the caller's counter instead of setting it, so one counter can cover a whole file.
    ++Fora;
  }
  Saida.resize(o - base);
}

}  // namespace

// The quoting rule as text: a"b becomes "a""b" with its outer quotes, and a text without special
// characters is returned unchanged. The row writers below apply the same rule through
// AcrescentaCampoCSV, so a change here has to be made there too.
QString TArquivosApuracao::CampoCSV(const QString& Texto) {
  if (!VaiEntreAspas(Texto)) return Texto;
  QString t = Texto;
  t.replace(QStringLiteral("\""), QStringLiteral("\"\""));
  return u'"' + t + u'"';
}

// Scales the totals of the entry to the quantity in stock. With fQuantidade 10, retained values 30
// and 20 and a stock of 4, arqVICMSRetOuRec is 4 * 50 / 10 = 20. BaseICMSUnit is already per unit
// and is only multiplied.
void TArquivosApuracao::CalculaColunasCSV(TCVSItem& Item, double BaseICMSUnit) const {
  const double q = Item.arqQuantEstoque;
  Item.arqBICMSRetOuRec = BaseICMSUnit * q;
  Item.arqVICMSRetOuRec = 0;
  Item.arqBaseICMS = 0;
  Item.arqValorICMS = 0;
  // With a quantity of zero or less there is nothing to divide by, so the three proportional
  // columns keep the zeros set above.
  if (Item.fQuantidade > 0) {
    Item.arqVICMSRetOuRec = q * (Item.fValIcmsRetido + Item.fValIcmsRetArec) / Item.fQuantidade;
    // The base alone selects the source of both columns, so base and value come from the same
    // pair: with fBaseIcms at 0, fValIcms is ignored even when it is filled.
    const bool usaOutros = Item.fBaseIcms <= 0;
    Item.arqBaseICMS = q * (usaOutros ? Item.fBaseIcmsAux : Item.fBaseIcms) / Item.fQuantidade;
    Item.arqValorICMS = q * (usaOutros ? Item.fValIcmsAux : Item.fValIcms) / Item.fQuantidade;
  }
}

// NoItem drives the file: the row numbered 1 discards any CSV gathered so far and writes the
// heading, and each row then raises the counter. The caller has to start at 1 and pass the running
// counter on with every row.
void TArquivosApuracao::GravaLinhaCSV(TCVSItem& Item, double BaseICMSUnit) {
  CalculaColunasCSV(Item, BaseICMSUnit);
  if (Item.NoItem == 1) {
    IniciaCSV();
    AcrescentaLinhaCSV(CabecalhoCSVPecas);
  }
  // The first column takes no separator before it. The order of the calls is the order of the
  // columns and has to agree with CabecalhoCSVPecas.
  AcrescentaCampoCSV(Item.arqCodItem, true);
  AcrescentaNumeroCSV(Item.arqCustoMedio);
  AcrescentaNumeroCSV(Item.arqQuantEstoque);
  AcrescentaCampoCSV(Item.arqNFUtCompra);
  AcrescentaNumeroCSV(Item.arqBICMSRetOuRec);
  AcrescentaNumeroCSV(Item.arqVICMSRetOuRec);
  AcrescentaNumeroCSV(Item.arqBaseICMS);
  AcrescentaNumeroCSV(Item.arqValorICMS);
  ConcluiLinhaCSV();
  ++Item.NoItem;
}

// Works as GravaLinhaCSV does, with the same NoItem rule, but writes six columns instead of eight:
// the two retained-tax columns are left out, and for that reason the unit base passed on is 0.
void TArquivosApuracao::GravaLinhaCSVVeiculo(TCVSItem& Item) {
  CalculaColunasCSV(Item, 0);
  if (Item.NoItem == 1) {
    IniciaCSV();
    AcrescentaLinhaCSV(CabecalhoCSVVeiculos);
  }
  AcrescentaCampoCSV(Item.arqCodItem, true);
  AcrescentaNumeroCSV(Item.arqCustoMedio);
  AcrescentaNumeroCSV(Item.arqQuantEstoque);
  AcrescentaCampoCSV(Item.arqNFUtCompra);
  AcrescentaNumeroCSV(Item.arqBaseICMS);
  AcrescentaNumeroCSV(Item.arqValorICMS);
  ConcluiLinhaCSV();
  ++Item.NoItem;
}

// Substituidos may be null. Otherwise the count is added to it, so the caller sets it to zero
// first and can sum over several texts.
QByteArray TArquivosApuracao::CodificaWindows1252(const QString& Texto, int* Substituidos) {
  QByteArray r;
  int fora = 0;
  AcrescentaWindows1252(r, Texto, fora);
  if (Substituidos) *Substituidos += fora;
  return r;
}

// The three members belong together: the bytes, the lines they hold (heading included) and the
// characters replaced by "?".
void TArquivosApuracao::IniciaCSV() {
  FCSV.clear();
  FLinhasCSV = 0;
  FForaCSV = 0;
}

void TArquivosApuracao::AcrescentaLinhaCSV(const QString& Linha) {
  // Each line is kept as the bytes the file gets (its code page, then its line end): the file is
  // those bytes in order, and the run holds no second copy of its rows as text.
  AcrescentaWindows1252(FCSV, Linha, FForaCSV);
  // The heading counts as a line too, so FLinhasCSV is above zero as soon as a CSV has been
  // started.
  ConcluiLinhaCSV();
}

// The row's columns go straight into the file's bytes: the same bytes as the row's text joined
// with ";" and then converted (each column is converted apart: ";" and the quotes around a
// column are characters of their own, so a surrogate pair never spans two columns).
void TArquivosApuracao::AcrescentaCampoCSV(const QString& Texto, bool Primeiro) {
  if (!Primeiro) FCSV += ';';
  if (!VaiEntreAspas(Texto)) {
    AcrescentaWindows1252(FCSV, Texto, FForaCSV);
    return;
  }
  FCSV += '"';
  // Inner quotes are doubled during the conversion, which spares a changed copy of the text.
  AcrescentaWindows1252(FCSV, Texto, FForaCSV, true);
  FCSV += '"';
}

// Always writes the separator, so a number cannot be the first column. No quoting test is made:
// this relies on the formatted number never holding a ";".
void TArquivosApuracao::AcrescentaNumeroCSV(double Valor) {
  FCSV += ';';
  AcrescentaWindows1252(FCSV, Numero(Valor), FForaCSV);
}

void TArquivosApuracao::ConcluiLinhaCSV() {
  // The line end is part of the kept bytes, and SalvaCSV opens its file without text mode, so it
  // stays a single "\n" on any platform.
  FCSV += '\n';
  ++FLinhasCSV;
}

// Characters written as "?" since the CSV was last started; above zero means the file differs from
// the source texts.
int TArquivosApuracao::CaracteresForaCSV() const { return FForaCSV; }

// With no line gathered no file is made, and an existing one of that name is left as it is.
void TArquivosApuracao::SalvaCSV() {
  if (FLinhasCSV == 0) return;
  QSaveFile f(Caminho(FNomeCSV));
  if (!f.open(QIODevice::WriteOnly))
    throw EInOutError(QStringLiteral("Não foi possível criar o arquivo [%1]. %2").arg(FNomeCSV, f.errorString()));
  // QSaveFile writes to a temporary file that takes the final name only in commit(). A failure
  // before that leaves no half-written CSV under the name.
  if (f.write(FCSV) != FCSV.size() || !f.commit())
    throw EInOutError(QStringLiteral("Erro na gravação do arquivo [%1]. %2").arg(FNomeCSV, f.errorString()));
}

// ---- Dataset files ----

void TArquivosApuracao::DefineCamposPecas(TFieldDefs& d) {
  // EscreveLinhaPecas fills these columns by position and cuts the texts to the same sizes with
  // its own literals. A column added, moved or resized here has to be changed there as well.
  d.Add("ITEM_ESTOQUE", ftInteger);
  d.Add("ITEM_EDICAO", ftString, 24);
  d.Add("POSICAO_FISCAL", ftString, 10);
  d.Add("UNIDADE_MEDIDA", ftString, 2);
  d.Add("DES_ITEM_ESTOQUE", ftString, 40);
  d.Add("GRUPO", ftInteger);
  d.Add("MARCA", ftString, 4);
  d.Add("DES_GRUPO", ftString, 40);
  // The order in this list is the column order of the eight numbers.
  for (const char* n : {"VALOR_ULT_COMPRA", "CUSTO_MEDIO_ORIGINAL", "BASE_ICMS", "VALOR_ICMS", "NOVO_CUSTO_MEDIO",
                        "NOVO_CUSTO_MEDIO_TOTAL", "QTD_CONTABIL", "ALIQUOTA"})
    d.Add(n, ftFloat);
  d.Add("ULT_NOTA", ftString, 50);
  d.Add("DTA_NOTA", ftDate);
}

// The 40 characters of DES_GRUPO are also where AtualizaGrupo cuts the description before looking
// it up; if the two differed, the key in memory would no longer match the stored text that
// AplicaTotaisGrupo reads back.
void TArquivosApuracao::DefineCamposGrupo(TFieldDefs& g) {
  g.Add("GRUPO", ftInteger);
  g.Add("DES_GRUPO", ftString, 40);
  g.Add("VAL_ESTOQUE", ftFloat);
  g.Add("VAL_CUSTO_MEDIO", ftFloat);
  g.Add("QTD_CONTABIL", ftFloat);
}

// Two writers depend on this list: GravaVeiculoInventario sets the fields by name,
// EscreveLinhaVeiculo by position. Moving or adding a column therefore breaks only the second
// unless it is changed along.
void TArquivosApuracao::DefineCamposVeiculos(TFieldDefs& d) {
  d.Add("VEICULO", ftString, 20);
  d.Add("POSICAO_FISCAL", ftString, 10);
  d.Add("UNIDADE_MEDIDA", ftString, 2);
  d.Add("DES_MODELO", ftString, 40);
  d.Add("GRUPO", ftInteger);
  d.Add("MARCA", ftString, 4);
  d.Add("DES_GRUPO", ftString, 40);
  for (const char* n : {"VALOR_ULT_COMPRA", "VAL_CUSTO_VEICULO", "VAL_CUSTO_CONTABIL", "BASE_ICMS", "VALOR_ICMS",
                        "VAL_CUSTO_CONTABIL_NOVO", "QTD_CONTABIL", "ALIQUOTA"})
    d.Add(n, ftFloat);
  d.Add("ULT_NOTA", ftString, 50);
  d.Add("DTA_NOTA", ftDate);
  d.Add("QUEBRA_EMPRESA", ftInteger);
  d.Add("QUEBRA_REVENDA", ftInteger);
  d.Add("NOVO_USADO", ftString, 10);
  d.Add("CATEGORIA_VEICULO", ftString, 10);
  d.Add("CHASSI", ftString, 17);
  d.Add("IDENTIFICACAO", ftString, 35);
  d.Add("DES_SITUACAO", ftString, 35);
}

// Starts a parts run. The former files go first, so a run that stops early does not leave old data
// beside its new record. The record and the kept set come next and read FExecucao, so the log
// heading must already have been written.
void TArquivosApuracao::CriaDatasetsPecas() {
  QFile::remove(Caminho(NomeDatasetPecas));
  QFile::remove(Caminho(NomeDatasetGrupo));
  IniciaRegistroExecucao(NomeExecucaoPecas);
  IniciaGuarda(false);
  FItensGravados.clear();

  // No dataset: each row goes to the file's bytes at once, in the order the parts come, one per
  // part (FItensGravados refuses a second row of a part); the file takes its name when the run
  // saves its files.
  TFieldDefs defs;
  DefineCamposPecas(defs);
  FArquivoPecas = std::make_unique<TArquivoPacoteXml>(Caminho(NomeDatasetPecas), defs);

  FcdsGrupo = std::make_unique<TClientDataSet>();
  FcdsGrupo->SetName(QStringLiteral("cdsInventarioPorGrupo"));
  DefineCamposGrupo(FcdsGrupo->FieldDefs());
  // One row per code and description. AtualizaGrupo relies on this index to refuse the duplicates
  // its own lookup cannot see.
  FcdsGrupo->AddIndex(QStringLiteral("PRIMARIO"), QStringLiteral("GRUPO;DES_GRUPO"), ixPrimary | ixUnique);
  FcdsGrupo->CreateDataSet();
  // No change history is kept for the rows, as nothing is ever undone or sent back from this
  // dataset.
  FcdsGrupo->SetLogChanges(false);
  static const char* const kCamposGrupo[5] = {"GRUPO", "DES_GRUPO", "VAL_ESTOQUE", "VAL_CUSTO_MEDIO", "QTD_CONTABIL"};
  // The fields are looked up by name once, since AtualizaGrupo uses them for each new group. The
  // pointers belong to FcdsGrupo and are good only as long as it lives.
  for (int i = 0; i < 5; ++i) FCamposGrupo[i] = FcdsGrupo->FieldByName(QLatin1String(kCamposGrupo[i]));
  FTotaisGrupo.clear();
  FIndiceGrupos.clear();
  FTotaisPendentes = false;
}

namespace {

// A text column of a row: cut to its size; an empty text is NULL (as the dataset's fields take it).
void TextoColuna(TArquivoPacoteXml& Arquivo, const QString& Texto, qsizetype Tamanho) {
  if (Texto.isEmpty())
    Arquivo.Nulo();
  else
    Arquivo.Texto(QStringView(Texto).left(Tamanho));
}

}  // namespace

// Only the sequence of calls ties a value to its column: one call missing or too many shifts the
// columns after it.
void TArquivosApuracao::EscreveLinhaPecas(TArquivoPacoteXml& a, const TLinhaInventarioPecas& L) {
  // The columns in the order of DefineCamposPecas, each value as its column takes it.
  const QVariant data = L.DtaNota > 0 ? QVariant(DateTimeToQDate(L.DtaNota)) : QVariant();
  a.IniciaLinha();
  a.Inteiro(L.ItemEstoque);
  TextoColuna(a, L.ItemEdicao, 24);
  TextoColuna(a, L.PosicaoFiscal, 10);
  TextoColuna(a, L.UnidadeMedida, 2);
  TextoColuna(a, L.DesItemEstoque, 40);
  a.Inteiro(L.Grupo);
  TextoColuna(a, L.Marca, 4);
  TextoColuna(a, L.DesGrupo, 40);
  a.Real(L.ValorUltCompra);
  a.Real(L.CustoMedioOriginal);
  a.Real(L.BaseICMS);
  a.Real(L.ValorICMS);
  a.Real(L.NovoCustoMedio);
  a.Real(L.NovoCustoMedioTotal);
  a.Real(L.QtdContabil);
  a.Real(L.Aliquota);
  TextoColuna(a, L.UltNota, 50);
  // An empty QVariant stands for a row without note date (0 or less).
  a.Valor(data);
  a.ConcluiLinha();
}

void TArquivosApuracao::EscreveLinhaVeiculo(TArquivoPacoteXml& a, const TLinhaInventarioVeiculo& L) {
  // The columns in the order of DefineCamposVeiculos, as GravaVeiculoInventario posts them (the
  // columns a vehicles run leaves empty NULL).
  a.IniciaLinha();
  // Trimmed before it is cut, as GravaVeiculoInventario does, so both writers give the same key
  // for a vehicle.
  TextoColuna(a, L.Veiculo.trimmed(), 20);
  TextoColuna(a, L.PosicaoFiscal, 10);
  a.Nulo();  // UNIDADE_MEDIDA
  TextoColuna(a, L.DesModelo, 40);
  a.Nulo();  // GRUPO
  a.Nulo();  // MARCA
  a.Nulo();  // DES_GRUPO
  a.Real(L.ValorUltCompra);
  a.Real(L.ValCustoVeiculo);
  a.Real(L.ValCustoContabil);
  a.Real(L.BaseICMS);
  a.Real(L.ValorICMS);
  a.Real(L.ValCustoContabilNovo);
  a.Nulo();  // QTD_CONTABIL
  a.Real(L.Aliquota);
  TextoColuna(a, L.UltNota, 50);
  a.Valor(L.DtaNota > 0 ? QVariant(DateTimeToQDate(L.DtaNota)) : QVariant());
  a.Inteiro(L.QuebraEmpresa);
  a.Inteiro(L.QuebraRevenda);
  TextoColuna(a, L.NovoUsado, 10);
  TextoColuna(a, L.CategoriaVeiculo, 10);
  TextoColuna(a, L.Chassi, 17);
  TextoColuna(a, L.Identificacao, 35);
  TextoColuna(a, L.DesSituacao, 35);
  a.ConcluiLinha();
}

// Reports failure through Erro and false and lets no standard exception out, so the caller decides
// whether the run stops.
bool TArquivosApuracao::GravaItemInventario(const TLinhaInventarioPecas& L, QString& Erro) {
  if (!FArquivoPecas) {
    Erro = QStringLiteral("O arquivo %1 não foi criado.").arg(NomeDatasetPecas);
    return false;
  }
  // Takes the place of a unique key, which a file written row by row cannot check by itself.
  if (FItensGravados.contains(L.ItemEstoque)) {
    Erro = QStringLiteral("Item [%1] já gravado no arquivo %2.").arg(L.ItemEstoque).arg(NomeDatasetPecas);
    return false;
  }
  try {
    EscreveLinhaPecas(*FArquivoPecas, L);
    // The rows of the invoice being filled, for the kept set.
    if (FGuarda) FGuarda->AcrescentaPeca(L);
  } catch (const std::exception& e) {
    Erro = QString::fromUtf8(e.what());
    return false;
  }
  // Noted only after both the file and the kept set, if there is one, have taken the row.
  FItensGravados.insert(L.ItemEstoque);
  return true;
}

// The first item of a group posts a row; later ones add to FTotaisGrupo and leave the dataset
// alone. With total 100 and quantity 10, then 40 and 20, memory holds 140 and 30 while the row
// still shows 100 and 10 until AplicaTotaisGrupo runs.
bool TArquivosApuracao::AtualizaGrupo(int Grupo, const QString& DesGrupo, double NovoCustoUnitario,
                                      double NovoCustoTotal, double Quantidade, QString& Erro) {
  if (!FcdsGrupo) {
    Erro = QStringLiteral("O arquivo %1 não foi criado.").arg(NomeDatasetGrupo);
    return false;
  }
  // Cut before the lookup, so two descriptions that differ only after the fortieth character count
  // as the same group.
  const QString des = DesGrupo.left(40);
  // The group's row is the one of the same code and the very same description (a row without
  // description, NULL, is never found): the sums go on in memory.
  if (!des.isEmpty()) {
    const auto it = FIndiceGrupos.constFind(qMakePair(Grupo, des));
    if (it != FIndiceGrupos.constEnd()) {
      TTotaisGrupo& t = FTotaisGrupo[static_cast<size_t>(*it)];
      t.ValEstoque = t.ValEstoque + NovoCustoUnitario;
      t.ValCustoMedio = t.ValCustoMedio + NovoCustoTotal;
      t.QtdContabil = t.QtdContabil + Quantidade;
      // Marks this group's dataset row as out of date; FTotaisPendentes says that at least one
      // such row exists.
      t.Somado = true;
      FTotaisPendentes = true;
      return true;
    }
  }
  // A new row, posted at once: the primary index refuses what it refuses (a description that
  // differs from a row's only by blanks at the end, a second row of the group without description).
  auto& c = *FcdsGrupo;
  try {
    c.Append();
    FCamposGrupo[0]->SetAsInteger(Grupo);
    FCamposGrupo[1]->SetAsString(des);
    FCamposGrupo[2]->SetAsFloat(NovoCustoUnitario);
    FCamposGrupo[3]->SetAsFloat(NovoCustoTotal);
    FCamposGrupo[4]->SetAsFloat(Quantidade);
    c.Post();
  } catch (const std::exception&) {
    // A refused row must be cancelled, or the dataset would stay in insert state with the bad
    // values for the next caller.
    if (c.State() == dsInsert || c.State() == dsEdit) c.Cancel();
    Erro = QStringLiteral("Erro na gravação do arquivo Confere... ") + QString::number(Grupo) + QStringLiteral(" - ") +
           DesGrupo;
    return false;
  }
  if (!des.isEmpty()) {
    // The current size is the position the next line gives the new entry, so the insert has to
    // come before the push_back.
    FIndiceGrupos.insert(qMakePair(Grupo, des), static_cast<qsizetype>(FTotaisGrupo.size()));
    // Starts as not summed, because the row just posted already holds these values.
    FTotaisGrupo.push_back({NovoCustoUnitario, NovoCustoTotal, Quantidade, false});
  }
  return true;
}

// Brings the dataset level with the sums in memory. It has to run before the group rows are read
// or saved, and returns at once when nothing is pending.
void TArquivosApuracao::AplicaTotaisGrupo() {
  if (!FcdsGrupo || !FTotaisPendentes) return;
  auto& c = *FcdsGrupo;
  for (c.First(); !c.Eof(); c.Next()) {
    const QVariant des = FCamposGrupo[1]->Value();
    if (!des.isValid() || des.isNull()) continue;  // a row without description gets no sums
    const auto it = FIndiceGrupos.constFind(qMakePair(FCamposGrupo[0]->AsInteger(), des.toString()));
    if (it == FIndiceGrupos.constEnd()) continue;
    TTotaisGrupo& t = FTotaisGrupo[static_cast<size_t>(*it)];
    // A group with a single item so far already has the right values in its row, so it is not
    // edited.
    if (!t.Somado) continue;
    // Only the value columns change, never the two key columns, so the Post leaves the row in its
    // key order while the loop goes on.
    c.Edit();
    FCamposGrupo[2]->SetAsFloat(t.ValEstoque);
    FCamposGrupo[3]->SetAsFloat(t.ValCustoMedio);
    FCamposGrupo[4]->SetAsFloat(t.QtdContabil);
    c.Post();
    // The totals themselves are kept: later items go on adding to them, and the next call writes
    // the new sums over the old.
    t.Somado = false;
  }
  FTotaisPendentes = false;
}

// The way to read the groups with their sums applied. It needs CriaDatasetsPecas before it and is
// no longer valid after LiberaDadosPecas; a later AtualizaGrupo makes the rows out of date again.
TClientDataSet& TArquivosApuracao::cdsInventarioPorGrupo() {
  AplicaTotaisGrupo();
  return *FcdsGrupo;
}

// Gives back the memory of a parts run. The Salva methods have to come first, since rows not yet
// saved are lost here. New empty containers are assigned because clear() on a vector would keep
// its room.
void TArquivosApuracao::LiberaDadosPecas() {
  FArquivoPecas.reset();
  // The pointers lead into FcdsGrupo, so they are cleared before the dataset is destroyed.
  for (TField*& f : FCamposGrupo) f = nullptr;
  FcdsGrupo.reset();
  FTotaisGrupo = std::vector<TTotaisGrupo>();
  FIndiceGrupos = QHash<QPair<int, QString>, qsizetype>();
  FTotaisPendentes = false;
  FItensGravados = QSet<int>();
  FCSV = QByteArray();
}

void TArquivosApuracao::SalvaDatasetsPecas() {
  // Up to this call the parts file does not have its final name.
  if (FArquivoPecas) FArquivoPecas->Conclui();
  if (FcdsGrupo) {
    // Without this the file would carry only the first item's values for each group with several
    // items.
    AplicaTotaisGrupo();
    FcdsGrupo->SaveToFile(Caminho(NomeDatasetGrupo), dfXMLUTF8);
  }
}

// ---- Vehicles file ----

void TArquivosApuracao::CriaDatasetVeiculos() {
  // Same order as for the parts: old file out, record written, kept set opened, then the empty
  // dataset. Here the rows do stay in a dataset until SalvaDatasetVeiculos.
  QFile::remove(Caminho(NomeDatasetVeiculos));
  IniciaRegistroExecucao(NomeExecucaoVeiculos);
  IniciaGuarda(true);
  FVeiculosGravados.clear();
  FcdsVeiculos = std::make_unique<TClientDataSet>();
  FcdsVeiculos->SetName(QStringLiteral("cdsInventarioVeic"));
  DefineCamposVeiculos(FcdsVeiculos->FieldDefs());
  // The vehicle alone is the key, so a vehicle listed under two companies or branches gets one row
  // and the second is refused.
  FcdsVeiculos->AddIndex(QStringLiteral("PRIMARIO"), QStringLiteral("VEICULO"), ixPrimary | ixUnique);
  FcdsVeiculos->CreateDataSet();
  FcdsVeiculos->SetLogChanges(false);
}

// Adds one vehicle, answering false with a text in Erro on failure. FVeiculosGravados maps each
// vehicle to its block, such as "1/2" for company 1 and branch 2, so the refusal of a duplicate
// can name where the first one was written.
bool TArquivosApuracao::GravaVeiculoInventario(const TLinhaInventarioVeiculo& L, QString& Erro) {
  if (!FcdsVeiculos) {
    Erro = QStringLiteral("O arquivo %1 não foi criado.").arg(NomeDatasetVeiculos);
    return false;
  }
  // Trimmed and cut as the key column holds it, so the duplicate check compares what is really
  // stored.
  const QString veiculo = L.Veiculo.trimmed().left(20);
  const QString bloco = QStringLiteral("%1/%2").arg(L.QuebraEmpresa).arg(L.QuebraRevenda);
  const auto gravado = FVeiculosGravados.constFind(veiculo);
  if (gravado != FVeiculosGravados.constEnd()) {
    Erro = QStringLiteral("Veículo [%1] já gravado no arquivo %2 (empresa/revenda %3).")
               .arg(veiculo, NomeDatasetVeiculos, *gravado);
    return false;
  }
  auto& c = *FcdsVeiculos;
  const QString novoUsado = L.NovoUsado.left(10);
  try {
    // The row may exist although FVeiculosGravados does not know the vehicle: when
    // AcrescentaVeiculo throws after the Post, the vehicle is not noted. A new try then edits that
    // row instead of running into the unique key.
    if (c.Locate(QStringLiteral("QUEBRA_EMPRESA;QUEBRA_REVENDA;NOVO_USADO;VEICULO"),
                 QVariantList{L.QuebraEmpresa, L.QuebraRevenda, novoUsado, veiculo}))
      c.Edit();
    else
      c.Append();
    c.FieldByName("VEICULO")->SetAsString(veiculo);
    c.FieldByName("POSICAO_FISCAL")->SetAsString(L.PosicaoFiscal.left(10));
    c.FieldByName("DES_MODELO")->SetAsString(L.DesModelo.left(40));
    c.FieldByName("VALOR_ULT_COMPRA")->SetAsFloat(L.ValorUltCompra);
    c.FieldByName("VAL_CUSTO_VEICULO")->SetAsFloat(L.ValCustoVeiculo);
    c.FieldByName("VAL_CUSTO_CONTABIL")->SetAsFloat(L.ValCustoContabil);
    c.FieldByName("BASE_ICMS")->SetAsFloat(L.BaseICMS);
    c.FieldByName("VALOR_ICMS")->SetAsFloat(L.ValorICMS);
    c.FieldByName("VAL_CUSTO_CONTABIL_NOVO")->SetAsFloat(L.ValCustoContabilNovo);
    c.FieldByName("ALIQUOTA")->SetAsFloat(L.Aliquota);
    c.FieldByName("ULT_NOTA")->SetAsString(L.UltNota.left(50));
    // Without a note date the column is not set, so a new row keeps it NULL instead of showing day
    // zero.
    if (L.DtaNota > 0) c.FieldByName("DTA_NOTA")->SetAsDateTime(L.DtaNota);
    c.FieldByName("QUEBRA_EMPRESA")->SetAsInteger(L.QuebraEmpresa);
    c.FieldByName("QUEBRA_REVENDA")->SetAsInteger(L.QuebraRevenda);
    c.FieldByName("NOVO_USADO")->SetAsString(novoUsado);
    c.FieldByName("CATEGORIA_VEICULO")->SetAsString(L.CategoriaVeiculo.left(10));
    c.FieldByName("CHASSI")->SetAsString(L.Chassi.left(17));
    c.FieldByName("IDENTIFICACAO")->SetAsString(L.Identificacao.left(35));
    c.FieldByName("DES_SITUACAO")->SetAsString(L.DesSituacao.left(35));
    c.Post();
    if (FGuarda) FGuarda->AcrescentaVeiculo(L);
  } catch (const std::exception& e) {
    // After a failure in the kept set the row is already posted and there is nothing to cancel;
    // the state test tells the two cases apart.
    if (c.State() == dsInsert || c.State() == dsEdit) c.Cancel();
    Erro = QString::fromUtf8(e.what());
    return false;
  }
  FVeiculosGravados.insert(veiculo, bloco);
  return true;
}

void TArquivosApuracao::SalvaDatasetVeiculos() {
  // Does nothing when no vehicles dataset was created, so a parts run may call it too.
  if (FcdsVeiculos) FcdsVeiculos->SaveToFile(Caminho(NomeDatasetVeiculos), dfXMLUTF8);
}

// ---- Run records ----

namespace {
// EscreveRegistro and LeRegistro share these keys. After a change, records already on disk no
// longer give the value, and without company, branch or situation they are refused altogether.
const QString kChaveEmpresaExec = QStringLiteral("EMPRESA");
const QString kChaveRevendaExec = QStringLiteral("REVENDA");
const QString kChaveDataBaseExec = QStringLiteral("DATA_BASE");
const QString kChaveInicioExec = QStringLiteral("INICIO");
const QString kChaveDefinitivaExec = QStringLiteral("DEFINITIVA");
const QString kChaveSituacaoExec = QStringLiteral("SITUACAO");
const QString kChaveNotaFinalExec = QStringLiteral("NOTA_FINAL");
const QString kChaveNotaCorteExec = QStringLiteral("NOTA_CORTE");
const QString kChaveNotasExec = QStringLiteral("NOTAS");
const QString kChaveIniciosExec = QStringLiteral("INICIOS");
const QString kChaveLinhasExec = QStringLiteral("LINHAS");
const QString kChaveArquivosExec = QStringLiteral("ARQUIVOS");
}  // namespace

// The same start has to give the same text whether it comes from the clock or back from the
// database. The trip through QDateTime, which holds whole milliseconds, removes the finer fraction
// that could tip the formatted second.
QString TExecucaoArquivos::TextoInicio(TDateTime Quando) {
  // To the millisecond the database keeps, then to the second.
  const TDateTime t = DateTimeFromQDateTime(DateTimeToQDateTime(Quando));
  const TFormatSettings& fs = FormatSettings();
  return FormatDateTime(fs.ShortDateFormat, t) + u' ' + FormatDateTime(fs.LongTimeFormat, t);
}

// One "key=value" per line, lists joined by commas: invoices 101/1 and 102/1 give
// NOTAS=101/1,102/1. An entry must therefore hold neither a comma nor a line break. Fields that
// are empty are left out and come back empty when read.
bool TArquivosApuracao::EscreveRegistro(const QString& Caminho, const TExecucaoArquivos& E) {
  QString texto = kChaveEmpresaExec + u'=' + QString::number(E.Empresa) + u'\n' + kChaveRevendaExec + u'=' +
                  QString::number(E.Revenda) + u'\n' + kChaveDataBaseExec + u'=' + E.DataBase + u'\n' +
                  kChaveInicioExec + u'=' + E.Inicio + u'\n' + kChaveDefinitivaExec + u'=' +
                  (E.Definitiva ? u'S' : u'N') + u'\n' + kChaveSituacaoExec + u'=' + E.Situacao + u'\n';
  if (!E.NotaFinal.isEmpty()) texto += kChaveNotaFinalExec + u'=' + E.NotaFinal + u'\n';
  if (!E.NotaCorte.isEmpty()) texto += kChaveNotaCorteExec + u'=' + E.NotaCorte + u'\n';
  if (!E.Notas.isEmpty()) texto += kChaveNotasExec + u'=' + E.Notas.join(u',') + u'\n';
  if (!E.InicioNotas.isEmpty()) texto += kChaveIniciosExec + u'=' + E.InicioNotas.join(u',') + u'\n';
  if (!E.LinhasNotas.isEmpty()) {
    QStringList linhas;
    for (const int n : E.LinhasNotas) linhas << QString::number(n);
    texto += kChaveLinhasExec + u'=' + linhas.join(u',') + u'\n';
  }
  if (!E.ArquivosNotas.isEmpty()) {
    QStringList arquivos;
    for (const int n : E.ArquivosNotas) arquivos << QString::number(n);
    texto += kChaveArquivosExec + u'=' + arquivos.join(u',') + u'\n';
  }
  // Replaced whole by rename: a stop leaves the record before or after, never half of it.
  QSaveFile f(Caminho);
  const QByteArray b = texto.toUtf8();
  if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size() || !f.commit()) {
    // A record that cannot be written leaves none, so the reports refuse the files instead of
    // taking them for another run's.
    QFile::remove(Caminho);
    qCWarning(lcArquivos) << "run record not written:" << Caminho << f.errorString();
    return false;
  }
  return true;
}

// E is reset first, so nothing of an earlier record survives. Unknown keys are ignored. The answer
// is false when the file cannot be opened, when company or branch is missing or not a number, when
// the situation is empty, or when the ARQUIVOS list does not fit the invoices.
bool TArquivosApuracao::LeRegistro(const QString& Caminho, TExecucaoArquivos& E) {
  E = TExecucaoArquivos();
  QFile f(Caminho);
  if (!f.open(QIODevice::ReadOnly)) return false;
  bool temEmpresa = false, temRevenda = false, temArquivos = false;
  for (const QString& linha : QString::fromUtf8(f.readAll()).split(u'\n')) {
    const qsizetype igual = linha.indexOf(u'=');
    // Skips blank lines and lines without a key. Only the first "=" separates, so a value may
    // contain more of them.
    if (igual <= 0) continue;
    const QString chave = linha.left(igual).trimmed(), valor = linha.mid(igual + 1).trimmed();
    if (chave == kChaveEmpresaExec) E.Empresa = valor.toInt(&temEmpresa);
    if (chave == kChaveRevendaExec) E.Revenda = valor.toInt(&temRevenda);
    if (chave == kChaveDataBaseExec) E.DataBase = valor;
    if (chave == kChaveInicioExec) E.Inicio = valor;
    if (chave == kChaveDefinitivaExec) E.Definitiva = valor == QLatin1String("S");
    if (chave == kChaveSituacaoExec) E.Situacao = valor;
    if (chave == kChaveNotaFinalExec) E.NotaFinal = valor;
    if (chave == kChaveNotaCorteExec) E.NotaCorte = valor;
    if (chave == kChaveNotasExec) E.Notas = valor.split(u',', Qt::SkipEmptyParts);
    // Empty entries are kept here, unlike in NOTAS, because the lists are matched by position:
    // "a,,b" is three starts, the second one unknown.
    if (chave == kChaveIniciosExec) E.InicioNotas = valor.split(u',');
    if (chave == kChaveLinhasExec)
      for (const QString& n : valor.split(u',', Qt::SkipEmptyParts)) E.LinhasNotas << n.toInt();
    if (chave == kChaveArquivosExec) {
      temArquivos = true;
      // A text that is no number, or a negative one, becomes 0, which the check after the loop
      // refuses.
      for (const QString& n : valor.split(u',', Qt::SkipEmptyParts)) E.ArquivosNotas << qMax(0, n.toInt());
    }
  }
  // Starts or counts that do not match the invoices are not used.
  if (E.InicioNotas.size() != E.Notas.size()) E.InicioNotas.clear();
  // Three invoices with two counts, for example, could not be paired, so the counts are dropped
  // and the rest of the record stays usable.
  if (E.LinhasNotas.size() != E.Notas.size()) E.LinhasNotas.clear();
  // The parts of a kept book must name each invoice's: a record that names them otherwise is not read
  // (its invoices' rows would be looked for in the wrong files).
  if (temArquivos && (E.ArquivosNotas.size() != E.Notas.size() || E.ArquivosNotas.contains(0))) return false;
  return temEmpresa && temRevenda && !E.Situacao.isEmpty();
}

// The record's name is derived from the dataset's, so a report needs to know only the file it
// wants to open.
bool TArquivosApuracao::LeExecucao(const QString& Pasta, const QString& NomeDataset, TExecucaoArquivos& E) {
  const QString nome = TGuardaApuracao::NomeRegistroDe(NomeDataset);
  return LeRegistro(Pasta.isEmpty() ? nome : QDir(Pasta).filePath(nome), E);
}

// Marks the run as in progress before any row exists. If the program dies, this state stays on
// disk, and ConfereExecucao refuses the files.
void TArquivosApuracao::IniciaRegistroExecucao(const QString& NomeRegistro) {
  // The record of a former run goes with its files; a record that cannot be written leaves
  // none, so the reports refuse the new files instead of taking them for another run's.
  QFile::remove(Caminho(NomeRegistro));
  FExecucao.Situacao = TExecucaoArquivos::EmAndamento;
  FExecucao.NotaFinal.clear();
  FExecucao.NotaCorte.clear();
  FExecucao.Notas.clear();
  // Remembered once per name, so that GravaRegistros later updates each record this object has
  // created.
  if (!FRegistrosCriados.contains(NomeRegistro)) FRegistrosCriados << NomeRegistro;
  GravaRegistroExecucao(NomeRegistro);
}

void TArquivosApuracao::GravaRegistroExecucao(const QString& NomeRegistro) const {
  // The result may be dropped: on failure EscreveRegistro has already removed the record and
  // reported it, and a missing record is refused by ConfereExecucao.
  EscreveRegistro(Caminho(NomeRegistro), FExecucao);
}

// Each record gets the same FExecucao, so parts and vehicles records made by one object always
// agree.
void TArquivosApuracao::GravaRegistros() const {
  for (const QString& nome : std::as_const(FRegistrosCriados)) GravaRegistroExecucao(nome);
}

// Asked for only at the moment of use, so a run without a kept set can do without a database.
// PreparaNota lets the exception out; the other callers turn it into an error text.
TBancoTroca& TArquivosApuracao::Banco() const {
  if (!FBanco) throw EInOutError(QStringLiteral("Os arquivos guardados da troca não podem ser conferidos sem o banco de dados."));
  return *FBanco;
}

// Only a definitive run keeps a set. In a trial run FGuarda stays null, and the tests on it
// elsewhere skip the related steps.
void TArquivosApuracao::IniciaGuarda(bool Veiculos) {
  FGuarda.reset();
  FErroGuarda.clear();
  if (!FExecucao.Definitiva) return;
  FGuarda = std::make_unique<TGuardaApuracao>(FPasta, Veiculos, FExecucao.Empresa, FExecucao.Revenda, FExecucao.DataBase);
  FGuarda->AoPasso = AoPassoGuarda;
  // Opens the batch that collects the rows of the first invoice; ConfirmaNota opens the one for
  // the next.
  FGuarda->IniciaLote();
}

// Works on the folder's kept files and not on this run's FGuarda, so it can be called before any
// dataset is created.
bool TArquivosApuracao::ReparaGuardados(bool Veiculos, QString& Erro) {
  Erro.clear();
  try {
    TGuardaApuracao::ReparaTrabalho(FPasta, Veiculos, Banco());
    return true;
  } catch (const std::exception& e) {
    Erro = QString::fromUtf8(e.what());
    qCWarning(lcArquivos) << "switch files not repaired:" << e.what();
    return false;
  }
}

// Belongs before the commit of the invoice. Final decides two things: which field of the record
// names the invoice, NotaFinal for the run's last or NotaCorte for one in between, and whether the
// kept set is prepared as complete or partial.
void TArquivosApuracao::PreparaNota(const QString& Nota, bool Final) {
  // The record first: a stop from here on is found by the invoice it names.
  (Final ? FExecucao.NotaFinal : FExecucao.NotaCorte) = Nota;
  GravaRegistros();
  if (FGuarda)
    FGuarda->PreparaNota(FExecucao, Nota, Final ? TExecucaoArquivos::Concluida : TExecucaoArquivos::Parcial, Banco());
}

// Belongs after the commit. The invoice can no longer be undone, so a failure in the kept set does
// not stop the record from being updated; it is returned in Erro and kept in FErroGuarda.
bool TArquivosApuracao::ConfirmaNota(const QString& Nota, QString& Erro) {
  Erro.clear();
  bool ok = true;
  if (FGuarda) {
    ok = FGuarda->ConfirmaNota(Erro);
    if (!ok) FErroGuarda = Erro;
  }
  FExecucao.NotaCorte.clear();
  // Checked for duplicates because RegistraFimExecucao may be given the same invoices again.
  if (!FExecucao.Notas.contains(Nota)) FExecucao.Notas << Nota;
  // The invoice committed: the record names it so (the final one also stays named as the run's
  // last until the run records its end).
  GravaRegistros();
  if (FGuarda) FGuarda->IniciaLote();
  return ok;
}

// For an invoice that was rolled back. Only the announced names are cleared; the invoices in
// FExecucao.Notas were committed earlier and stay.
void TArquivosApuracao::DescartaNota() {
  if (FGuarda) FGuarda->DescartaNota();
  FExecucao.NotaFinal.clear();
  FExecucao.NotaCorte.clear();
  GravaRegistros();
}

// Sets the run's final state: complete if Concluida; otherwise partial when at least one invoice
// was committed, else undone. A run that fails after two committed invoices is thus partial, and
// both stay named in the record.
void TArquivosApuracao::RegistraFimExecucao(bool Concluida, const QStringList& NotasComitadas) {
  if (Concluida && FGuarda) {
    try {
      FGuarda->Conclui(FExecucao, Banco());
    } catch (const std::exception& e) {
      // The database values stand whether or not the kept set could be closed, so the run is still
      // recorded as complete and the error is kept apart. ConcluiGuardado can try the closing
      // again.
      FErroGuarda = QString::fromUtf8(e.what());
      qCWarning(lcArquivos) << "switch files not closed:" << e.what();
    }
  }
  // Released in each outcome, before the record is written; from here on this object adds no more
  // rows to a kept set.
  FGuarda.reset();
  if (Concluida) {
    FExecucao.Situacao = TExecucaoArquivos::Concluida;
  } else if (!NotasComitadas.isEmpty()) {
    FExecucao.Situacao = TExecucaoArquivos::Parcial;
  } else {
    FExecucao.Situacao = TExecucaoArquivos::Desfeita;
  }
  for (const QString& n : NotasComitadas)
    if (!FExecucao.Notas.contains(n)) FExecucao.Notas << n;
  FExecucao.NotaFinal.clear();
  FExecucao.NotaCorte.clear();
  GravaRegistros();
}

// Closes the kept set outside the normal end of a run. It builds a guard of its own, because
// RegistraFimExecucao has released the run's, and takes the identity from FExecucao, which must
// still describe that run.
bool TArquivosApuracao::ConcluiGuardado(bool Veiculos, QString& Erro) {
  Erro.clear();
  try {
    TGuardaApuracao guarda(FPasta, Veiculos, FExecucao.Empresa, FExecucao.Revenda, FExecucao.DataBase);
    guarda.Conclui(FExecucao, Banco());
    return true;
  } catch (const std::exception& e) {
    Erro = QString::fromUtf8(e.what());
    qCWarning(lcArquivos) << "switch files not closed:" << e.what();
    return false;
  }
}

// Decides whether a dataset may be used for a report. The checks go from the record itself to the
// run's end, then company and branch, then base date, and the first that fails gives the message.
// True comes with an empty Mensagem.
bool TArquivosApuracao::ConfereExecucao(const QString& Pasta, const QString& NomeDataset, int Empresa, int Revenda,
                                        const QString& DataBase, QString& Mensagem) {
  Mensagem.clear();
  TExecucaoArquivos e;
  if (!LeExecucao(Pasta, NomeDataset, e)) {
    Mensagem = QStringLiteral("O arquivo %1 não tem o registro do processo que o gerou; refaça o processo de cálculo "
                              "da Empresa %2 / Revenda %3 para gerar o Inventário.")
                   .arg(NomeDataset)
                   .arg(Empresa)
                   .arg(Revenda);
    return false;
  }
  const QString processo = QStringLiteral("processo %1 da Empresa %2 / Revenda %3, Data Base %4, iniciado em %5")
                               .arg(e.Definitiva ? QStringLiteral("definitivo") : QStringLiteral("de teste"))
                               .arg(e.Empresa)
                               .arg(e.Revenda)
                               .arg(e.DataBase, e.Inicio);
  // Stopped after committing invoices (also a stop the record could not tell): those stay.
  if (e.Situacao == TExecucaoArquivos::Parcial ||
      (e.Situacao == TExecucaoArquivos::EmAndamento && e.Definitiva && !e.Notas.isEmpty())) {
    Mensagem = QStringLiteral(
                   "O arquivo %1 é do %2, que parou depois de gravar no banco as N.F. de Ajuste nro./série: "
                   "%3 e antes de registrar o seu fim (só ficou gravado o que entrou nessas notas); execute "
                   "novamente o processo definitivo para concluir a troca e gerar o Inventário.")
                   .arg(NomeDataset, processo, e.Notas.join(QStringLiteral(", ")));
    return false;
  }
  // Left here are undone runs and those still marked as in progress that were trial runs or had
  // committed no invoice, so starting over loses nothing in the database.
  if (e.Situacao != TExecucaoArquivos::Concluida) {
    Mensagem = QStringLiteral("O arquivo %1 é do %2, que %3; refaça o processo de cálculo para gerar o Inventário.")
                   .arg(NomeDataset, processo,
                        e.Situacao == TExecucaoArquivos::Desfeita
                            ? QStringLiteral("terminou com erro (os seus valores não foram gravados no banco)")
                            : QStringLiteral("não chegou ao fim"));
    return false;
  }
  // Reached only for a completed run: its files are whole but may belong to another branch that
  // used the same folder.
  if (e.Empresa != Empresa || e.Revenda != Revenda) {
    Mensagem = QStringLiteral("O arquivo %1 é do %2, e não da Empresa %3 / Revenda %4 informada; refaça o processo "
                              "de cálculo desta revenda para gerar o seu Inventário.")
                   .arg(NomeDataset, processo)
                   .arg(Empresa)
                   .arg(Revenda);
    return false;
  }
  // A comparison of texts, so the caller has to format the date with the same short date format as
  // GravaCabecalhoLog. An empty DataBase skips the check.
  if (!DataBase.isEmpty() && e.DataBase != DataBase) {
    Mensagem = QStringLiteral("O arquivo %1 é do %2, e não da Data Base %3 informada; refaça o processo de cálculo "
                              "desta data para gerar o seu Inventário.")
                   .arg(NomeDataset, processo, DataBase);
    return false;
  }
  return true;
}
