// The forwarders of the general client module give what the server methods give, with dates
// crossing as text, characters as one-character texts and the callbacks added; and the small
// services that read the database themselves.
#include <QDate>
#include <QSqlQuery>

#include "controls/DatePicker.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "tests/general/GeralClienteTeste.h"
#include "util/MontaSQL.h"

// Exercises the general client module mostly in pairs: a method is called on geral and its result
// is compared with the same call on ServidorGeral(), or with rows the case wrote through db. The
// server is the one geral itself owns, so a property set on either side can be read on the other.
// Messages land in dialogos, whose count grows through a case, so a case that needs a fresh count
// clears it first. Session values such as brand, dealership and processing date come from apl and
// have to be set before the call that reads them.
class GeralClienteServicosTest : public GeralClienteTeste {
 protected:
  // Company 1 and dealership 2 are fixed here because the validity calls below ask for that same
  // pair.
  void Dia(const QDate& data, const QString& tipo) {
    db->Exec("insert into GER_CALENDARIO (EMPRESA, REVENDA, DTA_CALENDARIO, TIPO_DA_DATA) values (1, 2, ?, ?)",
             {data, tipo});
  }
  // Seconds and milliseconds are fixed at zero, so D(2026, 12, 24, 10) equals the text "24/12/2026
  // 10:00:00" exactly. With three arguments the result is midnight, a whole number.
  static TDateTime D(int a, int m, int d, int h = 0, int mi = 0) { return EncodeDateTime(a, m, d, h, mi, 0, 0); }
};

TEST_F(GeralClienteServicosTest, DatasViajamComoTextoENoVoltaConvertidas) {
  // Four days in a row with the middle two as holidays. The 23rd plus two days is the 25th, an
  // "F", the 26th is another, and the 27th is the first "N". Plain addition would stop at the
  // 25th.
  Dia(QDate(2026, 12, 24), "N");
  Dia(QDate(2026, 12, 25), "F");
  Dia(QDate(2026, 12, 26), "F");
  Dia(QDate(2026, 12, 27), "N");
  // The validity date comes back as a date: two days after the 23rd land on holidays.
  EXPECT_DOUBLE_EQ(geral->CalculaDataValidade(1, 2, 2, D(2026, 12, 23)), D(2026, 12, 27));
  // The server takes and returns text in day/month/year order, so its answer needs StrToDateTime
  // before it can be compared with the client's date.
  EXPECT_EQ(geral->CalculaDataValidade(1, 2, 2, D(2026, 12, 23)),
            StrToDateTime(ServidorGeral().CalculaDataValidade(1, 2, 2, "23/12/2026")));
  // The expected value comes from the server and not from a fixed count, so this checks that both
  // dates cross correctly, not how holidays are counted.
  EXPECT_EQ(geral->NroFeriados(D(2026, 12, 24), D(2026, 12, 27)),
            ServidorGeral().NroFeriados("24/12/2026", "27/12/2026"));
  // The client overloads one name by argument type: two dates are matched with DiasUteisB, and the
  // single date below with DiasUteisC.
  EXPECT_DOUBLE_EQ(geral->DiasUteis(D(2026, 12, 24), D(2026, 12, 27)),
                   ServidorGeral().DiasUteisB("24/12/2026", "27/12/2026"));
  EXPECT_DOUBLE_EQ(geral->DiasUteis(D(2026, 12, 24, 10)), ServidorGeral().DiasUteisC("24/12/2026 10:00:00"));
  // The server's date without a time part (midnight) is read back as the day alone.
  const TDateTime hoje = geral->DataBD();
  // Int drops the fraction of the day, so the equality holds only if no time part came along.
  EXPECT_DOUBLE_EQ(hoje, Int(hoje));
  EXPECT_DOUBLE_EQ(hoje, StrToDateTime(ServidorGeral().DataBD()));
  // The clock is read twice, once per call, so exact equality could fail. The tolerance is two
  // seconds, written as a fraction of the 86400 seconds in a day.
  EXPECT_NEAR(geral->DataHoraBD(true, false), StrToDateTime(ServidorGeral().DataHoraBD(true, false)), 2.0 / 86400);
}

