// The client's reservation checks, the reservation history, the vehicle utilities and the
// forwarders of the server's reservation operations.
#include <QVariantList>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "util/QelUtils.h"
#include "vehicles/dmVeiculo.h"
#include "vehicles/dmVeiculoInterno.h"
#include "vehicles/dmVeiculoServer.h"

using veiculo_interno::TComandoVeiculo;

namespace {

// These fall back to 0 without an application object, so the queries then look for company or
// dealership 0 instead of failing on a null pointer.
int EmpresaReserva() { return Aplicacao ? Aplicacao->Empresa() : 0; }
int RevendaReserva() { return Aplicacao ? Aplicacao->Revenda() : 0; }
int UsuarioReserva() { return Aplicacao ? Aplicacao->Usuario() : 0; }
// The time the reservation checks and the history use. It comes from the application object, with
// the local clock as a substitute when there is none.
TDateTime AgoraReserva() { return Aplicacao ? Aplicacao->DataHora(false, true) : Now(); }

}  // namespace

bool TdmVeiculo::PermissaoTipoReserva(int pfEmpresa, int pfTipoReserva, int pfUsuario) {
  // The value -1 passes without a query, so the permission table is not asked about it.
  if (pfTipoReserva == -1) return true;
  TClientDataSet* c = Cds(QStringLiteral("cdsConTipoReservaU"));
  // Closed before the parameters change, so that the Open below runs the query with the new values
  // and does not keep rows of an earlier call.
  c->Close();
  for (const auto& [nome, valor] : {std::pair{"Empresa", pfEmpresa}, std::pair{"Tipo", pfTipoReserva},
                                    std::pair{"Usuario", pfUsuario}}) {
    TParam* p = c->Params().FindParam(QLatin1String(nome));
    // A parameter is created only if the dataset lacks it. Later calls find it by name and just
    // change its value, which keeps duplicates out of the list.
    if (!p) p = &c->Params().CreateParam(ftInteger, QLatin1String(nome));
    p->SetAsInteger(valor);
  }
  c->Open();
  // The permission is the mere existence of a row for company, type and user; its contents are not
  // read. The result is taken before the dataset is closed.
  const bool permite = !c->IsEmpty();
  c->Close();
  return permite;
}

// True means that a reservation still stands and that the user has already been told, so the
// caller should not show a second message. A code that is not a number returns false without a
// query. Read errors are not caught here and reach the caller.
bool TdmVeiculo::VerificaReserva(int empresa, const QString& veiculo) {
  bool numero = false;
  const int codigo = veiculo.toInt(&numero);
  if (!numero) return false;
  TComandoVeiculo c(QStringLiteral("select RESERVADO, DTA_FIM_RESERVA, EMPRESA_VENDEDOR_RESERVA, "
                                   "REVENDA_VENDEDOR_RESERVA, VENDEDOR_RESERVA from VEI_VEICULO where EMPRESA = "
                                   ":Empresa and VEICULO = :Veiculo"),
                    {empresa, codigo});
  // The dataset belongs to the work of c, which must stay in scope until the seller's three key
  // fields have been read for the second query.
  TSQLDataSet& ds = c.Abre();
  if (ds.IsEmpty() || ds.FieldByName(QStringLiteral("RESERVADO"))->AsString() != QLatin1String("S")) return false;
  TField* fim = ds.FieldByName(QStringLiteral("DTA_FIM_RESERVA"));
  const TDateTime dtaFim = fim->AsDateTime();
  // The end itself no longer counts: a reservation ending at 10:00 is over at 10:00. One without
  // an end date is treated as not standing, and dtaFim is not used in that case.
  if (fim->IsNull() || AgoraReserva() >= dtaFim) return false;
  // The seller is identified by company, dealership and number together, all taken from the
  // reservation and not from the current user. The name serves the message only and does not
  // change the result.
  const QString nome =
      TComandoVeiculo(QStringLiteral("select NOME from FAT_VENDEDOR where EMPRESA = :Empresa and REVENDA = :Revenda and "
                                     "VENDEDOR = :Vendedor"),
                      {ds.FieldByName(QStringLiteral("EMPRESA_VENDEDOR_RESERVA"))->Value(),
                       ds.FieldByName(QStringLiteral("REVENDA_VENDEDOR_RESERVA"))->Value(),
                       ds.FieldByName(QStringLiteral("VENDEDOR_RESERVA"))->Value()})
          .Escalar()
          .toString();
  MessageDlg(QStringLiteral("Este veículo já está reservado.\r\nVendedor [%1]").arg(nome) +
                 QStringLiteral(" Data de Fim da Reserva: ") + DateTimeToStr(dtaFim),
             mtInformation, MsgButtons({mbOK}));
  return true;
}

