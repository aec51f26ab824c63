/*
 * Keeps the rows of a switch's committed invoices in a set per company, dealership and base date:
 * a book in numbered XML parts, group totals for parts stock, and a record naming each invoice,
 * its part and its row count. Rows gather in a lot; PreparaNota writes the new set under temporary
 * names before the database commit, and ConfirmaNota renames it afterwards, the record last.
 * DescartaNota drops a prepared set and Conclui closes the run. After a stop, the database's
 * invoices decide whether a temporary set is taken. LivroDaTroca picks the book to print and
 * CarregaLivro reads it.
 */
#include "taxswitch/GuardaApuracao.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacketXml.h"
#include "platform/data/Field.h"

Q_LOGGING_CATEGORY(lcGuarda, "quarn.taxswitch.guarda")

namespace {

const QString kBaseGuardadoPecas = QStringLiteral("Apur_ICMS_");
const QString kBaseGuardadoVeiculos = QStringLiteral("Apur_ICMSVeic_");
// Ending of a file that belongs to the next version of the set; Promove takes it off, and until
// then the kept set does not use the file.
const QString kTemporario = QStringLiteral(".tmp");
// Ending of the file that gathers the rows of the invoice being filled, before they belong to any
// part.
const QString kLote = QStringLiteral(".lote");

// The code of a part or vehicle as the database and the files give it ("00012" and "12" alike).
QString ChaveItem(const QVariant& Valor) {
  const QString t = Valor.toString().trimmed();
  bool numero = false;
  // Only text that fits a 64-bit integer is normalised. A code with letters stays as text, leading
  // zeros included, so "0A1" and "A1" are different items.
  const qlonglong n = t.toLongLong(&numero);
  return numero ? QString::number(n) : t;
}

// Replaces Destino by Origem in one step; EInOutError when it cannot.
void Renomeia(const QString& Origem, const QString& Destino) {
  // The standard rename replaces a file already at Destino, which QFile::rename refuses to do;
  // Promove depends on that when a part or the record is written again under its own name.
  std::error_code erro;
  std::filesystem::rename(QFile::encodeName(Origem).constData(), QFile::encodeName(Destino).constData(), erro);
  if (erro)
    throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo [%1]: %2")
                          .arg(Destino, QString::fromLocal8Bit(erro.message().c_str())));
}

QString Juntas(const QStringList& Notas) { return Notas.join(QStringLiteral(", ")); }

}  // namespace

// ---- Group totals of a set's rows ----

struct TGuardaApuracao::TSomas {
  // Sums of one pair of group and description. ValEstoque adds the unit values and ValCustoMedio
  // the totals: rows of 2.50 / 25.00 / quantity 10 and 4.00 / 8.00 / quantity 2 give 6.50, 33.00
  // and 12.
  struct TGrupo {
    QVariant Grupo, Des;  // Des: NULL when the rows have none
    double ValEstoque = 0, ValCustoMedio = 0, QtdContabil = 0;
  };
  std::vector<TGrupo> Grupos;  // in the order the groups first come
  // From the pair's key to its position in Grupos. The positions stay right because groups are
  // only appended.
  QHash<QString, size_t> Indice;

  void Soma(const QVariant& Grupo, const QVariant& Des, double Unitario, double Total, double Quantidade) {
    const bool semDes = Des.isNull() || !Des.isValid() || Des.toString().isEmpty();
    // The separator keeps group "1" with description "23" apart from group "12" with "3". A null,
    // invalid or empty description gets one common mark, so all three fall into the same group.
    const QString chave = Grupo.toString() + u'\x1f' + (semDes ? QStringLiteral("\x1e") : Des.toString());
    auto it = Indice.constFind(chave);
    if (it == Indice.constEnd()) {
      // The size before push_back is the position the new group is about to get, so these two
      // lines must stay in this order.
      it = Indice.insert(chave, Grupos.size());
      Grupos.push_back({Grupo, semDes ? QVariant() : Des, 0, 0, 0});
    }
    TGrupo& g = Grupos[*it];
    g.ValEstoque += Unitario;
    g.ValCustoMedio += Total;
    g.QtdContabil += Quantidade;
  }
  // The group file of these sums (the columns and index of "Apur_ICMS_Grupo.XML").
  void Salva(const QString& Caminho) const {
    TClientDataSet c;
    c.AddIndex(QStringLiteral("PRIMARIO"), QStringLiteral("GRUPO;DES_GRUPO"), ixPrimary | ixUnique);
    Preenche(c);
    c.SaveToFile(Caminho, dfXMLUTF8);
  }
  // The group rows of these sums in c (created anew).
  void Preenche(TClientDataSet& c) const {
    c.Close();
    c.FieldDefs().Clear();
    TArquivosApuracao::DefineCamposGrupo(c.FieldDefs());
    c.CreateDataSet();
    // The rows are the content of a new dataset, not edits to be tracked, so no change log is kept
    // for them.
    c.SetLogChanges(false);
    for (const TGrupo& g : Grupos) {
      c.Append();
      c.FieldByName(QStringLiteral("GRUPO"))->SetValue(g.Grupo);
      // Left untouched when there is no description, so that the field stays null instead of
      // becoming an empty text.
      if (g.Des.isValid()) c.FieldByName(QStringLiteral("DES_GRUPO"))->SetAsString(g.Des.toString());
      c.FieldByName(QStringLiteral("VAL_ESTOQUE"))->SetAsFloat(g.ValEstoque);
      c.FieldByName(QStringLiteral("VAL_CUSTO_MEDIO"))->SetAsFloat(g.ValCustoMedio);
      c.FieldByName(QStringLiteral("QTD_CONTABIL"))->SetAsFloat(g.QtdContabil);
      c.Post();
    }
  }
};

// The rows of the invoice being filled.
struct TGuardaApuracao::TLote {
  QString Caminho;
  std::unique_ptr<TArquivoPacoteXml> Arquivo;
  // Item codes in the form ChaveItem gives, so that Conclui can recognise the same item in rows
  // already kept.
  QSet<QString> Chaves;
  TSomas Somas;
  int Linhas = 0;
  // Tells that the packet file was closed. PreparaNota and Conclui both look at it, so the file is
  // finished only once.
  bool Concluido = false;
};

// ---- Names ----

TGuardaApuracao::TGuardaApuracao(const QString& Pasta, bool Veiculos, int Empresa, int Revenda,
                                 const QString& DataBase)
    : FPasta(Pasta), FVeiculos(Veiculos), FEmpresa(Empresa), FRevenda(Revenda), FDataBase(DataBase) {
  // The three names come from the same values and identify the set. Vehicles have no group file:
  // FNomeGrupo stays empty, and the methods that write, rename or delete files test for that.
  FNomeLivro = NomeGuardado(Veiculos ? TArquivosApuracao::NomeDatasetVeiculos : TArquivosApuracao::NomeDatasetPecas,
                            Empresa, Revenda, DataBase);
  if (!Veiculos) FNomeGrupo = NomeGuardado(TArquivosApuracao::NomeDatasetGrupo, Empresa, Revenda, DataBase);
  FNomeRegistro = NomeRegistroDe(FNomeLivro);
}

