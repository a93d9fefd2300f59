// The stored document as the page receives it at load. A document holding a
// very long text (a huge message's body) goes with those texts apart: the page
// then parses only the rest and puts each text in its place, instead of
// parsing, on its main thread, one text the size of the whole file.
#pragma once

#include <cstddef>
#include <string>

#include "text/json.hpp"

namespace pendrel::workspace {

// Texts longer than this (in their JSON form) travel apart.
inline constexpr size_t kApartTextBytes = size_t{1} << 19;

// `text` itself, or, when it is a JSON document holding texts longer than
// `apart_bytes`, {"document": the text with null in each such text's place,
// "texts": [[path, text], ...]}, the path leading from the document to the
// text through keys and indices. Parsing "document" and putting each text at
// its path gives exactly what parsing `text` gives; a text that would not give
// that (one no UTF-8 can hold, or one whose key comes again later in its object)
// stays in place, or the whole text goes as it is.
Json stored_document_answer(std::string text, size_t apart_bytes = kApartTextBytes);

}  // namespace pendrel::workspace
