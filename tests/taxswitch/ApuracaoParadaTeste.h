#pragma once
// Fixture of the tests that stop a definitive parts run where the process could be killed and
// then do what a user does next: print the book and the no-ST list from the work form, run the
// switch again, run another dealership in the same folder, print the book again. On the Firebird
// server. The stop is an exception no run catches (TParada) thrown where the kill would come; the
// database then rolls back what was not committed, as a server does for a killed client.

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QTest>
#include <memory>
#include <vector>

#include "controls/DatePicker.h"
#include "controls/EditNumero.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/report/RLPreview.h"
#include "platform/report/RLReport.h"
#include "platform/ui/ScriptedDialogs.h"
#include "taxswitch/ApuracaoPecas.h"
#include "taxswitch/ArquivosApuracao.h"
#include "taxswitch/Form1.h"
#include "taxswitch/RelSInventarioItens.h"
#include "tests/taxswitch/ApuracaoTeste.h"

// Where a kill is emulated.
struct TParada {};

// The invoice writer of the tests, which also dies: at a line (PararNaLinha, counted over the
// run's invoices), just after a commit (PararAposComitar: the n-th), or just before one
// (PararAntesDeComitar).
class TEmissorParada : public TEmissorNotaAjusteTeste {
 public:
  using TEmissorNotaAjusteTeste::TEmissorNotaAjusteTeste;
  bool IncluiItemNotaAjuste(int ItemEstoque, int Ordem, int OrdemTransacao, double ValorICMS) override {
    if (PararNaLinha > 0 && LinhasTotais + 1 == PararNaLinha) {
      PararNaLinha = 0;
      throw TParada{};
    }
    return TEmissorNotaAjusteTeste::IncluiItemNotaAjuste(ItemEstoque, Ordem, OrdemTransacao, ValorICMS);
  }
  bool FechaNotaAjuste() override {
    ++Fechas;
    if (PararAntesDeComitar > 0 && Fechas == PararAntesDeComitar) {
      PararAntesDeComitar = 0;
      throw TParada{};
    }
    const bool ok = TEmissorNotaAjusteTeste::FechaNotaAjuste();
    if (ok && PararAposComitar > 0 && ++Comitadas == PararAposComitar) {
      PararAposComitar = 0;
      throw TParada{};
    }
    return ok;
  }
  int PararNaLinha = 0;
  int PararAposComitar = 0;
  int PararAntesDeComitar = 0;

 private:
  int Fechas = 0;
  int Comitadas = 0;
};

// What a book (the inventory or the no-ST list) showed: its rows and group totals, or the messages
// it gave instead.
struct TLivroVisto {
  bool Aberto = false;
  int Linhas = -1;
  double QuantidadeGrupos = -1;
  QStringList Mensagens;
};

class ApuracaoParadaTeste : public ApuracaoTeste {
 protected:
  std::unique_ptr<TestDatabase> CriaBanco() override { return TestDatabase::CreateOnServer(); }

