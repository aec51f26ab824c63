// The quick customer registration's window-side operations: the settings and lists the window
// shows, the CPF/CNPJ exit with its loyalty-service look-up, and the origin and salesman pickers.
#include "forms/dmMntCliSimplificadoFrm.h"

#include "billing/dmFaturamento.h"
#include "controls/SelRegistro.h"
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/GerLumoraClasses.h"
#include "general/GerLumoraMetodos.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "util/QelUtils.h"

namespace {

std::unique_ptr<TSQLDataSet> ListaJanelaCliSimplificado(const QString& sql) {
  return AbreConsultaConexao(sql, {});
}

// Leaves the bare document for validation and look-up: "123.456.789-09" becomes "12345678909".
// Characters other than the five removed here stay in the text, so a letter reaches the
// validators.
QString SemSeparadoresJanelaCliSimplificado(const QString& t) {
  QString r = t;
  r.remove(QLatin1Char(' ')).remove(QLatin1Char('-')).remove(QLatin1Char('.')).remove(QLatin1Char('/'));
  r.remove(QLatin1Char('\\'));
  return r;
}

}  // namespace

TResultadoRetornaOnShow::TResultadoRetornaOnShow() = default;
TResultadoRetornaOnShow::~TResultadoRetornaOnShow() = default;
TResultadoedtCNPJExit::TResultadoedtCNPJExit() = default;
TResultadoedtCNPJExit::~TResultadoedtCNPJExit() = default;

QJsonObject TParametrosedtCNPJExit::ToJson() const {
  return {{"edtCNPJText", edtCNPJText}, {"radTipoPessoaItemIndex", radTipoPessoaItemIndex},
          {"TenantId", TenantId},       {"UtilizaLumora", UtilizaLumora},
          {"Empresa", Empresa},         {"Revenda", Revenda}};
}

// Builds the salesman query with a CHAVE column, so that company 1, dealership 2 and salesman 15
// read as "1.2.15". The comparison ignores the case of the database name. Any other name, the
// empty one included, gets the || concatenation.
QString TdmMntCliSimplificadoFrm::SqlVendedores(const QString& BancoDados) {
  // The key as text: company, dealership and salesman joined by ".".
  const QString chave =
      BancoDados.toUpper() == QLatin1String("SQLSERVER")
          ? QStringLiteral("convert(varchar, EMPRESA, 103) + '.' + convert(varchar, REVENDA, 103) + '.' + "
                           "convert(varchar, VENDEDOR, 103)")
          : QStringLiteral("EMPRESA || '.' || REVENDA || '.' || VENDEDOR");
  return QStringLiteral("select EMPRESA, REVENDA, VENDEDOR, NOME, DEPARTAMENTO, %1 CHAVE from FAT_VENDEDOR order by NOME")
      .arg(chave);
}

