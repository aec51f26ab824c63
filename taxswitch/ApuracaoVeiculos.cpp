/*
 * Computes the retained ICMS credit of each vehicle in stock at the base date and the accounting
 * cost left once that credit is deducted. Executa validates the parameters, gets the inventory
 * list, drops the vehicles already on an earlier adjustment invoice, then takes the rest one by
 * one through ProcessaVeiculo, which reads the vehicle row and its newest entry note, writes the
 * files and, in a definitive run, updates costs and adds an invoice line. Cost updates and invoice
 * lines share one database transaction, so the invoice must be opened before the loop and closed
 * or undone after it. Running totals and the failure flag live in the object and decide the final
 * messages.
 */
#include "taxswitch/ApuracaoVeiculos.h"

#include <QLoggingCategory>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

#include "core/dmConexao.h"
#include "general/functions/dmFuncoesGerais.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLError.h"
#include "taxswitch/ArquivosApuracao.h"
#include "taxswitch/Arredondamento.h"
#include "taxswitch/BaseSTUltimasCompras.h"
#include "taxswitch/ConsultaApuracao.h"
#include "taxswitch/EmissorNotaAjuste.h"
#include "taxswitch/ExecucaoApuracao.h"

Q_LOGGING_CATEGORY(lcApuracaoVeiculos, "quarn.taxswitch.apuracao.veiculos")

namespace {

QVariantList Textos(const QString& Texto) {
  QVariantList r;
  for (const QString& t : ItensDaLista(Texto)) r << t;
  return r;
}

// Null, invalid and unconvertible values all become 0, which stands for "no date" in the rows
// filled from here.
TDateTime Data(const QVariant& v) {
  if (v.isNull() || !v.isValid()) return 0;
  const QDate d = v.toDate();
  return d.isValid() ? DateTimeFromQDate(d) : 0;
}

// Null is tested before converting, so a null numeric column gives an empty text and not a number
// that looks like a real code.
QString Codigo(const QVariant& v) { return v.isNull() ? QString() : v.toString().trimmed(); }

// The captions of the vehicle list fields, as the refusals name them.
const QString kCampoTransacoes = QStringLiteral("Transações");
const QString kCampoSituacoes = QStringLiteral("Situações");

}  // namespace

TApuracaoVeiculos::TApuracaoVeiculos(TdmConexao& Conexao, const TParametrosApuracao& Parametros,
                                     TEmissorNotaAjuste* Emissor)
    : TApuracaoBase(Conexao, Parametros, Emissor, lcApuracaoVeiculos) {
  FTipoApuracao = kApuracaoVeiculos;
}

TApuracaoVeiculos::~TApuracaoVeiculos() = default;

// Last day whose stock and entry notes count. With a cut-over date of 1 January it gives 31
// December. Passing through QDate drops any time of day, so the result is a whole date.
TDateTime TApuracaoVeiculos::DataBase() const {
  return DateTimeFromQDate(DateTimeToQDate(FParametros.DataCorte).addDays(-1));
}

// ---------------------------------------------------------------------------------------------
// The vehicle list and the vehicle row

TParametrosMontaSQL TApuracaoVeiculos::OpcoesInventario() const {
  TParametrosMontaSQL o;
  o.iPfSelecao = 0;
  o.iPfTipoVeiculo = FParametros.TipoVeiculo;
  o.bPfSituacaoPagar = false;
  o.bPfIdentificacao = false;
  o.bPfDatasPassadas = true;
  o.tPfDataInventario = DataBase();
  // Both lists go to MontaSQL as quoted text, not as bound values, which is why they pass through
  // the strict parsing of CodigosTexto first.
  o.sPfTipoTransacao = ListaCodigosTexto(FParametros.TransacoesVeiculos, kCampoTransacoes);
  o.sPfSituacoes = ListaCodigosTexto(FParametros.Situacoes, kCampoSituacoes);
  return o;
}

// Splits a comma-separated list into bare codes, keeping the typed order and dropping blanks and
// repeats. For example "'E10', V1,,E10" gives E10 and V1. A code that is empty inside its quotes,
// longer than three characters, or holding a space or a quote raises EConvertError naming the item
// and the field, so one bad item rejects the whole list.
QStringList TApuracaoVeiculos::CodigosTexto(const QString& Texto, const QString& Campo) {
  constexpr int Tamanho = 3;  // FAT_TIPO_TRANSACAO.TIPO_TRANSACAO, VEI_SITUACAO.SITUACAO
  QStringList r;
  for (const QString& item : Texto.split(u',')) {
    const QString t = item.trimmed();
    if (t.isEmpty()) continue;
    // As the picker writes it ('E10') or as typed (E10).
    const bool aspas = t.size() >= 2 && t.startsWith(u'\'') && t.endsWith(u'\'');
    const QString codigo = aspas ? t.mid(1, t.size() - 2) : t;
    const bool valido = !codigo.isEmpty() && codigo.size() <= Tamanho &&
                        std::all_of(codigo.begin(), codigo.end(), [](QChar c) {
                          return c.isPrint() && !c.isSpace() && c != u'\'' && c != u'"';
                        });
    if (!valido) throw EConvertError(QStringLiteral("Código inválido [%1] em %2.").arg(t, Campo));
    if (!r.contains(codigo)) r << codigo;
  }
  return r;
}

