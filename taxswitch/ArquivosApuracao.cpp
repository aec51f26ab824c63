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
#include "taxswitch/ParametrosApuracao.h"
#include "util/Log.h"

Q_LOGGING_CATEGORY(lcArquivos, "quarn.taxswitch.arquivos")

namespace {

QString SemSeparadores(QString t) {
  t.remove(u'/');
  t.remove(u':');
  return t;
}

QString Numero(double v) { return FormatFloat(QStringLiteral("#,##0.00"), v); }

}  // namespace

TArquivosApuracao::TArquivosApuracao(const QString& Pasta, const QString& UF, TDateTime Inicio) : FPasta(Pasta) {
  const TFormatSettings& fs = FormatSettings();
  const QString dataHora = SemSeparadores(FormatDateTime(fs.ShortDateFormat, Inicio)) +
                           SemSeparadores(FormatDateTime(fs.LongTimeFormat, Inicio));
  FNomeLogProcesso = QStringLiteral("Confere_SEFAZ_") + UF + u'_' + dataHora + QStringLiteral(".txt");
  FNomeLogErro = QStringLiteral("LogSubstTribt_") + dataHora + QStringLiteral(".txt");
  FNomeCSV = QStringLiteral("Confere_SEFAZ_") + UF + u'_' + dataHora + QStringLiteral(".csv");
  FExecucao.Inicio = FormatDateTime(fs.ShortDateFormat, Inicio) + u' ' + FormatDateTime(fs.LongTimeFormat, Inicio);
}

TArquivosApuracao::~TArquivosApuracao() = default;

QString TArquivosApuracao::Caminho(const QString& Nome) const {
  if (FPasta.isEmpty()) return Nome;
  return QDir(FPasta).filePath(Nome);
}

void TArquivosApuracao::ApagaLogs() {
  FechaLogProcesso();
  QFile::remove(Caminho(FNomeLogProcesso));
  QFile::remove(Caminho(FNomeLogErro));
}

// ---- Process log ----

void TArquivosApuracao::GravaCabecalhoLog(const TParametrosApuracao& P) {
  FechaLogProcesso();
  FLog = std::make_unique<QFile>(Caminho(FNomeLogProcesso));
  if (!FLog->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
    const QString erro = FLog->errorString();
    FLog.reset();
    throw EInOutError(QStringLiteral("Não foi possível criar o arquivo [%1]. %2").arg(FNomeLogProcesso, erro));
  }
  FExecucao.Empresa = P.Empresa;
  FExecucao.Revenda = P.Revenda;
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

void TArquivosApuracao::GravaLinhaLog(const QString& Texto) {
  if (!FLog) throw EInOutError(QStringLiteral("O arquivo [%1] não está aberto.").arg(FNomeLogProcesso));
  // Lines go out in blocks; DescarregaLog writes what is held (before an error-log line, a
  // commit, a failure and at the end of the run).
  // The block keeps its room from one block to the next.
  if (FBufferLog.capacity() < kBlocoLog) FBufferLog.reserve(kBlocoLog + kBlocoLog / 4);
  FBufferLog += Texto.toUtf8();
  FBufferLog += '\n';
  if (FBufferLog.size() >= kBlocoLog) DescarregaLog();
}

void TArquivosApuracao::DescarregaLog() {
  if (!FLog || FBufferLog.isEmpty()) return;
  const qsizetype n = FBufferLog.size();
  const bool gravou = FLog->write(FBufferLog.constData(), n) == n && FLog->flush();
  FBufferLog.resize(0);  // what was held is out of the buffer either way, as before
  if (!gravou)
    throw EInOutError(
        QStringLiteral("Erro na gravação do arquivo [%1]. %2").arg(FNomeLogProcesso, FLog->errorString()));
}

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

void TArquivosApuracao::ApagaLogProcesso() {
  FechaLogProcesso();
  QFile::remove(Caminho(FNomeLogProcesso));
}

// ---- Error log ----

void TArquivosApuracao::GravaErro(const QString& Texto) {
  FGravouErro = true;
  // The process log's lines before the failure are on disk before the failure is.
  try {
    DescarregaLog();
  } catch (const std::exception& e) {
    qCWarning(lcArquivos) << e.what();
  }
  GravaLog(Caminho(FNomeLogErro), Texto);
}

// ---- CSV ----

namespace {

// Whether a CSV text goes in double quotes: it holds ";", a double quote or a line break.
bool VaiEntreAspas(QStringView Texto) {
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
  Saida.resize(inicio + (DobraAspas ? 2 * n : n));
  char* const base = Saida.data();
  char* o = base + inicio;
  const char16_t* p = Texto.utf16();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = p[i];
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      *o++ = static_cast<char>(c);
      if (DobraAspas && c == u'"') *o++ = '"';
      continue;
    }
    int byte = -1;
    for (int k = 0; k < 32; ++k)
      if (kEspeciais[k] == c) byte = 0x80 + k;
    if (byte >= 0) {
      *o++ = static_cast<char>(byte);
      continue;
    }
    // A character outside the code page (a surrogate pair counts once) becomes "?".
    if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) ++i;
    *o++ = '?';
    ++Fora;
  }
  Saida.resize(o - base);
}

}  // namespace

