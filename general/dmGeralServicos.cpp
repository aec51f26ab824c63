// Small services of the general client module that read the database themselves: menu and
// settings tests, the customer's discount block, the transaction mapping, the production-base
// marker, folders, and the NF-e PDF default. Values always travel as bound parameters.
#include <QRegularExpression>
#include <QVariant>
#include <memory>

#include "controls/DatePicker.h"
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "util/MensagemDlg.h"
#include "util/MontaSQL.h"
#include "util/QelUtils.h"

namespace {

// The first column of the first row as text; empty when there is no row.
QString Texto(const QString& sql, const QVariantList& valores) {
  // A failing read raises from here. Methods that must not fail on it go through TextoOuVazio or
  // catch it themselves.
  auto ds = AbreConsultaConexao(sql, valores);
  if (ds->IsEmpty() || ds->FieldCount() == 0) return QString();
  return ds->Fields()[0]->AsString();
}

// As Texto, but a failing read gives an empty text (the failure is kept by the connection
// module for GetMensagemErro).
QString TextoOuVazio(const QString& sql, const QVariantList& valores) {
  try {
    return Texto(sql, valores);
  } catch (const Exception& e) {
    if (dmConexao) dmConexao->SetMensagemErro(e.Message());
    return QString();
  }
}

}  // namespace

bool TdmGeral::MenuAtivo() {
  // cdsAux is shared by the module, so it is closed before its command text is replaced, and
  // closed again once the count is read.
  cdsAux->Close();
  cdsAux->SetCommandText(QStringLiteral("select count(MENU) QTD from GER_MENU where MENU = 56950"));
  cdsAux->Open();
  // A count returns a row even when nothing matches, so the value decides and not the presence of
  // the row.
  const bool ativo = !cdsAux->IsEmpty() && cdsAux->Fields()[0]->AsInteger() > 0;
  cdsAux->Close();
  return ativo;
}

// The control's Tag remembers whether the last invalid date was already reported. The first
// invalid entry shows the message, returns the focus and sets Tag to 1; the next one only returns
// the focus and sets it back to 0. A control without the property reads as 0.
bool TdmGeral::PeriodoOK(TDatePicker& DatePicker) {
  const QString texto = DatePicker.EditText();
  // This is the edit mask with nothing typed. It is refused without a message and without moving
  // the focus.
  if (texto == QLatin1String("  /  /    ")) return false;
  if (EhData(texto)) return true;
  const int tag = DatePicker.property("Tag").toInt();
  if (tag == 1) {
    DatePicker.SetFocus();
    DatePicker.setProperty("Tag", 0);
    return false;
  }
  if (tag == 0) {
    ExibeMensagemDlg(QStringLiteral("Data da geração inválida."), mtInformation, mbOKOnly);
    DatePicker.SetFocus();
    DatePicker.setProperty("Tag", 1);
    return false;
  }
  // With a Tag other than 0 or 1, the text is accepted even though it is not a date.
  return true;
}

QString TdmGeral::RetornaCNPJAPlicacao() { return Aplicacao ? Aplicacao->CNPJ() : QString(); }

// An empty result may mean no company row, no folder or a failed read. Only in the last case does
// the connection module receive an error message.
QString TdmGeral::ObterDirFotoVei(int pEmpresa) {
  return TextoOuVazio(QStringLiteral("select DIR_FOTO_VEI from GER_EMPRESA where EMPRESA = :EMPRESA"), {pEmpresa});
}

// True means that the discount must be refused. A code of zero or less is answered without a
// query, and a customer that is not found counts as not blocked, since the empty text differs from
// "S".
bool TdmGeral::ValidaClienteBloqueadoParaDesconto(int Cliente) {
  if (Cliente <= 0) return false;
  try {
    return Texto(QStringLiteral("select BLOQUEADO_PARA_DESCONTO from FAT_CLIENTE where CLIENTE = :CLIENTE"),
                 {Cliente}) == QLatin1String("S");
  } catch (const Exception& e) {
    // The block could not be read: no discount is granted.
    if (dmConexao) dmConexao->SetMensagemErro(e.Message());
    return true;
  }
}

// The warning also appears when the block could not be read, because the check answers true in
// that case.
void TdmGeral::ValidaClienteBloqueadoParaDescontoAviso(int Cliente) {
  if (!ValidaClienteBloqueadoParaDesconto(Cliente)) return;
  // The application object's dialog, which also keeps the text for the web front end.
  const QString texto = QStringLiteral(
      "Cliente Bloqueado Para Desconto!\rFaturamento > Manutenção de Clientes > Cadastro de Clientes, aba Crédito");
  if (Aplicacao)
    Aplicacao->ExibeMensagemDlgAplicacao(texto, mtWarning, mbOKOnly);
  else
    ExibeMensagemDlg(texto, mtWarning, mbOKOnly);
}