// Rebuilds the list as SQL literals: E10 and V1 give 'E10', 'V1'. Each code stays a single literal
// because CodigosTexto has already refused quotes inside it; relaxing that check would change the
// statement built from this text. An empty list gives an empty text.
QString TApuracaoVeiculos::ListaCodigosTexto(const QString& Texto, const QString& Campo) {
  QStringList r;
  for (const QString& c : CodigosTexto(Texto, Campo)) r << u'\'' + c + u'\'';
  return r.join(QStringLiteral(", "));
}

// Parses both lists only for the exception they may raise and discards the codes. It turns that
// exception into a refusal in the result, so a typing mistake is reported early and not as a
// failure of the vehicle query.
bool TApuracaoVeiculos::ConfereListasVeiculos(TResultadoApuracao& R) const {
  try {
    CodigosTexto(FParametros.TransacoesVeiculos, kCampoTransacoes);
    CodigosTexto(FParametros.Situacoes, kCampoSituacoes);
  } catch (const EConvertError& e) {
    return Recusa(R, QString::fromUtf8(e.what()));
  }
  return true;
}

// Builds the inventory statement, through the MontaSQL hook when one is set and otherwise through
// the general functions module, and returns its rows of TIPO 'E'. The rows come through the
// cdsVeiculos dataset when there is one, or else through a direct query; both ways must keep the
// same filter and the same order of company, dealership and vehicle. Failures leave as exceptions,
// which Executa reports.
std::vector<TVeiculoInventario> TApuracaoVeiculos::ListaVeiculos() {
  // The entry transactions are bound in every vehicle's search: a wrong code stops the run here.
  TransacoesEntrada(FParametros.TransacoesEntrada);
  const TParametrosMontaSQL opcoes = OpcoesInventario();
  QString sql;
  if (MontaSQL) {
    sql = MontaSQL(FParametros.Empresa, FParametros.Revenda, opcoes);
  } else {
    if (!dmFuncoesGerais)
      throw EDatabaseError(QStringLiteral("O inventário de veículos não está disponível (módulo de funções gerais)."));
    sql = dmFuncoesGerais->MontaSQL(FParametros.Empresa, FParametros.Revenda, opcoes);
  }
  std::vector<TVeiculoInventario> lista;
  if (cdsVeiculos) {
    TClientDataSet& c = *cdsVeiculos;
    // The dataset may still carry the filter and index of an earlier use, so these are cleared
    // before the new statement is opened. The filter and order of this run are set once the rows
    // are loaded.
    c.Close();
    c.SetFiltered(false);
    c.SetIndexFieldNames(QString());
    c.SetCommandText(sql);
    c.Open();
    c.SetFilter(QStringLiteral("TIPO = 'E'"));
    c.SetFiltered(true);
    // The list has no order of its own: by block and vehicle, so that the files and the invoice
    // lines of two runs over the same stock come out alike.
    c.SetIndexFieldNames(QStringLiteral("QUEBRA_EMPRESA;QUEBRA_REVENDA;VEICULO"));
    for (c.First(); !c.Eof(); c.Next()) {
      TVeiculoInventario v;
      v.Veiculo = c.FieldByName(QStringLiteral("VEICULO"))->AsString().trimmed();
      v.QuebraEmpresa = c.FieldByName(QStringLiteral("QUEBRA_EMPRESA"))->AsInteger();
      v.QuebraRevenda = c.FieldByName(QStringLiteral("QUEBRA_REVENDA"))->AsInteger();
      v.ValCustoContabil = c.FieldByName(QStringLiteral("VAL_CUSTO_CONTABIL"))->AsFloat();
      lista.push_back(std::move(v));
    }
    return lista;
  }
  QSqlQuery q(FConexao.SQLConnection->Database());
  q.setForwardOnly(true);
  FConexao.SQLConnection->Trace(sql);
  if (!q.exec(sql)) throw ESQLError::FromSqlError(q.lastError(), sql);
  const QSqlRecord r = q.record();
  const int iVeiculo = r.indexOf(QStringLiteral("VEICULO")), iTipo = r.indexOf(QStringLiteral("TIPO")),
            iEmpresa = r.indexOf(QStringLiteral("QUEBRA_EMPRESA")), iRevenda = r.indexOf(QStringLiteral("QUEBRA_REVENDA")),
            iCusto = r.indexOf(QStringLiteral("VAL_CUSTO_CONTABIL"));
  // indexOf gives -1 for a column that is not there, and reading that position would yield empty
  // values and zero costs for every row. The check makes a changed statement fail at once.
  if (iVeiculo < 0 || iTipo < 0 || iEmpresa < 0 || iRevenda < 0 || iCusto < 0)
    throw EDatabaseError(QStringLiteral("A consulta do inventário de veículos não tem as colunas esperadas."));
  while (q.next()) {
    if (q.value(iTipo).toString().trimmed() != QLatin1String("E")) continue;
    TVeiculoInventario v;
    v.Veiculo = q.value(iVeiculo).toString().trimmed();
    v.QuebraEmpresa = q.value(iEmpresa).toInt();
    v.QuebraRevenda = q.value(iRevenda).toInt();
    v.ValCustoContabil = q.value(iCusto).toDouble();
    lista.push_back(std::move(v));
  }
  q.finish();
  // Vehicle codes arrive as text, so they are compared as numbers when both convert: 9 comes
  // before 10, where a text comparison would put 10 first. The text comparison remains for codes
  // that are not numbers.
  std::stable_sort(lista.begin(), lista.end(), [](const TVeiculoInventario& a, const TVeiculoInventario& b) {
    if (a.QuebraEmpresa != b.QuebraEmpresa) return a.QuebraEmpresa < b.QuebraEmpresa;
    if (a.QuebraRevenda != b.QuebraRevenda) return a.QuebraRevenda < b.QuebraRevenda;
    bool na = false, nb = false;
    const qlonglong va = a.Veiculo.toLongLong(&na), vb = b.Veiculo.toLongLong(&nb);
    if (na && nb) return va < vb;
    return a.Veiculo < b.Veiculo;
  });
  return lista;
}

