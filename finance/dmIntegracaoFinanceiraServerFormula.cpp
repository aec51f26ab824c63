// The titles of a vehicle's costing formula: the lines of the formula that ask for a payable or a
// receivable when the vehicle is sold (bonuses, commissions, the reserve fund) become titles of
// the sales note, posted through the title; per-unit bonus lines give one title per group of the
// vehicle library's bonus records.
#include <exception>
#include <stdexcept>

#include "core/Aplicacao.h"
#include "finance/dmIntegracaoContabilServer.h"
#include "finance/dmIntegracaoFinanceiraServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SQLDataSet.h"
#include "util/QelUtils.h"
#include "vehicles/dmVeiculoCompartilhadoServer.h"

namespace {

// The columns of a formula line common to both sets (aliases: the note MC, its vehicle line MV,
// the vehicle V, its follow-up card FS, the formula line FL, the customer C).
const char* const kColunasFormula =
    "MV.VEICULO, V.CHASSI, FS.MODELO, FS.EDICAO, FS.PACOTE, FS.ANO_FABRICACAO, FS.ANO_MODELO, FS.PORTAS, "
    "V.DTA_FAT_FABRICA, V.DTA_VENDA, V.EMPRESA, FL.GRUPO_BONUS, FL.GERAR_TITULO, FL.PREVISAO, FL.TIPO_VECTO, "
    "FL.DIAS_VECTO, FL.CLIENTE, FL.ORIGEM, FL.TIPO_VALOR, FL.INCIDENCIA, FL.TITULO_INDIVIDUAL_BONUS, "
    "FL.EXCLUI_TITULO_NA_DEVOLUCAO, FL.FORMULA, FL.LINHA_FORMULA, FL.REFERENCIA, FL.GERAR_TITULO_VALOR_NEGATIVO, "
    "MC.OPERACAO, MC.DEPARTAMENTO, MC.USUARIO, MC.NUMERO_NOTA_FISCAL, MC.CONTATO, MC.DTA_ENTRADA_SAIDA, C.NOME, "
    "PF.CPF, PJ.CGC, ";

// The inner joins decide which notes yield lines: the transaction type must have subtype 'N' and
// the note must have at least one vehicle line whose vehicle exists. The follow-up card and the
// customer tables are left joined, so a vehicle without a card or a customer without a CPF or CGC
// row still gets its titles, with those columns null.
const char* const kOrigemFormula =
    "from FAT_MOVIMENTO_CAPA MC join FAT_TIPO_TRANSACAO TT on TT.TIPO_TRANSACAO = MC.TIPO_TRANSACAO and "
    "TT.SUBTIPO_TRANSACAO = 'N' join FAT_MOVIMENTO_VEICULO MV on MV.EMPRESA = MC.EMPRESA and MV.REVENDA = "
    "MC.REVENDA and MV.NUMERO_NOTA_FISCAL = MC.NUMERO_NOTA_FISCAL and MV.SERIE_NOTA_FISCAL = MC.SERIE_NOTA_FISCAL "
    "and MV.TIPO_TRANSACAO = MC.TIPO_TRANSACAO and MV.CONTADOR = MC.CONTADOR join VEI_VEICULO V on V.EMPRESA = "
    "MV.EMPRESA and V.VEICULO = MV.VEICULO left join OFI_FICHA_SEGUIMENTO FS on FS.EMPRESA = V.EMPRESA and "
    "FS.CHASSI = V.CHASSI left join FAT_CLIENTE C on C.CLIENTE = MC.CLIENTE left join FAT_PESSOA_FISICA PF on "
    "PF.CLIENTE = MC.CLIENTE left join FAT_PESSOA_JURIDICA PJ on PJ.CLIENTE = MC.CLIENTE ";

}  // namespace

