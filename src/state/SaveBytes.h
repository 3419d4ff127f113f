#pragma once
// A cover's bytes in the save file's text: an array of decimal numbers 0..255, read at the pace
// of the rest of the file (covers are most of it).

#include <cstdint>
#include <vector>

namespace sw {

// The values from p (just after the '[') to the ']' at close; false, out unspecified, when the text
// there is anything but decimal integers 0..255 separated by ',' (blanks allowed around them).
bool DecodeByteArray(const char* p, const char* close, std::vector<uint8_t>& out);

} // namespace sw
