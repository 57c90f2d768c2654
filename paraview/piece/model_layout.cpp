#include "paraview/piece/model_layout.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "base/messages.h"

namespace piece {

namespace {

// The number a row begins with, as writers of model files number rows: the
// first token, all digits (at most 18). Nothing for any other first token.
std::optional<std::int64_t> RowNumber(std::string_view line)
{
    std::size_t at = 0;
    while (at < line.size() && line[at] == ' ') ++at;
    std::int64_t number = 0;
    std::size_t digits = 0;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') {
        if (++digits > 18) return std::nullopt;
        number = number * 10 + (line[at] - '0');
        ++at;
    }
    if (digits == 0) return std::nullopt;
    if (at < line.size() && line[at] != ' ' && line[at] != '\n') return std::nullopt;
    return number;
}

// A whole line of the file and the number it begins with.
struct NumberedLine {
    FileOffset offset = 0;
    std::int64_t number = 0;
    std::string text;
};

// The lines numbered one after the other from the first line that begins
// at or after x, within a window of the file.
struct Run {
    std::vector<NumberedLine> lines;
    bool broken = false;  // a whole line in the window carries another number
    bool toEnd = false;   // it runs to the file's end
};

constexpr std::size_t kProbeWindow = std::size_t{1} << 14;

Run RunAt(const CModelFile& file, FileOffset x)
{
    Run run;
    const FileOffset from = std::max<FileOffset>(x - 1, 0);
    const std::string bytes = ReadPart(file, from, kProbeWindow + 1);
    const FileOffset windowEnd = from + static_cast<FileOffset>(bytes.size());
    const bool atEnd = windowEnd >= file.Size();
    std::size_t at = 0;
    if (x > 0) {
        const std::size_t newline = bytes.find('\n');
        if (newline == std::string::npos) return run;
        at = newline + 1;
    }
    while (at < bytes.size()) {
        std::size_t next = bytes.find('\n', at);
        const bool whole = next != std::string::npos;
        if (!whole && !atEnd) break;  // cut by the window
        next = whole ? next + 1 : bytes.size();
        const std::string_view text(bytes.data() + at, next - at);
        const std::optional<std::int64_t> number = RowNumber(text);
        if (!number || (!run.lines.empty() && *number != run.lines.back().number + 1)) {
            run.broken = !run.lines.empty();
            return run;
        }
        run.lines.push_back({from + static_cast<FileOffset>(at), *number, std::string(text)});
        at = next;
    }
    run.toEnd = atEnd && at >= bytes.size();
    return run;
}

field::RowsTaken FirstRowOnly(const field::RowsFrom& from)
{
    field::RowsTaken taken;
    taken.rows = 1;
    taken.end = from.next;
    taken.lastLineNo = from.firstLineNo;
    taken.lastLine = from.first;
    return taken;
}

// Takes every block's rows for the layout, locating them.
class CLayoutRows : public field::CNodeRowSelection, public field::CElemRowSelection {
public:
    CLayoutRows(const CModelFile& fileIn, bool guessIn, std::vector<RowBlock>& blocksIn)
        : file(fileIn), guess(guessIn), blocks(blocksIn)
    {
    }
    std::uint32_t Begin(std::uint32_t) override
    {
        nodes = true;
        return 0;
    }
    std::uint32_t Begin(std::uint32_t, ElemType typeIn, std::uint32_t) override
    {
        nodes = false;
        type = typeIn;
        return 0;
    }
    bool Keep(std::uint32_t) override { return false; }
    bool Keep(std::uint32_t, const std::uint32_t*, std::uint32_t) override { return false; }

