/*
 * Holds the process's one session record, built on the first call.
 */
#include "general/SessaoGeral.h"

TSessaoGeral& SessaoGeral() {
  static TSessaoGeral sessao;
  return sessao;
}
