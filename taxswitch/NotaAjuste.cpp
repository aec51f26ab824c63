/*
 * Writes an inventory adjustment invoice (contact, two operations, header, part or vehicle lines,
 * totals) in one transaction and, when it is printable, issues it. CriaNotaAjuste opens the
 * transaction and writes the header, the two Inclui methods add lines, and FechaNotaAjuste writes
 * the totals, then commits or hands over to EmiteNFeAjuste. Failures before the commit go through
 * Falha, which sets Erro, and FechaNotaAjuste rolls back when it finds it set. An electronic
 * invoice is committed first and transmitted afterwards in a second transaction, whose failures
 * become warnings. VerificaMapeamentoCFOP can check beforehand that the parts have a CFOP.
 */
#include "taxswitch/NotaAjuste.h"

#include <QDir>
#include <iterator>
#include <QLoggingCategory>
#include <QStringList>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeralServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SQLDataSet.h"
#include "platform/rtl/DBXCallback.h"
#include "platform/ui/Dialogs.h"
#include "taxswitch/GuardaTransacao.h"
#include "taxswitch/ServicosNFeAjuste.h"
#include "util/Log.h"
#include "util/QelUtils.h"

Q_LOGGING_CATEGORY(lcNotaAjuste, "quarn.taxswitch.notaajuste")

namespace {

// Collects the texts the general server sends through its message callback ("kind#$#text").
class TCallbackNota : public TDBXCallback {
 public:
  TJSONValue Execute(const TJSONValue& Arg) override {
    QString texto = Arg.toString();
    const int sep = texto.indexOf(QLatin1String("#$#"));
    // The separator is three characters long: "2#$#Sem série" is kept as "Sem série". The cut is
    // made at the first separator, and a text without one is kept whole.
    if (sep >= 0) texto = texto.mid(sep + 3);
    Mensagens << texto;
    return TJSONValue(false);
  }
  QStringList Mensagens;
};

// The amounts bound by Valor and the running total FTotalICMS go through this same rounding, so
// the total is built from the figures that the lines store.
double Dinheiro(double v) { return ArredondaValor(-2, v); }

// The statement and its bound values, for the error log.
QString TextoComando(const TSQLDataSet& sds) {
  QStringList valores;
  // Gives for example "insert into ... [Empresa=1, Departamento=null]". Null is tested first, so
  // that it can be told apart from an empty text, which appears as "Serie=".
  for (const TParam& p : sds.Params())
    valores << p.Name() + QStringLiteral("=") + (p.IsNull() ? QStringLiteral("null") : p.AsString());
  return sds.CommandText() + QStringLiteral(" [") + valores.join(QStringLiteral(", ")) + QStringLiteral("]");
}

// The parameter nome of sds, typed; the setters below give it its value.
TParam& Parametro(TSQLDataSet& sds, const QString& nome, TFieldType tipo) {
  TParam& p = sds.ParamByName(nome);
  // Set before the value, so that a parameter which ends up null still has a declared type.
  p.SetDataType(tipo);
  return p;
}

void Inteiro(TSQLDataSet& sds, const QString& nome, int v) { Parametro(sds, nome, ftInteger).SetAsInteger(v); }

// The caller decides what counts as null, since the sign differs: a negative number for the
// department or the transport, a null column for the form of contact. When nulo is true, v is
// ignored.
void InteiroOuNulo(TSQLDataSet& sds, const QString& nome, int v, bool nulo) {
  TParam& p = Parametro(sds, nome, ftInteger);
  if (nulo)
    p.Clear();
  else
    p.SetAsInteger(v);
}

void Nulo(TSQLDataSet& sds, const QString& nome, TFieldType tipo) { Parametro(sds, nome, tipo).Clear(); }

void Texto(TSQLDataSet& sds, const QString& nome, const QString& v) { Parametro(sds, nome, ftString).SetAsString(v); }

// Rounds while binding, so the sums that AtualizaTotaisNotaAjuste adds up as doubles are also
// stored rounded.
void Valor(TSQLDataSet& sds, const QString& nome, double v) { Parametro(sds, nome, ftFloat).SetAsFloat(Dinheiro(v)); }

// Binds a date alone, as the header's document and entry dates need; DataHora is for the columns
// that also carry a time.
void Data(TSQLDataSet& sds, const QString& nome, TDateTime v) { Parametro(sds, nome, ftDate).SetAsDate(v); }

void DataHora(TSQLDataSet& sds, const QString& nome, TDateTime v) {
  Parametro(sds, nome, ftTimeStamp).SetAsDateTime(v);
}

}  // namespace

// Takes from the run's parameters just what an invoice needs, so that TNotaAjuste does not depend
// on the rest of them. Two dates are kept apart: DataNota goes to the header's document and entry
// dates, DataCorte to the operations and the processing date. An empty ArquivoErros turns the
// error file off, leaving the logging category.
TDadosNotaAjuste DadosNotaAjuste(const TParametrosApuracao& P, const QString& ArquivoErros) {
  TDadosNotaAjuste d;
  d.Empresa = P.Empresa;
  d.Revenda = P.Revenda;
  d.TipoTransacao = P.TransacaoAjuste;
  d.Departamento = P.Departamento;
  d.ViaTransporte = P.ViaTransporte;
  d.DataNota = P.DataNotaAjuste;
  d.DataCorte = P.DataCorte;
  d.IntegraPisCofins = P.IntegraPisCofins;
  d.Imprime = P.ImprimeNFAjusteInv;
  d.UsaNFe = P.UsaNFeletronica;
  d.TipoIntegracao = P.TipoIntegracao;
  d.ClienteRevenda = P.ClienteRevenda;
  d.UFRevenda = P.UFRevenda;
  d.PastaTrabalho = P.PastaTrabalho;
  d.ArquivoErros = ArquivoErros;
  return d;
}

// No transaction is begun here: the CFOP check can run on an object that never creates an invoice.
TNotaAjuste::TNotaAjuste(TdmConexao& Conexao, TdmGeralServer& Geral, const TDadosNotaAjuste& Dados)
    : FConexao(Conexao), FGeral(Geral), FDados(Dados) {}

// The guard would roll back by itself when destroyed; doing it here first lets the log name the
// invoice that was abandoned.
TNotaAjuste::~TNotaAjuste() {
  if (TransacaoAberta()) {
    qCWarning(lcNotaAjuste) << "adjustment invoice" << iPvNrNotaAjuste << "left open: rolled back";
    DesfazNotaAjuste();
  }
}

// False before CriaNotaAjuste and again after a commit or rollback: the guard object stays
// allocated once its transaction has ended, so testing the pointer alone would not do.
bool TNotaAjuste::TransacaoAberta() const { return FTransacao && FTransacao->Ativa(); }

// Can be called at any point: without a guard it does nothing, and Desfaz returns at once when the
// transaction has already ended. Erro and FMensagemErro are left alone, so the cause recorded by
// Falha survives the rollback.
void TNotaAjuste::DesfazNotaAjuste() {
  if (FTransacao) FTransacao->Desfaz();
}

// Records a failure but does not roll back. The line methods leave the transaction open and count
// on FechaNotaAjuste seeing Erro, while CriaNotaAjuste and EmiteNFeAjuste call DesfazNotaAjuste
// themselves. FMensagemErro holds the latest text only; the log file receives each one.
void TNotaAjuste::Falha(const QString& Texto) {
  Erro = true;
  FMensagemErro = Texto;
  qCWarning(lcNotaAjuste).noquote() << Texto;
  if (FDados.ArquivoErros.isEmpty()) return;
  // Writing the file is best effort: an exception from here would hide the failure being reported
  // and skip the rollback that the caller does next.
  try {
    GravaLog(FDados.ArquivoErros, Texto);
  } catch (const std::exception& e) {
    qCWarning(lcNotaAjuste) << "error log not written:" << e.what();
  }
}

// Runs the command on the shared connection, hence within the transaction open there. A refusal
// has already gone through Falha, with the SQL, its values and the database's message, when false
// comes back, so the caller only has to undo or return.
bool TNotaAjuste::Executa(TSQLDataSet& sds, const QString& TextoErro) {
  if (FConexao.ExecutaDMLParam(sds)) return true;
  Falha(TextoErro + TextoComando(sds) + QStringLiteral(" - ") + FConexao.GetMensagemErro());
  return false;
}

