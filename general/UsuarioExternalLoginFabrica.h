#pragma once
// The user part of the factory application's sign-in link (same members).
#include "general/UsuarioExternalLogin.h"

class TUsuarioExternalLoginFabrica : public TUsuarioExternalLogin {};
