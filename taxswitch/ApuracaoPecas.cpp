#include "taxswitch/ApuracaoPecas.h"

#include <functional>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <iterator>

#include "core/dmConexao.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLError.h"
#include "taxswitch/ArquivosApuracao.h"
#include "taxswitch/Arredondamento.h"
#include "taxswitch/BaseSTUltimasCompras.h"
#include "taxswitch/ConsultaApuracao.h"
#include "taxswitch/EmissorNotaAjuste.h"
#include "taxswitch/ExecucaoApuracao.h"
#include "taxswitch/GuardaTransacao.h"

Q_LOGGING_CATEGORY(lcApuracao, "quarn.taxswitch.apuracao")

namespace {

// The parts of an NF-e run whose NCM is not 8 digits (dots allowed between them, as typed in the
// register), one per line and named: the NF-e would carry "00000000" for them, which the
// authority refuses. Only parts with stock can reach the invoice. Empty when all are sound.
QString PecasComNCMForaDoPadrao(const std::vector<TPecaApuracao>& Pecas) {
  constexpr int Mostradas = 20;
  QStringList linhas;
  int fora = 0;
  for (const TPecaApuracao& p : Pecas) {
    if (p.QtdContabil <= 0 || p.ValEstoque <= 0) continue;
    QString ncm = p.PosicaoFiscal.trimmed();
    ncm.remove(u'.');
    const bool ok = ncm.size() == 8 && std::all_of(ncm.begin(), ncm.end(), [](QChar c) {
                      return c >= u'0' && c <= u'9';
                    });
    if (ok) continue;
    if (++fora <= Mostradas)
      linhas << QStringLiteral("Peça %1 (%2): NCM \"%3\" não tem 8 dígitos.")
                    .arg(p.ItemEstoque)
                    .arg(p.ItemEstoquePub, p.PosicaoFiscal);
  }
  if (fora == 0) return {};
  if (fora > Mostradas) linhas << QStringLiteral("... e mais %1 peça(s).").arg(fora - Mostradas);
  return QStringLiteral("Classificação fiscal (NCM) inválida; a nota fiscal de ajuste não foi gerada.\n") +
         linhas.join(u'\n');
}

}  // namespace

TApuracaoPecas::TApuracaoPecas(TdmConexao& Conexao, const TParametrosApuracao& Parametros, TEmissorNotaAjuste* Emissor)
    : TApuracaoBase(Conexao, Parametros, Emissor, lcApuracao) {
  FTipoApuracao = kApuracaoPecas;
  FBase = std::make_unique<TBaseSTUltimasCompras>(*FConsulta, FParametros);
}

TApuracaoPecas::~TApuracaoPecas() = default;

QDate TApuracaoPecas::DataBase() const { return DateTimeToQDate(FParametros.DataCorte).addDays(-1); }

// ---------------------------------------------------------------------------------------------
// Selection