TGuardaApuracao::~TGuardaApuracao() = default;

// Puts the set's identity before the extension: "Apur_ICMS_Grupo.XML" with company 1, dealership 2
// and "31/12/2023" becomes "Apur_ICMS_Grupo_E1_R2_20231231.XML". A text that is no such date keeps
// just its digits. An empty date leaves the name ending in "_R2_" before the extension, which
// LivroDaTroca uses as a search prefix.
QString TGuardaApuracao::NomeGuardado(const QString& Nome, int Empresa, int Revenda, const QString& DataBase) {
  const QDate d = QDate::fromString(DataBase, QStringLiteral("dd/MM/yyyy"));
  QString data = d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : DataBase;
  data.remove(QRegularExpression(QStringLiteral("[^0-9]")));
  qsizetype ponto = Nome.lastIndexOf(u'.');
  if (ponto < 0) ponto = Nome.size();
  return Nome.left(ponto) + QStringLiteral("_E%1_R%2_%3").arg(Empresa).arg(Revenda).arg(data) + Nome.mid(ponto);
}

// The two working names have fixed records. A kept name carries its own ending over:
// "Apur_ICMS_E1_R2_20231231.XML" gives "Apur_ICMS_Execucao_E1_R2_20231231.txt". A name of neither
// sort falls back to the working record of parts.
QString TGuardaApuracao::NomeRegistroDe(const QString& NomeDataset) {
  if (NomeDataset == TArquivosApuracao::NomeDatasetVeiculos) return TArquivosApuracao::NomeExecucaoVeiculos;
  if (NomeDataset == TArquivosApuracao::NomeDatasetPecas) return TArquivosApuracao::NomeExecucaoPecas;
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
  return TArquivosApuracao::NomeExecucaoPecas;
}

// True when the folder holds a kept book of the kind for whatever company, dealership or date. It
// looks at file names alone, without reading a record or checking that the set is whole.
bool TGuardaApuracao::TemDatasetGuardado(const QString& Pasta, const QString& NomeDataset) {
  const QDir pasta(Pasta.isEmpty() ? QStringLiteral(".") : Pasta);
  const QString base = NomeDataset == TArquivosApuracao::NomeDatasetVeiculos ? kBaseGuardadoVeiculos : kBaseGuardadoPecas;
  return !pasta.entryList({base + QStringLiteral("E*_R*_*.XML")}, QDir::Files).isEmpty();
}

QString TGuardaApuracao::Caminho(const QString& Nome) const {
  return FPasta.isEmpty() ? Nome : QDir(FPasta).filePath(Nome);
}

bool TGuardaApuracao::Existe() const {
  return PartesPresentes(FPasta.isEmpty() ? QStringLiteral(".") : FPasta, FNomeLivro);
}

// A set counts as present only when its record and every part the record names are there: with
// parts 1 and 3 recorded and the file of part 3 gone, the answer is false. When the record cannot
// be read the first file alone decides, so that the caller can refuse the book with a message of
// its own.
bool TGuardaApuracao::PartesPresentes(const QDir& Pasta, const QString& NomeLivro) {
  const QString registro = Pasta.filePath(NomeRegistroDe(NomeLivro));
  if (!QFile::exists(registro)) return false;
  TExecucaoArquivos k;
  // A record that cannot be read is the book's to refuse.
  if (!TArquivosApuracao::LeRegistro(registro, k)) return QFile::exists(Pasta.filePath(NomeLivro));
  for (const int p : Partes(k))
    if (!QFile::exists(Pasta.filePath(NomeParte(NomeLivro, p)))) return false;
  return true;
}

// Must come after all the part files of the new version, since Promove and PromovePendentes take
// the presence of a readable temporary record as the sign that the version is complete.
void TGuardaApuracao::EscreveRegistroTemporario(const TExecucaoArquivos& E) const {
  if (!TArquivosApuracao::EscreveRegistro(Caminho(FNomeRegistro + kTemporario), E))
    throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo [%1].").arg(FNomeRegistro + kTemporario));
}

// Reports a step to the listener only while an invoice is being prepared or confirmed; repairs and
// the end of a run go through the same code with FPassos off.
void TGuardaApuracao::Passo(TPassoGuarda P) const {
  if (FPassos && AoPasso) AoPasso(P);
}

// An invoice counts when the database has it, it is not cancelled and it carries the same run
// start. The start tells it from an invoice with the same number written by another run.
bool TGuardaApuracao::NotaValida(const TNotasDaTroca& Banco, const QString& Nota, const QString& Inicio) {
  const auto it = Banco.constFind(Nota);
  return it != Banco.constEnd() && !it->Cancelada && it->Inicio == Inicio;
}

// ---- The rows of the invoice being filled ----

void TGuardaApuracao::IniciaLote() {
  FLote = std::make_unique<TLote>();
  // The lot gets the columns of the book itself, because PreparaNota makes it a part by renaming,
  // without copying its rows.
  FLote->Caminho = Caminho(FNomeLivro + kLote);
  TFieldDefs defs;
  if (FVeiculos)
    TArquivosApuracao::DefineCamposVeiculos(defs);
  else
    TArquivosApuracao::DefineCamposPecas(defs);
  FLote->Arquivo = std::make_unique<TArquivoPacoteXml>(FLote->Caminho, defs);
}

// The first row opens the lot. The description is cut to 40 characters before it is summed, so two
// that differ only after that point share a group. The rows go to disk at once; memory holds only
// their codes, sums and count.
void TGuardaApuracao::AcrescentaPeca(const TLinhaInventarioPecas& L) {
  if (!FLote) IniciaLote();
  TArquivosApuracao::EscreveLinhaPecas(*FLote->Arquivo, L);
  FLote->Chaves.insert(QString::number(L.ItemEstoque));
  FLote->Somas.Soma(L.Grupo, L.DesGrupo.left(40), L.NovoCustoMedio, L.NovoCustoMedioTotal, L.QtdContabil);
  ++FLote->Linhas;
}

void TGuardaApuracao::AcrescentaVeiculo(const TLinhaInventarioVeiculo& L) {
  if (!FLote) IniciaLote();
  TArquivosApuracao::EscreveLinhaVeiculo(*FLote->Arquivo, L);
  // The code is trimmed and cut to 20 characters before it becomes a key.
  FLote->Chaves.insert(ChaveItem(L.Veiculo.trimmed().left(20)));
  ++FLote->Linhas;
}

// ---- Writing a set ----