// ---- Tax code and CFOP of a line ----

int TNotaAjuste::CFOPDoCodigo(int CodParaCFOP) {
  // VerificaMapeamentoCFOP and IncluiVeiculoNotaAjuste take a result of -1 as "no CFOP mapped".
  return FGeral.RetornaCFO(FDados.Empresa, FDados.Revenda, FDados.UFRevenda, FDados.TipoTransacao,
                           FDados.ClienteRevenda, CodParaCFOP, QStringLiteral("P"), QString(), QString(), 0, 0);
}

// Works in three steps: the part's exit tax code, then the cache, then the general server for the
// transaction's tax code and the CFOP. An exception from a lookup goes to the caller and leaves no
// entry for that key, so the next part with the same code asks again.
void TNotaAjuste::CodTributacaoECFOP(int ItemEstoque, int& CodTributacao, int& CFOP) {
  int codSaida = -1;
  // Without a map, lido is a default-constructed iterator that belongs to no container, which is
  // why CodigosSaida is tested again before the comparison below.
  const auto lido = CodigosSaida ? CodigosSaida->constFind(ItemEstoque) : QHash<int, int>::const_iterator();
  if (CodigosSaida && lido != CodigosSaida->constEnd()) {
    codSaida = *lido;
  } else {
    // The lookup demands these two outputs; they are not used here. This branch also serves a part
    // that is missing from a supplied map.
    double basePis = 0, baseCofins = 0;
    codSaida = FGeral.PegaCodTributacaoPeca(QString::number(ItemEstoque), QStringLiteral("S"), basePis, baseCofins);
  }
  // A cache supplied from outside can serve several invoices; FCacheProprio serves this object
  // alone.
  TCacheCFOP& cache = CacheCFOP ? *CacheCFOP : FCacheProprio;
  // The key holds the inputs of the lookups below, and the part itself is not among them: parts
  // with the same exit code share an entry. For 500 parts spread over 3 exit codes, the lookups
  // run 3 times, not 500. An input added to those calls must be added here too, or the cache would
  // return results found for another value.
  const TCacheCFOP::TChave chave{
      codSaida, FDados.Empresa, FDados.Revenda, FDados.TipoTransacao, FDados.ClienteRevenda, FDados.UFRevenda};
  if (const auto* ja = cache.Busca(chave)) {
    CodTributacao = ja->first;
    CFOP = ja->second;
    return;
  }
  CodTributacao = FGeral.RetornaCodTributacao(FDados.Empresa, FDados.Revenda, FDados.TipoTransacao, codSaida,
                                              FDados.ClienteRevenda, QString(), 0);
  // A negative value means "not asked yet". The answer is then kept as 0 or 1 beside the cached
  // pairs, so the setting is asked for once per cache.
  if (cache.NovaRefCTCFOP < 0) cache.NovaRefCTCFOP = FGeral.UtilizaNovaRefCTCFOP() ? 1 : 0;
  // The setting chooses which code the CFOP is searched by. With codSaida 10 and CodTributacao 60,
  // a setting of 1 searches by 10 and a setting of 0 by 60.
  CFOP = CFOPDoCodigo(cache.NovaRefCTCFOP == 1 ? codSaida : CodTributacao);
  // Stored also when the CFOP is -1, so a missing mapping is not searched again for each part that
  // shares the code.
  cache.Guarda(chave, CodTributacao, CFOP);
}

// Prepares the calculated parts for the overload below. Their exit codes are already known, so
// they are lent to CodTributacaoECFOP through CodigosSaida, which spares one server lookup per
// part. A map that was already set takes precedence and is left in place.
bool TNotaAjuste::VerificaMapeamentoCFOP(const std::vector<TPecaApuracao>& Pecas) {
  QList<TItemVerificaCFOP> itens;
  itens.reserve(static_cast<qsizetype>(Pecas.size()));
  for (const TPecaApuracao& p : Pecas) itens.append({p.ItemEstoque, p.ItemEstoquePub});
  if (CodigosSaida) return VerificaMapeamentoCFOP(itens);
  QHash<int, int> codigos;
  codigos.reserve(static_cast<qsizetype>(Pecas.size()));
  // A part listed twice keeps the code of its last occurrence.
  for (const TPecaApuracao& p : Pecas) codigos.insert(p.ItemEstoque, p.CodigoTributacaoS);
  // CodigosSaida now points to a local map, so it has to be null again before this function
  // returns; otherwise the next lookup would read a destroyed object.
  CodigosSaida = &codigos;
  const bool ok = VerificaMapeamentoCFOP(itens);
  CodigosSaida = nullptr;
  return ok;
}

// Goes through all the items instead of stopping at the first failure, so that one run logs each
// part that needs a mapping. The result is false if at least one failed and true for an empty
// list. FMensagemErro keeps the last failure, and the Erro set here lasts until CriaNotaAjuste
// clears it.
bool TNotaAjuste::VerificaMapeamentoCFOP(const QList<TItemVerificaCFOP>& Itens) {
  const QString rotulo = QStringLiteral("Verifica Mapeamento do CFOP.");
  if (AoMostrarRotulo) AoMostrarRotulo(true, rotulo);
  // Without a work folder, the log goes to the current directory of the process.
  const QString arquivo = QDir(FDados.PastaTrabalho.isEmpty() ? QDir::currentPath() : FDados.PastaTrabalho)
                              .filePath(QStringLiteral("LogCFOP.txt"));
  bool ok = true;
  for (const TItemVerificaCFOP& item : Itens) {
    if (AoMostrarItem) AoMostrarItem(item.ItemEstoquePub);
    int codTrib = -1, cfop = -1;
    const QString descricao =
        item.ItemEstoquePub + QStringLiteral(" Cód Interno: ") + QString::number(item.ItemEstoque);
    try {
      CodTributacaoECFOP(item.ItemEstoque, codTrib, cfop);
    } catch (const std::exception& e) {
      // A lookup the database refuses (a transaction code longer than its column, a lost
      // connection) fails the check for this part like a missing CFOP, with its cause.
      ok = false;
      Erro = true;
      // Giving the three texts to a single arg call replaces the markers in one pass, so a "%1"
      // inside the description or the exception text is not replaced in turn.
      FMensagemErro = QStringLiteral("Erro na verificação do mapeamento do CFOP do item [%1] e Transacao [%2]: %3")
                          .arg(descricao, FDados.TipoTransacao, QString::fromUtf8(e.what()));
      try {
        GravaLog(arquivo, FMensagemErro);
      } catch (const std::exception& g) {
        qCWarning(lcNotaAjuste) << "CFOP log not written:" << g.what();
      }
      continue;
    }
    // Reached only when the lookups did not throw; -1 is then the missing mapping, and other
    // values count as mapped.
    if (cfop != -1) continue;
    ok = false;
    Erro = true;
    const QString texto =
        QStringLiteral(
            "[Erro 2251] O item [%1] do Cód Tributação [%2] não possui CFOP mapeado para esta Empresa [%3] e "
            "Revenda [%4] e esta Transacao [%5]. \r\n Não é possível emitir a nota fiscal.")
            .arg(descricao)
            .arg(codTrib)
            .arg(FDados.Empresa)
            .arg(FDados.Revenda)
            .arg(FDados.TipoTransacao);
    FMensagemErro = texto;
    // ok and Erro are already set, so a log that cannot be written changes neither the result nor
    // the check of the remaining items.
    try {
      GravaLog(arquivo, texto);
    } catch (const std::exception& e) {
      qCWarning(lcNotaAjuste) << "CFOP log not written:" << e.what();
    }
  }
  // Failed items use continue rather than return, so the label shown at the start is also hidden
  // after failures.
  if (AoMostrarRotulo) AoMostrarRotulo(false, rotulo);
  return ok;
}

// ---- Database time ----

