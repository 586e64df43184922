#pragma once

#include "values/Forward.h"

namespace velmora {

// The values of the lines that succeeded, the latest first, for "last". Only the latest few
// are kept.
inline constexpr int kKeptAnswers = 10;

// Keeps the value of v as the latest answer; one too large to keep still counts as a line.
void rememberAnswer(Var* v);
// Forgets every answer, for a fresh session.
void forgetAnswers();

} // namespace velmora
