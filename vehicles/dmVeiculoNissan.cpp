// The Nissan e-commerce records: the stock state of a new vehicle (NIS_ECOMMERCE_ESTOQUE) for an
// event, the state of an e-commerce order (NIS_ECOMMERCE_STATUS), and the records of the
// reservations that expire. Every row is written with the sending status "P"; the sending is
// another program's. A read that fails reads as empty, and a row that cannot be written is
// logged: neither is raised to the caller.
#include <QDateTime>
#include <QLoggingCategory>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "vehicles/dmVeiculo.h"
#include "vehicles/dmVeiculoInterno.h"
#include "vehicles/dmVeiculoServer.h"

// Failures caught by LeNissan, AbreNissan and GravaNissan go to this category as warnings. Since
// those helpers do not pass them on, the log is where a missing record can be explained.
Q_LOGGING_CATEGORY(lcVeiculoNissan, "quarn.vehicles.nissan")

using veiculo_interno::TComandoVeiculo;

namespace {

// Indexed directly by the value of TTipoRegistroECommerce when DESC_REGISTRO is filled, with no
// range check. The order must therefore follow the enumeration, and a new event needs its text at
// the matching position: value 0 takes the first text, value 3 the fourth. The literals hold
// accented letters and are decoded as UTF-8 at that point.
const char* const kDescricoesECommerce[] = {
    "Quarn Kovo - Manutenção Proposta - Recepção Veículos",
    "Quarn Kovo - Manutenção Proposta - Cancelamento",
    "Quarn Kovo - Formação de Preço - Inclusão",
    "Quarn Kovo - Manutenção Reserva Veículos - Inclusão",
    "Quarn Kovo - Manutenção Reserva Veículos - Cancelamento",
    "Quarn Kovo - Aprovação Gerencial - Aprovação",
    "Quarn Kovo - Aprovação Gerencial - Rejeição",
    "NissanDI - Atacado - Nfe",
    "NissanDI - Atacado - Cancelamento Nfe",
    "NissanDI - FichaGama",
    "Quarn Kovo - Importa Arquivo de Veículos Faturados (CargaNotaVei)",
    "Quarn Kovo - Manutenção de veículos - Alteração de cadastro",
    "Quarn Kovo - Manutenção de veículos - Cancelamento de Reserva",
    "Quarn Kovo - Ficha Gama - Alteração de cadastro",
    "Quarn Kovo - Recebimento de veículos - Importação",
    "Quarn Kovo - Manutenção Preço ECommerce - Alteração de cadastro",
    "Quarn Kovo - Manutenção Movimento Nota Fiscal - Exclusão",
    "Quarn Kovo - Cancelamento de Reserva automatico através da Manutenção de Veículo",
    "Quarn Kovo - Manutenção de Parâmetros Nissan",
    "Quarn Kovo - Manutenção de Proposta - Inclusão de Reserva",
    "Quarn Kovo - Manutenção Proposta - Troca de Veículo",
};

// Without an application object the company is 0. InserirRegistroECommerce has left before that
// can matter, but InserirRegistroStatus does not test Aplicacao and would write its row under
// company 0.
int EmpresaNissan() { return Aplicacao ? Aplicacao->Empresa() : 0; }
int RevendaNissan() { return Aplicacao ? Aplicacao->Revenda() : 0; }

// Folds an invalid and a null value into empty text, so a missing parameter is simply unequal to
// both "S" and "N". The callers rely on that to choose what a missing parameter means.
QString TextoNissan(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toString() : QString(); }

// The next number of the numbering, inside the caller's transaction when there is one.
int SequenciaNissan(const QString& tabela, const QString& campo) {
  // Without the general module the number is 0 and the callers still try their insert with it.
  if (!dmGeral) return 0;
  if (dmConexao && dmConexao->EmTransacao())
    return dmGeral->BuscaProximoNumeroTran(dmConexao->SQLConnection, EmpresaNissan(), RevendaNissan(), tabela, campo, 1);
  return dmGeral->BuscaProximoNumero(EmpresaNissan(), RevendaNissan(), tabela, campo, 1);
}

// A read that decides a record: a failure is logged and reads as empty (the record's conditions
// then end it silently); never raised to the caller.
QVariant LeNissan(const QString& sql, const QVariantList& valores) {
  // The command is built and run inside the try, so a failure in either step gives an invalid
  // QVariant, which TextoNissan turns into empty text. Exceptions not derived from std::exception
  // still go up.
  try {
    return TComandoVeiculo(sql, valores).Escalar();
  } catch (const std::exception& e) {
    qCWarning(lcVeiculoNissan) << "e-commerce read failed, taken as empty:" << e.what();
    return {};
  }
}

// The same for a read of several columns: the open dataset, or null after a logged failure.
TSQLDataSet* AbreNissan(TComandoVeiculo& leitura) {
  // The pointer refers to what the caller's command opened, so the command has to stay alive while
  // the dataset is read. The null return must be tested apart from IsEmpty: null means the read
  // failed, an empty dataset means there is no such row.
  try {
    return &leitura.Abre();
  } catch (const std::exception& e) {
    qCWarning(lcVeiculoNissan) << "e-commerce read failed, taken as empty:" << e.what();
    return nullptr;
  }
}

// Opens no transaction and rolls none back. When the insert fails inside a transaction of the
// caller, the caller goes on without being told, and that transaction's fate stays with the
// caller.
void GravaNissan(const QString& sql, const QVariantList& valores) {
  try {
    TComandoVeiculo(sql, valores).Executa();
  } catch (const std::exception& e) {
    qCWarning(lcVeiculoNissan) << "e-commerce record not written:" << e.what();
  }
}

}  // namespace

