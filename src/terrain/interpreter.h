#pragma once
// The surface interpreters and the chain through which a surface build
// drives them. An interpreter turns one category of site data (3D points and
// contour lines, local edits, site features, an opened document's grids)
// into constraint chains; the phase-1 engine of the surface build runs every
// interpreter of a chain in order: interpret into a scratch set, offer the
// model's old constraints to supersedes, merge, triangulate when due, finish.

#include <cstdint>

#include "platform/value_records.h"
#include "platform/containers.h"
#include "terrain/constraint_stores.h"

struct BoundaryItem;

namespace InterpreterId {
constexpr int PaR = 101;
constexpr int CSF = 102;
constexpr int SDE = 103;
constexpr int OFF = 104;
constexpr int CE = 105;
}  // namespace InterpreterId

// The result codes of interpret, finish, the engine and the drivers.
namespace SurfaceResult {
constexpr int Done = 1;
constexpr int CancelledOrFailed = 2;
}  // namespace SurfaceResult

class Interpreter {
public:
    // The site boundary (a copy owned by the build's driver) the chain was
    // built for; set when the interpreter joins a chain.
    BoundaryItem* owner = nullptr;

    virtual ~Interpreter() = default;

    // The sampling step and tolerance: 0.005 x the diagonal of a plan box.
    virtual double tolerance() = 0;
    // Asked for a scratch copy of every visible chain record of the model:
    // true when this interpreter's constraints replace it (the engine hides
    // the old record). A copy that comes back hidden is dropped, otherwise
    // it is added again.
    virtual bool supersedes(ConstraintVertex& record) = 0;
    // Emits the constraint chains into the scratch set; progress between
    // from and to (fractions of the bar). 1 on success.
    virtual int interpret(double tolerance, ConstraintSet& set, double from, double to) = 0;
    // After the constraints were merged (and the network rebuilt); 1 on
    // success, any other value ends the build with it.
    virtual int finish(double from, double to) = 0;
    virtual bool needsNetworkBefore() const { return true; }
    virtual bool needsNetworkAfter() const { return true; }
    virtual int id() const = 0;
    virtual const char* className() const = 0;

protected:
    // The tolerance of the owner's extent box (of an empty box without an
    // owner): what the local-edit and conversion interpreters sample at.
    double ownerBoxTolerance() const;
};

// 0.005 x the plan diagonal of the box; 1e-6 when that is below 1e-8 in
// absolute value.
double boxTolerance(const Point3D& low, const Point3D& high);

// The ordered interpreters of one build. It does not own them.
class InterpreterChain {
public:
    BoundaryItem* owner = nullptr;
    DDynArray<Interpreter*> interpreters;
    int32_t count = 0;
    int32_t current = -1;  // the interpreter being run, -1 outside a walk

    InterpreterChain() = default;
    ~InterpreterChain();
    InterpreterChain(const InterpreterChain&) = delete;
    InterpreterChain& operator=(const InterpreterChain&) = delete;

    // Appends the interpreter (room for 5 at first, growing by 5); true when
    // it was stored and the chain has an owner, which the interpreter then
    // takes. A null interpreter is refused.
    bool add(Interpreter* interpreter);
    // Starts a walk at the first interpreter (the array stays locked until
    // end); false for an empty chain or while a walk is under way.
    bool begin();
    void end();
    // Whether the network must be rebuilt after the current interpreter.
    bool networkDue();
    // The next interpreter becomes current (past the end after the last).
    void advance();
    // The current interpreter, null outside 0..count - 1.
    Interpreter* currentInterpreter();
    bool usable() const { return interpreters.elementAt(0) != nullptr; }
};