QString TArquivosApuracao::CampoCSV(const QString& Texto) {
  if (!VaiEntreAspas(Texto)) return Texto;
  QString t = Texto;
  t.replace(QStringLiteral("\""), QStringLiteral("\"\""));
  return u'"' + t + u'"';
}

void TArquivosApuracao::CalculaColunasCSV(TCVSItem& Item, double BaseICMSUnit) const {
  const double q = Item.arqQuantEstoque;
  Item.arqBICMSRetOuRec = BaseICMSUnit * q;
  Item.arqVICMSRetOuRec = 0;
  Item.arqBaseICMS = 0;
  Item.arqValorICMS = 0;
  if (Item.fQuantidade > 0) {
    Item.arqVICMSRetOuRec = q * (Item.fValIcmsRetido + Item.fValIcmsRetArec) / Item.fQuantidade;
    const bool usaOutros = Item.fBaseIcms <= 0;
    Item.arqBaseICMS = q * (usaOutros ? Item.fBaseIcmsAux : Item.fBaseIcms) / Item.fQuantidade;
    Item.arqValorICMS = q * (usaOutros ? Item.fValIcmsAux : Item.fValIcms) / Item.fQuantidade;
  }
}

void TArquivosApuracao::GravaLinhaCSV(TCVSItem& Item, double BaseICMSUnit) {
  CalculaColunasCSV(Item, BaseICMSUnit);
  if (Item.NoItem == 1) {
    IniciaCSV();
    AcrescentaLinhaCSV(CabecalhoCSVPecas);
  }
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

QByteArray TArquivosApuracao::CodificaWindows1252(const QString& Texto, int* Substituidos) {
  QByteArray r;
  int fora = 0;
  AcrescentaWindows1252(r, Texto, fora);
  if (Substituidos) *Substituidos += fora;
  return r;
}

void TArquivosApuracao::IniciaCSV() {
  FCSV.clear();
  FLinhasCSV = 0;
  FForaCSV = 0;
}

void TArquivosApuracao::AcrescentaLinhaCSV(const QString& Linha) {
  // Each line is kept as the bytes the file gets (its code page, then its line end): the file is
  // those bytes in order, and the run holds no second copy of its rows as text.
  AcrescentaWindows1252(FCSV, Linha, FForaCSV);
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
  AcrescentaWindows1252(FCSV, Texto, FForaCSV, true);
  FCSV += '"';
}

void TArquivosApuracao::AcrescentaNumeroCSV(double Valor) {
  FCSV += ';';
  AcrescentaWindows1252(FCSV, Numero(Valor), FForaCSV);
}

void TArquivosApuracao::ConcluiLinhaCSV() {
  FCSV += '\n';
  ++FLinhasCSV;
}

int TArquivosApuracao::CaracteresForaCSV() const { return FForaCSV; }

void TArquivosApuracao::SalvaCSV() {
  if (FLinhasCSV == 0) return;
  QSaveFile f(Caminho(FNomeCSV));
  if (!f.open(QIODevice::WriteOnly))
    throw EInOutError(QStringLiteral("Não foi possível criar o arquivo [%1]. %2").arg(FNomeCSV, f.errorString()));
  if (f.write(FCSV) != FCSV.size() || !f.commit())
    throw EInOutError(QStringLiteral("Erro na gravação do arquivo [%1]. %2").arg(FNomeCSV, f.errorString()));
}

// ---- Dataset files ----

void TArquivosApuracao::DefineCamposPecas(TFieldDefs& d) {
  d.Add("ITEM_ESTOQUE", ftInteger);
  d.Add("ITEM_EDICAO", ftString, 24);
  d.Add("POSICAO_FISCAL", ftString, 10);
  d.Add("UNIDADE_MEDIDA", ftString, 2);
  d.Add("DES_ITEM_ESTOQUE", ftString, 40);
  d.Add("GRUPO", ftInteger);
  d.Add("MARCA", ftString, 4);
  d.Add("DES_GRUPO", ftString, 40);
  for (const char* n : {"VALOR_ULT_COMPRA", "CUSTO_MEDIO_ORIGINAL", "BASE_ICMS", "VALOR_ICMS", "NOVO_CUSTO_MEDIO",
                        "NOVO_CUSTO_MEDIO_TOTAL", "QTD_CONTABIL", "ALIQUOTA"})
    d.Add(n, ftFloat);
  d.Add("ULT_NOTA", ftString, 50);
  d.Add("DTA_NOTA", ftDate);
}

void TArquivosApuracao::DefineCamposGrupo(TFieldDefs& g) {
  g.Add("GRUPO", ftInteger);
  g.Add("DES_GRUPO", ftString, 40);
  g.Add("VAL_ESTOQUE", ftFloat);
  g.Add("VAL_CUSTO_MEDIO", ftFloat);
  g.Add("QTD_CONTABIL", ftFloat);
}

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

void TArquivosApuracao::CriaDatasetsPecas() {
  QFile::remove(Caminho(NomeDatasetPecas));
  QFile::remove(Caminho(NomeDatasetGrupo));
  IniciaRegistroExecucao(NomeExecucaoPecas);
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
  FcdsGrupo->AddIndex(QStringLiteral("PRIMARIO"), QStringLiteral("GRUPO;DES_GRUPO"), ixPrimary | ixUnique);
  FcdsGrupo->CreateDataSet();
  FcdsGrupo->SetLogChanges(false);
  static const char* const kCamposGrupo[5] = {"GRUPO", "DES_GRUPO", "VAL_ESTOQUE", "VAL_CUSTO_MEDIO", "QTD_CONTABIL"};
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

bool TArquivosApuracao::GravaItemInventario(const TLinhaInventarioPecas& L, QString& Erro) {
  if (!FArquivoPecas) {
    Erro = QStringLiteral("O arquivo %1 não foi criado.").arg(NomeDatasetPecas);
    return false;
  }
  if (FItensGravados.contains(L.ItemEstoque)) {
    Erro = QStringLiteral("Item [%1] já gravado no arquivo %2.").arg(L.ItemEstoque).arg(NomeDatasetPecas);
    return false;
  }
  try {
    // The columns in the order of DefineCamposPecas, each value as its column takes it.
    const QVariant data = L.DtaNota > 0 ? QVariant(DateTimeToQDate(L.DtaNota)) : QVariant();
    TArquivoPacoteXml& a = *FArquivoPecas;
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
    a.Valor(data);
    a.ConcluiLinha();
  } catch (const std::exception& e) {
    Erro = QString::fromUtf8(e.what());
    return false;
  }
  FItensGravados.insert(L.ItemEstoque);
  return true;
}

bool TArquivosApuracao::AtualizaGrupo(int Grupo, const QString& DesGrupo, double NovoCustoUnitario,
                                      double NovoCustoTotal, double Quantidade, QString& Erro) {
  if (!FcdsGrupo) {
    Erro = QStringLiteral("O arquivo %1 não foi criado.").arg(NomeDatasetGrupo);
    return false;
  }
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
    if (c.State() == dsInsert || c.State() == dsEdit) c.Cancel();
    Erro = QStringLiteral("Erro na gravação do arquivo Confere... ") + QString::number(Grupo) + QStringLiteral(" - ") +
           DesGrupo;
    return false;
  }
  if (!des.isEmpty()) {
    FIndiceGrupos.insert(qMakePair(Grupo, des), static_cast<qsizetype>(FTotaisGrupo.size()));
    FTotaisGrupo.push_back({NovoCustoUnitario, NovoCustoTotal, Quantidade, false});
  }
  return true;
}

void TArquivosApuracao::AplicaTotaisGrupo() {
  if (!FcdsGrupo || !FTotaisPendentes) return;
  auto& c = *FcdsGrupo;
  for (c.First(); !c.Eof(); c.Next()) {
    const QVariant des = FCamposGrupo[1]->Value();
    if (!des.isValid() || des.isNull()) continue;  // a row without description gets no sums
    const auto it = FIndiceGrupos.constFind(qMakePair(FCamposGrupo[0]->AsInteger(), des.toString()));
    if (it == FIndiceGrupos.constEnd()) continue;
    TTotaisGrupo& t = FTotaisGrupo[static_cast<size_t>(*it)];
    if (!t.Somado) continue;
    c.Edit();
    FCamposGrupo[2]->SetAsFloat(t.ValEstoque);
    FCamposGrupo[3]->SetAsFloat(t.ValCustoMedio);
    FCamposGrupo[4]->SetAsFloat(t.QtdContabil);
    c.Post();
    t.Somado = false;
  }
  FTotaisPendentes = false;
}

TClientDataSet& TArquivosApuracao::cdsInventarioPorGrupo() {
  AplicaTotaisGrupo();
  return *FcdsGrupo;
}

void TArquivosApuracao::LiberaDadosPecas() {
  FArquivoPecas.reset();
  for (TField*& f : FCamposGrupo) f = nullptr;
  FcdsGrupo.reset();
  FTotaisGrupo = std::vector<TTotaisGrupo>();
  FIndiceGrupos = QHash<QPair<int, QString>, qsizetype>();
  FTotaisPendentes = false;
  FItensGravados = QSet<int>();
  FCSV = QByteArray();
}

void TArquivosApuracao::SalvaDatasetsPecas() {
  if (FArquivoPecas) FArquivoPecas->Conclui();
  if (FcdsGrupo) {
    AplicaTotaisGrupo();
    FcdsGrupo->SaveToFile(Caminho(NomeDatasetGrupo), dfXMLUTF8);
  }
}

// ---- Vehicles file ----

void TArquivosApuracao::CriaDatasetVeiculos() {
  QFile::remove(Caminho(NomeDatasetVeiculos));
  IniciaRegistroExecucao(NomeExecucaoVeiculos);
  FVeiculosGravados.clear();
  FcdsVeiculos = std::make_unique<TClientDataSet>();
  FcdsVeiculos->SetName(QStringLiteral("cdsInventarioVeic"));
  DefineCamposVeiculos(FcdsVeiculos->FieldDefs());
  FcdsVeiculos->AddIndex(QStringLiteral("PRIMARIO"), QStringLiteral("VEICULO"), ixPrimary | ixUnique);
  FcdsVeiculos->CreateDataSet();
  FcdsVeiculos->SetLogChanges(false);
}

bool TArquivosApuracao::GravaVeiculoInventario(const TLinhaInventarioVeiculo& L, QString& Erro) {
  if (!FcdsVeiculos) {
    Erro = QStringLiteral("O arquivo %1 não foi criado.").arg(NomeDatasetVeiculos);
    return false;
  }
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
    if (L.DtaNota > 0) c.FieldByName("DTA_NOTA")->SetAsDateTime(L.DtaNota);
    c.FieldByName("QUEBRA_EMPRESA")->SetAsInteger(L.QuebraEmpresa);
    c.FieldByName("QUEBRA_REVENDA")->SetAsInteger(L.QuebraRevenda);
    c.FieldByName("NOVO_USADO")->SetAsString(novoUsado);
    c.FieldByName("CATEGORIA_VEICULO")->SetAsString(L.CategoriaVeiculo.left(10));
    c.FieldByName("CHASSI")->SetAsString(L.Chassi.left(17));
    c.FieldByName("IDENTIFICACAO")->SetAsString(L.Identificacao.left(35));
    c.FieldByName("DES_SITUACAO")->SetAsString(L.DesSituacao.left(35));
    c.Post();
  } catch (const std::exception& e) {
    if (c.State() == dsInsert || c.State() == dsEdit) c.Cancel();
    Erro = QString::fromUtf8(e.what());
    return false;
  }
  FVeiculosGravados.insert(veiculo, bloco);
  return true;
}

