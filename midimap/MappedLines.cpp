/*
 * Builds the parameter details lines for one parameter by walking the CC, RPN and NRPN lists in
 * number order, then the three single sources. AddEntry appends one line for each Parameter target
 * of the wanted index, so an entry with two such targets yields two lines.
 */
#include "midimap/MappedLines.h"

namespace brindle {

namespace {

void AddEntry(std::vector<std::string>& Lines, const TCCMapping* Entry, const std::string& Text,
              int Index) {
    // Null slots are the unused numbers that lists keep after growing or deleting.
    if (!Entry)
        return;
    for (const TParamCtrl& target : Entry->Targets)
        if (target.TargetKind == kTargetParameter && target.TargetIndex == Index)
            Lines.push_back(Text + (target.MapAsInteger ? " (Int)" : ""));
}

} // namespace

std::vector<std::string> MappedControllerLines(const TParamCtrlMap& Map, int Index) {
    std::vector<std::string> lines;
    const struct {
        const TParamCtrlMap::TCCMappings& List;
        const char* Prefix;
    } lists[] = {{Map.CCList, "Controller - "}, {Map.RPNList, "RPN - "}, {Map.NRPNList, "NRPN - "}};
    for (const auto& list : lists)
        for (std::size_t number = 0; number < list.List.size(); ++number)
            AddEntry(lines, list.List[number].get(), list.Prefix + std::to_string(number), Index);
    AddEntry(lines, Map.PitchBendEntry.get(), "Pitchbend", Index);
    AddEntry(lines, Map.KeyPressureEntry.get(), "KeyAft", Index);
    AddEntry(lines, Map.ChanPressureEntry.get(), "ChanAft", Index);
    // With no match anywhere, the caller still gets exactly one line.
    if (lines.empty())
        lines.push_back(kNoControllersMapped);
    return lines;
}

} // namespace brindle
