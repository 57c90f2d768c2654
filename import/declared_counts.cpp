#include "import/declared_counts.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "import/companion_files.h"
#include "import/import_error.h"

namespace {

// Lines of a file, each cut to what the buffer holds (the rest of a long
// line, such as binary data without a newline, is passed over), so that a
// scan needs the same little memory whatever the file holds.
class CLineReader {
public:
    // A file that cannot be opened leaves the pointer null: Open is then false and so is every
    // call of Next.
    explicit CLineReader(const std::string& path) : file(std::fopen(path.c_str(), "rb")) {}
    ~CLineReader()
    {
        if (file != nullptr) std::fclose(file);
    }
    // The reader owns the open file, so a copy would close it a second time.
    CLineReader(const CLineReader&) = delete;
    CLineReader& operator=(const CLineReader&) = delete;

    bool Open() const { return file != nullptr; }
    // For raw reads. They begin right after the line end that Next consumed last, and Next goes on
    // from wherever they stop.
    std::FILE* File() const { return file; }

    // The next line without its line end; false at the end of the file.
    bool Next(std::string_view& line)
    {
        if (file == nullptr || std::fgets(buffer, sizeof buffer, file) == nullptr) return false;
        std::size_t size = std::strlen(buffer);
        if (size > 0 && buffer[size - 1] == '\n') {
            --size;
        } else {
            for (int c = std::fgetc(file); c != EOF && c != '\n'; c = std::fgetc(file)) {
            }
        }
        // Runs after the newline is gone, so that a Windows line end leaves no carriage return
        // behind: Trim and Tokens take off only spaces and tabs, and a comparison with "$Nodes"
        // would fail.
        if (size > 0 && buffer[size - 1] == '\r') --size;
        // The view points into buffer, so it and the tokens cut from it hold only until the next
        // call of Next.
        line = std::string_view(buffer, size);
        return true;
    }

private:
    std::FILE* file;
    char buffer[4096];
};

// A blank text gives an empty view. Past that test some other character exists, so the search from
// the end always finds one.
std::string_view Trim(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    text.remove_prefix(first);
    return text.substr(0, text.find_last_not_of(" \t") + 1);
}

// The whitespace-separated tokens of a line.
std::vector<std::string_view> Tokens(std::string_view line)
{
    // "  8 4" gives "8" from position 2 to 3, then "4", whose end is npos, which makes substr take
    // the rest of the line. The tokens are views into the line, not copies.
    std::vector<std::string_view> tokens;
    for (std::size_t at = 0;;) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string_view::npos) break;
        const std::size_t end = line.find_first_of(" \t", at);
        tokens.push_back(line.substr(at, end == std::string_view::npos ? end : end - at));
        if (end == std::string_view::npos) break;
        at = end;
    }
    return tokens;
}

// The whole text must be digits: "12a", "-1", an empty text and a number above 64 bits all give
// false. For "12a" value is already set to 12 by then, so it may be used only after true.
bool ParseCount(std::string_view text, std::uint64_t& value)
{
    text = Trim(text);
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size();
}

// The first token of the next line as a count.
bool NextCount(CLineReader& in, std::uint64_t& value)
{
    std::string_view line;
    if (!in.Next(line)) return false;
    const auto tokens = Tokens(line);
    // A blank line is not passed over but makes the count fail.
    return !tokens.empty() && ParseCount(tokens[0], value);
}

// Passes over count rows; false when the file ends first.
bool SkipRows(CLineReader& in, std::uint64_t count)
{
    std::string_view line;
    // Counts lines whatever they hold, blank ones included. A count of 0 succeeds without reading.
    for (std::uint64_t i = 0; i < count; ++i)
        if (!in.Next(line)) return false;
    return true;
}

// Keeps the first shortfall only; a later call changes nothing.
void CutShort(DeclaredCounts& counts, std::string_view what, std::uint64_t declared)
{
    if (counts.cutShort) return;
    counts.cutShort = true;
    counts.shortBy = "it declares " + std::to_string(declared) + " " + Printable(what, 32) +
                     " rows, but the file ends before them";
}

