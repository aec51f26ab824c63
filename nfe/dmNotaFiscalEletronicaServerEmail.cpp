// The customer's NF-e e-mail addresses.
#include <QLoggingCategory>

#include "nfe/dmNotaFiscalEletronicaServer.h"
#include "platform/data/Field.h"
#include "platform/data/SQLDataSet.h"

namespace {
Q_LOGGING_CATEGORY(lcNfeEmailCliente, "quarn.nfe.email")
}

// Runs two queries one after the other on the module's shared sdsAux, so each is closed before the
// next text is set and whatever was open there is lost. An unknown customer leaves PNomeCliente
// untouched. A std::exception becomes a logged false, so callers see a failed read just as they
// see a customer without addresses.
bool TdmNotaFiscalEletronicaServer::RetornaNomeEmailCliente(int PCliente, QString& PNomeCliente, QString& PEmails,
                                                            QString& PPrimeiroEmail) {
  try {
    sdsAux->Close();
    sdsAux->SetCommandText(
        QStringLiteral("select NOME, E_MAIL_TRABALHO, E_MAIL_CASA from FAT_CLIENTE where CLIENTE = :CLIENTE"));
    sdsAux->ParamByName(QStringLiteral("CLIENTE")).SetAsInteger(PCliente);
    sdsAux->Open();
    QString trabalho, casa;
    if (!sdsAux->IsEmpty()) {
      PNomeCliente = sdsAux->FieldByName(QStringLiteral("NOME"))->AsString();
      trabalho = sdsAux->FieldByName(QStringLiteral("E_MAIL_TRABALHO"))->AsString().trimmed();
      casa = sdsAux->FieldByName(QStringLiteral("E_MAIL_CASA"))->AsString().trimmed();
    }
    sdsAux->Close();
    sdsAux->SetCommandText(
        QStringLiteral("select E_MAIL from FAT_CLIENTE_EMAIL where CLIENTE = :CLIENTE and RECEBE_NFE_XML = 'S'"));
    sdsAux->ParamByName(QStringLiteral("CLIENTE")).SetAsInteger(PCliente);
    sdsAux->Open();
    QStringList extras;
    for (sdsAux->First(); !sdsAux->Eof(); sdsAux->Next()) {
      const QString e = sdsAux->FieldByName(QStringLiteral("E_MAIL"))->AsString().trimmed();
      if (!e.isEmpty()) extras << e;
    }
    sdsAux->Close();
    // Addresses flagged to receive the XML win over the customer record; then work, then home.
    // With extras a@x and b@x the result is "a@x;b@x" and neither record address is used.
    PEmails = !extras.isEmpty() ? extras.join(QLatin1Char(';')) : (!trabalho.isEmpty() ? trabalho : casa);
    if (PEmails.isEmpty()) return false;
    // Takes the text before the first semicolon, a@x in that case.
    PPrimeiroEmail = PEmails.section(QLatin1Char(';'), 0, 0);
    return true;
  } catch (const std::exception& e) {
    sdsAux->Close();
    qCWarning(lcNfeEmailCliente) << "e-mails do cliente" << PCliente << ":" << e.what();
    return false;
  }
}