namespace {

// The rows of a packet file in the columns of a set; false at its end.
struct TFonte {
  TLeitorPacoteXml Leitor;
  // For each column of the set, its position in the file being read. Matching by name lets a file
  // with another column order, or without some column, still be copied.
  std::vector<int> Colunas;
  int Chave, Grupo, Des, Unitario, Total, Quantidade;
  TFonte(const QString& Arquivo, const TFieldDefs& Defs, const QString& CampoChave) : Leitor(Arquivo) {
    for (int i = 0; i < Defs.Count(); ++i) Colunas.push_back(Leitor.IndiceDe(Defs[i].Name));
    Chave = Leitor.IndiceDe(CampoChave);
    Grupo = Leitor.IndiceDe(QStringLiteral("GRUPO"));
    Des = Leitor.IndiceDe(QStringLiteral("DES_GRUPO"));
    Unitario = Leitor.IndiceDe(QStringLiteral("NOVO_CUSTO_MEDIO"));
    Total = Leitor.IndiceDe(QStringLiteral("NOVO_CUSTO_MEDIO_TOTAL"));
    Quantidade = Leitor.IndiceDe(QStringLiteral("QTD_CONTABIL"));
  }
  // A position outside the row gives a null value, so a column the file does not have ends up
  // empty in the copy.
  static QVariant Valor(const QVector<QVariant>& Lida, int i) {
    return i >= 0 && i < Lida.size() ? Lida[i] : QVariant();
  }
};

void CamposDoLivro(bool Veiculos, TFieldDefs& Defs) {
  if (Veiculos)
    TArquivosApuracao::DefineCamposVeiculos(Defs);
  else
    TArquivosApuracao::DefineCamposPecas(Defs);
}

QString CampoChave(bool Veiculos) { return Veiculos ? QStringLiteral("VEICULO") : QStringLiteral("ITEM_ESTOQUE"); }

// A record of the kept set with Base's company, dealership, date, start and situation, and no invoice.
TExecucaoArquivos RegistroSemNotas(const TExecucaoArquivos& Base) {
  TExecucaoArquivos r = Base;
  r.Notas.clear();
  r.InicioNotas.clear();
  r.LinhasNotas.clear();
  r.ArquivosNotas.clear();
  r.NotaFinal.clear();
  r.NotaCorte.clear();
  return r;
}

// The four lists run in parallel: the same index must mean the same invoice in all of them, so
// they grow only together.
void AcrescentaNota(TExecucaoArquivos& R, const QString& Nota, const QString& Inicio, int Linhas, int Parte) {
  R.Notas << Nota;
  R.InicioNotas << Inicio;
  R.LinhasNotas << Linhas;
  R.ArquivosNotas << Parte;
}

// Reads the file through; needed for old records that hold no counts.
int ContaLinhas(const QString& Arquivo) {
  TLeitorPacoteXml leitor(Arquivo);
  QVector<QVariant> lida;
  int n = 0;
  while (leitor.Proxima(lida)) ++n;
  return n;
}

}  // namespace

// Part 1 bears the plain name, so a set of one file looks like a book without parts. Part 3 of
// "Apur_ICMS_E1_R2_20231231.XML" is "Apur_ICMS_E1_R2_20231231_3.XML".
QString TGuardaApuracao::NomeParte(const QString& Nome, int Numero) {
  if (Numero <= 1) return Nome;
  qsizetype ponto = Nome.lastIndexOf(u'.');
  if (ponto < 0) ponto = Nome.size();
  return Nome.left(ponto) + u'_' + QString::number(Numero) + Nome.mid(ponto);
}

// The different part numbers in the order they first come: 1, 3, 1 gives 1 and 3. A record without
// part numbers, whether an old one or one without invoices, stands for part 1 alone.
QList<int> TGuardaApuracao::Partes(const TExecucaoArquivos& K) {
  if (K.ArquivosNotas.isEmpty()) return {1};
  QList<int> r;
  for (const int p : K.ArquivosNotas)
    if (!r.contains(p)) r << p;
  return r;
}

// Writes one part under its temporary name from up to two sources. First come the rows of Fonte,
// split among its invoices by Contagens, keeping those whose Mantem is true and whose code is not
// in Substitutas; then the rows of Novo, limited to the codes in Filtro when one is given. The
// result holds the rows really written per invoice, plus Novas for the second source. With both
// sources empty it makes an empty book. The kept files are only read.
TGuardaApuracao::TParte TGuardaApuracao::EscreveParte(int Numero, const QString& Fonte, const QList<int>& Contagens,
                                                      const QList<bool>& Mantem, const QSet<QString>& Substitutas,
                                                      const QString& Novo, const QSet<QString>* Filtro) {
  TFieldDefs defs;
  CamposDoLivro(FVeiculos, defs);
  const QString chave = CampoChave(FVeiculos);
  TParte r;
  r.Linhas = QList<int>(Contagens.size(), 0);
  TSomas somas;
  {
    // The inner scope ends the life of the writer and the readers before the method returns, as
    // the callers go on to rename or delete these files.
    TArquivoPacoteXml saida(Caminho(NomeParte(FNomeLivro, Numero) + kTemporario), defs);
    QVector<QVariant> lida, linha(defs.Count());
    // Copies the row just read into the set's columns and, for parts, adds it to the sums, so the
    // group file covers exactly the rows written.
    const auto escreve = [&](const TFonte& f) {
      for (int i = 0; i < defs.Count(); ++i) linha[i] = TFonte::Valor(lida, f.Colunas[static_cast<size_t>(i)]);
      saida.AcrescentaLinha(linha);
      if (!FVeiculos)
        somas.Soma(TFonte::Valor(lida, f.Grupo), TFonte::Valor(lida, f.Des), TFonte::Valor(lida, f.Unitario).toDouble(),
                   TFonte::Valor(lida, f.Total).toDouble(), TFonte::Valor(lida, f.Quantidade).toDouble());
    };
    if (!Fonte.isEmpty() && !Contagens.isEmpty()) {
      // The rows of each invoice of the part, by its count; rows past the counts are the last one's.
      TFonte f(Fonte, defs, chave);
      const qsizetype n = Contagens.size();
      // With counts 2, 0 and 3, rows 1 and 2 belong to the first invoice, the second is passed
      // over, and rows 3 to 5 are the third's; a sixth row would be the third's too, as there is
      // no invoice after it.
      qsizetype faixa = 0;
      int restantes = Contagens[0];
      while (f.Leitor.Proxima(lida)) {
        while (restantes <= 0 && faixa + 1 < n) restantes = Contagens[++faixa];
        // Counted down before the test below: a row left out still uses up a place in its
        // invoice's range, or the following rows would be credited to the wrong invoice.
        --restantes;
        if (!Mantem.value(faixa) || Substitutas.contains(ChaveItem(TFonte::Valor(lida, f.Chave)))) continue;
        escreve(f);
        ++r.Linhas[faixa];
      }
    }
    if (!Novo.isEmpty()) {
      TFonte f(Novo, defs, chave);
      while (f.Leitor.Proxima(lida)) {
        if (Filtro && !Filtro->contains(ChaveItem(TFonte::Valor(lida, f.Chave)))) continue;
        escreve(f);
        ++r.Novas;
      }
    }
    saida.Conclui();
  }
  if (!FVeiculos) somas.Salva(Caminho(NomeParte(FNomeGrupo, Numero) + kTemporario));
  return r;
}

