// The general client module: the partner pages (the F&I service Avonale, the bank Itaú's panel
// and lead referral), the CRM look-ups and telephone state forwarded to the server module, and
// the handlers of the call screens' datasets. Every value put into a partner address is
// percent-encoded, so a name with "&" or a blank cannot cut the address.
#include <QUrl>
#include <QVariant>
#include <memory>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeral.h"
#include "general/dmGeralServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/ui/ProgramaExterno.h"

namespace {

// A value of a partner address, percent-encoded (unreserved characters stay as they are).
QString ValorEnderecoParceiro(const QString& valor) { return QString::fromLatin1(QUrl::toPercentEncoding(valor)); }

// Adding 0.5 before the cut rounds a positive value to the nearest whole number, and leading zeros
// lost in the numeric form are put back: 1234567890 becomes "01234567890". Zero becomes eleven
// zeros, which looks like a filled value, so callers test the number itself first.
QString CpfOnzeDigitos(double cpf) { return QStringLiteral("%1").arg(static_cast<qint64>(cpf + 0.5), 11, 10, QLatin1Char('0')); }

}  // namespace

// ============================================================================================
// Partner settings
// ============================================================================================

QString TdmGeral::BuscaURLAvonale(int pfEmpresa, int pfRevenda) {
  auto q = AbreConsultaConexao(QStringLiteral("select USA_INTEGRACAO_AVONALE, URL_AVONALE from VEI_PARAMETRO where "
                                            "EMPRESA = :Empresa and REVENDA = :Revenda"),
                             {pfEmpresa, pfRevenda});
  // A missing row, a switch other than "S" and a blank address all end in an empty string, so the
  // caller's test for an empty address also covers a disabled integration. The row test must come
  // first, before the fields are read.
  if (q->IsEmpty() || q->Fields()[0]->AsString().trimmed() != QLatin1String("S")) return QString();
  return q->Fields()[1]->AsString().trimmed();
}

// A seller who is not found gives 0, which the Avonale call treats as a CPF not informed.
double TdmGeral::BuscaCpfVendedor(int pfEmpresa, int pfRevenda, int pfVendedor) {
  auto q = AbreConsultaConexao(QStringLiteral("select CPF from FAT_VENDEDOR where EMPRESA = :Empresa and REVENDA = "
                                            ":Revenda and VENDEDOR = :Vendedor"),
                             {pfEmpresa, pfRevenda, pfVendedor});
  return q->IsEmpty() ? 0 : q->Fields()[0]->AsFloat();
}

QString TdmGeral::BuscaURLCrossSellItau(int pfEmpresa, int pfRevenda) {
  auto q = AbreConsultaConexao(QStringLiteral("select WS_CAPTURA_LEADS_ITAU from GER_REVENDA where EMPRESA = :Empresa "
                                            "and REVENDA = :Revenda"),
                             {pfEmpresa, pfRevenda});
  return q->IsEmpty() ? QString() : q->Fields()[0]->AsString().trimmed();
}

// The lead referral and the dashboard share one setting, so a change of that column moves both
// pages.
QString TdmGeral::BuscaURLLeadsItau(int pfEmpresa, int pfRevenda) { return BuscaURLCrossSellItau(pfEmpresa, pfRevenda); }

// ============================================================================================
// Partner pages
// ============================================================================================

