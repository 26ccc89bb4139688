#pragma once
// Answers to a mistyped name: the known names closest to it, for "did you mean ...?" lines of
// every verb (parameters, choices, programs, verbs, options, pages).

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brindle::cli {

std::string LowerCase(std::string_view Text);
// Lower case without blanks, dashes and underscores: "Reverb Time" and "reverb-time" agree.
std::string Squashed(std::string_view Text);
// Letters to insert, delete or replace to turn A into B (Levenshtein).
std::size_t EditDistance(std::string_view A, std::string_view B);

// The names among Known closest to Typed, compared without letter case and again without
// blanks and dashes: only those at the smallest distance, at most three, best first, and none
// when even the closest needs more edits than a third of the name (at least two are allowed).
std::vector<std::string> ClosestNames(std::string_view Typed, std::span<const std::string> Known);

// "; did you mean 'a' or 'b'?", or Otherwise when Names is empty.
std::string DidYouMean(const std::vector<std::string>& Names, const std::string& Otherwise = "");

} // namespace brindle::cli
