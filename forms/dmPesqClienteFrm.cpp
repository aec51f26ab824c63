/*
 * Finds customers by the filters of the search window and fills its two selection lists.
 * BuscaBtnPesquisarClick drives a search: it derives the kind of document from the person kind,
 * has MontaSQLFiltro write the query and its parameters, opens the dataset and, when a balance
 * range was typed, has CalculaSaldos compute the balances before filtering by them. With the
 * person kind left open, an empty first pass is followed by a second one for legal persons. The
 * results carry plain pointers to datasets owned by the module or the caller, so they must not
 * outlive their owner.
 */
#include "forms/dmPesqClienteFrm.h"

#include "billing/dmFaturamento.h"
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"

namespace {

const QString kNenhumFiltro = QStringLiteral(
    "Nenhuma opção do filtro foi preenchida. Utilize os campos da tela para filtrar os registros desejados.");
const QString kNenhumRegistro = QStringLiteral("Nenhum registro encontrado com os parâmetros informados.");

// Drops the thousands points and keeps the decimal comma: "1.234,50" becomes "1234,50".
QString SemSeparadorMilhar(const QString& t) {
  QString s = t.trimmed();
  s.remove(QLatin1Char('.'));
  return s;
}

}  // namespace

QJsonObject TParametrosBtnPesquisarClick::ToJson() const {
  return {{"EdtCGCCPFText", EdtCGCCPFText},
          {"procura", procura},
          {"EdtNomeText", EdtNomeText},
          {"edtEnderecoText", edtEnderecoText},
          {"EdtCidadeText", EdtCidadeText},
          {"EdtUfText", EdtUfText},
          {"EdtCepText", EdtCepText},
          {"EdtDDDText", EdtDDDText},
          {"EdtTelefoneText", EdtTelefoneText},
          {"EdtDDDCelularText", EdtDDDCelularText},
          {"EdtCelularText", EdtCelularText},
          {"DBCbxCategoriaText", DBCbxCategoriaText},
          {"EdtRGText", EdtRGText},
          {"DBramo1Text", DBramo1Text},
          {"DBramo2Text", DBramo2Text},
          {"Ultimo_Contato", Ultimo_Contato},
          {"EdtValorBuscaText", EdtValorBuscaText},
          {"EdtValorBusca2Text", EdtValorBusca2Text},
          {"RgpPessoaItemIndex", RgpPessoaItemIndex},
          {"DBCbxCategoriaKeyValue", DBCbxCategoriaKeyValue},
          {"RgpClassificaItemIndex", RgpClassificaItemIndex},
          {"DBramo1KeyValue", DBramo1KeyValue},
          {"DBramo2KeyValue", DBramo2KeyValue},
          {"chkCategoriaCliChecked", chkCategoriaCliChecked},
          {"EdtRGEnabled", EdtRGEnabled},
          {"ChkNascimentoEnabled", ChkNascimentoEnabled},
          {"ChkNascimentoChecked", ChkNascimentoChecked},
          {"BuscaPossivelConjugeDependente", BuscaPossivelConjugeDependente},
          {"BuscaFornecedoreServicoTerceiro", BuscaFornecedoreServicoTerceiro},
          {"DtpIniDate", DtpIniDate},
          {"DtpFimDate", DtpFimDate}};
}

QJsonObject TResultadoBtnPesquisarClick::ToJson(bool SomenteLinhaDataSet) const {
  QJsonObject o = TResposta::ToJson(SomenteLinhaDataSet);
  o.insert("Fechar", Fechar);
  return o;
}

TdmPesqClienteFrm::TdmPesqClienteFrm(TComponent* AOwner) : TdmModeloPadrao(AOwner) {
  SetName(QStringLiteral("dmPesqClienteFrm"));
  // The general module's credit check of the session's company and dealership: no contact,
  // counter or order, status 1, on the processing date.
  VerificaCreditoCliente = [](int Cliente, double& TotalAVencer, double& TotalVencido) {
    // Without the general module or the session, the totals keep the values the caller passed in,
    // and CalculaSaldos passes 0 for both.
    if (!dmGeral || !Aplicacao) return;
    dmGeral->VerificaCreditoCliente(Aplicacao->Empresa(), Aplicacao->Revenda(), 0, 0, 0, Cliente, 1, QString(),
                                    Aplicacao->DataProcessamento(), Aplicacao->BancoDados(), TotalAVencer,
                                    TotalVencido, QString(), false);
  };
}

