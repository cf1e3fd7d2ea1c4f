// What a Gerber-format output has stated so far that a later part of a Split
// must state again to be read on its own: the format, the units, the image
// polarity, the aperture macros and definitions, and the object parameters
// (polarity, mirroring, rotation, scale) in force.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace convert {

class PartHead {
 public:
  void reset();
  // The inside of one written parameter block, without its "%" signs:
  // "FSLAX23Y23*MOIN*", "ADD10C,0.01*", "AMBOX*21,1,$1,$2,0,0,0*".
  void note_parameter(std::string_view block);
  // Units written as a G code: "G70" or "G71".
  void note_units_code(std::string_view code);

  // The head in the order a reader needs it: parameter blocks with their
  // "%" signs, and G codes without a block end.
  std::vector<std::string> blocks() const;
  bool empty() const { return format_.empty(); }

 private:
  void note_command(std::string_view command);

  std::string format_;
  std::string units_;
  std::string image_polarity_;
  std::vector<std::string> apertures_;         // macros and definitions, in order
  std::map<std::string, std::string> object_;  // LP, LM, LR, LS: the last one
};

}  // namespace convert
