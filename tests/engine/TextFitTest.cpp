// Text that fits: on every page of the editor, in every theme and at every zoom, each caption,
// label, value text and choice name of every control is drawn whole (not cut to fit its box),
// no text overlaps another control's text or another control, and two different choices of one
// control never look the same.

#include "editor/EditorLayout.h"
#include "editor/ThemePaint.h"
#include "engine/Brindle.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace brindle {
namespace {

struct TPlacedText {
    TSPThemeGUIControl* Owner;
    std::string Text;
    TRect Box;
};

std::string Describe(const TPlacedText& Placed) {
    std::ostringstream out;
    out << '"' << Placed.Text << "\" (" << Placed.Owner->CaptionText() << ") at " << Placed.Box.Left
        << "," << Placed.Box.Top << ".." << Placed.Box.Right << "," << Placed.Box.Bottom;
    return out.str();
}

void VisibleControls(TSPThemeGUIPanel& Panel, std::vector<TSPThemeGUIControl*>& Controls) {
    for (TSPThemeGUIControl* child : Panel.Children) {
        if (!child->IsVisible())
            continue;
        Controls.push_back(child);
        if (child->IsPanel())
            VisibleControls(static_cast<TSPThemeGUIPanel&>(*child), Controls);
    }
}

// The texts one control draws: a panel its caption box, any other control itself.
std::vector<TTextWatch::TEntry> DrawnTexts(TSPThemeGUIControl& Control, TSurface& Surface) {
    TTextWatch watch;
    if (!Control.IsPanel()) {
        Control.Paint(Surface);
    } else if (Control.ThemeControl && Control.ShowCaption && Control.Parent) {
        TRect r = Control.Rect();
        PaintCaptionBox(*Control.ThemeControl, Surface, r, Control.CaptionText());
    }
    return watch.Entries;
}

// Text drawn shorter than one of the texts the control means to show: cut to fit its box.
bool IsCut(const std::string& Drawn, const std::vector<std::string>& Meant) {
    for (const std::string& text : Meant)
        if (Drawn.size() < text.size() && text.compare(0, Drawn.size(), Drawn) == 0)
            return true;
    return false;
}

class TextFit : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        TPostBack::ClearAll();
        Plugin = std::make_unique<TBrindle>();
        Plugin->setAudioMaster(nullptr);
    }
    void TearDown() override { TPostBack::ClearAll(); }

    // Every choice of a control with a menu, painted in turn: none cut, all different.
    void CheckChoices(TSPThemeGUIControl& Control, TSurface& Surface) {
        std::vector<std::string> choices;
        Control.GetChoices(Control, choices);
        const float saved = Plugin->GetParamNormalized(Control.ParamIndex);
        std::vector<std::pair<std::string, std::string>> shown; // choice, as drawn
        for (std::size_t i = 0; i < choices.size(); ++i) {
            if (choices[i].find_first_not_of(' ') == std::string::npos)
                continue;
            Plugin->SetParamNormalized(Control.ParamIndex,
                                       choices.size() > 1 ? float(i) / float(choices.size() - 1)
                                                          : 0.0f);
            std::string value;
            Control.GetValueText(Control, value, Control.Value());
            for (const TTextWatch::TEntry& entry : DrawnTexts(Control, Surface)) {
                if (entry.Text != value && !IsCut(entry.Text, {value}))
                    continue;
                if (entry.Text != value)
                    Problems.insert(Control.CaptionText() + ": choice \"" + value + "\" cut to \"" +
                                    entry.Text + '"');
                for (const auto& [other, drawn] : shown)
                    if (other != value && drawn == entry.Text)
                        Problems.insert(Control.CaptionText() + ": \"" + other + "\" and \"" +
                                        value + "\" both read \"" + drawn + '"');
                shown.emplace_back(value, entry.Text);
            }
        }
        Plugin->SetParamNormalized(Control.ParamIndex, saved);
    }

    // What one page shows wrong, each once.
    std::set<std::string> Problems;
    std::unique_ptr<TBrindle> Plugin;
};

TEST_P(TextFit, EveryTextOfEveryControlFitsOnEveryPageInEveryTheme) {
    const int zoom = GetParam();
    TEditorLayout& tree = Plugin->EditorTree();
    ASSERT_TRUE(tree.SetZoom(zoom));
    TSPThemeGUIBody& body = tree.Body();
    body.Attached = true; // as a window shows it: the pages' controls are visible
    TImage scratch(Zoomed(body.Width, zoom), Zoomed(body.Height, zoom));
    for (int theme = 0; theme < Themes().Count(); ++theme) {
        tree.ApplyTheme(theme);
        for (int page = 0; page < TEditorLayout::kPageCount; ++page) {
            SCOPED_TRACE("theme " + std::to_string(theme) + ", page " +
                         vst::kBrindleEditorPages[page] + ", zoom " + std::to_string(zoom));
            ASSERT_TRUE(tree.SelectPage(page));
            tree.PaintAll();
            std::vector<TSPThemeGUIControl*> controls;
            VisibleControls(body, controls);
            ASSERT_GT(controls.size(), 20u);
            TSurface surface(scratch, zoom);
            std::vector<TPlacedText> placed;
            for (TSPThemeGUIControl* control : controls) {
                std::vector<std::string> meant = {control->CaptionText()};
                if (control->GetValueText) {
                    std::string value;
                    control->GetValueText(*control, value, control->Value());
                    meant.push_back(value);
                }
                for (TTextWatch::TEntry& entry : DrawnTexts(*control, surface)) {
                    if (IsCut(entry.Text, meant))
                        Problems.insert("cut: " + Describe({control, entry.Text, entry.Box}));
                    placed.push_back({control, std::move(entry.Text), entry.Box});
                }
                if (control->ClickMenu && control->GetChoices && control->GetValueText)
                    CheckChoices(*control, surface);
            }
            // No text on another control's text, nor on another value control or button.
            for (std::size_t a = 0; a < placed.size(); ++a) {
                for (std::size_t b = a + 1; b < placed.size(); ++b)
                    if (placed[a].Owner != placed[b].Owner &&
                        placed[a].Box.Intersects(placed[b].Box))
                        Problems.insert(Describe(placed[a]) + " overlaps " + Describe(placed[b]));
                for (TSPThemeGUIControl* control : controls)
                    if (control != placed[a].Owner && !control->IsPanel() && control->Layer > 0 &&
                        control->ThemeListKind() != TThemeList::Labels &&
                        placed[a].Box.Intersects(control->Rect()))
                        Problems.insert(Describe(placed[a]) + " lies on the control " +
                                        control->CaptionText());
            }
            std::string list;
            for (const std::string& problem : Problems)
                list += "\n  " + problem;
            EXPECT_TRUE(Problems.empty()) << Problems.size() << " texts do not fit:" << list;
            Problems.clear();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Zooms, TextFit, ::testing::ValuesIn(kZoomSteps));

} // namespace
} // namespace brindle
