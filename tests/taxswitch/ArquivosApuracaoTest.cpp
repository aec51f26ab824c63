// The run files: names, process-log header, CSV rows and columns, the dataset files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <exception>
#include <functional>
#include <iterator>
#include <limits>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "taxswitch/ArquivosApuracao.h"
#include "taxswitch/GuardaApuracao.h"
#include "taxswitch/ParametrosApuracao.h"

namespace {

QString Le(const QString& caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(f.readAll());
}

// The CSV is written in windows-1252 (the texts of these tests are in its Latin-1 part).
QString LeCSV(const QString& caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  return QString::fromLatin1(f.readAll());
}

class ArquivosApuracaoTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pasta.isValid()); }
  QTemporaryDir pasta;
  TArquivosApuracao arq{pasta.path(), "SC", EncodeDateTime(2021, 6, 30, 14, 30, 5, 0)};
};

TEST_F(ArquivosApuracaoTest, NomesDosArquivosPelaDataEHoraDoInicio) {
  EXPECT_EQ(arq.NomeLogProcesso(), "Confere_SEFAZ_SC_30062021143005.txt");
  EXPECT_EQ(arq.NomeLogErro(), "LogSubstTribt_30062021143005.txt");
  EXPECT_EQ(arq.NomeCSV(), "Confere_SEFAZ_SC_30062021143005.csv");
  EXPECT_EQ(TArquivosApuracao::NomeDatasetPecas, "Apur_ICMS.XML");
  EXPECT_EQ(TArquivosApuracao::NomeDatasetGrupo, "Apur_ICMS_Grupo.XML");
  EXPECT_EQ(TArquivosApuracao::NomeLogCFOP, "LogCFOP.txt");
  // A committed switch's kept files: company, dealership and base date in their names.
  EXPECT_EQ(TGuardaApuracao::NomeGuardado("Apur_ICMS.XML", 1, 2, "31/01/2024"), "Apur_ICMS_E1_R2_20240131.XML");
  EXPECT_EQ(TGuardaApuracao::NomeGuardado("Apur_ICMS_Grupo.XML", 1, 2, "31/01/2024"),
            "Apur_ICMS_Grupo_E1_R2_20240131.XML");
  EXPECT_EQ(TGuardaApuracao::NomeRegistroDe("Apur_ICMS_E1_R2_20240131.XML"), "Apur_ICMS_Execucao_E1_R2_20240131.txt");
  EXPECT_EQ(TGuardaApuracao::NomeRegistroDe("Apur_ICMSVeic_E3_R14_20240131.XML"),
            "Apur_ICMSVeic_Execucao_E3_R14_20240131.txt");
  EXPECT_EQ(TGuardaApuracao::NomeRegistroDe("Apur_ICMSVeic.XML"), "Apur_ICMSVeic_Execucao.txt");
  EXPECT_EQ(TGuardaApuracao::NomeRegistroDe("Apur_ICMS.XML"), "Apur_ICMS_Execucao.txt");
}

TEST_F(ArquivosApuracaoTest, CabecalhoDoLogReescritoEmCadaExecucao) {
  TParametrosApuracao p;
  p.Empresa = 1;
  p.Revenda = 2;
  p.TransacaoAjuste = "S90";
  p.DepartamentoTexto = "PECAS";
  p.DataCorteTexto = "01/07/2021";
  p.DataNotaAjusteTexto = "30/06/2021";
  p.ClassFiscais = "87089990,40169990";
  p.AliquotaTexto = "17,00";
  p.GeraDefinitiva = false;
  // A former run of the same second leaves a longer file: the header rewrites it.
  QFile antigo(arq.Caminho(arq.NomeLogProcesso()));
  ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
  antigo.write(QByteArray(5000, 'x'));
  antigo.close();

  arq.GravaCabecalhoLog(p);
  arq.GravaLinhaLog("linha do processo");
  // Written in blocks, and every line held is on disk before an error-log line is.
  arq.GravaErro("falha depois da linha");
  const QString esperado =
      "Codigo da Empresa : 1\n"
      "Codigo da Revenda : 2\n"
      "Tipo da Transação da N.F. Ajuste de Inventário : S90\n"
      "Departamento  da N.F. Ajuste de Inventário : PECAS\n"
      "Via de Transporte da N.F. Ajuste de Inventário : \n"
      "Data Base  para calcular o Novo Estoque Inicial : 01/07/2021\n"
      "Data para gerar a NF de ajuste: : 30/06/2021\n"
      "Empresa do Processamento : 1 Revenda do Processamento : 2\n"
      "Classificações Fiscais selecionadas: 87089990,40169990\n"
      " % da Alíquota do ICMS: 17,00\n"
      "Geração Definitiva do Arquivo?  NÃO\n"
      "linha do processo\n";
  EXPECT_EQ(Le(arq.Caminho(arq.NomeLogProcesso())), esperado);
  arq.GravaLinhaLog("segunda linha");
  arq.DescarregaLog();
  EXPECT_EQ(Le(arq.Caminho(arq.NomeLogProcesso())), esperado + "segunda linha\n");
  arq.FechaLogProcesso();
  EXPECT_THROW(arq.GravaLinhaLog("depois de fechado"), EInOutError);
}