TDateTime TNotaAjuste::RetornaDataHoraBD(bool DataBanco) {
  // With no application object, the name falls to the generic branch below, which asks for a plain
  // CURRENT_TIMESTAMP.
  const QString banco = Aplicacao ? Aplicacao->BancoDados() : QStringLiteral("INTERBASE");
  TClientDataSet* cds = nullptr;
  // The local clock is the fallback: it stays in agora when the query fails, when it returns no
  // row or when its text cannot be parsed.
  TDateTime agora = Now();
  QString comando;
  // Oracle and SQL Server are asked for text, such as "31/12/2023 14:05:09" (in SQL Server, styles
  // 103 and 108 give the two halves), which has to be parsed below. The other databases return a
  // timestamp field that is read directly.
  const bool texto = banco == QLatin1String("ORACLE") || banco == QLatin1String("SQLSERVER");
  if (banco == QLatin1String("ORACLE"))
    comando = QStringLiteral("select TO_CHAR(SYSDATE, 'DD/MM/YYYY HH24:MI:SS') from GER_DBVERSAO where VERSAO > ' '");
  else if (banco == QLatin1String("SQLSERVER"))
    comando = QStringLiteral(
        "SELECT convert(varchar, CURRENT_TIMESTAMP, 103) + ' ' + convert(varchar, CURRENT_TIMESTAMP, 108) Campo1 "
        "from GER_DBVERSAO where VERSAO is not null");
  else
    comando = QStringLiteral("SELECT CURRENT_TIMESTAMP Campo1 from GER_DBVERSAO where VERSAO is not null");
  if (FConexao.RetornaDataset(cds, comando) && cds && !cds->IsEmpty()) {
    TField* f = cds->Fields()[0];
    agora = texto ? StrToDateTimeDef(f->AsString(), agora) : f->AsDateTime();
  }
  // The dataset received through the reference is owned here; if none was created the pointer is
  // still null, and deleting null does nothing.
  delete cds;
  if (DataBanco) return agora;
  // Joins the local calendar date to the database's time of day. A date-time counts days, with the
  // time as its fraction: 45000.75 leaves 0.75, so the result is today at 18:00.
  return Date() + Frac(agora);
}

// ---- Contact, operations and header ----

int TNotaAjuste::GravaContatoAjuste() {
  // Returns the number of the new contact, or -1 once Falha has recorded a refused insert. A
  // lookup that throws is left to the catch in CriaNotaAjuste, which rolls back.
  const int contato = FGeral.BuscaProximoNumeroTran(FConexao.SQLConnection, FDados.Empresa, FDados.Revenda,
                                                    QStringLiteral("CAC_CONTATO"), QStringLiteral("CONTATO"), 1);
  // These stay null when the dealership has no OFI_PARAMETRO row, just as when the column itself
  // is null; either way the contact is written with a null.
  QVariant tipo, subtipo, forma;
  TSQLDataSet consulta;
  // The parameter row is read on the shared connection, inside the invoice's transaction.
  consulta.SetSQLConnection(FConexao.SQLConnection);
  consulta.SetCommandText(QStringLiteral(
      "select TIPO_CONTATO, SUB_TIPO_CONTATO, FORMA_CONTATO, ORIGEM_TRAFEGO from OFI_PARAMETRO where EMPRESA = "
      ":Empresa and REVENDA = :Revenda"));
  Inteiro(consulta, QStringLiteral("Empresa"), FDados.Empresa);
  Inteiro(consulta, QStringLiteral("Revenda"), FDados.Revenda);
  consulta.Open();
  if (!consulta.IsEmpty()) {
    tipo = consulta.FieldByName(QStringLiteral("TIPO_CONTATO"))->Value();
    subtipo = consulta.FieldByName(QStringLiteral("SUB_TIPO_CONTATO"))->Value();
    forma = consulta.FieldByName(QStringLiteral("FORMA_CONTATO"))->Value();
  }
  consulta.Close();

  TSQLDataSet sds;
  sds.SetCommandText(QStringLiteral(
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO, SITUACAO, DES_CONTATO, ATIVO_PASSIVO, "
      "DEPARTAMENTO, TIPO_CONTATO, SUB_TIPO_CONTATO, FORMA_CONTATO, USUARIO_ABRIU, USUARIO_ENCAMINHADO_ORIGINAL, "
      "USUARIO_ENCAMINHADO, CLIENTE, ORIGEM) values (:Empresa, :Revenda, :Contato, :DtaContato, 'F', "
      "'AJUSTE INVENTARIO - PROCESSO S.T.', 'P', :Departamento, :TipoContato, :SubTipoContato, :FormaContato, 0, 0, "
      "0, :Cliente, 'E')"));
  Inteiro(sds, QStringLiteral("Empresa"), FDados.Empresa);
  Inteiro(sds, QStringLiteral("Revenda"), FDados.Revenda);
  Inteiro(sds, QStringLiteral("Contato"), contato);
  // false asks for the local date with the database's time of day.
  DataHora(sds, QStringLiteral("DtaContato"), RetornaDataHoraBD(false));
  // A negative department means that none is configured.
  InteiroOuNulo(sds, QStringLiteral("Departamento"), FDados.Departamento, FDados.Departamento < 0);
  Texto(sds, QStringLiteral("TipoContato"), tipo.isNull() ? QString() : tipo.toString());
  // Clears the empty text bound just above, so a missing type reaches the table as null and not as
  // an empty string. The subtype is treated the same way.
  if (tipo.isNull()) Nulo(sds, QStringLiteral("TipoContato"), ftString);
  Texto(sds, QStringLiteral("SubTipoContato"), subtipo.isNull() ? QString() : subtipo.toString());
  if (subtipo.isNull()) Nulo(sds, QStringLiteral("SubTipoContato"), ftString);
  // toInt gives 0 for a null variant, but that 0 is not stored, because the last argument is then
  // true.
  InteiroOuNulo(sds, QStringLiteral("FormaContato"), forma.toInt(), forma.isNull());
  Inteiro(sds, QStringLiteral("Cliente"), FDados.ClienteRevenda);
  // A contact that cannot be written leaves the header pointing at nothing: the invoice fails.
  if (!Executa(sds, QStringLiteral("Erro na Inclusão na tabela CAC_CONTATO: "))) return -1;
  return contato;
}

