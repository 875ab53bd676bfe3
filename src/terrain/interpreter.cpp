/*
 * Walks a cursor through an ordered array of interpreters. Interpreters are added while the cursor
 * is -1; begin locks the array, advance moves the cursor until currentInterpreter gives null, and
 * end unlocks it for further adds.
 */
#include "terrain/interpreter.h"

#include <cmath>

#include "records/feature_records.h"

double boxTolerance(const Point3D& low, const Point3D& high) {
    // Heights play no part: a box 300 by 400 in plan gives 0.005 x 500 = 2.5.
    const double t = 0.005 * std::hypot(high.x - low.x, high.y - low.y);
    return std::fabs(t) < 1e-8 ? 1e-6 : t;
}

double Interpreter::ownerBoxTolerance() const {
    return owner ? boxTolerance(owner->extentMin, owner->extentMax) : boxTolerance(Point3D{}, Point3D{});
}

InterpreterChain::~InterpreterChain() {
    // A walk still under way holds the lock, so it is ended before the array is released.
    end();
    interpreters.release();
}

bool InterpreterChain::add(Interpreter* interpreter) {
    if (!interpreter) return false;
    if (!interpreters.elementAt(0)) {
        if (!interpreters.setLimit(5, 5)) return false;
        count = 0;
        interpreters._count = 0;
    }
    if (current >= 0) return false;  // the array is locked during a walk
    interpreters._count = count;
    if (!interpreters.append(interpreter)) return false;
    count = interpreters._count;
    // The interpreter is already stored and counted here, so this false does not mean it was left
    // out.
    if (!owner) return false;
    interpreter->owner = owner;
    return true;
}

bool InterpreterChain::begin() {
    if (count == 0 || current >= 0 || !usable()) return false;
    interpreters.lock();
    current = 0;
    return true;
}

void InterpreterChain::end() {
    if (current < 0) return;
    current = -1;
    interpreters.unlock();
}

Interpreter* InterpreterChain::currentInterpreter() {
    if (current < 0 || current >= count) return nullptr;
    Interpreter** slot = interpreters.elementAt(current);
    return slot ? *slot : nullptr;
}

bool InterpreterChain::networkDue() {
    Interpreter* now = currentInterpreter();
    if (!now) return false;
    // The last interpreter makes the network due whatever its needsNetworkAfter answers.
    if (current == count - 1) return true;
    Interpreter** next = interpreters.elementAt(current + 1);
    return now->needsNetworkAfter() || (next && *next && (*next)->needsNetworkBefore());
}

void InterpreterChain::advance() {
    if (current < 0) return;
    // With count 3 the cursor goes 0, 1, 2, 3 and stays at 3, so the walk remains open until end.
    current = current < count - 1 ? current + 1 : count;
}