// Sums the counts of the node and element sections without checking their rows, which are read as
// ordinary lines until the next section name turns up.
void ScanMsh(CLineReader& in, DeclaredCounts& counts)
{
    // Files with "$NOD" and "$ELM" have no "$MeshFormat" section, so they stay at this value and
    // take the branch where the count stands alone on its line.
    double version = 2.0;
    bool binary = false;
    std::string_view line;
    while (in.Next(line)) {
        line = Trim(line);
        if (line == "$MeshFormat") {
            if (!in.Next(line)) return;
            const auto tokens = Tokens(line);
            if (tokens.size() >= 2) {
                const std::string first(tokens[0]);
                version = std::strtod(first.c_str(), nullptr);
                binary = tokens[1] == "1";
            }
            continue;
        }
        const bool nodes = line == "$Nodes" || line == "$NOD";
        const bool elements = line == "$Elements" || line == "$ELM";
        if (!nodes && !elements) continue;
        std::uint64_t count = 0;
        if (version >= 4.0) {
            // entity blocks, then the count: text, or size_t values in binary
            if (binary) {
                // Two 8-byte values in the machine's own byte order, read directly after the line
                // with the section name.
                std::uint64_t values[2];
                if (std::fread(values, sizeof values[0], 2, in.File()) != 2) return;
                count = values[1];
                // the rest of the section header (4.1: the smallest and largest tag)
                if (version >= 4.1 && std::fseek(in.File(), 2 * sizeof values[0], SEEK_CUR) != 0)
                    return;
            } else {
                if (!in.Next(line)) return;
                const auto tokens = Tokens(line);
                // A version 4.1 line "1 8 1 8" gives the count 8, its second number.
                if (tokens.size() < 2 || !ParseCount(tokens[1], count)) return;
            }
        } else if (!NextCount(in, count)) {
            return;
        }
        if (nodes) {
            counts.hasNodes = true;
            // Added rather than set, so that several sections of one kind count together.
            counts.nodes += count;
        } else {
            counts.hasElements = true;
            counts.elements += count;
        }
    }
    // Reached only when the scan got to the end of the file. The returns above leave both flags
    // false, so counts from a broken-off scan are not held against what Gmsh read.
    counts.gmshKeepsAllNodes = version >= 4.0;
    counts.gmshMakesAllElements = true;
}

void ScanVtk(CLineReader& in, DeclaredCounts& counts)
{
    std::string_view line;
    while (in.Next(line)) {
        const auto tokens = Tokens(line);
        if (tokens.size() < 2) continue;
        std::uint64_t count = 0;
        // Only the first "POINTS" line with a readable count is taken, and a cell list is looked
        // for only after it. A file without a cell list keeps its node count but claims nothing
        // about elements.
        if (!counts.hasNodes && tokens[0] == "POINTS" && ParseCount(tokens[1], count)) {
            counts.hasNodes = true;
            counts.nodes = count;
        } else if (counts.hasNodes && (tokens[0] == "CELLS" || tokens[0] == "POLYGONS") &&
                   ParseCount(tokens[1], count)) {
            // Gmsh reads the first cell list after the points, each cell one element
            counts.hasElements = true;
            counts.elements = count;
            counts.gmshMakesAllElements = true;
            return;
        }
    }
}

// A legacy .vtk file as VTK's reader reads it: the points, and every cell
// of every cell list (CELLS, or the four lists of a POLYDATA). From file
// version 5 on, a list's first count is that of its offsets, one more than
// its cells.
void ScanVtkForVtk(CLineReader& in, DeclaredCounts& counts)
{
    std::string_view line;
    if (!in.Next(line)) return;
    const std::string_view head = "# vtk DataFile Version ";
    int version = 0;
    if (line.substr(0, head.size()) == head) {
        const std::string_view number = line.substr(head.size());
        std::from_chars(number.data(), number.data() + number.size(), version);
    }
    while (in.Next(line)) {
        const auto tokens = Tokens(line);
        if (tokens.size() < 2) continue;
        std::uint64_t count = 0;
        if (!ParseCount(tokens[1], count)) continue;
        if (!counts.hasNodes && tokens[0] == "POINTS") {
            counts.hasNodes = true;
            counts.nodes = count;
        } else if (counts.hasNodes &&
                   (tokens[0] == "CELLS" || tokens[0] == "VERTICES" || tokens[0] == "LINES" ||
                    tokens[0] == "POLYGONS" || tokens[0] == "TRIANGLE_STRIPS")) {
            counts.hasElements = true;
            counts.elements += version >= 5 && count > 0 ? count - 1 : count;
        } else if (tokens[0] == "POINT_DATA" || tokens[0] == "CELL_DATA") {
            break;  // the attributes follow the cells
        }
    }
    counts.gmshKeepsAllNodes = counts.hasNodes;
    counts.gmshMakesAllElements = counts.hasElements;
}