QString TdmGeral::RetornaTipoTransacao(int pfEmpresa, int pfRevendaOrigem, int pfRevendaDestino,
                                       const QString& pfTipoTransacaoOrigem) {
  // The mapping row belongs to the destination dealership, with the origin as a second key. The
  // values follow the order of the SQL parameters, so destination comes before origin, the reverse
  // of the method's arguments.
  return TextoOuVazio(QStringLiteral("select TIPO_TRANSACAO_DESTINO from FAT_MAPA_TIPO_TRANSACAO where EMPRESA = "
                                     ":EMPRESA and REVENDA = :REVENDA and REVENDA_ORIGEM = :REVENDA_ORIGEM and "
                                     "TIPO_TRANSACAO_ORIGEM = :TIPO_TRANSACAO_ORIGEM"),
                      {pfEmpresa, pfRevendaDestino, pfRevendaOrigem, pfTipoTransacaoOrigem});
}

// The marker is the encrypted, upper-cased database name and user: prod and dms give PROD-DMS
// before encryption. The first call on a base with no marker writes it and answers true, so this
// question can change data. A copy of the base opened under another name or user then answers
// false. Changing how the text is built would stop existing markers from matching.
bool TdmGeral::EhBaseDeProducao() {
  const QString identidade =
      Criptografa((Aplicacao->DataBase() + QLatin1Char('-') + Aplicacao->UsuarioOracle()).toUpper());
  TClientDataSet* cds = nullptr;
  if (!dmConexao->RetornaDataset(cds, QStringLiteral("select * from GER_EMPRESA where EMPRESA = 1"),
                                 QStringLiteral("GER_EMPRESA"), QStringLiteral("EMPRESA"))) {
    // The dataset has no owner yet at this point, so it is freed by hand before the exception
    // leaves.
    delete cds;
    throw EDatabaseError(dmConexao->GetMensagemErro());
  }
  std::unique_ptr<TClientDataSet> dono(cds);
  if (cds->IsEmpty()) return false;
  const QString marcador = cds->FieldByName(QStringLiteral("BASE_PRODUCAO"))->AsString();
  if (!marcador.isEmpty()) return marcador == identidade;
  cds->Edit();
  cds->FieldByName(QStringLiteral("BASE_PRODUCAO"))->SetAsString(identidade);
  cds->Post();
  // A change still pending after Post is taken as a write that did not reach the database, and it
  // is raised instead of answering true.
  if (cds->ChangeCount() > 0) throw EDatabaseError(dmConexao->GetMensagemErro());
  return true;
}

// Finds out by running the function on a real table instead of asking for the server version. An
// empty result counts as no, whatever its cause.
bool TdmGeral::UsaListag() {
  if (!Aplicacao || Aplicacao->BancoDados() != QLatin1String("ORACLE")) return false;
  return !dmConexao
              ->ExecutaSQLString(QStringLiteral("select listagg(NOME_FANTASIA,',') within group (order by "
                                                "NOME_FANTASIA) from GER_REVENDA"))
              .isEmpty();
}

// The parameter is read only for a new vehicle of the one make; otherwise the answer is false
// without a query. A missing row also gives false, but a failing read raises to the caller.
bool TdmGeral::UtilizaServicoAutomatico(int AEmpresa, int ARevenda, bool AVeiculoNovo) {
  if (!Aplicacao || Aplicacao->Marca() != QLatin1String("RENA") || !AVeiculoNovo) return false;
  return Texto(QStringLiteral("select coalesce(SN_UTILIZA_SERVICO_CONECTADO, 'N') from VEI_PARAMETRO where EMPRESA "
                              "= :EMPRESA and REVENDA = :REVENDA"),
               {AEmpresa, ARevenda}) == QLatin1String("S");
}

