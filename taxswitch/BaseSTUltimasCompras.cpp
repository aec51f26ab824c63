#include "taxswitch/BaseSTUltimasCompras.h"

#include <QLoggingCategory>
#include <algorithm>

#include "platform/data/FirebirdDriver.h"
#include "taxswitch/Arredondamento.h"
#include "taxswitch/ConsultaApuracao.h"
#include "util/QelUtils.h"

Q_LOGGING_CATEGORY(lcBaseST, "quarn.taxswitch.basest")

namespace {

// Numbers of the notes text: two decimals in the session's number format.
QString Num(double v) { return FormatFloat(QStringLiteral("#,##0.00"), v); }

// The supplier's CNPJ as its 14 digits (leading zeros kept), whatever punctuation it is stored
// with; "0" when there is none.
QString DigitosCNPJ(const QString& Texto) {
  QString d;
  d.reserve(Texto.size());
  for (const QChar c : Texto)
    if (c >= u'0' && c <= u'9') d += c;
  while (d.size() > 1 && d.startsWith(u'0') && d.size() > 14) d.remove(0, 1);
  if (d.isEmpty() || std::all_of(d.begin(), d.end(), [](QChar c) { return c == u'0'; })) return QStringLiteral("0");
  return d.rightJustified(14, u'0');
}

// The joins and filters shared by the note queries.
const QString kJuncaoNotas = QStringLiteral(
    " FROM FAT_MOVIMENTO_CAPA MC"
    " INNER JOIN FAT_CLIENTE FC ON FC.CLIENTE = MC.CLIENTE"
    " LEFT JOIN FAT_PESSOA_JURIDICA FPJ ON FPJ.CLIENTE = MC.CLIENTE"
    " INNER JOIN FAT_MOVIMENTO_ITEM MI ON MI.EMPRESA = MC.EMPRESA AND MI.REVENDA = MC.REVENDA"
    " AND MI.NUMERO_NOTA_FISCAL = MC.NUMERO_NOTA_FISCAL AND MI.SERIE_NOTA_FISCAL = MC.SERIE_NOTA_FISCAL"
    " AND MI.TIPO_TRANSACAO = MC.TIPO_TRANSACAO AND MI.CONTADOR = MC.CONTADOR"
    " INNER JOIN FAT_TIPO_TRANSACAO TT ON TT.TIPO_TRANSACAO = MI.TIPO_TRANSACAO"
    " WHERE MI.ITEM_ESTOQUE = ? AND MI.EMPRESA = ? AND MI.REVENDA = ? AND MC.EMPRESA = ? AND MC.REVENDA = ?"
    " AND MC.SERIE_NOTA_FISCAL <> 'EP' AND MC.STATUS = 'F' AND TT.TIPO = 'E'"
    " AND TT.SUBTIPO_TRANSACAO IN ('N', 'T')");

const QString kColunasNota = QStringLiteral(
    "SELECT MI.ITEM_ESTOQUE, TT.SUBTIPO_TRANSACAO, MC.DTA_ENTRADA_SAIDA, MC.OPERACAO, MC.CLIENTE, FC.NOME,"
    " FPJ.CGC, MC.NUMERO_NOTA_FISCAL, MC.TIPO_TRANSACAO, MC.SERIE_NOTA_FISCAL,"
    " SUM(MI.QUANTIDADE) QUANTIDADE, SUM(MI.VAL_BASE_ICM_RETIDO) VAL_BASE_ICM_RETIDO,"
    " SUM(MI.BASE_ICMSRET_ARECOLHER) BASE_ICMSRET_ARECOLHER,"
    " SUM(MI.BASE_ICMS_RET_ULT_COMPRA) BASE_ICMS_RET_ULT_COMPRA, SUM(MI.BASE_ICMS) BASE_ICMS,"
    " SUM(MI.VAL_ICMS) VAL_ICMS, SUM(MI.BASE_ICMS_AUX_OUTROS) BASE_ICMS_AUX_OUTROS,"
    " SUM(MI.VALOR_ICMS_AUX_OUTROS) VALOR_ICMS_AUX_OUTROS,"
    " SUM(MI.VALOR_ICMSRET_ARECOLHER) VALOR_ICMSRET_ARECOLHER, SUM(MI.VAL_ICMS_RETIDO) VAL_ICMS_RETIDO,"
    " SUM(MI.VAL_TOTAL_NOTA_ITEM) VAL_TOTAL_NOTA_ITEM, SUM(MI.VAL_DESCONTO) VAL_DESCONTO,"
    " SUM(MI.VAL_FRETE) VAL_FRETE, SUM(MI.VAL_SEGURO) VAL_SEGURO, SUM(MI.VAL_IPI) VAL_IPI,"
    " SUM(MI.VAL_EMBALAGEM) VAL_EMBALAGEM, SUM(MI.VAL_ENCARGOS_FINANCEIROS) VAL_ENCARGOS_FINANCEIROS,"
    " SUM(MI.VAL_FRETE_PF) VAL_FRETE_PF");

const QString kAgrupamentoNota = QStringLiteral(
    " GROUP BY MI.ITEM_ESTOQUE, TT.SUBTIPO_TRANSACAO, MC.DTA_ENTRADA_SAIDA, MC.OPERACAO, MC.CLIENTE, FC.NOME,"
    " FPJ.CGC, MC.NUMERO_NOTA_FISCAL, MC.TIPO_TRANSACAO, MC.SERIE_NOTA_FISCAL"
    // Several notes of one number, date and transaction (other series or counters): the one
    // with the highest operation, so that "the first row" is always the same note.
    " ORDER BY MC.OPERACAO DESC");

// English month abbreviations as SQL Server writes them, for the months whose Portuguese
// abbreviation differs.
int NumeroMesSQLServer(const QString& Abreviatura) {
  static const QStringList ingles{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const int i = ingles.indexOf(Abreviatura.trimmed());
  if (i >= 0) return i + 1;
  return RetornaNumeroMes(Abreviatura.trimmed());
}

}  // namespace

struct TBaseSTUltimasCompras::TNota {
  bool Achou = false;
  QString SubtipoTransacao;
  QString DtaEntradaSaida;  // as the dataset shows it
  QString Operacao;
  QString Cliente;
  QString Nome;
  QString CGCCPF;
  QString NumeroNotaFiscal;
  QString TipoTransacao;
  double Quantidade = 0;
  double ValBaseIcmRetido = 0, BaseIcmsRetARecolher = 0, BaseIcmsRetUltCompra = 0;
  double BaseIcms = 0, ValIcms = 0, BaseIcmsAuxOutros = 0, ValorIcmsAuxOutros = 0;
  double ValorIcmsRetARecolher = 0, ValIcmsRetido = 0;
};

// One entry note of the part as the part's statement returns it: one row per note header (counter
// included), with what the note statements compare and the values they would return.
struct TBaseSTUltimasCompras::TNotaPeca {
  int Item = 0;  // ITEM_ESTOQUE
  int Numero = 0;
  QString Transacao;      // without trailing blanks (the database compares texts so)
  QDate Data;             // DTA_ENTRADA_SAIDA (null: invalid)
  QString Processamento;  // DTA_PROCESSAMENTO as fixed-width text; empty when null
  QString UltimoProc;     // the highest DTA_PROCESSAMENTO of any note of this operation; empty when null
  bool OperacaoNula = true;
  qint64 Operacao = 0;
  bool ClienteNulo = true;
  int Cliente = 0;
  bool TemCadastro = false;  // the customer is in FAT_CLIENTE (the note statements join it)
  QString Chave;             // the newest-entry key of this note; empty when null
  // The values a note statement returns for this note alone, as read (TNota is made of them
  // only for the notes the walk takes).
  QVariant Subtipo, Nome, CGC, NumeroTexto, TipoTransacao;
  double Valores[10] = {};  // QUANTIDADE .. VAL_ICMS_RETIDO, in the order of the note statements
};

QStringList ItensDaLista(const QString& Texto) {
  QStringList r;
  for (QString t : Texto.split(u',')) {
    t = t.trimmed();
    t.remove(u'\'');
    t.remove(u'"');
    t = t.trimmed();
    if (!t.isEmpty()) r << t;
  }
  return r;
}

TBaseSTUltimasCompras::TBaseSTUltimasCompras(TConsultaApuracao& Consulta, const TParametrosApuracao& Parametros)
    : FConsulta(Consulta), FParametros(Parametros) {
  FTransacoes = ItensDaLista(Parametros.TransacoesEntrada);
  for (const QString& f : ItensDaLista(Parametros.Fornecedores)) FFornecedores << f.toInt();
  MontaSQLNotas();
  FSqlEntrada = SQLEntradaMaisRecente(Parametros.BancoDados, FTransacoes.size(), FFornecedores.size());
  FLeituraUnica = Parametros.BancoFirebird();
  FSqlNotasPeca = SQLNotasPeca(FTransacoes.size());
}

TBaseSTUltimasCompras::~TBaseSTUltimasCompras() = default;

// ---------------------------------------------------------------------------------------------
// The part's entry notes at once (Firebird)

QString TBaseSTUltimasCompras::SQLNotas(int QtdTransacoes, bool Bloco) {
  // One row per note header: the sums of the part's lines of that header, the texts the newest-
  // entry key and the walk compare (the same expressions as their statements), and the highest
  // processing time of the note's operation over all of the dealership's notes. A block's
  // statement has the part as its last column and groups and orders by it.
  QString sql = QStringLiteral(
      "SELECT N.NUMERO_NOTA_FISCAL, N.SERIE_NOTA_FISCAL, N.TIPO_TRANSACAO, N.SUBTIPO_TRANSACAO, N.DTA_ENTRADA_SAIDA,"
      " CAST(N.DTA_PROCESSAMENTO AS VARCHAR(24)), N.OPERACAO, N.CLIENTE, N.CLIENTE_CADASTRO, N.NOME, N.CGC,"
      " CAST((SELECT MAX(C.DTA_PROCESSAMENTO) FROM FAT_MOVIMENTO_CAPA C"
      " WHERE C.EMPRESA = N.EMPRESA AND C.REVENDA = N.REVENDA AND C.OPERACAO = N.OPERACAO) AS VARCHAR(24)),"
      " CAST(N.DTA_ENTRADA_SAIDA AS VARCHAR(10)) ||"
      " COALESCE(CAST(N.DTA_PROCESSAMENTO AS VARCHAR(24)), '0000-00-00 00:00:00.0000') || N.TIPO ||"
      " LPAD(CAST(N.NUMERO_NOTA_FISCAL AS VARCHAR(12)), 12, '0') || LPAD(TRIM(N.TIPO_TRANSACAO), 3, ' '),"
      " N.QUANTIDADE, N.VAL_BASE_ICM_RETIDO, N.BASE_ICMSRET_ARECOLHER, N.BASE_ICMS_RET_ULT_COMPRA, N.BASE_ICMS,"
      " N.VAL_ICMS, N.BASE_ICMS_AUX_OUTROS, N.VALOR_ICMS_AUX_OUTROS, N.VALOR_ICMSRET_ARECOLHER, N.VAL_ICMS_RETIDO");
  if (Bloco) sql += QStringLiteral(", N.ITEM_ESTOQUE");
  sql += QStringLiteral(
      " FROM (SELECT MC.EMPRESA, MC.REVENDA, MC.NUMERO_NOTA_FISCAL, MC.SERIE_NOTA_FISCAL, MC.TIPO_TRANSACAO,"
      " MC.CONTADOR, TT.TIPO, TT.SUBTIPO_TRANSACAO, MC.DTA_ENTRADA_SAIDA, MC.DTA_PROCESSAMENTO, MC.OPERACAO,"
      " MC.CLIENTE, FC.CLIENTE CLIENTE_CADASTRO, FC.NOME, FPJ.CGC,");
  if (Bloco) sql += QStringLiteral(" MI.ITEM_ESTOQUE,");
  sql += QStringLiteral(
      " SUM(MI.QUANTIDADE) QUANTIDADE, SUM(MI.VAL_BASE_ICM_RETIDO) VAL_BASE_ICM_RETIDO,"
      " SUM(MI.BASE_ICMSRET_ARECOLHER) BASE_ICMSRET_ARECOLHER,"
      " SUM(MI.BASE_ICMS_RET_ULT_COMPRA) BASE_ICMS_RET_ULT_COMPRA, SUM(MI.BASE_ICMS) BASE_ICMS,"
      " SUM(MI.VAL_ICMS) VAL_ICMS, SUM(MI.BASE_ICMS_AUX_OUTROS) BASE_ICMS_AUX_OUTROS,"
      " SUM(MI.VALOR_ICMS_AUX_OUTROS) VALOR_ICMS_AUX_OUTROS,"
      " SUM(MI.VALOR_ICMSRET_ARECOLHER) VALOR_ICMSRET_ARECOLHER, SUM(MI.VAL_ICMS_RETIDO) VAL_ICMS_RETIDO"
      " FROM FAT_MOVIMENTO_CAPA MC"
      " INNER JOIN FAT_MOVIMENTO_ITEM MI ON MI.EMPRESA = MC.EMPRESA AND MI.REVENDA = MC.REVENDA"
      " AND MI.NUMERO_NOTA_FISCAL = MC.NUMERO_NOTA_FISCAL AND MI.SERIE_NOTA_FISCAL = MC.SERIE_NOTA_FISCAL"
      " AND MI.TIPO_TRANSACAO = MC.TIPO_TRANSACAO AND MI.CONTADOR = MC.CONTADOR"
      " INNER JOIN FAT_TIPO_TRANSACAO TT ON TT.TIPO_TRANSACAO = MI.TIPO_TRANSACAO"
      " LEFT JOIN FAT_CLIENTE FC ON FC.CLIENTE = MC.CLIENTE"
      " LEFT JOIN FAT_PESSOA_JURIDICA FPJ ON FPJ.CLIENTE = MC.CLIENTE WHERE ");
  sql += Bloco ? QStringLiteral("MI.ITEM_ESTOQUE BETWEEN ? AND ?") : QStringLiteral("MI.ITEM_ESTOQUE = ?");
  sql += QStringLiteral(
      " AND MI.EMPRESA = ? AND MI.REVENDA = ? AND MC.EMPRESA = ? AND MC.REVENDA = ?"
      " AND MC.SERIE_NOTA_FISCAL <> 'EP' AND MC.STATUS = 'F' AND TT.TIPO = 'E'"
      " AND TT.SUBTIPO_TRANSACAO IN ('N', 'T')");
  if (QtdTransacoes > 0)
    sql += QStringLiteral(" AND ") + TConsultaApuracao::CondicaoIN(QStringLiteral("MC.TIPO_TRANSACAO"), QtdTransacoes);
  sql += QStringLiteral(
      " GROUP BY MC.EMPRESA, MC.REVENDA, MC.NUMERO_NOTA_FISCAL, MC.SERIE_NOTA_FISCAL, MC.TIPO_TRANSACAO,"
      " MC.CONTADOR, TT.TIPO, TT.SUBTIPO_TRANSACAO, MC.DTA_ENTRADA_SAIDA, MC.DTA_PROCESSAMENTO, MC.OPERACAO,"
      " MC.CLIENTE, FC.CLIENTE, FC.NOME, FPJ.CGC");
  sql += Bloco ? QStringLiteral(", MI.ITEM_ESTOQUE) N ORDER BY N.ITEM_ESTOQUE, N.DTA_ENTRADA_SAIDA")
               : QStringLiteral(") N");
  return sql;
}

QString TBaseSTUltimasCompras::SQLNotasPeca(int QtdTransacoes) { return SQLNotas(QtdTransacoes, false); }

QString TBaseSTUltimasCompras::SQLNotasBloco(int QtdTransacoes) { return SQLNotas(QtdTransacoes, true); }

namespace {

QString SemBrancosADireita(QString t) {
  qsizetype n = t.size();
  while (n > 0 && t.at(n - 1) == u' ') --n;
  t.truncate(n);
  return t;
}

// A time stamp as CAST(... AS VARCHAR(24)) writes it: fixed width, so the text order is the time order.
bool HoraComparavel(const QString& t) { return t.size() == 24; }

}  // namespace

void TBaseSTUltimasCompras::LeLinhaNota(const QSqlQuery& q, TNotaPeca& n) {
  // Each column read once; on Firebird in the driver's row itself (each reference below is used
  // before the next column is read: elsewhere they share one value).
  const QVector<QVariant>* linha = FirebirdRowValues(q);
  QVariant lido;
  const auto coluna = [&](int i) -> const QVariant& {
    if (linha) return i < linha->size() ? linha->at(i) : lido;  // value() gives a null past the row
    lido = q.value(i);
    return lido;
  };
  n.NumeroTexto = coluna(0);
  n.Numero = n.NumeroTexto.toInt();
  n.TipoTransacao = coluna(2);
  n.Transacao = SemBrancosADireita(n.TipoTransacao.toString());
  n.Subtipo = coluna(3);
  if (const QVariant& dta = coluna(4); !dta.isNull()) n.Data = dta.toDate();
  if (const QVariant& proc = coluna(5); !proc.isNull()) n.Processamento = proc.toString();
  const QVariant& op = coluna(6);
  n.OperacaoNula = op.isNull();
  n.Operacao = op.toLongLong();
  const QVariant& cliente = coluna(7);
  n.ClienteNulo = cliente.isNull();
  n.Cliente = cliente.toInt();
  n.TemCadastro = !coluna(8).isNull();
  n.Nome = coluna(9);
  n.CGC = coluna(10);
  if (const QVariant& ultimo = coluna(11); !ultimo.isNull()) n.UltimoProc = ultimo.toString();
  if (const QVariant& chave = coluna(12); !chave.isNull()) n.Chave = chave.toString();
  for (int i = 0; i < 10; ++i) n.Valores[i] = coluna(13 + i).toDouble();
}

void TBaseSTUltimasCompras::PlanejaLeituraEmBlocos(std::vector<int> Itens) {
  LiberaBlocos();
  FBlocos.clear();
  std::sort(Itens.begin(), Itens.end());
  Itens.erase(std::unique(Itens.begin(), Itens.end()), Itens.end());
  FItensPlano = std::move(Itens);
  if (!FLeituraUnica) return;
  for (size_t i = 0; i < FItensPlano.size();) {
    TBloco b;
    b.Primeiro = b.Ultimo = FItensPlano[i];
    size_t j = i + 1;
    for (; j < FItensPlano.size() && j - i < static_cast<size_t>(kPecasPorBloco); ++j) {
      const qint64 vao = qint64(FItensPlano[j]) - b.Primeiro + 1;
      if (vao > 2 * qint64(j - i + 1) + kFolgaBloco) break;
      b.Ultimo = FItensPlano[j];
    }
    FBlocos.push_back(b);
    i = j;
  }
}

void TBaseSTUltimasCompras::LiberaBlocos() {
  FNotas = {};
  FItemCarregado = -1;
  FBlocoLido = SIZE_MAX;
  std::vector<TNotaPeca>().swap(FNotasBloco);
  std::vector<TNotaPeca>().swap(FNotasPeca);
}

void TBaseSTUltimasCompras::LeBloco(size_t Bloco) {
  const TParametrosApuracao& P = FParametros;
  const TBloco& b = FBlocos[Bloco];
  if (FSqlNotasBloco.isEmpty()) FSqlNotasBloco = SQLNotasBloco(FTransacoes.size());
  QVariantList v;
  v.reserve(6 + FTransacoes.size());
  v << b.Primeiro << b.Ultimo << P.Empresa << P.Revenda << P.Empresa << P.Revenda;
  for (const QString& t : FTransacoes) v << t;
  FBlocoLido = SIZE_MAX;
  FNotas = {};
  FNotasBloco.clear();
  ++FComandosNotas;
  // The whole block is read before the walk goes on: no cursor stays open beside the run's other
  // statements (a definitive run writes and commits between its parts).
  QSqlQuery& q = FConsulta.Abre(FSqlNotasBloco, v);
  while (q.next()) {
    const QVector<QVariant>* linha = FirebirdRowValues(q);
    const int item = linha && linha->size() > 23 ? linha->at(23).toInt() : q.value(23).toInt();
    // Codes between the block's parts that the run does not walk.
    if (!std::binary_search(FItensPlano.begin(), FItensPlano.end(), item)) continue;
    TNotaPeca& n = FNotasBloco.emplace_back();
    n.Item = item;
    LeLinhaNota(q, n);
  }
  q.finish();
  FBlocoLido = Bloco;
}

void TBaseSTUltimasCompras::CarregaNotasPeca(int ItemEstoque) {
  FItemCarregado = -1;
  FNotas = {};
  if (!FBlocos.empty() && std::binary_search(FItensPlano.begin(), FItensPlano.end(), ItemEstoque)) {
    // The block whose codes hold the part: the last that starts at or before it.
    const auto depois = std::upper_bound(FBlocos.begin(), FBlocos.end(), ItemEstoque,
                                         [](int item, const TBloco& b) { return item < b.Primeiro; });
    const size_t bloco = static_cast<size_t>(depois - FBlocos.begin()) - 1;
    if (bloco != FBlocoLido) LeBloco(bloco);
    const auto inicio = std::lower_bound(FNotasBloco.begin(), FNotasBloco.end(), ItemEstoque,
                                         [](const TNotaPeca& n, int item) { return n.Item < item; });
    const auto fim = std::upper_bound(inicio, FNotasBloco.end(), ItemEstoque,
                                      [](int item, const TNotaPeca& n) { return item < n.Item; });
    FNotas = std::span<const TNotaPeca>(FNotasBloco).subspan(static_cast<size_t>(inicio - FNotasBloco.begin()),
                                                             static_cast<size_t>(fim - inicio));
    FItemCarregado = ItemEstoque;
    return;
  }
  const TParametrosApuracao& P = FParametros;
  QVariantList v;
  v.reserve(5 + FTransacoes.size());
  v << ItemEstoque << P.Empresa << P.Revenda << P.Empresa << P.Revenda;
  for (const QString& t : FTransacoes) v << t;
  FNotasPeca.clear();
  ++FComandosNotas;
  QSqlQuery& q = FConsulta.Abre(FSqlNotasPeca, v);
  while (q.next()) {
    TNotaPeca& n = FNotasPeca.emplace_back();
    n.Item = ItemEstoque;
    LeLinhaNota(q, n);
  }
  q.finish();
  FNotas = FNotasPeca;
  FItemCarregado = ItemEstoque;
}

bool TBaseSTUltimasCompras::EscolheNotaCarregada(const TEntradaMaisRecente& Entrada, TNota& Nota) const {
  Nota = TNota();
  // The rows a note statement groups and returns; the answer is taken here only when it is one
  // note header alone (a group of several headers is summed by the database, and several groups
  // come in an order the statement does not fix).
  const TNotaPeca* escolhida = nullptr;
  if (!FNotaLida) {
    // The newest entry note: its date, number and transaction; of several, the highest operation.
    const int numero = Entrada.Numero.toInt();
    const QString transacao = SemBrancosADireita(Entrada.Transacao);
    std::vector<const TNotaPeca*> c;
    for (const TNotaPeca& n : FNotas)
      if (n.TemCadastro && n.Data.isValid() && n.Data == Entrada.Data && n.Numero == numero &&
          n.Transacao == transacao)
        c.push_back(&n);
    if (c.empty()) return true;
    for (const TNotaPeca* n : c) {
      if (c.size() > 1 && n->OperacaoNula) return false;
      if (!escolhida || n->Operacao > escolhida->Operacao)
        escolhida = n;
    }
    for (const TNotaPeca* n : c)
      if (n != escolhida && n->Operacao == escolhida->Operacao) return false;
  } else {
    // The older note: the highest operation among the part's notes processed before the last
    // processing time of the last note's operation.
    if (sPvOperacaoUltCompra.isEmpty()) return true;
    bool ok = false;
    const qint64 ultima = sPvOperacaoUltCompra.toLongLong(&ok);
    if (!ok) return false;
    const TNotaPeca* daUltima = nullptr;
    for (const TNotaPeca& n : FNotas)
      if (!n.OperacaoNula && n.Operacao == ultima) {
        if (daUltima && daUltima->UltimoProc != n.UltimoProc) return false;
        daUltima = &n;
      }
    if (!daUltima) return false;
    const QString& limite = daUltima->UltimoProc;
    if (limite.isEmpty()) return true;
    if (!HoraComparavel(limite)) return false;
    bool temMaior = false;
    qint64 maior = 0;
    for (const TNotaPeca& n : FNotas) {
      if (n.Processamento.isEmpty()) continue;
      if (!HoraComparavel(n.Processamento)) return false;
      if (n.OperacaoNula || !(n.Processamento < limite)) continue;
      if (!temMaior || n.Operacao > maior) maior = n.Operacao;
      temMaior = true;
    }
    if (!temMaior) return true;
    for (const TNotaPeca& n : FNotas) {
      if (!n.TemCadastro || n.OperacaoNula || n.Operacao != maior || n.Processamento.isEmpty() ||
          !(n.Processamento < limite))
        continue;
      if (escolhida) return false;
      escolhida = &n;
    }
    if (!escolhida) return true;
  }
  // What LeNota reads from the row of this note.
  const TNotaPeca& n = *escolhida;
  Nota.Achou = true;
  Nota.SubtipoTransacao = n.Subtipo.toString().trimmed();
  Nota.DtaEntradaSaida = n.Data.isValid() ? DateToStr(DateTimeFromQDate(n.Data)) : QString();
  Nota.Operacao = n.OperacaoNula ? QString() : QString::number(n.Operacao);
  Nota.Cliente = n.ClienteNulo ? QString() : QString::number(n.Cliente);
  Nota.Nome = n.Nome.toString();
  const QString cgc = n.CGC.toString();
  auto digitos = FDigitosCNPJ.constFind(cgc);
  if (digitos == FDigitosCNPJ.constEnd()) digitos = FDigitosCNPJ.insert(cgc, DigitosCNPJ(cgc));
  Nota.CGCCPF = *digitos;
  Nota.NumeroNotaFiscal = n.NumeroTexto.toString();
  Nota.TipoTransacao = n.TipoTransacao.toString().trimmed();
  Nota.Quantidade = n.Valores[0];
  Nota.ValBaseIcmRetido = n.Valores[1];
  Nota.BaseIcmsRetARecolher = n.Valores[2];
  Nota.BaseIcmsRetUltCompra = n.Valores[3];
  Nota.BaseIcms = n.Valores[4];
  Nota.ValIcms = n.Valores[5];
  Nota.BaseIcmsAuxOutros = n.Valores[6];
  Nota.ValorIcmsAuxOutros = n.Valores[7];
  Nota.ValorIcmsRetARecolher = n.Valores[8];
  Nota.ValIcmsRetido = n.Valores[9];
  return true;
}

// ---------------------------------------------------------------------------------------------
// Newest entry note

QString TBaseSTUltimasCompras::SQLEntradaMaisRecente(const QString& BancoDados, int QtdTransacoes,
                                                     int QtdFornecedores) {
  QString dados, tipo;
  if (BancoDados == QLatin1String("ORACLE")) {
    // The note number zero-padded, so that the text maximum is the numeric one.
    dados = QStringLiteral(
        "MAX(TO_CHAR(MC.DTA_ENTRADA_SAIDA, 'YYYY/MM/DD') || TO_CHAR(MC.DTA_PROCESSAMENTO, 'YYYYMMDDHH24MISS') ||"
        " TT.TIPO || LPAD(CAST(MC.NUMERO_NOTA_FISCAL AS NUMERIC(12)), 12, '0') || LPAD(TRIM(MC.TIPO_TRANSACAO), 3, ' "
        "'))");
    tipo = QStringLiteral("SUBSTR(MAX(TO_CHAR(MC.DTA_ENTRADA_SAIDA, 'YYYY/MM/DD') || TT.TIPO), 11, 1)");
  } else if (BancoDados == QLatin1String("SQLSERVER")) {
    dados = QStringLiteral(
        "MAX(CAST(MC.DTA_ENTRADA_SAIDA AS VARCHAR(12)) + CAST(MC.DTA_PROCESSAMENTO AS VARCHAR(16)) + TT.TIPO +"
        " CAST(MC.NUMERO_NOTA_FISCAL AS VARCHAR(12)) + RIGHT('   ' + RTRIM(MC.TIPO_TRANSACAO), 3))");
    tipo = QStringLiteral("SUBSTRING(MAX(CAST(MC.DTA_ENTRADA_SAIDA AS VARCHAR(12)) + TT.TIPO), 11, 1)");
  } else {
    // The transaction code is padded on the left to three characters, so that a shorter code
    // still ends the key at a fixed place.
    // Firebird: the entry date "YYYY-MM-DD", the full processing time stamp (fixed width, so two
    // notes of one day are told apart by their time) and the zero-padded note number, so that the
    // maximum of the text is the newest note (note 10 after note 9).
    dados = QStringLiteral(
        "MAX(CAST(MC.DTA_ENTRADA_SAIDA AS VARCHAR(10)) ||"
        " COALESCE(CAST(MC.DTA_PROCESSAMENTO AS VARCHAR(24)), '0000-00-00 00:00:00.0000') || TT.TIPO ||"
        " LPAD(CAST(MC.NUMERO_NOTA_FISCAL AS VARCHAR(12)), 12, '0') || LPAD(TRIM(MC.TIPO_TRANSACAO), 3, ' '))");
    tipo = QStringLiteral("SUBSTRING(MAX(CAST(MC.DTA_ENTRADA_SAIDA AS VARCHAR(10)) || TT.TIPO) FROM 11 FOR 1)");
  }
  QString sql = QStringLiteral("SELECT MI.ITEM_ESTOQUE, ") + dados + QStringLiteral(" DADOS, ") + tipo +
                QStringLiteral(
                    " TIPO FROM FAT_MOVIMENTO_CAPA MC"
                    " INNER JOIN FAT_MOVIMENTO_ITEM MI ON MI.EMPRESA = MC.EMPRESA AND MI.REVENDA = MC.REVENDA"
                    " AND MI.NUMERO_NOTA_FISCAL = MC.NUMERO_NOTA_FISCAL"
                    " AND MI.SERIE_NOTA_FISCAL = MC.SERIE_NOTA_FISCAL AND MI.TIPO_TRANSACAO = MC.TIPO_TRANSACAO"
                    " AND MI.CONTADOR = MC.CONTADOR"
                    " INNER JOIN FAT_TIPO_TRANSACAO TT ON TT.TIPO_TRANSACAO = MI.TIPO_TRANSACAO"
                    " WHERE MC.EMPRESA = ? AND MC.REVENDA = ? AND MI.EMPRESA = ? AND MI.REVENDA = ?"
                    " AND MI.ITEM_ESTOQUE = ? AND MC.SERIE_NOTA_FISCAL <> 'EP' AND MC.STATUS = 'F'"
                    " AND MC.DTA_ENTRADA_SAIDA <= ? AND TT.TIPO = 'E' AND TT.SUBTIPO_TRANSACAO IN ('N', 'T')");
  if (QtdTransacoes > 0)
    sql += QStringLiteral(" AND ") + TConsultaApuracao::CondicaoIN(QStringLiteral("MC.TIPO_TRANSACAO"), QtdTransacoes);
  if (QtdFornecedores > 0)
    sql += QStringLiteral(" AND ") + TConsultaApuracao::CondicaoIN(QStringLiteral("MC.CLIENTE"), QtdFornecedores);
  sql += QStringLiteral(" GROUP BY MI.ITEM_ESTOQUE");
  return sql;
}

bool TBaseSTUltimasCompras::LeChaveEntrada(const QString& BancoDados, const QString& Dados,
                                           TEntradaMaisRecente& Entrada) {
  const QString t = Dados.trimmed();
  Entrada = TEntradaMaisRecente();
  Entrada.Dados = Dados;
  const int L = t.length() - 2;       // 1-based position of the transaction's first character
  const int p = t.indexOf(u'E') + 1;  // 1-based position of TT.TIPO
  if (p <= 0 || L <= p + 1) return false;
  QString numero = t.mid(p, L - p - 1);
  bool ok = false;
  const qlonglong n = numero.toLongLong(&ok);
  if (!ok) return false;
  Entrada.Numero = QString::number(n);
  Entrada.Transacao = t.mid(L - 1, 3).trimmed();
  int ano = 0, mes = 0, dia = 0;
  if (BancoDados == QLatin1String("SQLSERVER")) {
    dia = t.mid(4, 2).trimmed().toInt();
    mes = NumeroMesSQLServer(t.mid(0, 3));
    ano = t.mid(7, 4).toInt();
  } else {
    ano = t.mid(0, 4).toInt();
    mes = t.mid(5, 2).toInt();
    dia = t.mid(8, 2).toInt();
  }
  Entrada.Data = QDate(ano, mes, dia);
  return Entrada.Data.isValid();
}

bool TBaseSTUltimasCompras::BuscaEntradaMaisRecente(int ItemEstoque, const QDate& DataBase,
                                                    TEntradaMaisRecente& Entrada) {
  if (FLeituraUnica) {
    // The newest entry up to the base date among the part's notes: the highest key, as MAX of
    // the key in the newest-entry statement.
    CarregaNotasPeca(ItemEstoque);
    const QString* maior = nullptr;
    for (const TNotaPeca& n : FNotas) {
      if (n.Chave.isEmpty() || !n.Data.isValid() || n.Data > DataBase) continue;
      if (!FFornecedores.isEmpty() && (n.ClienteNulo || !FFornecedores.contains(QVariant(n.Cliente)))) continue;
      if (!maior || n.Chave > *maior) maior = &n.Chave;
    }
    if (!maior) return false;
    if (!LeChaveEntrada(FParametros.BancoDados, *maior, Entrada)) {
      qCWarning(lcBaseST) << "entry key not understood:" << *maior;
      return false;
    }
    return true;
  }
  const QString& sql = FSqlEntrada;
  QVariantList v{FParametros.Empresa, FParametros.Revenda, FParametros.Empresa,
                 FParametros.Revenda, ItemEstoque,         DataBase};
  for (const QString& t : FTransacoes) v << t;
  v << FFornecedores;
  ++FComandosNotas;
  QSqlQuery& q = FConsulta.Abre(sql, v);
  if (!q.next()) return false;
  const QString dados = q.value(1).toString();
  q.finish();
  if (!LeChaveEntrada(FParametros.BancoDados, dados, Entrada)) {
    qCWarning(lcBaseST) << "entry key not understood:" << dados;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The walk

double TBaseSTUltimasCompras::CalculaBase(const TPecaApuracao& Peca, const TEntradaMaisRecente& Entrada,
                                          TCVSItem& Item) {
  dPvQuantUltCompra = 0;
  dPvValICMSUit = 0;
  sPvOperacaoUltCompra.clear();
  sPvDadosNotaUltimaCompra.clear();
  FNotaLida = false;
  double base = 0;
  double Q = 0;  // quantity covered before the current note
  // Every search moves the covered quantity or leaves an operation for the next, older note;
  // the bound only guards against a database that keeps answering the same note.
  for (int voltas = 0; Peca.QtdContabil > dPvQuantUltCompra && voltas < 100000; ++voltas) {
    const double v = BuscaBaseUltimaCompra(Peca, Entrada, Item);
    if (FCustoMedio) {
      base = v;
    } else if (FRepeteBase) {
      // No older note: the quantity still uncovered takes the last unit base found.
      base += v * (Peca.QtdContabil - Q);
    } else if (Peca.QtdContabil - dPvQuantUltCompra < 0) {
      base += v * (Peca.QtdContabil - Q);
    } else {
      base += v * FQuantidadeNota;
    }
    Q += FQuantidadeNota;
    const QString anterior = sPvOperacaoUltCompra;
    sPvOperacaoUltCompra = FOperacaoNota;
    if (!FOperacaoNota.isEmpty() && FOperacaoNota == anterior) break;  // the same note again
  }
  FItemCarregado = -1;  // the next part, or this one again, reads its notes anew
  return base;
}

void TBaseSTUltimasCompras::MontaSQLNotas() {
  // The two note statements of the run, built once: their texts depend only on the entry
  // transactions chosen, so the connection keeps each prepared for the whole run.
  QString base = kColunasNota + kJuncaoNotas;
  if (!FTransacoes.isEmpty())
    base += QStringLiteral(" AND ") +
            TConsultaApuracao::CondicaoIN(QStringLiteral("MC.TIPO_TRANSACAO"), FTransacoes.size());
  FSqlPrimeiraNota =
      base + QStringLiteral(" AND MC.DTA_ENTRADA_SAIDA = ? AND MC.NUMERO_NOTA_FISCAL = ? AND MC.TIPO_TRANSACAO = ?") +
      kAgrupamentoNota;
  // MontaFiltroDataCompra on MC, then on FMC2 inside the highest earlier operation.
  const QString ultimoProc = QStringLiteral(
      "(SELECT MAX(C.DTA_PROCESSAMENTO) FROM FAT_MOVIMENTO_CAPA C"
      " WHERE C.EMPRESA = ? AND C.REVENDA = ? AND C.OPERACAO = ?)");
  QString anterior = base + QStringLiteral(" AND MC.DTA_PROCESSAMENTO < ") + ultimoProc +
                     QStringLiteral(
                         " AND MC.OPERACAO = (SELECT MAX(FMC2.OPERACAO) FROM FAT_MOVIMENTO_ITEM FMI2"
                         " INNER JOIN FAT_MOVIMENTO_CAPA FMC2 ON FMC2.EMPRESA = FMI2.EMPRESA AND FMC2.REVENDA = "
                         "FMI2.REVENDA"
                         " AND FMC2.NUMERO_NOTA_FISCAL = FMI2.NUMERO_NOTA_FISCAL AND FMC2.SERIE_NOTA_FISCAL = "
                         "FMI2.SERIE_NOTA_FISCAL"
                         " AND FMC2.TIPO_TRANSACAO = FMI2.TIPO_TRANSACAO AND FMC2.CONTADOR = FMI2.CONTADOR"
                         " INNER JOIN FAT_TIPO_TRANSACAO FTT2 ON FTT2.TIPO_TRANSACAO = FMI2.TIPO_TRANSACAO"
                         " WHERE FMI2.EMPRESA = ? AND FMI2.REVENDA = ? AND FMI2.ITEM_ESTOQUE = ?"
                         " AND FTT2.SUBTIPO_TRANSACAO IN ('N', 'T') AND FTT2.TIPO = 'E'"
                         // Only notes the outer query can read back: a cancelled or "EP" note with a
                         // higher operation must not hide the older purchases.
                         " AND FMC2.STATUS = 'F' AND FMC2.SERIE_NOTA_FISCAL <> 'EP'"
                         " AND FMC2.DTA_PROCESSAMENTO < ") +
                     ultimoProc;
  if (!FTransacoes.isEmpty())
    anterior += QStringLiteral(" AND ") +
                TConsultaApuracao::CondicaoIN(QStringLiteral("FMC2.TIPO_TRANSACAO"), FTransacoes.size());
  FSqlNotaAnterior = anterior + u')' + kAgrupamentoNota;
}

bool TBaseSTUltimasCompras::LeNota(const TPecaApuracao& Peca, const TEntradaMaisRecente& Entrada, TNota& Nota) {
  if (FLeituraUnica) {
    if (FItemCarregado != Peca.ItemEstoque) CarregaNotasPeca(Peca.ItemEstoque);
    if (EscolheNotaCarregada(Entrada, Nota)) {
      ++FConsultasNotas;
      return Nota.Achou;
    }
  }
  const TParametrosApuracao& P = FParametros;
  QVariantList v;
  v.reserve(20 + 2 * FTransacoes.size());
  v << Peca.ItemEstoque << P.Empresa << P.Revenda << P.Empresa << P.Revenda;
  for (const QString& t : FTransacoes) v << t;
  const QString* sql = &FSqlPrimeiraNota;
  if (!FNotaLida) {
    v << Entrada.Data << Entrada.Numero.toInt() << Entrada.Transacao;
  } else {
    AcertaCursorSharing();
    sql = &FSqlNotaAnterior;
    // A note read without an operation number has no older note to point to: the null value
    // matches no row and the walk ends.
    const QVariant ultimaOperacao =
        sPvOperacaoUltCompra.isEmpty() ? QVariant(QMetaType(QMetaType::Int)) : QVariant(sPvOperacaoUltCompra.toInt());
    v << P.Empresa << P.Revenda << ultimaOperacao << P.Empresa << P.Revenda << Peca.ItemEstoque << P.Empresa
      << P.Revenda << ultimaOperacao;
    for (const QString& t : FTransacoes) v << t;
  }
  ++FConsultasNotas;
  ++FComandosNotas;
  QSqlQuery& q = FConsulta.Abre(*sql, v);
  Nota = TNota();
  if (!q.next()) return false;
  Nota.Achou = true;
  Nota.SubtipoTransacao = q.value(1).toString().trimmed();
  const QVariant dta = q.value(2);
  Nota.DtaEntradaSaida = dta.isNull() ? QString() : DateToStr(DateTimeFromQDate(dta.toDate()));
  Nota.Operacao = q.value(3).isNull() ? QString() : q.value(3).toString();
  Nota.Cliente = q.value(4).isNull() ? QString() : q.value(4).toString();
  Nota.Nome = q.value(5).toString();
  Nota.CGCCPF = DigitosCNPJ(q.value(6).toString());
  Nota.NumeroNotaFiscal = q.value(7).toString();
  Nota.TipoTransacao = q.value(8).toString().trimmed();
  Nota.Quantidade = q.value(10).toDouble();
  Nota.ValBaseIcmRetido = q.value(11).toDouble();
  Nota.BaseIcmsRetARecolher = q.value(12).toDouble();
  Nota.BaseIcmsRetUltCompra = q.value(13).toDouble();
  Nota.BaseIcms = q.value(14).toDouble();
  Nota.ValIcms = q.value(15).toDouble();
  Nota.BaseIcmsAuxOutros = q.value(16).toDouble();
  Nota.ValorIcmsAuxOutros = q.value(17).toDouble();
  Nota.ValorIcmsRetARecolher = q.value(18).toDouble();
  Nota.ValIcmsRetido = q.value(19).toDouble();
  q.finish();
  return true;
}

void TBaseSTUltimasCompras::RegistraNotaCSV(const TNota& Nota, TCVSItem& Item) {
  if (Nota.Quantidade <= 0) return;
  if (!Nota.Cliente.isEmpty() && Nota.Cliente != Item.sefCodForn &&
      !Item.sefCodForn.split(QStringLiteral(" / ")).contains(Nota.Cliente)) {
    if (Item.sefCodForn.isEmpty()) {
      Item.sefCodForn = Nota.Cliente;
      Item.sefNomeForn = Nota.Nome;
      Item.sefCNPJForn = Nota.CGCCPF;
    } else {
      Item.sefCodForn += QStringLiteral(" / ") + Nota.Cliente;
      Item.sefNomeForn += QStringLiteral(" / ") + Nota.Nome;
      Item.sefCNPJForn += QStringLiteral(" / ") + Nota.CGCCPF;
    }
  }
  Item.arqNFUtCompra = Nota.NumeroNotaFiscal;
  Item.fBaseIcms = Nota.BaseIcms;
  Item.fValIcms = Nota.ValIcms;
  Item.fBaseIcmsAux = Nota.BaseIcmsAuxOutros;
  Item.fValIcmsAux = Nota.ValorIcmsAuxOutros;
  Item.fBaseIcmsRetArec = Nota.BaseIcmsRetARecolher;
  Item.fValIcmsRetArec = Nota.ValorIcmsRetARecolher;
  Item.fBaseIcmsRetido = Nota.ValBaseIcmRetido;
  Item.fValIcmsRetido = Nota.ValIcmsRetido;
  Item.fQuantidade = Nota.Quantidade;
}

bool TBaseSTUltimasCompras::ExisteRevendaCliente(int Cliente) {
  // The dealerships' register does not change during a run.
  const auto k = FRevendaCliente.constFind(Cliente);
  if (k != FRevendaCliente.constEnd()) return *k;
  QSqlQuery& q = FConsulta.Abre(QStringLiteral("SELECT REVENDA FROM GER_REVENDA WHERE EMPRESA = ? AND CLIENTE = ?"),
                                QVariantList{FParametros.Empresa, Cliente});
  const bool achou = q.next();
  q.finish();
  FRevendaCliente.insert(Cliente, achou);
  return achou;
}

void TBaseSTUltimasCompras::AcertaCursorSharing() {
  if (FCursorExato || FParametros.BancoDados != QLatin1String("ORACLE")) return;
  FCursorExato = true;
  try {
    FConsulta.ExecutaDireto(QStringLiteral("ALTER SESSION SET CURSOR_SHARING=EXACT"));
  } catch (const std::exception& e) {
    qCWarning(lcBaseST) << "cursor sharing:" << e.what();
  }
}

double TBaseSTUltimasCompras::BuscaBaseUltimaCompra(const TPecaApuracao& Peca, const TEntradaMaisRecente& Entrada,
                                                    TCVSItem& Item) {
  FCustoMedio = false;
  FRepeteBase = false;
  FQuantidadeNota = 0;
  FOperacaoNota.clear();
  const double valEstoque = Peca.ValEstoque;
  const double qtd = Peca.QtdContabil;
  const bool primeira = !FNotaLida;

  TNota nota;
  LeNota(Peca, Entrada, nota);
  if (nota.Achou) {
    FNotaLida = true;
    FQuantidadeNota = nota.Quantidade;
    FOperacaoNota = nota.Operacao;
    RegistraNotaCSV(nota, Item);
  }

  auto custoMedio = [&](const QString& texto, bool substitui) {
    FCustoMedio = true;
    dPvQuantUltCompra = qtd;
    if (substitui)
      sPvDadosNotaUltimaCompra = texto;
    else
      sPvDadosNotaUltimaCompra += texto;
    return valEstoque;
  };

  if (!nota.Achou) {
    if (Considera()) {
      if (dPvValICMSUit == 0) {
        const QString texto = primeira ? QStringLiteral(
                                             "PEÇA não tem nota da última compra e não tem nota de entrada de "
                                             "transferência Valor Custo médio : ")
                                       : QStringLiteral(
                                             " PEÇA não tem nota da última compra e não tem nota de entrada de "
                                             "transferência Valor Custo médio : ");
        return custoMedio(texto + Num(valEstoque), primeira);
      }
      dPvQuantUltCompra = qtd;
      const QString texto =
          primeira ? QStringLiteral(
                         "PEÇA não tem nota da última compra suficientes com BASE de ICMS Retido - Repete o "
                         "valor da nota encontrada  Base ICMS Retido da NF anterior : ")
                   : QStringLiteral(
                         " PEÇA não tem nota da última compra suficientes com BASE de ICMS Retido - Repete "
                         "o valor da nota encontrada  base ICMS Retido da NF anterior : ");
      if (primeira) {
        sPvDadosNotaUltimaCompra = texto + Num(dPvBaseICMSUnit);
        return 0;
      }
      // No older note covers the rest of the stock: as the text says, the unit base of the last
      // note found is repeated for the quantity still uncovered.
      sPvDadosNotaUltimaCompra += texto + Num(dPvBaseICMSUnit);
      FRepeteBase = true;
      return dPvBaseICMSUnit;
    }
    dPvQuantUltCompra = qtd;
    return 0;
  }

  const double S = nota.ValBaseIcmRetido + nota.BaseIcmsRetARecolher + nota.BaseIcmsRetUltCompra;

  if (primeira && S == 0 && nota.SubtipoTransacao == QLatin1String("T")) {
    sPvDadosNotaUltimaCompra = QStringLiteral(" N.F. Última Transfeência : ") + nota.NumeroNotaFiscal +
                               QStringLiteral(" Data Última N.F. : ") + nota.DtaEntradaSaida +
                               QStringLiteral(" Tipo de Transação : ") + nota.TipoTransacao;
    if (!ExisteRevendaCliente(nota.Cliente.toInt())) {
      if (Considera()) {
        if (dPvValICMSUit == 0)
          return custoMedio(QStringLiteral(" PEÇA não encontrou no cadastro da revendo, o cliente para o qual foi "
                                           "emitida a nota de transferência - considera o custo médio") +
                                QStringLiteral(" Valor Custo médio : ") + Num(valEstoque),
                            false);
        dPvQuantUltCompra = qtd;
        sPvDadosNotaUltimaCompra +=
            QStringLiteral(
                " PEÇA não encontrou no cadastro da revendo, o cliente para o qual foi emitida a nota de "
                "transferência - se tiver, Repete o valor da nota encontrada  base ICMS Retido NF anterior : ") +
            Num(dPvBaseICMSUnit);
        return 0;
      }
      return 0;
    }
  }

  QString& texto = sPvDadosNotaUltimaCompra;
  texto.reserve(texto.size() + 200);
  texto += QStringLiteral(" N.F. Última Compra : ");
  texto += nota.NumeroNotaFiscal;
  texto += QStringLiteral(" Data Última N.F. : ");
  texto += nota.DtaEntradaSaida;
  texto += QStringLiteral(" Tipo de Transação : ");
  texto += nota.TipoTransacao;

  // A note without quantity covers nothing and has no base per unit.
  if (S <= 0 || nota.Quantidade <= 0) {
    if (Considera()) {
      if (dPvValICMSUit == 0)
        return custoMedio(QStringLiteral(" PEÇA não encontrou Base do ICMS Retido na sua última nota de compra - "
                                         "considera o custo médio") +
                              QStringLiteral(" Valor Custo médio : ") + Num(valEstoque),
                          false);
      if (!primeira)
        dPvQuantUltCompra += nota.Quantidade;
      else
        dPvQuantUltCompra = qtd;
      sPvDadosNotaUltimaCompra += QStringLiteral(
                                      " PEÇA não encontrou Base do ICMS Retido na sua última nota de compra "
                                      "anterior - Usa o valor da nota encontrada ") +
                                  QStringLiteral(" Base ICMS Retido da NF anterior : ") + Num(dPvBaseICMSUnit);
      return 0;
    }
    dPvQuantUltCompra += nota.Quantidade;
    return 0;
  }

  double unitaria = 0;
  QString rotulo;
  if (nota.ValBaseIcmRetido > 0) {
    unitaria = ArredondaICMS(nota.ValBaseIcmRetido / nota.Quantidade);
    rotulo = QStringLiteral(" Base do ICMS Retido: ");
  } else if (nota.BaseIcmsRetARecolher > 0) {
    unitaria = nota.BaseIcmsRetARecolher / nota.Quantidade;
    rotulo = QStringLiteral(" Base ICMS Retido a Recolher: ");
  } else {
    unitaria = ArredondaICMS(nota.BaseIcmsRetUltCompra / nota.Quantidade);
    rotulo = QStringLiteral(" Base ICMS Retido aba última compra ");
  }
  dPvBaseICMSUnit = unitaria;
  dPvValICMSUit = ArredondaICMS(FParametros.Aliquota / 100.0 * unitaria);
  dPvQuantUltCompra += nota.Quantidade;
  texto += rotulo;
  texto += Num(unitaria);
  texto += QStringLiteral(" Quantidade: ");
  texto += Num(nota.Quantidade);
  return unitaria;
}
