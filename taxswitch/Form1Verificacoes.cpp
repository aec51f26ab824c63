// The work form: the checks before a run and the lists of codes they build.
#include "taxswitch/Form1.h"

#include "taxswitch/Form1Interno.h"

// ---- Checks ----

namespace {

// Shared by the parts and the vehicles check, which both refuse a definitive run when no old or
// new tax code is chosen.
const QString kMsgCodTribut = QStringLiteral(
    "É preciso informar códigos de tributação antigos e os seus respectivos códigos novos para poder gerar o "
    "arquivo!");

}  // namespace


// Valor is usable only when this returns true. The limits are inclusive, so 0 and 100 pass. A
// number such as 100.5 is read by NumeroAliquota, fails the range test, and Valor goes back to 0
// so that no caller goes on with it.
bool TForm1::LeAliquota(const QString& Texto, double& Valor) {
  if (!NumeroAliquota(Texto, Valor)) return false;
  if (Valor >= 0 && Valor <= 100) return true;
  Valor = 0;
  return false;
}

// Counts the rows that link the user to the company and dealership typed; one is enough. Without
// an Aplicacao there is no user to look up and the answer is true without a query. A query that
// fails answers false, so a database error denies the link instead of granting it.
bool TForm1::UsuarioVinculadoRevenda() const {
  if (!Aplicacao) return true;
  try {
    TSQLDataSet q;
    q.SetSQLConnection(FConexao->SQLConnection);
    q.SetCommandText(
        QStringLiteral("select count(*) as QTD from GER_USUARIO_REVENDA where USUARIO = :Usuario and EMPRESA = "
                       ":Empresa and REVENDA = :Revenda"));
    // The values go in by position, so their order must follow the order of the names in the
    // command text: user, company, dealership.
    q.Params()[0].SetValue(Aplicacao->Usuario());
    q.Params()[1].SetValue(Empresa());
    q.Params()[2].SetValue(Revenda());
    q.Open();
    const bool vinculado = !q.IsEmpty() && q.FieldByName(QStringLiteral("QTD"))->AsInteger() > 0;
    q.Close();
    return vinculado;
  } catch (const std::exception& e) {
    qCWarning(lcForm1) << "dealerships of the user not read:" << e.what();
    return false;
  }
}

