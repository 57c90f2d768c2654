// The message sink and the fatal handler of one thread against the
// process-wide ones.
#include "base/messages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "standard_output.h"

namespace {

thread_local std::string t_sunk;
void SinkOfThisThread(std::string_view bytes) { t_sunk += bytes; }

std::string g_processSunk;
void ProcessSink(std::string_view bytes) { g_processSunk += bytes; }

struct ThreadFatal {};
[[noreturn]] void ThrowThreadFatal() { throw ThreadFatal{}; }

// Puts the process-wide hooks back as they were, whatever a test set.
class MessagesTest : public testing::Test {
protected:
    void TearDown() override
    {
        field::SetMessageSink(nullptr);
        field::SetFatalHandler(nullptr);
        field::SetThreadMessageSink(nullptr);
        field::SetThreadFatalHandler(nullptr);
        t_sunk.clear();
        g_processSunk.clear();
    }
};

TEST_F(MessagesTest, TheDefaultHandlerEndsTheProcessWithAFailureStatus)
{
    // Also while another thread has a handler of its own: it is that
    // thread's alone.
    EXPECT_EXIT(testsupport::WithStdoutOnStderr([] {
                    std::thread other([] {
                        field::SetThreadFatalHandler(&ThrowThreadFatal);
                        field::SetThreadMessageSink(&SinkOfThisThread);
                    });
                    other.join();
                    field::FatalError("Not Implimented");
                }),
                testing::ExitedWithCode(EXIT_FAILURE), "^Error!-->Not Implimented\n$");
}

TEST_F(MessagesTest, AThreadsHandlerAndSinkComeBeforeTheProcessWideOnes)
{
    field::SetMessageSink(&ProcessSink);
    field::SetFatalHandler(&ThrowThreadFatal);
    EXPECT_EQ(nullptr, field::SetThreadMessageSink(&SinkOfThisThread));
    EXPECT_EQ(nullptr, field::SetThreadFatalHandler([] { throw field::FatalModelExit{}; }));

    field::WriteLine("line");
    field::WriteRaw("raw");
    EXPECT_THROW(field::FatalInputError("bad", 3), field::FatalModelExit);
    EXPECT_EQ("line\nrawError!-->bad (line 3)\n", t_sunk);
    EXPECT_EQ("", g_processSunk);

    // Taken away again, the process-wide ones take over on this thread.
    EXPECT_EQ(&SinkOfThisThread, field::SetThreadMessageSink(nullptr));
    EXPECT_NE(nullptr, field::SetThreadFatalHandler(nullptr));
    EXPECT_THROW(field::FatalError("again"), ThreadFatal);
    EXPECT_EQ("Error!-->again\n", g_processSunk);
}

TEST_F(MessagesTest, AnotherThreadKeepsTheProcessWideHooks)
{
    field::SetMessageSink(&ProcessSink);
    field::SetThreadMessageSink(&SinkOfThisThread);
    field::SetThreadFatalHandler([] { throw field::FatalModelExit{}; });
    field::SetFatalHandler(&ThrowThreadFatal);

    bool threwThreadFatal = false;
    std::thread other([&] {
        field::WriteLine("from the other thread");
        try {
            field::FatalError("other");
        } catch (const ThreadFatal&) {
            threwThreadFatal = true;
        }
    });
    other.join();
    EXPECT_TRUE(threwThreadFatal);
    EXPECT_EQ("from the other thread\nError!-->other\n", g_processSunk);
    EXPECT_EQ("", t_sunk);
}

TEST_F(MessagesTest, ACaptureCollectsThisThreadsLinesAndThrowsItsFatalErrors)
{
    field::SetThreadMessageSink(&SinkOfThisThread);
    field::SetThreadFatalHandler(&ThrowThreadFatal);
    {
        field::CThreadCapture outer;
        field::WriteLine("outer");
        {
            field::CThreadCapture inner;
            field::WriteRaw("inner ");
            EXPECT_THROW(field::FatalError("in the inner one"), field::FatalModelExit);
            EXPECT_EQ("inner Error!-->in the inner one\n", inner.Text());
            // what unwinding the error writes comes after it
            field::WriteLine("torn down");
            EXPECT_EQ("inner Error!-->in the inner one\ntorn down\n", inner.Text());
            EXPECT_EQ("inner Error!-->in the inner one\n", inner.TextUpToFatal());
        }
        EXPECT_THROW(field::FatalModelError(""), field::FatalModelExit);
        field::WriteLine("outer again");
        EXPECT_EQ("outer\nouter again\n", outer.Text());
        // the first fatal error of the capture ends it
        EXPECT_EQ("outer\n", outer.TextUpToFatal());
    }
    // The thread's own hooks from before the captures are back.
    field::WriteLine("after");
    EXPECT_THROW(field::FatalError("after"), ThreadFatal);
    EXPECT_EQ("after\nError!-->after\n", t_sunk);
}

// Names from the input made fit for a message line.
TEST(PrintableName, EscapesWhatCouldForgeALineOrDriveTheTerminal)
{
    struct Case {
        std::string name;
        std::string shown;
    };
    const Case cases[] = {
        {"mesh.msh", "mesh.msh"},
        {"a b/c-d_e.f", "a b/c-d_e.f"},
        {"back\\slash", "back\\slash"},
        // a newline would end the line and begin a forged one
        {"x.msh\nWrote 'y.model': 3 nodes", "x.msh\\nWrote 'y.model': 3 nodes"},
        {"cr\rtab\t", "cr\\rtab\\t"},
        // the escape that starts a terminal's control sequence, and DEL
        {"\x1b[31mred\x1b[0m\x7f", "\\x1b[31mred\\x1b[0m\\x7f"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        // UTF-8 letters stay; a C1 control (U+009B, the one-byte CSI) does not
        {"Verschiebung_\xc3\xbc \xe6\xb8\xa9\xe5\xba\xa6 \xf0\x9f\x98\x80",
         "Verschiebung_\xc3\xbc \xe6\xb8\xa9\xe5\xba\xa6 \xf0\x9f\x98\x80"},
        {"\xc2\x9b"
         "2J",
         "\\xc2\\x9b2J"},
        // bytes that are no UTF-8: a lone continuation, a cut sequence, an
        // overlong form, a surrogate
        {"\x80", "\\x80"},
        {"\xe6\xb8", "\\xe6\\xb8"},
        {"\xc0\xaf", "\\xc0\\xaf"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"", ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.shown);
        EXPECT_EQ(row.shown, field::PrintableName(row.name));
    }
}

}  // namespace
