#pragma once
// Base of the form-logic modules: a form keeps its logic out of the form, in a module named
// Tdm + form + Frm that can serve both the desktop form and the web front end; each handler takes
// one parameter object and returns a result derived from TResposta (core/Resposta.h).
//
// The base holds one record-selection component, SelRegistro, whose selection requests are
// routed to the application object, so that a module running behind the web front end hands the
// choice to it.

#include <QString>

#include "platform/rtl/Component.h"

class TSelRegistro;

class TdmModeloPadrao : public TComponent {
 public:
  // Creates SelRegistro with its settings (caption "Selecione um Registro", several rows,
  // numeric key, separators ";" and ",", index 0, not search-only, permission function 0, user
  // 0, language 1), then runs DataModuleCreate.
  explicit TdmModeloPadrao(TComponent* AOwner = nullptr);
  ~TdmModeloPadrao() override;

  TSelRegistro* SelRegistro;

  // Routes SelRegistro's selection requests to the application object.
  void DataModuleCreate();
  // SelRegistro.Execute(false): the selection over the result its search left open.
  bool executeSelecionaRegistro();
  // The keys chosen in SelRegistro.
  QString SelecionadosSelecionaRegistro() const;
};
