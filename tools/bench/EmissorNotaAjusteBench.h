/*
 * Writes numbered adjustment invoices straight into the header and item tables, one transaction
 * per invoice. CriaNotaAjuste opens the transaction guard, takes the next number and inserts the
 * header; IncluiItemNotaAjuste then adds lines under that number, and FechaNotaAjuste commits or
 * DesfazNotaAjuste rolls back. The number and the guard are the state these calls share, so lines
 * must come between the creation and the closing.
 */
#pragma once
// The adjustment invoice of the benchmark: a bare header and one line per part, each invoice
// in its own transaction, on the shared connection (the run's own stock updates go into it).

#include <QString>
#include <memory>

#include "core/dmConexao.h"
#include "platform/data/SQLDataSet.h"
#include "taxswitch/EmissorNotaAjuste.h"
#include "taxswitch/GuardaTransacao.h"

class TEmissorNotaAjusteBench : public TEmissorNotaAjuste {
 public:
  explicit TEmissorNotaAjusteBench(TdmConexao& c) : FConexao(c) {}
  bool VerificaMapeamentoCFOP(const std::vector<TPecaApuracao>&) override { return true; }
  bool CriaNotaAjuste() override {
    FGuarda = std::make_unique<TGuardaTransacao>(FConexao);
    if (!FGuarda->Ativa()) return false;
    // The number moves on only once the transaction is active; an invoice undone later keeps its
    // number used, which leaves a gap in the sequence.
    ++FNumero;
    TSQLDataSet s;
    s.SetCommandText(
        "INSERT INTO FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO,"
        " CONTADOR, STATUS, CLIENTE) VALUES (1, 1, :NUMERO, 'AJST', 'A90', 1, 'F', 1)");
    s.ParamByName("NUMERO").SetAsInteger(FNumero);
    return FConexao.ExecutaDMLParam(s);
  }
  bool IncluiItemNotaAjuste(int ItemEstoque, int Ordem, int OrdemTransacao, double ValorICMS) override {
    // The item insert is built on the first line and kept for later invoices, so every parameter,
    // the invoice number included, is set again on each call.
    if (!FLinha) {
      FLinha = std::make_unique<TSQLDataSet>();
      FLinha->SetCommandText(
          "INSERT INTO FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO,"
          " CONTADOR, ORDEM_TRANSACAO, ITEM_ESTOQUE, ORDEM, QUANTIDADE, VAL_TOTAL_NOTA_ITEM) VALUES (1, 1, :NUMERO,"
          " 'AJST', 'A90', 1, :ORDEM_TRANSACAO, :ITEM, :ORDEM, 0, :VALOR)");
    }
    FLinha->ParamByName("NUMERO").SetAsInteger(FNumero);
    FLinha->ParamByName("ORDEM_TRANSACAO").SetAsInteger(OrdemTransacao);
    FLinha->ParamByName("ITEM").SetAsInteger(ItemEstoque);
    FLinha->ParamByName("ORDEM").SetAsInteger(Ordem);
    FLinha->ParamByName("VALOR").SetAsFloat(ValorICMS);
    return FConexao.ExecutaDMLParam(*FLinha);
  }
  bool FechaNotaAjuste() override { return FGuarda && FGuarda->Comita(); }
  void DesfazNotaAjuste() override {
    if (FGuarda) FGuarda->Desfaz();
  }
  bool TransacaoAberta() const override { return FGuarda && FGuarda->Ativa(); }
  int NumeroNota() const override { return FNumero; }
  QString SerieNota() const override { return QStringLiteral("AJST"); }
  QString MensagemErro() const override { return FConexao.GetMensagemErro(); }

 private:
  TdmConexao& FConexao;
  std::unique_ptr<TGuardaTransacao> FGuarda;
  std::unique_ptr<TSQLDataSet> FLinha;
  int FNumero = 0;
};
