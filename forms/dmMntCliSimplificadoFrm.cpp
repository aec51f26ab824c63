/*
 * Serves a simplified customer form: its opening settings, a postal code lookup, the registration
 * of a new customer, a telephone update and an on-line customer query. Each operation takes values
 * from the screen and returns a result object, whose Status and MensagemErro carry a refusal. The
 * registration runs its checks first, then fills rows in the billing module's datasets and writes
 * them with the linked rows in one transaction. Permissions, the on-line query and the loyalty
 * registration go through callable members that the constructor sets. Company, dealership and user
 * come from the shared application object.
 */
#include "forms/dmMntCliSimplificadoFrm.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <utility>
#include <vector>

#include "billing/dmFaturamento.h"
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/GerLumoraMetodos.h"
#include "general/dmGeral.h"
#include "general/dmGeralServer.h"
#include "general/functions/dmFuncoesGerais.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "util/QelUtils.h"

namespace {

// A row to insert: its columns in order, each set once (a later value replaces the earlier).
class TLinhaCliSimplificado {
 public:
  // Columns keep the order of their first definition. Defining a null differs from not defining
  // the column at all: CopiaPara clears the field for a null, but leaves an undefined column with
  // whatever the dataset's insertion rules gave it.
  void Define(const QString& coluna, const QVariant& valor) {
    for (auto& [c, v] : FColunas)
      if (c == coluna) {
        v = valor;
        return;
      }
    FColunas.emplace_back(coluna, valor);
  }
  // The values into the current (new) row of ds; a null value leaves the field null.
  void CopiaPara(TDataSet& ds) const {
    for (const auto& [c, v] : FColunas) {
      TField* f = ds.FieldByName(c);
      if (v.isNull() || !v.isValid())
        f->Clear();
      else
        f->SetValue(v);
    }
  }
  // Each column name also serves as its parameter name, which works because Define keeps a column
  // once. CLIENTE and SEGMENTO give "(CLIENTE, SEGMENTO) values (:CLIENTE, :SEGMENTO)". The insert
  // runs on the connection passed in, and so inside a transaction open there.
  void Insere(TSQLConnection* con, const QString& tabela) const {
    QStringList cols, marcas;
    for (const auto& [c, v] : FColunas) {
      cols << c;
      marcas << QStringLiteral(":") + c;
    }
    TSQLDataSet cmd;
    cmd.SetSQLConnection(con);
    cmd.SetCommandText(QStringLiteral("insert into %1 (%2) values (%3)")
                           .arg(tabela, cols.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))));
    for (const auto& [c, v] : FColunas) cmd.ParamByName(c).SetValue(v);
    cmd.ExecSQL();
  }

 private:
  std::vector<std::pair<QString, QVariant>> FColunas;
};

// With no row the result is an invalid QVariant, which reads as null, as an empty text or as 0.
// Comparing it with "S" therefore gives false, without a separate test for a missing settings row.
QVariant PrimeiroValorCliSimplificado(const QString& sql, const QVariantList& valores) {
  const QList<QVariantList> l = LinhasConexao(sql, valores);
  return l.isEmpty() ? QVariant() : l.first().value(0);
}

// Falls back to the plain dialog when there is no application object. Callers go on only when the
// answer is mrYes.
int PerguntaCliSimplificado(const QString& msg) {
  return Aplicacao ? Aplicacao->ExibeMensagemDlgAplicacao(msg, mtConfirmation, mbYesNo)
                   : MessageDlg(msg, mtConfirmation, mbYesNo);
}

int EmpresaCliSimplificado() { return Aplicacao ? Aplicacao->Empresa() : 0; }
int RevendaCliSimplificado() { return Aplicacao ? Aplicacao->Revenda() : 0; }

// Leaves the document without dots, hyphens and slashes for the validators: "12.345/6-7" becomes
// "1234567".
QString SemSeparadoresCliSimplificado(const QString& t) {
  QString r = t;
  r.remove(QLatin1Char('.')).remove(QLatin1Char('-')).remove(QLatin1Char('/'));
  return r;
}

// Takes over the result object and hands the same one back, so fields filled before the refusal,
// such as the registration text, still reach the form.
std::unique_ptr<TResultadobtnOKClick> FalhaCliSimplificado(std::unique_ptr<TResultadobtnOKClick> r, const char* status,
                                                          const QString& mensagem) {
  r->Status = QString::fromLatin1(status);
  r->MensagemErro = mensagem;
  r->ModalResultOK = false;
  return r;
}

// The descriptions of the table's mandatory fields whose column of the new row is one of the
// checked columns and empty, added to faltam.
void CamposObrigatoriosCliSimplificado(TdmFaturamento* fat, const QString& tabela, const QStringList& checadas,
                                       const TDataSet& linha, QStringList& faltam) {
  if (!fat) return;
  // The list is loaded into a dataset of the billing module that every call shares, so it is read
  // at once, before another table replaces it.
  fat->CarregaCamposObrigatorios(tabela);
  TClientDataSet* c = fat->cdsCamposObr2;
  if (!c || !c->Active()) return;
  for (c->First(); !c->Eof(); c->Next()) {
    const QString campo = c->FieldByName(QStringLiteral("NOME_CAMPO"))->AsString().trimmed().toUpper();
    // These two names are passed over whatever the checked list contains.
    if (campo == QLatin1String("FONE_PRINCIPAL") || campo == QLatin1String("SOCIOS")) continue;
    if (!checadas.contains(campo)) continue;
    // A column the row does not have counts as empty, like a null or a text of spaces.
    const TField* f = linha.FindField(campo);
    if (!f || f->IsNull() || f->AsString().trimmed().isEmpty())
      faltam << c->FieldByName(QStringLiteral("DESCRICAO_CAMPO"))->AsString();
  }
}

// The billing module's one-customer dataset (parameter Cliente) opened on the new number, with
// one new row appended; its after-insert rules run.
TClientDataSet& NovaLinhaCliSimplificado(TdmFaturamento* fat, const QString& nome, int cliente) {
  TClientDataSet* cds = fat ? fat->Cds(nome) : nullptr;
  if (!cds) throw EDatabaseError(QStringLiteral("O módulo de faturamento não tem o dataset %1.").arg(nome));
  // A row left in edit by an earlier use is cancelled before the dataset is closed and opened
  // again for the new number.
  if (cds->State() == dsEdit || cds->State() == dsInsert) cds->Cancel();
  cds->Close();
  // The parameters are rebuilt from nothing, so none from an earlier opening remains beside
  // Cliente.
  cds->Params().Clear();
  cds->Params().CreateParam(ftInteger, QStringLiteral("Cliente")).SetAsInteger(cliente);
  cds->Open();
  cds->Append();
  return *cds;
}

