// The stored document with its long texts apart: putting each text back at its
// path must give exactly what parsing the whole text gives (nlohmann's parser
// is the oracle), and anything that could not be put back exactly goes whole.
#include "workspace/stored_document.hpp"

#include <gtest/gtest.h>

#include <string>

using pendrel::Json;
using pendrel::workspace::kApartTextBytes;
using pendrel::workspace::stored_document_answer;

namespace {

// What the page does with the answer, in nlohmann terms.
nlohmann::json put_back(const Json& answer) {
  if (answer.is_string()) return nlohmann::json::parse(answer.get<std::string>());
  nlohmann::json doc = nlohmann::json::parse(answer.at("document").get<std::string>());
  for (const auto& pair : answer.at("texts")) {
    nlohmann::json* at = &doc;
    for (const auto& step : pair.at(0)) {
      at = step.is_string() ? &at->at(step.get<std::string>()) : &at->at(step.get<size_t>());
    }
    EXPECT_TRUE(at->is_null()) << "the document keeps null in a text's place";
    *at = pair.at(1).get<std::string>();
  }
  return doc;
}

TEST(StoredDocument, LongTextsGoApartAndComeBackExactly) {
  struct Case {
    const char* name;
    std::string text;
    Json paths;  // of the texts set apart, in order
  };
  const Case cases[] = {
      {"a body in a record",
       R"({"emails":[{"id":"a","body":"hello world","subject":"s"}],"x":"tiny"})",
       Json::parse(R"([["emails",0,"body"]])")},
      {"every escape, raw and escaped non-ASCII",
       R"({"b":"line\nnext \"q\" \\ \/ \b\f\r\t \u00e9 \u2603 \ud83d\ude00 \u0000 é ☃ 😀"})",
       Json::parse(R"([["b"]])")},
      {"keys with escapes", R"({"k\u00e9y":{"\"q\"":["abcdefgh"]}})",
       Json::parse(R"([["kéy","\"q\"",0]])")},
      {"the document is one text", R"("abcdefghij")", Json::parse("[[]]")},
      {"indices at every level",
       R"([1,[2,"abcdefghijkl"],{"a":[null,"mnopqrstu",-1.5e+3,true,false]}])",
       Json::parse(R"([[1,1],[2,"a",1]])")},
      {"white space everywhere", " \r\n{ \"a\" :\t[ \"abcdefg\" , 1 , { } , [ ] ] } \n",
       Json::parse(R"([["a",0]])")},
      // JSON.parse keeps the last of equal keys: here that is the long text.
      {"an equal key before the text", R"({"a":"x","a":"abcdefgh"})", Json::parse(R"([["a"]])")},
  };
  for (const auto& c : cases) {
    const Json answer = stored_document_answer(c.text, 4);
    ASSERT_TRUE(answer.is_object()) << c.name;
    Json paths = Json::array();
    for (const auto& pair : answer["texts"]) paths.push_back(pair[0]);
    EXPECT_EQ(paths, c.paths) << c.name;
    EXPECT_EQ(put_back(answer), nlohmann::json::parse(c.text)) << c.name;
  }
}

TEST(StoredDocument, WhatCannotBeSetApartExactlyGoesWhole) {
  const std::string cases[] = {
      // No JSON document: the page reports it as before.
      "",
      "not json \xc3\xa9",
      R"({"a":"abcdefgh")",
      R"({"a":"abcdefgh",})",
      R"({"a":"abcd)"
      "\x01"
      R"(efgh"})",
      R"({"a":"abcdefgh"} x)",
      R"({"a":"abcdefgh","n":01})",
      R"({"a":"ab\qcdefgh"})",
      R"({"a":"ab\u12"})",
      R"({'a':"abcdefgh"})",
      R"([1,2,"abcdefgh",])",
      R"({"a":"abcdefgh","b":tru})",
      // A key that comes again after the text would win over it.
      R"({"a":"abcdefgh","a":1})",
      R"({"a":{"b":"abcdefgh"},"\u0061":2})",
      // Nothing long.
      R"({"a":"abc","b":["def"]})",
  };
  for (const auto& text : cases) EXPECT_EQ(stored_document_answer(text, 4), Json(text)) << text;
}

TEST(StoredDocument, ALoneSurrogateStaysInItsPlace) {
  // UTF-8 cannot carry it; JSON.parse reads it from the document as before.
  const std::string text = R"({"a":"\udc00abcdefgh","b":"ijklmnopq","c":"\ud800x long enough"})";
  const Json answer = stored_document_answer(text, 4);
  ASSERT_TRUE(answer.is_object());
  EXPECT_EQ(answer["document"], R"({"a":"\udc00abcdefgh","b":null,"c":"\ud800x long enough"})");
  EXPECT_EQ(answer["texts"], Json::parse(R"([[["b"],"ijklmnopq"]])"));
}

TEST(StoredDocument, AHugeBodyInADeepDocument) {
  // The limit in use, and nesting far deeper than any recursion would survive.
  const std::string body(kApartTextBytes + 1, 'x');
  const size_t depth = 200000;
  const std::string text = std::string(depth, '[') + "\"" + body + "\"" + std::string(depth, ']');
  const Json answer = stored_document_answer(text);
  ASSERT_TRUE(answer.is_object());
  EXPECT_EQ(answer["document"], std::string(depth, '[') + "null" + std::string(depth, ']'));
  EXPECT_EQ(answer["texts"][0][0].size(), depth);
  EXPECT_EQ(answer["texts"][0][1], body);
  // One byte shorter stays in the document.
  const std::string shorter = R"({"body":")" + std::string(kApartTextBytes, 'x') + R"("})";
  EXPECT_EQ(stored_document_answer(shorter), Json(shorter));
}

}  // namespace