// Turns the bonus text into one total per group. Records are separated by "§" and fields by ";":
// field 2 is the group key, 3 the notice number, 4 the value. For example
// "x;10;A1;100§x;10;A2;50§x;11;B1;30" gives two groups, 150 with "A1, A2" and 30 with "B1". Only
// neighbouring records are joined, so the text has to arrive ordered by key; a key that comes back
// later opens a second group.
std::vector<TdmIntegracaoFinanceiraServer::TGrupoBonus> TdmIntegracaoFinanceiraServer::AgrupaBonusFormula(
    const QString& Texto) {
  std::vector<TGrupoBonus> grupos;
  const QStringList registros = Texto.split(QStringLiteral("§"));
  QString chave;
  TGrupoBonus atual;
  bool aberto = false;
  for (int i = 0; i < registros.size(); ++i) {
    const QString registro = registros[i].trimmed();
    // An empty record ends the reading, which covers the tail left by a closing "§". An empty text
    // splits into one empty record, so it returns no groups and the formula line produces no
    // title.
    if (registro.isEmpty()) break;
    const QStringList campos = registro.split(u';');
    // Field numbers count from 1, so campo(4) reads campos[3]. A record with fewer fields gives an
    // empty string instead of reading past the end of the list.
    const auto campo = [&](int n) { return n - 1 < campos.size() ? campos[n - 1].trimmed() : QString(); };
    QString k = campo(2);
    // A record without a key must stand alone. Its made-up key, such as "3§" for the third record,
    // differs for each position and cannot equal a real key, because the split has removed every
    // "§" from the fields.
    if (k.isEmpty()) k = QString::number(i + 1) + QStringLiteral("§");
    double valor = 0;
    // A value that is missing or not a number counts as zero; the record still takes part in its
    // group and its notice number is still listed.
    if (!TryStrToFloat(campo(4), valor)) valor = 0;
    // The key has changed, so the running group is complete. It is stored and the accumulator
    // cleared before this record is added; otherwise the new group would start with the old total
    // and notices.
    if (aberto && k != chave) {
      grupos.push_back(atual);
      atual = TGrupoBonus();
    }
    chave = k;
    aberto = true;
    atual.Valor += valor;
    if (!campo(3).isEmpty())
      atual.Comunicados += (atual.Comunicados.isEmpty() ? QString() : QStringLiteral(", ")) + campo(3);
  }
  // The last group only when it sums to something.
  if (aberto && atual.Valor != 0) grupos.push_back(atual);
  return grupos;
}

// Entry for a sales note. It loads all title lines of the financial operation into
// cdsInformacaoFormula and then handles them one by one. The methods below it take the line's data
// from the current row of that dataset, not from parameters, so nothing called inside the loop may
// reload it or move its cursor.
void TdmIntegracaoFinanceiraServer::GeraTitulosFormulaVeiculo(int Empresa, int Revenda, int FatOperacao,
                                                              const QString& BancoDados, TSQLConnection* /*Conexao*/,
                                                              TDBXCallback* cbPfMensagem) {
  // 1. The costing entries of the note's vehicles and the lines of their reserve fund.
  const QString valorCusteio = QStringLiteral("case when FL.TIPO_VALOR = 'H' then VC.VAL_HISTORICO else VC.VAL_PRESENTE end");
  // The filter lets a negative value through only when the formula line allows it with 'S'. Zero
  // and null values fail both comparisons, so those lines never reach the title code.
  const QString sinal = QStringLiteral("(%1 > 0 or (%1 < 0 and FL.GERAR_TITULO_VALOR_NEGATIVO = 'S'))");
  // The first half reads the costing entries, the second the reserve fund of the note. The second
  // puts the fund in both value columns, so TIPO_VALOR makes no difference there, and uses the
  // line's own customer as CLIENTE_FI. Both halves must keep the same columns in the same order.
  // The sort goes by position: 1 is VEICULO, 23 FORMULA and 24 LINHA_FORMULA, so a column inserted
  // earlier in kColunasFormula means renumbering the sort.
  CarregaCds(
      *cdsInformacaoFormula,
      QStringLiteral("select %1 VC.CLIENTE_FI, MC.CLIENTE as CLIENTE_PROPOSTA, VC.VAL_HISTORICO, VC.VAL_PRESENTE, "
                     "MC.REVENDA_COMPROMISSO %2 join VEI_VEICULO_CUSTEIO VC on VC.EMPRESA = V.EMPRESA and VC.VEICULO = "
                     "V.VEICULO join VEI_FORMULA_LINHA FL on FL.EMPRESA = VC.EMPRESA and FL.FORMULA = VC.FORMULA and "
                     "FL.LINHA_FORMULA = VC.LINHA_FORMULA where MC.EMPRESA = :EMPRESA and MC.REVENDA = :REVENDA and "
                     "MC.FATOPERACAO = :FATOPERACAO and FL.TIPO_TRANSACAO = TT.TIPO and %3 and FL.GERAR_TITULO in "
                     "('P', 'R') union all select %1 FL.CLIENTE as CLIENTE_FI, MC.CLIENTE as CLIENTE_PROPOSTA, "
                     "MC.VAL_FUNDO_RESERVA, MC.VAL_FUNDO_RESERVA, MC.REVENDA_COMPROMISSO %2 join VEI_FORMULA_LINHA FL "
                     "on FL.EMPRESA = V.EMPRESA and FL.FORMULA = V.FORMULA and FL.INCIDENCIA = '(' and FL.TIPO = 'B' "
                     "and FL.STATUS = 'A' where MC.EMPRESA = :EMPRESA and MC.REVENDA = :REVENDA and MC.FATOPERACAO = "
                     ":FATOPERACAO and FL.TIPO_TRANSACAO = TT.TIPO and %4 and FL.GERAR_TITULO in ('P', 'R') order by "
                     "1, 23, 24")
          .arg(QLatin1String(kColunasFormula), QLatin1String(kOrigemFormula), sinal.arg(valorCusteio),
               sinal.arg(QStringLiteral("MC.VAL_FUNDO_RESERVA"))),
      {Empresa, Revenda, FatOperacao});
  TClientDataSet& f = *cdsInformacaoFormula;
  // 2. Each line.
  for (f.First(); !f.Eof(); f.Next())
    EscreveLinhaFormula(Empresa, Revenda, FatOperacao, BancoDados, cbPfMensagem, QStringLiteral("V"), true);
}