// The NumberOfPoints and NumberOfCells of every <Piece> of a VTK XML
// file of unstructured data, summed, read in slices up to its appended
// data; false when it has none.
bool ScanXmlPieces(const std::string& path, std::uint64_t& points, std::uint64_t& cells)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    constexpr std::size_t kSlice = 1 << 20;
    constexpr std::size_t kTag = 4096;  // a Piece tag is read whole within this
    std::string text;
    std::vector<char> buffer(kSlice);
    bool found = false;
    bool more = true;
    std::size_t from = 0;
    while (more) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
        more = got == buffer.size();
        text.append(buffer.data(), got);
        for (std::size_t at = text.find("<Piece", from); at != std::string::npos;
             at = text.find("<Piece", at + 1)) {
            const std::size_t end = text.find('>', at);
            if (end == std::string::npos) {
                if (more && text.size() - at < kTag) break;
                continue;
            }
            const std::string_view tag(text.data() + at, end - at);
            for (const auto& [name, sum] :
                 {std::pair<std::string_view, std::uint64_t*>{" NumberOfPoints=\"", &points},
                  {" NumberOfCells=\"", &cells}}) {
                const std::size_t value = tag.find(name);
                std::uint64_t count = 0;
                if (value == std::string_view::npos) continue;
                const std::string_view digits = tag.substr(value + name.size());
                if (!ParseCount(digits.substr(0, digits.find('"')), count)) continue;
                *sum += count;
                found = true;
            }
            from = end;
        }
        const std::size_t appended = text.find("<AppendedData");
        if (appended != std::string::npos) break;
        // keep what a tag begun near the end needs
        if (text.size() > kTag) {
            const std::size_t drop = text.size() - kTag;
            text.erase(0, drop);
            from = from > drop ? from - drop : 0;
        }
    }
    std::fclose(file);
    return found;
}

// A VTK XML file of unstructured data, or a .pvtu, .vtm or .pvd naming
// such files (their copies; a .pvd's first step, the mesh read), as VTK's
// readers read them, every point and cell kept.
void ScanXml(InputFormat format, const std::string& path, DeclaredCounts& counts, int depth = 0)
{
    std::uint64_t points = 0;
    std::uint64_t cells = 0;
    bool found = false;
    if (format == InputFormat::Vtu) {
        found = ScanXmlPieces(path, points, cells);
    } else if (depth < 4) {
        found = true;
        for (const std::string& named : NamedCopies(path, format)) {
            InputFormat namedFormat = InputFormat::Msh;
            DeclaredCounts part;
            if (InputFormatOfName(named, namedFormat) && IsVtkFamily(namedFormat) &&
                namedFormat != InputFormat::Vtk) {
                ScanXml(namedFormat, named, part, depth + 1);
            } else if (format == InputFormat::Pvtu) {
                ScanXml(InputFormat::Vtu, named, part, depth + 1);  // a piece, whatever its name
            }
            found = found && part.hasNodes;
            points += part.nodes;
            cells += part.elements;
        }
    }
    if (!found) return;
    counts.hasNodes = counts.hasElements = true;
    counts.nodes = points;
    counts.elements = cells;
    counts.gmshKeepsAllNodes = counts.gmshMakesAllElements = true;
}