// Fills the result step by step inside one try block, so the order of the reads matters: after a
// failure the lists not yet reached keep their initial state. The caller has to look at Status
// before it relies on a list.
std::unique_ptr<TResultadoRetornaOnShow> TdmMntCliSimplificadoFrm::RetornaOnShow() {
  auto r = std::make_unique<TResultadoRetornaOnShow>();
  // A list that cannot be read ends the reading: the result tells it (status and message) and
  // the lists read so far go to the window.
  try {
    // The values are read by position below, so a change in the order of the columns must be
    // carried over to the indexes 0, 1 and 2. Without an application object the look-up uses
    // company 0 and dealership 0.
    const QList<QVariantList> cac = LinhasConexao(
        QStringLiteral("select REQUISITAR_TELEFONE, CATEGORIA_PADRAO, REQUISITAR_CATEGORIA from CAC_PARAMETRO where "
                       "EMPRESA = ? and REVENDA = ?"),
        {Aplicacao ? Aplicacao->Empresa() : 0, Aplicacao ? Aplicacao->Revenda() : 0});
    // With no parameter row, three null values let the lines below run unchanged: the phone
    // setting comes out empty, the category is not required and the default category is -1.
    const QVariantList c = cac.isEmpty() ? QVariantList{QVariant(), QVariant(), QVariant()} : cac.first();
    r->REQUISITAR_TELEFONE = c.value(0).toString().trimmed();
    r->BPVCategoria = c.value(2).toString().trimmed() == QLatin1String("S");
    // -1 marks that no default category is configured, and the block after the category list
    // replaces it.
    r->iPVCategoria = c.value(1).isNull() ? -1 : c.value(1).toDouble();
    r->cdsPvCategoriaCliente = ListaJanelaCliSimplificado(QStringLiteral(
        "select CATEGORIA, DES_CATEGORIA_CLIENTE, INATIVO_CONSULTAS from FAT_CATEGORIA_CLIENTE order by CATEGORIA"));
    // Without a configured default the first row is taken, which is the lowest category code
    // because the query sorts by CATEGORIA. With categories 3, 5 and 8 the default becomes 3. An
    // empty list leaves -1 in place.
    if (r->iPVCategoria == -1 && !r->cdsPvCategoriaCliente->IsEmpty()) {
      r->cdsPvCategoriaCliente->First();
      r->iPVCategoria = r->cdsPvCategoriaCliente->FieldByName(QStringLiteral("CATEGORIA"))->AsFloat();
    }
    r->cdsPvTipoVia =
        ListaJanelaCliSimplificado(QStringLiteral("select TIPOVIA, DES_TIPOVIA from GER_TIPOVIA order by TIPOVIA"));
    r->cdsPvSegmento = ListaJanelaCliSimplificado(
        QStringLiteral("select SEGMENTO, DES_SEGMENTO from FAT_SEGMENTO where SEGMENTO is not null order by SEGMENTO"));
    r->cdsPvEstado = ListaJanelaCliSimplificado(QStringLiteral("select UF from GER_ESTADO order by UF"));
    // The postal-code rows the window takes: the register's columns, no row until a look-up.
    r->cdsPvCEP = ListaJanelaCliSimplificado(QStringLiteral("select * from FAT_CEP where CEP = -1"));
    r->cdsPvRegiao = ListaJanelaCliSimplificado(
        QStringLiteral("select REGIAO, DES_REGIAO from FAT_REGIAO where REGIAO is not null order by REGIAO"));
    r->cdsPvRamoAtividade = ListaJanelaCliSimplificado(QStringLiteral(
        "select RAMO_ATIVIDADE, DES_RAMO_ATIVIDADE from CAC_RAMO_ATIVIDADE where RAMO_ATIVIDADE < 9999 order by "
        "DES_RAMO_ATIVIDADE"));
    r->cdsPvProfissoes = ListaJanelaCliSimplificado(
        QStringLiteral("select PROFISSAO, DES_PROFISSAO from FAT_PROFISSAO where PROFISSAO > 0 order by DES_PROFISSAO"));
    r->cdsPvVendedor = ListaJanelaCliSimplificado(SqlVendedores(Aplicacao ? Aplicacao->BancoDados() : QString()));
    // Like the postal-code list, this brings the columns of the register without a customer, as
    // long as no customer has the code -1.
    r->cdsPvCadastro = ListaJanelaCliSimplificado(QStringLiteral("select * from FAT_CLIENTE where CLIENTE = -1"));
  } catch (const Exception& e) {
    // Both handlers give the same status, so the window tells the failures apart by the message
    // alone.
    r->Status = QStringLiteral("00002");
    r->MensagemErro = e.Message();
  } catch (const std::exception& e) {
    r->Status = QStringLiteral("00002");
    r->MensagemErro = QString::fromUtf8(e.what());
  }
  return r;
}

// Turns every failure into a null pointer, so the caller cannot tell a service that failed from a
// look-up that returned nothing.
std::unique_ptr<TClienteLumoraResult> TdmMntCliSimplificadoFrm::BuscaClienteLumora(const QString& pCpf, int pTenantId,
                                                                                    int pEmpresa, int pRevenda) {
  try {
    // A function set in ConsultaClienteLumora takes the place of the real service call. The two
    // take their arguments in a different order: the tenant comes second here and last in the
    // service method, and as all three are integers the compiler would not notice a swap.
    if (ConsultaClienteLumora) return ConsultaClienteLumora(pCpf, pTenantId, pEmpresa, pRevenda);
    return TGerLumoraMetodos().ConsultaClienteLumora(pCpf, pEmpresa, pRevenda, pTenantId);
  } catch (...) {
    return nullptr;  // the loyalty look-up never stops the registration
  }
}