// With "X" it removes the vehicle's newest history entry; any other letter adds one. The two paths
// report failure differently: a failed removal is raised to the caller, a failed insert is shown
// as a message and ends here.
void TdmVeiculo::GravaHistoricoReserva(int iHoras, const QString& sVeiculo, const QString& sAlteracao) {
  if (!dmConexao) return;
  if (sAlteracao == QLatin1String("X")) {
    dmConexao->IniciaTransacao();
    try {
      // The highest id marks the newest entry, since numbers are given in rising order. For a
      // vehicle without history max() is null, the comparison matches no row, and the delete ends
      // without effect.
      TComandoVeiculo(QStringLiteral("delete from VEI_HISTORICO_RESERVA where ID_HIST_RESERVA = (select "
                                     "max(ID_HIST_RESERVA) from VEI_HISTORICO_RESERVA where EMPRESA = :Empresa and "
                                     "REVENDA = :Revenda and VEICULO = :Veiculo)"),
                      {EmpresaReserva(), RevendaReserva(), sVeiculo})
          .Executa();
      dmConexao->ComitaTransacao();
    } catch (...) {
      // Rolls back for any kind of exception and passes it on, so the transaction opened above
      // does not stay open.
      dmConexao->RollbackTransacao();
      throw;
    }
    return;
  }
  // The letter is translated into the text that is stored. Whatever is not one of the four letters
  // tested, an empty text included, is recorded as "Financeiro ". The trailing spaces are part of
  // the stored texts.
  QString alteracao;
  if (sAlteracao == QLatin1String("A"))
    alteracao = QStringLiteral("Proposta Aprovada Gerencialmente");
  else if (sAlteracao == QLatin1String("R"))
    alteracao = QStringLiteral("Veículo Reservado ");
  else if (sAlteracao == QLatin1String("E"))
    alteracao = QStringLiteral("Envio F&I ");
  else if (sAlteracao == QLatin1String("P"))
    alteracao = QStringLiteral("Aprovação F&I ");
  else
    alteracao = QStringLiteral("Financeiro ");
  // Kept in a variable because it is used twice: for the insert and, on failure, as the statement
  // shown in the error message.
  const QString insercao = QStringLiteral(
      "insert into VEI_HISTORICO_RESERVA (ID_HIST_RESERVA, EMPRESA, REVENDA, VEICULO, DATA_ALTERACAO, USUARIO, "
      "HORAS_ACRESC, ALTERACAO) values (:Id, :Empresa, :Revenda, :Veiculo, :Data, :Usuario, :Horas, :Alteracao)");
  // The number is the table's highest + 1, drawn through the numbering routine inside the
  // writing transaction.
  try {
    dmConexao->IniciaTransacao();
    // Grava supplies the id and the lambda inserts the row with it. As both happen between the
    // start and the commit, the number is not committed without its row. The last text names the
    // record for the routine's messages.
    Numeracao::Grava(dmConexao->SQLConnection->Database(),
                     {QStringLiteral("VEI_HISTORICO_RESERVA"),
                      QStringLiteral("ID_HIST_RESERVA"),
                      {},
                      {},
                      QStringLiteral("o histórico de reservas do veículo %1").arg(sVeiculo)},
                     [&](int id) {
                       TComandoVeiculo(insercao,
                                       {id, EmpresaReserva(), RevendaReserva(), sVeiculo,
                                        DateTimeToQDateTime(AgoraReserva()), UsuarioReserva(), iHoras, alteracao})
                           .Executa();
                     });
    dmConexao->ComitaTransacao();
  } catch (const std::exception& e) {
    // The failure may have come from IniciaTransacao itself, in which case there is nothing to
    // roll back. The rollback comes before the message, so that the transaction is not held open
    // while the user reads it.
    if (dmConexao->EmTransacao()) dmConexao->RollbackTransacao();
    if (dmGeral)
      dmGeral->MensagemErro(Name(), QStringLiteral("Erro ao incluir Reservas no log de cadastros."), insercao,
                            QString::fromUtf8(e.what()), UsuarioReserva(), EmpresaReserva(), RevendaReserva(),
                            AgoraReserva());
  }
}