// Handles the current row of cdsInformacaoFormula for both kinds of sale: Tipo is "V" for a note
// and "D" for a direct sale. GERAR_TITULO picks the direction, 'R' for a receivable and anything
// else for a payable; both queries admit only 'P' and 'R'.
void TdmIntegracaoFinanceiraServer::EscreveLinhaFormula(int Empresa, int Revenda, int FatOperacao,
                                                       const QString& BancoDados, TDBXCallback* cbPfMensagem,
                                                       const QString& Tipo, bool TrocaSinal) {
  TClientDataSet& f = *cdsInformacaoFormula;
  const bool receber = Txt(f, "GERAR_TITULO") == u"R";
  const auto escreve = [&](double valor, const QString& complemento) {
    if (receber)
      GeraTituloReceberFormula(Empresa, Revenda, FatOperacao, BancoDados, valor, cbPfMensagem, Tipo, complemento);
    else
      GeraTituloPagarFormula(Empresa, Revenda, FatOperacao, BancoDados, valor, cbPfMensagem, Tipo, complemento);
  };
  // The catch sits around a single line, so an exception is recorded with the line, formula and
  // vehicle, and the caller's loop can go on to the next row. Within a bonus line, an exception in
  // one group's title skips the groups after it.
  try {
    // Only a per-unit line that also asks for individual titles is split by bonus group. Its
    // amounts come from the bonus records, so the costing value merely got the row through the
    // query and is not used in the titles.
    if (Txt(f, "INCIDENCIA") == u"U" && Txt(f, "TITULO_INDIVIDUAL_BONUS") == u"S") {
      if (!dmVeiculoCompartilhadoServer) throw std::runtime_error("módulo de veículos não criado");
      // The vehicle library takes the dates as text; a null date is passed as an empty string
      // rather than as a formatted zero date.
      const auto data = [&](const char* c) { return Nulo(f, c) ? QString() : DateToStr(Dta(f, c)); };
      const QString texto = dmVeiculoCompartilhadoServer->BuscaDadosBonus(
          Txt(f, "VEICULO"), Txt(f, "CHASSI"), Txt(f, "MODELO"), Txt(f, "EDICAO"), Txt(f, "PACOTE"),
          data("DTA_FAT_FABRICA"), data("DTA_VENDA"), Int(f, "EMPRESA"), Int(f, "ANO_FABRICACAO"),
          Int(f, "ANO_MODELO"), Int(f, "PORTAS"), Txt(f, "GRUPO_BONUS"), 4);
      // Each group becomes its own title, with its notice numbers added to the history. Every one
      // of these calls advances the installment counter, so the groups get different duplicate
      // numbers.
      for (const TGrupoBonus& g : AgrupaBonusFormula(texto)) escreve(g.Valor, g.Comunicados);
    } else {
      // The choice between historic and present value must match the CASE in the queries;
      // otherwise the value tested by the filter would not be the value written to the title.
      double valor = Txt(f, "TIPO_VALOR") == u"H" ? Num(f, "VAL_HISTORICO") : Num(f, "VAL_PRESENTE");
      // A note line of -150 marked 'S' becomes a title of 150. The direction is not swapped: a
      // payable line stays a payable.
      if (TrocaSinal && Txt(f, "GERAR_TITULO_VALOR_NEGATIVO") == u"S" && valor < 0) valor = -valor;
      escreve(valor, QString());
    }
  } catch (const std::exception& e) {
    Falha(QStringLiteral("Falha ao gerar o título da linha %1 da fórmula %2 do veículo %3: %4")
              .arg(Txt(f, "LINHA_FORMULA"), Txt(f, "FORMULA"), Txt(f, "VEICULO"), QString::fromUtf8(e.what())));
  }
}