void TArquivosApuracao::SalvaDatasetVeiculos() {
  if (FcdsVeiculos) FcdsVeiculos->SaveToFile(Caminho(NomeDatasetVeiculos), dfXMLUTF8);
}

// ---- Run records ----

namespace {
const QString kChaveEmpresaExec = QStringLiteral("EMPRESA");
const QString kChaveRevendaExec = QStringLiteral("REVENDA");
const QString kChaveDataBaseExec = QStringLiteral("DATA_BASE");
const QString kChaveInicioExec = QStringLiteral("INICIO");
const QString kChaveDefinitivaExec = QStringLiteral("DEFINITIVA");
const QString kChaveSituacaoExec = QStringLiteral("SITUACAO");
const QString kChaveNotaFinalExec = QStringLiteral("NOTA_FINAL");
const QString kChaveNotasExec = QStringLiteral("NOTAS");

// Writes a run record whole; a record that cannot be written is removed (the reports then
// refuse the files instead of taking them for another run's).
bool EscreveRegistroExecucao(const QString& Caminho, const TExecucaoArquivos& E) {
  QString texto = kChaveEmpresaExec + u'=' + QString::number(E.Empresa) + u'\n' + kChaveRevendaExec + u'=' +
                  QString::number(E.Revenda) + u'\n' + kChaveDataBaseExec + u'=' + E.DataBase + u'\n' +
                  kChaveInicioExec + u'=' + E.Inicio + u'\n' + kChaveDefinitivaExec + u'=' +
                  (E.Definitiva ? u'S' : u'N') + u'\n' + kChaveSituacaoExec + u'=' + E.Situacao + u'\n';
  if (!E.NotaFinal.isEmpty()) texto += kChaveNotaFinalExec + u'=' + E.NotaFinal + u'\n';
  if (!E.Notas.isEmpty()) texto += kChaveNotasExec + u'=' + E.Notas.join(u',') + u'\n';
  QSaveFile f(Caminho);
  const QByteArray b = texto.toUtf8();
  if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size() || !f.commit()) {
    QFile::remove(Caminho);
    qCWarning(lcArquivos) << "run record not written:" << Caminho << f.errorString();
    return false;
  }
  return true;
}
}  // namespace

