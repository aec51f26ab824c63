/*
 * Swaps the user made by the base constructor for the factory type.
 */
#include "general/DadosExternalLoginFabrica.h"

#include "general/UsuarioExternalLoginFabrica.h"

TDadosExternalLoginFabrica::TDadosExternalLoginFabrica() { user = std::make_unique<TUsuarioExternalLoginFabrica>(); }
