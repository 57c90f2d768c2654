#include "model/line_reader.h"

#include <cstring>

namespace field {

namespace {

constexpr std::size_t kChunkSize = std::size_t{1} << 20;

// Where the last reader of a file stopped, so that the next one (which opens
// the same file at that offset) knows the line number without a rescan.
struct LastStop {
    std::string path;
    FileOffset offset = -1;
    std::int64_t lineNo = 1;
};

LastStop& TheLastStop()
{
    static LastStop stop;
    return stop;
}

}  // namespace

CLineReader::CLineReader() { line_[0] = '\0'; }

CLineReader::~CLineReader() { Close(); }

bool CLineReader::IsBlankLine(const char* line)
{
    for (const char* p = line; *p != '\0'; ++p) {
        if (*p != ' ' && *p != '\n') return false;
    }
    return true;
}

std::string_view CLineReader::Line() const { return std::string_view(line_, std::strlen(line_)); }

bool CLineReader::Open(const std::string& path, FileOffset offset)
{
    Close();
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return false;
    file_ = file;
    path_ = path;
    fileSize_ = 0;
    if (std::fseek(file_, 0, SEEK_END) == 0) {
        long size = std::ftell(file_);
        if (size > 0) fileSize_ = size;
    }
    if (offset < 0) offset = 0;
    if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) {
        offset = fileSize_;
        std::fseek(file_, 0, SEEK_END);
    }
    chunk_.resize(kChunkSize);
    chunkLen_ = 0;
    chunkPos_ = 0;
    chunkStart_ = offset;
    eof_ = false;
    line_[0] = '\0';
    haveLine_ = false;
    lineNo_ = 0;

    const LastStop& stop = TheLastStop();
    if (offset == 0) {
        nextLineNo_ = 1;
    } else if (stop.path == path && stop.offset == offset) {
        nextLineNo_ = stop.lineNo;
    } else {
        // Count the newlines in front of the offset once.
        nextLineNo_ = 1;
        std::FILE* scan = std::fopen(path.c_str(), "r");
        if (scan != nullptr) {
            FileOffset left = offset;
            while (left > 0) {
                std::size_t want = left < static_cast<FileOffset>(kChunkSize)
                                       ? static_cast<std::size_t>(left)
                                       : kChunkSize;
                std::size_t got = std::fread(chunk_.data(), 1, want, scan);
                if (got == 0) break;
                for (std::size_t i = 0; i < got; ++i) nextLineNo_ += chunk_[i] == '\n';
                left -= static_cast<FileOffset>(got);
            }
            std::fclose(scan);
        }
    }
    return true;
}

void CLineReader::Close()
{
    if (file_ == nullptr) return;
    std::fclose(file_);
    file_ = nullptr;
    LastStop& stop = TheLastStop();
    stop.path = path_;
    stop.offset = Tell();
    stop.lineNo = nextLineNo_;
    chunk_.clear();
    chunk_.shrink_to_fit();
}

bool CLineReader::Fill()
{
    if (eof_ || file_ == nullptr) return false;
    chunkStart_ += static_cast<FileOffset>(chunkPos_);
    std::size_t keep = chunkLen_ - chunkPos_;
    if (keep > 0) std::memmove(chunk_.data(), chunk_.data() + chunkPos_, keep);
    chunkLen_ = keep;
    chunkPos_ = 0;
    std::size_t got = std::fread(chunk_.data() + keep, 1, chunk_.size() - keep, file_);
    if (got == 0) eof_ = true;
    chunkLen_ += got;
    return got > 0;
}

bool CLineReader::NextLine()
{
    constexpr std::size_t kMaxTake = kLineBufferSize - 1;
    if (chunkLen_ - chunkPos_ < kMaxTake && !eof_) Fill();
    std::size_t avail = chunkLen_ - chunkPos_;
    if (avail == 0) return false;
    std::size_t take = avail < kMaxTake ? avail : kMaxTake;
    const char* begin = chunk_.data() + chunkPos_;
    const void* newline = std::memchr(begin, '\n', take);
    bool ended = newline != nullptr;
    if (ended) take = static_cast<std::size_t>(static_cast<const char*>(newline) - begin) + 1;
    std::memcpy(line_, begin, take);
    line_[take] = '\0';
    chunkPos_ += take;
    haveLine_ = true;
    lineNo_ = nextLineNo_;
    if (ended) ++nextLineNo_;
    return true;
}

bool CLineReader::NextContentLine()
{
    while (NextLine()) {
        if (!IsCommentLine(line_) && !IsBlankLine(line_)) return true;
    }
    return false;
}

}  // namespace field
