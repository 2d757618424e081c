/*
 * Draws one progress line on a stream and rewrites it in place with a carriage return as the
 * report engine advances through its steps. Advance redraws at most once per ShowEvery, but always
 * draws a new step and the step's final count; a new step first ends the open line. Finish should
 * be called before other output goes to the same terminal, so that output does not land on the
 * progress line.
 */
#include "CliProgress.h"

#include <unistd.h>

#include <iostream>
#include <sstream>

namespace {

// Often enough to look alive, seldom enough to cost nothing beside the work.
constexpr auto ShowEvery = std::chrono::milliseconds(200);

std::string StepName(const std::string& step)
{
    if (step == LVXRowsBuiltStep)
        return "building rows";
    if (step == LVXRowsLaidOutStep)
        return "laying out rows on pages";
    if (step == LVXPagesWrittenStep)
        return "writing pages";
    return step;
}

// For example, 125 seconds reads "2 min 5 s"; under a minute only seconds are shown.
std::string Duration(std::int64_t seconds)
{
    std::ostringstream text;
    if (seconds >= 60)
        text << seconds / 60 << " min " << seconds % 60 << " s";
    else
        text << seconds << " s";
    return text.str();
}

}  // namespace

TCliProgress::TCliProgress(std::ostream& out, bool shown) : Out(out), Shown(shown) {}

TCliProgress TCliProgress::ForStandardError()
{
    return TCliProgress(std::cerr, isatty(STDERR_FILENO) == 1);
}

// Example: 25 of 100 after 10 s gives "25/100 (25 %), about 30 s left", the rate so far (10 s for
// 25) applied to the 75 left. The percent is truncated, so 1 of 3 shows 33 %. No estimate appears
// before 1 s, at 0 done or at the end.
std::string TCliProgress::Line(const std::string& step, std::int64_t done, std::int64_t total,
                               TClock::duration elapsed)
{
    std::ostringstream line;
    line << StepName(step) << ": " << done;
    if (total > 0) {
        line << "/" << total << " (" << done * 100 / total << " %)";
        const double seconds = std::chrono::duration<double>(elapsed).count();
        if (done > 0 && done < total && seconds >= 1) {
            const double left = seconds * static_cast<double>(total - done) / done;
            line << ", about " << Duration(static_cast<std::int64_t>(left + 0.5)) << " left";
        }
    }
    return line.str();
}

// Text messages are ignored; only counted steps are drawn.
void TCliProgress::Progress(const std::string& /*text*/, bool /*finished*/) {}

void TCliProgress::Advance(const std::string& step, std::int64_t done, std::int64_t total)
{
    if (!Shown)
        return;
    const TClock::time_point now = TClock::now();
    const bool newStep = step != Step;
    if (newStep) {
        Finish();
        Step = step;
        StepStart = now;
    }
    const bool last = total > 0 && done >= total;
    if (!newStep && !last && now - LastShown < ShowEvery)
        return;
    LastShown = now;
    // Rewrites the line in place; the spaces wipe a longer line before it.
    Out << "\r" << Line(step, done, total, now - StepStart) << "      " << std::flush;
    LineOpen = true;
}

void TCliProgress::Finish()
{
    if (LineOpen)
        Out << "\n" << std::flush;
    LineOpen = false;
}
