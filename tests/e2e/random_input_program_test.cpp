// The real program in its own X server under a stream of seeded random input:
// menu commands chosen by Alt and a letter, the arrows and Enter; the frame's
// shortcuts (read from the program's accelerator table); palette buttons and
// group members; clicks, double clicks, right clicks, wheel turns and drags
// anywhere below the menu bar, over several document windows; digits, Tab and
// Enter typed into whatever has the keys; dialogs answered with Enter or Esc.
// After every action the test waits until the program has taken the input and
// run dry. The program must never die, never print a sanitizer report and
// never stop taking input (the wait's backstop); at the end it must quit
// cleanly when asked, answering No to every save question. A failure prints
// the seed and the actions sent so far, so that a run can be replayed.
//
// A few fixed seeds run in every build; LUMBRIX_RANDOM_INPUT_SEEDS runs
// others by hand ("1-200" or "3,17,40"), with LUMBRIX_RANDOM_INPUT_ACTIONS
// actions each (120 unless set).
//
// The input stays in the test's own folder: the program runs there (the file
// dialogs open in its working folder), the commands that print, plot, open
// or save files, quit or open a web page are never chosen, a file dialog
// that comes up all the same (Save on closing a changed document) is closed
// with Esc, and so is a menu of the bar that a choice left open (a click
// below the bar could otherwise choose Quit from it).
#include "program_fixture.h"

#include <random>
#include <set>

namespace {

// The frame's commands never chosen: Open, Save (they open file dialogs),
// Page Setup, Print and Plot (a printer or a plotter port), Quit (the end is
// the test's), the recent documents (outside the test's folder), Online
// Support and Contact (a web browser or a mail program).
const std::set<int> kCommandsLeftOut = {202, 203, 206, 207, 209, 210, 213, 217, 111, 112, 113, 114, 703, 704};

// The titles of the windows that the test closes with Esc as soon as they
// come: the file dialogs.
const std::set<std::string> kClosedOnSight = {"Open", "Save As", "Choose a Folder"};

struct Shortcut {
    std::vector<KeySym> modifiers;
    KeySym key = 0;
    std::string text;
};

// The key named as the accelerator table names it; 0 when unknown.
KeySym keyNamed(const std::string& name) {
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= 'A' && c <= 'Z') return static_cast<KeySym>(XK_a + (c - 'A'));
        if (c >= '0' && c <= '9') return static_cast<KeySym>(XK_0 + (c - '0'));
        static const std::pair<char, KeySym> punctuation[] = {{';', XK_semicolon},  {'=', XK_equal},
                                                              {',', XK_comma},      {'-', XK_minus},
                                                              {'.', XK_period},     {'/', XK_slash},
                                                              {'`', XK_grave},      {'[', XK_bracketleft},
                                                              {'\\', XK_backslash}, {']', XK_bracketright},
                                                              {'\'', XK_apostrophe}};
        for (const auto& [ch, sym] : punctuation)
            if (ch == c) return sym;
        return 0;
    }
    static const std::pair<const char*, KeySym> named[] = {{"Numpad/", XK_KP_Divide},
                                                           {"Numpad*", XK_KP_Multiply},
                                                           {"Numpad-", XK_KP_Subtract},
                                                           {"Numpad+", XK_KP_Add},
                                                           {"Numpad.", XK_KP_Decimal},
                                                           {"Delete", XK_Delete},
                                                           {"Insert", XK_Insert},
                                                           {"Home", XK_Home},
                                                           {"End", XK_End},
                                                           {"PageUp", XK_Prior},
                                                           {"PageDown", XK_Next},
                                                           {"Left", XK_Left},
                                                           {"Right", XK_Right},
                                                           {"Up", XK_Up},
                                                           {"Down", XK_Down},
                                                           {"Tab", XK_Tab},
                                                           {"Enter", XK_Return},
                                                           {"Escape", XK_Escape},
                                                           {"Space", XK_space},
                                                           {"Backspace", XK_BackSpace}};
    for (const auto& [n, sym] : named)
        if (name == n) return sym;
    if (name.rfind("Numpad", 0) == 0 && name.size() == 7 && name[6] >= '0' && name[6] <= '9')
        return static_cast<KeySym>(XK_KP_0 + (name[6] - '0'));
    if (name[0] == 'F' && name.size() <= 3) return static_cast<KeySym>(XK_F1 + std::atoi(name.c_str() + 1) - 1);
    return 0;
}

