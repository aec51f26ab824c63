/*
 * Carries the steps common to the tax-switch runs: reserving the dealership, checking typed codes,
 * walking the items and writing their lines to adjustment invoices. IniciaExecucao resets the
 * state, PercorreItens drives the items, and LinhaNota opens an invoice when none is open and
 * closes it at the line limit. Erro is the shared stop flag: Falha raises it and the later steps
 * test it. Log and kept rows are written before an invoice is committed, so a failure there still
 * leaves the invoice open to be undone.
 */
#include "taxswitch/ApuracaoBase.h"

#include <QFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include "core/dmConexao.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLError.h"
#include "taxswitch/ApuracaoPecas.h"
#include "taxswitch/ArquivosApuracao.h"
#include "taxswitch/BaseSTUltimasCompras.h"
#include "taxswitch/ConsultaApuracao.h"
#include "taxswitch/EmissorNotaAjuste.h"
#include "taxswitch/ExecucaoApuracao.h"
#include "taxswitch/GuardaApuracao.h"

// FParametros is the run's own copy. The missing start time and date are filled in before
// FArquivos is built, because the start time is passed to it and later also marks each invoice in
// MarcaNotaApuracao.
TApuracaoBase::TApuracaoBase(TdmConexao& Conexao, const TParametrosApuracao& Parametros, TEmissorNotaAjuste* Emissor,
                             TCategoria Categoria)
    : FConexao(Conexao), FParametros(Parametros), FEmissor(Emissor), FCategoria(Categoria) {
  if (FParametros.InicioExecucao <= 0) FParametros.InicioExecucao = Now();
  if (FParametros.Hoje <= 0) FParametros.Hoje = Date();
  FArquivos =
      std::make_unique<TArquivosApuracao>(FParametros.PastaTrabalho, FParametros.UFRevenda, FParametros.InicioExecucao);
  FConsulta = std::make_unique<TConsultaApuracao>(*FConexao.SQLConnection);
}

// Defined here because the classes held by the unique_ptr members are only forward-declared in the
// header and must be complete to be destroyed.
TApuracaoBase::~TApuracaoBase() = default;

// On success the lock stays in FTrava after the return, so it covers the selection and the
// invoices that follow. On a failed attempt FTrava is released again, after its error text has
// been read.
bool TApuracaoBase::ReservaDefinitiva(TResultadoApuracao& R) {
  const TParametrosApuracao& P = FParametros;
  if (FConexao.EmTransacao()) {
    // Someone else's transaction: not ours to commit or roll back.
    R.Mensagens.push_back({mtError, QStringLiteral("Já existe uma transação aberta na conexão: a geração definitiva "
                                                   "não foi iniciada e nada foi alterado.")});
    return false;
  }
  FTrava = std::make_unique<TTravaApuracao>(FConexao);
  if (!FTrava->Adquire(P.Empresa, P.Revenda)) {
    // Two different failures end here: another run holds the lock, or the attempt itself failed,
    // in which case the lock's own error text is included.
    const QString texto =
        FTrava->Ocupada()
            ? TTravaApuracao::MensagemOcupada(P.Empresa, P.Revenda)
            : QStringLiteral("A geração definitiva não pôde reservar a Empresa %1 / Revenda %2: %3 Nada foi alterado.")
                  .arg(P.Empresa)
                  .arg(P.Revenda)
                  .arg(FTrava->MensagemErro());
    Falha(texto);
    FTrava.reset();
    R.Mensagens.push_back({mtError, texto});
    return false;
  }
  if (AntesDaSelecao) AntesDaSelecao(*FArquivos);
  return true;
}

// FTipoApuracao must be set before this call, since it decides which kind of earlier run is
// searched. RegistraJaApurados and the two messages on earlier invoices read the map filled here.
void TApuracaoBase::LeJaApurados() {
  FJaApurados = ItensJaApurados(*FConsulta, FParametros.Empresa, FParametros.Revenda, FTipoApuracao);
}

void TApuracaoBase::RegistraJaApurados(const QStringList& Itens, const QString& Nome) {
  // Stored even when empty, because MensagemRestantesSemICMS uses an empty list to tell that
  // nothing was left out.
  FItensJaApurados = Itens;
  if (Itens.isEmpty()) return;
  FArquivos->GravaLinhaLog(QStringLiteral("%1 %2(s) já constam em N.F. de Ajuste de Inventário de execução anterior "
                                          "desta empresa e revenda e foram desconsiderados:")
                               .arg(Itens.size())
                               .arg(Nome));
  for (const QString& i : Itens)
    FArquivos->GravaLinhaLog(QStringLiteral("  %1 %2 - N.F. de Ajuste nro./série: %3")
                                 .arg(Nome, i, FJaApurados.value(i).join(QStringLiteral(", "))));
}

