#pragma once
// The settlement of a return note against the titles of the note it returns, in two phases.
// Planning (NotaFiscalDevolucao.cpp): the condition walk of the financial integration calls
// ProcessaDevolucaoAutomatica per kind of condition; the planners fill the lists below (titles of
// the source note to return or to pay from the trade-in change advances, and difference titles
// for what no title takes). Posting (NotaFiscalDevolucaoLancamento.cpp): LancaDevolucaoAutomatica
// writes the plan (FIN_DEVOLUCAO, FIN_TITULO_PAGAMENTO, GER_OPERACAO, FIN_TITULO) and posts it to
// accounting. One context per return note, alive only during a kind "D" call of IntegraFinanceiro
// and reachable through NotaFiscalDevolucaoAtual() while it lives.
//
// Everything runs on the financial module's connection inside the caller's transaction; failures
// set the module's Erro. An amount is "above 0" when it exceeds 0 by more than 0.001; a remaining
// condition value is marked used up by its own flag (never by a magic amount), so a real 9999.00
// is settled like any other value.
#include <QString>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "platform/rtl/SysUtils.h"

class TAplicacao;
class TClientDataSet;
class TDBXCallback;
class TdmIntegracaoFinanceiraServer;

// One title of the source note (key: company, dealership, title, installment, customer, type).
class TTituloOrigem {
 public:
  TTituloOrigem() = default;  // every field cleared
  void Copia(const TTituloOrigem& Origem) { *this = Origem; }

  int Empresa = 0, Revenda = 0, Operacao = 0, Titulo = 0, Cliente = 0, Condicao = 0, Departamento = 0;
  QString Duplicata, Tipo, Status, DescricaoCondicao, TipoCobranca, Autorizacao, Banco, Caixa, Previsao, Origem,
      StatusDevolucao, HistoricoDevolucao;
  double BasePCC = 0, ValorDevolucao = 0, ValorPagamento = 0;
  bool DevolucaoAutomatica = false, Devolver = false, IntegraPeloTitulo = false;

  // The posting of one planned title (the item passed; the object it is called on plays no part).
  // ValorDevolucao as a return row; Operacao -1 takes a new operation; Forcar posts by title.
  static void LancaDevolucao(TTituloOrigem& Item, const QString& BancoDados, TDBXCallback* cbPfMensagem, bool Forcar,
                             int Operacao);
  // ValorPagamento as a payment taken from the customer's advances.
  static void LancaPagamento(TTituloOrigem& Item, const QString& BancoDados, TDBXCallback* cbPfMensagem);
  // Pays off a trade-in change advance ("PT"); on the last one plans the pool's remainder.
  static void BaixaAdiantamentoTroca(TTituloOrigem& Item, const QString& BancoDados, bool Ultimo,
                                     TDBXCallback* cbPfMensagem);
};

// A title to create for what the titles of the source note could not take. The strings "null"
// stand for an empty column.
class TTituloDiferenca {
 public:
  TTituloDiferenca() = default;
  void Copia(const TTituloDiferenca& Origem) { *this = Origem; }

  int Empresa = 0, Revenda = 0, FatOperacao = 0, Titulo = 0, Cliente = 0, Operacao = 0, Departamento = 0, Usuario = 0,
      RevendaRefCruzada = 0;
  QString Tipo, PagarReceber, Duplicata, TipoCobranca, Autorizacao, Status, Historico, Banco, Caixa, Previsao, Origem,
      Condicao, RefCruzada;
  double ValorTitulo = 0, BasePCC = 0;
  TDateTime DataEmissao = 0, DataContabil = 0, DataVencimento = 0, DataUltimaAtualizacao = 0;
  bool IntegraPeloTitulo = false;
};

// What earlier condition rows already planned for one source title.
class TTituloPagoOuDevolvido {
 public:
  TTituloPagoOuDevolvido() = default;
  void Copia(const TTituloPagoOuDevolvido& Origem) { *this = Origem; }

  int Empresa = 0, Revenda = 0, Titulo = 0, Cliente = 0;
  QString Tipo, Duplicata;
  double ValorDevolvido = 0, ValorPago = 0;
};

// An owning list: Add stores a copy and answers its index.
template <class T>
class TListaObjetosDevolucao {
 public:
  int Add(const T& Item) {
    auto copia = std::make_unique<T>();
    copia->Copia(Item);
    FItens.push_back(std::move(copia));
    return static_cast<int>(FItens.size()) - 1;
  }
  int Count() const { return static_cast<int>(FItens.size()); }

 protected:
  T& Item(int Index) { return *FItens.at(static_cast<size_t>(Index)); }
  void Define(int Index, const T& Valor) { FItens.at(static_cast<size_t>(Index))->Copia(Valor); }

 private:
  std::vector<std::unique_ptr<T>> FItens;
};

class TListaTitulosOrigem : public TListaObjetosDevolucao<TTituloOrigem> {
 public:
  TTituloOrigem& GetTituloOrigem(int Index) { return Item(Index); }
  void SetTituloOrigem(int Index, const TTituloOrigem& Valor) { Define(Index, Valor); }
};

class TListaTitulosDiferenca : public TListaObjetosDevolucao<TTituloDiferenca> {
 public:
  TTituloDiferenca& GetTituloDiferenca(int Index) { return Item(Index); }
  void SetTituloDiferenca(int Index, const TTituloDiferenca& Valor) { Define(Index, Valor); }
};

