#pragma once
// Adapts the VST operations to the plug-in framework: programs, parameter names and display
// texts, values, identity texts and capabilities are answered from the parameter model.

#include "host/AudioEffectX.h"

#include <string_view>

namespace brindle {

class TDSPVSTBase : public AudioEffectX {
public:
    void setProgram(std::int32_t Program) override;
    std::int32_t getProgram() override { return GetCurrentProgram(); }
    void setProgramName(const char* Name) override;
    void getProgramName(char* Name) override;
    bool getProgramNameIndexed(std::int32_t Category, std::int32_t Index, char* Text) override;
    bool copyProgram(std::int32_t Destination) override { return CopyProgram(Destination); }

    // Label and name both answer the parameter's name; units live in the display text.
    void getParameterLabel(std::int32_t Index, char* Label) override;
    void getParameterName(std::int32_t Index, char* Text) override;
    void getParameterDisplay(std::int32_t Index, char* Text) override;
    void setParameter(std::int32_t Index, float Value) override;
    float getParameter(std::int32_t Index) override;

    bool getEffectName(char* Name) override;
    bool getVendorString(char* Text) override;
    bool getProductString(char* Text) override;
    std::int32_t getVendorVersion() override { return FxVersion; }
    std::int32_t canDo(const char* Text) override;
};

// 1 when Text, trimmed of blanks and control characters and folded to lower case, names one of
// the capabilities the plug-in has (receiving VST MIDI events), -1 otherwise.
std::int32_t AnswerCanDo(std::string_view Text);

} // namespace brindle
