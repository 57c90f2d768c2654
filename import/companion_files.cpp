#include "import/companion_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "base/messages.h"
#include "import/import_error.h"

namespace {

// An index file (.pvtu, .vtm, .case) names files and holds no data: one
// larger than this is refused rather than held in memory.
constexpr std::size_t kMaxIndexSize = std::size_t{64} << 20;
constexpr std::size_t kMaxCompanions = 100000;
constexpr int kMaxDepth = 4;  // a .vtm naming a .vtm naming a .pvtu ...

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::string ExtensionOf(std::string_view path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string_view::npos ? std::string() : Lower(name.substr(dot + 1));
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The real path (every link followed), or empty with errno set.
std::string RealPath(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return {};
    std::string result(real);
    std::free(real);
    return result;
}

bool ReadCopy(const std::string& path, const std::string& shown, std::string& text)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ImportError("Cannot read the private copy of '" + shown + "'");
    text.clear();
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ::close(fd);
            if (got < 0) return ImportError("Cannot read the private copy of '" + shown + "'");
            return true;
        }
        if (text.size() + static_cast<std::size_t>(got) > kMaxIndexSize) {
            ::close(fd);
            return ImportError("'" + shown + "' is larger than " +
                               std::to_string(kMaxIndexSize >> 20) +
                               " MB, too large for a file that names others");
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

bool WriteCopy(const std::string& path, const std::string& shown, const std::string& text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    bool written = fd >= 0;
    for (std::size_t at = 0; written && at < text.size();) {
        const ssize_t put = ::write(fd, text.data() + at, text.size() - at);
        if (put < 0 && errno == EINTR) continue;
        written = put > 0;
        if (written) at += static_cast<std::size_t>(put);
    }
    if (fd >= 0 && ::close(fd) != 0) written = false;
    if (!written)
        return ImportError("Cannot write the private copy of '" + shown +
                           "': " + std::strerror(errno));
    return true;
}

// The files taken so far, each copied once.
class CCompanions {
public:
    CCompanions(const std::string& input, const std::string& privateFolder, InputSize& bytes)
        : top(field::PrintableName(input)), folder(privateFolder), size(bytes),
          root(RealPath(FolderOf(input)))
    {
    }

    bool RootKnown() const { return !root.empty(); }
    const std::string& Root() const { return root; }

    // The file that name, given by the file shown (whose folder is from),
    // leads to, copied under copyName (a fresh "part_N.ext" unless given)
    // unless copied before (fresh tells); real gets its real path. False
    // after a line.
    bool Take(const std::string& shown, const std::string& from, const std::string& name,
              std::string& copyName, std::string& real, bool* fresh = nullptr)
    {
        if (fresh != nullptr) *fresh = false;
        const std::string named = "'" + shown + "' names '" + Printable(name, 200) + "'";
        if (name.empty()) return ImportError(named + ", an empty file name");
        const std::string candidate = name[0] == '/' ? name : from + "/" + name;
        real = RealPath(candidate);
        if (real.empty())
            return ImportError(named + ", which cannot be opened: " + std::strerror(errno));
        const bool inside = root == "/" || real.compare(0, root.size() + 1, root + "/") == 0;
        if (!inside)
            return ImportError(named + ", which lies outside the folder of '" + top +
                               "'; only files in it or below it are read");
        if (const auto it = copies.find(real); it != copies.end()) {
            copyName = it->second;
            return true;
        }
        if (copies.size() >= kMaxCompanions)
            return ImportError("'" + top + "' names more than " + std::to_string(kMaxCompanions) +
                               " files");
        if (copyName.empty()) {
            const std::string extension = ExtensionOf(real);
            copyName = "part_" + std::to_string(copies.size()) +
                       (extension.empty() ? std::string() : "." + extension);
        }
        const std::string quoted = "'" + Printable(name, 200) + "'";
        if (!CopyRegularFile(real,
                             {quoted + " (named by '" + shown + "')",
                              "the file " + quoted + " that '" + shown + "' names"},
                             O_NOFOLLOW, folder + "/" + copyName, size))
            return false;
        copies.emplace(real, copyName);
        if (fresh != nullptr) *fresh = true;
        return true;
    }

    std::string CopyPath(const std::string& copyName) const { return folder + "/" + copyName; }

private:
    std::string top;
    std::string folder;
    InputSize& size;
    std::string root;
    std::map<std::string, std::string> copies;  // by real path
};

// One attribute value of an XML element: where its text is in the file
// (between the quotes) and what it says, its entities replaced.
struct XmlValue {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string text;
    std::string also;  // the element's other attribute asked for, if it has it
};

// The five entities of XML and character references, as the parser VTK
// uses replaces them; false for any other (a document's own entities are
// refused rather than expanded differently from the reader).
bool DecodeXml(std::string_view raw, std::string& text)
{
    text.clear();
    for (std::size_t at = 0; at < raw.size(); ++at) {
        if (raw[at] != '&') {
            text += raw[at];
            continue;
        }
        const std::size_t semicolon = raw.find(';', at);
        if (semicolon == std::string_view::npos) return false;
        const std::string_view entity = raw.substr(at + 1, semicolon - at - 1);
        at = semicolon;
        if (entity == "amp")
            text += '&';
        else if (entity == "lt")
            text += '<';
        else if (entity == "gt")
            text += '>';
        else if (entity == "quot")
            text += '"';
        else if (entity == "apos")
            text += '\'';
        else if (entity.size() > 1 && entity[0] == '#') {
            const bool hex = entity[1] == 'x';
            const std::string digits(entity.substr(hex ? 2 : 1));
            char* endOfNumber = nullptr;
            const long code = std::strtol(digits.c_str(), &endOfNumber, hex ? 16 : 10);
            // a name of a file: plain characters only
            if (digits.empty() || *endOfNumber != '\0' || code < 32 || code > 126) return false;
            text += static_cast<char>(code);
        } else {
            return false;
        }
    }
    return true;
}

// The values of attribute attribute in every element named element, in
// file order, comments passed over. False when the file declares entities
// of its own or an element is left open.
bool FindXmlValues(const std::string& text, std::string_view element, std::string_view attribute,
                   std::vector<XmlValue>& values, std::string& why, std::string_view also = {})
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
        if (text.compare(at, 4, "<!--") == 0) {
            const std::size_t close = text.find("-->", at + 4);
            if (close == std::string::npos) break;
            at = close + 2;
            continue;
        }
        if (text.compare(at, 9, "<!DOCTYPE") == 0 || text.compare(at, 9, "<!ENTITY") == 0) {
            why = "it declares a document type or entities of its own";
            return false;
        }
        if (text.compare(at + 1, element.size(), element) != 0) continue;
        std::size_t p = at + 1 + element.size();
        if (p < text.size() && !isSpace(text[p]) && text[p] != '/' && text[p] != '>') continue;
        // the attributes up to the end of the tag
        XmlValue found;
        bool has = false;
        for (;;) {
            while (p < text.size() && isSpace(text[p])) ++p;
            if (p >= text.size()) {
                why = "an element <" + std::string(element) + " is not closed";
                return false;
            }
            if (text[p] == '>' || text[p] == '/') break;
            const std::size_t nameBegin = p;
            while (p < text.size() && !isSpace(text[p]) && text[p] != '=' && text[p] != '>' &&
                   text[p] != '/')
                ++p;
            const std::string_view name(text.data() + nameBegin, p - nameBegin);
            while (p < text.size() && isSpace(text[p])) ++p;
            if (p >= text.size() || text[p] != '=') {
                why = "an attribute of <" + std::string(element) + " has no value";
                return false;
            }
            ++p;
            while (p < text.size() && isSpace(text[p])) ++p;
            if (p >= text.size() || (text[p] != '"' && text[p] != '\'')) {
                why = "an attribute of <" + std::string(element) + " is not quoted";
                return false;
            }
            const char quote = text[p];
            const std::size_t valueBegin = ++p;
            const std::size_t valueEnd = text.find(quote, valueBegin);
            if (valueEnd == std::string::npos) {
                why = "an attribute of <" + std::string(element) + " is not closed";
                return false;
            }
            p = valueEnd + 1;
            if (name != attribute && (also.empty() || name != also)) continue;
            std::string decoded;
            if (!DecodeXml(std::string_view(text).substr(valueBegin, valueEnd - valueBegin),
                           decoded)) {
                why = "a file name in it holds an entity other than XML's own";
                return false;
            }
            if (name == attribute) {
                found.begin = valueBegin;
                found.end = valueEnd;
                found.text = std::move(decoded);
                has = true;
            } else {
                found.also = std::move(decoded);
            }
        }
        if (has) values.push_back(std::move(found));
        at = p;
    }
    return true;
}

