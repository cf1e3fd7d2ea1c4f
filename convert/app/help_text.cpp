/*
 * Assembles one constant text at compile time by joining adjacent string literals, with the markup
 * macros putting control bytes between the words, and hands it out as a view. The view points into
 * static storage, so it stays good for the whole run and nobody has to free it. A line of source
 * has no meaning to the viewer: a text line runs on through as many literals as it takes until a
 * LINE_END.
 */
#include "convert/app/help_text.h"

namespace convert {
namespace {

// The markup: every line ends with a zero byte; 0x02 is a tab; 0x04 and the
// byte after it set the colour of what follows; a line of 0x03 alone breaks
// the page; 0xFF in place of a line ends the text.
#define LINE_END "\0"
// Kept as a literal of its own because a hex escape takes in all hex digits after it. Written
// together, a tab and "F1" would be read as the one escape \x02F1; joined from separate literals
// they stay a tab byte, "F" and "1".
#define TAB "\x02"
// Needs a LINE_END on both sides, since it counts as a break when it is alone on its line.
#define PAGE_BREAK "\x03"
// A colour holds until the next colour code, so a yellow heading is followed by GREY at the start
// of the next line.
#define YELLOW "\x04\x0E"
#define GREY "\x04\x07"
#define GREEN "\x04\x02"
// Where char is signed this byte reads back as -1, so compare it as an unsigned char.
#define END_OF_TEXT "\xFF"

// The first byte is already a zero, the end of an empty line, so strlen would give 0 here. The
// length has to come from the size of the array, which is why this is an array and not a pointer.
constexpr char text[] =
    "" LINE_END "" LINE_END YELLOW " G E N E R A L    K E Y S:" LINE_END GREY "       Esc" TAB
    "Quit (return to DOS)" LINE_END "     Alt-E" TAB
    "Toggle edit mode for menu items. In edit mode \"Insert\" toggles" LINE_END TAB TAB
    "insert/overwrite, \"Delete\" deletes next character" LINE_END "     Alt-X" TAB
    "Expand wildcards" LINE_END "Ctrl-Break" TAB
    "Abort. Note: abort action may not be instantaneous" LINE_END "Ctrl-Enter" TAB
    "MS-DOS shell" LINE_END "" LINE_END YELLOW " F U N C T I O N   K E Y S:" LINE_END GREY TAB
    "F1" TAB "Perform the action selected in the action box" LINE_END TAB "F3" TAB
    "Main menu" LINE_END TAB "F5" TAB "D Code transcoding menus" LINE_END TAB "F6" TAB
    "D Code counts tables" LINE_END TAB "F9" TAB "This help text" LINE_END "       F10" TAB
    "Plot transformations menu" LINE_END "" LINE_END YELLOW "I n   F 5   M e n u:" LINE_END GREY
    "     Alt-A" TAB "Transcode from one range of D Codes to another" LINE_END "     Alt-D" TAB
    "Do not transcode any D Codes" LINE_END PAGE_BREAK LINE_END "" LINE_END TAB TAB YELLOW
    "   O U T P U T   O P T I O N S   B O X:" LINE_END GREEN TAB TAB
    "\"-\" Selected        \"+\" Selected" LINE_END GREY TAB " D" TAB
    "Modal D1, D2        Generate D01, D02 in every block" LINE_END TAB " G" TAB
    "Modal G codes       Generate G code in every block" LINE_END "       G54" TAB
    "Drop G54            Include G54 in aperture change block" LINE_END TAB "LF" TAB
    "Remove CR, LF       Append a CR-LF pair to each block" LINE_END TAB "XY" TAB
    "Modal X,Y,I,J       Generate X, Y, I and J fields for each block" LINE_END TAB TAB
    "                      that could contain them" LINE_END TAB " %" TAB
    "Remove comments     Keep comments. NOTE: Any text that starts" LINE_END TAB TAB
    "                      and ends with a \"%\" character is a comment" LINE_END TAB "Sh" TAB
    "Preserve shutter    Close shutter after aperture change" LINE_END "      Arcs" TAB
    "Preserve arcs       Arcs (G02, G03) approximated by sequences of" LINE_END TAB TAB
    "                      lines (G01) as "
    "specified by chord angle" LINE_END "" LINE_END "" LINE_END
    "Plot transformations are done in following order:" LINE_END TAB "1)  Offset" LINE_END TAB
    "2)  Rotate clockwise" LINE_END TAB "3)  Mirror X axis" LINE_END TAB
    "4)  Scale" LINE_END PAGE_BREAK LINE_END
    "The \"Arcs\" box in the Main menu should be set to \"Quadrant\", unless the input" LINE_END
    "contains 360-type arcs which are not explicitly invoked with a G75, in which" LINE_END
    "case it should be set to \"360\"." LINE_END "" LINE_END "" LINE_END
    "CONVERT may be invoked by typing \"convert name\", where \"name\" is the prefix" LINE_END
    "of an environment file, which may be placed in any directory on MS-DOS PATH." LINE_END
    "The extension must be \".CNV\". The default name is \"CONVERT\"." LINE_END
    "For each action (Convert, Inspect, Split), a summary report file is generated" LINE_END
    "(REPORT.CVT)." LINE_END "" LINE_END "" LINE_END
    "F7 shows a picture of what the output will hold: the first input file is read" LINE_END
    "with the settings in force and nothing is written. \"+\" and \"-\" zoom in and" LINE_END
    "out, the arrow keys pan, \"Home\" shows the whole plot again and \"Esc\" returns" LINE_END
    "to the Main menu. A \"+\" in yellow marks the origin of the output." LINE_END END_OF_TEXT;

#undef LINE_END
#undef TAB
#undef PAGE_BREAK
#undef YELLOW
#undef GREY
#undef GREEN
#undef END_OF_TEXT

}  // namespace

// Without the literal's own terminator: the end mark ends the text.
std::string_view convert_help_text() { return std::string_view(text, sizeof text - 1); }

}  // namespace convert