// Kind 0 is handled as CPF and kind 1 as CNPJ; only the CPF branch returns a formatted text and
// asks the loyalty service. A negative kind, meaning none chosen, skips both the validation and
// the duplicate check.
std::unique_ptr<TResultadoedtCNPJExit> TdmMntCliSimplificadoFrm::edtCNPJExit(const TParametrosedtCNPJExit& p) {
  auto r = std::make_unique<TResultadoedtCNPJExit>();
  const QString limpo = SemSeparadoresJanelaCliSimplificado(p.edtCNPJText);
  if (p.radTipoPessoaItemIndex == 0) {
    // The outcome is only recorded: the formatting and the loyalty look-up that follow do not
    // depend on it.
    r->CPFValido = ValidaCPF(limpo, false);
    r->cpfs = limpo;
    r->edtCNPJText = FormataCPF(limpo);
    if (p.UtilizaLumora == QLatin1String("S")) {
      r->ClienteLumora = BuscaClienteLumora(limpo, p.TenantId, p.Empresa, p.Revenda);
      // An answer without a positive Id counts as no customer, so the window needs to test only
      // the pointer.
      if (r->ClienteLumora && r->ClienteLumora->Id <= 0) r->ClienteLumora.reset();
    }
  } else if (p.radTipoPessoaItemIndex == 1) {
    r->CGCValido = ValidaCNPJ(limpo);
  }
  // Warns by itself when another customer holds the document.
  if (p.radTipoPessoaItemIndex >= 0 && !limpo.isEmpty() && Faturamento())
    Faturamento()->ExisteCPFCNPJ(limpo, p.radTipoPessoaItemIndex == 0 ? QStringLiteral("F") : QStringLiteral("J"), 0);
  return r;
}

// Runs the shared picker for one origin, identified by its description instead of its code.
std::unique_ptr<TResultadobtnSelOrigemClick> TdmMntCliSimplificadoFrm::btnSelOrigemClick(const QString& pSelecionados) {
  auto r = std::make_unique<TResultadobtnSelOrigemClick>();
  // The same picker object serves btnSelVendedorClick too, so its settings carry over from one use
  // to the next. Each caller has to set what it depends on before Execute.
  TSelRegistro* sel = SelRegistro;
  sel->SetConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
  sel->SetCaption(QStringLiteral("Seleção de Origens"));
  sel->SetMultiplaEscolha(false);
  sel->SetChaveTipoString(true);
  // The key names a column by its title, so this text must stay equal to the title of the second
  // column added below.
  sel->SetCampoChave(QStringLiteral("Descrição"));
  // Without this the columns of the previous use would stay in front of the new ones.
  sel->Columns().Clear();
  sel->Columns().Add(QStringLiteral("Origem"), 5, QString());
  sel->Columns().Add(QStringLiteral("Descrição"), 50, QString());
  sel->SetCommandText(QStringLiteral(
      "select ORIGEM_CADASTRO, DES_ORIGEM_CADASTRO from FAT_ORIGEM_CADASTRO where ATIVO = 'S' order by "
      "DES_ORIGEM_CADASTRO"));
  // The key is a text: the picker takes and gives it quoted; the window shows the description itself.
  sel->SetSelecionados(pSelecionados.isEmpty() ? QString() : QuotedStr(pSelecionados));
  r->Execute = sel->Execute();
  // value(0) yields an empty text when the list has no entry, so no check is needed when nothing
  // was chosen.
  r->Selecionados = sel->ListaSelecionados().List().value(0);
  return r;
}

// Identifies a salesman by three columns at once, joined by ".", as in "1.2.15". That is the form
// of the CHAVE column from SqlVendedores, which lets the window match the choice with its own
// list.
std::unique_ptr<TResultadobtnSelVendedorClick> TdmMntCliSimplificadoFrm::btnSelVendedorClick(const QString& pSelecionados) {
  auto r = std::make_unique<TResultadobtnSelVendedorClick>();
  TSelRegistro* sel = SelRegistro;
  sel->SetConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
  sel->SetCaption(QStringLiteral("Seleção de Vendedores"));
  sel->SetMultiplaEscolha(false);
  sel->SetChaveTipoString(false);
  sel->SetSeparadorCampos(QStringLiteral("."));
  // The three titles must match the first three columns added below, in the same order as the
  // parts of the key.
  sel->SetCampoChave(QStringLiteral("Emp.;Rev.;Cód."));
  sel->Columns().Clear();
  sel->Columns().Add(QStringLiteral("Emp."), 6, QString());
  sel->Columns().Add(QStringLiteral("Rev."), 6, QString());
  sel->Columns().Add(QStringLiteral("Cód."), 6, QString());
  sel->Columns().Add(QStringLiteral("Vendedor"), 45, QString());
  sel->Columns().Add(QStringLiteral("Dep."), 6, QString());
  sel->SetCommandText(QStringLiteral("select EMPRESA, REVENDA, VENDEDOR, NOME, DEPARTAMENTO from FAT_VENDEDOR"));
  sel->SetSelecionados(pSelecionados);
  r->Execute = sel->Execute();
  // The numeric key goes in and comes back as the picker's own text, without the quoting that the
  // origin picker needs.
  r->Selecionados = sel->Selecionados();
  return r;
}