// Carries the invoices marked in Mantem over to R. A part whose invoices all stay keeps its file
// and number, a part with none left is dropped, and a mixed one is written again under a new
// number. With A and B in part 1, C in part 2 and B going, A's rows are written as part 3, C stays
// in 2 and the result is 4, the next free number. Escritas receives the parts that so far exist
// only under temporary names.
int TGuardaApuracao::MantemAnteriores(const TExecucaoArquivos& Anterior, const QList<bool>& Mantem,
                                      TExecucaoArquivos& R, QSet<int>& Escritas) {
  // New parts are numbered past every part the earlier record names, so that none of them is
  // written over before the new record takes its name (when none of its invoices stays, its
  // parts are no one's).
  int proximo = 1;
  // With no invoice kept the numbering starts at 1 again, and the new rows take the plain book
  // name.
  if (Mantem.contains(true))
    for (qsizetype i = 0; i < Anterior.Notas.size(); ++i) proximo = qMax(proximo, Anterior.ArquivoDaNota(i) + 1);
  // Invoices are grouped by part in record order, which is also the order of their rows in the
  // file; EscreveParte needs the counts in that order.
  QList<int> partes;
  QHash<int, QList<qsizetype>> notasDa;
  for (qsizetype i = 0; i < Anterior.Notas.size(); ++i) {
    const int p = Anterior.ArquivoDaNota(i);
    if (!notasDa.contains(p)) partes << p;
    notasDa[p] << i;
  }
  for (const int p : std::as_const(partes)) {
    const QList<qsizetype>& notas = notasDa[p];
    QList<bool> mantidas;
    QList<int> contagens;
    for (const qsizetype i : notas) {
      mantidas << Mantem.value(i);
      contagens << Anterior.LinhasNotas.value(i);
    }
    if (!mantidas.contains(true)) continue;
    int parte = p;
    if (Anterior.LinhasNotas.isEmpty()) {
      // A record of an earlier version, without the counts: the rows of its invoices are one
      // block, kept only whole (counted as the first one's).
      if (mantidas.contains(false)) continue;
      contagens.fill(0);
      contagens[0] = ContaLinhas(Caminho(NomeParte(FNomeLivro, p)));
    } else if (mantidas.contains(false)) {
      // A part that also holds an invoice that goes: the rows of those that stay in a part of their own.
      parte = proximo++;
      const TParte e = EscreveParte(parte, Caminho(NomeParte(FNomeLivro, p)), contagens, mantidas, {}, {}, nullptr);
      Escritas.insert(parte);
      // The counts of the new file replace the recorded ones, so that CarregaLivro finds as many
      // rows as the record says.
      contagens = e.Linhas;
    }
    for (qsizetype j = 0; j < notas.size(); ++j)
      if (mantidas[j])
        AcrescentaNota(R, Anterior.Notas[notas[j]], Anterior.InicioDaNota(notas[j]), contagens[j], parte);
  }
  return proximo;
}

// Removes what an unfinished version left, all parts included: the pattern
// "Apur_ICMS_E1_R2_20231231*.XML.tmp" covers every number. Where a set may be pending,
// PromovePendentes has to run first, or the files of a committed invoice would be deleted here.
void TGuardaApuracao::LimpaTemporarios() const {
  const QDir pasta(FPasta.isEmpty() ? QStringLiteral(".") : FPasta);
  QStringList filtros;
  for (const QString& nome : {FNomeLivro, FNomeGrupo}) {
    if (nome.isEmpty()) continue;
    const qsizetype ponto = nome.lastIndexOf(u'.');
    filtros << nome.left(ponto) + QStringLiteral("*") + nome.mid(ponto) + kTemporario;
  }
  for (const QString& n : pasta.entryList(filtros, QDir::Files)) QFile::remove(pasta.filePath(n));
  QFile::remove(Caminho(FNomeRegistro + kTemporario));
}

// Makes the temporary version the kept set: books, then group files, then the record, and last the
// parts no longer used. Without a readable temporary record it does nothing. A rename that fails
// throws and leaves the remaining temporary files for PromovePendentes to take up.
void TGuardaApuracao::Promove() {
  const QString registro = Caminho(FNomeRegistro + kTemporario);
  TExecucaoArquivos novo, antigo;
  if (!QFile::exists(registro) || !TArquivosApuracao::LeRegistro(registro, novo)) return;
  // The old record has to be read now, because the rename further down replaces it and it alone
  // tells which parts may be deleted.
  const bool havia = TArquivosApuracao::LeRegistro(Caminho(FNomeRegistro), antigo);
  const QList<int> partes = Partes(novo);
  const auto promove = [this](const QString& Nome) {
    const QString t = Caminho(Nome + kTemporario);
    // No temporary file is no error: the part was kept as it was, or a run stopped earlier had
    // already renamed it. That lets an interrupted promotion simply be started again.
    if (QFile::exists(t)) Renomeia(t, Caminho(Nome));
  };
  for (const int p : partes) promove(NomeParte(FNomeLivro, p));
  Passo(TPassoGuarda::Livro);
  if (!FNomeGrupo.isEmpty())
    for (const int p : partes) promove(NomeParte(FNomeGrupo, p));
  // The record last: until it takes its name the set is the one before.
  Renomeia(registro, Caminho(FNomeRegistro));
  Passo(TPassoGuarda::Guardada);
  // The parts of the set before that the new one no longer names.
  if (!havia) return;
  // Done only after the new record is in place; a stop in this loop leaves at most files that no
  // record names.
  for (const int p : Partes(antigo)) {
    if (partes.contains(p)) continue;
    QFile::remove(Caminho(NomeParte(FNomeLivro, p)));
    if (!FNomeGrupo.isEmpty()) QFile::remove(Caminho(NomeParte(FNomeGrupo, p)));
  }
}

// ---- A definitive run ----

void TGuardaApuracao::PreparaNota(const TExecucaoArquivos& Execucao, const QString& Nota, const QString& Situacao,
                                  TBancoTroca& Banco) {
  // Prepares the set as it will be once this invoice is committed, touching nothing of the present
  // one. It must run before the commit, with ConfirmaNota or DescartaNota to follow. An invoice
  // without rows still gets a lot, and so a part with no rows.
  const TNotasDaTroca notas = Banco.Notas(FEmpresa, FRevenda);
  // What a stop left aside is taken first, so that nothing committed is written over.
  FPassos = false;
  PromovePendentes(notas);
  LimpaTemporarios();
  FPassos = true;
  if (!FLote) IniciaLote();
  if (!FLote->Concluido) {
    FLote->Arquivo->Conclui();
    FLote->Concluido = true;
  }
  TExecucaoArquivos base;
  base.Empresa = FEmpresa;
  base.Revenda = FRevenda;
  base.DataBase = FDataBase;
  base.Inicio = Execucao.Inicio;
  base.Definitiva = true;
  base.Situacao = Situacao;
  // The earlier invoices stay in their parts: only the new invoice's rows are written.
  TExecucaoArquivos anterior, r = base;
  int parte = 1;
  if (Existe() && TArquivosApuracao::LeRegistro(Caminho(FNomeRegistro), anterior)) {
    QList<bool> mantem;
    for (qsizetype i = 0; i < anterior.Notas.size(); ++i)
      mantem << NotaValida(notas, anterior.Notas[i], anterior.InicioDaNota(i));
    QSet<int> escritas;
    // If two earlier invoices stay untouched in part 1, the new rows become part 2, so the cost of
    // an invoice does not grow with the size of the set.
    parte = MantemAnteriores(anterior, mantem, r, escritas);
  }
  Passo(TPassoGuarda::Mescla);
  // The invoice's rows, taken as they were written.
  Renomeia(FLote->Caminho, Caminho(NomeParte(FNomeLivro, parte) + kTemporario));
  if (!FVeiculos) FLote->Somas.Salva(Caminho(NomeParte(FNomeGrupo, parte) + kTemporario));
  AcrescentaNota(r, Nota, Execucao.Inicio, FLote->Linhas, parte);
  // Written once both files are in place; from here on a stop can be resolved, as the database
  // tells whether the invoice was committed.
  EscreveRegistroTemporario(r);
  FLote.reset();
  FPreparada = true;
  Passo(TPassoGuarda::Preparada);
  FPassos = false;
}

