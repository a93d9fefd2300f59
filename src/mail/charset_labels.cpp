#include "mail/charset_labels.hpp"

#include <algorithm>
#include <vector>

#include "text/text.hpp"

namespace pendrel::mail {
namespace {

struct Label {
  std::string_view label;
  CharsetDecoder decoder;
  std::string_view converter;
};

constexpr auto utf8 = CharsetDecoder::utf8;
constexpr auto cp1252 = CharsetDecoder::windows_1252;
constexpr auto conv = CharsetDecoder::converter;

// The labels of the WHATWG Encoding Standard, by the encoding they name,
// with the C library's name for it; and UTF-7, which the standard leaves
// out but mail still uses. Two departures: the ASCII labels read as UTF-8,
// since 8-bit bytes under an ASCII label are almost always UTF-8; and the
// labels the standard maps to its "replacement" encoding (ISO-2022-KR,
// ISO-2022-CN) go to the converter by their own name, as it knows them, and
// HZ is decoded here.
constexpr Label labels[] = {
    {"unicode-1-1-utf-8", utf8, ""},
    {"unicode11utf8", utf8, ""},
    {"unicode20utf8", utf8, ""},
    {"utf-8", utf8, ""},
    {"utf8", utf8, ""},
    {"x-unicode20utf8", utf8, ""},
    {"ansi_x3.4-1968", utf8, ""},
    {"ascii", utf8, ""},
    {"us-ascii", utf8, ""},

    {"cp1252", cp1252, ""},
    {"cp819", cp1252, ""},
    {"csisolatin1", cp1252, ""},
    {"ibm819", cp1252, ""},
    {"iso-8859-1", cp1252, ""},
    {"iso-ir-100", cp1252, ""},
    {"iso8859-1", cp1252, ""},
    {"iso88591", cp1252, ""},
    {"iso_8859-1", cp1252, ""},
    {"iso_8859-1:1987", cp1252, ""},
    {"l1", cp1252, ""},
    {"latin1", cp1252, ""},
    {"windows-1252", cp1252, ""},
    {"x-cp1252", cp1252, ""},

    {"hz-gb-2312", CharsetDecoder::hz, ""},

    {"unicodefffe", CharsetDecoder::utf16be, ""},
    {"utf-16be", CharsetDecoder::utf16be, ""},
    {"csunicode", CharsetDecoder::utf16le, ""},
    {"iso-10646-ucs-2", CharsetDecoder::utf16le, ""},
    {"ucs-2", CharsetDecoder::utf16le, ""},
    {"unicode", CharsetDecoder::utf16le, ""},
    {"unicodefeff", CharsetDecoder::utf16le, ""},
    {"utf-16", CharsetDecoder::utf16le, ""},
    {"utf-16le", CharsetDecoder::utf16le, ""},

    {"csunicode11utf7", conv, "UTF-7"},
    {"unicode-1-1-utf-7", conv, "UTF-7"},
    {"utf-7", conv, "UTF-7"},

    {"866", conv, "IBM866"},
    {"cp866", conv, "IBM866"},
    {"csibm866", conv, "IBM866"},
    {"ibm866", conv, "IBM866"},

    {"csisolatin2", conv, "ISO-8859-2"},
    {"iso-8859-2", conv, "ISO-8859-2"},
    {"iso-ir-101", conv, "ISO-8859-2"},
    {"iso8859-2", conv, "ISO-8859-2"},
    {"iso88592", conv, "ISO-8859-2"},
    {"iso_8859-2", conv, "ISO-8859-2"},
    {"iso_8859-2:1987", conv, "ISO-8859-2"},
    {"l2", conv, "ISO-8859-2"},
    {"latin2", conv, "ISO-8859-2"},

    {"csisolatin3", conv, "ISO-8859-3"},
    {"iso-8859-3", conv, "ISO-8859-3"},
    {"iso-ir-109", conv, "ISO-8859-3"},
    {"iso8859-3", conv, "ISO-8859-3"},
    {"iso88593", conv, "ISO-8859-3"},
    {"iso_8859-3", conv, "ISO-8859-3"},
    {"iso_8859-3:1988", conv, "ISO-8859-3"},
    {"l3", conv, "ISO-8859-3"},
    {"latin3", conv, "ISO-8859-3"},

    {"csisolatin4", conv, "ISO-8859-4"},
    {"iso-8859-4", conv, "ISO-8859-4"},
    {"iso-ir-110", conv, "ISO-8859-4"},
    {"iso8859-4", conv, "ISO-8859-4"},
    {"iso88594", conv, "ISO-8859-4"},
    {"iso_8859-4", conv, "ISO-8859-4"},
    {"iso_8859-4:1988", conv, "ISO-8859-4"},
    {"l4", conv, "ISO-8859-4"},
    {"latin4", conv, "ISO-8859-4"},

    {"csisolatincyrillic", conv, "ISO-8859-5"},
    {"cyrillic", conv, "ISO-8859-5"},
    {"iso-8859-5", conv, "ISO-8859-5"},
    {"iso-ir-144", conv, "ISO-8859-5"},
    {"iso8859-5", conv, "ISO-8859-5"},
    {"iso88595", conv, "ISO-8859-5"},
    {"iso_8859-5", conv, "ISO-8859-5"},
    {"iso_8859-5:1988", conv, "ISO-8859-5"},

    {"arabic", conv, "ISO-8859-6"},
    {"asmo-708", conv, "ISO-8859-6"},
    {"csiso88596e", conv, "ISO-8859-6"},
    {"csiso88596i", conv, "ISO-8859-6"},
    {"csisolatinarabic", conv, "ISO-8859-6"},
    {"ecma-114", conv, "ISO-8859-6"},
    {"iso-8859-6", conv, "ISO-8859-6"},
    {"iso-8859-6-e", conv, "ISO-8859-6"},
    {"iso-8859-6-i", conv, "ISO-8859-6"},
    {"iso-ir-127", conv, "ISO-8859-6"},
    {"iso8859-6", conv, "ISO-8859-6"},
    {"iso88596", conv, "ISO-8859-6"},
    {"iso_8859-6", conv, "ISO-8859-6"},
    {"iso_8859-6:1987", conv, "ISO-8859-6"},

    {"csisolatingreek", conv, "ISO-8859-7"},
    {"ecma-118", conv, "ISO-8859-7"},
    {"elot_928", conv, "ISO-8859-7"},
    {"greek", conv, "ISO-8859-7"},
    {"greek8", conv, "ISO-8859-7"},
    {"iso-8859-7", conv, "ISO-8859-7"},
    {"iso-ir-126", conv, "ISO-8859-7"},
    {"iso8859-7", conv, "ISO-8859-7"},
    {"iso88597", conv, "ISO-8859-7"},
    {"iso_8859-7", conv, "ISO-8859-7"},
    {"iso_8859-7:1987", conv, "ISO-8859-7"},
    {"sun_eu_greek", conv, "ISO-8859-7"},

    // Visual and logical Hebrew differ in display order only.
    {"csiso88598e", conv, "ISO-8859-8"},
    {"csisolatinhebrew", conv, "ISO-8859-8"},
    {"hebrew", conv, "ISO-8859-8"},
    {"iso-8859-8", conv, "ISO-8859-8"},
    {"iso-8859-8-e", conv, "ISO-8859-8"},
    {"iso-ir-138", conv, "ISO-8859-8"},
    {"iso8859-8", conv, "ISO-8859-8"},
    {"iso88598", conv, "ISO-8859-8"},
    {"iso_8859-8", conv, "ISO-8859-8"},
    {"iso_8859-8:1988", conv, "ISO-8859-8"},
    {"visual", conv, "ISO-8859-8"},
    {"csiso88598i", conv, "ISO-8859-8"},
    {"iso-8859-8-i", conv, "ISO-8859-8"},
    {"logical", conv, "ISO-8859-8"},

    {"csisolatin6", conv, "ISO-8859-10"},
    {"iso-8859-10", conv, "ISO-8859-10"},
    {"iso-ir-157", conv, "ISO-8859-10"},
    {"iso8859-10", conv, "ISO-8859-10"},
    {"iso885910", conv, "ISO-8859-10"},
    {"l6", conv, "ISO-8859-10"},
    {"latin6", conv, "ISO-8859-10"},

    {"iso-8859-13", conv, "ISO-8859-13"},
    {"iso8859-13", conv, "ISO-8859-13"},
    {"iso885913", conv, "ISO-8859-13"},

    {"iso-8859-14", conv, "ISO-8859-14"},
    {"iso8859-14", conv, "ISO-8859-14"},
    {"iso885914", conv, "ISO-8859-14"},

    {"csisolatin9", conv, "ISO-8859-15"},
    {"iso-8859-15", conv, "ISO-8859-15"},
    {"iso8859-15", conv, "ISO-8859-15"},
    {"iso885915", conv, "ISO-8859-15"},
    {"iso_8859-15", conv, "ISO-8859-15"},
    {"l9", conv, "ISO-8859-15"},

    {"iso-8859-16", conv, "ISO-8859-16"},

    {"cskoi8r", conv, "KOI8-R"},
    {"koi", conv, "KOI8-R"},
    {"koi8", conv, "KOI8-R"},
    {"koi8-r", conv, "KOI8-R"},
    {"koi8_r", conv, "KOI8-R"},
    {"koi8-ru", conv, "KOI8-U"},
    {"koi8-u", conv, "KOI8-U"},

    {"csmacintosh", conv, "MACINTOSH"},
    {"mac", conv, "MACINTOSH"},
    {"macintosh", conv, "MACINTOSH"},
    {"x-mac-roman", conv, "MACINTOSH"},
    {"x-mac-cyrillic", conv, "MAC-CYRILLIC"},
    {"x-mac-ukrainian", conv, "MAC-CYRILLIC"},

    {"dos-874", conv, "WINDOWS-874"},
    {"iso-8859-11", conv, "WINDOWS-874"},
    {"iso8859-11", conv, "WINDOWS-874"},
    {"iso885911", conv, "WINDOWS-874"},
    {"tis-620", conv, "WINDOWS-874"},
    {"windows-874", conv, "WINDOWS-874"},

    {"cp1250", conv, "CP1250"},
    {"windows-1250", conv, "CP1250"},
    {"x-cp1250", conv, "CP1250"},
    {"cp1251", conv, "CP1251"},
    {"windows-1251", conv, "CP1251"},
    {"x-cp1251", conv, "CP1251"},
    {"cp1253", conv, "CP1253"},
    {"windows-1253", conv, "CP1253"},
    {"x-cp1253", conv, "CP1253"},
    {"cp1254", conv, "CP1254"},
    {"csisolatin5", conv, "CP1254"},
    {"iso-8859-9", conv, "CP1254"},
    {"iso-ir-148", conv, "CP1254"},
    {"iso8859-9", conv, "CP1254"},
    {"iso88599", conv, "CP1254"},
    {"iso_8859-9", conv, "CP1254"},
    {"iso_8859-9:1989", conv, "CP1254"},
    {"l5", conv, "CP1254"},
    {"latin5", conv, "CP1254"},
    {"windows-1254", conv, "CP1254"},
    {"x-cp1254", conv, "CP1254"},
    {"cp1255", conv, "CP1255"},
    {"windows-1255", conv, "CP1255"},
    {"x-cp1255", conv, "CP1255"},
    {"cp1256", conv, "CP1256"},
    {"windows-1256", conv, "CP1256"},
    {"x-cp1256", conv, "CP1256"},
    {"cp1257", conv, "CP1257"},
    {"windows-1257", conv, "CP1257"},
    {"x-cp1257", conv, "CP1257"},
    {"cp1258", conv, "CP1258"},
    {"windows-1258", conv, "CP1258"},
    {"x-cp1258", conv, "CP1258"},

    // The standard's GBK decoder is its gb18030 decoder.
    {"chinese", conv, "GB18030"},
    {"csgb2312", conv, "GB18030"},
    {"csiso58gb231280", conv, "GB18030"},
    {"gb2312", conv, "GB18030"},
    {"gb_2312", conv, "GB18030"},
    {"gb_2312-80", conv, "GB18030"},
    {"gbk", conv, "GB18030"},
    {"iso-ir-58", conv, "GB18030"},
    {"x-gbk", conv, "GB18030"},
    {"gb18030", conv, "GB18030"},

    {"big5", conv, "BIG5-HKSCS"},
    {"big5-hkscs", conv, "BIG5-HKSCS"},
    {"cn-big5", conv, "BIG5-HKSCS"},
    {"csbig5", conv, "BIG5-HKSCS"},
    {"x-x-big5", conv, "BIG5-HKSCS"},

    {"cseucpkdfmtjapanese", conv, "EUC-JP"},
    {"euc-jp", conv, "EUC-JP"},
    {"x-euc-jp", conv, "EUC-JP"},
    {"csiso2022jp", conv, "ISO-2022-JP"},
    {"iso-2022-jp", conv, "ISO-2022-JP"},

    // The standard's Shift_JIS is Microsoft's: ASCII stays ASCII (no yen
    // sign for the backslash) and the NEC and IBM rows are read.
    {"csshiftjis", conv, "CP932"},
    {"ms932", conv, "CP932"},
    {"ms_kanji", conv, "CP932"},
    {"shift-jis", conv, "CP932"},
    {"shift_jis", conv, "CP932"},
    {"sjis", conv, "CP932"},
    {"windows-31j", conv, "CP932"},
    {"x-sjis", conv, "CP932"},

    // Korean mail's labels all read as CP949, the superset of EUC-KR.
    {"cseuckr", conv, "CP949"},
    {"csksc56011987", conv, "CP949"},
    {"euc-kr", conv, "CP949"},
    {"iso-ir-149", conv, "CP949"},
    {"korean", conv, "CP949"},
    {"ks_c_5601-1987", conv, "CP949"},
    {"ks_c_5601-1989", conv, "CP949"},
    {"ksc5601", conv, "CP949"},
    {"ksc_5601", conv, "CP949"},
    {"windows-949", conv, "CP949"},
};

const std::vector<const Label*>& sorted_labels() {
  static const std::vector<const Label*> sorted = [] {
    std::vector<const Label*> v;
    for (const Label& l : labels) v.push_back(&l);
    std::sort(v.begin(), v.end(),
              [](const Label* a, const Label* b) { return a->label < b->label; });
    return v;
  }();
  return sorted;
}

}  // namespace

CharsetReading charset_reading(std::string_view label) {
  std::string_view name = text::trim(label);
  if (const size_t star = name.find('*'); star != std::string_view::npos)
    name = name.substr(0, star);
  if (name.size() <= 32) {
    char lower[32];
    for (size_t i = 0; i < name.size(); ++i) {
      const char c = name[i];
      lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    const std::string_view key(lower, name.size());
    const auto& sorted = sorted_labels();
    const auto it =
        std::lower_bound(sorted.begin(), sorted.end(), key,
                         [](const Label* l, std::string_view k) { return l->label < k; });
    if (it != sorted.end() && (*it)->label == key) return {(*it)->decoder, (*it)->converter};
  }
  return {CharsetDecoder::converter, name};
}

}  // namespace pendrel::mail
