#pragma once
// Helpers of the control tests: a shown and active window to hold the controls, typing one
// key at a time (posted keys run before the next one, as when a person types), and answering
// a modal dialog that the code under test opens.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace ControlesTeste {

// Lets posted events (injected keys, deferred deletes) run.
inline void Processa() {
  for (int i = 0; i < 5; ++i) QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

inline void Digita(QWidget* w, const QString& texto) {
  for (QChar c : texto) {
    QTest::keyClick(w, c.toLatin1());
    Processa();
  }
}

inline void Tecla(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::keyClick(w, key, mods);
  Processa();
}

// Shows the window and waits until it is active, so focus changes reach the controls.
inline bool Ativa(QWidget& janela) {
  janela.show();
  janela.activateWindow();
  return QTest::qWaitForWindowActive(&janela);
}

// Runs acao on the modal dialog of type T once the code under test has opened it (waits for it
// through a few turns of the event loop).
template <class T>
void AoAbrir(std::function<void(T*)> acao, int tentativas = 200) {
  QTimer::singleShot(0, [acao, tentativas] {
    T* d = qobject_cast<T*>(QApplication::activeModalWidget());
    if (d) {
      acao(d);
    } else if (QWidget* outro = QApplication::activeModalWidget()) {
      ADD_FAILURE() << "unexpected modal window " << outro->metaObject()->className();
      outro->close();
    } else if (tentativas > 0) {
      AoAbrir<T>(acao, tentativas - 1);
    } else {
      ADD_FAILURE() << "no modal window opened";
    }
  });
}

}  // namespace ControlesTeste