void ScanMedit(CLineReader& in, DeclaredCounts& counts)
{
    // the sections Gmsh reads, each cell of them one element
    static constexpr std::string_view kElementSections[] = {
        "Edges",          "EdgesP2",    "Triangles",    "TrianglesP2",
        "Quadrilaterals", "Tetrahedra", "TetrahedraP2", "Hexahedra",
    };
    std::string_view line;
    while (in.Next(line)) {
        // Comment lines are recognised only when the '#' is the very first character.
        if (!line.empty() && line[0] == '#') continue;
        const auto tokens = Tokens(line);
        if (tokens.empty()) continue;
        const bool vertices = tokens[0] == "Vertices";
        bool element = false;
        for (std::string_view name : kElementSections) element = element || tokens[0] == name;
        if (!vertices && !element) continue;
        std::uint64_t count = 0;
        // The count is expected on the line after the section name; without one there the scan
        // stops, and gmshMakesAllElements stays false.
        if (!NextCount(in, count)) return;
        if (vertices) {
            counts.hasNodes = true;
            counts.nodes += count;
        } else {
            counts.hasElements = true;
            counts.elements += count;
        }
        if (!SkipRows(in, count)) {
            CutShort(counts, tokens[0], count);
            return;
        }
    }
    counts.gmshMakesAllElements = true;
}

void ScanPly2(CLineReader& in, DeclaredCounts& counts)
{
    std::uint64_t nodes = 0;
    std::uint64_t faces = 0;
    if (!NextCount(in, nodes) || !NextCount(in, faces)) return;
    // Set before the rows are checked, so that the counts are there even when the file is cut
    // short.
    counts.hasNodes = counts.hasElements = true;
    counts.nodes = nodes;
    counts.elements = faces;
    if (!SkipRows(in, nodes)) {
        CutShort(counts, "vertex", nodes);
    } else if (!SkipRows(in, faces)) {
        CutShort(counts, "face", faces);
    }
}

void ScanPly(CLineReader& in, DeclaredCounts& counts)
{
    std::string_view line;
    if (!in.Next(line) || Trim(line) != "ply") return;
    bool text = false;
    // In header order, which is also the order of the rows after the header. The names are copied
    // because the next line overwrites the reader's buffer.
    std::vector<std::pair<std::string, std::uint64_t>> elements;
    for (;;) {
        // A header without "end_header" gives no counts at all, since they are taken over only
        // after this loop.
        if (!in.Next(line)) return;
        const auto tokens = Tokens(line);
        if (tokens.empty()) continue;
        if (tokens[0] == "end_header") break;
        if (tokens[0] == "format" && tokens.size() >= 2) text = tokens[1] == "ascii";
        std::uint64_t count = 0;
        if (tokens[0] == "element" && tokens.size() >= 3 && ParseCount(tokens[2], count))
            elements.emplace_back(std::string(tokens[1]), count);
    }
    for (const auto& [name, count] : elements) {
        if (name == "vertex") {
            counts.hasNodes = true;
            counts.nodes = count;
        } else if (name == "face") {
            counts.hasElements = true;
            counts.elements = count;
        }
    }
    // Rows are lines only in the text form; a binary .ply keeps its header counts without a row
    // check.
    if (!text) return;
    // Goes through elements of every name, not just vertices and faces, because the rows of the
    // others lie between them and have to be passed over too.
    for (const auto& [name, count] : elements) {
        if (!SkipRows(in, count)) {
            CutShort(counts, name, count);
            return;
        }
    }
}

void ScanStl(CLineReader& in, DeclaredCounts& counts)
{
    // A binary file: an 80-byte header (not beginning with "solid", which
    // marks a text file), the triangle count, 50 bytes per triangle.
    char head[84];
    std::FILE* file = in.File();
    // A file shorter than 84 bytes is left without counts and without a complaint here.
    if (std::fread(head, 1, sizeof head, file) != sizeof head) return;
    if (std::memcmp(head, "solid", 5) == 0) return;
    counts.countedFormat = true;
    std::uint32_t triangles = 0;
    // Copied bytewise, as a char array need not be aligned for a 32-bit read.
    std::memcpy(&triangles, head + 80, sizeof triangles);
    if (std::fseek(file, 0, SEEK_END) != 0) return;
    const long size = std::ftell(file);
    counts.hasElements = true;
    counts.elements = triangles;
    // Two triangles need 84 + 50 * 2 = 184 bytes. The product is formed in 64 bits, so a large
    // count cannot wrap round; bytes beyond the need are accepted.
    if (size < 0 || static_cast<std::uint64_t>(size) < 84 + 50 * std::uint64_t{triangles})
        CutShort(counts, "triangle", triangles);
}