namespace {

// The item words agree with the noun ("peças selecionadas", "veículos selecionados").
bool Feminino(const QString& Nome) { return Nome.endsWith(QLatin1String("as")); }

}  // namespace

QString TApuracaoBase::MensagemTodosJaApurados(const QString& Nome) const {
  return QStringLiteral("%1 %2 %3 já constam em N.F. de Ajuste de Inventário de execução anterior desta empresa e "
                        "revenda (nro./série: %4): o ICMS já foi apurado e nada foi alterado.")
      .arg(Feminino(Nome) ? QStringLiteral("Todas as") : QStringLiteral("Todos os"), Nome,
           Feminino(Nome) ? QStringLiteral("selecionadas") : QStringLiteral("selecionados"),
           NotasJaApuradas(FJaApurados).join(QStringLiteral(", ")));
}

// The invoices are gathered from the left-out items only, each named once. If item A is on 10/1
// and 11/1 and item B on 10/1, the text lists "10/1, 11/1".
QString TApuracaoBase::MensagemRestantesSemICMS(const QString& Nome) const {
  if (FItensJaApurados.isEmpty()) return {};
  QStringList notas;
  for (const QString& i : FItensJaApurados)
    for (const QString& n : FJaApurados.value(i))
      if (!notas.contains(n)) notas << n;
  const bool feminino = Feminino(Nome);
  // The first arg call fills %1 with the count; the five-argument call then fills %2 to %6 in one
  // pass, so a percent sign inside a name or invoice is not taken for a placeholder.
  return QStringLiteral("A troca de tributação desta empresa e revenda já foi feita: %1 %2 %3 já constam em "
                        "N.F. de Ajuste de Inventário de execução anterior (nro./série: %4) e foram %5; "
                        "%6 não têm ICMS a apurar.")
      .arg(FItensJaApurados.size())
      .arg(Nome, feminino ? QStringLiteral("selecionadas") : QStringLiteral("selecionados"),
           notas.join(QStringLiteral(", ")),
           feminino ? QStringLiteral("desconsideradas") : QStringLiteral("desconsiderados"),
           feminino ? QStringLiteral("as demais") : QStringLiteral("os demais"));
}

// Number 123 with series " 1 " gives "123/1". The series is trimmed so that padding does not make
// the same invoice look like two.
QString TApuracaoBase::NotaDaExecucao(int Numero, const QString& Serie) {
  return QString::number(Numero) + u'/' + Serie.trimmed();
}

// FNotasComitadas holds numbers alone, so the one series given here is applied to all of them.
QStringList TApuracaoBase::NotasComitadasDaExecucao(const QString& Serie) const {
  QStringList r;
  for (const QString& n : FNotasComitadas) r << n.trimmed() + u'/' + Serie.trimmed();
  return r;
}

QString TApuracaoBase::Num(double v) { return FormatFloat(QStringLiteral("#,##0.00"), v); }

QString TApuracaoBase::TextoExcecao(const std::exception& e) {
  if (const auto* s = dynamic_cast<const ESQLError*>(&e))
    return s->DriverText() + QStringLiteral(" - ") + s->Statement();
  return QString::fromUtf8(e.what());
}

QString TApuracaoBase::TextoCausa(const std::exception& e) {
  if (const auto* s = dynamic_cast<const ESQLError*>(&e)) return s->DriverText();
  return QString::fromUtf8(e.what());
}

QString TApuracaoBase::TextoUsuario(const std::exception& e) {
  if (dynamic_cast<const ESQLError*>(&e))
    return QStringLiteral("o banco de dados recusou a consulta (detalhes no arquivo de log de erros).");
  return QString::fromUtf8(e.what());
}

// A value outside the int range, such as 3000000000, fails the conversion and is refused like
// text. Negative numbers pass here; ConfereCodigosEntrada refuses them for suppliers.
QVariantList TApuracaoBase::Codigos(const QString& Texto, const QString& Lista) {
  QVariantList r;
  for (const QString& t : ItensDaLista(Texto)) {
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok) throw EConvertError(QStringLiteral("Código inválido [%1] em %2.").arg(t, Lista));
    r << v;
  }
  return r;
}

