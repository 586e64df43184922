/*
 * Keeps snapshots of recent line values in a bounded queue, newest at the front, from which the
 * handler for last rebuilds the one asked for.
 */
#include "builtins/Answers.h"

#include "base/Error.h"
#include "builtins/Handlers.h"
#include "values/Arguments.h"
#include "values/Real.h"
#include "values/Snapshot.h"
#include "values/Var.h"

#include <deque>
#include <optional>

namespace velmora {

namespace {

std::deque<std::optional<Snapshot>>& answers() {
    static std::deque<std::optional<Snapshot>> kept;
    return kept;
}

} // namespace

void rememberAnswer(Var* v) {
    // Taken before the queue is touched, so a throw here leaves it unchanged. An empty snapshot is
    // pushed too, which keeps positions in step with lines.
    std::optional<Snapshot> snapshot = Snapshot::take(v);
    auto& kept = answers();
    if (kept.size() == kKeptAnswers) {
        kept.pop_back();
    }
    kept.push_front(std::move(snapshot));
}

void forgetAnswers() {
    answers().clear();
}

// last is the previous line's value, last(n) the value n lines back.
Var* lastHandler(Var* argument) {
    long long back = 1;
    if (argument != nullptr) {
        const std::optional<long long> n = toIndex(realOf(argument));
        if (!n || *n < 1) {
            throw Error(ErrorCode::custom, kMsgNoAnswer, argument->value.get());
        }
        back = *n;
    }
    const auto& kept = answers();
    // With two answers kept, last(2) reads index 1 and last(3) fails here, as does a bare last on
    // an empty queue.
    if (back > static_cast<long long>(kept.size())) {
        throw Error(ErrorCode::custom, kMsgNoAnswer,
                    argument != nullptr ? argument->value.get() : nullptr);
    }
    const std::optional<Snapshot>& answer = kept[static_cast<std::size_t>(back - 1)];
    if (!answer) {
        throw Error(ErrorCode::custom, kMsgAnswerNotKept, nullptr);
    }
    return answer->rebuild();
}

} // namespace velmora
