/*
 * Answers the VST operations from the framework's parameter and program model, copying every text
 * answer to the host through CopyHostText. The identity getters return whether the host supplied a
 * buffer, and canDo folds the query before matching it.
 */
#include "host/VSTBase.h"

#include "framework/ParamDisplay.h"
#include "host/TestHooks.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>

namespace brindle {

void TDSPVSTBase::setProgram(std::int32_t Program) {
    SetProgram(Program);
}

void TDSPVSTBase::setProgramName(const char* Name) {
    // A null name or an invalid current program leaves the names unchanged.
    const int current = GetCurrentProgram();
    if (Name && IsProgramIndex(current))
        SetProgramName(current, Name);
}

void TDSPVSTBase::getProgramName(char* Name) {
    getProgramNameIndexed(0, GetCurrentProgram(), Name);
}

bool TDSPVSTBase::getProgramNameIndexed(std::int32_t /*Category*/, std::int32_t Index, char* Text) {
    const bool valid = IsProgramIndex(Index);
    // An invalid index writes an empty name and returns false.
    CopyHostText(Text, valid ? GetProgramName(Index) : std::string());
    return valid;
}

void TDSPVSTBase::getParameterLabel(std::int32_t Index, char* Label) {
    getParameterName(Index, Label);
}

void TDSPVSTBase::getParameterName(std::int32_t Index, char* Text) {
    // An unknown index leaves the host's buffer untouched.
    if (const TParamInfo* info = GetParamInfo(Index))
        CopyHostText(Text, info->Name.View());
}

void TDSPVSTBase::getParameterDisplay(std::int32_t Index, char* Text) {
    if (!GetParamInfo(Index))
        return;
    std::string display = GetParamDisplay(Index, GetParamReal(Index));
    // Cut to kDisplayTextLength before copying, so longer display texts lose their tail.
    if (display.size() > kDisplayTextLength)
        display.resize(kDisplayTextLength);
    CopyHostText(Text, display);
}

void TDSPVSTBase::setParameter(std::int32_t Index, float Value) {
#ifdef BRINDLE_TEST_HOOKS
    // exchange(false) disarms the hook as it fires, so only one call throws.
    if (TestHooks().ThrowInSetParameter.exchange(false))
        throw std::runtime_error("test hook: failure inside setParameter");
#endif
    SetParamNormalized(Index, Value);
}

float TDSPVSTBase::getParameter(std::int32_t Index) {
    return GetParamNormalized(Index);
}

bool TDSPVSTBase::getEffectName(char* Name) {
    CopyHostText(Name, PluginName);
    return Name != nullptr;
}

bool TDSPVSTBase::getVendorString(char* Text) {
    CopyHostText(Text, VendorName);
    return Text != nullptr;
}

bool TDSPVSTBase::getProductString(char* Text) {
    CopyHostText(Text, PluginName);
    return Text != nullptr;
}

std::int32_t TDSPVSTBase::canDo(const char* Text) {
    // A null query is answered as unsupported.
    return Text ? AnswerCanDo(Text) : -1;
}

std::int32_t AnswerCanDo(std::string_view Text) {
    // Bytes up to the space and DEL are trimmed, so " ReceiveVstEvents\r\n" becomes
    // "receivevstevents" and answers 1.
    const auto isTrimmed = [](char c) { return std::uint8_t(c) <= ' ' || std::uint8_t(c) == 0x7F; };
    while (!Text.empty() && isTrimmed(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && isTrimmed(Text.back()))
        Text.remove_suffix(1);
    std::string folded(Text);
    std::transform(folded.begin(), folded.end(), folded.begin(),
                   [](char c) { return char(std::tolower(std::uint8_t(c))); });
    return folded == "receivevstevents" || folded == "receivevstmidievent" ? 1 : -1;
}

} // namespace brindle
