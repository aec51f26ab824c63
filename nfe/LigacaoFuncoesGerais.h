#pragma once
// Connects the NF-e settings, service probe, key query, DANFE print context and SAT sale start
// to the general-functions module pair: its server publishes them under their own names and the
// access-key check of its client then asks the authority for the key's status. The shell calls
// it right after creating the general functions; the calls use the application object and the
// shared connection of the moment they run.

class TdmFuncoesGerais;

void LigaNFeAsFuncoesGerais(TdmFuncoesGerais& Funcoes);