// Draws the numbers and writes the contact and the operations before the header, because the
// header's insert carries their numbers. When it returns false, no transaction of this invoice is
// open: either it could not begin or it was rolled back. The total columns stay unset until
// AtualizaTotaisNotaAjuste.
bool TNotaAjuste::CriaNotaAjuste() {
  Erro = false;
  FMensagemErro.clear();
  // The new guard is built before the old one is released. A previous invoice must therefore have
  // been closed: with its transaction still open, the new guard refuses to begin and this call
  // fails.
  FTransacao = std::make_unique<TGuardaTransacao>(FConexao);
  if (!FTransacao->Ativa()) {
    Falha(QStringLiteral("Não foi possível iniciar a transação da nota de ajuste: ") + FTransacao->MensagemErro());
    return false;
  }
  try {
    // Number from the individual adjustment counter. A non-printed invoice keeps it; a printable
    // one replaces it below with the number of its form.
    iPvNrNotaAjuste =
        FGeral.BuscaProximoNumeroTran(FConexao.SQLConnection, FDados.Empresa, FDados.Revenda,
                                      QStringLiteral("AJUSTE_INDIVIDUAL"), QStringLiteral("FAT_MOVIMENTO_CAPA"), 1);
    Operacao = FGeral.BuscaProximoNumeroTran(FConexao.SQLConnection, FDados.Empresa, FDados.Revenda,
                                             QStringLiteral("GER_OPERACAO"), QStringLiteral("OPERACAO"), 1);
    FatOperacao = FGeral.BuscaProximoNumeroTran(FConexao.SQLConnection, FDados.Empresa, FDados.Revenda,
                                                QStringLiteral("FAT_OPERACAO"), QStringLiteral("OPERACAO"), 1);
    NrContato = GravaContatoAjuste();
    // Falha has already recorded the cause, so only the rollback is left to do.
    if (NrContato < 0) {
      DesfazNotaAjuste();
      return false;
    }
    // Series "AJST" stays with a non-printed invoice; a printable one takes the series of its
    // form.
    sPvSerieNfAjuste = QStringLiteral("AJST");
    sPvSerie = sPvSerieNfAjuste;
    iPvCodFormulario = -1;
    if (FDados.Imprime) {
      TCallbackNota cb;
      iPvCodFormulario = FGeral.BuscaFormularioNotas(QStringLiteral("S"), QStringLiteral("P"), &cb);
      sPvEntradaSaida = QStringLiteral("S");
      // The server signals a missing form with a negative number and may explain it through the
      // callback. Its messages, one per line, take precedence over the general text.
      if (iPvCodFormulario < 0) {
        Falha(cb.Mensagens.isEmpty() ? QStringLiteral("A revenda não possui formulário de nota fiscal cadastrado.")
                                     : cb.Mensagens.join(QStringLiteral("\n")));
        DesfazNotaAjuste();
        return false;
      }
      // Number and series now both come from the form. They have to be final before the header is
      // written, since the lines and the totals find the invoice by them.
      iPvNrNotaAjuste = FGeral.BuscaNumeroNF(iPvCodFormulario, QStringLiteral("N"));
      sPvSerieNfAjuste = FGeral.BuscaSerieNota(iPvCodFormulario, &cb);
      sPvSerie = sPvSerieNfAjuste;
      // The service is tested only when the form is an NF-e form, the dealership uses NF-e and a
      // checker was supplied. Testing it here finds an unavailable service before the operations,
      // the header and the lines are written.
      if (FGeral.GetbPbFormularioEhNFe() && FDados.UsaNFe && VerificaServicoNFe) {
        QString status, descricao;
        if (!VerificaServicoNFe(status, descricao)) {
          const QString texto = QStringLiteral("Nota Fiscal Eletrônica não pôde ser gerada!\r\nMotivo [%1] - [%2] ")
                                    .arg(status, descricao);
          MessageDlg(texto, mtWarning, mbOKOnly);
          // Nothing of this invoice may stay: without a header its lines would be orphans.
          Falha(texto);
          DesfazNotaAjuste();
          return false;
        }
      }
    }
    // Part of the invoice's key: the header, the lines and the totals convert this same text to an
    // integer, so it must not change while the invoice is open.
    sPvContador = FDados.Imprime ? QStringLiteral("0") : QStringLiteral("1");

    // The general and the billing operation of the invoice, both dated at the cut-off date.
    const auto insereOperacao = [this](const QString& comando, int operacao, const QString& textoErro) {
      TSQLDataSet op;
      op.SetCommandText(comando);
      Inteiro(op, QStringLiteral("Empresa"), FDados.Empresa);
      Inteiro(op, QStringLiteral("Revenda"), FDados.Revenda);
      Inteiro(op, QStringLiteral("Operacao"), operacao);
      DataHora(op, QStringLiteral("DtaOperacao"), FDados.DataCorte);
      return Executa(op, textoErro);
    };
    // The || stops at the first refusal: if GER_OPERACAO fails, FAT_OPERACAO is not attempted, and
    // a single rollback covers both cases.
    if (!insereOperacao(
            QStringLiteral(
                "insert into GER_OPERACAO (EMPRESA, REVENDA, OPERACAO, DTA_OPERACAO, DES_OPERACAO, USUARIO) values "
                "(:Empresa, :Revenda, :Operacao, :DtaOperacao, 'AJUSTE INDIVIDUAL INVENTARIO', 0)"),
            Operacao, QStringLiteral("Erro na Inclusão na tabela GER_OPERACAO: ")) ||
        !insereOperacao(QStringLiteral("insert into FAT_OPERACAO (EMPRESA, REVENDA, OPERACAO, DTA_OPERACAO) values "
                                       "(:Empresa, :Revenda, :Operacao, :DtaOperacao)"),
                        FatOperacao, QStringLiteral("Erro na Inclusão na tabela FAT_OPERACAO: "))) {
      DesfazNotaAjuste();
      return false;
    }

    TSQLDataSet capa;
    capa.SetCommandText(QStringLiteral(
        "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, TIPO_TRANSACAO, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "CONTADOR, DTA_ENTRADA_SAIDA, DTA_DOCUMENTO, MODALIDADE, STATUS, CANCELAR, VIA_TRANSPORTE, FATOPERACAO, "
        "CAIXA, CLIENTE, DEPARTAMENTO, OPERACAO, FONTE, USUARIO, MOTIVO, CONTATO, DTA_PROCESSAMENTO, "
        "INTEGRA_SPED_PIS_COFINS, INTEGRACAO_LIVRO_FISCAL, SOMA_ICMRET_CUSTO, UF_CLIENTE, FORMULARIO) values "
        "(:Empresa, :Revenda, :TipoTransacao, :Numero, :Serie, :Contador, :DtaEntradaSaida, :DtaDocumento, 'V', "
        "'F', :Cancelar, :ViaTransporte, :FatOperacao, null, :Cliente, :Departamento, :Operacao, null, 0, null, "
        ":Contato, :DtaProcessamento, :IntegraSped, :IntegracaoLivro, 'N', :UFCliente, :Formulario)"));
    Inteiro(capa, QStringLiteral("Empresa"), FDados.Empresa);
    Inteiro(capa, QStringLiteral("Revenda"), FDados.Revenda);
    Texto(capa, QStringLiteral("TipoTransacao"), FDados.TipoTransacao);
    Inteiro(capa, QStringLiteral("Numero"), iPvNrNotaAjuste);
    Texto(capa, QStringLiteral("Serie"), sPvSerieNfAjuste);
    Inteiro(capa, QStringLiteral("Contador"), sPvContador.toInt());
    Data(capa, QStringLiteral("DtaEntradaSaida"), FDados.DataNota);
    Data(capa, QStringLiteral("DtaDocumento"), FDados.DataNota);
    Texto(capa, QStringLiteral("Cancelar"), FDados.Imprime ? QStringLiteral("C") : QStringLiteral("E"));
    // As with the department, a negative code means none and is stored as null.
    InteiroOuNulo(capa, QStringLiteral("ViaTransporte"), FDados.ViaTransporte, FDados.ViaTransporte < 0);
    Inteiro(capa, QStringLiteral("FatOperacao"), FatOperacao);
    Inteiro(capa, QStringLiteral("Cliente"), FDados.ClienteRevenda);
    InteiroOuNulo(capa, QStringLiteral("Departamento"), FDados.Departamento, FDados.Departamento < 0);
    Inteiro(capa, QStringLiteral("Operacao"), Operacao);
    Inteiro(capa, QStringLiteral("Contato"), NrContato);
    // Takes the cut-off date, like the two operations, and not the current time.
    DataHora(capa, QStringLiteral("DtaProcessamento"), FDados.DataCorte);
    Texto(capa, QStringLiteral("IntegraSped"), FDados.IntegraPisCofins ? QStringLiteral("S") : QStringLiteral("N"));
    Texto(capa, QStringLiteral("IntegracaoLivro"), FDados.Imprime ? QStringLiteral("S") : QStringLiteral("N"));
    Texto(capa, QStringLiteral("UFCliente"), FDados.UFRevenda);
    // Without printing, iPvCodFormulario is still -1, a marker that must not reach the column;
    // null is stored instead.
    InteiroOuNulo(capa, QStringLiteral("Formulario"), iPvCodFormulario, !FDados.Imprime);
    if (!Executa(capa, QStringLiteral("Erro na Inclusão na tabela FAT_MOVIMENTO_CAPA: "))) {
      DesfazNotaAjuste();
      return false;
    }
  } catch (const std::exception& e) {
    // Executa reports refusals by its result, so what arrives here are exceptions, for instance
    // from drawing a number or reading OFI_PARAMETRO. The numbers and rows written so far are
    // undone together.
    Falha(QStringLiteral("Erro na criação da nota de ajuste: ") + QString::fromUtf8(e.what()));
    DesfazNotaAjuste();
    return false;
  }
  // Reached only once the header exists. Dropping the two line commands makes the first line of
  // each kind build its insert afresh.
  FLinhas = 0;
  FTotalICMS = 0;
  FLinhaItem.reset();
  FLinhaVeiculo.reset();
  return true;
}

// Builds the insert at the first line and returns the same dataset for the following ones, so only
// the parameters change between lines. Each line must therefore bind all of them: one left out
// would keep the value of the line before.
TSQLDataSet& TNotaAjuste::Linha(std::unique_ptr<TSQLDataSet>& Linha, const QString& Comando) {
  if (!Linha) {
    Linha = std::make_unique<TSQLDataSet>();
    Linha->SetCommandText(Comando);
  }
  return *Linha;
}

