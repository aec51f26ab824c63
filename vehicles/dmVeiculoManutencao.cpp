// The vehicle maintenance record and the vehicle's e-commerce price: for a Nissan dealership on
// the car maker's e-commerce, the price checks against the model's public price ("Ficha Gama")
// and its minimum share, the watch of the fields the platform receives and the stock record
// queued after the post; and the defaults of the vehicle's site-publication rows.
#include <QDateTime>

#include "core/Aplicacao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "vehicles/dmVeiculo.h"
#include "vehicles/dmVeiculoInterno.h"

using veiculo_interno::TComandoVeiculo;

namespace {

// Runs the rules around saving a vehicle and its e-commerce price. Each before-post handler checks
// the price, compares the watched fields with their old values and leaves the outcome in
// bAtualizarECommerceNissan; the matching after-post handler turns that flag into a queued record
// and clears it. Both datasets share the flag, so each before-post starts by resetting it. The
// lookups turn a database error into a default result, and the callers decide what that default
// means. LigaRegrasManutencao attaches the handlers.
int EmpresaManutencao() { return Aplicacao ? Aplicacao->Empresa() : 0; }
bool MarcaNissanManutencao() { return Aplicacao && Aplicacao->Marca() == QLatin1String("NISS"); }

// Missing fields and nulls both become an invalid QVariant, so the queries below bind them as
// having no value.
QVariant ValorManutencao(TDataSet& d, const char* campo) {
  TField* f = d.FindField(QLatin1String(campo));
  return f && !f->IsNull() ? f->Value() : QVariant();
}

// Whether the field's value differs from its first one (two nulls are equal, a null differs
// from any value).
bool MudouManutencao(TDataSet& d, const char* campo) {
  // A field the dataset does not have counts as unchanged. Going from null to 50000 compares true
  // with false and reports a change.
  TField* f = d.FindField(QLatin1String(campo));
  if (!f) return false;
  const QVariant antigo = f->OldValue();
  const bool antigoNulo = !antigo.isValid() || antigo.isNull();
  if (antigoNulo || f->IsNull()) return antigoNulo != f->IsNull();
  return antigo != f->Value();
}

// The dealership's e-commerce price parameters: -1 and empty text without a row.
struct TParametroPrecoECommerce {
  double Percentual = -1;
  QString Envia;
};

// If the read fails, the defaults come back: Envia is then empty and VerificaPrecoECommerce
// returns without checking anything.
TParametroPrecoECommerce LeParametroPrecoECommerce() {
  TParametroPrecoECommerce p;
  try {
    TComandoVeiculo c(QStringLiteral("select PERC_MIN_PRECO_ECOMMERCE, ENVIA_PRECO_ECOMMERCE from NIS_PARAMETRO where "
                                     "EMPRESA = :Empresa and REVENDA = :Revenda"),
                      {EmpresaManutencao(), Aplicacao ? Aplicacao->Revenda() : 0});
    TSQLDataSet& ds = c.Abre();
    if (!ds.IsEmpty()) {
      p.Percentual = ds.Fields()[0]->IsNull() ? -1 : ds.Fields()[0]->AsFloat();
      p.Envia = ds.Fields()[1]->AsString();
    }
  } catch (const std::exception&) {
    p = TParametroPrecoECommerce();
  }
  return p;
}

}  // namespace

// Finds the public price for a model and colour, taking the model and manufacturing years from the
// service record with the same chassis. It returns -1 when no row matches, when the price is null
// or when the query fails. The vehicle must already be stored, even with ModeloEditado, because
// the query starts from its VEI_VEICULO row.
double TdmVeiculo::BuscaPrecoFichaGama(TDataSet& DataSet, bool ModeloEditado) {
  // The model and colour being edited, or those stored in the vehicle row.
  const QString modelo = ModeloEditado ? QStringLiteral(":Modelo") : QStringLiteral("VEI.MODELO");
  const QString cor = ModeloEditado ? QStringLiteral(":Cor") : QStringLiteral("VEI.COR");
  QVariantList valores;
  // Values are bound by position. The model and colour markers stand in the join, ahead of the
  // where clause, so they have to be added before the company and chassis.
  if (ModeloEditado) valores << ValorManutencao(DataSet, "MODELO") << ValorManutencao(DataSet, "COR");
  valores << EmpresaManutencao() << ValorManutencao(DataSet, "CHASSI");
  try {
    const QVariant v =
        TComandoVeiculo(QStringLiteral("select first 1 VMC.PRECO_PUBLICO from VEI_VEICULO VEI join OFI_FICHA_SEGUIMENTO "
                                       "FSE on FSE.CHASSI = VEI.CHASSI join VEI_MODELO_COR VMC on VMC.EMPRESA = "
                                       "VEI.EMPRESA and VMC.MODELO = %1 and VMC.COR = %2 and VMC.ANO_MODELO = "
                                       "FSE.ANO_MODELO and VMC.ANO_FABRICACAO = FSE.ANO_FABRICACAO where VEI.EMPRESA = "
                                       ":Empresa and VEI.CHASSI = :Chassi")
                            .arg(modelo, cor),
                        valores)
            .Escalar();
    return v.isValid() ? v.toDouble() : -1;
  } catch (const std::exception&) {
    return -1;
  }
}