// The rows of the registration still being edited are cancelled when it stops before they are
// posted (the billing module's after-cancel drops what is pending).
class TLinhasPendentesCliSimplificado {
 public:
  // Runs on each way out of btnOKClick, early returns included. Rows already posted are no longer
  // in edit or insert state and are left alone. Errors are swallowed because an exception leaving
  // a destructor would end the program.
  ~TLinhasPendentesCliSimplificado() {
    for (TClientDataSet* c : FLinhas) {
      try {
        if (c->State() == dsEdit || c->State() == dsInsert) c->Cancel();
      } catch (...) {
      }
    }
  }
  void Adiciona(TClientDataSet& c) { FLinhas.push_back(&c); }

 private:
  // The datasets belong to the billing module; only their addresses are kept.
  std::vector<TClientDataSet*> FLinhas;
};

// Posts a row of the billing module, which applies it at once; a refused apply (reported by the
// module's reconcile handling) leaves the row in edit and stops the save.
void GravaLinhaCliSimplificado(TClientDataSet& cds) {
  // After a successful post the dataset is back in browse state with no pending change. Anything
  // else raises an exception, which takes btnOKClick to its rollback.
  cds.Post();
  if (cds.State() != dsBrowse || cds.ChangeCount() > 0)
    throw EDatabaseError(QStringLiteral("O banco de dados não aceitou o registro."));
}

}  // namespace

// Carries part of the parameters. Area codes, address, e-mails, birth date and the salesman's own
// fields are used by btnOKClick but are not in this object. The key "edtNometext" has a small t,
// as the member does.
QJsonObject TParametrosbtnOKClick::ToJson() const {
  return {{"ObrigaCPF", ObrigaCPF},
          {"edtCNPJEnabled", edtCNPJEnabled},
          {"edtCNPJText", edtCNPJText},
          {"edtCEPText", edtCEPText},
          {"edtCidadeText", edtCidadeText},
          {"cbxUFText", cbxUFText},
          {"edtInscricaoEstadualText", edtInscricaoEstadualText},
          {"edtNometext", edtNometext},
          {"edtCelularText", edtCelularText},
          {"edtTelefoneText", edtTelefoneText},
          {"VerificaTelefone", VerificaTelefone},
          {"BPVCategoria", BPVCategoria},
          {"cbxCategoriaText", cbxCategoriaText},
          {"radTipoPessoaItemIndex", radTipoPessoaItemIndex},
          {"Tipo", Tipo},
          {"cbxSegmentoKeyValue", cbxSegmentoKeyValue},
          {"cbxVendedorKeyValue", cbxVendedorKeyValue},
          {"IdLumora", IdLumora},
          {"TenantId", TenantId},
          {"UtilizaLumora", UtilizaLumora},
          {"Empresa", Empresa},
          {"Revenda", Revenda},
          {"bICMS_COMO_DESCONTO", bICMS_COMO_DESCONTO}};
}

// The base class supplies the common part first; the fields added here would replace keys of the
// same name.
QJsonObject TResultadobtnOKClick::ToJson(bool SomenteLinhaDataSet) const {
  QJsonObject o = TResposta::ToJson(SomenteLinhaDataSet);
  o.insert("edtInscricaoEstadualText", edtInscricaoEstadualText);
  o.insert("Nome_Cliente", Nome_Cliente);
  o.insert("nr_cliente", nr_cliente);
  o.insert("Tipo", Tipo);
  o.insert("ModalResultOK", ModalResultOK);
  return o;
}

// The billing module may be null here, in which case Faturamento() falls back to the global one.
TdmMntCliSimplificadoFrm::TdmMntCliSimplificadoFrm(TComponent* AOwner, TdmFaturamento* Faturamento)
    : TdmModeloPadrao(AOwner), FFaturamento(Faturamento) {
  SetName(QStringLiteral("dmMntCliSimplificadoFrm"));
  // Without the server module the permission is refused, and PermissaoMenu does the same without
  // the general module.
  PermissaoFuncao = [](int funcao) {
    return dmGeralServer && dmGeralServer->PermissaoFuncao(Aplicacao ? Aplicacao->Usuario() : 0, funcao);
  };
  PermissaoMenu = [](int menu) {
    return dmGeral && dmGeral->PermissaoMenu(menu, EmpresaCliSimplificado(), RevendaCliSimplificado());
  };
  // The service address is read from the company's row at each query, so a changed setting takes
  // effect without a new module. A missing row gives an empty address. The exception for a missing
  // module is caught in btnBuscaClienteDataLakeClick.
  ConsultaDataLake = [](const QString& cpf, const QString& usuario, const QString& cgc) {
    if (!dmFuncoesGerais) throw EDatabaseError(QStringLiteral("O módulo de funções gerais não foi criado."));
    std::unique_ptr<TSQLDataSet> q = AbreConsultaConexao(
        QStringLiteral("select URL_DATALAKE from GER_EMPRESA where EMPRESA = :EMPRESA"), {EmpresaCliSimplificado()});
    const QString endereco = q && !q->Eof() ? q->FieldByName(QStringLiteral("URL_DATALAKE"))->AsString() : QString();
    return dmFuncoesGerais->BuscaClienteDataLake(cpf, usuario, cgc, endereco);
  };
  // The order of the arguments changes here: the member takes customer, tenant, company,
  // dealership, while the method called takes company, dealership, customer, tenant. All are
  // integers, so the compiler would not notice a swap.
  RealizaCadastroLumora = [](int cliente, int tenant, int empresa, int revenda) {
    TGerLumoraMetodos().CadastraClienteLumora(empresa, revenda, cliente, tenant);
  };
}

TdmMntCliSimplificadoFrm::~TdmMntCliSimplificadoFrm() = default;

// Resolved at each call, so a global module created after this object is still found.
TdmFaturamento* TdmMntCliSimplificadoFrm::Faturamento() const { return FFaturamento ? FFaturamento : dmFaturamento; }

// Collects what the form needs to open. A missing settings row switches the related option off,
// since the comparison with "S" then fails.
std::unique_ptr<TResultadoRetornaOnCreate> TdmMntCliSimplificadoFrm::RetornaOnCreate() {
  auto r = std::make_unique<TResultadoRetornaOnCreate>();
  const QVariantList er{EmpresaCliSimplificado(), RevendaCliSimplificado()};
  r->UsaConsultaCliDataLake =
      PrimeiroValorCliSimplificado(QStringLiteral("select CONS_ONLINE_CLI from GER_REVENDA where EMPRESA = ? and REVENDA = ?"), er)
          .toString() == QLatin1String("S");
  const bool obriga = PrimeiroValorCliSimplificado(
                          QStringLiteral("select OBRIGA_CPF_CLI_SIMPLIFICADO from CAC_PARAMETRO where EMPRESA = ? and "
                                         "REVENDA = ?"),
                          er)
                          .toString() == QLatin1String("S");
  // The panel follows the setting alone, whatever the user's permission.
  r->pnlDadosAdicionaisVisible = obriga;
  // A user with function 83 follows the setting; one without it must supply the document even
  // where the setting does not ask for it.
  r->ObrigaCPF = PermissaoFuncao && PermissaoFuncao(83) ? obriga : true;
  r->UsaSMS = dmFuncoesGerais && dmFuncoesGerais->UsaSMS(EmpresaCliSimplificado(), RevendaCliSimplificado());
  if (r->UsaSMS) {
    const int pais = PrimeiroValorCliSimplificado(
                         QStringLiteral("select PAIS_CELULAR_PADRAO from CAC_PARAMETRO where EMPRESA = ? and REVENDA = ?"), er)
                         .toInt();
    // A null, missing or negative country code becomes 0.
    r->edtPaisCelularValue = pais > 0 ? pais : 0;
  }
  r->edt_ICMS_Como_DescontoVisible =
      PrimeiroValorCliSimplificado(
          QStringLiteral("select ICMSDESONERADO_NOVAFORMULA from GER_REVENDA where EMPRESA = ? and REVENDA = ?"), er)
          .toString() == QLatin1String("S");
  return r;
}

