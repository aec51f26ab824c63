#pragma once
// The part-code edit control and the sort key of a part code.
//
// TEditadoPeca lays a public part code into a parts group's edit mask with the rules of the
// masked edit of the dealership system's forms: "!" (blanks trimmed), ">" / "<" / "<>" (upper,
// lower, no case change for what follows) and "\" (the next character as literal) are directives;
// "L l A a C c 0 9 #" are input positions (letters, letters or digits, any character, digits,
// digits or signs; capitals required, the others optional); "_" is a literal blank; every other
// character is a literal. After the mask, ";" and a flag ("0": the text holds no literals), ";"
// and the blank character (default "_"). Setting the text fills the input positions in order,
// one character each; positions left over show the blank character.
#include <QString>
#include <QVector>

#include "platform/rtl/Component.h"

class TEditadoPeca : public TComponent {
 public:
  explicit TEditadoPeca(TComponent* AOwner = nullptr);

  void SetaMascara(const QString& Msk);
  const QString& EditMask() const { return FMascara; }
  // The characters of the input positions, in order (with the literals when the mask saves them).
  void SetText(const QString& Texto);
  QString Text() const;
  // The text as shown: literals included, unfilled input positions as the blank character.
  QString EditText() const;

 private:
  struct TPosicao {
    bool Entrada = false;
    QChar Literal;
    int Caixa = 0;  // 1 upper, -1 lower
  };
  QString FMascara;
  QVector<TPosicao> FPosicoes;
  QVector<QChar> FValores;  // one per position; null while unfilled
  bool FSalvaLiterais = true;
  QChar FBranco = u'_';
};

// The sort key of a displayed part code under a group's classification mask: the code without
// "/", reordered by the mask's two-digit positions and coded two digits per character. An empty
// mask gives an empty key.
QString CodigoInvertidoPeca(const QString& ItemEdicao, const QString& MascaraClassificacao);
