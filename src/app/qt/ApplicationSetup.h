#pragma once
// What every window of the program relies on from the application object, set once at start
// (main, and the GUI tests on their own application):
// - the program lives as long as its first dialog runs (the chooser, or the real-time
//   dialog with "--solvane"), not as long as some window is visible: closing a tool (its
//   close box or Escape) while the chooser is hidden returns to the chooser;
// - the mouse wheel changes a combo or spin box only when it has the focus (WheelGuard).
#include "app/controllers/StartChoice.h"

class QApplication;

namespace Orvix {

void SetUpApplication(QApplication* application);

// Runs the program's first dialog until it ends. The real-time dialog opened straight from
// the command line ends the program with its close box; Escape in it returns to the chooser
// instead (Escape is easily pressed by accident), which then runs as without the option.
void RunStartDialog(StartDialog start);

}  // namespace Orvix