TEST_F(GeralClienteServicosTest, MesSemCalendarioAvisaPeloCallbackGeral) {
  // The case inserts no calendar day for April 2031. The result is then 0 and the error arrives as
  // a dialog, not as an exception.
  EXPECT_DOUBLE_EQ(geral->DiasUteis(4, 2031), 0);  // int overload: the month's working days
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Type, mtError);
  EXPECT_TRUE(dialogos->LastCall().Text.startsWith("[Erro 2043]")) << dialogos->LastCall().Text.toStdString();
  // Without this the count below would be 2 and would not show that the second call gave its own
  // message.
  dialogos->Clear();
  EXPECT_DOUBLE_EQ(geral->DiasUteisEmpRev(1, 2, 4, 2031), 0);
  EXPECT_EQ(dialogos->CallCount(), 1);
}

TEST_F(GeralClienteServicosTest, NumeracaoPassaOCallbackDeErro) {
  // The three calls draw from one counter, so they must give a, a + 1 and a + 2. Only the
  // differences are checked, which leaves the counter's starting value free.
  const int a = geral->BuscaProximoNumero(1, 2, "FAT_MOVIMENTO_CAPA", "NUMERO_TESTE", 1);
  // The server method takes the error callback as an argument, here nullptr, while the client's
  // signature has none.
  const int b = ServidorGeral().BuscaProximoNumero(1, 2, "FAT_MOVIMENTO_CAPA", "NUMERO_TESTE", nullptr, 1);
  EXPECT_EQ(b, a + 1);
  // This form is handed the connection to work on and still continues the same sequence.
  EXPECT_EQ(geral->BuscaProximoNumeroTran(con->SQLConnection, 1, 2, "FAT_MOVIMENTO_CAPA", "NUMERO_TESTE", 1), b + 1);
}

TEST_F(GeralClienteServicosTest, SerieDoFormularioEPropriedadesDoServidor) {
  db->Exec("insert into GER_FORMULARIO_CAPA (EMPRESA, FORMULARIO, SERIE, NF_E) values (1, 5, '2', 'S')");
  EXPECT_EQ(geral->BuscaSerieNota(5), "2");
  // A count of 0 here ties the single message asserted after the next call to form 6.
  EXPECT_EQ(dialogos->CallCount(), 0);
  geral->BuscaSerieNota(6);  // missing: the server's message through the general callback
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_TRUE(dialogos->LastCall().Text.startsWith("[Erro 2064]")) << dialogos->LastCall().Text.toStdString();

  // Values set through the client are read on the server, which shows that the client keeps no
  // separate copy. The contingency series further down goes the opposite way.
  geral->SetsPbSerieNFe("3");
  geral->SetbPbFormularioEhNFe(true);
  geral->SetsPbDepartamentoPromocao("P");
  EXPECT_EQ(ServidorGeral().GetsPbSerieNFe(), "3");
  EXPECT_TRUE(ServidorGeral().GetbPbFormularioEhNFe());
  EXPECT_EQ(geral->sPbDepartamentoPromocao(), "P");
  ServidorGeral().SetsPbSerieNFeContingencia("900");
  EXPECT_EQ(geral->sPbSerieNFeContingencia(), "900");
  EXPECT_TRUE(geral->UtilizaNovaRefCTCFOP());
  EXPECT_EQ(geral->SelQueryStr("select VERSAO from GER_DBVERSAO"), "1");
  EXPECT_EQ(geral->SelQueryInt("delete from GER_DBVERSAO"), -1);  // only reads are run
  // The remaining row proves that the delete was not executed. The -1 alone could also have come
  // from a statement that ran and returned no number.
  EXPECT_EQ(db->Count("GER_DBVERSAO"), 1);
}

