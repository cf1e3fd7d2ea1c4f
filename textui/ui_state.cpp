#include "textui/ui_state.h"

namespace textui {

// Constant-initialised, so the views bound to it elsewhere are valid before
// any code runs.
constinit UiState ui_state;

}  // namespace textui
