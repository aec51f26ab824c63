/*
 * Turns a list of item rows into the two XML files the parts inventory options form reads, opens
 * that form on them and records what it previews. GravaArquivos has to run before AbreOpcoes,
 * which loads the parts file from the same folder. From then on the test drives the form, and each
 * report previewed adds an entry to previews through the callback installed in SetUp. The form is
 * held by a QPointer, so the fixture copes both with a form that deleted itself and with one still
 * open at TearDown.
 */
#pragma once
// Fixture of the parts inventory report tests: a connected session (company 1, dealership 2)
// on a fresh database with the dealership row, a working folder holding the dataset files of
// a small parts run, scripted dialogs, and a preview that keeps the laid-out pages and the
// PDF of each report instead of showing it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QPointer>
#include <vector>

#include "controls/DatePicker.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/RLPreview.h"
#include "platform/report/RLReport.h"
#include "platform/ui/ScriptedDialogs.h"
#include "taxswitch/ArquivosApuracao.h"
#include "taxswitch/RelSInventarioItens.h"
#include "tests/core/ConexaoTeste.h"
#include "tests/platform/report/PdfTexto.h"

// One row of "Apur_ICMS.XML".
struct TItemTeste {
  // Unique key of the parts file, so it must not repeat within one list.
  int ItemEstoque;
  const char *ItemEdicao, *PosicaoFiscal, *Unidade, *Descricao;
  int Grupo;
  const char *Marca, *DesGrupo;
  // In the standard rows NovoCustoMedioTotal is CustoMedioOriginal less ValorICMS, and
  // NovoCustoMedio is that total divided by Qtd, rounded to cents: 1200 - 170 = 1030, and 1030 /
  // 30 = 34.33.
  double ValorUltCompra, CustoMedioOriginal, BaseICMS, ValorICMS, NovoCustoMedio, NovoCustoMedioTotal, Qtd, Aliquota;
  const char* UltNota;
  TDateTime DtaNota;  // 0: NULL
};

// What a preview received.
struct TPreviewFeito {
  QString Relatorio;
  std::vector<QStringList> Paginas;  // texts of each page
  QStringList PaginasPdf;            // pdftotext -layout of each page
};

class RelatorioTeste : public ConexaoTeste {
 protected:
  void SetUp() override {
    ConexaoTeste::SetUp();
    // Leaves early when the base fixture skipped or failed, since db may not be usable then.
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec(
        "insert into GER_REVENDA (EMPRESA, REVENDA, RAZAO_SOCIAL, CNPJ, INSC_ESTADUAL) "
        "values (1, 2, 'AUTO PECAS SUL LTDA', '12345678000190', '254.123.456')");
    preview = std::make_unique<TRLPreviewScope>([this](TRLReport& r) {
      TPreviewFeito p;
      p.Relatorio = r.Name();
      for (int i = 0; i < r.Pages().Count(); ++i) p.Paginas.push_back(r.Pages().PageTexts(i));
      // comPdf is read when a report is previewed, not here at setup, so a test can switch it on
      // any time before its preview.
      if (comPdf && PdfToTextDisponivel()) {
        const QString pdf = pasta.filePath(r.Name() + ".pdf");
        r.SaveToPdf(pdf);
        p.PaginasPdf = PaginasDoPdf(pdf);
      }
      previews.push_back(p);
    });
  }

  void TearDown() override {
    preview.reset();
    // If the form has already been deleted the QPointer is null and nothing is done. Otherwise it
    // goes before the base fixture takes the connection down.
    if (form) delete form.data();
    ConexaoTeste::TearDown();
  }

  // Covers a missing note and date (item 5), a semicolon inside a description (item 20), item
  // codes out of order and two groups. ICMS is 17% of the base in group 1, as in 1234.56 giving
  // 209.88, and zero for item 20.
  static std::vector<TItemTeste> ItensPadrao() {
    const TDateTime d1 = EncodeDate(2021, 5, 10), d2 = EncodeDate(2021, 5, 11);
    return {
        {10, "FLT-001", "8421.23.00", "PC", "FILTRO DE OLEO", 1, "VW", "FILTROS", 25.50, 255.00, 200.00, 34.00, 22.10,
         221.00, 10, 17, "1/1/12345", d1},
        {11, "FLT-002", "8421.31.00", "PC", "FILTRO DE AR", 1, "GM", "FILTROS", 40.00, 1200.00, 1000.00, 170.00, 34.33,
         1030.00, 30, 17, "1/1/12346", d2},
        {5, "FLT-003", "8421.29.90", "PC", "FILTRO COMBUSTIVEL", 1, "VW", "FILTROS", 12.00, 1500.00, 1234.56, 209.88,
         12.90, 1290.12, 100, 17, "", 0},
        {20, "OL-5W30", "2710.19.32", "LT", "OLEO 5W30; SINTETICO", 2, "VW", "LUBRIFICANTES", 1500.00, 150.00, 0, 0,
         30.00, 150.00, 5, 7, "2/1/999", d2},
    };
  }