bool TdmGeral::IntegracaoFIAvonale(const QString& pfTipo, const QString& pfCnpjLoja, int pfVendedor, int pfEmpresa,
                                   int pfRevenda, int pfProposta, bool /*pfMonitoracao*/, QString& pfMensagem) {
  // The message is emptied first, so that text left by an earlier call is not taken for an error
  // of this one.
  pfMensagem.clear();
  const QString base = BuscaURLAvonale(pfEmpresa, pfRevenda);
  if (base.isEmpty()) {
    pfMensagem = QStringLiteral("URL não informada. Verifique os parâmetros de veículos aba <F&&I Avonale>.");
    return false;
  }
  const double cpfNumero = BuscaCpfVendedor(pfEmpresa, pfRevenda, pfVendedor);
  const QString cpf = ValorEnderecoParceiro(CpfOnzeDigitos(cpfNumero));
  const QString cnpj = ValorEnderecoParceiro(pfCnpjLoja);
  // The number is tested rather than the formatted text, because a CPF of 0 has already become
  // eleven zeros in cpf. The address parts above are prepared in any case and used only after this
  // test passes.
  const bool temCpfCnpj = cpfNumero != 0 && !pfCnpjLoja.trimmed().isEmpty();
  const QString mensagemCpfCnpj = QStringLiteral("Cnpj da loja ou Cpf do vendedor não informado.");
  QString continuacao;
  if (pfTipo == QLatin1String("I")) {
    // Type "I" opens an existing proposal, so it needs a proposal number besides the two
    // documents; the types in the table below do without one.
    if (pfProposta == 0 || !temCpfCnpj) {
      pfMensagem = QStringLiteral("Proposta, Cnpj da loja ou Cpf do vendedor não informado.");
      return false;
    }
    // The fields are joined by commas, not by "&": proposal 15 with CPF 1234567890 gives
    // "Proposta=15,cpf=01234567890,CnpjLoja=" and then the store's number.
    continuacao = QStringLiteral("Proposta=") + QString::number(pfProposta) + QStringLiteral(",cpf=") + cpf +
                  QStringLiteral(",CnpjLoja=") + cnpj;
  } else {
    // Each type maps to the start of its text, which ends in "cpf=" because the number is appended
    // straight after it. A new type needs just a row here, as long as it takes the same two
    // documents.
    static const QList<QPair<QString, QString>> kTiposAvonale = {
        {QStringLiteral("S"), QStringLiteral("Proposta=0,cpf=")},
        {QStringLiteral("M"), QStringLiteral("monitoracao=true,cpf=")},
        {QStringLiteral("OD"), QStringLiteral("novodespachante=true,cpf=")},
        {QStringLiteral("MD"), QStringLiteral("despachantemonitoracao=true,cpf=")}};
    for (const auto& [tipo, inicio] : kTiposAvonale) {
      // The comparison is exact and case-sensitive. The codes in the table differ from each other,
      // so at most one row gets past this line and the loop needs no break.
      if (pfTipo != tipo) continue;
      if (!temCpfCnpj) {
        pfMensagem = mensagemCpfCnpj;
        return false;
      }
      continuacao = inicio + cpf + QStringLiteral(",CnpjLoja=") + cnpj;
    }
  }
  // A type that is neither "I" nor in the table leaves the text empty: no page is opened, no
  // message is set, and the method still returns true.
  if (!continuacao.isEmpty()) {
    const QString endereco =
        base + QStringLiteral("/IntegracaoDMS.aspx?ReturnUrl=IntegracaoDMSInciarIntegracaoForm.aspx?") + continuacao;
    // A normal browser window on the address.
    IniciaProgramaExterno(TProgramaExterno::ResolveNavegador(QStringLiteral("chrome.exe")), {endereco});
  }
  // True means that the input was accepted. The outcome of starting the browser is not looked at.
  return true;
}

// Derives the dashboard's address from the configured lead capture address, adds the company's
// CNPJ and a user role, and opens it. False comes back with a message when no address is
// configured; the outcome of opening the page is not reported.
bool TdmGeral::IntegracaoItauPainelDeControle(int pfEmpresa, int pfRevenda, int pfUsuario, QString& pfMensagem) {
  pfMensagem.clear();
  const QString base = BuscaURLCrossSellItau(pfEmpresa, pfRevenda);
  if (base.isEmpty()) {
    pfMensagem = QStringLiteral("URL não informada. Verifique no cadastro de empresas/revendas aba <iCarros/Itaú> "
                                "campo \"URL Captura de Leads\".");
    return false;
  }
  // The replacement below is case-sensitive, so the address is lowered first: one ending in
  // "Captura-Lead.html" then ends in "dashboard-cross.html". The lowering affects the whole
  // address, and an address without that page name goes on with no page swapped.
  QString endereco = base.toLower();
  endereco.replace(QStringLiteral("captura-lead.html"), QStringLiteral("dashboard-cross.html"));
  const QString cnpj = ValorEnderecoParceiro(Aplicacao ? Aplicacao->CNPJ() : QString());
  // The same CNPJ fills both fields and is empty when there is no application object. Of the user
  // number it matters just whether it is zero: 0 gives "MASTER", any other value "GERENTE".
  endereco += QStringLiteral("?") + QStringLiteral("&CNPJPDV=") + cnpj + QStringLiteral("&CNPJCORBAN=") + cnpj +
              QStringLiteral("&Usuario=") + (pfUsuario != 0 ? QStringLiteral("GERENTE") : QStringLiteral("MASTER"));
  ExecutaShell(endereco);
  return true;
}

