// Which decoder a charset label names, as mail programs read labels: the
// labels of the WHATWG Encoding Standard map to the encodings it gives them
// (so "ks_c_5601-1987" reads as CP949 and "iso-8859-1" as windows-1252),
// with the C library's converter doing the work where it has the encoding.
#pragma once

#include <string_view>

namespace pendrel::mail {

enum class CharsetDecoder {
  utf8,          // lossy UTF-8
  windows_1252,  // decoded here: every byte has a character
  hz,            // HZ-GB-2312, decoded here: the converter does not know it
  utf16le,       // the converter's UTF-16LE, or UTF-16BE after a byte order mark for it
  utf16be,       // the converter's UTF-16BE, or UTF-16LE after a byte order mark for it
  converter,     // the C library's converter, by `converter` name
};

struct CharsetReading {
  CharsetDecoder decoder;
  // For `converter`: the name to ask the converter for; the label itself
  // when the label is not one of the mapped ones.
  std::string_view converter;
};

// The reading of a label, trimmed and without an RFC 2231 language suffix
// ("*en"), in any letter case. A label outside the table goes to the
// converter by its own name.
CharsetReading charset_reading(std::string_view label);

}  // namespace pendrel::mail