std::vector<TPecaApuracao> TApuracaoPecas::SelecionaPecas() {
  const TParametrosApuracao& P = FParametros;
  int ano = 0, mes = 0, dia = 0;
  DecodeDate(P.DataCorte, ano, mes, dia);

  QString sql = QStringLiteral(
      "SELECT PIE.ITEM_ESTOQUE, PIE.ITEM_ESTOQUE_PUB, PIE.POSICAO_FISCAL, PIE.DES_ITEM_ESTOQUE,"
      " PIE.UNIDADE_MEDIDA, PIE.ITEM_EDICAO, PIE.GRUPO, PIE.MARCA, PIE.CATEGORIA, PG.DES_GRUPO,"
      " PIE.CODIGO_TRIBUTACAO_E, PIE.CODIGO_TRIBUTACAO_S, PEI.VAL_ESTOQUE, PEI.QTD_CONTABIL,"
      " PIR.CUS_ULT_COMPRA, PIR.QTD_ULT_COMPRA, PIR.PCT_MARGEM_LUCRO, PIR.ORDEM_TRANSACAO,"
      " PIE.PRECO_PUBLICO_ATUAL, PIE.PCT_PIS_IMPORTA, PIE.PCT_COFINS_IMPORTA"
      " FROM PEC_ITEM_ESTOQUE PIE"
      " LEFT OUTER JOIN PEC_ITEM_REVENDA PIR ON PIR.EMPRESA = PIE.EMPRESA AND PIR.ITEM_ESTOQUE = PIE.ITEM_ESTOQUE"
      " AND PIR.REVENDA = ?"
      " LEFT OUTER JOIN PEC_ESTOQUEINICIAL PEI ON PEI.EMPRESA = PIR.EMPRESA AND PEI.REVENDA = PIR.REVENDA"
      " AND PEI.ITEM_ESTOQUE = PIR.ITEM_ESTOQUE AND PEI.EMPRESA = ? AND PEI.REVENDA = ? AND PEI.ANO = ?"
      " AND PEI.MES = ?"
      // The group of the part's own company: a group code may exist in several companies.
      " INNER JOIN PEC_GRUPO PG ON PG.EMPRESA = PIE.EMPRESA AND PG.MARCA = PIE.MARCA AND PG.GRUPO = PIE.GRUPO"
      " INNER JOIN GER_CODIGO_TRIBUTACAO GCT ON GCT.EMPRESA = PIE.EMPRESA"
      " AND GCT.CODIGO_TRIBUTACAO = PIE.CODIGO_TRIBUTACAO_S"
      " WHERE PIE.EMPRESA = ?");
  QVariantList v{P.Revenda, P.Empresa, P.Revenda, ano, mes, P.Empresa};
  auto em = [&](const QString& coluna, const QVariantList& valores) {
    if (valores.isEmpty()) return;
    sql += QStringLiteral(" AND ") + TConsultaApuracao::CondicaoIN(coluna, valores.size());
    v << valores;
  };
  em(QStringLiteral("PIE.GRUPO"), Codigos(P.Grupos, QStringLiteral("Grupos")));
  em(QStringLiteral("PIE.ITEM_ESTOQUE"), Codigos(P.CodigoTeste, QStringLiteral("Cód. Interno Peça para testes")));
  if (P.SoAtualizaCodTributPecas && P.UsarEstesCodTribut) {
    QVariantList saida, entrada;
    for (int i = 0; i < 10; ++i) {
      if (P.CodTribAnt[i].trimmed().isEmpty()) continue;
      const QVariantList c = Codigos(P.CodTribAnt[i], QStringLiteral("Códigos de Tributação"));
      (i < 5 ? entrada : saida) << c;
    }
    em(QStringLiteral("PIE.CODIGO_TRIBUTACAO_S"), saida);
    em(QStringLiteral("PIE.CODIGO_TRIBUTACAO_E"), entrada);
  }
  em(QStringLiteral("PIE.CODIGO_TRIBUTACAO_S"), Codigos(P.CodigosTributSaida, QStringLiteral("Códigos de Tributação")));
  // The suppliers are bound in the note searches; a code that is not a number stops the run
  // here instead of matching no note.
  Codigos(P.Fornecedores, QStringLiteral("Fornecedores"));
  // So are the entry transactions: a code longer than the column would fail every part's search.
  TransacoesEntrada(P.TransacoesEntrada);
  // No ORDER BY: the database would sort every selected row, wide as it is, in its own memory
  // (about as much as the whole run holds at 50,000 parts); the list is put in code order below.
  // The joins are on keys, so a part is one row and the order is the same.

  // The NCM lists: a part is kept when its NCM is in any of them (the same condition as the
  // SQL IN lists of up to 1000 codes joined with OR, without their limit on the number of codes).
  QSet<QString> ncms;
  if (P.ClassFiscais.trimmed() != QStringLiteral("Classificações Fiscais"))
    for (const QString& n : ItensDaLista(P.ClassFiscais)) ncms.insert(n);

  // The rows come in blocks of a fixed size; once all are read the list is made at its exact size,
  // each block freed as it is moved in (a growing list would hold up to three times its size
  // while it grows).
  constexpr size_t kBlocoPecas = 4096;
  std::vector<std::vector<TPecaApuracao>> blocos;
  // The texts that many parts share (NCM, unit, brand, category, group) are held once: every part
  // of a group keeps the same text instead of a copy of its own.
  QHash<QString, QString> textosComuns;
  const auto comum = [&textosComuns](const QString& t) {
    const auto i = textosComuns.constFind(t);
    if (i != textosComuns.constEnd()) return *i;
    textosComuns.insert(t, t);
    return t;
  };
  QSqlQuery& q = FConsulta->Abre(sql, v);
  while (q.next()) {
    TPecaApuracao p;
    p.PosicaoFiscal = comum(q.value(2).toString().trimmed());
    if (!ncms.isEmpty() && !ncms.contains(p.PosicaoFiscal)) continue;
    p.ItemEstoque = q.value(0).toInt();
    p.ItemEstoquePub = q.value(1).toString().trimmed();
    p.DesItemEstoque = q.value(3).toString();
    p.UnidadeMedida = comum(q.value(4).toString());
    p.ItemEdicao = q.value(5).toString();
    p.Grupo = q.value(6).toInt();
    p.Marca = comum(q.value(7).toString().trimmed());
    p.Categoria = comum(q.value(8).toString());
    p.DesGrupo = comum(q.value(9).toString());
    p.CodigoTributacaoE = q.value(10).toInt();
    p.CodigoTributacaoS = q.value(11).toInt();
    p.TemEstoqueInicial = !q.value(12).isNull() || !q.value(13).isNull();
    p.ValEstoque = q.value(12).toDouble();
    p.QtdContabil = q.value(13).toDouble();
    p.CusUltCompra = q.value(14).toDouble();
    p.QtdUltCompra = q.value(15).toDouble();
    p.PctMargemLucro = q.value(16).toDouble();
    p.OrdemTransacao = q.value(17).toInt();
    p.PrecoPublicoAtual = q.value(18).toDouble();
    p.PctPisImporta = q.value(19).toDouble();
    p.PctCofinsImporta = q.value(20).toDouble();
    if (blocos.empty() || blocos.back().size() == kBlocoPecas) blocos.emplace_back().reserve(kBlocoPecas);
    blocos.back().push_back(std::move(p));
  }
  q.finish();
  size_t total = 0;
  for (const auto& b : blocos) total += b.size();
  std::vector<TPecaApuracao> pecas;
  pecas.reserve(total);
  for (auto& b : blocos) {
    std::move(b.begin(), b.end(), std::back_inserter(pecas));
    std::vector<TPecaApuracao>().swap(b);
  }
  // The rows usually come in code order already (the key's own order): then nothing moves.
  const auto porCodigo = [](const TPecaApuracao& a, const TPecaApuracao& b) { return a.ItemEstoque < b.ItemEstoque; };
  if (!std::is_sorted(pecas.begin(), pecas.end(), porCodigo)) std::sort(pecas.begin(), pecas.end(), porCodigo);
  // A definitive run whose invoice goes out as an NF-e: a part the NF-e cannot describe stops it
  // here, before any invoice is written.
  if (P.GeraDefinitiva && !P.SoAtualizaCodTributPecas && P.ImprimeNFAjusteInv && P.UsaNFeletronica) {
    const QString ncm = PecasComNCMForaDoPadrao(pecas);
    if (!ncm.isEmpty()) throw EConvertError(ncm);
  }
  return pecas;
}