// Fills D with the vehicle's own row and the entry note that carries its retained base. It returns
// false when the code is not a number, when no row meets the filters, or when the NCM is not in
// the chosen lists; the caller then skips the vehicle without an error. D is reset first, so
// nothing of the previous vehicle remains.
bool TApuracaoVeiculos::SelecionaVeiculos(const QString& Veiculo, TDadosVeiculo& D) {
  const TParametrosApuracao& P = FParametros;
  D = TDadosVeiculo();
  bool numerico = false;
  const int codigo = Veiculo.trimmed().toInt(&numerico);
  if (!numerico) return false;

  // The vehicle of the run's company (a vehicle code is unique only within its company).
  QString sql = QStringLiteral(
      "SELECT VV.VEICULO, VV.VAL_CUSTO_CONTABIL, VV.VAL_COMPRA, VV.REVENDA_ORIGEM, VV.DTA_ENTRADA,"
      " VV.POSICAO_FISCAL, VV.DES_VEICULO, VV.TRIBUTA_VEICULO, VV.PCT_PIS_IMPORTA, VV.PCT_COFINS_IMPORTA,"
      " VV.NOVO_USADO, VV.CATEGORIA_VEICULO, VV.CHASSI, VS.DES_SITUACAO, VMO.DES_MODELO,"
      " (SELECT MAX(OFS.IDENTIFICACAO) FROM OFI_FICHA_SEGUIMENTO OFS WHERE OFS.CHASSI = VV.CHASSI) AS IDENTIFICACAO"
      " FROM VEI_VEICULO VV"
      " INNER JOIN VEI_MODELO VMO ON VMO.EMPRESA = VV.EMPRESA AND VMO.MODELO = VV.MODELO"
      " INNER JOIN VEI_SITUACAO VS ON VS.EMPRESA = VV.EMPRESA AND VS.SITUACAO = VV.SITUACAO"
      " INNER JOIN GER_CODIGO_TRIBUTACAO GCT ON GCT.EMPRESA = VV.EMPRESA AND GCT.CODIGO_TRIBUTACAO = VV.TRIBUTA_VEICULO"
      " WHERE VV.EMPRESA = ? AND VV.VEICULO = ?");
  // The values are bound by position, so they must follow the order of the question marks in the
  // statement: company and vehicle first, then those of each condition added below.
  QVariantList v{P.Empresa, codigo};
  // Adds a condition and its values in one step, which keeps placeholders and values aligned. An
  // empty list adds nothing, meaning that the filter was not used, and not that no vehicle
  // matches.
  auto em = [&](const QString& coluna, const QVariantList& valores) {
    if (valores.isEmpty()) return;
    sql += QStringLiteral(" AND ") + TConsultaApuracao::CondicaoIN(coluna, valores.size());
    v << valores;
  };
  em(QStringLiteral("VV.VEICULO"), Codigos(P.CodigoTeste, QStringLiteral("Cód. Interno Veic. para testes")));
  em(QStringLiteral("VV.TRIBUTA_VEICULO"), Codigos(P.CodigosTributSaida, QStringLiteral("Códigos de Tributação")));
  em(QStringLiteral("VV.SITUACAO"), Textos(P.Situacoes));
  // Narrows the search to the old tax codes, only when the run just swaps codes and the user asked
  // for these ones. Blank entries among the five are skipped; if all are blank, no condition is
  // added.
  if (P.SoAtualizaCodTributVeic && P.UsarEstesCodTributVeic) {
    QVariantList antigos;
    for (int i = 0; i < 5; ++i)
      if (!P.CodTribAnt[i].trimmed().isEmpty())
        antigos << Codigos(P.CodTribAnt[i], QStringLiteral("Códigos de Tributação"));
    em(QStringLiteral("VV.TRIBUTA_VEICULO"), antigos);
  }
  {
    QSqlQuery& q = FConsulta->Abre(sql, v);
    if (!q.next()) {
      q.finish();
      return false;
    }
    // The columns are read by position, in the order of the SELECT list above. A column inserted
    // in the middle of that list shifts every index after it.
    D.Veiculo = q.value(0).toString().trimmed();
    D.ValCustoContabil = q.value(1).toDouble();
    D.ValCompra = q.value(2).toDouble();
    D.RevendaOrigem = q.value(3).toInt();
    D.DtaEntrada = Data(q.value(4));
    D.PosicaoFiscal = q.value(5).toString().trimmed();
    D.DesVeiculo = q.value(6).toString().trimmed();
    D.TributaVeiculo = Codigo(q.value(7));
    D.PctPisImporta = q.value(8).toDouble();
    D.PctCofinsImporta = q.value(9).toDouble();
    D.NovoUsado = q.value(10).toString().trimmed();
    D.CategoriaVeiculo = Codigo(q.value(11));
    D.Chassi = q.value(12).toString().trimmed();
    D.DesSituacao = q.value(13).toString().trimmed();
    D.DesModelo = q.value(14).toString().trimmed();
    D.Identificacao = q.value(15).toString().trimmed();
    q.finish();
  }
  // The NCM lists: a vehicle is kept when its NCM is in any of them.
  if (P.ClassFiscais.trimmed() != QStringLiteral("Classificações Fiscais")) {
    // A field that still holds its own caption counts as not filled in, so the test above skips
    // the filter. A list with no items also keeps every vehicle.
    const QStringList ncms = ItensDaLista(P.ClassFiscais);
    if (!ncms.isEmpty() && !ncms.contains(D.PosicaoFiscal)) return false;
  }

  // The entry movement carrying a retained base: of the company (a vehicle transferred between
  // dealerships of one company keeps its entry at the origin dealership), an entry transaction
  // (among the chosen ones, when given), up to the base date, the newest first by date and
  // operation. Only the movements the vehicle inventory counts: a finished note, not of the "EV"
  // series nor of modality 'C', of an entry transaction that is not an adjustment (a cancelled
  // note or an adjustment entry newer than the purchase never gives the credit).
  QString sqlEntrada = QStringLiteral(
      "SELECT FMV.VAL_BASE_ICMS_RETIDO, FMV.VAL_CUSTO, FMV.EMPRESA, FMV.REVENDA, FMV.NUMERO_NOTA_FISCAL,"
      " FMV.SERIE_NOTA_FISCAL, FMV.TIPO_TRANSACAO, FMC.DTA_DOCUMENTO"
      " FROM FAT_MOVIMENTO_VEICULO FMV"
      " INNER JOIN FAT_MOVIMENTO_CAPA FMC ON FMC.EMPRESA = FMV.EMPRESA AND FMC.REVENDA = FMV.REVENDA"
      " AND FMC.NUMERO_NOTA_FISCAL = FMV.NUMERO_NOTA_FISCAL AND FMC.SERIE_NOTA_FISCAL = FMV.SERIE_NOTA_FISCAL"
      " AND FMC.TIPO_TRANSACAO = FMV.TIPO_TRANSACAO AND FMC.CONTADOR = FMV.CONTADOR"
      " INNER JOIN FAT_TIPO_TRANSACAO TT ON TT.TIPO_TRANSACAO = FMV.TIPO_TRANSACAO"
      " WHERE FMV.EMPRESA = ? AND FMV.VEICULO = ? AND FMV.VAL_BASE_ICMS_RETIDO > 0 AND TT.TIPO = 'E'"
      " AND COALESCE(TT.SUBTIPO_TRANSACAO, '') <> 'A' AND FMC.STATUS = 'F'"
      " AND COALESCE(FMC.SERIE_NOTA_FISCAL, '') <> 'EV' AND COALESCE(FMC.MODALIDADE, '') <> 'C'"
      " AND FMC.DTA_ENTRADA_SAIDA <= ?");
  QVariantList ve{P.Empresa, codigo, DateTimeToQDate(DataBase())};
  const QVariantList transacoes = TransacoesEntrada(P.TransacoesEntrada);
  if (!transacoes.isEmpty()) {
    sqlEntrada += QStringLiteral(" AND ") + TConsultaApuracao::CondicaoIN(QStringLiteral("FMV.TIPO_TRANSACAO"),
                                                                          transacoes.size());
    ve << transacoes;
  }
  sqlEntrada += QStringLiteral(" ORDER BY FMC.DTA_ENTRADA_SAIDA DESC, FMC.OPERACAO DESC, FMV.NUMERO_NOTA_FISCAL DESC");
  QSqlQuery& q = FConsulta->Abre(sqlEntrada, ve);
  // Only the first row is used, since the order puts the newest entry first. Without a row the
  // vehicle is still accepted: TemMovimento stays false and the base stays 0, so it appears in the
  // files with no credit and its cost unchanged.
  if (q.next()) {
    D.TemMovimento = true;
    D.ValBaseICMSRetido = q.value(0).toDouble();
    D.ValCusto = q.value(1).toDouble();
    D.EmpresaNFEntrada = q.value(2).toInt();
    D.RevendaNFEntrada = q.value(3).toInt();
    D.NumeroNotaNFEntrada = Codigo(q.value(4));
    D.SerieNotaNFEntrada = q.value(5).toString().trimmed();
    D.TipoTransacaoNFEntrada = q.value(6).toString().trimmed();
    D.DataNotaNFEntrada = Data(q.value(7));
  }
  q.finish();
  return true;
}

