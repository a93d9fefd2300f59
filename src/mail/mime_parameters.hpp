// Parameters of structured header values such as Content-Type and
// Content-Disposition ("type/subtype; name=value; ...").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pendrel::mail {

struct MimeParameter {
  // `name=value`, unquoted, as written (first occurrence).
  std::optional<std::string> plain;
  // The RFC 2231 forms, decoded to UTF-8: `name*=charset'language'%XX...`, or
  // the value split into numbered sections `name*0`, `name*1*`, ... joined
  // from section 0 up to the first one missing.
  std::optional<std::string> extended;

  // The value to use: the extended form when given, else the plain one.
  std::optional<std::string> value() const { return extended ? extended : plain; }
};

// Parameter `name` (ASCII-lowercase; names match in any case) of `value`,
// read after its first ';'. Quoted values may hold ';' and backslash escapes.
MimeParameter find_mime_parameter(std::string_view value, std::string_view name);

}  // namespace pendrel::mail
