// Text from the user (settings, file names) made safe to show on a terminal.
#pragma once
#include <string>
#include <string_view>

// `text` with every control byte written as an escape (\n, \t, \r, or \xNN for the others and
// DEL), as are bytes that are not well-formed UTF-8 and the C1 controls U+0080..U+009F, so that
// what is shown can never move the cursor, recolour the terminal or retitle its window.
// Everything else, UTF-8 letters included, is kept as it is.
std::string ZSS_Printable(std::string_view text);

// The same for at most the first `maxBytes` bytes of `text`, with "..." after them when it goes
// on: a setting quoted in a message stays one short line however long it is.
std::string ZSS_PrintableCut(std::string_view text, std::size_t maxBytes);
