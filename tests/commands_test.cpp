// The input poll against the real event queue and the dispatcher's rules.
#include "app/commands.h"
#include "app/frame_loop.h"
#include "medium/medium.h"
#include "tests/frame_support.h"
#include "tests/surface_fixtures.h"
#include "view/surface.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What a key press gives, whatever the modifiers; keys that are not here give nothing.
struct KeyCase {
    SDLKey sym;
    // Sent with the press and release, but expectedCommand matches on sym alone, so it must not
    // change the outcome.
    SDLMod mod;
    Command want;
};
// A key may fill several rows, as b does with four modifiers. expectedCommand stops at the first
// row with the pressed sym, so rows of one key must agree on want.
const KeyCase INPUT_TABLE[] = {
    {SDLK_b, KMOD_NONE, Command::save},        {SDLK_b, KMOD_LSHIFT, Command::save},
    {SDLK_b, KMOD_CAPS, Command::save},        {SDLK_b, KMOD_LCTRL, Command::save},
    {SDLK_r, KMOD_NONE, Command::reverse},     {SDLK_r, KMOD_RALT, Command::reverse},
    {SDLK_ESCAPE, KMOD_NONE, Command::quit},   {SDLK_x, KMOD_NONE, Command::none},
    {SDLK_q, KMOD_NONE, Command::none},        {SDLK_SPACE, KMOD_NONE, Command::none},
    {SDLK_LSHIFT, KMOD_LSHIFT, Command::none},
};

// Feeds hand-made events into SDL's own queue, so each test drives pollCommand as real input
// would. The queue belongs to the process, not to the fixture object, which is why SetUp has to
// empty it.
class Commands : public WindowSuite {
protected:
    void SetUp() override
    {
        // One call is not enough: a poll stops at the first command and leaves what lies behind
        // it. Only a result of none shows that the queue has run out, so commands left by an
        // earlier test cannot be taken for this one's.
        while (pollCommand() != Command::none) {
        }
    }

    static void pushKey(Uint8 type, SDLKey sym, SDLMod mod = KMOD_NONE)
    {
        SDL_Event event{};
        event.type = type;
        event.key.type = type;
        // Kept in step with type, so that the event looks the same whichever of the two fields a
        // reader goes by.
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = sym;
        event.key.keysym.mod = mod;
        // SDL_PushEvent gives 0 on success and -1 when the queue is full. A failed ASSERT returns
        // from this helper only; the calling test runs on with the failure recorded.
        ASSERT_EQ(SDL_PushEvent(&event), 0);
    }
    static void pushEvent(Uint8 type)
    {
        SDL_Event event{};
        event.type = type;
        ASSERT_EQ(SDL_PushEvent(&event), 0);
    }
};

TEST_F(Commands, EmptyQueueGivesNoCommand)
{
    EXPECT_EQ(pollCommand(), Command::none);
}

TEST_F(Commands, EventsAheadOfACommandAreLostAndThoseBehindStay)
{
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 10;
    motion.motion.y = 10;
    ASSERT_EQ(SDL_PushEvent(&motion), 0);
    // Together with the mouse motion, this release and the press of a key without a command stand
    // ahead of b. The first poll must drop all three and return save, while r waits for the second
    // poll.
    pushKey(SDL_KEYUP, SDLK_b);
    pushKey(SDL_KEYDOWN, SDLK_a);
    pushKey(SDL_KEYDOWN, SDLK_b);
    pushKey(SDL_KEYDOWN, SDLK_r);
    EXPECT_EQ(pollCommand(), Command::save);
    EXPECT_EQ(pollCommand(), Command::reverse);
    EXPECT_EQ(pollCommand(), Command::none);
}

TEST_F(Commands, InputTable)
{
    for (const KeyCase& c : INPUT_TABLE) {
        SCOPED_TRACE(SDL_GetKeyName(c.sym));
        pushKey(SDL_KEYDOWN, c.sym, c.mod);
        EXPECT_EQ(pollCommand(), c.want);
        // The release must give nothing even for b, r and escape. The poll after it also empties
        // the queue, so each row starts afresh.
        pushKey(SDL_KEYUP, c.sym, c.mod);
        EXPECT_EQ(pollCommand(), Command::none);
    }
    pushEvent(SDL_QUIT);
    EXPECT_EQ(pollCommand(), Command::quit);
    pushEvent(SDL_ACTIVEEVENT);
    EXPECT_EQ(pollCommand(), Command::none);
}