    bool TakeRows(const field::RowsFrom& from, field::RowsTaken& taken) override
    {
        RowBlock block;
        block.nodes = nodes;
        block.type = type;
        block.rows = from.rows;
        block.fields = from.fields;
        block.first = from.first;
        block.firstLineNo = from.firstLineNo;
        std::optional<field::RowsTaken> found;
        if (guess && from.rows > 1) found = RowsEndByNumbers(file, from);
        block.guessed = found.has_value();
        taken = found ? *std::move(found) : RowsEndByReading(file, from);
        block.taken = taken.rows;
        block.begin = from.next;
        block.end = taken.end;
        block.beginLineNo = from.firstLineNo + (from.firstEnded ? 1 : 0);
        block.lastEnded = !taken.lastLine.empty() && taken.lastLine.back() == '\n';
        blocks.push_back(std::move(block));
        return true;
    }

private:
    const CModelFile& file;
    bool guess;
    std::vector<RowBlock>& blocks;
    bool nodes = true;
    ElemType type = ElemType::POINT;
};

// FNV-1a over what the layout holds.
class CDigest {
public:
    void Bytes(const void* data, std::size_t size)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) value = (value ^ p[i]) * 1099511628211ull;
    }
    template <class T>
    void Add(const T& v)
    {
        Bytes(&v, sizeof v);
    }
    void Text(std::string_view text)
    {
        Add(text.size());
        Bytes(text.data(), text.size());
    }
    std::uint64_t value = 1469598103934665603ull;
};

}  // namespace

std::optional<field::RowsTaken> RowsEndByNumbers(const CModelFile& file,
                                                 const field::RowsFrom& from)
{
    if (from.rows <= 1) return FirstRowOnly(from);
    const std::optional<std::int64_t> first = RowNumber(from.first);
    if (!from.firstEnded || !first) return std::nullopt;
    const std::int64_t want = *first + (from.rows - 1);  // the number of the block's last row

    // lo: a row known by its number; hi: no row of the block begins there or after.
    Run start = RunAt(file, from.next);
    if (start.lines.empty() || start.lines[0].offset != from.next ||
        start.lines[0].number != *first + 1) {
        return std::nullopt;
    }
    NumberedLine lo = start.lines[0];
    FileOffset hi = file.Size();
    double rate = static_cast<double>(std::strlen(from.first));  // bytes per row
    Run run = std::move(start);
    for (int probe = 0; probe < 64; ++probe) {
        // A run that holds the last row, or meets the end of the file first.
        for (const NumberedLine& line : run.lines) {
            if (line.number != want) continue;
            field::RowsTaken taken;
            taken.rows = from.rows;
            taken.end = line.offset + static_cast<FileOffset>(line.text.size());
            taken.lastLineNo = from.firstLineNo + (from.rows - 1);
            taken.lastLine = line.text;
            return taken;
        }
        if (run.broken) return std::nullopt;
        if (run.toEnd && !run.lines.empty()) {
            const NumberedLine& last = run.lines.back();
            field::RowsTaken taken;
            taken.rows = static_cast<std::uint32_t>(last.number - *first + 1);
            taken.end = file.Size();
            taken.lastLineNo = from.firstLineNo + (taken.rows - 1);
            taken.lastLine = last.text;
            return taken;
        }
        if (!run.lines.empty()) {
            lo = run.lines.back();
            if (lo.number > *first + 1) {
                rate = static_cast<double>(lo.offset - from.next) /
                       static_cast<double>(lo.number - (*first + 1));
            }
        }

        // The next place to look: where the rate puts the last row, or half
        // way to hi where that is out of reach.
        const FileOffset past = lo.offset + static_cast<FileOffset>(lo.text.size());
        auto x = static_cast<FileOffset>(static_cast<double>(lo.offset) +
                                         static_cast<double>(want - lo.number) * rate);
        if (x >= hi || x < past) x = past + (hi - past) / 2;
        if (hi - past <= static_cast<FileOffset>(kProbeWindow)) x = past;
        if (x >= hi) return std::nullopt;
        run = RunAt(file, x);
        // A run that does not follow on from lo lies beyond the block.
        const bool follows =
            !run.lines.empty() && run.lines[0].number > lo.number &&
            run.lines[0].number <= want &&
            (run.lines[0].number - lo.number) <= (run.lines[0].offset - lo.offset) / 2;
        if (!follows) {
            if (x == past) return std::nullopt;
            hi = x;
            run = Run{};
        }
    }
    return std::nullopt;
}