QString TdmGeral::BuscaDirArquivo(int pfEmpresa, int pfRevenda) {
  auto ds =
      AbreConsultaConexao(QStringLiteral("select DIR_ARQUIVOS from GER_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
               {pfEmpresa, pfRevenda});
  if (ds->IsEmpty()) return QString();
  const QString pasta = ds->Fields()[0]->AsString();
  // A configured folder is returned exactly as stored, with no slash added, while the fallback
  // below ends with one.
  if (!pasta.trimmed().isEmpty()) return pasta;
  QString programa = Aplicacao ? Aplicacao->PastaPrograma() : QString();
  // The slash is added only to a path that has text, because an empty one would turn into the root
  // folder.
  if (!programa.isEmpty() && !programa.endsWith(QLatin1Char('/'))) programa += QLatin1Char('/');
  return programa;
}

// Reduces the setting to "S" or "N": a missing row, an empty value or another letter gives "N".
// Aplicacao must already exist.
QString TdmGeral::BuscaEnviaPdfNFe() {
  const QString v =
      Texto(QStringLiteral("select NFE_ENVIA_PDF from GER_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
            {Aplicacao->Empresa(), Aplicacao->Revenda()});
  return v == QLatin1String("S") ? QStringLiteral("S") : QStringLiteral("N");
}

QString TdmGeral::SQLEmpresaRevenda(const QString& PListaEmpresas, const QString& PCampoEmpresa,
                                    const QString& PCampoRevenda, int Opcao) {
  // Each item is "empresa" or "empresa.revenda", whole numbers only: the text becomes SQL.
  static const QRegularExpression par(QStringLiteral(R"(^\s*-?\d+\s*(\.\s*-?\d+\s*)?$)"));
  // A blank list skips the check and goes on as it is. "1, 2.3" passes, while "1,,2" raises
  // because the empty item does not match.
  if (!PListaEmpresas.trimmed().isEmpty())
    for (const QString& item : PListaEmpresas.split(QLatin1Char(',')))
      if (!par.match(item).hasMatch())
        throw EConvertError(QStringLiteral("Lista de empresas e revendas inválida: '%1'").arg(item.trimmed()));
  // A column may carry one prefix, as in A.EMPRESA, but not two. An empty name raises, so both
  // columns must be given.
  static const QRegularExpression campo(QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9_$]*(\.[A-Za-z_][A-Za-z0-9_$]*)?$)"));
  for (const QString& c : {PCampoEmpresa, PCampoRevenda})
    if (!campo.match(c.trimmed()).hasMatch())
      throw EConvertError(QStringLiteral("Nome de coluna inválido: '%1'").arg(c));
  return MontaSQLEmpresaRevenda(PListaEmpresas, PCampoEmpresa, PCampoRevenda, Opcao);
}

void TdmGeral::MarcaAlteracaoEcommerce() {
  // The time is read once so that the three updates carry the same stamp.
  const TDateTime agora = DataHoraBD(false, true);
  const int empresa = Aplicacao->Empresa();
  const int revenda = Aplicacao->Revenda();
  struct TComando {
    const char* Sql;
    QVariantList Valores;
  };
  // Values are bound by position, so each list must follow its statement's parameters. A repeated
  // value has its own name and its own entry: the first statement takes stamp, company, company,
  // dealership, company, dealership. Kits are marked for the whole company, the other two by
  // dealership.
  const TComando comandos[] = {
      {"update PEC_ITEM_ESTOQUE set DTA_ALTER_PRECO_ECOMMERCE = :STAMP where EMPRESA = :EMPRESA and "
       "coalesce(INDICE_QUARNCOMMERCE, 0) = 0 and ITEM_ESTOQUE in (select PIR.ITEM_ESTOQUE from PEC_ITEM_REVENDA PIR "
       "where PIR.EMPRESA = :EMPRESA2 and PIR.REVENDA = :REVENDA) and ITEM_ESTOQUE in (select PII.ITEM_ESTOQUE from "
       "PEC_ITENS_INTEGRADOS PII where PII.EMPRESA = :EMPRESA3 and PII.REVENDA = :REVENDA2 and PII.INTEGRADO = 'S')",
       {DateTimeToQDateTime(agora), empresa, empresa, revenda, empresa, revenda}},
      {"update PEC_KIT set DTA_ULTIMA_ALTERACAO = :STAMP where EMPRESA = :EMPRESA and KIT_ATIVO = 'S' and KIT in "
       "(select PKI.KIT from PEC_KITS_INTEGRADOS PKI where PKI.EMPRESA = :EMPRESA2 and PKI.INTEGRADO = 'S')",
       {DateTimeToQDateTime(agora), empresa, empresa}},
      {"update PEC_GRUPOS_INTEGRADOS set DTA_ALTERACAO = :STAMP where EMPRESA = :EMPRESA and REVENDA = :REVENDA",
       {DateTimeToQDateTime(agora), empresa, revenda}},
  };
  // Each statement on its own: a failure is logged by the connection module and the next runs.
  for (const TComando& c : comandos) {
    // A new dataset for each statement keeps parameters of the previous one from carrying over.
    TSQLDataSet ds;
    ds.SetSQLConnection(dmConexao->SQLConnection);
    ds.SetCommandText(QString::fromLatin1(c.Sql));
    for (int i = 0; i < c.Valores.size() && i < ds.ParamCount(); ++i) ds.Params().Items(i).SetValue(c.Valores.at(i));
    dmConexao->ExecutaDMLParam(ds);
  }
}