void TArquivosApuracao::IniciaRegistroExecucao(const QString& NomeRegistro) {
  // The record of a former run goes with its files; a record that cannot be written leaves
  // none, so the reports refuse the new files instead of taking them for another run's.
  QFile::remove(Caminho(NomeRegistro));
  FExecucao.Situacao = TExecucaoArquivos::EmAndamento;
  FExecucao.NotaFinal.clear();
  FExecucao.Notas.clear();
  if (!FRegistrosCriados.contains(NomeRegistro)) FRegistrosCriados << NomeRegistro;
  GravaRegistroExecucao(NomeRegistro);
}

void TArquivosApuracao::GravaRegistroExecucao(const QString& NomeRegistro) const {
  EscreveRegistroExecucao(Caminho(NomeRegistro), FExecucao);
}

void TArquivosApuracao::RegistraNotaFinal(const QString& Nota) {
  FExecucao.NotaFinal = Nota;
  for (const QString& nome : std::as_const(FRegistrosCriados)) GravaRegistroExecucao(nome);
}

void TArquivosApuracao::RegistraFimExecucao(bool Concluida, const QStringList& NotasComitadas) {
  FExecucao.Notas.clear();
  if (Concluida) {
    FExecucao.Situacao = TExecucaoArquivos::Concluida;
  } else if (!NotasComitadas.isEmpty()) {
    FExecucao.Situacao = TExecucaoArquivos::Parcial;
    FExecucao.Notas = NotasComitadas;
  } else {
    FExecucao.Situacao = TExecucaoArquivos::Desfeita;
  }
  // A definitive run that committed invoices keeps its files: the next run recreates the working set.
  const bool comitou = FExecucao.Definitiva && (!NotasComitadas.isEmpty() || (Concluida && !FExecucao.NotaFinal.isEmpty()));
  for (const QString& nome : std::as_const(FRegistrosCriados)) {
    GravaRegistroExecucao(nome);
    if (comitou) GuardaArquivos(nome, NotasComitadas);
  }
}

