#include "general/UsuarioExternalLoginFabrica.h"