QVariantList TApuracaoBase::TransacoesEntrada(const QString& Texto) {
  constexpr int TamanhoTransacao = 3;  // FAT_TIPO_TRANSACAO.TIPO_TRANSACAO
  QVariantList r;
  for (const QString& t : ItensDaLista(Texto)) {
    // A control or other non-printable character matches no transaction: refused like a long code,
    // shown as its \uXXXX escape.
    QString visivel;
    for (const QChar c : t)
      visivel += c.isPrint() ? QString(c) : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
    if (t.size() > TamanhoTransacao || visivel != t)
      throw EConvertError(QStringLiteral("Código inválido [%1] em Transações de entrada.").arg(visivel));
    r << t;
  }
  return r;
}

// Returns false so that a check can refuse and leave in one statement. Being static, it marks only
// R and does not touch the run's Erro.
bool TApuracaoBase::Recusa(TResultadoApuracao& R, const QString& Texto) {
  R.Abandonada = true;
  R.Erro = true;
  R.Mensagens.push_back({mtError, Texto});
  return false;
}

// With a form hook set, the hook decides when the code check runs and its result is final; the
// code check is not repeated here.
bool TApuracaoBase::ValidaExecucao(const std::function<bool()>& ConfereCodigos) {
  return ValidaParametros ? ValidaParametros(ConfereCodigos) : ConfereCodigos();
}

// Both lists are parsed before any query, so a malformed code is refused without reaching the
// database. Without ComFornecedores the supplier list stays empty and its lookup returns at once.
bool TApuracaoBase::ConfereCodigosEntrada(TResultadoApuracao& R, bool ComFornecedores) {
  const auto recusa = [&R](const QString& Texto) { return Recusa(R, Texto); };
  // The codes of Lista that Tabela does not hold in Coluna, in the order typed, each once.
  const auto ausentes = [this](const QString& Tabela, const QString& Coluna, const QVariantList& Lista) {
    QStringList faltam;
    // An empty list would otherwise build a condition with no values, and there is nothing to look
    // for anyway.
    if (Lista.isEmpty()) return faltam;
    // A statement of its own, outside the run's prepared ones (no transaction is open yet).
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE ").arg(Coluna, Tabela) +
                        TConsultaApuracao::CondicaoIN(Coluna, Lista.size());
    QSqlQuery q(FConexao.SQLConnection->Database());
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw ESQLError::FromSqlError(q.lastError(), sql);
    for (const QVariant& v : Lista) q.addBindValue(v);
    if (!q.exec()) throw ESQLError::FromSqlError(q.lastError(), sql);
    // Codes are compared as text. The stored values are trimmed because a fixed-width column
    // returns them padded with blanks, which would make a registered code seem absent.
    QSet<QString> existem;
    while (q.next()) existem.insert(q.value(0).toString().trimmed());
    q.finish();
    // For the typed codes 5, 9, 5, 8 with only 9 registered, the result is "5, 8".
    for (const QVariant& v : Lista)
      if (const QString c = v.toString(); !existem.contains(c) && !faltam.contains(c)) faltam << c;
    return faltam;
  };
  try {
    QVariantList fornecedores;
    if (ComFornecedores) {
      fornecedores = Codigos(FParametros.Fornecedores, QStringLiteral("Fornecedores"));
      QStringList negativos;
      for (const QVariant& v : fornecedores)
        if (v.toInt() < 0 && !negativos.contains(v.toString())) negativos << v.toString();
      if (!negativos.isEmpty())
        return recusa(
            QStringLiteral("Código inválido [%1] em Fornecedores.").arg(negativos.join(QStringLiteral(", "))));
    }
    const QVariantList transacoes = TransacoesEntrada(FParametros.TransacoesEntrada);
    // A supplier is a customer of the register the supplier search reads.
    if (const QStringList f = ausentes(QStringLiteral("FAT_CLIENTE"), QStringLiteral("CLIENTE"), fornecedores);
        !f.isEmpty())
      return recusa(QStringLiteral("Código não cadastrado [%1] em Fornecedores.").arg(f.join(QStringLiteral(", "))));
    if (const QStringList t =
            ausentes(QStringLiteral("FAT_TIPO_TRANSACAO"), QStringLiteral("TIPO_TRANSACAO"), transacoes);
        !t.isEmpty())
      return recusa(
          QStringLiteral("Código não cadastrado [%1] em Transações de entrada.").arg(t.join(QStringLiteral(", "))));
  } catch (const EConvertError& e) {
    // Must be caught ahead of std::exception: the conversion error already names the bad code and
    // its list in words meant for the user, so it is shown unchanged.
    return recusa(QString::fromUtf8(e.what()));
  } catch (const std::exception& e) {
    return recusa(QStringLiteral("Erro na conferência dos códigos de entrada: ") + TextoUsuario(e));
  }
  return true;
}

