// Timers: WM_TIMER is made when a due timer is looked for in the queue, after
// every other kind of message, one message per timer however late it is.
#include <algorithm>
#include <limits>

#include "desktop/win_internal.h"

namespace desktop {

namespace {

// Keeps the list of timers in the shared state and turns due ones into WM_TIMER messages when
// asked. SetTimer adds or restarts an entry, and takeDueTimer picks the most overdue one and fills
// in the caller's message without queueing it. msUntilNextTimer applies the same window and
// message filters, so a wait based on it ends for a timer that takeDueTimer would accept.
constexpr UINT kMinimumInterval = 10;

// A null filter lets thread timers through as well; with a window given they never match, because
// they have no window.
bool matches(const Timer& t, HWND filter) {
    if (!filter) return true;
    return t.hwnd && (t.hwnd == filter || IsChild(filter, t.hwnd));
}

bool timerRange(UINT min, UINT max) { return (min == 0 && max == 0) || (WM_TIMER >= min && WM_TIMER <= max); }

// Signed distance from now to a due time, so that the tick count may wrap.
std::int32_t untilDue(std::uint32_t due, std::uint32_t now) { return static_cast<std::int32_t>(due - now); }

}  // namespace

UINT SetTimer(HWND hwnd, UINT id, UINT elapseMs, TIMERPROC proc) {
    DesktopState& s = state();
    if (hwnd && !win(hwnd)) return 0;
    if (!hwnd) {
        // A thread timer: a fresh id unless an existing one is named.
        bool exists = id && std::any_of(s.timers.begin(), s.timers.end(),
                                        [&](const Timer& t) { return !t.hwnd && t.id == id; });
        // A requested id that no thread timer has is not used: asking for 7 yields the next
        // counter value. The loop skips ids in use, and the counter wraps to 1, never 0.
        if (!exists) {
            do {
                id = s.nextThreadTimerId++;
                if (s.nextThreadTimerId == 0) s.nextThreadTimerId = 1;
            } while (id == 0 || std::any_of(s.timers.begin(), s.timers.end(),
                                            [&](const Timer& t) { return !t.hwnd && t.id == id; }));
        }
    }
    UINT interval = std::max(elapseMs, kMinimumInterval);
    std::uint32_t now = GetTickCount();
    for (Timer& t : s.timers)
        if (t.hwnd == hwnd && t.id == id) {
            t.interval = interval;
            t.due = now + interval;
            t.proc = proc;
            // Id 0 is reported as 1, since 0 means failure, but the entry keeps id 0.
            return id ? id : 1;
        }
    Timer t;
    t.hwnd = hwnd;
    t.id = id;
    t.interval = interval;
    t.due = now + interval;
    t.proc = proc;
    s.timers.push_back(t);
    return id ? id : 1;
}

bool KillTimer(HWND hwnd, UINT id) {
    auto& list = state().timers;
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

bool takeDueTimer(HWND filter, UINT min, UINT max, MSG* msg, bool remove) {
    DesktopState& s = state();
    if (!timerRange(min, max)) return false;
    std::uint32_t now = GetTickCount();
    Timer* best = nullptr;
    for (Timer& t : s.timers) {
        // With due at 5 and now at 0xFFFFFFFB the difference is 10, so the timer still waits
        // across the wrap.
        if (!matches(t, filter) || untilDue(t.due, now) > 0) continue;
        if (!best || untilDue(t.due, best->due) < 0) best = &t;
    }
    if (!best) return false;
    msg->hwnd = best->hwnd;
    msg->message = WM_TIMER;
    msg->wParam = best->id;
    msg->lParam = reinterpret_cast<LPARAM>(best->proc);
    msg->time = now;
    msg->pt = s.cursor;
    // The next due time counts from now: a 100 ms timer due at 1000 but taken at 1250 is due again
    // at 1350. Without remove it stays due.
    if (remove) best->due = now + best->interval;
    return true;
}

int msUntilNextTimer(HWND filter, UINT min, UINT max) {
    DesktopState& s = state();
    if (!timerRange(min, max)) return -1;
    std::uint32_t now = GetTickCount();
    bool any = false;
    std::int32_t best = std::numeric_limits<std::int32_t>::max();
    for (const Timer& t : s.timers)
        if (matches(t, filter)) {
            any = true;
            best = std::min(best, untilDue(t.due, now));
        }
    if (!any) return -1;
    // An overdue timer gives 0, so its negative distance is not mistaken for the -1 of no timer.
    return std::max<std::int32_t>(best, 0);
}

void killWindowTimers(HWND hwnd) {
    auto& list = state().timers;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
               list.end());
}

}  // namespace desktop
