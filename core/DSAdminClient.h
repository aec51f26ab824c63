#pragma once
// Base of the client-side proxies of server methods: holds the remote-call connection and the
// instance-owner flag (true: objects the server methods hand back are freed by the proxy with the
// command that returned them; false: the caller takes them).

class TDBXConnection;

class TDSAdminClient {
 public:
  // Raises EDatabaseError "Connection cannot be nil.  Make sure the connection has been opened."
  // when there is no connection.
  explicit TDSAdminClient(TDBXConnection* ADBXConnection);
  TDSAdminClient(TDBXConnection* ADBXConnection, bool AInstanceOwner);
  virtual ~TDSAdminClient();
  TDSAdminClient(const TDSAdminClient&) = delete;
  TDSAdminClient& operator=(const TDSAdminClient&) = delete;

  TDBXConnection& DBXConnection() const { return *FDBXConnection; }
  bool InstanceOwner() const { return FInstanceOwner; }

 private:
  TDBXConnection* FDBXConnection;
  bool FInstanceOwner;
};