// ---- Kept sets of the switch ----

namespace {
const QString kBaseGuardadoPecas = QStringLiteral("Apur_ICMS_");
const QString kBaseGuardadoVeiculos = QStringLiteral("Apur_ICMSVeic_");

// Saves the dataset to Caminho through a file beside it, so that a kept file is never left half written.
void SalvaGuardado(TClientDataSet& c, const QString& Caminho) {
  const QString temporario = Caminho + QStringLiteral(".tmp");
  QFile::remove(temporario);
  c.MergeChangeLog();
  c.SaveToFile(temporario, dfXMLUTF8);
  QFile::remove(Caminho);
  if (!QFile::rename(temporario, Caminho)) {
    QFile::remove(temporario);
    throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo [%1].").arg(Caminho));
  }
}
}  // namespace

QString TArquivosApuracao::NomeGuardado(const QString& Nome, int Empresa, int Revenda, const QString& DataBase) {
  const QDate d = QDate::fromString(DataBase, QStringLiteral("dd/MM/yyyy"));
  QString data = d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : DataBase;
  data.remove(QRegularExpression(QStringLiteral("[^0-9]")));
  qsizetype ponto = Nome.lastIndexOf(u'.');
  if (ponto < 0) ponto = Nome.size();
  return Nome.left(ponto) + QStringLiteral("_E%1_R%2_%3").arg(Empresa).arg(Revenda).arg(data) + Nome.mid(ponto);
}