// (command, frame) -> roles exchanged?, loop ends? The exchange is seen before the count stage.
TEST_F(Commands, DispatchTable)
{
    // The rows 528 and 529 pin the edge from which reverse is accepted; 5000 shows that it still
    // works at the counter's upper end. Quit ends the loop at either frame tried and exchanges
    // nothing.
    struct Case {
        Command command;
        int frame;
        bool swapped;
        bool ends;
    } cases[] = {
        {Command::none, 600, false, false},    {Command::reverse, 0, false, false},
        {Command::reverse, 528, false, false}, {Command::reverse, 529, true, false},
        {Command::reverse, 575, true, false},  {Command::reverse, 4999, true, false},
        {Command::reverse, 5000, true, false}, {Command::quit, 600, false, true},
        {Command::quit, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.command) << " at " << c.frame);
        Field* before = currentField;
        RunState state;
        state.frameCounter = c.frame;
        EXPECT_EQ(handleCommand(c.command, state, screen), c.ends);
        EXPECT_EQ(currentField != before, c.swapped);
        // Each case has a fresh RunState and handles one command, so the flag must be set exactly
        // when the pointers were exchanged.
        EXPECT_EQ(state.timeReversed, c.swapped);
        EXPECT_NE(currentField, otherField);
        // The field pointers are globals that outlive the case. Both are put back, the other role
        // going to whichever of the two fields before does not name, so that a swap cannot leak
        // into later cases or tests.
        currentField = before;
        otherField = before == &firstField ? &secondField : &firstField;
    }
}

// The count stage after the command stage: (start, r pressed?) -> counter after, roles exchanged?
TEST_F(Commands, CountStageAndReverseInterplay)
{
    // Going from 575 to 576 exchanges the roles by itself. With r pressed at 575 the command stage
    // exchanges them first and the count stage exchanges them back, so swapped is false there. At
    // 5000 the counter stands still, yet r still works.
    struct Case {
        int frame;
        bool reverse;
        int after;
        bool swapped;
    } cases[] = {
        {0, false, 1, false},     {528, true, 529, false},    {574, false, 575, false},
        {575, false, 576, true},  {575, true, 576, false},    {576, false, 577, false},
        {576, true, 577, true},   {4999, false, 5000, false}, {5000, false, 5000, false},
        {5000, true, 5000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << (c.reverse ? " with r" : ""));
        Field* before = currentField;
        RunState state;
        state.frameCounter = c.frame;
        // The command must come before the count. At 528 reverse is refused and the counter then
        // becomes 529; counting first would let the same key press through.
        EXPECT_FALSE(handleCommand(c.reverse ? Command::reverse : Command::none, state, screen));
        advanceFrameCounter(state);
        EXPECT_EQ(state.frameCounter, c.after);
        EXPECT_EQ(currentField != before, c.swapped);
        EXPECT_EQ(state.timeReversed, c.swapped);
        // After two exchanges the pointers are already back, so only an odd number needs undoing.
        if (currentField != before) {
            swapFieldRoles();
        }
    }
}

