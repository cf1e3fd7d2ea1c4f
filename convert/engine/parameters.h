// Parameter blocks of the Gerber format on their way through a conversion:
// the format (%FS) and units (%MO) rewritten for the output, apertures
// (%ADD, %AM) carried through the D Code map and the plot transformation,
// image parameters carried where they can be (image_parameters.h); a block
// with a command that is not understood or cannot be carried is refused.
//
// Texts are the inside of one parameter block without the "%" signs, as
// read: "FSLAX23Y23*", "ADD10C,0.004*", "FSLAX25Y25*MOIN*".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "convert/engine/aperture_definitions.h"
#include "convert/engine/environment.h"
#include "convert/engine/error_code.h"
#include "convert/engine/image_parameters.h"

namespace convert {

// The longest parameter block read; a longer one cannot be rewritten.
inline constexpr size_t parameter_text_max = 1 << 20;

// The output's side of a conversion, as the parameters must describe it.
struct ParameterSetup {
  NumberFormat format;                  // the output's
  const int16_t* d_code_map = nullptr;  // d_code_count entries; 0 deletes
  ApertureTransform transform;          // from the input units in force to the output
  PlotMove move;                        // the plot scale and offset
  // The input can be read again: a step and repeat that cannot be carried
  // is written out copy by copy.
  bool copies_by_rereading = false;
};

struct ParameterResult {
  ErrorCode error = ErrorCode::none;  // ErrorCode::none when the block was rewritten
  std::vector<std::string> blocks;    // the inside of each output block, in order
  int input_units = -1;               // a %MO: the input's Units from here on
  bool format = false;                // a %FS: the file is in the Gerber format
  std::vector<int> defined;           // input D Codes of the %ADD read, each defined now
  bool repeat = false;                // a %SR: the data from here on move by repeat_origin
  AperturePoint repeat_origin;        // in output units
  RepeatCopies copies;                // a %SR whose block the writer repeats
};

// One file's parameters: it remembers the apertures already defined, by
// output D Code, to tell a repeated definition from a conflicting one.
class ParameterRewriter {
 public:
  void reset() {
    defined_.clear();
    unreadable_.clear();
    format_seen_ = false;
  }
  ParameterResult rewrite(std::string_view text, const ParameterSetup& setup);

  // The text of an aperture definition for output D Code d that could not
  // be read, or nullptr. Such a definition is left out; the file fails only
  // when it uses the aperture, since files define apertures they never use.
  const std::string* unreadable(int d) const {
    const auto found = unreadable_.find(d);
    return found == unreadable_.end() ? nullptr : &found->second;
  }

 private:
  // An aperture definition of the block text, carried through the D Code
  // map and the transformation: written when it is new (its blocks in
  // carried), left out when its aperture is deleted, already defined the
  // same way, or unreadable (kept in unreadable_).
  ErrorCode rewrite_definition(std::string_view command, std::string_view text,
                               const ParameterSetup& setup, ParameterResult& result,
                               std::vector<std::string>& carried, bool& written);

  std::map<int, std::vector<std::string>> defined_;  // output D Code: its blocks
  std::map<int, std::string> unreadable_;            // output D Code: the block's text
  bool format_seen_ = false;                         // a %FS read: the Gerber format
};

}  // namespace convert
