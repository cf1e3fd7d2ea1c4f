// Draws a known screen with every attribute role, the box characters, the
// separator line and a prompt, then shows the code of each key pressed.
// F2 leaves the screen for a shell command and comes back. Esc ends it.
// Used by terminal_screen_test under tmux.
//
//   terminal_screen_demo [--pid-file FILE] [--diagnostic TEXT] [--shell COMMAND]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "textui/keyboard.h"
#include "textui/messages.h"
#include "textui/screen.h"
#include "textui/services.h"

using namespace textui;

namespace {

void draw_box(int top, int left, int height, int width) {
  fill_cells(top, left, frame_attr(), 1, 0xDA);
  fill_cells(top, left + 1, frame_attr(), width - 2, 0xC4);
  fill_cells(top, left + width - 1, frame_attr(), 1, 0xBF);
  for (int r = top + 1; r < top + height - 1; ++r) {
    fill_cells(r, left, frame_attr(), 1, 0xB3);
    fill_cells(r, left + width - 1, frame_attr(), 1, 0xB3);
  }
  fill_cells(top + 2, left, frame_attr(), 1, 0xC3);
  fill_cells(top + 2, left + 1, frame_attr(), width - 2, 0xC4);
  fill_cells(top + 2, left + width - 1, frame_attr(), 1, 0xB4);
  fill_cells(top + height - 1, left, frame_attr(), 1, 0xC0);
  fill_cells(top + height - 1, left + 1, frame_attr(), width - 2, 0xC4);
  fill_cells(top + height - 1, left + width - 1, frame_attr(), 1, 0xD9);
}

void draw_screen() {
  clear_screen();
  write_title(0, "T e r m i n a l   T e s t");
  write_heading(1, "I N P U T");
  for (int role = 0; role < 16; ++role) {
    int row = 3 + role % 8, col = role < 8 ? 2 : 20;
    write_text(row, col, role, format_text("Role %02d", role));
  }
  draw_box(3, 40, 6, 20);
  write_text(4, 42, role_normal, "Box");
  char glyphs[] = {static_cast<char>(0x10), static_cast<char>(0x11), static_cast<char>(0x1E),
                   static_cast<char>(0x1F), static_cast<char>(0xDB), static_cast<char>(0xB1),
                   static_cast<char>(0xF8), static_cast<char>(0x84), '\0'};
  write_text(12, 40, role_normal, glyphs);
  separator_line(21);
  show_prompt("Press keys; Esc ends");
  write_centred(24, role_key_line, "Esc=Quit");
  set_cursor(20, 2);
}

}  // namespace

int main(int argc, char** argv) {
  const char* diagnostic = nullptr;
  const char* shell = "sh";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--pid-file") == 0) {
      if (FILE* f = std::fopen(argv[i + 1], "w")) {
        std::fprintf(f, "%d\n", static_cast<int>(getpid()));
        std::fclose(f);
      }
    } else if (std::strcmp(argv[i], "--diagnostic") == 0) {
      diagnostic = argv[i + 1];
    } else if (std::strcmp(argv[i], "--shell") == 0) {
      shell = argv[i + 1];
    }
  }
  start_services();
  screen_setup();
  draw_screen();
  // Written while the screen is up: it must wait until the terminal is back.
  if (diagnostic) std::fprintf(stderr, "%s\n", diagnostic);
  std::string keys;
  for (;;) {
    std::uint16_t code = get_key();
    if (code == key_esc) break;
    if (code == key_f2) {
      suspend_terminal();
      if (std::system(shell) == -1) std::perror("shell");
      resume_terminal();
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X ", code);
    keys += hex;
    if (keys.size() > 70) keys.erase(0, 5);
    clear_row(20);
    write_text(20, 2, role_normal, ("Keys: " + keys).c_str());
  }
  screen_setup();
  end_program();
}
