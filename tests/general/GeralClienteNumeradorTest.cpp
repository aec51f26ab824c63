// The numbering register's check before a GER_NUMERADOR row is saved: the greatest number used
// in the named table and column, names that are no plain identifiers kept out of the SQL, and the
// audit hook.
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "tests/general/GeralClienteTeste.h"

class GeralClienteNumeradorTest : public GeralClienteTeste {
 protected:
  void SetUp() override {
    GeralClienteTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    cds.FieldDefs().Add("EMPRESA", ftInteger);
    cds.FieldDefs().Add("REVENDA", ftInteger);
    cds.FieldDefs().Add("NUMERADOR", ftString, 60);
    cds.FieldDefs().Add("TABELA", ftString, 31);
    cds.FieldDefs().Add("PROXIMO_NUMERO", ftInteger);
    cds.CreateDataSet();
    cds.BeforePost = [this](TDataSet& d) { geral->cdsMntNumeradorBeforePost(d); };
    geral->GravaLogNumerador = [this](TDataSet&, const QString& t, const QString& c, const QString& k, int e, int r) {
      auditoria << QStringList{t, c, k, QString::number(e), QString::number(r)}.join('|');
    };
  }
  void Linha(const QString& numerador, const QString& tabela, int proximo) {
    cds.Insert();
    cds.FieldByName("EMPRESA")->SetAsInteger(1);
    cds.FieldByName("REVENDA")->SetAsInteger(2);
    cds.FieldByName("NUMERADOR")->SetAsString(numerador);
    cds.FieldByName("TABELA")->SetAsString(tabela);
    cds.FieldByName("PROXIMO_NUMERO")->SetAsInteger(proximo);
  }
  TClientDataSet cds;
  QStringList auditoria;
};

TEST_F(GeralClienteNumeradorTest, ProximoNumeroAcimaDoMaiorDaEmpresaERevenda) {
  db->Exec("insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Um')");
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME) values (1, 2, 'A')");
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME) values (1, 9, 'B')");
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME) values (3, 50, 'C')");
  struct Caso {
    const char* Numerador;
    const char* Tabela;
    int Proximo;
    bool Aceito;
  };
  // GER_REVENDA of the session company and dealership holds only REVENDA 2; GER_EMPRESA has no
  // dealership column: its maximum is over the session company only.
  const Caso casos[] = {
      {"REVENDA", "GER_REVENDA", 3, true},  {"REVENDA", "GER_REVENDA", 2, false},
      {"revenda", "ger_revenda", 1, false}, {"EMPRESA", "GER_EMPRESA", 2, true},
      {"EMPRESA", "GER_EMPRESA", 1, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Numerador + std::string(" ") + c.Tabela + " " + std::to_string(c.Proximo));
    dialogos->Clear();
    auditoria.clear();
    Linha(c.Numerador, c.Tabela, c.Proximo);
    if (c.Aceito) {
      cds.Post();
      EXPECT_EQ(dialogos->CallCount(), 0);
      ASSERT_EQ(auditoria.size(), 1);
      EXPECT_EQ(auditoria[0], QStringLiteral("GER_NUMERADOR|1-2-%1-%2|I|-1|-1").arg(c.Numerador, c.Tabela));
      cds.Edit();
      cds.Post();
      ASSERT_EQ(auditoria.size(), 2);
      EXPECT_TRUE(auditoria[1].contains("|A|"));
      cds.Delete();
    } else {
      EXPECT_THROW(cds.Post(), EAbort);
      EXPECT_EQ(cds.State(), dsInsert);
      ASSERT_EQ(dialogos->CallCount(), 1);
      EXPECT_EQ(dialogos->LastCall().Text,
                QStringLiteral("Número menor que o mínimo [%1] aceitável para esta tabela")
                    .arg(QString(c.Numerador).toUpper() == "REVENDA" ? 2 : 1));
      EXPECT_TRUE(auditoria.isEmpty());
      cds.Cancel();
    }
  }
}

TEST_F(GeralClienteNumeradorTest, TabelaVaziaLidaComoZero) {
  // FAT_MOVIMENTO_CAPA is empty: its greatest number reads as 0, so 1 passes and 0 does not.
  Linha("NUMERO_NOTA_FISCAL", "FAT_MOVIMENTO_CAPA", 1);
  cds.Post();
  EXPECT_EQ(dialogos->CallCount(), 0);
  Linha("NUMERO_NOTA_FISCAL", "FAT_MOVIMENTO_CAPA", 0);
  EXPECT_THROW(cds.Post(), EAbort);
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Text, "Número menor que o mínimo [0] aceitável para esta tabela");
  // The refusal is a warning with one OK button.
  EXPECT_EQ(dialogos->LastCall().Type, mtWarning);
  EXPECT_EQ(dialogos->LastCall().Buttons, mbOKOnly);
  cds.Cancel();
}