// Builds the referral address from the fields that are filled and opens it. There is no result and
// no message: without a configured address the method simply returns. The unnamed insurance flag
// is accepted but not sent.
void TdmGeral::IndiqueItau(int pfEmpresa, int pfRevenda, const QString& pfKovo, const QString& pfIndicadorVenda,
                           const QString& pfMomentoAtendimento, const QString& pfCNPJPDV, const QString& pfCNPJCORBAN,
                           const QString& pfRazaoSocial, const QString& pfFantasia, const QString& pfMunicipio,
                           const QString& pfUF, double pfCPF, const QString& pfNome, const QString& pfTelefone,
                           const QString& pfEmail, TDateTime pfDataNascimento, TDateTime pfDataRenovacaoSeguro,
                           const QString& /*pfPossuiSeguro*/, int pfAno, const QString& pfMarca,
                           const QString& pfModelo, const QString& pfChassi, const QString& pfPlaca) {
  QString endereco = BuscaURLLeadsItau(pfEmpresa, pfRevenda);
  if (endereco.isEmpty()) return;
  // Appends to endereco by reference, so the order of the calls below is the order in the address.
  // An empty value drops its name too, which leaves no field without content. The names are
  // written as they stand and the values are encoded.
  auto parte = [&endereco](const char* nome, const QString& valor) {
    if (valor.isEmpty()) return;
    endereco += QString::fromLatin1(nome) + ValorEnderecoParceiro(valor);
  };
  parte("?DMS=", pfKovo);
  parte("&IndicadorVenda=", pfIndicadorVenda);
  parte("&MomentoAtendimento=", pfMomentoAtendimento);
  parte("&CNPJPDV=", pfCNPJPDV);
  parte("&CNPJCORBAN=", pfCNPJCORBAN);
  parte("&RazaoSocial=", pfRazaoSocial);
  parte("&Fantasia=", pfFantasia);
  parte("&Municipio=", pfMunicipio);
  parte("&UF=", pfUF);
  // The number is tested before formatting; otherwise a missing CPF would be sent as eleven zeros,
  // since the formatted text is never empty.
  if (pfCPF > 0) parte("&CPF=", CpfOnzeDigitos(pfCPF));
  parte("&Nome=", pfNome);
  parte("&Telefone=", pfTelefone);
  parte("&Email=", pfEmail);
  // A date of zero or less counts as not given. Formatting it first would produce a real-looking
  // date that the empty test in parte could not catch.
  if (pfDataNascimento > 0) parte("&DataNascimento=", DateToStr(pfDataNascimento));
  if (pfDataRenovacaoSeguro > 0) parte("&DataRenovacaoSeguro=", DateToStr(pfDataRenovacaoSeguro));
  parte("&Chassi=", pfChassi);
  parte("&Placa=", pfPlaca);
  parte("&Marca=", pfMarca);
  parte("&Modelo=", pfModelo);
  // The year is padded to four digits, and the test on the number keeps an absent year from going
  // out as "0000".
  if (pfAno > 0) parte("&Ano=", QStringLiteral("%1").arg(pfAno, 4, 10, QLatin1Char('0')));
  ExecutaShell(endereco);
}

// ============================================================================================
// CRM state and look-ups (the server module's)
// ============================================================================================

