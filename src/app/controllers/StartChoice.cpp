/*
 * Picks the start dialog; the size test comes first, so arguments[0] exists.
 */
#include "app/controllers/StartChoice.h"

namespace Orvix {

StartDialog ChooseStartDialog(const std::vector<std::string>& arguments) {
    if (arguments.size() == 1 && arguments[0] == kRealtimeOption) return StartDialog::Realtime;
    return StartDialog::Chooser;
}

}  // namespace Orvix
