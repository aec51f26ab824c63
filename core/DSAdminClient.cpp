/*
 * Refuses to build a proxy without a connection and otherwise only stores the pointer, so the
 * connection must outlive the proxy. The one-argument constructor makes an instance owner.
 */
#include "core/DSAdminClient.h"

#include "platform/rtl/SysUtils.h"

TDSAdminClient::TDSAdminClient(TDBXConnection* ADBXConnection) : TDSAdminClient(ADBXConnection, true) {}

TDSAdminClient::TDSAdminClient(TDBXConnection* ADBXConnection, bool AInstanceOwner)
    : FDBXConnection(ADBXConnection), FInstanceOwner(AInstanceOwner) {
  if (!FDBXConnection)
    throw EDatabaseError(QStringLiteral("Connection cannot be nil.  Make sure the connection has been opened."));
}

TDSAdminClient::~TDSAdminClient() = default;
