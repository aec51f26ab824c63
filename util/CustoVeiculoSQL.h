#pragma once
// The accounting cost of a vehicle as its invoice movements give it at a date: one text builder
// shared by the vehicle inventory SQL of the general functions and by the vehicle library, so
// that the inventory and the library's CalculaCustoContabil read the same cost. Only Qt Core is
// used here: the vehicle library compiles this file into itself.
#include <QString>

namespace CustoVeiculoSQL {

// "a.EMPRESA = b.EMPRESA and ... a.CONTADOR = b.CONTADOR": the six columns of the note key.
QString ChaveNota(const QString& a, const QString& b);

// The cost of the vehicle VV on its deciding movement MV (header MC) at the date literal D,
// without later adjustments nor services. With despesas the vehicle's expenses that compose the
// accounting cost are added when its formula has an active line that adds to it.
QString CustoMovimento(const QString& D, bool despesas);

// The derived table (VEICULO, VAL_AJUSTE) of the value adjustments of every vehicle up to the
// date: exits raise the cost, entries lower it. ateD is the comparison with the date ("<= D").
QString AjustesAte(const QString& ateD);

}  // namespace CustoVeiculoSQL

namespace CustoVeiculoSQL {

// The notes that count for the stock: alias's company, one of the dealerships (a number list),
// finished, not the "EV" series, not cancelled (MODALIDADE 'C'), dated ateD.
QString NotaDoEstoque(const QString& alias, const QString& empresa, const QString& revendas, const QString& ateD);

// The condition that makes MC the vehicle's deciding note: the newest operation (the original
// one of a re-issued note) among the vehicle's stock notes of those dealerships up to the date,
// value adjustments aside. filtroMC2 is appended inside (" and MC2...." or empty).
QString MovimentoDecisivo(const QString& empresa, const QString& revendas, const QString& ateD,
                          const QString& filtroMC2);

}  // namespace CustoVeiculoSQL

namespace CustoVeiculoSQL {

// The vehicle row of the shared vehicle calculations: every VEI_VEICULO column of the company and
// vehicle (placeholders pEmpresa and pVeiculo, ":Empresa" or "?"), its FORMULA again as
// FORMULA_CUSTEIO, PRECO_PUBLICO (the dealership's model price, else the model's, else 0, plus the
// surcharge of its paint type "S", "M", "P" or "E" taken the same way), every column of its model,
// and ANO_FABRICACAO, ANO_MODELO, PACOTE, PORTAS, TIPO_PINTURA and EDICAO (as EDICAO_MODELO) of
// its chassis record. The model and the chassis record must exist.
QString SQLVeiculo(const QString& pEmpresa, const QString& pVeiculo);

}  // namespace CustoVeiculoSQL
