// The printed inspection check-list of a workshop order and the grid of diagnostic trouble codes.
#include <gtest/gtest.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "db/DbCreate.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace oficina_dtc_test {

class OficinaDTCTest : public FuncoesGeraisTeste {
 protected:
  // The order's trouble-code rows as the screen keeps them.
  static void DefineDestino(TClientDataSet& d) {
    for (const char* c : {"EMPRESA", "REVENDA", "NRO_OS", "TIPO_DTC", "LINHA", "SEQUENCIA"})
      d.FieldDefs().Add(QString::fromLatin1(c), ftInteger);
    for (int i = 1; i <= 6; ++i) d.FieldDefs().Add(QStringLiteral("COD_DTC_%1").arg(i), ftString, 10);
    d.CreateDataSet();
  }
  static void Codigo(TClientDataSet& grade, int tipo, int coluna, const QString& codigo) {
    ASSERT_TRUE(grade.Locate(QStringLiteral("TIPO_DTC"), tipo));
    grade.Edit();
    grade.FieldByName(QStringLiteral("DTC%1").arg(coluna))->SetAsString(codigo);
    grade.Post();
  }
  void Kits() {
    db->Exec("insert into OFI_TIPO_SERVICO (EMPRESA, REVENDA, TIPO_SERVICO, TIPO_SERVICO_OS) values (1, 2, 1, 'E')");
    db->Exec("insert into OFI_TIPO_SERVICO (EMPRESA, REVENDA, TIPO_SERVICO, TIPO_SERVICO_OS) values (1, 2, 2, 'G')");
    db->Exec("insert into OFI_TIPO_SERVICO (EMPRESA, REVENDA, TIPO_SERVICO, TIPO_SERVICO_OS) values (1, 2, 3, 'C')");
    db->Exec("insert into PEC_KIT (EMPRESA, KIT, DES_KIT, VERSAO_CHECKLIST) values (1, 10, 'REVISAO', 'V1')");
    db->Exec("insert into PEC_KIT (EMPRESA, KIT, DES_KIT) values (1, 20, 'GARANTIA')");
    db->Exec("insert into PEC_KIT (EMPRESA, KIT, DES_KIT) values (1, 30, 'CORTESIA')");
    db->Exec("insert into PEC_CHECKLIST (EMPRESA, CHECKLIST, DES_CHECKLIST, TIPO) values (1, 1, 'PNEUS', '1')");
    db->Exec("insert into PEC_CHECKLIST (EMPRESA, CHECKLIST, DES_CHECKLIST, TIPO) values (1, 2, 'FREIOS', '2')");
    db->Exec("insert into PEC_KIT_CHECKLIST (EMPRESA, KIT, CHECKLIST, ORDEM) values (1, 10, 1, 1)");
    db->Exec("insert into PEC_KIT_CHECKLIST (EMPRESA, KIT, CHECKLIST, ORDEM) values (1, 20, 2, 1)");
    db->Exec("insert into PEC_KIT_CHECKLIST (EMPRESA, KIT, CHECKLIST, ORDEM) values (1, 30, 1, 1)");
    db->Exec(
        "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, TIPO_SERVICO, KIT) values "
        "(1, 2, 500, 1, '1', 10)");
    db->Exec(
        "insert into OFI_SERVICO_OS (EMPRESA, REVENDA, NRO_OS, ORDEM, TIPO_SERVICO, KIT) values "
        "(1, 2, 500, 1, 2, 20)");
    db->Exec(
        "insert into OFI_SERVICO_OS (EMPRESA, REVENDA, NRO_OS, ORDEM, TIPO_SERVICO, KIT) values "
        "(1, 2, 500, 2, 3, 30)");
  }
  QStringList KitsImpressos() {
    QStringList kits;
    TClientDataSet& c = *funcoes->cdsRelCheckListInspecao;
    for (c.First(); !c.Eof(); c.Next())
      kits << c.FieldByName(QStringLiteral("KIT"))->AsString() + ":" +
                  c.FieldByName(QStringLiteral("DES_TIPO"))->AsString();
    return kits;
  }
};

TEST_F(OficinaDTCTest, CheckListDosKitsDaOrdemPeloTipoDeServico) {
  Kits();
  ASSERT_TRUE(funcoes->GravaCheckListInspecao(500, "S", "N", "S", "N"));
  EXPECT_EQ(KitsImpressos(),
            QStringList({QString::fromUtf8("10:INSPEÇÃO EXTERNA"), QString::fromUtf8("20:VEÍCULO ELEVADO"),
                         QString::fromUtf8("30:INSPEÇÃO EXTERNA")}));
  EXPECT_EQ(funcoes->cdsRelCheckListInspecao->FieldByName("NRO_OS")->AsInteger(), 500);
  // The maker SCA prints the warranty kind without the courtesy one.
  apl->SetMarca("SCA");
  ASSERT_TRUE(funcoes->GravaCheckListInspecao(500, "N", "N", "S", "N"));
  EXPECT_EQ(KitsImpressos(), QStringList({QString::fromUtf8("20:VEÍCULO ELEVADO")}));
  // Nothing asked: no kind of the order is printed.
  EXPECT_FALSE(funcoes->GravaCheckListInspecao(500, "N", "N", "N", "N"));
  // An order without kits.
  EXPECT_FALSE(funcoes->GravaCheckListInspecao(501, "S", "S", "S", "S"));
}