bool CopyNamedFiles(CCompanions& companions, const std::string& shown, const std::string& from,
                    InputFormat format, const std::string& copyPath, int depth);

// A .pvtu's pieces (<Piece Source=...>) or the data sets of a .vtm or a
// .pvd (<DataSet file=...>), each a file VTK's XML readers read.
bool CopyXmlNamed(CCompanions& companions, const std::string& shown, const std::string& from,
                  InputFormat format, const std::string& copyPath, int depth)
{
    std::string text;
    if (!ReadCopy(copyPath, shown, text)) return false;
    const bool pieces = format == InputFormat::Pvtu;
    std::vector<XmlValue> values;
    std::string why;
    if (!FindXmlValues(text, pieces ? "Piece" : "DataSet", pieces ? "Source" : "file", values, why))
        return ImportError("'" + shown + "' cannot be read: " + why);
    std::string rewritten;
    std::size_t done = 0;
    for (const XmlValue& value : values) {
        std::string copyName;
        std::string real;
        bool fresh = false;
        if (!companions.Take(shown, from, value.text, copyName, real, &fresh)) return false;
        const std::string extension = ExtensionOf(real);
        static constexpr std::string_view kDataSets[] = {"vtu", "vtp",  "vts", "vtr",
                                                         "vti", "pvtu", "vtm"};
        bool known = pieces;  // a piece is read as a .vtu whatever its name
        for (std::string_view taken : kDataSets) known = known || extension == taken;
        if (!known)
            return ImportError("'" + shown + "' names '" + Printable(value.text, 200) +
                               "', which is not a file of VTK's XML formats");
        // the files a file named in turn names, once (a file naming itself
        // is copied and rewritten once, and left to VTK's reader)
        if (!pieces && fresh && depth < kMaxDepth && (extension == "vtm" || extension == "pvtu")) {
            const InputFormat nested = extension == "vtm" ? InputFormat::Vtm : InputFormat::Pvtu;
            if (!CopyNamedFiles(companions, Printable(value.text, 200), FolderOf(real), nested,
                                companions.CopyPath(copyName), depth + 1))
                return false;
        }
        rewritten.append(text, done, value.begin - done);
        rewritten += copyName;
        done = value.end;
    }
    if (values.empty()) return true;
    rewritten.append(text, done, std::string::npos);
    return WriteCopy(copyPath, shown, rewritten);
}

