#include "textui/platform/backends.h"

#include "textui/platform/terminal.h"

namespace textui::platform {

namespace {
Backends the_backends;
}

Backends& backends() {
    if (!the_backends.display) install_terminal_backends(the_backends);
    return the_backends;
}

void use_terminal_backends() {
    the_backends.testing = false;
    the_backends.end_program = nullptr;
    install_terminal_backends(the_backends);
}

}  // namespace textui::platform
