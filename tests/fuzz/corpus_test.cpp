// Runs every seed of the fuzz corpus and every input that ever made the
// fuzzer fail through the same pipeline as the fuzzer: loading, the pick and
// check of the element array, and the scene's geometry. Each must come
// through without a crash, within its memory budget, without leaking on the
// fatal path, and with an error line that names where reading stopped.
#include <malloc.h>

#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fatal.h"
#include "fuzz_inputs.h"
#include "memory_budget.h"
#include "model_pipeline.h"

// Live heap bytes taken through operator new, and their peak since the last
// reset. The model code allocates only through the standard containers.
namespace {

std::atomic<std::int64_t> g_live{0};
std::atomic<std::int64_t> g_peak{0};

void* CountedAlloc(std::size_t size)
{
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    auto bytes = static_cast<std::int64_t>(malloc_usable_size(p));
    std::int64_t live = g_live.fetch_add(bytes) + bytes;
    std::int64_t peak = g_peak.load();
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
    return p;
}

void CountedFree(void* p) noexcept
{
    if (p == nullptr) return;
    g_live.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
    std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return CountedAlloc(size); }
void* operator new[](std::size_t size) { return CountedAlloc(size); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, std::size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { CountedFree(p); }

namespace {

namespace fs = std::filesystem;
using testsupport::PipelineResult;

const fs::path kFuzzDir = fs::path(QUENMARK_SOURCE_DIR) / "tests" / "fuzz";

std::string TestName(const fs::path& file)
{
    std::string name = file.parent_path().filename().string() + "_" + file.stem().string();
    std::string out;
    bool upper = true;
    for (char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
            upper = true;
            continue;
        }
        out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return out;
}

struct RunOutcome {
    testsupport::PipelineOutcome pipeline;
    std::string output;
    std::int64_t peakBytes = 0;
    std::int64_t leftBytes = 0;
};

// Fatal model errors unwind back to the pipeline instead of ending the test.
class FatalErrorsThrow : public testing::Test {
protected:
    static RunOutcome Run(const fs::path& file)
    {
        RunOutcome outcome;
        testing::internal::CaptureStdout();
        const std::int64_t before = g_live.load();
        g_peak = before;
        outcome.pipeline = testsupport::RunModelPipeline(file.string());
        outcome.peakBytes = g_peak.load() - before;
        outcome.leftBytes = g_live.load() - before;
        outcome.output = testing::internal::GetCapturedStdout();
        return outcome;
    }

private:
    testsupport::CThrowOnFatal throwOnFatal;
};

class FuzzCorpus : public FatalErrorsThrow, public testing::WithParamInterface<fs::path> {};

TEST_P(FuzzCorpus, RunsWithinLimits)
{
    const fs::path& file = GetParam();
    const auto size = static_cast<std::size_t>(fs::file_size(file));
    const RunOutcome outcome = Run(file);

    EXPECT_LE(outcome.peakBytes, testsupport::MemoryBudget(size))
        << "input of " << size << " bytes";
    // What stays behind is only what the readers remember about the last
    // file (its path), never a table of the model.
    EXPECT_LE(outcome.leftBytes, 1024) << "bytes still live after the run";

    std::string why;
    EXPECT_TRUE(testsupport::OutcomeIsSound(outcome.pipeline, outcome.output, why))
        << why << "\noutput:\n"
        << outcome.output;
    // The seeds named valid_ are model files the viewer shows.
    if (file.stem().string().starts_with("valid_")) {
        EXPECT_EQ(outcome.pipeline.result, PipelineResult::kLoaded) << outcome.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, FuzzCorpus, testing::ValuesIn(testsupport::FuzzInputFiles()),
                         [](const testing::TestParamInfo<fs::path>& param) {
                             return TestName(param.param);
                         });

// Where reading stops for a handful of malformed seeds: the error line must
// name that very line of the file, not just some line.
struct StopCase {
    const char* file;
    const char* lineTag;  // empty: a fixed message that names no line

    friend void PrintTo(const StopCase& c, std::ostream* os) { *os << c.file; }
};

const StopCase kStopCases[] = {
    {"bad_empty", "(line 1)"},
    {"bad_node_head_cut", "(line 2)"},
    {"bad_size_no_ints", "(line 4)"},
    {"bad_node_count_huge", "(line 4)"},
    {"bad_var_no_name", "(line 6)"},
    {"bad_var_comment_between", "(line 7)"},
    {"bad_rows_cut", "(line 4)"},
    {"bad_row_tabs", "(line 9)"},
    {"bad_type_lower", ""},
    {"bad_elem_count_huge", "(line 18)"},
    {"bad_per_elem_mismatch", "(line 18)"},
    {"bad_node_zero", "(line 20)"},
    {"bad_node_beyond", "(line 20)"},
    {"bad_elem_line_short", "(line 20)"},
    {"bad_elem_cut_in_lines", "(line 18)"},
    {"bad_view_elem_absent", "(line 26)"},
    {"bad_view_not_int", "(line 26)"},
    {"bad_long_elem_line", "(line 19)"},
};

class FuzzCorpusStop : public FatalErrorsThrow, public testing::WithParamInterface<StopCase> {};

TEST_P(FuzzCorpusStop, NamesTheLineWhereReadingStopped)
{
    const StopCase& c = GetParam();
    const RunOutcome outcome = Run(kFuzzDir / "corpus" / (std::string(c.file) + ".model"));
    ASSERT_EQ(outcome.pipeline.result, PipelineResult::kFatal) << outcome.output;
    const std::size_t at = outcome.output.rfind("Error!-->");
    ASSERT_NE(at, std::string::npos) << outcome.output;
    const std::string last = outcome.output.substr(at, outcome.output.find('\n', at) - at);
    if (*c.lineTag == '\0') {
        EXPECT_TRUE(last.starts_with("Error!-->Not Implimented (Elem Type:")) << last;
    } else {
        EXPECT_NE(last.find(c.lineTag), std::string::npos) << last;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, FuzzCorpusStop, testing::ValuesIn(kStopCases),
                         [](const testing::TestParamInfo<StopCase>& param) {
                             return TestName(param.param.file);
                         });

}  // namespace
