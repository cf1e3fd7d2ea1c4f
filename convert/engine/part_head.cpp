/*
 * Cuts written parameter blocks into commands and keeps, by two-letter code, the text a later part
 * has to repeat. A setting is replaced by the last one seen, while apertures pile up once each.
 * blocks() then joins the kept texts in a fixed order, whatever order they came in.
 */
#include "convert/engine/part_head.h"

#include <algorithm>
#include <cctype>

namespace convert {

namespace {

std::string code_of(std::string_view command) {
  std::string code;
  for (size_t i = 0; i < 2 && i < command.size(); ++i) {
    code += static_cast<char>(std::toupper(static_cast<unsigned char>(command[i])));
  }
  return code;
}

std::string parameter(std::string_view command) { return "%" + std::string(command) + "*%"; }

}  // namespace

void PartHead::reset() {
  format_.clear();
  units_.clear();
  image_polarity_.clear();
  apertures_.clear();
  object_.clear();
}

void PartHead::note_parameter(std::string_view block) {
  // A macro's primitives end with "*" too: it is one statement.
  if (code_of(block) == "AM") {
    const std::string whole = "%" + std::string(block) + "%";
    if (std::find(apertures_.begin(), apertures_.end(), whole) == apertures_.end()) {
      apertures_.push_back(whole);
    }
    return;
  }
  // "FSLAX23Y23*MOIN*" gives two commands. An empty one between two "*" is skipped, and a last one
  // without "*" still counts.
  size_t start = 0;
  while (start < block.size()) {
    size_t end = block.find('*', start);
    if (end == std::string_view::npos) end = block.size();
    if (end > start) note_command(block.substr(start, end - start));
    start = end + 1;
  }
}

void PartHead::note_command(std::string_view command) {
  const std::string code = code_of(command);
  if (code == "FS") {
    format_ = parameter(command);
  } else if (code == "MO") {
    units_ = parameter(command);
  } else if (code == "IP") {
    image_polarity_ = parameter(command);
  } else if (code == "AD") {
    const std::string whole = parameter(command);
    // The whole text is compared, so a D Code defined anew with another size is added after its
    // old definition.
    if (std::find(apertures_.begin(), apertures_.end(), whole) == apertures_.end()) {
      apertures_.push_back(whole);
    }
  } else if (code == "LP" || code == "LM" || code == "LR" || code == "LS") {
    object_[code] = parameter(command);
  }
}

// Shares its place with "MO", so the later of the two wins.
void PartHead::note_units_code(std::string_view code) { units_ = code; }

std::vector<std::string> PartHead::blocks() const {
  std::vector<std::string> head;
  for (const std::string* b : {&format_, &units_, &image_polarity_}) {
    if (!b->empty()) head.push_back(*b);
  }
  head.insert(head.end(), apertures_.begin(), apertures_.end());
  // The map sorts by code: LM, LP, LR, LS.
  for (const auto& [code, block] : object_) head.push_back(block);
  return head;
}

}  // namespace convert