void TApuracaoPecas::PreencheTempVTIN() {
  if (FParametros.BancoDados != QLatin1String("ORACLE")) return;
  FConsulta->ExecutaDireto(QStringLiteral("ALTER SESSION SET CURSOR_SHARING=FORCE"));
  const auto ignora = [&](const QString& sql, const QVariantList& v = {}) {
    try {
      if (v.isEmpty())
        FConsulta->ExecutaDireto(sql);
      else
        FConsulta->Executa(sql, v);
    } catch (const std::exception& e) {
      qCDebug(lcApuracao) << "EFD_TEMP_VTIN:" << e.what();
    }
  };
  ignora(QStringLiteral(
      "CREATE GLOBAL TEMPORARY TABLE EFD_TEMP_VTIN ON COMMIT PRESERVE ROWS AS SELECT MI.EMPRESA, MI.REVENDA,"
      " MI.NUMERO_NOTA_FISCAL, MI.SERIE_NOTA_FISCAL, MI.TIPO_TRANSACAO, MI.CONTADOR, MI.ITEM_ESTOQUE, MI.QUANTIDADE,"
      " MC.DTA_ENTRADA_SAIDA, MC.STATUS, MC.OPERACAO, TT.TIPO, TT.SUBTIPO_TRANSACAO FROM FAT_MOVIMENTO_ITEM MI,"
      " FAT_MOVIMENTO_CAPA MC, FAT_TIPO_TRANSACAO TT WHERE 1 = 0"));
  ignora(QStringLiteral(
      "CREATE INDEX EFDTEMVTI_CHA1_IDX ON EFD_TEMP_VTIN (EMPRESA, REVENDA, ITEM_ESTOQUE, DTA_ENTRADA_SAIDA,"
      " QUANTIDADE, OPERACAO, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR)"));
  ignora(QStringLiteral("DELETE FROM EFD_TEMP_VTIN"));
  QString insere = QStringLiteral(
      "INSERT INTO EFD_TEMP_VTIN SELECT MI.EMPRESA, MI.REVENDA, MI.NUMERO_NOTA_FISCAL, MI.SERIE_NOTA_FISCAL,"
      " MI.TIPO_TRANSACAO, MI.CONTADOR, MI.ITEM_ESTOQUE, MI.QUANTIDADE, MC.DTA_ENTRADA_SAIDA, MC.STATUS,"
      " MC.OPERACAO, TT.TIPO, TT.SUBTIPO_TRANSACAO FROM FAT_MOVIMENTO_ITEM MI"
      " INNER JOIN FAT_MOVIMENTO_CAPA MC ON MC.EMPRESA = MI.EMPRESA AND MC.REVENDA = MI.REVENDA"
      " AND MC.NUMERO_NOTA_FISCAL = MI.NUMERO_NOTA_FISCAL AND MC.SERIE_NOTA_FISCAL = MI.SERIE_NOTA_FISCAL"
      " AND MC.TIPO_TRANSACAO = MI.TIPO_TRANSACAO AND MC.CONTADOR = MI.CONTADOR"
      " INNER JOIN FAT_TIPO_TRANSACAO TT ON TT.TIPO_TRANSACAO = MI.TIPO_TRANSACAO"
      " WHERE MI.EMPRESA = ? AND MI.REVENDA = ? AND MC.STATUS = 'F' AND MC.DTA_ENTRADA_SAIDA <= ?");
  QVariantList v{FParametros.Empresa, FParametros.Revenda, DateTimeToQDate(FParametros.DataCorte)};
  const QStringList testes = ItensDaLista(FParametros.CodigoTeste);
  if (!testes.isEmpty() && testes.first().toInt() > 0) {
    insere += QStringLiteral(" AND ") + TConsultaApuracao::CondicaoIN(QStringLiteral("MI.ITEM_ESTOQUE"), testes.size());
    for (const QString& t : testes) v << t.toInt();
  }
  ignora(insere, v);
}

