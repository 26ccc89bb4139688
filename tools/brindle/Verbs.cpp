// The verb table: one row per verb of the `brindle` command.

#include "tools/brindle/Verb.h"

#include "tools/brindle/BankVerb.h"
#include "tools/brindle/CompletionVerb.h"
#include "tools/brindle/EditVerb.h"
#include "tools/brindle/InfoVerb.h"
#include "tools/brindle/ParamsVerb.h"
#include "tools/brindle/RenderVerb.h"
#include "tools/brindle/SnapshotVerb.h"

#include <cstdio>

namespace brindle::cli {

namespace {

// The order of this array is the order Verbs() hands out and `brindle --help` prints.
const TVerb* const kVerbs[] = {
    &kInfoVerb,     &kParamsVerb, &kRenderVerb,     &kBankVerb,
    &kSnapshotVerb, &kEditVerb,   &kCompletionVerb,
};

} // namespace

std::span<const TVerb* const> Verbs() {
    return kVerbs;
}

// A linear search by exact, case-sensitive name, answering nullptr when no verb matches; main
// turns that into a usage error with suggestions.
const TVerb* FindVerb(std::string_view Name) {
    for (const TVerb* verb : kVerbs)
        if (Name == verb->Name)
            return verb;
    return nullptr;
}

void Report(const TVerb& Verb, const std::string& Message) {
    std::fprintf(stderr, "brindle: %s: %s\n", Verb.Name, Message.c_str());
}

} // namespace brindle::cli