// Leaves early for everything that needs no record, reads the vehicle, derives type, reservation
// type and availability from its state, lets the event override them, and inserts one row. The
// early exits are silent, so a caller cannot tell a skipped vehicle from a recorded one.
void TdmVeiculo::InserirRegistroECommerce(TTipoRegistroECommerce TipoRegistro, const QString& Veiculo) {
  if (!Aplicacao || Aplicacao->Marca() != QLatin1String("NISS") || !dmConexao) return;
  // Here "N" alone switches the record off: a missing row, a null or a failed read lets it go on.
  // RegistraReservasVencidasECommerce is stricter and asks for "S" before it calls this method.
  const QString utiliza = TextoNissan(LeNissan(QStringLiteral("select UTILIZA_ECOMMERCE from NIS_PARAMETRO where "
                                                              "EMPRESA = :Empresa and REVENDA = :Revenda"),
                                               {EmpresaNissan(), RevendaNissan()}));
  if (utiliza == QLatin1String("N")) return;
  bool numero = false;
  // The query binds the code as an integer, so a text such as "12A" ends here without a record.
  // The insert further down uses the text as it was received.
  const int codigo = Veiculo.toInt(&numero);
  if (!numero) return;
  TComandoVeiculo leitura(QStringLiteral("select NOVO_USADO, SITUACAO, CHASSI, MODELO, DISPONIVEL_ECOMMERCE, "
                                         "RESERVADO, DTA_FIM_RESERVA, PRECO_ECOMMERCE, DTA_ENTRADA_ESTOQUE from "
                                         "VEI_VEICULO where EMPRESA = :Empresa and VEICULO = :Veiculo"),
                          {EmpresaNissan(), codigo});
  TSQLDataSet* lido = AbreNissan(leitura);
  if (!lido || lido->IsEmpty()) return;
  TSQLDataSet& v = *lido;
  // Reads from the open dataset through a reference, so it can be used only until v.Close() below.
  // Whatever is needed later is copied into locals first.
  auto campo = [&v](const char* nome) { return v.FieldByName(QLatin1String(nome)); };
  if (campo("NOVO_USADO")->AsString() != QLatin1String("N")) return;
  const QString situacao = campo("SITUACAO")->AsString();
  // This exit comes before the event is looked at, so a vehicle in this situation gets no row even
  // for tTPEMotoNotaExclusao.
  if (situacao == QLatin1String("VE")) return;
  const QString chassi = campo("CHASSI")->AsString();
  const bool bloqueado = campo("DISPONIVEL_ECOMMERCE")->AsString() == QLatin1String("N");
  // Taken once, so that the reservation test, the default entry date and DTA_INCLUSAO all speak of
  // the same instant.
  const QDateTime agora = QDateTime::currentDateTime();
  // A reservation counts while its end has not passed, the end itself included: one that ends at
  // 10:00 still holds at 10:00 and no longer one second later. With no end date it does not count,
  // and the null test comes first so that no empty date is converted.
  const bool reservado = campo("RESERVADO")->AsString() == QLatin1String("S") && !campo("DTA_FIM_RESERVA")->IsNull() &&
                         DateTimeToQDateTime(campo("DTA_FIM_RESERVA")->AsDateTime()) >= agora;
  // The starting point is type 1 with the other two null. A null tipoReserva has a meaning of its
  // own: the column is then left out of the insert.
  QVariant tipo = 1, tipoReserva, disponivel;
  // Blocking is tested before the reservation, so a vehicle that is both blocked and reserved is
  // written with reservation type 2, not 3. Both cases give availability 0.
  if (bloqueado) {
    tipoReserva = 2;
    disponivel = 0;
  } else if (reservado) {
    tipoReserva = 3;
    disponivel = 0;
  } else {
    disponivel = 1;
  }
  // The event now overrides what the vehicle's state gave. Events without a case of their own keep
  // the derived values.
  switch (TipoRegistro) {
    case tTPENDIAT001:
    case tTPENDIAT002:
    case tTPENDIDM001:
      // These events clear all three values, even for a blocked or reserved vehicle. The situation
      // test below can still set the type to 2.
      tipo = tipoReserva = disponivel = QVariant();
      break;
    case tTPECargaNotaVeiculoImportacao:
      tipo = 2;
      break;
    case tTPEMotoNotaExclusao:
      // Fixed values whatever the state of the vehicle. The test after the switch leaves this
      // event out, so that its type 3 cannot be turned into 2.
      tipo = 3;
      tipoReserva = 99;
      disponivel = 0;
      break;
    default:
      break;
  }
  if (TipoRegistro != tTPEMotoNotaExclusao) {
    const QString emTransito = TextoNissan(LeNissan(QStringLiteral("select SITUACAO from VEI_PARAMETRO where "
                                                                   "EMPRESA = :Empresa and REVENDA = :Revenda"),
                                                    {EmpresaNissan(), RevendaNissan()}));
    // The situation must not be empty: otherwise a vehicle without one would equal a parameter
    // that is missing or could not be read, and would wrongly get type 2.
    if (!situacao.isEmpty() && situacao == emTransito) tipo = 2;
  }
  const double preco = campo("PRECO_ECOMMERCE")->IsNull() ? 0.0 : campo("PRECO_ECOMMERCE")->AsFloat();
  // A vehicle with no entry date is written as having entered now, so the column is filled in
  // either case.
  const QDateTime entrada = campo("DTA_ENTRADA_ESTOQUE")->IsNull()
                                ? agora
                                : DateTimeToQDateTime(campo("DTA_ENTRADA_ESTOQUE")->AsDateTime());
  const QString modelo = campo("MODELO")->AsString();
  // All fields of the vehicle have been copied by now, and campo must not be called after this
  // line.
  v.Close();
  // Drawn after the early exits, so a vehicle that gets no record uses up no number.
  const int sequencia = SequenciaNissan(QStringLiteral("NIS_ECOMMERCE_ESTOQUE"), QStringLiteral("SEQUENCIA_EST_ECOM"));
  TComandoVeiculo ficha(QStringLiteral("select COR, ANO_FABRICACAO, ANO_MODELO from OFI_FICHA_SEGUIMENTO where "
                                       "EMPRESA = :Empresa and CHASSI = :Chassi"),
                        {EmpresaNissan(), chassi});
  // These stay null when the chassis has no such row or the read fails. The record is written all
  // the same, without colour and years.
  QVariant cor, anoFabricacao, anoModelo;
  if (TSQLDataSet* f = AbreNissan(ficha)) {
    if (!f->IsEmpty()) {
      cor = f->FieldByName(QStringLiteral("COR"))->Value();
      anoFabricacao = f->FieldByName(QStringLiteral("ANO_FABRICACAO"))->Value();
      anoModelo = f->FieldByName(QStringLiteral("ANO_MODELO"))->Value();
    }
    f->Close();
  }
  // Columns, marks and values are three parallel lists, and a change to one must be made at the
  // same position in the others. STATUS_ENVIO is the exception: its 'P' is a literal in the marks,
  // so 16 columns go with 15 values.
  QString colunas = QStringLiteral(
      "EMPRESA, REVENDA, CHASSI, VEICULO, SEQUENCIA_EST_ECOM, DTA_INCLUSAO, TIPO, DISPONIVEL, STATUS_ENVIO, "
      "PRECO_ECOMMERCE, DTA_ENTRADA_ESTOQUE, EIM, COD_COR, ANO_FABRICACAO, ANO_MODELO, DESC_REGISTRO");
  QString marcas = QStringLiteral(
      ":Empresa, :Revenda, :Chassi, :Veiculo, :Sequencia, :Inclusao, :Tipo, :Disponivel, 'P', :Preco, :Entrada, "
      ":Eim, :Cor, :AnoFabricacao, :AnoModelo, :Descricao");
  // The price is rounded to cents before it is bound: 12345.678 becomes 1234568 and then 12345.68.
  // The model read from the vehicle goes into the EIM column.
  QVariantList valores{EmpresaNissan(), RevendaNissan(), chassi, Veiculo, sequencia, agora, tipo, disponivel,
                       qRound64(preco * 100) / 100.0, entrada, modelo, cor, anoFabricacao, anoModelo,
                       QString::fromUtf8(kDescricoesECommerce[TipoRegistro])};
  // Appended to all three lists together, at the end, so the positions before it do not move. For
  // a free vehicle the column is not named at all.
  if (tipoReserva.isValid()) {
    colunas += QStringLiteral(", TIPO_RESERVA");
    marcas += QStringLiteral(", :TipoReserva");
    valores << tipoReserva;
  }
  GravaNissan(QStringLiteral("insert into NIS_ECOMMERCE_ESTOQUE (%1) values (%2)").arg(colunas, marcas), valores);
  // Lowered once the insert has been tried, even if it failed and was only logged. The early exits
  // above do not reach this line and leave the flag as it was, and so does the event
  // tTPEManutencaoParametros.
  if (TipoRegistro != tTPEManutencaoParametros) bAtualizarECommerceNissan = false;
}