TEST_F(ArquivosApuracaoTest, LinhasDoCSVComAsColunasCalculadas) {
  TCVSItem item;
  // Row 1: the note's own ICMS base.
  item.arqCodItem = "5U0807221";
  item.arqCustoMedio = 1234.5;
  item.arqQuantEstoque = 10;
  item.arqNFUtCompra = "4512";
  item.fQuantidade = 8;
  item.fBaseIcms = 800;
  item.fValIcms = 96;
  item.fBaseIcmsAux = 1;
  item.fValIcmsAux = 1;
  item.fValIcmsRetido = 40;
  item.fValIcmsRetArec = 8;
  arq.GravaLinhaCSV(item, 25.0);
  EXPECT_EQ(item.NoItem, 2);
  // Row 2: no ICMS base in the note: the "other" base and value stand in.
  TArquivosApuracao::LimpaCVSItem(item);
  EXPECT_EQ(item.NoItem, 2);
  EXPECT_TRUE(item.arqCodItem.isEmpty());
  item.arqCodItem = "X";
  item.arqQuantEstoque = 3;
  item.arqCustoMedio = 2;
  item.fQuantidade = 6;
  item.fBaseIcms = 0;
  item.fBaseIcmsAux = 60;
  item.fValIcmsAux = 7.2;
  arq.GravaLinhaCSV(item, 0);
  // Row 3: a note without quantity leaves columns 6 to 8 at zero.
  TArquivosApuracao::LimpaCVSItem(item);
  item.arqCodItem = "Y";
  item.arqQuantEstoque = 2;
  item.fBaseIcms = 100;
  arq.GravaLinhaCSV(item, 10);
  EXPECT_FALSE(QFile::exists(arq.Caminho(arq.NomeCSV())));  // written whole, at the end
  arq.SalvaCSV();
  EXPECT_EQ(LeCSV(arq.Caminho(arq.NomeCSV())),
            "Cód Item;Custo Médio;Quant. Estoque;N.F. Ult. Compra;Base ICMS Ret./ICMS Ret.a Recolher;"
            "Vlr.ICMS Ret/Vlr.ICMS Ret.Recolher;Base ICMS; Valor ICMS\n"
            "5U0807221;1.234,50;10,00;4512;250,00;60,00;1.000,00;120,00\n"
            "X;2,00;3,00;;0,00;0,00;30,00;3,60\n"
            "Y;0,00;2,00;;20,00;0,00;0,00;0,00\n");
}

TEST_F(ArquivosApuracaoTest, CamposDoCSVComSeparadorOuAspasVaoEntreAspas) {
  const struct {
    const char *Texto, *Esperado;
  } casos[] = {
      {"5U0807221", "5U0807221"},
      {"", ""},
      {"A;B", "\"A;B\""},
      {"PARAFUSO 1/2\"", "\"PARAFUSO 1/2\"\"\""},
      {"\"X\";Y", "\"\"\"X\"\";Y\""},
      {"LINHA\nDUAS", "\"LINHA\nDUAS\""},
  };
  for (const auto& c : casos) EXPECT_EQ(TArquivosApuracao::CampoCSV(c.Texto), c.Esperado) << c.Texto;

  // In the run's CSV the text columns are quoted; the row keeps its eight columns.
  TCVSItem item;
  item.arqCodItem = "AB;12";
  item.arqQuantEstoque = 1;
  item.arqNFUtCompra = "NF \"7\"";
  arq.GravaLinhaCSV(item, 0);
  arq.SalvaCSV();
  const QStringList linhas = Le(arq.Caminho(arq.NomeCSV())).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(linhas.size(), 2);
  EXPECT_EQ(linhas[1], "\"AB;12\";0,00;1,00;\"NF \"\"7\"\"\";0,00;0,00;0,00;0,00");
}

TEST_F(ArquivosApuracaoTest, DatasetsDePecasEGruposGravadosEmXML) {
  arq.CriaDatasetsPecas();
  TLinhaInventarioPecas l;
  l.ItemEstoque = 7;
  l.ItemEdicao = "5U0807221";
  l.PosicaoFiscal = "87089990";
  l.UnidadeMedida = "PC";
  l.DesItemEstoque = "PARACHOQUE";
  l.Grupo = 10;
  l.Marca = "VW";
  l.DesGrupo = "FILTROS";
  l.ValorUltCompra = l.CustoMedioOriginal = 1000;
  l.BaseICMS = 1000;
  l.ValorICMS = 170;
  l.NovoCustoMedio = 83;
  l.NovoCustoMedioTotal = 830;
  l.QtdContabil = 10;
  l.Aliquota = 17;
  l.UltNota = "4512";
  l.DtaNota = EncodeDate(2021, 6, 15);
  QString erro;
  ASSERT_TRUE(arq.GravaItemInventario(l, erro)) << erro.toStdString();
  EXPECT_FALSE(arq.GravaItemInventario(l, erro));  // unique on ITEM_ESTOQUE
  // Two parts of one group: 10 + 20 and 100 + 400.
  ASSERT_TRUE(arq.AtualizaGrupo(10, "FILTROS", 10, 100, 10, erro));
  ASSERT_TRUE(arq.AtualizaGrupo(10, "FILTROS", 20, 400, 20, erro));
  ASSERT_TRUE(arq.AtualizaGrupo(20, "FREIOS", 5, 50, 10, erro));
  arq.SalvaDatasetsPecas();

  TClientDataSet pecas;
  pecas.LoadFromFile(arq.Caminho(TArquivosApuracao::NomeDatasetPecas));
  ASSERT_EQ(pecas.RecordCount(), 1);
  EXPECT_EQ(pecas.FieldByName("ITEM_ESTOQUE")->AsInteger(), 7);
  EXPECT_EQ(pecas.FieldByName("POSICAO_FISCAL")->AsString(), "87089990");
  EXPECT_DOUBLE_EQ(pecas.FieldByName("NOVO_CUSTO_MEDIO_TOTAL")->AsFloat(), 830);
  EXPECT_DOUBLE_EQ(pecas.FieldByName("VALOR_ICMS")->AsFloat(), 170);
  EXPECT_EQ(pecas.FieldByName("ULT_NOTA")->AsString(), "4512");
  EXPECT_EQ(DateTimeToQDate(pecas.FieldByName("DTA_NOTA")->AsDateTime()), QDate(2021, 6, 15));
  EXPECT_EQ(pecas.FieldByName("DES_GRUPO")->Size(), 40);

  TClientDataSet grupos;
  grupos.LoadFromFile(arq.Caminho(TArquivosApuracao::NomeDatasetGrupo));
  ASSERT_EQ(grupos.RecordCount(), 2);
  ASSERT_TRUE(grupos.Locate("GRUPO", 10));
  EXPECT_DOUBLE_EQ(grupos.FieldByName("VAL_ESTOQUE")->AsFloat(), 30);
  EXPECT_DOUBLE_EQ(grupos.FieldByName("VAL_CUSTO_MEDIO")->AsFloat(), 500);
  EXPECT_DOUBLE_EQ(grupos.FieldByName("QTD_CONTABIL")->AsFloat(), 30);
}