// Erro is raised before the log is written, so the run counts as failed even if the log cannot be.
// A write error is swallowed here because callers use this inside their own catch blocks.
void TApuracaoBase::Falha(const QString& Texto) {
  Erro = true;
  qCWarning(FCategoria) << Texto;
  try {
    FArquivos->GravaErro(Texto);
  } catch (const std::exception& e) {
    qCWarning(FCategoria) << "error log not written:" << e.what();
  }
}

// Erro is cleared here, so a failure in an earlier step must already have stopped the run. The two
// invoice totals, dPvBaseICMSTotalNota and dPvValorICMSTotalNota, are zeroed by AbreNotaAjuste
// instead.
void TApuracaoBase::IniciaExecucao(TResultadoApuracao& R) {
  Erro = false;
  dPvValor = 0;
  FTotalICMS = 0;
  FValorFinalEstoque = 0;
  FLinhasNota = 0;
  FNotaAberta = false;
  FNotasComitadas.clear();
  FCVSItem = TCVSItem();
  FCVSItem.NoItem = 1;

  FBanco = std::make_unique<TBancoApuracao>(*FConsulta, FTipoApuracao);
  // FArquivos receives a plain pointer while FBanco keeps ownership, so replacing FBanco anywhere
  // else would need this call again.
  FArquivos->SetBancoTroca(FBanco.get());
  FArquivos->ApagaLogs();
  R.NomeLogProcesso = FArquivos->NomeLogProcesso();
  R.NomeLogErro = FArquivos->NomeLogErro();
  R.NomeCSV = FArquivos->NomeCSV();
}

void TApuracaoBase::DescarregaLogFinal() {
  // Characters of the CSV that its code page cannot hold are replaced; the log says how many.
  try {
    // The count is added to the log before the flush below, so that it reaches the disk too.
    const int fora = FArquivos->CaracteresForaCSV();
    if (fora > 0)
      FArquivos->GravaLinhaLog(
          QStringLiteral("Arquivo CSV gravado em windows-1252: %1 caractere(s) sem representação foram substituídos "
                         "por \"?\".")
              .arg(fora));
    FArquivos->DescarregaLog();
  } catch (const std::exception& e) {
    Falha(QStringLiteral("Erro na gravação do arquivo de log do processo: ") + TextoExcecao(e));
  }
}

void TApuracaoBase::MensagemArquivos(TResultadoApuracao& R) {
  // Only the files this run wrote are named.
  QString arquivos;
  if (QFile::exists(FArquivos->Caminho(R.NomeLogProcesso))) arquivos += R.NomeLogProcesso + QStringLiteral("\n");
  if (QFile::exists(FArquivos->Caminho(R.NomeCSV)))
    arquivos += R.NomeCSV + QStringLiteral(" (para abrir no Excel) ");
  else
    R.NomeCSV.clear();
  if (!arquivos.isEmpty())
    R.Mensagens.push_back({mtInformation, QStringLiteral("Informações adicionais podem ser encontradas nos seguintes "
                                                         "arquivos localizados na pasta aonde está instalado este "
                                                         "programa.\n\n") +
                                              arquivos});
}

// R.NumeroNota is overwritten as each invoice opens and closes, so after several invoices the text
// names the last one.
QString TApuracaoBase::MensagemNotaGerada(const TResultadoApuracao& R) const {
  QString texto = QStringLiteral("Processo Concluído! \n Foi gerada a N.F. de Ajuste nro.: ") +
                  QString::number(R.NumeroNota) + QStringLiteral("\n") + QStringLiteral(" Série: ") + R.SerieNota +
                  QStringLiteral("\n") + QStringLiteral(" Tipo Transação: ") + FParametros.TransacaoAjuste;
  // A committed invoice whose authority answer was lost is never reported as a plain success.
  for (const QString& a : R.AvisosNFe) texto += QStringLiteral("\n\nATENÇÃO: ") + a;
  return texto;
}