TEST_F(GeralClienteServicosTest, ClienteBloqueadoParaDesconto) {
  // The three customers cover the states of the flag: 'S', 'N' and a column left out of the
  // insert.
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, BLOQUEADO_PARA_DESCONTO) values (10, 'Bloqueado', 'S')");
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, BLOQUEADO_PARA_DESCONTO) values (11, 'Livre', 'N')");
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME) values (12, 'Sem marca')");
  struct Caso {
    int Cliente;
    bool Bloqueado;
  };
  // Only customer 10 is blocked. Zero, a negative code, an unset flag and a code without a row
  // (99) all have to answer false, and the code is printed on a mismatch.
  for (const Caso c :
       {Caso{0, false}, Caso{-3, false}, Caso{10, true}, Caso{11, false}, Caso{12, false}, Caso{99, false}})
    EXPECT_EQ(geral->ValidaClienteBloqueadoParaDesconto(c.Cliente), c.Bloqueado) << c.Cliente;

  // The free customer goes first, so the count is still 0 when the blocked one is tried and must
  // become exactly 1.
  geral->ValidaClienteBloqueadoParaDescontoAviso(11);
  EXPECT_EQ(dialogos->CallCount(), 0);
  geral->ValidaClienteBloqueadoParaDescontoAviso(10);
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Type, mtWarning);
  // The whole text is compared, including the carriage return that separates its two lines.
  EXPECT_EQ(dialogos->LastCall().Text,
            "Cliente Bloqueado Para Desconto!\rFaturamento > Manutenção de Clientes > "
            "Cadastro de Clientes, aba Crédito");
  // Through the application object's dialog, which keeps the text for the web front end.
  EXPECT_EQ(apl->MensagemWebService(), dialogos->LastCall().Text);

  // When the block cannot be read, no discount is granted.
  db->Exec("alter table FAT_CLIENTE drop BLOQUEADO_PARA_DESCONTO");
  // Customer 11 is marked 'N' and answered false in the table above, so true can only come from
  // the failed read. The column is dropped last because the earlier checks need it.
  EXPECT_TRUE(geral->ValidaClienteBloqueadoParaDesconto(11));
}

TEST_F(GeralClienteServicosTest, TipoDeTransacaoMapeadaComValoresLigados) {
  // The row reads from right to left compared with the call: REVENDA 3 is the destination and
  // REVENDA_ORIGEM 2 the origin, while the method takes company, origin, destination.
  db->Exec(
      "insert into FAT_MAPA_TIPO_TRANSACAO (EMPRESA, REVENDA, REVENDA_ORIGEM, TIPO_TRANSACAO_ORIGEM, "
      "TIPO_TRANSACAO_DESTINO) values (1, 3, 2, 'T1', 'E11')");
  EXPECT_EQ(geral->RetornaTipoTransacao(1, 2, 3, "T1"), "E11");
  EXPECT_EQ(geral->RetornaTipoTransacao(1, 3, 2, "T1"), "");  // origin and destination swapped
  // The quotes must be matched as part of the value. Pasted into the statement they would end the
  // text early, and the condition '1'='1' could then match the row and give "E11".
  EXPECT_EQ(geral->RetornaTipoTransacao(1, 2, 3, "T1' or '1'='1"), "");
}