// ---------------------------------------------------------------------------------------------
// The run

TResultadoApuracao TApuracaoPecas::Executa() {
  TResultadoApuracao r = ExecutaEtapas();
  if (FArquivos) FArquivos->LiberaDadosPecas();
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
  return r;
}

TResultadoApuracao TApuracaoPecas::ExecutaEtapas() {
  const TParametrosApuracao& P = FParametros;
  FResultado = TResultadoApuracao();
  auto& r = FResultado;
  auto mensagem = [&](TMsgDlgType t, const QString& texto) { r.Mensagens.push_back({t, texto}); };

  // Step 2: the log names; files of the same names are deleted.
  IniciaExecucao(r);

  // The typed suppliers and entry transactions are checked before the form asks anything.
  if (!ValidaExecucao([&] { return P.SoAtualizaCodTributPecas || ConfereCodigosEntrada(r, true); })) {
    r.Abandonada = true;
    return r;
  }
  // The swap selection writes no invoice.
  if (P.GeraDefinitiva && !P.SoAtualizaCodTributPecas && !FEmissor) {
    r.Abandonada = true;
    r.Erro = true;
    mensagem(mtError, QStringLiteral("A Nota Fiscal de Ajuste de Inventário não pode ser gerada nesta execução."));
    return r;
  }

  FArquivos->GravaCabecalhoLog(P);
  FArquivos->GravaLinhaLog(QStringLiteral("Usar como Base de Cálculo da Operação das Peças Originais:  ") +
                           (P.BasePecasOriginais == TBasePecasOriginais::CustoMedio
                                ? QStringLiteral("Custo Médio. ")
                                : QStringLiteral("Base ICMS Retido Última Compra.  ")));
  if (ConfereCodTribut && !ConfereCodTribut(*FArquivos)) {
    FArquivos->ApagaLogProcesso();
    r.Abandonada = true;
    return r;
  }
  // A definitive run is alone for its dealership from here to its end.
  if (P.GeraDefinitiva && !P.SoAtualizaCodTributPecas && !ReservaDefinitiva(r)) {
    FArquivos->FechaLogProcesso();
    r.Abandonada = true;
    r.Erro = true;
    return r;
  }

  // A trial run reads in one read-only transaction (rolled back at the end: it writes nothing), so
  // that its statements are prepared once for all parts.
  std::unique_ptr<TGuardaTransacao> leitura;
  if (!P.GeraDefinitiva && !FConexao.EmTransacao()) leitura = std::make_unique<TGuardaTransacao>(FConexao, true);
  const auto fechaLeitura = [&] {
    FConsulta->Esquece();
    if (leitura) leitura->Desfaz();
    leitura.reset();
  };

  std::vector<TPecaApuracao> pecas;
  try {
    PreencheTempVTIN();
    pecas = SelecionaPecas();
    if (!P.SoAtualizaCodTributPecas) LeJaApurados();
  } catch (const std::exception& e) {
    fechaLeitura();
    FArquivos->FechaLogProcesso();
    // The statement and its values go to the error log only; the user reads the cause.
    Falha(QStringLiteral("Erro na seleção das peças: ") + TextoExcecao(e));
    r.Abandonada = true;
    r.Erro = true;
    mensagem(mtError, QStringLiteral("Erro na seleção das peças: ") + TextoUsuario(e));
    return r;
  }
  // The kept sets as a stop left them, before this run writes beside them.
  if (!P.SoAtualizaCodTributPecas && !ReparaGuardados(r, false)) {
    fechaLeitura();
    FArquivos->FechaLogProcesso();
    r.Abandonada = true;
    r.Erro = true;
    return r;
  }
  // The parts already on an adjustment invoice of an earlier switch run: their credit was taken.
  QStringList jaApuradas;
  if (!FJaApurados.isEmpty()) {
    std::vector<TPecaApuracao> restantes;
    restantes.reserve(pecas.size());
    for (TPecaApuracao& p : pecas) {
      const QString codigo = QString::number(p.ItemEstoque);
      if (JaApurado(codigo))
        jaApuradas << codigo;
      else
        restantes.push_back(std::move(p));
    }
    pecas = std::move(restantes);
  }
  RegistraJaApurados(jaApuradas, QStringLiteral("Peça"));
  if (pecas.empty() && !jaApuradas.isEmpty()) {
    if (P.GeraDefinitiva) ConcluiTrocaFeita(false);
    fechaLeitura();
    FArquivos->FechaLogProcesso();
    r.Abandonada = true;
    mensagem(mtInformation, MensagemTodosJaApurados(QStringLiteral("peças")));
    return r;
  }
  r.PecasSelecionadas = static_cast<int>(pecas.size());
  const bool semEstoqueInicial = !pecas.empty() && std::none_of(pecas.begin(), pecas.end(), [](const TPecaApuracao& p) {
    return p.TemEstoqueInicial;
  });
  if (pecas.empty() || semEstoqueInicial || P.SoAtualizaCodTributPecas) fechaLeitura();
  if (pecas.empty() || (semEstoqueInicial && !P.SoAtualizaCodTributPecas)) {
    // Nothing to compute: the dataset files of the last run that found parts are kept.
    FArquivos->FechaLogProcesso();
    r.Abandonada = true;
    // Parts were found, but those with stock were switched by an earlier run: that is all there
    // is to say (an empty selection is told as such).
    if (const QString ja = MensagemRestantesSemICMS(QStringLiteral("peças")); !ja.isEmpty()) {
      r.JaFeita = true;
      mensagem(mtInformation, ja);
      return r;
    }
    QString texto = QStringLiteral("Não foram encontradas peças!");
    if (semEstoqueInicial) {
      int ano = 0, mes = 0, dia = 0;
      DecodeDate(P.DataCorte, ano, mes, dia);
      texto += QStringLiteral("\nNenhuma peça tem estoque inicial no mês %1/%2 da data base.")
                   .arg(mes, 2, 10, QLatin1Char('0'))
                   .arg(ano);
    }
    mensagem(mtWarning, texto);
    return r;
  }
  if (P.SoAtualizaCodTributPecas) {
    FArquivos->FechaLogProcesso();
    r.Selecao = std::move(pecas);
    return r;
  }

  if (P.GeraDefinitiva) {
    Erro = false;
    bool cfopOk = false;
    {
      // The check only reads: all its lookups in one read-only transaction, ended before the
      // first invoice begins its own.
      std::unique_ptr<TGuardaTransacao> leituraCFOP;
      if (!FConexao.EmTransacao()) leituraCFOP = std::make_unique<TGuardaTransacao>(FConexao, true);
      cfopOk = FEmissor->VerificaMapeamentoCFOP(pecas);
      if (leituraCFOP) leituraCFOP->Desfaz();
    }
    if (!cfopOk) {
      FArquivos->FechaLogProcesso();
      r.Abandonada = true;
      r.Erro = true;
      r.CodigoErro = QStringLiteral("e1");
      mensagem(mtError,
               QStringLiteral("e1 - Ocorreu um erro durante a Verificação do Mapeamento do CFOP para o Tipo de "
                              "Transação \nselecionado para a geração da nota de ajuste! Verifique o arquivo de "
                              "log <LogCFOP.txt> para \nidentificar o erro"));
      return r;
    }
    AbreNotaAjuste(r);
  }

  FArquivos->CriaDatasetsPecas();
  // The parts whose walk reads their entry notes: read block by block, in the order of the walk.
  if (P.BasePecasOriginais != TBasePecasOriginais::CustoMedio && FBase->LeituraUnica()) {
    std::vector<int> comNotas;
    comNotas.reserve(pecas.size());
    for (const TPecaApuracao& p : pecas)
      if (p.QtdContabil > 0 && p.ValEstoque > 0) comNotas.push_back(p.ItemEstoque);
    FBase->PlanejaLeituraEmBlocos(std::move(comNotas));
  }
  PercorreItens(
      pecas.size(), [&](size_t i, bool Ultima) { return ProcessaPeca(pecas[i], Ultima); },
      QStringLiteral("Erro no processamento das peças: "));
  FBase->PlanejaLeituraEmBlocos({});
  DescarregaLogFinal();
  FArquivos->FechaLogProcesso();
  fechaLeitura();

  // The CSV and the dataset files are written whole before the invoice is committed, so that a
  // file that cannot be written rolls the invoice back instead of failing after the commit.
  bool salvou = false;
  const auto salvaArquivos = [&] {
    if (salvou) return;
    salvou = true;
    try {
      FArquivos->SalvaCSV();
      FArquivos->SalvaDatasetsPecas();
    } catch (const std::exception& e) {
      Falha(QStringLiteral("Erro na gravação dos arquivos do processo: ") + TextoExcecao(e));
    }
  };
  if (P.GeraDefinitiva) {
    if (!Erro) salvaArquivos();
    if (!Erro && FNotaAberta) {
      if (FLinhasNota == 0) {
        // An invoice without lines would be a numbered fiscal record of nothing: printable or
        // not, it is dropped with its transaction (its number is not used).
        FEmissor->DesfazNotaAjuste();
        FNotaAberta = false;
      } else {
        // The record names the invoice whose commit ends the run, in case the run stops before
        // it can record that end.
        if (!FechaNotaAjuste(r, true)) Erro = true;
      }
    }
    if (Erro && FEmissor->TransacaoAberta()) FEmissor->DesfazNotaAjuste();
    // Whatever path was taken, no invoice transaction outlives the run.
    if (FConexao.EmTransacao()) {
      FConexao.RollbackTransacao();
      if (!Erro)
        Falha(
            QStringLiteral("A transação da N.F. de Ajuste de Inventário ficou aberta ao fim do processo e foi "
                           "desfeita."));
    }
    // After a failure the files still show what was computed.
    if (Erro) salvaArquivos();
  } else {
    // The files are written whole, also after a failure (they show what was computed).
    salvaArquivos();
  }
  FArquivos->RegistraFimExecucao(!Erro, NotasComitadasDaExecucao(r.SerieNota));
  AvisoGuarda(r);

  r.Erro = Erro;
  r.TotalICMS = ArredondaMeioPar(FTotalICMS);
  r.ValorFinalEstoque = ArredondaMeioPar(FValorFinalEstoque);
  // A run whose remaining parts were all switched by earlier runs (the rest bring no ICMS) has
  // nothing to show: a definitive one issued nothing and changed nothing, a trial found no credit.
  // Either shows only the box naming those invoices (no total, no book, no files message).
  if (!Erro && (P.GeraDefinitiva ? r.NotasEmitidas == 0 : r.TotalICMS == 0))
    if (const QString ja = MensagemRestantesSemICMS(QStringLiteral("peças")); !ja.isEmpty()) {
      r.JaFeita = true;
      mensagem(mtInformation, ja);
      return r;
    }
  if (!Erro) mensagem(mtInformation, QStringLiteral(" Valor Total do ICMS Calculado = ") + Num(r.TotalICMS));
  if (Erro) {
    const bool e2 = P.GeraDefinitiva && !P.ImprimeNFAjusteInv;
    r.CodigoErro = e2 ? QStringLiteral("e2") : QStringLiteral("e3");
    mensagem(mtError, r.CodigoErro +
                          QStringLiteral(" - Ocorreu um erro durante a execução deste processo! \nVerifique o arquivo "
                                         "de log <") +
                          r.NomeLogErro + QStringLiteral("> para ") + QStringLiteral("\n") +
                          QStringLiteral("identificar o erro"));
    if (P.GeraDefinitiva) {
      if (FNotasComitadas.isEmpty()) {
        mensagem(mtError, QStringLiteral("As alterações deste processo foram desfeitas (rollback)."));
      } else {
        // Invoices issued at a 990-line cut stay in the database with their stock changes.
        mensagem(mtError,
                 QStringLiteral("Já foram gravadas no banco de dados, com as alterações de estoque das suas peças, "
                                "as N.F. de Ajuste nro.: %1 (Série: %2). As alterações posteriores foram desfeitas "
                                "(rollback).")
                     .arg(FNotasComitadas.join(QStringLiteral(", ")), r.SerieNota));
      }
    }
  }
  if (P.GeraDefinitiva && !Erro) {
    if (r.NotasEmitidas > 0)
      mensagem(mtInformation, MensagemNotaGerada(r));
    else
      mensagem(mtInformation, QStringLiteral("Processo Concluído! \n Nenhuma peça gerou valor de ICMS: a N.F. de "
                                             "Ajuste não foi gerada e nada foi alterado."));
  }
  r.AbrirRelatorio = !Erro;
  MensagemArquivos(r);
  return r;
}