// Called after the commit. With nothing prepared it is a success. When a rename fails the invoice
// is already in the database, so the error is returned rather than thrown, and the temporary files
// stay for PromovePendentes to finish later.
bool TGuardaApuracao::ConfirmaNota(QString& Erro) {
  Erro.clear();
  if (!FPreparada) return true;
  FPreparada = false;
  FPassos = true;
  Passo(TPassoGuarda::Comitada);
  try {
    Promove();
    FPassos = false;
    return true;
  } catch (const EInOutError& e) {
    FPassos = false;
    Erro = QString::fromUtf8(e.what());
    qCWarning(lcGuarda) << "kept set not renamed:" << e.what();
    return false;
  }
}

// For an invoice that was not committed: drops the lot and the temporary files and leaves the kept
// set as it is.
void TGuardaApuracao::DescartaNota() {
  FPreparada = false;
  // The lot is released before its file is removed, since some systems refuse to delete a file
  // that is still open.
  FLote.reset();
  LimpaTemporarios();
  QFile::remove(Caminho(FNomeLivro + kLote));
}

// Ends a run: marks the set as concluded, takes out invoices that no longer count and places the
// rows that came after the last invoice. Those rows are in FLote because no PreparaNota took them.
// Without a kept set there is nothing to conclude, and the lot is thrown away.
void TGuardaApuracao::Conclui(const TExecucaoArquivos& Execucao, TBancoTroca& Banco) {
  const TNotasDaTroca notas = Banco.Notas(FEmpresa, FRevenda);
  FPassos = false;  // not an invoice's steps
  PromovePendentes(notas);
  LimpaTemporarios();
  const bool linhas = FLote && FLote->Linhas > 0;
  if (linhas && !FLote->Concluido) {
    FLote->Arquivo->Conclui();
    FLote->Concluido = true;
  }
  const auto semLote = [this] {
    FLote.reset();
    QFile::remove(Caminho(FNomeLivro + kLote));
  };
  TExecucaoArquivos anterior;
  if (!Existe() || !TArquivosApuracao::LeRegistro(Caminho(FNomeRegistro), anterior)) {
    semLote();
    return;
  }
  QList<bool> mantem;
  for (qsizetype i = 0; i < anterior.Notas.size(); ++i)
    mantem << NotaValida(notas, anterior.Notas[i], anterior.InicioDaNota(i));
  TExecucaoArquivos base = anterior;
  base.Situacao = TExecucaoArquivos::Concluida;
  base.Inicio = Execucao.Inicio.isEmpty() ? anterior.Inicio : Execucao.Inicio;
  // When every invoice stays and no rows are left over, the files are right as they are; at most
  // the record is written again with the new situation.
  if (!mantem.contains(false) && !linhas) {
    if (anterior.Situacao != TExecucaoArquivos::Concluida) {
      EscreveRegistroTemporario(base);
      Promove();
    }
    semLote();
    return;
  }
  TExecucaoArquivos r = RegistroSemNotas(base);
  QSet<int> escritas;
  int proximo = MantemAnteriores(anterior, mantem, r, escritas);
  if (r.Notas.isEmpty()) {
    // Nothing of the set stays: an empty book (rows of no invoice have none to join).
    EscreveParte(1, {}, {}, {}, {}, {}, nullptr);
  } else if (linhas) {
    // The rows of no later invoice join the last one kept, in a part of its own: its part written
    // again with them, under its own number when no other invoice is in it and it was not just
    // written (a stop between its rename and the record's leaves all of its rows to it).
    const int p = r.ArquivosNotas.last();
    // Indexes in r of the invoices that share the last invoice's part; the last invoice is always
    // among them, at the end.
    QList<qsizetype> daParte;
    for (qsizetype i = 0; i < r.Notas.size(); ++i)
      if (r.ArquivosNotas[i] == p) daParte << i;
    const bool escrita = escritas.contains(p);
    // If the last part holds one invoice and was not just written, it keeps its number; with two
    // invoices in it, or freshly written, the joined rows go to the next free number.
    const int destino = escrita || daParte.size() > 1 ? proximo++ : p;
    // A part just written by MantemAnteriores exists only under its temporary name, so it must be
    // read from there.
    const QString fonte = Caminho(NomeParte(FNomeLivro, p) + (escrita ? kTemporario : QString()));
    QList<int> contagens;
    for (const qsizetype i : daParte) contagens << r.LinhasNotas[i];
    const TParte e = EscreveParte(destino, fonte, contagens, QList<bool>(daParte.size(), true), FLote->Chaves,
                                  FLote->Caminho, nullptr);
    for (qsizetype j = 0; j < daParte.size(); ++j) {
      // The counts can shrink, because an older row whose code is also in the lot is left out in
      // favour of the lot's row.
      r.LinhasNotas[daParte[j]] = e.Linhas[j];
      r.ArquivosNotas[daParte[j]] = destino;
    }
    // The lot's rows stand at the end of the part, right after the last invoice's, so adding them
    // to its count keeps the ranges by count true.
    r.LinhasNotas.last() += e.Novas;
    // The intermediate file has been copied into the new part and no invoice in r points to it any
    // more.
    if (escrita) {
      QFile::remove(fonte);
      if (!FVeiculos) QFile::remove(Caminho(NomeParte(FNomeGrupo, p) + kTemporario));
    }
  }
  EscreveRegistroTemporario(r);
  Promove();
  semLote();
}

// ---- Looking back ----

void TGuardaApuracao::PromovePendentes(TBancoTroca& Banco) { PromovePendentes(Banco.Notas(FEmpresa, FRevenda)); }

// Finishes a promotion that a stop cut short. The temporary record must be of this company,
// dealership and date, and all its invoices must be valid in the database; a single one that is
// not leaves everything as it is.
void TGuardaApuracao::PromovePendentes(const TNotasDaTroca& Notas) {
  const QString registro = Caminho(FNomeRegistro + kTemporario);
  TExecucaoArquivos p;
  if (!QFile::exists(registro) || !TArquivosApuracao::LeRegistro(registro, p)) return;
  if (p.Empresa != FEmpresa || p.Revenda != FRevenda || p.DataBase != FDataBase) return;
  // Of an invoice never committed (or of another database): aside until the next invoice's replace it.
  for (qsizetype i = 0; i < p.Notas.size(); ++i)
    if (!NotaValida(Notas, p.Notas[i], p.InicioDaNota(i))) return;
  qCInfo(lcGuarda) << "kept set of a committed invoice taken after a stop:" << FNomeLivro << p.Notas;
  Promove();
}