TEST_F(GeralClienteServicosTest, PeriodoInvalidoAvisaUmaVezACadaDuas) {
  TDatePicker data;
  data.SetEditText("");
  // The following check is about the blank mask, so the case stops here if clearing the text
  // leaves anything else.
  ASSERT_EQ(data.EditText(), "  /  /    ");
  EXPECT_FALSE(geral->PeriodoOK(data));  // the empty mask: no message
  EXPECT_EQ(dialogos->CallCount(), 0);
  data.SetEditText("99/99/2026");
  EXPECT_FALSE(geral->PeriodoOK(data));
  // Both calls refuse the date, yet the two together show one message. Tag is back at 0 after the
  // pair, as asserted below, so a third call would start afresh.
  EXPECT_FALSE(geral->PeriodoOK(data));
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Text, "Data da geração inválida.");
  EXPECT_EQ(dialogos->LastCall().Type, mtInformation);
  EXPECT_EQ(data.property("Tag").toInt(), 0);
  data.SetEditText("28/02/2026");
  EXPECT_TRUE(geral->PeriodoOK(data));
  // With Tag at 5 the impossible date 45/13/2026 is accepted, so the answer depends on Tag as well
  // as on the text.
  data.setProperty("Tag", 5);
  data.SetEditText("45/13/2026");
  EXPECT_TRUE(geral->PeriodoOK(data));
}

TEST_F(GeralClienteServicosTest, ListaDeEmpresasSoComNumeros) {
  // The list holds company.dealership pairs, here dealerships 1 and 2 of company 1. Expected
  // values come from MontaSQLEmpresaRevenda, so only the forwarding is checked.
  EXPECT_EQ(geral->SQLEmpresaRevenda("1.1,1.2", "EMPRESA", "REVENDA", 0),
            MontaSQLEmpresaRevenda("1.1,1.2", "EMPRESA", "REVENDA", 0));
  // An empty list is valid input and must not throw, and a column name may carry a table prefix.
  EXPECT_EQ(geral->SQLEmpresaRevenda("", "A.EMPRESA", "A.REVENDA", 1),
            MontaSQLEmpresaRevenda("", "A.EMPRESA", "A.REVENDA", 1));
  // The result is SQL text, so nothing but numbers may enter through the list, nor a condition
  // through a column name. Each of the three calls breaks one of these rules and must throw
  // instead of returning text.
  EXPECT_THROW(geral->SQLEmpresaRevenda("1.1,1.2) or (1=1", "EMPRESA", "REVENDA", 0), EConvertError);
  EXPECT_THROW(geral->SQLEmpresaRevenda("1.'x'", "EMPRESA", "REVENDA", 0), EConvertError);
  EXPECT_THROW(geral->SQLEmpresaRevenda("1.1", "EMPRESA = 1 or 1", "REVENDA", 0), EConvertError);
}

TEST_F(GeralClienteServicosTest, MarcaDeBaseDeProducao) {
  db->Exec("insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Empresa')");
  // The company row is inserted without BASE_PRODUCAO. After this first call the column has a
  // value, so the question also leaves the mark that later calls are judged by.
  EXPECT_TRUE(geral->EhBaseDeProducao());
  EXPECT_FALSE(db->Scalar("select BASE_PRODUCAO from GER_EMPRESA where EMPRESA = 1").toString().isEmpty());
  EXPECT_TRUE(geral->EhBaseDeProducao());
  // The stored mark stays as it is while the connection target changes, as happens when a
  // production database is copied. The two no longer agree, so the answer turns false.
  apl->SetDataBase(apl->DataBase() + ".copia");  // another connection target
  EXPECT_FALSE(geral->EhBaseDeProducao());
}

