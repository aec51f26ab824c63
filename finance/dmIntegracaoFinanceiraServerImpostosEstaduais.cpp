// The state-tax payables of a new note: DIFAL shares, FCP, ICMS paid in advance, retained ICMS to
// collect and Funrural, each a payable "CP" of the note's number to the billing supplier of the
// state register, posted through the title. One generator and one writer shape for the family;
// the members differ by the table below.
#include <cmath>

#include "core/Aplicacao.h"
#include "finance/dmIntegracaoContabilServer.h"
#include "finance/dmIntegracaoFinanceiraServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SQLDataSet.h"
#include "util/MessageCallback.h"

namespace {

using TImposto = TdmIntegracaoFinanceiraServer::TImpostoEstadual;

// One value of a member: its note column (an expression over MC), its histories and message.
struct TValorImpostoEstadual {
  // The alias the value gets in the working query (V1, V2, V3), by which the generator reads it
  // back; the real note columns are in Expressao.
  const char* Coluna;
  // Goes into the SQL twice, once in the select list and once in the filter, each time inside
  // coalesce(..., 0), so a null result counts as no tax.
  const char* Expressao;
  // Both histories are prefixes: the writer appends the note number and the operation. They are
  // converted as Latin-1, unlike the messages, which are read as UTF-8.
  const char* HistoricoSaida;
  const char* HistoricoEntrada;
};

// One tax of the family as data: when it applies, where its parameters are, what it tells the user
// and which values it turns into titles. A new tax also needs its dataset in CdsImpostoEstadual.
struct TMembroImpostoEstadual {
  TImposto Membro;
  const char* Nome;
  const char* Flag;          // the generation condition over PA
  const char* Origem;        // member columns of FIN_PARAMETRO (null: none)
  const char* Banco;
  const char* Transacao;
  // Null also tells the writer to leave both GRUPO and TRANSACAO out of the insert.
  const char* Grupo;
  // Carries a single %s, which the generator replaces with the state's UF.
  const char* MensagemFornecedor;
  const char* ErroOrigem;
  // The order matters: the generator takes index 1 of DIFAL as the destination share.
  std::vector<TValorImpostoEstadual> Valores;
};

const char* const kM1Imposto =
    "O Fornecedor para Faturamento de ICMS ST (campo \"Fornecedor Faturamento ICMS ST\") não está definido no Cadastro "
    "de Estados para a UF \"%s\" e não será possível gerar o título a pagar.";
const char* const kM2Imposto =
    "O Fornecedor para Faturamento de FCP (campo \"Fornecedor Faturamento FCP\") não está definido no Cadastro de "
    "Estados para a UF \"%s\" e não será possível gerar o título a pagar.";
const char* const kM3Imposto =
    "O Fornecedor para Faturamento de ICMS Retido a Recolher não está definido no Cadastro de Estados para a UF \"%s\" "
    "e não será possível gerar o título a pagar.";
const char* const kM4Imposto =
    "O Fornecedor para Faturamento de FUNRURAL (campo \"Fornecedor Faturamento ICMS ST\") não está definido no "
    "Cadastro de Estados para a UF \"%s\" e não será possível gerar o título a pagar.";
const char* const kE1Imposto =
    "É necessário informar uma origem no campo [Origem ICMS ST / NF Saída], da aba [Geração de Títulos de ICMS ST] nos "
    "parâmetros do Financeiro";
const char* const kE2Imposto =
    "É necessário informar uma origem no campo [Origem  / NF Entrada], da aba [Geração de Títulos ANTECIPAÇÃO] nos "
    "parâmetros do Financeiro";
const char* const kE3Imposto =
    "É necessário informar uma origem no campo [Origem / NF Entrada], da aba [Geração de Títulos Retido a Recolher] nos "
    "parâmetros do Financeiro";

// Built once on first use and kept for the life of the program, so references into it stay valid.
// The DIFAL histories are more than display text: the writer searches FIN_TITULO for "VALOR DE
// DIFAL DA(S) NOTA(S) FISCAL(IS)" to find shares already written. Rewording them here without
// changing that search would let a second run write the shares again.
const std::vector<TMembroImpostoEstadual>& MembrosImpostoEstadual() {
  static const std::vector<TMembroImpostoEstadual> membros{
      {TImposto::DIFAL, "DIFAL", "PA.GERA_TITULO_PAGAR_DIFAL = 'S'", "ORIGEM_DIFAL", "BANCO_DIFAL", "TRANSACAO_DIFAL",
       "GRUPO_DIFAL", kM1Imposto, kE1Imposto,
       {{"V1", "MC.VAL_ICMS_PARTIL_UF_REM", "LANCAMENTO REF. AO VALOR DE DIFAL DA(S) NOTA(S) FISCAL(IS): ",
         "LANCAMENTO REF. A DIF. DE VALOR DE DIFAL DA(S) NOTA(S) FISCAL(IS): "},
        {"V2", "MC.VAL_ICMS_PARTIL_UF_DEST", "LANCAMENTO REF. AO VALOR DE DIFAL DA(S) NOTA(S) FISCAL(IS): ",
         "LANCAMENTO REF. A DIF. DE VALOR DE DIFAL DA(S) NOTA(S) FISCAL(IS): "}}},
      {TImposto::FCP, "FCP", "PA.GERA_TITULO_PAGAR_FCP = 'S'", "ORIGEM_FCP", "BANCO_FCP", "TRANSACAO_FCP", "GRUPO_FCP",
       kM2Imposto, kE1Imposto,
       {{"V1", "MC.VAL_FCP_ST", "LANCAMENTO REF. AO VALOR FCP ST/FECOP DA(S) NOTA(S) FISCAL(IS): ",
         "LANCAMENTO REF. AO FCP ST/FECOP DA(S) NOTA(S) FISCAL(IS): "},
        {"V2", "MC.VAL_ICMS_COMB_POBREZA", "LANCAMENTO REF. AO VALOR FCP/FECOP DA(S) NOTA(S) FISCAL(IS): ",
         "LANCAMENTO REF. AO FCP/FECOP DA(S) NOTA(S) FISCAL(IS): "},
        {"V3", "case when PA.GERA_TIT_PAGAR_FCPST_ARECOLHER = 'S' then MC.VAL_FCP_ST_ARECOLHER end",
         "LANCAMENTO REF. AO VALOR FCP ST A RECOLHER DA(S) NOTA(S) FISCAL(IS): ",
         "LANCAMENTO REF. AO FCP ST A RECOLHER DA(S) NOTA(S) FISCAL(IS): "}}},
      {TImposto::ICMSAntecipado, "ICMS antecipado", "PA.GERA_TITULO_PAGAR_ICMS_ANTEC = 'S'", "ORIGEM_ICMS_ANTEC",
       "BANCO_ICMS_ANTEC", "TRANSACAO_ICMS_ANTEC", "GRUPO_ICMS_ANTEC", kM1Imposto, kE2Imposto,
       {{"V1", "MC.VAL_ICMS_ANTECIPADO", "LANCAMENTO REF. AO VALOR ICMS ANTECIPADO DA(S) NOTA(S) FISCAL(IS): ",
         "LANCAMENTO REF. AO ICMS ANTECIPADO DA(S) NOTA(S) FISCAL(IS): "}}},
      {TImposto::ICMSRetido, "ICMS retido a recolher",
       "PA.CALCGERA_TIT_ICMSST_NAO_DESTAC = 'S' and PA.GERA_TITULO_PAGAR_ICMS_RAR = 'S'", nullptr, nullptr, nullptr,
       nullptr, kM3Imposto, kE3Imposto,
       {{"V1", "MC.VALOR_ICMSRET_ARECOLHER",
         "LANCAMENTO REF. AO VALOR ICMS RETIDO A RECOLHER DA(S) NOTA(S) FISCAL(IS): ",
         "LANCAMENTO REF. AO ICMS RETIDO A RECOLHER DA(S) NOTA(S) FISCAL(IS): "}}},
      {TImposto::Funrural, "Funrural", "PA.GERA_TITULO_PAGAR_FUNRURAL = 'S'", "ORIGEM_FUNRURAL", "BANCO_FUNRURAL",
       "TRANSACAO_FUNRURAL", "GRUPO_FUNRURAL", kM4Imposto, kE1Imposto,
       {{"V1",
         "coalesce(MC.VAL_INSS_FUNRURAL, 0) + coalesce(MC.VAL_RAT_FUNRURAL, 0) + coalesce(MC.VAL_SENAR_FUNRURAL, 0)",
         "LANCAMENTO REF. AO VALOR DE FUNRURAL DA(S) NOTA(S) FISCAL(IS): ",
         "LANCAMENTO REF. A DIF. DE VALOR DE FUNRURAL DA(S) NOTA(S) FISCAL(IS): "}}},
  };
  return membros;
}

// A value missing from the table falls back to the first entry, DIFAL, so every enumerator needs
// its own row.
const TMembroImpostoEstadual& MembroImpostoEstadual(TImposto m) {
  for (const TMembroImpostoEstadual& x : MembrosImpostoEstadual())
    if (x.Membro == m) return x;
  return MembrosImpostoEstadual().front();
}

// A member without the column still selects a typed null under the same alias. The writer can then
// test Nulo on ORIGEM_IMPOSTO or BANCO_IMPOSTO for every member and take its fallback.
QString ColunaMembroImposto(const char* coluna) {
  return coluna ? QStringLiteral("PA.") + QLatin1String(coluna) : QStringLiteral("cast(null as integer)");
}

}  // namespace

