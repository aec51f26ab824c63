// Persistent fields made at run time: the copy of a query's columns, the calculated, lookup and
// nested-dataset fields, and the name test against a written list.
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/Field.h"
#include "tests/general/GeralClienteTeste.h"

// Checks how the module geral builds dataset fields at run time. PreparaCamposSds runs a query
// into the module's own cdsPreparaCampos and makes matching fields in a target dataset, while the
// IncluiCampo builders add calculated, lookup or nested-dataset fields to it. Each test works on
// local datasets, so positions and names start afresh. For lookups the order matters: the key
// column is copied first, then the lookup field is added, and only then does the target get its
// provider and command text and open.
class CamposDinamicosTest : public GeralClienteTeste {};

TEST_F(CamposDinamicosTest, EncontrouCampoNaListaEscrita) {
  struct Caso {
    const char* Lista;
    const char* Campo;
    bool Achou;
  };
  // Matching is by whole item and by exact case, with the quotes ignored: "2" is not found inside
  // "20", nor "cliente" in 'CLIENTE'. An item after the first counts only when a space follows the
  // comma, so B is found in "A, B" but not in "A,B", where A still is.
  const Caso casos[] = {{"'CLIENTE', 'NOME'", "CLIENTE", true},
                        {"'CLIENTE', 'NOME'", "NOME", true},
                        {"'CLIENTE', 'NOME'", "cliente", false},
                        {"A, B", "B", true},
                        {"A,B", "A", true},
                        {"A,B", "B", false},
                        {"", "A", false},
                        {"10, 20, 30", "30", true},
                        {"10, 20, 30", "2", false}};
  for (const Caso& c : casos)
    EXPECT_EQ(geral->EncontrouCampo(c.Lista, c.Campo), c.Achou) << c.Lista << " / " << c.Campo;
}

TEST_F(CamposDinamicosTest, PreparaCamposCopiaAsColunasDaConsulta) {
  TClientDataSet alvo;
  alvo.SetName("cdsAlvo");
  // One cast for each column type the copy is expected to support, eight in all. A type it does
  // not know would raise a dialog, hence the check for zero calls, which prints the dialog texts
  // when it fails.
  geral->PreparaCamposSds(
      "select cast(1 as integer) as INTEIRO, cast(2 as smallint) as PEQUENO, cast(3 as bigint) as GRANDE, "
      "cast(1.25 as numeric(15,2)) as VALOR, cast('abc' as varchar(12)) as TEXTO, "
      "cast('2020-01-02 10:11:12' as timestamp) as MOMENTO, cast('2020-01-02' as date) as DIA, "
      "cast(1.5 as double precision) as NUMERO_REAL from RDB$DATABASE",
      alvo, false);
  EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join(" | ").toStdString();
  const TClientDataSet& origem = *geral->cdsPreparaCampos;
  // A fatal check, because the loop below uses one index for both field lists.
  ASSERT_EQ(alvo.FieldCount(), origem.FieldCount());
  for (int i = 0; i < alvo.FieldCount(); ++i) {
    EXPECT_EQ(alvo.Fields()[i]->FieldName(), origem.Fields()[i]->FieldName());
    EXPECT_EQ(alvo.Fields()[i]->DataType(), origem.Fields()[i]->DataType()) << i;
    EXPECT_EQ(alvo.Fields()[i]->FieldKind(), fkData);
  }
  // The length declared in varchar(12) must reach the copied field, not just its type.
  EXPECT_EQ(alvo.FieldByName("TEXTO")->Size(), 12);
  // The already open result is reused as it is.
  TClientDataSet outro;
  geral->PreparaCamposSds("select 1 from RDB$DATABASE", outro, true);
  EXPECT_EQ(outro.FieldCount(), origem.FieldCount());
}

TEST_F(CamposDinamicosTest, TipoNaoPrevistoParaACopiaComAviso) {
  TClientDataSet alvo;
  // The unsupported time column stands between two integers to show where the copy ends: A is
  // already made when HORA raises the message, and B is not made although its type is supported.
  geral->PreparaCamposSds(
      "select cast(1 as integer) as A, cast('10:00:00' as time) as HORA, cast(2 as integer) as B from RDB$DATABASE",
      alvo, false);
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Text, "Campo do tipo [TTimeField] encontrado e não previsto!");
  EXPECT_EQ(dialogos->LastCall().Type, mtError);
  ASSERT_EQ(alvo.FieldCount(), 1);
  EXPECT_EQ(alvo.Fields()[0]->FieldName(), "A");
}

