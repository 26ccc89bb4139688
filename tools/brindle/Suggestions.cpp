/*
 * Scores each known name against a typed one by Levenshtein distance, measured both on the
 * lower-cased text and on the squashed text (no blanks, dashes or underscores), and keeps the
 * smaller of the two. ClosestNames keeps only names within a tolerance that grows with the
 * squashed length, and returns those tied at the best score. DidYouMean turns that list into the
 * tail of an error line. The functions keep no state.
 */
#include "tools/brindle/Suggestions.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace brindle::cli {

std::string LowerCase(std::string_view Text) {
    std::string lower(Text);
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::string Squashed(std::string_view Text) {
    std::string squashed;
    for (char c : Text)
        if (c != ' ' && c != '-' && c != '_')
            squashed += char(std::tolower(static_cast<unsigned char>(c)));
    return squashed;
}

std::size_t EditDistance(std::string_view A, std::string_view B) {
    // Keeps a single row of the dynamic-programming table; diagonal holds the previous row's value
    // at j-1 before it is overwritten. For "kitten" and "sitting" the result is 3.
    std::vector<std::size_t> row(B.size() + 1);
    for (std::size_t j = 0; j <= B.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= A.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= B.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (A[i - 1] != B[j - 1])});
            diagonal = above;
        }
    }
    return row[B.size()];
}

std::vector<std::string> ClosestNames(std::string_view Typed, std::span<const std::string> Known) {
    const std::string lower = LowerCase(Typed), squashed = Squashed(Typed);
    // A third of the squashed length, but never under two: "reverbtime" (10 letters) allows 3
    // edits, and "mix" allows 2.
    const std::size_t allowed = std::max<std::size_t>(2, squashed.size() / 3);
    std::vector<std::pair<std::size_t, const std::string*>> scored;
    for (const std::string& name : Known) {
        const std::size_t distance =
            std::min(EditDistance(lower, LowerCase(name)), EditDistance(squashed, Squashed(name)));
        if (distance <= allowed)
            scored.emplace_back(distance, &name);
    }
    // A stable sort keeps names that tie at one distance in the order of Known.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Only the closest: a one-letter slip should not be answered with half the list.
    std::vector<std::string> names;
    // scored.front() is read only inside the loop body, so an empty scored list yields no names; a
    // name repeated in Known is kept once.
    for (const auto& [distance, name] : scored)
        if (distance == scored.front().first && names.size() < 3 &&
            std::find(names.begin(), names.end(), *name) == names.end())
            names.push_back(*name);
    return names;
}

std::string DidYouMean(const std::vector<std::string>& Names, const std::string& Otherwise) {
    if (Names.empty())
        return Otherwise;
    // Two names give "; did you mean 'a' or 'b'?", and three give 'a' or 'b' or 'c'.
    std::string text = "; did you mean ";
    for (std::size_t i = 0; i < Names.size(); ++i)
        text += (i ? " or '" : "'") + Names[i] + "'";
    return text + "?";
}

} // namespace brindle::cli
