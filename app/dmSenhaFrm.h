#pragma once
// The logic behind the password-change dialog: the dealership's password policy, and the change
// itself (current password, strength, history, store). The new password is stored and the
// first-access flag cleared in one statement; the history is written only after the store
// succeeded; a refused store, or a history that cannot be written (the previous password then
// goes back), comes back as a message.

#include <QString>
#include <functional>
#include <memory>

#include "core/Resposta.h"
#include "platform/rtl/Component.h"

class TPreparaSenhaResposta : public TResposta {
 public:
  double ForcaSenha = 0;  // 0 none, 1 at least medium, 2 strong
  QString UsaControleSenhas = QStringLiteral("N");
  double NroSenhas = 0;
  double LimiteSenhas = 0;
  QJsonObject ToJson(bool SomenteLinhaDataSet = false) const override;
};

class TTrocaSenha {
 public:
  double ForcaSenha = 0;
  double NroSenhas = 0;
  QString UsaControleSenhas;
  QString SenhaAtual;
  QString SenhaNova;
};

class TTrocaSenhaResposta : public TResposta {
 public:
  bool Ok = false;
  QJsonObject ToJson(bool SomenteLinhaDataSet = false) const override;
};

class TdmSenhaFrm : public TComponent {
 public:
  explicit TdmSenhaFrm(TComponent* AOwner = nullptr);
  ~TdmSenhaFrm() override;

  std::unique_ptr<TPreparaSenhaResposta> PreparaSenha();
  std::unique_ptr<TTrocaSenhaResposta> TrocaSenha(const TTrocaSenha& pTrocaSenha);
  int ForcadaSenhaFrm(const QString& pSenha) const;
  void FinalizaMntSenha();

  // The password history of the general client module: whether the enciphered password is not
  // among the user's last N, and the record of a new one (false: not written; the change is then
  // undone and refused). The main window points them at the general client module; alone they
  // keep no history (the check passes, the record succeeds).
  static std::function<bool(int Usuario, int NroSenhas, const QString& SenhaCifrada)>& VerificaUltimasSenhas();
  static std::function<bool(int Usuario, const QString& SenhaCifrada)>& GravaHistoricoSenha();
};