// Each builder names its field after the dataset and the field (the field's component name).
TEST_F(CamposDinamicosTest, CamposCalculadosComRotuloEMascara) {
  TClientDataSet alvo;
  alvo.SetName("cdsAlvo");
  // A field definition is not yet a field, so CODIGO takes no place in Fields and PRECO, the first
  // one built, gets position 0.
  alvo.FieldDefs().Add("CODIGO", ftInteger);
  TField* f = geral->IncluiCampoFloatCalculado(alvo, "PRECO", "###,##0.00", "Preço", 2);
  TField* s = geral->IncluiCampoStringCalculado(alvo, "CL", "Classe", 2);
  TField* i = geral->IncluiCampoInteiroCalculado(alvo, "QTD", "Qtd");
  TField* d = geral->IncluiCampoDataCalculado(alvo, "DIA", "Dia");
  TField* l = geral->IncluiCampoLargeIntCalculado(alvo, "ID", "Id");
  struct Caso {
    TField* Campo;
    TFieldType Tipo;
    const char* Rotulo;
    int Posicao;
    const char* Nome;
  };
  // The expected positions follow the order of the builder calls above, since each new field goes
  // to the end of the list.
  const Caso casos[] = {{f, ftFloat, "Preço", 0, "cdsAlvoPRECO"},
                        {s, ftString, "Classe", 1, "cdsAlvoCL"},
                        {i, ftInteger, "Qtd", 2, "cdsAlvoQTD"},
                        {d, ftDate, "Dia", 3, "cdsAlvoDIA"},
                        {l, ftLargeint, "Id", 4, "cdsAlvoID"}};
  for (const Caso& c : casos) {
    EXPECT_EQ(c.Campo->Name(), QLatin1String(c.Nome));
    EXPECT_EQ(c.Campo->DataType(), c.Tipo);
    // The label needs UTF-8 decoding because "Preço" has a letter outside ASCII; the component
    // names are plain ASCII, so Latin-1 is enough for them.
    EXPECT_EQ(c.Campo->DisplayLabel(), QString::fromUtf8(c.Rotulo));
    EXPECT_TRUE(c.Campo->Calculated());
    EXPECT_EQ(alvo.Fields().IndexOf(c.Campo), c.Posicao);
  }
  EXPECT_EQ(f->DisplayFormat(), "###,##0.00");
  EXPECT_EQ(f->Precision(), 2);
  EXPECT_EQ(s->Size(), 2);
  // A field name may occur once per dataset: a second QTD is refused even though its label
  // differs.
  EXPECT_THROW(geral->IncluiCampoInteiroCalculado(alvo, "QTD", "De novo"), EDatabaseError);
}