// The CRM activity codes and the descriptions the history shows, in the order they are tested.
const struct {
  // Both texts are placed between single quotes in the SQL without escaping, so an apostrophe in
  // an entry would break the statement. A percent sign followed by a digit would be taken as a
  // mark by the later arg calls.
  const char* Codigo;
  const char* Descricao;
} kAtividadesCRM[] = {
    {"ACO", "Acompanhamento"},
    {"AMC", "Cadastro de Cores"},
    {"AMD", "Cadastro de Modelos"},
    {"AMM", "Atualização Marcas e Modelos(usados)"},
    {"AOS", "Ordem de Serviço"},
    {"APR", "Apresentação do Veículo"},
    {"AVA", "Avaliação de Veículo Usado"},
    {"BFT", "Fatura"},
    {"BOK", "Booking"},
    {"BRE", "Venda Perdida"},
    {"CAU", "Cancelamento Entrada Usado"},
    {"CBF", "Cancelamento de Fatura"},
    {"CDV", "Cancelamento de Devolução"},
    {"CES", "Cancelamento de Entrada em Estoque"},
    {"CFP", "Cancelamento de Fatura sem Pedido"},
    {"CHK", "Checklist"},
    {"CIC", "Ciclo Toyota"},
    {"CMC", "Confirmação Cadastro de Cores"},
    {"CMD", "Confirmação Cadastro de Modelos"},
    {"CNP", "Cancelamento de Pedido"},
    {"COS", "Cancelamento da Ordem de Serviço"},
    {"CWS", "Cancelamento de Wholesales"},
    {"DES", "Desistência"},
    {"DEV", "Devolução"},
    {"EBR", "Entrada Busca e Resgate"},
    {"EMP", "Previsão de Emplacamento"},
    {"ENT", "Entrega"},
    {"EST", "Entrada em Estoque"},
    {"ETU", "Entrada Usado"},
    {"FAT", "Previsão de Fatura"},
    {"FAU", "Faturamento de Usados"},
    {"FSP", "Fatura sem Pedido"},
    {"FSR", "Fluxo de Showroom"},
    {"LAF", "Link Avaliação Ficha"},
    {"LAP", "Link Avaliação Pedido"},
    {"LDU", "Link Dados Usado"},
    {"LEA", "Lead Digital"},
    {"MON", "Envio de Monitor"},
    {"NEG", "Negociação"},
    {"PAR", "Parametros de Revalidação Pedido"},
    {"PFO", "Firm Order"},
    {"PNF", "Negócio Fechado"},
    {"PRP", "Pre Paid"},
    {"QUA", "Qualificação"},
    {"RDF", "Ficha Redirecionada"},
    {"REV", "Revalidação de Pedido Fim Order"},
    {"RSB", "Subgrupos TDB(Acessórios)"},
    {"RTD", "Test Drive Recusado"},
    {"RVF", "Ficha Revalidada"},
    {"RVN", "Revalidação de Negócio"},
    {"SNC", "Sincronismo de Fatura"},
    {"STK", "Stock(Aviso de Faturamento)"},
    {"TCO", "Tentativa de Contato"},
    {"TDR", "Test Drive"},
    {"TEA", "Estoque Acessórios"},
    {"TOK", "Token"},
    {"TRF", "Transferencia"},
    {"TVA", "Venda Acessorios"},
    {"UAF", "Unlink Avaliação Ficha"},
    {"UAP", "Unlink Avaliação Pedido"},
    {"UDU", "Unlink Dados Usado"},
    {"UPD", "Update Cancel Wholesales"},
    {"VEI", "Vehicle(Plano Mensal)"},
    {"VER", "Resgate de Ficha"},
    {"RNG", "Redirecionar Negócio"},
    {"CVP", "Colaboração de Vendas e Pós-vendas"},
    {"ISC", "Pesquisa ISC"},
    {"FWP", "Follow Up"},
    {"COE", "Confirmação de Entrega"},
    {"RBV", "Recepção de Boas-vindas"},
    {"LIB", "Liberação do Financeiro"},
    {"CKL", "Checklist de Liberação"},
    {"PBR", "Pesquisa Busca e Resgate"},
    {"HPP", "Hot Para Pedido"},
    {"PH1", "Prospect Para Hot-1"},
    {"PH2", "Prospect Para Hot-2"},
    {"FSB", "Fatura Sem Pedido"},
};