// Whether name is pattern with each run of '*' replaced by as many digits.
bool MatchesPattern(std::string_view pattern, std::string_view name)
{
    if (pattern.size() != name.size()) return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '*' ? (name[i] < '0' || name[i] > '9') : pattern[i] != name[i])
            return false;
    }
    return true;
}

// The files an EnSight name stands for: itself, or for a name with '*'
// (the step number), every file of its folder that it matches, each copied
// under the copy's pattern with its own digits.
bool TakeEnSightName(CCompanions& companions, const std::string& shown, const std::string& from,
                     const std::string& name, std::string& copyName, std::size_t& patterns)
{
    if (name.find('*') == std::string::npos) {
        std::string real;
        return companions.Take(shown, from, name, copyName, real);
    }
    const std::size_t slash = name.find_last_of('/');
    const std::string folderPart =
        slash == std::string::npos ? std::string() : name.substr(0, slash);
    const std::string pattern = slash == std::string::npos ? name : name.substr(slash + 1);
    if (folderPart.find('*') != std::string::npos)
        return ImportError("'" + shown + "' names '" + Printable(name, 200) +
                           "', a pattern of folders, which is not read");
    const std::string dir =
        folderPart.empty() ? from : (folderPart[0] == '/' ? folderPart : from + "/" + folderPart);
    const std::string prefix = "series_" + std::to_string(patterns++) + "_";
    copyName = prefix + pattern;
    DIR* listing = ::opendir(dir.c_str());
    if (listing == nullptr)
        return ImportError("'" + shown + "' names '" + Printable(name, 200) +
                           "', whose folder cannot be listed: " + std::strerror(errno));
    std::vector<std::string> matches;
    while (const dirent* entry = ::readdir(listing)) {
        if (MatchesPattern(pattern, entry->d_name)) matches.emplace_back(entry->d_name);
        if (matches.size() > kMaxCompanions) break;
    }
    ::closedir(listing);
    for (const std::string& match : matches) {
        std::string matchCopy = prefix + match;
        std::string real;
        const std::string matchName = folderPart.empty() ? match : folderPart + "/" + match;
        if (!companions.Take(shown, from, matchName, matchCopy, real)) return false;
    }
    return true;
}

// The whitespace-separated words of a line after its key's colon, with
// where each is.
struct Word {
    std::size_t begin = 0;
    std::string text;
};