TEST_F(ArquivosApuracaoTest, LogDeErrosAcrescentaLinhas) {
  arq.GravaErro("primeiro");
  arq.GravaErro("segundo");
  const QStringList linhas = Le(arq.Caminho(arq.NomeLogErro())).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(linhas.size(), 2);
  EXPECT_TRUE(linhas[0].endsWith("] : primeiro"));
  EXPECT_TRUE(linhas[1].startsWith("["));
  EXPECT_TRUE(arq.GravouErro());
  arq.ApagaLogs();
  EXPECT_FALSE(QFile::exists(arq.Caminho(arq.NomeLogErro())));
}

}  // namespace

namespace {

// The record beside the dataset files: which run they are of and how it ended.
// The database of a switch as the kept sets ask it: the invoices it holds, each with its run's
// start, and the codes on their lines.
struct TBancoTrocaTeste : TBancoTroca {
  TNotasDaTroca Gravadas;
  QMap<QString, QSet<QString>> Linhas;
  QStringList Perguntas;
  TNotasDaTroca Notas(int Empresa, int Revenda) override {
    Perguntas << QString("%1.%2").arg(Empresa).arg(Revenda);
    return Gravadas;
  }
  QSet<QString> Itens(int, int, const QString& Nota) override { return Linhas.value(Nota); }
};

TEST_F(ArquivosApuracaoTest, RegistroDaExecucaoAcompanhaOsArquivos) {
  TParametrosApuracao p;
  p.Empresa = 1;
  p.Revenda = 2;
  p.DataCorte = EncodeDate(2021, 7, 1);
  p.GeraDefinitiva = true;
  arq.GravaCabecalhoLog(p);
  arq.FechaLogProcesso();
  QString msg;
  // No record (a file of a former version, or no run at all): refused.
  EXPECT_FALSE(TArquivosApuracao::ConfereExecucao(pasta.path(), TArquivosApuracao::NomeDatasetPecas, 1, 2, "", msg));
  EXPECT_TRUE(msg.contains("Apur_ICMS.XML")) << msg.toStdString();

  arq.CriaDatasetsPecas();
  TExecucaoArquivos e;
  ASSERT_TRUE(TArquivosApuracao::LeExecucao(pasta.path(), TArquivosApuracao::NomeDatasetPecas, e));
  EXPECT_EQ(e.Empresa, 1);
  EXPECT_EQ(e.Revenda, 2);
  EXPECT_EQ(e.DataBase, "01/07/2021");
  EXPECT_EQ(e.Inicio, "30/06/2021 14:30:05");
  EXPECT_TRUE(e.Definitiva);
  EXPECT_EQ(e.Situacao, TExecucaoArquivos::EmAndamento);

  struct Caso {
    const char* Nome;
    bool Fim;  // how the run ended (skipped for the running case)
    bool Registra;
    int Empresa, Revenda;
    const char* DataBase;
    bool Aceito;
    QStringList Textos;
  };
  const Caso casos[] = {
      {"em andamento", false, false, 1, 2, "", false, {"Apur_ICMS.XML", "Empresa 1 / Revenda 2", "não chegou ao fim"}},
      {"desfeita", false, true, 1, 2, "", false, {"Apur_ICMS.XML", "definitivo", "Revenda 2", "terminou com erro"}},
      {"concluida", true, true, 1, 2, "01/07/2021", true, {}},
      {"concluida, outra revenda", true, true, 1, 1, "", false,
       {"Apur_ICMS.XML", "Empresa 1 / Revenda 2, Data Base 01/07/2021", "não da Empresa 1 / Revenda 1"}},
      {"concluida, outra empresa", true, true, 2, 2, "", false, {"não da Empresa 2 / Revenda 2"}},
      {"concluida, outra data", true, true, 1, 2, "01/08/2021", false,
       {"Data Base 01/07/2021", "não da Data Base 01/08/2021 informada"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    if (c.Registra) arq.RegistraFimExecucao(c.Fim);
    QString m;
    EXPECT_EQ(TArquivosApuracao::ConfereExecucao(pasta.path(), TArquivosApuracao::NomeDatasetPecas, c.Empresa,
                                                 c.Revenda, c.DataBase, m),
              c.Aceito)
        << m.toStdString();
    for (const QString& t : c.Textos) EXPECT_TRUE(m.contains(t)) << m.toStdString();
  }
  // A definitive run stopped between the commit that ends it and its end record: the database
  // tells whether the invoice the record names was committed, by that run.
  TBancoTrocaTeste banco;
  arq.SetBancoTroca(&banco);
  arq.CriaDatasetsPecas();
  TLinhaInventarioPecas l;
  l.ItemEstoque = 5;
  l.Grupo = 10;
  l.DesGrupo = "FILTROS";
  l.NovoCustoMedio = 8.3;
  l.NovoCustoMedioTotal = 83;
  l.QtdContabil = 10;
  QString erro;
  ASSERT_TRUE(arq.GravaItemInventario(l, erro)) << erro.toStdString();
  arq.SalvaDatasetsPecas();  // saved before the final commit, as a run does
  arq.PreparaNota("7/AJST", true);
  ASSERT_TRUE(TArquivosApuracao::LeExecucao(pasta.path(), TArquivosApuracao::NomeDatasetPecas, e));
  EXPECT_EQ(e.Situacao, TExecucaoArquivos::EmAndamento);
  EXPECT_EQ(e.NotaFinal, "7/AJST");
  const QString guardado =
      TGuardaApuracao::NomeGuardado(TArquivosApuracao::NomeDatasetPecas, 1, 2, QStringLiteral("01/07/2021"));
  QString m;
  // Not committed (the database does not hold it, or holds it of another run): nothing of it is kept.
  for (const QString& inicio : {QString(), QStringLiteral("30/06/2021 14:30:06")}) {
    SCOPED_TRACE(inicio.toStdString());
    banco.Gravadas.clear();
    if (!inicio.isEmpty()) banco.Gravadas["7/AJST"] = {inicio, false};
    EXPECT_TRUE(TGuardaApuracao::LivroDaTroca(pasta.path(), false, 1, 2, "01/07/2021", banco, m).isEmpty());
    EXPECT_TRUE(m.contains(inicio.isEmpty() ? "não chegou ao fim" : "7/AJST")) << m.toStdString();
    EXPECT_FALSE(QFile::exists(arq.Caminho(guardado)));
  }
  banco.Gravadas["7/AJST"] = {"30/06/2021 14:30:05", false};
  EXPECT_EQ(TGuardaApuracao::LivroDaTroca(pasta.path(), false, 1, 2, "01/07/2021", banco, m), guardado)
      << m.toStdString();
  ASSERT_TRUE(TArquivosApuracao::LeExecucao(pasta.path(), TArquivosApuracao::NomeDatasetPecas, e));
  EXPECT_EQ(e.Situacao, TExecucaoArquivos::Concluida) << "the record rewritten as the database says";
  EXPECT_EQ(e.Notas, QStringList{"7/AJST"});
  {
    // ... and the invoice's rows are in the kept set of its switch.
    TExecucaoArquivos k;
    ASSERT_TRUE(TArquivosApuracao::LeExecucao(pasta.path(), guardado, k));
    EXPECT_EQ(k.Situacao, TExecucaoArquivos::Concluida);
    EXPECT_EQ(k.Notas, QStringList{"7/AJST"});
    EXPECT_EQ(k.InicioNotas, QStringList{"30/06/2021 14:30:05"});
    EXPECT_EQ(k.LinhasNotas, QList<int>{1});
    TClientDataSet livro, grupos;
    livro.LoadFromFile(arq.Caminho(guardado));
    grupos.LoadFromFile(arq.Caminho(TGuardaApuracao::NomeGuardado(TArquivosApuracao::NomeDatasetGrupo, 1, 2, "01/07/2021")));
    ASSERT_EQ(livro.RecordCount(), 1);
    EXPECT_EQ(livro.FieldByName("ITEM_ESTOQUE")->AsInteger(), 5);
    ASSERT_EQ(grupos.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(grupos.FieldByName("VAL_CUSTO_MEDIO")->AsFloat(), 83);
  }
  // A run stopped after committing some invoices is recorded with them, and refused by name.
  arq.RegistraFimExecucao(false, {"1/AJST", "2/AJST"});
  ASSERT_TRUE(TArquivosApuracao::LeExecucao(pasta.path(), TArquivosApuracao::NomeDatasetPecas, e));
  EXPECT_EQ(e.Situacao, TExecucaoArquivos::Parcial);
  EXPECT_TRUE(e.Notas.contains("1/AJST") && e.Notas.contains("2/AJST")) << e.Notas.join(",").toStdString();
  EXPECT_FALSE(TArquivosApuracao::ConfereExecucao(pasta.path(), TArquivosApuracao::NomeDatasetPecas, 1, 2, "", m));
  EXPECT_TRUE(m.contains("N.F. de Ajuste nro./série: ")) << m.toStdString();
  EXPECT_TRUE(m.contains("1/AJST, 2/AJST")) << m.toStdString();

  // The vehicles file has a record of its own: none yet.
  EXPECT_FALSE(TArquivosApuracao::ConfereExecucao(pasta.path(), TArquivosApuracao::NomeDatasetVeiculos, 1, 2, "", msg));

  // The next run's files start with a record of their own, running.
  TArquivosApuracao outra(pasta.path(), "SC", EncodeDateTime(2021, 7, 2, 8, 0, 0, 0));
  p.Revenda = 1;
  p.GeraDefinitiva = false;
  outra.GravaCabecalhoLog(p);
  outra.FechaLogProcesso();
  outra.CriaDatasetsPecas();
  ASSERT_TRUE(TArquivosApuracao::LeExecucao(pasta.path(), TArquivosApuracao::NomeDatasetPecas, e));
  EXPECT_EQ(e.Revenda, 1);
  EXPECT_FALSE(e.Definitiva);
  EXPECT_EQ(e.Situacao, TExecucaoArquivos::EmAndamento);
  outra.RegistraFimExecucao(true);
  EXPECT_TRUE(TArquivosApuracao::ConfereExecucao(pasta.path(), TArquivosApuracao::NomeDatasetPecas, 1, 1, "", msg));
}

}  // namespace

namespace {

QByteArray LeBytes(const QString& caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  return f.readAll();
}

// The row of a part as the dataset's fields take it (texts cut to their size, an empty text is
// NULL, no date when the part has none).
void PostaComoCampos(TClientDataSet& c, const TLinhaInventarioPecas& l) {
  c.Append();
  c.FieldByName("ITEM_ESTOQUE")->SetAsInteger(l.ItemEstoque);
  c.FieldByName("ITEM_EDICAO")->SetAsString(l.ItemEdicao.left(24));
  c.FieldByName("POSICAO_FISCAL")->SetAsString(l.PosicaoFiscal.left(10));
  c.FieldByName("UNIDADE_MEDIDA")->SetAsString(l.UnidadeMedida.left(2));
  c.FieldByName("DES_ITEM_ESTOQUE")->SetAsString(l.DesItemEstoque.left(40));
  c.FieldByName("GRUPO")->SetAsInteger(l.Grupo);
  c.FieldByName("MARCA")->SetAsString(l.Marca.left(4));
  c.FieldByName("DES_GRUPO")->SetAsString(l.DesGrupo.left(40));
  c.FieldByName("VALOR_ULT_COMPRA")->SetAsFloat(l.ValorUltCompra);
  c.FieldByName("CUSTO_MEDIO_ORIGINAL")->SetAsFloat(l.CustoMedioOriginal);
  c.FieldByName("BASE_ICMS")->SetAsFloat(l.BaseICMS);
  c.FieldByName("VALOR_ICMS")->SetAsFloat(l.ValorICMS);
  c.FieldByName("NOVO_CUSTO_MEDIO")->SetAsFloat(l.NovoCustoMedio);
  c.FieldByName("NOVO_CUSTO_MEDIO_TOTAL")->SetAsFloat(l.NovoCustoMedioTotal);
  c.FieldByName("QTD_CONTABIL")->SetAsFloat(l.QtdContabil);
  c.FieldByName("ALIQUOTA")->SetAsFloat(l.Aliquota);
  c.FieldByName("ULT_NOTA")->SetAsString(l.UltNota.left(50));
  if (l.DtaNota > 0) c.FieldByName("DTA_NOTA")->SetAsDateTime(l.DtaNota);
  c.Post();
}

// The parts file holds, byte for byte, what a dataset of its columns holding the same rows saves.
TEST_F(ArquivosApuracaoTest, ArquivoDePecasIgualAoDoDatasetComAsMesmasLinhas) {
  std::vector<TLinhaInventarioPecas> linhas(4);
  TLinhaInventarioPecas& a = linhas[0];
  a.ItemEstoque = 7;
  a.ItemEdicao = "5U0807221";
  a.PosicaoFiscal = "87089990";
  a.UnidadeMedida = "PC";
  a.DesItemEstoque = "PARACHOQUE DIANTEIRO";
  a.Grupo = 10;
  a.Marca = "VW";
  a.DesGrupo = "FILTROS";
  a.ValorUltCompra = a.CustoMedioOriginal = 1234.5;
  a.BaseICMS = 0.1 + 0.2;
  a.ValorICMS = 170;
  a.NovoCustoMedio = 83.33;
  a.NovoCustoMedioTotal = 833.3;
  a.QtdContabil = 10;
  a.Aliquota = 17;
  a.UltNota = "4512";
  a.DtaNota = EncodeDate(2021, 6, 15);
  // Empty and null texts (no attribute), no date, zeros and a negative zero.
  TLinhaInventarioPecas& b = linhas[1];
  b.ItemEstoque = -3;
  b.ItemEdicao = "";
  b.UnidadeMedida = QString();
  b.ValorICMS = -0.0;
  b.NovoCustoMedio = -12.5;
  // Texts past their size, the attribute escapes, characters XML cannot hold, a text already of
  // the escaped form, characters outside Latin-1 and a pair of surrogates.
  TLinhaInventarioPecas& c = linhas[2];
  c.ItemEstoque = 2147483647;
  c.ItemEdicao = QString("A&B<C>D\"E\tF\nG\rH").repeated(2);
  c.PosicaoFiscal = QString::fromUtf8("_x0041_ \x01 fim");
  c.UnidadeMedida = QString::fromUtf8("ÇÃO");
  c.DesItemEstoque = QString::fromUtf8("Peça € ✓ 😀 ") + QString(40, u'x');
  c.Grupo = -1;
  c.Marca = QString(u'\xFFFE');
  c.DesGrupo = QString(1, QChar(0xD800)) + "Z";
  c.ValorUltCompra = 1e22;
  c.CustoMedioOriginal = 1e-7;
  c.BaseICMS = 123456789.125;
  c.ValorICMS = std::numeric_limits<double>::quiet_NaN();
  c.NovoCustoMedio = std::numeric_limits<double>::infinity();
  c.UltNota = QString(60, u'9');
  c.DtaNota = 44000.75;  // a time of day: the date only
  // A date past year 9999.
  TLinhaInventarioPecas& d = linhas[3];
  d.ItemEstoque = 8;
  d.DesGrupo = "  ";
  d.DtaNota = 3000000;

  arq.CriaDatasetsPecas();
  TClientDataSet ref;
  TArquivosApuracao::DefineCamposPecas(ref.FieldDefs());
  ref.CreateDataSet();
  ref.SetLogChanges(false);
  QString erro;
  for (const TLinhaInventarioPecas& l : linhas) {
    ASSERT_TRUE(arq.GravaItemInventario(l, erro)) << erro.toStdString();
    PostaComoCampos(ref, l);
  }
  // A second row of a part is refused and leaves the file as it was.
  EXPECT_FALSE(arq.GravaItemInventario(linhas[1], erro));
  EXPECT_EQ(erro, "Item [-3] já gravado no arquivo Apur_ICMS.XML.");
  arq.SalvaDatasetsPecas();
  ref.SaveToFile(pasta.filePath("ref.xml"));
  const QByteArray arquivo = LeBytes(arq.Caminho(TArquivosApuracao::NomeDatasetPecas));
  EXPECT_EQ(arquivo, LeBytes(pasta.filePath("ref.xml")));
  EXPECT_TRUE(arquivo.contains("<ROW ITEM_ESTOQUE=\"-3\" GRUPO=\"0\" VALOR_ULT_COMPRA=\"0\"")) << arquivo.constData();
  EXPECT_TRUE(arquivo.contains(
      "<ROW ITEM_ESTOQUE=\"2147483647\" ITEM_EDICAO=\"A&amp;B&lt;C&gt;D&quot;E&#9;F&#10;G&#13;HA&amp;B&lt;C&gt;D&quot;E\" "
      "POSICAO_FISCAL=\"_x005F_x0041_ _x0001_ \" UNIDADE_MEDIDA=\"\xC3\x87\xC3\x83\" DES_ITEM_ESTOQUE=\"Pe\xC3\xA7\x61 "
      "\xE2\x82\xAC \xE2\x9C\x93 \xF0\x9F\x98\x80 xxxxxxxxxxxxxxxxxxxxxxxxxxxx\" GRUPO=\"-1\" MARCA=\"_xFFFE_\" "
      "DES_GRUPO=\"_xD800_Z\" VALOR_ULT_COMPRA=\"10000000000000000000000\" CUSTO_MEDIO_ORIGINAL=\"0.0000001\" "
      "BASE_ICMS=\"123456789.125\" VALOR_ICMS=\"nan\" NOVO_CUSTO_MEDIO=\"inf\" NOVO_CUSTO_MEDIO_TOTAL=\"0\" "
      "QTD_CONTABIL=\"0\" ALIQUOTA=\"0\" ULT_NOTA=\"" + QByteArray(50, '9') + "\" DTA_NOTA=\"20200618\"/>"))
      << arquivo.constData();
  EXPECT_TRUE(arquivo.contains("DES_GRUPO=\"  \"")) << arquivo.constData();
  EXPECT_TRUE(arquivo.contains("DTA_NOTA=\"101130919\"/>")) << arquivo.constData();

  // Once the file is written no row goes in.
  TLinhaInventarioPecas e;
  e.ItemEstoque = 99;
  EXPECT_FALSE(arq.GravaItemInventario(e, erro));
  EXPECT_TRUE(erro.contains("already written")) << erro.toStdString();
}

// The group rows: one per group and description as the primary index sees them, the sums in the
// order the parts come, the rows in the order of their first part.
TEST_F(ArquivosApuracaoTest, GruposPorCodigoEDescricao) {
  arq.CriaDatasetsPecas();
  QString erro;
  const QString longa = QString(40, u'L');
  EXPECT_TRUE(arq.AtualizaGrupo(10, "FILTROS", 0.1, 1, 2, erro));
  EXPECT_TRUE(arq.AtualizaGrupo(5, "ABC", 1, 2, 3, erro));
  EXPECT_TRUE(arq.AtualizaGrupo(10, "OLEOS", 4, 5, 6, erro));  // same code, another description
  EXPECT_TRUE(arq.AtualizaGrupo(10, "FILTROS", 0.2, 10, 20, erro));
  EXPECT_TRUE(arq.AtualizaGrupo(10, "filtros", 7, 8, 9, erro));  // the case counts
  // With blanks at the end the index takes it for the group already there.
  EXPECT_FALSE(arq.AtualizaGrupo(10, "FILTROS ", 100, 100, 100, erro));
  EXPECT_EQ(erro, "Erro na gravação do arquivo Confere... 10 - FILTROS ");
  EXPECT_TRUE(arq.AtualizaGrupo(10, "FILTROS", 0.3, 100, 200, erro));
  // No description: the row has none, and a second part of the group is refused.
  EXPECT_TRUE(arq.AtualizaGrupo(7, "", 1, 1, 1, erro));
  EXPECT_FALSE(arq.AtualizaGrupo(7, "", 2, 2, 2, erro));
  EXPECT_EQ(erro, "Erro na gravação do arquivo Confere... 7 - ");
  EXPECT_FALSE(arq.AtualizaGrupo(7, QString(), 2, 2, 2, erro));
  // Descriptions past 40 characters are cut: the same group.
  EXPECT_TRUE(arq.AtualizaGrupo(8, longa + "1", 1, 1, 1, erro));
  EXPECT_TRUE(arq.AtualizaGrupo(8, longa + "2", 2, 2, 2, erro));
  EXPECT_TRUE(arq.AtualizaGrupo(9, "  ", 1, 1, 1, erro));
  EXPECT_TRUE(arq.AtualizaGrupo(9, "  ", 1, 1, 1, erro));
  EXPECT_FALSE(arq.AtualizaGrupo(9, " ", 1, 1, 1, erro));
  EXPECT_EQ(erro, "Erro na gravação do arquivo Confere... 9 -  ");
  arq.SalvaDatasetsPecas();

  TClientDataSet g;
  g.LoadFromFile(arq.Caminho(TArquivosApuracao::NomeDatasetGrupo));
  struct Linha {
    int Grupo;
    QString Des;
    bool DesNula;
    double Estoque, Custo, Qtd;
  };
  const Linha esperadas[] = {
      {10, "FILTROS", false, (0.1 + 0.2) + 0.3, 111, 222},
      {5, "ABC", false, 1, 2, 3},
      {10, "OLEOS", false, 4, 5, 6},
      {10, "filtros", false, 7, 8, 9},
      {7, "", true, 1, 1, 1},
      {8, longa, false, 3, 3, 3},
      {9, "  ", false, 2, 2, 2},
  };
  ASSERT_EQ(g.RecordCount(), static_cast<int>(std::size(esperadas)));
  g.First();
  for (const Linha& e : esperadas) {
    SCOPED_TRACE(e.Grupo);
    EXPECT_EQ(g.FieldByName("GRUPO")->AsInteger(), e.Grupo);
    EXPECT_EQ(g.FieldByName("DES_GRUPO")->AsString(), e.Des);
    EXPECT_EQ(g.FieldByName("DES_GRUPO")->IsNull(), e.DesNula);
    EXPECT_EQ(g.FieldByName("VAL_ESTOQUE")->AsFloat(), e.Estoque);
    EXPECT_EQ(g.FieldByName("VAL_CUSTO_MEDIO")->AsFloat(), e.Custo);
    EXPECT_EQ(g.FieldByName("QTD_CONTABIL")->AsFloat(), e.Qtd);
    g.Next();
  }
  // The file is what the dataset of the groups saves.
  EXPECT_EQ(LeBytes(arq.Caminho(TArquivosApuracao::NomeDatasetGrupo)), g.SaveToStream(dfXMLUTF8));
}

// A CSV text column with the separator and characters windows-1252 cannot hold: quoted, each
// such character (a surrogate pair once) written "?" and counted.
TEST_F(ArquivosApuracaoTest, CSVComSeparadorECaracteresForaDoCodigo) {
  TCVSItem item;
  item.arqCodItem = QString::fromUtf8("A;€✓😀\"Ž");
  item.arqNFUtCompra = QString::fromUtf8("Ω12");
  item.arqCustoMedio = -1234567.891;
  item.arqQuantEstoque = 2;
  arq.GravaLinhaCSV(item, 0.5);
  TArquivosApuracao::LimpaCVSItem(item);
  item.arqCodItem = QString(1, QChar(0xDC00)) + "B";
  arq.GravaLinhaCSV(item, 0);
  EXPECT_EQ(arq.CaracteresForaCSV(), 4);
  EXPECT_EQ(arq.LinhasCSV(), 3);
  arq.SalvaCSV();
  const QByteArray csv = LeBytes(arq.Caminho(arq.NomeCSV()));
  EXPECT_EQ(csv, TArquivosApuracao::CodificaWindows1252(TArquivosApuracao::CabecalhoCSVPecas) +
                     "\n\"A;\x80??\"\"\x8E\";-1.234.567,89;2,00;?12;1,00;0,00;0,00;0,00\n"
                     "?B;0,00;0,00;;0,00;0,00;0,00;0,00\n");
}

// The vehicles set of a switch of two invoices: the second invoice's rows are a part of their own,
// the first part untouched; a vehicle without ICMS of the first invoice that the second run took
// again is in the book once, as the later row; a cancelled invoice's part goes with it.
TEST_F(ArquivosApuracaoTest, LivroDeVeiculosDeDuasNotasTemCadaVeiculoUmaVez) {
  TBancoTrocaTeste banco;
  TExecucaoArquivos execucao;
  execucao.Inicio = "30/06/2021 14:30:05";
  const auto veiculo = [](const char* Codigo, double Icms) {
    TLinhaInventarioVeiculo l;
    l.Veiculo = Codigo;
    l.ValorICMS = Icms;
    l.QuebraEmpresa = 1;
    l.QuebraRevenda = 2;
    return l;
  };
  const auto nota = [&](TGuardaApuracao& g, const QString& Nota, const QString& Inicio,
                        const QList<TLinhaInventarioVeiculo>& Linhas) {
    g.IniciaLote();
    for (const auto& l : Linhas) g.AcrescentaVeiculo(l);
    execucao.Inicio = Inicio;
    g.PreparaNota(execucao, Nota, TExecucaoArquivos::Parcial, banco);
    banco.Gravadas[Nota] = {Inicio, false};
    QString erro;
    ASSERT_TRUE(g.ConfirmaNota(erro)) << erro.toStdString();
  };
  const QString livro = QDir(pasta.path()).filePath("Apur_ICMSVeic_E1_R2_20210701.XML");
  const auto lidos = [&] {
    TClientDataSet c;
    TGuardaApuracao::CarregaLivro(livro, c);
    QStringList r;
    for (c.First(); !c.Eof(); c.Next())
      r << c.FieldByName("VEICULO")->AsString() + "=" + QString::number(c.FieldByName("VALOR_ICMS")->AsFloat());
    return r;
  };
  {
    TGuardaApuracao g(pasta.path(), true, 1, 2, "01/07/2021");
    ASSERT_NO_FATAL_FAILURE(nota(g, "1/AJV", "30/06/2021 14:30:05", {veiculo("10", 5), veiculo("11", 0)}));
  }
  const QByteArray primeira = [&] {
    QFile f(livro);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  {
    TGuardaApuracao g(pasta.path(), true, 1, 2, "01/07/2021");
    ASSERT_NO_FATAL_FAILURE(nota(g, "2/AJV", "30/06/2021 15:00:00", {veiculo("11", 7), veiculo("12", 3)}));
  }
  TExecucaoArquivos k;
  ASSERT_TRUE(TArquivosApuracao::LeExecucao(pasta.path(), "Apur_ICMSVeic_E1_R2_20210701.XML", k));
  EXPECT_EQ(k.Notas, (QStringList{"1/AJV", "2/AJV"}));
  EXPECT_EQ(k.LinhasNotas, (QList<int>{2, 2}));
  EXPECT_EQ(k.ArquivosNotas, (QList<int>{1, 2}));
  EXPECT_EQ(Le(livro).toUtf8(), primeira);
  EXPECT_TRUE(QFile::exists(QDir(pasta.path()).filePath("Apur_ICMSVeic_E1_R2_20210701_2.XML")));
  EXPECT_TRUE(TGuardaApuracao::ExisteLivro(livro));
  EXPECT_EQ(lidos(), (QStringList{"10=5", "11=7", "12=3"}));
  // The first invoice cancelled: a run that closes the switch lets it go, and its part with it.
  banco.Gravadas["1/AJV"].Cancelada = true;
  {
    TGuardaApuracao g(pasta.path(), true, 1, 2, "01/07/2021");
    g.Conclui(execucao, banco);
  }
  ASSERT_TRUE(TArquivosApuracao::LeExecucao(pasta.path(), "Apur_ICMSVeic_E1_R2_20210701.XML", k));
  EXPECT_EQ(k.Notas, QStringList{"2/AJV"});
  EXPECT_EQ(k.Situacao, TExecucaoArquivos::Concluida);
  EXPECT_FALSE(QFile::exists(livro));
  EXPECT_TRUE(TGuardaApuracao::ExisteLivro(livro));
  EXPECT_EQ(lidos(), (QStringList{"11=7", "12=3"}));
}

// A kept parts book prints the rows its record counts, or none: a part with a row fewer, a record
// that puts both invoices in the first part, a part cut short and an empty part are refused in
// the program's words, naming the part's invoices and what to do; a record without counts (an
// earlier version's) and the set of one book still print all their rows.
TEST_F(ArquivosApuracaoTest, LivroGuardadoNaoImprimeMenosLinhasQueAsContadas) {
  const auto registroSem = [](const QString& Caminho, const QString& Chave, const QString& Nova = QString()) {
    QFile f(Caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList linhas;
    for (const QString& l : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts))
      if (!l.startsWith(Chave + "=")) linhas << l;
    if (!Nova.isEmpty()) linhas << Nova;
    f.close();
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write((linhas.join('\n') + '\n').toUtf8());
  };
  // The part's text with its last row taken out, or cut at its middle.
  const auto semUltimaLinha = [](const QString& Caminho) {
    QString t = Le(Caminho);
    const qsizetype i = t.lastIndexOf("<ROW ");
    ASSERT_GE(i, 0);
    t.remove(i, t.indexOf("/>", i) + 2 - i);
    QFile f(Caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(t.toUtf8());
  };
  const auto cortado = [](const QString& Caminho, bool Vazio) {
    QFile f(Caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    f.close();
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    if (!Vazio) f.write(b.left(b.size() / 2));
  };
  const QString parte1 = "Apur_ICMS_E1_R2_20210701.XML", parte2 = "Apur_ICMS_E1_R2_20210701_2.XML",
                registro = "Apur_ICMS_Execucao_E1_R2_20210701.txt";
  const QString oQueFazer = "Restaure o arquivo da cópia de segurança da pasta de trabalho, ou cancele essas notas e "
                            "execute novamente o processo definitivo para refazer a troca das peças e gerar o Inventário.";
  struct {
    const char* Nome;
    std::function<void(const QDir&)> Altera;
    int Linhas;  // printed; -1: refused
    QStringList Textos;
  } casos[] = {
      {"whole", [](const QDir&) {}, 6, {}},
      {"a row fewer in the second part",
       [&](const QDir& d) { semUltimaLinha(d.filePath(parte2)); },
       -1,
       {"O arquivo " + parte2 + ", com as peças das N.F. de Ajuste nro./série: 2/AJST, tem 2 linhas, mas essas notas "
        "têm 3 (o arquivo está incompleto ou foi alterado): o Inventário não foi gerado. " + oQueFazer}},
      {"both invoices in the first part",
       [&](const QDir& d) { registroSem(d.filePath(registro), "ARQUIVOS", "ARQUIVOS=1,1"); },
       -1,
       {"O arquivo " + parte1 + ", com as peças das N.F. de Ajuste nro./série: 1/AJST, 2/AJST, tem 3 linhas, mas "
        "essas notas têm 6"}},
      {"the second part cut short",
       [&](const QDir& d) { cortado(d.filePath(parte2), false); },
       -1,
       {"O arquivo " + parte2 + ", com as peças das N.F. de Ajuste nro./série: 2/AJST, não pôde ser lido (está vazio, "
        "incompleto ou danificado): o Inventário não foi gerado. " + oQueFazer}},
      {"the second part empty", [&](const QDir& d) { cortado(d.filePath(parte2), true); }, -1,
       {parte2 + ", com as peças das N.F. de Ajuste nro./série: 2/AJST, não pôde ser lido"}},
      {"a record without counts", [&](const QDir& d) { registroSem(d.filePath(registro), "LINHAS"); }, 6, {}},
      {"a record without counts, a row fewer",
       [&](const QDir& d) {
         registroSem(d.filePath(registro), "LINHAS");
         semUltimaLinha(d.filePath(parte2));
       },
       5,
       {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Nome);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir d(dir.path());
    TBancoTrocaTeste banco;
    TExecucaoArquivos execucao;
    int item = 0;
    for (const QString nota : {"1/AJST", "2/AJST"}) {
      TGuardaApuracao g(dir.path(), false, 1, 2, "01/07/2021");
      g.IniciaLote();
      for (int i = 0; i < 3; ++i) {
        TLinhaInventarioPecas l;
        l.ItemEstoque = ++item;
        l.Grupo = 10;
        l.NovoCustoMedio = 1.7;
        l.NovoCustoMedioTotal = 1.7;
        l.QtdContabil = 1;
        g.AcrescentaPeca(l);
      }
      execucao.Inicio = "30/06/2021 14:30:05";
      g.PreparaNota(execucao, nota, TExecucaoArquivos::Parcial, banco);
      banco.Gravadas[nota] = {execucao.Inicio, false};
      QString erro;
      ASSERT_TRUE(g.ConfirmaNota(erro)) << erro.toStdString();
    }
    ASSERT_TRUE(QFile::exists(d.filePath(parte2)));
    c.Altera(d);
    TClientDataSet linhas, grupos;
    QString recusa;
    try {
      TGuardaApuracao::CarregaLivro(d.filePath(parte1), linhas, &grupos);
    } catch (const std::exception& e) {
      recusa = QString::fromUtf8(e.what());
    }
    if (c.Linhas < 0) {
      EXPECT_FALSE(recusa.isEmpty());
      for (const QString& t : c.Textos) EXPECT_TRUE(recusa.contains(t)) << recusa.toStdString();
      EXPECT_FALSE(recusa.contains("Invalid")) << recusa.toStdString();
      continue;
    }
    EXPECT_TRUE(recusa.isEmpty()) << recusa.toStdString();
    EXPECT_EQ(linhas.RecordCount(), c.Linhas);
  }
  // The set of one book (an earlier version's: its record names no parts) with its counts prints them all.
  QTemporaryDir dir;
  const QDir d(dir.path());
  {
    TGuardaApuracao g(dir.path(), false, 1, 2, "01/07/2021");
    g.IniciaLote();
    for (int i = 1; i <= 4; ++i) {
      TLinhaInventarioPecas l;
      l.ItemEstoque = i;
      g.AcrescentaPeca(l);
    }
    TBancoTrocaTeste banco;
    TExecucaoArquivos execucao;
    execucao.Inicio = "30/06/2021 14:30:05";
    g.PreparaNota(execucao, "1/AJST", TExecucaoArquivos::Concluida, banco);
    QString erro;
    ASSERT_TRUE(g.ConfirmaNota(erro)) << erro.toStdString();
  }
  registroSem(d.filePath(registro), "ARQUIVOS");
  registroSem(d.filePath(registro), "NOTAS", "NOTAS=1/AJST,2/AJST");
  registroSem(d.filePath(registro), "INICIOS", "INICIOS=30/06/2021 14:30:05,30/06/2021 14:30:05");
  registroSem(d.filePath(registro), "LINHAS", "LINHAS=3,1");
  TClientDataSet linhas;
  TGuardaApuracao::CarregaLivro(d.filePath(parte1), linhas);
  EXPECT_EQ(linhas.RecordCount(), 4);
}

}  // namespace
