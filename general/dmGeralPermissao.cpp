// TdmGeral: menu and function permissions, transaction rights, approvals and the minimum
// profitability of a user. Menu and function rights come once per user from the server module
// into local caches; the other questions read the database each time, with bound values.
//
// A right is granted only by an answer that was read: an error while checking denies.
#include <QLoggingCategory>
#include <QStringList>
#include <cmath>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeral.h"
#include "general/dmGeralServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/ui/Dialogs.h"
#include "util/MensagemDlg.h"

// Answers whether a user may open a menu, run a function, issue a transaction or go ahead on an
// approval, and which minimum profitability applies. Menu and function rights sit in in-memory
// datasets, each with an owner id telling whose rows it holds; a failed load resets that owner, so
// the next question reads again. The other questions reach the database through ConsultaPermissao
// or ListasTransacoes. Some methods turn an exception into a refusal and others let it reach the
// caller, so a new caller must know which kind it uses. The BeforePost handlers complete the keys
// of approval rows.
Q_LOGGING_CATEGORY(lcGeralPermissao, "quarn.general.permissao")

namespace {

constexpr auto kIndiceChave = "IDX_CHAVE";

QString TextoErro(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The codes of a blank-separated list: cut at each blank, the rest trimmed before the next cut.
QStringList SeparaCodigos(const QString& lista) {
  // Trimming the rest after each cut keeps runs of blanks from producing empty codes: "V21  G10 "
  // gives V21, then the rest " G10" becomes G10. A blank list gives an empty result.
  QStringList codigos;
  QString resto = lista.trimmed();
  while (!resto.isEmpty()) {
    const int pos = resto.indexOf(QLatin1Char(' '));
    if (pos < 0) {
      codigos << resto;
      break;
    }
    codigos << resto.left(pos);
    resto = resto.mid(pos + 1).trimmed();
  }
  return codigos;
}

// Rebuilds the one index a cache uses. It runs after each load, once the dataset is active.
void RecriaIndice(TClientDataSet& cds, const QString& campos, TIndexOptions opcoes) {
  if (cds.IndexNames().contains(QLatin1String(kIndiceChave))) {
    // The ordering is cleared first so that the index is not in use when it is deleted.
    cds.SetIndexFieldNames(QString());
    cds.DeleteIndex(QLatin1String(kIndiceChave));
  }
  cds.AddIndex(QLatin1String(kIndiceChave), campos, opcoes);
  cds.SetIndexName(QLatin1String(kIndiceChave));
}

}  // namespace

// ---------------------------------------------------------------- datasets of the area

TClientDataSet* TdmGeral::DataSetPermissao(const QString& nome) {
  // Finds the dataset by name or creates it, owned by this module, so repeated calls with one name
  // share the same cache.
  if (auto* cds = FindComponentAs<TClientDataSet>(nome)) return cds;
  auto* cds = new TClientDataSet(this);
  cds->SetName(nome);
  return cds;
}

void TdmGeral::CriaDataSetsPermissao() {
  DataSetPermissao(QStringLiteral("cdsPermissaoMenuA"));
  DataSetPermissao(QStringLiteral("cdsPermissaoMenuB"));
  DataSetPermissao(QStringLiteral("cdsPermissaoFuncao"));
  const auto liga = [this](const QString& nome, bool manutencao) {
    auto* cds = FindComponentAs<TClientDataSet>(nome);
    if (!cds) return;
    auto anterior = cds->BeforePost;
    // Wraps the handler already present instead of replacing it. The defaults run first, so the
    // earlier handler sees the keys filled in.
    cds->BeforePost = [this, manutencao, anterior](TDataSet& ds) {
      if (manutencao)
        cdsMntAprovacaoBeforePost(ds);
      else
        cdsAprovacaoBeforePost(ds);
      if (anterior) anterior(ds);
    };
  };
  // A second pass would capture the wrapper itself as the earlier handler and run the defaults
  // twice. The flag also means that the four approval datasets must exist at the first call, since
  // a name not found is skipped.
  if (bPvHandlersAprovacao) return;  // attached once
  bPvHandlersAprovacao = true;
  liga(QStringLiteral("cdsAprovacao"), false);
  liga(QStringLiteral("cdsAprovacoes"), false);
  liga(QStringLiteral("cdsConAprovacao"), false);
  liga(QStringLiteral("cdsMntAprovacao"), true);
}

// Runs one query through the server module's dspAux provider and hands the open dataset to the
// caller, who owns it. A missing module or provider and a failed open all throw; none is reported
// as an empty result.
std::unique_ptr<TClientDataSet> TdmGeral::ConsultaPermissao(const QString& sql, const QVariantList& valores) {
  if (!dmGeralServer) throw EDatabaseError(QStringLiteral("Módulo servidor geral não criado."));
  auto* dsp = dmGeralServer->FindComponentAs<TDataSetProvider>(QStringLiteral("dspAux"));
  if (!dsp) throw EDatabaseError(QStringLiteral("Provedor dspAux não encontrado."));
  auto cds = std::make_unique<TClientDataSet>();
  cds->SetProvider(dsp);
  cds->SetCommandText(sql);
  QStringList nomes;
  TParams lidos;
  lidos.ParseSQL(sql, false, &nomes);
  int i = 0;
  for (const QString& nome : nomes) {
    // A name that already has a parameter takes no further value, so the list needs one value per
    // distinct name, in order of first appearance. With :Empresa, :Revenda, :Empresa two values
    // are enough.
    if (cds->Params().FindParam(nome)) continue;
    const QVariant v = valores.value(i++);
    // Types outside the switch, text included, are bound as strings, as is a value missing from
    // the end of the list.
    TFieldType tipo = ftString;
    switch (v.typeId()) {
      case QMetaType::Int:
        tipo = ftInteger;
        break;
      case QMetaType::Double:
        tipo = ftFloat;
        break;
      case QMetaType::QDate:
        tipo = ftDate;
        break;
      case QMetaType::QDateTime:
        tipo = ftTimeStamp;
        break;
      default:
        break;
    }
    cds->Params().CreateParam(tipo, nome).SetValue(v);
  }
  cds->Open();
  return cds;
}

// ---------------------------------------------------------------- menus and functions

bool TdmGeral::CarregaCacheMenu(TClientDataSet& cache, int& donoCache, TClientDataSet& outro, int donoOutro,
                                const QString& campos, unsigned opcoes) {
  const int usuario = Aplicacao->Usuario();
  // An empty cache does not count as loaded, so a user without menu rows is read again at each
  // question.
  if (cache.Active() && !cache.IsEmpty() && donoCache == usuario) return true;
  // The owner is dropped before the load; if that throws, old rows cannot pass for the new user's.
  donoCache = -1;
  // Both menu caches hold the same rows under different indexes, so the second one to be filled
  // copies the first and saves a server call. The copy needs the other cache to belong to this
  // same user.
  if (outro.Active() && !outro.IsEmpty() && donoOutro == usuario && iPvUsuarioMenu == usuario) {
    cache.SetData(outro.Data());
  } else {
    iPvUsuarioMenu = usuario;
    cache.SetData(dmGeralServer->PermissaoMenuA(usuario));
  }
  if (!cache.Active()) cache.CreateDataSet();
  // The owner is set before the index is built. If RecriaIndice throws, the catch in PermissaoMenu
  // sets it back to -1.
  donoCache = usuario;
  RecriaIndice(cache, campos, opcoes);
  return true;
}

// Asks whether the user has the menu in at least one company and dealership. The index is not
// unique because a menu held at two dealerships has two rows with the same MENU.
bool TdmGeral::PermissaoMenu(int TagMenu) {
  if (!Aplicacao || !dmGeralServer) return false;
  try {
    TClientDataSet& A = *DataSetPermissao(QStringLiteral("cdsPermissaoMenuA"));
    TClientDataSet& B = *DataSetPermissao(QStringLiteral("cdsPermissaoMenuB"));
    CarregaCacheMenu(A, iPvUsuarioMenuA, B, iPvUsuarioMenuB, QStringLiteral("MENU"), 0);
    // Group 0 has every menu, but the test comes after the load, so an error there denies this
    // group as well.
    if (Aplicacao->GrupoUsu() == 0) return true;
    int posicao = 0;
    if (Aplicacao->LstMenuSempreVisivel.Find(TagMenu, posicao)) return true;
    return A.Locate(QStringLiteral("MENU"), QVariant(TagMenu));
  } catch (const std::exception& e) {
    qCWarning(lcGeralPermissao) << "PermissaoMenu" << TagMenu << "negada por erro:" << TextoErro(e);
    iPvUsuarioMenuA = -1;
    return false;
  }
}

// The same question for one company and dealership. It uses cache B, whose unique index covers all
// three columns, so a right held elsewhere does not count.
bool TdmGeral::PermissaoMenu(int TagMenu, int empresa, int revenda) {
  if (!Aplicacao || !dmGeralServer) return false;
  try {
    TClientDataSet& A = *DataSetPermissao(QStringLiteral("cdsPermissaoMenuA"));
    TClientDataSet& B = *DataSetPermissao(QStringLiteral("cdsPermissaoMenuB"));
    CarregaCacheMenu(B, iPvUsuarioMenuB, A, iPvUsuarioMenuA, QStringLiteral("MENU;EMPRESA;REVENDA"),
                     ixPrimary | ixUnique);
    if (Aplicacao->GrupoUsu() == 0) return true;
    int posicao = 0;
    if (Aplicacao->LstMenuSempreVisivel.Find(TagMenu, posicao)) return true;
    return B.Locate(QStringLiteral("MENU;EMPRESA;REVENDA"), QVariantList{TagMenu, empresa, revenda});
  } catch (const std::exception& e) {
    qCWarning(lcGeralPermissao) << "PermissaoMenu" << TagMenu << empresa << revenda
                                << "negada por erro:" << TextoErro(e);
    iPvUsuarioMenuB = -1;
    return false;
  }
}

// The user comes as an argument and need not be the logged-in one. There is one function cache for
// all users, so asking for user 7, then 9, then 7 loads it three times.
bool TdmGeral::PermissaoFuncao(int PUsuario, int PFuncao) {
  if (!dmGeralServer) return false;
  try {
    TClientDataSet& F = *DataSetPermissao(QStringLiteral("cdsPermissaoFuncao"));
    if (!F.Active() || F.IsEmpty() || PUsuario != iPvUsuarioFuncao) {
      // Cleared before the load for the same reason as in CarregaCacheMenu: a throw must not leave
      // an owner beside rows that are not theirs.
      iPvUsuarioFuncao = -1;
      F.SetData(dmGeralServer->PermissaoFuncaoA(PUsuario));
      if (!F.Active()) F.CreateDataSet();
      iPvUsuarioFuncao = PUsuario;
      RecriaIndice(F, QStringLiteral("FUNCAO"), 0);
    }
    if (PUsuario == 0) return true;
    return F.Locate(QStringLiteral("FUNCAO"), QVariant(PFuncao));
  } catch (const std::exception& e) {
    qCWarning(lcGeralPermissao) << "PermissaoFuncao" << PUsuario << PFuncao << "negada por erro:" << TextoErro(e);
    iPvUsuarioFuncao = -1;
    return false;
  }
}

// Records the opening of a menu. A failed insert goes to the log at information level and does not
// stop the user from entering.
void TdmGeral::GravaLogAcessoMenu(int Menu) {
  if (!Aplicacao || !dmConexao) return;
  TSQLDataSet sdsLogMenu;
  try {
    sdsLogMenu.SetSQLConnection(dmConexao->SQLConnection);
    sdsLogMenu.SetCommandText(
        QStringLiteral("insert into GER_LOG_ACESSO_MENU (USUARIO, EMPRESA, REVENDA, MENU, DATAHORA_ACESSO) "
                       "values (:Usuario, :Empresa, :Revenda, :Menu, :DataHora)"));
    sdsLogMenu.ParamByName(QStringLiteral("Usuario")).SetAsInteger(Aplicacao->Usuario());
    sdsLogMenu.ParamByName(QStringLiteral("Empresa")).SetAsInteger(Aplicacao->Empresa());
    sdsLogMenu.ParamByName(QStringLiteral("Revenda")).SetAsInteger(Aplicacao->Revenda());
    sdsLogMenu.ParamByName(QStringLiteral("Menu")).SetAsInteger(Menu);
    sdsLogMenu.ParamByName(QStringLiteral("DataHora")).SetAsDateTime(Aplicacao->DataHora(false, true));
    sdsLogMenu.ExecSQL();
  } catch (const std::exception& e) {
    qCInfo(lcGeralPermissao) << "Acesso ao menu" << Menu << "não registrado:" << TextoErro(e);
  }
  sdsLogMenu.Close();
}

// ---------------------------------------------------------------- transaction rights

void TdmGeral::ListasTransacoes(int piUsuario, bool& achou, QString& permitidas) {
  // Reads the transaction list that applies to a user. achou stays false when the user does not
  // exist or when both the user's and the group's lists are null; errors throw, so they cannot be
  // mistaken for that case.
  achou = false;
  permitidas.clear();
  if (!dmConexao) throw EDatabaseError(QStringLiteral("Conexão não criada."));
  // The user code is an integer: written as a plain number.
  const QString sql = QStringLiteral(
                          "select U.TRANSACOES_EMITIR_NOTA as TRANS_USUARIO, G.TRANSACOES_EMITIR_NOTA as TRANS_GRUPO "
                          "from GER_USUARIO U left join GER_GRUPO G on G.GRUPO = U.GRUPO "
                          "where U.USUARIO = %1 and (U.TRANSACOES_EMITIR_NOTA is not null or "
                          "G.TRANSACOES_EMITIR_NOTA is not null)")
                          .arg(piUsuario);
  TClientDataSet* cds = nullptr;
  const bool ok = dmConexao->RetornaDataset(cds, sql);
  // Ownership is taken before ok is tested, so the dataset is freed on the failing path too.
  std::unique_ptr<TClientDataSet> dono(cds);
  if (!ok) throw EDatabaseError(dmConexao->GetMensagemErro());
  if (!cds || cds->IsEmpty()) return;
  achou = true;
  permitidas = cds->FieldByName(QStringLiteral("TRANS_USUARIO"))->AsString().trimmed();
  // The group's list replaces a blank user list; the two are not merged. A user with "V21" in a
  // group with "G10 G11" may issue V21 alone.
  if (permitidas.isEmpty()) permitidas = cds->FieldByName(QStringLiteral("TRANS_GRUPO"))->AsString().trimmed();
}

// Builds an SQL condition limiting a query to the permitted transactions. For the list "V21 G10"
// and the column T.TIPO it returns " T.TIPO in ('V21','G10')", preceded by " and" when asked for.
// An empty text means that no condition applies.
QString TdmGeral::TransacoesPermitidasGrupoUsuario(int piUsuario, const QString& psCampoTransacao,
                                                   bool pbIncluirAndNoWhere) {
  if (piUsuario <= 0) return QString();
  bool achou = false;
  QString permitidas;
  ListasTransacoes(piUsuario, achou, permitidas);
  if (!achou) return QString();
  QStringList citados;
  for (const QString& codigo : SeparaCodigos(permitidas)) citados << QuotedStr(codigo);
  if (citados.isEmpty()) return QString();
  QString r = QStringLiteral(" ") + psCampoTransacao + QStringLiteral(" in (") + citados.join(QLatin1Char(',')) +
              QStringLiteral(")");
  if (pbIncluirAndNoWhere) r.prepend(QStringLiteral(" and"));
  return r;
}

// Checks that all the codes in psTransacoes are permitted and stops at the first that is not, so
// the message names one code. Codes are compared whole and case-sensitively. An error in
// ListasTransacoes goes up to the caller.
bool TdmGeral::ValidaTransacaoGrupoUsuario(int piUsuario, const QString& psTransacoes, bool pbMostratrMensagem,
                                           const QString& psComplementoMsg) {
  const QString transacoes = psTransacoes.trimmed();
  if (piUsuario <= 0 || transacoes.isEmpty()) return true;
  bool achou = false;
  QString permitidas;
  ListasTransacoes(piUsuario, achou, permitidas);
  if (!achou) return true;
  const QStringList lista = SeparaCodigos(permitidas);
  for (const QString& codigo : SeparaCodigos(transacoes)) {
    if (lista.contains(codigo)) continue;
    if (pbMostratrMensagem) {
      QString nome = codigo;
      // The description only improves the message. If it cannot be read the bare code is shown and
      // the refusal stands.
      try {
        auto cds = ConsultaPermissao(
            QStringLiteral("select DES_TIPO_TRANSACAO from FAT_TIPO_TRANSACAO where TIPO_TRANSACAO = :Tipo"), {codigo});
        if (!cds->IsEmpty()) nome += QStringLiteral(" - ") + cds->Fields()[0]->AsString();
      } catch (const std::exception& e) {
        qCInfo(lcGeralPermissao) << "Descrição da transação" << codigo << "não lida:" << TextoErro(e);
      }
      QString msg =
          QStringLiteral("Usuário não possui permissão para utilização da transação '") + nome + QStringLiteral("'!");
      if (!psComplementoMsg.isEmpty()) msg += QStringLiteral("\r\r") + psComplementoMsg;
      ExibeMensagemDlg(msg, mtError, mbOKOnly);
    }
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- approvals

bool TdmGeral::AutorizacaoLiberada(int pEmpresa, int pRevenda, int pAprovacao, int /*pCondicao*/, double pValor) {
  // Compares a value with the one approved. Without an approval row aprovado stays 0, so any
  // positive value is refused while 0 passes; with 500 approved, 500 passes and 500.01 is refused
  // with a message.
  double aprovado = 0;
  QString condicao;
  try {
    auto cds = ConsultaPermissao(
        QStringLiteral("select A.VAL_APROVADO, cast(A.CONDICAO as varchar(20)) || ' - ' || "
                       "coalesce(C.DES_CONDICAO, '') as DES_CONDICAO from GER_APROVACAO A "
                       "left join FAT_CONDICAO_PAGAMENTO C on C.EMPRESA = A.EMPRESA and C.CONDICAO = A.CONDICAO "
                       "where A.EMPRESA = :Empresa and A.REVENDA = :Revenda and A.APROVACAO = :Aprovacao"),
        {pEmpresa, pRevenda, pAprovacao});
    if (!cds->IsEmpty()) {
      aprovado = cds->FieldByName(QStringLiteral("VAL_APROVADO"))->AsFloat();
      condicao = cds->FieldByName(QStringLiteral("DES_CONDICAO"))->AsString();
    }
  } catch (const std::exception& e) {
    qCWarning(lcGeralPermissao) << "AutorizacaoLiberada negada por erro:" << TextoErro(e);
    return false;
  }
  if (aprovado >= pValor) return true;
  ExibeMensagemDlg(
      QStringLiteral("Valor selecionado [%1] é maior que o último valor aprovado [%2] para a condição [%3].")
          .arg(FloatToStr(pValor), FloatToStr(aprovado), condicao),
      mtWarning, mbOKOnly);
  return false;
}

// Tells whether the newest approval request of a contact and function is approved for at least
// these amounts' exact figures. The highest APROVACAO counts, so a newer request overrides an
// older approved one.
bool TdmGeral::SolicitacaoAprovada(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfFuncao, int iPfUsuario,
                                   bool& bPfAguardandoAprovacao, double dPfVlrSolicitado, double dPfVlrSolicitadoMO,
                                   double dPfPerSolicitado, double dPfPerSolicitadoMO, bool bPfVerificaTipoTela) {
  bPfAguardandoAprovacao = false;
  try {
    if (bPfVerificaTipoTela) {
      auto tela = ConsultaPermissao(
          QStringLiteral("select TIPO_TELA_SOLICITACAO from GER_USUARIO where USUARIO = :Usuario"), {iPfUsuario});
      // With the screen check on, a user whose TIPO_TELA_SOLICITACAO is not L is refused before
      // the approvals are read.
      if (tela->IsEmpty() || tela->Fields()[0]->AsString() != QLatin1String("L")) return false;
    }
    auto cds = ConsultaPermissao(
        QStringLiteral("select A.APROVADO, A.VAL_SOLICITADO, A.VAL_SOLICITADO_MO, A.PER_SOLICITADO, "
                       "A.PER_SOLICITADO_MO, U.NOME from GER_APROVACAO A "
                       "left join GER_USUARIO U on U.USUARIO = A.USUARIO_APROV "
                       "where A.EMPRESA = :Empresa and A.REVENDA = :Revenda and A.CONTATO = :Contato and "
                       "A.FUNCAO = :Funcao and A.APROVACAO = (select max(B.APROVACAO) from GER_APROVACAO B "
                       "where B.EMPRESA = A.EMPRESA and B.REVENDA = A.REVENDA and B.CONTATO = A.CONTATO and "
                       "B.FUNCAO = A.FUNCAO)"),
        {iPfEmpresa, iPfRevenda, iPfContato, iPfFuncao});
    const bool achou = !cds->IsEmpty();
    const QString aprovado = achou ? cds->FieldByName(QStringLiteral("APROVADO"))->AsString() : QString();
    // A null APROVADO means that nobody has answered yet. Only with the screen check on does this
    // warn the user and set bPfAguardandoAprovacao; otherwise it ends as a plain refusal.
    if (bPfVerificaTipoTela && achou && cds->FieldByName(QStringLiteral("APROVADO"))->IsNull()) {
      ExibeMensagemDlg(QStringLiteral("Solicitação já enviada para o usuário:\r\n[%1].\r\nAguarde aprovação.")
                           .arg(cds->FieldByName(QStringLiteral("NOME"))->AsString()),
                       mtWarning, mbOKOnly);
      bPfAguardandoAprovacao = true;
      return false;
    }
    const struct {
      double Pedido;
      const char* Coluna;
    } valores[] = {{dPfVlrSolicitado, "VAL_SOLICITADO"},
                   {dPfVlrSolicitadoMO, "VAL_SOLICITADO_MO"},
                   {dPfPerSolicitado, "PER_SOLICITADO"},
                   {dPfPerSolicitadoMO, "PER_SOLICITADO_MO"}};
    for (const auto& v : valores) {
      // Amounts of zero or less were not requested and are not compared.
      if (v.Pedido <= 0) continue;
      const double registrado = achou ? cds->FieldByName(QLatin1String(v.Coluna))->AsFloat() : 0.0;
      // The tolerance absorbs floating-point noise, not a cent: 150.00 against 150.01 differs by
      // 0.01 and is refused. A lower amount than the registered one is refused too.
      if (std::fabs(v.Pedido - registrado) > 0.001) return false;
    }
    return aprovado == QLatin1String("S");
  } catch (const std::exception& e) {
    qCWarning(lcGeralPermissao) << "SolicitacaoAprovada negada por erro:" << TextoErro(e);
    return false;
  }
}

// Reads who answers for one exact approval. Query errors are not caught here.
int TdmGeral::BuscaUsuarioAprovacao(int Empresa, int Revenda, int Contato, int Funcao, int Aprovacao) {
  auto cds = ConsultaPermissao(
      QStringLiteral("select USUARIO_APROV from GER_APROVACAO where EMPRESA = :Empresa and REVENDA = :Revenda and "
                     "CONTATO = :Contato and FUNCAO = :Funcao and APROVACAO = :Aprovacao"),
      {Empresa, Revenda, Contato, Funcao, Aprovacao});
  return StrToInt(cds->IsEmpty() ? QString() : cds->Fields()[0]->AsString());
}

// Both results start at 0, which stands for no minimum; a null, zero or negative column leaves it
// so.
void TdmGeral::RentabilidadeMinAtacVarejPorUsuario(int iPfUsuario, double& dPfPerMargemMinRentAtacadoUsuario,
                                                   double& dPfPerMargemMinRentVarejoUsuario) {
  dPfPerMargemMinRentAtacadoUsuario = 0;
  dPfPerMargemMinRentVarejoUsuario = 0;
  auto cds = ConsultaPermissao(
      QStringLiteral("select PER_MARGEM_MIN_RENT_ATACADO, PER_MARGEM_MIN_RENT_VAREJO from GER_USUARIO "
                     "where USUARIO = :Usuario"),
      {iPfUsuario});
  if (cds->IsEmpty()) return;
  const TField* atacado = cds->FieldByName(QStringLiteral("PER_MARGEM_MIN_RENT_ATACADO"));
  const TField* varejo = cds->FieldByName(QStringLiteral("PER_MARGEM_MIN_RENT_VAREJO"));
  if (!atacado->IsNull() && atacado->AsFloat() > 0) dPfPerMargemMinRentAtacadoUsuario = atacado->AsFloat();
  if (!varejo->IsNull() && varejo->AsFloat() > 0) dPfPerMargemMinRentVarejoUsuario = varejo->AsFloat();
}

double TdmGeral::RentabilidadeMinUsuarioDepartamento(int iPfUsuario, int iPfDepartamento) {
  double atacado = 0, varejo = 0;
  RentabilidadeMinAtacVarejPorUsuario(iPfUsuario, atacado, varejo);
  auto cds = ConsultaPermissao(
      QStringLiteral("select MODALIDADE from GER_DEPARTAMENTO where EMPRESA = :Empresa and REVENDA = :Revenda and "
                     "DEPARTAMENTO = :Departamento"),
      {Aplicacao ? Aplicacao->Empresa() : 0, Aplicacao ? Aplicacao->Revenda() : 0, iPfDepartamento});
  // Only modality A uses the wholesale figure. Any other modality, or a department not found,
  // falls to retail.
  const bool atacadista = !cds->IsEmpty() && cds->Fields()[0]->AsString() == QLatin1String("A");
  return atacadista ? atacado : varejo;
}

// Key defaults of a posted approval: empty key fields take the dataset's parameters of the same
// name (cdsAprovacoes and cdsConAprovacao have no Aprovacao parameter: that field stays as it
// is), and an empty DTA_INCLUSAO takes today's date.
void TdmGeral::cdsAprovacaoBeforePost(TDataSet& DataSet) {
  // The cast is tested here as well so that a dataset of another type gets no date either.
  if (!dynamic_cast<TClientDataSet*>(&DataSet)) return;
  cdsMntAprovacaoBeforePost(DataSet);
  if (TField* f = DataSet.FindField(QStringLiteral("DTA_INCLUSAO")); f && f->IsNull()) f->SetAsDateTime(Date());
}

// Fills the null key fields from the parameters the dataset was opened with. Values already typed
// are kept, and a missing or null parameter leaves the field null.
void TdmGeral::cdsMntAprovacaoBeforePost(TDataSet& DataSet) {
  auto* cds = dynamic_cast<TClientDataSet*>(&DataSet);
  if (!cds) return;
  for (const char* nome : {"EMPRESA", "REVENDA", "APROVACAO"}) {
    TField* f = cds->FindField(QLatin1String(nome));
    if (!f || !f->IsNull()) continue;
    const TParam* p = cds->Params().FindParam(QLatin1String(nome));
    if (p && !p->IsNull()) f->SetValue(p->Value());
  }
}
