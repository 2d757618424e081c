// No edit is lost to a kill: a child process edits a project and is killed at random
// points; the project recovered from its working copy and journal equals the project
// after the last edit the child had journalled.
#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "CommandHistory.h"
#include "DocumentTestSupport.h"
#include "EditJournal.h"
#include "ProjectSnapshot.h"
#include "RandomEdits.h"

namespace {

// The same steps from the same seed on the same project: edits, undos, redos and now
// and then the periodic save, which starts the journal anew.
class TEditSession {
public:
    TEditSession(TProjectDocument& document, unsigned seed)
        : Document(document), History(document), Edits(seed)
    {
    }

    void Step()
    {
        int what = Edits.Below(20);
        if (what < 3 && History.CanUndo()) {
            History.Undo();
        } else if (what < 4 && History.CanRedo()) {
            History.Redo();
        } else if (what < 5) {
            Document.SaveWorkingCopy();
        } else {
            History.Execute(Edits.Next(Document));
        }
    }

private:
    TProjectDocument& Document;
    TCommandHistory History;
    TRandomEdits Edits;
};

constexpr int Cols = 4, Rows = 3;
constexpr int MaxSteps = 400;

[[noreturn]] void EditUntilKilled(const TDocumentPlaces& places, unsigned seed, int report)
{
    try {
        TScriptedHost host;
        auto document = TProjectDocument::New(host, places, "场地一", Cols, Rows, 20);
        TEditSession session(*document, seed);
        for (int step = 1; step <= MaxSteps; ++step) {
            session.Step();
            if (write(report, &step, sizeof step) != sizeof step)
                _exit(4);
        }
        pause();
    } catch (...) {
        _exit(3);
    }
    _exit(0);
}

// The project after each of the first steps + 1 steps, from a session of its own.
std::vector<TProjectSnapshot> Expected(unsigned seed, int steps)
{
    TDocumentFixture fixture;
    auto document = fixture.New(Cols, Rows);
    TEditSession session(*document, seed);
    std::vector<TProjectSnapshot> states{SnapshotOf(*document->Model())};
    for (int step = 1; step <= steps; ++step) {
        session.Step();
        states.push_back(SnapshotOf(*document->Model()));
    }
    return states;
}

TEST(CrashRecoveryTest, AKilledSessionIsRecoveredToItsLastJournalledEdit)
{
    std::mt19937 random(20261214);
    int replayedTrials = 0, trials = 24;
    for (int trial = 0; trial < trials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        TDocumentFixture fixture;
        unsigned seed = 1000 + static_cast<unsigned>(trial);
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeEnds[0]);
            EditUntilKilled(fixture.Places(), seed, pipeEnds[1]);
        }
        close(pipeEnds[1]);
        // Killed while it works on the step after a random one.
        int target = std::uniform_int_distribution<int>(1, 40)(random), reported = 0, step = 0;
        while (reported < target && read(pipeEnds[0], &step, sizeof step) == sizeof step)
            reported = step;
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        while (read(pipeEnds[0], &step, sizeof step) == sizeof step) reported = step;
        close(pipeEnds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;
        ASSERT_GE(reported, target);

        auto copies = fixture.WorkingCopies();
        ASSERT_EQ(copies.size(), 1u);
        auto recovered = TProjectDocument::Recover(fixture.Host, fixture.Places(), copies[0]);
        if (recovered->RecoveredEdits() > 0)
            ++replayedTrials;
        // The step under way when the kill came may or may not have reached the journal.
        auto states = Expected(seed, reported + 1);
        TProjectSnapshot snapshot = SnapshotOf(*recovered->Model());
        if (snapshot != states[reported + 1]) {
            EXPECT_EQ(snapshot, states[reported]) << "after step " << reported;
        }
    }
    // Most kills come between periodic saves, so the journal had edits to give back.
    EXPECT_GT(replayedTrials, trials / 2);
}

// The journal ends where its last whole entry ends, whatever was torn or damaged after it.
TEST(JournalTest, ReadingStopsAtTheLastWholeEntry)
{
    struct TCase {
        const char* Name;
        std::function<void(std::string&, std::size_t lastEntry)> Damage;
        std::size_t Entries;  // read back of 3
        bool Read;            // the journal is taken at all
    };
    const TCase cases[] = {
        {"intact", [](std::string&, std::size_t) {}, 3, true},
        {"last entry torn", [](std::string& b, std::size_t) { b.resize(b.size() - 3); }, 2, true},
        {"only its length written",
         [](std::string& b, std::size_t last) { b.resize(last + 4); }, 2, true},
        {"last entry damaged", [](std::string& b, std::size_t) { b[b.size() - 2] ^= 0x40; }, 2,
         true},
        {"absurd length",
         [](std::string& b, std::size_t last) {
             b[last + 3] = static_cast<char>(0x7f);
         },
         2, true},
        {"header damaged", [](std::string& b, std::size_t) { b[12] ^= 1; }, 0, false},
        {"garbage appended", [](std::string& b, std::size_t) { b += "\x05\x00\x00\x00zz"; }, 3,
         true},
    };
    for (const auto& c : cases) {
        TDocumentFixture fixture;
        auto document = fixture.New(3, 2);
        TCommandHistory history(*document);
        history.Execute(std::make_unique<TSubdivideSquare>(1, 1, 2));
        history.Execute(std::make_unique<TSetNodeElevations>(
            true, std::vector<TNodeElevation>{{1, 1, "5"}, {2, 3, "7.5"}}));
        std::string path = JournalPath(document->WorkingCopy());
        std::size_t lastEntry = ReadBytes(path).size();
        history.Undo();
        std::string bytes = ReadBytes(path);
        c.Damage(bytes, lastEntry);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        auto content = ReadJournal(document->WorkingCopy());
        ASSERT_EQ(content != nullptr, c.Read) << c.Name;
        if (!content)
            continue;
        EXPECT_EQ(content->Entries.size(), c.Entries) << c.Name;
        EXPECT_EQ(content->Stopped.empty(), c.Entries == 3 && std::string(c.Name) == "intact")
            << c.Name;
    }
}

// A journal belongs to the working copy as it was when the journal started.
TEST(JournalTest, AJournalOfAnEarlierCopyIsNotReplayed)
{
    TDocumentFixture fixture;
    auto document = fixture.New(3, 2);
    TCommandHistory history(*document);
    history.Execute(std::make_unique<TSubdivideSquare>(1, 1, 2));
    std::string path = JournalPath(document->WorkingCopy());
    std::string stale = ReadBytes(path);
    document->SaveWorkingCopy();
    ASSERT_NE(ReadJournal(document->WorkingCopy()), nullptr);
    // The program died after writing the copy, before the new journal replaced the old.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << stale;
    EXPECT_EQ(ReadJournal(document->WorkingCopy()), nullptr);
    auto recovered =
        TProjectDocument::Recover(fixture.Host, fixture.Places(), document->WorkingCopy());
    EXPECT_EQ(recovered->RecoveredEdits(), 0u);
    EXPECT_EQ(recovered->Grid().SquareAt(1, 1)->GetChildRow(), 2);
}

}  // namespace