// The start hook runs even if the run has already failed or there are no items. For three items
// Ultimo is false, false, true. The progress step is also taken for the item that stops the loop.
void TApuracaoBase::PercorreItens(size_t Quantos, const std::function<bool(size_t Item, bool Ultimo)>& Processa,
                                  const QString& TextoFalha) {
  if (AoIniciarProgresso) AoIniciarProgresso(static_cast<int>(Quantos));
  if (Erro) return;
  try {
    for (size_t i = 0; i < Quantos; ++i) {
      const bool continua = Processa(i, i + 1 == Quantos);
      if (AoAvancarProgresso) AoAvancarProgresso();
      if (!continua) break;
    }
  } catch (const std::exception& e) {
    // A file that cannot be written (or any other fault) ends the run as a failure: the open
    // invoice is rolled back by the run instead of being left to whoever closes the connection.
    Falha(TextoFalha + TextoExcecao(e));
  }
}

// Opening comes first because AbreNotaAjuste zeroes the counters raised below. When Atualiza
// fails, Inclui is skipped and the result is false. Inclui runs with FLinhasNota and dPvValor
// already including this item, but before the two invoice totals do.
bool TApuracaoBase::LinhaNota(TResultadoApuracao& R, double Base, double ICMS, const std::function<bool()>& Atualiza,
                              const std::function<bool(int Linha)>& Inclui) {
  if (!Erro && !FNotaAberta && !AbreNotaAjuste(R)) return false;
  if (!Erro && !Atualiza()) Erro = true;
  ++FLinhasNota;
  dPvValor += ICMS;
  if (!Erro && !Inclui(FLinhasNota)) {
    // The invoice wrote its own failure to the run's error log.
    Erro = true;
    qCWarning(FCategoria) << "invoice line:" << FEmissor->MensagemErro();
  }
  dPvBaseICMSTotalNota += Base;
  dPvValorICMSTotalNota += ICMS;
  if (Erro) return false;
  if (FLinhasNota >= kLinhasPorNota && FParametros.ImprimeNFAjusteInv) {
    if (!FechaNotaAjuste(R, false)) {
      Erro = true;
      return false;
    }
  }
  return true;
}

// FConsulta->Esquece follows every emitter call that creates, undoes or closes the invoice, on the
// failure paths as well; a new call of that kind here should keep the pattern.
bool TApuracaoBase::AbreNotaAjuste(TResultadoApuracao& R) {
  FConsulta->Esquece();
  FLinhasNota = 0;
  dPvValor = 0;
  dPvBaseICMSTotalNota = 0;
  dPvValorICMSTotalNota = 0;
  FNotaAberta = FEmissor->CriaNotaAjuste();
  FConsulta->Esquece();
  if (!FNotaAberta) {
    Falha(QStringLiteral("Erro na criação da N.F. de Ajuste de Inventário: ") + FEmissor->MensagemErro());
    return false;
  }
  // Set when the invoice opens, before it is committed, so a number in R alone does not prove that
  // an invoice was issued. R.NotasEmitidas counts the committed ones.
  R.NumeroNota = FEmissor->NumeroNota();
  R.SerieNota = FEmissor->SerieNota();
  // The invoice is marked as a switch run's in its own transaction: committed with it, or gone
  // with it.
  try {
    MarcaNotaApuracao(*FConsulta, FParametros.Empresa, FParametros.Revenda, R.NumeroNota, R.SerieNota,
                      FParametros.TransacaoAjuste, FTipoApuracao, FParametros.InicioExecucao);
  } catch (const std::exception& e) {
    Falha(QStringLiteral("Erro na criação da N.F. de Ajuste de Inventário: ") + TextoExcecao(e));
    // At this point the invoice exists but has no mark, so it is undone rather than left open for
    // lines.
    FEmissor->DesfazNotaAjuste();
    FConsulta->Esquece();
    FNotaAberta = false;
    return false;
  }
  return true;
}

