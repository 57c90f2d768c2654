// Models read on two threads at once, each thread capturing its own lines
// and catching its own fatal model error (CThreadCapture), as a host that
// reads several files at a time does.
#include <gtest/gtest.h>

#include <barrier>
#include <string>
#include <thread>

#include "base/messages.h"
#include "model/load.h"
#include "standard_output.h"
#include "temp_folder.h"
#include "test_models.h"

namespace {

using testsupport::TempModelFile;

struct ThreadRead {
    bool fatal = false;  // the read ended in its fatal model error
    std::string text;    // what the read wrote
};

ThreadRead ReadCaptured(const std::string& path)
{
    ThreadRead read;
    field::CThreadCapture capture;
    try {
        LoadModel(path);
    } catch (const field::FatalModelExit&) {
        read.fatal = true;
    }
    read.text = capture.Text();
    return read;
}

// A HEX block large enough that the two reads overlap, with a fault near
// its end: its element type replaced, or its last element's first node
// named 0.
std::string BadModel(bool badType)
{
    const std::string text = testsupport::ModelText(testsupport::HexBlock(24, 24, 24, 0.1, 0.0));
    if (badType) {
        const std::size_t at = text.find("\nHEX\n") + 1;
        return text.substr(0, at) + "PYRAMID" + text.substr(at + 3);
    }
    const std::size_t at = text.rfind("\n13824 ") + 7;
    return text.substr(0, at) + "0" + text.substr(text.find(' ', at));
}

TEST(ThreadedLoad, EachThreadCatchesItsOwnFatalErrorAndItsOwnLines)
{
    const TempModelFile badType(BadModel(true));
    const TempModelFile badNode(BadModel(false));

    // Each file read alone, for what its read writes.
    const ThreadRead aloneType = ReadCaptured(badType.path);
    const ThreadRead aloneNode = ReadCaptured(badNode.path);
    ASSERT_TRUE(aloneType.fatal);
    ASSERT_TRUE(aloneNode.fatal);
    EXPECT_NE(std::string::npos,
              aloneType.text.find("Error!-->Not Implimented (Elem Type:PYRAMID)\n"))
        << aloneType.text;
    EXPECT_NE(std::string::npos,
              aloneNode.text.find("Error!-->Element line node number \"0\" is not a node number"))
        << aloneNode.text;

    // Both at once, several times over so that the reads interleave; the
    // process-wide hooks (standard output, the exit) see nothing of them.
    const testsupport::CCapturedStdout stdoutOfAll;
    for (int round = 0; round < 8; ++round) {
        ThreadRead type;
        ThreadRead node;
        std::barrier start(2);
        std::thread first([&] {
            start.arrive_and_wait();
            type = ReadCaptured(badType.path);
        });
        std::thread second([&] {
            start.arrive_and_wait();
            node = ReadCaptured(badNode.path);
        });
        first.join();
        second.join();
        EXPECT_TRUE(type.fatal);
        EXPECT_TRUE(node.fatal);
        EXPECT_EQ(aloneType.text, type.text) << "round " << round;
        EXPECT_EQ(aloneNode.text, node.text) << "round " << round;
    }
    EXPECT_EQ("", stdoutOfAll.Text());
}

}  // namespace