// Reads the brand from the family of the stored model, not from the session. A vehicle not yet
// stored finds no row and gives false, as does a failed query.
bool TdmVeiculo::VeiculoMarcaNissan(TDataSet& DataSet) {
  try {
    return TComandoVeiculo(QStringLiteral("select VFA.MARCA from VEI_VEICULO VEI join VEI_MODELO VMO on VMO.EMPRESA = "
                                          "VEI.EMPRESA and VMO.MODELO = VEI.MODELO join OFI_MODELO_SERVICO OMS on "
                                          "OMS.EMPRESA = VMO.EMPRESA and OMS.MODELO_SERVICO = VMO.MODELO_SERVICO join "
                                          "VEI_FAMILIA VFA on VFA.EMPRESA = VMO.EMPRESA and VFA.FAMILIA = VMO.FAMILIA "
                                          "where VEI.EMPRESA = :Empresa and VEI.VEICULO = :Veiculo"),
                           {EmpresaManutencao(), ValorManutencao(DataSet, "VEICULO")})
               .Escalar()
               .toString() == QLatin1String("NISS");
  } catch (const std::exception&) {
    return false;
  }
}

// The price rules shared by the two before-posts: a missing public price or a price under the
// minimum refuses the post; a price over the public price is told and goes on.
void TdmVeiculo::VerificaPrecoECommerce(TDataSet& DataSet, bool ModeloEditado) {
  const TParametroPrecoECommerce parametro = LeParametroPrecoECommerce();
  if (parametro.Envia != QLatin1String("S")) return;
  const double publico = BuscaPrecoFichaGama(DataSet, ModeloEditado);
  // With a public price of 80000 and a percentage of 90 the minimum is 72000. A null percentage
  // arrives as -1 and makes the minimum -800, which no price of zero or more falls below.
  const double minimo = publico / 100 * parametro.Percentual;
  const double preco = DataSet.FieldByName(QStringLiteral("PRECO_ECOMMERCE"))->AsFloat();
  // -1 is returned as a literal, so the exact comparison holds. It has to be tested before the
  // other two, which would otherwise work with a price that does not exist.
  if (publico == -1) {
    MessageDlg(QStringLiteral("Atenção: Veículo não possui Ficha Gama cadastrada."), mtWarning, MsgButtons({mbOK}));
    Abort();
  }
  // A price equal to the minimum is accepted, just as one equal to the public price passes the
  // next test without a message.
  if (preco < minimo) {
    MessageDlg(QStringLiteral("O Preço E-Commerce Nissan não pode ser menor que o valor minímo definido [%1].")
                   .arg(FormatFloat(QStringLiteral("###,###,##0.00"), minimo)),
               mtWarning, MsgButtons({mbOK}));
    Abort();
  }
  if (preco > publico)
    MessageDlg(QStringLiteral("Atenção: O Preço E-Commerce Nissan informado é maior que o valor da Ficha Gama do "
                              "veículo [%1].")
                   .arg(FormatFloat(QStringLiteral("###,###,##0.00"), publico)),
               mtInformation, MsgButtons({mbOK}));
}

void TdmVeiculo::cdsMntVeiculoBeforePost(TDataSet& DataSet) {
  // Reset before any check, so that a flag left by an earlier or refused post cannot queue a
  // record for this one.
  bAtualizarECommerceNissan = false;
  if (MarcaNissanManutencao() && bUtilizaECommerceNissan &&
      DataSet.FieldByName(QStringLiteral("NOVO_USADO"))->AsString() == QLatin1String("N") &&
      VeiculoMarcaNissan(DataSet)) {
    // Every refusal is explained, the first of the session too; the member stays as the
    // screens read it.
    try {
      // Passing true prices the model and colour now in the row, which may differ from the stored
      // ones.
      VerificaPrecoECommerce(DataSet, true);
    } catch (...) {
      bExibirECommerceNissan = true;
      throw;
    }
    bExibirECommerceNissan = true;
    for (const char* campo : {"PRECO_ECOMMERCE", "SITUACAO", "CHASSI", "COR", "MODELO", "DISPONIVEL_ECOMMERCE",
                              "RESERVADO", "CLIENTE_RESERVA", "VENDEDOR_RESERVA", "DTA_RESERVA", "DTA_FIM_RESERVA",
                              "OBSERVACAO_RESERVA", "TIPO_RESERVA"})
      if (MudouManutencao(DataSet, campo)) bAtualizarECommerceNissan = true;
  }
  // Runs for every brand, and only after the price rules have passed, so a refused post does not
  // reach the audit.
  AuditaPost(DataSet, QStringLiteral("VEI_VEICULO"), {QStringLiteral("EMPRESA"), QStringLiteral("VEICULO")});
  bExibirECommerceNissan = true;
}