// ---------------------------------------------------------------------------------------------
// The run

TResultadoApuracaoVeiculos TApuracaoVeiculos::Executa() {
  // The order of the steps matters: validation and the reservation come before any selection, the
  // invoice opens only when there are vehicles to process, and the files are saved before the
  // invoice is closed. The early exits mark the result as Abandonada, except the tax-code swap,
  // which ends normally once it has the list.
  const TParametrosApuracao& P = FParametros;
  FResultado = TResultadoApuracaoVeiculos();
  auto& r = FResultado;
  auto mensagem = [&](TMsgDlgType t, const QString& texto) { r.Mensagens.push_back({t, texto}); };

  IniciaExecucao(r);

  // The typed codes (the vehicle lists, the entry transactions) are checked before the form asks
  // anything.
  if (!ValidaExecucao([&] {
        // A run that only swaps tax codes computes no credit, so the entry transactions are not
        // checked for it.
        return ConfereListasVeiculos(r) && (P.SoAtualizaCodTributVeic || ConfereCodigosEntrada(r, false));
      })) {
    r.Abandonada = true;
    return r;
  }
  const bool definitiva = P.GeraDefinitiva && !P.SoAtualizaCodTributVeic;
  if (definitiva && !FEmissor) {
    r.Abandonada = true;
    r.Erro = true;
    mensagem(mtError, QStringLiteral("A Nota Fiscal de Ajuste de Inventário não pode ser gerada nesta execução."));
    return r;
  }

  // Step 1: log header and the vehicle pairs.
  FArquivos->GravaCabecalhoLog(P);
  // A refusal by this hook ends the run without marking an error, and the process log just started
  // is deleted instead of being closed.
  if (ConfereCodTribut && !ConfereCodTribut(*FArquivos)) {
    FArquivos->ApagaLogProcesso();
    r.Abandonada = true;
    return r;
  }
  // A definitive run is alone for its dealership from here to its end.
  if (definitiva && !ReservaDefinitiva(r)) {
    FArquivos->FechaLogProcesso();
    r.Abandonada = true;
    r.Erro = true;
    return r;
  }

  // Step 4: the vehicle list.
  std::vector<TVeiculoInventario> veiculos;
  try {
    veiculos = ListaVeiculos();
    if (!P.SoAtualizaCodTributVeic) LeJaApurados();
  } catch (const std::exception& e) {
    FArquivos->FechaLogProcesso();
    Falha(QStringLiteral("Erro na seleção dos veículos: ") + TextoExcecao(e));
    r.Abandonada = true;
    r.Erro = true;
    mensagem(mtError, QStringLiteral("Erro na seleção dos veículos: ") + TextoUsuario(e));
    return r;
  }
  // The kept sets as a stop left them, before this run writes beside them.
  if (!P.SoAtualizaCodTributVeic && !ReparaGuardados(r, true)) {
    FArquivos->FechaLogProcesso();
    r.Abandonada = true;
    r.Erro = true;
    return r;
  }
  // The vehicles already on an adjustment invoice of an earlier switch run: their credit was taken.
  QStringList jaApurados;
  if (!FJaApurados.isEmpty()) {
    std::vector<TVeiculoInventario> restantes;
    for (TVeiculoInventario& v : veiculos) {
      // The code goes through a number so that its text form is uniform before the lookup: "0012"
      // and "12" both become "12".
      const QString codigo = QString::number(v.Veiculo.trimmed().toInt());
      if (JaApurado(codigo))
        jaApurados << codigo;
      else
        restantes.push_back(std::move(v));
    }
    veiculos = std::move(restantes);
  }
  RegistraJaApurados(jaApurados, QStringLiteral("Veículo"));
  if (veiculos.empty() && !jaApurados.isEmpty()) {
    if (definitiva) ConcluiTrocaFeita(true);
    FArquivos->FechaLogProcesso();
    r.Abandonada = true;
    mensagem(mtInformation, MensagemTodosJaApurados(QStringLiteral("veículos")));
    return r;
  }
  // Counts what is left after the vehicles of earlier invoices are removed, so it can be smaller
  // than the inventory list.
  r.PecasSelecionadas = static_cast<int>(veiculos.size());
  if (veiculos.empty()) {
    // Nothing to compute: the vehicles file of the last run that found vehicles is kept.
    FArquivos->FechaLogProcesso();
    r.Abandonada = true;
    mensagem(mtWarning, QStringLiteral("Não foram encontrados veículos!"));
    return r;
  }
  // The tax-code swap needs only the list, which is handed over in the result. It leaves before
  // the dataset file is created or an invoice is opened.
  if (P.SoAtualizaCodTributVeic) {
    FArquivos->FechaLogProcesso();
    r.Veiculos = std::move(veiculos);
    return r;
  }

  // Step 3 (the file is recreated once there is something to write in it).
  FArquivos->CriaDatasetVeiculos();
  // Step 6.
  if (definitiva) AbreNotaAjuste(r);

  PercorreItens(
      veiculos.size(), [&](size_t i, bool Ultimo) { return ProcessaVeiculo(veiculos[i], Ultimo); },
      QStringLiteral("Erro no processamento dos veículos: "));
  DescarregaLogFinal();
  FConsulta->Esquece();

  bool salvou = false;
  // Called from several places below, but it writes only once: the flag is set before the attempt,
  // so a failed save is not repeated. Exceptions are caught and reported through Falha, which lets
  // the invoice handling and the closing of the log still run.
  const auto salvaArquivos = [&] {
    if (salvou) return;
    salvou = true;
    try {
      FArquivos->SalvaCSV();
      FArquivos->SalvaDatasetVeiculos();
    } catch (const std::exception& e) {
      Falha(QStringLiteral("Erro na gravação dos arquivos do processo: ") + TextoExcecao(e));
    }
  };
  const double total = ArredondaMeioPar(FTotalICMS);
  bool cancelada = false;
  // There are three outcomes here: credit found and the invoice closed, no credit and the run
  // cancelled, or an error and everything still open undone. The test uses the rounded total.
  // After an error the files are saved only once the transaction is undone, so they still show how
  // far the run got.
  if (definitiva) {
    // The files are on disk before the invoice is committed.
    if (!Erro) salvaArquivos();
    if (!Erro && total > 0) {
      if (FNotaAberta && FLinhasNota == 0) {
        // Opened for vehicles that brought no line: nothing to total or issue.
        FEmissor->DesfazNotaAjuste();
        FNotaAberta = false;
      } else if (FNotaAberta) {
        if (!FechaNotaAjuste(r, true)) Erro = true;
      }
    } else if (!Erro) {
      // No vehicle brought ICMS: there is no invoice to keep or to issue.
      cancelada = true;
      if (FEmissor->TransacaoAberta()) FEmissor->DesfazNotaAjuste();
      FNotaAberta = false;
    }
    if (Erro && FEmissor->TransacaoAberta()) FEmissor->DesfazNotaAjuste();
    FNotaAberta = false;
    // Last check that no transaction outlives the run. One still open here was not committed by
    // the steps above, so it is rolled back, and it is reported as a failure unless an error or a
    // cancellation already explains it.
    if (FConexao.EmTransacao()) {
      FConexao.RollbackTransacao();
      if (!Erro && !cancelada)
        Falha(QStringLiteral("A transação da N.F. de Ajuste de Inventário ficou aberta ao fim do processo e foi "
                             "desfeita."));
    }
    if (Erro) salvaArquivos();
  } else {
    salvaArquivos();
  }
  FArquivos->FechaLogProcesso();
  // The end of the run is recorded before a cancellation sets Erro further down, so a run that
  // merely found no credit is recorded as completed without error.
  FArquivos->RegistraFimExecucao(!Erro, NotasComitadasDaExecucao(r.SerieNota));
  AvisoGuarda(r);

  r.TotalICMS = total;
  r.ValorFinalEstoque = ArredondaMeioPar(FValorFinalEstoque);
  // A definitive run whose remaining vehicles were all switched by earlier runs (the rest bring
  // no ICMS) issued nothing: it shows only the box naming those invoices.
  if (cancelada)
    if (const QString ja = MensagemRestantesSemICMS(QStringLiteral("veículos")); !ja.isEmpty()) {
      // Gives the same flags as a cancelled issue, plus JaFeita so the caller can tell the two
      // apart. Returning here skips the total, the cancellation text and the list of files.
      Erro = true;
      r.Erro = true;
      r.EmissaoCancelada = true;
      r.JaFeita = true;
      r.HabilitaRelatorio = true;
      mensagem(mtInformation, ja);
      return r;
    }
  // So does a trial whose vehicles left after the earlier runs' invoices bring nothing: its files
  // were written (the report button opens them), nothing else is shown.
  if (!definitiva && !Erro && total == 0)
    if (const QString ja = MensagemRestantesSemICMS(QStringLiteral("veículos")); !ja.isEmpty()) {
      r.Erro = false;
      r.JaFeita = true;
      r.HabilitaRelatorio = true;
      mensagem(mtInformation, ja);
      return r;
    }
  // Step 10.
  if (!Erro) mensagem(mtInformation, QStringLiteral(" Valor Total do ICMS Calculado = ") + Num(total));
  // Step 11.
  if (cancelada) {
    // Set although nothing failed, so that the steps below neither announce a generated invoice
    // nor open the report. The error messages are not shown either, because they belong to the
    // other branch.
    Erro = true;
    r.EmissaoCancelada = true;
    mensagem(mtInformation, QStringLiteral(" Emissão da NFe cancelada!  Valor Total do ICMS Calculado = ") + Num(total));
    if (const QString ja = MensagemRestantesSemICMS(QStringLiteral("veículos")); !ja.isEmpty())
      mensagem(mtInformation, ja);
  } else if (Erro) {
    // The code e6 marks a definitive run whose adjustment invoice is not printed; a trial run and
    // a definitive run with printing both give e7.
    const bool e6 = definitiva && !P.ImprimeNFAjusteInv;
    r.CodigoErro = e6 ? QStringLiteral("e6") : QStringLiteral("e7");
    mensagem(mtError, e6 ? QStringLiteral("e6 - Ocorreu  um erro durante a execução deste processo! \nVerifique o "
                                          "arquivo de log <") +
                               r.NomeLogErro + QStringLiteral("> para ") + QStringLiteral("\n") +
                               QStringLiteral("identificar o erro")
                         : QStringLiteral("e7 - Ocorreu um erro durante a execução deste processo! \nVerifique o "
                                          "arquivo de log <") +
                               r.NomeLogErro + QStringLiteral("> para ") + QStringLiteral("\n") +
                               QStringLiteral("identificar o erro"));
    if (definitiva) {
      // A run can close more than one invoice, and those already committed stay in the database
      // with the costs of their vehicles. The user must therefore be told which numbers remain and
      // that only the later changes were undone.
      if (FNotasComitadas.isEmpty()) {
        mensagem(mtError, QStringLiteral("As alterações deste processo foram desfeitas (rollback)."));
      } else {
        mensagem(mtError,
                 QStringLiteral("Já foram gravadas no banco de dados, com os novos custos dos seus veículos, as N.F. "
                                "de Ajuste nro.: %1 (Série: %2). As alterações posteriores foram desfeitas "
                                "(rollback).")
                     .arg(FNotasComitadas.join(QStringLiteral(", ")), r.SerieNota));
      }
    }
  }
  r.Erro = Erro;
  // Step 12.
  r.HabilitaRelatorio = true;
  // Step 13.
  if (definitiva && !Erro) mensagem(mtInformation, MensagemNotaGerada(r));
  // Step 14.
  r.AbrirRelatorio = !Erro;
  // Step 15: only the files this run wrote are named.
  MensagemArquivos(r);
  return r;
}

