#include "taxswitch/GuardaApuracao.h"

#include <QDate>
#include <QDir>
#include <QFile>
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
const QString kTemporario = QStringLiteral(".tmp");
const QString kLote = QStringLiteral(".lote");

// The code of a part or vehicle as the database and the files give it ("00012" and "12" alike).
QString ChaveItem(const QVariant& Valor) {
  const QString t = Valor.toString().trimmed();
  bool numero = false;
  const qlonglong n = t.toLongLong(&numero);
  return numero ? QString::number(n) : t;
}

// Replaces Destino by Origem in one step; EInOutError when it cannot.
void Renomeia(const QString& Origem, const QString& Destino) {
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
  struct TGrupo {
    QVariant Grupo, Des;  // Des: NULL when the rows have none
    double ValEstoque = 0, ValCustoMedio = 0, QtdContabil = 0;
  };
  std::vector<TGrupo> Grupos;  // in the order the groups first come
  QHash<QString, size_t> Indice;

  void Soma(const QVariant& Grupo, const QVariant& Des, double Unitario, double Total, double Quantidade) {
    const bool semDes = Des.isNull() || !Des.isValid() || Des.toString().isEmpty();
    const QString chave = Grupo.toString() + u'\x1f' + (semDes ? QStringLiteral("\x1e") : Des.toString());
    auto it = Indice.constFind(chave);
    if (it == Indice.constEnd()) {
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
    TArquivosApuracao::DefineCamposGrupo(c.FieldDefs());
    c.AddIndex(QStringLiteral("PRIMARIO"), QStringLiteral("GRUPO;DES_GRUPO"), ixPrimary | ixUnique);
    c.CreateDataSet();
    c.SetLogChanges(false);
    for (const TGrupo& g : Grupos) {
      c.Append();
      c.FieldByName(QStringLiteral("GRUPO"))->SetValue(g.Grupo);
      if (g.Des.isValid()) c.FieldByName(QStringLiteral("DES_GRUPO"))->SetAsString(g.Des.toString());
      c.FieldByName(QStringLiteral("VAL_ESTOQUE"))->SetAsFloat(g.ValEstoque);
      c.FieldByName(QStringLiteral("VAL_CUSTO_MEDIO"))->SetAsFloat(g.ValCustoMedio);
      c.FieldByName(QStringLiteral("QTD_CONTABIL"))->SetAsFloat(g.QtdContabil);
      c.Post();
    }
    c.SaveToFile(Caminho, dfXMLUTF8);
  }
};

// The rows of the invoice being filled.
struct TGuardaApuracao::TLote {
  QString Caminho;
  std::unique_ptr<TArquivoPacoteXml> Arquivo;
  QSet<QString> Chaves;
  TSomas Somas;
  int Linhas = 0;
  bool Concluido = false;
};

// ---- Names ----

TGuardaApuracao::TGuardaApuracao(const QString& Pasta, bool Veiculos, int Empresa, int Revenda,
                                 const QString& DataBase)
    : FPasta(Pasta), FVeiculos(Veiculos), FEmpresa(Empresa), FRevenda(Revenda), FDataBase(DataBase) {
  FNomeLivro = NomeGuardado(Veiculos ? TArquivosApuracao::NomeDatasetVeiculos : TArquivosApuracao::NomeDatasetPecas,
                            Empresa, Revenda, DataBase);
  if (!Veiculos) FNomeGrupo = NomeGuardado(TArquivosApuracao::NomeDatasetGrupo, Empresa, Revenda, DataBase);
  FNomeRegistro = NomeRegistroDe(FNomeLivro);
}

TGuardaApuracao::~TGuardaApuracao() = default;

QString TGuardaApuracao::NomeGuardado(const QString& Nome, int Empresa, int Revenda, const QString& DataBase) {
  const QDate d = QDate::fromString(DataBase, QStringLiteral("dd/MM/yyyy"));
  QString data = d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : DataBase;
  data.remove(QRegularExpression(QStringLiteral("[^0-9]")));
  qsizetype ponto = Nome.lastIndexOf(u'.');
  if (ponto < 0) ponto = Nome.size();
  return Nome.left(ponto) + QStringLiteral("_E%1_R%2_%3").arg(Empresa).arg(Revenda).arg(data) + Nome.mid(ponto);
}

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

bool TGuardaApuracao::TemDatasetGuardado(const QString& Pasta, const QString& NomeDataset) {
  const QDir pasta(Pasta.isEmpty() ? QStringLiteral(".") : Pasta);
  const QString base = NomeDataset == TArquivosApuracao::NomeDatasetVeiculos ? kBaseGuardadoVeiculos : kBaseGuardadoPecas;
  return !pasta.entryList({base + QStringLiteral("E*_R*_*.XML")}, QDir::Files).isEmpty();
}

QString TGuardaApuracao::Caminho(const QString& Nome) const {
  return FPasta.isEmpty() ? Nome : QDir(FPasta).filePath(Nome);
}

bool TGuardaApuracao::Existe() const {
  return QFile::exists(Caminho(FNomeLivro)) && QFile::exists(Caminho(FNomeRegistro));
}

void TGuardaApuracao::EscreveRegistroTemporario(const TExecucaoArquivos& E) const {
  if (!TArquivosApuracao::EscreveRegistro(Caminho(FNomeRegistro + kTemporario), E))
    throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo [%1].").arg(FNomeRegistro + kTemporario));
}

void TGuardaApuracao::Passo(TPassoGuarda P) const {
  if (FPassos && AoPasso) AoPasso(P);
}

bool TGuardaApuracao::NotaValida(const TNotasDaTroca& Banco, const QString& Nota, const QString& Inicio) {
  const auto it = Banco.constFind(Nota);
  return it != Banco.constEnd() && !it->Cancelada && it->Inicio == Inicio;
}

// ---- The rows of the invoice being filled ----

void TGuardaApuracao::IniciaLote() {
  FLote = std::make_unique<TLote>();
  FLote->Caminho = Caminho(FNomeLivro + kLote);
  TFieldDefs defs;
  if (FVeiculos)
    TArquivosApuracao::DefineCamposVeiculos(defs);
  else
    TArquivosApuracao::DefineCamposPecas(defs);
  FLote->Arquivo = std::make_unique<TArquivoPacoteXml>(FLote->Caminho, defs);
}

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
  FLote->Chaves.insert(ChaveItem(L.Veiculo.trimmed().left(20)));
  ++FLote->Linhas;
}

