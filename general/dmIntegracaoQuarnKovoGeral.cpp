/*
 * Works out whether a customer may buy on credit and returns the answer as a number.
 * VerificaCreditoClienteA stores the caller's database name, dealership and connection, then runs
 * a fixed series of queries whose findings overwrite one local verdict. Those queries share the
 * single dataset sdsAux: Valor fetches one value at a time, and wider rows are read from the
 * dataset directly, so a row must be used up before the next query starts. Each open first passes
 * through sdsPadraoBeforeOpen to FRegra, which reads the stored database name and dealership back
 * through callbacks.
 */
#include "general/dmIntegracaoQuarnKovoGeral.h"

#include "core/RegraAberturaPadrao.h"
#include "general/dmGeralServer.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "util/QelUtils.h"

TdmIntegracaoQuarnKovoGeral* dmIntegracaoQuarnKovoGeral = nullptr;

// sdsAux has to exist before dspAux, which is built on it. The connection and the BeforeOpen hook
// are left unset here, because VerificaCreditoClienteA supplies both on each call.
TdmIntegracaoQuarnKovoGeral::TdmIntegracaoQuarnKovoGeral(TComponent* AOwner) : TComponent(AOwner) {
  SetName(QStringLiteral("dmIntegracaoQuarnKovoGeral"));
  sdsAux = new TSQLDataSet(this);
  sdsAux->SetName(QStringLiteral("sdsAux"));
  dspAux = TdmGeralServer::CriaProvedor(this, QStringLiteral("dspAux"), sdsAux, QString());
  FRegra =
      std::make_unique<TRegraAberturaPadrao>(ConfiguracaoRegraAbertura(QStringLiteral("TdmIntegracaoQuarnKovoGeral")));
  // These callbacks read the members when the rule calls them, not now, so they see what
  // VerificaCreditoClienteA stores later. They capture this, which holds because the module owns
  // FRegra.
  FRegra->BancoDadosModulo = [this] { return sPbBanco; };
  FRegra->RevendaModulo = [this] { return iPbRevenda; };
}

// The body runs before the members are destroyed, so FRegra still exists while the query is
// closed.
TdmIntegracaoQuarnKovoGeral::~TdmIntegracaoQuarnKovoGeral() {
  if (sdsAux->Active()) sdsAux->Close();
}

// VerificaCreditoClienteA installs this as the dataset's BeforeOpen hook, so the opening rule is
// applied to the credit queries just before they run.
void TdmIntegracaoQuarnKovoGeral::sdsPadraoBeforeOpen(TDataSet& DataSet) { FRegra->sdsPadraoBeforeOpen(DataSet); }

// The first field of the first row (invalid without a row), the query closed afterwards.
QVariant TdmIntegracaoQuarnKovoGeral::Valor(const QString& sql, const QVariantList& valores) {
  // Closes whatever query was open on the shared dataset, so calling Valor in the middle of
  // reading another row from sdsAux loses that row.
  sdsAux->Close();
  sdsAux->SetCommandText(sql);
  // Values are bound by position and the marker names play no part, so the list must follow the
  // order of the markers in the SQL text. The loop stops at the shorter of the two, without an
  // error when the counts differ.
  for (int i = 0; i < valores.size() && i < sdsAux->ParamCount(); ++i) sdsAux->Params()[i].SetValue(valores[i]);
  sdsAux->Open();
  QVariant v;
  // A null field becomes an invalid QVariant, the same result as no row, so callers test for one
  // case only.
  if (!sdsAux->IsEmpty()) v = sdsAux->Fields()[0]->IsNull() ? QVariant() : sdsAux->Fields()[0]->Value();
  sdsAux->Close();
  return v;
}

namespace {
// Trimming lets a padded "S " match the one-letter flags compared below; a null gives an empty
// text, which matches none of them.
QString RegrasCreditoTxt(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toString().trimmed() : QString(); }
// A null counts as 0, which is what a sum over no rows needs.
double RegrasCreditoNum(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toDouble() : 0; }
}  // namespace