QString TApuracaoPecas::LinhaPeca(const TPecaApuracao& Peca) const {
  // One buffer for the whole line (with room for what ProcessaPeca adds to it).
  QString l;
  l.reserve(640 + FCVSItem.sefNomeForn.size() + FBase->sPvDadosNotaUltimaCompra.size());
  l += QStringLiteral("Código reduzido da Peça : ");
  l += QString::number(Peca.ItemEstoque);
  l += QStringLiteral(" Código Publico da Peça : ");
  l += Peca.ItemEstoquePub;
  l += QStringLiteral(" Código do Fornecedor : ");
  l += FCVSItem.sefCodForn;
  l += QStringLiteral(" Nome do Fornecedor : ");
  l += FCVSItem.sefNomeForn;
  l += QStringLiteral(" CNPJ do Fornecedor : ");
  l += FCVSItem.sefCNPJForn;
  l += QStringLiteral(" Classif. Fiscal : ");
  l += Peca.PosicaoFiscal;
  return l;
}

bool TApuracaoPecas::ProcessaPeca(const TPecaApuracao& Peca, bool UltimaPeca) {
  (void)UltimaPeca;
  const TParametrosApuracao& P = FParametros;
  // The order the line carries is the one the stock update wrote (read back in its transaction).
  int novaOrdem = Peca.OrdemTransacao + 1;
  if (AoProcessarItem) AoProcessarItem();
  if (Peca.QtdContabil <= 0 || Peca.ValEstoque <= 0) return true;

  double icms = 0;
  TEntradaMaisRecente entrada;
  FBase->sPvDadosNotaUltimaCompra.clear();
  FBase->dPvBaseICMSUnit = 0;
  FCVSItem.Limpa();
  FCVSItem.arqCodItem = Peca.ItemEstoquePub;
  FCVSItem.arqCustoMedio = Peca.ValEstoque / Peca.QtdContabil;
  FCVSItem.arqQuantEstoque = Peca.QtdContabil;
  const bool considera = P.CasoSemBase == TCasoSemBaseRetido::ConsiderarCustoMedio;

  try {
    bool custoMedio = P.BasePecasOriginais == TBasePecasOriginais::CustoMedio;
    bool achou = false;
    if (!custoMedio) {
      achou = FBase->BuscaEntradaMaisRecente(Peca.ItemEstoque, DataBase(), entrada);
      if (!achou && considera) custoMedio = true;
    }
    if (custoMedio) {
      dPvBaseICMSTotItem = Peca.ValEstoque;
      icms = ArredondaICMS(P.Aliquota / 100.0 * Peca.ValEstoque);
    } else if (achou) {
      dPvBaseICMSTotItem = FBase->CalculaBase(Peca, entrada, FCVSItem);
      if (dPvBaseICMSTotItem == 0 && !considera) {
        FArquivos->GravaLinhaLog(LinhaPeca(Peca) +
                                 QStringLiteral(" PEÇA FOI DESCONSIDERADA - SEM BASE DE ICMS Retido da última compra"));
        FArquivos->GravaLinhaCSV(FCVSItem, FBase->dPvBaseICMSUnit);
        return true;
      }
      icms = ArredondaICMS(P.Aliquota / 100.0 * dPvBaseICMSTotItem);
    } else {
      return true;  // no entry note and the discard choice: left out
    }
  } catch (const std::exception& e) {
    // One line per part: the part and the cause, not the statement of every part again.
    Falha(QStringLiteral("Erro na busca da base do ICMS retido da peça ") + QString::number(Peca.ItemEstoque) +
          QStringLiteral(": ") + TextoCausa(e));
    return !P.GeraDefinitiva;
  }
  dPvValICMSTotItem = icms;
  if (icms <= 0) return true;

  QString linha = LinhaPeca(Peca);
  linha += QStringLiteral(" Base ICMS Total do Item : ");
  linha += Num(dPvBaseICMSTotItem);
  const QString textoICMS = Num(icms);
  linha += QStringLiteral(" Valor ICMS Total do Item : ");
  linha += textoICMS;
  linha += FBase->sPvDadosNotaUltimaCompra;
  linha += QStringLiteral(" Qtde. em estoque  : ");
  linha += Num(Peca.QtdContabil);
  FTotalICMS += icms;
  const double novoCustoTotal = Peca.ValEstoque - icms;
  FValorFinalEstoque += novoCustoTotal;

  TLinhaInventarioPecas l;
  l.ItemEstoque = Peca.ItemEstoque;
  l.ItemEdicao = Peca.ItemEdicao;
  l.PosicaoFiscal = Peca.PosicaoFiscal;
  l.UnidadeMedida = Peca.UnidadeMedida;
  l.DesItemEstoque = Peca.DesItemEstoque;
  l.Grupo = Peca.Grupo;
  l.Marca = Peca.Marca;
  l.DesGrupo = Peca.DesGrupo;
  l.ValorUltCompra = Peca.ValEstoque;
  l.CustoMedioOriginal = Peca.ValEstoque;
  l.BaseICMS = dPvBaseICMSTotItem;
  l.ValorICMS = icms;
  l.NovoCustoMedioTotal = ArredondaMeioPar(novoCustoTotal);
  l.NovoCustoMedio = ArredondaMeioPar(novoCustoTotal / Peca.QtdContabil);
  l.QtdContabil = Peca.QtdContabil;
  l.Aliquota = P.Aliquota;
  l.UltNota = entrada.Numero;
  if (entrada.Data.isValid()) l.DtaNota = DateTimeFromQDate(entrada.Data);

  linha += QStringLiteral(" Custo médio Atual : ");
  linha += Num(l.CustoMedioOriginal);
  linha += QStringLiteral(" - Valor ICMS : ");
  linha += textoICMS;
  linha += QStringLiteral(" = Custo médio Novo : ");
  linha += Num(l.NovoCustoMedio);
  linha += QStringLiteral(" Valor TOTAL ICMS até aqui : ");
  linha += Num(ArredondaMeioPar(FTotalICMS));
  linha += QStringLiteral(" Valor Final do estoque até aqui : ");
  linha += Num(ArredondaMeioPar(FValorFinalEstoque));
  FArquivos->GravaLinhaLog(linha);
  FArquivos->GravaLinhaCSV(FCVSItem, FBase->dPvBaseICMSUnit);

  QString erro;
  if (FArquivos->GravaItemInventario(l, erro)) {
    ++FResultado.PecasComICMS;
  } else {
    Falha(QStringLiteral("Erro na gravação do arquivo Confere... ") + linha);
  }
  if (!FArquivos->AtualizaGrupo(Peca.Grupo, Peca.DesGrupo, l.NovoCustoMedio, l.NovoCustoMedioTotal, Peca.QtdContabil,
                                erro))
    Falha(erro);

  if (!P.GeraDefinitiva) return true;

  return LinhaNota(
      FResultado, dPvBaseICMSTotItem, icms, [&] { return AtualizaEstoque(Peca, icms, novaOrdem); },
      [&](int Linha) { return FEmissor->IncluiItemNotaAjuste(Peca.ItemEstoque, Linha, novaOrdem, icms); });
}

