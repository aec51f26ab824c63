/*
 * Builds the edit unbound: its mapping component starts null until SetTabelaORM.
 */
#include "controls/QuarnEditORM.h"

TQuarnEditORM::TQuarnEditORM(QWidget* parent) : QLineEdit(parent) {}
