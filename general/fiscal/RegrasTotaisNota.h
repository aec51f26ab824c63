#pragma once
// Rules of the invoice totals that the general-functions server applies.

// CALCULAR_IPI of an invoice header: "S" when the IPI of its items adds up to more than 0.001.
inline bool IndicaCalculoIPI(double SomaIPI) { return SomaIPI > 0.001; }