// Reads the address of a postal code. Only when the code is not registered is the permission for
// menu 58050 looked up, so in the other case that field keeps its initial value.
std::unique_ptr<TResultadoedtCEPExit> TdmMntCliSimplificadoFrm::edtCEPExit(int pCEP) {
  auto r = std::make_unique<TResultadoedtCEPExit>();
  const QList<QVariantList> l =
      LinhasConexao(QStringLiteral("select CIDADE, LOGRADOURO, BAIRRO, TIPOVIA, UF from FAT_CEP where CEP = ?"), {pCEP});
  if (!l.isEmpty()) {
    r->Encontrado = true;
    r->CIDADE = l.first().value(0).toString();
    r->LOGRADOURO = l.first().value(1).toString();
    r->BAIRRO = l.first().value(2).toString();
    // Kept as a QVariant and not turned into text, so a null street type remains null.
    r->TIPOVIA = l.first().value(3);
    r->UF = l.first().value(4).toString();
  } else {
    r->PermissaoMenu58050 = PermissaoMenu && PermissaoMenu(58050);
  }
  return r;
}

// Registers the customer in the numbered steps below. There are three outcomes: a refusal with a
// status code, a plain return without status when the document already exists or the user declines
// a question, and success, the one place where ModalResultOK becomes true. The new number is drawn
// after the checks on the typed data, apart from the empty name, which is tested once the row
// exists.
std::unique_ptr<TResultadobtnOKClick> TdmMntCliSimplificadoFrm::btnOKClick(const TParametrosbtnOKClick& p) {
  auto r = std::make_unique<TResultadobtnOKClick>();
  TdmFaturamento* fat = Faturamento();
  // Checked at once because both modules are used further on without a test. The billing module
  // may still be null at this point; NovaLinhaCliSimplificado raises the error for it.
  if (!dmGeral || !dmConexao) throw EDatabaseError(QStringLiteral("Módulo geral não criado."));
  const int empresa = EmpresaCliSimplificado(), revenda = RevendaCliSimplificado();
  const QVariantList er{empresa, revenda};
  const bool fisica = p.radTipoPessoaItemIndex == 0, juridica = p.radTipoPessoaItemIndex == 1;

  // 1. Document required.
  if (p.ObrigaCPF && p.edtCNPJEnabled && p.edtCNPJText.isEmpty())
    return FalhaCliSimplificado(std::move(r), "00001", QStringLiteral("Cadastro de CPF é obrigatório."));
  // 2. Postal code against its register.
  if (!p.edtCEPText.isEmpty()) {
    // The code is compared as an integer, so leading zeros disappear: 01234567 is looked up as
    // 1234567.
    const int cep = RetiraSeparadores(p.edtCEPText).toInt();
    const QList<QVariantList> l = LinhasConexao(QStringLiteral("select UF, CIDADE from FAT_CEP where CEP = ?"), {cep});
    // An unregistered code gives empty names, so it is refused as a different city as soon as the
    // form has a city filled in.
    const QString uf = l.isEmpty() ? QString() : l.first().value(0).toString();
    const QString cidade = l.isEmpty() ? QString() : l.first().value(1).toString();
    if (cidade != p.edtCidadeText)
      return FalhaCliSimplificado(std::move(r), "00002", QStringLiteral("Nome da cidade diferente do cadastro de CEP"));
    if (uf != p.cbxUFText)
      return FalhaCliSimplificado(std::move(r), "00003", QStringLiteral("UF diferente do cadastro de CEP"));
    if (dmFuncoesGerais && !dmFuncoesGerais->ChecaCEP(cep, p.cbxUFText))
      return FalhaCliSimplificado(
          std::move(r), "00004",
          QStringLiteral("CEP [%1] inválido para o estado [%2].\r\nFaixa de CEP válidos para este estado [%3].")
              .arg(p.edtCEPText, p.cbxUFText, dmFuncoesGerais->FaixaCEPValidos(p.cbxUFText)));
  }
  // 3. Registration and name.
  QString inscricao = p.edtInscricaoEstadualText;
  // With a document present, a registration made of spaces is reduced to an empty text. The
  // isEmpty() tests further down, for identity, "ISENTO" and the dropped person row, depend on
  // this.
  if (!p.edtCNPJText.trimmed().isEmpty() && inscricao.trimmed().isEmpty()) inscricao.clear();
  r->edtInscricaoEstadualText = inscricao;
  QString nome = p.edtNometext;
  // Both kinds of quotes are removed: Auto 'Sul' becomes Auto Sul. The shortened name goes to the
  // row and back to the form.
  nome.remove(QLatin1Char('\'')).remove(QLatin1Char('"'));
  // 4, 5. Telephones.
  if (!p.edtCelularText.isEmpty() && p.edtCelularText.size() <= 8)
    return FalhaCliSimplificado(std::move(r), "00005", QStringLiteral("Número de celular deve possuir 9 dígitos."));
  // One of the two numbers is enough, and the test applies only when the form asks for it.
  if (p.VerificaTelefone && p.edtTelefoneText.isEmpty() && p.edtCelularText.isEmpty())
    return FalhaCliSimplificado(std::move(r), "00006",
                                QStringLiteral("Campo requerido não informado. [%1]").arg(QStringLiteral("Telefone/Celular")));
  // 6. The document itself.
  const QString documento = SemSeparadoresCliSimplificado(p.edtCNPJText);
  if (fisica && !p.edtCNPJText.isEmpty() && !ValidaCPF(documento, true))
    return FalhaCliSimplificado(std::move(r), "00007", QStringLiteral("CPF informado não é válido."));
  if (juridica && !p.edtCNPJText.isEmpty() && !ValidaCNPJ(documento))
    return FalhaCliSimplificado(std::move(r), "00008", QStringLiteral("CNPJ informado não é válido."));
  // 7. Already registered: the check warns by itself and nothing is written.
  const QString fisJur = fisica ? QStringLiteral("F") : juridica ? QStringLiteral("J") : QStringLiteral("O");
  if ((fisica || juridica) && fat && fat->ExisteCPFCNPJ(RetiraSeparadores(p.edtCNPJText), fisJur, 0)) return r;
  // 8. Category.
  if (p.BPVCategoria && p.cbxCategoriaText.isEmpty())
    return FalhaCliSimplificado(std::move(r), "00007",
                                QStringLiteral("Campo requerido não informado. [%1]").arg(QStringLiteral("Categoria")));
  // 9, 10. Telephone and e-mail of another customer.
  const QString donoFone =
      dmGeral->Procura_Telefones(p.edtDDDText, p.edtTelefoneText, p.edtDDD_CelularText, p.edtCelularText, 0);
  // The owner's name goes into the result before the question, so the form receives it even when
  // the user declines. A completed registration replaces it with the new customer's name.
  if (!donoFone.isEmpty()) {
    r->Nome_Cliente = donoFone;
    if (PerguntaCliSimplificado(
            QStringLiteral("Telefone Informado está Cadastrado para Cliente\r\n[%1]\r\nProsseguir mesmo assim?").arg(donoFone)) !=
        mrYes)
      return r;
  }
  // Works like the telephone check, except that the owner's name appears only in the question and
  // not in the result.
  const QString donoEmail = dmGeral->Procura_Email(p.edtEmailCasaText, p.edtEmailTrabalhoText, 0);
  if (!donoEmail.isEmpty() &&
      PerguntaCliSimplificado(
          QStringLiteral("Email informado está cadastrado para o cliente\r\n[%1]\r\nProsseguir mesmo assim?").arg(donoEmail)) !=
          mrYes)
    return r;
  // 11. The new number (customers are numbered under company 1, dealership 1).
  const int cliente = dmGeral->BuscaProximoNumero(1, 1, QStringLiteral("FAT_CLIENTE"), QStringLiteral("CLIENTE"), 1);
  // The counter can lag behind the table, so the drawn number is checked and the registration
  // refused if a customer already has it.
  if (!LinhasConexao(QStringLiteral("select 1 from FAT_CLIENTE where CLIENTE = ?"), {cliente}).isEmpty())
    return FalhaCliSimplificado(
        std::move(r), "00008",
        QStringLiteral("O código informado no cadastro de numeradores já foi utilizado em outro cliente."));
  // 12, 13. Settings.
  const QVariant tipoCac =
      PrimeiroValorCliSimplificado(QStringLiteral("select TIPO_CLIENTE from CAC_PARAMETRO where EMPRESA = ? and REVENDA = ?"), er);
  // This type comes from the settings and decides below whether the person's mandatory fields are
  // checked. The customer row and the identity check use the type sent by the form.
  if (!tipoCac.isNull()) r->Tipo = tipoCac.toString();
  const QList<QVariantList> parFat = LinhasConexao(
      QStringLiteral("select BLOQUEIO_CREDITO, MARCAR_INCIDE_PIS_ST, MARCAR_INCIDE_COFINS_ST, MARCAR_INCIDE_CSLL, "
                     "MARCAR_TRIBUTA_PCC_PECAS, VALOR_INICIAL_BASE_PCC from FAT_PARAMETRO where EMPRESA = ? and REVENDA = ?"),
      er);
  // The index follows the order of the select, from 0 for BLOQUEIO_CREDITO to 5 for
  // VALOR_INICIAL_BASE_PCC. The default serves both a missing row and a null column.
  auto parametro = [&parFat](int i, const QVariant& padrao) {
    const QVariant v = parFat.isEmpty() ? QVariant() : parFat.first().value(i);
    return v.isNull() || !v.isValid() ? padrao : v;
  };
  const QVariant bloqueio = parametro(0, 1);
  const QString pisSt = parametro(1, QStringLiteral("N")).toString(), cofinsSt = parametro(2, QStringLiteral("N")).toString(),
                csll = parametro(3, QStringLiteral("N")).toString(), pcc = parametro(4, QStringLiteral("N")).toString();
  const double basePcc = parametro(5, 0).toDouble();
  const bool usaSMS = dmFuncoesGerais && dmFuncoesGerais->UsaSMS(empresa, revenda);
  // The processing date of the application is preferred to the computer's clock, which is used
  // only without an application object.
  const QDate hoje = Aplicacao ? DateTimeToQDateTime(Aplicacao->DataProcessamento()).date() : QDate::currentDate();

  // 14. The customer row.
  TLinhaCliSimplificado cli;
  cli.Define(QStringLiteral("CLIENTE"), cliente);
  cli.Define(QStringLiteral("CLIENTE_TITULAR"), cliente);
  cli.Define(QStringLiteral("FISJUR"), fisJur);
  cli.Define(QStringLiteral("CLIFOR"), QStringLiteral("C"));
  cli.Define(QStringLiteral("SITUACAO_CREDITO"), QStringLiteral("0"));
  cli.Define(QStringLiteral("BLOQUEIO_CREDITO"), bloqueio);
  cli.Define(QStringLiteral("PRODUTOR_RURAL"), QStringLiteral("N"));
  cli.Define(QStringLiteral("PRODUTOR_RURAL_SEM_CONTRA_NOTA"), QStringLiteral("N"));
  // An empty type is defined as null on purpose, so that it clears whatever the insertion rules
  // put in the column.
  cli.Define(QStringLiteral("TIPOCLI"), p.Tipo.isEmpty() ? QVariant() : QVariant(p.Tipo));
  cli.Define(QStringLiteral("ENDERECO_MALA"), 1);
  cli.Define(QStringLiteral("COBRA_TAXA"), QStringLiteral("N"));
  for (const char* c : {"RECEBE_EMAIL", "RECEBE_MALADIRETA", "ACEITA_CONTATADO", "EMITE_CUPOM", "EMITE_NOTAS_FISCAIS"})
    cli.Define(QString::fromLatin1(c), QStringLiteral("S"));
  cli.Define(QStringLiteral("ACEITA_SMS"), usaSMS ? QStringLiteral("S") : QStringLiteral("N"));
  cli.Define(QStringLiteral("TIPO_DEPENDENTE"), QStringLiteral("T"));
  cli.Define(QStringLiteral("CODIGO_PAIS"), 1058);
  cli.Define(QStringLiteral("NOME_PAIS"), QStringLiteral("BRASIL"));
  cli.Define(QStringLiteral("CLIENTE_ESTRANGEIRO"), QStringLiteral("N"));
  cli.Define(QStringLiteral("SITUACAO_IRREGULAR"), QStringLiteral("N"));
  // Left undefined when there is no identifier, so the column keeps the value the new row started
  // with.
  if (p.IdLumora > 0) cli.Define(QStringLiteral("ID_LUMORA"), p.IdLumora);
  cli.Define(QStringLiteral("NOME"), nome);
  // The texts are held by reference. The last entry refers to a temporary, which lives as long as
  // the array only because the array is brace-initialised; filling a container with these entries
  // instead would leave that reference dangling.
  const struct {
    const char* coluna;
    const QString& texto;
    bool inteiro;
  } numeros[] = {{"DDD_TELEFONE", p.edtDDDText, true},       {"TELEFONE", p.edtTelefoneText, false},
                 {"RAMAL", p.edtRamalText, true},             {"DDD_CELULAR", p.edtDDD_CelularText, true},
                 {"CELULAR", p.edtCelularText, false},        {"PAIS_CELULAR", p.edtPaisCelularText, true},
                 {"CEP_ENTREGA", RetiraSeparadores(p.edtCEPText), true}};
  // Text that is no number is passed over without a message, and the mandatory check may then
  // report the column as empty. Entries marked as integer lose leading zeros, so an area code
  // "011" is stored as 11, while TELEFONE and CELULAR remain text.
  for (const auto& n : numeros)
    if (!n.texto.isEmpty() && EhNumero(n.texto))
      cli.Define(QString::fromLatin1(n.coluna), n.inteiro ? QVariant(n.texto.toInt()) : QVariant(n.texto));
  if (!p.cbxTipoViaText.isEmpty()) {
    // The form sends the description and the table gives its code. An unknown description leaves
    // the column undefined.
    const QVariant tv =
        PrimeiroValorCliSimplificado(QStringLiteral("select TIPOVIA from GER_TIPOVIA where DES_TIPOVIA = ?"), {p.cbxTipoViaText});
    if (!tv.isNull()) cli.Define(QStringLiteral("TIPOVIA_ENTREGA"), tv);
  }
  const struct {
    const char* coluna;
    const QString& texto;
  } textos[] = {{"LOGRADOURO_ENTREGA", p.edtEnderecoText}, {"COMPLEMENTO_ENTREGA", p.edtComplementoText},
                {"BAIRRO_ENTREGA", p.edtBairroText},       {"MUNICIPIO_ENTREGA", p.edtCidadeText},
                {"E_MAIL_TRABALHO", p.edtEmailTrabalhoText}, {"E_MAIL_CASA", p.edtEmailCasaText}};
  // Empty texts are defined as null, which clears the field instead of storing an empty string.
  for (const auto& t : textos) cli.Define(QString::fromLatin1(t.coluna), t.texto.isEmpty() ? QVariant() : QVariant(t.texto));
  if (!p.cbxUFText.isEmpty()) cli.Define(QStringLiteral("UF_ENTREGA"), p.cbxUFText);
  if (p.cbxRegiaoKeyValue > 0) cli.Define(QStringLiteral("REGIAO"), p.cbxRegiaoKeyValue);
  if (!p.edtOrigemCadastroText.isEmpty()) cli.Define(QStringLiteral("MAILING"), p.edtOrigemCadastroText);
  // The text decides whether a category was chosen; the key is what gets stored.
  if (!p.cbxCategoriaText.isEmpty()) cli.Define(QStringLiteral("CATEGORIA"), p.cbxCategoriaKeyValue);
  cli.Define(QStringLiteral("DTA_CADASTRO"), hoje);
  cli.Define(QStringLiteral("DTA_ULTIMA_ALTERACAO"), hoje);
  cli.Define(QStringLiteral("ICMS_COMO_DESCONTO"), p.bICMS_COMO_DESCONTO ? QStringLiteral("S") : QStringLiteral("N"));
  // The brand decides which transmission flags start as "N". ENVIADO_DBM gets it for two brand
  // codes. ENVIADO_H3S gets it for every brand but the three tested, an empty one included, and
  // for those three as well when the form's flag is set.
  const QString marca = Aplicacao ? Aplicacao->Marca() : QString();
  if (marca == QLatin1String("MITS") || marca == QLatin1String("SUZU")) cli.Define(QStringLiteral("ENVIADO_DBM"), QStringLiteral("N"));
  if (p.bUtilizaNissanDI ||
      !(marca == QLatin1String("HON") || marca == QLatin1String("HOND") || marca == QLatin1String("HONDA")))
    cli.Define(QStringLiteral("ENVIADO_H3S"), QStringLiteral("N"));
  // The row goes into the billing module's insertion dataset, whose rules (origin company and
  // dealership, ORIGEM, the insertion audit) apply to it; until it is posted a stop cancels it.
  if (p.cbxSegmentoKeyValue > 0) cli.Define(QStringLiteral("SEGMENTO_PADRAO"), p.cbxSegmentoKeyValue);
  // Declared before the rows are created, so that any return or exception from here on cancels
  // those still in edit.
  TLinhasPendentesCliSimplificado pendentes;
  // Raises an exception when there is no billing module, which is why fat is used without a test
  // from here on.
  TClientDataSet& cdsCliente = NovaLinhaCliSimplificado(fat, QStringLiteral("cdsIncluiCliente"), cliente);
  // Registered before the values are copied, because the copy itself can fail with the row already
  // in insert state.
  pendentes.Adiciona(cdsCliente);
  // Copied after the append, so the values set here prevail over those of the insertion rules. The
  // empty name is tested next, with the row still cancellable.
  cli.CopiaPara(cdsCliente);
  if (nome.isEmpty())
    return FalhaCliSimplificado(std::move(r), "00009",
                                QStringLiteral("O campo %1 deve ser preenchido.").arg(QStringLiteral("nome do cliente")));

  // 15. Mandatory fields of the customer.
  QStringList faltam;
  // Collects the parameter tabs named in the message of step 19, in step with the field
  // descriptions in faltam.
  QString abas;
  if (fat->VerificaObrigaCamposCliente(p.Tipo)) {
    // Only columns this form can fill are checked, so a mandatory field that it does not offer
    // cannot block the registration.
    QStringList checadas{QStringLiteral("DDD_TELEFONE"),        QStringLiteral("TELEFONE"),
                         QStringLiteral("RAMAL"),               QStringLiteral("DDD_CELULAR"),
                         QStringLiteral("CELULAR"),             QStringLiteral("CEP_ENTREGA"),
                         QStringLiteral("TIPOVIA_ENTREGA"),     QStringLiteral("LOGRADOURO_ENTREGA"),
                         QStringLiteral("COMPLEMENTO_ENTREGA"), QStringLiteral("BAIRRO_ENTREGA"),
                         QStringLiteral("MUNICIPIO_ENTREGA"),   QStringLiteral("E_MAIL_TRABALHO"),
                         QStringLiteral("E_MAIL_CASA"),         QStringLiteral("UF_ENTREGA"),
                         QStringLiteral("REGIAO"),              QStringLiteral("MAILING"),
                         QStringLiteral("CATEGORIA")};
    if (usaSMS) checadas << QStringLiteral("PAIS_CELULAR");
    // Comparing the count before and after tells whether this table added anything, and so whether
    // its tab belongs in the message.
    const int antes = faltam.size();
    CamposObrigatoriosCliSimplificado(fat, QStringLiteral("FAT_CLIENTE"), checadas, cdsCliente, faltam);
    if (faltam.size() > antes) abas = QStringLiteral("Cadastro de Cliente");
  }
  // 16. Prospect without identity.
  const QString semRg = PrimeiroValorCliSimplificado(
                            QStringLiteral("select CPF_SEM_RG_PROSPECT from CAC_PARAMETRO where EMPRESA = ? and REVENDA = ?"), er)
                            .toString();
  // Applies to prospects, type "P", and only when the setting is exactly "N"; an empty setting
  // lets them through to the rule for dropping the person row.
  if (semRg == QLatin1String("N") && inscricao.isEmpty() && p.Tipo == QLatin1String("P"))
    return FalhaCliSimplificado(
        std::move(r), "00011",
        QStringLiteral("Não foi informado a [Identidade] ou [Inscrição Estadual] para cadastro.\r\n\r\nConforme parâmetro "
                       "em: [Tessaro - Parâmetros - Módulo - Aba Geral - SubAba Inclusão de Clientes] campo [Cadastrar "
                       "CPF/CNPJ de clientes prospect sem RG/Inscrição Estadual]."));
  // 17, 18. The person row, in the billing module's dataset of its kind.
  TClientDataSet* cdsPessoa = nullptr;
  // Without a document no person row is created and cdsPessoa stays null, which the later steps
  // test.
  const bool temDocumento = !p.edtCNPJText.isEmpty();
  if (fisica && temDocumento) {
    TLinhaCliSimplificado pessoa;
    // The CPF is stored without dots and hyphen, whereas the CGC of a company is stored as typed.
    QString cpf = p.edtCNPJText;
    cpf.remove(QLatin1Char('.')).remove(QLatin1Char('-'));
    pessoa.Define(QStringLiteral("CLIENTE"), cliente);
    pessoa.Define(QStringLiteral("CPF"), cpf);
    pessoa.Define(QStringLiteral("IDENTIDADE"), inscricao.isEmpty() ? QVariant() : QVariant(inscricao));
    pessoa.Define(QStringLiteral("CARTEIRA_HABILITACAO"), p.edtCNHText.isEmpty() ? QVariant() : QVariant(p.edtCNHText));
    // The list counts from 0 and the column from 1: the first item is stored as 1, and no
    // selection, -1, as null.
    pessoa.Define(QStringLiteral("ESTADO_CIVIL"),
                  p.edtEstadoCivilItemIndex >= 0 ? QVariant(p.edtEstadoCivilItemIndex + 1) : QVariant());
    pessoa.Define(QStringLiteral("CONTADOR"), 0);
    if (p.cbxRamoAtividadeKeyValue > 0) pessoa.Define(QStringLiteral("PROFISSAO"), p.cbxRamoAtividadeKeyValue);
    if (p.edtDataNascimentoDate.isValid()) pessoa.Define(QStringLiteral("DTA_NASCIMENTO"), p.edtDataNascimentoDate);
    cdsPessoa = &NovaLinhaCliSimplificado(fat, QStringLiteral("cdsPessoaFisica"), cliente);
    pendentes.Adiciona(*cdsPessoa);
    pessoa.CopiaPara(*cdsPessoa);
    // The person's mandatory fields are not checked when the type from the settings is "P".
    if (r->Tipo != QLatin1String("P")) {
      const int antes = faltam.size();
      CamposObrigatoriosCliSimplificado(fat, QStringLiteral("FAT_PESSOA_FISICA"),
                                        {QStringLiteral("CPF"), QStringLiteral("IDENTIDADE"),
                                         QStringLiteral("CARTEIRA_HABILITACAO"), QStringLiteral("PROFISSAO")},
                                        *cdsPessoa, faltam);
      // The tab joins one already noted, giving "Cadastro de Cliente e Pessoa Física", or stands
      // alone when the customer row lacked nothing.
      if (faltam.size() > antes) abas += abas.isEmpty() ? QStringLiteral("Pessoa Física") : QStringLiteral(" e Pessoa Física");
    }
  } else if (juridica && temDocumento) {
    TLinhaCliSimplificado pessoa;
    pessoa.Define(QStringLiteral("CLIENTE"), cliente);
    pessoa.Define(QStringLiteral("CGC"), p.edtCNPJText);
    // A company without registration is stored as exempt, so the mandatory check finds this column
    // filled. The rule that drops the person row looks at inscricao itself and still sees it
    // empty.
    pessoa.Define(QStringLiteral("INSCRICAO_ESTADUAL"), inscricao.isEmpty() ? QStringLiteral("ISENTO") : inscricao);
    if (p.cbxRamoAtividadeKeyValue > 0) pessoa.Define(QStringLiteral("RAMO_ATIVIDADE"), p.cbxRamoAtividadeKeyValue);
    pessoa.Define(QStringLiteral("CONTADOR"), 0);
    // The tax flags come from the billing settings read in step 13, "N" where those are missing.
    pessoa.Define(QStringLiteral("INCIDE_PIS_ST"), pisSt);
    pessoa.Define(QStringLiteral("INCIDE_COFINS_ST"), cofinsSt);
    pessoa.Define(QStringLiteral("INCIDE_CSLL"), csll);
    pessoa.Define(QStringLiteral("CALCULA_PCC_PECAS"), pcc);
    // A base of zero is not written, so the column keeps what the new row started with.
    if (basePcc > 0) pessoa.Define(QStringLiteral("VAL_BASE_PCC"), basePcc);
    cdsPessoa = &NovaLinhaCliSimplificado(fat, QStringLiteral("cdsPessoaJuridica"), cliente);
    pendentes.Adiciona(*cdsPessoa);
    pessoa.CopiaPara(*cdsPessoa);
    if (r->Tipo != QLatin1String("P")) {
      const int antes = faltam.size();
      CamposObrigatoriosCliSimplificado(
          fat, QStringLiteral("FAT_PESSOA_JURIDICA"),
          {QStringLiteral("CGC"), QStringLiteral("INSCRICAO_ESTADUAL"), QStringLiteral("RAMO_ATIVIDADE")}, *cdsPessoa,
          faltam);
      if (faltam.size() > antes)
        abas += abas.isEmpty() ? QStringLiteral("Pessoa Jurídica") : QStringLiteral(" e Pessoa Jurídica");
    }
  }
  // 19. Missing mandatory fields.
  if (!faltam.isEmpty())
    return FalhaCliSimplificado(
        std::move(r), "00010",
        QStringLiteral("[Erro 2544] É necessário preencher o(s) campo(s) [%1], conforme definido em [Faturamento - "
                       "Parâmetros - Aba [%2]]. ")
            .arg(faltam.join(QStringLiteral(", ")), abas));
  // A person row without identity is dropped unless prospects may be saved without it.
  const bool descartaPessoa = semRg != QLatin1String("S") && inscricao.isEmpty();

  // 20, 22, 23. Customer, person row, segment, salesman link and after-sales contact: one
  // transaction (the customer dataset's audit joins it), so a failure leaves nothing of the
  // registration behind.
  TSQLConnection* con = dmConexao->SQLConnection;
  // When the caller already has a transaction open, the rows join it and neither commit nor
  // rollback happens here; after a failure the caller must undo its own transaction.
  const bool propria = !dmConexao->EmTransacao();
  if (propria && !dmConexao->IniciaTransacao())
    return FalhaCliSimplificado(std::move(r), "00012",
                                QStringLiteral("Erro ao gravar o cliente.\r\n") + dmConexao->GetMensagemErro());
  try {
    // The customer goes first, since every row that follows carries its number.
    GravaLinhaCliSimplificado(cdsCliente);
    // The segment is recorded twice: as the default in the customer row and as a row of the link
    // table.
    if (p.cbxSegmentoKeyValue > 0) {
      TLinhaCliSimplificado seg;
      seg.Define(QStringLiteral("CLIENTE"), cliente);
      seg.Define(QStringLiteral("SEGMENTO"), p.cbxSegmentoKeyValue);
      seg.Insere(con, QStringLiteral("FAT_CLIENTE_SEGMENTO"));
    }
    if (cdsPessoa) {
      // The dropped row was still filled and checked above; cancelling it means it never reaches
      // the database.
      if (descartaPessoa)
        cdsPessoa->Cancel();
      else
        GravaLinhaCliSimplificado(*cdsPessoa);
    }
    TLinhaCliSimplificado vend;
    // A salesman chosen on the form brings his own company, dealership and department. Otherwise
    // the user's own salesman is linked under the current company and dealership, and without
    // either no link is written.
    if (p.cbxVendedorKeyValue > 0) {
      vend.Define(QStringLiteral("CLIENTE"), cliente);
      vend.Define(QStringLiteral("EMPRESA"), p.cdsVendedorEMPRESA);
      vend.Define(QStringLiteral("REVENDA"), p.cdsVendedorREVENDA);
      vend.Define(QStringLiteral("VENDEDOR"), p.cdsVendedorVENDEDOR);
      vend.Define(QStringLiteral("DEPARTAMENTO"), p.cdsVendedorDEPARTAMENTO);
      vend.Define(QStringLiteral("DTA_INCLUSAO"), hoje);
      vend.Insere(con, QStringLiteral("FAT_CLIENTE_VENDEDOR"));
    } else if (Aplicacao && Aplicacao->VendedorUsuario() > 0) {
      vend.Define(QStringLiteral("CLIENTE"), cliente);
      vend.Define(QStringLiteral("EMPRESA"), empresa);
      vend.Define(QStringLiteral("REVENDA"), revenda);
      vend.Define(QStringLiteral("VENDEDOR"), Aplicacao->VendedorUsuario());
      vend.Define(QStringLiteral("DEPARTAMENTO"), Aplicacao->DepartamentoUsuario());
      vend.Define(QStringLiteral("DTA_INCLUSAO"), hoje);
      vend.Insere(con, QStringLiteral("FAT_CLIENTE_VENDEDOR"));
    }
    // Gets the same connection, so the contact belongs to the same transaction as the customer.
    dmGeral->GravaContatoPosVenda(con, empresa, revenda, cliente, 0, Aplicacao ? Aplicacao->Usuario() : 0,
                                  QStringLiteral("M"), Aplicacao ? Aplicacao->BancoDados() : QString(), QString(),
                                  QString(), QString());
    // A failed commit is raised as an exception so that it goes through the same cleanup as a
    // failed insert.
    if (propria && !dmConexao->ComitaTransacao()) throw EDatabaseError(dmConexao->GetMensagemErro());
  } catch (const std::exception& e) {
    // The state is tested again because the transaction may have ended already, for instance in
    // the failed commit.
    if (propria && dmConexao->EmTransacao()) dmConexao->RollbackTransacao();
    // What the datasets hold of the registration is gone with it.
    for (TClientDataSet* c : {&cdsCliente, cdsPessoa}) {
      if (!c) continue;
      try {
        // Rows already posted are no longer in edit and pendentes would leave them, so the
        // datasets are closed as well. An error here must not hide the one being reported, hence
        // the inner catch.
        if (c->State() == dsEdit || c->State() == dsInsert) c->Cancel();
        c->Close();
      } catch (...) {
      }
    }
    // The library's own exceptions give their message as a QString; for others the text of what()
    // is read as UTF-8.
    const auto* ex = dynamic_cast<const Exception*>(&e);
    return FalhaCliSimplificado(std::move(r), "00012",
                                QStringLiteral("Erro ao gravar o cliente.\r\n") +
                                    (ex ? ex->Message() : QString::fromUtf8(e.what())));
  }
  // 21. Loyalty service, after the customer is kept: its failure never stops the save.
  if (!descartaPessoa && p.UtilizaLumora == QLatin1String("S") && p.TenantId > 0 && RealizaCadastroLumora) {
    // Reached when the person row was not dropped, the service is switched on with "S" and a
    // tenant is given. Company and dealership are those sent by the form, not the current ones of
    // the application.
    try {
      RealizaCadastroLumora(cliente, p.TenantId, p.Empresa, p.Revenda);
    } catch (...) {
    }
  }
  // Replaces the telephone owner's name that step 9 may have put here.
  r->Nome_Cliente = nome;
  r->nr_cliente = cliente;
  // The number is also left in the application object, outside this result.
  if (Aplicacao) Aplicacao->SetCodigo_do_Cliente(cliente);
  r->ModalResultOK = true;
  return r;
}

