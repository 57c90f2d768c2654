#include "base/messages.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace field {

namespace {

[[noreturn]] void ExitFailure() { std::exit(EXIT_FAILURE); }

void ToStdout(std::string_view bytes)
{
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

// The process-wide hooks, read by every thread that writes a line or meets
// a fatal error; a thread's own hooks, where set, come first.
std::atomic<FatalHandler> g_fatalHandler{&ExitFailure};
std::atomic<MessageSink> g_messageSink{&ToStdout};
thread_local FatalHandler t_fatalHandler = nullptr;
thread_local MessageSink t_messageSink = nullptr;
thread_local CThreadCapture* t_capture = nullptr;

MessageSink CurrentSink()
{
    return t_messageSink != nullptr ? t_messageSink : g_messageSink.load(std::memory_order_relaxed);
}

}  // namespace

void CThreadCapture::ThrowFatal()
{
    if (t_capture->fatalAt_ == std::string::npos) t_capture->fatalAt_ = t_capture->text_.size();
    throw FatalModelExit{};
}

std::string PrintableName(std::string_view name)
{
    const auto byte = [&name](std::size_t i) { return static_cast<unsigned char>(name[i]); };
    std::string text;
    text.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const unsigned char c = byte(i);
        if (c >= 0x20 && c < 0x7f) {
            text += static_cast<char>(c);
            ++i;
            continue;
        }
        // a whole UTF-8 sequence of a character that is no control (U+0080
        // to U+009F are controls too), neither overlong nor a surrogate
        std::size_t length = c >= 0xc2 && c <= 0xdf   ? 2
                             : c >= 0xe0 && c <= 0xef ? 3
                             : c >= 0xf0 && c <= 0xf4 ? 4
                                                      : 0;
        if (length > 0 && i + length <= name.size()) {
            std::uint32_t point = c & (0x7f >> length);
            for (std::size_t k = 1; k < length && length > 0; ++k) {
                if ((byte(i + k) & 0xc0) != 0x80) length = 0;
                point = (point << 6) | (byte(i + k) & 0x3f);
            }
            const std::uint32_t least[] = {0, 0, 0xa0, 0x800, 0x10000};
            if (length > 0 && point >= least[length] && point <= 0x10ffff &&
                (point < 0xd800 || point > 0xdfff)) {
                text.append(name.substr(i, length));
                i += length;
                continue;
            }
        }
        static const char kHex[] = "0123456789abcdef";
        if (c == '\n') {
            text += "\\n";
        } else if (c == '\r') {
            text += "\\r";
        } else if (c == '\t') {
            text += "\\t";
        } else {
            text += "\\x";
            text += kHex[c >> 4];
            text += kHex[c & 15];
        }
        ++i;
    }
    return text;
}

void ToStandardError(std::string_view bytes)
{
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}

void WriteLine(std::string_view text)
{
    const MessageSink sink = CurrentSink();
    if (sink == &ToStdout) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        return;
    }
    sink(text);
    sink("\n");
}

void WriteError(std::string_view what)
{
    std::string text(kErrorPrefix);
    text += what;
    WriteLine(text);
}

void WriteRaw(std::string_view text) { CurrentSink()(text); }

MessageSink SetMessageSink(MessageSink sink)
{
    return g_messageSink.exchange(sink ? sink : &ToStdout);
}

FatalHandler SetFatalHandler(FatalHandler handler)
{
    return g_fatalHandler.exchange(handler ? handler : &ExitFailure);
}

MessageSink SetThreadMessageSink(MessageSink sink) { return std::exchange(t_messageSink, sink); }

FatalHandler SetThreadFatalHandler(FatalHandler handler)
{
    return std::exchange(t_fatalHandler, handler);
}

CThreadCapture::CThreadCapture()
    : outer_(std::exchange(t_capture, this)), oldSink_(SetThreadMessageSink(&Collect)),
      oldHandler_(SetThreadFatalHandler(&ThrowFatal))
{
}

CThreadCapture::~CThreadCapture()
{
    SetThreadFatalHandler(oldHandler_);
    SetThreadMessageSink(oldSink_);
    t_capture = outer_;
}

void CThreadCapture::Collect(std::string_view bytes) { t_capture->text_ += bytes; }

void FatalModelError(std::string_view line)
{
    if (!line.empty()) WriteLine(line);
    const FatalHandler handler =
        t_fatalHandler != nullptr ? t_fatalHandler : g_fatalHandler.load(std::memory_order_relaxed);
    handler();
    // A handler that returns would let the caller run on broken input.
    std::abort();
}

void FatalError(std::string_view what)
{
    std::string text(kErrorPrefix);
    text += what;
    FatalModelError(text);
}

void FatalInputError(std::string_view what, std::int64_t line)
{
    std::string text(kErrorPrefix);
    text += what;
    text += " (line ";
    text += std::to_string(line);
    text += ")";
    FatalModelError(text);
}

}  // namespace field
