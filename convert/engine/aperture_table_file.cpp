/*
 * Reads a table of apertures from text in one of two line formats and writes it in the first of
 * them. read_aperture_table limits the length and hands the text to TableReader, which refuses
 * binary content, picks the format by the first line that is not blank and reads line by line.
 * Both line readers end in define, which builds a Gerber definition and leaves its checks to
 * parse_aperture_definition. The first bad line stops the reading, fills the fault and leaves the
 * table empty.
 */
#include "convert/engine/aperture_table_file.h"

#include <cmath>
#include <iterator>
#include <vector>

#include "convert/engine/macros.h"
#include "convert/engine/message_text.h"

namespace convert {

namespace {

constexpr double mil_in_mm = 0.0254;

// The carriage return counts as a blank, so lines ending in CR LF give the same words as lines
// ending in LF.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_word(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_blank(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !is_blank(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// The line as the message quotes it: its words, one blank apart.
std::string folded(std::string_view line) {
  std::string text;
  for (std::string_view word : words_of(line)) {
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text;
}

// Bytes no text file holds; tabs, form feeds and line ends are text.
bool is_binary_byte(unsigned char c) {
  // Bytes from 128 up pass, so accented letters in a comment do not make a file binary.
  return (c < 32 && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') || c == 127;
}

// "D10" to 10; -1 when the word is not a D and digits only, 0 when the
// number is out of 4..999.
int d_code_of(std::string_view word) {
  // At most six digits get through, so code stays below 1000000 and cannot overflow. A longer
  // number gives -1, not 0, while D0010 is read as 10.
  if (word.size() < 2 || upper(word[0]) != 'D' || word.size() > 7) return -1;
  int code = 0;
  for (char c : word.substr(1)) {
    if (c < '0' || c > '9') return -1;
    code = code * 10 + (c - '0');
  }
  return code >= 4 && code < d_code_count ? code : 0;
}

class TableReader {
 public:
  TableReader(ApertureTable& table, TableFault& fault) : table_(table), fault_(fault) {}

  bool read(std::string_view content) {
    std::vector<std::string_view> lines;
    for (size_t start = 0; start < content.size();) {
      size_t end = content.find('\n', start);
      if (end == std::string_view::npos) end = content.size();
      lines.push_back(content.substr(start, end - start));
      start = end + 1;
    }
    // Scans the whole content before reading a line, so a binary file is reported as such and not
    // as a bad first line. The fault quotes no text, which keeps raw bytes out of the message.
    for (size_t i = 0; i < lines.size(); ++i) {
      for (unsigned char c : lines[i]) {
        if (is_binary_byte(c)) return fail(static_cast<int>(i + 1), "Not a text file", {});
      }
    }
    bool gap = false;
    for (std::string_view line : lines) {
      const std::vector<std::string_view> words = words_of(line);
      if (words.empty()) continue;
      // A table that opens with a # comment is therefore read in the own format.
      gap = words[0][0] == '!' || same_word(words[0], "GAPFile");
      break;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
      line_ = static_cast<int>(i + 1);
      text_ = lines[i];
      if (!(gap ? read_gap_line() : read_own_line())) return false;
    }
    if (table_.apertures.empty()) return fail(0, "No apertures in it", {});
    return true;
  }

 private:
  bool fail(int line, const char* reason, std::string_view text) {
    fault_.line = line;
    fault_.reason = reason;
    fault_.text = folded(text);
    return false;
  }
  // Quotes text_, the whole line, including a # comment that read_own_line has cut from its copy.
  bool fail(const std::string& reason) {
    fault_.line = line_;
    fault_.reason = reason;
    fault_.text = folded(text_);
    return false;
  }

  // "D10 C 0.004": the definition as the Gerber format reads it.
  bool read_own_line() {
    std::string_view line = text_;
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
    }
    const std::vector<std::string_view> words = words_of(line);
    if (words.empty()) return true;
    if (same_word(words[0], "units")) {
      if (units_given_) return fail("Units given twice");
      if (words.size() != 2 || !(same_word(words[1], "inch") || same_word(words[1], "mm"))) {
        return fail("Units not inch or mm");
      }
      table_.units = same_word(words[1], "mm") ? Units::mm : Units::inch;
      units_given_ = true;
      return true;
    }
    const int code = d_code_of(words[0]);
    if (code < 0) return fail("Not a D Code and its aperture");
    if (code == 0) return fail("D Code not 4 to 999");
    // Sizes mean nothing without units, so the units line must come before the first aperture, and
    // it may come once.
    if (!units_given_) return fail("No units line before it");
    if (words.size() < 2) return fail("Missing aperture shape");
    const std::string_view shape = words[1];
    if (shape.size() != 1 ||
        std::string_view("CROP").find(upper(shape[0])) == std::string_view::npos) {
      return fail("Unknown shape");
    }
    if (words.size() < 3) return fail("Missing aperture size");
    // Two sizes must be written as one word: 0.06X0.03 is read, 0.06 X 0.03 ends here.
    if (words.size() > 3) return fail("Text after the aperture size");
    return define(code, std::string(1, upper(shape[0])) + "," + std::string(words[2]));
  }

  // "D10 ROUND 4.00 0.102 0.00 0.000 0 0.00 0.00 D10 0 0.00 0.00 D0".
  bool read_gap_line() {
    const std::vector<std::string_view> words = words_of(text_);
    if (words.empty() || words[0][0] == '!' || same_word(words[0], "GAPFile")) return true;
    const int code = d_code_of(words[0]);
    if (code < 0) return fail("Not a D Code and its aperture");
    if (code == 0) return fail("D Code not 4 to 999");
    if (words.size() < 2) return fail("Missing aperture shape");
    const bool round = same_word(words[1], "ROUND");
    if (!round && !same_word(words[1], "SQUARE")) return fail("Unknown shape");
    if (words.size() < 4) return fail("Missing aperture size");
    double mil = 0.0;
    double mm = 0.0;
    if (!parse_aperture_number(words[2], mil) || !parse_aperture_number(words[3], mm)) {
      return fail("Bad aperture size");
    }
    // A line counts as understood only if it has 14 words, repeats its D Code in the tenth and
    // ends in D0; the loop below then wants the remaining eight columns to be zero.
    if (words.size() != 14 || !same_word(words[9], words[0]) || !same_word(words[13], "D0")) {
      return fail("Columns can't be read with certainty");
    }
    for (const size_t i : {4, 5, 6, 7, 8, 10, 11, 12}) {
      double value = 0.0;
      if (!parse_aperture_number(words[i], value) || value != 0.0) {
        return fail("Columns can't be read with certainty");
      }
    }
    // The mm column is the mil column rounded to three decimals.
    if (std::fabs(mil * mil_in_mm - mm) > 0.0005 + 1e-9) return fail("Sizes in mil and mm differ");
    // Mil become inches: 4.00 gives 0.004. The check above let it through because 4.00 mil is
    // 0.1016 mm, 0.0004 from the 0.102 in the file; half of the last decimal is 0.0005, and the
    // 1e-9 absorbs floating-point error at that limit.
    const std::string size = format_aperture_number(mil / 1000.0);
    return define(code, round ? "C," + size : "R," + size + "X" + size);
  }

  // template_and_modifiers: "C,0.004", "R,0.06X0.03".
  bool define(int code, const std::string& template_and_modifiers) {
    // Going through the Gerber text gives a table the same limits and error reasons as a
    // definition in a plot.
    const std::string text = "ADD" + std::to_string(code) + template_and_modifiers + "*";
    ApertureDefinition definition;
    std::string error;
    if (!parse_aperture_definition(text, definition, error)) return fail(error);
    // emplace does not replace an entry. A failed one means that the code was stored before, so
    // lines_of_ already holds its line for the message.
    const auto [known, added] = table_.apertures.emplace(code, definition);
    if (!added) {
      return fail("D Code defined twice (line " + std::to_string(lines_of_[code]) + ")");
    }
    lines_of_[code] = line_;
    return true;
  }

  ApertureTable& table_;
  TableFault& fault_;
  int line_ = 0;
  std::string_view text_;
  bool units_given_ = false;
  std::map<int, int> lines_of_;  // D Code: the line that defined it
};

}  // namespace

bool read_aperture_table(std::string_view content, ApertureTable& out, TableFault& fault) {
  out = ApertureTable();
  fault = TableFault();
  if (content.size() > aperture_table_max) {
    fault.reason = "Too long for an aperture table";
    return false;
  }
  TableReader reader(out, fault);
  if (reader.read(content)) return true;
  // Drops the apertures read before the bad line, so the caller gets a whole table or none; the
  // fault stays filled.
  out = ApertureTable();
  return false;
}

std::string format_aperture_table(const ApertureTable& table) {
  std::string text = table.units == Units::mm ? "units mm\n" : "units inch\n";
  for (const auto& [code, definition] : table.apertures) {
    // Indexed by the value of ApertureShape, so the letters must keep the order of that enum:
    // rectangle is 1 and gives R. macro lies past the end and takes its name instead.
    static constexpr char letters[][2] = {"C", "R", "O", "P"};
    const auto shape = static_cast<size_t>(definition.shape);
    text += "D" + std::to_string(code) + " " +
            (shape < std::size(letters) ? letters[shape] : definition.macro_name.c_str()) + " ";
    for (size_t i = 0; i < definition.modifiers.size(); ++i) {
      if (i != 0) text += 'X';
      text += format_aperture_number(definition.modifiers[i]);
    }
    text += '\n';
  }
  return text;
}

std::string table_fault_message(const std::string& name, const TableFault& fault) {
  if (fault.line == 0) return format_line("\a%s: %s", name.c_str(), fault.reason.c_str());
  if (fault.text.empty()) {
    return format_line("\a%s line %d: %s", name.c_str(), fault.line, fault.reason.c_str());
  }
  return format_line("\a%s line %d: %s. Line=%s", name.c_str(), fault.line, fault.reason.c_str(),
                     fault.text.c_str());
}

}  // namespace convert