// Generator and writer both find the working rows through this mapping, so they must be given the
// same member. DIFAL uses cdsInformacaoSTDif, which GeraTitulosICMSSTGNRE also loads: each load
// replaces the other's rows, so one must finish before the other starts.
TClientDataSet* TdmIntegracaoFinanceiraServer::CdsImpostoEstadual(TImpostoEstadual Membro) const {
  switch (Membro) {
    case TImpostoEstadual::DIFAL: return cdsInformacaoSTDif;
    case TImpostoEstadual::FCP: return cdsInformacaoFCP;
    case TImpostoEstadual::ICMSAntecipado: return cdsInformacaoICMSANTEC;
    case TImpostoEstadual::ICMSRetido: return cdsInformacaoICMSRAR;
    case TImpostoEstadual::Funrural: return cdsInformacaoFunrural;
  }
  return cdsInformacaoSTDif;
}

// Like the four entry points after it, returns true whatever happens; a failure shows in Erro,
// which the caller has to test.
bool TdmIntegracaoFinanceiraServer::GeraTitulosDIFAL(int Empresa, int Revenda, TDBXCallback* cbPfMensagem,
                                                     TSQLConnection* /*Conexao*/, const QString& BancoDados,
                                                     int FatOperacao) {
  GeraTitulosImpostoEstadual(TImpostoEstadual::DIFAL, Empresa, Revenda, cbPfMensagem, BancoDados, FatOperacao);
  return true;
}