void TdmVeiculo::cdsMntVeiculoAfterPost(TDataSet& DataSet) {
  cdsPadraoAfterPost(DataSet);
  if (!MarcaNissanManutencao()) return;
  const QString veiculo = DataSet.FieldByName(QStringLiteral("VEICULO"))->AsString();
  // A cancelled reservation takes precedence and does not depend on bUtilizaECommerceNissan. At
  // most one record is queued per post; a change flag left set here is reset by the next
  // before-post.
  if (bCancelamentoReserva) {
    InserirRegistroECommerce(tTPEManutencaoVeiculoCancelamentoReserva, veiculo);
    bCancelamentoReserva = false;
  } else if (bUtilizaECommerceNissan && bAtualizarECommerceNissan) {
    InserirRegistroECommerce(tTPEManutencaoVeiculoAlteracaoCampos, veiculo);
    bAtualizarECommerceNissan = false;
  }
}

// Shorter than the maintenance rule: it neither asks for the vehicle's own brand nor calls
// AuditaPost, and it watches only the two fields below.
void TdmVeiculo::cdsMntVeiculoECommerceBeforePost(TDataSet& DataSet) {
  bAtualizarECommerceNissan = false;
  if (!MarcaNissanManutencao() || !bUtilizaECommerceNissan) return;
  if (DataSet.FieldByName(QStringLiteral("NOVO_USADO"))->AsString() != QLatin1String("N")) return;
  // Passing false prices the model and colour stored with the vehicle, so this row does not have
  // to supply them.
  VerificaPrecoECommerce(DataSet, false);
  for (const char* campo : {"PRECO_ECOMMERCE", "DISPONIVEL_ECOMMERCE"})
    if (MudouManutencao(DataSet, campo)) bAtualizarECommerceNissan = true;
}

void TdmVeiculo::cdsMntVeiculoECommerceAfterPost(TDataSet& DataSet) {
  cdsPadraoAfterPost(DataSet);
  if (MarcaNissanManutencao() && bUtilizaECommerceNissan && bAtualizarECommerceNissan) {
    // The flag is cleared only after the record is queued, so an exception from the insertion
    // leaves it set.
    InserirRegistroECommerce(tTPEManutencaoPrecoAlteracaoCampos, DataSet.FieldByName(QStringLiteral("VEICULO"))->AsString());
    bAtualizarECommerceNissan = false;
  }
}

void TdmVeiculo::cdsSiteAfterInsert(TDataSet& DataSet) {
  DataSet.FieldByName(QStringLiteral("EMPRESA"))->SetAsInteger(EmpresaManutencao());
  DataSet.FieldByName(QStringLiteral("DATA_HORA"))->SetAsDateTime(Now());
  TClientDataSet* mnt = Cds(QStringLiteral("cdsMntVeiculo"));
  // The new row belongs to the vehicle open in maintenance. If that dataset is closed or empty,
  // VEICULO is left without a value.
  DataSet.FieldByName(QStringLiteral("VEICULO"))
      ->SetValue(mnt && mnt->Active() && !mnt->IsEmpty() ? mnt->FieldByName(QStringLiteral("VEICULO"))->Value()
                                                         : QVariant());
  DataSet.FieldByName(QStringLiteral("USUARIO"))->SetAsInteger(Aplicacao ? Aplicacao->Usuario() : 0);
}

// Each before-post must be attached together with its after-post, since the first only sets the
// flag and the second does the queuing. These assignments replace handlers set earlier on the same
// events.
void TdmVeiculo::LigaRegrasManutencao() {
  TClientDataSet* mnt = Cds(QStringLiteral("cdsMntVeiculo"));
  mnt->BeforePost = [this](TDataSet& d) { cdsMntVeiculoBeforePost(d); };
  mnt->AfterPost = [this](TDataSet& d) { cdsMntVeiculoAfterPost(d); };
  TClientDataSet* ecom = Cds(QStringLiteral("cdsMntVeiculoECommerce"));
  ecom->BeforePost = [this](TDataSet& d) { cdsMntVeiculoECommerceBeforePost(d); };
  ecom->AfterPost = [this](TDataSet& d) { cdsMntVeiculoECommerceAfterPost(d); };
  Cds(QStringLiteral("cdsSite"))->AfterInsert = [this](TDataSet& d) { cdsSiteAfterInsert(d); };
}