// Brings the files back in line with the database after a stop, for definitive runs only. First it
// corrects the working record, then it adds to the kept set the committed invoices it lacks,
// taking their rows from the working file. When nothing is out of step it writes nothing, so it
// can be called before every reading.
void TGuardaApuracao::ReparaTrabalho(const QString& Pasta, bool Veiculos, TBancoTroca& Banco) {
  const QString dataset = Veiculos ? TArquivosApuracao::NomeDatasetVeiculos : TArquivosApuracao::NomeDatasetPecas;
  TExecucaoArquivos w;
  if (!TArquivosApuracao::LeExecucao(Pasta, dataset, w) || !w.Definitiva) return;
  TGuardaApuracao guarda(Pasta, Veiculos, w.Empresa, w.Revenda, w.DataBase);
  const TNotasDaTroca notas = Banco.Notas(w.Empresa, w.Revenda);
  guarda.PromovePendentes(notas);
  // A stop between an invoice's commit and the record: the database tells the commit.
  bool mudou = false;
  if (w.Situacao == TExecucaoArquivos::EmAndamento) {
    // Each invoice noted as pending is cleared once the database shows it committed with this
    // run's start. Only the final one also makes the run concluded; the other leaves it in
    // progress.
    for (QString* pendente : {&w.NotaCorte, &w.NotaFinal}) {
      if (pendente->isEmpty() || !NotaValida(notas, *pendente, w.Inicio)) continue;
      // The files of a run are whole before the commit that ends it.
      if (pendente == &w.NotaFinal) w.Situacao = TExecucaoArquivos::Concluida;
      pendente->clear();
      mudou = true;
    }
  }
  // Every invoice the database holds with the run's start is of the run: those a stop kept out of
  // the record, and those a record of an earlier version of the program did not list.
  if (!w.Inicio.isEmpty() && w.Situacao != TExecucaoArquivos::Desfeita) {
    for (auto it = notas.constBegin(); it != notas.constEnd(); ++it) {
      if (it->Cancelada || it->Inicio != w.Inicio || w.Notas.contains(it.key())) continue;
      w.Notas << it.key();
      mudou = true;
    }
  }
  const QString registro = QDir(Pasta.isEmpty() ? QStringLiteral(".") : Pasta).filePath(NomeRegistroDe(dataset));
  if (mudou) TArquivosApuracao::EscreveRegistro(registro, w);
  // The rows of committed invoices the set lacks, from the whole working file of their run.
  if (w.Situacao != TExecucaoArquivos::Concluida && w.Situacao != TExecucaoArquivos::Parcial) return;
  const QString arquivo = guarda.Caminho(dataset);
  if (!QFile::exists(arquivo)) return;
  QStringList validas;
  // Invoices cancelled or gone from the database have no rows to bring back.
  for (const QString& nota : std::as_const(w.Notas))
    if (NotaValida(notas, nota, w.Inicio)) validas << nota;
  if (validas.isEmpty()) return;
  TExecucaoArquivos k;
  if (w.Situacao == TExecucaoArquivos::Concluida &&
      !(guarda.Existe() && TArquivosApuracao::LeRegistro(guarda.Caminho(guarda.FNomeRegistro), k))) {
    // A committed run whose set was never kept: its whole working file is the switch's book.
    qCInfo(lcGuarda) << "kept set made from the working file:" << guarda.FNomeLivro << validas;
    guarda.LimpaTemporarios();
    const TParte e = guarda.EscreveParte(1, {}, {}, {}, {}, arquivo, nullptr);
    TExecucaoArquivos r = RegistroSemNotas(w);
    // The working file does not say which row belongs to which invoice, so the last one is given
    // the whole count: two invoices and 50 rows are recorded as 0 and 50. The sum still matches
    // the file when CarregaLivro checks it.
    for (qsizetype i = 0; i < validas.size(); ++i)
      AcrescentaNota(r, validas[i], w.Inicio, i + 1 < validas.size() ? 0 : e.Novas, 1);
    guarda.EscreveRegistroTemporario(r);
    guarda.Promove();
    return;
  }
  for (const QString& nota : std::as_const(validas)) {
    // The record is read again for each invoice, because the Promove of the one before has changed
    // it.
    k = TExecucaoArquivos();
    const bool existe = guarda.Existe() && TArquivosApuracao::LeRegistro(guarda.Caminho(guarda.FNomeRegistro), k);
    if (existe && k.Notas.contains(nota)) continue;
    // The invoice's rows of the working file join the set after the others (the book gives a
    // part's later row, not an earlier one of the same code).
    QSet<QString> itens;
    // The database tells which items the invoice holds; they go through ChaveItem so that "00012"
    // and "12" meet as the same code.
    for (const QString& i : Banco.Itens(w.Empresa, w.Revenda, nota)) itens.insert(ChaveItem(i));
    QList<bool> mantem;
    for (qsizetype i = 0; existe && i < k.Notas.size(); ++i)
      mantem << NotaValida(notas, k.Notas[i], k.InicioDaNota(i));
    qCInfo(lcGuarda) << "kept set rebuilt from the working file:" << guarda.FNomeLivro << nota;
    guarda.LimpaTemporarios();
    TExecucaoArquivos r = RegistroSemNotas(w);
    QSet<int> escritas;
    // Without a set the invoice starts part 1; otherwise it gets the next free number and the
    // other parts stay as they are.
    const int parte = existe ? guarda.MantemAnteriores(k, mantem, r, escritas) : 1;
    const TParte e = guarda.EscreveParte(parte, {}, {}, {}, {}, arquivo, &itens);
    AcrescentaNota(r, nota, w.Inicio, e.Novas, parte);
    guarda.EscreveRegistroTemporario(r);
    guarda.Promove();
  }
}

