// The batch tool's progress line on standard error while a report is built and written:
// rows made, rows laid out on pages, pages written, with the time a step still needs.
// Shown only when standard error is a terminal, so logs and pipes stay clean.
#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "LVXInterface.h"

class TCliProgress final : public ILVXProgressHandler {
public:
    using TClock = std::chrono::steady_clock;

    // Writes to out when shown; see ForStandardError for the usual one.
    TCliProgress(std::ostream& out, bool shown);
    // On std::cerr, shown when it is a terminal.
    static TCliProgress ForStandardError();

    void Progress(const std::string& text, bool finished) override;
    void Advance(const std::string& step, std::int64_t done, std::int64_t total) override;
    // Ends the line being rewritten, so what follows starts on its own line.
    void Finish();

    // The line for a step at done of total after elapsed; public for the tests.
    static std::string Line(const std::string& step, std::int64_t done, std::int64_t total,
                            TClock::duration elapsed);

private:
    std::ostream& Out;
    bool Shown;
    std::string Step;
    TClock::time_point StepStart;
    TClock::time_point LastShown;
    bool LineOpen = false;
};
