#pragma once
// The message dialog the client modules use: Portuguese caption by type ("Confirmação",
// "Aviso", "Erro", "Informação"; a custom box keeps the application's caption) and Portuguese
// buttons, through the dialog service. Returns the modal result of the button pressed.

#include <QString>

#include "platform/ui/Dialogs.h"

int ExibeMensagemDlg(const QString& Mensagem, TMsgDlgType Tipo, TMsgDlgButtons Botoes, int HelpCtx = 0);
// The same box with Padrao as its default button.
int ExibeMensagemDlgPadrao(const QString& Mensagem, TMsgDlgType Tipo, TMsgDlgButtons Botoes, TMsgDlgBtn Padrao);