QString TArquivosApuracao::NomeRegistroDe(const QString& NomeDataset) {
  if (NomeDataset == NomeDatasetVeiculos) return NomeExecucaoVeiculos;
  if (NomeDataset == NomeDatasetPecas) return NomeExecucaoPecas;
  const auto sufixo = [&](const QString& Base) {
    QString s = NomeDataset.mid(Base.size());
    const qsizetype ponto = s.lastIndexOf(u'.');
    if (ponto >= 0) s.truncate(ponto);
    return s;
  };
  if (NomeDataset.startsWith(kBaseGuardadoVeiculos))
    return QStringLiteral("Apur_ICMSVeic_Execucao_") + sufixo(kBaseGuardadoVeiculos) + QStringLiteral(".txt");
  if (NomeDataset.startsWith(kBaseGuardadoPecas))
    return QStringLiteral("Apur_ICMS_Execucao_") + sufixo(kBaseGuardadoPecas) + QStringLiteral(".txt");
  return NomeExecucaoPecas;
}

QString TArquivosApuracao::DatasetDoRelatorio(const QString& Pasta, const QString& NomeDataset, int Empresa,
                                              int Revenda, const QString& DataBase) {
  const QDir pasta(Pasta.isEmpty() ? QStringLiteral(".") : Pasta);
  const QString guardado = NomeGuardado(NomeDataset, Empresa, Revenda, DataBase);
  if (QFile::exists(pasta.filePath(guardado)) && QFile::exists(pasta.filePath(NomeRegistroDe(guardado))))
    return guardado;
  return NomeDataset;
}

bool TArquivosApuracao::TemDatasetGuardado(const QString& Pasta, const QString& NomeDataset) {
  const QDir pasta(Pasta.isEmpty() ? QStringLiteral(".") : Pasta);
  const QString base = NomeDataset == NomeDatasetVeiculos ? kBaseGuardadoVeiculos : kBaseGuardadoPecas;
  return !pasta.entryList({base + QStringLiteral("E*_R*_*.XML")}, QDir::Files).isEmpty();
}

