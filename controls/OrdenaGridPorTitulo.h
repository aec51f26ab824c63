#pragma once
// Ordering of a data grid over a client dataset by a click in its title row: the marker "[*]"
// leaves every title, the dataset is ordered by the clicked column's field (by field + "_ORD"
// when the dataset has such a field, else by "_ORDEMLINHA;" + field when it has "_ORDEMLINHA",
// else by the field; calculated fields are not ordered) and that column's title gets "[*]".
// X and Y are the grid's own coordinates of the click; a click outside the title row, or a grid
// whose dataset is not a client dataset, changes nothing.

class TDBGridQel;

void OrdenaGridPorTitulo(TDBGridQel& Grid, int X, int Y);
