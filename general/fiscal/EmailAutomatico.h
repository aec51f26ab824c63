#pragma once
// The mail settings of the session's dealership and the common sending rule of the automatic
// mail senders (dmFuncoesGeraisServerEmail*.cpp).
#include <QString>
#include <QVariant>

class TMensagemEmail;

namespace emailautomatico {

struct TConfig {
  QString Servidor, Usuario, Senha, Remetente;
  int Porta = 0;
  bool UtilizaSSL = false, RequerTLS = false, Office365 = false;
  int TempoLeitura = 10;
  QVariant UsuarioRetorno;  // null: nobody gets failure notes
  QString NomeFantasia, MensagemNFe, AssuntoNFe;
};

// The agenda set (HOST_EMAIL, ...) or the NF-e set (NFE_SERVIDOR_EMAIL, ...) of GER_REVENDA.
TConfig LeAgenda(int Empresa, int Revenda);
TConfig LeNFe(int Empresa, int Revenda);
// Sends by the Office 365 flag; empty when the server accepted the mail, else the error text
// (the password masked).
QString Envia(const TConfig& c, const TMensagemEmail& m);
// The text without apostrophes.
QString SemApostrofos(QString t);

}  // namespace emailautomatico