// The invoice's key and the line number of a part or vehicle line.
void TNotaAjuste::ChaveLinha(TSQLDataSet& sds, int Ordem) {
  // Apart from Ordem, these are the six values that AtualizaTotaisNotaAjuste filters by. A line
  // written with a different key would be missing from the sums.
  Inteiro(sds, QStringLiteral("Empresa"), FDados.Empresa);
  Inteiro(sds, QStringLiteral("Revenda"), FDados.Revenda);
  Texto(sds, QStringLiteral("TipoTransacao"), FDados.TipoTransacao);
  Inteiro(sds, QStringLiteral("Numero"), iPvNrNotaAjuste);
  Texto(sds, QStringLiteral("Serie"), sPvSerieNfAjuste);
  Inteiro(sds, QStringLiteral("Contador"), sPvContador.toInt());
  Inteiro(sds, QStringLiteral("Ordem"), Ordem);
}

// ---- Lines ----

bool TNotaAjuste::IncluiItemNotaAjuste(int ItemEstoque, int Ordem, int OrdemTransacao, double ValorICMS) {
  // Without this test, a line added after a rollback would be written outside the invoice's
  // transaction, with no header to belong to.
  if (!TransacaoAberta()) {
    Falha(QStringLiteral("Erro na Inclusão na tabela CAPA_MOVIMENTO_ITEM: a nota de ajuste não está aberta."));
    return false;
  }
  int codTrib = -1, cfop = -1;
  try {
    CodTributacaoECFOP(ItemEstoque, codTrib, cfop);
  } catch (const std::exception& e) {
    // A failed lookup sets Erro but leaves the transaction open; FechaNotaAjuste then discards the
    // whole invoice, including the lines already written.
    Falha(QStringLiteral("Erro na Inclusão na tabela CAPA_MOVIMENTO_ITEM: ") + QString::fromUtf8(e.what()));
    return false;
  }
  // The amount enters as a value and not as tax: for 150.25, the two totals, VAL_OUTROS and the
  // two average costs get 150.25, while the quantity and the ICMS base, rate and value are 0.
  const double icms = Dinheiro(ValorICMS);
  TSQLDataSet& sds = Linha(
      FLinhaItem,
      QStringLiteral(
          "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, TIPO_TRANSACAO, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
          "CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_TOTAL_REAL_ITEM, VAL_TOTAL_NOTA_ITEM, ATUALIZA_DEMANDA, "
          "CALCULADO, CONFERENCIA, ORDEM_TRANSACAO, CODTRIBUTACAO_ITEM, CODFISCAL_OPERACAO, BASE_ICMS, ALIQUOTA_ICMS, "
          "VAL_ICMS, VAL_ISENTO, VAL_OUTROS, VAL_BASE_ICM_RETIDO, BASE_ICMS_RETIDO_UNITARIO_AUX, VAL_ICMS_RETIDO, "
          "VAL_ICMS_RETIDO_UNITARIO_AUX, BASE_ICMS_AUX_OUTROS, VALOR_ICMS_AUX_OUTROS, ALIQ_ICMS_AUX_OUTROS, BASE_PIS, "
          "VAL_PIS, BASE_COFINS, VAL_COFINS, VAL_CUSTO_MEDIO, VAL_CUSTO_MEDIO_SEM_ICMSRET) values (:Empresa, :Revenda, "
          ":TipoTransacao, :Numero, :Serie, :Contador, :Ordem, :ItemEstoque, 0, :ValTotalReal, :ValTotalNota, 'N', "
          "'F', "
          "'N', :OrdemTransacao, :CodTributacao, :CFOP, 0, 0, 0, 0, :ValOutros, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
          ":ValCustoMedio, :ValCustoMedioSemRet)"));
  ChaveLinha(sds, Ordem);
  Inteiro(sds, QStringLiteral("ItemEstoque"), ItemEstoque);
  Valor(sds, QStringLiteral("ValTotalReal"), icms);
  Valor(sds, QStringLiteral("ValTotalNota"), icms);
  Inteiro(sds, QStringLiteral("OrdemTransacao"), OrdemTransacao);
  Inteiro(sds, QStringLiteral("CodTributacao"), codTrib);
  Inteiro(sds, QStringLiteral("CFOP"), cfop);
  Valor(sds, QStringLiteral("ValOutros"), icms);
  Valor(sds, QStringLiteral("ValCustoMedio"), icms);
  Valor(sds, QStringLiteral("ValCustoMedioSemRet"), icms);
  if (!Executa(sds, QStringLiteral("Erro na Inclusão na tabela CAPA_MOVIMENTO_ITEM: "))) return false;
  ++FLinhas;
  // Added only after a successful insert, so the total matches the rows written. FechaNotaAjuste
  // uses it to decide whether there is anything to total and issue.
  FTotalICMS = Dinheiro(FTotalICMS + icms);
  return true;
}

// Vehicle counterpart of IncluiItemNotaAjuste. The tax code comes from the caller as text, the
// lookups go straight to the general server without the cache, and a missing CFOP refuses the line
// here.
bool TNotaAjuste::IncluiVeiculoNotaAjuste(const QString& Veiculo, int Ordem, const QString& CodTributacao,
                                          double ValorICMS) {
  if (!TransacaoAberta()) {
    Falha(QStringLiteral("Erro na Inclusão na tabela FAT_MOVIMENTO_VEICULO: a nota de ajuste não está aberta."));
    return false;
  }
  // Surrounding blanks are dropped, so " 41 " gives 41; a text that is not a number gives 0.
  const int codOrigem = CodTributacao.trimmed().toInt();
  int codTrib = -1, cfop = -1;
  int codCfop = codOrigem;
  try {
    codTrib = FGeral.RetornaCodTributacao(FDados.Empresa, FDados.Revenda, FDados.TipoTransacao, codOrigem,
                                          FDados.ClienteRevenda, QString(), 0);
    // The same choice as for the parts. codCfop is declared outside the try because the message
    // below names the code that was really searched.
    codCfop = FGeral.UtilizaNovaRefCTCFOP() ? codOrigem : codTrib;
    cfop = CFOPDoCodigo(codCfop);
  } catch (const std::exception& e) {
    Falha(QStringLiteral("Erro na Inclusão na tabela FAT_MOVIMENTO_VEICULO: ") + QString::fromUtf8(e.what()));
    return false;
  }
  if (cfop == -1) {
    const QString texto = QStringLiteral("Não encontrou CFOP para empresa [") + QString::number(FDados.Empresa) +
                          QStringLiteral("], revenda [") + QString::number(FDados.Revenda) + QStringLiteral("], UF [") +
                          FDados.UFRevenda + QStringLiteral("] transacao [") + FDados.TipoTransacao +
                          QStringLiteral("] cliente [") + QString::number(FDados.ClienteRevenda) +
                          QStringLiteral("] Cod.Trib [") + QString::number(codCfop) + QStringLiteral("]");
    MessageDlg(texto, mtWarning, mbOKOnly);
    // Besides the dialog, the failure has to set Erro, or FechaNotaAjuste would commit an invoice
    // that lacks this vehicle.
    Falha(texto);
    return false;
  }
  // As for a part, the amount is no tax: 900.00 goes to VAL_TOTAL, VAL_OUTROS_ICMS and VAL_CUSTO,
  // while the ICMS columns get 0.
  const double icms = Dinheiro(ValorICMS);
  TSQLDataSet& sds = Linha(
      FLinhaVeiculo,
      QStringLiteral(
          "insert into FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, TIPO_TRANSACAO, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
          "CONTADOR, ORDEM, VEICULO, VAL_TOTAL, CODTRIBUTACAO_VEICULO, CODFISCAL_OPERACAO, VAL_BASE_ICMS, "
          "ALIQUOTA_ICMS, VAL_ICMS, VAL_ISENTO, VAL_OUTROS_ICMS, VAL_BASE_ICMS_RETIDO, VAL_ICMS_RETIDO, "
          "BASE_ICMS_AUX_OUTROS, VALOR_ICMS_AUX_OUTROS, ALIQ_ICMS_AUX_OUTROS, VAL_BASE_PIS, VAL_PIS, VAL_BASE_COFINS, "
          "VAL_COFINS, VAL_CUSTO) values (:Empresa, :Revenda, :TipoTransacao, :Numero, :Serie, :Contador, :Ordem, "
          ":Veiculo, :ValTotal, :CodTributacao, :CFOP, 0, 0, 0, 0, :ValOutros, 0, 0, 0, 0, 0, 0, 0, 0, 0, :ValCusto)"));
  ChaveLinha(sds, Ordem);
  Inteiro(sds, QStringLiteral("Veiculo"), Veiculo.trimmed().toInt());
  Valor(sds, QStringLiteral("ValTotal"), icms);
  Inteiro(sds, QStringLiteral("CodTributacao"), codTrib);
  Inteiro(sds, QStringLiteral("CFOP"), cfop);
  Valor(sds, QStringLiteral("ValOutros"), icms);
  Valor(sds, QStringLiteral("ValCusto"), icms);
  if (!Executa(sds, QStringLiteral("Erro na Inclusão na tabela FAT_MOVIMENTO_VEICULO: "))) return false;
  ++FLinhas;
  // Parts and vehicles share this total, so FechaNotaAjuste needs no distinction between the two
  // kinds.
  FTotalICMS = Dinheiro(FTotalICMS + icms);
  return true;
}

