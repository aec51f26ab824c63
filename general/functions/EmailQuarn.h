#pragma once
// The mail object lives in the general library (general/EmailQuarn.h), below the general server
// module that sends the dealership's mail; this header keeps the callers' include.
#include "general/EmailQuarn.h"
