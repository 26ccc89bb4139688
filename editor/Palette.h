#pragma once
// The colours of the plug-in's own windows by role, one type for every window: the dialogs'
// light grey look (message boxes, prompts, the help and details windows, popup menus and hints)
// and the tool windows' dark look beside the editor (controllers window, target dialog,
// calculator) are two values of it. Widgets paint with the palette of the window they are in,
// in the look it names.

#include "editor/Surface.h"

namespace brindle {

// How widgets draw themselves: the dialogs' sunken and raised frames with dotted focus marks, or
// the tool windows' flat fields, shaded buttons and a focus frame around the focused widget.
enum class TWidgetLook { Dialog, Tool };

struct TPalette {
    TColor Face;          // the window's background
    TColor Panel;         // a group of widgets on the face
    TColor PanelEdge;     // the rim of a panel
    TColor Text;          // text on the face
    TColor GrayText;      // text of a disabled widget
    TColor Field;         // value fields, lists and grids
    TColor FieldText;     // text in a field
    TColor EditField;     // an editable text field
    TColor ScrollTrack;   // the track of a scroll bar
    TColor Heading;       // the heading row of a grid
    TColor Selection;     // the chosen line or item
    TColor SelectionText; // text on the selection
    TColor Button;        // a button's face
    TColor Light;         // the lit edges of a bevel
    TColor Shadow;        // the shaded edges of a bevel
    TColor DarkShadow;    // the outer shaded edges of a bevel
    TColor Menu;          // a popup menu's panel
    TColor Hint;          // a hint window
    TWidgetLook Look = TWidgetLook::Dialog;
};

inline constexpr TPalette kDialogPalette{
    .Face = {192, 192, 192},
    .Panel = {192, 192, 192},
    .PanelEdge = {128, 128, 128},
    .Text = {0, 0, 0},
    .GrayText = {128, 128, 128},
    .Field = {255, 255, 255},
    .FieldText = {0, 0, 0},
    .EditField = {255, 255, 255},
    .ScrollTrack = {224, 224, 224},
    .Heading = {192, 192, 192},
    .Selection = {10, 36, 106},
    .SelectionText = {255, 255, 255},
    .Button = {192, 192, 192},
    .Light = {255, 255, 255},
    .Shadow = {128, 128, 128},
    .DarkShadow = {64, 64, 64},
    .Menu = {236, 236, 236},
    .Hint = {255, 255, 225},
    .Look = TWidgetLook::Dialog,
};

inline constexpr TPalette kToolPalette{
    .Face = {72, 72, 72},
    .Panel = {88, 88, 88},
    .PanelEdge = {40, 40, 40},
    .Text = {224, 224, 224},
    .GrayText = {128, 128, 128},
    .Field = {214, 214, 214},
    .FieldText = {16, 16, 16},
    .EditField = {255, 255, 255},
    .ScrollTrack = {88, 88, 88},
    .Heading = {160, 160, 160},
    .Selection = {52, 92, 148},
    .SelectionText = {255, 255, 255},
    .Button = {200, 200, 200},
    .Light = {250, 250, 250},
    .Shadow = {60, 60, 60},
    .DarkShadow = {60, 60, 60},
    .Menu = {236, 236, 236},
    .Hint = {255, 255, 225},
    .Look = TWidgetLook::Tool,
};

} // namespace brindle
