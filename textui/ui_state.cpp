#include "textui/ui_state.h"

namespace textui {

// Constant-initialised, so it holds its start values before any code runs
// (a program's static objects may already draw or post).
constinit UiState ui_state;

}  // namespace textui
