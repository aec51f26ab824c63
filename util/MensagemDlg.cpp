/*
 * Forwards message boxes to the dialog service, one with a caption chosen by type, the other with
 * a default button.
 */
#include "util/MensagemDlg.h"

int ExibeMensagemDlg(const QString& Mensagem, TMsgDlgType Tipo, TMsgDlgButtons Botoes, int /*HelpCtx: not used*/) {
  return MessageDlgCaption(DefaultCaption(Tipo), Mensagem, Tipo, Botoes);
}

int ExibeMensagemDlgPadrao(const QString& Mensagem, TMsgDlgType Tipo, TMsgDlgButtons Botoes, TMsgDlgBtn Padrao) {
  return MessageDlgPadrao(Mensagem, Tipo, Botoes, Padrao);
}
