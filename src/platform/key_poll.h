#pragma once
// The key messages that a long job's poll reads from the desktop's queue.

namespace desktop {
struct MSG;
}

// Takes the waiting key messages out of the queue and gives the poll's
// answer (pollAnswerOfKey) for the first key press it acts on, -1 when there
// is none. That press is taken away; with `answering` false every press the
// poll acts on is taken away and none answers (a job nested in another eats
// the keys, so that the outer job is not cancelled by an Esc meant for this
// one). Every other key message goes back in its order, after `requeued`
// (when given) has seen it, so that a poll never loses the keys the user
// typed ahead.
int takePollKey(bool answering, void (*requeued)(const desktop::MSG&) = nullptr);