// ---- Writing a set ----

TExecucaoArquivos TGuardaApuracao::EscreveTemporarios(const TExecucaoArquivos* Anterior, const QList<bool>& Mantem,
                                                      const QSet<QString>& Substitutas, const QString& Novo,
                                                      const QString& Nota, const QString& InicioNota,
                                                      const QSet<QString>* Filtro, const TExecucaoArquivos& Base) {
  TFieldDefs defs;
  if (FVeiculos)
    TArquivosApuracao::DefineCamposVeiculos(defs);
  else
    TArquivosApuracao::DefineCamposPecas(defs);
  const QString chave = FVeiculos ? QStringLiteral("VEICULO") : QStringLiteral("ITEM_ESTOQUE");
  TExecucaoArquivos r = Base;
  r.Notas.clear();
  r.InicioNotas.clear();
  r.LinhasNotas.clear();
  r.NotaFinal.clear();
  r.NotaCorte.clear();
  TSomas somas;
  {
    TArquivoPacoteXml saida(Caminho(FNomeLivro + kTemporario), defs);
    QVector<QVariant> lida, linha(defs.Count());
    // The rows of a file in the columns of the set; false at its end.
    struct TFonte {
      TLeitorPacoteXml Leitor;
      std::vector<int> Colunas;
      int Chave, Grupo, Des, Unitario, Total, Quantidade;
      explicit TFonte(const QString& Arquivo, const TFieldDefs& Defs, const QString& CampoChave) : Leitor(Arquivo) {
        for (int i = 0; i < Defs.Count(); ++i) Colunas.push_back(Leitor.IndiceDe(Defs[i].Name));
        Chave = Leitor.IndiceDe(CampoChave);
        Grupo = Leitor.IndiceDe(QStringLiteral("GRUPO"));
        Des = Leitor.IndiceDe(QStringLiteral("DES_GRUPO"));
        Unitario = Leitor.IndiceDe(QStringLiteral("NOVO_CUSTO_MEDIO"));
        Total = Leitor.IndiceDe(QStringLiteral("NOVO_CUSTO_MEDIO_TOTAL"));
        Quantidade = Leitor.IndiceDe(QStringLiteral("QTD_CONTABIL"));
      }
    };
    const auto valor = [&lida](int i) { return i >= 0 && i < lida.size() ? lida[i] : QVariant(); };
    const auto escreve = [&](const TFonte& f) {
      for (int i = 0; i < defs.Count(); ++i) linha[i] = valor(f.Colunas[static_cast<size_t>(i)]);
      saida.AcrescentaLinha(linha);
      if (!FVeiculos)
        somas.Soma(valor(f.Grupo), valor(f.Des), valor(f.Unitario).toDouble(), valor(f.Total).toDouble(),
                   valor(f.Quantidade).toDouble());
    };
    if (Anterior) {
      TFonte f(Caminho(FNomeLivro), defs, chave);
      // Each invoice's rows, in the order of its record; a record without the counts is one
      // block, kept only when all its invoices are.
      const bool faixas = !Anterior->LinhasNotas.isEmpty();
      bool todas = true;
      for (const bool m : Mantem) todas = todas && m;
      const qsizetype n = Anterior->Notas.size();
      QList<int> escritas(n, 0);
      qsizetype faixa = 0;
      int restantes = faixas && n > 0 ? Anterior->LinhasNotas[0] : -1;
      while (f.Leitor.Proxima(lida)) {
        if (faixas) {
          while (restantes == 0 && faixa + 1 < n) restantes = Anterior->LinhasNotas[++faixa];
          --restantes;  // rows past the counts go with the last invoice
        }
        const bool mantida = faixas ? faixa < Mantem.size() && Mantem[faixa] : todas;
        if (!mantida || n == 0 || Substitutas.contains(ChaveItem(valor(f.Chave)))) continue;
        escreve(f);
        ++escritas[faixa];
      }
      for (qsizetype i = 0; i < n; ++i) {
        if (!(faixas ? Mantem.value(i) : todas)) continue;
        r.Notas << Anterior->Notas[i];
        r.InicioNotas << Anterior->InicioDaNota(i);
        r.LinhasNotas << escritas[i];
      }
    }
    Passo(TPassoGuarda::Mescla);
    // Rows of no invoice join the last one kept; with none kept there is nothing to join.
    if (!Novo.isEmpty() && (!Nota.isEmpty() || !r.Notas.isEmpty())) {
      TFonte f(Novo, defs, chave);
      int escritas = 0;
      while (f.Leitor.Proxima(lida)) {
        if (Filtro && !Filtro->contains(ChaveItem(valor(f.Chave)))) continue;
        escreve(f);
        ++escritas;
      }
      if (Nota.isEmpty()) {
        r.LinhasNotas.last() += escritas;
      } else {
        r.Notas << Nota;
        r.InicioNotas << InicioNota;
        r.LinhasNotas << escritas;
      }
    }
    saida.Conclui();
  }
  if (!FVeiculos) somas.Salva(Caminho(FNomeGrupo + kTemporario));
  EscreveRegistroTemporario(r);
  return r;
}