int TdmGeral::BuscaStatusLeads(int Status, TDateTime DtaContato) {
  // The server module takes the contact's date as text, so it is converted here with
  // DateTimeToStr.
  return FServidor->BuscaStatusLeads(Status, DateTimeToStr(DtaContato));
}
bool TdmGeral::MostrarCampanhas() { return FServidor->MostrarCampanhas(); }
bool TdmGeral::UtilizaIntegracaoCentralTelefonica() { return FServidor->UtilizaIntegracaoCentralTelefonica(); }
// The campaign is kept in two members of this module and not sent to the server; BuscaNroCampanha
// reads the same pair. Both are set together so that number and type stay matched.
void TdmGeral::SetaNroCampanha(int NroCampanha, const QString& TipoCampanha) {
  Nro_Campanha = NroCampanha;
  Tipo_Campanha = TipoCampanha;
}
// The type comes back through the reference and the number as the result; whatever the caller had
// in TipoCampanha is overwritten.
int TdmGeral::BuscaNroCampanha(QString& TipoCampanha) {
  TipoCampanha = Tipo_Campanha;
  return Nro_Campanha;
}
void TdmGeral::SetaLigacaoTelefonica(int DDD, int Numero) {
  SetDDDLigacaoTelefonica(DDD);
  SetNroLigacaoTelefonica(Numero);
}
void TdmGeral::FechaContatoLigacaoTel(int Empresa, int Revenda, int Cliente, int Contato, int DDD, int Telefone,
                                      const QString& Origem) {
  FServidor->FechaContatoLigacaoTel(Empresa, Revenda, Cliente, Contato, DDD, Telefone, Origem);
}
// Uses the main connection and leaves the work to the overload below. Without dmConexao a null
// connection is handed on.
void TdmGeral::FechaContatoPosVenda(int Empresa, int Revenda, int Contato, const QString& Banco, int TipoPesquisa) {
  FechaContatoPosVenda(dmConexao ? dmConexao->SQLConnection : nullptr, Empresa, Revenda, Contato, Banco, TipoPesquisa);
}
// This overload lets a caller choose the connection, and both forms end in the same server call.
void TdmGeral::FechaContatoPosVenda(TSQLConnection* Conexao, int Empresa, int Revenda, int Contato,
                                    const QString& Banco, int TipoPesquisa) {
  FServidor->FechaContatoPosVenda(Conexao, Empresa, Revenda, Contato, Banco, TipoPesquisa);
}
QString TdmGeral::Procura_Email(const QString& email_casa, const QString& email_trabalho, int CodCli) {
  return FServidor->Procura_Email(email_casa, email_trabalho, CodCli);
}
QString TdmGeral::Procura_Telefones(const QString& ddd, const QString& telefone, const QString& dddcelular,
                                    const QString& celular, int CodCli) {
  return FServidor->Procura_Telefones(ddd, telefone, dddcelular, celular, CodCli);
}
QString TdmGeral::BuscaNomeCliente(int Cliente) { return FServidor->BuscaNomeCliente(Cliente); }

// ============================================================================================
// Call screens
// ============================================================================================

void TdmGeral::cdsDigitroStatusAfterOpen(TDataSet& DataSet) {
  // With the change log off, edits to the status rows are applied to the data directly and do not
  // pile up as pending updates. The cast requires the handler to be attached to a client dataset.
  static_cast<TClientDataSet&>(DataSet).SetLogChanges(false);
}

// After the usual handling of a post, copies the telephone of the call to the customer's own
// record when the flag asks for it. The usual handling runs first and in either case, so the flag
// governs the copy alone.
void TdmGeral::cdsRealizaChamadaAfterPost(TDataSet& DataSet) {
  PadraoAfterPost(DataSet);
  if (!bPbGravaTelefoneChamada) return;
  auto& cds = static_cast<TClientDataSet&>(DataSet);
  // Anything other than "F", an empty value included, is handled as a company and updates the
  // other table.
  const bool fisica = cds.FieldByName(QStringLiteral("FISJUR"))->AsString().trimmed() == QLatin1String("F");
  TField* ddd = cds.FieldByName(QStringLiteral("DDD_PESSOA"));
  TField* fone = cds.FieldByName(QStringLiteral("FONE_PESSOA"));
  TSQLDataSet upd;
  upd.SetSQLConnection(dmConexao->SQLConnection);
  // Both statements name their parameters in the same order, area code, telephone, customer,
  // because the values below are set by position. A change to one text must keep that order.
  upd.SetCommandText(fisica ? QStringLiteral("update FAT_PESSOA_FISICA set DDD_COMERCIAL = :Ddd, TELEFONE_COMERCIAL "
                                             "= :Fone where CLIENTE = :Cliente")
                            : QStringLiteral("update FAT_PESSOA_JURIDICA set DDD_LOCADOR = :Ddd, TELEFONE_LOCADOR = "
                                             ":Fone where CLIENTE = :Cliente"));
  // An empty field is passed as a null that still has its type, so it clears the customer's column
  // instead of storing a zero or an empty text. The area code goes as a number, the telephone as
  // text.
  upd.Params().Items(0).SetValue(ddd->IsNull() ? QVariant(QMetaType(QMetaType::Int)) : QVariant(ddd->AsInteger()));
  upd.Params().Items(1).SetValue(fone->IsNull() ? QVariant(QMetaType(QMetaType::QString))
                                                : QVariant(fone->AsString()));
  upd.Params().Items(2).SetValue(cds.FieldByName(QStringLiteral("CLIENTE"))->AsInteger());
  upd.ExecSQL();
}