TdmPesqClienteFrm::~TdmPesqClienteFrm() = default;

namespace {

// A copy of the rows of a query, owned by the caller (the connection module's temporary goes at once).
std::unique_ptr<TClientDataSet> Lista(const QString& nome, const QString& sql) {
  auto copia = std::make_unique<TClientDataSet>();
  copia->SetName(nome);
  TClientDataSet* temp = nullptr;
  // When the query cannot be run, the caller still gets a dataset, just without data, so the
  // pointer is never null.
  if (dmConexao && dmConexao->RetornaDataset(temp, sql) && temp) copia->SetData(temp->Data());
  // Stands outside the condition so that a dataset handed back by a failed call is released as
  // well.
  delete temp;
  return copia;
}

}  // namespace

// The module keeps both lists and hands out plain pointers. A second call replaces the lists and
// destroys the earlier ones, so pointers from a former result must no longer be used.
std::unique_ptr<TResultadoBuscaOnCreate> TdmPesqClienteFrm::BuscaOnCreate() {
  auto r = std::make_unique<TResultadoBuscaOnCreate>();
  FcdsCategoriaCli = Lista(QStringLiteral("cdsCategoriaCli"),
                           QStringLiteral("select CATEGORIA, DES_CATEGORIA_CLIENTE from FAT_CATEGORIA_CLIENTE where "
                                          "CATEGORIA >= 0 order by CATEGORIA"));
  FcdsRamoAtividade =
      Lista(QStringLiteral("cdsRamoAtividade"),
            QStringLiteral("select * from CAC_RAMO_ATIVIDADE where RAMO_ATIVIDADE < 9999 order by RAMO_ATIVIDADE"));
  r->cdsCategoriaCli = FcdsCategoriaCli.get();
  r->cdsRamoAtividade = FcdsRamoAtividade.get();
  return r;
}

