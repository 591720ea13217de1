/*
 * Turns each completion call into one settle of the shared state. The first settle hands the
 * payload to the sink; later ones are logged and dropped. Destroying a state that was never
 * settled tells the sink it was abandoned.
 */
#include "platform/host/RCTCompletions.h"

#include "platform/foundation/NSLog.h"

namespace {

void settleOrLog(const std::shared_ptr<RCTCompletionState>& state, RCTCompletionSink::Outcome outcome,
                 Value payload, const char* what) {
  // A default-constructed handle has no state, so calling it does nothing.
  if (!state) return;
  if (!state->settle(outcome, std::move(payload))) {
    NSLog(std::string("[host] Ignored a second call of a ") + what + " that has already been called");
  }
}

}  // namespace

RCTCompletionState::~RCTCompletionState() {
  if (!settled_.load()) sink_->abandon();
}

bool RCTCompletionState::settle(RCTCompletionSink::Outcome outcome, Value payload) {
  // exchange lets exactly one caller win, even across threads; every later caller sees true.
  if (settled_.exchange(true)) return false;
  sink_->deliver(outcome, std::move(payload));
  return true;
}

void RCTPromiseResolveBlock::operator()(Value result) const {
  settleOrLog(state_, RCTCompletionSink::Outcome::Resolve, std::move(result), "promise completion");
}

void RCTPromiseRejectBlock::operator()(const std::string& code, const std::string& message) const {
  settleOrLog(state_, RCTCompletionSink::Outcome::Reject, Value{{"code", code}, {"message", message}},
              "promise completion");
}

void RCTResponseSenderBlock::operator()(Value arguments) const {
  settleOrLog(state_, RCTCompletionSink::Outcome::Callback, std::move(arguments), "result callback");
}
