#pragma once
// Helpers shared by the parts routines (registers, free-discount invoice, web calls, car-maker
// orders, counter, profitability): the session, the connection, the user's message boxes and the
// maker's web API.
#include <QString>
#include <QVariant>
#include <exception>

#include "core/Aplicacao.h"
#include "platform/data/DataSet.h"
#include "platform/ui/Dialogs.h"

class TSQLConnection;

namespace ApoioPeca {

// The session's company, dealership and user (0 without an application).
inline int EmpresaSessao() { return Aplicacao ? Aplicacao->Empresa() : 0; }
inline int RevendaSessao() { return Aplicacao ? Aplicacao->Revenda() : 0; }
inline int UsuarioSessao() { return Aplicacao ? Aplicacao->Usuario() : 0; }
// Gives the field its default when it is null (nothing when the dataset has no such field).
inline void SeNulo(TDataSet& d, const char* campo, const QVariant& valor) {
  TField* f = d.FindField(QString::fromLatin1(campo));
  if (f && f->IsNull()) f->SetValue(valor);
}

// The shared connection of the connection module; EDatabaseError when there is none.
TSQLConnection* Conexao();
// A message box of the application (OK only).
void Mostra(const QString& Texto, TMsgDlgType Tipo);
// The text with every double quote removed (the reply convention of the warehouse routes).
QString SemAspas(QString Texto);
// TAplicacao::APIQuarnKovo + the route.
QString Url(const QString& Rota);
// An authenticated JSON call of the general client module (no memory stream); raises as it.
QString Requisicao(const QString& Url, const QString& Metodo, const QString& Corpo, bool AjustaCodificacao);
// What a failed call received: the server's error body for an error reply, else the failure's own text.
QString TextoDaFalha(const std::exception& e);
// "company.dealership", as the warehouse system knows the dealership.
QString Cliente(int Empresa, int Revenda);

}  // namespace ApoioPeca