// Handles one vehicle from search to invoice line. True means the loop may go on, also for a
// vehicle that the filters left out, which adds nothing to totals or files. After a failed search
// or file write, a trial run continues with the next vehicle, while a definitive run returns false
// to stop.
bool TApuracaoVeiculos::ProcessaVeiculo(const TVeiculoInventario& V, bool UltimoVeiculo) {
  const TParametrosApuracao& P = FParametros;
  const bool definitiva = P.GeraDefinitiva;
  if (AoProcessarItem) AoProcessarItem();

  TDadosVeiculo d;
  try {
    if (!SelecionaVeiculos(V.Veiculo, d)) return true;
  } catch (const std::exception& e) {
    Falha(QStringLiteral("Erro na seleção do veículo ") + V.Veiculo + QStringLiteral(": ") + TextoExcecao(e));
    return !definitiva;
  }

  const double base = d.ValBaseICMSRetido;
  // The rate is a percentage. With a rate of 18 and a retained base of 10,000.00 the credit is
  // 1,800.00; an inventory cost of 50,000.00 then becomes 48,200.00. The cost comes from the
  // inventory list (V), not from the vehicle record (d), whose own cost is only shown beside it.
  const double icms = ArredondaICMS(P.Aliquota / 100.0 * base);
  dPvBaseICMSTotItem = base;
  dPvValICMSTotItem = icms;

  QString linha = QStringLiteral("Código do Veículo : ") + d.Veiculo + QStringLiteral(" Classif. Fiscal : ") +
                  d.PosicaoFiscal + QStringLiteral(" Valor no inventário : ") + Num(V.ValCustoContabil) +
                  QStringLiteral(" Custo no cad.veículo : ") + Num(d.ValCustoContabil) +
                  QStringLiteral(" Base ICMS Total do Item : ") + Num(base) +
                  QStringLiteral(" Valor ICMS Total do Item : ") + Num(icms);
  FTotalICMS += icms;
  const double novoCusto = V.ValCustoContabil - icms;
  FValorFinalEstoque += novoCusto;

  TLinhaInventarioVeiculo l;
  l.Veiculo = d.Veiculo;
  l.PosicaoFiscal = d.PosicaoFiscal;
  l.DesModelo = d.DesModelo;
  l.ValorUltCompra = d.ValCompra;
  l.ValCustoVeiculo = d.ValCustoContabil;
  l.ValCustoContabil = V.ValCustoContabil;
  l.BaseICMS = base;
  l.ValorICMS = icms;
  l.ValCustoContabilNovo = ArredondaMeioPar(novoCusto);
  l.Aliquota = P.Aliquota;
  // Type, series and number of the entry note joined by slashes. A vehicle without an entry
  // movement gets just "//".
  l.UltNota = d.TipoTransacaoNFEntrada + QStringLiteral("/") + d.SerieNotaNFEntrada + QStringLiteral("/") +
              d.NumeroNotaNFEntrada;
  l.DtaNota = d.DataNotaNFEntrada;
  l.QuebraEmpresa = V.QuebraEmpresa;
  l.QuebraRevenda = V.QuebraRevenda;
  l.NovoUsado = d.NovoUsado;
  l.CategoriaVeiculo = d.CategoriaVeiculo;
  l.Chassi = d.Chassi;
  l.Identificacao = d.Identificacao;
  l.DesSituacao = d.DesSituacao;

  linha += QStringLiteral(" Custo Atual : ") + Num(l.ValCustoContabil) + QStringLiteral(" - Valor ICMS : ") +
           Num(icms) + QStringLiteral(" = Custo médio Novo : ") + Num(l.ValCustoContabilNovo) +
           QStringLiteral(" Valor TOTAL ICMS até aqui : ") + Num(ArredondaMeioPar(FTotalICMS)) +
           QStringLiteral(" Valor Final do estoque até aqui : ") + Num(ArredondaMeioPar(FValorFinalEstoque));
  FArquivos->GravaLinhaLog(linha);

  // The same item object serves every vehicle, so it is cleared before being filled. The
  // quantities are 1 because each row is a single vehicle.
  FCVSItem.Limpa();
  FCVSItem.arqCodItem = d.Veiculo;
  FCVSItem.arqQuantEstoque = 1;
  FCVSItem.fQuantidade = 1;
  FCVSItem.arqCustoMedio = l.ValCustoContabil;
  FCVSItem.arqNFUtCompra = l.UltNota;
  FCVSItem.fBaseIcms = base;
  FCVSItem.fValIcms = icms;
  FCVSItem.fValIcmsRetido = 0;
  FArquivos->GravaLinhaCSVVeiculo(FCVSItem);

  QString erro;
  if (FArquivos->GravaVeiculoInventario(l, erro)) {
    ++FResultado.VeiculosProcessados;
  } else {
    Falha(QStringLiteral("Erro na gravação do arquivo Confere... ") + linha + QStringLiteral(" - ") + erro);
    if (definitiva) return false;
  }

  // A trial run ends here with the files only. In a definitive run a vehicle without credit also
  // stops here, so its costs are not touched and it takes no invoice line.
  if (!definitiva || icms <= 0) return true;

  (void)UltimoVeiculo;
  // The cost update and the invoice line are passed as two callbacks, each returning its own
  // success, so that LinhaNota can treat them as one unit for the vehicle. The tax code sent is
  // the one read from the vehicle record.
  return LinhaNota(
      FResultado, base, icms, [&] { return AtualizaCustos(d, novoCusto); },
      [&](int Linha) { return FEmissor->IncluiVeiculoNotaAjuste(d.Veiculo, Linha, d.TributaVeiculo, icms); });
}