// Collects conditions in three lists, for the customer, the natural person and the legal person,
// and joins them all with "and". The procura value decides which kind of person gets the document
// and date conditions, so one search may need two calls with different values.
void TdmPesqClienteFrm::MontaSQLFiltro(bool& Preenchido, const TParametrosBtnPesquisarClick& p, QString& SQL,
                                       TParams& Params) {
  Preenchido = false;
  // The parameters belong to a dataset that is used again, so values of the former search or pass
  // have to go first.
  Params.Clear();
  QStringList principal, fisica, juridica;
  // Adds the condition and its parameter together, so the name after the colon must equal the name
  // passed. An integer value is bound as an integer, everything else as text.
  auto texto = [&](QStringList& lista, const QString& cond, const QString& nome, const QVariant& valor) {
    lista << cond;
    Params.CreateParam(valor.typeId() == QMetaType::Int ? ftInteger : ftString, nome).SetValue(valor);
    Preenchido = true;
  };
  // Both kinds of person use the names DataIni and DataFim. They cannot collide, because the two
  // branches below need different values of procura and only one of them runs in a call.
  auto periodo = [&](QStringList& lista, const QString& coluna) {
    lista << coluna + " between :DataIni and :DataFim";
    Params.CreateParam(ftDate, "DataIni").SetAsDate(p.DtpIniDate);
    Params.CreateParam(ftDate, "DataFim").SetAsDate(p.DtpFimDate);
    Preenchido = true;
  };
  // Indexed by the person kind: 0 accepts every kind that is filled in, 1 to 3 ask for one. These
  // conditions leave Preenchido alone, so the kind by itself is not enough for a search.
  static const char* kPessoa[] = {"FCL.FISJUR is not null", "FCL.FISJUR = 'F'", "FCL.FISJUR = 'J'", "FCL.FISJUR = 'O'"};
  if (p.RgpPessoaItemIndex >= 0 && p.RgpPessoaItemIndex <= 3)
    principal << QString::fromLatin1(kPessoa[p.RgpPessoaItemIndex]);
  const QString nome = p.EdtNomeText.trimmed();
  // The sign appended makes it a search by beginning: "Silva" becomes "Silva%", which finds "Silva
  // Souza" but not "Ana Silva".
  if (!nome.isEmpty()) texto(principal, "FCL.NOME like :Nome", "Nome", nome + "%");
  if (!p.edtEnderecoText.trimmed().isEmpty())
    texto(principal, "FCL.LOGRADOURO_ENTREGA like :Endereco", "Endereco", p.edtEnderecoText.trimmed() + "%");
  if (!p.EdtCidadeText.trimmed().isEmpty())
    texto(principal, "FCL.MUNICIPIO_ENTREGA like :Cidade", "Cidade", p.EdtCidadeText.trimmed() + "%");
  if (!p.EdtUfText.trimmed().isEmpty()) texto(principal, "FCL.UF_ENTREGA = :UF", "UF", p.EdtUfText.trimmed());
  // The postal code is compared as a number, so the text must hold digits only: "01310100" is
  // bound as 1310100.
  if (!p.EdtCepText.trimmed().isEmpty())
    texto(principal, "FCL.CEP_ENTREGA = :Cep", "Cep", p.EdtCepText.trimmed().toInt());
  if (!p.EdtDDDText.trimmed().isEmpty()) texto(principal, "FCL.DDD_TELEFONE = :DDD", "DDD", p.EdtDDDText.trimmed());
  if (!p.EdtTelefoneText.trimmed().isEmpty())
    texto(principal, "FCL.TELEFONE = :Telefone", "Telefone", p.EdtTelefoneText.trimmed());
  if (!p.EdtDDDCelularText.trimmed().isEmpty())
    texto(principal, "FCL.DDD_CELULAR = :DDDCelular", "DDDCelular", p.EdtDDDCelularText.trimmed());
  if (!p.EdtCelularText.trimmed().isEmpty())
    texto(principal, "FCL.CELULAR = :Celular", "Celular", p.EdtCelularText.trimmed());
  if (p.chkCategoriaCliChecked && !p.DBCbxCategoriaText.isEmpty())
    texto(principal, "FCL.CATEGORIA = :Categoria", "Categoria", p.DBCbxCategoriaKeyValue);
  // Position 0 means no classification filter. The null entry only keeps the letters in line with
  // the index, and the range check below never reads it.
  static const char* kClassifica[] = {nullptr, "C", "F", "R", "A"};
  if (p.RgpClassificaItemIndex >= 1 && p.RgpClassificaItemIndex <= 4)
    texto(principal, "FCL.CLIFOR = :Clifor", "Clifor", QString::fromLatin1(kClassifica[p.RgpClassificaItemIndex]));
  const QString doc = p.EdtCGCCPFText.trimmed();
  const QString rg = p.EdtRGText.trimmed();
  const int k = p.RgpPessoaItemIndex;
  // With the person kind at 0, the first pass comes with procura "T" and compares the typed
  // document with the CPF; the second comes with "J" and compares the same text with the CGC.
  if ((k == 0 || k == 1 || k == 3) && (p.procura == "T" || p.procura == "F" || p.procura == "O")) {
    if (!doc.isEmpty()) texto(fisica, "FPF.CPF = :CPF", "CPF", doc);
    if (p.EdtRGEnabled && !rg.isEmpty()) texto(fisica, "FPF.IDENTIDADE = :RG", "RG", rg);
    if (p.ChkNascimentoEnabled && p.ChkNascimentoChecked) periodo(fisica, "FPF.DTA_NASCIMENTO");
  }
  if ((k == 0 || k == 2) && p.procura == "J") {
    if (!doc.isEmpty()) texto(juridica, "FPJ.CGC = :CGC", "CGC", doc);
    if (p.ChkNascimentoChecked) periodo(juridica, "FPJ.DTA_FUNDACAO");
    if (p.DBramo1KeyValue > 0) texto(principal, "FPJ.RAMO_ATIVIDADE = :Ramo1", "Ramo1", p.DBramo1KeyValue);
    if (p.DBramo2KeyValue > 0) texto(principal, "FPJ.RAMO_ATIVIDADE2 = :Ramo2", "Ramo2", p.DBramo2KeyValue);
    if (p.EdtRGEnabled && !rg.isEmpty()) texto(principal, "FPF.IDENTIDADE = :RG", "RG", rg);
  }
  if (p.BuscaPossivelConjugeDependente) {
    principal << "FCL.FISJUR = 'F' and FCL.TIPO_DEPENDENTE not in ('C', 'D')";
    Preenchido = true;
  }
  QString ultimo;
  // A column name cannot be bound as a parameter and goes into the text of the query, which is why
  // it must pass the identifier check before it is appended to the selected columns.
  if (!p.Ultimo_Contato.trimmed().isEmpty()) {
    if (!TDataSetProvider::IsPlainIdentifier(p.Ultimo_Contato.trimmed()))
      throw EDatabaseError(QStringLiteral("Coluna inválida [%1].").arg(p.Ultimo_Contato));
    ultimo = ", " + p.Ultimo_Contato.trimmed();
  }
  const bool oracle = Aplicacao && Aplicacao->BancoDados() == QLatin1String("ORACLE");
  QStringList todas = principal + fisica + juridica;
  QString origem;
  // Both forms are outer joins, so a customer without a row in one of the person tables still
  // appears. Oracle's (+) form puts the join into the where clause, hence the condition placed
  // ahead of the filters.
  if (oracle) {
    origem = "from FAT_CLIENTE FCL, FAT_PESSOA_FISICA FPF, FAT_PESSOA_JURIDICA FPJ";
    todas.prepend("FPF.CLIENTE(+) = FCL.CLIENTE and FPJ.CLIENTE(+) = FCL.CLIENTE");
  } else {
    origem =
        "from FAT_CLIENTE FCL left join FAT_PESSOA_FISICA FPF on FPF.CLIENTE = FCL.CLIENTE left join "
        "FAT_PESSOA_JURIDICA FPJ on FPJ.CLIENTE = FCL.CLIENTE";
  }
  // SALDO is selected as a zero with three decimals only to give the dataset a field of that name,
  // which CalculaSaldos fills in later.
  SQL =
      "select FCL.*, FPF.CPF, FPJ.CGC, case FCL.BLOQUEIO_CREDITO when 0 then 'Sem Bloqueio' when 1 then 'Crédito "
      "Normal' when 2 then 'Antes Consultar' when 3 then 'Crédito Suspenso' when 4 then 'Advogado' when 5 then "
      "'Venda Suspensa' end DES_SITUACAO, cast(0 as numeric(17,3)) SALDO" +
      ultimo + " " + origem;
  if (!todas.isEmpty()) SQL += " where " + todas.join(" and ");
  // Opens the where clause itself when there is no other condition. It narrows the search but does
  // not set Preenchido.
  if (p.BuscaFornecedoreServicoTerceiro)
    SQL += (todas.isEmpty() ? " where " : " and ") + QStringLiteral("FCL.FORNEC_SERVICO_TERCEIRO = 'S'");
}

