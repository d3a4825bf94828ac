// Fails the running test when the framework logs an assertion. In a debug build a failed
// jassert only writes "JUCE Assertion failure in <file>:<line>" to std::cerr and carries on,
// so a test that trips one would otherwise still pass. Every test program links this file;
// what is written goes on to stderr as before, so a test that captures stderr still sees it.

#include <gtest/gtest.h>

#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>

namespace
{
/** A stream buffer in front of std::cerr's own that reads the text line by line as it passes. */
class AssertionWatch final : public std::streambuf
{
public:
    explicit AssertionWatch (std::streambuf* originalTarget) : target (originalTarget) {}

    std::streambuf* getTarget() const noexcept { return target; }

protected:
    int_type overflow (int_type c) override
    {
        if (traits_type::eq_int_type (c, traits_type::eof()))
            return traits_type::not_eof (c);

        const auto ch = traits_type::to_char_type (c);
        return xsputn (&ch, 1) == 1 ? c : traits_type::eof();
    }

    std::streamsize xsputn (const char* text, std::streamsize count) override
    {
        std::string assertion;

        {
            // The framework logs from any thread.
            const std::lock_guard<std::mutex> lock (lineLock);

            for (std::streamsize i = 0; i < count; ++i)
            {
                if (text[i] != '\n')
                {
                    if (line.size() < maxLineKept)
                        line += text[i];

                    continue;
                }

                if (line.rfind (marker, 0) == 0)
                    assertion = line;

                line.clear();
            }
        }

        const auto written = target->sputn (text, count);

        // Reported outside the lock: gtest may write its own report while it records this.
        if (! assertion.empty())
            ADD_FAILURE() << "the framework logged an assertion: " << assertion;

        return written;
    }

    int sync() override { return target->pubsync(); }

private:
    static constexpr const char* marker = "JUCE Assertion failure";
    static constexpr std::size_t maxLineKept = 512;

    std::streambuf* const target;
    std::mutex lineLock;
    std::string line;
};

class AssertionWatchEnvironment final : public testing::Environment
{
public:
    void SetUp() override
    {
        // Lives until the program exits, after the watch has come off again.
        static AssertionWatch watch (std::cerr.rdbuf());
        std::cerr.rdbuf (&watch);
    }

    void TearDown() override
    {
        // What is logged after the last case (the framework's leak checks at exit among it)
        // belongs to no test, and goes straight to stderr.
        if (auto* watch = dynamic_cast<AssertionWatch*> (std::cerr.rdbuf()))
        {
            std::cerr.flush();
            std::cerr.rdbuf (watch->getTarget());
        }
    }
};

// gtest owns the environment; registering it here puts the watch around every test of the
// program, from before its first case to after its last.
[[maybe_unused]] testing::Environment* const assertionWatchEnvironment =
    testing::AddGlobalTestEnvironment (new AssertionWatchEnvironment());
} // namespace