// Writes one order state with the DocuSign contact from the parameters. Unlike
// InserirRegistroECommerce, it tests neither the brand nor UTILIZA_ECOMMERCE, so that choice
// belongs to the caller. The argument is a copy, and the default sending status set below does not
// reach the caller's structure.
void TdmVeiculo::InserirRegistroStatus(TDadosStatus pfDadosStatus) {
  if (!dmConexao) return;
  if (pfDadosStatus.Status_Enviado.isEmpty()) pfDadosStatus.Status_Enviado = QStringLiteral("P");
  TComandoVeiculo parametro(QStringLiteral("select NAME_RESP_DOCUSIGN, EMAIL_RESP_DOCUSIGN, CPF_RESP_DOCUSIGN from "
                                           "NIS_PARAMETRO where EMPRESA = :Empresa and REVENDA = :Revenda"),
                            {EmpresaNissan(), RevendaNissan()});
  TSQLDataSet* p = AbreNissan(parametro);
  // Gets exactly three entries in the order of the loop, because they are bound below by index. A
  // missing row or a failed read gives three empty texts, not nulls. The loop has to run before
  // the dataset is closed.
  QVariantList responsavel;
  for (const char* c : {"NAME_RESP_DOCUSIGN", "EMAIL_RESP_DOCUSIGN", "CPF_RESP_DOCUSIGN"})
    responsavel << (!p || p->IsEmpty() ? QVariant(QString()) : QVariant(p->FieldByName(QLatin1String(c))->AsString()));
  if (p) p->Close();
  const int sequencia = SequenciaNissan(QStringLiteral("NIS_ECOMMERCE_STATUS"), QStringLiteral("SEQUENCIA_STS_ECOM"));
  // An empty number is written as null.
  auto numeroNissan = [](const QString& t) {
    // Spaces around the number are accepted, so " 12 " gives 12. Text that is not a whole number
    // becomes null, just as empty text does, and the row is still written.
    bool ok = false;
    const qlonglong n = t.trimmed().toLongLong(&ok);
    return ok ? QVariant(n) : QVariant();
  };
  QString colunas = QStringLiteral(
      "EMPRESA, REVENDA, ORDER_ID, SEQUENCIA_STS_ECOM, ORDER_STATUS, CONTATO, STATUS_ENVIO, DTA_INCLUSAO, "
      "DESC_REGISTRO, NAME_RESP_DOCUSIGN, EMAIL_RESP_DOCUSIGN, CPF_RESP_DOCUSIGN");
  QString marcas = QStringLiteral(
      ":Empresa, :Revenda, :Ordem, :Sequencia, :Status, :Contato, :Enviado, :Inclusao, :Descricao, :Nome, :Email, "
      ":Cpf");
  // Twelve values in the order of the twelve columns. The order id, the sending status and the
  // message are cut to 255 characters first.
  QVariantList valores{EmpresaNissan(), RevendaNissan(), pfDadosStatus.Order_ID.left(255), sequencia,
                       numeroNissan(pfDadosStatus.Status), numeroNissan(pfDadosStatus.Contato),
                       pfDadosStatus.Status_Enviado.left(255), QDateTime::currentDateTime(),
                       pfDadosStatus.Desc_Mensagem.left(255), responsavel[0], responsavel[1], responsavel[2]};
  // The test is on the text, not on the number: a text that is not a number still adds the column,
  // with null in it.
  if (!pfDadosStatus.NovoContato.isEmpty()) {
    colunas += QStringLiteral(", CONTATO_NOVO");
    marcas += QStringLiteral(", :Novo");
    valores << numeroNissan(pfDadosStatus.NovoContato);
  }
  GravaNissan(QStringLiteral("insert into NIS_ECOMMERCE_STATUS (%1) values (%2)").arg(colunas, marcas), valores);
}