// The number being assigned, NumeroIdentificado, is not part of this object.
QJsonObject TParametrosBtnAtualizaClienteClick::ToJson() const {
  return {{"edtCodClienteText", edtCodClienteText},     {"rbtTelefoneChecked", rbtTelefoneChecked},
          {"rbtCelularChecked", rbtCelularChecked},     {"rbtFaxChecked", rbtFaxChecked},
          {"rbtComercialChecked", rbtComercialChecked}, {"sPvFisJur", sPvFisJur}};
}

// Writes an identified telephone number into the column chosen on the form. The result repeats the
// customer code, or "-1" when the update raised an error.
std::unique_ptr<TResultadoBtnAtualizaClienteClick> TdmMntCliSimplificadoFrm::BtnAtualizaClienteClick(
    const TParametrosBtnAtualizaClienteClick& p) {
  auto r = std::make_unique<TResultadoBtnAtualizaClienteClick>();
  r->FCodigo_do_Cliente = p.edtCodClienteText;
  const QString t = p.NumeroIdentificado;
  QVariant ddd, numero;
  // Fewer than five characters are taken as a number without area code: "1234" gives 1234 and
  // leaves ddd null, and that null is written to the area code column too.
  if (t.size() < 5) {
    numero = t.isEmpty() ? QVariant() : QVariant(t);
  } else {
    ddd = t.left(2);
    numero = t.mid(2, 8);
  }
  // With no number there is nothing to write, and the result carries no error.
  if (numero.isNull()) return r;
  // The first checked option wins, in the order telephone, mobile, fax, commercial. The first
  // three are columns of the customer row; the commercial number lies in one of the two person
  // tables, the individual's when sPvFisJur is "F" and the company's otherwise.
  QString tabela = QStringLiteral("FAT_CLIENTE"), colNumero, colDDD;
  if (p.rbtTelefoneChecked) {
    colNumero = QStringLiteral("TELEFONE");
    colDDD = QStringLiteral("DDD_TELEFONE");
  } else if (p.rbtCelularChecked) {
    colNumero = QStringLiteral("CELULAR");
    colDDD = QStringLiteral("DDD_CELULAR");
  } else if (p.rbtFaxChecked) {
    colNumero = QStringLiteral("FAX");
    colDDD = QStringLiteral("DDD_FAX");
  } else if (p.rbtComercialChecked && p.sPvFisJur == QLatin1String("F")) {
    tabela = QStringLiteral("FAT_PESSOA_FISICA");
    colNumero = QStringLiteral("TELEFONE_COMERCIAL");
    colDDD = QStringLiteral("DDD_COMERCIAL");
  } else if (p.rbtComercialChecked) {
    tabela = QStringLiteral("FAT_PESSOA_JURIDICA");
    colNumero = QStringLiteral("TELEFONE_LOCADOR");
    colDDD = QStringLiteral("DDD_LOCADOR");
  } else {
    // No option checked: the method ends without an update and without an error.
    return r;
  }
  try {
    if (!dmConexao) throw EDatabaseError(QStringLiteral("O módulo de conexão não foi criado."));
    TSQLDataSet cmd;
    cmd.SetSQLConnection(dmConexao->SQLConnection);
    // Table and column names cannot be bound, so they are put into the text; they come from the
    // fixed choices above, and the values themselves are bound.
    cmd.SetCommandText(QStringLiteral("update %1 set %2 = :NUMERO, %3 = :DDD where CLIENTE = :CLIENTE")
                           .arg(tabela, colNumero, colDDD));
    cmd.ParamByName(QStringLiteral("NUMERO")).SetValue(numero);
    cmd.ParamByName(QStringLiteral("DDD")).SetValue(ddd);
    cmd.ParamByName(QStringLiteral("CLIENTE")).SetAsInteger(p.edtCodClienteText.trimmed().toInt());
    cmd.ExecSQL();
  } catch (const Exception& e) {
    // Covers the library's exceptions only; any other kind goes on to the caller.
    r->Status = QStringLiteral("00002");
    r->MensagemErro = e.Message();
    r->FCodigo_do_Cliente = QStringLiteral("-1");
  }
  return r;
}