TEST_F(GeralClienteServicosTest, PastasEParametrosDaRevenda) {
  db->Exec("insert into GER_EMPRESA (EMPRESA, NOME, DIR_FOTO_VEI) values (1, 'Empresa', '/fotos')");
  db->Exec(
      "insert into GER_REVENDA (EMPRESA, REVENDA, NOME, DIR_ARQUIVOS, NFE_ENVIA_PDF) values (1, 1, 'A', "
      "'/arq', 'S')");
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME) values (1, 2, 'B')");
  EXPECT_EQ(geral->ObterDirFotoVei(1), "/fotos");
  EXPECT_EQ(geral->ObterDirFotoVei(9), "");
  EXPECT_EQ(geral->BuscaDirArquivo(1, 1), "/arq");
  apl->SetPastaPrograma("/programa");
  // The fallback folder comes back with a closing slash, while "/arq" from the column came back
  // exactly as stored.
  EXPECT_EQ(geral->BuscaDirArquivo(1, 2), "/programa/");  // empty column: the program's folder
  EXPECT_EQ(geral->BuscaDirArquivo(1, 9), "");            // no row
  EXPECT_EQ(geral->BuscaEnviaPdfNFe(), "N");              // session dealership 1.2
  // The method takes no dealership, so moving the session from 1.2 to 1.1 is what changes the
  // answer from "N" to "S".
  apl->SetRevenda(1);
  EXPECT_EQ(geral->BuscaEnviaPdfNFe(), "S");
  apl->SetCNPJ("12345678000199");
  EXPECT_EQ(geral->RetornaCNPJAPlicacao(), "12345678000199");
  EXPECT_FALSE(geral->UsaListag());  // not Oracle: no query
  EXPECT_FALSE(geral->MenuAtivo());
  db->Exec("insert into GER_MENU (MENU) values (56950)");
  EXPECT_TRUE(geral->MenuAtivo());
}

TEST_F(GeralClienteServicosTest, ServicoAutomaticoSoParaRenaultNovo) {
  db->Exec("insert into VEI_PARAMETRO (EMPRESA, REVENDA, SN_UTILIZA_SERVICO_CONECTADO) values (1, 2, 'S')");
  db->Exec("insert into VEI_PARAMETRO (EMPRESA, REVENDA) values (1, 3)");
  apl->SetMarca("RENA");
  // Brand "RENA", a true third argument and 'S' in the parameter row are all needed. Each later
  // expectation takes away one of them.
  EXPECT_TRUE(geral->UtilizaServicoAutomatico(1, 2, true));
  EXPECT_FALSE(geral->UtilizaServicoAutomatico(1, 2, false));
  EXPECT_FALSE(geral->UtilizaServicoAutomatico(1, 3, true));  // null read as "N"
  apl->SetMarca("VW");
  EXPECT_FALSE(geral->UtilizaServicoAutomatico(1, 2, true));
}

TEST_F(GeralClienteServicosTest, PromocaoPelaDataDeProcessamentoOuDada) {
  db->Exec("insert into PEC_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, DTA_INICIO, DTA_FIM) values (1, 2, 4, ?, ?)",
           {QDate(2026, 12, 1), QDate(2026, 12, 10)});
  db->Exec(
      "insert into PEC_ITEM_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, ITEM_ESTOQUE, PRECO_PROMOCAO) values (1, 2, 4, "
      "300, 19.90)");
  // A negative price cannot come from the table, so it shows whether the call wrote to the
  // variable.
  double preco = -1;
  // The promotion ends on 10 December, stored as a day. 18:00 on that day is later than its
  // midnight and must still count.
  EXPECT_EQ(geral->ItemEmPromocao(1, 2, 300, preco, D(2026, 12, 10, 18)), 4);
  EXPECT_DOUBLE_EQ(preco, 19.90);
  preco = -1;
  EXPECT_EQ(geral->ItemEmPromocao(1, 2, 300, preco, D(2026, 12, 11)), 0);
  EXPECT_DOUBLE_EQ(preco, -1);  // unchanged without a promotion
  apl->SetDataProcessamento(D(2026, 12, 5));
  // Without a date argument the processing date decides: 5 December lies inside the period, and 30
  // November, set below, is one day before it starts.
  EXPECT_EQ(geral->ItemEmPromocao(1, 2, 300, preco), 4);
  EXPECT_EQ(geral->ItemEmPromocao(1, 2, 300), 4);
  apl->SetDataProcessamento(D(2026, 11, 30));
  EXPECT_EQ(geral->ItemEmPromocao(1, 2, 300), 0);
}