// Only builds the statement; running it is left to the caller. It lists the CRM activities of the
// contacts linked to one ficha, in date order, for the current company and dealership.
QString TdmVeiculo::MontaSQLHistoricoVeiculo(const QString& sPfFicha) {
  // Converted to an integer because it is written into the SQL text and not bound as a parameter,
  // so what enters the statement is a plain number.
  const int ficha = StrToInt(sPfFicha);
  QString atividade = QStringLiteral("case");
  // Adds one branch per entry, such as when CP.COD_ATIVIDADE = 'TDR' then 'Test Drive'. The first
  // match wins, so if a code were listed twice, the later description would not be shown.
  for (const auto& a : kAtividadesCRM)
    atividade += QStringLiteral(" when CP.COD_ATIVIDADE = '%1' then '%2'")
                     .arg(QString::fromUtf8(a.Codigo), QString::fromUtf8(a.Descricao));
  // A code missing from the table is shown as it is, so a new activity appears in the history
  // before it has a description.
  atividade += QStringLiteral(" else CP.COD_ATIVIDADE end as COD_ATIVIDADE");
  // The inner joins leave out activities whose contact form or user does not exist. The marks are
  // filled in order: %1 the case expression, %2 the company, %3 the dealership and %4 the ficha.
  return QStringLiteral(
             "select CP.DTA_PROVIDENCIA, %1, GU.LOGIN, CP.DES_PROVIDENCIA, CFC.DES_FORMA_CONTATO from CAC_PROVIDENCIA "
             "CP inner join CAC_FORMA_CONTATO CFC on CFC.EMPRESA = CP.EMPRESA and CFC.FORMA_CONTATO = CP.FORMA_CONTATO "
             "inner join GER_USUARIO GU on CP.USUARIO = GU.USUARIO where CP.EMPRESA = %2 and CP.REVENDA = %3 and "
             "CP.CONTATO in (select CA.CONTATO from CAC_ATIVIDADE CA where CA.EMPRESA = CP.EMPRESA and CA.REVENDA = "
             "CP.REVENDA and CA.FICHA = %4) and CP.COD_ATIVIDADE is not null order by CP.DTA_PROVIDENCIA")
      .arg(atividade)
      .arg(EmpresaReserva())
      .arg(RevendaReserva())
      .arg(ficha);
}