// The frame's shortcuts from the program's accelerator table, less those of
// the commands left out.
std::vector<Shortcut> frameShortcuts() {
    std::ifstream in(std::string(LUMBRIX_SOURCE_DIR) + "/resources/accelerators/1.accel");
    std::vector<Shortcut> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string keys;
        int command = 0;
        if (!(words >> keys >> command) || kCommandsLeftOut.count(command)) continue;
        Shortcut s;
        s.text = keys;
        std::string rest = keys;
        for (std::size_t plus; (plus = rest.find('+')) != std::string::npos && plus > 0;) {
            const std::string modifier = rest.substr(0, plus);
            rest = rest.substr(plus + 1);
            s.modifiers.push_back(modifier == "Ctrl"    ? XK_Control_L
                                  : modifier == "Shift" ? XK_Shift_L
                                                        : XK_Alt_L);
        }
        s.key = keyNamed(rest);
        if (s.key) out.push_back(s);
    }
    return out;
}

// The seeds of LUMBRIX_RANDOM_INPUT_SEEDS: numbers and ranges a-b, split by
// commas.
std::vector<unsigned> seedsFromText(const std::string& text) {
    std::vector<unsigned> seeds;
    std::istringstream parts(text);
    std::string part;
    while (std::getline(parts, part, ',')) {
        if (part.empty()) continue;
        const std::size_t dash = part.find('-');
        const unsigned first = static_cast<unsigned>(std::stoul(part.substr(0, dash)));
        const unsigned last = dash == std::string::npos
                                  ? first
                                  : static_cast<unsigned>(std::stoul(part.substr(dash + 1)));
        for (unsigned s = first; s <= last; ++s) seeds.push_back(s);
    }
    return seeds;
}

int actionsPerSeed() {
    const char* text = std::getenv("LUMBRIX_RANDOM_INPUT_ACTIONS");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 120;
}

// The palette: 23 buttons in a column, the first at this pixel from the
// palette's client origin, the next ones a button's height further down; a
// group's members open in a strip right of the palette, 29 pixels a cell.
constexpr dt::Point kFirstPaletteButton{16, 21};
constexpr double kPaletteButtonHeight = 21.57;
constexpr int kPaletteButtons = 23;
// The input bar's fields (x, y, z, r, a) where the program first puts it.
constexpr dt::Point kInputFields[] = {{560, 567}, {560, 582}, {560, 597}, {700, 567}, {700, 582}};
// Input goes below the frame's caption and menu bar: a click there could
// reach the commands left out.
constexpr int kTopOfClicks = 45;
// The colour of a menu's highlighted item (0x00RRGGBB).
constexpr std::uint32_t kMenuHighlight = 0x000054A6u;

class RandomInputUnderX : public ProgramUnderX {
protected:
    void TearDown() override {
        if (!home_.empty()) std::filesystem::current_path(home_);
        ProgramUnderX::TearDown();
    }

    // Runs the seed's actions on a program of its own; a failure of the test
    // names the seed and lists the actions.
    void runSeed(unsigned seed, int actions) {
        seed_ = seed;
        done_.clear();
        exitStatus_ = 0;
        lastPress_ = {-100, -100};
        if (home_.empty()) home_ = std::filesystem::current_path().string();
        // A folder of its own for this seed's program (settings, files),
        // which is also its working folder.
        const std::string base = folder_;
        folder_ = base + "/seed-" + std::to_string(seed);
        std::filesystem::create_directories(folder_);
        std::filesystem::current_path(folder_);
        dt::Pixmap first;
        startShowingTheFirstDocument(&first);
        std::filesystem::current_path(home_);
        if (HasFatalFailure()) return;
        palette_ = paletteOrigin(first);
        ASSERT_GE(palette_.y, 0) << "no tool palette";

        std::mt19937 random(seed);
        bool sound = true;
        for (int k = 0; k < actions && sound; ++k) sound = randomAction(random);
        // The last screen before quitting, for a look at what the input did
        // (kept after a failure, or in LUMBRIX_PNG_DIR).
        if (sound) {
            XSync(x_, False);
            keepScreenshot(grab(), "random_input_seed_" + std::to_string(seed) + ".png");
            sound = quitAnsweringNo();
        }
        if (program_ > 0) {
            kill(program_, SIGKILL);
            waitpid(program_, nullptr, 0);
            program_ = -1;
        }
        // A failed seed's folder stays, with the program's log and report.
        if (sound) std::filesystem::remove_all(folder_);
        folder_ = base;
    }

private:
    enum class Outcome { taken, died, hung };