// Finds the kind of customer and the commercial telephone for a typed code. A text that is no
// number returns an empty result with no error.
std::unique_ptr<TResultadoedtCodClienteChange> TdmMntCliSimplificadoFrm::edtCodClienteChange(
    const QString& pedtCodClienteText) {
  auto r = std::make_unique<TResultadoedtCodClienteChange>();
  bool ok = false;
  const int cliente = pedtCodClienteText.trimmed().toInt(&ok);
  if (!ok) return r;
  try {
    // The kind is not known beforehand, so both person tables are searched and the literal F or J
    // tells which one answered. The casts give both halves of the union the same column types, and
    // the code is passed twice, once for each marker.
    std::unique_ptr<TSQLDataSet> q = AbreConsultaConexao(
        QStringLiteral("select 'F' as FISJUR, cast(TELEFONE_COMERCIAL as varchar(20)) as TELEFONE, "
                       "cast(DDD_COMERCIAL as varchar(20)) as DDD from FAT_PESSOA_FISICA where CLIENTE = :CLIENTE_F "
                       "union select 'J' as FISJUR, cast(TELEFONE_LOCADOR as varchar(20)) as TELEFONE, "
                       "cast(DDD_LOCADOR as varchar(20)) as DDD from FAT_PESSOA_JURIDICA where CLIENTE = :CLIENTE_J"),
        {cliente, cliente});
    // Only the first row is read. A customer without a person row leaves Encontrado as it was.
    if (q && !q->Eof()) {
      r->Encontrado = true;
      r->FISJUR = q->FieldByName(QStringLiteral("FISJUR"))->AsString();
      r->TELEFONE = q->FieldByName(QStringLiteral("TELEFONE"))->AsString();
      r->DDD = q->FieldByName(QStringLiteral("DDD"))->AsString();
    }
  } catch (const Exception& e) {
    r->Status = QStringLiteral("00002");
    r->MensagemErro = e.Message();
  }
  return r;
}