bool TdmVeiculo::ObrigarLotacao() {
  // Anything but "S" counts as not required, a null parameter included.
  return TComandoVeiculo(
             QStringLiteral("select OBRIGAR_LOTACAO from VEI_PARAMETRO where EMPRESA = :Empresa and REVENDA = :Revenda"),
             {EmpresaReserva(), RevendaReserva()})
             .Escalar()
             .toString() == QLatin1String("S");
}

int TdmVeiculo::Lotacao(const QString& Modelo) {
  // A null or non-numeric value gives 0, so a caller cannot tell a model without a capacity from
  // one with capacity 0.
  return TComandoVeiculo(QStringLiteral("select LOTACAO from VEI_MODELO where EMPRESA = :Empresa and MODELO = :Modelo"),
                         {EmpresaReserva(), Modelo})
      .Escalar()
      .toInt();
}

// Fills two forms of a key. With the key "<COR>" and the content "Azul", "<COR>" becomes "Azul",
// while the sized form "<COR@6@>" becomes "Azul" and two spaces, and "<COR@2@>" becomes "Az".
QString TdmVeiculo::MontaDescricao(const QString& PPalavraChave, const QString& PConteudoTroca,
                                   const QString& PDescricao) {
  QString descricao = PDescricao;
  // An empty key has to leave here: replacing an empty text would insert the content between all
  // characters of the description.
  if (PPalavraChave.isEmpty()) return descricao;
  descricao.replace(PPalavraChave, PConteudoTroca);
  // Drops the key's last character and adds "@", so "<COR>" gives "<COR@", the start of the sized
  // form. The key is therefore expected to end with its closing sign.
  const QString prefixo = PPalavraChave.left(PPalavraChave.size() - 1) + u'@';
  // An occurrence not followed by digits and "@>" is left as it is and the search goes on after
  // it (it would otherwise be found again for ever).
  qsizetype de = 0;
  for (;;) {
    const qsizetype i = descricao.indexOf(prefixo, de);
    if (i < 0) break;
    // Stops after the last digit. The limit of 128 keeps to ASCII digits, since isDigit also
    // accepts those of other scripts.
    qsizetype j = i + prefixo.size();
    while (j < descricao.size() && descricao.at(j).isDigit() && descricao.at(j).unicode() < 128) ++j;
    const QString digitos = descricao.mid(i + prefixo.size(), j - i - prefixo.size());
    if (digitos.isEmpty() || descricao.mid(j, 2) != QLatin1String("@>")) {
      de = i + prefixo.size();
      continue;
    }
    // A width of 0, or one too large for an int, which toInt reads as 0, gives an empty value, so
    // the mark simply disappears from the text.
    const int tamanho = digitos.toInt();
    // Padding on the right and then cutting yields exactly the asked width, whether the content is
    // shorter or longer. The content is trimmed here, unlike in the plain replacement above.
    const QString valor = CompletaEspacosDireita(PConteudoTroca.trimmed(), tamanho).left(tamanho);
    // Replaces all marks of this same width at once, not just the one at i. Marks with another
    // width are left for the next rounds.
    descricao.replace(prefixo + digitos + QStringLiteral("@>"), valor);
    // Nothing before i is left to fill; a value holding the prefix is not filled again.
    de = i + valor.size();
  }
  return descricao;
}

// ---- Forwarders ----

QString TdmVeiculo::BuscaCodigoVeiculo(const QString& PNovoUsado) { return FServidor->BuscaCodigoVeiculo(PNovoUsado); }

// PDescricao is passed on by reference, so a description the server puts there reaches the caller
// along with the returned situation.
QString TdmVeiculo::BuscaSituacaoProposta(int PEmpresa, int PRevenda, int PProposta, QString& PDescricao) {
  return FServidor->BuscaSituacaoProposta(PEmpresa, PRevenda, PProposta, PDescricao);
}

QString TdmVeiculo::BuscaOpcVeiculo(int PEmpresa, const QString& PModelo, const QString& PChassi) {
  return FServidor->BuscaOpcVeiculo(PEmpresa, PModelo, PChassi);
}
