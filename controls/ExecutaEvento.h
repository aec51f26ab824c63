#pragma once
// Runs the work of a control's event (focus change, key, click) at the boundary with the
// window system: a failure is shown as an error message, as the platform shows the failures
// of events nobody handled; the silent abort shows nothing.

#include <exception>

#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"

template <class F>
void ExecutaEvento(F&& trabalho) {
  try {
    trabalho();
  } catch (const EAbort&) {
  } catch (const Exception& e) {
    MessageDlg(e.Message(), mtError, mbOKOnly);
  } catch (const std::exception& e) {
    MessageDlg(QString::fromUtf8(e.what()), mtError, mbOKOnly);
  }
}