bool TdmIntegracaoFinanceiraServer::GeraTitulosFCP(int Empresa, int Revenda, TDBXCallback* cbPfMensagem,
                                                   TSQLConnection* /*Conexao*/, const QString& BancoDados,
                                                   int FatOperacao) {
  GeraTitulosImpostoEstadual(TImpostoEstadual::FCP, Empresa, Revenda, cbPfMensagem, BancoDados, FatOperacao);
  return true;
}

bool TdmIntegracaoFinanceiraServer::GeraTitulosICMSAntecipado(int Empresa, int Revenda, TDBXCallback* cbPfMensagem,
                                                              TSQLConnection* /*Conexao*/, const QString& BancoDados,
                                                              int FatOperacao) {
  GeraTitulosImpostoEstadual(TImpostoEstadual::ICMSAntecipado, Empresa, Revenda, cbPfMensagem, BancoDados,
                             FatOperacao);
  return true;
}

bool TdmIntegracaoFinanceiraServer::GeraTitulosICMSRetido(int Empresa, int Revenda, TDBXCallback* cbPfMensagem,
                                                          TSQLConnection* /*Conexao*/, const QString& BancoDados,
                                                          int FatOperacao) {
  GeraTitulosImpostoEstadual(TImpostoEstadual::ICMSRetido, Empresa, Revenda, cbPfMensagem, BancoDados, FatOperacao);
  return true;
}

bool TdmIntegracaoFinanceiraServer::GeraTitulosFunrural(int Empresa, int Revenda, TDBXCallback* cbPfMensagem,
                                                        TSQLConnection* /*Conexao*/, const QString& BancoDados,
                                                        int FatOperacao) {
  GeraTitulosImpostoEstadual(TImpostoEstadual::Funrural, Empresa, Revenda, cbPfMensagem, BancoDados, FatOperacao);
  return true;
}

