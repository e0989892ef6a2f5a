#pragma once
// Which dialog the program opens at start.
//
// The command line after the program name is compared, whole and case-sensitively, with
// "--solvane": exactly that one argument opens the real-time dialog; anything else (no
// argument, a blank after it, capitals, further arguments) opens the chooser.
#include <string>
#include <vector>

namespace Orvix {

enum class StartDialog { Chooser, Realtime };

constexpr const char* kRealtimeOption = "--solvane";

StartDialog ChooseStartDialog(const std::vector<std::string>& arguments);

}  // namespace Orvix