// Entry for a direct sale, which starts from a proposal instead of a sales note. It sets up the
// run itself (callback, date, connection), loads the same dataset with the column names the title
// code expects, and creates the financial operation that a note would already have.
bool TdmIntegracaoFinanceiraServer::PegaInformacaoFormulaVD(int Empresa, int Revenda, int Proposta, int Usuario,
                                                            const QString& DataProcessamento,
                                                            const QString& BancoDados, TSQLConnection* Conexao,
                                                            TDBXCallback* cbPfMensagem) {
  FCallback = cbPfMensagem;
  IniciaExecucao();
  // A blank or invalid date text gives 0, and then the application's processing date is used when
  // there is an application object. DataAtual must be set before the lines are handled, since it
  // goes into the operation, the reference due dates and the change date of the titles.
  DataAtual = StrToDateDef(DataProcessamento.trimmed(), 0);
  if (DataAtual <= 0 && Aplicacao) DataAtual = Aplicacao->DataProcessamento();
  // 1. Every dataset on the call's connection, as the integration entry does.
  TSQLConnection* anterior = FConexao;
  // This has to happen before the first query, so that reads and writes run on the caller's
  // connection. Without a given connection the current one stays in use.
  if (Conexao) {
    FConexao = Conexao;
    for (int i = 0; i < ComponentCount(); ++i)
      if (auto* ds = dynamic_cast<TSQLDataSet*>(Components(i))) ds->SetSQLConnection(Conexao);
  }
  try {
    // 2. The direct sale's lines: the proposal's vehicle, its costing entries of a positive value
    // that ask for a title; no transaction kind.
    const QString valorCusteio =
        QStringLiteral("case when FL.TIPO_VALOR = 'H' then VC.VAL_HISTORICO else VC.VAL_PRESENTE end");
    // OPERACAO and REVENDA_COMPROMISSO do not exist for a direct sale and are selected as typed
    // nulls, and the sale date stands in for DTA_ENTRADA_SAIDA, so that the title code can read
    // the same names as for a note. The values follow the order in which the parameter names first
    // appear, which is why Usuario, used in the select list, comes before Empresa.
    CarregaCds(
        *cdsInformacaoFormula,
        QStringLiteral(
            "select V.VEICULO, V.CHASSI, FS.MODELO, FS.EDICAO, FS.PACOTE, FS.ANO_FABRICACAO, FS.ANO_MODELO, "
            "FS.PORTAS, V.DTA_FAT_FABRICA, V.DTA_VENDA, V.EMPRESA, FL.GRUPO_BONUS, FL.GERAR_TITULO, FL.PREVISAO, "
            "FL.TIPO_VECTO, FL.DIAS_VECTO, FL.CLIENTE, FL.ORIGEM, FL.TIPO_VALOR, FL.INCIDENCIA, "
            "FL.TITULO_INDIVIDUAL_BONUS, FL.EXCLUI_TITULO_NA_DEVOLUCAO, FL.FORMULA, FL.LINHA_FORMULA, FL.REFERENCIA, "
            "cast(null as integer) as OPERACAO, V.DEPARTAMENTO, cast(:USUARIO as integer) as USUARIO, "
            "V.NUMERO_NOTA_VENDA_DIRETA as NUMERO_NOTA_FISCAL, P.CONTATO, V.DTA_VENDA as DTA_ENTRADA_SAIDA, C.NOME, "
            "PF.CPF, PJ.CGC, VC.CLIENTE_FI, CT.CLIENTE as CLIENTE_PROPOSTA, VC.VAL_HISTORICO, VC.VAL_PRESENTE, "
            "cast(null as integer) as REVENDA_COMPROMISSO from VEI_PROPOSTA P join VEI_VEICULO V on V.EMPRESA = "
            "P.EMPRESA and V.VEICULO = P.VEICULO left join CAC_CONTATO CT on CT.EMPRESA = P.EMPRESA and CT.REVENDA = "
            "P.REVENDA and CT.CONTATO = P.CONTATO left join OFI_FICHA_SEGUIMENTO FS on FS.EMPRESA = V.EMPRESA and "
            "FS.CHASSI = V.CHASSI join VEI_VEICULO_CUSTEIO VC on VC.EMPRESA = V.EMPRESA and VC.VEICULO = V.VEICULO "
            "join VEI_FORMULA_LINHA FL on FL.EMPRESA = VC.EMPRESA and FL.FORMULA = VC.FORMULA and FL.LINHA_FORMULA = "
            "VC.LINHA_FORMULA left join FAT_CLIENTE C on C.CLIENTE = CT.CLIENTE left join FAT_PESSOA_FISICA PF on "
            "PF.CLIENTE = CT.CLIENTE left join FAT_PESSOA_JURIDICA PJ on PJ.CLIENTE = CT.CLIENTE where P.EMPRESA = "
            ":EMPRESA and P.REVENDA = :REVENDA and P.PROPOSTA = :PROPOSTA and %1 > 0 and FL.GERAR_TITULO in ('P', "
            "'R') order by VC.FORMULA, VC.LINHA_FORMULA")
            .arg(valorCusteio),
        {Usuario, Empresa, Revenda, Proposta});
    TClientDataSet& f = *cdsInformacaoFormula;
    // 3. The new financial operation the titles hang on.
    f.First();
    // The operation is created only when there is at least one line, so a proposal without title
    // lines leaves no empty financial operation behind. All titles of the proposal share this one
    // number.
    if (!f.Eof()) {
      const int operacao = CriaOperacaoFinanceira(Empresa, Revenda, BancoDados, Usuario, DataAtual, cbPfMensagem);
      // 4. Each line, with no sign change.
      for (f.First(); !f.Eof(); f.Next()) EscreveLinhaFormula(Empresa, Revenda, operacao, BancoDados, cbPfMensagem,
                                                               QStringLiteral("D"), false);
    }
  } catch (const std::exception& e) {
    // This catches what fails outside a single line, such as the query or the creation of the
    // operation. Because the exception stops here, the closing of the dataset and the return to
    // the previous connection below still run.
    Falha(QStringLiteral("Falha nos títulos da fórmula de custeio da proposta %1: %2")
              .arg(Proposta)
              .arg(QString::fromUtf8(e.what())));
  }
  cdsInformacaoFormula->Close();
  FConexao = anterior;
  // 5. The lines were handled: failures of a title are in Erro.
  return true;
}