// Returns the file name of the book to print, or an empty name with the reason in Recusa. A kept
// set comes first and is compared with the database in both directions. Without one, committed
// invoices mean a refusal, as a working file could not be trusted to match them. Only when nothing
// is committed does the working file serve.
QString TGuardaApuracao::LivroDaTroca(const QString& Pasta, bool Veiculos, int Empresa, int Revenda,
                                      const QString& DataBase, TBancoTroca& Banco, QString& Recusa) {
  Recusa.clear();
  // Comes before any check, since a stop may have left the set behind the database in a way that
  // can still be mended.
  ReparaTrabalho(Pasta, Veiculos, Banco);
  TGuardaApuracao guarda(Pasta, Veiculos, Empresa, Revenda, DataBase);
  const TNotasDaTroca notas = Banco.Notas(Empresa, Revenda);
  guarda.PromovePendentes(notas);
  QStringList gravadas;  // the switch's committed invoices
  for (auto it = notas.constBegin(); it != notas.constEnd(); ++it)
    if (!it->Cancelada) gravadas << it.key();
  const QString troca =
      QStringLiteral("da troca da Empresa %1 / Revenda %2, Data Base %3").arg(Empresa).arg(Revenda).arg(DataBase);
  if (guarda.Existe()) {
    TExecucaoArquivos k;
    if (!TArquivosApuracao::LeRegistro(guarda.Caminho(guarda.FNomeRegistro), k)) {
      Recusa = QStringLiteral("O arquivo %1 não tem o registro do processo que o gerou (%2); refaça o processo de "
                              "cálculo para gerar o Inventário.")
                   .arg(guarda.FNomeLivro, guarda.FNomeRegistro);
      return {};
    }
    // Three ways in which a recorded invoice can disagree with the database: not there, cancelled,
    // or there with another run's start. Each has a message of its own because the user has
    // something different to do.
    QStringList semBanco, canceladas, outras;
    for (qsizetype i = 0; i < k.Notas.size(); ++i) {
      const auto it = notas.constFind(k.Notas[i]);
      if (it == notas.constEnd())
        semBanco << k.Notas[i];
      else if (it->Cancelada)
        canceladas << k.Notas[i];
      else if (it->Inicio != k.InicioDaNota(i))
        outras << QStringLiteral("%1 (no arquivo, do processo iniciado em %2; no banco de dados, do iniciado em %3)")
                      .arg(k.Notas[i], k.InicioDaNota(i), it->Inicio);
    }
    if (!semBanco.isEmpty()) {
      Recusa = QStringLiteral("O arquivo %1 é %2 e tem as peças das N.F. de Ajuste nro./série: %3, que o banco de dados "
                              "conectado não tem (o arquivo é de outro banco de dados, ou as notas foram excluídas): o "
                              "Inventário não foi gerado. Conecte o banco de dados desta troca, ou execute o processo "
                              "definitivo neste banco de dados para substituir o arquivo.")
                   .arg(guarda.FNomeLivro, troca, Juntas(semBanco));
      return {};
    }
    if (!canceladas.isEmpty()) {
      Recusa = QStringLiteral("As N.F. de Ajuste nro./série: %1 %2 foram canceladas e o arquivo %3 ainda tem as suas "
                              "peças: execute novamente o processo definitivo para refazer a troca dessas peças e gerar "
                              "o Inventário.")
                   .arg(Juntas(canceladas), troca, guarda.FNomeLivro);
      return {};
    }
    if (!outras.isEmpty()) {
      Recusa = QStringLiteral("O arquivo %1 é %2, mas as suas N.F. de Ajuste são, no banco de dados, de outro processo: "
                              "%3. O Inventário não foi gerado; refaça o processo de cálculo desta revenda.")
                   .arg(guarda.FNomeLivro, troca, Juntas(outras));
      return {};
    }
    // The other direction: invoices committed in the database that the set does not name.
    QStringList faltam;
    for (const QString& n : std::as_const(gravadas))
      if (!k.Notas.contains(n)) faltam << n;
    if (!faltam.isEmpty()) {
      Recusa = QStringLiteral("As N.F. de Ajuste nro./série: %1 %2 estão gravadas no banco de dados, mas as suas peças "
                              "não estão no arquivo %3: o Inventário sem elas seria de parte da troca e não foi gerado. "
                              "Os valores dessas notas estão nos arquivos de log dos processos que as geraram "
                              "(Confere_SEFAZ_...).")
                   .arg(Juntas(faltam), troca, guarda.FNomeLivro);
      return {};
    }
    if (k.Situacao != TExecucaoArquivos::Concluida) {
      Recusa = QStringLiteral(
                   "O arquivo %1 é %2, cujo último processo definitivo (iniciado em %3) parou depois de "
                   "gravar no banco as N.F. de Ajuste nro./série: %4 e antes de registrar o seu fim (só "
                   "ficou gravado o que entrou nessas notas); execute novamente o processo definitivo para "
                   "concluir a troca e gerar o Inventário.")
                   .arg(guarda.FNomeLivro, troca, k.Inicio, Juntas(k.Notas));
      return {};
    }
    return guarda.FNomeLivro;
  }
  if (!gravadas.isEmpty()) {
    // The switch's set may be of another date.
    const QDir pasta(Pasta.isEmpty() ? QStringLiteral(".") : Pasta);
    const QString prefixo = NomeRegistroDe(NomeGuardado(
        Veiculos ? TArquivosApuracao::NomeDatasetVeiculos : TArquivosApuracao::NomeDatasetPecas, Empresa, Revenda, QString()));
    // The ending ".txt" gives way to a wildcard for the date: "Apur_ICMS_Execucao_E1_R2_*.txt".
    // The underscore before the wildcard keeps dealership 2 from matching 20.
    for (const QString& nome : pasta.entryList({prefixo.left(prefixo.size() - 4) + QStringLiteral("*.txt")}, QDir::Files)) {
      TExecucaoArquivos k;
      if (!TArquivosApuracao::LeRegistro(pasta.filePath(nome), k) || k.Empresa != Empresa || k.Revenda != Revenda ||
          k.DataBase == DataBase)
        continue;
      for (const QString& n : std::as_const(k.Notas)) {
        // A record of another date matters only if it names an invoice that is still committed;
        // the first one found is enough to tell the user the right date.
        if (!gravadas.contains(n)) continue;
        Recusa = QStringLiteral("A troca da Empresa %1 / Revenda %2 (N.F. de Ajuste nro./série: %3) é da Data Base %4, "
                                "e não da Data Base %5 informada: informe a data da troca para gerar o seu Inventário.")
                     .arg(Empresa)
                     .arg(Revenda)
                     .arg(Juntas(k.Notas), k.DataBase, DataBase);
        return {};
      }
    }
    Recusa = QStringLiteral("A troca da Empresa %1 / Revenda %2 já foi gravada no banco de dados com as N.F. de Ajuste "
                            "nro./série: %3, mas o arquivo %4 com as suas peças não foi encontrado: o Inventário não "
                            "pode ser gerado sem ele.")
                 .arg(Empresa)
                 .arg(Revenda)
                 .arg(Juntas(gravadas), guarda.FNomeLivro);
    return {};
  }
  // Nothing committed: the working file of a run of this company, dealership and date.
  const QString dataset = Veiculos ? TArquivosApuracao::NomeDatasetVeiculos : TArquivosApuracao::NomeDatasetPecas;
  // An existing working file has to pass ConfereExecucao, which receives Recusa for the reason. If
  // the file does not exist, its name is returned all the same, so the caller has to check for it,
  // as ExisteLivro does.
  if (QFile::exists(guarda.Caminho(dataset)) &&
      !TArquivosApuracao::ConfereExecucao(Pasta, dataset, Empresa, Revenda, DataBase, Recusa))
    return {};
  return dataset;
}

// ---- Reading a book ----

