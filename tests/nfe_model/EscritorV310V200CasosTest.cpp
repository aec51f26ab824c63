/*
 * Checks the 3.10 and 2.00 writers rule by rule from one table. Each row names a base note, a
 * change to it and the layouts concerned; the loop after the table builds the note anew for each
 * layout, changes it and writes it. A row expects either a refusal with a given text in the error,
 * or a document. In a document the listed fragments must be present or absent, the signed text
 * must pass the schema, and the note read back is compared with the one written.
 */
#include <gtest/gtest.h>

#include <functional>

#include "EscritorV310V200Teste.h"
#include "NotaAjusteTeste.h"
#include "tests/nfe/ApoioXml.h"

namespace EscritorV310V200Teste {

// The writer's rules of layouts 3.10 and 2.00, a case each: what a note gets, what it does not,
// and the parts refused because the layout has no valid form for them. Every document written
// validates against the official schema of its layout and reads back.
TEST(EscritorV310V200, WriterCasesFollowTheirRulesAndValidate) {
  using TAltera = std::function<void(TNotaFiscalEletronica&)>;
  // Empties the two texts that bring infAdic into the document. The export row captures this by
  // value, because its lambda is stored in the table.
  auto SemInfAdic = [](TNotaFiscalEletronica& n) {
    n.SetinfCpl(QString());
    n.SetinfAdFisco(QString());
  };
  struct {
    const char* Nome;
    // The row runs once for each layout listed. A rule that differs between the layouts takes a
    // row for each, as the unset country code of a foreign recipient does.
    QList<TVersao> Versoes;
    TCaso Caso;
    // Receives the base note with its layout already set, so a change can depend on Versao, as the
    // service code does.
    TAltera Altera;
    // All of these have to be found. They are plain text, so one that runs from the end of infAdic
    // into exporta also asserts that nothing stands between the two.
    QStringList Contem;
    // None of these may be found; they catch a value that the note holds and the writer has to
    // drop. Neither list is looked at in a row with Erro.
    QStringList NaoContem;
    const char* Erro;  // set: the write fails with this text
  } casos[] = {
      {"IPI CST 99 written zero in the item and the total",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         // The note holds 7.00 of IPI (100 at 7%) in the item and in the total, and for code 99
         // the writer puts zero in both places. Since both are filled, the absent fragment also
         // catches a writer that clears just one of them.
         TIPI& ipi = *n.Produtos()[0]->Imposto()->IPI();
         ipi.SetCST(QStringLiteral("99"));
         ipi.vBC = 100;
         ipi.pIPI = 7;
         ipi.vIPI = 7;
         n.TotalICMS()->vIPI = 7;
       },
       {"<vIPI>0.00</vIPI></IPITrib>", "<vII>0.00</vII><vIPI>0.00</vIPI><vPIS>"},
       {"<vIPI>7.00</vIPI>"},
       nullptr},
      {"destination-state totals each on its own",
       {tv310},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.TotalICMS()->vICMSUFDest = 5; },
       {"<vICMSDeson>0.00</vICMSDeson><vICMSUFDest>5.00</vICMSUFDest><vBCST>"},
       {"<vFCPUFDest>", "<vICMSUFRemet>"},
       nullptr},
      {"consumer invoice: payments, no instalments",
       {tv310},
       TCaso::NFCe,
       [](TNotaFiscalEletronica& n) {
         // This instalment has a value, so its absence comes from the model of the invoice and not
         // from the rule that skips instalments of value zero.
         TTitulo* t = n.Titulos().Add();
         t->nDup = QStringLiteral("001");
         t->dVenc = EncodeDate(2027, 1, 17);
         t->vDup = 100;
       },
       {"<pag><tPag>01</tPag>"},
       {"<cobr>", "<dup>"},
       nullptr},
      {"consumer invoice without payments",
       {tv310},
       TCaso::NFCe,
       [](TNotaFiscalEletronica& n) { n.Pag().Clear(); },
       {"<transp><modFrete>9</modFrete></transp>"},
       {"<pag>"},
       nullptr},
      {"ordinary invoice: instalments, no payments",
       {tv310},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         auto* pag = n.Pag().Add();
         pag->tPag = 1;
         pag->vPag = 10;
       },
       {"<cobr><dup><nDup>001</nDup>"},
       {"<pag>"},
       nullptr},
      {"instalments all of value zero: no cobr",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.Titulos()[1]->vDup = 0; },
       {"<transp>"},
       {"<cobr>"},
       nullptr},
      {"export data without additional information: no exporta",
       {tv310, tv200},
       TCaso::Venda,
       [SemInfAdic](TNotaFiscalEletronica& n) {
         // In these layouts the export group depends on the additional information: with the texts
         // emptied, complete export data are left out as well. RegDpec does not open infAdic by
         // itself.
         SemInfAdic(n);
         n.RegDpec = QStringLiteral("123456789012345");
         n.Exporta()->UFEmbarq = QStringLiteral("SC");
         n.Exporta()->xLocEmbarq = QStringLiteral("Porto de Itajai");
       },
       {"<transp>"},
       {"<infAdic>", "<exporta>", "REGDPEC"},
       nullptr},
      {"export data with additional information",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         // The same export data with the base note's texts in place: now exporta follows infAdic
         // at once. The two rows together pin the condition.
         n.Exporta()->UFEmbarq = QStringLiteral("SC");
         n.Exporta()->xLocEmbarq = QStringLiteral("Porto de Itajai");
       },
       {"</infAdic><exporta><"},
       {},
       nullptr},
      {"the note's observations for the tax authority are not written",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         TObsFisco* o = n.ObsFisco().Add();
         o->xCampo = QStringLiteral("PROCESSO");
         o->xTexto = QStringLiteral("123/2026");
       },
       {"<infAdic><infCpl>"},
       {"<obsFisco", "PROCESSO"},
       nullptr},
      {"purchase: the commitment note alone",
       {tv310},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         // Purchase data are filled in four places, and the 3.10 writer takes the note's own xNEmp
         // alone. Order and contract are dropped, whether the note or Compra() holds them.
         n.xNEmp = QStringLiteral("NE2026");
         n.xPedEmp = QStringLiteral("PED77");
         n.xCont = QStringLiteral("CT1");
         n.Compra()->xCont = QStringLiteral("CT2");
       },
       {"<compra><xNEmp>NE2026</xNEmp></compra>"},
       {"<xPed>PED77", "<xCont>"},
       nullptr},
      {"purchase without a commitment note: no compra",
       {tv310},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         // Compra()->xNEmp does not stand in for the note's own xNEmp: while that one is empty the
         // whole group is left out, although other purchase data are held.
         n.xPedEmp = QStringLiteral("PED77");
         n.Compra()->xNEmp = QStringLiteral("NE1");
       },
       {"<infAdic>"},
       {"<compra>"},
       nullptr},
      {"no genero in 2.00",
       {tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.Produtos()[0]->genero = QStringLiteral("87"); },
       {"<NCM>87089990</NCM><CFOP>"},
       {"<genero>"},
       nullptr},
      {"import declaration without its state of clearance: no DI",
       {tv310, tv200},
       TCaso::Importacao,
       [](TNotaFiscalEletronica& n) {
         // The state is removed from all items, because one declaration left complete would bring
         // a DI into the document. The import tax is still written, as it does not depend on the
         // declaration.
         for (int i = 0; i < n.Produtos().Count(); ++i) n.Produtos()[i]->DI()->UFDesemb = QString();
       },
       {"<II><vBC>"},
       {"<DI>"},
       nullptr},
      {"import declaration: intermediation 3 with the issuer's CNPJ and state",
       {tv310},
       TCaso::Importacao,
       [](TNotaFiscalEletronica& n) {
         // The intermediation, CNPJ and state held here differ from the expected ones, so the row
         // can tell that the writer replaces them with 3 and the issuer's data. All items are
         // changed, and a value copied from one of them would be caught.
         for (int i = 0; i < n.Produtos().Count(); ++i) {
           TDI& di = *n.Produtos()[i]->DI();
           di.tpIntermedio = QStringLiteral("1");
           di.CNPJ = QStringLiteral("07504505000132");
           di.UFTerceiro = QStringLiteral("PR");
         }
       },
       {"<tpIntermedio>3</tpIntermedio><CNPJ>11222333000181</CNPJ><UFTerceiro>SC</UFTerceiro><cExportador>"},
       {"<tpIntermedio>1", "<UFTerceiro>PR"},
       nullptr},
      {"vehicle type as its plain number; years with four digits",
       {tv310, tv200},
       TCaso::Veiculo,
       [](TNotaFiscalEletronica& n) { n.Produtos()[0]->veicProd()->anoFab = 0; },
       {"<tpVeic>6</tpVeic>", "<anoMod>2026</anoMod><anoFab>0000</anoFab>", "<VIN>N</VIN>",
        "<cCorDENATRAN>10</cCorDENATRAN>"},
       {"<tpVeic>06</tpVeic>"},
       nullptr},
      {"new vehicle without VIN refused, naming the item",
       {tv310, tv200},
       TCaso::Veiculo,
       [](TNotaFiscalEletronica& n) { n.Produtos()[0]->veicProd()->VIN = QString(); },
       {},
       {},
       "O item 1 (V000001) é um veículo novo sem VIN (R remarcado, N normal)."},
      {"new vehicle without DENATRAN colour refused, naming the item",
       {tv310, tv200},
       TCaso::Veiculo,
       [](TNotaFiscalEletronica& n) { n.Produtos()[0]->veicProd()->cCorDENATRAN = QStringLiteral(" "); },
       {},
       {},
       "O item 1 (V000001) é um veículo novo sem a cor DENATRAN."},
      {"IPI of an untaxed code and of code 50 written at zero",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         // No IPI amounts are set here. Code 50 still yields a full IPITrib at zero, while the
         // untaxed code 05 yields the short IPINT with the code alone. Codes 00 and 49, in the
         // next row, are treated differently.
         n.Produtos()[0]->Imposto()->IPI()->SetCST(QStringLiteral("50"));
         n.Produtos()[1]->Imposto()->IPI()->SetCST(QStringLiteral("05"));
       },
       {"<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>0.00</vBC><pIPI>0.00</pIPI><vIPI>0.00</vIPI></IPITrib></IPI>",
        "<IPI><cEnq>999</cEnq><IPINT><CST>05</CST></IPINT></IPI>"},
       {},
       nullptr},
      {"no IPI for taxed codes 00 and 49 without value, a framing code set",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         // A base of 100 and a framing code are set but no IPI value, and for codes 00 and 49 that
         // leaves the group out. Both items get such a code, since an IPI group in either would
         // break the absence check.
         for (int i = 0; i < 2; ++i) {
           TIPI& ipi = *n.Produtos()[i]->Imposto()->IPI();
           ipi.SetCST(i == 0 ? QStringLiteral("00") : QStringLiteral("49"));
           ipi.cEnq = QStringLiteral("999");
           ipi.vBC = 100;
         }
       },
       {"<imposto><ICMS>"},
       {"<IPI>"},
       nullptr},
      {"no IPI for code 99 without value, a framing code set",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         // With a value, code 99 is written at zero, as the first row shows; without one the group
         // disappears, even though a framing code is set.
         TIPI& ipi = *n.Produtos()[0]->Imposto()->IPI();
         ipi.SetCST(QStringLiteral("99"));
         ipi.cEnq = QStringLiteral("301");
       },
       {"<imposto><ICMS>"},
       {"<IPI>"},
       nullptr},
      {"import: IPI of a code at zero, the import tax without values; no IPI without a code",
       {tv310, tv200},
       TCaso::Importacao,
       [](TNotaFiscalEletronica& n) {
         // On an import, code 00 keeps its IPI group at zero, which a sale would lose. The second
         // item has no IPI code: the fragment that runs from the end of ICMS straight into II
         // proves that no group was written for it.
         n.Produtos()[0]->Imposto()->IPI()->SetCST(QStringLiteral("00"));
         TII& ii = *n.Produtos()[1]->Imposto()->II();
         ii.vBC = ii.vII = 0;
       },
       {"<IPI><cEnq>999</cEnq><IPITrib><CST>00</CST><vBC>0.00</vBC><pIPI>0.00</pIPI><vIPI>0.00</vIPI></IPITrib></IPI>"
        "<II>",
        "</ICMS><II><vBC>0.00</vBC><vDespAdu>0.00</vDespAdu><vII>0.00</vII><vIOF>0.00</vIOF></II>"},
       {},
       nullptr},
      {"import tax base and expenses without a value, not an import: no II",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         // Outside imports the group follows the tax value: a base of 100 and expenses of 5 do not
         // bring it in while vII is zero.
         n.Produtos()[0]->Imposto()->II()->vBC = 100;
         n.Produtos()[0]->Imposto()->II()->vDespAdu = 5;
       },
       {"<imposto><ICMS>"},
       {"<II>"},
       nullptr},
      {"service item on an import CFOP: no II; the incentive indicator 2",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         TProduto& p = *n.Produtos()[1];
         // A CFOP that begins with 3 is an entry from abroad and would call for the import tax
         // group, but the ISSQN data make the item a service, which gets none. The service code is
         // spelled as each layout takes it.
         p.CFOP = QStringLiteral("3102");
         TISSQN& iss = *p.Imposto()->ISSQN();
         iss.vBC = 100;
         iss.vAliq = 5;
         iss.vISSQN = 5;
         iss.cMunFG = 4205407;
         iss.cListServ = n.Versao == tv310 ? QStringLiteral("14.01") : QStringLiteral("1401");
         iss.indIncentivo = 1;
       },
       {"<ISSQN><vBC>100.00</vBC>"},
       {"<II>", "<indIncentivo>1"},
       nullptr},
      {"empty PIS and COFINS CST: no groups in 3.10",
       {tv310},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         // Both items are emptied, as a PIS or COFINS group in either would fail the row. A blank
         // COFINS code counts as empty, and the absent 49 shows that the writer does not fall back
         // on a default code. In 2.00 the same state is refused, which the next two rows check.
         for (int i = 0; i < 2; ++i) {
           TImposto& im = *n.Produtos()[i]->Imposto();
           im.Pis()->CST = QString();
           im.Pis()->vPIS = 0;
           im.Cofins()->CST = QStringLiteral(" ");
         }
       },
       {"</ICMS></imposto>"},
       {"<PIS>", "<COFINS>", "<CST>49</CST>"},
       nullptr},
      {"empty PIS CST refused in 2.00, naming the item",
       {tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.Produtos()[1]->Imposto()->Pis()->CST = QString(); },
       {},
       {},
       "O item 2 (P000002) não tem o CST do PIS."},
      {"empty COFINS CST refused in 2.00, naming the item",
       {tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.Produtos()[0]->Imposto()->Cofins()->CST = QString(); },
       {},
       {},
       "O item 1 (P000001) não tem o CST da COFINS."},
      {"a 2.00 service item with IPI refused, naming the item",
       {tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         // The ISSQN makes item 2 a service (100 at 5% = 5.00) and the IPI beside it is complete
         // (100 at 10% = 10.00), so the refusal comes from the combination and not from a missing
         // field.
         TProduto& p = *n.Produtos()[1];
         TISSQN& iss = *p.Imposto()->ISSQN();
         iss.vBC = 100;
         iss.vAliq = 5;
         iss.vISSQN = 5;
         iss.cMunFG = 4205407;
         iss.cListServ = QStringLiteral("1401");
         TIPI& ipi = *p.Imposto()->IPI();
         ipi.SetCST(QStringLiteral("50"));
         ipi.vBC = 100;
         ipi.pIPI = 10;
         ipi.vIPI = 10;
       },
       {},
       {},
       "O item 2 (P000002) é um serviço (ISSQN) com IPI, que o leiaute 2.00 não comporta."},
      {"IPI, PIS and COFINS rates with two decimals",
       {tv310, tv200},
       TCaso::Veiculo,
       [](TNotaFiscalEletronica& n) {
         // The base is set before the value, which is computed from it. The rate of 7.6 has to
         // come out as 7.60, and the PIS rate as 1.65 and not with four decimals.
         TCOFINS& c = *n.Produtos()[0]->Imposto()->Cofins();
         c.CST = QStringLiteral("01");
         c.vBC = n.Produtos()[0]->vProd;
         c.pCOFINS = 7.6;
         c.vCOFINS = ArredondaValor(-2, c.vBC * 0.076);
       },
       {"<pIPI>7.00</pIPI>", "<pPIS>1.65</pPIS>", "<pCOFINS>7.60</pCOFINS>"},
       {"<pPIS>1.6500</pPIS>"},
       nullptr},
      {"seals counted whenever there are any",
       {tv310, tv200},
       TCaso::Veiculo,
       [](TNotaFiscalEletronica& n) { n.Produtos()[0]->Imposto()->IPI()->qSelo = 3; },
       {"<IPI><qSelo>3</qSelo><cEnq>999</cEnq>"},
       {"<cSelo>"},
       nullptr},
      {"a seal code without seals: no count",
       {tv310, tv200},
       TCaso::Veiculo,
       [](TNotaFiscalEletronica& n) { n.Produtos()[0]->Imposto()->IPI()->cSelo = QStringLiteral("SELO01"); },
       {"<IPI><cSelo>SELO01</cSelo><cEnq>999</cEnq>"},
       {"<qSelo>"},
       nullptr},
      {"an entry with the buyer present in the issuer's state: the pick-up place, no delivery place",
       {tv310},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         // The note becomes an entry and the recipient moves to the issuer's state. The writer
         // then gives destination 1 and writes the place as retirada, where the sale in the next
         // row gets entrega.
         n.Identificacao()->tpNF = tnEntrada;
         n.Destinatario()->enderDest()->SetUF(n.Emitente()->enderEmit()->UF());
       },
       {"<idDest>1</idDest>", "</dest><retirada><CNPJ>07504505000132</CNPJ><xLgr>"},
       {"<entrega>"},
       nullptr},
      {"the note's own destination 2 in one state: the delivery place",
       {tv310},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         // The states are equal again, but the destination held in the note wins over what the
         // addresses suggest: 2 is written, and the delivery place with it.
         n.Identificacao()->idDest = 2;
         n.Destinatario()->enderDest()->SetUF(n.Emitente()->enderEmit()->UF());
       },
       {"<idDest>2</idDest>", "</dest><entrega><CNPJ>07504505000132</CNPJ><xLgr>"},
       {"<retirada>"},
       nullptr},
      {"a 2.00 note without freight writes no carrier, vehicle or volume",
       {tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.Frete()->modFrete = pcSemFrete; },
       {"<transp><modFrete>9</modFrete></transp>"},
       {"<transporta>", "<veicTransp>", "<vol>"},
       nullptr},
      {"a non-contributor's registration is written",
       {tv310},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.Destinatario()->indIEDest = QStringLiteral("9"); },
       {"<indIEDest>9</indIEDest><IE>9044016688</IE>"},
       {},
       nullptr},
      {"a final consumer's registration is written",
       {tv310},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         // Without an indIEDest of its own, the recipient of a final-consumer note is written as
         // 9, a non-contributor, and the registration is kept beside it.
         n.Destinatario()->indIEDest = QString();
         n.Identificacao()->indFinal = QStringLiteral("1");
       },
       {"<indFinal>1</indFinal>", "<indIEDest>9</indIEDest><IE>9044016688</IE>"},
       {},
       nullptr},
      {"a foreign recipient's unset country code as held in 3.10",
       {tv310},
       TCaso::Importacao,
       [](TNotaFiscalEletronica& n) { n.Destinatario()->enderDest()->cPais = 0; },
       {"<cPais>0</cPais><xPais>ALEMANHA</xPais>"},
       {"<cPais>1058</cPais><xPais>ALEMANHA"},
       nullptr},
      {"a foreign recipient's unset country code is Brazil's in 2.00",
       {tv200},
       TCaso::Importacao,
       [](TNotaFiscalEletronica& n) { n.Destinatario()->enderDest()->cPais = 0; },
       {"<cPais>1058</cPais><xPais>ALEMANHA</xPais>"},
       {},
       nullptr},
      {"a foreign recipient without a country name writes none in 2.00",
       {tv200},
       TCaso::Importacao,
       [](TNotaFiscalEletronica& n) { n.Destinatario()->enderDest()->SetxPais(QString()); },
       {"<cPais>230</cPais><fone>4833334444</fone></enderDest>"},
       {"<cPais>230</cPais><xPais>"},
       nullptr},
      {"an issuer with a blank country name writes none in 2.00",
       {tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.Emitente()->enderEmit()->SetxPais(QStringLiteral("  ")); },
       {"<cPais>1058</cPais><fone>4833334444</fone></enderEmit>"},
       {"</xPais><fone>4833334444</fone></enderEmit>"},
       nullptr},
      {"a foreign recipient without a country name is Brazil's in 3.10",
       {tv310},
       TCaso::Importacao,
       [](TNotaFiscalEletronica& n) { n.Destinatario()->enderDest()->SetxPais(QString()); },
       {"<cPais>230</cPais><xPais>BRASIL</xPais>"},
       {},
       nullptr},
      {"a foreign recipient without a postal code writes eight zeros",
       {tv310, tv200},
       TCaso::Importacao,
       [](TNotaFiscalEletronica& n) { n.Destinatario()->enderDest()->CEP = 0; },
       {"<UF>EX</UF><CEP>00000000</CEP><cPais>230</cPais>"},
       {},
       nullptr},
      {"an issuer and a recipient in Brazil without a postal code write eight zeros",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         n.Emitente()->enderEmit()->CEP = 0;
         n.Destinatario()->enderDest()->CEP = 0;
       },
       {"<UF>SC</UF><CEP>00000000</CEP><cPais>1058</cPais>", "<UF>PR</UF><CEP>00000000</CEP><cPais>1058</cPais>"},
       {},
       nullptr},
      {"the recipient's e-mail in 3.10",
       {tv310},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.Destinatario()->SetEmail(QStringLiteral("fiscal@cliente.com.br")); },
       {"<email>fiscal@cliente.com.br</email></dest>"},
       {},
       nullptr},
      {"no e-mail in the 2.00 recipient",
       {tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.Destinatario()->SetEmail(QStringLiteral("fiscal@cliente.com.br")); },
       {"<IE>9044016688</IE></dest>"},
       {"<email>", "fiscal@cliente"},
       nullptr},
      {"a DPEC note without a reason keeps its own contingency moment in 2.00",
       {tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         // The contingency moment is half past nine on 17 December 2026, written in 2.00 without a
         // time zone. The empty reason brings in the writer's standard sentence, which must not
         // replace the moment as well.
         n.Identificacao()->tpEmis = feDPEC;
         n.Identificacao()->dhCont = EncodeDate(2026, 12, 17) + EncodeTime(9, 30, 0, 0);
         n.Identificacao()->SetxJust(QString());
       },
       {"<verProc>", "<dhCont>2026-12-17T09:30:00</dhCont>"
                     "<xJust>Contingencia em funcao de problemas tecnico de internet</xJust></ide>"},
       {},
       nullptr},
      {"the text for the tax authority normalised",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.SetinfAdFisco(QStringLiteral("Ajuste & acerto")); },
       {"<infAdic><infAdFisco>Ajuste e acerto</infAdFisco><infCpl>"},
       {"&amp;"},
       nullptr},
      {"no approximate tax total in the item",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.Produtos()[0]->Imposto()->vTotTrib = 12.34; },
       {"<imposto><ICMS>"},
       {"<vTotTrib>"},
       nullptr},
      {"a tax regime code outside 1-3 refused in 3.10",
       {tv310},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.Emitente()->CRT = QStringLiteral("4"); },
       {},
       {},
       "O regime tributário (CRT) \"4\" do emitente não existe no leiaute 3.10."},
      {"a tax regime code outside 1-3 refused in 2.00",
       {tv200},
       TCaso::Simples,
       [](TNotaFiscalEletronica& n) { n.Emitente()->CRT = QStringLiteral("0"); },
       {},
       {},
       "O regime tributário (CRT) \"0\" do emitente não existe no leiaute 2.00."},
      {"empty taxable unit: the commercial one",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.Produtos()[0]->uTrib = QString(); },
       {"<uTrib>UN</uTrib>"},
       {"<uTrib></uTrib>"},
       nullptr},
      {"the volumes' kind and brand normalised",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) {
         // Accents go while capitals and spaces stay: "Peças São João" becomes "Pecas Sao Joao".
         n.Frete()->esp = QStringLiteral("Caixões");
         n.Frete()->marca = QStringLiteral("Peças São João");
       },
       {"<esp>Caixoes</esp><marca>Pecas Sao Joao</marca>"},
       {"Caixões", "Peças"},
       nullptr},
      {"blank carrier IE not written in 2.00",
       {tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.Frete()->SetIE(QString()); },
       {"<transporta><CNPJ>07504505000132</CNPJ><xNome>"},
       {"</xNome><IE>"},
       nullptr},
      {"empty NCM refused, naming the item",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.Produtos()[1]->SetNCM(QString()); },
       {},
       {},
       "O item 2 (P000002) não tem NCM."},
      {"freight by the sender's own means refused",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.Frete()->modFrete = pcProprioRemetente; },
       {},
       {},
       "modalidade do frete"},
      {"unknown payment kind refused",
       {tv310},
       TCaso::NFCe,
       [](TNotaFiscalEletronica& n) { n.Pag()[0]->tPag = 7; },
       {},
       {},
       "forma de pagamento 7"},
      {"note without items refused",
       {tv310, tv200},
       TCaso::Venda,
       [](TNotaFiscalEletronica& n) { n.Produtos().Clear(); },
       {},
       {},
       "não tem itens"},
      {"import declaration without its dates refused",
       {tv310, tv200},
       TCaso::Importacao,
       [](TNotaFiscalEletronica& n) { n.Produtos()[0]->DI()->dDesemb = 0; },
       {},
       {},
       "desembaraço"},
  };
  for (const auto& c : casos) {
    for (TVersao v : c.Versoes) {
      // Puts the row and the layout into each failure message. The label knows two layouts:
      // anything but tv310 is shown as 2.00.
      SCOPED_TRACE(QStringLiteral("%1, layout %2").arg(QString::fromUtf8(c.Nome), v == tv310 ? u"3.10" : u"2.00").toStdString());
      // A new note for each layout, because Altera changes it in place and a shared note would
      // carry one run's changes into the next.
      auto n = Nota(v, c.Caso);
      c.Altera(*n);
      const TEscrita w = Escreve(*n);
      // A refusal must leave no partial document behind. The error is searched for the text and
      // not compared whole, so a short piece such as "modalidade do frete" is enough.
      if (c.Erro) {
        EXPECT_FALSE(w.Ok);
        EXPECT_TRUE(w.Erro.contains(QString::fromUtf8(c.Erro))) << w.Erro.toStdString();
        EXPECT_TRUE(w.Xml.isEmpty());
        continue;
      }
      // A row that fails to write does not hide the rows after it.
      EXPECT_TRUE(w.Ok) << w.Erro.toStdString();
      if (!w.Ok) continue;
      for (const QString& t : c.Contem) EXPECT_TRUE(w.Xml.contains(t)) << t.toStdString() << "\n" << w.Xml.toStdString();
      for (const QString& t : c.NaoContem) EXPECT_FALSE(w.Xml.contains(t)) << t.toStdString();
      // The schema requires a signature, so a signed copy is validated, while the fragments are
      // searched in the unsigned text.
      const QStringList erros = SchemaErrors(Assinado(w.Xml, n->ChaveDeAcesso()).toUtf8(), Esquema(v));
      EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString() << "\n" << w.Xml.toStdString();
      EXPECT_EQ(Vazios(w.Xml), QStringList());
      auto r = Relida(w.Xml);
      // The document is read into a second note and compared with the changed one, so each
      // accepted row also exercises the reader, beyond the fragments that the row lists.
      ConfereLeitura(*n, *r, v);
    }
  }
}

}  // namespace EscritorV310V200Teste