TEST_F(CamposDinamicosTest, CampoLookupBuscaNoOutroDataSet) {
  db->Exec("insert into GER_USUARIO (USUARIO, NOME, LOGIN) values (7, 'ANA', 'ana')");
  db->Exec("insert into GER_USUARIO (USUARIO, NOME, LOGIN) values (8, 'BIA', 'bia')");
  db->Exec(
      "insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, SITUACAO) values "
      "('2026-03-01 10:00:00', 8, 7, 'N')");
  // User 9 gets no row in GER_USUARIO, which makes this message the case of a lookup without a
  // match.
  db->Exec(
      "insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, SITUACAO) values "
      "('2026-03-02 10:00:00', 9, 7, 'N')");
  geral->cdsUsuarioCon->Open();
  TClientDataSet alvo;
  // The filter matches neither message; the copy needs just the columns of the result, not its
  // rows.
  geral->PreparaCamposSds("select DTA_MENSAGEM, USUARIO_ORIGEM from GER_MENSAGEM where USUARIO_ORIGEM = -1", alvo,
                          false);
  int calculos = 0;
  // Set before the lookup field is added, so the count also shows that adding the field does not
  // displace a handler already in place.
  alvo.OnCalcFields = [&calculos](TDataSet&) { ++calculos; };
  // USUARIO_ORIGEM of the target is matched with USUARIO in cdsUsuarioCon, and LOGIN is the value
  // shown.
  TField* de = geral->IncluiCampoStringLookUp(alvo, *geral->cdsUsuarioCon, "ENVIADOPOR", "De", "USUARIO_ORIGEM",
                                              "USUARIO", "LOGIN", 15);
  EXPECT_EQ(de->DisplayLabel(), "De");
  EXPECT_EQ(de->Size(), 15);
  alvo.SetProvider(ServidorGeral().FindComponentAs<TDataSetProvider>("dspPreparaCampos"));
  // Ordering by date puts the message from user 8 first, so the first record gives "bia", the
  // LOGIN and not the NOME "BIA", and the next one gives null.
  alvo.SetCommandText("select DTA_MENSAGEM, USUARIO_ORIGEM from GER_MENSAGEM order by DTA_MENSAGEM");
  alvo.Open();
  ASSERT_EQ(alvo.RecordCount(), 2);
  EXPECT_EQ(de->AsString(), "bia");
  alvo.Next();
  EXPECT_TRUE(de->IsNull());  // user 9 is not in the list
  EXPECT_GT(calculos, 0) << "the dataset's own handler still runs";
}

TEST_F(CamposDinamicosTest, CampoDeDataSetAninhado) {
  TClientDataSet alvo;
  TField* f = geral->IncluiCampoDataSet(alvo, "ITENS", "Itens");
  EXPECT_EQ(f->FieldKind(), fkData);
  EXPECT_EQ(f->DisplayLabel(), "Itens");
  EXPECT_EQ(alvo.FieldCount(), 1);
}

// The lookup and nested-dataset fields are members of the server module itself, like the
// calculated ones: a form that builds fields on the server side gets the same fields.
TEST_F(CamposDinamicosTest, OServidorCriaOsCamposDeBuscaEDeDataSetAninhado) {
  db->Exec("insert into GER_USUARIO (USUARIO, NOME, LOGIN) values (8, 'BIA', 'bia')");
  db->Exec(
      "insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, SITUACAO) values "
      "('2026-03-01 10:00:00', 7, 8, 'N')");
  geral->cdsUsuarioCon->Open();
  TdmGeralServer& servidor = ServidorGeral();
  TClientDataSet alvo;
  alvo.SetName("cdsAlvo");
  geral->PreparaCamposSds("select DTA_MENSAGEM, USUARIO_DESTINO from GER_MENSAGEM where USUARIO_ORIGEM = -1", alvo,
                          false);
  // The server module adds its lookup field to a dataset whose columns the client module copied;
  // both work on the same field list.
  TField* para = servidor.IncluiCampoStringLookUp(alvo, *geral->cdsUsuarioCon, "ENVIADOPARA", "Para",
                                                  "USUARIO_DESTINO", "USUARIO", "LOGIN", 15);
  EXPECT_EQ(para->Name(), "cdsAlvoENVIADOPARA");
  EXPECT_EQ(para->DisplayLabel(), "Para");
  EXPECT_EQ(para->Size(), 15);
  EXPECT_EQ(para->FieldKind(), fkLookup);
  alvo.SetProvider(servidor.FindComponentAs<TDataSetProvider>("dspPreparaCampos"));
  alvo.SetCommandText("select DTA_MENSAGEM, USUARIO_DESTINO from GER_MENSAGEM");
  alvo.Open();
  ASSERT_EQ(alvo.RecordCount(), 1);
  EXPECT_EQ(para->AsString(), "bia");

  TClientDataSet mestre;
  mestre.SetName("cdsMestre");
  // Called on the class, so no module instance is needed, and the dataset needs neither provider
  // nor columns.
  TField* itens = TdmGeralServer::IncluiCampoDataSet(mestre, "ITENS", "Itens");
  EXPECT_EQ(itens->Name(), "cdsMestreITENS");
  EXPECT_EQ(itens->FieldKind(), fkData);
  // A nested dataset is a data field by kind but reports the blob type.
  EXPECT_EQ(itens->DataType(), ftBlob);
  EXPECT_EQ(itens->DisplayLabel(), "Itens");
}
