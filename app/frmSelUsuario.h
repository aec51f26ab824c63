#pragma once
// The recipient picker of the internal mail: a check list of logins, shown by option (all,
// logged in, of a group, of a dealership, receiving corrective actions), inactive users only on
// request. OK leaves the ticked logins in lstUsuarios, in list order.
#include <QDialog>
#include <QList>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QRadioButton;

class TfrmSelUsuario : public QDialog {
 public:
  explicit TfrmSelUsuario(QWidget* parent = nullptr);

  QListWidget* clbUsuarios;
  QRadioButton* rbTodos;
  QRadioButton* rbLogados;
  QRadioButton* rbGrupo;
  QRadioButton* rbRevenda;
  QRadioButton* rbAcaoCorretiva;
  QComboBox* cbxGrupo;
  QComboBox* cbxRevenda;
  QCheckBox* chkInativos;
  QPushButton* btnMarcaTodos;
  QPushButton* btnDesmarcaTodos;
  QPushButton* btnOk;
  QPushButton* btnCancelar;

  QStringList lstUsuarios;

  void FormShow();
  // Refills the list by the selected option.
  void PreencheListaUsuarios();
  void btnMarcaTodosClick();
  void btnDesmarcaTodosClick();
  void btnOkClick();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  struct TUsuarioSel {
    int Usuario = 0;
    QString Login;
    bool Ativo = false;
    bool Logado = false;
    bool AcaoCorretiva = false;
    int Grupo = 0;
  };
  void CarregaUsuarios();
  void CarregaGrupos();
  void CarregaRevendas();
  void MarcaTodos(bool marca);
  QList<TUsuarioSel> FUsuarios;
  bool FGruposCarregados = false;
  bool FRevendasCarregadas = false;
  QList<int> FGrupos;
  QList<QPair<int, int>> FRevendas;
};