// Nastran's element cards that Gmsh's reader passes over. It takes a card
// whose line begins with one of its names (so CQUADR and CQUADX are read
// as CQUAD); the other element cards, those whose names begin with C
// (but the coordinate systems and the end of the executive control) and
// the rigid and plot elements, are counted by name. Only the bulk data is
// looked at, where the file marks it.
void ScanNastran(CLineReader& in, DeclaredCounts& counts)
{
    static constexpr std::string_view kGmshReads[] = {"CBAR",   "CROD",   "CBEAM",  "CTRIA3",
                                                      "CTRIA6", "CQUAD4", "CQUAD8", "CQUAD",
                                                      "CTETRA", "CHEXA",  "CPENTA", "CPYRAM"};
    static constexpr std::string_view kOtherElements[] = {"PLOTEL", "RBAR",    "RBAR1",
                                                          "RBE1",   "RBE2",    "RBE3",
                                                          "RROD",   "RSPLINE", "RTRPLT"};
    constexpr std::size_t kMostNames = 64;  // more kinds are counted as one
    std::map<std::string, std::uint64_t> unread;
    std::string_view line;
    while (in.Next(line)) {
        if (line.empty() || line[0] == '$') continue;
        std::size_t end = 0;
        while (end < line.size() && end < 8 && line[end] != ',' && line[end] != '*' &&
               line[end] != ' ' && line[end] != '\t')
            ++end;
        std::string name(line.substr(0, end));
        std::string upper = name;
        for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (upper == "BEGIN" && line.substr(0, 10).find("BULK") != std::string_view::npos) {
            unread.clear();
            continue;
        }
        if (upper == "ENDDATA") break;
        bool element =
            !upper.empty() && upper[0] == 'C' && upper.rfind("CORD", 0) != 0 && upper != "CEND";
        for (std::string_view other : kOtherElements) element = element || upper == other;
        if (!element) continue;
        bool read = false;
        for (std::string_view prefix : kGmshReads)
            read = read || line.substr(0, prefix.size()) == prefix;
        if (read) continue;
        if (unread.size() >= kMostNames && unread.count(name) == 0) name = "others";
        ++unread[name];
    }
    counts.unreadCards.assign(unread.begin(), unread.end());
}

}  // namespace

DeclaredCounts ScanDeclaredCounts(InputFormat format, const std::string& path, MeshLibrary library)
{
    DeclaredCounts counts;
    CLineReader in(path);
    if (!in.Open()) return counts;
    counts.countedFormat = IsVtkFamily(format) || format == InputFormat::Msh ||
                           format == InputFormat::Medit || format == InputFormat::Ply2 ||
                           format == InputFormat::Ply;
    switch (format) {
    case InputFormat::Msh: ScanMsh(in, counts); break;
    case InputFormat::Vtk:
        if (library == MeshLibrary::kVtk) {
            ScanVtkForVtk(in, counts);
        } else {
            ScanVtk(in, counts);
        }
        break;
    case InputFormat::Medit: ScanMedit(in, counts); break;
    case InputFormat::Ply2: ScanPly2(in, counts); break;
    case InputFormat::Ply: ScanPly(in, counts); break;
    case InputFormat::Stl: ScanStl(in, counts); break;
    case InputFormat::Nastran: ScanNastran(in, counts); break;
    case InputFormat::Unv:
    case InputFormat::P3d:
    case InputFormat::Vrml:
    case InputFormat::Vtu:
    case InputFormat::Pvtu:
    case InputFormat::Vtm:
    case InputFormat::Pvd: ScanXml(format, path, counts); break;
    // VTK's readers tell what these declare (ReaderCounts)
    case InputFormat::Exodus:
    case InputFormat::Cgns:
    case InputFormat::EnSight: break;
    }
    return counts;
}