// The kind of a service type is the order's dealership's: the same type of another dealership of
// the company, of another kind, plays no part.
TEST_F(OficinaDTCTest, CheckListDoTipoDeServicoDaRevendaDaOrdem) {
  Kits();
  db->Exec("insert into OFI_TIPO_SERVICO (EMPRESA, REVENDA, TIPO_SERVICO, TIPO_SERVICO_OS) values (1, 3, 2, 'E')");
  db->Exec("insert into OFI_TIPO_SERVICO (EMPRESA, REVENDA, TIPO_SERVICO, TIPO_SERVICO_OS) values (1, 3, 1, 'I')");
  ASSERT_TRUE(funcoes->GravaCheckListInspecao(500, "S", "N", "N", "N"));
  EXPECT_EQ(KitsImpressos(), QStringList({QString::fromUtf8("10:INSPEÇÃO EXTERNA")}));
  EXPECT_FALSE(funcoes->GravaCheckListInspecao(500, "N", "S", "N", "N"));
}

// A database whose service types were kept per company gets the dealership in their key: each row
// is copied to every dealership of its company, with all its columns; a company without a
// dealership keeps its rows under dealership 0. A new database, and a second run, change nothing.
TEST_F(OficinaDTCTest, UmBancoAntigoPassaATerOTipoDeServicoPorRevenda) {
  QSqlDatabase c = db->OpenConnection();
  auto exec = [&c](const QString& sql) {
    QSqlQuery q(c);
    ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
  };
  auto chave = [this] { return db->PrimaryKey("OFI_TIPO_SERVICO"); };
  auto linhas = [this] {
    QStringList r;
    QSqlQuery q(db->OpenConnection());
    EXPECT_TRUE(
        q.exec("select EMPRESA, REVENDA, TIPO_SERVICO, DES_TIPO_SERVICO, TIPO_SERVICO_OS from "
               "OFI_TIPO_SERVICO order by EMPRESA, REVENDA, TIPO_SERVICO"));
    while (q.next())
      r << QStringLiteral("%1/%2/%3/%4/%5")
               .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                    q.value(4).toString());
    return r;
  };
  QFile f(TDbCreate::DefaultSchemaDir() + "/ofi_chave_tipo_servico.sql");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString script = QString::fromUtf8(f.readAll());
  QString erro;
  ASSERT_EQ(chave(), "EMPRESA,REVENDA,TIPO_SERVICO");
  ASSERT_TRUE(TDbCreate::RunScript(c, script, "ofi_chave_tipo_servico.sql", &erro)) << erro.toStdString();
  EXPECT_EQ(chave(), "EMPRESA,REVENDA,TIPO_SERVICO");

  // The older shape: per company, with a column of another module.
  exec("drop table OFI_TIPO_SERVICO");
  exec(
      "create table OFI_TIPO_SERVICO (EMPRESA integer not null, TIPO_SERVICO integer not null, DES_TIPO_SERVICO "
      "varchar(60), TIPO_SERVICO_OS char(1), GARANTIA_FABRICA char(1), constraint PK_OFI_TIPO_SERVICO primary key "
      "(EMPRESA, TIPO_SERVICO))");
  for (const char* r :
       {"(1, 1, 'EXTERNO', 'E', 'N')", "(1, 2, 'GARANTIA', 'G', 'S')", "(5, 1, 'SEM REVENDA', 'I', 'N')"})
    exec(QStringLiteral("insert into OFI_TIPO_SERVICO (EMPRESA, TIPO_SERVICO, DES_TIPO_SERVICO, TIPO_SERVICO_OS, "
                        "GARANTIA_FABRICA) values %1")
             .arg(QLatin1String(r)));
  for (const char* r : {"(1, 2)", "(1, 3)", "(4, 1)"})
    exec(QStringLiteral("update or insert into GER_REVENDA (EMPRESA, REVENDA) values %1 matching (EMPRESA, REVENDA)")
             .arg(QLatin1String(r)));
  ASSERT_EQ(chave(), "EMPRESA,TIPO_SERVICO");

  ASSERT_TRUE(TDbCreate::RunScript(c, script, "ofi_chave_tipo_servico.sql", &erro)) << erro.toStdString();
  EXPECT_EQ(chave(), "EMPRESA,REVENDA,TIPO_SERVICO");
  const QStringList esperado{"1/2/1/EXTERNO/E", "1/2/2/GARANTIA/G", "1/3/1/EXTERNO/E", "1/3/2/GARANTIA/G",
                             "5/0/1/SEM REVENDA/I"};
  EXPECT_EQ(linhas(), esperado);
  EXPECT_EQ(db->Count("OFI_TIPO_SERVICO", "GARANTIA_FABRICA = 'S'"), 2) << "every column is copied";
  QString falha;
  EXPECT_FALSE(db->TryExec("insert into OFI_TIPO_SERVICO (EMPRESA, TIPO_SERVICO) values (1, 9)", &falha))
      << "the dealership is required";
  EXPECT_FALSE(db->TryExec("insert into OFI_TIPO_SERVICO (EMPRESA, REVENDA, TIPO_SERVICO) values (1, 2, 1)", &falha));
  ASSERT_TRUE(TDbCreate::RunScript(c, script, "ofi_chave_tipo_servico.sql", &erro)) << erro.toStdString();
  EXPECT_EQ(linhas(), esperado);
  c.close();

  // The check-list reads the widened table, by the order's dealership.
  db->Exec("delete from OFI_TIPO_SERVICO");
  Kits();
  ASSERT_TRUE(funcoes->GravaCheckListInspecao(500, "S", "N", "N", "N"));
  EXPECT_EQ(KitsImpressos(), QStringList({QString::fromUtf8("10:INSPEÇÃO EXTERNA")}));
}