// Fills r from the JSON answer. An answer that is no JSON object sets status "00002" and leaves
// the customer fields untouched.
void TdmMntCliSimplificadoFrm::LeClienteDataLake(const QByteArray& Resposta, TResultadobtnBuscaClienteDataLakeClick& r) {
  QJsonParseError erro{};
  const QJsonDocument doc = QJsonDocument::fromJson(Resposta, &erro);
  if (erro.error != QJsonParseError::NoError || !doc.isObject()) {
    r.Status = QStringLiteral("00002");
    r.MensagemErro = QStringLiteral("A consulta on-line de cliente devolveu uma resposta inválida.");
    return;
  }
  const QLocale local;
  // Accepts numbers as well as strings, since an answer may carry a document or postal code
  // unquoted. A number is written without decimals or exponent, so 1234567 gives "1234567"; a
  // missing key, null or any other type gives an empty text.
  auto texto = [](const QJsonObject& o, const char* chave) {
    const QJsonValue v = o.value(QLatin1String(chave));
    if (v.isString()) return v.toString();
    if (v.isDouble()) return QString::number(v.toDouble(), 'f', 0);
    return QString();
  };
  const QJsonObject o = doc.object();
  r.Genero = local.toUpper(texto(o, "gender"));
  r.Telefone = local.toUpper(texto(o, "phone"));
  r.Nome = local.toUpper(texto(o, "name"));
  // The document and the e-mail are kept as received, while the other texts are put in capitals by
  // the rules of the default locale.
  r.Cpf = texto(o, "cpf");
  r.Email = texto(o, "email");
  // The address is optional. When it is missing or is no object, these fields keep their initial
  // values and the rest still counts as a valid answer.
  if (o.value(QLatin1String("address")).isObject()) {
    const QJsonObject a = o.value(QLatin1String("address")).toObject();
    r.Cidade = local.toUpper(texto(a, "city"));
    r.Endereco = local.toUpper(texto(a, "street"));
    r.Bairro = local.toUpper(texto(a, "district"));
    r.Estado = local.toUpper(texto(a, "state"));
    r.Pais = local.toUpper(texto(a, "country"));
    r.Complemento = local.toUpper(texto(a, "complement"));
    r.Numero = local.toUpper(texto(a, "number"));
    r.Cep = local.toUpper(texto(a, "zipcode"));
  }
  // Set for every readable object, even one in which no expected key was found.
  r.Execute = true;
}

// Queries the on-line service and hands the answer to LeClienteDataLake. Status "00001" means the
// query itself failed, "00002" that its answer could not be read.
std::unique_ptr<TResultadobtnBuscaClienteDataLakeClick> TdmMntCliSimplificadoFrm::btnBuscaClienteDataLakeClick(
    const QString& pCpfCnpj) {
  auto r = std::make_unique<TResultadobtnBuscaClienteDataLakeClick>();
  QString resposta;
  try {
    resposta = ConsultaDataLake(pCpfCnpj, Aplicacao ? Aplicacao->LoginUsuario() : QString(),
                                Aplicacao ? Aplicacao->CNPJ() : QString());
  } catch (const std::exception& e) {
    r->Status = QStringLiteral("00001");
    r->MensagemErro = QString::fromUtf8(e.what());
    return r;
  }
  // An empty answer is not an error: the result goes back without a status and without Execute
  // being set.
  if (resposta.trimmed().isEmpty()) return r;
  LeClienteDataLake(resposta.toUtf8(), *r);
  return r;
}