// ---- Totals and the end of the invoice ----

bool TNotaAjuste::AtualizaTotaisNotaAjuste() {
  // The sums and the update must see the lines that are not committed yet, which requires the
  // invoice's own transaction.
  if (!TransacaoAberta()) {
    Falha(QStringLiteral("Erro na atualização tabela FAT_MOVIMENTO_CAPA: a nota de ajuste não está aberta."));
    return false;
  }
  // Each header total and the line columns it sums: of the parts lines (FAT_MOVIMENTO_ITEM) and
  // of the vehicle lines (FAT_MOVIMENTO_VEICULO), so that a vehicle invoice is totalled from its
  // own lines; an invoice holds one kind, and the other sums to 0.
  static const char* const kPares[][3] = {
      {"TOT_MERCADORIA", "VAL_TOTAL_NOTA_ITEM", "VAL_TOTAL"},
      {"TOT_NOTA_FISCAL", "VAL_TOTAL_NOTA_ITEM", "VAL_TOTAL"},
      {"VAL_BASE_ICMS", "BASE_ICMS", "VAL_BASE_ICMS"},
      {"VAL_ICMS", "VAL_ICMS", "VAL_ICMS"},
      {"VAL_ISENTO", "VAL_ISENTO", "VAL_ISENTO"},
      {"VAL_OUTROS_ICMS", "VAL_OUTROS", "VAL_OUTROS_ICMS"},
      {"VAL_BASE_ICM_RETIDO", "VAL_BASE_ICM_RETIDO", "VAL_BASE_ICMS_RETIDO"},
      {"VAL_ICMS_RETIDO", "VAL_ICMS_RETIDO", "VAL_ICMS_RETIDO"},
      {"BASE_ICMS_AUX_OUTROS", "BASE_ICMS_AUX_OUTROS", "BASE_ICMS_AUX_OUTROS"},
      {"VALOR_ICMS_AUX_OUTROS", "VALOR_ICMS_AUX_OUTROS", "VALOR_ICMS_AUX_OUTROS"},
      {"VAL_BASE_PIS", "BASE_PIS", "VAL_BASE_PIS"},
      {"VAL_PIS", "VAL_PIS", "VAL_PIS"},
      {"VAL_BASE_COFINS", "BASE_COFINS", "VAL_BASE_COFINS"},
      {"VAL_COFINS", "VAL_COFINS", "VAL_COFINS"},
      {"TOT_CUSTO_MEDIO", "VAL_CUSTO_MEDIO", "VAL_CUSTO"},
      {"TOT_CUSTO_MEDIO_SEM_ICMSRET", "VAL_CUSTO_MEDIO_SEM_ICMSRET", "VAL_CUSTO"},
  };
  // The sums of the lines, read inside the invoice's transaction.
  const QString chave = QStringLiteral(
      "EMPRESA = :Empresa and REVENDA = :Revenda and NUMERO_NOTA_FISCAL = :Numero and SERIE_NOTA_FISCAL = :Serie "
      "and TIPO_TRANSACAO = :TipoTransacao and CONTADOR = :Contador");
  // The inner coalesce counts a null column as 0; the outer one covers a table with no line of
  // this invoice, where sum itself gives null. Both lists follow the order of kPares, so a
  // position means the same total in each.
  QStringList somasItens, somasVeiculos;
  for (const auto& par : kPares) {
    somasItens << QStringLiteral("coalesce(sum(coalesce(%1, 0)), 0)").arg(QLatin1String(par[1]));
    somasVeiculos << QStringLiteral("coalesce(sum(coalesce(%1, 0)), 0)").arg(QLatin1String(par[2]));
  }
  // Shared by the two selects and the update, so that the totals are written to the very invoice
  // whose lines were summed.
  auto chaves = [&](TSQLDataSet& s) {
    Inteiro(s, QStringLiteral("Empresa"), FDados.Empresa);
    Inteiro(s, QStringLiteral("Revenda"), FDados.Revenda);
    Inteiro(s, QStringLiteral("Numero"), iPvNrNotaAjuste);
    Texto(s, QStringLiteral("Serie"), sPvSerieNfAjuste);
    Texto(s, QStringLiteral("TipoTransacao"), FDados.TipoTransacao);
    Inteiro(s, QStringLiteral("Contador"), sPvContador.toInt());
  };
  TSQLDataSet up;
  try {
    std::vector<double> totais(std::size(kPares), 0.0);
    for (const auto& [somas, tabela] : {std::pair{&somasItens, QStringLiteral("FAT_MOVIMENTO_ITEM")},
                                        std::pair{&somasVeiculos, QStringLiteral("FAT_MOVIMENTO_VEICULO")}}) {
      TSQLDataSet soma;
      // Another connection would not see the lines, since they are still uncommitted.
      soma.SetSQLConnection(FConexao.SQLConnection);
      soma.SetCommandText(QStringLiteral("select ") + somas->join(QStringLiteral(", ")) + QStringLiteral(" from ") +
                          tabela + QStringLiteral(" where ") + chave);
      chaves(soma);
      soma.Open();
      // Adds instead of assigning, because the loop runs once per table. With 150.25 from the
      // parts and 0 from the vehicles, index 1 (TOT_NOTA_FISCAL) ends at 150.25.
      for (size_t k = 0; k < totais.size(); ++k) totais[k] += soma.Fields()[static_cast<int>(k)]->AsFloat();
      soma.Close();
    }
    QStringList sets;
    int i = 0;
    // Parameters are named by position: "TOT_MERCADORIA = :S0", "TOT_NOTA_FISCAL = :S1" and so on
    // up to :S15. The loop below binds totais by the same index, so reordering kPares keeps names
    // and values together.
    for (const auto& par : kPares) sets << QStringLiteral("%1 = :S%2").arg(QLatin1String(par[0])).arg(i++);
    up.SetCommandText(QStringLiteral("update FAT_MOVIMENTO_CAPA set ") + sets.join(QStringLiteral(", ")) +
                      QStringLiteral(" where ") + chave);
    for (int k = 0; k < i; ++k) Valor(up, QStringLiteral("S%1").arg(k), totais[static_cast<size_t>(k)]);
    chaves(up);
  } catch (const std::exception& e) {
    Falha(QStringLiteral("Erro na atualização tabela FAT_MOVIMENTO_CAPA: ") + QString::fromUtf8(e.what()));
    return false;
  }
  return Executa(up, QStringLiteral("Erro na atualização tabela FAT_MOVIMENTO_CAPA: "));
}