// Works in two passes: it collects the expired reservations and closes the query, then records an
// event for those whose dealership uses e-commerce. If Data is not later than now,
// InserirRegistroECommerce finds these reservations already over, so a vehicle that is not blocked
// is recorded as available although RESERVADO is still 'S'.
void TdmVeiculo::RegistraReservasVencidasECommerce(const QString& Empresa, const QString& Data) {
  // Data has to be in the format DateTimeToStr writes, which is how CancelaReservasVencidas passes
  // it.
  const TDateTime momento = StrToDateTime(Data);
  // The comparison is strict, so a reservation ending exactly at the given moment is not yet
  // picked. The "is null" branch is needed because in SQL a null is neither in nor not in a list,
  // and vehicles without a situation would drop out. Vehicles with a proposal in situation 2 or 5
  // are left out.
  TComandoVeiculo consulta(
      QStringLiteral("select VEI.VEICULO, VEI.REVENDA_ORIGEM, VEI.EMPRESA from VEI_VEICULO VEI join VEI_MODELO VMO on "
                     "VMO.EMPRESA = VEI.EMPRESA and VMO.MODELO = VEI.MODELO join VEI_FAMILIA VFA on VFA.EMPRESA = "
                     "VMO.EMPRESA and VFA.FAMILIA = VMO.FAMILIA where VEI.RESERVADO = 'S' and VEI.DTA_FIM_RESERVA < "
                     ":Momento and VEI.NOVO_USADO = 'N' and VFA.MARCA = 'NISS' and VEI.EMPRESA = :Empresa and "
                     "(VEI.SITUACAO is null or VEI.SITUACAO not in (select VSI.SITUACAO from VEI_SITUACAO VSI where "
                     "VSI.EMPRESA = VEI.EMPRESA and VSI.LOCALIZACAO = 'V')) and not exists (select 1 from "
                     "VEI_PROPOSTA VPR where VPR.EMPRESA = VEI.EMPRESA and VPR.VEICULO = VEI.VEICULO and "
                     "VPR.SITUACAO in ('2', '5')) order by VEI.VEICULO"),
      {DateTimeToQDateTime(momento), Empresa.toInt()});
  TSQLDataSet* lidas = AbreNissan(consulta);
  if (!lidas) return;
  TSQLDataSet& r = *lidas;
  struct TVencida {
    QString Veiculo;
    QVariant Empresa, Revenda;
  };
  // Plain copies, so that the dataset is closed before the loop below starts running its own reads
  // and inserts.
  std::vector<TVencida> vencidas;
  for (r.First(); !r.Eof(); r.Next())
    vencidas.push_back({r.FieldByName(QStringLiteral("VEICULO"))->AsString(),
                        r.FieldByName(QStringLiteral("EMPRESA"))->Value(),
                        r.FieldByName(QStringLiteral("REVENDA_ORIGEM"))->Value()});
  r.Close();
  for (const TVencida& v : vencidas) {
    // The parameter is that of the vehicle's own company and origin dealership, not of the current
    // one. InserirRegistroECommerce then makes its own check for the current dealership.
    const QString utiliza = TextoNissan(LeNissan(QStringLiteral("select UTILIZA_ECOMMERCE from NIS_PARAMETRO where "
                                                                "EMPRESA = :Empresa and REVENDA = :Revenda"),
                                                 {v.Empresa, v.Revenda}));
    if (utiliza == QLatin1String("S")) InserirRegistroECommerce(tTPECancelamentoAutomaticoVeiculo, v.Veiculo);
  }
}

// Runs the after-post handler by hand, without a post, with the flag raised for the time of the
// call. If the dataset does not exist, nothing but the flag changes.
void TdmVeiculo::InserirEcommerceNissan() {
  bAtualizarECommerceNissan = true;
  if (TClientDataSet* mnt = Cds(QStringLiteral("cdsMntVeiculo"))) cdsMntVeiculoAfterPost(*mnt);
  bAtualizarECommerceNissan = false;
}

// The e-commerce records must come before the server's cancellation, because their query looks for
// vehicles still marked as reserved. Both receive the date as the same DateTimeToStr text.
void TdmVeiculo::CancelaReservasVencidas(int PEmpresa, TDateTime PData, const QString& PVeiculo) {
  if (Aplicacao && Aplicacao->Marca() == QLatin1String("NISS"))
    RegistraReservasVencidasECommerce(QString::number(PEmpresa), DateTimeToStr(PData));
  FServidor->CancelaReservasVencidas(PEmpresa, DateTimeToStr(PData), PVeiculo);
}