// Runs the checks in the order of the form and stops at the first that fails. Each field check
// shows its message, puts the focus on the field and returns false. The only question to the user
// comes last, so nobody confirms a run that would then be refused. ConfereCodigos may be empty,
// and then the step is skipped.
bool TForm1::ValidaParametros(const std::function<bool()>& ConfereCodigos) {
  const QString aliquota = edtAliquota->text().trimmed();
  double valorAliquota = 0;
  // The rate is read twice to tell two errors apart: text that is no number gets the request to
  // fill it in, while a number out of range, such as 120, passes here and is refused by LeAliquota
  // with the message about the limits.
  if (!NumeroAliquota(aliquota, valorAliquota)) {
    MessageDlg(QStringLiteral("É preciso informar a Alíquota de ICMS!"), mtWarning, mbOKOnly);
    edtAliquota->setFocus();
    return false;
  }
  if (!LeAliquota(aliquota, valorAliquota)) {
    MessageDlg(QStringLiteral("A Alíquota de ICMS deve ser um número entre 0 e 100!"), mtWarning, mbOKOnly);
    edtAliquota->setFocus();
    return false;
  }
  // Transaction type, department and transport mode serve only the adjustment invoice, so a run
  // that is not definitive may leave them empty.
  if (chkGeraDefinitiva->isChecked()) {
    const QVariant transacao = dblckTransacao->KeyValue();
    // Both the typed code and the key of the list must be there: a typed code that selected no
    // entry leaves the key empty and is refused too.
    if (edtCodTransacao->text().trimmed().isEmpty() || transacao.isNull() || transacao.toString().isEmpty()) {
      MessageDlg(QStringLiteral("Atenção, você não informou o Tipo da Transação para gerar a Nota Fiscal de Ajuste de "
                                "Inventário!"),
                 mtError, mbOKOnly);
      edtCodTransacao->setFocus();
      return false;
    }
    if (Chave(dblckDepartamento) == -1) {
      // A dealership without any department of the run's kind offers nothing to choose: that is
      // what the user must know (and register), not that the choice is missing.
      if (!DepartamentoDaRevenda(-1))
        MessageDlg(
            QStringLiteral("Atenção, a Empresa %1 / Revenda %2 não tem Departamento de %3 cadastrado para gerar "
                           "a Nota Fiscal de Ajuste de Inventário! Cadastre um departamento de %3 (identificação "
                           "\"%4\") desta revenda.")
                .arg(Empresa())
                .arg(Revenda())
                .arg(Veiculos() ? QStringLiteral("Veículos") : QStringLiteral("Peças"),
                     Veiculos() ? QStringLiteral("V") : QStringLiteral("B")),
            mtError, mbOKOnly);
      else
        MessageDlg(QStringLiteral(
                       "Atenção, você não informou o Departamento para gerar a Nota Fiscal de Ajuste de Inventário!"),
                   mtError, mbOKOnly);
      dblckDepartamento->setFocus();
      return false;
    }
    // Asks the database whether the chosen department belongs to the company and dealership typed
    // now. DepartamentoDaRevenda also answers false for a given department when its query fails,
    // so an unread table stops the run here.
    if (!DepartamentoDaRevenda(Chave(dblckDepartamento))) {
      MessageDlg(QStringLiteral("Atenção, o Departamento %1 (%2) não é da Empresa %3 / Revenda %4! Escolha um "
                                "departamento desta revenda para gerar a Nota Fiscal de Ajuste de Inventário.")
                     .arg(Chave(dblckDepartamento))
                     .arg(dblckDepartamento->currentText())
                     .arg(Empresa())
                     .arg(Revenda()),
                 mtError, mbOKOnly);
      dblckDepartamento->setFocus();
      return false;
    }
    if (Chave(dblckViaTransporte) == -1) {
      MessageDlg(
          QStringLiteral(
              "Atenção, você não informou a Via de Transporte para gerar a Nota Fiscal de Ajuste de Inventário!"),
          mtError, mbOKOnly);
      dblckViaTransporte->setFocus();
      return false;
    }
  }
  // The codes typed are checked before the user is asked anything.
  if (ConfereCodigos && !ConfereCodigos()) return false;
  // With a test code typed, the question about the fiscal classifications is not asked.
  if (!EdtCodigoTeste->text().trimmed().isEmpty()) return true;
  const QString ncm = edtClassFiscais->text().trimmed();
  // The field's own caption counts as nothing typed, just like an empty text.
  if (ncm.isEmpty() || ncm == QStringLiteral("Classificações Fiscais")) {
    if (MessageDlg(QStringLiteral("Atenção, você não informou as Classificações Fiscais a serem consideradas neste "
                                  "processo!\nConfirma a execução do processo mesmo assim? "),
                   mtConfirmation, mbYesNo) != mrYes)
      return false;
  }
  return true;
}