// Posts to accounting, generates the electronic document if there is one, commits, and only then
// transmits. A failure up to the commit undoes the invoice and returns false; after it the result
// is true whatever the authority answers, because the invoice exists.
bool TNotaAjuste::EmiteNFeAjuste() {
  sPvEntradaSaida = QStringLiteral("S");
  const QString nota = QStringLiteral("N.F. de Ajuste de Inventário nro. %1 Série: %2").arg(iPvNrNotaAjuste).arg(sPvSerieNfAjuste);
  // Without the issuing services a printable invoice could not be completed, so it is undone
  // rather than kept unissued.
  if (!ServicosNFe) {
    Falha(QStringLiteral("A emissão da %1 não está disponível nesta versão: a nota não foi gerada e o processo foi "
                         "desfeito.")
              .arg(nota));
    DesfazNotaAjuste();
    return false;
  }
  TServicosNFeAjuste& s = *ServicosNFe;
  bPvTransacionou = false;
  bPvGerouNFAjusteInvent = false;
  StatusNFe.clear();
  SituacaoNFe.clear();
  const bool ehNFe = FGeral.GetbPbFormularioEhNFe() && FDados.UsaNFe;
  // Ties the wait window to the scope, so that each return and each exception closes it. Aberta
  // makes a second Fecha do nothing, which allows closing it early, before a dialog or a commit,
  // and again in the destructor.
  struct TFechaAguarde {
    TServicosNFeAjuste& S;
    bool Aberta = false;
    void Mostra(const QString& m) {
      S.Aguarde(true, m);
      Aberta = true;
    }
    void Fecha() {
      if (Aberta) S.Aguarde(false, QString());
      Aberta = false;
    }
    ~TFechaAguarde() { Fecha(); }
  } aguarde{s};
  try {
    // The request number: the contact with integration "M", else the counter kept under company
    // 1, dealership 1 (drawn on its own, so a rollback of the invoice keeps it used).
    if (ehNFe) iPvRequisicaoNfe = FDados.TipoIntegracao == QLatin1String("M") ? NrContato : s.ProximaRequisicaoNFe();
    aguarde.Mostra(QStringLiteral("Gerando Nota Fiscal Eletronica."));

    QString erroContabil;
    // Done before the commit, so that a failed posting can still take the invoice with it.
    bPvTransacionou = s.IntegraContabilidade(Operacao, erroContabil);
    if (!FDados.Imprime || iPvCodFormulario <= -1 || !bPvTransacionou) {
      QString motivo;
      // Several conditions can hold at once; the accounting failure is named first because it is
      // the one that brings a cause of its own.
      if (!bPvTransacionou)
        motivo = QStringLiteral("a integração contábil falhou") +
                 (erroContabil.isEmpty() ? QString() : QStringLiteral(" (") + erroContabil + QStringLiteral(")"));
      else if (iPvCodFormulario <= -1)
        motivo = QStringLiteral("a revenda não possui formulário de nota fiscal");
      else
        motivo = QStringLiteral("a nota não é imprimível");
      Falha(QStringLiteral("A %1 não foi emitida: %2. O processo foi desfeito.").arg(nota, motivo));
      DesfazNotaAjuste();
      return false;
    }

    if (!ehNFe) {
      // A printed invoice on a form that is not NF-e is complete once posted.
      aguarde.Fecha();
      // After a refused commit no DesfazNotaAjuste is needed: Comita has already ended the
      // transaction, rolling it back if it was still open.
      if (!FTransacao->Comita()) {
        Falha(QStringLiteral("Erro ao gravar a %1: %2").arg(nota, FTransacao->MensagemErro()));
        return false;
      }
      FComitada = true;
      return true;
    }

    aguarde.Mostra(QStringLiteral("Validando Nota Fiscal Eletronica."));
    TGeracaoNFeAjuste pedido;
    pedido.CodigoMD5 = s.CodigoMD5();
    QString erroDesenv;
    if (!s.BuscaEmpresaDesenvolvedora(pedido.Desenvolvedora, erroDesenv)) {
      Falha(QStringLiteral("A %1 não foi gerada: os dados da empresa desenvolvedora não foram obtidos%2. O processo "
                           "foi desfeito.")
                .arg(nota, erroDesenv.isEmpty() ? QString() : QStringLiteral(" (") + erroDesenv + QStringLiteral(")")));
      DesfazNotaAjuste();
      return false;
    }
    pedido.Empresa = FDados.Empresa;
    pedido.Revenda = FDados.Revenda;
    pedido.Requisicao = iPvRequisicaoNfe;
    pedido.NroNota = iPvNrNotaAjuste;
    pedido.Contato = NrContato;
    pedido.TipoTransacao = FDados.TipoTransacao;
    pedido.Serie = sPvSerie;
    pedido.Formulario = iPvCodFormulario;
    QString status, descricao;
    // Generated while the transaction is still open, so a refusal can undo the header, the lines
    // and the operations.
    const bool gerou = s.GeraNFeletronica(pedido, status, descricao);
    aguarde.Fecha();
    if (!gerou) {
      // Rolled back before the dialog, so that the shared connection does not hold the transaction
      // while the user reads the message.
      DesfazNotaAjuste();
      const QString texto =
          QStringLiteral("Nota Fiscal Eletrônica não pôde ser gerada!\r\nMotivo [%1] - [%2] ").arg(status, descricao);
      Falha(texto);
      MessageDlg(texto, mtWarning, mbOKOnly);
      return false;
    }
    bPvGerouNFAjusteInvent = true;
    Erro = false;
    if (!FTransacao->Comita()) {
      Falha(QStringLiteral("Erro ao gravar a %1: %2").arg(nota, FTransacao->MensagemErro()));
      return false;
    }
    FComitada = true;
  } catch (const std::exception& e) {
    aguarde.Fecha();
    // FComitada marks the point of no return: before the commit an exception undoes the invoice;
    // afterwards there is nothing left to undo, and it passes on to the caller.
    if (!FComitada) {
      Falha(QStringLiteral("Erro na emissão da %1: %2. O processo foi desfeito.").arg(nota, QString::fromUtf8(e.what())));
      DesfazNotaAjuste();
      return false;
    }
    throw;
  }

  // From here on the invoice is committed: nothing below may undo it, and its failures are shown
  // and logged, not returned.
  TRetornoEnvioNFe retorno;
  // The returned value is not needed: TransmiteNFe fills retorno on its failures too, with status
  // 99, and the branches below work from that.
  TransmiteNFe(iPvRequisicaoNfe, retorno);
  StatusNFe = retorno.Status;
  SituacaoNFe = retorno.Situacao;
  sLcMailCliente = retorno.EmailCliente;
  sPvChaveNFe = retorno.Chave;
  const QString& st = retorno.Status;
  // These three statuses lead to the DANFE, 124 being the contingency case. The others are told
  // apart by Situacao, with the last branch taking whatever is left.
  if (st == QLatin1String("100") || st == QLatin1String("150") || st == QLatin1String("124")) {
    sPvXMLNFe = retorno.Xml;
    ImprimeEnviaDanfe(st);
    if (st == QLatin1String("124"))
      MessageDlg(QStringLiteral("NF-e emitida em contingência DPEC e será transmitida posteriormente automaticamente."),
                 mtInformation, mbOKOnly);
  } else if (retorno.Situacao == QLatin1String("D")) {
    MessageDlg(QStringLiteral("NF-e com problema de validação na SEFAZ: [%1]-[%2].\r\nSerá cancelada no sistema")
                   .arg(st, retorno.Descricao),
               mtWarning, mbOKOnly);
  } else if (retorno.Situacao == QLatin1String("E")) {
    // TransmiteNFe also uses "E" for a transaction that could not begin, so a transmission that
    // never started is announced here too.
    MessageDlg(QStringLiteral("NF-e [%1]-[%2] não foi transmitida para a SEFAZ por problemas técnicos no envio.\r\nSerá "
                              "transmitida automaticamente, caso o Gerenciador de NF-e estiver ativo.\r\nSomente poderá "
                              "ser impresso o DANFE após o envio e autorização.")
                   .arg(FormatFloat(QStringLiteral("0"), iPvNrNotaAjuste), sPvSerieNfAjuste),
               mtInformation, mbOKOnly);
  } else if (retorno.Situacao == QLatin1String("C")) {
    MessageDlg(QStringLiteral("SEFAZ de origem continua com problema e a NF-e já foi enviada em DPEC anteriormente."),
               mtWarning, mbOKOnly);
  } else {
    MessageDlg(QStringLiteral("NF-e com problema de validação nos dados: [%1]-[%2].\r\nDeve ser corrigida e reenviada "
                              "para a SEFAZ para a impressão do DANFE.")
                   .arg(st, retorno.Descricao),
               mtWarning, mbOKOnly);
  }
  return true;
}

