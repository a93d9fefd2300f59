// The rule for the addresses of the SMTP envelope: one table of what passes
// and what is refused, and the error that names the entry as written.
#include "mail/envelope_address.hpp"

#include <gtest/gtest.h>

namespace pendrel::mail {
namespace {

// Each usable address maps to nullopt. Each refused one maps to the reason fragment that
// envelope_refusal later places after a colon.
TEST(EnvelopeAddress, TableOfUsableAndRefusedAddresses) {
  // 64 octets is the longest part before "@" that passes; local65 is one past it.
  const std::string local64(64, 'a'), local65(65, 'a');
  struct Case {
    std::string address;
    std::optional<std::string> problem;
  };
  // The last entry uses 180 d's plus ".x.example" (10), so the domain is 190 octets and the whole
  // address 255, one past the limit. The NUL entry is built with an explicit length of 14 so the
  // NUL and "ple" stay in the string.
  const Case cases[] = {
      {"bob@x.example", std::nullopt},
      {"first.last+tag@sub.x.example", std::nullopt},
      {local64 + "@x.example", std::nullopt},
      // 64 + 1 + 189 = 254 octets: the most the envelope takes.
      {local64 + "@" + std::string(189 - 10, 'd') + ".x.example", std::nullopt},
      {"bob@x.example> NOTIFY=SUCCESS ORCPT=rfc822;bob@x.example", "it holds \">\""},
      {"<bob@x.example", "it holds \"<\""},
      {"bob @x.example", "it holds white space"},
      {"bob@x.example\tx", "it holds white space"},
      {"bob@x.example\r\nRCPT TO:<eve@x.example>", "it holds a control character"},
      {std::string("bob@x.exam\0ple", 14), "it holds a control character"},
      {"bob@x.example\x7F", "it holds a control character"},
      {"b\xC3\xB6rje@x.example",
       "it holds characters beyond ASCII, which the envelope cannot carry"},
      {"bob.x.example", "it has no \"@\""},
      {"", "it is empty"},
      {local65 + "@x.example", "its part before \"@\" is longer than 64 characters"},
      {local64 + "@" + std::string(190 - 10, 'd') + ".x.example",
       "it is longer than 254 characters"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(envelope_address_problem(c.address), c.problem) << c.address;
}

// The first argument is the entry as written, the second its bare address. Only the bare address
// is judged, and the refusal quotes the first.
TEST(EnvelopeAddress, RefusalNamesTheEntryAsWritten) {
  // The display name and angle brackets of the written entry are not judged, so a usable bare
  // address gives nullopt.
  EXPECT_EQ(envelope_refusal("Bob <bob@x.example>", "bob@x.example"), std::nullopt);
  EXPECT_EQ(envelope_refusal("bob@x.example>NOTIFY=SUCCESS", "bob@x.example>NOTIFY=SUCCESS"),
            "The address \"bob@x.example>NOTIFY=SUCCESS\" cannot be used to send mail: it holds "
            "\">\". Nothing was sent.");
}

}  // namespace
}  // namespace pendrel::mail