void TArquivosApuracao::GuardaArquivos(const QString& NomeRegistro, const QStringList& NotasComitadas) {
  const bool veiculos = NomeRegistro == NomeExecucaoVeiculos;
  const auto guardado = [this](const QString& Nome) {
    return NomeGuardado(Nome, FExecucao.Empresa, FExecucao.Revenda, FExecucao.DataBase);
  };
  const QString principal = veiculos ? NomeDatasetVeiculos : NomeDatasetPecas;
  const QString chave = veiculos ? QStringLiteral("VEICULO") : QStringLiteral("ITEM_ESTOQUE");
  TExecucaoArquivos anterior;
  const bool haAnterior =
      QFile::exists(Caminho(guardado(principal))) && LeExecucao(FPasta, guardado(principal), anterior);
  try {
    TClientDataSet novo;
    novo.LoadFromFile(Caminho(principal));
    std::unique_ptr<TClientDataSet> grupos;
    if (!veiculos) {
      grupos = std::make_unique<TClientDataSet>();
      grupos->LoadFromFile(Caminho(NomeDatasetGrupo));
    }
    if (haAnterior) {
      // A switch finished in two runs: the earlier run's rows this run did not write stay.
      QSet<QString> escritas;
      for (novo.First(); !novo.Eof(); novo.Next()) escritas.insert(novo.FieldByName(chave)->AsString());
      TClientDataSet antigo;
      antigo.LoadFromFile(Caminho(guardado(principal)));
      for (antigo.First(); !antigo.Eof(); antigo.Next()) {
        if (escritas.contains(antigo.FieldByName(chave)->AsString())) continue;
        novo.Append();
        for (int i = 0; i < antigo.FieldCount(); ++i) {
          TField* f = antigo.Fields()[i];
          if (TField* d = novo.FindField(f->FieldName())) d->SetValue(f->Value());
        }
        novo.Post();
        if (!grupos) continue;
        const QVariant grupo = antigo.FieldByName(QStringLiteral("GRUPO"))->Value();
        const QString des = antigo.FieldByName(QStringLiteral("DES_GRUPO"))->AsString();
        const double unitario = antigo.FieldByName(QStringLiteral("NOVO_CUSTO_MEDIO"))->AsFloat();
        const double total = antigo.FieldByName(QStringLiteral("NOVO_CUSTO_MEDIO_TOTAL"))->AsFloat();
        const double quantidade = antigo.FieldByName(QStringLiteral("QTD_CONTABIL"))->AsFloat();
        if (grupos->Locate(QStringLiteral("GRUPO;DES_GRUPO"), QVariantList{grupo, des})) {
          grupos->Edit();
          TField* e = grupos->FieldByName(QStringLiteral("VAL_ESTOQUE"));
          TField* c = grupos->FieldByName(QStringLiteral("VAL_CUSTO_MEDIO"));
          TField* q = grupos->FieldByName(QStringLiteral("QTD_CONTABIL"));
          e->SetAsFloat(e->AsFloat() + unitario);
          c->SetAsFloat(c->AsFloat() + total);
          q->SetAsFloat(q->AsFloat() + quantidade);
        } else {
          grupos->Append();
          grupos->FieldByName(QStringLiteral("GRUPO"))->SetValue(grupo);
          grupos->FieldByName(QStringLiteral("DES_GRUPO"))->SetAsString(des);
          grupos->FieldByName(QStringLiteral("VAL_ESTOQUE"))->SetAsFloat(unitario);
          grupos->FieldByName(QStringLiteral("VAL_CUSTO_MEDIO"))->SetAsFloat(total);
          grupos->FieldByName(QStringLiteral("QTD_CONTABIL"))->SetAsFloat(quantidade);
        }
        grupos->Post();
      }
    }
    // The record last: a kept file without its record is not offered to the reports.
    QFile::remove(Caminho(guardado(NomeRegistro)));
    SalvaGuardado(novo, Caminho(guardado(principal)));
    if (grupos) SalvaGuardado(*grupos, Caminho(guardado(NomeDatasetGrupo)));
    TExecucaoArquivos e = FExecucao;
    QStringList notas;
    if (haAnterior) notas << anterior.Notas << anterior.NotaFinal;
    notas << NotasComitadas << FExecucao.NotaFinal;
    notas.removeAll(QString());
    notas.removeDuplicates();
    e.Notas = notas;
    EscreveRegistroExecucao(Caminho(guardado(NomeRegistro)), e);
  } catch (const std::exception& e) {
    qCWarning(lcArquivos) << "switch files not kept:" << NomeRegistro << e.what();
  }
}