// A table or column the database does not have is saved unchecked (the users' table excepted);
// a name that is not a plain identifier never reaches a statement, checked or not.
TEST_F(GeralClienteNumeradorTest, NomesForaDoCatalogoNaoChegamAoSQL) {
  db->Exec("insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Um')");
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME) values (1, 2, 'A')");
  QStringList sql;
  con->SQLConnection->OnTrace = [&](const QString& s) { sql << s; };
  struct Caso {
    const char* Numerador;
    const char* Tabela;
    bool Aceito;
    bool Sondada;  // the table was probed
  };
  const Caso casos[] = {
      {"REVENDA", "GER_REVENDA where 1=0 union select 999999 from RDB$DATABASE --", true, false},
      {"max(REVENDA) from GER_REVENDA --", "GER_REVENDA", true, true},
      {"REVENDA", "NAO_EXISTE", true, true},
      {"NAO_EXISTE", "GER_REVENDA", true, true},
      {"REVENDA", "", true, false},
      {"NAO_EXISTE", "GER_USUARIO", false, true},
      {"max(USUARIO) from GER_USUARIO --", "GER_USUARIO", false, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.Numerador) + " / " + c.Tabela);
    sql.clear();
    auditoria.clear();
    dialogos->Clear();
    Linha(c.Numerador, c.Tabela, 1);
    if (c.Aceito) {
      cds.Post();
      EXPECT_EQ(dialogos->CallCount(), 0);
      EXPECT_EQ(auditoria.size(), 1);
      cds.Delete();
    } else {
      EXPECT_THROW(cds.Post(), EDatabaseError);
      EXPECT_EQ(cds.State(), dsInsert);
      EXPECT_TRUE(auditoria.isEmpty());
      cds.Cancel();
    }
    EXPECT_EQ(sql.filter("where 1 = 0").size(), c.Sondada ? 1 : 0) << sql.join(" / ").toStdString();
    for (const QString& s : sql) {
      EXPECT_FALSE(s.contains("--")) << s.toStdString();
      EXPECT_FALSE(s.contains("union", Qt::CaseInsensitive)) << s.toStdString();
    }
  }
  con->SQLConnection->OnTrace = nullptr;
}

TEST_F(GeralClienteNumeradorTest, UsuariosConferidosSempre) {
  db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, NOME) values (7, 'u', 'U')");
  Linha("USUARIO", "GER_USUARIO", 7);
  EXPECT_THROW(cds.Post(), EAbort);
  EXPECT_EQ(dialogos->LastCall().Text, "Número menor que o mínimo [7] aceitável para esta tabela");
  cds.FieldByName("PROXIMO_NUMERO")->SetAsInteger(8);
  cds.Post();
  EXPECT_EQ(auditoria.size(), 1);
}

TEST_F(GeralClienteNumeradorTest, CupomPeloMaiorNumeroDaSerieECFDeSaida) {
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO) values ('V21', 'S')");
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO) values ('E01', 'E')");
  auto nota = [&](int numero, const char* serie, const char* transacao, int revenda) {
    db->Exec(
        "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR) values (1, ?, ?, ?, ?, 1)",
        {revenda, numero, serie, transacao});
  };
  nota(40, "ECF", "V21", 2);
  nota(90, "1", "V21", 2);    // another series
  nota(95, "ECF", "E01", 2);  // an entry
  nota(99, "ECF", "V21", 3);  // another dealership
  Linha("NUMERO_CUPOM", "FAT_MOVIMENTO_CAPA", 40);
  EXPECT_THROW(cds.Post(), EAbort);
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Text, "Número menor que o mínimo [40] aceitável para esta tabela");
  cds.FieldByName("PROXIMO_NUMERO")->SetAsInteger(41);
  cds.Post();
  EXPECT_EQ(auditoria.size(), 1);
  // A table without the receipt column is not checked.
  Linha("NUMERO_CUPOM", "GER_REVENDA", 1);
  cds.Post();
  EXPECT_EQ(auditoria.size(), 2);
}

// Only a column of whole numbers is checked: the greatest value of a text or password column is
// never read, shown or turned into an error, and the row is saved unchecked as with an absent
// column; the users' table follows the same rule.
TEST_F(GeralClienteNumeradorTest, SoColunasDeNumerosInteirosSaoConferidas) {
  db->Exec("insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Um')");
  db->Exec(
      "insert into GER_REVENDA (EMPRESA, REVENDA, NOME, PWD_TRELVIX) values (1, 2, 'Filial Centro', "
      "'segredo-hub')");
  db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, NOME, SENHA) values (7, 'u', 'U', 'senha-guardada')");
  struct Caso {
    const char* Numerador;
    const char* Tabela;
    int Proximo;
    int Minimo;  // -1: saved unchecked
  };
  const Caso casos[] = {
      {"NOME", "GER_REVENDA", 1, -1},         // a text column
      {"PWD_TRELVIX", "GER_REVENDA", 1, -1},  // the hub's password
      {"REVENDA", "GER_REVENDA", 2, 2},       // an integer column: checked
      {"NAO_EXISTE", "GER_REVENDA", 1, -1},   // an absent column
      {"SENHA", "GER_USUARIO", 1, -1},        // a stored user password
      {"USUARIO", "GER_USUARIO", 7, 7},       // the users' numbered column: checked
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.Numerador) + " / " + c.Tabela);
    dialogos->Clear();
    auditoria.clear();
    Linha(c.Numerador, c.Tabela, c.Proximo);
    QString erro;
    try {
      cds.Post();
    } catch (const EAbort&) {
      erro = QStringLiteral("abort");
    } catch (const std::exception& e) {
      erro = QString::fromUtf8(e.what());
    }
    if (c.Minimo < 0) {
      EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
      EXPECT_EQ(dialogos->CallCount(), 0);
      EXPECT_EQ(auditoria.size(), 1);
      if (erro.isEmpty()) cds.Delete();
    } else {
      EXPECT_EQ(erro, "abort");
      ASSERT_EQ(dialogos->CallCount(), 1);
      EXPECT_EQ(dialogos->LastCall().Text,
                QStringLiteral("Número menor que o mínimo [%1] aceitável para esta tabela").arg(c.Minimo));
      EXPECT_TRUE(auditoria.isEmpty());
      cds.Cancel();
    }
    for (const char* segredo : {"segredo-hub", "senha-guardada", "Filial Centro"}) {
      EXPECT_FALSE(erro.contains(segredo)) << erro.toStdString();
      EXPECT_FALSE(dialogos->Texts().join(" ").contains(segredo));
    }
    if (cds.State() != dsBrowse) cds.Cancel();
  }
}
