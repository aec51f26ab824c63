#pragma once
// What the parts-run and the vehicles-run fixtures share: the parameters both start from
// (company 1, dealership 2 in SC, cut-over 01/07/2021, invoice dated 30/06/2021, run started
// 30/06/2021 14:30:05, the files in the fixture's folder) and the reading of the run files.

#include <QDir>
#include <QFile>
#include <QString>

#include "taxswitch/ParametrosApuracao.h"

inline TParametrosApuracao ParametrosApuracaoTeste(const QString& Pasta) {
  TParametrosApuracao p;
  p.Empresa = 1;
  p.Revenda = 2;
  p.BancoDados = "INTERBASE";
  p.UFRevenda = "SC";
  p.DataCorte = EncodeDate(2021, 7, 1);
  p.DataCorteTexto = "01/07/2021";
  p.DataNotaAjuste = EncodeDate(2021, 6, 30);
  p.DataNotaAjusteTexto = "30/06/2021";
  p.Hoje = EncodeDate(2021, 7, 2);
  p.InicioExecucao = EncodeDateTime(2021, 6, 30, 14, 30, 5, 0);
  p.PastaTrabalho = Pasta;
  return p;
}

// A run file as text: the logs in UTF-8, a CSV in windows-1252 (Latin1: the texts of the tests
// are in its Latin-1 part); empty when the file is missing.
inline QString LeArquivoApuracaoTeste(const QString& Pasta, const QString& Nome, bool CSV = false) {
  QFile f(QDir(Pasta).filePath(Nome));
  if (!f.open(QIODevice::ReadOnly)) return QString();
  return CSV ? QString::fromLatin1(f.readAll()) : QString::fromUtf8(f.readAll());
}