void TGuardaApuracao::Promove() {
  const QString livro = Caminho(FNomeLivro + kTemporario);
  if (QFile::exists(livro)) Renomeia(livro, Caminho(FNomeLivro));
  Passo(TPassoGuarda::Livro);
  const QString grupo = Caminho(FNomeGrupo + kTemporario);
  if (!FNomeGrupo.isEmpty() && QFile::exists(grupo)) Renomeia(grupo, Caminho(FNomeGrupo));
  // The record last: until it takes its name the set is the one before.
  const QString registro = Caminho(FNomeRegistro + kTemporario);
  if (QFile::exists(registro)) Renomeia(registro, Caminho(FNomeRegistro));
  Passo(TPassoGuarda::Guardada);
}

// ---- A definitive run ----

void TGuardaApuracao::PreparaNota(const TExecucaoArquivos& Execucao, const QString& Nota, const QString& Situacao,
                                  TBancoTroca& Banco) {
  const TNotasDaTroca notas = Banco.Notas(FEmpresa, FRevenda);
  // What a stop left aside is taken first, so that nothing committed is written over.
  FPassos = false;
  PromovePendentes(notas);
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
  TExecucaoArquivos anterior;
  QList<bool> mantem;
  bool algum = false;
  if (Existe() && TArquivosApuracao::LeRegistro(Caminho(FNomeRegistro), anterior)) {
    for (qsizetype i = 0; i < anterior.Notas.size(); ++i) {
      mantem << NotaValida(notas, anterior.Notas[i], anterior.InicioDaNota(i));
      algum = algum || mantem.last();
    }
    if (anterior.LinhasNotas.isEmpty()) algum = !mantem.contains(false) && !mantem.isEmpty();
  }
  if (algum) {
    EscreveTemporarios(&anterior, mantem, FLote->Chaves, FLote->Caminho, Nota, Execucao.Inicio, nullptr, base);
    QFile::remove(FLote->Caminho);
  } else {
    // No earlier rows of this switch: the invoice's rows are the set, taken as they were written.
    Passo(TPassoGuarda::Mescla);
    Renomeia(FLote->Caminho, Caminho(FNomeLivro + kTemporario));
    if (!FVeiculos) FLote->Somas.Salva(Caminho(FNomeGrupo + kTemporario));
    base.Notas = {Nota};
    base.InicioNotas = {Execucao.Inicio};
    base.LinhasNotas = {FLote->Linhas};
    EscreveRegistroTemporario(base);
  }
  FLote.reset();
  FPreparada = true;
  Passo(TPassoGuarda::Preparada);
  FPassos = false;
}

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

