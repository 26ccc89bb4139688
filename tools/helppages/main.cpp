// Build-time generator of the help pages the plug-in carries: copies every page of
// resources/data/help into the build tree and replaces a page's line "<!-- controls -->" with the
// table of the controls the editor layout's own table (editor/EditorPlaces) puts on that page, in
// the table's order. A page's help therefore lists exactly the controls the page has.
//
// A template describes a control with a line "<!-- control NAME: text -->" (NAME the parameter's
// name, where '*' stands for any run of characters: one line for a row of alike controls; the
// first line that matches a control counts); a control without one takes its parameter's own
// description, the hint the editor shows. A description of a parameter that has no control on the
// page, a page with controls but no table, or a control without any description stops the build
// with "FILE:LINE: reason".
//
// Usage: brindle_helppages TEMPLATE_FOLDER OUT_FOLDER

#include "editor/EditorPlaces.h"
#include "engine/EngineParamTable.h"
#include "framework/FileIO.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace brindle;
namespace fs = std::filesystem;

constexpr std::string_view kTableMarker = "<!-- controls -->";
constexpr std::string_view kControlStart = "<!-- control ";
constexpr std::string_view kCommentEnd = " -->";

class TTemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string Escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c == '\r' || c == '\n' ? ' ' : c;
    }
    return out;
}

// Whether Name matches Pattern, in which '*' stands for any run of characters.
bool Matches(std::string_view pattern, std::string_view name) {
    const std::size_t star = pattern.find('*');
    if (star == std::string_view::npos)
        return pattern == name;
    const std::string_view head = pattern.substr(0, star), rest = pattern.substr(star + 1);
    if (!name.starts_with(head))
        return false;
    for (std::size_t at = head.size(); at <= name.size(); ++at)
        if (Matches(rest, name.substr(at)))
            return true;
    return false;
}

// The parameter's own description, or empty.
std::string_view TableDescription(std::string_view name) {
    for (const TEngineParamDesc& row : param_table::kEngineParams)
        if (row.Name == name)
            return row.Description;
    return {};
}

// The controls of help page Page, in the layout table's order.
std::vector<layout::TPlace> PageControls(const std::string& page) {
    std::vector<layout::TPlace> controls;
    for (const layout::TPlace& place : layout::ControlPlaces())
        if (layout::HelpPageOf(place.Panel) == page)
            controls.push_back(place);
    return controls;
}

std::string ControlTable(const std::vector<layout::TPlace>& controls,
                         const std::map<std::string, std::string>& described) {
    std::string table = "<table><tr><th>Control</th><th>What it does</th></tr>\n";
    for (const layout::TPlace& place : controls) {
        const auto own = described.find(place.Name);
        const std::string text =
            own != described.end() ? own->second : Escape(TableDescription(place.Name));
        if (text.empty())
            throw TTemplateError("the control of \"" + place.Name +
                                 "\" has no description (add <!-- control " + place.Name +
                                 ": ... -->)");
        table += "<tr data-param=\"" + Escape(place.Name) + "\"><td><b>" +
                 Escape(place.Caption.empty() ? place.Name : place.Caption) + "</b></td><td>" +
                 text + "</td></tr>\n";
    }
    return table + "</table>";
}

// The page made from the template at Path.
std::string Generate(const fs::path& path) {
    const std::string page = path.stem().string();
    const std::vector<layout::TPlace> controls = PageControls(page);
    std::set<std::string> names;
    for (const layout::TPlace& place : controls)
        names.insert(place.Name);

    std::ifstream in(path);
    std::vector<std::string> lines;
    std::map<std::string, std::string> described;
    int markerLine = -1, number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const auto fail = [&](const std::string& reason) {
            throw TTemplateError(std::to_string(number) + ": " + reason);
        };
        if (line == kTableMarker) {
            if (controls.empty())
                fail("the page has no controls to list");
            markerLine = int(lines.size());
        } else if (line.rfind(kControlStart, 0) == 0) {
            const std::size_t colon = line.find(": ", kControlStart.size());
            if (colon == std::string::npos || !line.ends_with(kCommentEnd))
                fail("a control line reads <!-- control NAME: text -->");
            const std::string name =
                line.substr(kControlStart.size(), colon - kControlStart.size());
            const std::string text =
                line.substr(colon + 2, line.size() - kCommentEnd.size() - colon - 2);
            bool matched = false;
            for (const std::string& control : names)
                if (Matches(name, control)) {
                    described.emplace(control, text); // the first line that matches counts
                    matched = true;
                }
            if (!matched)
                fail("\"" + name + "\" has no control on the " + page + " page");
            continue; // the description goes into the table, not into the page
        }
        lines.push_back(line);
    }
    if (!controls.empty() && markerLine < 0)
        throw TTemplateError("1: the page has controls but no line " + std::string(kTableMarker));
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += (int(i) == markerLine ? ControlTable(controls, described) : lines[i]) + "\n";
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: brindle_helppages TEMPLATE_FOLDER OUT_FOLDER\n");
        return 2;
    }
    const fs::path from = argv[1], to = argv[2];
    fs::create_directories(to);
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        if (entry.path().extension() != ".html")
            continue;
        try {
            const std::string page = Generate(entry.path());
            const fs::path target = to / entry.path().filename();
            WriteFileAtomically(
                target.string(),
                std::span(reinterpret_cast<const std::uint8_t*>(page.data()), page.size()));
        } catch (const TTemplateError& error) {
            std::fprintf(stderr, "%s:%s\n", entry.path().c_str(), error.what());
            return 1;
        } catch (const TFileError& error) {
            std::fprintf(stderr, "brindle_helppages: %s\n", error.what());
            return 1;
        }
    }
    return 0;
}
