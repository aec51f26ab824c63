/*
 * Builds the record-selection component of a form-logic module and connects it to the application
 * object. The constructor configures SelRegistro and then calls DataModuleCreate, which installs
 * the callback; a selection request later passes through it to ExecutaSelRegistroDe, and the
 * chosen keys are read back from SelRegistro.
 */
#include "controls/dmModeloPadrao.h"

#include "controls/SelRegistro.h"
#include "core/Aplicacao.h"

namespace {

// The application object's record selection for the web front end, when it offers one; without
// it (and without an application object) nothing answers and the result is the empty text.
template <class A>
QString ExecutaSelRegistroDe(A* aplicacao, TPropriedadesSelResgistro* pParametros) {
  // The requires tests choose at compile time between passing the pointer and passing the object.
  // They depend on the template parameter, so a branch that does not fit is discarded instead of
  // failing to compile.
  if (!aplicacao || !pParametros) return QString();
  if constexpr (requires { QString(aplicacao->ExecutaSelRegistro(pParametros)); })
    return aplicacao->ExecutaSelRegistro(pParametros);
  else if constexpr (requires { QString(aplicacao->ExecutaSelRegistro(*pParametros)); })
    return aplicacao->ExecutaSelRegistro(*pParametros);
  else
    return QString();
}

}  // namespace

TdmModeloPadrao::TdmModeloPadrao(TComponent* AOwner) : TComponent(AOwner) {
  SelRegistro = new TSelRegistro(this);
  SelRegistro->SetName(QStringLiteral("SelRegistro"));
  SelRegistro->SetCaption(QStringLiteral("Selecione um Registro"));
  SelRegistro->SetMultiplaEscolha(true);
  SelRegistro->SetChaveTipoString(false);
  SelRegistro->SetSeparadorCampos(QStringLiteral(";"));
  SelRegistro->SetSeparadorRegistros(QStringLiteral(","));
  SelRegistro->SetIndice(0);
  SelRegistro->SetSoPesquisa(false);
  SelRegistro->SetFuncaoPermissao(0);
  SelRegistro->SetUsuario(0);
  SelRegistro->SetIdioma(1);
  DataModuleCreate();
}

TdmModeloPadrao::~TdmModeloPadrao() = default;

void TdmModeloPadrao::DataModuleCreate() {
  // Aplicacao is read at each request, not captured here, so the module may be created before the
  // application object.
  SelRegistro->ExecutaSelRegistro = [](TPropriedadesSelResgistro* pParametros) {
    return ExecutaSelRegistroDe(Aplicacao, pParametros);
  };
}

bool TdmModeloPadrao::executeSelecionaRegistro() { return SelRegistro->Execute(false); }

QString TdmModeloPadrao::SelecionadosSelecionaRegistro() const { return SelRegistro->Selecionados(); }