// The dealership's e-commerce price change stamps its integrated items (not those with their own
// e-commerce index, nor those of another dealership), its active integrated kits and its integrated
// groups, each statement on its own.
TEST_F(GeralClienteServicosTest, MudancaDePrecoEcommerceCarimbaItensKitsEGrupos) {
  for (int item : {10, 11, 12, 13}) {
    // Item 10 gets a null index, 11 gets 0 and 12 gets 1.5. Null and 0 both count as having no
    // index of its own, so only 12 is left out for this reason.
    db->Exec("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, INDICE_QUARNCOMMERCE) values (1, ?, ?)",
             {item, item == 12 ? QVariant(1.5) : QVariant(item == 11 ? 0.0 : QVariant())});
    db->Exec("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE) values (1, ?, ?)", {item == 13 ? 3 : 2, item});
    db->Exec("insert into PEC_ITENS_INTEGRADOS (INTEGRACAO, EMPRESA, REVENDA, ITEM_ESTOQUE, INTEGRADO) values "
             "(1, 1, ?, ?, 'S')",
             {item == 13 ? 3 : 2, item});
  }
  db->Exec("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE) values (1, 14)");  // integrated "N"
  db->Exec("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE) values (1, 2, 14)");
  db->Exec("insert into PEC_ITENS_INTEGRADOS (INTEGRACAO, EMPRESA, REVENDA, ITEM_ESTOQUE, INTEGRADO) values "
           "(1, 1, 2, 14, 'N')");
  // Kit 5 is active and integrated, 6 is inactive and 7 is not integrated, so each excluded kit
  // fails exactly one condition.
  for (int kit : {5, 6, 7}) {
    db->Exec("insert into PEC_KIT (EMPRESA, KIT, KIT_ATIVO) values (1, ?, ?)", {kit, kit == 6 ? "N" : "S"});
    db->Exec("insert into PEC_KITS_INTEGRADOS (EMPRESA, KIT, INTEGRADO) values (1, ?, ?)",
             {kit, kit == 7 ? "N" : "S"});
  }
  db->Exec("insert into PEC_GRUPOS_INTEGRADOS (EMPRESA, REVENDA) values (1, 2)");
  db->Exec("insert into PEC_GRUPOS_INTEGRADOS (EMPRESA, REVENDA) values (1, 3)");

  geral->MarcaAlteracaoEcommerce();

  // Returns the first column of each row as text. A failing query is reported and yields an empty
  // list, and the queries that can give several rows sort them so the lists compare by position.
  auto carimbados = [this](const QString& sql) {
    QStringList r;
    QSqlQuery q(db->OpenConnection());
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
    while (q.next()) r << q.value(0).toString();
    return r;
  };
  EXPECT_EQ(carimbados("select ITEM_ESTOQUE from PEC_ITEM_ESTOQUE where DTA_ALTER_PRECO_ECOMMERCE is not null "
                       "order by 1"),
            (QStringList{"10", "11"}));
  EXPECT_EQ(carimbados("select KIT from PEC_KIT where DTA_ULTIMA_ALTERACAO is not null order by 1"),
            QStringList{"5"});
  EXPECT_EQ(carimbados("select REVENDA from PEC_GRUPOS_INTEGRADOS where DTA_ALTERACAO is not null order by 1"),
            QStringList{"2"});
  // The three stamps are the same moment.
  EXPECT_EQ(carimbados("select count(distinct D) from (select DTA_ALTER_PRECO_ECOMMERCE D from PEC_ITEM_ESTOQUE "
                       "where DTA_ALTER_PRECO_ECOMMERCE is not null union all select DTA_ULTIMA_ALTERACAO from PEC_KIT "
                       "where DTA_ULTIMA_ALTERACAO is not null union all select DTA_ALTERACAO from "
                       "PEC_GRUPOS_INTEGRADOS where DTA_ALTERACAO is not null)"),
            QStringList{"1"});
}