// The verdict starts at 0 and later steps overwrite it, so the order of the steps is part of the
// result. Only a granted approval returns early. The checks on payment form, limit and overdue
// titles depend on the customer or group having a block code, while the inactivity check at the
// end does not.
int TdmIntegracaoQuarnKovoGeral::VerificaCreditoClienteA(TSQLConnection* Conexao, int Empresa, int Revenda, int Contato,
                                                         int Contador, int Nro_OS, int Cliente, int Status,
                                                         const QString& Tipo_Servico_OS,
                                                         const QString& DataProcessamento, const QString& BancoDados,
                                                         const QString& pParcelas) {
  // 1. The module's dataset on the caller's connection.
  sPbBanco = BancoDados;
  // Stored before the first open, since the opening rule reads both values through its callbacks.
  iPbRevenda = Revenda;
  sdsAux->Close();
  sdsAux->SetNoMetadata(true);
  // Set after the dataset is closed and before the first query, so that each open in this call
  // goes through the rule.
  sdsAux->BeforeOpen = [this](TDataSet& d) { sdsPadraoBeforeOpen(d); };
  sdsAux->SetSQLConnection(Conexao);
  const TDateTime processamento = StrToDateTime(DataProcessamento);
  int veredito = 0;

  // 2. The department of the contact's attendance.
  const QString departamento =
      RegrasCreditoTxt(Valor(QStringLiteral("select D.IDENTIFICACAO from OFI_ATENDIMENTO A inner join GER_DEPARTAMENTO D on "
                               "D.EMPRESA = A.EMPRESA and D.REVENDA = A.REVENDA and D.DEPARTAMENTO = A.DEPARTAMENTO "
                               "where A.EMPRESA = :Empresa and A.REVENDA = :Revenda and A.CONTATO = :Contato"),
                {Empresa, Revenda, Contato}));
  // Without an attendance row the text is empty and this is false, so the overdue check then
  // follows the counter setting and the inactivity check is skipped.
  const bool oficina = departamento == QLatin1String("O");

  // 3. A granted last approval of the contact (or of the service order's contact) decides.
  if (Status == 3) {
    QVariant aprovado;
    // With a service order the contact is taken from OFI_ORDEM_SERVICO, and the Contato argument
    // is not used for the approval. In both queries the subquery keeps only the row with the
    // highest APROVACAO, so an older "S" does not count after a newer refusal.
    if (Nro_OS > 0)
      aprovado = Valor(
          QStringLiteral("select GA.APROVADO from GER_APROVACAO GA inner join OFI_ORDEM_SERVICO OS on OS.EMPRESA = "
                         "GA.EMPRESA and OS.REVENDA = GA.REVENDA and OS.CONTATO = GA.CONTATO where OS.EMPRESA = "
                         ":Empresa and OS.REVENDA = :Revenda and OS.NRO_OS = :NroOS and GA.APROVACAO = (select "
                         "max(G2.APROVACAO) from GER_APROVACAO G2 where G2.EMPRESA = GA.EMPRESA and G2.REVENDA = "
                         "GA.REVENDA and G2.CONTATO = GA.CONTATO)"),
          {Empresa, Revenda, Nro_OS});
    else
      aprovado = Valor(QStringLiteral("select GA.APROVADO from GER_APROVACAO GA where GA.EMPRESA = :Empresa and "
                                      "GA.REVENDA = :Revenda and GA.CONTATO = :Contato and GA.APROVACAO = (select "
                                      "max(G2.APROVACAO) from GER_APROVACAO G2 where G2.EMPRESA = GA.EMPRESA and "
                                      "G2.REVENDA = GA.REVENDA and G2.CONTATO = GA.CONTATO)"),
                       {Empresa, Revenda, Contato});
    // This skips the remaining checks, block code and inactivity included. No approval, or a value
    // other than "S", goes on to the full analysis.
    if (RegrasCreditoTxt(aprovado) == QLatin1String("S")) return 0;
  }

  // 4 to 6. Financial parameters: group and monthly modes, the title kinds that count.
  sdsAux->Close();
  sdsAux->SetCommandText(QStringLiteral("select * from FIN_PARAMETRO where EMPRESA = :Empresa and REVENDA = :Revenda"));
  sdsAux->Params()[0].SetValue(Empresa);
  sdsAux->Params()[1].SetValue(Revenda);
  sdsAux->Open();
  const bool temFin = !sdsAux->IsEmpty();
  // A missing row, a missing column and a null all read as an unset parameter. It reads the open
  // row of sdsAux, so it may only be called before the Close below.
  auto fin = [&](const char* c) {
    TField* f = temFin ? sdsAux->FindField(QString::fromLatin1(c)) : nullptr;
    return f && !f->IsNull() ? f->Value() : QVariant();
  };
  bool grupo = RegrasCreditoTxt(fin("UTILIZAR_LIMITE_GRUPO")) == QLatin1String("S");
  const bool mensal = RegrasCreditoTxt(fin("LIMITE_CREDITO_MENSAL")) == QLatin1String("S");
  const bool cartao = RegrasCreditoTxt(fin("CONS_LIMITECRED_CARTAO")) == QLatin1String("S");
  const bool cheque = RegrasCreditoTxt(fin("CONS_LIMITECRED_CHEQUE")) == QLatin1String("S");
  const bool receber = RegrasCreditoTxt(fin("CONS_LIMITECRED_CTARECEBER")) == QLatin1String("S");
  // Kept as a QVariant because unset and 0 differ: unset turns the overdue verdict off, while 0
  // blocks on the first day of delay.
  const QVariant diasBloqueio = fin("DIAS_BLOQUEIO_CREDITO");
  const bool bloqueioOficina = RegrasCreditoTxt(fin("DIAS_BLOQUEIO_CREDITO_OFICINA")) == QLatin1String("S");
  const bool bloqueioBalcao = RegrasCreditoTxt(fin("DIAS_BLOQUEIO_CREDITO_BALCAO")) == QLatin1String("S");
  sdsAux->Close();

  int grupoCliente = 0;
  if (grupo) {
    grupoCliente = static_cast<int>(
        RegrasCreditoNum(Valor(QStringLiteral("select GRUPO_CLIENTE from FAT_CLIENTE where CLIENTE = :Cliente"), {Cliente})));
    // A customer without a group falls back to the individual limit and titles, even when the
    // group mode is on.
    grupo = grupoCliente > 0;
  }
  // tiposA selects the titles, while tiposB, used for FIN_DEVOLUCAO_CHEQUE and the overdue check,
  // never holds "CT". With card and receivable on, tiposA is CT, CR and tiposB is CR; with only
  // card on, tiposB stays empty.
  QStringList tiposA, tiposB;
  if (cartao) tiposA << QStringLiteral("CT");
  if (cheque) tiposA << QStringLiteral("CH"), tiposB << QStringLiteral("CH");
  if (receber) tiposA << QStringLiteral("CR"), tiposB << QStringLiteral("CR");

  // The conditions shared by the amounts: customer scope, kinds, vehicle-sale exclusion.
  auto escopo = [&](const QString& alias, QVariantList& v) {
    // Adds exactly one value for its one marker. Call it before tipos, because its condition comes
    // first in the SQL text and binding goes by position.
    v << (grupo ? QVariant(grupoCliente) : QVariant(Cliente));
    return grupo ? alias + QStringLiteral(
                               ".CLIENTE in (select C.CLIENTE from FAT_CLIENTE C where C.GRUPO_CLIENTE = "
                               ":Grupo)")
                 : alias + QStringLiteral(".CLIENTE = :Cliente");
  };
  auto tipos = [](const QString& alias, const QStringList& lista, QVariantList& v) {
    // An empty list means no kind was switched on, so the filter takes the kinds outside this
    // fixed list and adds no value to v.
    if (lista.isEmpty()) return alias + QStringLiteral(".TIPO not in ('CR', 'CT', 'CH','AD','BC','CX','CP')");
    QStringList m;
    // For CT and CR under alias T this gives "T.TIPO in (:Tipo1, :Tipo2)" and appends the two
    // values in the same order.
    for (int i = 0; i < lista.size(); ++i) {
      m << QStringLiteral(":Tipo%1").arg(i + 1);
      v << lista[i];
    }
    return alias + QStringLiteral(".TIPO in (") + m.join(QStringLiteral(", ")) + QStringLiteral(")");
  };
  auto semVeiculo = [](const QString& alias) {
    // Drops a row whose operation leads to a contact of origin 'V'. It adds no markers, so it can
    // stand anywhere in the condition without shifting the bound values.
    return QStringLiteral(
               "not exists (select 1 from FAT_MOVIMENTO_CAPA FMC inner join CAC_CONTATO CCV on "
               "CCV.EMPRESA = FMC.EMPRESA and CCV.REVENDA = FMC.REVENDA and CCV.CONTATO = FMC.CONTATO "
               "where FMC.EMPRESA = %1.EMPRESA and FMC.REVENDA = %1.REVENDA and FMC.OPERACAO = "
               "%1.OPERACAO and CCV.ORIGEM = 'V')")
        .arg(alias);
  };
  // The title of a payment or return, when it is not a vehicle-sale title (and, with a month,
  // when it falls due in it).
  auto doTitulo = [&](const QString& alias, bool noMes) {
    // The month test applies to the title's due date, not to a date of the payment or return. Its
    // two markers close the text, so the caller must append first day and last day after all other
    // values.
    return QStringLiteral(
               "exists (select 1 from FIN_TITULO TT where TT.EMPRESA = %1.EMPRESA and TT.REVENDA = "
               "%1.REVENDA and TT.TITULO = %1.TITULO and TT.DUPLICATA = %1.DUPLICATA and TT.CLIENTE = "
               "%1.CLIENTE and TT.TIPO = %1.TIPO and ")
               .arg(alias) +
           semVeiculo(QStringLiteral("TT")) +
           (noMes ? QStringLiteral(" and TT.DTA_VENCIMENTO between :Inicio and :Fim)") : QStringLiteral(")"));
  };

  // 7. Credit record of the group or of the customer.
  sdsAux->Close();
  // Both queries return the same three columns in the same order, so the positional reads below
  // serve group and customer alike.
  sdsAux->SetCommandText(grupo ? QStringLiteral("select SITUACAO_CREDITO, BLOQUEIO_CREDITO, LIMITE_CREDITO from "
                                                "FAT_GRUPO_CLIENTE where GRUPO_CLIENTE = :Grupo")
                               : QStringLiteral("select SITUACAO_CREDITO, BLOQUEIO_CREDITO, LIMITE_CREDITO from "
                                                "FAT_CLIENTE where CLIENTE = :Cliente"));
  sdsAux->Params()[0].SetValue(grupo ? grupoCliente : Cliente);
  sdsAux->Open();
  QString situacao, bloqueio;
  double limite = 0;
  if (!sdsAux->IsEmpty()) {
    situacao = sdsAux->Fields()[0]->IsNull() ? QString() : sdsAux->Fields()[0]->AsString().trimmed();
    bloqueio = sdsAux->Fields()[1]->IsNull() ? QString() : sdsAux->Fields()[1]->AsString().trimmed();
    limite = sdsAux->Fields()[2]->IsNull() ? 0 : sdsAux->Fields()[2]->AsFloat();
  }
  sdsAux->Close();

  // An empty or "0" block code skips steps 8 to 10 altogether, so neither the limit nor overdue
  // titles are looked at. A missing credit record ends up here too, as bloqueio stays empty.
  if (!bloqueio.isEmpty() && bloqueio != QLatin1String("0")) {
    // 8. Block code.
    const QChar b = bloqueio.at(0);
    // Only the first character counts. Code "1" sets no verdict here but still lets the following
    // checks run.
    if (b == u'2') veredito = 10;
    if (b == u'3') veredito = 11;
    if (b == u'4') veredito = 12;
    if (b == u'5') veredito = 13;

    // 9. A credit-bearing payment form on the document.
    const bool formaCredito =
        RegrasCreditoNum(Valor(QStringLiteral("select count(*) from OFI_FORMA_PAGAMENTO F inner join FAT_CONDICAO_PAGAMENTO C on "
                                 "C.EMPRESA = F.EMPRESA and C.CONDICAO = F.CONDICAO where F.EMPRESA = :Empresa and "
                                 "F.REVENDA = :Revenda and F.CONTATO = :Contato and F.CONTADOR = :Contador and "
                                 "C.TIPO_PAGTO in ('P', 'F', 'N')"),
                  {Empresa, Revenda, Contato, Contador})) > 0 ||
        RegrasCreditoNum(Valor(QStringLiteral("select count(*) from OFI_FORMA_PAGAMENTO_OS F inner join FAT_CONDICAO_PAGAMENTO C "
                                 "on C.EMPRESA = F.EMPRESA and C.CONDICAO = F.CONDICAO where F.EMPRESA = :Empresa and "
                                 "F.REVENDA = :Revenda and F.NRO_OS = :NroOS and F.TIPO_SERVICO_OS = :TipoServico and "
                                 "C.TIPO_PAGTO in ('P', 'F', 'N')"),
                  {Empresa, Revenda, Nro_OS, Tipo_Servico_OS})) > 0;
    // The service order query runs only when the counter sale query found nothing. The flag also
    // decides, for Status 2 and 3, whether overdue titles are examined.
    if (formaCredito) {
      // The situation overrides the block code: with code "2" the verdict is 10 so far, and
      // situation "0" turns it into 1, situation "1" into 2. With code "1", situation "1" leaves
      // the verdict as it was.
      if (situacao == QLatin1String("0")) veredito = 1;
      if (situacao == QLatin1String("1") && bloqueio != QLatin1String("1")) veredito = 2;

      // The monthly mode needs installments to know which months to test; without them the overall
      // balance is checked instead.
      if (mensal && !pParcelas.trimmed().isEmpty()) {
        for (const QString& linha : pParcelas.split(u'\n', Qt::SkipEmptyParts)) {
          if (linha.trimmed().isEmpty()) continue;
          // "30||150" gives 30 days and the value 150. A line with only "30", or with a part that
          // is not a number, raises the error below; parts after the second are ignored.
          const QStringList partes = linha.trimmed().split(QStringLiteral("||"));
          bool ok = false;
          const int dias = partes.value(0).trimmed().toInt(&ok);
          double valorParcela = 0;
          if (!ok || partes.size() < 2 || !TryStrToFloat(partes[1].trimmed(), valorParcela))
            throw EConvertError(QStringLiteral("Parcela inválida: '%1'.").arg(linha.trimmed()));
          // Days count from the processing date, not from the previous installment: 10 January
          // plus 30 is 9 February, so February is the month tested.
          const TDateTime dia = processamento + dias;
          const QDate inicio = DateTimeToQDate(RetornaPrimeiroDia(dia));
          const QDate fim = DateTimeToQDate(RetornaUltimoDia(dia));
          // Titles are placed in the month by their own due date, the other tables through the
          // title they belong to. A call with titulos false must pass doTituloNoMes true, as the
          // two month values are appended in either case.
          auto soma = [&](const QString& campo, const QString& tabela, const QString& alias, bool doTituloNoMes,
                          const QStringList& lista, bool titulos) {
            QVariantList v;
            // The markers in text order: scope, kinds, then the month.
            const QString e = escopo(alias, v);
            const QString k = tipos(alias, lista, v);
            QString sql = QStringLiteral("select sum(%1.%2) from %3 %1 where ").arg(alias, campo, tabela) + e +
                          QStringLiteral(" and ") + k;
            // Both branches end with the month markers, or place them after scope and kinds, which
            // keeps the single append below in marker order.
            if (titulos) {
              sql += QStringLiteral(" and %1.STATUS <> 'CA' and %1.DTA_VENCIMENTO between :Inicio and :Fim and ")
                         .arg(alias) +
                     semVeiculo(alias);
            } else {
              sql += QStringLiteral(" and ") + doTitulo(alias, doTituloNoMes);
            }
            v << inicio << fim;
            return RegrasCreditoNum(Valor(sql, v));
          };
          const double t = soma(QStringLiteral("VAL_TITULO"), QStringLiteral("FIN_TITULO"), QStringLiteral("T"), false,
                                tiposA, true);
          const double r = soma(QStringLiteral("VAL_DEVOLUCAO"), QStringLiteral("FIN_DEVOLUCAO"), QStringLiteral("D"),
                                true, tiposA, false);
          const double c = soma(QStringLiteral("VAL_DEVOLUCAO"), QStringLiteral("FIN_DEVOLUCAO_CHEQUE"),
                                QStringLiteral("DC"), true, tiposB, false);
          // Payments here are limited to CH and CR whatever the parameters say, unlike the overall
          // check, which uses tiposA.
          const double p = soma(QStringLiteral("VAL_PAGAMENTO"), QStringLiteral("FIN_TITULO_PAGAMENTO"),
                                QStringLiteral("P"), true, {QStringLiteral("CH"), QStringLiteral("CR")}, false);
          // Payments and returns reduce the titles, and FIN_DEVOLUCAO_CHEQUE amounts are added
          // back: 1000 - (300 + 100) + 50 = 650 exceeds a limit of 600 but not one of 650. The
          // first month over the limit settles it, so the remaining installments are not queried
          // or parsed.
          if (t - (p + r) + c > limite) {
            veredito = 3;
            break;
          }
        }
      } else {
        // The same sums without a month, so scope and kinds are the only markers.
        auto soma = [&](const QString& campo, const QString& tabela, const QString& alias, const QStringList& lista,
                        bool titulos) {
          QVariantList v;
          const QString e = escopo(alias, v);
          const QString k = tipos(alias, lista, v);
          QString sql = QStringLiteral("select sum(%1.%2) from %3 %1 where ").arg(alias, campo, tabela) + e +
                        QStringLiteral(" and ") + k + QStringLiteral(" and ");
          sql += titulos ? QStringLiteral("%1.STATUS <> 'CA' and ").arg(alias) + semVeiculo(alias)
                         : doTitulo(alias, false);
          return RegrasCreditoNum(Valor(sql, v));
        };
        const double t =
            soma(QStringLiteral("VAL_TITULO"), QStringLiteral("FIN_TITULO"), QStringLiteral("T"), tiposA, true);
        const double p = soma(QStringLiteral("VAL_PAGAMENTO"), QStringLiteral("FIN_TITULO_PAGAMENTO"),
                              QStringLiteral("P"), tiposA, false);
        const double r =
            soma(QStringLiteral("VAL_DEVOLUCAO"), QStringLiteral("FIN_DEVOLUCAO"), QStringLiteral("D"), tiposA, false);
        const double c = soma(QStringLiteral("VAL_DEVOLUCAO"), QStringLiteral("FIN_DEVOLUCAO_CHEQUE"),
                              QStringLiteral("DC"), tiposB, false);
        // The amount granted now: the counter sale's and the service order's payment forms.
        const double x =
            RegrasCreditoNum(Valor(QStringLiteral("select sum(VALOR) from OFI_FORMA_PAGAMENTO where EMPRESA = :Empresa and REVENDA "
                                     "= :Revenda and CONTATO = :Contato and CONTADOR = :Contador and ORIGEM = 'P'"),
                      {Empresa, Revenda, Contato, Contador})) +
            RegrasCreditoNum(Valor(QStringLiteral("select sum(VALOR) from OFI_FORMA_PAGAMENTO_OS where EMPRESA = :Empresa and "
                                     "REVENDA = :Revenda and NRO_OS = :NroOS and TIPO_SERVICO_OS = :TipoServico and "
                                     "ORIGEM = 'G'"),
                      {Empresa, Revenda, Nro_OS, Tipo_Servico_OS}));
        // The amount being granted counts as already owed: titles 1000, payments 300, returns 100,
        // 50 added back and 200 granted now make 850, which exceeds a limit of 800. Reaching the
        // limit exactly is allowed.
        if (t - (p + r) + c + x > limite) veredito = 3;
      }
    }

    // 10. Overdue titles.
    if (Status == 1 || Status == 4 || ((Status == 2 || Status == 3) && formaCredito)) {
      // Status 1 and 4 always get here, 2 and 3 only with a credit-bearing form. The overdue
      // verdict needs both the number of days and the flag of the contact's department; without
      // them the "CD" count below still runs.
      const bool temDias = diasBloqueio.isValid() && (oficina ? bloqueioOficina : bloqueioBalcao);
      QVariantList v;
      const QString e = escopo(QStringLiteral("T"), v);
      const QString k = tipos(QStringLiteral("T"), tiposB, v);
      const QString base = QStringLiteral(" from FIN_TITULO T where ") + e + QStringLiteral(" and ") + k;
      // A copy takes the date, because the "CD" count reuses v with a text that has no date
      // marker.
      QVariantList v1 = v;
      // Dropping the time means a title due on the processing day is not yet overdue.
      v1 << DateTimeToQDate(Int(processamento));
      const QVariant vencimento = Valor(QStringLiteral("select min(T.DTA_VENCIMENTO)") + base +
                                            QStringLiteral(" and T.STATUS in ('EM', 'PP', 'CD') and "
                                                           "T.DTA_VENCIMENTO < :Processamento"),
                                        v1);
      // The minimum over no titles is null, which reaches here as invalid and leaves the verdict
      // alone.
      if (vencimento.isValid() && temDias) {
        const TDateTime venc = DateTimeFromQDate(vencimento.toDate());
        // The oldest open title sets the delay. Due on 1 March and processed on 10 March at 14:00,
        // it is 9 whole days late, which blocks at a setting of 9 but not of 10.
        const int atraso = std::max(0, Trunc(processamento - venc));
        if (atraso >= diasBloqueio.toInt()) veredito = 4;
      }
      // Verdict 4 stands over 8. Otherwise a single title in status 'CD' replaces any earlier
      // verdict, whatever its due date.
      if (veredito != 4 &&
          RegrasCreditoNum(Valor(QStringLiteral("select count(*)") + base + QStringLiteral(" and T.STATUS = 'CD'"), v)) > 0)
        veredito = 8;
    }
  }

  // 11. Inactive workshop customer.
  sdsAux->Close();
  // Runs even without a block code, so a customer who passed everything above can still be stopped
  // here.
  sdsAux->SetCommandText(
      QStringLiteral("select BLOQUEAR_CLIENTE_SEM_CREDITO, BLOQUEAR_SEM_ORCAMENTO, "
                     "BLOQUEAR_PF_SEM_PASSAGEM, BLOQUEAR_PJ_SEM_PASSAGEM from OFI_PARAMETRO where "
                     "EMPRESA = :Empresa and REVENDA = :Revenda"));
  sdsAux->Params()[0].SetValue(Empresa);
  sdsAux->Params()[1].SetValue(Revenda);
  sdsAux->Open();
  int diasPF = 0, diasPJ = 0;
  bool bloqueiaInativo = false;
  if (!sdsAux->IsEmpty()) {
    // Either flag is enough to turn the inactivity check on.
    bloqueiaInativo =
        sdsAux->Fields()[0]->AsString() == QLatin1String("S") || sdsAux->Fields()[1]->AsString() == QLatin1String("S");
    // A null becomes 0, and 0 days means no inactivity limit for that kind of person.
    diasPF = sdsAux->Fields()[2]->IsNull() ? 0 : sdsAux->Fields()[2]->AsInteger();
    diasPJ = sdsAux->Fields()[3]->IsNull() ? 0 : sdsAux->Fields()[3]->AsInteger();
  }
  sdsAux->Close();
  if (bloqueiaInativo && oficina) {
    sdsAux->SetCommandText(
        QStringLiteral("select DTA_ULTIMO_MOVIMENTO, FISJUR from FAT_CLIENTE where CLIENTE = :Cliente"));
    sdsAux->Params()[0].SetValue(Cliente);
    sdsAux->Open();
    // A customer with no recorded last movement is not treated as inactive.
    if (!sdsAux->IsEmpty() && !sdsAux->Fields()[0]->IsNull()) {
      const int parado = Trunc(processamento - sdsAux->Fields()[0]->AsDateTime());
      const QString fisJur = sdsAux->Fields()[1]->AsString().trimmed();
      // The day count must be exceeded, not just reached: with 180 days allowed, 180 passes and
      // 181 gives 9. This last finding replaces any earlier verdict.
      if ((fisJur == QLatin1String("F") && diasPF > 0 && parado > diasPF) ||
          (fisJur == QLatin1String("J") && diasPJ > 0 && parado > diasPJ))
        veredito = 9;
    }
    sdsAux->Close();
  }
  return veredito;
}