TEST_F(OficinaDTCTest, GradeVerificacaoEGravacaoDosCodigos) {
  TClientDataSet grade(nullptr), fonte(nullptr), destino(nullptr);
  DefineDestino(fonte);
  fonte.Append();
  fonte.FieldByName("TIPO_DTC")->SetAsInteger(4);
  fonte.FieldByName("COD_DTC_1")->SetAsString("B1001");
  fonte.Post();
  fonte.Append();
  fonte.FieldByName("TIPO_DTC")->SetAsInteger(9);  // no such system: ignored
  fonte.FieldByName("COD_DTC_1")->SetAsString("Z0000");
  fonte.Post();
  fonte.First();
  funcoes->CarregaGridDTC(grade, fonte, true);
  ASSERT_EQ(grade.RecordCount(), 7);
  EXPECT_EQ(grade.FieldByName("TIPO_DTC")->AsInteger(), 1);
  ASSERT_TRUE(grade.Locate("TIPO_DTC", 4));
  EXPECT_EQ(grade.FieldByName("DES_TIPO_DTC")->AsString(), QString("Carroceria"));
  EXPECT_EQ(grade.FieldByName("DTC1")->AsString(), QString("B1001"));
  // Codes of the body, chassis or other systems only: the check does not find any.
  Codigo(grade, 5, 2, "C2002");
  Codigo(grade, 7, 6, "U9999");
  EXPECT_FALSE(funcoes->VerificaDTC(grade));
  EXPECT_EQ(grade.FieldByName("TIPO_DTC")->AsInteger(), 1);
  // They are stored all the same; without a line number LINHA and SEQUENCIA stay empty.
  DefineDestino(destino);
  funcoes->AtualizaDTC(grade, destino, 500, -1);
  ASSERT_EQ(destino.RecordCount(), 3);
  ASSERT_TRUE(destino.Locate("TIPO_DTC", 5));
  EXPECT_EQ(destino.FieldByName("NRO_OS")->AsInteger(), 500);
  EXPECT_EQ(destino.FieldByName("EMPRESA")->AsInteger(), 1);
  EXPECT_EQ(destino.FieldByName("REVENDA")->AsInteger(), 2);
  EXPECT_EQ(destino.FieldByName("COD_DTC_2")->AsString(), QString("C2002"));
  EXPECT_TRUE(destino.FieldByName("LINHA")->IsNull());
  EXPECT_TRUE(destino.FieldByName("SEQUENCIA")->IsNull());
  // An engine code is found; clearing the body code deletes its row.
  Codigo(grade, 2, 3, "P0300");
  Codigo(grade, 4, 1, "");
  EXPECT_TRUE(funcoes->VerificaDTC(grade));
  funcoes->AtualizaDTC(grade, destino, 500, 3);
  EXPECT_EQ(destino.RecordCount(), 3);
  EXPECT_FALSE(destino.Locate("TIPO_DTC", 4));
  ASSERT_TRUE(destino.Locate("TIPO_DTC", 2));
  EXPECT_EQ(destino.FieldByName("LINHA")->AsInteger(), 3);
  EXPECT_EQ(destino.FieldByName("SEQUENCIA")->AsInteger(), 1);
  EXPECT_EQ(destino.FieldByName("COD_DTC_3")->AsString(), QString("P0300"));
  // Loading the stored rows back onto the existing grid.
  TClientDataSet outra(nullptr);
  funcoes->CarregaGridDTC(outra, destino, true);
  destino.First();
  funcoes->CarregaGridDTC(outra, destino, false);
  ASSERT_TRUE(outra.Locate("TIPO_DTC", 7));
  EXPECT_EQ(outra.FieldByName("DTC6")->AsString(), QString("U9999"));
}

}  // namespace oficina_dtc_test
