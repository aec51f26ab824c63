#pragma once
// The two money roundings of the parts run, kept in one place:
//   ArredondaICMS:     every ICMS value (and the rounded unit bases): 2 decimals, halves up,
//                      through the system's ArredondaValor (82.30 x 0.15 = 12.345 -> 12.35).
//   ArredondaMeioPar:  new costs and the run totals: 2 decimals, halves to even
//                      (value x 100 rounded to the nearest integer, ties to even, / 100:
//                      0.125 -> 0.12, 0.135 -> 0.14).

double ArredondaICMS(double Valor);
double ArredondaMeioPar(double Valor);