// Works in three stages: decide the kind of the note, load one row with every value of the member,
// then send each positive value to GeraTituloPagarImposto with its supplier and history. The
// note's dataset must be loaded beforehand. A kind that owes nothing returns quietly, and once
// Erro is set no further title is attempted.
void TdmIntegracaoFinanceiraServer::GeraTitulosImpostoEstadual(TImpostoEstadual Membro, int Empresa, int Revenda,
                                                               TDBXCallback* cbPfMensagem, const QString& BancoDados,
                                                               int FatOperacao) {
  const TMembroImpostoEstadual& m = MembroImpostoEstadual(Membro);
  TClientDataSet& nota = *cdsInformacaoNota;
  nota.First();
  const QString tipo = Txt(nota, "TIPO"), subtipo = Txt(nota, "SUBTIPO_TRANSACAO");
  // 1. The kind of the note.
  QString especie;
  if (tipo == u"E" && subtipo == u"N") especie = QStringLiteral("E");
  if (tipo == u"S" && subtipo == u"N") especie = QStringLiteral("S");
  // A transfer sale owes only FCP and retained ICMS, each switched on by its own parameter; for
  // the other three members it leaves the kind empty.
  if (tipo == u"S" && subtipo == u"T" && (Membro == TImpostoEstadual::FCP || Membro == TImpostoEstadual::ICMSRetido)) {
    const QString coluna = Membro == TImpostoEstadual::FCP ? QStringLiteral("GERA_TITULO_TRANSF_FCP")
                                                           : QStringLiteral("GERA_TITULO_TRANSF_ICMS_ST");
    if (Escalar(QStringLiteral("select %1 from FIN_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = :REVENDA").arg(coluna),
                {Empresa, Revenda})
            .toString()
            .trimmed() == u"S")
      especie = QStringLiteral("S");
  }
  // FCP on an entry is limited to notes whose NOTA_VEICULO is N; sales are not affected by that
  // column.
  if (Membro == TImpostoEstadual::FCP && especie == u"E" && Txt(nota, "NOTA_VEICULO") != u"N") especie.clear();
  if (especie.isEmpty()) return;
  const bool entrada = especie == u"E";
  // 2. The working rows. The column names come from the member table, never from the data.
  const bool retido = Membro == TImpostoEstadual::ICMSRetido;
  // Retained ICMS uses the entry condition and origin on sales as well, so these two choices do
  // not follow the kind alone.
  const QString condicao = entrada || retido ? QStringLiteral("PA.COND_PAGTO_ICMSST_DF_GNRE")
                                             : QStringLiteral("PA.COND_PAGTO_ICMSST_ND_GNRE");
  const QString origem = entrada || retido ? QStringLiteral("PA.ORIGEM_ICMSST_DF_GNRE")
                                           : QStringLiteral("PA.ORIGEM_PAGTO_ICMSST_ND_GNRE");
  // Two lists from the same expressions: one selects the values under their aliases, the other
  // keeps the row when at least one is above 0. For DIFAL the filter becomes two tests joined by
  // "or", so a row with shares 0 and 50 is loaded, and the loop below has to drop the 0 itself.
  QStringList valores, algum;
  for (const TValorImpostoEstadual& v : m.Valores) {
    valores << QStringLiteral("coalesce(%1, 0) as %2").arg(QLatin1String(v.Expressao), QLatin1String(v.Coluna));
    algum << QStringLiteral("coalesce(%1, 0) > 0").arg(QLatin1String(v.Expressao));
  }
  // The state filter limits titles to notes whose customer is in another state than the
  // dealership; a null customer state is compared as an empty string. Retained ICMS on an entry is
  // the one case that skips it, so there a supplier from the same state still produces a title.
  const bool filtraEstado = !(retido && entrada);
  TClientDataSet& linhas = *CdsImpostoEstadual(Membro);
  // The first arg call fills %1 to %9 in one pass and leaves %10 for the second, which gets either
  // the state filter or an empty string. The UF value stands last in the list so that the three
  // keys keep their positions with or without the filter. The payment condition is an inner join:
  // one not registered for the company gives no rows and no titles.
  CarregaCds(
      linhas,
      QStringLiteral("select %1 as CONDICAO, %2 as ORIGEM, %3 as ORIGEM_IMPOSTO, %4 as BANCO_IMPOSTO, %5 as "
                     "TRANSACAO_IMPOSTO, %6 as GRUPO_IMPOSTO, MC.UF_CLIENTE, GR.UF as UF_REVENDA, "
                     "ER.FORNEC_TIT_ICMSST_NAO_DECLAR as CLIENTE_REVENDA, EC.FORNEC_TIT_ICMSST_NAO_DECLAR as "
                     "CLIENTE, CP.TIPO_PAGTO, CP.DTA_BASE_PAGAMENTO, MC.DTA_ENTRADA_SAIDA, %7 from FIN_PARAMETRO "
                     "PA join FAT_MOVIMENTO_CAPA MC on MC.EMPRESA = PA.EMPRESA and MC.REVENDA = PA.REVENDA join "
                     "FAT_CONDICAO_PAGAMENTO CP on CP.EMPRESA = PA.EMPRESA and CP.CONDICAO = %1 left join "
                     "GER_REVENDA GR on GR.EMPRESA = MC.EMPRESA and GR.REVENDA = MC.REVENDA left join "
                     "GER_ESTADO ER on ER.UF = GR.UF left join GER_ESTADO EC on EC.UF = MC.UF_CLIENTE "
                     "where PA.EMPRESA = :EMPRESA and PA.REVENDA = :REVENDA and MC.FATOPERACAO = :FATOPERACAO "
                     "and %8 and (%9)%10")
          .arg(condicao, origem, ColunaMembroImposto(m.Origem), ColunaMembroImposto(m.Banco),
               ColunaMembroImposto(m.Transacao), ColunaMembroImposto(m.Grupo), valores.join(QStringLiteral(", ")),
               QLatin1String(m.Flag), algum.join(QStringLiteral(" or ")))
          .arg(filtraEstado ? QStringLiteral(" and coalesce(MC.UF_CLIENTE, '') <> :UF_REVENDA") : QString()),
      {Empresa, Revenda, FatOperacao, Aplicacao ? Aplicacao->UFRevenda() : QString()});
  // A supplier the state register does not name: the user is asked whether to go on without its
  // title (declining fails the run). True when the supplier is named.
  const auto fornecedorDefinido = [&](bool doCliente) {
    // Reads the current row of linhas, so it is valid only inside the loop.
    if (Int(linhas, doCliente ? "CLIENTE" : "CLIENTE_REVENDA") != 0) return true;
    const QString uf = Txt(linhas, doCliente ? "UF_CLIENTE" : "UF_REVENDA");
    const QString texto = QString::fromUtf8(m.MensagemFornecedor).replace(QStringLiteral("%s"), uf) +
                          QStringLiteral("\r\n\r\nDeseja continuar?");
    // Either answer returns false, so this value gets no title. Agreeing lets the run go on to the
    // next one; declining also sets Erro, which ends both loops.
    if (!RespostaPermiteContinuar(EnviaMensagemServidor(cbPfMensagem, QStringLiteral("mtConfirmation"), texto))) {
      FMensagemEnviada = true;
      Erro = true;
    }
    return false;
  };
  // 3. One title per value above 0, each to its supplier.
  for (linhas.First(); !linhas.Eof() && !Erro; linhas.Next()) {
    // FCP checks its supplier once per row: the three values of a row go to the same supplier
    // (the dealership state's for an entry note, the customer state's for a sale).
    if (Membro == TImpostoEstadual::FCP) {
      // With no positive value there is nothing to bill and so no reason to ask about the
      // supplier.
      bool algum = false;
      for (const TValorImpostoEstadual& v : m.Valores) algum = algum || Num(linhas, v.Coluna) > 0;
      // Skipping the whole row here means one question instead of up to three. The argument is
      // true for a sale, which matches doCliente below.
      if (algum && !fornecedorDefinido(!entrada)) continue;
    }
    for (int i = 0; i < static_cast<int>(m.Valores.size()) && !Erro; ++i) {
      const TValorImpostoEstadual& v = m.Valores[static_cast<size_t>(i)];
      const double valor = Num(linhas, v.Coluna);
      // Zero and negative values end here; the filter lets them through whenever another value of
      // the row is positive.
      if (!(valor > 0)) continue;
      // The supplier the check names: the dealership's state, or the customer's for the
      // destination share of DIFAL and for the FCP of a sale.
      const bool doCliente = (Membro == TImpostoEstadual::DIFAL && i == 1) ||
                             (Membro == TImpostoEstadual::FCP && !entrada);
      const char* campo = doCliente ? "CLIENTE" : "CLIENTE_REVENDA";
      // FCP is left out because the row check above has already asked; asking again would repeat
      // the same question for each value.
      if (Membro != TImpostoEstadual::FCP && !fornecedorDefinido(doCliente)) continue;
      // With dealership supplier 10 and customer supplier 20, a DIFAL sale sends the first share
      // to 10 and the second to 20, while an entry sends both to 10. If the dealership supplier is
      // 0 on an entry, FCP and DIFAL go to 20 instead, though the check above must have let the
      // value through first.
      int fornecedor = Int(linhas, campo);
      // The DIFAL and FCP of an entry note go to the dealership state's supplier, the
      // customer's state's when the dealership's names none. A sale's DIFAL shares go each to
      // the supplier its check names: the origin state's share to the origin state's.
      if ((Membro == TImpostoEstadual::FCP || Membro == TImpostoEstadual::DIFAL) && entrada)
        fornecedor = Int(linhas, "CLIENTE_REVENDA") > 0 ? Int(linhas, "CLIENTE_REVENDA") : Int(linhas, "CLIENTE");
      // DIFAL: the shares of the same value up to this one (to tell equal shares apart).
      int ordem = 0;
      // Counts matches from the first share through this one, so the result is at least 1. Shares
      // of 50 and 50 get 1 and 2; shares of 30 and 50 both get 1. Other members keep 0, which
      // switches off the writer's check for existing titles.
      if (Membro == TImpostoEstadual::DIFAL)
        for (int j = 0; j <= i; ++j)
          if (std::abs(Num(linhas, m.Valores[static_cast<size_t>(j)].Coluna) - valor) <= 0.001) ++ordem;
      // The history follows the kind of the note, not the member, and is passed as a prefix.
      GeraTituloPagarImposto(Membro, Empresa, Revenda, fornecedor, especie, cbPfMensagem, valor, BancoDados, FatOperacao,
                             QString::fromLatin1(entrada ? v.HistoricoEntrada : v.HistoricoSaida), ordem);
    }
  }
}