// Random queues of keys with random modifiers, releases, mouse, window and quit events: every
// call yields the next command the input table gives, and everything behind it stays queued as
// it was. Batches stay below the library's queue capacity of 128 events.
class EventFuzz : public Commands {
protected:
    // Two thirds of the events are keys, and two thirds of those are presses. The rest come evenly
    // from others, so a quit turns up about once in 24 events.
    static SDL_Event randomEvent(std::mt19937& random)
    {
        static const SDLKey keys[] = {SDLK_b,      SDLK_r,      SDLK_ESCAPE,   SDLK_a,
                                      SDLK_x,      SDLK_q,      SDLK_SPACE,    SDLK_RETURN,
                                      SDLK_LSHIFT, SDLK_RSHIFT, SDLK_CAPSLOCK, SDLK_LCTRL,
                                      SDLK_RALT,   SDLK_F4,     SDLK_DELETE};
        static const Uint8 others[] = {
            SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_ACTIVEEVENT,
            SDL_VIDEOEXPOSE, SDL_VIDEORESIZE,     SDL_USEREVENT,     SDL_QUIT};
        // The table is taken by reference so that it stays an array and std::size can count it.
        // The distribution includes both ends, hence the - 1.
        const auto pick = [&random](auto& table) {
            std::uniform_int_distribution<std::size_t> index(0, std::size(table) - 1);
            return table[index(random)];
        };
        SDL_Event event{};
        switch (random() % 3) {
        case 0:
        case 1: {
            const bool down = random() % 3 != 0;
            event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            event.key.type = event.type;
            event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            // A quarter of the keys come from the whole range below SDLK_LAST, to reach syms the
            // table does not name. One of them may still be b, r or escape, which expectedCommand
            // handles like any other.
            event.key.keysym.sym =
                random() % 4 == 0 ? static_cast<SDLKey>(random() % SDLK_LAST) : pick(keys);
            event.key.keysym.mod = static_cast<SDLMod>(random() & 0xFFC3);  // all modifier bits
            // Scancode and unicode are noise: expectedCommand ignores them, so a poll that went by
            // either would disagree with it.
            event.key.keysym.scancode = static_cast<Uint8>(random());
            event.key.keysym.unicode = static_cast<Uint16>(random());
            break;
        }
        default:
            event.type = pick(others);
            if (event.type == SDL_MOUSEMOTION) {
                event.motion.type = event.type;
                event.motion.x = static_cast<Uint16>(random() % MEDIUM_SIZE);
                event.motion.y = static_cast<Uint16>(random() % MEDIUM_SIZE);
            } else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
                event.button.type = event.type;
                event.button.button = static_cast<Uint8>(1 + random() % 5);
            } else if (event.type == SDL_ACTIVEEVENT) {
                event.active.type = event.type;
                event.active.gain = static_cast<Uint8>(random() % 2);
                event.active.state = static_cast<Uint8>(1 + random() % 7);
            } else if (event.type == SDL_USEREVENT) {
                event.user.type = event.type;
                event.user.code = static_cast<int>(random());
            }
            break;
        }
        return event;
    }

    // What the input table makes of one event: a key press gives its command, whatever its
    // modifiers; a quit event gives quit.
    static Command expectedCommand(const SDL_Event& event)
    {
        if (event.type == SDL_QUIT) {
            return Command::quit;
        }
        if (event.type != SDL_KEYDOWN) {
            return Command::none;
        }
        for (const KeyCase& c : INPUT_TABLE) {
            if (c.sym == event.key.keysym.sym) {
                return c.want;
            }
        }
        return Command::none;
    }

    // Checks that the queue holds exactly want, in order, without disturbing it. Key events are
    // compared by sym and modifiers and user events by code; for the others the type has to do.
    static void expectQueued(const std::vector<SDL_Event>& want)
    {
        std::vector<SDL_Event> queued(128);
        // SDL_PEEKEVENT copies the events and leaves them queued, so the next poll still finds
        // them. The buffer has room for a full queue, so surplus events show up in count.
        const int count = SDL_PeepEvents(queued.data(), static_cast<int>(queued.size()),
                                         SDL_PEEKEVENT, SDL_ALLEVENTS);
        ASSERT_EQ(count, static_cast<int>(want.size()));
        for (std::size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(queued[i].type, want[i].type);
            if (want[i].type == SDL_KEYDOWN || want[i].type == SDL_KEYUP) {
                EXPECT_EQ(queued[i].key.keysym.sym, want[i].key.keysym.sym);
                EXPECT_EQ(queued[i].key.keysym.mod, want[i].key.keysym.mod);
            } else if (want[i].type == SDL_USEREVENT) {
                EXPECT_EQ(queued[i].user.code, want[i].user.code);
            }
        }
    }
};

TEST_F(EventFuzz, EachPollYieldsTheNextCommandAndLeavesTheRestQueued)
{
    // The fixed seed repeats the same batches on every run, so the batch number in the trace is
    // enough to find a failure again.
    std::mt19937 random(20110610);
    for (int batch = 0; batch < 300; ++batch) {
        SCOPED_TRACE(testing::Message() << "batch " << batch);
        const int length = std::uniform_int_distribution<int>(1, 100)(random);
        std::vector<SDL_Event> events;
        for (int i = 0; i < length; ++i) {
            events.push_back(randomEvent(random));
            ASSERT_EQ(SDL_PushEvent(&events.back()), 0);
        }
        // Index of the first event that no poll has consumed yet; events from here on must still
        // be queued.
        std::size_t next = 0;
        for (;;) {
            // Follows what the poll does inside: it passes over events without a command. For a
            // motion, a press of b and a release of r, next goes from 0 to 1 and save is due; then
            // only the release may remain queued. The following round moves next from 2 to 3 and
            // expects none.
            while (next < events.size() && expectedCommand(events[next]) == Command::none) {
                ++next;
            }
            const Command want =
                next < events.size() ? expectedCommand(events[next]) : Command::none;
            const Command got = pollCommand();
            ASSERT_EQ(got, want) << "at event " << next;
            if (want == Command::none) {
                break;
            }
            // Steps past the command just returned, so every round uses up at least one event and
            // the loop ends.
            ++next;
            expectQueued({events.begin() + static_cast<std::ptrdiff_t>(next), events.end()});
        }
        // The last poll returned none and must have discarded the trailing events on its way,
        // which also leaves an empty queue for the next batch.
        expectQueued({});
    }
}

}  // namespace