namespace {
// A kept book's name ("Apur_ICMS_E...", "Apur_ICMSVeic_E..."), not a working file's or a group file's.
bool EhLivroGuardado(const QString& Nome) {
  return Nome.startsWith(kBaseGuardadoPecas + u'E') || Nome.startsWith(kBaseGuardadoVeiculos + u'E');
}
}  // namespace

// For a kept book, the whole set must be there, not just the file named; for other files plain
// existence is enough.
bool TGuardaApuracao::ExisteLivro(const QString& Arquivo) {
  const QFileInfo info(Arquivo);
  if (!EhLivroGuardado(info.fileName())) return QFile::exists(Arquivo);
  return PartesPresentes(info.dir(), info.fileName());
}

// Joins the parts of a kept book into one dataset, refusing it by exception if a part cannot be
// read or has the wrong number of rows. The datasets are filled only after all parts have passed,
// so a refusal leaves them unchanged. A file that is no kept book, or has no readable record, is
// loaded as it is, and Grupos is then not touched.
void TGuardaApuracao::CarregaLivro(const QString& Arquivo, TClientDataSet& Linhas, TClientDataSet* Grupos) {
  const QFileInfo info(Arquivo);
  const QString nome = info.fileName();
  TExecucaoArquivos k;
  if (!EhLivroGuardado(nome) || !TArquivosApuracao::LeRegistro(info.dir().filePath(NomeRegistroDe(nome)), k)) {
    Linhas.LoadFromFile(Arquivo);
    return;
  }
  const bool veiculos = nome.startsWith(kBaseGuardadoVeiculos);
  TDataPacket pacote;
  CamposDoLivro(veiculos, pacote.FieldDefs);
  const QString campoChave = CampoChave(veiculos);
  const QString itens = veiculos ? QStringLiteral("os veículos") : QStringLiteral("as peças");
  const QString oQueFazer =
      QStringLiteral("Restaure o arquivo da cópia de segurança da pasta de trabalho, ou cancele essas notas e execute "
                     "novamente o processo definitivo para refazer a troca d%1 e gerar o Inventário.")
          .arg(itens);
  bool primeira = true;
  for (const int p : Partes(k)) {
    const QString parte = NomeParte(nome, p);
    // The invoices whose rows the part holds, and how many rows the record counted for them.
    QStringList notas;
    int contadas = 0;
    for (qsizetype i = 0; i < k.Notas.size(); ++i)
      if (k.ArquivoDaNota(i) == p) {
        notas << k.Notas[i];
        contadas += k.LinhasNotas.value(i);
      }
    const QString dasNotas =
        notas.isEmpty() ? QString() : QStringLiteral(", com %1 das N.F. de Ajuste nro./série: %2,").arg(itens, Juntas(notas));
    int lidas = 0;
    try {
      TLeitorPacoteXml leitor(info.dir().filePath(parte));
      // The columns of the book are those of its first file, as the book of a single file had them.
      if (primeira) pacote.FieldDefs = leitor.Defs();
      primeira = false;
      std::vector<int> colunas;
      // Later parts are matched to the first one's columns by name; a column that a part lacks
      // comes out null.
      for (int i = 0; i < pacote.FieldDefs.Count(); ++i) colunas.push_back(leitor.IndiceDe(pacote.FieldDefs[i].Name));
      QVector<QVariant> lida;
      while (leitor.Proxima(lida)) {
        TDataPacket::TRow linha;
        linha.Values.resize(pacote.FieldDefs.Count());
        for (int i = 0; i < pacote.FieldDefs.Count(); ++i)
          linha.Values[i] = TFonte::Valor(lida, colunas[static_cast<size_t>(i)]);
        pacote.Rows.push_back(std::move(linha));
        ++lidas;
      }
    } catch (const std::exception& e) {
      qCWarning(lcGuarda) << "kept book part not read:" << parte << e.what();
      throw EInOutError(QStringLiteral("O arquivo %1%2 não pôde ser lido (está vazio, incompleto ou danificado): o "
                                       "Inventário não foi gerado. %3")
                            .arg(parte, dasNotas, oQueFazer));
    }
    // A part with fewer (or more) rows than its invoices' counts would print part of the switch.
    if (!k.LinhasNotas.isEmpty() && lidas != contadas) {
      qCWarning(lcGuarda) << "kept book part of other rows than counted:" << parte << lidas << contadas;
      throw EInOutError(QStringLiteral("O arquivo %1%2 tem %3 linhas, mas essas notas têm %4 (o arquivo está "
                                       "incompleto ou foi alterado): o Inventário não foi gerado. %5")
                            .arg(parte, dasNotas)
                            .arg(lidas)
                            .arg(contadas)
                            .arg(oQueFazer));
    }
  }
  // A code written again by a later invoice (a vehicle without ICMS that a later run of the switch
  // took again) is the later row's.
  int chave = -1;
  for (int i = 0; i < pacote.FieldDefs.Count(); ++i)
    if (pacote.FieldDefs[i].Name.compare(campoChave, Qt::CaseInsensitive) == 0) chave = i;
  if (chave >= 0) {
    QHash<QString, size_t> ultima;
    // Inserting a code again replaces its position, so the last row wins: codes 7, 8, 7 keep rows
    // two and three, and the rows kept stay in their order.
    for (size_t i = 0; i < pacote.Rows.size(); ++i) ultima.insert(ChaveItem(pacote.Rows[i].Values[chave]), i);
    if (static_cast<size_t>(ultima.size()) != pacote.Rows.size()) {
      std::vector<TDataPacket::TRow> unicas;
      unicas.reserve(static_cast<size_t>(ultima.size()));
      for (size_t i = 0; i < pacote.Rows.size(); ++i)
        if (ultima.value(ChaveItem(pacote.Rows[i].Values[chave])) == i) unicas.push_back(std::move(pacote.Rows[i]));
      pacote.Rows = std::move(unicas);
    }
  }
  if (Grupos && !veiculos) {
    // The group totals of the rows printed, summed in their order as the kept group file was.
    const auto coluna = [&](const char* Nome) {
      for (int i = 0; i < pacote.FieldDefs.Count(); ++i)
        if (pacote.FieldDefs[i].Name.compare(QLatin1String(Nome), Qt::CaseInsensitive) == 0) return i;
      return -1;
    };
    const int grupo = coluna("GRUPO"), des = coluna("DES_GRUPO"), unitario = coluna("NOVO_CUSTO_MEDIO"),
              total = coluna("NOVO_CUSTO_MEDIO_TOTAL"), quantidade = coluna("QTD_CONTABIL");
    // Summed after the repeated codes are gone, so that the totals agree with the rows printed;
    // the group files of the parts would count a replaced row as well.
    TSomas somas;
    for (const TDataPacket::TRow& l : pacote.Rows)
      somas.Soma(TFonte::Valor(l.Values, grupo), TFonte::Valor(l.Values, des),
                 TFonte::Valor(l.Values, unitario).toDouble(), TFonte::Valor(l.Values, total).toDouble(),
                 TFonte::Valor(l.Values, quantidade).toDouble());
    somas.Preenche(*Grupos);
  }
  Linhas.SetData(pacote);
}