field::RowsTaken RowsEndByReading(const CModelFile& file, const field::RowsFrom& from)
{
    field::RowsTaken taken = FirstRowOnly(from);
    std::int64_t lineNo = from.firstLineNo + (from.firstEnded ? 1 : 0);
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    std::vector<char> buffer(kChunk);
    FileOffset base = from.next;  // the file offset of buffer[0]
    std::size_t length = 0;
    std::size_t at = 0;
    bool fileEnded = false;
    while (taken.rows < from.rows) {
        if (length - at < kMaxTake && !fileEnded) {
            std::memmove(buffer.data(), buffer.data() + at, length - at);
            base += static_cast<FileOffset>(at);
            length -= at;
            at = 0;
            const std::size_t got = ReadPart(file, base + static_cast<FileOffset>(length),
                                             kChunk - length, buffer.data() + length);
            fileEnded = got < kChunk - length;
            length += got;
        }
        if (at == length) break;
        const std::size_t take = TakeLength(buffer.data() + at, buffer.data() + length);
        taken.lastLine.assign(buffer.data() + at, take);
        taken.lastLineNo = lineNo;
        if (buffer[at + take - 1] == '\n') ++lineNo;
        at += take;
        ++taken.rows;
    }
    taken.end = base + static_cast<FileOffset>(at);
    return taken;
}

bool ModelLayout::Guessed() const
{
    return std::any_of(blocks.begin(), blocks.end(), [](const RowBlock& b) { return b.guessed; });
}

const RowBlock* ModelLayout::BlockOf(std::int32_t id) const
{
    if (registry == nullptr || !registry->Contains(id)) return nullptr;
    const auto k = static_cast<std::size_t>(registry->Find(id));
    return k + 1 < blocks.size() ? &blocks[k + 1] : nullptr;
}

std::uint64_t ModelLayout::Digest() const
{
    CDigest digest;
    digest.Add(device);
    digest.Add(inode);
    digest.Add(size);
    digest.Add(failed);
    digest.Text(output);
    digest.Add(view.posVarId);
    digest.Add(view.dispVarId);
    digest.Add(view.elemAryId);
    digest.Add(view.elemAryIdLine);
    digest.Add(view.posVarIdLine);
    digest.Add(view.dispVarIdLine);
    if (nodes != nullptr) {
        for (std::int32_t id : nodes->GetVarIds()) {
            const NodeVar& var = *nodes->FindVar(static_cast<std::uint32_t>(id));
            digest.Add(id);
            digest.Add(var.compNum);
            digest.Add(var.offset);
            digest.Text(var.name);
        }
    }
    if (registry != nullptr) {
        for (std::int32_t id : registry->Ids()) digest.Add(id);
    }
    for (const RowBlock& block : blocks) {
        digest.Add(block.nodes);
        digest.Add(block.type);
        digest.Add(block.rows);
        digest.Add(block.fields);
        digest.Text(block.first);
        digest.Add(block.firstLineNo);
        digest.Add(block.taken);
        digest.Add(block.begin);
        digest.Add(block.end);
        digest.Add(block.beginLineNo);
        digest.Add(block.lastEnded);
        digest.Add(block.guessed);
    }
    return digest.value;
}

ModelLayout ReadModelLayout(const CModelFile& file, bool guess)
{
    ModelLayout layout;
    CLayoutRows rows(file, guess, layout.blocks);
    field::CThreadCapture capture;
    try {
        layout.nodes = std::make_unique<field::CNodeAry>();
        layout.registry = std::make_unique<field::CElemAryRegistry>();
        ModelFileParts parts;
        parts.nodeRows = &rows;
        parts.elemRows = &rows;
        ReadModelFile(file, *layout.nodes, *layout.registry, layout.view, parts);
    } catch (const field::FatalModelExit&) {
        layout.failed = true;
    }
    layout.output = capture.Text();
    layout.device = file.Device();
    layout.inode = file.Inode();
    layout.size = file.Size();
    return layout;
}

}  // namespace piece