// The payable and receivable methods differ only in the flag they pass on; the rules for both live
// in GeraTituloFormula.
void TdmIntegracaoFinanceiraServer::GeraTituloPagarFormula(int Empresa, int Revenda, int FatOperacao,
                                                           const QString& BancoDados, double Valor,
                                                           TDBXCallback* cbPfMensagem, const QString& Tipo,
                                                           const QString& Complemento) {
  GeraTituloFormula(true, Empresa, Revenda, FatOperacao, BancoDados, Valor, cbPfMensagem, Tipo, Complemento);
}

void TdmIntegracaoFinanceiraServer::GeraTituloReceberFormula(int Empresa, int Revenda, int FatOperacao,
                                                             const QString& BancoDados, double Valor,
                                                             TDBXCallback* cbPfMensagem, const QString& Tipo,
                                                             const QString& Complemento) {
  GeraTituloFormula(false, Empresa, Revenda, FatOperacao, BancoDados, Valor, cbPfMensagem, Tipo, Complemento);
}

// Builds, inserts and posts one title from the current formula row. The order matters: number and
// duplicate, due date, history and accounting reference are all settled before the insert, so a
// missing reference leaves no title, and the posting comes last because it refers to the title by
// its number and duplicate.
void TdmIntegracaoFinanceiraServer::GeraTituloFormula(bool Pagar, int Empresa, int Revenda, int FatOperacao,
                                                      const QString& /*BancoDados*/, double Valor,
                                                      TDBXCallback* cbPfMensagem, const QString& Tipo,
                                                      const QString& Complemento) {
  TClientDataSet& f = *cdsInformacaoFormula;
  const QString tipoTitulo = Pagar ? QStringLiteral("CP") : QStringLiteral("CR");
  // True for titles that belong to a sales note. It decides whether the vehicle category is looked
  // up, whether FATOPERACAO is filled and which operation number is stored; a direct sale ("D")
  // takes the other path in all three.
  const bool daNota = Tipo == u"N" || Tipo == u"V";
  // 1, 2. The customer and the installment.
  ++ParcelasProcessadas;
  // The customer is taken from the first source that is not zero: the costing entry, then the
  // formula line, then the customer of the note or proposal.
  int cliente = Int(f, "CLIENTE_FI") != 0 ? Int(f, "CLIENTE_FI") : Int(f, "CLIENTE");
  if (cliente == 0) cliente = Int(f, "CLIENTE_PROPOSTA");
  int titulo = Int(f, "NUMERO_NOTA_FISCAL");
  // A receivable of a note takes an invoice number from the sequence unless NotaFiscalFatura is
  // 'S'. The number is drawn for the first installment, or when none is held yet, and kept in
  // sPvFatura so that later receivables share it and differ by duplicate. Payables and direct
  // sales keep the note number.
  if (!Pagar && NotaFiscalFatura != u'S' && Tipo != u"D") {
    if (ParcelasProcessadas <= 1 || sPvFatura.isEmpty())
      sPvFatura = QString::number(ProximoNumero(Empresa, Revenda, QStringLiteral("FIN_TITULO"), QStringLiteral("FATURA")));
    titulo = sPvFatura.toInt();
  }
  // Moves the counter on until the duplicate is free for this title number, type and customer.
  // With the counter at 1 and "01" and "02" already stored, it stops at 3 and the title gets "03".
  // The counter is a member, so the next title continues from there.
  while (Escalar(QStringLiteral("select count(*) from FIN_TITULO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                                "TITULO = :TITULO and DUPLICATA = :DUPLICATA and TIPO = :TIPO and CLIENTE = :CLIENTE"),
                 {Empresa, Revenda, titulo, CompletaZerosEsquerda(ParcelasProcessadas, 2), tipoTitulo, cliente})
             .toInt() > 0)
    ++ParcelasProcessadas;
  const QString duplicata = CompletaZerosEsquerda(ParcelasProcessadas, 2);
  // 3. The vehicle of the note.
  QVariant tipoItem = NuloTexto(), categoria = NuloInt();
  // For a direct sale the item type and category stay null. For a note they are filled only when
  // the operation leads to a vehicle.
  if (daNota) {
    TSQLDataSet& v = Abre(*sdsAuxA,
                          QStringLiteral("select first 1 V.CATEGORIA_VEICULO from FAT_MOVIMENTO_CAPA MC join "
                                         "FAT_MOVIMENTO_VEICULO MV on MV.EMPRESA = MC.EMPRESA and MV.REVENDA = "
                                         "MC.REVENDA and MV.NUMERO_NOTA_FISCAL = MC.NUMERO_NOTA_FISCAL and "
                                         "MV.SERIE_NOTA_FISCAL = MC.SERIE_NOTA_FISCAL and MV.TIPO_TRANSACAO = "
                                         "MC.TIPO_TRANSACAO and MV.CONTADOR = MC.CONTADOR join VEI_VEICULO V on "
                                         "V.EMPRESA = MV.EMPRESA and V.VEICULO = MV.VEICULO where MC.EMPRESA = :EMPRESA "
                                         "and MC.REVENDA = :REVENDA and MC.FATOPERACAO = :FATOPERACAO"),
                          {Empresa, Revenda, FatOperacao});
    if (!v.Eof()) {
      tipoItem = QStringLiteral("V");
      categoria = ValorOuNulo(v, "CATEGORIA_VEICULO");
    }
    v.Close();
  }
  // 4. The due date.
  TDateTime vencimento;
  // Type 'R' takes the due date from a reference that the vehicle library resolves for this
  // formula line and DataAtual. Other types are calculated from the number of days and the note's
  // date. The exception for a missing vehicle module is caught in EscreveLinhaFormula, before
  // anything is inserted.
  if (Txt(f, "TIPO_VECTO") == u"R") {
    if (!dmVeiculoCompartilhadoServer) throw std::runtime_error("módulo de veículos não criado");
    dmVeiculoCompartilhadoServer->LerVeiculo(Empresa, Txt(f, "VEICULO"), false);
    vencimento = dmVeiculoCompartilhadoServer->BuscaReferencia(Txt(f, "VEICULO"), Txt(f, "FORMULA"), Empresa,
                                                               Int(f, "LINHA_FORMULA"), DataAtual);
  } else {
    vencimento = CalculaDataVencimento(Txt(f, "TIPO_VECTO"), Int(f, "DIAS_VECTO"), Dta(f, "DTA_ENTRADA_SAIDA"));
  }
  // 5. The history.
  QString documento;
  // A CPF takes precedence over a CGC; with neither, the document part of the history stays empty.
  if (!Txt(f, "CPF").isEmpty())
    documento = FormataCPF(Txt(f, "CPF"));
  else if (!Txt(f, "CGC").isEmpty())
    documento = FormataCNPJ(Txt(f, "CGC"));
  // The last four texts go into a single arg call, which replaces them in one pass. With separate
  // calls, a customer name containing something like "%5" would be taken for a placeholder.
  QString historico = QStringLiteral("LANCAMENTO REF. NOTA(S) FISCAL(IS) : %1 OPERACAO: %2  CLIENTE: %3-%4  VEICULO: "
                                     "%5  CHASSI: %6")
                          .arg(Txt(f, "NUMERO_NOTA_FISCAL"))
                          .arg(FatOperacao)
                          .arg(documento, Txt(f, "NOME"), Txt(f, "VEICULO"), Txt(f, "CHASSI"));
  if (!Complemento.isEmpty()) historico += QStringLiteral(" NR. COMUNICADO(S) DA FÁBRICA: ") + Complemento;
  // 6.
  ValorTotal = Valor;
  // 7. Origin and cross reference.
  QString origem;
  // The origin comes back as text, and the word "null" means there is none. It has to be tested
  // before toInt: it becomes -1 for the reference search and a database null in the insert.
  RetornaOrigemValida(Empresa, Revenda, Txt(f, "ORIGEM"), origem);
  int revendaRef = Revenda;
  QString mensagem;
  const int ref = BuscaRefCruzadaContabil(Empresa, Revenda, -1, -1, origem == u"null" ? -1 : origem.toInt(),
                                          tipoTitulo, QStringLiteral("LC"), QStringLiteral("S"), revendaRef, mensagem,
                                          cbPfMensagem, true, Pagar ? QString() : QStringLiteral("R"));
  // A title without an accounting cross reference is not written. The failure is recorded and the
  // method returns normally, so the remaining lines or bonus groups are still handled.
  if (ref == -1) {
    Falha(QStringLiteral("Título %1 %2-%3 da fórmula de custeio sem referência cruzada contábil: %4")
              .arg(tipoTitulo)
              .arg(titulo)
              .arg(duplicata, mensagem));
    return;
  }
  // 8. The title and its posting.
  const int operacao = daNota && !Nulo(f, "OPERACAO") ? Int(f, "OPERACAO") : FatOperacao;
  // A null forecast flag counts as 'N', and only the first character is kept. The insert stores it
  // for payables only; receivables get null there.
  const QString previsao = Nulo(f, "PREVISAO") ? QStringLiteral("N") : Txt(f, "PREVISAO").left(1);
  // The values are matched to the parameter names in order of first appearance: DTA_EMISSAO occurs
  // twice in the statement, for issue and accounting date, but is given once. A new column needs
  // its value at the same place in the list. FATOPERACAO is null for a direct sale, whose
  // operation number goes into OPERACAO. When Grava returns false the method ends, so no posting
  // is made for a title that was not stored.
  if (!Grava(QStringLiteral("insert into FIN_TITULO (EMPRESA, REVENDA, TIPO, TIPO_COBRANCA, AUTORIZACAO, STATUS, "
                            "FATOPERACAO, REVENDA_COMPROMISSO, TITULO, DUPLICATA, CLIENTE, OPERACAO, IMPRESSAO, "
                            "DEPARTAMENTO, USUARIO, DTA_EMISSAO, DTA_CONTABIL, DTA_VENCIMENTO, PAGAR_RECEBER, HISTORICO, "
                            "VAL_TITULO, BANCO, PREVISAO, ORIGEM, REVENDA_REFCRUZADA, REFCRUZADA, "
                            "EXCLUI_TITULO_NA_DEVOLUCAO, ORIGEM_FORMULA_CUSTEIO, DTA_ULTIMA_ALTERACAO, TIPO_ITEM, "
                            "CATEGORIA) values (:EMPRESA, :REVENDA, :TIPO, 'S', 'S', 'EM', :FATOPERACAO, "
                            ":REVENDA_COMPROMISSO, :TITULO, :DUPLICATA, :CLIENTE, :OPERACAO, :IMPRESSAO, :DEPARTAMENTO, "
                            ":USUARIO, :DTA_EMISSAO, :DTA_EMISSAO, :DTA_VENCIMENTO, :PAGAR_RECEBER, :HISTORICO, "
                            ":VAL_TITULO, null, :PREVISAO, :ORIGEM, :REVENDA_REFCRUZADA, :REFCRUZADA, :EXCLUI, "
                            ":ORIGEM_FORMULA, :DTA_ULTIMA_ALTERACAO, :TIPO_ITEM, :CATEGORIA)"),
             {Empresa, Revenda, tipoTitulo, daNota ? QVariant(FatOperacao) : NuloInt(),
              ValorOuNulo(f, "REVENDA_COMPROMISSO"), titulo, duplicata, cliente, operacao,
              Pagar ? NuloTexto() : QVariant(QStringLiteral("N")), ValorOuNulo(f, "DEPARTAMENTO"),
              ValorOuNulo(f, "USUARIO"), DataSQL(Dta(f, "DTA_ENTRADA_SAIDA")), DataSQL(vencimento),
              Pagar ? QStringLiteral("P") : QStringLiteral("R"), historico, Arredonda2(Valor),
              Pagar ? QVariant(previsao) : NuloTexto(), origem == u"null" ? NuloInt() : QVariant(origem.toInt()),
              revendaRef, ref, ValorOuNulo(f, "EXCLUI_TITULO_NA_DEVOLUCAO"), ValorOuNulo(f, "INCIDENCIA"),
              DataSQL(DataAtual), tipoItem, categoria},
             QStringLiteral("o título %1 %2-%3 da fórmula de custeio").arg(tipoTitulo).arg(titulo).arg(duplicata)))
    return;
  // A missing accounting module is reported in the same way as a refused posting. The title is
  // identified by the same number and duplicate that were inserted, and the posting is dated with
  // the note's date, not with DataAtual.
  if (!dmIntegracaoContabilServer ||
      !dmIntegracaoContabilServer->LancaContabilidade(
          QStringLiteral("L"), sdsCondicoesNota->SQLConnection(), Empresa, Revenda, operacao, operacao,
          Int(f, "USUARIO"), cbPfMensagem, QStringLiteral("null"), DateToStr(Dta(f, "DTA_ENTRADA_SAIDA")), 0,
          duplicata, 0, QString::number(titulo)))
    Falha(QStringLiteral("Falha na contabilização do título %1 %2-%3 da fórmula de custeio.")
              .arg(tipoTitulo)
              .arg(titulo)
              .arg(duplicata));
}