// Writes and posts one title from the current rows of the member's dataset and of the note; the
// caller supplies supplier, value and history prefix. The order of the steps matters: the check
// for existing DIFAL titles comes before the counter, the counter before the installment code, and
// the bank and origin before the cross reference. Failures set Erro, which stops the generator's
// loops.
void TdmIntegracaoFinanceiraServer::GeraTituloPagarImposto(TImpostoEstadual Membro, int Empresa, int Revenda,
                                                           int Fornecedor, const QString& /*Especie*/,
                                                           TDBXCallback* cbPfMensagem, double Valor,
                                                           const QString& /*BancoDados*/, int FatOperacao,
                                                           const QString& Historico, int OrdemValorDIFAL) {
  const TMembroImpostoEstadual& m = MembroImpostoEstadual(Membro);
  TClientDataSet& st = *CdsImpostoEstadual(Membro);
  TClientDataSet& nota = *cdsInformacaoNota;
  const int numero = Int(nota, "NUMERO_NOTA_FISCAL");
  // 2. A DIFAL share is written when the note already has as many live DIFAL titles of its value
  // as there are shares of that value up to it.
  if (Membro == TImpostoEstadual::DIFAL && OrdemValorDIFAL > 0) {
    // Titles with status CA are not counted, so a cancelled share can be written again. The value
    // is rounded as it is for the insert, and the 0.001 tolerance absorbs floating-point noise.
    const int escritos =
        Escalar(QStringLiteral("select count(*) from FIN_TITULO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                               "FATOPERACAO = :FATOPERACAO and coalesce(STATUS, '') <> 'CA' and HISTORICO containing "
                               "'VALOR DE DIFAL DA(S) NOTA(S) FISCAL(IS)' and abs(VAL_TITULO - :VALOR) <= 0.001"),
                {Empresa, Revenda, FatOperacao, Arredonda2(Valor)})
            .toInt();
    // With two shares of 50, the first finds 0 titles against order 1 and is written, and the
    // second finds 1 against 2 and is written. A repeated run finds 2 and skips both. Returning
    // before the counter advances means a skipped share takes no installment number.
    if (escritos >= OrdemValorDIFAL) return;
  }
  // 3. The installment counter, shared by the note's payables.
  AvancaParcelaPagarImposto(Empresa, Revenda, numero, Fornecedor);
  // 4. Origin.
  QString origem;
  // The member's own origin wins, then the one chosen by kind, then the note's. Retained ICMS has
  // no column of its own, so it starts at the second step.
  if (!Nulo(st, "ORIGEM_IMPOSTO"))
    origem = Txt(st, "ORIGEM_IMPOSTO");
  else if (!Nulo(st, "ORIGEM"))
    origem = Txt(st, "ORIGEM");
  else
    origem = Txt(nota, "ORIGEM");
  bool okOrigem = false;
  // Text that is not a whole number, empty included, leaves okOrigem false: the lookup then gets
  // -1 and the title a null origin.
  const int nOrigem = origem.toInt(&okOrigem);
  // 5. Forecast flag and installment code.
  QString previsao = PrevisaoTituloImposto(Empresa, Revenda, Fornecedor, origem);
  QString duplicata = CompletaZerosEsquerda(ParcelasProcessadas, 2);
  if (previsao != u"N") {
    // Reaching this point means the title is a forecast, which needs the note's PREVISAO for its
    // flag; the member's own message tells the user which parameter to fill.
    if (Nulo(nota, "PREVISAO")) {
      Erro = true;
      MensagemErro(QString::fromUtf8(m.ErroOrigem));
      return;
    }
    previsao = Txt(nota, "PREVISAO").left(1);
    const QString duplicataPrevisao = Escalar(QStringLiteral("select DUPLICATA_PREVISAO from FIN_PARAMETRO where "
                                                             "EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                                              {Empresa, Revenda})
                                          .toString()
                                          .trimmed();
    // Only the first installment can take the forecast code, and only if this supplier has no
    // title of the note under it. An empty parameter or NN keeps the numbered code.
    if (ParcelasProcessadas <= 1 && !duplicataPrevisao.isEmpty() && duplicataPrevisao.toUpper() != u"NN" &&
        !ExisteTituloPagar(Empresa, Revenda, numero, duplicataPrevisao, false, Fornecedor))
      duplicata = duplicataPrevisao;
  }
  // 6. Bank: the member's, else the condition's.
  int banco = Nulo(st, "BANCO_IMPOSTO") ? 0 : Int(st, "BANCO_IMPOSTO");
  // Null, not 0, triggers the fallback: a member bank recorded as 0 stays 0 and the condition is
  // not consulted. The condition's bank is looked up for the company and dealership of Aplicacao
  // when there is one, otherwise for those of the call.
  if (Nulo(st, "BANCO_IMPOSTO"))
    banco = Escalar(QStringLiteral("select BANCO from FAT_REF_CONDICAO_BANCO where EMPRESA = :EMPRESA and REVENDA = "
                                   ":REVENDA and CONDICAO = :CONDICAO"),
                    {Aplicacao ? Aplicacao->Empresa() : Empresa, Aplicacao ? Aplicacao->Revenda() : Revenda,
                     Int(st, "CONDICAO")})
                .toInt();
  // Retained ICMS is the one member that refuses to go on without a bank. Its BANCO_IMPOSTO is a
  // constant null, so its bank comes from the payment condition, which is what the warning asks
  // the user to complete.
  if (Membro == TImpostoEstadual::ICMSRetido && banco == 0) {
    // Server code shows no window: the warning goes through the message callback.
    FMensagemEnviada = true;
    EnviaMensagemServidor(
        cbPfMensagem, QStringLiteral("mtWarning"),
        QStringLiteral("Não foi encontrado o banco para realizar o lançamento do ICMS Retido a Recolher. \r\n\r\n"
                       "Informe um banco para a condição de pagamento em [Faturamento - Cadastros - Condições "
                       "Pagamento] \r\n\r\nÉ possível consultar a condição de pagamento selecionada para geração do "
                       "ICMS Retido a Recolher em: [Financeiro - Parâmetros - Aba Geração de Títulos de ICMS ST] campo "
                       "[Condição de Pagamento dos títulos de Tributos Estaduais]. "));
    Erro = true;
    return;
  }
  // 7. Cross reference (the lookup tells the user why there is none), for the bank as found: 0
  // when neither the member nor the condition names one.
  int revendaIntegracao = Revenda;
  QString mensagem;
  const int ref = BuscaRefCruzadaContabil(Empresa, Revenda, -1, banco, okOrigem ? nOrigem : -1, QStringLiteral("CP"),
                                          QStringLiteral("LC"), QStringLiteral("S"), revendaIntegracao, mensagem,
                                          cbPfMensagem, true, QStringLiteral("P"));
  // The lookup has already informed the user, so FMensagemEnviada is set along with Erro. Nothing
  // has been inserted yet.
  if (ref == -1) {
    FMensagemEnviada = true;
    Erro = true;
    return;
  }
  // 8. Due date: the base date of the condition plus its first installment's days.
  CarregaCds(*cdsCondicaoDias,
             QStringLiteral("select QUANTIDADE_DIAS, PERAMORTIZA from FAT_CONDICAO_DIAS where EMPRESA = :EMPRESA and "
                            "CONDICAO = :CONDICAO order by QUANTIDADE_DIAS"),
             {Empresa, Int(st, "CONDICAO")});
  const QString base = Txt(st, "DTA_BASE_PAGAMENTO");
  // Base P counts from the processing date, E from the note's entry or exit date, anything else
  // from the document date.
  TDateTime vencimento = base == u"P"   ? (Aplicacao ? Aplicacao->DataProcessamento() : DataAtual)
                         : base == u"E" ? Dta(nota, "DTA_ENTRADA_SAIDA")
                                        : Dta(nota, "DTA_DOCUMENTO");
  // Rows come sorted by days, so the shortest term is added: 28 for a condition of 28 and 56.
  // Without day rows the title is due on the base date.
  if (!cdsCondicaoDias->IsEmpty()) vencimento += Int(*cdsCondicaoDias, "QUANTIDADE_DIAS");
  // 9. The title.
  const QString historico = Historico + QString::number(numero) + QStringLiteral(" OPERACAO: ") +
                            QString::number(FatOperacao);
  QString colunasGrupo, valoresGrupo;
  // The values follow the order in which the parameter names first appear in the insert.
  // DTA_EMISSAO appears twice there, for issue and accounting date, but has one value here; adding
  // a second would shift every value after it.
  QVariantList v{Empresa, Revenda, FatOperacao, ValorOuNulo(nota, "REVENDA_COMPROMISSO"), numero, duplicata,
                 Fornecedor, Int(nota, "OPERACAO"), ValorOuNulo(nota, "DEPARTAMENTO"), ValorOuNulo(nota, "USUARIO"),
                 DataSQL(Dta(nota, "DTA_ENTRADA_SAIDA")), DataSQL(vencimento), historico, Arredonda2(Valor),
                 banco > 0 ? QVariant(banco) : NuloInt(), previsao, okOrigem ? QVariant(nOrigem) : NuloInt(),
                 revendaIntegracao, ref, DataSQL(DataAtual)};
  // The two optional columns go at the end of the column list, the placeholders and the values
  // alike, always GRUPO before TRANSACAO. That keeps the twenty values before them in place when a
  // member has no group.
  if (m.Grupo) {
    colunasGrupo = QStringLiteral(", GRUPO, TRANSACAO");
    valoresGrupo = QStringLiteral(", :GRUPO, :TRANSACAO");
    v << ValorOuNulo(st, "GRUPO_IMPOSTO") << ValorOuNulo(st, "TRANSACAO_IMPOSTO");
  }
  if (!Grava(QStringLiteral("insert into FIN_TITULO (EMPRESA, REVENDA, FATOPERACAO, TIPO, TIPO_COBRANCA, AUTORIZACAO, "
                            "STATUS, EXCLUI_TITULO_NA_DEVOLUCAO, REVENDA_COMPROMISSO, TITULO, DUPLICATA, CLIENTE, "
                            "OPERACAO, DEPARTAMENTO, USUARIO, DTA_EMISSAO, DTA_CONTABIL, DTA_VENCIMENTO, PAGAR_RECEBER, "
                            "HISTORICO, VAL_TITULO, BANCO, PREVISAO, ORIGEM, REVENDA_REFCRUZADA, REFCRUZADA, "
                            "DTA_ULTIMA_ALTERACAO%1) values (:EMPRESA, :REVENDA, :FATOPERACAO, 'CP', 'S', 'S', 'EM', "
                            "'S', :REVENDA_COMPROMISSO, :TITULO, :DUPLICATA, :CLIENTE, :OPERACAO, :DEPARTAMENTO, "
                            ":USUARIO, :DTA_EMISSAO, :DTA_EMISSAO, :DTA_VENCIMENTO, 'P', :HISTORICO, :VAL_TITULO, "
                            ":BANCO, :PREVISAO, :ORIGEM, :REVENDA_REFCRUZADA, :REFCRUZADA, :DTA_ULTIMA_ALTERACAO%2)")
                 .arg(colunasGrupo, valoresGrupo),
             v, QStringLiteral("o título de %1 %2-%3").arg(QString::fromUtf8(m.Nome)).arg(numero).arg(duplicata)))
    return;
  // 10. The posting through the title.
  if (!dmIntegracaoContabilServer) {
    // The title is already inserted at this stage, so the message identifies it by tax, number and
    // installment.
    Falha(QStringLiteral("Integração contábil não iniciada: o título de %1 %2-%3 não pode ser contabilizado.")
              .arg(QString::fromUtf8(m.Nome))
              .arg(numero)
              .arg(duplicata));
    return;
  }
  // The posting locates the title by note number and installment code, so it has to follow the
  // insert and use the same duplicata, forecast code included. It runs on the connection of the
  // note's dataset.
  if (!dmIntegracaoContabilServer->LancaContabilidade(
          QStringLiteral("L"), sdsInformacaoNota->SQLConnection(), Empresa, Revenda, Int(nota, "OPERACAO"),
          Int(nota, "OPERACAO"), Int(nota, "USUARIO"), cbPfMensagem, QStringLiteral("null"),
          DateToStr(Dta(nota, "DTA_ENTRADA_SAIDA")), 0, duplicata, 0, QString::number(numero))) {
    FMensagemEnviada = true;
    Erro = true;
  }
}
