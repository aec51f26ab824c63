#pragma once
// The sign-in link object of the factory application (same members; its user is a
// TUsuarioExternalLoginFabrica).
#include "general/DadosExternalLogin.h"

class TDadosExternalLoginFabrica : public TDadosExternalLogin {
 public:
  TDadosExternalLoginFabrica();
};
