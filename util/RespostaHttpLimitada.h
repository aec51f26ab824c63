#pragma once
// The body of an HTTP reply read as it arrives, within a bound: the one wait of the clients that
// talk to web services synchronously (the caller's thread waits in a local event loop, so a peer
// served by that same thread keeps answering). Header-only: the maker's libraries take it too.
#include <QByteArray>
#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QTimer>

// Waits for Resposta to finish (or TempoLimiteMs to pass, when above 0; the reply is then left
// unfinished for the caller) and appends its body to Corpo. A reply whose body passes Limite, or
// that announces more, is aborted and Corpo emptied: the answer is true.
inline bool LeRespostaHttpLimitada(QNetworkReply* Resposta, qint64 Limite, QByteArray& Corpo,
                                   int TempoLimiteMs = 0) {
  QEventLoop espera;
  QTimer limite;
  bool excedeu = false;
  const auto le = [&] {
    if (excedeu) return;
    bool ok = false;
    const qint64 anunciado = Resposta->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    Corpo += Resposta->readAll();
    if ((ok && anunciado > Limite) || Corpo.size() > Limite) {
      excedeu = true;
      Corpo.clear();
      Resposta->abort();
    }
  };
  QObject::connect(Resposta, &QNetworkReply::metaDataChanged, &espera, le);
  QObject::connect(Resposta, &QIODevice::readyRead, &espera, le);
  QObject::connect(Resposta, &QNetworkReply::finished, &espera, &QEventLoop::quit);
  if (TempoLimiteMs > 0) {
    limite.setSingleShot(true);
    QObject::connect(&limite, &QTimer::timeout, &espera, &QEventLoop::quit);
    limite.start(TempoLimiteMs);
  }
  if (!Resposta->isFinished()) espera.exec();
  if (Resposta->isFinished()) le();
  return excedeu;
}