// Writes the new cost to the vehicle record, to its rows on each note that is not an adjustment,
// and to the cost total of those notes. Returns true only if every statement succeeded.
bool TApuracaoVeiculos::AtualizaCustos(const TDadosVeiculo& D, double NovoCusto) {
  const TParametrosApuracao& P = FParametros;
  const int veiculo = D.Veiculo.toInt();
  // The updates must belong to the invoice's transaction, because only then does undoing the
  // invoice also restore the old costs. Without an open one nothing is written.
  if (!FConexao.EmTransacao()) {
    Falha(QStringLiteral("Erro na atualização tabela VEI_VEICULO: a transação da N.F. de Ajuste não está aberta "
                         "(veículo ") +
          D.Veiculo + u')');
    return false;
  }
  // Runs one update and turns an exception into false, after logging the statement with its
  // values, so the caller can carry on with the remaining updates.
  const auto executa = [&](const QString& tabela, const QString& sql, const QVariantList& v) {
    try {
      FConsulta->Executa(sql, v);
      return true;
    } catch (const std::exception& e) {
      Falha(QStringLiteral("Erro na atualização tabela ") + tabela + QStringLiteral(": ") +
            TConsultaApuracao::TextoComValores(sql, v) + QStringLiteral(" - ") + TextoExcecao(e));
      return false;
    }
  };
  bool ok = executa(QStringLiteral("VEI_VEICULO"),
                    QStringLiteral("UPDATE VEI_VEICULO SET VAL_CUSTO_CONTABIL = ? WHERE EMPRESA = ? AND VEICULO = ?"),
                    {NovoCusto, P.Empresa, veiculo});

  // The vehicle's movements of the company whose transaction is not an adjustment (a null
  // subtype, or no transaction row, counts as not an adjustment).
  struct TNota {
    QString Tipo, Serie;
    int Numero = 0, Empresa = 0, Revenda = 0;
  };
  std::vector<TNota> notas;
  const QString sqlMov = QStringLiteral(
      "SELECT DISTINCT FMV.TIPO_TRANSACAO, FMV.NUMERO_NOTA_FISCAL, FMV.SERIE_NOTA_FISCAL, FMV.EMPRESA, FMV.REVENDA"
      " FROM FAT_MOVIMENTO_VEICULO FMV LEFT JOIN FAT_TIPO_TRANSACAO TT ON TT.TIPO_TRANSACAO = FMV.TIPO_TRANSACAO"
      " WHERE FMV.EMPRESA = ? AND FMV.VEICULO = ? AND (TT.SUBTIPO_TRANSACAO IS NULL OR TT.SUBTIPO_TRANSACAO <> 'A')"
      " ORDER BY FMV.REVENDA, FMV.TIPO_TRANSACAO, FMV.SERIE_NOTA_FISCAL, FMV.NUMERO_NOTA_FISCAL");
  const QVariantList vMov{P.Empresa, veiculo};
  try {
    // The notes are copied to memory and the query finished before the updates start, since both
    // go through FConsulta and the updates change the table being read.
    QSqlQuery& q = FConsulta->Abre(sqlMov, vMov);
    while (q.next())
      notas.push_back({q.value(0).toString(), q.value(2).toString(), q.value(1).toInt(), q.value(3).toInt(),
                       q.value(4).toInt()});
    q.finish();
  } catch (const std::exception& e) {
    Falha(QStringLiteral("Erro na atualização tabela FAT_MOVIMENTO_VEICULO: ") +
          TConsultaApuracao::TextoComValores(sqlMov, vMov) + QStringLiteral(" - ") + TextoExcecao(e));
    return false;
  }
  for (const TNota& n : notas) {
    // The call stands to the left of "&& ok" so that it runs even after an earlier failure.
    // Reversed, the first failure would skip the remaining updates, and their errors would be
    // missing from the log.
    ok = executa(QStringLiteral("FAT_MOVIMENTO_VEICULO"),
                 QStringLiteral("UPDATE FAT_MOVIMENTO_VEICULO SET VAL_CUSTO = ? WHERE TIPO_TRANSACAO = ? AND "
                                "NUMERO_NOTA_FISCAL = ? AND SERIE_NOTA_FISCAL = ? AND EMPRESA = ? AND REVENDA = ? AND "
                                "VEICULO = ?"),
                 {NovoCusto, n.Tipo, n.Numero, n.Serie, n.Empresa, n.Revenda, veiculo}) &&
         ok;
    // Must follow the update of the vehicle rows, because the note's total is summed again from
    // them. If a note holds this vehicle at 48,200.00 and another at 30,000.00, its total becomes
    // 78,200.00.
    ok = executa(QStringLiteral("FAT_MOVIMENTO_CAPA"),
                 QStringLiteral(
                     "UPDATE FAT_MOVIMENTO_CAPA FMC SET TOT_CUSTO_MEDIO = (SELECT SUM(FMV.VAL_CUSTO) FROM "
                     "FAT_MOVIMENTO_VEICULO FMV WHERE FMV.EMPRESA = FMC.EMPRESA AND FMV.REVENDA = FMC.REVENDA AND "
                     "FMV.NUMERO_NOTA_FISCAL = FMC.NUMERO_NOTA_FISCAL AND FMV.SERIE_NOTA_FISCAL = "
                     "FMC.SERIE_NOTA_FISCAL AND FMV.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO AND FMV.CONTADOR = "
                     "FMC.CONTADOR) WHERE FMC.TIPO_TRANSACAO = ? AND FMC.NUMERO_NOTA_FISCAL = ? AND FMC.EMPRESA = ? "
                     "AND FMC.REVENDA = ? AND FMC.SERIE_NOTA_FISCAL = ?"),
                 {n.Tipo, n.Numero, n.Empresa, n.Revenda, n.Serie}) &&
         ok;
  }
  return ok;
}