bool TNotaAjuste::TransmiteNFe(int PRequisicao, TRetornoEnvioNFe& Retorno) {
  // This can begin only because the invoice's transaction has ended, since a guard refuses to
  // nest. Keeping the two apart means that undoing the transmission cannot touch the committed
  // invoice.
  TGuardaTransacao transacao(FConexao);
  if (!transacao.Ativa()) {
    // EnviaNfe is not called in this case, so the answer is filled in here to let EmiteNFeAjuste
    // treat it as a technical failure in sending.
    Retorno.Status = QStringLiteral("99");
    Retorno.Descricao = QStringLiteral("Não foi possível iniciar a transação da transmissão: ") + transacao.MensagemErro();
    Retorno.Situacao = QStringLiteral("E");
    GravaErroPosEmissao(Retorno.Descricao);
    return false;
  }
  bool ok = false;
  try {
    ok = ServicosNFe->EnviaNfe(PRequisicao, iPvNrNotaAjuste, FDados.TipoTransacao, sPvSerie, Retorno);
  } catch (const std::exception& e) {
    Retorno.Status = QStringLiteral("99");
    Retorno.Descricao = QString::fromUtf8(e.what());
    // A situation that was set before the exception is kept; only an empty one becomes "E". The
    // status is replaced in either case.
    if (Retorno.Situacao.isEmpty()) Retorno.Situacao = QStringLiteral("E");
    GravaErroPosEmissao(QStringLiteral("Erro na transmissão da NF-e nro. %1: %2").arg(iPvNrNotaAjuste).arg(Retorno.Descricao));
    ok = false;
  }
  // What the transmission recorded (protocol, situation, XML, history) is kept whatever it answered.
  if (!transacao.Comita()) {
    GravaErroPosEmissao(QStringLiteral("Erro ao gravar o retorno da transmissão da NF-e nro. %1: %2")
                            .arg(iPvNrNotaAjuste)
                            .arg(transacao.MensagemErro()));
    // The authority's answer is lost from the database: the note stays without protocol until
    // the next run of the dealership queries it.
    FAvisoProtocolo =
        QStringLiteral("O retorno da SEFAZ para a NF-e nro. %1 Série: %2 (status [%3]-[%4]) não foi gravado no banco "
                       "de dados: %5.\nA NF-e ficou sem protocolo no sistema. A próxima execução desta revenda "
                       "consulta a NF-e na SEFAZ antes de tudo e grava o protocolo (ou a transmite, se a SEFAZ não a "
                       "conhecer).")
            .arg(iPvNrNotaAjuste)
            .arg(sPvSerieNfAjuste, Retorno.Status, Retorno.Descricao, transacao.MensagemErro());
  }
  // Tells the outcome of the sending alone: a failed commit shows in the warnings and in
  // FAvisoProtocolo, not here.
  return ok;
}

// Works from N alone, without a TNotaAjuste, so the data may come from any authorised note. E-mail
// and printing have separate try blocks: a failure in the first is passed to Falha and the DANFE
// is still printed.
void ImprimeEnviaDanfeAjuste(TServicosNFeAjuste& s, const TNFeAutorizadaAjuste& N, const QString& Status,
                             const std::function<void(const QString&)>& Falha) {
  // Keeps false if the setting cannot be read, since printing goes ahead after that exception.
  bool quatroDecimais = false;
  try {
    quatroDecimais = s.Utiliza4DecimaisPecas(N.Empresa, N.Revenda);
    // Only status 100 sends the e-mail; with 150 or 124 the DANFE is printed without one.
    if (Status == QLatin1String("100")) {
      QString nome, emails, primeiro;
      // A client without a usable address gets a dialog instead of an e-mail, and the printing
      // below still takes place.
      if (!s.RetornaNomeEmailCliente(N.ClienteRevenda, nome, emails, primeiro)) {
        MessageDlg(QStringLiteral("Cliente [%1] com problemas no E-mail.")
                       .arg(QString::number(N.ClienteRevenda) + QStringLiteral(" - ") + nome),
                   mtWarning, mbOKOnly);
      } else {
        TEmailNFeAjuste email;
        email.Empresa = N.Empresa;
        email.Revenda = N.Revenda;
        email.NumeroNota = N.Numero;
        email.Contador = N.Contador;
        email.Serie = N.Serie;
        email.Transacao = N.Transacao;
        email.ChaveNFe = N.Chave;
        email.Destinatario = emails;
        QString erro;
        if (!s.EnviaEmailNFe(email, erro))
          Falha(QStringLiteral("O e-mail da NF-e nro. %1 não foi enviado: %2").arg(N.Numero).arg(erro));
      }
    }
  } catch (const std::exception& e) {
    Falha(QStringLiteral("O e-mail da NF-e nro. %1 não foi enviado: %2").arg(N.Numero).arg(QString::fromUtf8(e.what())));
  }
  try {
    QString erro;
    if (!s.ImprimeDanfe(N.Empresa, N.Revenda, N.Chave, N.Xml, quatroDecimais, erro))
      Falha(QStringLiteral("O DANFE da NF-e nro. %1 não foi impresso: %2").arg(N.Numero).arg(erro));
  } catch (const std::exception& e) {
    Falha(QStringLiteral("O DANFE da NF-e nro. %1 não foi impresso: %2").arg(N.Numero).arg(QString::fromUtf8(e.what())));
  }
}

// Has to run after EmiteNFeAjuste has copied the key and the XML from the transmission's answer,
// because both are taken from the members here.
void TNotaAjuste::ImprimeEnviaDanfe(const QString& Status) {
  TNFeAutorizadaAjuste n;
  n.Empresa = FDados.Empresa;
  n.Revenda = FDados.Revenda;
  n.ClienteRevenda = FDados.ClienteRevenda;
  n.Numero = iPvNrNotaAjuste;
  bool numerico = false;
  n.Contador = sPvContador.toInt(&numerico);
  if (!numerico) n.Contador = 0;
  n.Serie = sPvSerieNfAjuste;
  n.Transacao = FDados.TipoTransacao;
  n.Chave = sPvChaveNFe;
  n.Xml = sPvXMLNFe;
  // Failures are sent to GravaErroPosEmissao and not to the method Falha, which would set Erro on
  // an invoice that is already committed.
  ImprimeEnviaDanfeAjuste(*ServicosNFe, n, Status, [this](const QString& t) { GravaErroPosEmissao(t); });
}

void TNotaAjuste::GravaErroPosEmissao(const QString& Texto) {
  // The invoice stays committed: the failure is reported, Erro is not set.
  qCWarning(lcNotaAjuste).noquote() << Texto;
  // A list, unlike FMensagemErro, because one invoice can gather several of these: the e-mail and
  // the DANFE may both fail.
  FAvisos << Texto;
  if (FDados.ArquivoErros.isEmpty()) return;
  try {
    GravaLog(FDados.ArquivoErros, Texto);
  } catch (const std::exception& e) {
    qCWarning(lcNotaAjuste) << "error log not written:" << e.what();
  }
}

// Returns true only for a committed invoice. The order matters: a recorded error ends everything
// first, the totals are written while the transaction is open, and the commit or the issue comes
// last. On an invoice that has already ended, it just repeats the known outcome.
bool TNotaAjuste::FechaNotaAjuste() {
  if (!TransacaoAberta()) {
    // A message already present explains why the transaction is closed, so the general text must
    // not replace it.
    if (!FComitada && FMensagemErro.isEmpty())
      Falha(QStringLiteral("A nota de ajuste não está aberta: nada foi gravado."));
    return FComitada;
  }
  // This is where a refused line takes effect: one failure discards the whole invoice, so no
  // partial one is committed.
  if (Erro) {
    DesfazNotaAjuste();
    return false;
  }
  // An invoice whose parts brought no ICMS (all dropped or without credit) keeps its header,
  // operations and contact without totals.
  if (FTotalICMS > 0 && !AtualizaTotaisNotaAjuste()) {
    DesfazNotaAjuste();
    return false;
  }
  if (FDados.Imprime) {
    if (FTotalICMS <= 0) {
      // A printable invoice without ICMS has nothing to issue; keeping its header would leave a
      // note that is never sent.
      Falha(
          QStringLiteral("A N.F. de Ajuste de Inventário nro. %1 Série: %2 não tem valor de ICMS: não foi emitida e o "
                         "processo foi desfeito.")
              .arg(iPvNrNotaAjuste)
              .arg(sPvSerieNfAjuste));
      DesfazNotaAjuste();
      return false;
    }
    // EmiteNFeAjuste ends the transaction itself, by commit or rollback, so the commit below is
    // only for invoices that are not printed.
    return EmiteNFeAjuste();
  }
  if (!FTransacao->Comita()) {
    Falha(QStringLiteral("Erro ao gravar a N.F. de Ajuste de Inventário: ") + FTransacao->MensagemErro());
    return false;
  }
  FComitada = true;
  return true;
}