// Balance is the credit limit less what is due and overdue: 5000 with 1200 due and 300 overdue
// gives 3500. It runs one credit check per row, and it must run before the SALDO filter is
// switched on, since the rows change that field while the loop walks over them.
void TdmPesqClienteFrm::CalculaSaldos(TClientDataSet& cds) {
  TField* saldo = cds.FindField("SALDO");
  if (!saldo) return;
  for (cds.First(); !cds.Eof(); cds.Next()) {
    // Starting again from 0 on each row keeps one customer's totals from being counted for the
    // next.
    double aVencer = 0, vencido = 0;
    if (VerificaCreditoCliente) VerificaCreditoCliente(cds.FieldByName("CLIENTE")->AsInteger(), aVencer, vencido);
    cds.Edit();
    saldo->SetAsFloat(cds.FieldByName("LIMITE_CREDITO")->AsFloat() - (aVencer + vencido));
    cds.Post();
  }
  // Makes the computed balances part of the loaded data, so they do not remain as pending changes
  // to the customers.
  cds.MergeChangeLog();
}

// Status "00001" means no filter was given, "00002" no customer found and "00003" an error; Fechar
// is set only when there are rows. The procura field of the caller's filters is overwritten on the
// way.
std::unique_ptr<TResultadoBtnPesquisarClick> TdmPesqClienteFrm::BuscaBtnPesquisarClick(
    TParametrosBtnPesquisarClick& pFiltros, TClientDataSet* cdsConsulta) {
  auto r = std::make_unique<TResultadoBtnPesquisarClick>();
  static const char* kProcura[] = {"T", "F", "J", "O"};
  const int k = pFiltros.RgpPessoaItemIndex;
  pFiltros.procura = (k >= 0 && k <= 3) ? QString::fromLatin1(kProcura[k]) : QStringLiteral("T");
  TClientDataSet* cds = cdsConsulta;
  if (!cds) {
    // Created on the first search without a caller's dataset and kept for the next ones, borrowing
    // the provider of the billing module's query.
    if (!FcdsAux) {
      FcdsAux = std::make_unique<TClientDataSet>();
      FcdsAux->SetName("cdsConCliente");
      if (dmFaturamento) FcdsAux->SetProvider(dmFaturamento->cdsConCliente->Provider());
    }
    cds = FcdsAux.get();
  }
  // The range needs both ends. With only one typed, no balance is computed and SALDO stays at the
  // selected 0.
  const bool comSaldo =
      !pFiltros.EdtValorBuscaText.trimmed().isEmpty() && !pFiltros.EdtValorBusca2Text.trimmed().isEmpty();
  // One pass of the search. The dataset is closed and loses its filter and sort order first, as it
  // may still carry those of the pass before. It returns false, with the dataset left closed, when
  // no filter counted.
  auto abre = [&](bool& preenchido) {
    QString sql;
    cds->Close();
    cds->SetFiltered(false);
    cds->SetIndexFieldNames(QString());
    MontaSQLFiltro(preenchido, pFiltros, sql, cds->Params());
    if (!preenchido) return false;
    cds->SetCommandText(sql);
    cds->Open();
    if (comSaldo) {
      CalculaSaldos(*cds);
      QString de = SemSeparadorMilhar(pFiltros.EdtValorBuscaText),
              ate = SemSeparadorMilhar(pFiltros.EdtValorBusca2Text);
      // The filter expression takes a decimal point, so "1234,50" becomes "1234.50" before it is
      // put into the text.
      de.replace(',', '.');
      ate.replace(',', '.');
      cds->SetFilter(QStringLiteral("SALDO >= %1 and SALDO <= %2").arg(de, ate));
      cds->SetFiltered(true);
    }
    return true;
  };
  try {
    bool preenchido = false;
    if (!abre(preenchido)) {
      r->Status = "00001";
      r->MensagemErro = kNenhumFiltro;
      return r;
    }
    cds->SetIndexFieldNames("NOME");
    r->cdsConCliente = cds;
    if (!cds->IsEmpty()) {
      r->Fechar = true;
      return r;
    }
    // The answer of abre can be ignored here: each filter that counted in the first pass also
    // counts with procura "J", so the query is always opened.
    if (pFiltros.RgpPessoaItemIndex == 0) {
      pFiltros.procura = "J";
      abre(preenchido);
      cds->SetIndexFieldNames("NOME");
      if (!cds->IsEmpty()) {
        r->Fechar = true;
        return r;
      }
    }
    r->Status = "00002";
    r->MensagemErro = kNenhumRegistro;
  } catch (const Exception& e) {
    r->Status = "00003";
    r->MensagemErro = e.Message();
    // After an error the window gets no dataset, even if the failure came after the pointer had
    // been set.
    r->cdsConCliente = nullptr;
  }
  return r;
}