// Copies the chosen keys into CodTribAnt and CodTribNov from slot Primeiro on, while the combo
// boxes and the log texts are indexed from 0. Every slot in the range is written: a box without a
// choice, or a switch not allowed, gives an empty string, so no code of an earlier run survives.
// Code 0 is a valid choice; only a negative key means none. The result is always true, and the
// callers judge the slots themselves.
bool TForm1::ConfereCodTribut(int Primeiro, int Quantos, TDBLookupComboBox* const* Antigos,
                              TDBLookupComboBox* const* Novos, const QStringList& TextosAntigos,
                              const QStringList& TextosNovos) {
  for (int i = 0; i < Quantos; ++i) {
    const int ka = bPvPodeTrocarCodTribut ? Chave(Antigos[i]) : -1;
    const int kn = bPvPodeTrocarCodTribut ? Chave(Novos[i]) : -1;
    CodTribAnt[Primeiro + i] = ka >= 0 ? QString::number(ka) : QString();
    CodTribNov[Primeiro + i] = kn >= 0 ? QString::number(kn) : QString();
    if (GravaLinhaLog && ka >= 0) GravaLinhaLog(TextosAntigos[i] + CodTribAnt[Primeiro + i]);
    if (GravaLinhaLog && kn >= 0) GravaLinhaLog(TextosNovos[i] + CodTribNov[Primeiro + i]);
  }
  return true;
}

// Slots 0 to 4 take the entry codes and slots 5 to 9 the exit codes, the same split that
// ListaCodTribAntEntrada and ListaCodTribAntSaida rely on. The labels must be appended in that
// order too. One code, old or new, is enough to pass, and it is demanded only in a definitive run
// in which the switch is allowed.
bool TForm1::ConfereCodTributPecas() {
  if (!bPvSoAtualizaCodTributPecas) return true;
  QStringList antigos, novos;
  for (int i = 1; i <= 5; ++i) antigos << QStringLiteral("Código de tributação Entrada Antigo %1 : ").arg(i);
  for (int i = 1; i <= 5; ++i)
    antigos << (i == 3 ? QStringLiteral("Código de tributação Saída Antigo 3: ")
                       : QStringLiteral("Código de tributação Saída Antigo %1 : ").arg(i));
  for (int i = 1; i <= 5; ++i) novos << QStringLiteral("Código de tributação Entrada Novo %1 : ").arg(i);
  for (int i = 1; i <= 5; ++i)
    novos << (i == 1 ? QStringLiteral("Código de tributação Saída Novo 1: ")
                     : QStringLiteral("Código de tributação Saída Novo %1 : ").arg(i));
  ConfereCodTribut(0, 10, LcCodTribAnt.data(), LcCodTribNov.data(), antigos, novos);
  if (chkGeraDefinitiva->isChecked() && bPvPodeTrocarCodTribut) {
    bool algum = false;
    for (int i = 0; i < 10; ++i) algum = algum || !CodTribAnt[i].isEmpty() || !CodTribNov[i].isEmpty();
    if (!algum) {
      MessageDlg(kMsgCodTribut, mtWarning, mbOKOnly);
      return false;
    }
  }
  return true;
}

// Uses slots 0 to 4 of the same arrays as the parts check, so the two kinds overwrite each other
// there. Slots 5 to 9 are not touched.
bool TForm1::ConfereCodTributVeic() {
  if (!bPvSoAtualizaCodTributVeic) return true;
  for (int i = 0; i < 5; ++i) {
    CodTribAnt[i].clear();
    CodTribNov[i].clear();
  }
  QStringList antigos, novos;
  for (int i = 1; i <= 5; ++i) {
    antigos << QStringLiteral("Código de tributação Veic Antigo %1 : ").arg(i);
    novos << QStringLiteral("Código de tributação Veic Novo %1 : ").arg(i);
  }
  // ConfereCodTribut reads this flag to decide whether keys are taken at all, so it is raised for
  // the one call and put back right after; left raised, it would also open the switch for parts.
  const bool pode = bPvPodeTrocarCodTribut;
  bPvPodeTrocarCodTribut = true;  // always allowed for vehicles
  ConfereCodTribut(0, 5, LcCodTribAntVeic.data(), LcCodTribNovVeic.data(), antigos, novos);
  bPvPodeTrocarCodTribut = pode;
  if (chkGeraDefinitiva->isChecked()) {
    bool algum = false;
    for (int i = 0; i < 5; ++i) algum = algum || !CodTribAnt[i].isEmpty() || !CodTribNov[i].isEmpty();
    if (!algum) {
      MessageDlg(kMsgCodTribut, mtWarning, mbOKOnly);
      return false;
    }
  }
  return true;
}