std::vector<Word> WordsAfter(const std::string& line, std::size_t from)
{
    std::vector<Word> words;
    for (std::size_t at = from; at < line.size();) {
        at = line.find_first_not_of(" \t\r", at);
        if (at == std::string::npos) break;
        std::size_t end = line.find_first_of(" \t\r", at);
        if (end == std::string::npos) end = line.size();
        words.push_back({at, line.substr(at, end - at)});
        at = end;
    }
    return words;
}

bool IsInteger(const std::string& word)
{
    return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
}

// An EnSight case file's geometry and variable files: the file names of
// its GEOMETRY and VARIABLE lines, by the layout of each key.
bool CopyEnSightNamed(CCompanions& companions, const std::string& shown, const std::string& from,
                      const std::string& copyPath)
{
    std::string text;
    if (!ReadCopy(copyPath, shown, text)) return false;
    std::string rewritten;
    std::string section;
    std::size_t patterns = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t first = line.find_first_not_of(" \t");
        const std::size_t colon = line.find(':');
        if (first != std::string::npos && colon == std::string::npos) {
            section = line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
        } else if (first != std::string::npos && line[first] != '#') {
            const std::string key = Lower(line.substr(first, colon - first));
            const std::vector<Word> words = WordsAfter(line, colon + 1);
            std::vector<std::size_t> names;  // indices into words
            if (section == "GEOMETRY") {
                std::size_t w = 0;
                if (key == "model" || key == "measured") {
                    while (w < words.size() && w < 2 && IsInteger(words[w].text)) ++w;
                }
                if (w < words.size()) names.push_back(w);
            } else if (section == "VARIABLE" && key != "constant per case" && !words.empty()) {
                if (key.compare(0, 7, "complex") == 0) {
                    if (words.size() >= 3) names = {words.size() - 3, words.size() - 2};
                } else {
                    names.push_back(words.size() - 1);
                }
            }
            // replaced from the last, so that the earlier places hold
            for (auto n = names.rbegin(); n != names.rend(); ++n) {
                const Word& word = words[*n];
                std::string copyName;
                if (!TakeEnSightName(companions, shown, from, word.text, copyName, patterns))
                    return false;
                line.replace(word.begin, word.text.size(), copyName);
            }
        }
        rewritten += line;
        if (end < text.size()) rewritten += '\n';
    }
    return WriteCopy(copyPath, shown, rewritten);
}

bool CopyNamedFiles(CCompanions& companions, const std::string& shown, const std::string& from,
                    InputFormat format, const std::string& copyPath, int depth)
{
    if (format == InputFormat::EnSight) return CopyEnSightNamed(companions, shown, from, copyPath);
    return CopyXmlNamed(companions, shown, from, format, copyPath, depth);
}

}  // namespace

std::vector<std::string> NamedCopies(const std::string& copyPath, InputFormat format)
{
    std::vector<std::string> named;
    std::string text;
    std::vector<XmlValue> values;
    std::string why;
    const bool pieces = format == InputFormat::Pvtu;
    const bool steps = format == InputFormat::Pvd;
    if ((!pieces && !steps && format != InputFormat::Vtm) || !ReadCopy(copyPath, copyPath, text) ||
        !FindXmlValues(text, pieces ? "Piece" : "DataSet", pieces ? "Source" : "file", values, why,
                       steps ? "timestep" : ""))
        return named;
    // a collection: the data sets of its first step alone (its timestep as
    // VTK reads it, a number, 0 where there is none)
    const auto timeOf = [](const XmlValue& value) {
        return std::strtod(value.also.c_str(), nullptr);
    };
    double first = 0.0;
    for (std::size_t k = 0; k < values.size(); ++k)
        if (k == 0 || timeOf(values[k]) < first) first = timeOf(values[k]);
    for (const XmlValue& value : values)
        if (!steps || timeOf(value) == first)
            named.push_back(FolderOf(copyPath) + "/" + value.text);
    return named;
}

bool HasCompanionFiles(InputFormat format)
{
    return format == InputFormat::Pvtu || format == InputFormat::Vtm ||
           format == InputFormat::Pvd || format == InputFormat::EnSight;
}

bool CopyCompanionFiles(const std::string& path, InputFormat format, const std::string& copyPath,
                        const std::string& folder, InputSize& size)
{
    CCompanions companions(path, folder, size);
    if (!companions.RootKnown())
        return ImportError("Cannot find the folder of '" + field::PrintableName(path) +
                           "': " + std::strerror(errno));
    return CopyNamedFiles(companions, field::PrintableName(path), companions.Root(), format,
                          copyPath, 0);
}