// Must be entered with Erro false, because the two steps after the commit clear it without saving
// its earlier value. A failure before the emitter's close returns with FNotaAberta still true,
// which tells the run that there is an invoice to roll back.
bool TApuracaoBase::FechaNotaAjuste(TResultadoApuracao& R, bool Final) {
  // Every line of the process log is on disk before the invoice is committed.
  try {
    FArquivos->DescarregaLog();
  } catch (const std::exception& e) {
    Falha(QStringLiteral("Erro na gravação do arquivo de log do processo: ") + TextoExcecao(e));
    return false;
  }
  FConsulta->Esquece();
  // The invoice's rows are kept before it is committed: a stop after the commit finds them.
  const QString nota = NotaDaExecucao(FEmissor->NumeroNota(), FEmissor->SerieNota());
  try {
    FArquivos->PreparaNota(nota, Final);
  } catch (const std::exception& e) {
    FConsulta->Esquece();
    Falha(QStringLiteral("Erro na gravação dos arquivos guardados da troca (a N.F. de Ajuste não foi gravada): ") +
          TextoExcecao(e));
    // Drops the rows PreparaNota may have begun to keep, since their invoice will not be
    // committed.
    FArquivos->DescartaNota();
    return false;
  }
  FConsulta->Esquece();
  // Cleared before the call, because once the emitter has tried to close the invoice, this class
  // no longer treats it as open, whatever the result.
  FNotaAberta = false;
  const bool ok = FEmissor->FechaNotaAjuste();
  FConsulta->Esquece();
  FLinhasNota = 0;
  dPvValor = 0;
  dPvBaseICMSTotalNota = 0;
  dPvValorICMSTotalNota = 0;
  if (!ok) {
    FArquivos->DescartaNota();
    Falha(QStringLiteral("Erro no fechamento da N.F. de Ajuste de Inventário: ") + FEmissor->MensagemErro());
    return false;
  }
  QString erroGuarda;
  // Runs after the commit, so a failure can no longer undo the invoice. Falha is used to get the
  // text into the error log, and the flag it raises is then taken back.
  if (!FArquivos->ConfirmaNota(nota, erroGuarda)) {
    Falha(QStringLiteral("Erro na gravação dos arquivos guardados da troca (a N.F. de Ajuste ") + nota +
          QStringLiteral(" está gravada): ") + erroGuarda);
    Erro = false;  // the invoice is committed: the run goes on, the user is told at its end (AvisoGuarda)
  }
  ++R.NotasEmitidas;
  if (const QString aviso = FEmissor->AvisoPosEmissao(); !aviso.isEmpty()) {
    R.AvisosNFe << aviso;
    Falha(aviso);
    Erro = false;  // the invoice is committed: the run is not failed, the user is told
  }
  FNotasComitadas << QString::number(FEmissor->NumeroNota());
  R.NumeroNota = FEmissor->NumeroNota();
  R.SerieNota = FEmissor->SerieNota();
  return true;
}

bool TApuracaoBase::ReparaGuardados(TResultadoApuracao& R, bool Veiculos) {
  QString erro;
  if (FArquivos->ReparaGuardados(Veiculos, erro)) return true;
  // A run that only updates the tax codes of parts or vehicles counts as non-definitive here even
  // with GeraDefinitiva set, so a failed repair is logged and does not stop it.
  const bool definitiva = FParametros.GeraDefinitiva && !FParametros.SoAtualizaCodTributPecas &&
                          !FParametros.SoAtualizaCodTributVeic;
  // A trial leaves the kept sets as they are; a definitive run would keep its invoices beside them.
  if (!definitiva) {
    qCWarning(FCategoria) << "kept sets not looked at:" << erro;
    return true;
  }
  Falha(QStringLiteral("Erro na conferência dos arquivos guardados da troca: ") + erro);
  R.Mensagens.push_back({mtError, QStringLiteral("Os arquivos guardados da troca não puderam ser conferidos com o banco "
                                                 "de dados: %1 Nada foi alterado.")
                                      .arg(erro)});
  return false;
}

void TApuracaoBase::AvisoGuarda(TResultadoApuracao& R) {
  // The error is read from FArquivos, because FechaNotaAjuste has cleared Erro and the flag no
  // longer shows that keeping the files failed.
  const QString erro = FArquivos->ErroGuarda();
  if (erro.isEmpty()) return;
  R.Mensagens.push_back(
      {mtWarning, QStringLiteral("ATENÇÃO: as N.F. de Ajuste já estão gravadas no banco de dados, mas os arquivos "
                                 "guardados do Inventário desta troca não puderam ser gravados: %1\nLibere a pasta "
                                 "(espaço, permissão) e abra o Inventário: os arquivos serão refeitos a partir dos "
                                 "arquivos desta execução.")
                       .arg(erro)});
}

void TApuracaoBase::ConcluiTrocaFeita(bool Veiculos) {
  QString erro;
  // Logged directly instead of through Falha, which would raise Erro and turn the run into a
  // failed one.
  if (!FArquivos->ConcluiGuardado(Veiculos, erro)) qCWarning(FCategoria) << "kept set not closed:" << erro;
}