  void SetUp() override {
    ApuracaoTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("insert into GER_EMPRESA (EMPRESA, NOME, TIPOINT_NFE) values (1, 'EMPRESA', 'M')");
    for (int revenda : {2, 3})
      db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, UF, CLIENTE, IMPRIME_NF_AJUSTE_INV, USA_NFE) values "
               "(1, ?, 'SC', 900, 'N', 'N')",
               {revenda});
    // The options form of a book, when shown, is read and closed.
    QObject::connect(&vigia, &QTimer::timeout, [this] {
      auto* f = qobject_cast<TfrmSRelInventarioItens*>(QApplication::activeModalWidget());
      if (!f || f == FVisto) return;
      FVisto = f;
      FLinhas = f->cds5->Active() ? f->cds5->RecordCount() : -1;
      FQuantidadeGrupos = -1;
      if (f->cdsInventarioPorGrupo && f->cdsInventarioPorGrupo->Active()) {
        FQuantidadeGrupos = 0;
        TClientDataSet& g = *f->cdsInventarioPorGrupo;
        for (g.First(); !g.Eof(); g.Next()) FQuantidadeGrupos += g.FieldByName("QTD_CONTABIL")->AsFloat();
      }
      ++FVistos;
      QTest::mouseClick(f->btnCancelar, Qt::LeftButton);
    });
    vigia.setInterval(0);
    vigia.start();
  }

  // The switch of the tables: 1,000 parts at dealership 2 (two invoices of 990 and 10 lines), 5
  // of them at dealership 3 too (another dealership's run in the folder).
  void MilPecas() {
    MuitasPecas(1000);
    MuitasPecas(5, 3);
  }

  // A definitive run of dealership 2, its invoices printable (cut at 990 lines), started at the
  // given minute of 30/06/2021 15h (each run of a user starts at its own time).
  TParametrosApuracao Definitiva(int minuto) const {
    auto p = Parametros();
    p.BasePecasOriginais = TBasePecasOriginais::CustoMedio;
    p.GeraDefinitiva = true;
    p.ImprimeNFAjusteInv = true;
    p.InicioExecucao = EncodeDateTime(2021, 6, 30, 15, minuto, 0, 0);
    return p;
  }
  // A trial run of dealership 3 in the same folder.
  TParametrosApuracao TesteOutraRevenda(int minuto) const {
    auto p = Parametros();
    p.BasePecasOriginais = TBasePecasOriginais::CustoMedio;
    p.Revenda = 3;
    p.InicioExecucao = EncodeDateTime(2021, 6, 30, 16, minuto, 0, 0);
    return p;
  }

  // Runs P; true when it was stopped (the database then rolls back the open invoice).
  bool Executa(const TParametrosApuracao& P, TEmissorParada* Emissor, TResultadoApuracao* R = nullptr,
               const std::function<void(TApuracaoPecas&)>& Prepara = {}) {
    try {
      TApuracaoPecas run(*con, P, Emissor);
      if (Prepara) Prepara(run);
      const TResultadoApuracao r = run.Executa();
      if (R) *R = r;
      return false;
    } catch (const TParada&) {
      if (Emissor && Emissor->TransacaoAberta()) Emissor->DesfazNotaAjuste();
      return true;
    }
  }

  // The work form of company 1, dealership 2, date 01/07/2021, rate 17.
  std::unique_ptr<TForm1> Form(const TDateTime Data = EncodeDate(2021, 7, 1)) {
    auto f = std::make_unique<TForm1>(nullptr, con.get());
    f->show();
    f->dtAnoMes->SetDate(Data);
    f->edtAliquota->setText("17");
    f->edtClassFiscais->setText("87089990");
    return f;
  }
  // The book (Inventario) or the no-ST list of the form.
  TLivroVisto Livro(TForm1& F, bool SemST = false) {
    dialogos->Clear();
    const int antes = FVistos;
    if (SemST)
      F.btnMerSemSTClick();
    else
      F.btnInventarioClick();
    TLivroVisto v;
    v.Aberto = FVistos > antes;
    if (v.Aberto) {
      v.Linhas = FLinhas;
      v.QuantidadeGrupos = FQuantidadeGrupos;
    }
    v.Mensagens = dialogos->Texts();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return v;
  }
  // The book and the no-ST list of the form each print Linhas parts (the book with its group
  // totals of Quantidade, one per part when not given).
  void LivrosCom(TForm1& F, int Linhas, double Quantidade = -1) {
    const TLivroVisto livro = Livro(F);
    EXPECT_TRUE(livro.Aberto) << livro.Mensagens.join(" | ").toStdString();
    EXPECT_EQ(livro.Linhas, Linhas);
    EXPECT_DOUBLE_EQ(livro.QuantidadeGrupos, Quantidade < 0 ? Linhas : Quantidade);
    const TLivroVisto semST = Livro(F, true);
    EXPECT_TRUE(semST.Aberto) << semST.Mensagens.join(" | ").toStdString();
    EXPECT_EQ(semST.Linhas, Linhas);
  }
  // The book and the no-ST list refuse, with one message holding each of Textos.
  void LivrosRecusam(TForm1& F, const QStringList& Textos) {
    for (const bool semST : {false, true}) {
      SCOPED_TRACE(semST ? "sem ST" : "inventario");
      const TLivroVisto v = Livro(F, semST);
      EXPECT_FALSE(v.Aberto) << v.Linhas;
      ASSERT_EQ(v.Mensagens.size(), 1) << v.Mensagens.join(" | ").toStdString();
      for (const QString& t : Textos) EXPECT_TRUE(v.Mensagens[0].contains(t)) << v.Mensagens[0].toStdString();
    }
  }
  // A run again (started at Minuto) finishes the switch of the 1,000 parts: the books print them
  // all, and still do after another dealership's run in the folder (started at MinutoOutra).
  void TerminaATroca(TForm1& F, TEmissorParada& Emissor, int Minuto, int MinutoOutra) {
    TResultadoApuracao r;
    ASSERT_FALSE(Executa(Definitiva(Minuto), &Emissor, &r));
    ASSERT_FALSE(r.Erro) << Textos(r).toStdString();
    ASSERT_EQ(LinhasAjuste(), 1000);
    LivrosCom(F, 1000);
    ASSERT_FALSE(Executa(TesteOutraRevenda(MinutoOutra), nullptr, &r));
    ASSERT_FALSE(r.Erro) << Textos(r).toStdString();
    LivrosCom(F, 1000);
  }
  // A switch of two parts (stocks 2 and 1) committed by one run (one invoice, 1/AJST).
  void TrocaDeDuasPecas(TEmissorParada& Emissor) {
    Peca(1, "A1", "87089990", 2, 200);
    Peca(2, "A2", "87089990", 1, 100);
    TResultadoApuracao r;
    ASSERT_FALSE(Executa(Definitiva(0), &Emissor, &r));
    ASSERT_FALSE(r.Erro) << Textos(r).toStdString();
  }
  // After a stop that left the whole switch of the 1,000 parts committed: the books print it, a
  // run again finds it all switched, another dealership's run in the folder leaves it printable.
  void TrocaJaCompleta() {
    auto f = Form();
    LivrosCom(*f, 1000);
    TEmissorParada emissor(*con);
    TResultadoApuracao r;
    ASSERT_FALSE(Executa(Definitiva(5), &emissor, &r));
    EXPECT_TRUE(r.Abandonada) << Textos(r).toStdString();
    EXPECT_TRUE(Textos(r).contains("já constam em N.F. de Ajuste")) << Textos(r).toStdString();
    EXPECT_EQ(LinhasAjuste(), 1000);
    LivrosCom(*f, 1000);
    ASSERT_FALSE(Executa(TesteOutraRevenda(0), nullptr, &r));
    ASSERT_FALSE(r.Erro) << Textos(r).toStdString();
    LivrosCom(*f, 1000);
  }
  static QString Textos(const TResultadoApuracao& r) {
    QStringList t;
    for (const auto& m : r.Mensagens) t << m.Texto;
    return t.join(" | ");
  }
  // The options forms shown so far, and the rows of the last one.
  int Vistos() const { return FVistos; }
  int LinhasVistas() const { return FLinhas; }
  int LinhasAjuste() { return db->Count("FAT_MOVIMENTO_ITEM", "SERIE_NOTA_FISCAL = 'AJST'"); }

  TScriptedDialogsScope dialogos;
  TRLPreviewScope preview{[](TRLReport&) {}};
  QTimer vigia;

 private:
  QPointer<TfrmSRelInventarioItens> FVisto;
  int FVistos = 0;
  int FLinhas = -1;
  double FQuantidadeGrupos = -1;
};