class TListaTitulosPagoOuDevolvido : public TListaObjetosDevolucao<TTituloPagoOuDevolvido> {
 public:
  TTituloPagoOuDevolvido& GetTituloPagoOuDevolvido(int Index) { return Item(Index); }
  void SetTituloPagoOuDevolvido(int Index, const TTituloPagoOuDevolvido& Valor) { Define(Index, Valor); }
};

class TNotaFiscalDevolucao {
 public:
  // Becomes the module's current settlement until destroyed.
  TNotaFiscalDevolucao(TdmIntegracaoFinanceiraServer* Modulo, TAplicacao* Apl, int Empresa, int Revenda);
  ~TNotaFiscalDevolucao();
  TNotaFiscalDevolucao(const TNotaFiscalDevolucao&) = delete;
  TNotaFiscalDevolucao& operator=(const TNotaFiscalDevolucao&) = delete;

  // ---- Planning ----
  // Runs every planner whose kind matches Tipo: "ADT" trade-in change advances, "F"/"N"
  // receivables and financed titles, "P" the whole condition as a difference title, "T" card
  // titles, "FC" costing-formula titles. Any other kind: nothing.
  void ProcessaDevolucaoAutomatica(const QString& Tipo, int FatOperacaoOriginal, TDBXCallback* cbPfMensagem);
  void CarregaAdiantamentosTroca(int FatOperacaoOriginal, TDBXCallback* cbPfMensagem);
  void CarregaTitulosFinanceiros(int FatOperacaoOriginal, TDBXCallback* cbPfMensagem);
  void GeraDiferencaCondicao();
  void CarregaTitulosCartao(int FatOperacaoOriginal);
  void CarregaTitulosFormulaCusteio(int FatOperacaoOriginal, TDBXCallback* cbPfMensagem);
  // The first two-digit installment code free for a difference title of that type.
  QString BuscaDuplicataLivre(const TTituloDiferenca& Titulo, const QString& Tipo);
  // A title's open balance (value less payments and returns; cheques add back their cheque
  // returns); 0 for a type other than CR, CP, CH, AD and CT.
  double SaldoTitulo(int Empresa, int Revenda, const QString& Tipo, const QString& Duplicata, int Cliente,
                     const QString& Titulo);
  // Reverses the payments of a settled ("PT"/"PP") title by one negative payment under a new
  // operation, reopens it ("EM") and lowers ValorCondicao by what it had paid.
  void EstornaPagamentos(int Empresa, int Revenda, const QString& Tipo, const QString& Duplicata, int Cliente,
                         const QString& Titulo, const QString& Origem, double& ValorCondicao,
                         TDBXCallback* cbPfMensagem);
  // The difference title for the remainder R of the current condition row (Modo "T" cards, "P"
  // the whole condition, "F" receivables, "A" the advance pool left after the receivables).
  void PlanejaTituloDiferenca(double R, QChar Modo, TDBXCallback* cbPfMensagem, const TTituloOrigem* Adiantamento = nullptr);

  // ---- Posting ----
  // Writes the plan in order: advances, receivables, cards, formula titles, difference titles.
  // An exception sets Erro (with its text to the user) and ends the posting.
  void LancaDevolucaoAutomatica(int Empresa, int Revenda, int FatOperacao, int Operacao, const QString& BancoDados,
                                QChar TipoIntegracao, TDBXCallback* cbPfMensagem);
  // Inserts one difference title and posts it when it has a cross reference. A cross reference
  // of -1 writes nothing for it and sets Erro.
  void GravaTituloDiferenca(TTituloDiferenca& Titulo, const QString& BancoDados, TDBXCallback* cbPfMensagem);

  // Shared steps of the posting.
  int NovaOperacao(int Empresa, int Revenda);
  void GravaStatus(const TTituloOrigem& Item, const QString& Status);
  void Contabiliza(const QString& Tipo, const TTituloOrigem& Item, int Operacao, int RefCruzada,
                   TDBXCallback* cbPfMensagem);
  // The cross reference (-1 and Erro set when there is none).
  int RefCruzada(const TTituloOrigem& Item, int Caixa, int Banco, int Origem, const QString& Tipo,
                 const QString& Operacao, const QString& TipoCobranca, const QString& PagarReceber, int& Revenda,
                 TDBXCallback* cbPfMensagem);

  TListaTitulosOrigem AdiantamentosTrocoNaTroca, TitulosFormulaCusteio, TitulosFatDupFinanADCR, TitulosCartao;
  TListaTitulosDiferenca TitulosDiferenca;
  TListaTitulosPagoOuDevolvido TitulosPagoOuDevolvido;
  TdmIntegracaoFinanceiraServer* dmIntegracaoFinanceiraServer;
  TAplicacao* Aplicacao;
  int Empresa, Revenda;

 private:
  // The source note's OPERACAO (0 when it is not a billed note of this dealership).
  int OperacaoOrigem(int FatOperacaoOriginal);
  std::unique_ptr<TClientDataSet> FLinhas;
  // The advance numbers drawn while posting: company, dealership, customer and planned number.
  std::map<std::tuple<int, int, int, int>, int> FAdiantamentosSorteados;
};

// The settlement being planned or posted (null outside a kind "D" call).
TNotaFiscalDevolucao* NotaFiscalDevolucaoAtual();

// The number held in a text field ("null", empty or not a number: -1).
int NumeroOuMenosUm(const QString& Texto);
