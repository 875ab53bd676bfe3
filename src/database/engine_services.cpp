/*
 * Passes each request of the engine to the function pointer that the window's owner put in the
 * shared engineServices table. A pointer still null makes the request a no-op, so callers need no
 * test of their own.
 */
#include "database/engine_services.h"

#include "platform/alerts.h"

EngineServices engineServices;

namespace {

void call(void (*service)()) {
    if (service) service();
}

}  // namespace

void PromptOut(int id, int line, int argument, int second) {
    if (engineServices.promptOut) engineServices.promptOut(id, line, argument, second);
}

void inputBarBeginProgress() { call(engineServices.beginProgress); }
void inputBarEndProgress() { call(engineServices.endProgress); }
void inputBarClearPrompt() { call(engineServices.clearPrompt); }
void inputBarPushPrompt() { call(engineServices.pushPrompt); }
void inputBarPopPrompt() { call(engineServices.popPrompt); }
void inputBarDropPushedPrompt() { call(engineServices.dropPushedPrompt); }
void inputBarSuspendProgress() { call(engineServices.suspendProgress); }
void inputBarResumeProgress() { call(engineServices.resumeProgress); }
void inputBarResetButtons() { call(engineServices.resetButtons); }
void inputBarDisableOk() { call(engineServices.disableOk); }
void inputBarDisableCancel() { call(engineServices.disableCancel); }
// Uses the same path as any other prompt, with argument 0 and the declaration's default of 0 for
// second.
void inputBarShowProgressText(int textId) { PromptOut(textId, 0, 0); }

// The fallback must be kPollContinue: a long loop then runs to its end when no poll is set.
int checkCancel(int range, int position) {
    return engineServices.cancelPoll ? engineServices.cancelPoll(range, position) : kPollContinue;
}
