#pragma once
// The rows of the component texts (resource string, built-in text, Portuguese text), split by
// family over three sources; TextosComponentes.cpp puts them together.

#include <span>

namespace TextosComponentes {

struct TLinhaTexto {
  const char* Recurso;
  const char* Padrao;     // the built-in text
  const char* Portugues;  // its replacement
};

// Filters, grids, date editors, text-editor menu, report files, printing-dialog buttons
// (TextosComponentes.cpp).
std::span<const TLinhaTexto> LinhasFiltrosGradesEditores();
// Report designer, colours and fills, print-style and print dialogs (TextosComponentesImpressao.cpp).
std::span<const TLinhaTexto> LinhasDesenhoImpressao();
// Printing messages, the preview window and its options, page setup, header and footer texts,
// grid report options, charts, yes/no texts and the empty ones (TextosComponentesVisualizacao.cpp).
std::span<const TLinhaTexto> LinhasVisualizacao();

}  // namespace TextosComponentes
