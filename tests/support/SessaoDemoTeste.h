#pragma once
// The session of a test on a copy of the demo database: the embedded database with its SYSDBA
// login, company 1, dealership 1, user 1, and today as the processing date.
#include <QDate>
#include <QString>

#include "core/Aplicacao.h"
#include "db/DbCreate.h"
#include "platform/rtl/SysUtils.h"

inline void PreparaSessaoDemo(TAplicacao& apl, const QString& Arquivo) {
  apl.SetBancoDados("INTERBASE");
  apl.SetDataBase(Arquivo);
  apl.SetUsuarioPadraoFirebird(false);
  apl.Segredos().UsuarioFirebird = QStringLiteral("SYSDBA");
  apl.Segredos().SenhaFirebird = TDbCreate::DefaultPassword();
  apl.SetEmpresa(1);
  apl.SetRevenda(1);
  apl.SetUsuario(1);
  apl.SetVersaoBD(QStringLiteral("1"));
  const QDate hoje = QDate::currentDate();
  apl.SetDataProcessamento(EncodeDate(hoje.year(), hoje.month(), hoje.day()));
}