    // Waits until the program has taken every input sent and the state
    // holds, watching for its end on the way.
    Outcome await(const std::function<bool(const ProgramIdle&)>& holds = nullptr) {
        const auto deadline = test_time::deadlineAfter(60s);
        ProgramIdle idle;
        do {
            if (lastIdle(&idle) && idle.inputs >= inputsSent_ && (!holds || holds(idle))) {
                idle_ = idle;
                return Outcome::taken;
            }
            if (ended()) return Outcome::died;
            std::this_thread::sleep_for(10ms);  // the pace of looking
        } while (Clock::now() < deadline);
        idle_ = idle;
        return Outcome::hung;
    }

    // True once the program has ended; its status is kept.
    bool ended() {
        if (program_ <= 0) return true;
        int status = 0;
        if (waitpid(program_, &status, WNOHANG) != program_) return false;
        program_ = -1;
        exitStatus_ = status;
        return true;
    }

    std::string endText() const {
        if (WIFSIGNALED(exitStatus_)) return "ended by signal " + std::to_string(WTERMSIG(exitStatus_));
        return "ended with exit code " + std::to_string(WEXITSTATUS(exitStatus_));
    }

    static bool sanitizerReport(const std::string& log) {
        for (const char* sign : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                                 "WARNING: AddressSanitizer", "ERROR: UndefinedBehaviorSanitizer"})
            if (log.find(sign) != std::string::npos) return true;
        return false;
    }

    // A failure with the seed, the actions so far and the program's output.
    void fail(const std::string& what) {
        std::ostringstream text;
        text << what << "\nseed " << seed_ << " (replay: LUMBRIX_RANDOM_INPUT_SEEDS=" << seed_
             << " LUMBRIX_RANDOM_INPUT_ACTIONS=" << actionsPerSeed() << "), actions:\n";
        for (std::size_t i = 0; i < done_.size(); ++i) text << "  " << i + 1 << ". " << done_[i] << "\n";
        text << "the program's output:\n" << programOutput();
        ADD_FAILURE() << text.str();
    }

    // After each step: the program lives, took the input and reports nothing.
    bool settled(Outcome outcome) {
        if (outcome == Outcome::died) {
            fail("the program " + endText());
            return false;
        }
        if (outcome == Outcome::hung) {
            fail("the program stopped taking input: it took " + std::to_string(idle_.inputs) + " of " +
                 std::to_string(inputsSent_) + " input events");
            return false;
        }
        if (sanitizerReport(programOutput())) {
            fail("the program printed a sanitizer report");
            return false;
        }
        return true;
    }

    bool key(std::vector<KeySym> modifiers, KeySym k) {
        sendKeys(std::move(modifiers), k);
        return settled(await());
    }

    bool moveTo(dt::Point p) {
        XTestFakeMotionEvent(x_, -1, origin_.x + p.x, origin_.y + p.y, 0);
        XSync(x_, False);
        return settled(await([&](const ProgramIdle& i) {
            const dt::Point server = serverPointer();
            return i.x == server.x && i.y == server.y;
        }));
    }

    // A press of the button, kept from making a double click with the last
    // left press unless asked (see pastDoubleClickTime).
    bool button(unsigned which, bool down) {
        if (which == 1 && down) {
            const dt::Point at = serverPointer();
            if (std::abs(at.x - lastPress_.x) < 8 && std::abs(at.y - lastPress_.y) < 8) {
                const auto since = Clock::now() - lastRelease_;
                if (since < 600ms) std::this_thread::sleep_for(600ms - since);
            }
            lastPress_ = at;
        }
        XTestFakeButtonEvent(x_, which, down ? True : False, 0);
        XSync(x_, False);
        ++inputsSent_;
        const bool fine = settled(await());
        if (which == 1 && !down) lastRelease_ = Clock::now();
        return fine;
    }

    bool click(dt::Point p, unsigned which = 1) {
        return moveTo(p) && button(which, true) && button(which, false);
    }

    // Two clicks sent at once, taken by the program as a double click.
    bool doubleClick(dt::Point p) {
        if (!moveTo(p)) return false;
        for (int i = 0; i < 4; ++i) XTestFakeButtonEvent(x_, 1, i % 2 == 0 ? True : False, 0);
        XSync(x_, False);
        inputsSent_ += 4;
        lastPress_ = p;
        const bool fine = settled(await());
        lastRelease_ = Clock::now();
        return fine;
    }

    // A wheel notch (button 4 up, 5 down): one input for the program.
    bool wheel(dt::Point p, bool up) {
        if (!moveTo(p)) return false;
        XTestFakeButtonEvent(x_, up ? 4 : 5, True, 0);
        XTestFakeButtonEvent(x_, up ? 4 : 5, False, 0);
        XSync(x_, False);
        ++inputsSent_;
        return settled(await());
    }

    bool drag(const std::vector<dt::Point>& path) {
        if (!moveTo(path.front()) || !button(1, true)) return false;
        for (std::size_t i = 1; i < path.size(); ++i)
            if (!moveTo(path[i])) return false;
        return button(1, false);
    }

    // Closes a file dialog that came up (see kClosedOnSight).
    // A menu is open, or the bar alone active, while one of its items
    // shows the highlight (a menu opened by the keys always has one).
    bool menuShown() {
        XSync(x_, False);
        const dt::Pixmap shot = grab();
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.at(x, y) == kMenuHighlight) return true;
        return false;
    }

    // Closes a menu of the bar that a choice left open (Enter on a greyed
    // item, say): Esc for each popup, then one to leave the bar. A click
    // below the menu bar could otherwise choose one of its items.
    bool closeTheMenuLeftOpen() {
        if (!menuShown()) return true;
        done_.push_back("Esc until the menu left open is closed");
        for (int levels = 0; levels < 5 && menuShown(); ++levels)
            if (!key({}, XK_Escape)) return false;
        return true;
    }

    bool closeWhatLeavesTheFolder() {
        for (int tries = 0; tries < 3 && kClosedOnSight.count(idle_.activeTitle); ++tries) {
            done_.push_back("Esc (closes \"" + idle_.activeTitle + "\")");
            if (!key({}, XK_Escape)) return false;
        }
        return true;
    }

    dt::Point anywhere(std::mt19937& random) {
        std::uniform_int_distribution<int> x(0, size_.cx - 1), y(kTopOfClicks, size_.cy - 1);
        const int px = x(random);
        return {px, y(random)};
    }

    static int pick(std::mt19937& random, int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(random);
    }

    static std::string at(dt::Point p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }

    // One random action, noted in the list before it is sent.
    bool randomAction(std::mt19937& random) {
        static const std::vector<Shortcut> shortcuts = frameShortcuts();
        const int kind = pick(random, 0, 99);
        bool fine = true;
        if (kind < 14) {
            // A menu of the bar, an item by the arrows, Enter; now and then
            // on into a submenu.
            static const std::pair<KeySym, const char*> menus[] = {{XK_e, "Edit"},
                                                                   {XK_o, "Options"},
                                                                   {XK_v, "View"},
                                                                   {XK_w, "Window"}};
            const auto& [letter, name] = menus[pick(random, 0, 3)];
            const int downs = pick(random, 0, 15);
            const int deeper = pick(random, 0, 3) == 0 ? pick(random, 0, 4) : -1;
            std::string text = std::string("menu ") + name + ": Alt+" + name[0] + ", Down x" +
                               std::to_string(downs) + ", Enter";
            if (deeper >= 0) text += ", Down x" + std::to_string(deeper) + ", Enter";
            done_.push_back(text);
            fine = key({XK_Alt_L}, letter);
            for (int i = 0; fine && i < downs; ++i) fine = key({}, XK_Down);
            fine = fine && key({}, XK_Return);
            for (int i = 0; fine && i < deeper; ++i) fine = key({}, XK_Down);
            if (fine && deeper >= 0) fine = key({}, XK_Return);
            fine = fine && closeTheMenuLeftOpen();
        } else if (kind < 20) {
            // File > New or Close by their letters, Help > shortcuts or About,
            // or another document from the Window menu's list.
            const int which = pick(random, 0, 5);
            if (which <= 1) {
                done_.push_back("menu File: Alt+F, N");
                fine = key({XK_Alt_L}, XK_f) && key({}, XK_n);
            } else if (which == 2) {
                done_.push_back("menu File: Alt+F, C");
                fine = key({XK_Alt_L}, XK_f) && key({}, XK_c);
            } else if (which == 3) {
                const bool about = pick(random, 0, 1) == 1;
                done_.push_back(std::string("menu Help: Alt+H, ") + (about ? "Up, " : "") + "Enter");
                fine = key({XK_Alt_L}, XK_h) && (!about || key({}, XK_Up)) && key({}, XK_Return);
            } else {
                const int ups = pick(random, 1, 4);
                done_.push_back("menu Window: Alt+W, Up x" + std::to_string(ups) + ", Enter");
                fine = key({XK_Alt_L}, XK_w);
                for (int i = 0; fine && i < ups; ++i) fine = key({}, XK_Up);
                fine = fine && key({}, XK_Return);
            }
            fine = fine && closeTheMenuLeftOpen();
        } else if (kind < 34) {
            const Shortcut& s =
                shortcuts[static_cast<std::size_t>(pick(random, 0, static_cast<int>(shortcuts.size()) - 1))];
            // Now and then the same shortcut several times over (zooming far
            // in or out, undoing a run of changes).
            const int times = pick(random, 0, 3) == 0 ? pick(random, 2, 8) : 1;
            done_.push_back("shortcut " + s.text + (times > 1 ? " x" + std::to_string(times) : ""));
            for (int i = 0; fine && i < times; ++i) fine = key(s.modifiers, s.key);
        } else if (kind < 46) {
            const int b = pick(random, 0, kPaletteButtons - 1);
            const dt::Point p{palette_.x + kFirstPaletteButton.x,
                              palette_.y + kFirstPaletteButton.y + static_cast<int>(b * kPaletteButtonHeight)};
            done_.push_back("palette button " + std::to_string(b + 1) + " " + at(p));
            fine = click(p);
        } else if (kind < 50) {
            // A group's member: press on the face, over the member, release.
            const int b = pick(random, 0, kPaletteButtons - 1), member = pick(random, 1, 4);
            const dt::Point face{palette_.x + kFirstPaletteButton.x,
                                 palette_.y + kFirstPaletteButton.y +
                                     static_cast<int>(b * kPaletteButtonHeight)};
            const dt::Point cell{palette_.x + 30 + 29 * (member - 1) + 14, face.y};
            done_.push_back("palette group " + std::to_string(b + 1) + " member " + std::to_string(member));
            fine = drag({face, cell, {cell.x + 1, cell.y}});
        } else if (kind < 68) {
            const dt::Point p = anywhere(random);
            const int how = pick(random, 0, 19);
            if (how < 15) {
                done_.push_back("click " + at(p));
                fine = click(p);
            } else if (how < 17) {
                done_.push_back("right click " + at(p));
                fine = click(p, 3);
            } else if (how < 19) {
                done_.push_back("double click " + at(p));
                fine = doubleClick(p);
            } else {
                const bool up = pick(random, 0, 1) == 1;
                done_.push_back(std::string("wheel ") + (up ? "up " : "down ") + at(p));
                fine = wheel(p, up);
            }
        } else if (kind < 78) {
            std::vector<dt::Point> path{anywhere(random)};
            const int steps = pick(random, 1, 4);
            std::string text = "drag " + at(path.front());
            for (int i = 0; i < steps; ++i) {
                const dt::Point& last = path.back();
                dt::Point next{std::clamp(last.x + pick(random, -150, 150), 0, size_.cx - 1),
                               std::clamp(last.y + pick(random, -150, 150), kTopOfClicks, size_.cy - 1)};
                path.push_back(next);
                text += " " + at(next);
            }
            done_.push_back(text);
            fine = drag(path);
        } else if (kind < 88) {
            // A number typed into what has the keys, then Tab, Enter or nothing.
            static const char characters[] = "0123456789.-";
            std::string typed;
            for (int n = pick(random, 1, 5); n > 0; --n) typed += characters[pick(random, 0, 11)];
            const int end = pick(random, 0, 2);
            done_.push_back("type \"" + typed + "\"" + (end == 0 ? " Tab" : end == 1 ? " Enter" : ""));
            for (char c : typed) {
                if (!fine) break;
                fine = key({}, c == '.' ? XK_period : c == '-' ? XK_minus : static_cast<KeySym>(c));
            }
            if (fine && end < 2) fine = key({}, end == 0 ? XK_Tab : XK_Return);
        } else if (kind < 95) {
            // A dialog or question answered, or a key of the view.
            static const std::pair<KeySym, const char*> answers[] = {
                {XK_Return, "Enter"}, {XK_Escape, "Esc"},   {XK_Escape, "Esc"},         {XK_Tab, "Tab"},
                {XK_space, "Space"},  {XK_n, "N"},          {XK_Delete, "Delete"},      {XK_Left, "Left"},
                {XK_Down, "Down"},    {XK_Prior, "PageUp"}, {XK_BackSpace, "Backspace"}};
            const auto& [k, name] = answers[pick(random, 0, 10)];
            done_.push_back(std::string("key ") + name);
            fine = key({}, k);
        } else {
            const dt::Point p = kInputFields[pick(random, 0, 4)];
            done_.push_back("input bar field " + at(p));
            fine = click(p);
        }
        return fine && closeWhatLeavesTheFolder();
    }

    // Esc closes what is open, Ctrl+Q asks the program to quit, N answers
    // each save question; the program must end with exit code 0 and no
    // sanitizer report.
    bool quitAnsweringNo() {
        done_.push_back("(end) Esc, Esc, Esc, Ctrl+Q, then N to each save question");
        for (int round = 0; round < 4 && program_ > 0; ++round) {
            for (int i = 0; i < 3 && program_ > 0; ++i) {
                sendKeys({}, XK_Escape);
                if (await() == Outcome::hung) return settled(Outcome::hung);
            }
            if (program_ > 0) sendKeys({XK_Control_L}, XK_q);
            for (int answers = 0; answers < 12 && program_ > 0; ++answers) {
                if (await() == Outcome::hung) return settled(Outcome::hung);
                if (program_ > 0) sendKeys({}, XK_n);
            }
        }
        if (program_ > 0) {
            fail("the program did not quit on Esc, Ctrl+Q and No to every question; the active window is \"" +
                 idle_.activeTitle + "\", the keys go to " +
                 (idle_.focusClass == "-" ? std::string("no window") : idle_.focusClass));
            return false;
        }
        if (!WIFEXITED(exitStatus_) || WEXITSTATUS(exitStatus_) != 0 || sanitizerReport(programOutput())) {
            fail("on quitting, the program " + endText());
            return false;
        }
        return true;
    }

    unsigned seed_ = 0;
    std::vector<std::string> done_;
    std::string home_;
    dt::Point palette_{};
    ProgramIdle idle_;
    int exitStatus_ = 0;
    dt::Point lastPress_{-100, -100};
    Clock::time_point lastRelease_{};
};

// The seeds of every build: each runs in a test of its own, which the
// program tests' shards run side by side.
class RandomInputSeed : public RandomInputUnderX, public ::testing::WithParamInterface<unsigned> {};

TEST_P(RandomInputSeed, TheProgramSurvivesTheSeedsInput) { runSeed(GetParam(), actionsPerSeed()); }

INSTANTIATE_TEST_SUITE_P(FixedSeeds, RandomInputSeed, ::testing::Values(1u, 2u, 3u, 4u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             return "seed" + std::to_string(info.param);
                         });

// More seeds by hand: LUMBRIX_RANDOM_INPUT_SEEDS.
TEST_F(RandomInputUnderX, TheSeedsOfTheEnvironment) {
    const char* text = std::getenv("LUMBRIX_RANDOM_INPUT_SEEDS");
    if (!text || !*text) GTEST_SKIP() << "LUMBRIX_RANDOM_INPUT_SEEDS is not set";
    for (unsigned seed : seedsFromText(text)) {
        runSeed(seed, actionsPerSeed());
        if (HasFatalFailure()) return;
    }
}

}  // namespace