bool TApuracaoPecas::AtualizaEstoque(const TPecaApuracao& Peca, double ICMS, int& NovaOrdem) {
  const TParametrosApuracao& P = FParametros;
  if (!FConexao.EmTransacao()) {
    Falha(QStringLiteral("Erro na atualização tabela PEC_ESTOQUEINICIAL: a transação da N.F. de Ajuste não está "
                         "aberta (item ") +
          QString::number(Peca.ItemEstoque) + u')');
    return false;
  }
  int ano = 0, mes = 0, dia = 0;
  DecodeDate(P.DataCorte, ano, mes, dia);
  // One statement of the part; a failure logs the table, the statement with its values and the
  // cause, and stops the part.
  const auto tenta = [this](const char* Tabela, const QString& Sql, const QVariantList& Valores,
                            const std::function<void()>& Roda) {
    try {
      Roda();
      return true;
    } catch (const std::exception& e) {
      Falha(QStringLiteral("Erro na atualização tabela ") + QLatin1String(Tabela) + QStringLiteral(": ") +
            TConsultaApuracao::TextoComValores(Sql, Valores) + QStringLiteral(" - ") + TextoExcecao(e));
      return false;
    }
  };
  const auto leOrdem = [&NovaOrdem](QSqlQuery& q) {
    if (q.next() && !q.value(0).isNull()) NovaOrdem = q.value(0).toInt();
    q.finish();
  };
  const QString sqlInicial = QStringLiteral(
      "UPDATE PEC_ESTOQUEINICIAL SET VAL_ESTOQUE = VAL_ESTOQUE - ?, BASE_ICMS_RETIDO = 0, VAL_ICMS_RETIDO = 0"
      " WHERE EMPRESA = ? AND REVENDA = ? AND ANO = ? AND MES = ? AND ITEM_ESTOQUE = ?");
  const QVariantList vInicial{ICMS, P.Empresa, P.Revenda, ano, mes, Peca.ItemEstoque};
  if (!tenta("PEC_ESTOQUEINICIAL", sqlInicial, vInicial, [&] { FConsulta->Executa(sqlInicial, vInicial); }))
    return false;
  const QString sqlRevenda = QStringLiteral(
      "UPDATE PEC_ITEM_REVENDA SET VAL_ESTOQUE = VAL_ESTOQUE - ?, VAL_ICMS_RETIDO = 0, DTA_ULT_ALTERACAO = ?,"
      " BASE_ICMS_RETIDO = 0, ORDEM_TRANSACAO = coalesce(ORDEM_TRANSACAO, 0) + 1"
      " WHERE EMPRESA = ? AND REVENDA = ? AND ITEM_ESTOQUE = ?");
  const QVariantList vRevenda{ICMS, DateTimeToQDate(P.Hoje), P.Empresa, P.Revenda, Peca.ItemEstoque};
  // The row is ours until the invoice ends: the order read back is the one just written, whatever
  // another user committed since the selection. Firebird gives it back with the update itself.
  if (P.BancoFirebird()) {
    const QString sqlDevolve = sqlRevenda + QStringLiteral(" RETURNING ORDEM_TRANSACAO");
    return tenta("PEC_ITEM_REVENDA", sqlDevolve, vRevenda, [&] { leOrdem(FConsulta->Abre(sqlDevolve, vRevenda)); });
  }
  const QString sqlOrdem = QStringLiteral(
      "SELECT ORDEM_TRANSACAO FROM PEC_ITEM_REVENDA WHERE EMPRESA = ? AND REVENDA = ? AND ITEM_ESTOQUE = ?");
  const QVariantList vOrdem{P.Empresa, P.Revenda, Peca.ItemEstoque};
  return tenta("PEC_ITEM_REVENDA", sqlRevenda, vRevenda, [&] { FConsulta->Executa(sqlRevenda, vRevenda); }) &&
         tenta("PEC_ITEM_REVENDA", sqlOrdem, vOrdem, [&] { leOrdem(FConsulta->Abre(sqlOrdem, vOrdem)); });
}