  // Writes "Apur_ICMS.XML" and "Apur_ICMS_Grupo.XML" (groups summed as the parts run does).
  void GravaArquivos(const std::vector<TItemTeste>& itens) {
    TClientDataSet pecas;
    TArquivosApuracao::DefineCamposPecas(pecas.FieldDefs());
    pecas.AddIndex("PRIMARIO", "ITEM_ESTOQUE", ixPrimary | ixUnique);
    pecas.CreateDataSet();
    TClientDataSet grupos;
    TArquivosApuracao::DefineCamposGrupo(grupos.FieldDefs());
    grupos.AddIndex("PRIMARIO", "GRUPO;DES_GRUPO", ixPrimary | ixUnique);
    grupos.CreateDataSet();
    for (const auto& i : itens) {
      pecas.Append();
      pecas.FieldByName("ITEM_ESTOQUE")->SetAsInteger(i.ItemEstoque);
      pecas.FieldByName("ITEM_EDICAO")->SetAsString(i.ItemEdicao);
      pecas.FieldByName("POSICAO_FISCAL")->SetAsString(i.PosicaoFiscal);
      pecas.FieldByName("UNIDADE_MEDIDA")->SetAsString(i.Unidade);
      pecas.FieldByName("DES_ITEM_ESTOQUE")->SetAsString(i.Descricao);
      pecas.FieldByName("GRUPO")->SetAsInteger(i.Grupo);
      pecas.FieldByName("MARCA")->SetAsString(i.Marca);
      pecas.FieldByName("DES_GRUPO")->SetAsString(i.DesGrupo);
      pecas.FieldByName("VALOR_ULT_COMPRA")->SetAsFloat(i.ValorUltCompra);
      pecas.FieldByName("CUSTO_MEDIO_ORIGINAL")->SetAsFloat(i.CustoMedioOriginal);
      pecas.FieldByName("BASE_ICMS")->SetAsFloat(i.BaseICMS);
      pecas.FieldByName("VALOR_ICMS")->SetAsFloat(i.ValorICMS);
      pecas.FieldByName("NOVO_CUSTO_MEDIO")->SetAsFloat(i.NovoCustoMedio);
      pecas.FieldByName("NOVO_CUSTO_MEDIO_TOTAL")->SetAsFloat(i.NovoCustoMedioTotal);
      pecas.FieldByName("QTD_CONTABIL")->SetAsFloat(i.Qtd);
      pecas.FieldByName("ALIQUOTA")->SetAsFloat(i.Aliquota);
      pecas.FieldByName("ULT_NOTA")->SetAsString(i.UltNota);
      if (i.DtaNota != 0) pecas.FieldByName("DTA_NOTA")->SetAsDateTime(i.DtaNota);
      pecas.Post();
      // Both fields form the key: the same group number under another description gets a row of
      // its own.
      if (grupos.Locate("GRUPO;DES_GRUPO", QVariantList{i.Grupo, QString(i.DesGrupo)})) {
        grupos.Edit();
      } else {
        grupos.Append();
        grupos.FieldByName("GRUPO")->SetAsInteger(i.Grupo);
        grupos.FieldByName("DES_GRUPO")->SetAsString(i.DesGrupo);
      }
      // Adds to the group's current value. For a group just appended the field is still empty and
      // has to read as 0.
      const auto soma = [&](const char* campo, double v) {
        grupos.FieldByName(campo)->SetAsFloat(grupos.FieldByName(campo)->AsFloat() + v);
      };
      // Unit costs are added as they stand, without the quantity. Group 1 of the standard items
      // gets 22.10 + 34.33 + 12.90 = 69.33 here and 221 + 1030 + 1290.12 = 2541.12 in
      // VAL_CUSTO_MEDIO.
      soma("VAL_ESTOQUE", i.NovoCustoMedio);
      soma("VAL_CUSTO_MEDIO", i.NovoCustoMedioTotal);
      soma("QTD_CONTABIL", i.Qtd);
      grupos.Post();
    }
    pecas.SaveToFile(ArquivoPecas(), dfXMLUTF8);
    grupos.SaveToFile(pasta.filePath(TfrmSRelInventarioItens::NomeArquivoGrupo), dfXMLUTF8);
  }

  QString ArquivoPecas() const { return pasta.filePath(TfrmSRelInventarioItens::NomeArquivoPecas); }

  // The options form as the work form prepares it.
  TfrmSRelInventarioItens& AbreOpcoes(const QString& tipo, const QString& empresa = "1", const QString& revenda = "2") {
    form = new TfrmSRelInventarioItens();
    form->sPbTipoRel = tipo;
    form->sPbCodEmpresa = empresa;
    form->sPbCodRevenda = revenda;
    form->dpDataInventario->SetText("31/03/2020");
    form->CarregaArquivo(ArquivoPecas());
    form->FormShow();
    return *form;
  }

  // Runs the deferred deletions (a form that closed itself is gone after this).
  static void ProcessaExclusoes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  TScriptedDialogsScope dialogos;
  std::unique_ptr<TRLPreviewScope> preview;
  std::vector<TPreviewFeito> previews;
  // Off by default, which leaves PaginasPdf empty and spares tests that only look at page texts
  // the PDF step.
  bool comPdf = false;
  QPointer<TfrmSRelInventarioItens> form;
};