bool TArquivosApuracao::LeExecucao(const QString& Pasta, const QString& NomeDataset, TExecucaoArquivos& E) {
  E = TExecucaoArquivos();
  const QString nome = NomeRegistroDe(NomeDataset);
  QFile f(Pasta.isEmpty() ? nome : QDir(Pasta).filePath(nome));
  if (!f.open(QIODevice::ReadOnly)) return false;
  bool temEmpresa = false, temRevenda = false;
  for (const QString& linha : QString::fromUtf8(f.readAll()).split(u'\n')) {
    const qsizetype igual = linha.indexOf(u'=');
    if (igual <= 0) continue;
    const QString chave = linha.left(igual).trimmed(), valor = linha.mid(igual + 1).trimmed();
    if (chave == kChaveEmpresaExec) E.Empresa = valor.toInt(&temEmpresa);
    if (chave == kChaveRevendaExec) E.Revenda = valor.toInt(&temRevenda);
    if (chave == kChaveDataBaseExec) E.DataBase = valor;
    if (chave == kChaveInicioExec) E.Inicio = valor;
    if (chave == kChaveDefinitivaExec) E.Definitiva = valor == QLatin1String("S");
    if (chave == kChaveSituacaoExec) E.Situacao = valor;
    if (chave == kChaveNotaFinalExec) E.NotaFinal = valor;
    if (chave == kChaveNotasExec) E.Notas = valor.split(u',', Qt::SkipEmptyParts);
  }
  return temEmpresa && temRevenda && !E.Situacao.isEmpty();
}

bool TArquivosApuracao::ConfereExecucao(const QString& Pasta, const QString& NomeDataset, int Empresa, int Revenda,
                                        QString& Mensagem, const TNotaGravada& NotaGravada) {
  Mensagem.clear();
  TExecucaoArquivos e;
  const bool lido = LeExecucao(Pasta, NomeDataset, e);
  if (lido && e.Situacao == TExecucaoArquivos::EmAndamento && e.Definitiva && !e.NotaFinal.isEmpty() && NotaGravada &&
      NotaGravada(e, e.NotaFinal)) {
    // Stopped between its last commit and its record: the database says the run committed.
    e.Situacao = TExecucaoArquivos::Concluida;
    const QString nome = NomeRegistroDe(NomeDataset);
    const QString caminho = Pasta.isEmpty() ? nome : QDir(Pasta).filePath(nome);
    EscreveRegistroExecucao(caminho, e);
    if (nome == NomeExecucaoPecas || nome == NomeExecucaoVeiculos) {
      // Its files are kept as its end would have kept them, before a later run recreates them.
      TArquivosApuracao guarda(Pasta, QString(), 0);
      guarda.FExecucao = e;
      guarda.GuardaArquivos(nome, {});
    }
  }
  if (!lido) {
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
  if (e.Situacao == TExecucaoArquivos::Parcial) {
    Mensagem = QStringLiteral("O arquivo %1 é do %2, que parou depois de gravar no banco as N.F. de Ajuste nro./série: "
                              "%3 (as alterações posteriores foram desfeitas); execute novamente o processo definitivo "
                              "para concluir a troca e gerar o Inventário.")
                   .arg(NomeDataset, processo, e.Notas.join(QStringLiteral(", ")));
    return false;
  }
  if (e.Situacao != TExecucaoArquivos::Concluida) {
    Mensagem = QStringLiteral("O arquivo %1 é do %2, que %3; refaça o processo de cálculo para gerar o Inventário.")
                   .arg(NomeDataset, processo,
                        e.Situacao == TExecucaoArquivos::Desfeita
                            ? QStringLiteral("terminou com erro (os seus valores não foram gravados no banco)")
                            : QStringLiteral("não chegou ao fim"));
    return false;
  }
  if (e.Empresa != Empresa || e.Revenda != Revenda) {
    Mensagem = QStringLiteral("O arquivo %1 é do %2, e não da Empresa %3 / Revenda %4 informada; refaça o processo "
                              "de cálculo desta revenda para gerar o seu Inventário.")
                   .arg(NomeDataset, processo)
                   .arg(Empresa)
                   .arg(Revenda);
    return false;
  }
  return true;
}
