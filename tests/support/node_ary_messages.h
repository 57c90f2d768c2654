// The node array's two message lines, converted here from their Japanese
// text to code page 932 by iconv, so that the test does not share the byte
// escapes of the code it checks.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

namespace testsupport {

inline std::string Utf8ToCp932(std::u8string_view text)
{
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return "iconv has no CP932";
    std::string in(text.begin(), text.end());
    std::string out(in.size() * 2, '\0');
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    const std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (done == static_cast<std::size_t>(-1)) return "not convertible to CP932";
    out.resize(out.size() - outLeft);
    return out;
}

// "\tCNodeAry" + "class created : constructor taking an id and a size", newline.
inline const std::string& NodeAryCreatedLine()
{
    static const std::string line = Utf8ToCp932(
        u8"\tCNodeAry\u30af\u30e9\u30b9\u306e\u751f\u6210 : ID\u3068\u30b5\u30a4"
        u8"\u30ba\u3092\u5f15\u6570\u3068\u3059\u308b\u30b3\u30f3\u30b9\u30c8"
        u8"\u30e9\u30af\u30bf\n");
    return line;
}

// "\tCNodeAry" + "class destroyed", newline.
inline const std::string& NodeAryDestroyedLine()
{
    static const std::string line =
        Utf8ToCp932(u8"\tCNodeAry\u30af\u30e9\u30b9\u306e\u7834\u58ca\n");
    return line;
}

}  // namespace testsupport