// ---- Lists ----

void TForm1::SeparaClassFiscais() {
  // Cuts the typed codes into lists of at most 1000, one slot each: 2500 codes fill three slots
  // with 1000, 1000 and 500. All slots are cleared first, so that a shorter list leaves nothing of
  // a longer one behind.
  for (QString& s : aPvSelectIn) s.clear();
  const QStringList codigos = edtClassFiscais->text().split(QLatin1Char(','), Qt::SkipEmptyParts);
  int lista = 0;
  QStringList atual;
  for (const QString& c : codigos) {
    const QString t = c.trimmed();
    if (t.isEmpty()) continue;
    atual << t;
    if (atual.size() == 1000) {
      if (lista < 10)
        aPvSelectIn[lista++] = MontaListaIN(atual.join(QLatin1Char(',')), QStringLiteral("Classificações Fiscais"));
      atual.clear();
    }
  }
  if (!atual.isEmpty() && lista < 10)
    aPvSelectIn[lista] = MontaListaIN(atual.join(QLatin1Char(',')), QStringLiteral("Classificações Fiscais"));
}

// Turns a list separated by spaces into one separated by commas, shaping each item by Tipo. "5 7"
// as Transações gives '5','7' in quotes. "10-ABCD" as GRUPOS gives ABC, the three characters after
// the hyphen. "12-ABC" as MARCAS gives '12', the part before it. Items of the last two kinds
// without a hyphen are left out; other kinds pass unchanged.
QString TForm1::MontaListaIN(const QString& Texto, const QString& Tipo) {
  int limite = 1000;
  if (Tipo == QStringLiteral("Transações"))
    limite = 2000;
  else if (Tipo == QStringLiteral("Classificações Fiscais") || Tipo == QLatin1String("CATEGORIA"))
    limite = 8000;
  QStringList itens;
  QString resto = Texto.trimmed();
  while (!resto.isEmpty()) {
    const int b = resto.indexOf(QLatin1Char(' '));
    const QString item = b < 0 ? resto : resto.left(b);
    resto = b < 0 ? QString() : resto.mid(b + 1).trimmed().left(limite);
    if (Tipo == QStringLiteral("Transações")) {
      itens << QStringLiteral("'") + item + QStringLiteral("'");
    } else if (Tipo == QLatin1String("GRUPOS")) {
      const int h = item.indexOf(QLatin1Char('-'));
      if (h >= 0) itens << item.mid(h + 1, 3);
    } else if (Tipo == QLatin1String("MARCAS")) {
      const int h = item.indexOf(QLatin1Char('-'));
      if (h >= 0) itens << QStringLiteral("'") + item.left(h) + QStringLiteral("'");
    } else {
      itens << item;
    }
  }
  return itens.join(QLatin1Char(','));
}

namespace {
// Chosen keys 3 and 7 give "3, 7, -1": the closing -1 takes up the last comma and equals no chosen
// code, since those start at 0. With nothing chosen the result is empty, not "-1".
QString ListaCodigos(const TDBLookupComboBox* const* l, int n) {
  QString s;
  for (int i = 0; i < n; ++i) {
    const int k = Chave(l[i]);
    if (k >= 0) s += QString::number(k) + QStringLiteral(", ");
  }
  return s.isEmpty() ? s : s + QStringLiteral("-1");
}
}  // namespace

QString TForm1::ListaCodTribAntEntrada() const { return ListaCodigos(LcCodTribAnt.data(), 5); }
QString TForm1::ListaCodTribAntSaida() const { return ListaCodigos(LcCodTribAnt.data() + 5, 5); }
QString TForm1::ListaCodTribAntVeic() const { return ListaCodigos(LcCodTribAntVeic.data(), 5); }