void TGuardaApuracao::DescartaNota() {
  FPreparada = false;
  FLote.reset();
  for (const QString& nome : {FNomeLivro, FNomeGrupo, FNomeRegistro})
    if (!nome.isEmpty()) QFile::remove(Caminho(nome + kTemporario));
  QFile::remove(Caminho(FNomeLivro + kLote));
}

void TGuardaApuracao::Conclui(const TExecucaoArquivos& Execucao, TBancoTroca& Banco) {
  const TNotasDaTroca notas = Banco.Notas(FEmpresa, FRevenda);
  FPassos = false;  // not an invoice's steps
  PromovePendentes(notas);
  const bool linhas = FLote && FLote->Linhas > 0;
  if (linhas && !FLote->Concluido) {
    FLote->Arquivo->Conclui();
    FLote->Concluido = true;
  }
  const QString lote = linhas ? FLote->Caminho : QString();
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
  if (!mantem.contains(false) && !linhas) {
    if (anterior.Situacao != TExecucaoArquivos::Concluida) {
      EscreveRegistroTemporario(base);
      Promove();
    }
    semLote();
    return;
  }
  EscreveTemporarios(&anterior, mantem, linhas ? FLote->Chaves : QSet<QString>(), lote, QString(), QString(), nullptr,
                     base);
  Promove();
  semLote();
}

// ---- Looking back ----

void TGuardaApuracao::PromovePendentes(TBancoTroca& Banco) { PromovePendentes(Banco.Notas(FEmpresa, FRevenda)); }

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
  for (const QString& nota : std::as_const(w.Notas))
    if (NotaValida(notas, nota, w.Inicio)) validas << nota;
  if (validas.isEmpty()) return;
  TExecucaoArquivos k;
  if (w.Situacao == TExecucaoArquivos::Concluida &&
      !(guarda.Existe() && TArquivosApuracao::LeRegistro(guarda.Caminho(guarda.FNomeRegistro), k))) {
    // A committed run whose set was never kept: its whole working file is the switch's book.
    qCInfo(lcGuarda) << "kept set made from the working file:" << guarda.FNomeLivro << validas;
    TExecucaoArquivos r =
        guarda.EscreveTemporarios(nullptr, {}, {}, arquivo, validas.last(), w.Inicio, nullptr, w);
    const int linhas = r.LinhasNotas.value(0);
    r.Notas = validas;
    r.InicioNotas = QStringList(validas.size(), w.Inicio);
    r.LinhasNotas = QList<int>(validas.size() - 1, 0);
    r.LinhasNotas << linhas;
    guarda.EscreveRegistroTemporario(r);
    guarda.Promove();
    return;
  }
  for (const QString& nota : std::as_const(validas)) {
    k = TExecucaoArquivos();
    const bool existe = guarda.Existe() && TArquivosApuracao::LeRegistro(guarda.Caminho(guarda.FNomeRegistro), k);
    if (existe && k.Notas.contains(nota)) continue;
    const QSet<QString> itens = [&] {
      QSet<QString> r;
      for (const QString& i : Banco.Itens(w.Empresa, w.Revenda, nota)) r.insert(ChaveItem(i));
      return r;
    }();
    QList<bool> mantem;
    for (qsizetype i = 0; existe && i < k.Notas.size(); ++i)
      mantem << NotaValida(notas, k.Notas[i], k.InicioDaNota(i));
    qCInfo(lcGuarda) << "kept set rebuilt from the working file:" << guarda.FNomeLivro << nota;
    guarda.EscreveTemporarios(existe ? &k : nullptr, mantem, itens, arquivo, nota, w.Inicio, &itens, w);
    guarda.Promove();
  }
}

QString TGuardaApuracao::LivroDaTroca(const QString& Pasta, bool Veiculos, int Empresa, int Revenda,
                                      const QString& DataBase, TBancoTroca& Banco, QString& Recusa) {
  Recusa.clear();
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
      Recusa = QStringLiteral("O arquivo %1 é %2, cujo último processo definitivo (iniciado em %3) parou depois de "
                              "gravar no banco as N.F. de Ajuste nro./série: %4 (as alterações posteriores foram "
                              "desfeitas); execute novamente o processo definitivo para concluir a troca e gerar o "
                              "Inventário.")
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
    for (const QString& nome : pasta.entryList({prefixo.left(prefixo.size() - 4) + QStringLiteral("*.txt")}, QDir::Files)) {
      TExecucaoArquivos k;
      if (!TArquivosApuracao::LeRegistro(pasta.filePath(nome), k) || k.Empresa != Empresa || k.Revenda != Revenda ||
          k.DataBase == DataBase)
        continue;
      for (const QString& n : std::as_const(k.Notas)) {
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
  if (QFile::exists(guarda.Caminho(dataset)) &&
      !TArquivosApuracao::ConfereExecucao(Pasta, dataset, Empresa, Revenda, DataBase, Recusa))
    return {};
  return dataset;
}
