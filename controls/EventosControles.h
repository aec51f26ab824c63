#pragma once
// Event types of the shared controls, in the shape the forms assign them: a handler receives
// the control as Sender, key and mouse handlers also what was pressed.

#include <QChar>
#include <QObject>
#include <functional>

using TNotifyEvent = std::function<void(QObject* Sender)>;
// Key may be changed (0 swallows it) by the handler.
using TKeyEvent = std::function<void(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)>;
using TKeyPressEvent = std::function<void(QObject* Sender, QChar& Key)>;
using TMouseEvent =
    std::function<void(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)>;

class TQuarnTabelaORM;  // the form-to-object mapping component a control may belong to
